// The frame of the atom-block reader: the choice of the atom kind, the
// nuclear kind, the checks shared by every kind, and the end steps (the
// multiple-cell transformation and the chemical symbols of "CONN" remarks).
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/strings_scanner.h"
#include "foundations/strings_text.h"
#include "refine/control/control_atom_detail.h"
#include "refine/control/control_atoms.h"
#include "refine/control/control_lines.h"

namespace refine::control {

namespace detail {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;

// The remark keeps its leading '#' and runs to the end of the line. When the line has no '#', the
// atom's Remark stays as it was.
void take_remark(Atom_Record& a) {
  const std::string& line = current_line();
  const std::size_t h = line.find('#');
  if (h != std::string::npos) a.Remark = std::string_view(line).substr(h);
}

// Judges the line last read, so it must follow its read_line directly, before another read changes
// the field count. With 11 fields of which 1 is optional, 10 values pass, while 9 give the error
// "9 of its 11 fields".
bool atom_line_complete(const Atom_Record& a, int fields, int optional) {
  const int found = fields_read();
  if (found >= fields - optional) return true;
  std::string text(" Missing values on the line of atom ");
  text += a.Label.trimmed();
  text += ": ";
  text += tio::fmt_i(found, 0);
  text += " of its ";
  text += tio::fmt_i(fields, 0);
  text += " fields";
  own_error({text});
  return false;
}

namespace {

void atom_warning(std::string_view head, const Atom_Record& a, std::string_view tail) {
  std::string text(head);
  text += a.Label.view();
  text += tail;
  warning(text);
}

}  // namespace

// These checks only warn: the values stay as read and the reading goes on. Coordinates are checked
// only when Layer_Axis is 0, with one warning for each coordinate beyond the limit.
void position_warnings(const Atom_Record& a, const Phase_Control& phase, std::string_view coordinate_text) {
  if (phase.Layer_Axis == 0) {
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(a.P[static_cast<std::size_t>(k)]) > 1.2f) atom_warning(coordinate_text, a, " exceeds 1.2!");
    }
  }
  if (a.P[job::atom_index::kBiso] < -1.0f)
    atom_warning(" Warning!!, Isotropic temperature factor of atom ", a, " is strongly negative !");
  if (a.P[job::atom_index::kOcc] < -1.0f) atom_warning(" Warning!!, Occupation factor of atom ", a, " is negative !");
}

void beta_warnings(const Atom_Record& a) {
  for (std::size_t k = job::atom_index::kBetasFirst; k <= job::atom_index::kBetasLast; ++k) {
    if (std::fabs(a.P[k]) > 0.5f) atom_warning(" Warning!!, Some anisotropic Beta of atom ", a, " exceeds 0.5!");
  }
}

void moment_warnings(const Atom_Record& a) {
  for (std::size_t k = job::atom_index::kMagneticFirst; k < job::atom_index::kMagneticLast; ++k) {
    if (std::fabs(a.P[k]) > 14.0f) {
      atom_warning(" Warning!!, Some magnetic moment component of atom ", a, " exceeds 14 muB!");
    }
  }
}

// The upper bound is the size of the span, and index 0 is a valid flag. Setting the same flag for
// several atoms does no harm; a number out of range leaves the flags untouched.
bool set_vector_flag(std::span<int> flags, int v, const Atom_Record& a) {
  if (v < 0 || static_cast<std::size_t>(v) >= flags.size()) {
    std::string text(" Propagation vector number out of range (0 to 384) for atom ");
    text += a.Label.trimmed();
    own_error({text_and_number(text + ": ", v)});
    return false;
  }
  flags[static_cast<std::size_t>(v)] = 1;
  return true;
}

// Atoms are numbered first + 1 to first + nat, so nat = 0 reads nothing and succeeds. Each atom
// takes its lines in a fixed order: the atom line, the code line, then the extra lines that N_t
// calls for. The first failure ends the block, and the atoms read before it keep their values.
bool read_nuclear_atoms(int n, int first, int nat) {
  Phase_Control& phase = job::Phase(n);
  for (int i = 1; i <= nat; ++i) {
    Atom_Record& a = job::Atom(first + i);
    if (!read_line("64fffffiiii", {text_of(a.Label), text_of(a.Species), slot(a, 1), slot(a, 2), slot(a, 3),
                                   slot(a, 4), slot(a, 5), &a.In, &a.Fin, &a.N_t, &a.Spc}) ||
        !atom_line_complete(a, 11, 1))
      return false;
    // Taken before the code line is read, while the atom line is still the current one.
    take_remark(a);
    position_warnings(a, phase, kCoordidateWarning);
    if (!read_line("fffff", {code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5)})) return false;
    if (a.N_t == 2 && !read_anisotropic_lines(a)) return false;
    // The sign matters here: 4, -4, 5 and -5 all bring form-factor pairs, but only +5 brings
    // anisotropic lines after them.
    if (iabs(a.N_t) == 4 || iabs(a.N_t) == 5) {
      if (!read_form_factor_pairs(a, 2)) return false;
      if (a.Species == "SASH" && !read_sash_lines(a)) return false;
      if (a.N_t == 5 && !read_anisotropic_lines(a)) return false;
    }
    // The atoms of such a phase are never refined.
    if (iabs(phase.Jbt) == 2) a.C.fill(0.0f);
  }
  return true;
}

namespace {

bool is_charge(char c) { return c == '+' || c == '-'; }

// The first two chemical symbols after "CONN" in their usual case, with
// their charges blanked ("o-2 fe+3" becomes "O   Fe  ").
void normalise_connectivity(Atom_Record& a) {
  // The upper-case copy serves only the search, so "conn" is found too; the edits go to the remark
  // itself.
  const std::string upper = str::Upper_Case_Copy(a.Remark.view());
  const std::size_t found = upper.find("CONN");
  if (found == std::string::npos) return;
  const std::size_t c = found + 1;  // positions count from 1
  const std::size_t end = a.Remark.len_trim();
  // Nothing but blanks follows the keyword, so there is no symbol to change.
  if (end <= c + 3) return;
  // Character at position q; a position past the text reads as a blank.
  auto at = [&a](std::size_t q) -> char { return q >= 1 && q <= a.Remark.size() ? a.Remark[q - 1] : ' '; };
  auto put = [&a](std::size_t q, char ch) {
    if (q >= 1 && q <= a.Remark.size()) a.Remark[q - 1] = ch;
  };
  // Stopping after two symbols leaves the rest of the remark as written.
  int symbols = 0;
  // In "# CONN o-2 fe+3" c is 3 and p starts at 7. The blank there is skipped, "o-2" at 8 becomes
  // "O" and two blanks, and p moves to 11. After the next blank, "fe+3" at 12 becomes "Fe" and two
  // blanks, which makes the second symbol and ends the loop.
  std::size_t p = c + 4;
  while (p <= end && symbols < 2) {
    const char ch = at(p);
    const char next = at(p + 1);
    if (ch == ' ') {
      p += 1;
      continue;
    }
    if (next == ' ') {
      put(p, tavelox::upper_ascii(ch));
      p += 1;
    } else if (is_charge(next)) {
      put(p, tavelox::upper_ascii(ch));
      // A charge is taken as the sign and one character after it, so both are blanked.
      put(p + 1, ' ');
      put(p + 2, ' ');
      p += 3;
    } else {
      // Whatever follows the first letter, if neither a blank nor a sign, counts as the second
      // letter of the symbol.
      put(p, tavelox::upper_ascii(ch));
      put(p + 1, tavelox::lower_ascii(next));
      if (is_charge(at(p + 2))) {
        put(p + 2, ' ');
        put(p + 3, ' ');
        p += 5;
      } else {
        p += 2;
      }
    }
    ++symbols;
  }
}

bool end_steps(int n, int first, int nat) {
  Phase_Control& phase = job::Phase(n);
  // Reset first, so that a phase without a transformation does not keep one from an earlier
  // reading.
  phase.Multiple_Cell_Transformation = job::Multiple_Cell_Transformation_Type{};
  if (iabs(phase.Jdi) == 2) {
    auto& t = phase.Multiple_Cell_Transformation;
    for (std::size_t j = 0; j < 3; ++j) {
      // Each of the three lines gives one row of the matrix M and the matching component of T.
      if (!read_line("ffff", {&t.M[j][0], &t.M[j][1], &t.M[j][2], &t.T[j]})) return false;
    }
  }
  for (int i = 1; i <= nat; ++i) normalise_connectivity(job::Atom(first + i));
  return true;
}

}  // namespace

}  // namespace detail

// Checks the phase number and the room for its atoms before anything is read, then picks the
// reader by the absolute value of the phase's Jbt. There is no return value: the errors found here
// are reported through own_error.
void Read_Atom_Block(int n, int nat) {
  namespace str = tavelox::strings;
  using namespace detail;
  str::FindFMT_Error_Code = 0;
  if (n < 1 || n > job::kMaxPhases) {
    own_error({text_and_number(" Wrong phase number for an atom block: ", n)});
    return;
  }
  // The first atom number of the phase; the atoms must stay inside Atom_Data.
  long long first = 0;
  // The offset is the sum of the atom counts of the phases before n, so those must be set already.
  // With 10 and 5 atoms in phases 1 and 2, phase 3 has offset 15 and its first atom is number 16.
  // The wide type keeps the sum from overflowing on wild counts.
  for (int t = 1; t < n; ++t) first += job::Phase(t).Nat;
  const long long count = nat > 0 ? nat : 0;
  if (first < 0 || first + count > job::kMaxAtoms) {
    own_error({text_and_number(" Too many atoms ! The atoms of phase ", n, 2) + " pass the maximum number:" +
               tavelox::textio::fmt_i(job::kMaxAtoms, 6)});
    return;
  }
  // Both values now lie between 0 and kMaxAtoms, so narrowing them to int loses nothing.
  const int g0 = static_cast<int>(first);
  const int m = static_cast<int>(count);
  const int jbt = job::Phase(n).Jbt;
  const long long kind = iabs(jbt);
  bool ok = false;
  if (kind == 0 || kind == 2 || kind == 6) {
    // Kind 6 has symmetry modes after its atoms; they are read only if the atoms were read without
    // failure.
    ok = read_nuclear_atoms(n, g0, m) && (kind != 6 || read_symmetry_modes(n));
  } else if (kind == 4) {
    ok = read_rigid_groups(n, g0, m);
  } else if (kind == 10) {
    ok = read_form_factor_type_atoms(n, g0, m);
  } else if (kind == 15) {
    ok = read_dependent_atoms(n, g0, m);
  } else {
    // Any other kind, such as 1 or 3, is read as moment atoms; no value of Jbt is rejected here.
    ok = read_moment_atoms(n, g0, m);
  }
  // Skipped after a failure, when some atoms of the block may not have been filled.
  if (ok) end_steps(n, g0, m);
}

}  // namespace refine::control
