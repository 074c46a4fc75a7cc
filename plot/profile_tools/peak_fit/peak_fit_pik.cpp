// The .pik reader, its line reader, the two writers and their file names.
#include "plot/profile_tools/peak_fit/peak_fit_pik.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "foundations/core_intrinsics.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "plot/profile_tools/search/profile_search.h"

namespace plot::profile_tools {

namespace tio = tavelox::textio;

namespace {

// The cut is made before leading blanks are removed, so blanks at the start of a record count
// towards these characters.
constexpr std::size_t kPikLineLength = 150;

// Lets the reader refuse a line that holds a NaN or an infinity, which would otherwise spread
// through the range tests and the fit.
bool all_finite(std::initializer_list<float> v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// Keeps a running line count beside the reads from kPikUnit, so that a message can name the record
// where reading stopped. It neither opens nor closes the unit: Load_PIK_File does both around it.
class Pik_Reader {
 public:
  explicit Pik_Reader(std::string_view name) : name_(tio::trim(name)) {}

  bool next(std::string& line) { return Read_Next_Pik_Line(kPikUnit, line, line_); }

  // The message of the reader, then where it stopped.
  void fail(std::string_view message, std::string_view line_text = {}) {
    std::string text(message);
    if (!line_text.empty()) text += std::string(tio::trim(line_text));
    text += " (file " + name_ + ", line " + std::to_string(line_) + ")";
    Set_Peak_Fit_Error(text);
  }

  // Returned by reference because Load_PIK_File reads the header record without next() and has to
  // add that line to the count itself.
  int& line_number() { return line_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int line_ = 0;
};

// value, flag
bool read_value_flag(std::string_view line, float& value, int& flag) {
  float v = 0.0f;
  int f = 0;
  // Both numbers go into locals first, so a line that fails leaves the caller's value and flag as
  // they were.
  if (tio::read_list(line, {&v, &f}) != 0 || !std::isfinite(v)) return false;
  value = v, flag = f;
  return true;
}

// Reads what follows the header record, in file order, straight into the shared fit data and
// conditions. When it returns false the message is set and the data may be half replaced, so the
// caller must put its copies back.
bool read_body(Pik_Reader& r, bool cw, std::string& line) {
  Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  tavelox::lsq::LSQ_Fit_Controls_Type& lc = Peak_Fit_Conditions();

  // Step 4: the twelve values of line 3. The counts are kept within the
  // tables at once, so a file that fails later leaves no count beyond them.
  int raw_nbac = 0, raw_npeak = 0;
  {
    float start = 0, end = 0, percent = 0;
    int nbac = 0, npeak = 0, ncyc = 0, ignored1 = 0, doublet = 0, ignored2 = 0, weight = 0, corr = 0, constr = 0;
    // The list read has to deliver all twelve values; the two ignored integers are read to keep
    // the later ones in their places.
    if (!r.next(line) || tio::read_list(line, {&start, &end, &nbac, &npeak, &ncyc, &ignored1, &doublet, &ignored2,
                                                &weight, &corr, &constr, &percent}) != 0 ||
        !all_finite({start, end, percent})) {
      r.fail(" => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc ! ");
      return false;
    }
    if (nbac < 0 || npeak < 0) {
      r.fail(" => Error: negative number of background points or peaks ! ");
      return false;
    }
    fd.Fit_Start.X = start, fd.Fit_End.X = end;
    // The raw counts are kept because the stored ones are clamped: a file announcing 150
    // background points leaves Nbac at 120, and only raw_nbac still shows that it must be refused
    // after the wavelength line.
    raw_nbac = nbac, raw_npeak = npeak;
    fd.Nbac = std::min(nbac, kMaxPikBackground);
    fd.Npeak = std::min(npeak, kMaxFitPeaks);
    lc.max_evals = ncyc;
    fd.Doublet = doublet;
    lc.weight_mode = weight;
    // A threshold of 0 or less in the file means the default of 50; a value such as 80 is taken as
    // it stands.
    lc.corr_threshold = corr < 1 ? 50 : corr;
    if (constr != 0) lc.limit_shifts = true;
    lc.max_change_pct = percent;
  }
  // Step 5: wavelengths or d-to-TOF.
  if (!r.next(line)) {
    r.fail(" => Error at reading: Lambda1,Lambda2 or d2tof ! ");
    return false;
  }
  if (cw) {
    float l1 = 0, l2 = 0;
    if (tio::read_list(line, {&l1, &l2}) != 0 || !all_finite({l1, l2})) {
      r.fail(" => Error at reading: Lambda1,Lambda2 or d2tof ! ");
      return false;
    }
    fd.Lambda1 = l1, fd.Lambda2 = l2;
  } else {
    float d = 0;
    if (tio::read_list(line, {&d}) != 0 || !std::isfinite(d)) {
      r.fail(" => Error at reading: Lambda1,Lambda2 or d2tof ! ");
      return false;
    }
    fd.d2tof = d;
  }
  // Step 6, and the peak table's own limit.
  if (raw_nbac > kMaxPikBackground) {
    r.fail(" => Error: too many background parameters ! ");
    return false;
  }
  if (raw_npeak > kMaxFitPeaks) {
    r.fail(" => Error: too many peaks (at most 300) ! ");
    return false;
  }
  // Step 7: ratio and asymmetry.
  if (cw) {
    // At the end of the file next() leaves line empty, so the message then carries just its own
    // text and the position, without a quoted line.
    if (!r.next(line) || !read_value_flag(line, fd.Ratio, fd.Ratio_Flag)) {
      r.fail(" => Error at reading Ka2/Ka1 ratio: ", line);
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      const auto u = static_cast<std::size_t>(i);
      if (!r.next(line) || !read_value_flag(line, fd.Asym[u], fd.Asym_Flags[u])) {
        r.fail(" => Error at reading asymmetry parameter: ", line);
        return false;
      }
    }
  }
  // Step 8.
  for (std::size_t i = 0; i < 6; ++i) {
    // Both layouts have six of these, but their meaning follows the kind: U, V, W, Z, Eta0 and X
    // for constant wavelength; alpha, beta, Sig-2, Sig-1, Sig-0 and eta for time of flight. The
    // writers put them out in the same order.
    if (!r.next(line) || !read_value_flag(line, fd.Global_Par[i], fd.Global_Flags[i])) {
      r.fail(" => Error at reading global parameter: ", line);
      return false;
    }
  }
  // Step 9.
  auto& bp = Background_Points();
  // Nbac is already clamped here, so the indices stay inside the mark table and the flag array.
  for (int i = 0; i < fd.Nbac; ++i) {
    const auto u = static_cast<std::size_t>(i);
    float pos = 0, val = 0;
    int flag = 0;
    if (!r.next(line) || tio::read_list(line, {&pos, &val, &flag}) != 0 || !all_finite({pos, val})) {
      r.fail(" => Error at reading background parameter: ", line);
      return false;
    }
    bp.Position[u] = pos, bp.Intensity[u] = val;
    fd.Bkg_Flags[u] = flag;
  }
  // Step 10.
  N_Background_Points() = fd.Nbac;
  if (fd.Nbac >= 1) {
    // The range is widened to the end points of the background: a file range of 10 to 90 with
    // background points from 8 to 95 becomes 8 to 95. This has to come before the peak lines,
    // whose positions are tested against the widened range.
    fd.Fit_Start.X = std::min(fd.Fit_Start.X, bp.Position[0]);
    fd.Fit_End.X = std::max(fd.Fit_End.X, bp.Position[static_cast<std::size_t>(fd.Nbac - 1)]);
  }
  // Step 11.
  for (int j = 0; j < fd.Npeak; ++j) {
    Fit_Peak_Type& p = fd.Fit_Peaks[static_cast<std::size_t>(j)];
    bool ok = r.next(line);
    if (ok && cw) {
      // Values and flags are read into local arrays and moved to the peak only when the whole line
      // is good. The time-of-flight branch has six of each, with alpha and beta shifts between the
      // width and eta shifts.
      std::array<float, 4> v{};
      std::array<int, 4> f{};
      ok = tio::read_list(line, {&v[0], &v[1], &v[2], &v[3], &f[0], &f[1], &f[2], &f[3]}) == 0 &&
           all_finite({v[0], v[1], v[2], v[3]});
      if (ok) {
        p.Position = v[0], p.Intensity = v[1], p.Shift_Width = v[2], p.Shift_Eta = v[3];
        for (std::size_t q = 0; q < 4; ++q) p.Flags[q] = f[q];
      }
    } else if (ok) {
      std::array<float, 6> v{};
      std::array<int, 6> f{};
      ok = tio::read_list(line, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &f[0], &f[1], &f[2], &f[3], &f[4],
                                 &f[5]}) == 0 &&
           all_finite({v[0], v[1], v[2], v[3], v[4], v[5]});
      if (ok) {
        p.Position = v[0], p.Intensity = v[1], p.Shift_Width = v[2];
        p.Shift_Alpha = v[3], p.Shift_Beta = v[4], p.Shift_Eta = v[5];
        for (std::size_t q = 0; q < 6; ++q) p.Flags[q] = f[q];
      }
    }
    if (!ok) {
      r.fail(" => Error at reading peak parameter: ", line);
      return false;
    }
    // No fitted point lies beyond the range, so a peak there (a typing slip
    // like 128.41 for 28.41) would be refined with nothing depending on it.
    const float lo = std::min(fd.Fit_Start.X, fd.Fit_End.X), hi = std::max(fd.Fit_Start.X, fd.Fit_End.X);
    if (!(p.Position >= lo && p.Position <= hi)) {
      r.fail(" => Error: peak outside the fit range " + std::string(tio::trim(tio::fmt_f(lo, 14, 4))) + " to " +
                 std::string(tio::trim(tio::fmt_f(hi, 14, 4))) + ": ",
             line);
      return false;
    }
    p.Use = 1;
  }
  // Set last, when nothing can fail any more; that is why Load_PIK_File keeps no copy of the
  // number of found peaks.
  N_Found_Peaks() = fd.Npeak;
  fd.Intensities_From_File = true;
  return true;
}

// The background line the last file read (or a fit on it) left.
struct Noted_Background_Line {
  // -1 means that no line is noted. 0 is different: it is a noted line without points, which still
  // matches an empty mark table.
  int n = -1;
  std::array<float, kMaxPikBackground> position{}, intensity{};
};
Noted_Background_Line g_noted_line;

// Pads to four digits for the file name: 255 gives "0255", while -5 and 12000 fall outside the
// range and are written plainly.
std::string four_digits(int v) { return v >= 0 && v <= 9999 ? tio::fmt_i(v, 4, 4) : std::to_string(v); }

// The used peaks of the vector, in order: the parameter index (0-based) of
// the first value of each.
int used_peak_count() {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  int n = 0;
  for (int j = 0; j < std::clamp(fd.Npeak, 0, kMaxFitPeaks); ++j)
    if (fd.Fit_Peaks[static_cast<std::size_t>(j)].Use > 0) ++n;
  return n;
}

bool open_for_writing(const std::string& name) {
  // One unit serves reading and writing, so a .pik file must be closed before the next one is
  // opened.
  if (tio::open_unit(kPikUnit, name, tio::OpenMode::Write) != 0) {
    Set_Peak_Fit_Error("ERROR opening the file: " + name);
    return false;
  }
  return true;
}

bool close_written(const std::string& name) {
  // put() drops the result of its writes, so a record that could not be written shows up here,
  // when the close fails.
  if (tio::close_unit(kPikUnit) != 0) {
    Set_Peak_Fit_Error("ERROR writing the file: " + name);
    return false;
  }
  return true;
}

void put(std::string_view text) { tio::write_record(kPikUnit, text); }

std::string header_values(int w) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  const tavelox::lsq::LSQ_Fit_Controls_Type& lc = Peak_Fit_Conditions();
  std::string s = tio::fmt_f(fd.Fit_Start.X, w, 4) + tio::fmt_f(fd.Fit_End.X, w, 4);
  // The order is that of the twelve values read_body expects. Used peaks are counted instead of
  // taking Npeak, because the writers print one line per used peak and the reader relies on the
  // count. The percentage is rounded to an integer, so 12.6 is written as 13.
  for (int v : {fd.Nbac, used_peak_count(), lc.max_evals, 0, 0, 0, lc.weight_mode, lc.corr_threshold,
                lc.limit_shifts ? 1 : 0, tavelox::nint(lc.max_change_pct)})
    s += tio::fmt_i(v, 6);
  return s;
}

// The index is 0-based and not checked; callers build it from the vector layout of the last run.
float value(int index0) { return Peak_Fit_State().values[static_cast<std::size_t>(index0)]; }
int code(int index0) { return Peak_Fit_State().codes[static_cast<std::size_t>(index0)]; }

void background_lines(int first0) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  // Positions come from the mark table, but heights and codes from the parameter vector, where the
  // background starts at first0 (9 for constant wavelength, 6 for time of flight).
  for (int i = 0; i < std::clamp(fd.Nbac, 0, kMaxFitBackground); ++i)
    put(tio::fmt_f(Background_Points().Position[static_cast<std::size_t>(i)], 14, 4) +
        tio::fmt_f(value(first0 + i), 14, 4) + tio::fmt_i(code(first0 + i), 6));
}

}  // namespace

bool Read_Next_Pik_Line(int unit, std::string& line, int& line_number) {
  std::string record;
  for (;;) {
    if (tio::read_record(unit, record) != 0) {
      line.clear();
      return false;
    }
    // Comment lines are counted as well, so the number in a message is the line an editor shows.
    ++line_number;
    if (record.size() > kPikLineLength) record.resize(kPikLineLength);
    const std::string_view l = tio::trim_left(record);
    if (!l.empty() && l[0] == '!') continue;
    // A blank line is not skipped: it comes back as empty text, and a caller expecting numbers
    // will then fail on it.
    line = std::string(l);
    return true;
  }
}

void Load_PIK_File(std::string_view file_name, bool& error) {
  Clear_Peak_Fit_Error();
  Pik_Reader r(file_name);
  if (tio::open_unit(kPikUnit, r.name(), tio::OpenMode::Read) != 0) {
    Set_Peak_Fit_Error("ERROR opening the file: " + r.name());
    error = true;
    return;
  }
  // What the reader replaces, put back when the file fails: a fit started
  // after a bad file then starts from the data of the last good one, not
  // from a mixture of both.
  const Peak_Fit_Data_Type data_before = Peak_Fit_Data();
  const tavelox::lsq::LSQ_Fit_Controls_Type conditions_before = Peak_Fit_Conditions();
  const Background_Points_Table points_before = Background_Points();
  const int npoints_before = N_Background_Points();
  std::string line;
  bool ok = true;
  // The title is the first line that is not a comment, so comment lines may stand above it.
  if (!r.next(line)) {
    r.fail("  => Error in pik input file at reading TITLE !");
    ok = false;
  }
  bool cw = false;
  if (ok) {
    std::string header;
    // Read directly and not with next(): the header line begins with "!" and would be skipped as a
    // comment, and with it the mark that tells the two layouts apart.
    if (tio::read_record(kPikUnit, header) != 0) {
      r.fail(" => End of pik-file at reading, title in file: " + r.name());
      ok = false;
    } else {
      ++r.line_number();
      cw = header.find("Ang_init") != std::string::npos;
    }
  }
  if (ok) ok = read_body(r, cw, line);
  // The unit is closed on both paths before the result is looked at, so a failed read does not
  // leave it open.
  tio::close_unit(kPikUnit);
  if (!ok) {
    Peak_Fit_Data() = data_before;
    Peak_Fit_Conditions() = conditions_before;
    Background_Points() = points_before;
    N_Background_Points() = npoints_before;
    error = true;
    return;
  }
  Note_Pik_Background_Line();
}

void Note_Pik_Background_Line() {
  Noted_Background_Line& l = g_noted_line;
  // Cleared first, so that a point count outside the table leaves the state "nothing noted" and
  // not the previous line.
  l = {};
  const int n = N_Background_Points();
  if (n < 0 || n > kMaxPikBackground) return;
  l.n = n;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    l.position[i] = Background_Points().Position[i];
    l.intensity[i] = Background_Points().Intensity[i];
  }
}

bool Is_Pik_Background_Line() {
  // The floats are compared exactly on purpose: the note is a plain copy, so any edit of a
  // position or height, however small, makes the line no longer the file's.
  const Noted_Background_Line& l = g_noted_line;
  if (l.n < 0 || N_Background_Points() != l.n) return false;
  for (std::size_t i = 0; i < static_cast<std::size_t>(l.n); ++i)
    if (Background_Points().Position[i] != l.position[i] || Background_Points().Intensity[i] != l.intensity[i])
      return false;
  return true;
}

void Forget_Pik_Background_Line() { g_noted_line = {}; }

std::string Pik_Base_Name(std::string_view data_file_name) {
  const std::string_view t = tio::trim_right(data_file_name);
  const std::size_t dot = tavelox::strings::Extension_Point(t);
  // "scan.dat" gives "scan", while ".dat" keeps its whole name because the base would be empty.
  if (dot == std::string_view::npos || dot == 0) return std::string(t);
  return std::string(t.substr(0, dot));
}

std::string CW_Pik_File_Name(std::string_view data_file_name) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  const int nb = std::clamp(fd.Nbac, 0, kMaxFitBackground);
  const float last = nb > 0 ? Background_Points().Position[static_cast<std::size_t>(nb - 1)] : 0.0f;
  // With a range of 10.5 to 120.25 and the last background point at 120.25, the factor is 10 and
  // the limits become 105 and 1202, so "scan.dat" gives "scan-0105-1202.pik". Existing files are
  // not looked for: another run over the same range gets the same name.
  const float factor = last > 180.0f ? 1.0f : 10.0f;
  // A limit beyond the integers (a position typed as 1e30) takes the
  // nearest one, and one that is no number 0, rather than an undefined cast.
  const auto scaled = [factor](float limit) {
    const double v = std::trunc(static_cast<double>(limit * factor));
    if (std::isnan(v)) return 0;
    // The clamp is done in double, which holds both integer limits exactly; a float would round
    // INT_MAX up to a value the cast cannot take.
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
  };
  const int a = scaled(fd.Fit_Start.X);
  const int b = scaled(fd.Fit_End.X);
  return Pik_Base_Name(data_file_name) + "-" + four_digits(a) + "-" + four_digits(b) + ".pik";
}

std::string TOF_Pik_File_Name(std::string_view data_file_name) {
  const std::string base = Pik_Base_Name(data_file_name);
  std::string name = base + ".pik";
  // Each pass tests the name built by the pass before: k = 1 tests base.pik and prepares _01, k =
  // 99 tests _98 and prepares _99, and k = 100 is reached only when _99 exists too.
  for (int k = 1; tio::file_exists(name); ++k) {
    if (k > 99) return "";
    name = base + "_" + tio::fmt_i(k, 2, 2) + ".pik";
  }
  return name;
}

bool Write_PIK_File_CW(float chi2, std::string_view data_file_name, std::string_view title, std::string* written) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  const std::string name = CW_Pik_File_Name(data_file_name);
  // The name is handed out before the file is opened, so the caller can report it even when
  // writing fails.
  if (written != nullptr) *written = name;
  if (!open_for_writing(name)) return false;
  put(tio::trim(title));
  // The reader recognises the constant-wavelength layout by "Ang_init" in this line; changing that
  // word would make written files read as time of flight.
  put("! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent");
  put(header_values(10));
  put(tio::fmt_f(fd.Lambda1, 12, 6) + tio::fmt_f(fd.Lambda2, 12, 6) + "  <=  Lambda1 & Lambda2");
  put("!  Global Profile Parameters:");
  static constexpr std::array<const char*, 9> kTexts = {
      " <= Kalph2/Kalph1 ratio  &  Flag ", " <= Asymmetry-1(S_L)     &    '  ", " <= Asymmetry-2(D_L)     &    '  ",
      " <= Parameter  U         &    '  ", " <= Parameter  V         &    '  ", " <= Parameter  W         &    '  ",
      " <= Parameter  Z         &    '  ", " <= Parameter Eta0       &    '  ", " <= Parameter  X         &    '  "};
  for (int i = 0; i < 9; ++i)
    put(tio::fmt_f(value(i), 14, 6) + "    " + tio::fmt_i(code(i), 2) + "     " + kTexts[static_cast<std::size_t>(i)]);
  put("!  Background Parameters:");
  put("!     2Theta        Background   Flag ");
  background_lines(9);
  put("!  Reflection Parameters:");
  put("!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags ");
  const int first = 9 + std::clamp(fd.Nbac, 0, kMaxFitBackground);
  for (int k = 0; k < used_peak_count(); ++k) {
    // Four parameters per peak follow the background. With 5 background points the first peak
    // starts at index 14 and the second at 18.
    const int b = first + 4 * k;
    put(tio::fmt_f(value(b), 14, 6) + tio::fmt_f(value(b + 1), 14, 3) + tio::fmt_f(value(b + 2), 14, 6) +
        tio::fmt_f(value(b + 3), 14, 6) + tio::fmt_i(code(b), 3) + tio::fmt_i(code(b + 1), 3) +
        tio::fmt_i(code(b + 2), 3) + tio::fmt_i(code(b + 3), 3));
  }
  put("!  Chi2 = " + tio::fmt_f(chi2, 14, 6));
  return close_written(name);
}

bool Write_PIK_File_TOF(float chi2, std::string_view data_file_name, std::string_view title, std::string* written) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  const std::string name = TOF_Pik_File_Name(data_file_name);
  if (written != nullptr) *written = name;
  // An empty name means that the base name and all its numbered variants exist; nothing is opened
  // then, so no earlier result is overwritten.
  if (name.empty()) {
    Set_Peak_Fit_Error("ERROR: no free peak file name left for " + Pik_Base_Name(data_file_name) + " (_01 .. _99)");
    return false;
  }
  if (!open_for_writing(name)) return false;
  put(tio::trim(title));
  put("!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ");
  put(header_values(15));
  put(tio::fmt_f(fd.d2tof, 14, 6) + "  <=  d to T.O.F. coefficient");
  put("!  Global Profile Parameters:");
  static constexpr std::array<const char*, 6> kTexts = {" <= Global-Alpha &  Flag ", " <= Global-Beta  &       ",
                                                        " <= Sig-2        &       ", " <= Sig-1        &       ",
                                                        " <= Sig-0        &       ", " <= Eta          &       "};
  for (int i = 0; i < 6; ++i)
    put(tio::fmt_f(value(i), 14, 4) + "    " + tio::fmt_i(code(i), 2) + "     " + kTexts[static_cast<std::size_t>(i)]);
  put("!  Background Parameters:");
  put("!       TOF        Background   Flag ");
  background_lines(6);
  put("!  Reflection Parameters:");
  put("!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta    Shift-eta   Flags");
  const int first = 6 + std::clamp(fd.Nbac, 0, kMaxFitBackground);
  for (int k = 0; k < used_peak_count(); ++k) {
    // Six parameters per peak: with 5 background points the peaks start at indices 11, 17, 23 and
    // so on, in the order the reader takes them back.
    const int b = first + 6 * k;
    std::string s;
    for (int q = 0; q < 6; ++q) s += tio::fmt_f(value(b + q), 14, 4);
    s += "  ";
    for (int q = 0; q < 6; ++q) s += tio::fmt_i(code(b + q), 2);
    put(s);
  }
  put("!  Chi2 = " + tio::fmt_g(chi2, 14, 6));
  return close_written(name);
}

}  // namespace plot::profile_tools
