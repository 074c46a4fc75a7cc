// Atom tables of the phase section, in the layout of the phase's model:
// crystal atoms with their betas and form factors, magnetic rows, modulated
// atoms with displacement waves, crystal+magnetic atoms with multipolar and
// orbital descriptions, rigid groups (angles given in degrees are turned into
// radians after printing, with their limits once each), the symmetry modes,
// the site symmetry of each atom to the .sym file, the multiple-cell matrix
// and the header of the magnetic-domain file. Site multiplicities m and the
// chemical occupancies Occ*M/m are kept in the module state.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "refine/control/control_atoms.h"
#include "refine/job/job_front_end.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_detail.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry_elements.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_sites.h"

namespace refine::setup {

namespace sym = tavelox::symmetry;
using namespace detail;

namespace {

constexpr int L = kListingUnit;
// Indent shared by the continuation rows, so that codes, betas and form factors line up under the
// value columns of the atom's first row.
const std::string k17(17, ' ');

// Builds one row from 1-based slots in the order given, which lets a caller print them out of
// sequence. Codes come from C and values from P, with the same slot number for both. The slots
// index the record directly, so they must lie in 1 to kAtomSlots.
std::string cols(const job::Atom_Record& a, std::initializer_list<int> slots, int w, int d, bool codes = false) {
  std::string s;
  for (int c : slots) s += F(codes ? a.C[static_cast<std::size_t>(c - 1)] : a.P[static_cast<std::size_t>(c - 1)], w, d);
  return s;
}
// Consecutive slots, both ends included. The loop also stops at kAtomSlots, so a block that runs
// past the end of the record gives a shorter row instead of reading outside it.
std::string range(const job::Atom_Record& a, int first, int last, int w, int d, bool codes = false) {
  std::string s;
  for (int c = first; c <= last && c <= job::kAtomSlots; ++c)
    s += F(codes ? a.C[static_cast<std::size_t>(c - 1)] : a.P[static_cast<std::size_t>(c - 1)], w, d);
  return s;
}

// These five species are the ones scattering_density_description has a branch for. A species added
// here needs a branch there too, or its description stays empty.
bool is_multipolar(const job::Atom_Record& a) {
  return a.Species == "MULT" || a.Species == "DIPO" || a.Species == "QUAD" || a.Species == "HXAP" ||
         a.Species == "DISP";
}

// m and the chemical occupancy of atom g.
int site_multiplicity(int phase, int g) {
  const sym::SpaceGroup_Type& spg = codes::Phase_Areas(phase).Space_Group;
  const job::Atom_Record& a = job::Atom(g);
  // The multiplicity is worked out from the coordinates as they stand in the record, so a later
  // change of x, y or z leaves the stored m and occupancy out of date until this is called again.
  const int m =
      sym::Get_Site_Multiplicity({a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]}, spg);
  Setup_State& st = State();
  st.Site_Multiplicity[static_cast<std::size_t>(g - 1)] = m;
  // Occ * M / m turns the refined occupation into the fraction of the site that is filled: Occ =
  // 0.5 with M = 8 and m = 4 gives 0.5 * 8 / 4 = 1, a full site. When m is 0 the result is set to
  // 0, which avoids a division by zero.
  st.Chemical_Occupancy[static_cast<std::size_t>(g - 1)] =
      m > 0 ? a.P[job::atom_index::kOcc] * static_cast<float>(spg.Multiplicity) / static_cast<float>(m) : 0.0f;
  return m;
}

// The betas sit in slots 13 to 18. The decimals of the code row are a parameter because the
// crystal table prints these codes with five and the other tables with two.
void beta_lines(const job::Atom_Record& a, int decimals_of_codes) {
  out(L, k17 + "Betas: " + range(a, 13, 18, 10, 5));
  out(L, k17 + "Codes: " + range(a, 13, 18, 10, decimals_of_codes, true));
}
// Each pass prints seven coefficients and their codes, starting at slot 19: the first covers 19 to
// 25, the second 26 to 32, and a fifth would reach slot 53.
void form_factor_pairs(const job::Atom_Record& a, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    out(L, k17 + "Formf: " + range(a, 19 + 7 * i, 25 + 7 * i, 10, 5));
    out(L, k17 + "Codes: " + range(a, 19 + 7 * i, 25 + 7 * i, 10, 5, true));
  }
}

void spherical_harmonics_description(const job::Atom_Record& a) {
  const auto& models = job::Job().Phase_Areas.Models;
  // Spc is the 1-based number of the model record. It is tested before the lookup, so a wrong
  // number gives a warning line and the atom table carries on.
  if (a.Spc < 1 || a.Spc > job::kMaxModelRecords) {
    out(L, "  WARNING! Atom " + str(a.Label.trimmed()) + " names no spherical-harmonics description");
    return;
  }
  const job::Sash_Model_Record& r = models.Sash[static_cast<std::size_t>(a.Spc - 1)];
  // The index loops below run to the clamped count, so they stay inside the record's index table.
  // The heading still prints H as it was given.
  const int n = std::clamp(r.H, 0, job::kMaxSashHarmonics);
  out(L, "  Symmetry Adapted Spherical Harmonics: " + r.Model_Type.str() + "   Number of coefficients: " + I(r.H, 3));
  out(L, "  Transformation matrix to local cartesian axes: ");
  // The nine matrix elements are stored by columns: the first printed row takes elements 0, 3 and
  // 6, the second 1, 4 and 7. Reading them in sequence would print the transpose.
  for (std::size_t row = 0; row < 3; ++row)
    out(L, "  " + std::string(15, ' ') + F(r.Matrix[row], 10, 4) + F(r.Matrix[row + 3], 10, 4) + F(r.Matrix[row + 6], 10, 4));
  if (r.Model_Type == "ylmp") {
    std::string s = "  Indices of ylmp (l,m,p): ";
    for (int i = 0; i < n; ++i) {
      const auto& x = r.Indices[static_cast<std::size_t>(i)];
      s += I(x[0], 3) + I(x[1], 3) + I(x[2], 3) + "  ";
    }
    out(L, s);
  } else if (r.Model_Type == "klj") {
    std::string s = "  Indices of Klj (l,j): ";
    for (int i = 0; i < n; ++i) {
      const auto& x = r.Indices[static_cast<std::size_t>(i)];
      s += I(x[0], 3) + I(x[1], 3) + "  ";
    }
    out(L, s);
  }
}

// Prints the fixed coefficient legend of the atom's species, then the radial integers, then the
// local axes. The legends name the coefficients in the order in which form_factor_pairs has just
// listed them, so the two outputs are to be read together and kept in step.
void scattering_density_description(const job::Atom_Record& a) {
  const auto& models = job::Job().Phase_Areas.Models;
  if (a.Spc < 1 || a.Spc > job::kMaxModelRecords) return;
  const job::Orbital_Model_Record& r = models.Orbital[static_cast<std::size_t>(a.Spc - 1)];
  // The number of radial integers depends on the species: six for MULT, two for DISP (np and ns)
  // and one for DIPO, QUAD and HXAP.
  auto radial = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += I(r.Integers[static_cast<std::size_t>(i)], 3);
    return s;
  };
  auto two = [](std::string_view t) { return "  " + str(t); };
  if (a.Species == "MULT") {
    for (std::string_view t : {" Scattering density approximated by multipolar development ", " List of 32 coefficients read:",
                               "     A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)",
                               "     Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)",
                               "     A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)",
                               "     Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)",
                               "     A(41+),  A(41-), A(40+),  Zed(4)"})
      out(L, two(t));
    out(L, two(" Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):") + radial(6));
  } else if (a.Species == "DIPO") {
    for (std::string_view t : {" Scattering density from a p-orbital (l=1) ", " List of 6+1 coefficients read:",
                               "     Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff"})
      out(L, two(t));
    out(L, two(" Radial Model (n):") + radial(1));
  } else if (a.Species == "QUAD") {
    for (std::string_view t : {" Scattering density from a d-orbital (l=2) ", " List of 10+1 coefficients read:",
                               "          Occ, A(22+),   A(22-), Phi(22-), A(21+), Phi(21+), A(21-)",
                               "     Phi(21-), A(20+), Phi(20+), Zeff"})
      out(L, two(t));
    out(L, two(" Radial Model (n):") + radial(1));
  } else if (a.Species == "HXAP") {
    for (std::string_view t : {" Scattering density from a f-orbital (l=3) ", " List of 14+1 coefficients read:",
                               "     Occ,      A(33+),   A(33-), Phi(33-),   A(32+), Phi(32+),   A(32-)",
                               "     Phi(32-), A(31+), Phi(31+),   A(31-), Phi(31-),   A(30+), Phi(30+)", "     Zeff"})
      out(L, two(t));
    out(L, two(" Radial Model (n):") + radial(1));
  } else if (a.Species == "DISP") {
    for (std::string_view t : {" Scattering density from a hybrid sp-orbital ", " List of 8+1 coefficients read:",
                               "          Occ,  A(11+),   A(11-), Phi(11-),   A(10+), Phi(10+),   A(00+)",
                               "     Phi(00+), Zeff(p),  Zeff(s)"})
      out(L, two(t));
    out(L, two(" Radial Model (np, ns):") + radial(2));
  } else {
    // Leaving here keeps the local-axes lines below from being written for a species that has no
    // legend above.
    return;
  }
  // The axes are reported by the text they were derived from when the frame was given through
  // atoms, and otherwise by a rotation angle and its axis.
  if (r.Explicit_Frame) {
    out(L, two(" Local cartesian axes obtained from the following info: "));
    out(L, two(" -> V1 V2  Atoms 1->4 : ") + str(r.Frame_Text.trimmed()));
  } else {
    out(L, two(" Rotation to local cartesian axes: "));
    out(L, "  " + std::string(15, ' ') + " -> Angle: " + F(r.Angle, 8, 4) + "    -> Axis: " + F(r.Axis[0], 8, 4) +
               F(r.Axis[1], 8, 4) + F(r.Axis[2], 8, 4));
  }
}

// The usage flag of the atom's propagation vector; a number outside the
// phase's vectors indexes nothing and is warned about.
void flag_vector(int phase, const job::Atom_Record& a) {
  // An atom with Mag = 0 marks no vector, whatever its Vek says.
  if (a.Mag == 0) return;
  job::Phase_Control& pc = job::Phase(phase);
  const int v = std::abs(a.Vek);  // Vek -n: vector n and its opposite
  // Both signs are dropped before the comparison: with Nvk = -2, Vek = -2 sets flag 2, while Vek =
  // 3 is warned about and sets nothing. Vek = 0 passes the test and sets entry 0, so the flag
  // array is indexed from 0 up to the vector number itself.
  if (v > std::abs(pc.Nvk) || v > job::kMaxPropagationVectors) {
    out(L, " => WARNING! Atom " + str(a.Label.trimmed()) + " names propagation vector" + I(a.Vek, 4) +
               ", not one of the" + I(pc.Nvk, 4) + " vectors of phase" + I(phase, 3));
    return;
  }
  pc.Magnetic_Vector_Flags[static_cast<std::size_t>(v)] = 1;
}

// Layout for phases without magnetic rows. For each atom it stores the multiplicity, writes the
// optional .sym section, then prints values over codes, with extra rows chosen by the atom's type.
void crystal_table(int phase) {
  const int off = atom_offset(phase);
  const bool sym_file = job::Job().Control.Sym == 1;
  out(L, " => Initial parameters ==>");
  out(L, " Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult");
  out(L, "                             B11       B22       B33       B12       B13       B23");
  for (int i = 1; i <= atom_count(phase); ++i) {
    const int g = off + i;
    const job::Atom_Record& a = job::Atom(g);
    // This must come before the site-symmetry call, which prints the multiplicity from the module
    // state and would otherwise show the value left there earlier.
    const int m = site_multiplicity(phase, g);
    if (sym_file) Write_Atom_Site_Symmetry(phase, g);
    out(L, " " + a.Label.str() + " " + a.Species.str() + std::string(12, ' ') + range(a, 1, 5, 10, 5) + I(a.In, 5) +
               I(a.Fin, 5) + I(a.Spc, 5) + I(m, 5));
    out(L, k17 + "Codes: " + range(a, 1, 5, 10, 2, true));
    // The sign of N_t is ignored in this layout, so -2 prints betas just as 2 does. The other
    // tables compare N_t with its sign.
    const int nt = std::abs(a.N_t);
    if (nt == 2 || nt == 5) beta_lines(a, 5);
    if (nt == 4) {
      form_factor_pairs(a, 2);
      if (a.Species == "SASH") spherical_harmonics_description(a);
    }
  }
}

// Prints the atom rows under a heading that the caller has already written. Unlike the other
// layouts it works out no site multiplicity, so the module state is not filled for these atoms
// here.
void magnetic_rows(int phase) {
  const job::Phase_Control& pc = job::Phase(phase);
  const int off = atom_offset(phase);
  // The three markers are all seven characters wide, which keeps the second row of values in the
  // same columns whichever one is chosen.
  const std::string marker =
      (pc.Isy == -2 || pc.Hel == 2) ? std::string(7, ' ') : (std::abs(pc.Jbt) == 5 ? "P9-15->" : " Imm-> ");
  for (int i = 1; i <= atom_count(phase); ++i) {
    const job::Atom_Record& a = job::Atom(off + i);
    out(L, " " + a.Label.str() + " " + a.Species.str() + "   " + I(a.Mag, 4) + "  " + I(a.Vek, 2) + " " +
               range(a, 1, 8, 10, 5));
    out(L, k17 + "Codes: " + range(a, 1, 8, 10, 2, true));
    // Slot 12 is moved to the end because the heading puts the magnetic phase (P12 when |Jbt| = 5)
    // in the last column. The code row below repeats the same order; changing one list without the
    // other would put codes under the wrong values.
    out(L, k17 + marker + cols(a, {9, 10, 11, 13, 14, 15, 12}, 10, 5));
    out(L, k17 + "Codes: " + cols(a, {9, 10, 11, 13, 14, 15, 12}, 10, 5, true));
    flag_vector(phase, a);
  }
}

void magnetic_heading(std::string_view title, std::string_view first, std::string_view second) {
  blank(L);
  out(L, title);
  out(L, first);
  out(L, second);
}

// Layout for atoms with displacement waves. The type decides the extra rows: 4 prints form
// factors, 2 prints betas, and any other non-zero type prints the magnetic parameters in slots 6
// to 12. The waves follow, whatever the type is.
void modulated_table(int phase) {
  const int off = atom_offset(phase);
  blank(L);
  out(L, " => Initial parameters ==>");
  out(L, " Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod   Mult ");
  for (int i = 1; i <= atom_count(phase); ++i) {
    const int g = off + i;
    const job::Atom_Record& a = job::Atom(g);
    const int m = site_multiplicity(phase, g);
    out(L, " " + a.Label.str() + " " + a.Species.str() + "   " + I(a.Mag, 4) + "  " + I(a.Vek, 2) + " " +
               range(a, 1, 5, 10, 5) + I(a.N_t, 4) + I(a.Nki, 4) + I(m, 5));
    out(L, k17 + "Codes: " + range(a, 1, 5, 10, 2, true));
    if (a.N_t == 4) {
      form_factor_pairs(a, 2);
    } else if (a.N_t == 2) {
      beta_lines(a, 2);
    } else if (a.N_t != 0) {
      out(L, std::string(16, ' ') + "Mag Par " + range(a, 6, 12, 10, 5));
      out(L, k17 + "Codes: " + range(a, 6, 12, 10, 2, true));
    }
    // Wave j takes seven slots from 19 + 7 * (j - 1), so wave 2 is in 26 to 32. These are the same
    // slots that form_factor_pairs prints for type 4. The limit on j also keeps Dep and Dvek from
    // being indexed past their ends; Nki = 0 prints no wave.
    for (int j = 1; j <= std::min(a.Nki, job::kMaxDependentContributions); ++j) {
      const std::size_t w = static_cast<std::size_t>(j - 1);
      out(L, k17 + "depla: " + range(a, 19 + 7 * (j - 1), 25 + 7 * (j - 1), 10, 5) + I(a.Dep[w], 4) + I(a.Dvek[w], 4));
      out(L, k17 + "Codes: " + range(a, 19 + 7 * (j - 1), 25 + 7 * (j - 1), 10, 2, true));
    }
    flag_vector(phase, a);
  }
}

// Layout for atoms that can be nuclear and magnetic at once. The tests on N_t overlap on purpose:
// type 1 prints magnetic parameters, 2 betas, 3 both, 4 form factors, and 5 betas with form
// factors.
void crystal_magnetic_table(int phase) {
  const int off = atom_offset(phase);
  const bool sym_file = job::Job().Control.Sym == 1;
  blank(L);
  out(L, " => Initial parameters ==>");
  out(L, " Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod  Spc  Mult");
  for (int i = 1; i <= atom_count(phase); ++i) {
    const int g = off + i;
    const job::Atom_Record& a = job::Atom(g);
    const int m = site_multiplicity(phase, g);
    if (sym_file) Write_Atom_Site_Symmetry(phase, g);
    out(L, " " + a.Label.str() + " " + a.Species.str() + "   " + I(a.Mag, 4) + "  " + I(a.Vek, 2) + " " +
               range(a, 1, 5, 10, 5) + I(a.N_t, 8) + I(a.Spc, 5) + I(m, 5));
    out(L, k17 + "Codes: " + range(a, 1, 5, 10, 2, true));
    if (a.N_t == 1 || a.N_t == 3) {
      out(L, std::string(16, ' ') + "Mag Par " + range(a, 6, 12, 10, 5));
      out(L, k17 + "Codes: " + range(a, 6, 12, 10, 2, true));
    }
    if (a.N_t == 2 || a.N_t == 3 || a.N_t == 5) beta_lines(a, 2);
    if (a.N_t == 4 || a.N_t == 5) {
      // MULT has 32 coefficients and needs five rows of seven, slots 19 to 53, where two rows
      // serve the other species. The species descriptions come after these rows so that they
      // explain numbers already listed.
      form_factor_pairs(a, a.Species == "MULT" ? 5 : 2);
      if (a.Species == "SASH") spherical_harmonics_description(a);
      if (is_multipolar(a)) scattering_density_description(a);
    }
    flag_vector(phase, a);
  }
}

// Unlike the other layouts, this one changes the job: it prints each atom as read and then turns
// its angles, and the limits of angular parameters, into radians. No mark is kept here that an
// atom's values were converted, so the table is meant to be written once per reading of the atoms.
void rigid_group_table(int phase) {
  job::Job_Data& j = job::Job();
  const int off = atom_offset(phase);
  blank(L);
  out(L, " => Initial parameters ==>");
  blank(L);
  out(L, " => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters");
  out(L, "    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB");
  out(L, "    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, P16:indicator   OR");
  out(L, "     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, CONNECTIVITY");
  blank(L);
  out(L, " Atom    Ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     Spc   Mult ");
  out(L, "                               P9       P10       P11       P12       P13       P14       P15       P16");
  blank(L);
  constexpr double kRad = 0.017453292519943295;
  for (int i = 1; i <= atom_count(phase); ++i) {
    const int g = off + i;
    job::Atom_Record& a = job::Atom(g);
    const int m = site_multiplicity(phase, g);
    // In this layout Vek is not a propagation vector but tells the unit of the angles. Any
    // non-zero value prints them with three decimals, while only a positive one leads to the
    // conversion below.
    const int deg = a.Vek;
    // Angles in degrees print with three decimals.
    auto p = [&](int c) {
      const bool angle = deg != 0 && (c == 7 || c == 8 || c == 10 || c == 11 || c == 15 || c == 16);
      return F(a.P[static_cast<std::size_t>(c - 1)], 10, angle ? 3 : 5);
    };
    std::string l1 = " " + a.Label.str() + " " + a.Species.str() + std::string(12, ' ');
    for (int c = 1; c <= 8; ++c) l1 += p(c);
    out(L, l1 + I(a.Spc, 5) + I(m, 5));
    out(L, k17 + "Codes: " + range(a, 1, 8, 10, 2, true));
    std::string l3 = k17 + " P9--> ";
    for (int c = 9; c <= 16; ++c) l3 += p(c);
    out(L, l3);
    out(L, k17 + "Codes: " + range(a, 9, 15, 10, 2, true));
    // Atoms whose angles need no conversion end here, with their rows already printed.
    if (deg <= 0) continue;
    // The conversion has to follow the printing, as the listing shows degrees. The product is
    // formed in double and rounded once to float: 90 becomes 1.5708.
    control::For_Rigid_Group_Angles(a, [](float& v) { v = static_cast<float>(static_cast<double>(v) * kRad); });
    // Limits of angular parameters follow their values into radians, once
    // each, whatever the kind of run.
    auto& arr = j.Arrays;
    const int nre = j.Control.Nre;
    // Without refined parameters or their arrays there are no limits to convert. The loop
    // continues rather than returns, because the remaining atoms still have to be printed and
    // converted.
    if (nre <= 0 || !arr.ILI.allocated() || !arr.VL_Ch.allocated() || !arr.NAMPAR.allocated()) continue;
    const int lines = std::min<int>(nre, static_cast<int>(arr.ILI.size()));
    for (int e = 1; e <= lines; ++e) {
      const std::size_t ei = static_cast<std::size_t>(e - 1);
      // ILI gives the 1-based parameter number of entry e. Names and limits are looked up by that
      // parameter number (pi), whereas the steps DVX and the marks VL_Ch go by the entry (ei); the
      // two indices must not be exchanged.
      const int par = arr.ILI(ei);
      if (par < 1 || static_cast<std::size_t>(par) > arr.NAMPAR.size() || static_cast<std::size_t>(par) > arr.VLIM1.size())
        continue;
      const std::string_view name = arr.NAMPAR(static_cast<std::size_t>(par - 1)).view();
      // An angular parameter is recognised by its name alone: any first character followed by
      // hRGB, or a name that begins with PhiIn. A new kind of angle would need its name added here
      // to have its limits converted.
      const bool angular = name.substr(1, 4) == "hRGB" || name.substr(0, 5) == "PhiIn";
      if (!angular || arr.VL_Ch(ei) != 0) continue;
      // The whole parameter list is gone through again for each atom in degrees, so this mark is
      // what stops a second scaling. Limits of 0 and 180 become 0 and 3.1416 at the first such
      // atom and are passed over at the next.
      arr.VL_Ch(ei) = 1;
      const std::size_t pi = static_cast<std::size_t>(par - 1);
      arr.VLIM1(pi) = static_cast<float>(arr.VLIM1(pi) * kRad);
      arr.VLIM2(pi) = static_cast<float>(arr.VLIM2(pi) * kRad);
      // DVX may be shorter than the parameter list. An entry without a step is left alone here and
      // shown as 0 in the line below.
      if (ei < arr.DVX.size()) arr.DVX(ei) = static_cast<float>(arr.DVX(ei) * kRad);
      out(L, std::string(15, ' ') + "WARNING! (Angular parameters changed internally to radians: ");
      out(L, std::string(15, ' ') + "Limits and step for Simulated Annealing: " + str(trim(name)) + F(arr.VLIM1(pi), 10, 4) +
                 F(arr.VLIM2(pi), 10, 4) + F(ei < arr.DVX.size() ? arr.DVX(ei) : 0.0f, 10, 4));
    }
  }
}

}  // namespace

// Picks the layout from Jbt, Isy and Hel, and fills the covalent radii the later steps read from
// the module state. The order of the tests matters, since the first match decides and some phases
// satisfy more than one.
void Write_Atom_Table(int phase) {
  job::Phase_Control& pc = job::Phase(phase);
  const int ajbt = std::abs(pc.Jbt);
  const int off = atom_offset(phase);
  // Covalent radii of the crystal atoms.
  if (pc.Jbt == 0 || ajbt == 4 || ajbt == 10)
    for (int i = 1; i <= atom_count(phase); ++i) {
      const job::Atom_Record& a = job::Atom(off + i);
      if (a.N_t != 1 && a.N_t != 4 && a.N_t != 5)
        State().Covalent_Radius[static_cast<std::size_t>(off + i - 1)] =
            tavelox::chemtables::Lookup_Covalent_Radius(a.Species.view());
    }
  // Phases with |Jbt| = 3, or |Jbt| = 2 without atoms, have no table. They also leave before the
  // tolerance is changed and get no multiple-cell matrix.
  if (ajbt == 3 || (ajbt == 2 && pc.Nat == 0)) return;
  // The tolerance is shared state of the maths library. Each branch below has to run on to
  // Reset_Tolerance; a return added in between would leave 0.001 in force for later calculations.
  tavelox::maths::Set_Tolerance(0.001f);
  // Isy = 2 gives the crystal layout whatever Jbt is, because it is tested ahead of the other
  // models.
  if (pc.Jbt == 0 || ajbt == 2 || ajbt == 6 || pc.Isy == 2) {
    crystal_table(phase);
    if (ajbt == 6) Write_Symmetry_Modes(phase);
  } else if (ajbt == 4) {
    rigid_group_table(phase);
  } else if (ajbt == 10) {
    crystal_magnetic_table(phase);
  } else if (ajbt == 15) {
    modulated_table(phase);
  } else {
    // Here just the heading differs; the rows are common. Its column names must follow the slot
    // order of magnetic_rows, 6 to 8 on the first line and 9, 10, 11, 13, 14, 15, 12 on the
    // second.
    if (pc.Jbt == 1)
      magnetic_heading(pc.Isy == -2 ? " => Initial parameters (Ci-> Coefficients of basis vectors) ==>"
                                    : " => Initial parameters ==>",
                       pc.Isy == -2 ? " Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 "
                                    : " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr",
                       pc.Isy == -2 ? "                              C4        C5        C6        C7        C8       C9     MagPhase"
                                    : "                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase");
    else if (pc.Jbt == -1)
      magnetic_heading(" => Initial parameters ==>",
                       pc.Hel == 2 ? " Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi"
                                   : " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr",
                       pc.Hel == 2 ? "                            Phi       Theta    unused       b11       b22      b33    Mag-Phase"
                                   : "                             Moi       Phi       Thi       b11       b22      b33    Magnetic Phase");
    else if (ajbt == 5)
      magnetic_heading(" => Initial parameters ==>",
                       " Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ",
                       "                            THETA       PHI       P11       P13       P14       P15       P12");
    magnetic_rows(phase);
  }
  tavelox::maths::Reset_Tolerance();
  Write_Multiple_Cell_Matrix(phase);
}

void Write_Atom_Site_Symmetry(int phase, int g) {
  const int U = kSymmetryUnit;
  const sym::SpaceGroup_Type& spg = codes::Phase_Areas(phase).Space_Group;
  const job::Atom_Record& a = job::Atom(g);
  // The orbit and the stabiliser are worked out from the position brought into the unit cell,
  // while the heading below prints the coordinates as they are in the record.
  const Vec3<float> xr = tavelox::maths::Reduce_To_Unit_Cell_Vec(
      Vec3<float>{a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]});
  // An orbit or a stabiliser has at most as many members as the group has operators, so this size
  // is enough for both. The minimum of 1 keeps the buffers from being empty.
  const std::size_t cap = static_cast<std::size_t>(std::max(spg.Multiplicity, 1));
  std::vector<Vec3<float>> orbit(cap);
  std::vector<int> op_of(cap);
  int n = 0;
  {
    // At the tolerance of the multiplicity shown beside it (0.3333 is 1/3).
    const tavelox::maths::Tolerance_Scope site_tolerance(sym::kSiteTolerance);
    sym::Orbit_Of_Point(xr, spg, n, orbit, op_of);
  }
  int count = 0;
  std::vector<int> ops(cap);
  std::vector<Vec3<float>> lat(cap);
  sym::Site_Stabilizer_Ops(xr, spg, count, ops, lat);
  blank(U);
  out(U, "  -> Information on Atom: " + a.Label.str() + " at position: " + F(a.P[job::atom_index::kX], 10, 5) +
             F(a.P[job::atom_index::kY], 10, 5) + F(a.P[job::atom_index::kZ], 10, 5) +
             "  Multiplicity: " + I(State().Site_Multiplicity[static_cast<std::size_t>(g - 1)], 3));
  // The stabiliser holds at least the identity, so a count of 1 means a general position. The list
  // starts at entry 2 to leave the identity out.
  if (count >= 2) {
    out(U, "     List of symmetry operators and symmetry elements of the site point group:");
    for (int j = 2; j <= std::min<int>(count, static_cast<int>(cap)); ++j) {
      const int o = ops[static_cast<std::size_t>(j - 1)];
      if (o < 1 || static_cast<std::size_t>(o) > spg.Ops.size()) continue;
      const auto& op = spg.Ops[static_cast<std::size_t>(o - 1)];
      const Vec3<float>& t = lat[static_cast<std::size_t>(j - 1)];
      // The lattice shift is added so that the text describes an operator that leaves the atom
      // where it is. For an atom at x = 0.5, -x gives -0.5; with a shift of 1 the operator reads
      // -x+1 and gives 0.5 again.
      const std::string text = sym::Symmetry_Op_Text_I(op.Rot, {op.Trans[0] + t[0], op.Trans[1] + t[1], op.Trans[2] + t[2]});
      std::string element(80, ' ');
      sym::Element_Symbol_From_Text(text, element);
      std::string line = "     Operator " + I(j, 2) + ": ";
      line.resize(19, ' ');
      line += text;
      // The element symbol starts after column 49, or one blank after a longer operator: 19 + 12
      // characters are padded to 49, while 19 + 35 = 54 become 55.
      line.resize(std::max<std::size_t>(line.size() + 1, 49), ' ');
      out(U, line + str(tavelox::textio::trim(element)));
    }
    if (job::Job().Control.Aut) {
      out(U, "     Codes for atom coordinates  (Automatic Constraints):" + range(a, 1, 3, 10, 4, true));
      out(U, "     Codes for anisotropic betas (Automatic Constraints):" + range(a, 13, 18, 10, 4, true));
    }
  } else {
    out(U, "     The above atom is in a general position (no constraints in atom positions)");
  }
  blank(U);
  out(U, "     --> Complete orbit of the atom: " + a.Label.str());
  blank(U);
  for (int i = 1; i <= n; ++i) {
    const Vec3<float>& p = orbit[static_cast<std::size_t>(i - 1)];
    std::string line = std::string(9, ' ') + str(a.Label.trimmed()) + "(" + I(i, 3) + ")";
    if (line.size() < 19) line.resize(19, ' ');
    const int o = op_of[static_cast<std::size_t>(i - 1)];
    std::string symbol;
    // An operator number outside the symbol list leaves the symbol blank, and the orbit point is
    // still printed.
    if (o >= 1 && static_cast<std::size_t>(o) <= spg.Op_Symbols.size())
      symbol = str(spg.Op_Symbols[static_cast<std::size_t>(o - 1)].trimmed());
    out(U, line + F(p[0], 9, 5) + F(p[1], 9, 5) + F(p[2], 9, 5) + "    " + symbol);
  }
}

void Write_Symmetry_Modes(int phase) {
  job::Job_Data& j = job::Job();
  const job::Phase_Control& pc = job::Phase(phase);
  auto& vm = j.Phase_Areas.Vector_Modes;
  blank(L);
  out(L, " ==>  Polarisation Vectors of Symmetry Modes for each atom ");
  out(L, "      Number of vector modes: " + I(pc.N_vector_modes, 4));
  blank(L);
  out(L, " NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff");
  const int off = atom_offset(phase);
  // No rows are read when the mode table is not allocated or has no column for this phase, and the
  // count is held to the rows that exist. The headings are still written.
  const int rows = vm.allocated && phase <= vm.Columns ? std::min(pc.N_vector_modes, vm.Rows) : 0;
  for (int m = 1; m <= rows; ++m) {
    const job::Vector_Mode_Record& r = vm.at(m, phase);
    const std::string body = I(r.Nm, 8) + std::string(8, ' ') + r.Atm.str() + std::string(8, ' ') + r.Irrep.str() + "  " +
                             F(r.Vx, 10, 6) + F(r.Vy, 10, 6) + F(r.Vz, 10, 6);
    out(L, body + F(r.Coeff, 12, 6));
  }
  // A second pass over the same records keeps the warnings out of the table above, so they follow
  // it as a block.
  for (int m = 1; m <= rows; ++m) {
    const job::Vector_Mode_Record& r = vm.at(m, phase);
    bool found = false;
    for (int i = 1; i <= atom_count(phase) && !found; ++i) found = job::Atom(off + i).Label == r.Atm;
    // A mode number outside 1..N_amp names no amplitude: the structure
    // factor leaves the record out, which is said here as for a label.
    const bool named = r.Nm >= 1 && r.Nm <= pc.N_amp;
    // A record is accepted when its atom label exists in the phase and its mode number has an
    // amplitude. If both fail, the missing label is the reason reported.
    if (found && named) continue;
    blank(L);
    out(L, "  W A R N I N G! The following polarisation vector contribution not applied ");
    out(L, I(r.Nm, 8) + std::string(8, ' ') + r.Atm.str() + std::string(8, ' ') + r.Irrep.str() + "  " + F(r.Vx, 10, 6) +
               F(r.Vy, 10, 6) + F(r.Vz, 10, 6));
    if (!found) {
      out(L, "  The atom label " + r.Atm.str() + " is not in the asymmetric unit! ");
      job::Write_Screen_Line("  W A R N I N G! The atom label " + r.Atm.str() + " is not in the asymmetric unit! ");
    } else {
      const std::string why = "The mode number" + I(r.Nm, 4) + " of atom " + str(r.Atm.trimmed()) +
                              " names no amplitude (1 to" + I(pc.N_amp, 4) + ")! ";
      out(L, "  " + why);
      job::Write_Screen_Line("  W A R N I N G! " + why);
    }
  }
  blank(L);
  out(L, " ==>   Amplitudes of Symmetry Modes  ");
  out(L, "       Number of independent modes: " + I(pc.N_amp, 4));
  blank(L);
  out(L, "   Amplitude_Name         Amplitude_value      Refinement_code     ");
  const int namp = std::clamp(pc.N_amp, 0, job::kMaxModeAmplitudes);
  for (int i = 1; i <= namp; ++i) {
    // Amplitude i is kept in phase slot 97 + i, so amplitude 3 is read from slot 100. The minimum
    // keeps the number inside the phase's slots.
    const job::Parameter_Slot& s = job::Phase_Slot(phase, 1, std::min(97 + i, job::kPhaseSlots));
    out(L, "      " + pc.Mode_Amplitude_Names[static_cast<std::size_t>(i - 1)].str() + "   " + F(s.Value, 14, 6) +
               std::string(10, ' ') + F(s.Code, 10, 4));
  }
}

void Write_Multiple_Cell_Matrix(int phase) {
  const job::Phase_Control& pc = job::Phase(phase);
  // The sign of Jdi changes just the convention named in the listing; the same matrix and
  // translation are printed for 2 and -2.
  if (std::abs(pc.Jdi) != 2) return;
  out(L, " => Transformation Matrix for Multiple Cell coordinate calculations: ");
  out(L, pc.Jdi == 2 ? "    International Tables convention :   (a',b',c') = (a, b, c) . M "
                     : "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  ");
  const auto& t = pc.Multiple_Cell_Transformation;
  for (std::size_t i = 0; i < 3; ++i)
    out(L, F(t.M[i][0], 6, 1) + F(t.M[i][1], 6, 1) + F(t.M[i][2], 6, 1) + F(t.T[i], 8, 5));
}

void Write_Domain_Contributions_Header(int phase, int pattern) {
  (void)pattern;
  job::Job_Data& j = job::Job();
  const int set = job::Phase(phase).MagDom_Set;
  // A phase that names no domain set leaves before the file is opened, so a job without domains
  // creates no _mdom.hkl file.
  if (set < 1 || set > job::kMaxDomainSets) return;
  const job::Magnetic_Domain_Set& d = j.Magnetic_Domain_Sets[static_cast<std::size_t>(set - 1)];
  const int nd = std::clamp(d.N_Dom, 0, job::kMaxDomainsPerSet);
  Setup_State& st = State();
  // One file per job: the first phase creates it, later phases and patterns add their headers.
  const std::string name = str(j.Files.Control_Code.trimmed()) + "_mdom.hkl";
  // If the unit was closed after the file had been created, it is opened again to append. Opening
  // it for writing a second time would lose the headers and contributions already there.
  if (!st.Domain_File_Created || !tavelox::textio::unit_is_open(kDomainUnit)) {
    tavelox::textio::open_unit(kDomainUnit, name,
                               st.Domain_File_Created ? tavelox::textio::OpenMode::Append : tavelox::textio::OpenMode::Write);
    st.Domain_File_Created = true;
  }
  const int U = kDomainUnit;
  out(U, " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase:" + I(phase, 2));
  out(U, " => Calculations displayed only for the first cycle");
  std::string header;
  if (d.Chir) {
    out(U, "  => Chirality domains are included for this phase");
    header = "  = h      k      l      F2mag      F2-for each domain + F2-for each chirality domain =";
  } else {
    header = "  = h      k      l      F2mag                  F2-for each domain                    =";
  }
  for (int k = 1; k <= nd; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    if (d.Chir)
      out(U, "      Matrix of Magnetic Domain #:" + I(k, 2) + " -> Populations: " + F(d.Pop[i][0], 12, 4) +
                 F(d.Pop[i][1], 12, 4) + "  Codes:" + F(d.Pop_Code[i][0], 12, 4) + F(d.Pop_Code[i][1], 12, 4));
    else
      out(U, "      Matrix of Magnetic Domain #:" + I(k, 2) + " -> Population: " + F(d.Pop[i][0], 12, 4) + "  Code:" +
                 F(d.Pop_Code[i][0], 12, 4));
    // One line per row of the domain's rotation, with the matching translation component as a
    // fourth column when translations were given.
    for (std::size_t r = 0; r < 3; ++r) {
      std::string row = std::string(20, ' ') + I(d.Dom_Rot[i][r][0], 4) + I(d.Dom_Rot[i][r][1], 4) + I(d.Dom_Rot[i][r][2], 4);
      if (d.Dom_Trans_Given) row += F(d.Dom_Trans[i][r], 8, 4);
      out(U, row);
    }
  }
  out(U, "   ");
  const std::string equals = "  " + std::string(85, '=');
  out(U, equals);
  out(U, trim(header));
  out(U, equals);
  // The label line holds every domain (48 groups with chirality): no fixed buffer.
  std::string labels(31, ' ');
  // Each label is ten characters wide, and the chirality labels follow all the domain labels, as
  // the header above announces. Three domains with chirality give 31 + 6 * 10 = 91 characters.
  for (int k = 1; k <= nd; ++k) labels += "      D:" + I(k, 2);
  if (d.Chir)
    for (int k = 1; k <= nd; ++k) labels += "     Ch:" + I(k, 2);
  out(U, trim(labels));
}

}  // namespace refine::setup
