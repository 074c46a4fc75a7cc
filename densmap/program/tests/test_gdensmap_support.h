// Shared helpers of gdensmap's tests: the resets of every module the program
// touches, a fresh working folder per test, the headless kit installed, and
// input data filled from a compact table.
#ifndef DENSMAP_PROGRAM_TESTS_SUPPORT_H
#define DENSMAP_PROGRAM_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "densmap/densmap.h"
#include "densmap/program/gdensmap_program.h"
#include "densmap/window/densmap_window.h"
#include "foundations/textio_units.h"
#include "patterns/maps/maps.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_temp_folder.h"

namespace gdensmap_test {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace w = densmap::window;
namespace prog = densmap::program;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}
inline std::string golden_path(const std::string& name) { return std::string(GDENSMAP_GOLDEN) + "/" + name; }

// Each test runs in a fresh folder of its own (the current one) with every
// module at its start and the headless kit as the backend.
class Gdensmap_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset_Resources();
    ui::Reset_Dialogs();
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Backend();
    platform::os::Reset_Process_Runner();
    tavelox::textio::Reset_Units();
    densmap::Reset_Densmap();
    prog::Reset_Gdensmap();
    // A fixed day for the status bar's date (transcripts compare it).
    prog::Set_Date_Source([] { return prog::Calendar_Date{7, 3, 2026}; });
    tavelox::maps::Reset_Maps();
    tavelox::cell::Reset_Cell();
    tavelox::atoms::Reset_Atoms();
    tavelox::symmetry::Reset_Symmetry_State();
    tavelox::structure_io::Reset_Structure_IO();
    tavelox::spgtables::Free_SpaceGroup_Table();
    std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("gdensmap_prog_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    w::Program_State().Fourier_Program = FOURIER_PROGRAM;
    // The settings and the remembered folder go to the test's own home.
    const char* home = std::getenv("HOME");
    old_home_ = home != nullptr ? home : "";
    ::setenv("HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("HOME", old_home_.c_str(), 1);
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    prog::Reset_Gdensmap();
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Backend();
  }
  fs::path dir_, old_;
  std::string old_home_;
};

struct Atom_Row {
  const char* label;
  float x, y, z, occ, b;
};

inline void set_atoms(const std::vector<Atom_Row>& rows) {
  tavelox::atoms::Atom_List_Type& list = w::Density_Map_Data().Atoms;
  list.Atom.assign(rows.size(), tavelox::atoms::Atom_Type{});
  list.Num_Atoms = static_cast<int>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    tavelox::atoms::Atom_Type& a = list.Atom[i];
    tavelox::atoms::Init_Atom_Record(a);
    a.Lab = rows[i].label;
    a.X = {rows[i].x, rows[i].y, rows[i].z};
    a.Occ = rows[i].occ;
    a.Biso = rows[i].b;
  }
}

// The input data of the centric P 1 21/c 1 test map, with its reflection file.
inline void centric_data() {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  m.Map_Title = "Centric test map";
  m.Cell.Cell_Lengths = {7.1f, 8.3f, 7.7f};
  m.Cell.Cell_Angles = {90.0f, 104.5f, 90.0f};
  m.Spg_Symbol = "P 1 21/C 1";
  set_atoms({{"Fe1", 0.13f, 0.21f, 0.08f, 0.0f, 0.0f}, {"O1", 0.36f, 0.07f, 0.27f, 0.0f, 0.0f},
             {"O2", 0.31f, 0.41f, 0.12f, 0.0f, 0.0f}});
  m.Reflection_File = "abc.fou";
  m.Fourier_Type = 1;
  m.Col_H = 1, m.Col_K = 2, m.Col_L = 3, m.Col_Fo = 4, m.Col_Fc = 5, m.Col_Phase = 6;
  m.Map_Grid = {24, 24, 24};
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace gdensmap_test

#endif
