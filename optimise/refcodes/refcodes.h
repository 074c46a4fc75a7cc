// Refinement codes of the optimisation program: the store of refinable
// parameters, site-symmetry constraints of positions and betas (raw betas,
// order 11 22 33 12 13 23), FIX / VARY / EQUAL of atom parameters, the DFIX /
// AFIX / TFIX restraint lists, parameter vector to atoms and the reports; the
// same codes for magnetic atoms and domains, non-atomic parameters (GFIX /
// GVARY), molecular crystals and single molecules, all in one store.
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
// The line (1-based) of the lines Read_RefCodes_Atoms read where its first
// error stands; 0 when no line is known.
inline thread_local int RefCodes_Error_Line = 0;

inline void Clear_Error_RefCodes() noexcept {
  clear_error(RefCodes_Error, RefCodes_Error_Text);
  RefCodes_Error_Line = 0;
}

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

// Records that share the store. Removing a parameter renumbers the codes of
// every attached record (codes equal to the number become 0, higher ones move
// down), whatever kind removed it, so that codes of one kind never point at
// the wrong parameter after a removal made by another. The readers attach the
// records they are given for the time of the reading; a caller that keeps
// several kinds refined at once attaches them all and detaches them before
// they go (Reset_RefCodes detaches every record).
void Attach_Codes(atoms::Atom_List_Type& record);
void Attach_Codes(atoms::MAtom_List_Type& record);
void Attach_Codes(magnetic::Magnetic_Domain_Type& record);
void Attach_Codes(NonAtomic_Parameter_List_Type& record);
void Attach_Codes(molecule_record::Molecule_Type& record);
void Attach_Codes(structure_io::Molecular_Crystal_Type& record);
void Detach_Codes(atoms::Atom_List_Type& record);
void Detach_Codes(atoms::MAtom_List_Type& record);
void Detach_Codes(magnetic::Magnetic_Domain_Type& record);
void Detach_Codes(NonAtomic_Parameter_List_Type& record);
void Detach_Codes(molecule_record::Molecule_Type& record);
void Detach_Codes(structure_io::Molecular_Crystal_Type& record);
bool Is_Attached(const atoms::Atom_List_Type& record) noexcept;
bool Is_Attached(const atoms::MAtom_List_Type& record) noexcept;
bool Is_Attached(const magnetic::Magnetic_Domain_Type& record) noexcept;
bool Is_Attached(const NonAtomic_Parameter_List_Type& record) noexcept;
bool Is_Attached(const molecule_record::Molecule_Type& record) noexcept;
bool Is_Attached(const structure_io::Molecular_Crystal_Type& record) noexcept;
void Detach_All_Codes() noexcept;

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
// Magnetic atoms and domains
// ---------------------------------------------------------------------------

// Code names of magnetic-atom parameters; the spherical names (7..12) address
// the slots of the crystallographic ones (1..6).
inline constexpr std::array<std::string_view, 25> MagAtom_Code_Names = {
    "Rx_", "Ry_", "Rz_", "Ix_", "Iy_", "Iz_", "Rm_", "Rphi_", "Rth_", "Im_", "Iphi_", "Ith_", "MagPh_",
    "C1_", "C2_", "C3_", "C4_", "C5_", "C6_", "C7_", "C8_", "C9_", "C10_", "C11_", "C12_"};

// The lines first..last: FIX, VARY (keys RXYZ 1, IXYZ 2, MXYZ 3, MAGD 4) and
// EQUAL (domain relations after a MAGD piece, magnetic-atom relations else).
// domains may be null when no line addresses them.
void Read_RefCodes_MagAtoms(const structure_io::File_Lines_Type& lines, int first, int last,
                            atoms::MAtom_List_Type& magnetic_atoms, magnetic::Magnetic_Domain_Type* domains);
// Pieces cut before the first occurrence of each key (a word that opens with
// it and holds no "_"); text before the first key is a piece of its own.
void Split_MagCode_Operations(std::string_view text, int& n, std::vector<std::string>& pieces);
void Read_Code_Line_MagAtoms(int key, std::string_view dire, std::string_view text,
                             atoms::MAtom_List_Type& magnetic_atoms);
// na: atom number; nb: code-name number (1..25), used when key is 0.
void Set_Code_MagAtoms(int key, std::string_view dire, int na, int nb, float low, float high, float step, int cond,
                       atoms::MAtom_List_Type& magnetic_atoms);
void Read_Code_Line_MagDomains(int key, std::string_view dire, std::string_view text,
                               magnetic::Magnetic_Domain_Type& domains);
// nd: domain number, ch: part (1, or 2 for the chirality partner).
void Set_Code_MagDomains(int key, std::string_view dire, int nd, int ch, float low, float high, float step, int cond,
                         magnetic::Magnetic_Domain_Type& domains);
void Read_Equal_Line_MagAtoms(std::string_view line, atoms::MAtom_List_Type& magnetic_atoms);
void Delete_Code_MagAtoms(int n, atoms::MAtom_List_Type& magnetic_atoms);

// ---------------------------------------------------------------------------
// Non-atomic parameters (GFIX / GVARY)
// ---------------------------------------------------------------------------

// Names that open a piece of a GFIX or GVARY text (matched as whole words).
extern const std::array<std::string_view, 86> NonAtomic_Split_Names;

// system: crystal-system text ("Cubic ", "Monoclinic b", ...); n: the object
// number whose two-digit tag labels its entries (01 for n = 1).
void Read_RefCodes_NonAtomic(const structure_io::File_Lines_Type& lines, int first, int last,
                             NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> system = std::nullopt,
                             std::optional<int> n = std::nullopt);
void Split_NonAtomic_Operations(std::string_view text, int& n, std::vector<std::string>& pieces);
// key: 0 none, 1 bkg, 2 cell, 3 uvw, 4 asize, 5 astrain, 6 extinct, 7 scalefs, 8 all.
void Read_Code_Line_NonAtomic(int key, std::string_view dire, std::string_view text, std::string_view name,
                              NonAtomic_Parameter_List_Type& list,
                              std::optional<std::string_view> system = std::nullopt,
                              std::optional<int> n = std::nullopt);
// dire: "gfix" or "gvar".
void Set_Code_NonAtomic(int key, std::string_view dire, std::string_view name, float low, float high, float step,
                        int cond, NonAtomic_Parameter_List_Type& list,
                        std::optional<std::string_view> system = std::nullopt, std::optional<int> n = std::nullopt);
void Delete_Code_NonAtomic(int n, NonAtomic_Parameter_List_Type& list);

// ---------------------------------------------------------------------------
// Molecular crystals
// ---------------------------------------------------------------------------

// Atoms are addressed by a global number: the free atoms 1..N_Free, then the
// atoms of molecule 1, molecule 2, ... in their own order.
void Delete_Code_MolCrys(int n, structure_io::Molecular_Crystal_Type& crystal);
void Read_Equal_Line_MolCrys(std::string_view text, structure_io::Molecular_Crystal_Type& crystal);
// key: 0 none, 1 xyz, 2 occ, 3 biso, 4 bani, 5 all, 6 cent, 7 orie, 8 ther;
// selector: -1 the free atoms, 0 every molecule, n molecule n.
void Set_Code_MolCrys(int key, std::string_view dire, int na, int nb, float low, float high, float step, int cond,
                      structure_io::Molecular_Crystal_Type& crystal, int selector);
void Read_Code_Line_MolCrys(int key, std::string_view dire, std::string_view text,
                            structure_io::Molecular_Crystal_Type& crystal, int selector);
void Read_RefCodes_MolCrys(const structure_io::File_Lines_Type& lines, int first, int last,
                           structure_io::Molecular_Crystal_Type& crystal);

// ---------------------------------------------------------------------------
// One molecule
// ---------------------------------------------------------------------------

// Site symmetry applies to the fractional positions of the atoms: a molecule
// given in another kind of coordinates is converted on a copy, which needs the
// cell (and a molecule placed in the crystal); in P 1 nothing is needed.
void Read_RefCodes_Molecule(const structure_io::File_Lines_Type& lines, int first, int last,
                            molecule_record::Molecule_Type& molecule, const symmetry::SpaceGroup_Type& spg,
                            const cell::Cell_Type* cell = nullptr);
void Read_Code_Line_Molecule(int key, std::string_view dire, std::string_view text,
                             molecule_record::Molecule_Type& molecule, const symmetry::SpaceGroup_Type& spg,
                             const cell::Cell_Type* cell = nullptr);
void Set_Code_Molecule(int key, std::string_view dire, int na, int nb, float low, float high, float step, int cond,
                       molecule_record::Molecule_Type& molecule, const symmetry::SpaceGroup_Type& spg,
                       const cell::Cell_Type* cell = nullptr);
void Read_Equal_Line_Molecule(std::string_view text, molecule_record::Molecule_Type& molecule);
void Delete_Code_Molecule(int n, molecule_record::Molecule_Type& molecule);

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
void Write_Refinable_MolCrys(const structure_io::Molecular_Crystal_Type& crystal, std::ostream* out = nullptr);
void Write_Refinable_Molecule(const molecule_record::Molecule_Type& molecule, std::ostream* out = nullptr);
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
