// Shared helpers of the search tests: a working directory of its own for
// each test (the search writes into the current directory), the reference
// file of the committed generator, and synthetic patterns.
#ifndef PLOT_PROFILE_TOOLS_SEARCH_TESTS_SUPPORT_H
#define PLOT_PROFILE_TOOLS_SEARCH_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/search/profile_search.h"

namespace search_test {

using tavelox::patterns::Diffraction_Pattern_Type;

class SearchDirFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plot::profile_tools::Reset_Search_State();
    plot::profile_tools::Clear_Peak_Fit_Data();
    old_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised names hold '/': one folder level, not several.
    std::string leaf = "search_test_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name();
    for (char& c : leaf)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path old_, dir_;
};

inline std::vector<std::string> read_lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string s; std::getline(in, s);) out.push_back(s);
  return out;
}

inline std::vector<std::string> reference_lines() {
  return read_lines(std::filesystem::path(TAVELOX_TEST_DATA) / "search_reference.txt");
}

// Pattern of x = 10 + step * i with y = 50 + 2 (x - 10) plus Gaussians.
inline Diffraction_Pattern_Type gauss_pattern(double step, int npts, double fwhm, const std::vector<double>& centres,
                                              const std::vector<double>& heights) {
  Diffraction_Pattern_Type p;
  p.Npts = npts;
  p.X.resize(static_cast<std::size_t>(npts));
  p.Y.resize(static_cast<std::size_t>(npts));
  const double sig = fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  for (int i = 0; i < npts; ++i) {
    const float xf = static_cast<float>(10.0 + step * i);
    const double x = xf;
    double y = 50.0 + 2.0 * (x - 10.0);
    for (std::size_t k = 0; k < centres.size(); ++k) y += heights[k] * std::exp(-0.5 * std::pow((x - centres[k]) / sig, 2));
    p.X[static_cast<std::size_t>(i)] = xf;
    p.Y[static_cast<std::size_t>(i)] = static_cast<float>(y);
  }
  p.Step = static_cast<float>(step);
  p.File_Name = "gauss.dat";
  p.Instrument = "XYSIGMA";
  p.Scattering_Variable = "2theta";
  return p;
}

// F15.5 written independently of the library's formatter.
inline std::string f15_5(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%15.5f", static_cast<double>(v));
  return buf;
}

}  // namespace search_test

#endif
