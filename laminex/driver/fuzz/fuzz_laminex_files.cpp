// libFuzzer harness of the files the run of the stacking-fault program reads
// beside its input file: the first byte chooses the reader, the rest is the
// file. 0: a background pattern file of 40 points with a reflection file
// (the text after a line "%%" is the reflection file); 1: viewer commands,
// one per line, written as the stacked crystal of a two-layer job. Any input
// must end in a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundations/textio_units.h"
#include "laminex/driver/laminex_driver.h"

namespace {

void write_file(const std::filesystem::path& p, const std::string& text) {
  std::FILE* f = std::fopen(p.string().c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

const char* kJob =
    "TITLE\n fuzz\nINSTRUMENTAL\nRADIATION X-RAY\nWAVELENGTH 1.5406\nPSEUDO-VOIGT 0.1 -0.036 0.009 0.0 3000 3000\n"
    "0 0 0 0 0 0\nSTRUCTURAL\nCELL 2.9 2.9 4.8 120\n0 0 0 0\nSYMM -1\nNLAYERS 2\nLWIDTH INFINITE\nLAYER 1\n"
    "LSYM NONE\nATOM Fe 1 0 0 0 0.5 1\n0 0 0 0 0\nLAYER 2\nLSYM CENTROSYMMETRIC\nATOM O 1 1/3 2/3 0.2 0.8 1\n"
    "0 0 0 0 0\nSTACKING\nRECURSIVE\nINFINITE\nTRANSITIONS\nLT 0.5 0 0 1\n0 0 0 0\nLT 0.5 1/3 2/3 1/2\n0 0 0 0\n"
    "LT 0.6 2/3 1/3 1/2\n0 0 0 0\nLT 0.4 0 0 1\n0 0 0 0\nCALCULATION\nSIMULATION\nPOWDER 20 30 0.05\n"
    "REPLACE_FILES\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("fuzz_laminex_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  if (size < 1) return 0;
  const int mode = data[0] % 2;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> console;
  laminex::Reset_Driver();
  laminex::Set_Console_Capture(&console);
  auto& st = laminex::Laminex_State();
  if (mode == 0) {
    const std::size_t split = text.find("\n%%\n");
    write_file(dir / "b.dat", text.substr(0, split));
    write_file(dir / "b.hkl", split == std::string::npos ? std::string() : text.substr(split + 4));
    laminex::Reset_Job_Record();
    st.job.n_bgr_patterns = 1;
    st.job.bgr_pattern_file[0] = (dir / "b.dat").string();
    st.job.bgr_hkl_file[0] = (dir / "b.hkl").string();
    laminex::Driver().pattern.Npts = 40;
    (void)laminex::Read_Background_Patterns();
  } else {
    const std::string job = (dir / "job.flts").string();
    write_file(job, kJob);
    if (laminex::Read_Input_File(job)) {
      laminex::Copy_Job_To_Calculation(st.job);
      laminex::Scale_Atom_Positions();
      std::istringstream in(text);
      std::string line;
      st.calc.qvb_commands.clear();
      while (std::getline(in, line) && st.calc.qvb_commands.size() < 40)
        st.calc.qvb_commands.push_back(line.substr(0, 180));
      laminex::Driver().file_code = (dir / "job").string();
      if (tavelox::textio::open_unit(laminex::kQvbUnit, (dir / "job.qvb").string(), tavelox::textio::OpenMode::Write) ==
          0) {
        (void)laminex::Write_Stacked_Crystal(laminex::kQvbUnit);
        tavelox::textio::close_unit(laminex::kQvbUnit);
      }
    }
  }
  laminex::Reset_Driver();
  return 0;
}
