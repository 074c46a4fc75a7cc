// Writes the digests of the cell and reflections results that the speed work
// must leave unchanged (library/crystal/tests/test_cell_identity.h and
// test_reflections_identity.h define the cases). Built once against the
// library before that work and run:
//   g++ -std=c++20 -O2 -Ilibrary -Ilibrary/crystal/tests scripts/crystal/speed_identity_fixtures.cpp \
//       <build>/library/crystal/libtavelox_reflections.a ... (the static libraries it needs)
//   ./a.out cell > library/crystal/tests/data/cell/cell_identity.tsv
//   ./a.out reflections > library/crystal/tests/data/reflections/refl_identity.tsv
#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <vector>

#include "test_cell_identity.h"
#include "test_reflections_identity.h"

int main(int argc, char** argv) {
  namespace ci = tavelox::cell::identity;
  namespace ri = tavelox::reflections::identity;
  const std::string_view what = argc > 1 ? argv[1] : "";
  if (what == "cell") {
    std::printf("# FNV-1a digests of 100 cases each from the first one, written by the build before the speed work\n");
    std::printf("kind\tfirst\tdigest\n");
    const auto cells = ci::sweep_cells();
    for (int first = 0; first < ci::kCases; first += ci::kBlock)
      std::printf("record\t%d\t%016" PRIx64 "\n", first, ci::record_digest(cells, first));
    for (int first = 0; first < ci::kCases; first += ci::kBlock)
      std::printf("niggli\t%d\t%016" PRIx64 "\n", first, ci::niggli_digest(cells, first));
    return 0;
  }
  if (what == "reflections") {
    std::printf("# FNV-1a digest of each list, written by the build before the speed work\n");
    std::printf("group\tlist\tcount\tdigest\n");
    std::vector<tavelox::reflections::Hkl_Entry_Type> out(400000);
    for (int n = 1; n <= 230; ++n) {
      for (int k = 0; k < 4; ++k) {
        const auto kind = static_cast<ri::List_Kind>(k);
        if (kind == ri::List_Kind::Full && !ri::lists_full_sphere(n)) continue;
        int count = 0;
        const std::uint64_t digest = ri::list_digest(n, kind, out, count);
        std::printf("%d\t%s\t%d\t%016" PRIx64 "\n", n, ri::kListNames[static_cast<std::size_t>(k)], count, digest);
      }
    }
    return 0;
  }
  std::fprintf(stderr, "usage: speed_identity_fixtures cell|reflections\n");
  return 1;
}
