// Space-group tables (namespace tavelox::spgtables; this is its one public
// header): generators of the 230 types, space-group information (612
// settings), settings (230 types) and Wyckoff positions (273 settings). Entry
// numbers count from 1: element k-1 of a table vector is entry k. Errors set
// SpgTables_Error. References: International Tables for Crystallography, A and B.
#ifndef TAVELOX_SPACEGROUPS_SPGTABLES_H
#define TAVELOX_SPACEGROUPS_SPGTABLES_H

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_error_state.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::spgtables {

inline constexpr int kGeneratorEntries = 230;
inline constexpr int kInfoEntries = 612;
inline constexpr int kSettingsEntries = 230;
inline constexpr int kWyckoffEntries = 273;
inline constexpr int kMaxWyckoffOrbits = 26;

// The module's error state. Only the generator look-up sets it, and the text
// keeps the message of the last failure; Reset_SpgTables_State clears it.
inline thread_local bool SpgTables_Error = false;
inline thread_local ErrorText SpgTables_Error_Text;

// ---------------------------------------------------------------------------
// Generator table
// ---------------------------------------------------------------------------

// Entry n (1-230): positions 1-10 the short Hermann-Mauguin symbol, 11 ":",
// 12-120 the generator text (" g1; g2; ... " in x,y,z notation).
using Generator_Entry = textio::FixedText<120>;

// Filled at the first look-up and never released. Read-only for callers.
const std::array<Generator_Entry, kGeneratorEntries>& SpaceGroup_Generator_Table() noexcept;

// symbol: a number 1-230 (first value of a free-format read) or a short
// Hermann-Mauguin symbol of the table, any letter case, blanks significant;
// a symbol shorter than 10 characters matches the first entry beginning with
// it. generators receives positions 12-120 of the entry, cut or blank-padded
// to generators.size() (size 0: the whole 109 characters). On failure
// SpgTables_Error is true and SpgTables_Error_Text holds
// " Error in the symbol or number of the space group"; generators is unchanged.
void Get_Generators_From_Table(std::string_view symbol, std::string& generators);

template <std::size_t N>
void Get_Generators_From_Table(std::string_view symbol, textio::FixedText<N>& generators) {
  std::string out(N, ' ');
  Get_Generators_From_Table(symbol, out);
  if (!SpgTables_Error) generators = out;
}

// ---------------------------------------------------------------------------
// Space-group information table
// ---------------------------------------------------------------------------

struct SpaceGroup_Info_Entry_Type {
  int Number = 0;                      // space-group number 1-230
  textio::FixedText<12> HM;            // upper-case Hermann-Mauguin key ("P 1 21/C 1", "P N N N:1")
  textio::FixedText<16> Hall;          // Hall symbol in its usual letter case
  int Laue_Index = 0;                  // 1-based position in Laue_Class_List (1-14)
  int PG_Index = 0;                    // 1-based position in Point_Group_List (1-39)
  std::array<int, 6> Asu_24ths{};      // box: lower x, y, z, then upper x, y, z, in 24ths
  textio::FixedText<5> Choice;         // setting code ("b1", "cab", "1", "H" ...), blank if none
};

// Empty while its storage is not held.
inline std::vector<SpaceGroup_Info_Entry_Type> SpaceGroup_Info_Table;

inline bool SpaceGroup_Info_Table_Held() noexcept { return !SpaceGroup_Info_Table.empty(); }

// Obtains storage for 612 entries when not held, then writes every entry.
void Set_SpaceGroup_Table();
// Releases the storage when held; otherwise does nothing.
void Free_SpaceGroup_Table() noexcept;

// Look-ups over a held table; they return the 1-based entry number, 0 when
// nothing matches or the table is not held (they never fill it).
// By number: the first entry of that number (the setting a bare number stands for).
int Info_Entry_Of_Number(int number) noexcept;
// By Hermann-Mauguin symbol: upper-cased, compared blank-padded with HM; first equal entry.
int Info_Entry_Of_HM(std::string_view symbol);
// By Hall symbol as typed: upper-cased, compared over 16 characters with an upper-cased Hall.
int Info_Entry_Of_Hall(std::string_view symbol);
// By Hall symbol as derived from operators: compared with Hall as stored, case included.
int Info_Entry_Of_Hall_Exact(std::string_view symbol) noexcept;

// The box of an entry as the space-group record receives it: each value / 24.
std::array<float, 6> Asu_Limits(const SpaceGroup_Info_Entry_Type& entry) noexcept;

// ---------------------------------------------------------------------------
// Settings table
// ---------------------------------------------------------------------------

// Changes of coordinates x -> M.x + t from the standard setting to the
// conventions "ML", "KO", "BC" and "ZA", stored as printed (leading blanks kept).
struct Settings_Entry_Type {
  textio::FixedText<6> Schoenflies;
  textio::FixedText<17> ML;
  textio::FixedText<18> KO;
  textio::FixedText<32> BC;
  textio::FixedText<18> ZA;
};

// Row n-1 belongs to space-group number n; empty while not allocated.
inline std::vector<Settings_Entry_Type> Settings_Table;

inline bool Settings_Table_Held() noexcept { return !Settings_Table.empty(); }

// Allocates 230 rows when not allocated, then writes every row.
void Set_Settings_Table();
// Releases the table when allocated; otherwise does nothing.
void Free_Settings_Table() noexcept;

// ---------------------------------------------------------------------------
// Wyckoff-position table
// ---------------------------------------------------------------------------

struct Wyckoff_Entry_Type {
  textio::FixedText<12> HM;                                     // key, as the information table writes it
  int Num_Orbits = 0;                                           // special positions, 0-26
  std::array<textio::FixedText<15>, kMaxWyckoffOrbits> Rep_Coords;  // places 1..Num_Orbits, later blank
};

// Row k-1 is row k; empty while not allocated.
inline std::vector<Wyckoff_Entry_Type> Wyckoff_Table;

inline bool Wyckoff_Table_Held() noexcept { return !Wyckoff_Table.empty(); }

// Allocates 273 rows when not allocated, then writes every row.
void Set_Wyckoff_Table();
// Releases the table when allocated; otherwise does nothing.
void Free_Wyckoff_Table() noexcept;

// The fills that builds make on first need: each fills its table when it is
// not held, under one lock, so builds running in several threads at once
// never fill a table together or read one half written. (Set_ and Free_
// themselves stay the caller's to order against readers.)
void Ensure_SpaceGroup_Table();
void Ensure_Wyckoff_Table();

// The row whose key equals the first 12 characters of hm_symbol exactly
// (letter case significant); 0 for a blank symbol, no match or no table.
int Wyckoff_Row_Of_HM(std::string_view hm_symbol) noexcept;

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

// The state a program starts with: error cleared, the information, settings
// and Wyckoff tables released (the generator table is constant data).
void Reset_SpgTables_State() noexcept;

}  // namespace tavelox::spgtables

#endif
