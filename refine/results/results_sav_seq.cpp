// The files that collect the results of many runs: the saved-run file .sav
// (Rpa 2: per pattern the observed intensities of the profile-matching
// reflections inside the output range, appended) and the sequential results
// file .seq (Rpa below -1: one block per run with chi-square, agreement
// factors, volumes, weight fractions and the refined parameters). Rpa -3
// starts a new .seq file once per program run and then appends as -2.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

namespace {

namespace t = tavelox::textio;

std::string title_text() {
  const std::string_view title = job::Job().Files.Title.view();
  std::string_view t = title.substr(0, 4) == "COMM" ? title.substr(4, 146) : title.substr(0, 150);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return std::string(t);
}

template <class A>
float at(const A& arr, std::size_t i) noexcept {
  return i < arr.size() ? arr(i) : 0.0f;
}

std::string right_adjusted_name(int k) {
  const auto& names = job::Job().Arrays.NAMPAR;
  std::string_view s;
  if (k >= 1 && static_cast<std::size_t>(k) <= names.size()) s = names(static_cast<std::size_t>(k - 1)).trimmed();
  s = s.substr(0, 20);
  return std::string(20 - s.size(), ' ') + std::string(s);
}

}  // namespace

namespace detail {
void reset_sequential_state() noexcept { job::Job().Front_End.Sequence_File_Started = false; }
}  // namespace detail

void Write_Sav_Header(int n) {
  if (!t::unit_is_open(kSavUnit)) return;
  const auto& p = job::Pattern(n);
  line(kSavUnit, title_text());
  put(kSavUnit, "(2I8,F8.2)", {job::Job().Control.Nph, p.Numor, p.TSAMP});
}

void Write_Sav_Line(int n, int S, int j, const Reflection_Values& v) {
  if (!t::unit_is_open(kSavUnit) || std::abs(job::Phase(S).Jbt) != 2) return;
  const Reflection_Items r = Reflection_Items_Of(n, j);
  const auto& p = job::Pattern(n);
  if (r.Code != 1 || !(r.Position >= p.Plot_Xmin && r.Position <= p.Plot_Xmax)) return;
  put(kSavUnit, "(4I4,F14.3,F12.4,F12.6)",
      {r.h, r.k, r.l, r.Mult, std::max(v.Iobs, 0.001f), r.Position, r.d});
}

void Write_Sav_Trailer() {
  if (!t::unit_is_open(kSavUnit)) return;
  put(kSavUnit, "(I4)", {-100});
  job::Close_Result_Unit(kSavUnit);
}

std::array<float, 2> Sequential_Value_Pair(float value, float sigma) noexcept {
  const float mag = std::fabs(value);
  if (sigma > 2.0f * mag) return {0.0f, mag};
  return {value, sigma};
}

void Write_Sequential_Block(std::span<const float> w, std::span<const float> sw, int processed_files) {
  auto& jb = job::Job();
  auto& ctl = jb.Control;
  if (ctl.Rpa >= -1) return;
  const std::string name = std::string(jb.Files.Control_Code.trimmed()) + ".seq";
  const bool replace = ctl.Rpa == -3 && !jb.Front_End.Sequence_File_Started;
  if (t::open_unit(kSeqUnit, name, replace ? t::OpenMode::Write : t::OpenMode::Append) != 0) {
    // Every block of the sequence would be lost: the job fails as for the
    // other result files it cannot write.
    job::Note_Result_File_Failure(" => Error opening the file: " + name + " (not written)");
    return;
  }
  if (ctl.Rpa == -3) {
    jb.Front_End.Sequence_File_Started = true;
    ctl.Rpa = -2;
  }
  const int u = kSeqUnit;
  const int npar = std::max(0, ctl.Refined_Parameter_Count);
  const int npatt = pattern_total();
  const int nph = phase_total();
  line(u, "NEW_REFINEMENT       " + std::string(jb.Files.Data_File_Names[0].trimmed()));
  put(u, "(A,I5)", {"NUMPAR ", npar});
  put(u, "(A,I5)", {"N_PATT ", npatt});
  put(u, "(A,I5)", {"NPHASE ", nph});
  std::string rec = "PARVAL ";
  t::put_i(rec, processed_files, 5);
  rec += "  ";
  for (int n = 1; n <= npatt; ++n) {
    t::put_f(rec, job::Pattern(n).TSAMP, 10, 4);
    t::put_i(rec, job::Pattern(n).Numor, 9);
    if (n % 25 == 0 && n < npatt) {
      line(u, rec);
      rec.clear();
    }
  }
  line(u, rec);
  put(u, "(A,G17.6)", {"GLOBAL_CHI_2 ", ctl.Global_Chi2});
  auto& ag = state().Agreement;
  for (int m = 1; m <= nph; ++m) {
    const auto i = static_cast<std::size_t>(m - 1);
    const cycle::Volume_Data vd = phase_volume(m, 1);
    put(u, "(I6,A,2G18.8)", {m, "         R_Bragg(%):", ag.at(ag.R_Bragg, m, 1), ag.at(ag.RF, m, 1)});
    put(u, "(I6,A,2G18.8)", {m, "   Unit_Cell_Volume:", vd[0], std::sqrt(std::fabs(vd[1]))});
    put(u, "(I6,A,2G18.8)",
        {m, "    Weight_Fraction:", i < w.size() ? w[i] : 0.0f, i < sw.size() ? sw[i] : 0.0f});
  }
  const auto& a = jb.Arrays;
  for (int i = 1; i <= npar; ++i) {
    const auto vs = Sequential_Value_Pair(at(a.VALX, static_cast<std::size_t>(i)), at(a.SVALX, static_cast<std::size_t>(i)));
    put(u, "(I6,A,2G18.8)", {i, right_adjusted_name(i), vs[0], vs[1]});
  }
  job::Close_Result_Unit(u);
}

}  // namespace refine::results
