// The viewer writer reached through the final writing and the cycle driver
// once installed, and the driver's choice of the viewer file and layout of a
// magnetic phase by the tag of its host phase.
#include <array>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/results/results_final.h"
#include "refine/results/results_structure_files.h"
#include "refine/results/tests/test_results_structure_support.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using structure_test::set_phase;

class Viewer_Hook_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    job::Job().Files.Control_Code = "job";
  }
  // The records of phase on a captured unit.
  static std::string records(int phase, int offset, int layout, int unit = 131) {
    if (!tx::unit_is_open(unit)) {
      EXPECT_EQ(tx::open_unit_capture(unit), 0);
    }
    Write_QVB_Files(phase, offset, unit, layout);
    return tx::captured_text(unit);
  }
  static void nuclear_phase(int p = 1, const char* name = "Fe oxide VIEW 1 0 0 BKG WHITE") {
    set_phase(p, name, "P 21/c", {5.4321f, 6.1f, 7.25f}, {90.0f, 101.5f, 90.0f},
              {{"Fe1", "FE", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f, "# COLOR DEEPPINK BOND Fe O 0 2.5"},
               {"O1", "O2", 0.35f, 0.15f, 0.62f, 0.8f, 1.0f, ""},
               {"O2", "O", 0.7f, 0.4f, 0.05f, 0.8f, 1.0f, "COLOR BLUE CONN O Fe 0 2.2 POLY Fe"}});
  }
};

// The final writing and the cycle driver reach the writer once installed.
TEST_F(Viewer_Hook_Test, InstallConnectsBothCallers) {
  Clear_Final_Writer_Hooks();
  cycle::Cycle_Services().Write_QVB_Files = nullptr;
  Install_Structure_File_Writers();
  EXPECT_EQ(Final_Writers().Write_QVB_Files, &Write_QVB_Files);
  ASSERT_TRUE(static_cast<bool>(cycle::Cycle_Services().Write_QVB_Files));
  nuclear_phase();
  ASSERT_EQ(tx::open_unit_capture(140), 0);
  cycle::Cycle_Services().Write_QVB_Files(1, 0, 140, 0);
  EXPECT_EQ(tx::captured_text(140), records(1, 0, kQvbNuclear, 141));
  Clear_Final_Writer_Hooks();
}

// The viewer file of a phase (the driver's choice of file and layout) for
// the tags of phases 2, 10 and 21.
struct Tag_Case {
  const char* name;
  const char* host_name;
  int magnetic_phase;
  int unit, mode;
};
void PrintTo(const Tag_Case& c, std::ostream* os) { *os << c.name; }
class Viewer_Hook_Tag_Test : public Viewer_Hook_Test, public ::testing::WithParamInterface<Tag_Case> {};
TEST_P(Viewer_Hook_Tag_Test, HostPhaseByTag) {
  const Tag_Case& c = GetParam();
  job::Job().Control.Nph = c.magnetic_phase;
  codes::Phase_Areas(1).Phase_Name_Line = c.host_name;
  job::Phase(c.magnetic_phase).Jbt = 1;
  std::array<bool, job::kMaxPhases> open{};
  open[0] = true;
  const Viewer_File_Target t = Structure_Viewer_Target(c.magnetic_phase, open);
  EXPECT_EQ(t.Unit, c.unit);
  EXPECT_EQ(t.Mode, c.mode);
}
INSTANTIATE_TEST_SUITE_P(Cases, Viewer_Hook_Tag_Test,
                         ::testing::Values(Tag_Case{"Phase2AtNameEnd", "host magph2", 2, 131, 1},
                                           Tag_Case{"Phase2NotIn21", "host magph21", 2, 132, -1},
                                           Tag_Case{"Phase10", "host magph10 more", 10, 131, 1}),
                         [](const ::testing::TestParamInfo<Tag_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::results
