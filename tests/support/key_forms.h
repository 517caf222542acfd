// The byte forms in which terminals send the keys the program knows, each
// with the PC key it must decode to. One table for the decoder's unit tests
// (which feed the bytes to the decoder) and the end-to-end tests (which type
// them into the real program in a terminal), so the two cannot drift apart.
// Also the form in which the end-to-end tests type a PC key.
#pragma once

#include <string>
#include <vector>

#include "platform/keys.h"

namespace tav::test {

struct KeyForm {
  const char* name;
  std::string bytes;  // as a UTF-8 terminal sends them
  PcKey key;
  // tmux passes these bytes on as they are. (It reads the keypad's
  // application forms as keypad keys and sends the pane its own form.)
  bool throughTmux = true;
};

// An extended key: code 0 and a scan code.
inline PcKey Ext(std::uint8_t scanCode, std::uint8_t flags = 0) { return PcKey::Extended(scanCode, flags); }

namespace keyform_detail {
inline const std::string E = "\x1b";
inline PcKey Alt(std::uint8_t scanCode) { return PcKey::Extended(scanCode, shift::kAlt); }
inline PcKey Ch(std::uint8_t c) { return PcKey::Char(c); }
}  // namespace keyform_detail

// Every single-key form a terminal or multiplexer is known to send in a
// UTF-8 locale.
inline const std::vector<KeyForm>& KeyForms() {
  using namespace keyform_detail;
  static const std::vector<KeyForm> kForms = {
      // Plain keys first: the end-to-end tests type a key in the first form
      // that gives it.
      {"enter", "\r", Ch(13)},
      {"tab", "\t", Ch(9)},
      // With the quit character off, Ctrl-\ reaches the program as a key.
      {"ctrl-backslash", "\x1c", Ch(28)},
      {"backspace 127", "\x7f", Ch(8)},
      {"backspace 8", "\x08", Ch(8)},
      {"ctrl-a", "\x01", Ch(1)},
      {"nul", std::string(1, '\0'), Ext(3)},
      {"letter", "a", Ch('a')},
      {"keypad enter", E + "OM", Ch(13)},
      {"keypad 7", E + "Ow", Ch('7'), false},
      // Escape on its own, and ESC O (which is Alt-O).
      {"lone esc", E, Ch(27)},
      {"alt-O", E + "O", Alt(24)},
      // Cursor keys, normal and application mode.
      {"up", E + "[A", Ext(scan::kUp)},
      {"up ss3", E + "OA", Ext(scan::kUp)},
      {"down", E + "[B", Ext(scan::kDown)},
      {"down ss3", E + "OB", Ext(scan::kDown)},
      {"right", E + "[C", Ext(scan::kRight)},
      {"right ss3", E + "OC", Ext(scan::kRight)},
      {"left", E + "[D", Ext(scan::kLeft)},
      {"left ss3", E + "OD", Ext(scan::kLeft)},
      // Home and End in all their forms.
      {"home csi H", E + "[H", Ext(scan::kHome)},
      {"home ss3 H", E + "OH", Ext(scan::kHome)},
      {"home 1~", E + "[1~", Ext(scan::kHome)},
      {"home 7~", E + "[7~", Ext(scan::kHome)},
      {"end csi F", E + "[F", Ext(scan::kEnd)},
      {"end ss3 F", E + "OF", Ext(scan::kEnd)},
      {"end 4~", E + "[4~", Ext(scan::kEnd)},
      {"end 8~", E + "[8~", Ext(scan::kEnd)},
      {"ins", E + "[2~", Ext(scan::kIns)},
      {"del", E + "[3~", Ext(scan::kDel)},
      {"pgup", E + "[5~", Ext(scan::kPgUp)},
      {"pgdn", E + "[6~", Ext(scan::kPgDn)},
      // Function keys: xterm, rxvt/putty and the Linux console forms.
      {"f1 ss3", E + "OP", Ext(59)},
      {"f2 ss3", E + "OQ", Ext(60)},
      {"f3 ss3", E + "OR", Ext(61)},
      {"f4 ss3", E + "OS", Ext(62)},
      {"f1 11~", E + "[11~", Ext(59)},
      {"f2 12~", E + "[12~", Ext(60)},
      {"f3 13~", E + "[13~", Ext(61)},
      {"f4 14~", E + "[14~", Ext(62)},
      {"f1 linux", E + "[[A", Ext(59)},
      {"f5 linux", E + "[[E", Ext(63)},
      {"f5", E + "[15~", Ext(63)},
      {"f6", E + "[17~", Ext(64)},
      {"f7", E + "[18~", Ext(65)},
      {"f8", E + "[19~", Ext(66)},
      {"f9", E + "[20~", Ext(67)},
      {"f10", E + "[21~", Ext(68)},
      {"f11", E + "[23~", Ext(scan::kF11)},
      {"f12", E + "[24~", Ext(scan::kF12)},
      {"shift-tab", E + "[Z", Ext(scan::kShiftTab, shift::kShift)},
      // Modifiers: xterm's parameter, rxvt's endings, ESC before a sequence.
      {"ctrl-up", E + "[1;5A", Ext(scan::kUp, shift::kCtrl)},
      {"shift-home", E + "[1;2H", Ext(scan::kHome, shift::kShift)},
      {"alt-pgup", E + "[5;3~", Ext(scan::kPgUp, shift::kAlt)},
      {"shift-f1", E + "[1;2P", Ext(59, shift::kShift)},
      {"shift-up rxvt", E + "[a", Ext(scan::kUp, shift::kShift)},
      {"ctrl-up rxvt", E + "Oa", Ext(scan::kUp, shift::kCtrl)},
      {"ctrl-pgup rxvt", E + "[5^", Ext(scan::kPgUp, shift::kCtrl)},
      {"shift-end rxvt", E + "[8$", Ext(scan::kEnd, shift::kShift)},
      {"alt-up esc esc", E + E + "[A", Ext(scan::kUp, shift::kAlt)},
      {"alt-f1 esc esc", E + E + "OP", Ext(59, shift::kAlt)},
      // Alt with a letter or digit: ESC prefix and 8-bit meta.
      {"alt-x", E + "x", Alt(scan::kAltX)},
      {"alt-X caps", E + "X", Alt(scan::kAltX)},
      {"alt-a", E + "a", Alt(30)},
      {"alt-1", E + "1", Alt(120)},
      {"alt-0", E + "0", Alt(129)},
      {"alt-backspace", E + "\x7f", Alt(scan::kAltBackspace)},
      {"alt-enter", E + "\r", Alt(scan::kAltEnter)},
      {"alt-tab", E + "\t", Alt(scan::kAltTab)},
      {"meta-x", "\xf8", Alt(scan::kAltX)},
      // xterm's default Alt in a UTF-8 locale: the eighth bit set on x and
      // X, sent as the characters U+00F8 and U+00D8.
      {"meta-x as o-slash", "\xc3\xb8", Alt(scan::kAltX)},
      {"meta-X as O-slash", "\xc3\x98", Alt(scan::kAltX)},
      // The same keys in the CSI u encoding (kitty's and xterm's
      // formatOtherKeys=1): ESC [ code ; modifiers u.
      {"csi-u alt-x", E + "[120;3u", Alt(scan::kAltX)},
      {"csi-u alt-X shifted", E + "[88;4u", Alt(scan::kAltX)},
      {"csi-u alt-x alternates", E + "[120:88;3u", Alt(scan::kAltX)},
      {"csi-u alt-x press event", E + "[120;3:1u", Alt(scan::kAltX)},
      {"csi-u alt-x num lock", E + "[120;131u", Alt(scan::kAltX)},
      {"csi-u alt-x caps lock", E + "[120;67u", Alt(scan::kAltX)},
      {"csi-u o-slash", E + "[248u", Alt(scan::kAltX)},
      {"csi-u alt-a", E + "[97;3u", Alt(30)},
      {"csi-u meta-x", E + "[120;33u", Alt(scan::kAltX)},
      {"csi-u tab", E + "[9u", Ch(9)},
      {"csi-u shift-tab", E + "[9;2u", Ext(scan::kShiftTab, shift::kShift)},
      {"csi-u enter", E + "[13u", Ch(13)},
      {"csi-u backspace", E + "[127u", Ch(8)},
      {"csi-u backspace 8", E + "[8u", Ch(8)},
      {"csi-u escape", E + "[27u", Ch(27)},
      {"csi-u space", E + "[32u", Ch(' ')},
      {"csi-u letter", E + "[97u", Ch('a')},
      {"csi-u shifted letter", E + "[97;2u", Ch('A')},
      {"csi-u ctrl-a", E + "[97;5u", Ch(1)},
      {"csi-u up", E + "[1;1A", Ext(scan::kUp)},
      {"csi-u up press event", E + "[1;1:1A", Ext(scan::kUp)},
      {"csi-u up repeat event", E + "[1;1:2A", Ext(scan::kUp)},
      {"csi-u pgdn press event", E + "[6;1:1~", Ext(scan::kPgDn)},
      // xterm's modifyOtherKeys: ESC [ 27 ; modifiers ; code ~.
      {"mok alt-x", E + "[27;3;120~", Alt(scan::kAltX)},
      {"mok alt-X shifted", E + "[27;4;88~", Alt(scan::kAltX)},
      {"mok meta-x", E + "[27;9;120~", Alt(scan::kAltX)},
      {"mok tab", E + "[27;1;9~", Ch(9)},
      {"mok shift-tab", E + "[27;2;9~", Ext(scan::kShiftTab, shift::kShift)},
      {"mok enter", E + "[27;1;13~", Ch(13)},
      {"mok shift-enter", E + "[27;2;13~", Ch(13)},
      {"mok ctrl-enter", E + "[27;5;13~", Ch(13)},
      {"mok backspace", E + "[27;1;127~", Ch(8)},
      {"mok escape", E + "[27;1;27~", Ch(27)},
      {"mok ctrl-a", E + "[27;5;97~", Ch(1)},
      {"mok alt-enter", E + "[27;3;13~", Alt(scan::kAltEnter)},
      // Typed characters: UTF-8 to CP437.
      {"e acute", "\xc3\xa9", Ch(130)},
      {"u umlaut", "\xc3\xbc", Ch(129)},
      {"shade", "\xe2\x96\x91", Ch(176)},
      {"nbsp", "\xc2\xa0", Ch(255)},
  };
  return kForms;
}

// How the end-to-end tests type a PC key: the first form of the table that
// gives it (for a character of 32 to 126, the character itself).
inline std::string BytesOf(const PcKey& key) {
  if (!key.extended() && key.code >= 0x20 && key.code < 0x7F)
    return std::string(1, static_cast<char>(key.code));
  for (const KeyForm& f : KeyForms()) {
    if (f.key == key) return f.bytes;
  }
  return {};
}

}  // namespace tav::test
