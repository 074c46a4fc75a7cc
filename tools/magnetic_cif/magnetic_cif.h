// Mordanic's magnetic-structure module (namespace tools::magnetic_cif): the
// magnetic space group record with its magnetic operators, the magnetic
// symmetry and magnetic domain records, the module's error state with the
// default images of its records, the magnetic CIF reader (scan of items and
// loops, reduction of the operator list, building of cell, operators,
// representations, propagation vectors, atoms, moments and constraints), the
// control-file template writer with the magnetic form-factor code, and the
// program's main routine; the magnetic block reader of structure files,
// Shubnikov groups from their symbols and their report.
#ifndef TOOLS_MAGNETIC_CIF_MAGNETIC_CIF_H
#define TOOLS_MAGNETIC_CIF_MAGNETIC_CIF_H

#include <array>
#include <complex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"

namespace tools::magnetic_cif {

using tavelox::Mat3;
using tavelox::Vec3;
using tavelox::textio::FixedText;

// ---------------------------------------------------------------------------
// Capacities of the reader
// ---------------------------------------------------------------------------

inline constexpr int kMaxSmallTable = 34;     // representations, k-vectors, atom types, constraints
inline constexpr int kMaxLargeTable = 384;    // operators, centrings, atom sites, moments
inline constexpr int kMaxOperators = 1536;    // operators after the centrings are applied
inline constexpr int kTableLineWidth = 132;
inline constexpr int kMaxBufferLines = 300;

// ---------------------------------------------------------------------------
// Magnetic space group
// ---------------------------------------------------------------------------

// One operator acting on moments: Rot = t.det(R).R after the reduction, Phas = t.
struct MRur_Ivaz_Odav {
  Mat3<int> Rot{};
  float Phas = 0.0f;
  friend bool operator==(const MRur_Ivaz_Odav&, const MRur_Ivaz_Odav&) = default;
};

using Rur_Ivaz_Odav = tavelox::symmetry::Symmetry_Op_Type;

struct Magnetic_Space_Group_Type {
  FixedText<15> BNS_Number;
  FixedText<15> OG_Number;
  FixedText<34> BNS_Symbol;
  FixedText<34> OG_Symbol;
  int Parent_Number = 0;
  FixedText<20> Parent_Symbol;
  bool Standard_Setting = false;
  bool MCif_Moment_Texts = true;
  bool Cell_Given = false;
  bool Constraints_Given = false;
  FixedText<40> Trn_From_Parent;
  FixedText<40> Trn_To_Standard;
  int Num_Lat = 0;
  int Num_ALat = 0;
  std::vector<Vec3<float>> Latt_Trans;
  std::vector<Vec3<float>> ALatt_Trans;
  int Centre_Type = 0;
  Vec3<float> Centre_Coord{};
  int Num_Ops = 0;
  int Multiplicity = 0;
  int Num_Kv = 0;
  int Num_Irreps = 0;
  std::vector<int> Irrep_Dim;
  std::vector<int> Small_Irrep_Dim;
  std::vector<int> Irrep_Modes_Number;
  std::vector<FixedText<15>> Irrep_Id;
  std::vector<FixedText<20>> Irrep_Direction;
  std::vector<FixedText<20>> Irrep_Action;
  std::vector<FixedText<15>> Kv_Label;
  std::vector<Vec3<float>> Kv;
  std::vector<FixedText<40>> Sym_Op_Text;
  std::vector<Rur_Ivaz_Odav> Sym_Op;
  std::vector<FixedText<40>> MSym_Op_Text;
  std::vector<MRur_Ivaz_Odav> MSym_Op;
};

// ---------------------------------------------------------------------------
// Magnetic symmetry and magnetic domains
// ---------------------------------------------------------------------------

inline constexpr int kMaxIrreps = 4;
inline constexpr int kMaxKv = 12;
inline constexpr int kMaxCentrings = 4;
inline constexpr int kMaxBasisFunctions = 12;
inline constexpr int kMaxBasisOperators = 48;
inline constexpr int kMaxDomains = 24;

// A new record starts in the default image of Init_Magnetic_Symmetry.
struct Magnetic_Symmetry_Type {
  FixedText<31> Model_Name{"Unnamed Model"};
  FixedText<15> Coeff_Frame{"Crystal_Frame"};
  FixedText<15> BNS_Number;
  FixedText<15> OG_Number;
  FixedText<34> BNS_Symbol;
  FixedText<34> OG_Symbol;
  int Mag_Type = 0;
  int Parent_Number = 0;
  FixedText<20> Parent_Symbol;
  FixedText<1> Lattice_Letter{"P"};
  int Num_Irreps = 0;
  std::array<int, kMaxIrreps> Irrep_Dim{};
  std::array<int, kMaxIrreps> Small_Irrep_Dim{};
  std::array<int, kMaxIrreps> Irrep_Modes_Number{};
  std::array<FixedText<15>, kMaxIrreps> Irrep_Id{};
  std::array<FixedText<20>, kMaxIrreps> Irrep_Direction{};
  std::array<FixedText<20>, kMaxIrreps> Irrep_Action{};
  int Num_MagOps = 0;
  int Centre_Type = 1;   // acentric
  int MCentre_Type = 1;  // acentric
  int Num_Kv = 0;
  std::array<Vec3<float>, kMaxKv> Kv{};
  int Num_Lat = 1;  // the null centring vector only
  std::array<Vec3<float>, kMaxCentrings> Latt_Trans{};
  int Num_Ops = 0;
  int Multiplicity = 0;
  std::array<int, kMaxIrreps> Num_BasF{};
  std::array<std::array<int, kMaxIrreps>, kMaxBasisFunctions> Icomp{};  // [function][irrep]
  // BasF[irrep][operator][function][component]
  std::vector<std::complex<float>> BasF = std::vector<std::complex<float>>(
      static_cast<std::size_t>(3 * kMaxBasisFunctions * kMaxBasisOperators * kMaxIrreps));
  std::vector<FixedText<40>> Sym_Op_Text;
  std::vector<Rur_Ivaz_Odav> Sym_Op;
  std::vector<std::vector<FixedText<40>>> MSym_Op_Text;  // [operator][magnetic index]
  std::vector<std::vector<MRur_Ivaz_Odav>> MSym_Op;      // [operator][magnetic index]

  // Element of BasF: component c (1-3), function f (1-12), operator o (1-48), irrep r (1-4).
  std::complex<float>& basf(int c, int f, int o, int r) {
    return BasF[static_cast<std::size_t>((c - 1) +
                                         3 * ((f - 1) + kMaxBasisFunctions * ((o - 1) + kMaxBasisOperators * (r - 1))))];
  }
  friend bool operator==(const Magnetic_Symmetry_Type&, const Magnetic_Symmetry_Type&) = default;
};

struct Magnetic_Domain_Type {
  int Num_Domains = 0;
  bool Chirality = false;
  bool Domain_Trans = false;
  bool Twin = false;
  std::array<Mat3<int>, kMaxDomains> DMat{};
  std::array<Vec3<float>, kMaxDomains> DTr{};
  std::array<std::array<float, kMaxDomains>, 2> Pop{};
  std::array<std::array<int, kMaxDomains>, 2> Pop_Code{};
  std::array<std::array<float, kMaxDomains>, 2> Pop_Mult{};
  std::array<std::array<float, kMaxDomains>, 2> Pop_Aux{};
  std::array<std::array<FixedText<10>, kMaxDomains>, 2> Lab{};
};

// ---------------------------------------------------------------------------
// Error state and default images
// ---------------------------------------------------------------------------

inline thread_local bool Magnetic_Error = false;
inline thread_local tavelox::ErrorText Magnetic_Error_Text;

void Clear_Error_Magnetic() noexcept;
// The default image only (the lists are freed by Reset_Magnetic_Space_Group).
void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& g) noexcept;
// Both steps: every list freed and every field zero, then the default image.
void Reset_Magnetic_Space_Group(Magnetic_Space_Group_Type& g);
// The default image; the operator lists are left alone.
void Init_Magnetic_Symmetry(Magnetic_Symmetry_Type& s) noexcept;
// Both steps for the symmetry record.
void Reset_Magnetic_Symmetry(Magnetic_Symmetry_Type& s);
// The domains as the magnetic block reader starts them: one domain, the
// identity, population 1.
void Init_Magnetic_Domains(Magnetic_Domain_Type& d) noexcept;

// Where the module's console lines go (standard output unless a caller sets it).
std::ostream& Magnetic_Console();
void Set_Magnetic_Console(std::ostream* out) noexcept;

// The whole state of the module between calls: error state and console.
void Reset_Magnetic_Cif_State() noexcept;

// ---------------------------------------------------------------------------
// Shubnikov groups
// ---------------------------------------------------------------------------

inline constexpr int kMaxShubnikovOps = 192;

// A Shubnikov group: its symbol, the space group of the same operators and a
// time-inversion sign per operator of Space_Group (+1 or -1).
struct Shubnikov_Group_Type {
  FixedText<30> Shubnikov_Symbol;
  tavelox::symmetry::SpaceGroup_Type Space_Group;
  std::array<int, kMaxShubnikovOps> Time_Inversion{};
};

// The group of a Shubnikov symbol such as "P 21'/c" or "P 4'/m m' m". The
// primed and unprimed elements of the symbol fix the signs of the operators
// that carry them; every other operator gets the product of the signs of its
// factors. A marking that no sign function of the group can carry, or an
// element (primed or not) the group lacks, sets Magnetic_Error with the
// symbol in the message; a symbol Set_SpaceGroup cannot read leaves
// Symmetry_Error. s returns to its default image either way.
void Set_Shubnikov_Group(std::string_view symbol, Shubnikov_Group_Type& g, Magnetic_Symmetry_Type& s);

// The text report "Information on Space Group:" of the group, with the
// Shubnikov symbol first, on a unit (standard output when absent).
void Write_Shubnikov_Group_Info(const Shubnikov_Group_Type& g, std::optional<int> unit = std::nullopt);

// ---------------------------------------------------------------------------
// Magnetic block of structure files
// ---------------------------------------------------------------------------

// Reads the block "mag_structure" ... "end_mag" of the lines between first
// and last (0: the first and the last line of the file); returns the lines of
// the two keywords in first and last (0 when not found). Fills the magnetic
// symmetry, the magnetic atoms and, when given, the Shubnikov group and the
// domains; the cell is needed for spherical Fourier components. Errors go to
// Magnetic_Error / Magnetic_Error_Text, naming the keyword and the line.
void Read_Magnetic_Block(const tavelox::structure_io::File_Lines_Type& file, int& first, int& last,
                         Magnetic_Symmetry_Type& s, tavelox::atoms::MAtom_List_Type& atoms,
                         Shubnikov_Group_Type* shubnikov = nullptr, Magnetic_Domain_Type* domains = nullptr,
                         const tavelox::cell::Cell_Type* cell = nullptr);
// The block reader's cell copy cleared.
void Reset_Magnetic_Block_State() noexcept;

// ---------------------------------------------------------------------------
// Reduction of the operator list
// ---------------------------------------------------------------------------

// true when v is a lattice vector (found = 0) or v minus one of the first n
// translations is one (found = its number, 1-based).
bool Is_Lattice_Vec(const Vec3<float>& v, const std::vector<Vec3<float>>& list, int n, int& found) noexcept;

// Brings the operators into the order reduced / centre / centrings /
// anti-translations. Returns the number of operators the rebuilding needed;
// when it differs from Multiplicity the warning line is written. Entries past
// Multiplicity are never written; entries after the last one built are cleared.
int Reduce_Magnetic_Group(Magnetic_Space_Group_Type& g);

// Sym_Op_Text and MSym_Op_Text written anew from Sym_Op and MSym_Op.
void Rebuild_Operator_Texts(Magnetic_Space_Group_Type& g);

// "mx,-my,mz" of a moment rotation.
std::string Moment_Text(const Mat3<int>& rot);

// ---------------------------------------------------------------------------
// Magnetic CIF reader
// ---------------------------------------------------------------------------

void Read_Magnetic_Cif_File(std::string_view file_name, tavelox::cell::Cell_Type& cell, Magnetic_Space_Group_Type& g,
                            tavelox::atoms::MAtom_List_Type& atoms);

// ---------------------------------------------------------------------------
// Control-file template
// ---------------------------------------------------------------------------

// "MFE3", "JND3": the form-factor code of a scattering symbol (6 characters).
std::string Magnetic_Form_Factor_Code(std::string_view symbol);

// Instrument values of one template, from their defaults and "inst_vmf.inf".
struct Vmf_Instrument {
  float Lambda = 1.56f;
  float Thmin = 2.0f, Step = 0.02f, Thmax = 130.0f;
  std::array<float, 5> UVWXY{0.176002f, -0.197806f, 0.091452f, 0.0f, 0.030076f};
};

// Reads the instrument file (missing: defaults; status untouched).
Vmf_Instrument Read_Vmf_Instrument(std::string_view file_name, int& status);

void Write_Vmf_Template(int& status, std::string_view name, std::ostream& out, const tavelox::cell::Cell_Type& cell,
                        const Magnetic_Space_Group_Type& g, const tavelox::atoms::MAtom_List_Type& atoms);

// ---------------------------------------------------------------------------
// Magnetic group operations
// ---------------------------------------------------------------------------

// The last designation and mode Build_Magnetic_Group took (upper case, 20
// and 8 characters).
struct Magnetic_Group_Designation {
  std::string designation;
  std::string mode;
};
Magnetic_Group_Designation& Last_Magnetic_Designation() noexcept;

// Resets g and checks the mode (any case): "GEN" and "FIX" need generators
// and their count (the two messages otherwise) and leave the reset record;
// "NUMBER", "BNSS", "BNSN", "OGS" and "OGN" need a database of the magnetic
// groups that the module lacks and set the error state naming the mode; any
// other mode is " Problems in MSpG". Errors go to Symmetry_Error.
void Build_Magnetic_Group(std::string_view designation, std::string_view mode, Magnetic_Space_Group_Type& g,
                          const std::vector<std::string>* generators = nullptr,
                          std::optional<int> num_generators = std::nullopt);

// The distinct points of x under the operators of g (x itself first, the
// images reduced into the cell, duplicates modulo the P lattice dropped) and
// the number of the operator that first gave each point.
void Get_Magnetic_Orbit(const Vec3<float>& x, const Magnetic_Space_Group_Type& g, int& multiplicity,
                        std::vector<Vec3<float>>& orbit, std::vector<int>* pointer = nullptr);

// The group record of a magnetic-symmetry record: its operators with their
// magnetic parts and time inversions (first magnetic index), the centrings,
// propagation vectors and counts.
void Magnetic_Group_From_Symmetry(const Magnetic_Symmetry_Type& s, Magnetic_Space_Group_Type& g);

// The magnetic-symmetry record of a group, mode "MC" (magnetic cell; needs
// Cell_Given) or "CC" (crystal cell; needs the parent group and a readable
// transformation from it); another mode leaves the reset record. Errors go to
// Magnetic_Error / Magnetic_Error_Text.
void Magnetic_Symmetry_From_Group(const Magnetic_Space_Group_Type& g, std::string_view mode, Magnetic_Symmetry_Type& s);

// What the last Calc_Induced_Moments worked with: the field in crystal
// components, the codes and multipliers of the last atom, its tensor.
struct Induced_Moment_State {
  Vec3<float> field{};
  std::array<int, 6> codes{1, 2, 3, 4, 5, 6};
  std::array<float, 6> multipliers{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  Mat3<float> tensor{};
};
Induced_Moment_State& Induced_Moments_State() noexcept;

// The moment each atom gets in a field of strength tesla along direction
// (crystal components; its Cartesian length does not matter): the site's
// susceptibility (Chi, made to obey the site symmetry) times the field, into
// the first Fourier coefficient as components per unit axis (as the magnetic
// block reader stores moments), the imaginary part zero. Lines on out.
void Calc_Induced_Moments(const tavelox::cell::Cell_Type& cell, const tavelox::symmetry::SpaceGroup_Type& spg,
                          float field, const Vec3<float>& direction, tavelox::atoms::MAtom_List_Type& atoms,
                          std::ostream* out = nullptr);

// Rot.v times exp(2 pi i Phas), in double precision.
std::array<std::complex<float>, 3> Apply_Magnetic_Operator_Complex(const MRur_Ivaz_Odav& op,
                                                                    const std::array<std::complex<float>, 3>& v);

// The text report of a magnetic structure: symmetry, asymmetric unit, every
// atom of the primitive cell with its Fourier coefficient or induced moment,
// and the domains when given.
void Write_Magnetic_Structure_Info(std::ostream& out, const Magnetic_Symmetry_Type& s,
                                   const tavelox::atoms::MAtom_List_Type& atoms,
                                   const Magnetic_Domain_Type* domains = nullptr,
                                   const tavelox::cell::Cell_Type* cell = nullptr);

// A magnetic CIF of the group, cell, atoms and moments that the magnetic CIF
// reader reads back. The cell is that of the group when Cell_Given, else
// second_cell when given.
void Write_Magnetic_Cif(std::ostream& out, const tavelox::cell::Cell_Type& cell, const Magnetic_Space_Group_Type& g,
                        const tavelox::atoms::MAtom_List_Type& atoms,
                        const tavelox::cell::Cell_Type* second_cell = nullptr);
// The same into a file, written to a temporary name and renamed; false when
// it cannot be written.
bool Write_Magnetic_Cif_File(std::string_view path, const tavelox::cell::Cell_Type& cell,
                             const Magnetic_Space_Group_Type& g, const tavelox::atoms::MAtom_List_Type& atoms,
                             const tavelox::cell::Cell_Type* second_cell = nullptr);

// ---------------------------------------------------------------------------
// The program
// ---------------------------------------------------------------------------

// args[0] is the program name. Returns the exit status: 0 only for a
// complete run.
int Run_Mordanic(const std::vector<std::string>& args, std::ostream& console);

}  // namespace tools::magnetic_cif

#endif
