// The atoms dialogs of the symmetry-mode, magnetic, conical-moment and
// DepPar phases on a job of each kind (the shipped two-phase job with its
// first phase turned into that kind, written and read once): the session
// against a golden transcript checked by hand, OK, save and read-back equal
// to the edited job item by item, and Cancel leaving the saved file byte
// for byte.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <vector>

#include "editor/dialogs/atoms/atoms_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "editor/tests/test_editor_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;
namespace fs = std::filesystem;

// What a case does: the phase kind, the items it gives phase 1's atoms
// before the job is written and read, and the edits typed in the dialog.
struct Kind_Case {
  // Also the test's suffix and the stem of its golden file: magnetic_basis reads
  // magnetic_basis_session.golden, so a renamed or new case needs a file to match.
  const char* name;
  // jbt and isy are set on phase 1 before prepare runs; dialog is the id Open_Atoms_Dialog must
  // then pick. Jbt 1 appears with isy 0 and with isy -2, both expected in the same dialog.
  int jbt, isy, dialog;
  std::function<void()> prepare;
  // Appends in typing order; a spin that adds a row has to precede the cells of that row.
  std::function<void(std::vector<ui::UserEdit>&)> edits;
  std::function<void()> check;  // after OK, on the edited job
};
void PrintTo(const Kind_Case& c, std::ostream* os) { *os << c.name; }

void text(std::vector<ui::UserEdit>& e, int grid, int row, int column, const char* value) {
  e.push_back({grid, row, column, std::string(value)});
}
// The box of a value sits in the column after it: in kMagneticMomentGrid the value of column 1 is
// ticked in column 2. Rows and columns of a grid count from 1.
void tick(std::vector<ui::UserEdit>& e, int grid, int row, int column, bool on) { e.push_back({grid, row, column, on}); }

// The items of every atom and of the phases' mode tables the control file
// holds.
struct Job_Items {
  std::vector<std::string> texts;
  std::vector<float> values;  // values compared to 1e-4
  std::vector<float> codes;   // codes: a ticked new code (below 10) is numbered at the save
  // Equal within the tolerances that a save and a read need. The sizes are compared first, so the
  // loops can index both sides alike.
  bool operator==(const Job_Items& o) const {
    if (texts != o.texts || values.size() != o.values.size() || codes.size() != o.codes.size()) return false;
    for (std::size_t k = 0; k < values.size(); ++k)
      if (std::fabs(values[k] - o.values[k]) > 1e-4f) return false;
    for (std::size_t k = 0; k < codes.size(); ++k) {
      const float x = codes[k], y = o.codes[k];
      // Two numbered codes, or two unnumbered ones, have to agree themselves: 21 against 31
      // differs. When just one side is numbered, only the remainder after the tens counts, so 1
      // equals 21 (fmod gives 1 for both) while 0 against 21 does not. fmod keeps the sign, so 1
      // and -21 differ too.
      if ((std::fabs(x) >= 10.0f) == (std::fabs(y) >= 10.0f)) {
        if (std::fabs(x - y) > 1e-4f) return false;
      } else if (std::fabs(std::fmod(x, 10.0f) - std::fmod(y, 10.0f)) > 1e-4f) {
        return false;
      }
    }
    return true;
  }
};
void PrintTo(const Job_Items& j, std::ostream* os) {
  for (const std::string& t : j.texts) *os << '"' << t << "\" ";
  *os << "\nvalues";
  for (float v : j.values) *os << ' ' << v;
  *os << "\ncodes";
  for (float v : j.codes) *os << ' ' << v;
}

Job_Items job_items() {
  Job_Items out;
  // Atoms of all phases share one table numbered from 1, so g runs on across phases: with Nat 2 in
  // phase 1, the first atom of phase 2 is number 3.
  int g = 0;
  for (int k = 1; k <= job::Job().Control.Nph; ++k) {
    const job::Phase_Control& pc = job::Phase(k);
    out.texts.push_back("phase " + std::to_string(k) + " Nat " + std::to_string(pc.Nat) + " Jbt " +
                        std::to_string(pc.Jbt) + " Furth " + std::to_string(pc.Furth) + " modes " +
                        std::to_string(pc.N_amp) + " vectors " + std::to_string(pc.N_vector_modes));
    for (int m = 1; m <= pc.N_amp; ++m) {
      const job::Parameter_Slot& s = job::Phase_Slot(k, 1, job::kDefaultSpRefBase + m);
      out.texts.push_back(std::string(pc.Mode_Amplitude_Names[static_cast<std::size_t>(m - 1)].trimmed()));
      out.values.push_back(s.Value);
      out.codes.push_back(s.Code);
    }
    for (int r = 1; r <= pc.Nat; ++r) {
      const job::Atom_Record& a = job::Atom(++g);
      out.texts.push_back(std::string(a.Label.trimmed()) + " " + std::string(a.Species.trimmed()) + " N_t " +
                          std::to_string(a.N_t) + " Mag " + std::to_string(a.Mag) + " Vek " + std::to_string(a.Vek) +
                          " Nki " + std::to_string(a.Nki));
      for (std::size_t s = 0; s < job::kAtomSlots; ++s) {
        out.values.push_back(a.P[s]);
        out.codes.push_back(a.C[s]);
      }
    }
  }
  return out;
}

// WithParamInterface adds the parameter alone; TestWithParam would bring a second ::testing::Test
// base next to the one of Editor_Test.
class Atoms_Kind_Test : public editor::test::Editor_Test, public ::testing::WithParamInterface<Kind_Case> {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Register_Atoms_Dialogs();
    copy_example("two_phases");
    open_editor();
    load("two_phases");
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
    // Phase 1 of the case's kind, written and read once: the job as the
    // control file gives it.
    const Kind_Case& c = GetParam();
    job::Phase(1).Jbt = c.jbt;
    job::Phase(1).Isy = c.isy;
    c.prepare();
    save("kind.vmf");
    load("kind");
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text() << bytes("kind.vmf");
    ASSERT_EQ(job::Phase(1).Jbt, c.jbt) << bytes("kind.vmf");
  }
  void TearDown() override {
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
  // Binary mode keeps line ends as they are in the file; a file that does not open gives an empty
  // string.
  static std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void save(const std::string& path) {
    std::string t;
    ASSERT_TRUE(Write_Job_File(path, t)) << t;
  }
  // Only queues the edits. The tests then queue the closing button and open the dialog last, as
  // that call comes back once the dialog is closed.
  void type_edits() {
    std::vector<ui::UserEdit> e;
    GetParam().edits(e);
    for (ui::UserEdit& u : e) backend_.push_edit(std::move(u));
  }
};

TEST_P(Atoms_Kind_Test, SessionMatchesItsGoldenTranscript) {
  const Kind_Case& c = GetParam();
  // Drops what the loads of SetUp wrote, so the golden holds the dialog's session alone.
  backend_.clear_transcript();
  type_edits();
  backend_.push_event(ui::Message::push_button(c.dialog, ui::kButtonOk));
  Open_Atoms_Dialog(1);
  // Open_Atoms_Dialog gets just the phase number, so this checks that it chose the dialog from the
  // phase's kind.
  EXPECT_EQ(Last_Opened_Dialog(), c.dialog);
  const std::string got = backend_.transcript_text();
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/" + c.name + "_session.golden";
  // With the variable set the golden is rewritten from this run and the comparison below then
  // passes, so the new file has to be checked by hand. The temporary stream closes at the end of
  // the statement, before the file is read.
  if (std::getenv("EDITOR_DIALOGS_WRITE_GOLDEN") != nullptr) std::ofstream(golden) << got;
  std::ifstream in(golden);
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, want);
  c.check();
}

TEST_P(Atoms_Kind_Test, OkSaveAndReadBackGiveTheEditedJob) {
  const Kind_Case& c = GetParam();
  const Job_Items before = job_items();
  type_edits();
  backend_.push_event(ui::Message::push_button(c.dialog, ui::kButtonOk));
  Open_Atoms_Dialog(1);
  const Job_Items edited = job_items();
  EXPECT_FALSE(edited == before);  // the edits reached the job
  c.check();
  save("saved.vmf");
  fs::copy_file("saved.vmf", "again.vmf");
  load("again");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text() << bytes("saved.vmf");
  // The right side is the job as OK left it in memory; the left side comes from the file, where
  // codes ticked in the dialog have got their numbers.
  EXPECT_EQ(job_items(), edited) << bytes("saved.vmf");
}

TEST_P(Atoms_Kind_Test, CancelLeavesTheSavedFileByteForByte) {
  const Kind_Case& c = GetParam();
  save("before.vmf");
  type_edits();
  backend_.push_event(ui::Message::push_button(c.dialog, 1343));  // Fix All
  backend_.push_event(ui::Message::push_button(c.dialog, ui::kButtonCancel));
  Open_Atoms_Dialog(1);
  EXPECT_EQ(Last_Opened_Dialog(), c.dialog);
  save("after.vmf");
  EXPECT_EQ(bytes("after.vmf"), bytes("before.vmf"));
}

// Phase 1's two atoms (Ce, O): the moment-like slots 6 to 12 given values.
void moments(std::initializer_list<float> v) {
  for (int g = 1; g <= 2; ++g) {
    // Index 5 is slot 6. Atom 2 gets twice the list, so the two atoms differ: 1.5 gives 1.5 and
    // 3.0. Seven values end at index 11.
    std::size_t s = 5;
    for (float x : v) job::Atom(g).P[s++] = x * static_cast<float>(g);
  }
}

const std::vector<Kind_Case> kCases = {
    {"symmetry_modes", 6, 0, kSymmetryModeDialog,
     [] {
       // One polarisation vector and one mode amplitude of phase 1.
       job::Phase_Control& pc = job::Phase(1);
       job::Vector_Mode_Table& t = job::Job().Phase_Areas.Vector_Modes;
       t.create(1, 2);
       pc.N_vector_modes = 1;
       t.at(1, 1).Nm = 1;
       t.at(1, 1).Atm = "O";
       t.at(1, 1).Irrep = "GM1+";
       t.at(1, 1).Vx = 0.5f;
       t.at(1, 1).Coeff = 1.0f;
       pc.N_amp = 1;
       pc.Furth = 1;
       // SpRef_Base is the slot of the last mode: 98 with one mode here, 99 once the dialog adds a
       // second.
       pc.SpRef_Base = 98;
       pc.Mode_Amplitude_Names[0] = "GM1+";
       job::Phase_Slot(1, 1, 98).Value = 0.05f;
     },
     [](std::vector<ui::UserEdit>& e) {
       text(e, kSymmetryAtomGrid, 1, 3, "0.01000");
       // Not a grid, so row and column are 0. It has to come before the cells of row 2, which this
       // count creates.
       e.push_back({kModeCountSpin, 0, 0, 2});
       text(e, kModeGrid, 1, 1, "GM1+");
       text(e, kModeGrid, 1, 2, "0.10000");
       text(e, kModeGrid, 1, 4, "0");
       text(e, kModeGrid, 2, 1, "GM4-");
       text(e, kModeGrid, 2, 2, "-0.20000");
       text(e, kModeGrid, 2, 4, "1");
       tick(e, kModeGrid, 2, 3, true);
     },
     [] {
       EXPECT_EQ(job::Phase(1).Furth, 2);
       EXPECT_EQ(job::Phase(1).SpRef_Base, 99);
       EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 99).Value, -0.2f);
       EXPECT_FLOAT_EQ(job::Atom(1).P[0], 0.01f);
     }},
    {"magnetic_phase", 1, 0, kMagneticPhaseDialog,
     [] { moments({1.5f, 0.0f, 0.5f, 0.0f, 0.25f, 0.0f, 0.1f}); },
     [](std::vector<ui::UserEdit>& e) {
       text(e, kMagneticListGrid, 1, 5, "0.02000");
       text(e, kMagneticMomentGrid, 2, 1, "3.25000");
       tick(e, kMagneticMomentGrid, 2, 2, true);
       text(e, kMagneticOtherGrid, 1, 1, "0.00100");
     },
     [] {
       EXPECT_FLOAT_EQ(job::Atom(1).P[0], 0.02f);
       EXPECT_FLOAT_EQ(job::Atom(2).P[5], 3.25f);
       EXPECT_FLOAT_EQ(job::Atom(1).P[12], 0.001f);
     }},
    {"magnetic_basis", 1, -2, kMagneticPhaseDialog,
     [] {
       // The identity with two basis functions, the second imaginary.
       job::Phase_Control& pc = job::Phase(1);
       pc.Spg_Symbol = "P 1";
       pc.Nsym = 1;
       pc.Cen = 1;
       pc.Laue = 1;
       pc.MagMat = -1;
       pc.N_Bas = 2;
       pc.Ci_Real_Imag = {0, 1};
       job::Job().Phase_Areas.Symmetry[0].Sym_Lines = {"SYMM x,y,z", "BASR  1 0 0  0 1 0", "BASI  0 0 0  1 1 1"};
       // Counts the lines above, not the operators: three lines for Nsym 1. BASR and BASI each
       // hold three components for each of the two basis functions.
       pc.N_Sym_Lines = 3;
       moments({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.5f});
     },
     [](std::vector<ui::UserEdit>& e) {
       // Value n of this grid is in column 2n - 1, so C7 is in 13. Slot order differs from column
       // order: C7 goes to index 12, but MagPh, further right in column 19, goes to index 11.
       text(e, kMagneticOtherGrid, 1, 13, "7.00000");   // C7
       text(e, kMagneticOtherGrid, 2, 19, "0.75000");   // MagPh
       tick(e, kMagneticOtherGrid, 1, 2, true);          // C1 refined
     },
     [] {
       EXPECT_FLOAT_EQ(job::Atom(1).P[12], 7.0f);
       EXPECT_FLOAT_EQ(job::Atom(2).P[11], 0.75f);
       EXPECT_FLOAT_EQ(job::Atom(1).P[5], 1.0f);
     }},
    {"conical_moment", 5, 0, kConicalMomentDialog,
     [] { moments({2.0f, 30.0f, 0.1f, 10.0f, 20.0f}); },
     [](std::vector<ui::UserEdit>& e) {
       text(e, kConicalListGrid, 2, 3, "0.30000");
       text(e, kConicalMomentGrid, 1, 3, "45.00000");
       tick(e, kConicalMomentGrid, 1, 4, true);
     },
     [] {
       EXPECT_FLOAT_EQ(job::Atom(2).P[0], 0.3f);
       EXPECT_FLOAT_EQ(job::Atom(1).P[6], 45.0f);
     }},
    {"magnetic_fourier", 10, 0, kMagneticAtomsDialog,
     [] {
       moments({1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.25f});
       job::Atom(1).N_t = 1;
       job::Atom(2).N_t = 3;
       for (std::size_t s = 12; s < 18; ++s) job::Atom(2).P[s] = 0.001f * static_cast<float>(s - 11);
     },
     [](std::vector<ui::UserEdit>& e) {
       text(e, kMagneticAtomsGrid, 1, 5, "0.05000");
       text(e, kMagneticAtomsMomentGrid, 2, 3, "0.50000");
       // Row 1 is atom 2, the one given N_t 3. Column 11 is its sixth value, index 12 + 5 = 17,
       // which held 0.006.
       text(e, kMagneticAtomsAnisoGrid, 1, 11, "0.00900");
     },
     [] {
       EXPECT_FLOAT_EQ(job::Atom(2).P[6], 0.5f);
       EXPECT_FLOAT_EQ(job::Atom(2).P[17], 0.009f);
     }},
    {"magnetic_deppar", 15, 0, kMagneticDepParDialog,
     [] {
       moments({1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.25f});
       job::Atom(1).N_t = 1;
       job::Atom(2).N_t = 1;
       job::Atom(2).Nki = 1;
       job::Atom(2).Dep[0] = 1;
       job::Atom(2).Dvek[0] = 1;
       // Indexes 18 to 24 get 0.1 to 0.7, all different, so a value landing in a wrong slot is
       // noticed.
       for (std::size_t s = 18; s < 25; ++s) job::Atom(2).P[s] = 0.1f * static_cast<float>(s - 17);
     },
     [](std::vector<ui::UserEdit>& e) {
       text(e, kDepParAtomsGrid, 2, 9, "0.40000");
       text(e, kDepParMomentGrid, 1, 1, "2.00000");
       // Row 1 is atom 2, the one with Nki 1; column 3 is its second value, index 19, which held
       // 0.2.
       text(e, kDepParGroupGrid, 1, 3, "0.66000");
     },
     [] {
       EXPECT_FLOAT_EQ(job::Atom(2).P[2], 0.4f);
       EXPECT_FLOAT_EQ(job::Atom(1).P[5], 2.0f);
       EXPECT_FLOAT_EQ(job::Atom(2).P[19], 0.66f);
     }},
};

// Every case runs through the three tests above; the suffix must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Atoms_Kind_Test, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Kind_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace editor::dialogs::test
