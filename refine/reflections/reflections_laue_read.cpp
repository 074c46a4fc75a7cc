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

// The function-local static is built on the first call, so code that runs during static
// initialization can already use it. The state stays one object for the whole program, and the
// references handed out by the accessors below point into it.
Laue_State& laue_state() noexcept {
  static Laue_State s;
  return s;
}

}  // namespace detail

using detail::laue_state;

Laue_Tables_Type& Laue_Tables() noexcept { return laue_state().Tables; }
Laue_Correction_Lists_Type& Laue_Correction_Lists() noexcept { return laue_state().Lists; }
// Pattern numbers count from 1. The range test comes first in the && chain, so a number outside
// 1..kMaxPatterns gives false and never indexes Read_Once.
bool Laue_Files_Read(int n) noexcept {
  return n >= 1 && n <= job::kMaxPatterns && laue_state().Read_Once[static_cast<std::size_t>(n - 1)];
}

// Grows the six lists together and never shrinks them. Only the length of Wavelength is tested, so
// the others must keep the same length: resizing one alone elsewhere would break the test.
// Existing entries keep their values; new ones get wavelength 0, indices 0 0 0 and 1 in the four
// remaining lists.
void Laue_Correction_Lists_Type::ensure(std::size_t n) {
  if (Wavelength.size() >= n) return;
  Wavelength.resize(n, 0.0f);
  Flux.resize(n, 1.0f);
  Absorption.resize(n, 1.0f);
  Efficiency.resize(n, 1.0f);
  Extinction.resize(n, 1.0f);
  Hkl.resize(n, {0, 0, 0});
}

// The link of a 1-based row and pattern, or 0 when the pair lies outside the table as last sized,
// which includes a table not yet set up. Rows run fastest: with 100 rows, row 3 of pattern 2 is
// element 2 + 100 * 1 = 102.
int Laue_Observation_Link(int row, int n) noexcept {
  const detail::Laue_State& s = laue_state();
  if (row < 1 || n < 1 || row > s.Link_Rows || n > s.Link_Patterns) return 0;
  return s.Link[static_cast<std::size_t>(row - 1) + static_cast<std::size_t>(s.Link_Rows) * static_cast<std::size_t>(n - 1)];
}

// Sizes the table from the current job before storing g. When the number of rows or patterns has
// changed, the whole table is refilled with 0, so links set earlier are lost and must be set
// again. A row or pattern out of range is ignored, but only after this resizing.
void Set_Laue_Observation_Link(int row, int n, int g) {
  detail::Laue_State& s = laue_state();
  const job::Run_Sizes& z = job::Job().Sizes;
  // One table serves rows of either kind, so it takes the larger of the two capacities; the 0
  // keeps a negative size from turning into a huge std::size_t.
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

// Replaces the stored histogram of pattern n with copies of the two spans. Both are cut to the
// shorter length, so X and B stay paired point by point: 5 wavelengths with 4 fluxes store 4
// points. An empty span clears the histogram.
void Set_Laue_Fixed_Histogram(int n, std::span<const float> wavelength, std::span<const float> flux) {
  if (n < 1 || n > job::kMaxPatterns) return;
  auto& h = laue_state().Fixed[static_cast<std::size_t>(n - 1)];
  const std::size_t m = std::min(wavelength.size(), flux.size());
  h.X.assign(wavelength.begin(), wavelength.begin() + static_cast<std::ptrdiff_t>(m));
  h.B.assign(flux.begin(), flux.begin() + static_cast<std::ptrdiff_t>(m));
}

// Assigns a fresh state into the same object, so references to the state itself remain valid,
// while pointers or iterators into its vectors do not.
void Reset_Laue() noexcept { laue_state() = detail::Laue_State{}; }
// The initializer is what matters here: it registers Reset_Laue with the job's run resets, and the
// bool only gives that call a place to run.
[[maybe_unused]] const bool kRunResetLaue = job::Register_Run_Reset("reflections.laue", &Reset_Laue);

// A code of 0 or below is looked up as code 1.
int Laue_Scale_Index_Table(int s) noexcept { return Scale_Slot_Of_Code(s <= 0 ? 1 : s); }

namespace {

struct Laue_File {
  std::string name;
  int line_no = 0;
};

// Closes the unit before reporting, so a stopped read does not leave the file open. It returns to
// its caller, which must itself hand back Stopped to end the reading.
void stop_at(const Laue_File& f, std::string_view why) {
  tio::close_unit(kHklUnit);
  job::Stop_Warning_Message(" => Error in the Laue reflection file " + f.name + " at line " + std::to_string(f.line_no) +
                                ": " + std::string(why),
                            1);
}

std::string three(int h, int k, int l) { return tio::fmt_i(h, 4) + tio::fmt_i(k, 4) + tio::fmt_i(l, 4); }

// One reflection line of a Laue file.
struct Laue_Line {
  // The vector number stays 0 when the file has no such column, so the tests for an end line and
  // for a fundamental reflection work with both layouts.
  int h = 0, kk = 0, l = 0, ivk = 0;
  float F2 = 0, sig = 0, hg = 0, d = 0, alfi = 0, nu = 0, lam = 0, sl = 0, dl = 0, code = 1;
};

// What became of a line.
enum class Laue_Step { Next, End, Stopped };

// The reader of one phase's Laue data sets: the phase's constants and the
// rows and sums the sets add to.
class Laue_Reader {
 public:
  // The members are initialized in the order of their declaration, not of this list: j has to stay
  // declared before a and max_refl, which are taken from it. The pattern and phase numbers must
  // have been checked already, since they are used here for lookups.
  Laue_Reader(int pattern, int phase)
      : n(pattern),
        p(phase),
        j(job::Job()),
        a(j.Arrays),
        ph(job::Phase(phase)),
        pp(job::Phase_Pattern(phase, pattern)),
        pc(job::Pattern(pattern)),
        max_refl(j.Sizes.MaxREFLX),
        st(laue_state()) {}

  void Run();

 private:
  // Must run before any other step: it zeroes the sums and sets the row counter, the limits and
  // the layout flags that the reading relies on.
  void start();
  bool read_set(int i);
  Laue_Step read_line(const Laue_File& f, const std::string& line, Laue_Line& r) const;
  bool store_row(const Laue_Line& r, int i);
  void exclusions(const Laue_Line& r, std::size_t ri, int i) const;
  void add_observed(const Laue_Line& r, std::size_t ri);
  bool end_of_sets();
  void amplitude_sums();
  void report() const;

  const int n, p;
  job::Job_Data& j;
  job::Dynamic_Arrays& a;
  job::Phase_Control& ph;
  job::Phase_Pattern_Control& pp;
  const job::Pattern_Control& pc;
  const int max_refl;
  detail::Laue_State& st;
  int u = 0, S = 0, c = 0;  // the rows of the phases before (integrated, powder), the rows so far
  float dlim = 0.0f, t = 0.0f;
  bool with_k = false, multiphase = false, absence_kind = false, lattice_only = false, read_once = false;
  int nvk = 0;
  std::size_t iww_rows = 0;
  double sum_var = 0.0;
};

// 1. Start; 2. listing.
void Laue_Reader::start() {
  // Counts the rows held by the phases before this one: integrated rows fill the column from its
  // end, powder rows take up space at its start. Negative counts are taken as 0.
  for (int q = 1; q < p; ++q) {
    u += std::max(0, Nrefl_Int(q, n));
    S += std::max(0, Nrefl(q, n));
  }
  // The totals live in the job's phase and pattern data and are only added to later, so without
  // this zeroing a second run would add to the old values.
  pp.Nobs_Int = pp.Nobs_Int_Fund = pp.Nobs_Int_Sat = 0;
  pp.SumF2_Obs = pp.SumF2_Obs_Fund = pp.SumF2_Obs_Sat = 0.0f;
  pp.SumF2w_Obs = pp.SumF2w_Obs_Fund = pp.SumF2w_Obs_Sat = 0.0f;
  pp.SumF_Obs = pp.SumF_Obs_Fund = pp.SumF_Obs_Sat = 0.0f;
  pp.Mean_Variance_Int = 0.0f;
  pp.Itypdata = 0;
  // The counter starts after the integrated rows of the earlier phases, so new rows go below
  // theirs.
  c = u;
  detail::listing("");
  detail::listing(" => Reading Laue (or monochromatic) raw intensity data:");
  dlim = pp.DLIM;
  if (dlim > 0.001f)
    detail::listing(" => Only reflections with d > dmin: " + tio::fmt_f(dlim, 7, 4) + " Angstroms are considered");
  // The observation threshold in units of sigma. With t = 3 and sigma = 2, an F2 of 5 is below 6
  // and stays out of the sums, though its row is kept.
  t = pp.Rmub;
  with_k = ph.Nvk != 0;
  nvk = std::clamp(ph.Nvk, 0, codes::kMaxVectors);
  multiphase = pc.Multiphase;
  const int jbt = ph.Jbt;
  absence_kind = jbt == 0 || jbt == 4 || jbt == 10;
  // With this set, a reflection absent by the space group keeps a nonzero code (-1) instead of
  // being excluded.
  lattice_only = ((std::abs(jbt) == 10 || std::abs(jbt) == 15) && ph.Mag_Label != 0) || ph.MagMat != 0;
  // 0 when the table has no column for this pattern; the row test in store_row then fails for each
  // row and nothing is written to it.
  iww_rows = a.IWW.allocated() && a.IWW.extent(1) >= static_cast<std::size_t>(n) ? a.IWW.extent(0) : 0;
  read_once = st.Read_Once[static_cast<std::size_t>(n - 1)];
}

// 3. The file of data set i: the title line, then the reflections up to
// 0 0 0; false when the run stopped.
bool Laue_Reader::read_set(int i) {
  const auto& rd = j.Reader;
  // File names are stored pattern after pattern. With 4 files per pattern, set 2 of pattern 3 is
  // entry 1 + 4 * 2 = 9. An entry past the end of the list leaves the name empty instead of
  // reading out of bounds.
  const std::size_t k = static_cast<std::size_t>(i - 1) +
                        static_cast<std::size_t>(std::max(rd.Laue_Files_Per_Pattern, 0)) * static_cast<std::size_t>(n - 1);
  Laue_File f;
  f.name = k < rd.Laue_Files.size() ? std::string(rd.Laue_Files[k].trimmed()) : std::string();
  if (tio::open_unit(kHklUnit, f.name, tio::OpenMode::Read) != 0) {
    job::Stop_Warning_Message(" => The Laue reflection file " + f.name + " (set " + std::to_string(i) +
                                  " of pattern " + std::to_string(n) + ") cannot be opened",
                              1);
    return false;
  }
  std::string line;
  // The title is read and counted but not parsed, so the line numbers in messages match those in
  // the file.
  if (tio::read_record(kHklUnit, line) == 0) ++f.line_no;
  job::Write_Screen_Line(" => Reading Laue intensities from file " + f.name);
  while (tio::read_record(kHklUnit, line) == 0) {
    ++f.line_no;
    if (line.size() > 200) line.resize(200);
    // A comment mark counts only in the first column. Comments and blank lines have already been
    // counted in line_no when they are skipped.
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (tio::trim(line).empty()) continue;
    Laue_Line r;
    const Laue_Step step = read_line(f, line, r);
    if (step == Laue_Step::Stopped) return false;
    if (step == Laue_Step::End) break;
    // 4.
    if (r.d < dlim) continue;
    if (!store_row(r, i)) return false;
  }
  tio::close_unit(kHklUnit);
  return true;
}

// A line into its fields and their checks (the run stopped, naming the line,
// when one fails).
Laue_Step Laue_Reader::read_line(const Laue_File& f, const std::string& line, Laue_Line& r) const {
  // The column layout follows two switches: a vector number after l when the phase has propagation
  // vectors, and a phase code at the end when the pattern is multiphase. This gives 12 to 14
  // numbers per line.
  int status = 0;
  if (with_k) {
    status = multiphase ? tio::read_list(line, {&r.h, &r.kk, &r.l, &r.ivk, &r.F2, &r.sig, &r.hg, &r.d, &r.alfi, &r.nu,
                                                &r.lam, &r.sl, &r.dl, &r.code})
                        : tio::read_list(line, {&r.h, &r.kk, &r.l, &r.ivk, &r.F2, &r.sig, &r.hg, &r.d, &r.alfi, &r.nu,
                                                &r.lam, &r.sl, &r.dl});
  } else {
    status = multiphase ? tio::read_list(line, {&r.h, &r.kk, &r.l, &r.F2, &r.sig, &r.hg, &r.d, &r.alfi, &r.nu, &r.lam,
                                                &r.sl, &r.dl, &r.code})
                        : tio::read_list(line, {&r.h, &r.kk, &r.l, &r.F2, &r.sig, &r.hg, &r.d, &r.alfi, &r.nu, &r.lam,
                                                &r.sl, &r.dl});
  }
  auto fail = [&](std::string_view why) {
    stop_at(f, why);
    return Laue_Step::Stopped;
  };
  if (status != 0) {
    // A short end line: its leading indices (and vector number) read and all
    // zero.
    Laue_Line head;
    // Parsed into a fresh record, because the failed read may have left part of its values in r.
    // With vectors, "0 0 0 1" is therefore not an end line: its vector number is not zero.
    const int lead = with_k ? tio::read_list(line, {&head.h, &head.kk, &head.l, &head.ivk})
                            : tio::read_list(line, {&head.h, &head.kk, &head.l});
    if (lead == 0 && head.h == 0 && head.kk == 0 && head.l == 0 && head.ivk == 0) return Laue_Step::End;
    const int items = 12 + (with_k ? 1 : 0) + (multiphase ? 1 : 0);
    return fail("the line is not a reflection of " + std::to_string(items) + " numbers (h k l" +
                (with_k ? " ivk" : "") + " F2 sigma ... lambda" + (multiphase ? " phase" : "") + ")");
  }
  // A full-length line with zero indices also ends the set, before its other values are checked,
  // so they may be anything readable.
  if (r.h == 0 && r.kk == 0 && r.l == 0 && r.ivk == 0) return Laue_Step::End;
  // Must precede the range tests: a NaN compares false, so tests such as fabs(F2) > 1e18 would let
  // it through.
  for (float v : {r.F2, r.sig, r.hg, r.d, r.alfi, r.nu, r.lam, r.sl, r.dl, r.code})
    if (!std::isfinite(v)) return fail("a value of the reflection line is not a finite number");
  if (std::fabs(r.F2) > 1.0e18f || std::fabs(r.sig) > 1.0e18f)
    return fail("an observation or its sigma beyond 1e18 is not a usable number");
  if (std::abs(r.h) > 127 || std::abs(r.kk) > 127 || std::abs(r.l) > 127)
    return fail("an index beyond +-127 cannot be stored");
  if (with_k && (r.ivk < 0 || r.ivk > nvk))
    return fail("k-vector number " + std::to_string(r.ivk) + " is not one of the phase's");
  // Both d and the wavelength are divisors when the row is stored, so zero must not get past this
  // point.
  if (!(r.d > 0.0f)) return fail("the d-spacing must be positive");
  if (!(r.lam > 0.0f)) return fail("the wavelength must be positive");
  // The code is later truncated and stored in a char; this bound keeps the whole part within
  // -127..127.
  if (std::fabs(r.code) >= 128.0f) return fail("the phase code is not a phase number");
  return Laue_Step::Next;
}

// 5. The row of a reflection of set i (the rows of the powder phases above
// are never overwritten); false (stopped) when the rows run out.
bool Laue_Reader::store_row(const Laue_Line& r, int i) {
  // The new row would be max_refl - c, and it has to lie above the S powder rows. With max_refl =
  // 1000 and S = 300, c = 699 still gets row 301, while c = 700 would need row 300 and is refused.
  if (c + 1 + S > max_refl) {
    tio::close_unit(kHklUnit);
    detail::listing(" -> Too many reflections!!! More than :" + tio::fmt_i(max_refl, 4));
    job::Write_Screen_Line_Value(" Too many reflections, more than :", max_refl, 0.0f, 1);
    job::Stop_Warning_Message(" Too many reflections ", 1);
    return false;
  }
  ++c;
  // The counter has just been raised, so with max_refl = 1000 and no earlier integrated rows the
  // first reflection gets row 1000 and the second row 999.
  const int m = std::max(max_refl - c, 0) + 1;
  const std::size_t ri = Row_Index(m, n);
  float sig = r.sig;
  a.IREFS(ri) = Reflection_Code(p, 1, r.h, r.kk, r.l);
  // A zero, tiny or negative sigma is replaced by 2, which also keeps the division F2 / sigma in
  // add_observed away from zero.
  if (sig < 1.0e-8f) sig = 2.0f;
  a.FOBS(ri) = r.F2;
  a.SIGM(ri) = sig;
  a.IHKL(ri) = r.ivk;
  if (static_cast<std::size_t>(m) <= iww_rows) a.IWW(static_cast<std::size_t>(m - 1), static_cast<std::size_t>(n - 1)) = i;
  // By Bragg's law sin(theta) = lambda / 2d, so this is 1 / sin^2(theta) and the next value is
  // sin(theta) / lambda. For d = 2 and lambda = 1 they are 16 and 0.25.
  REFS(m, 3, n) = 4.0f * (r.d / r.lam) * (r.d / r.lam);
  REFS(m, 4, n) = 0.5f / r.d;
  REFS(m, 5, n) = r.lam;
  a.HALFG(ri) = r.hg;
  a.HALFL(ri) = r.d;
  a.ALFI(ri) = r.alfi;
  a.BETI(ri) = r.nu;
  a.SL_I(ri) = r.sl;
  a.DL_I(ri) = r.dl;
  if (a.Code_ph.allocated() && a.Code_ph.extent(1) >= static_cast<std::size_t>(n))
    a.Code_ph(static_cast<std::size_t>(m - 1), static_cast<std::size_t>(n - 1)) =
        static_cast<char>(multiphase ? static_cast<int>(std::trunc(r.code)) : 1);
  // The later steps get the replaced sigma, not the one from the file, so the sums agree with what
  // SIGM holds.
  Laue_Line kept = r;
  kept.sig = sig;
  // Has to come before add_observed, which reads the ICOD set here.
  exclusions(kept, ri, i);
  add_observed(kept, ri);
  return true;
}

// 6. Absences (excluded, or kept for the magnetic lattice); 7. the
// wavelength range.
void Laue_Reader::exclusions(const Laue_Line& r, std::size_t ri, int i) const {
  // Sets ICOD of the row: 1 for a normal reflection, -1 for an absent one that is kept, 0 for an
  // excluded one. An excluded row stays in the table and in the reflection count; only the sums
  // pass over it.
  const auto& group = codes::Phase_Areas(p).Space_Group;
  a.ICOD(ri) = 1;
  if (absence_kind && tavelox::reflections::Is_Extinct_Hkl_I({r.h, r.kk, r.l}, group)) {
    if (lattice_only || ph.MagMat != 0) {
      a.ICOD(ri) = -1;
    } else {
      a.ICOD(ri) = 0;
      detail::listing(" -> Reflection: (" + three(r.h, r.kk, r.l) + ") with intensity:" + tio::fmt_f(r.F2, 12, 2) + "(" +
                      tio::fmt_f(r.sig, 12, 2) + ")  of set " + tio::fmt_i(i, 2) + " is forbidden (excluded)");
    }
  }
  // Tested last, so being out of range overrides a -1 set above. Both limits belong to the
  // accepted range.
  if (r.lam < pc.Lambda_min || r.lam > pc.Lambda_max) {
    a.ICOD(ri) = 0;
    detail::listing(" -> Reflection: (" + three(r.h, r.kk, r.l) + ") with intensity:" + tio::fmt_f(r.F2, 12, 2) + "(" +
                    tio::fmt_f(r.sig, 12, 2) + ")  of set " + tio::fmt_i(i, 2) + " is excluded");
    detail::listing("    because it is outside then considered wavelength range. Observed Lambda =" +
                    tio::fmt_f(r.lam, 8, 5));
  }
}

// 8. An observed row into the sums.
void Laue_Reader::add_observed(const Laue_Line& r, std::size_t ri) {
  const float F2 = r.F2, sig = r.sig;
  // A code of -1 passes, so absent reflections that are kept count as observed too.
  if (!(F2 >= t * sig && a.ICOD(ri) != 0)) return;
  // The weighted term is (F2 / sigma)^2: for F2 = 6 and sigma = 2 it adds 9.
  const float w2 = (F2 / sig) * (F2 / sig);
  pp.SumF2_Obs += F2;
  pp.SumF2w_Obs += w2;
  if (r.ivk == 0) {
    ++pp.Nobs_Int_Fund;
    pp.SumF2_Obs_Fund += F2;
    pp.SumF2w_Obs_Fund += w2;
  } else {
    ++pp.Nobs_Int_Sat;
    pp.SumF2_Obs_Sat += F2;
    pp.SumF2w_Obs_Sat += w2;
  }
  ++pp.Nobs_Int;
  // Summed in double, as many small variances added to a large float total would lose digits.
  sum_var += static_cast<double>(sig) * sig;
}

// 9. Capacity; 10. nothing read; false when the run stopped.
bool Laue_Reader::end_of_sets() {
  const int T = c;
  Nrefl_Int(p, n) = T;
  const int npts = j.Sizes.NPTS[static_cast<std::size_t>(n - 1)];
  if (T + S > max_refl || S + T + j.Sizes.MaxPOINT - max_refl < npts) {
    detail::listing(" -> Too many reflections!!! More than :" + tio::fmt_i(max_refl, 4));
    job::Write_Screen_Line_Value(" Too many reflections, more than :", max_refl, 0.0f, 1);
    job::Stop_Warning_Message(" Too many reflections ", 1);
    return false;
  }
  if (T < 1) {
    job::Write_Screen_Line(" No reflection read: Probably the format given in the INT file is wrong");
    job::Stop_Warning_Message(" Zero reflections!! ", 1);
    return false;
  }
  // Reached only after the capacity and zero-count tests, so a run that stops there does not mark
  // the pattern as read.
  if (!read_once) st.Read_Once[static_cast<std::size_t>(n - 1)] = true;
  // The counter began at u, so the earlier phases are taken off again: u = 200 and T = 350 give
  // 150 rows for this phase.
  Nrefl_Int(p, n) = T - u;
  return true;
}

// 11. Amplitude sums and the mean variance.
void Laue_Reader::amplitude_sums() {
  // Works from the stored table, over rows b + 1 to b + Nrefl_Int, so the count must be final by
  // now. The test for an observed row repeats that of add_observed; a change to one needs the same
  // change in the other.
  const int b = Integrated_Block_Offset(p, n);
  for (int m = b + Nrefl_Int(p, n); m > b; --m) {
    const std::size_t ri = Row_Index(m, n);
    if (!(a.FOBS(ri) >= t * a.SIGM(ri)) || a.ICOD(ri) == 0) continue;
    // A negative threshold can let a negative F2 through; the max turns it into 0 so that the root
    // does not give NaN and spoil the sums.
    const float r = std::sqrt(std::max(a.FOBS(ri), 0.0f));
    pp.SumF_Obs += r;
    (a.IHKL(ri) == 0 ? pp.SumF_Obs_Fund : pp.SumF_Obs_Sat) += r;
  }
  if (pp.Nobs_Int > 0) {
    // The mean of sigma^2 over the observed rows: sigmas 1 and 3 give (1 + 9) / 2 = 5.
    pp.Mean_Variance_Int = static_cast<float>(sum_var / pp.Nobs_Int);
  } else {
    // No observed reflection: no mean variance (0, and the weighted sums are left undivided).
    pp.Mean_Variance_Int = 0.0f;
    if (Nrefl_Int(p, n) > 0)
      job::Write_Screen_Line(" => No observed reflection of phase " + std::to_string(p) + " in pattern " +
                             std::to_string(n) + ": the mean variance is undefined and set to 0");
  }
  // The test for a positive variance also prevents a division by zero when nothing was observed.
  if (pc.Iwg == 1 && pp.Mean_Variance_Int > 0.0f) {
    pp.SumF2w_Obs /= pp.Mean_Variance_Int;
    if (ph.Nvk != 0) {
      pp.SumF2w_Obs_Fund /= pp.Mean_Variance_Int;
      pp.SumF2w_Obs_Sat /= pp.Mean_Variance_Int;
    }
  }
}

// 12. Report.
void Laue_Reader::report() const {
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

// The order is fixed: end_of_sets sets the count that amplitude_sums loops over, and report prints
// the sums and the mean variance found there. A failed set or count test returns at once and
// leaves out the later steps.
void Laue_Reader::Run() {
  start();
  if (!read_once)
    for (int i = 1; i <= pc.Laue_Sets; ++i)
      if (!read_set(i)) return;
  if (!end_of_sets()) return;
  amplitude_sums();
  report();
}

}  // namespace

// The range test stands before the reader is built, because its constructor looks up the phase and
// pattern at once. Numbers out of range return silently; a missing IREFS column for the pattern is
// reported. The reader itself is temporary, and its results stay in the job's arrays and the
// phase's pattern data.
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
  Laue_Reader(n, p).Run();
}

}  // namespace refine::reflections
