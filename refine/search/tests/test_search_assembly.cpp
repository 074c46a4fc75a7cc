// The core's one assembly: after Install_Refinement_Core no member of the
// cycle services, the set-up services or the final-writing hooks is empty,
// and each member emptied again is the one Missing_Core_Services names (a
// table of every member, emptied here by hand). The run reset: every reset
// routine that a header of refine/ declares is either registered with
// job::Reset_Run under its name or kept out for a stated reason (the table
// below; a new module's reset that is in neither fails), every object a
// source keeps between calls is cleared by a registered reset or is
// explained as not the job's, and no per-job value is held per thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/data/data_corrections.h"
#include "refine/data/data_patterns.h"
#include "refine/integrated/integrated.h"
#include "refine/job/job_data.h"
#include "refine/job/job_resolution.h"
#include "refine/job/job_run_files.h"
#include "refine/job/job_run_reset.h"
#include "refine/names/names.h"
#include "refine/pattern/pattern.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/reflections/reflections_laue.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/results/results_cif.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_magnetic.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_modes.h"
#include "refine/scattering/scattering_modulated.h"
#include "refine/search/search.h"
#include "refine/search/search_anneal.h"
#include "refine/search/search_anneal_internal.h"
#include "refine/search/search_assembly.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_run.h"

namespace refine::search {
namespace {

// Puts a blank before each entry, so the result can follow a message text directly: "a" and "b"
// give " a b", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += " " + x;
  return s;
}

// The services and hooks are process-wide records that the tests change in place. SetUp copies the
// three records and then installs the core, so each test starts from a full assembly whatever ran
// before it, and TearDown writes the copies back.
class Core_Assembly : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copies must be taken before the install. Taken after it, they would hold the installed
    // members, and TearDown could not bring back the state the test found.
    cycle_ = cycle::Cycle_Services();
    setup_ = setup::Services();
    final_ = results::Final_Writers();
    Install_Refinement_Core();
  }
  // gtest runs this after a failed expectation too, so a member a test has set to null does not
  // reach the tests that follow.
  void TearDown() override {
    cycle::Cycle_Services() = cycle_;
    setup::Services() = setup_;
    results::Final_Writers() = final_;
    // No copy of this setting is kept in SetUp, so it is set to null here and not put back to an
    // earlier value.
    cycle::Set_Thermal_Ellipsoids(nullptr);
  }

 private:
  // Held by value and not as references: a reference would follow the tests' changes and leave
  // nothing to restore.
  cycle::Cycle_Services_Type cycle_;
  setup::Setup_Services setup_;
  results::Final_Writer_Hooks final_;
};

TEST_F(Core_Assembly, LeavesNoServiceEmpty) {
  // The streamed part is evaluated only when the expectation fails, so the second call of
  // Missing_Core_Services serves the message alone.
  EXPECT_TRUE(Missing_Core_Services().empty()) << joined(Missing_Core_Services());
}

// Installing again puts back what was emptied.
TEST_F(Core_Assembly, InstallingAgainFillsWhatWasEmptied) {
  // The two cycle members and the one set-up member are set to null one by one; the final-writing
  // hooks go through their own clearing routine, so that routine is tested as well.
  cycle::Cycle_Services().Monte_Carlo_Search = nullptr;
  cycle::Cycle_Services().Write_QVB_Files = nullptr;
  setup::Services().Read_Laue_Intensities = nullptr;
  results::Clear_Final_Writer_Hooks();
  // The count is 1 + 1 + 1 for the members set to null above, plus the 3 final-writing hooks:
  // Write_QVB_Files, SX_Reflection_List and Laue_Reflection_List. Write_QVB_Files exists both as a
  // cycle service and as a final-writing hook, and the two count separately. A hook added to
  // Final_Writers and checked by Missing_Core_Services raises this number.
  EXPECT_EQ(Missing_Core_Services().size(), 6u) << joined(Missing_Core_Services());
  // This is the second install within the test, as SetUp has made the first. Installing therefore
  // has to be repeatable without a reset in between.
  Install_Refinement_Core();
  EXPECT_TRUE(Missing_Core_Services().empty()) << joined(Missing_Core_Services());
}

// One case of the parameterised test. The text in member has to equal, letter for letter, what
// Missing_Core_Services reports, because the test compares the strings; empty sets that same
// member to null in the live record.
struct Member_Case {
  const char* member;
  std::function<void()> empty;
};
// gtest finds this overload through the argument's namespace and uses it to show the parameter.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Member_Case& c, std::ostream* os) { *os << c.member; }

// Deriving from Core_Assembly gives each case its own SetUp and TearDown, so the member emptied by
// one case is filled again before the next.
class Core_Assembly_Member : public Core_Assembly, public ::testing::WithParamInterface<Member_Case> {};

TEST_P(Core_Assembly_Member, EmptiedMemberIsNamed) {
  // This calls the case's function object, which sets the member to null; it is not a query
  // whether something is empty.
  GetParam().empty();
  // The whole list is compared, not just searched for the name. A case fails if its member is not
  // reported, is reported under another name, or is reported together with a second one.
  EXPECT_EQ(Missing_Core_Services(), std::vector<std::string>{GetParam().member});
}

// The short accessors return references to the live records, so an assignment made through them
// changes what Missing_Core_Services looks at.
cycle::Cycle_Services_Type& cs() { return cycle::Cycle_Services(); }
// The enumerator's numeric value is the index into Routes, so the order of Pattern_Route and the
// order of that array have to agree.
cycle::Route_Functions& route(cycle::Pattern_Route r) { return cs().Routes[static_cast<std::size_t>(r)]; }
setup::Setup_Services& ss() { return setup::Services(); }
results::Final_Writer_Hooks& fw() { return results::Final_Writers(); }

// For the routes, one function of each listed route is emptied, so that Check, Terms and Sum each
// occur at least once and each of the five route names is seen in a report. The prefixes matter,
// since Write_QVB_Files, Laue_Reflection_List and Simulate_Flipping_Ratios each occur in two of
// the records. The lambdas capture nothing and fetch the record when they are called, so building
// this table at program start touches no service.
const std::vector<Member_Case> kMembers = {
    {"Cycle_Services.Routes[CW_General].Check", [] { route(cycle::Pattern_Route::CW_General).Check = nullptr; }},
    {"Cycle_Services.Routes[CW_Fast].Terms", [] { route(cycle::Pattern_Route::CW_Fast).Terms = nullptr; }},
    {"Cycle_Services.Routes[CW_TCH].Sum", [] { route(cycle::Pattern_Route::CW_TCH).Sum = nullptr; }},
    {"Cycle_Services.Routes[TOF].Sum", [] { route(cycle::Pattern_Route::TOF).Sum = nullptr; }},
    {"Cycle_Services.Routes[Energy].Terms", [] { route(cycle::Pattern_Route::Energy).Terms = nullptr; }},
    {"Cycle_Services.Final_Calculations_Output", [] { cs().Final_Calculations_Output = nullptr; }},
    {"Cycle_Services.Write_QVB_Files", [] { cs().Write_QVB_Files = nullptr; }},
    {"Cycle_Services.Simulated_Annealing_Run", [] { cs().Simulated_Annealing_Run = nullptr; }},
    {"Cycle_Services.Monte_Carlo_Search", [] { cs().Monte_Carlo_Search = nullptr; }},
    {"Cycle_Services.Laue_Reflection_List", [] { cs().Laue_Reflection_List = nullptr; }},
    {"Cycle_Services.Laue_Intensities_Calc", [] { cs().Laue_Intensities_Calc = nullptr; }},
    {"Cycle_Services.Laue_Intensities_Calc_Domains", [] { cs().Laue_Intensities_Calc_Domains = nullptr; }},
    {"Cycle_Services.Integrated_Intensities_Calc", [] { cs().Integrated_Intensities_Calc = nullptr; }},
    {"Cycle_Services.Integrated_Intensities_Calc_Domains", [] { cs().Integrated_Intensities_Calc_Domains = nullptr; }},
    {"Cycle_Services.Simulate_Flipping_Ratios", [] { cs().Simulate_Flipping_Ratios = nullptr; }},
    {"Cycle_Services.Simulate_SX_Intensities", [] { cs().Simulate_SX_Intensities = nullptr; }},
    {"Cycle_Services.Flipping_Ratio_Data", [] { cs().Flipping_Ratio_Data = nullptr; }},
    {"Cycle_Services.Phase_Intensity_Chi2", [] { cs().Phase_Intensity_Chi2 = nullptr; }},
    {"Setup_Services.Generate_Phase_Reflections", [] { ss().Generate_Phase_Reflections = nullptr; }},
    {"Setup_Services.Read_Phase_Reflections", [] { ss().Read_Phase_Reflections = nullptr; }},
    {"Setup_Services.Read_Integrated_Intensities", [] { ss().Read_Integrated_Intensities = nullptr; }},
    {"Setup_Services.Read_Laue_Intensities", [] { ss().Read_Laue_Intensities = nullptr; }},
    {"Setup_Services.Generate_Reflections_Dmin", [] { ss().Generate_Reflections_Dmin = nullptr; }},
    {"Setup_Services.Simulate_Flipping_Ratios", [] { ss().Simulate_Flipping_Ratios = nullptr; }},
    {"Setup_Services.Atom_Form_Factor_Value", [] { ss().Atom_Form_Factor_Value = nullptr; }},
    {"Setup_Services.Multipole_Form_Factor_Value", [] { ss().Multipole_Form_Factor_Value = nullptr; }},
    {"Setup_Services.Laue_Wavelength_Setup", [] { ss().Laue_Wavelength_Setup = nullptr; }},
    {"Final_Writers.Write_QVB_Files", [] { fw().Write_QVB_Files = nullptr; }},
    {"Final_Writers.SX_Reflection_List", [] { fw().SX_Reflection_List = nullptr; }},
    {"Final_Writers.Laue_Reflection_List", [] { fw().Laue_Reflection_List = nullptr; }},
};

// gtest refuses dots and brackets in a test name and needs the names to be unique. Dots and
// opening brackets become underscores and closing brackets are dropped, so
// "Cycle_Services.Routes[TOF].Sum" becomes "Cycle_Services_Routes_TOF_Sum". Two members that
// differ only in these characters would clash.
INSTANTIATE_TEST_SUITE_P(Every, Core_Assembly_Member, ::testing::ValuesIn(kMembers), [](const auto& p) {
  std::string n;
  for (const char c : std::string(p.param.member))
    if (c != ']') n += (c == '.' || c == '[') ? '_' : c;
  return n;
});

// ---------------------------------------------------------------------------
// The run reset's registry.
// ---------------------------------------------------------------------------

// The top of the source tree, from this program's data folder
// (refine/search/tests/data/search).
std::filesystem::path source_root() {
  // The five steps up from refine/search/tests/data/search pass data, tests, search and refine and
  // end at the top of the tree. The macro has to name the folder without a closing separator: with
  // one, the first parent_path would only remove the separator and the result would be refine
  // itself. Moving the data folder to another depth changes the count.
  std::filesystem::path p(TAVELOX_TEST_DATA);
  for (int k = 0; k < 5; ++k) p = p.parent_path();
  return p;
}

// Reads the file unchanged in one go. A file that cannot be opened gives an empty text and no
// error, so a scan simply finds no lines in it.
std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every source and header of the core's modules (not their tests or fuzz
// harnesses), relative to the top of the tree.
std::vector<std::string> core_files(const std::vector<std::string>& extensions) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  const fs::path root = source_root();
  // Two plain iterators, not a recursive one, reach exactly the files at refine/module/file.
  // Folders inside a module, such as its tests, are met as entries that are not regular files and
  // are passed over. If refine does not exist, the iterator throws and the calling test fails.
  for (const auto& stage : fs::directory_iterator(root / "refine")) {
    if (!stage.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(stage.path())) {
      if (!f.is_regular_file()) continue;
      // The extension includes its dot, so callers pass ".h" and ".cpp".
      const std::string ext = f.path().extension().string();
      if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
      // The generic form uses forward slashes on every platform. The tables below write their
      // paths that way, and the comparisons are by plain text.
      out.push_back(fs::relative(f.path(), root).generic_string());
    }
  }
  // A directory iterator gives its entries in no set order; sorting keeps the failure messages the
  // same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

// Exactly one of name and kept_out is set in an entry, which TheRegisteredNamesAreTheTable checks.
// The header is part of an entry's identity, because a routine name may occur in two modules.
struct Reset_Entry {
  const char* header;    // where the routine is declared
  const char* routine;
  const char* name;      // registered name; nullptr: kept out of Reset_Run
  // A null address drops only the comparison of the function pointer; the registered name is still
  // checked. It is also null where the registered routine is deliberately another one than the
  // declared one, as for "setup.run".
  job::Run_Reset_Routine address;  // the routine itself (nullptr: not reachable from here)
  const char* kept_out;  // why a routine is not registered
};

// Every reset routine of the core, by header. A routine kept out clears what
// outlives a job: the programs' own state, the installed services and hooks,
// the front end, the sequential series - or it is the registry itself.
const std::vector<Reset_Entry> kResets = {
    {"refine/analysis/analysis.h", "Reset_Analysis", "analysis.state", &analysis::Reset_Analysis, nullptr},
    {"refine/analysis/analysis_profile_files.h", "Reset_Profile_Files", "analysis.profile_files",
     &analysis::Reset_Profile_Files, nullptr},
    {"refine/codes/codes_areas.h", "Reset_Codes", "codes.areas", &codes::Reset_Codes, nullptr},
    {"refine/console/console.h", "Reset_Console", nullptr, nullptr, "the console program's own state and driver"},
    {"refine/cycle/cycle.h", "Reset_Cycle", nullptr, nullptr,
     "also the installed hooks; its run part is Reset_Cycle_Run"},
    {"refine/cycle/cycle.h", "Reset_Cycle_Run", "cycle.state", &cycle::Reset_Cycle_Run, nullptr},
    {"refine/cycle/cycle_driver.h", "Reset_Cycle_Driver", nullptr, nullptr,
     "also the cycle services; its run part is Reset_Cycle_Driver_Run"},
    {"refine/cycle/cycle_driver.h", "Reset_Cycle_Driver_Run", nullptr, nullptr, "called by Reset_Cycle_Run"},
    {"refine/data/data_corrections.h", "Reset_Corrections", "data.corrections", &data::Reset_Corrections, nullptr},
    {"refine/data/data_patterns.h", "Reset_Pattern_Reader", "data.pattern_reader", &data::Reset_Pattern_Reader,
     nullptr},
    {"refine/integrated/integrated.h", "Reset_Integrated", "integrated.calc", &integrated::Reset_Integrated, nullptr},
    {"refine/integrated/integrated.h", "Reset_Integrated_Lists", "integrated.lists",
     &integrated::Reset_Integrated_Lists, nullptr},
    {"refine/integrated/integrated_internal.h", "Reset_Listings", "integrated.listings", nullptr, nullptr},
    {"refine/job/job_data.h", "Reset_Job", nullptr, nullptr,
     "also the front end's state and file names; its run part is Reset_Job_Run"},
    {"refine/job/job_front_end.h", "Reset_Front_End", nullptr, nullptr,
     "the installed front end; the run reset clears only the recorded stop"},
    {"refine/job/job_resolution.h", "Reset_Resolution_Reader", "job.resolution_reader",
     &job::Reset_Resolution_Reader, nullptr},
    {"refine/job/job_run_files.h", "Reset_Run_Files", "job.run_files", &job::Reset_Run_Files, nullptr},
    {"refine/job/job_run_reset.h", "Reset_Job_Run", "job.areas", &job::Reset_Job_Run, nullptr},
    {"refine/job/job_run_reset.h", "Reset_Run", nullptr, nullptr, "the registry's own call"},
    {"refine/names/names.h", "Reset_Names", "names.list", &names::Reset_Names, nullptr},
    {"refine/pattern/pattern.h", "Reset_Pattern", "pattern.state", &pattern::Reset_Pattern, nullptr},
    {"refine/reflections/reflections.h", "Reset_Reflections", "reflections.table", &reflections::Reset_Reflections,
     nullptr},
    {"refine/reflections/reflections_integrated.h", "Reset_Integrated", "reflections.merging",
     &reflections::Reset_Integrated, nullptr},
    {"refine/reflections/reflections_laue.h", "Reset_Laue", "reflections.laue", &reflections::Reset_Laue, nullptr},
    {"refine/reflections/reflections_rigid.h", "Reset_Rigid_Body_State", "reflections.rigid_bodies",
     &reflections::Reset_Rigid_Body_State, nullptr},
    {"refine/results/results_cif.h", "Reset_Cif_Writers", "results.cif_writers", &results::Reset_Cif_Writers,
     nullptr},
    {"refine/results/results_files.h", "Reset_Result_Files_Run", "results.files", &results::Reset_Result_Files_Run,
     nullptr},
    {"refine/results/results_files.h", "Reset_Result_Files", nullptr, nullptr,
     "also the sequential series' switch (the .seq file started), which spans the jobs of a series"},
    {"refine/results/results_final.h", "Reset_Final_Writing", "results.final_writing",
     &results::Reset_Final_Writing, nullptr},
    {"refine/scattering/scattering.h", "Reset_Scattering_State", "scattering.state",
     &scattering::Reset_Scattering_State, nullptr},
    {"refine/scattering/scattering_magnetic.h", "Reset_Flipping_Ratios", "scattering.flipping_ratios",
     &scattering::Reset_Flipping_Ratios, nullptr},
    {"refine/scattering/scattering_magnetic.h", "Reset_Magnetic_Form_Factors", "scattering.magnetic_form_factors",
     &scattering::Reset_Magnetic_Form_Factors, nullptr},
    {"refine/scattering/scattering_magnetic_sf.h", "Reset_Magnetic_SF", "scattering.magnetic_sf",
     &scattering::Reset_Magnetic_SF, nullptr},
    {"refine/scattering/scattering_modes.h", "Reset_Mode_State", "scattering.modes", &scattering::Reset_Mode_State,
     nullptr},
    {"refine/scattering/scattering_modulated.h", "Reset_Modulated_State", "scattering.modulated",
     &scattering::Reset_Modulated_State, nullptr},
    {"refine/search/search.h", "Reset_Search", "search.frames", &Reset_Search, nullptr},
    {"refine/search/search_anneal.h", "Reset_Annealing", "search.annealing", &Reset_Annealing, nullptr},
    {"refine/search/search_anneal_internal.h", "Reset_Annealing_Cost", "search.annealing_cost",
     &Reset_Annealing_Cost, nullptr},
    {"refine/search/search_anneal_internal.h", "Reset_Cost_Warnings", nullptr, nullptr,
     "part of Reset_Annealing_Cost"},
    {"refine/setup/setup.h", "Reset_Setup", "setup.state", &setup::Reset_Setup, nullptr},
    // Replaced by the assembly with the reset that keeps the sequential
    // series' temperature file (see SequentialSeriesSettingSurvivesTheRunReset).
    {"refine/setup/setup_run.h", "Reset_Run_Setup", "setup.run", nullptr, nullptr},
    {"refine/windowed/windowed.h", "Reset_Windowed", nullptr, nullptr, "the windowed program's own state and driver"},
    // Declared in its source only (the merging file's note that the
    // extinction module clears).
    {"refine/reflections/reflections_merging.cpp", "Reset_Integrated_Warning", "reflections.extinction_warning",
     nullptr, nullptr},
    // The job's recorded stop (Recording_Front_End::clear_stop), not a routine of a header.
    {"refine/job/job_front_end.cpp", "clear_recorded_stop", "job.stop_request", nullptr, nullptr},
};

// Joins both parts because the routine name alone is not unique: Reset_Integrated is declared in
// refine/integrated/integrated.h and in refine/reflections/reflections_integrated.h, with a
// registered name for each.
std::string entry_key(const std::string& header, const std::string& routine) { return header + " " + routine; }

// Reads the header texts themselves, so a new reset is noticed without anyone having to announce
// it. The check goes one way, from the headers to the table: an entry that no header declares,
// like the two that name a .cpp file, does not fail here.
TEST(Run_Reset, EveryDeclaredResetIsRegisteredOrKeptOutForAReason) {
  std::set<std::string> listed;
  for (const Reset_Entry& e : kResets) listed.insert(entry_key(e.header, e.routine));
  // A declaration is recognised when void opens the line, after blanks at most, and the
  // parentheses are empty. The line "void Reset_Names();" in refine/names/names.h gives the key
  // "refine/names/names.h Reset_Names". Lines that start with a comment sign do not match, so a
  // routine merely mentioned in a comment is not counted.
  const std::regex declaration(R"(^\s*void (Reset_[A-Za-z0-9_]+)\(\))");
  std::vector<std::string> missing;
  int declared = 0;
  for (const std::string& header : core_files({".h"})) {
    std::istringstream in(file_text(source_root() / header));
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, declaration)) continue;
      ++declared;
      // The match refers into line, so its text is copied out before the next getline overwrites
      // that string.
      if (!listed.count(entry_key(header, m[1].str()))) missing.push_back(header + ": " + m[1].str());
    }
  }
  // Without this check, a scan that found no header or no declaration would leave missing empty
  // and the test would pass without having looked at anything.
  ASSERT_GT(declared, 0) << "no reset found under " << source_root() / "refine";
  EXPECT_TRUE(missing.empty()) << "resets neither registered with job::Reset_Run nor kept out in kResets:"
                               << joined(missing);
}

// Compares the registry with the table in both directions: a registered name that the table lacks
// fails just as a table name that is not registered does.
TEST(Run_Reset, TheRegisteredNamesAreTheTable) {
  // The assembly replaces the reset registered as "setup.run", so the registry is compared after
  // the install.
  Install_Refinement_Core();
  std::vector<std::string> expected;
  for (const Reset_Entry& e : kResets) {
    // All entries pass through the same lines, so the trace adds the header and routine to a
    // failure message to tell which one it was.
    SCOPED_TRACE(std::string(e.header) + " " + e.routine);
    // The two null tests must differ. For "names.list", name is set and kept_out is null, which
    // gives false and true and passes; an entry with both set, or with neither, fails.
    EXPECT_TRUE((e.name == nullptr) != (e.kept_out == nullptr)) << "an entry is either registered or kept out";
    if (e.name == nullptr) continue;
    expected.push_back(e.name);
    if (e.address != nullptr) {
      EXPECT_EQ(job::Run_Reset_Of(e.name), e.address) << e.name;
    }
  }
  // The table is in the order of the headers, so the names are sorted before the comparison, which
  // relies on Run_Reset_Names returning its names sorted too. As these are lists and not sets, a
  // name written twice in the table also shows up as a difference.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(job::Run_Reset_Names(), expected);
}

// The temperature file of a sequential command is given once for the series
// and read by each step's set-up; the rest of the set-up's run state is the
// last job's.
TEST(Run_Reset, SequentialSeriesSettingSurvivesTheRunReset) {
  Install_Refinement_Core();
  setup::Run_State().Temperature_File = "temperatures.txt";
  setup::Run_State().Temperature_File_Given = true;
  // These two stand for the state that must go. Both are set to values other than those expected
  // after the reset, true against false and 3 against 0, so a reset that does nothing cannot pass.
  setup::Run_State().Numerical_Profile_Read = true;
  setup::Run_State().Correction_Mode[2] = 3;
  job::Reset_Run();
  EXPECT_TRUE(setup::Run_State().Temperature_File_Given);
  EXPECT_EQ(setup::Run_State().Temperature_File, "temperatures.txt");
  EXPECT_FALSE(setup::Run_State().Numerical_Profile_Read);
  EXPECT_EQ(setup::Run_State().Correction_Mode[2], 0);
  // Reset_Run leaves the temperature file in place, as just checked, so the set-up's own reset is
  // called directly to keep the file name out of later tests.
  setup::Reset_Run_Setup();
}

// The state that was per thread or kept across jobs: the rigid groups' last
// Jacobian goes back to the identity with each run, the sequential series'
// switch (front end) stays for the series' later jobs until the full reset.
TEST(Run_Reset, FormerPerThreadAndCrossJobStateFollowsTheStorageRule) {
  Install_Refinement_Core();
  job::Job().Front_End.Sequence_File_Started = true;
  // The reference is taken before the reset and read after it. The reset therefore has to put the
  // values back in the same object and not replace the object by a new one.
  auto& jac = reflections::Rigid_Group_Data().Previous_Jacobian;
  // One element off the diagonal and one on it are disturbed, so both kinds have to be restored:
  // [0][1] from 2 to 0 and [2][2] from -1 to 1. A reset that only wrote zeros would fail on the
  // diagonal.
  jac[0][1] = 2.0f, jac[2][2] = -1.0f;
  job::Reset_Run();
  EXPECT_TRUE(job::Job().Front_End.Sequence_File_Started);
  // All nine elements are compared exactly. That is sound for floats here, because 0 and 1 are
  // held without rounding and are assigned, not calculated.
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(jac[r][c], r == c ? 1.0f : 0.0f) << r << " " << c;
  // The full reset is the counterpart to the run reset above: it ends the series and clears the
  // switch, which also leaves it off for later tests.
  results::Reset_Result_Files();
  EXPECT_FALSE(job::Job().Front_End.Sequence_File_Started);
}

// A value of the job held per thread would differ between the thread that
// reads the control file and one that writes the results: the storage rule
// keeps job values in process state. The namespace-scope thread_local
// objects of the core are error flags (the house rule for module error
// state) only.
TEST(Run_Reset, NoJobValueIsHeldPerThread) {
  // Only lines that begin in the first column are matched, so a thread_local object indented
  // inside a function is not looked at. The name is the second group, since the first is the
  // optional inline. In "thread_local int Read_Error = 0;" the second group is Read_Error.
  const std::regex declaration(R"(^(inline )?thread_local [^=;({]*?([A-Za-z_][A-Za-z0-9_]*)\s*(=[^;]*|\{[^}]*\})?;)");
  std::vector<std::string> found;
  // Headers are read as well as sources, because an inline thread_local variable can be defined in
  // a header.
  for (const std::string& file : core_files({".cpp", ".h"})) {
    std::istringstream in(file_text(source_root() / file));
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, declaration)) continue;
      const std::string name = m[2].str();
      // The exemption goes by the name alone and is case sensitive: a name containing "Error" is
      // passed over, and an error flag named otherwise would be reported.
      if (name.find("Error") != std::string::npos) continue;
      found.push_back(file + ": " + name);
    }
  }
  EXPECT_TRUE(found.empty()) << "per-thread job values:" << joined(found);
}

// Every object a source of the core keeps between calls - a function's
// static object or a namespace-scope variable - is cleared by a registered
// run reset or is not a value of the job, for the reason given. A module
// that adds state fails here until its reset is registered (or the reason
// is written down).
struct State_Entry {
  // The key holds the file and the bare name, so objects of the same name in different functions
  // of one file share a single entry. That entry has to hold true for all of them.
  const char* object;  // "file: name"
  // The first word decides how this is read: a text beginning with "not " is a reason and is not
  // checked further, and any other text must be the exact name of a registered reset.
  const char* kept_by;  // the run reset that clears it, or why none needs to
};

const std::vector<State_Entry> kModuleState = {
    {"refine/analysis/analysis_state.cpp: s", "analysis.state"},
    {"refine/analysis/analysis_waves.cpp: randomized_flag", "analysis.profile_files"},
    {"refine/codes/codes_areas.cpp: areas", "codes.areas"},
    {"refine/console/console_front_end.cpp: f", "not the job's: the console program's front end"},
    {"refine/console/console_program.cpp: s", "not the job's: the console program's state"},
    {"refine/console/console_program.cpp: d", "not the job's: the console program's driver"},
    {"refine/control/control_write_frame.cpp: fail_from_record", "not the job's: a failure switch of the tests"},
    {"refine/cycle/cycle_driver.cpp: s", "cycle.state"},
    {"refine/cycle/cycle_normal.cpp: g_baseline", "not the job's: the switch tests set to force the baseline kernels"},
    {"refine/cycle/cycle_r_factors.cpp: g_plain_loop", "not the job's: the switch tests set to force the plain loop"},
    {"refine/cycle/cycle_state.cpp: s", "cycle.state"},
    {"refine/data/data_corrections.cpp: c", "data.corrections"},
    {"refine/data/data_formats.cpp: b", "data.pattern_reader"},
    {"refine/data/data_formats.cpp: g_text_past_record", "not kept: set afresh at the start of each record read"},
    {"refine/data/data_formats.cpp: g_unreadable_record", "not kept: set afresh at the start of each record read"},
    {"refine/data/data_reader.cpp: s", "data.pattern_reader"},
    {"refine/data/data_reader.cpp: f", "data.pattern_reader"},
    {"refine/data/data_scans.cpp: s", "data.pattern_reader"},
    {"refine/integrated/integrated_calc.cpp: w", "integrated.calc"},
    {"refine/integrated/integrated_dispatch.cpp: s", "integrated.calc"},
    {"refine/integrated/integrated_list.cpp: s", "integrated.lists"},
    {"refine/integrated/integrated_listings.cpp: s", "integrated.listings"},
    {"refine/job/job_front_end.cpp: current", "not the job's: the installed front end"},
    {"refine/job/job_front_end.cpp: recording", "job.stop_request"},
    {"refine/job/job_resolution.cpp: s", "job.resolution_reader"},
    {"refine/job/job_resolution.cpp: g_unreadable_value", "not kept: set afresh for each file read"},
    {"refine/job/job_resolution_report.cpp: cache", "not the job's: parsed layouts of constant texts"},
    {"refine/job/job_run_files.cpp: state", "job.run_files"},
    {"refine/job/job_run_files.cpp: text", "job.run_files"},
    {"refine/job/job_run_reset.cpp: entries", "not the job's: the registry itself"},
    {"refine/job/job_run_reset.cpp: f", "not the job's: the registry's mark of a started job"},
    {"refine/names/names_walk.cpp: list", "names.list"},
    {"refine/pattern/pattern_state.cpp: s", "pattern.state"},
    {"refine/reflections/reflections_extinction.cpp: w", "reflections.extinction_warning"},
    {"refine/reflections/reflections_generate.cpp: w", "not kept: the generator's work, filled by each call"},
    {"refine/reflections/reflections_laue_read.cpp: s", "reflections.laue"},
    {"refine/reflections/reflections_lorentz.cpp: g_wide_range_noted", "reflections.table"},
    {"refine/reflections/reflections_lorentz.cpp: g_transmission_noted", "reflections.table"},
    {"refine/reflections/reflections_lorentz.cpp: g_angle_factor", "reflections.table"},
    {"refine/reflections/reflections_merging.cpp: cache", "not the job's: parsed layouts of constant texts"},
    {"refine/reflections/reflections_merging.cpp: g_merged_unit", "reflections.merging"},
    {"refine/reflections/reflections_rigid_molecule.cpp: m", "reflections.rigid_bodies"},
    {"refine/reflections/reflections_rigid_setup.cpp: d", "reflections.rigid_bodies"},
    {"refine/reflections/reflections_rigid_sf.cpp: w", "reflections.rigid_bodies"},
    {"refine/reflections/reflections_rigid_sf.cpp: sw", "not kept: the symmetry search's work, filled by each call"},
    {"refine/reflections/reflections_single_crystal.cpp: w", "not kept: the generator's work, filled by each call"},
    {"refine/reflections/reflections_sort.cpp: b", "reflections.table"},
    {"refine/reflections/reflections_table.cpp: g_current", "reflections.table"},
    {"refine/results/results_cif_report.cpp: active_reference",
     "not kept: set and cleared by a scope guard within one writing call"},
    {"refine/results/results_cif_report.cpp: m", "results.cif_writers"},
    {"refine/results/results_final.cpp: s", "results.final_writing"},
    {"refine/results/results_final.cpp: h", "not the job's: the installed final-writing hooks"},
    {"refine/results/results_size_strain.cpp: s", "results.files"},
    {"refine/results/results_tof_irf.cpp: s", "results.files"},
    {"refine/scattering/scattering_crystal.cpp: w", "scattering.state"},
    {"refine/scattering/scattering_fit.cpp: g_work", "scattering.state"},
    {"refine/scattering/scattering_flipping.cpp: s", "scattering.flipping_ratios"},
    {"refine/scattering/scattering_magnetic_ff.cpp: t", "scattering.magnetic_form_factors"},
    {"refine/scattering/scattering_magnetic_ff.cpp: cache", "not the job's: a cache keyed by every input it holds"},
    {"refine/scattering/scattering_magnetic_ff_hybrid.cpp: cache",
     "not the job's: a cache keyed by every input it holds"},
    {"refine/scattering/scattering_magnetic_ff_orbitals.cpp: g", "scattering.magnetic_form_factors"},
    {"refine/scattering/scattering_magnetic_ff_orbitals.cpp: cache",
     "not the job's: a cache keyed by every input it holds"},
    {"refine/scattering/scattering_magnetic_sf_common.cpp: s", "scattering.magnetic_sf"},
    {"refine/scattering/scattering_magnetic_sf_common.cpp: dummy", "not kept: the sink of a phase out of range"},
    {"refine/scattering/scattering_magnetic_sf_moments.cpp: w", "scattering.magnetic_sf"},
    {"refine/scattering/scattering_magnetic_sf_user.cpp: a", "scattering.magnetic_sf"},
    {"refine/scattering/scattering_modes.cpp: area", "scattering.modes"},
    {"refine/scattering/scattering_modulated.cpp: w", "scattering.modulated"},
    {"refine/scattering/scattering_modulated.cpp: n", "scattering.modulated"},
    {"refine/scattering/scattering_objects.cpp: t", "scattering.state"},
    {"refine/search/search_anneal_cost.cpp: s", "search.annealing_cost"},
    {"refine/search/search_anneal_run.cpp: s", "search.annealing"},
    {"refine/search/search_frames.cpp: s", "search.frames"},
    {"refine/search/search_monte_carlo.cpp: log", "search.frames"},
    {"refine/search/search_store.cpp: s", "search.frames"},
    {"refine/setup/setup_closing.cpp: s", "not the job's: the installed set-up services"},
    {"refine/setup/setup_run_state.cpp: s", "setup.run"},
    {"refine/setup/setup_state.cpp: s", "setup.state"},
    {"refine/windowed/windowed_front_end.cpp: s", "not the job's: the windowed program's state"},
    {"refine/windowed/windowed_front_end.cpp: d", "not the job's: the windowed program's driver"},
    {"refine/windowed/windowed_front_end.cpp: f", "not the job's: the windowed program's front end"},
    {"refine/windowed/windowed_plot.cpp: w", "not the job's: the windowed program's plot"},
};

// The objects the sources keep between calls, by "file: name".
std::set<std::string> kept_objects() {
  // Matches an indented static declaration that stands complete on one line. For example, "
  // static State s;" in refine/pattern/pattern_state.cpp would give
  // "refine/pattern/pattern_state.cpp: s". A constexpr or thread_local object is passed over: the
  // first cannot change, and the second is the concern of NoJobValueIsHeldPerThread.
  const std::regex local_static(
      R"(^\s+static (?:const std::unique_ptr<[^>]*> )?(?!const |constexpr |thread_local |inline )[A-Za-z_][\w:<>, ]*?[ &*]+(\w+)\s*(=[^;]*|\{[^;]*\})?;)");
  // Matches a variable that starts in the first column, such as "int g_unit = 0;", which gives
  // g_unit. Lines opening with const, using, return and similar words are excluded, as they would
  // otherwise look like a type followed by a name. No parenthesis is allowed before the semicolon,
  // which keeps function declarations out.
  const std::regex namespace_scope(
      R"(^(?:static )?(?!const |constexpr |using |namespace |template|return |typedef |struct |class |enum |inline |extern |thread_local |\[\[)[A-Za-z_][\w:<>, ]*[ &*]+(\w+)(?: = [^;()]*|\{[^;()]*\})?;\s*(//.*)?$)");
  std::set<std::string> found;
  for (const std::string& file : core_files({".cpp"})) {
    std::istringstream in(file_text(source_root() / file));
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      // The second pattern is tried only if the first fails, so m holds the result of whichever
      // matched. Both patterns must keep the object's name as their first capturing group; a new
      // group placed before it has to be a non-capturing one.
      if (std::regex_search(line, m, local_static) || std::regex_search(line, m, namespace_scope))
        found.insert(file + ": " + m[1].str());
    }
  }
  return found;
}

// Checks two things: that each reset named in the table is really registered, and that each object
// found in the sources is in the table. An entry whose object is no longer found does not fail, so
// removing state does not by itself call for a change here.
TEST(Run_Reset, EveryKeptObjectIsClearedByAResetOrIsNotTheJobs) {
  const std::vector<std::string> registered = job::Run_Reset_Names();
  std::set<std::string> listed;
  for (const State_Entry& e : kModuleState) {
    listed.insert(e.object);
    const std::string by = e.kept_by;
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix: "not kept: set afresh for each file read" is skipped, while "names.list" goes on to
    // the registry check.
    if (by.rfind("not ", 0) == 0) continue;
    EXPECT_TRUE(std::find(registered.begin(), registered.end(), by) != registered.end())
        << e.object << ": " << by << " is not a registered reset";
  }
  // The patterns depend on how the sources are laid out, and a scan that matched nothing would
  // leave unlisted empty and pass. The two known objects that follow guard against that; if either
  // is renamed or moved, its line and its table entry have to change with it.
  const std::set<std::string> kept = kept_objects();
  // The scan sees what it looks for: a module singleton and a namespace-scope variable.
  EXPECT_TRUE(kept.count("refine/pattern/pattern_state.cpp: s"));
  EXPECT_TRUE(kept.count("refine/reflections/reflections_merging.cpp: g_merged_unit"));
  std::vector<std::string> unlisted;
  for (const std::string& o : kept)
    if (!listed.count(o)) unlisted.push_back(o);
  // The message gives each object as "file: name", the same form the table uses, so a reported
  // object can be entered there as it stands, with its reset or its reason.
  EXPECT_TRUE(unlisted.empty()) << "state that no run reset clears and no reason explains:" << joined(unlisted);
}

}  // namespace
}  // namespace refine::search
