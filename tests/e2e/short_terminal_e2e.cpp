// The program on a terminal of 80x24, as most terminals open: the form
// without its row 24 (which only ever holds the ground), the footer on the
// terminal's last row. Each test runs the program at 80x24 and compares it
// with a run at 80x25: the same rows, the same colours, the same effect of
// every click of the mouse's hit test table.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "support/hit_table.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using ShortE2E = TmuxTest;

constexpr int kFooter25 = 25, kFooter24 = 24;

// Rows 1 to 23 of both screens and the footer (row 25 of the tall one, row
// 24 of the short one), cell by cell with colours; empty when they are equal.
std::string Difference(const Capture& tall, const Capture& shorter) {
  if (shorter.rows.size() != 24u)
    return "the short terminal has " + std::to_string(shorter.rows.size()) + " rows";
  auto compare = [&](int tallRow, int shortRow) -> std::string {
    for (int col = 1; col <= 80; ++col) {
      if (tall.at(tallRow, col) == shorter.at(shortRow, col)) continue;
      return "row " + std::to_string(tallRow) + " column " + std::to_string(col) +
             ":\n  80x25: " + tall.RowText(tallRow) + "\n  80x24: " + shorter.RowText(shortRow);
    }
    return "";
  };
  for (int row = 1; row <= 23; ++row) {
    if (std::string d = compare(row, row); !d.empty()) return d;
  }
  return compare(kFooter25, kFooter24);
}

// A left click (press and release) at a terminal cell, in the SGR encoding.
std::string ClickBytes(int row, int col) {
  const std::string at = std::to_string(col) + ";" + std::to_string(row);
  return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

Capture Settled(const Tmux& t) {
  Capture cap;
  EXPECT_TRUE(WaitForSettled(
      t, [](const Capture&) { return true; }, &cap))
      << cap.Text();
  return cap;
}

std::vector<std::string> GoldenStartScreen() {
  std::ifstream golden(std::string(TAV_FIXTURES) + "/app/start_color.txt");
  std::vector<std::string> rows;
  for (std::string line; std::getline(golden, line);) rows.push_back(line);
  return rows;
}

TEST_F(ShortE2E, TheFormIsTheGoldenScreenWithoutRow24) {
  const std::vector<std::string> golden = GoldenStartScreen();
  ASSERT_EQ(golden.size(), 25u) << "no golden screen";
  ProgramRun tall, shorter;
  shorter.SetSize(80, 24);
  tall.Start();
  shorter.Start();
  ASSERT_TRUE(WaitForForm(tall));
  ASSERT_TRUE(WaitForForm(shorter));
  const Capture t = Settled(tall.tmux()), s = Settled(shorter.tmux());
  EXPECT_EQ(Difference(t, s), "");
  auto text = [](const Capture& cap, int row) {
    std::string r = cap.RowText(row);
    return r.erase(r.find_last_not_of(' ') + 1);
  };
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(text(s, row), golden[row - 1]) << "row " << row;
  EXPECT_EQ(text(s, kFooter24), golden[kFooter25 - 1]) << "the footer";
}

// Every cell of the hit test table, clicked on both terminals in turn (the
// footer's on row 24 of the short one) with the keys an entry it opens
// wants: after each, both show the same. The clicks that leave the program
// come in their own runs below.
TEST_F(ShortE2E, EveryClickOfTheHitTableLandsAsOn25Rows) {
  ProgramRun tall, shorter;
  shorter.SetSize(80, 24);
  tall.Start();
  shorter.Start();
  ASSERT_TRUE(WaitForForm(tall));
  ASSERT_TRUE(WaitForForm(shorter));
  for (ProgramRun* run : {&tall, &shorter}) run->tmux().Keys("End");  // as the behaviour tests start
  for (const test::Click& click : test::kClicks) {
    test::Values probe{};
    if (click.effect) click.effect(probe);
    if (probe.ended) continue;
    SCOPED_TRACE(test::ClickName(click));
    tall.tmux().Hex(ClickBytes(click.row, click.col));
    shorter.tmux().Hex(ClickBytes(click.row == kFooter25 ? kFooter24 : click.row, click.col));
    for (ProgramRun* run : {&tall, &shorter}) {
      if (!click.typed.empty()) run->tmux().Literal(click.typed);
    }
    const Capture t = Settled(tall.tmux()), s = Settled(shorter.tmux());
    const std::string diff = Difference(t, s);
    ASSERT_EQ(diff, "") << "80x25:\n" << t.Text() << "80x24:\n" << s.Text();
    ASSERT_FALSE(tall.Ended() || shorter.Ended());
  }
  for (ProgramRun* run : {&tall, &shorter}) run->tmux().Keys("Escape");
  EXPECT_TRUE(tall.WaitForEnd() && shorter.WaitForEnd());
}

class ShortFooter : public ShortE2E, public ::testing::WithParamInterface<int> {};

// A click on the ESC half of the footer, on the terminal's last row, leaves
// without saving.
TEST_P(ShortFooter, ClickOnTheEscHalfLeavesWithoutSaving) {
  ProgramRun run;
  run.SetSize(80, 24);
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  run.tmux().Hex(ClickBytes(kFooter24, GetParam()));
  ASSERT_TRUE(run.WaitForEnd()) << run.tmux().Text();
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.ConfigAfter(), std::nullopt);
  ExpectNotSaved(run.tmux(), "Configuration not saved - aborted by user.");
}

std::vector<int> EndingFooterColumns() {
  std::vector<int> cols;
  for (const test::Click& click : test::kClicks) {
    test::Values probe{};
    if (click.effect) click.effect(probe);
    if (probe.ended) cols.push_back(click.col);
  }
  return cols;
}

INSTANTIATE_TEST_SUITE_P(Columns, ShortFooter, ::testing::ValuesIn(EndingFooterColumns()),
                         [](const auto& p) { return "Column" + std::to_string(p.param); });

// From 25 rows to 24 and back: each size shows the whole form at once.
TEST_F(ShortE2E, ResizeBetween25And24RowsRepaints) {
  ProgramRun tall, resized;
  tall.Start();
  resized.Start();
  ASSERT_TRUE(WaitForForm(tall));
  ASSERT_TRUE(WaitForForm(resized));
  const Capture before = Settled(resized.tmux());
  const Capture t = Settled(tall.tmux());
  resized.tmux().Resize(80, 24);
  Capture folded;
  EXPECT_TRUE(WaitForSettled(
      resized.tmux(), [&](const Capture& c) { return Difference(t, c).empty(); }, &folded))
      << Difference(t, folded) << "\n"
      << folded.Text();
  resized.tmux().Resize(80, 25);
  Capture after;
  EXPECT_TRUE(WaitForSettled(
      resized.tmux(), [&](const Capture& c) { return c.rows == before.rows; }, &after))
      << "before:\n"
      << before.Text() << "after:\n"
      << after.Text();
}

}  // namespace
}  // namespace tav::e2e
