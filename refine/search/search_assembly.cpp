// The assembly of the refinement core: each service table filled in one place.
#include "refine/search/search_assembly.h"

#include <cstddef>
#include <string>
#include <utility>

#include "refine/cycle/cycle_driver.h"
#include "refine/data/data_corrections.h"
#include "refine/data/data_patterns.h"
#include "refine/integrated/integrated.h"
#include "refine/job/job_run_reset.h"
#include "refine/results/results_cif.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final.h"
#include "refine/results/results_structure_files.h"
#include "refine/search/search.h"
#include "refine/search/search_anneal.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_run.h"

namespace refine::search {

namespace {

// The route's name in a member name.
const char* Route_Label(cycle::Pattern_Route r) noexcept {
  switch (r) {
    case cycle::Pattern_Route::CW_General: return "CW_General";
    case cycle::Pattern_Route::CW_Fast: return "CW_Fast";
    case cycle::Pattern_Route::CW_TCH: return "CW_TCH";
    case cycle::Pattern_Route::TOF: return "TOF";
    case cycle::Pattern_Route::Energy: return "Energy";
    default: return "None";
  }
}

// The run resets of the data readers and the final writing, registered
// with the assembly until their own sources register them (every program
// that runs a job links this file). The result files' run reset keeps the
// sequential series' switch (the .seq file started), which spans jobs.
[[maybe_unused]] const bool kRunResetPatternReader =
    job::Register_Run_Reset("data.pattern_reader", &data::Reset_Pattern_Reader);
[[maybe_unused]] const bool kRunResetCorrections =
    job::Register_Run_Reset("data.corrections", &data::Reset_Corrections);
[[maybe_unused]] const bool kRunResetFinalWriting =
    job::Register_Run_Reset("results.final_writing", &results::Reset_Final_Writing);
[[maybe_unused]] const bool kRunResetCifWriters =
    job::Register_Run_Reset("results.cif_writers", &results::Reset_Cif_Writers);
[[maybe_unused]] const bool kRunResetResultFiles =
    job::Register_Run_Reset("results.files", &results::Reset_Result_Files_Run);

// The set-up's run state holds the temperature file that a sequential
// command names ("-temp"): a setting of the whole series, given before its
// first job, that the run reset between the steps keeps.
void reset_run_setup_keeping_the_series() {
  setup::Run_Setup_State& s = setup::Run_State();
  const bool given = s.Temperature_File_Given;
  std::string file = std::move(s.Temperature_File);
  setup::Reset_Run_Setup();
  s.Temperature_File_Given = given;
  s.Temperature_File = std::move(file);
}

}  // namespace

void Install_Refinement_Core() {
  // After every source's own registration (made before main): the set-up's
  // run reset replaced by the one that keeps the series' setting.
  job::Register_Run_Reset("setup.run", &reset_run_setup_keeping_the_series);
  // The set-up services: the defaults of the stages below the set-up.
  setup::Services() = setup::Setup_Services{};
  // The final writing with its structure files (both the final-writing hooks
  // and the cycle driver's calls of the writers).
  results::Install_Final_Writing_Hooks();
  results::Install_Structure_File_Writers();
  // The searches and the single-crystal simulation.
  cycle::Cycle_Services().Monte_Carlo_Search = Monte_Carlo_Search;
  Install_Annealing_Services();
  cycle::Cycle_Services().Flipping_Ratio_Data = integrated::Flipping_Ratio_Data;
}

std::vector<std::string> Missing_Core_Services() {
  std::vector<std::string> missing;
  auto need = [&](bool present, const char* table, const std::string& member) {
    if (!present) missing.push_back(std::string(table) + "." + member);
  };
  const auto& cs = cycle::Cycle_Services();
  for (int r = 1; r < cycle::kRouteCount; ++r) {
    const auto route = static_cast<cycle::Pattern_Route>(r);
    const auto& f = cs.Routes[static_cast<std::size_t>(r)];
    const std::string name = "Routes[" + std::string(Route_Label(route)) + "].";
    need(f.Check != nullptr, "Cycle_Services", name + "Check");
    need(f.Terms != nullptr, "Cycle_Services", name + "Terms");
    need(f.Sum != nullptr, "Cycle_Services", name + "Sum");
  }
  need(static_cast<bool>(cs.Final_Calculations_Output), "Cycle_Services", "Final_Calculations_Output");
  need(static_cast<bool>(cs.Write_QVB_Files), "Cycle_Services", "Write_QVB_Files");
  need(static_cast<bool>(cs.Simulated_Annealing_Run), "Cycle_Services", "Simulated_Annealing_Run");
  need(static_cast<bool>(cs.Monte_Carlo_Search), "Cycle_Services", "Monte_Carlo_Search");
  need(static_cast<bool>(cs.Laue_Reflection_List), "Cycle_Services", "Laue_Reflection_List");
  need(static_cast<bool>(cs.Laue_Intensities_Calc), "Cycle_Services", "Laue_Intensities_Calc");
  need(static_cast<bool>(cs.Laue_Intensities_Calc_Domains), "Cycle_Services", "Laue_Intensities_Calc_Domains");
  need(static_cast<bool>(cs.Integrated_Intensities_Calc), "Cycle_Services", "Integrated_Intensities_Calc");
  need(static_cast<bool>(cs.Integrated_Intensities_Calc_Domains), "Cycle_Services",
       "Integrated_Intensities_Calc_Domains");
  need(static_cast<bool>(cs.Simulate_Flipping_Ratios), "Cycle_Services", "Simulate_Flipping_Ratios");
  need(static_cast<bool>(cs.Simulate_SX_Intensities), "Cycle_Services", "Simulate_SX_Intensities");
  need(static_cast<bool>(cs.Flipping_Ratio_Data), "Cycle_Services", "Flipping_Ratio_Data");
  need(static_cast<bool>(cs.Phase_Intensity_Chi2), "Cycle_Services", "Phase_Intensity_Chi2");

  const auto& ss = setup::Services();
  need(static_cast<bool>(ss.Generate_Phase_Reflections), "Setup_Services", "Generate_Phase_Reflections");
  need(static_cast<bool>(ss.Read_Phase_Reflections), "Setup_Services", "Read_Phase_Reflections");
  need(static_cast<bool>(ss.Read_Integrated_Intensities), "Setup_Services", "Read_Integrated_Intensities");
  need(static_cast<bool>(ss.Read_Laue_Intensities), "Setup_Services", "Read_Laue_Intensities");
  need(static_cast<bool>(ss.Generate_Reflections_Dmin), "Setup_Services", "Generate_Reflections_Dmin");
  need(static_cast<bool>(ss.Simulate_Flipping_Ratios), "Setup_Services", "Simulate_Flipping_Ratios");
  need(static_cast<bool>(ss.Atom_Form_Factor_Value), "Setup_Services", "Atom_Form_Factor_Value");
  need(static_cast<bool>(ss.Multipole_Form_Factor_Value), "Setup_Services", "Multipole_Form_Factor_Value");
  need(static_cast<bool>(ss.Laue_Wavelength_Setup), "Setup_Services", "Laue_Wavelength_Setup");

  const auto& fw = results::Final_Writers();
  need(fw.Write_QVB_Files != nullptr, "Final_Writers", "Write_QVB_Files");
  need(fw.SX_Reflection_List != nullptr, "Final_Writers", "SX_Reflection_List");
  need(fw.Laue_Reflection_List != nullptr, "Final_Writers", "Laue_Reflection_List");
  return missing;
}

}  // namespace refine::search
