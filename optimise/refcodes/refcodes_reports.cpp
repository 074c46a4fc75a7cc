// Refinement codes: parameter vector to atoms (values or shifts through codes
// and multipliers, standard deviations as |multiplier| x Param_Std) and the
// fixed-column reports of parameters, constraints, restraints and their costs.
#include <cmath>
#include <algorithm>
#include <iostream>
#include <string>

#include "foundations/textio_format.h"
#include "spacegroups/symmetry_optext.h"
#include "optimise/refcodes/refcodes_internal.h"

namespace tavelox::refcodes {

// ---------------------------------------------------------------------------
// Column_Line
// ---------------------------------------------------------------------------

Column_Line& Column_Line::t(int column) {
  // Columns count from 1 as in a fixed-column format, while pos_ counts from 0: t(5) sets pos_ to
  // 4, and t(0) or a negative column falls back to column 1. Only the cursor moves, so it may also
  // go left over text already written.
  pos_ = static_cast<std::size_t>(std::max(column, 1) - 1);
  return *this;
}

// Moves right without writing anything, so a skip at the end of a line leaves no trailing blanks.
// A negative n counts as 0.
Column_Line& Column_Line::tr(int n) {
  pos_ += static_cast<std::size_t>(std::max(n, 0));
  return *this;
}

// The line grows with blanks just far enough to hold the text, then the text replaces what stood
// there. With "abcdef" in place, t(4).a("XY") gives "abcXYf"; nothing is pushed to the right.
Column_Line& Column_Line::a(std::string_view text) {
  if (text_.size() < pos_ + text.size()) text_.resize(pos_ + text.size(), ' ');
  text_.replace(pos_, text.size(), text);
  pos_ += text.size();
  return *this;
}

Column_Line& Column_Line::i(long long v, int w) { return a(textio::fmt_i(v, w)); }

Column_Line& Column_Line::f(double v, int w, int d) { return a(textio::fmt_f(v, w, d)); }

// ---------------------------------------------------------------------------
// Vector to atoms
// ---------------------------------------------------------------------------

namespace {

// A template argument, so the choice costs no test per field. None leaves the fields themselves
// alone and refreshes only the standard deviations of the coded ones.
enum class Transfer { Values, Shifts, None };

// One field; false when its code is beyond the store (the call ends there).
template <Transfer T>
inline bool transfer(float& field, float& sd, float m, int c, int count, const float* value, const float* shift,
                     const float* std_) {
  // A code of zero or below marks a field that follows no parameter: both the field and its
  // standard deviation keep what they held, and the walk goes on.
  if (c <= 0) return true;
  // Must come before the arrays are read, since the code becomes their index.
  if (c > count) [[unlikely]]
    return false;
  const auto k = static_cast<std::size_t>(c - 1);
  // The product is formed in double and rounded once on storing. With multiplier -0.5, a value of
  // 0.3 gives the field -0.15; with multiplier 2, a shift of 0.01 moves a field from 0.25 to 0.27.
  const double md = m;
  if constexpr (T == Transfer::Values) field = static_cast<float>(md * value[k]);
  else if constexpr (T == Transfer::Shifts) field = static_cast<float>(field + md * shift[k]);
  // Done in all three modes. The sign of the multiplier is dropped because a deviation has none:
  // multiplier -0.5 and a parameter deviation of 0.004 give 0.002.
  sd = static_cast<float>(std::fabs(md) * std_[k]);
  return true;
}

// Walks the atoms in list order and, within an atom, coordinates, B, occupancy and betas. It stops
// at the first code beyond count, so fields passed before that point keep their new contents.
template <Transfer T>
bool transfer_atoms(atoms::Atom_List_Type& list, std::size_t na, int count) {
  const float* value = Param_Value.data();
  const float* shift = Param_Shift.data();
  const float* std_ = Param_Std.data();
  for (std::size_t i = 0; i < na; ++i) {
    atoms::Atom_Type& a = list.Atom[i];
    for (std::size_t k = 0; k < 3; ++k)
      if (!transfer<T>(a.X[k], a.X_Std[k], a.X_Mult[k], a.X_Code[k], count, value, shift, std_)) return false;
    // Writing multiplier x value wipes out the constant part of a tied coordinate, so it is added
    // back here: value 0.1 with multiplier -1 and offset 0.5 gives -0.1, then 0.4. A shift is
    // added to a coordinate that already holds the constant, so that mode must not add it again.
    if constexpr (T == Transfer::Values) {
      // The offset table can be shorter than the atom list; atoms beyond its end get no constant.
      if (i < detail::locus_offsets.size())
        for (std::size_t k = 0; k < 3; ++k) {
          const detail::Locus_Offset& o = detail::locus_offsets[i][k];
          // The offset counts only while the coordinate still shares its partner's code and
          // carries exactly the recorded multiplier. Once either has been changed, the recorded
          // constant no longer describes the tie and is left out.
          if (o.partner >= 0 && a.X_Code[k] != 0 && a.X_Code[k] == a.X_Code[static_cast<std::size_t>(o.partner)] &&
              a.X_Mult[k] == o.mult)
            a.X[k] += o.offset;
        }
    }
    if (!transfer<T>(a.Biso, a.Biso_Std, a.Biso_Mult, a.Biso_Code, count, value, shift, std_)) return false;
    if (!transfer<T>(a.Occ, a.Occ_Std, a.Occ_Mult, a.Occ_Code, count, value, shift, std_)) return false;
    // Most atoms of a search carry no refined betas: one test passes the six.
    const auto& u = a.U_Code;
    // The OR is zero only if all six codes are zero. Skipping then changes no result, because
    // transfer would leave such fields untouched anyway.
    if ((u[0] | u[1] | u[2] | u[3] | u[4] | u[5]) == 0) continue;
    for (std::size_t k = 0; k < 6; ++k)
      if (!transfer<T>(a.U[k], a.U_Std[k], a.U_Mult[k], a.U_Code[k], count, value, shift, std_)) return false;
  }
  return true;
}

}  // namespace

// The first non-blank letter of mode selects the transfer, in either case: v writes values, s adds
// shifts, anything else refreshes deviations only. Repeating a call with s adds the same shifts
// once more, whereas v can be repeated without further change. On error the atoms already handled
// are not restored.
void Update_Atoms_From_Vector(atoms::Atom_List_Type& list, std::optional<std::string_view> mode) {
  Clear_Error_RefCodes();
  // An omitted mode means shifts. A mode that is given but blank is different: it yields the
  // letter ' ' and so touches the deviations alone.
  char letter = 's';
  if (mode) {
    const std::string_view m = textio::trim_left(*mode);
    letter = m.empty() ? ' ' : m[0];
  }
  // The cap at Max_Refinable bounds the code that transfer accepts, and so the index into the
  // parameter arrays, even if Refinable_Count has grown past the store.
  const int count = std::min(Refinable_Count, Max_Refinable);
  // A negative Num_Atoms is raised to 0 before the cast; converted directly to an unsigned size it
  // would become huge and select the whole list.
  const std::size_t na = std::min(list.Atom.size(), static_cast<std::size_t>(std::max(list.Num_Atoms, 0)));
  bool ok = true;
  if (letter == 'v' || letter == 'V') ok = transfer_atoms<Transfer::Values>(list, na, count);
  else if (letter == 's' || letter == 'S') ok = transfer_atoms<Transfer::Shifts>(list, na, count);
  else ok = transfer_atoms<Transfer::None>(list, na, count);
  if (!ok) set_error(RefCodes_Error, RefCodes_Error_Text, "Number of Refinable parameters is wrong");
}

// ---------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------

namespace {

// A null pointer sends the report to standard output; the stream is borrowed and not closed here.
std::ostream& stream(std::ostream* out) { return out ? *out : std::cout; }

// Joins prefix and label, so "X_" and "Fe1" give "X_Fe1", cut at 20 characters. The relation
// tables compare this result with Param_Name to recognise the father, so a change in how names are
// built here would turn fathers into rows of their own.
std::string item_name(std::string_view code_name, std::string_view label) {
  std::string s = std::string(code_name) + std::string(textio::trim(label));
  if (s.size() > 20) s.resize(20);
  return std::string(textio::trim_right(s));
}

// code_name is a view that owns no text. It is filled from string literals and from
// Atom_Code_Names, which outlive the item; a name built on the fly needs Named_Item instead.
struct Item {
  std::string_view code_name;
  int code;
  float mult;
};

// Items of an atom in the order of the parameter table (Occ before B) or of
// the constraint search (B before Occ).
std::array<Item, 11> items_of(const atoms::Atom_Type& a, bool occ_first) {
  std::array<Item, 11> it{};
  it[0] = {"X_", a.X_Code[0], a.X_Mult[0]};
  it[1] = {"Y_", a.X_Code[1], a.X_Mult[1]};
  it[2] = {"Z_", a.X_Code[2], a.X_Mult[2]};
  const Item occ{"Occ_", a.Occ_Code, a.Occ_Mult};
  const Item b{"B_", a.Biso_Code, a.Biso_Mult};
  it[3] = occ_first ? occ : b;
  it[4] = occ_first ? b : occ;
  // Entries 5 to 10 of Atom_Code_Names belong to U_Code 0 to 5, in the same order.
  for (std::size_t k = 0; k < 6; ++k) it[5 + k] = {Atom_Code_Names[5 + k], a.U_Code[k], a.U_Mult[k]};
  return it;
}

// The caption line is laid out for the columns that parameter_row writes, so the two have to be
// changed together.
void parameter_rows_header(std::ostream& os, std::string_view title, int count) {
  os << " \n" << Column_Line().a(title).i(count, 5).str() << "\n \n";
  os << "    Name      N.Param   Code-Name       Value        L.Bound       "
        "U.Bound         Step    Condition   Multiplier    N.Atom\n";
  os << ' ' << std::string(123, '=') << '\n';
}

// n is a parameter number from 1 and is not checked here; callers pass only codes between 1 and
// the capped count. The multiplier comes from the field, the other numbers from the parameter, so
// a shared parameter repeats its value with a different multiplier on each row.
void parameter_row(std::ostream& os, std::string_view name, int n, float mult) {
  const auto k = static_cast<std::size_t>(n - 1);
  Column_Line l;
  l.t(5).a(name).t(16).i(n, 3).t(27).a(Param_Name[k].trimmed()).t(33);
  // From column 33 the skip of 6 puts the value in columns 39 to 46, and each further 6 + 8 puts
  // the bounds in 53 to 60 and 67 to 74, as long as the numbers fit their widths.
  l.tr(6).f(Param_Value[k], 8, 4).tr(6).f(Param_Bounds[k][0], 8, 4).tr(6).f(Param_Bounds[k][1], 8, 4);
  // The third entry of Param_Bounds is the one printed under Step.
  l.tr(6).f(Param_Bounds[k][2], 8, 4).tr(8).i(Param_Condition[k], 2).tr(6).f(mult, 8, 3).i(Param_Owner[k], 9);
  os << l.str() << '\n';
}

// "Label:" or "Label: operator" of a restraint atom after the first.
std::string atom_with_operator(const atoms::Atom_List_Type& list, int atom, const Code8& code,
                               const symmetry::SpaceGroup_Type& spg) {
  // An atom number outside the list leaves the label empty, so the row is still printed.
  std::string label;
  if (atom >= 1 && static_cast<std::size_t>(atom) <= list.Atom.size())
    label = list.Atom[static_cast<std::size_t>(atom - 1)].Lab.trimmed();
  std::string text;
  // A blank code means no operator is shown, and the result ends as "Label:" because the blank
  // after the colon is trimmed at the end.
  if (!code.blank()) {
    int n = 1;
    Vec3<float> t{};
    symmetry::Read_Symmetry_Code(code.view(), n, t);
    // The operator number comes from the code's text, so it is checked against the group before
    // indexing; a number outside it leaves the operator part empty.
    if (n >= 1 && static_cast<std::size_t>(n) <= spg.Ops.size()) {
      const auto& op = spg.Ops[static_cast<std::size_t>(n - 1)];
      // The translation read from the code is added to the operator's own, so the text shows the
      // whole operation: an operator translation of 1/2 with a code translation of 1 is shown as
      // 3/2.
      for (int i = 0; i < 3; ++i) t[i] += op.Trans[i];
      text = symmetry::Symmetry_Op_Text_I(op.Rot, t);
    }
  }
  std::string s = textio::padded(": " + std::string(textio::trim(text)), 25);
  return label + std::string(textio::trim_right(s));
}

// Atom numbers count from 1; a number outside the list gives an empty string.
std::string first_label(const atoms::Atom_List_Type& list, int atom) {
  if (atom >= 1 && static_cast<std::size_t>(atom) <= list.Atom.size())
    return std::string(list.Atom[static_cast<std::size_t>(atom - 1)].Lab.trimmed());
  return {};
}

}  // namespace

// Prints up to five tables, each one only when its counter is positive. The restraint tables take
// their heading from the counter but their rows from the vector, so the two must be kept in step
// by whoever fills them.
void Write_Refinable_Parameters(const atoms::Atom_List_Type& list, const symmetry::SpaceGroup_Type& spg,
                                std::ostream* out) {
  std::ostream& os = stream(out);
  const std::size_t na = std::min(list.Atom.size(), static_cast<std::size_t>(std::max(list.Num_Atoms, 0)));
  const int count = std::min(Refinable_Count, Max_Refinable);
  if (count > 0) {
    parameter_rows_header(os, " => Refinable Parameters: ", Refinable_Count);
    for (std::size_t i = 0; i < na; ++i) {
      const auto& a = list.Atom[i];
      // One row per field, not per parameter: a code shared by three coordinates gives three rows.
      // Codes of 0 or beyond count are passed over, which is also what parameter_row relies on.
      for (const Item& it : items_of(a, true))
        if (it.code > 0 && it.code <= count) parameter_row(os, item_name(it.code_name, a.Lab.view()), it.code, it.mult);
    }
  }
  if (Constraint_Count > 0) {
    os << " \n" << Column_Line().a(" => Constraints relations: ").i(Constraint_Count, 5).str() << "\n \n";
    os << "       N.Constr     Name      Father    Factor\n";
    os << "    " << std::string(45, '=') << '\n';
    // The row number runs on over all parameters and counts printed relations only.
    int row = 0;
    for (int n = 1; n <= count; ++n) {
      // Counts the fields of all atoms that follow parameter n. With fewer than two there is no
      // relation to report.
      int users = 0;
      for (std::size_t i = 0; i < na; ++i)
        for (const Item& it : items_of(list.Atom[i], false)) users += it.code == n ? 1 : 0;
      if (users < 2) continue;
      // The field that bears the parameter's own name is the father and gets no row. If X_Fe1 and
      // Y_Fe1 both have code 4 and parameter 4 is named X_Fe1, the single row reads Y_Fe1, X_Fe1
      // and the multiplier of Y_Fe1, which is not divided by that of X_Fe1.
      const std::string_view father = Param_Name[static_cast<std::size_t>(n - 1)].trimmed();
      for (std::size_t i = 0; i < na; ++i) {
        const auto& a = list.Atom[i];
        for (const Item& it : items_of(a, false)) {
          if (it.code != n) continue;
          const std::string name = item_name(it.code_name, a.Lab.view());
          if (name == father) continue;
          ++row;
          os << Column_Line().t(10).i(row, 3).t(21).a(name).t(31).a(father).t(39).f(it.mult, 8, 4).str() << '\n';
        }
      }
    }
  }
  if (Distance_Restraint_Count > 0) {
    os << " \n" << Column_Line().a(" => Distance Restraints relations: ").i(Distance_Restraint_Count, 5).str()
       << "\n \n";
    os << "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op\n";
    os << ' ' << std::string(63, '=') << '\n';
    for (std::size_t r = 0; r < Distance_Restraints.size(); ++r) {
      const auto& d = Distance_Restraints[r];
      Column_Line l;
      l.i(static_cast<long long>(r + 1), 7).tr(3).f(d.Dobs, 8, 4).tr(4).f(d.Sigma, 6, 3).t(34);
      // The first atom is taken as it stands; the symmetry code acts on the second one only.
      l.a(first_label(list, d.Atoms[0])).t(43).a(atom_with_operator(list, d.Atoms[1], d.Sym_Code, spg));
      os << l.str() << '\n';
    }
  }
  if (Angle_Restraint_Count > 0) {
    os << " \n" << Column_Line().a(" => Angle Restraints relations: ").i(Angle_Restraint_Count, 5).str() << "\n \n";
    os << "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma\n";
    os << ' ' << std::string(94, '=') << '\n';
    for (std::size_t r = 0; r < Angle_Restraints.size(); ++r) {
      const auto& g = Angle_Restraints[r];
      std::string lab1;
      if (g.Atoms[0] >= 1 && static_cast<std::size_t>(g.Atoms[0]) <= list.Atom.size())
        lab1 = list.Atom[static_cast<std::size_t>(g.Atoms[0] - 1)].Lab.str();
      Column_Line l;
      l.i(static_cast<long long>(r + 1), 7).tr(5).a(lab1).t(22);
      // Sym_Codes starts with the second atom, so atom k of the record goes with code k - 1. The
      // torsion table below uses the same offset.
      l.a(atom_with_operator(list, g.Atoms[1], g.Sym_Codes[0], spg)).t(50);
      l.a(atom_with_operator(list, g.Atoms[2], g.Sym_Codes[1], spg)).t(75).f(g.Angobs, 12, 4).tr(3).f(g.Sigma, 7, 4);
      os << l.str() << '\n';
    }
  }
  if (Torsion_Restraint_Count > 0) {
    os << " \n"
       << Column_Line().a(" => Torsion Angle Restraints relations: ").i(Torsion_Restraint_Count, 5).str()
       << "\n \n";
    os << "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      Atom4: Symmetry_Op"
          "              Angle   Sigma\n";
    os << ' ' << std::string(118, '=') << '\n';
    // The atoms stand under their captions (columns 13, 26, 50, 74); the angle ends
    // under its caption (column 110) and the sigma follows as in the angle table.
    for (std::size_t r = 0; r < Torsion_Restraints.size(); ++r) {
      const auto& g = Torsion_Restraints[r];
      Column_Line l;
      l.i(static_cast<long long>(r + 1), 7).t(13).a(first_label(list, g.Atoms[0])).t(26);
      l.a(atom_with_operator(list, g.Atoms[1], g.Sym_Codes[0], spg)).t(50);
      l.a(atom_with_operator(list, g.Atoms[2], g.Sym_Codes[1], spg)).t(74);
      // Twelve characters from column 99 end at 110, and three blanks and seven characters put the
      // sigma in columns 114 to 120.
      l.a(atom_with_operator(list, g.Atoms[3], g.Sym_Codes[2], spg)).t(99).f(g.Angobs, 12, 4).tr(3).f(g.Sigma, 7, 4);
      os << l.str() << '\n';
    }
  }
}

// Writes the Fourier components and phase of each atom, then the C coefficients of all atoms, then
// the domain populations. Without refinable parameters nothing is written, and a null d just ends
// the report after the atoms.
void Write_Refinable_MagAtoms(const atoms::MAtom_List_Type& m, const magnetic::Magnetic_Domain_Type* d,
                              const magnetic::Magnetic_Symmetry_Type& symmetry, std::ostream* out) {
  const int count = std::min(Refinable_Count, Max_Refinable);
  if (count <= 0) return;
  std::ostream& os = stream(out);
  parameter_rows_header(os, " => Refinable Parameters: ", Refinable_Count);
  // The comparison is exact: any other text in Coeff_Frame selects the x, y, z names. Only the
  // names differ; the codes and multipliers come from the same arrays in both cases.
  const bool spherical = symmetry.Coeff_Frame == "Spherical_Frame";
  static constexpr std::array<std::string_view, 3> kReal = {"Rx_", "Ry_", "Rz_"}, kImag = {"Ix_", "Iy_", "Iz_"};
  static constexpr std::array<std::string_view, 3> kRealS = {"Rm_", "Rphi_", "Rth_"}, kImagS = {"Im_", "Iphi_", "Ith_"};
  const std::size_t na = std::min(m.Atom.size(), static_cast<std::size_t>(std::max(m.Natoms, 0)));
  // Filters the codes in one place for every kind of row, so parameter_row is not reached with a
  // fixed field or a number beyond the table.
  auto row = [&](std::string_view name, int c, float mult) {
    if (c > 0 && c <= count) parameter_row(os, name, c, mult);
  };
  // Turns N_Fourier into an array index and keeps it inside the arrays: 3 gives index 2, and 0
  // gives index 0. Only this one set of the atom is reported.
  auto set_of = [](const atoms::MAtom_Type& a) {
    return static_cast<std::size_t>(std::clamp(a.N_Fourier, 1, atoms::kMax_Fourier_Sets) - 1);
  };
  for (std::size_t i = 0; i < na; ++i) {
    const auto& a = m.Atom[i];
    const std::size_t s = set_of(a);
    for (std::size_t k = 0; k < 3; ++k)
      row(item_name(spherical ? kRealS[k] : kReal[k], a.Lab.view()), a.SkR_Code[k][s], a.SkR_Mult[k][s]);
    for (std::size_t k = 0; k < 3; ++k)
      row(item_name(spherical ? kImagS[k] : kImag[k], a.Lab.view()), a.SkI_Code[k][s], a.SkI_Mult[k][s]);
    row(item_name("MagPh_", a.Lab.view()), a.Mphas_Code[s], a.Mphas_Mult[s]);
  }
  // A second pass over the atoms, so that these rows follow the vectors of all atoms instead of
  // being mixed with them.
  for (std::size_t i = 0; i < na; ++i) {
    const auto& a = m.Atom[i];
    const std::size_t s = set_of(a);
    for (std::size_t k = 0; k < 12; ++k)
      row(item_name("C" + std::to_string(k + 1) + "_", a.Lab.view()), a.Cbas_Code[k][s], a.Cbas_Mult[k][s]);
  }
  if (!d) return;
  // With Chirality set, both entries of a domain are written before the next domain: two domains
  // give (j, i) = (0,0), (1,0), (0,1), (1,1).
  for (int i = 0; i < std::clamp(d->Num_Domains, 0, magnetic::kMax_Domains); ++i)
    for (std::size_t j = 0; j < (d->Chirality ? 2u : 1u); ++j) {
      const auto ui = static_cast<std::size_t>(i);
      row(d->Lab[j][ui].trimmed(), d->Pop_Code[j][ui], d->Pop_Mult[j][ui]);
    }
}

// Shares the row layout of the atom report; only the last caption differs, and Param_Owner is
// printed under it. The names come from the list itself and are not built from a prefix and a
// label.
void Write_Refinable_NonAtomic(const NonAtomic_Parameter_List_Type& list, std::ostream* out) {
  const int count = std::min(Refinable_Count, Max_Refinable);
  if (count <= 0) return;
  std::ostream& os = stream(out);
  os << " \n" << Column_Line().a(" => Non-atomic refinable Parameters: ").i(list.Npar, 5).str() << "\n \n";
  os << "    Name      N.Param   Code-Name       Value        L.Bound       "
        "U.Bound         Step    Condition   Multiplier   Order in Model\n";
  os << ' ' << std::string(125, '=') << '\n';
  const std::size_t n = std::min(list.Par.size(), static_cast<std::size_t>(std::max(list.Npar, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = list.Par[i];
    if (p.Code > 0 && p.Code <= count) parameter_row(os, p.Name.trimmed(), p.Code, p.Mult);
  }
}

// One row per parameter in numerical order, whatever number of fields follow it; hence there is no
// multiplier column.
void Write_Refinable_List(std::ostream* out) {
  const int count = std::min(Refinable_Count, Max_Refinable);
  if (count <= 0) return;
  std::ostream& os = stream(out);
  os << " \n" << Column_Line().a(" => Number of Refinable Parameters: ").i(Refinable_Count, 5).str() << "\n \n";
  for (int n = 1; n <= count; ++n) {
    const auto k = static_cast<std::size_t>(n - 1);
    Column_Line l;
    // The name is appended untrimmed and no t() follows, so the alignment of the numbers rests on
    // the length of the name's view.
    l.i(n, 6).tr(5).a(Param_Name[k].view()).f(Param_Value[k], 14, 5).f(Param_Bounds[k][0], 14, 5);
    l.f(Param_Bounds[k][1], 14, 5).f(Param_Bounds[k][2], 14, 5).i(Param_Condition[k], 4).i(Param_Owner[k], 6);
    os << l.str() << '\n';
  }
}

namespace {

// Cells of 14 characters after the 10 of the row number put the first two names at columns 11 and
// 25, under their captions.
std::string name14(std::string_view s) { return textio::padded(s, 14); }

template <typename Rec>
void cost_section(std::ostream& os, const atoms::Atom_List_Type& list, const std::vector<Rec>& recs,
                  std::size_t rule, std::string_view title, std::string_view header, std::string_view cost_text) {
  // No records means no title and no cost line either, rather than a cost of zero.
  if (recs.empty()) return;
  os << '\n' << ' ' << std::string(rule, '=') << '\n' << title << '\n' << ' ' << std::string(rule, '=') << "\n\n";
  os << header << '\n';
  float cost = 0.0f;
  for (std::size_t r = 0; r < recs.size(); ++r) {
    const Rec& x = recs[r];
    Column_Line l;
    l.i(static_cast<long long>(r + 1), 6).tr(4);
    float obs = 0.0f, calc = 0.0f;
    // Decided at compile time by whether the record has a Dobs member, so each branch may name
    // members that the other record types lack.
    if constexpr (requires { x.Dobs; }) {
      obs = x.Dobs;
      calc = x.Dcalc;
      l.a(name14(first_label(list, x.Atoms[0])));
      l.a(name14(first_label(list, x.Atoms[1]) + std::string(x.Sym_Code.trimmed())));
    } else {
      obs = x.Angobs;
      calc = x.Angcalc;
      l.a(name14(first_label(list, x.Atoms[0])));
      // The length of Atoms sets the number of names, which lets angles and torsions share this
      // branch.
      for (std::size_t k = 1; k < x.Atoms.size(); ++k)
        l.a(name14(first_label(list, x.Atoms[k]) + std::string(x.Sym_Codes[k - 1].trimmed())));
    }
    // Observed 1.54, calculated 1.50 and sigma 0.02 give 2 in the last column and add 4 to the
    // cost. Sigma must not be zero, since the quotient would then be infinite or not a number and
    // would carry into the sum.
    const float delta = obs - calc;
    l.f(obs, 12, 5).f(calc, 12, 5).f(x.Sigma, 12, 5).f(delta / x.Sigma, 12, 5);
    cost += delta * delta / (x.Sigma * x.Sigma);
    os << l.str() << '\n';
  }
  os << '\n' << cost_text << textio::fmt_f(cost, 12, 5) << '\n';
}

}  // namespace

// Reads the calculated distances and angles stored in the records and computes none, so they must
// be up to date before the call. Each kind of restraint gets its own sum; no grand total is
// formed.
void Write_Restraints_Costs(const atoms::Atom_List_Type& list, std::ostream* out) {
  std::ostream& os = stream(out);
  cost_section(os, list, Distance_Restraints, 60, "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
               " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma",
               "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = ");
  cost_section(os, list, Angle_Restraints, 61, "   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
               " Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma",
               "   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ");
  cost_section(os, list, Torsion_Restraints, 69,
               "   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
               " Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    Ang_calc      Sigma"
               "   (Ao-Ac)/Sigma",
               "   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ");
}

}  // namespace tavelox::refcodes

// ---------------------------------------------------------------------------
// Reports of molecular crystals and molecules
// ---------------------------------------------------------------------------

namespace tavelox::refcodes {

namespace {

// The fields of one molecule atom, in table order (Occ before B) or in the
// relation order (B before Occ).
std::array<Item, 5> molecule_atom_items(const molecule_record::Molecule_Type& m, std::size_t k, bool occ_first) {
  std::array<Item, 5> it{};
  for (std::size_t j = 0; j < 3; ++j) it[j] = {Atom_Code_Names[j], m.Atom_Coor_Code[k][j], m.Atom_Coor_Mult[k][j]};
  const Item occ{"Occ_", m.Atom_Occ_Code[k], m.Atom_Occ_Mult[k]};
  const Item b{"B_", m.Atom_Biso_Code[k], m.Atom_Biso_Mult[k]};
  it[3] = occ_first ? occ : b;
  it[4] = occ_first ? b : occ;
  return it;
}

// Owns its name, unlike Item, because these names are put together at run time and have to survive
// in a vector.
struct Named_Item {
  std::string name;
  int code;
  float mult;
};

// The 27 own fields of a molecule with their row names.
std::vector<Named_Item> molecule_own_items(const molecule_record::Molecule_Type& m) {
  std::vector<Named_Item> v;
  // 3 centre + 3 orientation + 6 T + 6 L + 9 S fields make 27.
  v.reserve(27);
  for (std::size_t j = 0; j < 3; ++j)
    v.push_back({item_name(Atom_Code_Names[12 + j], "entre"), m.XCentre_Code[j], m.XCentre_Mult[j]});
  for (std::size_t j = 0; j < 3; ++j)
    v.push_back({item_name(Atom_Code_Names[15 + j], "Orient"), m.Orient_Code[j], m.Orient_Mult[j]});
  // The six T fields carry one and the same name, as do the L and the S fields; in the parameter
  // table their parameter numbers tell them apart.
  for (std::size_t j = 0; j < 6; ++j) v.push_back({"Th_T_", m.T_TLS_Code[j], m.T_TLS_Mult[j]});
  for (std::size_t j = 0; j < 6; ++j) v.push_back({"Th_L_", m.L_TLS_Code[j], m.L_TLS_Mult[j]});
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) v.push_back({"Th_S_", m.S_TLS_Code[r][c], m.S_TLS_Mult[r][c]});
  return v;
}

// The atom count is limited by the shortest of the seven vectors that the item functions index, so
// a molecule with partly filled arrays is reported only as far as all of them reach.
std::size_t mol_atoms(const molecule_record::Molecule_Type& m) {
  return std::min({static_cast<std::size_t>(std::max(m.N_Atoms, 0)), m.Atom_Label.size(), m.Atom_Coor_Code.size(),
                   m.Atom_Coor_Mult.size(), m.Atom_Occ_Code.size(), m.Atom_Occ_Mult.size(),
                   m.Atom_Biso_Code.size(), m.Atom_Biso_Mult.size()});
}

void molecule_parameter_rows(std::ostream& os, const molecule_record::Molecule_Type& m, int count) {
  for (std::size_t k = 0; k < mol_atoms(m); ++k)
    for (const Item& it : molecule_atom_items(m, k, true))
      if (it.code > 0 && it.code <= count)
        parameter_row(os, item_name(it.code_name, m.Atom_Label[k].view()), it.code, it.mult);
  // Written even when no rows stand before or after it.
  os << " \n";
  for (const Named_Item& it : molecule_own_items(m))
    if (it.code > 0 && it.code <= count) parameter_row(os, it.name, it.code, it.mult);
}

void relation_header(std::ostream& os) {
  os << " \n" << Column_Line().a(" => Constraints relations: ").i(Constraint_Count, 5).str() << "\n \n";
  os << "       N.Constr     Name      Father    Factor\n";
  os << "    " << std::string(45, '=') << '\n';
}

// c must be at least 1, as it indexes the name table. row belongs to the caller and advances only
// when a line is printed, so the numbering continues across several groups.
void relation_row(std::ostream& os, int& row, std::string_view name, int c, float mult) {
  const std::string_view father = Param_Name[static_cast<std::size_t>(c - 1)].trimmed();
  if (name == father) return;
  ++row;
  os << Column_Line().t(10).i(row, 3).t(21).a(name).t(31).a(father).t(39).f(mult, 8, 4).str() << '\n';
}

// Relations of one group of named fields: for each parameter used twice or more.
void group_relations(std::ostream& os, int& row, const std::vector<Named_Item>& items, int count) {
  // Users are counted within this group alone: a parameter used once here and once in another
  // group gives no row. Fixed fields may stay in items, since c starts at 1 and never matches
  // their code 0.
  for (int c = 1; c <= count; ++c) {
    int users = 0;
    for (const auto& it : items) users += it.code == c ? 1 : 0;
    if (users < 2) continue;
    for (const auto& it : items)
      if (it.code == c) relation_row(os, row, it.name, c, it.mult);
  }
}

std::vector<Named_Item> molecule_atom_group(const molecule_record::Molecule_Type& m) {
  std::vector<Named_Item> v;
  for (std::size_t k = 0; k < mol_atoms(m); ++k)
    for (const Item& it : molecule_atom_items(m, k, false))
      v.push_back({item_name(it.code_name, m.Atom_Label[k].view()), it.code, it.mult});
  return v;
}

}  // namespace

// Lists the free atoms first, then each molecule's atoms and own fields; the relation table
// follows with one numbering for free atoms and molecules together.
void Write_Refinable_MolCrys(const structure_io::Molecular_Crystal_Type& crystal, std::ostream* out) {
  std::ostream& os = stream(out);
  const int count = std::min(Refinable_Count, Max_Refinable);
  const std::size_t nf = std::min(crystal.Atm.size(), static_cast<std::size_t>(std::max(crystal.N_Free, 0)));
  const std::size_t nm = std::min(crystal.Mol.size(), static_cast<std::size_t>(std::max(crystal.N_Mol, 0)));
  if (count > 0) {
    parameter_rows_header(os, " =>  Refinable Parameters: ", Refinable_Count);
    for (std::size_t i = 0; i < nf; ++i) {
      const auto& a = crystal.Atm[i];
      for (const Item& it : items_of(a, true))
        if (it.code > 0 && it.code <= count) parameter_row(os, item_name(it.code_name, a.Lab.view()), it.code, it.mult);
    }
    for (std::size_t j = 0; j < nm; ++j) molecule_parameter_rows(os, crystal.Mol[j], count);
  }
  if (Constraint_Count <= 0) return;
  relation_header(os);
  int row = 0;
  if (count > 0 && nf > 0) {
    std::vector<Named_Item> free;
    for (std::size_t i = 0; i < nf; ++i)
      for (const Item& it : items_of(crystal.Atm[i], false))
        free.push_back({item_name(it.code_name, crystal.Atm[i].Lab.view()), it.code, it.mult});
    group_relations(os, row, free, count);
  }
  if (count > 0 && nm > 0) {
    // Each molecule's own fields form a group of their own.
    std::vector<std::vector<Named_Item>> groups;
    // Built once before the loop because each parameter scans all groups. The parameter is the
    // outer loop, so rows are ordered by parameter and then by molecule, and a parameter shared
    // only between two molecules gives no relation.
    for (std::size_t j = 0; j < nm; ++j) groups.push_back(molecule_own_items(crystal.Mol[j]));
    for (int c = 1; c <= count; ++c)
      for (const auto& g : groups) {
        int users = 0;
        for (const auto& it : g) users += it.code == c ? 1 : 0;
        if (users < 2) continue;
        for (const auto& it : g)
          if (it.code == c) relation_row(os, row, it.name, c, it.mult);
      }
  }
}

// Atom fields and own fields are two separate groups in the relation table, atoms first, with the
// row number carried from one to the other.
void Write_Refinable_Molecule(const molecule_record::Molecule_Type& m, std::ostream* out) {
  std::ostream& os = stream(out);
  const int count = std::min(Refinable_Count, Max_Refinable);
  if (count > 0) {
    // The title is written here rather than through parameter_rows_header because this report has
    // one more blank line before the captions.
    os << " \n" << Column_Line().a(" => Refinable Parameters: ").i(Refinable_Count, 5).str() << "\n \n \n";
    os << "    Name      N.Param   Code-Name       Value        L.Bound       "
          "U.Bound         Step    Condition   Multiplier    N.Atom\n";
    os << ' ' << std::string(123, '=') << '\n';
    molecule_parameter_rows(os, m, count);
  }
  if (Constraint_Count <= 0) return;
  relation_header(os);
  int row = 0;
  if (count > 0) {
    group_relations(os, row, molecule_atom_group(m), count);
    group_relations(os, row, molecule_own_items(m), count);
  }
}

}  // namespace tavelox::refcodes
