// Error state of the magnetic-structure module and the default images of its
// records.
#include <iostream>

#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif {

namespace {
// Each thread has its own console target, so redirecting output in one thread leaves the others
// alone. Null stands for std::cout.
thread_local std::ostream* console_stream = nullptr;
}  // namespace

void Clear_Error_Magnetic() noexcept {
  Magnetic_Error = false;
  Magnetic_Error_Text.clear();
}

// Only the members listed here are set; the operator lists and the other members keep their
// contents. Reset_Magnetic_Space_Group is the way to empty those too.
void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& g) noexcept {
  g.BNS_Number.clear();
  g.OG_Number.clear();
  g.BNS_Symbol.clear();
  g.OG_Symbol.clear();
  g.Parent_Symbol.clear();
  g.Trn_From_Parent.clear();
  g.Trn_To_Standard.clear();
  g.Parent_Number = 0;
  g.Multiplicity = 0;
  g.Num_Kv = 0;
  g.Standard_Setting = false;
  g.Cell_Given = false;
  g.Constraints_Given = false;
  g.MCif_Moment_Texts = true;
}

// Assigning a fresh object first takes every member back to its default, including those that
// Init_Magnetic_Space_Group does not touch.
void Reset_Magnetic_Space_Group(Magnetic_Space_Group_Type& g) {
  g = Magnetic_Space_Group_Type{};
  g.MCif_Moment_Texts = false;
  Init_Magnetic_Space_Group(g);
}

void Init_Magnetic_Symmetry(Magnetic_Symmetry_Type& s) noexcept {
  s.Model_Name = "Unnamed Model";
  s.Coeff_Frame = "Crystal_Frame";
  s.BNS_Number.clear();
  s.OG_Number.clear();
  s.BNS_Symbol.clear();
  s.OG_Symbol.clear();
  s.Parent_Symbol.clear();
  s.Mag_Type = 0;
  s.Parent_Number = 0;
  s.Lattice_Letter = "P";
  s.Num_Irreps = 0;
  s.Irrep_Dim = {};
  s.Small_Irrep_Dim = {};
  s.Irrep_Modes_Number = {};
  for (auto& t : s.Irrep_Id) t.clear();
  for (auto& t : s.Irrep_Direction) t.clear();
  for (auto& t : s.Irrep_Action) t.clear();
  s.Num_MagOps = 0;
  s.Centre_Type = 1;
  s.MCentre_Type = 1;
  s.Num_Kv = 0;
  s.Kv = {};
  // One lattice translation, the zero vector, is the smallest valid list: the count includes it,
  // so a primitive lattice has 1 and not 0.
  s.Num_Lat = 1;
  s.Latt_Trans = {};
  s.Num_Ops = 0;
  s.Multiplicity = 0;
  s.Num_BasF = {};
  s.Icomp = {};
  for (auto& b : s.BasF) b = {0.0f, 0.0f};
}

void Reset_Magnetic_Symmetry(Magnetic_Symmetry_Type& s) {
  s = Magnetic_Symmetry_Type{};
  Init_Magnetic_Symmetry(s);
}

// One domain with the identity matrix and population 1 describes a single-domain crystal.
void Init_Magnetic_Domains(Magnetic_Domain_Type& d) noexcept {
  d = Magnetic_Domain_Type{};
  d.Num_Domains = 1;
  d.DMat[0] = Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  d.Pop[0][0] = 1.0f;
}

std::ostream& Magnetic_Console() { return console_stream ? *console_stream : std::cout; }
// The pointer is kept without ownership, so the stream must outlive its use here. Passing null
// goes back to std::cout.
void Set_Magnetic_Console(std::ostream* out) noexcept { console_stream = out; }

void Reset_Magnetic_Cif_State() noexcept {
  Clear_Error_Magnetic();
  console_stream = nullptr;
  Reset_Magnetic_Block_State();
  Last_Magnetic_Designation() = Magnetic_Group_Designation{};
  Induced_Moments_State() = Induced_Moment_State{};
}

}  // namespace tools::magnetic_cif
