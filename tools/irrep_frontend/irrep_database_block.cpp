// The FULL_GROUP_IR block of the irreducible-representation input: the irreps
// of one space group whose k vector and number of star arms match the given
// propagation vector, with the matrix of every operator of the group. The
// block is composed in memory and written only once every matrix is built.
#include <cmath>
#include <cstdlib>

#include "foundations/maths_state.h"
#include "foundations/strings_matrices.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "irrep_frontend/irrep_database.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_kvector.h"
#include "spacegroups/symmetry_optext.h"

namespace tools::irrep_database {

namespace {

// Turns a space-group text and a propagation vector into text records on an open unit. The group
// number fixes a range of irreps; a first pass over it records the dimensions of the matching
// irreps, a second builds their matrices, and the records are then composed from one static
// buffer. Both passes must apply the same test in the same order, because a matrix and its
// dimension are linked only by position. A group or vector that selects nothing ends with ok false
// and no error. As the buffer is shared, two calls must not overlap.
constexpr int kMaxSelected = 24;
constexpr int kMaxKList = 24;
// Limit on the sum of the three absolute differences, not on each one: differences of 0.0004 in x,
// y and z add up to 0.0012 and are refused.
constexpr double kKTolerance = static_cast<double>(0.001f);

// The working state of the last block (overwritten by each call).
struct Block_State {
  std::array<Vec3<double>, kMaxKList> k_list{};
  std::vector<int> selected_dimensions;
  std::array<std::string, kMaxOperators> operator_texts;
  // A cell has 2304 floats, but an irrep of dimension d fills only the first d * d of them, row by
  // row with stride d.
  std::vector<float> matrices;  // [selected][operator][row][column], 48 x 48 each
};

Block_State& block_state() {
  static Block_State s;
  return s;
}

bool fail(std::string text) {
  PIR_Error = true;
  PIR_Error_Text = std::move(text);
  return false;
}

std::string_view trim_right(std::string_view t) {
  while (!t.empty() && (t.back() == ' ' || t.back() == '\r' || t.back() == '\n' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// The block's k rule: every zero denominator read as 1, the given k as the parameters.
Vec3<double> block_k_vector(int irnumber, int b, const Vec3<double>& k) {
  const Irrep_Record& r = pir_store().irreps[static_cast<std::size_t>(irnumber - 1)];
  // Each k vector takes 16 signed bytes: a constant part and three parameter parts, each as three
  // numerators and a denominator. With 1 0 0 2, then 0 1 0 1, then zeros, k = (0.1, 0.25, 0) gives
  // (0.5, 0.1, 0). Unlike pir_data_k_vector, this ignores k_fixed and keeps a parameter part whose
  // denominator is 0.
  const std::int8_t* s = pir_store().k_pool.data() + (r.k_position - 1) + 16 * (b - 1);
  const auto den = [&](int g) { return s[4 * g + 3] == 0 ? 1.0 : static_cast<double>(s[4 * g + 3]); };
  Vec3<double> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    out[i] = s[i] / den(0) + k[0] * s[4 + i] / den(1) + k[1] * s[8 + i] / den(2) + k[2] * s[12 + i] / den(3);
  }
  return out;
}

bool selected(const Irrep_Record& r, const Vec3<double>& ki, const Vec3<double>& k, int arms) {
  // A matching k is not enough: the number of star arms must also equal the one found for the
  // given vector.
  if (r.k_count < 1 || r.star_arms != arms) return false;
  return std::fabs(ki[0] - k[0]) + std::fabs(ki[1] - k[1]) + std::fabs(ki[2] - k[2]) <= kKTolerance;
}

}  // namespace

// Also empties the matrix buffer, which can reach 24 x 48 x 2304 floats, more than 10 MB.
void reset_block_state() { block_state() = Block_State{}; }

int pir_data_symbol_to_number(std::string_view spg) {
  const std::string_view text = trim_right(spg);
  if (text.empty()) return 0;
  // More than 15 blanks leave no room in the 16 pieces: no symbol of the table.
  int blank_count = 0;
  for (const char c : text) blank_count += c == ' ';
  if (blank_count > 15) return 0;
  std::array<int, 15> blanks{};
  int count = 0;
  tavelox::strings::Locate_Separators(text, ' ', blanks, count);
  std::string joined;
  std::size_t start = 0;
  for (int i = 0; i <= count; ++i) {
    // Separator positions count from 1, so subtracting 1 gives the index of the blank. Two blanks
    // in a row give an empty piece, which adds nothing.
    const std::size_t stop = i < count ? static_cast<std::size_t>(blanks[static_cast<std::size_t>(i)] - 1) : text.size();
    std::string piece(text.substr(start, stop > start ? stop - start : 0));
    if (piece.size() > 6) piece.resize(6);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    // The first pair of adjacent digits in a piece is taken as a screw axis: "21/c" becomes
    // "2_1/c". This must happen before the pieces are joined, since "P 6 2 2" joined first would
    // turn into "P6_22".
    if (piece.size() >= 2) {
      for (std::size_t g = 0; g + 1 < piece.size(); ++g) {
        const auto digit = [](char c) { return c >= '1' && c <= '6'; };
        if (digit(piece[g]) && digit(piece[g + 1])) {
          piece = piece.substr(0, g + 1) + "_" + piece.substr(g + 1);
          if (piece.size() > 6) piece.resize(6);
          break;
        }
      }
    }
    joined += piece;
    start = stop + 1;
  }
  if (joined.size() > 30) joined.resize(30);
  std::string key = tavelox::strings::Remove_Blanks(joined);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  if (key.size() > 10) key.resize(10);
  for (int n = 1; n <= kNumSpaceGroups; ++n) {
    if (trim_right(space_group_symbols[static_cast<std::size_t>(n - 1)]) == key) return n;
  }
  return 0;
}

void pir_data_write_full_group_ir(int unit, std::optional<std::string_view> dir, std::string_view spg,
                                  const Vec3<float>& kvec, bool& loaded, bool& ok) {
  ok = false;
  Clear_Error_PIR();
  if (!loaded) {
    if (!pir_data_read(dir)) return;
    // Set only after a successful read, so a failed load is tried again at the next call.
    loaded = true;
  }
  const std::string_view text = trim_right(spg);
  if (text.empty() || text.find_first_not_of(' ') == std::string_view::npos) return;

  // The first free-format value, when it is an integer, is the group number.
  int n = 0;
  {
    const std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_first_of(" ,", b);
    if (e == std::string_view::npos) e = text.size();
    // "14" sets n to 14, while "P 21/c" offers only "P", which leaves n at 0 for the symbol lookup
    // below.
    if (const auto v = tavelox::textio::parse_int(text.substr(b, e - b))) n = *v;
  }
  tavelox::symmetry::SpaceGroup_Type group;
  tavelox::symmetry::Set_SpaceGroup(text, group);
  // A symmetry error from the text is dropped here; the number n alone decides whether the call
  // goes on.
  tavelox::symmetry::Clear_Error_Symmetry();
  if (n == 0) n = pir_data_symbol_to_number(text);
  if (n < 1 || n > kNumSpaceGroups) return;
  const Irrep_Range range = space_group_irreps(n);

  tavelox::symmetry::Propagation_Group_Type gk;
  tavelox::symmetry::Group_And_Star_Of_K(kvec, group, gk);
  const int arms = gk.Num_Arms;
  const Vec3<double> k{kvec[0], kvec[1], kvec[2]};
  const PIR_Store& store = pir_store();
  // The group's first irrep supplies the operator count for the header, and each selected irrep is
  // held to it further down.
  const int op_count = store.irreps[static_cast<std::size_t>(range.first - 1)].operator_count;

  Block_State& st = block_state();
  st.selected_dimensions.clear();
  for (int i = range.first; i <= range.last; ++i) {
    const Irrep_Record& r = store.irreps[static_cast<std::size_t>(i - 1)];
    if (r.k_count < 1) continue;
    if (selected(r, block_k_vector(i, 1, k), k, arms)) st.selected_dimensions.push_back(r.dimension);
  }
  if (st.selected_dimensions.empty()) return;
  if (st.selected_dimensions.size() > static_cast<std::size_t>(kMaxSelected)) {
    fail("Error in pir_data_write_full_group_ir: more than 24 irreps selected for space group " + std::to_string(n));
    return;
  }

  constexpr std::size_t kCell = static_cast<std::size_t>(kMaxDimension) * kMaxDimension;
  st.matrices.assign(st.selected_dimensions.size() * static_cast<std::size_t>(kMaxOperators) * kCell, 0.0f);
  std::array<double, kCell> work{};
  std::size_t sel = 0;
  for (int i = range.first; i <= range.last; ++i) {
    const Irrep_Record& r = store.irreps[static_cast<std::size_t>(i - 1)];
    if (r.k_count < 1) continue;
    // k_list has 24 places, so this test must come before the loop that fills it.
    if (r.k_count > kMaxKList) {
      fail("Error in pir_data_write_full_group_ir: more than 24 k vectors in irrep " + std::to_string(i));
      return;
    }
    for (int b = 1; b <= r.k_count; ++b) st.k_list[static_cast<std::size_t>(b - 1)] = block_k_vector(i, b, k);
    if (!selected(r, st.k_list[0], k, arms)) continue;
    if (r.operator_count != op_count) {
      fail("Error in pir_data_write_full_group_ir: irrep " + std::to_string(i) +
           " lists another number of operators than the space group's first irrep");
      return;
    }
    for (std::string& t : st.operator_texts) t.clear();
    const int d = r.dimension;
    for (int m = 1; m <= r.operator_count; ++m) {
      Operator_Matrix op{};
      if (!pir_data_unpack_operatormatrix(i, m, op)) return;
      Mat3<int> rot{};
      Vec3<float> trans{};
      for (std::size_t a = 0; a < 3; ++a) {
        // The whole operator is stored over the common denominator op[3][3]: a row -2 0 0 1 over 2
        // means rotation entry -1 and translation 0.5.
        for (std::size_t b = 0; b < 3; ++b) rot[a][b] = op[a][b] / op[3][3];
        trans[a] = static_cast<float>(op[a][3]) / static_cast<float>(op[3][3]);
      }
      // These texts are rewritten for each selected irrep and the last set is printed, so the
      // irreps of a group must list their operators in one common order.
      st.operator_texts[static_cast<std::size_t>(m - 1)] = tavelox::symmetry::Symmetry_Op_Text_I(rot, trans);
      // The parameters are the irrep's own first k vector, which the test above has found to lie
      // within the tolerance of the given one.
      if (!pir_data_get_irmatrix(i, st.k_list[0], op, work, d)) return;
      float* dst = st.matrices.data() + (sel * static_cast<std::size_t>(kMaxOperators) + static_cast<std::size_t>(m - 1)) * kCell;
      // work is column-major with leading dimension d; this copy turns it into the row order in
      // which the block is written.
      for (int row = 0; row < d; ++row) {
        for (int col = 0; col < d; ++col)
          dst[row * d + col] = static_cast<float>(work[static_cast<std::size_t>(row + col * d)]);
      }
    }
    // Advances for selected irreps only, which keeps sel in step with selected_dimensions.
    ++sel;
  }

  using tavelox::textio::put_f;
  using tavelox::textio::put_i;
  std::vector<std::string> lines;
  lines.push_back("! Put the number of operators, irreps and dimensions of each irrep   " + std::string(text));
  std::string header = "FULL_GROUP_IR ";
  put_i(header, op_count, 4);
  put_i(header, static_cast<long long>(st.selected_dimensions.size()), 4);
  for (const int dim : st.selected_dimensions) put_i(header, dim, 3);
  lines.push_back(header);
  for (int f = 0; f < op_count; ++f) {
    lines.push_back("SG_SYMM: " + st.operator_texts[static_cast<std::size_t>(f)]);
    for (std::size_t s = 0; s < st.selected_dimensions.size(); ++s) {
      const int d = st.selected_dimensions[s];
      const float* mat = st.matrices.data() + (s * static_cast<std::size_t>(kMaxOperators) + static_cast<std::size_t>(f)) * kCell;
      std::string label = tavelox::textio::fmt_i(static_cast<long long>(s + 1), 2);
      // The label is the irrep's place in this block, counted from 1, not its number in the
      // database.
      std::string line = "IRREPR#" + tavelox::strings::Remove_Blanks(label);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      line += "  ";
      bool integral = true;
      // One non-integer element switches the whole matrix to decimals, so the test must finish
      // before the first element is written.
      for (int e = 0; e < d * d && integral; ++e) integral = tavelox::maths::Is_Integer_R(mat[e]);
      for (int e = 0; e < d * d; ++e) {
        if (integral) {
          put_i(line, std::lround(mat[e]), 3);
        } else {
          put_f(line, mat[e], 10, 5);
        }
      }
      lines.push_back(std::move(line));
    }
  }
  for (const std::string& line : lines) {
    if (tavelox::textio::write_record(unit, line) != 0) {
      fail("Error in pir_data_write_full_group_ir: cannot write the block");
      return;
    }
  }
  ok = true;
}

}  // namespace tools::irrep_database
