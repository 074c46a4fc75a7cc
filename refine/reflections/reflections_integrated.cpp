// The .int reader: title, format line (an edit list applied at run time and
// extended with f8.0 fields when it names too few reals), the header line,
// the X-ray line of peak clusters, UB and k-vectors, then one reflection per
// line up to 000. Rows go downward from the end of the column, after the
// blocks of the earlier phases; per row the REFS items that the extinction
// and intensity routines read. Every line that cannot be used stops the run
// with the file name and line number, never a silent end or a NaN.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "foundations/strings_keys.h"
#include "foundations/strings_scanner.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/reflections/reflections_internal.h"
#include "refine/scattering/scattering_magnetic.h"

namespace refine::reflections {

namespace tio = tavelox::textio;
namespace ts = tavelox::strings;

float Becker_Coppens_A_Gauss(float x) noexcept { return 0.58f + (0.48f + 0.24f * x) * x; }
float Becker_Coppens_B_Gauss(float x) noexcept { return 0.02f - 0.025f * x; }
float Becker_Coppens_A_Lorentz(float x) noexcept { return 0.025f + 0.285f * x; }
float Becker_Coppens_B_Lorentz(float x) noexcept {
  return x > 0.0f ? 0.15f - 0.2f * (0.75f - x) * (0.75f - x) : -0.45f * x;
}

float Cluster_Lp_Absorption(int jtyp, float C, float P, float muR, float s2, float c) noexcept {
  // The two-term form is a small-muR fit (at muR = 2, theta = 80 degrees it
  // gives 0.217 for a transmission of 0.152); beyond kTwoTermLimit the
  // wide-range fit takes over, as for powder reflections.
  const float A = muR <= kTwoTermLimit ? std::exp(-(1.7133f - 0.0368f * s2) * muR + (0.0927f + 0.375f * s2) * muR * muR)
                                       : Cylinder_Absorption_Wide_Range(muR, std::sqrt(s2));
  float L = A / (2.0f * s2 * c);
  if (jtyp == 0 || jtyp == 2) {
    const float c2 = 1.0f - 2.0f * s2;
    L *= P > 0.0f ? 1.0f - P + P * c2 * c2 : 1.0f + C * c2 * c2;
  }
  return L;
}

std::string_view Extinction_Model_Name(int model) noexcept {
  static constexpr std::array<std::string_view, 5> kNames{
      "No correction            ", "Shelx-like Isotropic     ", "Becker-Coppens Gaussian  ",
      "Becker-Coppens Lorentzian", "Shelx-like Anisotropic   "};
  return model >= 0 && model <= 4 ? kNames[static_cast<std::size_t>(model)] : "Unknown model            ";
}

int Format_Real_Count(std::string_view f) noexcept {
  int e = 0;
  for (std::size_t i = 1; i < f.size(); ++i) {
    if (f[i] != 'f' && f[i] != 'F') continue;
    std::size_t k = i;
    while (k > 0 && f[k - 1] != ',' && f[k - 1] != '(') --k;
    const std::string_view count = f.substr(k, i - k);
    int r = 0;
    bool digits = !count.empty();
    for (char c : count) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      r = std::min(r * 10 + (c - '0'), 1000);
    }
    e += digits && r > 0 ? r : 1;
  }
  return e;
}

std::string Extra_SX_Text(int row, int n) {
  const auto& rec = job::Job().Arrays.extraSXinfo(Row_Index(row, n));
  std::string s(sizeof(rec.Values), ' ');
  std::memcpy(s.data(), rec.Values.data(), s.size());
  // A row whose reader keeps no text (the Laue files) holds zero bytes: they
  // are blanks of the listing and of the profile file, not NULs in them.
  std::replace(s.begin(), s.end(), '\0', ' ');
  return s;
}

namespace {

constexpr int kLineLength = 200;
constexpr std::size_t kFormatLength = 60;
constexpr std::size_t kExtraLength = 60;

struct Int_File {
  std::string name;
  int line_no = 0;
  bool stopped = false;

  // The next record; false at the end of the file.
  bool next(std::string& line) {
    if (tio::read_record(kHklUnit, line) != 0) return false;
    ++line_no;
    if (line.size() > kLineLength) line.resize(kLineLength);
    return true;
  }
  // The next line that is neither blank nor a "!" or "#" comment.
  bool next_data(std::string& line) {
    while (next(line)) {
      const std::string_view t = tio::trim(line);
      if (t.empty() || line[0] == '!' || line[0] == '#') continue;
      return true;
    }
    return false;
  }
  void stop(std::string_view text) {
    tio::close_unit(kHklUnit);
    job::Stop_Warning_Message(text, 1);
    stopped = true;
  }
  // A stop whose text is fixed: the file and line go on a message line before it.
  void stop_at(std::string_view text) {
    job::Write_Screen_Line(" => In the integrated intensity file " + name + " at line " + std::to_string(line_no) + ":");
    stop(text);
  }
  // A fault of the current line, named by file and line.
  void fail(std::string_view why) {
    stop(" => Error in the integrated intensity file " + name + " at line " + std::to_string(line_no) + ": " +
         std::string(why));
  }
};

// Reads a line of blank-separated fields of the given types through the
// scanner; false (the run stopped, naming the line) when it cannot.
bool read_typed(Int_File& f, std::string_view what, std::string_view types, std::initializer_list<tio::InItem> items) {
  std::string line;
  if (!f.next_data(line)) {
    f.fail("the end of the file where the " + std::string(what) + " was expected");
    return false;
  }
  ts::FindFMT_Error_Code = 0;
  std::string fmt(512, ' ');
  line.resize(kLineLength, ' ');
  ts::FindFMT(0, line, types, fmt);
  if (ts::FindFMT_Error_Code != 0) {
    f.fail("the " + std::string(what) + " cannot be read (" + std::string(ts::FindFMT_Error_Texts[ts::FindFMT_Error_Code]) +
           ")");
    return false;
  }
  const tio::Format format = tio::Format::parse(tio::trim(fmt));
  if (!format.ok() || tio::read(format, line, items) != 0) {
    f.fail("the " + std::string(what) + " cannot be read");
    return false;
  }
  return true;
}


// What the header part of the file gives the reflection loop.
struct Int_Header {
  std::string title, format;
  int format_line = 0;
  float lambda = 0.0f, polarp = 0.0f, polarm = 0.0f;
  int itypdata = 0, ipow = 0, ub_mat = 0, ext_type = 0, nsf = 0;
  int E = 0, columns = 0;      // the reals of the format as given, its columns
  float C = 0.0f, P = 0.0f, muR = 0.0f;  // the X-ray line of peak clusters
  std::array<std::array<float, 3>, 3> ub{};
  bool flipping = false;
  tio::Format edit;            // the format as used (extended when short)
  int nvk = 0;
  bool has_k = false;
};

// 1. The sums of the phase's observations cleared.
void clear_observed_sums(job::Phase_Pattern_Control& pp) {
  pp.Nobs_Int = pp.Nobs_Int_Fund = pp.Nobs_Int_Sat = 0;
  pp.SumF2_Obs = pp.SumF2_Obs_Fund = pp.SumF2_Obs_Sat = 0.0f;
  pp.SumF2w_Obs = pp.SumF2w_Obs_Fund = pp.SumF2w_Obs_Sat = 0.0f;
  pp.SumF_Obs = pp.SumF_Obs_Fund = pp.SumF_Obs_Sat = 0.0f;
  pp.SumR_Obs = pp.SumRw_Obs = pp.Mean_Variance_Int = 0.0f;
}

// 2. Title and format.
bool read_title_and_format(Int_File& f, Int_Header& hd) {
  std::string line;
  if (!f.next(hd.title)) {
    f.stop("Error reading the format item in the integrated intensity file " + f.name);
    return false;
  }
  if (hd.title.size() > 120) hd.title.resize(120);
  for (;;) {
    if (!f.next(line)) {
      f.stop("Error reading the format item in the integrated intensity file " + f.name);
      return false;
    }
    const std::string_view t = tio::trim(line);
    if (!t.empty() && t.front() == '(' && t.back() == ')') {
      hd.format = std::string(t.substr(0, kFormatLength));
      break;
    }
  }
  hd.format_line = f.line_no;
  return true;
}

// 3. Header line.
bool read_header_line(Int_File& f, Int_Header& hd) {
  ts::FindFMT_Start(2);
  if (!read_typed(f, "header line", "fiiffiii",
                  {&hd.lambda, &hd.itypdata, &hd.ipow, &hd.polarp, &hd.polarm, &hd.ub_mat, &hd.ext_type, &hd.nsf}))
    return false;
  if (hd.ext_type < 0 || hd.ext_type > 4) hd.ext_type = 0;
  if (hd.itypdata < 0 || hd.itypdata > 2) hd.itypdata = 0;
  // The control file's polarisations stand for values the header leaves at 0.
  const job::Job_Data& j = job::Job();
  if (hd.polarp == 0.0f) hd.polarp = j.Control.Polarp;
  if (hd.polarm == 0.0f) hd.polarm = j.Control.Polarm;
  if (hd.itypdata == 2) {
    detail::listing(" => Header of the Flipping Ratios file:");
    hd.ipow = 0;
  } else {
    detail::listing(" => Header of the Integrated Intensity file:");
  }
  detail::listing(" -> Title: " + std::string(tio::trim_right(hd.title)));
  detail::listing(" -> Format of data: " + hd.format);
  return true;
}

// 4. Reals of the format and its columns; 5. radiation (the X-ray line of
// peak clusters, the bank factor of time-of-flight clusters).
bool read_radiation(Int_File& f, Int_Header& hd, int n, int p) {
  hd.E = Format_Real_Count(hd.format);
  hd.columns = std::max(0, ts::NumCol_from_NumFmt(hd.format));
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(p, n);
  const job::Pattern_Control& pc = job::Pattern(n);
  const int jtyp = pp.Jtyp;
  hd.C = pc.Cthm, hd.P = pc.Rpolarz, hd.muR = hd.polarp;
  if (jtyp == -1) {
    if (hd.ipow == -2) {
      detail::listing(" -> T.O.F. Powder data, Sin(Theta_BANK) : " + tio::fmt_f(hd.lambda, 10, 5));
    } else {
      detail::listing(" -> T.O.F. Single Xtal data ");
      detail::listing(" -> Extinction correction of type: " +
                      std::string(Extinction_Model_Name(job::Phase(p).Ext_Model)));
    }
  } else if (jtyp == 4) {
    detail::listing(" -> Electron diffraction single crystal data, wavelength (Angstr.): " +
                    tio::fmt_f(hd.lambda, 10, 5));
  } else {
    detail::listing(" -> Wavelength (Angstr.): " + tio::fmt_f(hd.lambda, 10, 5));
    if (hd.ipow == 2) detail::listing(" -> Absorption ( muR   ): " + tio::fmt_f(hd.polarp, 10, 5));
  }
  if (std::abs(hd.ipow) >= 2) {
    hd.itypdata = 0;
    if (jtyp == 0) {
      if (!read_typed(f, "X-ray line (cos2(2theta_m), P, muR)", "fff", {&hd.C, &hd.P, &hd.muR})) return false;
      detail::listing(" -> X-ray Powder data:");
      detail::listing("                     cos2(2theta_monok)=" + tio::fmt_f(hd.C, 10, 5));
      detail::listing("                  Polarization constant=" + tio::fmt_f(hd.P, 10, 5));
      detail::listing("             Absorption correction(muR)=" + tio::fmt_f(hd.muR, 10, 5));
    } else if (jtyp == -1) {
      // The bank factor stays as the control-file reader holds it (2 sin theta_bank).
      job::Resolution(n).TwoThetaBank = hd.lambda;
    }
  }
  return true;
}

// 6. UB matrix.
bool read_ub_matrix(Int_File& f, Int_Header& hd, job::Phase_Control& ph) {
  if (hd.ub_mat != 1) return true;
  for (auto& row : hd.ub)
    if (!read_typed(f, "UB matrix line", "fff", {&row[0], &row[1], &row[2]})) return false;
  ph.UB_Matrix = hd.ub;
  ph.UB_Read = true;
  return true;
}

// 7. Type of data.
void list_data_type(Int_Header& hd) {
  std::string type;
  if (hd.itypdata == 0)
    type = hd.ipow == 1 ? " F2 and Sig(F2) have been input (from powder or twinned crystal)"
                        : " F2 and Sig(F2) have been input";
  else if (hd.itypdata == 1)
    type = " F and Sig(F) have been converted to F2, Sig(F2)";
  else {
    type = " Flipping Ratios  R= I+/I- have been input";
    if (std::fabs(hd.polarp) < 1.0e-5f) hd.polarp = 1.0f;
    if (std::fabs(hd.polarm) < 1.0e-5f) hd.polarm = 1.0f;
  }
  if (hd.ipow == 2) type = " Powder integrated intensities of peak-clusters (C.W.)";
  if (hd.ipow == -2) type = " Powder F^2 of peak-clusters (T.O.F.)";
  detail::listing(" -> Type of data: " + type);
}

// 8. Format check. A time-of-flight line carries a fourth real after the code.
bool check_format(Int_File& f, Int_Header& hd, int jtyp) {
  hd.flipping = hd.itypdata == 2;
  const bool flipping = hd.flipping;
  const int nsf = hd.nsf;
  int N = flipping ? (nsf == 0 ? 7 : 8) : 5;
  if (!flipping && jtyp == -1) N = 6;
  if (flipping) {
    detail::listing("   Polarization degree of beam +: " + tio::fmt_f(hd.polarp, 10, 5));
    detail::listing("   Polarization degree of beam -: " + tio::fmt_f(hd.polarm, 10, 5));
    if (nsf != 0) detail::listing("   Nuclear structure factors read from input flipping-ratios file ");
  }
  if (hd.E < N) {
    std::string extended = hd.format.substr(0, hd.format.size() - 1) + "," + std::to_string(N - hd.E) + "f8.0)";
    if (extended.size() > kFormatLength) extended.resize(kFormatLength);
    hd.format = extended;
    job::Write_Screen_Line(flipping ? (nsf == 0 ? " WARNING: For flipping ratio data the program expect to read 5 final real numbers"
                                                : " WARNING: For flipping ratio data the program expect to read 6 final real numbers")
                                    : (N == 6 ? " WARNING: For integrated intensity data the program expect to read 4 final real numbers"
                                              : " WARNING: For integrated intensity data the program expect to read 3 final real numbers"));
    job::Write_Screen_Line(" WARNING: The format has been changed accordingly to: " + hd.format);
  }
  hd.edit = tio::Format::parse(hd.format);
  if (!hd.edit.ok()) {
    f.line_no = hd.format_line;
    f.fail("the format " + hd.format + " cannot be used (" + hd.edit.error() + ")");
    return false;
  }
  return true;
}

// 9. UB listing.
void list_ub_matrix(const Int_Header& hd) {
  if (hd.ub_mat != 1) return;
  auto row = [&](int r) {
    std::string s;
    for (float v : hd.ub[static_cast<std::size_t>(r)]) s += tio::fmt_f(v, 10, 5);
    return s;
  };
  detail::listing(" -> Orientation Matrix (UB): " + row(0));
  detail::listing(std::string(29, ' ') + row(1));
  detail::listing(std::string(29, ' ') + row(2));
}

// 10. Propagation vectors: their number, then one line each, compared with
// the control file's.
bool read_propagation_vectors(Int_File& f, Int_Header& hd, int p) {
  hd.nvk = std::clamp(job::Phase(p).Nvk, 0, codes::kMaxVectors);
  hd.has_k = hd.nvk > 0;
  if (!hd.has_k) return true;
  const int nvk = hd.nvk;
  std::string line;
  int count = 0;
  if (!read_typed(f, "number of propagation vectors", "i", {&count})) return false;
  if (count != nvk) {
    f.stop_at(" Wrong number of k-vectors!! ");
    return false;
  }
  for (int m = 1; m <= nvk; ++m) {
    int num = m;
    std::array<float, 3> k{};
    if (!f.next_data(line)) {
      f.fail("the end of the file where a propagation vector was expected");
      return false;
    }
    std::string probe = line;
    probe.resize(kLineLength, ' ');
    std::string fmt(512, ' ');
    ts::FindFMT_Error_Code = 0;
    ts::FindFMT(0, probe, "ifff", fmt);
    bool ok = ts::FindFMT_Error_Code == 0;
    if (ok) {
      const tio::Format vf = tio::Format::parse(tio::trim(fmt));
      ok = vf.ok() && tio::read(vf, probe, {&num, &k[0], &k[1], &k[2]}) == 0;
    }
    if (!ok) {
      // The number is taken from the position; the components from the line.
      num = m;
      std::string_view rest = line;
      const std::size_t c0 = rest.find_first_not_of(" \t");
      if (c0 != std::string_view::npos) {
        const std::size_t c1 = rest.find_first_of(" \t", c0);
        rest = c1 == std::string_view::npos ? std::string_view{} : rest.substr(c1);
      }
      if (tio::read_list(rest, {&k[0], &k[1], &k[2]}) != 0 || !std::isfinite(k[0] + k[1] + k[2])) {
        f.stop_at(" Error reading the k-vectors!! ");
        return false;
      }
    }
    bool differs = false;
    for (int c = 0; c < 3; ++c)
      differs |= std::fabs(k[static_cast<std::size_t>(c)] - codes::Vector(p, m).K[static_cast<std::size_t>(c)].Value) >=
                 1.0e-4f;
    if (differs) job::Write_Screen_Line_Value(" Difference between read and supplied K-vectors: ", num, 0.0f, 1);
  }
  return true;
}

// The fields of one reflection line.
struct Reflection_Line {
  int h = 0, k = 0, l = 0, ivk = 0, code = 0;
  float Fo = 0.0f, sig = 0.0f;
  std::array<float, 6> c{};
};

// The reflection loop: the phase's constants and what the loop sums.
struct Int_Loop {
  int n = 0, p = 0;
  const Int_Header& hd;
  job::Phase_Pattern_Control& pp;
  job::Pattern_Control& pc;
  const job::Phase_Control& ph;
  int t0 = 0, T = 0, max_refl = 0, pprime = 0, g = 1, jtyp = 0, ncr = 0, jbt = 0;
  float dlim = 0.0f, rmub = 0.0f, volume = 0.0f;
  bool absence_kind = false, size_term = false, lattice_only = false;
  std::size_t npoints = 0;
  double sum_var = 0.0;
  int t = 0;  // the rows written so far (from t0)
};

// 12. One line into its fields; false (the run stopped, naming the line)
// when it cannot be read or holds no usable numbers.
bool read_reflection_line(Int_File& f, const Int_Loop& L, const std::string& line, Reflection_Line& r) {
  const Int_Header& hd = L.hd;
  const tio::Format& edit = hd.edit;
  auto& c = r.c;
  int status = 0;
  if (hd.has_k) {
    status = L.jtyp == -1
                 ? tio::read(edit, line, {&r.h, &r.k, &r.l, &r.ivk, &r.Fo, &r.sig, &r.code, &c[0], &c[1], &c[2], &c[3]})
                 : tio::read(edit, line, {&r.h, &r.k, &r.l, &r.ivk, &r.Fo, &r.sig, &r.code, &c[0], &c[1], &c[2]});
  } else {
    switch (L.ncr) {
      case 3: status = tio::read(edit, line, {&r.h, &r.k, &r.l, &r.Fo, &r.sig, &r.code, &c[0], &c[1], &c[2]}); break;
      case 4:
        status = tio::read(edit, line, {&r.h, &r.k, &r.l, &r.Fo, &r.sig, &r.code, &c[0], &c[1], &c[2], &c[3]});
        break;
      case 5:
        status = tio::read(edit, line, {&r.h, &r.k, &r.l, &r.Fo, &r.sig, &r.code, &c[0], &c[1], &c[2], &c[3], &c[4]});
        break;
      default:
        status = tio::read(edit, line,
                           {&r.h, &r.k, &r.l, &r.Fo, &r.sig, &r.code, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]});
        break;
    }
  }
  if (status != 0) {
    f.fail("the reflection line cannot be read with the format " + hd.format);
    return false;
  }
  return true;
}

// The checks of a line read (000 ends the list before them).
bool check_reflection_line(Int_File& f, const Int_Loop& L, const Reflection_Line& r) {
  bool finite = std::isfinite(r.Fo) && std::isfinite(r.sig);
  for (float v : r.c) finite = finite && std::isfinite(v);
  if (!finite) {
    f.fail("a value of the reflection line is not a finite number");
    return false;
  }
  // Beyond this, squares and sums of squares leave the range of the reals.
  if (std::fabs(r.Fo) > 1.0e18f || std::fabs(r.sig) > 1.0e18f) {
    f.fail("an observation or its sigma beyond 1e18 is not a usable number");
    return false;
  }
  // Amplitudes are squared, their sigmas with them (sigma(F^2) = 2 F sigma(F)),
  // and those squared again in the weights: the same bound on the squares.
  if (L.hd.itypdata == 1 && (std::fabs(r.Fo) > 1.0e9f || std::fabs(2.0f * r.Fo * r.sig) > 1.0e18f)) {
    f.fail("an amplitude whose square, or the square's sigma, is beyond 1e18 is not a usable number");
    return false;
  }
  if (std::abs(r.h) > 127 || std::abs(r.k) > 127 || std::abs(r.l) > 127) {
    f.fail("an index beyond +-127 cannot be stored");
    return false;
  }
  if (L.hd.has_k && (r.ivk < 0 || r.ivk > L.hd.nvk)) {
    f.fail("k-vector number " + std::to_string(r.ivk) + " is not one of the phase's");
    return false;
  }
  return true;
}

// 12.4 to 12.5: the code, indices, observation and domain of the row.
void store_row_code(const Int_Loop& L, const Reflection_Line& r, const std::string& line, int i, std::size_t ri,
                    int code) {
  auto& a = job::Job().Arrays;
  const Int_Header& hd = L.hd;
  const int h = r.h, k = r.k, l = r.l;
  a.IREFS(ri) = L.g * (L.pprime * (1 << 27) + (1 << 24) + (h + 128) * (1 << 16) + (k + 128) * (1 << 8) + (l + 128));
  a.FOBS(ri) = r.Fo;
  a.IHKL(ri) = hd.has_k ? r.ivk : 0;
  {
    // The columns right of the format, blank-padded to 60 characters (no copy of the line).
    char* rec = reinterpret_cast<char*>(a.extraSXinfo(ri).Values.data());
    std::memset(rec, ' ', kExtraLength);
    const std::size_t from = static_cast<std::size_t>(hd.columns);
    if (from < line.size()) std::memcpy(rec, line.data() + from, std::min(kExtraLength, line.size() - from));
  }
  const auto& group = codes::Phase_Areas(L.p).Space_Group;
  const tavelox::Vec3<int> hi{h, k, l};
  if (!hd.has_k) {
    if (L.absence_kind && tavelox::reflections::Is_Extinct_Hkl_I(hi, group)) {
      if (L.lattice_only) {
        a.ICOD(ri) = -code;
      } else {
        a.ICOD(ri) = 0;
        detail::listing(" -> Reflection: (" + tio::fmt_i(h, 4) + tio::fmt_i(k, 4) + tio::fmt_i(l, 4) +
                        ")  of domain " + tio::fmt_i(code, 3) + " is forbidden (excluded)");
      }
    } else {
      a.ICOD(ri) = code;
    }
    if (static_cast<std::size_t>(i) <= L.npoints) {
      const bool double_ok =
          !tavelox::reflections::Is_Extinct_Hkl_I({2 * h, 2 * k, 2 * l}, group) || (L.jbt != 0 && L.jbt != 10);
      a.IWW(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(L.n - 1)) = L.size_term && double_ok ? code : 0;
    }
  } else {
    a.ICOD(ri) = code;
  }
}

// 12.7: an observed row into the sums.
void add_observed(Int_Loop& L, const Reflection_Line& r, std::size_t ri, float sig) {
  const auto& a = job::Job().Arrays;
  job::Phase_Pattern_Control& pp = L.pp;
  const float Fo = r.Fo, rmub = L.rmub;
  if (!L.hd.flipping || L.hd.has_k) {
    if (Fo >= rmub * sig && a.ICOD(ri) != 0) {
      ++pp.Nobs_Int;
      pp.SumF2_Obs += Fo;
      pp.SumF2w_Obs += (Fo / sig) * (Fo / sig);
      L.sum_var += static_cast<double>(sig) * sig;
      if (L.hd.has_k) {
        if (r.ivk == 0) {
          ++pp.Nobs_Int_Fund;
          pp.SumF2_Obs_Fund += Fo;
          pp.SumF2w_Obs_Fund += (Fo / sig) * (Fo / sig);
        } else {
          ++pp.Nobs_Int_Sat;
          pp.SumF2_Obs_Sat += Fo;
          pp.SumF2w_Obs_Sat += (Fo / sig) * (Fo / sig);
        }
      }
    }
  } else {
    const float d = std::fabs(Fo - 1.0f);
    if (d >= rmub * sig && a.ICOD(ri) != 0) {
      ++pp.Nobs_Int;
      pp.SumR_Obs += Fo;
      pp.SumRw_Obs += (Fo / sig) * (Fo / sig);
      pp.SumF2_Obs += d;
      pp.SumF2w_Obs += (d / sig) * (d / sig);
      L.sum_var += static_cast<double>(sig) * sig;
    }
  }
}

// 13. A peak cluster: its multiplicity and Lorentz-polarisation-absorption
// factor; false (stopped) beyond sin^2 theta = 1.
bool store_cluster(Int_File& f, const Int_Loop& L, const Reflection_Line& r, int i, std::size_t ri, int code, float s) {
  auto& a = job::Job().Arrays;
  const Int_Header& hd = L.hd;
  const int n = L.n;
  a.ICOD(ri) = 1;
  if (hd.ipow == 2) {
    const tavelox::Vec3<int> hi{r.h, r.k, r.l};
    a.MLT(ri) = hd.has_k ? code : tavelox::reflections::Reflection_Multiplicity(hi, codes::Phase_Areas(L.p).Space_Group, true);
    const float s2 = hd.lambda * hd.lambda * s * s;
    if (s2 > 1.0f || s2 <= 0.0f) {
      const std::string text = " Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection:" +
                               tio::fmt_i(r.h, 4) + tio::fmt_i(r.k, 4) + tio::fmt_i(r.l, 4);
      detail::listing(" -> " + text);
      job::Write_Screen_Line(text);
      f.stop(" Error in the list of reflections: " + f.name + " line " + std::to_string(f.line_no));
      return false;
    }
    REFS(i, 1, n) = static_cast<float>(a.MLT(ri)) * Cluster_Lp_Absorption(L.jtyp, hd.C, hd.P, hd.muR, s2, std::sqrt(1.0f - s2));
  } else {
    REFS(i, 1, n) = 1.0f;
    if (hd.has_k) a.MLT(ri) = code;
  }
  return true;
}

// 14 to 16: the intensity items of a row (constant wavelength, time-of-flight
// single crystal, flipping ratios); false (stopped) on an angle without a factor.
bool store_intensity_items(Int_File& f, const Int_Loop& L, const Reflection_Line& r, int i, std::size_t ri) {
  auto& a = job::Job().Arrays;
  const Int_Header& hd = L.hd;
  const int n = L.n;
  const auto& c = r.c;
  const bool plain = !hd.flipping || hd.has_k;
  // 14. Intensities.
  if (L.jtyp != -1 && plain) {
    REFS(i, 1, n) = c[0];
    REFS(i, 2, n) = c[1];
    REFS(i, 3, n) = c[2];
  }
  // 15. Time-of-flight single crystal.
  if (L.jtyp == -1 && plain) {
    const float half = tavelox::maths::Sin_Deg_sp(0.5f * c[1]);
    const float den = L.volume * L.volume * half * half;
    if (!(den > 0.0f) || !std::isfinite(den)) {
      f.fail("the scattering angle 2theta = " + tio::fmt_f(c[1], 10, 4) +
             " gives sin^2(2theta/2) = 0 (or the cell has no volume)");
      return false;
    }
    REFS(i, 5, n) = c[0];
    REFS(i, 6, n) = c[2];
    REFS(i, 1, n) = 1000.0f * c[3] * c[0] * c[0] * c[0] * c[0] / den;
    const float x = std::cos(c[1] * 0.017453292f);
    if (L.ph.Ext_Model == 2) {
      REFS(i, 2, n) = Becker_Coppens_A_Gauss(x);
      REFS(i, 3, n) = Becker_Coppens_B_Gauss(x);
    } else if (L.ph.Ext_Model == 3) {
      REFS(i, 2, n) = Becker_Coppens_A_Lorentz(x);
      REFS(i, 3, n) = Becker_Coppens_B_Lorentz(x);
    }
  }
  // 16. Flipping ratios.
  if (hd.flipping && !hd.has_k) {
    if (hd.ub_mat != 1) {
      a.GAM(ri) = c[0];
      if (hd.nsf == 0) {
        REFS(i, 1, n) = c[1], REFS(i, 2, n) = c[2], REFS(i, 3, n) = c[3];
      } else {
        REFS(i, 5, n) = c[1], REFS(i, 6, n) = c[2];
        REFS(i, 1, n) = c[3], REFS(i, 2, n) = c[4], REFS(i, 3, n) = c[5];
      }
    } else {
      const auto& ub = hd.ub;
      std::array<float, 3> v{};
      for (std::size_t q = 0; q < 3; ++q)
        v[q] = ub[q][0] * static_cast<float>(r.h) + ub[q][1] * static_cast<float>(r.k) + ub[q][2] * static_cast<float>(r.l);
      const float qq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      a.GAM(ri) = qq > 0.0f ? 1.0f - v[2] * v[2] / qq : 1.0f;
      if (hd.nsf == 0) {
        REFS(i, 1, n) = c[0], REFS(i, 2, n) = c[1], REFS(i, 3, n) = c[2];
      } else {
        REFS(i, 5, n) = c[0], REFS(i, 6, n) = c[1];
        REFS(i, 1, n) = c[2], REFS(i, 2, n) = c[3], REFS(i, 3, n) = c[4];
      }
    }
  }
  return true;
}

// 17. Extinction items of the header; false (stopped) outside 0 < sin theta < 1.
bool store_extinction_items(Int_File& f, const Int_Loop& L, int i, float s) {
  const Int_Header& hd = L.hd;
  const int n = L.n;
  if (hd.has_k || L.jtyp == -1 || hd.ext_type == 0) return true;
  const float lambda = hd.lambda;
  const float st = lambda * s;
  if (!(st < 1.0f) || !(st > 0.0f)) {
    f.fail("sin(theta) = lambda sin(theta)/lambda = " + tio::fmt_f(st, 10, 5) +
           " is outside (0, 1): check the wavelength and the cell");
    return false;
  }
  const float tth = 2.0f * std::asin(st);
  const float s2t = std::sin(tth);
  const float den = L.volume * L.volume * s2t;
  if (!(std::fabs(den) > 0.0f)) {
    f.fail("sin(2theta) = 0 (or the cell has no volume)");
    return false;
  }
  REFS(i, 1, n) = 2000.0f * lambda * lambda * lambda / den;
  const float x = std::sqrt(std::fabs(1.0f - s2t * s2t));
  if (hd.ext_type == 1) {
    REFS(i, 2, n) = Becker_Coppens_A_Gauss(x);
    REFS(i, 3, n) = Becker_Coppens_B_Gauss(x);
  } else if (hd.ext_type == 2) {
    REFS(i, 2, n) = Becker_Coppens_A_Lorentz(x);
    REFS(i, 3, n) = Becker_Coppens_B_Lorentz(x);
  }
  return true;
}

// What became of one line of the list.
enum class Line_Step { Next, End, Stopped };

// 12.1 to 17: one reflection line into its row.
Line_Step store_reflection(Int_File& f, Int_Loop& L, const std::string& line) {
  auto& a = job::Job().Arrays;
  const Int_Header& hd = L.hd;
  const int n = L.n;
  Reflection_Line r;
  if (!read_reflection_line(f, L, line, r)) return Line_Step::Stopped;
  if (r.h == 0 && r.k == 0 && r.l == 0 && r.ivk == 0) return Line_Step::End;
  if (!check_reflection_line(f, L, r)) return Line_Step::Stopped;
  // 12.1
  std::array<float, 3> Hv{static_cast<float>(r.h), static_cast<float>(r.k), static_cast<float>(r.l)};
  if (hd.has_k && r.ivk != 0)
    for (int m = 0; m < 3; ++m)
      Hv[static_cast<std::size_t>(m)] += codes::Vector(L.p, r.ivk).K[static_cast<std::size_t>(m)].Value;
  const float s = tavelox::reflections::SinTheta_Over_Lambda_R(Hv, codes::Phase_Areas(L.p).Cell);
  if (L.dlim * 2.0f * s > 1.0f) return Line_Step::Next;
  // 12.2 (the rows of the powder phases above are never overwritten).
  if (L.t + 1 + L.T > L.max_refl) {
    detail::listing(" -> Too many reflections!!! More than :" + tio::fmt_i(L.max_refl, 8));
    job::Write_Screen_Line_Value(" Too many reflections, more than :", L.max_refl, 0.0f, 1);
    f.stop_at(" Too many reflections ");
    return Line_Step::Stopped;
  }
  ++L.t;
  const int i = L.max_refl - L.t + 1;
  const std::size_t ri = Row_Index(i, n);
  // 12.3
  int code = r.code;
  if (std::abs(hd.ipow) == 2) {
    if (code == 0) code = 1;
    else if (code < 0) code = 0;
  } else if (code < 0 || code > 24) {
    code = 0;
  }
  store_row_code(L, r, line, i, ri, code);
  // 12.6
  float sig = r.sig;
  if (sig < 1.0e-8f) sig = hd.has_k ? 0.001f : 2.0f;
  a.SIGM(ri) = sig;
  add_observed(L, r, ri, sig);
  // 12.8
  REFS(i, 4, n) = s;
  if (L.pp.Irf == -4) {
    a.ASFA(ri) = r.c[0];
    a.BSFA(ri) = r.c[1];
  }
  if (!hd.has_k && job::Job().Files.Int[static_cast<std::size_t>(n - 1)]) {
    L.pc.Thmin = std::min(L.pc.Thmin, s);
    L.pc.Thmax = std::max(L.pc.Thmax, s);
  }
  if (std::abs(hd.ipow) >= 2)
    return store_cluster(f, L, r, i, ri, code, s) ? Line_Step::Next : Line_Step::Stopped;
  if (!store_intensity_items(f, L, r, i, ri)) return Line_Step::Stopped;
  if (!store_extinction_items(f, L, i, s)) return Line_Step::Stopped;
  return Line_Step::Next;
}

// 18. End of the list; false (stopped) with too many or no reflections.
bool end_of_list(Int_File& f, const Int_Loop& L) {
  const job::Job_Data& j = job::Job();
  const int max_refl = L.max_refl, t = L.t, T = L.T;
  const int npts = j.Sizes.NPTS[static_cast<std::size_t>(L.n - 1)];
  if (max_refl < t + T || j.Sizes.MaxPOINT + T + t - max_refl < npts) {
    tio::close_unit(kHklUnit);
    detail::listing(" -> Too many reflections!!! More than :" + tio::fmt_i(max_refl, 8));
    job::Write_Screen_Line_Value(" Too many reflections, more than :", max_refl, 0.0f, 1);
    job::Stop_Warning_Message(" Too many reflections ", 1);
    return false;
  }
  if (t <= 0) {
    job::Write_Screen_Line(" => In the integrated intensity file " + f.name + " at line " + std::to_string(f.line_no) + ":");
    tio::close_unit(kHklUnit);
    job::Write_Screen_Line(" No reflection read: Probably the format given in the INT file is wrong");
    job::Write_Screen_Line(" The used format is: " + L.hd.format);
    job::Write_Screen_Line(
        " Remember that, even if not given, the program expect to read four real numbers after  F^2  & Sigma(F^2)");
    job::Write_Screen_Line(
        " In the case of flipping ratio data, the program expect to read five/six real numbers after  F^2  & Sigma(F^2)");
    job::Stop_Warning_Message(" Zero reflections!! ", 1);
    return false;
  }
  return true;
}

// 19. Second pass over the phase's rows: the sums of F, or F and sigma(F)
// turned into F^2 and sigma(F^2) with their sums formed again.
void second_pass(Int_Loop& L) {
  auto& a = job::Job().Arrays;
  job::Phase_Pattern_Control& pp = L.pp;
  const int n = L.n;
  const float rmub = L.rmub;
  auto observed = [&](std::size_t ri) { return a.FOBS(ri) >= rmub * a.SIGM(ri) && a.ICOD(ri) != 0; };
  const int first = L.max_refl - L.t + 1, last = L.max_refl - L.t0;
  const int itypdata = L.hd.itypdata;
  if (itypdata == 0) {
    for (int i = last; i >= first; --i) {
      const std::size_t ri = Row_Index(i, n);
      if (!observed(ri)) continue;
      const float r = std::sqrt(std::max(a.FOBS(ri), 0.0f));
      pp.SumF_Obs += r;
      (a.IHKL(ri) == 0 ? pp.SumF_Obs_Fund : pp.SumF_Obs_Sat) += r;
    }
  } else if (itypdata == 1) {
    pp.SumF_Obs = pp.SumF2_Obs;
    pp.SumF_Obs_Fund = pp.SumF2_Obs_Fund;
    pp.SumF_Obs_Sat = pp.SumF2_Obs_Sat;
    for (int i = last; i >= first; --i) {
      const std::size_t ri = Row_Index(i, n);
      const float F = a.FOBS(ri);
      if (F < 0.0f) continue;
      a.SIGM(ri) = 2.0f * F * a.SIGM(ri);
      a.FOBS(ri) = F * F;
    }
    pp.SumF2_Obs = pp.SumF2_Obs_Fund = pp.SumF2_Obs_Sat = 0.0f;
    pp.SumF2w_Obs = pp.SumF2w_Obs_Fund = pp.SumF2w_Obs_Sat = 0.0f;
    L.sum_var = 0.0;
    const bool chi = pp.Rmuc > 0.9f && pp.Chi2_Intens > 0.1f;
    for (int i = last; i >= first; --i) {
      const std::size_t ri = Row_Index(i, n);
      if (!observed(ri)) continue;
      const float v = a.SIGM(ri) * a.SIGM(ri);
      float w = L.pc.Iwg == 1 ? 1.0f : v;
      if (chi) w *= pp.Chi2_Intens;
      L.sum_var += v;
      const float Fo = a.FOBS(ri);
      // A zero F has sigma(F^2) = 0: it adds nothing to the weighted sum.
      const float term = w > 0.0f ? Fo * Fo / w : 0.0f;
      pp.SumF2_Obs += Fo;
      pp.SumF2w_Obs += term;
      if (a.IHKL(ri) == 0) {
        pp.SumF2_Obs_Fund += Fo;
        pp.SumF2w_Obs_Fund += term;
      } else {
        pp.SumF2_Obs_Sat += Fo;
        pp.SumF2w_Obs_Sat += term;
      }
    }
  } else {
    pp.SumF_Obs = pp.SumF2_Obs;
  }
}

// 20. Close and report: the header's values into the phase, the mean
// variance, the listing of the sums and of the weighting scheme.
void close_and_report(const Int_File& f, const Int_Loop& L) {
  const Int_Header& hd = L.hd;
  job::Phase_Pattern_Control& pp = L.pp;
  const job::Pattern_Control& pc = L.pc;
  tio::close_unit(kHklUnit);
  pp.Lambda = hd.lambda;
  pp.Itypdata = hd.itypdata;
  pp.iPow = hd.ipow;
  // The data type the structure factors read: below 2 in size (single
  // crystals, twinned F^2) |F(h)|^2 keeps its anomalous cross term; peak
  // clusters of a powder take the Friedel mean.
  job::Microstructure(L.p).Intensity_Data_Type[static_cast<std::size_t>(L.n - 1)] = hd.ipow;
  pp.Polarp = hd.polarp;
  pp.Polarm = hd.polarm;
  pp.NSF_Read = hd.nsf;
  if (hd.flipping) scattering::Flipping_Ratio_Nuclear_From_File() = hd.nsf != 0;
  // Without an observed reflection there is no mean variance: 0, and no division.
  pp.Mean_Variance_Int = pp.Nobs_Int > 0 ? static_cast<float>(L.sum_var / pp.Nobs_Int) : 0.0f;
  if (pc.Iwg == 1 && pp.Mean_Variance_Int > 0.0f) {
    pp.SumF2w_Obs /= pp.Mean_Variance_Int;
    if (hd.has_k) {
      pp.SumF2w_Obs_Fund /= pp.Mean_Variance_Int;
      pp.SumF2w_Obs_Sat /= pp.Mean_Variance_Int;
    }
  }
  if (pp.Nobs_Int == 0)
    job::Write_Screen_Line(" => No observed reflection in " + f.name + ": the mean variance is set to 0");
  detail::listing(" -> Reflections included only when F2>" + tio::fmt_f(L.rmub, 6, 2) + "* sF2");
  detail::listing(" -> Nobserv (I>n*sigma): " + tio::fmt_i(pp.Nobs_Int, 8) + " -> Total Number of reflections: " +
                  tio::fmt_i(Nrefl_Int(L.p, L.n), 8));
  detail::listing(" -> SumF:" + tio::fmt_g(pp.SumF_Obs, 14, 6) + " SumF2:" + tio::fmt_g(pp.SumF2_Obs, 14, 6) +
                  " SumF2w:" + tio::fmt_g(pp.SumF2w_Obs, 14, 6));
  detail::listing(" => Weighting Scheme:");
  if (pc.Iwg == 1) {
    detail::listing(" => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance");
    detail::listing("    Mean Variance for unit Weighting:" + tio::fmt_g(pp.Mean_Variance_Int, 14, 6));
  } else if (pc.Iwg == 2) {
    detail::listing(" => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)");
  } else {
    detail::listing(" => Conventional weight: w(H)=1.0/Variance(GobsH)");
  }
}

}  // namespace

void Read_Integrated_Intensities(int n, int p) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  if (!a.IREFS.allocated() || a.IREFS.extent(1) < static_cast<std::size_t>(n)) {
    job::Stop_Warning_Message(" => The integrated intensities of phase " + std::to_string(p) + " in pattern " +
                                  std::to_string(n) + " cannot be read: no reflection table for the pattern",
                              1);
    return;
  }
  job::Phase_Control& ph = job::Phase(p);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(p, n);

  // 1. Start: the rows of the phases before, the sums, the file.
  int t0 = 0, T = 0;
  for (int q = 1; q < p; ++q) {
    t0 += std::max(0, Nrefl_Int(q, n));
    T += std::max(0, Nrefl(q, n));
  }
  clear_observed_sums(pp);
  if (!Check_Extinction_Parameters(p, n)) return;
  job::Clear_Run_Error();
  job::Open_Run_File(6, n, p);
  if (j.Front_End.Run_Error_Flag || !tio::unit_is_open(kHklUnit)) {
    job::Stop_Warning_Message(j.Front_End.Run_Error_Text.trimmed(), 1);
    return;
  }
  Int_File f;
  f.name = tio::unit_name(kHklUnit);

  // 2 to 11. The header part.
  Int_Header hd;
  if (!read_title_and_format(f, hd) || !read_header_line(f, hd) || !read_radiation(f, hd, n, p) ||
      !read_ub_matrix(f, hd, ph))
    return;
  list_data_type(hd);
  if (!check_format(f, hd, pp.Jtyp)) return;
  list_ub_matrix(hd);
  if (!read_propagation_vectors(f, hd, p)) return;
  // 11. Lower d limit.
  if (pp.DLIM > 0.001f)
    detail::listing(" => Only reflections with d > dmin: " + tio::fmt_f(pp.DLIM, 10, 5) + " Angstroms are considered");

  // 12 to 17. The reflection loop.
  Int_Loop L{n, p, hd, pp, job::Pattern(n), ph};
  L.t0 = t0, L.T = T, L.max_refl = j.Sizes.MaxREFLX;
  L.pprime = p > 8 ? p - 8 : p;
  L.g = p > 8 ? -1 : 1;
  L.jtyp = pp.Jtyp;
  L.ncr = hd.flipping && !hd.has_k ? (hd.nsf == 0 ? 5 : 6) : (L.jtyp == -1 ? 4 : 3);
  L.dlim = pp.DLIM;
  L.rmub = pp.Rmub;
  L.volume = codes::Phase_Areas(p).Cell.Cell_Volume;
  L.jbt = ph.Jbt;
  L.absence_kind = L.jbt == 0 || L.jbt == 4 || L.jbt == 10;
  const auto& lor = j.Phase_Parameters.slot(p, n, job::phase_slot::kXLambdaHalf);
  L.size_term = lor.Value > 1.0e-4f || lor.Number != 0;
  L.lattice_only = ph.Mag_Label != 0 || ph.MagMat != 0;
  L.npoints = a.IWW.allocated() && a.IWW.extent(1) >= static_cast<std::size_t>(n) ? a.IWW.extent(0) : 0;
  L.t = t0;
  std::string line;
  while (f.next(line)) {
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    const Line_Step step = store_reflection(f, L, line);
    if (step == Line_Step::Stopped) return;
    if (step == Line_Step::End) break;
  }
  if (f.stopped) return;

  // 18. End of the list. The count table holds the phase's own rows, also when the run stops here.
  Nrefl_Int(p, n) = L.t - t0;
  if (!end_of_list(f, L)) return;
  // 19. Second pass over the phase's rows.
  second_pass(L);
  // 20. Close and report.
  close_and_report(f, L);
}

}  // namespace refine::reflections
