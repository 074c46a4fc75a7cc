// propamon's input: the .sat keyword file (keywords are whole first words,
// upper-cased; numbers free format), the conversion of every observation to
// d* with its tolerance, and the head of the listing. Every refusal names the
// file and its line; a list is bounded by the 80 observations the search
// holds and by the lines that follow it.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_version.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "tools/propagation_vectors/propagation_vectors.h"

namespace tools::propagation_vectors {

namespace {

namespace tx = tavelox::textio;

// The unit is opened, read to the end and closed inside Read_Sat_File; no other function here uses
// it.
constexpr int kWorkUnit = 31;
// Longest part of a record that is kept: the reader cuts every line to 132 characters, so a value
// written beyond that column is never seen.
constexpr std::size_t kLineLength = 132;
constexpr double kPi = 3.14159265358979323846;

void console(std::string_view l) { tx::write_record(tx::kStdOut, l); }

// The reader's message, then the line it is about.
int refuse(std::string_view message, const std::string& file, std::size_t line, std::string_view text) {
  // `line` is the 0-based index into the lines read, so 1 is added for the console. The constant
  // result lets a caller report and leave in one statement with the reader's error status.
  console(message);
  console(" => Line " + std::to_string(line + 1) + " of " + file + ": " + std::string(tx::trim_right(text)));
  return 1;
}

// The items hold pointers into `v`, so the numbers land directly in the caller's array. The length
// of the span sets how many are asked for: six for both the cell and the k range.
bool read_floats(std::string_view rest, std::span<float> v) {
  std::vector<tx::InItem> items;
  for (float& x : v) items.emplace_back(&x);
  return tx::read_list(rest, std::span<const tx::InItem>(items)) == 0;
}

// Takes the first number of a line and ignores what follows, so "23.45, 120" gives 23.45. The
// number ends at a blank, comma or tab, or at the end of the line. `v` keeps its value when the
// text does not parse.
bool first_number(std::string_view line, float& v) {
  const std::string_view t = tx::trim(line);
  const std::size_t end = t.find_first_of(" ,\t");
  const auto x = tx::parse_float(t.substr(0, end));
  if (!x) return false;
  v = *x;
  return true;
}

// One row per list keyword: the word as it stands upper-cased in the file, the unit of its values,
// and the message used when the count after it cannot be read.
struct List_Keyword {
  std::string_view word;
  List_Kind kind;
  std::string_view message;
};
constexpr List_Keyword kLists[] = {
    {"2THETA_LIST", List_Kind::Two_Theta, " => Error reading the number of observation in 2THETA_LIST"},
    {"D*_LIST", List_Kind::Dstar, " => Error reading the number of observation in D*_LIST"},
    {"Q_LIST", List_Kind::Q, " => Error reading the number of observation in Q_LIST"},
    {"D_LIST", List_Kind::D, " => Error reading the number of observation in D_LIST"},
    {"TOF_LIST", List_Kind::Tof, " => Error reading the number of observation in TOF_LIST"},
};

// The d* of a value of a d*, Q or d list.
double dstar_of(List_Kind kind, float v) {
  // Q is divided by 2 pi and d is inverted: d = 4 gives 0.25. Nothing guards against d = 0 here;
  // the reader has refused values that are not positive before it calls this.
  return kind == List_Kind::Dstar ? v : kind == List_Kind::Q ? v / 6.2831855f : 1.0 / v;
}

// The cell's volume factor 1 - cos^2 a - cos^2 b - cos^2 g + 2 cos a cos b cos g
// (V = a b c sqrt of it), in double as the search takes it.
double volume_factor(const std::array<float, 6>& cell) {
  // The angles are the last three entries of the cell, in degrees. Three right angles give 1, 90
  // 90 120 gives 0.75, and 150 150 150 gives about -2.55, which is no cell.
  const double rad = kPi / 180.0;
  const double ca = std::cos(cell[3] * rad), cb = std::cos(cell[4] * rad), cg = std::cos(cell[5] * rad);
  return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
}

// d* increases along the list; observation values to d*, scale and tolerance.
void convert_observations(Search_Settings& s) {
  // Needs at least one observation, since the last one is read at n - 1; the reader refuses a
  // count below 1.
  const int n = s.N_Obs;
  // Only the two ends are compared, and the list is then turned round as a whole, not sorted. d
  // and TOF fall as d* rises, so their test is the opposite one: a d list 2, 3, 5 becomes 5, 3, 2,
  // with d* 0.2, 0.333, 0.5.
  const auto first = s.Value[0], last = s.Value[static_cast<std::size_t>(n - 1)];
  const bool falling_dstar = s.Kind == List_Kind::D || s.Kind == List_Kind::Tof;
  if ((!falling_dstar && first > last) || (falling_dstar && last > first))
    std::reverse(s.Value.begin(), s.Value.begin() + n);
  // Taken into double so that the formulas below run in double and are rounded to float only when
  // stored.
  const double lam = s.Lambda, tol = s.Tolerance, dtt1 = s.Dtt1;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    const double v = s.Value[i];
    double ds = 0.0, x = 0.0, delta = 0.0;
    if (s.Kind == List_Kind::Two_Theta) {
      // The value is 2theta in degrees, so pi/360 both halves it and turns it into radians. With
      // 2theta = 60 and lambda = 1, theta is 30 degrees and d* is 1.
      const double th = v * kPi / 360.0;
      x = v;
      ds = 2.0 * std::sin(th) / lam;
      // The tolerance in 2theta is carried to d* by the derivative cos(theta)/lambda. For 2theta =
      // 60, lambda = 1 and a tolerance of 0.3 degrees this is about 0.0045.
      delta = tol * (kPi / 180.0) * std::cos(th) / lam;
    } else if (s.Kind == List_Kind::Tof) {
      ds = dtt1 / v;
      x = v;
      // Magnitude of the derivative of dtt1/TOF times the tolerance: dtt1 = 10000, TOF = 20000 and
      // a tolerance of 20 give d* = 0.5 and a delta of 0.0005.
      delta = tol * dtt1 / (v * v);
    } else {
      ds = dstar_of(s.Kind, s.Value[i]);
      if (s.Constant_Wavelength) {
        // The list gives no angle, so 2theta is worked back from d* for the printed table. The
        // bound of 1 keeps rounding from pushing the argument of asin out of its domain.
        x = 2.0 * std::asin(std::min(1.0, lam * ds / 2.0)) * 180.0 / kPi;
        // The same tolerance as for a 2theta list, without the angle: the root equals 2
        // cos(theta), which is why the factor is pi/360 and not pi/180. The bound of 0 keeps the
        // root real.
        delta = std::sqrt(std::max(0.0, 4.0 - (lam * ds) * (lam * ds))) * tol * (kPi / 360.0) / lam;
      } else {
        x = dtt1 / ds;
        // The TOF formula again with TOF = dtt1/d* put in: d* = 0.5, dtt1 = 10000 and a tolerance
        // of 20 give 0.0005 as above.
        delta = tol * ds * ds / dtt1;
      }
    }
    s.Dstar[i] = static_cast<float>(ds);
    s.X[i] = static_cast<float>(x);
    s.Delta[i] = static_cast<float>(delta);
  }
}

std::string f(float v, int w, int d) { return tx::fmt_f(v, w, d); }
std::string i(long long v, int w) { return tx::fmt_i(v, w); }

// Expects settings that are already converted: it prints X, Dstar, Delta and R_Exp, which hold
// only their initial zeros before that.
void write_head(const Search_Settings& s, Listing& out) {
  const bool cw = s.Constant_Wavelength;
  out.add("");
  out.add("");
  out.add("   *********************************************");
  out.add("   *            PROGRAM PROPAMON               *");
  out.add("   *********************************************");
  out.add(tx::padded("     (" + tavelox::program_version_text("propamon") + ")", 50));
  out.add("");
  out.add(" => Title: " + tx::padded(s.Title, 132));
  out.add(" => NO. of observations:" + i(s.N_Obs, 5));
  out.add(cw ? " => Angular tolerance (degrees 2theta):" + f(s.Tolerance, 8, 4)
             : " => TOF tolerance (micro-seconds):" + f(s.Tolerance, 12, 4));
  out.add(" => Cell parameters");
  out.add("              a=" + f(s.Cell[0], 10, 4) + "    b=" + f(s.Cell[1], 10, 4) + "      c=" + f(s.Cell[2], 10, 4));
  out.add("          alpha=" + f(s.Cell[3], 10, 4) + " beta=" + f(s.Cell[4], 10, 4) + "  gamma=" + f(s.Cell[5], 10, 4));
  out.add(cw ? "     Wavelength=" + f(s.Lambda, 8, 5) : "     TOF = dtt1 * d,  dtt1=" + f(s.Dtt1, 12, 3));
  out.add("");
  out.add(" => Number of solutions to be retained: " + i(s.NSOL, 2));
  out.add(" => Input superstructure reflections:");
  out.add("");
  out.add(cw ? "     2*Theta      Dstar      Error(Dstar)" : "             TOF       Dstar      Error(Dstar)");
  for (std::size_t k = 0; k < static_cast<std::size_t>(s.N_Obs); ++k)
    out.add("     " + f(s.X[k], cw ? 7 : 12, 3) + "    " + f(s.Dstar[k], 7, 4) + "    " + f(s.Delta[k], 7, 4) +
            i(static_cast<long long>(k + 1), 5));
  out.add("");
  out.add(" => The R_factor used below is defined as:");
  out.add("    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d");
  out.add("    (where the sum is extended to" + i(s.N_Obs, 3) + " terms)");
  const std::string rexp = " => The expected maximum R-factor for a solution is: " + f(s.R_Exp, 10, 4);
  out.add(rexp);
  console(rexp);
  out.add("");
  out.add(" => Lattice = " + i(s.Lattice, 2) + " => Harmonic index = " + i(s.Harmonic, 2));
  static constexpr std::string_view kLattices[] = {
      " => Primitive lattice",  " => Rhombohedral lattice on hexagonal indices", " => F-Centered lattice",
      " => I-Centered lattice", " => C-Centered lattice", " => A-Centered lattice", " => B-Centered lattice"};
  // Lattice must lie in 1..7 to index the table. The reader keeps it there by starting at 1 and
  // changing it only for a letter it knows.
  out.add(std::string(kLattices[s.Lattice - 1]));
  if (!s.Commensurate) {
    out.add("");
    out.add(" => Propagation vector to be searched between:");
    const char* axes[] = {"x", "y", "z"};
    // K_Range holds a minimum and a maximum per axis in turn, so axis a uses entries 2a and 2a +
    // 1.
    for (std::size_t a = 0; a < 3; ++a)
      out.add(std::string("     (K") + axes[a] + "min, K" + axes[a] + "max) =  (" + f(s.K_Range[2 * a], 8, 4) +
              f(s.K_Range[2 * a + 1], 8, 4) + ")");
    out.add("");
  }
  for (const char* l : {"", " => Writing partial results ...", ""}) {
    out.add(l);
    console(l);
  }
}

}  // namespace

// Only the first argument is used. "run.txt" gives run.txt and run.kup, "run" gives run.sat and
// run.kup, and any folder stays in both names. With no argument, or a blank one, both names are
// asked for.
void Get_Names(std::span<const std::string> args, std::string& input, std::string& output) {
  if (!args.empty() && !tx::is_blank(args[0])) {
    const std::string name(tx::trim(args[0]));
    // Only a dot of the file's own name counts ("../run" is run.sat in ..).
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      input = name;
      output = name.substr(0, dot) + ".kup";
    } else {
      input = name + ".sat";
      output = name + ".kup";
    }
    return;
  }
  // A failed read, such as the end of the input, counts as a blank answer and takes the default
  // name. A typed name is trimmed but gets no extension added.
  const auto ask = [](std::string_view prompt, std::string_view fallback) {
    tx::write_text(tx::kStdOut, prompt);
    std::string answer;
    if (tx::read_record(tx::kStdIn, answer) != 0) answer.clear();
    const std::string t(tx::trim(answer));
    return t.empty() ? std::string(fallback) : t;
  };
  input = ask(" => Name of the  input file: ", "propamon.sat");
  output = ask(" => Name of the output file: ", "propamon.kup");
}

// Works in three stages: all lines are read into memory, each is matched against the keywords, and
// the checks that need several keywords follow at the end, so the keywords may come in any order.
// The listing is touched only by the last step, so a refused file adds nothing to it.
int Read_Sat_File(const std::string& name, Search_Settings& s, Listing& listing) {
  std::vector<std::string> lines;
  if (!tx::file_exists(name) || tx::open_unit(kWorkUnit, name, tx::OpenMode::Read) != 0) {
    console(" => Warning! ... File: " + name + ", not found! ");
    return 1;
  }
  for (std::string r; tx::read_record(kWorkUnit, r) == 0;) lines.push_back(r.substr(0, std::min(r.size(), kLineLength)));
  tx::close_unit(kWorkUnit);
  if (lines.empty()) {
    console(" => The file " + name + " contains nothing");
    return 1;
  }
  // Starts from the defaults, so nothing of an earlier file is carried over. A file that is absent
  // or empty has returned before this and leaves the caller's settings as they were.
  s = Search_Settings{};
  bool tof_given = false;
  // The list's keyword and the line of each value, for refusals made once
  // the wavelength is known.
  std::string_view list_word;
  std::array<std::size_t, kMaxObservations> value_line{};
  // The value lines of a list are not skipped and pass through here again. They begin with a
  // number, match no keyword and fall through, as does any line whose first word is unknown.
  for (std::size_t li = 0; li < lines.size(); ++li) {
    // The whole line is upper-cased, not just the keyword, so the title is listed in capitals too.
    // Refusals quote the line as it stands in `lines`.
    const std::string up(tx::trim_left(tavelox::strings::Upper_Case_Copy(lines[li])));
    const std::size_t blank = up.find(' ');
    const std::string key = up.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : up.substr(blank + 1);
    const auto bad = [&](std::string_view message) { return refuse(message, name, li, lines[li]); };
    if (key == "TITLE") {
      s.Title = rest;
    } else if (key == "SPGR") {
      const std::string_view sym = tx::trim_left(rest);
      // The order of the letters is the lattice code less 1: "F m -3 m" finds F at 2 and gives 3.
      // A missing or unknown letter leaves the lattice as it was.
      const std::string_view letters = "PRFICAB";
      const std::size_t code = sym.empty() ? std::string_view::npos : letters.find(sym[0]);
      if (code != std::string_view::npos) s.Lattice = static_cast<int>(code) + 1;
    } else if (key == "LONG-OUTPUT") {
      s.Level = Output_Level::Long;
    } else if (key == "SHORT-OUTPUT") {
      s.Level = Output_Level::Short;
    } else if (key == "NO-OUTPUT") {
      s.Level = Output_Level::None;
    } else if (key == "NSOL") {
      int n = 0;
      // A number that cannot be read falls back to 10 solutions, while one that reads but is out
      // of range is refused.
      s.NSOL = tx::read_list(rest, {&n}) == 0 ? n : 10;
      if (s.NSOL < 1 || s.NSOL > kMaxSolutions)
        return bad(" => NSOL must lie in 1..6000: the best list holds at most 6000 solutions");
    } else if (key == "K_COMMENSURATE") {
      s.Commensurate = true;
    } else if (key == "CWTOL" || key == "TOFTOL") {
      const bool cw = key == "CWTOL";
      float a = 0.0f, t = 0.0f;
      // Two values are tried first. When that fails, one value is enough, and the tolerance
      // becomes 0.3 degrees or 20 microseconds.
      if (tx::read_list(rest, {&a, &t}) != 0) {
        t = cw ? 0.3f : 20.0f;
        if (tx::read_list(rest, {&a}) != 0)
          return bad(cw ? " => Error reading the CWTOL values" : " => Error reading the TOFTOL values");
      }
      // A tolerance of 0 matches nothing; a negative one turned every
      // comparison around.
      if (!(t > 0.0f) || !std::isfinite(t))
        return bad(cw ? " => The tolerance of the CWTOL line must be positive"
                      : " => The tolerance of the TOFTOL line must be positive");
      // The last CWTOL or TOFTOL line decides the mode and the tolerance. The wavelength or dtt1
      // is stored unchecked, as whether it is needed depends on the list, which may come later.
      s.Constant_Wavelength = cw;
      (cw ? s.Lambda : s.Dtt1) = a;
      s.Tolerance = t;
      if (!cw) tof_given = true;
    } else if (key == "CELL") {
      if (!read_floats(rest, s.Cell)) return bad(" => Error reading the cell parameters");
      const auto& c = s.Cell;
      // The tests ask for what is valid and are then negated, so a NaN, which fails every
      // comparison, is refused too.
      if (!std::all_of(c.begin(), c.begin() + 3, [](float x) { return x > 0.0f && std::isfinite(x); }))
        return bad(" => The cell lengths a, b, c must be positive");
      // 270 degrees has the cosine of 90 but a negative sine: the bounds of
      // the parents collapsed and nothing was found.
      if (!std::all_of(c.begin() + 3, c.end(), [](float x) { return x > 0.0f && x < 180.0f; }))
        return bad(" => The cell angles alpha, beta, gamma must lie between 0 and 180 degrees");
      // Angles such as 150 150 150 close no cell.
      if (!(volume_factor(c) > kMinVolumeFactor))
        return bad(" => The cell parameters give no cell: the angles close no parallelepiped");
      s.Cell_Given = true;
    } else if (key == "HARMONIC") {
      if (tx::read_list(rest, {&s.Harmonic}) != 0) return bad(" => Error reading the HARMONIC value");
    } else if (key == "K_RANGE") {
      if (!read_floats(rest, s.K_Range)) return bad(" => Error reading the k-vectors range values");
    } else if (key == "K_DIV") {
      // Negative divisions are refused, but 0 is let through to the search.
      if (tx::read_list(rest, {&s.K_Div[0], &s.K_Div[1], &s.K_Div[2]}) != 0 || s.K_Div[0] < 0 || s.K_Div[1] < 0 ||
          s.K_Div[2] < 0)
        return bad(" => Error reading number of divisions of k-vector ranges");
    } else {
      for (const List_Keyword& lk : kLists) {
        if (key != lk.word) continue;
        int n = 0;
        if (tx::read_list(rest, {&n}) != 0) return bad(lk.message);
        // This bound keeps the writes to Value and value_line inside their 80 entries.
        if (n < 1 || n > kMaxObservations)
          return bad(" => A list holds 1 to 80 observations; this one gives " + std::to_string(n));
        // The last value stands at index li + n, which must exist: a keyword at index 5 with 3
        // values needs indices 6 to 8, hence at least 9 lines.
        if (li + static_cast<std::size_t>(n) >= lines.size())
          return bad(" => The list announces " + std::to_string(n) + " observations but the file ends before them");
        for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
          float v = 0.0f;
          if (!first_number(lines[li + 1 + j], v) || !(v > 0.0f) || !std::isfinite(v))
            return refuse(" => Error reading observation " + std::to_string(j + 1) + " of " + std::string(lk.word) +
                              ": a positive number is needed",
                          name, li + 1 + j, lines[li + 1 + j]);
          // Past 180 degrees the tolerance in d* (cos theta) turns negative
          // and no k can match.
          if (lk.kind == List_Kind::Two_Theta && !(v < 180.0f))
            return refuse(" => Error reading observation " + std::to_string(j + 1) + " of " + std::string(lk.word) +
                              ": a 2theta below 180 degrees is needed",
                          name, li + 1 + j, lines[li + 1 + j]);
          s.Value[j] = v;
          value_line[j] = li + 1 + j;
        }
        // A later list replaces an earlier one. The view points into the constant table, so it
        // stays valid after the loop.
        list_word = lk.word;
        s.Kind = lk.kind;
        s.N_Obs = n;
      }
    }
  }
  if (!s.Cell_Given) {
    console(" => No unit cell parameters have been provided!");
    return 1;
  }
  if (s.Kind == List_Kind::None) {
    console(" => No list of satellite peak positions has been provided!");
    return 1;
  }
  if ((s.Kind == List_Kind::Tof || !s.Constant_Wavelength) && !(tof_given && s.Dtt1 > 0.0f)) {
    console(" => Time-of-flight values need a TOFTOL line with a positive dtt1 (TOF = dtt1 * d) in " + name);
    return 1;
  }
  if (s.Kind == List_Kind::Two_Theta || s.Constant_Wavelength) {
    if (!(s.Lambda > 0.0f)) {
      console(" => The wavelength of the CWTOL line must be positive in " + name);
      return 1;
    }
  }
  // Past 2/lambda a d* has no angle (lambda d*/2 = sin theta): it was held
  // at 180 degrees, where nothing matches.
  if (s.Constant_Wavelength && s.Kind != List_Kind::Two_Theta && s.Kind != List_Kind::Tof) {
    for (std::size_t j = 0; j < static_cast<std::size_t>(s.N_Obs); ++j) {
      // With lambda = 2 the limit is d* = 1: d = 1.25 gives 0.8 and passes, d = 1 gives exactly 1
      // and is refused.
      if (s.Lambda * dstar_of(s.Kind, s.Value[j]) / 2.0 < 1.0) continue;
      return refuse(" => Observation " + std::to_string(j + 1) + " of " + std::string(list_word) +
                        " lies at or beyond d* = 2/lambda =" + f(2.0f / s.Lambda, 10, 4) +
                        " (2theta of 180 degrees or more)",
                    name, value_line[j], lines[value_line[j]]);
    }
  }
  // Must follow the check above: it may reverse Value but not value_line, after which a refusal
  // would name the wrong line.
  convert_observations(s);
  // A sum in percent, not a mean, so it grows with the number of observations: 0.005/0.5 and
  // 0.005/0.25 add up to 0.03, which gives R_Exp = 3 and R_Lim = 6. It matches the R factor of the
  // search as the listing defines it, with each peak off by its full tolerance.
  double r = 0.0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(s.N_Obs); ++k)
    r += static_cast<double>(s.Delta[k]) / static_cast<double>(s.Dstar[k]);
  s.R_Exp = static_cast<float>(100.0 * r);
  s.R_Lim = 2.0f * s.R_Exp;
  write_head(s, listing);
  return 0;
}

}  // namespace tools::propagation_vectors
