// The scripted headless console: the script handed over, and what the program did noted.
#include "support/scripted_backend.h"

namespace tav {

void ScriptedBackend::BeforeBlockingCall(Console& console) {
  ++blockingCalls_;
  // While presentHeld() is true the call is only counted: no observer runs and the stored screen
  // stays.
  if (console.presentHeld()) return;
  if (onBlocking_) onBlocking_(console);
  const Screen& screen = console.screen();
  // The first call to get here counts as a change, there being no earlier screen to compare.
  if (!anyShownBeforeBlocking_ || shownBeforeBlocking_.version() != screen.version()) {
    ++changedBeforeBlocking_;
    shownBeforeBlocking_ = screen;
    anyShownBeforeBlocking_ = true;
  }
}

ScriptedBackend& ScriptedBackend::Text(std::string_view text) {
  for (char c : text) Char(c);
  return *this;
}

ScriptedBackend& ScriptedBackend::Click(int row, int col, int button) {
  // A cell is 8 units wide and high: row 13, column 41 gives x 320, y 96. As one item, the whole
  // click goes out in a single delivery.
  return Add(
      {MouseMove{(col - 1) * 8, (row - 1) * 8}, MouseButton{button, true}, MouseButton{button, false}});
}

void ScriptedBackend::Deliver(Console& console, const std::vector<Event>& events) {
  for (const Event& e : events) {
    if (auto* key = std::get_if<PcKey>(&e)) {
      console.PushKey(*key);
    } else if (auto* move = std::get_if<MouseMove>(&e)) {
      if (console.mouse().installed()) console.mouse().MoveTo(move->x, move->y);
    } else if (auto* button = std::get_if<MouseButton>(&e)) {
      // With no mouse installed the event is dropped, yet its item is used up.
      if (!console.mouse().installed()) continue;
      if (button->down) {
        console.mouse().Press(button->button);
      } else {
        console.mouse().Release(button->button);
      }
    }
  }
}

bool ScriptedBackend::DeliverNext(Console& console) {
  if (items_.empty()) return false;
  std::vector<Event> events = std::move(items_.front());
  items_.pop_front();
  Deliver(console, events);
  return true;
}

void ScriptedBackend::AtDispatchPoint(Console& console) {
  // An entry is unlinked before its events go out, so it fires once; a later condition in the same
  // pass is tested after those events are delivered.
  for (auto it = triggered_.begin(); it != triggered_.end();) {
    if (it->when(console)) {
      std::vector<Event> events = std::move(it->events);
      it = triggered_.erase(it);
      Deliver(console, events);
    } else {
      ++it;
    }
  }
}

void ScriptedBackend::PollInput(Console& console) {
  if (mouseOnlyPending_) {
    mouseOnlyPending_ = false;
    return;
  }
  DeliverNext(console);
}

void ScriptedBackend::WaitInput(Console& console) {
  const std::size_t before = console.queuedKeys();
  // Plain items alone count here: triggered ones still waiting do not prevent the throw.
  if (!DeliverNext(console)) throw InputExhausted{};
  mouseOnlyPending_ = console.queuedKeys() == before;
}

}  // namespace tav
