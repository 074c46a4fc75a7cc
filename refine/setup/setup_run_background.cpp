// The background of each pattern at set-up: the Fourier-filtering size
// check, the additional background profiles and the starting background of
// every model (polynomial with inverse powers and Debye-like terms, Chebyshev
// and cosine series, linear and natural cubic-spline interpolation between
// points, or the .bac file). Sums in double precision, stored in the float
// BK column. Faults stop the run naming the pattern, or the file and line.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_spline.h"
#include "foundations/textio_format.h"
#include "refine/job/job_run_files.h"
#include "refine/setup/setup_run.h"
#include "refine/setup/setup_run_detail.h"

namespace refine::setup {

using namespace run_detail;

namespace {

std::string pat(int n) { return std::to_string(n); }

// Converts degrees to radians for the cosine series, whose arguments are formed in degrees.
double deg(double a) { return a * std::numbers::pi / 180.0; }

// Q of a point for the Debye-like terms, by the pattern's abscissa (as the
// cycle forms it): 2theta, time of flight, energy, Q itself or S = 1/d.
std::optional<double> debye_q(const job::Pattern_Control& p, double x) {
  // An empty result makes polynomial() leave out the Debye-like sum at that point and keep the
  // power terms, so an abscissa without a usable Q is no fault.
  switch (p.Uni) {
    // 114.59156 is 360/pi, so the division halves 2theta and turns it into radians in one step.
    // For x = 60 the sine is sin(30 deg) = 0.5, and Lambda1 = 1.54 gives Q = 4.08. The caller has
    // already refused a zero wavelength.
    case 0: return 4.0 * std::numbers::pi * std::sin(x / 114.59156) / p.Lambda1;
    // Here d = x / Dtt1_Eff, hence Q = 2 pi / d. A zero time would divide by zero and yields no Q.
    case 1: return x != 0.0 ? std::optional<double>(2.0 * std::numbers::pi * p.Dtt1_Eff / x) : std::nullopt;
    case 2: return p.Dtt1_Eff != 0.0f ? std::optional<double>(2.0 * std::numbers::pi * x / p.Dtt1_Eff) : std::nullopt;
    case 3: return x;
    case 4: return 2.0 * std::numbers::pi * x;
    default: return std::nullopt;
  }
}

// Coefficients 1..9 multiply powers 0..8 of the reduced abscissa, 10..12 the inverse powers of x
// itself, and with debye set 13..18 are amplitudes and 19..24 the distances paired with them. A
// stop in the loop leaves the points before it already written.
bool polynomial(int n, int npts, bool debye) {
  const job::Pattern_Control& p = job::Pattern(n);
  if (p.Bkpos == 0.0f)
    return stop(" => The polynomial background of pattern " + pat(n) + " needs a non-zero origin Bkpos");
  // With the three inverse coefficients at zero the inverse block is skipped altogether, which
  // lets a pattern contain x = 0.
  const bool inverse = Bk(n, 10) != 0.0f || Bk(n, 11) != 0.0f || Bk(n, 12) != 0.0f;
  if (debye && p.Uni == 0 && p.Lambda1 == 0.0f)
    return stop(" => The Debye-like background of pattern " + pat(n) + " needs a wavelength");
  for (int i = 1; i <= npts; ++i) {
    const double x = TXV(i, n);
    if (inverse && x == 0.0)
      return stop(" => The polynomial background of pattern " + pat(n) + " has inverse powers of x at x = 0 (point " +
                  std::to_string(i) + ")");
    // The reduced abscissa is zero at Bkpos, where coefficient 1 alone remains of the nine powers.
    // With Bkpos = 40, x = 60 gives t = 0.5.
    const double t = x / p.Bkpos - 1.0;
    double s = 0.0, tp = 1.0;
    for (int m = 0; m <= 8; ++m, tp *= t) s += Bk(n, m + 1) * tp;
    if (inverse) s += Bk(n, 10) / x + Bk(n, 11) / (x * x) + Bk(n, 12) / (x * x * x);
    if (debye) {
      if (const auto q = debye_q(p, x)) {
        for (int k = 1; k <= 6; ++k) {
          // For k = 1 the distance is coefficient 19 and the amplitude coefficient 13, six places
          // apart.
          const double u = *q * Bk(n, 18 + k);
          const double a = Bk(n, 12 + k);
          // sin(u)/u tends to 1 as u goes to 0, so below 1e-4 the amplitude itself is taken. This
          // avoids 0/0 when the distance is zero, and the error is about u*u/6, under 2e-9.
          s += std::abs(u) < 1e-4 ? a : a * std::sin(u) / u;
        }
      }
    }
    BK(i, n) = static_cast<float>(s);
  }
  return true;
}

bool chebyshev(int n, int npts) {
  const job::Pattern_Control& p = job::Pattern(n);
  // Written as a negated comparison so that a NaN limit is refused too; an empty range would make
  // half zero and the mapping below impossible.
  if (!(p.Thmax > p.Thmin))
    return stop(" => The Chebychev background of pattern " + pat(n) + " needs Thmax > Thmin");
  const double mid = 0.5 * (static_cast<double>(p.Thmin) + p.Thmax), half = 0.5 * (static_cast<double>(p.Thmax) - p.Thmin);
  for (int i = 1; i <= npts; ++i) {
    // Maps Thmin..Thmax onto -1..1: limits 10 and 110 give mid 60 and half 50, so x = 85 becomes
    // 0.5. The clamp gives points outside the range the value at its edge, since high-order
    // Chebyshev terms grow very fast beyond 1.
    const double t = std::clamp((TXV(i, n) - mid) / half, -1.0, 1.0);
    // cos(m arccos t) by the recurrence T(m+1) = 2 t T(m) - T(m-1).
    double s = Bk(n, 1), tm1 = 1.0, tm = t;
    // On entry to step m, tm holds T(m) and tm1 holds T(m-1); T(0) = 1 is already in s through
    // coefficient 1. For t = 0.5 the first step forms T(2) = 2 * 0.5 * 0.5 - 1 = -0.5.
    for (int m = 1; m <= 23; ++m) {
      s += Bk(n, m + 1) * tm;
      const double next = 2.0 * t * tm - tm1;
      tm1 = tm;
      tm = next;
    }
    BK(i, n) = static_cast<float>(s);
  }
  return true;
}

bool cosine(int n, int npts) {
  const job::Pattern_Control& p = job::Pattern(n);
  if (p.Uni == 1 && p.Thmax == 0.0f)
    return stop(" => The cosine background of time-of-flight pattern " + pat(n) + " needs Thmax > 0");
  // Times of flight are scaled so that Thmax falls at 180 degrees: with Thmax = 20000, x = 10000
  // gives 90 for m = 1. Other abscissae enter the cosine as degrees unchanged, so they need no
  // check on Thmax.
  const double f = p.Uni == 1 ? 180.0 / p.Thmax : 1.0;
  for (int i = 1; i <= npts; ++i) {
    double s = Bk(n, 1);
    for (int m = 1; m <= 17; ++m) s += Bk(n, m + 1) * std::cos(deg(m * f * TXV(i, n)));
    BK(i, n) = static_cast<float>(s);
  }
  return true;
}

// The background points of the pattern with the extension point at Thmax
// (height of the last point) when the last point lies below it.
bool point_table(int n, bool spline, std::vector<float>& px, std::vector<float>& py) {
  const job::Pattern_Control& p = job::Pattern(n);
  const int nb = p.Nba;
  if (nb < 1 || nb > kMaxBackgroundPoints)
    return stop(" => Pattern " + pat(n) + ": " + std::to_string(nb) + " background points (1 to 277 can be given)");
  px.assign(p.Bkg_Position.begin(), p.Bkg_Position.begin() + nb);
  py.resize(static_cast<std::size_t>(nb));
  for (int k = 1; k <= nb; ++k) py[ix(k)] = Bk(n, k);
  for (int k = 2; k <= nb; ++k) {
    // The spline needs strictly increasing positions because it divides by the intervals. Linear
    // interpolation accepts two equal positions, which make a step in the background.
    const bool bad = spline ? !(px[ix(k)] > px[ix(k - 1)]) : px[ix(k)] < px[ix(k - 1)];
    if (bad)
      return stop(" => Background points of pattern " + pat(n) + " are not in increasing order at point " +
                  std::to_string(k));
  }
  Run_Setup_State& st = Run_State();
  // The linear model records an extension even when the last point lies exactly at Thmax, the
  // spline does not. Without an extension the two stored values are reset to zero.
  const bool extend = spline ? p.Thmax > px.back() : px.back() <= p.Thmax;
  st.Extension_Used[ix(n)] = extend;
  st.Extension_Position[ix(n)] = extend ? p.Thmax : 0.0f;
  st.Extension_Height[ix(n)] = extend ? py.back() : 0.0f;
  // This second test keeps a duplicate position out of the table when the last point equals Thmax.
  // A last point (100, 50) with Thmax = 120 adds (120, 50), a flat tail.
  if (extend && p.Thmax > px.back()) {
    px.push_back(p.Thmax);
    py.push_back(py.back());
  }
  return true;
}

// Linear interpolation; points at or below the first background point take
// its height, points at or beyond the last take the last height.
bool linear(int n, int npts) {
  std::vector<float> px, py;
  if (!point_table(n, false, px, py)) return false;
  const std::size_t m = px.size();
  std::size_t k = 1;  // px[k-1] <= x < px[k] once found; resumes from the previous point
  for (int i = 1; i <= npts; ++i) {
    const float x = TXV(i, n);
    if (m == 1 || x <= px[0]) {
      BK(i, n) = py[0];
      continue;
    }
    if (x >= px[m - 1]) {
      BK(i, n) = py[m - 1];
      continue;
    }
    // The search resumes at the last interval, so ascending abscissae cost one pass over the
    // table. A smaller x than the interval's start sends it back to the beginning.
    if (k >= m || px[k - 1] > x) k = 1;
    while (k < m && px[k] <= x) ++k;
    const float d = px[k] - px[k - 1];
    // A nearly vanishing interval takes slope zero and so the left height, instead of a huge
    // quotient. Otherwise points (10, 100) and (20, 200) give 150 at x = 15.
    const float s = std::abs(d) <= 1e-4f ? 0.0f : (py[k] - py[k - 1]) / d;
    BK(i, n) = py[k - 1] + (x - px[k - 1]) * s;
  }
  return true;
}

bool spline(int n, int npts) {
  std::vector<float> px, py;
  if (!point_table(n, true, px, py)) return false;
  const int m = static_cast<int>(px.size());
  std::vector<float> y2(px.size());
  // The curvatures are worked out once for the whole table; the loop below then evaluates the
  // spline from px, py and y2 together.
  tavelox::maths::Spline_Curvatures(px, py, m, 9.9e32f, 9.9e32f, y2);
  const job::Pattern_Control& p = job::Pattern(n);
  for (int i = 1; i <= npts; ++i) {
    const float x = TXV(i, n);
    // Points below the first background point are held at its height rather than extrapolated. At
    // the upper end point_table has already added a point at Thmax where needed.
    if (px[0] > p.Thmin && x <= px[0]) {
      BK(i, n) = py[0];
      continue;
    }
    float v = 0.0f;
    tavelox::maths::Spline_Value(px, py, y2, m, x, v);
    BK(i, n) = v;
  }
  return true;
}

// The .bac file: one value per point, free format over the records on a
// constant step, else "x value" lines ("!" lines skipped).
bool background_file(int n, int npts) {
  job::Job_Data& j = job::Job();
  job::Open_Run_File(12, n, 0);
  // A failed opening is reported through the front end's error flag, so it must be tested before
  // the unit is used.
  if (j.Front_End.Run_Error_Flag) return stop(j.Front_End.Run_Error_Text.trimmed());
  // Taken while the unit is open, because fail() closes it before the message is put together.
  const std::string name = tio::unit_name(kBackgroundUnit);
  Number_Reader in(kBackgroundUnit);
  std::string rec;
  auto fail = [&](std::string_view what) {
    tio::close_unit(kBackgroundUnit);
    return stop(std::string(what) + at_line(name, in.line()));
  };
  // The first record is a heading: it must exist, but its content is not used.
  if (!in.next_record(rec)) return fail(" End of file *.BAC ");
  if (j.Patterns[ix(n)].Const_Step == 1) {
    for (int i = 1; i <= npts; ++i) {
      float v = 0.0f;
      const auto s = in.number(v);
      if (s == Number_Reader::kEnd)
        return fail(" End of file *.BAC : " + std::to_string(i - 1) + " of " + std::to_string(npts) + " values");
      if (s == Number_Reader::kBad) return fail(" Unreadable value in *.BAC at point " + std::to_string(i));
      BK(i, n) = v;
    }
  } else {
    int i = 0;
    // The counter i moves on with accepted lines alone, so comment lines do not shift the values.
    while (i < npts) {
      if (!in.next_record(rec))
        return fail(" End of file *.BAC : " + std::to_string(i) + " of " + std::to_string(npts) + " values");
      if (!rec.empty() && rec[0] == '!') continue;
      double x = 0.0, v = 0.0;
      // The x of the line is parsed but not compared with the pattern: values go to the points by
      // order, so the file must follow the pattern's own grid.
      if (!two_numbers(rec, x, v)) return fail(" Unreadable line in *.BAC at point " + std::to_string(i + 1));
      ++i;
      BK(i, n) = static_cast<float>(v);
    }
  }
  tio::close_unit(kBackgroundUnit);
  return true;
}

// A code given by the user wins; otherwise the name comes from the pattern's data code and the
// profile number, as in "run_2.bac" for profile 2 of "run".
std::string profile_file_name(int n, int jprof) {
  const auto& code = job::Pattern(n).Back_Profile_Codes[ix(jprof)];
  if (!code.blank()) return std::string(code.trimmed()) + ".bac";
  return data_code(n) + "_" + std::to_string(jprof) + ".bac";
}

// Flat index of (point, profile, pattern). With 1000 points and 3 profiles, point 5 of profile 2
// is element 1004 in pattern 1 and 4004 in pattern 2. There is no range check here; the callers
// limit i and jprof to the stored sizes.
float& profile(int i, int jprof, int n) {
  Run_Setup_State& st = Run_State();
  return st.Back_Profiles[ix(i) + static_cast<std::size_t>(st.Back_Profile_Points) *
                                      (ix(jprof) + static_cast<std::size_t>(st.Back_Profile_Count) * ix(n))];
}

}  // namespace

int Fourier_Filter_Length(float fwindow, int npts) {
  // The window is rounded to an integer before the sum: 50 with 3000 points gives 6100, and
  // doubling from 4 reaches 8192. The 64-bit sum cannot overflow, and the result is capped at 2^30
  // to fit an int.
  const long long m = 2LL * (static_cast<long long>(tavelox::nint(fwindow)) + npts);
  long long M = 2;
  if (m > 2) {
    M = 4;
    while (M < m && M < (1LL << 40)) M *= 2;
  }
  return static_cast<int>(std::min<long long>(M, 1LL << 30));
}

bool Check_Fourier_Filter_Size(int n) {
  const job::Pattern_Control& p = job::Pattern(n);
  if (!(p.Nba == 2 && p.Nba_Sign < 0)) return true;
  const int npts = job::Job().Sizes.NPTS[ix(n)];
  const int M = Fourier_Filter_Length(p.Fourier_Window, npts);
  const int maxp = job::Job().Sizes.MaxPOINT;
  // A length equal to the point capacity still passes.
  if (M <= maxp) return true;
  job::Write_Screen_Line_Value(" Too many data points for Fourier filtering, NPTS= ", npts, 0.0f, 1);
  job::Write_Screen_Line_Value("                                          FWINDOW= ", 0, p.Fourier_Window, 2);
  job::Write_Screen_Line_Value(" Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)= ", M, 0.0f, 1);
  job::Write_Screen_Line_Value(" M(2^k) should be less than ", maxp, 0.0f, 1);
  return stop(" You should diminish your maximum 2Theta/TOF/En ! ");
}

bool Read_Additional_Background_Profiles(int n) {
  job::Job_Data& j = job::Job();
  const job::Pattern_Control& p = j.Patterns[ix(n)];
  if (!(p.MORE == 2 || p.MORE == 3)) return true;
  Run_Setup_State& st = Run_State();
  // One array serves the patterns of the run. The first call that needs it sizes it by the largest
  // point and profile counts known then, and later calls limit themselves to that size.
  if (st.Back_Profiles.empty()) {
    int np = 0, nprof = 0;
    for (int m = 1; m <= job::kMaxPatterns; ++m) {
      np = std::max(np, j.Sizes.NPTS[ix(m)]);
      nprof = std::max(nprof, std::clamp(j.Patterns[ix(m)].N_Back_Profiles, 0, kMaxBackgroundProfiles));
    }
    st.Back_Profile_Points = std::min(np, std::max(0, j.Sizes.MaxPOINT));
    st.Back_Profile_Count = nprof;
    st.Back_Profile_Patterns = std::max(npatt(), 1);
    st.Back_Profiles.assign(static_cast<std::size_t>(st.Back_Profile_Points) * static_cast<std::size_t>(nprof) *
                                static_cast<std::size_t>(st.Back_Profile_Patterns),
                            0.0f);
    j.Allocated_Memory += static_cast<std::int64_t>(st.Back_Profiles.size() * sizeof(float));
  }
  const int nprof = std::min(std::clamp(p.N_Back_Profiles, 0, kMaxBackgroundProfiles), st.Back_Profile_Count);
  const int npts = std::min(j.Sizes.NPTS[ix(n)], st.Back_Profile_Points);
  for (int jp = 1; jp <= nprof; ++jp) {
    const std::string name = profile_file_name(n, jp);
    if (tio::open_unit(kProfileFileUnit, name, tio::OpenMode::Read) != 0) {
      job::Write_Screen_Line(" Error opening the file: " + name);
      return stop(" Error opening additional background file: " + name);
    }
    Number_Reader in(kProfileFileUnit);
    std::string rec;
    if (p.INSTR == 10) {
      // This instrument format has six heading records before its "x value" lines.
      for (int k = 0; k < 6; ++k) in.next_record(rec);
      for (int i = 1; i <= npts; ++i) {
        double x = 0.0, v = 0.0;
        const bool got = in.next_record(rec);
        if (got && two_numbers(rec, x, v)) {
          profile(i, jp, n) = static_cast<float>(v);
          continue;
        }
        // A line that cannot be read leaves the zero from the allocation and the reading goes on,
        // unlike the free-format branch below, where it stops the run.
        job::Write_Screen_Line(" Read background has been nullified at point: " + std::to_string(i));
        if (!got) break;  // the file has ended: the rest of the points keep 0
      }
    } else {
      in.next_record(rec);
      for (int i = 1; i <= npts; ++i) {
        float v = 0.0f;
        if (in.number(v) != Number_Reader::kOk) {
          tio::close_unit(kProfileFileUnit);
          const std::string text = " Error reading background profile in the file: " + name;
          job::Write_Screen_Line(text);
          return stop(text + " at point " + std::to_string(i) + at_line(name, in.line()));
        }
        profile(i, jp, n) = v;
      }
    }
    tio::close_unit(kProfileFileUnit);
  }
  // The listing.
  namespace t = tavelox::textio;
  t::write_record(7, " => Additional background profiles read : " + t::fmt_i(nprof, 3));
  t::write_record(7, "    Coefficients of the linear combination and codes : ");
  std::string vals = "   ", codes = "   ";
  for (int jp = 1; jp <= nprof; ++jp) {
    // The combination coefficients follow the 277 background coefficients, so profile 1 uses 278.
    vals += t::fmt_f(Bk(n, 277 + jp), 12, 5);
    codes += t::fmt_f(job::Global_Slot(n, (job::global_slot::kBackgroundProfilesFirst - 1) + jp).Code, 12, 2);
  }
  t::write_record(7, vals);
  t::write_record(7, codes);
  for (int jp = 1; jp <= nprof; ++jp)
    t::write_record(7, "    Background profile #" + t::fmt_i(jp, 2) + " read from file: " + profile_file_name(n, jp));
  return true;
}

// Nba and its sign together choose the model, and the order of the tests matters: the special
// negative numbers are taken before the general spline case. The additional profiles must already
// have been read, since they are added on top of the model here.
bool Starting_Background(int n) {
  const job::Pattern_Control& p = job::Pattern(n);
  const int npts = points_held(n);
  const int nb = p.Nba;
  const bool neg = p.Nba_Sign < 0;
  bool ok = true;
  if (nb == 0 || (neg && (nb == 1 || nb == 3)))
    ok = polynomial(n, npts, neg && nb == 1);
  else if ((nb == 1 && !neg) || (nb == 2 && neg))
    ok = background_file(n, npts);
  else if (neg && nb == 5)
    ok = chebyshev(n, npts);
  else if (neg && nb == 4)
    ok = cosine(n, npts);
  else if (!neg && nb >= 2)
    ok = linear(n, npts);
  else if (neg && nb >= 6)
    ok = spline(n, npts);
  if (!ok) return false;
  if (p.MORE == 2 || p.MORE == 3) {
    Run_Setup_State& st = Run_State();
    const int nprof = std::min(std::clamp(p.N_Back_Profiles, 0, kMaxBackgroundProfiles), st.Back_Profile_Count);
    const int m = std::min(npts, st.Back_Profile_Points);
    // Without stored profiles nothing is added. A coefficient of 0.5 and a profile value of 200
    // raise the point by 100.
    if (!st.Back_Profiles.empty() && n <= st.Back_Profile_Patterns)
      for (int i = 1; i <= m; ++i)
        for (int jp = 1; jp <= nprof; ++jp) BK(i, n) += Bk(n, 277 + jp) * profile(i, jp, n);
  }
  return true;
}

}  // namespace refine::setup
