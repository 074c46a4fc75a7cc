// Set_Xspace: the titles of every name of the vocabulary (with the single
// micro and angstrom bytes), the caller's x title, the "Distance" y title by
// the file kind, and the check and enabled states of the "&X space" menu.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "plot/views/views_xspace.h"
#include "test_views_support.h"

namespace plot::views {
namespace {

// Drives Set_Xspace with names and optional titles, then reads the outcome from two shared places:
// the name and axis titles in Xspace_Vars() and the item states in Menu_States(). A table of cases
// feeds the parameterised test, one row for each known name. The separate tests make several calls
// in a row without a reset between them, which shows what a later call keeps, replaces or clears.
struct XspaceCase {
  const char* label;
  const char* name;
  std::string x_title;
  std::string y_title;
  int checked;  // 0: no item checked
  bool wavelength, dtt, conversions;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// XspaceCase; a failing case then prints its name.
void PrintTo(const XspaceCase& c, std::ostream* os) { *os << c.name; }

// A hex escape takes in as many hex digits as follow it. "\xB5sec" and "\xC5-1" end after two
// digits because 's' and '-' are not hex digits; a following letter a to f would need a split
// literal.
const XspaceCase kXspaceCases[] = {
    {"TwoTheta", "2theta", "2theta (deg)", "Intensity (arb. units)", kCmd2Theta, true, false, true},
    {"Tof", "TOF", "TOF (\xB5sec)", "Intensity (arb. units)", kCmdTof, false, true, true},
    {"Mono", "mono", "sin(theta)/lambda", "Fcalc. - Fobs.", 0, false, false, false},
    {"Lambda", "Lambda", "Lambda", "F(Lambda)", 0, false, false, false},
    {"Energy", "Energy", "Energy", "F(Energy).", 0, false, false, false},
    {"Frequency", "Frequency", "Frequency", "F(Frequency)", 0, false, false, false},
    {"Temperature", "Temperature", "Temperature", "F(Temperature)", 0, false, false, false},
    {"Time", "Time", "Time", "F(time)", 0, false, false, false},
    {"Distance", "Distance", "Distance(R) (Angstroms)", "G(R)", 0, false, false, false},
    {"Dspace", "d-space", "d-spacing (\xC5)", "Intensity (arb. units)", kCmdDspace, false, false, true},
    {"Qspace", "q-space", "Q (\xC5-1)", "Intensity (arb. units)", kCmdQspace, false, false, true},
    {"Sspace", "s-space", "s (\xC5-1)", "Intensity (arb. units)", kCmdSspace, false, false, true},
};

class XspaceNames : public ::testing::TestWithParam<XspaceCase> {};

// A missing entry or an unset state counts as unchecked.
bool checked(int cmd) {
  auto it = Menu_States().find(cmd);
  return it != Menu_States().end() && it->second.checked.value_or(false);
}
bool enabled(int cmd) {
  auto it = Menu_States().find(cmd);
  return it != Menu_States().end() && it->second.enabled.value_or(false);
}

TEST_P(XspaceNames, TitlesAndMenu) {
  const XspaceCase& c = GetParam();
  Set_Xspace(c.name);
  // The stored texts have a fixed width, hence the comparison without trailing blanks.
  EXPECT_EQ(Xspace_Vars().Xspace.trimmed(), c.name);
  EXPECT_EQ(Xspace_Vars().Xaxis_Title.trimmed(), c.x_title);
  EXPECT_EQ(Xspace_Vars().Yaxis_Title.trimmed(), c.y_title);
  for (int cmd : {kCmd2Theta, kCmdTof, kCmdDspace, kCmdQspace, kCmdSspace}) {
    SCOPED_TRACE(cmd);
    // Compares all five items with the one expected, so a second checked item fails too; a row
    // with 0 expects none.
    EXPECT_EQ(checked(cmd), cmd == c.checked);
  }
  EXPECT_EQ(enabled(kCmdChangeWavelength), c.wavelength);
  EXPECT_EQ(enabled(kCmdChangeDtt), c.dtt);
  for (int cmd : {kCmdDspace, kCmdQspace, kCmdSspace}) EXPECT_EQ(enabled(cmd), c.conversions);
  // "2theta" and "Time (TOF)" are never enabled or disabled here.
  EXPECT_FALSE(Menu_States().count(kCmd2Theta) && Menu_States().at(kCmd2Theta).enabled.has_value());
}

// Test names may not contain '-', so the label, such as "Dspace", names the case instead of
// "d-space".
INSTANTIATE_TEST_SUITE_P(EveryName, XspaceNames, ::testing::ValuesIn(kXspaceCases),
                         [](const ::testing::TestParamInfo<XspaceCase>& i) { return std::string(i.param.label); });

TEST(XspaceTitles, SignsAreSingleBytes) {
  Set_Xspace("TOF");
  // "TOF (", the sign, "sec)" make 5 + 1 + 4 = 10 bytes; a two-byte UTF-8 sign would give 11.
  EXPECT_EQ(Xspace_Vars().Xaxis_Title.len_trim(), 10u);
  Set_Xspace("q-space");
  EXPECT_EQ(Xspace_Vars().Xaxis_Title.len_trim(), 7u);
  EXPECT_EQ(Xspace_Vars().Xaxis_Title.view()[3], '\xC5');
}

TEST(XspaceTitles, CallerTitleAndFileKind) {
  Set_Xspace("TOF", std::nullopt, std::string("My own x title, far longer than thirty characters   "));
  // The caller's title is cut to the 30 characters of the field, and the y title stays that of
  // TOF.
  EXPECT_EQ(Xspace_Vars().Xaxis_Title.trimmed(), "My own x title, far longer tha");
  EXPECT_EQ(Xspace_Vars().Yaxis_Title.trimmed(), "Intensity (arb. units)");
  Set_Xspace("Distance", std::string("PRF"));
  EXPECT_EQ(Xspace_Vars().Yaxis_Title.trimmed(), "G(R) x 1000");
  // Without the file kind the factor 1000 is gone again, so the kind of the previous call is not
  // remembered.
  Set_Xspace("Distance");
  EXPECT_EQ(Xspace_Vars().Yaxis_Title.trimmed(), "G(R)");
}

TEST(XspaceTitles, UnknownNamesKeepTitlesAndClearMenu) {
  // "2Theta" differs from a known name only in its capital, which shows that names are matched by
  // case.
  for (const char* name : {"----", "2Theta"}) {
    SCOPED_TRACE(name);
    // A known name goes first, so that there are titles to keep and menu states to clear.
    Set_Xspace("2theta");
    Set_Xspace(name, std::nullopt, std::string("ignored"));
    EXPECT_EQ(Xspace_Vars().Xspace.trimmed(), name);
    EXPECT_EQ(Xspace_Vars().Xaxis_Title.trimmed(), "2theta (deg)");
    EXPECT_EQ(Xspace_Vars().Yaxis_Title.trimmed(), "Intensity (arb. units)");
    for (int cmd : {kCmd2Theta, kCmdTof, kCmdDspace, kCmdQspace, kCmdSspace}) EXPECT_FALSE(checked(cmd));
    for (int cmd : {kCmdDspace, kCmdQspace, kCmdSspace, kCmdChangeWavelength, kCmdChangeDtt}) EXPECT_FALSE(enabled(cmd));
  }
}

TEST(XspaceTitles, LongNameIsCutToTwenty) {
  Set_Xspace("2theta_and_more_than_20");
  // Read through view() and not trimmed, since the cut name fills all 20 characters. The cut name
  // is unknown, so no title is set.
  EXPECT_EQ(Xspace_Vars().Xspace.view(), "2theta_and_more_than");
  EXPECT_TRUE(Xspace_Vars().Xaxis_Title.blank());
}

TEST(XspaceTitles, ResetGivesNone) {
  Set_Xspace("2theta");
  Reset_Xspace();
  EXPECT_EQ(Xspace_Vars().Xspace.trimmed(), "----");
  EXPECT_TRUE(Xspace_Vars().Xaxis_Title.blank());
  // Reset removes the entries themselves, whereas an unknown name is only shown to leave the items
  // unchecked and disabled.
  EXPECT_TRUE(Menu_States().empty());
}

}  // namespace
}  // namespace plot::views
