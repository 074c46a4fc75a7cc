// Mordanic's magnetic-structure module: the reader of the magnetic block
// ("mag_structure" ... "end_mag") of a structure file held in memory. Every
// count is checked against the size of its record and every value read is
// checked; errors name the keyword and the file's line number.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "scattering/chemtables.h"
#include "spacegroups/symmetry.h"
#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif {

namespace {

namespace sym = tavelox::symmetry;
using tavelox::atoms::MAtom_List_Type;
using tavelox::atoms::MAtom_Type;

// Bounds both the number of skp or bfcoef lines one atom may have and the propagation vector index
// k they name, since k - 1 is the column used in the atom's arrays.
constexpr int kMaxFourier = tavelox::atoms::kMax_Fourier_Sets;

// The module's copy of the last cell passed in.
thread_local Vec3<float> block_cell_lengths{};
// Both values are kept per thread and replaced only when a call passes a cell. The skp branch
// needs them to turn spherical moments into components along the cell axes.
thread_local Mat3<float> block_orth_cr{};

// The cast to unsigned char is needed: std::tolower is undefined for negative char values, which
// bytes above 127 give where char is signed.
std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Trims both ends, not only the left one. Carriage returns and newlines go from the tail, so lines
// with CR LF endings match their keywords too.
std::string left_adjusted(std::string_view s) {
  std::size_t p = 0;
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  std::size_t e = s.size();
  while (e > p && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(p, e - p));
}

// Lower case, left-adjusted, first 132 characters.
std::string current_line(std::string_view s) {
  // Trimming comes before the cut, so indentation does not use up any of the 132 characters.
  std::string r = lower(left_adjusted(s));
  if (r.size() > 132) r.resize(132);
  return r;
}

// A plain prefix test: "magdomt" also begins with "magdom", and "symmetry" with "symm". A line
// shorter than the keyword simply compares unequal.
bool begins(std::string_view s, std::string_view k) { return s.substr(0, k.size()) == k; }
// A blank line counts as a comment. Only the first character matters here, so text with a later
// '!' or '#' is still read as data.
bool comment(std::string_view cur) { return cur.empty() || cur[0] == '!' || cur[0] == '#'; }

// From column col (1-based) on.
std::string_view from_col(std::string_view s, std::size_t col) { return col - 1 < s.size() ? s.substr(col - 1) : ""; }

// Free-format items: separated by blanks or commas; a quoted item is one.
std::vector<std::string> items(std::string_view s) {
  // Runs of separators collapse, so an empty field vanishes: "1,,2" gives two items, not three.
  // Callers therefore check the item count before using a position.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    if (s[i] == '\'' || s[i] == '"') {
      const char q = s[i++];
      // A quote without its partner takes the rest of the line as one item. The quotes themselves
      // are dropped, while blanks and commas between them are kept.
      const std::size_t e = s.find(q, i);
      out.emplace_back(s.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i));
      i = e == std::string_view::npos ? s.size() : e + 1;
      continue;
    }
    // A quote mark inside an item that started without one is an ordinary character, so a primed
    // label stays in one piece.
    const std::size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != ',' && s[i] != '\t') ++i;
    out.emplace_back(s.substr(b, i - b));
  }
  return out;
}

bool to_int(const std::string& t, int& v) {
  const char* b = t.data();
  const char* e = t.data() + t.size();
  // std::from_chars takes a minus sign but no plus sign, so a leading '+' is stepped over by hand.
  if (b != e && *b == '+') ++b;
  const auto r = std::from_chars(b, e, v);
  // The whole text must be used up, so "3.0" or "3a" is refused, as is a number too large for int.
  return r.ec == std::errc() && r.ptr == e;
}

bool to_real(const std::string& t, float& v) {
  if (t.empty()) return false;
  std::string u = t;
  // Fortran double-precision exponents are accepted by turning d into e: "1.5d-3" becomes "1.5e-3"
  // and reads as 0.0015.
  for (char& c : u)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  const double d = std::strtod(u.c_str(), &end);
  // Trailing characters make the read fail, and so do "inf", "nan" and numbers beyond the range of
  // double.
  if (end != u.c_str() + u.size() || !std::isfinite(d)) return false;
  v = static_cast<float>(d);
  return true;
}

// Reads n reals from item position p on.
bool reals(const std::vector<std::string>& it, std::size_t p, std::size_t n, float* out) {
  // Surplus items are ignored and too few are an error. If an item fails to convert, out already
  // holds the values before it, so callers must not use it after false.
  if (it.size() < p + n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!to_real(it[p + i], out[i])) return false;
  return true;
}

// The real after the last comma of a text, 0 when none can be read.
float value_after_last_comma(std::string_view text) {
  // Operator texts carry their phase or chirality as an optional fourth part. "u,v,w,0.5" gives
  // 0.5, while in "u,v,w" the last part is "w", which is no number, so the result is 0.
  const std::size_t c = text.rfind(',');
  if (c == std::string_view::npos) return 0.0f;
  float v = 0.0f;
  const auto it = items(text.substr(c + 1));
  if (it.size() != 1 || !to_real(it[0], v)) return 0.0f;
  return v;
}

std::string i_fmt(int v, int w) {
  std::string s = std::to_string(v);
  // Works like a Fortran Iw field: the number is right-justified and asterisks replace one that
  // does not fit. With width 3, 7 gives "  7" and 1234 gives "***".
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// The error with the keyword and the line of the file.
void block_error(std::string_view message, std::string_view keyword, int line) {
  // Returns nothing, which lets the reader write "return block_error(...)" to record the error and
  // leave in one statement. The line is the 1-based number within file.Line.
  tavelox::set_error(Magnetic_Error, Magnetic_Error_Text,
                     std::string(message) + " (keyword \"" + std::string(keyword) + "\", line " + std::to_string(line) +
                         ")");
}

// Brings a translation into the range from 0 up to but not including 1: -0.25 becomes 0.75. Values
// within 1e-6 of either end become exactly 0, so rounding cannot leave 0.9999999 where a lattice
// translation is meant.
float reduce01(float v) {
  float r = v - std::floor(v);
  if (r >= 1.0f - 1e-6f) r = 0.0f;
  if (std::fabs(r) < 1e-6f) r = 0.0f;
  return r;
}

}  // namespace

// The copy is thread-local, so only that of the calling thread is cleared.
void Reset_Magnetic_Block_State() noexcept {
  block_cell_lengths = {};
  block_orth_cr = {};
}

// Works in passes over the same lines: find the block, count the rows to size the lists, store
// values and operator texts, then parse the texts and add the inversion images and centrings. The
// later steps need the counters of the main pass, so the order matters. Most errors return at once
// and leave the records partly filled, with the operator and vector counts not yet set; callers
// must look at Magnetic_Error before using them.
void Read_Magnetic_Block(const tavelox::structure_io::File_Lines_Type& file, int& first, int& last,
                         Magnetic_Symmetry_Type& s, MAtom_List_Type& atoms, Shubnikov_Group_Type* shubnikov,
                         Magnetic_Domain_Type* domains, const tavelox::cell::Cell_Type* cell) {
  // 1. Reset.
  s = Magnetic_Symmetry_Type{};
  atoms = MAtom_List_Type{};
  if (shubnikov != nullptr) *shubnikov = Shubnikov_Group_Type{};
  if (domains != nullptr) *domains = Magnetic_Domain_Type{};
  Clear_Error_Magnetic();
  if (cell != nullptr) {
    // Taken before the block is searched for, so the copy is renewed even when the file turns out
    // to have no magnetic block.
    block_cell_lengths = cell->Cell_Lengths;
    block_orth_cr = cell->Orth_Cr_cel;
  }
  // The smaller of the declared count and the real vector size, so that line_of, which takes
  // 1-based numbers, stays inside file.Line.
  const int nlines = std::min<int>(file.Nlines, static_cast<int>(file.Line.size()));
  const auto line_of = [&](int i) -> std::string_view { return file.Line[static_cast<std::size_t>(i - 1)]; };
  if (first <= 0) first = 1;
  if (last <= 0 || last > nlines) last = nlines;

  // 2. Locate the block.
  int i_mag = 0, i_end = 0;
  // An empty file gives first = 1 and last = 0. The search is then skipped, both positions stay 0
  // and the missing-block error below is reported.
  if (last >= first) {
    for (int i = first; i <= last; ++i) {
      const std::string_view raw = line_of(i);
      // Stricter than comment(): a '!' or '#' anywhere in the line keeps it from opening or
      // closing the block.
      if (raw.find('!') != std::string_view::npos || raw.find('#') != std::string_view::npos) continue;
      const std::string cur = current_line(raw);
      // A later start keyword replaces an earlier one until the first "end_mag" stops the search,
      // so the block is the stretch between that end and the nearest start before it.
      if (begins(cur, "mag_structure")) i_mag = i;
      if (begins(cur, "end_mag")) {
        i_end = i;
        break;
      }
    }
  }
  // Written before the check, so on failure the caller can still see which of the two keywords was
  // found.
  first = i_mag;
  last = i_end;
  if (i_mag == 0 || i_end == 0 || i_end < i_mag) {
    tavelox::set_error(Magnetic_Error, Magnetic_Error_Text, " No magnetic phase found in file!");
    return;
  }

  // 3. Default image.
  Init_Magnetic_Symmetry(s);

  // 4. Sizes: operators, magnetic matrices after the first "symm" line (as
  // the main pass groups them), atoms.
  int ns = 0, nm = 0, na = 0;
  // counting turns on at the first "symm" line, and counted at the first line after it that is
  // neither a comment nor "msym". From then on nm is fixed, while ns and na go on growing to the
  // end of the block.
  bool counting = false, counted = false;
  for (int i = i_mag; i <= i_end; ++i) {
    const std::string cur = current_line(line_of(i));
    // The word is counted wherever it occurs, comment lines included. ns and na are therefore
    // upper limits for the rows the main pass can fill, which takes only lines starting with the
    // keyword.
    if (cur.find("symm") != std::string::npos) ++ns;
    if (cur.find("matom") != std::string::npos) ++na;
    if (counted) continue;
    if (counting) {
      if (comment(cur)) continue;
      if (begins(cur, "msym")) {
        ++nm;
        continue;
      }
      counted = true;
    } else if (begins(cur, "symm")) {
      counting = true;
    }
  }
  if (ns >= 1) {
    // Twice the operator count, because step 11 puts the inversion images behind the operators
    // read: three operators use rows 0 to 2 and their images rows 3 to 5.
    s.Sym_Op_Text.assign(static_cast<std::size_t>(2 * ns), FixedText<40>{});
    s.Sym_Op.assign(static_cast<std::size_t>(2 * ns), Rur_Ivaz_Odav{});
    if (nm >= 1) {
      s.MSym_Op_Text.assign(static_cast<std::size_t>(2 * ns),
                            std::vector<FixedText<40>>(static_cast<std::size_t>(nm)));
      s.MSym_Op.assign(static_cast<std::size_t>(2 * ns), std::vector<MRur_Ivaz_Odav>(static_cast<std::size_t>(nm)));
    }
  }
  // Where each operator row came from, for the messages of step 10: the
  // keyword and the file line of its "symm" row and of its "msym" rows.
  std::string symm_keyword = "symm", msym_keyword = "msym";
  std::vector<int> symm_line(s.Sym_Op_Text.size(), 0);
  std::vector<std::vector<int>> msym_line(s.MSym_Op_Text.size(), std::vector<int>(static_cast<std::size_t>(nm), 0));
  tavelox::atoms::Allocate_Magnetic_Atom_List(na, atoms);

  // 5. Domain defaults.
  if (domains != nullptr) Init_Magnetic_Domains(*domains);

  // 6. Main pass.
  int n_ops = 0, n_mag = 0, n_ir = 0, n_kv = 0, n_dom = 0, n_lab = 0, n_at = 0, n_c = 0, n_icomp = 0;
  // These flags decide whether a line of a repeated keyword is read or silently skipped. kvect and
  // magdom start open and close for good once another keyword interrupts their run. The others
  // start closed: irreps opens icomp, symm opens msym and basr, and matom opens skp and bfcoef.
  bool kv_open = true, dom_open = true, icomp_open = false, msym_open = false, basr_open = false, skp_open = false,
       bfcoef_open = false, shub_given = false;
  std::string group;  // keyword of the open group
  Shubnikov_Group_Type work;
  std::array<std::array<float, 36>, 2> bf{};  // real and imaginary parts, 3 x 12 column by column

  // Gives the atom of the latest matom line, or reports the error and returns null, on which the
  // caller must leave. skp and bfcoef lines before the first atom are already skipped through
  // their closed flags, so it is a chi line that can meet this error.
  const auto atom = [&](std::string_view kw, int line) -> MAtom_Type* {
    if (n_at < 1 || n_at > static_cast<int>(atoms.Atom.size())) {
      block_error(" Line before any magnetic atom", kw, line);
      return nullptr;
    }
    return &atoms.Atom[static_cast<std::size_t>(n_at - 1)];
  };

  for (int i = i_mag + 1; i < i_end; ++i) {
    const std::string_view raw = line_of(i);
    const std::string cur = current_line(raw);
    if (comment(cur)) continue;
    // The echo comes before the group is closed. The first bfcoef line of a run is thus not
    // echoed, but the line that ends the run is.
    if (!group.empty() && group == "bfcoef") {
      Magnetic_Console() << i_fmt(i, 6) << "  -> " << cur << '\n';
    }
    // A different keyword ends the run and shuts its flag. Comment lines have been skipped by now
    // and do not interrupt a run, and "magdomt" continues a "magdom" run because it starts with
    // the same letters.
    if (!group.empty() && !begins(cur, group)) {
      if (group == "kvect") kv_open = false;
      if (group == "magdom") dom_open = false;
      if (group == "icomp") icomp_open = false;
      if (group == "msym") msym_open = false;
      if (group == "basr") basr_open = false;
      if (group == "skp") skp_open = false;
      if (group == "bfcoef") bfcoef_open = false;
      group.clear();
    }

    if (begins(cur, "magmod")) {
      // Column 8 lies behind the six letters and one separator. The name comes from the
      // lower-cased line and is its first item only, so a name with blanks must be quoted.
      const auto it = items(from_col(cur, 8));
      if (it.empty()) return block_error(" Error reading magnetic model name in magnetic phase", "magmod", i);
      s.Model_Name = std::string_view(it[0]).substr(0, 30);
    } else if (begins(cur, "mag_field")) {
      float v[4];
      if (!reals(items(from_col(cur, 10)), 0, 4, v))
        return block_error(" Error reading magnetic field in magnetic phase", "mag_field", i);
      atoms.MagField = v[0];
      atoms.Dir_MField = {v[1], v[2], v[3]};
      // Step 7, which takes the operators from the space group line, runs only when this is set. A
      // field of 1.0e-4 or less leaves it off, and so does a negative one.
      atoms.Suscept = v[0] > 1.0e-4f;
    } else if (begins(cur, "lattice")) {
      const auto it = items(from_col(cur, 9));
      if (it.empty() || (it[0][0] == '-' && it[0].size() < 2))
        return block_error(" Error reading lattice type in magnetic phase", "lattice", i);
      const std::string& t = it[0];
      // A leading minus stands for a centre of symmetry: "-i" gives Centre_Type 2 and the letter
      // I, while "i" gives Centre_Type 1 with the same letter. The letter is put in upper case
      // because step 11 compares it with capitals.
      if (t[0] != '-') {
        s.Centre_Type = 1;
        s.Lattice_Letter = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(t[0]))));
      } else {
        s.Centre_Type = 2;
        s.Lattice_Letter = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(t[1]))));
      }
    } else if (begins(cur, "spherical")) {
      s.Coeff_Frame = "Spherical_Frame";
      // The error is recorded but reading goes on. The shubnikov branch therefore has to save and
      // restore the error state, or this message would be lost.
      if (cell == nullptr)
        tavelox::set_error(Magnetic_Error, Magnetic_Error_Text,
                           " Cell argument is needed when Spherical components are used for Fourier Coefficients!");
    } else if (begins(cur, "magcent")) {
      // Decides how step 11 builds the moment matrices of the inversion images: copied unchanged
      // with 2, negated with 1. It has no effect there unless Centre_Type is 2.
      s.MCentre_Type = 2;
    } else if (begins(cur, "kvect")) {
      if (!kv_open) continue;
      float v[3];
      if (!reals(items(from_col(cur, 6)), 0, 3, v)) return block_error(" Error reading propagation vectors", "kvect", i);
      // Tested before the counter grows, so Kv is never indexed past its last element.
      if (n_kv >= kMaxKv)
        return block_error(" Too many propagation vectors, the maximum allowed is 12!", "kvect", i);
      ++n_kv;
      s.Kv[static_cast<std::size_t>(n_kv - 1)] = {v[0], v[1], v[2]};
      group = "kvect";
    } else if (begins(cur, "magdom")) {
      if (domains == nullptr || !dom_open) continue;
      Magnetic_Domain_Type& d = *domains;
      // The colon parts the operator from the populations, so a line without one cannot be read.
      const std::size_t p = cur.find(':');
      if (p == std::string::npos) return block_error(" Error reading magnetic S-domains", "magdom", i);
      if (n_dom >= kMaxDomains) return block_error(" Too many magnetic S-domains, the maximum allowed is 24!", "magdom", i);
      ++n_dom;
      // Counts labels, not domains, since a chiral domain takes two. If the first domain is chiral
      // it gets magdom01 and magdom02, and the second domain starts at magdom03.
      ++n_lab;
      const std::size_t dn = static_cast<std::size_t>(n_dom - 1);
      if (cur.find("twin") != std::string::npos) d.Twin = true;
      float c = 0.0f;
      if (begins(cur, "magdomt")) {
        std::string text = p > 8 ? cur.substr(8, p - 8) : std::string();
        // Three commas mean that a chirality value follows the operator. "x,y,z+1/2,1" gives c = 1
        // and is cut to "x,y,z+1/2" before it is passed to the operator reader.
        if (std::count(text.begin(), text.end(), ',') == 3) {
          const std::size_t third = text.rfind(',');
          c = value_after_last_comma(text);
          text.resize(third);
        }
        sym::Read_Symmetry_Op(text, 1, d.DMat[dn], &d.DTr[dn]);
        if (sym::Symmetry_Error) return block_error(" Error reading magnetic S-domains", "magdomt", i);
        d.Domain_Trans = true;
      } else {
        const std::string text = p > 7 ? cur.substr(7, p - 7) : std::string();
        int ti = 0;
        sym::Read_Magnetic_Rotation(text, d.DMat[dn], ti);
        if (sym::Symmetry_Error) return block_error(" Error reading magnetic S-domains", "magdom", i);
        // The text was handed over whole above, and the chirality is now taken from its end:
        // "x,y,z,1" gives 1 and "x,y,z" gives 0.
        c = value_after_last_comma(text);
        d.DTr[dn] = {};
        d.Domain_Trans = false;
      }
      // Above 0.001 two populations are required, otherwise one. "magdom x,y,z,1 : 0.6 0.4" stores
      // 0.6 in Pop[0] and 0.4 in Pop[1] for this domain.
      d.Chirality = c > 0.001f;
      float pop[2] = {0.0f, 0.0f};
      if (!reals(items(std::string_view(cur).substr(p + 1)), 0, d.Chirality ? 2 : 1, pop))
        return block_error(" Error reading magnetic S-domains", "magdom", i);
      d.Pop[0][dn] = pop[0];
      if (d.Chirality) d.Pop[1][dn] = pop[1];
      const auto label = [](int n) {
        std::string t = std::to_string(n);
        if (t.size() < 2) t = "0" + t;
        return "magdom" + t;
      };
      d.Lab[0][dn] = label(n_lab);
      if (d.Chirality) {
        ++n_lab;
        d.Lab[1][dn] = label(n_lab);
      }
      // Replaces the count of one set in step 5, so that default domain stands only when no magdom
      // line is read.
      d.Num_Domains = n_dom;
      group = "magdom";
    } else if (begins(cur, "irreps")) {
      const auto it = items(from_col(cur, 7));
      int n = 0;
      if (it.empty() || !to_int(it[0], n))
        return block_error(" Error reading number of irreducible representations", "irreps", i);
      if (n < 0 || n > kMaxIrreps)
        return block_error(" Error reading number of irreducible representations", "irreps", i);
      // One count per representation must follow the number of representations: "irreps 2 3 -2"
      // needs all three items and gives Num_BasF 3 and -2. The sign is kept, since a negative
      // count makes the basr branch demand imaginary parts as well.
      if (it.size() < static_cast<std::size_t>(n) + 1)
        return block_error(" Error reading number of basis functions of irreducible representations", "irreps", i);
      for (int r = 0; r < n; ++r) {
        int nb = 0;
        if (!to_int(it[static_cast<std::size_t>(r + 1)], nb) || std::abs(nb) > kMaxBasisFunctions)
          return block_error(" Error reading number of basis functions of irreducible representations", "irreps", i);
        s.Num_BasF[static_cast<std::size_t>(r)] = nb;
      }
      // Stored only after every count has been read. The icomp, basr and bfcoef branches check
      // against it, so the irreps line has to come before them.
      s.Num_Irreps = n;
      icomp_open = true;
      n_icomp = 0;
    } else if (begins(cur, "icomp")) {
      if (!icomp_open) continue;
      const char* msg = " Error reading real/imaginary indicators of BF coeff. of irreducible representations";
      // Each icomp line belongs to the next representation in order, so there may be no more lines
      // than representations.
      if (n_icomp >= s.Num_Irreps) return block_error(msg, "icomp", i);
      ++n_icomp;
      const int nb = std::abs(s.Num_BasF[static_cast<std::size_t>(n_icomp - 1)]);
      const auto it = items(from_col(cur, 6));
      if (it.size() < static_cast<std::size_t>(nb)) return block_error(msg, "icomp", i);
      for (int j = 0; j < nb; ++j) {
        int v = 0;
        if (!to_int(it[static_cast<std::size_t>(j)], v)) return block_error(msg, "icomp", i);
        s.Icomp[static_cast<std::size_t>(j)][static_cast<std::size_t>(n_icomp - 1)] = v;
      }
      group = "icomp";
    } else if (begins(cur, "shubnikov")) {
      // Taken from the raw line because cur is in lower case and the symbol has to keep its
      // capitals.
      const std::string orig = left_adjusted(raw);
      std::string symbol = left_adjusted(from_col(orig, 10));
      if (symbol.size() > 30) symbol.resize(30);
      const bool earlier = Magnetic_Error;  // the missing-cell message, reading went on
      const tavelox::ErrorText earlier_text = Magnetic_Error_Text;
      // Cleared so that the test after the call reflects this symbol alone and not an error
      // recorded earlier.
      Magnetic_Error = false;
      Set_Shubnikov_Group(symbol, work, s);
      if (Magnetic_Error) return block_error(std::string(Magnetic_Error_Text.trimmed()), "shubnikov", i);
      // A symbol the space-group set-up cannot read is reported here: the
      // operator texts read in step 10 would clear its error.
      if (sym::Symmetry_Error)
        return block_error(" Error reading symmetry: " + std::string(sym::Symmetry_Error_Text.trimmed()), "shubnikov",
                           i);
      Magnetic_Error = earlier;
      Magnetic_Error_Text = earlier_text;
      // From here on symm, msym and basr lines are skipped.
      shub_given = true;
    } else if (begins(cur, "symm")) {
      if (shub_given) continue;
      // Only the first half of the rows may be filled here; the second half is kept for the
      // inversion images.
      if (n_ops >= static_cast<int>(s.Sym_Op_Text.size()) / 2)
        return block_error(" Too many symmetry operators", "symm", i);
      ++n_ops;
      // Only the text is stored now. Step 10 parses it and uses the line number kept beside it to
      // say where a faulty text came from.
      s.Sym_Op_Text[static_cast<std::size_t>(n_ops - 1)] = std::string(from_col(cur, 5)).substr(0, 40);
      symm_line[static_cast<std::size_t>(n_ops - 1)] = i;
      // Matrices and representations are numbered afresh for each operator.
      n_mag = 0;
      n_ir = 0;
      msym_open = true;
      basr_open = true;
    } else if (begins(cur, "msym")) {
      if (!msym_open || shub_given) continue;
      if (n_ops < 1) return block_error(" Magnetic matrix before any symmetry operator", "msym", i);
      // nm was counted after the first operator and fixes the row length, so a later operator may
      // not bring more matrices than that.
      if (n_mag >= nm)
        return block_error(" More magnetic matrices than after the first symmetry operator", "msym", i);
      ++n_mag;
      s.MSym_Op_Text[static_cast<std::size_t>(n_ops - 1)][static_cast<std::size_t>(n_mag - 1)] =
          std::string(from_col(cur, 5)).substr(0, 40);
      msym_line[static_cast<std::size_t>(n_ops - 1)][static_cast<std::size_t>(n_mag - 1)] = i;
      group = "msym";
    } else if (begins(cur, "basr")) {
      if (!basr_open || shub_given) continue;
      ++n_ir;
      const std::string tail = i_fmt(n_ir, 3) + " for symmetry operator # " + i_fmt(n_ops, 3);
      // Also catches basr lines that come before irreps, as Num_Irreps is still 0 then. The
      // operator limit is that of the BasF array.
      if (n_ir > s.Num_Irreps || n_ops < 1 || n_ops > kMaxBasisOperators)
        return block_error(" Error reading basis fuctions (BASR) of irrep " + tail, "basr", i);
      const int nb = s.Num_BasF[static_cast<std::size_t>(n_ir - 1)];
      const std::size_t nn = static_cast<std::size_t>(std::abs(nb));
      // Clearing both parts leaves the imaginary part zero when the count is positive and no basi
      // line is read.
      bf = {};
      if (nb != 0) {
        if (!reals(items(from_col(cur, 5)), 0, 3 * nn, bf[0].data()))
          return block_error(" Error reading basis fuctions (BASR) of irrep " + tail, "basr", i);
        if (nb < 0) {
          // The imaginary parts must stand on the very next line; not even a comment may come
          // between. A basr line at the end of the block gets an empty text here and fails the
          // same test.
          const std::string next = i + 1 < i_end ? current_line(line_of(i + 1)) : std::string();
          if (!begins(next, "basi")) return block_error(" Lacking BASI keyword of irrep " + tail, "basr", i + 1);
          // Steps over the basi line, so the main loop does not see it and the basr run is not
          // interrupted.
          ++i;
          if (!reals(items(from_col(next, 5)), 0, 3 * nn, bf[1].data()))
            return block_error(" Error reading basis fuctions (BASI) of irrep " + tail, "basi", i);
        }
        // The values come function by function, three components each: component 3 of function 2
        // is item 3 * 1 + 2 = 5 of bf.
        for (std::size_t j = 0; j < nn; ++j)
          for (std::size_t c = 0; c < 3; ++c)
            s.basf(static_cast<int>(c + 1), static_cast<int>(j + 1), n_ops, n_ir) = {bf[0][3 * j + c], bf[1][3 * j + c]};
      }
      group = "basr";
    } else if (begins(cur, "matom")) {
      // The raw line is used so that the label and the scattering symbol keep their case.
      const std::string orig = left_adjusted(raw);
      const auto it = items(from_col(orig, 6));
      const std::string msg = " Error reading magnetic atom #" + i_fmt(n_at + 1, 4);
      float v[5];
      if (n_at >= static_cast<int>(atoms.Atom.size()) || it.size() < 2 || !reals(it, 2, 5, v))
        return block_error(msg, "matom", i);
      ++n_at;
      MAtom_Type& a = atoms.Atom[static_cast<std::size_t>(n_at - 1)];
      a.Lab = std::string_view(it[0]).substr(0, 10);
      a.Sfac_Symb = std::string_view(it[1]).substr(0, 4);
      a.X = {v[0], v[1], v[2]};
      a.Biso = v[3];
      a.Occ = v[4];
      // Fourier sets are counted per atom, and skp and bfcoef lines share this counter.
      n_c = 0;
      skp_open = true;
      bfcoef_open = true;
    } else if (begins(cur, "skp")) {
      if (!skp_open) continue;
      MAtom_Type* a = atom("skp", i);
      if (a == nullptr) return;
      ++n_c;
      if (n_c > kMaxFourier)
        return block_error(" Too many Fourier Coefficients, the maximum allowed is 12! ", "skp", i);
      const auto it = items(from_col(cur, 4));
      int k = 0, m = 0;
      float v[7];
      const std::string msg = " Error reading Fourier Coefficient #" + i_fmt(n_c, 3);
      // Nine items: vector index, matrix index, three real parts, three imaginary parts and the
      // phase. In "skp 1 1 0 0 3.5 0 0 0 0.25" the 3.5 is v[2] and the phase 0.25 is v[6].
      if (it.size() < 9 || !to_int(it[0], k) || !to_int(it[1], m) || !reals(it, 2, 7, v)) return block_error(msg, "skp", i);
      if (k < 1 || k > kMaxFourier) return block_error(msg + ": propagation vector index outside 1-12", "skp", i);
      // Index 1 stays valid without msym lines, as the operators may come from a Shubnikov symbol
      // or from the space group line.
      if (m < 1 || m > std::max(nm, 1)) return block_error(msg + ": magnetic matrix set outside those read", "skp", i);
      const std::size_t kk = static_cast<std::size_t>(k - 1);
      a->N_Fourier = n_c;
      a->Mat_Index[kk] = m;
      a->Mphas[kk] = v[6];
      if (s.Coeff_Frame == "Spherical_Frame") {
        for (int part = 0; part < 2; ++part) {
          const float* t = v + 3 * part;
          auto& sph = part == 0 ? a->SkR_Spher : a->SkI_Spher;
          auto& xyz = part == 0 ? a->SkR : a->SkI;
          for (std::size_t c = 0; c < 3; ++c) sph[c][kk] = t[c];
          const double deg = 3.14159265358979323846 / 180.0;
          // The items are modulus, phi and theta, with the angles in degrees. The values 2, 0, 90
          // give a Cartesian vector of length 2 along x.
          const double mod = t[0], phi = t[1] * deg, theta = t[2] * deg;
          const double w[3] = {mod * std::sin(theta) * std::cos(phi), mod * std::sin(theta) * std::sin(phi),
                               mod * std::cos(theta)};
          // Takes the Cartesian vector to crystal axes and scales each component by the length of
          // its axis, so that SkR and SkI hold components per unit axis.
          for (std::size_t r = 0; r < 3; ++r) {
            double sum = 0.0;
            for (std::size_t c = 0; c < 3; ++c) sum += static_cast<double>(block_orth_cr[r][c]) * w[c];
            xyz[r][kk] = static_cast<float>(static_cast<double>(block_cell_lengths[r]) * sum);
          }
        }
      } else {
        for (std::size_t c = 0; c < 3; ++c) {
          a->SkR[c][kk] = v[c];
          a->SkI[c][kk] = v[3 + c];
        }
      }
      group = "skp";
    } else if (begins(cur, "chi")) {
      MAtom_Type* a = atom("chi", i);
      if (a == nullptr) return;
      float v[6];
      if (!reals(items(from_col(cur, 4)), 0, 6, v))
        return block_error(" Error reading Local Susceptibility Coefficient for atom #" + i_fmt(n_at, 3), "chi", i);
      for (std::size_t c = 0; c < 6; ++c) a->Chi[c] = v[c];
      // Isotropic means that the first three values agree and the last three vanish within 1e-5:
      // "chi 0.1 0.1 0.1 0 0 0" is "isotr".
      const bool iso = std::fabs(v[0] - v[1]) < 1.0e-5f && std::fabs(v[1] - v[2]) < 1.0e-5f &&
                       std::fabs(v[3]) + std::fabs(v[4]) + std::fabs(v[5]) < 1.0e-5f;
      a->Chi_Type = iso ? "isotr" : "aniso";
    } else if (begins(cur, "bfcoef")) {
      if (!bfcoef_open) continue;
      MAtom_Type* a = atom("bfcoef", i);
      if (a == nullptr) return;
      ++n_c;
      if (n_c > kMaxFourier)
        return block_error(" Too many sets of Coefficients, the maximum allowed is 12! ", "bfcoef", i);
      const std::string msg = " Error reading Coefficient of Basis Functions #" + i_fmt(n_c, 3);
      const auto it = items(from_col(cur, 7));
      int k = 0, m = 0;
      if (it.size() < 2 || !to_int(it[0], k) || !to_int(it[1], m)) return block_error(msg, "bfcoef", i);
      if (k < 1 || k > kMaxFourier) return block_error(msg + ": propagation vector index outside 1-12", "bfcoef", i);
      if (m < 1 || m > s.Num_Irreps) return block_error(msg + ": irrep outside those read", "bfcoef", i);
      // The representation fixes how many coefficients follow; the sign of its count does not
      // matter here. With a count of -2 the line needs two indices, two coefficients and the
      // phase, five items in all.
      const std::size_t nb = static_cast<std::size_t>(std::abs(s.Num_BasF[static_cast<std::size_t>(m - 1)]));
      float v[kMaxBasisFunctions + 1];
      if (!reals(it, 2, nb + 1, v)) return block_error(msg, "bfcoef", i);
      const std::size_t kk = static_cast<std::size_t>(k - 1);
      a->N_Fourier = n_c;
      // For bfcoef lines this holds the number of the representation, where skp lines store that
      // of the magnetic matrix.
      a->Mat_Index[kk] = m;
      for (std::size_t j = 0; j < nb; ++j) a->Cbas[j][kk] = v[j];
      a->Mphas[kk] = v[nb];
      group = "bfcoef";
    }
  }

  // 7. Field-induced structures: the operators of the named space group.
  if (atoms.Suscept) {
    // Searches the whole file and not just the block, and stops at the first space group line.
    // Without such a line the operators read from the block stay as they are.
    for (int i = 1; i <= nlines; ++i) {
      const std::string cur = current_line(line_of(i));
      if (!begins(cur, "spg") && !begins(cur, "spaceg")) continue;
      const std::string orig = left_adjusted(line_of(i));
      const std::size_t b = orig.find(' ');
      const std::string symbol = b == std::string::npos ? std::string() : left_adjusted(orig.substr(b + 1));
      sym::SpaceGroup_Type g;
      sym::Set_SpaceGroup(symbol, g);
      if (sym::Symmetry_Error) return block_error(" Error reading symmetry: " + std::string(sym::Symmetry_Error_Text.trimmed()), "spg", i);
      // The code is used below as the number of row sets, so only 1 (no centre) and 2 (centre at
      // the origin) can be handled.
      if (g.Centric_Code != 1 && g.Centric_Code != 2)
        return block_error(" Space group with its centre off the origin is not usable here: " + symbol, "spg", i);
      s.Centre_Type = g.Centric_Code;
      s.MCentre_Type = 1;
      s.Lattice_Letter = std::string(1, g.HM_Symbol[0]);
      const int nr = g.Num_Reduced_Ops;
      // Replaces the lists sized in step 4. A centric group with 4 reduced operators gets 8 rows,
      // the last 4 for the inversion images of step 11.
      const std::size_t rows = static_cast<std::size_t>(g.Centric_Code * nr);
      s.Sym_Op_Text.assign(rows, FixedText<40>{});
      s.Sym_Op.assign(rows, Rur_Ivaz_Odav{});
      s.MSym_Op_Text.assign(rows, std::vector<FixedText<40>>(1));
      s.MSym_Op.assign(rows, std::vector<MRur_Ivaz_Odav>(1));
      symm_keyword = msym_keyword = "spg";
      symm_line.assign(rows, i);
      msym_line.assign(rows, std::vector<int>(1, i));
      for (int k = 0; k < nr; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        s.Sym_Op_Text[kk] = g.Op_Symbols[kk].view().substr(0, 40);
        // The zero translation leaves the bare rotation, which is then written as a moment text
        // with phase 0: "x,-y,z" becomes "u,-v,w, 0.0". Step 10 can then parse it like an msym
        // line.
        std::string t = sym::Symmetry_Op_Text_I(g.Ops[kk].Rot, Vec3<float>{});
        for (char& c : t) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
        s.MSym_Op_Text[kk][0] = t + ", 0.0";
      }
      n_ops = nr;
      n_mag = 1;
      n_kv = 1;
      break;
    }
  }

  // 8. Form-factor indices.
  tavelox::chemtables::Fill_Magnetic_FF_Tables();
  const auto& table = tavelox::chemtables::Magnetic_J0_Table;
  for (auto& a : atoms.Atom) {
    std::string code(a.Sfac_Symb.view());
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::size_t e = 0; e < table.size() && e < static_cast<std::size_t>(tavelox::chemtables::kMagneticJ0Rows); ++e) {
      if (table[e].Label == code) {
        // The row number is stored 1-based. An atom whose symbol is not in the table keeps the
        // value it had.
        a.Ind_Aux[1] = static_cast<int>(e + 1);
        break;
      }
    }
  }

  // 9. Counts.
  s.Num_MagOps = n_mag;
  s.Num_Ops = n_ops;
  s.Num_Kv = n_kv;

  // 10. Operators, every text checked; a text that cannot be read is reported
  // with the line it came from.
  const auto symmetry_error = [](std::string_view keyword, int line) {
    block_error(" Error reading symmetry: " + std::string(sym::Symmetry_Error_Text.trimmed()), keyword, line);
  };
  for (int k = 0; k < s.Num_Ops; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k);
    auto& op = s.Sym_Op[kk];
    sym::Read_Symmetry_Op(s.Sym_Op_Text[kk].trimmed(), 1, op.Rot, &op.Trans);
    // Checked after each text, because reading the next one would clear the error.
    if (sym::Symmetry_Error) return symmetry_error(symm_keyword, symm_line[kk]);
    for (int j = 0; j < s.Num_MagOps; ++j) {
      const std::size_t jj = static_cast<std::size_t>(j);
      const std::string_view text = s.MSym_Op_Text[kk][jj].trimmed();
      int ti = 0;
      sym::Read_Magnetic_Rotation(text, s.MSym_Op[kk][jj].Rot, ti);
      if (sym::Symmetry_Error) return symmetry_error(msym_keyword, msym_line[kk][jj]);
      s.MSym_Op[kk][jj].Phas = value_after_last_comma(text);
    }
  }
  // No text read: an error an earlier set-up left.
  if (sym::Symmetry_Error) {
    tavelox::set_error(Magnetic_Error, Magnetic_Error_Text,
                       " Error reading symmetry: " + std::string(sym::Symmetry_Error_Text.trimmed()));
    return;
  }

  // 11. Centre and centring.
  if (s.Centre_Type == 2) {
    const std::size_t n = static_cast<std::size_t>(s.Num_Ops);
    // The images go right behind the Num_Ops operators, so the list must hold twice that many
    // before any is written.
    if (s.Sym_Op.size() < 2 * n) {
      tavelox::set_error(Magnetic_Error, Magnetic_Error_Text, " No room for the inversion images of the operators");
      return;
    }
    for (std::size_t k = 0; k < n; ++k) {
      auto& img = s.Sym_Op[n + k];
      for (std::size_t r = 0; r < 3; ++r) {
        // The inversion image has rotation and translation both negated, the latter brought back
        // into the cell: a translation of 0.25 becomes 0.75.
        for (std::size_t c = 0; c < 3; ++c) img.Rot[r][c] = -s.Sym_Op[k].Rot[r][c];
        img.Trans[r] = reduce01(-s.Sym_Op[k].Trans[r]);
      }
      s.Sym_Op_Text[n + k] = sym::Symmetry_Op_Text_I(img.Rot, img.Trans);
      for (int j = 0; j < s.Num_MagOps; ++j) {
        const std::size_t jj = static_cast<std::size_t>(j);
        MRur_Ivaz_Odav m = s.MSym_Op[k][jj];
        // Without magcent the moment matrix and its phase change sign together with the operator;
        // with it the image acts on moments just as the original does.
        if (s.MCentre_Type == 1) {
          for (auto& row : m.Rot)
            for (int& v : row) v = -v;
          m.Phas = -m.Phas;
        }
        s.MSym_Op[n + k][jj] = m;
      }
    }
  }
  const char L = s.Lattice_Letter[0];
  std::vector<Vec3<float>> lat = {{0, 0, 0}};
  const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  // Any letter not listed, P among them, leaves the null vector alone. The largest case, F, gives
  // four vectors, which just fills Latt_Trans.
  if (L == 'A') lat.push_back({0, h, h});
  if (L == 'B') lat.push_back({h, 0, h});
  if (L == 'C') lat.push_back({h, h, 0});
  if (L == 'I') lat.push_back({h, h, h});
  if (L == 'R') lat.insert(lat.end(), {{t2, t1, t1}, {t1, t2, t2}});
  if (L == 'F') lat.insert(lat.end(), {{0, h, h}, {h, 0, h}, {h, h, 0}});
  s.Num_Lat = static_cast<int>(lat.size());
  for (std::size_t k = 0; k < lat.size(); ++k) s.Latt_Trans[k] = lat[k];
  // Counts operators, images and centrings together: 4 operators with a centre and an F lattice
  // give 2 * 4 * 4 = 32.
  if (s.Centre_Type == 1) s.Multiplicity = s.Num_Ops * s.Num_Lat;
  if (s.Centre_Type == 2) s.Multiplicity = 2 * s.Num_Ops * s.Num_Lat;

  // 12. Shubnikov group.
  if (shubnikov != nullptr) {
    // A caller that passes this record requires a shubnikov line, and its absence is an error even
    // though everything else has been read. The group is copied only here, so any earlier return
    // leaves the caller's record in its default state.
    if (shub_given)
      *shubnikov = work;
    else
      tavelox::set_error(Magnetic_Error, Magnetic_Error_Text, " Shubnikov Group has not been provided ");
  }
}

}  // namespace tools::magnetic_cif
