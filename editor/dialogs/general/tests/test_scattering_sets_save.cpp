// The scattering-sets dialog 122 on a loaded job, saved and read back: an
// analytic X-ray set among two tables (a pattern with tables, Nsc < 0)
// reloads item by item with distinct set numbers, is shown again in its own
// grid, and OK without edits then saves the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/tests/test_editor_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

constexpr int kProbe = 8494;

class Scattering_Save_Test : public Probed_Test<General_Job_Test, kProbe> {
 protected:
  void tick(int box) { change(kScatteringSetsDialog, box, true); }
  // The row comes before the column, as push_edit takes them; WGridGetCellString, used for reading
  // further down, wants the column first.
  void cell(int grid, int row, int column, const std::string& text) { backend_.push_edit({grid, row, column, text}); }
  void ok() { backend_.push_event(ui::Message::push_button(kScatteringSetsDialog, 1)); }
};

// One table without a closing point. The same values are typed into the grid and compared after
// the reload, so a change here moves both sides together.
struct Table {
  const char* name;
  float dfp, dfpp;
  std::vector<std::pair<float, float>> points;
};
const std::vector<float> kCoefficients = {13.338f, 3.5828f, 7.1676f, 0.247f, 5.6158f, 11.3966f, 1.6735f, 64.8126f, 1.191f};
const std::vector<Table> kTables = {{"o", 0.25f, 0.75f, {{0.0f, 8.0f}, {0.1f, 7.0f}, {0.2f, 5.0f}}},
                                    {"h", 0.1f, 0.2f, {{0.0f, 1.0f}, {0.2f, 0.5f}}}};

// Text of a number as the grids show it, twelve columns wide with five decimals: 0.1 gives five
// blanks and then 0.10000.
std::string f12(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%12.5f", v);
  return b;
}

TEST_F(Scattering_Save_Test, AnalyticSetAmongTablesReloadsAndShowsAgain) {
  open_editor();
  for (const char* data : {"xray.dat", "neutron.dat", "tof.dat"}) editor::test::write_file(data, "");
  std::filesystem::copy_file(editor::test::fixture_path("three_patterns.vmf"), "edited.vmf",
                             std::filesystem::copy_options::overwrite_existing);
  reload("edited");
  // The start is asserted because a job that already held sets would make the later count of -3
  // prove nothing.
  ASSERT_EQ(job::Pattern(1).Nsc, 0);
  ASSERT_EQ(job::Pattern(1).Job, 0);  // X-ray

  // Set 1 analytic (nine coefficients), sets 2 and 3 tables of 3 and 2 points.
  tick(1189);
  backend_.push_edit({kAnalyticSpin, 0, 0, 1});
  cell(kAnalyticGrid, 1, 1, "cu");
  cell(kAnalyticGrid, 1, 2, "0.1");
  cell(kAnalyticGrid, 1, 3, "0.2");
  // Coefficients start in column 4, after the symbol and the two values, so index 8 goes to column
  // 12.
  for (std::size_t c = 0; c < kCoefficients.size(); ++c)
    cell(kAnalyticGrid, 1, static_cast<int>(c) + 4, std::to_string(kCoefficients[c]));
  tick(1192);
  backend_.push_edit({kTabulatedSpin, 0, 0, 2});
  int row = 1;
  // The first table takes rows 1 to 3 and the second rows 5 and 6. Symbol and values stand in the
  // first row of a set; its further rows carry points alone.
  for (const Table& t : kTables) {
    cell(kTabulatedGrid, row, 1, t.name);
    cell(kTabulatedGrid, row, 2, std::to_string(t.dfp));
    cell(kTabulatedGrid, row, 3, std::to_string(t.dfpp));
    for (const auto& [x, v] : t.points) {
      cell(kTabulatedGrid, row, 4, std::to_string(x));
      cell(kTabulatedGrid, row, 5, std::to_string(v));
      ++row;
    }
    ++row;  // the empty row between two sets
  }
  ok();
  int p = 1;
  Scattering_Sets_Dialog(p);
  // Checked before the file is written, so that a failure here points to the dialog and a later
  // one to saving or loading.
  ASSERT_EQ(job::Pattern(1).Nsc, -3);

  save("edited.vmf");
  reload("edited");
  const job::Pattern_Control& pc = job::Pattern(1);
  EXPECT_EQ(pc.Nsc, -3);
  {
    SCOPED_TRACE("set 1");
    const job::Scattering_Entry& e = pc.Scatt[0];
    EXPECT_EQ(e.Name.trimmed(), "cu");
    EXPECT_EQ(e.Kind, 0);
    EXPECT_NEAR(e.Value1, 0.1f, 1e-5f);
    EXPECT_NEAR(e.Value2, 0.2f, 1e-5f);
    for (std::size_t c = 0; c < kCoefficients.size(); ++c) EXPECT_NEAR(e.Coef[c], kCoefficients[c], 1e-4f) << c;
  }
  for (std::size_t s = 0; s < kTables.size(); ++s) {
    SCOPED_TRACE("set " + std::to_string(s + 2));
    // Entry 0 holds the analytic set, so kTables[0] is compared with Scatt[1].
    const job::Scattering_Entry& e = pc.Scatt[s + 1];
    const Table& t = kTables[s];
    EXPECT_EQ(e.Name.trimmed(), t.name);
    EXPECT_NEAR(e.Value1, t.dfp, 1e-5f);
    EXPECT_NEAR(e.Value2, t.dfpp, 1e-5f);
    // After the reload Table_N is the number of points alone, 3 and 2, without the closing point
    // that the dialog counts in when it stores a table. The assert also keeps the loop below from
    // comparing points of a table with another length.
    ASSERT_EQ(e.Table_N, static_cast<int>(t.points.size()));
    for (std::size_t m = 0; m < t.points.size(); ++m) {
      EXPECT_NEAR(e.Table_X[m], t.points[m].first, 1e-4f) << m;
      EXPECT_NEAR(e.Coef[m], t.points[m].second, 1e-5f) << m;
    }
  }

  // Shown again: the analytic set in its grid, the tables in theirs.
  save("reloaded.vmf");
  // Both start at -1, so the checks on the counts fail if the probe does not run.
  int na = -1, nt = -1;
  std::vector<std::string> analytic, tabulated;
  probe([&] {
    na = ui::WGetValue(kAnalyticSpin).value_or(-1);
    nt = ui::WGetValue(kTabulatedSpin).value_or(-1);
    for (int c = 1; c <= 12; ++c) analytic.push_back(ui::WGridGetCellString(kAnalyticGrid, c, 1).value_or("?"));
    // Six rows by three columns give 18 texts, row by row; the value columns 2 and 3 are left out.
    for (int r = 1; r <= 6; ++r)
      for (int c : {1, 4, 5}) tabulated.push_back(ui::WGridGetCellString(kTabulatedGrid, c, r).value_or("?"));
  });
  ok();
  Scattering_Sets_Dialog(p);
  EXPECT_EQ(na, 1);
  EXPECT_EQ(nt, 2);
  // Symbol, two values and nine coefficients make up the twelve columns read above.
  std::vector<std::string> expected_analytic = {"cu", f12(0.1), f12(0.2)};
  for (float c : kCoefficients) expected_analytic.push_back(f12(c));
  EXPECT_EQ(analytic, expected_analytic);
  // Symbols appear in rows 1 and 5, where the sets begin, and row 4 between the sets is blank in
  // all three columns.
  EXPECT_EQ(tabulated, (std::vector<std::string>{"o", f12(0.0), f12(8.0), "", f12(0.1), f12(7.0), "", f12(0.2), f12(5.0),
                                                 "", "", "", "h", f12(0.0), f12(1.0), "", f12(0.2), f12(0.5)}));
  // OK without edits keeps the sets as the file gave them.
  save("again.vmf");
  // Both files come from the same reloaded job, one written before the dialog was opened again and
  // one after it, so a differing byte would be the work of OK.
  EXPECT_EQ(bytes_of("again.vmf"), bytes_of("reloaded.vmf"));
}

}  // namespace
}  // namespace editor::dialogs::test
