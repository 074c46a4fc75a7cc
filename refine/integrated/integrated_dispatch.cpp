// The structure factor of one integrated-intensity reflection by the kind of
// its phase, with the magnetic-domain and chirality mixtures over the
// magnetic routines and the cycle-1 records of the _mdom.hkl file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/integrated/integrated.h"
#include "refine/integrated/integrated_internal.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_magnetic.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_modes.h"
#include "refine/scattering/scattering_modulated.h"

namespace refine::integrated {

namespace {

using detail::ix;

// Selects which of three magnetic routines evaluates a phase; all three take the same argument
// list, so the choice stays inside magnetic_routine.
enum class Description { Moments, Basis, Helical };

// Hel equal to 2 wins over Isy equal to -2, so a phase with both settings is treated as helical.
// Everything else falls back to moments.
Description description_of(const job::Phase_Control& pc) noexcept {
  if (pc.Hel == 2) return Description::Helical;
  if (pc.Isy == -2) return Description::Basis;
  return Description::Moments;
}

// The output starts at zero and a non-finite value is replaced by zero, so one bad domain term
// cannot turn the whole weighted mixture into NaN.
float magnetic_routine(Description d, int p, int r, int k, int nsym, int nat, int off, int cen,
                       const std::array<float, 3>& h, float s2, const scattering::Magnetic_SF_Options& o) {
  float v = 0.0f;
  switch (d) {
    case Description::Helical: scattering::Magnetic_SF_Helical(p, r, k, nsym, nat, off, cen, h, s2, v, o); break;
    case Description::Basis: scattering::Magnetic_SF_Basis(p, r, k, nsym, nat, off, cen, h, s2, v, o); break;
    case Description::Moments: scattering::Magnetic_SF_Moments(p, r, k, nsym, nat, off, cen, h, s2, v, o); break;
  }
  return std::isfinite(v) ? v : 0.0f;
}

// Adds to the derivative of a refined parameter, numbered from 1. Number 0 or less, or one above
// both the refined count and the array limit allowed here, is ignored. The addition matters
// because several contributions may share one parameter number.
void add_deriv(int number, double v) noexcept {
  job::Job_Data& j = job::Job();
  const int np = std::min(j.Control.Refined_Parameter_Count, j.Sizes.MaxPARAM);
  if (number < 1 || number > np || !j.Arrays.DERIV.allocated()) return;
  j.Arrays.DERIV(ix(number)) += static_cast<float>(v);
}

// The phase's magnetic-domain record, or null.
const job::Magnetic_Domain_Set* domain_set(int k) noexcept {
  const int s = job::Phase(k).MagDom_Set;
  if (s < 1 || s > job::kMaxDomainSets) return nullptr;
  const job::Magnetic_Domain_Set& d = job::Job().Magnetic_Domain_Sets[ix(s)];
  return d.N_Dom >= 1 ? &d : nullptr;
}

// The fixed arguments of one reflection, passed on unchanged for each domain and chirality. The
// indices h are held by reference, so the record must not outlive the caller's array.
struct Magnetic_Call {
  int p, r, k, nsym, nat, off, cen;
  const std::array<float, 3>& h;
  float s2;
};

// The magnetic part by description in domain, chirality or plain mode.
// `derivatives`: the population and chirality derivatives are added.
float magnetic_by_description(const Magnetic_Call& c, Description d, bool chirality_allowed, bool derivatives) {
  Domain_Scratch& sc = detail::Scratch();
  const job::Phase_Control& pc = job::Phase(c.k);
  scattering::Magnetic_SF_Options o;
  o.Transform_Mode = 'N';
  // A domain set takes precedence: the K_Not_Minus_K mixture further down is reached only when the
  // phase has none.
  if (const job::Magnetic_Domain_Set* set = domain_set(c.k)) {
    const int n = std::min(set->N_Dom, job::kMaxDomainsPerSet);
    const codes::Magnetic_Domain_Record& pops = codes::Phase_Areas(c.k).Domains;
    const bool chir = set->Chir && chirality_allowed;
    sc.N = n;
    sc.Chirality = chir;
    sc.Mode = set->Twin ? 'T' : 'N';
    o.Transform_Mode = sc.Mode;
    double m = 0.0;
    for (int i = 0; i < n; ++i) {
      o.Transform = set->Dom_Rot[ix(i + 1)];
      // Only the moments description receives the domain's origin shift; the other two
      // descriptions run without it even when translations are given.
      if (d == Description::Moments && set->Dom_Trans_Given) o.Origin_Shift = set->Dom_Trans[ix(i + 1)];
      // Must be cleared for each domain, because the chirality call of the previous one left it
      // true.
      o.Chirality_Flag = false;
      const float fp = magnetic_routine(d, c.p, c.r, c.k, c.nsym, c.nat, c.off, c.cen, c.h, c.s2, o);
      sc.F2[ix(i + 1)][0] = fp;
      // Column 0 of F2 and Pop belongs to the first chirality and column 1 to the second. The
      // populations are used as stored, with no normalisation here.
      m += static_cast<double>(fp) * pops.Pop[ix(i + 1)][0].Value;
      if (chir) {
        o.Chirality_Flag = true;
        const float fm = magnetic_routine(d, c.p, c.r, c.k, c.nsym, c.nat, c.off, c.cen, c.h, c.s2, o);
        sc.F2[ix(i + 1)][1] = fm;
        m += static_cast<double>(fm) * pops.Pop[ix(i + 1)][1].Value;
      }
    }
    // The last population is the dependent one, one minus the others, so each derivative is that
    // domain's value less the last one's. With two domains giving 120 and 80, the first
    // population's derivative is 120 - 80 = 40.
    if (derivatives) {
      auto number = [&](int i, int side) { return static_cast<int>(std::trunc(pops.Pop[ix(i)][ix(side + 1)].Number)); };
      if (chir) {
        // With chirality the reference is the second chirality of the last domain. The loop
        // includes that entry too, but its own difference is exactly zero.
        const double u = sc.F2[ix(n)][1];
        for (int i = 1; i <= n; ++i) {
          add_deriv(number(i, 0), sc.F2[ix(i)][0] - u);
          add_deriv(number(i, 1), sc.F2[ix(i)][1] - u);
        }
      } else {
        const double v = sc.F2[ix(n)][0];
        for (int i = 1; i < n; ++i) add_deriv(number(i, 0), sc.F2[ix(i)][0] - v);
      }
    }
    return static_cast<float>(m);
  }
  if (chirality_allowed && pc.K_Not_Minus_K) {
    // The slot value is the fraction of the second chirality. With 0.25, fp = 100 and fm = 60 the
    // result is 0.25 x 60 + 0.75 x 100 = 90, and the derivative fm - fp is -40.
    const job::Parameter_Slot& chi = job::Phase_Slot(c.k, c.p, kChiralitySlot);
    o.Chirality_Flag = false;
    const float fp = magnetic_routine(d, c.p, c.r, c.k, c.nsym, c.nat, c.off, c.cen, c.h, c.s2, o);
    o.Chirality_Flag = true;
    const float fm = magnetic_routine(d, c.p, c.r, c.k, c.nsym, c.nat, c.off, c.cen, c.h, c.s2, o);
    sc.F2[0] = {fp, fm};
    if (derivatives) add_deriv(chi.Number, static_cast<double>(fm) - fp);
    return static_cast<float>(chi.Value * static_cast<double>(fm) + (1.0 - chi.Value) * static_cast<double>(fp));
  }
  // Also the path of a K_Not_Minus_K phase when the caller does not allow chirality.
  return magnetic_routine(d, c.p, c.r, c.k, c.nsym, c.nat, c.off, c.cen, c.h, c.s2, o);
}

// Writes h, the magnetic total, the first-chirality values and, with chirality, the second ones.
// It reads the scratch, so the total must be stored there before the call.
void write_domain_record(const std::array<float, 3>& h) {
  namespace tio = tavelox::textio;
  const Domain_Scratch& sc = detail::Scratch();
  std::string line;
  for (float x : h) line += tio::fmt_f(x, 7, 2);
  int on_line = 0;
  auto put = [&](float v) {
    // A full line is flushed only when another value arrives, so no empty continuation is left at
    // the end. The 21 blanks match the three 7-wide indices, which keeps the values in their
    // columns.
    if (on_line == kDomainValuesPerLine) {
      tio::write_record(kDomainUnit, line);
      line.assign(21, ' ');
      on_line = 0;
    }
    line += tio::fmt_f(v, 10, 4);
    ++on_line;
  };
  put(sc.Magnetic);
  for (int i = 1; i <= sc.N; ++i) put(sc.F2[ix(i)][0]);
  if (sc.Chirality)
    for (int i = 1; i <= sc.N; ++i) put(sc.F2[ix(i)][1]);
  tio::write_record(kDomainUnit, line);
}

}  // namespace

namespace detail {
// A single instance shared by the dispatcher, the mixtures and the record writer; it describes the
// latest reflection only.
Domain_Scratch& Scratch() noexcept {
  static Domain_Scratch s;
  return s;
}
}  // namespace detail

// The reference is to the live scratch: the next Structure_Factor_Dispatch call overwrites it, so
// copy what must be kept.
const Domain_Scratch& Last_Domain_Values() noexcept { return detail::Scratch(); }

// Has to agree with the cases of Structure_Factor_Dispatch. Kind 4 is accepted with a positive
// sign only, the other nonzero kinds with either sign.
bool Dispatch_Supports(int jbt) noexcept {
  switch (std::abs(jbt)) {
    case 0: case 1: case 5: case 6: case 10: case 15: return true;
    case 4: return jbt == 4;
    default: return false;
  }
}

void Structure_Factor_Dispatch(int p, int r, int k, int nsym, int nat, int off, int cen, const std::array<int, 3>& ih,
                               const std::array<float, 3>& h, float s2, float& result, int cycle) {
  // The result and the scratch are cleared before the range check, so a refused call returns zero
  // and leaves no domain values from the reflection before.
  result = 0.0f;
  Domain_Scratch& sc = detail::Scratch();
  sc = Domain_Scratch{};
  if (k < 1 || k > job::kMaxPhases || p < 1 || p > job::kMaxPatterns) return;
  job::Job_Data& j = job::Job();
  const job::Phase_Control& pc = job::Phase(k);
  const int jbt = pc.Jbt;
  const Magnetic_Call call{p, r, k, nsym, nat, off, cen, h, s2};
  // Items of the row, read only where the arrays hold it.
  const bool row_ok = r >= 1 && r <= j.Sizes.MaxREFLX;
  auto item = [&](const job::Dynamic_Array<int>& arr) {
    if (!row_ok || !arr.allocated()) return 0;
    const std::size_t at = reflections::Row_Index(r, p);
    return at < arr.size() ? arr(at) : 0;
  };
  // Number of the row's propagation vector; 0 is a fundamental reflection, and also what a missing
  // array or row gives.
  const int nk = item(j.Arrays.IHKL);
  bool magnetic = false;
  float m = 0.0f;
  switch (jbt) {
    case 0: scattering::Nuclear_SF_Crystal(p, r, k, nsym, nat, off, cen, h, s2, result); break;
    case 4: reflections::Nuclear_SF_Rigid_Body(p, r, k, nsym, nat, off, cen, h, s2, result); break;
    case 6: case -6: scattering::Nuclear_SF_Symmetry_Modes(p, r, k, nsym, nat, off, cen, h, s2, result); break;
    case 5: case -5:
      scattering::Magnetic_SF_User(p, r, k, nsym, nat, off, cen, ih, h, s2, m);
      magnetic = true;
      result = m;
      break;
    case 1: case -1:
      m = magnetic_by_description(call, description_of(pc), true, true);
      magnetic = true;
      result = m;
      break;
    case 10: case -10: {
      // The multipole result leaves magnetic false, so nothing is stored as a magnetic part and no
      // domain record is written.
      if (job::Phase_Pattern(k, p).Itypdata == 2) {
        scattering::Magnetic_SF_Multipoles(p, r, k, nsym, nat, off, cen, h, s2, result);
        break;
      }
      magnetic = true;
      // A satellite of this kind is purely magnetic, so no nuclear routine is called and the full
      // mixture with its derivatives applies.
      if (nk != 0) {
        m = magnetic_by_description(call, description_of(pc), true, true);
        result = m;
        break;
      }
      float nuc = 0.0f;
      // Without a positive ICOD or IWW the nuclear part stays zero and its routine is not run.
      const bool observed = item(j.Arrays.ICOD) >= 1 || (row_ok && detail::IWW_Of(r, p) >= 1);
      if (observed) scattering::Nuclear_SF_Crystal(p, r, k, nsym, nat, off, cen, h, s2, nuc);
      // On a fundamental reflection a helical phase is evaluated with moments, chirality is off
      // and no mixture derivatives are added.
      if (pc.MagMat >= 1 && (pc.Nvk == 0 || pc.Mag_Label == 1))
        m = magnetic_by_description(call, pc.Isy == -2 ? Description::Basis : Description::Moments, false, false);
      result = nuc + m;
      break;
    }
    case 15: case -15: {
      // The clamp keeps the index inside the flag arrays; entry 0 of the magnetic flags serves the
      // fundamental reflections.
      const int v = std::clamp(nk, 0, job::kMaxPropagationVectors);
      float nuc = 0.0f;
      if (nk == 0 || pc.Nuclear_Vector_Flags[static_cast<std::size_t>(v)] == 1)
        scattering::Nuclear_SF_Modulated(p, r, k, nsym, nat, off, cen, h, s2, nuc);
      if (pc.Magnetic_Vector_Flags[static_cast<std::size_t>(v)] == 1 && pc.MagMat >= 1) {
        // Chirality mixture or plain moments (no domain loop for these phases).
        if (pc.K_Not_Minus_K) {
          const job::Parameter_Slot& chi = j.Phase_Parameters.slot(k, p, kChiralitySlot);
          scattering::Magnetic_SF_Options o;
          o.Transform_Mode = 'N';
          const float fp = magnetic_routine(Description::Moments, p, r, k, nsym, nat, off, cen, h, s2, o);
          o.Chirality_Flag = true;
          const float fm = magnetic_routine(Description::Moments, p, r, k, nsym, nat, off, cen, h, s2, o);
          // The same fraction rule as in magnetic_by_description, repeated because these phases
          // bypass the domain loop.
          add_deriv(chi.Number, static_cast<double>(fm) - fp);
          m = static_cast<float>(chi.Value * static_cast<double>(fm) + (1.0 - chi.Value) * static_cast<double>(fp));
        } else {
          scattering::Magnetic_SF_Options o;
          o.Transform_Mode = 'N';
          m = magnetic_routine(Description::Moments, p, r, k, nsym, nat, off, cen, h, s2, o);
        }
      }
      // Set even when no magnetic routine ran, so that a zero is stored for the row and an earlier
      // value does not survive.
      magnetic = true;
      result = nuc + m;
      break;
    }
    default: return;  // refused before the first cycle (Check_Integrated_Phase_Kinds)
  }
  if (!std::isfinite(result)) result = 0.0f;
  if (!magnetic) return;
  sc.Magnetic = m;
  job::Store_Reflection_Magnetic(r, p, m);
  // Restricted to cycle 1 so that later cycles do not repeat the records.
  if (domain_set(k) != nullptr && cycle == 1 && job::Pattern(p).Hkl == 10 &&
      tavelox::textio::unit_is_open(kDomainUnit))
    write_domain_record(h);
}

}  // namespace refine::integrated
