// Terminal input decoded into what the PC would report: BIOS keys (an ASCII
// code, or code 0 with a scan code) and mouse reports in character cells.
// Pure byte handling, no terminal library: the terminal backend feeds it what
// it reads, and tests and the fuzzer feed it whatever they like.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keys.h"
#include "terminal/key_sequences.h"
#include "terminal/locale_charset.h"

namespace tav {

// One mouse report from the terminal. Cells count from 0.
struct TermMouse {
  enum class Kind { kMove, kPress, kRelease, kWheel };
  Kind kind = Kind::kMove;
  // The terminal's button numbering: 0 left, 1 middle, 2 right; -1 for a
  // release that does not say which button (the older encoding).
  int button = -1;
  int col = 0;
  int row = 0;
  bool operator==(const TermMouse&) const = default;
};

using TermInput = std::variant<PcKey, TermMouse>;

class InputDecoder {
 public:
  // How long a lone ESC (or ESC O, which may be Alt-O) waits for the rest of
  // a sequence before it counts as typed, unless ESCDELAY says otherwise:
  // long enough for a cursor key whose bytes come 100 ms apart over a slow
  // link. ESC only leaves the form or ends an entry, where a fifth of a
  // second costs nothing and a false ESC costs everything.
  static constexpr int kDefaultEscWaitMs = 200;
  // Under tmux and GNU screen, which hold a lone ESC back for a wait of
  // their own (tmux's escape-time, screen's maptimeout) and pass a key's
  // sequence on whole.
  static constexpr int kMultiplexerEscWaitMs = 10;
  // How long the rest of a sequence that has clearly begun may take, at the
  // least: as long as a lone ESC waits.
  static constexpr int kSequenceWaitMs = 200;
  // Longer control sequences than this are no key: they are skipped whole.
  static constexpr std::size_t kMaxSequence = 32;

  // Typed characters arrive in `charset`, the locale's character set. Bytes
  // that are no character of it are the 8-bit meta form of Alt.
  explicit InputDecoder(std::shared_ptr<const LocaleCharset> charset);

  void SetEscWaitMs(int ms) { escWaitMs_ = ms < 0 ? 0 : ms; }
  int escWaitMs() const { return escWaitMs_; }

  // A key's sequence as the terminal's description gives it: a row of the
  // decoder's table of fixed sequences, which wins over the built-in row
  // of the same bytes. (The forms with parameters are read from the
  // built-in rows.) Only sequences that begin with ESC are taken.
  void AddKeyString(const std::string& sequence, PcKey key);

  // Decodes `bytes`, appending what they complete to `out`. An unfinished
  // sequence is kept for the next call or for Flush.
  void Feed(std::string_view bytes, std::vector<TermInput>& out);
  // The terminal has gone quiet: whatever is pending is resolved now (a lone
  // ESC becomes the ESC key, a broken sequence is dropped).
  void Flush(std::vector<TermInput>& out);

  bool pending() const { return !buf_.empty() || skipping_ != 0; }
  // The bytes kept for the rest of a sequence.
  std::string_view held() const { return buf_; }
  // How many answers to the device attributes request (ESC [ ? ... c) have
  // come so far; they are no key.
  int deviceAnswers() const { return deviceAnswers_; }
  // How long to wait for more bytes before Flush; 0 when nothing is pending.
  int pendingWaitMs() const;

 private:
  // Decodes one item at the start of `s`. Returns the bytes used, or 0 when
  // `s` may be the beginning of a longer item (never 0 when `final`).
  std::size_t DecodeOne(std::string_view s, bool final, std::vector<TermInput>& out);
  std::size_t DecodeEscape(std::string_view s, bool final, std::vector<TermInput>& out);
  std::size_t DecodeCsi(std::string_view s, std::size_t start, std::uint8_t mods, bool final,
                        std::vector<TermInput>& out);
  // The parameters `p` and final byte `f` of a complete CSI sequence that
  // is no row of the table: mouse reports, the extended keyboard encodings
  // and the keys with a modifier parameter.
  void DecodeCsiParameters(std::string_view p, char f, bool rxvtShifted, std::uint8_t mods,
                           std::vector<TermInput>& out);
  std::size_t DecodeSs3(std::string_view s, std::size_t start, std::uint8_t mods, bool final,
                        std::vector<TermInput>& out);
  // A byte above 127: a typed character of the locale's set, or the 8-bit
  // meta form of Alt.
  std::size_t DecodeTyped(std::string_view s, bool final, std::vector<TermInput>& out);
  // The row of the table for the whole of `seq`, with `mods` added.
  bool LookUpKey(std::string_view seq, std::uint8_t mods, std::vector<TermInput>& out) const;
  void Run(bool final, std::vector<TermInput>& out);

  std::shared_ptr<const LocaleCharset> charset_;
  int escWaitMs_ = kDefaultEscWaitMs;
  std::string buf_;
  // Inside an overlong control sequence, bytes are dropped up to its final
  // byte: 1 while in its parameters, 2 once in its intermediates.
  int skipping_ = 0;
  // The skipped sequence is private (ESC [ ?): a long device attributes answer.
  bool skippingPrivate_ = false;
  int deviceAnswers_ = 0;
  // The fixed sequences: the built-in rows and the terminal description's.
  KeySequenceTable keys_;
};

// The lone-ESC wait for this run: ESCDELAY in milliseconds where it is set
// to a number (as ncurses reads it), else the default, or the short wait
// under tmux or GNU screen (`multiplexer`). `escdelay` is the variable's
// value, null when unset.
int EscWaitFromEnvironment(const char* escdelay, bool multiplexer);

// tmux is the terminal: TMUX is set and TERM is one that tmux gives its
// panes ("tmux", "screen" and their variants). A TMUX that a program in
// another terminal inherited (an xterm started from a pane, a remote login
// from one) comes with that terminal's TERM.
bool UnderTmux(const char* tmux, const char* term);

// GNU screen is the terminal: STY is set and TMUX is not (a tmux inside
// screen is the terminal itself). With both set, one runs inside the other:
// a TERM that screen sets ("screen", "screen.NAME") says screen is the
// inner one; "screen" alone may be tmux's too, and then screen is assumed,
// since taking it for tmux would cost the user ESC.
bool UnderGnuScreen(const char* sty, const char* tmux, const char* term);

}  // namespace tav
