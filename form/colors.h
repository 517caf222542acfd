// The colour pairs of the form's two schemes, by role: every routine that
// sets a colour takes the pair of its role from this one table. Colours are
// foreground on background, foreground 0 to 15 (16 to 31 blinking),
// background 0 to 7.
#pragma once

#include <array>
#include <cstddef>

namespace tav {

enum class ColorRole {
  kGround,          // blanks of rows 1 to 24; in the monochrome scheme the cleared screen
  kFooterBar,       // the footer bar and its separators
  kFooterKey,       // the footer's key names
  kFooterText,      // the footer's descriptions
  kTitleBox,        // the title box's frame and inside
  kBoxEdge,         // the half cells beside the title box
  kTitleText,       // the title and the maker's notice
  kFormText,        // label lines, labels not focused, option rows, prompts
  kHighlight,       // the focused label, the chosen option
  kMissing,         // a chosen tagline file that was not found
  kEntry,           // a text entry while the user types
  kLoopPass,        // set at the start of each pass of the main loop
  kStatusRefusal,   // the status row's refusal of an empty signature directory
  kStatusProgress,  // the status row's "Counting taglines..." and "Saving configuration..."
  kWarningWord,     // "WARNING:" of a missing tagline file
  kWarningText,     // the rest of that warning
  kExitScreen,      // the screens the program ends on
  kNotWord,         // "not " of "Configuration not saved"
  kCount
};

// kNoColor as the foreground: the role sets no colour in that scheme (the
// colours in force stay); as the background: only the foreground is set.
inline constexpr int kNoColor = -1;

struct ColorPair {
  int fg, bg;
  bool sets() const { return fg != kNoColor; }
};

struct RoleColors {
  ColorRole role;
  ColorPair color;  // colorScreen 1
  ColorPair mono;   // colorScreen 0
};

inline constexpr std::array<RoleColors, static_cast<std::size_t>(ColorRole::kCount)> kRoleColors{{
    {ColorRole::kGround, {15, 3}, {0, 0}},
    {ColorRole::kFooterBar, {0, 7}, {15, 0}},
    {ColorRole::kFooterKey, {15, 7}, {15, 0}},
    {ColorRole::kFooterText, {14, 7}, {15, 0}},
    {ColorRole::kTitleBox, {15, 1}, {15, 0}},
    {ColorRole::kBoxEdge, {1, 3}, {kNoColor, kNoColor}},  // not drawn in the monochrome scheme
    {ColorRole::kTitleText, {14, 1}, {15, 0}},
    {ColorRole::kFormText, {15, 3}, {15, 0}},
    {ColorRole::kHighlight, {0, 7}, {0, 7}},
    {ColorRole::kMissing, {31, 7}, {31, 7}},
    {ColorRole::kEntry, {15, 1}, {0, 7}},
    {ColorRole::kLoopPass, {kNoColor, kNoColor}, {15, 0}},
    {ColorRole::kStatusRefusal, {31, 3}, {kNoColor, kNoColor}},
    {ColorRole::kStatusProgress, {15, 3}, {kNoColor, kNoColor}},
    {ColorRole::kWarningWord, {28, kNoColor}, {28, kNoColor}},
    {ColorRole::kWarningText, {15, kNoColor}, {15, kNoColor}},
    {ColorRole::kExitScreen, {7, 0}, {7, 0}},
    {ColorRole::kNotWord, {31, kNoColor}, {31, kNoColor}},
}};

constexpr bool RoleColorsInOrder() {
  for (std::size_t i = 0; i < kRoleColors.size(); ++i)
    if (static_cast<std::size_t>(kRoleColors[i].role) != i) return false;
  return true;
}
static_assert(RoleColorsInOrder(), "one line per role, in the order of ColorRole");

// The pair of `role` in the colour scheme (`colorScheme`) or the monochrome one.
constexpr ColorPair ColorOf(ColorRole role, bool colorScheme) {
  const RoleColors& r = kRoleColors[static_cast<std::size_t>(role)];
  return colorScheme ? r.color : r.mono;
}

}  // namespace tav
