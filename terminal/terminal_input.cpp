#include "terminal/terminal_input.h"

#include <algorithm>
#include <optional>

#include "form/ascii.h"
#include "platform/cp437.h"
#include "terminal/key_sequences.h"

namespace tav {
namespace {

constexpr char kEsc = '\x1b';

std::uint8_t Byte(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

void EmitAlt(std::uint8_t c, std::vector<TermInput>& out) {
  if (std::uint8_t sc = AltScan(static_cast<char>(c))) out.emplace_back(PcKey::Extended(sc, shift::kAlt));
}

// The 8-bit meta form: Alt with the byte's low seven bits.
void EmitMeta(std::uint8_t b, std::vector<TermInput>& out) {
  const auto c = static_cast<std::uint8_t>(b & 0x7F);
  if (c >= 0x20 && c < 0x7F) EmitAlt(c, out);
}

// The characters that xterm sends for Alt-x and Alt-X where it sets the
// eighth bit of the key (its default): ø and Ø in a UTF-8 locale, the bytes
// f8 and d8 in an 8-bit one. Code page 437 has neither, so no typed
// character is lost.
constexpr char32_t kMetaX = 0xF8, kMetaShiftX = 0xD8;

void EmitAltX(std::vector<TermInput>& out) { out.emplace_back(PcKey::Extended(scan::kAltX, shift::kAlt)); }

// A typed character: its CP437 byte. Characters CP437 lacks are dropped, and
// so are those it has only as the glyphs of control codes: typing a "←"
// must not press ESC.
void EmitTyped(char32_t cp, std::vector<TermInput>& out) {
  const int byte = UnicodeToCp437(cp);
  if (byte >= 0x20 && byte != 0x7F) out.emplace_back(PcKey::Char(static_cast<std::uint8_t>(byte)));
}

// xterm's modifier parameter (1 + shift 1, alt 2, ctrl 4, meta 8) as BIOS shift flags.
std::uint8_t ModifierFlags(int param) {
  if (param < 2) return 0;
  const int m = param - 1;
  std::uint8_t flags = 0;
  if (m & 1) flags |= shift::kShift;
  if (m & (2 | 8)) flags |= shift::kAlt;
  if (m & 4) flags |= shift::kCtrl;
  return flags;
}

// The parameters of a control sequence, "1;2;3" or with sub-parameters
// "97:65;3:1": the first number of each field (-1 for an empty one), and
// the event type that the extended keyboard encoding puts after the
// modifiers (1 press, 2 repeat, 3 release).
struct ParamList {
  std::vector<int> values{-1};
  int event = 1;
};

// Nothing when a number is absurdly long or the string holds other bytes.
std::optional<ParamList> Params(std::string_view p) {
  ParamList list;
  int sub = 0;
  int number = -1;
  auto endNumber = [&] {
    if (sub == 0) list.values.back() = number;
    if (sub == 1 && list.values.size() == 2 && number >= 0) list.event = number;
    number = -1;
  };
  for (char ch : p) {
    if (ch == ';') {
      endNumber();
      list.values.push_back(-1);
      sub = 0;
    } else if (ch == ':') {
      endNumber();
      ++sub;
    } else if (ch >= '0' && ch <= '9') {
      if (number < 0) number = 0;
      if (number > 100000) return std::nullopt;
      number = number * 10 + (ch - '0');
    } else {
      return std::nullopt;
    }
  }
  endNumber();
  return list;
}

// Which of the two extended keyboard encodings gave the modifiers: their
// bits differ above Ctrl.
enum class ModifierBits {
  kXterm,  // modifyOtherKeys: shift 1, alt 2, ctrl 4, meta 8
  kKitty,  // CSI u: shift 1, alt 2, ctrl 4, super 8, hyper 16, meta 32, locks 64 128
};

// A key given by its character code and modifier parameter, as the CSI u
// and modifyOtherKeys encodings report it, turned into what the classic
// encoding of the same key decodes to. Nothing for keys the PC has no
// equivalent of (super and hyper chords, the extended encoding's own
// function-key codes, characters CP437 lacks).
std::optional<PcKey> KeyOfCode(int code, int modifiers, ModifierBits bits) {
  const int m = modifiers >= 1 ? modifiers - 1 : 0;
  const bool shifted = (m & 1) != 0;
  const bool ctrl = (m & 4) != 0;
  const bool alt = (m & 2) != 0 || (m & (bits == ModifierBits::kXterm ? 8 : 32)) != 0;
  if (bits == ModifierBits::kKitty && (m & (8 | 16)) != 0) return std::nullopt;
  // Escape, Enter, Tab and Backspace: their classic bytes, with ESC in
  // front for Alt, as the table gives them.
  if (code == 27) return PcKey::Char(27);
  if (code == 13 || code == 9 || code == 8 || code == 127) {
    if (alt) return BuiltInKey(std::string{kEsc, static_cast<char>(code)});
    if (code == 9 && shifted) return BuiltInKey("\x1b[Z");
    return PcKey::Char(code == 127 ? 8 : static_cast<std::uint8_t>(code));
  }
  if (code >= 0x20 && code < 0x7F) {
    const auto c = static_cast<std::uint8_t>(code);
    if (alt) {
      const std::uint8_t sc = AltScan(static_cast<char>(c));
      if (sc == 0) return std::nullopt;
      return PcKey::Extended(sc, shift::kAlt);
    }
    const bool letter = IsAsciiLetter(static_cast<char>(c));
    if (ctrl) {
      if (!letter) return std::nullopt;
      return PcKey::Char(static_cast<std::uint8_t>(c & 0x1F));
    }
    if (shifted) return PcKey::Char(static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(c))));
    return PcKey::Char(c);
  }
  if ((code == static_cast<int>(kMetaX) || code == static_cast<int>(kMetaShiftX)) && !ctrl) {
    return PcKey::Extended(scan::kAltX, shift::kAlt);
  }
  if (code >= 0xA0 && code <= 0x10FFFF && !alt && !ctrl && !(code >= 0xE000 && code <= 0xF8FF)) {
    const int byte = UnicodeToCp437(static_cast<char32_t>(code));
    if (byte >= 0x20 && byte != 0x7F) return PcKey::Char(static_cast<std::uint8_t>(byte));
  }
  return std::nullopt;
}

void EmitMouse(int code, int x, int y, bool release, std::vector<TermInput>& out) {
  if (x < 1 || y < 1 || code < 0) return;  // outside what the terminal can report
  TermMouse m;
  m.col = x - 1;
  m.row = y - 1;
  const int low = code & 3;
  if (code & 64) {
    m.kind = TermMouse::Kind::kWheel;
    m.button = low;
  } else if (release) {
    m.kind = TermMouse::Kind::kRelease;
    m.button = low;
  } else if (code & 32) {
    m.kind = TermMouse::Kind::kMove;
    m.button = low == 3 ? -1 : low;
  } else if (low == 3) {  // the older encoding: a release of whichever button
    m.kind = TermMouse::Kind::kRelease;
    m.button = -1;
  } else {
    m.kind = TermMouse::Kind::kPress;
    m.button = low;
  }
  out.emplace_back(m);
}

}  // namespace

InputDecoder::InputDecoder(std::shared_ptr<const LocaleCharset> charset)
    : charset_(charset ? std::move(charset) : LocaleCharset::Ascii()), keys_(BuiltInKeySequences()) {}

void InputDecoder::AddKeyString(const std::string& sequence, PcKey key) {
  if (sequence.size() < 2 || sequence[0] != kEsc || sequence.size() > kMaxSequence) return;
  keys_[sequence] = key;
}

bool InputDecoder::LookUpKey(std::string_view seq, std::uint8_t mods, std::vector<TermInput>& out) const {
  auto it = keys_.find(seq);
  if (it == keys_.end()) return false;
  PcKey key = it->second;
  if (key.extended()) key.flags |= mods;
  out.emplace_back(key);
  return true;
}

int InputDecoder::pendingWaitMs() const {
  if (!pending()) return 0;
  if (buf_ == "\x1b" || buf_ == "\x1bO" || buf_ == "\x1b\x1b") return escWaitMs_;
  return std::max(escWaitMs_, kSequenceWaitMs);
}

int EscWaitFromEnvironment(const char* escdelay, bool multiplexer) {
  if (escdelay != nullptr && *escdelay != '\0') {
    long ms = 0;
    const char* p = escdelay;
    for (; *p >= '0' && *p <= '9' && ms <= 60000; ++p) ms = ms * 10 + (*p - '0');
    if (*p == '\0' && ms <= 60000) return static_cast<int>(ms);
  }
  return multiplexer ? InputDecoder::kMultiplexerEscWaitMs : InputDecoder::kDefaultEscWaitMs;
}

bool UnderTmux(const char* tmux, const char* term) {
  if (tmux == nullptr || *tmux == '\0' || term == nullptr) return false;
  const std::string_view t = term;
  return t.starts_with("tmux") || t.starts_with("screen");
}

bool UnderGnuScreen(const char* sty, const char* tmux, const char* term) {
  if (sty == nullptr || *sty == '\0') return false;
  if (tmux == nullptr || *tmux == '\0') return true;
  const std::string_view t = term != nullptr ? term : "";
  return t == "screen" || t.starts_with("screen.");
}

void InputDecoder::Feed(std::string_view bytes, std::vector<TermInput>& out) {
  buf_.append(bytes);
  Run(false, out);
}

void InputDecoder::Flush(std::vector<TermInput>& out) {
  Run(true, out);
  skipping_ = 0;
}

void InputDecoder::Run(bool final, std::vector<TermInput>& out) {
  std::size_t pos = 0;
  while (pos < buf_.size()) {
    std::string_view s(buf_);
    s.remove_prefix(pos);
    if (skipping_ != 0) {
      const std::uint8_t b = Byte(s, 0);
      if (b >= 0x20 && b <= 0x2F) {  // intermediates
        skipping_ = 2;
        ++pos;
        continue;
      }
      if (b >= 0x30 && b <= 0x3F && skipping_ == 1) {  // still parameters
        ++pos;
        continue;
      }
      skipping_ = 0;
      if (b >= 0x40 && b <= 0x7E) {  // the final byte ends it
        if (b == 'c' && skippingPrivate_) ++deviceAnswers_;
        ++pos;
        continue;
      }
    }
    const std::size_t used = DecodeOne(s, final, out);
    if (used == 0) break;
    pos += used;
  }
  buf_.erase(0, pos);
}

std::size_t InputDecoder::DecodeOne(std::string_view s, bool final, std::vector<TermInput>& out) {
  const std::uint8_t b = Byte(s, 0);
  if (b == 0x1B) return DecodeEscape(s, final, out);
  if (b == 0x7F || b == 0x08) {
    out.emplace_back(PcKey::Char(8));  // Backspace, whichever the terminal sends
  } else if (b == 0) {
    out.emplace_back(PcKey::Extended(3));  // Ctrl-@, as the BIOS reports it
  } else if (b < 0x80) {
    out.emplace_back(PcKey::Char(b));
  } else {
    return DecodeTyped(s, final, out);
  }
  return 1;
}

std::size_t InputDecoder::DecodeEscape(std::string_view s, bool final, std::vector<TermInput>& out) {
  if (s.size() < 2) {
    if (!final) return 0;
    out.emplace_back(PcKey::Char(27));
    return 1;
  }
  const std::uint8_t c = Byte(s, 1);
  if (c == '[') return DecodeCsi(s, 2, 0, final, out);
  if (c == 'O') return DecodeSs3(s, 2, 0, final, out);
  if (c == 0x1B) {
    // ESC ESC [ ... and ESC ESC O ...: a key with Alt held (rxvt and others).
    if (s.size() < 3) {
      if (!final) return 0;
    } else if (s[2] == '[' || s[2] == 'O') {
      std::string_view rest = s.substr(1);
      std::size_t used = s[2] == '[' ? DecodeCsi(rest, 2, shift::kAlt, final, out)
                                     : DecodeSs3(rest, 2, shift::kAlt, final, out);
      return used == 0 ? 0 : used + 1;
    }
    out.emplace_back(PcKey::Char(27));  // the first of two ESC presses
    return 1;
  }
  // Alt with a character or with Backspace, Enter or Tab. Any other pair is
  // no PC key (Alt-Ctrl-A, Alt with a character the PC has no Alt form of)
  // and is dropped whole: never ESC and then the rest, as a stray ESC would
  // leave the form.
  if (LookUpKey(s.substr(0, 2), 0, out)) return 2;
  if (c < 0x80 || charset_->kind() == LocaleCharset::Kind::kSingleByte) return 2;
  // Alt with a typed character beyond ASCII (Alt-é): the whole character
  // goes with its ESC.
  std::vector<TermInput> character;
  const std::size_t used = DecodeTyped(s.substr(1), final, character);
  return used == 0 ? 0 : used + 1;
}

// The modifiers that a sequence with parameters adds to the key of its form
// without them: xterm's modifier parameter, and the endings by which rxvt
// says Shift and Ctrl.
namespace {

struct Ending {
  char final;
  std::uint8_t flags;
};
// CSI n ~ with rxvt's endings: ^ Ctrl, @ Shift-Ctrl, $ Shift.
constexpr Ending kTildeEndings[] = {
    {'~', 0},
    {'^', shift::kCtrl},
    {'@', shift::kShift | shift::kCtrl},
    {'$', shift::kShift},
};

const Ending* TildeEnding(char f) {
  for (const Ending& e : kTildeEndings) {
    if (e.final == f) return &e;
  }
  return nullptr;
}

// The form without parameters of CSI params `f`: CSI n ~ for the numbered
// keys, CSI f for the rest.
std::string CsiForm(char f, int number) {
  if (TildeEnding(f) != nullptr) return "\x1b[" + std::to_string(number) + "~";
  return std::string("\x1b[") + f;
}

// The key of the built-in `form`, with the modifiers `mods` and those of
// its ending; the modifier parameter's `modifier` only where the form names
// none of its own.
void EmitKeyOfForm(const std::string& form, std::uint8_t mods, std::uint8_t endingFlags,
                   std::vector<TermInput>& out, std::uint8_t modifier = 0) {
  const auto key = BuiltInKey(form);
  if (!key || !key->extended()) return;
  PcKey k = *key;
  if (k.flags == 0) k.flags = modifier;
  k.flags |= static_cast<std::uint8_t>(mods | endingFlags);
  out.emplace_back(k);
}

}  // namespace

std::size_t InputDecoder::DecodeCsi(std::string_view s, std::size_t start, std::uint8_t mods, bool final,
                                    std::vector<TermInput>& out) {
  std::size_t i = start;
  if (i >= s.size()) return final ? s.size() : 0;
  // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
  if (s[i] == '[') {
    if (i + 1 >= s.size()) return final ? s.size() : 0;
    LookUpKey(s.substr(0, i + 2), mods, out);
    return i + 2;
  }
  // The older mouse encoding: ESC [ M and three bytes (button, column, row, each + 32).
  if (s[i] == 'M' && i == start) {
    if (i + 3 >= s.size()) return final ? s.size() : 0;
    EmitMouse(Byte(s, i + 1) - 32, Byte(s, i + 2) - 32, Byte(s, i + 3) - 32, false, out);
    return i + 4;
  }
  // Parameters 0x30-0x3F, intermediates 0x20-0x2F, then a final byte 0x40-0x7E.
  while (i < s.size() && Byte(s, i) >= 0x30 && Byte(s, i) <= 0x3F) ++i;
  const std::size_t paramsEnd = i;
  // rxvt ends its shifted keys with "$" (ESC [ 2 $), which is otherwise an
  // intermediate byte; no key the terminal sends uses it as one.
  const bool rxvtShifted =
      i < s.size() && s[i] == '$' && i > start && s[start] >= '0' && s[start] <= '9' && i < kMaxSequence;
  if (!rxvtShifted) {
    while (i < s.size() && Byte(s, i) >= 0x20 && Byte(s, i) <= 0x2F) ++i;
  }
  if (i >= s.size()) {
    if (final) return s.size();
    if (s.size() > kMaxSequence) {
      skipping_ = i > paramsEnd ? 2 : 1;  // far too long for a key: drop it up to its end
      skippingPrivate_ = i == paramsEnd && s[start] == '?';
      return s.size();
    }
    return 0;
  }
  const std::uint8_t fb = Byte(s, i);
  if (!rxvtShifted && (fb < 0x40 || fb > 0x7E)) return i;  // broken off: drop what came so far
  const std::size_t end = i + 1;
  // The answer to the device attributes request, however long.
  if (fb == 'c' && paramsEnd == i && s[start] == '?') ++deviceAnswers_;
  if (end > kMaxSequence) return end;
  if (LookUpKey(s.substr(0, end), mods, out)) return end;
  if (paramsEnd != i) return end;  // intermediates: no key uses them

  DecodeCsiParameters(s.substr(start, paramsEnd - start), static_cast<char>(fb), rxvtShifted, mods, out);
  return end;
}

void InputDecoder::DecodeCsiParameters(std::string_view p, char f, bool rxvtShifted, std::uint8_t mods,
                                       std::vector<TermInput>& out) {
  const char prefix = !p.empty() && (p[0] == '<' || p[0] == '=' || p[0] == '>' || p[0] == '?') ? p[0] : 0;
  if (prefix) p.remove_prefix(1);
  const auto params = Params(p);
  if (!params) return;
  const std::vector<int>& v = params->values;
  if (rxvtShifted) {
    if (v.size() == 1) EmitKeyOfForm(CsiForm(f, v[0]), mods, shift::kShift, out);
    return;
  }
  if (prefix == '<') {  // SGR mouse: ESC [ < button ; column ; row M (m: release)
    if ((f == 'M' || f == 'm') && v.size() == 3) EmitMouse(v[0], v[1], v[2], f == 'm', out);
    return;
  }
  if (prefix) return;
  if (params->event == 3) return;  // a key's release: only presses are keys
  if (f == 'u') {                  // CSI u: ESC [ code ; modifiers u
    if (auto key = KeyOfCode(v[0], v.size() >= 2 ? v[1] : 1, ModifierBits::kKitty)) out.emplace_back(*key);
    return;
  }
  if (f == '~' && v[0] == 27 && v.size() >= 3) {  // modifyOtherKeys: ESC [ 27 ; modifiers ; code ~
    if (auto key = KeyOfCode(v[2], v[1], ModifierBits::kXterm)) out.emplace_back(*key);
    return;
  }
  if (f == 'M' && v.size() == 3) {  // urxvt's decimal mouse form
    EmitMouse(v[0] - 32, v[1], v[2], false, out);
    return;
  }
  // A key and xterm's modifier parameter (ESC [ 1 ; 5 A, ESC [ 5 ; 3 ~); a
  // key whose form names a modifier of its own (rxvt's ESC [ a) takes none.
  // Anything else is no key: swallowed.
  const Ending* ending = TildeEnding(f);
  const std::uint8_t modifier = v.size() >= 2 ? ModifierFlags(v[1]) : 0;
  EmitKeyOfForm(CsiForm(f, v[0]), mods, static_cast<std::uint8_t>(ending ? ending->flags : 0), out, modifier);
}

std::size_t InputDecoder::DecodeSs3(std::string_view s, std::size_t start, std::uint8_t mods, bool final,
                                    std::vector<TermInput>& out) {
  std::size_t i = start;
  if (i >= s.size()) {
    if (!final) return 0;
    if (mods == 0) EmitAlt('O', out);  // ESC O alone was Alt-O
    return s.size();
  }
  // Some terminals put a modifier between: ESC O 2 P, ESC O 1;5A.
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';') && i - start < 8) ++i;
  if (i >= s.size()) return final ? s.size() : 0;
  const std::uint8_t fb = Byte(s, i);
  if (fb < 0x40 || fb > 0x7E) {
    if (i == start) {  // ESC O and then something else: Alt-O was typed
      if (mods == 0) EmitAlt('O', out);
      return start;
    }
    return i;
  }
  const std::size_t end = i + 1;
  if (LookUpKey(s.substr(0, end), mods, out)) return end;
  const auto params = Params(s.substr(start, i - start));
  std::uint8_t flags = mods;
  if (params) flags |= ModifierFlags(params->values.back());
  if (const auto key = BuiltInKey(std::string("\x1bO") + static_cast<char>(fb))) {
    PcKey k = *key;
    if (k.extended()) k.flags |= flags;
    out.emplace_back(k);
  }
  return end;
}

std::size_t InputDecoder::DecodeTyped(std::string_view s, bool final, std::vector<TermInput>& out) {
  const std::uint8_t b = Byte(s, 0);
  // In a one-byte set f8 and d8 are the two Alt-X forms whatever they are
  // in it; in UTF-8 the characters U+00F8 and U+00D8 are.
  if (charset_->kind() == LocaleCharset::Kind::kSingleByte && (b == kMetaX || b == kMetaShiftX)) {
    EmitAltX(out);
    return 1;
  }
  const LocaleCharset::Decoded d = charset_->Decode(s);
  if (d.used == 0) {
    if (!final) return 0;
    EmitMeta(b, out);  // broken off: the lead byte alone was meta
    return 1;
  }
  if (d.cp < 0) {
    // A byte that starts no character is the 8-bit meta form; bytes of the
    // set's form that make none are dropped together.
    if (d.used == 1) EmitMeta(b, out);
    return d.used;
  }
  if (charset_->kind() == LocaleCharset::Kind::kUtf8 &&
      (d.cp == static_cast<int>(kMetaX) || d.cp == static_cast<int>(kMetaShiftX))) {
    EmitAltX(out);
  } else {
    EmitTyped(static_cast<char32_t>(d.cp), out);
  }
  return d.used;
}

}  // namespace tav
