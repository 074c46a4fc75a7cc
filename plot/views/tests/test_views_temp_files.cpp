// The program's own folders in the temporary folder: made for the run under
// TMPDIR, each of a name no one could foresee, and, in a child that ends as
// the program does (exit), there with their files until the end and gone
// after it; the folder of another run stays, and so does one its parent
// noted (a forked child is not the program that made it, and makes its own).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "plot/views/views_temp_files.h"
#include "testing/test_support_temp_folder.h"

namespace plot::views {
namespace {

namespace fs = std::filesystem;

// The temporary folder a fresh one of the test while it runs; it goes,
// with all in it, and TMPDIR is given back at the end whatever the result.
class TempFilesDeathTest : public ::testing::Test {
 protected:
  std::vector<std::string> left() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
      names.push_back(fs::relative(e.path(), dir_).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  tavelox::test_support::Temp_Folder folder_{tavelox::test_support::run_folder_name("views_temp_files_")};
  const fs::path& dir_ = folder_.path();
  tavelox::test_support::Temp_Dir_Redirect redirect_{dir_};
};

TEST_F(TempFilesDeathTest, TheFolderOfTheRunGoesWithItsFilesWhenTheProgramEnds) {
  // Another run's folder, and one this process noted before the child.
  fs::create_directories(dir_ / "vellumar-tools-1");
  std::ofstream(dir_ / "vellumar-tools-1" / "tool16_40005.png") << "picture";
  // The run's folder: the name, the process number and six characters.
  const auto of_the_run = [this](const std::string& folder, const std::string& name) {
    const std::string prefix = (dir_ / (name + "_" + std::to_string(::getpid()) + "_")).string();
    return folder.size() == prefix.size() + 6 && folder.compare(0, prefix.size(), prefix) == 0 &&
           fs::is_directory(folder);
  };
  const std::string parents = Program_Temp_Folder("parent-tools");
  EXPECT_TRUE(of_the_run(parents, "parent-tools")) << parents;
  EXPECT_EQ(Program_Temp_Folder("parent-tools"), parents);
  ASSERT_TRUE(Make_Program_Temp_Folder(parents));
  EXPECT_EXIT(
      {
        const std::string folder = Program_Temp_Folder("vellumar-tools");
        bool ok = of_the_run(folder, "vellumar-tools") && Program_Temp_Folder("vellumar-tools") == folder;
        // The parent's folder of a name is not the child's.
        const std::string own = Program_Temp_Folder("parent-tools");
        ok = ok && own != parents && of_the_run(own, "parent-tools");
        // Taken as it is when there, twice noted once.
        ok = ok && Make_Program_Temp_Folder(folder) && fs::is_directory(folder);
        std::ofstream(folder + "/tool16_40005.png") << "picture";
        fs::create_directories(folder + "/inner");
        std::ofstream(folder + "/inner/qv16_40103.png") << "picture";
        ok = ok && Make_Program_Temp_Folder(folder) && fs::is_regular_file(folder + "/tool16_40005.png");
        // A folder that cannot be made (a file stands in its place).
        std::ofstream(dir_ / "blocked") << "a file";
        ok = ok && !Make_Program_Temp_Folder((dir_ / "blocked" / "tools").string()) && !Make_Program_Temp_Folder("");
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string parent_leaf = fs::path(parents).filename().string();
  EXPECT_EQ(left(), (std::vector<std::string>{"blocked", parent_leaf, "vellumar-tools-1",
                                              "vellumar-tools-1/tool16_40005.png"}));
}

}  // namespace
}  // namespace plot::views
