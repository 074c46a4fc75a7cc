// Test support of the data readers: the reader's state joins the job's resets
// of the shared listener, and a fixture that allocates the point arrays of a
// small job and reads fixture files as data files of its patterns.
#ifndef REFINE_DATA_TESTS_TEST_DATA_SUPPORT_H
#define REFINE_DATA_TESTS_TEST_DATA_SUPPORT_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "refine/data/data_corrections.h"
#include "refine/data/data_patterns.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/tests/test_job_support.h"
#include "testing/test_support_resets.h"

namespace refine::data::test {

inline void Reset_Data_State() {
  Reset_Pattern_Reader();
  Reset_Corrections();
  tavelox::strings::Reset_FindFMT_State();
}
inline const bool kDataResetRegistered = tavelox::test_support::register_reset(&Reset_Data_State);

inline std::string fixture(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// A job of npatt patterns with MaxPOINT points, its arrays allocated and its
// listing captured on unit 7.
class Data_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    Reset_Data_State();
  }
  void TearDown() override {
    Reset_Data_State();
    Temp_Dir_Test::TearDown();
  }
  static void make_job(int npatt, int max_point) {
    job::Job_Data& j = job::Job();
    j.Sizes.NPATT = npatt;
    j.Sizes.MaxPOINT = max_point;
    j.Sizes.MaxREFLX = 10;
    j.Sizes.MaxPARAM = 10;
    j.Sizes.MaxOVERL = 10;
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
    tavelox::textio::open_unit_capture(7);
  }
  // Pattern n reads the file at path (a name with its extension) in layout instr.
  static void use_file(int n, const std::string& path, int instr) {
    job::Job_Data& j = job::Job();
    const std::size_t dot = path.rfind('.');
    j.Files.Data_File_Names[static_cast<std::size_t>(n - 1)] = path.substr(0, dot);
    j.Files.Data_File_Extensions[static_cast<std::size_t>(n - 1)] = path.substr(dot);
    job::Pattern(n).INSTR = instr;
  }
  static std::string listing() { return tavelox::textio::captured_text(7); }
  static float txv(int i, int n) { return job::Job().Arrays.TXV(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n - 1)); }
  static float y(int i, int n) { return job::Job().Arrays.Y(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n - 1)); }
  static float var(int i, int n) { return job::Job().Arrays.VAR(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n - 1)); }
  static int iww(int i, int n) { return job::Job().Arrays.IWW(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n - 1)); }
  static int npts(int n) { return job::Job().Sizes.NPTS[static_cast<std::size_t>(n - 1)]; }
  static bool stopped() { return job::recording_front_end().stop_requested(); }
  static std::string stop_text() { return job::recording_front_end().stop_text(); }
  static std::vector<std::string> screen() { return job::recording_front_end().texts(); }
};

}  // namespace refine::data::test

#endif
