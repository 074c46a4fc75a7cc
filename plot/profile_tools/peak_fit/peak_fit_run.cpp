// The constant-wavelength and time-of-flight fit runs: one frame (working
// arrays, callback, continuation, failure rule, write-back) with the parts
// that differ (vector layout, model, listing, report, result files) passed
// in by kind.
#include "plot/profile_tools/peak_fit/peak_fit_run.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "foundations/core_intrinsics.h"
#include "foundations/strings_numtext.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/lsq/lsq.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_model.h"
#include "plot/profile_tools/peak_fit/peak_fit_pik.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "scattering/peaks.h"

namespace plot::profile_tools {

namespace tio = tavelox::textio;
namespace lsq = tavelox::lsq;

namespace {

#ifdef _WIN32
// Used between the parts of info_message, which is text for display and does not pass through the
// record writer.
constexpr const char* kEol = "\r\n";
#else
constexpr const char* kEol = "\n";
#endif

// Working arrays, kept from one run to the next.
struct Work {
  // X to W hold the points inside the fit range, index for index; they are rebuilt by each run, so
  // they stay readable after it.
  std::vector<float> X, Yobs, Sig, Ycalc, W;
  std::vector<int> free_col;  // per parameter: its column in the Jacobian, -1 when fixed
  std::vector<int> free_par;  // per column: its parameter
  // The callback puts its trial values here, which keeps them out of the shared fit state while
  // the minimiser is working on it.
  lsq::LSQ_Parameter_Vector_Type copy;
  float last_shown = 1.0e30f;
  // The root finder takes functions of one variable, so the fixed quantities of the two residuals
  // below are passed through these fields. They must be set before either residual is called.
  float eta_target = 0.0f, fwhm_target = 0.0f, hl_fixed = 0.0f;
};
Work g_work;

enum class Kind { CW, TOF };

// Together with per_peak this fixes the vector layout: globals, then one height per background
// point, then the peaks. With 5 background points and 3 peaks that is 9 + 5 + 12 = 26 parameters
// for constant wavelength and 6 + 5 + 18 = 29 for time of flight.
int n_globals(Kind k) { return k == Kind::CW ? 9 : 6; }
int per_peak(Kind k) { return k == Kind::CW ? 4 : 6; }

int count_used_peaks() {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  int n = 0;
  // Only rows with Use above 0 have a place in the parameter vector, so this count and not Npeak
  // must be used to walk through it.
  for (int j = 0; j < std::clamp(fd.Npeak, 0, kMaxFitPeaks); ++j)
    if (fd.Fit_Peaks[static_cast<std::size_t>(j)].Use > 0) ++n;
  return n;
}

void model_point(Kind k, int i, float x, float& y, lsq::LSQ_Parameter_Vector_Type& s, bool d) {
  if (k == Kind::CW)
    Model_2Theta_Point(i, x, y, s, d);
  else
    Model_TOF_Point(i, x, y, s, d);
}

void put(std::string_view text) { tio::write_record(kListingUnit, text); }
void putf(std::string_view fmt, std::initializer_list<tio::OutItem> items) { tio::write(kListingUnit, fmt, items); }

// value(esd) in a text of the given length (150 for the global and
// background lines, 18 for the reflection fields).
std::string value_std(float v, float s, std::size_t length = 150) {
  // The text is made as long as the field because the formatter fills a buffer of given size;
  // blanks at both ends are then removed.
  std::string t(length, ' ');
  tavelox::strings::Value_Std_Text(v, s, t);
  return std::string(tio::trim(t));
}

std::string right18(const std::string& t) {
  // Right-aligns a field in 18 columns; a longer text loses its end, so that the columns of the
  // reflection table stay in line.
  return t.size() >= 18 ? t.substr(0, 18) : std::string(18 - t.size(), ' ') + t;
}

// ---------------------------------------------------------------------------
// Listings.

void cw_listing_head(std::string_view title, int nsel) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  put(" ");
  put(" ");
  put("            ------------------------------------ ");
  put("     --- PROGRAM: PELAN (Embedded in Vellumar-2006 ---");
  put("                (version 5.0 November - 2015) ");
  put("            ------------------------------------ ");
  putf("(/,A,A)", {" => TITLE: ", std::string(tx::FixedText<180>(title).view())});
  putf("(/,A)", {" => 2Theta range, peaks and cycles read "});
  putf("(A,1X,F12.6)", {" => 2Theta(init)    :", fd.Fit_Start.X});
  putf("(A,1X,F12.6)", {" => 2Theta(fin )    :", fd.Fit_End.X});
  putf("(A,1X,I5)", {" => Number of peaks :", nsel});
  putf("(A,1X,I5)", {" => Number of background points :", fd.Nbac});
  putf("(A,1X,I5)", {" => Number of cycles:", Peak_Fit_Conditions().max_evals});
  putf("(A,2F14.6)", {" => Wave (A)               :", fd.Lambda1, fd.Lambda2});
}

// Prints the vector as it stands before the fit. It must follow the setting of n_par and the
// corrections to the ratio and the asymmetry, or the listing would show values the fit does not
// start from.
void listing_parameters(Kind k, int nsel) {
  const lsq::LSQ_Parameter_Vector_Type& s = Peak_Fit_State();
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  auto vf = [&](int i0) { return s.values[static_cast<std::size_t>(i0)]; };
  auto cf = [&](int i0) { return static_cast<int>(s.codes[static_cast<std::size_t>(i0)]); };
  if (k == Kind::CW) {
    putf("(/,A)", {" => Global parameters                 Flag"});
    putf("(A,F14.6,I3)", {" => Kalph2/Kalph1 ratio    :", vf(0), cf(0)});
    putf("(A,F14.6,I3)", {" => Asymmetry parameter S_L:", vf(1), cf(1)});
    putf("(A,F14.6,I3)", {" => Asymmetry parameter D_L:", vf(2), cf(2)});
    putf("(/,A)", {"      Profile Parameters for Pseudo-Voigt"});
    put("        pV(x) = ETA* L(x) + (1-ETA)* G(x)");
    put("    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT");
    putf("(A,/)", {"    ETA  = Eta0 + X * 2T "});
    static constexpr std::array<const char*, 6> kLabels = {
        " => Parameter  U           :", " => Parameter  V           :", " => Parameter  W           :",
        " => Parameter  Z           :", " => Parameter Eta0         :", " => Parameter  X           :"};
    for (int i = 0; i < 6; ++i) putf("(A,F14.6,I3)", {kLabels[static_cast<std::size_t>(i)], vf(3 + i), cf(3 + i)});
  } else {
    putf("(/,A)", {" => Global parameters          Flag"});
    static constexpr std::array<const char*, 6> kLabels = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                                                           " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
    for (int i = 0; i < 6; ++i) putf("(A,F14.6,I3)", {kLabels[static_cast<std::size_t>(i)], vf(i), cf(i)});
  }
  const int g = n_globals(k);
  putf("(/,A)", {" => Background parameters"});
  put("      Scatt. Variable     Background  Flag");
  for (int j = 0; j < fd.Nbac; ++j)
    putf("(2F18.4,I4)", {Background_Points().Position[static_cast<std::size_t>(j)], vf(g + j), cf(g + j)});
  const int first = g + fd.Nbac;
  if (k == Kind::CW) {
    putf("(/,A,/)", {"      Position      Intensity      D-Gamma         D-Eta          Flags"});
    for (int p = 0; p < nsel; ++p) {
      const int b = first + 4 * p;
      putf("(F14.6,F14.2,2F14.6,5X,4I3)", {vf(b), vf(b + 1), vf(b + 2), vf(b + 3), cf(b), cf(b + 1), cf(b + 2), cf(b + 3)});
    }
  } else {
    putf("(/,A,/)", {"    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags"});
    for (int p = 0; p < nsel; ++p) {
      const int b = first + 6 * p;
      putf("(F14.6,F14.2,4F14.6,5X,6I2)", {vf(b), vf(b + 1), vf(b + 2), vf(b + 3), vf(b + 4), vf(b + 5), cf(b), cf(b + 1),
                                           cf(b + 2), cf(b + 3), cf(b + 4), cf(b + 5)});
    }
  }
  int refined = 0;
  // A code other than 0 marks a refined parameter; run_fit uses the same test to build the
  // Jacobian columns.
  for (int i = 0; i < s.n_par; ++i)
    if (s.codes[static_cast<std::size_t>(i)] != 0) ++refined;
  putf("(/,A,I4,/)", {" => Total number of refined parameters: ", refined});
}

void tof_listing_head(std::string_view title, int nsel) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  put(" ");
  put("            ------------------------------------ ");
  put("                  --- PROGRAM: KARVEL ---");
  put("                 (version 4.0 June - 2015) ");
  put("            ------------------------------------ ");
  putf("(/,A,A)", {" => TITLE: ", std::string(tx::FixedText<180>(title).view())});
  putf("(/,A)", {" => TOF range, peaks and cycles read "});
  putf("(A,F14.3)", {" => TOF(init)       : ", fd.Fit_Start.X});
  putf("(A,F14.3)", {" => TOF(fin )       : ", fd.Fit_End.X});
  putf("(A,I5)", {" => Number of peaks : ", nsel});
  putf("(A,I5)", {" => Number of background points : ", fd.Nbac});
  putf("(A,I5)", {" => Number of cycles: ", Peak_Fit_Conditions().max_evals});
}

// ---------------------------------------------------------------------------
// Info Window reports.

void report(Kind k, std::vector<std::string>& out) {
  Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  const lsq::LSQ_Parameter_Vector_Type& s = Peak_Fit_State();
  // report is reached only after a successful fit, so a failed one leaves this flag alone.
  fd.Intensities_Fitted = true;
  auto vf = [&](int i0) { return s.values[static_cast<std::size_t>(i0)]; };
  auto sf = [&](int i0) { return s.std_devs[static_cast<std::size_t>(i0)]; };
  out.emplace_back("  ----------------------------------------");
  out.emplace_back("  Final parameters and Standard Deviations");
  out.emplace_back("  ----------------------------------------");
  out.emplace_back("  ");
  out.emplace_back("  Global Profile Parameters:  ");
  static constexpr std::array<const char*, 9> kCw = {"Kalph2/Kalph1 ratio: ", "Asymmetry-1(S_L)   : ",
                                                     "Asymmetry-2(D_L)   : ", "  U-Caglioti       : ",
                                                     "  V-Caglioti       : ", "  W-Caglioti       : ",
                                                     "  Z-(Z/cosTheta)   : ", "  Eta0(PV-function): ",
                                                     "X(Eta=Eta0+X 2Theta: "};
  static constexpr std::array<const char*, 6> kTof = {"     Global-Alpha  : ", "     Global-Beta   : ",
                                                      "        Sig-2      : ", "        Sig-1      : ",
                                                      "        Sig-0      : ", "  Eta (PV-function): "};
  const int g = n_globals(k);
  for (int i = 0; i < g; ++i) {
    const char* label = k == Kind::CW ? kCw[static_cast<std::size_t>(i)] : kTof[static_cast<std::size_t>(i)];
    out.emplace_back(tio::trim_right(std::string(label) + value_std(vf(i), sf(i))));
  }
  out.emplace_back(" ");
  out.emplace_back("  Background Parameters:");
  out.emplace_back(k == Kind::CW ? "       2Theta        Background " : "        TOF        Background ");
  for (int j = 0; j < fd.Nbac; ++j)
    out.emplace_back(tio::trim_right(tio::fmt_f(Background_Points().Position[static_cast<std::size_t>(j)], 14, 4) +
                                     "   " + value_std(vf(g + j), sf(g + j))));
  // Reflection lines: the fitted peaks of the vector (rows with Use 0 took no part).
  const int nsel = count_used_peaks();
  const int first = g + fd.Nbac, pp = per_peak(k);
  float M = 10000.0f;
  // The floor of 10000 means that small intensities are shown unscaled. With a largest intensity
  // of 25000 the scale is 0.4 and that peak is listed as 10000. Just the report is scaled; the fit
  // state keeps its values.
  for (int p = 0; p < nsel; ++p) M = std::max(M, vf(first + pp * p + 1));
  float scale = 1.0f;
  if (M > 10000.0f) {
    scale = 10000.0f / M;
    out.emplace_back(" ");
    out.emplace_back("  Scale factor applied to all integrated intensities:" + tio::fmt_f(scale, 12, 7));
    out.emplace_back(" ");
  }
  out.emplace_back(" ");
  out.emplace_back("  Reflection Parameters:");
  out.emplace_back(k == Kind::CW
                       ? "            2Theta         Intensity        Shift-FWHM         Shift-Eta"
                       : "         TOF-Bragg         Intensity       Shift-sigma       Shift-alpha        Shift-beta "
                         "        Shift-eta");
  for (int p = 0; p < nsel; ++p) {
    const int b = first + pp * p;
    std::string line;
    for (int q = 0; q < pp; ++q) {
      // Index 1 within a peak is its intensity; value and standard deviation take the same factor,
      // so their ratio is kept.
      const float f = q == 1 ? scale : 1.0f;
      line += right18(value_std(vf(b + q) * f, sf(b + q) * f, 18));
    }
    out.emplace_back(tio::trim_right(line));
  }
}

// ---------------------------------------------------------------------------
// The IRESO=8 point list.

// The bytes of a file as they stand; false when it cannot be read.
bool read_file_bytes(const std::string& name, std::string& bytes) {
  // Binary mode keeps the line ends unchanged, which matters because the bytes are written back as
  // they were read.
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void resolution_list(const std::string& base, int nsel, Peak_Fit_Run_Result& r) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  lsq::LSQ_Parameter_Vector_Type& s = Peak_Fit_State();
  const std::string name = base + "_pf.irf";
  r.irf_file = name;
  // A file of an earlier run (which its user may have completed by hand)
  // keeps every byte, its count included; the new lines go below it. It is
  // written whole under a temporary name, so that a write that fails leaves
  // it as it was rather than cut.
  const bool existing = tio::file_exists(name);
  std::string old_bytes;
  // The old content is read before the file is opened for writing. If it cannot be read the
  // function stops here, since going on would replace the user's file with the new lines alone.
  if (existing && !read_file_bytes(name, old_bytes)) {
    r.unwritten.push_back("ERROR reading the file: " + name);
    return;
  }
  std::vector<std::string> rows;
  const float S_L = s.values[1], D_L = s.values[2];
  for (int k = 0; k < nsel; ++k) {
    const float pos = s.values[static_cast<std::size_t>(9 + fd.Nbac + 4 * k)];
    float y = 0.0f;
    // The model is called with a point number other than 1, so the per-peak tables of the final
    // pass stay as they are, and with background storing off, so Point_Background keeps the values
    // of the fitted points. peak_curves still needs both.
    Model_2Theta_Point(2, pos, y, s, false, nullptr, false);
    const float H = CW_Model().H1[static_cast<std::size_t>(k)];
    const float eta = CW_Model().Eta1[static_cast<std::size_t>(k)];
    float HG = 0.0f, HL = 0.0f;
    // When the width or eta is outside the range the conversion accepts, the peak still gets its
    // line, with stars in the two width columns.
    if (TCH_Widths_From_PV(H, eta, HG, HL))
      rows.push_back(tio::write("(1X,F12.6,1X,4F12.6)", {pos, HG, HL, S_L, D_L}));
    else
      rows.push_back(tio::write("(1X,F12.6,1X,2A,2F12.6)", {pos, "    ******", "    ******", S_L, D_L}));
  }
  if (tio::open_unit(kIrfListUnit, name, tio::OpenMode::Write) != 0) {
    r.unwritten.push_back("ERROR opening the file: " + name);
    return;
  }
  if (existing) {
    tio::write_text(kIrfListUnit, old_bytes);
    // A last line without its line end is ended, not joined to the first new one.
    if (!old_bytes.empty() && old_bytes.back() != '\n') tio::write_record(kIrfListUnit, "");
  } else {
    tio::write_record(kIrfListUnit, "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L");
    tio::write(kIrfListUnit, "(5X,I3,A)", {nsel, "    <<<< Include number of points in the following list"});
  }
  for (const std::string& l : rows) tio::write_record(kIrfListUnit, l);
  // A refused write makes the close fail and leaves the file of the name as it was.
  if (tio::close_unit(kIrfListUnit) != 0) r.unwritten.push_back("ERROR writing the file: " + name);
}

// ---------------------------------------------------------------------------
// Peak curves (constant wavelength).

void peak_curves(int nsel, float start, float end, Peak_Fit_Run_Result& r) {
  Profile_Table_Type& t = Profile_Table();
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  const lsq::LSQ_Parameter_Vector_Type& s = Peak_Fit_State();
  const CW_Model_Tables& tb = CW_Model();
  const std::size_t m = g_work.X.size();
  // One value per fitted point, not per pattern point; the index j below ties the two together.
  std::vector<float> shape(m), shape2(m);
  const float S_L = s.values[1], D_L = s.values[2];
  // Doublet values 1 and 3 carry a second line. run_fit sets the ratio to zero and fixes it for 0
  // and 2.
  const bool doublet = fd.Doublet == 1 || fd.Doublet == 3;
  for (int k = 0; k < nsel; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    // Slot 1 holds the fitted pattern, so peak 1 goes to slot 2 and peak 3 to slot 4.
    const int slot = k + 2;
    Clear_PRF_Profile(t.Prf(slot));
    t.Prf(slot).Filename = tio::write("(A,I2)", {"Peak_number: ", k + 1});
    Store_Mono_Profile(t.Mono(1), t.Mono(slot));
    const float pos = s.values[static_cast<std::size_t>(9 + fd.Nbac + 4 * k)];
    // Eta is kept at 1.0e-6 or more for the kernel. Widths and eta come from the model tables, so
    // the curve uses the same shape values as the last calculated profile.
    tavelox::peaks::Axial_Asym_PVoigt_Points(g_work.X, shape, pos, std::max(tb.Eta1[uk], 1.0e-6f), tb.H1[uk], S_L, D_L);
    if (doublet)
      tavelox::peaks::Axial_Asym_PVoigt_Points(g_work.X, shape2, tb.Q[uk], tb.Eta2[uk], tb.H2[uk], S_L, D_L);
    Diffraction_Pattern_Type& c = t.Mono(slot);
    std::size_t j = 0;
    for (int i = 0; i < c.Npts && j < m; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      // This must be the same strict test that run_fit used to collect the points; otherwise j
      // would drift and shapes and background would land on the wrong abscissas.
      if (!(c.X[ui] > start && c.X[ui] < end)) continue;
      // The background is added to each curve, so the peaks are drawn standing on the fitted
      // background line instead of on zero.
      c.Y[ui] = tb.I1[uk] * shape[j] + tb.Point_Background[j];
      if (doublet) c.Y[ui] += tb.I2[uk] * shape2[j];
      ++j;
    }
  }
  // Raised but not lowered: a table that already holds more profiles keeps its count.
  t.nperfiles = std::max(t.nperfiles, nsel + 1);
  r.curves = nsel;
  // The observed, calculated and curve intensities side by side.
  r.curves_file = "pelan_obscalc.xyy";
  if (tio::open_unit(kCurvesUnit, r.curves_file, tio::OpenMode::Write) != 0) {
    r.unwritten.push_back("ERROR opening the file: " + r.curves_file);
    return;
  }
  const Diffraction_Pattern_Type& p1 = t.Mono(1);
  for (int i = 0; i < p1.Npts; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    std::string line = tio::fmt_f(p1.X[ui], 12, 4) + tio::fmt_f(p1.Y[ui], 12, 2) + tio::fmt_f(p1.Ycalc[ui], 12, 2);
    for (int k = 0; k < nsel; ++k) line += tio::fmt_f(t.Mono(k + 2).Y[ui], 12, 2);
    tio::write_record(kCurvesUnit, line);
  }
  if (tio::close_unit(kCurvesUnit) != 0) r.unwritten.push_back("ERROR writing the file: " + r.curves_file);
}

// ---------------------------------------------------------------------------
// The frame of both runs.

void close_listing(Peak_Fit_Run_Result& r) {
  // Record writes to the listing are not checked one by one, so a write error is reported when the
  // unit is closed.
  if (tio::close_unit(kListingUnit) != 0) r.unwritten.push_back("ERROR writing the file: " + r.listing_file);
}

// Prepares the parameter vector and the points, runs the minimiser, and then either restores the
// vector and returns early or passes the result on to the report, the files, the pattern and the
// fit data. The caller must have filled the vector first: globals, background heights and used
// peaks. A file that cannot be written goes into r.unwritten and does not undo the fit.
Peak_Fit_Run_Result run_fit(Kind kind, std::string_view file_name, const Continue_Question& ask) {
  Peak_Fit_Run_Result r;
  Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  lsq::LSQ_Fit_Controls_Type& lc = Peak_Fit_Conditions();
  lsq::LSQ_Parameter_Vector_Type& s = Peak_Fit_State();
  Profile_Table_Type& table = Profile_Table();
  Diffraction_Pattern_Type& pat = table.Mono(1);
  const int nb = std::clamp(fd.Nbac, 0, kMaxFitBackground);
  // The clamped count is stored back because the listing and the report loop over fd.Nbac
  // directly.
  fd.Nbac = nb;

  // Step 1.
  lc.converged = false;
  lc.corr_threshold = 70;
  lc.tolerance = 1.0e-5f;
  const int nsel = count_used_peaks();
  r.nsel = nsel;
  const float start = fd.Fit_Start.X, end = fd.Fit_End.X;
  // A line of a .pik file stays the file's after the run moved its ends
  // (step 3) and fitted its heights, so that a repeated set-up keeps it.
  const bool file_line = Is_Pik_Background_Line();
  // Step 3.
  if (nb >= 1) {
    // The end points are moved onto the range limits, so that the fitted points lie between
    // background nodes. With a single point both assignments hit the same entry; the model takes
    // one point as a flat line, so its position has no effect on the background.
    Background_Points().Position[0] = start;
    Background_Points().Position[static_cast<std::size_t>(nb - 1)] = end;
  }
  const std::string base = Pik_Base_Name(file_name);
  const std::string title(tio::trim(pat.Title.view()));
  r.listing_file = base + "_pf.out";
  // A listing that cannot be opened is noted for the caller and does not stop the fit.
  const bool listing = tio::open_unit(kListingUnit, r.listing_file, tio::OpenMode::Write) == 0;
  if (!listing) r.unwritten.push_back("ERROR opening the file: " + r.listing_file);
  if (kind == Kind::CW)
    cw_listing_head(title, nsel);
  else
    tof_listing_head(title, nsel);
  // Step 7.
  s.n_par = std::min(n_globals(kind) + nb + per_peak(kind) * nsel, lsq::LSQ_Max_Params);
  s.compact_codes = false;
  if (kind == Kind::CW) {
    // Without a second line the ratio has no effect to fit, so it is set to zero and its code
    // cleared; otherwise a free parameter with a zero derivative would enter the fit.
    if (fd.Doublet == 0 || fd.Doublet == 2) s.values[0] = 0.0f, s.codes[0] = 0;
    // Step 8.
    CW_Model().Use_Asymmetry = s.values[1] + s.values[2] >= 1.0e-5f;
    // A D_L of 1.0e-5 or less counts as absent: the one-parameter form is chosen and the value set
    // to exactly zero. With S_L = 0.02 and D_L = 0 asymmetry is on in its one-parameter form; with
    // both zero it is off.
    CW_Model().One_Parameter_Asymmetry = s.values[2] <= 1.0e-5f;
    if (CW_Model().One_Parameter_Asymmetry) s.values[2] = 0.0f;
    tavelox::peaks::Init_Gauss_Legendre_Points();
  }
  int refined = 0;
  for (int i = 0; i < s.n_par; ++i)
    if (s.codes[static_cast<std::size_t>(i)] != 0) ++refined;
  // Counted after the ratio may have been fixed above, so that it agrees with the number of
  // Jacobian columns built below.
  lc.n_free = refined;
  listing_parameters(kind, nsel);

  // Steps 10 to 12: the points strictly inside the range.
  Work& w = g_work;
  w.X.clear(), w.Yobs.clear(), w.Sig.clear(), w.W.clear(), w.Ycalc.clear();
  const bool have_sigma = pat.Sigma_Set && pat.Sigma.size() >= static_cast<std::size_t>(pat.Npts);
  for (int i = 0; i < pat.Npts; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const float x = pat.X[ui];
    // Points on the limits themselves are left out. The curve of step 21 and the peak curves
    // repeat this test, so a change here has to be made there as well.
    if (!(x > start && x < end)) continue;
    const float y = pat.Y[ui];
    float var = have_sigma ? pat.Sigma[ui] : 0.0f;
    // Sigma holds variances. A missing, zero, negative or non-finite one is replaced by the
    // intensity, at least 1: a count of 400 gets variance 400, sigma 20 and weight 0.0025, and a
    // count of 0 gets sigma 1 instead of a division by zero.
    if (!(var > 0.0f) || !std::isfinite(var)) var = std::max(std::abs(y), 1.0f);
    w.X.push_back(x);
    w.Yobs.push_back(y);
    w.Sig.push_back(std::sqrt(var));
    w.W.push_back(1.0f / var);
  }
  const int m = static_cast<int>(w.X.size());
  r.m = m;
  w.Ycalc.assign(w.X.size(), 0.0f);
  // Sized before the first model call, since the model stores the background of point i here and
  // does not enlarge the vector.
  if (kind == Kind::CW) CW_Model().Point_Background.assign(w.X.size(), 0.0f);

  // The callback's copy and the map between parameters and Jacobian columns.
  w.copy = s;
  // The two maps are inverse to each other. With codes 0, 1, 0, 1 the columns are -1, 0, -1, 1 and
  // the parameters by column are 1, 3.
  w.free_col.assign(static_cast<std::size_t>(s.n_par), -1);
  w.free_par.clear();
  for (int i = 0; i < s.n_par; ++i)
    if (s.codes[static_cast<std::size_t>(i)] != 0) {
      w.free_col[static_cast<std::size_t>(i)] = static_cast<int>(w.free_par.size());
      w.free_par.push_back(i);
    }
  std::vector<std::string>& info = r.info_lines;
  const lsq::LSQ_Model_Der callback = [&](int mm, int n, std::span<const float> x, std::span<float> fvec,
                                          tavelox::Matrix<float>& fjac, int& iflag) {
    lsq::LSQ_Parameter_Vector_Type& c = w.copy;
    // The minimiser passes just the free values; the fixed ones stay in the copy as they were
    // taken from the fit state.
    for (std::size_t k = 0; k < w.free_par.size() && k < x.size(); ++k)
      c.values[static_cast<std::size_t>(w.free_par[k])] = x[k];
    if (iflag == 1) {
      double sum = 0.0;
      for (int i = 0; i < mm; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        // Points are numbered from 1 and must start with the first one, because that call
        // refreshes the per-peak tables for the new trial values.
        model_point(kind, i + 1, w.X[ui], w.Ycalc[ui], c, false);
        fvec[ui] = (w.Yobs[ui] - w.Ycalc[ui]) / w.Sig[ui];
        sum += static_cast<double>(fvec[ui]) * fvec[ui];
      }
      // The reduced chi2 divides by points minus free parameters; the floor of 1 avoids a zero or
      // negative divisor when there are too few points.
      const auto chi2 = static_cast<float>(sum / std::max(mm - n, 1));
      // Trial steps that raise chi2 above the last one shown are not listed or counted, and
      // neither is a NaN, for which this comparison is false.
      if (chi2 <= w.last_shown) {
        ++lc.n_evals;
        info.emplace_back(tio::trim_right(
            tio::write("(A,I6,A,F16.6)", {" => Iteration number: ", lc.n_evals, "  Chi2=", chi2})));
        w.last_shown = chi2;
      }
    } else if (iflag == 2) {
      for (int i = 0; i < mm; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        model_point(kind, i + 1, w.X[ui], w.Ycalc[ui], c, true);
        std::span<float> row = fjac.row(ui);
        // The model names only the derivatives it has written, so the rest of the row has to be
        // cleared of the previous call's values.
        std::fill(row.begin(), row.end(), 0.0f);
        // The residual is (observed - calculated) / sigma, so its derivative is the model
        // derivative times -1 / sigma.
        const float inv = -1.0f / w.Sig[ui];
        for (int p : Model_Touched_Derivatives()) {
          // The touched list can name indices beyond the fitted vector and parameters that are
          // fixed; neither has a column.
          if (p >= static_cast<int>(w.free_col.size())) continue;
          const int col = w.free_col[static_cast<std::size_t>(p)];
          if (col >= 0) row[static_cast<std::size_t>(col)] = c.derivs[static_cast<std::size_t>(p)] * inv;
        }
      }
      ++lc.n_jac_evals;
    }
  };

  // Steps 13 and 14, with the state kept for a failure.
  const lsq::LSQ_Parameter_Vector_Type before = s;
  std::string message;
  float chi2 = 0.0f;
  lsq::LM_Der_State(callback, m, lc, s, chi2, false, message);
  // Failure has three signs: the error flag of the library, a message that begins with "Improper
  // input", and a chi2 that is not finite.
  bool failed = lsq::LSQ_Error || message.rfind("Improper input", 0) == 0 || !std::isfinite(chi2);
  if (!failed && !lc.converged) {
    float previous = 1.0e8f;
    // The large first value of previous lets the loop start. Each round asks the user and then
    // continues from the current values; it ends on a refusal, on convergence, on failure, or when
    // chi2 changes by no more than the tolerance. Without a question function the fit is not
    // continued.
    while (std::abs(previous - chi2) > lc.tolerance) {
      previous = chi2;
      if (!ask || !ask()) break;
      lsq::LM_Der_State(callback, m, lc, s, chi2, false, message);
      failed = lsq::LSQ_Error || !std::isfinite(chi2);
      if (failed || lc.converged) break;
    }
  }
  r.final_message = message;
  r.converged = lc.converged;
  r.chi2 = chi2;
  if (failed) {
    // Nothing changes but the listing, which says so.
    s = before;
    r.fit_failed = true;
    r.info_message = std::string(tio::trim_right(message)) + kEol + " => The fit failed: nothing was changed.";
    if (listing) {
      putf("(/,A)", {" => The fit failed: parameters, calculated profile and peak file are unchanged."});
      put(" => " + std::string(tio::trim_right(message)));
      close_listing(r);
    }
    // Step 3 has already moved the end points, so the note is renewed here too; otherwise the
    // file's line would no longer be recognised.
    if (file_line) Note_Pik_Background_Line();
    return r;
  }
  // The calculated points (and the per-peak tables) at the final values,
  // whatever point the minimiser evaluated last.
  {
    lsq::LSQ_Parameter_Vector_Type& c = w.copy;
    // All parameters are taken over, fixed ones included, and the points are calculated once more
    // from the first on. The tables and the background values left by this pass are what the
    // resolution list and the peak curves read.
    for (int i = 0; i < s.n_par; ++i) c.values[static_cast<std::size_t>(i)] = s.values[static_cast<std::size_t>(i)];
    for (int i = 0; i < m; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      model_point(kind, i + 1, w.X[ui], w.Ycalc[ui], c, false);
    }
  }
  // Step 15.
  const std::string chi_text = tio::write("(A,F15.5)", {" => Final   Chi2:", chi2});
  if (kind == Kind::CW) {
    r.info_message = std::string(tio::trim_right(message)) + kEol + chi_text;
  } else {
    // The first 26 characters of the message form one line and the text from the 31st on the next;
    // a message of 30 characters or fewer leaves the second line empty.
    const std::string head = message.substr(0, std::min<std::size_t>(26, message.size()));
    const std::string tail = message.size() > 30 ? std::string(tio::trim(message.substr(30))) : std::string();
    r.info_message = head + kEol + tail + kEol + chi_text;
  }
  if (r.info_message.size() > 256) r.info_message.resize(256);
  // Steps 17 to 19.
  report(kind, info);
  if (listing) {
    put(chi_text);
    // Must run before close_listing, because it writes to the same unit.
    lsq::Write_Marquardt_Final(chi2, 0.0f, m, w.X, w.Yobs, w.Ycalc, w.W, kListingUnit, lc, s);
    close_listing(r);
  }
  // Step 20 (constant wavelength): the resolution list.
  if (kind == Kind::CW && fd.Create_IRF) resolution_list(base, nsel, r);
  // Step 21: the calculated curve of the pattern.
  if (pat.Ycalc.size() < static_cast<std::size_t>(pat.Npts)) pat.Ycalc.assign(static_cast<std::size_t>(pat.Npts), 0.0f);
  pat.Ycalc_Set = true;
  pat.Ycalc_Allocated = true;
  {
    std::size_t j = 0;
    for (int i = 0; i < pat.Npts; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      const bool in = pat.X[ui] > start && pat.X[ui] < end && j < w.Ycalc.size();
      // Outside the range the calculated curve takes the observed value, so a difference plot
      // shows zero there. Inside, w.Ycalc is used up in the order in which it was collected.
      pat.Ycalc[ui] = in ? w.Ycalc[j++] : pat.Y[ui];
    }
  }
  // Step 22: plot scaling.
  if (m > 0) {
    const auto [ylo, yhi] = std::minmax_element(w.Yobs.begin(), w.Yobs.end());
    const auto [clo, chi] = std::minmax_element(w.Ycalc.begin(), w.Ycalc.end());
    const float top = std::max(*yhi, *chi), bottom = std::min(*ylo, *clo);
    // Heights are fractions of the span R. With data from 0 to 100, D is 14: the plot runs from
    // -30 to 105, the difference curve lies at -14 with a band of 14, and the markers go from 5.5
    // to 9.
    const float R = top - bottom, D = 0.14f * R;
    r.x_from = start, r.x_to = end;
    r.y_from = bottom - 0.3f * R;
    r.y_to = top + 0.05f * R;
    r.diff_level = bottom - D;
    r.diff_band = D;
    r.marker_low = D - 17.0f * D / 28.0f;
    r.marker_high = D - 10.0f * D / 28.0f;
  }
  table.PRF_Profile_Shown = true;
  table.ProfilePRFactive = 1;
  // Step 23: reflection markers, the arrays sized to the fitted peaks.
  PRF_Profile_Type& prf = table.Prf(1);
  prf.Nphases = 1;
  prf.Nref = nsel;
  const auto un = static_cast<std::size_t>(nsel);
  // The marker arrays are made exactly nsel long, which drops the reflections of an earlier fit.
  prf.Refl_Phase.assign(un, 1);
  prf.Refl_Pos.assign(un, 0.0f);
  prf.Refl_Label.assign(un, tx::FixedText<80>());
  prf.Refl_Code.assign(un, 0);
  prf.Refl_Kindex.assign(un, 0);
  const int g = n_globals(kind), pp = per_peak(kind);
  for (int k = 0; k < nsel; ++k) {
    prf.Refl_Pos[static_cast<std::size_t>(k)] = s.values[static_cast<std::size_t>(g + nb + pp * k)];
    prf.Refl_Label[static_cast<std::size_t>(k)] = tio::write("(A,I4)", {"Peak #", k + 1});
  }
  // Step 24: peak curves; the other loaded profiles stay.
  if (table.nperfiles < 1) table.nperfiles = 1;
  // Comes after step 21 because the curve file also prints the calculated profile of the pattern.
  if (kind == Kind::CW && fd.Plot_Individual_Peaks && nsel <= kMaxPeakCurves && nsel >= 1)
    peak_curves(nsel, start, end, r);
  // Step 26: results back into the fit data.
  if (kind == Kind::CW) {
    // Written back so that a repeated set-up starts from the refined values.
    fd.Ratio = s.values[0];
    fd.Asym[0] = s.values[1], fd.Asym[1] = s.values[2];
    for (std::size_t i = 0; i < 6; ++i) fd.Global_Par[i] = s.values[3 + i];
  } else {
    for (std::size_t i = 0; i < 6; ++i) fd.Global_Par[i] = s.values[i];
  }
  for (int j = 0; j < nb; ++j)
    Background_Points().Intensity[static_cast<std::size_t>(j)] = s.values[static_cast<std::size_t>(g + j)];
  if (nb >= 1) {
    fd.Fit_Start.Y = s.values[static_cast<std::size_t>(g)];
    fd.Fit_End.Y = s.values[static_cast<std::size_t>(g + nb - 1)];
  }
  // The note is a copy, so it must be renewed after the new heights are in the table and not
  // before.
  if (file_line) Note_Pik_Background_Line();
  int k = 0;
  for (int j = 0; j < std::clamp(fd.Npeak, 0, kMaxFitPeaks); ++j) {
    Fit_Peak_Type& p = fd.Fit_Peaks[static_cast<std::size_t>(j)];
    if (p.Use <= 0) continue;
    // k advances for used peaks alone, while j walks through all rows. With rows used, unused,
    // used, the third row takes the second peak of the vector, and the unused row keeps its old
    // values.
    const auto b = static_cast<std::size_t>(g + nb + pp * k++);
    p.Position = s.values[b];
    p.Intensity = s.values[b + 1];
    p.Shift_Width = s.values[b + 2];
    if (kind == Kind::CW) {
      p.Shift_Eta = s.values[b + 3];
    } else {
      p.Shift_Alpha = s.values[b + 3], p.Shift_Beta = s.values[b + 4], p.Shift_Eta = s.values[b + 5];
    }
  }
  // Step 27: the new peak file.
  const bool pik_written = kind == Kind::CW ? Write_PIK_File_CW(chi2, file_name, title, &r.pik_file)
                                            : Write_PIK_File_TOF(chi2, file_name, title, &r.pik_file);
  if (!pik_written) r.unwritten.push_back(Peak_Fit_Error_Text());
  r.show_background = kind == Kind::TOF;
  return r;
}

}  // namespace

Peak_Fit_Run_Result Run_2Theta_Fit(std::string_view file_name, const Continue_Question& ask) {
  return run_fit(Kind::CW, file_name, ask);
}

Peak_Fit_Run_Result Run_TOF_Fit(std::string_view file_name, const Continue_Question& ask) {
  return run_fit(Kind::TOF, file_name, ask);
}

void Set_Width_Targets(float eta, float fwhm, float hl) {
  // Shared state: a second conversion must not start between setting these and the end of the root
  // search that uses them.
  g_work.eta_target = eta;
  g_work.fwhm_target = fwhm;
  g_work.hl_fixed = hl;
}

float Eta_Ratio_Residual(float q) {
  // Zero where q = HL/H gives the wanted eta. The polynomial is 0 at q = 0 and 1 at q = 1, so an
  // eta between 0 and 1 has its root in that interval.
  return g_work.eta_target - (1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
}

float Gauss_Width_Residual(float HG) {
  const float HL = g_work.hl_fixed;
  const float s = std::pow(HG, 5.0f) + 2.69269f * std::pow(HG, 4.0f) * HL + 2.42843f * std::pow(HG, 3.0f) * HL * HL +
                  4.47163f * HG * HG * std::pow(HL, 3.0f) + 0.07842f * HG * std::pow(HL, 4.0f) + std::pow(HL, 5.0f);
  // H is the fifth root of the polynomial in HG and HL. The floor at zero keeps pow from returning
  // a NaN for a negative sum.
  return g_work.fwhm_target - std::pow(std::max(s, 0.0f), 0.2f);
}

// Brent's method: interpolation where it makes good progress, bisection otherwise. b is the best
// estimate, a the previous one, and c an end whose value has the opposite sign, so that the root
// lies between b and c. bracketed says whether the start values differ in sign, an end value of
// zero counting as yes; the search runs in either case. After 100 rounds the current b is
// returned.
float Find_Root_Brent(const std::function<float(float)>& f, float x1, float x2, float tol, bool& bracketed) {
  constexpr float kEps = 3.0e-8f;
  float a = x1, b = x2, c = x2, d = 0.0f, e = 0.0f;
  float fa = f(a), fb = f(b);
  bracketed = !((fa > 0.0f && fb > 0.0f) || (fa < 0.0f && fb < 0.0f));
  float fc = fb;
  for (int iter = 0; iter < 100; ++iter) {
    // When b and c have the same sign, c is replaced by a. In the first round fc equals fb, so
    // this also sets up c and the step lengths d and e.
    if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
      c = a, fc = fa;
      d = b - a, e = d;
    }
    // Swaps the points so that b has the smaller residual and remains the value to return.
    if (std::abs(fc) < std::abs(fb)) {
      a = b, b = c, c = a;
      fa = fb, fb = fc, fc = fa;
    }
    // Combines the relative precision of a float at b with half of the tolerance asked for; a step
    // shorter than this could leave b unchanged.
    const float tol1 = 2.0f * kEps * std::abs(b) + 0.5f * tol;
    const float xm = 0.5f * (c - b);
    if (tol1 > std::abs(xm) || std::abs(fb) < 3.0e-8f) return b;
    if (std::abs(e) >= tol1 && std::abs(fa) > std::abs(fb)) {
      const float s = fb / fa;
      float p = 0.0f, q = 0.0f;
      // With a and c equal there are just two distinct points, so a secant step is used; with
      // three, inverse quadratic interpolation.
      if (std::abs(a - c) < 3.0e-8f) {
        p = 2.0f * xm * s;
        q = 1.0f - s;
      } else {
        q = fa / fc;
        const float r = fb / fc;
        p = s * (2.0f * xm * q * (q - r) - (b - a) * (r - 1.0f));
        q = (q - 1.0f) * (r - 1.0f) * (s - 1.0f);
      }
      // The sign is moved into q so that p is not negative, which the test below relies on.
      if (p > 0.0f) q = -q;
      p = std::abs(p);
      // The interpolated step is taken only if it stays well inside the bracket and is less than
      // half of the step before last; otherwise the interval is halved.
      if (2.0f * p < std::min(3.0f * xm * q - std::abs(tol1 * q), std::abs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = xm, e = d;
      }
    } else {
      d = xm, e = d;
    }
    a = b, fa = fb;
    // The step is at least tol1 long, towards the middle of the bracket, so the search keeps
    // moving when the interpolated step becomes tiny.
    b += std::abs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = f(b);
  }
  return b;
}

bool TCH_Widths_From_PV(float H, float eta, float& HG, float& HL) {
  // Widths near zero and an eta outside 1.0e-6 to 1 are refused, and HG and HL are then left
  // unchanged.
  if (static_cast<double>(H) < 1.0e-6 || eta > 1.0f || eta < 1.0e-6f) return false;
  bool bracketed = false;
  Set_Width_Targets(eta, H, 0.0f);
  // Solved in two stages, as HL must be known before HG. For H = 0.2 and eta = 0.5776 the first
  // root is q = 0.5, so HL = 0.1, and the second gives HG of about 0.14.
  const float q = Find_Root_Brent(Eta_Ratio_Residual, 0.0f, 1.0f, 1.0e-6f, bracketed);
  HL = q * H;
  Set_Width_Targets(eta, H, HL);
  // The root lies between 0 and H: at HG = 0 the formula gives HL, which is not above H, and at HG
  // = H it gives at least H.
  HG = Find_Root_Brent(Gauss_Width_Residual, 0.0f, H, 1.0e-6f, bracketed);
  return true;
}

void Reset_Peak_Fit_Runs() {
  // Also brings last_shown back to its large start value and releases the point arrays of the last
  // run.
  g_work = Work{};
  Forget_Pik_Background_Line();
}

}  // namespace plot::profile_tools
