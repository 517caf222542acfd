// Keys that arrive together, as pastes, multiplexers, ssh and scripts
// deliver them. Each burst must act exactly as the same keys typed one at a
// time. One table for the behaviour tests on the headless console and the
// end-to-end tests in a terminal.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/keys.h"

namespace tav::test {

struct Burst {
  const char* name;
  std::vector<PcKey> before;  // typed one at a time first, to reach the place
  std::vector<PcKey> keys;    // then these, together or one at a time
  bool ends = false;          // the keys end the program (ESC, a save)
};
inline void PrintTo(const Burst& b, std::ostream* os) { *os << b.name; }

namespace burst_detail {
inline constexpr PcKey kUp = PcKey::Extended(scan::kUp);
inline constexpr PcKey kDown = PcKey::Extended(scan::kDown);
inline constexpr PcKey kLeft = PcKey::Extended(scan::kLeft);
inline constexpr PcKey kRight = PcKey::Extended(scan::kRight);
inline constexpr PcKey kHome = PcKey::Extended(scan::kHome);
inline constexpr PcKey kEnd = PcKey::Extended(scan::kEnd);
inline constexpr PcKey kPgUp = PcKey::Extended(scan::kPgUp);
inline constexpr PcKey kPgDn = PcKey::Extended(scan::kPgDn);
inline constexpr PcKey kAltX = PcKey::Extended(scan::kAltX, shift::kAlt);
inline constexpr PcKey kShiftTab = PcKey::Extended(scan::kShiftTab, shift::kShift);
inline constexpr PcKey kEnter = PcKey::Char('\r');
inline constexpr PcKey kEsc = PcKey::Char(27);

inline std::vector<PcKey> Keys(std::initializer_list<PcKey> keys) { return keys; }
// Keys followed by the characters of `text`.
inline std::vector<PcKey> Then(std::vector<PcKey> keys, const std::string& text,
                               std::initializer_list<PcKey> after = {}) {
  for (char c : text) keys.push_back(PcKey::Char(static_cast<std::uint8_t>(c)));
  keys.insert(keys.end(), after);
  return keys;
}
}  // namespace burst_detail

// The directory the save cases type as the signature directory; the harness
// puts a TAGLINES.MR and a TAGLINES.OLX of two taglines each in it.
inline constexpr const char* kBurstTagDir = "tags";

inline const std::vector<Burst>& Bursts() {
  using namespace burst_detail;
  // From the start focus: the Signature directory typed, the focus back on
  // the Offline reader row.
  static const std::vector<PcKey> kTagsTyped =
      Then(Keys({kEnd, kUp, kEnter}), kBurstTagDir, {kEnter, kDown, kDown, kDown});
  static const std::vector<Burst> kBursts = {
      // The reader steps, then the focus moves: not the Tagline style.
      {"EnterDownOnTheReaderRow", {}, Keys({kEnter, kDown})},
      // The save writes the reader chosen by the Enter before it.
      {"EnterAltXSavesTheNextReader", kTagsTyped, Keys({kEnter, kAltX}), true},
      // The text goes into the Work directory, then the focus and the step
      // act on the Tagline file row: no Other file name is typed.
      {"TextIntoTheWorkDirectoryThenDownRight", Keys({kEnd}),
       Then(Keys({kEnter}), "abc", {kEnter, kDown, kRight})},
      // A Down pressed right after the key that opens an entry reaches the
      // entry (which refuses it), not the focus.
      {"DownRightAfterOpeningAnEntry", Keys({kEnd, kUp}), Then(Keys({kEnter, kDown}), "a", {kEnter, kDown})},
      // The Other file name, then Up and Right: the Work directory entry opens.
      {"OtherFileNameThenUpRight", Keys({kUp}), Then(Keys({kLeft}), "name", {kEnter, kUp, kRight})},
      // A paste of text on the form, then keys that step and move.
      {"TextOnTheFormThenSteps",
       {},
       Then({}, "hello",
            {kDown, PcKey::Char(' '), PcKey::Char('\t'), PcKey::Char('\b'), kShiftTab, kDown, kRight})},
      {"FocusKeysAndSteps",
       {},
       Keys({kDown, kRight, kRight, kUp, kLeft, kHome, kRight, kPgDn, kLeft, kPgUp, kEnd, kUp, kEnter,
             PcKey::Char('x'), kEnter, kDown})},
      // Alt-X refused twice without a directory, each waiting for a key.
      {"AltXTwiceWithoutADirectory", {}, Keys({kAltX, kAltX, PcKey::Char('z'), PcKey::Char('q'), kDown})},
      // ESC last: the keys before it act, then the program leaves.
      {"StepsThenEsc", {}, Keys({kDown, kRight, kDown, kLeft, kEsc}), true},
      {"TypedDirectoryThenEscOnTheForm", Keys({kEnd, kUp}), Then(Keys({kEnter}), "dir", {kEsc, kEsc}), true},
  };
  return kBursts;
}

}  // namespace tav::test
