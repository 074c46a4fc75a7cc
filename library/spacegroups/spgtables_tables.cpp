// Space-group information, settings and Wyckoff-position tables: fill, release
// and the look-up rules of their readers. The fills copy the constant data of
// spgtables_data_*.cpp; none of these routines reports an error.
// References: International Tables for Crystallography, Volumes A and B.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "foundations/strings_text.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/spgtables_data.h"

namespace tavelox::spgtables {

namespace {

// The fills builds make on first need happen under one lock; each flag is set
// once its table is complete and cleared when the table is released.
std::mutex fill_lock;
std::atomic<bool> info_ready{false};
std::atomic<bool> wyckoff_ready{false};

template <class Fill, class Held>
void ensure(std::atomic<bool>& ready, Fill fill, Held held) {
  if (ready.load(std::memory_order_acquire)) return;
  const std::lock_guard<std::mutex> guard(fill_lock);
  if (!held()) fill();
  ready.store(true, std::memory_order_release);
}

constexpr std::size_t kHallCompareWidth = 16;
constexpr std::size_t kWyckoffKeyWidth = 12;

// Storage is obtained once and kept; a later fill writes into the same rows.
template <typename T>
void hold(std::vector<T>& table, int entries) {
  if (table.empty()) table.resize(static_cast<std::size_t>(entries));
}

// Releases the storage itself, not only the rows.
template <typename T>
void release(std::vector<T>& table) noexcept {
  std::vector<T>().swap(table);
}

}  // namespace

// ---------------------------------------------------------------------------
// Information table
// ---------------------------------------------------------------------------

void Set_SpaceGroup_Table() {
  hold(SpaceGroup_Info_Table, kInfoEntries);
  for (std::size_t i = 0; i < SpaceGroup_Info_Table.size(); ++i) {
    const detail::InfoRow& row = detail::kInfoRows[i];
    SpaceGroup_Info_Entry_Type& e = SpaceGroup_Info_Table[i];
    e.Number = row.number;
    e.HM = row.hm;
    e.Hall = row.hall;
    e.Laue_Index = row.laue;
    e.PG_Index = row.pg;
    e.Asu_24ths = row.asu;
    e.Choice = row.choice;
  }
}

void Free_SpaceGroup_Table() noexcept {
  info_ready.store(false, std::memory_order_release);
  release(SpaceGroup_Info_Table);
}

void Ensure_SpaceGroup_Table() { ensure(info_ready, Set_SpaceGroup_Table, SpaceGroup_Info_Table_Held); }

int Info_Entry_Of_Number(int number) noexcept {
  for (std::size_t i = 0; i < SpaceGroup_Info_Table.size(); ++i) {
    if (SpaceGroup_Info_Table[i].Number == number) return static_cast<int>(i) + 1;
  }
  return 0;
}

int Info_Entry_Of_HM(std::string_view symbol) {
  const std::string upper = strings::Upper_Case_Copy(symbol);
  for (std::size_t i = 0; i < SpaceGroup_Info_Table.size(); ++i) {
    if (textio::equal_padded(SpaceGroup_Info_Table[i].HM.view(), upper)) return static_cast<int>(i) + 1;
  }
  return 0;
}

int Info_Entry_Of_Hall(std::string_view symbol) {
  const std::string upper = textio::padded(strings::Upper_Case_Copy(symbol), kHallCompareWidth);
  for (std::size_t i = 0; i < SpaceGroup_Info_Table.size(); ++i) {
    const std::string hall = strings::Upper_Case_Copy(SpaceGroup_Info_Table[i].Hall.view());
    if (hall == upper) return static_cast<int>(i) + 1;
  }
  return 0;
}

int Info_Entry_Of_Hall_Exact(std::string_view symbol) noexcept {
  for (std::size_t i = 0; i < SpaceGroup_Info_Table.size(); ++i) {
    if (textio::equal_padded(SpaceGroup_Info_Table[i].Hall.view(), symbol)) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::array<float, 6> Asu_Limits(const SpaceGroup_Info_Entry_Type& entry) noexcept {
  std::array<float, 6> out{};
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<float>(entry.Asu_24ths[k]) / 24.0f;
  return out;
}

// ---------------------------------------------------------------------------
// Settings table
// ---------------------------------------------------------------------------

void Set_Settings_Table() {
  hold(Settings_Table, kSettingsEntries);
  for (std::size_t i = 0; i < Settings_Table.size(); ++i) {
    const detail::SettingsRow& row = detail::kSettingsRows[i];
    Settings_Entry_Type& e = Settings_Table[i];
    e.Schoenflies = row.schoenflies;
    e.ML = row.ml;
    e.KO = row.ko;
    e.BC = row.bc;
    e.ZA = row.za;
  }
}

void Free_Settings_Table() noexcept { release(Settings_Table); }

// ---------------------------------------------------------------------------
// Wyckoff-position table
// ---------------------------------------------------------------------------

void Set_Wyckoff_Table() {
  hold(Wyckoff_Table, kWyckoffEntries);
  for (std::size_t i = 0; i < Wyckoff_Table.size(); ++i) {
    const detail::WyckoffRow& row = detail::kWyckoffRows[i];
    Wyckoff_Entry_Type& e = Wyckoff_Table[i];
    e.HM = row.hm;
    e.Num_Orbits = row.count;
    for (std::size_t j = 0; j < e.Rep_Coords.size(); ++j) {
      const int place = static_cast<int>(j);
      if (place < row.count) {
        e.Rep_Coords[j] = detail::kWyckoffReps[static_cast<std::size_t>(row.first + place)];
      } else {
        e.Rep_Coords[j].clear();
      }
    }
  }
}

void Free_Wyckoff_Table() noexcept {
  wyckoff_ready.store(false, std::memory_order_release);
  release(Wyckoff_Table);
}

void Ensure_Wyckoff_Table() { ensure(wyckoff_ready, Set_Wyckoff_Table, Wyckoff_Table_Held); }

int Wyckoff_Row_Of_HM(std::string_view hm_symbol) noexcept {
  if (textio::is_blank(hm_symbol)) return 0;
  const std::string_view key = hm_symbol.substr(0, std::min(hm_symbol.size(), kWyckoffKeyWidth));
  for (std::size_t i = 0; i < Wyckoff_Table.size(); ++i) {
    // Both sides taken as 12-character texts: a shorter symbol is blank-padded.
    if (textio::equal_padded(Wyckoff_Table[i].HM.view(), key)) return static_cast<int>(i) + 1;
  }
  return 0;
}

void Reset_SpgTables_State() noexcept {
  clear_error(SpgTables_Error, SpgTables_Error_Text);
  Free_SpaceGroup_Table();
  Free_Settings_Table();
  Free_Wyckoff_Table();
}

}  // namespace tavelox::spgtables
