// The pre-calculation set-up (shortcut flags, the layer-count digits, the
// lateral-width table, the sampled intensity threshold) and the diffraction
// point-group symmetry: its tests on sampled points, its determination and
// the integration wedge derived from it.
#include <cmath>

#include "foundations/textio_format.h"
#include "laminex/stacking/laminex_stacking.h"

namespace laminex {

using tavelox::textio::fmt_f;
using tavelox::textio::fmt_i;

namespace {

// Strips blanks alone, not tabs; a string of blanks becomes empty.
std::string trimmed(const std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  std::size_t b = 0;
  while (b < e && s[b] == ' ') ++b;
  return s.substr(b, e - b);
}

// Cuts or fills to exactly 12 characters, the width in which the point group symbol is stored;
// readers here trim it again.
std::string padded(const std::string& s) {
  std::string r = s.substr(0, 12);
  r.resize(12, ' ');
  return r;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int nint(double x) { return static_cast<int>(std::lround(x)); }

}  // namespace

std::string Point_Group_Name(int code) {
  static const char* const names[] = {"-1",  "2/M(1)", "2/M(2)", "MMM",  "-3",   "-3M",
                                      "4/M", "4/MMM",  "6/M",    "6/MMM", "AXIAL"};
  if (code >= 1 && code <= 11) return names[code - 1];
  return "UNKNOWN";
}

// Splits the whole part of x into ten binary digits, highest weight 512 first, for
// Complex_Matrix_Power. 6 sets the digits of weight 4 and 2 and gives a top digit of 3. At 1024
// the first quotient is 2, which is refused.
bool BINPOW(float x) {
  Stacking_Calc& st = Stacking_State();
  int N = static_cast<int>(x);
  std::array<int, 10> digits{};
  int top = 0;
  for (int i = 10; i >= 1; --i) {
    const int w = 1 << (i - 1);
    const int q = N / w;
    if (q == 1) {
      digits[static_cast<std::size_t>(i - 1)] = 1;
      N -= w;
      if (top == 0) top = i;
    } else if (q == 0) {
      digits[static_cast<std::size_t>(i - 1)] = 0;
    } else {
      Laminex_Console("  ERROR in BINPOW: Invalid exponent " + fmt_i(static_cast<long long>(x), 8));
      Laminex_Console("  Maximum No. of layers allowed = " + fmt_i(1022, 8));
      Laminex_Console("  Maximum supported by the digits = " + fmt_i(2047, 8));
      return false;
    }
  }
  if (N < 0) {
    Laminex_Console("  ERROR in BINPOW: Invalid exponent " + fmt_i(static_cast<long long>(x), 8));
    Laminex_Console("  Maximum No. of layers allowed = " + fmt_i(1022, 8));
    Laminex_Console("  Maximum supported by the digits = " + fmt_i(2047, 8));
    return false;
  }
  // Stored on success alone, so a refused exponent leaves the former digits in place.
  st.Power_Digits = digits;
  st.Power_Top_Digit = top;
  return true;
}

// Tells whether one of the six uncertainty tables has the same value for all allowed transitions,
// and hands back the mean size in common whatever the answer. Without allowed transitions the mean
// is 0 and the answer is true.
bool Uniform_Table_Value(int table, double& common) {
  const Stacking_Data& d = Laminex_State().data;
  const Stacking_Calc& st = Stacking_State();
  const int n = d.layer_type_count;
  double sum = 0.0;
  int count = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (st.Transition_Allowed[mat(i, j)]) {
        sum += std::fabs(d.Uncertainty_Factors[Stacking_Data::pair(i, j)][static_cast<std::size_t>(table)]);
        ++count;
      }
  const double m = count > 0 ? sum / count : 0.0;
  common = m;
  double dev = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (st.Transition_Allowed[mat(i, j)])
        dev += std::fabs(d.Uncertainty_Factors[Stacking_Data::pair(i, j)][static_cast<std::size_t>(table)] - m);
  // The summed deviation is compared, not its mean. Entries 0.010 and 0.011 have mean 0.0105 and
  // deviate by 0.001 in total, far above the limit of 0.0000105. Signed entries are compared with
  // a mean of absolute values, so a negative one counts as different.
  return std::fabs(dev) <= std::fabs(0.001 * m);
}

// Subtractive generator over a ring of 55 numbers, returning values from 0 up to but not including
// 1. A negative seed restarts it and is then set to 1; other seed values are ignored once it has
// started. The ring is shared state, so the sampling routines here draw from one sequence.
double Subtractive_Random(int& seed) {
  Stacking_Calc& st = Stacking_State();
  constexpr double MBIG = 4000000.0, MSEED = 1618033.0, MZ = 0.0, FAC = 1.0 / MBIG;
  auto& ma = st.ran_ma;
  if (seed < 0 || !st.ran_started) {
    st.ran_started = true;
    double mj = std::fmod(MSEED - std::fabs(static_cast<double>(seed)), MBIG);
    ma[54] = mj;
    double mk = 1.0;
    for (int i = 1; i <= 54; ++i) {
      // 21 and 55 have no common factor, so i = 1 .. 54 reaches each slot but the last once, and
      // that one already holds the start value.
      const int ii = (21 * i) % 55;
      ma[static_cast<std::size_t>(ii - 1 < 0 ? 54 : ii - 1)] = mk;
      mk = mj - mk;
      if (mk < MZ) mk += MBIG;
      mj = ma[static_cast<std::size_t>(ii - 1 < 0 ? 54 : ii - 1)];
    }
    for (int k = 1; k <= 4; ++k)
      for (int i = 1; i <= 55; ++i) {
        double& v = ma[static_cast<std::size_t>(i - 1)];
        v -= ma[static_cast<std::size_t>((i + 30) % 55)];
        if (v < MZ) v += MBIG;
      }
    // The two read positions start 31 apart and keep that distance around the ring; the first call
    // below moves them to 1 and 32.
    st.ran_inext = 0;
    st.ran_inextp = 31;
    seed = 1;
  }
  if (++st.ran_inext == 56) st.ran_inext = 1;
  if (++st.ran_inextp == 56) st.ran_inextp = 1;
  double mj = ma[static_cast<std::size_t>(st.ran_inext - 1)] - ma[static_cast<std::size_t>(st.ran_inextp - 1)];
  if (mj < MZ) mj += MBIG;
  // The new number replaces the one just used, so the ring keeps feeding itself.
  ma[static_cast<std::size_t>(st.ran_inext - 1)] = mj;
  return mj * FAC;
}

namespace {

// The tolerance is relative to the target: at 90 degrees a rel of 0.0005 allows 0.045 degrees, and
// 1e-6 about 0.0001.
bool gamma_is(double gamma, double target, double rel) { return std::fabs(gamma - target) < target * rel; }

// One sampled point of a test (kind 0 THRESH, 2/3/4 rotation orders, 11/12/13
// mirror types). Every redraw of any of the indices counts against one
// budget of Redraw_Limit draws; false when it is spent.
bool sample_point(int kind, int& seed, int& h, int& k, double& l) {
  const Stacking_Data& d = Laminex_State().data;
  const Stacking_Calc& st = Stacking_State();
  // Bounds the total work, so that a cell without suitable points ends in a report instead of an
  // endless loop.
  long budget = st.Redraw_Limit;
  auto spend = [&] { return budget-- > 0; };
  // The random number stays below 1, so a bound of 10 gives indices 0 to 10.
  auto draw_h = [&] { return static_cast<int>((st.Sample_H_Bound + 1) * Subtractive_Random(seed)); };
  auto draw_k = [&] { return static_cast<int>((st.Sample_K_Bound + 1) * Subtractive_Random(seed)); };
  auto draw_l = [&] { return st.Sample_L_Bound * Subtractive_Random(seed); };
  // At l = 0 the two-fold test would compare (h, k, 0) with (-h, -k, 0), which are related by
  // inversion and say little about an axis. These kinds therefore draw l again until it exceeds
  // 0.01.
  const bool need_l = kind == 2 || kind == 4 || kind >= 11;
  while (spend()) {
    if (kind == 0) {
      h = draw_h();
      k = draw_k();
    } else if (kind >= 2 && kind <= 4) {
      h = draw_h();
      k = draw_k();
      // The point h = k = 0 lies on the axis and is its own image, so it would pass any rotation
      // test.
      while (h == 0 && k == 0) {
        if (!spend()) return false;
        h = draw_h();
        k = draw_k();
      }
    } else if (kind == 11) {
      h = draw_h();
      k = draw_k();
      while (k == 0) {
        if (!spend()) return false;
        k = draw_k();
      }
    } else {
      k = draw_k();
      h = draw_h();
      // A point on the mirror maps onto itself and proves nothing: h = 0 for the second type, h =
      // k for the third. The first type excludes k = 0 above for the same reason.
      while (kind == 12 ? h == 0 : h == k) {
        if (!spend()) return false;
        h = draw_h();
      }
    }
    l = draw_l();
    if (need_l)
      while (std::fabs(l) <= 0.01) {
        if (!spend()) return false;
        l = draw_l();
      }
    const double q = Inverse_D2(h, k, l);
    const double x = d.lambda / 2.0 * std::sqrt(std::max(q, 0.0));
    // x is the sine of half the scattering angle. Testing x <= 1 first keeps asin within its
    // domain; points beyond the sampled angle are drawn again.
    if (x <= 1.0 && 2.0 * std::asin(x) <= st.Sample_Two_Theta_Max) return true;
  }
  return false;
}

void redraw_limit_report(const char* test) {
  Laminex_Console(std::string(" => ") + test + ": no allowed reciprocal point found within " +
                  std::to_string(Stacking_State().Redraw_Limit) + " draws");
}

// Comparison of the intensities of one trial.
bool agree(const double* I, int n) {
  Stacking_Calc& st = Stacking_State();
  const Stacking_Data& d = Laminex_State().data;
  double E = 0.0;
  for (int i = 0; i < n; ++i) E += I[i];
  E /= n;
  double D = 0.0;
  for (int i = 0; i < n; ++i) D += std::fabs(E - I[i]);
  D /= n;
  // For a mean below the threshold a relative comparison would judge mere noise, so the threshold
  // itself is the allowance.
  double allowance = st.Threshold_Intensity;
  if (!(st.Threshold_Intensity > E)) {
    // With a tolerance of 0.01, intensities 100 and 102 have mean 101 and an allowance of 1.01;
    // both lie 1 away and agree. The variation recorded is 1 / 101, and it is recorded even if the
    // comparison then fails.
    allowance = d.Symmetry_Tolerance * E;
    st.Largest_Variation = std::max(st.Largest_Variation, D / E);
  }
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(E - I[i]) < allowance)) return false;
  return true;
}

std::string at_line(int h, int k, double l) {
  return " " + std::string("   at h,k,l = ") + fmt_i(h, 3) + "," + fmt_i(k, 3) + "," + fmt_f(l, 7, 2);
}

}  // namespace

// Returns whether the axis was found; ok reports something else, namely that the calculation
// worked. It is set to false on an error but never to true, so the caller must set it beforehand.
// An unsupported order gives false with ok unchanged.
bool TST_ROT(int order, int& seed, bool& ok) {
  const Stacking_Calc& st = Stacking_State();
  if ((order != 2 && order != 3 && order != 4) || st.Symmetry_Trials < 1) return false;
  bool result = true;
  for (int trial = 1; trial <= st.Symmetry_Trials; ++trial) {
    int h = 0, k = 0;
    double l = 0.0;
    if (!sample_point(order, seed, h, k, l)) {
      redraw_limit_report("TST_ROT");
      ok = false;
      return false;
    }
    std::array<int, 8> p{};
    int np = 0;
    if (order == 2) {
      p = {h, k, -h, -k};
      np = 2;
    } else if (order == 3) {
      // Each step of the three-fold axis takes (h, k) to (-(h + k), h): (2, 1) goes to (-3, 2) and
      // then to (1, -3).
      p = {h, k, -(h + k), h, k, -(h + k)};
      np = 3;
    } else {
      p = {h, k, -h, -k, -k, h, k, -h};
      np = 4;
    }
    std::array<double, 4> I{};
    for (int e = 0; e < np; ++e) {
      bool good = true;
      I[static_cast<std::size_t>(e)] = PNTINT(p[static_cast<std::size_t>(2 * e)], p[static_cast<std::size_t>(2 * e + 1)], l, good);
      if (!good) {
        Laminex_Console(" => ERROR in intensity calculation in TST_ROT");
        Laminex_Console(at_line(p[static_cast<std::size_t>(2 * e)], p[static_cast<std::size_t>(2 * e + 1)], l));
        ok = false;
        return false;
      }
    }
    const bool a = agree(I.data(), np);
    // Trials go on after a disagreement, so Largest_Variation covers the full set of points and
    // the random sequence advances independently of the answer.
    result = trial == 1 ? a : (result && a);
  }
  return result;
}

// Same contract as TST_ROT. Types 1 and 2 need a cell angle of 90 or 120 degrees and otherwise
// count as absent, without an error; type 3 exchanges h and k.
bool TST_MIR(int type, int& seed, bool& ok) {
  const Stacking_Data& d = Laminex_State().data;
  const Stacking_Calc& st = Stacking_State();
  if ((type < 1 || type > 3) || st.Symmetry_Trials < 1) return false;
  const double pi = d.pi;
  const bool g90 = gamma_is(d.cell_gamma, pi / 2.0, 0.0005);
  const bool g120 = !g90 && gamma_is(d.cell_gamma, 2.0 * pi / 3.0, 0.0005);
  if (type != 3 && !g90 && !g120) return false;
  bool result = true;
  for (int trial = 1; trial <= st.Symmetry_Trials; ++trial) {
    int h = 0, k = 0;
    double l = 0.0;
    if (!sample_point(10 + type, seed, h, k, l)) {
      redraw_limit_report("TST_MIR");
      ok = false;
      return false;
    }
    int h2 = 0, k2 = 0;
    if (type == 1) {
      // In the 120 degree cell the mirror image mixes the indices: (1, 2) becomes (3, -2). h^2 + h
      // k + k^2 is 7 for both, so the two points lie equally far from the origin.
      h2 = g90 ? h : h + k;
      k2 = -k;
    } else if (type == 2) {
      h2 = -h;
      k2 = g90 ? k : h + k;
    } else {
      h2 = k;
      k2 = h;
    }
    std::array<double, 2> I{};
    const std::array<int, 4> p = {h, k, h2, k2};
    for (int e = 0; e < 2; ++e) {
      bool good = true;
      I[static_cast<std::size_t>(e)] = PNTINT(p[static_cast<std::size_t>(2 * e)], p[static_cast<std::size_t>(2 * e + 1)], l, good);
      if (!good) {
        Laminex_Console(" ERROR in intensity calculation in TST_MIR");
        Laminex_Console(at_line(p[static_cast<std::size_t>(2 * e)], p[static_cast<std::size_t>(2 * e + 1)], l));
        ok = false;
        return false;
      }
    }
    const bool a = agree(I.data(), 2);
    result = trial == 1 ? a : (result && a);
  }
  return result;
}

// Finds the point group from the elements present in the sampled intensities. Returns its code, or
// 0 after an error, and stores the symbol; Point_Group_Code is left to the caller.
// Threshold_Intensity and the sampling bounds must be set before.
int GET_SYM(bool& ok) {
  const Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  st.Largest_Variation = 0.0;
  int seed = -1;
  const double pi = d.pi;
  // The tests raise Largest_Variation even for an element that is absent. Putting the old value
  // back leaves the worst variation among the elements that were accepted.
  auto keep_if = [&](bool present, double before) {
    if (!present) st.Largest_Variation = before;
  };
  auto rot_fail = [&](int order) {
    Laminex_Console(" ERROR in GET_SYM: error returned by TST_ROT");
    Laminex_Console(" " + std::string("      while testing for ") + fmt_i(order, 2) + "-fold axis.");
    return 0;
  };
  double before = st.Largest_Variation;
  const bool rot2 = TST_ROT(2, seed, ok);
  if (!ok) return rot_fail(2);
  keep_if(rot2, before);
  const bool g90 = gamma_is(d.cell_gamma, pi / 2.0, 1e-6);
  const bool g120 = !g90 && gamma_is(d.cell_gamma, 2.0 * pi / 3.0, 1e-6);
  int code = 0;
  // An oblique cell admits no vertical mirrors, so the two-fold axis alone decides.
  if (!g90 && !g120) {
    code = rot2 ? 2 : 1;
  } else {
    bool rot3 = false, rot4 = false;
    // Equal to about one part in a million: for a = 5 the lengths may differ by 0.000005. Without
    // a = b the three-fold and four-fold tests are skipped.
    if (std::fabs(d.cell_a - d.cell_b) <= (d.cell_a + d.cell_b) * 5e-7) {
      if (g120) {
        before = st.Largest_Variation;
        rot3 = TST_ROT(3, seed, ok);
        if (!ok) return rot_fail(3);
        keep_if(rot3, before);
      }
      // A four-fold axis contains the two-fold one, so there is no point in testing for it when
      // that has failed.
      if (rot2 && g90 && !rot3) {
        before = st.Largest_Variation;
        rot4 = TST_ROT(4, seed, ok);
        if (!ok) return rot_fail(4);
        keep_if(rot4, before);
      }
    }
    before = st.Largest_Variation;
    const bool m1 = TST_MIR(1, seed, ok);
    if (!ok) {
      Laminex_Console(" ERROR in GET_SYM: error returned by TST_MIR");
      Laminex_Console(" " + std::string("   while testing for mirror about the a - c plane"));
      return 0;
    }
    keep_if(m1, before);
    st.Mirror_HL = m1;
    before = st.Largest_Variation;
    const bool m2 = TST_MIR(2, seed, ok);
    if (!ok) {
      Laminex_Console(" ERROR in GET_SYM: error returned by TST_MIR");
      Laminex_Console(" " + std::string("   while testing for mirror about the b - c plane"));
      return 0;
    }
    keep_if(m2, before);
    st.Mirror_KL = m2;
    before = st.Largest_Variation;
    const bool m3 = TST_MIR(3, seed, ok);
    if (!ok) {
      Laminex_Console(" ERROR in GET_SYM: error returned by TST_MIR");
      return 0;
    }
    keep_if(m3, before);
    // A single mirror out of the first two leaves the monoclinic choices. Otherwise the rotations
    // are tried from the highest combination down, and a mirror selects the richer group: two-fold
    // and three-fold axes with a mirror give 10, 6/MMM, and without one 9, 6/M.
    if (m1 != m2) code = rot2 ? 2 : 3;
    else if (rot2 && rot3) code = (m1 || m3) ? 10 : 9;
    else if (rot4) code = (m1 || m3) ? 8 : 7;
    else if (rot3) code = (m1 || m3) ? 6 : 5;
    else if (!rot2) code = 1;
    else code = ((m1 || m3) && g90) ? 4 : 2;
  }
  Stacking_Data& dw = Laminex_State().data;
  dw.Point_Group_Symbol = padded(Point_Group_Name(code));
  return code;
}

namespace {

void tolerance_line(double v, bool two_blanks) {
  const std::string text = two_blanks ? "  with a tolerance of one part in " : "   with a tolerance of one part in ";
  // 0.01 is printed as one part in 100 and 0.5 as one part in 2.0; values up to 1e-6 get a fixed
  // text, which also avoids dividing by 0.
  if (v > 1e-6 && v <= 0.1) Laminex_Console(" " + text + fmt_i(nint(1.0 / v), 6));
  else if (v > 0.1) Laminex_Console(" " + text + fmt_f(1.0 / v, 4, 1));
  else
    Laminex_Console(" " + std::string(two_blanks ? "  with a tolerance better than one part in a million."
                                                 : "   with a tolerance better than one part in a million."));
}

void re_evaluate(bool& ok) {
  Stacking_Data& d = Laminex_State().data;
  Laminex_Console(" Re-evaluating diffraction symmetry");
  // Replaces the declared group, code and symbol, by the one found. After an error the code is 0.
  d.Point_Group_Code = GET_SYM(ok);
  if (!ok) {
    Laminex_Console(" ERROR in CHK_SYM");
    return;
  }
  Laminex_Console(" Diffraction point symmetry is found to be '" + trimmed(d.Point_Group_Symbol) + "'");
  tolerance_line(d.Symmetry_Tolerance, true);
}

}  // namespace

// Compares the declared group first with the cell's shape and then with sampled intensities. A
// mismatch is no error: the group is determined anew and ok stays true. ok becomes false when an
// intensity or a sample point cannot be obtained.
void CHK_SYM(bool& ok) {
  Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  int seed = -1;
  const int code = d.Point_Group_Code;
  const double pi = d.pi;
  const bool g90 = gamma_is(d.cell_gamma, pi / 2.0, 1e-6);
  const bool g120 = gamma_is(d.cell_gamma, 2.0 * pi / 3.0, 1e-6);
  const bool ab = std::fabs(d.cell_a - d.cell_b) <= (d.cell_a + d.cell_b) * 5e-7;
  const std::string sym = trimmed(d.Point_Group_Symbol);
  auto gamma_bad = [&] {
    Laminex_Console(" The cell angle of" + fmt_f(d.cell_gamma * d.to_deg, 7, 3) + " degrees,");
    Laminex_Console(" " + std::string(" is inconsistent with point group symmetry '") + sym + "'");
    re_evaluate(ok);
  };
  if (code >= 5 && code <= 11 && !ab) {
    Laminex_Console(" The cell a and b dimensions, " + fmt_f(d.cell_a, 7, 3) + " Angstroms by " +
                    fmt_f(d.cell_b, 7, 3) + " Angstroms,");
    Laminex_Console(" " + std::string("   are inconsistent with point group symmetry '") + sym + "'");
    re_evaluate(ok);
    return;
  }
  // The three-fold and six-fold groups need a 120 degree cell; MMM and the four-fold groups below
  // need 90 degrees. Settling this first saves sampling for a group that the cell rules out.
  if (((code >= 5 && code <= 6) || (code >= 9 && code <= 10)) && !g120) return gamma_bad();
  if ((code == 4 || code == 7 || code == 8) && !g90) return gamma_bad();
  if (code == 11) return;
  if (code < 1 || code > 11) {
    // A symbol the reader did not recognise: the symmetry is determined.
    re_evaluate(ok);
    return;
  }
  // Every element the point group requires must be found in the sampled
  // intensities; a model that breaks its declared symmetry is reported and
  // the symmetry it does have is used.
  bool fits = true;
  auto fail_test = [&] {
    Laminex_Console(" ERROR in CHK_SYM");
    ok = false;
  };
  auto rot = [&](int order) {
    const bool r = TST_ROT(order, seed, ok);
    if (!ok) fail_test();
    return r;
  };
  auto mir = [&](int type) {
    const bool r = TST_MIR(type, seed, ok);
    if (!ok) fail_test();
    return r;
  };
  switch (code) {
    case 1:
      // Group -1 asks for no axis or mirror, so there is nothing to sample and no variation to
      // report.
      st.Largest_Variation = 0.0;
      break;
    case 2:
      fits = rot(2);
      break;
    case 3: {
      // Either mirror satisfies this group. Both results are stored because Set_Integration_Wedge
      // needs to know which one it was.
      st.Mirror_HL = mir(1);
      if (!ok) return;
      st.Mirror_KL = mir(2);
      fits = st.Mirror_HL || st.Mirror_KL;
      break;
    }
    case 4: {
      const bool r = rot(2);
      if (!ok) return;
      st.Mirror_HL = mir(1);
      if (!ok) return;
      st.Mirror_KL = mir(2);
      fits = r && st.Mirror_HL && st.Mirror_KL;
      break;
    }
    case 5:
    case 6: {
      const bool r = rot(3);
      if (!ok) return;
      st.Mirror_HL = mir(1);
      if (!ok) return;
      const bool m3 = mir(3);
      // Code 5 is met by the three-fold axis alone; code 6 also needs a mirror of the first or
      // third type.
      fits = r && (code == 5 || st.Mirror_HL || m3);
      break;
    }
    case 7:
      fits = rot(4);
      break;
    case 8:
    case 10: {
      bool r = true;
      if (code == 8) {
        r = rot(4);
      } else {
        r = rot(2);
        if (!ok) return;
        // The test stands before && so that it runs even if the two-fold axis was missing, and can
        // still report an error through ok.
        r = rot(3) && r;
      }
      if (!ok) return;
      st.Mirror_HL = mir(1);
      if (!ok) return;
      bool m3 = false;
      // With the rotations present one kind of vertical mirror is enough, so the third type is
      // tried just when the first is absent.
      if (!st.Mirror_HL) m3 = mir(3);
      fits = r && (st.Mirror_HL || m3);
      break;
    }
    case 9: {
      const bool r2 = rot(2);
      if (!ok) return;
      fits = rot(3) && r2;
      break;
    }
    default:
      break;
  }
  // Catches an error in the last test of a case, which the cases do not check themselves.
  if (!ok) return;
  if (!fits) {
    Laminex_Console(" => The diffraction data does not fit the point group symmetry '" + sym + "'");
    re_evaluate(ok);
    return;
  }
  Laminex_Console(" => The diffraction data fits the point group symmetry '" + sym + "'");
  tolerance_line(st.Largest_Variation, false);
}

// Chooses the smallest sector of the h k plane that represents the whole plane under the point
// group, with the weights that make up for the rest. It reads the mirror flags left by GET_SYM or
// CHK_SYM and the factors from Reciprocal_Metric, so it has to run after them.
void Set_Integration_Wedge() {
  Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  int code = d.Point_Group_Code;
  // The listed groups have no mirror perpendicular to the c axis, so l and -l are not equivalent
  // there.
  st.Has_L_Mirror = !(code == 1 || code == 3 || code == 5 || code == 6 || code == 11);
  // This group has exactly one of the two mirrors; equal flags cannot describe it. Has_L_Mirror
  // stays valid after the change, since it is false for codes 1 and 3 alike.
  if (code == 3 && st.Mirror_HL == st.Mirror_KL) {
    Laminex_Console(" => The vertical mirrors give a contradictory result");
    Laminex_Console(" => To be safe, symmetry is being set to -1");
    code = d.Point_Group_Code = 1;
    d.Point_Group_Symbol = padded("-1");
  }
  if (code < 1 || code > 11) code = 1;  // an unrecognised code integrates everything
  // hs, ks and he, ke are the directions of the two edges, mult the number of equivalent sectors.
  // edge is 0.5 where the edges lie on mirrors, because a row there belongs to two neighbouring
  // sectors.
  struct Row {
    int hs, ks, he, ke;
    double mult, edge;
    bool novm;
  };
  Row r{1, 0, 1, 0, 1, 1, true};
  switch (code) {
    case 2: r = {1, 0, -1, 0, 2, 1, true}; break;
    case 3: r = st.Mirror_HL ? Row{1, 0, -1, 0, 2, 0.5, false} : Row{0, 1, 0, -1, 2, 0.5, false}; break;
    case 4: r = {1, 0, 0, 1, 4, 0.5, false}; break;
    case 5: r = {1, 0, -1, 1, 3, 1, true}; break;
    case 6: r = {1, 0, 0, 1, 6, 0.5, false}; break;
    case 7: r = {1, 0, 0, 1, 4, 1, true}; break;
    // With a = b at 90 degrees the sector from (1, 0) to (1, 1) spans 45 degrees, an eighth of the
    // circle, hence the multiplicity 8.
    case 8: r = {1, 0, 1, 1, 8, 0.5, false}; break;
    case 9: r = {1, 0, 0, 1, 6, 1, true}; break;
    case 10: r = {1, 0, 1, 1, 12, 0.5, false}; break;
    default: break;
  }
  st.Row_Multiplicity = r.mult;
  st.Edge_Weight = r.edge;
  st.No_Vertical_Mirror = r.novm;
  auto angle = [&](int h, int k) {
    // Angle of the reciprocal vector (h, k) from the first reciprocal axis. Both arguments carry
    // the same factor, the length of that axis, which drops out of atan2. For a = b at 90 degrees
    // (1, 1) gives atan2(a0, a0), or 45 degrees.
    return std::atan2(k * std::sqrt(st.a0 * st.b0 - st.d0 * st.d0 / 4.0), h * st.a0 + k * st.d0 / 2.0);
  };
  if (code == 1 || code == 11) {
    st.Wedge_Start_Angle = -d.pi;
    st.Wedge_End_Angle = d.pi;
  } else {
    st.Wedge_Start_Angle = angle(r.hs, r.ks);
    st.Wedge_End_Angle = angle(r.he, r.ke);
  }
}

// Prepares the shortcut flags and tables, then samples intensities. The order matters: the allowed
// transitions steer the later checks, the threshold is needed by the symmetry tests, and those
// supply what the wedge is built from. Reciprocal_Metric must have run. ok is cleared on failure
// and never set.
void OPTIMZ(bool& ok) {
  Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  const int n = d.layer_type_count;
  // Probabilities below 1e-7 count as forbidden, here and wherever Transition_Allowed is read.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      st.Transition_Allowed[mat(i, j)] = d.Transition_Probability[Stacking_Data::pair(i, j)] >= 1e-7;
  if (d.recursive && !d.infinite_thickness) {
    // GET_S2 needs the power l_cnt + 1 of the stacking matrix, hence the extra one.
    if (!BINPOW(1.0f + d.l_cnt)) {
      Laminex_Console(" => ERROR returned by BINPOW to OPTIMZ");
      Laminex_Console(" The argument passed was l_cnt+1 = " + fmt_i(nint(static_cast<double>(d.l_cnt)) + 1, 6));
      ok = false;
      return;
    }
  }
  for (int i = 1; i <= n; ++i) {
    const int m = d.unique_layer_of[static_cast<std::size_t>(i - 1)];
    if (m < 1 || m > kMaxUniqueLayers) continue;
    const int c = d.layer_atom_count[static_cast<std::size_t>(m - 1)];
    if (c < 1) {
      st.Uniform_Layer_B[static_cast<std::size_t>(m - 1)] = false;
      continue;
    }
    double mean = 0.0;
    for (int a = 1; a <= c; ++a) mean += d.atom_biso[Stacking_Data::at(m, a)];
    mean /= c;
    double r = 0.0;
    for (int a = 1; a <= c; ++a) r += std::fabs(d.atom_biso[Stacking_Data::at(m, a)] - mean);
    // Makes the deviation relative: values 1.0 and 1.002 give 0.002 / 2.002, just inside the limit
    // of 0.001. With a mean of 0 the sum stays absolute and no division takes place.
    if (mean != 0.0) r /= c * mean;
    st.Uniform_Layer_B[static_cast<std::size_t>(m - 1)] = std::fabs(r) <= 0.001;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      if (!st.Transition_Allowed[mat(i, j)]) continue;
      const auto& C = d.Uncertainty_Factors[Stacking_Data::pair(i, j)];  // C11 C22 C33 C12 C23 C13
      const char* bad = nullptr;
      const char* rel = nullptr;
      // Since ab0^2 equals a0 * b0, this asks whether C12^2 exceeds C11 * C22. With C11 = C22 =
      // 0.01 a C12 of 0.02 gives 0.0001 - 0.0004, which is negative. Such factors would let the
      // damping exponential grow in some direction.
      if (st.a0 * st.b0 * C[0] * C[1] - (st.ab0 * C[3]) * (st.ab0 * C[3]) < 0.0) {
        bad = "C12";
        rel = "C11 and C22";
      } else if (st.b0 * st.c0 * C[1] * C[2] - (st.bc0 * C[4]) * (st.bc0 * C[4]) < 0.0) {
        bad = "C23";
        rel = "C22 and C33";
      } else if (st.a0 * st.c0 * C[0] * C[2] - (st.ca0 * C[5]) * (st.ca0 * C[5]) < 0.0) {
        bad = "C13";
        rel = "C11 and C33";
      }
      if (bad != nullptr) {
        Laminex_Console(std::string(" ERROR: Non-physical interlayer uncertainty factor ") + bad);
        Laminex_Console(" " + std::string("       for stacking from layer ") + fmt_i(i, 2) + " to " + fmt_i(j, 2));
        Laminex_Console(" " + std::string("       It is too large relative to ") + rel);
        ok = false;
        return;
      }
    }
  st.All_Uncertainty_Zero = true;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      bool zero = true;
      for (double c : d.Uncertainty_Factors[Stacking_Data::pair(i, j)]) zero = zero && c == 0.0;
      // Forbidden pairs are counted here too, so a non-zero factor on one of them clears
      // All_Uncertainty_Zero.
      st.No_Uncertainty[mat(i, j)] = zero;
      st.All_Uncertainty_Zero = st.All_Uncertainty_Zero && zero;
    }
  // Stops at the first table that is not uniform, so Common_Uncertainty is complete just when
  // Same_Uncertainty ends up true.
  st.Same_Uncertainty = true;
  for (int t = 0; t < 6 && st.Same_Uncertainty; ++t)
    st.Same_Uncertainty = Uniform_Table_Value(t, st.Common_Uncertainty[static_cast<std::size_t>(t)]);
  st.All_Layers_Centrosymmetric = true;
  for (int m = 0; m < d.unique_layer_count; ++m)
    st.All_Layers_Centrosymmetric = st.All_Layers_Centrosymmetric && d.layer_symmetry[static_cast<std::size_t>(m)] == 1;
  st.Sequence_All_Same = false;
  if (d.explicit_) {
    const int N = nint(static_cast<double>(d.l_cnt));
    if (N > 1) {
      const std::vector<int>& L = d.Layer_Sequence;
      st.Sequence_All_Same = true;
      for (int p = 2; p <= N && p <= kMaxSequence; ++p) st.Sequence_All_Same = st.Sequence_All_Same && L[static_cast<std::size_t>(p - 1)] == L[0];
      Laminex_Console(" Checking for conflicts in layer stackings . . .");
      for (int m = 1; m < N && m < kMaxSequence; ++m) {
        const int i = L[static_cast<std::size_t>(m - 1)], j = L[static_cast<std::size_t>(m)];
        // The range tests come before the table lookup, which would otherwise be indexed with a
        // layer number outside the matrix.
        if (i < 1 || j < 1 || i > n || j > n || !st.Transition_Allowed[mat(i, j)]) {
          Laminex_Console(" ERROR: Layer " + fmt_i(j, 2) + " cannot stack after layer " + fmt_i(i, 2));
          ok = false;
          return;
        }
      }
    }
  }
  // Also stops a run that was entered with ok already false, before the wavelength is touched.
  if (!ok) return;
  if (d.lateral_width_given) {
    const double s = 0.10571428571428572;
    st.Lateral_Shape_Step = s;
    st.Lateral_Shape_Table[100] = 1.0;
    for (int p = 1; p <= 100; ++p) {
      const double x = p * s;
      // A Lorentzian up to x = 7, then a straight line to zero. Both give 0.02 at 7, as 1 / 50 and
      // as (148 - 98) * 0.0004, and the line ends at 148 / 14 = 10.571, which is 100 steps. Index
      // 100 is the centre and the table is symmetric.
      const double v = x <= 7.0 ? 1.0 / (1.0 + x * x) : (148.0 - 14.0 * x) * 0.0004;
      st.Lateral_Shape_Table[static_cast<std::size_t>(100 + p)] = v;
      st.Lateral_Shape_Table[static_cast<std::size_t>(100 - p)] = v;
    }
    // The sine projects width_a onto the normal of width_b; neither width may be zero.
    const double sg = std::sin(d.pi - d.cell_gamma);
    st.Lateral_Width_Norm = std::sqrt(1.0 / ((d.width_a * sg) * (d.width_a * sg)) + 1.0 / (d.width_b * d.width_b));
  }
  // THRESH; the wavelength is restored on every way out.
  const double kept_lambda = d.lambda;
  // The wavelength is shortened below for sampling, and the destructor puts it back on the early
  // returns as well.
  struct Restore {
    Stacking_Data& d;
    double lambda;
    ~Restore() { d.lambda = lambda; }
  } restore{d, kept_lambda};
  st.Symmetry_Trials = 25;
  st.Largest_Variation = 0.0;
  st.Sample_Two_Theta_Max = d.pi / 4.0;
  const double Q = 2.0 * std::sin(d.pi / 8.0);
  const double as = std::sqrt(st.a0), bs = std::sqrt(st.b0), cs = std::sqrt(st.c0);
  // Halves the wavelength until h and k can both reach 2 within the sampled angle. For lambda =
  // 1.5 and as = 0.5, 0.765 / 0.75 allows 1, and one halving allows 2. The guard ends the loop for
  // lengths that never satisfy it.
  for (int guard = 0; guard < 200 && (std::floor(Q / (d.lambda * as)) < 2 || std::floor(Q / (d.lambda * bs)) < 2); ++guard)
    d.lambda /= 2.0;
  // The cap of 10 keeps sampling to low indices for large cells.
  st.Sample_H_Bound = static_cast<int>(std::min(std::floor(Q / (d.lambda * as)), 10.0));
  st.Sample_K_Bound = static_cast<int>(std::min(std::floor(Q / (d.lambda * bs)), 10.0));
  st.Sample_L_Bound = std::min(std::floor(Q / (d.lambda * cs)), 10.0);
  int seed = -1;
  double sum = 0.0;
  for (int accepted = 0; accepted < st.Symmetry_Trials; ++accepted) {
    int h = 0, k = 0;
    double l = 0.0;
    if (!sample_point(0, seed, h, k, l)) {
      redraw_limit_report("THRESH");
      ok = false;
      return;
    }
    bool good = true;
    sum += PNTINT(h, k, l, good);
    if (!good) {
      Laminex_Console(" ERROR in intensity calculation in THRESH");
      Laminex_Console(at_line(h, k, l));
      ok = false;
      return;
    }
  }
  // One hundred-thousandth of the mean over the sampled points; agree treats weaker intensities as
  // too small for a relative comparison.
  st.Threshold_Intensity = sum * 1e-5 / st.Symmetry_Trials;
  if (d.Point_Group_Code == 11) Laminex_Console(" => Axial integration only selected.");
  // The symmetry work is done once, and later calls keep the code it left. Repeating it would test
  // the group found instead of the one declared. A code of -1 asks for the group to be determined.
  if (!st.first_setup_done) {
    st.first_setup_done = true;
    if (d.Point_Group_Code == -1) {
      // The symmetry found is reported by the driver.
      d.Point_Group_Code = GET_SYM(ok);
      if (!ok) return;
    } else {
      CHK_SYM(ok);
      if (!ok) return;
    }
  }
  d.lambda = kept_lambda;
  Set_Integration_Wedge();
}

}  // namespace laminex
