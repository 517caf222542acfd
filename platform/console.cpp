#include "platform/console.h"

#include <algorithm>
#include <stdexcept>

namespace tav {
namespace {

Console* gCurrent = nullptr;

// The predefined traps 11..14: Up, Left, Right, Down.
constexpr std::uint8_t kCursorScans[4] = {scan::kUp, scan::kLeft, scan::kRight, scan::kDown};

}  // namespace

Console& Con() {
  if (gCurrent == nullptr) throw std::logic_error("no console installed");
  return *gCurrent;
}

void BeforeBlockingCall() {
  if (gCurrent != nullptr) gCurrent->backend().BeforeBlockingCall(*gCurrent);
}

bool EndSignalCame() {
  if (gCurrent == nullptr || gCurrent->backend().endSignal() == 0) return false;
  gCurrent->backend().HoldEndSignals();
  return true;
}

SignalsHeldOff::SignalsHeldOff() {
  sigset_t all;
  sigfillset(&all);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&all, sig);
  sigprocmask(SIG_BLOCK, &all, &old_);
}

SignalsHeldOff::~SignalsHeldOff() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

ConsoleScope::ConsoleScope(Console& console) : previous_(gCurrent) { gCurrent = &console; }
ConsoleScope::~ConsoleScope() { gCurrent = previous_; }

Console::Console(Backend& backend) : backend_(backend) {
  screen_.Fill(Cell{' ', 0x07});
  for (int k = 11; k <= 14; ++k) {
    traps_[k].defined = true;
    traps_[k].scan = kCursorScans[k - 11];
  }
}

void Console::Locate(std::optional<int> row, std::optional<int> col, std::optional<int> visible) {
  if (row) row_ = std::clamp(*row, 1, Screen::kRows);
  if (col) col_ = std::clamp(*col, 1, Screen::kCols);
  if (visible) visible_ = *visible != 0;
}

void Console::SetColor(int fg, std::optional<int> bg) {
  fg_ = fg & 0x1F;
  if (bg) bg_ = *bg & 0x07;
}

void Console::Print(std::string_view text, bool lineEnd) {
  const std::uint8_t a = attr();
  for (char ch : text) {
    if (col_ > Screen::kCols) {  // wrap after column 80
      col_ = 1;
      if (row_ < Screen::kRows) ++row_;
    }
    screen_.Put(row_, col_, Cell{static_cast<std::uint8_t>(ch), a});
    ++col_;
  }
  if (lineEnd) {
    col_ = 1;
    if (row_ < Screen::kRows) ++row_;
  }
  Dispatch();
}

void Console::ClearScreen() {
  screen_.Fill(Cell{' ', attr()});
  row_ = 1;
  col_ = 1;
  Dispatch();
}

void Console::Beep() { backend_.Beep(); }

int Console::TrapOf(const PcKey& key) const {
  if (!key.extended()) return 0;
  for (int k = kFirstTrap; k <= kLastTrap; ++k) {
    const Trap& t = traps_[k];
    if (!t.defined || t.scan != key.scan) continue;
    // The cursor keys trap whatever shift key is held; user keys need their own flags.
    if (k <= 14 || t.flags == key.flags) return k;
  }
  return 0;
}

bool Console::Trapped(const PcKey& key) const {
  int k = TrapOf(key);
  return k != 0 && traps_[k].enabled && traps_[k].routine;
}

int Console::RunnableHeldTrap() const {
  for (int k = kFirstTrap; k <= kLastTrap; ++k) {
    const Trap& t = traps_[k];
    if (t.held > 0 && t.enabled && t.routine && !t.running) return k;
  }
  return 0;
}

void Console::RunTraps() {
  if (inputHeld_) return;
  for (;;) {
    // Presses held while their own routine ran were pressed before
    // whatever the queue holds now: they go first.
    int k = RunnableHeldTrap();
    if (k != 0) {
      --traps_[k].held;
    } else {
      // Only the key at the head of the queue: a trapped key behind an
      // ordinary one waits until the poll or the wait has taken that one.
      if (keys_.empty() || !Trapped(keys_.front())) return;
      k = TrapOf(keys_.front());
      keys_.pop_front();
      KeyTaken();
      if (traps_[k].running) {
        ++traps_[k].held;
        continue;
      }
    }
    Trap& trap = traps_[k];
    // The trap's own key is held while its routine runs, even when the
    // routine leaves by an exception (the program's end, the error trap).
    struct Running {
      Trap& t;
      explicit Running(Trap& tr) : t(tr) { t.running = true; }
      ~Running() { t.running = false; }
    } running(trap);
    auto routine = trap.routine;  // the routine may rebind its own trap
    routine();
  }
}

void Console::Dispatch() {
  backend_.AtDispatchPoint(*this);
  RunTraps();
}

std::optional<PcKey> Console::TakeKey() {
  // After RunTraps the head is never a key of an enabled trap.
  if (inputHeld_ || keys_.empty() || Trapped(keys_.front())) return std::nullopt;
  PcKey key = keys_.front();
  keys_.pop_front();
  KeyTaken();
  return key;
}

void Console::KeyTaken() {
  if (!beforeNextKey_) return;
  auto once = std::move(beforeNextKey_);
  beforeNextKey_ = nullptr;
  once();
}

std::string Console::PollKey() {
  Dispatch();
  if (keys_.empty() || inputHeld_) {
    backend_.PollInput(*this);
    RunTraps();
  }
  auto key = TakeKey();
  if (!key) return {};
  if (key->extended()) return std::string{'\0', static_cast<char>(key->scan)};
  return std::string(1, static_cast<char>(key->code));
}

std::string Console::WaitKey() {
  for (;;) {
    Dispatch();
    if (auto key = TakeKey()) return std::string(1, static_cast<char>(key->code));
    backend_.WaitInput(*this);
    RunTraps();
  }
}

void Console::IdleWait() {
  Dispatch();
  if (!keys_.empty() && !inputHeld_) return;
  backend_.WaitInput(*this);
  RunTraps();
}

void Console::DefineUserKey(int key, std::uint8_t shiftFlags, std::uint8_t scanCode) {
  if (key < 15 || key > kLastTrap) throw std::invalid_argument("user keys are 15..25");
  traps_[key].defined = true;
  traps_[key].flags = shiftFlags;
  traps_[key].scan = scanCode;
}

void Console::BindTrap(int key, std::function<void()> routine) {
  if (key < kFirstTrap || key > kLastTrap) throw std::invalid_argument("trap keys are 11..25");
  traps_[key].routine = std::move(routine);
}

void Console::EnableTrap(int key) {
  if (key >= kFirstTrap && key <= kLastTrap) traps_[key].enabled = true;
}

void Console::DisableTrap(int key) {
  if (key >= kFirstTrap && key <= kLastTrap) traps_[key].enabled = false;
}

bool Console::TrapEnabled(int key) const {
  return key >= kFirstTrap && key <= kLastTrap && traps_[key].enabled;
}

}  // namespace tav
