// The detector window's operations without a caller, as scripted headless
// runs: each case's transcript is compared with its golden file under
// data/detector/operations (TAVELOX_UPDATE_GOLDEN=1 writes them again).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "plot/views/detector/detector_operations.h"
#include "plot/views/detector/tests/test_detector_support.h"

namespace plot::views::detector::test {
namespace {

namespace rd = tavelox::rawdata;

// The control may be a widget of an open window or a field of the modeless detector dialog; the
// window is tried first. If neither has it, nothing is set and the operation runs with the value
// it finds.
void set_field(int control, int value) {
  if (ui::find_widget(control) != nullptr) {
    ui::WPutValue(control, value);
  } else if (ui::Dialog* d = ui::modeless_dialog(kDialogDetector)) {
    d->put_integer(control, value);
  }
}

struct Store {
  Temp_Folder folder{"operations"};
  Store() {
    // Writes the files 000300 to 000303, with two frames each and the peak in the first.
    for (int n = 300; n <= 303; ++n) {
      Synthetic_Numor s;
      s.numor = n;
      s.frames = 2;
      s.peak_frame = 1;
      write_numor(folder.file("000" + std::to_string(n)), s);
    }
  }
};

// Powder numors 300 and 301 of instrument KP3 (two and one frames).
struct KP3_Operations_Store {
  Temp_Folder folder{"operations_kp3"};
  KP3_Operations_Store() {
    for (int n = 300; n <= 301; ++n) {
      Synthetic_KP3 s;
      s.numor = n;
      // The differing frame counts let a check tell the two records apart.
      s.frames = n == 300 ? 2 : 1;
      s.peak_frame = 1;
      write_kp3_numor(folder.file("000" + std::to_string(n)), s);
    }
  }
};

// Window open on KP3 with the listing of the store's numors 300 and 301.
void list_kp3_store(const KP3_Operations_Store& store) {
  // Numbers and names are parallel lists, one entry per file, and Listed_File_Count must equal
  // their length. The sizes are set before Set_Pixel_Grid, which works from them.
  Detector_Window_State& s = Detector_State();
  s.Detector_Instrument = "KP3";
  s.Detector_NX = 3200;
  s.Detector_NY = 128;
  Set_Pixel_Grid();
  rd::Set_Instrument_Directory(store.folder.path().string());
  for (int n = 300; n <= 301; ++n) {
    s.Listed_Numbers.push_back(n);
    s.Listed_Names.push_back("000" + std::to_string(n));
  }
  s.Listed_File_Count = 2;
}

// Window open on KX2 with the listing of the store's numors 300..303.
void list_store(const Store& store) {
  Detector_Window_State& s = Detector_State();
  s.Detector_Instrument = "KX2";
  s.Detector_NX = s.Detector_NY = 32;
  Set_Pixel_Grid();
  rd::Set_Instrument_Directory(store.folder.path().string());
  for (int n = 300; n <= 303; ++n) {
    s.Listed_Numbers.push_back(n);
    s.Listed_Names.push_back("000" + std::to_string(n));
  }
  // A file that is no numor is listed with -1. It counts among the five files, but a load by range
  // must pass over it.
  s.Listed_Numbers.push_back(-1);
  s.Listed_Names.push_back("notes.txt");
  s.Listed_File_Count = 5;
}

struct Operation_Case {
  std::string name;
  // run is the operation under test; check looks at the state it leaves behind.
  std::function<void()> run;
  std::function<void()> check;
};
void PrintTo(const Operation_Case& c, std::ostream* os) { *os << c.name; }

class DetectorOperations : public ::testing::TestWithParam<Operation_Case> {};

TEST_P(DetectorOperations, RunMatchesItsTranscript) {
  const Operation_Case& c = GetParam();
  Reset_Detector_Tests();
  // The program's main window with a menu that holds the tools' commands.
  ui::MenuResource menu{1, {}};
  // These are the commands that the tool cases tick and query.
  for (int command : {40189, 40190, 40181, 40182, 40183, 40184, 40185, 40186, 40187})
    menu.items.push_back(ui::MenuItem{command, std::to_string(command), "", false, true, {}});
  // The resources come before WindowOpen, so that the main window can find its menu when it opens.
  ui::set_resources({{menu}, Detector_Dialog_Resources()});
  ui::WindowOpen({"Vellumar", 1200, 800, 1, 0});
  open_window_parts();
  // From here on the transcript holds only what the case does. The check also runs before the text
  // is taken, so anything it drew would end up in the comparison.
  headless().clear_transcript();
  c.run();
  c.check();
  const std::string got = headless().transcript_text();
  const std::string path = data_path("operations/" + c.name + ".txt");
  // The temporary stream is closed at the end of the statement, so the text is on disk before it
  // is opened for reading.
  if (std::getenv("TAVELOX_UPDATE_GOLDEN") != nullptr) std::ofstream(path) << got;
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str());
}

// The const reference lets the checks read the state but not change it.
const Detector_Window_State& S() { return Detector_State(); }

INSTANTIATE_TEST_SUITE_P(
    Runs, DetectorOperations,
    ::testing::ValuesIn(std::vector<Operation_Case>{
        {"fill_year_list", [] { Fill_Year_List(); },
         [] {
           // Entry 0 is the placeholder and year y stands at y - 1972, so 2026 is entry 54. The
           // list is blank after that, and the combo box gets just the 55 filled entries.
           EXPECT_EQ(S().Year_List[0], "----");
           EXPECT_EQ(S().Year_List[1], "1973");
           EXPECT_EQ(S().Year_List[54], "2026");
           EXPECT_EQ(S().Year_List[55], "    ");
           const ui::Widget* w = ui::find_widget(kYearCombo);
           ASSERT_NE(w, nullptr);
           EXPECT_EQ(w->items.size(), 55u);
           EXPECT_EQ(w->value, 1);
         }},
        {"read_tool_states_both_aux",
         [] {
           // The reset gives a known start, whatever the menu held before. 40181 and 40182 are
           // then both ticked, and the reading has to settle on one display kind, 2.
           Reset_Detector_Tool_States();
           Set_Detector_Tool_Check(40181, true);
           Set_Detector_Tool_Check(40182, true);
           Set_Detector_Tool_Check(40184, true);
           Set_Detector_Tool_Check(40187, true);
           Read_Detector_Tool_States();
         },
         [] {
           EXPECT_EQ(S().Display_Kind, 2);
           EXPECT_EQ(S().Intensity_Scale, 2);
           EXPECT_EQ(S().Select_Mode, 1);
         }},
        {"reset_tool_states", [] { Reset_Detector_Tool_States(); },
         [] {
           // The two loops together cover all nine commands of the menu, so a tick left behind on
           // any of them is found.
           for (int c : {40189, 40183, 40186}) EXPECT_TRUE(Detector_Tool_Checked(c)) << c;
           for (int c : {40190, 40181, 40182, 40185, 40184, 40187}) EXPECT_FALSE(Detector_Tool_Checked(c)) << c;
         }},
        {"reset_graphics",
         [] {
           Detector_Window_State& s = Detector_State();
           // Every field is moved off its reset value first, so one that the reset forgets shows
           // up. A window number of -1 stands for no window.
           s.Display_Kind = 1, s.Aux_Plot = 2, s.Intensity_Scale = 1, s.Select_Mode = 1, s.Image_Shown = true;
           s.Surface_Window = 7;
           Reset_Detector_Graphics();
         },
         [] {
           EXPECT_EQ(S().Display_Kind, 0);
           EXPECT_EQ(S().Aux_Plot, 0);
           EXPECT_EQ(S().Intensity_Scale, 0);
           EXPECT_EQ(S().Select_Mode, 0);
           EXPECT_FALSE(S().Image_Shown);
           EXPECT_EQ(S().Surface_Window, -1);
           EXPECT_EQ(S().Curve_Window, -1);
           EXPECT_EQ(Get_Detector_View(1).Units_X2, 1200.0f);
         }},
        {"reset_view_record",
         [] {
           // Two fields are changed, but the check compares the whole record with a default one.
           Detector_View_Type v;
           v.Plot_X1 = 5, v.Z_High = 9;
           Set_Detector_View(2, v);
           Reset_View_Record(2);
         },
         [] { EXPECT_EQ(Get_Detector_View(2), Detector_View_Type{}); }},
        {"load_range_empty",
         [] {
           // The first numor lies above the last, so the range is empty and no record may appear.
           set_field(kReadFrom, 305);
           set_field(kReadTo, 304);
           Load_Numor_Range();
         },
         [] {
           EXPECT_FALSE(Detector_Data_Loaded);
           EXPECT_TRUE(S().SXTAL_Numors.empty());
         }},
        {"load_range_no_pixels",
         [] {
           // This range is in order, but the case sets up no instrument, pixel counts or listing,
           // so the load must end without data.
           set_field(kReadFrom, 300);
           set_field(kReadTo, 302);
           Load_Numor_Range();
         },
         [] { EXPECT_FALSE(Detector_Data_Loaded); }},
        {"load_range_reads",
         [] {
           // Static, so that the folder with the files outlives this function: the instrument
           // directory is handed over as plain text and doesn't keep the folder alive.
           static Store store;
           list_store(store);
           set_field(kReadFrom, 301);
           // The upper end lies beyond the last file. Only the listed numors 301, 302 and 303 are
           // read, which gives the count of 3 below.
           set_field(kReadTo, 310);
           Load_Numor_Range();
         },
         [] {
           EXPECT_TRUE(Detector_Data_Loaded);
           EXPECT_TRUE(S().Numors_Loaded);
           EXPECT_EQ(S().Numors_Read, 3);
           ASSERT_EQ(S().SXTAL_Numors.size(), 3u);
           EXPECT_EQ(S().SXTAL_Numors[2].Numor, 303);
           EXPECT_EQ(S().SXTAL_Numors[0].N_Frames, 2);
           EXPECT_EQ(S().Current_Numor, 301);
           // A load that succeeds also empties the listing.
           EXPECT_TRUE(S().Listed_Numbers.empty());
         }},
        {"load_range_kp3",
         [] {
           static KP3_Operations_Store store;
           list_kp3_store(store);
           set_field(kReadFrom, 300);
           set_field(kReadTo, 301);
           Load_Numor_Range();
         },
         [] {
           EXPECT_TRUE(Detector_Data_Loaded);
           EXPECT_TRUE(S().Numors_Loaded);
           EXPECT_EQ(S().Numors_Read, 2);
           ASSERT_EQ(S().SXTAL_Numors.size(), 2u);
           // KP3 fills both lists, with the same numor at the same place in each, so their lengths
           // must agree.
           ASSERT_EQ(S().Powder_Numors.size(), 2u);
           EXPECT_EQ(S().SXTAL_Numors[0].N_Frames, 2);
           EXPECT_EQ(S().SXTAL_Numors[1].N_Frames, 1);
           EXPECT_EQ(S().SXTAL_Numors[1].Counts.rows(), static_cast<std::size_t>(kKP3Cells));
           EXPECT_EQ(S().Powder_Numors[1].Numor, 301);
           EXPECT_EQ(S().Current_Numor, 300);
         }},
        {"show_omega_scan",
         [] {
           // No numor is loaded here; the view still has to draw and mark an image as shown.
           Detector_Window_State& s = Detector_State();
           s.Display_Kind = 1;
           Show_Omega_Scan_View();
         },
         [] { EXPECT_TRUE(S().Image_Shown); }},
        {"title_screen", [] { Draw_Detector_Title_Screen(); }, [] {}}}),
    [](const ::testing::TestParamInfo<Operation_Case>& i) { return i.param.name; });

}  // namespace
}  // namespace plot::views::detector::test
