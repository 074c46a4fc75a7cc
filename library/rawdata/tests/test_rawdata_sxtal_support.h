// Shared by the single-crystal numor tests: the open-stream registry reset
// before every case, and the values the fixture script wrote into its
// single-crystal numors.
#ifndef TAVELOX_RAWDATA_TESTS_SXTAL_SUPPORT_H
#define TAVELOX_RAWDATA_TESTS_SXTAL_SUPPORT_H

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundations/textio_numparse.h"
#include "rawdata/rawdata_sxtal.h"
#include "rawdata/tests/test_rawdata_support.h"
#include "testing/test_support_fixture_table.h"

namespace tavelox::rawdata {

inline const bool kKX5ResetRegistered = tavelox::test_support::register_reset(&Reset_KX5_Streams);

namespace testing {

// The value the fixture script recorded for a single-crystal numor's field.
inline std::string sx_expected(const std::string& file, const std::string& field) {
  static const test_support::Fixture_Table table(data_path("sx_expected_values.tsv"));
  for (std::size_t r = 0; r < table.size(); ++r)
    if (table.at(r, "file") == file && table.at(r, "field") == field) return table.at(r, "value");
  throw std::runtime_error("no expected value of " + file + " " + field);
}
// A recorded real (the script writes the 32-bit value exactly).
inline float expected_real(const std::string& file, const std::string& field) {
  return static_cast<float>(textio::parse_double(sx_expected(file, field)).value());
}
inline int expected_int(const std::string& file, const std::string& field) {
  return textio::parse_int(sx_expected(file, field)).value();
}

// Column k (0-based) of a record against frame f of the script's numor.
inline void expect_frame_column(const SXTAL_Numor_Type& numor, std::size_t k, const std::string& file, int f) {
  SCOPED_TRACE(file + " frame " + std::to_string(f) + " in column " + std::to_string(k));
  ASSERT_LT(k, numor.Counts.cols());
  ASSERT_LT(k, numor.Per_Frame_Values.cols());
  const std::string tag = "_" + std::to_string(f);
  for (std::size_t r = 0; r < numor.Per_Frame_Values.rows(); ++r)
    EXPECT_EQ(numor.Per_Frame_Values(r, k), expected_real(file, "Frame_" + std::to_string(r + 1) + tag)) << "row " << r + 1;
  for (std::size_t p = 0; p < numor.Counts.rows(); ++p)
    EXPECT_EQ(numor.Counts(p, k), expected_real(file, "Counts_" + std::to_string(p + 1) + tag)) << "pixel " << p + 1;
}

}  // namespace testing
}  // namespace tavelox::rawdata

#endif
