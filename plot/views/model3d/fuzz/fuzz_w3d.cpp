// Model files from arbitrary bytes: a message naming file and line, or a
// mesh whose facets name only its own vertices and materials.
#include <cstdint>
#include <string>
#include <string_view>

#include "plot/views/model3d/model3d.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace m3 = plot::views::model3d;
  m3::Model3D_Mesh mesh;
  std::string message;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (m3::Parse_W3D(text, "fuzz.w3d", mesh, message)) {
    for (std::size_t f = 0; f < mesh.facets.size(); ++f) {
      for (int v : mesh.facets[f])
        if (v < 1 || static_cast<std::size_t>(v) > mesh.x.size()) __builtin_trap();
      if (mesh.facet_material[f] < 1 || static_cast<std::size_t>(mesh.facet_material[f]) > mesh.materials.size())
        __builtin_trap();
    }
  }
  return 0;
}
