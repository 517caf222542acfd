#include "terminal/terminal_present.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "terminal/pc_palette.h"
#include "terminal/terminal_caps.h"

namespace tav {
namespace {

const std::string kReset = "\x1b[m";

Screen Filled(Cell cell) {
  Screen s;
  s.Fill(cell);
  return s;
}

// `out` without its SGR sequences (colours and attributes).
std::string WithoutColours(const std::string& out) {
  std::string s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 2, "\x1b[") == 0) {
      std::size_t end = i + 2;
      while (end < out.size() && (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';'))
        ++end;
      if (end < out.size() && out[end] == 'm') {
        i = end;
        continue;
      }
    }
    s += out[i];
  }
  return s;
}

// ANSI caps without the repeat: every cell goes out as itself.
TermCaps CellByCell(int colors, bool utf8) {
  TermCaps caps = AnsiCaps(colors, utf8);
  caps.repeat = nullptr;
  return caps;
}

TEST(Presenter, FirstUpdateClearsAndSendsEveryCell) {
  Presenter p(CellByCell(16, true));
  const std::string out = p.Update(Filled({'x', 0x1F}), 1, 1, false);
  EXPECT_EQ(out.find(kReset + "\x1b[H\x1b[2J"), 0u);
  std::size_t xs = 0;
  for (char c : out) xs += c == 'x';
  EXPECT_EQ(xs, 2000u);
}

TEST(Presenter, SendsOnlyTheCellsThatChanged) {
  Presenter p(AnsiCaps(16, true));
  Screen s = Filled({' ', 0x1F});
  p.Update(s, 1, 1, false);
  EXPECT_EQ(p.Update(s, 1, 1, false), "") << "nothing changed, nothing sent";

  s.Put(10, 20, {'X', 0x1F});
  EXPECT_EQ(p.Update(s, 1, 1, false), "\x1b[10;20HX");

  // The neighbour right after it: no cursor movement, only its colours.
  s.Put(10, 21, {'Y', 0x4E});
  EXPECT_EQ(p.Update(s, 1, 1, false), kReset + "\x1b[93m\x1b[41mY");

  // Two cells far apart: each gets its own move; the colours stay set.
  s.Put(3, 5, {'a', 0x4E});
  s.Put(24, 80, {'b', 0x4E});
  EXPECT_EQ(p.Update(s, 1, 1, false), "\x1b[3;5Ha\x1b[24;80Hb");

  // A cell put back to what the terminal already shows is not sent again.
  s.Put(3, 5, {'c', 0x4E});
  s.Put(3, 5, {'a', 0x4E});
  EXPECT_EQ(p.Update(s, 1, 1, false), "");
}

TEST(Presenter, InvalidateRepaintsEverything) {
  Presenter p(CellByCell(16, true));
  Screen s = Filled({'q', 0x07});
  p.Update(s, 1, 1, false);
  p.Invalidate();
  const std::string out = p.Update(s, 1, 1, false);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_GE(out.size(), 2000u);
}

// Runs of one ASCII character in one attribute go out as the character and
// a repeat count, where the terminal has one; everything else cell by cell.
TEST(Presenter, LongRunsOfOneCharacterAreRepeated) {
  struct Case {
    const char* name;
    std::uint8_t ch;
    int col, length;
    bool skipLastCell, hasRepeat;
    std::string want;
  };
  const Case cases[] = {
      {"eight blanks", ' ', 10, 8, false, true, "\x1b[5;10H \x1b[7b"},
      {"seven blanks: cheaper as they are", ' ', 10, 7, false, true, "\x1b[5;10H       "},
      {"a letter", 'x', 1, 10, false, true, "\x1b[5;1Hx\x1b[9b"},
      {"no repeat on this terminal", '=', 1, 9, false, false, "\x1b[5;1H========="},
      {"not ASCII", 205, 1, 9, false, true, "\x1b[5;1H═════════"},
      // Some emulators wrap after a repeat that ends next to the last column.
      {"up to column 79: its last cell by itself", '-', 60, 20, false, true, "\x1b[5;60H-\x1b[18b-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Presenter p(c.hasRepeat ? AnsiCaps(16, true) : CellByCell(16, true));
    Screen s = Filled({'.', 0x07});
    p.Update(s, 1, 1, false);
    for (int i = 0; i < c.length; ++i) s.Put(5, c.col + i, {c.ch, 0x07});
    EXPECT_EQ(p.Update(s, 1, 1, false), c.want);
  }

  {
    // A run stops at the first cell the terminal already shows.
    Presenter q(AnsiCaps(16, true));
    Screen t = Filled({'.', 0x07});
    for (int col = 11; col <= 40; ++col) t.Put(3, col, {' ', 0x07});
    q.Update(t, 1, 1, false);
    for (int col = 1; col <= 10; ++col) t.Put(3, col, {' ', 0x07});
    EXPECT_EQ(q.Update(t, 1, 1, false), "\x1b[3;1H \x1b[9b");
  }

  // The run that ends the last row stops short of a cell that is skipped
  // (and of the cell before it), and the cursor is not taken to be anywhere
  // after a run to the row's end.
  Presenter p(AnsiCaps(16, true));
  p.SetSkipLastCell(true);
  Screen s = Filled({'.', 0x07});
  p.Update(s, 1, 1, false);
  for (int col = 61; col <= 80; ++col) {
    s.Put(24, col, {' ', 0x07});
    s.Put(25, col, {' ', 0x07});
  }
  EXPECT_EQ(p.Update(s, 1, 1, false), "\x1b[24;61H \x1b[19b\x1b[25;61H \x1b[17b ");
}

struct ColourCase {
  const char* name;
  int colors;
  std::uint8_t attr;
  std::string want;
};

TEST(Presenter, ColoursForEachKindOfTerminal) {
  const std::vector<ColourCase> cases = {
      {"16 colours: bright white on blue", 16, 0x1F, kReset + "\x1b[97m\x1b[44m"},
      {"16 colours: brown on cyan", 16, 0x36, kReset + "\x1b[33m\x1b[46m"},
      {"16 colours: blinking bright white on black", 16, 0x8F, kReset + "\x1b[5m\x1b[97m\x1b[40m"},
      {"8 colours: bright via bold", 8, 0x1F, kReset + "\x1b[1m\x1b[37m\x1b[44m"},
      {"8 colours: yellow is bold brown", 8, 0x1E, kReset + "\x1b[1m\x1b[33m\x1b[44m"},
      {"8 colours: red on grey", 8, 0x74, kReset + "\x1b[31m\x1b[47m"},
      {"monochrome: 15 on 0 is bold", 0, 0x0F, kReset + "\x1b[1m"},
      {"monochrome: 0 on 7 is reverse", 0, 0x70, kReset + "\x1b[7m"},
      {"monochrome: 31 on 7 blinks", 0, 0xFF, kReset + "\x1b[5m\x1b[1m\x1b[7m"},
      {"monochrome: 7 on 0 is plain", -1, 0x07, kReset},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    Presenter p(AnsiCaps(c.colors, true));
    Screen s = Filled({' ', 0x00});
    p.Update(s, 1, 1, false);
    s.Put(1, 2, {'A', c.attr});
    EXPECT_EQ(p.Update(s, 1, 1, false), "\x1b[1;2H" + c.want + "A");
  }
}

// The VGA palette in 256 colours: the nearest entries of the colour cube
// (levels 0, 95, 135, 175, 215, 255) and the grey ramp (8, 18, ..., 238),
// worked out by hand. Grey #AAAAAA and dark grey #555555 are nearer to the
// ramp's 168 and 88 than to the cube's 175 and 95.
TEST(PcPalette, NearestEntriesOfThe256Colours) {
  const std::array<int, 16> want = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  EXPECT_EQ(VgaPalette256(), want);
  for (int i = 0; i < 16; ++i) EXPECT_GE(VgaPalette256()[i], 16) << "entries 0..15 follow the theme";
}

// Where the terminal can show chosen colours, each attribute goes out as
// the VGA palette's colours; bold is never used for intensity there, so a
// blinking bright cell on a terminal without blink can be bold.
TEST(Presenter, PcColoursWhereTheTerminalCanShowThem) {
  using PcColors = TermCaps::PcColors;
  struct Case {
    const char* name;
    PcColors pcColors;
    bool blink;  // the terminal can blink
    std::uint8_t attr;
    std::string want;
  };
  const Case cases[] = {
      {"256: bright white on blue", PcColors::kPalette256, true, 0x1F,
       kReset + "\x1b[38;5;231m\x1b[48;5;19m"},
      {"256: grey on brown", PcColors::kPalette256, true, 0x67, kReset + "\x1b[38;5;248m\x1b[48;5;130m"},
      {"256: dark grey on black", PcColors::kPalette256, true, 0x08, kReset + "\x1b[38;5;240m\x1b[48;5;16m"},
      {"256: blinking yellow on red", PcColors::kPalette256, true, 0xCE,
       kReset + "\x1b[5m\x1b[38;5;227m\x1b[48;5;124m"},
      {"direct: bright white on blue", PcColors::kDirect, true, 0x1F,
       kReset + "\x1b[38;2;255;255;255m\x1b[48;2;0;0;170m"},
      {"direct: brown on grey", PcColors::kDirect, true, 0x76,
       kReset + "\x1b[38;2;170;85;0m\x1b[48;2;170;170;170m"},
      {"direct, no blink: a bright cell blinks as bold", PcColors::kDirect, false, 0x8F,
       kReset + "\x1b[1m\x1b[38;2;255;255;255m\x1b[48;2;0;0;0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermCaps caps = AnsiCaps(256, true);
    caps.pcColors = c.pcColors;
    if (!c.blink) {
      caps.blink.clear();
      caps.underline.clear();
    }
    Presenter p(caps);
    Screen s = Filled({' ', 0x00});
    p.Update(s, 1, 1, false);
    s.Put(1, 2, {'A', c.attr});
    EXPECT_EQ(p.Update(s, 1, 1, false), "\x1b[1;2H" + c.want + "A");
  }
}

TEST(PcPalette, ChosenColoursOnlyWhereTheTerminalCanShowThem) {
  using PcColors = TermCaps::PcColors;
  struct Case {
    Palette palette;
    int colors;
    bool direct;
    PcColors want;
  };
  const Case cases[] = {
      {Palette::kPc, 256, false, PcColors::kPalette256},    {Palette::kPc, 88, false, PcColors::kTerminal},
      {Palette::kPc, 16, false, PcColors::kTerminal},       {Palette::kPc, 8, false, PcColors::kTerminal},
      {Palette::kPc, 8, true, PcColors::kDirect},           {Palette::kPc, 256, true, PcColors::kDirect},
      {Palette::kPc, 0x1000000, true, PcColors::kDirect},   {Palette::kPc, -1, true, PcColors::kTerminal},
      {Palette::kTerminal, 256, true, PcColors::kTerminal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcColorsFor(c.palette, c.colors, c.direct), c.want)
        << "colors " << c.colors << (c.direct ? ", direct" : "")
        << (c.palette == Palette::kTerminal ? ", --colors=terminal" : "");
  }
  for (const char* yes : {"truecolor", "24bit"}) EXPECT_TRUE(DirectColorTerm(yes)) << yes;
  for (const char* no : {"", "yes", "256color", "TRUECOLOR"}) EXPECT_FALSE(DirectColorTerm(no)) << no;
  EXPECT_FALSE(DirectColorTerm(nullptr));
}

// Where a terminal cannot blink, a blinking cell shows with the first of
// underline, bold and standout that the terminal has and the cell does not
// use already, so it always differs from its steady neighbour.
TEST(Presenter, BlinkWhereTheTerminalCannotBlink) {
  struct NoBlinkCase {
    const char* name;
    int colors;
    bool underline, bold, standout;  // what the terminal has besides
    std::uint8_t attr;
    std::string want;
  };
  const std::vector<NoBlinkCase> cases = {
      {"monochrome: underline first", 0, true, true, true, 0xF0, kReset + "\x1b[4m\x1b[7m"},
      {"monochrome: 31 on 7 underlined", 0, true, true, true, 0xFF, kReset + "\x1b[4m\x1b[1m\x1b[7m"},
      {"monochrome: 16 on 0 without underline is bold", 0, false, true, true, 0x80, kReset + "\x1b[1m"},
      {"monochrome: 31 on 0 without underline stands out", 0, false, true, true, 0x8F,
       kReset + "\x1b[7m\x1b[1m"},
      {"16 colours: bold, bright stays bright", 16, false, true, true, 0x8F,
       kReset + "\x1b[1m\x1b[97m\x1b[40m"},
      {"8 colours: bright is bold already, so standout", 8, false, true, true, 0x8F,
       kReset + "\x1b[7m\x1b[1m\x1b[37m\x1b[40m"},
      {"8 colours: underline", 8, true, true, true, 0x8F, kReset + "\x1b[4m\x1b[1m\x1b[37m\x1b[40m"},
  };
  for (const NoBlinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    TermCaps caps = AnsiCaps(c.colors, true);
    caps.blink.clear();
    if (!c.underline) caps.underline.clear();
    if (!c.bold) caps.bold.clear();
    if (!c.standout) caps.standout.clear();
    Presenter p(caps);
    Screen s = Filled({' ', 0x00});
    p.Update(s, 1, 1, false);
    s.Put(1, 2, {'A', c.attr});
    s.Put(1, 3, {'A', static_cast<std::uint8_t>(c.attr & 0x7F)});
    const std::string out = p.Update(s, 1, 1, false);
    EXPECT_EQ(out.substr(0, out.find('A') + 1), "\x1b[1;2H" + c.want + "A");
    const std::string steady = out.substr(out.find('A') + 1);
    EXPECT_NE(steady.substr(0, steady.size() - 1), c.want) << "the steady neighbour looks the same";
  }
}

TEST(Presenter, LineDrawingOnUtf8AndOtherLocales) {
  Presenter utf8(AnsiCaps(16, true));
  Presenter acs(AnsiCaps(16, false));
  TermCaps plain = AnsiCaps(16, false);
  plain.acsOn.clear();
  Presenter ascii(plain);
  for (Presenter* p : {&utf8, &acs, &ascii}) p->Update(Filled({' ', 0x07}), 1, 1, false);

  Screen s = Filled({' ', 0x07});
  s.Put(1, 1, {218, 0x07});
  s.Put(1, 2, {196, 0x07});
  s.Put(1, 3, {'A', 0x07});
  EXPECT_EQ(utf8.Update(s, 1, 1, false), "\x1b[1;1H┌─A");
  EXPECT_EQ(acs.Update(s, 1, 1, false), "\x1b[1;1H\x1b(0lq\x1b(BA");
  EXPECT_EQ(ascii.Update(s, 1, 1, false), "\x1b[1;1H+-A");

  // A block is a blank in reverse video where the glyph cannot be shown.
  s.Put(2, 1, {219, 0x1F});
  EXPECT_EQ(acs.Update(s, 1, 1, false), "\x1b[2;1H" + kReset + "\x1b[7m\x1b[97m\x1b[44m ");
}

// Each CP437 character in the locale's character set: as itself where the
// set has it, else line drawing through the terminal's alternate set, a
// block as reverse video, "?" for the rest.
TEST(Presenter, CharactersInEachLocalesCharacterSet) {
  struct GlyphCase {
    const char* charset;
    std::uint8_t ch;
    std::string want;  // what goes out for the cell, after its colours
  };
  const std::string acs = "\x1b(0", ascii = "\x1b(B";
  const std::vector<GlyphCase> cases = {
      {"UTF-8", 225, "ß"},
      {"UTF-8", 176, "░"},
      {"UTF-8", 1, "☺"},
      {"ISO-8859-1", 225, "\xdf"},  // sharp s
      {"ISO-8859-1", 130, "\xe9"},  // e acute
      {"ISO-8859-1", 156, "\xa3"},  // pound
      {"ISO-8859-1", 255, "\xa0"},  // no-break space
      {"ISO-8859-1", 218, acs + "l" + ascii},
      {"ISO-8859-1", 176, acs + "a" + ascii},
      {"ISO-8859-1", 248, "\xb0"},  // the degree sign is the locale's, not the line-drawing one
      {"ISO-8859-1", 224, "?"},     // alpha
      {"ISO-8859-1", 1, "?"},
      {"ANSI_X3.4-1968", 'A', "A"},
      {"ANSI_X3.4-1968", 225, "?"},
      {"ANSI_X3.4-1968", 130, "?"},
      {"ANSI_X3.4-1968", 255, " "},
      {"ANSI_X3.4-1968", 196, acs + "q" + ascii},
      {"ANSI_X3.4-1968", 248, acs + "f" + ascii},
      {"KOI8-R", 218, "\x82"},  // KOI8-R has the box lines itself
      {"KOI8-R", 225, "?"},
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + ", CP437 " + std::to_string(c.ch));
    TermCaps caps = CellByCell(16, false);
    caps.charset = LocaleCharset::Named(c.charset);
    if (!caps.charset) {
      std::printf("skipped: iconv does not know %s\n", c.charset);
      continue;
    }
    caps.utf8 = caps.charset->kind() == LocaleCharset::Kind::kUtf8;
    Presenter p(caps);
    Screen s = Filled({' ', 0x07});
    p.Update(s, 1, 1, false);
    s.Put(3, 4, {c.ch, 0x07});
    s.Put(3, 5, {'.', 0x07});
    EXPECT_EQ(p.Update(s, 1, 1, false), "\x1b[3;4H" + c.want + ".");
  }
}

TEST(Presenter, BoxAndBlockCharactersNeverShowAsQuestionMarks) {
  TermCaps noAcs = AnsiCaps(8, false);
  noAcs.acsOn.clear();
  for (const TermCaps& caps : {AnsiCaps(8, false), noAcs}) {
    Presenter p(caps);
    p.Update(Filled({' ', 0x07}), 1, 1, false);
    for (int ch = 176; ch <= 223; ++ch) {
      Screen s = Filled({' ', 0x07});
      s.Put(5, 5, {static_cast<std::uint8_t>(ch), 0x07});
      const std::string out = p.Update(s, 1, 1, false);
      EXPECT_EQ(out.find('?'), std::string::npos) << "CP437 " << ch;
      p.Update(Filled({' ', 0x07}), 1, 1, false);
    }
  }
}

TEST(Presenter, CursorPlacedShownAndHidden) {
  Presenter p(AnsiCaps(16, true));
  Screen s = Filled({' ', 0x07});
  p.Update(s, 1, 1, false);
  EXPECT_EQ(p.Update(s, 18, 23, true), "\x1b[18;23H\x1b[?25h");
  EXPECT_EQ(p.Update(s, 18, 23, true), "");
  EXPECT_EQ(p.Update(s, 18, 81, true), "\x1b[18;80H") << "column 81 (after the last) shows at 80";
  EXPECT_EQ(p.Update(s, 18, 81, false), "\x1b[?25l");
  EXPECT_EQ(p.Update(s, 2, 2, false), "");
}

// A terminal without a way to hide the cursor (a VT100): the cursor waits
// in the bottom-right corner whenever the program hides it, and comes back
// there after every update.
TEST(Presenter, CursorThatCannotBeHiddenIsParkedBottomRight) {
  TermCaps caps = AnsiCaps(16, true);
  caps.hideCursor.clear();
  caps.showCursor.clear();
  Presenter p(caps);
  Screen s = Filled({' ', 0x07});
  const std::string first = p.Update(s, 22, 80, false);
  EXPECT_EQ(first.substr(first.size() - 8), "\x1b[25;80H");
  EXPECT_EQ(p.Update(s, 10, 5, false), "") << "already parked";
  s.Put(10, 30, {'x', 0x07});
  EXPECT_EQ(p.Update(s, 10, 5, false), "\x1b[10;30Hx\x1b[25;80H");
  EXPECT_EQ(p.Update(s, 18, 23, true), "\x1b[18;23H") << "a visible cursor goes where it is";
  EXPECT_EQ(p.Update(s, 18, 23, false), "\x1b[25;80H");
}

// The hidden cursor rests on the focused label's first cell (where the
// terminal shows it), so that a screen reader follows the focus; a shown
// cursor goes where it is; one that cannot be hidden stays parked.
TEST(Presenter, HiddenCursorRestsOnTheFocus) {
  Presenter p(AnsiCaps(16, true));
  Screen s = Filled({' ', 0x07});
  const std::string first = p.Update(s, 1, 1, false, {10, 7});
  EXPECT_EQ(first.substr(first.size() - 13), "\x1b[?25l\x1b[10;7H") << "hidden first, then moved";
  EXPECT_EQ(p.Update(s, 1, 1, false, {10, 7}), "") << "already resting there";
  EXPECT_EQ(p.Update(s, 1, 1, false, {12, 8}), "\x1b[12;8H");
  s.Put(3, 3, {'x', 0x07});
  EXPECT_EQ(p.Update(s, 1, 1, false, {12, 8}), "\x1b[3;3Hx\x1b[12;8H") << "back after drawing";
  EXPECT_EQ(p.Update(s, 18, 23, true, {12, 8}), "\x1b[18;23H\x1b[?25h") << "typing: where it goes";
  EXPECT_EQ(p.Update(s, 18, 23, false, {12, 8}), "\x1b[?25l\x1b[12;8H");
  EXPECT_EQ(p.Update(s, 18, 23, false, {}), "") << "no focus: it stays";

  p.SetTerminalSize(23, 100);
  p.Invalidate();
  const std::string small = p.Update(s, 1, 1, false, {12, 8});
  EXPECT_EQ(small.substr(small.size() - 8), "\x1b[11;18H") << "at 23 rows, centred across";

  TermCaps fixed = AnsiCaps(16, true);
  fixed.hideCursor.clear();
  fixed.showCursor.clear();
  Presenter q(fixed);
  const std::string parked = q.Update(s, 1, 1, false, {12, 8});
  EXPECT_EQ(parked.substr(parked.size() - 8), "\x1b[25;80H") << "a cursor that cannot hide marks no field";
}

TEST(Presenter, BottomRightCellSkippedWhereItWouldScroll) {
  Presenter p(AnsiCaps(16, true));
  p.SetSkipLastCell(true);
  Screen s = Filled({' ', 0x07});
  p.Update(s, 1, 1, false);
  s.Put(25, 79, {'a', 0x07});
  s.Put(25, 80, {'b', 0x07});
  EXPECT_EQ(p.Update(s, 1, 1, false), "\x1b[25;79Ha");
}

// A terminal of 24 rows: rows 1 to 23 where they are, row 24 left out, row
// 25 on the terminal's last row, for every kind of update.
TEST(Presenter, TwentyFourRowsShowTheFooterOnTheLastRow) {
  TermCaps caps = CellByCell(16, true);
  caps.hideCursor.clear();
  caps.showCursor.clear();
  Presenter p(caps);
  p.SetTerminalSize(24, 80);
  p.SetSkipLastCell(true);
  Screen s = Filled({' ', 0x33});
  for (int col = 1; col <= 80; ++col) {
    s.Put(23, col, {'w', 0x33});
    s.Put(24, col, {'g', 0x33});
    s.Put(25, col, {'f', 0x70});
  }
  const std::string first = p.Update(s, 1, 1, false);
  EXPECT_EQ(first.find('g'), std::string::npos) << "row 24 is not sent";
  EXPECT_NE(first.find("\x1b[23;1Hw"), std::string::npos) << "row 23 in place";
  EXPECT_NE(first.find("\x1b[24;1H" + kReset + "\x1b[30m\x1b[47mf"), std::string::npos) << "row 25 on row 24";
  EXPECT_EQ(first.find("\x1b[25;"), std::string::npos);
  EXPECT_EQ(p.Update(s, 10, 5, true), "\x1b[10;5H");
  EXPECT_EQ(p.Update(s, 10, 5, false), "\x1b[24;80H") << "the cursor parks on the last row";

  s.Put(24, 5, {'x', 0x33});
  EXPECT_EQ(p.Update(s, 1, 1, false), "") << "a change on row 24 sends nothing";
  s.Put(25, 33, {'E', 0x70});
  s.Put(25, 80, {'z', 0x70});
  EXPECT_EQ(p.Update(s, 1, 1, false), "\x1b[24;33HE\x1b[24;80H") << "the last cell is skipped";
  EXPECT_EQ(p.Update(s, 20, 23, true), "\x1b[20;23H");
  EXPECT_EQ(p.Update(s, 25, 3, true), "\x1b[24;3H");

  // Back to 25 rows: the next full repaint puts every row where it is.
  p.SetTerminalSize(25, 80);
  p.Invalidate();
  const std::string unfolded = p.Update(s, 1, 1, false);
  EXPECT_NE(unfolded.find("\x1b[24;1Hg"), std::string::npos);
  EXPECT_NE(unfolded.find("\x1b[25;1H" + kReset + "\x1b[30m\x1b[47mf"), std::string::npos);
}

// Where each screen row and column lands for each terminal size, and the
// way back from a terminal cell (a mouse report) to the screen's.
TEST(Presenter, ScreenPlacedForEachTerminalSize) {
  struct Case {
    const char* name;
    int rows, cols;
    // Terminal rows (from 1, 0 for none) of screen rows 1, 2, 23, 24, 25,
    // and the terminal column of screen column 1.
    int row1, row2, row23, row24, row25, col1;
  };
  const Case cases[] = {
      {"80x25: in place", 25, 80, 1, 2, 23, 24, 25, 1},
      {"80x24: row 24 left out", 24, 80, 1, 2, 23, 0, 24, 1},
      {"80x23: rows 1 and 24 left out", 23, 80, 0, 1, 22, 0, 23, 1},
      {"120x40: centred", 40, 120, 8, 9, 30, 31, 32, 21},
      {"81x26: halves rounded down", 26, 81, 1, 2, 23, 24, 25, 1},
      {"110x23: centred across, rows left out", 23, 110, 0, 1, 22, 0, 23, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Presenter p(CellByCell(16, true));
    p.SetTerminalSize(c.rows, c.cols);
    Screen s = Filled({'.', 0x07});
    const int screenRows[] = {1, 2, 23, 24, 25};
    const int termRows[] = {c.row1, c.row2, c.row23, c.row24, c.row25};
    for (int i = 0; i < 5; ++i) s.Put(screenRows[i], 1, {static_cast<std::uint8_t>('A' + i), 0x07});
    const std::string out = WithoutColours(p.Update(s, 1, 1, false));
    for (int i = 0; i < 5; ++i) {
      const char ch = static_cast<char>('A' + i);
      const std::string at = "\x1b[" + std::to_string(termRows[i]) + ";" + std::to_string(c.col1) + "H" + ch;
      if (termRows[i] == 0) {
        EXPECT_EQ(out.find(ch), std::string::npos) << "screen row " << screenRows[i] << " is left out";
      } else {
        EXPECT_NE(out.find(at), std::string::npos) << "screen row " << screenRows[i];
      }
      int row = -1, col = -1;
      if (termRows[i] != 0) {
        ASSERT_TRUE(p.ScreenCellAt(termRows[i] - 1, c.col1 - 1 + 9, row, col));
        EXPECT_EQ(row, screenRows[i] - 1);
        EXPECT_EQ(col, 9);
      }
    }
    int row = -1, col = -1;
    EXPECT_FALSE(p.ScreenCellAt(c.row25 - 1, c.col1 - 2, row, col)) << "left of the screen";
    EXPECT_FALSE(p.ScreenCellAt(c.row25 - 1, c.col1 - 1 + 80, row, col)) << "right of the screen";
    EXPECT_FALSE(p.ScreenCellAt(c.row25, c.col1, row, col)) << "below the screen";
  }
}

// The cells around a centred screen are cleared to the terminal's default
// and never written; the corner cell a scrolling terminal must not write is
// the terminal's, not the screen's.
TEST(Presenter, CentredScreenLeavesTheCellsAroundItAlone) {
  Presenter p(CellByCell(16, true));
  p.SetTerminalSize(27, 82);
  p.SetSkipLastCell(true);
  Screen s = Filled({'.', 0x1F});
  const std::string first = p.Update(s, 1, 1, false);
  EXPECT_EQ(first.find(kReset + "\x1b[H\x1b[2J"), 0u);
  EXPECT_NE(first.find("\x1b[2;2H"), std::string::npos);
  s.Put(25, 80, {'z', 0x1F});
  EXPECT_EQ(p.Update(s, 1, 1, false), "\x1b[26;81Hz") << "not the terminal's corner: written";
}

TEST(Presenter, RowsForShellUpToTheLastNonBlankRow) {
  Presenter p(AnsiCaps(16, true));
  Screen s = Filled({' ', 0x07});
  auto put = [&s](int row, int col, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
      s.Put(row, col + static_cast<int>(i), {static_cast<std::uint8_t>(text[i]), attr});
  };
  put(1, 1, "TavCfg", 0x07);
  put(3, 1, "Configuration ", 0x07);
  put(3, 15, "not ", 0x8F);
  put(3, 19, "saved", 0x07);
  EXPECT_EQ(p.RowsForShell(s, 1), kReset + "TavCfg" + kReset + "\r\n" + kReset + "\r\n" + kReset +
                                      "Configuration " + kReset + "\x1b[5m\x1b[97m\x1b[40mnot " + kReset +
                                      "saved" + kReset + "\r\n");

  // A coloured row is printed across, blanks included; colour-only rows after
  // the last visible character are not printed.
  Screen c = Filled({' ', 0x3F});
  c.Put(2, 1, {'x', 0x3F});
  const std::string out = p.RowsForShell(c, 1);
  std::size_t lines = 0;
  for (std::size_t i = out.find("\r\n"); i != std::string::npos; i = out.find("\r\n", i + 1)) ++lines;
  EXPECT_EQ(lines, 2u);
  EXPECT_NE(out.find("x" + std::string(79, ' ')), std::string::npos);
}

// The exit reports end with empty rows before the cursor: each is printed,
// so that the prompt comes where the cursor was left.
TEST(Presenter, RowsForShellKeepTheEmptyRowsAboveTheCursor) {
  struct Case {
    const char* name;
    int lastTextRow, cursorRow;
    std::size_t lines;
  };
  const Case cases[] = {
      {"saved: text on row 5, cursor on row 7", 5, 7, 6},
      {"not saved without a reason: cursor on row 6", 5, 6, 5},
      {"cursor on the text's row: nothing after it", 5, 5, 5},
      {"cursor at the top: the text decides", 5, 1, 5},
      {"cursor on row 25: every row", 5, 25, 24},
  };
  Presenter p(AnsiCaps(16, true));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s = Filled({' ', 0x07});
    s.Put(1, 1, {'T', 0x07});
    s.Put(c.lastTextRow, 1, {'Y', 0x07});
    const std::string out = p.RowsForShell(s, c.cursorRow);
    std::size_t lines = 0;
    for (std::size_t i = out.find("\r\n"); i != std::string::npos; i = out.find("\r\n", i + 1)) ++lines;
    EXPECT_EQ(lines, c.lines) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  }
}

TEST(Presenter, TooSmallMessageSaysBothSizesAndHowToLeave) {
  std::string all;
  for (const std::string& line : TooSmallMessage(20, 60)) {
    EXPECT_LE(line.size(), 20u);
    all += line + "\n";
  }
  EXPECT_NE(all.find("needs 80x23"), std::string::npos);
  EXPECT_NE(all.find("60x20"), std::string::npos);
  EXPECT_NE(all.find("ESC quits"), std::string::npos);
}

TEST(TerminalMouse, ButtonsWhereTheTerminalReportsTheMouse) {
  struct Case {
    const char* term;
    bool kmous, gpm;
    int want;
  };
  const Case cases[] = {
      {"xterm", true, false, 2},   {"xterm-256color", false, false, 2}, {"tmux-256color", true, false, 2},
      {"screen", false, false, 2}, {"rxvt-unicode", false, false, 2},   {"linux", true, false, 0},
      {"linux", true, true, 2},    {"vt100", false, false, 0},          {"dumb", false, false, 0},
      {"sterm", false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MouseButtonsFor(c.term, c.kmous, c.gpm), c.want) << c.term;
  }
}

}  // namespace
}  // namespace tav
