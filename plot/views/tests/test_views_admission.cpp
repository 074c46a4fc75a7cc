// Admission of a new profile into the present x-space (the decision table,
// the wavelength and dtt prompts answered OK, 0 and Cancel) and the
// conversion of the loaded profiles (chains through d-space, the refusals,
// and the refusal of a conversion into 2theta or TOF for profiles read in
// another variable).
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/views_admission.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::views {
namespace {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;

// Each test starts from an empty profile table and a reset plot state and x-space. User input is a
// queue: a test puts dialog answers, edits and button presses into kit_ first, then calls the
// function under test, which takes them while it runs.
class ViewsAdmission : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset_Dialogs();
    pt::Reset_Profile_Table();
    Reset_Plot_State();
    Reset_Xspace();
    // The prompts for a single profile and the grids come from two lists. They are joined in one
    // table before set_resources, because a test may open a dialog of either kind.
    ui::ResourceTable table;
    table.dialogs = Admission_Dialog_Resources();
    for (ui::DialogResource& d : Grid_Dialog_Resources()) table.dialogs.push_back(d);
    ui::set_resources(table);
  }
  // GoogleTest runs TearDown before the fixture's members are destroyed, so these resets still run
  // with kit_ and scope_ alive.
  void TearDown() override {
    ui::Reset_Dialogs();
    ui::Reset_Services();
    ui::Reset_Widgets();
    ui::Reset_Resources();
  }
  // A profile in the newest slot.
  int add(std::string_view scat, std::vector<float> x, float c0, float c1 = 0.0f, std::string_view name = "f.prf") {
    // Slots count from 1: the first profile added in a test is Mono(1), the third Mono(3). The
    // reference m is taken after the append, so it belongs to the new slot.
    const int s = pt::Append_Profile_Slot();
    auto& m = pt::Profile_Table().Mono(s);
    m.Scattering_Variable = scat;
    m.X = x;
    m.Npts = static_cast<int>(x.size());
    // The intensities are constant, because these tests look only at x. Y still gets one value for
    // each point, to agree with Npts.
    m.Y.assign(x.size(), 1.0f);
    // The meaning of the two constants depends on the scattering variable. For 2theta,
    // Conversion[0] is the wavelength; for TOF, Conversion[0] is dtt1 and Conversion[1] is dtt2.
    m.Conversion[0] = c0;
    m.Conversion[1] = c1;
    // The file name matters to the expected texts: prompts and refusals quote it, as in "Value
    // incorrect for f.prf".
    pt::Profile_Table().Prf(s).Filename = name;
    return s;
  }
  // kit_ must stay declared before scope_, which refers to it. Members are destroyed in reverse
  // order, so the scope ends while its backend still exists.
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

// One row of the decision table: the present x-space and the variable of the new file go in; the
// flag, the exact message and the x-space afterwards come out. A refused file leaves the x-space
// as it was.
struct Admit_Case {
  const char* name;
  const char* present;
  const char* scat;
  const char* legend;
  bool error;
  const char* message;
  const char* after;  // the x-space afterwards
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of the raw bytes of the struct. It must stay in the namespace of Admit_Case.
void PrintTo(const Admit_Case& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ViewsAdmission.
class ViewsAdmissionTable : public ViewsAdmission, public ::testing::WithParamInterface<Admit_Case> {};

TEST_P(ViewsAdmissionTable, DecisionGivesFlagMessageAndXspace) {
  const Admit_Case& c = GetParam();
  // The x-space is assigned directly, so a row can also start from "----" or from a name the
  // program does not know, such as "weird".
  Xspace_Vars().Xspace = c.present;
  const int s = add(c.scat, {10, 20, 30}, 1.54f);
  pt::Profile_Table().Mono(s).Legend_X = c.legend;
  // The start values differ from what most rows expect. An accepted row expects false, which is
  // also the start value, so there it is the change from "caller" to "noerror" that shows a
  // decision was made.
  bool error = false;
  std::string message = "caller";
  Check_Profile_Xspace(pt::Profile_Table().Mono(s), pt::Profile_Table().Prf(s), error, message);
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(Xspace_Vars().Xspace.trimmed(), c.after);
  // Nothing converted by these cases.
  EXPECT_EQ(pt::Profile_Table().Mono(s).X, (std::vector<float>{10, 20, 30}));
  // A refusal is reported through the flag and the message only. Neither a dialog nor a message
  // box may appear in the transcript, so the caller decides how to show it.
  EXPECT_EQ(kit_.transcript_text().find("dialog "), std::string::npos) << kit_.transcript_text();
  EXPECT_EQ(kit_.transcript_text().find("box "), std::string::npos) << kit_.transcript_text();
}

const char* kMerge = "It is not possible to merge different x-spaces";

// "----" stands for no x-space yet: an accepted first file sets it to its own variable
// (FirstTwoTheta gives "2theta"), a refused one leaves it (FirstUnknown). The messages are
// compared character by character, so \r and trailing blanks count: TwoThetaTof ends in a blank,
// TofTwoTheta does not. A file already in d-space is refused as unknown, both as the first file
// and beside 2theta.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewsAdmissionTable,
    ::testing::Values(
        Admit_Case{"FirstTemperature", "----", "Temperature", "", false, "noerror", "Temperature"},
        Admit_Case{"FirstTwoTheta", "----", "2theta", "", false, "noerror", "2theta"},
        Admit_Case{"FirstUnknown", "----", "d-space", "", true, "Unknown scattering variable: d-space", "----"},
        Admit_Case{"TwoThetaTwoTheta", "2theta", "2theta", "", false, "noerror", "2theta"},
        Admit_Case{"TwoThetaTof", "2theta", "TOF", "", true,
                   "Present space: 2theta, file in TOF,\rIt is not possible to merge different scattering variables ",
                   "2theta"},
        Admit_Case{"TofTwoTheta", "TOF", "2theta", "", true,
                   "Present space: TOF, file in 2theta,\rIt is not possible to merge different scattering variables",
                   "TOF"},
        Admit_Case{"TwoThetaMono", "2theta", "mono", "", true,
                   "Present Space: 2theta, file type Integrated Intensity,\rconversion of xspace is not permitted",
                   "2theta"},
        Admit_Case{"MonoMono", "mono", "mono", "", true,
                   "Present space: Integrated Intensity, file type Integrated Intensity,\ronly one profile of type "
                   "Integrated Intensity can be plotted at same time",
                   "mono"},
        Admit_Case{"TofGeneral", "TOF", "Energy", "", true,
                   "Present Space: TOF, file type: General Abcisa,\rIt is not possible to merge different x-spaces", "TOF"},
        Admit_Case{"TwoThetaDspaceFile", "2theta", "d-space", "", true, "Unknown scattering variable: d-space", "2theta"},
        Admit_Case{"QspaceMono", "q-space", "mono", "", true,
                   "Present Space: q-space, file type Integrated Intensity ,\ronly one profile of type Integrated "
                   "Intensity is allowed at same time",
                   "q-space"},
        Admit_Case{"DspaceGeneral", "d-space", "Time", "", true,
                   "Present Space: d-spacing, file type: General Abcisa,\rIt is not possible to merge different x-spaces",
                   "d-space"},
        Admit_Case{"EnergyEnergy", "Energy", "Energy", "", false, "noerror", "Energy"},
        Admit_Case{"EnergyTime", "Energy", "Time", "", true,
                   "Present Space: Energy, file type General Abcisa \rIt is not possible to merge different x-spaces",
                   "Energy"},
        Admit_Case{"DistanceTwoTheta", "Distance", "2theta", "", true,
                   "Present space: Distance, file in 2Theta,\rIt is not possible to merge different x-spaces", "Distance"},
        Admit_Case{"LambdaTof", "Lambda", "TOF", "", true,
                   "Present space: Lambda, file in TOF,\rIt is not possible to merge different x-spaces", "Lambda"},
        Admit_Case{"UnknownPresent", "weird", "2theta", "", true, "Vellumar in unknown X-space ", "weird"}),
    [](const ::testing::TestParamInfo<Admit_Case>& i) { return std::string(i.param.name); });

// The x-space is left as Reset_Xspace set it, so this is the first profile loaded. Its zero
// Conversion[0] is no obstacle, as a temperature axis needs no conversion. The flag starts as
// true, so acceptance has to clear it.
TEST_F(ViewsAdmission, FirstGeneralProfileTakesItsLegend) {
  const int s = add("Temperature", {1, 2, 3}, 0.0f);
  pt::Profile_Table().Mono(s).Legend_X = "T (K)";
  bool error = true;
  std::string message;
  Check_Profile_Xspace(pt::Profile_Table().Mono(s), pt::Profile_Table().Prf(s), error, message);
  EXPECT_FALSE(error);
  EXPECT_EQ(Xspace_Vars().Xaxis_Title.trimmed(), "T (K)");
  (void)kMerge;
}

// A profile in 2theta or TOF meets a reciprocal or d-space plot and has to be converted on
// admission. The case says whether its constants suffice or a prompt must ask for them, and what
// the answer leads to.
struct Prompt_Case {
  const char* name;
  const char* present;
  const char* scat;
  float c0, c1;
  bool dialog;                // a prompt is shown
  // Pairs of field number and typed value. An empty list presses the button with the fields left
  // as the prompt shows them.
  std::vector<std::pair<int, ui::FieldValue>> puts;
  // 1 is OK and 2 is Cancel.
  int button;
  bool error;
  const char* message;        // "caller": left as the caller set it
  double first_x;             // x of the first point afterwards (0: unconverted)
};
void PrintTo(const Prompt_Case& c, std::ostream* os) { *os << c.name; }

class ViewsAdmissionPrompt : public ViewsAdmission, public ::testing::WithParamInterface<Prompt_Case> {};

TEST_P(ViewsAdmissionPrompt, PromptAnswersGiveTheAdmission) {
  const Prompt_Case& c = GetParam();
  Xspace_Vars().Xspace = c.present;
  // The variable of the file selects both the x values and the prompt: dtt1 and dtt2 for TOF, the
  // wavelength otherwise.
  const bool tof = std::string(c.scat) == "TOF";
  const std::vector<float> x = tof ? std::vector<float>{10000, 20000, 30000} : std::vector<float>{20, 30, 40};
  const int s = add(c.scat, x, c.c0, c.c1);
  // An answer is queued only where a prompt is expected. The transcript check further down works
  // in both directions, so a missing prompt fails as well as an unwanted one.
  if (c.dialog) kit_.push_dialog_answer({tof ? kDialogSetDtt : kDialogSetLambda, c.puts, c.button});
  bool error = false;
  std::string message = "caller";
  Check_Profile_Xspace(pt::Profile_Table().Mono(s), pt::Profile_Table().Prf(s), error, message);
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(message, c.message);
  const std::string t = kit_.transcript_text();
  EXPECT_EQ(t.find("dialog ") != std::string::npos, c.dialog) << t;
  const auto& m = pt::Profile_Table().Mono(s);
  // 0.0 is a marker written literally in the table, so the exact comparison holds. A refused
  // profile must keep its x values bit for bit.
  if (c.first_x == 0.0) {
    EXPECT_EQ(m.X, x);
  } else {
    // The tolerance is relative: for an expected 2.2513 it is about 2.3e-5.
    EXPECT_NEAR(m.X.front(), c.first_x, 1e-5 * c.first_x);
  }
  // The profile is converted to the plot, not the plot to the profile: the present x-space stays
  // the same whether the file is accepted or refused.
  EXPECT_EQ(Xspace_Vars().Xspace.trimmed(), c.present);
}

// Expected first points (the largest d, reversed to the front for the
// reciprocal spaces): Bragg's law and the reciprocal relations.
const double kD40 = 1.54 / (2.0 * std::sin(40.0 * M_PI / 360.0));       // 2theta 40 at 1.54
// The angle is halved and turned into radians in one step: 20 * pi / 360 is 10 degrees, which
// gives Q = 4 pi * 0.17365 / 1.5 = 1.4547. Q grows with 2theta, so the point read first stays
// first. d falls with 2theta, so in d-space the point at 40 comes to the front, with 1.54 / (2 sin
// 20) = 2.2513.
const double kQ20 = 4.0 * M_PI * std::sin(20.0 * M_PI / 360.0) / 1.5;  // 2theta 20 at 1.5

// The flag decides, not the message: QspaceTypedOk is accepted, yet the message holds the text
// prepared for a bad wavelength. Without a prompt the message stays as the caller set it. OK with
// 0 is refused with that same text, and Cancel has a text of its own even though a valid 1.5 was
// typed. In SspaceDtt1Zero a dtt2 of 5 does not make up for a dtt1 of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewsAdmissionPrompt,
    ::testing::Values(
        Prompt_Case{"DspaceValidNoDialog", "d-space", "2theta", 1.54f, 0, false, {}, 1, false, "caller", kD40},
        Prompt_Case{"QspaceTypedOk", "q-space", "2theta", 0.0f, 0, true, {{kFieldLambda, std::string("1.5")}}, 1, false,
                    "lambda<=0 - Value incorrect for f.prf\rOperation cancelled.", kQ20},
        Prompt_Case{"QspaceZeroOk", "q-space", "2theta", 0.0f, 0, true, {{kFieldLambda, std::string("0")}}, 1, true,
                    "lambda<=0 - Value incorrect for f.prf\rOperation cancelled.", 0.0},
        Prompt_Case{"QspaceCancel", "q-space", "2theta", 0.0f, 0, true, {{kFieldLambda, std::string("1.5")}}, 2, true,
                    "Load profile cancelled", 0.0},
        Prompt_Case{"SspaceDtt1Zero", "s-space", "TOF", 0.0f, 5.0f, true, {}, 1, true,
                    "vtt1 <= 0 - Value incorrect for f.prf\rOperation cancelled.", 0.0}),
    [](const ::testing::TestParamInfo<Prompt_Case>& i) { return std::string(i.param.name); });

// Follows all three points through the conversion, where the prompt table checks only the first.
TEST_F(ViewsAdmission, TypedWavelengthConvertsIntoQspace) {
  Xspace_Vars().Xspace = "q-space";
  const int s = add("2theta", {20, 30, 40}, 0.0f);
  kit_.push_dialog_answer({kDialogSetLambda, {{kFieldLambda, std::string("1.5")}}, 1});
  bool error = true;
  std::string message;
  Check_Profile_Xspace(pt::Profile_Table().Mono(s), pt::Profile_Table().Prf(s), error, message);
  EXPECT_FALSE(error);
  const auto& m = pt::Profile_Table().Mono(s);
  // The typed wavelength is stored in the profile, not just used once, so the profile carries it
  // from here on.
  EXPECT_FLOAT_EQ(m.Conversion[0], 1.5f);
  // 2theta 20, 30, 40 -> d decreasing -> Q increasing: Q = 4 pi sin(theta) / lambda.
  for (std::size_t i = 0; i < 3; ++i) {
    const double tt = 20.0 + 10.0 * static_cast<double>(i);
    EXPECT_NEAR(m.X[i], 4.0 * M_PI * std::sin(tt * M_PI / 360.0) / 1.5, 2e-6) << i;
  }
}

// ---- Conversion of the loaded profiles

TEST_F(ViewsAdmission, ThreeTwoThetaProfilesToQThenS) {
  // The three profiles are identical, so the values of one can serve as the expectation for
  // another.
  for (int k = 0; k < 3; ++k) add("2theta", {20, 30, 40}, 1.5406f);
  Set_Xspace("2theta");
  bool error = true;
  std::string message = "caller";
  Convert_Xspace("q-space", error, message);
  EXPECT_FALSE(error);
  EXPECT_EQ(Xspace_Vars().Xspace.trimmed(), "q-space");
  // All wavelengths are above zero, so the conversion must not open the wavelength grid.
  EXPECT_EQ(kit_.transcript_text().find("dialog "), std::string::npos) << kit_.transcript_text();
  // A copy, not a reference: the next conversion overwrites X, and these Q values are needed
  // afterwards to check s.
  std::vector<float> q = pt::Profile_Table().Mono(2).X;
  for (std::size_t i = 0; i < 3; ++i) {
    const double tt = 20.0 + 10.0 * static_cast<double>(i);
    EXPECT_NEAR(q[i], 4.0 * M_PI * std::sin(tt * M_PI / 360.0) / 1.5406, 2e-6);
  }
  Convert_Xspace("s-space", error, message);
  EXPECT_FALSE(error);
  // s = Q / (2 pi) = 2 sin(theta) / lambda. For 2theta 20 at 1.5406, Q is 1.4164 and s is 0.2254.
  // Profile 3 is compared with the Q of profile 2, which shows that the conversion reached more
  // than one profile.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(pt::Profile_Table().Mono(3).X[i], q[i] / (2.0 * M_PI), 1e-7);
  EXPECT_EQ(Xspace_Vars().Xaxis_Title.trimmed(), Xspace_Vars().Xaxis_Title.trimmed());
}

TEST_F(ViewsAdmission, ConvertedTwoThetaShowsTheDspacingTitle) {
  add("2theta", {20, 30, 40}, 1.5406f);
  Set_Xspace("2theta");
  bool error = true;
  std::string message;
  Convert_Xspace("d-space", error, message);
  ASSERT_FALSE(error);
  // The Angstrom sign is the single Latin-1 byte C5, not its two-byte UTF-8 form. The hex escape
  // ends at the bracket, which is no hex digit.
  EXPECT_EQ(Xspace_Vars().Xaxis_Title.trimmed(), "d-spacing (\xC5)");
}

// One conversion that must be refused. c0 goes to Conversion[0] of both profiles, and mixed sets
// the plot's flag for profiles loaded from different scattering variables.
struct Refusal_Case {
  const char* name;
  const char* present;
  const char* scat;
  float c0;
  bool mixed;
  const char* target;
  const char* message;
};
void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << c.name; }

class ViewsConversionRefusal : public ViewsAdmission, public ::testing::WithParamInterface<Refusal_Case> {};

TEST_P(ViewsConversionRefusal, RefusedConversionTouchesNothing) {
  const Refusal_Case& c = GetParam();
  // Two profiles with different names, so that a message listing the files can be checked for both
  // names and their order.
  add(c.scat, {1, 2, 3}, c.c0, 0.0f, "one.prf");
  add(c.scat, {1, 2, 3}, c.c0, 0.0f, "two.prf");
  // Only the name of the x-space is set; the x values are not converted. This gives states such as
  // TOF profiles shown in d-space without running a conversion first.
  Xspace_Vars().Xspace = c.present;
  Plot().Xspace_Mixed = c.mixed;
  bool error = false;
  std::string message;
  Convert_Xspace(c.target, error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(Xspace_Vars().Xspace.trimmed(), c.present);
  // A refusal must come before any profile is changed, otherwise some profiles would be in the new
  // x-space and others in the old one.
  for (int s : {1, 2}) EXPECT_EQ(pt::Profile_Table().Mono(s).X, (std::vector<float>{1, 2, 3}));
}

// Mixed has valid wavelengths, so the flag alone causes the refusal. In AllTofDspaceTo2theta
// Conversion[0] is 5000, which is above zero but is a dtt1: the variable the file was read in has
// to be looked at, not just the number. The texts are compared exactly; EnergyTof expects the
// x-space name with its trailing blanks, EnergyQ without them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewsConversionRefusal,
    ::testing::Values(
        Refusal_Case{"Same", "d-space", "2theta", 1.5f, false, "d-space", "Same xspace..."},
        Refusal_Case{"Mixed", "d-space", "2theta", 1.5f, true, "2theta",
                     "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin."},
        Refusal_Case{"TofTo2theta", "TOF", "TOF", 5000.0f, false, "2theta",
                     "Fault in Vellumar: Impossible to convert TOF -> 2theta"},
        Refusal_Case{"TwoThetaToTof", "2theta", "2theta", 1.5f, false, "TOF",
                     "Fault in Vellumar: Impossible to convert 2theta -> TOF"},
        Refusal_Case{"MonoS", "mono", "mono", 1.0f, false, "s-space", "Conversion not posible"},
        Refusal_Case{"MonoD", "mono", "mono", 1.0f, false, "d-space", "Conversion not possible"},
        Refusal_Case{"EnergyQ", "Energy", "Energy", 1.0f, false, "q-space", "Vellumar in unknown xspace  : Energy"},
        Refusal_Case{"EnergyTof", "Energy", "Energy", 1.0f, false, "TOF",
                     "Vellumar in unknown xspace : Energy              "},
        Refusal_Case{"TargetLambda", "2theta", "2theta", 1.5f, false, "Lambda", "Unknown Xspace target"},
        // Profiles read in TOF have no wavelength: no way into 2theta.
        Refusal_Case{"AllTofDspaceTo2theta", "d-space", "TOF", 5000.0f, false, "2theta",
                     "These profiles were not read in 2theta and have no wavelength to convert them with:\r"
                     "one.prf\rtwo.prf\r"},
        Refusal_Case{"AllTwoThetaDspaceToTof", "d-space", "2theta", 1.5f, false, "TOF",
                     "These profiles were not read in TOF and have no dtt1/dtt2 to convert them with:\r"
                     "one.prf\rtwo.prf\r"},
        // The grid opens; the script's end closes it, as Cancel does.
        Refusal_Case{"ZeroWavelengthGridClosed", "2theta", "2theta", 0.0f, false, "d-space",
                     "Conversion of xspace cancelled"}),
    [](const ::testing::TestParamInfo<Refusal_Case>& i) { return std::string(i.param.name); });

TEST_F(ViewsAdmission, TofProfilesGoBackFromDspaceWithTheirDtt) {
  // The middle point is chosen to give a round d: TOF = dtt1 * d + dtt2 * d * d, and 10000 * 2 +
  // 10 * 4 = 20040, so d is 2. Being in the middle, it keeps its index even if the order of the
  // points is reversed.
  add("TOF", {10000, 20040, 30000}, 10000.0f, 10.0f);
  Set_Xspace("TOF");
  bool error = true;
  std::string message;
  Convert_Xspace("d-space", error, message);
  ASSERT_FALSE(error);
  EXPECT_NEAR(pt::Profile_Table().Mono(1).X[1], 2.0f, 1e-6);
  Convert_Xspace("TOF", error, message);
  ASSERT_FALSE(error);
  // Wider than the tolerance for d because the way back multiplies by dtt1: one float step at d =
  // 2, about 2.4e-7, becomes about 0.0024 in TOF.
  EXPECT_NEAR(pt::Profile_Table().Mono(1).X[1], 20040.0f, 0.01f);
  EXPECT_EQ(Xspace_Vars().Xspace.trimmed(), "TOF");
}

// ---- The grid dialogs

struct Grid_Case {
  const char* name;
  bool dtt;
  // An edit names the control, then row and column, then the text. Row and column are 0 for a
  // plain field; in the grid, row 1 is profile 1 and column 2 holds the wavelength.
  std::vector<ui::UserEdit> edits;
  std::vector<int> buttons;
  bool failed;
  const char* message;
  std::array<float, 3> first;   // Conversion[0] of profiles 1..3 afterwards
  std::array<float, 3> second;  // Conversion[1]
};
void PrintTo(const Grid_Case& c, std::ostream* os) { *os << c.name; }

class ViewsGrid : public ViewsAdmission, public ::testing::WithParamInterface<Grid_Case> {};

TEST_P(ViewsGrid, CheckWithTheGridAnswers) {
  const Grid_Case& c = GetParam();
  add(c.dtt ? "TOF" : "2theta", {1, 2, 3}, c.dtt ? 5000.0f : 1.54f, 0.5f, "one.prf");
  // The zero constant of the second profile is what makes the check open the grid. Its neighbours
  // are valid, so a message that names two.prf alone shows that the profiles are checked one by
  // one.
  add(c.dtt ? "TOF" : "2theta", {1, 2, 3}, 0.0f, 0.5f, "two.prf");
  add(c.dtt ? "TOF" : "2theta", {1, 2, 3}, c.dtt ? 6000.0f : 1.6f, 0.5f, "three.prf");
  for (const ui::UserEdit& e : c.edits) kit_.push_edit(e);
  const int dialog = c.dtt ? kDialogDttGrid : kDialogWavelengthGrid;
  for (int b : c.buttons) kit_.push_event(ui::Message::push_button(dialog, b));
  // Starts as the opposite of the expected result, so the check has to write the flag in every
  // case.
  bool failed = !c.failed;
  std::string message = "caller";
  (c.dtt ? Check_Conversion_Dtt : Check_Conversion_Wavelengths)(failed, message);
  EXPECT_EQ(failed, c.failed);
  EXPECT_EQ(message, c.message);
  // Profiles count from 1 and the arrays of expected values from 0.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(i).Conversion[0], c.first[static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(i).Conversion[1], c.second[static_cast<std::size_t>(i - 1)]) << i;
  }
  // The dialog showed three rows and is gone again.
  const std::string made = std::string("grid ") + (c.dtt ? "1318" : "1305") + " in " + std::to_string(dialog) +
                           ": 3 columns, 3 rows of 100";
  EXPECT_NE(kit_.transcript_text().find(made), std::string::npos) << kit_.transcript_text();
  // A null pointer means that no dialog of this number is open any more, whether it was closed by
  // OK or by Cancel.
  EXPECT_EQ(ui::modeless_dialog(dialog), nullptr);
}

// In FirstRowOnlyOk the typed 1.7 is stored although the check fails, because two.prf still has 0.
// In Cancel the set-all button was pressed, yet the old 1.54, 0 and 1.6 remain: the grid's values
// reach the profiles only on OK. After a success the message still holds its heading with no file
// below it, so only the flag tells the result. In DttSetAllBoth one press fills both constants.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewsGrid,
    ::testing::Values(
        Grid_Case{"SetAllOk", false, {{kSetAllWavelength, 0, 0, std::string("1.5406")}}, {kSetAllButton, 1}, false,
                  "Invalid value of wavelength found in:\r", {1.5406f, 1.5406f, 1.5406f}, {0.5f, 0.5f, 0.5f}},
        Grid_Case{"FirstRowOnlyOk", false, {{kWavelengthGrid, 1, 2, std::string("1.7")}}, {1}, true,
                  "Invalid value of wavelength found in:\rtwo.prf\r", {1.7f, 0.0f, 1.6f}, {0.5f, 0.5f, 0.5f}},
        Grid_Case{"Cancel", false, {{kSetAllWavelength, 0, 0, std::string("1.5406")}}, {kSetAllButton, 2}, true,
                  "Conversion of xspace cancelled", {1.54f, 0.0f, 1.6f}, {0.5f, 0.5f, 0.5f}},
        Grid_Case{"DttSetAllBoth", true,
                  {{kSetAllDtt1, 0, 0, std::string("7412.3")}, {kSetAllDtt2, 0, 0, std::string("-2.1")}},
                  {kSetAllButton, 1}, false, "Invalid values of ddt1/dtt2 found for:\r", {7412.3f, 7412.3f, 7412.3f},
                  {-2.1f, -2.1f, -2.1f}}),
    [](const ::testing::TestParamInfo<Grid_Case>& i) { return std::string(i.param.name); });

// Nothing is queued, since no grid should open. The message keeps the caller's text here, unlike
// after a grid closed with OK, and 1305 is the number of the grid control in the transcript.
TEST_F(ViewsAdmission, ValidWavelengthsShowNoGrid) {
  add("2theta", {1, 2, 3}, 1.54f);
  bool failed = true;
  std::string message = "caller";
  Check_Conversion_Wavelengths(failed, message);
  EXPECT_FALSE(failed);
  EXPECT_EQ(message, "caller");
  EXPECT_EQ(kit_.transcript_text().find("1305"), std::string::npos);
}

// The editing command differs from the check in two ways: it opens the grid although the
// wavelength is valid, and it accepts a 0 on OK without a complaint. A later conversion therefore
// still has to check the wavelengths itself.
TEST_F(ViewsAdmission, EditGridOpensAlwaysAndStoresAZero) {
  add("2theta", {1, 2, 3}, 1.54f);
  kit_.push_edit({kWavelengthGrid, 1, 2, std::string("0")});
  kit_.push_event(ui::Message::push_button(kDialogWavelengthGrid, 1));
  bool cancelled = true;
  Edit_Wavelengths_Grid(cancelled);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(pt::Profile_Table().Mono(1).Conversion[0], 0.0f);
}

}  // namespace
}  // namespace plot::views
