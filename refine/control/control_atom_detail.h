// Pieces of the atom-block reader shared by its atom kinds: the checks and
// warnings of an atom's values, its remark, the sub-blocks of anisotropic,
// form-factor and model lines, and the readers of each kind. Every bool
// routine returns false when FindFMT_Error_Code has been left non-zero.
#ifndef REFINE_CONTROL_CONTROL_ATOM_DETAIL_H
#define REFINE_CONTROL_CONTROL_ATOM_DETAIL_H

#include <span>
#include <string_view>

#include "refine/job/job_data.h"

namespace refine::control::detail {

using job::Atom_Record;
using job::Phase_Control;

inline constexpr std::string_view kCoordidateWarning = " Warning!!, Fractional coordidate of atom ";
inline constexpr std::string_view kCoordinateWarning = " Warning!!, Fractional coordinate of atom ";

// |v| without the overflow of std::abs at the most negative int.
inline long long iabs(int v) { return v < 0 ? -static_cast<long long>(v) : v; }

// Slot k (1..64) of an atom as a read target.
inline float* slot(Atom_Record& a, int k) { return &a.P[static_cast<std::size_t>(k - 1)]; }
inline float* code(Atom_Record& a, int k) { return &a.C[static_cast<std::size_t>(k - 1)]; }
template <std::size_t N>
std::span<char> text_of(tavelox::textio::FixedText<N>& t) {
  return {t.data(), N};
}

// The atom's remark from the first "#" of the line just read.
void take_remark(Atom_Record& a);
// True when the atom's line just read held its `fields` fields, of which the
// last `optional` may be left out; else the reader's error naming the atom,
// the count and the line (a line that ends early would leave the missing
// values at zero). The trailing `Spc` is optional: the solution files of the
// searches and older control files end their atom lines at `N_t`, and a
// missing `Spc` means 0.
bool atom_line_complete(const Atom_Record& a, int fields, int optional = 0);
// Coordinate (unless the phase has a layer axis), Biso and Occ warnings.
void position_warnings(const Atom_Record& a, const Phase_Control& phase, std::string_view coordinate_text);
// Beta warnings of slots 13..18, moment warnings of slots 6..11.
void beta_warnings(const Atom_Record& a);
void moment_warnings(const Atom_Record& a);

// Sub-blocks.
bool read_anisotropic_lines(Atom_Record& a);
bool read_form_factor_pairs(Atom_Record& a, int pairs);
bool read_sash_lines(Atom_Record& a);
bool read_model_lines(Atom_Record& a);

// Sets flags[v] := 1 for a propagation-vector number within the table;
// another number is the reader's error naming the atom.
bool set_vector_flag(std::span<int> flags, int v, const Atom_Record& a);

// The atom kinds; atoms first+1 .. first+nat of phase n.
bool read_nuclear_atoms(int n, int first, int nat);
bool read_moment_atoms(int n, int first, int nat);
bool read_dependent_atoms(int n, int first, int nat);
bool read_form_factor_type_atoms(int n, int first, int nat);
bool read_rigid_groups(int n, int first, int nat);
bool read_symmetry_modes(int n);

}  // namespace refine::control::detail

#endif
