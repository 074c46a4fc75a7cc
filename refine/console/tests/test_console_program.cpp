// The console program on a shipped example with the real job driver, in
// this process: with a log word only the console header stays on standard
// output and the log ends with " => END"; with the data file missing the
// log ends with the reason and the program fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "refine/console/tests/test_console_support.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/results/results_final.h"
#include "refine/search/search_assembly.h"

namespace refine::console::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(TAVELOX_EXAMPLES_DIR) / "xray_hexagonal";

class Console_Program : public Console_Test {
 protected:
  void SetUp() override {
    Console_Test::SetUp();
    Install_Console_Program();
    // Standard output stays captured; the real job driver runs the job.
    Console_Job_Driver() = [](int flag) { cycle::Run_Job(flag); };
  }
};

TEST_F(Console_Program, EveryServiceOfTheUpperStagesIsInstalled) {
  const auto& sv = cycle::Cycle_Services();
  EXPECT_TRUE(sv.Final_Calculations_Output);
  EXPECT_TRUE(sv.Write_QVB_Files);
  EXPECT_TRUE(sv.Monte_Carlo_Search);
  EXPECT_TRUE(sv.Simulated_Annealing_Run);
  EXPECT_TRUE(sv.Simulate_SX_Intensities);
  EXPECT_TRUE(sv.Laue_Reflection_List);
  EXPECT_TRUE(sv.Integrated_Intensities_Calc);
  for (const auto& route : {sv.Routes[1], sv.Routes[2], sv.Routes[3], sv.Routes[4], sv.Routes[5]}) {
    EXPECT_NE(route.Terms, nullptr);
    EXPECT_NE(route.Sum, nullptr);
  }
  const auto& fw = results::Final_Writers();
  EXPECT_NE(fw.Write_QVB_Files, nullptr);
  EXPECT_NE(fw.SX_Reflection_List, nullptr);
  EXPECT_NE(fw.Laue_Reflection_List, nullptr);
  EXPECT_EQ(&job::front_end(), &console_front_end());
  EXPECT_EQ(job::front_end().program_name(), "zt2k");
}

// Every member of the three service tables is filled by the installation.
TEST_F(Console_Program, NoMemberOfTheCoreServicesIsEmpty) {
  std::string missing;
  for (const std::string& m : search::Missing_Core_Services()) missing += " " + m;
  EXPECT_EQ(missing, "");
}

// A simulation job whose phase 1 reads flipping ratios simulates flipping
// ratios: the cycle asks the installed test, which follows phase 1's .int
// file in each pattern.
TEST_F(Console_Program, FlippingRatiosAreToldFromTheIntegratedData) {
  const auto& flipping = cycle::Cycle_Services().Flipping_Ratio_Data;
  ASSERT_TRUE(flipping);
  job::Phase_Pattern(1, 2).Itypdata = 2;
  job::Phase_Pattern(2, 3).Itypdata = 2;
  EXPECT_TRUE(flipping(2));
  EXPECT_FALSE(flipping(1));
  EXPECT_FALSE(flipping(3));
}

TEST_F(Console_Program, LogWordTakesEverythingAfterTheHeader) {
  for (const char* f : {"xray_hexagonal.vmf", "xray_hexagonal.dat"}) fs::copy_file(kExample / f, f);
  arguments({"xray_hexagonal", "xray_hexagonal", "run1"});
  Console_Main();
  EXPECT_EQ(g_status, 0);
  const std::vector<std::string> o = lines(out());
  ASSERT_EQ(o.size(), 11u) << out();
  EXPECT_EQ(o[1], " =>         **             PROGRAM zt2k (Zenthrop 1.0)              **");
  EXPECT_EQ(o[8], "                       VMF file: xray_hexagonal.vmf");
  EXPECT_EQ(o[9], "                       DAT file: xray_hexagonal.dat");
  EXPECT_EQ(o[10], "    Zenthrop log-output in file: run1.log");
  const std::string log = file("run1.log");
  EXPECT_EQ(last_line(log), " => END");
  EXPECT_NE(log.find(" => Convergence reached at this CYCLE"), std::string::npos);
  EXPECT_NE(log.find(" => VMF  File  : xray_hexagonal\n"), std::string::npos);
  tavelox::textio::Reset_Units();
  for (const char* f : {"xray_hexagonal.out", "xray_hexagonal.sum", "xray_hexagonal.prf"}) EXPECT_TRUE(exists(f)) << f;
  // The listing and the summary name this program and the suite's version.
  for (const char* f : {"xray_hexagonal.out", "xray_hexagonal.sum"}) {
    const std::vector<std::string> listing = lines(file(f));
    EXPECT_NE(std::find(listing.begin(), listing.end(),
                        "          **             PROGRAM zt2k (Zenthrop 1.0)              **"),
              listing.end())
        << f;
  }
  // The updated control file: the input rewritten or a ".new" beside it.
  EXPECT_TRUE(exists("xray_hexagonal.new") || file("xray_hexagonal.vmf") != file((kExample / "xray_hexagonal.vmf").string()));
}

// A log that cannot be written (a folder of its name, a device that refuses
// every write) fails the run and is named on the console.
TEST_F(Console_Program, LogThatCannotBeWrittenFailsTheRun) {
  struct Case {
    const char* name;
    void (*make)();
    const char* console_line;
  };
  const Case cases[] = {
      {"a folder of the log's name", [] { fs::create_directory("run1.log"); },
       " =>  The log file could not be opened: run1.log"},
      {"a link to a full device", [] { fs::create_symlink("/dev/full", "run1.log"); },
       " => Error writing file: run1.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    Console_Job_Driver() = [](int flag) { cycle::Run_Job(flag); };
    for (const auto& e : fs::directory_iterator(fs::current_path())) fs::remove_all(e.path());
    for (const char* f : {"xray_hexagonal.vmf", "xray_hexagonal.dat"}) fs::copy_file(kExample / f, f);
    c.make();
    arguments({"xray_hexagonal", "xray_hexagonal", "run1"});
    Console_Main();
    EXPECT_EQ(g_status, 1);
    const std::vector<std::string> o = lines(out());
    EXPECT_NE(std::find(o.begin(), o.end(), c.console_line), o.end()) << out();
  }
}

TEST_F(Console_Program, MissingDataFileEndsWithTheReasonAndFails) {
  fs::copy_file(kExample / "xray_hexagonal.vmf", "xray_hexagonal.vmf");
  const std::string before = file("xray_hexagonal.vmf");
  arguments({"xray_hexagonal", "xray_hexagonal", "run1"});
  Console_Main();
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_status, 1);
  const std::string log = file("run1.log");
  const std::vector<std::string> l = lines(log);
  ASSERT_GE(l.size(), 2u);
  EXPECT_NE(log.find("The data file: xray_hexagonal.dat does not exist!"), std::string::npos) << log;
  EXPECT_EQ(l.back(), " =>  Program interrupted");
  EXPECT_EQ(log.find(" => END\n"), std::string::npos);
  // The input control file is left as it was.
  EXPECT_EQ(file("xray_hexagonal.vmf"), before);
}

// What the folder held when the program stopped: the orderly stop ends the
// program there, so nothing left for the job driver to do afterwards
// reaches the user.
struct At_Stop {
  std::vector<std::string> Names;
  std::string Listing, Summary, Symmetry;
};
At_Stop g_at_stop;
void snapshot_stop(int status) {
  record_stop(status);
  g_at_stop = {};
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    g_at_stop.Names.push_back(e.path().filename().string());
  std::sort(g_at_stop.Names.begin(), g_at_stop.Names.end());
  auto read = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  g_at_stop.Listing = read("po.out");
  g_at_stop.Summary = read("po.sum");
  g_at_stop.Symmetry = read("po.sym");
}

// A job that stops once it has read its input leaves its listing, ending
// with the reason, and its summary in place of an earlier run's; one that
// stops while it reads its input leaves the earlier run's as they were.
// Either way, when the program stops, no staged file is left beside them.
TEST_F(Console_Program, StopSettlesTheListingAndSummaryBeforeTheProgramEnds) {
  struct Case {
    const char* name;
    bool data_present;
    bool replaced;
  };
  const Case cases[] = {{"stop after the input was read", true, true}, {"stop while the input is read", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    Console_Job_Driver() = [](int flag) { cycle::Run_Job(flag); };
    platform::os::set_stop_handler(snapshot_stop);
    for (const auto& e : fs::directory_iterator(fs::current_path())) fs::remove_all(e.path());
    fs::copy_file(fs::path(TAVELOX_TEST_DATA) / "preferred_orientation_invalid.vmf", "po.vmf");
    if (c.data_present) fs::copy_file(kExample / "xray_hexagonal.dat", "xray_hexagonal.dat");
    const std::string earlier_listing = "An earlier run's listing\n", earlier_summary = "An earlier run's summary\n";
    {
      std::ofstream("po.out", std::ios::binary) << earlier_listing;
      std::ofstream("po.sum", std::ios::binary) << earlier_summary;
    }
    arguments({"po", "xray_hexagonal"});
    Console_Main();
    tavelox::textio::Reset_Units();
    EXPECT_EQ(g_stops, 1);
    EXPECT_EQ(g_status, 1);
    for (const std::string& name : g_at_stop.Names) {
      EXPECT_EQ(name.find(".part"), std::string::npos) << name;
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    if (c.replaced) {
      EXPECT_EQ(last_line(g_at_stop.Listing), " => Preferred orientation usage invalid !!");
      EXPECT_NE(g_at_stop.Summary, earlier_summary);
      EXPECT_FALSE(g_at_stop.Summary.empty());
    } else {
      EXPECT_EQ(g_at_stop.Listing, earlier_listing);
      EXPECT_EQ(g_at_stop.Summary, earlier_summary);
    }
  }
  platform::os::set_stop_handler(record_stop);
}

// A job whose input is all read that stops in the set-up's checks (a
// refined-parameter count above its codes: holes in the normal matrix) leaves
// this run's listing, which names the missing elements, in place of an
// earlier run's.
TEST_F(Console_Program, StopAtAHoleInTheMatrixLeavesThisRunsListing) {
  Console_Job_Driver() = [](int flag) { cycle::Run_Job(flag); };
  platform::os::set_stop_handler(snapshot_stop);
  std::string vmf = file(kExample / "xray_hexagonal.vmf");
  const std::string count = "      15    !Number of refined parameters";
  ASSERT_NE(vmf.find(count), std::string::npos);
  vmf.replace(vmf.find(count), count.size(), "      17    !Number of refined parameters");
  std::ofstream("po.vmf", std::ios::binary) << vmf;
  fs::copy_file(kExample / "xray_hexagonal.dat", "xray_hexagonal.dat");
  const std::string earlier_listing = "An earlier run's listing\n";
  std::ofstream("po.out", std::ios::binary) << earlier_listing;
  arguments({"po", "xray_hexagonal"});
  Console_Main();
  tavelox::textio::Reset_Units();
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_status, 1);
  EXPECT_NE(g_at_stop.Listing, earlier_listing);
  EXPECT_NE(g_at_stop.Listing.find(" => Hole in the matrix!, element  16in the Normal matrix is missing"),
            std::string::npos)
      << g_at_stop.Listing;
  EXPECT_NE(g_at_stop.Listing.find(" => Hole in the matrix!, element  17in the Normal matrix is missing"),
            std::string::npos);
  for (const std::string& name : g_at_stop.Names) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  platform::os::set_stop_handler(record_stop);
}

// A job that asks for its symmetry file (.sym, written from the start of
// the set-up) and stops in the set-up at a letter in its data file: the
// half-written file goes and an earlier run's stays as it was.
TEST_F(Console_Program, StopInTheSetUpKeepsTheEarlierSymmetryFile) {
  Console_Job_Driver() = [](int flag) { cycle::Run_Job(flag); };
  platform::os::set_stop_handler(snapshot_stop);
  std::ifstream in(kExample / "xray_hexagonal.vmf", std::ios::binary);
  std::string vmf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string flags = "!Mat Vmf NLI Rpa Sym Sho\n   0   2   0   0   0   0";
  ASSERT_NE(vmf.find(flags), std::string::npos);
  vmf.replace(vmf.find(flags), flags.size(), "!Mat Vmf NLI Rpa Sym Sho\n   0   2   0   0   1   0");
  std::ofstream("po.vmf", std::ios::binary) << vmf;
  std::ifstream din(kExample / "xray_hexagonal.dat", std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(din)), std::istreambuf_iterator<char>());
  const std::string point = "   20.8000     3304.0    57.480";
  ASSERT_NE(data.find(point), std::string::npos);
  data.replace(data.find(point), point.size(), "   20.8000     33O4.0    57.480");
  std::ofstream("xray_hexagonal.dat", std::ios::binary) << data;
  const std::string earlier = "An earlier run's symmetry\n";
  std::ofstream("po.sym", std::ios::binary) << earlier;
  arguments({"po", "xray_hexagonal"});
  Console_Main();
  tavelox::textio::Reset_Units();
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_status, 1);
  EXPECT_EQ(g_at_stop.Symmetry, earlier);
  for (const std::string& name : g_at_stop.Names) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  EXPECT_EQ(file("po.sym"), earlier);
  platform::os::set_stop_handler(record_stop);
}

TEST_F(Console_Program, DivergedJobFailsAndKeepsItsControlFile) {
  fs::copy_file(kExample / "xray_hexagonal.dat", "xray_hexagonal.dat");
  fs::copy_file(fs::path(TAVELOX_TEST_DATA) / "examples_impossible_start.vmf", "impossible.vmf");
  const std::string before = file("impossible.vmf");
  arguments({"impossible", "xray_hexagonal", "run1"});
  Console_Main();
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_status, 1);
  const std::string log = file("run1.log");
  EXPECT_NE(log.find("final calculations and writing skipped"), std::string::npos);
  EXPECT_EQ(last_line(log), " =>  The refinement failed: the cycles ended abnormally and no result was written");
  tavelox::textio::Reset_Units();
  EXPECT_EQ(file("impossible.vmf"), before);
  EXPECT_FALSE(exists("impossible.new"));
}


// A simulation job whose phase 1 holds flipping ratios simulates flipping
// ratios, not single-crystal intensities, and ends normally.
TEST_F(Console_Program, SimulationOfFlippingRatiosRunsForFlippingRatioData) {
  for (const char* f : {"flipping_simulation.vmf", "flipping_simulation.int"})
    fs::copy_file(fs::path(TAVELOX_TEST_DATA) / f, f);
  arguments({"flipping_simulation", "flipping_simulation", "run1"});
  Console_Main();
  EXPECT_EQ(g_status, 0);
  const std::string log = file("run1.log");
  EXPECT_NE(log.find(" =>  Simulation of flipping ratios\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Simulation of single crystal intensities"), std::string::npos) << log;
  EXPECT_EQ(last_line(log), " => END");
}

}  // namespace
}  // namespace refine::console::testing
