// Reader of the visualiser's input file: a tvl structure file with the
// visualiser's keywords (TITLE, CELL, LAUE, RADIATION, D_MIN, WAVE, HKLFIL,
// REFFIL, DETSAMP, DIFGEOM, ELDFIL, ANGFIL and the psd_data block). The
// load is built in a copy of the job: the first failing keyword or file
// ends it with a message naming the file and line, and the job keeps what
// it held before, with Read_Error set.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "structure_factors/sfac.h"
#include "structure_io/structure_io.h"
#include "visualiser/visualiser.h"
#include "visualiser/visualiser_internal.h"

namespace tavelox::visualiser {

namespace {

using detail::lower;
using detail::split_words;
using detail::trim;

constexpr std::size_t kFileNameLength = 150;
constexpr std::size_t kTitleLength = 80;
constexpr std::size_t kDataLineLength = 80;

struct Key_Line {
  int line = 0;  // 1-based
  std::string rest;
};

// The first line from `from` (1-based) that is not blank or a comment and
// whose first word begins with the keyword (any case); the rest is the text
// after that word.
std::optional<Key_Line> find_key(const std::vector<std::string>& lines, int from, std::string_view key) {
  for (int i = std::max(from, 1); i <= static_cast<int>(lines.size()); ++i) {
    const std::string_view l = trim(lines[static_cast<std::size_t>(i - 1)]);
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    const auto end = l.find_first_of(" \t");
    const std::string word = lower(l.substr(0, end));
    if (word.compare(0, key.size(), key) != 0) continue;
    Key_Line k;
    k.line = i;
    k.rest = end == std::string_view::npos ? std::string() : std::string(trim(l.substr(end)));
    return k;
  }
  return std::nullopt;
}

// The leading numbers of a text: the words up to the first one that is no
// finite number, so that a comment or a unit after the values ('WAVE 0.7107
// ! Mo', 'DETSAMP 100 mm') does not hide them; count is their number.
std::vector<double> numbers_of(std::string_view text, int& count) {
  std::vector<double> v;
  for (auto w : split_words(text)) {
    const auto x = textio::parse_double(w);
    if (!x || !std::isfinite(*x)) break;
    v.push_back(*x);
  }
  count = static_cast<int>(v.size());
  return v;
}

// A line of a reflection file read as a record: its first word begins as a
// number (a sign, then a digit or a point and a digit).
bool starts_as_record(std::string_view line) {
  const auto w = split_words(line);
  if (w.empty()) return false;
  std::string_view f = w[0];
  if (!f.empty() && (f[0] == '+' || f[0] == '-')) f.remove_prefix(1);
  if (!f.empty() && f[0] == '.') f.remove_prefix(1);
  return !f.empty() && f[0] >= '0' && f[0] <= '9';
}

// A Miller index: a whole number in the range of int.
bool integral_index(double x) { return fits_int(x) && x == std::trunc(x); }

bool read_lines(const std::string& name, std::vector<std::string>& lines) {
  std::ifstream in(name);
  if (!in) return false;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return true;
}

class Load {
 public:
  Load(Visualiser_Job_Data& job, ED_Plane_Set& planes) : job_(job), planes_(planes) {}
  bool run();

 private:
  bool fail(std::string_view message, int line = 0, std::string_view file = {}) {
    std::string m(message);
    if (line > 0) m += " (file " + std::string(file.empty() ? job_.Input_File : file) + ", line " +
                       std::to_string(line) + ")";
    detail::add_error(m);
    return false;
  }
  std::string resolve(std::string_view name) const {
    std::string n(trim(name).substr(0, std::min(kFileNameLength, trim(name).size())));
    std::error_code ec;
    if (std::filesystem::exists(n, ec)) return n;
    const std::filesystem::path base = std::filesystem::path(job_.Input_File).parent_path();
    if (!base.empty() && std::filesystem::path(n).is_relative()) {
      const auto p = (base / n).string();
      if (std::filesystem::exists(p, ec)) return p;
    }
    return n;
  }
  static bool exists(const std::string& n) {
    std::error_code ec;
    return std::filesystem::is_regular_file(n, ec);
  }
  bool structure();
  bool cells();
  bool simple_keys();
  bool wavelength();
  void detector_block();
  bool reflection_file(int& last_count);
  bool structure_factors(int last_count);
  bool sfac_fail();
  int species_line(std::string_view text) const;
  bool observed_file();
  // integer: the value must also fit an int (else the message).
  bool single_number(std::string_view key, std::string_view message, double& value, bool& given,
                     bool integer = false);
  bool planes_file();
  bool angles_file();

  Visualiser_Job_Data& job_;
  ED_Plane_Set& planes_;
  std::vector<std::string> lines_;
};

bool Load::structure() {
  structure_io::File_Lines_Type fl;
  structure_io::Read_Structure_File(job_.Input_File, job_.Cell[0], job_.SpG, job_.Atoms, "TVL", std::nullopt,
                                    nullptr, &fl);
  lines_.clear();
  for (int i = 0; i < fl.Nlines && i < static_cast<int>(fl.Line.size()); ++i)
    lines_.push_back(fl.Line[static_cast<std::size_t>(i)].substr(0, 132));
  if (!structure_io::FileFormats_Error) return true;
  const std::string_view text = structure_io::FileFormats_Error_Text.trimmed();
  // A cell with a Laue class and no space group (an electron-diffraction
  // job) is a job of its own: the group stays blank and LAUE is read. The
  // structure reader has then read the cell but left the group and the
  // atoms as the job before had them; atoms need the group, so a file with
  // ATOM lines is refused at the first of them.
  constexpr std::string_view kNoGroup = "Problems reading the Space Group symbol/number";
  if (trim(text).substr(0, kNoGroup.size()) != kNoGroup || lines_.empty()) return fail(text);
  structure_io::Clear_Error_FileFormats();
  job_.SpG = {};
  job_.Atoms = {};
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto w = split_words(lines_[i]);
    if (!w.empty() && lower(w[0].substr(0, std::min<std::size_t>(4, w[0].size()))) == "atom")
      return fail("Atoms without a space group: SPGR, GEN or SYMM lines are needed", static_cast<int>(i + 1));
  }
  return true;
}

bool Load::cells() {
  job_.Num_Cells = 0;
  int pos = 1;
  while (true) {
    const auto k = find_key(lines_, pos, "cell");
    if (!k) break;
    int count = 0;
    const auto v = numbers_of(k->rest, count);
    if (count != 6) return fail("The number of items for defining the Cell Parameters is wrong", k->line);
    ++job_.Num_Cells;
    if (job_.Num_Cells >= 2) {
      auto& c = job_.Cell[static_cast<std::size_t>(job_.Num_Cells - 1)];
      cell::Set_Unit_Cell({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])},
                          {static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5])}, c);
      if (cell::Cell_Error) return fail("The Cell Parameters do not define a cell", k->line);
    }
    if (k->line >= static_cast<int>(lines_.size()) || job_.Num_Cells >= kMaxCells) break;
    pos = k->line + 1;
  }
  return true;
}

bool Load::simple_keys() {
  job_.Title.clear();
  if (const auto k = find_key(lines_, 1, "title")) job_.Title = k->rest.substr(0, std::min(kTitleLength, k->rest.size()));
  job_.Laue_Symbol.clear();
  if (job_.SpG.Laue_Class.trimmed().empty())
    if (const auto k = find_key(lines_, 1, "laue"))
      job_.Laue_Symbol = textio::trim_right(k->rest.substr(0, std::min<std::size_t>(5, k->rest.size())));
  job_.Radiation.clear();
  if (const auto k = find_key(lines_, 1, "radiation"))
    job_.Radiation = lower(k->rest.substr(0, std::min<std::size_t>(10, k->rest.size())));
  job_.D_Max = 50.0f;
  job_.D_Min = 1.0f;
  bool got = false;
  for (const char* key : {"d_min", "dmin"}) {
    if (got) break;
    if (const auto k = find_key(lines_, 1, key)) {
      int count = 0;
      const auto v = numbers_of(k->rest, count);
      if (count >= 1) {
        // Text that is no number keeps the default; a number must be
        // positive, as the view box is 1/D_MIN wide.
        if (!(v[0] > 0.0)) return fail("Error reading the Resolution", k->line);
        job_.D_Min = static_cast<float>(v[0]);
        got = true;
      }
    }
  }
  const float s = 1.0f / job_.D_Min;
  job_.Box_Min = {-s, -s, -s};
  job_.Box_Max = {s, s, s};
  return true;
}

bool Load::wavelength() {
  job_.Wavelength = 1.54056f;
  if (const auto k = find_key(lines_, 1, "wave")) {
    int count = 0;
    const auto v = numbers_of(k->rest, count);
    // A wavelength must be positive: the scattering vectors divide by it.
    if (count > 1 || (count == 1 && !(v[0] > 0.0))) return fail("Error reading the Wavelength", k->line);
    if (count == 1) {
      job_.Wavelength = static_cast<float>(v[0]);
      return true;
    }
  }
  if (const auto k = find_key(lines_, 1, "lambda")) {
    int count = 0;
    const auto v = numbers_of(k->rest, count);
    if (count >= 1 && !(v[0] > 0.0)) return fail("Error reading the Wavelength", k->line);
    if (count >= 1) job_.Wavelength = static_cast<float>(v[0]);
  }
  return true;
}

void Load::detector_block() {
  bool open = false;
  auto& d = job_.Detector;
  auto two_ints = [](std::string_view text, int& a, int& b) {
    const auto w = split_words(text);
    if (w.size() < 2) return false;
    const auto x = textio::parse_int(w[0]), y = textio::parse_int(w[1]);
    if (!x || !y) return false;
    a = *x;
    b = *y;
    return true;
  };
  for (const std::string& raw : lines_) {
    const std::string cut = raw.substr(0, std::min(kDataLineLength, raw.size()));
    const std::string l = lower(cut);
    const std::string_view t = textio::trim_right(l);
    if (t.empty() || l[0] == '!' || l[0] == '#' || trim(t).empty()) continue;
    if (!open) {
      if (t == "psd_data") {
        open = true;
        d = {};
        d.Given = true;
        d.Name = "KX5";
        d.Geometry.Distance = 764.0f;
        d.Geometry.Horiz_Pitch = 2.5f;
        d.Geometry.Vert_Pitch = 1.5625f;
        d.Geometry.Horiz_Pixels = 640;
        d.Geometry.Vert_Pixels = 256;
        d.Geometry.Kind = 3;
      }
      continue;
    }
    if (l.compare(0, 9, "name_inst") == 0) {
      d.Name = cut.size() > 9 ? std::string(textio::trim_right(cut.substr(9, 12))) : std::string();
    } else if (l.compare(0, 12, "nh_nv_pixels") == 0 ||
               (l.compare(0, 11, "pixel_mm_hv") == 0 && (l.size() <= 11 || l[11] == ' '))) {
      // Both lines give the pixel counts; an unreadable pair restores the defaults.
      const std::size_t from = l.compare(0, 12, "nh_nv_pixels") == 0 ? 12 : 11;
      int a = 0, b = 0;
      if (l.size() > from && two_ints(std::string_view(l).substr(from), a, b)) {
        d.Geometry.Horiz_Pixels = a;
        d.Geometry.Vert_Pixels = b;
      } else {
        d.Geometry.Horiz_Pixels = 640;
        d.Geometry.Vert_Pixels = 256;
      }
    }
  }
}

bool Load::reflection_file(int& last_count) {
  last_count = 0;
  // The load starts from the job of the file before: without a reflection
  // file of its own the new job has no reflections.
  job_.Reflections = {};
  job_.Hkl_File.clear();
  job_.Skipped_Reflection_Lines = 0;
  const auto k = find_key(lines_, 1, "hklfil");
  if (!k || trim(k->rest).empty()) return true;
  job_.Hkl_File = resolve(k->rest);
  if (!exists(job_.Hkl_File)) return fail("Reflection file not found. Please check it!", k->line);
  std::vector<std::string> lines;
  if (!read_lines(job_.Hkl_File, lines) || lines.empty())
    return fail("No lines could be read for " + job_.Hkl_File, k->line);
  reflections::Reflection_List_Type list;
  list.Ref.reserve(lines.size());
  int skipped = 0;
  int columns = 0;  // of the first record; every record must have as many
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& raw = lines[n];
    const int line = static_cast<int>(n + 1);
    const std::string_view l = std::string_view(raw).substr(0, std::min(kDataLineLength, raw.size()));
    // A blank, comment or header line (its first word no number) is no record.
    if (!starts_as_record(l)) {
      ++skipped;
      continue;
    }
    int count = 0;
    const auto v = numbers_of(l, count);
    // A line that begins as a record but is none (a number out of range or
    // unreadable, a column missing, indices that are no integers) is damaged:
    // taking part of it, or leaving it out, would change the data unseen.
    if ((count != 5 && count != 6) || !integral_index(v[0]) || !integral_index(v[1]) || !integral_index(v[2]))
      return fail("Damaged reflection record: h k l Fo sFo or h k l Fo Fc sFo expected", line, job_.Hkl_File);
    if (columns != 0 && count != columns)
      return fail(
          "Reflection records of " + std::to_string(columns) + " and " + std::to_string(count) + " columns in one file",
          line, job_.Hkl_File);
    columns = count;
    reflections::Reflection_Type r;
    r.H = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])};
    r.Fo = static_cast<float>(v[3]);
    if (count == 5) {
      r.SFo = static_cast<float>(v[4]);
    } else {
      r.Fc = static_cast<float>(v[4]);
      r.SFo = static_cast<float>(v[5]);
    }
    r.S = reflections::SinTheta_Over_Lambda_I(r.H, job_.Cell[0]);
    if (r.S <= 0.0f) {
      ++skipped;
      continue;
    }
    list.Ref.push_back(r);
    last_count = count;
  }
  list.NRef = static_cast<int>(list.Ref.size());
  job_.Skipped_Reflection_Lines = skipped;
  if (list.NRef == 0) return fail("No valid reflections information could be read for " + job_.Hkl_File, k->line);
  job_.Reflections = std::move(list);
  detail::add_line(" => Reflections read from " + job_.Hkl_File + ": " + std::to_string(job_.Reflections.NRef) +
                   ", lines skipped (no reflection): " + std::to_string(skipped));
  return true;
}

bool Load::structure_factors(int last_count) {
  if (job_.Atoms.Num_Atoms <= 0) return true;
  std::string code = "XRA";
  if (job_.Radiation.find("neu") != std::string::npos) code = "NUC";
  else if (job_.Radiation.find("elec") != std::string::npos) code = "ELE";
  using namespace structure_factors;
  Clear_Error_Sfac();
  if (last_count == 5) {
    Set_Form_Factor_Tables(job_.Atoms, code, code == "XRA" ? std::optional<float>(job_.Wavelength) : std::nullopt);
    if (Sfac_Error) return sfac_fail();
    for (auto& r : job_.Reflections.Ref) {
      float sf2 = 0.0f;
      Compute_SF_Of_Reflection("S", code.substr(0, 1), r.H, r.S * r.S, job_.Atoms, job_.SpG, sf2);
      r.Fc = sf2;  // the squared modulus |F|^2
    }
    if (Sfac_Error) return sfac_fail();
    return true;
  }
  // sin(theta)/lambda = 1/(2d): the reflections down to d = D_MIN.
  const float smax = 0.5f / job_.D_Min;
  long long n = reflections::Estimate_Num_Reflections(smax, job_.Cell[0].Cell_Volume, std::nullopt,
                                                      job_.SpG.Multiplicity);
  n *= std::max(1, job_.SpG.Centric_Code) * std::max(1, job_.SpG.Num_Reduced_Ops);
  n = std::clamp<long long>(n, 1, 5000000);
  int count = static_cast<int>(n);
  // A small D_MIN asks for millions of reflections and their tables, some
  // gigabytes: where the memory is not there the load fails with a message
  // (the window stays) rather than ending the program.
  try {
    reflections::Reflection_List_Type list;
    reflections::Generate_Reflection_List(job_.Cell[0], job_.SpG, 0.0001f, smax, count, list);
    job_.Reflections = std::move(list);
    Prepare_SF_Tables(job_.Reflections, job_.Atoms, job_.SpG, code);
    if (Sfac_Error) return sfac_fail();
    Compute_SF_Of_List(job_.Atoms, job_.SpG, job_.Reflections, code);
  } catch (const std::bad_alloc&) {
    job_.Reflections = {};
    std::ostringstream d_min;
    d_min << job_.D_Min;
    return fail("Not enough memory for the reflections up to D_MIN = " + d_min.str() + ": increase D_MIN");
  }
  if (Sfac_Error) return sfac_fail();
  return true;
}

bool Load::sfac_fail() {
  const std::string_view text = structure_factors::Sfac_Error_Text.trimmed();
  return fail(text, species_line(text));
}

// The structure-factor module names the species it does not know, not the
// atom: "The Species fe3+ was not found" (the species as written, X-rays and
// electrons) or "The Fermi Length of Species FE   was not found" (the
// element, neutrons). The line is that of the first atom of that species;
// 0 for any other message.
int Load::species_line(std::string_view text) const {
  constexpr std::string_view kHead = "Species ", kTail = " was not found";
  const auto head = text.find(kHead), tail = text.rfind(kTail);
  if (head == std::string_view::npos || tail == std::string_view::npos || tail < head + kHead.size()) return 0;
  const std::string symbol = lower(trim(text.substr(head + kHead.size(), tail - head - kHead.size())));
  const bool element = text.find("Fermi Length") != std::string_view::npos;
  const auto n =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(job_.Atoms.Num_Atoms, 0)), job_.Atoms.Atom.size());
  for (std::size_t j = 0; j < n; ++j) {
    const auto& a = job_.Atoms.Atom[j];
    if (lower(trim(element ? a.Chem_Symb.view() : a.Sfac_Symb.view())) != symbol) continue;
    // Its ATOM line: the keyword, then the label and the species (cut to
    // four characters, as the structure reader keeps it).
    const std::string label(trim(a.Lab.view())), species = lower(trim(a.Sfac_Symb.view()));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const auto w = split_words(lines_[i]);
      if (w.size() >= 3 && lower(w[0].substr(0, std::min<std::size_t>(4, w[0].size()))) == "atom" &&
          w[1].substr(0, std::min<std::size_t>(20, w[1].size())) == label &&
          lower(w[2].substr(0, std::min<std::size_t>(4, w[2].size()))) == species)
        return static_cast<int>(i + 1);
    }
    return 0;
  }
  return 0;
}

bool Load::observed_file() {
  // As for the reflections: no REFFIL, no measured points of an earlier job.
  job_.Obs_Reflections.clear();
  job_.Num_Observations = 0;
  job_.Obs_File.clear();
  const auto k = find_key(lines_, 1, "reffil");
  if (!k || trim(k->rest).empty()) return true;
  job_.Obs_File = resolve(k->rest);
  if (!exists(job_.Obs_File)) return fail("Reflection file not found. Please check it!", k->line);
  std::vector<std::string> lines;
  if (!read_lines(job_.Obs_File, lines) || lines.empty())
    return fail("No lines could be read for " + job_.Obs_File, k->line);
  std::vector<Obs_Reflection_Type> obs;
  for (const std::string& raw : lines) {
    int count = 0;
    const auto v = numbers_of(std::string_view(raw).substr(0, std::min(kDataLineLength, raw.size())), count);
    if (count != 4) continue;
    Obs_Reflection_Type o;
    o.Hkl = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    o.Intensity = static_cast<float>(v[3]);
    obs.push_back(o);
  }
  if (obs.empty()) return fail("No valid reflections information could be read for " + job_.Obs_File, k->line);
  job_.Obs_Reflections = std::move(obs);
  job_.Num_Observations = static_cast<int>(job_.Obs_Reflections.size());
  return true;
}

bool Load::single_number(std::string_view key, std::string_view message, double& value, bool& given,
                         bool integer) {
  given = false;
  const auto k = find_key(lines_, 1, key);
  if (!k) return true;
  int count = 0;
  const auto v = numbers_of(k->rest, count);
  if (count > 1) return fail(message, k->line);
  constexpr double kIntLimit = static_cast<double>(std::numeric_limits<int>::max());
  if (count == 1 && integer && !(std::fabs(v[0]) <= kIntLimit)) return fail(message, k->line);
  if (count == 1) {
    value = v[0];
    given = true;
  }
  return true;
}

bool Load::planes_file() {
  const auto k = find_key(lines_, 1, "eldfil");
  if (!k || trim(k->rest).empty()) return true;
  job_.ED_File = resolve(k->rest);
  if (!exists(job_.ED_File)) return fail("Electron diffraction file not found. Please check it!", k->line);
  if (!Read_ED_Planes_File(job_.ED_File, planes_))
    return fail("Electron diffraction file not found. Please check it!", k->line);
  detail::add_line(" => List of processed Electron Diffraction reciprocal experimental planes");
  detail::add_line("   u1-Module    u2-Module (u1^u2)Angle    Ref.Angle    Cent.Type");
  for (int i = 0; i < planes_.Num_Planes; ++i) {
    const auto& p = planes_.Plane[static_cast<std::size_t>(i)];
    detail::add_line(textio::fmt_f(p.U1_Length, 13, 4) + textio::fmt_f(p.U2_Length, 13, 4) +
                     textio::fmt_f(p.Angle, 13, 4) + textio::fmt_f(p.Ref_Angle, 13, 4) + std::string(10, ' ') +
                     std::string(1, p.Centring));
  }
  job_.ED_Planes_Loaded = true;
  job_.Diffractometer_Geometry = 5;
  return true;
}

bool Load::angles_file() {
  const auto k = find_key(lines_, 1, "angfil");
  if (!k || trim(k->rest).empty()) return true;
  const std::string name = resolve(k->rest);
  if (!exists(name)) return fail("Reflection file not found. Please check it!", k->line);
  std::vector<std::string> lines;
  if (!read_lines(name, lines) || lines.empty()) return fail("No lines could be read for " + name, k->line);
  std::vector<Angle_Record_Type> recs(lines.size());
  const int geom = job_.Diffractometer_Geometry;
  struct Layout {
    int count;
    const char* message;
  };
  static constexpr std::array<Layout, 5> kLayouts{{{3, "Error reading the angles for (bisecting geometry)"},
                                                    {4, "Error reading the angles for (4C+0D)"},
                                                    {6, "Error reading the angles for (4C+2D)"},
                                                    {3, "Error reading the angles for (NB+0D)"},
                                                    {5, "Error reading the angles for (NB+2D)"}}};
  if (geom < 0 || geom > 5) return fail("Diffractometer Geometry not known!", k->line);
  if (geom <= 4) {
    const auto& lay = kLayouts[static_cast<std::size_t>(geom)];
    for (std::size_t i = 0; i < lines.size(); ++i) {
      int count = 0;
      const auto v =
          numbers_of(std::string_view(lines[i]).substr(0, std::min(kDataLineLength, lines[i].size())), count);
      if (count != lay.count) return fail(lay.message, static_cast<int>(i + 1), name);
      auto& r = recs[i];
      auto f = [&](int j) { return static_cast<float>(v[static_cast<std::size_t>(j)]); };
      switch (geom) {
        case 0: r.Omega = f(0), r.Chi = f(1), r.Phi = f(2); break;
        case 1: r.Gamma = f(0), r.Omega = f(1), r.Chi = f(2), r.Phi = f(3); break;
        case 2:
          r.Gamma = f(0), r.Omega = f(1), r.Chi = f(2), r.Phi = f(3), r.Pixel_X = f(4), r.Pixel_Z = f(5);
          break;
        case 3: r.Gamma = f(0), r.Nu = f(1), r.Omega = f(2); break;
        default: r.Gamma = f(0), r.Nu = f(1), r.Omega = f(2), r.Pixel_X = f(3), r.Pixel_Z = f(4); break;
      }
    }
  }
  job_.Angle_Records = std::move(recs);
  job_.Num_Angle_Records = static_cast<int>(job_.Angle_Records.size());
  job_.Angles_Loaded = true;
  return true;
}

bool Load::run() {
  if (!structure() || !cells()) return false;
  if (!simple_keys() || !wavelength()) return false;
  detector_block();
  int last_count = 0;
  if (!reflection_file(last_count) || !structure_factors(last_count) || !observed_file()) return false;
  double value = 0.0;
  bool given = false;
  job_.Detector_Distance = 0.0f;
  if (!single_number("detsamp", "Error reading the Distance between Detector and Sample", value, given)) return false;
  if (given) job_.Detector_Distance = static_cast<float>(value);
  job_.Diffractometer_Geometry = -1;
  if (!single_number("difgeom", "Error reading the Diffractometer Geometry", value, given, true)) return false;
  if (given) job_.Diffractometer_Geometry = static_cast<int>(value);
  return planes_file() && angles_file();
}

}  // namespace

void Read_Visualiser_Input() {
  auto& job = Visualiser_Job();
  job.Read_Error = false;
  job.Angles_Loaded = false;
  job.ED_Planes_Loaded = false;
  const std::string dashes(49, '-');
  detail::add_line("");
  detail::add_line(dashes);
  detail::add_line("-----  Output screen of the program Omnira  -----");
  detail::add_line(dashes);
  detail::add_line("");
  if (trim(job.Input_File).empty()) {
    job.Read_Error = true;
    return;
  }
  Visualiser_Job_Data work = job;
  work.Input_File = std::string(trim(job.Input_File));
  ED_Plane_Set planes = ED_Planes();
  Load load(work, planes);
  if (!load.run()) {
    job.Read_Error = true;
    return;
  }
  job = std::move(work);
  ED_Planes() = planes;
  if (job.Detector.Given) {
    const auto& g = job.Detector.Geometry;
    rawdata::Set_Detector_Geometry(g.Distance, g.Horiz_Pitch, g.Vert_Pitch, g.Horiz_Pixels, g.Vert_Pixels, g.Kind);
  }
}

}  // namespace tavelox::visualiser
