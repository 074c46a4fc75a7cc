// The whole generated table (the gzip copy of magnetic_data.txt): every group
// agrees with spglib's numbers, labels, Litvin number and type and is found by
// each of its numbers, and its binary copy reads back the same.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/os/os_files.h"
#include "tools/magnetic_groups/magnetic_groups.h"
#include "tools/magnetic_groups/tests/magnetic_groups_test_support.h"

using namespace magnetic_groups_test;

TEST(MagneticDatabaseFull, AllGroupsAgreeWithSpglibAndAreFound) {
  const auto& db = full_db();
  ASSERT_EQ(db.groups.size(), 1651u);
  for (const auto& ref : spglib_reference()) {
    expect_agrees_with_spglib(db, ref);
    EXPECT_EQ(mg::find_by_litvin(db, ref.litvin), ref.group);
    EXPECT_EQ(mg::find_by_bns_label(db, ref.bns), ref.group);
    EXPECT_EQ(mg::find_by_og_label(db, ref.og), ref.group);
  }
  // Groups the old +-180 window around the Litvin number missed.
  EXPECT_EQ(mg::find_by_litvin(db, 626), mg::find_by_bns_label(db, "47.256"));
  const auto g = mg::find_by_og_label(db, "55.4.444");
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(db.groups[static_cast<std::size_t>(*g - 1)].og_number, (std::array<int, 3>{55, 4, 444}));
  EXPECT_FALSE(mg::find_by_og_label(db, " 55.4.444").has_value());
}

TEST(MagneticDatabaseFull, BinaryCopyOfTheWholeTableRoundTrips) {
  const auto& db = full_db();
  const std::string path = platform::os::temporary_folder() + "/mg_full_round_trip.bin";
  ASSERT_TRUE(mg::write_magnetic_binary(db, path).ok);
  mg::Magnetic_Group_Database back;
  const auto r = mg::read_magnetic_binary(path, back);
  std::remove(path.c_str());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(back, db);
}

