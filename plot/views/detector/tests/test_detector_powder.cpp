// Numor ranges of the powder instrument KP3 in the detector window: read with
// the powder reader through both read paths, shown as whole 3200 x 128
// frames (browsing, the frame of largest count, the image, the header texts,
// the read-out), and refused with a message naming the instrument and the
// file when a numor cannot be shown as detector frames; the same size check
// on the single-crystal numors of a range.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "plot/views/detector/detector_operations.h"
#include "plot/views/detector/detector_readout.h"
#include "test_detector_support.h"

namespace plot::views::detector::test {
namespace {

namespace rd = tavelox::rawdata;

std::string kp3_field_text(int control) {
  const ui::Dialog* d = ui::modeless_dialog(kDialogDetector);
  return d == nullptr ? std::string("<no dialog>") : d->get_string(control).value_or("<none>");
}
int kp3_field_int(int control) {
  if (const ui::Widget* w = ui::find_widget(control)) return w->value;
  const ui::Dialog* d = ui::modeless_dialog(kDialogDetector);
  return d == nullptr ? -999 : d->get_integer(control).value_or(-999);
}
bool kp3_enabled(int control) {
  if (const ui::Widget* w = ui::find_widget(control)) return w->enabled;
  const ui::Dialog* d = ui::modeless_dialog(kDialogDetector);
  return d != nullptr && d->enabled(control).value_or(false);
}
void kp3_choose(int widget, int item) {
  const std::optional<ui::Message> m = ui::user_edit({widget, 0, 0, item});
  ASSERT_TRUE(m.has_value());
  Detector_Field_Changed(*m);
}

// The KP3 store: numors 4711 to 4713 with 2, 3 and 2 frames, the largest
// count in frames 2, 3 and 1 at three different cells, and a note.
struct KP3_Store {
  Temp_Folder folder{"kp3"};
  std::vector<Synthetic_KP3> numors;
  KP3_Store() {
    const int frames[] = {2, 3, 2};
    const int peaks[] = {2, 3, 1};
    const int cells[] = {76 * 3200 + 2017, 1, kKP3Cells};
    for (int k = 0; k < 3; ++k) {
      Synthetic_KP3 n;
      n.numor = 4711 + k;
      n.frames = frames[k];
      n.peak_frame = peaks[k];
      n.peak_cell = cells[k];
      numors.push_back(n);
      write_kp3_numor(folder.file("00" + std::to_string(n.numor)), n);
    }
    std::ofstream(folder.file("readme.txt")) << "not a numor\n";
  }
  const Synthetic_KP3& of(int numor) const { return numors[static_cast<std::size_t>(numor - 4711)]; }
};

// Window open, KP3 chosen, the data directory set to the store and listed.
void open_on_kp3(const std::string& folder) {
  open_window_parts();
  kp3_choose(kInstrumentCombo, 2);  // KP3
  ASSERT_EQ(Detector_State().Detector_Instrument.trimmed(), "KP3");
  ASSERT_EQ(Detector_State().Pixels_Per_Frame, kKP3Cells);
  rd::Clear_Error_Numor();
  rd::Set_Instrument_Directory(folder);
  ASSERT_FALSE(rd::Numor_Error);
  Scan_Data_Directory(false);
}

// The frame of the current numor shown: its pixels are the cells the file
// holds for that frame, pixel (i, j) being cell (j - 1) * 3200 + i.
void expect_frame_shown(const Synthetic_KP3& n, int frame) {
  const Detector_Window_State& s = Detector_State();
  ASSERT_EQ(s.Detector_Image.size(), static_cast<std::size_t>(kKP3Cells));
  for (int p : {1, 2, 3200, 3201, 76 * 3200 + 2017, kKP3Cells - 1, kKP3Cells, n.peak_cell}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(s.Detector_Image[static_cast<std::size_t>(p - 1)], static_cast<float>(kp3_count(n, frame, p)));
  }
}

TEST(DetectorPowder, RangeReadsAsWholeDetectorFrames) {
  KP3_Store store;
  open_on_kp3(store.folder.path().string());
  EXPECT_EQ(kp3_field_int(kNumorInitial), 4711);
  EXPECT_EQ(kp3_field_int(kNumorFinal), 4713);
  ui::WPutValue(kReadFrom, 4711);
  ui::WPutValue(kReadTo, 4713);
  Read_Numor_Range();
  const Detector_Window_State& s = Detector_State();
  ASSERT_TRUE(s.Numors_Loaded);
  EXPECT_TRUE(Detector_Data_Loaded);
  EXPECT_EQ(s.Lamp_Colour, kLampGreen);
  ASSERT_EQ(s.Numors_Read, 3);
  // The powder records as read, their counts handed to the frame records.
  ASSERT_EQ(s.Powder_Numors.size(), 3u);
  ASSERT_EQ(s.SXTAL_Numors.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const rd::Powder_Numor_Type& p = s.Powder_Numors[static_cast<std::size_t>(k)];
    const rd::SXTAL_Numor_Type& f = s.SXTAL_Numors[static_cast<std::size_t>(k)];
    EXPECT_EQ(p.Numor, 4711 + k);
    EXPECT_EQ(p.Counts.rows(), 0u);
    EXPECT_EQ(p.Counts.cols(), 0u);
    EXPECT_EQ(f.Numor, 4711 + k);
    EXPECT_EQ(f.N_Frames, store.numors[static_cast<std::size_t>(k)].frames);
    EXPECT_EQ(f.Counts.rows(), static_cast<std::size_t>(kKP3Cells));
    EXPECT_TRUE(Is_Powder_Record(f));
    EXPECT_EQ(f.Filename.trimmed(), store.folder.file("00" + std::to_string(4711 + k)));
  }
  EXPECT_EQ(s.Current_Numor, 4711);
  EXPECT_EQ(s.Current_Frame, 2);
  EXPECT_EQ(s.Max_Pixel, 76 * 3200 + 2017);
  EXPECT_EQ(kp3_field_int(kDisplayNumor), 4711);
  EXPECT_EQ(kp3_field_int(kDisplayFrame), 2);
  expect_frame_shown(store.of(4711), 2);
  // Detector space only: no UB matrix to map or paste.
  EXPECT_FALSE(kp3_enabled(kSpaceCombo));
  EXPECT_FALSE(kp3_enabled(kReadUB));
  EXPECT_TRUE(kp3_enabled(kProjection));
  EXPECT_TRUE(kp3_enabled(kNextNumor));
  EXPECT_TRUE(s.Image_Shown);

  struct Step {
    int button;
    int numor;
  };
  for (const Step& st : {Step{kNextNumor, 4712}, Step{kNextNumor, 4713}, Step{kNextNumor, 4713},
                         Step{kFirstNumor, 4711}, Step{kLastNumor, 4713}, Step{kPreviousNumor, 4712}}) {
    SCOPED_TRACE(st.numor);
    Numor_Dialog_Command(st.button);
    const Synthetic_KP3& n = store.of(st.numor);
    EXPECT_EQ(s.Current_Numor, st.numor);
    EXPECT_EQ(s.Current_Frame, n.peak_frame);
    EXPECT_EQ(s.Max_Pixel, n.peak_cell);
    EXPECT_EQ(s.Frames_Shown, n.frames);
    EXPECT_EQ(kp3_field_int(kDisplayNumor), st.numor);
    EXPECT_EQ(kp3_field_int(kFramesField), n.frames);
    expect_frame_shown(n, n.peak_frame);
  }

  // Frames of numor 4712 (three frames, the largest count in the last).
  struct Frame_Step {
    int button;
    int frame;
  };
  for (const Frame_Step& st : {Frame_Step{kFirstFrame, 1}, Frame_Step{kNextFrame, 2}, Frame_Step{kNextFrame, 3},
                               Frame_Step{kNextFrame, 3}, Frame_Step{kPreviousFrame, 2},
                               Frame_Step{kMaximumFrame, 3}, Frame_Step{kLastFrame, 3}}) {
    SCOPED_TRACE(st.frame);
    Numor_Dialog_Command(st.button);
    EXPECT_EQ(s.Current_Frame, st.frame);
    EXPECT_EQ(kp3_field_int(kDisplayFrame), st.frame);
    EXPECT_EQ(kp3_enabled(kFirstFrame), st.frame != 1);
    EXPECT_EQ(kp3_enabled(kLastFrame), st.frame != 3);
    expect_frame_shown(store.of(4712), st.frame);
  }
}

// The whole run of the "Read" button on a KP3 range and one step to the
// next numor, as the headless transcript shows it, against its golden file
// (TAVELOX_UPDATE_GOLDEN=1 writes it again).
TEST(DetectorPowder, ReadRunMatchesItsTranscript) {
  Temp_Folder folder("kp3_transcript");
  for (int numor : {4711, 4712}) {
    Synthetic_KP3 n;
    n.numor = numor;
    n.frames = numor == 4711 ? 2 : 1;
    n.peak_frame = numor == 4711 ? 2 : 1;
    write_kp3_numor(folder.file("00" + std::to_string(numor)), n);
  }
  // The program's main window with a menu that holds the tools' commands.
  ui::MenuResource menu{1, {}};
  for (const Detector_Tool& t : kDetectorTools) menu.items.push_back(ui::MenuItem{t.command, t.tip, "", false, true, {}});
  ui::set_resources({{menu}, Detector_Dialog_Resources()});
  ui::WindowOpen({"Vellumar", 1200, 800, 1, 0});
  open_on_kp3(folder.path().string());
  ui::WPutValue(kReadFrom, 4711);
  ui::WPutValue(kReadTo, 4712);
  headless().clear_transcript();
  Read_Numor_Range();
  Numor_Dialog_Command(kNextNumor);
  const std::string got = headless().transcript_text();
  const std::string path = data_path("powder/read_range_kp3.txt");
  if (std::getenv("TAVELOX_UPDATE_GOLDEN") != nullptr) std::ofstream(path) << got;
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str());
}

TEST(DetectorPowder, HeaderTextsAndReadoutOfAPowderNumor) {
  KP3_Store store;
  open_on_kp3(store.folder.path().string());
  ui::WPutValue(kReadFrom, 4711);
  ui::WPutValue(kReadTo, 4711);
  Read_Numor_Range();
  ASSERT_TRUE(Detector_State().Numors_Loaded);
  EXPECT_EQ(kp3_field_text(kHeaderField), "exp-0042     27-Dec-26 10:00:00");
  EXPECT_EQ(kp3_field_text(kTitleField), "Powder frames 4711");
  EXPECT_EQ(kp3_field_text(kReflectionField), "") << "a powder numor names no reflection";
  EXPECT_EQ(kp3_field_text(kScanTypeField), "omega");
  EXPECT_EQ(kp3_field_text(kWavelengthField), "0.84000");
  EXPECT_EQ(kp3_field_int(kFramesField), 2);
  // (4F12.4): no detector angle, chi or phi; omega is the frame's first angle.
  struct Angle_Case {
    int button;
    double omega;
  };
  for (const Angle_Case& c : {Angle_Case{kFirstFrame, 15.0}, Angle_Case{kNextFrame, 15.05}}) {
    Numor_Dialog_Command(c.button);
    char expect[64];
    std::snprintf(expect, sizeof expect, "%12.4f%12.4f%12.4f%12.4f", 0.0, c.omega, 0.0, 0.0);
    EXPECT_EQ(kp3_field_text(kAnglesField), std::string(expect));
  }
  // The read-out: position and count of the frame shown; no Miller indices.
  ASSERT_EQ(Detector_State().Current_Frame, 2);
  struct Readout_Case {
    float x, y;
    const char* x_text;
    const char* y_text;
    const char* count;
  };
  for (const Readout_Case& c : {Readout_Case{2017.2f, 76.8f, " X=  2017.2000", " Y=    76.8000", " Int=    2711.00"},
                                Readout_Case{1.0f, 1.0f, " X=     1.0000", " Y=     1.0000", " Int=       5.00"},
                                Readout_Case{3200.0f, 128.0f, " X=  3200.0000", " Y=   128.0000", " Int=       8.00"}}) {
    SCOPED_TRACE(c.count);
    Cursor_Readout(c.x, c.y);
    EXPECT_EQ(Status_Part(3), c.x_text);
    EXPECT_EQ(Status_Part(4), c.y_text);
    EXPECT_EQ(Status_Part(2), c.count);
    EXPECT_EQ(Status_Part(1).find("(h,k,l)"), std::string::npos) << Status_Part(1);
  }
  // Reciprocal space is refused: the user cannot choose it in the greyed
  // combobox, and a choice reaching the window anyway keeps detector space.
  EXPECT_FALSE(ui::user_edit({kSpaceCombo, 0, 0, 2}).has_value());
  headless().clear_transcript();
  ASSERT_TRUE(ui::WListSelect(kSpaceCombo, 2));
  ui::Message m;
  m.type = ui::kMessageFieldChanged;
  m.window = kDialogDetector;
  m.current = kSpaceCombo;
  Detector_Field_Changed(m);
  EXPECT_FALSE(Detector_State().Reciprocal_Space);
  EXPECT_EQ(kp3_field_int(kSpaceCombo), 1);
  EXPECT_NE(headless().transcript_text().find("KP3 numors have no UB matrix: they are shown in detector space only"),
            std::string::npos)
      << headless().transcript_text();
}

// A numor of the range that cannot be shown as detector frames, through
// either read path: the walk stops there with the message, nothing is shown.
struct Refusal_Case {
  std::string name;
  bool load_operation;  // the operation Load_Numor_Range, else the "Read" button's
  int kind;             // 0 cells per frame, 1 no frame, 2 damaged frame, 3 a KX2 file
  std::string message;  // "<file>" stands for the numor's path
};
void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << c.name; }

class DetectorPowderRefusal : public ::testing::TestWithParam<Refusal_Case> {};

TEST_P(DetectorPowderRefusal, RangeIsRefusedWithItsMessage) {
  const Refusal_Case& c = GetParam();
  Temp_Folder folder("kp3_refusal_" + c.name);
  for (int numor : {4711, 4712, 4713}) {
    Synthetic_KP3 n;
    n.numor = numor;
    const std::string path = folder.file("00" + std::to_string(numor));
    if (numor == 4712 && c.kind == 0) n.cells = 1600, n.peak_cell = 5;
    if (numor == 4712 && c.kind == 1) n.frames = 0;
    if (numor == 4712 && c.kind == 2) n.short_frame = 2;
    if (numor == 4712 && c.kind == 3) {
      Synthetic_Numor x;
      x.numor = numor;
      write_numor(path, x);
    } else {
      write_kp3_numor(path, n);
    }
  }
  open_on_kp3(folder.path().string());
  ui::WPutValue(kReadFrom, 4711);
  ui::WPutValue(kReadTo, 4713);
  headless().clear_transcript();
  // As after an earlier range read: a failed read must not leave it loaded.
  Detector_State().Numors_Loaded = true;
  if (c.load_operation)
    Load_Numor_Range();
  else
    Read_Numor_Range();
  const Detector_Window_State& s = Detector_State();
  std::string want = c.message;
  const std::size_t at = want.find("<file>");
  if (at != std::string::npos) want.replace(at, 6, folder.file("004712"));
  EXPECT_NE(headless().transcript_text().find(want), std::string::npos) << want << "\n" << headless().transcript_text();
  EXPECT_FALSE(s.Numors_Loaded);
  EXPECT_FALSE(Detector_Data_Loaded);
  EXPECT_EQ(s.Numors_Read, 2) << "the walk stops at the numor refused";
  EXPECT_FALSE(rd::Numor_Error);
  EXPECT_FALSE(s.Image_Shown);
  if (!c.load_operation) {
    EXPECT_EQ(s.Lamp_Colour, kLampRed);
    EXPECT_EQ(s.Current_Numor_Index, 0);
    EXPECT_FALSE(kp3_enabled(kNextNumor));
    EXPECT_FALSE(kp3_enabled(kSpaceCombo));
  }
}

std::vector<Refusal_Case> refusal_cases() {
  const std::string cells =
      "Numor 4712 of instrument KP3 (file <file>) has 1600 cells per frame, but the KP3 detector has 3200 x 128 = "
      "409600 pixels: the range cannot be shown as detector frames";
  const std::string frames = "Numor 4712 of instrument KP3 (file <file>) holds no frame to show";
  const std::string damaged = "Problem reading Counts in Frame: 2";
  const std::string format = "This numor does not correspond to KP3 Format";
  std::vector<Refusal_Case> v;
  for (bool load : {false, true}) {
    const std::string path = load ? "Load" : "Read";
    v.push_back({path + "CellsPerFrame", load, 0, cells});
    v.push_back({path + "NoFrame", load, 1, frames});
    v.push_back({path + "DamagedFrame", load, 2, damaged});
    v.push_back({path + "SingleCrystalFile", load, 3, format});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectorPowderRefusal, ::testing::ValuesIn(refusal_cases()),
                         [](const ::testing::TestParamInfo<Refusal_Case>& i) { return i.param.name; });

TEST(DetectorPowder, LoadOperationReadsAPowderRange) {
  KP3_Store store;
  open_on_kp3(store.folder.path().string());
  ui::WPutValue(kReadFrom, 4712);
  ui::WPutValue(kReadTo, 4713);
  Load_Numor_Range();
  const Detector_Window_State& s = Detector_State();
  EXPECT_TRUE(Detector_Data_Loaded);
  EXPECT_TRUE(s.Numors_Loaded);
  ASSERT_EQ(s.Numors_Read, 2);
  EXPECT_EQ(s.Current_Numor, 4712);
  ASSERT_EQ(s.SXTAL_Numors.size(), 2u);
  ASSERT_EQ(s.Powder_Numors.size(), 2u);
  EXPECT_EQ(s.Powder_Numors[1].Numor, 4713);
  // The largest count of each record is where the file put it.
  for (int k = 0; k < 2; ++k) {
    const Synthetic_KP3& n = store.of(4712 + k);
    const Count_Maximum m = Find_Count_Maximum(s.SXTAL_Numors[static_cast<std::size_t>(k)]);
    EXPECT_EQ(m.frame, n.peak_frame);
    EXPECT_EQ(m.pixel, n.peak_cell);
    EXPECT_EQ(m.value, 2000.0 + n.numor % 1000);
  }
}

// With "Load instrument settings" the KP3 detector is the instrument file's
// (here 40 x 32 pixels): numors of that size are shown, whole 3200 x 128
// frames refused.
TEST(DetectorPowder, InstrumentFileGivesTheDetectorSize) {
  Temp_Folder folder("kp3_instrument");
  const std::string ins = folder.file("kp3_small.ins");
  std::ofstream(ins) << "info   A small powder area detector\nNAME   KP3\nGEOM   2  Eulerian cradle\n"
                        "DIST_UNITS  mm\nANGL_UNITS  deg\nDET_TYPE Flat_rect ipsd 3\nDIST_DET  500.0\n"
                        "DIM_XY  80.0 64.0 40 32\nWAVE 0.84\n";
  Temp_Folder data("kp3_instrument_data");
  Synthetic_KP3 small;
  small.numor = 4711;
  small.cells = 40 * 32;
  small.peak_frame = 1;
  small.peak_cell = 33 + 40 * 20;  // pixel (33, 21)
  write_kp3_numor(data.file("004711"), small);
  Synthetic_KP3 whole;
  whole.numor = 4712;
  write_kp3_numor(data.file("004712"), whole);

  open_window_parts();
  rd::Read_Current_Instrm(ins);
  ASSERT_FALSE(rd::Numor_Error) << rd::Numor_Error_Text.trimmed();
  const std::optional<ui::Message> tick = ui::modeless_user_change(kDialogDetector, kLoadSettings, true);
  ASSERT_TRUE(tick.has_value());
  Detector_Field_Changed(*tick);
  kp3_choose(kInstrumentCombo, 2);
  const Detector_Window_State& s = Detector_State();
  ASSERT_EQ(s.Detector_Instrument.trimmed(), "KP3");
  ASSERT_EQ(s.Detector_NX, 40);
  ASSERT_EQ(s.Detector_NY, 32);
  rd::Clear_Error_Numor();
  rd::Set_Instrument_Directory(data.path().string());
  Scan_Data_Directory(false);

  ui::WPutValue(kReadFrom, 4711);
  ui::WPutValue(kReadTo, 4711);
  Read_Numor_Range();
  ASSERT_TRUE(s.Numors_Loaded);
  EXPECT_EQ(s.Current_Frame, 1);
  EXPECT_EQ(s.Max_Pixel, 33 + 40 * 20);
  ASSERT_EQ(s.Detector_Image.size(), 1280u);
  EXPECT_EQ(s.Detector_Image[static_cast<std::size_t>(20 * 40 + 32)], 2711.0f);
  Cursor_Readout(33.0f, 21.0f);
  EXPECT_EQ(Status_Part(2), " Int=    2711.00");

  Scan_Data_Directory(true);
  ui::WPutValue(kReadFrom, 4711);
  ui::WPutValue(kReadTo, 4712);
  headless().clear_transcript();
  Read_Numor_Range();
  EXPECT_FALSE(s.Numors_Loaded);
  EXPECT_EQ(s.Numors_Read, 2);
  const std::string want = "Numor 4712 of instrument KP3 (file " + data.file("004712") +
                           ") has 409600 cells per frame, but the KP3 detector has 40 x 32 = 1280 pixels";
  EXPECT_NE(headless().transcript_text().find(want), std::string::npos) << headless().transcript_text();
}

// A single-crystal numor is read into its frame record only when its pixels
// per frame are the detector's: the synthetic numor holds 32 x 32 = 1024.
TEST(DetectorPowder, SingleCrystalNumorOfAnotherSizeIsRefused) {
  Temp_Folder folder("sxtal_size");
  Synthetic_Numor x;
  write_numor(folder.file("012345"), x);
  const std::string file = folder.file("012345");
  struct Case {
    const char* label;
    int nx, ny;
  };
  for (const Case& c : {Case{"FewerPixels", 20, 20}, Case{"MorePixels", 128, 128}, Case{"SamePixelsOtherShape", 64, 16},
                        Case{"SameDetector", 32, 32}}) {
    SCOPED_TRACE(c.label);
    rd::SXTAL_Numor_Type record;
    record.Numor = 99;  // a record of an earlier read
    std::string message;
    const bool same = c.nx * c.ny == kPixels;
    EXPECT_EQ(Read_Range_Numor(file, "KX2", c.nx, c.ny, record, nullptr, message), same);
    if (same) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(record.Numor, 12345);
      EXPECT_EQ(record.Counts.rows(), static_cast<std::size_t>(kPixels));
      EXPECT_EQ(record.Counts(static_cast<std::size_t>(x.peak_pixel - 1), 1), static_cast<float>(500 + x.numor));
      continue;
    }
    const std::string want = "Numor 12345 of instrument KX2 (file " + file +
                             ") has 1024 cells per frame, but the KX2 detector has " + std::to_string(c.nx) + " x " +
                             std::to_string(c.ny) + " = " + std::to_string(c.nx * c.ny) +
                             " pixels: the range cannot be shown as detector frames";
    EXPECT_EQ(message, want);
    EXPECT_EQ(record.Numor, 0) << "the record is left empty";
    EXPECT_EQ(record.Counts.rows(), 0u);
  }
}

TEST(DetectorPowder, InstrumentNamesAndRecords) {
  struct Case {
    const char* name;
    bool powder;
  };
  for (const Case& c : {Case{"KP3", true}, Case{"KP3   ", true}, Case{" KP3", true}, Case{"KX2", false},
                        Case{"KP31", false}, Case{"", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Is_Powder_Instrument(c.name), c.powder);
  }
  rd::SXTAL_Numor_Type r;
  r.Instrm = "KX2";
  EXPECT_FALSE(Is_Powder_Record(r));
  r.Instrm = "kp3";
  EXPECT_TRUE(Is_Powder_Record(r));
}

}  // namespace
}  // namespace plot::views::detector::test
