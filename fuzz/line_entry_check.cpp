#include "fuzz/line_entry_check.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "fields/fields.h"
#include "fields/trap_hold.h"
#include "form/form_state.h"
#include "form/traps.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "support/scripted_backend.h"

namespace tav::fuzz {
namespace {

using namespace std::string_view_literals;

constexpr int kFirstTrap = trap::kFirst;
constexpr int kLastTrap = trap::kLast;
constexpr std::uint8_t kBackspace = 8;

struct Use {
  const char* name;
  std::string FormState::*value;
  const LineEntrySettings* settings;
  std::string_view refused;  // never part of the value; byte 0 included
};
const Use kUses[3] = {
    {"signature directory", &FormState::signatureDir, &kSignatureDirSettings, "?\"=+ *|;/<>,\0"sv},
    {"work directory", &FormState::workDir, &kWorkDirSettings, "?\"=+ *|;/<>,\0"sv},
    {"Other file", &FormState::otherTaglineFile, &kOtherFileSettings, " \\?\"=+*|;/<>,\0"sv},
};
constexpr std::size_t kOtherLongest = 12;

struct Item {
  enum Kind { kKey, kLeftClick, kRightClick } kind;
  PcKey key;
};

std::vector<Item> DecodeScript(const std::uint8_t* data, std::size_t size) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      items.push_back({Item::kKey, PcKey::Char(data[i])});
      continue;
    }
    if (++i >= size) break;
    const std::uint8_t b = data[i];
    if (b == 0xFE) {
      items.push_back({Item::kLeftClick, {}});
    } else if (b == 0xFF) {
      items.push_back({Item::kRightClick, {}});
    } else if (b >= 0xF0) {
      if (++i >= size) break;
      items.push_back({Item::kKey, PcKey::Extended(data[i], static_cast<std::uint8_t>(b - 0xF0))});
    } else {
      items.push_back({Item::kKey, PcKey::Extended(b)});
    }
  }
  return items;
}

std::string Shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && u != '\\') {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

struct Violation {};

class Checker;

// The headless backend with a look at the console each time the entry waits
// for a key: that is when the user sees the window and the cursor.
class CheckingBackend : public ScriptedBackend {
 public:
  CheckingBackend(bool color, int buttons, Checker& checker)
      : ScriptedBackend(color, buttons), checker_(checker) {}
  void WaitInput(Console& console) override;

 private:
  Checker& checker_;
};

class Checker {
 public:
  Checker(const Use& use, const std::vector<Item>& items, bool color, bool mouse)
      : use_(use), s_(*use.settings), items_(items), color_(color), mouse_(mouse) {}

  const std::string& failure() const { return failure_; }

  [[noreturn]] void Fail(const std::string& what) {
    if (failure_.empty()) {
      const std::string& value = Form().*use_.value;
      failure_ = std::string(use_.name) + ", entry " + std::to_string(entry_) + ", after " +
                 std::to_string(handed_) + " of " + std::to_string(items_.size()) + " items: " + what +
                 " (value \"" + Shown(value) + "\")";
    }
    throw Violation{};
  }

  void BeginEntry() {
    ++entry_;
    last_ = std::nullopt;
    CheckValue();
  }

  // The keys that end the entry: ESC, Tab and Enter, and for the Other file
  // the space and every extended key.
  bool EndKey(const PcKey& key) const {
    const bool other = s_.extendedKeyEnds;
    return key.code == 27 || key.code == 9 || key.code == 13 || (other && (key.code == ' ' || key.code == 0));
  }

  // The entry waits for a key: everything it has shown so far must hold.
  void AtWait(const Console& con) {
    CheckTraps(con, false, "while the entry reads keys");
    // Waiting again after a key: the key handled last did not end the entry,
    // and the pass that began after it found no right-button press.
    const bool newPass = !last_ || last_->kind == Item::kKey;
    if (last_ && last_->kind == Item::kKey && EndKey(last_->key))
      Fail("key " + Shown(std::string(1, static_cast<char>(last_->key.code))) + " did not end the entry");
    if (newPass && rightPresses_ > 0) Fail("a right-button press did not end the entry");
    FollowEdit();
    CheckScreen(con, s_.row, s_.row);
    if (!con.cursorVisible()) Fail("cursor hidden while waiting for a key");
    const int expected = ExpectedCursorCol();
    if (con.cursorRow() != s_.row || con.cursorCol() != expected)
      Fail("cursor at row " + std::to_string(con.cursorRow()) + " column " + std::to_string(con.cursorCol()) +
           ", expected column " + std::to_string(expected));
  }

  // The item that the wait is about to hand over, if any is left.
  void Handing() {
    if (handed_ >= items_.size()) return;
    last_ = items_[handed_++];
    if (last_->kind == Item::kRightClick && s_.rightButtonEnds && mouse_) ++rightPresses_;
  }

  // The entry has returned (inside the hold, when there is one). It ended on
  // an end key, or at the start of a pass that found a right-button press.
  void AfterEntry(const Console& con, bool insideHold) {
    CheckTraps(con, !insideHold, insideHold ? "inside the hold after the entry" : "after the entry");
    bool byButton = false;
    if (!last_ || last_->kind != Item::kKey || !EndKey(last_->key)) {
      if (rightPresses_ == 0)
        Fail(last_ ? "key " + Shown(std::string(1, static_cast<char>(last_->key.code))) + " ended the entry"
                   : std::string("the entry ended before reading a key"));
      byButton = true;
      rightPresses_ = 0;
    }
    FollowEdit();
    CheckValue();
    CheckScreen(con, s_.row, s_.row);
    if (!con.cursorVisible()) Fail("cursor hidden after the entry");
    // A right-button end comes right after the window was shown, whose line
    // end left the cursor at the start of the next row.
    const int row = byButton ? s_.row + 1 : s_.row;
    const int col = byButton ? 1 : ExpectedCursorCol();
    if (con.cursorRow() != row || con.cursorCol() != col)
      Fail("cursor left at row " + std::to_string(con.cursorRow()) + " column " +
           std::to_string(con.cursorCol()) + ", expected row " + std::to_string(row) + " column " +
           std::to_string(col));
  }

  void CheckTraps(const Console& con, bool enabled, const char* when) {
    for (int k = kFirstTrap; k <= kLastTrap; ++k)
      if (con.TrapEnabled(k) != enabled)
        Fail("trap " + std::to_string(k) + (enabled ? " disabled " : " enabled ") + when);
  }

  // The whole value: as followed, no refused character, within its limit.
  void CheckValue() {
    const std::string& value = Form().*use_.value;
    if (value != model_) Fail("value changed from \"" + Shown(model_) + "\" inside");
    const std::size_t bad = value.find_first_of(use_.refused);
    if (bad != std::string::npos) Fail("refused character " + Shown(value.substr(bad, 1)) + " stored");
    if (s_.maxLength > 0 && value.size() > kOtherLongest) Fail("longer than 12");
  }

  // The window holds the last W characters upper-cased, padded with blanks,
  // in the edit colours; every other cell of the rows looked at is as the
  // console started. (A stray cell stays, so the whole screen is looked at
  // once, at the end of the run.)
  void CheckScreen(const Console& con, int firstRow, int lastRow) {
    const std::string& value = Form().*use_.value;
    const auto width = static_cast<std::size_t>(s_.width);
    std::string shown = value.size() > width ? value.substr(value.size() - width) : value;
    for (char& c : shown)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    shown.resize(width, ' ');
    const std::uint8_t edit = color_ ? MakeAttr(15, 1) : MakeAttr(0, 7);
    const Screen& screen = con.screen();
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        const Cell& cell = screen.at(row, col);
        const bool inWindow = row == s_.row && col >= s_.firstCol && col < s_.firstCol + s_.width;
        const Cell want = inWindow ? Cell{static_cast<std::uint8_t>(shown[col - s_.firstCol]), edit} : Cell{};
        if (cell != want)
          Fail("cell " + std::to_string(row) + "," + std::to_string(col) + " holds " +
               Shown(std::string(1, static_cast<char>(cell.ch))) + " attr " + std::to_string(cell.attr) +
               ", expected " + Shown(std::string(1, static_cast<char>(want.ch))) + " attr " +
               std::to_string(want.attr));
      }
    }
  }

 private:
  int ExpectedCursorCol() const {
    const auto length = static_cast<int>(std::min((Form().*use_.value).size(), std::size_t{200}));
    return std::min(s_.firstCol + std::min(length, s_.width), Screen::kCols);
  }

  // Follows the value key by key: the only change since the last look may
  // be at its end, made by the key handed over. Cheap, so that a long
  // directory costs no more per key than the entry itself; the whole value
  // is compared and scanned once an entry ends.
  void FollowEdit() {
    const std::string& value = Form().*use_.value;
    const bool byKey = last_ && last_->kind == Item::kKey && last_->key.code != 0;
    const std::uint8_t c = byKey ? last_->key.code : 0;
    last_ = std::nullopt;
    if (byKey && value.size() == model_.size() + 1 && static_cast<std::uint8_t>(value.back()) == c) {
      if (use_.refused.find(static_cast<char>(c)) != std::string_view::npos)
        Fail("refused character " + Shown(value.substr(value.size() - 1)) + " stored");
      if (s_.maxLength > 0 && value.size() > kOtherLongest) Fail("longer than 12");
      model_.push_back(static_cast<char>(c));
    } else if (byKey && c == kBackspace && value.size() + 1 == model_.size()) {
      model_.pop_back();
    } else if (value.size() != model_.size()) {
      Fail("value changed from \"" + Shown(model_) + "\" by one key");
    }
    if (!value.empty() && value.back() != model_.back()) Fail("last character changed");
  }

  const Use& use_;
  const LineEntrySettings& s_;
  const std::vector<Item>& items_;
  bool color_;
  bool mouse_;
  std::string failure_;
  int entry_ = 0;
  std::size_t handed_ = 0;
  std::optional<Item> last_;  // handed over by the last wait, not looked at yet
  int rightPresses_ = 0;      // right-button presses the entry has not taken yet
  std::string model_;         // the value as the keys handled so far made it
};

void CheckingBackend::WaitInput(Console& console) {
  checker_.AtWait(console);
  checker_.Handing();
  ScriptedBackend::WaitInput(console);
}

// Every trap bound and enabled, as start-up leaves them.
void SetUpTraps(Console& con, Checker& checker) {
  con.DefineUserKey(15, shift::kNone, scan::kEnd);
  con.DefineUserKey(16, shift::kNone, scan::kHome);
  con.DefineUserKey(17, shift::kNone, scan::kPgUp);
  con.DefineUserKey(18, shift::kNone, scan::kPgDn);
  con.DefineUserKey(19, shift::kAlt, scan::kAltX);
  for (int k = kFirstTrap; k <= kLastTrap; ++k) {
    con.BindTrap(k, [&checker, k] { checker.Fail("trap routine " + std::to_string(k) + " ran"); });
    con.EnableTrap(k);
  }
}

}  // namespace

std::string CheckLineEntry(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  const Use& use = kUses[data[0] % 3];
  const bool color = ((data[0] / 3) & 1) != 0;
  const bool mouse = ((data[0] / 6) & 1) != 0;
  const bool hold = ((data[0] / 12) & 1) != 0;
  const bool trapsOff = ((data[0] / 24) & 1) != 0;
  const std::vector<Item> items = DecodeScript(data + 1, size - 1);

  Checker checker(use, items, color, mouse);
  CheckingBackend backend(color, mouse ? 2 : 0, checker);
  for (const Item& item : items) {
    if (item.kind == Item::kKey) {
      backend.Key(item.key);
    } else {
      backend.Click(use.settings->row, use.settings->firstCol, item.kind == Item::kRightClick ? 1 : 0);
    }
  }
  Console console(backend);
  ConsoleScope scope(console);
  backend.Attach(console);
  ResetForm();
  FormState& f = Form();
  MouseReset(f.mouseButtons);
  f.colorScreen = color ? 1 : 0;

  try {
    SetUpTraps(console, checker);
    if (trapsOff)
      for (int k = kFirstTrap; k <= kLastTrap; ++k) console.DisableTrap(k);
    // Each entry reads at least one item or takes a pending right-button
    // press, so the loop ends; the bound is only a guard.
    for (std::size_t n = 0; n <= 2 * items.size() + 1; ++n) {
      checker.BeginEntry();
      bool exhausted = false;
      try {
        if (hold) {
          fields::TrapHold held;
          LineEntry(f.*use.value, *use.settings);
          checker.AfterEntry(console, true);
        } else {
          LineEntry(f.*use.value, *use.settings);
          checker.AfterEntry(console, false);
        }
      } catch (const InputExhausted&) {
        exhausted = true;
      }
      checker.CheckTraps(console, true,
                         exhausted ? "after the script ran out in an entry"
                         : hold    ? "after the hold ended"
                                   : "after the entry");
      if (exhausted) {
        checker.CheckValue();
        break;
      }
      if (backend.ScriptDone()) break;
    }
    checker.CheckScreen(console, 1, Screen::kRows);
  } catch (const Violation&) {
  }
  return checker.failure();
}

}  // namespace tav::fuzz
