// The atoms dialog on a shipped two-phase job: an OK with edits and a new
// atom reaches the written control file and comes back item by item with
// the reader; a Cancel leaves the written file byte for byte as it was.
#include <fstream>
#include <ostream>
#include <iterator>
#include <vector>

#include "editor/dialogs/atoms/atoms_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "editor/tests/test_editor_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

class Atoms_Save_Test : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Register_Atoms_Dialogs();
    copy_example("two_phases");
    open_editor();
    load("two_phases");
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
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
  // Spins and grids go through the same call; a spin has no cells and takes row and column 0.
  void edit(int widget, int row, int column, ui::FieldValue v) { backend_.push_edit({widget, row, column, std::move(v)}); }
};

// refined holds whether a code is set, not the code itself, since the save gives a newly ticked
// code its number.
struct Atom_Items {
  std::string label, species;
  std::vector<float> values;
  std::vector<bool> refined;
  int nt = 0;
  // Compares the floats exactly, so each value has to survive the write and the read unchanged.
  bool operator==(const Atom_Items&) const = default;
};
void PrintTo(const Atom_Items& a, std::ostream* os) {
  *os << '"' << a.label << "\" \"" << a.species << "\" N_t " << a.nt;
  for (std::size_t s = 0; s < a.values.size(); ++s) *os << ' ' << a.values[s] << (a.refined[s] ? "*" : "");
}

std::vector<Atom_Items> atoms_of_job() {
  std::vector<Atom_Items> out;
  // Runs on across the phases, whose atoms follow each other in one table.
  int g = 0;
  for (int k = 1; k <= job::Job().Control.Nph; ++k)
    for (int r = 1; r <= job::Phase(k).Nat; ++r) {
      const job::Atom_Record& a = job::Atom(++g);
      Atom_Items i{std::string(a.Label.trimmed()), std::string(a.Species.trimmed()), {}, {}, a.N_t};
      for (int s = 0; s < 5; ++s) {
        i.values.push_back(a.P[static_cast<std::size_t>(s)]);
        // A code of 0 counts as fixed; 1 and 21 both count as refined.
        i.refined.push_back(std::fabs(a.C[static_cast<std::size_t>(s)]) >= 0.001f);
      }
      out.push_back(i);
    }
  return out;
}

TEST_F(Atoms_Save_Test, OkWithANewAtomIsWrittenAndReadBack) {
  ASSERT_EQ(job::Phase(1).Nat, 2);
  // Atom 3 is phase 2's first while phase 1 has two atoms; the new atom must push it to 4, not
  // overwrite it.
  const std::string phase2_label = std::string(job::Atom(3).Label.trimmed());
  // Has to come first: it creates row 3, which the edits below fill.
  edit(kAtomCountSpin, 0, 0, 3);
  edit(kAtomGrid, 3, 1, std::string("O9"));
  edit(kAtomGrid, 3, 2, std::string("O"));
  const std::vector<std::string> values = {"0.12340", "0.34560", "0.45670", "0.80000", "0.50000"};
  // Values are in columns 3, 5, 7, 9 and 11, each with its box in the next column: s = 3 types
  // 0.80000 into column 9, checked at the end as P[3].
  for (int s = 0; s < 5; ++s) edit(kAtomGrid, 3, 3 + 2 * s, values[static_cast<std::size_t>(s)]);
  edit(kAtomGrid, 3, 4, true);  // x of the new atom refined
  edit(kAtomGrid, 3, 13, 1);
  edit(kAtomGrid, 1, 3, std::string("0.01000"));
  backend_.push_event(ui::Message::push_button(kAtomsDialog, ui::kButtonOk));
  Atoms_Dialog(1);
  ASSERT_EQ(job::Phase(1).Nat, 3) << backend_.transcript_text();
  EXPECT_EQ(std::string(job::Atom(4).Label.trimmed()), phase2_label);
  // Taken before the load below, which replaces the job in memory.
  const std::vector<Atom_Items> edited = atoms_of_job();
  save("saved.vmf");
  std::filesystem::copy_file("saved.vmf", "again.vmf");
  // Copied before the load, so the file is kept even when reading it back fails.
  if (const char* keep = std::getenv("EDITOR_ATOMS_KEEP")) std::filesystem::copy_file("saved.vmf", keep, std::filesystem::copy_options::overwrite_existing);
  load("again");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  EXPECT_EQ(job::Phase(1).Nat, 3);
  EXPECT_EQ(atoms_of_job(), edited);
  EXPECT_FLOAT_EQ(job::Atom(1).P[0], 0.01f);
  EXPECT_FLOAT_EQ(job::Atom(3).P[3], 0.8f);
}

TEST_F(Atoms_Save_Test, CancelLeavesTheSavedFileByteForByte) {
  save("before.vmf");
  // Dropping to one atom and changing a cell and its box gives Cancel a count, a value and a code
  // to discard.
  edit(kAtomCountSpin, 0, 0, 1);
  edit(kAtomGrid, 1, 3, std::string("0.77777"));
  edit(kAtomGrid, 1, 4, true);
  backend_.push_event(ui::Message::push_button(kAtomsDialog, 1343));
  backend_.push_event(ui::Message::push_button(kAtomsDialog, ui::kButtonCancel));
  Atoms_Dialog(1);
  save("after.vmf");
  EXPECT_EQ(bytes("after.vmf"), bytes("before.vmf"));
  EXPECT_EQ(job::Phase(1).Nat, 2);
}

}  // namespace
}  // namespace editor::dialogs::test
