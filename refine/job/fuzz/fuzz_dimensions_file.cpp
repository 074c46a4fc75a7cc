// libFuzzer harness of the dimensions file: the input is the file, read from
// the harness's own folder. Every input must end in four dimensions of at
// least 1 (read or standard) with the file closed, never in a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool in_own_folder = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("fuzz_dimensions_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::os::set_env("ZENTHROP", std::nullopt);
    return platform::os::change_directory(dir.string());
  }();
  if (!in_own_folder) return 0;
  {
    std::ofstream out("zenthrop.dim", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  refine::job::Reset_Front_End();
  refine::job::Job().Sizes = refine::job::Run_Sizes{};
  refine::job::Read_Dimensions_File();
  const refine::job::Run_Sizes& s = refine::job::Job().Sizes;
  if (s.MaxPOINT < 1 || s.MaxREFLX < 1 || s.MaxPARAM < 1 || s.MaxOVERL < 1) std::abort();
  if (tavelox::textio::unit_is_open(refine::job::kDimensionsUnit)) std::abort();
  return 0;
}
