// libFuzzer entry of the observation readers: the input is written to a file
// read as an .int file, as a plain reflection file and as a grouped file, then
// cut at a resolution and scored by the structure-factor costs' listings; any
// crash or undefined behaviour is a finding. The module is reset per input.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "optimise/cost/cost.h"
#include "spacegroups/symmetry_build.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox;
  static const symmetry::SpaceGroup_Type group = [] {
    symmetry::SpaceGroup_Type g;
    symmetry::Set_SpaceGroup("P 1 21/c 1", g);
    return g;
  }();
  static const cell::Cell_Type cell = [] {
    cell::Cell_Type c;
    cell::Set_Unit_Cell({5.1f, 6.3f, 7.7f}, {90.0f, 103.5f, 90.0f}, c);
    return c;
  }();
  const std::string base =
      std::filesystem::temp_directory_path().string() + "/fuzz_cost_obs_" + std::to_string(getpid());
  for (const char* ext : {".int", ".hkl", ".INT"}) {
    const std::string name = base + ext;
    {
      std::ofstream out(name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    cost::Reset_Cost();
    reflections::Reflection_List_Type reflex;
    cost::Read_Reflection_Observations(name, cell, group, true, reflex);
    std::ostringstream sink;
    cost::Write_Reflection_List(sink, reflex);
    cost::Apply_Resolution_Cut(1.5f, false, reflex, &sink);
    cost::Read_Grouped_Observations(name, cell, group, true, cost::Observed_Groups, reflex);
    cost::Write_Observation_List(sink, cost::Observed_Groups, reflex);
    float term = 0.0f;
    cost::FoFc_Powder_Cost(reflex, term);
    cost::Apply_Resolution_Cut(2.0f, true, reflex, &sink);
    std::remove(name.c_str());
  }
  return 0;
}
