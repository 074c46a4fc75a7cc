// Fuzz harness of the buffer-file loader: the input is the buffer file, in a
// scratch folder that holds a few small pattern files its lines may name; its
// first byte picks the data format. Any input loads its readable entries and
// reports the others; the table never holds more than its 2000 entries and
// every loaded entry is a data file of that folder or of a named one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace sh = plot::shell;

const fs::path& folder() {
  static const fs::path d = [] {
    fs::path p = fs::temp_directory_path() / ("fuzz_buffer_file_" + std::to_string(::getpid()));
    fs::create_directories(p);
    std::ofstream(p / "a.dat") << "t\n10 0.5 15\n1 2 3 4 5 6 7 8 9 10 11\n";
    std::ofstream(p / "b.xy") << "10 5 1\n11 6 1\n12 7 1\n";
    std::ofstream(p / "c.xys") << "XYDATA\nTITLE: c\n!\n!\n!\n!\n1 2 1\n2 3 1\n";
    return p;
  }();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ui::HeadlessBackend kit;
  static ui::ScopedBackend use(kit);
  static const bool ready = [] {
    sh::Program().OS_Code = "LINU";
    sh::Program().Dir_Separator = '/';
    sh::Install_Shell_Switches();
    sh::Install_Program_Resources();
    sh::Set_Default_Preferences();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const fs::path buffer = folder() / "in.buf";
  {
    std::ofstream out(buffer, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  sh::Reset_Loaded_Profiles();
  kit.reset();
  const int format = data[0] % 14 + 1;
  sh::Files().Data_Format_Code = format;
  kit.push_dialog_answer({sh::kDialogDataFormat, {}, ui::kButtonOk});
  sh::Load_Buffer_File(buffer.string());
  const pt::Profile_Table_Type& t = pt::Profile_Table();
  if (t.nperfiles < 0 || t.nperfiles > pt::kMaxProfiles) std::abort();
  for (int k = 1; k <= t.nperfiles; ++k)
    if (pt::Profile_Table().Prf(k).Kind.trimmed() != "DATA") std::abort();
  ui::Reset_Widgets();
  return 0;
}
