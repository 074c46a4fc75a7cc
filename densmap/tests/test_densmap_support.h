// Shared helpers of the density-map tests: a job read from an input text
// held in memory, with the listing captured, and the fixture folder.
#ifndef DENSMAP_TESTS_TEST_DENSMAP_SUPPORT_H
#define DENSMAP_TESTS_TEST_DENSMAP_SUPPORT_H

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "densmap/densmap.h"
#include "foundations/textio_units.h"
#include "patterns/maps/maps.h"
#include "platform/os/os_args.h"
#include "spacegroups/symmetry.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_resets.h"

namespace test_densmap_support {

inline const bool kResetsRegistered =
    tavelox::test_support::register_reset(&tavelox::textio::Reset_Units) &&
    tavelox::test_support::register_reset(&densmap::Reset_Densmap) &&
    tavelox::test_support::register_reset(&tavelox::maps::Reset_Maps) &&
    tavelox::test_support::register_reset(&tavelox::cell::Reset_Cell) &&
    tavelox::test_support::register_reset(&tavelox::atoms::Reset_Atoms) &&
    tavelox::test_support::register_reset(&tavelox::symmetry::Reset_Symmetry_State) &&
    tavelox::test_support::register_reset(&tavelox::structure_io::Reset_Structure_IO) &&
    tavelox::test_support::register_reset(&platform::os::Reset_Arguments);

inline std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// A fresh folder under the temporary directory, removed with all a test
// wrote there when it goes: hold it in a variable of its own while the
// test runs (const auto dir = scratch("name");), not in a copied path.
class Scratch_Folder : public std::filesystem::path {
 public:
  explicit Scratch_Folder(const std::string& name)
      : std::filesystem::path(std::filesystem::temp_directory_path() / ("densmap_test_" + name)) {
    std::filesystem::remove_all(*this);
    std::filesystem::create_directories(*this);
  }
  Scratch_Folder(const Scratch_Folder&) = delete;
  Scratch_Folder& operator=(const Scratch_Folder&) = delete;
  ~Scratch_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(*this, ec);
  }
};

inline Scratch_Folder scratch(const std::string& name) { return Scratch_Folder(name); }

inline void write_text_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the input text into a fresh job; returns what went to the listing.
inline std::string read_input(const std::string& text) {
  densmap::Init_Density_Map_Job();
  densmap::Density_Map_Job().Input_File = "job.inp";
  tavelox::textio::open_unit_text(densmap::kInputUnit, text);
  tavelox::textio::open_unit_capture(densmap::kListingUnit);
  densmap::Read_Density_Map_Input();
  return tavelox::textio::captured_text(densmap::kListingUnit);
}

// Reads the input text, then the reflection and atoms files; returns the listing.
inline std::string read_job(const std::string& text) {
  std::string listing = read_input(text);
  if (densmap::Density_Map_Job().Job_Error) return listing;
  tavelox::textio::open_unit_capture(densmap::kListingUnit);
  densmap::Read_Reflections_And_Atoms();
  return listing + tavelox::textio::captured_text(densmap::kListingUnit);
}

}  // namespace test_densmap_support

#endif
