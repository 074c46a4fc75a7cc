// The user-given scattering sets dialog 122 driven headless: an X-ray set
// of nine coefficients and two tabulated sets shown and read back through
// OK with distinct set numbers, the row formats, and the limits of the job.
#include <functional>
#include <string>

#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/dialogs/tests/test_dialogs_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

constexpr int kProbe = 8488;

// The presses, edits and probes of a test are queued on backend_ first and run() comes last, since
// the dialog takes them while it is open and a step queued after run() would come too late.
class Scattering_Sets : public Probed_Test<Dialog_Test, kProbe> {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    Reset_General_Dialogs();
    Make_Job(1, 1);
  }
  void TearDown() override {
    // The observer is reached through a function and outlives the fixture, so it is cleared first;
    // a callback left behind could still refer to locals of the finished test.
    Dialog_Message_Observer() = nullptr;
    Reset_General_Dialogs();
    Dialog_Test::TearDown();
  }
  // The user ticks a check box of the dialog.
  void tick(int box) { change(kScatteringSetsDialog, box, true); }
  void ok() { backend_.push_event(ui::Message::push_button(kScatteringSetsDialog, 1)); }
  void run() {
    int p = 1;
    Scattering_Sets_Dialog(p);
  }
  // Column comes before row here, as in WGridGetCellString, whereas push_edit takes the row first.
  // A cell that cannot be read gives "?", which keeps it apart from an empty one.
  static std::string cell(int grid, int column, int row) {
    return ui::WGridGetCellString(grid, column, row).value_or("?");
  }
};

// Set 1: X-ray, nine coefficients; sets 2 and 3 tabulated with 3 and 2
// points (each closed by -100).
void three_sets() {
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Job = 0;
  // The size of Nsc is the number of sets and the minus sign marks a pattern with tables, so one
  // X-ray set and two tables give -3.
  pc.Nsc = -3;
  job::Scattering_Entry& x = pc.Scatt[0];
  x.Name = "FE";
  x.Value1 = 0.5f;
  x.Value2 = 1.5f;
  // The nine values differ, so a shifted column would show. The ninth lands in grid column 12,
  // after the symbol and the two values.
  for (int c = 0; c < 9; ++c) x.Coef[static_cast<std::size_t>(c)] = 1.0f + static_cast<float>(c);
  auto table = [&](int s, const char* name, std::vector<std::pair<float, float>> pts) {
    job::Scattering_Entry& e = pc.Scatt[static_cast<std::size_t>(s - 1)];
    e.Name = name;
    e.Value1 = 0.25f;
    e.Value2 = 0.75f;
    for (std::size_t m = 0; m < pts.size(); ++m) {
      e.Table_X[m] = pts[m].first;
      e.Coef[m] = pts[m].second;
    }
    // Table_N counts the closing point too: the three points of O give 4, with -100 in Table_X[3].
    // Coef[3] is not set here, which is why the comparison leaves that coefficient out.
    e.Table_N = static_cast<int>(pts.size()) + 1;
    e.Table_X[pts.size()] = -100.0f;
  };
  table(2, "O", {{0.0f, 8.0f}, {0.1f, 7.0f}, {0.2f, 5.0f}});
  table(3, "H", {{0.0f, 1.0f}, {0.2f, 0.0005f}});
}

TEST_F(Scattering_Sets, ThreeSetsShowAndReadBackWithDistinctNumbers) {
  three_sets();
  // A copy and not a reference, because OK writes into the same pattern and the comparison needs
  // the values from before.
  const job::Pattern_Control before = job::Pattern(1);
  std::string symbol2, row4, symbol5, x6, coef12;
  int na = -1, nt = -1;
  probe([&] {
    na = ui::WGetValue(kAnalyticSpin).value_or(-1);
    nt = ui::WGetValue(kTabulatedSpin).value_or(-1);
    coef12 = cell(kAnalyticGrid, 12, 1);
    symbol2 = cell(kTabulatedGrid, 1, 1);
    // O fills rows 1 to 3 and H starts in row 5, so row 4 must be empty in both the symbol and the
    // position column; joining the two texts checks them at once.
    row4 = cell(kTabulatedGrid, 1, 4) + cell(kTabulatedGrid, 4, 4);
    symbol5 = cell(kTabulatedGrid, 1, 5);
    x6 = cell(kTabulatedGrid, 4, 6);
  });
  ok();
  run();
  EXPECT_EQ(na, 1);
  EXPECT_EQ(nt, 2);
  EXPECT_EQ(coef12, "     9.00000");
  EXPECT_EQ(symbol2, "O");
  EXPECT_EQ(row4, "");
  EXPECT_EQ(symbol5, "H");
  EXPECT_EQ(x6, "     0.20000");
  const job::Pattern_Control& pc = job::Pattern(1);
  EXPECT_EQ(pc.Nsc, -3);
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s + 1);
    const job::Scattering_Entry& a = pc.Scatt[static_cast<std::size_t>(s)];
    const job::Scattering_Entry& b = before.Scatt[static_cast<std::size_t>(s)];
    EXPECT_EQ(a.Name.trimmed(), b.Name.trimmed());
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_FLOAT_EQ(a.Value1, b.Value1);
    EXPECT_FLOAT_EQ(a.Value2, b.Value2);
    // For a table, index n - 1 is the closing point: its Table_X is compared and its Coef is not.
    const int n = s == 0 ? 9 : b.Table_N;
    if (s > 0) {
      EXPECT_EQ(a.Table_N, b.Table_N);
    }
    for (int c = 0; c < n; ++c) {
      if (s > 0) {
        EXPECT_FLOAT_EQ(a.Table_X[static_cast<std::size_t>(c)], b.Table_X[static_cast<std::size_t>(c)]) << c;
      }
      if (s == 0 || c + 1 < n) {
        EXPECT_NEAR(a.Coef[static_cast<std::size_t>(c)], b.Coef[static_cast<std::size_t>(c)], 1e-5) << c;
      }
    }
  }
}

TEST_F(Scattering_Sets, RowFormatsGiveTheirKinds) {
  struct Case {
    const char* name;
    // Last column filled in the row, counting the symbol: 3 is a symbol with two numbers, and 12
    // adds nine coefficients to these.
    int cells;
    int kind;  // -1: refused
  };
  for (const Case& c : {Case{"Neutron", 2, 0}, Case{"Dispersion", 3, 2}, Case{"SevenCoefficients", 10, 1},
                        Case{"NineCoefficients", 12, 0}, Case{"FourCells", 4, -1}}) {
    SCOPED_TRACE(c.name);
    job::Pattern(1).Nsc = 0;
    // No case expects the value 7, so it must still be there after a refusal and must be replaced
    // by a row that is accepted.
    job::Pattern(1).Scatt[0].Kind = 7;
    backend_.clear_transcript();
    tick(1189);
    backend_.push_edit({kAnalyticSpin, 0, 0, 1});
    backend_.push_edit({kAnalyticGrid, 1, 1, std::string("CU")});
    // Column c gets the number c + 0.5, so Value1, which comes from column 2, must read 2.5.
    for (int col = 2; col <= c.cells; ++col) backend_.push_edit({kAnalyticGrid, 1, col, std::to_string(col) + ".5"});
    ok();
    run();
    if (c.kind < 0) {
      EXPECT_TRUE(transcript_has("Format is incompatible"));
      EXPECT_EQ(job::Pattern(1).Scatt[0].Kind, 7);
    } else {
      EXPECT_FALSE(transcript_has("Format is incompatible"));
      EXPECT_EQ(job::Pattern(1).Scatt[0].Kind, c.kind);
      EXPECT_EQ(job::Pattern(1).Scatt[0].Name.trimmed(), "CU");
      EXPECT_FLOAT_EQ(job::Pattern(1).Scatt[0].Value1, 2.5f);
    }
    // This holds for the refused row as well: the count is stored although the entry keeps its old
    // Kind.
    EXPECT_EQ(job::Pattern(1).Nsc, 1);
  }
}

TEST_F(Scattering_Sets, SeventeenthSetIsRefused) {
  int top = 0;
  probe([&] { top = ui::find_widget(kAnalyticSpin)->maximum; });
  tick(1189);
  tick(1192);
  // 10 and 7 both lie within the limit of 16, but their sum of 17 does not, so it takes the check
  // at OK to refuse them.
  backend_.push_edit({kAnalyticSpin, 0, 0, 10});
  backend_.push_edit({kTabulatedSpin, 0, 0, 7});
  ok();
  // The refused OK leaves the dialog open, so Cancel is queued behind it to end the run.
  backend_.push_event(ui::Message::push_button(kScatteringSetsDialog, 2));
  job::Pattern(1).Nsc = 0;
  run();
  EXPECT_EQ(top, kMaxScatteringSets);
  EXPECT_TRUE(transcript_has("At most 16 scattering sets"));
  EXPECT_EQ(job::Pattern(1).Nsc, 0);
}

TEST_F(Scattering_Sets, TabulatedSetWithoutPointsKeepsTheDialogOpen) {
  job::Pattern(1).Nsc = 0;
  tick(1192);
  backend_.push_edit({kTabulatedSpin, 0, 0, 2});
  backend_.push_edit({kTabulatedGrid, 1, 1, std::string("O")});
  backend_.push_edit({kTabulatedGrid, 1, 4, std::string("0.0")});
  backend_.push_edit({kTabulatedGrid, 1, 5, std::string("8.0")});
  // H has a symbol but no point, which is what OK refuses; O before it is complete with the single
  // point (0.0, 8.0).
  backend_.push_edit({kTabulatedGrid, 2, 1, std::string("H")});
  ok();
  backend_.push_event(ui::Message::push_button(kScatteringSetsDialog, 2));
  run();
  EXPECT_TRUE(transcript_has("Input values are incorrect"));
  // The count stays at 0 although the first entry has already been written, so a refused list does
  // not change the number of sets.
  EXPECT_EQ(job::Pattern(1).Nsc, 0);
  // Read before the refusal: set 1 with its closing point.
  EXPECT_EQ(job::Pattern(1).Scatt[0].Table_N, 2);
  EXPECT_FLOAT_EQ(job::Pattern(1).Scatt[0].Table_X[1], -100.0f);
}

}  // namespace
}  // namespace editor::dialogs::test
