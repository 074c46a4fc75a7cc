// The profile table and its record operations: deep copies, exchanges that
// move whole slots, clearing that keeps what the reset leaves alone,
// trimming, deletion of slots, the sort cases and the table rules for the
// shown PRF profile and a full table. The sort is checked against the
// dialog's own algorithm (neighbour exchanges by three deep copies each).
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "profile_tools/tests/test_profile_tools_support.h"

namespace plot::profile_tools {
namespace {

using test::origin_record;
using test::points_record;

// Slot s holds a profile that says which one it was: Title "slot s", X from s.
void fill_slots(int n) {
  // Slots count from 1. Setting the count and filling slots 1 to n leaves later slots as they
  // were, so a smaller table after a larger one needs a reset first.
  Profile_Table_Type& t = Profile_Table();
  t.nperfiles = n;
  for (int s = 1; s <= n; ++s) {
    // The point count differs per slot too: slot 1 gets 4 points with X 1 to 4, slot 2 gets 5
    // points with X 2 to 6.
    t.Mono(s) = points_record(3 + s, static_cast<float>(s));
    t.Mono(s).Title = "slot " + std::to_string(s);
    // Nref equals the slot number, so the origin record can be traced after a move independently
    // of the pattern's Title.
    t.Prf(s) = origin_record(s % 2 == 0 ? "DATA" : "PRF", s);
  }
}

// The trimmed text is copied into a string, so the result stays valid when the slot is later moved
// or cleared.
std::string title_of(int s) { return std::string(Profile_Table().Mono(s).Title.trimmed()); }

TEST(ProfileRecords, StoredCopyIsIndependentOfItsSource) {
  fill_slots(2);
  Profile_Table_Type& t = Profile_Table();
  // The source comes first and the destination second: slot 2 is overwritten here and takes slot
  // 1's title.
  Store_Mono_Profile(t.Mono(1), t.Mono(2));
  Store_PRF_Profile(t.Prf(1), t.Prf(2));
  t.Mono(2).X[0] = -5.0f;
  t.Mono(2).Y.push_back(99.0f);
  t.Prf(2).Refl_Label[0] = "changed";
  t.Prf(2).Refl_Pos[0] = 77.0f;
  EXPECT_EQ(t.Mono(1).X[0], 1.0f);
  // Slot 1 was built with 3 + 1 = 4 points; storage shared with the copy would show 5 after the
  // push_back.
  EXPECT_EQ(t.Mono(1).Y.size(), 4u);
  EXPECT_EQ(t.Prf(1).Refl_Label[0], " label 0");
  EXPECT_EQ(t.Prf(1).Refl_Pos[0], 10.0f);
  EXPECT_EQ(title_of(2), "slot 1");
}

TEST(ProfileRecords, StoringAnUnallocatedArrayLeavesTheDestinationWithout) {
  Diffraction_Pattern_Type src = points_record(4, 0.0f);
  src.Ycalc.clear();
  // The array and its flag are separate fields, so both are put in the unallocated state.
  src.Ycalc_Allocated = false;
  // The destination starts with ten points and its own Ycalc, so a copy that merely skipped the
  // missing array would leave old values behind.
  Diffraction_Pattern_Type dst = points_record(10, 5.0f);
  Store_Mono_Profile(src, dst);
  EXPECT_TRUE(dst.Ycalc.empty());
  EXPECT_FALSE(dst.Ycalc_Allocated);
  EXPECT_EQ(dst.X, src.X);
}

TEST(ProfileRecords, SwapMovesReflectionsRegionsAndKindWithTheSlot) {
  Profile_Table_Type& t = Profile_Table();
  t.nperfiles = 2;
  t.Prf(1) = origin_record("PRF", 300);
  t.Prf(1).Nexcl = 2;
  t.Prf(1).Excl_Min[1] = 40.0f;
  t.Prf(2) = origin_record("DATA", 0);
  // The buffer address is taken before the exchange. Moving or swapping a vector hands over its
  // buffer, whereas copying into another vector cannot give the same address.
  const float* storage = t.Prf(1).Refl_Pos.data();
  Swap_PRF_Profiles(t.Prf(1), t.Prf(2));
  EXPECT_TRUE(Kind_Is(t.Prf(2), "PRF"));
  EXPECT_TRUE(Kind_Is(t.Prf(1), "DATA"));
  EXPECT_EQ(t.Prf(2).Nref, 300);
  ASSERT_EQ(t.Prf(2).Refl_Pos.size(), 300u);
  // Positions are 10 + j, so the last of the 300 reflections lies at 10 + 299 = 309.
  EXPECT_EQ(t.Prf(2).Refl_Pos[299], 309.0f);
  EXPECT_EQ(t.Prf(2).Excl_Min[1], 40.0f);
  EXPECT_EQ(t.Prf(1).Nref, 0);
  EXPECT_TRUE(t.Prf(1).Refl_Pos.empty());
  EXPECT_EQ(t.Prf(2).Refl_Pos.data(), storage);  // moved, not copied
}

TEST(ProfileRecords, ClearMonoKeepsIntegerArraysAndTheFieldsItDoesNotReset) {
  Diffraction_Pattern_Type m;
  // All arrays get five elements, including Point_Status and N_Contrib, whose size must still be 5
  // after the clear.
  tavelox::patterns::Allocate_Diffraction_Pattern(m, 5);
  m.Title = "read";
  m.Scattering_Variable = "2theta";
  // T_Sample, Monitor, Step and Legend_X get values that differ from a cleared field, so a reset
  // of any of them would show below.
  m.T_Sample = 300.0f;
  m.Monitor = 1.0e5f;
  m.Step = 0.05f;
  m.Legend_X = "2Theta";
  m.Conversion = {1.5f, 1.6f, 0.5f, 1.39f, 7.0f};
  m.X_Max = 9.0f;
  Clear_Mono_Profile(m);
  EXPECT_TRUE(m.Title.blank());
  EXPECT_TRUE(m.Scattering_Variable.blank());
  EXPECT_EQ(m.Npts, 0);
  EXPECT_EQ(m.X_Max, 0.0f);
  for (float c : m.Conversion) EXPECT_EQ(c, 0.0f);
  for (const auto* v : {&m.X, &m.Y, &m.Ycalc, &m.Sigma, &m.Bgr}) EXPECT_TRUE(v->empty());
  EXPECT_FALSE(m.X_Allocated || m.Y_Allocated || m.Ycalc_Allocated || m.Bgr_Allocated || m.Sigma_Allocated);
  EXPECT_EQ(m.Point_Status.size(), 5u);
  EXPECT_EQ(m.N_Contrib.size(), 5u);
  EXPECT_EQ(m.T_Sample, 300.0f);
  EXPECT_EQ(m.Monitor, 1.0e5f);
  EXPECT_EQ(m.Step, 0.05f);
  EXPECT_EQ(m.Legend_X, "2Theta");
}

TEST(ProfileRecords, ClearPrfReleasesEverything) {
  PRF_Profile_Type p = origin_record("PRF", 7);
  p.Nvk = {1};
  p.Kvec_Max = 1;
  p.Kvec = {{0.5f, 0.0f, 0.0f}};
  p.Nexcl = 3;
  // Index 2 is the last of the three excluded regions, so the clear has to reach the whole range
  // in use.
  p.Excl_Max[2] = 5.0f;
  Clear_PRF_Profile(p);
  EXPECT_TRUE(p.Kind.blank() && p.Filename.blank() && p.Directory.blank());
  EXPECT_EQ(p.Nref + p.Nphases + p.Nexcl, 0);
  EXPECT_EQ(p.Excl_Max[2], 0.0f);
  EXPECT_TRUE(p.Kvec.empty() && p.Nvk.empty() && p.Refl_Label.empty() && p.Refl_Code.empty());
}

TEST(ProfileRecords, FitProfileArraysCutsThePointArraysOnly) {
  Diffraction_Pattern_Type m;
  tavelox::patterns::Allocate_Diffraction_Pattern(m, 100);
  // Each X holds its own index, which shows that the cut keeps the first 80 points and drops the
  // tail.
  for (int i = 0; i < 100; ++i) m.X[static_cast<std::size_t>(i)] = static_cast<float>(i);
  m.Npts = 80;
  Fit_Profile_Arrays(m);
  EXPECT_EQ(m.X.size(), 80u);
  EXPECT_EQ(m.Y.size(), 80u);
  EXPECT_EQ(m.Ycalc.size(), 80u);
  EXPECT_EQ(m.X[79], 79.0f);
  // Sigma and Bgr keep their old length, so after a fit their size can exceed Npts and must not be
  // taken as the point count.
  EXPECT_EQ(m.Sigma.size(), 100u);
  EXPECT_EQ(m.Bgr.size(), 100u);
  m.Npts = 0;
  Fit_Profile_Arrays(m);
  EXPECT_TRUE(m.X.empty());
}

TEST(ProfileTable, DeletingSlotsTwoAndFourOfFiveKeepsOneThreeFive) {
  fill_slots(5);
  // The numbers mean slots as they stood before the call, in any order. Deleting 2 first and then
  // the new slot 4 would remove the former slot 5 instead.
  const std::vector<int> gone = {4, 2};
  Delete_Profiles(gone);
  Profile_Table_Type& t = Profile_Table();
  ASSERT_EQ(t.nperfiles, 3);
  EXPECT_EQ(title_of(1), "slot 1");
  EXPECT_EQ(title_of(2), "slot 3");
  EXPECT_EQ(title_of(3), "slot 5");
  // Former slot 3 had three reflections, so its origin record moved up together with its pattern.
  EXPECT_EQ(t.Prf(2).Nref, 3);
  EXPECT_EQ(t.Mono(3).X[0], 5.0f);
  // The two slots freed at the end lie beyond the new count and must be emptied, not left holding
  // former contents.
  for (int s : {4, 5}) {
    EXPECT_TRUE(t.Mono(s).X.empty()) << s;
    EXPECT_TRUE(t.Mono(s).Title.blank()) << s;
    EXPECT_EQ(t.Prf(s).Nref, 0) << s;
  }
}

TEST(ProfileTable, DeletingEverySlotEmptiesTheTable) {
  fill_slots(3);
  // Each switch is set to the opposite of its state for an empty table, so the checks below prove
  // that deleting the last profile resets them.
  Profile_Visible()[1] = false;
  Profile_Show_Calc()[0] = true;
  Correct_Raw_Efficiency() = true;
  Profile_Table().PRF_Profile_Shown = true;
  Profile_Table().ProfilePRFactive = 2;
  // Slot 2 is listed twice; a repeated number must count once, or the count would not end at 0.
  const std::vector<int> all = {1, 2, 3, 2};
  Delete_Profiles(all);
  EXPECT_EQ(Profile_Table().nperfiles, 0);
  EXPECT_FALSE(Profile_Table().PRF_Profile_Shown);
  EXPECT_EQ(Profile_Table().ProfilePRFactive, 0);
  EXPECT_TRUE(Profile_Visible()[1]);
  EXPECT_FALSE(Profile_Show_Calc()[0]);
  EXPECT_FALSE(Correct_Raw_Efficiency());
  EXPECT_TRUE(Profile_Table().Mono(1).X.empty());
}

TEST(ProfileTable, AFullTableRefusesAnotherSlot) {
  Profile_Table_Type& t = Profile_Table();
  // Only the count is set, which is enough to leave a single free slot. The next append returns
  // that slot's number; the one after returns 0, which is no slot number, and leaves the count
  // alone.
  t.nperfiles = kMaxProfiles - 1;
  EXPECT_EQ(Append_Profile_Slot(), kMaxProfiles);
  EXPECT_EQ(Append_Profile_Slot(), 0);
  EXPECT_EQ(t.nperfiles, kMaxProfiles);
}

TEST(ProfileTable, KindTagsIgnoreTrailingBlanksOnly) {
  PRF_Profile_Type p;
  p.Kind = "DATA      ";
  EXPECT_TRUE(Kind_Is(p, "DATA"));
  p.Kind = " DATA";
  EXPECT_FALSE(Kind_Is(p, "DATA"));
  p.Kind = "data";
  EXPECT_FALSE(Kind_Is(p, "DATA"));
}

TEST(ProfileTable, ShownPrfProfileFollowsTheSlotsAfterSorting) {
  Profile_Table_Type& t = Profile_Table();
  t.nperfiles = 3;
  t.Prf(1).Kind = "DATA";
  t.Prf(2).Kind = "PRF";
  t.Prf(3).Kind = "MONO";
  Select_Shown_PRF_Profile();
  EXPECT_TRUE(t.PRF_Profile_Shown);
  EXPECT_EQ(t.ProfilePRFactive, 2);
  // Ascending keys 2, 3, 1 bring the former slots into the order 3, 1, 2, that is MONO, DATA, PRF.
  std::vector<float> key = {2.0f, 3.0f, 1.0f};
  Sort_Profiles(1, key);
  EXPECT_TRUE(Kind_Is(t.Prf(1), "MONO") && Kind_Is(t.Prf(2), "DATA") && Kind_Is(t.Prf(3), "PRF"));
  // The selection is made again because the slots have changed. The first slot of kind PRF or MONO
  // wins: MONO in slot 1 now comes before PRF in slot 3.
  Select_Shown_PRF_Profile();
  EXPECT_EQ(t.ProfilePRFactive, 1);
  // No PRF or MONO slot: the active slot stays, nothing is shown.
  t.Prf(1).Kind = "RAW";
  t.Prf(3).Kind = "SUMM";
  Select_Shown_PRF_Profile();
  EXPECT_FALSE(t.PRF_Profile_Shown);
  EXPECT_EQ(t.ProfilePRFactive, 1);
}

// ---- Sorting

struct Sort_Case {
  const char* name;
  int mode;
  // The key at index k belongs to slot k + 1, and the number of keys also sets how many slots are
  // filled.
  std::vector<float> keys;
  std::vector<int> order;  // former slots, in their new order
  std::vector<float> sorted;
};
// GoogleTest finds this printer by argument lookup, so it must stay in the namespace of Sort_Case;
// without it a failing case is not shown by name and mode.
void PrintTo(const Sort_Case& c, std::ostream* os) { *os << c.name << " (mode " << c.mode << ")"; }

class ProfileSort : public ::testing::TestWithParam<Sort_Case> {};

TEST_P(ProfileSort, SlotsAndKeysEndInOrder) {
  const Sort_Case& c = GetParam();
  const int n = static_cast<int>(c.keys.size());
  fill_slots(n);
  // The parameter is const and the sort reorders the keys in place, so it works on a copy.
  std::vector<float> key = c.keys;
  Sort_Profiles(c.mode, key);
  for (int s = 1; s <= n; ++s) {
    const auto k = static_cast<std::size_t>(s - 1);
    EXPECT_EQ(title_of(s), "slot " + std::to_string(c.order[k])) << "slot " << s;
    EXPECT_EQ(Profile_Table().Prf(s).Nref, c.order[k]) << "slot " << s;
    // NaN is unequal to itself, so an equality check would fail even where the NaN is in the right
    // place.
    if (std::isnan(c.sorted[k])) EXPECT_TRUE(std::isnan(key[k]));
    else EXPECT_EQ(key[k], c.sorted[k]) << "key " << s;
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// In the first case 3, 1, 2 becomes 1, 3, 2 and then 1, 2, 3, giving former slots 2, 3, 1. In the
// NaN case both comparisons with NaN are false, so only 2 and 1 change places.
const Sort_Case kSortCases[] = {
    {"ascending_312", 1, {3, 1, 2}, {2, 3, 1}, {1, 2, 3}},
    {"descending_keeps_equal_keys_in_order", 2, {1, 1, 5}, {3, 1, 2}, {5, 1, 1}},
    {"mode_3_changes_nothing", 3, {3, 1, 2}, {1, 2, 3}, {3, 1, 2}},
    {"one_slot", 1, {4}, {1}, {4}},
    {"ascending_equal_keys_stable", 1, {2, 1, 2, 1}, {2, 4, 1, 3}, {1, 1, 2, 2}},
    // A NaN neither moves nor lets a neighbour pass it.
    {"nan_is_a_wall", 1, {3, kNaN, 2, 1}, {1, 2, 4, 3}, {3, kNaN, 1, 2}},
};
// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileSort, ::testing::ValuesIn(kSortCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ProfileSortEmpty, NoSlotsChangesNothing) {
  std::vector<float> key;
  Sort_Profiles(1, key);
  EXPECT_EQ(Profile_Table().nperfiles, 0);
}

// The dialog's algorithm as the records describe it: n passes of neighbour
// exchanges, each exchange three deep copies of both records.
void copy_sort(int mode, std::vector<float>& key, std::vector<Diffraction_Pattern_Type>& mono,
               std::vector<PRF_Profile_Type>& prf) {
  const std::size_t n = key.size();
  for (std::size_t pass = 0; pass < n; ++pass) {
    // Writing j + 1 < n avoids n - 1, which would wrap around for an empty unsigned count.
    for (std::size_t j = 0; j + 1 < n; ++j) {
      // Strict comparisons leave equal keys in place, which makes the sort stable, and are false
      // for NaN.
      const bool swap_them = mode == 1 ? key[j] > key[j + 1] : key[j + 1] > key[j];
      if (!swap_them) continue;
      Diffraction_Pattern_Type tm;
      // The right-hand record is saved first because the next copy overwrites it.
      Store_Mono_Profile(mono[j + 1], tm);
      Store_Mono_Profile(mono[j], mono[j + 1]);
      Store_Mono_Profile(tm, mono[j]);
      PRF_Profile_Type tp;
      Store_PRF_Profile(prf[j + 1], tp);
      Store_PRF_Profile(prf[j], prf[j + 1]);
      Store_PRF_Profile(tp, prf[j]);
      // The keys move with the records; otherwise the next comparison would use the key of another
      // profile.
      std::swap(key[j], key[j + 1]);
    }
  }
}

TEST(ProfileSortRandom, MovedAndCopiedSortsGiveTheSameTable) {
  // The fixed seed gives the same rounds on each run, so a failure can be repeated.
  std::mt19937 rng(20261228);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Rounds differ in size, and this removes the slots a longer earlier round left behind.
    Reset_Profile_Table();
    const int n = 2 + static_cast<int>(rng() % 60);
    const int mode = 1 + static_cast<int>(rng() % 2);
    fill_slots(n);
    std::vector<float> key(static_cast<std::size_t>(n));
    for (float& k : key) {
      const auto r = rng() % 20;
      // Seven possible values over 2 to 61 slots give many ties, which test stability as well as
      // order.
      k = r == 0 ? kNaN : static_cast<float>(rng() % 7);  // repeats and a few NaNs
    }
    Profile_Table_Type& t = Profile_Table();
    // The reference copies are taken before the table is sorted, so both sorts start from the same
    // records.
    std::vector<Diffraction_Pattern_Type> mono(t.Mono_Slots.begin(), t.Mono_Slots.begin() + n);
    std::vector<PRF_Profile_Type> prf(t.Prf_Slots.begin(), t.Prf_Slots.begin() + n);
    std::vector<float> ref_key = key;
    copy_sort(mode, ref_key, mono, prf);
    Sort_Profiles(mode, key);
    for (int s = 1; s <= n; ++s) {
      const auto k = static_cast<std::size_t>(s - 1);
      EXPECT_EQ(t.Mono(s).Title, mono[k].Title) << "slot " << s;
      EXPECT_EQ(t.Mono(s).X, mono[k].X) << "slot " << s;
      EXPECT_EQ(t.Prf(s).Refl_Pos, prf[k].Refl_Pos) << "slot " << s;
      EXPECT_EQ(t.Prf(s).Kind, prf[k].Kind) << "slot " << s;
      EXPECT_TRUE(std::isnan(key[k]) ? std::isnan(ref_key[k]) : key[k] == ref_key[k]) << "key " << s;
    }
  }
}

TEST(ProfileSortRandom, FullTableOfLargeProfilesSortsQuickly) {
  Profile_Table_Type& t = Profile_Table();
  t.nperfiles = kMaxProfiles;
  std::vector<float> key(kMaxProfiles);
  for (int s = 1; s <= kMaxProfiles; ++s) {
    t.Mono(s).X.assign(10000, static_cast<float>(s));
    // The keys fall as the slots rise, so each pair is out of order and neighbour exchanges would
    // need n(n - 1) / 2 steps.
    key[static_cast<std::size_t>(s - 1)] = static_cast<float>(kMaxProfiles - s);
  }
  Sort_Profiles(1, key);
  for (int s = 1; s <= kMaxProfiles; ++s) {
    // The order is fully reversed: slot 1 now holds the X values of the former last slot, and the
    // keys run from 0 upwards.
    ASSERT_EQ(t.Mono(s).X.front(), static_cast<float>(kMaxProfiles - s + 1));
    ASSERT_EQ(key[static_cast<std::size_t>(s - 1)], static_cast<float>(s - 1));
  }
}

}  // namespace
}  // namespace plot::profile_tools
