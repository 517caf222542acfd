// The Signature directory (row 18) and Work directory (row 20) entries.
#include <string>

#include "fields/fields.h"
#include "fields/scheme.h"
#include "fields/trap_hold.h"
#include "form/form_text.h"

namespace tav {
namespace {

constexpr auto kShown = static_cast<std::size_t>(kDirectoryShown);

// After the typing: the value without its trailing backslashes, shown.
void FinishDirectory(std::string& dir, int row) {
  RemoveTrailingBackslashes(dir);
  ShowDirectory(dir, row);
}

}  // namespace

void ShowDirectory(const std::string& dir, int row) {
  Console& con = Con();
  fields::SetFormTextColor();
  con.Locate(row, kValueCol);
  con.Print(std::string(kShown, ' '), true);
  con.Locate(row, kValueCol);
  con.Print(UpperCased(std::string_view(dir).substr(0, kShown)), true);
}

void SignatureDirEntry() {
  fields::TrapHold hold;
  FormState& f = Form();
  // The key that opened the entry must not step the Tagline file choice below.
  f.stepBack = 0;
  f.stepForward = 0;
  LineEntry(f.signatureDir, kSignatureDirSettings);
  SignatureDirTyped();
}

void SignatureDirTyped() {
  fields::TrapHold hold;
  FormState& f = Form();
  // The new directory changes where the Other file is looked for: the next
  // run of its entry only shows the row.
  f.otherShowOnly = 1;
  FinishDirectory(f.signatureDir, kSignatureDirRow);
  TaglineFileField();
}

void WorkDirEntry() {
  fields::TrapHold hold;
  FormState& f = Form();
  f.stepBack = 0;
  f.stepForward = 0;
  LineEntry(f.workDir, kWorkDirSettings);
  WorkDirTyped();
}

void WorkDirTyped() {
  fields::TrapHold hold;
  FinishDirectory(Form().workDir, kWorkDirRow);
}

}  // namespace tav
