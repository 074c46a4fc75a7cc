// The current instrument and orientation: the instrument keyword file (read,
// written, updated in place with a backup), the two built-in instruments and
// the information block.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "foundations/core_ascii.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_geometry_internal.h"

namespace tavelox::rawdata {

namespace detail {
// Keeps one current instrument and its orientation for each thread and moves them between memory
// and a keyword file. Reading fills the instrument line by line and, once the whole file is
// through, passes the matrix to Set_Current_UB_Matrix, which the built-in instruments and the file
// update use too. The writer puts out the same keywords in an order the reader can take back, or a
// block meant for people. Updating a file needs an instrument that is already set, saves a backup
// first and changes memory last. Errors are reported through set_error with Numor_Error.
void reset_detectors() noexcept;
}

using namespace geom;

namespace {

// set tells that an instrument was loaded; whether there is a usable matrix is told separately by
// orient.Orient_Set.
struct Instrument_State {
  Instrm_Definition_Type instrm;
  Orientation_Type orient;
  bool set = false;
};

Instrument_State& st() noexcept {
  // thread_local: an instrument read in one thread does not appear in another. The references
  // handed out by Current_Instrm and Current_Orient point into this object, so later reads and
  // resets show through them.
  static thread_local Instrument_State s;
  return s;
}

constexpr Mat3<float> kIdentity{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

std::string upper(std::string_view s) {
  std::string r(s);
  // ASCII letters only, so the locale has no influence on keywords.
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string_view trim_left(std::string_view s) {
  const auto p = s.find_first_not_of(" \t");
  return p == std::string_view::npos ? std::string_view{} : s.substr(p);
}
// Also drops a trailing carriage return, so lines with Windows ends compare like others. The
// result is a view into the argument and must not outlive it.
std::string_view trim(std::string_view s) {
  s = trim_left(s);
  const auto p = s.find_last_not_of(" \t\r");
  return p == std::string_view::npos ? std::string_view{} : s.substr(0, p + 1);
}

// Blank- or comma-separated words.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  // A run of separators counts as one, so "1,,2" gives two words, and trailing separators add no
  // empty word.
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t' || s[i] == '\r')) ++i;
    const std::size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != ',' && s[i] != '\t' && s[i] != '\r') ++i;
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

// A line as the reader sees it: first 120 characters, left-adjusted; empty
// for blank and comment lines.
std::string_view content(std::string_view line) {
  // The cut comes before the trimming, so leading blanks use up part of the 120 characters.
  line = trim(line.substr(0, std::min<std::size_t>(line.size(), 120)));
  if (line.empty() || line[0] == '!' || line[0] == '#') return {};
  return line;
}

// Keyword (capitals) and value of a content line.
void split(std::string_view line, std::string& key, std::string_view& value) {
  // A line holding just a keyword has no separator: the whole line becomes the key and the value
  // is empty.
  const auto p = line.find_first_of(" \t");
  key = upper(line.substr(0, p));
  value = p == std::string_view::npos ? std::string_view{} : trim_left(line.substr(p + 1));
}

struct Reader {
  std::vector<std::string> lines;
  std::size_t next = 0;  // index of the next line to read
  std::string name;
  int line_no() const { return static_cast<int>(next); }
  // Returns false so that it can end a bool function directly; Read_Current_Instrm discards the
  // value with a cast to void.
  bool fail(std::string_view suffix) {
    set_error(Numor_Error, Numor_Error_Text, "Error in file: ", name, suffix, ", line ", line_no());
    return false;
  }
  // n reals from the following lines: a row starts on a fresh line and goes on
  // to the next when a line holds fewer numbers. Data lines are read whole,
  // not cut at 120 characters like keyword lines: the writer puts a detector
  // row on one line, 8 characters a pixel (256 for 32 pixels).
  bool row(std::size_t n, std::vector<double>& out) {
    out.clear();
    while (out.size() < n) {
      if (next >= lines.size()) return false;
      // These lines do not pass through content(), so comment lines are not skipped inside a
      // block. Blank lines add no words and do no harm.
      const std::string_view l = trim(lines[next]);
      ++next;
      for (std::string_view w : words(l)) {
        // Surplus numbers on the last line are dropped, since the following row begins on a new
        // line.
        if (out.size() == n) break;
        const auto v = textio::parse_double(w);
        if (!v) return false;
        out.push_back(*v);
      }
    }
    return true;
  }
};

// Takes the first n numbers of a keyword's own line and ignores further words. After a false
// return, out may be partly filled.
bool reals(std::string_view value, std::size_t n, std::vector<double>& out) {
  out.clear();
  const auto w = words(value);
  if (w.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = textio::parse_double(w[i]);
    if (!v) return false;
    out.push_back(*v);
  }
  return true;
}

std::optional<int> first_int(std::string_view value) {
  const auto w = words(value);
  if (w.empty()) return std::nullopt;
  return textio::parse_int(w[0]);
}

// Motor lines: name, minimum, maximum, offset.
template <std::size_t N>
bool motors(Reader& r, int count, std::array<FixedText<12>, N>& names, std::array<std::array<float, 2>, N>& limits,
            std::array<float, N>& offsets) {
  // count must not exceed N; the reader makes sure of it by refusing larger NUM_ANG and NUM_DISP
  // values. Motors stored before a bad line keep their new values.
  for (int i = 0; i < count; ++i) {
    if (r.next >= r.lines.size()) return false;
    const auto w = words(trim(r.lines[r.next]));
    ++r.next;
    // The name has to be a single word: in "Gamma 2.0 175.0 0.0" words 1 to 3 are the minimum,
    // maximum and offset.
    if (w.size() < 4) return false;
    double v[3] = {};
    for (int k = 0; k < 3; ++k) {
      const auto p = textio::parse_double(w[static_cast<std::size_t>(k) + 1]);
      if (!p) return false;
      v[k] = *p;
    }
    const auto k = static_cast<std::size_t>(i);
    names[k] = w[0];
    limits[k] = {static_cast<float>(v[0]), static_cast<float>(v[1])};
    offsets[k] = static_cast<float>(v[2]);
  }
  return true;
}

// An empty file gives true with no lines; false means that the file could not be opened.
bool read_lines(std::string_view file_name, std::vector<std::string>& lines) {
  std::ifstream in{std::string(file_name), std::ios::binary};
  if (!in) return false;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return true;
}

void fill_alphas(Instrm_Definition_Type& ins, int nh, int nv) {
  // Efficiency 1 for each pixel. Negative counts are taken as 0 before the conversion to an
  // unsigned size, which would otherwise turn them into huge ones.
  ins.Det_Alphas.assign(static_cast<std::size_t>(std::max(nh, 0)), static_cast<std::size_t>(std::max(nv, 0)), 1.0f);
}

}  // namespace

const Instrm_Definition_Type& Current_Instrm() noexcept { return st().instrm; }
const Orientation_Type& Current_Orient() noexcept { return st().orient; }
bool Current_Instrm_Set() noexcept { return st().set; }

// Clears the calling thread's instrument and orientation, then the detectors.
void Reset_Rawdata_Geometry() {
  st() = {};
  detail::reset_detectors();
}

// Stores setting * ub, so Orientation_Type::UB already contains the setting, and callers must pass
// the matrix without it. A missing setting counts as the identity. On a singular product the
// previous orientation stays in force.
void Set_Current_UB_Matrix(float wave, const Mat3<float>& ub, const std::optional<Mat3<float>>& setting) {
  const Mat3<float> s = setting ? *setting : kIdentity;
  const M3 m = mul(to_d(s), to_d(ub));
  // Singular against the matrix's own scale: |det| over the product of the
  // column lengths (1 for orthogonal columns, 0 for dependent ones).
  double scale = 1.0;
  for (int j = 0; j < 3; ++j) scale *= std::sqrt(m[0][j] * m[0][j] + m[1][j] * m[1][j] + m[2][j] * m[2][j]);
  const double d = det(m);
  // Comparing with the scale keeps small but sound matrices: diag(0.1, 0.1, 0.1) has a determinant
  // of 0.001 and a scale of 0.001, ratio 1. Written as !(scale > 0.0), the test also catches NaN.
  if (!(scale > 0.0) || !std::isfinite(d) || std::fabs(d) < 1.0e-5 * scale) {
    set_error(Numor_Error, Numor_Error_Text, "Singular UB or Setting Matrix");
    return;
  }
  Orientation_Type& o = st().orient;
  o.Setting = s;
  o.Wave = wave;
  o.UB = to_f(m);
  o.UB_Inv = to_f(inverse(m));
  o.Orient_Set = true;
}

// Values go straight into the current instrument as their lines are read, so an early return
// leaves those already stored in place. The set flag is raised at the very end.
void Read_Current_Instrm(std::string_view file_name) {
  Reader r;
  r.name = std::string(trim(file_name));
  if (!read_lines(file_name, r.lines)) {
    set_error(Numor_Error, Numor_Error_Text, "Error opening the file: ", r.name);
    return;
  }
  Instrm_Definition_Type& ins = st().instrm;
  // These fields restart from fixed values. Others, such as the names or the detector distance,
  // keep what the instrument held before if the file does not mention them.
  ins.Det_Offset = {};
  for (auto& l : ins.Ang_Limits) l = {};
  for (auto& l : ins.Disp_Limits) l = {};
  ins.E1 = {1.0f, 0.0f, 0.0f};
  ins.E2 = {0.0f, 1.0f, 0.0f};
  ins.E3 = {0.0f, 0.0f, 1.0f};
  ins.Lambda_Min = ins.Lambda_Max = 0.5f;
  bool ub_given = false, setting_given = false, alphas_read = false, wave_set = false;
  // 32 by 32 pixels apply until a DIM_XY line is read. The motor counts start at 0 so that a
  // limits block without its count line before it can be recognised.
  int n_ang = 0, n_disp = 0, nh = 32, nv = 32;
  double file_wave = 0.0;
  Mat3<float> ub{};
  std::vector<double> v;
  while (r.next < r.lines.size()) {
    const std::string_view line = content(r.lines[r.next]);
    // Advanced before the keyword is handled: block readers then start on the following line, and
    // fail() names the current one.
    ++r.next;
    if (line.empty()) continue;
    std::string key;
    std::string_view value;
    split(line, key, value);
    if (key == "INFO") {
      ins.Info = value;
    } else if (key == "NAME") {
      ins.Name = value;
    } else if (key == "GEOM") {
      // Code and description share one 15-character field: the description
      // is what of those 15 characters follows the code.
      value = value.substr(0, std::min<std::size_t>(value.size(), 15));
      const auto w = words(value);
      const auto code = w.empty() ? std::nullopt : textio::parse_int(w[0]);
      if (!code) return void(r.fail(", reading the geometry code"));
      ins.Geom_Code = *code;
      // "GEOM 2 4C-Diff High-Chi" is cut to "2 4C-Diff High-", so the code is 2 and the
      // description "4C-Diff High-".
      const auto p = value.find_first_of(" \t,");
      ins.Geom = p == std::string_view::npos ? std::string_view{} : trim_left(value.substr(p + 1));
    } else if (key == "BLFR") {
      ins.BL_Frame = value;
    } else if (key == "DIST_UNITS") {
      ins.Dist_Units = value;
    } else if (key == "ANGL_UNITS") {
      ins.Angl_Units = value;
    } else if (key == "DET_TYPE") {
      ins.Det_Type = value;
      // 2 holds unless the text names another value: "Flat_rect ipsd 1" gives 1. The search is
      // case-sensitive, and Det_Type keeps the whole text including the ipsd part.
      ins.Ipsd = 2;
      const auto p = value.find("ipsd");
      if (p != std::string_view::npos) {
        const auto n = first_int(value.substr(p + 4));
        if (!n) return void(r.fail(", reading the type of detector (ipsd)"));
        ins.Ipsd = *n;
      }
    } else if (key == "DIST_DET") {
      if (!reals(value, 1, v)) return void(r.fail(", reading the distance sample-detector"));
      ins.Dist_SDetr = static_cast<float>(v[0]);
    } else if (key == "WAVE") {
      if (!reals(value, 1, v)) return void(r.fail(", reading the wavelength"));
      // A single wavelength closes the range to one point. WAVE and WAVE_LIMITS write the same
      // fields, so the later line in the file wins.
      ins.Lambda_Min = ins.Lambda_Max = static_cast<float>(v[0]);
      file_wave = v[0];
      wave_set = true;
    } else if (key == "WAVE_LIMITS") {
      if (!reals(value, 2, v)) return void(r.fail(", reading the wavelength limits"));
      ins.Lambda_Min = static_cast<float>(v[0]);
      ins.Lambda_Max = static_cast<float>(v[1]);
      // The centre of the range stands in for the wavelength of the matrix: limits 0.7 and 5.5
      // give 3.1.
      file_wave = 0.5 * (v[0] + v[1]);
      wave_set = true;
    } else if (key == "DIM_XY") {
      const auto w = words(value);
      std::optional<double> a, b;
      std::optional<int> c, d;
      // With fewer than four words the optionals stay empty and the check below reports the line.
      if (w.size() >= 4) {
        a = textio::parse_double(w[0]);
        b = textio::parse_double(w[1]);
        c = textio::parse_int(w[2]);
        d = textio::parse_int(w[3]);
      }
      if (!a || !b || !c || !d) return void(r.fail(", reading the dimensions of the detector"));
      // The efficiency map is allocated from these counts: bound them first.
      if (std::int64_t{std::max(*c, 0)} * std::max(*d, 0) > kMaxNumorCells)
        return void(r.fail(", reading the dimensions of the detector (too many pixels)"));
      ins.Horiz_Size = static_cast<float>(*a);
      ins.Vert_Size = static_cast<float>(*b);
      ins.Horiz_Pxel = nh = *c;
      ins.Vert_Pxel = nv = *d;
    } else if (key == "GAPS_DET") {
      if (!reals(value, 2, v)) return void(r.fail(", reading the gaps between anodes and between cathodes"));
      ins.Anode_Gap = static_cast<float>(v[0]);
      ins.Cathode_Gap = static_cast<float>(v[1]);
    } else if (key == "UBMAT") {
      // The matrix waits in a local variable, since WAVE and SETTING lines may still follow it.
      for (int i = 0; i < 3; ++i) {
        if (!r.row(3, v)) return void(r.fail(", reading the UB-matrix"));
        for (int j = 0; j < 3; ++j)
          ub[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
              static_cast<float>(v[static_cast<std::size_t>(j)]);
      }
      ub_given = true;
    } else if (key == "SETTING") {
      if (!reals(value, 9, v)) return void(r.fail(", reading the setting vectors"));
      for (std::size_t i = 0; i < 3; ++i) {
        // Nine numbers on the keyword's line, vector after vector: the first three are E1, the
        // next E2, the last E3.
        ins.E1[i] = static_cast<float>(v[i]);
        ins.E2[i] = static_cast<float>(v[3 + i]);
        ins.E3[i] = static_cast<float>(v[6 + i]);
      }
      setting_given = true;
    } else if (key == "NUM_ANG" || key == "NUM_DISP") {
      const bool ang = key == "NUM_ANG";
      const auto n = first_int(value);
      // A count that cannot be read leaves the instrument's present count in use. The upper limit
      // protects the fixed-size motor arrays filled by motors().
      if (n) {
        const int limit = ang ? kMaxAngularMotors : kMaxDisplacementMotors;
        if (*n > limit) {
          set_error(Numor_Error, Numor_Error_Text, "Error in file: ", r.name, ", ", key, " ", *n, " above ", limit,
                    ", line ", r.line_no());
          return;
        }
        (ang ? ins.Number_Ang : ins.Number_Disp) = *n;
      }
      (ang ? n_ang : n_disp) = ang ? ins.Number_Ang : ins.Number_Disp;
    } else if (key == "ANG_LIMITS") {
      // The count has to come first in the file, because it tells how many of the following lines
      // belong to this block.
      if (n_ang == 0) return void(r.fail(", Number of angular motors missing!"));
      if (n_ang > 0 && !motors(r, n_ang, ins.Ang_Names, ins.Ang_Limits, ins.Ang_Offsets))
        return void(r.fail(", reading the angular limits"));
    } else if (key == "DISP_LIMITS") {
      if (n_disp == 0) return void(r.fail(", Number of displacement motors missing!"));
      if (n_disp > 0 && !motors(r, n_disp, ins.Disp_Names, ins.Disp_Limits, ins.Disp_Offsets))
        return void(r.fail(", reading the displacement limits"));
    } else if (key == "DET_OFF") {
      if (!reals(value, 3, v)) return void(r.fail(", reading the detector offsets"));
      for (std::size_t i = 0; i < 3; ++i) ins.Det_Offset[i] = static_cast<float>(v[i]);
    } else if (key == "DET_ALPHAS") {
      // h counts horizontal and w vertical pixels. Each file row holds the h values of one
      // vertical index j, so DIM_XY has to precede this block unless the detector is 32 by 32.
      const int h = std::max(nh, 0), w = std::max(nv, 0);
      fill_alphas(ins, h, w);
      for (int j = 0; j < w; ++j) {
        if (!r.row(static_cast<std::size_t>(h), v)) return void(r.fail(", reading the efficiency of 2D-detector"));
        for (int i = 0; i < h; ++i)
          ins.Det_Alphas(static_cast<std::size_t>(i), static_cast<std::size_t>(j)) =
              static_cast<float>(v[static_cast<std::size_t>(i)]);
      }
      alphas_read = true;
    }
  }
  if (ub_given) {
    // Without a wavelength in the file the range's centre (0.5 after the reset) is used.
    const double wave = wave_set ? file_wave : 0.5 * (ins.Lambda_Min + ins.Lambda_Max);
    // E1, E2 and E3 become the columns of the setting matrix. write_keyword_form and
    // Update_Current_Instrm_File arrange them the same way, and the three must agree.
    const Mat3<float> s{
        {{ins.E1[0], ins.E2[0], ins.E3[0]}, {ins.E1[1], ins.E2[1], ins.E3[1]}, {ins.E1[2], ins.E2[2], ins.E3[2]}}};
    Set_Current_UB_Matrix(static_cast<float>(wave), ub, setting_given ? std::optional<Mat3<float>>(s) : std::nullopt);
  }
  // Without a map in the file, a non-Laue instrument gets efficiency 1 throughout.
  if (!alphas_read && ins.Geom.view().find("Laue") == std::string_view::npos) fill_alphas(ins, nh, nv);
  st().set = true;
}

// Loads one of two complete built-in instruments; wave_limits is used for the Laue one alone.
void Set_Default_Instrm(bool laue, const std::optional<std::array<float, 2>>& wave_limits) {
  Instrm_Definition_Type& ins = st().instrm;
  ins.Det_Offset = {};
  ins.Disp_Offsets = {};
  for (auto& l : ins.Disp_Limits) l = {};
  for (auto& l : ins.Ang_Limits) l = {};
  for (auto& n : ins.Disp_Names) n = "";
  for (auto& n : ins.Ang_Names) n = "";
  ins.E1 = {1.0f, 0.0f, 0.0f};
  ins.E2 = {0.0f, 1.0f, 0.0f};
  ins.E3 = {0.0f, 0.0f, 1.0f};
  ins.Info = laue ? "Default Laue diffractrometer" : "Default 4-cercles diffractrometer";
  ins.Name = laue ? "LaueDiff" : "4C-Diff";
  ins.Geom = laue ? "Laue" : "4C-Diff High-Chi, Eulerian cradle";
  ins.Geom_Code = laue ? 3 : 2;
  ins.BL_Frame = "z-up";
  ins.Dist_Units = "mm";
  ins.Angl_Units = "deg";
  ins.Det_Type = "Flat_rect";
  ins.Ipsd = 2;
  ins.Dist_SDetr = 488.0f;
  if (laue) {
    ins.Lambda_Min = wave_limits ? (*wave_limits)[0] : 0.7f;
    ins.Lambda_Max = wave_limits ? (*wave_limits)[1] : 5.5f;
  }
  // Sizes are in mm and match the pixel counts below: 256 / 2560 and 198 / 1980 give 0.1 mm pixels
  // for Laue, 64 / 32 gives 2 mm for the four-circle detector.
  ins.Horiz_Size = laue ? 256.0f : 64.0f;
  ins.Vert_Size = laue ? 198.0f : 64.0f;
  ins.Anode_Gap = ins.Cathode_Gap = laue ? 0.0f : 2.0f;
  ins.Horiz_Pxel = laue ? 2560 : 32;
  ins.Vert_Pxel = laue ? 1980 : 32;
  ins.Number_Ang = 4;
  ins.Ang_Names[0] = laue ? "Gamma" : "2Theta";
  ins.Ang_Limits[0] = {2.0f, laue ? 175.0f : 130.0f};
  ins.Ang_Names[1] = "Omega";
  ins.Ang_Limits[1] = {1.0f, 49.0f};
  ins.Ang_Names[2] = "Chi";
  ins.Ang_Limits[2] = {77.0f, 202.0f};
  ins.Ang_Names[3] = "Phi";
  ins.Ang_Limits[3] = {-180.0f, 180.0f};
  ins.Number_Disp = 0;
  // Has to follow the pixel counts, from which the map gets its size.
  fill_alphas(ins, ins.Horiz_Pxel, ins.Vert_Pxel);
  const Mat3<float> ub{{{-0.0989455f, 0.0045075f, -0.1588914f},
                        {0.0671905f, -0.1487497f, -0.0460609f},
                        {-0.1005396f, -0.0642365f, 0.0607861f}}};
  // Passed without a setting, which agrees with the unit vectors put into E1, E2 and E3 above.
  Set_Current_UB_Matrix(laue ? 2.0f : 0.71f, ub);
  st().set = true;
}

// ---- Writing

namespace {

using textio::fmt_f;
using textio::fmt_i;

std::string f3(const Vec3<float>& v, int w, int d) {
  std::string s;
  // No separator is added, so the width w has to leave a blank in front of each number; the reader
  // splits at blanks.
  for (float x : v) s += fmt_f(x, w, d);
  return s;
}

bool is_laue(const Instrm_Definition_Type& ins) { return ins.Geom.view().find("Laue") != std::string_view::npos; }

// The order of the lines matters to the reader: DIM_XY comes before DET_ALPHAS, and the motor
// counts come before their limits.
void write_keyword_form(int u) {
  const Instrm_Definition_Type& ins = st().instrm;
  const Orientation_Type& o = st().orient;
  auto w = [u](const std::string& s) { textio::write_record(u, s); };
  w("INFO " + std::string(ins.Info.view()));
  w("NAME " + std::string(ins.Name.view()));
  // The reader keeps 15 characters of code and description together: one
  // blank after the code keeps a description read from a file whole, and a
  // "Laue" in it with it.
  w("GEOM " + fmt_i(ins.Geom_Code, 3) + " " + std::string(ins.Geom.view()));
  w("BLFR " + std::string(ins.BL_Frame.view()));
  w("DIST_UNITS " + std::string(ins.Dist_Units.view()));
  w("ANGL_UNITS " + std::string(ins.Angl_Units.view()));
  // A type text read from a file already carries its ipsd part.
  if (ins.Det_Type.view().find("ipsd") != std::string_view::npos)
    w("DET_TYPE " + std::string(ins.Det_Type.trimmed()));
  else
    w("DET_TYPE " + std::string(ins.Det_Type.trimmed()) + " ipsd " + fmt_i(ins.Ipsd, 3));
  w("DIST_DET " + fmt_f(ins.Dist_SDetr, 8, 3));
  w("DIM_XY " + fmt_f(ins.Horiz_Size, 8, 3) + fmt_f(ins.Vert_Size, 8, 3) + fmt_i(ins.Horiz_Pxel, 5) +
    fmt_i(ins.Vert_Pxel, 5));
  w("GAPS_DET " + fmt_f(ins.Anode_Gap, 8, 4) + fmt_f(ins.Cathode_Gap, 8, 4));
  w("WAVE " + fmt_f(o.Wave, 8, 5));
  // Written after WAVE, because the reader lets the later of the two lines set the wavelength
  // range.
  if (is_laue(ins)) {
    w("WAVE_LIMITS " + fmt_f(ins.Lambda_Min, 8, 3) + fmt_f(ins.Lambda_Max, 8, 3));
  } else {
    // The reader applies the SETTING line's matrix to the rows read: write
    // the matrix before it, with that matrix as the line shows it.
    M3 e{};
    const Vec3<float>* cols[3] = {&ins.E1, &ins.E2, &ins.E3};
    // Each component goes through its printed form with one decimal: 0.26 is shown as 0.3, and 0.3
    // is what the reader will multiply with. Using the exact value here would change the matrix on
    // the next read.
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        e[i][j] = textio::parse_double(fmt_f((*cols[j])[static_cast<std::size_t>(i)], 6, 1)).value_or(0.0);
    // A singular rounded matrix cannot be inverted, so the stored UB is then written undivided.
    if (det(e) == 0.0) e = to_d(kIdentity);
    // The stored UB is e * ub, so the inverse from the left recovers the rows the reader expects.
    // Without an orientation a zero matrix is written.
    const M3 ub = o.Orient_Set ? mul(inverse(e), to_d(o.UB)) : M3{};
    w("UBMAT");
    for (int i = 0; i < 3; ++i) {
      std::string s;
      for (int j = 0; j < 3; ++j) s += fmt_f(static_cast<float>(ub[i][j]), 14, 9);
      w(s);
    }
  }
  w("SETTING " + f3(ins.E1, 6, 1) + f3(ins.E2, 6, 1) + f3(ins.E3, 6, 1));
  w("NUM_ANG  " + fmt_i(ins.Number_Ang, 4));
  w("NUM_DISP " + fmt_i(ins.Number_Disp, 4));
  auto motor = [](const FixedText<12>& n, const std::array<float, 2>& l, float off, int wl, int dl, int wo, int dof,
                  int blanks) {
    return std::string(static_cast<std::size_t>(blanks), ' ') + std::string(n.view()) + fmt_f(l[0], wl, dl) +
           fmt_f(l[1], wl, dl) + fmt_f(off, wo, dof);
  };
  // Limits only for motors there are: the reader refuses an ANG_LIMITS
  // block after NUM_ANG 0, as it does a DISP_LIMITS block after NUM_DISP 0.
  if (ins.Number_Ang > 0) {
    w("ANG_LIMITS");
    // Number_Ang is capped by the array size before it is used as a loop bound.
    for (int i = 0; i < std::min(ins.Number_Ang, kMaxAngularMotors); ++i) {
      const auto k = static_cast<std::size_t>(i);
      w(motor(ins.Ang_Names[k], ins.Ang_Limits[k], ins.Ang_Offsets[k], 8, 2, 10, 4, 6));
    }
  }
  if (ins.Number_Disp > 0) {
    w("DISP_LIMITS");
    for (int i = 0; i < std::min(ins.Number_Disp, kMaxDisplacementMotors); ++i) {
      const auto k = static_cast<std::size_t>(i);
      w(motor(ins.Disp_Names[k], ins.Disp_Limits[k], ins.Disp_Offsets[k], 8, 2, 10, 4, 6));
    }
  }
  w("DET_OFF " + f3(ins.Det_Offset, 10, 4));
  // The map of the detector's pixels: a map read before DIM_XY set the pixel
  // counts is larger than them, and its block over the pixels is written.
  const auto nh = static_cast<std::size_t>(std::max(ins.Horiz_Pxel, 0));
  const auto nv = static_cast<std::size_t>(std::max(ins.Vert_Pxel, 0));
  // The map is left out for Laue instruments, for more than 512 pixels in either direction, and
  // when it is smaller than the pixel counts, which would make the loop below read outside it.
  if (!is_laue(ins) && ins.Horiz_Pxel <= 512 && ins.Vert_Pxel <= 512 && nh > 0 && nv > 0 &&
      ins.Det_Alphas.rows() >= nh && ins.Det_Alphas.cols() >= nv) {
    w("DET_ALPHAS");
    // One line per vertical index with the horizontal index running along it, as the DET_ALPHAS
    // branch of the reader takes it.
    for (std::size_t j = 0; j < nv; ++j) {
      std::string s;
      for (std::size_t i = 0; i < nh; ++i) s += fmt_f(ins.Det_Alphas(i, j), 8, 4);
      w(s);
    }
  }
}

// Listing for people with aligned labels and units; the reader does not understand these labels.
// Motor names, limits and offsets appear just when there are such motors.
void write_information(int u) {
  const Instrm_Definition_Type& ins = st().instrm;
  const Orientation_Type& o = st().orient;
  auto w = [u](const std::string& s) { textio::write_record(u, s); };
  const std::string dash = " ---------------------------------------------------------------------------";
  const std::string units = " " + std::string(ins.Dist_Units.view());
  w(dash);
  w(" ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---");
  w(dash);
  w(" ");
  w("        INFO: " + std::string(ins.Info.view()));
  w("        NAME: " + std::string(ins.Name.view()));
  w("        GEOM: " + std::string(ins.Geom.view()));
  w("    BL_FRAME: " + std::string(ins.BL_Frame.view()));
  w("  DIST_UNITS: " + std::string(ins.Dist_Units.view()));
  w("  ANGL_UNITS: " + std::string(ins.Angl_Units.view()));
  w("    DET_TYPE: " + std::string(ins.Det_Type.view()));
  w("  DIST_SDETR: " + fmt_f(ins.Dist_SDetr, 8, 3) + units);
  if (is_laue(ins)) {
    w("  LAMBDA_MIN: " + fmt_f(ins.Lambda_Min, 8, 3) + " Angstroms");
    w("  LAMBDA_MAX: " + fmt_f(ins.Lambda_Max, 8, 3) + " Angstroms");
  }
  w("  HORIZ_SIZE: " + fmt_f(ins.Horiz_Size, 8, 3) + units);
  w("   VERT_SIZE: " + fmt_f(ins.Vert_Size, 8, 3) + units);
  w("   ANODE_GAP: " + fmt_f(ins.Anode_Gap, 8, 3) + units);
  w(" CATHODE_GAP: " + fmt_f(ins.Cathode_Gap, 8, 3) + units);
  w("  HORIZ_PXEL: " + fmt_i(ins.Horiz_Pxel, 5));
  w("   VERT_PXEL: " + fmt_i(ins.Vert_Pxel, 5));
  auto motor = [](const FixedText<12>& n, const std::array<float, 2>& l, float off) {
    return std::string(9, ' ') + std::string(n.view()) + fmt_f(l[0], 9, 3) + fmt_f(l[1], 9, 3) + fmt_f(off, 9, 3);
  };
  if (ins.Number_Ang > 0) {
    w("  NUMBER_ANG: " + fmt_i(ins.Number_Ang, 5));
    w("  Names of Angular Motors, Limits (Min-Max) and Offsets:   ");
    for (int i = 0; i < std::min(ins.Number_Ang, kMaxAngularMotors); ++i) {
      const auto k = static_cast<std::size_t>(i);
      w(motor(ins.Ang_Names[k], ins.Ang_Limits[k], ins.Ang_Offsets[k]));
    }
  }
  if (ins.Number_Disp > 0) {
    w("  NUMBER_DISP: " + fmt_i(ins.Number_Disp, 5));
    w("  Names of Displacement Motors, Limits (Min-Max) and Offsets:   ");
    for (int i = 0; i < std::min(ins.Number_Disp, kMaxDisplacementMotors); ++i) {
      const auto k = static_cast<std::size_t>(i);
      w(motor(ins.Disp_Names[k], ins.Disp_Limits[k], ins.Disp_Offsets[k]));
    }
  }
  w("  DET_OFFSET: " + f3(ins.Det_Offset, 8, 2));
  w("   e1_COMPNT: " + f3(ins.E1, 8, 3));
  w("   e2_COMPNT: " + f3(ins.E2, 8, 3));
  w("   e3_COMPNT: " + f3(ins.E3, 8, 3));
  w(" ");
  w("       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX");
  w(dash);
  w(" ");
  // Row i of UB and row i of its inverse share a line.
  for (std::size_t i = 0; i < 3; ++i) w("  " + f3(o.UB[i], 11, 6) + std::string(8, ' ') + f3(o.UB_Inv[i], 11, 5));
  w(" ");
  // A Laue instrument shows its wavelength range further up instead of one value.
  if (!is_laue(ins)) w("  WAVELENGTH:" + fmt_f(o.Wave, 8, 4) + " angstroms");
}

}  // namespace

void Write_Current_Instrm(int unit, bool file_form) {
  if (file_form)
    write_keyword_form(unit);
  else
    write_information(unit);
}

// Replaces the wavelength and the three matrix rows and keeps the other lines as they are. ub is
// the matrix before the setting is applied, as it stands in the file. The steps run from check to
// backup to file to memory, so a failure up to the file write leaves the orientation in memory
// unchanged.
void Update_Current_Instrm_File(std::string_view file_name, const Mat3<float>& ub, float wave) {
  const std::string name(trim(file_name));
  if (!st().set) {
    set_error(Numor_Error, Numor_Error_Text, " Current Instrument not set! (call subroutine: Read_Current_Instrm) ");
    return;
  }
  std::string original;
  {
    std::ifstream in{std::string(file_name), std::ios::binary};
    if (!in) {
      set_error(Numor_Error, Numor_Error_Text, "Error opening the file: ", name, " => ZERO lines found!");
      return;
    }
    try {
      original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
      // A folder opens, but its first read fails and the stream buffer throws.
      set_error(Numor_Error, Numor_Error_Text, "Error opening the file: ", name, " => ZERO lines found!");
      return;
    }
  }
  // Lines of any length, with their own line ends kept apart.
  std::vector<std::string> lines;
  std::size_t b = 0;
  // "a\nb" and "a\nb\n" both give two lines; the final line end is looked up again in original
  // when the text is joined. A carriage return stays at the end of its line.
  while (b < original.size()) {
    const auto e = original.find('\n', b);
    lines.push_back(original.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  if (lines.empty()) {
    set_error(Numor_Error, Numor_Error_Text, "Error opening the file: ", name, " => ZERO lines found!");
    return;
  }
  // lines.size() stands for "not found". The first WAVE and the first UBMAT line are the ones
  // replaced, and the loop stops once it has both.
  std::size_t wave_line = lines.size(), ub_line = lines.size();
  for (std::size_t i = 0; i < lines.size() && (wave_line == lines.size() || ub_line == lines.size()); ++i) {
    const std::string_view c = content(lines[i]);
    if (c.empty()) continue;
    std::string key;
    std::string_view value;
    split(c, key, value);
    if (key == "WAVE" && wave_line == lines.size()) wave_line = i;
    if (key == "UBMAT" && ub_line == lines.size()) ub_line = i;
  }
  // The third row sits at ub_line + 3, which must be a valid index: in a file of 10 lines, UBMAT
  // at index 6 has rows 7 to 9, while index 7 is refused.
  if (wave_line == lines.size() || ub_line == lines.size() || ub_line + 3 >= lines.size()) {
    set_error(Numor_Error, Numor_Error_Text, "Error updating the file: ", name,
              " => no WAVE line, or no UBMAT line with three rows after it");
    return;
  }
  const std::string bak = std::string(file_name) + ".bak";
  {
    std::ofstream out(bak, std::ios::binary | std::ios::trunc);
    out << original;
    // Closing before the test brings out errors that appear when buffered data reaches the disk.
    // Without a good backup the file itself is not touched.
    out.close();
    if (!out) {
      set_error(Numor_Error, Numor_Error_Text, "Error opening the backup file: ", name, ".bak");
      return;
    }
  }
  auto cr = [](const std::string& l) { return !l.empty() && l.back() == '\r' ? std::string("\r") : std::string(); };
  {
    std::string& l = lines[wave_line];
    // Indentation and keyword stay as typed, and the rest of the line is replaced. With wave =
    // 0.71, "  WAVE 0.84" becomes "  WAVE" followed by a blank and 0.71000 in ten columns, plus
    // the carriage return if there was one.
    const auto k = l.find_first_not_of(" \t");
    const auto end = l.find_first_of(" \t\r", k);
    l = l.substr(0, end == std::string::npos ? l.size() : end) + " " + fmt_f(wave, 10, 5) + cr(l);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    // The three lines directly after UBMAT are overwritten whole, with one matrix row on each.
    std::string& l = lines[ub_line + 1 + i];
    std::string row;
    for (std::size_t j = 0; j < 3; ++j) row += fmt_f(ub[i][j], 12, 7);
    l = row + cr(l);
  }
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    // The last line gets a line end just when the original text had one.
    if (i + 1 < lines.size() || (!original.empty() && original.back() == '\n')) text += '\n';
  }
  if (!platform::os::write_file_whole(file_name, text)) {
    set_error(Numor_Error, Numor_Error_Text, "Error updating the file: ", name);
    return;
  }
  const Instrm_Definition_Type& ins = st().instrm;
  // With the setting passed along, memory ends up with setting * ub, the same product that reading
  // the updated file forms.
  const Mat3<float> s{
      {{ins.E1[0], ins.E2[0], ins.E3[0]}, {ins.E1[1], ins.E2[1], ins.E3[1]}, {ins.E1[2], ins.E2[2], ins.E3[2]}}};
  Set_Current_UB_Matrix(wave, ub, s);
}

}  // namespace tavelox::rawdata
