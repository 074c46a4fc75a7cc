// The rigid-body group set-up: labels, kinds and options, satellites,
// three-point frames, centres of mass, TLS tensors (S22 dependent), Uij ->
// beta of free atoms (beta = 2 pi^2 A U A^T, A = Orth_Cr_cel), the group and
// TLS listings on the screen, unit 7 and unit 8, and the opening of the
// phase's .ort file; with the reduced set-up of the global search and the
// routines that stand alone (mass table, T/L diagonalisation, offsets).
#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/geometry.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_eigen3.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/reflections/reflections_rigid_detail.h"

namespace refine::reflections {

namespace tio = tavelox::textio;
namespace geo = tavelox::small_geometry;
using rigid_detail::screen;
using rigid_detail::stop;

// A function-local static gives one object shared by both set-ups, the listings and the derivative
// routines. Group, phase and atom numbers count from 1 throughout, so its arrays are indexed with
// the number minus one.
Rigid_Group_Data_Type& Rigid_Group_Data() noexcept {
  static Rigid_Group_Data_Type d;
  return d;
}

namespace rigid_detail {

void screen(std::string_view text) { job::Write_Screen_Line(text); }
// Code that calls this follows it with a false return, so the set-up unwinds through its callers
// even when the message routine comes back.
void stop(std::string_view text) { job::Stop_Warning_Message(text, 1); }

}  // namespace rigid_detail

namespace {

// Multiplies A U A^T when a free atom's Uij become betas. It is the same 2 pi^2 that
// TLS_Exponent_Derivatives carries, negative and in double precision.
constexpr float kTwoPiSquared = 19.739208f;
// The square of kDeg, because L is quadratic in the rotation angle while S, scaled by kDeg, is
// linear in it. An L element of 0.001 rad^2 is listed as 3.28 deg^2.
constexpr float kDeg2 = 3282.8064f;   // rad^2 -> deg^2
constexpr float kDeg = 57.29578f;     // rad -> deg
constexpr int kSummaryUnitRigid = 8;

// The 98 symbols of the mass table (upper case, one-letter symbols padded).
struct Mass_Entry {
  const char* symbol;
  float mass;
};
// The lookup scans from the front and compares both characters, so a one-letter symbol needs its
// trailing blank and a new entry must be in upper case. The fixed size of 98 has to change along
// with the entries.
constexpr Mass_Entry kMasses[98] = {
    {"H ", 1.00f},    {"D ", 2.00f},    {"LI", 6.94f},    {"BE", 9.01f},    {"B ", 10.81f},   {"C ", 12.01f},
    {"N ", 14.01f},   {"O ", 16.00f},   {"F ", 19.00f},   {"NA", 22.99f},   {"MG", 24.31f},   {"AL", 26.98f},
    {"SI", 28.09f},   {"P ", 30.97f},   {"S ", 32.06f},   {"CL", 35.45f},   {"K ", 39.10f},   {"CA", 40.08f},
    {"SC", 44.96f},   {"TI", 47.90f},   {"V ", 50.94f},   {"CR", 52.00f},   {"MN", 54.94f},   {"FE", 55.85f},
    {"CO", 58.93f},   {"NI", 58.71f},   {"CU", 63.55f},   {"ZN", 65.38f},   {"GA", 69.74f},   {"GE", 72.59f},
    {"AS", 74.92f},   {"SE", 78.96f},   {"BR", 79.90f},   {"RB", 85.47f},   {"SR", 87.62f},   {"Y ", 88.91f},
    {"ZR", 91.22f},   {"NB", 92.91f},   {"MO", 95.94f},   {"TC", 98.91f},   {"RU", 101.07f},  {"RH", 102.91f},
    {"PD", 106.40f},  {"AG", 107.87f},  {"CD", 112.41f},  {"IN", 114.82f},  {"SN", 118.69f},  {"SB", 121.75f},
    {"TE", 127.60f},  {"I ", 126.90f},  {"CS", 132.91f},  {"BA", 137.33f},  {"LA", 138.91f},  {"HF", 178.49f},
    {"TA", 180.95f},  {"W ", 183.85f},  {"RE", 186.21f},  {"OS", 190.20f},  {"IR", 192.22f},  {"PT", 195.09f},
    {"AU", 196.97f},  {"HG", 200.59f},  {"TL", 204.37f},  {"PB", 207.20f},  {"BI", 208.98f},  {"PO", 209.00f},
    {"AT", 210.00f},  {"FR", 223.00f},  {"RA", 226.03f},  {"AC", 227.00f},  {"CE", 140.12f},  {"PR", 140.91f},
    {"ND", 144.24f},  {"PM", 145.00f},  {"SM", 150.40f},  {"EU", 151.96f},  {"GD", 157.25f},  {"TB", 158.93f},
    {"DY", 162.50f},  {"HO", 164.93f},  {"ER", 167.26f},  {"TM", 168.93f},  {"YB", 173.04f},  {"LU", 174.97f},
    {"TH", 232.04f},  {"PA", 231.04f},  {"U ", 238.03f},  {"NP", 237.05f},  {"PU", 244.00f},  {"AM", 243.00f},
    {"CM", 247.00f},  {"BK", 247.00f},  {"CF", 251.00f},  {"ES", 254.00f},  {"FM", 257.00f},  {"MD", 258.00f},
    {"NO", 259.00f},  {"LR", 260.00f}};

Vec3<float> mv(const Mat3<float>& m, const Vec3<float>& v) { return rigid_detail::mat_vec(m, v); }
Vec3<float> add(const Vec3<float>& a, const Vec3<float>& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3<float> sub(const Vec3<float>& a, const Vec3<float>& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Mat3<float> transpose(const Mat3<float>& m) {
  Mat3<float> t{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) t[i][j] = m[j][i];
  return t;
}

// R = Rz(phi) Ry(theta), Rz(chi), M = R Rz(chi) and the three derivatives of M.
void build_matrices(Rigid_Group_Record& g) {
  // Theta, Phi and Chi have to be final when this runs. R, Rz, M and the derivatives are stored
  // results, so any later change of an angle leaves them stale until they are built again.
  const float ct = std::cos(g.Theta), st = std::sin(g.Theta), cp = std::cos(g.Phi), sp = std::sin(g.Phi);
  g.R = rigid_detail::rz_ry(g.Theta, g.Phi);
  g.Rz = rigid_detail::rz(g.Chi);
  g.M = rigid_detail::mat_mul(g.R, g.Rz);
  // Derivative of R by Theta, element by element. The middle column of R is (-sin phi, cos phi, 0)
  // and holds no theta, hence its zeros.
  const Mat3<float> dr_dt = {{{-st * cp, 0.0f, ct * cp}, {-st * sp, 0.0f, ct * sp}, {-ct, 0.0f, -st}}};
  // Derivative of R by Phi. The last row of R, (-sin theta, 0, cos theta), does not depend on phi,
  // so that row vanishes.
  const Mat3<float> dr_dp = {{{-ct * sp, -cp, -st * sp}, {ct * cp, -sp, st * cp}, {0.0f, 0.0f, 0.0f}}};
  const float cc = std::cos(g.Chi), sc = std::sin(g.Chi);
  const Mat3<float> drz = {{{-sc, -cc, 0.0f}, {cc, -sc, 0.0f}, {0.0f, 0.0f, 0.0f}}};
  // Each angle occurs in only one of the factors of M = R Rz, so each derivative is a single
  // product: theta and phi act on R, chi acts on Rz.
  g.dM_dTheta = rigid_detail::mat_mul(dr_dt, g.Rz);
  g.dM_dPhi = rigid_detail::mat_mul(dr_dp, g.Rz);
  g.dM_dChi = rigid_detail::mat_mul(g.R, drz);
}

// Internal spherical coordinates from slots 9..11 by the atom's KIND; other
// KINDs keep what the atom had.
void internal_spherical(const job::Atom_Record& a, Vec3<float>& sph) {
  const float u = a.P[job::atom_index::kIx], v = a.P[job::atom_index::kIy], w = a.P[job::atom_index::kIz];
  // Mag selects how the three slots are read: 0 takes them as r, theta, phi unchanged, 1 as
  // Cartesian x, y, z, and 2 as cylindrical coordinates, which pass through Cartesian because the
  // conversion to spherical starts from there.
  switch (a.Mag) {
    case 0:
      sph = {u, v, w};
      break;
    case 1:
      geo::XYZ_To_Spherical_sp({u, v, w}, sph[0], sph[1], sph[2]);
      break;
    case 2: {
      Vec3<float> xyz{};
      geo::Cylindrical_To_XYZ_sp(u, v, w, xyz);
      geo::XYZ_To_Spherical_sp(xyz, sph[0], sph[1], sph[2]);
      break;
    }
    default:
      break;
  }
}

// Adding chi to the azimuth equals applying Rz(chi) to the vector, so the result is multiplied by
// R and not by M, which would turn it by chi twice. For r = 1, theta = pi/2, phi = 0 and chi =
// pi/2 it gives (0, 1, 0).
Vec3<float> local_vector(const Vec3<float>& sph, float chi) {
  const float r = sph[0], st = std::sin(sph[1]), ct = std::cos(sph[1]);
  return {r * st * std::cos(sph[2] + chi), r * st * std::sin(sph[2] + chi), r * ct};
}

std::string label_of(int g) { return std::string(job::Atom(g).Label.trimmed()); }

// The two letters of a species for the mass table.
FixedText<2> mass_symbol(const job::Atom_Record& a) {
  FixedText<2> s;
  s[0] = a.Species[0];
  s[1] = a.Species[1];
  return s;
}

// What one set-up run carries from step to step. The atoms of the phase are first + 1 to first +
// nat, so first is the number of the atom just before them. The full flag separates the complete
// set-up from the reduced one, and run_setup fills groups_before from the preceding phase.
struct Setup_Context {
  int pattern = 0, phase = 0, nat = 0, first = 0;
  bool full = true;
  int groups_before = 0;
};

// The satellite's reference atom a: met while the group count of the phase
// equals the reference group. False (with the stop) otherwise.
bool find_reference(const Setup_Context& c, int g, int ref, int a) {
  // Group numbers run on through the phases, so the count starts from the groups of the earlier
  // ones and rises at each label numbered 1. A reference group therefore has to be given by its
  // overall number, and its atom must lie in the current phase.
  int count = c.groups_before;
  for (int k = 1; k <= c.nat; ++k) {
    FixedText<2> code;
    int number = 0;
    Split_Group_Label(job::Atom(c.first + k).Label.view(), code, number);
    if (number == 1) ++count;
    if (count == ref && a == c.first + k) return true;
  }
  screen(tio::write("(a,i2,a)", {" => The satellite group No", g, " has not a reference group"}));
  screen("   or the reference group is not correct");
  stop(" Satellite group without ref. group");
  return false;
}

// A slash in the format puts line breaks into the text. The screen routine is given one line at a
// time, so the text is cut at each break, while the listing unit gets the format directly.
void write_both(std::string_view format, std::initializer_list<tio::OutItem> items) {
  const std::string text = tio::write(format, items);
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    screen(std::string_view(text).substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  tio::write(kListingUnit, format, items);
}

// Steps common to both set-ups for the first atom of a group; false when stopped.
bool start_group(const Setup_Context& c, int I, int g, const FixedText<2>& code) {
  auto& rg = Rigid_Group_Data();
  job::Atom_Record& a = job::Atom(I);
  Rigid_Group_Record& grp = rg.Groups[static_cast<std::size_t>(g - 1)];
  // The record is copied before it is cleared, because the next statement wipes the fields that
  // the reduced set-up has to restore.
  const auto& cell = codes::Phase_Areas(c.phase).Cell;
  // The search's set-up keeps the TLS tensors, flag and frame of the last full one.
  const Rigid_Group_Record kept = grp;
  // Starting from a fresh record drops the mass and centre summed by an earlier run. Without this,
  // a repeated set-up would add the same atoms to them again.
  grp = Rigid_Group_Record{};
  if (!c.full) {
    grp.T = kept.T, grp.L = kept.L, grp.S = kept.S, grp.TLS = kept.TLS, grp.TLS_Counter = kept.TLS_Counter;
    grp.Frame = kept.Frame;
  }
  grp.Code = code;
  grp.Phase = c.phase;
  grp.First_Atom = I;
  // Taking the absolute value removes the minus sign that asks for a listing, so in these modes
  // the group is set up but prints no group lines.
  if (std::abs(job::Job().Control.Cry) >= 2) a.P[job::atom_index::kRx] = std::fabs(a.P[job::atom_index::kRx]);
  // The slot packs two numbers: the nearest integer is the kind and the hundredths are the option.
  // 3.01 gives kind 3 with option 1, and -2.03 gives kind -2 with option 3. The fraction has to
  // stay below one half, since 2.60 would be read as kind 3 with option 40.
  int kind = tavelox::nint(a.P[job::atom_index::kRx]);
  // Within +-100 (the digits of a finite P6); a saturated kind gives no option.
  grp.Option =
      std::abs(std::clamp(tavelox::nint(100.0f * (a.P[job::atom_index::kRx] - static_cast<float>(kind))), -100, 100));
  // A kind of zero is treated as kind 1 and written back to the slot, so later readers of the atom
  // see the same kind as the record. The option was taken beforehand and stays in the record.
  if (kind == 0) {
    kind = 1;
    a.P[job::atom_index::kRx] = 1.0f;
  }
  grp.Kind = kind;
  // The negative sign of a kind is the request for a listing. One such group is enough to have the
  // phase line printed later by list_group_centres.
  if (kind < 0 && c.full) rg.Phase_Has_Listing[static_cast<std::size_t>(c.phase - 1)] = true;
  const int ak = std::abs(kind);
  grp.Theta = a.P[job::atom_index::kRy];
  grp.Phi = a.P[job::atom_index::kRz];
  // On the first atom of a group the beta slots carry group data: beta33 holds Chi here, and the
  // next statement takes the origin from the magnetic phase, beta11 and beta22. The reduced set-up
  // starts with Chi at zero, and only kind 1 reads the slot there.
  grp.Chi = c.full ? a.P[job::atom_index::kBeta33] : 0.0f;
  grp.Origin = {a.P[job::atom_index::kMagneticPhase], a.P[job::atom_index::kBeta11], a.P[job::atom_index::kBeta22]};
  if (ak == 1) grp.Chi = a.P[job::atom_index::kBeta33];
  if (ak == 4) {
    // Z-matrix groups have a numbering of their own that continues from the earlier phases. The
    // atom count starts at zero because place_rigid_atom adds the members one by one, this first
    // atom included, after the group has been started.
    const int z = ++rg.Zmatrix_Count;
    rg.Zmatrix_First[static_cast<std::size_t>(z - 1)] = I;
    rg.Zmatrix_Atoms[static_cast<std::size_t>(z - 1)] = 0;
    ++rg.Phase_Zmatrix_Groups[static_cast<std::size_t>(c.phase - 1)];
  } else if (ak == 2) {
    grp.Chi = c.full ? a.P[job::atom_index::kBeta33] : 0.0f;
    // For a satellite the option digits are the overall number of its reference group, not a
    // switch: a kind slot of 2.03 ties the group to group 3.
    const int ref = grp.Option;
    // This slot packs the two reference atoms as a.bb: 12.15 means atom 12 with second atom 15,
    // and 12.00 leaves the second one out. Atom b is therefore limited to two digits.
    const float p16 = a.P[job::atom_index::kBeta12];
    // a.bb: a beyond any atom number is no reference (and no undefined conversion).
    const int ra = std::fabs(p16) < 1.0e6f ? static_cast<int>(p16) : 0;
    const int rb = tavelox::nint(100.0f * (p16 - static_cast<float>(ra)));
    grp.Ref_Group = ref;
    grp.Ref_Atom_A = ra;
    grp.Ref_Atom_B = rb;
    if (!find_reference(c, g, ref, ra)) return false;
    // Groups are processed in the order of their atoms, so the reference group's angles and the
    // position of atom a are ready only if that group came earlier. A satellite placed before it
    // would read values that are not yet computed.
    if (g <= ref) {
      stop("Put Main Group before its satellites");
      return false;
    }
    if (rb != 0 && (rb <= c.first || rb > c.first + c.nat)) {
      screen(tio::write("(a,i2,a)", {" => The satellite group No", g, " has not a reference group"}));
      screen("   or the reference group is not correct");
      stop(" Satellite group without ref. group");
      return false;
    }
    const job::Atom_Record& atom_a = job::Atom(ra);
    grp.Ref_Position_A = {atom_a.P[job::atom_index::kX], atom_a.P[job::atom_index::kY], atom_a.P[job::atom_index::kZ]};
    // The reference position also goes into the satellite's own origin slots, so the atom
    // parameters and the record agree. Any origin that was given there is replaced.
    a.P[job::atom_index::kMagneticPhase] = atom_a.P[job::atom_index::kX],
    a.P[job::atom_index::kBeta11] = atom_a.P[job::atom_index::kY],
    a.P[job::atom_index::kBeta22] = atom_a.P[job::atom_index::kZ];
    grp.Origin = grp.Ref_Position_A;
    const Rigid_Group_Record& refg = rg.Groups[static_cast<std::size_t>(ref - 1)];
    // Without a second atom the satellite takes over the polar angles of its reference group and
    // keeps its own Chi.
    if (rb == 0) {
      grp.Theta = refg.Theta;
      grp.Phi = refg.Phi;
    } else {
      const job::Atom_Record& atom_b = job::Atom(rb);
      grp.Ref_Position_B = {atom_b.P[0], atom_b.P[1], atom_b.P[2]};
      float r = 0.0f;
      // With two reference atoms the local z axis points from b to a, taken in Cartesian space. R
      // carries (0, 0, 1) to (sin theta cos phi, sin theta sin phi, cos theta), so Chi becomes a
      // rotation about the a-b line. The length r is not used.
      geo::XYZ_To_Spherical_sp(mv(cell.Cr_Orth_cel, sub(grp.Ref_Position_A, grp.Ref_Position_B)), r, grp.Theta,
                               grp.Phi);
    }
    a.P[job::atom_index::kRy] = grp.Theta;
    a.P[job::atom_index::kRz] = grp.Phi;
  } else if (ak == 3 && c.full) {
    namespace gm = tavelox::geometry;
    // The failure of the frame routine is read from a shared flag afterwards, so a flag left from
    // earlier work has to be cleared first.
    gm::Clear_Error_Geometry();
    float phi = 0.0f, theta = 0.0f, chi = 0.0f;
    Mat3<float> f{};
    // The three points come from slots of the first atom: its x, y, z, then its three internal
    // coordinates, then the group origin. They have to be read here, because place_rigid_atom
    // later overwrites the first two sets with computed values.
    gm::Frame_Angles_From_3Points(
        {a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]},
        {a.P[job::atom_index::kIx], a.P[job::atom_index::kIy], a.P[job::atom_index::kIz]},
        {a.P[job::atom_index::kMagneticPhase], a.P[job::atom_index::kBeta11], a.P[job::atom_index::kBeta22]},
        cell.Cr_Orth_cel, phi, theta, chi, {}, &f);
    if (gm::Geometry_Error) {
      screen(tio::write("(a,i2,3a)", {" => Group No", g, " (", code.view(), "): the three points give no frame"}));
      stop(" Coincident or collinear points of a kind-3 group");
      return false;
    }
    // The frame matrix is kept as well as the angles, because place_rigid_atom needs it to bring
    // each member into local coordinates and back.
    grp.Frame = f;
    grp.Theta = theta, grp.Phi = phi, grp.Chi = chi;
    a.P[job::atom_index::kRz] = phi, a.P[job::atom_index::kRy] = theta, a.P[job::atom_index::kBeta33] = chi;
    // The slots now hold angles in place of three points, so the kind slot becomes 1 with its sign
    // kept, and a later set-up reads the group as kind 1. The present record keeps kind 3, which
    // the rest of this run depends on.
    a.P[job::atom_index::kRx] = a.P[job::atom_index::kRx] >= 0.0f ? 1.0f : -1.0f;
  } else if (ak == 5 && c.full) {
    grp.Chi = a.P[job::atom_index::kBeta33];
  } else if (ak > 5 && c.full) {
    screen(tio::write("(a,i2,a)", {" => Group No", g, " unknown option"}));
    stop(" abs(P6) must be equal to: 1, 2, 3, 4 OR 5");
    return false;
  } else if (ak != 1) {
    grp.Chi = c.full ? a.P[job::atom_index::kBeta33] : 0.0f;
  }
  // This comes last because the branches above may still have replaced Theta, Phi or Chi.
  build_matrices(grp);
  return true;
}

}  // namespace

// Splits the first six characters into at most two leading letters and a number: "C12" gives C and
// 12, "PHE12" gives PH and 12. A label without digits gets number 0, which marks a free atom, and
// number 1 starts a group. Anything but a digit after the first digit, as in "C1A", returns false.
// Six digits at most are read, so the number fits an int.
bool Split_Group_Label(std::string_view label, FixedText<2>& code, int& number) noexcept {
  const std::string_view t = tio::trim_right(label.substr(0, std::min<std::size_t>(label.size(), 6)));
  std::size_t first = t.size();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] >= '0' && t[i] <= '9') {
      first = i;
      break;
    }
  number = 0;
  if (first == t.size()) {
    code = t.substr(0, std::min<std::size_t>(2, t.size()));
    return true;
  }
  code = t.substr(0, std::min<std::size_t>(2, first));
  long long v = 0;
  for (std::size_t i = first; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') {
      number = static_cast<int>(v);
      return false;
    }
    v = v * 10 + (t[i] - '0');
  }
  number = static_cast<int>(v);
  return true;
}

// The symbol is changed to upper case in place, so the caller sees it altered: "Fe" becomes "FE"
// and gives 55.85. When nothing matches, missing is 1 and mass keeps its former value, so missing
// has to be tested first.
void Atomic_Mass_Lookup(FixedText<2>& symbol, float& mass, int& missing) noexcept {
  for (std::size_t i = 0; i < 2; ++i)
    if (symbol[i] >= 'a' && symbol[i] <= 'z') symbol[i] = static_cast<char>(symbol[i] - 'a' + 'A');
  for (const Mass_Entry& e : kMasses)
    if (symbol[0] == e.symbol[0] && symbol[1] == e.symbol[1]) {
      mass = e.mass;
      missing = 0;
      return;
    }
  missing = 1;
}

void Write_TL_Diagonalisation(std::string_view code, const std::array<float, 6>& T, const std::array<float, 6>& L,
                              int group, int unit1, int unit2, int cycle, int last_cycle) {
  auto block = [&](int unit, const std::array<float, 6>& t, float factor, std::string_view head) {
    // The six values come as 11, 22, 33, 12, 13, 23 and are spread into a full symmetric matrix.
    // Scaling before the diagonalisation scales the eigenvalues alike and leaves the eigenvectors
    // as they are.
    const Mat3<float> m = {{{factor * t[0], factor * t[3], factor * t[4]},
                            {factor * t[3], factor * t[1], factor * t[5]},
                            {factor * t[4], factor * t[5], factor * t[2]}}};
    Vec3<float> val{};
    Mat3<float> vec{};
    geo::Eigen_Symmetric_3x3(m, val, vec);
    tio::write(unit, "(a,i2,3a)", {tio::trim_right(head), group, "(", code, ")"});
    tio::write(unit, "(a)", {"    Eigen Value ---->    Eigen vector(Orth. syst.)"});
    // Eigenvector j is column j of the matrix, so its three components are picked down the rows.
    for (std::size_t j = 0; j < 3; ++j)
      tio::write(unit, "(3x,f10.4,'   ----',3(1x,f10.5))", {val[j], vec[0][j], vec[1][j], vec[2][j]});
  };
  auto both = [&](int unit) {
    block(unit, T, 100.0f, " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no.");
    block(unit, L, kDeg2, " => Diagonalization of L-tensor(degrees**2) of RBG no. ");
  };
  both(unit1);
  // The second unit receives the result only in the last cycle, which keeps the intermediate
  // cycles out of it.
  if (cycle == last_cycle) {
    both(unit2);
    tio::write_record(unit2, "");
  }
}

int Group_Atom_Position_Derivatives(int group, int atom, std::array<float, 18>& D) noexcept {
  D.fill(0.0f);
  // Numbers out of range give a zero-filled D and the return value 0. Since 0 is also a valid
  // KIND, the return value alone does not tell the two cases apart.
  if (group < 1 || group > kMaxRigidGroups || atom < 1 || atom > job::kMaxAtoms) return 0;
  const Rigid_Group_Record& g = Rigid_Group_Data().Groups[static_cast<std::size_t>(group - 1)];
  const job::Atom_Record& a = job::Atom(atom);
  const Vec3<float>& s = Rigid_Group_Data().Atoms[static_cast<std::size_t>(atom - 1)].Spherical;
  const float r = s[0], st = std::sin(s[1]), ct = std::cos(s[1]), sp = std::sin(s[2]), cp = std::cos(s[2]);
  // The vector is built without chi because the matrices applied to it, M and its derivatives,
  // already contain Rz(chi). It uses the stored spherical coordinates, so the set-up must have
  // placed the atom beforehand.
  const Vec3<float> v = {r * st * cp, r * st * sp, r * ct};
  Mat3<float>& j_prev = Rigid_Group_Data().Previous_Jacobian;
  // A KIND other than 0, 1 or 2 leaves the Jacobian of the previous call in force. The result for
  // such an atom therefore depends on the order of calls, and the shared copy is updated at each
  // call that passes the range check.
  Mat3<float> j = j_prev;
  switch (a.Mag) {
    case 0:
      // Rows are local x, y, z and columns are r, theta, phi. The bottom right element is zero
      // because z = r cos theta does not contain phi.
      j = {{{st * cp, r * ct * cp, -r * st * sp}, {st * sp, r * ct * sp, r * st * cp}, {ct, -r * st, 0.0f}}};
      break;
    case 1:
      j = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
      break;
    case 2: {
      // The cylindrical Jacobian uses rho and the angle straight from the atom's slots, as these
      // are the parameters the derivatives are taken by, not the stored spherical values.
      const float rho = a.P[job::atom_index::kIx], c = std::cos(a.P[job::atom_index::kIy]),
                  sn = std::sin(a.P[job::atom_index::kIy]);
      j = {{{c, -rho * sn, 0.0f}, {sn, rho * c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
      break;
    }
    default:
      break;
  }
  j_prev = j;
  const Vec3<float> dt = mv(g.dM_dTheta, v), dp = mv(g.dM_dPhi, v), dc = mv(g.dM_dChi, v);
  // The index q has two roles. In the first three entries it is the Cartesian component, for the
  // derivatives by Theta, Phi and Chi. In the last three it is the internal coordinate, and the
  // entries are the x, y, z components of its derivative. Code that reads D must follow both
  // layouts.
  for (std::size_t q = 0; q < 3; ++q) {
    D[6 * q + 0] = dt[q];
    D[6 * q + 1] = dp[q];
    D[6 * q + 2] = dc[q];
    const Vec3<float> col = {j[0][q], j[1][q], j[2][q]};
    const Vec3<float> mj = mv(g.M, col);
    D[6 * q + 3] = mj[0];
    D[6 * q + 4] = mj[1];
    D[6 * q + 5] = mj[2];
  }
  return a.Mag;
}

template <class T>
void Spherical_Offset_Derivatives(T thg, T phg, T chi, T r, T thi, T phi, std::array<T, 18>& D) noexcept {
  // Differentiates R(theta, phi) u, where u is the local vector with chi already added to its
  // azimuth. D has one row of six per Cartesian component, in the order group theta, group phi,
  // chi, r, atom theta, atom phi.
  const T ct = std::cos(thg), st = std::sin(thg), cp = std::cos(phg), sp = std::sin(phg);
  const T ci = std::cos(thi), si = std::sin(thi), ca = std::cos(phi + chi), sa = std::sin(phi + chi);
  const T R[3][3] = {{ct * cp, -sp, st * cp}, {ct * sp, cp, st * sp}, {-st, T(0), ct}};
  const T dRt[3][3] = {{-st * cp, T(0), ct * cp}, {-st * sp, T(0), ct * sp}, {-ct, T(0), -st}};
  const T dRp[3][3] = {{-ct * sp, -cp, -st * sp}, {ct * cp, -sp, st * cp}, {T(0), T(0), T(0)}};
  const T u[3] = {r * si * ca, r * si * sa, r * ci};
  const T du_da[3] = {-r * si * sa, r * si * ca, T(0)};  // by chi and by phi
  const T du_dr[3] = {si * ca, si * sa, ci};
  const T du_dt[3] = {r * ci * ca, r * ci * sa, -r * si};
  for (int j = 0; j < 3; ++j) {
    T c[6] = {};
    for (int k = 0; k < 3; ++k) {
      c[0] += dRt[j][k] * u[k];
      c[1] += dRp[j][k] * u[k];
      c[2] += R[j][k] * du_da[k];
      c[3] += R[j][k] * du_dr[k];
      c[4] += R[j][k] * du_dt[k];
    }
    // Chi and the atom's phi enter only as their sum, so both derivatives are the same number.
    // Refining both freely for a single atom would make them fully correlated.
    c[5] = c[2];
    for (int k = 0; k < 6; ++k) D[static_cast<std::size_t>(6 * j + k)] = c[k];
  }
}

template <class T>
void TLS_Exponent_Derivatives(const Vec3<T>& hc, const Mat3<T>& Bm, T x, T y, T z, std::array<T, 21>& D) noexcept {
  // The exponent is -2 pi^2 k^T U k, with k the reflection vector in Cartesian axes. With w = r x
  // k, the quadratic form splits into k^T T k + w^T L w + 2 w^T S k. It is linear in each tensor
  // element, so the derivatives need no tensor values.
  const T m = T(-19.739208802178716);
  Vec3<T> k{};
  for (std::size_t i = 0; i < 3; ++i) k[i] = Bm[i][0] * hc[0] + Bm[i][1] * hc[1] + Bm[i][2] * hc[2];
  const Vec3<T> w = {y * k[2] - z * k[1], z * k[0] - x * k[2], x * k[1] - y * k[0]};  // r x k
  D[0] = m * k[0] * k[0], D[1] = m * k[1] * k[1], D[2] = m * k[2] * k[2];
  // An off-diagonal element of a symmetric tensor stands at two places in the quadratic form,
  // hence the factor 2. The order 12, 13, 23 matches that of the stored T and L.
  D[3] = m * T(2) * k[0] * k[1], D[4] = m * T(2) * k[0] * k[2], D[5] = m * T(2) * k[1] * k[2];
  D[6] = m * w[0] * w[0], D[7] = m * w[1] * w[1], D[8] = m * w[2] * w[2];
  D[9] = m * T(2) * w[0] * w[1], D[10] = m * T(2) * w[0] * w[2], D[11] = m * T(2) * w[1] * w[2];
  // S_ab enters as 2 w_a k_b; S22 = -(S11 + S33) is not free.
  const T s22 = m * T(2) * w[1] * k[1];
  D[12] = m * T(2) * w[0] * k[0] - s22;
  // The entry for S22 stays in place as a zero, so the 21 derivatives line up one to one with the
  // 21 slots that start_tls_group reads.
  D[13] = T(0);
  D[14] = m * T(2) * w[2] * k[2] - s22;
  D[15] = m * T(2) * w[0] * k[1];  // S12
  D[16] = m * T(2) * w[0] * k[2];  // S13
  D[17] = m * T(2) * w[1] * k[2];  // S23
  D[18] = m * T(2) * w[1] * k[0];  // S21
  D[19] = m * T(2) * w[2] * k[0];  // S31
  D[20] = m * T(2) * w[2] * k[1];  // S32
}

template <class T>
std::array<T, 6> TLS_U_Cartesian(const std::array<T, 6>& t, const std::array<T, 6>& l, const std::array<T, 9>& s,
                                 const Vec3<T>& r) noexcept {
  // The position r is measured from the TLS origin. With L33 = 0.01 as the only nonzero element
  // and an atom at (2, 0, 0), only U22 differs from zero and equals 0.01 * 4 = 0.04: a rotation
  // about z moves the atom along y.
  const T x = r[0], y = r[1], z = r[2];
  const T L11 = l[0], L22 = l[1], L33 = l[2], L12 = l[3], L13 = l[4], L23 = l[5];
  const T S11 = s[0], S22 = s[1], S33 = s[2], S12 = s[3], S13 = s[4], S23 = s[5], S21 = s[6], S31 = s[7], S32 = s[8];
  std::array<T, 6> u{};
  u[0] = t[0] + L22 * z * z + L33 * y * y - T(2) * L23 * y * z + T(2) * (S21 * z - S31 * y);
  u[1] = t[1] + L11 * z * z + L33 * x * x - T(2) * L13 * x * z + T(2) * (S32 * x - S12 * z);
  u[2] = t[2] + L11 * y * y + L22 * x * x - T(2) * L12 * x * y + T(2) * (S13 * y - S23 * x);
  // The diagonal of S enters only through differences such as S22 - S11, so adding a constant to
  // all three elements changes no U. That is why the trace can be fixed and S22 derived from the
  // other two.
  u[3] = t[3] - L12 * z * z + L23 * x * z + L13 * y * z - L33 * x * y + (S22 - S11) * z + S31 * x - S32 * y;
  u[4] = t[4] + L12 * y * z - L22 * x * z - L13 * y * y + L23 * x * y + (S11 - S33) * y - S21 * x + S23 * z;
  u[5] = t[5] - L11 * y * z + L12 * x * z + L13 * x * y - L23 * x * x + (S33 - S22) * x + S12 * y - S13 * z;
  return u;
}

// The template bodies are defined in this source file, so other translation units can link only to
// the types instantiated here. A further scalar type needs its own line. TLS_U_Cartesian is also
// built for the Dual type.
template void Spherical_Offset_Derivatives<float>(float, float, float, float, float, float,
                                                  std::array<float, 18>&) noexcept;
template void Spherical_Offset_Derivatives<double>(double, double, double, double, double, double,
                                                   std::array<double, 18>&) noexcept;
template void TLS_Exponent_Derivatives<float>(const Vec3<float>&, const Mat3<float>&, float, float, float,
                                              std::array<float, 21>&) noexcept;
template void TLS_Exponent_Derivatives<double>(const Vec3<double>&, const Mat3<double>&, double, double, double,
                                               std::array<double, 21>&) noexcept;
template std::array<float, 6> TLS_U_Cartesian<float>(const std::array<float, 6>&, const std::array<float, 6>&,
                                                     const std::array<float, 9>&, const Vec3<float>&) noexcept;
template std::array<rigid_detail::Dual, 6> TLS_U_Cartesian<rigid_detail::Dual>(
    const std::array<rigid_detail::Dual, 6>&, const std::array<rigid_detail::Dual, 6>&,
    const std::array<rigid_detail::Dual, 9>&, const Vec3<rigid_detail::Dual>&) noexcept;
template std::array<double, 6> TLS_U_Cartesian<double>(const std::array<double, 6>&, const std::array<double, 6>&,
                                                       const std::array<double, 9>&, const Vec3<double>&) noexcept;

namespace {

// The TLS listing of a group of kind -5.
void write_tls_block(const Rigid_Group_Record& grp, const Vec3<float>& centre) {
  const auto& t = grp.T;
  Vec3<float> lt{};
  std::array<float, 6> l{};
  // The conversion to degrees is made on local copies. The record stays in radians, the unit in
  // which the tensors enter the calculation of U.
  for (std::size_t i = 0; i < 6; ++i) l[i] = grp.L[i] * kDeg2;
  std::array<float, 9> s{};
  for (std::size_t i = 0; i < 9; ++i) s[i] = grp.S[i] * kDeg;
  (void)lt;
  tio::write(kListingUnit, "(2a,3f6.3)", {" ==> TLS option: coord. ", "of centre of mass:", centre[0], centre[1], centre[2]});
  // T, L and S stand side by side, so the values are passed row by row across the three tensors. T
  // and L show only their upper triangle, while S is not symmetric and shows all nine, its second
  // row being S21, S22, S23. The order of the list must follow the format exactly.
  tio::write(kListingUnit,
             "('    |',3(f6.4,' '),'|    |', 3(f6.2,' '),'|    |',3(f6.4,' '),'|',/, ' T= |       ',2(f6.4,' '),'| L= "
             "|       ',2(f6.2,' '),'| S= |', 3(f6.4,' '),'|'/ '    |              ',(f6.4,' '),'|    |              "
             "',(f6.2,' '),'|    |', 3(f6.4,' '),'|')",
             {t[0], t[3], t[4], l[0], l[3], l[4], s[0], s[3], s[4], t[1], t[5], l[1], l[5], s[6], s[1], s[5], t[2],
              l[2], s[7], s[8], s[2]});
  screen(tio::write("(2a,3f7.3)", {" ==> TLS option: coord.", " of centre of mass:", centre[0], centre[1], centre[2]}));
  screen(tio::write("(1X,2X,'|',3(f6.4,1X),'|',1X,2X,'|', 3(f6.2,1X),'|',1X,2X,'|',3(f6.4,1X),'|')",
                    {t[0], t[3], t[4], l[0], l[3], l[4], s[0], s[3], s[4]}));
  screen(tio::write("(1X,'T=|',7X,2(f6.4,1X),'|',1X,'L=|',7X,2(f6.2,1X),'|',1X,'S=|',3(f6.4,1X),'|')",
                    {t[1], t[5], l[1], l[5], s[6], s[1], s[5]}));
  screen(tio::write("(1X,2X,'|',14X,(f6.4,1X),'|',1X,2X,'|',14X,(f6.2,1X),'|',1X,2X,'|', 3(f6.4,1X),'|')",
                    {t[2], l[2], s[7], s[8], s[2]}));
}

// The banner of the option, once per run.
void write_rigid_banner() {
  screen("");
  screen(tio::write("(8x,a)", {"Rigid-body-constraints / TLS option  Version 2.0 (January 2005)"}));
  screen("");
  screen(tio::write("(4x,a)", {"Rigid groups, satellites, Z-matrix molecules and TLS tensors of the refinement"}));
  screen("    ========================================================================");
  tio::write(kListingUnit, "(/,8x,a,//,4x,a,/,4x,a,/)",
             {"Rigid-body-constraints / TLS option  Version 2.0 (January 2005)",
              "Rigid groups, satellites, Z-matrix molecules and TLS tensors of the refinement",
              "========================================================================"});
}

// The TLS tensors of a group of kind +-5 from its phase slots (S22 from the
// trace condition); false when the slots run out.
bool start_tls_group(const Setup_Context& c, Rigid_Group_Record& grp, int& counter) {
  // Each TLS group uses 21 consecutive slots after the counter, so the start is tested before any
  // slot is read.
  if (counter > kTlsLastCounter) {
    screen(tio::write("(a,i0,a,i0)", {"==> Dimension of MPAR = ", job::kPhaseSlots,
                                      " too low ! Dimension required : ", counter + 21}));
    stop("Dimension out of range with TLS option");
    return false;
  }
  grp.TLS = 1;
  grp.TLS_Counter = counter;
  auto& pp = job::Job().Phase_Parameters;
  // Relative to the counter, T takes slots 1 to 6, L 7 to 12 and S 13 to 21. Inside S the order is
  // 11, 22, 33, 12, 13, 23, 21, 31, 32, the one used by the derivative and U routines.
  for (int k = 0; k < 6; ++k) {
    grp.T[static_cast<std::size_t>(k)] = pp.slot(c.phase, c.pattern, counter + 1 + k).Value;
    grp.L[static_cast<std::size_t>(k)] = pp.slot(c.phase, c.pattern, counter + 7 + k).Value;
  }
  for (int k = 0; k < 9; ++k) grp.S[static_cast<std::size_t>(k)] = pp.slot(c.phase, c.pattern, counter + 13 + k).Value;
  // The trace of S is set to zero: S11 = 0.002 and S33 = 0.001 give S22 = -0.003. A given S22 is
  // replaced, and the value goes back to its slot so that parameters and record agree.
  grp.S[1] = -(grp.S[0] + grp.S[2]);
  pp.slot(c.phase, c.pattern, counter + 14).Value = grp.S[1];
  // The next TLS group of the phase starts behind this one's 21 slots, so the slots follow the
  // order in which the groups appear among the atoms.
  counter += 21;
  return true;
}

// A member's mass into the centre of mass of its group (a satellite's atoms
// join their reference group's); false for an atom without a mass.
bool add_to_centre_of_mass(int g, const Rigid_Group_Record& grp, int ak, const job::Atom_Record& a,
                           const Vec3<float>& cart) {
  auto& rg = Rigid_Group_Data();
  const int target = ak == 2 ? grp.Ref_Group : g;
  Rigid_Group_Record& tg = rg.Groups[static_cast<std::size_t>(target - 1)];
  // The test is on the group that receives the mass, so a satellite's atoms count only if their
  // reference group has option 1. That group must not itself be a satellite or a Z-matrix group.
  if (tg.Option == 1 && std::abs(tg.Kind) != 2 && std::abs(tg.Kind) != 4) {
    FixedText<2> sym = mass_symbol(a);
    float m = 0.0f;
    int missing = 0;
    Atomic_Mass_Lookup(sym, m, missing);
    if (missing != 0) {
      screen(tio::write("(3a)", {" => Undefined atom : ", a.Species.view(), " in centre of mass calculations"}));
      stop(" Problem with IPG=1 option");
      return false;
    }
    // A satellite's Cartesian coordinates start at its reference atom. Adding that atom's own
    // coordinates moves them to the origin of the main group, where the centre is summed.
    const Vec3<float> off = ak == 2 ? add(cart, rg.Atoms[static_cast<std::size_t>(grp.Ref_Atom_A - 1)].Cartesian) : cart;
    // A running weighted mean, which needs the mass before this atom is added, so Mass is updated
    // only after the loop. Mass 12.01 at x = 0 followed by 16.00 at x = 1 gives 16.00 / 28.01 =
    // 0.571.
    for (std::size_t q = 0; q < 3; ++q) tg.Centre[q] = (tg.Centre[q] * tg.Mass + off[q] * m) / (tg.Mass + m);
    tg.Mass += m;
  }
  return true;
}

// First pass, one atom: its group (a label with number 1 starts one), its
// local and Cartesian coordinates and fractional position, its mass.
bool place_rigid_atom(Setup_Context& c, int I, int& g, int& counter) {
  auto& rg = Rigid_Group_Data();
  const auto& cell = codes::Phase_Areas(c.phase).Cell;
  const Mat3<float>& A = cell.Orth_Cr_cel;
  const Mat3<float>& Cr = cell.Cr_Orth_cel;
  job::Atom_Record& a = job::Atom(I);
  Rigid_Atom_Record& ra = rg.Atoms[static_cast<std::size_t>(I - 1)];
  if (!Split_Group_Label(a.Label.view(), ra.Code, ra.Number)) {
    screen(" => The label " + label_of(I) + " is not a rigid-group label (letters, then the number in its group)");
    stop("  Wrong rigid-body group label: " + label_of(I));
    return false;
  }
  // A free atom belongs to no group and keeps its fractional coordinates. The full set-up still
  // stores its Cartesian position.
  if (ra.Number == 0) {
    ra.Group = 0;
    if (c.full) ra.Cartesian = mv(Cr, {a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]});
    return true;
  }
  if (ra.Number == 1) {
    ++g;
    if (g > kMaxRigidGroups) {
      stop(tio::write("(a,i3)", {"  Number of groups greater than maximum: ", kMaxRigidGroups}));
      return false;
    }
    if (!start_group(c, I, g, ra.Code)) return false;
    Rigid_Group_Record& grp = rg.Groups[static_cast<std::size_t>(g - 1)];
    // Only the full set-up reads the tensors from the slots. The reduced one works with those that
    // start_group carried over from the previous record.
    if (std::abs(grp.Kind) == 5 && c.full && !start_tls_group(c, grp, counter)) return false;
  }
  // A member must belong to a group of this phase with its code.
  const bool in_phase = g > c.groups_before;
  Rigid_Group_Record* grp = in_phase ? &rg.Groups[static_cast<std::size_t>(g - 1)] : nullptr;
  if (grp == nullptr || !(ra.Code == grp->Code)) {
    std::string line = " =>PB : Atoms in a group must have the same label i.e \"";
    line += grp != nullptr ? std::string(grp->Code.view()) : std::string("  ");
    line += "\"";
    screen(line);
    stop("  Atoms in a group must have the same label");
    return false;
  }
  ra.Group = g;
  const int ak = std::abs(grp->Kind);
  // Members of a Z-matrix group are only counted here. Their internal coordinates are not turned
  // into positions in this pass.
  if (ak == 4) {
    ++rg.Zmatrix_Atoms[static_cast<std::size_t>(rg.Zmatrix_Count - 1)];
    return true;
  }
  // The reduced set-up places only kinds 1 and 2. The atoms of other kinds are assigned to their
  // group but keep their coordinates.
  if (!c.full && ak != 1 && ak != 2) return true;
  if (ak != 1 && ak != 2 && ak != 3 && ak != 5) return true;
  Vec3<float> cart{};
  if (ak == 3) {
    const job::Atom_Record& f = job::Atom(grp->First_Atom);
    const Vec3<float> d = sub({a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]},
                              {f.P[11], f.P[12], f.P[13]});
    // Kind 3 starts from fractional positions and derives the internal coordinates. The transpose
    // takes the place of the inverse, which holds because the frame is a rotation.
    const Vec3<float> local = mv(transpose(grp->Frame), mv(Cr, d));
    geo::XYZ_To_Spherical_sp(local, ra.Spherical[0], ra.Spherical[1], ra.Spherical[2]);
    // The spherical coordinates go into the internal slots, which now match the angles that
    // start_group wrote and the kind slot it set to 1.
    a.P[job::atom_index::kIx] = ra.Spherical[0], a.P[job::atom_index::kIy] = ra.Spherical[1],
    a.P[job::atom_index::kIz] = ra.Spherical[2];
    // The frame already contains the full orientation, chi included, so chi is passed as zero
    // here, whereas the other kinds combine R with the group's Chi.
    cart = mv(grp->Frame, local_vector(ra.Spherical, 0.0f));
  } else {
    internal_spherical(a, ra.Spherical);
    cart = mv(grp->R, local_vector(ra.Spherical, grp->Chi));
  }
  ra.Cartesian = cart;
  // The group's geometry decides the position: the fractional coordinates are recomputed from it
  // and overwrite what the atom had. Satellites later in the list read these new values from their
  // reference atom.
  const Vec3<float> x = add(mv(A, cart), grp->Origin);
  a.P[job::atom_index::kX] = x[0], a.P[job::atom_index::kY] = x[1], a.P[job::atom_index::kZ] = x[2];
  if (!c.full) return true;
  return add_to_centre_of_mass(g, *grp, ak, a, cart);
}

// The phase line and the mass and centre of every group of kind 3 with the
// centre-of-mass option.
void list_group_centres(const Setup_Context& c, int g) {
  const auto& rg = Rigid_Group_Data();
  const int phase = c.phase;
  const Mat3<float>& A = codes::Phase_Areas(phase).Cell.Orth_Cr_cel;
  if (rg.Phase_Has_Listing[static_cast<std::size_t>(phase - 1)]) {
    screen("");
    screen(tio::write("(a,i2)", {"==========> Phase ", phase}));
    tio::write(kListingUnit, "(/,a,i2)", {" ==========> Phase ", phase});
  }
  // This runs after the whole first pass because satellites further down the atom list still add
  // their mass to a group. The centre is Cartesian and relative to the group origin, so it is made
  // fractional and shifted before it is written.
  for (int q = c.groups_before + 1; q <= g; ++q) {
    const Rigid_Group_Record& grp = rg.Groups[static_cast<std::size_t>(q - 1)];
    if (std::abs(grp.Kind) == 3 && grp.Option == 1) {
      const Vec3<float> cm = add(mv(A, grp.Centre), grp.Origin);
      tio::write(kListingUnit, "(/,a,i2,a,f8.1,a)", {" => Mass of RBG no.: ", q, " is ", grp.Mass, " atomic units"});
      tio::write(kListingUnit, "(a,3f9.4,/)", {" => Fractional coordinates of the Center of Mass:", cm[0], cm[1], cm[2]});
    }
  }
}

// Third pass, a free atom: its listing and its Uij turned into betas;
// false when its conversion flag is neither 0 nor 1.
bool list_free_atom(int phase, int I) {
  auto& rg = Rigid_Group_Data();
  auto& job_data = job::Job();
  const Mat3<float>& A = codes::Phase_Areas(phase).Cell.Orth_Cr_cel;
  job::Atom_Record& a = job::Atom(I);
  if (a.P[job::atom_index::kRx] < 0.0f)
    write_both("(1x,a,3f6.3,a,f6.3)", {a.Label.view(), a.P[job::atom_index::kX], a.P[job::atom_index::kY],
                                       a.P[job::atom_index::kZ], "  Biso:", a.P[job::atom_index::kBiso]});
  float sum = 0.0f;
  for (std::size_t k = job::atom_index::kBetasFirst; k <= job::atom_index::kBetasLast; ++k) sum += std::fabs(a.P[k]);
  // With all six values practically zero the atom is isotropic, so there is nothing to convert or
  // list, and the conversion flag is not looked at.
  if (sum < 1.0e-7f) return true;
  // For a free atom this slot says what the six values are: 1 means Uij still to be converted, 0
  // means betas already.
  const int n7 = tavelox::nint(a.P[job::atom_index::kRy]);
  bool now = false;
  if (n7 == 1) {
    const Mat3<float> u = {
        {{a.P[job::atom_index::kBeta11], a.P[job::atom_index::kBeta12], a.P[job::atom_index::kBeta13]},
         {a.P[job::atom_index::kBeta12], a.P[job::atom_index::kBeta22], a.P[job::atom_index::kBeta23]},
         {a.P[job::atom_index::kBeta13], a.P[job::atom_index::kBeta23], a.P[job::atom_index::kBeta33]}}};
    // A turns Cartesian into fractional coordinates. For an orthogonal cell edge of 10, A11 is
    // 0.1, so U11 = 0.05 gives beta11 = 19.739 * 0.01 * 0.05 = 0.00987. The product is complete
    // before any slot is overwritten, since the slots are also its input.
    const Mat3<float> b = rigid_detail::mat_mul(rigid_detail::mat_mul(A, u), transpose(A));
    a.P[job::atom_index::kBeta11] = kTwoPiSquared * b[0][0],
    a.P[job::atom_index::kBeta22] = kTwoPiSquared * b[1][1],
    a.P[job::atom_index::kBeta33] = kTwoPiSquared * b[2][2];
    a.P[job::atom_index::kBeta12] = kTwoPiSquared * b[0][1],
    a.P[job::atom_index::kBeta13] = kTwoPiSquared * b[0][2],
    a.P[job::atom_index::kBeta23] = kTwoPiSquared * b[1][2];
    job_data.Control.Dum = 1;
    rg.Uij_Converted = true;
    now = true;
    // Clearing the flag marks the values as betas. Without it, the next set-up would convert the
    // same atom a second time.
    a.P[job::atom_index::kRy] = 0.0f;
  } else if (n7 != 0) {
    screen("Error in converting atomic temperature factors");
    stop("Parameter xl(iat,15) is 1 (Uij)");
    return false;
  }
  // A negative value in this slot asks for the betas to be listed. The listing unit repeats the
  // conversion message once any atom has been converted, while the screen shows it only for an
  // atom converted in this call.
  if (a.P[job::atom_index::kRz] < 0.0f) {
    if (rg.Uij_Converted) tio::write(kListingUnit, "(3a)", {"==> Converting ", "Uij", " factors into Betaij factors"});
    if (now) screen(tio::write("(3a)", {"==> Converting ", "Uij", " factors into Betaij factors"}));
    write_both("(a,6f10.5)", {" Betaij: ", a.P[job::atom_index::kBeta11], a.P[job::atom_index::kBeta22],
                              a.P[job::atom_index::kBeta33], a.P[job::atom_index::kBeta12],
                              a.P[job::atom_index::kBeta13], a.P[job::atom_index::kBeta23]});
  }
  return true;
}

// The header lines of a group at its first atom: its kind, origin and
// angles, the TLS block and the column line.
void list_group_header(int phase, int q, const Rigid_Group_Record& grp) {
  auto& job_data = job::Job();
  const Mat3<float>& A = codes::Phase_Areas(phase).Cell.Orth_Cr_cel;
  const int kind = grp.Kind;
  const int ak = std::abs(kind);
  const int cycle = job_data.Cycle.Cycle_Number;
  if (kind == -1 || kind == -3 || kind == -5) {
    screen("");
    screen(tio::write("(1x,a,a2,a,i2)", {"==> Standard option : rigid-body group ", grp.Code.view(), " Nr ", q}));
    tio::write(kListingUnit, "(/,a,a2,a,i2)", {" ==> Standard option : rigid-body group ", grp.Code.view(), " Nr ", q});
    if (kind == -3) write_both("(a)", {" ==> Generating spherical coordinates"});
  } else if (kind == -2) {
    const std::string la = label_of(grp.Ref_Atom_A);
    // With a single reference atom its label is printed twice, so the line keeps the same form in
    // both cases.
    const std::string lb = grp.Ref_Atom_B != 0 ? label_of(grp.Ref_Atom_B) : la;
    write_both("(a,a2,a,i2,a,a,a,a,a,i2)", {" ==> Satellite group ", grp.Code.view(), " Nr ", q,
                                            "  -> reference atoms : (", la, ",", lb, ") of group Nr ", grp.Ref_Group});
  }
  if (kind < 0 && kind != -4)
    write_both("(a,a2,a,3f6.3,3(a,f6.3))", {" ", grp.Code.view(), " :", grp.Origin[0], grp.Origin[1], grp.Origin[2],
                                            "    Theta :", grp.Theta, "  Phi :", grp.Phi, "  Chi :", grp.Chi});
  if (ak == 5) {
    const Vec3<float> cm = add(mv(A, grp.Centre), grp.Origin);
    if (kind == -5) {
      write_tls_block(grp, cm);
      // The title on the summary unit is written under the same last-cycle condition that
      // Write_TL_Diagonalisation applies to that unit, so title and tensors appear together.
      if (cycle == job_data.Control.NCY)
        tio::write(kSummaryUnitRigid, "(/,a,/)", {" => TL-tensors of RBG defined for the refined phase(s) below:"});
      Write_TL_Diagonalisation(grp.Code.view(), grp.T, grp.L, q, kListingUnit, kSummaryUnitRigid, cycle,
                               job_data.Control.NCY);
    }
  }
  if (kind == -1 || kind == -3 || kind == -5) write_both("(a)", {" Nr   X     Y     Z     Biso      D     Alpha     Rz"});
}

// The line of a satellite's atom: its distance to the reference atom and,
// with a second reference atom, the angle at the first.
void list_satellite_atom(int phase, int I, const Rigid_Atom_Record& ra, const Rigid_Group_Record& grp) {
  const auto& rg = Rigid_Group_Data();
  const Mat3<float>& Cr = codes::Phase_Areas(phase).Cell.Cr_Orth_cel;
  const job::Atom_Record& a = job::Atom(I);
  const job::Atom_Record& at_a = job::Atom(grp.Ref_Atom_A);
  const int na_num = rg.Atoms[static_cast<std::size_t>(grp.Ref_Atom_A - 1)].Number;
  const Vec3<float> xa = {at_a.P[job::atom_index::kX], at_a.P[job::atom_index::kY], at_a.P[job::atom_index::kZ]};
  const Vec3<float> xi = {a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]};
  // The coordinate difference is fractional, so it is taken through the orthogonalising matrix to
  // get a true length.
  const float d1 = geo::Matrix_Vector_Norm(Cr, sub(xi, xa));
  if (d1 < 1.0e-6f) screen(" **** The distance (" + label_of(I) + ")-(" + label_of(grp.Ref_Atom_A) + ") is zero ****");
  if (grp.Ref_Atom_B == 0) {
    write_both("(1x,i2,3f6.3,f8.3,2(a,i2),2(a,f6.3))",
               {ra.Number, a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ],
                a.P[job::atom_index::kBiso], " D(", ra.Number, "-", na_num, ") :", d1,
                "                      RZ:", ra.Spherical[2]});
    return;
  }
  const job::Atom_Record& at_b = job::Atom(grp.Ref_Atom_B);
  const int nb_num = rg.Atoms[static_cast<std::size_t>(grp.Ref_Atom_B - 1)].Number;
  const Vec3<float> xb = {at_b.P[0], at_b.P[1], at_b.P[2]};
  const float d12 = geo::Matrix_Vector_Norm(Cr, sub(xa, xb));
  if (d12 < 1.0e-6f) {
    screen(" *** PB of distance in the main chain ***");
    screen(" **** The distance (" + label_of(grp.Ref_Atom_B) + ")-(" + label_of(grp.Ref_Atom_A) + ") is zero ****");
  }
  const float d2 = geo::Matrix_Vector_Norm(Cr, sub(xi, xb));
  if (d2 < 1.0e-6f) screen(" **** The distance (" + label_of(I) + ")-(" + label_of(grp.Ref_Atom_B) + ") is zero ****");
  float angle = 0.0f;
  // The angle at atom a follows from the cosine rule. With d1 = 1, d12 = 1.5 and d2 = 2.179 the
  // cosine is (1 + 2.25 - 4.75) / 3 = -0.5, which gives 120 degrees. A zero d1 or d12 would divide
  // by zero, so the angle then stays 0 and the shorter line is written.
  if (d1 >= 1.0e-6f && d12 >= 1.0e-6f)
    angle = tavelox::maths::ArcCos_Deg_sp((d1 * d1 + d12 * d12 - d2 * d2) / (2.0f * d12 * d1));
  if (angle > 1.0e-7f) {
    write_both("(' ',i2,3f6.3,f8.3,' D(',i2,'-',i2,') :',f6.3,' (',i2,'-',i2,'-',i2,') :',f8.3,' RZ:',f6.3)",
               {ra.Number, a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ],
                a.P[job::atom_index::kBiso], ra.Number, na_num, d1, ra.Number, na_num, nb_num, angle, ra.Spherical[2]});
  } else {
    write_both("(' ',i2,3f6.3,f8.3,' D(',i2,'-',i2,') :',f6.3,' RZ:',f6.3)",
               {ra.Number, a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ],
                a.P[job::atom_index::kBiso], ra.Number, na_num, d1, ra.Spherical[2]});
  }
}

// Third pass: free atoms (listing, Uij -> beta) and the group listings.
bool list_phase_atoms(const Setup_Context& c) {
  const auto& rg = Rigid_Group_Data();
  for (int I = c.first + 1; I <= c.first + c.nat; ++I) {
    const job::Atom_Record& a = job::Atom(I);
    const Rigid_Atom_Record& ra = rg.Atoms[static_cast<std::size_t>(I - 1)];
    if (ra.Number == 0) {
      if (!list_free_atom(c.phase, I)) return false;
      continue;
    }
    const int q = ra.Group;
    const Rigid_Group_Record& grp = rg.Groups[static_cast<std::size_t>(q - 1)];
    const int kind = grp.Kind;
    // The header is called before the kind is tested because it decides for itself what to print.
    // Groups of positive kind and Z-matrix groups then get no atom lines.
    if (ra.Number == 1) list_group_header(c.phase, q, grp);
    if (kind >= 0 || kind == -4) continue;
    if (std::abs(kind) == 2) {
      list_satellite_atom(c.phase, I, ra, grp);
    } else {
      write_both("(1x,i2,3f6.3,4f8.3)",
                 {ra.Number, a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ],
                  a.P[job::atom_index::kBiso], ra.Spherical[0], ra.Spherical[1], ra.Spherical[2]});
    }
  }
  return true;
}

bool run_setup(Setup_Context& c) {
  auto& rg = Rigid_Group_Data();
  auto& job_data = job::Job();
  const int phase = c.phase;
  const auto up = static_cast<std::size_t>(phase - 1);
  if (c.full && !rg.Banner_Written) {
    rg.Banner_Written = true;
    write_rigid_banner();
  }
  // The range is checked before any atom or group is touched, because the passes below index the
  // shared arrays without further tests on the atom number.
  if (c.nat > kMaxRigidPhaseAtoms || c.first < 0 || c.first + c.nat > job::kMaxAtoms) {
    stop(tio::write("(a,i3)", {" Number of atoms greater than the maximum:", kMaxRigidPhaseAtoms}));
    return false;
  }
  rg.Setup_Flag[up] = 1;
  // Numbering continues from the end of the preceding phase, so phases have to be set up in
  // ascending order. Repeating a phase starts from the same number and overwrites its own groups
  // instead of adding new ones.
  c.groups_before = phase > 1 ? rg.Phase_Groups_End[up - 1] : 0;
  int zbefore = 0;
  // The Z-matrix count is rebuilt from the earlier phases for the same reason: a repeated set-up
  // must not count its own groups twice.
  for (int q = 1; q < phase; ++q) zbefore += rg.Phase_Zmatrix_Groups[static_cast<std::size_t>(q - 1)];
  rg.Zmatrix_Count = zbefore;
  rg.Phase_Zmatrix_Groups[up] = 0;
  rg.Phase_Has_Listing[up] = false;
  // The orientation file is opened only while neither flag is set. Control code "abc" and phase 2
  // give "abc2.ort". A failed opening leaves the open flag false, so the next full set-up tries
  // again.
  if (c.full && !rg.Orientation_Written && !rg.Orientation_Open) {
    std::string name(job_data.Files.Control_Code.trimmed());
    name += std::to_string(phase);  // the whole phase number: phases 10..16 too
    name += ".ort";
    rg.Orientation_Unit = kOrientationUnitBase + phase;
    rg.Orientation_Open = tio::open_unit(rg.Orientation_Unit, name, tio::OpenMode::Write) == 0;
  }
  // First pass: groups, coordinates, centres of mass.
  int g = c.groups_before;
  // The slots belong to a phase, so the TLS counter starts again at its base for each one.
  int counter = kTlsSlotBase;
  for (int I = c.first + 1; I <= c.first + c.nat; ++I)
    if (!place_rigid_atom(c, I, g, counter)) return false;
  // The group total is stored only after all atoms have been placed, so a set-up that stops midway
  // leaves the former value, from which the next phase numbers its groups.
  rg.Phase_Groups_End[up] = g;
  if (!c.full) return true;
  // Second pass: the centres; third: the atoms' listing.
  list_group_centres(c, g);
  return list_phase_atoms(c);
}

}  // namespace

// Returns false without a message for a phase or pattern number out of range, and after a message
// when the set-up itself stops. The pattern is needed only to find the TLS slots.
bool Set_Rigid_Body_Groups(int pattern, int phase, int nat, int first) {
  if (phase < 1 || phase > job::kMaxPhases || pattern < 1 || pattern > job::kMaxPatterns) return false;
  Setup_Context c{pattern, phase, nat, first, true, 0};
  return run_setup(c);
}

bool Set_Rigid_Body_Groups_SA(int phase, int nat, int first) {
  if (phase < 1 || phase > job::kMaxPhases) return false;
  // The pattern number 1 is only a filler, since the reduced set-up never reads the TLS slots. A
  // full set-up has to come first if the kept tensors and frames are to hold anything.
  Setup_Context c{1, phase, nat, first, false, 0};
  return run_setup(c);
}

}  // namespace refine::reflections
