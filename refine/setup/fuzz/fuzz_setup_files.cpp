// libFuzzer entry of the run set-up's readers of hand-written files: the
// first byte chooses the reader (.cor of both kinds, the shape file, a .bac
// background on a constant step or as x-y lines, an additional profile in
// both layouts, the variance table on 2theta or time of flight, the
// temperature file, the Laue histogram) and the second the pattern's point
// count; the rest is the file. Any crash, leak or undefined behaviour is a
// finding; the job, the set-up state, the units and the front end's record
// are reset between inputs. Runs in a folder of its own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/setup/setup_run.h"

namespace {

void enter_work_folder() {
  static bool done = false;
  if (done) return;
  done = true;
  const auto dir = std::filesystem::temp_directory_path() / ("fuzz_setup_files_" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::current_path(dir, ec);
}

void write(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace refine;
  if (size < 2) return 0;
  enter_work_folder();
  // Only what the readers touch is reset: the whole job is tens of megabytes.
  job::Reset_Run_Files();
  job::Reset_Front_End();
  tavelox::textio::Reset_Units();
  setup::Reset_Run_Setup();
  job::Job_Data& j = job::Job();
  j.Front_End.Run_Error_Flag = false;
  j.Front_End.Run_Error_Text.clear();
  job::Pattern(1) = job::Pattern_Control{};
  job::Resolution(1).Dtt1_i = 0.0f;
  j.Profiles.Numerical_Profile_Tables = {};
  for (int m = 1; m <= job::kGlobalPatternSlots; ++m) job::Global_Slot(1, m) = {};

  j.Files.Control_Code = "job";
  j.Files.Data_File_Names[0] = "run1";
  j.Files.Data_File_Extensions[0] = ".dat";
  const int npts = data[1] % 64;
  const int max_point = 64;
  j.Sizes.MaxPOINT = max_point;
  j.Sizes.NPATT = 1;
  j.Sizes.NPTS[0] = npts;
  for (auto* a : {&j.Arrays.TXV, &j.Arrays.Y, &j.Arrays.VAR, &j.Arrays.BK})
    a->assign({static_cast<std::size_t>(max_point), 1, 1}, 0, 1.0f);
  for (int i = 0; i < npts; ++i) j.Arrays.TXV(static_cast<std::size_t>(i), 0) = 5.0f + 0.5f * static_cast<float>(i);
  job::Pattern_Control& p = job::Pattern(1);
  p.Lambda1 = 1.54f;
  p.Dtt1_Eff = 5000.0f;
  const std::uint8_t* body = data + 2;
  const std::size_t n = size - 2;
  switch (data[0] % 12) {
    case 0:
    case 1:
      write("job.cor", body, n);
      p.Cor = 1 + data[0] % 2;
      if (setup::Read_Correction_File(1) && p.Cor == 2) setup::Apply_Intensity_Corrections(1);
      break;
    case 2:
      write("job.shp", body, n);
      setup::Read_Numerical_Profile(1);
      break;
    case 3:
    case 4:
      write("job.bac", body, n);
      p.Nba = 1;
      p.Const_Step = data[0] % 12 == 3 ? 1 : 0;
      setup::Starting_Background(1);
      break;
    case 5:
    case 6:
      write("prof.bac", body, n);
      p.MORE = 2;
      p.N_Back_Profiles = 1;
      p.Back_Profile_Codes[0] = "prof";
      p.INSTR = data[0] % 12 == 5 ? 10 : 0;
      if (setup::Read_Additional_Background_Profiles(1)) setup::Starting_Background(1);
      break;
    case 7:
    case 8:
      write("run1.wgt", body, n);
      p.Uni = data[0] % 12 == 7 ? 0 : 1;
      setup::Apply_Variance_Correction_File(1, npts);
      break;
    case 9:
      write("temps.txt", body, n);
      setup::Run_State().Temperature_File_Given = true;
      setup::Run_State().Temperature_File = "temps.txt";
      setup::Read_Sample_Temperature(1);
      break;
    default:
      write("spec.his", body, n);
      p.Histogram_File = "spec.his";
      setup::Read_Laue_Histogram(1);
      break;
  }
  tavelox::textio::Reset_Units();
  return 0;
}
