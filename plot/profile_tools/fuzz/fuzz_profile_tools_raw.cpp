// libFuzzer entry of Read_NBZ_Raw_Data: the input is the raw-data file, read
// for 5 detectors (with efficiencies applied on odd first bytes) into an
// empty table, which is emptied again after each run.
#include "profile_tools/fuzz/fuzz_profile_tools_input.h"
#include "profile_tools/readers/profile_tools_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plot::profile_tools;
  const std::string name = fuzz::input_file(data, size, "in.nq1");
  Correct_Raw_Efficiency() = size > 0 && (data[0] & 1) != 0;
  constexpr int kDetectors = 5;
  int nper = 0;
  bool error = false;
  std::string message(200, ' ');
  Read_NBZ_Raw_Data(name, kDetectors, nper, error, message);
  if (error && (nper != 0 || tavelox::textio::is_blank(message))) __builtin_trap();
  if (!error) {
    if (nper != kDetectors) __builtin_trap();
    for (int s = 1; s <= nper; ++s) {
      const Diffraction_Pattern_Type& m = Profile_Table().Mono(s);
      if (m.X.size() != static_cast<std::size_t>(m.Npts) || m.Y.size() != m.X.size()) __builtin_trap();
    }
  }
  Profile_Table().nperfiles = nper;
  Empty_Profile_Table();
  return 0;
}
