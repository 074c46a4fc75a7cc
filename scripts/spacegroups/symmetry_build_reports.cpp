// Writes library/spacegroups/tests/data/symmetry/build/reports.tsv: for every
// information-table entry built by its Hermann-Mauguin symbol and by its Hall
// symbol, and for every Hall setting of build/groups.tsv built by its Hall
// symbol and from its full operator list (GEN, cctbx order), the 64-bit
// FNV-1a hashes of the full report (Write_SpaceGroup_Info) and of the binary
// block, and the multiplicity. The tests rebuild every group and compare, so
// a faster build is shown to give the very same records.
// Build and run from the repository root with a configured build directory B:
//   g++ -std=c++20 -O2 -Ilibrary -I. scripts/spacegroups/symmetry_build_reports.cpp \
//       $(ls B/library/spacegroups/*.a B/library/foundations/*.a B/platform/*/*.a) (twice) -o /tmp/reports
//   /tmp/reports > library/spacegroups/tests/data/symmetry/build/reports.tsv
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

std::uint64_t fnv1a(const void* data, std::size_t n) {
  std::uint64_t h = 1469598103934665603ULL;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ULL;
  }
  return h;
}

std::string row(const std::string& key, const std::string& path, const SpaceGroup_Type& spg) {
  textio::open_unit_capture(6);
  Write_SpaceGroup_Info(spg, std::nullopt, true);
  const std::string report = textio::captured_text(6);
  textio::close_unit(6);
  std::vector<std::uint8_t> block;
  Write_SpaceGroup_Binary(spg, block);
  char buf[64];
  std::string out = key + "\t" + path + "\t";
  std::snprintf(buf, sizeof buf, "%016llx\t%016llx\t%d", static_cast<unsigned long long>(fnv1a(report.data(), report.size())),
                static_cast<unsigned long long>(fnv1a(block.data(), block.size())), spg.Multiplicity);
  return out + buf;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string f;
  while (std::getline(ss, f, sep)) out.push_back(f);
  return out;
}

}  // namespace

int main() {
  std::cout << "# Reports and binary blocks of built groups: FNV-1a 64-bit hashes of the full\n"
               "# Write_SpaceGroup_Info text and of the Write_SpaceGroup_Binary block, and the\n"
               "# multiplicity; written by scripts/spacegroups/symmetry_build_reports.cpp with\n"
               "# the build before the space-group speed work. path: hm (Set_SpaceGroup of the\n"
               "# entry's symbol), hall (mode HAL), gen (the reference operator list, mode GEN).\n";
  std::cout << "key\tpath\treport\tblock\tmultiplicity\n";
  spgtables::Set_SpaceGroup_Table();
  const auto table = spgtables::SpaceGroup_Info_Table;
  for (std::size_t e = 0; e < table.size(); ++e) {
    SpaceGroup_Type spg;
    Set_SpaceGroup(table[e].HM.trimmed(), spg);
    std::cout << row(std::to_string(e + 1), "hm", spg) << "\n";
    Set_SpaceGroup(table[e].Hall.trimmed(), spg, "HAL");
    std::cout << row(std::to_string(e + 1), "hall", spg) << "\n";
  }
  std::ifstream in("library/spacegroups/tests/data/symmetry/build/groups.tsv");
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    const auto f = split(line, '\t');
    SpaceGroup_Type spg;
    Set_SpaceGroup(f[0], spg, "HAL");
    std::cout << row(f[0], "hall", spg) << "\n";
    std::vector<std::string> texts;
    for (const auto& op : split(f[9], ';')) {
      const auto v = split(op, ' ');
      Symmetry_Op_Type o;
      for (std::size_t k = 0; k < 9; ++k) o.Rot[k / 3][k % 3] = std::stoi(v[k]);
      for (std::size_t k = 0; k < 3; ++k) o.Trans[k] = static_cast<float>(std::stoi(v[9 + k])) / 24.0f;
      texts.push_back(Symmetry_Op_Text_I(o));
    }
    Set_SpaceGroup("", spg, texts, static_cast<int>(texts.size()), "GEN");
    std::cout << row(f[0], "gen", spg) << "\n";
  }
  return 0;
}
