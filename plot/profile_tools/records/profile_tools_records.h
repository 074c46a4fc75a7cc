// The plotting program's table of loaded profiles: 2000 slots, each a pattern
// record (Mono, the library's Diffraction_Pattern_Type) and an origin record
// (Prf: file, kind tag, phases, reflection markers, excluded regions), with
// the per-slot display flags beside it, and the operations that copy,
// exchange, clear, sort and trim slot records. Slots are 1-based as the user
// sees them (Mono(1) is element 0); arrays inside the records are 0-based.
// The table is program-wide state with one reset (Reset_Profile_Table).
#ifndef PLOT_PROFILE_TOOLS_RECORDS_PROFILE_TOOLS_RECORDS_H
#define PLOT_PROFILE_TOOLS_RECORDS_PROFILE_TOOLS_RECORDS_H

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "patterns/patterns.h"

namespace plot::profile_tools {

namespace tx = tavelox::textio;
using tavelox::patterns::Diffraction_Pattern_Type;

// Fixed dimensions of the table and of the origin record.
inline constexpr int kMaxProfiles = 2000;
inline constexpr int kMaxExcludedRegions = 100;
inline constexpr int kMaxPhases = 16;
inline constexpr int kMaxPairFiles = 16;

// The origin record of a slot. Kvec holds the vectors of phase p (0-based)
// at [p * Kvec_Max + v] for v < Kvec_Max, the largest count of any phase.
struct PRF_Profile_Type {
  tx::FixedText<250> Filename;
  tx::FixedText<250> Directory;
  tx::FixedText<10> Kind;
  tx::FixedText<30> Format_Name;
  int Nphases = 0;
  int Nref = 0;
  std::vector<int> Nvk;
  int Kvec_Max = 0;
  std::vector<std::array<float, 3>> Kvec;
  std::vector<int> Refl_Code;
  std::vector<int> Refl_Kindex;
  std::vector<int> Refl_Phase;
  std::vector<float> Refl_Pos;
  std::vector<tx::FixedText<80>> Refl_Label;
  int Nexcl = 0;
  std::array<float, kMaxExcludedRegions> Excl_Min{};
  std::array<float, kMaxExcludedRegions> Excl_Max{};

  // Vector v (0-based) of phase p (0-based); zeros outside the table.
  std::array<float, 3> vector_of(int p, int v) const noexcept;
};

// Kind tags compare after their trailing blanks are trimmed, case-sensitive.
bool Kind_Is(const PRF_Profile_Type& prf, std::string_view tag) noexcept;

// The table and its companions. Mono(s), Prf(s) take 1-based slots.
struct Profile_Table_Type {
  std::vector<Diffraction_Pattern_Type> Mono_Slots = std::vector<Diffraction_Pattern_Type>(kMaxProfiles);
  std::vector<PRF_Profile_Type> Prf_Slots = std::vector<PRF_Profile_Type>(kMaxProfiles);
  int nperfiles = 0;
  int ProfilePRFactive = 0;
  bool PRF_Profile_Shown = false;

  Diffraction_Pattern_Type& Mono(int slot) { return Mono_Slots.at(static_cast<std::size_t>(slot - 1)); }
  PRF_Profile_Type& Prf(int slot) { return Prf_Slots.at(static_cast<std::size_t>(slot - 1)); }
};

Profile_Table_Type& Profile_Table();
// Display flags per slot (index slot - 1) and the raw-data reader's choice.
std::array<bool, kMaxProfiles>& Profile_Visible();
std::array<bool, kMaxProfiles>& Profile_Show_Calc();
bool& Correct_Raw_Efficiency();
// The quick-view window's records outside the table.
Diffraction_Pattern_Type& Preview_Mono();
PRF_Profile_Type& Preview_Prf();

// Table as at program start (every slot in its initial state, all slots
// visible, no calculated curves, no efficiency correction).
void Reset_Profile_Table();

// ---- Record operations

// Dst becomes an independent (deep) copy of Src.
void Store_Mono_Profile(const Diffraction_Pattern_Type& Src, Diffraction_Pattern_Type& Dst);
void Store_PRF_Profile(const PRF_Profile_Type& Src, PRF_Profile_Type& Dst);
// A and B exchange their whole contents (no copy of any array).
void Swap_Mono_Profiles(Diffraction_Pattern_Type& A, Diffraction_Pattern_Type& B) noexcept;
void Swap_PRF_Profiles(PRF_Profile_Type& A, PRF_Profile_Type& B) noexcept;
// Texts, counts, limits and wavelengths to blank or 0; X, Y, Ycalc, Sigma,
// Bgr released. Experiment kind, legends, file names, monitor, step,
// temperatures and the integer arrays stay.
void Clear_Mono_Profile(Diffraction_Pattern_Type& Rec);
// Names and kind blank, counts 0, regions 0, every array released.
void Clear_PRF_Profile(PRF_Profile_Type& Rec);
// Reorders slots 1..nperfiles by Key (at least nperfiles values): Mode 1
// ascending, 2 descending, others nothing. The order is the one the
// neighbour-exchange sort of the dialog gives (equal keys and comparisons
// with a NaN never exchange), reached by permuting whole slots; Key comes
// back in the slots' order.
void Sort_Profiles(int Mode, std::span<float> Key);
// Cuts X, Y and Ycalc (those allocated) to exactly Npts elements.
void Fit_Profile_Arrays(Diffraction_Pattern_Type& Rec);

// ---- Table rules

// Slot rule 1: the next slot, cleared, or 0 when the table is full.
int Append_Profile_Slot();
// Rule 3: deletes the given slots (1-based, any order, repeats ignored);
// later slots move down keeping their order, the freed slots are cleared.
void Delete_Profiles(std::span<const int> slots);
// Rule 4: every slot cleared, nperfiles 0, no PRF profile shown, every
// slot visible, no calculated curve, no efficiency correction.
void Empty_Profile_Table();
// Rule 6: the first "PRF" or "MONO" slot becomes the shown PRF profile;
// none keeps ProfilePRFactive and leaves PRF_Profile_Shown false.
void Select_Shown_PRF_Profile();

}  // namespace plot::profile_tools

#endif
