// LineEntry: the one-line text editor of the three typed fields. Characters
// are added and removed at the end only; refused characters are dropped
// silently. The key traps are off while it reads keys.
#include <algorithm>
#include <string>
#include <string_view>

#include "fields/fields.h"
#include "fields/scheme.h"
#include "fields/trap_hold.h"
#include "form/form_text.h"
#include "form/traps.h"

namespace tav {
namespace {

constexpr int kFirstTrap = trap::kFirst;
constexpr int kLastTrap = trap::kLast;

// Disables the program's traps for its lifetime and enables them again, in
// ascending order, however the entry ends (the program may end while it
// waits). Inside a field routine that holds the traps they come back when
// that routine ends.
class TrapsOff {
 public:
  TrapsOff() {
    for (int k = kFirstTrap; k <= kLastTrap; ++k) Con().DisableTrap(k);
  }
  ~TrapsOff() {
    if (fields::TrapHold::Active()) {
      fields::TrapHold::EnableAllOnRelease();
      return;
    }
    for (int k = kFirstTrap; k <= kLastTrap; ++k) Con().EnableTrap(k);
  }
  TrapsOff(const TrapsOff&) = delete;
  TrapsOff& operator=(const TrapsOff&) = delete;
};

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kTab = 9;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kEsc = 27;

// The window shows the last `width` characters, upper-cased, padded with blanks.
void ShowWindow(const std::string& value, const LineEntrySettings& s) {
  Console& con = Con();
  const auto width = static_cast<std::size_t>(s.width);
  con.Locate(s.row, s.firstCol);
  fields::SetEditColor();
  std::string shown = value.size() > width ? value.substr(value.size() - width) : value;
  shown = UpperCased(shown);
  shown.append(width - shown.size(), ' ');
  con.Print(shown, true);
}

enum class Action { kEnd, kRefuse, kRemove, kAppend };

Action Classify(unsigned char ch, const std::string& value, const LineEntrySettings& s) {
  if (ch == kEsc || ch == kTab || ch == kEnter) return Action::kEnd;
  if ((s.spaceEnds && ch == ' ') || (s.extendedKeyEnds && ch == 0)) return Action::kEnd;
  if (ch == kBackspace) return value.empty() ? Action::kRefuse : Action::kRemove;
  if (!TypedTextTakes(ch, s.backslashRefused)) return Action::kRefuse;
  if (s.maxLength > 0 && value.size() >= static_cast<std::size_t>(s.maxLength)) return Action::kRefuse;
  return Action::kAppend;
}

}  // namespace

void LineEntry(std::string& value, const LineEntrySettings& settings) {
  FormState& f = Form();
  Console& con = Con();
  TrapsOff trapsOff;
  fields::SetEditColor();
  ShowWindow(value, settings);
  for (;;) {
    if (settings.rightButtonEnds && f.mouseButtons != 0) {
      MousePressCounts(f.leftPresses, f.rightPresses);
      if (f.rightPresses != 0) {
        f.leftPresses = 0;
        f.rightPresses = 0;
        return;
      }
    }
    // Behind the last character; a value that fills the window or more puts
    // the cursor just past the window.
    const int shownLength =
        static_cast<int>(std::min(value.size(), static_cast<std::size_t>(settings.width)));
    con.Locate(settings.row, std::min(settings.firstCol + shownLength, 80), 1);
    const std::string key = con.WaitKey();
    const auto ch = static_cast<unsigned char>(key.empty() ? 0 : key[0]);
    switch (Classify(ch, value, settings)) {
      case Action::kEnd:
        return;
      case Action::kRefuse:
        break;
      case Action::kRemove:
        value.pop_back();
        break;
      case Action::kAppend:
        value.push_back(static_cast<char>(ch));
        break;
    }
    ShowWindow(value, settings);
  }
}

}  // namespace tav
