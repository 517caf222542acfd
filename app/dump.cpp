// The text that --dump prints. The paths are the lines of the file itself
// (the writer gives them back from the settings), so they read exactly as
// the add-on reads them.
#include "app/dump.h"

#include <vector>

#include "config/config_codes.h"
#include "config/config_file.h"
#include "form/form_rows.h"
#include "terminal/locale_charset.h"

namespace tav {
namespace {

// The option that field `r` has chosen, as the form names it.
std::string ChosenOption(const FormRow& r, const FormState& s) {
  const int choice = s.*r.choice;
  if (choice < 1 || choice > static_cast<int>(r.options.size())) return "?";
  return std::string(OptionName(r.options[static_cast<std::size_t>(choice - 1)]));
}

// The lines of the file without their line ends.
std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const std::size_t end = content.find(cfgcode::kLineEnd, pos);
    lines.push_back(content.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + cfgcode::kLineEnd.size();
  }
  return lines;
}

void Add(std::string& out, const char* name, const std::string& value) {
  out += name;
  out += ':';
  if (!value.empty()) out += ' ' + value;
  out += '\n';
}

}  // namespace

std::string Cp437ToLocale(std::string_view text) { return LocaleCharset::OfLocale()->FromCp437(text); }

std::string DumpText(const FormState& s) {
  const std::vector<std::string> lines = Lines(ConfigFileContent(s));
  std::string out;
  Add(out, "screen", s.colorScreen == 1 ? "colour" : "monochrome");
  // The coded fields in the order of their bytes on line 1.
  for (int place = 2; place <= kCodeBytes; ++place) {
    const FormRow& r = *FormRowCodedAt(place);
    Add(out, r.name, ChosenOption(r, s));
  }
  Add(out, "tagline file", Cp437ToLocale(lines.at(1)));
  Add(out, "signature file", Cp437ToLocale(lines.at(2)));
  Add(out, "work directory", Cp437ToLocale(lines.at(3)));
  Add(out, "taglines", std::to_string(s.taglineCount));
  return out;
}

}  // namespace tav
