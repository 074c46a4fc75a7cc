// The reflection listings of an integrated-intensity phase after the last
// cycle (SX_Reflection_List in mode 1): the observed/calculated lines of the
// run listing by data kind with the magnetic interaction vector, the phase
// profile file sorted by sin(theta)/lambda, the bad-reflection file and the
// flipping-ratio file (each opened once per run and kept over every phase and
// pattern, each phase under its own header), and the Fourier records in six
// forms. The work arrays of the sorted file exist for one call only.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "foundations/maths_sort.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/integrated/integrated.h"
#include "refine/integrated/integrated_internal.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/reflections/reflections.h"

namespace refine::integrated {

namespace {

namespace tio = tavelox::textio;
using detail::ix;
using detail::Listing_Row;

constexpr int kListing = 7;
constexpr int kFlippingFileUnit = 10;  // the opener's unit of option 8
constexpr float kRadToDeg = 57.29578f;

// The three helpers make fixed-width fields, and the column headings in Listings_Begin are literal
// strings laid out to those widths. A width changed in a record therefore has to be changed in its
// heading as well.
std::string I(long long v, int w) { return tio::fmt_i(v, w); }
std::string F(double v, int w, int d) { return tio::fmt_f(v, w, d); }
std::string X(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// One accepted observation, held in memory until Listings_End because the profile file is written
// in order of S while the observations arrive in row order. H holds h, k, l and the vector number;
// Text is already padded to its final width.
struct Profile_Entry {
  float S = 0, Obs = 0, Calc = 0, Sigma = 0, Dev = 0;
  std::array<int, 4> H{};
  std::string Text;
};

// Two lifetimes share this struct. The fields up to Entries belong to one phase and pattern, set
// by Listings_Begin and cleared by Listings_End; the last two are carried from phase to phase and
// decide whether a file is started anew or appended to.
struct Listing_State {
  bool Active = false;
  int Pattern = 0, Phase = 0;
  bool Profile = false;
  int Profile_Unit = 0;
  bool Bad = false;
  bool Flip_File = false;
  int Flip_Unit = 0;
  std::vector<Profile_Entry> Entries;
  bool Bad_File_Made = false;           // created by this run
  std::set<std::string> Flip_Files_Made;  // the flipping-ratio files created by this run
};
Listing_State& ls() {
  static Listing_State s;
  return s;
}

// Drops the record silently when the unit is zero or not open, so callers can write without
// testing whether their file exists.
void out(int unit, const std::string& s) {
  if (unit > 0 && tio::unit_is_open(unit)) tio::write_record(unit, s);
}

// Cut or padded to exactly 60 characters behind two blanks, 62 in all. Listings_Closing takes the
// two blanks off again for the profile file.
std::string extra_text(int r, int p) {
  std::string t = reflections::Extra_SX_Text(r, p);
  t.resize(60, ' ');
  return "  " + t;
}

// M (three complex components) of row r, and M perpendicular to the
// scattering vector in the phase's metric.
struct Magnetic_Columns {
  // Both vectors start at zero, which is what gets printed when the phase has no magnetic data.
  std::array<std::complex<double>, 3> M{}, Perp{};
};
// Rows and patterns count from 1 and are turned into array indices by ix. If the array is not
// allocated or row r lies beyond it, M stays zero, and its perpendicular part is then zero too.
Magnetic_Columns magnetic_columns(int r, int p, int k, const std::array<float, 3>& hr) {
  Magnetic_Columns c;
  const job::Dynamic_Arrays& a = job::Job().Arrays;
  if (a.Mhv.allocated() && a.Mhv.extent(0) >= 3 && static_cast<std::size_t>(r) <= a.Mhv.extent(1) &&
      static_cast<std::size_t>(p) <= std::max<std::size_t>(a.Mhv.extent(2), 1)) {
    for (std::size_t i = 0; i < 3; ++i) {
      const job::Complex_SP& z = a.Mhv(i, ix(r), a.Mhv.extent(2) >= static_cast<std::size_t>(p) ? ix(p) : 0);
      c.M[i] = {z.Re, z.Im};
    }
  }
  c.Perp = Perpendicular_Magnetic_Vector(k, hr, c.M);
  return c;
}

// M comes first and the perpendicular vector second, each as real and imaginary parts along x, y,
// z. This must stay the order of mag_cols in Listings_Begin. The text is 2 + 72 + 2 + 72 = 148
// characters wide.
std::string magnetic_text(const Magnetic_Columns& m) {
  std::string s = X(2);
  for (const auto& z : m.M) s += F(z.real(), 12, 5) + F(z.imag(), 12, 5);
  s += X(2);
  for (const auto& z : m.Perp) s += F(z.real(), 12, 5) + F(z.imag(), 12, 5);
  return s;
}

// Both texts are five characters long, so the columns that follow stay aligned.
const char* flag_text(bool excluded) { return excluded ? " Excl" : "     "; }

}  // namespace

// Removes from M its component along the scattering vector, working in the oblique cell axes
// without a Cartesian frame. Example: a cubic cell of edge 4 with GR = 1/16 on the diagonal, hr =
// (1,0,0) and M = (3,2,0) gives |Q| = 0.25, x = (4,0,0), e = (0.25,0,0), Mp = (0.75,0.5,0) and t =
// 3, so the result is (0,2,0).
std::array<std::complex<double>, 3> Perpendicular_Magnetic_Vector(int k, const std::array<float, 3>& hr,
                                                                  const std::array<std::complex<double>, 3>& M) {
  const tavelox::cell::Cell_Type& cell = codes::Phase_Areas(k).Cell;
  std::array<double, 3> len{cell.Cell_Lengths[0], cell.Cell_Lengths[1], cell.Cell_Lengths[2]};
  double q2 = 0.0;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) q2 += static_cast<double>(hr[i]) * cell.GR[i][j] * hr[j];
  std::array<std::complex<double>, 3> out = M;
  // The negated comparison also catches a q2 that is not a number. For a zero scattering vector or
  // an unset cell M is returned unchanged, which keeps the divisions by qn and len below away from
  // zero.
  if (!(q2 > 0.0) || len[0] <= 0.0 || len[1] <= 0.0 || len[2] <= 0.0) return out;
  // x the indices over |Q| (covariant components of the unit scattering
  // vector), e = G* x its contravariant components; M' the contravariant
  // components of M (given along the unit axis vectors).
  const double qn = std::sqrt(q2);
  std::array<double, 3> x{}, e{};
  for (std::size_t i = 0; i < 3; ++i) x[i] = hr[i] / qn;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) e[i] += cell.GR[i][j] * x[j];
  std::array<std::complex<double>, 3> Mp{};
  std::complex<double> t{};
  for (std::size_t i = 0; i < 3; ++i) {
    Mp[i] = M[i] / len[i];
    // A covariant times a contravariant vector needs no metric, so this plain sum is already the
    // scalar product of M with the unit scattering vector.
    t += x[i] * Mp[i];
  }
  // Multiplying by the axis lengths returns to components along unit axis vectors, the convention
  // in which M came in.
  for (std::size_t i = 0; i < 3; ++i) out[i] = len[i] * (Mp[i] - t * e[i]);
  return out;
}

namespace detail {

// Prepares the state and the headings for phase k in pattern p, and has to run before
// Listings_Closing, which reads the flags and units set here. A file that cannot be opened is
// reported and its flag left false; the other listings go on without it.
void Listings_Begin(int p, int k) {
  Listing_State& s = ls();
  job::Job_Data& j = job::Job();
  const job::Pattern_Control& pat = job::Pattern(p);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  s.Active = true;
  s.Pattern = p;
  s.Phase = k;
  s.Entries.clear();
  s.Profile = pat.Prf != 0;
  s.Profile_Unit = 0;
  if (s.Profile) {
    // The clamp matters because a negative count converted to size_t would ask for an enormous
    // reservation.
    s.Entries.reserve(static_cast<std::size_t>(std::max(0, reflections::Nrefl_Int(k, p))));
    if (!job::Open_Run_File_Keeping_Error(11, p, -k)) {
      job::Stop_Warning_Message(std::string(j.Front_End.Run_Error_Text.trimmed()), 1);
      // With the flag off, Listings_Closing collects no entries and Listings_End neither writes
      // nor closes this file.
      s.Profile = false;
    } else {
      s.Profile_Unit = j.Front_End.Run_File_Unit;
      std::string title(j.Files.Title.trimmed());
      // A leading COMM keyword is cut off the title, and only trailing blanks are trimmed: "COMM
      // Sample" becomes " Sample" with its blank kept.
      if (title.rfind("COMM", 0) == 0) title = std::string(tio::trim_right(title.substr(4)));
      out(s.Profile_Unit, title);
      out(s.Profile_Unit, " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv"
                          "        Additional information            ");
    }
  }
  const int fou = std::abs(pat.Fou);
  // Only Fourier forms 1 and 2 get a phase heading; forms 3 to 6 consist of bare records.
  if (fou > 0 && fou < 3) {
    std::string name(codes::Phase_Areas(k).Phase_Name_Line.view());
    name.resize(30, ' ');
    out(reflections::kFourierUnit, " Phase no.: " + I(k, 3) + " " + name);
  }
  const std::string mag_cols = "    RMsFx       IMsFx       RMsFy       IMsFy       RMsFz       IMsFz"
                               "         RMiVx       IMiVx       RMiVy       IMiVy       RMiVz       IMiVz";
  s.Flip_File = false;
  // The order of these tests matters: iPow of 2 or -2 wins over Itypdata, so a phase counts as
  // flipping-ratio data only when neither applies. Listings_Closing and Listings_End repeat the
  // same condition and must agree with this choice.
  if (pp.iPow == 2) {
    out(kListing, " => Ical= scale*j*LP*Corr*F2  (C.W.)");
    out(kListing, "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)"
                  "      Dif/sig        F2cal(Nuc+Mag)        jLP     Sinthet/lamb" + mag_cols);
  } else if (pp.iPow == -2) {
    out(kListing, " => Ical=  j*F2  (T.O.F.)");
    out(kListing, "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)"
                  "      Dif/sig        F2cal(Nuc+Mag)        j      Sinthet/lamb" + mag_cols);
  } else if (pp.Itypdata == 2) {
    const std::string cols = "   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)"
                             "      Mag(A)      Mag(B)   Extinction(y)     Sinthet/lamb    q2=sin^2(alpha)";
    out(kListing, " => Flipping Ratios (I+/I-):");
    out(kListing, "   h   k   l ivk" + cols);
    if (pat.Hkl == 2) {
      // Once per run and pattern: created by the first phase, extended by the next.
      // The opener's name for option 8; a file this run made is extended, not replaced.
      const std::string made = std::string(j.Files.Control_Code.trimmed()) + job::Pattern_Suffix(p) + ".hkl";
      bool opened = false;
      if (s.Flip_Files_Made.count(made) != 0) {
        s.Flip_Unit = kFlippingFileUnit;
        opened = tio::open_unit(s.Flip_Unit, made, tio::OpenMode::Append) == 0;
        // This branch bypasses the opener, so the name is set by hand; the code below reads it
        // from here for both branches.
        j.Front_End.Run_File_Name = made;
      } else {
        // A failure of this file is told here; the run's error stays as it was.
        const bool had_error = j.Front_End.Run_Error_Flag;
        const auto earlier = j.Front_End.Run_Error_Text;
        opened = job::Open_Run_File_Keeping_Error(8, p, 1);
        s.Flip_Unit = j.Front_End.Run_File_Unit;
        if (!opened) {
          j.Front_End.Run_Error_Flag = had_error;
          j.Front_End.Run_Error_Text = earlier;
        }
      }
      const std::string name(j.Front_End.Run_File_Name.trimmed());
      if (opened) {
        // The set is keyed by the name the opener left behind, while the lookup above builds its
        // own. Both must be spelled alike for the next phase to append.
        s.Flip_Files_Made.insert(name);
        s.Flip_File = tio::unit_is_open(s.Flip_Unit);
        out(s.Flip_Unit, " => Flipping Ratios (I+/I-): phase" + I(k, 3) + " pattern" + I(p, 3));
        out(s.Flip_Unit, "   h   k   l" + cols);
      } else {
        job::Write_Screen_Line(" => The flipping-ratio file could not be opened: " + name);
      }
    }
  } else {
    out(kListing, " => F2cal= scale*Corr*F2");
    out(kListing, "   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)"
                  "     Dif/sig   Extinction(y)      Sinthet/lamb  Lambda/2-Contr" + mag_cols);
  }
  s.Bad = false;
  if (j.Control.Cry != 4) {
    const std::string name = std::string(j.Files.Control_Code.trimmed()) + "_bad_refl.hkl";
    // The first successful opening writes a new file, later ones append. Bad_File_Made is set only
    // after success, so a failed first attempt is tried again in write mode by the next phase and
    // still gets the title lines.
    const int rc = tio::open_unit(kBadReflectionUnit, name, s.Bad_File_Made ? tio::OpenMode::Append : tio::OpenMode::Write);
    if (rc == 0) {
      s.Bad = true;
      const bool first = !s.Bad_File_Made;
      s.Bad_File_Made = true;
      if (first) {
        out(kBadReflectionUnit, "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)");
        out(kBadReflectionUnit, "  ------------------------------------------------------------");
        out(kBadReflectionUnit, "  => VMF-file:" + std::string(j.Files.Control_Code.trimmed()) + ".vmf");
      }
      out(kBadReflectionUnit, "  => Phase:" + I(k, 3) + "  Pattern:" + I(p, 3));
      out(kBadReflectionUnit, "  => F2cal= scale*Corr*F2");
      out(kBadReflectionUnit, "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   ");
    } else {
      job::Write_Screen_Line(" => The bad-reflection file could not be opened: " + name);
    }
  }
}

// Lists a row that contributes to an observation but does not close it. It has calculated values
// only, so blanks fill the observed and Dif/sig columns; the totals follow on the closing row
// written by Listings_Closing.
void Listings_Member(int p, int k, const Listing_Row& w) {
  const job::Dynamic_Arrays& a = job::Job().Arrays;
  const std::size_t ri = reflections::Row_Index(w.r, p);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  const float s = reflections::REFS(w.r, 4, p);
  const std::string mag = magnetic_text(magnetic_columns(w.r, p, k, w.hr));
  std::string line = I(w.h[0], 4) + I(w.h[1], 4) + I(w.h[2], 4) + I(w.v, 4);
  if (std::abs(pp.iPow) == 2) {
    line += I(a.MLT.allocated() ? a.MLT(ri) : 0, 6) + X(13) + F(w.I, 13, 4) + F(w.mag, 14, 4) + X(20) +
            F(a.FF(ri), 14, 4) + F(a.CORR(ri), 14, 4) + F(s, 14, 5) + mag;
  } else {
    line += I(w.code, 6) + X(13) + F(w.I, 13, 4) + F(w.mag, 14, 4) + X(14) + F(a.CORR(ri), 12, 5) +
            flag_text(w.excluded) + F(s, 14, 5) + F(w.l2, 14, 5) + mag;
  }
  out(kListing, line + X(2) + extra_text(w.r, p));
}

// Handles the row that completes an observation, where G is the calculated value for the whole
// group and D its deviation in the Dif/sig column. One call stores the profile entry, writes the
// listing, tests for a bad reflection and writes a Fourier record for the rows of the group.
void Listings_Closing(int p, int k, const Listing_Row& w, double G, double D, int group_first, double max_dev) {
  Listing_State& st = ls();
  job::Job_Data& j = job::Job();
  const job::Dynamic_Arrays& a = j.Arrays;
  const std::size_t ri = reflections::Row_Index(w.r, p);
  const job::Pattern_Control& pat = job::Pattern(p);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  const bool flipping = pp.Itypdata == 2 && std::abs(pp.iPow) != 2;
  const float s = reflections::REFS(w.r, 4, p);
  const float fobs = a.FOBS(ri), sig = a.SIGM.allocated() ? a.SIGM(ri) : 0.0f;
  // 1. The profile file's entry of an accepted observation.
  if (st.Profile && !w.excluded) {
    Profile_Entry e;
    e.S = s;
    e.Obs = fobs;
    // For flipping ratios the calculated ratio itself is stored in FF, so it is used in place of
    // G.
    e.Calc = flipping ? a.FF(ri) : static_cast<float>(G);
    e.Sigma = sig;
    e.Dev = static_cast<float>(D);
    e.H = {w.h[0], w.h[1], w.h[2], w.v};
    e.Text = extra_text(w.r, p).substr(2);
    st.Entries.push_back(std::move(e));
  }
  // 2. The listing.
  const std::string hkl = I(w.h[0], 4) + I(w.h[1], 4) + I(w.h[2], 4);
  // D holds unless the flipping-ratio branch replaces it; the bad-reflection test below uses
  // whichever value was listed.
  double dev = D;
  // These data kinds print two lines: the row's own calculated part, then the observed and
  // calculated totals of the group. The 22 blanks of the second line cover h, k, l, the vector
  // number and the code or multiplicity (4 x 4 + 6).
  if (pp.iPow == 1 || std::abs(pp.iPow) == 2) {
    const std::string mag = magnetic_text(magnetic_columns(w.r, p, k, w.hr));
    std::string l1 = hkl + I(w.v, 4);
    if (pp.iPow == 1)
      l1 += I(w.code, 6) + X(13) + F(w.I, 13, 4) + F(w.mag, 14, 4) + X(14) + F(a.CORR(ri), 12, 5) +
            flag_text(w.excluded) + F(s, 14, 5) + F(w.l2, 14, 5) + mag;
    else
      l1 += I(a.MLT.allocated() ? a.MLT(ri) : 0, 6) + X(13) + F(w.I, 13, 4) + F(w.mag, 14, 4) + X(20) +
            F(a.FF(ri), 14, 4) + F(a.CORR(ri), 14, 4) + F(s, 14, 5) + mag;
    out(kListing, l1);
    std::string l2 = X(22) + F(fobs, 13, 4) + F(G, 13, 4) + X(14) + F(D, 14, 4);
    // The exclusion flag appears once per observation: for iPow 1 it is already in the first line,
    // for the others it goes here.
    if (pp.iPow != 1) l2 += flag_text(w.excluded);
    out(kListing, l2);
  } else if (flipping) {
    // The deviation is formed from the ratios: 1.5 observed, 1.2 calculated and sigma 0.1 give 3.
    // A zero sigma gives 0 instead of a division by zero.
    dev = sig != 0.0f ? (static_cast<double>(fobs) - a.FF(ri)) / sig : 0.0;
    auto g = [&](const job::Dynamic_Array<float>& arr) { return arr.allocated() ? arr(ri) : 0.0f; };
    const std::string tail = I(w.code, 6) + F(fobs, 12, 4) + F(a.FF(ri), 12, 4) + F(dev, 12, 4) + F(g(a.GGI), 12, 4) +
                             F(g(a.CCI), 12, 4) + F(g(a.ASFA), 12, 4) + F(g(a.BSFA), 12, 4) + F(a.CORR(ri), 12, 4) +
                             flag_text(w.excluded) + F(s, 14, 5) + F(g(a.GAM), 14, 5);
    out(kListing, hkl + I(w.v, 4) + tail);
    // The file's heading has no ivk column, so the vector number is left out here although the run
    // listing shows it.
    if (st.Flip_File) out(st.Flip_Unit, hkl + tail);
  } else {
    out(kListing, hkl + I(w.v, 4) + I(w.code, 6) + F(fobs, 13, 4) + F(w.I, 13, 4) + F(w.mag, 14, 4) + F(D, 14, 4) +
                      F(a.CORR(ri), 12, 5) + flag_text(w.excluded) + F(s, 14, 5) + F(w.l2, 14, 5) +
                      magnetic_text(magnetic_columns(w.r, p, k, w.hr)));
  }
  // 3. Bad reflections (single crystal and flipping ratios).
  if (st.Bad && pp.iPow != 1 && std::abs(pp.iPow) != 2 && std::fabs(dev) > 0.60 * max_dev && !w.excluded)
    out(kBadReflectionUnit, hkl + I(w.v, 4) + I(w.code, 6) + F(fobs, 13, 4) + F(w.I, 13, 4) + F(dev, 14, 4));
  // 4. Fourier records.
  const int fou = std::abs(pat.Fou);
  if (fou < 1 || fou > 6 || !tio::unit_is_open(reflections::kFourierUnit)) return;
  // The rows of a group are walked downwards, the closing row having the lowest number:
  // group_first 12 and closing row 10 give 12, 11, 10. A group_first of 0 means an observation of
  // one row, and flipping ratios are treated that way too.
  const int from = flipping || group_first == 0 ? w.r : group_first;
  for (int m = from; m >= w.r; --m) {
    const std::size_t mi = reflections::Row_Index(m, p);
    const int code = a.ICOD(mi);
    if (code == 0) continue;
    // The indices are decoded for each row because w.h describes the closing row only.
    const auto dec = reflections::Decode_Reflection_Code(a.IREFS(mi));
    const float A = a.ASFA.allocated() ? a.ASFA(mi) : 0.0f, B = a.BSFA.allocated() ? a.BSFA(mi) : 0.0f;
    const double rad = a.FHASEN.allocated() ? a.FHASEN(mi) : 0.0f;
    // The phase is kept in radians for the cosine and sine of form 6; the other forms that print
    // it use degrees.
    const float phi = static_cast<float>(rad) * kRadToDeg;
    double fc = 0.0, fo = 0.0, sfo = 0.0;
    if (flipping) {
      // Observed and calculated amplitude are the same here, the modulus of the structure factor:
      // A = 3 and B = 4 give 5.
      fc = fo = std::sqrt(static_cast<double>(A) * A + static_cast<double>(B) * B);
      sfo = 0.0;  // no standard deviation of its own for flipping-ratio phases
    } else {
      fc = std::sqrt(std::max(0.0, static_cast<double>(a.FF(mi))));
      const double scale = detail::Reflection_Scale(k, p, code);
      const double corr = a.CORR(mi);
      if (fobs > 0.0f) {
        // The observed intensity is shared among overlapping rows in proportion to their
        // calculated parts, so one ratio serves the whole group. With F_c = 10, fobs = 144 and G =
        // 100 the ratio is 1.2 and F_o = 12. Without a positive G, F_o falls back to F_c.
        const double ratio = G > 0.0 ? std::sqrt(fobs / G) : 1.0;
        fo = fc * ratio;
        const double sr = sig / (2.0 * fobs) * ratio;
        sfo = std::max(0.001 * fo, scale * corr > 0.0 ? sr / (scale * corr) : 0.0);
      } else {
        // A closing observation at or below zero: F_o = 0 with the usual sigma at I = 0.
        fo = 0.0;
        sfo = scale * corr > 0.0 ? std::sqrt(std::max(0.0, static_cast<double>(sig)) / (scale * corr)) : 0.0;
      }
    }
    const float sm = reflections::REFS(m, 4, p);
    const std::string h3 = fou == 1 ? I(dec.H[0], 5) + I(dec.H[1], 5) + I(dec.H[2], 5)
                                    : I(dec.H[0], 4) + I(dec.H[1], 4) + I(dec.H[2], 4);
    const std::string fl = X(4) + flag_text(w.excluded);
    std::string rec;
    switch (fou) {
      case 1: rec = h3 + F(fc, 10, 4) + F(phi, 10, 4) + F(fo, 10, 4) + F(sfo, 10, 4); break;
      case 2: rec = h3 + F(fo, 8, 2) + F(sfo, 8, 2); break;
      case 3: rec = h3 + F(A, 10, 4) + F(B, 10, 4) + F(fo, 10, 4) + F(sm, 8, 5); break;
      case 4: rec = h3 + F(fo, 12, 4) + F(fc, 12, 4) + F(phi, 12, 4) + fl; break;
      case 5: rec = h3 + F(fc, 14, 6) + F(phi, 14, 6) + F(fo, 14, 6) + F(sfo, 14, 6) + F(sm, 14, 6) + fl; break;
      // Form 6 is the only value left here, since the range was checked before the loop.
      default: rec = h3 + F(fo * std::cos(rad), 14, 6) + F(fo * std::sin(rad), 14, 6) + F(sfo, 14, 6) + fl; break;
    }
    out(reflections::kFourierUnit, rec);
  }
}

// Writes the collected entries in sorted order, then closes the files of this phase. It must
// follow the last Listings_Closing of the phase, because nothing reaches the profile file before
// this call except its headings.
void Listings_End(int p, int k) {
  Listing_State& s = ls();
  const bool flipping = job::Phase_Pattern(k, p).Itypdata == 2 && std::abs(job::Phase_Pattern(k, p).iPow) != 2;
  if (s.Profile && !s.Entries.empty()) {
    const int n = static_cast<int>(s.Entries.size());
    std::vector<float> key(s.Entries.size());
    std::vector<int> order(s.Entries.size());
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = s.Entries[i].S;
    tavelox::maths::SORT_R(key, n, order);
    for (int i = 0; i < n; ++i) {
      const int o = order[static_cast<std::size_t>(i)];
      if (o < 1 || o > n) continue;
      // The sort leaves positions counted from 1 in order, hence the subtraction; the test above
      // skips a position outside the entries.
      const Profile_Entry& e = s.Entries[static_cast<std::size_t>(o - 1)];
      // Flipping ratios are printed with six decimals, intensities with two.
      const int d = flipping ? 6 : 2;
      out(s.Profile_Unit, F(e.S, 12, 5) + F(e.Obs, 12, d) + F(e.Calc, 12, d) + F(e.Sigma, 12, d) + F(e.Dev, 12, d) +
                              I(e.H[0], 4) + I(e.H[1], 4) + I(e.H[2], 4) + I(e.H[3], 5) + e.Text);
    }
  }
  if (s.Profile && s.Profile_Unit > 0) job::Close_Result_Unit(s.Profile_Unit);
  // The run's bad-reflection and flipping-ratio files are closed (and so
  // complete on disk) after every phase; the next phase appends to them.
  if (s.Bad) job::Close_Result_Unit(kBadReflectionUnit);
  if (s.Flip_File) job::Close_Result_Unit(s.Flip_Unit);
  // The swap gives the memory back, which clear() would not do.
  std::vector<Profile_Entry>().swap(s.Entries);
  s.Active = false;
  // With these flags down, a closing row that arrived before the next Listings_Begin would store
  // no entry and add nothing to the bad-reflection or flipping-ratio file.
  s.Profile = s.Bad = s.Flip_File = false;
}

// Replacing the whole state also forgets which files were made, so the next run starts them afresh
// instead of appending to those of the run before.
void Reset_Listings() noexcept { ls() = Listing_State{}; }
// The constant exists for the side effect of its initializer, which registers the reset during
// static initialization.
[[maybe_unused]] const bool kRunResetListings = job::Register_Run_Reset("integrated.listings", &Reset_Listings);

}  // namespace detail

}  // namespace refine::integrated
