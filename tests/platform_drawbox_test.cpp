/*
 * Draws boxes with DrawBox on a screen filled with dots and checks each cell for what was written,
 * dropped or left alone. The four numbers of a call give the inner area as left, top, right and
 * bottom, and the frame lies one cell outside it. After the title come the style and an effect: 0
 * is plain, 1 grows the box, 2 adds a shadow and 3 does both. DrawBox is given no console, so one
 * must be current while it runs. A growing box calls the backend's PaceBoxStep at each drawing,
 * and that is where its intermediate sizes can be seen.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/drawbox.h"
#include "support/harness.h"

namespace tav {
namespace {

constexpr Cell kUntouched{'.', 0x07};

// A headless console whose screen starts as dots, so every written cell shows.
struct BoxPc : test::HeadlessPc {
  // The fill must come before the drawing under test, since a cell counts as written only when it
  // differs from this one.
  BoxPc() { screen().Fill(kUntouched); }
  // Whether exactly the cells of rows r1..r2, columns c1..c2 were written.
  void ExpectWrittenArea(int r1, int c1, int r2, int c2) {
    // The whole screen is walked, so a stray cell outside the area fails just like a gap inside
    // it.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        bool inside = r >= r1 && r <= r2 && c >= c1 && c <= c2;
        EXPECT_EQ(screen().at(r, c) != kUntouched, inside) << "row " << r << " col " << c;
      }
  }
};

// Character codes of the frame in CP437; `side` serves both the left and the right edge. Style 0
// frames with spaces, and 7 looks the same as 4.
struct StyleCase {
  int style;
  std::uint8_t topLeft, top, topRight, side, bottomLeft, bottom, bottomRight;
};

class DrawBoxStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(DrawBoxStyles, FramesTheInnerAreaWithTheStylesCharacters) {
  BoxPc pc;
  const StyleCase s = GetParam();
  // Inner columns 10 to 14 and rows 5 to 7 put the frame on columns 9 to 15 and rows 4 to 8. 15 on
  // 1 gives the attribute 0x1F, for frame and inside alike.
  DrawBox(10, 5, 14, 7, "", static_cast<Int16>(s.style), 0, 15, 1, 0);
  pc.ExpectWrittenArea(4, 9, 8, 15);
  auto ch = [&](int r, int c) { return pc.screen().at(r, c).ch; };
  EXPECT_EQ(ch(4, 9), s.topLeft);
  EXPECT_EQ(ch(4, 12), s.top);
  EXPECT_EQ(ch(4, 15), s.topRight);
  EXPECT_EQ(ch(6, 9), s.side);
  EXPECT_EQ(ch(6, 15), s.side);
  EXPECT_EQ(ch(8, 9), s.bottomLeft);
  EXPECT_EQ(ch(8, 12), s.bottom);
  EXPECT_EQ(ch(8, 15), s.bottomRight);
  for (int r = 5; r <= 7; ++r)
    for (int c = 10; c <= 14; ++c) EXPECT_EQ(ch(r, c), ' ');
  for (int r = 4; r <= 8; ++r)
    for (int c = 9; c <= 15; ++c) EXPECT_EQ(pc.Attr(r, c), 0x1F);
}

INSTANTIATE_TEST_SUITE_P(Table, DrawBoxStyles,
                         ::testing::Values(StyleCase{0, 32, 32, 32, 32, 32, 32, 32},
                                           StyleCase{1, 218, 196, 191, 179, 192, 196, 217},
                                           StyleCase{2, 201, 205, 187, 186, 200, 205, 188},
                                           StyleCase{3, 214, 196, 183, 186, 211, 196, 189},
                                           StyleCase{4, 213, 205, 184, 179, 212, 205, 190},
                                           StyleCase{7, 213, 205, 184, 179, 212, 205, 190}));

// "TITLE!" with its brackets takes 8 columns. Over an inner width of 9 it is shown, because 8 < 9,
// with one edge character left after it; over a width of 8 it is dropped whole, not cut short.
TEST(DrawBoxTitle, FitsOnlyWhenTwoLongerIsLessThanTheInnerWidth) {
  struct Case {
    int right;  // inner columns 10..right
    bool shown;
  };
  for (Case c : {Case{18, true}, Case{17, false}}) {  // inner width 9 and 8
    BoxPc pc;
    DrawBox(10, 5, static_cast<Int16>(c.right), 6, "TITLE!", 1, 0, 15, 1, 0);
    // The inner width plus the two corners: 18 - 10 + 3 = 11 characters.
    std::string top = pc.Text(4, 9, c.right - 10 + 3);
    if (c.shown) {
      EXPECT_EQ(top, "\xDA[TITLE!]\xC4\xBF");
    } else {
      EXPECT_EQ(top, "\xDA" + std::string(8, '\xC4') + "\xBF");
    }
  }
}

// The shadow is the frame's rectangle (rows 4 to 8, columns 9 to 15) moved to rows 5 to 9 and
// columns 7 to 13, and the box covers where they overlap. Its 0x0F keeps only the low four bits of
// foreground 31: no blink, on black.
TEST(DrawBoxShadow, FallsTwoColumnsLeftAndOneRowDownInTheForegroundAlone) {
  BoxPc pc;
  DrawBox(10, 5, 14, 7, "", 1, 2, 31, 9, 0);
  EXPECT_EQ(pc.Attr(5, 10), 0x9F) << "31 on 9 is blinking bright white on blue";
  // Left strip: columns 7-8, rows 5..9; bottom strip: row 9, columns 7..13.
  for (int r = 5; r <= 8; ++r)
    for (int c : {7, 8}) EXPECT_EQ(pc.screen().at(r, c), (Cell{' ', 0x0F})) << r << "," << c;
  for (int c = 7; c <= 13; ++c) EXPECT_EQ(pc.screen().at(9, c), (Cell{' ', 0x0F})) << c;
  EXPECT_EQ(pc.screen().at(9, 14), kUntouched);
  EXPECT_EQ(pc.screen().at(4, 8), kUntouched) << "no shadow beside the top edge";
  EXPECT_EQ(pc.screen().at(8, 9).ch, 192) << "the bottom edge is drawn";
}

TEST(DrawBoxClipping, CellsOffTheScreenAreDroppedAndNothingElse) {
  BoxPc pc;
  // The frame would span rows 0 to 24 and columns 0 to 80, so its top and left edges fall off the
  // screen and the rest must still be drawn.
  DrawBox(1, 1, 79, 23, "", 0, 0, 15, 3, 0);
  pc.ExpectWrittenArea(1, 1, 24, 80);
  EXPECT_EQ(pc.screen().at(24, 80), (Cell{' ', 0x3F}));

  // Past the right and bottom edges, with a shadow: the top edge from column
  // 75, the shadowed rows from column 73, nothing wraps onto another row.
  BoxPc right;
  DrawBox(76, 20, 82, 27, "", 1, 2, 15, 1, 0);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool inside = (r == 19 && c >= 75) || (r >= 20 && c >= 73);
      EXPECT_EQ(right.screen().at(r, c) != kUntouched, inside) << "row " << r << " col " << c;
    }
  EXPECT_EQ(right.screen().at(19, 75).ch, 218);
}

TEST(DrawBoxState, CursorAndConsoleColoursStayAsTheyWere) {
  BoxPc pc;
  // 14 on 2 is 0x2E. The box is drawn growing and with a shadow, in other colours, so any use of
  // the console's own state would show.
  pc.console.SetColor(14, 2);
  pc.console.Locate(20, 33, 0);
  DrawBox(19, 3, 60, 6, "", 1, 3, 15, 1, 0);
  EXPECT_EQ(pc.console.cursorRow(), 20);
  EXPECT_EQ(pc.console.cursorCol(), 33);
  EXPECT_FALSE(pc.console.cursorVisible());
  EXPECT_EQ(pc.console.attr(), 0x2E);
}

// Records the inner columns and rows of each drawing of a growing box.
class GrowRecorder : public ScriptedBackend {
 public:
  std::vector<std::pair<int, int>> columns, rows;
  // Measures the box from the screen itself, looking outward from column 40, which lies inside
  // every drawing. It finds the top edge there, then follows blanks until a frame character stops
  // it. This works only for an untitled box in style 1 whose area includes column 40.
  void PaceBoxStep(Console& console) override {
    ScriptedBackend::PaceBoxStep(console);
    const Screen& s = console.screen();
    int top = 1;
    while (top <= 25 && s.at(top, 40).ch != 218 && s.at(top, 40).ch != 196) ++top;
    int row = top + 1, left = 40, right = 40;
    while (left > 1 && s.at(row, left - 1).ch == ' ') --left;
    while (right < 80 && s.at(row, right + 1).ch == ' ') ++right;
    int bottom = row;
    while (bottom < 25 && s.at(bottom + 1, 40).ch == ' ') ++bottom;
    columns.push_back({left, right});
    rows.push_back({row, bottom});
  }
};

// The box widens by three columns a side, from 36..43 to 33..46 and on to 21..58. Three more would
// give 18..61, so the last step stops at the asked 19..60. The rows are 3 to 6 from the first
// drawing on.
TEST(DrawBoxGrow, TheTitleBoxGrowsInSevenDrawingsToItsFinalSize) {
  GrowRecorder backend;
  Console console(backend);
  // DrawBox draws on the console this scope makes current, so the scope has to outlast the call.
  ConsoleScope scope(console);
  console.screen().Fill(kUntouched);
  DrawBox(19, 3, 60, 6, "", 1, 1, 15, 1, 0);
  EXPECT_EQ(backend.columns, (std::vector<std::pair<int, int>>{
                                 {36, 43}, {33, 46}, {30, 49}, {27, 52}, {24, 55}, {21, 58}, {19, 60}}));
  for (auto r : backend.rows) EXPECT_EQ(r, (std::pair<int, int>{3, 6}));
  // Only the final box remains: every intermediate one lay inside it.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool inside = r >= 2 && r <= 7 && c >= 18 && c <= 61;
      EXPECT_EQ(console.screen().at(r, c) != kUntouched, inside) << r << "," << c;
    }
  EXPECT_EQ(console.screen().at(2, 18).ch, 218);
  EXPECT_EQ(console.screen().at(7, 61).ch, 217);
}

// The frame covers rows 2 to 7 and columns 18 to 61, so its shadow ends on row 8 from column 16 to
// 59. The two cells checked are the ends of that strip.
TEST(DrawBoxGrow, WithAShadowTheShadowIsDrawnAtEveryStep) {
  test::HeadlessPc pc;
  DrawBox(19, 3, 60, 6, "", 1, 3, 15, 1, 0);
  EXPECT_EQ(pc.backend.boxSteps(), 7);
  EXPECT_EQ(pc.screen().at(8, 16), (Cell{' ', 0x0F}));
  EXPECT_EQ(pc.screen().at(8, 59), (Cell{' ', 0x0F}));
}

}  // namespace
}  // namespace tav
