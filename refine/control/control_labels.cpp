// The label tests that give an atom line its role in rigid-group phases, the
// narrowest integer format of a number, and the restoring of the cell limits
// of every phase into the job's parameter-limit arrays.
#include <algorithm>
#include <string>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_list_directed.h"
#include "refine/codes/codes_walk.h"
#include "refine/control/control_atoms.h"
#include "refine/job/job_data.h"

namespace refine::control {

namespace tio = tavelox::textio;

namespace {

constexpr std::string_view kDigitsOneToNine = "123456789";

bool is_digit_one_to_nine(char c) { return kDigitsOneToNine.find(c) != std::string_view::npos; }

}  // namespace

bool Label_Without_Digits(std::string_view text) {
  const std::string_view t = tio::trim_right(text);
  return std::none_of(t.begin(), t.end(), is_digit_one_to_nine);
}

bool Label_Number_Is_One(std::string_view text) {
  const std::size_t last = tio::len_trim(text);  // L, 1-based
  std::size_t from = 0;                          // 1-based start of the number
  if (text.size() >= 2 && is_digit_one_to_nine(text[1])) {
    from = 2;
  } else if (text.size() >= 3 && is_digit_one_to_nine(text[2])) {
    from = 3;
  } else {
    return false;
  }
  if (from > last) return false;
  int value = 0;
  const std::string_view digits = text.substr(from - 1, last - from + 1);
  // "C1A" does not read as an integer.
  return tio::read_list(digits, {&value}) == 0 && value == 1;
}

int Integer_Width_Format(int n, std::string& format) {
  int width = 9;
  if (n >= 1 && n <= 99999999) {
    width = 1;
    for (int v = n; v >= 10; v /= 10) ++width;
  }
  tio::assign_padded(format, "(a,i" + std::to_string(width) + ")");
  return width;
}

void Restore_Cell_Limits() {
  job::Job_Data& j = job::Job();
  auto& ili = j.Arrays.ILI;
  auto& lower = j.Arrays.VLIM1;
  auto& upper = j.Arrays.VLIM2;
  if (!ili.allocated() || !lower.allocated() || !upper.allocated()) return;
  const int npatt = std::clamp(j.Sizes.NPATT, 0, job::kMaxPatterns);
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  const std::size_t nre = std::min<std::size_t>(static_cast<std::size_t>(std::max(j.Control.Nre, 0)), ili.size());
  const std::size_t nlim = std::min(lower.size(), upper.size());
  // The numbers of the limit lines (inside the limit arrays).
  std::vector<char> limited(nlim + 1, 0);
  for (std::size_t k = 0; k < nre; ++k) {
    const int p = ili(k);
    if (p >= 1 && static_cast<std::size_t>(p) <= nlim) limited[static_cast<std::size_t>(p)] = 1;
  }
  // Each limited number takes the cell box of the first cell item carrying
  // it, as the conversion took its kind (a length or an angle) from that
  // item: a hexagonal cell's gamma, tied to a's number, holds 120 degrees in
  // the box and must not hide a's limits.
  std::vector<char> restored(nlim + 1, 0);
  for (int i = 1; i <= npatt; ++i) {
    if (j.Sizes.Pattern_Flag[static_cast<std::size_t>(i - 1)] == 0) continue;
    for (int ph = 1; ph <= nph; ++ph) {
      const auto& limits = job::Phase(ph).Cell_Limits;
      codes::For_Each_Cell_Item(ph, i, [&](const codes::Refinable_Item& item) {
        const int p = item.Stored_Number();
        if (p < 1 || static_cast<std::size_t>(p) > nlim || limited[static_cast<std::size_t>(p)] == 0) return;
        if (restored[static_cast<std::size_t>(p)] != 0) return;
        const int slot = item.Address.Slot - job::phase_slot::kCellFirst;
        if (slot < 0 || static_cast<std::size_t>(slot) >= limits.size()) return;
        restored[static_cast<std::size_t>(p)] = 1;
        const auto m = static_cast<std::size_t>(slot);
        lower(static_cast<std::size_t>(p - 1)) = limits[m][0];
        upper(static_cast<std::size_t>(p - 1)) = limits[m][1];
      });
    }
  }
}

}  // namespace refine::control
