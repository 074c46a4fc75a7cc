// libFuzzer harness of the instrumental resolution file: the first byte
// chooses the kind of section (constant wavelength, tables of three and of
// five columns, the two time-of-flight kinds), the rest is the file, read for
// pattern 1. Every input must end in a read section or a run error, never in
// a crash; a section read holds finite values and a row count within the
// table.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_resolution.h"
#include "refine/job/job_run_files.h"

namespace {

struct Kind {
  int res;
  int uni;
};
constexpr std::array<Kind, 5> kKinds{{{1, 0}, {4, 0}, {8, 0}, {5, 1}, {6, 1}}};

void check_finite(float v) {
  if (!std::isfinite(v)) std::abort();
}

void check_section(const refine::job::Resolution_Tables& r, const refine::job::Pattern_Control& p) {
  if (r.Row_Count < 0 || r.Row_Count > refine::job::kMaxResolutionRows) std::abort();
  for (const auto& row : r.Rows)
    for (float v : row) check_finite(v);
  for (int i = 0; i < r.Row_Count; ++i) {
    const auto& t = r.Table[static_cast<std::size_t>(i)];
    for (float v : {t.X, t.A, t.B, t.S_L, t.D_L, t.Alpha, t.Beta, t.Shift}) check_finite(v);
  }
  for (float v : {r.Zero_i, r.Dtt1_i, r.Dtt2_i, r.TwoThetaBank, r.Zerot_i, r.Dtt1t_i, r.Dtt2t_i, r.xcross_i,
                  r.wcross_i, r.Sig2_i, r.Sig1_i, r.Sig0_i, r.Gamma2_i, r.Gamma1_i, r.Gamma0_i, r.Alpha0_i, r.Beta0_i,
                  r.Alpha1_i, r.Beta1_i, r.Alpha0t_i, r.Beta0t_i, r.Alpha1t_i, r.Beta1t_i, r.Tof_Range_Low,
                  r.Tof_Range_High, p.Lambda1, p.Lambda2, p.Thmin, p.Step, p.Thmax, p.Cthm, p.Rpolarz})
    check_finite(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Kind& k = kKinds[data[0] % kKinds.size()];
  const std::string path =
      std::filesystem::temp_directory_path().string() + "/fuzz_resolution_file_" + std::to_string(::getpid()) + ".irf";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  refine::job::Reset_Resolution_Reader();
  refine::job::Reset_Run_Files();
  refine::job::Reset_Front_End();
  refine::job::Job_Data& j = refine::job::Job();
  j.Front_End.Run_Error_Flag = false;
  j.Front_End.Run_Error_Text = "";
  j.Sizes.NPATT = 1;
  j.Control.Nph = 1;
  refine::job::Pattern(1) = refine::job::Pattern_Control{};
  refine::job::Resolution(1) = refine::job::Resolution_Tables{};
  refine::job::Pattern(1).Res = k.res;
  refine::job::Pattern(1).Uni = k.uni;
  j.Files.Resolution_File_Names[0] = path;
  refine::job::Read_Resolution_File(1);
  if (!j.Front_End.Run_Error_Flag) check_section(refine::job::Resolution(1), refine::job::Pattern(1));
  refine::job::Reset_Resolution_Reader();
  ::unlink(path.c_str());
  return 0;
}
