// Helpers for the behaviour tests of the whole program: a run on the
// headless console, and golden screens kept as small text fixtures.
//
// A golden screen is two files under tests/fixtures/app/:
//   NAME.txt   the 25 rows as UTF-8 text, trailing blanks left off;
//   NAME.attr  a legend of one letter per attribute ("h 70 what it is"), a
//              line "rows:", then 25 rows of 80 letters.
// With TAV_UPDATE_GOLDEN=1 in the environment a mismatch rewrites the files
// from the screen instead (then review the change with git diff).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/save_and_quit.h"
#include "dos/dos_files.h"
#include "form/form_state.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "support/harness.h"
#include "support/scripted_backend.h"

namespace tav::test {

// Runs the program on the installed console from `start`: its exit status when it ended,
// nothing when it stopped because the script was used up.
inline std::optional<int> RunApp(const FormStart& start = {}) {
  try {
    return RunProgramToEnd(start);
  } catch (const InputExhausted&) {
    return std::nullopt;
  }
}

// Whether a file named TAGLINES.MR is in the root directory: the form looks
// there at start-up, and its highlight depends on the answer.
inline bool RootHasReaderFile() {
  Int16 found = 0;
  FileExists(std::string("\\TAGLINES.MR") + '\0', found);
  return found != 0;
}

// The main loop has started: its first pass hides the cursor.
inline bool InMainLoop(const Console& c) { return !c.cursorVisible() && Form().focusRow != 0; }

inline std::string Utf8Row(const HeadlessPc& pc, int row) {
  std::string s = Cp437ToUtf8(pc.Row(row));
  return s;
}

class GoldenScreen {
 public:
  explicit GoldenScreen(std::string name) : name_(std::move(name)) {}

  // Empty when the screen matches the fixture, else a readable difference.
  std::string Compare(const HeadlessPc& pc) const {
    std::string diff = CompareText(pc) + CompareAttrs(pc);
    if (!diff.empty() && std::getenv("TAV_UPDATE_GOLDEN") != nullptr) {
      Write(pc);
      return {};
    }
    return diff;
  }

 private:
  std::string Path(const char* ext) const { return std::string(TAV_FIXTURES) + "/app/" + name_ + ext; }

  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string CompareText(const HeadlessPc& pc) const {
    std::vector<std::string> want = Lines(Path(".txt"));
    if (want.size() != 25) return Path(".txt") + ": expected 25 rows\n";
    std::ostringstream out;
    for (int row = 1; row <= 25; ++row) {
      std::string got = Utf8Row(pc, row);
      const std::string& exp = want[static_cast<std::size_t>(row - 1)];
      if (got != exp) {
        out << "text of row " << row << " differs:\n  expected |" << exp << "|\n  actual   |" << got << "|\n";
      }
    }
    return out.str();
  }

  struct Legend {
    std::map<char, std::uint8_t> attrOf;
    std::map<std::uint8_t, char> letterOf;
    std::vector<std::string> rows;
    std::vector<std::string> lines;  // the legend as written
  };

  Legend ReadAttrs() const {
    Legend g;
    bool inRows = false;
    for (const std::string& line : Lines(Path(".attr"))) {
      if (inRows) {
        g.rows.push_back(line);
      } else if (line == "rows:") {
        inRows = true;
      } else if (!line.empty() && line[0] != '#' && line.size() >= 4) {
        auto a = static_cast<std::uint8_t>(std::stoi(line.substr(2, 2), nullptr, 16));
        g.attrOf[line[0]] = a;
        g.letterOf[a] = line[0];
        g.lines.push_back(line);
      }
    }
    return g;
  }

  std::string CompareAttrs(const HeadlessPc& pc) const {
    Legend g = ReadAttrs();
    if (g.rows.size() != 25) return Path(".attr") + ": expected 25 rows\n";
    std::ostringstream out;
    for (int row = 1; row <= 25; ++row) {
      const std::string& exp = g.rows[static_cast<std::size_t>(row - 1)];
      std::string got, marks, cells;
      for (int col = 1; col <= 80; ++col) {
        std::uint8_t a = pc.Attr(row, col);
        auto it = g.letterOf.find(a);
        char letter = it == g.letterOf.end() ? '?' : it->second;
        got += letter;
        char want = col <= static_cast<int>(exp.size()) ? exp[static_cast<std::size_t>(col - 1)] : ' ';
        auto w = g.attrOf.find(want);
        bool same = w != g.attrOf.end() && w->second == a;
        marks += same ? ' ' : '^';
        if (!same && cells.size() < 200) {
          char buf[64];
          std::snprintf(buf, sizeof buf, " col %d: want %c, got %02X;", col, want, a);
          cells += buf;
        }
      }
      if (!cells.empty()) {
        out << "attributes of row " << row << " differ:\n  expected |" << exp << "|\n  actual   |" << got
            << "|\n            " << marks << "\n " << cells << "\n";
      }
    }
    if (!out.str().empty()) {
      out << "legend:\n";
      for (const std::string& l : g.lines) out << "  " << l << "\n";
    }
    return out.str();
  }

  void Write(const HeadlessPc& pc) const {
    {
      std::ofstream text(Path(".txt"));
      for (int row = 1; row <= 25; ++row) text << Utf8Row(pc, row) << "\n";
    }
    Legend g = ReadAttrs();
    const std::string spare = "abcdefgijlmnopqrsuvxyzACDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::size_t next = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        std::uint8_t a = pc.Attr(row, col);
        if (g.letterOf.count(a) != 0) continue;
        while (next < spare.size() && g.attrOf.count(spare[next]) != 0) ++next;
        char letter = next < spare.size() ? spare[next++] : '?';
        g.letterOf[a] = letter;
        g.attrOf[letter] = a;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%c %02X", letter, a);
        g.lines.push_back(std::string(buf) + " (new)");
      }
    }
    std::ofstream attrs(Path(".attr"));
    attrs << "# Attributes of the " << name_ << " screen: one letter per cell.\n";
    for (const std::string& l : g.lines) attrs << l << "\n";
    attrs << "rows:\n";
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) attrs << g.letterOf[pc.Attr(row, col)];
      attrs << "\n";
    }
  }

  std::string name_;
};

}  // namespace tav::test
