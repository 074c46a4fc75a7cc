// Shared helpers of the structure-file module: the module error setter, the
// keyword search the readers use (a keyword only as the first word of a data
// line, so comments, REM and TITLE lines never stand for an item) and small
// text helpers. Line numbers are 1-based as in the public routines.
#ifndef TAVELOX_STRUCTURE_IO_STRUCTURE_IO_INTERNAL_H
#define TAVELOX_STRUCTURE_IO_STRUCTURE_IO_INTERNAL_H

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "structure_io/structure_io.h"

namespace tavelox::structure_io::detail {

// Sets the module error state from one text or from texts and integers joined
// by the shared setter: set_sio_error(" => Phase ", k, " is not in this file").
inline void set_sio_error(std::string_view message) noexcept {
  set_error(FileFormats_Error, FileFormats_Error_Text, message);
}
template <typename... Parts>
  requires(sizeof...(Parts) >= 2)
void set_sio_error(const Parts&... parts) {
  set_error(FileFormats_Error, FileFormats_Error_Text, parts...);
}

// The first n lines of a file, each whole and blank-padded to at least
// min_width characters (n blank lines past the file's end). False, with the
// error set naming the file and line, for a line longer than kMaxLineLength
// or a record that does not read; lines is then empty.
bool read_whole_lines(std::string_view name, int n, std::size_t min_width, std::vector<std::string>& lines);
// A copy of a line blank-padded to at least min_width characters (never cut).
std::string padded_at_least(std::string_view line, std::size_t min_width);

// Trimmed on both sides.
std::string_view trimmed(std::string_view s) noexcept;
// Line i (1-based) of lines, empty when outside.
std::string_view line_at(std::span<const std::string> lines, int i) noexcept;
// Lines 1..n of lines, n bounded by the array.
int bounded_last(std::span<const std::string> lines, int last) noexcept;
// First blank-delimited word of s and the rest after it (left-adjusted).
std::string_view first_word(std::string_view s) noexcept;
std::string_view after_first_word(std::string_view s) noexcept;
bool starts_with_nocase(std::string_view s, std::string_view prefix) noexcept;
bool equal_nocase(std::string_view a, std::string_view b) noexcept;

enum class KeyMatch {
  Prefix,  // the first word begins with the keyword (tvl, SHELX: 'SPACEGROUP' for "spaceg")
  Word,    // the first word is the keyword (CIF data names)
};

// From line pos to last: the first line that is not blank, does not begin with
// '!' (nor with comment when given) and whose first word matches key without
// regard to case. Returns its number (0 when none); rest = the line after that
// word, left-adjusted and trimmed, case as written. pos is not changed.
int find_key_line(std::span<const std::string> lines, int pos, int last, std::string_view key, std::string& rest,
                  KeyMatch match, char comment = ' ');

// Numbers of a value part read with GETNUM into 30 places; count is the
// number read before the first word that is not a number. ok = no word failed.
struct Numbers30 {
  std::array<float, 30> v{};
  std::array<int, 30> i{};
  int count = 0;
  bool ok = true;
};
Numbers30 read_numbers(std::string_view text);

struct NumbersStd30 {
  std::array<float, 30> v{};
  std::array<float, 30> s{};
  int count = 0;
  bool ok = true;
};
NumbersStd30 read_numbers_std(std::string_view text);

// One number with optional deviation ('0.123(4)'); '?' and other text give
// nothing; a lone '.' reads 0. Returns whether a number was read.
bool read_value_std(std::string_view word, float& value, float& std_);

// 'Fe3+' -> "Fe", 'O2-' -> "O", 'CL' -> "Cl"; digits, '+' and '-' end it.
std::string chem_symbol_of(std::string_view word);

// nint of a float that may be out of range: saturates.
int saturating_int(float x) noexcept;

// Writes one line to the unit; a failure sets the module error state once per
// routine (first failure kept).
bool write_line(int unit, std::string_view text, bool& failed, std::string_view routine);

// Mult of every atom in spg and the occupancy in the library's convention:
// cif_occupancy multiplies a CIF occupancy by Mult/M, otherwise an occupancy
// of 0 becomes Mult/M. A group that could not be built (M = 0) sets the
// module error and returns false.
bool complete_atoms(Atom_List_Type& atm, const SpaceGroup_Type& spg, bool cif_occupancy);

}  // namespace tavelox::structure_io::detail

#endif
