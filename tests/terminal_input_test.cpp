#include "platform/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

using Kind = TermMouse::Kind;

PcKey Ext(std::uint8_t scanCode, std::uint8_t flags = 0) { return PcKey::Extended(scanCode, flags); }
PcKey Alt(std::uint8_t scanCode) { return PcKey::Extended(scanCode, shift::kAlt); }
PcKey Ch(std::uint8_t c) { return PcKey::Char(c); }
TermMouse Mouse(Kind kind, int button, int col, int row) { return TermMouse{kind, button, col, row}; }

// Everything `bytes` decode to, the terminal going quiet at the end.
std::vector<TermInput> Decode(const std::string& bytes, bool utf8 = true) {
  InputDecoder d(utf8);
  std::vector<TermInput> out;
  d.Feed(bytes, out);
  d.Flush(out);
  return out;
}

std::string Show(const std::vector<TermInput>& events) {
  std::string s;
  for (const TermInput& e : events) {
    if (const auto* k = std::get_if<PcKey>(&e)) {
      s += "key(" + std::to_string(k->code) + "," + std::to_string(k->scan) + "," +
           std::to_string(k->flags) + ") ";
    } else {
      const auto& m = std::get<TermMouse>(e);
      s += "mouse(" + std::to_string(static_cast<int>(m.kind)) + "," + std::to_string(m.button) +
           "," + std::to_string(m.col) + "," + std::to_string(m.row) + ") ";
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

// Every key form a terminal or multiplexer is known to send, and what the PC would report.
const std::vector<Case>& Cases() {
  static const std::vector<Case> kCases = {
      // Cursor keys, normal and application mode.
      {"up", E + "[A", {Ext(scan::kUp)}},
      {"up ss3", E + "OA", {Ext(scan::kUp)}},
      {"down", E + "[B", {Ext(scan::kDown)}},
      {"down ss3", E + "OB", {Ext(scan::kDown)}},
      {"right", E + "[C", {Ext(scan::kRight)}},
      {"right ss3", E + "OC", {Ext(scan::kRight)}},
      {"left", E + "[D", {Ext(scan::kLeft)}},
      {"left ss3", E + "OD", {Ext(scan::kLeft)}},
      // Home and End in all their forms.
      {"home csi H", E + "[H", {Ext(scan::kHome)}},
      {"home ss3 H", E + "OH", {Ext(scan::kHome)}},
      {"home 1~", E + "[1~", {Ext(scan::kHome)}},
      {"home 7~", E + "[7~", {Ext(scan::kHome)}},
      {"end csi F", E + "[F", {Ext(scan::kEnd)}},
      {"end ss3 F", E + "OF", {Ext(scan::kEnd)}},
      {"end 4~", E + "[4~", {Ext(scan::kEnd)}},
      {"end 8~", E + "[8~", {Ext(scan::kEnd)}},
      {"ins", E + "[2~", {Ext(scan::kIns)}},
      {"del", E + "[3~", {Ext(scan::kDel)}},
      {"pgup", E + "[5~", {Ext(scan::kPgUp)}},
      {"pgdn", E + "[6~", {Ext(scan::kPgDn)}},
      // Function keys: xterm, rxvt/putty and the Linux console forms.
      {"f1 ss3", E + "OP", {Ext(59)}},
      {"f2 ss3", E + "OQ", {Ext(60)}},
      {"f3 ss3", E + "OR", {Ext(61)}},
      {"f4 ss3", E + "OS", {Ext(62)}},
      {"f1 11~", E + "[11~", {Ext(59)}},
      {"f2 12~", E + "[12~", {Ext(60)}},
      {"f3 13~", E + "[13~", {Ext(61)}},
      {"f4 14~", E + "[14~", {Ext(62)}},
      {"f1 linux", E + "[[A", {Ext(59)}},
      {"f5 linux", E + "[[E", {Ext(63)}},
      {"f5", E + "[15~", {Ext(63)}},
      {"f6", E + "[17~", {Ext(64)}},
      {"f7", E + "[18~", {Ext(65)}},
      {"f8", E + "[19~", {Ext(66)}},
      {"f9", E + "[20~", {Ext(67)}},
      {"f10", E + "[21~", {Ext(68)}},
      {"f11", E + "[23~", {Ext(scan::kF11)}},
      {"f12", E + "[24~", {Ext(scan::kF12)}},
      {"shift-tab", E + "[Z", {Ext(scan::kShiftTab, shift::kShift)}},
      // Modifiers: xterm's parameter, rxvt's endings, ESC before a sequence.
      {"ctrl-up", E + "[1;5A", {Ext(scan::kUp, shift::kCtrl)}},
      {"shift-home", E + "[1;2H", {Ext(scan::kHome, shift::kShift)}},
      {"alt-pgup", E + "[5;3~", {Ext(scan::kPgUp, shift::kAlt)}},
      {"shift-f1", E + "[1;2P", {Ext(59, shift::kShift)}},
      {"shift-up rxvt", E + "[a", {Ext(scan::kUp, shift::kShift)}},
      {"ctrl-up rxvt", E + "Oa", {Ext(scan::kUp, shift::kCtrl)}},
      {"ctrl-pgup rxvt", E + "[5^", {Ext(scan::kPgUp, shift::kCtrl)}},
      {"shift-end rxvt", E + "[8$", {Ext(scan::kEnd, shift::kShift)}},
      {"alt-up esc esc", E + E + "[A", {Ext(scan::kUp, shift::kAlt)}},
      {"alt-f1 esc esc", E + E + "OP", {Ext(59, shift::kAlt)}},
      // Alt with a letter or digit: ESC prefix and 8-bit meta.
      {"alt-x", E + "x", {Alt(scan::kAltX)}},
      {"alt-X caps", E + "X", {Alt(scan::kAltX)}},
      {"alt-a", E + "a", {Alt(30)}},
      {"alt-1", E + "1", {Alt(120)}},
      {"alt-0", E + "0", {Alt(129)}},
      {"alt-backspace", E + "\x7f", {Alt(14)}},
      {"meta-x utf8", "\xf8", {Alt(scan::kAltX)}},
      {"meta-x 8bit", "\xf8", {Alt(scan::kAltX)}, false},
      {"meta-a 8bit", "\xe1", {Alt(30)}, false},
      {"meta lead then ascii", "\xe1" "b", {Alt(30), Ch('b')}},
      {"alt-punct without scan", E + "~", {}},
      // Plain keys.
      {"enter", "\r", {Ch(13)}},
      {"tab", "\t", {Ch(9)}},
      // With the quit character off, Ctrl-\ reaches the program as a key.
      {"ctrl-backslash", "\x1c", {Ch(28)}},
      {"backspace 127", "\x7f", {Ch(8)}},
      {"backspace 8", "\x08", {Ch(8)}},
      {"ctrl-a", "\x01", {Ch(1)}},
      {"nul", std::string(1, '\0'), {Ext(3)}},
      {"text", "aZ 9", {Ch('a'), Ch('Z'), Ch(' '), Ch('9')}},
      {"keypad enter", E + "OM", {Ch(13)}},
      {"keypad 7", E + "Ow", {Ch('7')}},
      // Escape on its own, twice, and ESC O (which is Alt-O).
      {"lone esc", E, {Ch(27)}},
      {"two escs", E + E, {Ch(27), Ch(27)}},
      {"esc then enter", E + "\r", {Ch(27), Ch(13)}},
      {"alt-O", E + "O", {Alt(24)}},
      {"alt-O then ctrl", E + "O\r", {Alt(24), Ch(13)}},
      // Typed characters: UTF-8 to CP437, dropped where CP437 lacks them.
      {"e acute", "\xc3\xa9", {Ch(130)}},
      {"u umlaut", "\xc3\xbc", {Ch(129)}},
      {"shade", "\xe2\x96\x91", {Ch(176)}},
      {"nbsp", "\xc2\xa0", {Ch(255)}},
      {"euro dropped", "\xe2\x82\xac", {}},
      {"emoji dropped", "\xf0\x9f\x98\x80", {}},
      {"arrow glyph is no ESC", "\xe2\x86\x90", {}},
      {"note glyph is no Enter", "\xe2\x99\xaa", {}},
      {"overlong dropped", "\xe0\x80\x80" "a", {Ch('a')}},
      {"surrogate dropped", "\xed\xa0\x80" "a", {Ch('a')}},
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
      {"overlong, broken after intermediate", E + "[" + std::string(40, '1') + " 1~x",
       {Ch('1'), Ch('~'), Ch('x')}},
      {"overlong rxvt dollar", E + "[" + std::string(40, '1') + "$x", {}},
  };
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
    InputDecoder d(c.utf8);
    std::vector<TermInput> out;
    for (char b : c.bytes) d.Feed(std::string(1, b), out);
    d.Flush(out);
    EXPECT_EQ(Show(out), Show(c.want));
  }
}

TEST(InputDecoder, LoneEscWaitsShortlyAndSequencesLonger) {
  InputDecoder d;
  std::vector<TermInput> out;
  EXPECT_EQ(d.pendingWaitMs(), 0);
  d.Feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(d.pendingWaitMs(), InputDecoder::kEscWaitMs);
  d.Feed("[1", out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(d.pendingWaitMs(), InputDecoder::kSequenceWaitMs);
  EXPECT_GT(InputDecoder::kSequenceWaitMs, InputDecoder::kEscWaitMs);
  d.Feed("~", out);
  EXPECT_EQ(Show(out), Show({Ext(scan::kHome)}));
  EXPECT_FALSE(d.pending());
}

TEST(InputDecoder, FlushEndsAnOverlongSequenceSkip) {
  InputDecoder d;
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
  InputDecoder d;
  d.AddKeyString(E + "A", Ext(scan::kUp));       // a VT52-style arrow, not Alt-A
  d.AddKeyString(E + "[1~", Ext(scan::kF1));     // a made-up terminal's F1
  d.AddKeyString("\x7f", Ext(scan::kDel));       // not an escape sequence: ignored
  std::vector<TermInput> out;
  d.Feed(E + "A" + E + "[1~" + E + "[1;5~" + "\x7f", out);
  d.Flush(out);
  EXPECT_EQ(Show(out), Show({Ext(scan::kUp), Ext(scan::kF1), Ext(scan::kHome, shift::kCtrl), Ch(8)}));
}

TEST(InputDecoder, NoStrayCharactersFromAnySequence) {
  // Whatever follows ESC [, the decoder never turns the sequence's own bytes
  // into typed characters.
  for (int fb = 0x40; fb <= 0x7E; ++fb) {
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
