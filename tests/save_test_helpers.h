// What the save, count and TAV.CFG tests share: a form ready to save, the
// outcome of one run of the save, and the names in a directory.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/save_and_quit.h"
#include "form/form_rows.h"
#include "form/form_state.h"
#include "platform/errors.h"
#include "support/scripted_backend.h"

namespace tav::test {

// The form as the save finds it after start-up with the fields on their start
// values, a signature directory given, and no TAV.CFG at start-up.
inline void SetUpSaveForm(const std::string& signatureDir = ".") {
  ResetForm();
  FormState& f = Form();
  for (const FormRow& r : FormRows())
    if (r.choice != nullptr) f.*r.choice = r.startChoice;
  f.readerTaglineFile = "TAGLINES.MR";
  f.signatureDir = signatureDir;
  f.focusRow = kFirstFieldRow;
  f.colorScreen = 1;
  f.configMonth = -1;
}

// How one run of SaveAndQuit ended.
struct SaveOutcome {
  enum Kind { kReturned, kEnded, kDosError, kInputExhausted } kind = kReturned;
  int status = -1;   // kEnded: the exit status
  int dosError = 0;  // kDosError: its number
};

inline SaveOutcome RunSave() {
  SaveOutcome out;
  try {
    SaveAndQuit();
  } catch (const ProgramEnd& end) {
    out.kind = SaveOutcome::kEnded;
    out.status = end.status;
  } catch (const DosError& e) {
    out.kind = SaveOutcome::kDosError;
    out.dosError = e.number();
  } catch (const InputExhausted&) {
    out.kind = SaveOutcome::kInputExhausted;
  }
  return out;
}

// The sorted names in `dir`.
inline std::vector<std::string> DirEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tav::test
