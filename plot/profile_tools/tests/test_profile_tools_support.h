// Test support of the profile tools: the table's reset registered with the
// shared listener, a temporary folder per test, and small record builders.
#ifndef PLOT_PROFILE_TOOLS_TESTS_TEST_PROFILE_TOOLS_SUPPORT_H
#define PLOT_PROFILE_TOOLS_TESTS_TEST_PROFILE_TOOLS_SUPPORT_H

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "profile_tools/readers/profile_tools_readers.h"
#include "profile_tools/records/profile_tools_records.h"
#include "testing/test_support_resets.h"

namespace plot::profile_tools::test {

inline const bool kTableResetRegistered = tavelox::test_support::register_reset(&Reset_Profile_Table);

inline const std::string kData = TAVELOX_TEST_DATA;

// A fresh folder for each test, removed afterwards.
class Temp_Folder_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& ch : tag)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    dir_ = std::filesystem::temp_directory_path() / ("profile_tools_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string write(std::string_view name, std::string_view text) const {
    const std::filesystem::path p = dir_ / std::string(name);
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string path(std::string_view name) const { return (dir_ / std::string(name)).string(); }
  std::filesystem::path dir_;
};

// A pattern record of n points x = x0 + i, y = 10 i, with Ycalc.
inline Diffraction_Pattern_Type points_record(int n, float x0) {
  Diffraction_Pattern_Type m;
  m.Npts = n;
  for (int i = 0; i < n; ++i) {
    m.X.push_back(x0 + static_cast<float>(i));
    m.Y.push_back(10.0f * static_cast<float>(i));
    m.Ycalc.push_back(9.0f * static_cast<float>(i));
  }
  m.X_Allocated = m.Y_Allocated = m.Ycalc_Allocated = true;
  return m;
}

// An origin record of kind tag with nref reflections at 10 + j.
inline PRF_Profile_Type origin_record(std::string_view kind, int nref) {
  PRF_Profile_Type p;
  p.Kind = kind;
  p.Filename = std::string(kind) + ".prf";
  p.Nphases = nref > 0 ? 1 : 0;
  p.Nref = nref;
  for (int j = 0; j < nref; ++j) {
    p.Refl_Code.push_back(j + 1);
    p.Refl_Phase.push_back(1);
    p.Refl_Kindex.push_back(0);
    p.Refl_Pos.push_back(10.0f + static_cast<float>(j));
    p.Refl_Label.push_back(tavelox::textio::FixedText<80>(" label " + std::to_string(j)));
  }
  return p;
}

}  // namespace plot::profile_tools::test

#endif
