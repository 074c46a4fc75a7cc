// Internals of the name module shared by its sources: safe reads of the job
// items the names depend on (an index outside the tables reads as 0 or
// blank), the two ways a builder stores its text, and the atom range of a
// phase inside Atom_Data.
#ifndef REFINE_NAMES_NAMES_DETAIL_H
#define REFINE_NAMES_NAMES_DETAIL_H

#include <algorithm>
#include <string>
#include <string_view>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/names/names.h"

namespace refine::names::detail {

inline bool valid_phase(int p) noexcept { return p >= 1 && p <= job::kMaxPhases; }
inline bool valid_pattern(int q) noexcept { return q >= 1 && q <= job::kMaxPatterns; }
inline bool valid_atom(int a) noexcept { return a >= 1 && a <= job::kMaxAtoms; }

inline int phase_count() noexcept { return std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases); }
inline int pattern_count() noexcept { return std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns); }
inline int vector_count(int p) noexcept {
  return valid_phase(p) ? std::clamp(job::Phase(p).Nvk, 0, codes::kMaxVectors) : 0;
}
inline int domain_count(int p) noexcept {
  return valid_phase(p) ? std::clamp(codes::Phase_Areas(p).Domains.N_Domains, 0, codes::kMaxDomains) : 0;
}

// The atoms of phase p in Atom_Data: global indices before+1 .. before+count.
struct Atom_Range {
  int before = 0;
  int count = 0;
};
inline Atom_Range atom_range(int p) noexcept {
  if (!valid_phase(p)) return {};
  int before = 0;
  for (int q = 1; q < p; ++q) before += std::max(job::Phase(q).Nat, 0);
  before = std::min(before, job::kMaxAtoms);
  return {before, std::clamp(job::Phase(p).Nat, 0, job::kMaxAtoms - before)};
}

// The further-parameter name t (1-based) of phase p, trailing blanks removed:
// the amplitude names of a symmetry-mode phase, otherwise the names read
// with the form-factor parameters.
inline std::string_view further_name(int p, int t) noexcept {
  if (!valid_phase(p) || t < 1) return {};
  const job::Phase_Control& pc = job::Phase(p);
  const auto i = static_cast<std::size_t>(t - 1);
  if (std::abs(pc.Jbt) == 6) return i < pc.Mode_Amplitude_Names.size() ? pc.Mode_Amplitude_Names[i].trimmed() : "";
  return i < pc.Form_Factor_Names.size() ? pc.Form_Factor_Names[i].trimmed() : "";
}

// Stores a composed name: whole when it fits; otherwise the text before the
// marker, trailing blanks removed, then " ..?", all cut to the buffer.
inline void store_formatted(std::string& buffer, std::string_view text) {
  std::fill(buffer.begin(), buffer.end(), ' ');
  const std::size_t n = buffer.size();
  if (text.size() <= n) {
    std::copy(text.begin(), text.end(), buffer.begin());
    return;
  }
  const std::size_t kept = n > kOverflowMarker.size() ? n - kOverflowMarker.size() : 0;
  std::string out(tavelox::textio::trim_right(text.substr(0, kept)));
  out += kOverflowMarker;
  std::copy_n(out.begin(), std::min(n, out.size()), buffer.begin());
}

// Stores a name joined by plain concatenation: cut at the buffer length.
inline void store_concatenated(std::string& buffer, std::string_view text) {
  std::fill(buffer.begin(), buffer.end(), ' ');
  std::copy_n(text.begin(), std::min(buffer.size(), text.size()), buffer.begin());
}

}  // namespace refine::names::detail

#endif
