// The text console that every screen and keyboard action of the program goes
// through: cursor, colours, printing, clearing, the keyboard poll and wait,
// the beep, key traps with their dispatch points, and the error number.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/backend.h"
#include "platform/blocking.h"
#include "platform/keys.h"
#include "platform/mouse.h"
#include "platform/screen.h"

namespace tav {

class Console {
 public:
  static constexpr int kFirstTrap = 11;
  static constexpr int kLastTrap = 25;

  explicit Console(Backend& backend);

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  MouseDriver& mouse() { return mouse_; }
  Backend& backend() { return backend_; }

  // --- cursor and colours
  // Rows 1..25, columns 1..80; an omitted value keeps what it was.
  void Locate(std::optional<int> row, std::optional<int> col = std::nullopt,
              std::optional<int> visible = std::nullopt);
  int cursorRow() const { return row_; }
  // The column where the next character goes (81 right after column 80 was written).
  int cursorCol() const { return col_; }
  bool cursorVisible() const { return visible_; }
  // Where the cursor rests while it is hidden: the first cell of what has
  // the focus, for screen readers and braille displays, which follow the
  // cursor (row 0: no focus). Nothing on the screen shows it.
  void SetFocusCell(int row, int col) {
    focusRow_ = row;
    focusCol_ = col;
  }
  int focusRow() const { return focusRow_; }
  int focusCol() const { return focusCol_; }
  // Foreground 0..31 (16..31 blinking), background 0..7; omitted keeps it.
  void SetColor(int fg, std::optional<int> bg = std::nullopt);
  std::uint8_t attr() const { return MakeAttr(fg_, bg_); }

  // --- output
  // Prints CP437 text at the cursor in the current colours. A line end moves
  // to column 1 of the next row; on row 25 it never scrolls.
  void Print(std::string_view text, bool lineEnd);
  void ClearScreen();
  void Beep();

  // --- keyboard
  // "" when no key waits, one character for an ordinary key, or code 0 and the
  // scan code for an extended key. Keys of enabled traps are never returned.
  std::string PollKey();
  // Waits for one key: one character; an extended key gives a single 0.
  std::string WaitKey();
  // The program has nothing to do: sleep until input or a signal comes.
  void IdleWait();
  // Runs `once` when the next key is taken from the queue, by a trap or by
  // the poll or the wait, before anything acts on that key.
  void BeforeNextKey(std::function<void()> once) { beforeNextKey_ = std::move(once); }

  // --- traps
  // Keys 15..25: a key given by its shift flags and scan code.
  void DefineUserKey(int key, std::uint8_t shiftFlags, std::uint8_t scanCode);
  void BindTrap(int key, std::function<void()> routine);
  void EnableTrap(int key);
  void DisableTrap(int key);
  bool TrapEnabled(int key) const;
  // A dispatch point: while the key at the head of the queue belongs to an
  // enabled trap, it is taken and its routine runs. Keys keep the order in
  // which they arrived: a trapped key behind an ordinary one waits for the
  // poll or the wait to take that one first.
  void Dispatch();

  // --- the program's end
  // An exit screen has begun: the program ends without coming back to the
  // form, and no request to leave may interrupt it any more.
  void SetEnding() { ending_ = true; }
  bool ending() const { return ending_; }

  // --- presenting
  // While held, dispatch points and calls that can wait do not bring the
  // terminal up to date; waiting for input and each step of a growing box
  // still do. For a drawing whose intermediate states nobody needs to see.
  bool presentHeld() const { return presentHolds_ > 0; }
  void HoldPresenting() { ++presentHolds_; }
  void ReleasePresenting() { --presentHolds_; }

  // --- error trap
  int errorNumber() const { return errorNumber_; }
  void SetErrorNumber(int n) { errorNumber_ = n; }

  // --- the input side, for backends
  void PushKey(PcKey key) { keys_.push_back(key); }
  // While input is held (the form cannot be seen), queued keys stay queued:
  // no trap runs, the poll finds no key and the waits wait.
  void HoldInput(bool held) { inputHeld_ = held; }
  std::size_t queuedKeys() const { return keys_.size(); }

 private:
  struct Trap {
    std::uint8_t flags = 0;
    std::uint8_t scan = 0;
    bool defined = false;
    bool enabled = false;
    bool running = false;
    int held = 0;  // presses of its key that came while its routine ran
    std::function<void()> routine;
  };
  // The trap whose key this is (0 for none), whether or not it is enabled.
  int TrapOf(const PcKey& key) const;
  // Whether the key belongs to an enabled, bound trap.
  bool Trapped(const PcKey& key) const;
  // A trap with a held press that may run now (0 for none).
  int RunnableHeldTrap() const;
  void RunTraps();
  std::optional<PcKey> TakeKey();
  void KeyTaken();

  Backend& backend_;
  Screen screen_;
  MouseDriver mouse_;
  int row_ = 1, col_ = 1;
  bool visible_ = true;
  int focusRow_ = 0, focusCol_ = 0;
  int fg_ = 7, bg_ = 0;
  int errorNumber_ = 0;
  bool ending_ = false;
  bool inputHeld_ = false;
  std::deque<PcKey> keys_;
  std::array<Trap, kLastTrap + 1> traps_{};
  std::function<void()> beforeNextKey_;
  int presentHolds_ = 0;
};

// Holds the console's presenting for the lifetime of the scope.
class PresentHold {
 public:
  explicit PresentHold(Console& console) : console_(console) { console_.HoldPresenting(); }
  ~PresentHold() { console_.ReleasePresenting(); }
  PresentHold(const PresentHold&) = delete;
  PresentHold& operator=(const PresentHold&) = delete;

 private:
  Console& console_;
};

// The console of the running program. Routines take no arguments, as the
// program's design has it, so they reach the console through this.
Console& Con();
// Installs `console` as the current one for the lifetime of the scope.
class ConsoleScope {
 public:
  explicit ConsoleScope(Console& console);
  ~ConsoleScope();
  ConsoleScope(const ConsoleScope&) = delete;
  ConsoleScope& operator=(const ConsoleScope&) = delete;

 private:
  Console* previous_;
};

}  // namespace tav
