// Run_Setup_Report: the 25 steps that prepare one job between the reading
// of its control file and the first cycle, in report order, with the stops
// of broken input and the two early returns (codewords wrong after the
// phases; pattern calculations). Every way out frees the library's
// scattering tables; the two returns of a finished set-up also set fresh
// calculation modes, so that no mode of an earlier job survives.
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/strings_scanner.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes.h"
#include "refine/job/job_resolution.h"
#include "refine/job/job_run_files.h"
#include "refine/names/names.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_modulated.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_detail.h"
#include "refine/setup/setup_run.h"
#include "refine/setup/setup_run_detail.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry_build.h"

namespace refine::setup {

using namespace run_detail;

namespace {

namespace t = tavelox::textio;
namespace ct = tavelox::chemtables;

void free_tables() {
  ct::Free_Element_Table();
  ct::Free_Anomalous_Table();
  ct::Free_Magnetic_FF_Tables();
  ct::Free_Xray_FF_Table();
}

bool stopped_now() { return job::recording_front_end().stop_requested() || job::Job().Front_End.Run_Error_Flag; }

std::string title_proper() {
  std::string_view tt = job::Job().Files.Title.view();
  if (tt.starts_with("COMM")) tt.remove_prefix(4);
  return std::string(t::trim_right(tt));
}

bool contributes(int k, int n) { return job::Phase_Pattern(k, n).Contribution == 1; }

// Step 16: the phases, through the phase stretch's routines in report order.
bool phase_stretch() {
  const job::Job_Data& j = job::Job();
  for (int k = 1; k <= nph(); ++k) {
    Write_Phase_Header(k);
    for (int n = 1; n <= npatt(); ++n)
      if (contributes(k, n) && !Write_Phase_Pattern_Lines(k, n)) return false;
    Write_Phase_Counts(k);
    if (!Write_Phase_Symmetry_Info(k, kListingUnit)) return false;
    tavelox::symmetry::Write_SpaceGroup_Info(codes::Phase_Areas(k).Space_Group, kListingUnit);
    if (j.Control.Sym >= 1) Write_Phase_Symmetry_Heading(k);
    Write_Atom_Table(k);
    // Magnetic atoms refer to existing matrix sets or representations.
    if (!scattering::Check_Magnetic_Atoms(k, job::Phase(k).Nat, detail::atom_offset(k))) return false;
    Write_Phase_Content(k);
    for (int n = 1; n <= npatt(); ++n)
      if (contributes(k, n)) Write_Profile_Parameters(k, n);
    Write_Propagation_Vectors(k);
    // A modulated phase needs its supercell before the first cycle.
    if (std::abs(job::Phase(k).Jbt) == 15 && !scattering::Check_Modulated_Supercell(k)) return false;
    Write_Soft_Constraints(k);
    for (int n = 1; n <= npatt(); ++n) {
      if (!contributes(k, n)) continue;
      if (!Obtain_Phase_Reflections(k, n)) return false;
      List_Phase_Reflections(k, n);
      Prepare_Phase_Scattering(k, n);
      if (!Write_Initial_Form_Factors(k, n)) return false;
      reflections::Start_Matching_Intensities(k, n);
    }
    if (stopped_now()) return false;
  }
  return true;
}

// The end of a finished set-up (steps 18, 22 and 25).
void finish(bool close_sym) {
  if (close_sym) t::close_unit(kSymmetryUnit);
  free_tables();
  Set_Task_Optimizations();
}

}  // namespace

bool Setup_Ends_After_Names() {
  for (int n = 1; n <= npatt(); ++n) {
    const int jb = job::Pattern(n).Job;
    if (std::abs(jb) == 2 || std::abs(jb) == 3 || jb == -4) return true;
  }
  return false;
}

void Run_Setup_Report() {
  job::Job_Data& j = job::Job();
  job::Run_Control& c = j.Control;
  const int np = npatt();
  auto L = [](std::string_view s) { t::write_record(7, s); };
  auto S = [](std::string_view s) { t::write_record(8, s); };
  // A stop leaves no calculation mode of an earlier job behind either.
  auto abort = [] {
    free_tables();
    Run_State().Calculation_Mode.fill(0);
  };

  // 1. Tables and codewords.
  ct::Fill_Element_Table();
  ct::Fill_Anomalous_Table();
  ct::Fill_Xray_FF_Table();
  ct::Fill_Magnetic_FF_Tables();
  // A code out of range stops here, before its error is overwritten.
  if (!names::Translate_Codewords_Named()) return abort();

  // 2, 3. Data files and title.
  for (int n = 1; n <= np; ++n) {
    std::string line = " => DAT file code: " + data_code(n) + data_ext(n) + " -> Relative contribution:" +
                       t::fmt_f(j.Patterns[ix(n)].W_PAT, 10, 4);
    if (line.size() > 132) line.resize(132);
    L(line);
    S(line);
  }
  S(" => Title:" + title_proper());

  // 4. Conditions of each pattern.
  for (int n = 1; n <= np; ++n)
    if (!Write_Pattern_Conditions(n)) return abort();

  // 5, 6. Global-search counts and linear restraints.
  // The grid search (-2) and the annealing of Cry -3 need their parameters too.
  const int search = std::abs(c.Cry);
  if (search == 2 && !Write_Global_Search_Count(2)) return abort();
  Write_Linear_Restraints();
  if (search == 3 && !Write_Global_Search_Count(3)) return abort();

  // 7, 8. Auxiliary listings and the input/output options.
  if (c.Sym >= 1) {
    job::Open_Run_File(3, 0, 0);
    if (j.Front_End.Run_Error_Flag) {
      stop(j.Front_End.Run_Error_Text.trimmed());
      return abort();
    }
  }
  if (c.Rpa >= 1) {
    job::Open_Run_File(4, 0, 0);
    if (j.Front_End.Run_Error_Flag) {
      stop(j.Front_End.Run_Error_Text.trimmed());
      return abort();
    }
  }
  L("");
  L(" ==> INPUT/OUTPUT OPTIONS:");
  L("");
  if (c.Sym == 1) {
    t::write_record(kSymmetryUnit, "");
    t::write_record(kSymmetryUnit, title_proper());
  }
  if (c.Rpa >= 1) Write_Parameter_Summary_Block();

  // 9, 10. Output options and instruments.
  Write_Output_Options();
  if (c.Cry == 0)
    for (int n = 1; n <= np; ++n) Write_Instrument_Block(n);

  // 11. Cycles: pattern calculations run one cycle.
  bool calculation = c.Cry >= 2;
  for (int n = 1; n <= np; ++n) {
    const int jb = std::abs(j.Patterns[ix(n)].Job);
    calculation = calculation || !(jb == 0 || jb == 1 || jb == 4);
  }
  if (calculation) c.NCY = 1;
  Write_Cycle_Control();

  // 12. Low-angle scale, background points, species, resolution, parameter count.
  for (int n = 1; n <= np; ++n) {
    Write_Low_Angle_Scale(n);
    if (c.Cry == 0) Write_Background_Points(n);
    Write_Species_Data(n);
    if (stopped_now()) return abort();
  }
  for (int n = 1; n <= np; ++n)
    if (j.Patterns[ix(n)].Res != 0) job::Write_Resolution_Report(n);
  L(" => Number of Least-Squares parameters varied: " + t::fmt_i(c.Refined_Parameter_Count, 5));

  // 13. Pattern global parameters and observed data.
  for (int n = 1; n <= np; ++n) {
    const job::Pattern_Control& p = j.Patterns[ix(n)];
    if (j.Files.Int[ix(n)] && p.Uni != 10) continue;
    Write_Pattern_Global_Head(n);
    if (p.Uni == 10) {
      if (!Write_Laue_Lines(n)) return abort();
      continue;
    }
    Write_Calibration_Lines(n);
    if (!Observed_Pattern_Data(n)) return abort();
    Read_Sample_Temperature(n);
    if (!Check_Point_Capacity(n) || !Check_Fourier_Filter_Size(n)) return abort();
  }

  // 14. Backgrounds.
  for (int n = 1; n <= np; ++n)
    if (!j.Files.Int[ix(n)] && !Read_Additional_Background_Profiles(n)) return abort();
  for (int n = 1; n <= np; ++n)
    if (!j.Files.Int[ix(n)] && j.Patterns[ix(n)].Uni != 10 && !Starting_Background(n)) return abort();
  // Every input file is read: from here the listing and summary replace an
  // earlier run's, so that a stop in the checks below (holes in the matrix,
  // too many reflections) leaves this run's report of why.
  job::Keep_Run_Listing(true);

  // 15. Anomalous-dispersion columns (the phase stretch reads its own copy).
  Run_State().Anomalous_Column.fill(0);
  State().Anomalous_Column.fill(0);
  for (int n = 1; n <= np; ++n) {
    const int col = Anomalous_Column_For(j.Patterns[ix(n)].Job, j.Patterns[ix(n)].Lambda1);
    Run_State().Anomalous_Column[ix(n)] = col;
    State().Anomalous_Column[ix(n)] = col;
  }

  // 16. Phases.
  if (!phase_stretch()) return abort();

  // 17, 18. Laue wavelengths, codewords again.
  if (!Finish_Phase_Stretch()) {
    if (tavelox::strings::FindFMT_Error_Code > 0 && !stopped_now()) return finish(false);
    return abort();
  }

  // 19, 20. Limits, global search, names.
  if (c.Nre != 0) names::Write_Parameter_Limits();
  names::Write_Global_Search_Parameters();
  names::Build_Parameter_Names(c.Refined_Parameter_Count);
  names::Write_Parameter_Name_List();

  // 21.
  L("  ");
  job::Write_Screen_Line(" => End of preliminary calculations !");

  // 22. Pattern calculations end here; electron refinements (Job 4) go on.
  if (Setup_Ends_After_Names()) return finish(false);

  // 23, 24. Completeness of the normal matrix, zero counts, capacities.
  if (std::abs(c.Cry) < 2) {
    if (!Hole_Test()) return abort();
    Zero_Count_Test();
  }
  if (!Closing_Pass()) return abort();

  // 25.
  finish(c.Sym == 1);
}

}  // namespace refine::setup
