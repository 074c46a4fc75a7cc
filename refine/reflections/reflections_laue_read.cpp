// The Laue reflection files of a pattern: line 1 a title, "!"/"#" comments,
// then one reflection per line in free format (h k l [ivk] F2 sigma x d x nu
// lambda x x [phase code]) up to 0 0 0 [0]. Rows go downward from the end of
// the column; a line that cannot be read stops the run naming the file and
// the line (an early end would silently drop the rest of a data set). The
// module state of the Laue code (read-once flags, tables, lists) lives here.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/reflections.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_internal.h"
#include "refine/reflections/reflections_laue.h"
#include "refine/reflections/reflections_laue_detail.h"

namespace refine::reflections {

namespace tio = tavelox::textio;

namespace detail {

Laue_State& laue_state() noexcept {
  static Laue_State s;
  return s;
}

}  // namespace detail

using detail::laue_state;

Laue_Tables_Type& Laue_Tables() noexcept { return laue_state().Tables; }
Laue_Correction_Lists_Type& Laue_Correction_Lists() noexcept { return laue_state().Lists; }
bool Laue_Files_Read(int n) noexcept {
  return n >= 1 && n <= job::kMaxPatterns && laue_state().Read_Once[static_cast<std::size_t>(n - 1)];
}

void Laue_Correction_Lists_Type::ensure(std::size_t n) {
  if (Wavelength.size() >= n) return;
  Wavelength.resize(n, 0.0f);
  Flux.resize(n, 1.0f);
  Absorption.resize(n, 1.0f);
  Efficiency.resize(n, 1.0f);
  Extinction.resize(n, 1.0f);
  Hkl.resize(n, {0, 0, 0});
}

int Laue_Observation_Link(int row, int n) noexcept {
  const detail::Laue_State& s = laue_state();
  if (row < 1 || n < 1 || row > s.Link_Rows || n > s.Link_Patterns) return 0;
  return s.Link[static_cast<std::size_t>(row - 1) + static_cast<std::size_t>(s.Link_Rows) * static_cast<std::size_t>(n - 1)];
}

void Set_Laue_Observation_Link(int row, int n, int g) {
  detail::Laue_State& s = laue_state();
  const job::Run_Sizes& z = job::Job().Sizes;
  const int rows = std::max({z.MaxPOINT, z.MaxREFLX, 0});
  const int pats = std::clamp(z.NPATT, 0, job::kMaxPatterns);
  if (s.Link_Rows != rows || s.Link_Patterns != pats) {
    s.Link_Rows = rows;
    s.Link_Patterns = pats;
    s.Link.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(pats), 0);
  }
  if (row < 1 || n < 1 || row > s.Link_Rows || n > s.Link_Patterns) return;
  s.Link[static_cast<std::size_t>(row - 1) + static_cast<std::size_t>(s.Link_Rows) * static_cast<std::size_t>(n - 1)] = g;
}

void Set_Laue_Fixed_Histogram(int n, std::span<const float> wavelength, std::span<const float> flux) {
  if (n < 1 || n > job::kMaxPatterns) return;
  auto& h = laue_state().Fixed[static_cast<std::size_t>(n - 1)];
  const std::size_t m = std::min(wavelength.size(), flux.size());
  h.X.assign(wavelength.begin(), wavelength.begin() + static_cast<std::ptrdiff_t>(m));
  h.B.assign(flux.begin(), flux.begin() + static_cast<std::ptrdiff_t>(m));
}

void Reset_Laue() noexcept { laue_state() = detail::Laue_State{}; }
[[maybe_unused]] const bool kRunResetLaue = job::Register_Run_Reset("reflections.laue", &Reset_Laue);

int Laue_Scale_Index_Table(int s) noexcept { return Scale_Slot_Of_Code(s <= 0 ? 1 : s); }

namespace {

struct Laue_File {
  std::string name;
  int line_no = 0;
};

void stop_at(const Laue_File& f, std::string_view why) {
  tio::close_unit(kHklUnit);
  job::Stop_Warning_Message(" => Error in the Laue reflection file " + f.name + " at line " + std::to_string(f.line_no) +
                                ": " + std::string(why),
                            1);
}

std::string three(int h, int k, int l) { return tio::fmt_i(h, 4) + tio::fmt_i(k, 4) + tio::fmt_i(l, 4); }

}  // namespace

void Read_Laue_Intensities(int n, int p) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  if (!a.IREFS.allocated() || a.IREFS.extent(1) < static_cast<std::size_t>(n)) {
    job::Stop_Warning_Message(" => The Laue intensities of phase " + std::to_string(p) + " in pattern " +
                                  std::to_string(n) + " cannot be read: no reflection table for the pattern",
                              1);
    return;
  }
  job::Phase_Control& ph = job::Phase(p);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(p, n);
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto& group = codes::Phase_Areas(p).Space_Group;
  const int max_refl = j.Sizes.MaxREFLX;
  detail::Laue_State& st = laue_state();

  // 1. Start.
  int u = 0, S = 0;
  for (int q = 1; q < p; ++q) {
    u += std::max(0, Nrefl_Int(q, n));
    S += std::max(0, Nrefl(q, n));
  }
  pp.Nobs_Int = pp.Nobs_Int_Fund = pp.Nobs_Int_Sat = 0;
  pp.SumF2_Obs = pp.SumF2_Obs_Fund = pp.SumF2_Obs_Sat = 0.0f;
  pp.SumF2w_Obs = pp.SumF2w_Obs_Fund = pp.SumF2w_Obs_Sat = 0.0f;
  pp.SumF_Obs = pp.SumF_Obs_Fund = pp.SumF_Obs_Sat = 0.0f;
  pp.Mean_Variance_Int = 0.0f;
  pp.Itypdata = 0;
  int c = u;

  // 2. Listing.
  detail::listing("");
  detail::listing(" => Reading Laue (or monochromatic) raw intensity data:");
  const float dlim = pp.DLIM;
  if (dlim > 0.001f)
    detail::listing(" => Only reflections with d > dmin: " + tio::fmt_f(dlim, 7, 4) + " Angstroms are considered");

  const float t = pp.Rmub;
  const bool with_k = ph.Nvk != 0;
  const int nvk = std::clamp(ph.Nvk, 0, codes::kMaxVectors);
  const bool multiphase = pc.Multiphase;
  const int jbt = ph.Jbt;
  const bool absence_kind = jbt == 0 || jbt == 4 || jbt == 10;
  const bool lattice_only = ((std::abs(jbt) == 10 || std::abs(jbt) == 15) && ph.Mag_Label != 0) || ph.MagMat != 0;
  const std::size_t iww_rows = a.IWW.allocated() && a.IWW.extent(1) >= static_cast<std::size_t>(n) ? a.IWW.extent(0) : 0;
  double sum_var = 0.0;

  // 3. The files.
  const bool read_once = st.Read_Once[static_cast<std::size_t>(n - 1)];
  const auto& rd = j.Reader;
  if (!read_once) {
    for (int i = 1; i <= pc.Laue_Sets; ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1) +
                            static_cast<std::size_t>(std::max(rd.Laue_Files_Per_Pattern, 0)) * static_cast<std::size_t>(n - 1);
      Laue_File f;
      f.name = k < rd.Laue_Files.size() ? std::string(rd.Laue_Files[k].trimmed()) : std::string();
      if (tio::open_unit(kHklUnit, f.name, tio::OpenMode::Read) != 0) {
        job::Stop_Warning_Message(" => The Laue reflection file " + f.name + " (set " + std::to_string(i) +
                                      " of pattern " + std::to_string(n) + ") cannot be opened",
                                  1);
        return;
      }
      std::string line;
      if (tio::read_record(kHklUnit, line) == 0) ++f.line_no;
      job::Write_Screen_Line(" => Reading Laue intensities from file " + f.name);
      while (tio::read_record(kHklUnit, line) == 0) {
        ++f.line_no;
        if (line.size() > 200) line.resize(200);
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
        if (tio::trim(line).empty()) continue;
        int h = 0, kk = 0, l = 0, ivk = 0;
        float F2 = 0, sig = 0, hg = 0, d = 0, alfi = 0, nu = 0, lam = 0, sl = 0, dl = 0, code = 1;
        int status = 0;
        if (with_k) {
          status = multiphase ? tio::read_list(line, {&h, &kk, &l, &ivk, &F2, &sig, &hg, &d, &alfi, &nu, &lam, &sl, &dl, &code})
                              : tio::read_list(line, {&h, &kk, &l, &ivk, &F2, &sig, &hg, &d, &alfi, &nu, &lam, &sl, &dl});
        } else {
          status = multiphase ? tio::read_list(line, {&h, &kk, &l, &F2, &sig, &hg, &d, &alfi, &nu, &lam, &sl, &dl, &code})
                              : tio::read_list(line, {&h, &kk, &l, &F2, &sig, &hg, &d, &alfi, &nu, &lam, &sl, &dl});
        }
        if (status != 0) {
          const int items = 12 + (with_k ? 1 : 0) + (multiphase ? 1 : 0);
          return stop_at(f, "the line is not a reflection of " + std::to_string(items) +
                                " numbers (h k l" + (with_k ? " ivk" : "") + " F2 sigma ... lambda" +
                                (multiphase ? " phase" : "") + ")");
        }
        if (h == 0 && kk == 0 && l == 0 && ivk == 0) break;
        for (float v : {F2, sig, hg, d, alfi, nu, lam, sl, dl, code})
          if (!std::isfinite(v)) return stop_at(f, "a value of the reflection line is not a finite number");
        if (std::fabs(F2) > 1.0e18f || std::fabs(sig) > 1.0e18f)
          return stop_at(f, "an observation or its sigma beyond 1e18 is not a usable number");
        if (std::abs(h) > 127 || std::abs(kk) > 127 || std::abs(l) > 127)
          return stop_at(f, "an index beyond +-127 cannot be stored");
        if (with_k && (ivk < 0 || ivk > nvk))
          return stop_at(f, "k-vector number " + std::to_string(ivk) + " is not one of the phase's");
        if (!(d > 0.0f)) return stop_at(f, "the d-spacing must be positive");
        if (!(lam > 0.0f)) return stop_at(f, "the wavelength must be positive");
        if (std::fabs(code) >= 128.0f) return stop_at(f, "the phase code is not a phase number");
        // 4.
        if (d < dlim) continue;
        // 5. (the rows of the powder phases above are never overwritten)
        if (c + 1 + S > max_refl) {
          tio::close_unit(kHklUnit);
          detail::listing(" -> Too many reflections!!! More than :" + tio::fmt_i(max_refl, 4));
          job::Write_Screen_Line_Value(" Too many reflections, more than :", max_refl, 0.0f, 1);
          job::Stop_Warning_Message(" Too many reflections ", 1);
          return;
        }
        ++c;
        const int m = std::max(max_refl - c, 0) + 1;
        const std::size_t ri = Row_Index(m, n);
        a.IREFS(ri) = Reflection_Code(p, 1, h, kk, l);
        if (sig < 1.0e-8f) sig = 2.0f;
        a.FOBS(ri) = F2;
        a.SIGM(ri) = sig;
        a.IHKL(ri) = ivk;
        if (static_cast<std::size_t>(m) <= iww_rows) a.IWW(static_cast<std::size_t>(m - 1), static_cast<std::size_t>(n - 1)) = i;
        REFS(m, 3, n) = 4.0f * (d / lam) * (d / lam);
        REFS(m, 4, n) = 0.5f / d;
        REFS(m, 5, n) = lam;
        a.HALFG(ri) = hg;
        a.HALFL(ri) = d;
        a.ALFI(ri) = alfi;
        a.BETI(ri) = nu;
        a.SL_I(ri) = sl;
        a.DL_I(ri) = dl;
        if (a.Code_ph.allocated() && a.Code_ph.extent(1) >= static_cast<std::size_t>(n))
          a.Code_ph(static_cast<std::size_t>(m - 1), static_cast<std::size_t>(n - 1)) =
              static_cast<char>(multiphase ? static_cast<int>(std::trunc(code)) : 1);
        // 6.
        a.ICOD(ri) = 1;
        if (absence_kind && tavelox::reflections::Is_Extinct_Hkl_I({h, kk, l}, group)) {
          if (lattice_only || ph.MagMat != 0) {
            a.ICOD(ri) = -1;
          } else {
            a.ICOD(ri) = 0;
            detail::listing(" -> Reflection: (" + three(h, kk, l) + ") with intensity:" + tio::fmt_f(F2, 12, 2) + "(" +
                            tio::fmt_f(sig, 12, 2) + ")  of set " + tio::fmt_i(i, 2) + " is forbidden (excluded)");
          }
        }
        // 7.
        if (lam < pc.Lambda_min || lam > pc.Lambda_max) {
          a.ICOD(ri) = 0;
          detail::listing(" -> Reflection: (" + three(h, kk, l) + ") with intensity:" + tio::fmt_f(F2, 12, 2) + "(" +
                          tio::fmt_f(sig, 12, 2) + ")  of set " + tio::fmt_i(i, 2) + " is excluded");
          detail::listing("    because it is outside then considered wavelength range. Observed Lambda =" +
                          tio::fmt_f(lam, 8, 5));
        }
        // 8.
        if (F2 >= t * sig && a.ICOD(ri) != 0) {
          const float w2 = (F2 / sig) * (F2 / sig);
          pp.SumF2_Obs += F2;
          pp.SumF2w_Obs += w2;
          if (ivk == 0) {
            ++pp.Nobs_Int_Fund;
            pp.SumF2_Obs_Fund += F2;
            pp.SumF2w_Obs_Fund += w2;
          } else {
            ++pp.Nobs_Int_Sat;
            pp.SumF2_Obs_Sat += F2;
            pp.SumF2w_Obs_Sat += w2;
          }
          ++pp.Nobs_Int;
          sum_var += static_cast<double>(sig) * sig;
        }
      }
      tio::close_unit(kHklUnit);
    }
  }

  // 9. Capacity.
  const int T = c;
  Nrefl_Int(p, n) = T;
  const int npts = j.Sizes.NPTS[static_cast<std::size_t>(n - 1)];
  if (T + S > max_refl || S + T + j.Sizes.MaxPOINT - max_refl < npts) {
    detail::listing(" -> Too many reflections!!! More than :" + tio::fmt_i(max_refl, 4));
    job::Write_Screen_Line_Value(" Too many reflections, more than :", max_refl, 0.0f, 1);
    job::Stop_Warning_Message(" Too many reflections ", 1);
    return;
  }
  // 10. Nothing read.
  if (T < 1) {
    job::Write_Screen_Line(" No reflection read: Probably the format given in the INT file is wrong");
    job::Stop_Warning_Message(" Zero reflections!! ", 1);
    return;
  }
  if (!read_once) st.Read_Once[static_cast<std::size_t>(n - 1)] = true;
  Nrefl_Int(p, n) = T - u;

  // 11. Amplitude sums and the mean variance.
  const int b = Integrated_Block_Offset(p, n);
  for (int m = b + Nrefl_Int(p, n); m > b; --m) {
    const std::size_t ri = Row_Index(m, n);
    if (!(a.FOBS(ri) >= t * a.SIGM(ri)) || a.ICOD(ri) == 0) continue;
    const float r = std::sqrt(std::max(a.FOBS(ri), 0.0f));
    pp.SumF_Obs += r;
    (a.IHKL(ri) == 0 ? pp.SumF_Obs_Fund : pp.SumF_Obs_Sat) += r;
  }
  if (pp.Nobs_Int > 0) {
    pp.Mean_Variance_Int = static_cast<float>(sum_var / pp.Nobs_Int);
  } else {
    // No observed reflection: no mean variance (0, and the weighted sums are left undivided).
    pp.Mean_Variance_Int = 0.0f;
    if (Nrefl_Int(p, n) > 0)
      job::Write_Screen_Line(" => No observed reflection of phase " + std::to_string(p) + " in pattern " +
                             std::to_string(n) + ": the mean variance is undefined and set to 0");
  }
  if (pc.Iwg == 1 && pp.Mean_Variance_Int > 0.0f) {
    pp.SumF2w_Obs /= pp.Mean_Variance_Int;
    if (ph.Nvk != 0) {
      pp.SumF2w_Obs_Fund /= pp.Mean_Variance_Int;
      pp.SumF2w_Obs_Sat /= pp.Mean_Variance_Int;
    }
  }

  // 12. Report.
  detail::listing(" -> Reflections included only when F2>" + tio::fmt_f(t, 4, 1) + "* sF2");
  detail::listing(" -> Nobserv (I>n*sigma): " + tio::fmt_i(pp.Nobs_Int, 6) + " -> Total Number of reflections: " +
                  tio::fmt_i(Nrefl_Int(p, n), 10));
  detail::listing(" -> SumF:" + tio::fmt_f(pp.SumF_Obs, 12, 1) + " SumF2:" + tio::fmt_f(pp.SumF2_Obs, 12, 1) +
                  " SumF2w:" + tio::fmt_f(pp.SumF2w_Obs, 12, 1));
  detail::listing("");
  detail::listing(" => Weighting Scheme:");
  if (pc.Iwg == 1) {
    detail::listing(" => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance");
    detail::listing("    Mean Variance for unit Weighting:" + tio::fmt_f(pp.Mean_Variance_Int, 12, 1));
  } else if (pc.Iwg == 2) {
    detail::listing(" => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)");
    detail::listing("");
  } else {
    detail::listing(" => Conventional weight: w(H)=1.0/Variance(GobsH)");
    detail::listing("");
  }
}

}  // namespace refine::reflections
