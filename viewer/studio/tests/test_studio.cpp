// zt_studio over the headless kit: start-up on a file, the drags, the
// dialogs as a table of scripted runs (each with its Cancel twin), save and
// reload, the save question of Exit and the close box, the polling mode on a
// file rewritten by another process, and the picture export.
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "test_studio_support.h"
#include "testing/test_support_temp_folder.h"

// OSMesa keeps a few hundred bytes of a context past OSMesaDestroyContext,
// inside the library; the leak checker of the sanitizer build is told so.
// Our own allocations are still checked.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace studio_test {
namespace {

using zenthrop::viewer::Padded;

// Pixels whose colour is dominated by one channel (the lit atoms of the
// scene: Sr green, Ti blue, O red; the background is white).
struct Hues {
  int red = 0, green = 0, blue = 0;
};
Hues hues(const platform::gfx::Raster& r) {
  Hues h;
  const auto px = r.rgba();
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
    const int R = px[i], G = px[i + 1], B = px[i + 2];
    if (R > 60 && R > 2 * G + 10 && R > 2 * B + 10) ++h.red;
    if (G > 60 && G > 2 * R + 10 && G > 2 * B + 10) ++h.green;
    if (B > 60 && B > 2 * R + 10 && B > 2 * G + 10) ++h.blue;
  }
  return h;
}

TEST(StudioArgument, NamesAsTheProgramTakesThem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc", "abc.qvb"},        {"abc.tvl", "abc.tvl"},     {"ABC.QVB", "ABC.QVB"},
      {"x.qvb.bak", "x.qvb.bak"}, {"\"my file\"", "my file.qvb"}, {"", ""},
      {"/home/j.doe/abc", "/home/j.doe/abc.qvb"}, {"/data/set.qvb.d/abc", "/data/set.qvb.d/abc.qvb"},
      {"../old.TVL/abc", "../old.TVL/abc.qvb"}, {"/data/set.qvb.d/abc.tvl", "/data/set.qvb.d/abc.tvl"},
  };
  for (const auto& [argument, expected] : cases) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(st::Argument_File_Name(argument), expected);
  }
}

TEST(StudioArgument, FieldNumbersRefuseTextAndOutOfRangeValues) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const std::vector<Case> cases = {{"1.25", true, 1.25}, {" -3 ", true, -3.0}, {"+2.5", true, 2.5},
                                   {"abc", false, 0},     {"1.0x", false, 0},   {"", false, 0},
                                   {"51", false, 0},      {"-50", true, -50.0}, {"nan", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string message;
    const std::optional<double> v = st::Parse_Field_Real(c.text, -50.0, 50.0, "Xmin :", message);
    EXPECT_EQ(v.has_value(), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(*v, c.value);
    } else {
      EXPECT_NE(message.find("Xmin :"), std::string::npos);
    }
  }
}

TEST_F(StudioTest, StartUpBuildsTheSceneOfTheFileAndDrawsIt) {
  st::Studio& s = start("scene");  // ".qvb" is added
  EXPECT_EQ(s.File_Name(), "scene.qvb");
  ASSERT_TRUE(s.Model().Cell().has_value());
  EXPECT_DOUBLE_EQ(s.Model().Cell()->Lengths[0], 4.0);
  ASSERT_EQ(s.Objects().Atoms().size(), 3u);
  EXPECT_EQ(s.Objects().Atoms()[0].Atom.Label, Padded("Sr1", 10));
  // P m -3 m: O at (1/2, 1/2, 0) has three images in the cell.
  EXPECT_EQ(s.Objects().Atoms()[2].Atom.Multiplicity, 3);
  EXPECT_EQ(s.Objects().Bond_Groups().size(), 1u);
  EXPECT_EQ(std::string(s.Model().Group().HM_Symbol.trimmed()), "P m -3 m");
  EXPECT_TRUE(transcript_has("ZtStudio (Zenthrop 1.0)"));
  EXPECT_EQ(backend_.status_text(), "scene.qvb");
  EXPECT_EQ(s.Dialog(102).get_string(1008).value_or(""), "P m -3 m");
  EXPECT_EQ(s.Dialog(105).get_string(1029).value_or(""), "4.0000");
  // The atom list comes with its dialog, the last atom selected.
  EXPECT_EQ(ui::find_widget(1069), nullptr);
  s.Handle(ui::Message::menu(st::kAtoms));
  EXPECT_EQ(ui::WListSelectedText(1069).value_or(""), Padded("O O1", 13));
  EXPECT_EQ(ui::modeless_dialog(107)->get_string(1080).value_or(""), "O1");
  const Hues h = hues(s.Context().read_back());
  EXPECT_GT(h.red, 100);
  EXPECT_GT(h.green, 100);
  EXPECT_GT(h.blue, 100);
  EXPECT_FALSE(s.Changed());
  // The start picture goes with its timer.
  EXPECT_TRUE(s.Shown(119));
  s.Handle(ui::Message::timer(st::kSplashTimer));
  EXPECT_FALSE(s.Shown(119));
  EXPECT_FALSE(ui::timer_running(st::kSplashTimer));
}

TEST_F(StudioTest, StartingWithoutAFileShowsAnEmptyScene) {
  st::Studio& s = start("");
  EXPECT_TRUE(s.File_Name().empty());
  EXPECT_TRUE(s.Objects().Atoms().empty());
  EXPECT_EQ(backend_.status_text(), "");
  // Commands that need a file do nothing.
  s.Handle(ui::Message::menu(st::kReload));
  s.Handle(ui::Message::menu(st::kClose));
  EXPECT_EQ(s.Reads(), 0);
}

// The drags of the three mouse modes, with the numbers of the trackball:
// from the centre of the area to the middle of its right edge is a chord of
// sqrt(2) between (0, 0, 1) and (1, 0, 0), 112.5 sqrt(2) degrees about y.
TEST_F(StudioTest, DragsRotateZoomAndTranslateTheView) {
  st::Studio& s = start();
  const int w = st::kHeadlessWidth, h = st::kHeadlessHeight;
  s.Handle(ui::Message::press(0, 1, w / 2, h / 2));
  s.Handle(ui::Message::move(0, w, h / 2));
  s.Handle(ui::Message::release(0, 1, w, h / 2));
  // Half the turn, with the trackball's constant 0.008726646 (pi / 360).
  const double half = std::sqrt(2.0) * 112.5 * 0.008726646;
  const auto& q = s.Objects().View.Orientation;
  EXPECT_NEAR(q[0], std::cos(half), 1e-9);
  EXPECT_NEAR(q[1], 0.0, 1e-9);
  EXPECT_NEAR(q[2], std::sin(half), 1e-9);
  EXPECT_NEAR(q[3], 0.0, 1e-9);
  EXPECT_FALSE(s.Objects().View.Dragging);

  // Zoom: ten steps upwards.
  s.Dialog(101).put_check_box(1003, true);
  s.Handle(field(101, 1003));
  EXPECT_EQ(s.Objects().View.Mouse_Mode, 2);
  s.Handle(ui::Message::press(0, 1, 100, 300));
  for (int i = 1; i <= 10; ++i) s.Handle(ui::Message::move(0, 100, 300 - 3 * i));
  s.Handle(ui::Message::release(0, 1, 100, 270));
  EXPECT_NEAR(s.Objects().View.Zoom, std::pow(0.95, 10), 1e-12);

  // Translate: 10 right, 5 down moves the picture 10 right and 5 down.
  s.Dialog(101).put_check_box(1004, true);
  s.Handle(field(101, 1004));
  s.Handle(ui::Message::press(0, 1, 200, 200));
  s.Handle(ui::Message::move(0, 210, 205));
  s.Handle(ui::Message::release(0, 1, 210, 205));
  EXPECT_EQ(s.Objects().View.Translation, (std::array<int, 2>{10, -5}));
  s.Handle(ui::Message::push_button(101, 1005));
  EXPECT_EQ(s.Objects().View.Translation, (std::array<int, 2>{0, 0}));
  // The orientation survived the other modes.
  EXPECT_NEAR(s.Objects().View.Orientation[2], std::sin(half), 1e-9);
}

// ---------------------------------------------------------------------------
// Dialog runs: the fields typed into the shown dialog, the button pressed,
// the scene checked; every run has a Cancel twin that leaves the scene as
// it was.
// ---------------------------------------------------------------------------

struct Dialog_Run {
  std::string name;
  int command;  // the menu command that shows the dialog
  int dialog;
  int select_list = 0;  // a list whose entry is picked first (0: none)
  int select_entry = 0;  // -1: the last entry ("-New ...-")
  std::vector<std::pair<int, ui::FieldValue>> puts;
  int button;  // the push button that applies the change
  std::function<void(st::Studio&)> check;
  bool changes = true;  // false: the scene must stay as it was
};

void PrintTo(const Dialog_Run& r, std::ostream* os) { *os << r.name; }

std::vector<Dialog_Run> dialog_runs() {
  using S = st::Studio;
  return {
      {"InsertAtom", st::kAtoms, 107, 1069, -1,
       {{1080, std::string("Cu1")}, {1081, std::string("Cu")}, {1082, std::string("0.1")},
        {1083, std::string("0.2")}, {1084, std::string("0.3")}, {1103, std::string("0.6")}},
       1070,
       [](S& s) {
         ASSERT_EQ(s.Objects().Atoms().size(), 4u);
         const auto& a = s.Objects().Atoms()[3].Atom;
         EXPECT_EQ(a.Label, Padded("Cu1", 10));
         EXPECT_EQ(a.Symbol, "Cu");
         EXPECT_NEAR(a.Position[0], 0.1, 1e-12);
         EXPECT_NEAR(a.Position[2], 0.3, 1e-12);
         EXPECT_FLOAT_EQ(a.Radius, 0.6f);
         // A general position of P m -3 m has 48 images.
         EXPECT_EQ(a.Multiplicity, 48);
         EXPECT_EQ(ui::WListSelectedText(1069).value_or(""), Padded("Cu Cu1", 13));
       }},
      {"EditAtom", st::kAtoms, 107, 1069, 1,
       {{1080, std::string("Sr9")}, {1103, std::string("0.95")}},
       1070,
       [](S& s) {
         ASSERT_EQ(s.Objects().Atoms().size(), 3u);
         EXPECT_EQ(s.Objects().Atoms()[0].Atom.Label, Padded("Sr9", 10));
         EXPECT_FLOAT_EQ(s.Objects().Atoms()[0].Atom.Radius, 0.95f);
         // After an insert the last atom is selected again.
         EXPECT_EQ(ui::WGetValue(1069).value_or(0), 3);
       }},
      {"DeleteAtom", st::kAtoms, 107, 1069, 2, {}, 1071,
       [](S& s) {
         ASSERT_EQ(s.Objects().Atoms().size(), 2u);
         EXPECT_EQ(s.Objects().Atoms()[1].Atom.Label, Padded("O1", 10));
       }},
      {"ChangeCell", st::kLattice, 105, 0, 0,
       {{1029, std::string("5.5")}, {1039, std::string("120")}},
       1,
       [](S& s) {
         ASSERT_TRUE(s.Model().Cell());
         EXPECT_DOUBLE_EQ(s.Model().Cell()->Lengths[0], 5.5);
         EXPECT_DOUBLE_EQ(s.Model().Cell()->Angles[2], 120.0);
       }},
      {"CellTextRefused", st::kLattice, 105, 0, 0, {{1031, std::string("four")}}, 1, {}, false},
      {"CellZeroRefused", st::kLattice, 105, 0, 0, {{1033, std::string("0")}}, 1, {}, false},
      {"ChangeBox", st::kBoxLimits, 103, 0, 0,
       {{1015, std::string("-1.00")}, {1017, std::string("2.00")}},
       1,
       [](S& s) {
         ASSERT_TRUE(s.Model().Box());
         EXPECT_DOUBLE_EQ(s.Model().Box()->xmin, -1.0);
         EXPECT_DOUBLE_EQ(s.Model().Box()->xmax, 2.0);
       }},
      {"BoxOutOfRangeRefused", st::kBoxLimits, 103, 0, 0, {{1017, std::string("51")}}, 1, {}, false},
      {"BoxTextRefused", st::kBoxLimits, 103, 0, 0, {{1019, std::string("low")}}, 1, {}, false},
      {"SymmetryGoodSymbol", st::kSymmetry, 102, 0, 0, {{1008, std::string("P m m m")}}, 1,
       [](S& s) {
         EXPECT_EQ(std::string(s.Model().Group().HM_Symbol.trimmed()), "P m m m");
         EXPECT_EQ(s.Model().Group().Multiplicity, 8);
         EXPECT_EQ(ui::WGridRowCount(1012), 8);
         EXPECT_EQ(s.Dialog(102).get_string(1059).value_or(""), "Orthorhombic");
         // O at (1/2, 1/2, 0) is a special position of its own in P m m m.
         EXPECT_EQ(s.Objects().Atoms()[2].Atom.Multiplicity, 1);
       }},
      {"SymmetryBadSymbolKeepsTheGroup", st::kSymmetry, 102, 0, 0, {{1008, std::string("Q 9 z")}}, 1, {}, false},
      {"SymmetryEmptySymbolChangesNothing", st::kSymmetry, 102, 0, 0, {{1008, std::string("   ")}}, 1, {}, false},
      {"InsertBondBySymbol", st::kBonds, 112, 1139, -1,
       {{1168, std::string("Sr")}, {1169, std::string("O")}, {1149, std::string("2.0")},
        {1150, std::string("3.0")}, {1156, std::string("0.2")}},
       1142,
       [](S& s) {
         ASSERT_EQ(s.Objects().Bond_Groups().size(), 2u);
         const auto& g = s.Objects().Bond_Groups()[1];
         EXPECT_TRUE(g.By_Species);
         EXPECT_DOUBLE_EQ(g.Dmax, 3.0);
         EXPECT_FLOAT_EQ(g.Radius, 0.2f);
         // Sr-O is a/sqrt(2) = 2.83 A: twelve O around each Sr.
         std::size_t bonds = 0;
         for (const auto& set : g.Sets)
           for (const auto& b : set.Bonds)
             if (b.First != b.Second) ++bonds;
         EXPECT_GT(bonds, 0u);
       }},
      {"InsertBondOnAnExistingGroupDoesNothing", st::kBonds, 112, 1139, 1,
       {{1168, std::string("Sr")}, {1169, std::string("O")}}, 1142, {}, false},
      {"BondDistanceTextRefused", st::kBonds, 112, 1139, -1,
       {{1168, std::string("Sr")}, {1169, std::string("O")}, {1150, std::string("far")}}, 1142, {}, false},
      {"DeleteBond", st::kBonds, 112, 1139, 1, {}, 1140,
       [](S& s) { EXPECT_TRUE(s.Objects().Bond_Groups().empty()); }},
      {"InsertKVector", st::kKVectors, 110, 1113, -1,
       {{1117, std::string("0.5")}, {1118, std::string("0")}, {1119, std::string("0.25")}},
       1120,
       [](S& s) {
         const auto& k = s.Objects().Magnetic_Symmetry().Propagation_Vectors;
         ASSERT_EQ(k.size(), 1u);
         EXPECT_DOUBLE_EQ(k[0][0], 0.5);
         EXPECT_DOUBLE_EQ(k[0][2], 0.25);
         EXPECT_EQ(ui::WListSelectedText(1113).value_or(""), "-New k vector-");
         EXPECT_EQ(ui::find_widget(1113)->items[0], " 1-   0.500  0.000  0.250");
       }},
      {"KVectorTextRefused", st::kKVectors, 110, 1113, -1, {{1118, std::string("half")}}, 1120, {}, false},
  };
}

class StudioDialogRun : public StudioTest, public ::testing::WithParamInterface<std::tuple<Dialog_Run, bool>> {};

TEST_P(StudioDialogRun, LeavesTheSceneThePartSaysAndCancelLeavesItUnchanged) {
  const auto& [run, cancel] = GetParam();
  st::Studio& s = start();
  const std::string before = scene_text();
  const std::string group_before(s.Model().Group().HM_Symbol.trimmed());
  s.Handle(ui::Message::menu(run.command));
  ASSERT_TRUE(s.Shown(run.dialog));
  if (run.select_list != 0) {
    const int entries = static_cast<int>(ui::find_widget(run.select_list)->items.size());
    ui::WListSelect(run.select_list, run.select_entry < 0 ? entries : run.select_entry);
    s.Handle(field(run.dialog, run.select_list));
  }
  for (const auto& [control, value] : run.puts) ASSERT_TRUE(ui::modeless_dialog(run.dialog)->put(control, value));
  backend_.clear_transcript();
  s.Handle(ui::Message::push_button(run.dialog, cancel ? ui::kButtonCancel : run.button));
  if (cancel || !run.changes) {
    EXPECT_EQ(scene_text(), before);
    EXPECT_EQ(std::string(s.Model().Group().HM_Symbol.trimmed()), group_before);
    if (cancel) {
      EXPECT_FALSE(s.Shown(run.dialog));
    } else if (run.name.find("Refused") != std::string::npos || run.name.find("Bad") != std::string::npos) {
      // A refusal says why, in a box.
      EXPECT_TRUE(transcript_has("box ")) << backend_.transcript_text();
    }
    return;
  }
  EXPECT_NE(scene_text(), before);
  EXPECT_TRUE(s.Changed());
  if (run.check) run.check(s);
}

std::string run_name(const ::testing::TestParamInfo<std::tuple<Dialog_Run, bool>>& info) {
  return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_Cancel" : "");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, StudioDialogRun,
                         ::testing::Combine(::testing::ValuesIn(dialog_runs()), ::testing::Bool()), run_name);

TEST_F(StudioTest, BadSymbolKeepsTheGroupAndSaysSo) {
  st::Studio& s = start();
  s.Handle(ui::Message::menu(st::kSymmetry));
  ui::modeless_dialog(102)->put_string(1008, "Q 9 z");
  s.Handle(ui::Message::push_button(102, 1));
  EXPECT_TRUE(transcript_has("gives no space group")) << backend_.transcript_text();
  EXPECT_TRUE(transcript_has("the group stays P m -3 m"));
  EXPECT_EQ(s.Dialog(102).get_string(1008).value_or(""), "P m -3 m");
  EXPECT_EQ(s.Model().Group().Multiplicity, 48);
}

TEST_F(StudioTest, AtomFieldsChangeTheSelectedAtomAndRefuseText) {
  st::Studio& s = start();
  s.Handle(ui::Message::menu(st::kAtoms));
  ui::WListSelect(1069, 2);
  s.Handle(field(107, 1069));
  EXPECT_EQ(ui::modeless_dialog(107)->get_string(1080).value_or(""), "Ti1");
  ui::modeless_dialog(107)->put_string(1103, "0.75");
  s.Handle(field(107, 1103));
  EXPECT_FLOAT_EQ(s.Objects().Atoms()[1].Atom.Radius, 0.75f);
  ui::modeless_dialog(107)->put_string(1103, "big");
  s.Handle(field(107, 1103));
  EXPECT_FLOAT_EQ(s.Objects().Atoms()[1].Atom.Radius, 0.75f);
  EXPECT_TRUE(transcript_has("\\\"big\\\" is not a number") || transcript_has("\"big\" is not a number"))
      << backend_.transcript_text();
  // User-defined colour: track bars in whole percent, transparency the alpha.
  s.Handle(field(107, 1108));
  auto* d = ui::modeless_dialog(107);
  d->put_integer(1124, 100);
  d->put_integer(1125, 50);
  d->put_integer(1126, 0);
  d->put_integer(1105, 40);
  s.Handle(field(107, 1105));
  const auto& c = s.Objects().Atoms()[1].Atom.Colour_;
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(c[1], 0.5f);
  EXPECT_FLOAT_EQ(c[3], 0.4f);
  // A track bar refuses a value past its range.
  EXPECT_FALSE(d->put_integer(1124, 101));
  // Hidden by the check box.
  d->put_check_box(1101, false);
  s.Handle(field(107, 1101));
  EXPECT_TRUE(s.Objects().Atoms()[1].Hidden);
}

TEST_F(StudioTest, ToolbarSwitchesHideAndShowTheObjects) {
  st::Studio& s = start();
  s.Handle(ui::Message::menu(st::kHideAtoms));
  for (const auto& a : s.Objects().Atoms()) EXPECT_TRUE(a.Hidden);
  s.Handle(ui::Message::menu(st::kShowAtoms));
  for (const auto& a : s.Objects().Atoms()) EXPECT_FALSE(a.Hidden);
  s.Handle(ui::Message::menu(st::kHideCell));
  EXPECT_TRUE(s.Model().Cell()->Hidden);
  s.Handle(ui::Message::menu(st::kMultipleCells));
  EXPECT_FALSE(s.Model().Cell()->Hidden);
  EXPECT_TRUE(s.Model().Cell()->Multiple);
  s.Handle(ui::Message::menu(st::kHideBonds));
  EXPECT_TRUE(s.Objects().Bond_Groups()[0].Hidden);
  // Background: the selector's 0xRRGGBB, each component / 256.
  backend_.push_colour_answer(0xFF8000);
  s.Handle(ui::Message::menu(st::kBackground));
  EXPECT_FLOAT_EQ(s.Objects().Background_Colour[0], 0.99609375f);
  EXPECT_FLOAT_EQ(s.Objects().Background_Colour[1], 0.5f);
  EXPECT_FLOAT_EQ(s.Objects().Background_Colour[2], 0.0f);
  // Cell colour: the same / 256, the alpha of the default cell colour.
  backend_.push_colour_answer(0x0000FF);
  s.Handle(ui::Message::menu(st::kCellColour));
  EXPECT_FLOAT_EQ(s.Model().Cell()->Colour_[2], 0.99609375f);
  EXPECT_FLOAT_EQ(s.Model().Cell()->Colour_[0], 0.0f);
  EXPECT_FLOAT_EQ(s.Model().Cell()->Colour_[3], 1.0f);
  // A cancelled selector changes nothing.
  s.Handle(ui::Message::menu(st::kBackground));
  EXPECT_FLOAT_EQ(s.Objects().Background_Colour[0], 0.99609375f);
  // Commands that do nothing.
  const std::string before = scene_text();
  for (int c : {int{st::kNew}, int{st::kNewFile}, int{st::kPolyhedra}, int{st::kMagneticAtoms}, 40001, 40200})
    s.Handle(ui::Message::menu(c));
  EXPECT_EQ(scene_text(), before);
}

TEST_F(StudioTest, GraphicsLampAndArrowFieldsSetTheView) {
  st::Studio& s = start();
  s.Handle(ui::Message::menu(st::kGraphics));
  ui::Dialog* g = ui::modeless_dialog(117);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->get_integer(1175).value_or(0), 80);
  g->put_integer(1171, 30);
  s.Handle(field(117, 1171));
  EXPECT_EQ(s.Objects().Sphere_Quality(), 30);
  g->put_integer(1171, 3);  // below the primitives' range: ignored
  s.Handle(field(117, 1171));
  EXPECT_EQ(s.Objects().Sphere_Quality(), 30);
  g->put_integer(1182, 25);
  s.Handle(field(117, 1182));
  EXPECT_FLOAT_EQ(s.Objects().View.Specular[1], 0.25f);

  s.Handle(ui::Message::menu(st::kLamp));
  ui::Dialog* l = ui::modeless_dialog(118);
  l->put_string(1189, "10");
  l->put_string(1191, "-5");
  s.Handle(ui::Message::push_button(118, 1));
  EXPECT_FLOAT_EQ(s.Objects().View.Lamp_Position[0], 10.0f);
  EXPECT_FLOAT_EQ(s.Objects().View.Lamp_Position[2], -5.0f);
  l->put_string(1190, "up");
  s.Handle(ui::Message::push_button(118, 1));
  EXPECT_FLOAT_EQ(s.Objects().View.Lamp_Position[1], 0.0f);
  l->put_integer(1197, 100);
  s.Handle(field(118, 1197));
  EXPECT_FLOAT_EQ(s.Objects().View.Lamp_Colour[1], 1.0f);

  s.Handle(ui::Message::menu(st::kMoment));
  ui::Dialog* m = ui::modeless_dialog(120);
  EXPECT_EQ(m->get_integer(1202).value_or(0), 30);  // head length: 1 - shaft fraction 0.7
  m->put_integer(1202, 40);
  s.Handle(field(120, 1202));
  EXPECT_NEAR(s.Objects().Settings().Shaft_Fraction, 0.6, 1e-12);
}

TEST_F(StudioTest, HelpStartsTheBrowserOnTheInstalledPage) {
  platform::os::ScopedProcessRunner use_runner(backend_.process_runner());
  {
    st::Studio& s = start();
    s.Handle(ui::Message::menu(st::kManual));  // ZENTHROP unset: nothing
    EXPECT_FALSE(transcript_has("start "));
  }
  studio_.reset();
  st::Reset_Studio();
  fs::create_directories(dir_ / "Html");
  { std::ofstream(dir_ / "Html" / "ztstudio.html") << "<html></html>\n"; }
  ::setenv("ZENTHROP", dir_.c_str(), 1);
  st::Studio& s = start();
  ::unsetenv("ZENTHROP");
  s.Handle(ui::Message::push_button(102, 9));
  EXPECT_TRUE(transcript_has("start detached [\"xdg-open\" \"" + (dir_ / "Html" / "ztstudio.html").string() + "\"]"))
      << backend_.transcript_text();
}

TEST_F(StudioTest, MomentListGoesToTempDatAndAChildWindow) {
  fs::copy_file(data("magnetic_scene.qvb"), dir_ / "magnetic.qvb");
  st::Studio& s = start("magnetic.qvb");
  ASSERT_FALSE(s.Objects().Magnetic_Atoms().empty());
  s.Handle(ui::Message::menu(st::kListMoments));
  EXPECT_TRUE(fs::exists(dir_ / "temp.dat"));
  EXPECT_FALSE(read_file(dir_ / "temp.dat").empty());
  EXPECT_TRUE(transcript_has("Zt-Studio Magnetic list")) << backend_.transcript_text();
  // The magnetic lattice selects its letter once the dialog is shown.
  s.Handle(ui::Message::menu(st::kKVectors));
  EXPECT_EQ(ui::WListSelectedText(1110).value_or(""), "C");
  EXPECT_EQ(ui::find_widget(1113)->items.size(), 3u);
}

// ---------------------------------------------------------------------------
// Save, reload, the save question
// ---------------------------------------------------------------------------

TEST_F(StudioTest, SaveAfterEditsThenReloadGivesTheSameScene) {
  std::string saved;
  {
    st::Studio& s = start();
    s.Handle(ui::Message::menu(st::kAtoms));
    ui::WListSelect(1069, 4);
    s.Handle(field(107, 1069));
    auto* d = ui::modeless_dialog(107);
    d->put_string(1080, "Ba1");
    d->put_string(1081, "Ba");
    d->put_string(1082, "0.25");
    d->put_string(1083, "0.25");
    d->put_string(1084, "0.25");
    s.Handle(ui::Message::push_button(107, 1070));
    s.Handle(ui::Message::press(0, 1, 300, 240));
    s.Handle(ui::Message::move(0, 350, 200));
    s.Handle(ui::Message::release(0, 1, 350, 200));
    ASSERT_TRUE(s.Changed());
    s.Handle(ui::Message::menu(st::kSave));
    EXPECT_FALSE(s.Changed());
    saved = scene_text();
    EXPECT_EQ(read_file(dir_ / "scene.qvb"), saved);
    studio_.reset();
  }
  st::Reset_Studio();
  st::Studio& again = start();
  EXPECT_EQ(scene_text(), saved);
  EXPECT_EQ(again.Objects().Atoms().size(), 4u);
}

TEST_F(StudioTest, ExitAfterAnEditAsksAndNoLeavesTheFileUntouched) {
  const std::string original = read_file(dir_ / "scene.qvb");
  struct Case {
    const char* name;
    ui::Message end;
    int answer;
    bool saved;
  };
  for (const Case& c : {Case{"ExitNo", ui::Message::menu(st::kExit), ui::kAnswerNo, false},
                        Case{"CloseBoxNo", ui::Message::close(), ui::kAnswerNo, false},
                        Case{"ExitYes", ui::Message::menu(st::kExit), ui::kAnswerYes, true}}) {
    SCOPED_TRACE(c.name);
    { std::ofstream(dir_ / "scene.qvb", std::ios::binary) << original; }
    st::Reset_Studio();
    backend_.reset();
    st::Studio& s = start();
    s.Handle(ui::Message::menu(st::kHideAtoms));
    backend_.push_box_answer(c.answer);
    EXPECT_FALSE(s.Handle(c.end));
    EXPECT_TRUE(s.Ended());
    EXPECT_TRUE(transcript_has("Do you want to save the changes ?"));
    EXPECT_EQ(read_file(dir_ / "scene.qvb") == original, !c.saved);
  }
  // No change: no question.
  st::Reset_Studio();
  backend_.reset();
  st::Studio& s = start();
  EXPECT_FALSE(s.Handle(ui::Message::menu(st::kExit)));
  EXPECT_FALSE(transcript_has("Do you want to save"));
}

TEST_F(StudioTest, CloseClearsTheObjectsKeepsTheNameAndReloadBringsThemBack) {
  const std::string original = read_file(dir_ / "scene.qvb");
  st::Studio& s = start();
  backend_.push_box_answer(ui::kAnswerNo);
  s.Handle(ui::Message::menu(st::kClose));
  EXPECT_TRUE(transcript_has("Do you want to save the changes ?"));
  EXPECT_TRUE(s.Objects().Atoms().empty());
  EXPECT_TRUE(s.Objects().Bond_Groups().empty());
  EXPECT_EQ(s.File_Name(), "scene.qvb");
  EXPECT_TRUE(s.Model().Cell().has_value());  // the cell stays
  EXPECT_EQ(read_file(dir_ / "scene.qvb"), original);
  s.Handle(ui::Message::menu(st::kReload));
  EXPECT_EQ(s.Objects().Atoms().size(), 3u);
  EXPECT_EQ(s.Objects().Bond_Groups().size(), 1u);
}

TEST_F(StudioTest, FailedSaveSaysSo) {
  st::Studio& s = start();
  s.Handle(ui::Message::menu(st::kHideAtoms));
  backend_.push_file_answer((dir_ / "no_such_folder" / "x.qvb").string());
  s.Handle(ui::Message::menu(st::kSaveAs));
  EXPECT_TRUE(s.Changed());
  EXPECT_TRUE(transcript_has("box \"Save\" icon")) << backend_.transcript_text();
}

// An open that cannot read its file (none of that name, or a folder) says
// so and leaves the window on the file it shows: Reload and Save keep to
// that file, and no file of the refused name is made.
TEST_F(StudioTest, FailedOpenKeepsTheFileTheWindowShows) {
  fs::create_directory(dir_ / "folder.qvb");
  for (const char* refused : {"missing.qvb", "folder.qvb"}) {
    SCOPED_TRACE(refused);
    st::Reset_Studio();
    backend_.reset();
    st::Studio& s = start();
    const std::string path = (dir_ / refused).string();
    backend_.push_file_answer(path);
    s.Handle(ui::Message::menu(st::kOpen));
    EXPECT_TRUE(transcript_has("box \"ZtStudio\" icon exclamation")) << backend_.transcript_text();
    EXPECT_TRUE(transcript_has(path)) << backend_.transcript_text();
    EXPECT_EQ(s.File_Name(), "scene.qvb");
    EXPECT_EQ(backend_.status_text(), "scene.qvb");
    EXPECT_EQ(s.Objects().Atoms().size(), 3u);
    EXPECT_EQ(s.Objects().Bond_Groups().size(), 1u);
    const int reads = s.Reads();
    s.Handle(ui::Message::menu(st::kReload));
    EXPECT_EQ(s.Reads(), reads + 1);
    s.Handle(ui::Message::menu(st::kHideAtoms));
    s.Handle(ui::Message::menu(st::kSave));
    EXPECT_FALSE(s.Changed());
    EXPECT_NE(read_file(dir_ / "scene.qvb").find("NODISPLAY"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "missing.qvb"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.qvb"));
    fs::copy_file(data("studio_scene.qvb"), dir_ / "scene.qvb", fs::copy_options::overwrite_existing);
  }
}

// Close answered Yes whose save fails (the file open in the editor, or a
// name under a plain file) keeps the scene and its changes: the user is
// told, and can save elsewhere.
TEST_F(StudioTest, CloseWhoseSaveFailsKeepsTheScene) {
  { std::ofstream(dir_ / "plain") << "x"; }
  for (const bool edited : {true, false}) {
    SCOPED_TRACE(edited);
    st::Reset_Studio();
    backend_.reset();
    st::Studio& s = start();
    if (edited) {
      s.File().File_Being_Edited = "scene.qvb";
    } else {
      backend_.push_file_answer((dir_ / "plain" / "scene.qvb").string());
      s.Handle(ui::Message::menu(st::kSaveAs));
    }
    s.Handle(ui::Message::menu(st::kHideAtoms));
    backend_.clear_transcript();
    backend_.push_box_answer(ui::kAnswerYes);
    s.Handle(ui::Message::menu(st::kClose));
    EXPECT_TRUE(transcript_has("box \"Save\" icon exclamation")) << backend_.transcript_text();
    EXPECT_EQ(s.Objects().Atoms().size(), 3u);
    EXPECT_EQ(s.Objects().Bond_Groups().size(), 1u);
    EXPECT_TRUE(s.Changed());
    EXPECT_EQ(read_file(dir_ / "scene.qvb"), read_file(data("studio_scene.qvb")));
    s.File().File_Being_Edited.clear();
  }
}

// The tool buttons' pictures are files in a folder of the run's own in the
// temporary folder while the window is open (the kit reads them as it makes
// the bar): named for the program, the process and six characters of its
// own, open to the user alone. The window's end removes it, and so does the
// end of a studio whose window was not ended.
TEST_F(StudioTest, ToolBarPicturesLastAsLongAsTheWindow) {
  const fs::path temporary = fs::temp_directory_path();
  const std::string prefix = "zt_studio_icons_" + std::to_string(::getpid()) + "_";
  auto folders = [&] { return platform::os::list_directories(temporary.string(), prefix + "*"); };
  ASSERT_EQ(folders(), std::vector<std::string>{});
  st::Studio& s = start();
  const std::vector<std::string> made = folders();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].size(), prefix.size() + 6) << made[0];
  const fs::path folder = temporary / made[0];
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  const ui::Widget* bar = ui::find_widget(st::kFileBar);
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->buttons.empty());
  for (const ui::ToolButton& b : bar->buttons) {
    EXPECT_EQ(fs::path(b.bitmap).parent_path(), folder) << b.bitmap;
    EXPECT_TRUE(fs::is_regular_file(b.bitmap)) << b.bitmap;
  }
  EXPECT_FALSE(s.Handle(ui::Message::menu(st::kExit)));
  EXPECT_TRUE(s.Ended());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(folders(), std::vector<std::string>{});

  st::Reset_Studio();
  backend_.reset();
  start();
  const std::vector<std::string> again = folders();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(fs::is_directory(temporary / again[0]));
  studio_.reset();
  EXPECT_EQ(folders(), std::vector<std::string>{});
}

// Without a folder for the pictures (the temporary folder takes no new one:
// /proc refuses it even to root) the buttons get no pictures, and none is
// written anywhere else: not in the current folder, nor at the root. The
// studio starts all the same.
TEST_F(StudioTest, ToolBarWithoutAPictureFolderWritesNoPicture) {
  const tavelox::test_support::Temp_Dir_Redirect closed("/proc");
  ASSERT_EQ(platform::os::make_run_temporary_folder("zt_studio_icons"), "");
  auto pictures = [&] {
    std::vector<std::string> found;
    for (const std::string& where : {std::string("/"), dir_.string()})
      for (const std::string& f : platform::os::list_files(where, "*.png*")) found.push_back(where + "/" + f);
    return found;
  };
  const std::vector<std::string> before = pictures();
  st::Studio& s = start();
  EXPECT_EQ(s.Objects().Atoms().size(), 3u);
  if (const ui::Widget* bar = ui::find_widget(st::kFileBar)) {
    for (const ui::ToolButton& b : bar->buttons) EXPECT_EQ(b.bitmap, "") << b.command;
  }
  EXPECT_EQ(pictures(), before);
  studio_.reset();
}

TEST_F(StudioTest, TheWholeLoopRunsTheScriptAndEnds) {
  // A click on the display bar's button, then Exit from the menu.
  backend_.push_edit({st::kFileBar, 0, 0, int{st::kHideBonds}});
  backend_.push_event(ui::Message::menu(st::kExit));
  backend_.push_box_answer(ui::kAnswerNo);
  studio_ = std::make_unique<st::Studio>(offscreen);
  EXPECT_EQ(studio_->Main("scene.qvb"), 0);
  EXPECT_TRUE(studio_->Ended());
  EXPECT_TRUE(studio_->Objects().Bond_Groups()[0].Hidden) << backend_.transcript_text();
}

// A whole session through the loop, compared with its golden transcript:
// the atoms dialog with a pick in its list and Delete, a tool-bar click,
// the box dialog cancelled, Exit with its question answered No.
TEST_F(StudioTest, ScriptedSessionGivesTheGoldenTranscript) {
  backend_.push_event(ui::Message::menu(st::kAtoms));
  backend_.push_edit({1069, 0, 0, 1});
  backend_.push_event(ui::Message::push_button(107, 1071));
  backend_.push_edit({st::kFileBar, 0, 0, int{st::kHideBonds}});
  backend_.push_event(ui::Message::menu(st::kBoxLimits));
  backend_.push_event(ui::Message::push_button(103, ui::kButtonCancel));
  backend_.push_event(ui::Message::menu(st::kExit));
  backend_.push_box_answer(ui::kAnswerNo);
  studio_ = std::make_unique<st::Studio>(offscreen);
  EXPECT_EQ(studio_->Main("scene.qvb"), 0);
  ASSERT_EQ(studio_->Objects().Atoms().size(), 2u);
  EXPECT_EQ(studio_->Objects().Atoms()[0].Atom.Label, Padded("Ti1", 10));
  const std::string golden = data("session_transcript.txt");
  if (std::getenv("ZT_STUDIO_WRITE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << backend_.transcript_text();
  EXPECT_EQ(backend_.transcript_text(), read_file(golden));
}

// ---------------------------------------------------------------------------
// READ CONTINUOUS
// ---------------------------------------------------------------------------

// A second process writes the file in two halves (cp of the first half,
// then of the whole); the program reads it once, complete, after the
// second half has stood still for one tick.
TEST_F(StudioTest, ReadContinuousReadsARewrittenFileOnceWhenComplete) {
  st::Studio& s = start();
  const int reads = s.Reads();
  s.Dialog(101).put_check_box(st::kReadContinuousBox, true);
  s.Handle(field(101, st::kReadContinuousBox));
  EXPECT_TRUE(s.Read_Continuous());
  EXPECT_EQ(backend_.status_text(), "READ CONTINUOUS");
  EXPECT_TRUE(ui::timer_running(st::kPollTimer));

  std::string whole = read_file(dir_ / "scene.qvb");
  whole += "ATOM Ba1     Ba      0.25000  0.25000  0.25000\n";
  const std::size_t cut = whole.find("ATOM Ti1");
  ASSERT_NE(cut, std::string::npos);
  { std::ofstream(dir_ / "first.part", std::ios::binary) << whole.substr(0, cut); }
  { std::ofstream(dir_ / "whole.part", std::ios::binary) << whole; }
  platform::os::SpawnRunner runner;
  auto copy = [&](const char* from) {
    const std::vector<std::string> argv{"cp", (dir_ / from).string(), (dir_ / "scene.qvb").string()};
    ASSERT_EQ(runner.run(argv, platform::os::Wait::ForExit).exit_status, 0);
  };
  // Nothing changed: ticks read nothing.
  s.Handle(ui::Message::timer(st::kPollTimer));
  s.Handle(ui::Message::timer(st::kPollTimer));
  EXPECT_EQ(s.Reads(), reads);
  copy("first.part");
  s.Handle(ui::Message::timer(st::kPollTimer));  // changed: wait a tick
  EXPECT_EQ(s.Reads(), reads);
  copy("whole.part");
  s.Handle(ui::Message::timer(st::kPollTimer));  // changed again: wait again
  EXPECT_EQ(s.Reads(), reads);
  s.Handle(ui::Message::timer(st::kPollTimer));  // still: read
  EXPECT_EQ(s.Reads(), reads + 1);
  EXPECT_EQ(s.Objects().Atoms().size(), 4u);
  for (int i = 0; i < 3; ++i) s.Handle(ui::Message::timer(st::kPollTimer));
  EXPECT_EQ(s.Reads(), reads + 1);

  s.Dialog(101).put_check_box(st::kReadContinuousBox, false);
  s.Handle(field(101, st::kReadContinuousBox));
  EXPECT_FALSE(ui::timer_running(st::kPollTimer));
  EXPECT_EQ(backend_.status_text(), "scene.qvb");
}

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

// The largest per-channel difference and the share of pixels that differ
// by more than tolerance.
struct Difference {
  int largest = 0;
  double share = 0.0;
};
Difference compare(const platform::gfx::Raster& a, const platform::gfx::Raster& b, int tolerance) {
  Difference d;
  if (a.width() != b.width() || a.height() != b.height()) return {255, 1.0};
  const auto pa = a.rgba(), pb = b.rgba();
  std::size_t off = 0;
  for (std::size_t i = 0; i + 3 < pa.size(); i += 4) {
    int worst = 0;
    for (std::size_t k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(pa[i + k]) - int(pb[i + k])));
    d.largest = std::max(d.largest, worst);
    if (worst > tolerance) ++off;
  }
  d.share = double(off) / double(pa.size() / 4);
  return d;
}

// A refused picture names the file's own extension, or the whole name when
// it has none (a point of a folder is no extension).
TEST_F(StudioTest, RefusedPictureNamesTheFilesOwnExtension) {
  st::Studio& s = start();
  struct Case {
    std::string path;
    std::string named;
  };
  const std::string bare = (dir_ / "pics.v2" / "view").string();
  for (const Case& c : {Case{bare, bare}, Case{(dir_ / "pics.v2" / "view.bmp").string(), "bmp"},
                        Case{(dir_ / "view.gif").string(), "gif"}}) {
    SCOPED_TRACE(c.path);
    std::string message;
    EXPECT_FALSE(s.Export_Picture(c.path, message));
    EXPECT_EQ(message, platform::gfx::kind_not_offered_message(c.named));
    EXPECT_FALSE(fs::exists(c.path));
  }
}

TEST_F(StudioTest, ExportMatchesTheGoldenPictureInEveryFormat) {
  st::Studio& s = start();
  // A fixed view: a turn about the vertical axis.
  s.Handle(ui::Message::press(0, 1, 300, 240));
  s.Handle(ui::Message::move(0, 360, 220));
  s.Handle(ui::Message::release(0, 1, 360, 220));
  backend_.push_file_answer((dir_ / "view.png").string());
  s.Handle(ui::Message::menu(st::kExport));
  std::string message;
  ASSERT_TRUE(s.Export_Picture((dir_ / "view.svg").string(), message)) << message;
  ASSERT_TRUE(s.Export_Picture((dir_ / "view.ps").string(), message)) << message;
  EXPECT_FALSE(s.Export_Picture((dir_ / "view.bmp").string(), message));
  EXPECT_FALSE(message.empty());
  EXPECT_FALSE(fs::exists(dir_ / "view.bmp"));
  // A failed export says so, through the menu too.
  EXPECT_FALSE(s.Export_Picture((dir_ / "missing" / "view.png").string(), message));
  EXPECT_NE(message.find("missing"), std::string::npos);
  backend_.clear_transcript();
  backend_.push_file_answer((dir_ / "missing" / "view.png").string());
  s.Handle(ui::Message::menu(st::kExport));
  EXPECT_TRUE(transcript_has("box \"Export Graphics\"")) << backend_.transcript_text();
  EXPECT_EQ(s.File_Name(), "scene.qvb");  // the export is not the structure file

  const auto png = platform::gfx::read_png((dir_ / "view.png").string());
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->width(), st::kHeadlessWidth);
  EXPECT_EQ(png->height(), st::kHeadlessHeight);
  const std::string golden = data("export_golden.png");
  if (std::getenv("ZT_STUDIO_WRITE_GOLDEN") != nullptr) fs::copy_file(dir_ / "view.png", golden, fs::copy_options::overwrite_existing);
  const auto expected = platform::gfx::read_png(golden);
  ASSERT_TRUE(expected.has_value()) << golden;
  const Difference to_golden = compare(*png, *expected, 8);
  EXPECT_LT(to_golden.share, 0.002) << "largest " << to_golden.largest;

  platform::os::SpawnRunner runner;
  const std::vector<std::string> rsvg{"rsvg-convert", "-w", "600", "-h", "480", "-o", (dir_ / "svg.png").string(),
                                      (dir_ / "view.svg").string()};
  ASSERT_EQ(runner.run(rsvg, platform::os::Wait::ForExit).exit_status, 0);
  const auto from_svg = platform::gfx::read_png((dir_ / "svg.png").string());
  ASSERT_TRUE(from_svg.has_value());
  const Difference svg = compare(*from_svg, *expected, 8);
  EXPECT_LT(svg.share, 0.01) << "largest " << svg.largest;

  const std::vector<std::string> gs{"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m",
                                    "-r72", "-dEPSCrop", "-sOutputFile=" + (dir_ / "ps.png").string(),
                                    (dir_ / "view.ps").string()};
  ASSERT_EQ(runner.run(gs, platform::os::Wait::ForExit).exit_status, 0);
  const auto from_ps = platform::gfx::read_png((dir_ / "ps.png").string());
  ASSERT_TRUE(from_ps.has_value());
  const Difference ps = compare(*from_ps, *expected, 8);
  EXPECT_LT(ps.share, 0.01) << "largest " << ps.largest << " size " << from_ps->width() << "x" << from_ps->height();
}

}  // namespace
}  // namespace studio_test
