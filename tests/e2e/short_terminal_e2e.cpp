// The program on a terminal of 80x24, as most terminals open, and of 80x23,
// as tmux gives inside one (its status line takes a row): the form without
// its row 24, and at 23 rows without its row 1 too (both only ever hold the
// ground), the footer on the terminal's last row. Each test runs the
// program short and compares it with a run at 80x25: the same rows, the
// same colours, the same effect of every click of the mouse's hit test
// table.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_test.h"
#include "form_steps.h"
#include "program_run.h"
#include "support/hit_table.h"
#include "tmux_session.h"

namespace tav::e2e {
namespace {

using ShortE2E = TmuxTest;

constexpr int kFooter25 = 25;

// The row of a terminal `height` rows high that shows the form's `row`, 0
// for none: row 24 is left out below 25 rows, row 1 below 24.
int ShortRow(int row, int height) {
  if (height >= 25) return row;
  if (row == 24 || (row == 1 && height < 24)) return 0;
  if (row == kFooter25) return height;
  return height < 24 ? row - 1 : row;
}

// Each row of the tall screen that the short one (`height` rows) shows,
// cell by cell with colours; empty when they are equal.
std::string Difference(const Capture& tall, const Capture& shorter, int height) {
  if (shorter.rows.size() != static_cast<std::size_t>(height))
    return "the short terminal has " + std::to_string(shorter.rows.size()) + " rows";
  for (int row = 1; row <= kFooter25; ++row) {
    const int shortRow = ShortRow(row, height);
    if (shortRow == 0) continue;
    for (int col = 1; col <= 80; ++col) {
      if (tall.at(row, col) == shorter.at(shortRow, col)) continue;
      return "row " + std::to_string(row) + " column " + std::to_string(col) +
             ":\n  80x25: " + tall.RowText(row) + "\n  80x" + std::to_string(height) + ": " +
             shorter.RowText(shortRow);
    }
  }
  return "";
}

class ShortHeight : public ShortE2E, public ::testing::WithParamInterface<int> {};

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

TEST_P(ShortHeight, TheFormIsTheGoldenScreenWithoutItsGroundRows) {
  const int height = GetParam();
  const std::vector<std::string> golden = GoldenStartScreen();
  ASSERT_EQ(golden.size(), 25u) << "no golden screen";
  ProgramRun tall, shorter;
  shorter.SetSize(80, height);
  tall.Start();
  shorter.Start();
  ASSERT_TRUE(WaitForForm(tall));
  ASSERT_TRUE(WaitForForm(shorter));
  const Capture t = Settled(tall.tmux()), s = Settled(shorter.tmux());
  EXPECT_EQ(Difference(t, s, height), "");
  auto text = [](const Capture& cap, int row) {
    std::string r = cap.RowText(row);
    return r.erase(r.find_last_not_of(' ') + 1);
  };
  for (int row = 1; row <= kFooter25; ++row) {
    if (ShortRow(row, height) == 0) continue;
    EXPECT_EQ(text(s, ShortRow(row, height)), golden[row - 1]) << "row " << row;
  }
  EXPECT_EQ(text(s, height), golden[kFooter25 - 1]) << "the footer";
}

// Every cell of the hit test table that the short terminal shows, clicked
// on both terminals in turn (the footer's on the short one's last row) with
// the keys an entry it opens wants: after each, both show the same. The
// clicks that leave the program come in their own runs below.
TEST_P(ShortHeight, EveryClickOfTheHitTableLandsAsOn25Rows) {
  const int height = GetParam();
  ProgramRun tall, shorter;
  shorter.SetSize(80, height);
  tall.Start();
  shorter.Start();
  ASSERT_TRUE(WaitForForm(tall));
  ASSERT_TRUE(WaitForForm(shorter));
  for (ProgramRun* run : {&tall, &shorter}) run->tmux().Keys("End");  // as the behaviour tests start
  for (const test::Click& click : test::kClicks) {
    test::Values probe{};
    if (click.effect) click.effect(probe);
    if (probe.ended || ShortRow(click.row, height) == 0) continue;
    SCOPED_TRACE(test::ClickName(click));
    tall.tmux().Hex(ClickBytes(click.row, click.col));
    shorter.tmux().Hex(ClickBytes(ShortRow(click.row, height), click.col));
    for (ProgramRun* run : {&tall, &shorter}) {
      if (!click.typed.empty()) run->tmux().Literal(click.typed);
    }
    const Capture t = Settled(tall.tmux()), s = Settled(shorter.tmux());
    const std::string diff = Difference(t, s, height);
    ASSERT_EQ(diff, "") << "80x25:\n" << t.Text() << "short:\n" << s.Text();
    ASSERT_FALSE(tall.Ended() || shorter.Ended());
  }
  for (ProgramRun* run : {&tall, &shorter}) run->tmux().Keys("Escape");
  EXPECT_TRUE(tall.WaitForEnd() && shorter.WaitForEnd());
}

INSTANTIATE_TEST_SUITE_P(Heights, ShortHeight, ::testing::Values(24, 23),
                         [](const auto& p) { return "Rows" + std::to_string(p.param); });

class ShortFooter : public ShortE2E, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// A click on the ESC half of the footer, on the terminal's last row, leaves
// without saving.
TEST_P(ShortFooter, ClickOnTheEscHalfLeavesWithoutSaving) {
  const auto [height, col] = GetParam();
  ProgramRun run;
  run.SetSize(80, height);
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  run.tmux().Hex(ClickBytes(height, col));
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

INSTANTIATE_TEST_SUITE_P(Columns, ShortFooter,
                         ::testing::Combine(::testing::Values(24, 23),
                                            ::testing::ValuesIn(EndingFooterColumns())),
                         [](const auto& p) {
                           return "Rows" + std::to_string(std::get<0>(p.param)) + "Column" +
                                  std::to_string(std::get<1>(p.param));
                         });

// In a larger terminal the form is centred: a click on the footer's ESC
// half, where the terminal shows it, leaves; one beside the form does
// nothing.
TEST_F(ShortE2E, ClickOnACentredFormLandsOnItsCell) {
  const std::vector<int> ending = EndingFooterColumns();
  ASSERT_FALSE(ending.empty());
  ProgramRun run;
  run.SetSize(110, 31);
  run.Start();
  ASSERT_TRUE(WaitForForm(run));
  const int top = 3, left = 15;
  const Capture before = Settled(run.tmux());
  run.tmux().Hex(ClickBytes(top + kFooter25, 5) + ClickBytes(1, left + ending.front()) +
                 ClickBytes(top + kFooter25 + 1, left + ending.front()));
  EXPECT_EQ(Settled(run.tmux()).rows, before.rows) << "a click beside the form changed it";
  ASSERT_FALSE(run.Ended());
  run.tmux().Hex(ClickBytes(top + kFooter25, left + ending.front()));
  ASSERT_TRUE(run.WaitForEnd()) << run.tmux().Text();
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.ConfigAfter(), std::nullopt);
}

// Among 25, 24 and 23 rows, each way: each size shows the whole form at once.
TEST_F(ShortE2E, ResizeAmong25And24And23RowsRepaints) {
  ProgramRun tall, resized;
  tall.Start();
  resized.Start();
  ASSERT_TRUE(WaitForForm(tall));
  ASSERT_TRUE(WaitForForm(resized));
  const Capture before = Settled(resized.tmux());
  const Capture t = Settled(tall.tmux());
  for (const int height : {24, 23, 25, 23, 24, 25}) {
    SCOPED_TRACE("resized to 80x" + std::to_string(height));
    resized.tmux().Resize(80, height);
    Capture shown;
    EXPECT_TRUE(WaitForSettled(
        resized.tmux(),
        [&](const Capture& c) {
          return height == 25 ? c.rows == before.rows : Difference(t, c, height).empty();
        },
        &shown))
        << Difference(t, shown, height) << "\n"
        << shown.Text();
  }
}

}  // namespace
}  // namespace tav::e2e
