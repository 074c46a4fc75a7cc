// CIF items (cell, names, formula, space-group symbols, operators, wavelength,
// title, Z) and the CIF structure reader. Items are data names found as the
// first word of a line (any case); loops are read by a small CIF tokenizer
// (quotes, text fields, comments), so rows may span lines and end only where
// the loop ends. Cell in angstrom/degrees; occupancies carry Mult/M after reading.
#include <algorithm>
#include <cmath>

#include "foundations/core_ascii.h"
#include "foundations/core_intrinsics.h"
#include "foundations/strings_words.h"
#include "foundations/textio_format.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_record.h"
#include "spacegroups/symmetry_sites.h"
#include "structure_io/structure_io_internal.h"

namespace tavelox::structure_io {

namespace {

constexpr float kEightPi2 = 78.95683f;

// ---------------------------------------------------------------------------
// Tokens and loops
// ---------------------------------------------------------------------------

struct CifToken {
  std::string text;
  int line = 0;
  bool quoted = false;
};

// Tokens of lines first..last, in order. A text field (';' in column 1) is one
// quoted token; '#' outside quotes starts a comment.
class CifScanner {
 public:
  CifScanner(std::span<const std::string> lines, int first, int last)
      : lines_(lines), line_(std::max(first, 1)), last_(detail::bounded_last(lines, last)) {}

  bool next(CifToken& tok) {
    while (line_ <= last_) {
      const std::string_view l = textio::trim_right(detail::line_at(lines_, line_));
      if (col_ == 0 && !l.empty() && l[0] == ';') {
        tok = {std::string(textio::trim(l.substr(1))), line_, true};
        const int start = line_;
        ++line_;
        while (line_ <= last_) {
          const std::string_view t = textio::trim_right(detail::line_at(lines_, line_));
          ++line_;
          if (!t.empty() && t[0] == ';') break;
          if (tok.text.empty())
            tok.text = std::string(textio::trim(t));
          else if (tok.text.size() < 4096)
            tok.text += "\n" + std::string(t);
        }
        tok.line = start;
        col_ = 0;
        return true;
      }
      while (col_ < l.size() && (l[col_] == ' ' || l[col_] == '\t')) ++col_;
      if (col_ >= l.size() || l[col_] == '#') {
        ++line_;
        col_ = 0;
        continue;
      }
      const char c = l[col_];
      if (c == '\'' || c == '"') {
        std::size_t e = col_ + 1;
        while (e < l.size() && !(l[e] == c && (e + 1 == l.size() || l[e + 1] == ' ' || l[e + 1] == '\t'))) ++e;
        tok = {std::string(l.substr(col_ + 1, e - col_ - 1)), line_, true};
        col_ = std::min(e + 1, l.size());
        return true;
      }
      std::size_t e = col_;
      while (e < l.size() && l[e] != ' ' && l[e] != '\t') ++e;
      tok = {std::string(l.substr(col_, e - col_)), line_, false};
      col_ = e;
      return true;
    }
    return false;
  }

 private:
  std::span<const std::string> lines_;
  int line_;
  int last_;
  std::size_t col_ = 0;
};

bool is_reserved(const CifToken& t) {
  if (t.quoted) return false;
  return detail::equal_nocase(t.text, "loop_") || detail::starts_with_nocase(t.text, "data_") ||
         detail::starts_with_nocase(t.text, "save_") || detail::equal_nocase(t.text, "global_") ||
         detail::equal_nocase(t.text, "stop_");
}

bool is_tag(const CifToken& t) { return !t.quoted && !t.text.empty() && t.text[0] == '_'; }

// Data names are compared in lower case with the first '.' read as '_': the
// dotted spelling of a name ('_cell.length_a', '_atom_site.fract_x',
// '_space_group_symop.operation_xyz') is the same item as the underscore one.
// Underscore names hold no '.', so they compare as before; a dotted name can
// only meet one of the names looked up here when its '.' stands after that
// name's category, and no other dictionary name splits them elsewhere.
std::string name_key(std::string_view name) {
  std::string k = lower_ascii(name);
  if (const std::size_t d = k.find('.'); d != std::string::npos) k[d] = '_';
  return k;
}

bool same_name(std::string_view word, std::string_view name) {
  if (word.size() != name.size()) return false;
  bool dot = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = lower_ascii(word[i]);
    if (c == '.' && !dot) {
      dot = true;
      c = '_';
    }
    if (c != lower_ascii(name[i])) return false;
  }
  return true;
}

struct CifLoop {
  std::vector<std::string> tags;   // as name_key gives them
  std::vector<CifToken> values;    // row-major
  int end_line = 0;                // last line that belongs to the loop
  int rows() const { return tags.empty() ? 0 : static_cast<int>(values.size() / tags.size()); }
  int column(std::string_view tag) const {
    for (std::size_t k = 0; k < tags.size(); ++k)
      if (tags[k] == tag) return static_cast<int>(k);
    return -1;
  }
  const CifToken& at(int row, int col) const {
    return values[static_cast<std::size_t>(row) * tags.size() + static_cast<std::size_t>(col)];
  }
};

// The first loop of first..last whose header holds one of the wanted tags (or
// the wanted tag written as a single item, read as a loop of one row). A loop
// whose values do not fill its rows is refused with the error set: one value
// missing would shift every later value into the column before it.
bool find_loop(std::span<const std::string> lines, int first, int last, std::initializer_list<std::string_view> wanted,
               CifLoop& loop) {
  auto wanted_tag = [&](const std::string& t) {
    return std::any_of(wanted.begin(), wanted.end(), [&](std::string_view w) { return t == w; });
  };
  CifScanner sc(lines, first, last);
  CifToken tok;
  bool have = sc.next(tok);
  while (have) {
    if (!tok.quoted && detail::equal_nocase(tok.text, "loop_")) {
      loop = {};
      loop.end_line = tok.line;
      const int loop_line = tok.line;
      have = sc.next(tok);
      while (have && is_tag(tok)) {
        loop.tags.push_back(name_key(tok.text));
        loop.end_line = tok.line;
        have = sc.next(tok);
      }
      while (have && !is_tag(tok) && !is_reserved(tok)) {
        loop.values.push_back(tok);
        loop.end_line = tok.line;
        have = sc.next(tok);
      }
      if (std::any_of(loop.tags.begin(), loop.tags.end(), wanted_tag)) {
        if (loop.values.size() % loop.tags.size() != 0) {
          detail::set_sio_error(" => Wrong number of values in the loop of line ", loop_line, ": ",
                                static_cast<int>(loop.values.size()), " values for ",
                                static_cast<int>(loop.tags.size()), " items");
          loop = {};
          return false;
        }
        return true;
      }
      continue;
    }
    if (is_tag(tok) && wanted_tag(name_key(tok.text))) {
      loop = {};
      loop.tags.push_back(name_key(tok.text));
      loop.end_line = tok.line;
      if (sc.next(tok) && !is_tag(tok) && !is_reserved(tok)) {
        loop.values.push_back(tok);
        loop.end_line = tok.line;
      }
      return true;
    }
    have = sc.next(tok);
  }
  return false;
}

// A number of a loop: '?' (unknown) and '.' (inapplicable) are no value, any
// other text must read as a number: 'Ti1' or '0.0l2' in an occupancy or a U
// column is a shifted row or a typing error, never a default.
enum class CifNumber { Value, Missing, Bad };

CifNumber cif_number(const CifToken& t, float& value, float& std_) {
  value = 0.0f;
  std_ = 0.0f;
  const std::string_view w = detail::trimmed(t.text);
  if (w == "?" || w == ".") return CifNumber::Missing;
  return detail::read_value_std(w, value, std_) ? CifNumber::Value : CifNumber::Bad;
}

// ---------------------------------------------------------------------------
// Item values
// ---------------------------------------------------------------------------

// The value part of the item (the first line from pos whose first word is the
// name in either spelling, lines beginning with '!' skipped), with the
// next-line rule when asked; line = the item's line (0 when not found).
std::string item_value(std::span<const std::string> lines, int pos, int n, std::string_view name, bool next_line,
                       int& line) {
  std::string rest;
  line = 0;
  for (int i = std::max(pos, 1); i <= detail::bounded_last(lines, n); ++i) {
    const std::string_view word = detail::first_word(detail::line_at(lines, i));
    if (word.empty() || word[0] == '!' || !same_name(word, name)) continue;
    rest = std::string(detail::after_first_word(detail::line_at(lines, i)));
    line = i;
    break;
  }
  if (line == 0) return {};
  if (textio::is_blank(rest) && next_line && line < detail::bounded_last(lines, n))
    rest = std::string(detail::trimmed(detail::line_at(lines, line + 1)));
  return rest;
}

// Text between the outermost pair of single (else double) quotes; found tells
// whether there was such a pair.
std::string quoted_text(std::string_view v, bool& found) {
  for (char q : {'\'', '"'}) {
    const std::size_t a = v.find(q);
    const std::size_t b = v.rfind(q);
    if (a != std::string_view::npos && b > a) {
      found = true;
      return std::string(v.substr(a + 1, b - a - 1));
    }
  }
  found = false;
  return {};
}

// A symbol value: quoted text, or the single unquoted word (legal CIF for a
// symbol without blanks, 'P21/c'); '?', '.' and comments give blank.
std::string symbol_value(std::string_view v) {
  v = detail::trimmed(v);
  if (v.empty() || v == "?" || v == "." || v[0] == '#' || v[0] == ';') return {};
  bool q = false;
  std::string t = quoted_text(v, q);
  if (!q) t = std::string(detail::first_word(v));
  t = std::string(detail::trimmed(t));
  if (t == "?" || t == ".") return {};
  return t;
}

std::string hm_setting_marks(std::string t) {
  const std::size_t len = textio::len_trim(t);
  if (len < 2) return t;
  t.resize(len);
  const char c1 = upper_ascii(t[len - 1]);
  const char c2 = upper_ascii(t[len - 2]);
  const std::string head2 = t.substr(0, len - 2);
  const std::string head1 = t.substr(0, len - 1);
  if (c1 == '1') return (c2 == 'S' || c2 == 'Z') ? head2 + ":1" : t;
  if (c1 == 'S' || c1 == 'Z') {
    if (c2 == 'H') return head2;
    if (c2 == 'R') return head2 + ":R";
    return head1;
  }
  if (c1 == 'R') {
    if (c2 == 'H') return head2;
    if (c2 == ':') return t;
    return head1 + ":R";
  }
  return t;
}

}  // namespace

void Parse_Cif_Cell(std::span<const std::string> Lines, int& Pos, int N, std::array<float, 6>& Cell_Par,
                    std::array<float, 6>* Cell_Std) {
  Cell_Par = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
  std::array<float, 6> std_{};
  const int start = Pos;
  bool given = false;
  static constexpr std::array<std::string_view, 6> kNames = {"_cell_length_a",    "_cell_length_b",
                                                             "_cell_length_c",    "_cell_angle_alpha",
                                                             "_cell_angle_beta",  "_cell_angle_gamma"};
  for (std::size_t k = 0; k < 6; ++k) {
    int line = 0;
    const std::string v = item_value(Lines, start, N, kNames[k], true, line);
    if (line == 0) continue;
    const std::string_view word = detail::first_word(v);
    if (detail::trimmed(word) == "?") continue;  // unknown: the default stays, as for a missing item
    float value = 0.0f, s = 0.0f;
    if (!detail::read_value_std(word, value, s)) {
      detail::set_sio_error(" => ", kNames[k], " is not a number: '", detail::trimmed(word), "' (line ", line, ")");
      return;
    }
    // A length must be positive and an angle strictly between 0 and 180 degrees:
    // 'nan', '.', '-5' or '0' would otherwise become a cell nobody measured.
    const bool length = k < 3;
    if (length ? !(value > 0.0f) : !(value > 0.0f && value < 180.0f)) {
      detail::set_sio_error(" => ", kNames[k], " out of range: ", detail::trimmed(word), " (line ", line, ")");
      return;
    }
    Cell_Par[k] = value;
    std_[k] = s;
    given = true;
    if (k == 5) Pos = line;
  }
  // No cell item at all would leave the cell 1 1 1 90 90 90: refused, naming
  // the data block (the file is named by the caller). Missing angles alone
  // stay 90 degrees.
  if (!given) {
    int header = 0;
    for (int i = std::min(std::max(start, 1), detail::bounded_last(Lines, N)); i >= 1 && header == 0; --i)
      if (detail::starts_with_nocase(textio::trim_left(detail::line_at(Lines, i)), "data_")) header = i;
    if (header > 0)
      detail::set_sio_error(" => No _cell_length/_cell_angle item in data block ",
                            detail::first_word(detail::line_at(Lines, header)).substr(5), " (line ", header, ")");
    else
      detail::set_sio_error(" => No _cell_length/_cell_angle item in lines ", start, " to ",
                            detail::bounded_last(Lines, N));
    return;
  }
  if (Cell_Std != nullptr) *Cell_Std = std_;
}

void Parse_Cif_Chem_Name(std::span<const std::string> Lines, int& Pos, int N, std::string& Chem_Name) {
  const std::size_t len = Chem_Name.size();
  int line = 0;
  std::string v = item_value(Lines, Pos, N, "_chemical_name_common", false, line);
  if (line != 0) Pos = line;
  if (textio::is_blank(v)) {
    v = item_value(Lines, Pos, N, "_chemical_name_systematic", false, line);
    if (line != 0) Pos = line;
  }
  v = std::string(detail::trimmed(v));
  if (v == "; ?" || v == "#") v.clear();
  bool q = false;
  const std::string t = quoted_text(v, q);
  if (q) v = t;
  Chem_Name = textio::padded(v, len);
}

void Parse_Cif_Formula_Sum(std::span<const std::string> Lines, int& Pos, int N, int& N_Elem,
                           std::span<std::string> Elem_Symbols, std::span<float> Elem_Counts) {
  N_Elem = 0;
  for (auto& s : Elem_Symbols) s.assign(s.size(), ' ');
  std::fill(Elem_Counts.begin(), Elem_Counts.end(), 0.0f);
  int line = 0;
  const std::string v(detail::trimmed(item_value(Lines, Pos, N, "_chemical_formula_sum", true, line)));
  if (line == 0) return;
  Pos = line;
  if (v.empty() || v[0] == '?') return;
  bool q = false;
  const std::string formula = quoted_text(v, q);
  if (!q) return;
  std::array<std::string, 15> words;
  for (auto& w : words) w.assign(10, ' ');
  int count = 0;
  strings::Split_Words(formula, words, count);
  count = std::clamp(count, 0, 15);
  auto as_number = [](std::string_view t, float& x) {
    t = detail::trimmed(t);
    if (t.empty() || is_alpha_ascii(t[0])) return false;
    const detail::Numbers30 n = detail::read_numbers(t);
    if (n.count != 1 || !n.ok) return false;
    x = n.v[0];
    return true;
  };
  const int stored = std::min<int>(count, static_cast<int>(Elem_Symbols.size()));
  for (int i = 0; i < stored; ++i) {
    const std::string w(detail::trimmed(words[static_cast<std::size_t>(i)]));
    std::string sym = w;
    float cnt = 1.0f, x = 0.0f;
    if (w.size() == 2 && as_number(w.substr(1), x)) {
      sym = w.substr(0, 1);
      cnt = x;
    } else if (w.size() >= 3) {
      if (as_number(w.substr(1), x)) {
        sym = w.substr(0, 1);
        cnt = x;
      } else if (as_number(w.substr(2), x)) {
        sym = w.substr(0, 2);
        cnt = x;
      } else {
        sym = w.substr(0, 2);
      }
    }
    Elem_Symbols[static_cast<std::size_t>(i)] = textio::padded(sym, Elem_Symbols[static_cast<std::size_t>(i)].size());
    if (static_cast<std::size_t>(i) < Elem_Counts.size()) Elem_Counts[static_cast<std::size_t>(i)] = cnt;
  }
  N_Elem = stored;
}

void Parse_Cif_Hall(std::span<const std::string> Lines, int& Pos, int N, std::string& Hall_Text) {
  const std::size_t len = Hall_Text.empty() ? 16 : Hall_Text.size();
  int line = 0;
  std::string v = item_value(Lines, Pos, N, "_symmetry_space_group_name_Hall", true, line);
  if (line != 0) Pos = line;
  if (textio::is_blank(v)) {
    v = item_value(Lines, Pos, N, "_space_group_name_Hall", true, line);
    if (line != 0) Pos = line;
  }
  Hall_Text = textio::padded(symbol_value(v), len);
}

void Parse_Cif_HM(std::span<const std::string> Lines, int& Pos, int N, std::string& HM_Text) {
  const std::size_t len = HM_Text.empty() ? 20 : HM_Text.size();
  int line = 0;
  std::string v = item_value(Lines, Pos, N, "_symmetry_space_group_name_H-M", true, line);
  if (textio::is_blank(v)) {
    v = item_value(Lines, Pos, N, "_space_group_name_H-M_alt", true, line);
    if (line != 0) Pos = line;
  }
  std::string t = symbol_value(v);
  if (!t.empty()) t = hm_setting_marks(t);
  HM_Text = textio::padded(t, len);
}

void Parse_Cif_Wavelength(std::span<const std::string> Lines, int& Pos, int N, float& Wavelength) {
  Wavelength = 0.71073f;
  int line = 0;
  const std::string v = item_value(Lines, Pos, N, "_diffrn_radiation_wavelength", false, line);
  const detail::Numbers30 n = detail::read_numbers(v);
  if (line != 0 && n.count == 1 && std::isfinite(n.v[0])) {
    Wavelength = n.v[0];
    if (n.ok) Pos = line;
  }
}

void Parse_Cif_Z(std::span<const std::string> Lines, int& Pos, int N, int& Formula_Units) {
  Formula_Units = 0;
  int line = 0;
  const std::string v = item_value(Lines, Pos, N, "_cell_formula_units_Z", false, line);
  const detail::Numbers30 n = detail::read_numbers(v);
  if (line != 0 && n.count == 1) {
    Formula_Units = n.i[0];
    if (n.ok) Pos = line;
  }
}

void Parse_Cif_SymOps(std::span<const std::string> Lines, int& Pos, int N, int& N_Ops,
                      std::span<std::string> Op_Texts) {
  N_Ops = 0;
  for (auto& s : Op_Texts) s.assign(s.size(), ' ');
  CifLoop loop;
  if (!find_loop(Lines, Pos, N, {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"}, loop)) return;
  int col = loop.column("_symmetry_equiv_pos_as_xyz");
  if (col < 0) col = loop.column("_space_group_symop_operation_xyz");
  for (int r = 0; r < loop.rows(); ++r) {
    const CifToken& t = loop.at(r, col);
    if (!t.quoted && (t.text == "?" || t.text == ".")) continue;
    if (N_Ops >= static_cast<int>(Op_Texts.size())) {
      detail::set_sio_error(" => Too many symmetry operators (line ", t.line, ")");
      break;
    }
    auto& dst = Op_Texts[static_cast<std::size_t>(N_Ops)];
    dst = textio::padded(t.text, dst.empty() ? 60 : dst.size());
    ++N_Ops;
  }
  Pos = loop.end_line + 1;
}

void Parse_Cif_Title(std::span<const std::string> Lines, int& Pos, int N, std::string& Title) {
  const std::size_t len = Title.size();
  int line = 0;
  std::string v(detail::trimmed(item_value(Lines, Pos, N, "_publ_section_title", true, line)));
  Title = std::string(len, ' ');
  if (line == 0) return;
  Pos = line;
  if (v == "; ?" || v == "#") return;
  if (v.size() <= 3) v = std::string(detail::trimmed(detail::line_at(Lines, line + 2)));
  bool q = false;
  const std::string t = quoted_text(v, q);
  if (q) v = t;
  Title = textio::padded(v, len);
}

// ---------------------------------------------------------------------------
// Atoms and the whole structure
// ---------------------------------------------------------------------------

void Parse_Cif_Atoms(std::span<const std::string> Lines, int& Pos, int N, int& N_Atoms, Atom_List_Type& Atm) {
  Atm = {};
  N_Atoms = 0;
  const int start = Pos;
  CifLoop loop;
  const bool found = find_loop(Lines, Pos, N, {"_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"}, loop);
  if (!found && FileFormats_Error) return;
  if (!found || loop.column("_atom_site_fract_x") < 0 || loop.column("_atom_site_fract_y") < 0 ||
      loop.column("_atom_site_fract_z") < 0) {
    detail::set_sio_error(" Error reading atoms");
    return;
  }
  const int c_lab = loop.column("_atom_site_label");
  const int c_typ = loop.column("_atom_site_type_symbol");
  const std::array<int, 3> c_x = {loop.column("_atom_site_fract_x"), loop.column("_atom_site_fract_y"),
                                  loop.column("_atom_site_fract_z")};
  const int c_occ = loop.column("_atom_site_occupancy");
  const int c_u = loop.column("_atom_site_u_iso_or_equiv");
  const int c_b = loop.column("_atom_site_b_iso_or_equiv");
  std::vector<Atom_Type> atoms;
  for (int r = 0; r < loop.rows(); ++r) {
    Atom_Type a;
    atoms::Init_Atom_Record(a);
    const std::string label = c_lab >= 0 ? loop.at(r, c_lab).text : "A" + textio::fmt_i(r + 1, 0);
    a.Lab = label;
    if (c_typ >= 0 && loop.at(r, c_typ).text != "?" && loop.at(r, c_typ).text != ".") {
      a.Sfac_Symb = std::string_view(loop.at(r, c_typ).text).substr(0, 4);
      a.Chem_Symb = detail::chem_symbol_of(loop.at(r, c_typ).text);
    } else {
      a.Chem_Symb = detail::chem_symbol_of(label);
      a.Sfac_Symb = a.Chem_Symb.view();
    }
    for (std::size_t k = 0; k < 3; ++k) {
      const CifToken& t = loop.at(r, c_x[k]);
      if (!detail::read_value_std(t.text, a.X[k], a.X_Std[k])) {
        detail::set_sio_error(" Error reading atoms: coordinate '", t.text.substr(0, 20), "' of atom ", label, " (line ", t.line, ")");
        Pos = t.line;
        return;
      }
    }
    // The number of column c of this row; false, with the error set, for a
    // text that is no number.
    auto number = [&](int c, std::string_view item, float& v, float& sv, CifNumber& kind) {
      kind = CifNumber::Missing;
      v = sv = 0.0f;
      if (c < 0) return true;
      const CifToken& t = loop.at(r, c);
      kind = cif_number(t, v, sv);
      if (kind != CifNumber::Bad) return true;
      detail::set_sio_error(" Error reading atoms: ", item, " '", t.text.substr(0, 20), "' of atom ", label, " (line ",
                            t.line, ")");
      Pos = t.line;
      return false;
    };
    // '?' and '.' mean "not given": a full site. A written 0 is a vacancy.
    float o = 0.0f, so = 0.0f, u = 0.0f, su = 0.0f, b = 0.0f, sb = 0.0f;
    CifNumber k_occ{}, k_u{}, k_b{};
    if (!number(c_occ, "_atom_site_occupancy", o, so, k_occ) || !number(c_u, "_atom_site_U_iso_or_equiv", u, su, k_u) ||
        !number(c_b, "_atom_site_B_iso_or_equiv", b, sb, k_b))
      return;
    a.Occ = 1.0f;
    if (k_occ == CifNumber::Value) {
      a.Occ = o;
      a.Occ_Std = so;
    }
    if (k_u == CifNumber::Value) {
      a.U_Equiv = u;
      a.Biso = kEightPi2 * u;
      a.Biso_Std = kEightPi2 * su;
    } else if (k_b == CifNumber::Value) {
      a.Biso = b;
      a.Biso_Std = sb;
      a.U_Equiv = b / kEightPi2;
    }
    a.Utype = "u_ij";
    atoms.push_back(a);
  }
  Pos = loop.end_line + 1;

  CifLoop an;
  const bool have_u = find_loop(Lines, Pos, N, {"_atom_site_aniso_u_11"}, an);
  if (FileFormats_Error) return;
  // A loop before the atom loop, or one of B: looked for from the first line of
  // the range (the data block), never in an earlier block.
  if (!have_u) find_loop(Lines, start, N, {"_atom_site_aniso_u_11", "_atom_site_aniso_b_11"}, an);
  if (FileFormats_Error) return;
  if (an.column("_atom_site_aniso_u_11") < 0 && an.column("_atom_site_aniso_b_11") < 0) an = {};
  const bool as_b = an.column("_atom_site_aniso_u_11") < 0;
  const char* pfx = as_b ? "_atom_site_aniso_b_" : "_atom_site_aniso_u_";
  const int a_lab = an.column("_atom_site_aniso_label");
  std::array<int, 6> a_c{};
  bool all = a_lab >= 0;
  static constexpr std::array<std::string_view, 6> kIdx = {"11", "22", "33", "12", "13", "23"};
  for (std::size_t k = 0; k < 6; ++k) {
    a_c[k] = an.column(std::string(pfx) + std::string(kIdx[k]));
    if (a_c[k] < 0) all = false;
  }
  if (all) {
    for (int r = 0; r < an.rows(); ++r) {
      const std::string& lab = an.at(r, a_lab).text;
      auto it = std::find_if(atoms.begin(), atoms.end(), [&](const Atom_Type& a) { return a.Lab.trimmed() == lab; });
      if (it == atoms.end()) continue;
      for (std::size_t k = 0; k < 6; ++k) {
        float v = 0.0f, s = 0.0f;
        const CifToken& t = an.at(r, a_c[k]);
        if (cif_number(t, v, s) == CifNumber::Bad) {
          detail::set_sio_error(" Error reading atoms: ", as_b ? "_atom_site_aniso_B_" : "_atom_site_aniso_U_", kIdx[k],
                                " '", t.text.substr(0, 20), "' of atom ", lab, " (line ", t.line, ")");
          Pos = t.line;
          return;
        }
        it->U[k] = as_b ? v / kEightPi2 : v;
        it->U_Std[k] = as_b ? s / kEightPi2 : s;
      }
      it->ThType = "aniso";
      it->Biso = 0.0f;
      it->Biso_Std = 0.0f;
    }
    Pos = std::max(Pos, an.end_line + 1);
  }
  N_Atoms = static_cast<int>(atoms.size());
  Atm.Num_Atoms = N_Atoms;
  Atm.Atom = std::move(atoms);
}

namespace {

// 'P21/c' -> 'P 21/c', 'Fm-3m' -> 'F m -3 m', 'I41/amd' -> 'I 41/a m d'. A digit
// followed by a smaller one is a screw axis unless screw is false for '1'
// ('P31c' is 'P 3 1 c').
std::string spaced_hm(std::string_view s, bool screw_one) {
  std::string out;
  std::size_t i = 0;
  if (s.empty()) return {};
  out += s[0];
  i = 1;
  while (i < s.size()) {
    std::string part;
    if (s[i] == '-' && i + 1 < s.size()) {
      part = s.substr(i, 2);
      i += 2;
    } else if (is_digit_ascii(s[i])) {
      part = s.substr(i, 1);
      ++i;
      if (i < s.size() && is_digit_ascii(s[i]) && s[i] < part[0] &&
          (screw_one || s[i] != '1')) {
        part += s[i];
        ++i;
      }
    } else {
      part = s.substr(i, 1);
      ++i;
    }
    if (i + 1 < s.size() && s[i] == '/') {
      part += s.substr(i, 2);
      i += 2;
    }
    out += " " + part;
  }
  return out;
}

// A Hermann-Mauguin item, built as Hermann-Mauguin only ('C 1 1 2' is no Hall
// symbol here); a symbol written without blanks ('P21/c') is tried spaced.
void build_from_symbol(const std::string& text, SpaceGroup_Type& spg) {
  Build_SpaceGroup(text, spg, {}, 0, "HMS");
  if (!symmetry::Symmetry_Error || text.find(' ') != std::string::npos) return;
  std::string head = text, tail;
  if (const std::size_t c = text.find(':'); c != std::string::npos) {
    head = text.substr(0, c);
    tail = " " + text.substr(c);
  }
  for (bool screw : {true, false}) {
    Build_SpaceGroup(spaced_hm(head, screw) + tail, spg, {}, 0, "HMS");
    if (!symmetry::Symmetry_Error) return;
  }
  Build_SpaceGroup(text, spg, {}, 0, "HMS");
}

// The operators of a group as rotations and translations in 24ths modulo
// whole cells, sorted: two groups are one when these are equal.
std::vector<std::array<int, 12>> operator_set(const SpaceGroup_Type& spg) {
  std::vector<std::array<int, 12>> out;
  const int m = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  for (int k = 0; k < m; ++k) {
    const symmetry::Symmetry_Op_Type& op = spg.Ops[static_cast<std::size_t>(k)];
    std::array<int, 12> e{};
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) e[3 * i + j] = op.Rot[i][j];
      e[9 + i] = modulo(nint(24.0f * op.Trans[i]), 24);
    }
    out.push_back(e);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The group of an operator loop, closed by generators (a setting the tables
// lack keeps its Hall symbol with the origin shift). The loop is the whole
// group as the file lists it: when the closure holds operators the loop does
// not list ('-x, y+1/2, -z+1/3' typed for '-x, y+1/2, -z+1/2' closes into a
// group with c/6 translations), false with problem telling so.
bool operator_loop_group(std::span<const std::string> ops, int nops, SpaceGroup_Type& spg, std::string& problem) {
  Build_SpaceGroup("", spg, ops, nops, "GEN");
  if (symmetry::Symmetry_Error) {
    problem = std::string(symmetry::Symmetry_Error_Text.trimmed());
    return false;
  }
  SpaceGroup_Type given;
  for (int k = 0; k < nops; ++k) {
    symmetry::Symmetry_Op_Type op;
    symmetry::Read_Symmetry_Op(ops[static_cast<std::size_t>(k)], op);
    given.Ops.push_back(op);
  }
  given.Multiplicity = nops;
  const std::size_t listed = operator_set(given).size();
  if (operator_set(spg).size() != listed) {
    problem = " its " + textio::fmt_i(static_cast<int>(listed), 0) + " operators are no group (closed, " +
              textio::fmt_i(spg.Multiplicity, 0) + ")";
    return false;
  }
  return true;
}

// The group of a data block: its Hermann-Mauguin item, else its Hall item,
// else its operator loop, each tried when the one before fails. When a symbol
// and the loop both give a group and the two differ ('F d -3 m S' written
// with the operators of origin choice 1), the loop, which lists every
// operator, is taken. False, with the error set, when no group can be built.
bool cif_space_group(std::span<const std::string> Lines, int first, int last, SpaceGroup_Type& Spg) {
  std::vector<std::string> ops(kMaxCifOps, std::string(60, ' '));
  int nops = 0;
  int pos = first;
  Parse_Cif_SymOps(Lines, pos, last, nops, ops);
  if (FileFormats_Error) return false;
  std::string hm(20, ' '), hall(20, ' ');
  pos = first;
  Parse_Cif_HM(Lines, pos, last, hm);
  pos = first;
  Parse_Cif_Hall(Lines, pos, last, hall);
  hm = std::string(detail::trimmed(hm));
  hall = std::string(detail::trimmed(hall));
  if (hm.empty() && hall.empty() && nops == 0) {
    detail::set_sio_error(" => No Space Group/No Symmetry information in this file ");
    return false;
  }
  SpaceGroup_Type listed;
  std::string loop_problem;
  const bool listed_ok = nops > 0 && operator_loop_group(ops, nops, listed, loop_problem);
  bool built = false;
  std::string tried, problem;
  if (!hm.empty()) {
    build_from_symbol(hm, Spg);
    built = !symmetry::Symmetry_Error;
    tried = "'" + hm + "'";
    problem = symmetry::Symmetry_Error_Text.trimmed();
  }
  if (!built && !hall.empty()) {
    // A Hall symbol is built as one: read as a Hermann-Mauguin symbol, 'P 2'
    // would be P 1 2 1 (unique axis b) instead of P 1 1 2 (unique axis c).
    Build_SpaceGroup(hall, Spg, {}, 0, "HAL");
    built = !symmetry::Symmetry_Error;
    tried += (tried.empty() ? "Hall '" : ", Hall '") + hall + "'";
    problem = symmetry::Symmetry_Error_Text.trimmed();
  }
  if (listed_ok && (!built || operator_set(listed) != operator_set(Spg))) {
    // Built again so that the symmetry state is that of the group kept.
    built = operator_loop_group(ops, nops, Spg, loop_problem);
  } else if (!built && nops > 0) {
    Spg = listed;
    tried += std::string(tried.empty() ? "" : ", ") + "the operator loop";
    problem = loop_problem;
  }
  if (!built) {
    detail::set_sio_error(" => The space group could not be built from ", tried, ":", problem);
    return false;
  }
  return true;
}

}  // namespace

void Read_Cif_Structure(std::span<const std::string> Lines, int N, Cell_Type& Cell, SpaceGroup_Type& Spg,
                        Atom_List_Type& Atm, std::optional<std::string_view> Cart_Frame,
                        std::optional<int> Iphase) {
  Atm = {};
  Spg = {};
  const int n = detail::bounded_last(Lines, N);
  std::vector<int> starts;
  for (int i = 1; i <= n; ++i) {
    const std::string_view l = textio::trim_left(detail::line_at(Lines, i));
    if (!detail::starts_with_nocase(l, "data_")) continue;
    if (starts.empty() && detail::starts_with_nocase(l, "data_global")) continue;
    starts.push_back(i);
  }
  if (static_cast<int>(starts.size()) > kMaxPhases) {
    detail::set_sio_error(" => Too many phases in this file ");
    return;
  }
  const int nblocks = std::max<int>(1, static_cast<int>(starts.size()));
  const int k = Iphase.value_or(1);
  if (k < 1 || k > nblocks) {
    detail::set_sio_error(" => Data block ", k, " is not in this file (", nblocks, " blocks)");
    return;
  }
  int first = 1, last = n;
  if (!starts.empty()) {
    first = starts[static_cast<std::size_t>(k - 1)];
    last = static_cast<std::size_t>(k) < starts.size() ? starts[static_cast<std::size_t>(k)] - 1 : n;
  }
  std::array<float, 6> par{}, sd{};
  int pos = first;
  Parse_Cif_Cell(Lines, pos, last, par, &sd);
  if (FileFormats_Error) return;
  cell::Set_Unit_Cell({par[0], par[1], par[2]}, {par[3], par[4], par[5]}, Cell, Cart_Frame.value_or("A"),
                         Vec3<float>{sd[0], sd[1], sd[2]}, Vec3<float>{sd[3], sd[4], sd[5]});
  Cell.Cell_Lengths_Std = {sd[0], sd[1], sd[2]};
  Cell.Cell_Angles_Std = {sd[3], sd[4], sd[5]};
  // Angles each in range that together close no cell (10, 10 and 100
  // degrees) leave a record whose volume comes from the absolute value of
  // its radicand: every later step would work in a cell that is not one.
  if (cell::Cell_Error) {
    detail::set_sio_error(" => The cell angles ", textio::fmt_f(par[3], 0, 3), " ", textio::fmt_f(par[4], 0, 3), " ",
                          textio::fmt_f(par[5], 0, 3), " close no cell (data block ", k, ")");
    return;
  }

  pos = first;
  int natoms = 0;
  Parse_Cif_Atoms(Lines, pos, last, natoms, Atm);
  if (FileFormats_Error) return;

  if (!cif_space_group(Lines, first, last, Spg)) return;
  if (!detail::complete_atoms(Atm, Spg, true)) return;
  for (Atom_Type& a : Atm.Atom) {
    if (a.ThType == "aniso") {
      if (a.U_Equiv <= 0.0f) a.U_Equiv = cell::Uij_To_Uequiv(Cell, a.U);
      // The deviations in the units of their values, as the writers take them.
      a.U = cell::Uij_To_Betaij(a.U, Cell);
      a.U_Std = cell::Uij_To_Betaij(a.U_Std, Cell);
      a.Utype = "beta";
    } else {
      a.Biso = kEightPi2 * a.U_Equiv;
    }
  }
}

}  // namespace tavelox::structure_io
