// The slot catalogue: the generated rows equal the table they were generated
// from (scripts/job/job_slots.tsv), the rows of each area cover its slots in
// order without overlap, every constant names one slot, and the constants
// and their aliases hold the slot numbers of the control-file layout.
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/job/job_data.h"
#include "refine/job/job_slots.h"
#include "refine/job/tests/test_job_support.h"

namespace refine::job::test {
namespace {

// Cuts a line at each sep and keeps empty fields, so that a field's position still matches its
// column: "a,,b" gives "a", "" and "b". An empty line gives no fields at all, so a caller may take
// front() only of text that is not empty.
std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) out.push_back(field);
  // getline reports no field after a trailing separator. Without this step "a," would give one
  // field instead of two, and a table row with an empty last column would come out one short.
  if (!line.empty() && line.back() == sep) out.emplace_back();
  return out;
}

// The table's rows as field maps by the header's column names.
std::vector<std::map<std::string, std::string>> table_rows() {
  // JOB_SLOT_TABLE is a macro that must expand to the path of the table; nothing in this file
  // defines it.
  std::ifstream in(JOB_SLOT_TABLE);
  // The check is non-fatal because an ASSERT cannot be used in a function that returns a value.
  // With a file that does not open, the loop below reads nothing and the caller gets an empty
  // list.
  EXPECT_TRUE(in.good()) << JOB_SLOT_TABLE;
  std::vector<std::string> header;
  std::vector<std::map<std::string, std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and # lines are skipped ahead of the header too, so notes may stand above the
    // column names.
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split(line, '\t');
    // The first line that is not skipped supplies the column names; it is not returned as a row.
    if (header.empty()) {
      header = f;
      continue;
    }
    EXPECT_EQ(f.size(), header.size()) << line;
    std::map<std::string, std::string> r;
    // Bounded by both lengths, so a row of the wrong width is reported above and still read
    // without overrunning. A column it lacks is absent from the map, and a later at() for it
    // throws, which fails that test.
    for (std::size_t i = 0; i < header.size() && i < f.size(); ++i) r[header[i]] = f[i];
    rows.push_back(r);
  }
  return rows;
}

// The spelling used in the table's area column; a changed word here breaks the comparison with the
// table, not just the trace text.
std::string area_text(Slot_Area a) {
  switch (a) {
    case Slot_Area::kPhase: return "phase";
    case Slot_Area::kGlobal: return "global";
    case Slot_Area::kAtom: return "atom";
  }
  // Reached only by a value outside the enumerators. With no default in the switch, a compiler
  // that warns about unhandled enumerators can point out a new area that has no text yet.
  return "?";
}

// The word that stands before the colon in the table's variants column, so each one must match the
// table letter for letter.
std::string condition_text(Stem_Condition c) {
  switch (c) {
    case Stem_Condition::kSplit: return "split";
    case Stem_Condition::kPseudoVoigt: return "pv";
    case Stem_Condition::kPearson: return "pearson";
    case Stem_Condition::kAsymmetryLengths: return "sl";
    case Stem_Condition::kShiftModes: return "modes";
    case Stem_Condition::kBasis: return "basis";
    case Stem_Condition::kHelix: return "helix";
    case Stem_Condition::kComponents: return "components";
    case Stem_Condition::kSpherical: return "spherical";
    case Stem_Condition::kConical: return "conical";
    case Stem_Condition::kAxial: return "axial";
    case Stem_Condition::kRgb: return "rgb";
  }
  return "?";
}

// Rebuilds the table's text from each generated row and compares column by column. Rows are paired
// by position, so a row out of order fails even when its contents are right.
TEST(JobSlotCatalogue, GeneratedRowsEqualTheTable) {
  std::vector<std::map<std::string, std::string>> named;
  // Rows whose area contains "_span" have no counterpart in the catalogue; they are left out here
  // and read again by the test of the names.
  for (const auto& r : table_rows())
    if (r.at("area").find("_span") == std::string::npos) named.push_back(r);
  // Fatal on purpose: the loop indexes the catalogue by the table's row number and would run past
  // its end if the table had more rows.
  ASSERT_EQ(named.size(), kSlotCatalogue.size());
  for (std::size_t i = 0; i < named.size(); ++i) {
    const auto& t = named[i];
    const Slot_Catalogue_Row& g = kSlotCatalogue[i];
    SCOPED_TRACE("row " + std::to_string(i) + ": " + t.at("area") + " " + t.at("first"));
    EXPECT_EQ(area_text(g.Area), t.at("area"));
    EXPECT_EQ(std::to_string(g.First), t.at("first"));
    EXPECT_EQ(std::to_string(g.Last), t.at("last"));
    // The column may list several names separated by commas. The generated row carries the first;
    // the others are aliases.
    EXPECT_EQ(std::string(g.Constant), split(t.at("constant"), ',').front());
    EXPECT_EQ(std::string(g.Stem), t.at("stem"));
    EXPECT_EQ(std::string(g.Stem_Tof), t.at("stem_tof"));
    EXPECT_EQ(std::string(g.Stem_Energy), t.at("stem_energy"));
    EXPECT_EQ(std::string(g.Stem_II), t.at("stem_ii"));
    EXPECT_EQ(std::string(g.Stem_II_Domain), t.at("stem_ii_domain"));
    EXPECT_EQ(g.Tof_First, t.at("order") == "tof");
    EXPECT_EQ(g.Plain_Cut, t.at("cut") == "plain");
    // Rebuilds the variants column as condition:stem pairs joined by semicolons, in stored order.
    // Two variants S under kSplit and P under kPseudoVoigt give "split:S;pv:P", and none at all is
    // written "-" in the table.
    std::string variants;
    for (int v = 0; v < g.Variant_Count; ++v) {
      if (v > 0) variants += ';';
      variants += condition_text(g.Variants[static_cast<std::size_t>(v)].When) + ":" +
                  std::string(g.Variants[static_cast<std::size_t>(v)].Stem);
    }
    EXPECT_EQ(variants.empty() ? "-" : variants, t.at("variants"));
    EXPECT_EQ(std::string(g.Meaning), t.at("meaning"));
  }
}

// Phase slots 1..97 (98 on are the further parameters and special
// reflections), global slots 1..300 and atom slots 1..64 are covered by the
// named rows, in order, each slot once.
TEST(JobSlotCatalogue, RowsCoverEachAreaInOrder) {
  struct Cover {
    Slot_Area area;
    int last;
  };
  for (const Cover c : {Cover{Slot_Area::kPhase, phase_slot::kFurtherFirst - 1}, Cover{Slot_Area::kGlobal, 300},
                        Cover{Slot_Area::kAtom, kAtomSlots}}) {
    SCOPED_TRACE(area_text(c.area));
    // The slot at which the next row of this area has to begin. After a row covering 3 to 5 it is
    // 6: a following row that starts at 7 shows a gap, one that starts at 5 an overlap.
    int next = 1;
    for (const Slot_Catalogue_Row& r : kSlotCatalogue) {
      if (r.Area != c.area) continue;
      EXPECT_EQ(r.First, next);
      EXPECT_LE(r.First, r.Last);
      next = r.Last + 1;
    }
    // Catches rows missing at the end of the area, and an area without rows, where next is still
    // 1.
    EXPECT_EQ(next, c.last + 1);
    for (int s = 1; s <= c.last; ++s) {
      const Slot_Catalogue_Row* r = Find_Slot_Row(c.area, s);
      // Fatal, because the next line dereferences the row.
      ASSERT_NE(r, nullptr) << s;
      EXPECT_TRUE(s >= r->First && s <= r->Last);
    }
    // Slot numbers start at 1, so 0 and the number just past the last covered slot must both find
    // nothing.
    EXPECT_EQ(Find_Slot_Row(c.area, 0), nullptr);
    EXPECT_EQ(Find_Slot_Row(c.area, c.last + 1), nullptr);
  }
}

// Every name of the table (constants, aliases, the members of a {n} run)
// names one slot of its area; a run of one member has no {n}.
TEST(JobSlotCatalogue, EveryNameNamesOneSlot) {
  std::map<std::string, std::map<std::string, int>> slots_by_area;
  for (const auto& r : table_rows()) {
    std::string area = r.at("area");
    // A span row shares the names of its area: "phase_span" is cut to "phase", so a clash between
    // the two kinds of row is seen.
    if (const auto u = area.find("_span"); u != std::string::npos) area.resize(u);
    const int first = std::stoi(r.at("first")), last = std::stoi(r.at("last"));
    for (const char* col : {"constant", "tof", "energy", "ii"}) {
      // A column the table does not have and a "-" entry both mean that there is no name to check.
      if (r.count(col) == 0 || r.at(col) == "-") continue;
      for (const std::string& name : split(r.at(col), ',')) {
        // A name with braces numbers its members from the value inside them: Ab{0}c on slots 5 to
        // 7 stands for Ab0c at 5, Ab1c at 6 and Ab2c at 7.
        const auto open = name.find('{');
        std::vector<std::pair<std::string, int>> expanded;
        if (open != std::string::npos) {
          // stoi stops at the closing brace, so the text after it does not disturb the number.
          const int base = std::stoi(name.substr(open + 1));
          const std::string tail = name.substr(name.find('}') + 1);
          for (int s = first; s <= last; ++s)
            expanded.emplace_back(name.substr(0, open) + std::to_string(base + s - first) + tail, s);
        } else if (first == last) {
          expanded.emplace_back(name, first);
        } else {
          // A run of several slots without braces gets two names, for its first and its last slot,
          // as with kFormFactorFirst and kFormFactorLast.
          expanded.emplace_back(name + "First", first);
          expanded.emplace_back(name + "Last", last);
        }
        for (const auto& [n, s] : expanded) {
          // emplace leaves an existing entry alone and returns it, so a name met again passes if
          // it gives the same slot and fails if it gives another.
          auto [it, fresh] = slots_by_area[area].emplace(n, s);
          EXPECT_TRUE(fresh || it->second == s) << area << " k" << n << " names slots " << it->second << " and " << s;
        }
      }
    }
  }
  // Guards against a loop that checked little or nothing: the 97 named phase slots together with
  // their aliases must yield more than 97 names.
  EXPECT_GT(slots_by_area["phase"].size(), 97u);
}

// The constants and their aliases against the slot numbers of the
// control-file layout: the lines that fill each slot for constant
// wavelength, time of flight, energy and integrated intensities.
struct Known_Slot {
  // Also serves as the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* Name;
  int Constant;
  int Slot;
};
// GoogleTest finds this by argument-dependent lookup; otherwise it would print a failing parameter
// as raw bytes.
void PrintTo(const Known_Slot& c, std::ostream* os) { *os << c.Name; }

// The expected slots are written out by hand, apart from the table, so an error in the table that
// the generator copied faithfully still shows. Several names on one slot are intended: slot 5 of a
// phase is kW, kSig0 and kScale5.
constexpr Known_Slot kKnownSlots[] = {
    {"phase_Scale", phase_slot::kScale, 1},
    {"phase_Scale1_ii", phase_slot::kScale1, 1},
    {"phase_Bover", phase_slot::kBover, 2},
    {"phase_U", phase_slot::kU, 3},
    {"phase_Sig2_tof", phase_slot::kSig2, 3},
    {"phase_Scale3_ii", phase_slot::kScale3, 3},
    {"phase_W", phase_slot::kW, 5},
    {"phase_Sig0_tof", phase_slot::kSig0, 5},
    {"phase_Scale5_ii", phase_slot::kScale5, 5},
    {"phase_CellA", phase_slot::kCellA, 6},
    {"phase_CellF", phase_slot::kCellF, 11},
    {"phase_Pref1", phase_slot::kPref1, 12},
    {"phase_Scale6_ii", phase_slot::kScale6, 12},
    {"phase_Ext1_ii", phase_slot::kExt1, 13},
    {"phase_Alpha0_tof", phase_slot::kAlpha0, 14},
    {"phase_X", phase_slot::kX, 15},
    {"phase_Y", phase_slot::kY, 16},
    {"phase_Shape1", phase_slot::kShape1, 17},
    {"phase_Ext5_ii", phase_slot::kExt5, 17},
    {"phase_Strain1", phase_slot::kStrain1, 18},
    {"phase_Ext7_ii", phase_slot::kExt7, 19},
    {"phase_Scale7_ii", phase_slot::kScale7, 20},
    {"phase_Strain15", phase_slot::kStrain15, 32},
    {"phase_Scale19_ii", phase_slot::kScale19, 32},
    {"phase_LorentzStrain", phase_slot::kLorentzStrain, 33},
    {"phase_GaussSize", phase_slot::kGaussSize, 34},
    {"phase_Z1_tof", phase_slot::kZ1, 34},
    {"phase_Beta0_tof", phase_slot::kBeta0, 35},
    {"phase_Asym4", phase_slot::kAsym4, 37},
    {"phase_Scale24_ii", phase_slot::kScale24, 38},
    {"phase_Shift3", phase_slot::kShift3, 40},
    {"phase_SL", phase_slot::kSL, 41},
    {"phase_DL", phase_slot::kDL, 42},
    {"phase_ULambda2", phase_slot::kULambda2, 43},
    {"phase_Gam2_tof", phase_slot::kGam2, 46},
    {"phase_LorentzSize", phase_slot::kLorentzSize, 51},
    {"phase_Z0_tof", phase_slot::kZ0, 51},
    {"phase_Size9", phase_slot::kSize9, 59},
    {"phase_Alpha0T", phase_slot::kAlpha0T, 60},
    {"phase_ShiftModel1", phase_slot::kShiftModel1, 64},
    {"phase_ShiftModel21", phase_slot::kShiftModel21, 84},
    {"phase_PrefRatio1", phase_slot::kPrefRatio1, 85},
    {"phase_PrefFraction5", phase_slot::kPrefFraction5, 94},
    {"phase_PhaseZero", phase_slot::kPhaseZero, 95},
    {"phase_PhaseSySin", phase_slot::kPhaseSySin, 97},
    {"phase_FurtherFirst", phase_slot::kFurtherFirst, kDefaultSpRefBase + 1},
    {"global_Zero", global_slot::kZero, 1},
    {"global_SyCos", global_slot::kSyCos, 2},
    {"global_Dtt1_tof", global_slot::kDtt1, 2},
    {"global_StE2_energy", global_slot::kStE2, 3},
    {"global_Zerot", global_slot::kZerot, 4},
    {"global_WCross", global_slot::kWCross, 8},
    {"global_Lambda", global_slot::kLambda, 9},
    {"global_TwoThetaBank_tof", global_slot::kTwoThetaBank, 9},
    {"global_MicroAbsorptionP0", global_slot::kMicroAbsorptionP0, 10},
    {"global_LambdaRatio", global_slot::kLambdaRatio, 13},
    {"global_BackgroundFirst", global_slot::kBackgroundFirst, 14},
    {"global_BackgroundModelLast", global_slot::kBackgroundModelLast, 37},
    {"global_BackgroundPointsLast", global_slot::kBackgroundPointsLast, 13 + 277},
    {"global_BackgroundProfilesFirst", global_slot::kBackgroundProfilesFirst, 291},
    {"global_BackgroundLast", global_slot::kBackgroundLast, kGlobalPatternSlots},
    {"global_LaueSpectrumFirst", global_slot::kLaueSpectrumFirst, 41},
    {"atom_X", atom_slot::kX, 1},
    {"atom_Occ", atom_slot::kOcc, 5},
    {"atom_Rx", atom_slot::kRx, 6},
    {"atom_C1", atom_slot::kC1, 6},
    {"atom_MagneticPhase", atom_slot::kMagneticPhase, 12},
    {"atom_Beta11", atom_slot::kBeta11, 13},
    {"atom_C9", atom_slot::kC9, 15},
    {"atom_Beta23", atom_slot::kBeta23, 18},
    {"atom_FormFactorFirst", atom_slot::kFormFactorFirst, 19},
    {"atom_FormFactorLast", atom_slot::kFormFactorLast, kAtomSlots},
};

class JobKnownSlot : public ::testing::TestWithParam<Known_Slot> {};

TEST_P(JobKnownSlot, HoldsTheLayoutSlot) { EXPECT_EQ(GetParam().Constant, GetParam().Slot); }

// Names each case after its entry, so a failure reads as
// Layout/JobKnownSlot.HoldsTheLayoutSlot/phase_W rather than by an index that shifts when entries
// are added.
INSTANTIATE_TEST_SUITE_P(Layout, JobKnownSlot, ::testing::ValuesIn(kKnownSlots),
                         [](const ::testing::TestParamInfo<Known_Slot>& i) { return std::string(i.param.Name); });

// The accessors reach the storage the tables hold: the same slot by both
// ways, and global slots apart per pattern.
TEST(JobSlotAccess, AccessorsReachTheTables) {
  // Written through the accessor with the constant and read back with the bare number 5, which
  // checks the constant and the accessor together.
  Phase_Slot(2, 3, phase_slot::kW).Value = 0.25f;
  EXPECT_EQ(Job().Phase_Parameters.slot(2, 3, 5).Value, 0.25f);
  // Equal addresses show that both ways reach one object; equal values alone could come from a
  // copy.
  EXPECT_EQ(&Phase_Slot(2, 3, phase_slot::kW), &Job().Phase_Parameters.slot(2, 3, 5));
  Global_Slot(2, global_slot::kZero).Value = 1.5f;
  // Pattern 1 must still be zero after the write to pattern 2, which relies on the test starting
  // from a cleared job.
  EXPECT_EQ(Global_Slot(1, global_slot::kZero).Value, 0.0f);
  // The storage is flat, one pattern's slots after another's, and counts from 0: slot 1 of pattern
  // 2 lies at (2 - 1) * kGlobalPatternSlots + (1 - 1).
  EXPECT_EQ(Global_Parameters().storage()[kGlobalPatternSlots].Value, 1.5f);
  Reset_Job();
  EXPECT_EQ(Global_Slot(2, global_slot::kZero).Value, 0.0f);
}

}  // namespace
}  // namespace refine::job::test
