#include "terminal/key_sequences.h"

#include "form/ascii.h"

namespace tav {
namespace {

constexpr PcKey Ext(std::uint8_t sc, std::uint8_t flags = 0) { return PcKey::Extended(sc, flags); }
constexpr PcKey Alt(std::uint8_t sc) { return PcKey::Extended(sc, shift::kAlt); }
constexpr PcKey Ch(char c) { return PcKey::Char(static_cast<std::uint8_t>(c)); }

struct Row {
  std::string_view bytes;
  PcKey key;
};

// Cursor keys, Home, End and F1-F4 by a final letter, after CSI or SS3
// alike (normal and application cursor mode).
struct FinalRow {
  char final;
  PcKey key;
};

constexpr FinalRow kFinalRows[] = {
    {'A', Ext(scan::kUp)},          {'B', Ext(scan::kDown)},        {'C', Ext(scan::kRight)},
    {'D', Ext(scan::kLeft)},        {'H', Ext(scan::kHome)},        {'F', Ext(scan::kEnd)},
    {'P', Ext(FunctionKeyScan(1))}, {'Q', Ext(FunctionKeyScan(2))}, {'R', Ext(FunctionKeyScan(3))},
    {'S', Ext(FunctionKeyScan(4))},
};

constexpr Row kRows[] = {
    // CSI n ~: the editing keys (1 and 7 Home, 4 and 8 End in their VT220
    // and rxvt numbering) and F1-F12.
    {"\x1b[1~", Ext(scan::kHome)},
    {"\x1b[7~", Ext(scan::kHome)},
    {"\x1b[2~", Ext(scan::kIns)},
    {"\x1b[3~", Ext(scan::kDel)},
    {"\x1b[4~", Ext(scan::kEnd)},
    {"\x1b[8~", Ext(scan::kEnd)},
    {"\x1b[5~", Ext(scan::kPgUp)},
    {"\x1b[6~", Ext(scan::kPgDn)},
    {"\x1b[11~", Ext(FunctionKeyScan(1))},
    {"\x1b[12~", Ext(FunctionKeyScan(2))},
    {"\x1b[13~", Ext(FunctionKeyScan(3))},
    {"\x1b[14~", Ext(FunctionKeyScan(4))},
    {"\x1b[15~", Ext(FunctionKeyScan(5))},
    {"\x1b[17~", Ext(FunctionKeyScan(6))},
    {"\x1b[18~", Ext(FunctionKeyScan(7))},
    {"\x1b[19~", Ext(FunctionKeyScan(8))},
    {"\x1b[20~", Ext(FunctionKeyScan(9))},
    {"\x1b[21~", Ext(FunctionKeyScan(10))},
    {"\x1b[23~", Ext(FunctionKeyScan(11))},
    {"\x1b[24~", Ext(FunctionKeyScan(12))},
    // The Linux console's F1-F5.
    {"\x1b[[A", Ext(FunctionKeyScan(1))},
    {"\x1b[[B", Ext(FunctionKeyScan(2))},
    {"\x1b[[C", Ext(FunctionKeyScan(3))},
    {"\x1b[[D", Ext(FunctionKeyScan(4))},
    {"\x1b[[E", Ext(FunctionKeyScan(5))},
    // Keys with a modifier of their own: Shift-Tab, rxvt's shifted (CSI)
    // and controlled (SS3) arrows.
    {"\x1b[Z", Ext(scan::kShiftTab, shift::kShift)},
    {"\x1b[a", Ext(scan::kUp, shift::kShift)},
    {"\x1b[b", Ext(scan::kDown, shift::kShift)},
    {"\x1b[c", Ext(scan::kRight, shift::kShift)},
    {"\x1b[d", Ext(scan::kLeft, shift::kShift)},
    {"\x1bOa", Ext(scan::kUp, shift::kCtrl)},
    {"\x1bOb", Ext(scan::kDown, shift::kCtrl)},
    {"\x1bOc", Ext(scan::kRight, shift::kCtrl)},
    {"\x1bOd", Ext(scan::kLeft, shift::kCtrl)},
    // The keypad in application mode: what its keys show.
    {"\x1bOM", Ch('\r')},
    {"\x1bOX", Ch('=')},
    {"\x1bOj", Ch('*')},
    {"\x1bOk", Ch('+')},
    {"\x1bOl", Ch(',')},
    {"\x1bOm", Ch('-')},
    {"\x1bOn", Ch('.')},
    {"\x1bOo", Ch('/')},
    {"\x1bOp", Ch('0')},
    {"\x1bOq", Ch('1')},
    {"\x1bOr", Ch('2')},
    {"\x1bOs", Ch('3')},
    {"\x1bOt", Ch('4')},
    {"\x1bOu", Ch('5')},
    {"\x1bOv", Ch('6')},
    {"\x1bOw", Ch('7')},
    {"\x1bOx", Ch('8')},
    {"\x1bOy", Ch('9')},
    // Alt with Backspace (either byte), Enter and Tab: the PC's Alt forms.
    {"\x1b\x7f", Alt(scan::kAltBackspace)},
    {"\x1b\x08", Alt(scan::kAltBackspace)},
    {"\x1b\r", Alt(scan::kAltEnter)},
    {"\x1b\t", Alt(scan::kAltTab)},
};

// Alt with a printable character, sent as ESC and the character: the scan
// code of the PC key that carries it (a letter's both cases alike).
struct AltRow {
  char c;
  std::uint8_t scan;
};

constexpr AltRow kAltRows[] = {
    {'q', 16},  {'w', 17},  {'e', 18},  {'r', 19},  {'t', 20},  {'y', 21},  {'u', 22},  {'i', 23},
    {'o', 24},  {'p', 25},  {'[', 26},  {']', 27},  {'a', 30},  {'s', 31},  {'d', 32},  {'f', 33},
    {'g', 34},  {'h', 35},  {'j', 36},  {'k', 37},  {'l', 38},  {';', 39},  {'\'', 40}, {'`', 41},
    {'\\', 43}, {'z', 44},  {'x', 45},  {'c', 46},  {'v', 47},  {'b', 48},  {'n', 49},  {'m', 50},
    {',', 51},  {'.', 52},  {'/', 53},  {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124},
    {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131},
};

}  // namespace

const KeySequenceTable& BuiltInKeySequences() {
  static const KeySequenceTable kTable = [] {
    KeySequenceTable t;
    for (const FinalRow& r : kFinalRows) {
      for (const char* introducer : {"\x1b[", "\x1bO"})
        t.emplace(introducer + std::string(1, r.final), r.key);
    }
    for (const Row& r : kRows) t.emplace(r.bytes, r.key);
    for (const AltRow& r : kAltRows) {
      t.emplace(std::string{'\x1b', r.c}, Alt(r.scan));
      if (AsciiUpper(r.c) != r.c) t.emplace(std::string{'\x1b', AsciiUpper(r.c)}, Alt(r.scan));
    }
    return t;
  }();
  return kTable;
}

std::optional<PcKey> BuiltInKey(std::string_view sequence) {
  const KeySequenceTable& t = BuiltInKeySequences();
  const auto it = t.find(sequence);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

std::uint8_t AltScan(char c) {
  if (c < 0x20 || c >= 0x7F) return 0;
  const char sequence[2] = {'\x1b', c};
  const auto key = BuiltInKey(std::string_view(sequence, 2));
  return key && key->extended() && key->flags == shift::kAlt ? key->scan : 0;
}

}  // namespace tav
