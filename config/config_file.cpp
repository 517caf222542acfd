#include "config/config_file.h"

#include <string_view>

#include "config/config_codes.h"
#include "form/choices.h"
#include "form/form_text.h"

namespace tav {
namespace {

using cfgcode::kLineEnd;

// The tagline file name that line 2 names.
std::string TaglineFileNameWritten(const FormState& f) {
  if (TaglineFileHidden(f)) return {};
  // The fixed names are upper case already; only the typed Other name changes.
  return f.taglineFileChoice == taglinefile::kOther ? UpperCased(f.otherTaglineFile)
                                                    : ChosenTaglineFileName(f);
}

}  // namespace

std::string ConfigFileContent(const FormState& f) {
  std::string prefix = f.signatureDir;
  RemoveTrailingBackslashes(prefix);
  prefix = UpperCased(prefix);

  std::string out;
  out += static_cast<char>(f.colorScreen == 1 ? cfgcode::kColorScreen : cfgcode::kMonoScreen);
  for (int place = 2; place <= kCodeBytes; ++place) {
    const FormRow& r = *FormRowCodedAt(place);
    out += static_cast<char>(cfgcode::CodeOf(r, f.*r.choice));
  }
  out += kLineEnd;
  out += prefix + "\\" + TaglineFileNameWritten(f);
  out += kLineEnd;
  out += prefix;
  out += cfgcode::kSignatureFile;
  out += kLineEnd;
  out += UpperCased(f.workDir);
  out += kLineEnd;
  // The number form the add-on reads: the sign position (a blank), the digits, a blank.
  out += " " + std::to_string(f.taglineCount) + " ";
  out += kLineEnd;
  return out;
}

}  // namespace tav
