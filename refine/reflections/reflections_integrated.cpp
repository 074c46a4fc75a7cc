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
  const float A = std::exp(-(1.7133f - 0.0368f * s2) * muR + (0.0927f + 0.375f * s2) * muR * muR);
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
  job::Pattern_Control& pc = job::Pattern(n);
  const auto& cell = codes::Phase_Areas(p).Cell;
  const auto& group = codes::Phase_Areas(p).Space_Group;
  const int max_refl = j.Sizes.MaxREFLX;

  // 1. Start.
  int t0 = 0, T = 0;
  for (int q = 1; q < p; ++q) {
    t0 += std::max(0, Nrefl_Int(q, n));
    T += std::max(0, Nrefl(q, n));
  }
  pp.Nobs_Int = pp.Nobs_Int_Fund = pp.Nobs_Int_Sat = 0;
  pp.SumF2_Obs = pp.SumF2_Obs_Fund = pp.SumF2_Obs_Sat = 0.0f;
  pp.SumF2w_Obs = pp.SumF2w_Obs_Fund = pp.SumF2w_Obs_Sat = 0.0f;
  pp.SumF_Obs = pp.SumF_Obs_Fund = pp.SumF_Obs_Sat = 0.0f;
  pp.SumR_Obs = pp.SumRw_Obs = pp.Mean_Variance_Int = 0.0f;
  const int pprime = p > 8 ? p - 8 : p;
  const int g = p > 8 ? -1 : 1;
  if (!Check_Extinction_Parameters(p, n)) return;
  job::Clear_Run_Error();
  job::Open_Run_File(6, n, p);
  if (j.Front_End.Run_Error_Flag || !tio::unit_is_open(kHklUnit)) {
    job::Stop_Warning_Message(j.Front_End.Run_Error_Text.trimmed(), 1);
    return;
  }
  Int_File f;
  f.name = tio::unit_name(kHklUnit);

  // 2. Title and format.
  std::string title, line;
  if (!f.next(title)) return f.stop("Error reading the format item in the integrated intensity file " + f.name);
  if (title.size() > 120) title.resize(120);
  std::string format;
  for (;;) {
    if (!f.next(line)) return f.stop("Error reading the format item in the integrated intensity file " + f.name);
    const std::string_view t = tio::trim(line);
    if (!t.empty() && t.front() == '(' && t.back() == ')') {
      format = std::string(t.substr(0, kFormatLength));
      break;
    }
  }
  const int format_line = f.line_no;

  // 3. Header line.
  float lambda = 0.0f, polarp = 0.0f, polarm = 0.0f;
  int itypdata = 0, ipow = 0, ub_mat = 0, ext_type = 0, nsf = 0;
  ts::FindFMT_Start(2);
  if (!read_typed(f, "header line", "fiiffiii",
                  {&lambda, &itypdata, &ipow, &polarp, &polarm, &ub_mat, &ext_type, &nsf}))
    return;
  if (ext_type < 0 || ext_type > 4) ext_type = 0;
  if (itypdata < 0 || itypdata > 2) itypdata = 0;
  // The control file's polarisations stand for values the header leaves at 0.
  if (polarp == 0.0f) polarp = j.Control.Polarp;
  if (polarm == 0.0f) polarm = j.Control.Polarm;
  if (itypdata == 2) {
    detail::listing(" => Header of the Flipping Ratios file:");
    ipow = 0;
  } else {
    detail::listing(" => Header of the Integrated Intensity file:");
  }
  detail::listing(" -> Title: " + std::string(tio::trim_right(title)));
  detail::listing(" -> Format of data: " + format);

  // 4. Reals of the format and its columns.
  const int E = Format_Real_Count(format);
  const int columns = std::max(0, ts::NumCol_from_NumFmt(format));

  // 5. Radiation.
  const int jtyp = pp.Jtyp;
  float C = pc.Cthm, P = pc.Rpolarz, muR = polarp;
  if (jtyp == -1) {
    if (ipow == -2) {
      detail::listing(" -> T.O.F. Powder data, Sin(Theta_BANK) : " + tio::fmt_f(lambda, 10, 5));
    } else {
      detail::listing(" -> T.O.F. Single Xtal data ");
      detail::listing(" -> Extinction correction of type: " + std::string(Extinction_Model_Name(ph.Ext_Model)));
    }
  } else if (jtyp == 4) {
    detail::listing(" -> Electron diffraction single crystal data, wavelength (Angstr.): " + tio::fmt_f(lambda, 10, 5));
  } else {
    detail::listing(" -> Wavelength (Angstr.): " + tio::fmt_f(lambda, 10, 5));
    if (ipow == 2) detail::listing(" -> Absorption ( muR   ): " + tio::fmt_f(polarp, 10, 5));
  }
  if (std::abs(ipow) >= 2) {
    itypdata = 0;
    if (jtyp == 0) {
      if (!read_typed(f, "X-ray line (cos2(2theta_m), P, muR)", "fff", {&C, &P, &muR})) return;
      detail::listing(" -> X-ray Powder data:");
      detail::listing("                     cos2(2theta_monok)=" + tio::fmt_f(C, 10, 5));
      detail::listing("                  Polarization constant=" + tio::fmt_f(P, 10, 5));
      detail::listing("             Absorption correction(muR)=" + tio::fmt_f(muR, 10, 5));
    } else if (jtyp == -1) {
      // The bank factor stays as the control-file reader holds it (2 sin theta_bank).
      job::Resolution(n).TwoThetaBank = lambda;
    }
  }

  // 6. UB matrix.
  std::array<std::array<float, 3>, 3> ub{};
  if (ub_mat == 1) {
    for (auto& row : ub)
      if (!read_typed(f, "UB matrix line", "fff", {&row[0], &row[1], &row[2]})) return;
    ph.UB_Matrix = ub;
    ph.UB_Read = true;
  }

  // 7. Type of data.
  std::string type;
  if (itypdata == 0)
    type = ipow == 1 ? " F2 and Sig(F2) have been input (from powder or twinned crystal)" : " F2 and Sig(F2) have been input";
  else if (itypdata == 1)
    type = " F and Sig(F) have been converted to F2, Sig(F2)";
  else {
    type = " Flipping Ratios  R= I+/I- have been input";
    if (std::fabs(polarp) < 1.0e-5f) polarp = 1.0f;
    if (std::fabs(polarm) < 1.0e-5f) polarm = 1.0f;
  }
  if (ipow == 2) type = " Powder integrated intensities of peak-clusters (C.W.)";
  if (ipow == -2) type = " Powder F^2 of peak-clusters (T.O.F.)";
  detail::listing(" -> Type of data: " + type);

  // 8. Format check. A time-of-flight line carries a fourth real after the code.
  const bool flipping = itypdata == 2;
  int N = flipping ? (nsf == 0 ? 7 : 8) : 5;
  if (!flipping && jtyp == -1) N = 6;
  if (flipping) {
    detail::listing("   Polarization degree of beam +: " + tio::fmt_f(polarp, 10, 5));
    detail::listing("   Polarization degree of beam -: " + tio::fmt_f(polarm, 10, 5));
    if (nsf != 0) detail::listing("   Nuclear structure factors read from input flipping-ratios file ");
  }
  if (E < N) {
    std::string extended = format.substr(0, format.size() - 1) + "," + std::to_string(N - E) + "f8.0)";
    if (extended.size() > kFormatLength) extended.resize(kFormatLength);
    format = extended;
    job::Write_Screen_Line(flipping ? (nsf == 0 ? " WARNING: For flipping ratio data the program expect to read 5 final real numbers"
                                                : " WARNING: For flipping ratio data the program expect to read 6 final real numbers")
                                    : (N == 6 ? " WARNING: For integrated intensity data the program expect to read 4 final real numbers"
                                              : " WARNING: For integrated intensity data the program expect to read 3 final real numbers"));
    job::Write_Screen_Line(" WARNING: The format has been changed accordingly to: " + format);
  }
  const tio::Format edit = tio::Format::parse(format);
  if (!edit.ok()) {
    f.line_no = format_line;
    return f.fail("the format " + format + " cannot be used (" + edit.error() + ")");
  }

  // 9. UB listing.
  if (ub_mat == 1) {
    auto row = [&](int r) {
      std::string s;
      for (float v : ub[static_cast<std::size_t>(r)]) s += tio::fmt_f(v, 10, 5);
      return s;
    };
    detail::listing(" -> Orientation Matrix (UB): " + row(0));
    detail::listing(std::string(29, ' ') + row(1));
    detail::listing(std::string(29, ' ') + row(2));
  }

  // 10. Propagation vectors.
  const int nvk = std::clamp(ph.Nvk, 0, codes::kMaxVectors);
  const bool has_k = nvk > 0;
  if (has_k) {
    int count = 0;
    if (!read_typed(f, "number of propagation vectors", "i", {&count})) return;
    if (count != nvk) return f.stop_at(" Wrong number of k-vectors!! ");
    for (int m = 1; m <= nvk; ++m) {
      int num = m;
      std::array<float, 3> k{};
      if (!f.next_data(line)) return f.fail("the end of the file where a propagation vector was expected");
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
        if (tio::read_list(rest, {&k[0], &k[1], &k[2]}) != 0 || !std::isfinite(k[0] + k[1] + k[2]))
          return f.stop_at(" Error reading the k-vectors!! ");
      }
      bool differs = false;
      for (int c = 0; c < 3; ++c)
        differs |= std::fabs(k[static_cast<std::size_t>(c)] - codes::Vector(p, m).K[static_cast<std::size_t>(c)].Value) >=
                   1.0e-4f;
      if (differs) job::Write_Screen_Line_Value(" Difference between read and supplied K-vectors: ", num, 0.0f, 1);
    }
  }

  // 11. Lower d limit.
  const float dlim = pp.DLIM;
  if (dlim > 0.001f)
    detail::listing(" => Only reflections with d > dmin: " + tio::fmt_f(dlim, 10, 5) + " Angstroms are considered");

  // 12. Reflection loop.
  const int ncr = flipping && !has_k ? (nsf == 0 ? 5 : 6) : (jtyp == -1 ? 4 : 3);
  const float rmub = pp.Rmub;
  const float volume = cell.Cell_Volume;
  const int jbt = ph.Jbt;
  const bool absence_kind = jbt == 0 || jbt == 4 || jbt == 10;
  const auto& lor = j.Phase_Parameters.slot(p, n, job::phase_slot::kXLambdaHalf);
  const bool size_term = lor.Value > 1.0e-4f || lor.Number != 0;
  const bool lattice_only = ph.Mag_Label != 0 || ph.MagMat != 0;
  const std::size_t npoints = a.IWW.allocated() && a.IWW.extent(1) >= static_cast<std::size_t>(n) ? a.IWW.extent(0) : 0;
  double sum_var = 0.0;
  int t = t0;
  while (f.next(line)) {
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    int h = 0, k = 0, l = 0, ivk = 0, code = 0;
    float Fo = 0.0f, sig = 0.0f;
    std::array<float, 6> c{};
    int status = 0;
    if (has_k) {
      status = jtyp == -1 ? tio::read(edit, line, {&h, &k, &l, &ivk, &Fo, &sig, &code, &c[0], &c[1], &c[2], &c[3]})
                          : tio::read(edit, line, {&h, &k, &l, &ivk, &Fo, &sig, &code, &c[0], &c[1], &c[2]});
    } else {
      switch (ncr) {
        case 3: status = tio::read(edit, line, {&h, &k, &l, &Fo, &sig, &code, &c[0], &c[1], &c[2]}); break;
        case 4: status = tio::read(edit, line, {&h, &k, &l, &Fo, &sig, &code, &c[0], &c[1], &c[2], &c[3]}); break;
        case 5:
          status = tio::read(edit, line, {&h, &k, &l, &Fo, &sig, &code, &c[0], &c[1], &c[2], &c[3], &c[4]});
          break;
        default:
          status = tio::read(edit, line, {&h, &k, &l, &Fo, &sig, &code, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]});
          break;
      }
    }
    if (status != 0) return f.fail("the reflection line cannot be read with the format " + format);
    if (h == 0 && k == 0 && l == 0 && ivk == 0) break;
    bool finite = std::isfinite(Fo) && std::isfinite(sig);
    for (float v : c) finite = finite && std::isfinite(v);
    if (!finite) return f.fail("a value of the reflection line is not a finite number");
    // Beyond this, squares and sums of squares leave the range of the reals.
    if (std::fabs(Fo) > 1.0e18f || std::fabs(sig) > 1.0e18f)
      return f.fail("an observation or its sigma beyond 1e18 is not a usable number");
    if (std::abs(h) > 127 || std::abs(k) > 127 || std::abs(l) > 127)
      return f.fail("an index beyond +-127 cannot be stored");
    if (has_k && (ivk < 0 || ivk > nvk))
      return f.fail("k-vector number " + std::to_string(ivk) + " is not one of the phase's");
    // 12.1
    std::array<float, 3> Hv{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
    if (has_k && ivk != 0)
      for (int m = 0; m < 3; ++m)
        Hv[static_cast<std::size_t>(m)] += codes::Vector(p, ivk).K[static_cast<std::size_t>(m)].Value;
    const float s = tavelox::reflections::SinTheta_Over_Lambda_R(Hv, cell);
    if (dlim * 2.0f * s > 1.0f) continue;
    // 12.2 (the rows of the powder phases above are never overwritten).
    if (t + 1 + T > max_refl) {
      detail::listing(" -> Too many reflections!!! More than :" + tio::fmt_i(max_refl, 8));
      job::Write_Screen_Line_Value(" Too many reflections, more than :", max_refl, 0.0f, 1);
      return f.stop_at(" Too many reflections ");
    }
    ++t;
    const int i = max_refl - t + 1;
    const std::size_t ri = Row_Index(i, n);
    // 12.3
    if (std::abs(ipow) == 2) {
      if (code == 0) code = 1;
      else if (code < 0) code = 0;
    } else if (code < 0 || code > 24) {
      code = 0;
    }
    // 12.4
    a.IREFS(ri) = g * (pprime * (1 << 27) + (1 << 24) + (h + 128) * (1 << 16) + (k + 128) * (1 << 8) + (l + 128));
    a.FOBS(ri) = Fo;
    a.IHKL(ri) = has_k ? ivk : 0;
    {
      // The columns right of the format, blank-padded to 60 characters (no copy of the line).
      char* rec = reinterpret_cast<char*>(a.extraSXinfo(ri).Values.data());
      std::memset(rec, ' ', kExtraLength);
      const std::size_t from = static_cast<std::size_t>(columns);
      if (from < line.size()) std::memcpy(rec, line.data() + from, std::min(kExtraLength, line.size() - from));
    }
    // 12.5
    const tavelox::Vec3<int> hi{h, k, l};
    if (!has_k) {
      if (absence_kind && tavelox::reflections::Is_Extinct_Hkl_I(hi, group)) {
        if (lattice_only) {
          a.ICOD(ri) = -code;
        } else {
          a.ICOD(ri) = 0;
          detail::listing(" -> Reflection: (" + tio::fmt_i(h, 4) + tio::fmt_i(k, 4) + tio::fmt_i(l, 4) +
                          ")  of domain " + tio::fmt_i(code, 3) + " is forbidden (excluded)");
        }
      } else {
        a.ICOD(ri) = code;
      }
      if (static_cast<std::size_t>(i) <= npoints) {
        const bool double_ok = !tavelox::reflections::Is_Extinct_Hkl_I({2 * h, 2 * k, 2 * l}, group) ||
                               (jbt != 0 && jbt != 10);
        a.IWW(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n - 1)) = size_term && double_ok ? code : 0;
      }
    } else {
      a.ICOD(ri) = code;
    }
    // 12.6
    if (sig < 1.0e-8f) sig = has_k ? 0.001f : 2.0f;
    a.SIGM(ri) = sig;
    // 12.7
    if (!flipping || has_k) {
      if (Fo >= rmub * sig && a.ICOD(ri) != 0) {
        ++pp.Nobs_Int;
        pp.SumF2_Obs += Fo;
        pp.SumF2w_Obs += (Fo / sig) * (Fo / sig);
        sum_var += static_cast<double>(sig) * sig;
        if (has_k) {
          if (ivk == 0) {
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
        sum_var += static_cast<double>(sig) * sig;
      }
    }
    // 12.8
    REFS(i, 4, n) = s;
    if (pp.Irf == -4) {
      a.ASFA(ri) = c[0];
      a.BSFA(ri) = c[1];
    }
    if (!has_k && j.Files.Int[static_cast<std::size_t>(n - 1)]) {
      pc.Thmin = std::min(pc.Thmin, s);
      pc.Thmax = std::max(pc.Thmax, s);
    }
    // 13. Peak clusters.
    if (std::abs(ipow) >= 2) {
      a.ICOD(ri) = 1;
      if (ipow == 2) {
        a.MLT(ri) = has_k ? code : tavelox::reflections::Reflection_Multiplicity(hi, group, true);
        const float s2 = lambda * lambda * s * s;
        if (s2 > 1.0f || s2 <= 0.0f) {
          const std::string text = " Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection:" +
                                   tio::fmt_i(h, 4) + tio::fmt_i(k, 4) + tio::fmt_i(l, 4);
          detail::listing(" -> " + text);
          job::Write_Screen_Line(text);
          return f.stop(" Error in the list of reflections: " + f.name + " line " + std::to_string(f.line_no));
        }
        REFS(i, 1, n) = static_cast<float>(a.MLT(ri)) * Cluster_Lp_Absorption(jtyp, C, P, muR, s2, std::sqrt(1.0f - s2));
      } else {
        REFS(i, 1, n) = 1.0f;
        if (has_k) a.MLT(ri) = code;
      }
      continue;
    }
    // 14. Intensities.
    if (jtyp != -1 && (!flipping || has_k)) {
      REFS(i, 1, n) = c[0];
      REFS(i, 2, n) = c[1];
      REFS(i, 3, n) = c[2];
    }
    // 15. Time-of-flight single crystal.
    if (jtyp == -1 && (!flipping || has_k)) {
      const float half = tavelox::maths::Sin_Deg_sp(0.5f * c[1]);
      const float den = volume * volume * half * half;
      if (!(den > 0.0f) || !std::isfinite(den))
        return f.fail("the scattering angle 2theta = " + tio::fmt_f(c[1], 10, 4) +
                      " gives sin^2(2theta/2) = 0 (or the cell has no volume)");
      REFS(i, 5, n) = c[0];
      REFS(i, 6, n) = c[2];
      REFS(i, 1, n) = 1000.0f * c[3] * c[0] * c[0] * c[0] * c[0] / den;
      const float x = std::cos(c[1] * 0.017453292f);
      if (ph.Ext_Model == 2) {
        REFS(i, 2, n) = Becker_Coppens_A_Gauss(x);
        REFS(i, 3, n) = Becker_Coppens_B_Gauss(x);
      } else if (ph.Ext_Model == 3) {
        REFS(i, 2, n) = Becker_Coppens_A_Lorentz(x);
        REFS(i, 3, n) = Becker_Coppens_B_Lorentz(x);
      }
    }
    // 16. Flipping ratios.
    if (flipping && !has_k) {
      if (ub_mat != 1) {
        a.GAM(ri) = c[0];
        if (nsf == 0) {
          REFS(i, 1, n) = c[1], REFS(i, 2, n) = c[2], REFS(i, 3, n) = c[3];
        } else {
          REFS(i, 5, n) = c[1], REFS(i, 6, n) = c[2];
          REFS(i, 1, n) = c[3], REFS(i, 2, n) = c[4], REFS(i, 3, n) = c[5];
        }
      } else {
        std::array<float, 3> v{};
        for (std::size_t r = 0; r < 3; ++r) v[r] = ub[r][0] * static_cast<float>(h) + ub[r][1] * static_cast<float>(k) + ub[r][2] * static_cast<float>(l);
        const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        a.GAM(ri) = q > 0.0f ? 1.0f - v[2] * v[2] / q : 1.0f;
        if (nsf == 0) {
          REFS(i, 1, n) = c[0], REFS(i, 2, n) = c[1], REFS(i, 3, n) = c[2];
        } else {
          REFS(i, 5, n) = c[0], REFS(i, 6, n) = c[1];
          REFS(i, 1, n) = c[2], REFS(i, 2, n) = c[3], REFS(i, 3, n) = c[4];
        }
      }
    }
    // 17. Extinction items of the header.
    if (!has_k && jtyp != -1 && ext_type != 0) {
      const float st = lambda * s;
      if (!(st < 1.0f) || !(st > 0.0f))
        return f.fail("sin(theta) = lambda sin(theta)/lambda = " + tio::fmt_f(st, 10, 5) +
                      " is outside (0, 1): check the wavelength and the cell");
      const float tth = 2.0f * std::asin(st);
      const float s2t = std::sin(tth);
      const float den = volume * volume * s2t;
      if (!(std::fabs(den) > 0.0f)) return f.fail("sin(2theta) = 0 (or the cell has no volume)");
      REFS(i, 1, n) = 2000.0f * lambda * lambda * lambda / den;
      const float x = std::sqrt(std::fabs(1.0f - s2t * s2t));
      if (ext_type == 1) {
        REFS(i, 2, n) = Becker_Coppens_A_Gauss(x);
        REFS(i, 3, n) = Becker_Coppens_B_Gauss(x);
      } else if (ext_type == 2) {
        REFS(i, 2, n) = Becker_Coppens_A_Lorentz(x);
        REFS(i, 3, n) = Becker_Coppens_B_Lorentz(x);
      }
    }
  }
  if (f.stopped) return;

  // 18. End of the list. The count table holds the phase's own rows, also when the run stops here.
  Nrefl_Int(p, n) = t - t0;
  const int npts = j.Sizes.NPTS[static_cast<std::size_t>(n - 1)];
  if (max_refl < t + T || j.Sizes.MaxPOINT + T + t - max_refl < npts) {
    tio::close_unit(kHklUnit);
    detail::listing(" -> Too many reflections!!! More than :" + tio::fmt_i(max_refl, 8));
    job::Write_Screen_Line_Value(" Too many reflections, more than :", max_refl, 0.0f, 1);
    job::Stop_Warning_Message(" Too many reflections ", 1);
    return;
  }
  if (t <= 0) {
    job::Write_Screen_Line(" => In the integrated intensity file " + f.name + " at line " + std::to_string(f.line_no) + ":");
    tio::close_unit(kHklUnit);
    job::Write_Screen_Line(" No reflection read: Probably the format given in the INT file is wrong");
    job::Write_Screen_Line(" The used format is: " + format);
    job::Write_Screen_Line(
        " Remember that, even if not given, the program expect to read four real numbers after  F^2  & Sigma(F^2)");
    job::Write_Screen_Line(
        " In the case of flipping ratio data, the program expect to read five/six real numbers after  F^2  & Sigma(F^2)");
    job::Stop_Warning_Message(" Zero reflections!! ", 1);
    return;
  }

  // 19. Second pass over the phase's rows.
  auto observed = [&](std::size_t ri) { return a.FOBS(ri) >= rmub * a.SIGM(ri) && a.ICOD(ri) != 0; };
  const int first = max_refl - t + 1, last = max_refl - t0;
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
    sum_var = 0.0;
    const bool chi = pp.Rmuc > 0.9f && pp.Chi2_Intens > 0.1f;
    for (int i = last; i >= first; --i) {
      const std::size_t ri = Row_Index(i, n);
      if (!observed(ri)) continue;
      const float v = a.SIGM(ri) * a.SIGM(ri);
      float w = pc.Iwg == 1 ? 1.0f : v;
      if (chi) w *= pp.Chi2_Intens;
      sum_var += v;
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

  // 20. Close and report.
  tio::close_unit(kHklUnit);
  pp.Lambda = lambda;
  pp.Itypdata = itypdata;
  pp.iPow = ipow;
  pp.Polarp = polarp;
  pp.Polarm = polarm;
  pp.NSF_Read = nsf;
  if (flipping) scattering::Flipping_Ratio_Nuclear_From_File() = nsf != 0;
  // Without an observed reflection there is no mean variance: 0, and no division.
  pp.Mean_Variance_Int = pp.Nobs_Int > 0 ? static_cast<float>(sum_var / pp.Nobs_Int) : 0.0f;
  if (pc.Iwg == 1 && pp.Mean_Variance_Int > 0.0f) {
    pp.SumF2w_Obs /= pp.Mean_Variance_Int;
    if (has_k) {
      pp.SumF2w_Obs_Fund /= pp.Mean_Variance_Int;
      pp.SumF2w_Obs_Sat /= pp.Mean_Variance_Int;
    }
  }
  if (pp.Nobs_Int == 0)
    job::Write_Screen_Line(" => No observed reflection in " + f.name + ": the mean variance is set to 0");
  detail::listing(" -> Reflections included only when F2>" + tio::fmt_f(rmub, 6, 2) + "* sF2");
  detail::listing(" -> Nobserv (I>n*sigma): " + tio::fmt_i(pp.Nobs_Int, 8) + " -> Total Number of reflections: " +
                  tio::fmt_i(Nrefl_Int(p, n), 8));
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

}  // namespace refine::reflections
