// Fuzz harness of the visualiser's input reader: the input is split at the
// first line "@@" into an input file and a file it may name (reflections,
// observed reflections, angles or planes: all names point at it).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "visualiser/visualiser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavelox::visualiser;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto cut = text.find("\n@@\n");
  const std::string input = text.substr(0, cut);
  const std::string other = cut == std::string::npos ? std::string() : text.substr(cut + 4);
  const auto dir = std::filesystem::temp_directory_path();
  const std::string in_name = (dir / "fuzz_visualiser_input.tvl").string();
  std::ofstream(dir / "fuzz_visualiser_data.txt", std::ios::binary) << other;
  std::ofstream(in_name, std::ios::binary) << input;
  Reset_Visualiser();
  Visualiser_Job().Input_File = in_name;
  Read_Visualiser_Input();
  auto& job = Visualiser_Job();
  if (!job.Read_Error && job.D_Min > 0.2f) {
    if (job.ED_Planes_Loaded)
      ED_Plane_Nodes(ED_Planes().Plane, ED_Planes().Num_Planes, job.D_Min);
    else if (job.Angles_Loaded)
      Angles_To_Spots();
    if (Spots().Num_Spots < 300) {
      bool found = false;
      Determine_Cell_From_Spots(found);
    }
  }
  return 0;
}
