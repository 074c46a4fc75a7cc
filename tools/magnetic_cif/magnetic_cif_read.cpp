// The magnetic CIF reader: one pass over the lines that stores the single
// items and copies the data lines of the known loops into tables, then the
// building of the cell, the operators (reduced and with their texts rebuilt),
// the representations, propagation vectors, atoms, moments, moment
// constraints and the <j0> form-factor numbers.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/strings_matrices.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_units.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_sites.h"
#include "structure_io/structure_io.h"
#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif {

namespace {

namespace st = tavelox::strings;
namespace sy = tavelox::symmetry;
using tavelox::textio::trim;
using tavelox::textio::trim_left;
using tavelox::textio::trim_right;

// Reads a magnetic CIF file in two stages: a scan over the lines fills a working record with raw
// loop tables and column numbers, and builders then turn those tables into the group and the atom
// list. The builders run in a fixed order, since the atoms need the finished operators, the
// moments need the atom labels, the constraints project the moments, and the form factors need the
// final scattering symbols. Failure travels through one shared error flag and text, which a later
// failure overwrites; functions that can fail return false or leave the flag for the caller to
// test.
template <typename... Parts>
void fail(const Parts&... parts) {
  std::string s;
  (s.append(parts), ...);
  Magnetic_Error = true;
  Magnetic_Error_Text = s;
}

// The search is case-sensitive and matches anywhere in the raw line, unlike the keyword
// comparisons, which use lowered text. That lets "_atom_site_fract_x" also match a header written
// with the "_magnetic" prefix.
bool holds(std::string_view line, std::string_view name) { return line.find(name) != std::string_view::npos; }

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

// The first word of a left-adjusted text and the left-adjusted rest.
std::string_view first_word(std::string_view s, std::string_view* rest = nullptr) {
  // Only the blank separates words, so tabs must already have been replaced. Both results are
  // views into the caller's text and are valid only while that text lives. For "1 x,y,z,+1
  // mx,my,mz" the word is "1" and the rest starts at "x".
  s = trim_left(s);
  const std::size_t p = s.find(' ');
  const std::string_view w = s.substr(0, p);
  if (rest) *rest = p == std::string_view::npos ? std::string_view{} : trim_left(s.substr(p));
  return w;
}

// The first value of a free-format read as an integer: a signed whole number
// ended by a blank, a comma or the end.
bool read_int(std::string_view s, int& v) {
  s = trim_left(s);
  while (!s.empty() && s.front() == ',') s = trim_left(s.substr(1));
  std::size_t k = 0;
  bool neg = false;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) neg = s[k++] == '-';
  const std::size_t d0 = k;
  long long x = 0;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9') {
    x = x * 10 + (s[k] - '0');
    // The test at each digit keeps x far below the long long limit, so a long run of digits cannot
    // overflow it. It applies before the sign, so -2147483648 is refused too.
    if (x > 2147483647LL) return false;
    ++k;
  }
  if (k == d0) return false;
  // A number that runs into other characters is refused: "1.5" and "2a" fail, while "+1" gives 1
  // and "-1," gives -1. The slash counts as an end as well. On failure v keeps its old value.
  if (k < s.size() && s[k] != ' ' && s[k] != ',' && s[k] != '/') return false;
  v = static_cast<int>(neg ? -x : x);
  return true;
}

std::string line_number(int n) { return std::to_string(n); }

// Raw data rows of one loop. The two line numbers serve messages; a row's file line is data_line
// plus its index in lines, which holds because the rows are copied without gaps.
struct Table {
  std::vector<std::string> lines;
  int first_line = 0;  // file line (1-based) of the loop_ keyword
  int data_line = 0;   // file line (1-based) of the first data line
};

// Working record of one file, filled by the scan and read by the builders. The column arrays hold
// 1-based word positions, with 0 for a column the loop does not have, so code that uses them has
// to allow for 0.
struct Scan {
  Table irreps, kvs, types, constraints, ops, centrings, sites, moments;
  int n_old_ops = 0, n_new_ops = 0;
  bool kxkykz = false;
  std::array<int, 9> site_col{};   // label, type, x, y, z, U, occupancy, multiplicity, Wyckoff
  std::array<int, 7> irrep_col{};  // id, dim, small dim, direction, action, modes, presence
  std::array<float, 6> cell{};
  std::array<bool, 6> cell_given{};
};

// Cell deviations are kept between calls, as the values of a file that gives
// none stay those of the previous file.
thread_local std::array<float, 6> cell_std{};

const std::array<std::string_view, 6> kCellNames{"a", "b", "c", "alpha", "beta", "gamma"};

// Copies the data lines from line index `from` (0-based) up to the first blank
// line; returns the index of that line (or the count). false on a full table.
bool copy_data(const std::vector<std::string>& lines, std::size_t from, Table& t, std::size_t capacity,
               std::string_view loop_name, std::string_view file, std::size_t& end) {
  // A second loop of the same kind replaces the rows of the first instead of adding to them.
  t.lines.clear();
  t.data_line = static_cast<int>(from + 1);
  std::size_t k = from;
  for (; k < lines.size(); ++k) {
    if (trim_right(lines[k]).empty()) break;
    if (t.lines.size() >= capacity) {
      fail(" The loop ", loop_name, " of the MCIF file ", trim(file), " holds more than ",
           std::to_string(capacity), " lines: line ", line_number(static_cast<int>(k + 1)));
      return false;
    }
    t.lines.push_back(cut(lines[k], kTableLineWidth));
  }
  end = k;
  return true;
}

// Walks the lines with one index that moves past a whole known loop at once. A single item is
// recognised by its lowered first word and a loop by the first header after loop_; other lines are
// skipped. An error either returns at once or, for a cell item, leaves the flag set while the scan
// goes on.
void scan_lines(const std::vector<std::string>& lines, std::string_view file, Scan& s, Magnetic_Space_Group_Type& g) {
  const std::size_t n = lines.size();
  const auto header = [&](std::size_t k) -> std::string_view {
    return k < n ? std::string_view(lines[k]) : std::string_view{};
  };
  std::size_t i = 0;
  while (i < n) {
    const std::string& raw = lines[i];
    if (trim_right(raw).empty() || raw[0] == '!' || raw[0] == '#') {
      ++i;
      continue;
    }
    const std::string L = cut(trim_left(raw), kTableLineWidth);
    const std::string low = lower(L);
    // When the line is a lone keyword, find gives npos; the size is used instead, so that the
    // value becomes empty and substr does not throw.
    const std::size_t p = std::min(low.find(' '), low.size());
    const std::string key = low.substr(0, p);
    const std::string text_value = cut(trim_left(std::string_view(L).substr(p)), 40);
    const std::string_view tv = trim_right(text_value);
    // Takes the delimiters off by position: 'P n m a' in quotes gives P n m a. A value shorter
    // than two characters gives an empty text.
    const std::string stripped = tv.size() >= 2 ? std::string(tv.substr(1, tv.size() - 2)) : std::string{};
    const std::string number_text = low.substr(p);

    const auto cell_item = [&](int c) {
      float v[4]{}, sd[4]{};
      int count = 0;
      st::Read_Numbers_Std(number_text, v, sd, count);
      if (st::Strings_Error) {
        fail(" Error reading the magnetic unit cell parameter '", kCellNames[static_cast<std::size_t>(c)], "' -> ",
             trim(st::Strings_Error_Text.view()));
        // The return leaves only the lambda: the scan goes on with the flag set, and
        // Read_Magnetic_Cif_File stops once the scan has ended.
        return;
      }
      s.cell[static_cast<std::size_t>(c)] = v[0];
      cell_std[static_cast<std::size_t>(c)] = sd[0];
      s.cell_given[static_cast<std::size_t>(c)] = true;
      if (c == 0) g.Cell_Given = true;
    };

    if (key == "_magnetic_space_group_standard_setting") {
      g.Standard_Setting = text_value.size() > 1 && (text_value[1] == 'y' || text_value[1] == 'Y');
    } else if (key == "_parent_space_group.name_h-m") {
      g.Parent_Symbol = stripped;
    } else if (key == "_parent_space_group.it_number") {
      int v = 0;
      if (!read_int(number_text, v)) {
        fail(" Error reading the number of the parent space group");
        return;
      }
      g.Parent_Number = v;
    } else if (key == "_magnetic_space_group_bns_number" || key == "_space_group.magn_number_bns") {
      g.BNS_Number = text_value;
    } else if (key == "_magnetic_space_group_bns_name" || key == "_space_group.magn_name_bns") {
      g.BNS_Symbol = stripped;
    } else if (key == "_magnetic_space_group_og_number" || key == "_space_group.magn_number_og") {
      g.OG_Number = text_value;
    } else if (key == "_magnetic_space_group_og_name" || key == "_space_group.magn_name_og") {
      g.OG_Symbol = stripped;
    } else if (key == "_magnetic_space_group.transform_from_parent_pp_abc") {
      g.Trn_From_Parent = stripped;
    } else if (key == "_magnetic_space_group.transform_to_standard_pp_abc") {
      g.Trn_To_Standard = stripped;
    } else if (key == "_magnetic_cell_length_a" || key == "_cell_length_a") {
      cell_item(0);
    } else if (key == "_magnetic_cell_length_b" || key == "_cell_length_b") {
      cell_item(1);
    } else if (key == "_magnetic_cell_length_c" || key == "_cell_length_c") {
      cell_item(2);
    } else if (key == "_magnetic_cell_angle_alpha" || key == "_cell_angle_alpha") {
      cell_item(3);
    } else if (key == "_magnetic_cell_angle_beta" || key == "_cell_angle_beta") {
      cell_item(4);
    } else if (key == "_magnetic_cell_angle_gamma" || key == "_cell_angle_gamma") {
      cell_item(5);
    } else if (key == "loop_") {
      const int loop_line = static_cast<int>(i + 1);
      // The first header name decides the kind of loop. It is copied into a string because the
      // lowered line is a temporary that ends with this statement.
      const std::string F = i + 1 < n ? std::string(first_word(lower(lines[i + 1]))) : std::string{};
      Table* table = nullptr;
      std::size_t capacity = kMaxLargeTable;
      std::size_t data = 0;  // index of the first data line
      if (F == "_irrep_id") {
        table = &s.irreps;
        capacity = kMaxSmallTable;
        s.irrep_col = {};
        s.irrep_col[0] = 1;
        std::size_t k = i + 2;
        // The header at offset h is column h + 2, since the id is column 1. Reading stops at the
        // first line that matches none of the names, and the data are taken to begin there.
        for (int h = 0; h < 6; ++h, ++k) {
          const std::string_view l = header(k);
          const int col = h + 2;
          // The small dimension is tested first because "_small_irrep_dimension" also contains
          // "_irrep_dimension" and would otherwise be stored as the full dimension.
          if (holds(l, "_small_irrep_dimension") || holds(l, "_irrep_small_dimension")) s.irrep_col[2] = col;
          else if (holds(l, "_irrep_dimension")) s.irrep_col[1] = col;
          else if (holds(l, "_irrep_direction_type")) s.irrep_col[3] = col;
          else if (holds(l, "_irrep_action")) s.irrep_col[4] = col;
          else if (holds(l, "_irrep_modes_number")) s.irrep_col[5] = col;
          else if (holds(l, "_irrep_presence")) s.irrep_col[6] = col;
          else break;
        }
        data = k;
      } else if (F == "_magnetic_propagation_vector_seq_id") {
        table = &s.kvs;
        capacity = kMaxSmallTable;
        s.kxkykz = false;
        std::size_t k = i + 2;
        // Two layouts are accepted: one kxkykz column holding the whole vector, which ends the
        // search after that header, or three component columns. The data then start at i + 3 or i
        // + 5.
        for (int h = 0; h < 3; ++h) {
          const std::string_view l = header(k);
          if (!holds(l, "_magnetic_propagation_vector")) {
            fail(" Error reading the propagation vector loop");
            return;
          }
          ++k;
          if (holds(l, "_magnetic_propagation_vector_kxkykz")) {
            s.kxkykz = true;
            break;
          }
        }
        data = k;
      } else if (F == "_atom_type_symbol" && !holds(header(i + 2), "_atom_type_symbol")) {
        // A loop of other atom-type items (descriptions, scattering
        // sources: the refinement program's magnetic CIF names its form
        // factors so) carries no scattering symbols: passed over.
      } else if (F == "_atom_type_symbol") {
        table = &s.types;
        capacity = kMaxSmallTable;
        for (std::size_t k = i + 2; k < i + 5; ++k)
          if (!holds(header(k), "_atom_type_symbol")) {
            fail(" Error reading the _atom_type_symbol in loop");
            return;
          }
        data = i + 5;
      } else if (F == "_magnetic_atom_site_moment_symmetry_constraints_label") {
        table = &s.constraints;
        capacity = kMaxSmallTable;
        if (!holds(header(i + 2), "_atom_site_magnetic_moment_symmetry_constraints_mxmymz")) {
          fail(" Error reading the magnetic_atom_site_moment_symmetry_constraints loop");
          return;
        }
        g.Constraints_Given = true;
        data = i + 3;
      } else if (F == "_magnetic_space_group_symop_id") {
        table = &s.ops;
        for (std::size_t k = i + 2; k < i + 5; ++k)
          if (!holds(header(k), "_magnetic_space_group_symop_operation")) {
            fail(" Error reading the _magnetic_space_group_symop_operation loop");
            return;
          }
        data = i + 5;
      } else if (F == "_space_group_symop.magn_id") {
        table = &s.ops;
        for (std::size_t k = i + 2; k < i + 4; ++k)
          if (!holds(header(k), "_space_group_symop.magn_operation")) {
            fail(" Error reading the _space_group_symop.magn_operation loop");
            return;
          }
        data = holds(header(i + 3), "_space_group_symop.magn_operation_mxmymz") ? i + 4 : i + 3;
      } else if (F == "_space_group_symop.magn_centering_id") {
        table = &s.centrings;
        for (std::size_t k = i + 2; k < i + 4; ++k)
          if (!holds(header(k), "_space_group_symop.magn_centering")) {
            fail(" Error reading the _space_group_symop.magn_centering loop");
            return;
          }
        data = holds(header(i + 3), "_space_group_symop.magn_centering_mxmymz") ? i + 4 : i + 3;
      } else if (F == "_magnetic_atom_site_label" || F == "_atom_site_label") {
        table = &s.sites;
        s.site_col = {};
        s.site_col[0] = 1;
        static constexpr std::array<std::string_view, 8> names{
            "_atom_site_type_symbol",    "_atom_site_fract_x",   "_atom_site_fract_y",
            "_atom_site_fract_z",        "_atom_site_U_iso_or_equiv", "_atom_site_occupancy",
            "_atom_site_symmetry_multiplicity", "_atom_site_Wyckoff_label"};
        std::size_t k = i + 2;
        // The column number is h + 2, so the items may come in any order: with label, x, y, z the
        // coordinates get columns 2, 3 and 4 and the type column stays 0.
        for (int h = 0; h < 9; ++h, ++k) {
          const std::string_view l = header(k);
          bool any = false;
          for (std::size_t c = 0; c < names.size(); ++c)
            if (holds(l, names[c])) {
              s.site_col[c + 1] = h + 2;
              any = true;
              break;
            }
          if (!any) break;
        }
        if (s.site_col[2] == 0 || s.site_col[3] == 0 || s.site_col[4] == 0) {
          fail(" Error reading the asymmetric unit of magnetic atoms");
          return;
        }
        data = k;
      } else if (F == "_magnetic_atom_site_moment_label" || F == "_atom_site_moment_label") {
        // The moments under either name: the second is the one the
        // refinement program's magnetic CIF writes.
        table = &s.moments;
        const std::string_view axis =
            F == "_atom_site_moment_label" ? "_atom_site_moment_crystalaxis" : "_magnetic_atom_site_moment_crystalaxis";
        for (std::size_t k = i + 2; k < i + 5; ++k)
          if (!holds(header(k), axis)) {
            fail(" Error reading the magnetic_atom_site_moment loop");
            return;
          }
        data = i + 5;
      }
      if (table == nullptr) {
        i += 2;
        continue;
      }
      std::size_t end = 0;
      if (!copy_data(lines, data, *table, capacity, F, file, end)) return;
      table->first_line = loop_line;
      if (table == &s.ops) {
        if (F == "_magnetic_space_group_symop_id") s.n_old_ops = static_cast<int>(s.ops.lines.size());
        else s.n_new_ops = static_cast<int>(s.ops.lines.size());
      }
      if (table == &s.kvs) {
        g.Num_Kv = static_cast<int>(s.kvs.lines.size());
        // The vectors start at zero and are sized here, so build_kvectors can leave a row it
        // cannot split at 0 0 0.
        g.Kv.assign(s.kvs.lines.size(), Vec3<float>{});
        g.Kv_Label.assign(s.kvs.lines.size(), FixedText<15>{});
      }
      // Here end is the blank line that closed the loop, so the scan resumes after it. If the file
      // ended first, i passes n and the scan stops.
      i = end + 1;
      continue;
    }
    ++i;
  }
}

// Operator with its time inversion after the last comma ("x,y,z,+1").
bool split_time_inversion(std::string_view word, std::string& op, int& t) {
  // The last comma is the separator because the operator has commas of its own: "x,y,z,+1" gives
  // "x,y,z" and 1.
  const std::size_t c = word.rfind(',');
  if (c == std::string_view::npos) return false;
  op = std::string(word.substr(0, c));
  return read_int(word.substr(c + 1), t);
}

// A time inversion is +1 or -1. Another whole number ("x,y,z,0",
// "... -mx,my,-mz 2") would be carried into the operators as a "+0" or a
// doubled moment matrix that the refinement cannot read.
bool time_inversion_sound(int t, std::string_view line, int file_line, std::string_view file) {
  if (t == 1 || t == -1) return true;
  fail(" Error reading the time inversion in line: ", trim(line), " (line ", line_number(file_line),
       " of the MCIF file ", trim(file), ")");
  return false;
}

// Reads a moment text as a rotation by dropping each m: "-mx,my,-mz" becomes "-x,y,-z", whose
// matrix has -1, 1, -1 on its diagonal. No translation is asked for, hence the null pointer.
Mat3<int> moment_rotation(std::string_view text) {
  std::string s;
  for (const char c : text)
    if (c != 'm' && c != ' ') s += c;
  Mat3<int> rot{};
  sy::Read_Symmetry_Op(s, 1, rot, nullptr, false);
  return rot;
}

Rur_Ivaz_Odav spatial_operator(std::string_view text) {
  Rur_Ivaz_Odav op{};
  sy::Read_Symmetry_Op(text, 1, op.Rot, &op.Trans, false);
  return op;
}

// Fills the operator list in blocks: the rows of the operator loop first, then one block of the
// same size for each further centring. The size is checked before the arrays are allocated; the
// list is then reduced as a group, and its texts are rebuilt only when the count still agrees.
bool build_operators(const Scan& s, std::string_view file, Magnetic_Space_Group_Type& g) {
  const bool old_form = s.n_old_ops != 0;
  const std::size_t nops = s.ops.lines.size();
  const std::size_t ncen = old_form ? 0 : s.centrings.lines.size();
  // Example: 8 operator rows with 2 centring rows give 16 operators. Centring rows are ignored in
  // the old form, and with none of them the operator count stands alone instead of being
  // multiplied by 0.
  std::size_t total = nops;
  if (ncen > 0) total *= ncen;
  if (total > static_cast<std::size_t>(kMaxOperators)) {
    fail(" The centring loop of the MCIF file ", trim(file), " at line ", line_number(s.centrings.first_line),
         " gives more than ", std::to_string(kMaxOperators), " operators");
    return false;
  }
  g.Multiplicity = static_cast<int>(total);
  g.Sym_Op.assign(total, Rur_Ivaz_Odav{});
  g.MSym_Op.assign(total, MRur_Ivaz_Odav{});
  g.Sym_Op_Text.assign(total, FixedText<40>{});
  g.MSym_Op_Text.assign(total, FixedText<40>{});
  for (std::size_t j = 0; j < nops; ++j) {
    const std::string& line = s.ops.lines[j];
    std::string_view rest;
    first_word(line, &rest);
    std::string_view after;
    const std::string_view w1 = first_word(rest, &after);
    std::string_view tail;
    const std::string_view w2 = first_word(after, &tail);
    int t = 0;
    if (old_form) {
      g.Sym_Op_Text[j] = w1;
      g.MSym_Op_Text[j] = w2;
      if (!read_int(tail, t)) {
        fail(" Error reading the time inversion in line: ", trim(line));
        return false;
      }
    } else {
      std::string op;
      if (!split_time_inversion(w1, op, t)) {
        fail(" Error reading the time inversion in line: ", trim(line));
        return false;
      }
      g.Sym_Op_Text[j] = op;
      g.MSym_Op_Text[j] = w2;
    }
    if (!time_inversion_sound(t, line, s.ops.data_line + static_cast<int>(j), file)) return false;
    g.MSym_Op[j].Phas = static_cast<float>(t);
    g.Sym_Op[j] = spatial_operator(g.Sym_Op_Text[j].trimmed());
    g.MSym_Op[j].Rot = moment_rotation(g.MSym_Op_Text[j].trimmed());
  }
  if (ncen >= 2) {
    std::size_t next = nops;
    // Starts at 1 because centring row 0 is taken as the identity, whose block is the operator
    // rows already stored. With 4 operators and 2 centrings, next runs from 4 to 7. Of each
    // further row only the translation and the time inversion are used.
    for (std::size_t c = 1; c < ncen; ++c) {
      const std::string& line = s.centrings.lines[c];
      std::string_view rest;
      first_word(line, &rest);
      const std::string_view w = first_word(rest);
      std::string op;
      int tc = 0;
      if (!split_time_inversion(w, op, tc)) {
        fail(" Error reading the time inversion in line: ", trim(line));
        return false;
      }
      if (!time_inversion_sound(tc, line, s.centrings.data_line + static_cast<int>(c), file)) return false;
      const Vec3<float> T = spatial_operator(op).Trans;
      for (std::size_t j = 0; j < nops; ++j, ++next) {
        Rur_Ivaz_Odav& o = g.Sym_Op[next];
        o.Rot = g.Sym_Op[j].Rot;
        const Vec3<float>& tj = g.Sym_Op[j].Trans;
        o.Trans = tavelox::maths::Reduce_To_Unit_Cell_Vec(Vec3<float>{tj[0] + T[0], tj[1] + T[1], tj[2] + T[2]});
        // A centring with time inversion flips the moments as well: with tc = -1 a diagonal 1, -1,
        // 1 becomes -1, 1, -1 and a Phas of 1 becomes -1. Matrix and Phas must take the same tc to
        // stay consistent.
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) g.MSym_Op[next].Rot[a][b] = tc * g.MSym_Op[j].Rot[a][b];
        g.MSym_Op[next].Phas = static_cast<float>(tc) * g.MSym_Op[j].Phas;
        g.Sym_Op_Text[next] = sy::Symmetry_Op_Text_I(o.Rot, o.Trans);
        g.MSym_Op_Text[next] = Moment_Text(g.MSym_Op[next].Rot);
      }
    }
  } else if (ncen == 1) {
    // One centring line (the identity): the list is the operator lines alone.
    g.Multiplicity = static_cast<int>(nops);
    g.Sym_Op.resize(nops);
    g.MSym_Op.resize(nops);
    g.Sym_Op_Text.resize(nops);
    g.MSym_Op_Text.resize(nops);
  }
  // A list rebuilt longer or shorter than it was is not a group: what the
  // reduction left of it would give wrong operators and occupancies.
  const int built = Reduce_Magnetic_Group(g);
  if (built != g.Multiplicity) {
    fail(" The operators of the MCIF file ", trim(file), " (loop at line ", line_number(s.ops.first_line),
         ") do not form a group: ", std::to_string(built), " operators rebuilt from ",
         std::to_string(g.Multiplicity));
    return false;
  }
  Rebuild_Operator_Texts(g);
  return true;
}

void build_irreps(const Scan& s, Magnetic_Space_Group_Type& g) {
  const std::size_t n = s.irreps.lines.size();
  g.Num_Irreps = static_cast<int>(n);
  // The loop is optional: a file without it gives zero representations and no error.
  if (n == 0) return;
  g.Irrep_Dim.assign(n, 0);
  g.Small_Irrep_Dim.assign(n, 0);
  g.Irrep_Modes_Number.assign(n, 0);
  g.Irrep_Id.assign(n, FixedText<15>{});
  g.Irrep_Direction.assign(n, FixedText<20>{});
  g.Irrep_Action.assign(n, FixedText<20>{});
  std::array<std::string, 15> words;
  for (std::size_t r = 0; r < n; ++r) {
    for (auto& w : words) w.assign(20, ' ');
    int count = 0;
    st::Split_Words(s.irreps.lines[r], words, count);
    const auto word = [&](int col) -> std::string_view {
      // Column 0 means the loop lacks the item, and a column beyond count means a short row; both
      // give an empty word.
      if (col < 1 || col > 15 || col > count) return {};
      return trim(words[static_cast<std::size_t>(col - 1)]);
    };
    g.Irrep_Id[r] = word(s.irrep_col[0]);
    if (word(s.irrep_col[0]) == "?") {
      g.Num_Irreps = 0;
      return;
    }
    const auto integer = [&](int col) {
      int v = 0;
      return col > 0 && read_int(word(col), v) ? v : 0;
    };
    if (s.irrep_col[1] > 0) g.Irrep_Dim[r] = integer(s.irrep_col[1]);
    if (s.irrep_col[2] > 0) g.Small_Irrep_Dim[r] = integer(s.irrep_col[2]);
    if (s.irrep_col[5] > 0) g.Irrep_Modes_Number[r] = integer(s.irrep_col[5]);
    if (s.irrep_col[3] > 0) g.Irrep_Direction[r] = word(s.irrep_col[3]);
    if (s.irrep_col[4] > 0) g.Irrep_Action[r] = word(s.irrep_col[4]);
  }
}

// Each vector is read as a diagonal matrix: "k1 0 0.5 0" becomes "0a,0.5b,0c", and the diagonal 0,
// 0.5, 0 is the vector. In the kxkykz form the surrounding delimiters are cut off first and commas
// separate the components.
void build_kvectors(const Scan& s, Magnetic_Space_Group_Type& g) {
  for (std::size_t j = 0; j < s.kvs.lines.size() && j < g.Kv.size(); ++j) {
    std::string_view v;
    g.Kv_Label[j] = first_word(s.kvs.lines[j], &v);
    v = trim_right(v);
    char sep = ' ';
    if (s.kxkykz) {
      v = v.size() >= 2 ? v.substr(1, v.size() - 2) : std::string_view{};
      sep = ',';
    }
    const std::size_t s1 = v.find(sep);
    const std::size_t s2 = s1 == std::string_view::npos ? std::string_view::npos : v.find(sep, s1 + 1);
    if (s2 == std::string_view::npos) continue;  // fewer than three components: the vector stays 0
    std::string text = std::string(v.substr(0, s1)) + "a," + std::string(v.substr(s1 + 1, s2 - s1 - 1)) + "b," +
                       std::string(v.substr(s2 + 1)) + "c";
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    Mat3<float> m{};
    st::Read_Symbolic_Matrix(text, m, "abc");
    g.Kv[j] = {m[0][0], m[1][1], m[2][2]};
  }
}

// "Fe" of "Fe1", "O" of "O2", "N" of "N+".
std::string chemical_symbol(std::string_view w) {
  // The result has two characters, a capital and then a small letter, with a blank when there is
  // no second letter: "FE3" gives "Fe" and "O2" gives "O ".
  std::string c(2, ' ');
  if (w.empty()) return c;
  c[0] = (w[0] >= 'a' && w[0] <= 'z') ? static_cast<char>(w[0] - 'a' + 'A') : w[0];
  if (w.size() > 1 && std::string_view("1234567890+-").find(w[1]) == std::string_view::npos)
    c[1] = (w[1] >= 'A' && w[1] <= 'Z') ? static_cast<char>(w[1] - 'A' + 'a') : w[1];
  return c;
}

void read_value_std(std::string_view word, float& v, float& sd) {
  float vals[2]{}, sds[2]{};
  int count = 0;
  st::Read_Numbers_Std(word, vals, sds, count);
  v = vals[0];
  sd = sds[0];
}

// Builds one atom for each site row, taking an item from its recorded column or from a fallback.
// The operators must be final by now, since the multiplicity and the occupancy depend on them.
void build_atoms(const Scan& s, const Magnetic_Space_Group_Type& g, tavelox::atoms::MAtom_List_Type& am) {
  const std::size_t n = s.sites.lines.size();
  if (n == 0) {
    am.Natoms = 0;
    return;
  }
  tavelox::atoms::Allocate_Magnetic_Atom_List(static_cast<int>(n), am);
  std::array<std::string, 15> words;
  std::vector<Vec3<float>> orbit;
  orbit.reserve(static_cast<std::size_t>(std::max(1, g.Multiplicity)));
  for (std::size_t a = 0; a < n && a < am.Atom.size(); ++a) {
    auto& at = am.Atom[a];
    for (auto& w : words) w.assign(20, ' ');
    int count = 0;
    st::Split_Words(s.sites.lines[a], words, count);
    const auto word = [&](int col) -> std::string_view {
      if (col < 1 || col > 15 || col > count) return {};
      return trim(words[static_cast<std::size_t>(col - 1)]);
    };
    at.Lab = word(1);
    if (s.site_col[1] > 0) {
      at.Sfac_Symb = word(s.site_col[1]);
      at.Chem_Symb = chemical_symbol(word(s.site_col[1]));
    } else {
      at.Chem_Symb = chemical_symbol(word(1));
      at.Sfac_Symb = at.Chem_Symb.view();
    }
    for (int c = 0; c < 3; ++c)
      read_value_std(word(s.site_col[static_cast<std::size_t>(2 + c)]), at.X[static_cast<std::size_t>(c)],
                     at.X_Std[static_cast<std::size_t>(c)]);
    float u = 0.0f, su = 0.0f;
    if (s.site_col[5] > 0) read_value_std(word(s.site_col[5]), u, su);
    // The factor is 8 pi squared, which turns U into B: U = 0.01 gives B = 0.79.
    at.Biso = 78.95683f * u;
    at.Biso_Std = 78.95683f * su;
    at.Utype = "u_ij";
    at.Occ = 1.0f;
    at.Occ_Std = 0.0f;
    if (s.site_col[6] > 0) read_value_std(word(s.site_col[6]), at.Occ, at.Occ_Std);
    int mult = 0;
    // A readable multiplicity from the file is taken as it is; a missing one or a "?" leads to
    // counting the images instead.
    if (s.site_col[7] > 0 && read_int(word(s.site_col[7]), mult)) {
      at.Mult = mult;
    } else {
      // Images are told apart at the site tolerance: coordinates given to
      // four decimals (0.3333 0.6667 for 1/3 2/3) meet their images only
      // to about 1e-4, and the maths default would count them as new sites.
      const tavelox::maths::Tolerance_Scope scope(sy::kSiteTolerance);
      orbit.clear();
      orbit.push_back(at.X);
      // Operator 0 is taken as the identity, whose image is already the first orbit entry, so the
      // loop starts at 1. Under the identity and the inversion, an atom at 0,0,0 is its own image
      // and gets multiplicity 1, while one at 0.1,0.2,0.3 gets 2.
      for (int k = 1; k < g.Multiplicity && static_cast<std::size_t>(k) < g.Sym_Op.size(); ++k) {
        const auto& op = g.Sym_Op[static_cast<std::size_t>(k)];
        Vec3<float> y{};
        for (int r = 0; r < 3; ++r)
          y[static_cast<std::size_t>(r)] = static_cast<float>(op.Rot[r][0]) * at.X[0] +
                                           static_cast<float>(op.Rot[r][1]) * at.X[1] +
                                           static_cast<float>(op.Rot[r][2]) * at.X[2] + op.Trans[static_cast<std::size_t>(r)];
        y = tavelox::maths::Reduce_To_Unit_Cell_Vec(y);
        bool is_new = true;
        // Two points are the same site when they differ by whole cells only. The centring
        // translations are operators of their own in the list, so their images count as separate
        // sites, just as they count in the group's multiplicity.
        for (const auto& q : orbit)
          if (sy::Test_Lattice_Translation(Vec3<float>{y[0] - q[0], y[1] - q[1], y[2] - q[2]}, "P")) {
            is_new = false;
            break;
          }
        if (is_new) orbit.push_back(y);
      }
      at.Mult = static_cast<int>(orbit.size());
    }
    // Scales the chemical occupancy by site over general multiplicity: a full site of multiplicity
    // 4 in a group of 8 operators gets 0.5. The guard keeps out a division by zero.
    if (g.Multiplicity > 0)
      at.Occ = at.Occ * static_cast<float>(at.Mult) / static_cast<float>(g.Multiplicity);
    if (s.site_col[8] > 0) {
      const std::string_view w = word(s.site_col[8]);
      if (!w.empty()) at.Wyck = w.substr(0, 1);
    }
  }
}

bool build_moments(const Scan& s, tavelox::atoms::MAtom_List_Type& am) {
  std::array<std::string, 15> words;
  for (std::size_t m = 0; m < s.moments.lines.size(); ++m) {
    for (auto& w : words) w.assign(20, ' ');
    int count = 0;
    st::Split_Words(s.moments.lines[m], words, count);
    // Exactly four words are required, so a row with an extra column or a blank inside a value is
    // refused and its numbers cannot slip to the wrong axis.
    if (count != 4) {
      char num[8];
      std::snprintf(num, sizeof num, "%4d", static_cast<int>(m + 1) % 10000);
      fail(" Error reading magnetic moment #", num, " -> 4 items expected in this line: 'Label mx my mz', read: ",
           cut(trim(s.moments.lines[m]), 150));
      return false;
    }
    const FixedText<10> label(trim(words[0]));
    // There is no break: every atom with this label gets the moment. A row whose label fits no
    // atom changes nothing.
    for (auto& at : am.Atom) {
      if (!(at.Lab == label)) continue;
      for (int c = 0; c < 3; ++c) {
        read_value_std(trim(words[static_cast<std::size_t>(c + 1)]), at.SkR[static_cast<std::size_t>(c)][0],
                       at.SkR_Std[static_cast<std::size_t>(c)][0]);
        at.SkI[static_cast<std::size_t>(c)][0] = 0.0f;
        at.SkI_Std[static_cast<std::size_t>(c)][0] = 0.0f;
      }
      // An atom with a moment row carries a moment.
      at.Moment = 99.0f;
    }
  }
  return true;
}

// Projects the moments already read onto what the site allows, so it must run after build_moments.
// For "Fe1 mx,0,mz" the text becomes "x,0,z", the matrix has 1, 0, 1 on its diagonal, and a moment
// 1, 2, 3 becomes 1, 0, 3.
void build_constraints(const Scan& s, tavelox::atoms::MAtom_List_Type& am) {
  for (const std::string& line : s.constraints.lines) {
    std::string_view rest;
    const FixedText<10> label(first_word(line, &rest));
    std::string c(trim_right(rest));
    if (c.find(',') == std::string::npos) {
      // "mx my mz": the blanks after the first and the second word become commas.
      for (int w = 0; w < 2; ++w) {
        const std::size_t b = c.find(' ');
        if (b == std::string::npos) break;
        // The whole run of blanks is replaced, so several blanks give one comma. This has to come
        // before the blanks are dropped, or "mx my mz" would end as one word.
        std::size_t e = b;
        while (e < c.size() && c[e] == ' ') ++e;
        c.replace(b, e - b, ",");
      }
    }
    std::string t;
    for (const char ch : c)
      if (ch != 'm' && ch != ' ') t += ch;
    Mat3<float> M{};
    st::Read_Symbolic_Matrix(t, M, "xyz");
    for (auto& at : am.Atom) {
      if (!(at.Lab == label)) continue;
      for (std::size_t k = 0; k < tavelox::atoms::kMax_Fourier_Sets; ++k) {
        // A copy of the old vector, because each new component is made from all three old ones
        // while SkR is being overwritten.
        const Vec3<float> v{at.SkR[0][k], at.SkR[1][k], at.SkR[2][k]};
        for (int r = 0; r < 3; ++r)
          at.SkR[static_cast<std::size_t>(r)][k] = M[r][0] * v[0] + M[r][1] * v[1] + M[r][2] * v[2];
      }
      at.Atm_Info = cut(line, 40);
      at.Moment = 99.0f;
      // Unlike a moment row, a constraint row goes only to the first atom with its label.
      break;
    }
  }
}

// Matching is by element, not by label, so one row reaches all atoms of that element. It replaces
// the symbol set in build_atoms and so must run before build_form_factors.
void build_types(const Scan& s, tavelox::atoms::MAtom_List_Type& am) {
  std::array<std::string, 15> words;
  for (const std::string& line : s.types.lines) {
    for (auto& w : words) w.assign(20, ' ');
    int count = 0;
    st::Split_Words(line, words, count);
    if (count < 2) continue;
    const std::string_view w1 = trim(words[0]);
    const std::string_view w2 = trim(words[1]);
    for (auto& at : am.Atom) {
      if (!(at.Chem_Symb == w1)) continue;
      at.Sfac_Symb = w2;
      // A dot, the CIF sign for a value that does not apply, leaves Moment as it is; another
      // symbol marks the atom as carrying a moment.
      if (w2 != ".") at.Moment = 99.0f;
    }
  }
}

// Links each atom to its row in the <j0> table by comparing the row label with the first four
// characters of the code made from its scattering symbol. The tables have to be filled before the
// search.
void build_form_factors(tavelox::atoms::MAtom_List_Type& am) {
  namespace ct = tavelox::chemtables;
  ct::Fill_Magnetic_FF_Tables();
  const auto& table = ct::Magnetic_J0_Table;
  for (auto& at : am.Atom) {
    const std::string code = Magnetic_Form_Factor_Code(lower(at.Sfac_Symb.view())).substr(0, 4);
    for (std::size_t e = 0; e < table.size() && e < static_cast<std::size_t>(ct::kMagneticJ0Rows); ++e)
      if (table[e].Label == code) {
        // The stored index is 1-based, so row 0 gives 1. An atom with no matching row keeps the
        // value it had.
        at.Ind_Aux[1] = static_cast<int>(e + 1);
        break;
      }
  }
}

}  // namespace

// Results come back through the three references, and the caller must test Magnetic_Error, since
// nothing is returned. After a failure they may be partly filled: a bad moment row, for example,
// leaves cell, group and atoms in place without constraints or form factors.
void Read_Magnetic_Cif_File(std::string_view file_name, tavelox::cell::Cell_Type& cell, Magnetic_Space_Group_Type& g,
                            tavelox::atoms::MAtom_List_Type& am) {
  // 1. Reset of the atoms, the group and the cell; clear error state.
  am = tavelox::atoms::MAtom_List_Type{};
  am.Dir_MField = {0.0f, 0.0f, 0.0f};
  Reset_Magnetic_Space_Group(g);
  cell = tavelox::cell::Cell_Type{};
  Clear_Error_Magnetic();
  // A file that is absent, a folder or unreadable is named as such: its lines
  // would be none, and the operator message would hide the reason.
  if (const std::string name(trim_right(file_name));
      !tavelox::textio::file_exists(name) || !std::ifstream(name).is_open()) {
    fail(" The MCIF file ", trim(file_name), " cannot be opened");
    return;
  }
  // 2. The lines, tabs turned into blanks.
  tavelox::structure_io::File_Lines_Type fl;
  tavelox::structure_io::Load_File_Lines(file_name, fl);
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(std::max(0, fl.Nlines)));
  for (int k = 0; k < fl.Nlines && static_cast<std::size_t>(k) < fl.Line.size(); ++k) {
    std::string l = fl.Line[static_cast<std::size_t>(k)];
    // Words are split at blanks only, so a tab would glue two of them together, and the carriage
    // return of a CRLF file would stay stuck to the last word.
    for (char& c : l)
      if (c == '\t' || c == '\r') c = ' ';
    lines.push_back(std::move(l));
  }
  // 3. to 10.
  Scan s;
  scan_lines(lines, file_name, s, g);
  if (Magnetic_Error) return;

  // Operators first: an empty file says that it gave none.
  if (s.n_old_ops == 0 && s.n_new_ops == 0) {
    fail(" No symmetry operators have been provided in the MCIF file ", trim(file_name));
    return;
  }
  // The cell needs all six items.
  std::string missing;
  // The missing items are gathered before failing, so one message names them together, as in "b,
  // gamma".
  for (std::size_t c = 0; c < 6; ++c)
    if (!s.cell_given[c]) missing += (missing.empty() ? "" : ", ") + std::string(kCellNames[c]);
  if (!missing.empty()) {
    g.Cell_Given = false;
    fail(" The unit cell of the MCIF file ", trim(file_name), " is incomplete, missing: ", missing);
    return;
  }
  g.Cell_Given = true;
  tavelox::cell::Set_Unit_Cell(Vec3<float>{s.cell[0], s.cell[1], s.cell[2]}, Vec3<float>{s.cell[3], s.cell[4], s.cell[5]},
                               cell);
  cell.Cell_Lengths_Std = {cell_std[0], cell_std[1], cell_std[2]};
  cell.Cell_Angles_Std = {cell_std[3], cell_std[4], cell_std[5]};

  if (!build_operators(s, file_name, g)) return;
  build_irreps(s, g);
  build_kvectors(s, g);
  build_atoms(s, g, am);
  if (!build_moments(s, am)) return;
  build_constraints(s, am);
  build_types(s, am);
  build_form_factors(am);
}

}  // namespace tools::magnetic_cif
