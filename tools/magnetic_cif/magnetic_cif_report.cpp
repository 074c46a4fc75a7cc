// The text report of a magnetic structure: the magnetic symmetry, the
// magnetic asymmetric unit, every atom of the primitive cell with its Fourier
// coefficient (from basis functions or magnetic operators) or the moment an
// applied field induces, and the magnetic domains.
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/strings_numtext.h"
#include "foundations/textio_format.h"
#include "spacegroups/symmetry_elements.h"
#include "spacegroups/symmetry_kvector.h"
#include "spacegroups/symmetry_primitives.h"
#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif {

namespace sym = tavelox::symmetry;
using tavelox::textio::fmt_f;
using tavelox::textio::fmt_i;

namespace {

// Returns an owning string, so the result can be joined with + and does not depend on the
// argument's lifetime.
std::string trim_right(std::string_view t) { return std::string(tavelox::textio::trim_right(t)); }

// Cuts or fills to exactly n characters, which keeps the columns aligned: "Fe1" with n = 5 gets
// two blanks.
std::string padded(std::string_view t, std::size_t n) {
  std::string s(t.substr(0, std::min(n, t.size())));
  s.resize(n, ' ');
  return s;
}

// The components are joined without a separator, so the space between them has to come from the
// width w.
std::string f3(const Vec3<float>& v, int w, int d) {
  return fmt_f(v[0], w, d) + fmt_f(v[1], w, d) + fmt_f(v[2], w, d);
}

// The column is 1-based and must be at least 1. A shorter line is filled with blanks and a longer
// one is cut before the text is added: column 50 keeps exactly 49 characters.
void put_at(std::string& line, std::size_t column, std::string_view text) {
  if (line.size() < column - 1) line.resize(column - 1, ' ');
  line.resize(column - 1);
  line += text;
}

using Cvec = std::array<std::complex<float>, 3>;

// The closing brace matches the "1/2 {" that the callers write before the call.
std::string complex_parts(const Cvec& s, int w, int d) {
  std::string t = "(";
  for (const auto& c : s) t += fmt_f(c.real(), w, d);
  t += ") + i (";
  for (const auto& c : s) t += fmt_f(c.imag(), w, d);
  t += ")}";
  return t;
}

// Num_Irreps selects the description: non-zero lists basis functions, zero lists magnetic
// operators. The centre lines appear only when there are atoms. Loops over fixed-size arrays stop
// at the array's capacity as well as at the stored count, so a count that is too large shortens
// the listing instead of reading outside.
void symmetry_section(std::ostream& out, const Magnetic_Symmetry_Type& s, bool with_atoms) {
  const std::string eq35(35, '=');
  out << "\n" << eq35 << "\n== Magnetic Symmetry Information ==\n" << eq35 << "\n\n";
  out << " => Magnetic  model name: " << trim_right(s.Model_Name.view()) << '\n';
  out << " => Crystal lattice type: " << s.Lattice_Letter.view() << '\n';
  if (s.Num_Irreps != 0) {
    out << " => Number of Irreducible Representations: " << fmt_i(s.Num_Irreps, 2) << '\n';
    for (int i = 1; i <= s.Num_Irreps && i <= kMaxIrreps; ++i) {
      // The magnitude is the number of basis functions; a negative sign says that they are complex
      // and gets an extra line of imaginary parts further down.
      const int nb = s.Num_BasF[static_cast<std::size_t>(i - 1)];
      out << " => Number of basis functions of Irreducible Representation #" << fmt_i(i, 3) << " :" << fmt_i(nb, 3)
          << "  Indicators for real(0)/imaginary(1): ";
      // Icomp is indexed by function first and by irreducible representation second.
      for (int f = 1; f <= std::min(std::abs(nb), kMaxBasisFunctions); ++f)
        out << fmt_i(s.Icomp[static_cast<std::size_t>(f - 1)][static_cast<std::size_t>(i - 1)], 2);
      out << '\n';
    }
  } else {
    out << " => Number of Magnetic operators/Crystallographic operator: " << fmt_i(s.Num_MagOps, 2) << '\n';
  }
  if (with_atoms) {
    out << (s.Centre_Type == 2 ? " => The crystallographic structure is centric (-1 at origin) "
                               : " => The crystallographic structure is acentric  ")
        << '\n';
    // Three cases come from two flags: a magnetic centre wins, a centre in the crystal structure
    // alone means anti-centric, and neither means acentric.
    out << (s.MCentre_Type == 2   ? " => The magnetic structure is centric "
            : s.Centre_Type == 2 ? " => The magnetic structure is anti-centric  "
                                 : " => The magnetic structure is acentric  ")
        << '\n';
  }
  out << " => Number of propagation vectors: " << fmt_i(s.Num_Kv, 2) << '\n';
  for (int q = 1; q <= s.Num_Kv && q <= kMaxKv; ++q)
    out << " => Propagation vectors #" << fmt_i(q, 2) << " = (" << f3(s.Kv[static_cast<std::size_t>(q - 1)], 8, 4)
        << " )\n";
  // Num_Lat includes the zero translation, so the vectors to print start at the second entry and
  // number Num_Lat - 1.
  if (s.Num_Lat >= 2) {
    out << " => Centring vectors:" << fmt_i(s.Num_Lat - 1, 3) << '\n';
    std::array<std::string, 4> lines;
    for (std::string& l : lines) l.assign(100, ' ');
    int counter = 0;
    for (int j = 2; j <= s.Num_Lat && j <= kMaxCentrings; ++j) {
      std::string v(40, ' ');
      tavelox::strings::Fraction_Vector_Text_Wide(s.Latt_Trans[static_cast<std::size_t>(j - 1)], v);
      const std::string entry = " => Latt(" + fmt_i(j - 1, 2) + "): " + trim_right(v);
      // Two entries share a line of 100 characters: odd numbers start at offset 0, even ones at
      // 50. Latt(1) and Latt(2) fill the first line, then the counter moves on and Latt(3) opens
      // the second.
      const std::size_t at = (j - 1) % 2 == 1 ? 0 : 50;
      lines[static_cast<std::size_t>(counter)].replace(at, std::min<std::size_t>(50, entry.size()), entry.substr(0, 50));
      if ((j - 1) % 2 == 0) ++counter;
    }
    // Lines 1 ... counter + 1 are written whole: an even number of vectors
    // leaves a final blank line, as the layout has it.
    for (int k = 0; k <= counter && k < 4; ++k) out << lines[static_cast<std::size_t>(k)] << '\n';
  }
  if (s.Num_Ops >= 1) {
    out << "\n => List of all Symmetry Operators and Symmetry Symbols\n\n";
    for (int c = 1; c <= s.Num_Ops && c <= static_cast<int>(s.Sym_Op_Text.size()); ++c) {
      const std::string text = trim_right(s.Sym_Op_Text[static_cast<std::size_t>(c - 1)].view());
      std::string symbol(100, ' ');
      sym::Element_Symbol_From_Text(text, symbol);
      // The error flag is shared by the symmetry module; clearing it keeps a symbol that could not
      // be found from showing up as an error after the report.
      sym::Symmetry_Error = false;
      std::string line = " => SYMM(" + fmt_i(c, 3) + "): " + text;
      put_at(line, 50, "Symbol: " + trim_right(symbol));
      out << line << '\n';
      if (s.Num_Irreps == 0) {
        for (int e = 1; e <= s.Num_MagOps; ++e) {
          std::string m;
          // A missing text leaves m empty, so the MSYMM line is still printed with its numbers.
          if (static_cast<std::size_t>(c - 1) < s.MSym_Op_Text.size() &&
              static_cast<std::size_t>(e - 1) < s.MSym_Op_Text[static_cast<std::size_t>(c - 1)].size())
            m = trim_right(s.MSym_Op_Text[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(e - 1)].view());
          out << "    MSYMM(" << fmt_i(c, 2) << "," << fmt_i(e, 2) << "): " << m << '\n';
        }
      } else {
        // The cast is there to call basf on a const record; the report only reads the values it
        // gives.
        Magnetic_Symmetry_Type& ms = const_cast<Magnetic_Symmetry_Type&>(s);
        for (int d = 1; d <= s.Num_Irreps && d <= kMaxIrreps; ++d) {
          const int nb = s.Num_BasF[static_cast<std::size_t>(d - 1)];
          const int n = std::min(std::abs(nb), kMaxBasisFunctions);
          // Real basis functions take one BASR line; complex ones, marked by the negative count,
          // take a second pass for the BASI line.
          for (int part = 0; part < (nb < 0 ? 2 : 1); ++part) {
            std::string line2 = std::string(part == 0 ? "    BASR(" : "    BASI(") + fmt_i(c, 2) + "," + fmt_i(d, 2) + "): ";
            for (int v = 1; v <= n; ++v) {
              // Basis functions are stored for a limited number of operators. Beyond that the line
              // keeps its label but has no values.
              if (c > kMaxBasisOperators) break;
              for (int comp = 1; comp <= 3; ++comp) {
                const std::complex<float> b = ms.basf(comp, v, c, d);
                line2 += fmt_f(part == 0 ? b.real() : b.imag(), 9, 4);
              }
              if (v < n) line2 += "  ";
            }
            out << line2 << '\n';
          }
        }
      }
    }
  }
}

std::string atom_line(const tavelox::atoms::MAtom_Type& a) {
  return "   Atom " + padded(a.Lab.view(), 10) + std::string(a.Sfac_Symb.view()) + f3(a.X, 10, 5) +
         fmt_f(a.Biso, 10, 5) + fmt_f(a.Occ, 10, 5);
}

// The sets are stored component first, so one vector has to be gathered across the three rows. The
// set index is 0-based.
Vec3<float> set_vector(const tavelox::atoms::Set_Vectors& v, int set) {
  return {v[0][static_cast<std::size_t>(set)], v[1][static_cast<std::size_t>(set)], v[2][static_cast<std::size_t>(set)]};
}

}  // namespace

// Writes the symmetry, then the asymmetric unit, then the images of each atom, then the domains.
// Atoms are described in one of three ways: basis functions, an induced moment or magnetic
// operators. domains may be null, which leaves that section out. cell is needed only for induced
// moments; when it is null, the list of images falls back to the Fourier coefficients.
void Write_Magnetic_Structure_Info(std::ostream& out, const Magnetic_Symmetry_Type& s,
                                   const tavelox::atoms::MAtom_List_Type& atoms, const Magnetic_Domain_Type* domains,
                                   const tavelox::cell::Cell_Type* cell) {
  // The stated number of atoms is limited to the length of the list, as all atom loops below index
  // up to it.
  const int natoms = std::min<int>(atoms.Natoms, static_cast<int>(atoms.Atom.size()));
  symmetry_section(out, s, natoms >= 1);
  Magnetic_Symmetry_Type& ms = const_cast<Magnetic_Symmetry_Type&>(s);
  const bool basis = s.Num_Irreps != 0;
  // Basis functions take precedence: a susceptibility flag has no effect when irreducible
  // representations are given.
  const bool induced = !basis && atoms.Suscept;
  if (natoms >= 1) {
    const std::string eq36(36, '=');
    out << "\n" << eq36 << "\n== Magnetic Structure Information ==\n" << eq36 << "\n\n";
    out << " \n== Magnetic Asymmetric Unit Data ==\n \n\n";
    if (basis) {
      out << "  The Fourier coefficients are of the form: Sk(j) = 1/2 Sum(i){Ci* Basf(i,imat)} exp {-2pi i Mphask(j)}\n";
      out << "  Where Ci are coefficients given below, Basf are the basis functions given above -> Irrep# imat\n";
    } else if (induced) {
      out << "  The magnetic structure is induced by an applied magnetic field of " << fmt_f(atoms.MagField, 8, 3)
          << " Tesla\n";
      out << "  The direction of the applied magnetic field is: [" << f3(atoms.Dir_MField, 8, 3) << " ] in crystal space\n";
    } else {
      out << "  The Fourier coefficients are of the form: Sk(j) = 1/2 { Rk(j) + i Ik(j) } exp {-2pi i Mphask(j)}\n";
      out << "  They are written for each atom j as Sk( j)= 1/2 {(Rx Ry Rz)+i( Ix Iy Iz)} exp{-2pi i Mphask} -> "
             "MagMatrix # imat\n";
      out << "  In case of k=2H (H reciprocal lattice vector) Sk(j)= (Rx Ry Rz)\n";
    }
    for (int i = 0; i < natoms; ++i) {
      const tavelox::atoms::MAtom_Type& a = atoms.Atom[static_cast<std::size_t>(i)];
      out << atom_line(a) << '\n';
      const int nvk = std::clamp(a.N_Fourier, 0, tavelox::atoms::kMax_Fourier_Sets);
      if (induced) {
        out << "     Chi-Tensor( Chi11,Chi22,Chi33,Chi12,Chi13,Chi23) =  (";
        for (float v : a.Chi) out << fmt_f(v, 10, 5);
        out << ")\n";
        // An atom with an induced moment is described by its tensor alone, so its Fourier sets are
        // not printed here.
        continue;
      }
      for (int d = 0; d < nvk; ++d) {
        const int imat = a.Mat_Index[static_cast<std::size_t>(d)];
        if (basis) {
          // Mat_Index is 1-based. A value outside the valid range gives no functions, so the
          // arrays are not read with a bad index.
          const int n = imat >= 1 && imat <= kMaxIrreps ? std::min(std::abs(s.Num_BasF[static_cast<std::size_t>(imat - 1)]), kMaxBasisFunctions) : 0;
          // An irrep without basis functions prints the bracket empty.
          out << "  Coef_BasF(" << fmt_i(d + 1, 2) << ") = 1/2 {(";
          for (int k = 0; k < n; ++k) out << fmt_f(a.Cbas[static_cast<std::size_t>(k)][static_cast<std::size_t>(d)], 11, 5);
          out << ")}  exp { -2pi i " << fmt_f(a.Mphas[static_cast<std::size_t>(d)], 9, 5) << "}  -> Irrep #"
              << fmt_i(imat, 4) << '\n';
        } else {
          // Fourier set d belongs to propagation vector d; past the end of the vector array a zero
          // vector is used.
          const Vec3<float> kv = d < kMaxKv ? s.Kv[static_cast<std::size_t>(d)] : Vec3<float>{};
          // For a vector that passes this test the coefficient is real: it is written without the
          // factor 1/2, the imaginary part and the phase.
          if (sym::Minus_K_Test(kv, s.Lattice_Letter.view())) {
            out << "     Sk(" << fmt_i(d + 1, 2) << ") =  (" << f3(set_vector(a.SkR, d), 11, 5) << ")  -> MagMatrix #"
                << fmt_i(imat, 4) << '\n';
          } else {
            out << "     Sk(" << fmt_i(d + 1, 2) << ") = 1/2 {(" << f3(set_vector(a.SkR, d), 11, 5) << ") + i ("
                << f3(set_vector(a.SkI, d), 11, 5) << ")}  exp { -2pi i " << fmt_f(a.Mphas[static_cast<std::size_t>(d)], 9, 5)
                << "}  -> MagMatrix #" << fmt_i(imat, 4) << '\n';
          }
        }
      }
    }
    out << "\n \n== List of all atoms and Fourier coefficients in the primitive cell ==\n \n\n";
    const bool induced_cell = induced && cell != nullptr;
    Vec3<float> h{};
    if (induced_cell) {
      // The direction is given in crystal axes, so its length has to be taken through the cell's
      // matrix. Dividing by it leaves a field of strength MagField along that direction: strength
      // 5 and direction (0, 0, 2) with length 2 give h = (0, 0, 5). A direction of zero length
      // gives no field instead of a division by zero.
      const float norm = tavelox::small_geometry::Matrix_Vector_Norm(cell->Cr_Orth_cel, atoms.Dir_MField);
      for (std::size_t k = 0; k < 3; ++k) h[k] = norm > 0.0f ? atoms.MagField * atoms.Dir_MField[k] / norm : 0.0f;
    }
    const std::string letter(s.Lattice_Letter.view());
    const int nops = std::min<int>(s.Num_Ops, static_cast<int>(s.Sym_Op.size()));
    for (int i = 0; i < natoms; ++i) {
      const tavelox::atoms::MAtom_Type& a = atoms.Atom[static_cast<std::size_t>(i)];
      const std::string atom_text = " =>  Atom " + padded(a.Lab.view(), 10) + "(";
      // Positions already printed for this atom, kept so that each distinct image appears once.
      std::vector<Vec3<float>> listed;
      Vec3<float> x0 = a.X;
      // Induced moments are listed with positions inside the unit cell, so the start position and,
      // below, each image are reduced; the other two forms keep the coordinates as the operator
      // gives them.
      if (induced) x0 = tavelox::maths::Reduce_To_Unit_Cell_Vec(x0);
      const int nvk = std::clamp(a.N_Fourier, 0, tavelox::atoms::kMax_Fourier_Sets);
      for (int op = 1; op <= nops; ++op) {
        const auto& sop = s.Sym_Op[static_cast<std::size_t>(op - 1)];
        Vec3<float> x = sym::Apply_Symmetry_Op(sop, x0);
        if (induced) x = tavelox::maths::Reduce_To_Unit_Cell_Vec(x);
        bool known = false;
        // Images that differ by a lattice translation, centrings of this lattice letter included,
        // are the same atom of the primitive cell. On a special position several operators give
        // the same image; the first one is printed and supplies its coefficient or moment.
        for (const Vec3<float>& p : listed)
          if (sym::Test_Lattice_Translation({p[0] - x[0], p[1] - x[1], p[2] - x[2]}, letter)) known = true;
        if (known) continue;
        listed.push_back(x);
        if (basis) {
          out << atom_text << fmt_i(op, 2) << ") :" << f3(x, 9, 5) << '\n';
          for (int f = 0; f < nvk; ++f) {
            const int dd = a.Mat_Index[static_cast<std::size_t>(f)];
            const int n = dd >= 1 && dd <= kMaxIrreps ? std::min(std::abs(s.Num_BasF[static_cast<std::size_t>(dd - 1)]), kMaxBasisFunctions) : 0;
            Cvec sk{};
            // For operators past the stored basis functions the sum has no terms and the
            // coefficient prints as zero.
            for (int c = 1; c <= n && op <= kMaxBasisOperators; ++c) {
              const int ic = s.Icomp[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(dd - 1)];
              // The indicator turns into a factor: 0 gives 1 and 1 gives i. A coefficient of 2
              // with indicator 1 and basis function (1, 0, 0) therefore adds (2i, 0, 0).
              const std::complex<float> ci(static_cast<float>(1 - ic), static_cast<float>(ic));
              const float coef = a.Cbas[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(f)];
              for (int comp = 1; comp <= 3; ++comp) sk[static_cast<std::size_t>(comp - 1)] += coef * ci * ms.basf(comp, c, op, dd);
            }
            // Mphas is in fractions of a full turn: 0.25 gives exp(-i pi/2) = -i, which turns a
            // real coefficient into a negative imaginary one. The product is formed in double and
            // only the result is narrowed to float.
            const std::complex<double> ph =
                std::exp(std::complex<double>(0.0, -2.0 * std::numbers::pi * a.Mphas[static_cast<std::size_t>(f)]));
            for (auto& c : sk) c = std::complex<float>(std::complex<double>(c) * ph);
            out << "     Sk(" << fmt_i(f + 1, 2) << ") = 1/2 {" << complex_parts(sk, 11, 5) << '\n';
          }
        } else if (induced_cell) {
          const auto& c = a.Chi;
          // The six values come in the order 11, 22, 33, 12, 13, 23 and are spread over a full
          // symmetric matrix.
          const Mat3<float> t = {{{c[0], c[3], c[4]}, {c[3], c[1], c[5]}, {c[4], c[5], c[2]}}};
          Mat3<float> tp{};
          // The tensor of the image is R t R^T, with R the rotation part of the operator. For R =
          // diag(-1, -1, 1) the 12 element stays as it is, while 13 and 23 change sign.
          for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t q = 0; q < 3; ++q) {
              float v = 0.0f;
              for (std::size_t k = 0; k < 3; ++k)
                for (std::size_t l = 0; l < 3; ++l)
                  v += static_cast<float>(sop.Rot[r][k]) * t[k][l] * static_cast<float>(sop.Rot[q][l]);
              tp[r][q] = v;
            }
          Vec3<float> m{};
          // The moment is the rotated tensor times the field. The field itself is not rotated,
          // since it is the same for every atom in the crystal.
          for (std::size_t r = 0; r < 3; ++r) m[r] = tp[r][0] * h[0] + tp[r][1] * h[1] + tp[r][2] * h[2];
          out << atom_text << fmt_i(op, 2) << ") :" << f3(x, 11, 5) << "   Induced moment: [" << f3(m, 11, 5) << " ]\n";
          out << "             Local Susceptibility Tensor: \n";
          for (std::size_t r = 0; r < 3; ++r) out << std::string(28, ' ') << f3(tp[r], 14, 5) << '\n';
        } else {
          out << atom_text << fmt_i(op, 2) << ") :" << f3(x, 8, 5) << '\n';
          for (int g = 0; g < nvk; ++g) {
            const int m = a.Mat_Index[static_cast<std::size_t>(g)];
            Cvec sk{};
            for (std::size_t k = 0; k < 3; ++k)
              sk[k] = {a.SkR[k][static_cast<std::size_t>(g)], a.SkI[k][static_cast<std::size_t>(g)]};
            // Both indices are checked first; if either is out of range, the default-constructed
            // operator is used.
            MRur_Ivaz_Odav mop;
            if (static_cast<std::size_t>(op - 1) < s.MSym_Op.size() && m >= 1 &&
                static_cast<std::size_t>(m - 1) < s.MSym_Op[static_cast<std::size_t>(op - 1)].size())
              mop = s.MSym_Op[static_cast<std::size_t>(op - 1)][static_cast<std::size_t>(m - 1)];
            // The operator acts on the stored coefficient first, and the phase of this Fourier set
            // is then applied to the transformed vector.
            Cvec sp = Apply_Magnetic_Operator_Complex(mop, sk);
            const std::complex<double> ph =
                std::exp(std::complex<double>(0.0, -2.0 * std::numbers::pi * a.Mphas[static_cast<std::size_t>(g)]));
            for (auto& c : sp) c = std::complex<float>(std::complex<double>(c) * ph);
            out << "     Sk(" << fmt_i(g + 1, 2) << ") = 1/2 {" << complex_parts(sp, 10, 5) << '\n';
          }
        }
      }
      // A blank line closes each atom's list, except for induced moments, where the tensor rows
      // already set the entries apart.
      if (!induced_cell) out << "  \n";
    }
  }
  if (domains != nullptr) {
    out << " => Magnetic S-Domains are present\n";
    if (domains->Chirality) out << "    Chirality domains are also present                     Chir-1      Chir-2\n";
    // Pop is indexed by chirality first and domain second; DMat has the domain first. Without
    // chirality domains only the first row of populations is read.
    for (int n = 1; n <= domains->Num_Domains && n <= kMaxDomains; ++n) {
      const std::size_t k = static_cast<std::size_t>(n - 1);
      if (domains->Chirality) {
        out << "      Matrix of Magnetic Domain #:" << fmt_i(n, 2) << " -> Populations: " << fmt_f(domains->Pop[0][k], 12, 4)
            << fmt_f(domains->Pop[1][k], 12, 4) << '\n';
      } else {
        out << "      Matrix of Magnetic Domain #:" << fmt_i(n, 2) << " -> Population: " << fmt_f(domains->Pop[0][k], 12, 4)
            << '\n';
      }
      for (std::size_t r = 0; r < 3; ++r) {
        out << std::string(20, ' ');
        for (std::size_t c = 0; c < 3; ++c) out << fmt_i(domains->DMat[k][r][c], 4);
        out << '\n';
      }
    }
  }
}

}  // namespace tools::magnetic_cif
