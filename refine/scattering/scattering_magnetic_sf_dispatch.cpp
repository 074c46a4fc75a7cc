// The choice of the magnetic routine of a reflection by the phase's columns,
// the read-time checks of magnetic atoms, and the reset of the family's work.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_magnetic_sf_internal.h"

namespace refine::scattering {
namespace detail {
// Picks the routine that sums a reflection's magnetic intensity from the phase's Jbt, Hel, Isy,
// MagMat and Nvk, together with the reflection's vector index. Magnetic_SF_Ahead_Ready follows the
// same choices to prepare what those routines share before the sums start. A sink scope then
// diverts derivatives and Mhv values of its thread into the caller's buffers, and
// Store_Magnetic_Parts copies the collected Mhv values into the job array afterwards. Atom checks
// and the reset of the working state stand beside this path.
void reset_moment_work() noexcept;
void reset_basis_work() noexcept;
void reset_user_work() noexcept;
}  // namespace detail

namespace {

// The atoms of the phases stand one after another: with 3 and 5 atoms in the first two phases, the
// third starts at offset 8. A negative Nat counts as none.
int atom_offset_of(int phase) noexcept {
  int o = 0;
  for (int q = 1; q < phase; ++q) o += std::max(job::Phase(q).Nat, 0);
  return std::min(o, job::kMaxAtoms);
}

}  // namespace

// The result tells whether a routine was run; false leaves Intensity at 0.
bool Magnetic_SF_Of_Phase(int Pattern, int Reflection, int Phase, const std::array<float, 3>& H, float S2,
                          float& Intensity, const Magnetic_SF_Options& options) {
  Intensity = 0.0f;
  if (Phase < 1 || Phase > job::kMaxPhases) return false;
  // The first call of the cycle: whichever routine prepares the phase, its
  // moment and helix forms are converted from the cycle's values.
  if (Moments_Prepared(Phase) == 0) detail::forget_moment_forms(Phase);
  const auto& pc = job::Phase(Phase);
  const int jbt = std::abs(pc.Jbt);
  const int offset = atom_offset_of(Phase);
  const int nat = pc.Nat;
  int b = 0;
  if (options.Kvec_Index) {
    b = *options.Kvec_Index;
  } else if (const int* v = detail::reflection_entry(job::Job().Arrays.IHKL, Reflection, Pattern)) {
    b = *v;
  }
  auto by_columns = [&] {
    if (pc.Hel == 2)
      Magnetic_SF_Helical(Pattern, Reflection, Phase, pc.Nsym, nat, offset, pc.Cen, H, S2, Intensity, options);
    else if (pc.Isy == -2)
      Magnetic_SF_Basis(Pattern, Reflection, Phase, pc.Nsym, nat, offset, pc.Cen, H, S2, Intensity, options);
    else
      Magnetic_SF_Moments(Pattern, Reflection, Phase, pc.Nsym, nat, offset, pc.Cen, H, S2, Intensity, options);
    return true;
  };
  switch (jbt) {
    case 1: return by_columns();
    case 10:
      // Index 0 is a main reflection, which gets a magnetic sum only if the phase has matrices and
      // no vectors; Hel is not looked at on that path.
      if (b != 0) return by_columns();
      if (pc.MagMat >= 1 && pc.Nvk == 0) {
        if (pc.Isy == -2)
          Magnetic_SF_Basis(Pattern, Reflection, Phase, pc.Nsym, nat, offset, pc.Cen, H, S2, Intensity, options);
        else
          Magnetic_SF_Moments(Pattern, Reflection, Phase, pc.Nsym, nat, offset, pc.Cen, H, S2, Intensity, options);
        return true;
      }
      return false;
    case 15: {
      if (pc.MagMat <= 0) return false;
      for (int i = 1; i <= nat; ++i) {
        const auto& a = job::Atom(offset + i);
        if (a.Mag < 1) continue;
        // Vek = 0 is taken as vector 1 here, and Vek = -2 matches b = 2. One matching atom is
        // enough, since the routine is handed the whole atom range.
        const int v = a.Vek == 0 ? 1 : std::abs(a.Vek);
        if (v == b) {
          Magnetic_SF_Moments(Pattern, Reflection, Phase, pc.Nsym, nat, offset, pc.Cen, H, S2, Intensity, options);
          return true;
        }
      }
      return false;
    }
    case 5: {
      std::array<int, 3> ih{};
      if (const int* code = detail::reflection_entry(job::Job().Arrays.IREFS, Reflection, Pattern)) {
        // The code packs the three indices as bytes shifted by 128, its sign dropped: (1,-2,3) is
        // held as 129, 126, 131, or 8486531. Without an entry the indices stay 0.
        const int v = std::abs(*code);
        ih = {((v >> 16) & 255) - 128, ((v >> 8) & 255) - 128, (v & 255) - 128};
      }
      Magnetic_SF_User(Pattern, Reflection, Phase, pc.Nsym, nat, offset, pc.Cen, ih, H, S2, Intensity,
                       options.Kvec_Index);
      return true;
    }
    default: return false;
  }
}

bool Magnetic_SF_Ahead_Ready(int Pattern, int Phase) {
  if (Pattern < 1 || Pattern > job::kMaxPatterns || Phase < 1 || Phase > job::kMaxPhases) return false;
  const auto& pc = job::Phase(Phase);
  const int jbt = std::abs(pc.Jbt);
  if (jbt == 5) {
    // The user model reads its prepared axis and the atoms alone.
    detail::prepare_user_model(Phase, pc.Nsym, pc.Nat, atom_offset_of(Phase), pc.Cen);
    return true;
  }
  if (jbt != 1 && jbt != 10 && jbt != 15) return false;
  if (Moments_Prepared(Phase) == 0) detail::forget_moment_forms(Phase);
  // The routines the phase's reflections may take (as Magnetic_SF_Of_Phase chooses).
  bool helix = false, basis = false, moments = false;
  if (jbt == 1 || jbt == 10) {
    if (pc.Hel == 2) helix = true;
    else if (pc.Isy == -2) basis = true;
    else moments = true;
  }
  if (jbt == 10 && pc.MagMat >= 1 && pc.Nvk == 0) (pc.Isy == -2 ? basis : moments) = true;
  if (jbt == 15) moments = true;
  // A combined phase with helical satellites and moments on its main
  // reflections holds a form of each kind: both are prepared here, and each
  // sum reads its own.
  const int offset = atom_offset_of(Phase);
  // Goes before the forms are prepared: once prepare_basis has set the phase's flag, a vector
  // table still marked valid would be kept instead of rebuilt.
  detail::prepare_vectors_for_call(Phase);
  if (basis) detail::prepare_basis(Phase, pc.Nat, offset);
  if (moments) detail::prepare_moment_form(Pattern, Phase, pc.Nat, offset, false);
  if (helix) detail::prepare_moment_form(Pattern, Phase, pc.Nat, offset, true);
  return true;
}

// Diverts results on this thread until the scope ends. The sink it replaces is remembered, so
// scopes may nest as long as they end in reverse order on the thread that opened them.
Magnetic_SF_Sink_Scope::Magnetic_SF_Sink_Scope(std::span<float> deriv, Magnetic_Stored_Parts& parts) noexcept
    : previous_(detail::magnetic_sink()), deriv_(deriv), parts_(&parts) {
  parts = Magnetic_Stored_Parts{};
  detail::magnetic_sink() = this;
}

Magnetic_SF_Sink_Scope::~Magnetic_SF_Sink_Scope() { detail::magnetic_sink() = previous_; }

// The parts were already scaled by store_mhv, so they are copied as they are. Without Has_Mhv the
// column in Mhv keeps its old values.
void Store_Magnetic_Parts(const Magnetic_Stored_Parts& parts) {
  if (!parts.Has_Mhv) return;
  auto& m = job::Job().Arrays.Mhv;
  if (!m.allocated() || parts.Reflection < 1 || static_cast<std::size_t>(parts.Reflection) > m.extent(1)) return;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(parts.Count, 0)), m.extent(0));
  for (std::size_t j = 0; j < n; ++j)
    m(j, static_cast<std::size_t>(parts.Reflection - 1)) = {parts.Re[j], parts.Im[j]};
}

bool Check_Magnetic_Atoms(int Phase, int Nat, int Atom_Offset) {
  if (Phase < 1 || Phase > job::kMaxPhases) return true;
  const auto& pc = job::Phase(Phase);
  const int jbt = std::abs(pc.Jbt);
  if (jbt != 1 && jbt != 10 && jbt != 15) return true;
  const bool basis = pc.Isy == -2;
  const int sets = basis ? std::abs(pc.MagMat) : pc.MagMat;
  // A basis phase with no sets goes on, so that a magnetic atom in it is reported: no Mag lies in
  // 1..0.
  if (sets <= 0 && !basis) return true;
  const int coefficients = jbt == 10 ? 6 : 9;
  if (basis && pc.N_Bas > coefficients) {
    job::Stop_Warning_Message(" More basis functions (" + std::to_string(pc.N_Bas) + ") than coefficients (" +
                                  std::to_string(coefficients) + ") of the atoms of phase " + std::to_string(Phase),
                              1);
    return false;
  }
  // Atom numbers start at first + 1: offset 8 with 5 atoms checks 9..13.
  const int first = std::clamp(Atom_Offset, 0, job::kMaxAtoms);
  const int last = std::min(first + std::max(Nat, 0), job::kMaxAtoms);
  for (int g = first + 1; g <= last; ++g) {
    const auto& a = job::Atom(g);
    if (a.N_t == 0 || a.N_t == 2) continue;
    if (a.Mag >= 1 && a.Mag <= sets) continue;
    job::Stop_Warning_Message(" Magnetic atom " + std::string(a.Label.trimmed()) + " of phase " +
                                  std::to_string(Phase) + ": Mag = " + std::to_string(a.Mag) + " is outside 1.." +
                                  std::to_string(std::max(sets, 0)),
                              1);
    return false;
  }
  return true;
}

void Reset_Magnetic_SF() noexcept {
  detail::reset_common();
  detail::reset_moment_work();
  detail::reset_basis_work();
  detail::reset_user_work();
}
// The constant is there for its initializer, which registers the reset when the program's statics
// are set up.
[[maybe_unused]] const bool kRunResetMagneticSF = job::Register_Run_Reset("scattering.magnetic_sf", &Reset_Magnetic_SF);

}  // namespace refine::scattering
