// Test support of the integrated-intensity routines: the reset of their
// state, a fixture with one orthorhombic phase (P 21 21 21, 5 6 7) whose
// .int file is copied in as the run's file of phase p, and row accessors.
#ifndef REFINE_REFLECTIONS_TESTS_TEST_REFLECTIONS_INTEGRATED_SUPPORT_H
#define REFINE_REFLECTIONS_TESTS_TEST_REFLECTIONS_INTEGRATED_SUPPORT_H

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/tests/test_reflections_support.h"
#include "refine/scattering/scattering_magnetic.h"
#include "spacegroups/symmetry_build.h"
#include "testing/test_support_resets.h"

namespace refine::reflections::test {

inline void Reset_Integrated_State() {
  Reset_Integrated();
  scattering::Flipping_Ratio_Nuclear_From_File() = false;
}
inline const bool kIntegratedResetRegistered = tavelox::test_support::register_reset(&Reset_Integrated_State);

inline void set_phase(int p, const std::string& symbol, const std::array<float, 6>& cell) {
  auto& pa = codes::Phase_Areas(p);
  tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pa.Cell);
  tavelox::symmetry::Set_SpaceGroup(symbol, pa.Space_Group);
  job::Phase(p).Spg_Symbol = symbol;
  for (int n = 1; n <= 2; ++n) job::Microstructure(p).Phase_Cell_Table[static_cast<std::size_t>(n - 1)] = cell;
}

// One pattern of `rows` rows, phase 1 P 21 21 21 (Jbt 0, Irf 4, Rmub 1).
class Int_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    allocate_table(rows(), patterns(), 300);
    job::Job_Data& j = job::Job();
    j.Files.Control_Code = "job";
    j.Files.Title = "integrated test";
    j.Control.Nph = 1;
    j.Sizes.NPTS[0] = 0;
    for (int p = 1; p <= 2; ++p) {
      set_phase(p, "P 21 21 21", {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f});
      job::Phase_Pattern(p, 1).Irf = 4;
      job::Phase_Pattern(p, 1).Rmub = 1.0f;
    }
  }
  virtual int rows() const { return 200; }
  virtual int patterns() const { return 1; }
  // The .int file of phase p: a fixture of the data folder, or a text.
  static void use_fixture(const std::string& name, int p = 1) {
    std::filesystem::copy_file(kData + "/" + name, "job" + std::to_string(p) + ".int",
                               std::filesystem::copy_options::overwrite_existing);
  }
  static void use_text(const std::string& text, int p = 1) { write_file("job" + std::to_string(p) + ".int", text); }
  static std::string stop_text() { return job::test::recorder().stop_text(); }
  static bool stopped() { return job::test::recorder().stop_requested(); }
  static std::size_t ri(int row, int n = 1) { return Row_Index(row, n); }
  static auto& arrays() { return job::Job().Arrays; }
  static std::array<int, 3> hkl(int row, int n = 1) { return Decode_Reflection_Code(arrays().IREFS(ri(row, n))).H; }
  // The listing written while f runs.
  template <class F>
  static std::string listing_of(F&& f) {
    tavelox::textio::open_unit_capture(kListingUnit);
    f();
    std::string t = tavelox::textio::captured_text(kListingUnit);
    tavelox::textio::close_unit(kListingUnit);
    return t;
  }
  static std::string screen() {
    std::string t;
    for (const auto& l : job::test::recorder().texts()) t += l + "\n";
    return t;
  }
};

// Tab-separated lines of a data file, '#' lines left out.
inline std::vector<std::vector<std::string>> read_tsv(const std::string& name) {
  std::ifstream in(kData + "/" + name);
  std::vector<std::vector<std::string>> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, '\t');) f.push_back(x);
    out.push_back(f);
  }
  return out;
}


}  // namespace refine::reflections::test

#endif
