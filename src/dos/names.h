#pragma once
// DOS names: code page 437 text, 8.3 names, wildcard matching and the aliases that host
// names receive when they are not valid 8.3 names.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"

namespace dos {

// Code page 437 <-> UTF-8, the platform's conversions. Bytes 0x20..0x7E are ASCII; the others
// map to their CP437 glyphs (0x00 stays NUL, 0x01..0x1F and 0x7F are the graphic characters).
using platform::Cp437ToUnicode;
using platform::Cp437ToUtf8;
// Host text as DOS text: characters without a CP437 form, control characters and malformed
// UTF-8 bytes become `replacement`; `exact` (when given) tells whether nothing was replaced.
inline std::string Utf8ToCp437(std::string_view utf8, char replacement = '_',
                               bool* exact = nullptr) {
  return platform::Utf8ToCp437Replacing(utf8, replacement, exact);
}

// Upper case in code page 437: a..z and the accented letters that have a capital form in the
// code page (for example 0x82 e-acute -> 0x90); everything else is unchanged.
uint8_t UpperCp437(uint8_t c);
std::string UpperDos(std::string_view cp437);

// A character allowed in a DOS file name (letters, digits, ! # $ % & ' ( ) - @ ^ _ ` { } ~
// and bytes 128..255).
bool IsDosNameChar(uint8_t c);
// A valid 8.3 name in any case: 1..8 name characters, optionally a dot and 1..3 extension
// characters (a trailing dot with no extension is not valid here). "." and ".." are not names.
bool IsValid83(std::string_view cp437);

// The 11-character blank-padded form of a name or pattern (8 + 3), as a directory search
// compares them: in a pattern, "*" fills the rest of its part with "?". "." and ".." keep
// their dots in the name part.
std::string FcbForm(std::string_view nameOrPattern);
// Whether a DOS name matches a DOS wildcard pattern (case-insensitive; "?" matches any
// character or a blank, so "READ????.???" matches "README"; "*" alone matches only names
// without an extension, "*.*" everything).
bool MatchDos(std::string_view pattern, std::string_view dosName);
// The same with the pattern already in its 11-character form (FcbForm).
bool MatchFcb(std::string_view patternFcb, std::string_view dosName);
bool HasWildcards(std::string_view s);

// The DOS names of one directory's host names. `hostNames` must be sorted in byte order (the
// listing order); the result is parallel to it. Host names that are valid 8.3 names (after
// conversion to CP437) keep their upper-cased form; the first of several that upper-case alike
// keeps it and the others get aliases. Every other name gets an alias: its first six valid
// characters (upper case; characters without a CP437 form become "_"), "~N" (the base shortened
// as N grows so it stays 8 characters), a dot and the first three valid characters of the part
// after the last dot. N counts up per base and extension in listing order, skipping names in
// use, so the same directory always gives the same aliases. A name starting with "`" (the
// list's deleted mark) always gets an alias, and no alias starts with one.
std::vector<std::string> MakeDosNames(const std::vector<std::string_view>& hostNames);
std::vector<std::string> MakeDosNames(const std::vector<std::string>& hostNames);

// The DOS names given out in one directory during this run: host name -> DOS name.
struct NameKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const;
};
using GivenNames = std::unordered_map<std::string, std::string, NameKeyHash, std::equal_to<>>;

// The same with the names given out before in this directory. A host name that is still there
// keeps the name it was given, whatever else came or went; the others are named as above
// around those. A name given to a host name that has gone is given to no other alias (a list
// still showing it would otherwise name another file with it); only a host name whose own
// name it is may take it. With nothing given before, the names are those of MakeDosNames.
std::vector<std::string> MakeDosNames(const std::vector<std::string_view>& hostNames,
                                      const GivenNames& given);
// The same with `held` as well: names given to host names that had gone at an earlier listing,
// still given to no other alias, which a host name that is back takes again.
std::vector<std::string> MakeDosNames(const std::vector<std::string_view>& hostNames,
                                      const GivenNames& given,
                                      const std::vector<const GivenNames*>& held);

// The DOS name of a host name that joins a directory after its listing was made: its own
// upper-cased name when that is valid 8.3 and free, else the first free alias, counting from
// `next` (kept per base and extension by the caller, so a folder of many aliases costs no
// search from 1 each). `inUse` tells whether a DOS name is taken.
std::string NewDosName(std::string_view hostName,
                       const std::function<bool(const std::string&)>& inUse,
                       std::unordered_map<std::string, int>& next);

}  // namespace dos
