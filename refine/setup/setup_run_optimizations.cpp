// Calculation modes of routine tasks: per pattern, base 10 when every
// contributing phase uses profile function 7, plus 1 (simple nuclear phases
// on neutron data) or 5 (on X-ray data); listed in the run listing.
#include <cstdlib>

#include "foundations/textio_format.h"
#include "refine/setup/setup_run.h"
#include "refine/setup/setup_run_detail.h"

namespace refine::setup {

using namespace run_detail;

namespace {

// The kind code of phase p in pattern n (1 to 7; 0 for the general routines).
int phase_kind(int p, int n) {
  const job::Phase_Control& ph = job::Phase(p);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(p, n);
  const job::Phase_Microstructure& ms = job::Microstructure(p);
  const int J = pp.Jtyp;
  const int npr = pp.Npr;
  const bool simple = ms.Size_Model == 0 && ms.Strain_Model == 0 && ms.Str == 0 &&
                      (npr == 5 || npr == 12 || (npr == 7 && job::Pattern(n).Uni == 0));
  const int jbt = ph.Jbt;
  if (jbt == 4) {
    if (J == 0 || J == 2) return 7;
    if (std::abs(J) == 1 || std::abs(J) == 3) return 4;
    return 0;
  }
  if (jbt == 0 || std::abs(jbt) == 2 || std::abs(jbt) == 3) {
    if (J == 0 || J == 2) return simple ? 5 : 6;
    if (J == 1 || J == 3) return simple ? 1 : 3;
    return 0;
  }
  if (std::abs(jbt) == 1) return 2;
  return 0;
}

// A name of the table as its 15-character entry.
std::string padded(std::string_view name) {
  std::string s(name);
  s.resize(15, ' ');
  return s;
}

}  // namespace

void Set_Task_Optimizations() {
  namespace t = tavelox::textio;
  Run_Setup_State& st = Run_State();
  t::write_record(7, "");
  st.Calculation_Mode.fill(0);
  if (!job::Job().Control.Opt) {
    t::write_record(7, " => No optimization for routine tasks");
    return;
  }
  for (int n = 1; n <= npatt(); ++n) {
    bool all7 = true;
    int contributing = 0, ones = 0, fives = 0;
    for (int p = 1; p <= nph(); ++p) {
      if (job::Phase_Pattern(p, n).Contribution != 1) continue;
      ++contributing;
      if (job::Phase_Pattern(p, n).Npr != 7) all7 = false;
      const int k = phase_kind(p, n);
      ones += k == 1;
      fives += k == 5;
    }
    const int base = all7 ? 10 : 0;
    const int kind = contributing == 0 ? 0 : ones == contributing ? 1 : fives == contributing ? 5 : 0;
    st.Calculation_Mode[ix(n)] = base + kind;
  }
  t::write_record(7, " => Optimizations for routine tasks applied:");
  for (int n = 1; n <= npatt(); ++n)
    t::write_record(7, " => Calculation mode for patter#: " + t::fmt_i(n, 3) + "  " +
                           padded(kCalculationModeNames[static_cast<std::size_t>(st.Calculation_Mode[ix(n)])]));
  t::write_record(7, "");
}

}  // namespace refine::setup
