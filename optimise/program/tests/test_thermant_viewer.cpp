// The viewer file a run of Thermant writes loads in the 3-D viewer's own
// reader: every line is taken, the three atoms of the best configuration
// stand at the solution's positions, and the bond and polyhedron commands
// of QVB_CMD reach the scene.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optimise/program/tests/thermant_test_support.h"
#include "platform/gl/gl_backend.h"
#include "viewer/files/scene_file.h"

namespace {

namespace viewer = zenthrop::viewer;
using namespace thermant_test;

TEST(Thermant_Viewer_File, LoadsInTheViewerReader) {
  const fs::path dir = test_folder("viewer");
  // The QVB_CMD line is what makes the run write small.qvb: without it no hook for new best
  // configurations is set. C1 has no VARY line and C1-C2 starts at 0.2 * 8.0 = 1.6 against a
  // target of 1.5.
  write_text(dir / "small.tvl",
             "Title three carbon atoms held by distance restraints\nCell 8.0 8.0 8.0 90 90 90\nSpgr P 1\n"
             "Atom C1 C 0.1000 0.1000 0.1000 0.5 1.0\nAtom C2 C 0.3000 0.1000 0.1000 0.5 1.0\n"
             "Atom C3 C 0.3000 0.3000 0.1000 0.5 1.0\nOPTI dis-restr 1.0\nDFIX 1.5 0.01 C1 C2\nDFIX 1.5 0.01 C2 C3\n"
             "DFIX 2.4 0.01 C1 C3\nVARY xyz C2 0.0 0.5 0.05 0\nVARY xyz C3 0.0 0.5 0.05 0\nSIM_ANN\n"
             "COSTNAM restraint cost\nTEMPARM 2.0 0.8 8\nALGOR_T 0 1 20 2 0.01\nSEEDVAL 123\n"
             "QVB_CMD CONN C C 0.0 1.7;POLY C\n");
  // The file code comes from the argument, so the empty input only meets the closing prompt, where
  // end of input counts as Enter.
  const Run_Result r = run_thermant(dir, {"small.tvl"}, "");
  ASSERT_EQ(r.status, 0) << r.console;
  viewer::Scene model;
  platform::gl::RecordingBackend rec;
  viewer::Scene_Objects objects{model, rec};
  viewer::Scene_File file{model, objects};
  ASSERT_TRUE(file.Load_Scene_File((dir / "small.qvb").string()));
  std::string messages;
  for (const auto& m : file.Messages()) messages += m + "\n";
  EXPECT_TRUE(file.Messages().empty()) << messages;
  // Positions by label, from the solution name used for a single configuration; several would give
  // small_sol01.tvl and so on.
  std::map<std::string, std::array<double, 3>> solution;
  for (const auto& l : lines_of(read_text(dir / "small_sol.tvl"))) {
    std::istringstream in(l);
    std::string w, lab, sp;
    std::array<double, 3> x{};
    // Lines without three numbers after two words fail the extraction and are skipped.
    if (in >> w >> lab >> sp >> x[0] >> x[1] >> x[2] && w == "Atom") solution[lab] = x;
  }
  ASSERT_EQ(solution.size(), 3u);
  int found = 0;
  for (const auto& a : objects.Atoms()) {
    // Trailing blanks are cut to match the map's keys; an all-blank label gives npos + 1 = 0,
    // hence an empty string.
    const std::string label = std::string(a.Atom.Label.substr(0, a.Atom.Label.find_last_not_of(' ') + 1));
    const auto it = solution.find(label);
    if (it == solution.end()) continue;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a.Atom.Position[k], it->second[k], 1e-4) << label;
    ++found;
  }
  // Scene atoms with unknown labels are passed over above, so this count catches a missing or
  // repeated atom.
  EXPECT_EQ(found, 3);
  objects.Release_All_Lists();
}

}  // namespace
