// Fuzz harness of the visualiser's input reader: the input is split at the
// first line "@@" into an input file and a file it may name (reflections,
// observed reflections, angles or planes: all names point at it).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
  // A small D_MIN asks for millions of reflections, gigabytes past the
  // harness's memory limit (the load's refusal when the memory is not there
  // is tested on its own): such inputs are passed over.
  for (std::size_t at = 0; at < input.size();) {
    std::size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(at, end - at);
    at = end + 1;
    line.erase(0, line.find_first_not_of(" \t"));
    for (char& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const char* key : {"d_min", "dmin"}) {
      const std::size_t n = std::char_traits<char>::length(key);
      if (line.compare(0, n, key) != 0) continue;
      const double d = std::strtod(line.c_str() + n, nullptr);
      if (d > 0.0 && d < 0.2) return 0;
    }
  }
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
