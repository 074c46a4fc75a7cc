// The cost functions that the annealing of Thermant minimises: the options
// (twelve slots 0..11 with weights), the observations (single-crystal and
// grouped powder files), the profile intensities and their agreement, the
// distance, angle and torsion restraint terms, the combined cost with its full
// and incremental ways, and the listings and profile file written after the
// annealing. Slots: 0 F2obs-F2cal, 1 Fobs-Fcal, 2 distance, 3 angle,
// 4 torsion restraints, 5 bond valence, 6 Coulomb, 7 FoFc-Powder,
// 8 coordination, 9 anti-bump, 10 powder profile, 11 weighted powder profile.
// All state is module data of the program (one set per thread); Reset_Cost
// brings it back to the state a program starts with.
#ifndef TAVELOX_OPTIMISE_COST_H
#define TAVELOX_OPTIMISE_COST_H

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"

namespace tavelox::cost {

inline constexpr int kNum_Cost_Slots = 12;

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------

struct Cost_Settings_Type {
  std::array<int, kNum_Cost_Slots> Cost_Active{};
  std::array<float, kNum_Cost_Slots> Cost_Weight{};
  std::array<float, kNum_Cost_Slots> Cost_Value{};
  float Max_Distance = 3.2f;
  float Wavelength = 0.0f;
  std::string Radiation = "NUC";
  float Coordination_Norm = 0.0f;
  int Max_Coordination = 0;
  bool Tolerance_Given = false;
  float Tolerance = 20.0f;
  bool Cost_Error = false;
  std::string Cost_Error_Text;
};

struct Anti_Bump_Relations_Type {
  int Num_Anti_Bump = 0;
  std::vector<std::string> Anti_Bump_Species1;  // two characters each
  std::vector<std::string> Anti_Bump_Species2;
  std::vector<float> Anti_Bump_Dmin;
  std::vector<int> Anti_Bump_Power;
};

inline thread_local Cost_Settings_Type Cost_Settings;
inline thread_local Anti_Bump_Relations_Type Anti_Bump_Relations;
inline thread_local bond_valence::BV_Atom_Config_Type Bond_Valence_Config;

// Reads the options of the job's lines for the atom list and group (the atoms
// receive their expected coordination numbers in Var_Free(4)), normalises the
// weights and sets up the bond-valence configuration and the coordination
// table when slots 5, 6, 8 or 9 need them. Failures: Cost_Error and its text
// (also a job with no active slot, whose weights cannot be normalised).
void Readn_Set_CostFunctPar(const structure_io::File_Lines_Type& lines, atoms::Atom_List_Type& atoms,
                            const symmetry::SpaceGroup_Type& spg);
void Write_CostFunctPar(std::ostream& out);
void Write_Final_Costs(std::ostream& out);

// ---------------------------------------------------------------------------
// Observations
// ---------------------------------------------------------------------------

struct Observed_Group_Type {
  int Num_Refl = 0;
  std::vector<Vec3<int>> Hkl;
  std::vector<int> Refl_Code;
  std::vector<int> Refl_Index;  // 1-based positions in the reflection list
  float Gobs = 0.0f;
  float Sigma_Gobs = 0.0f;
};

struct Observed_Groups_Type {
  int Num_Groups = 0;
  std::vector<Observed_Group_Type> Group;
};

struct Observation_Data_Type {
  float Obs_Wavelength = 0.0f;
  float Sum_Observed = 0.0f;
  bool Obs_Error = false;
  std::string Obs_Error_Text;
  std::vector<float> Reflection_Two_Theta;  // .int files, file order
};

inline thread_local Observation_Data_Type Observation_Data;
inline thread_local Observed_Groups_Type Observed_Groups;

// Reflections sorted by sin(theta)/lambda; ".int" in the name: three header
// lines (wavelength first on line 3) and lines h k l F sF x x x 2theta.
void Read_Reflection_Observations(std::string_view file_name, const cell::Cell_Type& cell,
                                  const symmetry::SpaceGroup_Type& spg, bool friedel,
                                  reflections::Reflection_List_Type& reflex);
// Lines h k l G sG code; the line with G > 0 closes its group. Equivalent
// reflections next to each other in the sorted list are merged.
void Read_Grouped_Observations(std::string_view file_name, const cell::Cell_Type& cell,
                               const symmetry::SpaceGroup_Type& spg, bool friedel, Observed_Groups_Type& groups,
                               reflections::Reflection_List_Type& reflex);

// The resolution cut of the run (applied when min_d > 0.001): keeps the
// reflections within 1.01 * 0.5 / min_d on sin(theta)/lambda (every one
// beyond is dropped),
// cuts the groups when grouped, recomputes Sum_Observed and reports the counts
// on the console and in the listing (when given).
void Apply_Resolution_Cut(float min_d, bool grouped, reflections::Reflection_List_Type& reflex,
                          std::ostream* listing = nullptr);

// ---------------------------------------------------------------------------
// Profile
// ---------------------------------------------------------------------------

struct Profile_Point_Type {
  float Yobs = 0.0f;
  float Ycalc = 0.0f;
  float Background = 0.0f;
  float Variance = 0.0f;
  float X = 0.0f;
  int Num_Contrib = 0;
  int First_Ref = 0;
  int Last_Ref = 0;
  std::vector<float> Contrib;
};

struct Profile_Data_Type {
  int Num_Profile_Points = 0;
  int Num_Profile_Reflections = 0;
  float Sum_Profile_Observed = 0.0f;
  float Mean_Profile_Variance = 0.0f;
  std::vector<Profile_Point_Type> Profile_Points;
  int Max_Profile_Reflection = 0;
  bool Profile_Weighting = false;
  int Variance_Mode = 0;
};

inline thread_local Profile_Data_Type Profile_Data;

// ".spr" appended when the file name has no "." (a folder's does not count).
// Failures through Obs_Error, naming the file and the line.
void Read_Profile_Intensities(std::string_view file_name);
// Term of slot 10 or 11 from the reflection list's Fc; writes Scale_Factor and
// every point's Ycalc.
void Profile_Cost(const reflections::Reflection_List_Type& reflex, float& term);
// CODE.prf, tab-separated, written to a temporary name and renamed. 2theta of
// each reflection from two_theta (by reflection number; 0 when missing).
bool Write_Profile_File(std::string_view code, const reflections::Reflection_List_Type& reflex,
                        std::span<const float> two_theta, float wavelength);

// ---------------------------------------------------------------------------
// Restraint terms (restraint lists of the refinement-codes module)
// ---------------------------------------------------------------------------

void Distance_Restraints_Cost(float& term);
void Distance_Restraints_Cost_Atom(int atom, float& term);  // atom 1-based
void Angle_Restraints_Cost(float& term);
void Angle_Restraints_Cost_Atom(int atom, float& term);
void Torsion_Restraints_Cost(float& term);
void Torsion_Restraints_Cost_Atom(int atom, float& term);

// The signed difference obs - calc of two angles in degrees, wrapped into
// (-180, 180].
float Angle_Difference(float obs, float calc) noexcept;

// ---------------------------------------------------------------------------
// The combined cost
// ---------------------------------------------------------------------------

// The structure the cost works on: held by the caller for the whole run.
struct Cost_Structure_Type {
  const cell::Cell_Type* Cell = nullptr;
  const symmetry::SpaceGroup_Type* SpG = nullptr;
  atoms::Atom_List_Type* Atoms = nullptr;
  reflections::Reflection_List_Type* Reflections = nullptr;
};

inline thread_local Cost_Structure_Type Cost_Structure;
inline thread_local float Scale_Factor = 1.0f;
inline thread_local int Changed_Atom = 0;

// Counts of the evaluations since the set-up, by way of working.
struct Cost_Counters_Type {
  long long Full = 0;
  long long Incremental = 0;
};
inline thread_local Cost_Counters_Type Cost_Counters;

// Ties the cost to the structure and checks what the active slots divide by:
// Sum_Observed of the structure-factor slots, the points less parameters of
// the weighted profile, restraint sigmas. Prepares the structure-factor
// tables when a structure-factor or profile slot is active. Returns false
// with Cost_Error set and a message naming the cause.
bool Set_Cost_Structure(const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg,
                        atoms::Atom_List_Type& atoms, reflections::Reflection_List_Type& reflex);

// The cost routine of the annealing: the first Refinable_Count entries of
// config are the parameters. Incremental when the parameters that changed
// since the previous call belong to at most two atoms.
void Combined_Cost(std::span<const float> config, float& cost);
using Cost_Routine = void (*)(std::span<const float>, float&);

void F2_Cost(const reflections::Reflection_List_Type& reflex, float& term);
void F_Cost(const reflections::Reflection_List_Type& reflex, float& term);
void FoFc_Powder_Cost(const reflections::Reflection_List_Type& reflex, float& term);
void Coordination_Cost(float& term);
void Anti_Bump_Cost(const atoms::Atom_List_Type& atoms, float& term);

// ---------------------------------------------------------------------------
// Listings after the annealing
// ---------------------------------------------------------------------------

void Write_Reflection_List(std::ostream& out, const reflections::Reflection_List_Type& reflex,
                           const std::string* radiation = nullptr);
void Write_Observation_List(std::ostream& out, const Observed_Groups_Type& groups,
                            const reflections::Reflection_List_Type& reflex, const std::string* radiation = nullptr);

// Every module datum back to its start value.
void Reset_Cost();

}  // namespace tavelox::cost

#endif
