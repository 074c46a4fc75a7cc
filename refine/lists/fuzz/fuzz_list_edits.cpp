// Fuzz harness of the list edits: the input is a job shape (pattern count,
// phase count, atoms per phase) and a sequence of edits with the numbers a
// user might type, good or bad; the counts follow every edit that reports
// Done, as the editor changes them. Checked after every edit: no memory
// fault (ASan, UBSan), the dynamic arrays have a column per pattern (VAR,
// and Y after a resize, at least two), the memory total counts exactly the
// arrays held, and the counts fit the job's slots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/lists/lists_edit.h"

namespace {

using namespace refine;

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  int next() { return at < size ? data[at++] : -1; }
};

void check_job() {
  job::Job_Data& j = job::Job();
  const auto n = static_cast<std::size_t>(j.Sizes.NPATT);
  if (j.Arrays.FF.extent(1) != n || j.Arrays.TXV.extent(1) != n || j.Arrays.IWW.extent(1) != n) std::abort();
  // Y has one column per pattern as allocated, at least two after a resize.
  const std::size_t y = j.Arrays.Y.extent(1);
  if (y < n || y > std::max<std::size_t>(n, 2) || j.Arrays.VAR.extent(1) != std::max<std::size_t>(n, 2)) std::abort();
  if (j.Arrays.WGHT.extent(0) != n || j.Arrays.REFS.extent(2) != n) std::abort();
  std::int64_t held = 0;
  job::for_each_dynamic_array(j.Arrays,
                              [&](std::string_view, const auto& a) { held += a.allocated() ? a.bytes() : 0; });
  if (held != j.Allocated_Memory) std::abort();
  long atoms = 0;
  for (int k = 1; k <= j.Control.Nph; ++k) atoms += job::Phase(k).Nat;
  if (atoms > lists::Atom_Slots() || j.Control.Nph > lists::Phase_Slots() || j.Sizes.NPATT > lists::Pattern_Slots())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  job::Reset_Job();
  codes::Reset_Codes();
  job::Job_Data& j = job::Job();
  Input in{data, size};
  j.Sizes.NPATT = 1 + std::max(in.next(), 0) % 6;
  j.Sizes.MaxREFLX = 2;
  j.Sizes.MaxPOINT = 3;
  j.Sizes.MaxPARAM = 1;
  j.Sizes.MaxOVERL = 1;
  if (!job::Allocate_Dynamic_Arrays()) return 0;
  j.Control.Nph = std::max(in.next(), 0) % (lists::Phase_Slots() + 1);
  for (int k = 1; k <= j.Control.Nph; ++k) {
    job::Phase(k).Nat = std::max(in.next(), 0) % 60;
    job::Atom(k).Species = k % 3 == 0 ? "SASH" : "O";
  }
  // Counts the job holds must fit; the fuzzer may ask for more atoms.
  while (j.Control.Nph > 0) {
    long atoms = 0;
    for (int k = 1; k <= j.Control.Nph; ++k) atoms += job::Phase(k).Nat;
    if (atoms <= lists::Atom_Slots()) break;
    job::Phase(j.Control.Nph).Nat = 0;
  }
  for (int op = in.next(); op >= 0; op = in.next()) {
    const int raw = in.next();
    const int number = raw < 0 ? 1 : raw - 100;  // -100 .. 155: mostly bad numbers
    const int patterns = j.Sizes.NPATT, phases = j.Control.Nph;
    lists::Edit_Status s = lists::Edit_Status::Refused;
    switch (op % 6) {
      case 0: s = lists::Delete_Pattern(number % 8); break;
      case 1: s = lists::Copy_Pattern(number % 8); break;
      case 2: s = lists::Delete_Phase(number % 20); break;
      case 3: s = lists::Copy_Phase(number % 20); break;
      case 4:
        s = lists::Decrease_Patterns(number % 8);
        if (s == lists::Edit_Status::Done) --j.Sizes.NPATT;
        break;
      default:
        s = lists::Increase_Patterns();
        if (s == lists::Edit_Status::Done) ++j.Sizes.NPATT;
        break;
    }
    if (s == lists::Edit_Status::Done) {
      if (op % 6 == 0) j.Sizes.NPATT = std::max(patterns - 1, 0);
      if (op % 6 == 1) j.Sizes.NPATT = patterns + 1;
      if (op % 6 == 2) j.Control.Nph = std::max(phases - 1, 0);
      if (op % 6 == 3) j.Control.Nph = phases + 1;
    }
    check_job();
  }
  return 0;
}
