// Fill, free and look-up routines of the bond-valence tables. A fill keeps the
// storage a table already holds and rewrites every record from the constant
// data (so it also restores a value a caller changed); a free releases it.
// None of them touches the module's error state.
#include <cstddef>

#include "bond_valence/bond_valence.h"
#include "bond_valence/bond_valence_data.h"

namespace tavelox::bond_valence {

std::vector<BV_Species_Entry_Type> BV_Species_Table;
std::vector<BV_Param_Entry_Type> BV_Param_Table;
std::vector<Soft_BV_Type> Soft_BV_Table;
std::vector<BVEL_Param_Entry_Type> BVEL_Param_Table;

namespace {

// Resizing an allocated table to its own size keeps its storage.
template <typename T>
void hold(std::vector<T>& table, std::size_t n) {
  if (table.size() != n) table.resize(n);
}

template <typename T>
void release(std::vector<T>& table) noexcept {
  std::vector<T>().swap(table);
}

// Look-ups of the parameter tables compare the four characters as they stand.
bool same_label(const FixedText<4>& symb, std::string_view label) noexcept {
  return label.size() == 4 && symb.view() == label;
}

template <typename T>
int find_exact(const std::vector<T>& table, std::string_view label) noexcept {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (same_label(table[i].Symb, label)) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

int bv_anion_position(std::string_view label) noexcept {
  if (label.size() != 4) return 0;
  for (std::size_t k = 0; k < BV_Anion_List.size(); ++k)
    if (BV_Anion_List[k] == label) return static_cast<int>(k) + 1;
  return 0;
}

// ------------------------------------------------------------ ion species

void Fill_BV_Species_Table() {
  hold(BV_Species_Table, detail::kSpeciesRows.size());
  for (std::size_t i = 0; i < detail::kSpeciesRows.size(); ++i) {
    const auto& r = detail::kSpeciesRows[i];
    BV_Species_Entry_Type& e = BV_Species_Table[i];
    e.Z = r.z;
    e.Symb = r.symb;
    e.Oxid_State = r.oxid_state;
    e.Main_Oxid_State = r.main_oxid_state;
    e.Mass = r.mass;
    e.Quantum_Number = r.quantum_number;
    e.Group = r.group;
    e.Ion_Class = r.ion_class;
    e.Ion_Radius = r.ion_radius;
    e.Softness = r.softness;
  }
}

void Free_BV_Species_Table() noexcept { release(BV_Species_Table); }

int Find_BV_Species(std::string_view label) noexcept {
  for (std::size_t i = 0; i < BV_Species_Table.size(); ++i)
    if (BV_Species_Table[i].Symb == label) return static_cast<int>(i) + 1;
  return 0;
}

// ------------------------------------------------- classical parameters

void Fill_BV_Param_Table() {
  hold(BV_Param_Table, detail::kParamRows.size());
  for (std::size_t i = 0; i < detail::kParamRows.size(); ++i) {
    const auto& r = detail::kParamRows[i];
    BV_Param_Entry_Type& e = BV_Param_Table[i];
    e.Symb = r.symb;
    e.R0 = r.r0;
    e.B0 = r.b0;
    e.Reference = r.reference;
  }
}

void Free_BV_Param_Table() noexcept { release(BV_Param_Table); }

int bv_param_index(std::string_view label) noexcept { return find_exact(BV_Param_Table, label); }

// ----------------------------------------------------- soft parameters

void Set_Soft_BV_Table() {
  hold(Soft_BV_Table, detail::kSoftRows.size());
  for (std::size_t i = 0; i < detail::kSoftRows.size(); ++i) {
    const auto& r = detail::kSoftRows[i];
    Soft_BV_Type& e = Soft_BV_Table[i];
    e.Symb = r.symb;
    e.R0 = r.r0;
    e.B0 = r.b0;
    e.Nc = r.nc;
    e.Rcut = r.rcut;
    e.Reference = r.reference;
  }
}

void Free_SoftBV_Param_Table() noexcept { release(Soft_BV_Table); }

int soft_bv_index(std::string_view label) noexcept { return find_exact(Soft_BV_Table, label); }

// ------------------------------------------- energy-landscape parameters

void Fill_BVEL_Param_Table() {
  hold(BVEL_Param_Table, detail::kBVELRows.size());
  for (std::size_t i = 0; i < detail::kBVELRows.size(); ++i) {
    const auto& r = detail::kBVELRows[i];
    BVEL_Param_Entry_Type& e = BVEL_Param_Table[i];
    e.Species = r.species;
    e.Nc = r.nc;
    e.R0 = r.r0;
    e.Rcut = r.rcut;
    e.D0 = r.d0;
    e.Rmin = r.rmin;
    e.Alpha = r.alpha;
    e.Reference = r.reference;
  }
}

void Free_BVEL_Param_Table() noexcept { release(BVEL_Param_Table); }

int bvel_param_index(std::string_view label) noexcept {
  if (label.size() != 4) return 0;
  // The species table names the ammonium ion "NH+1"; its row carries the
  // formula "NH4+1", which no four-character label could reach otherwise.
  if (label == "NH+1") label = "NH4+1";
  for (std::size_t i = 0; i < BVEL_Param_Table.size(); ++i)
    if (BVEL_Param_Table[i].Species == label) return static_cast<int>(i) + 1;
  return 0;
}

// ------------------------------------------------------------ module state

void Reset_Bond_Valence() noexcept {
  Free_BV_Species_Table();
  Free_BV_Param_Table();
  Free_SoftBV_Param_Table();
  Free_BVEL_Param_Table();
  BV_Pair_Tables = {};
  BVEL_Pair_Tables = {};
  Clear_Error_BVS();
}

}  // namespace tavelox::bond_valence
