// The rows of the form, their labels and options.
#include "form/form_rows.h"

#include <array>

#include "form/choices.h"

namespace tav {
namespace {

constexpr FormOption kReaderOptions[] = {{23, " SLMR "},      {29, " OLX "},     {34, " OFFLINE "},
                                         {43, " Blue Wave "}, {54, " Jabber "}, {62, " Other "}};
constexpr FormOption kStyleOptions[] = {{23, " Normal "}, {31, " Blue Wave "}, {42, " Fidonet "}, {51, " None "}};
constexpr FormOption kTearlineOptions[] = {{23, " Yes "}, {28, " No "}};
constexpr FormOption kMonitorOptions[] = {{23, " VGA/EGA "}, {32, " CGA "}, {37, " Monochrome "}};
// The third place holds the reader's own file, as wide as the longest of them.
constexpr FormOption kTaglineFileOptions[] = {{23, " TAGLINES.TAV "}, {37, " Other "}, {44, " TAGLINES.OLX "}};

static_assert(std::size(kReaderOptions) == reader::kCount);
static_assert(std::size(kStyleOptions) == style::kCount);
static_assert(std::size(kTearlineOptions) == tearline::kCount);
static_assert(std::size(kMonitorOptions) == monitor::kCount);
static_assert(std::size(kTaglineFileOptions) == taglinefile::kCount);

constexpr std::array<FormRow, 7> kRows{{
    {kReaderRow, 6, " Offline reader:", FieldRoutine::kReader, &FormState::readerChoice,
     " SLMR  OLX  OFFLINE  Blue Wave  Jabber  Other ", kReaderOptions},
    {kStyleRow, 7, " Tagline style:", FieldRoutine::kStyle, &FormState::styleChoice,
     " Normal  Blue Wave  Fidonet  None ", kStyleOptions},
    {kTearlineRow, 12, " Tearline:", FieldRoutine::kTearline, &FormState::tearlineChoice, " Yes  No ",
     kTearlineOptions},
    {kMonitorRow, 13, " Monitor:", FieldRoutine::kMonitor, &FormState::monitorChoice,
     " VGA/EGA  CGA  Monochrome ", kMonitorOptions},
    {kSignatureDirRow, 1, " Signature directory:", FieldRoutine::kSignatureDir, nullptr, "", {}},
    {kWorkDirRow, 6, " Work directory:", FieldRoutine::kWorkDir, nullptr, "", {}},
    {kTaglineFileRow, 8, " Tagline file:", FieldRoutine::kTaglineFile, &FormState::taglineFileChoice,
     " TAGLINES.TAV  Other ", kTaglineFileOptions},
}};

}  // namespace

std::span<const FormRow> FormRows() { return kRows; }

const FormRow* FormRowAt(int row) {
  for (const FormRow& r : kRows)
    if (r.row == row) return &r;
  return nullptr;
}

}  // namespace tav
