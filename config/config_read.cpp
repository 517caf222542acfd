// The TAV.CFG reader: five lines, each ended by CR LF; the code bytes of
// line 1, the directory prefix that lines 2 and 3 share, the tagline file
// name after it, the work directory and the count. A file is read only when
// the form could hold every value in it and saving those values would give
// the same bytes; the first line that breaks this is reported.
#include "config/config_read.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "config/config_codes.h"
#include "form/ascii.h"
#include "form/choices.h"
#include "form/form_text.h"

namespace tav {
namespace {

constexpr int kLines = 5;
constexpr char kEndOfText = '\x1A';

struct Problem {
  int line;
  std::string what;
};

std::string Hex(unsigned char byte) {
  static const char* digits = "0123456789ABCDEF";
  return std::string{digits[byte >> 4], digits[byte & 15], 'h'};
}

// A character of a text for a message: printable ASCII quoted, anything
// else as its byte in hex.
std::string Describe(unsigned char byte) {
  if (byte > 0x20 && byte < 0x7F) return std::string("'") + static_cast<char>(byte) + "'";
  return "byte " + Hex(byte);
}

// Why `text` could not be a value of a typed field (as saved, that is
// upper-cased): empty when it could.
std::string TextProblem(std::string_view text, bool otherFileName, const char* field) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (AsciiUpper(c) != c)
      return std::string("the ") + field + " holds lower-case letters, which are saved upper-cased";
    if (!TypedTextTakes(byte, otherFileName))
      return std::string("the ") + field + " holds " + Describe(byte) + ", which its field does not take";
  }
  return {};
}

// The code byte at `place` (from 1) of line 1 as a choice of its field, or the problem.
std::optional<int> Choice(std::string_view line, int place, const FormRow& r, std::string& problem) {
  const auto byte = static_cast<unsigned char>(line[static_cast<std::size_t>(place - 1)]);
  const int choice = cfgcode::ChoiceOf(r, byte);
  if (choice == 0) {
    problem = "byte " + std::to_string(place) + " is " + Hex(byte) + ", not a " + r.noun + " code";
    return std::nullopt;
  }
  return choice;
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  std::optional<Problem> Read(FormState& f) {
    std::string_view lines[kLines];
    for (int n = 1; n <= kLines; ++n) {
      if (auto p = NextLine(n, lines[n - 1])) return p;
      if (auto p = Check(n, lines, f)) return p;
    }
    // Ctrl-Z, the DOS end-of-text mark, pads a file rewritten in place over
    // a longer one until it is cut to its length.
    if (rest_.find_first_not_of(kEndOfText) != std::string_view::npos)
      return Problem{kLines + 1, "more after line 5, which is the last line of TAV.CFG"};
    return std::nullopt;
  }

 private:
  std::optional<Problem> NextLine(int n, std::string_view& line) {
    if (rest_.empty())
      return Problem{n, n == 1 ? "missing: the file is empty"
                               : "missing: the file ends after line " + std::to_string(n - 1)};
    // A CR or an LF of its own is refused, not taken into the line: the
    // fields take neither, and such a file was written by something else.
    const std::size_t end = rest_.find_first_of("\r\n");
    if (end == std::string_view::npos) return Problem{n, "does not end with CR LF"};
    if (rest_[end] == '\n') return Problem{n, "ends with a line feed alone, not CR LF"};
    if (end + 1 == rest_.size() || rest_[end + 1] != '\n')
      return Problem{n, "holds a carriage return without a line feed"};
    line = rest_.substr(0, end);
    rest_.remove_prefix(end + cfgcode::kLineEnd.size());
    return std::nullopt;
  }

  static std::optional<Problem> Check(int n, const std::string_view* lines, FormState& f) {
    std::string problem;
    switch (n) {
      case 1:
        problem = CodeLine(lines[0], f);
        break;
      case 2:
        break;  // read with line 3, which gives its directory
      case 3:
        return PathLines(lines[1], lines[2], f);
      case 4:
        problem = TextProblem(lines[3], false, FormRowAt(kWorkDirRow)->noun);
        f.workDir = lines[3];
        break;
      case 5:
        problem = CountLine(lines[4], f);
        break;
    }
    if (problem.empty()) return std::nullopt;
    return Problem{n, problem};
  }

  static std::string CodeLine(std::string_view line, FormState& f) {
    if (line.size() != static_cast<std::size_t>(kCodeBytes))
      return "has " + std::to_string(line.size()) + " bytes before CR LF, not the " +
             std::to_string(kCodeBytes) + " code bytes";
    const auto screen = static_cast<unsigned char>(line[0]);
    if (screen != cfgcode::kColorScreen && screen != cfgcode::kMonoScreen)
      return "byte 1 is " + Hex(screen) + ", not a screen code";
    f.colorScreen = screen == cfgcode::kColorScreen ? 1 : 0;
    // Each field's byte in its place; the first that is wrong is reported.
    for (int place = 2; place <= kCodeBytes; ++place) {
      const FormRow& r = *FormRowCodedAt(place);
      std::string problem;
      const std::optional<int> choice = Choice(line, place, r, problem);
      if (!choice) return problem;
      f.*r.choice = *choice;
    }
    f.readerTaglineFile = reader::TaglineFile(f.readerChoice);
    return {};
  }

  // Line 3 is the directory prefix and "\TAV.TXT"; line 2 the same prefix,
  // "\" and the tagline file name.
  static std::optional<Problem> PathLines(std::string_view line2, std::string_view line3, FormState& f) {
    if (line3.size() < cfgcode::kSignatureFile.size() ||
        line3.substr(line3.size() - cfgcode::kSignatureFile.size()) != cfgcode::kSignatureFile)
      return Problem{3, "does not end in \\TAV.TXT"};
    const std::string_view prefix = line3.substr(0, line3.size() - cfgcode::kSignatureFile.size());
    if (!prefix.empty() && prefix.back() == '\\')
      return Problem{3, "the signature directory ends in \\, which the save removes"};
    if (auto p = TextProblem(prefix, false, FormRowAt(kSignatureDirRow)->noun); !p.empty())
      return Problem{3, p};
    if (line2.size() <= prefix.size() || line2.substr(0, prefix.size()) != prefix ||
        line2[prefix.size()] != '\\')
      return Problem{3, "its directory is not the one line 2 begins with"};
    f.signatureDir = prefix;
    const std::string_view name = line2.substr(prefix.size() + 1);
    if (auto p = TaglineFile(name, f); !p.empty()) return Problem{2, p};
    return std::nullopt;
  }

  static std::string TaglineFile(std::string_view name, FormState& f) {
    if (TaglineFileHidden(f)) {
      if (!name.empty()) return "names a tagline file, which the style None never saves";
      // The choice the form starts on; without a reader file, the first.
      f.taglineFileChoice = f.readerTaglineFile.empty() ? taglinefile::kDefault : taglinefile::kReader;
      return {};
    }
    if (name == taglinefile::kDefaultName) {
      f.taglineFileChoice = taglinefile::kDefault;
    } else if (!f.readerTaglineFile.empty() && name == f.readerTaglineFile) {
      f.taglineFileChoice = taglinefile::kReader;
    } else {
      if (name.size() > static_cast<std::size_t>(kOtherFileMaxLength))
        return "the tagline file name is longer than the " + std::to_string(kOtherFileMaxLength) +
               " characters of the Other field";
      if (auto p = TextProblem(name, true, "tagline file name"); !p.empty()) return p;
      f.taglineFileChoice = taglinefile::kOther;
      f.otherTaglineFile = name;
    }
    return {};
  }

  // A blank, the digits without leading zeros, a blank.
  static std::string CountLine(std::string_view line, FormState& f) {
    const char* form = "is not a tagline count: a blank, the digits and a blank";
    if (line.size() < 3 || line.front() != ' ' || line.back() != ' ') return form;
    const std::string_view digits = line.substr(1, line.size() - 2);
    std::uint64_t count = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return form;
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (count > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
        return "the tagline count is too large";
      count = count * 10 + digit;
    }
    if (digits.size() > 1 && digits.front() == '0') return "the tagline count has a leading zero";
    f.taglineCount = count;
    return {};
  }

  std::string_view rest_;
};

}  // namespace

ConfigReadResult ReadConfigBytes(std::string_view bytes) {
  ConfigReadResult result;
  if (auto problem = Reader(bytes).Read(result.settings)) {
    result.settings = FormState{};
    result.line = problem->line;
    result.problem = problem->what;
  }
  return result;
}

}  // namespace tav
