// Refinement codes of the optimisation program: the store of refinable
// parameters, site-symmetry constraints of positions and betas (raw betas,
// order 11 22 33 12 13 23), FIX / VARY / EQUAL of atom parameters, the DFIX /
// AFIX / TFIX restraint lists, parameter vector to atoms and the reports.
// Parameter numbers and codes are 1-based (code 0: not refined); the vectors
// are 0-based (parameter k at index k-1). Error state: RefCodes_Error.
#ifndef TAVELOX_OPTIMISE_REFCODES_H
#define TAVELOX_OPTIMISE_REFCODES_H

#include <array>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"
#include "structure_io/structure_io_molecules.h"
#include "optimise/refcodes/refcodes_magnetic.h"

namespace tavelox::refcodes {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------

inline thread_local bool RefCodes_Error = false;
inline thread_local ErrorText RefCodes_Error_Text;

inline void Clear_Error_RefCodes() noexcept { clear_error(RefCodes_Error, RefCodes_Error_Text); }

// ---------------------------------------------------------------------------
// The store
// ---------------------------------------------------------------------------

using Name20 = textio::FixedText<20>;
using Code8 = textio::FixedText<8>;

inline thread_local int Max_Refinable = 0;
inline thread_local int Refinable_Count = 0;
inline thread_local int Constraint_Count = 0;
inline thread_local std::vector<float> Param_Value;
inline thread_local std::vector<float> Param_Std;
inline thread_local std::vector<float> Param_Shift;
inline thread_local std::vector<Name20> Param_Name;
inline thread_local std::vector<std::array<float, 3>> Param_Bounds;  // lower, upper, step
inline thread_local std::vector<int> Param_Condition;
inline thread_local std::vector<int> Param_Owner;

// A store never holds more parameters than this: beyond it a VARY is refused
// with an error instead of growing without end.
inline constexpr int kMax_Refinable_Limit = 1'000'000;

struct Distance_Restraint_Type {
  float Dobs = 0.0f;
  float Dcalc = 0.0f;
  float Sigma = 0.0f;
  std::array<int, 2> Atoms{};
  Code8 Sym_Code;
};

struct Angle_Restraint_Type {
  float Angobs = 0.0f;
  float Angcalc = 0.0f;
  float Sigma = 0.0f;
  std::array<int, 3> Atoms{};
  std::array<Code8, 2> Sym_Codes{};
};

struct Torsion_Restraint_Type {
  float Angobs = 0.0f;
  float Angcalc = 0.0f;
  float Sigma = 0.0f;
  std::array<int, 4> Atoms{};
  std::array<Code8, 3> Sym_Codes{};
};

// The lists hold exactly the records read (size() == count); the capacities
// counted by the allocation are only a reservation, and a list grows past them.
inline thread_local std::vector<Distance_Restraint_Type> Distance_Restraints;
inline thread_local std::vector<Angle_Restraint_Type> Angle_Restraints;
inline thread_local std::vector<Torsion_Restraint_Type> Torsion_Restraints;
inline thread_local int Distance_Restraint_Count = 0;
inline thread_local int Angle_Restraint_Count = 0;
inline thread_local int Torsion_Restraint_Count = 0;

// Release of every vector and list, counts 0, error state clear: the state of a
// program that starts.
void Reset_RefCodes();

// A global parameter that belongs to no atom (scale, cell, profile terms).
struct NonAtomic_Parameter_Type {
  float Value = 0.0f;
  float Sigma = 0.0f;
  int Code = 0;
  float Mult = 0.0f;
  Name20 Name;
};

struct NonAtomic_Parameter_List_Type {
  int Npar = 0;
  std::vector<NonAtomic_Parameter_Type> Par;  // entries 1..Npar at 0..Npar-1
};

void Allocate_Refinable_Vectors(int n);
void Allocate_Restraints_Lists(const structure_io::File_Lines_Type& lines);
void Allocate_Restraints_Lists_Files(std::span<const structure_io::File_Lines_Type> files, std::span<int> n_dfix,
                                     std::span<int> n_afix, std::span<int> n_tfix);
// Codes and multipliers of every atom set to zero.
void Init_Refinement_Codes(atoms::Atom_List_Type* atoms = nullptr);
void Init_Refinement_Codes(structure_io::Molecular_Crystal_Type& crystal);
void Init_Refinement_Codes(molecule_record::Molecule_Type& molecule);
void Init_Refinement_Codes(NonAtomic_Parameter_List_Type& list);
void Delete_Refinable_Parameter(int n);
void Init_Refinement_Codes(atoms::MAtom_List_Type& magnetic_atoms);
void Init_Refinement_Codes(magnetic::Magnetic_Domain_Type& domains);
// Removes parameter n from the population codes and, when one held it, from the store.
void Delete_Code_MagDomain(int n, magnetic::Magnetic_Domain_Type& domains);

// Capacities that the last allocation counted (distances, angles, torsions).
std::array<int, 3> Restraint_Capacities() noexcept;

// ---------------------------------------------------------------------------
// Site-symmetry constraints
// ---------------------------------------------------------------------------

// listing: where the listing goes (none when null). The position is reduced
// into [0, 1) before its stabiliser is sought.
void Position_Codes_From_Site(const Vec3<float>& x, const symmetry::SpaceGroup_Type& spg, int& count,
                              Vec3<int>& codes, Vec3<float>& mult, std::optional<int> n_stab = std::nullopt,
                              std::optional<std::span<const int>> stab_ops = std::nullopt,
                              std::optional<std::span<const Vec3<float>>> stab_trans = std::nullopt,
                              std::ostream* listing = nullptr);
void Beta_Codes_From_Site(const Vec3<float>& x, std::array<float, 6>& betas, const symmetry::SpaceGroup_Type& spg,
                          int& count, std::array<int, 6>& codes, std::array<float, 6>& mult,
                          std::optional<int> n_stab = std::nullopt,
                          std::optional<std::span<const int>> stab_ops = std::nullopt,
                          std::ostream* listing = nullptr);

// ---------------------------------------------------------------------------
// Codes of atom parameters
// ---------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 21> Atom_Code_Names = {
    "X_", "Y_", "Z_", "B_", "Occ_", "B11_", "B22_", "B33_", "B12_", "B13_", "B23_",
    "Bns_", "Xc_", "Yc_", "Zc_", "Theta_", "Phi_", "Chi_", "Th_L_", "Th_T_", "Th_S_"};

// dire: "fix" or "var". key: 0 none, 1 xyz, 2 occ, 3 biso, 4 bani, 5 all.
void Read_Code_Line_Atoms(int key, std::string_view dire, std::string_view line, atoms::Atom_List_Type& atoms,
                          const symmetry::SpaceGroup_Type& spg);
// na: atom number (1-based); nb: code-name number (1-based), used when key is 0.
void Set_Code_Atoms(int key, std::string_view dire, int na, int nb, float low, float high, float step, int cond,
                    atoms::Atom_List_Type& atoms, const symmetry::SpaceGroup_Type& spg);
void Delete_Code_Atoms(int n, atoms::Atom_List_Type& atoms);

void Read_Equal_Line_Atoms(std::string_view line, atoms::Atom_List_Type& atoms);
// Terms are domain-part labels (magdom01, ...) containing "d".
void Read_Equal_Line_MagDomains(std::string_view line, magnetic::Magnetic_Domain_Type& domains);

// ---------------------------------------------------------------------------
// Restraints and the reading driver
// ---------------------------------------------------------------------------

// text: the line after its keyword. With a group, symmetry codes are checked
// against it (operator number and translation digits).
void Read_DFIX_Line(std::string_view text, const atoms::Atom_List_Type& atoms,
                    const symmetry::SpaceGroup_Type* spg = nullptr);
void Read_AFIX_Line(std::string_view text, const atoms::Atom_List_Type& atoms,
                    const symmetry::SpaceGroup_Type* spg = nullptr);
void Read_TFIX_Line(std::string_view text, const atoms::Atom_List_Type& atoms,
                    const symmetry::SpaceGroup_Type* spg = nullptr);

// Pieces of a FIX or VARY text, each opening with its key word except perhaps
// the first; pieces is replaced.
void Split_Code_Operations(std::string_view text, int& n, std::vector<std::string>& pieces);

// first, last: 1-based line numbers.
void Read_RefCodes_Atoms(const structure_io::File_Lines_Type& lines, int first, int last,
                         atoms::Atom_List_Type& atoms, const symmetry::SpaceGroup_Type& spg);

// ---------------------------------------------------------------------------
// Parameter vector to atoms, reports
// ---------------------------------------------------------------------------

// mode: "v" values, "s" shifts (the default); its first non-blank letter counts.
void Update_Atoms_From_Vector(atoms::Atom_List_Type& atoms, std::optional<std::string_view> mode = std::nullopt);
// Values only (no standard deviations), as the molecule records keep none.
void Update_MolCrys_From_Vector(structure_io::Molecular_Crystal_Type& crystal,
                                std::optional<std::string_view> mode = std::nullopt);
void Update_Molecule_From_Vector(molecule_record::Molecule_Type& molecule,
                                 std::optional<std::string_view> mode = std::nullopt);
// The Fourier component N_Fourier of each atom, then the domain populations;
// "Spherical_Frame" writes the spherical components.
void Update_MagAtoms_From_Vector(atoms::MAtom_List_Type& magnetic_atoms, std::optional<std::string_view> mode,
                                 const magnetic::Magnetic_Symmetry_Type& symmetry,
                                 magnetic::Magnetic_Domain_Type* domains = nullptr);
void Update_NonAtomic_From_Vector(NonAtomic_Parameter_List_Type& list,
                                  std::optional<std::string_view> mode = std::nullopt);

// out: standard output when null.
void Write_Refinable_Parameters(const atoms::Atom_List_Type& atoms, const symmetry::SpaceGroup_Type& spg,
                                std::ostream* out = nullptr);
void Write_Refinable_List(std::ostream* out = nullptr);
void Write_Refinable_MagAtoms(const atoms::MAtom_List_Type& magnetic_atoms,
                              const magnetic::Magnetic_Domain_Type* domains,
                              const magnetic::Magnetic_Symmetry_Type& symmetry, std::ostream* out = nullptr);
void Write_Refinable_NonAtomic(const NonAtomic_Parameter_List_Type& list, std::ostream* out = nullptr);
void Write_Restraints_Costs(const atoms::Atom_List_Type& atoms, std::ostream* out = nullptr);

// One line of fixed columns: tN, trN, iW, fW.D, a; a later field overwrites
// what stands in its columns, a number too wide gives asterisks.
class Column_Line {
 public:
  Column_Line& t(int column);
  Column_Line& tr(int n);
  Column_Line& a(std::string_view text);
  Column_Line& i(long long v, int w);
  Column_Line& f(double v, int w, int d);
  const std::string& str() const noexcept { return text_; }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace tavelox::refcodes

#endif
