// Calculation set-up of `supercell`: atom list or random supercell in P 1,
// reflections up to Smax and their powder structure factors. The supercell
// atoms carry Occ 1: each stands for one atom of one cell, so the input's
// fractional occupancies are not carried over (the report says so).
#include "powder_pattern/powder_supercell.h"

#include <chrono>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_sites.h"
#include "structure_factors/sfac.h"

namespace tavelox::powder_pattern {
namespace {

constexpr int kMaxOrbit = 192;

std::uint64_t clock_seed() {
  return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

int Generate_Supercell_Atoms(std::span<const textio::FixedText<4>> symbols, std::span<const Vec3<float>> positions,
                             std::span<const float> biso, const std::array<int, 3>& n_cells,
                             const std::array<float, 3>& half_box, atoms::Atom_List_Type& list, std::uint64_t seed) {
  const std::size_t n = std::min({symbols.size(), positions.size(), biso.size()});
  const long long total = static_cast<long long>(n_cells[0]) * n_cells[1] * n_cells[2] * static_cast<long long>(n);
  // A count an atom list cannot hold leaves it empty: cut to an int it could
  // wrap to a small count of atoms never filled.
  if (total > atoms::kMax_Atom_List) {
    atoms::Allocate_Atom_List(0, list);
    return 0;
  }
  atoms::Allocate_Atom_List(static_cast<int>(total), list);
  if (static_cast<long long>(list.Atom.size()) < total) {
    list.Num_Atoms = 0;
    return 0;
  }
  const Vec3<float> inv{1.0f / static_cast<float>(n_cells[0]), 1.0f / static_cast<float>(n_cells[1]),
                        1.0f / static_cast<float>(n_cells[2])};
  std::mt19937_64 gen(seed);
  // Open interval (0, 1) as the generator's contract says.
  std::uniform_real_distribution<float> uniform(std::nextafter(0.0f, 1.0f), 1.0f);
  const textio::Format label_format = textio::Format::parse("(a,3i2.2)");
  int counter = 0;
  for (int i = 0; i < n_cells[0]; ++i) {
    for (int j = 0; j < n_cells[1]; ++j) {
      for (int k = 0; k < n_cells[2]; ++k) {
        const Vec3<float> t{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
        for (std::size_t l = 0; l < n; ++l) {
          const float r1 = uniform(gen);
          const float r2 = uniform(gen);
          const float r3 = uniform(gen);
          const Vec3<float> d{(2.0f * r1 - 1.0f) * half_box[0], (2.0f * r2 - 1.0f) * half_box[1],
                              (2.0f * r3 - 1.0f) * half_box[2]};
          atoms::Atom_Type& at = list.Atom[static_cast<std::size_t>(counter)];
          ++counter;
          const std::string sym(symbols[l].trimmed());
          at.Lab = textio::write(label_format, {sym + "_", i, j, k});
          at.Chem_Symb = sym;
          at.Sfac_Symb = sym;
          for (int c = 0; c < 3; ++c) {
            const std::size_t cc = static_cast<std::size_t>(c);
            at.X[cc] = (t[cc] + d[cc] + positions[l][cc]) * inv[cc];
          }
          at.Occ = 1.0f;
          at.Biso = biso[l];
        }
      }
    }
  }
  list.Num_Atoms = counter;
  return counter;
}

bool Calculate_Structure(Powder_Job& job, Powder_Calculation& calc, std::string& message,
                         std::optional<std::uint64_t> seed) {
  message.clear();
  calc = Powder_Calculation{};
  if (job.Spg.Multiplicity <= 0 || job.Spg.Ops.empty()) {
    message = "The space group '" + std::string(job.Spg_Symbol.trimmed().empty() ? job.Spg.HM_Symbol.trimmed()
                                                                               : job.Spg_Symbol.trimmed()) +
              "' could not be set up: nothing calculated!";
    return false;
  }
  // A wavelength of zero or below (or none) leaves no sin(theta)/lambda
  // limit: the pattern would come out flat, as if calculated.
  if (!(job.PPC.Lambda > 0.0f) || !std::isfinite(job.PPC.Lambda) || !std::isfinite(job.PPC.Smax)) {
    message = "The wavelength must be a positive number: nothing calculated!";
    return false;
  }
  // Nor do crystallite sizes of zero or below (infinite size widths).
  if (!Sizes_Give_Finite_Widths(job.PPC, message)) return false;
  // Nor does a cell that is none (an edge of zero or below, angles that
  // close no cell): it gives no reflection, and a flat pattern.
  {
    const auto& abc = job.Cell.Cell_Lengths;
    bool edges = true;
    for (float x : abc) edges = edges && x > 0.0f && std::isfinite(x);
    cell::Cell_Type check;
    cell::Clear_Error_Cell();
    if (edges) cell::Set_Unit_Cell(abc, job.Cell.Cell_Angles, check);
    if (!edges || cell::Cell_Error || !(check.Cell_Volume > 0.0f)) {
      message = "The cell parameters do not give a unit cell: nothing calculated!";
      return false;
    }
  }
  const std::string ff_code = job.PPC.Job == 1 ? "NUC" : "XRA";
  const std::string rad = job.PPC.Job == 1 ? "N" : "X";
  const int nin = std::min(job.Atoms.Num_Atoms, static_cast<int>(job.Atoms.Atom.size()));
  if (nin <= 0) {
    message = "No atoms was defined!";
    return false;
  }
  int count = 0;
  if (!job.Supercell) {
    atoms::Clear_Error_Atoms();
    atoms::Allocate_Atom_List(nin, calc.Atoms);
    if (atoms::Atoms_Error || static_cast<int>(calc.Atoms.Atom.size()) < nin) {
      message = "Error allocating the atom list";
      return false;
    }
    for (int i = 0; i < nin; ++i) calc.Atoms.Atom[static_cast<std::size_t>(i)] = job.Atoms.Atom[static_cast<std::size_t>(i)];
    calc.Atoms.Num_Atoms = nin;
    calc.Cell = job.Cell;
    calc.Spg = job.Spg;
    // The estimate with the multiplicity 2 x reduced operators counts only
    // general reflections: for P m -3 m to Smax 0.619 it gives 20 where 23
    // exist, and the list would be cut short. The full-sphere count bounds
    // the unique reflections of any group.
    const int est = reflections::Estimate_Num_Reflections(job.PPC.Smax, job.Cell.Cell_Volume);
    count = est;  // the capacity in, the number listed out
    reflections::Unique_Reflection_List(calc.Cell, calc.Spg, true, 0.0f, job.PPC.Smax, "s", count, calc.Refl);
    if (reflections::Reflections_Error) {
      message = std::string(reflections::Reflections_Error_Text.trimmed());
      return false;
    }
  } else {
    // A size of zero or below gives no atoms; the dialog's columns end at 200.
    for (int n : job.N) {
      if (n < 1 || n > kMaxSupercellCells) {
        message = "The SuperCell dimensions N1, N2, N3 must be 1 to 200: nothing calculated!";
        return false;
      }
    }
    const float half = 0.5f * job.Box_Side;
    const auto& abc = job.Cell.Cell_Lengths;
    calc.Half_Box = {half / abc[0], half / abc[1], half / abc[2]};
    cell::Set_Unit_Cell({static_cast<float>(job.N[0]) * abc[0], static_cast<float>(job.N[1]) * abc[1],
                         static_cast<float>(job.N[2]) * abc[2]},
                        job.Cell.Cell_Angles, calc.Cell);
    std::vector<textio::FixedText<4>> symbols;
    std::vector<Vec3<float>> positions;
    std::vector<float> biso;
    const std::size_t m = static_cast<std::size_t>(nin) * static_cast<std::size_t>(job.Spg.Multiplicity);
    symbols.reserve(m);
    positions.reserve(m);
    biso.reserve(m);
    std::vector<Vec3<float>> orbit(kMaxOrbit);
    // Files give positions to four decimals (0.3333 for 1/3): the images of
    // a special site then differ by a few 1e-4, and at the default 1e-5 one
    // Zn on 2b of P 63 m c would become three. They are compared at the
    // site multiplicities' tolerance; the caller's comes back after.
    {
      const maths::Tolerance_Scope site_tolerance(symmetry::kSiteTolerance);
      for (int i = 0; i < nin; ++i) {
        const atoms::Atom_Type& at = job.Atoms.Atom[static_cast<std::size_t>(i)];
        int n = 0;
        symmetry::Orbit_Of_Point(at.X, job.Spg, n, orbit);
        for (int o = 0; o < n && o < kMaxOrbit; ++o) {
          symbols.emplace_back(at.Chem_Symb.trimmed());
          positions.push_back(orbit[static_cast<std::size_t>(o)]);
          biso.push_back(at.Biso);
        }
      }
    }
    calc.Num_Expanded = static_cast<int>(positions.size());
    symmetry::Clear_Error_Symmetry();
    symmetry::Set_SpaceGroup("P 1", calc.Spg);
    if (symmetry::Symmetry_Error || calc.Spg.Multiplicity <= 0) {
      message = std::string(symmetry::Symmetry_Error_Text.trimmed());
      return false;
    }
    Generate_Supercell_Atoms(symbols, positions, biso, job.N, calc.Half_Box, calc.Atoms,
                             seed ? *seed : clock_seed());
    if (calc.Atoms.Num_Atoms <= 0) {
      message = "Error allocating the atom list";
      return false;
    }
    const int est = reflections::Estimate_Num_Reflections(job.PPC.Smax, calc.Cell.Cell_Volume, std::nullopt, 1);
    count = est;  // the capacity in, the number listed out
    reflections::Unique_Reflection_List(calc.Cell, calc.Spg, true, 0.0f, job.PPC.Smax, "s", count, calc.Refl);
    // A list the library refused or cut short would make a pattern of part
    // of the reflections, shown as if calculated.
    if (reflections::Reflections_Error) {
      message = std::string(reflections::Reflections_Error_Text.trimmed());
      return false;
    }
  }

  structure_factors::Clear_Error_Sfac();
  if (job.PPC.Job == 1) {
    structure_factors::Set_Form_Factor_Tables(calc.Atoms, ff_code);
  } else {
    structure_factors::Set_Form_Factor_Tables(calc.Atoms, ff_code, job.PPC.Lambda);
  }
  if (structure_factors::Sfac_Error) {
    message = std::string(structure_factors::Sfac_Error_Text.trimmed());
    return false;
  }
  const int nref = std::min(calc.Refl.NRef, static_cast<int>(calc.Refl.Ref.size()));
  for (int r = 0; r < nref; ++r) {
    reflections::Reflection_Type& rf = calc.Refl.Ref[static_cast<std::size_t>(r)];
    float sf2 = 0.0f;
    std::complex<float> F{};
    structure_factors::Compute_SF_Of_Reflection("P", rad, rf.H, rf.S * rf.S, calc.Atoms, calc.Spg, sf2, {}, &F);
    rf.Fc = std::sqrt(sf2);
    rf.A = F.real();
    rf.B = F.imag();
    rf.Phase = static_cast<float>(57.29577951308232 * std::atan2(static_cast<double>(rf.B), static_cast<double>(rf.A)));
  }
  if (structure_factors::Sfac_Error) {
    message = std::string(structure_factors::Sfac_Error_Text.trimmed());
    return false;
  }
  job.PPC.Scale = calc.Cell.Recip_Volume;
  return true;
}

}  // namespace tavelox::powder_pattern
