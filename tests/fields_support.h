// Scaffolding shared by the field routine tests: a headless PC with the form
// state set as the finished first paint leaves it, the key traps bound as at
// start-up, and compact readers for the attributes of a row.
#pragma once

#include <functional>
#include <string>

#include "fields/fields.h"
#include "form/form_state.h"
#include "platform/keys.h"
#include "support/harness.h"
#include "support/key_forms.h"

namespace tav::test {

// Attributes of the form, as the screen stores them.
inline constexpr std::uint8_t kColorText = 0x3F;   // 15 on 3: ground, labels, option rows
inline constexpr std::uint8_t kMonoText = 0x0F;    // 15 on 0
inline constexpr std::uint8_t kMonoGround = 0x00;  // 0 on 0
inline constexpr std::uint8_t kHighlight = 0x70;   // 0 on 7
inline constexpr std::uint8_t kBlinking = 0xFF;    // 31 on 7
inline constexpr std::uint8_t kColorEdit = 0x1F;   // 15 on 1
inline constexpr std::uint8_t kMonoEdit = 0x70;    // 0 on 7

// The DOS spelling of a host directory: "\tmp\x" for /tmp/x.
inline std::string DosPath(const std::filesystem::path& host) {
  std::string s = host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// A headless PC in a scratch directory with the field rows painted as at the
// end of start-up: every choice on its first option, the reader's own file
// chosen, the focus on row 10, no request pending. The signature directory
// is the scratch directory (not the host root), so the files a test writes
// there are the ones looked for.
struct FormPc {
  explicit FormPc(bool color = true, int mouseButtons = 0);

  HeadlessPc pc;
  ScratchDir dir;

  ScriptedBackend& script() { return pc.backend; }
  Console& con() { return pc.console; }

  // Binds traps 11..19 as start-up does; Alt-X runs `altX`.
  void BindTraps(std::function<void()> altX = [] {});
  // A key pressed while the traps are live: queued and dispatched at once.
  void Press(PcKey key);

  // One letter per cell of a row: '.' form text (and colour ground), ' '
  // monochrome ground, 'H' highlight, 'B' blinking highlight, 'E' colour edit
  // window, '?' anything else.
  std::string Attrs(int row, int col = 1, int len = 80) const;
  // The one label row drawn in the highlight colour; 0 when none, -1 when
  // more than one.
  int HighlightedLabelRow() const;
  std::uint8_t TextAttr() const { return Form().colorScreen != 0 ? kColorText : kMonoText; }
  std::uint8_t GroundAttr() const { return Form().colorScreen != 0 ? kColorText : kMonoGround; }
};

}  // namespace tav::test
