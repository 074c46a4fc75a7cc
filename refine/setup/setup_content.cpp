// Content of a phase at set-up: the occupancy normalisation F (the first
// site, or the first two atoms sharing it, taken as fully occupied), the
// site multiplicities, the content mass S in atomic mass units, ATZ = F^2 S
// for the quantitative phase analysis, the chemical content and the density
// rho = 1.66058 S / V (g/cm3 from amu per cell and V in cubic angstroms).
#include <cmath>
#include <string>

#include "crystal/cell.h"
#include "foundations/core_ascii.h"
#include "foundations/maths_state.h"
#include "refine/control/control_atoms.h"
#include "refine/job/job_front_end.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_detail.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry_sites.h"

namespace refine::setup {

namespace sym = tavelox::symmetry;
using namespace detail;

namespace {

Vec3<float> position(const job::Atom_Record& a) {
  return {a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]};
}

// The three absolute coordinate differences are summed and compared with 0.001, so (0.25, 0, 0)
// and (0.2504, 0.0004, 0) share a site with a sum of 0.0008. Lattice translations are not removed:
// x = 0 and x = 1 count as different sites.
bool same_site(const job::Atom_Record& a, const job::Atom_Record& b) {
  return std::fabs(a.P[job::atom_index::kX] - b.P[0]) + std::fabs(a.P[job::atom_index::kY] - b.P[1]) +
             std::fabs(a.P[job::atom_index::kZ] - b.P[2]) <
         0.001f;
}

// The element symbol of the atom's mass: two upper-case characters, a
// second character that is not a letter turned into a blank.
std::string element_symbol(const job::Atom_Record& a) {
  // N_t picks the source text: for 1 the symbol starts at the second character of Species, for 4
  // it is read from Label, otherwise from the start of Species. The chosen text must supply two
  // characters, because s[1] is tested below.
  std::string s;
  if (a.N_t == 1)
    s = str(a.Species.view().substr(1, 2));
  else if (a.N_t == 4)
    s = str(a.Label.view().substr(0, 2));
  else
    s = str(a.Species.view().substr(0, 2));
  // Upper-casing has to precede the letter test, which accepts A to Z alone: "Fe" becomes "FE",
  // and "O1" becomes "O" followed by a blank.
  for (char& c : s) c = tavelox::upper_ascii(c);
  if (!(s[1] >= 'A' && s[1] <= 'Z')) s[1] = ' ';
  return s;
}

}  // namespace

// Fills the per-phase and per-atom tables of the set-up state and returns S and ATZ through the
// references. The listing flag governs the printed records, not the numbers. With M = 8 and a
// first atom of multiplicity 4 and occupation 0.5, the factor is 8 * 0.5 / 4 = 1. A second atom on
// a separate site of multiplicity 8 with occupation 0.5 then gets v = 0.5 and adds 8 * 0.5 = 4
// atoms to the cell.
void Write_Atom_Element_Info(int phase, float& S, float& ATZ, bool listing) {
  Setup_State& st = State();
  const sym::SpaceGroup_Type& spg = codes::Phase_Areas(phase).Space_Group;
  const int off = atom_offset(phase);
  const int nat = atom_count(phase);
  const float M = static_cast<float>(spg.Multiplicity);
  S = 0.0f;
  ATZ = 0.0f;
  if (nat == 0) {
    st.Occupancy_Factor[static_cast<std::size_t>(phase - 1)] = 0.0f;
    return;
  }
  const job::Atom_Record& a1 = job::Atom(off + 1);
  float t = a1.P[4];
  // Two species mixed on the first site count together, so occupations 0.3 and 0.2 give t = 0.5
  // and the pair, not the first atom alone, is scaled to full occupation.
  if (nat >= 2 && same_site(a1, job::Atom(off + 2))) t += job::Atom(off + 2).P[job::atom_index::kOcc];
  const int m1 = sym::Get_Site_Multiplicity(position(a1), spg);
  const float factor = m1 > 0 ? M * t / static_cast<float>(m1) : 0.0f;
  st.Occupancy_Factor[static_cast<std::size_t>(phase - 1)] = factor;
  if (factor == 0.0f && listing) {
    out(kListingUnit, " => WARNING! The first site of phase" + I(phase, 3) +
                          " has no occupancy: the occupations cannot be normalised (content mass 0)");
  }
  for (int i = 1; i <= nat; ++i) {
    const int g = off + i;
    const job::Atom_Record& a = job::Atom(g);
    const int m = sym::Get_Site_Multiplicity(position(a), spg);
    st.Site_Multiplicity[static_cast<std::size_t>(g - 1)] = m;
    // Dividing by m/M removes the site symmetry from the occupation, and dividing by the factor
    // makes the reference site 1. The guard sends a zero factor or multiplicity to 0 instead of a
    // division by zero.
    const float v =
        (factor != 0.0f && m > 0) ? a.P[job::atom_index::kOcc] / (static_cast<float>(m) / M) / factor : 0.0f;
    st.Normalised_Occupation[static_cast<std::size_t>(g - 1)] = v;
    const std::string symbol = element_symbol(a);
    float f = 1.0f;
    if (a.N_t == 4 && !(a.Species == "MULT")) f = a.P[(job::atom_index::kFormFactorFirst + 1)];
    const float weight = tavelox::chemtables::Lookup_Atomic_Weight(symbol);
    const float mass = f * weight;
    // The product m * v is the number of these atoms in the cell. An element with no tabulated
    // weight adds nothing to S, hence the warning below.
    S += static_cast<float>(m) * v * mass;
    if (listing) {
      out(kListingUnit, "      -> Atom: " + a.Species.str() + ",  Chemical element: " + symbol +
                            "  Atomic Mass: " + F(mass, 10, 4));
      if (weight == 0.0f)
        out(kListingUnit, " => WARNING! The chemical element " + str(trim(symbol)) + " of atom " +
                              str(a.Label.trimmed()) + " is not in the element table: its mass is taken as 0");
    }
  }
  // Doubling the occupations of the whole table doubles the factor but leaves S unchanged, so ATZ
  // becomes four times as large.
  ATZ = factor * factor * S;
  st.Content_Mass[static_cast<std::size_t>(phase - 1)] = S;
}

void Write_Phase_Content(int phase) {
  Setup_State& st = State();
  job::Phase_Control& pc = job::Phase(phase);
  const int ajbt = std::abs(pc.Jbt);
  // Jbt must be 0 or have the absolute value 4, 6 or 10; other phases leave here, before any
  // density is stored.
  if (!(pc.Jbt == 0 || ajbt == 4 || ajbt == 6 || ajbt == 10)) return;
  const sym::SpaceGroup_Type& spg = codes::Phase_Areas(phase).Space_Group;
  const int off = atom_offset(phase);
  const int nat = atom_count(phase);
  const float M = static_cast<float>(spg.Multiplicity);
  const int L = kListingUnit;

  // Occupancy normalisation from the occupations of the atom table.
  std::vector<float> v(static_cast<std::size_t>(nat), 0.0f);
  float mean = 0.0f;
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(off + i);
    int m = st.Site_Multiplicity[static_cast<std::size_t>(off + i - 1)];
    // The stored multiplicity may not be filled yet, since Write_Atom_Element_Info runs further
    // down; it is then worked out from the position.
    if (m <= 0) m = sym::Get_Site_Multiplicity(position(a), spg);
    v[static_cast<std::size_t>(i - 1)] = m > 0 ? a.P[job::atom_index::kOcc] / (static_cast<float>(m) / M) : 0.0f;
    mean += v[static_cast<std::size_t>(i - 1)];
  }
  // This local factor repeats the first-site rule for the listing text; the stored one comes from
  // Write_Atom_Element_Info.
  float factor = nat > 0 ? v[0] : 0.0f;
  if (nat >= 2 && same_site(job::Atom(off + 1), job::Atom(off + 2))) factor += v[1];
  if (nat > 0) mean /= static_cast<float>(nat);
  blank(L);
  out(L, " => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED ");
  out(L, "    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION");
  out(L, "  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit cell)");
  if (mean < 0.99999988f)
    out(L, "    The phase contains sites partially occupied");
  else if (mean >= 1.0f)
    out(L, "    The given occupation factors have been obtained mutiplying m/M by " + F(factor, 10, 4));

  // Layered structures: coordinates given in angstroms along the layer axis.
  if (pc.Layer_Axis >= 1 && pc.Layer_Axis <= 3) {
    // Lengths become cell fractions in the atom records themselves: 5.0 along an axis of 10.0
    // turns into 0.5. Because the division is done in place, repeating it on the same table would
    // shrink the values again.
    const std::size_t ax = static_cast<std::size_t>(pc.Layer_Axis - 1);
    const float len = job::Microstructure(phase).Phase_Cell_Table[0][ax];
    if (len > 0.0f)
      for (int i = 1; i <= nat; ++i) {
        job::Atom_Record& a = job::Atom(off + i);
        if (ajbt == 4) {
          if (control::Label_Number_Is_One(a.Label.view())) a.P[(job::atom_index::kBeta11 - 1) + ax] /= len;
        } else {
          a.P[ax] /= len;
        }
      }
  }

  float S = 0.0f, atzc = 0.0f;
  // Must follow the axis conversion, as site multiplicities depend on the positions, and precede
  // the tables and density below, which read its results.
  Write_Atom_Element_Info(phase, S, atzc, true);
  const float F_phase = st.Occupancy_Factor[static_cast<std::size_t>(phase - 1)];
  // Three outcomes: a zero factor keeps the given ATZ, since the calculated one is 0; a given
  // value of at least 2 is kept unless Sequential_Mode is 1; otherwise the calculated value
  // replaces it. So 1.0 is overwritten, while 250.0 normally stays.
  if (F_phase == 0.0f) {
    out(L, " => The value of ATZ given in the input VMF file is kept:" + F(pc.ATZ, 14, 3));
  } else if (pc.ATZ >= 2.0f && job::Job().Front_End.Sequential_Mode != 1) {
    out(L, " => The given value of ATZ is" + F(pc.ATZ, 14, 3) + " the program has calculated: " + F(atzc, 14, 3));
    out(L, "    The value of ATZ given in the input VMF file will be used for quantitative analysis");
  } else {
    pc.ATZ = atzc;
    out(L, " => The suggested value of ATZ is" + F(atzc, 14, 3));
    out(L, "    This value will be used for quantitative analysis and ouput to the VMF/NEW file");
  }

  // Chemical content and occupation numbers, ten terms per record.
  auto ten_per_record = [&](std::string_view heading, bool content) {
    out(L, heading);
    blank(L);
    std::string rec = content ? "     " : "";
    for (int i = 1; i <= nat; ++i) {
      const int g = off + i;
      const job::Atom_Record& a = job::Atom(g);
      const float vi = st.Normalised_Occupation[static_cast<std::size_t>(g - 1)];
      const bool last = i == nat;
      if (content)
        rec += F(static_cast<float>(st.Site_Multiplicity[static_cast<std::size_t>(g - 1)]) * vi, 9, 4) + " " +
               a.Species.str() + (last ? "   " : " + ");
      else
        rec += "     " + F(100.0f * vi, 8, 3) + " " + a.Label.str() + (last ? "   " : " : ");
      // The test on the last atom avoids an empty closing record: 20 atoms give two records, and
      // 12 give one of ten and one of two.
      if (i % 10 == 0 && !last) {
        out(L, rec);
        rec = content ? "     " : "";
      }
    }
    out(L, rec);
  };
  ten_per_record(" => The chemical content of the unit cell is: ", true);
  ten_per_record(" => The normalized site occupation numbers in % are: ", false);
  const float V = codes::Phase_Areas(phase).Cell.Cell_Volume;
  // A content mass of 240 in a volume of 160 gives 1.66058 * 240 / 160 = 2.491 g/cm3. A volume
  // that is not positive gives 0.
  const float rho = V > 0.0f ? 1.66058f * S / V : 0.0f;
  st.Density[static_cast<std::size_t>(phase - 1)] = rho;
  out(L, " => The density (volumic mass) of the compound is: " + F(rho, 10, 3) + " g/cm3");
  out(kSummaryUnit, " => The density (volumic mass) of phase" + I(phase, 3) + " is: " + F(rho, 10, 3) + " g/cm3");
}

}  // namespace refine::setup
