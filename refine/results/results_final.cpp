// The final writing of a job: its steps in their fixed order, the updated
// control file with its ".new" rule, and the data areas kept for later
// writers. Writers of other modules are called at their steps with pattern
// and phase numbers; open failures stop the job through the front end.
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/strings_scanner.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/control/control_write.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/pattern/pattern.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/results/results_cif.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final.h"
#include "refine/results/results_final_internal.h"
#include "refine/results/results_mode_structures.h"
#include "refine/results/results_structure_files.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/setup/setup.h"

namespace refine::results {

namespace detail {

Final_Writing_State& state() noexcept {
  static Final_Writing_State s;
  return s;
}

bool phase_without_pattern(int phase) noexcept {
  for (int n = 1; n <= pattern_total(); ++n)
    if (active(n) && job::Phase_Pattern(phase, n).Contribution != 0) return false;
  return true;
}

std::string phase_name(int phase) {
  return std::string(codes::Phase_Areas(phase).Phase_Name_Line.trimmed());
}

}  // namespace detail

using namespace detail;

Phase_Agreement_Tables_Type& Phase_Agreement_Tables() noexcept { return state().Agreement; }
std::array<float, job::kMaxPatterns>& Pattern_Max_Intensity() noexcept { return state().Max_Intensity; }
std::array<float, job::kMaxPatterns>& Pattern_Min_Background() noexcept { return state().Min_Background; }
std::array<bool, job::kMaxPatterns>& TOF_Table_Flags() noexcept { return state().TOF_Flags; }

void Reset_Final_Writing() noexcept { state() = Final_Writing_State{}; }

Final_Writer_Hooks& Final_Writers() noexcept {
  static Final_Writer_Hooks h;
  return h;
}
void Clear_Final_Writer_Hooks() noexcept { Final_Writers() = Final_Writer_Hooks{}; }

// ---------------------------------------------------------------------------
// The structure-viewer file of a phase.
// ---------------------------------------------------------------------------
Viewer_File_Target Structure_Viewer_Target(int c, std::span<const bool> unit_open) {
  Viewer_File_Target t;
  const std::string digits = std::to_string(c);
  t.Name = std::string(job::Job().Files.Control_Code.trimmed()) + digits + ".qvb";
  t.Unit = 130 + c;
  const int jbt = std::abs(job::Phase(c).Jbt);
  if (jbt == 10) {
    t.Mode = -10;
    return t;
  }
  if (jbt != 1 && jbt != 5) return t;
  t.Mode = -1;
  // "magph3 " or "magph12": seven characters.
  const std::string tag = "magph" + (c <= 9 ? digits + " " : digits);
  for (int k = 1; k < c; ++k) {
    const std::string_view name = codes::Phase_Areas(k).Phase_Name_Line.view();
    if (name.find(tag) == std::string_view::npos) continue;
    if (static_cast<std::size_t>(k - 1) < unit_open.size() && unit_open[static_cast<std::size_t>(k - 1)]) {
      t.Unit = 130 + k;
      t.Mode = k;
      t.Own_File = false;
    }
    break;
  }
  return t;
}

// ---------------------------------------------------------------------------
// The updated control file.
// ---------------------------------------------------------------------------
bool New_Control_File_Wanted(float initial_chi2, float final_chi2) noexcept {
  // A diverged job never replaces the input, whatever its kind.
  if (!std::isfinite(final_chi2)) return true;
  const auto& j = job::Job();
  if (std::abs(j.Control.Cry) >= 2) return false;
  if (j.Control.Vmf == 2) return false;
  if (j.Front_End.Sequential_Mode != 0) return false;
  for (int n = 1; n <= pattern_total(); ++n)
    if (active(n) && std::abs(job::Pattern(n).Job) > 1 && job::Pattern(n).Job != 4) return false;
  const float factor = 1.2f;
  return !(factor * initial_chi2 > final_chi2);
}

void Save_Updated_Control_File() {
  auto& c = job::Job().Control;
  if (c.Vmf == 0) return;
  const bool to_new = New_Control_File_Wanted(cycle::Run_Statistics().Initial_Chi2, c.Global_Chi2);
  if (to_new) {
    c.Vmf = 2;
    job::Write_Screen_Line(" W A R N I N G! ");
    job::Write_Screen_Line(" Current parameters not saved to the current VMF file: final(Chi2) > 1.2*initial(Chi2) ");
  }
  tavelox::strings::FindFMT_Error_Code = 0;
  control::Write_Control_File();
  if (tavelox::strings::FindFMT_Error_Code != 0) {
    const std::string target = control::Control_Output_Name();
    // The writer's reason, unless it only says again that the file could
    // not be opened or written.
    const auto& m = tavelox::strings::FindFMT_Messages;
    for (int k = 0; k < m.count; ++k) {
      const std::string_view reason = tavelox::textio::trim(m.line[static_cast<std::size_t>(k)].view());
      if (reason != "Error opening file: " + target && reason != "Error writing file: " + target)
        job::Write_Screen_Line(m.line[static_cast<std::size_t>(k)].view());
    }
    job::Note_Result_File_Failure(" => Error writing the updated control file: " + target);
  } else if (to_new) {
    job::Write_Screen_Line(" Current parameters are saved in a file of extension NEW ");
  }
  tavelox::textio::close_unit(job::kControlUnit);
}

// ---------------------------------------------------------------------------
// The driver.
// ---------------------------------------------------------------------------
namespace {

bool stop_on_open_failure() {
  auto& fe = job::Job().Front_End;
  if (!fe.Run_Error_Flag) return false;
  job::Stop_Warning_Message(fe.Run_Error_Text.trimmed(), 1);
  return true;
}

int refined_parameters() noexcept { return std::max(0, job::Job().Control.Refined_Parameter_Count); }

}  // namespace

namespace {

using Fractions = std::span<float>;

// Steps 2 and 3: background and difference files, then the anomalous
// differences against the reference pattern. False after a failed write.
bool write_background_and_anomalous_files(int npatt) {
  auto& jb = job::Job();
  int reference = 0;
  for (int n = 1; n <= npatt; ++n) {
    if (!active(n)) continue;
    const auto& p = job::Pattern(n);
    const float z =
        job::Global_Slot(n, job::global_slot::kZero).Value + (p.Res != 0 ? job::Resolution(n).Zero_i : 0.0f);
    if (p.Ppl >= 2 && p.Ppl <= 4 && !Write_Background_File(n, z)) return false;
    if (p.Anm == -1) reference = n;
  }
  if (reference != 0) {
    const int nref = jb.Sizes.NPTS[static_cast<std::size_t>(reference - 1)];
    for (int n = 1; n <= npatt; ++n) {
      const int np = jb.Sizes.NPTS[static_cast<std::size_t>(n - 1)];
      if (job::Pattern(n).Anm == 1) {
        analysis::Write_Anomalous_Difference_Pgf(n, reference, np, nref);
        job::Write_Screen_Line(" Calculating Anomalous_Difference_Patterns ");
      } else if (job::Pattern(n).Anm == 2) {
        analysis::Write_Anomalous_Simulated_Difference(n, reference, np);
        job::Write_Screen_Line(" Calculating Anomalous_Simulated_Difference_Patterns ");
      }
    }
  }
  return true;
}

// Steps 4 to 7: the cell-content masses (ATZ of the weight fractions), the
// updated control file, the symmetry-mode structures and the magnetic-domain
// files.
void write_job_files_before_patterns(int nph) {
  for (int c = 1; c <= nph; ++c) {
    const int jbt = job::Phase(c).Jbt;
    if (jbt == 0 || std::abs(jbt) == 4 || std::abs(jbt) == 6 || std::abs(jbt) == 10) {
      float S = 0.0f, ATZ = 0.0f;
      setup::Write_Atom_Element_Info(c, S, ATZ, false);
      job::Phase(c).ATZ = ATZ;
    }
  }
  Save_Updated_Control_File();
  for (int c = 1; c <= nph; ++c)
    if (std::abs(job::Phase(c).Jbt) == 6) Write_Mode_Structures(c, job::Phase(c).Nat);
  for (int c = 1; c <= nph; ++c)
    if (job::Phase(c).MagDom_Set != 0) Write_Magnetic_Domain_Files(c);
}

// Step 9: the background added into the calculated patterns (a simulated
// pattern takes them as its observations), the plot limits.
void complete_calculated_patterns(int npatt) {
  auto& jb = job::Job();
  auto& st = state();
  auto& a = jb.Arrays;
  for (int n = 1; n <= npatt; ++n) {
    if (!active(n)) continue;
    if (job::Pattern(n).Ipr == -1 && jb.Control.Cry == 0)
      Write_Profile_Intensity_File(n, jb.Sizes.NPTS[static_cast<std::size_t>(n - 1)]);
    const int np = point_count(n);
    const bool sim = simulated(n);
    float lo = 1.0e20f, hi = 0.0f;
    for (int i = 1; i <= np; ++i) {
      const float b = pattern::Get_Point_Background(i, n);
      float& yc = col(a.YC, i, n);
      yc += b;
      const float y = col(a.Y, i, n);
      if (sim) col(a.Y, i, n) = yc;
      lo = std::min(lo, b);
      hi = std::max({hi, yc, y});
    }
    st.Min_Background[static_cast<std::size_t>(n - 1)] = lo;
    st.Max_Intensity[static_cast<std::size_t>(n - 1)] = hi;
  }
}

// Step 10: the look-up table of the time-of-flight patterns without a
// resolution file.
void open_tof_table(int npatt) {
  auto& st = state();
  bool any_tof = false;
  for (int n = 1; n <= job::kMaxPatterns; ++n) {
    const bool f = n <= npatt && job::Pattern(n).Res == 0 && job::Pattern(n).Uni == 1;
    st.TOF_Flags[static_cast<std::size_t>(n - 1)] = f;
    any_tof = any_tof || f;
  }
  st.Tof_Unit = any_tof ? Open_TOF_Irf_File() : 0;
}

// Step 11, per phase: the magnetic CIF in P1 of every processed pattern;
// for the first pattern the drawing or structure-viewer file and the
// bond-valence report. False after a stop.
bool write_phase_structure_files(int nph, bool first_pattern) {
  std::array<bool, job::kMaxPhases> open{};
  int offset = 0;
  for (int c = 1; c <= nph; ++c) {
    const auto& ph = job::Phase(c);
    const int jbt = std::abs(ph.Jbt);
    if ((jbt == 1 || jbt == 10) && ph.Nvk <= 2) Write_Magnetic_CIF_P1(c, offset);
    if (first_pattern) {
      if (ph.Jvi == 1 || ph.Jvi == 2) {
        Write_Structure_Drawing_File(c);
      } else if (jbt != 2 && jbt != 3 && Final_Writers().Write_QVB_Files != nullptr) {
        const Viewer_File_Target t = Structure_Viewer_Target(c, open);
        if (t.Own_File) {
          if (tavelox::textio::open_unit(t.Unit, t.Name, tavelox::textio::OpenMode::Write) != 0) {
            job::Stop_Warning_Message(" => Error opening file: " + t.Name, 1);
            return false;
          }
          open[static_cast<std::size_t>(c - 1)] = true;
        }
        Final_Writers().Write_QVB_Files(c, offset, t.Unit, t.Mode);
      }
      if (ph.Jdi == 3 || ph.Jdi == 4) Write_Bond_Valence_Report(c);
    }
    offset += std::max(0, ph.Nat);
  }
  for (int c = 1; c <= nph; ++c)
    if (open[static_cast<std::size_t>(c - 1)]) job::Close_Result_Unit(130 + c);
  return true;
}

// Step 11, per phase of pattern n: the reflection files and listings, the
// integrated-intensity phases' own agreement factors, the microstructure
// files. False after a stop.
bool write_phase_reflections(int n, int nph) {
  const auto& jb = job::Job();
  auto& st = state();
  const auto& p = job::Pattern(n);
  for (int S = 1; S <= nph; ++S) {
    const auto& pp = job::Phase_Pattern(S, n);
    if (pp.Contribution == 0 || phase_without_pattern(S)) continue;
    const bool pm = std::abs(job::Phase(S).Jbt) == 2;
    if (pm) {
      if (!Open_Phase_Reflection_File(n, S)) return false;
      Write_Phase_Reflection_Header(n, S);
    }
    Write_Phase_Banner(n, S);
    // Integrated-intensity phases list their own agreement factors.
    if ((std::abs(pp.Irf) == 4) || jb.Control.Cry == 4) {
      int flag = 1;
      const auto list = p.Uni == 10 ? Final_Writers().Laue_Reflection_List : Final_Writers().SX_Reflection_List;
      if (list != nullptr) list(n, S, flag, 1);
      continue;
    }
    if (p.Res != 0) {
      if (!Open_Microstructure_File(n, S)) return false;
      Write_Microstructure_Header(n, S);
    }
    st.Micro = Microstructure_Sums{};
    if (tavelox::textio::unit_is_open(kFouUnit)) Write_Fou_Phase_Header(n, S);
    if (tavelox::textio::unit_is_open(kHklUnit)) Write_Hkl_Phase_Header(n, S);
    const Phase_Sums sums = Phase_Reflection_Treatment(n, S);
    if (sums.Stopped) return false;
    Write_Hkl_Phase_Trailer(n);
    const auto& ph = job::Phase(S);
    if (pm) {
      job::Close_Result_Unit(kPhaseHklUnit);
      if (std::abs(ph.Jvi) == 11 || std::abs(ph.Jvi) == 12) reflections::Write_Extracted_Intensities(sums.Extracted, S, n);
    }
    if (p.Res != 0) {
      Write_Microstructure_Summary(n, S, st.Micro);
      if (std::abs(ph.Jvi) == 5) {
        if (st.Micro.Ns > 0) Write_Size_File(S, n);
        if (st.Micro.Ne > 0) Write_Strain_File(S, n);
      }
    }
  }
  return true;
}

// What the main pattern loop does after a pattern.
enum class After_Pattern { Next, Last, Stop };

// The reflection files the loop opened, closed after it.
struct Open_Reflection_Files {
  bool Fou = false, Hkl = false;
};

// Step 11 for pattern n: weight fractions, structure files, reflection
// files, exports, the phases' reflections, the Bragg summary, the simulated
// pattern, spin densities and atoms files (pattern 1), the profile files and
// the magnetic structure factors.
After_Pattern write_pattern_results(int n, int nph, bool& first_pattern, Open_Reflection_Files& files, Fractions Ws,
                                    Fractions sWs) {
  const auto& jb = job::Job();
  auto& st = state();
  const auto& p = job::Pattern(n);
  const bool integrated = jb.Files.Int[static_cast<std::size_t>(n - 1)];
  const bool tof_table = st.TOF_Flags[static_cast<std::size_t>(n - 1)] && st.Tof_Unit != 0;
  if (tof_table) Write_TOF_Irf_Bank_Header(st.Tof_Unit, n);
  Weight_Fractions(n, Ws, sWs);
  if (!write_phase_structure_files(nph, first_pattern)) return After_Pattern::Stop;
  first_pattern = false;
  // Reflection files of the pattern.
  const auto open_or_stop = [&](int option) {
    if (job::Open_Run_File_Keeping_Error(option, n, 1)) return true;
    job::Stop_Warning_Message(jb.Front_End.Run_Error_Text.trimmed(), 1);
    return false;
  };
  if (p.Fou != 0) {
    files.Fou = true;
    if (!open_or_stop(7)) return After_Pattern::Stop;
  }
  if (p.Hkl != 0 && p.Hkl != 10) {
    files.Hkl = true;
    if (!open_or_stop(8)) return After_Pattern::Stop;
  }
  // Exports of the structure for outside programs.
  const int fou = std::abs(p.Fou);
  if (fou == 2) {
    Write_Shelx_Ins(n);
  } else if (fou == 7) {
    Write_Superflip_Input(n);
    Write_EDMA_Input(n);
  } else if (fou > 2) {
    Write_Fourier_Template(n);
  }
  if (jb.Control.Rpa == 2) {
    if (!open_or_stop(9)) return After_Pattern::Stop;
    Write_Sav_Header(n);
  }
  if (!write_phase_reflections(n, nph)) return After_Pattern::Stop;
  if (jb.Control.Cry == 0 && !integrated) Write_Bragg_Summary(n, Ws, sWs);
  if (jb.Control.Rpa == 2) {
    Write_Sav_Trailer();
    job::Close_Result_Unit(kSavUnit);
  }
  if (std::abs(p.Job) > 1 && jb.Control.Dum != 0 && !Write_Simulated_Pattern(n)) return After_Pattern::Stop;
  // Spin-density map and atoms file of each phase (pattern 1).
  if (n == 1) {
    int offset = 0;
    for (int c = 1; c <= nph; ++c) {
      const auto& ph = job::Phase(c);
      if (job::Phase_Pattern(c, 1).Itypdata == 2 && p.Fou == 4) {
        job::Write_Screen_Line(" => Generating binary file with calculated spin density ...");
        Write_Spin_Density_Map(1, c, offset, ph.Nat);
      }
      if (ph.Jdi != 0) Write_Atoms_File(c, offset);
      offset += std::max(0, ph.Nat);
    }
  }
  if (jb.Control.Cry != 0) return After_Pattern::Last;
  if (jb.Front_End.Sequential_Mode != 0 && jb.Front_End.Save_Calc_Files)
    analysis::Write_Calc_Pattern(n, st.Max_Intensity[static_cast<std::size_t>(n - 1)]);
  if (p.Prf != 0 && !integrated) {
    if (p.INSTR == -11) Rescale_From_Data_File(n);
    if (!analysis::Write_Pattern_Profile_Output(n) && stop_on_open_failure()) return After_Pattern::Stop;
  }
  if (p.Ipr == 1) analysis::Write_Four_Column_Profile(n);
  if (tof_table) Write_TOF_Irf_Bank_End(st.Tof_Unit);
  const int nref = reflection_count(n);
  for (int S = 1; S <= nph; ++S) {
    const auto& pp = job::Phase_Pattern(S, n);
    if (job::Phase(S).Isy != 0 && pp.Irf < 1 && pp.Irf != -4) scattering::Write_Magnetic_SF_File(n, nref, S);
  }
  return After_Pattern::Next;
}

// Step 14: the analysis of the refinement of each pattern that asks for it.
void analyse_refinement(int npatt, int nph, int npar) {
  const auto& jb = job::Job();
  auto& st = state();
  if (jb.Control.Cry != 0 || npar < 1) return;
  for (int n = 1; n <= npatt; ++n) {
    const auto& p = job::Pattern(n);
    if (!active(n) || jb.Files.Int[static_cast<std::size_t>(n - 1)] || std::abs(p.Job) >= 2 || p.Ana == 0) continue;
    analysis::Phase_Table S_int{}, RB{}, RF{}, A{};
    auto& ag = st.Agreement;
    for (int S = 1; S <= nph; ++S) {
      const auto i = static_cast<std::size_t>(S - 1);
      S_int[i] = ag.at(ag.Chi2_Int, S, n);
      RB[i] = ag.at(ag.R_Bragg, S, n);
      RF[i] = ag.at(ag.RF, S, n);
      A[i] = ag.at(ag.Sum_Iobs, S, n);
    }
    analysis::Write_Refinement_Analysis(n, nph, npar, S_int, RB, RF, A);
  }
}

// Steps 15 to 18: the final values and the background actually used into
// BK; the CIF files and the viewer project file, the sequential results or
// the closing line of the .rpa file (units 2 and 29 closed); the phase
// contribution files. False after a failed contribution file.
bool write_closing_files(int npatt, int nph, int npar, Fractions Ws, Fractions sWs) {
  auto& jb = job::Job();
  auto& a = jb.Arrays;
  Write_Final_Values(npar);
  for (int n = 1; n <= npatt; ++n) {
    if (a.BK.extent(1) < static_cast<std::size_t>(n)) break;
    const int np = std::min(jb.Sizes.NPTS[static_cast<std::size_t>(n - 1)], static_cast<int>(a.BK.extent(0)));
    for (int i = 1; i <= np; ++i) col(a.BK, i, n) = pattern::Get_Point_Background(i, n);
  }
  if (jb.Control.Rpa == -1) Write_CIF_Files_Of_Job();
  if (jb.Control.Rpa < -1) Write_Sequential_Block(Ws, sWs, jb.Front_End.Processed_File_Count);
  if (jb.Control.Rpa > 0) line(kRpa, std::string(80, '-'));
  job::Close_Result_Unit(kRpa);
  job::Close_Result_Unit(29);
  for (int n = 1; n <= npatt; ++n) {
    if (job::Pattern(n).Ipr <= 1) continue;
    for (int q = 1; q <= nph; ++q)
      if (job::Phase_Pattern(q, n).Contribution != 0 && !Write_Phase_Contribution_File(n, q)) return false;
  }
  return true;
}

}  // namespace

void Final_Calculations_Output(int n_phases) {
  auto& st = state();
  const int npatt = pattern_total();
  const int nph = phase_total();
  const int held = std::clamp(n_phases, 0, job::kMaxPhases);
  std::array<float, job::kMaxPhases> W{}, sW{};
  const Fractions Ws(W.data(), static_cast<std::size_t>(held)), sWs(sW.data(), static_cast<std::size_t>(held));

  // 1. Agreement tables; the CIF writers start the job's files afresh, and
  // no pattern of this job has had noise added yet.
  st.Agreement = Phase_Agreement_Tables_Type{};
  Reset_Cif_Writers();
  analysis::Calculated_Patterns_Randomized() = false;

  // 2, 3. Background and difference files; the anomalous differences.
  if (!write_background_and_anomalous_files(npatt)) return;

  // 4 to 7. Masses, the updated control file, mode structures, domain files.
  write_job_files_before_patterns(nph);

  // 8. Inverse matrix and correlations.
  const int npar = refined_parameters();
  if (npar >= 2 && job::Job().Control.Mat != 0) {
    if (job::Job().Control.Mat == 3) Write_Inverse_Matrix(npar);
    Write_Correlations(npar);
  }

  // 9. Totals of the calculated patterns, the plot limits.
  complete_calculated_patterns(npatt);

  // 10. Time-of-flight patterns without resolution file.
  open_tof_table(npatt);

  // 11. The main pattern loop.
  Open_Reflection_Files files;
  bool first_pattern = true;
  for (int n = 1; n <= npatt; ++n) {
    if (!active(n)) continue;
    const After_Pattern next = write_pattern_results(n, nph, first_pattern, files, Ws, sWs);
    if (next == After_Pattern::Stop) return;
    if (next == After_Pattern::Last) break;
  }

  // 13. Close the look-up table and the reflection files.
  if (st.Tof_Unit != 0) Close_TOF_Irf_File(st.Tof_Unit);
  st.Tof_Unit = 0;
  if (files.Fou) job::Close_Result_Unit(kFouUnit);
  if (files.Hkl) job::Close_Result_Unit(kHklUnit);

  // 14. Analysis of the refinement.
  analyse_refinement(npatt, nph, npar);

  // 15 to 18. Final values, CIF and sequential files, contribution files.
  if (!write_closing_files(npatt, nph, npar, Ws, sWs)) return;

  // 19. Dimensions.
  Write_Dimensions_Report(kOut);

  // A result file that was not written (here or in the cycles before) fails
  // the job, which stops with its message; a run that has an error already
  // fails with that one, and the file is said here.
  const std::string failure = job::Take_Result_File_Failure();
  if (failure.empty()) return;
  if (job::Job().Front_End.Run_Error_Flag)
    job::Write_Screen_Line(failure);
  else
    job::Set_Run_Error(failure);
}

}  // namespace refine::results
