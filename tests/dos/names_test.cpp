#include "dos/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace dos {
namespace {

TEST(Cp437, EveryByteSurvivesTheTripThroughUtf8) {
  for (int c = 0; c < 256; ++c) {
    std::string one(1, static_cast<char>(c));
    bool exact = false;
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one), '_', &exact), one) << "byte " << c;
    EXPECT_TRUE(exact) << "byte " << c;
  }
  EXPECT_EQ(Cp437ToUtf8("caf\x82 \xC9\xCD\xBB"), "café ╔═╗");
}

TEST(Cp437, CharactersWithoutAFormAreReplacedAndReported) {
  bool exact = true;
  EXPECT_EQ(Utf8ToCp437("a日b", '_', &exact), "a_b");
  EXPECT_FALSE(exact);
  EXPECT_EQ(Utf8ToCp437("\xff\xfeok", '?', &exact), "??ok");  // not UTF-8 at all
  EXPECT_FALSE(exact);
  EXPECT_EQ(Utf8ToCp437("tab\there"), "tab_here");  // control characters are no DOS text
}

TEST(Cp437, LookAlikesBecomeTheCodePagesLettersInEveryConversion) {
  // Greek beta, Greek mu and the ohm sign, typed for sharp s, micro and omega.
  const std::string lookAlikes = "\xCE\xB2\xCE\xBC\xE2\x84\xA6";
  bool exact = false;
  EXPECT_EQ(Utf8ToCp437(lookAlikes, '_', &exact), "\xE1\xE6\xEA");
  EXPECT_TRUE(exact);
  EXPECT_EQ(platform::Utf8ToCp437(lookAlikes), std::optional<std::string>("\xE1\xE6\xEA"));
  // Typed text keeps its control characters; host text has no use for them.
  EXPECT_EQ(platform::Utf8ToCp437("a\tb"), std::optional<std::string>("a\tb"));
}

TEST(Cp437, UpperCaseKnowsTheAccentedCapitals) {
  EXPECT_EQ(UpperDos("readme.txt"), "README.TXT");
  EXPECT_EQ(UpperDos("\x82\x81\x84\x94\xA4"), "\x90\x9A\x8E\x99\xA5");
  EXPECT_EQ(UpperDos("\xA0"), "\xA0");  // a-acute has no capital in the code page
}

TEST(Names, Valid83) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"README.TXT", true},   {"readme.txt", true},  {"A", true},          {"FILE~1.TXT", true},
      {"ABCDEFGH.ABC", true}, {"CAF\x82.TXT", true}, {"ABCDEFGHI", false}, {"A.ABCD", false},
      {"A.B.C", false},       {".PROFILE", false},   {"NAME.", false},     {"A B", false},
      {"A+B", false},         {"", false},           {".", false},         {"..", false},
      {"A*.TXT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValid83(c.name), c.valid) << c.name;
}

TEST(Names, WildcardsMatchAsDirectorySearchesDo) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"*.", "README", true},
      {"*.", "README.TXT", false},
      {"READ????.???", "README", true},
      {"READ????.???", "READ.ME", true},
      {"READ????.???", "REA.ME", false},
      {"EXAMP???.???", "EXAMPLES.DOC", true},
      {"??AMPL??.?E?", "EXAMPLE.DEF", true},
      {"*.?X?", "SETUP.EXE", true},
      {"*.EXE", "SETUP.EXX", false},
      {"a*.txt", "ABC.TXT", true},
      {"A*B.TXT", "AXX.TXT", true},
      {"FILE.TXT", "FILE.TXT", true},
      {"FILE.TXT", "FILE.TX", false},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"?", "..", false},
      {"*.EXE", ".", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchDos(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

std::vector<std::string> Names(std::vector<std::string> host) {
  std::sort(host.begin(), host.end());
  return MakeDosNames(host);
}

TEST(Names, AliasesForNamesThatAreNot83) {
  const struct {
    const char* host;
    const char* dos;
  } cases[] = {
      {"ReadMe.Txt", "README.TXT"},
      {"Long File Name.txt", "LONGFI~1.TXT"},
      {".bashrc", "BASHRC~1"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"notes.markdown", "NOTES~1.MAR"},
      {"caf\xC3\xA9.txt", "CAF\x90.TXT"},            // a valid 8.3 name once in the code page
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"},  // no CP437 form: "_" per character
      {"\xff\xfe.txt", "__~1.TXT"},                  // not UTF-8
      {"a+b=c", "ABC~1"},
      {"...", "_~1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Names({c.host})[0], c.dos) << c.host;
}

TEST(Names, CollisionsAreNumberedInListingOrder) {
  // Names that upper-case alike: the first in byte order keeps the name.
  EXPECT_EQ(Names({"readme.txt", "README.TXT", "ReadMe.txt"}),
            (std::vector<std::string>{"README.TXT", "README~1.TXT", "README~2.TXT"}));
  // An alias never takes a name that a real entry has, wherever that entry sorts.
  EXPECT_EQ(Names({"longfilename.txt", "LONGFI~1.TXT"}),
            (std::vector<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT"}));
}

TEST(Names, TheBaseShrinksAsTheNumberGrows) {
  std::vector<std::string> host;
  for (int i = 0; i < 120; ++i) host.push_back("photograph" + std::to_string(1000 + i) + ".jpeg");
  auto dos = Names(host);
  EXPECT_EQ(dos[0], "PHOTOG~1.JPE");
  EXPECT_EQ(dos[8], "PHOTOG~9.JPE");
  EXPECT_EQ(dos[9], "PHOTO~10.JPE");
  EXPECT_EQ(dos[99], "PHOT~100.JPE");
  std::set<std::string> unique(dos.begin(), dos.end());
  EXPECT_EQ(unique.size(), dos.size());
  for (const auto& d : dos) EXPECT_TRUE(IsValid83(d)) << d;
}

}  // namespace
}  // namespace dos
