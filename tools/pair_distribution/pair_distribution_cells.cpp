// Pairolin's cell atoms (orbits of the asymmetric atoms, repeated over the
// super-cell, with U' = R U R^T in fractional axes), the pair kinds with
// their weights b_j b_k / <b>^2, the per-point arrays of a pattern and the
// reset of the job. Labels of cell atoms: asymmetric label + "_kkk_t1t2t3".
#include <algorithm>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry_sites.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace tools::pair_distribution {

namespace {

namespace tx = tavelox::textio;
namespace sio = tavelox::structure_io;

using U6 = std::array<float, 6>;

// The six values are ordered 11, 22, 33, 12, 13, 23; rotated returns them in the same order.
Mat3<double> tensor_of(const U6& u) {
  return {{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
}

// Forms R U R^T with the integer rotation of a symmetry operator. With R = diag(-1, 1, 1), U12 and
// U13 change sign and the other four values stay.
U6 rotated(const U6& u, const Mat3<int>& r) {
  const Mat3<double> t = tensor_of(u);
  Mat3<double> out{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t l = 0; l < 3; ++l) s += r[i][k] * t[k][l] * r[j][l];
      out[i][j] = s;
    }
  // R U R^T of a symmetric tensor is symmetric, so the upper triangle holds it all.
  return {static_cast<float>(out[0][0]), static_cast<float>(out[1][1]), static_cast<float>(out[2][2]),
          static_cast<float>(out[0][1]), static_cast<float>(out[0][2]), static_cast<float>(out[1][2])};
}

// Translation (0, 1, 2) gives "_000102". Generator_Of_Cell_Atom finds its two underscores by
// position, so the width of this part must not change alone.
std::string cell_suffix(int t1, int t2, int t3) {
  return "_" + tx::fmt_i(t1, 2, 2) + tx::fmt_i(t2, 2, 2) + tx::fmt_i(t3, 2, 2);
}

// One atom of the single cell before replication. The label already ends in the image number, and
// the position is still in fractions of the small cell.
struct Working_Atom {
  std::string label;
  Atom_Type atom;  // symbols, kinds, B, occupancy, position, U'
  // One-based number into the space group's Ops; 0 when none was given.
  int op = 0;
  // Zero-based index into the asymmetric list, or -1 when only the label can tell.
  int generator = 0;
};

// The super-cell step over the atoms of one cell.
void replicate(const std::vector<Working_Atom>& work, const std::array<int, 3>& s, Atom_List_Type& out) {
  PDF_Job_Data_Type& job = PDF_Job_Data;
  // A super-cell count of zero or less makes the total 0, and the loops below then add nothing
  // either.
  const long long total = static_cast<long long>(work.size()) * std::max(0, s[0]) * std::max(0, s[1]) * std::max(0, s[2]);
  out = {};
  tavelox::atoms::Allocate_Atom_List(static_cast<int>(total), out);
  // These three job lists run parallel to out.Atom and are replaced on each call, so they describe
  // only the phase replicated last.
  job.Cell_Atom_Operators.assign(static_cast<std::size_t>(total), 0);
  job.Last_Cell_Labels.assign(static_cast<std::size_t>(total), "");
  job.Last_Cell_Generators.assign(static_cast<std::size_t>(total), -1);
  // The atoms of one cell run fastest, then t3, t2 and t1, so each cell's atoms stay together in
  // the order of work.
  std::size_t c = 0;
  const float r1 = 1.0f / static_cast<float>(std::max(1, s[0]));
  const float r2 = 1.0f / static_cast<float>(std::max(1, s[1]));
  const float r3 = 1.0f / static_cast<float>(std::max(1, s[2]));
  for (int t1 = 0; t1 < s[0]; ++t1)
    for (int t2 = 0; t2 < s[1]; ++t2)
      for (int t3 = 0; t3 < s[2]; ++t3)
        for (const Working_Atom& w : work) {
          Atom_Type& a = out.Atom[c];
          const std::string label = w.label + cell_suffix(t1, t2, t3);
          a.Lab = label;
          a.Chem_Symb = w.atom.Chem_Symb;
          a.Sfac_Symb = w.atom.Sfac_Symb;
          a.ThType = w.atom.ThType;
          a.Utype = w.atom.Utype;
          a.Biso = w.atom.Biso;
          a.Occ = w.atom.Occ;
          // Copied unscaled: U on the reciprocal axes has the same numbers for the cell and its
          // super-cell.
          a.U = w.atom.U;
          // Fractions of the small cell become fractions of the super-cell: x = 0.25 in cell t1 =
          // 1 of 2 gives (1 + 0.25) / 2 = 0.625.
          a.X = {(static_cast<float>(t1) + w.atom.X[0]) * r1, (static_cast<float>(t2) + w.atom.X[1]) * r2,
                 (static_cast<float>(t3) + w.atom.X[2]) * r3};
          // Each entry is a single site, since the orbit and the translations are already written
          // out.
          a.Mult = 1;
          job.Cell_Atom_Operators[c] = w.op;
          job.Last_Cell_Labels[c] = label;
          job.Last_Cell_Generators[c] = w.generator;
          ++c;
        }
  out.Num_Atoms = static_cast<int>(c);
}

}  // namespace

void Reset_PDF_Job() {
  PDF_Job_Data = {};
  Work_Pattern = {};
  Work_Scattering = {};
  Work_Phase = {};
  Work_Cell_Atoms = {};
  Work_Asym_Atoms = {};
  Work_Cell = {};
  Pairs_PDF = {};
  Lattice_Translations.clear();
  Num_Translations = 0;
  Last_Gauss_Size = 0;
  New_Input_Unit = 2;
  // With no clock set, CPU_Seconds goes back to the process time.
  Set_CPU_Clock(nullptr);
  Clear_Error_PDF_Text();
}

void Allocate_PDF_Pattern(PDF_Pattern& pattern, int npts) {
  // A negative npts keeps the size already stored in the pattern.
  if (npts >= 0) pattern.Npts = npts;
  // With no points the arrays keep their former contents although Npts may now be 0.
  if (pattern.Npts < 1) {
    tx::write_record(PDF_Job_Data.Console_Unit, "    Attempt to allocate PDF_Pattern with 0-dimension ");
    return;
  }
  const std::size_t n = static_cast<std::size_t>(pattern.Npts);
  // Observed values and R_Values are zeroed as well, so they have to be filled after this call, as
  // Set_PDF_Range does with the radii.
  pattern.G_Obs.assign(n, 0.0f);
  pattern.G_Calc.assign(n, 0.0f);
  pattern.R_Values.assign(n, 0.0f);
  pattern.Sigma.assign(n, 0.0f);
}

// Expands each asymmetric atom into its orbit in one cell, turns U with the operator that made
// each image, then lets replicate fill the super-cell. A multiplicity below 1 gives an empty list.
void Generate_Cell_Atoms(const Atom_List_Type& asym, const SpaceGroup_Type& spg, const PDF_Phase_Type& phase,
                         Atom_List_Type& cell_atoms) {
  const int m = spg.Multiplicity;
  std::vector<Working_Atom> work;
  std::vector<Vec3<float>> orbit(static_cast<std::size_t>(std::max(192, m)));
  std::vector<int> ops(orbit.size(), 0);
  const std::size_t n = std::min(asym.Atom.size(), static_cast<std::size_t>(std::max(0, asym.Num_Atoms)));
  for (std::size_t j = 0; j < n && m > 0; ++j) {
    const Atom_Type& a = asym.Atom[j];
    const float site = static_cast<float>(a.Mult) / static_cast<float>(m);
    // The file's occupancy includes the site's share of the general position. With Mult 2 in a
    // group of 12 and Occ 0.1667, site is 0.1667 and the image gets 1.0. Mult must count the sites
    // of one small cell here.
    const float occ = site > 0.0f ? a.Occ / site : a.Occ;
    int count = 0;
    // The images compared at the site multiplicities' tolerance: files give
    // positions to four decimals (0.3333 for 1/3), whose images differ by a
    // few 1e-4, and at the default 1e-5 a site on 2b of P 63 m c counted
    // three times over (its occupancy above is scaled by its multiplicity).
    {
      const tavelox::maths::Tolerance_Scope site_tolerance(tavelox::symmetry::kSiteTolerance);
      tavelox::symmetry::Orbit_Of_Point(a.X, spg, count, orbit, ops, false, true);
    }
    const std::string base(a.Lab.trimmed());
    for (int k = 0; k < count; ++k) {
      const std::size_t e = static_cast<std::size_t>(k);
      const int op = ops[e];
      Working_Atom w;
      w.label = base + "_" + tx::fmt_i(k + 1, 3, 3);
      w.atom.Chem_Symb = a.Chem_Symb;
      w.atom.Sfac_Symb = a.Sfac_Symb;
      w.atom.ThType = a.ThType;
      w.atom.Utype = a.Utype;
      w.atom.Biso = a.Biso;
      w.atom.Occ = occ;
      w.atom.X = orbit[e];
      // Operators count from 1, so 0 and 1 both select the first; a number beyond the list leaves
      // U unrotated.
      const std::size_t opi = static_cast<std::size_t>(std::max(1, op) - 1);
      w.atom.U = opi < spg.Ops.size() ? rotated(a.U, spg.Ops[opi].Rot) : a.U;
      w.op = op;
      w.generator = static_cast<int>(j);
      work.push_back(std::move(w));
    }
  }
  replicate(work, phase.Supercell, cell_atoms);
}

// Takes one cell's atoms ready made: occupancies, positions and U are used as given, with no site
// scaling or rotation, unlike Generate_Cell_Atoms.
void Build_Supercell_Atoms(const Supercell_Input& input, int n, const PDF_Phase_Type& phase, Atom_List_Type& atoms) {
  std::vector<Working_Atom> work;
  // A column shorter than n is filled up with blanks or zeros instead of being read past its end.
  const auto at = [](auto span, std::size_t u, auto fallback) { return u < span.size() ? span[u] : fallback; };
  for (std::size_t u = 0; u < static_cast<std::size_t>(std::max(0, n)); ++u) {
    Working_Atom w;
    // Trailing blanks would otherwise stand between the image number and the cell suffix and shift
    // the underscores that Generator_Of_Cell_Atom tests.
    w.label = std::string(tx::trim_right(at(input.labels, u, std::string())));
    w.atom.Chem_Symb = at(input.chem_symbols, u, std::string());
    w.atom.Sfac_Symb = at(input.sfac_symbols, u, std::string());
    w.atom.ThType = at(input.th_types, u, std::string());
    w.atom.Occ = at(input.occupancies, u, 0.0f);
    w.atom.X = at(input.positions, u, Vec3<float>{});
    w.atom.Biso = at(input.biso, u, 0.0f);
    w.atom.U = at(input.u_values, u, U6{});
    w.op = at(input.operators, u, 0);
    // No asymmetric list is at hand here, so the generator is left to be found from the label.
    w.generator = -1;
    work.push_back(std::move(w));
  }
  replicate(work, phase.Supercell, atoms);
}

// Cuts the fixed-length suffix off the end, so a base label may hold underscores itself:
// "O_1_003_000100" gives "O_1". Among equal asymmetric labels the first is returned, and -1 means
// no match.
int Generator_Of_Cell_Atom(std::string_view cell_label, const Atom_List_Type& asym) {
  const std::string_view label = tx::trim_right(cell_label);
  // At least one character must remain for the base label.
  if (label.size() <= kCellLabelSuffix) return -1;
  const std::string_view suffix = label.substr(label.size() - kCellLabelSuffix);
  if (suffix[0] != '_' || suffix[4] != '_') return -1;
  const std::string_view base = label.substr(0, label.size() - kCellLabelSuffix);
  for (std::size_t j = 0; j < asym.Atom.size(); ++j)
    if (tx::equal_padded(asym.Atom[j].Lab.trimmed(), base)) return static_cast<int>(j);
  return -1;
}

// Gives every unordered pair of asymmetric atoms a kind number and a weight, per pattern and
// phase. Avg_Scatt must be set beforehand. On an error it returns at once, leaving the remaining
// tables unfilled.
void Set_PDF_Scattering(bool& ok) {
  ok = true;
  PDF_Job_Data_Type& job = PDF_Job_Data;
  const std::size_t npat = static_cast<std::size_t>(std::max(0, job.Num_Patterns));
  const std::size_t nph = static_cast<std::size_t>(std::max(0, job.Num_Phases));
  job.Phase_Scattering.assign(npat, std::vector<Phase_Scattering_Type>(nph));
  for (std::size_t p = 0; p < npat && p < job.Pdf_Patterns.size(); ++p) {
    const int kind = job.Pdf_Patterns[p].Job_Type;
    if (kind != 0 && kind != 1) {
      tavelox::set_error(sio::FileFormats_Error, sio::FileFormats_Error_Text, "Don't understand the radiation type");
      ok = false;
      return;
    }
    for (std::size_t i = 0; i < nph && i < job.Phase_Atoms.size() && i < job.Pdf_Phases.size(); ++i) {
      const Atom_List_Type& atoms = job.Phase_Atoms[i];
      const PDF_Phase_Type& ph = job.Pdf_Phases[i];
      Phase_Scattering_Type& sc = job.Phase_Scattering[p][i];
      const std::size_t n = atoms.Atom.size();
      // Each atom also pairs with itself: 3 atoms give 3 * 4 / 2 = 6 kinds.
      const std::size_t pairs = n * (n + 1) / 2;
      sc.Pair_B.assign(pairs, {0.0f, 0.0f});
      sc.Pair_Work.assign(pairs, {});
      sc.Pair_Weights.assign(pairs, 0.0f);
      sc.Pair_Names.assign(pairs, {});
      // 0 marks a pair not yet numbered; Compute_Phase_PDF skips such kinds.
      sc.Pair_Index.assign(n, std::vector<int>(n, 0));
      std::vector<float> b(n, 0.0f);
      for (std::size_t j = 0; j < n; ++j) {
        std::string chem(2, ' ');
        int z = 0;
        tavelox::chemtables::Chem_Symbol_From_Label(atoms.Atom[j].Chem_Symb.view(), chem, &z);
        // Job type 0 weights by atomic number, type 1 by Fermi length, as Scattering_Weight does.
        b[j] = kind == 0 ? static_cast<float>(z) : tavelox::chemtables::Lookup_Fermi_Length(chem);
      }
      // A missing mean counts as 0 and is refused below, because the weights divide by it twice.
      const float avg = p < ph.Avg_Scatt.size() ? ph.Avg_Scatt[p] : 0.0f;
      if (!(avg != 0.0f)) {
        tavelox::set_error(sio::FileFormats_Error, sio::FileFormats_Error_Text, "Phase ", static_cast<int>(i + 1),
                           " has no mean scattering power for pattern ", static_cast<int>(p + 1),
                           ": its pairs cannot be weighted");
        ok = false;
        return;
      }
      int c = 0;
      for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < n; ++k) {
          // Already numbered from the other side. For 3 atoms the first row takes kinds 1 to 3,
          // the second 4 and 5, the third 6.
          if (sc.Pair_Index[j][k] >= 1) continue;
          ++c;
          sc.Pair_Index[j][k] = c;
          // Both orders must give the same kind, since the pair sum looks it up as [generator of
          // the cell atom][asymmetric atom].
          sc.Pair_Index[k][j] = c;
          const std::size_t e = static_cast<std::size_t>(c - 1);
          sc.Pair_Names[e] = std::string(atoms.Atom[j].Lab.trimmed()) + "-" + std::string(atoms.Atom[k].Lab.trimmed());
          sc.Pair_B[e] = {b[j], b[k]};
          // With b of 8 and 22 and a mean of 10 the weight is 176 / 100 = 1.76.
          sc.Pair_Weights[e] = b[j] * b[k] / avg / avg;
        }
    }
  }
}

}  // namespace tools::pair_distribution
