// Space-group symmetry: tabulated setting changes. A transformation x' = P.x + p
// acts on an operator W as A.W.A^-1; P, p and every product are held as exact
// fractions (64-bit numerators and denominators), never rounded to integers.
// Reference: International Tables for Crystallography, Volume A, Chapter 5.1.
#include "spacegroups/symmetry_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/strings_text.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"

namespace tavelox::symmetry {

namespace {

// Exact rational kept in lowest terms with a positive denominator; zero is always 0/1. Equality
// and the integer test compare fields directly, so results must come from make() or already be
// normalised, as {1, 1} is.
struct Frac {
  std::int64_t n = 0;
  std::int64_t d = 1;
};

// Moves the sign to the numerator, then divides out the gcd: make(6, -8) becomes -6/8 and then
// -3/4. For n = 0 the gcd equals d, which gives 0/1.
Frac make(std::int64_t n, std::int64_t d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  const std::int64_t g = std::gcd(n < 0 ? -n : n, d);
  if (g > 1) {
    n /= g;
    d /= g;
  }
  return {n, d};
}
// The cross products are formed before make() shrinks them, so both operands need terms small
// enough for the unreduced products to fit in 64 bits.
Frac operator+(Frac a, Frac b) { return make(a.n * b.d + b.n * a.d, a.d * b.d); }
Frac operator-(Frac a, Frac b) { return make(a.n * b.d - b.n * a.d, a.d * b.d); }
Frac operator*(Frac a, Frac b) { return make(a.n * b.n, a.d * b.d); }
// b must be non-zero, since its numerator becomes the denominator. inverse() tests the determinant
// before dividing by it.
Frac operator/(Frac a, Frac b) { return make(a.n * b.d, a.d * b.n); }
bool operator==(Frac a, Frac b) { return a.n == b.n && a.d == b.d; }
bool is_zero(Frac a) { return a.n == 0; }
bool is_integer(Frac a) { return a.d == 1; }

// Into [0, 1).
Frac reduce(Frac a) {
  // Integer division truncates towards zero, so a negative non-integer needs one step down to
  // reach the floor. For -1/3, q goes from 0 to -1 and the result is 2/3; for -3 the remainder is
  // 0 and the result is 0.
  std::int64_t q = a.n / a.d;
  if (a.n % a.d != 0 && a.n < 0) --q;
  return make(a.n - q * a.d, a.d);
}

using FMat = std::array<std::array<Frac, 3>, 3>;
using FVec = std::array<Frac, 3>;

// The map x' = r.x + t. A default-constructed value has an all-zero matrix, not the identity, so
// it must be filled before use.
struct Affine {
  FMat r{};
  FVec t{};
};

Affine identity() {
  Affine a;
  for (std::size_t i = 0; i < 3; ++i) a.r[i][i] = {1, 1};
  return a;
}

Affine operator*(const Affine& a, const Affine& b) {
  Affine c;
  for (std::size_t i = 0; i < 3; ++i) {
    Frac s = a.t[i];
    for (std::size_t k = 0; k < 3; ++k) s = s + a.r[i][k] * b.t[k];
    c.t[i] = s;
    for (std::size_t j = 0; j < 3; ++j) {
      Frac e{};
      for (std::size_t k = 0; k < 3; ++k) e = e + a.r[i][k] * b.r[k][j];
      c.r[i][j] = e;
    }
  }
  return c;
}

// Applies the matrix part alone, as is right for translation vectors, which do not move with a
// shift of origin.
FVec apply_rot(const FMat& r, const FVec& v) {
  FVec out{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k) out[i] = out[i] + r[i][k] * v[k];
  return out;
}

// Inverts through cofactors over the determinant, and returns nullopt for a singular matrix. The
// inverse translation is -(r^-1 . t), so that the composition with a gives the identity.
std::optional<Affine> inverse(const Affine& a) {
  const FMat& m = a.r;
  const Frac det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (is_zero(det)) return std::nullopt;
  Affine inv;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      // Cofactor of (j, i).
      const std::size_t r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      // Taking the other rows and columns cyclically, modulo 3, builds the cofactor sign into the
      // order of the terms, so no separate (-1)^(i+j) factor appears.
      inv.r[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
    }
  }
  const FVec t = apply_rot(inv.r, a.t);
  for (std::size_t i = 0; i < 3; ++i) inv.t[i] = Frac{} - t[i];
  return inv;
}

Affine from_op(const Mat3<int>& rot, const Vec3<float>& trans) {
  Affine a;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) a.r[i][j] = {rot[i][j], 1};
    // Snaps the float to the nearest 1/24, which recovers the exact fraction: 0.3333 * 24 = 7.9992
    // rounds to 8, and 8/24 reduces to 1/3. A translation that is not a multiple of 1/24 is
    // changed by this.
    a.t[i] = make(nint(24.0f * trans[i]), 24);
  }
  return a;
}

float to_float(Frac a) { return static_cast<float>(static_cast<double>(a.n) / static_cast<double>(a.d)); }

bool integral_rotation(const Affine& a) {
  for (const auto& row : a.r)
    for (const Frac& e : row)
      if (!is_integer(e)) return false;
  return true;
}

std::string text_of(const Affine& a) {
  Vec3<float> t{};
  for (std::size_t i = 0; i < 3; ++i) t[i] = to_float(a.t[i]);
  // Whole-number matrices go through the integer formatter; a fractional one, as an inverse change
  // can have, needs the real-valued formatter.
  if (integral_rotation(a)) {
    Mat3<int> r{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) r[i][j] = static_cast<int>(a.r[i][j].n);
    return Symmetry_Op_Text_I(r, t);
  }
  Mat3<float> r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = to_float(a.r[i][j]);
  return Symmetry_Op_Text_R(r, t);
}

FVec reduce(const FVec& v) { return {reduce(v[0]), reduce(v[1]), reduce(v[2])}; }
bool same(const FVec& a, const FVec& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Smallest positive L for which L times the matrix is integral. Shifting an old vector by L along
// an axis therefore shifts its image by whole cells.
std::int64_t lcm_denominators(const FMat& m) {
  std::int64_t l = 1;
  for (const auto& row : m)
    for (const Frac& e : row) l = std::lcm(l, e.d);
  return l;
}

// IT is the reference setting and has no text of its own in table_text(), which returns the ZA
// text for anything unmatched. Callers must handle IT before they look up a text.
constexpr std::array<std::string_view, 5> kCodes = {"IT", "ML", "KO", "BC", "ZA"};

std::string_view table_text(const spgtables::Settings_Entry_Type& e, std::string_view code) {
  if (code == "ML") return e.ML.view();
  if (code == "KO") return e.KO.view();
  if (code == "BC") return e.BC.view();
  return e.ZA.view();
}

// Largest cell-volume change accepted: a denominator box of this edge is searched.
constexpr std::int64_t kMaxDenominator = 12;

}  // namespace

// Builds the affine change from the tabulated texts, conjugates the reduced operators and the
// inversion with it, derives the centring vectors of the new cell, and rebuilds the operator list
// and the fields that depend on it. The operators, counts and lattice fields of spg are written
// only after the last check, so an error return leaves them as they were.
void Setting_Change_Tabulated(std::string_view code_from, std::string_view code_to, SpaceGroup_Type& spg,
                              textio::FixedText<35>& transformation, textio::FixedText<35>& inverse_transformation) {
  Clear_Error_Symmetry();
  spgtables::Set_Settings_Table();
  std::string from(2, ' ');
  std::string to(2, ' ');
  // Fits each code to exactly two characters: a longer code is cut and a shorter one keeps its
  // trailing blank, so "k" becomes "K " and is later rejected as unknown.
  for (std::size_t i = 0; i < 2; ++i) {
    if (i < code_from.size()) from[i] = code_from[i];
    if (i < code_to.size()) to[i] = code_to[i];
  }
  strings::Upper_Case_In_Place(from);
  strings::Upper_Case_In_Place(to);
  transformation.clear();
  inverse_transformation.clear();
  if (textio::is_blank(from) || textio::is_blank(to)) {
    detail::set_symmetry_error(" Blank Option");
    return;
  }
  if (spg.Group_Number < 1 || spg.Group_Number > 230) {
    detail::set_symmetry_error(" Space Group Not Defined...");
    return;
  }
  spg.Setting_Type = "Changed from " + from + " to " + to;
  // An unknown code names no setting: rewriting the operators as if it were
  // the standard one would return a group in the wrong setting without a word.
  for (const std::string& code : {from, to}) {
    if (std::find(kCodes.begin(), kCodes.end(), code) == kCodes.end()) {
      detail::set_symmetry_error(" Unknown setting code: ", code);
      return;
    }
  }
  // Equal codes need no change, and both transformation texts stay empty. This comes after the
  // code check, so a pair of equal but unknown codes still reports an error.
  if (from == to) return;

  const spgtables::Settings_Entry_Type& entry = spgtables::Settings_Table[static_cast<std::size_t>(spg.Group_Number - 1)];
  // Reads the tabulated change from IT to the given code. The reader's error state is cleared, so
  // failure is signalled by the return value alone, which is false when the matrix is singular.
  const auto tabulated = [&](std::string_view code, Affine& out) {
    Mat3<int> rot{};
    Vec3<float> trans{};
    Read_Symmetry_Op(table_text(entry, code), 1, rot, &trans, false);
    Clear_Error_Symmetry();
    out = from_op(rot, trans);
    return inverse(out).has_value();
  };
  Affine a = identity();
  // a is the change applied to the operators, whereas used is the tabulated entry whose text is
  // reported. They differ when the source is not IT: for a change to IT, a is the inverse of used.
  Affine used = identity();
  std::string used_text;
  if (from == "IT") {
    if (!tabulated(to, used)) {
      detail::set_symmetry_error("Inversion Matrix Failed");
      return;
    }
    a = used;
    used_text = textio::trim(table_text(entry, to));
  } else if (to == "IT") {
    if (!tabulated(from, used)) {
      detail::set_symmetry_error("Inversion Matrix Failed");
      return;
    }
    a = *inverse(used);
    used_text = textio::trim(table_text(entry, from));
  } else {
    Affine tx;
    if (!tabulated(from, tx) || !tabulated(to, used)) {
      detail::set_symmetry_error("Inversion Matrix Failed");
      return;
    }
    // The table only links IT to the other settings, so this goes back to IT with the inverse of
    // tx and then on to the target with used. The right-hand factor acts first.
    a = used * *inverse(tx);
    used_text = textio::trim(table_text(entry, to));
  }
  // Dereferencing needs no test: a is an invertible tabulated map, the inverse of one, or a
  // product of the two.
  const Affine a_inv = *inverse(a);
  transformation = used_text;
  inverse_transformation = text_of(*inverse(used));

  // Reduced set and inversion in the new axes; each must stay an integral operator.
  const int nred = std::clamp(spg.Num_Reduced_Ops, 0, static_cast<int>(spg.Ops.size()));
  const bool centric = spg.Centric_Code != 1;
  std::vector<Affine> reduced;
  for (int i = 0; i < nred; ++i) {
    const Symmetry_Op_Type& op = spg.Ops[static_cast<std::size_t>(i)];
    // A.W.A^-1 takes new coordinates to the old axes, applies the operator there, and returns to
    // the new axes.
    Affine w = a * from_op(op.Rot, op.Trans) * a_inv;
    w.t = reduce(w.t);
    if (!integral_rotation(w)) {
      detail::set_symmetry_error(" The setting change gives a non-integral rotation");
      return;
    }
    reduced.push_back(w);
  }
  Affine inversion;
  if (centric) {
    // The operator directly after the reduced set is taken as the inversion, so a centric group
    // must hold at least nred + 1 operators.
    if (nred >= static_cast<int>(spg.Ops.size())) {
      detail::set_symmetry_error(" Space Group Not Defined...");
      return;
    }
    const Symmetry_Op_Type& op = spg.Ops[static_cast<std::size_t>(nred)];
    inversion = a * from_op(op.Rot, op.Trans) * a_inv;
    inversion.t = reduce(inversion.t);
  }
  // Lattice translations of the new cell: the images of the old centring
  // vectors and of the old unit translations, which a cell of smaller volume
  // turns into centring vectors; the images repeat with the denominators of P.
  const std::int64_t box = lcm_denominators(a.r);
  if (box > kMaxDenominator) {
    detail::set_symmetry_error(" The setting change is out of range of the tabulated changes");
    return;
  }
  std::vector<FVec> old_centrings;
  for (int c = 0; c < spg.Num_Centring && c < static_cast<int>(spg.Centring_Vectors.size()); ++c) {
    const Vec3<float>& v = spg.Centring_Vectors[static_cast<std::size_t>(c)];
    old_centrings.push_back({make(nint(24.0f * v[0]), 24), make(nint(24.0f * v[1]), 24), make(nint(24.0f * v[2]), 24)});
  }
  // With no stored vectors the lattice is primitive, and the zero vector stands for it so that the
  // loops below still run.
  if (old_centrings.empty()) old_centrings.push_back(FVec{});
  // The unit translations of the new axes must be translations of the group:
  // a text that fails this describes a cell that is no cell of the lattice,
  // and the operators would silently acquire translations the group lacks.
  for (std::size_t j = 0; j < 3; ++j) {
    // Column j of the inverse matrix is the new unit vector j in old axes. It must equal an old
    // centring vector up to whole cells: (1/2, 1/2, 0) passes when that vector is among the
    // centrings and fails in a primitive lattice.
    const FVec column{a_inv.r[0][j], a_inv.r[1][j], a_inv.r[2][j]};
    const bool lattice = std::any_of(old_centrings.begin(), old_centrings.end(), [&](const FVec& c) {
      return is_integer(column[0] - c[0]) && is_integer(column[1] - c[1]) && is_integer(column[2] - c[2]);
    });
    if (!lattice) {
      detail::set_symmetry_error(" The tabulated axes are no lattice basis of the group: ", used_text);
      return;
    }
  }
  // The zero vector is placed first and stays there: the sort starts after it, and the
  // lattice-type call skips it.
  std::vector<FVec> centrings{FVec{}};
  for (std::int64_t i = 0; i < box; ++i) {
    for (std::int64_t j = 0; j < box; ++j) {
      for (std::int64_t k = 0; k < box; ++k) {
        for (const FVec& c : old_centrings) {
          const FVec v = reduce(apply_rot(a.r, {c[0] + Frac{i, 1}, c[1] + Frac{j, 1}, c[2] + Frac{k, 1}}));
          // Exact comparison finds duplicates because reduced fractions in [0, 1) have a single
          // representation.
          if (std::none_of(centrings.begin(), centrings.end(), [&](const FVec& w) { return same(v, w); })) {
            if (centrings.size() >= static_cast<std::size_t>(kMaxLatticeVectors)) {
              detail::set_symmetry_error(" The setting change is out of range of the tabulated changes");
              return;
            }
            centrings.push_back(v);
          }
        }
      }
    }
  }
  // The images of the old centring vectors keep their order in front.
  std::stable_sort(centrings.begin() + 1, centrings.end(), [&](const FVec& x, const FVec& y) {
    // An image gets the index of the first old centring that maps to it, and all other vectors
    // share the rank past the end. The stable sort leaves those in the order they were found.
    const auto rank = [&](const FVec& v) {
      for (std::size_t c = 0; c < old_centrings.size(); ++c)
        if (same(reduce(apply_rot(a.r, old_centrings[c])), v)) return static_cast<int>(c);
      return static_cast<int>(old_centrings.size());
    };
    return rank(x) < rank(y);
  });

  // New record layout: reduced set, inversion products, centring blocks.
  std::vector<Affine> block = reduced;
  FVec centre{};
  int centric_code = 1;
  if (centric) {
    // Code 2 means a centre at the origin, 0 a centre elsewhere, and 1 no centre. Since x' = -x +
    // t fixes x = t/2, a translation of 1/2 puts the centre at 1/4.
    centric_code = (is_zero(inversion.t[0]) && is_zero(inversion.t[1]) && is_zero(inversion.t[2])) ? 2 : 0;
    for (std::size_t i = 0; i < 3; ++i) centre[i] = centric_code == 2 ? Frac{} : inversion.t[i] * Frac{1, 2};
    for (const Affine& w : reduced) {
      Affine p;
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) p.r[i][j] = Frac{} - w.r[i][j];
      // Inversion after w gives -(W.x + w) + t = -W.x + (t - w), hence the negated matrix and the
      // difference of the translations.
      for (std::size_t i = 0; i < 3; ++i) p.t[i] = reduce(inversion.t[i] - w.t[i]);
      block.push_back(p);
    }
  }
  std::vector<Symmetry_Op_Type> ops;
  // Centring vectors form the outer loop, so the block for the zero vector comes first, with the
  // reduced set at its head. With 4 reduced operators, a centre and 2 centrings, this makes 8 * 2
  // = 16 operators.
  for (const FVec& c : centrings) {
    for (const Affine& w : block) {
      Symmetry_Op_Type op;
      for (std::size_t i = 0; i < 3; ++i) {
        // The numerator is the whole entry here, because integral_rotation() has accepted each
        // reduced operator and negation keeps the denominator at 1.
        for (std::size_t j = 0; j < 3; ++j) op.Rot[i][j] = static_cast<int>(w.r[i][j].n);
        op.Trans[i] = to_float(reduce(w.t[i] + c[i]));
      }
      ops.push_back(op);
    }
  }

  spg.Ops = ops;
  spg.Multiplicity = static_cast<int>(ops.size());
  spg.Num_Reduced_Ops = nred;
  spg.Op_Symbols.assign(ops.size(), {});
  for (std::size_t i = 0; i < ops.size(); ++i) spg.Op_Symbols[i] = Symmetry_Op_Text_I(ops[i]);
  spg.Num_Centring = static_cast<int>(centrings.size());
  spg.Centring_Vectors.clear();
  for (const FVec& c : centrings) spg.Centring_Vectors.push_back({to_float(c[0]), to_float(c[1]), to_float(c[2])});
  char letter = 'P';
  // The zero vector is left out of both the count and the span, so a primitive cell passes 0 and
  // an empty span.
  Lattice_Type_From_Centring(spg.Num_Centring - 1,
                             std::span<const Vec3<float>>(spg.Centring_Vectors).subspan(1), letter);
  spg.Lattice_Type = std::string(1, letter);
  const std::string family(spg.Lattice_Symbol.view().substr(0, 1));
  spg.Lattice_Symbol = family + letter;
  const std::size_t code = kLatticeLetters.find(letter);
  spg.Lattice_Description = code == std::string_view::npos ? std::string_view() : kLatticeDescriptions[code];
  spg.Centric_Code = centric_code;
  spg.Inversion_Centre = {to_float(centre[0]), to_float(centre[1]), to_float(centre[2])};
  spg.Centrosymmetry_Text = kCentrosymmetryTexts[static_cast<std::size_t>(centric_code)];
  if (centric_code == 0) {
    // Index nred is the first inversion product in the new list, that is, the inversion combined
    // with the first reduced operator.
    spg.Centrosymmetry_Text = std::string(kCentrosymmetryTexts[0]) + "  Gen(-1):" +
                              std::string(spg.Op_Symbols[static_cast<std::size_t>(nred)].trimmed());
  }
}

}  // namespace tavelox::symmetry
