// The resolution look-up table "TOF_irf_file.irf" of the time-of-flight
// patterns refined without a resolution file: one bank per pattern with a
// line per reflection more than 0.001 angstrom in d above the last line, in
// the layout the resolution reader takes as Res 5 (NPOINTS filled in by the
// user). Also the decoding of one stored reflection shared by these writers.
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/reflections/reflections.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

namespace {

struct Irf_Bank_State {
  int Lines = 0;
  float Last_d = 0.0f;
};
// The bank being written (process state, cleared by the run reset).
Irf_Bank_State& bank() noexcept {
  static Irf_Bank_State s;
  return s;
}

template <class A>
bool has_column(const A& a, int n) noexcept {
  return a.extent(1) >= static_cast<std::size_t>(n);
}

}  // namespace

Reflection_Items Reflection_Items_Of(int n, int j) noexcept {
  Reflection_Items r;
  const auto& a = job::Job().Arrays;
  if (n < 1 || j < 1 || !has_column(a.IREFS, n) || static_cast<std::size_t>(j) > a.IREFS.extent(0)) return r;
  const int code = col(a.IREFS, j, n);
  const auto dec = reflections::Decode_Reflection_Code(code);
  r.Phase = dec.Phase;
  r.Code = dec.Wave;
  r.h = dec.H[0];
  r.k = dec.H[1];
  r.l = dec.H[2];
  r.Hr = {static_cast<float>(r.h), static_cast<float>(r.k), static_cast<float>(r.l)};
  const auto get = [&](const auto& arr, auto fallback) {
    return has_column(arr, n) && static_cast<std::size_t>(j) <= arr.extent(0) ? col(arr, j, n) : fallback;
  };
  r.ivk = get(a.IHKL, 0);
  r.Mult = get(a.MLT, 0);
  r.Icod = get(a.ICOD, 0);
  r.Special = (get(a.SPEC_REF, job::Logical{0}) & 1) != 0;
  if (r.Phase >= 1 && r.Phase <= job::kMaxPhases && job::Phase(r.Phase).Nvk != 0 && r.ivk > 0 &&
      r.ivk <= codes::kMaxVectors) {
    const auto& K = codes::Vector(r.Phase, r.ivk).K;
    for (std::size_t q = 0; q < 3; ++q) r.Hr[q] += K[q].Value;
  }
  if (a.REFS.extent(2) >= static_cast<std::size_t>(n) && static_cast<std::size_t>(j) <= a.REFS.extent(0)) {
    const auto refs = [&](int q) -> float {
      if (static_cast<std::size_t>(q) > a.REFS.extent(1)) return 0.0f;
      return a.REFS(static_cast<std::size_t>(j - 1), static_cast<std::size_t>(q - 1), static_cast<std::size_t>(n - 1));
    };
    r.H = refs(1);
    r.Position = refs(2);
    r.G0 = refs(3);
    r.d = refs(4);
    r.Alpha = refs(5);
    r.Beta = refs(6);
  }
  r.F2 = get(a.FF, 0.0f);
  r.A = get(a.ASFA, 0.0f);
  r.B = get(a.BSFA, 0.0f);
  r.Phi = get(a.FHASEN, 0.0f);
  r.Corr = get(a.CORR, 1.0f);
  r.HalfG = get(a.HALFG, 0.0f);
  r.HalfL = get(a.HALFL, 0.0f);
  r.Gam = get(a.GAM, 0.0f);
  r.GGI = get(a.GGI, 0.0f);
  r.CCI = get(a.CCI, 0.0f);
  return r;
}

int Open_TOF_Irf_File() {
  const int unit = tavelox::strings::Get_Free_Logical_Unit();
  if (unit <= 0 || tx::open_unit(unit, kTofIrfFileName, tx::OpenMode::Write) != 0) {
    job::Write_Screen_Line(" => The file " + std::string(kTofIrfFileName) + " could not be created");
    return 0;
  }
  line(unit, "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
  line(unit, "! To be used with function NPROF=9 in Zenthrop (Res=5)");
  bank() = {};
  return unit;
}

void Write_TOF_Irf_Bank_Header(int unit, int n) {
  if (unit <= 0) return;
  const auto& p = job::Pattern(n);
  put(unit, "(A,I2)", {"! ----------------------------------------------------  Bank", n});
  line(unit, "!  Type of profile function: back-to-back expon * pseudo-Voigt");
  line(unit, "NPROF   9");
  line(unit, "!       Tof-min(us)       step      Tof-max(us)");
  put(unit, "(A,3F14.5)", {"TOFRG", p.Thmin, p.Step, p.Thmax});
  line(unit, "!             Zero        Dtt1              Dtt2");
  put(unit, "(A,3F14.5)", {"ZD2TOF", job::Global_Slot(n, job::global_slot::kZero).Value, p.Dtt1_Eff, p.Dtt2_Eff});
  line(unit, "!     TOF-TWOTH of the bank");
  // The bank's angle in degrees, as the resolution reader takes it back (the
  // global parameter of a time-of-flight pattern holds 2 sin(theta)).
  put(unit, "(A,F12.3)", {"TWOTH", p.TwoThetaBank});
  put(unit, "(A,I2)",
      {"!  d-spacing       Sigma^2         Gamma         Alpha          Beta        Shift    for pattern #", n});
  line(unit, "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below");
  bank() = {};
}

void Write_TOF_Irf_Line(int unit, int n, int S, int j) {
  if (unit <= 0) return;
  const Reflection_Items r = Reflection_Items_Of(n, j);
  // The comparison in single precision, as the d-spacings are stored.
  if (!(r.d - bank().Last_d > 0.001f)) return;
  float shift = 0.0f;
  if (job::Phase_Pattern(S, n).Npr == 10) shift = r.Position - job::Pattern(n).Dtt1_Eff * r.d;
  if (r.Special && r.Icod >= 1 && r.Icod + 2 <= job::kPhaseSlots)
    shift += job::Phase_Slot(S, n, r.Icod + 2).Value;  // slot-literal-ok: offset in the special reflection's block
  put(unit, "(F12.5,5F14.5)", {r.d, r.HalfG, r.HalfL, r.Alpha, r.Beta, shift});
  bank().Last_d = r.d;
  ++bank().Lines;
}

void Write_TOF_Irf_Bank_End(int unit) {
  if (unit <= 0) return;
  put(unit, "(A,I6,A)",
      {"NPOINTS", bank().Lines, "   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET"});
  line(unit, "END");
  bank() = {};
}

void Close_TOF_Irf_File(int unit) {
  if (unit > 0) job::Close_Result_Unit(unit);
}

}  // namespace refine::results

namespace refine::results {

void Reset_Result_Files_Run() noexcept {
  bank() = {};
  detail::reset_direction_tables();
}

void Reset_Result_Files() noexcept {
  Reset_Result_Files_Run();
  detail::reset_sequential_state();
}

}  // namespace refine::results
