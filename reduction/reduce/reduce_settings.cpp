// The .red control file: three positional lines, then keyword lines whose
// first five columns, upper-cased, name the keyword.
#include <cmath>
#include <string>

#include "foundations/core_ascii.h"
#include "foundations/textio_list_directed.h"
#include "reduction/reduce/reduce.h"

namespace reduction::reduce {

namespace {

namespace tx = tavelox::textio;

// Leading blanks go but a leading tab stays; at the end blanks, tabs and carriage returns go, so a
// line ended by \r\n gives the same text as one ended by \n.
std::string trim_text(std::string_view v) {
  const std::size_t b = v.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const std::size_t e = v.find_last_not_of(" \r\t");
  return std::string(v.substr(b, e - b + 1));
}

// Columns count from 1: column 7 skips the first six characters. A line too short to reach the
// column gives an empty string, not an error.
std::string from_column(std::string_view line, std::size_t column) {
  return line.size() < column ? std::string() : trim_text(line.substr(column - 1));
}

std::string line_message(std::string_view name, std::size_t line, std::string_view what) {
  return std::string(what) + " (file " + std::string(name) + ", line " + std::to_string(line) + ")";
}

// Exactly n reals of the value text, blanks or commas between them.
bool read_reals(std::string_view text, std::span<float> out) {
  std::vector<tx::InItem> items;
  // The numbers land in a local copy first, so a line that fails halfway leaves the caller's
  // values as they were.
  std::vector<float> v(out.size(), 0.0f);
  for (float& x : v) items.emplace_back(&x);
  if (tx::read_list(text, items) != 0) return false;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = v[i];
  return true;
}

}  // namespace

void Set_Error_Reduce(std::string_view text) { tavelox::set_error(Reduce_Error, Reduce_Error_Text, text); }

bool Singular_Transformation(const Mat3<float>& t) {
  // The determinant against the product of the row lengths (its largest
  // possible size, Hadamard's bound): independent of the scale of the matrix,
  // and small for rows nearly dependent on each other.
  const double a = t[0][0], b = t[0][1], c = t[0][2], d = t[1][0], e = t[1][1], f = t[1][2], g = t[2][0], h = t[2][1],
               i = t[2][2];
  // Worked in double from the float entries. Doubling the whole matrix multiplies both this and
  // the bound below by 8, so their ratio, which is what gets tested, does not move.
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  const double bound =
      std::sqrt(a * a + b * b + c * c) * std::sqrt(d * d + e * e + f * f) * std::sqrt(g * g + h * h + i * i);
  // A zero row makes both determinant and bound zero, and 0 < 0 would let it pass, hence the
  // separate test of the bound. Its negated form also catches a bound that is not a number.
  return !std::isfinite(det) || !(bound > 0.0) || std::fabs(det) < kSingularTransformation * bound;
}

// Stops at the first fault with the error text set, and s then keeps what was read up to that
// line. Keyword lines may come in any order, a repeated value replaces the earlier one, and a line
// with an unknown keyword is passed over in silence.
bool Read_Control_File(std::span<const std::string> lines, std::string_view name, Reduction_Settings& s) {
  Clear_Error_Reduce();
  if (lines.size() < 3) {
    Set_Error_Reduce(" => End of file in " + std::string(name) + " before its three first lines");
    return false;
  }
  auto cut = [](const std::string& l) { return l.size() > kMaxLineLength ? l.substr(0, kMaxLineLength) : l; };
  s.Title = cut(lines[0]);
  while (!s.Title.empty() && s.Title.back() == '\r') s.Title.pop_back();
  s.Input_File = from_column(lines[1], 7);
  s.Output_Code = from_column(lines[2], 7);
  // These two defaults are set before the keyword loop so that HKL_T and WARN lines can replace
  // them. Other fields without a line keep what the caller brought in.
  s.Hkl_Type = 1;
  s.Warn = 0.25f;
  for (std::size_t n = 3; n < lines.size(); ++n) {
    const std::string line = cut(lines[n]);
    const std::size_t line_no = n + 1;
    if (!line.empty() && line[0] == '!') continue;
    std::string key = line.substr(0, 5);
    // Padding lets a bare four-letter keyword match: a line holding just "KVEC" becomes "KVEC ",
    // the form compared below.
    key.resize(5, ' ');
    for (char& c : key) c = tavelox::upper_ascii(c);
    const std::string value = line.size() > 5 ? line.substr(5) : std::string();
    auto bad = [&](std::string_view what) {
      Set_Error_Reduce(line_message(name, line_no, what));
      return false;
    };
    if (key == "KVEC ") {
      if (!read_reals(value, s.K)) return bad(" => Error reading the propagation vector");
      s.K_Given = true;
    } else if (key == "TRANS") {
      // The matrix starts after six characters, one later than the value of the other keywords, so
      // the character right after TRANS is dropped.
      std::array<float, 9> t{};
      if (!read_reals(line.size() > 6 ? std::string_view(line).substr(6) : std::string_view(), t))
        return bad(" => Error reading the transformation matrix");
      // The nine numbers fill the matrix row by row: the fifth, i = 4, goes to row 1, column 1,
      // counted from 0.
      for (int i = 0; i < 9; ++i) s.T[static_cast<std::size_t>(i / 3)][static_cast<std::size_t>(i % 3)] = t[static_cast<std::size_t>(i)];
      // A singular matrix sends whole rows of reflections onto the same indices.
      if (Singular_Transformation(s.T)) return bad(kSingularText);
      s.T_Given = true;
    } else if (key == "SCALE") {
      if (!read_reals(value, std::span<float>(&s.Scale, 1))) return bad(" => Error reading the scale factor");
      s.Scale_Given = true;
    } else if (key == "STATI") {
      s.Stati = true;
    } else if (key == "SPGR ") {
      s.Spgr = trim_text(value).substr(0, 20);
      // Kept so that Build_Space_Group, which runs later, can still name the line of a wrong
      // symbol.
      s.Spgr_Line = static_cast<int>(line_no);
    } else if (key == "EPSIL") {
      if (!read_reals(value, std::span<float>(&s.Epsilon, 1))) return bad(" => Error reading the tolerance");
      // An empty value reads as zero, and a zero tolerance matches no real index.
      if (!(s.Epsilon > 0.0f) || !std::isfinite(s.Epsilon)) return bad(" => The tolerance must be a positive number");
      s.Epsilon_Given = true;
    } else if (key == "NFRDL") {
      s.Friedel = false;
    } else if (key == "CELL ") {
      if (!read_reals(value, s.Cell_Values)) return bad(" => Error reading the unit cell");
      tavelox::cell::Set_Unit_Cell({s.Cell_Values[0], s.Cell_Values[1], s.Cell_Values[2]},
                                   {s.Cell_Values[3], s.Cell_Values[4], s.Cell_Values[5]}, s.Cell);
      if (tavelox::cell::Cell_Error) return bad(" => Wrong unit cell");
      s.Cell_Given = true;
    } else if (key == "WAVE ") {
      if (!read_reals(value, std::span<float>(&s.Lambda, 1))) return bad(" => Error reading the wavelength");
      // The negated comparison refuses a value that is not a number along with zero and negative
      // ones.
      if (!(s.Lambda > 0.0f) || !std::isfinite(s.Lambda)) return bad(" => The wavelength must be a positive number");
      s.Lambda_Given = true;
    } else if (key == "HKL_T") {
      // The range is not tested here: for a kind outside 0 to 9 Read_Reflections returns true with
      // an empty table.
      int kind = 0;
      if (tx::read_list(value, {&kind}) != 0) return bad(" => Error reading the kind of reflection file");
      s.Hkl_Type = kind;
    } else if (key == "WARN ") {
      if (!read_reals(value, std::span<float>(&s.Warn, 1))) return bad(" => Error reading the WARN value");
    } else if (key == "POWDE") {
      s.Powder = true;
    } else if (key == "TWIN ") {
      std::size_t pos = n + 1;
      // A fresh law, so that a second TWIN block replaces the first instead of adding domains to
      // it.
      s.Twin_Law = Twin_Law_Type();
      if (!Read_Twin_Law(lines, pos, name, static_cast<int>(line_no), s.Twin_Law)) return false;
      s.Twin = true;
      // Read_Twin_Law leaves pos after the last line it took, and the loop adds one to n. With
      // TWIN_end at index 15, pos is 16, n becomes 15 and reading goes on at 16.
      n = pos - 1;
    } else if (key == "DOMAI") {
      s.Domain = true;
    }
  }
  // The wavelength of the file goes to a law with a UB matrix, wherever the
  // "WAVE " line stands.
  if (s.Twin && s.Twin_Law.UB_Given) s.Twin_Law.Lambda = s.Lambda;
  // A type-3 law is built on the cell: refused before anything is read.
  if (s.Twin && s.Twin_Law.Law_Type == 3 && !s.Cell_Given) {
    Set_Error_Reduce(line_message(name, static_cast<std::size_t>(s.Twin_Law.First_Line),
                                  " => Error: fow TWIN_typ=3, cell must be given!"));
    return false;
  }
  return true;
}

bool Build_Space_Group(const Reduction_Settings& s, tavelox::symmetry::SpaceGroup_Type& spg) {
  Clear_Error_Reduce();
  const std::string where =
      s.Spgr_Line > 0 && !s.Control_File.empty()
          ? " (file " + s.Control_File + ", line " + std::to_string(s.Spgr_Line) + ")"
          : (s.Control_File.empty() ? std::string() : " (file " + s.Control_File + ": no SPGR line)");
  if (trim_text(s.Spgr).empty()) {
    Set_Error_Reduce(" => SPACE GROUP not GIVEN! Modify your input file." + where);
    return false;
  }
  // The symmetry error is shared state: left over from an earlier call, it would make the test
  // below refuse a good symbol.
  tavelox::symmetry::Clear_Error_Symmetry();
  tavelox::symmetry::Set_SpaceGroup(s.Spgr, spg);
  if (tavelox::symmetry::Symmetry_Error || spg.Multiplicity <= 0) {
    Set_Error_Reduce(" => Wrong space group: " + s.Spgr + where);
    return false;
  }
  return true;
}

void Reset_Reduce() noexcept {
  Clear_Error_Reduce();
  tavelox::symmetry::Clear_Error_Symmetry();
}

}  // namespace reduction::reduce
