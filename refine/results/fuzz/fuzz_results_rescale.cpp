// Fuzz harness of the Ins = -11 rescaling: the first two bytes give the
// pattern's point count (1..512) and the rest is the data file's text. The
// rescaling must read at most the pattern's points, leave YC unchanged when
// it refuses the file, and never write past the pattern's column.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results_final.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace refine;
  if (size < 2) return 0;
  const int np = 1 + ((data[0] | (data[1] << 8)) % 512);
  static bool ready = false;
  if (!ready) {
    job::Reset_Job();
    ready = true;
  }
  auto& j = job::Job();
  j.Sizes.NPATT = 1;
  j.Sizes.NPTS[0] = np;
  auto& a = j.Arrays;
  // One row more than the pattern: a write past its points shows there.
  const auto rows = static_cast<std::size_t>(np + 1);
  for (auto* arr : {&a.TXV, &a.Y, &a.VAR, &a.YC}) arr->assign({rows, 1, 1}, 0, 1.0f);
  a.YC(static_cast<std::size_t>(np)) = 7.0f;
  a.Y(static_cast<std::size_t>(np)) = 7.0f;
  a.VAR(static_cast<std::size_t>(np)) = 7.0f;
  std::vector<float> before(a.YC.data(), a.YC.data() + rows);
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const bool ok = results::Rescale_From_Data_Text(1, text, "fuzz.dat");
  if (a.YC(static_cast<std::size_t>(np)) != 7.0f || a.Y(static_cast<std::size_t>(np)) != 7.0f ||
      a.VAR(static_cast<std::size_t>(np)) != 7.0f)
    std::abort();
  if (!ok)
    for (std::size_t i = 0; i < rows; ++i)
      if (!(a.YC(i) == before[i])) std::abort();
  tavelox::textio::close_unit(job::kDataUnit);
  job::recording_front_end().clear();
  return 0;
}
