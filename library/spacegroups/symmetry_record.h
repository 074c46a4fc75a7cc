// Space-group symmetry: the space-group record, its operator and Wyckoff
// records, the module's error state (Symmetry_Error / Symmetry_Error_Text),
// the current lattice centring and the hexagonal-axes flag, and the text tables
// indexed by the record's codes. Operators are x' = Rot.x + Trans in fractions.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_RECORD_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_RECORD_H

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_error_state.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/core_matrix.h"

namespace tavelox::symmetry {

inline constexpr int kMaxWyckoffOrbits = 26;
inline constexpr int kMaxOrbitPoints = 48;
inline constexpr int kMaxLatticeVectors = 192;
// Tolerance of operator equality and of glide and translation components.
inline constexpr float kSymTolerance = 2.0e-4f;

// ---------------------------------------------------------------------------
// Module error state
// ---------------------------------------------------------------------------

inline thread_local bool Symmetry_Error = false;
inline thread_local ErrorText Symmetry_Error_Text;

inline void Clear_Error_Symmetry() noexcept { clear_error(Symmetry_Error, Symmetry_Error_Text); }

namespace detail {
// Sets the error state to the pieces joined (texts as they stand, integers as
// I0 writes them), cut to 150 characters: the shared setter of core_error_state.h.
template <typename... Parts>
void set_symmetry_error(const Parts&... parts) {
  set_error(Symmetry_Error, Symmetry_Error_Text, parts...);
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Records (aggregates; == compares every field exactly)
// ---------------------------------------------------------------------------

// One operator x' = Rot.x + Trans; row i of Rot holds the coefficients of x, y, z
// of image coordinate i.
struct Symmetry_Op_Type {
  Mat3<int> Rot{};
  Vec3<float> Trans{};
  friend bool operator==(const Symmetry_Op_Type&, const Symmetry_Op_Type&) = default;
};

// The same with a real rotation (second record kind).
struct Symmetry_OpN_Type {
  Mat3<float> Rot{};
  Vec3<float> Trans{};
  friend bool operator==(const Symmetry_OpN_Type&, const Symmetry_OpN_Type&) = default;
};

// One special position. Its texts are empty (not blank) after a reset.
struct Wyckoff_Orbit_Type {
  int Multp = 0;
  std::string Site;         // 6 characters when filled
  int Num_Points = 0;
  std::string Orbit_Text0;  // 40 characters when filled
  std::array<std::string, kMaxOrbitPoints> Orbit_Points{};  // 40 characters each when filled
  friend bool operator==(const Wyckoff_Orbit_Type&, const Wyckoff_Orbit_Type&) = default;
};

struct Wyckoff_Type {
  int Num_Orbits = 0;
  std::array<Wyckoff_Orbit_Type, kMaxWyckoffOrbits> Orbits{};
  friend bool operator==(const Wyckoff_Type&, const Wyckoff_Type&) = default;
};

struct SpaceGroup_Type {
  int Group_Number = 0;
  textio::FixedText<20> HM_Symbol;
  textio::FixedText<16> Hall_Symbol;
  textio::FixedText<90> Generalized_Hall_Symbol;
  textio::FixedText<12> CrystalSys;
  textio::FixedText<5> Laue_Class;
  textio::FixedText<5> Point_Group;
  textio::FixedText<5> Setting_Choice;
  textio::FixedText<90> Setting_Type;
  bool Hexagonal_Axes = false;
  textio::FixedText<1> Lattice_Type;
  textio::FixedText<2> Lattice_Symbol;
  int Num_Centring = 0;
  std::vector<Vec3<float>> Centring_Vectors;  // entry 0 is (0,0,0)
  textio::FixedText<51> Lattice_Description;
  textio::FixedText<80> Centrosymmetry_Text;
  int Centric_Code = 0;  // 0 centric off the origin, 1 acentric, 2 centric at the origin
  Vec3<float> Inversion_Centre{};
  int Num_Reduced_Ops = 0;
  int Multiplicity = 0;
  int Num_Generators = 0;
  std::vector<Symmetry_Op_Type> Ops;
  std::vector<textio::FixedText<50>> Op_Symbols;
  Wyckoff_Type Wyckoff;
  std::array<std::array<float, 2>, 3> Asym_Unit{};  // [coordinate][0 lower, 1 upper]
  friend bool operator==(const SpaceGroup_Type&, const SpaceGroup_Type&) = default;
};

// Second record kind: real-valued operators, no Hexagonal_Axes.
struct SpaceGroupN_Type {
  int Group_Number = 0;
  textio::FixedText<20> HM_Symbol;
  textio::FixedText<16> Hall_Symbol;
  textio::FixedText<90> Generalized_Hall_Symbol;
  textio::FixedText<12> CrystalSys;
  textio::FixedText<5> Laue_Class;
  textio::FixedText<5> Point_Group;
  textio::FixedText<5> Setting_Choice;
  textio::FixedText<90> Setting_Type;
  textio::FixedText<1> Lattice_Type;
  textio::FixedText<2> Lattice_Symbol;
  int Num_Centring = 0;
  std::vector<Vec3<float>> Centring_Vectors;
  textio::FixedText<51> Lattice_Description;
  textio::FixedText<80> Centrosymmetry_Text;
  int Centric_Code = 0;
  Vec3<float> Inversion_Centre{};
  int Num_Reduced_Ops = 0;
  int Multiplicity = 0;
  int Num_Generators = 0;
  std::vector<Symmetry_OpN_Type> Ops;
  std::vector<textio::FixedText<50>> Op_Symbols;
  friend bool operator==(const SpaceGroupN_Type&, const SpaceGroupN_Type&) = default;
};

// ---------------------------------------------------------------------------
// Lattice centring of the last group or lattice symbol set
// ---------------------------------------------------------------------------

struct Lattice_Centring_Type {
  char Lattice_Letter = ' ';
  int Lattice_Code = 0;
  int Num_Lattice_Vectors = 0;
  std::array<Vec3<float>, kMaxLatticeVectors> Lattice_Vectors{};  // entry 0 is (0,0,0)
  friend bool operator==(const Lattice_Centring_Type&, const Lattice_Centring_Type&) = default;
};

inline thread_local Lattice_Centring_Type Current_Lattice_Centring;
// Hexagonal_Axes of the last group built. Routines that read it also take the
// axes system as an argument, so that a caller holding a group passes its own.
inline thread_local bool Hexagonal_Setting_Flag = false;

// The state a program starts with: error cleared, no lattice centring set,
// the hexagonal-axes flag false.
inline void Reset_Symmetry_State() noexcept {
  Clear_Error_Symmetry();
  Current_Lattice_Centring = Lattice_Centring_Type{};
  Hexagonal_Setting_Flag = false;
}

// Sets Current_Lattice_Centring from the first character of symbol that is
// neither blank nor '-' (the previous letter when there is none): P A B C I R F,
// either case; Z or X take the num_extra given vectors (at most 191).
void Set_Lattice_Centring(std::string_view symbol);
void Set_Lattice_Centring(std::string_view symbol, int num_extra, std::span<const Vec3<float>> extra_vectors);

// ---------------------------------------------------------------------------
// Text tables indexed by the record's codes
// ---------------------------------------------------------------------------

inline constexpr std::string_view kLatticeLetters = "PABCIRFZ";  // code n is character n-1

// Lattice_Description by Lattice_Code 1-8 (element code-1).
inline constexpr std::array<std::string_view, 8> kLatticeDescriptions = {
    "  P: { 000 }",
    "  A: { 000;  0  1/2 1/2 }+",
    "  B: { 000; 1/2  0  1/2 }+",
    "  C: { 000; 1/2 1/2  0  }+",
    "  I: { 000; 1/2 1/2 1/2 }+",
    "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+",
    "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+",
    "  Z: { 000;  Unconventional Z-centering vectors  }+"};

// Centrosymmetry texts by Centric_Code 0-2.
inline constexpr std::array<std::string_view, 3> kCentrosymmetryTexts = {
    "Centric (-1 not at origin)", "Acentric", "Centric (-1 at origin)"};

// CrystalSys names by crystal-system number 1-7 (element number-1).
inline constexpr std::array<std::string_view, 7> kCrystalSystemNames = {
    "Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"};

}  // namespace tavelox::symmetry

#endif
