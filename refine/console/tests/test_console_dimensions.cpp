// The dimensions file of the suite directory seen by the console program
// zt2k (a child process in a temporary folder of its own): the directory
// from ZENTHROP is joined to the file name whether or not it ends with a
// separator, so a job larger than the file's limits stops with the
// data reader's message.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "refine/testing/testing_job_runs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(TAVELOX_EXAMPLES_DIR);

using refine::testkit::read_file;

class Console_Dimensions : public refine::testkit::Run_Folder_Test {
 protected:
  void SetUp() override {
    Run_Folder_Test::SetUp();
    if (HasFatalFailure()) return;
    if (const char* v = std::getenv("ZENTHROP")) saved_ = v;
  }
  void TearDown() override {
    if (saved_) {
      setenv("ZENTHROP", saved_->c_str(), 1);
    } else {
      unsetenv("ZENTHROP");
    }
    Run_Folder_Test::TearDown();
  }
  std::optional<std::string> saved_;
};

// The shipped neutron example has 2901 points; the suite's file allows 1000.
TEST_F(Console_Dimensions, SuiteFileLimitsTheJobWithOrWithoutTrailingSeparator) {
  for (const char* f : {"neutron_orthorhombic.vmf", "neutron_orthorhombic.dat"})
    fs::copy_file(kExamples / "neutron_orthorhombic" / f, f);
  fs::create_directories("suite");
  std::ofstream("suite/zenthrop.dim")
      << "MaxPOINT  =  1000     ! Maximum number of data points per pattern\n"
         "MaxREFLX  = 20000     ! Maximum number of reflections\n"
         "MaxPARAM  =   300     ! Maximum number of free parameters\n"
         "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point\n";
  for (const std::string dir : {"suite", "suite/"}) {
    SCOPED_TRACE(dir);
    setenv("ZENTHROP", (folder_ / dir).string().c_str(), 1);
    const int status = refine::testkit::run_program(ZT2K_PATH, "neutron_orthorhombic");
    const std::string console = read_file("console.txt");
    EXPECT_NE(status, 0) << console;
    EXPECT_NE(console.find(" => Program can handle 1000 points,  2901 points were input"), std::string::npos)
        << console;
  }
}

}  // namespace
