// Apparent size and strain as functions of direction: for every direction of
// a one-degree grid the phase's broadening routines give the Lorentzian size
// width or the strain term, the Thompson-Cox-Hastings pseudo-Voigt of the
// total widths gives the integral breadth, and the size (angstroms) or strain
// (x 10^4 in 2theta) follows with its deviation propagated from the refined
// parameters. Each table is then drawn as a closed body on a 61^3 grid for
// the density-map programs (.bin), VTK viewers (.vts) and grid viewers (.ggrid).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/profiles/profiles_broadening.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final_internal.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io_export.h"

namespace refine::results {

using namespace detail;

namespace {

namespace t = tavelox::textio;
namespace m = tavelox::maths;

// Walks a hemisphere of directions, theta 0 to 90 and phi 0 to 360 degrees, and turns the
// broadening in each direction into a size or a strain with its deviation. Write_Size_File and
// Write_Strain_File share the same path: parameters from item_of, directions through
// cart_to_recip, widths through tch_with_variances, then one text line and one table entry. The
// text keeps physical values; the table is scaled by normalise only after the loop and then passed
// to Write_Microstructure_Diagram, which fills a cube of points and exports it. The tables live in
// one static object, so each call overwrites the result of the phase before.
constexpr float kPi = 3.1415927f;
// A pseudo-Voigt of width H has the integral breadth H/(2w) with w = eta/pi + (1 -
// eta)/kSqrtPiLn2. kEtaFactor is the amount by which w falls when eta goes from 0 to 1, and is
// therefore the derivative used in the error propagation.
constexpr float kSqrtPiLn2 = 2.1289341f;
constexpr float kEtaFactor = 0.15140873f;  // 1/sqrt(pi/ln 2) - 1/pi
// An odd number puts a grid point exactly on the centre (index 30). The step 2/60 in the diagram
// writer is kGrid - 1 written out, so both have to change together.
constexpr int kGrid = 61;

// The last size and strain tables (process state, cleared by the run reset).
struct Direction_Tables {
  Direction_Table Size{}, Strain{};
};
Direction_Tables& tables() noexcept {
  static Direction_Tables s;
  return s;
}

struct Item {
  float value = 0.0f, sigma = 0.0f;
  std::string name = std::string(20, ' ');
};

// Reads the value of a slot and, if the slot has a refined parameter number k, its deviation and
// name. SVALX is indexed by k itself and NAMPAR by k - 1, hence the two different bound tests.
// Number 0 means a fixed value: the deviation stays 0 and the name blank.
Item item_of(int S, int n, int slot) {
  const auto& jb = job::Job();
  const auto& p = job::Phase_Slot(S, n, slot);
  Item it;
  it.value = p.Value;
  const int k = p.Number;
  if (k > 0) {
    const auto& a = jb.Arrays;
    if (static_cast<std::size_t>(k) < a.SVALX.size()) it.sigma = a.SVALX(static_cast<std::size_t>(k));
    if (static_cast<std::size_t>(k) <= a.NAMPAR.size()) it.name = std::string(a.NAMPAR(static_cast<std::size_t>(k - 1)).view());
    it.name.resize(20, ' ');
  }
  return it;
}

std::string phase_label(int S) { return std::to_string(S); }

// Only the diagonal and the upper triangle are filled, with D at (1,2), E at (0,2) and F at (0,1);
// the lower triangle stays 0.
profiles::Metric_Coefficients metric_of(int S, int n) {
  profiles::Metric_Coefficients v{};
  v[0][0] = job::Phase_Slot(S, n, job::phase_slot::kCellA).Value;
  v[1][1] = job::Phase_Slot(S, n, job::phase_slot::kCellB).Value;
  v[2][2] = job::Phase_Slot(S, n, job::phase_slot::kCellC).Value;
  v[1][2] = job::Phase_Slot(S, n, job::phase_slot::kCellD).Value;
  v[0][2] = job::Phase_Slot(S, n, job::phase_slot::kCellE).Value;
  v[0][1] = job::Phase_Slot(S, n, job::phase_slot::kCellF).Value;
  return v;
}

// The product GD x Orth_Cr_cel, in this order, takes a Cartesian unit vector to the components h,
// k, l that the broadening routines expect. The header prints it so that the table can be checked
// by hand.
tavelox::Mat3<float> cart_to_recip(int S) {
  const auto& c = codes::Phase_Areas(S).Cell;
  tavelox::Mat3<float> R{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += c.GD[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] * c.Orth_Cr_cel[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
      R[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = s;
    }
  return R;
}

void param_line(int u, std::string_view label, const Item& it) {
  put(u, "(A,F10.6,A,F10.6)", {label, it.value, "   +/-", it.sigma});
}

// One routine serves both files; size switches the texts and column titles. The titles have to
// stay in step with the fields of data_line.
void header(int u, int S, int n, bool size, const std::vector<std::pair<std::string, Item>>& iso,
            const std::vector<Item>& P, const tavelox::Mat3<float>& R) {
  const auto& c = job::Microstructure(S).Phase_Cell_Table[static_cast<std::size_t>(n - 1)];
  line(u, size ? "  FILE containing size/correlation length (Angstroms) along any direction in space"
               : "  FILE containing strain along any direction in space");
  line(u, "  " + std::string(size ? 80 : 51, '-'));
  line(u, "  ");
  line(u, " => Unit cell parameters: ");
  put(u, "(6F10.4)", {c[0], c[1], c[2], c[3], c[4], c[5]});
  line(u, size ? " => Size parameters:  " : " => Strain parameters:  ");
  for (const auto& [label, it] : iso) param_line(u, label, it);
  line(u, size ? "    Anisotropic size parameters  : " : "    Anisotropic strain parameters  : ");
  for (std::size_t k = 0; k < P.size(); ++k)
    put(u, "(A,I2,A,F12.6,A,F12.6,A,A)",
        {"             P(", static_cast<int>(k + 1), ")  : ", P[k].value, "   +/-", P[k].sigma, "    ", P[k].name});
  line(u, "");
  line(u, "    Matrix converting Cartesian to Reciprocal components : ");
  for (const auto& row : R) put(u, "(5X,3F14.6)", {row[0], row[1], row[2]});
  line(u, "");
  line(u, size ? "  Theta     Phi    Size       Sigma      h       k       l             Hc       Kc       Lc"
               : "  Theta     Phi    Strain      Sigma     h       k       l            Hc       Kc       Lc");
  line(u, " " + std::string(92, '-'));
}

// The TCH width and mixing with their variances from HG, HL and their deviations.
void tch_with_variances(float HG, float HL, float sHG, float sHL, float& H, float& eta, float& vH, float& veta) {
  // The outputs are cleared first because two vanishing widths leave early. Eta is then 0 and w =
  // 1/kSqrtPiLn2, so callers can still divide by w.
  H = eta = vH = veta = 0.0f;
  if (std::fabs(HL) + std::fabs(HG) < 1.0e-6f) return;
  profiles::TCH_FWHM_Eta(HG, HL, H, eta);
  float dhg = 0.0f, dhl = 0.0f, deg = 0.0f, del = 0.0f;
  profiles::TCH_FWHM_Eta_Derivs(HG, HL, H, dhg, dhl, deg, del);
  // The two input widths are treated as independent: each derivative times its deviation is
  // squared and added.
  vH = (dhg * sHG) * (dhg * sHG) + (dhl * sHL) * (dhl * sHL);
  veta = (deg * sHG) * (deg * sHG) + (del * sHL) * (del * sHL);
}

bool open_text(int& unit, const std::string& name) {
  unit = tavelox::strings::Get_Free_Logical_Unit();
  return unit > 0 && t::open_unit(unit, name, t::OpenMode::Write) == 0;
}

// The fields add up to 93 columns, the length of the rule under the column titles. The caller
// passes the same string each time to save allocations.
void data_line(std::string& rec, float th, float ph, float v, float sv, const tavelox::Vec3<float>& q,
               const tavelox::Vec3<float>& u) {
  rec.clear();
  t::put_f(rec, th, 8, 2);
  t::put_f(rec, ph, 8, 2);
  t::put_f(rec, v, 10, 4);
  t::put_f(rec, sv, 10, 4);
  for (float x : q) t::put_f(rec, x, 8, 3);
  rec += "      ";
  for (float x : u) t::put_f(rec, x, 9, 5);
}

// Scales the largest entry to 1/1.05, about 0.952, so that the body stays clear of the faces of
// the cube from -1 to 1. A maximum that is not positive leaves the table unchanged and avoids a
// division by zero.
void normalise(Direction_Table& tab, float max) {
  if (!(max > 0.0f)) return;
  const float f = 1.05f * max;
  for (auto& row : tab)
    for (float& v : row) v /= f;
}

// Little-endian stream records of the binary map.
struct Bin {
  std::vector<std::uint8_t> b;
  // Bytes are taken by shifting, lowest first, so the result does not depend on the byte order of
  // the machine: 61 gives 3D 00 00 00. The unsigned copy makes the shifts well defined for
  // negative numbers.
  void i4(std::int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * k)) & 255u));
  }
  // Copies the bit pattern rather than converting the number, then lets i4 fix the byte order.
  void r4(float v) {
    std::uint32_t x = 0;
    std::memcpy(&x, &v, 4);
    i4(static_cast<std::int32_t>(x));
  }
  // The field is exactly w bytes: longer text is cut, shorter text filled with blanks.
  void text(std::string_view s, std::size_t w) {
    for (std::size_t k = 0; k < w; ++k) b.push_back(static_cast<std::uint8_t>(k < s.size() ? s[k] : ' '));
  }
};

void cannot_write(const std::string& name) { job::Write_Screen_Line(" => The file " + name + " could not be written"); }

}  // namespace

namespace detail {
// Assigning an empty object clears both tables in place; references handed out earlier stay valid
// but read zeros.
void reset_direction_tables() noexcept { tables() = {}; }
}  // namespace detail

const Direction_Table& Size_Direction_Table() noexcept { return tables().Size; }
const Direction_Table& Strain_Direction_Table() noexcept { return tables().Strain; }

bool Write_Size_File(int S, int n) {
  const auto& pc = job::Pattern(n);
  const std::string base = std::string(job::Job().Files.Control_Code.trimmed()) + "_size_" + phase_label(S);
  // The conversion to angstroms divides by Lambda1, so patterns with another abscissa are refused
  // before a file is created.
  if (pc.Uni != 0) {
    if (t::unit_is_open(kOut))
      line(kOut, " => No size file " + base + ".siz: the widths of a pattern that is not 2theta have no wavelength to "
                 "convert with");
    return false;
  }
  int u = 0;
  if (!open_text(u, base + ".siz")) {
    cannot_write(base + ".siz");
    return false;
  }
  const Item IG = item_of(S, n, 34), IL = item_of(S, n, 16);
  std::vector<Item> P;
  // Slots 51 to 59 are listed as P(1) to P(9), and their order must match the derivatives returned
  // in der.
  for (int k = 0; k < 9; ++k) P.push_back(item_of(S, n, 51 + k));
  const auto R = cart_to_recip(S);
  const auto V = metric_of(S, n);
  // 0.008726646 is pi/360: the pi/180 from degrees to radians and the 1/2 of the breadth H/(2w).
  // With a wavelength of 1.5406, H = 0.1 and eta = 1, b is about 0.00178 and the size about 562
  // angstroms.
  const float kappa = safe_div(0.008726646f, pc.Lambda1);
  header(u, S, n, true,
         {{"        Isotropic   Gaussian size parameter: ", IG}, {"        Isotropic Lorentzian size parameter: ", IL}}, P,
         R);
  float fallback = 10.0f, maxv = 0.0f;
  profiles::Broadening_Derivatives der{};
  std::string rec;
  // The Gaussian parameter is a squared width, so its deviation is halved and divided by the root:
  // 0.04 with 0.004 gives 0.2 with 0.01. A zero width gets deviation 0 instead of a division by
  // zero.
  const float HG = std::sqrt(std::fabs(IG.value));
  const float sHG = HG > 1.0e-9f ? 0.5f * IG.sigma / HG : 0.0f;
  for (int th = 0; th <= 90; ++th) {
    for (int ph = 0; ph <= 360; ++ph) {
      const float tf = static_cast<float>(th), pf = static_cast<float>(ph);
      const tavelox::Vec3<float> uv{m::Sin_Deg_sp(tf) * m::Cos_Deg_sp(pf), m::Sin_Deg_sp(tf) * m::Sin_Deg_sp(pf),
                                    m::Cos_Deg_sp(tf)};
      tavelox::Vec3<float> q{};
      for (std::size_t i = 0; i < 3; ++i) q[i] = R[i][0] * uv[0] + R[i][1] * uv[1] + R[i][2] * uv[2];
      float bL = 0.0f;
      profiles::Size_Broadening_Refl(n, 1, 1, q[0], q[1], q[2], S, bL, 1.0f, V, &der);
      // A negative width has no meaning as a size, so the last usable one is taken over, starting
      // from 10. The result in such a direction therefore depends on the order of the loops.
      if (bL < 0.0f)
        bL = fallback;
      else
        fallback = bL;
      const float HL = bL + IL.value;
      float v2 = IL.sigma * IL.sigma;
      for (std::size_t k = 0; k < 9; ++k) v2 += (der[k] * P[k].sigma) * (der[k] * P[k].sigma);
      float H = 0.0f, eta = 0.0f, vH = 0.0f, veta = 0.0f;
      tch_with_variances(HG, HL, sHG, std::sqrt(v2), H, eta, vH, veta);
      const float w = eta / kPi + (1.0f - eta) / kSqrtPiLn2;
      const float b = H * kappa / w;
      // A breadth below 1e-5 would mean a size above 100000 angstroms; it is listed as 99999 with
      // deviation 0, which also covers zero breadth.
      float D = 99999.0f, sD = 0.0f;
      if (!(b < 1.0e-5f)) {
        D = 1.0f / b;
        // With D = w/(kappa H), a1 is the size of the derivative by H and a2 the derivative by
        // eta; only their squares count.
        const float a1 = w / (kappa * H * H), a2 = -kEtaFactor / (kappa * H);
        sD = std::sqrt(vH * a1 * a1 + veta * a2 * a2);
      }
      data_line(rec, tf, pf, D, sD, q, uv);
      line(u, rec);
      tables().Size[static_cast<std::size_t>(th)][static_cast<std::size_t>(ph)] = D;
      maxv = std::max(maxv, D);
    }
  }
  job::Close_Result_Unit(u);
  normalise(tables().Size, maxv);
  return Write_Microstructure_Diagram(S, tables().Size, base, "size");
}

bool Write_Strain_File(int S, int n) {
  const auto& pc = job::Pattern(n);
  const std::string base = std::string(job::Job().Files.Control_Code.trimmed()) + "_strain_" + phase_label(S);
  int u = 0;
  if (!open_text(u, base + ".str")) {
    cannot_write(base + ".str");
    return false;
  }
  Item G, L;
  float c = 0.0f, K = 0.0f;
  // For 2theta, K is 0.008726646 x 10^4 / 4, so K H / w is a quarter of the integral breadth in
  // radians, times 10^4. For Uni 1, c = 2.35482 turns a Gaussian standard deviation into a full
  // width at half maximum.
  if (pc.Uni == 0) {
    G = item_of(S, n, 3);
    L = item_of(S, n, 15);
    c = 1.0f;
    K = 21.816616f;
  } else {
    const Item gam = item_of(S, n, 47), lstr = item_of(S, n, 49);
    L.value = gam.value + lstr.value;
    // The value is the sum of two slots, but the deviation comes from one: the Lorentzian strain
    // slot if it is refined, otherwise kGam1, otherwise 0.
    L.sigma = job::Phase_Slot(S, n, job::phase_slot::kLorentzStrainTof).Number > 0 ? lstr.sigma
              : job::Phase_Slot(S, n, job::phase_slot::kGam1).Number > 0           ? gam.sigma
                                                                                   : 0.0f;
    if (pc.Uni == 1) {
      G = item_of(S, n, 4);
      c = 2.35482f;
      K = 1250.0f;
    }
  }
  const Item Xi = item_of(S, n, 33);
  std::vector<Item> P;
  // Slots 18 to 32 are the fifteen anisotropic terms in the order of der; slot 33, just after
  // them, is the mixing parameter.
  for (int k = 0; k < 15; ++k) P.push_back(item_of(S, n, 18 + k));
  const auto R = cart_to_recip(S);
  const auto V = metric_of(S, n);
  header(u, S, n, false,
         {{"        Isotropic   Gaussian strain: ", G},
          {"        Isotropic Lorentzian strain: ", L},
          {"    Anisotropic mixing parameter Xi: ", Xi}},
         P, R);
  float maxv = 0.0f;
  profiles::Broadening_Derivatives der{};
  std::string rec;
  const float xi = Xi.value, om = 1.0f - xi;
  for (int th = 0; th <= 90; ++th) {
    for (int ph = 0; ph <= 360; ++ph) {
      const float tf = static_cast<float>(th), pf = static_cast<float>(ph);
      const tavelox::Vec3<float> uv{m::Sin_Deg_sp(tf) * m::Cos_Deg_sp(pf), m::Sin_Deg_sp(tf) * m::Sin_Deg_sp(pf),
                                    m::Cos_Deg_sp(tf)};
      tavelox::Vec3<float> q{};
      for (std::size_t i = 0; i < 3; ++i) q[i] = R[i][0] * uv[0] + R[i][1] * uv[1] + R[i][2] * uv[2];
      float Sv = 0.0f;
      profiles::STRAIN(n, 1, q[0], q[1], q[2], S, Sv, 1.0f, V, &der);
      float Vs = 0.0f;
      for (std::size_t k = 0; k < 15; ++k) Vs += (der[k] * P[k].sigma) * (der[k] * P[k].sigma);
      // Sv is a squared width, so the variance of its root is Vs/(4 Sv): Sv = 4 and Vs = 0.16 give
      // 0.01. Where Sv is not positive the term is dropped.
      const float vh = Sv > 0.0f ? 0.25f * Vs / Sv : 0.0f;
      // Xi shares the anisotropic part between the two shapes. With Xi = 0.5, Sv = 4 and no
      // isotropic terms, HL is 1 and HG is c. The absolute values keep the roots real when refined
      // terms make a sum negative.
      const float HL = xi * std::sqrt(std::fabs(Sv)) + L.value;
      const float sHL = std::sqrt(std::fabs(Sv * Xi.sigma * Xi.sigma + L.sigma * L.sigma + xi * xi * vh));
      const float HG = c * std::sqrt(std::fabs(om * om * Sv + G.value));
      // HG = c sqrt(Q), Q = (1 - Xi)^2 S + G: sigma(HG) = c^2 sigma(Q) / (2 HG), with S entering by its own
      // variance 4 S v(sqrt S), not by the variance of its root.
      const float vS = 4.0f * Sv * vh;
      const float sHG = HG > 0.0f
                            ? 0.5f * c * c *
                                  std::sqrt(std::fabs((4.0f * Sv * Sv * Xi.sigma * Xi.sigma + om * om * vS) * om * om +
                                                      G.sigma * G.sigma)) /
                                  HG
                            : 0.0f;
      float H = 0.0f, eta = 0.0f, vH = 0.0f, veta = 0.0f;
      tch_with_variances(HG, HL, sHG, sHL, H, eta, vH, veta);
      const float w = eta / kPi + (1.0f - eta) / kSqrtPiLn2;
      const float e = K * H / w;
      // Derivative of K H / w by eta; w falls as eta rises, which brings in kEtaFactor and the
      // square of w.
      const float a2 = kEtaFactor * K * H / (w * w);
      const float se = std::sqrt((K / w) * (K / w) * vH + a2 * a2 * veta);
      data_line(rec, tf, pf, e, se, q, uv);
      line(u, rec);
      tables().Strain[static_cast<std::size_t>(th)][static_cast<std::size_t>(ph)] = e;
      maxv = std::max(maxv, e);
    }
  }
  job::Close_Result_Unit(u);
  normalise(tables().Strain, maxv);
  return Write_Microstructure_Diagram(S, tables().Strain, base, "strain");
}

// Expects a table already scaled to stay below 1, indexed by whole degrees of theta and phi. A
// failed export is reported and the remaining ones are still tried, so false means that at least
// one file is absent or that no atom could be allocated.
bool Write_Microstructure_Diagram(int S, const Direction_Table& table, std::string_view base_in, std::string_view kind) {
  std::string base(base_in);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  tavelox::cell::Cell_Type cell;
  // The body is drawn in a cube with right angles rather than in the cell of the phase, so that
  // directions keep their Cartesian angles in the viewers.
  tavelox::cell::Set_Unit_Cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, cell, "A");
  tavelox::atoms::Atom_List_Type atoms;
  tavelox::atoms::Allocate_Atom_List(1, atoms);
  if (atoms.Atom.empty()) return false;
  atoms.Atom[0].Lab = "Fe";
  atoms.Atom[0].Chem_Symb = "Fe";
  atoms.Atom[0].Sfac_Symb = "Fe";
  std::string k(kind);
  while (!k.empty() && k.back() == ' ') k.pop_back();
  const std::string title = k == "size" ? "Average-Size Diagram" : " Micro-Strain Diagram";
  std::vector<float> grid(static_cast<std::size_t>(kGrid) * kGrid * kGrid, 0.0f);
  const float s = 2.0f / 60.0f;
  for (int kz = 0; kz < kGrid; ++kz)
    for (int jy = 0; jy < kGrid; ++jy)
      for (int ix = 0; ix < kGrid; ++ix) {
        const tavelox::Vec3<float> xyz{-1.0f + static_cast<float>(ix) * s, -1.0f + static_cast<float>(jy) * s,
                                       -1.0f + static_cast<float>(kz) * s};
        float r = 0.0f, th = 0.0f, ph = 0.0f;
        tavelox::small_geometry::XYZ_To_Spherical_sp(xyz, r, th, ph, "D");
        if (th > 90.0f) th = 180.0f - th;
        // Brings phi to the range of the table columns: -90 reads column 270.
        if (ph < 0.0f) ph += 360.0f;
        // The nearest whole degree is used without interpolation; the clamp guards the table
        // bounds against rounding.
        const int it = std::clamp(tavelox::nint(th), 0, 90), ip = std::clamp(tavelox::nint(ph), 0, 360);
        // The x index runs fastest, so the centre point (30, 30, 30) is element 113490. The binary
        // map and the exporters take the points in this order.
        grid[static_cast<std::size_t>(ix + kGrid * (jy + kGrid * kz))] =
            [&] {
              // A zero table draws no body (not even its centre point).
              const float t = table[static_cast<std::size_t>(it)][static_cast<std::size_t>(ip)];
              // A point is inside when its distance from the centre does not exceed the table
              // value in its direction. Inside is 20 and outside 0, so a surface drawn at a level
              // between them is the outline of the body.
              return t > 0.0f && r <= t ? 20.0f : 0.0f;
            }();
      }
  // The binary map.
  Bin b;
  // From here on the bytes form one stream without separators, so the order, number and width of
  // the records must stay exactly as written.
  b.text(title, 80);
  b.text("04.06", 5);
  tavelox::cell::Write_Cell_Binary(cell, b.b);
  // Unlike the cell and the atom, the space group is the phase's own.
  tavelox::symmetry::Write_SpaceGroup_Binary(codes::Phase_Areas(S).Space_Group, b.b);
  tavelox::atoms::Write_Atom_List_Binary(atoms, b.b);
  for (int f = 0; f < 4; ++f) b.text("", 150);
  for (int f = 0; f < 10; ++f) b.i4(0);
  for (float v : {2.0f, 2.0f, 0.0f}) b.r4(v);
  b.r4(0.0f);
  b.r4(0.0f);
  b.i4(1);
  for (float v : {0.0f, 1.0f, 2.0f}) b.r4(v);
  b.i4(0);
  for (int f = 0; f < 3; ++f) b.i4(kGrid);
  // The two values a grid point can take, lowest first.
  b.r4(0.0f);
  b.r4(20.0f);
  for (int f = 0; f < 3; ++f) {
    b.r4(0.0f);
    b.r4(1.0f);
  }
  // The step between points as a fraction of the cell edge, 1/60, because 61 points span 60
  // intervals.
  for (int f = 0; f < 3; ++f) b.r4(1.0f / static_cast<float>(kGrid - 1));
  b.r4(5.0f);
  b.r4(0.0f);
  for (float v : grid) b.r4(v);
  bool ok = true;
  if (!platform::os::write_file_whole(base + ".bin", {reinterpret_cast<const char*>(b.b.data()), b.b.size()})) {
    cannot_write(base + ".bin");
    ok = false;
  }
  namespace sio = tavelox::structure_io;
  const auto view = sio::Grid_View<float>::contiguous(grid, kGrid, kGrid, kGrid);
  sio::Write_Grid_VTS(view, cell, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, base);
  // Failure of an exporter is read from this flag directly after its call, before the next export
  // runs.
  if (sio::Export_Error) {
    cannot_write(base + ".vts");
    ok = false;
  }
  sio::Write_Grid_Stream_sp(view, cell, job::Job().Files.Title.view(), base, "G");
  if (sio::Export_Error) {
    cannot_write(base + ".ggrid");
    ok = false;
  }
  return ok;
}

}  // namespace refine::results
