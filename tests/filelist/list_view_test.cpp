#include "filelist/list_view.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "list_fixture.h"
#include "platform/fonts.h"

namespace filelist {
namespace {

using Names = std::vector<std::string>;
using test::ListFixture;

// The text drawn in colour `ink` with the 8x14 font from (x, y) on page 0, read back cell by
// cell: a cell whose pixels of that colour match a printable glyph gives it, else '?'.
std::string ReadText(const platform::Machine& m, int x, int y, int cells, int ink) {
  const uint8_t* page = m.display.Page(0);
  std::string text;
  for (int k = 0; k < cells; ++k) {
    char found = '?';
    for (int ch = 32; ch < 127 && found == '?'; ++ch) {
      const uint8_t* rows = platform::Glyph(platform::Font::k8x14, static_cast<uint8_t>(ch));
      bool same = true;
      for (int r = 0; r < 14 && same; ++r)
        for (int b = 0; b < 8 && same; ++b)
          same = ((rows[r] & (0x80 >> b)) != 0) == (page[(y + r) * 640 + x + 8 * k + b] == ink);
      if (same) found = static_cast<char>(ch);
    }
    text += found;
  }
  return text;
}

// A listing of n files F001.TXT, F002.TXT, ... in the root of C:, read as after a Refresh.
class ListRig {
 public:
  void List(int n, const std::string& content = "") {
    for (int i = 1; i <= n; ++i) {
      char name[24];
      std::snprintf(name, sizeof name, "c/F%03d.TXT", i);
      f.File(name, content);
    }
    f.Read();
    f.list.pos.cursor = 1;
    f.list.pos.hiliteX = 18;
    f.list.pos.hiliteY = 69;
    Hilite(f.ui, f.list.table, f.list.pos);
    f.machine.journal.Clear();
  }
  ListContext Ctx() {
    ListContext ctx = f.Context();
    ctx.safetySwitch = safety;
    return ctx;
  }
  // Moves by letter: D down, U up, R right, L left, N page down, F page down without message,
  // P page up, T/M/B the track's top, middle and bottom.
  void Moves(const std::string& moves) {
    for (char m : moves) {
      switch (m) {
        case 'D':
          CursorDown(Ctx());
          break;
        case 'U':
          CursorUp(Ctx());
          break;
        case 'R':
          CursorRight(Ctx());
          break;
        case 'L':
          CursorLeft(Ctx());
          break;
        case 'N':
          PageDown(Ctx(), true);
          break;
        case 'F':
          PageDown(Ctx(), false);
          break;
        case 'P':
          PageUp(Ctx());
          break;
        case 'T':
          TrackTop(Ctx());
          break;
        case 'M':
          TrackMiddle(Ctx());
          break;
        case 'B':
          TrackBottom(Ctx());
          break;
        default:
          FAIL() << "unknown move " << m;
      }
    }
  }
  int Px(int x, int y) const { return f.machine.display.Page(0)[y * 640 + x]; }
  // Whether the 8x14 name at the hilite of slot (boxX, boxY) is drawn in white.
  bool NameIsWhite(int boxX, int boxY) const {
    for (int y = boxY; y < boxY + 14; ++y)
      for (int x = boxX + 24; x < boxX + 24 + 8 * 7; ++x)
        if (Px(x, y) == 15) return true;
    return false;
  }
  const ListPosition& pos() const { return f.list.pos; }
  const Names& messages() const { return f.machine.journal.messages; }

  ListFixture f;
  bool safety = true;
};

class ListViewTest : public ::testing::Test, public ListRig {};

// ---- Cursor and page moves over lists of the sizes that matter ----

TEST(ListView, MovesAndPagesOverListsOfEverySize) {
  const struct {
    int n;
    bool safety;
    const char* moves;
    int cursor, next, boxX, boxY;
    Names messages;
  } cases[] = {
      // PgDn in a list shorter than a page redraws it with the cursor on entry 1 and never
      // says "End of Files"; Down at the last entry does.
      {10, true, "N", 1, 11, 18, 69, {}},
      {10, true, "DDDDDDDDDD", 10, 11, 18, 195, {"End of Files"}},
      {3, true, "N", 1, 4, 18, 69, {}},
      // A full page is its own last page; one or two more entries make a second page that
      // ends with the last entry.
      {48, true, "N", 1, 49, 18, 69, {"End of Files"}},
      {49, true, "N", 2, 50, 18, 69, {}},
      {49, true, "NN", 2, 50, 18, 69, {"End of Files"}},
      {50, true, "N", 3, 51, 18, 69, {}},
      {60, true, "N", 13, 61, 18, 69, {}},
      {60, true, "NN", 13, 61, 18, 69, {"End of Files"}},
      {60, true, "NF", 13, 61, 18, 69, {}},
      // Page up from the last page goes back to the first entry.
      {60, true, "NP", 1, 49, 18, 69, {}},
      {60, true, "P", 1, 49, 18, 69, {"Top of Files"}},
      {60, true, "U", 1, 49, 18, 69, {"Top of Files"}},
      // With the safety features off the ends of the list say nothing.
      {60, false, "PU", 1, 49, 18, 69, {}},
      {10, false, "NDDDDDDDDDD", 10, 11, 18, 195, {}},
      // Down past the last slot scrolls the page by one entry.
      {60, true, "RRDDDDDDDDDDDDDDD", 48, 49, 318, 279, {}},
      {60, true, "RRDDDDDDDDDDDDDDDD", 49, 50, 318, 279, {}},
      // Up before the first slot of a later page scrolls back by one entry.
      {60, true, "NU", 12, 60, 18, 69, {}},
      // Up from the first row of a column goes to the bottom of the one before.
      {20, true, "RU", 16, 21, 18, 279, {}},
      // Right only where an entry 16 further exists; Left only from the second column on.
      {20, true, "R", 17, 21, 168, 69, {}},
      {20, true, "RR", 17, 21, 168, 69, {}},
      {20, true, "RL", 1, 21, 18, 69, {}},
      {10, true, "RL", 1, 11, 18, 69, {}},
  };
  for (const auto& c : cases) {
    ListRig t;
    t.safety = c.safety;
    t.List(c.n);
    t.Moves(c.moves);
    const std::string what = std::to_string(c.n) + " entries, " + c.moves;
    EXPECT_EQ(t.pos().cursor, c.cursor) << what;
    EXPECT_EQ(t.pos().nextToDraw, c.next) << what;
    EXPECT_EQ(t.pos().hiliteX, c.boxX) << what;
    EXPECT_EQ(t.pos().hiliteY, c.boxY) << what;
    EXPECT_EQ(t.messages(), c.messages) << what;
    // The cursor is drawn where the box is, and nowhere else in the first slot.
    EXPECT_TRUE(t.NameIsWhite(c.boxX, c.boxY)) << what;
    if (c.boxX != 18 || c.boxY != 69) {
      EXPECT_FALSE(t.NameIsWhite(18, 69)) << what;
    }
  }
}

TEST_F(ListViewTest, ThePageShownFollowsTheScroll) {
  List(60);
  Moves("RRDDDDDDDDDDDDDDDD");  // the page now starts at entry 2
  // The first slot shows F002, the last slot of the middle column F033, and the cursor's
  // slot, the last one, F049 (drawn in white one pixel left by the hilite).
  EXPECT_EQ(ReadText(f.machine, 43, 69, 8, 8), "F002.TXT");
  EXPECT_EQ(ReadText(f.machine, 193, 279, 8, 8), "F033.TXT");
  EXPECT_EQ(ReadText(f.machine, 342, 279, 8, 15), "F049.TXT");
  EXPECT_EQ(f.list.table.names[f.list.pos.cursor], "F049.TXT");
  EXPECT_EQ(FirstOnPage(f.list.pos), 2);
}

TEST_F(ListViewTest, ThumbFollowsTheCursorByItsRules) {
  const struct {
    int cursor, n, current, thumb;
  } cases[] = {
      {3, 3, 206, 500},  // the last entry
      {1, 3, 206, 222},  // the quarter rule comes before the top
      {25, 100, 206, 222}, {26, 100, 206, 222}, {27, 100, 206, 206}, {50, 100, 206, 242},
      {51, 100, 206, 242}, {67, 100, 1, 262},   {69, 100, 1, 262},   {70, 100, 1, 1},
      {1, 100, 262, 1},    {2, 100, 262, 262},  // no rule: the thumb stays
  };
  for (const auto& c : cases)
    EXPECT_EQ(ThumbAfterMove(c.cursor, c.n, c.current), c.thumb) << c.cursor << " of " << c.n;

  // Moving up to entry 1 of 3 puts the thumb at 222, and the thumb is drawn there.
  List(3);
  Moves("DDUU");
  EXPECT_EQ(pos().thumbY, 222);
  EXPECT_EQ(Px(495, 224), 7);   // inside the thumb
  EXPECT_EQ(Px(495, 210), 15);  // the track above it (its light dots on dark grey)
}

TEST_F(ListViewTest, PagingMovesTheThumbByItsStep) {
  List(200);  // 4 pages: a step of 13
  f.list.pos.thumbY = 206;
  Moves("N");
  EXPECT_EQ(pos().thumbY, 219);
  Moves("P");
  EXPECT_EQ(pos().thumbY, 206);
  // Values outside the track are kept and drawn at its ends.
  f.list.pos.thumbY = 1;
  Moves("N");
  EXPECT_EQ(pos().thumbY, 14);
  EXPECT_EQ(Px(495, 210), 7);
}

TEST(ListView, TrackJumps) {
  const struct {
    int n;
    const char* moves;
    int cursor, next, boxX, boxY, thumb;
  } cases[] = {
      {5, "M", 2, 6, 18, 83, 1},  // halves round to even: 2.5 is 2
      {7, "M", 4, 8, 18, 111, 1},        {40, "M", 20, 41, 168, 111, 1},
      {60, "M", 13, 61, 18, 69, 1},  // the middle lies on the last page
      {200, "M", 100, 148, 18, 69, 242}, {60, "B", 13, 61, 18, 69, 500},
      {10, "B", 1, 11, 18, 69, 1},       {200, "NNT", 1, 49, 18, 69, 1},
  };
  for (const auto& c : cases) {
    ListRig t;
    t.List(c.n);
    t.Moves(c.moves);
    const std::string what = std::to_string(c.n) + " entries, " + c.moves;
    EXPECT_EQ(t.pos().cursor, c.cursor) << what;
    EXPECT_EQ(t.pos().nextToDraw, c.next) << what;
    EXPECT_EQ(t.pos().hiliteX, c.boxX) << what;
    EXPECT_EQ(t.pos().hiliteY, c.boxY) << what;
    EXPECT_EQ(t.pos().thumbY, c.thumb) << what;
    EXPECT_TRUE(t.NameIsWhite(c.boxX, c.boxY)) << what;
    EXPECT_EQ(t.f.machine.journal.sounds.back(), 1) << what;
  }
}

TEST(ListView, ClickSelectsTheEntryUnderThePointer) {
  const struct {
    int n;
    const char* before;
    int x, y;
    int cursor, boxX, boxY;
  } cases[] = {
      {20, "", 200, 100, 19, 168, 97},  // column 1, row 2
      {20, "", 30, 291, 16, 18, 279},   // the last row of the first column
      {20, "", 16, 83, 1, 18, 69},      // rows start at 84
      {40, "", 466, 84, 34, 318, 83},   // column 2 from x 316
      {20, "", 466, 84, 1, 18, 69},     // no entry 34: nothing changes
      {20, "", 200, 200, 1, 18, 69},    // below the last entry: nothing changes
      {60, "N", 20, 70, 13, 18, 69},    // the page starts at 13
      {60, "N", 350, 84, 46, 318, 83},
  };
  for (const auto& c : cases) {
    ListRig t;
    t.List(c.n);
    t.Moves(c.before);
    SelectByClick(t.Ctx(), c.x, c.y);
    const std::string what = std::to_string(c.x) + "," + std::to_string(c.y);
    EXPECT_EQ(t.pos().cursor, c.cursor) << what;
    EXPECT_EQ(t.pos().hiliteX, c.boxX) << what;
    EXPECT_EQ(t.pos().hiliteY, c.boxY) << what;
    EXPECT_TRUE(t.NameIsWhite(c.boxX, c.boxY)) << what;
  }
}

// ---- Rows ----

TEST(ListRows, IconsByTypeAndMarkGlyphs) {
  ListFixture f;
  f.list.table.Reset(8);
  const Names stored = {".GAMES", "RUN.EXE",  "SUNSET.GIF",  "BOOKS.ZIP",
                        "README", "DATA.DAT", ",TAGGED.TXT", "`GONE.TXT"};
  for (const std::string& s : stored) f.list.table.names[++f.list.table.n] = s;
  f.list.pos.nextToDraw = 1;
  FillListArea(f.ui);
  DrawPageForward(f.ui, f.list.table, f.list.pos);
  auto px = [&f](int x, int y) { return f.machine.display.Page(0)[y * 640 + x]; };
  // Row k (from 0) has its pen at (43, 69 + 14k).
  auto at = [&](int k, int dx, int dy) { return px(43 + dx, 69 + 14 * k + dy); };
  EXPECT_EQ(at(0, -18, 6), 3);   // the folder
  EXPECT_EQ(at(0, -15, 4), 11);  // its light top edge
  const struct {
    int row, face, light;
  } tiles[] = {{1, 4, 12}, {2, 2, 10}, {3, 5, 13}, {4, 1, 9}, {6, 1, 9}, {7, 1, 9}};
  for (const auto& t : tiles) {
    EXPECT_EQ(at(t.row, -18, 7), t.face) << t.row;
    EXPECT_EQ(at(t.row, -18, 4), t.light) << t.row;
  }
  EXPECT_EQ(at(5, -16, 7), 14);  // the page of an other file
  EXPECT_EQ(at(5, -16, 8), 8);   // one of its text lines
  // The tag and deleted glyphs at x - 9, each in black; the names are shown without marks.
  auto glyphPixels = [&](int row) {
    int black = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = -9; x < -1; ++x) black += at(row, x, y) == 0;
    return black;
  };
  EXPECT_GT(glyphPixels(6), 0);
  EXPECT_GT(glyphPixels(7), 0);
  EXPECT_EQ(glyphPixels(5), 0);
  EXPECT_EQ(f.list.pos.nextToDraw, 9);
  EXPECT_EQ(f.list.table.names[7], ",TAGGED.TXT");  // the mark is put back
}

// ---- Tags ----

class TagTest : public ListViewTest {
 protected:
  void SetUp() override {
    f.Dir("c/GAMES");
    f.File("c/A.TXT", std::string(1500, 'a'));
    f.File("c/B.TXT", std::string(250, 'b'));
    f.File("c/C.TXT", std::string(1000000, 'c'));
    f.Read();
    f.machine.journal.Clear();
  }
  // The cursor to entry i of the first page.
  void At(int i) {
    f.list.pos.cursor = i;
    f.list.pos.hiliteX = 18 + 150 * ((i - 1) / 16);
    f.list.pos.hiliteY = 69 + 14 * ((i - 1) % 16);
  }
  std::string StatsLine(int x, int cells) const {
    return ReadText(f.machine, x, 323, cells, x == 165 ? 1 : 9);
  }
  TagStats& tags() { return f.list.tags; }
};

TEST_F(TagTest, TagCountsEachFileOnceAndLeavesDirectoriesAlone) {
  // Entries: .GAMES, A.TXT, B.TXT, C.TXT
  At(1);
  Tag(Ctx());
  EXPECT_EQ(tags().tagCount, 0);
  At(2);
  Tag(Ctx());
  Tag(Ctx());
  EXPECT_EQ(tags().tagCount, 1);
  EXPECT_EQ(tags().taggedBytes, 1500);
  EXPECT_EQ(f.list.table.names[2], ",A.TXT");
  EXPECT_EQ(StatsLine(20, 14), "No. Tagged = 1");
  EXPECT_EQ(StatsLine(165, 20), "Tagged Bytes = 1,500");
  EXPECT_EQ(StatsLine(385, 26), "Untagged Bytes = 1,000,250");
  At(4);
  Tag(Ctx());
  EXPECT_EQ(StatsLine(165, 24), "Tagged Bytes = 1,001,500");
  EXPECT_EQ(StatsLine(385, 21), "Untagged Bytes = 250 ");
  // Every press shows the button and clicks, also when it changes nothing.
  EXPECT_EQ(f.machine.journal.sounds, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(TagTest, UntagTheLastTagRestoresTheDirectoryPanel) {
  At(3);
  Tag(Ctx());
  EXPECT_EQ(Px(300, 330), 7);  // the statistics line covers the path field
  At(2);
  Untag(Ctx());  // not tagged: nothing
  EXPECT_EQ(tags().tagCount, 1);
  At(3);
  Untag(Ctx());
  EXPECT_EQ(tags().tagCount, 0);
  EXPECT_EQ(tags().taggedBytes, 0);
  EXPECT_EQ(f.list.table.names[3], "B.TXT");
  EXPECT_EQ(Px(620, 330), 0);  // the path field is back
}

TEST_F(TagTest, TagAllAndUntagAll) {
  At(2);
  Tag(Ctx());
  TagAll(Ctx());
  EXPECT_EQ(tags().tagCount, 3);
  EXPECT_EQ(f.list.table.names[1], ".GAMES");
  EXPECT_EQ(f.list.table.names[4], ",C.TXT");
  EXPECT_EQ(tags().taggedBytes, 1001750);
  EXPECT_EQ(StatsLine(165, 24), "Tagged Bytes = 1,001,750");
  EXPECT_EQ(StatsLine(385, 18), "Untagged Bytes = 0");
  UntagAll(Ctx());
  EXPECT_EQ(tags().tagCount, 0);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(f.list.table.names[i].Stored()[0], 'A' + i - 2);
  EXPECT_EQ(Px(620, 330), 0);
}

TEST(TagAllTest, OnlyDirectoriesTagsNothingAndDrawsNoStatistics) {
  ListFixture f;
  f.Dir("c/ONE");
  f.Dir("c/TWO");
  f.Read();
  TagAll(f.Context());
  EXPECT_EQ(f.list.tags.tagCount, 0);
  EXPECT_EQ(f.machine.display.Page(0)[330 * 640 + 620], 0);  // the path field stays
}

TEST(FormatThousands, GroupsFourToTwelveDigits) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"999", "999"},
      {"1000", "1,000"},
      {"1234567", "1,234,567"},
      {"123456", "123,456"},
      {"123456789012", "123,456,789,012"},
      {"1234567890123", "1234567890123"},  // past twelve digits: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.in), c.out) << c.in;
}

TEST(FormatThousandsFitting, DigitsThenUnitsWhenSeparatorsDoNotFit) {
  const struct {
    const char* in;
    size_t width;
    const char* out;
  } cases[] = {
      {"", 12, ""},
      {"999", 12, "999"},
      {"999999999", 12, "999,999,999"},  // the largest that keeps its separators
      {"1000000000", 12, "1000000000"},
      {"1000000000", 13, "1,000,000,000"},
      {"270553174016", 12, "270553174016"},
      {"12345678901", 13, "12345678901"},
      {"1000000000000", 12, "976,562,500K"},
      // Whole units are rounded down, also where rounding up would need the next unit.
      {"1023999999999", 12, "999,999,999K"},
      {"1099511627776", 12, "1,048,576M"},
      {"10000000000000", 12, "9,536,743M"},
      {"9007199254740992", 12, "8,388,608G"},
      {"9223372036854775808", 12, "8,388,608T"},
      {"12x4567890123", 12, "12x4567890123"},  // not a number: unchanged
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatThousandsFitting(c.in, c.width), c.out) << c.in << " in " << c.width;
}

TEST(FormatThousandsFitting, EveryByteCountFitsTheValueField) {
  for (size_t n = 1; n <= 19; ++n)
    for (char d : {'1', '5', '9'}) {
      const std::string digits(n, d);
      const std::string text = FormatThousandsFitting(digits, 12);
      EXPECT_LE(text.size(), 12u) << digits;
      if (FormatThousands(digits).size() <= 12) {
        EXPECT_EQ(text, FormatThousands(digits));
      }
    }
}

}  // namespace
}  // namespace filelist
