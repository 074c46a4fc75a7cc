// Records, their initialisers and list allocation, and the directory setters.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "rawdata/tests/test_rawdata_support.h"

namespace tavelox::rawdata {
namespace {

using testing::error_text;
using testing::scratch_dir;

// Runs a body with the working directory and an environment variable changed.
class Records_Env_Guard {
 public:
  // The old value is fetched in the initialiser list, before the body overwrites it. An empty
  // optional stands for a variable that isn't set, both for the new value and for the one put
  // back.
  Records_Env_Guard(const char* name, std::optional<std::string> value)
      : name_(name), old_(platform::os::get_env(name)) {
    platform::os::set_env(name_, value);
  }
  // Runs on an early return from a failed ASSERT too, so later tests see the former environment.
  ~Records_Env_Guard() { platform::os::set_env(name_, old_); }
  // A copy would restore the old value a second time, possibly over a newer one.
  Records_Env_Guard(const Records_Env_Guard&) = delete;
  Records_Env_Guard& operator=(const Records_Env_Guard&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The working directory belongs to the whole process, so relative paths used anywhere in the
// program follow it while the guard lives.
class Records_Cwd_Guard {
 public:
  explicit Records_Cwd_Guard(const std::string& dir) : old_(platform::os::current_directory()) {
    platform::os::change_directory(dir);
  }
  ~Records_Cwd_Guard() { platform::os::change_directory(old_); }
  Records_Cwd_Guard(const Records_Cwd_Guard&) = delete;
  Records_Cwd_Guard& operator=(const Records_Cwd_Guard&) = delete;

 private:
  std::string old_;
};

// A missing, zero or negative frame count leaves both arrays empty, yet N_Data is still recorded.
TEST(RawdataRecords, InitSizesArraysOnlyWithFramesAboveZero) {
  Powder_Numor_Type n;
  Init_Powder_Numor(n, 5, 1600, std::nullopt);
  EXPECT_TRUE(n.Counts.empty());
  EXPECT_TRUE(n.Per_Frame_Values.empty());
  EXPECT_EQ(n.N_Data, 1600);
  for (int frames : {0, -3}) {
    Init_Powder_Numor(n, 5, 1600, frames);
    EXPECT_TRUE(n.Counts.empty()) << frames;
  }
  // The record is reused on purpose: a title left from before must be gone after the next
  // initialisation.
  n.Title = "kept?";
  Init_Powder_Numor(n, 5, 1600, 3);
  EXPECT_TRUE(n.Title.blank());
  // Powder records have one row per angle, without the three extra rows that single-crystal
  // records carry.
  EXPECT_EQ(n.Per_Frame_Values.rows(), 5u);
  EXPECT_EQ(n.Per_Frame_Values.cols(), 3u);
  EXPECT_EQ(n.Counts.rows(), 1600u);
  EXPECT_EQ(n.Counts.cols(), 3u);
  EXPECT_EQ(n.Counts(1599, 2), 0.0f);
}

TEST(RawdataRecords, AllocateListsReleaseEveryElement) {
  std::vector<SXTAL_Numor_Type> list;
  Allocate_SXTAL_Numors(2, 10, 3, 4, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Counts.rows(), 10u);
  // Gives an old element some content. A plain resize from 2 to 4 would keep it, and the loop
  // below would find it.
  list[0].Selected_Frames = {1, 2};
  Allocate_SXTAL_Numors(4, 0, 0, 0, list);
  ASSERT_EQ(list.size(), 4u);
  for (const auto& r : list) {
    EXPECT_TRUE(r.Counts.empty());
    EXPECT_TRUE(r.Selected_Frames.empty());
  }
  Allocate_SXTAL_Numors(0, 0, 0, 0, list);
  EXPECT_TRUE(list.empty());
  std::vector<Powder_Numor_Type> powder;
  // Init_Powder_Numor takes the angles before the points, the reverse of this order, so swapped
  // arguments here would give 9 rows of counts.
  Allocate_Powder_Numors(3, 64, 9, 9, powder);
  ASSERT_EQ(powder.size(), 3u);
  EXPECT_EQ(powder[2].Counts.rows(), 64u);  // N_Data before N_Angles in the allocator
  EXPECT_EQ(powder[2].Per_Frame_Values.rows(), 9u);
}

TEST(RawdataRecords, DataDirectoryKeepsBackslashesAndResolvesOnThisSystem) {
  const std::string root = scratch_dir("dirs");
  // "D:\raw" is looked up as the relative path D:/raw, so this folder is found only while the
  // guard makes root the working directory.
  std::filesystem::create_directories(root + "/D:/raw");
  Records_Cwd_Guard cwd(root);
  Set_Data_Directory("D:\\raw");
  EXPECT_EQ(Numor_State().Data_Directory, "D:\\raw\\");
  EXPECT_TRUE(Numor_State().Data_Directory_Exists);
  EXPECT_FALSE(Numor_Error) << error_text();
  // A separator already at the end isn't doubled.
  Set_Data_Directory("D:\\raw\\");
  EXPECT_EQ(Numor_State().Data_Directory, "D:\\raw\\");
  // A blank name means the current directory: it is stored as empty and counts as existing.
  Set_Data_Directory("   ");
  EXPECT_EQ(Numor_State().Data_Directory, "");
  EXPECT_TRUE(Numor_State().Data_Directory_Exists);
  // A missing data directory is still stored, with its flag false. A missing instrument directory
  // is emptied instead, as the next test shows.
  Set_Data_Directory("D:\\missing");
  EXPECT_TRUE(Numor_Error);
  EXPECT_EQ(error_text(), "The QIV directory: 'D:\\missing\\' doesn't exist");
  EXPECT_FALSE(Numor_State().Data_Directory_Exists);
  EXPECT_EQ(Numor_State().Data_Directory, "D:\\missing\\");
}

TEST(RawdataRecords, InstrumentDirectoryFromDataDirectoryAndCycle) {
  const std::string root = scratch_dir("inst");
  std::filesystem::create_directories(root + "/store/data/KP5");
  std::filesystem::create_directories(root + "/store/235/KP5");
  Set_Data_Directory(root + "/store");
  Set_Instrument_Directory(std::nullopt, "KP5");
  EXPECT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(Numor_State().Instrument_Directory, root + "/store\\data\\KP5\\");
  // Year and cycle form the folder name: 2023 and 5 give "235". Without them the folder is "data".
  Set_Instrument_Directory(std::nullopt, "KP5", 2023, 5);
  EXPECT_EQ(Numor_State().Instrument_Directory, root + "/store\\235\\KP5\\");
  EXPECT_TRUE(Numor_State().Instrument_Directory_Exists);
  Set_Instrument_Directory(std::nullopt, "KP1", 2023, 5);
  EXPECT_EQ(error_text(), "The INSTRM directory: '" + root + "/store\\235\\KP1\\' doesn't exist");
  EXPECT_EQ(Numor_State().Instrument_Directory, "");

  struct Case {
    std::optional<std::string_view> work;
    std::optional<std::string_view> instrument;
    const char* message;
  };
  const Case failures[] = {{"  ", std::nullopt, "Provided working directory string is empty"},
                           {std::nullopt, std::nullopt, "A working directory or an instrument name must be at least provided."},
                           {std::nullopt, " ", "An instrument name must be at least provided"}};
  // The error isn't cleared between rounds, so each call has to replace the message of the one
  // before.
  for (const auto& c : failures) {
    SCOPED_TRACE(c.message);
    Set_Instrument_Directory(c.work, c.instrument);
    EXPECT_TRUE(Numor_Error);
    EXPECT_EQ(error_text(), c.message);
  }
}

TEST(RawdataRecords, GeometryDirectory) {
  Set_Geometry_Directory();
  EXPECT_EQ(Numor_State().Geometry_Directory, "");
  EXPECT_TRUE(Numor_State().Geometry_Directory_Exists);
  // Leaving the argument out is accepted, but passing a blank one is an error, although both end
  // with the current directory.
  Set_Geometry_Directory(" ");
  EXPECT_EQ(error_text(), "The INSTRM Geometry directory doesn't exist, current directory assumed");
  EXPECT_FALSE(Numor_State().Geometry_Directory_Exists);
  const std::string dir = scratch_dir("geom");
  Set_Geometry_Directory(dir);
  // A successful call also clears the error left by the blank name.
  EXPECT_FALSE(Numor_Error);
  EXPECT_EQ(Numor_State().Geometry_Directory, dir + "\\");
}

TEST(RawdataRecords, DefaultDirectoriesComeFromTheEnvironment) {
  const std::string data = scratch_dir("qiv");
  const std::string tmp = scratch_dir("tmp");
  {
    // The inner block ends both guards before the unset case begins, so their restores don't mix
    // with the next guard.
    Records_Env_Guard q("QIVDATA", data);
    Records_Env_Guard t("TMPDIR", tmp);
    Set_Default_Data_Directories();
    EXPECT_EQ(Numor_State().Data_Directory, data + "\\");
    EXPECT_TRUE(Numor_State().Data_Directory_Exists);
    EXPECT_EQ(Numor_State().Temp_Directory, tmp + "\\");
    EXPECT_TRUE(Numor_State().Temp_Directory_Exists);
  }
  Records_Env_Guard q("QIVDATA", std::nullopt);
  // An unset variable is no error, but unlike a blank name given to Set_Data_Directory it leaves
  // the exists flag false.
  Set_Default_Data_Directory();
  EXPECT_EQ(Numor_State().Data_Directory, "");
  EXPECT_FALSE(Numor_State().Data_Directory_Exists);
  EXPECT_FALSE(Numor_Error);
}

}  // namespace
}  // namespace tavelox::rawdata
