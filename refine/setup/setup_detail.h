// Internals of the run set-up: the short formatting helpers every report
// section uses (Fortran edit descriptors through the library's text layer)
// and the accessors of the codeword areas.
#ifndef REFINE_SETUP_SETUP_DETAIL_H
#define REFINE_SETUP_SETUP_DETAIL_H

#include <string>
#include <string_view>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"

namespace refine::setup::detail {

namespace tio = tavelox::textio;

inline void out(int unit, std::string_view text) { tio::write_record(unit, text); }
inline void blank(int unit) { tio::write_record(unit, ""); }
inline std::string I(long long v, int w) { return tio::fmt_i(v, w); }
inline std::string F(float v, int w, int d) { return tio::fmt_f(v, w, d); }
inline std::string E(float v, int w, int d) { return tio::fmt_e(v, w, d); }
inline std::string_view trim(std::string_view s) { return tio::trim_right(s); }
inline std::string str(std::string_view s) { return std::string(s); }

// First atom (global index) of the phase: the atoms of the phases before it come first.
inline int atom_offset(int phase) {
  int n = 0;
  for (int k = 1; k < phase; ++k) n += job::Phase(k).Nat;
  return n;
}
// Atoms of the phase that fit in Atom_Data.
inline int atom_count(int phase) {
  const int off = atom_offset(phase);
  const int nat = job::Phase(phase).Nat;
  if (nat <= 0) return 0;
  return off + nat > job::kMaxAtoms ? std::max(0, job::kMaxAtoms - off) : nat;
}

}  // namespace refine::setup::detail

#endif
