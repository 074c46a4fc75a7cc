// The data side of the detector window: the instrument choice, the listing of
// the data directory, reading a numor range, browsing numors and frames, the
// frame of largest count, the header texts, the detector geometry chosen and
// the UB matrix of dialog 181.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>

#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "plot/views/detector/detector_operations.h"
#include "plot/views/detector/detector_readout.h"
#include "test_detector_support.h"

namespace plot::views::detector::test {
namespace {

namespace rd = tavelox::rawdata;

std::string field_text(int control) {
  const ui::Dialog* d = ui::modeless_dialog(kDialogDetector);
  return d == nullptr ? std::string("<no dialog>") : d->get_string(control).value_or("<none>");
}
// The widgets are asked first and the dialog's own fields second, so tests can pass either kind of
// control number. The -999 for a missing dialog or field lies outside the values the tests expect,
// among which -1 does occur.
int field_int(int control) {
  if (const ui::Widget* w = ui::find_widget(control)) return w->value;
  const ui::Dialog* d = ui::modeless_dialog(kDialogDetector);
  return d == nullptr ? -999 : d->get_integer(control).value_or(-999);
}
// Same order of look-up as field_int. A missing dialog, or a control the dialog does not know,
// reads as not enabled.
bool enabled(int control) {
  if (const ui::Widget* w = ui::find_widget(control)) return w->enabled;
  const ui::Dialog* d = ui::modeless_dialog(kDialogDetector);
  return d != nullptr && d->enabled(control).value_or(false);
}

// A user's choice in a widget of dialog 165, handed to the window as its loop would.
void choose(int widget, int item) {
  // The edit must yield a message before the handler can run. The ASSERT leaves only this function
  // when it fails: the calling test is marked failed but goes on with its next line.
  const std::optional<ui::Message> m = ui::user_edit({widget, 0, 0, item});
  ASSERT_TRUE(m.has_value());
  Detector_Field_Changed(*m);
}

// The fixture folder: numors 12345 to 12350, each with its largest count in
// frame (numor mod 4) + 1, and a note that is not a numor.
struct Store {
  // Worked through, 12345 has 5 frames with its peak in frame 2, 12346 has 4 and 3, 12347 has 5
  // and 4, 12348 has 4 and 1, 12349 has 5 and 2, 12350 has 4 and 3. The peak frame is at most 4
  // and there are at least 4 frames, so it lies inside the numor in every case. The peak pixels
  // run from 40 to 125 in steps of 17, so no two numors share one.
  Temp_Folder folder{"store"};
  std::vector<Synthetic_Numor> numors;
  Store() {
    for (int n = 12345; n <= 12350; ++n) {
      Synthetic_Numor s;
      s.numor = n;
      s.frames = 4 + (n % 2);
      s.peak_frame = (n % 4) + 1;
      s.peak_pixel = 40 + (n - 12345) * 17;
      numors.push_back(s);
      // The leading 0 gives the six-character name, such as 012345, that the tests later use to
      // overwrite a single numor of the store.
      write_numor(folder.file("0" + std::to_string(n)), s);
    }
    // The stream is a temporary and closes at the end of this statement, so the note is on disk
    // before anything lists the folder.
    std::ofstream(folder.file("notes.txt")) << "not a numor\n";
  }
  // The subscript is unchecked: only 12345 to 12350 may be asked for.
  const Synthetic_Numor& of(int numor) const { return numors[static_cast<std::size_t>(numor - 12345)]; }
};

// Window open, KX2 chosen, the data directory set to the store and listed.
void open_on(const Store& store) {
  // The instrument is chosen before the directory is set, because the choice deals with the
  // instrument's directory itself, as MissingInstrumentDirectoryIsReported shows. The listing
  // comes last since it reads the directory and proposes the range that most callers then change
  // only in part.
  open_window_parts();
  choose(kInstrumentCombo, 3);  // KX2
  rd::Set_Instrument_Directory(store.folder.path().string());
  ASSERT_FALSE(rd::Numor_Error);
  Scan_Data_Directory(false);
}

// A numor of the synthetic layout with any number of pixels per frame: the
// counts (p mod 7) + f + 1 of pixel p in frame f, but 500 + numor in pixel 1
// of frame 2, the frame of largest count.
void write_sized_numor(const std::string& path, int numor, int frames, int pixels) {
  // Needs at least two frames, since the peak is put in frame 2. The callers rely on that frame
  // being the one shown after a read.
  Synthetic_Numor n;
  n.numor = numor;
  n.frames = frames;
  n.pixels = pixels;
  n.peak_frame = 2;
  n.peak_pixel = 1;
  write_numor(path, n);
}

// The three values of the read-out " Last (h,k,l)-real :" (3F10.3).
std::array<double, 3> readout_hkl() {
  // A function that returns a value cannot use the ASSERT macros, so the checks here are EXPECTs
  // and a text without a colon gives back three zeros. Reading by stream needs blanks between the
  // fields; a value such as -13.839 fills 7 of its 10 columns and leaves them.
  const std::string t = Status_Part(1);
  const std::size_t at = t.find(':');
  std::array<double, 3> v{};
  EXPECT_NE(at, std::string::npos) << t;
  if (at == std::string::npos) return v;
  std::istringstream in(t.substr(at + 1));
  in >> v[0] >> v[1] >> v[2];
  EXPECT_FALSE(in.fail()) << t;
  return v;
}

TEST(DetectorNames, NumorOfName) {
  struct Case {
    const char* name;
    int value;
  };
  // The whole name must be a number that fits an int: a suffix, an inner blank, an empty name or
  // 99999999999 gives -1. Leading zeros and a plus sign are accepted, so 123 and 0123 are the same
  // numor, which DuplicateNumorsAreReadAndTheFirstFound builds on.
  for (const Case& c : {Case{"012345", 12345}, Case{"123", 123}, Case{"0123", 123}, Case{"notes.txt", -1},
                        Case{"012345.Z", -1}, Case{"", -1}, Case{"99999999999", -1}, Case{"12 3", -1}, Case{"+7", 7}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Numor_Of_Name(c.name), c.value);
  }
}

TEST(DetectorInstrument, ChoicesSetNameSizeAndKnown) {
  open_window_parts();
  struct Case {
    int item;
    const char* name;
    int nx, ny;
    bool known;
  };
  // Items 3 and 4 share the name KX2 and differ only in size, so the name alone never identifies
  // the detector. Items 7 and 8 have a name but no size and count as unknown. All cases run in one
  // window, so each choice must also overwrite what the one before it left; the blank item 1 comes
  // last to show that the name and size are cleared.
  for (const Case& c : {Case{2, "KP3", 3200, 128, true}, Case{3, "KX2", 32, 32, true}, Case{4, "KX2", 128, 128, true},
                        Case{5, "KX3", 32, 32, true}, Case{6, "KX5", 640, 256, true}, Case{7, "KL3", 0, 0, false},
                        Case{8, "2DMatrix", 0, 0, false}, Case{1, "", 0, 0, false}}) {
    SCOPED_TRACE(c.item);
    choose(kInstrumentCombo, c.item);
    const Detector_Window_State& s = Detector_State();
    EXPECT_EQ(s.Detector_Instrument.trimmed(), c.name);
    EXPECT_EQ(s.Detector_NX, c.nx);
    EXPECT_EQ(s.Detector_NY, c.ny);
    EXPECT_EQ(s.Pixels_Per_Frame, c.nx * c.ny);
    EXPECT_EQ(s.Instrument_Known, c.known);
  }
}

TEST(DetectorInstrument, UnknownSizeLeavesSearchControlsGreyed) {
  open_window_parts();
  choose(kInstrumentCombo, 7);  // KL3
  // KL3 has a name but zero pixels in both directions, and the controls for finding and listing
  // data stay greyed for it.
  for (int f : {kSearchNumor, kYearCombo, kCycleCombo, kSearchButton, kDataDirectory, kDataDirectoryButton})
    EXPECT_FALSE(enabled(f)) << f;
}

TEST(DetectorInstrument, MissingInstrumentDirectoryIsReported) {
  // The data directory has to be set before the instrument is chosen, because the choice is what
  // looks for the instrument's folder and reports its absence. The transcript is cleared in
  // between so that only the message of the choice is searched.
  rd::Set_Data_Directory((fs::temp_directory_path() / "no_such_detector_store").string());
  open_window_parts();
  headless().clear_transcript();
  choose(kInstrumentCombo, 3);
  const std::string t = headless().transcript_text();
  EXPECT_NE(t.find("doesn't exist An instrument file should be given!"), std::string::npos) << t;
  // The error flag is shared by the whole reading library. It must be down again once the message
  // has been shown, or the next step that tests it would take the old error for its own.
  EXPECT_FALSE(rd::Numor_Error);
  EXPECT_EQ(field_text(kDataDirectory), "");
  EXPECT_TRUE(enabled(kSearchButton));
}

TEST(DetectorFields, LoadSettingsBoxEnablesTheInstrumentFile) {
  open_window_parts();
  // Ticked first and unticked second, so that both the enabling and the greying of the file
  // controls are seen as a change.
  for (bool tick : {true, false}) {
    SCOPED_TRACE(tick);
    const std::optional<ui::Message> m = ui::modeless_user_change(kDialogDetector, kLoadSettings, tick);
    ASSERT_TRUE(m.has_value());
    Detector_Field_Changed(*m);
    EXPECT_EQ(Detector_State().Load_Instrument_Settings, tick);
    EXPECT_EQ(enabled(kInstrumentFile), tick);
    EXPECT_EQ(enabled(kInstrumentFileButton), tick);
  }
}

TEST(DetectorFields, SpaceSwitchBeforeAnyNumor) {
  open_window_parts();
  choose(kInstrumentCombo, 3);
  // The combo is enabled by hand here because no numor has been read;
  // RangeLandsOnTheFramesOfLargestCount checks that a read enables it.
  ui::WFieldEnable(kSpaceCombo, true);
  choose(kSpaceCombo, 2);
  const Detector_Window_State& s = Detector_State();
  EXPECT_TRUE(s.Reciprocal_Space);
  EXPECT_FALSE(s.Projection_Mode);
  // The two spaces enable opposite sets of controls: the view radio and its accept button belong
  // to reciprocal space, the numor and frame buttons to detector space. The projection control is
  // usable in both, and the loops below check the swap in each direction.
  for (int f : {kViewRadio, kAcceptView, kProjection, kDataDirectory}) EXPECT_TRUE(enabled(f)) << f;
  for (int f : {kFirstNumor, kPreviousNumor, kNextNumor, kLastNumor}) EXPECT_FALSE(enabled(f)) << f;
  EXPECT_FALSE(s.Image_Shown) << "nothing mapped, nothing drawn";
  choose(kSpaceCombo, 1);
  EXPECT_FALSE(s.Reciprocal_Space);
  // Back in detector space the image limits come from the detector again, 32 columns for item 3,
  // even though nothing has been read.
  EXPECT_FLOAT_EQ(s.Image_Xmax, 32.0f);
  EXPECT_EQ(s.Pixels_Per_Frame, 32 * 32);
  for (int f : {kFirstNumor, kNextNumor, kMaximumFrame, kProjection}) EXPECT_TRUE(enabled(f)) << f;
  EXPECT_FALSE(enabled(kViewRadio));
  EXPECT_FALSE(enabled(kAcceptView));
}

// Back from reciprocal space the frame fields hold the numor's frames again,
// not the cut count and the cut shown there: numor 12345 has five frames,
// the L view of its map about twenty cuts.
TEST(DetectorFields, BackToDetectorSpaceShowsTheNumorsFrames) {
  Store store;
  const Synthetic_Numor& n = store.of(12345);
  ASSERT_EQ(n.frames, 5);
  struct Case {
    const char* label;
    int cut_button;  // the cut chosen in reciprocal space
    int frame;       // the frame shown afterwards
  };
  // The map has about twenty cuts and the numor five frames. The last cut is no valid frame, so
  // the display falls back to frame 1; the next-frame button gives cut 2, which is also a valid
  // frame and is kept.
  for (const Case& c :
       {Case{"LastCutBeyondTheFrames", kLastFrame, 1}, Case{"CutWithinTheFramesIsKept", kNextFrame, 2}}) {
    SCOPED_TRACE(c.label);
    // Each case needs a window with no numors loaded and detector space chosen, so the state is
    // reset inside the loop. The store is only read and can serve both cases.
    Reset_Detector_Tests();
    open_on(store);
    ui::WPutValue(kReadFrom, 12345);
    ui::WPutValue(kReadTo, 12345);
    Read_Numor_Range();
    const Detector_Window_State& s = Detector_State();
    ASSERT_TRUE(s.Numors_Loaded);
    // The capture must be ended before the test goes on, or later output would be swallowed.
    // choose() returns here even when its own ASSERT fails, so the release two lines down is still
    // reached.
    testing::internal::CaptureStdout();  // the map's report
    choose(kSpaceCombo, 2);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(s.Reciprocal_Space);
    // With no more cuts than frames, the last cut would be a valid frame and the first case would
    // not test the fall-back.
    ASSERT_GT(s.Frames_Shown, n.frames);
    Numor_Dialog_Command(c.cut_button);
    choose(kSpaceCombo, 1);
    ASSERT_FALSE(s.Reciprocal_Space);
    EXPECT_EQ(s.Frames_Shown, n.frames);
    EXPECT_EQ(s.Current_Frame, c.frame);
    EXPECT_EQ(field_int(kFramesField), n.frames);
    EXPECT_EQ(field_int(kDisplayFrame), c.frame);
    // The fixed part of the title is 42 characters, so 43 take in exactly one digit of the frame
    // number. That is enough for frames 1 to 5.
    EXPECT_EQ(s.Contour_Title.substr(0, 43), "2D contour plot, Numor:   12345  Frame:   " + std::to_string(c.frame));
    ASSERT_EQ(s.Detector_Image.size(), static_cast<std::size_t>(kPixels));
    // Pixels count from 1 and the image cells from 0, and the image is stored in another order
    // than the counts, hence the conversion. The first two pixels, the peak and the last one are
    // enough to notice a shifted or transposed image.
    for (int p : {1, 2, n.peak_pixel, kPixels}) {
      SCOPED_TRACE(p);
      EXPECT_EQ(s.Detector_Image[image_cell_of_count(static_cast<std::size_t>(p - 1), 32, 32)],
                static_cast<float>(synthetic_count(n, c.frame, p)));
    }
    // Browsing and the omega scan run over the five frames.
    Numor_Dialog_Command(kLastFrame);
    EXPECT_EQ(s.Current_Frame, n.frames);
    EXPECT_EQ(s.Detector_Image[0], static_cast<float>(synthetic_count(n, n.frames, 1)));
    Detector_Toolbar_Command(ui::Message::menu(kToolOmega));
    ASSERT_EQ(s.Curve_Work.size(), static_cast<std::size_t>(n.frames));
    // The smallest synthetic count is 0 + 1 + 1 = 2, so a zero in the curve can only be a frame
    // that was left out.
    for (int f = 1; f <= n.frames; ++f) EXPECT_NE(s.Curve_Work[static_cast<std::size_t>(f - 1)], 0.0f) << f;
  }
}

// The detector geometry follows the item chosen, though KX2 and KX2new share
// the instrument name "KX2": (distance, pitches, pixels, kind) as the
// instrument table of the window gives them, and the read-out of pixel (i, i)
// of frame 2 matching the flat detector in closed form. Reference values from
// numpy 1.24.2: column c = row r = i - 1 counted from 0 with the centre at
// (n - 1) / 2, X = (xc - c) pitch, Y = 488, Z = (r - zc) pitch,
// gamma = 60.5 + atan2d(X, Y), nu = atan2d(Z, hypot(X, Y)),
// q = (sind gamma cosd nu, cosd gamma cosd nu - 1, sind nu) / 1.1745,
// z = PHI(12.5)^T CHI(-45.25)^T OMEGA(30.325)^T q and hkl = UB^-1 z.
TEST(DetectorGeometry, ChosenItemSetsTheDetectorGeometry) {
  // The same i is used for column and row. For KX2 and i = 16 the formulas above give X = (15.5 -
  // 15) * 2 = 1 and Z = -1; for KX2new and i = 64 they give X = (63.5 - 63) * 1 = 0.5 and Z =
  // -0.5.
  struct Point {
    float i;
    std::array<double, 3> hkl;
  };
  struct Case {
    const char* label;
    int item, side;
    float distance, pitch;
    std::vector<Point> points;
  };
  // Pixel 20 is in both lists on purpose. It lies at X = -7 on the 32-pixel detector and at X =
  // 44.5 on the 128-pixel one, so using the wrong geometry changes hkl by whole units, far beyond
  // the tolerance.
  const std::vector<Point> kx2{{16.0f, {-2.5611, -13.8394, -9.0343}}, {20.0f, {-1.7872, -13.6165, -8.6551}}};
  const std::vector<Point> kx2new{{64.0f, {-2.5124, -13.8254, -9.0108}},
                                  {20.0f, {-6.8942, -15.0547, -10.9805}},
                                  {120.0f, {2.6427, -12.3003, -6.2692}}};
  const std::vector<Case> cases{{"KX2", 3, 32, 488.0f, 2.0f, kx2}, {"KX2new", 4, 128, 488.0f, 1.0f, kx2new}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reset_Detector_Tests();
    Temp_Folder folder(std::string("geometry_") + c.label);
    // The file has to hold side * side pixels per frame, 1024 or 16384, as a numor of any other
    // size is refused by the read.
    write_sized_numor(folder.file("012345"), 12345, 3, c.side * c.side);
    open_window_parts();
    choose(kInstrumentCombo, c.item);
    const Detector_Window_State& s = Detector_State();
    ASSERT_EQ(s.Detector_Instrument.trimmed(), "KX2");
    rd::Set_Instrument_Directory(folder.path().string());
    Scan_Data_Directory(false);
    ui::WPutValue(kReadFrom, 12345);
    ui::WPutValue(kReadTo, 12345);
    Read_Numor_Range();
    ASSERT_TRUE(s.Numors_Loaded);
    // The reference values hold for frame 2 only: its omega is 30.125 + 0.1 * 2 = 30.325, the
    // angle used in the formula above.
    ASSERT_EQ(s.Current_Frame, 2);
    const rd::Area_Detector_Type& d = rd::Area_Detector();
    EXPECT_EQ(d.Distance, c.distance);
    EXPECT_EQ(d.Horiz_Pitch, c.pitch);
    EXPECT_EQ(d.Vert_Pitch, c.pitch);
    EXPECT_EQ(d.Horiz_Pixels, c.side);
    EXPECT_EQ(d.Vert_Pixels, c.side);
    EXPECT_EQ(d.Kind, 2);
    for (const Point& p : c.points) {
      SCOPED_TRACE(p.i);
      Cursor_Readout(p.i, p.i);
      const std::array<double, 3> got = readout_hkl();
      // The read-out is rounded to three decimals, which alone can be off by 0.0005, and the
      // references to four. The tolerance covers both with some room for float arithmetic.
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], p.hkl[k], 0.0015) << k;
    }
  }
}

// A numor whose pixels per frame are not the chosen detector's is refused,
// through the "Read" button and the load operation, with a message naming
// the file and both sizes; nothing of it is loaded.
TEST(DetectorRead, PixelCountOtherThanTheDetectorsIsRefused) {
  struct Case {
    const char* label;
    int item, side, pixels;
  };
  // The check is made on both ways in: the function behind the button and the load operation
  // called directly.
  enum class Path { ReadButton, LoadOperation };
  // The three cases are 100 and 4096 cells against 1024, and 1024 against 16384. In the last one
  // the file would suit the other KX2 item, so the comparison must use the size of the item chosen
  // and not the instrument name.
  for (const Case& c : {Case{"TooFewForKX2", 3, 32, 100}, Case{"TooManyForKX2", 3, 32, 4096},
                        Case{"KX2NumorForKX2new", 4, 128, 1024}}) {
    for (Path path : {Path::ReadButton, Path::LoadOperation}) {
      SCOPED_TRACE(std::string(c.label) +
                   (path == Path::ReadButton ? " by the Read button" : " by the load operation"));
      Reset_Detector_Tests();
      Temp_Folder folder(std::string("pixels_") + c.label);
      const std::string file = folder.file("012345");
      write_sized_numor(file, 12345, 2, c.pixels);
      const std::string side = std::to_string(c.side);
      const std::string want = "Numor 12345 of instrument KX2 (file " + file + ") has " + std::to_string(c.pixels) +
                               " cells per frame, but the KX2 detector has " + side + " x " + side + " = " +
                               std::to_string(c.side * c.side) +
                               " pixels: the range cannot be shown as detector frames";
      open_window_parts();
      choose(kInstrumentCombo, c.item);
      rd::Set_Instrument_Directory(folder.path().string());
      Scan_Data_Directory(false);
      ui::WPutValue(kReadFrom, 12345);
      ui::WPutValue(kReadTo, 12345);
      // Cleared after the listing, so that the message searched for can only come from the read or
      // the load.
      headless().clear_transcript();
      if (path == Path::ReadButton)
        Read_Numor_Range();
      else
        Load_Numor_Range();
      const Detector_Window_State& s = Detector_State();
      EXPECT_NE(headless().transcript_text().find(want), std::string::npos) << headless().transcript_text();
      EXPECT_FALSE(s.Numors_Loaded);
      EXPECT_FALSE(Detector_Data_Loaded);
      EXPECT_FALSE(rd::Numor_Error);
      EXPECT_FALSE(s.Image_Shown);
      // One file was found in the range, so one entry was allocated. It stays, but with an empty
      // count table.
      ASSERT_EQ(s.SXTAL_Numors.size(), 1u);
      EXPECT_EQ(s.SXTAL_Numors[0].Counts.rows(), 0u) << "nothing of the numor is kept";
      if (path == Path::ReadButton) {
        EXPECT_EQ(s.Current_Numor_Index, 0);
        EXPECT_EQ(s.Lamp_Colour, kLampRed);
      }
    }
  }
}

TEST(DetectorDirectory, ScanProposesTheRange) {
  struct Case {
    const char* label;
    std::vector<std::string> files;
    int initial, final_, from, to;
    bool read_enabled;
  };
  // The first two values are the smallest and largest numor found, the next two the range proposed
  // for reading, which ends at the second of three numors and the third of six. With no numeric
  // name the largest int and -1 remain, and with no files all is 0. In those two cases Read is
  // greyed and the proposed range is not compared.
  const std::vector<Case> cases{
      {"PartExample", {"012345", "012346", "012350", "notes.txt"}, 12345, 12350, 12345, 12346, true},
      {"SixNumorsAndANote", {"012345", "012346", "012347", "012348", "012349", "012350", "notes.txt"}, 12345, 12350,
       12345, 12347, true},
      {"SingleFile", {"000777"}, 777, 777, 777, 777, true},
      {"NoNumbers", {"a.dat", "b.dat"}, 2147483647, -1, 0, -1, false},
      {"Empty", {}, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reset_Detector_Tests();
    Temp_Folder folder(c.label);
    // The contents are not those of a numor, which shows that the listing goes by file names alone
    // and opens no data.
    for (const std::string& f : c.files) std::ofstream(folder.file(f)) << "x\n";
    open_window_parts();
    rd::Set_Instrument_Directory(folder.path().string());
    const std::string cwd = platform::os::current_directory();
    Scan_Data_Directory(false);
    EXPECT_EQ(platform::os::current_directory(), cwd) << "the listing leaves the current directory";
    EXPECT_EQ(field_int(kNumorInitial), c.initial);
    EXPECT_EQ(field_int(kNumorFinal), c.final_);
    if (c.read_enabled) {
      EXPECT_EQ(field_int(kReadFrom), c.from);
      EXPECT_EQ(field_int(kReadTo), c.to);
    }
    EXPECT_EQ(enabled(kReadButton), c.read_enabled);
    // The count takes in every file, so the note is included: 4 for the first case and 7 for the
    // second, though they hold 3 and 6 numors.
    EXPECT_EQ(Detector_State().Listed_File_Count, static_cast<int>(c.files.size()));
  }
}

TEST(DetectorDirectory, EditingTheRangeTurnsTheLampRedAndKeepsTheValues) {
  Store store;
  open_on(store);
  Read_Numor_Range();
  ASSERT_EQ(Detector_State().Lamp_Colour, kLampGreen);
  // The read has released the listing, so the directory is listed again before the range is
  // edited. This also proposes 12345 to 12347 anew, and 12349 differs from that, so the check
  // below would notice the typed value being replaced by the proposal.
  Scan_Data_Directory(false);
  const std::optional<ui::Message> m = ui::user_edit({kReadTo, 0, 0, 12349});
  ASSERT_TRUE(m.has_value());
  Detector_Field_Changed(*m);
  EXPECT_EQ(Detector_State().Lamp_Colour, kLampRed);
  EXPECT_TRUE(enabled(kReadButton));
  EXPECT_EQ(field_int(kReadTo), 12349);
  EXPECT_EQ(field_int(kReadFrom), 12345);
  // The range typed is no longer the one loaded, so browsing is blocked until the next read.
  for (int c : kNumorControls) EXPECT_FALSE(enabled(c)) << c;
}

TEST(DetectorRead, RangeLandsOnTheFramesOfLargestCount) {
  Store store;
  open_on(store);
  ui::WPutValue(kReadFrom, 12345);
  ui::WPutValue(kReadTo, 12350);
  Read_Numor_Range();
  const Detector_Window_State& s = Detector_State();
  ASSERT_TRUE(s.Numors_Loaded);
  EXPECT_TRUE(Detector_Data_Loaded);
  EXPECT_EQ(s.Lamp_Colour, kLampGreen);
  EXPECT_EQ(s.Numors_Read, 6);
  EXPECT_EQ(s.Current_Numor, 12345);
  EXPECT_EQ(s.Current_Numor_Index, 1);
  EXPECT_EQ(s.Current_Frame, store.of(12345).peak_frame);
  EXPECT_EQ(s.Max_Pixel, store.of(12345).peak_pixel);
  EXPECT_EQ(field_int(kDisplayNumor), 12345);
  EXPECT_EQ(field_int(kDisplayFrame), store.of(12345).peak_frame);
  // The first numor of the range is shown, so there is nothing before it to go to.
  EXPECT_FALSE(enabled(kFirstNumor));
  EXPECT_FALSE(enabled(kPreviousNumor));
  EXPECT_TRUE(enabled(kNextNumor));
  EXPECT_TRUE(enabled(kSpaceCombo));
  EXPECT_TRUE(s.Listed_Names.empty()) << "the listing is released after a read";

  // Browsing: each move lands on the numor's frame of largest count.
  struct Step {
    int button;
    int numor;
  };
  // The second kNextNumor is pressed on the last numor and must stay at 12350 instead of running
  // past the end. The frames landed on are 3, 4, 3, 3, 2 and 2, by the rule of the store.
  for (const Step& st : {Step{kNextNumor, 12346}, Step{kNextNumor, 12347}, Step{kLastNumor, 12350},
                         Step{kNextNumor, 12350}, Step{kPreviousNumor, 12349}, Step{kFirstNumor, 12345}}) {
    SCOPED_TRACE(st.numor);
    Numor_Dialog_Command(st.button);
    EXPECT_EQ(s.Current_Numor, st.numor);
    // The index counts from 1 and 0 means that no numor is shown. Without this check a 0 would
    // wrap around in the unsigned subscript below and read outside the vector.
    ASSERT_GE(s.Current_Numor_Index, 1);
    EXPECT_EQ(s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)].Numor, st.numor);
    EXPECT_EQ(s.Current_Frame, store.of(st.numor).peak_frame);
    EXPECT_EQ(s.Frames_Shown, store.of(st.numor).frames);
    EXPECT_EQ(field_int(kDisplayNumor), st.numor);
    EXPECT_EQ(enabled(kNextNumor), st.numor != 12350);
    EXPECT_EQ(enabled(kFirstNumor), st.numor != 12345);
  }
}

TEST(DetectorRead, FrameBrowsingStaysWithinTheNumor) {
  Store store;
  open_on(store);
  // Only the end of the range is set; the start keeps the 12345 proposed by the listing.
  ui::WPutValue(kReadTo, 12346);
  Read_Numor_Range();
  const Detector_Window_State& s = Detector_State();
  ASSERT_EQ(s.Current_Numor, 12345);
  const int frames = store.of(12345).frames;
  struct Step {
    int button;
    int frame;
  };
  // Numor 12345 has five frames and its peak in frame 2, so the steps lead to 1, 1, 2, 5, 5, 4 and
  // 2. The two repeated values are the presses at either end, which must not move.
  for (const Step& st : {Step{kFirstFrame, 1}, Step{kPreviousFrame, 1}, Step{kNextFrame, 2}, Step{kLastFrame, frames},
                         Step{kNextFrame, frames}, Step{kPreviousFrame, frames - 1},
                         Step{kMaximumFrame, store.of(12345).peak_frame}}) {
    SCOPED_TRACE(st.button);
    Numor_Dialog_Command(st.button);
    EXPECT_EQ(s.Current_Frame, st.frame);
    EXPECT_EQ(field_int(kDisplayFrame), st.frame);
    EXPECT_EQ(enabled(kFirstFrame), st.frame != 1);
    EXPECT_EQ(enabled(kLastFrame), st.frame != frames);
    // The image shown is the frame's counts.
    ASSERT_EQ(s.Detector_Image.size(), static_cast<std::size_t>(kPixels));
    // Pixel 1 holds the frame number plus 2, so 3 in frame 1 and 7 in frame 5. One cell is
    // therefore enough to tell which frame is drawn.
    EXPECT_EQ(s.Detector_Image[0], static_cast<float>(synthetic_count(store.of(12345), st.frame, 1)));
  }
}

TEST(DetectorRead, DisplayFieldsKeepTheRangeRead) {
  Store store;
  open_on(store);
  ui::WPutValue(kReadFrom, 12346);
  ui::WPutValue(kReadTo, 12349);
  Read_Numor_Range();
  ASSERT_EQ(Detector_State().Current_Numor, 12346);
  ASSERT_EQ(store.of(12346).frames, 4);
  // A number typed into "Display Numor" or "Display Frames" stays within the
  // numors read and the frames of the numor shown.
  struct Case {
    int control;
    int typed;
    int shown;
  };
  // Typing here changes the field only and not the numor shown, which stays 12346 throughout. That
  // is why frame 9 becomes 4, the frame count of 12346, although 12349 with its five frames was
  // typed just before.
  for (const Case& c : {Case{kDisplayNumor, 99999, 12349}, Case{kDisplayNumor, 1, 12346},
                        Case{kDisplayNumor, 12348, 12348}, Case{kDisplayNumor, 12349, 12349},
                        Case{kDisplayFrame, 9, 4}, Case{kDisplayFrame, 0, 1}, Case{kDisplayFrame, -3, 1},
                        Case{kDisplayFrame, 3, 3}}) {
    SCOPED_TRACE(std::to_string(c.control) + " " + std::to_string(c.typed));
    const std::optional<ui::Message> m = ui::modeless_user_change(kDialogDetector, c.control, c.typed);
    ASSERT_TRUE(m.has_value());
    Detector_Field_Changed(*m);
    EXPECT_EQ(field_int(c.control), c.shown);
  }
  // The frame range follows the numor shown (12347 has five frames).
  Numor_Dialog_Command(kNextNumor);
  // The step goes from 12346 to 12347, not on from the 12349 typed last, which confirms that the
  // typed number did not move the display.
  ASSERT_EQ(Detector_State().Current_Numor, 12347);
  const std::optional<ui::Message> m = ui::modeless_user_change(kDialogDetector, kDisplayFrame, 9);
  ASSERT_TRUE(m.has_value());
  Detector_Field_Changed(*m);
  EXPECT_EQ(field_int(kDisplayFrame), 5);
}

TEST(DetectorRead, AllocationFollowsTheNumorsFound) {
  Store store;
  open_on(store);
  // The limits of both fields are widened first so that they take the extreme values; the ASSERTs
  // make sure the values really went in.
  ui::WPutRange(kReadFrom, 0, 2147483647);
  ui::WPutRange(kReadTo, 0, 2147483647);
  ASSERT_TRUE(ui::WPutValue(kReadFrom, 1));
  ASSERT_TRUE(ui::WPutValue(kReadTo, 2000000000));
  Read_Numor_Range();
  // Storage is sized by the six files whose numbers fall in the range. Sizing it by the width of
  // the range would ask for two thousand million entries.
  EXPECT_EQ(Detector_State().SXTAL_Numors.size(), 6u);
  EXPECT_EQ(Detector_State().Numors_Read, 6);
}

TEST(DetectorRead, RangeWithNoFilesReadsNothing) {
  Store store;
  open_on(store);
  ui::WPutRange(kReadFrom, 0, 30000);
  ui::WPutRange(kReadTo, 0, 30000);
  ASSERT_TRUE(ui::WPutValue(kReadFrom, 20000));
  ASSERT_TRUE(ui::WPutValue(kReadTo, 20005));
  Read_Numor_Range();
  const Detector_Window_State& s = Detector_State();
  // A range that matches no file is not an error: the read completes with nothing loaded and the
  // lamp goes green, unlike the reversed range in EmptyRangeAndNoPixelsAreRefused.
  EXPECT_EQ(s.Numors_Read, 0);
  EXPECT_EQ(s.Current_Numor_Index, 0);
  EXPECT_EQ(s.Lamp_Colour, kLampGreen);
  EXPECT_TRUE(enabled(kNextNumor));
  EXPECT_FALSE(s.Image_Shown);
}

TEST(DetectorRead, FailedReadShowsFailure) {
  Store store;
  // A copy of the store's numor is altered and written over the good file, before open_on lists
  // the folder. The file breaks off in frame 2, the frame the message must name.
  Synthetic_Numor bad = store.of(12347);
  bad.short_frame = 2;
  write_numor(store.folder.file("012347"), bad);
  open_on(store);
  ui::WPutValue(kReadTo, 12350);
  headless().clear_transcript();
  Read_Numor_Range();
  const Detector_Window_State& s = Detector_State();
  EXPECT_FALSE(s.Numors_Loaded);
  EXPECT_FALSE(Detector_Data_Loaded);
  EXPECT_EQ(s.Lamp_Colour, kLampRed);
  // The count includes the damaged numor: 12345 and 12346 were read in full and 12347 is the
  // third. A failure still leaves nothing shown, with the index at 0.
  EXPECT_EQ(s.Numors_Read, 3) << "the walk stops at the damaged numor";
  EXPECT_EQ(s.Current_Numor_Index, 0);
  EXPECT_FALSE(rd::Numor_Error);
  EXPECT_NE(headless().transcript_text().find("Problem reading Counts in the Frame: 2"), std::string::npos)
      << headless().transcript_text();
  EXPECT_FALSE(enabled(kNextNumor));
}

TEST(DetectorRead, EmptyRangeAndNoPixelsAreRefused) {
  Store store;
  open_on(store);
  ui::WPutRange(kReadFrom, 0, 99999);
  // A start above the end makes the range empty, and it is refused before any file is read.
  ui::WPutValue(kReadFrom, 12350);
  ui::WPutValue(kReadTo, 12345);
  headless().clear_transcript();
  Read_Numor_Range();
  EXPECT_NE(headless().transcript_text().find("No Numors for allocating are present!!!"), std::string::npos);
  EXPECT_EQ(Detector_State().Lamp_Colour, kLampRed);
  // Item 1 is the blank instrument with zero pixels. A proper range is put back as well, so that
  // the missing detector size is the only reason left for refusing.
  choose(kInstrumentCombo, 1);
  ui::WPutValue(kReadFrom, 12345);
  ui::WPutValue(kReadTo, 12346);
  headless().clear_transcript();
  Read_Numor_Range();
  EXPECT_NE(headless().transcript_text().find("Pixels by Frame is zero!!!"), std::string::npos);
  // Indices count from 1, so 0 says that the numor is not loaded.
  EXPECT_EQ(Find_Loaded_Numor(12345), 0);
}

TEST(DetectorRead, DuplicateNumorsAreReadAndTheFirstFound) {
  Temp_Folder folder("dup");
  Synthetic_Numor a;
  a.numor = 123;
  // The peak is put in frame 3 so that the frame 1 expected at the end cannot be mistaken for the
  // frame of largest count.
  a.peak_frame = 3;
  write_numor(folder.file("123"), a);
  write_numor(folder.file("0123"), a);
  open_window_parts();
  choose(kInstrumentCombo, 3);
  rd::Set_Instrument_Directory(folder.path().string());
  Scan_Data_Directory(false);
  ui::WPutValue(kReadFrom, 123);
  ui::WPutValue(kReadTo, 123);
  Read_Numor_Range();
  EXPECT_EQ(Detector_State().Numors_Read, 2);
  // This look-up also changes the state, as it sets the current frame to 1. The check of
  // Current_Frame therefore has to come after it.
  EXPECT_EQ(Find_Loaded_Numor(123), 1);
  EXPECT_EQ(Detector_State().Current_Frame, 1) << "the look-up puts the frame on 1";
}

TEST(DetectorMaximum, FirstLargestCountWins) {
  struct Case {
    const char* label;
    Synthetic_Numor numor;
    int frame, pixel;
  };
  // Equal counts everywhere must give the very first cell, so a later count replaces the maximum
  // only when it is larger. The other two put the peak at opposite corners of the search, which
  // would expose a loop that ends too early or frame and pixel being mixed up.
  Synthetic_Numor equal;
  equal.all_equal = true;
  Synthetic_Numor late;
  late.peak_frame = 4;
  late.peak_pixel = 1;
  Synthetic_Numor early;
  early.peak_frame = 1;
  early.peak_pixel = 1024;
  for (const Case& c : {Case{"AllEqual", equal, 1, 1}, Case{"LastFrameFirstPixel", late, 4, 1},
                        Case{"FirstFrameLastPixel", early, 1, 1024}}) {
    SCOPED_TRACE(c.label);
    Temp_Folder folder(c.label);
    write_numor(folder.file("012345"), c.numor);
    rd::SXTAL_Numor_Type n;
    // The file is read straight into a local numor, so no window, instrument choice or shared
    // numor list is involved.
    rd::Read_SXTAL_Numor(folder.file("012345"), "KX2", n);
    ASSERT_FALSE(rd::Numor_Error) << rd::Numor_Error_Text.trimmed();
    const Count_Maximum m = Find_Count_Maximum(n);
    EXPECT_EQ(m.frame, c.frame);
    EXPECT_EQ(m.pixel, c.pixel);
    std::vector<double> sums;
    Sum_Numor_Frames(n, sums);
    ASSERT_EQ(sums.size(), static_cast<std::size_t>(kPixels));
    double expect = 0;
    for (int f = 1; f <= c.numor.frames; ++f) expect += synthetic_count(c.numor, f, 5);
    // The sums are per pixel over all frames, and element 4 is pixel 5. Whole counts add without
    // rounding in a double, so exact equality can be asked for.
    EXPECT_EQ(sums[4], expect);
  }
  // A numor without counts gives frame 1 and not 0, so the result can still serve as a frame
  // number.
  EXPECT_EQ(Find_Count_Maximum(rd::SXTAL_Numor_Type{}).frame, 1);
}

TEST(DetectorInfo, HeaderTextsFollowTheirFormats) {
  Store store;
  open_on(store);
  ui::WPutValue(kReadTo, 12345);
  Read_Numor_Range();
  EXPECT_EQ(field_text(kHeaderField), "exp-0042     27-Dec-26 10:00:00");
  EXPECT_EQ(field_text(kTitleField), "Synthetic numor 12345");
  EXPECT_EQ(field_text(kReflectionField), " ===> hkl: (   3  -1   2)");
  EXPECT_EQ(field_text(kScanTypeField), "omega");
  EXPECT_EQ(field_text(kWavelengthField), "1.17450");
  EXPECT_EQ(field_int(kFramesField), store.of(12345).frames);
  // (4F12.4) of the detector angle, omega (the frame's moving angle), chi and phi.
  const int f = Detector_State().Current_Frame;
  // Four fields of 12 characters need 48 and the closing null, so 64 is enough. The second angle
  // depends on the frame the read landed on: frame 2 gives 30.125 + 0.2 = 30.325.
  char expect[64];
  std::snprintf(expect, sizeof expect, "%12.4f%12.4f%12.4f%12.4f", 60.5, 30.125 + 0.1 * f, -45.25, 12.5);
  EXPECT_EQ(field_text(kAnglesField), std::string(expect));
  // The current UB matrix is the numor's.
  rd::SXTAL_Numor_Type q = Detector_State().SXTAL_Numors[0];
  // The numor is a copy, so the change of scan type does not reach the loaded data. The reflection
  // is written as integers in 4 columns, the q-scan as two points with one decimal in 5 columns.
  q.Scan_Type = "q-scan";
  EXPECT_EQ(Reflection_Text(q), " => Q-scan: (  3.4 -1.0  2.2) --> (  1.0 -2.0  0.5)");
}

// Regular is judged against the matrix's own scale (|det| over the product
// of its column lengths at least 1e-5): a large cell has small entries and a
// tiny determinant. The 50 A cell's matrix has det 8.318e-6 and ratio 0.988,
// the nearly dependent one ratio 7.1e-8 (numpy.linalg.det and norm).
TEST(DetectorUB, PasteReplacesOnlyAWholeRegularMatrix) {
  // A regular matrix different from the ones pasted, so that one left untouched can be told from
  // one that was replaced or zeroed.
  tavelox::Mat3<float> old{};
  old[0][0] = old[1][1] = old[2][2] = 0.1f;
  struct Case {
    const char* label;
    std::string text;
    bool accepted;
    const char* message;
    std::array<float, 9> want;  // row by row, when accepted
  };
  // The 100 A cell has det 1e-6 but also a product of column lengths of 1e-6, so its ratio is 1
  // and it passes. The nearly dependent columns give 1e-10 over 1.41e-3, about 7e-8, and fail. The
  // zero matrix has a product of 0, so it must be refused without relying on the quotient. Exactly
  // three numbers in each of three rows are required, and a carriage return at the row end also
  // counts as a reading error.
  const std::vector<Case> cases{
      {"ThreeRows", " 0.1 0 0\n0 0.2 0\n0 0 0.3", true, "", {0.1f, 0, 0, 0, 0.2f, 0, 0, 0, 0.3f}},
      {"HundredAngstromCubicCell", "0.01 0 0\n0 0.01 0\n0 0 0.01", true, "", {0.01f, 0, 0, 0, 0.01f, 0, 0, 0, 0.01f}},
      {"FiftyAngstromCell",
       "  0.014088  0.004698  0.013533\n  0.005128  0.017198 -0.011309\n -0.010000  0.010031  0.014505",
       true,
       "",
       {0.014088f, 0.004698f, 0.013533f, 0.005128f, 0.017198f, -0.011309f, -0.010000f, 0.010031f, 0.014505f}},
      {"WindowsLineEnds", "0.1 0 0\r\n0 0.2 0\r\n0 0 0.3\r\n", false, " Error reading the UB-Matrix", {}},
      {"SecondRowShort", "0.1 0 0\n0 0.2\n0 0 0.3", false, " Error reading the UB-Matrix", {}},
      {"TwoLines", "0.1 0 0\n0 0.2 0", false, " Error reading the UB-Matrix", {}},
      {"NotNumbers", "a b c\nd e f\ng h i", false, " Error reading the UB-Matrix", {}},
      {"DependentRows", "0.1 0.2 0.3\n0.2 0.4 0.6\n0 0 1", false, "Singular UB or Setting Matrix", {}},
      {"NearlyDependentColumns", "0.1 0 0.1\n0 0.1 0.1\n0 0 1e-8", false, "Singular UB or Setting Matrix", {}},
      {"Zero", "0 0 0\n0 0 0\n0 0 0", false, "Singular UB or Setting Matrix", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh copy for each case, so that a matrix accepted earlier cannot pass for the old one.
    tavelox::Mat3<float> ub = old;
    std::string message;
    EXPECT_EQ(Parse_UB_Text(c.text, ub, message), c.accepted);
    if (c.accepted) {
      // The index runs row by row: k = 5 is row 1, column 2, counted from 0.
      for (std::size_t k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(ub[k / 3][k % 3], c.want[k]) << k;
    } else {
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(ub, old) << "the old matrix stays";
    }
  }
}

TEST(DetectorUB, DialogRoundTripAndBadPaste) {
  Store store;
  open_on(store);
  ui::WPutValue(kReadTo, 12345);
  Read_Numor_Range();
  // OK unchanged: the numor's matrix as shown reads back.
  headless().push_dialog_answer({kDialogUB, {}, ui::kButtonOk});
  // The dialog is modal, so its answer has to be queued before the call. The answer above changes
  // no field, which sends the text the dialog itself wrote back through the parser; the tolerance
  // below allows for the decimals lost in that text.
  Read_UB_Matrix_Dialog();
  const Detector_Window_State& s = Detector_State();
  ASSERT_TRUE(s.User_UB_Set);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.User_UB[i][j], kUB[i][j], 1e-6) << i << j;
  // This must be a copy: s refers to the live state, and a reference would compare the matrix with
  // itself.
  const tavelox::Mat3<float> kept = s.User_UB;
  // A bad paste: the message box, and the matrix typed before stays.
  headless().push_dialog_answer({kDialogUB, {{kUBText, std::string("1 0 0\n0 1\n0 0 1")}}, ui::kButtonOk});
  headless().clear_transcript();
  Read_UB_Matrix_Dialog();
  EXPECT_NE(headless().transcript_text().find(" Error reading the UB-Matrix"), std::string::npos);
  EXPECT_EQ(s.User_UB, kept);
  EXPECT_TRUE(s.User_UB_Set);
  // Cancel changes nothing.
  headless().push_dialog_answer({kDialogUB, {{kUBText, std::string("1 0 0\n0 1 0\n0 0 1")}}, ui::kButtonCancel});
  // The text in this answer is a regular matrix that OK would have accepted, so only the Cancel
  // button can be the reason that nothing changes.
  Read_UB_Matrix_Dialog();
  EXPECT_EQ(s.User_UB, kept);
}

// The raw-data store under QIVDATA: data/kx2/kx2_1/012345 and on.
struct Data_Store {
  Temp_Folder root{"qivdata"};
  // Taken while the members are initialised, before the constructor body replaces the variable. An
  // empty optional records that the variable was not set.
  std::optional<std::string> before = platform::os::get_env("QIVDATA");
  Data_Store() {
    const fs::path dir = root.path() / "data" / "kx2" / "kx2_1";
    fs::create_directories(dir);
    for (int n = 12345; n <= 12347; ++n) {
      Synthetic_Numor s;
      s.numor = n;
      write_numor((dir / ("0" + std::to_string(n))).string(), s);
    }
    platform::os::set_env("QIVDATA", root.path().string());
  }
  // Puts the variable back before the folder member is destroyed, so later tests do not find it
  // pointing at this folder.
  ~Data_Store() { platform::os::set_env("QIVDATA", before); }
  // A copy would restore the variable a second time and share the same folder, so copying is ruled
  // out.
  Data_Store(const Data_Store&) = delete;
  Data_Store& operator=(const Data_Store&) = delete;
};

void put_search_numor(int numor) {
  // The window must already be open, as the dialog pointer is used without a check. The value is
  // put straight into the field and no change message is handled.
  ui::modeless_dialog(kDialogDetector)->put_integer(kSearchNumor, numor);
}

TEST(DetectorSearch, FoundNumorBecomesTheReadRange) {
  // The store is created first because the choice of instrument and the search look for data under
  // QIVDATA.
  Data_Store store;
  open_window_parts();
  choose(kInstrumentCombo, 3);
  put_search_numor(12346);
  Numor_Dialog_Command(kSearchButton);
  // The folder found is listed in full, so the limits show 12345 to 12347, but the range to read
  // is narrowed to the numor searched for instead of the usual proposal.
  EXPECT_EQ(field_int(kReadFrom), 12346);
  EXPECT_EQ(field_int(kReadTo), 12346);
  EXPECT_EQ(field_int(kNumorInitial), 12345);
  EXPECT_EQ(field_int(kNumorFinal), 12347);
  EXPECT_NE(field_text(kDataDirectory).find("kx2_1"), std::string::npos) << field_text(kDataDirectory);
  Read_Numor_Range();
  EXPECT_EQ(Detector_State().Numors_Read, 1);
  EXPECT_EQ(Detector_State().Current_Numor, 12346);
}

TEST(DetectorSearch, RefusalsAndMisses) {
  Data_Store store;
  open_window_parts();
  choose(kInstrumentCombo, 3);
  struct Case {
    const char* label;
    int numor, year_item, cycle_item;
    const char* message;
  };
  // Item 1 of the year list and item 8 of the cycle list stand for no choice. Either both lists
  // are set or neither; one alone is refused, even for 12345, which is in the store. The last case
  // sets neither, so it does search and finds nothing.
  for (const Case& c : {Case{"YearWithoutCycle", 12345, 2, 8, "Please, Select a Year and the Reactor cycle on the respective list!!"},
                        Case{"CycleWithoutYear", 12345, 1, 3, "Please, Select a Year and the Reactor cycle on the respective list!!"},
                        Case{"NotInTheStore", 999, 1, 8, "Given Numor not found! Please check it!"}}) {
    SCOPED_TRACE(c.label);
    put_search_numor(c.numor);
    ui::WListSelect(kYearCombo, c.year_item);
    ui::WListSelect(kCycleCombo, c.cycle_item);
    headless().clear_transcript();
    Numor_Dialog_Command(kSearchButton);
    EXPECT_NE(headless().transcript_text().find(c.message), std::string::npos) << headless().transcript_text();
  }
  // These checks belong to the last case of the loop, the only one in which a search was made.
  EXPECT_EQ(field_int(kSearchNumor), 1) << "a miss resets the search fields";
  EXPECT_EQ(field_int(kYearCombo), 1);
  EXPECT_EQ(field_int(kCycleCombo), 8);
}

TEST(DetectorFrames, MaximumInReciprocalSpaceTakesTheViewAxis) {
  // The grid is stored with h running fastest, then k, then l, so a cell is ((l - 1) * 4 + (k -
  // 1)) * 3 + (h - 1). The peak at h 2, k 3, l 4 is cell 43 and the equal one at h 3, k 4, l 5 is
  // cell 59, the last of the 60.
  Detector_Window_State& s = Detector_State();
  s.Cut_Count_H = 3;
  s.Cut_Count_K = 4;
  s.Cut_Count_L = 5;
  s.HKL_Grid.assign(60, 1.0f);
  s.HKL_Grid[(3 * 4 + 2) * 3 + 1] = 9.0f;  // h 2, k 3, l 4
  s.HKL_Grid[(4 * 4 + 3) * 3 + 2] = 9.0f;  // a later cell as large
  struct Case {
    bool h, k, l;
    int section;
  };
  // The section returned is the peak's index along the view axis: 4 for l, 3 for k, 2 for h. If
  // the later equal cell won, the answers would be 5, 4 and 3.
  for (const Case& c : {Case{false, false, true, 4}, Case{false, true, false, 3}, Case{true, false, false, 2}}) {
    s.View_Along_H = c.h;
    s.View_Along_K = c.k;
    s.View_Along_L = c.l;
    EXPECT_EQ(Grid_Maximum_Section(), c.section);
  }
  // An empty grid, as before anything is mapped, gives section 1, while the cut counts still hold
  // their old values.
  s.HKL_Grid.clear();
  EXPECT_EQ(Grid_Maximum_Section(), 1);
}

}  // namespace
}  // namespace plot::views::detector::test
