// Shared helpers of the map-display tests: the resets, a scratch folder that
// is also the working folder, the reference file of the sections, and a map
// record filled from an array.
#ifndef DENSMAP_WINDOW_TESTS_SUPPORT_H
#define DENSMAP_WINDOW_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "densmap/densmap.h"
#include "densmap/window/densmap_window.h"
#include "foundations/textio_units.h"
#include "patterns/maps/maps.h"
#include "platform/os/os_process.h"
#include "spacegroups/symmetry.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_resets.h"
#include "testing/test_support_temp_folder.h"

namespace densmap_window_test {

// Inline gives a single variable however many test units include this header, so the chain runs
// once, during static initialisation. A registration that returns false cuts the && chain, and the
// resets after it are not registered.
inline const bool kResetsRegistered =
    tavelox::test_support::register_reset(&tavelox::textio::Reset_Units) &&
    tavelox::test_support::register_reset(&densmap::Reset_Densmap) &&
    tavelox::test_support::register_reset(&densmap::window::Reset_Densmap_Window) &&
    tavelox::test_support::register_reset(&tavelox::maps::Reset_Maps) &&
    tavelox::test_support::register_reset(&tavelox::cell::Reset_Cell) &&
    tavelox::test_support::register_reset(&tavelox::atoms::Reset_Atoms) &&
    tavelox::test_support::register_reset(&tavelox::symmetry::Reset_Symmetry_State) &&
    tavelox::test_support::register_reset(&tavelox::structure_io::Reset_Structure_IO) &&
    tavelox::test_support::register_reset(&platform::os::Reset_Process_Runner);

namespace fs = std::filesystem;

// Each test works in a fresh folder of its own, the program's current one.
class Window_Folder_Test : public ::testing::Test {
 protected:
  // The old working folder is noted before the change so that TearDown can return to it. Clearing
  // dir_ first removes what an aborted run of the same test left behind.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // A parameterised test has a slash in its name, which would otherwise add a folder level:
    // "Sums/0" becomes "Sums_0".
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("gdensmap_test_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  // The working folder moves back first, because some platforms refuse to delete the current one.
  // The error_code form keeps a failed removal from throwing.
  void TearDown() override {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_, old_;
};

inline void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}
// Bytes come back unchanged, line ends included. A file that cannot be opened reads as an empty
// string.
inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// A final newline adds no empty entry, but blank lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The blocks of section_reference.txt by their heading word.
struct Reference_Block {
  std::vector<std::string> heading;
  std::vector<double> values;
};
inline const std::map<std::string, Reference_Block>& reference() {
  // The file is parsed at the first call and shared by all later ones. If it cannot be opened the
  // map stays empty, and the at() in reference_density throws.
  static const std::map<std::string, Reference_Block> blocks = [] {
    std::map<std::string, Reference_Block> out;
    std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/section_reference.txt");
    std::string line;
    // Null until a heading is met, so the first numbers must follow one. The pointer survives
    // later insertions because std::map never moves its nodes.
    Reference_Block* cur = nullptr;
    while (std::getline(in, line)) {
      if (line.rfind("# ", 0) == 0) {
        std::istringstream w(line.substr(2));
        std::string word;
        std::vector<std::string> words;
        while (w >> word) words.push_back(word);
        // "# density 4 4" is filed under "density" with all three words as its heading. A repeated
        // first word replaces the heading but appends to the same values.
        cur = &out[words.at(0)];
        cur->heading = words;
        continue;
      }
      std::istringstream w(line);
      double v = 0;
      while (w >> v) cur->values.push_back(v);
    }
    return out;
  }();
  return blocks;
}

// The map record of a grid and a cell (whole-cell limits, display grid built).
inline void set_map(const std::vector<float>& rho, int nx, int ny, int nz, const tavelox::Vec3<float>& lengths,
                    const tavelox::Vec3<float>& angles) {
  auto& m = densmap::window::Density_Map_Data();
  tavelox::cell::Set_Unit_Cell(lengths, angles, m.Cell);
  m.Map_Grid = {nx, ny, nz};
  m.Density = rho;
  m.Map_Limits = {0, 1, 0, 1, 0, 1};
  // Steps are fractions of the cell edge, so nx = 4 gives 0.25; the three counts must not be zero.
  m.Map_Steps = {1.0f / static_cast<float>(nx), 1.0f / static_cast<float>(ny), 1.0f / static_cast<float>(nz)};
  // This takes no arguments, so the record has to be filled before the call.
  densmap::window::Build_Display_Grid();
}

inline std::vector<float> reference_density() {
  const auto& b = reference().at("density").values;
  return std::vector<float>(b.begin(), b.end());
}

}  // namespace densmap_window_test

#endif
