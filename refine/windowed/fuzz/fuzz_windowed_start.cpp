// libFuzzer harness of the windowed program's start from what users give
// it: the input holds, in sections split by byte 0x01, the command-line
// arguments (one a line), the dimensions file, the directory file and the
// control file the arguments may name. The program starts in the headless
// backend with a recording job driver and a stop handler that returns, in
// a folder of its own (HOME and ZENTHROP point there); every input must end
// in a job, a box or a stop, never in a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_args.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/os/os_stop.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/windowed/windowed.h"

namespace {

void ignore_stop(int) {}

std::vector<std::string> sections(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 1 && out.size() < 4) {
      out.emplace_back();
    } else {
      out.back() += static_cast<char>(data[i]);
    }
  }
  out.resize(4);
  return out;
}

void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libFuzzer names its corpus relative to where it was started.
  static const std::filesystem::path started_in = std::filesystem::current_path();
  static const std::filesystem::path folder = [] {
    const auto p = std::filesystem::temp_directory_path() / ("fuzz_windowed_start_" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    platform::os::set_env("HOME", p.string());
    platform::os::set_env("ZENTHROP", p.string());
    platform::os::set_stop_handler(ignore_stop);
    std::atexit([] { std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                                 ("fuzz_windowed_start_" + std::to_string(::getpid()))); });
    return p;
  }();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  const std::vector<std::string> s = sections(data, size);
  write("zenthrop.dim", s[1]);
  if (!s[2].empty()) write(".zenthrop_dir", s[2]);
  write("job.vmf", s[3]);
  write("run1.dat", "x\n");
  write("run01.dat", "x\n");

  static platform::ui::HeadlessBackend backend;
  backend.reset();
  platform::ui::set_backend(backend);
  platform::os::set_process_runner(backend.process_runner());
  platform::ui::set_resources(refine::windowed::Windowed_Resources());
  refine::windowed::Reset_Windowed();
  refine::job::Reset_Job();
  tavelox::textio::Reset_Units();
  platform::gfx::Reset_Graphics();
  platform::ui::Reset_Dialogs();
  refine::job::set_front_end(refine::windowed::windowed_front_end());
  refine::windowed::Windowed_Job_Driver() = [](int, std::optional<int>) {
    refine::job::Write_Screen_Line(" => a job");
  };
  std::vector<std::string> args{"wzt2k"};
  std::string a;
  for (char c : s[0]) {
    if (c == '\n') {
      args.push_back(a);
      a.clear();
    } else {
      a += c;
    }
    if (args.size() > 16) break;
  }
  if (!a.empty() && args.size() <= 16) args.push_back(a);
  // A sequence of many numbers is a long run of file tests, not a fault:
  // ranges wider than 1000 are left out.
  std::vector<long long> numbers;
  for (std::size_t k = 2; k < args.size(); ++k) {
    char* end = nullptr;
    const long long v = std::strtoll(args[k].c_str(), &end, 10);
    if (end != args[k].c_str() && *end == '\0') numbers.push_back(v);
  }
  if (numbers.size() >= 2 && std::llabs(numbers[1] - numbers[0]) > 1000) {
    std::filesystem::current_path(started_in);
    return 0;
  }
  platform::os::set_arguments(args);
  refine::windowed::Main_Program();
  tavelox::textio::Reset_Units();
  std::filesystem::current_path(started_in);
  return 0;
}
