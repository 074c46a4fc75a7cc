// The calculator's loaded structure (the one crystal structure of a run, read
// by the atomistics menu and read by the polarisation screen and, once, by the
// geometry menu for its cell) and the reflections, atomistics and chemical-
// information menus with their screens. Charges are in electrons, lengths in
// angstrom; failures of the readers show FileFormats_Error_Text.
#ifndef TOOLS_CALCULATOR_CALCULATOR_STRUCTURE_H
#define TOOLS_CALCULATOR_CALCULATOR_STRUCTURE_H

#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_format.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::calculator {

// ---------------------------------------------------------------------------
// The loaded structure. Only a read that succeeded replaces it (the reader
// works on records of its own first), so a failed read leaves the previous
// structure, its totals and Structure_Loaded as they were.
// ---------------------------------------------------------------------------

inline thread_local cell::Cell_Type Loaded_Cell;
inline thread_local symmetry::SpaceGroup_Type Loaded_SpaceGroup;
inline thread_local atoms::Atom_List_Type Loaded_Atoms;
inline thread_local bool Structure_Loaded = false;
// Sum of Mult x Charge over the atoms with a charge above 0.01, and of
// Mult x |Charge| over all the others (not negative).
inline thread_local float Total_Positive_Charge = 0.0f;
inline thread_local float Total_Negative_Charge = 0.0f;

// The state a run starts with: no structure, totals 0.
void Reset_Loaded_Structure() noexcept;

// Reads a structure file (mode "CIF" or "TVL") into work records and, when the
// reader reports no error, makes it the loaded structure with its totals.
// False with message set to the reader's text otherwise.
bool Load_Structure(std::string_view file_name, std::string_view mode, std::string& message);

// Reads the items in free format from one answer line or, when it holds too
// few values, from further lines; false when a value is not a number or the
// input ends first (the screen then leaves).
bool Read_Free_Format(std::initializer_list<textio::InItem> items);

// ---------------------------------------------------------------------------
// Reflections menu
// ---------------------------------------------------------------------------

void Reflections_Menu();
void Reciprocal_Asym_Unit_Screen();
void Reflection_To_Asym_Unit_Screen();
void Systematic_Absence_Screen();
void Equivalent_Reflections_Screen();
void Unique_Reflections_File_Screen();
void Reflection_Multiplicity_Screen();

// The distinct equivalents of h with their phases, in operator order (the
// first operator that reaches given indices fixes their phase).
struct Hkl_Phase {
  Vec3<int> H{};
  float Phase = 0.0f;
};
std::vector<Hkl_Phase> Equivalents_With_Phases(const Vec3<int>& h, float phase,
                                               const symmetry::SpaceGroup_Type& spg);

// ---------------------------------------------------------------------------
// Atomistics menu
// ---------------------------------------------------------------------------

void Atomistics_Menu();
void Site_Multiplicity_Screen();
void Read_Structure_Screen();
void Show_Structure_Screen();
void Ionic_Polarisation_Screen();

// Angle in degrees between u and v; 0 with a message and a pause when one of
// them is (nearly) zero.
float Angle_Between_Vectors(const Vec3<float>& u, const Vec3<float>& v);

// One point of the symmetrized cell content with its effective charge.
struct Charged_Point {
  Vec3<float> X{};
  float Qeff = 0.0f;
};
// The orbit of x in the group, with every point on a face, an edge or a
// corner spread over its copies that touch the cell (the charge shared out).
std::vector<Charged_Point> Symmetrized_Cell_Points(const Vec3<float>& x, float charge,
                                                   const symmetry::SpaceGroup_Type& spg);

// ---------------------------------------------------------------------------
// Chemical information menu
// ---------------------------------------------------------------------------

void Chemical_Information_Menu();
void Element_Lookup_Screen();

}  // namespace tavelox::calculator

#endif
