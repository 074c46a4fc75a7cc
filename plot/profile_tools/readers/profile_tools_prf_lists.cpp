// Profiles with markers that are not refinement profile files: the peak
// file of a peak fit (".pln", line 2 "plnt"), the intensity-comparison list
// against sin(theta)/lambda (line 2 " Sin") and the pair-distribution file
// (line 2 "# R ") whose pair files give the distances as markers.
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/textio_format.h"
#include "profile_tools/readers/profile_tools_readers_internal.h"

namespace plot::profile_tools::detail {

namespace {

constexpr std::size_t kPairLabelLength = 60;
constexpr std::size_t kPairNameLength = 200;
constexpr std::size_t kLineLength = 256;

void x_limits_by_value(Diffraction_Pattern_Type& mono) {
  const auto n = static_cast<std::size_t>(std::max(mono.Npts, 0));
  float lo = std::numeric_limits<float>::max(), hi = -lo;
  for (std::size_t i = 0; i < n && i < mono.X.size(); ++i) {
    lo = std::min(lo, mono.X[i]);
    hi = std::max(hi, mono.X[i]);
  }
  mono.X_Min = lo;
  mono.X_Max = hi;
}

int nearest_int(double v) {
  if (!(std::fabs(v) < 2.0e9)) return 0;
  return static_cast<int>(std::lround(v));
}

}  // namespace

// ---- Peak file

bool Read_Peak_File(Prf_Context& c) {
  Diffraction_Pattern_Type& mono = c.mono;
  PRF_Profile_Type& prf = c.prf;
  const auto& lines = c.file.lines;
  // 1. Scattering variable.
  if (lines.size() < 3) return c.fail("ERROR: Reading line 3 in PLN file");
  {
    constexpr std::string_view kKey = "Scattering Variable:";
    const std::size_t p = lines[2].find(kKey);
    mono.Scattering_Variable = p == std::string_view::npos
                                   ? std::string_view("2Theta")
                                   : tx::trim_left(lines[2].substr(p + kKey.size())).substr(0, 20);
    if (mono.Scattering_Variable == "Distance") mono.Legend_X = "Distance (Pixels)";
  }
  // 2.-3. Points and peaks after the first ":" of lines 4 and 5.
  if (lines.size() < 4) return c.fail("ERROR: Reading line 4 in PLN file containing npts");
  const std::size_t c4 = lines[3].find(':');
  if (c4 == std::string_view::npos) return c.fail("ERROR: Reading npts in PLN file, ':' is missing!");
  double v = 0.0;
  {
    const std::string_view one[] = {lines[3].substr(c4 + 1)};
    Free_Reader r(one, 0);
    if (!r.number(v) || v != std::trunc(v)) return c.fail("ERROR: Reading npts in PLN file");
  }
  const double npts_read = v;
  if (lines.size() < 5) return c.fail("ERROR: Reading npeaks in PLN file, ':' is missing!");
  const std::size_t c5 = lines[4].find(':');
  if (c5 == std::string_view::npos) return c.fail("ERROR: Reading npeaks in PLN file, ':' is missing!");
  {
    const std::string_view one[] = {lines[4].substr(c5 + 1)};
    Free_Reader r(one, 0);
    if (!r.number(v) || v != std::trunc(v)) return c.fail("ERROR: Reading npeaks in PLN file");
  }
  const double npeaks_read = v;
  // A count the file cannot hold, or no points at all, is refused.
  if (npts_read < 1.0 || npts_read > static_cast<double>(lines.size()))
    return c.refuse("ERROR: npts of PLN file outside 1.." + tavelox::textio::fmt_i(static_cast<long long>(lines.size()), 0),
                    3);
  if (npeaks_read < 0.0 || npeaks_read > npts_read) return c.refuse("ERROR: npeaks of PLN file outside 0..npts", 4);
  const int npts = static_cast<int>(npts_read), npeaks = static_cast<int>(npeaks_read);
  if (lines.size() < 6) return c.fail("ERROR: Reading numeric line #" + tavelox::textio::fmt_i(1, 6) + " in PLN file");
  // 4. Records.
  Allocate_Points(mono, npts, true, false);
  mono.Conversion[0] = mono.Conversion[1] = 1.0f;
  prf.Nphases = 1;
  prf.Nexcl = 0;
  if (npeaks > 0) {
    Allocate_Reflections(prf, npeaks);
    std::fill(prf.Refl_Phase.begin(), prf.Refl_Phase.end(), 1);
  }
  // 5. Point lines, peaks first (ten numbers), then five numbers.
  Free_Reader r(lines, 6);
  for (int i = 0; i < npts; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    std::array<double, 10> a{};
    const int count = i < npeaks ? 10 : 5;
    bool ok = true;
    for (int q = 0; q < count && ok; ++q) ok = r.number(a[static_cast<std::size_t>(q)]);
    r.end_list();
    if (!ok) return c.fail("ERROR: Reading numeric line #" + tavelox::textio::fmt_i(i + 1, 6) + " in PLN file");
    mono.X[k] = static_cast<float>(a[0]);
    mono.Y[k] = static_cast<float>(a[1]);
    mono.Ycalc[k] = static_cast<float>(a[2]);
    mono.Bgr[k] = static_cast<float>(a[4]);
    if (i < npeaks) {
      prf.Refl_Pos[k] = static_cast<float>(a[5]);
      prf.Refl_Label[k] = Label_Peak(static_cast<float>(a[7]), static_cast<float>(a[8]), static_cast<float>(a[9]));
    }
  }
  // 6. Limits.
  mono.X_Min = mono.X.front();
  mono.X_Max = mono.X.back();
  Set_Intensity_Limits(mono, prf, false);
  return true;
}

// ---- Intensity-comparison list

bool Read_Intensity_List(Prf_Context& c) {
  Diffraction_Pattern_Type& mono = c.mono;
  PRF_Profile_Type& prf = c.prf;
  const auto& lines = c.file.lines;
  // 1.-3. One reflection a line after the heading (blank lines hold none):
  // sin(theta)/lambda, observed, calculated, sigma, one value, h, k, l. Any
  // other line is refused rather than ending the list there: an observed
  // intensity too large for its field is written as "************", and
  // the reflections after it would be lost without a word.
  struct Row {
    float s, yo, yc, sg;
    int h, k, l;
  };
  std::vector<Row> rows;
  for (std::size_t l = 2; l < lines.size(); ++l) {
    if (lines[l].find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::string_view one[] = {lines[l]};
    Free_Reader r(one, 0);
    double s = 0, yo = 0, yc = 0, sg = 0, spare = 0;
    Row w{};
    if (!(r.number(s) && r.number(yo) && r.number(yc) && r.number(sg) && r.number(spare) && r.integer(w.h) &&
          r.integer(w.k) && r.integer(w.l)))
      return c.refuse("ERROR: Reading reflection in intensity list", l);
    w.s = static_cast<float>(s);
    w.yo = static_cast<float>(yo);
    w.yc = static_cast<float>(yc);
    w.sg = static_cast<float>(sg);
    rows.push_back(w);
  }
  const int n = static_cast<int>(rows.size());
  Allocate_Points(mono, n, false, true);
  prf.Nphases = 1;
  if (n > 0) {
    Allocate_Reflections(prf, n);
    std::fill(prf.Refl_Phase.begin(), prf.Refl_Phase.end(), 1);
  }
  // 4. Each reflection is its own marker, phase 1, wavelength 1.
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const Row& w = rows[j];
    mono.X[j] = w.s;
    mono.Y[j] = w.yo;
    mono.Ycalc[j] = w.yc;
    mono.Sigma[j] = w.sg;
    prf.Refl_Pos[j] = w.s;
    prf.Refl_Label[j] = Label_Indices(w.h, w.k, w.l, 1);
    prf.Refl_Code[j] = Code_Of(1, 1, w.h, w.k, w.l);
  }
  // 5. Limits and kind.
  if (mono.Npts > 0) {
    x_limits_by_value(mono);
    Set_Intensity_Limits(mono, prf, false);
    mono.Scattering_Variable = "mono";
    prf.Kind = "MONO";
  }
  return true;
}

// ---- Pair-distribution file and its pair files

namespace {

// The pair file's name on a "Pairs" line: after "' : " (the phase name is
// quoted before it); a line without it, after its last ":".
std::string pair_file_name(std::string_view line) {
  const std::size_t sep = line.find("' : ");
  std::string_view rest;
  if (sep != std::string_view::npos) rest = line.substr(sep + 4);
  else {
    const std::size_t colon = line.rfind(':');
    rest = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
  }
  rest = tx::trim_left(rest).substr(0, kPairNameLength);
  return std::string(tx::trim_right(rest));
}

bool is_absolute(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  return name.size() >= 2 && name[1] == ':';
}

struct Pair_Kind {
  std::string label;
  std::vector<float> d;
  std::vector<int> mult;
};

enum class Pair_Read { Ok, Not_Opened, Damaged };

// Header and distances of one pair file; Damaged with the reason in why.
// A file that cannot be opened leaves kinds empty: its phase has no markers.
Pair_Read read_pair_file(const std::string& path, std::vector<Pair_Kind>& kinds, std::string& why) {
  kinds.clear();
  Text_File f;
  if (Load_Text_File(path, kLineLength, f) != Open_Status::Ok) return Pair_Read::Not_Opened;
  const auto& lines = f.lines;
  auto bad = [&](std::size_t line) {
    why = "ERROR: Reading pair file " + path + " at line " + tavelox::textio::fmt_i(static_cast<long long>(line) + 1, 0);
    return Pair_Read::Damaged;
  };
  if (lines.size() < 2) return bad(lines.size());
  const std::size_t colon = lines[1].find(':');
  if (colon == std::string_view::npos) return bad(1);
  const auto nk = First_Number(lines[1].substr(colon + 1));
  if (!nk || *nk < 0.0 || *nk > static_cast<double>(lines.size()) || *nk != std::trunc(*nk)) return bad(1);
  kinds.assign(static_cast<std::size_t>(*nk), {});
  std::size_t next = 3;
  std::vector<int> counts(kinds.size(), 0);
  long long total = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i, ++next) {
    if (next >= lines.size()) return bad(next);
    Field_Reader r(lines[next]);
    counts[i] = r.i(8);
    if (!r.ok() || counts[i] < 0) return bad(next);
    total += counts[i];
  }
  if (total > static_cast<long long>(lines.size())) return bad(3);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (next + 3 > lines.size()) return bad(next);
    std::string_view lab = lines[next + 1].substr(0, std::min(lines[next + 1].size(), kPairLabelLength));
    lab = tx::trim_left(lab);
    kinds[i].label = std::string(lab.substr(0, lab.find(' ')));
    next += 3;
    Free_Reader r(lines, next);
    for (int q = 0; q < counts[i]; ++q) {
      // A file that ends before the distance names the missing line; else
      // the line of the value that could not be read, which next_line()
      // passes by one.
      if (r.next_line() >= lines.size()) return bad(lines.size());
      double seq = 0, d = 0, fwhm = 0, m = 0;
      if (!(r.number(seq) && r.number(d) && r.number(fwhm) && r.number(m))) return bad(r.next_line() - 1);
      r.end_list();
      kinds[i].d.push_back(static_cast<float>(d));
      kinds[i].mult.push_back(nearest_int(m));
    }
    next = r.next_line();
  }
  return Pair_Read::Ok;
}

}  // namespace

bool Read_Pair_Distribution(Prf_Context& c) {
  Diffraction_Pattern_Type& mono = c.mono;
  PRF_Profile_Type& prf = c.prf;
  const auto& lines = c.file.lines;
  // 1. "Pairs" lines, one pair-file name each.
  std::vector<std::string> names;
  std::vector<std::size_t> name_lines;
  std::size_t next = 2;
  while (next < lines.size() && lines[next].find("Pairs") != std::string_view::npos) {
    if (names.size() == static_cast<std::size_t>(kMaxPairFiles))
      return c.refuse("ERROR: more than 16 pair files in PDF file", next);
    names.push_back(pair_file_name(lines[next]));
    name_lines.push_back(next);
    ++next;
  }
  // 2. The number of points after the first ":".
  if (next >= lines.size() || lines[next].find(':') == std::string_view::npos)
    return c.refuse("ERROR: Reading npoints in PDF file, ':' is missing!", std::min(next, lines.size()));
  const std::size_t count_line = next;
  const auto np = First_Number(lines[next].substr(lines[next].find(':') + 1));
  if (!np || *np != std::trunc(*np)) return c.refuse("ERROR: Reading npoints in PDF file", count_line);
  if (*np <= 0.0) return c.refuse("ERROR: no points in PDF file", count_line);
  if (*np > static_cast<double>(lines.size()))
    return c.refuse("ERROR: npoints of PDF file exceeds the file's lines", count_line);
  const int npts = static_cast<int>(*np);
  // 3.-4. Two lines passed over, then R, G(R) observed, sigma, calculated.
  Allocate_Points(mono, npts, false, true);
  next += 3;
  Free_Reader r(lines, next);
  int got = 0;
  for (int i = 0; i < npts; ++i) {
    double a[4] = {};
    bool ok = true;
    for (double& x : a) ok = ok && r.number(x);
    r.end_list();
    if (!ok) break;
    const auto k = static_cast<std::size_t>(i);
    mono.X[k] = static_cast<float>(a[0]);
    mono.Y[k] = static_cast<float>(a[1]);
    mono.Sigma[k] = static_cast<float>(a[2]);
    mono.Ycalc[k] = static_cast<float>(a[3]);
    ++got;
  }
  mono.Npts = got;
  // 5. G(R) in thousandths.
  for (auto* v : {&mono.Y, &mono.Ycalc, &mono.Sigma})
    for (float& y : *v) y *= 1000.0f;
  // 6.-7. Markers: the distances of each pair file. A relative name is
  // taken from the profile file's folder; a blank name or a file that cannot
  // be opened gives no markers, a damaged one is refused.
  const std::string folder = Split_Name(c.name).directory;
  std::vector<std::vector<Pair_Kind>> files(names.size());
  long long total = 0;
  for (std::size_t f = 0; f < names.size(); ++f) {
    if (tx::is_blank(names[f])) continue;
    const std::string path = is_absolute(names[f]) || folder.empty() ? names[f] : folder + "/" + names[f];
    std::string why;
    if (read_pair_file(path, files[f], why) == Pair_Read::Damaged) return c.refuse(why, name_lines[f]);
    for (const Pair_Kind& k : files[f]) total += static_cast<long long>(k.d.size());
  }
  prf.Nref = 0;
  if (total > 0) {
    Allocate_Reflections(prf, static_cast<int>(total));
    std::size_t j = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
      for (std::size_t i = 0; i < files[f].size(); ++i) {
        const Pair_Kind& k = files[f][i];
        for (std::size_t q = 0; q < k.d.size(); ++q, ++j) {
          prf.Refl_Pos[j] = k.d[q];
          prf.Refl_Phase[j] = static_cast<int>(f) + 1;
          prf.Refl_Code[j] = static_cast<int>(i) + 1;
          prf.Refl_Label[j] = Label_Distance(k.d[q], k.label, k.mult[q]);
        }
      }
    }
  }
  // 8. Phases.
  prf.Nphases = prf.Nref > 0 ? static_cast<int>(names.size()) : 1;
  // 9. Limits and x-space.
  if (got <= 0) return c.refuse("ERROR: no points in PDF file", count_line + 3);
  x_limits_by_value(mono);
  Set_Intensity_Limits(mono, prf, false);
  mono.Scattering_Variable = "Distance";
  prf.Kind = "PRF";
  return true;
}

}  // namespace plot::profile_tools::detail
