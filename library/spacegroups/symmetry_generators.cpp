// Space-group symmetry: the check of a generator text, the generalised Hall
// symbol of a generator list, the rotation-table search, the inverse of an
// operator and the reduced operator set of a generator list. The reduced set
// comes from the exact closure of the generators (translations in 24ths).
// Error state: Symmetry_Error / Symmetry_Error_Text.
#include <cmath>
#include <cstdlib>

#include "foundations/core_thread_scratch.h"
#include "foundations/textio_format.h"
#include "foundations/core_intrinsics.h"
#include "foundations/strings_matrices.h"
#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_build_detail.h"

namespace tavelox::symmetry {

using detail::I3;

namespace {

// Turns lists of generators into descriptions of a group: a validity verdict, a Hall-like symbol,
// or a reduced operator set. The text functions read each operator as a matrix and classify it by
// determinant, trace or element symbol. Reduced_Group_Of_Operators works in integers instead: it
// closes the generators, takes out centring and inversion, and keeps one operator for each
// remaining rotation. Get_Reduced_Group_From_Operators copies that result into the caller's
// arrays. Failures are reported through the shared symmetry error state, and the reduction also
// replaces the global Current_Lattice_Centring, so both must be read before another call changes
// them.
bool has_xyz(std::string_view s) noexcept { return s.find_first_of("xyz") != std::string_view::npos; }

// "x+1/2" -> "x", "1/2+x" -> "x", "-x-1/2" -> "-x", "1/2-x" -> "-x".
std::string strip_translation(std::string f) {
  // A sign splits off a translation only when the piece on one side of it holds no x, y or z. Plus
  // signs are tried first, the last one before the first: "x-y+1/2" is cut at its last plus and
  // gives "x-y".
  const std::size_t last_plus = f.rfind('+');
  if (last_plus != std::string::npos) {
    if (!has_xyz(std::string_view(f).substr(last_plus + 1))) return f.substr(0, last_plus);
    const std::size_t first_plus = f.find('+');
    // The plus is dropped together with the number before it. A plus at position 0 is a leading
    // sign with nothing before it, so it is passed over.
    if (first_plus != 0 && !has_xyz(std::string_view(f).substr(0, first_plus))) return f.substr(first_plus + 1);
  }
  const std::size_t last_minus = f.rfind('-');
  if (last_minus != std::string::npos) {
    if (!has_xyz(std::string_view(f).substr(last_minus + 1))) return f.substr(0, last_minus);
    const std::size_t first_minus = f.find('-');
    // Here the minus is kept, because it belongs to the axis that follows: "1/2-x+y" fails both
    // plus tests, as each side holds an axis, and comes out as "-x+y".
    if (first_minus != 0 && !has_xyz(std::string_view(f).substr(0, first_minus))) return f.substr(first_minus);
  }
  return f;
}

}  // namespace

// Judges only the rotation part: the translation is stripped from each field before it is read, so
// "x+1/2,y,z" is checked as the identity. The error state is cleared first, and valid turns true
// only when both final tests pass.
void Check_Generator_Symbol(std::string_view text, bool& valid, std::string* element_name) {
  Clear_Error_Symmetry();
  valid = false;
  const std::size_t c1 = text.find(',');
  const std::size_t c2 = text.rfind(',');
  std::array<std::string, 3> field;
  if (c1 == std::string_view::npos) {
    // A text without commas fills only the third row. The other two rows stay zero, so the
    // determinant is 0 and the text is not accepted.
    field[2] = std::string(text);
  } else {
    field[0] = std::string(text.substr(0, c1));
    field[1] = c2 > c1 ? std::string(text.substr(c1 + 1, c2 - c1 - 1)) : std::string();
    field[2] = std::string(text.substr(c2 + 1));
  }
  Mat3<float> m{};
  for (std::size_t i = 0; i < 3; ++i) {
    std::string f = strings::Lower_Case_Copy(strings::Remove_Blanks(field[i]));
    f = strip_translation(std::move(f));
    Vec3<float> row{};
    if (!textio::is_blank(f)) strings::Read_Symbolic_Row(f, row, "xyz");
    m[i] = row;
  }
  // Sum over the nine entries of the distance to the nearest integer; it is zero for an integer
  // matrix.
  float off = 0.0f;
  for (const auto& row : m)
    for (float v : row) off += std::fabs(v - static_cast<float>(nint(v)));
  const float d = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                  m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // Determinant and trace together fix the kind of a crystallographic rotation. For "-x,y,-z" the
  // determinant is 1 and the trace -1, which gives "2 or 21"; the screw part stays open because
  // the translation was stripped. The name is written before validity is decided, so a rejected
  // matrix can still change it.
  if (element_name != nullptr) {
    const int t = nint(m[0][0] + m[1][1] + m[2][2]);
    const int dd = nint(d);
    std::string_view name;
    if (dd == 1) {
      switch (t) {
        case -1: name = "2 or 21"; break;
        case 0: name = "3 or 31/32"; break;
        case 1: name = "4 or 41,42..."; break;
        case 2: name = "6 or 61,62,..."; break;
        case 3: name = "1"; break;
        default: break;
      }
    } else if (dd == -1) {
      switch (t) {
        case -3: name = "-1"; break;
        case -2: name = "-6"; break;
        case -1: name = "-4"; break;
        case 0: name = "-3"; break;
        case 1: name = "m or g"; break;
        default: break;
      }
    }
    // Without a match the caller's text is kept, and the suffix is appended to whatever it held.
    if (!name.empty()) *element_name = std::string(name);
    *element_name = std::string(textio::trim_right(*element_name)) + "  [undet. loc.]";
  }
  // The integer test comes first, so a matrix that fails both tests is reported as non-integer.
  if (off > kSymTolerance) {
    detail::set_symmetry_error("The matrix corresponding to a generator has non-integer values!");
  } else if (std::fabs(std::fabs(d) - 1.0f) > kSymTolerance) {
    detail::set_symmetry_error(
        "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  } else {
    valid = true;
  }
}

// Builds the symbol in the order lattice, matrix symbols, shifted centre. Operators already
// accounted for get a zero rotation as a mark, and the last loop skips them.
void Generalized_Hall_From_Generators(std::span<const std::string> texts, int n, std::string& symbol) {
  symbol.clear();
  n = std::clamp(n, 0, static_cast<int>(texts.size()));
  char lattice = 'P';
  bool lattice_given = false;
  if (n > 0) {
    const std::string_view first = texts[0];
    // The signed forms are tried first, since a plain "I" would also match inside "-I" and lose
    // the centre. The order of the list decides which letter wins, not the position in the text.
    for (std::string_view s : {"-I", "-A", "-B", "-C", "-R", "-F", "-Z", "-P"}) {
      if (first.find(s) != std::string_view::npos) {
        symbol = std::string(s);
        lattice = s[1];
        lattice_given = true;
        break;
      }
    }
    if (!lattice_given) {
      for (std::string_view s : {"I", "A", "B", "C", "R", "F", "P", "Z"}) {
        if (first.find(s) != std::string_view::npos) {
          symbol = std::string(s);
          lattice = s[0];
          lattice_given = true;
          break;
        }
      }
    }
  }
  std::vector<Symmetry_Op_Type> ops;
  // When the first text named the lattice it is not an operator, so reading starts at the second.
  for (int i = lattice_given ? 1 : 0; i < n; ++i) {
    Symmetry_Op_Type op;
    Read_Symmetry_Op(texts[static_cast<std::size_t>(i)], op);
    ops.push_back(op);
  }
  if (!lattice_given) {
    std::array<Vec3<float>, kMaxLatticeVectors> vec{};
    int nv = 0;
    // The identity itself (a full operator list holds it) is no centring
    // vector: passed on, it would leave an empty set that names lattice Z.
    for (auto& op : ops) {
      // A pure translation is a centring vector, not a matrix symbol. With no such vector the
      // lattice stays 'P'.
      if (op.Rot == kIdentityRotation) {
        const bool null = std::fabs(op.Trans[0]) + std::fabs(op.Trans[1]) + std::fabs(op.Trans[2]) < 6.0e-4f;
        if (!null && nv < kMaxLatticeVectors) vec[static_cast<std::size_t>(nv++)] = op.Trans;
        op.Rot = {};
      }
    }
    if (nv > 0) Complete_Lattice_Centring(nv, vec, lattice);
  }
  std::string centre;
  bool inversion = false;
  for (auto& op : ops) {
    // Only the first inversion found is taken as the centre, because the loop ends there.
    if (op.Rot != kInversionRotation) continue;
    inversion = true;
    op.Rot = {};
    if (std::fabs(op.Trans[0]) + std::fabs(op.Trans[1]) + std::fabs(op.Trans[2]) >= kSymTolerance) {
      std::string v(60, ' ');
      // The inversion (-1, t) leaves the point t/2 fixed, so the centre is written at half the
      // translation: t = (1/2, 0, 0) puts it at (1/4, 0, 0).
      strings::Fraction_Vector_Text_Wide({op.Trans[0] / 2, op.Trans[1] / 2, op.Trans[2] / 2}, v);
      centre = "-1" + std::string(textio::trim(v));
      if (!lattice_given) symbol = std::string(1, lattice);
    } else {
      // An inversion at the origin needs only a minus before the letter. The symbol is rebuilt
      // from the bare letter, so a "-I" already given does not gain a second minus.
      symbol = std::string("-") + lattice;
    }
    break;
  }
  if (!inversion && !lattice_given) symbol = std::string(1, lattice);
  for (const auto& op : ops) {
    if (op.Rot == Mat3<int>{}) continue;
    std::string e = Symmetry_Element_Symbol(op.Rot, op.Trans);
    std::string s;
    if (textio::is_blank(e)) {
      // With no element symbol to quote, the signed rotation type stands in for it.
      s = std::to_string(Rotation_Order_Type(op.Rot));
    } else if (const std::size_t p = e.find(')'); p != std::string::npos) {
      s = e.substr(0, p + 1);
      if (const std::size_t q = s.find('+'); q != std::string::npos) s.erase(q, 1);
      s = strings::Remove_Blanks(s);
    } else {
      const std::string_view t = textio::trim_left(e);
      s = std::string(t.substr(0, t.find(' ')));
      if (const std::size_t q = s.find('+'); q != std::string::npos) s.erase(q, 1);
    }
    symbol = std::string(textio::trim_right(symbol)) + " " + s;
  }
  symbol = std::string(textio::trim_right(symbol)) + " " + centre;
  symbol = std::string(textio::trim_right(symbol));
}

// An empty range (last < first) with a nonzero signed_index leaves that index as it is. In any
// other case signed_index is overwritten, and 0 means no match and sets the error.
void Search_Rotation_Table(const Mat3<int>& rot, int first, int last, int& signed_index) {
  Clear_Error_Symmetry();
  if (last < first && signed_index != 0) return;
  int k = 0;
  if (last >= first) k = detail::find_rotation(rot, first, last);
  signed_index = k;
  if (k != 0) return;
  std::string_view ending = " identical to a S.O. of the space group P m -3 m or P 6/m m m";
  if (first == 1 && last == 24) ending = " identical to a S.O. of the space group P m -3 m";
  if (first == 25 && last == 36) ending = " identical to a S.O. of the space group P 6/m m m";
  detail::set_symmetry_error(" Try to re-write your S.O. using a rotational part", ending);
}

// The outputs are zeroed before the inputs are read, so they must not be the same objects as rot
// and trans. With determinant 0 they stay zero. The translation is -inv.trans and is not reduced
// into one cell: the identity with 1/4 gives -1/4.
void Inverse_Symmetry_Op(const Mat3<int>& rot, const Vec3<float>& trans, Mat3<int>& inv_rot, Vec3<float>& inv_trans) {
  Clear_Error_Symmetry();
  inv_rot = {};
  inv_trans = {};
  const int d = determinant(rot);
  if (d == 0) {
    detail::set_symmetry_error("Inversion Matrix Failed");
    return;
  }
  Mat3<float> inv{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      // Cofactor of (j, i) over the determinant.
      const std::size_t r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      // Taking the row and column indices cyclically builds the cofactor's sign into the
      // difference, so no separate factor of -1 is needed.
      const int cof = rot[r0][c0] * rot[r1][c1] - rot[r0][c1] * rot[r1][c0];
      inv[i][j] = static_cast<float>(cof) / static_cast<float>(d);
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    float s = 0.0f;
    for (std::size_t j = 0; j < 3; ++j) {
      inv_rot[i][j] = nint(inv[i][j]);
      s += inv[i][j] * trans[j];
    }
    inv_trans[i] = -s;
  }
}

namespace {

// Working group of the closure, one per thread and reused by each call; what the caller needs is
// copied out of it before the return.
thread_local Thread_Scratch<ExactGroup> t_group;

}  // namespace

// The steps depend on each other: centring and centre are read from the closed group, and the
// choice of one operator per rotation needs to know whether there is a centre. A failure returns
// before Num_Ops is set, which is how the wrapper below recognises it.
Reduced_Group Reduced_Group_Of_Operators(int n, std::span<const Mat3<int>> rot, std::span<const Vec3<float>> trans) {
  Reduced_Group r;
  r.Num_Generators = 0;
  // Emptied before anything can fail, so an early return does not leave the previous group's
  // centring in the global.
  Current_Lattice_Centring.Num_Lattice_Vectors = 0;
  Current_Lattice_Centring.Lattice_Vectors.fill({0.0f, 0.0f, 0.0f});

  const int given = std::clamp(n, 0, static_cast<int>(std::min(rot.size(), trans.size())));
  std::array<ExactOp, kMaxBuildOps> gens;
  const int ng = std::min(given, kMaxBuildOps);
  for (int i = 0; i < ng; ++i)
    gens[static_cast<std::size_t>(i)] = exact_op(rot[static_cast<std::size_t>(i)], trans[static_cast<std::size_t>(i)]);

  // Independent generators: neither the identity nor the inversion, and no
  // rotation (up to sign) that an earlier generator already has.
  for (int i = 0; i < ng; ++i) {
    const Mat3<int>& m = gens[static_cast<std::size_t>(i)].Rot;
    if (m == kIdentityRotation || m == kInversionRotation) continue;
    bool seen = false;
    for (int j = 0; j < i && !seen; ++j) {
      const Mat3<int>& q = gens[static_cast<std::size_t>(j)].Rot;
      // A mirror and the twofold axis along its normal differ only by sign, so the pair counts as
      // one generator.
      seen = q == m || q == negated(m);
    }
    if (!seen) ++r.Num_Generators;
  }

  ExactGroup& g = t_group.get();
  const CloseStatus st = close_group(std::span<const ExactOp>(gens.data(), static_cast<std::size_t>(ng)), g);
  if (st == CloseStatus::TooLarge) {
    detail::set_symmetry_error(" Dimension of Table exceeded (II): ", textio::fmt_i(kMaxBuildOps + 1, 5));
    return r;
  }
  if (st == CloseStatus::BadRotation) {
    detail::set_symmetry_error(" Axes rotation wrong");
    return r;
  }

  std::array<I3, kMaxBuildOps> cv;
  const int nc = centring_of(g, cv);
  r.Letter = letter_of_centring(std::span<const I3>(cv.data(), static_cast<std::size_t>(nc)));
  // Any other letter is passed on by name, but 'Z' hands over its nc vectors themselves, so nc
  // must fit in Centring.
  if (r.Letter == 'Z' && nc >= kMaxLatticeVectors) {
    detail::set_symmetry_error(" Lattice Type couldn't be determined");
    return r;
  }
  r.Lattice_Code = static_cast<int>(kLatticeLetters.find(r.Letter)) + 1;
  r.Num_Centring = std::min(nc, kMaxLatticeVectors);
  for (int k = 0; k < r.Num_Centring; ++k)
    r.Centring[static_cast<std::size_t>(k)] = from_24ths(cv[static_cast<std::size_t>(k)]);
  if (r.Letter == 'Z') {
    Set_Lattice_Centring("Z", nc, std::span<const Vec3<float>>(r.Centring.data(), static_cast<std::size_t>(nc)));
  } else {
    Set_Lattice_Centring(std::string_view(&r.Letter, 1));
  }

  // Centre: the inversion with the shortest translation (the same for any
  // order of the operators given).
  int best = -1;
  // The sum is in 24ths. In a C lattice the inversions (0,0,12) and (12,12,12) have sums 12 and
  // 36, so the first is chosen; equal sums are settled by comparing the translations.
  int best_sum = 0;
  for (int i = 0; i < g.n; ++i) {
    const ExactOp& o = g.ops[static_cast<std::size_t>(i)];
    if (o.Rot != kInversionRotation) continue;
    const int sum = o.Trans[0] + o.Trans[1] + o.Trans[2];
    if (best < 0 || sum < best_sum || (sum == best_sum && o.Trans < g.ops[static_cast<std::size_t>(best)].Trans)) {
      best = i;
      best_sum = sum;
    }
  }
  if (best >= 0) {
    r.Inversion_Translation = g.ops[static_cast<std::size_t>(best)].Trans;
    const I3& inv_t = r.Inversion_Translation;
    // Code 2 is a centre at the origin and 0 a centre elsewhere. The centre lies at half the
    // translation, hence 48 as divisor: a component of 12 gives 12/48 = 1/4.
    r.Centric_Code = inv_t == I3{0, 0, 0} ? 2 : 0;
    if (r.Centric_Code == 0)
      r.Inversion_Centre = {static_cast<float>(inv_t[0]) / 48.0f, static_cast<float>(inv_t[1]) / 48.0f,
                            static_cast<float>(inv_t[2]) / 48.0f};
  }

  // One operator per rotation (the proper one of each +-R pair in a centric
  // group): operators of one rotation differ by a centring translation.
  int nr = 0;
  for (int i = 0; i < g.n && nr < kMaxReducedOps; ++i) {
    const ExactOp& o = g.ops[static_cast<std::size_t>(i)];
    // Nothing is lost by this skip: the inversion times an improper operator is a proper one that
    // the closed group also holds.
    if (best >= 0 && determinant(o.Rot) < 0) continue;
    bool seen = false;
    for (int k = 0; k < nr && !seen; ++k) seen = r.Rot[static_cast<std::size_t>(k)] == o.Rot;
    if (seen) continue;
    r.Rot[static_cast<std::size_t>(nr)] = o.Rot;
    r.Trans[static_cast<std::size_t>(nr)] = from_24ths(o.Trans);
    ++nr;
  }
  r.Num_Ops = nr;
  char family = ' ';
  Crystal_System_Of_Ops(nr, std::span<const Mat3<int>>(r.Rot.data(), static_cast<std::size_t>(nr)), r.Crystal_System,
                        family);
  r.Bravais[0] = family;
  r.Bravais[1] = r.Letter;
  return r;
}

// rot and trans are both input and output; this works because the reduced group is complete in r
// before either is written. The scalar results are assigned even after a failure.
void Get_Reduced_Group_From_Operators(int& crystal_system, int& centric_code, int& lattice_code, int& n,
                                      std::span<Mat3<int>> rot, std::span<Vec3<float>> trans,
                                      textio::FixedText<2>& bravais, Vec3<float>& inversion_centre,
                                      int& num_generators, char& letter, int* num_centring,
                                      std::vector<Vec3<float>>* centring) {
  const Reduced_Group r = Reduced_Group_Of_Operators(n, rot, trans);
  crystal_system = r.Crystal_System;
  centric_code = r.Centric_Code;
  lattice_code = r.Lattice_Code;
  bravais = r.Bravais.view();
  inversion_centre = r.Inversion_Centre;
  num_generators = r.Num_Generators;
  letter = r.Letter;
  if (centring != nullptr) centring->clear();
  // After a failure (no closure, or a lattice that could not be named) n, rot
  // and trans stay as given.
  if (r.Num_Ops == 0) return;
  if (num_centring != nullptr) *num_centring = r.Num_Centring;
  if (centring != nullptr) centring->assign(r.Centring.begin(), r.Centring.begin() + r.Num_Centring);
  const std::size_t nr = static_cast<std::size_t>(r.Num_Ops);
  const std::size_t room = std::min(rot.size(), trans.size());
  for (std::size_t k = 0; k < nr && k < room; ++k) {
    rot[k] = r.Rot[k];
    trans[k] = r.Trans[k];
  }
  // The inversion products go behind the reduced operators when both halves fit: with nr = 4 they
  // fill entries 4 to 7. They are not counted in n, which is set to the reduced number.
  if (r.Centric_Code != 1 && room >= 2 * nr) {
    const ExactOp inv{kInversionRotation, r.Inversion_Translation};
    for (std::size_t k = 0; k < nr; ++k) {
      // The product is (-R, inv_t - t) modulo 24; converting the stored fractions back to 24ths
      // rounds away their float error.
      const ExactOp p = inv * exact_op(r.Rot[k], r.Trans[k]);
      rot[nr + k] = p.Rot;
      trans[nr + k] = from_24ths(p.Trans);
    }
  }
  n = r.Num_Ops;
}

}  // namespace tavelox::symmetry
