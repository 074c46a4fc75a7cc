// The core's one assembly: after Install_Refinement_Core no member of the
// cycle services, the set-up services or the final-writing hooks is empty,
// and each member emptied again is the one Missing_Core_Services names (a
// table of every member, emptied here by hand).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/results/results_final.h"
#include "refine/search/search_assembly.h"
#include "refine/setup/setup.h"

namespace refine::search {
namespace {

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += " " + x;
  return s;
}

class Core_Assembly : public ::testing::Test {
 protected:
  void SetUp() override {
    cycle_ = cycle::Cycle_Services();
    setup_ = setup::Services();
    final_ = results::Final_Writers();
    Install_Refinement_Core();
  }
  void TearDown() override {
    cycle::Cycle_Services() = cycle_;
    setup::Services() = setup_;
    results::Final_Writers() = final_;
    cycle::Set_Thermal_Ellipsoids(nullptr);
  }

 private:
  cycle::Cycle_Services_Type cycle_;
  setup::Setup_Services setup_;
  results::Final_Writer_Hooks final_;
};

TEST_F(Core_Assembly, LeavesNoServiceEmpty) {
  EXPECT_TRUE(Missing_Core_Services().empty()) << joined(Missing_Core_Services());
}

// Installing again puts back what was emptied.
TEST_F(Core_Assembly, InstallingAgainFillsWhatWasEmptied) {
  cycle::Cycle_Services().Monte_Carlo_Search = nullptr;
  cycle::Cycle_Services().Write_QVB_Files = nullptr;
  setup::Services().Read_Laue_Intensities = nullptr;
  results::Clear_Final_Writer_Hooks();
  EXPECT_EQ(Missing_Core_Services().size(), 6u) << joined(Missing_Core_Services());
  Install_Refinement_Core();
  EXPECT_TRUE(Missing_Core_Services().empty()) << joined(Missing_Core_Services());
}

struct Member_Case {
  const char* member;
  std::function<void()> empty;
};
void PrintTo(const Member_Case& c, std::ostream* os) { *os << c.member; }

class Core_Assembly_Member : public Core_Assembly, public ::testing::WithParamInterface<Member_Case> {};

TEST_P(Core_Assembly_Member, EmptiedMemberIsNamed) {
  GetParam().empty();
  EXPECT_EQ(Missing_Core_Services(), std::vector<std::string>{GetParam().member});
}

cycle::Cycle_Services_Type& cs() { return cycle::Cycle_Services(); }
cycle::Route_Functions& route(cycle::Pattern_Route r) { return cs().Routes[static_cast<std::size_t>(r)]; }
setup::Setup_Services& ss() { return setup::Services(); }
results::Final_Writer_Hooks& fw() { return results::Final_Writers(); }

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

INSTANTIATE_TEST_SUITE_P(Every, Core_Assembly_Member, ::testing::ValuesIn(kMembers), [](const auto& p) {
  std::string n;
  for (const char c : std::string(p.param.member))
    if (c != ']') n += (c == '.' || c == '[') ? '_' : c;
  return n;
});

}  // namespace
}  // namespace refine::search
