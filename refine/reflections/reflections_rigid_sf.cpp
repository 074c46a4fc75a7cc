// Structure factor of a rigid-body phase with its exact derivatives, as a
// template over the scalar (float in the run, double for checks by finite
// differences), and its reduced twin for the global search. The phase is set
// up once per value of the cycle counter; at that moment the work area takes
// the positions, the TLS betas (beta = 2 pi^2 A U A^T) and, for every refined
// item that moves atoms through the set-up (group origin and angles,
// internal coordinates, coordinates of kind-3 groups), the exact Jacobian of
// the fractional positions and TLS positions by a forward-mode pass over the
// placement. Per reflection: h.R_j, t_j.h and the beta products once per
// operator, each species' factor once, one pass over atoms and operators
// with the derivative sums inside it, no allocation.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/reflections/reflections_rigid_detail.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_objects.h"

namespace refine::reflections {

namespace tio = tavelox::textio;
using rigid_detail::Dual;

namespace rigid_detail {

namespace {

// Reads parameter slot (1-based) of atom g, so slot 12 reads P[11]. For a Dual the derivative part
// is 1 where atom and slot both match the seed and 0 elsewhere. One pass over the placement with
// one seed therefore carries the change of every result by that single parameter.
template <class S>
S seeded(int g, int slot, const Seed& seed) {
  const double v = static_cast<double>(job::Atom(g).P[static_cast<std::size_t>(slot - 1)]);
  if constexpr (std::is_same_v<S, Dual>) {
    return Dual(v, seed.atom == g && seed.slot == slot ? 1.0 : 0.0);
  } else {
    (void)seed;
    return S(v);
  }
}

// Moves the value of a to a given number and leaves its derivative alone, because the added term
// is a constant. The torsion angles use it: folding an angle into its range must not alter its
// rate of change.
template <class S>
S shifted(S a, double to) {
  return a + S(to - value(a));
}

// What a group's first atom fixes for the atoms after it in place_phase. The rotation R holds
// theta and phi but not chi, which is added to each atom's azimuth instead. The centre is a
// running mass-weighted mean, and mass is the weight gathered in it so far.
template <class S>
struct Group_Frame {
  Mat3<S> R{};
  S theta{}, phi{}, chi{};
  Vec3<S> origin{};
  Vec3<S> centre{};
  double mass = 0.0;
};

}  // namespace

// Fills conn with the three references of every atom of the n-atom group whose first atom is u.
// References count from 1 inside the group, and entry i - 1 belongs to atom i. On false, conn may
// be partly filled; the reason goes to why unless that pointer is null.
bool zmatrix_conn(int u, int n, std::vector<std::array<int, 3>>& conn, std::string* why) {
  conn.assign(static_cast<std::size_t>(std::max(n, 0)), std::array<int, 3>{});
  auto fail = [&](int i, std::string_view what) {
    if (why != nullptr) {
      *why = " => Z-matrix group ";
      FixedText<2> code;
      int number = 0;
      Split_Group_Label(job::Atom(u).Label.view(), code, number);
      *why += std::string(code.trimmed());
      if (i > 0) {
        *why += ", atom ";
        *why += std::string(job::Atom(u + i - 1).Label.trimmed());
      }
      *why += ": ";
      *why += what;
    }
    return false;
  };
  if (n < 3) return fail(0, "fewer than three atoms");
  conn[1] = {1, 0, 0};
  // The third atom gives one reference only, and the other one follows: with 1 it is bonded to
  // atom 1 with the angle to atom 2, with 2 the reverse. Nothing else is possible, as just two
  // atoms stand before it.
  const int n1 = tavelox::nint(job::Atom(u + 2).P[job::atom_index::kRx]);
  if (n1 != 1 && n1 != 2) return fail(3, "reference outside the atoms before it");
  conn[2] = n1 == 1 ? std::array<int, 3>{1, 2, 0} : std::array<int, 3>{2, 1, 0};
  for (int i = 4; i <= n; ++i) {
    const job::Atom_Record& a = job::Atom(u + i - 1);
    std::array<int, 3> c = {tavelox::nint(a.P[job::atom_index::kRx]), tavelox::nint(a.P[job::atom_index::kRy]),
                            tavelox::nint(a.P[job::atom_index::kRz])};
    // A reference must point to an atom already placed, because the placement goes through the
    // group once in order. For atom 5 the references 4, 2, 1 pass, while 5 or 0 fails.
    for (int k : c)
      if (k < 1 || k >= i) return fail(i, "reference outside the atoms before it");
    // Three distinct atoms are needed to define the distance, angle and torsion; a repeated one
    // leaves the torsion plane undefined.
    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return fail(i, "references not distinct");
    conn[static_cast<std::size_t>(i - 1)] = c;
  }
  return true;
}

// Places the na atoms that follow global atom a0, in fractional coordinates (out.x), as Cartesian
// offsets from their group origin (out.offset) and relative to their TLS origin (out.r). It is one
// pass in atom order: a group's first atom must come before its others, and reference atoms before
// the groups that hang on them, since a later step reads what an earlier one stored.
template <class S>
void place_phase(int p, int na, int a0, const Seed& seed, Placement<S>& out) {
  const auto& rg = Rigid_Group_Data();
  const auto& cell = codes::Phase_Areas(p).Cell;
  const Mat3<S> A = mat_cast<S>(cell.Orth_Cr_cel), Cr = mat_cast<S>(cell.Cr_Orth_cel);
  const auto un = static_cast<std::size_t>(na);
  out.x.assign(un, Vec3<S>{});
  out.r.assign(un, Vec3<S>{});
  out.tls_group.assign(un, 0);
  out.offset.assign(un, Vec3<S>{});
  std::vector<Group_Frame<S>> frames(static_cast<std::size_t>(kMaxRigidGroups) + 1);
  auto frame = [&](int g) -> Group_Frame<S>& { return frames[static_cast<std::size_t>(g)]; };
  // Global atom numbers count from 1 over all phases, the output arrays from 0 within the phase.
  // With a0 = 10, atom 11 is entry 0.
  auto local = [&](int I) { return static_cast<std::size_t>(I - a0 - 1); };
  auto inside = [&](int I) { return I > a0 && I <= a0 + na; };
  for (int i = 0; i < na; ++i) {
    const int I = a0 + 1 + i;
    const auto ui = static_cast<std::size_t>(i);
    const Rigid_Atom_Record& ra = rg.Atoms[static_cast<std::size_t>(I - 1)];
    // An atom outside any group takes its coordinates from slots 1 to 3 and keeps TLS group 0.
    if (ra.Number == 0 || ra.Group < 1) {
      out.x[ui] = {seeded<S>(I, 1, seed), seeded<S>(I, 2, seed), seeded<S>(I, 3, seed)};
      continue;
    }
    const Rigid_Group_Record& grp = rg.Groups[static_cast<std::size_t>(ra.Group - 1)];
    Group_Frame<S>& f = frame(ra.Group);
    const int ak = std::abs(grp.Kind);
    // The frame is formed once, at atom number 1 of the group, from that atom's own slots: 7, 8
    // and 15 for the angles, 12 to 14 for the origin. Later atoms of the group reuse it.
    if (ra.Number == 1) {
      f = Group_Frame<S>{};
      f.theta = seeded<S>(I, 7, seed), f.phi = seeded<S>(I, 8, seed), f.chi = seeded<S>(I, 15, seed);
      f.origin = {seeded<S>(I, 12, seed), seeded<S>(I, 13, seed), seeded<S>(I, 14, seed)};
      // A kind-2 group hangs on an atom of another group: its origin is the position just placed
      // for that atom, not slots 12 to 14. Copying the value of type S also copies its derivative,
      // so a change of the parent group moves this group too.
      if (ak == 2 && inside(grp.Ref_Atom_A) && grp.Ref_Group >= 1) {
        f.origin = out.x[local(grp.Ref_Atom_A)];
        // With a single reference atom the parent's theta and phi are taken over. With two, the
        // local z axis points from atom B to atom A, worked out in Cartesian axes. In both cases
        // chi stays the group's own.
        if (grp.Ref_Atom_B == 0 || !inside(grp.Ref_Atom_B)) {
          f.theta = frame(grp.Ref_Group).theta, f.phi = frame(grp.Ref_Group).phi;
        } else {
          const Vec3<S>& xa = out.x[local(grp.Ref_Atom_A)];
          const Vec3<S>& xb = out.x[local(grp.Ref_Atom_B)];
          S r{};
          xyz_to_spherical(mat_vec(Cr, Vec3<S>{xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]}), r, f.theta, f.phi);
        }
      }
      f.R = rz_ry(f.theta, f.phi);
    }
    // Atoms of a kind-3 group carry their own fractional coordinates. The frame does not move
    // them, and their offsets stay zero.
    if (ak == 3) {
      out.x[ui] = {seeded<S>(I, 1, seed), seeded<S>(I, 2, seed), seeded<S>(I, 3, seed)};
      continue;
    }
    // Other kinds are left at zero here; the atoms of Z-matrix groups receive their positions in
    // the loop further down.
    if (ak != 1 && ak != 2 && ak != 5) continue;
    S r{}, th{}, ph{};
    const job::Atom_Record& a = job::Atom(I);
    // Slots 9 to 11 are read by the value of Mag: 0 spherical, 1 Cartesian, 2 cylindrical, each
    // brought to r, theta, phi. For example, rho = 2 with an azimuth of 90 degrees becomes x = 0,
    // y = 2 before the conversion. For any other value the stored spherical coordinates enter as
    // constants, so slots 9 to 11 have no derivative there.
    if (a.Mag == 0) {
      r = seeded<S>(I, 9, seed), th = seeded<S>(I, 10, seed), ph = seeded<S>(I, 11, seed);
    } else if (a.Mag == 1) {
      xyz_to_spherical(Vec3<S>{seeded<S>(I, 9, seed), seeded<S>(I, 10, seed), seeded<S>(I, 11, seed)}, r, th, ph);
    } else if (a.Mag == 2) {
      const S rho = seeded<S>(I, 9, seed), az = seeded<S>(I, 10, seed), z = seeded<S>(I, 11, seed);
      xyz_to_spherical(Vec3<S>{rho * cos(az), rho * sin(az), z}, r, th, ph);
    } else {
      r = S(static_cast<double>(ra.Spherical[0])), th = S(static_cast<double>(ra.Spherical[1]));
      ph = S(static_cast<double>(ra.Spherical[2]));
    }
    // Adding chi to the azimuth is a turn about the local z axis made before R. It gives the same
    // rotation as the product with rz used for the Z-matrix groups.
    const Vec3<S> u = {r * sin(th) * cos(ph + f.chi), r * sin(th) * sin(ph + f.chi), r * cos(th)};
    const Vec3<S> c = mat_vec(f.R, u);
    // Kept before the origin is added and while still Cartesian: the TLS positions and the centre
    // of mass are built from it.
    out.offset[ui] = c;
    const Vec3<S> ac = mat_vec(A, c);
    out.x[ui] = {ac[0] + f.origin[0], ac[1] + f.origin[1], ac[2] + f.origin[2]};
    // An atom of a kind-2 group counts towards the centre of mass of the group it hangs on, not of
    // its own group.
    const int target = ak == 2 ? grp.Ref_Group : ra.Group;
    if (target < 1) continue;
    const Rigid_Group_Record& tg = rg.Groups[static_cast<std::size_t>(target - 1)];
    if (tg.Option == 1 && std::abs(tg.Kind) != 2 && std::abs(tg.Kind) != 4) {
      FixedText<2> sym;
      sym[0] = a.Species[0], sym[1] = a.Species[1];
      float m = 0.0f;
      int missing = 0;
      Atomic_Mass_Lookup(sym, m, missing);
      // An atom whose mass is not found is left out of the centre, but its position has already
      // been stored above.
      if (missing != 0) continue;
      Vec3<S> off = c;
      // The offset of a kind-2 atom starts at its reference atom. Adding that atom's own offset
      // refers both to the origin of the parent group, the point the centre is measured from.
      if (ak == 2 && inside(grp.Ref_Atom_A)) {
        const Vec3<S>& oa = out.offset[local(grp.Ref_Atom_A)];
        off = {c[0] + oa[0], c[1] + oa[1], c[2] + oa[2]};
      }
      Group_Frame<S>& tf = frame(target);
      const double w = tf.mass, md = static_cast<double>(m);
      // Running mean, so no second pass over the atoms is needed. A mass of 12 at 0 followed by a
      // mass of 16 at 1 gives (0 * 12 + 1 * 16) / 28 = 0.571. The old mass w must be used here, so
      // tf.mass is updated after the loop.
      for (std::size_t q = 0; q < 3; ++q) tf.centre[q] = (tf.centre[q] * S(w) + off[q] * S(md)) / S(w + md);
      tf.mass = w + md;
    }
  }
  // Z-matrix groups of the phase.
  int zfirst = 0;
  // Z-matrix groups are numbered through all phases. If phases 1 and 2 hold 2 and 0 of them, the
  // first of phase 3 has index 2.
  for (int q = 1; q < p; ++q) zfirst += rg.Phase_Zmatrix_Groups[static_cast<std::size_t>(q - 1)];
  const double kDeg = 57.29577951308232;
  for (int z = zfirst; z < zfirst + rg.Phase_Zmatrix_Groups[static_cast<std::size_t>(p - 1)]; ++z) {
    const int u = rg.Zmatrix_First[static_cast<std::size_t>(z)];
    const int n = rg.Zmatrix_Atoms[static_cast<std::size_t>(z)];
    // A group that reaches outside the phase, or whose references do not hold, is passed over
    // without a message, hence the null pointer for the reason.
    if (!inside(u) || !inside(u + n - 1) || !zmatrix_conn(u, n, out.zconn, nullptr)) continue;
    out.zcoor.assign(static_cast<std::size_t>(n), Vec3<S>{});
    // Starts at the second atom, since the first has nothing to refer to and keeps zeros. The
    // angles are stored in radians and go to the placement in degrees.
    for (int i = 1; i < n; ++i) {
      const int I = u + i;
      S tau = seeded<S>(I, 11, seed) * S(kDeg);
      // The torsion is folded by its value only. The shift is a constant, so the derivative by
      // slot 11 comes through unchanged.
      tau = shifted(tau, reduce_torsion(value(tau)));
      out.zcoor[static_cast<std::size_t>(i)] = {seeded<S>(I, 9, seed), seeded<S>(I, 10, seed) * S(kDeg), tau};
    }
    zmatrix_place(n, out.zcoor, out.zconn, out.zpos);
    // The orientation and origin of the whole group are read from the slots of its first atom, u.
    // Seeding one of them therefore moves every atom of the group.
    const Mat3<S> E = mat_mul(rz_ry(seeded<S>(u, 7, seed), seeded<S>(u, 8, seed)), rz(seeded<S>(u, 15, seed)));
    const Vec3<S> origin = {seeded<S>(u, 12, seed), seeded<S>(u, 13, seed), seeded<S>(u, 14, seed)};
    for (int i = 0; i < n; ++i) {
      const Vec3<S> c = mat_vec(E, out.zpos[static_cast<std::size_t>(i)]);
      const Vec3<S> ac = mat_vec(A, c);
      out.offset[local(u + i)] = c;
      out.x[local(u + i)] = {origin[0] + ac[0], origin[1] + ac[1], origin[2] + ac[2]};
    }
  }
  // Positions relative to the TLS origins.
  for (int i = 0; i < na; ++i) {
    const int I = a0 + 1 + i;
    const Rigid_Atom_Record& ra = rg.Atoms[static_cast<std::size_t>(I - 1)];
    if (ra.Number == 0 || ra.Group < 1) continue;
    const Rigid_Group_Record& grp = rg.Groups[static_cast<std::size_t>(ra.Group - 1)];
    const auto ui = static_cast<std::size_t>(i);
    // A kind-5 group moves under its own TLS tensors, about its centre of mass with Option 1 and
    // about its origin otherwise.
    if (std::abs(grp.Kind) == 5) {
      const Group_Frame<S>& f = frame(ra.Group);
      const bool centre = grp.Option == 1;
      for (std::size_t q = 0; q < 3; ++q) out.r[ui][q] = out.offset[ui][q] - (centre ? f.centre[q] : S(0.0));
      out.tls_group[ui] = ra.Group;
    } else if (std::abs(grp.Kind) == 2 && grp.Ref_Group >= 1 && inside(grp.Ref_Atom_A)) {
      const Rigid_Group_Record& tg = rg.Groups[static_cast<std::size_t>(grp.Ref_Group - 1)];
      // A kind-2 group shares the motion of its parent only when the parent is of kind 5;
      // otherwise its atoms keep TLS group 0.
      if (std::abs(tg.Kind) != 5) continue;
      const Group_Frame<S>& f = frame(grp.Ref_Group);
      const bool centre = tg.Option == 1;
      const Vec3<S>& oa = out.offset[local(grp.Ref_Atom_A)];
      for (std::size_t q = 0; q < 3; ++q)
        out.r[ui][q] = out.offset[ui][q] + oa[q] - (centre ? f.centre[q] : S(0.0));
      // The parent's number is stored, so the betas and the TLS derivatives of this atom are taken
      // from the parent's tensors.
      out.tls_group[ui] = grp.Ref_Group;
    }
  }
}

template void place_phase<double>(int, int, int, const Seed&, Placement<double>&);
template void place_phase<Dual>(int, int, int, const Seed&, Placement<Dual>&);

}  // namespace rigid_detail

namespace {

using scattering::detail::C2;
using scattering::detail::cmul;
using scattering::detail::kLanes;
using scattering::detail::lane_sum;
using scattering::detail::re_mul;
constexpr double kTwoPi = 6.283185307179586;
// This is 2 pi^2 = 19.739, not (2 pi)^2 = 39.478. It is the factor between U and beta.
constexpr double kTwoPiSquared = 19.739208802178716;

// sin and cos of 2 pi r and the Debye-Waller exponential: the structure-factor
// kernels of the scattering module (branch-free in single precision, so the
// operator loops vectorise; the library functions in double precision).
using scattering::detail::exp_fast;
using scattering::detail::sin_cos_cycles;

// Chosen once per atom in build_work. A Point has one factor for all operators, taken out of the
// sum. An Object has a factor for each rotated index, used for h and -h alike. A Sash is evaluated
// at h and at -h separately.
enum class Atom_Kind : int { Point, Object, Sash };

template <class T>
struct Atom_Sums {
  C2<T> sp, sm;                    // sum o T e^{+-i phi}
  std::array<C2<T>, 3> xp{}, xm{};  // by the phase, summed with h'_j
  std::array<C2<T>, 6> bp{}, bm{};  // by -beta_b
  // Weights of the atom: w_occ is the isotropic temperature factor times (f + f', f''), and w is
  // the same times the occupancy. Both are kept so that the derivative by the occupancy needs no
  // division.
  C2<T> w, w_occ;
};

// A refined parameter that acts on one atom alone, so its derivative comes from that atom's sums.
// The object_slot is the index in the object sums, or -1 for an item that is not an object
// parameter.
struct Direct_Item {
  int atom = 0;  // 0-based in the phase
  int slot = 0;  // 1..64
  int number = 0;
  double multiplier = 1.0;
  int object_slot = -1;
};

// How far one atom moves per unit change of one geometric item: dx in fractional coordinates, dr
// in its TLS position.
template <class T>
struct Geo_Entry {
  int atom = 0;
  Vec3<T> dx{}, dr{};
};
// One geometric item, with its run of entries from first to first + count in geo_entries. Atoms
// that do not move have no entry.
struct Geo_Item {
  int number = 0;
  double multiplier = 1.0;
  std::size_t first = 0, count = 0;
};
struct Tls_Item {
  int group = 0;  // global group number
  int param = 0;  // 0..20
  int number = 0;
  double multiplier = 1.0;
  std::size_t first = 0, count = 0;  // its atoms in tls_atoms
};

// What one reflection's sum writes: the rotated indices, the phase terms,
// every atom's sums and gradients, the parts by the objects' items. The
// job's thread keeps one in the phase's work; a worker brings its own.
template <class T>
struct Rigid_Scratch {
  std::vector<T> hp0, hp1, hp2, th, tc, ts;
  std::array<std::vector<T>, 6> hh;
  std::vector<Atom_Sums<T>> sums;
  // gx is the gradient by x, y, z and gr by the TLS position. gb is first by the betas;
  // atom_gradients replaces it by the gradient by U for TLS atoms, so its meaning depends on the
  // atom.
  std::vector<Vec3<T>> gx, gr;
  std::vector<std::array<T, 6>> gb;
  std::vector<C2<T>> object_dp, object_dm;
  scattering::Object_FF_Derivs_Type<T> d_plus, d_minus;
};

// What the once-per-cycle set-up of a phase leaves for its reflections to
// read (and nothing a reflection writes, but the job thread's scratch).
template <class T>
struct Rigid_Work {
  // These fields, up to ops_data, are the key that work_matches compares. A change in any of them
  // makes prepare_phase build the work anew.
  bool valid = false;
  int stamp = 0, n = 0, na = 0, a0 = 0, ns = 0;
  bool derivatives = false;
  // Used for comparison only, to notice that the operator table has been replaced; it is not read
  // through.
  const void* ops_data = nullptr;
  // The operator count rounded up to a multiple of kLanes. The lane sums run to this length, so
  // entries from ns to padded must be zero.
  int padded = 0;
  bool point_atoms_only = true;
  // The objects' and sashes' set-up of the cycle made (on the job's thread)
  // for the sums on other threads: their form factors then only read.
  bool objects_prepared = false;
  std::vector<T> rot, trans;
  // Atoms.
  std::vector<T> x0, x1, x2;
  std::vector<std::array<T, 6>> beta;
  std::vector<Atom_Kind> kind;
  std::vector<int> sigma, tls, object_first, object_count;
  std::vector<char> anisotropic;
  // Indexed by the species number from 1; entry 0 stays unused. It spares the factors of species
  // that the phase does not hold.
  std::array<bool, job::kMaxSpecies + 1> species_used{};
  // TLS atoms: dU (U11 .. U23) by the 21 parameters and by r; dbeta/dU of the phase.
  std::vector<std::array<T, 126>> du_dp;
  // Stored as [3 * c + d]: the change of U component c with TLS coordinate d.
  std::vector<std::array<T, 18>> du_dr;
  std::array<T, 36> dbeta_du{};
  // Items.
  std::vector<Direct_Item> direct;
  // For each object item, its index in the derivative arrays of the form factors (slot - 1). The
  // items of one atom lie next to each other, and object_first and object_count point to them.
  std::vector<int> object_items;
  std::vector<Geo_Item> geo;
  std::vector<Geo_Entry<T>> geo_entries;
  std::vector<Tls_Item> tls_items;
  std::vector<int> tls_atoms;
  // Work of the set-up.
  rigid_detail::Placement<double> placed;
  rigid_detail::Placement<Dual> placed_dual;
  // The job thread's scratch.
  Rigid_Scratch<T> own;
};

// The scratch sized for the phase's work: the padded tails of the operator
// arrays zero (the lane sums read them), room for every atom and object item.
template <class T>
void fit_scratch(const Rigid_Work<T>& w, Rigid_Scratch<T>& s) {
  const auto np = static_cast<std::size_t>(w.padded), ns = static_cast<std::size_t>(w.ns);
  auto fit = [&](std::vector<T>& v) {
    // Arrays only grow, so a scratch can serve phases of different size without allocating again.
    // The tail is cleared on every call, because a phase with more operators may have left values
    // there: with 4 lanes and 6 operators, entries 6 and 7 are set to zero.
    if (v.size() < np) v.resize(np);
    std::fill(v.begin() + static_cast<std::ptrdiff_t>(ns), v.begin() + static_cast<std::ptrdiff_t>(np), T(0));
  };
  for (auto* v : {&s.hp0, &s.hp1, &s.hp2, &s.th, &s.tc, &s.ts}) fit(*v);
  for (auto& v : s.hh) fit(v);
  const auto un = static_cast<std::size_t>(w.na);
  if (s.sums.size() < un) s.sums.resize(un);
  if (s.gx.size() < un) s.gx.resize(un), s.gr.resize(un), s.gb.resize(un);
  if (s.object_dp.size() < w.object_items.size()) {
    s.object_dp.resize(w.object_items.size());
    s.object_dm.resize(w.object_items.size());
  }
}

template <class T>
std::array<Rigid_Work<T>, job::kMaxPhases>& rigid_work() {
  // One set of works for each scalar type, so the float run and the double checks do not overwrite
  // each other. Indexed by p - 1.
  static std::array<Rigid_Work<T>, job::kMaxPhases> w;
  return w;
}

// Compares the first four characters of the species label, folding lower case to upper. The
// keyword k must be upper case and at least four characters long.
bool is_keyword(const job::Atom_Record& a, std::string_view k) noexcept {
  for (std::size_t i = 0; i < 4; ++i) {
    char c = a.Species[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != k[i]) return false;
  }
  return true;
}

bool phase_derivatives(int p, std::size_t deriv_size) {
  const auto& job_data = job::Job();
  // Derivatives need the cycle's switch, a fitting mode below 2 in size, somewhere to put them,
  // and a phase with refined atoms whose structure is not fixed. The answer is part of the key of
  // the work, so a change between calls forces a new build.
  if (!job_data.Cycle.Derivative_Switch || std::abs(job_data.Control.Cry) >= 2 || deriv_size == 0) return false;
  if (job_data.Cycle.No_Refined_Atoms_Flag[static_cast<std::size_t>(p - 1)]) return false;
  return !job::Phase(p).Structure_Fixed;
}

// Shared by both structure-factor routines: clears the set-up flags when the
// counter moved, then sets phase p up with the routine of the caller.
bool ensure_setup(int n, int p, int na, int a0, bool full) {
  auto& rg = Rigid_Group_Data();
  const int cycle = job::Job().Cycle.Cycle_Number;
  // A new cycle clears the flags of all phases at once, though each phase is set up again only
  // when its first reflection asks for it.
  if (rg.Cycle_Stamp != cycle) {
    rg.Setup_Flag.fill(0);
    rg.Cycle_Stamp = cycle;
  }
  const auto up = static_cast<std::size_t>(p - 1);
  if (rg.Setup_Flag[up] == 1) return true;
  const bool ok = full ? Set_Rigid_Body_Groups(n, p, na, a0) : Set_Rigid_Body_Groups_SA(p, na, a0);
  if (!ok) return false;
  // Comes after the group set-up has succeeded. A false from either step is passed up, and the
  // caller gives up the reflection.
  if (rg.Phase_Zmatrix_Groups[up] != 0 && !Build_Rigid_Group_Coordinates(p)) return false;
  return true;
}

// beta (6) of U (6) under A: beta = 2 pi^2 A U A^T; column c of the map is
// beta of the unit U_c (an off-diagonal unit fills both symmetric places).
template <class T>
std::array<T, 6> beta_of_u(const Mat3<double>& A, const std::array<double, 6>& u) {
  // Component order is 11, 22, 33, 12, 13, 23 for both U and beta, so u[3] fills places 01 and 10.
  // The sums run in double and are rounded to T only at the end.
  const double m[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
  double b[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) s += A[i][k] * m[k][l] * A[j][l];
      b[i][j] = kTwoPiSquared * s;
    }
  return {static_cast<T>(b[0][0]), static_cast<T>(b[1][1]), static_cast<T>(b[2][2]), static_cast<T>(b[0][1]),
          static_cast<T>(b[0][2]), static_cast<T>(b[1][2])};
}

// The slots of a group atom whose values move positions through the set-up.
bool geometric_slot(int slot) noexcept { return (slot >= 1 && slot <= 3) || (slot >= 7 && slot <= 15); }

// Builds everything about a phase that stays the same over the reflections of a cycle. All lists
// are emptied first, as an older build may have left items in them. Positions and betas come
// before the refined items, which rely on the TLS group and kind found for each atom.
template <class T>
void build_work(Rigid_Work<T>& w, int n, int p, int ns, int na, int a0, bool derivatives, bool from_table) {
  auto& job_data = job::Job();
  auto& rg = Rigid_Group_Data();
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  w.valid = true;
  w.stamp = job_data.Cycle.Cycle_Number;
  w.n = n, w.na = na, w.a0 = a0, w.ns = ns, w.derivatives = derivatives, w.ops_data = ops.data();
  // Rounds up to whole lanes: with 4 lanes, 6 operators give 8 and 8 stay 8.
  w.padded = (ns + kLanes - 1) / kLanes * kLanes;
  const auto un = static_cast<std::size_t>(na);
  w.rot.assign(9 * static_cast<std::size_t>(ns), T(0));
  w.trans.assign(3 * static_cast<std::size_t>(ns), T(0));
  for (int s = 0; s < ns; ++s) {
    const auto& op = ops[static_cast<std::size_t>(s)];
    for (std::size_t i = 0; i < 3; ++i) {
      // Row-major, nine numbers per operator: element (i, j) of operator s is at 9 s + 3 i + j,
      // the order operator_indices reads.
      for (std::size_t j = 0; j < 3; ++j) w.rot[9 * static_cast<std::size_t>(s) + 3 * i + j] = static_cast<T>(op.Rot[i][j]);
      w.trans[3 * static_cast<std::size_t>(s) + i] = static_cast<T>(op.Trans[i]);
    }
  }
  w.x0.assign(un, T(0)), w.x1.assign(un, T(0)), w.x2.assign(un, T(0));
  w.beta.assign(un, std::array<T, 6>{});
  w.kind.assign(un, Atom_Kind::Point);
  w.sigma.assign(un, 0), w.tls.assign(un, 0), w.object_first.assign(un, 0), w.object_count.assign(un, 0);
  w.anisotropic.assign(un, 0);
  w.species_used.fill(false);
  w.point_atoms_only = true;
  w.objects_prepared = false;
  w.du_dp.assign(un, std::array<T, 126>{});
  w.du_dr.assign(un, std::array<T, 18>{});
  w.direct.clear(), w.object_items.clear(), w.geo.clear(), w.geo_entries.clear(), w.tls_items.clear();
  w.tls_atoms.clear();

  const auto& cell = codes::Phase_Areas(p).Cell;
  const Mat3<double> A = rigid_detail::mat_cast<double>(cell.Orth_Cr_cel);
  // The map from U to beta is linear, so feeding it one unit component at a time gives its
  // columns.
  for (std::size_t c = 0; c < 6; ++c) {
    std::array<double, 6> unit{};
    unit[c] = 1.0;
    const std::array<T, 6> b = beta_of_u<T>(A, unit);
    for (std::size_t r = 0; r < 6; ++r) w.dbeta_du[6 * r + c] = b[r];
  }

  // An empty seed: this pass gives the plain values. The Dual passes below repeat it once per
  // geometric item.
  rigid_detail::place_phase<double>(p, na, a0, {}, w.placed);
  const auto& species = job::Species_Table(n);
  for (int i = 0; i < na; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const int g = a0 + i + 1;
    const job::Atom_Record& a = job::Atom(g);
    const Rigid_Atom_Record& ra = rg.Atoms[static_cast<std::size_t>(g - 1)];
    // The float run uses the coordinates in the atom table. The double run uses the positions just
    // placed, so that its sum follows the group parameters in double precision.
    if (from_table) {
      w.x0[ui] = static_cast<T>(a.P[job::atom_index::kX]), w.x1[ui] = static_cast<T>(a.P[job::atom_index::kY]),
      w.x2[ui] = static_cast<T>(a.P[job::atom_index::kZ]);
    } else {
      w.x0[ui] = static_cast<T>(w.placed.x[ui][0]), w.x1[ui] = static_cast<T>(w.placed.x[ui][1]);
      w.x2[ui] = static_cast<T>(w.placed.x[ui][2]);
    }
    w.sigma[ui] = species.Atom_Species[static_cast<std::size_t>(g - 1)];
    if (w.sigma[ui] >= 1 && w.sigma[ui] <= job::kMaxSpecies) w.species_used[static_cast<std::size_t>(w.sigma[ui])] = true;
    // A negative species number marks an atom with a form factor of its own; the label then tells
    // a sash from the other objects.
    if (w.sigma[ui] < 0) {
      w.kind[ui] = is_keyword(a, "SASH") ? Atom_Kind::Sash : Atom_Kind::Object;
      w.point_atoms_only = false;
    }
    // Only an atom outside the groups uses its own betas. A group atom keeps zero unless a TLS
    // group supplies them below.
    if (ra.Number == 0) {
      for (std::size_t b = 0; b < 6; ++b) w.beta[ui][b] = static_cast<T>(a.P[job::atom_index::kBeta11 + b]);
    }
    const int tg = w.placed.tls_group[ui];
    if (tg >= 1) {
      const Rigid_Group_Record& grp = rg.Groups[static_cast<std::size_t>(tg - 1)];
      w.tls[ui] = tg;
      std::array<double, 6> t{}, l{};
      std::array<double, 9> s{};
      for (std::size_t k = 0; k < 6; ++k) t[k] = grp.T[k], l[k] = grp.L[k];
      for (std::size_t k = 0; k < 9; ++k) s[k] = grp.S[k];
      const Vec3<double>& r = w.placed.r[ui];
      w.beta[ui] = beta_of_u<T>(A, TLS_U_Cartesian(t, l, s, r));
      // dU by the 21 parameters (U is linear in them; S22 follows S11 and S33).
      for (int q = 0; q < 21; ++q) {
        // U is linear in the tensors, so U of a unit parameter is its derivative. Parameters 0 to
        // 5 are T, 6 to 11 are L and 12 to 20 are S.
        std::array<double, 6> t1{}, l1{};
        std::array<double, 9> s1{};
        if (q < 6) {
          t1[static_cast<std::size_t>(q)] = 1.0;
        } else if (q < 12) {
          l1[static_cast<std::size_t>(q - 6)] = 1.0;
        } else {
          const int k = q - 12;
          // S22 has no column of its own; its entries stay zero from the assign above.
          if (k == 1) continue;
          s1[static_cast<std::size_t>(k)] = 1.0;
          // The trace of S is held at zero, so S22 = -(S11 + S33): a step of 0.1 in S11 or S33
          // also moves S22 by -0.1.
          if (k == 0 || k == 2) s1[1] = -1.0;
        }
        const std::array<double, 6> du = TLS_U_Cartesian(t1, l1, s1, r);
        for (std::size_t c = 0; c < 6; ++c) w.du_dp[ui][6 * static_cast<std::size_t>(q) + c] = static_cast<T>(du[c]);
      }
      // U is not linear in the position, so its slope is found with Duals at the actual r. Each
      // pass seeds one axis and holds the tensors constant.
      for (std::size_t d = 0; d < 3; ++d) {
        Vec3<Dual> rd = {Dual(r[0]), Dual(r[1]), Dual(r[2])};
        rd[d].d = 1.0;
        std::array<Dual, 6> td{}, ld{};
        std::array<Dual, 9> sd{};
        for (std::size_t k = 0; k < 6; ++k) td[k] = Dual(t[k]), ld[k] = Dual(l[k]);
        for (std::size_t k = 0; k < 9; ++k) sd[k] = Dual(s[k]);
        const std::array<Dual, 6> ud = TLS_U_Cartesian(td, ld, sd, rd);
        for (std::size_t c = 0; c < 6; ++c) w.du_dr[ui][3 * c + d] = static_cast<T>(ud[c].d);
      }
    }
    // Lets the sum of a point atom leave out the anisotropic exponential when all six betas are
    // zero.
    bool aniso = false;
    for (std::size_t b = 0; b < 6; ++b) aniso = aniso || w.beta[ui][b] != T(0);
    w.anisotropic[ui] = aniso ? 1 : 0;
  }
  if (!derivatives) {
    fit_scratch(w, w.own);
    return;
  }
  const int deriv_size = static_cast<int>(job_data.Arrays.DERIV.allocated() ? job_data.Arrays.DERIV.size() : 0);
  (void)deriv_size;
  // Refined items.
  for (int i = 0; i < na; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const int g = a0 + i + 1;
    const job::Atom_Record& a = job::Atom(g);
    const Rigid_Atom_Record& ra = rg.Atoms[static_cast<std::size_t>(g - 1)];
    const bool free_atom = ra.Number == 0 || ra.Group < 1;
    w.object_first[ui] = static_cast<int>(w.object_items.size());
    for (int slot = 1; slot <= job::kAtomSlots; ++slot) {
      const int number = a.N[static_cast<std::size_t>(slot - 1)];
      // A code number of zero means that the parameter is not refined.
      if (number == 0) continue;
      const double mult = static_cast<double>(a.M[static_cast<std::size_t>(slot - 1)]);
      if (!free_atom && geometric_slot(slot)) {
        // Through the placement: the exact change of every position.
        const std::size_t first = w.geo_entries.size();
        // Places the whole phase again with this one parameter seeded, so hanging groups and
        // shifted centres of mass are included. The cost is one placement per refined item and
        // build, not per reflection.
        rigid_detail::place_phase<Dual>(p, na, a0, {g, slot}, w.placed_dual);
        for (int j = 0; j < na; ++j) {
          const auto uj = static_cast<std::size_t>(j);
          Geo_Entry<T> e;
          e.atom = j;
          bool any = false;
          for (std::size_t q = 0; q < 3; ++q) {
            e.dx[q] = static_cast<T>(w.placed_dual.x[uj][q].d);
            e.dr[q] = static_cast<T>(w.placed_dual.r[uj][q].d);
            // Tested on the double values before they are rounded to T. An item that moves nothing
            // still gets a record, with count 0 and derivative 0.
            any = any || w.placed_dual.x[uj][q].d != 0.0 || w.placed_dual.r[uj][q].d != 0.0;
          }
          if (any) w.geo_entries.push_back(e);
        }
        w.geo.push_back({number, mult, first, w.geo_entries.size() - first});
        continue;
      }
      Direct_Item it{i, slot, number, mult, -1};
      // Slots 1 to 3 reach this point only for free atoms, since those of group atoms were taken
      // above. Slots 4 and 5 act on the atom alone in either case.
      if (slot <= 5) {
        w.direct.push_back(it);
      } else if (free_atom && slot >= 13 && a.N_t >= 2) {
        // Slots 13 to 18 of a free atom are its betas. Higher ones are parameters of an object's
        // form factor and count only when the atom is an object or a sash.
        if (slot <= 18) {
          w.direct.push_back(it);
        } else if (w.kind[ui] != Atom_Kind::Point) {
          it.object_slot = static_cast<int>(w.object_items.size());
          w.object_items.push_back(slot - 1);
          w.direct.push_back(it);
        }
      }
    }
    w.object_count[ui] = static_cast<int>(w.object_items.size()) - w.object_first[ui];
  }
  // TLS parameters of the phase's TLS groups.
  const int g0 = p > 1 ? rg.Phase_Groups_End[static_cast<std::size_t>(p - 2)] : 0;
  // Group numbers run on through the phases and Phase_Groups_End holds the last one of each. With
  // ends 3 and 5, phase 2 owns groups 4 and 5.
  for (int g = g0 + 1; g <= rg.Phase_Groups_End[static_cast<std::size_t>(p - 1)]; ++g) {
    const Rigid_Group_Record& grp = rg.Groups[static_cast<std::size_t>(g - 1)];
    if (grp.TLS != 1) continue;
    const std::size_t first = w.tls_atoms.size();
    // Collects the atoms by the TLS group they move under, which takes in those of kind-2 groups
    // hanging on g. All items of the group share this one range.
    for (int k = 0; k < na; ++k)
      if (w.tls[static_cast<std::size_t>(k)] == g) w.tls_atoms.push_back(k);
    for (int q = 0; q < 21; ++q) {
      if (q == 13) continue;  // S22 is not free
      const auto& slot = job_data.Phase_Parameters.slot(p, n, grp.TLS_Counter + 1 + q);
      if (slot.Number == 0) continue;
      w.tls_items.push_back({g, q, slot.Number, static_cast<double>(slot.Multiplier), first, w.tls_atoms.size() - first});
    }
  }
  fit_scratch(w, w.own);
}


// Writes T cos(phi) and T sin(phi) for the first n operators. The phase r is in cycles, not
// radians: r = 0.25 gives cos 0 and sin 1. Entries beyond n are not touched, which keeps the zero
// tail for the lane sums. The __restrict__ marks require that the output arrays do not overlap the
// inputs.
template <class T>
void phase_terms(int n, T x, T y, T z, const T* beta, const T* __restrict__ h0, const T* __restrict__ h1,
                 const T* __restrict__ h2, const T* __restrict__ th, const T* const* hh, T* __restrict__ tc,
                 T* __restrict__ ts) noexcept {
  const T b0 = beta[0], b1 = beta[1], b2 = beta[2], b3 = beta[3], b4 = beta[4], b5 = beta[5];
  const T* __restrict__ q0 = hh[0];
  const T* __restrict__ q1 = hh[1];
  const T* __restrict__ q2 = hh[2];
  const T* __restrict__ q3 = hh[3];
  const T* __restrict__ q4 = hh[4];
  const T* __restrict__ q5 = hh[5];
  for (int o = 0; o < n; ++o) {
    const T r = x * h0[o] + y * h1[o] + z * h2[o] + th[o];
    const T q = b0 * q0[o] + b1 * q1[o] + b2 * q2[o] + b3 * q3[o] + b4 * q4[o] + b5 * q5[o];
    T sn, cs;
    sin_cos_cycles(r, sn, cs);
    const T t = exp_fast(-q);
    tc[o] = t * cs;
    ts[o] = t * sn;
  }
}
// The same without the betas, which saves one exponential per operator. The isotropic factor is
// not in either version; it belongs to the atom's weight.
template <class T>
void phase_terms(int n, T x, T y, T z, const T* __restrict__ h0, const T* __restrict__ h1, const T* __restrict__ h2,
                 const T* __restrict__ th, T* __restrict__ tc, T* __restrict__ ts) noexcept {
  for (int o = 0; o < n; ++o) {
    const T r = x * h0[o] + y * h1[o] + z * h2[o] + th[o];
    T sn, cs;
    sin_cos_cycles(r, sn, cs);
    tc[o] = cs;
    ts[o] = sn;
  }
}

// f + f' and f'' of every species of pattern n at s2.
template <class T>
void species_factors(int n, int p, T s2, const std::array<bool, job::kMaxSpecies + 1>& used,
                     std::array<T, job::kMaxSpecies + 1>& f_of, std::array<T, job::kMaxSpecies + 1>& fpp_of) {
  const auto& species = job::Species_Table(n);
  const int nsc = job::Pattern(n).Nsc;
  const bool electron = std::abs(job::Phase_Pattern(p, n).Jtyp) == 4;
  // A slightly negative s2 would make the root a NaN, so it is held at zero.
  const T stheta = std::sqrt(s2 > T(0) ? s2 : T(0));
  for (int sg = 1; sg <= job::kMaxSpecies; ++sg) {
    if (!used[static_cast<std::size_t>(sg)]) continue;
    const auto si = static_cast<std::size_t>(sg - 1);
    const auto& rec = species.Species_Record[si];
    T f;
    // With a negative Nsc, the first -Nsc species take f from the table of the pattern if it has
    // points. This comes before the electron case, so a tabulated species is not converted.
    if (nsc < 0 && sg <= -nsc && species.Species_Table_Points[si] > 0) {
      float y = 1.0f;
      scattering::Interpolate_Species_Table(n, static_cast<float>(2000.0 * static_cast<double>(stheta)), sg, y);
      f = static_cast<T>(y) + static_cast<T>(species.Species_F_Prime[si]);
    } else if (electron) {
      // 0.023934 (Z - f)/s^2 with the Gaussians as a (1 - exp(-b s^2))/s^2.
      const T z_minus_f0 = static_cast<T>(rec[10]) - static_cast<T>(rec[8]) -
                           static_cast<T>(species.Species_F_Prime[si]) -
                           (static_cast<T>(rec[0]) + static_cast<T>(rec[2]) + static_cast<T>(rec[4]) +
                            static_cast<T>(rec[6]));
      T g = 0;
      for (std::size_t j = 0; j < 4; ++j) {
        const T a = static_cast<T>(rec[2 * j]), b = static_cast<T>(rec[2 * j + 1]);
        // Near s2 = 0 the form 1 - exp(-b s2) loses its digits, while expm1 keeps them. At s2 = 0
        // the limit a * b is used: for a = 2 and b = 10 the term is 19.03 at s2 = 0.01 and 20 at
        // zero.
        g += s2 > T(0) ? a * (-std::expm1(-b * s2)) / s2 : a * b;
      }
      // The charge term Z - f(0) is divided by s2, so it is dropped at s2 = 0 to avoid a division
      // by zero.
      f = T(0.023934) * (g + (s2 > T(0) ? z_minus_f0 / s2 : T(0)));
    } else {
      f = static_cast<T>(rec[8]) + static_cast<T>(species.Species_F_Prime[si]);
      for (std::size_t j = 0; j < 4; ++j) f += static_cast<T>(rec[2 * j]) * std::exp(-static_cast<T>(rec[2 * j + 1]) * s2);
    }
    f_of[static_cast<std::size_t>(sg)] = f;
    fpp_of[static_cast<std::size_t>(sg)] = static_cast<T>(species.Species_F_Double_Prime[si]);
  }
}

// Address of element (k, n), both counted from 1, or null when the array is not allocated or the
// element lies outside it. Callers test the result before they read or write.
template <class T>
T* entry(job::Dynamic_Array<T>& a, int k, int n) noexcept {
  if (!a.allocated() || k < 1 || n < 1) return nullptr;
  const auto r = static_cast<std::size_t>(k - 1), c = static_cast<std::size_t>(n - 1);
  if (r >= a.extent(0) || c >= a.extent(1)) return nullptr;
  return &a(r, c);
}

// The orientation file: ATOM and BETA lines of the phase's free and TLS atoms.
template <class T>
void write_orientation(const Rigid_Work<T>& w) {
  auto& rg = Rigid_Group_Data();
  // Runs once: the first phase prepared while the unit is open writes its atoms, after which the
  // flags below turn every later call into a plain return.
  if (rg.Orientation_Written || !rg.Orientation_Open) return;
  for (int i = 0; i < w.na; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const int g = w.a0 + i + 1;
    const job::Atom_Record& a = job::Atom(g);
    const Rigid_Atom_Record& ra = rg.Atoms[static_cast<std::size_t>(g - 1)];
    if (ra.Number != 0 && w.tls[ui] == 0) continue;
    const std::string_view sp = a.Species.view().substr(0, 2);
    const auto& b = w.beta[ui];
    tio::write(rg.Orientation_Unit, "(a,a2,i2,3f8.5,/,a,a2,i2,1x,6f8.5)",
               {"ATOM      ", sp, i + 1, static_cast<double>(w.x0[ui]), static_cast<double>(w.x1[ui]),
                static_cast<double>(w.x2[ui]), "BETA      ", sp, i + 1, static_cast<double>(b[0]),
                static_cast<double>(b[1]), static_cast<double>(b[2]), static_cast<double>(b[3]),
                static_cast<double>(b[4]), static_cast<double>(b[5])});
  }
  tio::close_unit(rg.Orientation_Unit);
  rg.Orientation_Open = false;
  rg.Orientation_Written = true;
}

// The rotated indices of every operator: h R, h t and the products of the
// beta terms.
template <class T>
void operator_indices(const Rigid_Work<T>& w, Rigid_Scratch<T>& sc, int ns, const std::array<T, 3>& h) {
  for (int s = 0; s < ns; ++s) {
    const T* r = &w.rot[9 * static_cast<std::size_t>(s)];
    const T* t = &w.trans[3 * static_cast<std::size_t>(s)];
    const auto o = static_cast<std::size_t>(s);
    // h is a row vector multiplied from the left, so component j takes column j of the matrix:
    // entries 0, 3, 6 give the first.
    const T a = h[0] * r[0] + h[1] * r[3] + h[2] * r[6];
    const T b = h[0] * r[1] + h[1] * r[4] + h[2] * r[7];
    const T c = h[0] * r[2] + h[1] * r[5] + h[2] * r[8];
    sc.hp0[o] = a, sc.hp1[o] = b, sc.hp2[o] = c;
    sc.th[o] = h[0] * t[0] + h[1] * t[1] + h[2] * t[2];
    sc.hh[0][o] = a * a, sc.hh[1][o] = b * b, sc.hh[2][o] = c * c;
    // The cross terms are doubled because beta12, beta13 and beta23 each stand for two symmetric
    // places. The rotated index (1, 2, 0) gives 1, 4, 0, 4, 0, 0.
    sc.hh[3][o] = T(2) * a * b, sc.hh[4][o] = T(2) * a * c, sc.hh[5][o] = T(2) * b * c;
  }
}

// A point atom: its sums over the operators (cos and sin of the phase with
// the temperature factor) and their parts by x, y, z and the betas.
template <class T>
void point_atom_sums(const Rigid_Work<T>& w, Rigid_Scratch<T>& sc, std::size_t uk, int ns, T x, T y, T z,
                     const T* const* hh, bool acentric, bool derivatives, Atom_Sums<T>& sm) {
  const int padded = w.padded;
  const T* beta = w.beta[uk].data();
  T* tc = sc.tc.data();
  T* ts = sc.ts.data();
  if (w.anisotropic[uk] != 0) {
    phase_terms(ns, x, y, z, beta, sc.hp0.data(), sc.hp1.data(), sc.hp2.data(), sc.th.data(), hh, tc, ts);
  } else {
    phase_terms(ns, x, y, z, sc.hp0.data(), sc.hp1.data(), sc.hp2.data(), sc.th.data(), tc, ts);
  }
  // In a centric phase the sine parts of x and -x cancel, so they are set to zero and not summed.
  // The sum runs to the padded length and relies on the zero tail.
  const T c = lane_sum(tc, padded), s = acentric ? lane_sum(ts, padded) : T(0);
  sm.sp = {c, s};
  // Going from h to -h changes the sign of the phase and leaves the temperature factor alone, so
  // the sum for -h is the complex conjugate and costs nothing more.
  sm.sm = {c, -s};
  if (!derivatives) return;
  const T* hs[3] = {sc.hp0.data(), sc.hp1.data(), sc.hp2.data()};
  for (std::size_t j = 0; j < 3; ++j) {
    // The derivative of e^{i phi} by phi is -sin + i cos, weighted here with the rotated index.
    // The factor 2 pi is left to atom_gradients.
    const T sx = lane_sum(ts, hs[j], padded);
    const T cx = acentric ? lane_sum(tc, hs[j], padded) : T(0);
    sm.xp[j] = {-sx, cx};
    sm.xm[j] = {-sx, -cx};
  }
  // Sums of the plain products. The minus sign of exp(-beta hh) is applied in atom_gradients.
  for (std::size_t b = 0; b < 6; ++b) {
    const T cb = lane_sum(tc, hh[b], padded);
    const T sb = acentric ? lane_sum(ts, hh[b], padded) : T(0);
    sm.bp[b] = {cb, sb};
    sm.bm[b] = {cb, -sb};
  }
}

// An object or sash atom: its form factor at every rotated index (at h and
// -h for a sash), the sums and their parts, and the parts by the object's
// own items.
template <class T>
void object_atom_sums(const Rigid_Work<T>& w, Rigid_Scratch<T>& sc, std::size_t uk, int n, int p, int g, int sigma,
                      int ns, T s2, T x, T y, T z, bool acentric, bool derivatives, Atom_Sums<T>& sm) {
  const T* beta = w.beta[uk].data();
  // The form-factor derivatives are asked for only if the atom has refined items of its own;
  // otherwise empty spans are passed.
  const bool want = derivatives && w.object_count[uk] > 0;
  const std::span<T> dr = want ? std::span<T>(sc.d_plus.Real) : std::span<T>();
  const std::span<T> di = want ? std::span<T>(sc.d_plus.Imag) : std::span<T>();
  const std::span<T> drm = want ? std::span<T>(sc.d_minus.Real) : std::span<T>();
  const std::span<T> dim = want ? std::span<T>(sc.d_minus.Imag) : std::span<T>();
  const bool sash = w.kind[uk] == Atom_Kind::Sash;
  for (int o = 0; o < ns; ++o) {
    const auto uo = static_cast<std::size_t>(o);
    const std::array<T, 3> hpo = {sc.hp0[uo], sc.hp1[uo], sc.hp2[uo]};
    T ffr = T(1), ffi = T(0), ffr_m = T(1), ffi_m = T(0);
    if (sash) {
      scattering::Sash_Form_Factor<T>(n, p, sigma, g, s2, hpo, ffr, ffi, dr, di);
      const std::array<T, 3> hmo = {-hpo[0], -hpo[1], -hpo[2]};
      scattering::Sash_Form_Factor<T>(n, p, sigma, g, s2, hmo, ffr_m, ffi_m, drm, dim);
    } else {
      scattering::Object_Form_Factor<T>(n, p, sigma, g, s2, hpo, ffr, ffi, dr, di);
      // An object other than a sash uses the same factor for -h as for h.
      ffr_m = ffr, ffi_m = ffi;
    }
    const T r = x * hpo[0] + y * hpo[1] + z * hpo[2] + sc.th[uo];
    T q = 0;
    for (std::size_t b = 0; b < 6; ++b) q += beta[b] * sc.hh[b][uo];
    T sn, cs;
    sin_cos_cycles(r, sn, cs);
    const T t = std::exp(-q);
    const T sa = acentric ? sn : T(0), ca = acentric ? cs : T(0);
    const C2<T> ep{t * cs, t * sa}, em{t * cs, -t * sa};
    const C2<T> e_p = cmul(ep, C2<T>{ffr, ffi}), e_m = cmul(em, C2<T>{ffr_m, ffi_m});
    // Adds to the sums operator by operator, so sm must come in as zero; atom_sums clears it
    // before the call.
    sm.sp.re += e_p.re, sm.sp.im += e_p.im;
    sm.sm.re += e_m.re, sm.sm.im += e_m.im;
    if (!derivatives) continue;
    // The factor is taken at the rotated index, which does not depend on the position. Only the
    // phase is differentiated here, and the factor multiplies the result.
    const C2<T> dphi_p = cmul(C2<T>{-t * sn, t * ca}, C2<T>{ffr, ffi});
    const C2<T> dphi_m = cmul(C2<T>{-t * sn, -t * ca}, C2<T>{ffr_m, ffi_m});
    for (std::size_t j = 0; j < 3; ++j) {
      sm.xp[j].re += hpo[j] * dphi_p.re, sm.xp[j].im += hpo[j] * dphi_p.im;
      sm.xm[j].re += hpo[j] * dphi_m.re, sm.xm[j].im += hpo[j] * dphi_m.im;
    }
    for (std::size_t b = 0; b < 6; ++b) {
      const T hb = sc.hh[b][uo];
      sm.bp[b].re += hb * e_p.re, sm.bp[b].im += hb * e_p.im;
      sm.bm[b].re += hb * e_m.re, sm.bm[b].im += hb * e_m.im;
    }
    for (int j = 0; j < w.object_count[uk]; ++j) {
      const auto slot = static_cast<std::size_t>(w.object_first[uk] + j);
      const auto it = static_cast<std::size_t>(w.object_items[slot]);
      // A part of the object factor at most 1e-6 in size carries no derivative.
      C2<T> dpv{std::fabs(sc.d_plus.Real[it]) > T(1e-6) ? sc.d_plus.Real[it] : T(0),
                std::fabs(sc.d_plus.Imag[it]) > T(1e-6) ? sc.d_plus.Imag[it] : T(0)};
      C2<T> dmv = sash ? C2<T>{std::fabs(sc.d_minus.Real[it]) > T(1e-6) ? sc.d_minus.Real[it] : T(0),
                               std::fabs(sc.d_minus.Imag[it]) > T(1e-6) ? sc.d_minus.Imag[it] : T(0)}
                       : dpv;
      const C2<T> dp = cmul(ep, dpv), dm = cmul(em, dmv);
      sc.object_dp[slot].re += dp.re, sc.object_dp[slot].im += dp.im;
      sc.object_dm[slot].re += dm.re, sc.object_dm[slot].im += dm.im;
    }
  }
}

// F(h) and F(-h) over the phase's atoms (without the symmetry factor), the
// sums of every atom kept for the derivatives.
template <class T>
void atom_sums(const Rigid_Work<T>& w, Rigid_Scratch<T>& sc, int n, int p, int ns, int na, int a0, T s2, bool acentric,
               bool derivatives, C2<T>& fp, C2<T>& fm) {
  std::array<T, job::kMaxSpecies + 1> f_of{}, fpp_of{};
  species_factors<T>(n, p, s2, w.species_used, f_of, fpp_of);
  const T* hh[6] = {sc.hh[0].data(), sc.hh[1].data(), sc.hh[2].data(),
                    sc.hh[3].data(), sc.hh[4].data(), sc.hh[5].data()};
  // These sums are added to operator by operator, so the values of the previous reflection have to
  // go first.
  for (auto& v : sc.object_dp) v = C2<T>{};
  for (auto& v : sc.object_dm) v = C2<T>{};
  for (int k = 0; k < na; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const int g = a0 + k + 1;
    const job::Atom_Record& a = job::Atom(g);
    Atom_Sums<T>& sm = sc.sums[uk];
    sm = Atom_Sums<T>{};
    const T x = w.x0[uk], y = w.x1[uk], z = w.x2[uk];
    const T tiso = exp_fast(-static_cast<T>(a.P[job::atom_index::kBiso]) * s2);
    const int sigma = w.sigma[uk];
    T f = T(1), fpp = T(0);
    // Any other species number keeps f = 1 and f'' = 0. For objects this is what is wanted, since
    // their factor is already inside the sums.
    if (sigma >= 1 && sigma <= job::kMaxSpecies)
      f = f_of[static_cast<std::size_t>(sigma)], fpp = fpp_of[static_cast<std::size_t>(sigma)];
    sm.w_occ = {tiso * f, tiso * fpp};
    const T occ = static_cast<T>(a.P[job::atom_index::kOcc]);
    sm.w = {occ * sm.w_occ.re, occ * sm.w_occ.im};
    if (ns == 0) continue;
    if (w.kind[uk] == Atom_Kind::Point)
      point_atom_sums(w, sc, uk, ns, x, y, z, hh, acentric, derivatives, sm);
    else
      object_atom_sums(w, sc, uk, n, p, g, sigma, ns, s2, x, y, z, acentric, derivatives, sm);
    // The complex weight is applied after the operator sum. It is the same for h and -h, so with
    // f'' not zero the two intensities can differ.
    const C2<T> ap = cmul(sm.w, sm.sp), am = cmul(sm.w, sm.sm);
    fp.re += ap.re, fp.im += ap.im;
    fm.re += am.re, fm.im += am.im;
  }
}

// The gradient of the intensity by every atom's x, y, z, betas (by U for a
// TLS atom) and, for a TLS atom, by its position in the group.
template <class T>
void atom_gradients(const Rigid_Work<T>& w, Rigid_Scratch<T>& sc, int na, const C2<T>& gp, const C2<T>& gm, T m2) {
  const T two_pi = static_cast<T>(kTwoPi);
  for (int k = 0; k < na; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const Atom_Sums<T>& sm = sc.sums[uk];
    const C2<T> agp = cmul(gp, sm.w), agm = cmul(gm, sm.w);
    // gp and gm are the conjugates of F(h) and F(-h) with the factors of the intensity, so the
    // real part of each product is one half of the pair's share. The factor 2 pi turns cycles into
    // radians.
    for (std::size_t j = 0; j < 3; ++j) sc.gx[uk][j] = m2 * two_pi * (re_mul(agp, sm.xp[j]) + re_mul(agm, sm.xm[j]));
    for (std::size_t b = 0; b < 6; ++b) sc.gb[uk][b] = -m2 * (re_mul(agp, sm.bp[b]) + re_mul(agm, sm.bm[b]));
    if (w.tls[uk] != 0) {
      // dI/dU (Cartesian) and dI/dr through U.
      std::array<T, 6> gu{};
      // Chain rule through beta = 2 pi^2 A U A^T: dI/dU_c is the sum over b of dI/dbeta_b times
      // dbeta_b/dU_c.
      for (std::size_t c = 0; c < 6; ++c) {
        T s = 0;
        for (std::size_t b = 0; b < 6; ++b) s += sc.gb[uk][b] * w.dbeta_du[6 * b + c];
        gu[c] = s;
      }
      sc.gb[uk] = gu;  // from here on the gradient by U
      for (std::size_t d = 0; d < 3; ++d) {
        T s = 0;
        for (std::size_t c = 0; c < 6; ++c) s += gu[c] * w.du_dr[uk][3 * c + d];
        sc.gr[uk][d] = s;
      }
    } else {
      // Cleared explicitly because the scratch still holds the previous reflection, and the
      // geometric items read gr for every atom that moves.
      sc.gr[uk] = {};
    }
  }
}

// The derivatives of the refined items (the atoms' own items, the group's
// geometric items, the TLS items), each through add(number, value).
template <class T, class Add>
void item_derivatives(const Rigid_Work<T>& w, const Rigid_Scratch<T>& sc, T s2, T m2, const C2<T>& gp, const C2<T>& gm,
                      Add&& add) {
  // Must run after atom_gradients, whose gx, gb and gr it combines. Several items may share one
  // code number; add gathers their contributions.
  for (const Direct_Item& it : w.direct) {
    const auto uk = static_cast<std::size_t>(it.atom);
    const Atom_Sums<T>& sm = sc.sums[uk];
    T d = 0;
    if (it.slot <= 3) {
      d = sc.gx[uk][static_cast<std::size_t>(it.slot - 1)];
    } else if (it.slot == 4) {
      const C2<T> agp = cmul(gp, sm.w), agm = cmul(gm, sm.w);
      // The weight holds exp(-B s2), so the derivative by B is -s2 times the atom's own
      // contribution.
      d = -s2 * m2 * (re_mul(agp, sm.sp) + re_mul(agm, sm.sm));
    } else if (it.slot == 5) {
      // Formed directly, never through a division by the occupancy.
      d = m2 * (re_mul(cmul(gp, sm.w_occ), sm.sp) + re_mul(cmul(gm, sm.w_occ), sm.sm));
    } else if (it.slot <= 18) {
      d = sc.gb[uk][static_cast<std::size_t>(it.slot - 13)];
    } else if (it.object_slot >= 0) {
      const C2<T> agp = cmul(gp, sm.w), agm = cmul(gm, sm.w);
      const auto s = static_cast<std::size_t>(it.object_slot);
      d = m2 * (re_mul(agp, sc.object_dp[s]) + re_mul(agm, sc.object_dm[s]));
    }
    add(it.number, static_cast<T>(it.multiplier) * d);
  }
  // Chain rule over the atoms this item moves: the position changes both the phase (dx) and, for
  // TLS atoms, the temperature factor (dr).
  for (const Geo_Item& gi : w.geo) {
    T d = 0;
    for (std::size_t e = gi.first; e < gi.first + gi.count; ++e) {
      const Geo_Entry<T>& ge = w.geo_entries[e];
      const auto uk = static_cast<std::size_t>(ge.atom);
      d += sc.gx[uk][0] * ge.dx[0] + sc.gx[uk][1] * ge.dx[1] + sc.gx[uk][2] * ge.dx[2] + sc.gr[uk][0] * ge.dr[0] +
           sc.gr[uk][1] * ge.dr[1] + sc.gr[uk][2] * ge.dr[2];
    }
    add(gi.number, static_cast<T>(gi.multiplier) * d);
  }
  for (const Tls_Item& ti : w.tls_items) {
    T d = 0;
    for (std::size_t e = ti.first; e < ti.first + ti.count; ++e) {
      const auto uk = static_cast<std::size_t>(w.tls_atoms[e]);
      // For TLS atoms gb is by U at this point, so it is paired with the change of U by the
      // parameter and not with that of beta.
      for (std::size_t c = 0; c < 6; ++c) d += sc.gb[uk][c] * w.du_dp[uk][6 * static_cast<std::size_t>(ti.param) + c];
    }
    add(ti.number, static_cast<T>(ti.multiplier) * d);
  }
}

// The phase of F(h) (radians, 0 to 2 pi) as FHASEN keeps it.
template <class T>
float phase_angle(const C2<T>& fp, T yp) {
  T alpha = T(0);
  const T pp = yp;
  T r = pp >= T(1e-5) ? fp.im / std::sqrt(pp) : T(0);
  // Rounding can push the ratio just past 1, where asin would return a NaN.
  r = std::clamp(r, T(-1), T(1));
  if (pp >= T(1e-6)) alpha = std::asin(r);
  // asin covers only the right half plane, so the other quadrants are mapped here. F = (-1, 1)
  // gives 0.785, then pi - 0.785 = 2.356. F = (1, -1) gives -0.785 and, after adding 2 pi, 5.498.
  if (fp.re < T(0)) alpha = T(3.141592653589793) - alpha;
  if (alpha < T(0)) alpha += T(kTwoPi);
  return static_cast<float>(alpha);
}

// The arguments of a call as the sum takes them: operators, atoms and the
// first atom clamped to the job's tables.
struct Rigid_Call {
  int ns = 0, na = 0, a0 = 0;
};
Rigid_Call clamp_call(int p, int ns, int na, int a0) {
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  Rigid_Call c;
  c.ns = std::clamp(ns, 0, static_cast<int>(ops.size()));
  c.a0 = std::clamp(a0, 0, job::kMaxAtoms);
  c.na = (na > kMaxRigidPhaseAtoms || na < 0) ? kMaxRigidPhaseAtoms + 1 : na;  // the set-up stops on it
  return c;
}

// Whether the phase's work was built for this call in this cycle.
template <class T>
bool work_matches(const Rigid_Work<T>& w, int n, int p, const Rigid_Call& c, bool derivatives) {
  // Every input that build_work used is compared. The operator table counts by address, so it must
  // not be edited in place within a cycle.
  return w.valid && w.stamp == job::Job().Cycle.Cycle_Number && w.n == n && w.na == c.na && w.a0 == c.a0 &&
         w.ns == c.ns && w.derivatives == derivatives && w.ops_data == codes::Phase_Areas(p).Space_Group.Ops.data();
}

// The once-per-cycle part, on the job's thread: the group set-up (with its
// listings and module state), the phase's work and the orientation file.
// Null when the set-up stopped the run; c.na clamped after the set-up.
template <class T>
Rigid_Work<T>* prepare_phase(int n, int p, Rigid_Call& c, std::size_t deriv_size, bool from_table) {
  // The group set-up goes first because build_work reads the group and atom records it fills. The
  // atom count is passed before the clamp, so that a count out of range is met by the set-up
  // itself.
  if (!ensure_setup(n, p, c.na, c.a0, true)) return nullptr;
  c.na = std::clamp(c.na, 0, job::kMaxAtoms - c.a0);
  const bool derivatives = phase_derivatives(p, deriv_size) && c.na > 0;
  Rigid_Work<T>& w = rigid_work<T>()[static_cast<std::size_t>(p - 1)];
  if (!work_matches(w, n, p, c, derivatives)) build_work(w, n, p, c.ns, c.na, c.a0, derivatives, from_table);
  write_orientation(w);
  return &w;
}

// One reflection over a prepared work: it reads the job and the work and
// writes only sc, result, parts and add(number, value).
template <class T, class Add>
void reflection_sum(const Rigid_Work<T>& w, Rigid_Scratch<T>& sc, int n, int i, int p, int centro,
                    const std::array<T, 3>& h, T s2, T& result, scattering::Crystal_Stored_Parts& parts, Add&& add) {
  result = T(0);
  const int ns = w.ns, na = w.na;
  const bool derivatives = w.derivatives;
  const bool acentric = centro == 1;
  const auto& ms = job::Microstructure(p);
  const int irf = ms.Irf[static_cast<std::size_t>(n - 1)];
  const auto& phase = job::Phase(p);
  const T m = static_cast<T>(phase.Sym_Factor);
  const T m2 = static_cast<T>(phase.Sym_Factor2);
  auto& job_data = job::Job();
  // A worker's scratch may last have served a phase of another size, so it is fitted before
  // anything writes to it.
  fit_scratch(w, sc);
  operator_indices(w, sc, ns, h);

  // F(h), F(-h); the given part of a phase with fixed contributions, or
  // the values kept for the listings.
  C2<T> fp{}, fm{};
  atom_sums(w, sc, n, p, ns, na, w.a0, s2, acentric, derivatives, fp, fm);
  // Here the stored parts are an input: a contribution added to F(h) and F(-h) alike. They include
  // the symmetry factor while fp does not, hence the division: a stored 12 with a factor of 4 adds
  // 3. In the other branch they are an output and are handed back through parts.
  if (irf == 3 || irf == -4) {
    const float* asfa = entry(job_data.Arrays.ASFA, i, n);
    const float* bsfa = entry(job_data.Arrays.BSFA, i, n);
    const T mm = m != T(0) ? m : T(1);
    const T sa = asfa != nullptr ? static_cast<T>(*asfa) / mm : T(0);
    const T sb = bsfa != nullptr ? static_cast<T>(*bsfa) / mm : T(0);
    fp.re += sa, fp.im += sb;
    fm.re += sa, fm.im += sb;
  } else {
    parts.Has_A = parts.Has_B = true;
    parts.A = static_cast<float>(m * fp.re);
    parts.B = static_cast<float>(m * fp.im);
  }
  // The intensity: |F(h)|^2 of single-crystal data, the mean of the Friedel pair otherwise.
  const bool single = std::abs(irf) == 4 && std::abs(ms.Intensity_Data_Type[static_cast<std::size_t>(n - 1)]) < 2;
  const T yp = fp.re * fp.re + fp.im * fp.im, ym = fm.re * fm.re + fm.im * fm.im;
  // With |F(h)|^2 = 100 and |F(-h)|^2 = 80 the mean is 90, while single-crystal data of the plain
  // types use 100.
  result = m2 * (single ? yp : T(0.5) * (yp + ym));
  if (job::Pattern(n).Fou != 0 || job_data.Control.Rpa == -1) {
    parts.Has_Phase = true;
    parts.Phase = phase_angle(fp, yp);
  }
  if (!derivatives) return;

  // dY = Re(G+ dF(h) + G- dF(-h)), G = conj(F); doubled for |F(h)|^2 alone.
  const T kp = single ? T(2) : T(1), km = single ? T(0) : T(1);
  const C2<T> gp{kp * fp.re, -kp * fp.im}, gm{km * fm.re, -km * fm.im};
  atom_gradients(w, sc, na, gp, gm, m2);
  item_derivatives(w, sc, s2, m2, gp, gm, add);
}

// The parts where the sum on the job's thread writes them.
void store_parts(int n, int i, const scattering::Crystal_Stored_Parts& parts) {
  auto& a = job::Job().Arrays;
  if (parts.Has_A)
    if (float* e = entry(a.ASFA, i, n)) *e = parts.A;
  if (parts.Has_B)
    if (float* e = entry(a.BSFA, i, n)) *e = parts.B;
  if (parts.Has_Phase)
    if (float* e = entry(a.FHASEN, i, n)) *e = parts.Phase;
}

template <class T>
void rigid_sum(int n, int i, int p, int ns, int na, int a0, int centro, const std::array<T, 3>& h, T s2, T& result,
               std::span<T> deriv_out, bool to_deriv) {
  result = T(0);
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  auto& deriv_array = job::Job().Arrays.DERIV;
  // The size decides two things: whether derivatives are formed at all, as zero turns them off,
  // and which code numbers the lambda below accepts.
  const std::size_t deriv_size = to_deriv ? (deriv_array.allocated() ? deriv_array.size() : 0) : deriv_out.size();
  Rigid_Call c = clamp_call(p, ns, na, a0);
  Rigid_Work<T>* w = prepare_phase<T>(n, p, c, deriv_size, to_deriv);
  if (w == nullptr) return;
  scattering::Crystal_Stored_Parts parts;
  // Code numbers count from 1. A number below 1 or beyond the array is ignored. The value is added
  // to what is already there, so the caller has to clear the derivatives before the first phase
  // that contributes.
  reflection_sum(*w, w->own, n, i, p, centro, h, s2, result, parts, [&](int number, T v) {
    const auto idx = static_cast<std::size_t>(number - 1);
    if (number < 1 || idx >= deriv_size) return;
    if (to_deriv) {
      deriv_array(idx) += static_cast<float>(v);
    } else {
      deriv_out[idx] += v;
    }
  });
  store_parts(n, i, parts);
}

}  // namespace

void Nuclear_SF_Rigid_Body(int n, int i, int p, int ns, int na, int a0, int centro, const std::array<float, 3>& h,
                           float s2, float& I2) {
  rigid_sum<float>(n, i, p, ns, na, a0, centro, h, s2, I2, {}, true);
}

bool Nuclear_SF_Rigid_Body_Ahead_Ready(int n, int p, int ns, int na, int a0) {
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases || job::Phase(p).Jbt != 4) return false;
  // A phase with fixed contributions (Irf 3, -4) goes too: the stored parts
  // its sum adds come with the reflections and are not written while the
  // reflections are staged (its own sum leaves them as they are).
  const auto& deriv_array = job::Job().Arrays.DERIV;
  Rigid_Call c = clamp_call(p, ns, na, a0);
  Rigid_Work<float>* w = prepare_phase<float>(n, p, c, deriv_array.allocated() ? deriv_array.size() : 0, true);
  if (w == nullptr) return false;
  // With point atoms only, or without operators, no form factor of an object is called, so there
  // is nothing to prepare. The flag is set all the same because the sum on other threads asks for
  // it. build_work clears it with each new build.
  if (w->objects_prepared || w->point_atoms_only || w->ns == 0) {
    // (Without operators the sum forms no form factor.)
    w->objects_prepared = true;
    return true;
  }
  // A sash whose model is unknown stops the run from its sum: on the job's thread.
  for (int k = 0; k < w->na; ++k)
    if (w->kind[static_cast<std::size_t>(k)] == Atom_Kind::Sash && !scattering::Sash_Form_Factor_Ready(w->a0 + k + 1))
      return false;
  // The objects' set-up of the cycle here, in the order of the first sum.
  for (int k = 0; k < w->na; ++k)
    if (w->kind[static_cast<std::size_t>(k)] == Atom_Kind::Object && !scattering::Object_Form_Factor_Prepare(w->a0 + k + 1))
      return false;
  // Set only after every object has been prepared. An early return above leaves it false, and
  // Nuclear_SF_Rigid_Body_Ahead then declines the phase.
  w->objects_prepared = true;
  return true;
}

bool Nuclear_SF_Rigid_Body_Ahead(int n, int i, int p, int ns, int na, int a0, int centro, const std::array<float, 3>& h,
                                 float s2, float& I2, std::span<float> deriv, scattering::Crystal_Stored_Parts& parts) {
  I2 = 0.0f;
  parts = scattering::Crystal_Stored_Parts{};
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return false;
  Rigid_Call c = clamp_call(p, ns, na, a0);
  // A count out of range is refused here, since the set-up that would report it runs only on the
  // job's thread.
  if (c.na > kMaxRigidPhaseAtoms) return false;
  c.na = std::clamp(c.na, 0, job::kMaxAtoms - c.a0);
  const Rigid_Work<float>& w = rigid_work<float>()[static_cast<std::size_t>(p - 1)];
  const bool derivatives = phase_derivatives(p, deriv.size()) && c.na > 0;
  // This function never builds the work. If it does not fit the call, the answer is false, with I2
  // zero and parts empty. The size of deriv enters through the derivatives flag, so an empty span
  // does not match a work built with derivatives.
  if (!work_matches(w, n, p, c, derivatives) || !w.objects_prepared) return false;
  // One scratch for each thread, kept between calls so that its arrays are allocated once. The
  // shared work is only read.
  thread_local Rigid_Scratch<float> sc;
  reflection_sum(w, sc, n, i, p, centro, h, s2, I2, parts, [&](int number, float v) {
    const auto idx = static_cast<std::size_t>(number - 1);
    if (number < 1 || idx >= deriv.size()) return;
    deriv[idx] += v;
  });
  return true;
}

void Nuclear_SF_Rigid_Body_dp(int n, int i, int p, int ns, int na, int a0, int centro,
                              const std::array<double, 3>& h, double s2, double& I2, std::span<double> deriv) {
  // The derivatives go to the caller's span in double precision and the job's DERIV is left alone.
  // The last argument also selects the positions placed in double over those of the atom table.
  rigid_sum<double>(n, i, p, ns, na, a0, centro, h, s2, I2, deriv, false);
}

void Nuclear_SF_Rigid_Body_SA(int n, int i, int p, int ns, int na, int a0, int centro, const std::array<float, 3>& h,
                              float s2, float& I2) {
  I2 = 0.0f;
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  auto& job_data = job::Job();
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  ns = std::clamp(ns, 0, std::min(static_cast<int>(ops.size()), job::kMaxOperators));  // the work arrays hold 384
  a0 = std::clamp(a0, 0, job::kMaxAtoms);
  if (na > kMaxRigidPhaseAtoms || na < 0) na = kMaxRigidPhaseAtoms + 1;
  // Uses the reduced group set-up. It shares the flags and the cycle stamp with the full one, so a
  // phase already flagged in this cycle is not set up again.
  if (!ensure_setup(n, p, na, a0, false)) return;
  na = std::clamp(na, 0, job::kMaxAtoms - a0);
  const auto& rg = Rigid_Group_Data();
  const auto& species = job::Species_Table(n);
  std::array<bool, job::kMaxSpecies + 1> used{};
  for (int k = 0; k < na; ++k) {
    // Atom_Species counts from 0 over the whole job, so atom g = a0 + k + 1 is entry a0 + k.
    const int sg = species.Atom_Species[static_cast<std::size_t>(a0 + k)];
    if (sg >= 1 && sg <= job::kMaxSpecies) used[static_cast<std::size_t>(sg)] = true;
  }
  std::array<float, job::kMaxSpecies + 1> f_of{}, fpp_of{};
  species_factors<float>(n, p, s2, used, f_of, fpp_of);
  // h.R_j, t_j.h and the beta products once per operator, in arrays the
  // operator loop runs over element-wise (sized once, at most 384 operators).
  struct Search_Work {
    std::array<float, job::kMaxOperators> h0{}, h1{}, h2{}, th{}, tc{}, ts{};
    std::array<std::array<float, job::kMaxOperators>, 6> hh{};
  };
  // A single static work area avoids filling large arrays with zeros on every call. It is shared
  // by all calls, so this routine must not run on two threads at once.
  static Search_Work sw;
  for (int s = 0; s < ns; ++s) {
    const auto& op = ops[static_cast<std::size_t>(s)];
    const auto o = static_cast<std::size_t>(s);
    float q[3];
    for (std::size_t c = 0; c < 3; ++c)
      q[c] = h[0] * static_cast<float>(op.Rot[0][c]) + h[1] * static_cast<float>(op.Rot[1][c]) +
             h[2] * static_cast<float>(op.Rot[2][c]);
    sw.h0[o] = q[0], sw.h1[o] = q[1], sw.h2[o] = q[2];
    sw.th[o] = h[0] * op.Trans[0] + h[1] * op.Trans[1] + h[2] * op.Trans[2];
    sw.hh[0][o] = q[0] * q[0], sw.hh[1][o] = q[1] * q[1], sw.hh[2][o] = q[2] * q[2];
    sw.hh[3][o] = 2.0f * q[0] * q[1], sw.hh[4][o] = 2.0f * q[0] * q[2], sw.hh[5][o] = 2.0f * q[1] * q[2];
  }
  const float* hh[6] = {sw.hh[0].data(), sw.hh[1].data(), sw.hh[2].data(), sw.hh[3].data(), sw.hh[4].data(),
                        sw.hh[5].data()};
  float ar = 0.0f, br = 0.0f, app = 0.0f, bpp = 0.0f;
  for (int k = 0; k < na; ++k) {
    const int g = a0 + k + 1;
    const job::Atom_Record& a = job::Atom(g);
    const float wgt = a.P[job::atom_index::kOcc] * exp_fast(-s2 * a.P[job::atom_index::kBiso]);
    const int sigma = species.Atom_Species[static_cast<std::size_t>(g - 1)];
    float f = 1.0f, fpp = 0.0f;  // no scattering factor (or an object): f = 1
    if (sigma >= 1 && sigma <= job::kMaxSpecies)
      f = f_of[static_cast<std::size_t>(sigma)], fpp = fpp_of[static_cast<std::size_t>(sigma)];
    // Betas are used for atoms outside the groups only. Group atoms enter with their isotropic
    // factor, without a TLS contribution.
    const bool free_atom = rg.Atoms[static_cast<std::size_t>(g - 1)].Number == 0;
    const bool aniso = free_atom && (a.P[job::atom_index::kBeta11] != 0.0f || a.P[job::atom_index::kBeta22] != 0.0f ||
                                     a.P[job::atom_index::kBeta33] != 0.0f || a.P[job::atom_index::kBeta12] != 0.0f ||
                                     a.P[job::atom_index::kBeta13] != 0.0f || a.P[job::atom_index::kBeta23] != 0.0f);
    if (aniso) {
      phase_terms(ns, a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ],
                  &a.P[job::atom_index::kBeta11], sw.h0.data(), sw.h1.data(), sw.h2.data(), sw.th.data(), hh,
                  sw.tc.data(), sw.ts.data());
    } else {
      phase_terms(ns, a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ], sw.h0.data(),
                  sw.h1.data(), sw.h2.data(), sw.th.data(), sw.tc.data(), sw.ts.data());
    }
    float c = 0.0f, s = 0.0f;
    // A plain loop over the ns operators: no padded tail is kept in these arrays, and entries
    // beyond ns may hold values of another phase.
    for (int o = 0; o < ns; ++o) c += sw.tc[static_cast<std::size_t>(o)];
    if (centro == 1)
      for (int o = 0; o < ns; ++o) s += sw.ts[static_cast<std::size_t>(o)];
    // The four sums keep f and f'' apart: F(h) = (ar - bpp) + i (app + br). For F(-h) the signs of
    // br and bpp change.
    ar += f * wgt * c, app += fpp * wgt * c, br += f * wgt * s, bpp += fpp * wgt * s;
  }
  const auto& ms = job::Microstructure(p);
  const int irf = ms.Irf[static_cast<std::size_t>(n - 1)];
  const auto& phase = job::Phase(p);
  const float m = phase.Sym_Factor;
  float* asfa = entry(job_data.Arrays.ASFA, i, n);
  float* bsfa = entry(job_data.Arrays.BSFA, i, n);
  if (irf == 3 || irf == -4) {
    const float mm = m != 0.0f ? m : 1.0f;
    if (asfa != nullptr) ar += *asfa / mm;
    if (bsfa != nullptr) br += *bsfa / mm;
  } else {
    if (asfa != nullptr) *asfa = m * (ar - bpp);
    if (bsfa != nullptr) *bsfa = m * (app + br);
  }
  // In the mean of |F(h)|^2 and |F(-h)|^2 the mixed terms cancel, which leaves the four squares.
  // With ar = 3, br = 1, app = 0.5, bpp = 0.2 that is 10.29.
  float q = ar * ar + br * br + app * app + bpp * bpp;
  // For |F(h)|^2 alone the mixed terms come back: 2 (0.5 * 1 - 0.2 * 3) = -0.2 gives 10.09, the
  // same as 2.8^2 + 1.5^2.
  if (std::abs(irf) == 4 && std::abs(ms.Intensity_Data_Type[static_cast<std::size_t>(n - 1)]) < 2)
    q += 2.0f * (app * br - bpp * ar);
  I2 = static_cast<float>(phase.Sym_Factor2) * q;
}

void Reset_Rigid_Body_State() noexcept {
  auto& rg = Rigid_Group_Data();
  // The unit has to be closed while its number and flag are still known; both are cleared further
  // down.
  if (rg.Orientation_Open) tio::close_unit(rg.Orientation_Unit);
  rg.Groups.fill(Rigid_Group_Record{});
  rg.Atoms.fill(Rigid_Atom_Record{});
  rg.Zmatrix_Count = 0;
  rg.Zmatrix_First.fill(0), rg.Zmatrix_Atoms.fill(0);
  rg.Phase_Zmatrix_Groups.fill(0), rg.Phase_Groups_End.fill(0), rg.Setup_Flag.fill(0);
  rg.Phase_Has_Listing.fill(false);
  // A stamp that an ordinary cycle number does not equal, so the first call of the next run clears
  // the set-up flags.
  rg.Cycle_Stamp = -2147483647;
  rg.Orientation_Written = false, rg.Orientation_Open = false, rg.Orientation_Unit = 0;
  rg.Banner_Written = false, rg.Uij_Converted = false;
  rg.Previous_Jacobian = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  // The works must go as well. A new run can repeat a cycle number and the atom counts, and a work
  // left valid could then match and be used with old positions.
  for (auto& w : rigid_work<float>()) w = Rigid_Work<float>{};
  for (auto& w : rigid_work<double>()) w = Rigid_Work<double>{};
  for (auto& m : Rigid_Group_Molecules()) m = Molecule_Rb_Type{};
  Molecule_Rb_Error = false;
  Molecule_Rb_Error_Text.clear();
}
// Registers the reset when the program's static objects are initialised. The variable exists for
// that call alone and is not read, hence the attribute.
[[maybe_unused]] const bool kRunResetRigidBodies = job::Register_Run_Reset("reflections.rigid_bodies", &Reset_Rigid_Body_State);

}  // namespace refine::reflections
