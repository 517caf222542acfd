// The terminal input decoder: every key form, the mouse reports, broken
// and unknown sequences, reads cut anywhere and the waits for a lone ESC.
#include "terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/decoders.h"
#include "support/key_forms.h"

namespace tav {
namespace {

using Kind = TermMouse::Kind;

using test::Ext;
PcKey Alt(std::uint8_t scanCode) { return PcKey::Extended(scanCode, shift::kAlt); }
PcKey Ch(std::uint8_t c) { return PcKey::Char(c); }
TermMouse Mouse(Kind kind, int button, int col, int row) { return TermMouse{kind, button, col, row}; }

// Everything `bytes` decode to, the terminal going quiet at the end.
std::vector<TermInput> Decode(const std::string& bytes, bool utf8 = true) {
  InputDecoder d = test::Decoder(utf8);
  std::vector<TermInput> out;
  d.Feed(bytes, out);
  d.Flush(out);
  return out;
}

std::string Show(const std::vector<TermInput>& events) {
  std::string s;
  for (const TermInput& e : events) {
    if (const auto* k = std::get_if<PcKey>(&e)) {
      s += "key(" + std::to_string(k->code) + "," + std::to_string(k->scan) + "," + std::to_string(k->flags) +
           ") ";
    } else {
      const auto& m = std::get<TermMouse>(e);
      s += "mouse(" + std::to_string(static_cast<int>(m.kind)) + "," + std::to_string(m.button) + "," +
           std::to_string(m.col) + "," + std::to_string(m.row) + ") ";
    }
  }
  return s;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<TermInput> want;
  bool utf8 = true;
};

const std::string E = "\x1b";

// Every form a terminal or multiplexer is known to send, and what the PC
// would report: the single keys of the shared table, then the forms of
// several events, the other locale, the mouse and the broken sequences.
const std::vector<Case>& Cases() {
  static const std::vector<Case> kCases = [] {
    std::vector<Case> cases;
    for (const test::KeyForm& f : test::KeyForms()) cases.push_back({f.name, f.bytes, {f.key}});
    const std::vector<Case> more = {
        {"meta-x 8bit", "\xf8", {Alt(scan::kAltX)}, false},
        {"meta-a 8bit", "\xe1", {Alt(30)}, false},
        {"meta lead then ascii",
         "\xe1"
         "b",
         {Alt(30), Ch('b')}},
        {"alt-punct without scan", E + "~", {}},
        {"text", "aZ 9", {Ch('a'), Ch('Z'), Ch(' '), Ch('9')}},
        // ESC twice is two ESC presses; ESC O is Alt-O before anything else.
        {"two escs", E + E, {Ch(27), Ch(27)}},
        {"esc then alt-x", E + E + "x", {Ch(27), Alt(scan::kAltX)}},
        {"alt-O then ctrl", E + "O\r", {Alt(24), Ch(13)}},
        // ESC chords the PC has no key for are dropped whole, never ESC and the rest.
        {"alt-ctrl-a",
         E + "\x01"
             "x",
         {Ch('x')}},
        {"alt-ctrl-@", E + std::string(1, '\0') + "x", {Ch('x')}},
        {"alt-e-acute",
         E + "\xc3\xa9"
             "x",
         {Ch('x')}},
        {"alt-euro",
         E + "\xe2\x82\xac"
             "x",
         {Ch('x')}},
        {"alt-emoji",
         E + "\xf0\x9f\x98\x80"
             "x",
         {Ch('x')}},
        {"alt-stray continuation byte",
         E + "\xb5"
             "x",
         {Ch('x')}},
        {"alt-broken utf8",
         E + "\xc3"
             "x",
         {Ch('x')}},
        {"alt-high byte 8bit",
         E + "\xe9"
             "x",
         {Ch('x')},
         false},
        // The extended encodings' keys the PC has no equivalent of, and releases.
        {"csi-u release", E + "[120;3:3u", {}},
        {"csi-u release of up", E + "[1;1:3A", {}},
        {"csi-u super-x", E + "[120;9u", {}},
        {"csi-u own function key", E + "[57441u", {}},
        {"csi-u ctrl-[ is no esc", E + "[91;5u", {}},
        {"csi-u empty code", E + "[;3u", {}},
        {"csi-u e acute", E + "[233u", {Ch(130)}},
        {"csi-u alt-e acute", E + "[233;3u", {}},
        {"mok ctrl-digit", E + "[27;5;49~", {}},
        {"mok short",
         E + "[27;5~"
             "x",
         {Ch('x')}},
        // Typed characters CP437 lacks, or has only as control-code glyphs.
        {"euro dropped", "\xe2\x82\xac", {}},
        {"emoji dropped", "\xf0\x9f\x98\x80", {}},
        {"arrow glyph is no ESC", "\xe2\x86\x90", {}},
        {"note glyph is no Enter", "\xe2\x99\xaa", {}},
        {"overlong dropped",
         "\xe0\x80\x80"
         "a",
         {Ch('a')}},
        {"surrogate dropped",
         "\xed\xa0\x80"
         "a",
         {Ch('a')}},
        {"stray continuation byte", "\xb5", {Alt(124)}},  // 0xB5 is meta-5
        // Mouse: SGR reports.
        {"sgr press", E + "[<0;41;13M", {Mouse(Kind::kPress, 0, 40, 12)}},
        {"sgr release", E + "[<0;41;13m", {Mouse(Kind::kRelease, 0, 40, 12)}},
        {"sgr right press", E + "[<2;1;1M", {Mouse(Kind::kPress, 2, 0, 0)}},
        {"sgr motion no button", E + "[<35;10;5M", {Mouse(Kind::kMove, -1, 9, 4)}},
        {"sgr drag", E + "[<32;10;5M", {Mouse(Kind::kMove, 0, 9, 4)}},
        {"sgr wheel", E + "[<64;3;4M", {Mouse(Kind::kWheel, 0, 2, 3)}},
        {"sgr far cell", E + "[<0;300;100M", {Mouse(Kind::kPress, 0, 299, 99)}},
        // Mouse: the older encoding (and urxvt's decimal one).
        {"x10 press", E + "[M" + std::string{32, 32 + 41, 32 + 13}, {Mouse(Kind::kPress, 0, 40, 12)}},
        {"x10 release", E + "[M" + std::string{35, 33, 33}, {Mouse(Kind::kRelease, -1, 0, 0)}},
        {"x10 motion", E + "[M" + std::string{67, 42, 37}, {Mouse(Kind::kMove, -1, 9, 4)}},
        {"x10 high bytes", E + "[M" + std::string{32, '\xff', '\x80'}, {Mouse(Kind::kPress, 0, 222, 95)}},
        {"urxvt press", E + "[32;41;13M", {Mouse(Kind::kPress, 0, 40, 12)}},
        // Unknown and broken sequences are swallowed whole.
        {"unknown tilde", E + "[99~x", {Ch('x')}},
        {"device attributes", E + "[?1;2cx", {Ch('x')}},
        {"keyboard flags answer", E + "[?1ux", {Ch('x')}},
        {"focus in", E + "[Ix", {Ch('x')}},
        {"too many params", E + "[1;2;3;4;5Xx", {Ch('x')}},
        {"intermediate", E + "[1 qx", {Ch('x')}},
        {"sgr short", E + "[<0;1Mx", {Ch('x')}},
        {"sgr zero cell", E + "[<0;0;5Mx", {Ch('x')}},
        {"broken by cr", E + "[1\r", {Ch(13)}},
        {"broken by esc", E + "[1" + E + "[A", {Ext(scan::kUp)}},
        {"broken by utf8", E + "[1\xc3\xa9", {Ch(130)}},
        {"unfinished csi", E + "[12;", {}},
        {"unfinished x10", E + "[M" + std::string{32, 40}, {}},
        {"unfinished linux f", E + "[[", {}},
        {"linux f unknown", E + "[[Zx", {Ch('x')}},
        {"unknown ss3", E + "Ozx", {Ch('x')}},
        {"huge param", E + "[" + std::string(200, '9') + "~x", {Ch('x')}},
        {"huge number", E + "[99999999999A" + "x", {Ch('x')}},
        // Overlong sequences broken off: the same whether read at once or in pieces.
        {"overlong, broken after intermediate",
         E + "[" + std::string(40, '1') + " 1~x",
         {Ch('1'), Ch('~'), Ch('x')}},
        {"overlong rxvt dollar", E + "[" + std::string(40, '1') + "$x", {}},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
  }();
  return kCases;
}

TEST(InputDecoder, DecodesEveryKnownForm) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(Decode(c.bytes, c.utf8)), Show(c.want));
  }
}

// A terminal may hand a sequence over in pieces: byte by byte gives the same.
TEST(InputDecoder, SplitReadsGiveTheSameResult) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    InputDecoder d = test::Decoder(c.utf8);
    std::vector<TermInput> out;
    for (char b : c.bytes) d.Feed(std::string(1, b), out);
    d.Flush(out);
    EXPECT_EQ(Show(out), Show(c.want));
  }
}

// Typed text and Alt-X in the locale's character set, whichever it is. In
// an 8-bit locale a byte that is a character of the locale is that
// character (its CP437 byte, or nothing where CP437 lacks it), except f8
// and d8, which are Alt-X; only bytes that are no character of it (in the
// C locale every byte above 127) are the 8-bit meta form of Alt. The sets
// are opened by name through iconv, as the locale would name them.
struct LocaleCase {
  const char* charset;  // nl_langinfo(CODESET)'s name
  const char* name;
  std::string bytes;
  std::vector<TermInput> want;
};

TEST(InputDecoder, TypedTextAndAltXInEachLocalesCharacterSet) {
  const PcKey altX = Alt(scan::kAltX);
  const std::vector<LocaleCase> cases = {
      // Alt-X in every form, in every set.
      {"UTF-8", "esc x", E + "x", {altX}},
      {"UTF-8", "esc X (shift or caps lock)", E + "X", {altX}},
      {"UTF-8", "o-slash", "\xc3\xb8", {altX}},
      {"UTF-8", "O-slash", "\xc3\x98", {altX}},
      {"UTF-8", "byte f8 (never UTF-8)", "\xf8", {altX}},
      {"UTF-8", "csi u", E + "[120;3u", {altX}},
      {"UTF-8", "csi u with caps lock", E + "[120;67u", {altX}},
      {"ISO-8859-1", "esc x", E + "x", {altX}},
      {"ISO-8859-1", "esc X", E + "X", {altX}},
      {"ISO-8859-1", "byte f8 (o-slash)", "\xf8", {altX}},
      {"ISO-8859-1", "byte d8 (O-slash)", "\xd8", {altX}},
      {"ISO-8859-1", "csi u", E + "[120;3u", {altX}},
      {"ANSI_X3.4-1968", "esc x", E + "x", {altX}},
      {"ANSI_X3.4-1968", "esc X", E + "X", {altX}},
      {"ANSI_X3.4-1968", "byte f8", "\xf8", {altX}},
      {"ANSI_X3.4-1968", "byte d8", "\xd8", {altX}},
      {"KOI8-R", "byte f8", "\xf8", {altX}},
      {"KOI8-R", "byte d8", "\xd8", {altX}},
      // Typed text in UTF-8.
      {"UTF-8", "e acute", "\xc3\xa9", {Ch(130)}},
      {"UTF-8", "sharp s", "\xc3\x9f", {Ch(225)}},
      {"UTF-8", "light shade", "\xe2\x96\x91", {Ch(176)}},
      {"UTF-8",
       "euro: not in CP437",
       "\xe2\x82\xac"
       "a",
       {Ch('a')}},
      {"UTF-8",
       "o-slash beside text",
       "a\xc3\xb8"
       "b",
       {Ch('a'), altX, Ch('b')}},
      // Typed text in ISO-8859-1: every byte from a0 up is a character.
      {"ISO-8859-1", "e acute", "\xe9", {Ch(130)}},
      {"ISO-8859-1", "sharp s", "\xdf", {Ch(225)}},
      {"ISO-8859-1", "a acute is no Alt-A", "\xe1", {Ch(160)}},
      {"ISO-8859-1", "pound", "\xa3", {Ch(156)}},
      {"ISO-8859-1", "A umlaut", "\xc4", {Ch(142)}},
      {"ISO-8859-1",
       "currency sign: not in CP437",
       "\xa4"
       "a",
       {Ch('a')}},
      {"ISO-8859-1",
       "a C1 control is no character: meta",
       "\x81"
       "a",
       {Ch('a')}},
      {"ISO-8859-1", "text around Alt-X", "\xe9\xf8\xe9", {Ch(130), altX, Ch(130)}},
      {"ISO-8859-1",
       "esc e-acute: Alt-e-acute, no PC key",
       E + "\xe9"
           "x",
       {Ch('x')}},
      {"ISO-8859-1",
       "UTF-8 e acute is A tilde and copyright, not in CP437",
       "\xc3\xa9"
       "a",
       {Ch('a')}},
      // The C locale: no byte above 127 is a character; each is meta.
      {"ANSI_X3.4-1968", "e9 is Alt-I", "\xe9", {Alt(23)}},
      {"ANSI_X3.4-1968", "e1 is Alt-A", "\xe1", {Alt(30)}},
      {"ANSI_X3.4-1968",
       "df is meta-_, no PC key",
       "\xdf"
       "a",
       {Ch('a')}},
      // Another 8-bit set: its letters are characters, never Alt.
      {"KOI8-R",
       "cyrillic a: not in CP437, no Alt-A",
       "\xc1"
       "a",
       {Ch('a')}},
      {"KOI8-R", "light shade", "\x90", {Ch(176)}},
      // A set of several bytes a character.
      {"EUC-JP", "alpha", "\xa6\xc1", {Ch(224)}},
      {"EUC-JP",
       "hiragana a: not in CP437",
       "\xa4\xa2"
       "a",
       {Ch('a')}},
      {"EUC-JP", "a lead byte broken off", "\xa6", {}},
      // GB18030 has a four-byte form for every character, the C1 control
      // codes too: none is a key, and none leaves its digits behind.
      {"GB18030",
       "a C1 control in four bytes: dropped whole",
       "\x81\x30\x81\x37"
       "a",
       {Ch('a')}},
      {"EUC-JP",
       "esc and a character: dropped whole",
       E + "\xa6\xc1"
           "x",
       {Ch('x')}},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + ": " + c.name);
    const auto charset = LocaleCharset::Named(c.charset);
    if (!charset) {
      std::printf("skipped %s: iconv does not know %s\n", c.name, c.charset);
      continue;
    }
    // At once, and byte by byte.
    InputDecoder whole(charset), pieces(charset);
    std::vector<TermInput> a, b;
    whole.Feed(c.bytes, a);
    whole.Flush(a);
    for (char ch : c.bytes) pieces.Feed(std::string(1, ch), b);
    pieces.Flush(b);
    EXPECT_EQ(Show(a), Show(c.want));
    EXPECT_EQ(Show(b), Show(c.want)) << "byte by byte";
  }
}

// Bytes as they arrive over time: each piece comes `gapMs` after the one
// before. Where the gap is at least the decoder's wait, the terminal was
// quiet and what is pending is resolved first, as the backend does.
struct Piece {
  std::string bytes;
  int gapMs;
};

struct GapCase {
  const char* name;
  std::vector<Piece> pieces;
  int escWaitMs;
  std::vector<TermInput> want;
};

std::vector<TermInput> DecodeWithGaps(const std::vector<Piece>& pieces, int escWaitMs) {
  InputDecoder d = test::Decoder();
  d.SetEscWaitMs(escWaitMs);
  std::vector<TermInput> out;
  for (const Piece& p : pieces) {
    if (d.pending() && p.gapMs >= d.pendingWaitMs()) d.Flush(out);
    d.Feed(p.bytes, out);
  }
  d.Flush(out);
  return out;
}

constexpr int kDefault = InputDecoder::kDefaultEscWaitMs;
constexpr int kShort = InputDecoder::kMultiplexerEscWaitMs;

TEST(InputDecoder, SplitSequencesWithGapsAndTheEscWait) {
  const GapCase cases[] = {
      {"cursor key 100 ms apart", {{E, 0}, {"[", 100}, {"A", 100}}, kDefault, {Ext(scan::kUp)}},
      {"ss3 cursor key 100 ms apart", {{E, 0}, {"O", 100}, {"B", 100}}, kDefault, {Ext(scan::kDown)}},
      {"pgdn 120 ms apart", {{E, 0}, {"[6", 120}, {"~", 120}}, kDefault, {Ext(scan::kPgDn)}},
      {"csi u alt-x 100 ms apart", {{E + "[120", 0}, {";3", 100}, {"u", 100}}, kDefault, {Alt(scan::kAltX)}},
      {"utf8 character 150 ms apart", {{"\xc3", 0}, {"\xa9", 150}}, kDefault, {Ch(130)}},
      {"esc then x after the wait", {{E, 0}, {"x", 250}}, kDefault, {Ch(27), Ch('x')}},
      {"esc then x within the wait is alt-x", {{E, 0}, {"x", 150}}, kDefault, {Alt(scan::kAltX)}},
      {"esc then bracket after the wait", {{E, 0}, {"[A", 250}}, kDefault, {Ch(27), Ch('['), Ch('A')}},
      {"ESCDELAY 50: 100 ms apart are two keys", {{E, 0}, {"x", 100}}, 50, {Ch(27), Ch('x')}},
      {"ESCDELAY 1000: 600 ms apart is one key", {{E, 0}, {"x", 600}}, 1000, {Alt(scan::kAltX)}},
      {"ESCDELAY 0: ESC at the end of a read", {{E, 0}, {"x", 0}}, 0, {Ch(27), Ch('x')}},
      {"under a multiplexer esc then x", {{E, 0}, {"x", 50}}, kShort, {Ch(27), Ch('x')}},
      {"under a multiplexer a begun sequence still waits",
       {{E + "[", 0}, {"A", 100}},
       kShort,
       {Ext(scan::kUp)}},
      {"sequence broken off by a long gap", {{E + "[1", 0}, {"~", 300}}, kDefault, {Ch('~')}},
      {"two escs apart", {{E, 0}, {E, 250}}, kDefault, {Ch(27), Ch(27)}},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(DecodeWithGaps(c.pieces, c.escWaitMs)), Show(c.want));
  }
}

TEST(InputDecoder, WaitsAreTheEscWaitAndAtLeastTheSequenceWait) {
  InputDecoder d = test::Decoder();
  std::vector<TermInput> out;
  EXPECT_EQ(d.pendingWaitMs(), 0);
  d.Feed(E, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(d.pendingWaitMs(), InputDecoder::kDefaultEscWaitMs);
  EXPECT_GT(d.pendingWaitMs(), 100) << "a cursor key 100 ms apart stays a cursor key";
  d.Feed("[1", out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(d.pendingWaitMs(), InputDecoder::kSequenceWaitMs);
  d.Feed("~", out);
  EXPECT_EQ(Show(out), Show({Ext(scan::kHome)}));
  EXPECT_FALSE(d.pending());

  d.SetEscWaitMs(InputDecoder::kMultiplexerEscWaitMs);
  d.Feed(E, out);
  EXPECT_EQ(d.pendingWaitMs(), InputDecoder::kMultiplexerEscWaitMs);
  d.Feed("O", out);
  EXPECT_EQ(d.pendingWaitMs(), InputDecoder::kMultiplexerEscWaitMs) << "ESC O may be Alt-O";
  d.Feed("1", out);
  EXPECT_EQ(d.pendingWaitMs(), InputDecoder::kSequenceWaitMs);
  d.SetEscWaitMs(1000);
  EXPECT_EQ(d.pendingWaitMs(), 1000);
}

TEST(InputDecoder, EscWaitFromTheEnvironment) {
  struct EnvCase {
    const char* escdelay;
    bool multiplexer;
    int want;
  };
  const EnvCase cases[] = {
      {nullptr, false, kDefault}, {"", false, kDefault},
      {"100", false, 100},        {"0", false, 0},
      {"1000", false, 1000},      {"abc", false, kDefault},
      {"12x", false, kDefault},   {"-5", false, kDefault},
      {" 5", false, kDefault},    {"99999999999", false, kDefault},
      {nullptr, true, kShort},    {"", true, kShort},
      {"300", true, 300},
  };
  for (const EnvCase& c : cases) {
    EXPECT_EQ(EscWaitFromEnvironment(c.escdelay, c.multiplexer), c.want)
        << (c.escdelay ? c.escdelay : "(unset)") << (c.multiplexer ? " under a multiplexer" : "");
  }
}

TEST(InputDecoder, GnuScreenIsStyWithoutTmuxOrTheInnerOfTheTwo) {
  struct ScreenCase {
    const char *sty, *tmux, *term;
    bool screen;
  };
  const char* sty = "1234.pts-0.host";
  const char* tmux = "/tmp/tmux-0/default,1,0";
  const ScreenCase cases[] = {
      {sty, nullptr, "screen", true},
      {sty, "", "xterm", true},
      {sty, nullptr, nullptr, true},
      // screen inside tmux: screen sets TERM for its windows
      {sty, tmux, "screen", true},
      {sty, tmux, "screen.xterm-256color", true},
      // tmux inside screen: tmux's own TERM
      {sty, tmux, "tmux-256color", false},
      {sty, tmux, "screen-256color", false},
      {nullptr, nullptr, "screen", false},
      {"", nullptr, "screen", false},
      {nullptr, tmux, "screen", false},
  };
  for (const ScreenCase& c : cases) {
    EXPECT_EQ(UnderGnuScreen(c.sty, c.tmux, c.term), c.screen)
        << (c.sty ? c.sty : "-") << " " << (c.tmux ? c.tmux : "-") << " " << (c.term ? c.term : "-");
  }
}

// tmux holds a lone ESC back itself, so the program's wait is short there;
// but only in tmux's own panes: a TMUX inherited by another terminal (an
// xterm started from a pane) comes with that terminal's TERM.
TEST(InputDecoder, TmuxIsTmuxSetWithATermThatTmuxGivesItsPanes) {
  struct TmuxCase {
    const char *tmux, *term;
    bool tmuxIsTheTerminal;
  };
  const char* tmux = "/tmp/tmux-1000/default,4242,0";
  const TmuxCase cases[] = {
      {tmux, "tmux-256color", true},
      {tmux, "tmux", true},
      {tmux, "screen", true},
      {tmux, "screen-256color", true},
      {tmux, "screen.xterm-256color", true},  // GNU screen inside tmux: short as well
      {tmux, "xterm-256color", false},
      {tmux, "linux", false},
      {tmux, nullptr, false},
      {"", "tmux-256color", false},
      {nullptr, "tmux-256color", false},
      {nullptr, "screen", false},
  };
  for (const TmuxCase& c : cases) {
    EXPECT_EQ(UnderTmux(c.tmux, c.term), c.tmuxIsTheTerminal)
        << (c.tmux ? c.tmux : "-") << " " << (c.term ? c.term : "-");
  }
}

// The terminal's answers to the device attributes request are counted (the
// way out learns from them that the terminal answers) and are no key,
// however long and however they are cut.
TEST(InputDecoder, CountsDeviceAttributesAnswersAsNoKey) {
  struct AnswerCase {
    const char* name;
    std::string bytes;
    int answers;
    std::vector<TermInput> want;
  };
  const std::string longAnswer = E + "[?64;1;2;6;9;15;16;17;18;21;22;28c";
  const AnswerCase cases[] = {
      {"a VT100's answer", E + "[?1;2c", 1, {}},
      {"between keys", "a" + E + "[?6cb", 1, {Ch('a'), Ch('b')}},
      {"longer than any key", longAnswer + "x", 1, {Ch('x')}},
      {"two", E + "[?1;2c" + E + "[?6c", 2, {}},
      {"the request's own form is rxvt's Shift-Right", E + "[c", 0, {Ext(scan::kRight, shift::kShift)}},
      {"no private marker: no answer", E + "[1;2c", 0, {Ext(scan::kRight, shift::kShift)}},
      {"another private sequence", E + "[?1;2$y", 0, {}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t step : {c.bytes.size(), std::size_t{1}}) {
      InputDecoder d = test::Decoder();
      std::vector<TermInput> out;
      for (std::size_t i = 0; i < c.bytes.size(); i += step) d.Feed(c.bytes.substr(i, step), out);
      d.Flush(out);
      EXPECT_EQ(d.deviceAnswers(), c.answers) << "reads of " << step;
      EXPECT_EQ(Show(out), Show(c.want)) << "reads of " << step;
    }
  }
}

TEST(InputDecoder, FlushEndsAnOverlongSequenceSkip) {
  InputDecoder d = test::Decoder();
  std::vector<TermInput> out;
  d.Feed(E + "[" + std::string(100, '1'), out);  // far too long: being skipped
  EXPECT_TRUE(d.pending());
  d.Feed("2;3", out);
  d.Feed("~ab", out);
  EXPECT_EQ(Show(out), Show({Ch('a'), Ch('b')}));
  d.Feed(E + "[" + std::string(100, '1'), out);
  d.Flush(out);
  d.Feed("x", out);  // after the quiet time, a digit is a digit again
  EXPECT_EQ(Show(out), Show({Ch('a'), Ch('b'), Ch('x')}));
}

TEST(InputDecoder, TerminalDescriptionStringsWin) {
  InputDecoder d = test::Decoder();
  d.AddKeyString(E + "A", Ext(scan::kUp));    // a VT52-style arrow, not Alt-A
  d.AddKeyString(E + "[1~", Ext(scan::kF1));  // a made-up terminal's F1
  d.AddKeyString("\x7f", Ext(scan::kDel));    // not an escape sequence: ignored
  std::vector<TermInput> out;
  d.Feed(E + "A" + E + "[1~" + E + "[1;5~" + "\x7f", out);
  d.Flush(out);
  EXPECT_EQ(Show(out), Show({Ext(scan::kUp), Ext(scan::kF1), Ext(scan::kHome, shift::kCtrl), Ch(8)}));
}

TEST(InputDecoder, NoStrayCharactersFromAnySequence) {
  // Whatever follows ESC [, the decoder never turns the sequence's own bytes
  // into typed characters. (A CSI u sequence names a typed character by its
  // number, which is no stray byte.)
  for (int fb = 0x40; fb <= 0x7E; ++fb) {
    if (fb == 'u') continue;
    for (const std::string params : {"", "1", "1;2", "?25", "<1;2;3", "200"}) {
      const std::string seq = E + "[" + params + static_cast<char>(fb);
      for (const TermInput& e : Decode(seq)) {
        const auto* key = std::get_if<PcKey>(&e);
        if (key != nullptr) {
          EXPECT_TRUE(key->extended()) << "sequence " << seq.substr(1);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tav
