// propamon's search: every observed d* must lie within its tolerance of some
// |H - k|* (H a parent allowed by the lattice centring, also H - n k with a
// harmonic order n in the grid phase); R = 100 * sum of the closest relative
// misfits. The fixed special vectors come first, then the regular grid over
// the k range. The grid is the hot path: parents and the metric are taken
// once, the loop works on preallocated arrays only.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "tools/propagation_vectors/propagation_vectors.h"

namespace tools::propagation_vectors {

namespace {

namespace tx = tavelox::textio;

void console(std::string_view l) { tx::write_record(tx::kStdOut, l); }
std::string f(double v, int w, int d) { return tx::fmt_f(v, w, d); }
std::string i(long long v, int w) { return tx::fmt_i(v, w); }

constexpr float h_ = 0.5f, q_ = 0.25f, e_ = 0.125f, t_ = 0.33333f, T_ = 0.66667f;

bool lattice_allows(int lattice, int h, int k, int l) {
  switch (lattice) {
    case 2: return (-h + k + l) % 3 == 0;
    case 3: return (h + k) % 2 == 0 && (k + l) % 2 == 0;
    case 4: return (h + k + l) % 2 == 0;
    case 5: return (h + k) % 2 == 0;
    case 6: return (k + l) % 2 == 0;
    case 7: return (h + l) % 2 == 0;
    default: return true;
  }
}

// The search's working arrays, sized once.
class Searcher {
 public:
  Searcher(const Search_Settings& s, Listing& listing) : s_(s), out_(listing) {}

  Search_Result run();

 private:
  bool metric();
  void parents();
  // Steps 4 to 7: false when some observation has no candidate.
  bool test(const std::array<float, 3>& k, bool harmonics, float& r);
  void enter(const std::array<float, 3>& k, float r, bool grid);
  bool special_phase();
  void grid_phase();
  void results();
  void both(const std::string& l) {
    console(l);
    out_.add(l);
  }

  const Search_Settings& s_;
  Listing& out_;
  Search_Result res_;
  std::array<float, 6> g_{};  // G*11, G*22, G*33, 2G*12, 2G*13, 2G*23
  float astar_ = 0, bstar_ = 0, cstar_ = 0;
  std::array<float, 3> sin_recip_{}, sin_direct_{};
  std::vector<float> ph_, pk_, pl_;
  std::vector<std::array<int, 3>> hkl_;
  std::vector<float> pos_;  // squared lengths |H - k|*^2
  int positions_ = 0;
  std::array<std::array<int, kMaxCandidates>, kMaxObservations> cand_{};
  std::array<int, kMaxObservations> ncand_{};
  std::array<int, kMaxObservations> closest_{};       // of the vector being tested
  std::array<int, kMaxObservations> head_closest_{};  // of the head solution
  std::array<float, kMaxObservations> head_calc_{};
};

bool Searcher::metric() {
  const double rad = 3.14159265358979323846 / 180.0;
  const double a = s_.Cell[0], b = s_.Cell[1], c = s_.Cell[2];
  const double ca = std::cos(s_.Cell[3] * rad), cb = std::cos(s_.Cell[4] * rad), cg = std::cos(s_.Cell[5] * rad);
  const double sa = std::sin(s_.Cell[3] * rad), sb = std::sin(s_.Cell[4] * rad), sg = std::sin(s_.Cell[5] * rad);
  const double d = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  if (!(a > 0 && b > 0 && c > 0 && d > kMinVolumeFactor)) {
    both(" => The cell parameters give no cell: the search stops");
    return false;
  }
  const double v = a * b * c * std::sqrt(d);
  g_ = {static_cast<float>((1 - ca * ca) / (a * a * d)), static_cast<float>((1 - cb * cb) / (b * b * d)),
        static_cast<float>((1 - cg * cg) / (c * c * d)), static_cast<float>(2 * (ca * cb - cg) / (a * b * d)),
        static_cast<float>(2 * (ca * cg - cb) / (a * c * d)), static_cast<float>(2 * (cb * cg - ca) / (b * c * d))};
  astar_ = static_cast<float>(b * c * sa / v);
  bstar_ = static_cast<float>(a * c * sb / v);
  cstar_ = static_cast<float>(a * b * sg / v);
  const double car = (cb * cg - ca) / (sb * sg), cbr = (ca * cg - cb) / (sa * sg), cgr = (ca * cb - cg) / (sa * sb);
  sin_recip_ = {static_cast<float>(std::sqrt(std::fabs(1 - car * car))),
                static_cast<float>(std::sqrt(std::fabs(1 - cbr * cbr))),
                static_cast<float>(std::sqrt(std::fabs(1 - cgr * cgr)))};
  sin_direct_ = {static_cast<float>(sa), static_cast<float>(sb), static_cast<float>(sg)};
  return true;
}

// Bounds: a position |H - s|* that can match an observation is at most
// d* + delta, so |h| <= (d* + delta) a + |sx| (a = 1/(a* sin beta* sin gamma)),
// and the cyclic forms for k and l. The shift s is k (a special vector: up
// to 0.5 in a primitive lattice, 1.5 in a centred one; a grid point: up to
// its range) or n k with the harmonic order n, which reaches n times as
// far: the harmonic of k = (0.9, 0, 0) with n = 3 at d* 0.5 in a = 5 needs
// h = 5. The bound is taken a little wide for the single-precision lengths.
// A bound past the table's size (a d* far beyond any lattice node) is held
// to it: the table fills with the first h anyway.
void Searcher::parents() {
  double reach = 0.0;
  for (std::size_t o = 0; o < static_cast<std::size_t>(s_.N_Obs); ++o)
    reach = std::max(reach, static_cast<double>(s_.Dstar[o]) + static_cast<double>(s_.Delta[o]));
  const auto bound = [&](double reciprocal, std::size_t axis) {
    double shift = s_.Lattice == 1 ? 0.5 : 1.5;
    if (!s_.Commensurate) {
      const double k = std::max(std::fabs(s_.K_Range[2 * axis]), std::fabs(s_.K_Range[2 * axis + 1]));
      shift = std::max(shift, std::max(1.0, std::fabs(static_cast<double>(s_.Harmonic))) * k);
    }
    return std::clamp(tavelox::int_trunc((reach / reciprocal + shift) * (1.0 + 1.0e-5)), 0, kMaxPositions);
  };
  const int hmax = bound(astar_ * sin_recip_[1] * sin_direct_[2], 0);
  const int kmax = bound(bstar_ * sin_recip_[2] * sin_direct_[0], 1);
  const int lmax = bound(cstar_ * sin_recip_[0] * sin_direct_[1], 2);
  res_.Hkl_Max = {hmax, kmax, lmax};
  out_.add("");
  out_.add(" => Calculated H,K,L(MAX) =" + i(hmax, 3) + i(kmax, 3) + i(lmax, 3));
  const auto full = [this] { return static_cast<int>(hkl_.size()) >= kMaxPositions; };
  for (int h = -hmax; h <= hmax && !full(); ++h)
    for (int k = -kmax; k <= kmax && !full(); ++k)
      for (int l = -lmax; l <= lmax && !full(); ++l) {
        if (!lattice_allows(s_.Lattice, h, k, l)) continue;
        hkl_.push_back({h, k, l});
        ph_.push_back(static_cast<float>(h));
        pk_.push_back(static_cast<float>(k));
        pl_.push_back(static_cast<float>(l));
      }
  res_.N_Parents = static_cast<int>(hkl_.size());
  out_.add(" => Total number of generated parent reflections: " + i(res_.N_Parents, 8));
  // The table is full before the bounds are: say so rather than search a
  // part of the parents silently.
  const long long wanted = static_cast<long long>(2 * hmax + 1) * (2 * kmax + 1) * (2 * lmax + 1);
  if (res_.N_Parents == kMaxPositions && wanted > kMaxPositions)
    both(" => Warning: only the first 50000 parent reflections (h from " + std::to_string(-hmax) +
         ") are used; satellites beyond them cannot be indexed");
  pos_.assign(2 * hkl_.size(), 0.0f);
}

bool Searcher::test(const std::array<float, 3>& k, bool harmonics, float& r) {
  const std::size_t n = hkl_.size();
  // Squared lengths only: a position is a candidate when its square lies
  // between (d* - delta)^2 and (d* + delta)^2, so the square root is taken
  // for candidates alone.
  const auto fill = [&](std::size_t offset, float kx, float ky, float kz) {
    float* p = pos_.data() + offset;
    const float g11 = g_[0], g22 = g_[1], g33 = g_[2], g12 = g_[3], g13 = g_[4], g23 = g_[5];
    const float* hh = ph_.data();
    const float* kk = pk_.data();
    const float* ll = pl_.data();
    for (std::size_t j = 0; j < n; ++j) {
      const float x = hh[j] - kx, y = kk[j] - ky, z = ll[j] - kz;
      p[j] = x * (g11 * x + g12 * y + g13 * z) + y * (g22 * y + g23 * z) + g33 * z * z;
    }
  };
  fill(0, k[0], k[1], k[2]);
  positions_ = static_cast<int>(n);
  if (harmonics && s_.Harmonic != 0) {
    const auto m = static_cast<float>(s_.Harmonic);
    fill(n, m * k[0], m * k[1], m * k[2]);
    positions_ = static_cast<int>(2 * n);
  }
  const float* p = pos_.data();
  double sum = 0.0;
  for (std::size_t o = 0; o < static_cast<std::size_t>(s_.N_Obs); ++o) {
    const float d = s_.Dstar[o], delta = s_.Delta[o];
    const float lo = d > delta ? (d - delta) * (d - delta) : 0.0f, hi = (d + delta) * (d + delta);
    // Most vectors fail at some observation: a branch-free count first (the
    // compiler vectorises it), the ordered candidate scan only when it finds one.
    int any = 0;
    for (int j = 0; j < positions_; ++j) any += static_cast<int>(p[j] >= lo) & static_cast<int>(p[j] <= hi);
    if (any == 0) return false;
    int count = 0;
    float best = 0.0f;
    for (int j = 0; j < positions_; ++j) {
      if (p[j] < lo || p[j] > hi) continue;
      if (count == kMaxCandidates) break;
      const float diff = std::fabs(std::sqrt(p[j]) - d);
      if (count == 0 || diff < best) {
        best = diff;
        closest_[o] = j;
      }
      cand_[o][static_cast<std::size_t>(count++)] = j;
    }
    ncand_[o] = count;
    if (count == 0) return false;
    sum += best / d;
  }
  r = static_cast<float>(100.0 * sum);
  ++res_.Tested;
  return true;
}

void Searcher::enter(const std::array<float, 3>& k, float r, bool grid) {
  auto& best = res_.Best;
  // A start entry gives way to any vector: its R of 30 would otherwise keep
  // out accepted vectors of R above 30 (R_lim = 2 R_exp passes 30 once R_exp
  // passes 15), and the list would show none of them.
  const bool new_head = best[0].Start || (grid ? r <= best[0].R : r < best[0].R);
  std::size_t at = 0;
  if (!new_head) {
    at = best.size();
    for (std::size_t e = 1; e < best.size(); ++e)
      if (best[e].Start || r < best[e].R) {
        at = e;
        break;
      }
    if (at == best.size()) return;
  } else {
    for (std::size_t o = 0; o < static_cast<std::size_t>(s_.N_Obs); ++o) {
      head_closest_[o] = closest_[o];
      head_calc_[o] = std::sqrt(pos_[static_cast<std::size_t>(closest_[o])]);
    }
  }
  for (std::size_t e = best.size() - 1; e > at; --e) best[e] = best[e - 1];
  best[at] = {k, r, false};
}

bool Searcher::special_phase() {
  console(" => Testing 90 internal k-vectors");
  for (std::size_t v = 0; v < kSpecialVectors; ++v) {
    const auto& k = Special_K_Vectors()[v];
    if (s_.Lattice == 1 && (k[0] > 0.51f || k[1] > 0.51f || k[2] > 0.51f)) continue;
    ++res_.Specials_Tested;
    float r = 0.0f;
    if (!test(k, false, r)) continue;
    console("     Solution:" + i(res_.Tested, 8) + " k =(" + f(k[0], 7, 4) + f(k[1], 7, 4) + f(k[2], 7, 4) +
            ")  R-F: " + f(r, 8, 4));
    if (r > s_.R_Lim) continue;
    ++res_.Accepted;
    out_.add("     Solution: " + i(res_.Tested, 8) + "   k =(" + f(k[0], 7, 4) + f(k[1], 7, 4) + f(k[2], 7, 4) +
             ")    R-Factor: " + f(r, 8, 4));
    if (res_.Best[0].Start || r <= res_.Best[0].R) {
      res_.Probable_Special = static_cast<int>(v);
      res_.Probable_R = r;
    }
    enter(k, r, false);
  }
  if (res_.Tested > 0) {
    both(" => Special k-vector solutions found! ");
    if (s_.Commensurate) return true;
    out_.add("    Try these solutions before others with better R-factors!");
    console("    Try these solutions before others with better R-factors!");
  } else if (s_.Commensurate) {
    both(" => No solutions found! for commensurate special k-vectors");
    both("    Remove the keyword K_COMMENSURATE in the input file and give k_range & k_ndiv!");
    return false;
  }
  return true;
}

void Searcher::grid_phase() {
  console(" => End special k-vectors test ... continuing with general k-vectors");
  std::array<int, 3> n{};
  std::array<float, 3> step{};
  for (std::size_t a = 0; a < 3; ++a) {
    const float lo = s_.K_Range[2 * a], hi = s_.K_Range[2 * a + 1];
    // One point on an axis without a range, or without divisions.
    n[a] = (hi - lo < 1.0e-6f || s_.K_Div[a] == 0) ? 0 : s_.K_Div[a];
    step[a] = n[a] == 0 ? 0.0f : (hi - lo) / static_cast<float>(s_.K_Div[a]);
  }
  // The grid's points are counted (and its indices stepped) in int.
  const double points = (n[0] + 1.0) * (n[1] + 1.0) * (n[2] + 1.0);
  if (points > std::numeric_limits<int>::max()) {
    both(" => The grid of k-vectors has more points than the search can count (2147483647): give fewer divisions "
         "in K_DIV");
    return;
  }
  const long long total = static_cast<long long>(points);
  const std::string total_line = " =>  Total number of points in the grid :" + i(total, 12);
  console(total_line);
  out_.add("");
  out_.add(total_line);
  out_.add("");
  const char* names[] = {"I", "J", "K"};
  const char* axes[] = {"x", "y", "z"};
  for (std::size_t a = 0; a < 3; ++a)
    out_.add(std::string("     ") + names[a] + " from" + i(0, 5) + " to" + i(n[a], 9) + "  for (K" + axes[a] +
             "min, K" + axes[a] + "max) = (" + f(s_.K_Range[2 * a], 8, 4) + f(s_.K_Range[2 * a + 1], 8, 4) + ")");
  out_.add("");
  long long visited = 0;
  int cycle = 0;
  for (int ix = 0; ix <= n[0]; ++ix)
    for (int iy = 0; iy <= n[1]; ++iy)
      for (int iz = 0; iz <= n[2]; ++iz) {
        ++visited;
        const std::array<float, 3> k{s_.K_Range[0] + static_cast<float>(ix) * step[0],
                                     s_.K_Range[2] + static_cast<float>(iy) * step[1],
                                     s_.K_Range[4] + static_cast<float>(iz) * step[2]};
        float r = 0.0f;
        if (!test(k, true, r)) continue;
        const bool accepted = r <= s_.R_Lim;
        const auto listing_line = [&] {
          out_.add("  Solution: " + i(res_.Tested, 8) + "   k =(" + f(k[0], 7, 4) + f(k[1], 7, 4) + f(k[2], 7, 4) +
                   ")    R-Factor: " + f(r, 8, 4));
        };
        const auto progress = [&] {
          console(f(static_cast<double>(visited) * 100.0 / static_cast<double>(total), 7, 2) + "%  S:" +
                  i(res_.Tested, 8) + " k =(" + f(k[0], 7, 4) + f(k[1], 7, 4) + f(k[2], 7, 4) + ")  R-F: " +
                  f(r, 8, 4) + "   R-best:" + f(res_.Best[0].R, 8, 4));
        };
        if (s_.Level == Output_Level::Long) {
          progress();
          if (accepted) listing_line();
        } else if (s_.Level == Output_Level::Short) {
          ++cycle;
          if (cycle == 99 && accepted) listing_line();
          if (cycle == 100) {
            progress();
            cycle = 0;
          }
        }
        if (accepted) {
          ++res_.Accepted;
          enter(k, r, true);
        }
      }
}

void Searcher::results() {
  // Every accepted vector enters the list (a start head cannot stay), the
  // head's test is kept as a guard: a start entry is no solution.
  if (res_.Accepted == 0 || res_.Best[0].Start) {
    both(" => No solution found within the given tolerance: Error <" + f(s_.Tolerance, 12, 4));
    return;
  }
  both("");
  both(" => List of the best " + i(s_.NSOL, 2) + " solutions for " + i(s_.N_Obs, 2) + " satellites");
  both("");
  both("       Kx          Ky          Kz         R-factor ");
  // The accepted vectors, whatever their R; the start entries left follow
  // them.
  for (const Best_Entry& e : res_.Best) {
    if (e.Start) break;
    both(f(e.K[0], 12, 6) + f(e.K[1], 12, 6) + f(e.K[2], 12, 6) + f(e.R, 14, 6));
  }
  if (res_.Probable_Special >= 0) {
    const auto& k = Special_K_Vectors()[static_cast<std::size_t>(res_.Probable_Special)];
    both("");
    both(" => A probable solution is the special kvector ks =(" + f(k[0], 8, 4) + f(k[1], 8, 4) + f(k[2], 8, 4) + ")");
    both(" => The corresponding R-factor is: " + f(res_.Probable_R, 12, 4));
    both("");
  }
  const Best_Entry& head = res_.Best[0];
  out_.add("");
  out_.add(" => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:");
  out_.add("");
  out_.add("           Kx=" + f(head.K[0], 7, 4) + "    Ky=" + f(head.K[1], 7, 4) + "    Kz=" + f(head.K[2], 7, 4));
  out_.add("");
  const bool cw = s_.Constant_Wavelength;
  if (cw) {
    out_.add("     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) ");
    out_.add("     ------------------------------------------------------------------------- ");
  } else {
    out_.add("     H  K  L   n      D*(cal)     D*(obs)     TOF(cal)      TOF(obs)  TOF(obs-cal) ");
    out_.add("     ----------------------------------------------------------------------------- ");
  }
  const int np = res_.N_Parents;
  for (std::size_t o = 0; o < static_cast<std::size_t>(s_.N_Obs); ++o) {
    const int j = head_closest_[o];
    const bool harmonic = j >= np;
    const auto& p = hkl_[static_cast<std::size_t>(harmonic ? j - np : j)];
    const double dc = head_calc_[o];
    std::string l = "   " + i(p[0], 3) + i(p[1], 3) + i(p[2], 3) + i(harmonic ? s_.Harmonic : 1, 4);
    l += "    " + f(dc, 8, 4) + "    " + f(s_.Dstar[o], 8, 4);
    if (cw) {
      const double tc = 2.0 * std::asin(std::min(1.0, s_.Lambda * dc / 2.0)) * 180.0 / 3.14159265358979323846;
      l += "    " + f(tc, 8, 4) + "    " + f(s_.X[o], 8, 4) + "    " + f(s_.X[o] - tc, 8, 4);
    } else {
      const double tc = s_.Dtt1 / dc;
      l += "  " + f(tc, 12, 3) + "  " + f(s_.X[o], 12, 3) + "  " + f(s_.X[o] - tc, 12, 3);
    }
    out_.add(l);
  }
  out_.add("");
  out_.add(" =>  Best R-factor:" + f(head.R, 8, 4) + " %  for propagation vector: ");
  out_.add("                                   k  = (" + f(head.K[0], 8, 4) + f(head.K[1], 8, 4) + f(head.K[2], 8, 4) +
           ") ");
  if (s_.Harmonic != 0) {
    const double m = s_.Harmonic;
    out_.add("     and its harmonic of order " + i(s_.Harmonic, 2) + ", kn = (" + f(m * head.K[0], 8, 4) +
             f(m * head.K[1], 8, 4) + f(m * head.K[2], 8, 4) + ") ");
  }
}

Search_Result Searcher::run() {
  if (!metric()) {
    res_.Ok = false;
    return res_;
  }
  parents();
  if (s_.Harmonic != 0 && 2 * res_.N_Parents > kMaxPositions) {
    both(" => With a harmonic order the " + std::to_string(2 * res_.N_Parents) +
         " positions pass the 50000 the search holds: give fewer satellites or no HARMONIC line");
    res_.Ok = false;
    return res_;
  }
  res_.Best.assign(static_cast<std::size_t>(s_.NSOL), Best_Entry{});
  if (!special_phase()) return res_;
  if (!s_.Commensurate) grid_phase();
  results();
  return res_;
}

}  // namespace

const std::array<std::array<float, 3>, kSpecialVectors>& Special_K_Vectors() noexcept {
  static const std::array<std::array<float, 3>, kSpecialVectors> v = {{
      {0, 0, 0},    {h_, 0, 0},   {0, h_, 0},   {0, 0, h_},    {h_, h_, 0},   {h_, 0, h_},   {0, h_, h_},
      {h_, h_, h_}, {q_, 0, 0},   {0, q_, 0},   {0, 0, q_},    {q_, q_, 0},   {q_, 0, q_},   {0, q_, q_},
      {q_, q_, q_}, {h_, q_, q_}, {q_, h_, q_}, {q_, q_, h_},  {h_, h_, q_},  {q_, h_, h_},  {h_, q_, h_},
      {h_, 0, q_},  {0, h_, q_},  {h_, q_, 0},  {0, q_, h_},   {q_, 0, h_},   {q_, h_, 0},   {1.5f, 0, 0},
      {0, 1.5f, 0}, {0, 0, 1.5f}, {1, 0, 0},    {0, 1, 0},     {0, 0, 1},     {t_, 0, 0},    {0, t_, 0},
      {0, 0, t_},   {t_, t_, 0},  {t_, 0, t_},  {0, t_, t_},   {t_, t_, t_},  {t_, T_, 0},   {T_, t_, 0},
      {T_, T_, 0},  {T_, 0, T_},  {0, T_, T_},  {T_, t_, T_},  {T_, T_, t_},  {t_, T_, T_},  {e_, 0, 0},
      {0, e_, 0},   {0, 0, e_},   {e_, e_, 0},  {e_, 0, e_},   {0, e_, e_},   {e_, e_, e_},  {e_, q_, 0},
      {e_, 0, q_},  {0, e_, q_},  {q_, e_, 0},  {q_, 0, e_},   {0, q_, e_},   {q_, q_, e_},  {q_, e_, q_},
      {e_, q_, q_}, {e_, q_, e_}, {e_, e_, q_}, {0, h_, e_},   {h_, 0, e_},   {h_, e_, 0},   {0, e_, h_},
      {e_, 0, h_},  {e_, h_, 0},  {e_, h_, h_}, {h_, e_, h_},  {h_, h_, e_},  {h_, e_, e_},  {e_, h_, e_},
      {e_, e_, h_}, {t_, h_, 0},  {t_, 0, h_},  {0, t_, h_},   {h_, t_, 0},   {h_, 0, t_},   {0, h_, t_},
      {h_, t_, h_}, {h_, h_, t_}, {t_, h_, h_}, {t_, h_, t_},  {t_, t_, h_},  {h_, t_, t_},
  }};
  return v;
}

Search_Result Search_K_Vectors(const Search_Settings& s, Listing& listing) { return Searcher(s, listing).run(); }

}  // namespace tools::propagation_vectors
