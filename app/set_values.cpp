// The --set values: checked against the table of the form's fields, turned
// from the locale's characters into CP437, and applied through the field
// routines.
#include "app/set_values.h"

#include "app/quoted.h"
#include "fields/fields.h"
#include "form/choices.h"
#include "form/form_state.h"
#include "form/form_text.h"
#include "terminal/locale_charset.h"

namespace tav {
namespace {

std::string Names(std::span<const FormRow> fields) {
  std::string out;
  for (const FormRow& r : fields) out += std::string(out.empty() ? "" : ", ") + r.name;
  return out;
}

const FormRow* Named(std::span<const FormRow> fields, std::string_view name) {
  for (const FormRow& r : fields)
    if (name == r.name) return &r;
  return nullptr;
}

// "A, B or C": the options a choice field offers, as the form shows them.
std::string OptionList(const FormRow& r) {
  std::string out;
  for (std::size_t i = 0; i < r.options.size(); ++i) {
    if (r.options[i].readerFile) continue;
    if (!out.empty()) out += i + 1 == r.options.size() ? " or " : ", ";
    out += OptionName(r.options[i]);
  }
  return out;
}

// The refused characters as a list for a message.
std::string RefusedList(bool otherFileName) {
  std::string out;
  for (char c : kTypedTextRefused)
    if (c != ' ') out += c;
  if (otherFileName) out += '\\';
  return "blanks or any of " + out;
}

// What a field's value may be, for a message and --help.
std::string ValidValues(const FormRow& r) {
  if (r.text == nullptr) return OptionList(r);
  if (r.choice == nullptr) return "a DOS directory as typed into the form, without " + RefusedList(false);
  std::string readers;
  for (int c = 1; c <= reader::kCount; ++c)
    if (*reader::TaglineFile(c) != '\0')
      readers += std::string(readers.empty() ? "" : ", ") + reader::TaglineFile(c);
  return std::string(taglinefile::kDefaultName) + ", the reader's own file (" + readers +
         ") or another file name of 1 to " + std::to_string(kOtherFileMaxLength) + " characters without " +
         RefusedList(true);
}

// The value in the locale's encoding as CP437 text; false with `problem`
// set for a character that CP437 lacks or bytes that are no character.
bool ToCp437(const std::string& text, std::string& out, std::string& problem) {
  std::string bad;
  auto cp437 = LocaleCharset::OfLocale()->ToCp437(text, &bad);
  if (!cp437) {
    problem = bad.empty() ? "bytes that are no character of the locale's encoding"
                          : Quoted(bad) + ", which DOS text has not";
    return false;
  }
  out += *cp437;
  return true;
}

// The first character of `text` that a typed field refuses, described; empty when none.
std::string RefusedIn(const std::string& text, bool otherFileName) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (TypedTextTakes(byte, otherFileName)) continue;
    if (byte == ' ') return "a blank";
    if (byte > 0x20 && byte < 0x7F) return Quoted(std::string(1, c));
    return "a control character";
  }
  return {};
}

}  // namespace

bool ParseSetting(const std::string& text, Setting& setting, std::string& problem,
                  std::span<const FormRow> fields) {
  const std::string where = "--set " + Quoted(text) + ": ";
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) {
    problem = where + "expected NAME=VALUE, NAME one of " + Names(fields);
    return false;
  }
  const std::string name = text.substr(0, eq);
  const FormRow* r = Named(fields, name);
  if (r == nullptr) {
    problem = where + "no field is called " + Quoted(name) + "; the names are " + Names(fields);
    return false;
  }
  if (!HeldInConfig(*r)) {
    problem = where + "TAV.CFG does not hold the " + r->noun + ", so --set cannot save it";
    return false;
  }
  setting = Setting{r, {}, 0};
  const std::string value = text.substr(eq + 1);
  const std::string valid = "; " + name + " takes " + ValidValues(*r);

  if (r->text == nullptr) {
    for (std::size_t i = 0; i < r->options.size(); ++i) {
      if (SameAsciiLetters(OptionName(r->options[i]), value)) {
        setting.choice = static_cast<int>(i) + 1;
        return true;
      }
    }
    problem = where + Quoted(value) + " is not one of its options" + valid;
    return false;
  }

  std::string why;
  if (!ToCp437(value, setting.value, why)) {
    problem = where + "the value holds " + why + valid;
    return false;
  }
  const bool otherFileName = r->choice != nullptr;
  if (otherFileName && setting.value.empty()) {
    problem = where + "no file name" + valid;
    return false;
  }
  if (otherFileName && setting.value.size() > static_cast<std::size_t>(kOtherFileMaxLength)) {
    problem =
        where + "the name is longer than " + std::to_string(kOtherFileMaxLength) + " characters" + valid;
    return false;
  }
  if (std::string refused = RefusedIn(setting.value, otherFileName); !refused.empty()) {
    problem = where + "the field does not take " + refused + valid;
    return false;
  }
  return true;
}

void ApplySetting(const Setting& s) {
  FormState& f = Form();
  const FormRow& r = *s.field;
  f.stepBack = 0;
  f.stepForward = 0;
  if (r.text == nullptr) {
    f.*r.choice = s.choice;
    RoutineOf(r.routine)();
    return;
  }
  if (r.choice == nullptr) {
    f.*r.text = s.value;
    TypedRoutineOf(r.routine)();
    return;
  }
  // The tagline file: its fixed name, the reader's own file, or an Other name.
  if (SameAsciiLetters(s.value, taglinefile::kDefaultName)) {
    f.*r.choice = taglinefile::kDefault;
  } else if (!f.readerTaglineFile.empty() && SameAsciiLetters(s.value, f.readerTaglineFile)) {
    f.*r.choice = taglinefile::kReader;
  } else {
    f.*r.text = s.value;
    TypedRoutineOf(r.routine)();
    return;
  }
  f.otherShowOnly = 1;  // shown, never the Other name prompt
  RoutineOf(r.routine)();
}

std::string SettingNamesHelp() {
  std::string out;
  for (const FormRow& r : FormRows()) {
    std::string line = std::string("    ") + r.name;
    line.resize(26, ' ');
    // The values wrapped at 79 columns, continued under the first.
    std::string rest = ValidValues(r);
    while (!rest.empty()) {
      std::size_t take = rest.size();
      if (line.size() + take > 79) {
        take = rest.rfind(' ', 79 - line.size());
        if (take == std::string::npos || take == 0) take = rest.size();
      }
      out += line + rest.substr(0, take) + "\n";
      rest = take < rest.size() ? rest.substr(take + 1) : std::string();
      line = std::string(26, ' ');
    }
  }
  return out;
}

}  // namespace tav
