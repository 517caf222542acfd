// Looking up the form's fields, and the option rows they print.
#include "form/form_rows.h"

namespace tav {

const FormRow* FormRowAt(int row) {
  for (const FormRow& r : FormRows())
    if (r.row == row) return &r;
  return nullptr;
}

const FormRow* FormRowNamed(std::string_view name) {
  for (const FormRow& r : FormRows())
    if (name == r.name) return &r;
  return nullptr;
}

// Place 0 marks a field without a code byte, so asking for 0 finds nothing; place 1 is the
// screen's and has no row either.
const FormRow* FormRowCodedAt(int place) {
  for (const FormRow& r : FormRows())
    if (r.codePlace != 0 && r.codePlace == place) return &r;
  return nullptr;
}

std::string OptionRow(const FormRow& r) {
  std::string text;
  for (const FormOption& o : r.options) {
    if (o.readerFile) continue;
    // Column 32 gives length 9, exactly the end of " VGA/EGA ". A shorter length would cut text
    // already laid down, so options must ascend without overlapping.
    text.resize(static_cast<std::size_t>(o.col - kValueCol), ' ');
    text += o.text;
  }
  return text;
}

std::string_view OptionName(const FormOption& option) {
  std::string_view text = option.text;
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  // For an all-blank text, substr from npos would throw.
  return first == std::string_view::npos ? std::string_view{} : text.substr(first, last - first + 1);
}

}  // namespace tav
