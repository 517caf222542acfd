// The named values of the form's choices. Choices are numbered from 1 in the
// order their options stand on the screen; a step past either end wraps.
#pragma once

#include <string>

#include "form/form_state.h"

namespace tav {

namespace reader {
inline constexpr int kSlmr = 1, kOlx = 2, kOffline = 3, kBlueWave = 4, kJabber = 5, kOther = 6;
inline constexpr int kCount = 6;
// The reader's own tagline file; Other has none ("").
const char* TaglineFile(int choice);
}  // namespace reader

namespace style {
inline constexpr int kNormal = 1, kBlueWave = 2, kFidonet = 3, kNone = 4;
inline constexpr int kCount = 4;
}  // namespace style

namespace tearline {
inline constexpr int kYes = 1, kNo = 2;
inline constexpr int kCount = 2;
}  // namespace tearline

namespace monitor {
inline constexpr int kVgaEga = 1, kCga = 2, kMonochrome = 3;
inline constexpr int kCount = 3;
}  // namespace monitor

namespace taglinefile {
inline constexpr int kDefault = 1;  // "TAGLINES.TAV"
inline constexpr int kOther = 2;    // the typed Other name
inline constexpr int kReader = 3;   // the reader's own file
inline constexpr int kCount = 3;
inline constexpr const char* kDefaultName = "TAGLINES.TAV";
}  // namespace taglinefile

// Whether the form has no tagline file: the style None names none in
// TAV.CFG, counts none and hides the Tagline file row.
inline bool TaglineFileHidden(const FormState& f) { return f.styleChoice == style::kNone; }

// The name that taglineFileChoice chooses, as typed: "TAGLINES.TAV", the
// Other name or the reader's own file; empty for a choice out of range.
std::string ChosenTaglineFileName(const FormState& f);

// The file `name` in the signature directory: the directory as typed, "\",
// then the name. An empty directory names the root of the current drive.
std::string InSignatureDir(const FormState& f, const std::string& name);

// The tagline file that the form looks for and the save counts: the chosen
// name in the signature directory.
std::string TaglineFilePath(const FormState& f);

}  // namespace tav
