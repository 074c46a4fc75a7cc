// The bond-valence atom configuration: sizing it from an atom list, deriving
// the occupation weights, the species labels ("FE+3", "O-2 ": symbol in
// capitals, sign, one digit), their radii and each atom's species index, and
// the valence of a single bond. Errors go to BVS_Error / BVS_Error_Text.
#include <cmath>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "foundations/core_ascii.h"
#include "foundations/core_intrinsics.h"
#include "scattering/chemtables.h"

namespace tavelox::bond_valence {

namespace {

constexpr float kSmallRadius = 0.01f;
constexpr float kCationFallbackRadius = 0.8f;
constexpr float kSoftFallbackRadius = 1.0f;
constexpr int kMaxChargeDigit = 9;  // the label holds the charge as one digit

// One atom's species: the label and the two parts the radius rules use.
struct Atom_Species {
  FixedText<4> label;
  std::string symbol;  // one or two capitals
  int charge = 0;
};

// The chemical symbol in capitals with its blanks closed up ("fe" -> "FE",
// " O" -> "O"); empty when it is not one or two letters.
std::string symbol_of(const atoms::Atom_Type& atom) {
  std::string s;
  for (const char c : atom.Chem_Symb.view()) {
    if (c == ' ') continue;
    if (!is_alpha_ascii(c)) return {};
    s.push_back(upper_ascii(c));
  }
  return s;
}

// The species of one atom, or false with the error state set.
bool atom_species(const atoms::Atom_Type& atom, Atom_Species& out) {
  const int q = nint(atom.Charge);
  if (q == 0) {
    set_error(BVS_Error, BVS_Error_Text, " The Atom ", atom.Lab.view(), "has not charge");
    return false;
  }
  if (q < -kMaxChargeDigit || q > kMaxChargeDigit) {
    set_error(BVS_Error, BVS_Error_Text, " The Atom ", atom.Lab.view(), "has a charge outside -9..+9: ", q);
    return false;
  }
  out.symbol = symbol_of(atom);
  if (out.symbol.empty()) {
    set_error(BVS_Error, BVS_Error_Text, " The Atom ", atom.Lab.view(),
              "has not a chemical symbol of one or two letters: \"", atom.Chem_Symb.view(), "\"");
    return false;
  }
  out.charge = q;
  std::string label = out.symbol;
  label.push_back(q > 0 ? '+' : '-');
  label.push_back(static_cast<char>('0' + (q > 0 ? q : -q)));
  out.label = label;
  return true;
}

int species_index(const std::vector<FixedText<4>>& species, const FixedText<4>& label) noexcept {
  for (std::size_t j = 0; j < species.size(); ++j)
    if (species[j].view() == label.view()) return static_cast<int>(j) + 1;
  return 0;
}

}  // namespace

void Init_Atom_Conf_List(const atoms::Atom_List_Type& A, BV_Atom_Config_Type& Conf) {
  int n = A.Num_Atoms;
  if (n > atoms::kMax_Atom_List) {
    set_error(BVS_Error, BVS_Error_Text, " Init_Atom_Conf_List: the atom list holds too many atoms: ", n);
    n = 0;
  }
  if (n < 0) n = 0;
  Conf.Natoms = n;
  Conf.N_Species = 0;
  Conf.N_Anions = 0;
  Conf.N_Cations = 0;
  Conf.Tol = 20.0f;
  Conf.N_Atoms_UCell = 0.0f;
  // Sized to the count every time: an array left by a smaller list would be
  // read past its end by every later step.
  Conf.Atom.assign(static_cast<std::size_t>(n), atoms::Atom_Type{});
  for (auto& atom : Conf.Atom) atoms::Init_Atom_Record(atom);
}

void Species_On_Conf_List(BV_Atom_Config_Type& Conf, std::optional<int> Mult_Gen, std::optional<float> Tol,
                          bool Use_Covalent, bool Use_Soft_Radius) {
  if (Conf.Natoms <= 0) return;
  if (static_cast<std::size_t>(Conf.Natoms) > Conf.Atom.size()) {
    set_error(BVS_Error, BVS_Error_Text, " The configuration holds ", static_cast<long long>(Conf.Atom.size()),
              " atom records for Natoms = ", Conf.Natoms, ": set it up with Init_Atom_Conf_List");
    return;
  }
  const auto natoms = static_cast<std::size_t>(Conf.Natoms);
  if (Tol) Conf.Tol = *Tol;

  // Occupation weights. With the general multiplicity the atom list holds
  // Occ as occupancy * Mult / Mult_Gen (0.5 on a site of multiplicity 4 in a
  // group of order 8 is a full site), so the weight is Occ * Mult_Gen / Mult.
  if (Mult_Gen) {
    if (*Mult_Gen <= 0) {
      set_error(BVS_Error, BVS_Error_Text, " The general multiplicity (Mult_Gen) is not above 0: ", *Mult_Gen);
      return;
    }
    for (std::size_t i = 0; i < natoms; ++i) {
      const auto& atom = Conf.Atom[i];
      if (atom.Mult <= 0) {
        set_error(BVS_Error, BVS_Error_Text, " The Atom ", atom.Lab.view(),
                  "has a multiplicity not above 0: ", atom.Mult);
        return;
      }
    }
  }
  float n_ucell = 0.0f;
  for (std::size_t i = 0; i < natoms; ++i) {
    auto& atom = Conf.Atom[i];
    float f = 1.0f;
    if (Mult_Gen) f = static_cast<float>(*Mult_Gen) / static_cast<float>(atom.Mult);
    atom.Var_Free[0] = atom.Occ * f;
    atom.Var_Free[1] = atom.Occ_Std * f;
    n_ucell += atom.Var_Free[0] * static_cast<float>(atom.Mult);
  }
  Conf.N_Atoms_UCell = n_ucell;
  if (!(n_ucell > 0.0f)) {
    set_error(BVS_Error, BVS_Error_Text,
              " The number of atoms in the unit cell (N_Atoms_UCell) is not above 0: check Occ and Mult");
    return;
  }

  if (Use_Soft_Radius && BV_Species_Table.empty()) Fill_BV_Species_Table();

  // Species of every atom; the label sets keep the cations and the anions in
  // ascending character order.
  std::vector<Atom_Species> per_atom(natoms);
  std::set<std::string> cations;
  std::set<std::string> anions;
  for (std::size_t i = 0; i < natoms; ++i) {
    const auto& atom = Conf.Atom[i];
    Atom_Species& s = per_atom[i];
    if (!atom_species(atom, s)) return;
    if (s.charge < 0 && !Use_Covalent && bv_anion_position(s.label.view()) == 0) {
      set_error(BVS_Error, BVS_Error_Text, " The anion ", s.label.trimmed(), " of the Atom ", atom.Lab.trimmed(),
                " is not on the internal list: it has no ionic radius");
      return;
    }
    (s.charge > 0 ? cations : anions).insert(s.label.str());
  }

  Conf.N_Cations = static_cast<int>(cations.size());
  Conf.N_Anions = static_cast<int>(anions.size());
  Conf.N_Species = Conf.N_Cations + Conf.N_Anions;
  Conf.Species.clear();
  Conf.Species.reserve(cations.size() + anions.size());
  for (const auto& l : cations) Conf.Species.emplace_back(l);
  for (const auto& l : anions) Conf.Species.emplace_back(l);
  Conf.Radius.assign(Conf.Species.size(), 0.0f);

  // Radii. Each species takes the symbol and charge of its first atom.
  std::vector<bool> done(Conf.Species.size(), false);
  for (std::size_t i = 0; i < natoms; ++i) {
    const Atom_Species& s = per_atom[i];
    const int j = species_index(Conf.Species, s.label);
    Conf.Atom[i].Ind_Aux[0] = j;
    const auto k = static_cast<std::size_t>(j - 1);
    if (done[k]) continue;
    done[k] = true;
    float r = 0.0f;
    if (Use_Covalent && Use_Soft_Radius) {
      r = Soft_BV_Radius(s.label.view());
    } else if (Use_Covalent) {
      // A cation by its symbol; an anion by its label, whose non-letter
      // second character counts as a blank ("O-2 " is oxygen).
      r = chemtables::Lookup_Covalent_Radius(s.charge > 0 ? std::string_view(s.symbol) : s.label.view());
    } else if (s.charge > 0) {
      r = chemtables::Lookup_Ionic_Radius(s.symbol, s.charge);
    } else {
      r = BV_Anion_Radii[static_cast<std::size_t>(bv_anion_position(s.label.view()) - 1)];
    }
    if (s.charge > 0 && r < kSmallRadius) r = kCationFallbackRadius;
    Conf.Radius[k] = r;
  }
}

void Deallocate_Atom_Conf_List(BV_Atom_Config_Type& Conf) noexcept {
  std::vector<atoms::Atom_Type>().swap(Conf.Atom);
  Conf.Natoms = 0;
  Conf.N_Species = 0;
  Conf.N_Anions = 0;
  Conf.N_Cations = 0;
}

void Calc_Bond_Valence(float d0, float B0, float d, float Sigma_d, float& S, float& Sigma_S) {
  if (!(B0 > 0.0f)) {
    S = 0.0f;
    Sigma_S = 0.0f;
    set_error(BVS_Error, BVS_Error_Text, " Calc_Bond_Valence: the softness B0 is not above 0");
    return;
  }
  S = std::exp((d0 - d) / B0);
  Sigma_S = S * Sigma_d / B0;
}

float Soft_BV_Radius(std::string_view Label) noexcept {
  const int k = Find_BV_Species(Label);
  if (k == 0) return kSoftFallbackRadius;
  const float r = BV_Species_Table[static_cast<std::size_t>(k - 1)].Ion_Radius;
  return r < kSmallRadius ? kSoftFallbackRadius : r;
}

}  // namespace tavelox::bond_valence
