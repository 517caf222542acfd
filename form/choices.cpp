// The reader files and the chosen tagline file name.
#include "form/choices.h"

#include <iterator>

#include "form/form_state.h"

namespace tav {

const char* reader::TaglineFile(int choice) {
  static constexpr const char* kFiles[] = {"TAGLINES.MR", "TAGLINES.OLX", "OFFLINE.TAG",
                                           "TAGLINES.BW", "TAGLINES.TAG", ""};
  // Entries follow the order of the reader choices, so choice 4 reads index 3, "TAGLINES.BW"; a
  // reader added without its file stops the build here.
  static_assert(std::size(kFiles) == reader::kCount);
  // Choice 0, held before the form is drawn, gets the same empty text as Other.
  if (choice < 1 || choice > reader::kCount) return "";
  return kFiles[choice - 1];
}

std::string ChosenTaglineFileName(const FormState& f) {
  switch (f.taglineFileChoice) {
    case taglinefile::kDefault:
      return taglinefile::kDefaultName;
    case taglinefile::kOther:
      return f.otherTaglineFile;
    case taglinefile::kReader:
      return f.readerTaglineFile;
    default:
      return {};
  }
}

std::string InSignatureDir(const FormState& f, const std::string& name) {
  return f.signatureDir + "\\" + name;
}

std::string TaglineFilePath(const FormState& f) { return InSignatureDir(f, ChosenTaglineFileName(f)); }

}  // namespace tav
