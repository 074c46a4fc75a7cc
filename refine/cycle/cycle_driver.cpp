// The cycle driver: per cycle the backgrounds, the point loop of every
// profile pattern over its route, the integrated-intensity sets, chi2 with
// the agreement sums, the divergence test, the restraints, the mirrored and
// solved normal equations, the covariance scale, the damping of oscillating
// shifts, the end of the cycle and the convergence test. A chi2, diagonal
// element, pivot or shift that is not finite ends the cycles as a divergence.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "foundations/maths_threads.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/codes/codes_walk.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/cycle_driver_detail.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/cycle/cycle_normal.h"
#include "refine/cycle/cycle_restraints.h"
#include "refine/integrated/integrated.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/pattern/pattern.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_modes.h"
#include "refine/scattering/scattering_modulated.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_run.h"

namespace refine::cycle {

namespace tx = tavelox::textio;

namespace detail {

Driver_Module_State& driver_state() noexcept {
  static Driver_Module_State s;
  return s;
}

void close_result_units() {
  // Kept only when the job has read its input; else the earlier run's stay.
  job::Close_Run_Listing();
  if (tx::unit_is_open(job::kParameterUnit)) tx::close_unit(job::kParameterUnit);
}

}  // namespace detail

using detail::driver_state;

namespace {

std::size_t ix(int i) noexcept { return static_cast<std::size_t>(i - 1); }

// The routes of the pattern module, installed from the start.
void install_routes(Cycle_Services_Type& t) {
  auto set = [&](Pattern_Route r, Route_Functions f) { t.Routes[static_cast<std::size_t>(r)] = f; };
  set(Pattern_Route::CW_General, {&pattern::Check_Phase_Kinds_CW, &pattern::Reflection_Terms_CW, &pattern::Profile_Sum_CW});
  set(Pattern_Route::CW_Fast,
      {&pattern::Check_Phase_Kinds_CW_Opt, &pattern::Reflection_Terms_CW_Opt, &pattern::Profile_Sum_CW_Opt});
  set(Pattern_Route::CW_TCH,
      {&pattern::Check_Phase_Kinds_CW_TCH, &pattern::Reflection_Terms_CW_TCH, &pattern::Profile_Sum_CW_TCH});
  set(Pattern_Route::TOF, {&pattern::Check_Phase_Kinds_TOF, &pattern::Reflection_Terms_TOF, &pattern::Profile_Sum_TOF});
  set(Pattern_Route::Energy,
      {&pattern::Check_Phase_Kinds_Energy, &pattern::Reflection_Terms_Energy, &pattern::Profile_Sum_Energy});
  // The Laue and integrated-intensity calculations lie below the cycle: there from the start.
  t.Laue_Intensities_Calc = [](int p, int n) { reflections::Laue_Intensities_Calc(p, n); };
  t.Laue_Intensities_Calc_Domains = [](int p, int n) { reflections::Laue_Intensities_Calc_Domains(p, n); };
  t.Laue_Reflection_List = [](int p, int k, int mode, int cycle) { reflections::Laue_Reflection_List(p, k, mode, cycle); };
  t.Integrated_Intensities_Calc = [](int p, int n) {
    integrated::Integrated_Intensities_Calc(p, n, job::Job().Cycle.Cycle_Number);
  };
  t.Integrated_Intensities_Calc_Domains = [](int p, int n) {
    integrated::Integrated_Intensities_Calc_Domains(p, n, job::Job().Cycle.Cycle_Number);
  };
  t.Simulate_Flipping_Ratios = [](int p, std::string&) {
    std::array<float, job::kMaxPhases> ratios{};
    integrated::Simulate_Flipping_Ratios(p, ratios, job::Job().Cycle.Cycle_Number);
  };
  t.Phase_Intensity_Chi2 = [](int p, int k) { return job::Phase_Pattern(k, p).Chi2_Intens; };
}

bool pattern_on(int n) { return job::Job().Sizes.Pattern_Flag[ix(n)] != 0; }
bool integrated_pattern(int n) { return job::Job().Files.Int[ix(n)]; }
int npatt() { return std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns); }

float& rjac(int i, int j) { return job::Job().Arrays.RJAC(ix(i), ix(j)); }
float& vx(int i) { return job::Job().Arrays.VX(ix(i)); }

std::string nampar(int i) {
  const auto& a = job::Job().Arrays.NAMPAR;
  if (i < 1 || static_cast<std::size_t>(i) > a.size()) return {};
  return std::string(a(ix(i)).trimmed());
}

void out(std::string_view text) { tx::write_record(job::kListingUnit, text); }

// The divergence of the cycle: the listing and screen lines, the box
// without a stop, and the abnormal end.
void divergence(int c, float reference, float chi2, int& abnormal_end) {
  out(tx::write("(A,I3)", {" ==> Strong DIVERGENCE!!, at cycle no.:", c}));
  out("  -> Please, fix some parameters in order to determine the origin of divergence");
  out("  -> Check wrong box constraints, 0-initial values, etc");
  out(tx::write("(A,E14.3)", {" => Chi2_Previous: ", reference}));
  out(tx::write("(A,E14.3)", {" => Chi2__Current: ", chi2}));
  job::Write_Screen_Line_Value("==> Strong DIVERGENCE!!, at cycle no.:", c, 0.0f, 1);
  job::Write_Screen_Line("==> Please, fix some parameters in order to determine the origin of divergence");
  job::Write_Screen_Line("==> Check wrong box constraints, 0-initial values, etc");
  job::Stop_Warning_Message(" Unrecoverable divergence!! ", 0);
  // The job driver skips the final writing after this: the line says so.
  job::Write_Screen_Line(" WARNING: Abnormal end, final calculations and writing skipped!");
  abnormal_end = 1;
  driver_state().Driver.End = Cycles_End::Divergence;
}

// Every refined item's value is finite (every item of the one walk that
// carries a parameter number).
bool refined_values_finite() {
  bool finite = true;
  codes::For_Each_Refinable_Item([&](const codes::Refinable_Item& item) {
    if (finite && item.Stored_Number() >= 1 && !std::isfinite(item.Value())) finite = false;
  });
  return finite;
}

// A service that the program has not installed: the stop names it.
bool missing(bool installed, std::string_view routine) {
  if (installed) return false;
  Stop_Job(std::string(" => Routine not available in this program: ") + std::string(routine));
  return true;
}

// The pattern's routes checked before the first cycle.
bool check_routes() {
  auto& sv = Cycle_Services();
  for (int n = 1; n <= npatt(); ++n) {
    if (!pattern_on(n) || integrated_pattern(n)) continue;
    const Pattern_Route r = Choose_Pattern_Route(n);
    driver_state().Routes[ix(n)] = r;
    if (r == Pattern_Route::None) continue;
    const Route_Functions& f = sv.Routes[static_cast<std::size_t>(r)];
    if (f.Terms == nullptr || f.Sum == nullptr) {
      Stop_Job(tx::write("(A,A,A,I3)", {" => Pattern route not available: ", Pattern_Route_Name(r), " for pattern:", n}));
      return false;
    }
    if (f.Check != nullptr && !f.Check(n)) return false;
    if (Job_Stopped()) return false;
  }
  return true;
}

// The reflections of pattern p after the last one that a refined point
// reaches (those of an excluded region at the pattern's end) meet no point,
// so the point loop never stages them. Staged here, they take their
// positions and widths from this cycle's values as the others do: the
// listing, the reflection files and the profile file would show those of
// the starting values for them.
void stage_unreached_reflections(int p, pattern::Reflection_Stage stage, bool& negative_gauss, bool& negative_lorentz) {
  const auto& j = job::Job();
  const auto& a = j.Arrays;
  const int maxr = j.Sizes.MaxREFLX;
  if (maxr <= 0 || !a.KR.allocated() || a.KR.extent(1) < static_cast<std::size_t>(p)) return;
  const int npts =
      std::clamp(j.Sizes.NPTS[ix(p)], 0, std::min(std::max(j.Sizes.MaxPOINT, 0), static_cast<int>(a.KR.extent(0))));
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  int total = 0;
  for (int q = 1; q <= nph; ++q) total += reflections::Nrefl(q, p);
  total = std::clamp(total, 0, maxr);
  int reached = 0;
  for (int i = 1; i <= npts; ++i) {
    const int c = a.KR(ix(i), ix(p));
    if (c == maxr) continue;
    const int first = c % maxr, last = (c / maxr) % maxr;
    if (first != 0 && last != 0) reached = std::max(reached, last);
  }
  for (int k = reached + 1; k <= total; ++k) {
    stage(k, p, negative_gauss, negative_lorentz);
    if (Job_Stopped()) return;
  }
}

// D: the calculated pattern p over its route.
void calculate_pattern(int p) {
  job::Write_Screen_Line_Value(" Calculation for pattern:", p, 0.0f, 1);
  bool neg_g = false, neg_l = false;
  const Pattern_Route route = driver_state().Routes[ix(p)];
  const Route_Functions& f = Cycle_Services().Routes[static_cast<std::size_t>(route)];
  int refined = 0, with_reflections = 0;
  if (route != Pattern_Route::None && f.Terms != nullptr && f.Sum != nullptr) {
    pattern::Prepare_Pattern_Cycle(p);
    pattern::Pattern_Statistics_Type& ps = pattern::Pattern_Statistics(p);
    ps.Points_Refined = 0;
    ps.Points_With_Reflections = 0;
    // The pattern module's point loop: each reflection's stage once, in
    // order, just before the first point that needs it.
    pattern::Calc_Pattern_Points(p, f.Terms, f.Sum, neg_g, neg_l);
    refined = ps.Points_Refined;
    with_reflections = ps.Points_With_Reflections;
    if (Job_Stopped()) return;
    stage_unreached_reflections(p, f.Terms, neg_g, neg_l);
    if (Job_Stopped()) return;
  }
  Pattern_Statistics(p).Points_Refined = refined;
  Pattern_Statistics(p).Points_With_Reflections = with_reflections;
  if (neg_g) {
    job::Write_Screen_Line_Value(" W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", p, 0.0f, 1);
    job::Write_Screen_Line(" The program continue ... but check FWHM parameters next run!");
  }
  if (neg_l) {
    job::Write_Screen_Line_Value(" W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", p, 0.0f, 1);
    job::Write_Screen_Line(" The program continue ... but check FWHM parameters next run!");
  }
  driver_state().Driver.Negative_Width = neg_g || neg_l;
}

// B.4: the integrated-intensity sets of every pattern.
bool integrated_sets(int n) {
  const auto& j = job::Job();
  auto& sv = Cycle_Services();
  for (int p = 1; p <= npatt(); ++p) {
    if (!pattern_on(p)) continue;
    if (j.Control.Cry == 4) {
      if (sv.Flipping_Ratio_Data && sv.Flipping_Ratio_Data(p)) {
        job::Write_Screen_Line(" Simulation of flipping ratios");
        if (missing(static_cast<bool>(sv.Simulate_Flipping_Ratios), "Simulate_Flipping_Ratios")) return false;
        std::string text(80, ' ');
        sv.Simulate_Flipping_Ratios(p, text);
      } else {
        job::Write_Screen_Line(" Simulation of single crystal intensities");
        if (missing(static_cast<bool>(sv.Simulate_SX_Intensities), "Simulate_SX_Intensities")) return false;
        sv.Simulate_SX_Intensities(p);
      }
    } else {
      if (j.Reader.Single_Pattern_Layout)
        job::Write_Screen_Line(" Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...");
      const bool domains = j.Control.Any_Magnetic_Domains;
      if (job::Pattern(p).Uni == 10) {
        auto& f = domains ? sv.Laue_Intensities_Calc_Domains : sv.Laue_Intensities_Calc;
        if (missing(static_cast<bool>(f), domains ? "Laue_Intensities_Calc_Domains" : "Laue_Intensities_Calc"))
          return false;
        f(p, n);
      } else {
        auto& f = domains ? sv.Integrated_Intensities_Calc_Domains : sv.Integrated_Intensities_Calc;
        if (missing(static_cast<bool>(f),
                    domains ? "Integrated_Intensities_Calc_Domains" : "Integrated_Intensities_Calc"))
          return false;
        f(p, n);
      }
    }
    if (Job_Stopped()) return false;
  }
  return true;
}

// Rows of the normal equations as the Mat 3 listing gives them.
void write_matrix_rows(int n) {
  const std::string layout = "(" + tx::fmt_i(n, 3) + "g10.3,g14.3)";
  const tx::Format f = tx::Format::parse(layout);
  std::vector<tx::OutItem> items;
  items.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    items.clear();
    for (int k = 1; k <= n; ++k) items.emplace_back(rjac(i, k));
    items.emplace_back(vx(i));
    out(tx::write(f, std::span<const tx::OutItem>(items.data(), items.size())));
  }
}

void matrix_heading(std::string_view text, int c, bool to_screen) {
  const std::string l = tx::write("(A,I5)", {text, c});
  out(" ");
  out(l);
  out(" ");
  if (to_screen) job::Write_Screen_Line(l);
}

// G: the structure-viewer files of every phase.
bool write_viewer_files() {
  const auto& j = job::Job();
  auto& sv = Cycle_Services();
  if (missing(static_cast<bool>(sv.Write_QVB_Files), "Write_QVB_Files")) return false;
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  const std::string code(j.Files.Control_Code.trimmed());
  auto number = [](int m) { return m < 10 ? tx::fmt_i(m, 1) : tx::fmt_i(m, 2); };
  int atoms_before = 0;
  std::array<bool, job::kMaxPhases> opened{};
  for (int m = 1; m <= nph; ++m) {
    const auto& pc = job::Phase(m);
    const int jb = std::abs(pc.Jbt);
    int host = 0;
    if (jb == 1 || jb == 5) {
      std::string marker = "magph" + number(m);
      if (marker.size() < 7) marker += ' ';
      marker.resize(7);
      for (int u = 1; u < m && host == 0; ++u)
        if (codes::Phase_Areas(u).Phase_Name_Line.view().find(marker) != std::string_view::npos) host = u;
    }
    if (host != 0) {
      sv.Write_QVB_Files(m, atoms_before, 130 + host, host);
    } else {
      const int unit = 130 + m;
      if (tx::open_unit(unit, code + number(m) + ".qvb", tx::OpenMode::Write) == 0) opened[ix(m)] = true;
      sv.Write_QVB_Files(m, atoms_before, unit, (jb == 1 || jb == 5) ? -1 : (jb == 10 ? -10 : 0));
    }
    if (Job_Stopped()) return false;
    atoms_before += std::max(pc.Nat, 0);
  }
  for (int m = 1; m <= nph; ++m)
    if (opened[ix(m)]) tx::close_unit(130 + m);
  return true;
}

// I: after the cycles.
void after_cycles() {
  auto& j = job::Job();
  const auto& p1 = job::Pattern(1);
  if (std::abs(p1.Ls2) == 4 && std::abs(p1.Job) >= 2 && j.Control.Cry != 4) {
    auto& a = j.Arrays;
    const int npts = std::min(j.Sizes.NPTS[0], static_cast<int>(a.Y.extent(0)));
    for (int i = 1; i <= npts; ++i) a.Y(ix(i), 0) = a.YC(ix(i), 0) + a.BK(ix(i), 0);
    job::Update_Online_Plot(1);
  }
  if (driver_state().Driver.Negative_Width) {
    job::Write_Screen_Line(" Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
    job::Write_Screen_Line(" Check the FWHM in the list of reflections given in the OUT file ...");
    job::Write_Screen_Line(" Restart, eventually, with new values of half-width parameters ...");
  }
  job::Write_Screen_Line(" Normal end, final calculations and writing...");
}

}  // namespace

// ---------------------------------------------------------------------------
// Services and routes.
// ---------------------------------------------------------------------------
Cycle_Services_Type& Cycle_Services() noexcept {
  static Cycle_Services_Type s = [] {
    Cycle_Services_Type t;
    install_routes(t);
    return t;
  }();
  return s;
}

const Cycle_Driver_State& Cycle_Driver() noexcept { return driver_state().Driver; }

Pattern_Route Choose_Pattern_Route(int n) {
  if (n < 1 || n > job::kMaxPatterns) return Pattern_Route::None;
  const int uni = job::Pattern(n).Uni;
  if (uni != 0 && uni != 1 && uni != 2) return Pattern_Route::None;
  // The pattern module's choice: a pattern whose phases cannot take the fast
  // or TCH route goes to the general one.
  switch (pattern::Choose_Pattern_Route(n, setup::Run_State().Calculation_Mode[ix(n)])) {
    case pattern::Pattern_Route::Fast: return Pattern_Route::CW_Fast;
    case pattern::Pattern_Route::Tch: return Pattern_Route::CW_TCH;
    case pattern::Pattern_Route::Time_Of_Flight: return Pattern_Route::TOF;
    case pattern::Pattern_Route::Energy: return Pattern_Route::Energy;
    default: return Pattern_Route::CW_General;
  }
}

std::string_view Pattern_Route_Name(Pattern_Route r) noexcept {
  switch (r) {
    case Pattern_Route::CW_General: return "Reflection_Terms_CW/Profile_Sum_CW";
    case Pattern_Route::CW_Fast: return "Reflection_Terms_CW_Opt/Profile_Sum_CW_Opt";
    case Pattern_Route::CW_TCH: return "Reflection_Terms_CW_TCH/Profile_Sum_CW_TCH";
    case Pattern_Route::TOF: return "Reflection_Terms_TOF/Profile_Sum_TOF";
    case Pattern_Route::Energy: return "Reflection_Terms_Energy/Profile_Sum_Energy";
    default: return "none";
  }
}

// ---------------------------------------------------------------------------
// The orderly stop.
// ---------------------------------------------------------------------------
void Stop_Job(std::string_view text) {
  detail::close_result_units();
  job::Stop_Warning_Message(text, 1);
}

bool Job_Stopped() noexcept { return job::recording_front_end().stop_requested(); }

// ---------------------------------------------------------------------------
// E: chi2 of the cycle.
// ---------------------------------------------------------------------------
float Cycle_Chi2_Of_Patterns(int n, int cycle, int marker) {
  auto& j = job::Job();
  auto& run = Run_Statistics();
  auto& sv = Cycle_Services();
  double chi2 = 0.0, residual = 0.0;
  run.Cycle_Residual_Sum = 0.0f;
  const int np = npatt();
  const int per_pattern = n / std::max(np, 1);
  auto lists = [&](int p) -> bool {
    for (int k = 1; k <= std::clamp(j.Control.Nph, 0, job::kMaxPhases); ++k) {
      if (job::Phase_Pattern(k, p).Contribution == 0) continue;
      if (job::Pattern(p).Uni == 10) {
        if (missing(static_cast<bool>(sv.Laue_Reflection_List), "Laue_Reflection_List")) return false;
        sv.Laue_Reflection_List(p, k, 2, cycle);
      } else {
        if (missing(detail::state().SX_Reflections != nullptr, "SX_Reflection_List")) return false;
        detail::state().SX_Reflections(p, k, 2, cycle);
      }
      if (Job_Stopped()) return false;
      if (std::abs(job::Microstructure(k).Irf[ix(p)]) == 4) {
        if (missing(static_cast<bool>(sv.Phase_Intensity_Chi2), "Phase_Intensity_Chi2")) return false;
        chi2 += static_cast<double>(job::Pattern(p).W_PAT) * sv.Phase_Intensity_Chi2(p, k);
      }
    }
    return true;
  };
  for (int p = 1; p <= np; ++p) {
    if (!pattern_on(p)) continue;
    const bool integ = integrated_pattern(p) || (j.Control.Cry != 0 && j.Reader.Single_Pattern_Layout);
    if (integ) {
      if (!lists(p)) return std::nanf("");
      continue;
    }
    if (j.Control.Cry != 0) continue;
    Calc_Scor(p, cycle, marker);
    // The chi2 of the points with Bragg contributions: their own residual
    // over their own count (the residual of every point over that count
    // gave 1.35 for a pattern whose chi2 is 1.01 over either set, and every
    // standard deviation scaled by it 16 % too large).
    const double S = Pattern_Statistics(p).Bragg.Residual;
    int denom = Pattern_Statistics(p).Points_With_Reflections - per_pattern;
    if (denom <= 0) {
      // No degrees of freedom left: chi2 would be infinite or negative.
      auto& st = driver_state().Driver;
      if (!st.Denominator_Reported[ix(p)]) {
        st.Denominator_Reported[ix(p)] = true;
        ++st.Chi2_Denominator_Reports;
        job::Write_Screen_Line_Value(" WARNING: points with reflections minus parameters not positive, "
                                     "chi2 taken over 1 for pattern:",
                                     p, 0.0f, 1);
        out(tx::write("(A,I3)", {" => WARNING: points with reflections minus parameters not positive; chi2 "
                                 "divided by 1 for pattern:",
                                 p}));
      }
      denom = 1;
    }
    const double w = job::Pattern(p).W_PAT;
    chi2 += w * S / denom;
    residual += w * Pattern_Statistics(p).All.Residual;
  }
  run.Cycle_Residual_Sum = static_cast<float>(residual);
  run.Cycle_Chi2 = static_cast<float>(chi2);
  return run.Cycle_Chi2;
}

namespace {

// The cycle's screen header: the cycle number, the control file and each
// pattern in the refinement.
void announce_cycle(int c, const std::string& header0, const std::array<std::string, job::kMaxPatterns>& headers) {
  job::Write_Screen_Line(" ");
  job::Write_Screen_Line_Value(" ===================>>> CYCLE:", c, 0.0f, 1);
  job::Write_Screen_Line(" ");
  job::Write_Screen_Line(header0);
  for (int p = 1; p <= npatt(); ++p)
    if (pattern_on(p)) job::Write_Screen_Line(headers[ix(p)]);
}

// The listing of the diagonal before inversion (Mat 2), eight to a line.
void write_matrix_diagonal(int n, int c) {
  matrix_heading(" => Diagonal of LSQ matrix before inversion at cycle:", c, false);
  std::vector<tx::OutItem> items;
  for (int i = 1; i <= n; ++i) {
    items.emplace_back(i);
    items.emplace_back(":");
    items.emplace_back(rjac(i, i));
  }
  const std::string text =
      tx::write(tx::Format::parse("(8(i3,a,e9.2))"), std::span<const tx::OutItem>(items.data(), items.size()));
  std::size_t b = 0;
  while (b <= text.size() && !text.empty()) {
    const std::size_t e = text.find('\n', b);
    out(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
}

// Column i of the normal matrix (RJAC, column-major, entries 0 .. n - 1)
// for i in 0 .. n - 1 given to column(col, i, lda), over the cores in
// pieces of columns once the matrix is large: it comes from the caches of
// every thread, and one thread fetching it all took longer than the work.
template <class Column>
void over_matrix_columns(int n, const Column& column) {
  auto& a = job::Job().Arrays.RJAC;
  const int lda = static_cast<int>(a.extent(0));
  n = std::min({n, lda, static_cast<int>(a.extent(1))});
  if (n < 1) return;
  float* const m = a.data();
  const auto columns = [&](int i0, int i1) {
    for (int i = i0; i < i1; ++i) column(m + static_cast<std::size_t>(i) * static_cast<std::size_t>(lda), i, n, m, lda);
  };
  constexpr int kTaskColumns = 16;
  if (n < 4 * kTaskColumns) return columns(0, n);
  tavelox::maths::Parallel_For(tavelox::maths::Task_Count(static_cast<std::size_t>(n), kTaskColumns), [&](int t) {
    columns(t * kTaskColumns, std::min(n, (t + 1) * kTaskColumns));
  });
}

// The normal vector and matrix of n parameters to zero, and the pattern
// module's accumulators with them.
void clear_normal_equations(int n) {
  for (int i = 1; i <= n; ++i) vx(i) = 0.0f;
  over_matrix_columns(n, [](float* col, int, int order, const float*, int) { std::fill(col, col + order, 0.0f); });
  pattern::Clear_Normal_Equations();
}

// The lower triangle from the upper one, which the accumulation fills: each
// column's lower part from the upper triangle, which no column writes. In
// tiles of kTile by kTile (the entries a tile reads lie on kTile cache
// lines, those it writes on as many), a task per kTile columns over the
// cores once the matrix is large.
void symmetrize_normal_matrix(int n) {
  auto& a = job::Job().Arrays.RJAC;
  const auto lda = static_cast<std::size_t>(a.extent(0));
  const auto order = static_cast<std::size_t>(std::max(std::min({n, static_cast<int>(a.extent(0)),
                                                                 static_cast<int>(a.extent(1))}), 0));
  if (order < 2) return;
  float* const m = a.data();
  constexpr std::size_t kTile = 16;
  const auto columns = [=](int t) {
    const std::size_t i0 = static_cast<std::size_t>(t) * kTile, i1 = std::min(order, i0 + kTile);
    for (std::size_t k0 = i0; k0 < order; k0 += kTile) {
      const std::size_t k1 = std::min(order, k0 + kTile);
      for (std::size_t i = i0; i < i1; ++i) {
        float* const col = m + lda * i;
        for (std::size_t k = std::max(k0, i + 1); k < k1; ++k) col[k] = m[i + lda * k];
      }
    }
  };
  const int tasks = tavelox::maths::Task_Count(order, kTile);
  if (order < 4 * kTile) {
    for (int t = 0; t < tasks; ++t) columns(t);
    return;
  }
  tavelox::maths::Parallel_For(tasks, columns);
}

// Damping of oscillating shifts: a shift that changes sign and is not much
// smaller than the last accepted one is halved; a parameter with no
// accepted shift yet takes its shift as it is. False on a shift that is not
// finite.
bool damp_oscillating_shifts(int n, std::vector<float>& previous) {
  for (int i = 1; i <= n; ++i) {
    const float s = vx(i);
    if (!std::isfinite(s)) return false;
    float& prev = previous[ix(i)];
    const bool same_sign = (s >= 0.0f) == (prev >= 0.0f);
    if (prev == 0.0f || same_sign || std::fabs(s) < 0.75f * std::fabs(prev)) {
      prev = s;
    } else {
      vx(i) = 0.5f * s;
    }
  }
  return true;
}

// The largest shift over eps times its standard deviation, the first of
// equal ones; Finite false at a ratio that is not finite.
struct Largest_Shift {
  int Index = 0;
  float Magnitude = -1.0f;
  float Ratio = 0.0f;
  bool Finite = true;
};

Largest_Shift largest_shift_ratio(int n, float eps) {
  Largest_Shift big;
  for (int i = 1; i <= n; ++i) {
    const float ratio = vx(i) / std::max(eps * std::sqrt(std::fabs(rjac(i, i))), 1.0e-7f);
    if (!std::isfinite(ratio)) {
      big.Finite = false;
      return big;
    }
    if (std::fabs(ratio) > big.Magnitude) {
      big.Magnitude = std::fabs(ratio);
      big.Ratio = ratio;
      big.Index = i;
    }
  }
  return big;
}

}  // namespace

// ---------------------------------------------------------------------------
// The cycles.
// ---------------------------------------------------------------------------
void Refinement_Cycles(int& abnormal_end, int n) {
  auto& j = job::Job();
  auto& ctl = j.Control;
  auto& st = driver_state().Driver;
  auto& run = Run_Statistics();
  const int np = npatt();
  n = std::clamp(n, 0, std::min({j.Sizes.MaxPARAM, static_cast<int>(j.Arrays.VX.size()),
                                 static_cast<int>(j.Arrays.RJAC.extent(1))}));
  st = Cycle_Driver_State{};
  st.End = Cycles_End::No_Cycles;
  // A: header lines, background flags, previous values.
  const std::string header0 = " Control file *.vmf: " + std::string(j.Files.Control_Code.trimmed());
  std::array<std::string, job::kMaxPatterns> headers{};
  std::array<bool, job::kMaxPatterns> background_here{};
  for (int p = 1; p <= np; ++p) {
    if (!pattern_on(p)) continue;
    headers[ix(p)] =
        " Pattern: " + tx::fmt_i(p, 3) + "  " + std::string(j.Files.Data_File_Names[ix(p)].trimmed());
    background_here[ix(p)] = pattern::Pattern_Background_Flags(p).Analytical;
  }
  st.Previous_Shifts.assign(static_cast<std::size_t>(n), 0.0f);
  const int ncy = ctl.NCY;
  if (ncy < 1) {
    after_cycles();
    return;
  }
  if (ctl.Cry == 0) {
    if (!check_routes()) {
      st.End = Cycles_End::Stopped;
      return;
    }
  }
  const bool calc_only = std::abs(job::Pattern(1).Job) >= 2 && job::Pattern(1).Job != 4;
  const bool shift_test = setup::State().Convergence_Check;
  // A stop made by a routine below (through the stop box directly) still
  // finishes the result units.
  auto stopped = [&] {
    if (!Job_Stopped()) return false;
    detail::close_result_units();
    st.End = Cycles_End::Stopped;
    return true;
  };
  using Clock = std::chrono::steady_clock;
  const auto ms_between = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  for (int c = 1; c <= ncy; ++c) {
    const Clock::time_point cycle_start = Clock::now();
    Clock::time_point points_start = cycle_start;
    run.Steps = Cycle_Step_Times{};
    // The cycle's loops over the cores come soon: workers asleep since the
    // run's set-up wake now, while the steps below run.
    tavelox::maths::Wake_Workers();
    // B.1
    scattering::Clear_Moments_Prepared();
    scattering::Clear_Mode_Ready_Flags();
    scattering::Clear_Modulated_Ready_Flags();
    st.Cycle_Counter = c;
    ++j.Cycle.Cycle_Number;
    j.Cycle.Derivative_Switch = n >= 1 && !calc_only;
    announce_cycle(c, header0, headers);
    // B.2
    clear_normal_equations(n);
    // B.3
    if (ctl.Cry == 0) {
      for (int p = 1; p <= np; ++p) {
        if (!pattern_on(p) || integrated_pattern(p)) continue;
        if (c == 1 || ctl.Ias == 1) pattern::Order_Point_Reflections(p, j.Sizes.NPTS[ix(p)]);
        if (stopped()) return;
      }
      for (int p = 1; p <= np; ++p) {
        if (!pattern_on(p) || integrated_pattern(p)) continue;
        Pattern_Statistics(p).Points_Refined = 0;
        Pattern_Statistics(p).Points_With_Reflections = 0;
        if (background_here[ix(p)]) pattern::Compute_Pattern_Background(p);
        if (stopped()) return;
      }
      points_start = Clock::now();
      job::Write_Screen_Line(" Calculation of Yi for all points + Normal Matrix & Vector...");
      for (int p = 1; p <= np; ++p) {
        if (!pattern_on(p) || integrated_pattern(p)) continue;
        calculate_pattern(p);
        if (stopped()) return;
      }
    }
    const Clock::time_point points_end = Clock::now();
    run.Steps.Setup = ms_between(cycle_start, points_start);
    run.Steps.Points = ms_between(points_start, points_end);
    // With profile patterns only, the point terms of the agreement sums
    // (which read the calculated pattern, not the normal equations) are
    // formed in the loop of the last matrix pieces.
    bool profiles_only = ctl.Cry == 0 && ctl.Integrated_Data_Present == 0 && !calc_only;
    for (int p = 1; p <= np && profiles_only; ++p) profiles_only = !pattern_on(p) || !integrated_pattern(p);
    float chi2 = 0.0f;
    auto agreement = [&] {
      if (n >= 1) job::Write_Screen_Line(" Solving L.S. equations...");
      chi2 = Cycle_Chi2_Of_Patterns(n, c, 0);
    };
    if (profiles_only) {
      std::array<int, job::kMaxPatterns + 1> first_task{};
      int tasks = 0;
      for (int p = 1; p <= np; ++p) {
        first_task[static_cast<std::size_t>(p - 1)] = tasks;
        if (pattern_on(p)) tasks += Agreement_Term_Tasks(p);
      }
      first_task[static_cast<std::size_t>(np)] = tasks;
      pattern::Flush_Normal_Equations(tasks, [&first_task, np](int t) {
        int p = 1;
        while (p < np && t >= first_task[static_cast<std::size_t>(p)]) ++p;
        Agreement_Term_Task(p, t - first_task[static_cast<std::size_t>(p - 1)]);
      });
      agreement();
    } else {
      pattern::Flush_Normal_Equations();
      // B.4
      if (ctl.Integrated_Data_Present != 0 && !integrated_sets(n)) {
        st.End = Cycles_End::Stopped;
        return;
      }
      // B.5
      if (calc_only) {
        st.End = Cycles_End::Calculation_Only;
        after_cycles();
        return;
      }
      // B.6, E, F
      agreement();
    }
    const Clock::time_point flush_end = Clock::now();
    run.Steps.Flush = ms_between(points_end, flush_end);
    if (stopped()) return;
    if (!refined_values_finite()) chi2 = std::nanf("");
    // The job's current global chi2: the final writing compares it with the
    // first cycle's (a worse end keeps the input control file) and writes it
    // at the head of the new control file.
    ctl.Global_Chi2 = chi2;
    if (!std::isfinite(chi2)) return divergence(c, st.Divergence_Reference, chi2, abnormal_end);
    if (c == 1) {
      st.Divergence_Reference = chi2;
      if (run.Initial_Chi2 < 1.0e-4f) run.Initial_Chi2 = chi2;
    } else if (chi2 > 5000.0f * st.Divergence_Reference) {
      return divergence(c, st.Divergence_Reference, chi2, abnormal_end);
    }
    // B.7
    if (ctl.Restraints_Present) Add_Phase_Restraints(chi2);
    if (stopped()) return;
    if (ctl.Mat == 3) {
      matrix_heading(" => LSQ matrix and vector before applying restraints and inversion at cycle:", c, true);
      write_matrix_rows(n);
    }
    if (ctl.NLI >= 1) Add_Linear_Restraints(chi2);
    if (ctl.Mat == 2) write_matrix_diagonal(n, c);
    if (ctl.Mat == 3) {
      matrix_heading(" => LSQ matrix and vector before inversion at cycle:", c, true);
      write_matrix_rows(n);
    }
    // B.8
    symmetrize_normal_matrix(n);
    // B.9: a diagonal element that is not finite is divergence; a tiny one singular.
    for (int i = 1; i <= n; ++i) {
      const float d = rjac(i, i);
      if (!std::isfinite(d)) return divergence(c, st.Divergence_Reference, d, abnormal_end);
      if (d < 1.0e-30f) {
        out(tx::write("(A,I5,A,A)", {" ==> Singular matrix!!, problem with parameter no.:", i, " ->", nampar(i)}));
        job::Write_Screen_Line(tx::write("(A,A,A,I5)", {" ==> Singular matrix!!, problem with ", nampar(i), " no.:", i}));
        job::Stop_Warning_Message(" Singular Matrix!! ", 0);
        abnormal_end = 1;
        st.End = Cycles_End::Singular_Diagonal;
        return;
      }
    }
    // B.11, applied by the inversion to the inverse: the covariance is the
    // inverse times max(1, chi2). The reader scales the refined patterns'
    // weights to add up to 1, so the normal matrix of N patterns is the
    // weighted mean of theirs, and its inverse N times the covariance of the
    // refined values: a joint refinement of two patterns of equal weight
    // listed every standard deviation sqrt(2) too large. Over N the weights
    // act as multipliers of mean 1 on each point's own 1/sigma^2.
    int refined_patterns = 0;
    for (int p = 1; p <= npatt(); ++p) refined_patterns += pattern_on(p) ? 1 : 0;
    const float covariance_scale = std::max(1.0f, chi2) / static_cast<float>(std::max(refined_patterns, 1));
    // B.10
    float condition = 0.0f;
    const Solution_Status solved = Invert_Normal_Matrix(n, condition, covariance_scale);
    if (solved == Solution_Status::Singular || stopped()) {
      st.End = Cycles_End::Stopped;
      return;
    }
    if (solved == Solution_Status::Not_Finite) return divergence(c, st.Divergence_Reference, chi2, abnormal_end);
    run.Condition_Number = condition;
    // B.12: damping of oscillating shifts; a parameter with no accepted
    // shift yet takes its shift as it is.
    if (!damp_oscillating_shifts(n, st.Previous_Shifts)) {
      return divergence(c, st.Divergence_Reference, chi2, abnormal_end);
    }
    // B.13
    const Clock::time_point solve_end = Clock::now();
    run.Steps.Solve = ms_between(flush_end, solve_end);
    job::Write_Screen_Line_Value(" Writing results for cycle", c, 0.0f, 1);
    End_Of_Cycle_Results(c, 0);
    run.Steps.Results = ms_between(solve_end, Clock::now());
    if (stopped()) return;
    // B.14
    const int ls2 = job::Pattern(1).Ls2;
    if (ls2 == 4 || ls2 == -4) job::Update_Online_Plot(st.Cycle_Counter);
    if (ls2 == -4) {
      job::Check_Stop_Request(st.Cycle_Counter);
      if (Job_Stopped()) {
        detail::close_result_units();
        st.End = Cycles_End::Stopped;
        return;
      }
    }
    if (ls2 == 5 && !write_viewer_files()) {
      st.End = Cycles_End::Stopped;
      return;
    }
    // B.15
    if (ncy < st.Cycle_Counter) {
      job::Write_Screen_Line_Value(" Termination forced by user at cycle", c, 0.0f, 1);
      job::Write_Screen_Line(" The program proceeds with final calculations");
      st.End = Cycles_End::Finish_Request;
      after_cycles();
      return;
    }
    // H
    bool converged = false;
    if (!shift_test) {
      if (std::fabs(st.Previous_Chi2 - chi2) > 0.001f) {
        st.Previous_Chi2 = chi2;
      } else {
        converged = true;
      }
    } else {
      if (ctl.Dum == 2 && !(st.Previous_Chi2 - chi2 > 0.0f)) {
        job::Write_Screen_Line_Value(" STOP at cycle", c, 0.0f, 1);
        job::Write_Screen_Line(" because of divergence");
        Stop_Job(" STOP because of divergence");
        st.End = Cycles_End::Stopped;
        return;
      }
      st.Previous_Chi2 = chi2;
      const Largest_Shift big = largest_shift_ratio(n, ctl.Eps);
      if (!big.Finite) return divergence(c, st.Divergence_Reference, chi2, abnormal_end);
      if (big.Index != 0 && big.Magnitude > 1.0f) {
        job::Write_Screen_Line(tx::write("(A,A,A,F8.2,A)", {" Conv. not yet reached -> [Max] Shift(", nampar(big.Index),
                                                            ")/(eps*Sigma)=", big.Ratio, " abs> 1"}));
      } else {
        converged = true;
      }
    }
    if (converged) {
      st.Convergence_Marker = 123;
      for (int i = 1; i <= n; ++i) vx(i) = 0.0f;
      st.Cycle_Counter = ncy;
      if (ctl.Cry == 0) {
        const float again = Cycle_Chi2_Of_Patterns(n, c, 123);
        if (stopped()) return;
        ctl.Global_Chi2 = again;
        if (!std::isfinite(again)) return divergence(c, st.Divergence_Reference, again, abnormal_end);
      }
      End_Of_Cycle_Results(c, 123);
      if (stopped()) return;
      st.End = Cycles_End::Converged;
      after_cycles();
      return;
    }
  }
  st.End = Cycles_End::Cycles_Done;
  after_cycles();
}

void Reset_Cycle_Driver_Run() { driver_state() = detail::Driver_Module_State{}; }

void Reset_Cycle_Driver() {
  auto& s = driver_state();
  s = detail::Driver_Module_State{};
  Cycle_Services() = Cycle_Services_Type{};
  install_routes(Cycle_Services());
}

}  // namespace refine::cycle
