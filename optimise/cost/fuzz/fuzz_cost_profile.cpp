// libFuzzer entry of the profile-intensity reader: the input is written to an
// .spr file, read, scored against a fixed list of calculated structure factors
// in both forms and written as a profile file; any crash or undefined
// behaviour is a finding. The module is reset per input.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "optimise/cost/cost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox;
  const std::string base =
      std::filesystem::temp_directory_path().string() + "/fuzz_cost_spr_" + std::to_string(getpid());
  const std::string name = base + ".spr";
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  cost::Reset_Cost();
  cost::Read_Profile_Intensities(name);
  reflections::Reflection_List_Type reflex;
  reflex.NRef = 20;
  reflex.Ref.resize(20);
  for (int i = 0; i < 20; ++i) reflex.Ref[static_cast<std::size_t>(i)].Fc = 1.0f + static_cast<float>(i);
  float term = 0.0f;
  cost::Profile_Cost(reflex, term);
  cost::Profile_Data.Profile_Weighting = true;
  for (int mode = 0; mode < 3; ++mode) {
    cost::Profile_Data.Variance_Mode = mode;
    cost::Profile_Cost(reflex, term);
  }
  cost::Write_Profile_File(base, reflex, {}, 1.54f);
  std::remove(name.c_str());
  std::remove((base + ".prf").c_str());
  return 0;
}
