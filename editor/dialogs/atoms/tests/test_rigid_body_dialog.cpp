// The rigid-body atoms dialog 167 driven headless: labels sorted into free
// atoms and blocks, the fixture job's grids against a golden transcript,
// OK, save and read-back in both layouts of the blocks' atoms, Cancel, the
// bulk buttons, and the refusals (unreadable cells, names, a full table).
#include <cmath>
#include <filesystem>
#include <fstream>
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

constexpr int kRigidProbe = 8485;  // an expose message of no window: the tests act inside the open dialog

// ---------------------------------------------------------------------------
// The stem and number of a label.
// ---------------------------------------------------------------------------
struct Label_Case {
  const char* label;
  const char* stem;
  int number;
};
void PrintTo(const Label_Case& c, std::ostream* os) { *os << '"' << c.label << '"'; }
class Rigid_Label_Split : public ::testing::TestWithParam<Label_Case> {};

TEST_P(Rigid_Label_Split, StemAndTrailingNumber) {
  std::string stem = "junk";
  int number = -7;
  Split_Rigid_Label(GetParam().label, stem, number);
  EXPECT_EQ(stem, GetParam().stem);
  EXPECT_EQ(number, GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Labels, Rigid_Label_Split,
                         ::testing::Values(Label_Case{"O", "O", 0}, Label_Case{"C1    ", "C", 1},
                                           Label_Case{"C12", "C", 12}, Label_Case{"Cp2", "Cp", 2},
                                           Label_Case{"Abc1", "Abc", 1}, Label_Case{"Abcde9", "Abcde", 9},
                                           Label_Case{"C1A", "C1A", 0}, Label_Case{"O0", "O", 0},
                                           Label_Case{"12", "", 0}, Label_Case{"", "", 0}),
                         [](const ::testing::TestParamInfo<Label_Case>& i) {
                           std::string n = std::string("L") + i.param.label;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n + "_" + std::to_string(i.index);
                         });

// ---------------------------------------------------------------------------
// Sessions on the fixture job (phase 1: O, C1, C2, C3, N1, N2; phase 2 two
// free atoms of an ordinary phase).
// ---------------------------------------------------------------------------
class Rigid_Body_Test : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Register_Atoms_Dialogs();
    for (const auto& e : fs::directory_iterator(std::string(TAVELOX_TEST_DATA) + "/rigid_body"))
      fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
    open_editor();
    load("rigid_body");
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
    ASSERT_EQ(job::Phase(1).Nat, 6);
  }
  void TearDown() override {
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
  static std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void save(const std::string& path) {
    std::string text;
    ASSERT_TRUE(Write_Job_File(path, text)) << text;
  }
  void edit(int widget, int row, int column, ui::FieldValue v) { backend_.push_edit({widget, row, column, std::move(v)}); }
  void press(int button) { backend_.push_event(ui::Message::push_button(kRigidBodyDialog, button)); }
  void probe() { backend_.push_event(ui::Message::expose(kRigidProbe)); }
  // Steps run one by one at each probe while the dialog is open.
  void steps(std::vector<std::function<void()>> s) {
    auto list = std::make_shared<std::vector<std::function<void()>>>(std::move(s));
    auto next = std::make_shared<std::size_t>(0);
    Dialog_Message_Observer() = [list, next](int, const ui::Message& m) {
      if (m.type == ui::MessageType::Expose && m.window == kRigidProbe && *next < list->size()) (*list)[(*next)++]();
    };
    probe();
  }
  void tick_zmatrix(bool on) {
    if (const std::optional<ui::Message> change = ui::modeless_user_change(kRigidBodyDialog, kZMatrixBox, on))
      backend_.push_event(*change);
  }
  static const ui::GridCell& cell(int grid, int column, int row) {
    return ui::find_widget(grid)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  static std::string text(int grid, int column, int row) {
    const std::string t = cell(grid, column, row).text;
    const std::size_t b = t.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : t.substr(b, t.find_last_not_of(' ') - b + 1);
  }
};

// What the grids show of the blocks: names with counts, and the free labels.
struct Shown {
  std::vector<std::string> free;
  std::vector<std::string> blocks;  // "name:count"
  std::vector<std::string> internal_labels;
  bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "free";
  for (const std::string& f : s.free) *os << ' ' << f;
  *os << "; blocks";
  for (const std::string& b : s.blocks) *os << ' ' << b;
  *os << "; rows";
  for (const std::string& l : s.internal_labels) *os << " '" << l << "'";
}

Shown shown_now() {
  Shown s;
  const ui::Widget* f = ui::find_widget(kFreeAtomGrid);
  if (f != nullptr && f->enabled)
    for (int r = 1; r <= f->rows(); ++r) {
      std::string t = f->cells[static_cast<std::size_t>(r - 1)][0].text;
      s.free.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
    }
  const ui::Widget* b = ui::find_widget(kBlockGrid);
  if (b != nullptr && b->enabled)
    for (int r = 1; r <= b->rows(); ++r) {
      std::string t = b->cells[static_cast<std::size_t>(r - 1)][0].text;
      s.blocks.push_back(t.substr(0, t.find_last_not_of(' ') + 1) + ":" + b->cells[static_cast<std::size_t>(r - 1)][1].text);
    }
  const ui::Widget* i = ui::find_widget(kBlockAtomGrid);
  if (i != nullptr && i->enabled) s.internal_labels = i->row_labels;
  return s;
}

// The items the control file holds of each atom of phase 1.
struct Atom_Items {
  std::string label, species;
  std::vector<float> p, c;
  int nt = 0, mag = 0, vek = 0;
};
bool operator==(const Atom_Items& a, const Atom_Items& b) {
  if (a.label != b.label || a.species != b.species || a.nt != b.nt || a.mag != b.mag || a.vek != b.vek) return false;
  if (a.p.size() != b.p.size() || a.c.size() != b.c.size()) return false;
  for (std::size_t k = 0; k < a.p.size(); ++k)
    if (std::fabs(a.p[k] - b.p[k]) > 1e-4f) return false;
  // A code ticked in the dialog (1) gets its parameter number at the save:
  // the same multiplier, refined on both sides; numbered codes stay as
  // they are.
  for (std::size_t k = 0; k < a.c.size(); ++k) {
    const float x = a.c[k], y = b.c[k];
    if ((std::fabs(x) >= 10.0f) == (std::fabs(y) >= 10.0f)) {
      if (std::fabs(x - y) > 1e-4f) return false;
    } else if (std::fabs(std::fmod(x, 10.0f) - std::fmod(y, 10.0f)) > 1e-4f) {
      return false;
    }
  }
  return true;
}
void PrintTo(const Atom_Items& a, std::ostream* os) {
  *os << '"' << a.label << "\" \"" << a.species << "\" N_t " << a.nt << " kind " << a.mag << " deg " << a.vek << " P";
  for (float v : a.p) *os << ' ' << v;
  *os << " C";
  for (float v : a.c) *os << ' ' << v;
}

std::vector<Atom_Items> phase_atoms(int phase) {
  int first = 0;
  for (int k = 1; k < phase; ++k) first += job::Phase(k).Nat;
  std::vector<Atom_Items> out;
  for (int r = 1; r <= job::Phase(phase).Nat; ++r) {
    const job::Atom_Record& a = job::Atom(first + r);
    Atom_Items i{std::string(a.Label.trimmed()), std::string(a.Species.trimmed()), {}, {}, a.N_t, a.Mag, a.Vek};
    for (std::size_t s = 0; s < 16; ++s) i.p.push_back(a.P[s]);
    for (std::size_t s = 0; s < 15; ++s) i.c.push_back(a.C[s]);
    out.push_back(i);
  }
  return out;
}

TEST_F(Rigid_Body_Test, FixtureOpensAsOneFreeAtomAndTwoBlocks) {
  Shown got;
  std::vector<std::string> values;
  steps({[&] {
    got = shown_now();
    // Block C's origin and angles, and C3's internal coordinates and B.
    for (int c : {3, 5, 7, 9, 11, 13}) values.push_back(text(kBlockGrid, c, 1));
    for (int c : {2, 4, 6, 8, 10}) values.push_back(text(kBlockAtomGrid, c, 3));
    press(ui::kButtonCancel);
  }});
  Rigid_Body_Atoms_Dialog(1);
  const Shown want{{"O"}, {"C:3", "N:2"}, {"#1  ", "#1  ", "#1  ", "#2  ", "#2  "}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(values, (std::vector<std::string>{"0.12500", "0.25000", "0.37500", "30.00000", "45.00000", "60.00000",
                                               "1.45000", "1.91000", "0.00000", "1.30000", "0.50000"}));
}

// The session of the fixture: every value with its colour and box, the
// captions and read-only cells, the Z-matrix layout and OK, against a
// transcript checked by hand (EDITOR_DIALOGS_WRITE_GOLDEN rewrites it).
TEST_F(Rigid_Body_Test, SessionMatchesItsGoldenTranscript) {
  backend_.clear_transcript();
  steps({[&] {
           tick_zmatrix(true);
           probe();
         },
         [&] {
           edit(kBlockAtomGrid, 3, 8, std::string("1"));
           press(ui::kButtonOk);
         }});
  Rigid_Body_Atoms_Dialog(1);
  const std::string got = backend_.transcript_text();
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/rigid_body_session.golden";
  if (std::getenv("EDITOR_DIALOGS_WRITE_GOLDEN") != nullptr) std::ofstream(golden) << got;
  std::ifstream in(golden);
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, want);
  EXPECT_FLOAT_EQ(job::Atom(4).P[5], 1.0f);
}

// OK with edits, save, read back: the job's atoms item by item, and at the
// next opening the same free atom and blocks, in both layouts.
struct Layout_Case {
  const char* name;
  bool zmatrix;
};
void PrintTo(const Layout_Case& c, std::ostream* os) { *os << c.name; }
class Rigid_Body_Round_Trip : public Rigid_Body_Test, public ::testing::WithParamInterface<Layout_Case> {};

TEST_P(Rigid_Body_Round_Trip, OkSaveAndReadBackGiveTheEditedAtoms) {
  const bool z = GetParam().zmatrix;
  const int b = z ? 11 : 8, occ = z ? 13 : 10;
  const std::vector<Atom_Items> phase2 = phase_atoms(2);
  steps({[&] {
           if (z) tick_zmatrix(true);
           probe();
         },
         [&] {
           edit(kFreeAtomGrid, 1, 3, std::string("0.31000"));
           edit(kBlockGrid, 1, 3, std::string("0.20000"));   // X0 of block C
           edit(kBlockGrid, 2, 10, true);                     // THETA of block N refined
           edit(kBlockAtomGrid, 5, b, std::string("1.50000"));  // B of N2
           edit(kBlockAtomGrid, 2, occ, std::string("0.75000"));  // Occ of C2
           edit(kBlockAtomGrid, 4, 2, std::string("0.11000"));  // first internal coordinate of N1
           if (z) edit(kBlockAtomGrid, 3, 8, std::string("1"));               // C3 now bound to C1
           press(ui::kButtonOk);
         }});
  Rigid_Body_Atoms_Dialog(1);
  ASSERT_EQ(job::Phase(1).Nat, 6) << backend_.transcript_text();
  const std::vector<Atom_Items> edited = phase_atoms(1);
  std::vector<std::string> labels;
  for (const Atom_Items& a : edited) labels.push_back(a.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"O", "C1", "C2", "C3", "N1", "N2"}));
  EXPECT_FLOAT_EQ(job::Atom(1).P[0], 0.31f);
  EXPECT_FLOAT_EQ(job::Atom(2).P[11], 0.2f);   // X0 on the first atom of C
  EXPECT_FLOAT_EQ(job::Atom(2).P[5], 4.0f);    // its kind stays
  EXPECT_FLOAT_EQ(job::Atom(2).P[6], 30.0f);   // THETA
  EXPECT_FLOAT_EQ(job::Atom(3).P[4], 0.75f);
  EXPECT_FLOAT_EQ(job::Atom(3).P[5], 1.0f);    // C2's connectivity kept
  EXPECT_FLOAT_EQ(job::Atom(4).P[5], z ? 1.0f : 2.0f);
  EXPECT_FLOAT_EQ(job::Atom(4).P[6], 1.0f);
  EXPECT_FLOAT_EQ(job::Atom(4).P[3], 1.3f);    // C3's B, not its N1
  EXPECT_FLOAT_EQ(job::Atom(6).P[3], 1.5f);
  EXPECT_FLOAT_EQ(job::Atom(5).P[8], 0.11f);
  EXPECT_FLOAT_EQ(job::Atom(5).C[6], 1.0f);    // THETA of N ticked: code 1
  EXPECT_EQ(phase_atoms(2), phase2);
  save("saved.vmf");
  fs::copy_file("saved.vmf", "again.vmf");
  load("again");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text() << bytes("saved.vmf");
  EXPECT_EQ(phase_atoms(1), edited) << bytes("saved.vmf");
  EXPECT_EQ(phase_atoms(2), phase2);
  Shown again;
  steps({[&] {
    again = shown_now();
    press(ui::kButtonCancel);
  }});
  Rigid_Body_Atoms_Dialog(1);
  EXPECT_EQ(again, (Shown{{"O"}, {"C:3", "N:2"}, {"#1  ", "#1  ", "#1  ", "#2  ", "#2  "}}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Rigid_Body_Round_Trip,
                         ::testing::Values(Layout_Case{"Cartesian", false}, Layout_Case{"ZMatrix", true}),
                         [](const ::testing::TestParamInfo<Layout_Case>& i) { return std::string(i.param.name); });

// Blocks renamed to a two-letter and a three-letter name come back as
// blocks: Cp (Cp1 .. Cp3) and Abc (Abc1, Abc2).
TEST_F(Rigid_Body_Test, TwoAndThreeLetterBlockNamesRoundTrip) {
  edit(kBlockGrid, 1, 1, std::string("Cp"));
  edit(kBlockGrid, 2, 1, std::string("Abc"));
  press(ui::kButtonOk);
  Rigid_Body_Atoms_Dialog(1);
  std::vector<std::string> labels;
  for (const Atom_Items& a : phase_atoms(1)) labels.push_back(a.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"O", "Cp1", "Cp2", "Cp3", "Abc1", "Abc2"}));
  save("saved.vmf");
  fs::copy_file("saved.vmf", "again.vmf");
  load("again");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  Shown again;
  steps({[&] {
    again = shown_now();
    press(ui::kButtonCancel);
  }});
  Rigid_Body_Atoms_Dialog(1);
  EXPECT_EQ(again, (Shown{{"O"}, {"Cp:3", "Abc:2"}, {"#1  ", "#1  ", "#1  ", "#2  ", "#2  "}}));
}

TEST_F(Rigid_Body_Test, CancelLeavesTheSavedFileByteForByte) {
  save("before.vmf");
  steps({[&] {
           tick_zmatrix(true);
           probe();
         },
         [&] {
           edit(kFreeAtomSpin, 0, 0, 2);
           edit(kBlockGrid, 1, 3, std::string("0.77777"));
           edit(kBlockAtomGrid, 3, 8, std::string("1"));
           press(1343);
           press(1269);
           press(ui::kButtonCancel);
         }});
  Rigid_Body_Atoms_Dialog(1);
  save("after.vmf");
  EXPECT_EQ(bytes("after.vmf"), bytes("before.vmf"));
}

// The bulk buttons by layout: which boxes of the three grids are ticked.
struct Bulk_Case {
  const char* name;
  bool zmatrix;
  int button;
  std::vector<int> free_ticked, block_ticked, internal_ticked;  // columns of the value cells ticked in every row
};
void PrintTo(const Bulk_Case& c, std::ostream* os) { *os << c.name; }
class Rigid_Body_Bulk : public Rigid_Body_Test, public ::testing::WithParamInterface<Bulk_Case> {};

TEST_P(Rigid_Body_Bulk, ButtonsTickTheirColumns) {
  const Bulk_Case& c = GetParam();
  std::vector<int> free, block, internal;
  auto ticked_everywhere = [](int grid, std::vector<int>& out) {
    const ui::Widget* w = ui::find_widget(grid);
    for (int col = 1; col < static_cast<int>(w->columns.size()); ++col) {
      if (w->columns[static_cast<std::size_t>(col)].kind != ui::CellKind::CheckBox) continue;
      bool all = w->rows() > 0;
      for (int r = 1; r <= w->rows(); ++r) all = all && cell(grid, col + 1, r).checked;
      if (all) out.push_back(col);
    }
  };
  steps({[&] {
           if (c.zmatrix) tick_zmatrix(true);
           press(1343);  // first everything fixed
           press(c.button);
           probe();
         },
         [&] {
           ticked_everywhere(kFreeAtomGrid, free);
           ticked_everywhere(kBlockGrid, block);
           ticked_everywhere(kBlockAtomGrid, internal);
           press(ui::kButtonCancel);
         }});
  Rigid_Body_Atoms_Dialog(1);
  EXPECT_EQ(free, c.free_ticked);
  EXPECT_EQ(block, c.block_ticked);
  EXPECT_EQ(internal, c.internal_ticked);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Rigid_Body_Bulk,
    ::testing::Values(Bulk_Case{"PositionsCartesian", false, 1269, {3, 5, 7}, {3, 5, 7, 9, 11, 13}, {2, 4, 6}},
                      Bulk_Case{"PositionsZMatrix", true, 1269, {3, 5, 7}, {3, 5, 7, 9, 11, 13}, {2, 4, 6}},
                      Bulk_Case{"BisoCartesian", false, 1509, {9}, {}, {8}},
                      Bulk_Case{"BisoZMatrix", true, 1509, {9}, {}, {11}},
                      Bulk_Case{"FixAllCartesian", false, 1343, {}, {}, {}},
                      Bulk_Case{"FixAllZMatrix", true, 1343, {}, {}, {}}),
    [](const ::testing::TestParamInfo<Bulk_Case>& i) { return std::string(i.param.name); });

// The Z-matrix layout: its captions, and the connectivity cells of a
// block's first atom read-only and empty.
TEST_F(Rigid_Body_Test, ZMatrixLayoutCaptionsAndConnectivity) {
  std::vector<std::string> captions;
  std::vector<std::string> n_of_c3, n_of_c1;
  bool first_read_only = false, further_editable = false;
  steps({[&] {
           tick_zmatrix(true);
           probe();
         },
         [&] {
           for (const ui::GridColumn& col : ui::find_widget(kBlockAtomGrid)->columns)
             if (col.kind != ui::CellKind::CheckBox) captions.push_back(col.caption);
           for (int k = 8; k <= 10; ++k) {
             n_of_c3.push_back(text(kBlockAtomGrid, k, 3));
             n_of_c1.push_back(text(kBlockAtomGrid, k, 1));
           }
           first_read_only = cell(kBlockAtomGrid, 8, 1).read_only && cell(kBlockAtomGrid, 10, 4).read_only;
           further_editable = !cell(kBlockAtomGrid, 8, 2).read_only && !cell(kBlockAtomGrid, 10, 5).read_only;
           press(ui::kButtonCancel);
         }});
  Rigid_Body_Atoms_Dialog(1);
  EXPECT_EQ(captions, (std::vector<std::string>{"Type", "Distance", "Angle", "Torsion", "N1", "N2", "N3", "B", "Occ"}));
  EXPECT_EQ(n_of_c3, (std::vector<std::string>{"2", "1", "0"}));
  EXPECT_EQ(n_of_c1, (std::vector<std::string>{"", "", ""}));
  EXPECT_TRUE(first_read_only);
  EXPECT_TRUE(further_editable);
}

// Refusals at OK: the message is shown, nothing is stored and the dialog
// stays open (Cancel closes it).
struct Refusal_Case {
  const char* name;
  int widget, row, column;
  ui::FieldValue value;
  const char* message;
};
void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << c.name; }
class Rigid_Body_Refusal : public Rigid_Body_Test, public ::testing::WithParamInterface<Refusal_Case> {};

TEST_P(Rigid_Body_Refusal, MessageAndNothingStored) {
  const Refusal_Case& c = GetParam();
  const std::vector<Atom_Items> before = phase_atoms(1);
  edit(c.widget, c.row, c.column, c.value);
  press(ui::kButtonOk);
  press(ui::kButtonCancel);
  Rigid_Body_Atoms_Dialog(1);
  EXPECT_FALSE(transcript_with(c.message).empty()) << backend_.transcript_text();
  EXPECT_EQ(phase_atoms(1), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rigid_Body_Refusal,
    ::testing::Values(
        Refusal_Case{"EmptyFreeCell", kFreeAtomGrid, 1, 5, std::string(""), "Some Cells are undefined in free atoms area"},
        Refusal_Case{"EmptyBlockCell", kBlockGrid, 2, 9, std::string(""), "Some Cells are undefined in ridig blocks area"},
        Refusal_Case{"EmptyInternalCell", kBlockAtomGrid, 4, 10, std::string(""),
                     "Some Cells are undefined in ridig blocks area"},
        Refusal_Case{"NameEndingInADigit", kBlockGrid, 1, 1, std::string("C7"), "its name must end in a letter"},
        Refusal_Case{"FreeLabelReadAsABlockAtom", kFreeAtomGrid, 1, 1, std::string("O2"),
                     "is read as an atom of a rigid block"}),
    [](const ::testing::TestParamInfo<Refusal_Case>& i) { return std::string(i.param.name); });

// A free atom more than the table of 830 atoms holds: the message, and
// neither phase changes.
TEST_F(Rigid_Body_Test, FullAtomTableShowsTheMessageAndWritesNothing) {
  job::Phase(2).Nat = job::kMaxAtoms - 6;
  const std::vector<Atom_Items> before = phase_atoms(1);
  edit(kFreeAtomSpin, 0, 0, 2);
  for (int c = 1; c <= 11; c += 2) edit(kFreeAtomGrid, 2, c, c == 1 ? ui::FieldValue(std::string("O")) : ui::FieldValue(std::string("0.5")));
  edit(kFreeAtomGrid, 2, 2, std::string("O"));
  press(ui::kButtonOk);
  press(ui::kButtonCancel);
  Rigid_Body_Atoms_Dialog(1);
  EXPECT_FALSE(transcript_with("The table of atoms is full").empty()) << backend_.transcript_text();
  EXPECT_EQ(job::Phase(1).Nat, 6);
  EXPECT_EQ(job::Phase(2).Nat, job::kMaxAtoms - 6);
  EXPECT_EQ(phase_atoms(1), before);
}

// ---------------------------------------------------------------------------
// Jobs made in place: how labels sort into free atoms and blocks.
// ---------------------------------------------------------------------------
struct Sort_Case {
  const char* name;
  std::vector<const char*> labels;
  Shown shown;
};
void PrintTo(const Sort_Case& c, std::ostream* os) { *os << c.name; }
class Rigid_Body_Sort : public Rigid_Body_Test, public ::testing::WithParamInterface<Sort_Case> {};

TEST_P(Rigid_Body_Sort, LabelsGiveFreeAtomsAndBlocks) {
  const Sort_Case& c = GetParam();
  job::Phase(2).Nat = 0;
  job::Phase(1).Nat = static_cast<int>(c.labels.size());
  for (std::size_t k = 0; k < c.labels.size(); ++k) {
    job::Atom(static_cast<int>(k) + 1) = job::Atom_Record{};
    job::Atom(static_cast<int>(k) + 1).Label = c.labels[k];
  }
  Shown got;
  steps({[&] {
    got = shown_now();
    press(ui::kButtonCancel);
  }});
  Rigid_Body_Atoms_Dialog(1);
  EXPECT_EQ(got, c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, Rigid_Body_Sort,
    ::testing::Values(
        Sort_Case{"ThreeLetterBlock", {"Abc1", "Abc2", "Abc3", "O"}, {{"O"}, {"Abc:3"}, {"#1  ", "#1  ", "#1  "}}},
        // A label holding another block's name is not taken by it.
        Sort_Case{"NamesInsideOthers", {"C1", "Cp1", "C2", "Cp2", "Cpx1"},
                  {{}, {"C:2", "Cp:2", "Cpx:1"}, {"#1  ", "#1  ", "#2  ", "#2  ", "#3  "}}},
        // Two blocks of one name: each atom joins the last one opened.
        Sort_Case{"SameNameTwice", {"C1", "C2", "C1", "C2", "C3"}, {{}, {"C:2", "C:3"}, {"#1  ", "#1  ", "#2  ", "#2  ", "#2  "}}},
        // A further atom with no block of its name stays free, as does a
        // label whose number does not end it.
        Sort_Case{"OrphansStayFree", {"N2", "C1A", "C1", "Q3"}, {{"N2", "C1A", "Q3"}, {"C:1"}, {"#1  "}}},
        Sort_Case{"FreeAfterBlock", {"C1", "C2", "O", "Zn"}, {{"O", "Zn"}, {"C:2"}, {"#1  ", "#1  "}}},
        Sort_Case{"NoBlocks", {"O", "Zn"}, {{"O", "Zn"}, {}, {}}}),
    [](const ::testing::TestParamInfo<Sort_Case>& i) { return std::string(i.param.name); });

// A phase without blocks cannot gain one: the block spin is greyed.
TEST_F(Rigid_Body_Test, PhaseWithoutBlocksHasTheBlockSpinGreyed) {
  job::Phase(1).Nat = 1;
  job::Atom(1).Label = "O";
  bool spin = true, box = true;
  steps({[&] {
    spin = ui::find_widget(kBlockSpin)->enabled;
    box = ui::modeless_dialog(kRigidBodyDialog)->enabled(kZMatrixBox).value_or(true);
    press(ui::kButtonCancel);
  }});
  Rigid_Body_Atoms_Dialog(1);
  EXPECT_FALSE(spin);
  EXPECT_FALSE(box);
}

// Raising the block count and typing a new block: its atoms are stored
// after the others' with the block's values on the first one.
TEST_F(Rigid_Body_Test, NewBlockTypedIsStoredAfterTheOthers) {
  edit(kBlockSpin, 0, 0, 3);
  edit(kBlockGrid, 3, 1, std::string("S"));
  edit(kBlockGrid, 3, 2, std::string("1"));
  for (int c = 3; c <= 13; c += 2) edit(kBlockGrid, 3, c, std::string("0.5"));
  edit(kBlockAtomGrid, 6, 1, std::string("S"));
  for (int c = 2; c <= 10; c += 2) edit(kBlockAtomGrid, 6, c, std::string("0.25"));
  press(ui::kButtonOk);
  Rigid_Body_Atoms_Dialog(1);
  ASSERT_EQ(job::Phase(1).Nat, 7) << backend_.transcript_text();
  EXPECT_EQ(job::Atom(7).Label.trimmed(), "S1");
  EXPECT_EQ(job::Atom(8).Label.trimmed(), "Zn");  // phase 2 moved along
  EXPECT_FLOAT_EQ(job::Atom(7).P[11], 0.5f);
  EXPECT_FLOAT_EQ(job::Atom(7).P[3], 0.25f);
}

// In the Z-matrix layout a third atom typed into block N: its row comes
// with connectivity cells of its own, the rows of block C keep theirs, and
// OK stores N3 after N2 with what was typed.
TEST_F(Rigid_Body_Test, ZMatrixAtomAddedToABlockKeepsTheOthersConnectivity) {
  std::vector<std::string> n_of_c3, n_of_new;
  steps({[&] {
           tick_zmatrix(true);
           probe();
         },
         [&] {
           edit(kBlockGrid, 2, 2, std::string("3"));
           probe();
         },
         [&] {
           for (int k = 8; k <= 10; ++k) {
             n_of_c3.push_back(text(kBlockAtomGrid, k, 3));
             n_of_new.push_back(text(kBlockAtomGrid, k, 6));
           }
           edit(kBlockAtomGrid, 6, 1, std::string("N"));
           for (int c : {2, 4, 6, 11, 13}) edit(kBlockAtomGrid, 6, c, std::string("0.35"));
           edit(kBlockAtomGrid, 6, 8, std::string("2"));
           edit(kBlockAtomGrid, 6, 9, std::string("1"));
           press(ui::kButtonOk);
         }});
  Rigid_Body_Atoms_Dialog(1);
  EXPECT_EQ(n_of_c3, (std::vector<std::string>{"2", "1", "0"}));
  EXPECT_EQ(n_of_new, (std::vector<std::string>{"0", "0", "0"}));
  ASSERT_EQ(job::Phase(1).Nat, 7) << backend_.transcript_text();
  EXPECT_EQ(job::Atom(7).Label.trimmed(), "N3");
  EXPECT_FLOAT_EQ(job::Atom(7).P[3], 0.35f);
  EXPECT_FLOAT_EQ(job::Atom(7).P[5], 2.0f);
  EXPECT_FLOAT_EQ(job::Atom(7).P[6], 1.0f);
  EXPECT_FLOAT_EQ(job::Atom(4).P[5], 2.0f);  // C3 unchanged
  EXPECT_FLOAT_EQ(job::Atom(6).P[3], 0.95f);  // N2 unchanged
}

}  // namespace
}  // namespace editor::dialogs::test
