// Magnetic structure factors of one reflection of a magnetic phase: moments
// given by components or modulus and angles, basis functions, helices, the
// conical user model, their annealing twins, the listing of moment
// components and the magnetic structure-factor and reflection-list files.
// Moments and structure-factor vectors are components along the unit
// vectors of the cell axes (Bohr magnetons); phases of operators and MagPh
// in units of 2 pi; s2 = (sin(theta)/lambda)^2. The intensity is the
// magnetic |M_perp|^2 = |M|^2 - (Q.M)^2/|Q|^2 in the cell's metric (Halpern
// and Johnson; Izyumov and Ozerov, Magnetic Neutron Diffraction). Nothing is
// reported by the structure-factor routines; the file writer stops the job
// through the front end when the reflection list cannot be opened.
#ifndef REFINE_SCATTERING_SCATTERING_MAGNETIC_SF_H
#define REFINE_SCATTERING_SCATTERING_MAGNETIC_SF_H

#include <array>
#include <optional>
#include <span>

namespace refine::scattering {

inline constexpr double kMagneticConstant = 0.26954200863838196;      // 10^-12 cm per Bohr magneton
inline constexpr double kMagneticHalfConstant = 0.13477100431919098;  // combined centric phases
inline constexpr float kTwoPiSp = 6.2831854820251465f;
inline constexpr double kDegree = 0.01745329238474369;

// The optional arguments of the family. Transform[k][i] is P(k+1, i+1): mode
// "T" turns the scattering vector into h = P^T H, any other letter turns the
// moments (M := M P); Origin_Shift moves every position to P x + t (only with
// Transform). Kvec_Index overrides IHKL of the reflection.
struct Magnetic_SF_Options {
  bool Chirality_Flag = false;  // the domain of opposite chirality
  std::optional<std::array<std::array<int, 3>, 3>> Transform;
  std::optional<std::array<float, 3>> Origin_Shift;
  std::optional<char> Transform_Mode;
  std::optional<int> Kvec_Index;
};

// The magnetic parts of a reflection held instead of written: Mhv(1..Count,
// Reflection) = (Re, Im), as the routines store them.
struct Magnetic_Stored_Parts {
  bool Has_Mhv = false;
  int Reflection = 0, Count = 0;
  std::array<float, 3> Re{}, Im{};
};

// Reflections of magnetic phases summed on other threads. On the job's
// thread, before the reflections go out, Magnetic_SF_Ahead_Ready(Pattern,
// Phase) prepares what the phase's routines would prepare at their first
// call of the cycle (the -k test of the vectors, the moment or helix form
// for the pattern, the reduction of refined MagPh values, the user model's
// cone axis and its warnings to the listing) and tells whether every
// reflection of the phase may then be summed on any thread: phases of |Jbt|
// 1, 5, 10 and 15 (a combined phase with helical satellites and moments on
// its main reflections has a form of each kind prepared, and each sum reads
// its own). On a worker, while a Magnetic_SF_Sink_Scope lives, every
// magnetic routine of that thread adds its derivatives to deriv (indexed as
// DERIV, as many entries) and holds Mhv in parts; Store_Magnetic_Parts
// writes them on the job's thread. The bits are those of the routines on
// the job's thread.
bool Magnetic_SF_Ahead_Ready(int Pattern, int Phase);
class Magnetic_SF_Sink_Scope {
 public:
  Magnetic_SF_Sink_Scope(std::span<float> deriv, Magnetic_Stored_Parts& parts) noexcept;
  ~Magnetic_SF_Sink_Scope();
  Magnetic_SF_Sink_Scope(const Magnetic_SF_Sink_Scope&) = delete;
  Magnetic_SF_Sink_Scope& operator=(const Magnetic_SF_Sink_Scope&) = delete;
  std::span<float> deriv() const noexcept { return deriv_; }
  Magnetic_Stored_Parts& parts() const noexcept { return *parts_; }

 private:
  Magnetic_SF_Sink_Scope* previous_ = nullptr;
  std::span<float> deriv_;
  Magnetic_Stored_Parts* parts_ = nullptr;
};
void Store_Magnetic_Parts(const Magnetic_Stored_Parts& parts);

// Moments_Prepared of phase p (1..16): 0 until the first magnetic routine of
// the cycle (or annealing evaluation) has converted the phase's moments.
// The cycle driver and the annealing cost function clear it with
// Clear_Moments_Prepared before the first structure factor.
int& Moments_Prepared(int phase) noexcept;
void Clear_Moments_Prepared() noexcept;

// Minus_K_Equivalent of vector v (0..24) of the phase: k equivalent to -k on
// the phase's lattice (the null vector always is). Taken from the vectors and
// lattice letter at each preparation of the phase.
bool Minus_K_Equivalent(int phase, int v) noexcept;

// ---------------------------------------------------------------------------
// The routines. Pattern, Reflection, Phase 1-based; Nsym operators of the
// phase's group; the atoms Atom_Offset + 1 .. Atom_Offset + Nat; Cen 1
// acentric, 2 centric; H the scattering vector (indices plus k); S2 > 0.
// They write Intensity and Mhv(1..3, Reflection) (when allocated) and add the
// derivatives, times the items' multipliers, into DERIV under the cycle's
// derivative conditions. The routine of a phase is chosen by its caller:
// Hel = 2 helical, else Isy = -2 basis functions, else moments; |Jbt| = 5 the
// user model.
// ---------------------------------------------------------------------------
void Magnetic_SF_Moments(int Pattern, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset, int Cen,
                         const std::array<float, 3>& H, float S2, float& Intensity,
                         const Magnetic_SF_Options& options = {});
// The annealing twin: no derivatives, f_mag of atom j read from VAR(row, 2),
// row = (Row - Reflection) Nat + j; the vector index from IHKL.
void Magnetic_SF_Moments_SA(int Pattern, int Row, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset,
                            int Cen, const std::array<float, 3>& H, float S2, float& Intensity,
                            const Magnetic_SF_Options& options = {});
void Magnetic_SF_Helical(int Pattern, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset, int Cen,
                         const std::array<float, 3>& H, float S2, float& Intensity,
                         const Magnetic_SF_Options& options = {});
void Magnetic_SF_Basis(int Pattern, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset, int Cen,
                       const std::array<float, 3>& H, float S2, float& Intensity,
                       const Magnetic_SF_Options& options = {});
void Magnetic_SF_Basis_SA(int Pattern, int Row, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset, int Cen,
                          const std::array<float, 3>& H, float S2, float& Intensity,
                          const Magnetic_SF_Options& options = {});
// The conical user model (|Jbt| = 5): IH the indices of the lattice node, H
// with the propagation vector. Mhv is not written; the warnings on Nsym and
// Cen go to the run listing (unit 7) at each preparation.
void Magnetic_SF_User(int Pattern, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset, int Cen,
                      const std::array<int, 3>& IH, const std::array<float, 3>& H, float S2, float& Intensity,
                      std::optional<int> Kvec_Index = std::nullopt);

// Checks made once the phase's symmetry and atoms are read: every magnetic
// atom's Mag within 1..MagMat (1..|Ireps| for basis functions), and no more
// basis functions than the atoms carry coefficients. False after a stop of
// the job through the stop box, naming the atom. The structure factors let
// such an atom contribute nothing.
bool Check_Magnetic_Atoms(int Phase, int Nat, int Atom_Offset);

// ---------------------------------------------------------------------------
// Listings and files.
// ---------------------------------------------------------------------------
// The components Rx .. Iz of the polar moments of the phase (Jbt < 0) with
// the cell of Pattern, and MagPh, to the run listing (unit 7).
void Write_Moment_Components(int Pattern, int Phase, int Atom_Offset);

// The magnetic part of reflection k of pattern n for phase p by the choice of
// the phase's columns (Jbt, Hel, Isy, MagMat, Nvk, the atoms' Vek) with its
// own Nsym, Cen, Nat and atom offset. False (Intensity 0) when no magnetic
// routine applies to the reflection (a main reflection of a combined phase
// without magnetic matrices, a non-magnetic phase).
bool Magnetic_SF_Of_Phase(int Pattern, int Reflection, int Phase, const std::array<float, 3>& H, float S2,
                          float& Intensity, const Magnetic_SF_Options& options = {});

// The ".mstf" file of the phase (first pattern, "SAVE_MAG_STRF") and its
// reflection list (".hkl", Open_Run_File option 10) for pattern n with nref
// reflections, from FF, BSFA, MLT, REFS, IHKL and IREFS; the vectors Mhv of
// the .mstf are computed again for pattern n (derivatives off), so that they
// are the pattern's own whatever the final calculations computed last.
void Write_Magnetic_SF_File(int n, int nref, int ph);

// Work storage, the prepared flags and the moment work forms back to start.
void Reset_Magnetic_SF() noexcept;

}  // namespace refine::scattering

#endif
