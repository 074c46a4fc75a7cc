// The data side of the detector window: the instrument choice and the other
// field changes of dialog 165, the listing of the data directory, the numor
// search, the reading of a numor range with all its frames, browsing numors
// and frames, the frame of the largest count, the header texts, the UB matrix
// typed in dialog 181 and the redraw of the views after each change.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "foundations/textio_fixed_text.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/detector/detector_internal.h"
#include "plot/views/detector/detector_maps.h"
#include "plot/views/detector/detector_operations.h"
#include "plot/views/detector/detector_window.h"
#include "plot/views/views_state.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_sxtal.h"

namespace plot::views::detector {

namespace ui = platform::ui;
namespace os = platform::os;
using namespace detail;

namespace {

// Detector_Field_Changed uses the combo's item number less one as the index here, so the order
// must follow the combo's list. The first text is what geometry_name returns, the second is the
// name used to find the data. An entry with known false has no pixel counts: choosing it empties
// the pixel grid and the handler stops there.
constexpr std::array<Instrument_Choice, 8> kInstruments{{
    {"*** Select Instrument ***", "", 0, 0, false},
    {"KP3", "KP3", 3200, 128, true},
    {"KX2", "KX2", 32, 32, true},
    {"KX2new", "KX2", 128, 128, true},
    {"KX3", "KX3", 32, 32, true},
    {"KX5", "KX5", 640, 256, true},
    {"KL3", "KL3", 0, 0, false},
    {"2D_MATRIX", "2DMatrix", 0, 0, false},
}};

// The name that chooses the detector geometry: the item of the instrument
// table chosen. KX2 and KX2new share the instrument name "KX2" (one data
// folder, one file format), so their pixel counts tell them apart; a name
// from an instrument file or set by hand is taken as it is.
std::string_view geometry_name(std::string_view instrument, int nx, int ny) noexcept {
  // With the name "KX2", 32 by 32 pixels give "KX2" and 128 by 128 give "KX2new". The view
  // returned points into the table or into the caller's own text, so that text must outlive it.
  const std::string_view name = tavelox::textio::trim_right(instrument);
  for (const Instrument_Choice& c : kInstruments)
    if (c.known && c.name == name && c.nx == nx && c.ny == ny) return c.item;
  return instrument;
}

std::string trimmed(std::string_view s) { return std::string(tavelox::textio::trim_right(s)); }
// Blanks go from both ends; a text of blanks alone gives an empty string.
std::string left_trimmed(std::string_view s) {
  const std::size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : trimmed(s.substr(i));
}

// The module's working directory in the platform's form (ending with its separator).
std::string working_directory() {
  // An empty result means that no directory is set, and Scan_Data_Directory then does nothing.
  // Otherwise the separator at the end lets callers append a file name directly.
  const std::string& stored = rd::Numor_State().Instrument_Directory;
  if (trimmed(stored).empty()) return {};
  std::string native = rd::Native_Path(trimmed(stored));
  const char sep = os::path_separator();
  if (native.empty() || native.back() != sep) native += sep;
  return native;
}

// A value that cannot be formatted becomes an empty string, so the texts built from these pieces
// are shorter then but never fail.
std::string fixed(double v, std::string_view format) {
  return ui::format_value(v, format).value_or(std::string());
}

// The four angles of one frame: the numor's fixed angles first, then those the scan moves,
// replaced by the frame's own values. An omega scan replaces slot 2, a phi scan slot 0, a q-scan
// all four; with another scan type the fixed angles stay for every frame.
void frame_angles(const rd::SXTAL_Numor_Type& n, int frame, std::array<float, 4>& a) {
  for (std::size_t i = 0; i < 4; ++i) a[i] = n.Angles[i];
  const auto& v = n.Per_Frame_Values;
  const std::size_t f = static_cast<std::size_t>(frame - 1);
  // A row or frame the table does not hold reads as 0. The lambda must not run for a frame below
  // 1, where f has wrapped round to a huge number; the return below sees to that.
  auto value = [&](std::size_t row) { return row < v.rows() && f < v.cols() ? v(row, f) : 0.0f; };
  if (frame < 1) return;
  const std::string_view scan = n.Scan_Type.trimmed();
  if (scan == "omega") {
    a[2] = value(3);
  } else if (scan == "phi") {
    a[0] = value(3);
  } else if (scan == "q-scan") {
    // The rows run against the slots here: rows 3, 4, 5, 6 fill slots 3, 2, 1, 0.
    a[3] = value(3);
    a[2] = value(4);
    a[1] = value(5);
    a[0] = value(6);
  }
}

// Refresh_Detector_Views draws in these windows only while their handles are above 0, so the -1
// set here also stops the drawing until a window is opened again.
void close_aux_windows() {
  Detector_Window_State& s = Detector_State();
  if (s.Curve_Window > 0) ui::backend().close_child_window(s.Curve_Window);
  if (s.Surface_Window > 0) ui::backend().close_child_window(s.Surface_Window);
  s.Curve_Window = -1;
  s.Surface_Window = -1;
}

}  // namespace

const std::array<Instrument_Choice, 8>& Instrument_Table() noexcept { return kInstruments; }

// The whole name must be one number that fits an int, after at most one plus sign, which
// from_chars would not take itself. "+012345" gives 12345; "++12", "12345.txt", an empty name and
// a number too large give -1.
int Numor_Of_Name(std::string_view name) noexcept {
  if (!name.empty() && name[0] == '+') name.remove_prefix(1);
  if (name.empty() || name[0] == '+') return -1;
  int value = 0;
  auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  if (ec != std::errc() || p != name.data() + name.size()) return -1;
  return value;
}

// ---------------------------------------------------------------------------
// Field changes of dialog 165
// ---------------------------------------------------------------------------

void Set_Pixel_Grid() {
  // Brings all that depends on the pixel counts into step with them: the pixels per frame, both
  // axes, the image limits and the image itself, which is cleared. It must run after each change
  // of Detector_NX or Detector_NY, and a caller that still wants a picture has to load the frame
  // again.
  Detector_Window_State& s = Detector_State();
  // With the settings ticked, the instrument definition overrides whatever the combo has just
  // stored, the known flag included. A definition without pixels in either direction counts as an
  // unknown instrument.
  if (s.Load_Instrument_Settings) {
    const rd::Instrm_Definition_Type& ins = rd::Current_Instrm();
    s.Detector_Instrument = std::string_view(ins.Name.view()).substr(0, 12);
    s.Detector_NX = std::max(ins.Horiz_Pxel, 0);
    s.Detector_NY = std::max(ins.Vert_Pxel, 0);
    s.Instrument_Known = s.Detector_NX > 0 && s.Detector_NY > 0;
  }
  s.Pixels_Per_Frame = s.Detector_NX * s.Detector_NY;
  s.Pixel_X.resize(static_cast<std::size_t>(s.Detector_NX));
  s.Pixel_Y.resize(static_cast<std::size_t>(s.Detector_NY));
  // Pixels are numbered from 1: a detector 128 wide has the positions 1 to 128, and the same
  // limits for the image.
  for (int i = 0; i < s.Detector_NX; ++i) s.Pixel_X[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  for (int j = 0; j < s.Detector_NY; ++j) s.Pixel_Y[static_cast<std::size_t>(j)] = static_cast<float>(j + 1);
  s.Image_Xmin = 1.0f;
  // With no pixels the limits are 1 and 1, so the upper one never falls below the lower.
  s.Image_Xmax = static_cast<float>(std::max(s.Detector_NX, 1));
  s.Image_Ymin = 1.0f;
  s.Image_Ymax = static_cast<float>(std::max(s.Detector_NY, 1));
  s.Detector_Image.assign(static_cast<std::size_t>(s.Pixels_Per_Frame), 0.0f);
}

// Replaces the image by one frame (counted from 1) of the current numor. On false the image is
// left as it was: no current numor, no such frame, or fewer rows of counts than the grid has
// pixels.
bool Load_Frame_Image(int frame) {
  Detector_Window_State& s = Detector_State();
  if (s.Current_Numor_Index < 1 || s.Current_Numor_Index > static_cast<int>(s.SXTAL_Numors.size())) return false;
  const rd::SXTAL_Numor_Type& n = s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)];
  const std::size_t f = static_cast<std::size_t>(frame - 1);
  const std::size_t np = static_cast<std::size_t>(s.Pixels_Per_Frame);
  if (frame < 1 || f >= n.Counts.cols() || n.Counts.rows() < np) return false;
  // The frame is added to what the image holds, so the image has to start from zero.
  s.Detector_Image.assign(np, 0.0f);
  Add_Frame_To_Image(n, frame, s.Detector_NX, s.Detector_NY, s.Detector_Image);
  return true;
}

// Each branch stores the new choice first and then brings the fields, the listing or the views
// that depend on it into step. Changes in other fields are ignored.
void Detector_Field_Changed(const ui::Message& m) {
  Detector_Window_State& s = Detector_State();
  const int field = m.current;
  if (field == kLoadSettings) {
    const std::optional<bool> ticked =
        ui::modeless_dialog(kDialogDetector) != nullptr ? ui::modeless_dialog(kDialogDetector)->get_check_box(kLoadSettings)
                                                        : std::nullopt;
    // A dialog that is not open, or a box that cannot be read, counts as not ticked.
    s.Load_Instrument_Settings = ticked.value_or(false);
    field_state(kInstrumentFile, s.Load_Instrument_Settings);
    field_state(kInstrumentFileButton, s.Load_Instrument_Settings);
  } else if (field == kInstrumentCombo) {
    const int item = get_int(kInstrumentCombo).value_or(1);
    if (item < 1 || item > static_cast<int>(kInstruments.size())) return;
    const Instrument_Choice& c = kInstruments[static_cast<std::size_t>(item - 1)];
    s.Detector_Instrument = c.name;
    s.Detector_NX = c.nx;
    s.Detector_NY = c.ny;
    s.Instrument_Known = c.known;
    // The grid is set before the test for a known instrument: an entry without pixels must still
    // clear the old grid, and ticked instrument settings may make the instrument known after all.
    Set_Pixel_Grid();
    if (!s.Instrument_Known) return;
    for (int f : {kSearchNumor, kYearCombo, kCycleCombo, kSearchButton, kDataDirectory, kDataDirectoryButton})
      field_state(f, true);
    rd::Set_Instrument_Directory(std::nullopt, s.Detector_Instrument.trimmed());
    // An error here is reported and cleared but does not end the change: the field shows the
    // directory that is now held and that one is listed.
    if (rd::Numor_Error) {
      error_box(std::string(rd::Numor_Error_Text.trimmed()) + " An instrument file should be given!");
      rd::Clear_Error_Numor();
    }
    put_text(kDataDirectory, trimmed(rd::Numor_State().Instrument_Directory));
    Scan_Data_Directory(false);
  } else if (field == kDisplayNumor || field == kDisplayFrame) {
    // Typed numbers stay within the numors read and the frames of the numor.
    keep_in_range(field);
  } else if (field == kReadFrom || field == kReadTo) {
    // The numors in memory no longer match the range typed, so the lamp turns red and the numor
    // controls are shut until the range has been read.
    set_lamp(kLampRed);
    field_state(kReadButton, true);
    // The listing has to be made again because Read_Numor_Range empties it after each reading.
    // With true the numbers just typed stay in their fields.
    Scan_Data_Directory(true);
    Set_Numor_Fields_State(false);
  } else if (field == kSpaceCombo) {
    const int item = get_int(kSpaceCombo).value_or(1);
    if (item == 1) {
      s.Reciprocal_Space = false;
      s.Projection_Mode = false;
      // This clears the image, which is why the frame is loaded again only at the end of the
      // branch.
      Set_Pixel_Grid();
      for (int f : {kFirstNumor, kPreviousNumor, kNextNumor, kLastNumor, kMaximumFrame, kFirstFrame, kNextFrame,
                    kLastFrame})
        field_state(f, true);
      field_state(kViewRadio, false);
      field_state(kAcceptView, false);
      field_state(kProjection, true);
      if (s.Numors_Loaded && s.Current_Numor_Index >= 1 &&
          s.Current_Numor_Index <= static_cast<int>(s.SXTAL_Numors.size())) {
        // Back from reciprocal space, Frames_Shown and Current_Frame hold a
        // cut count and a cut: the frames of the numor take their place, the
        // frame shown kept only when the numor has it.
        const rd::SXTAL_Numor_Type& n = s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)];
        s.Frames_Shown = n.N_Frames;
        // Cut 40 of a reciprocal map means nothing to a numor of 25 frames, which starts at frame
        // 1; with 60 frames, frame 40 would be kept.
        if (s.Current_Frame < 1 || s.Current_Frame > n.N_Frames) s.Current_Frame = 1;
        set_range(kDisplayFrame, 1, std::max(n.N_Frames, 1));
        put_int(kFramesField, s.Frames_Shown);
        put_int(kDisplayFrame, s.Current_Frame);
        Show_Frame_Info();
        Load_Frame_Image(s.Current_Frame);
      }
    } else if (s.Numors_Loaded && s.Current_Numor_Index >= 1 &&
               s.Current_Numor_Index <= static_cast<int>(s.SXTAL_Numors.size()) &&
               Is_Powder_Record(s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)])) {
      // No UB matrix maps a powder numor's pixels to reciprocal space.
      info_box("KP3 numors have no UB matrix: they are shown in detector space only");
      // Only the combo is put back; the space flags have not been touched, so the refresh below
      // draws what was shown before.
      put_int(kSpaceCombo, 1);
    } else {
      s.Reciprocal_Space = true;
      s.Projection_Mode = false;
      if (s.Numors_Loaded) {
        // The mapping comes before the cut counts are used. From here on Current_Frame and
        // Frames_Shown count cuts through the map, not frames of the numor.
        Map_Frames_To_Reciprocal_Space();
        s.Current_Frame = 1;
        // L is asked first, then K, and H is what remains. Grid_Maximum_Section chooses in the
        // same order, and the two must agree or the cut it finds would belong to another axis.
        s.Frames_Shown = s.View_Along_L ? s.Cut_Count_L : s.View_Along_K ? s.Cut_Count_K : s.Cut_Count_H;
        put_int(kFramesField, s.Frames_Shown);
      }
      for (int f : {kViewRadio, kAcceptView, kProjection}) field_state(f, true);
      // Numors cannot be stepped while the map is shown; the return to detector space opens these
      // buttons again.
      for (int f : {kFirstNumor, kPreviousNumor, kNextNumor, kLastNumor}) field_state(f, false);
      field_state(kDataDirectory, true);
      field_state(kDataDirectoryButton, true);
      put_int(kDisplayFrame, s.Current_Frame);
    }
    Refresh_Detector_Views();
  }
}

// Lists the data directory and shows the lowest and highest numor found. With keep false it also
// proposes a range to read. With no directory set the earlier listing stays as it is, while a
// directory without files empties it.
void Scan_Data_Directory(bool keep) {
  Detector_Window_State& s = Detector_State();
  const std::string dir = working_directory();
  if (dir.empty()) return;
  // The folder is listed where it is; the process's current directory stays.
  std::vector<std::string> names = os::list_files(dir);
  s.Listed_File_Count = static_cast<int>(names.size());
  if (s.Listed_File_Count <= 0) {
    s.Listed_Names.clear();
    s.Listed_Numbers.clear();
    put_int(kNumorInitial, 0);
    put_int(kNumorFinal, 0);
    return;
  }
  s.Listed_Names.clear();
  s.Listed_Numbers.clear();
  for (std::string& n : names) {
    if (n.size() > 60) n.resize(60);
    // Entry e of the numbers belongs to entry e of the names, and Read_Numor_Range relies on that.
    // The number is taken before the name is moved away.
    s.Listed_Numbers.push_back(Numor_Of_Name(n));
    s.Listed_Names.push_back(std::move(n));
  }
  int lo = std::numeric_limits<int>::max();
  int hi = -1;
  bool positive = false;
  for (int v : s.Listed_Numbers) {
    // Names that are not numors stand in the list as -1 and must not pull the lower end down.
    if (v > 0) {
      lo = std::min(lo, v);
      positive = true;
    }
    hi = std::max(hi, v);
  }
  put_int(kNumorInitial, lo);
  put_int(kNumorFinal, hi);
  if (positive) {
    for (int f : {kReadFrom, kReadTo, kReadButton}) field_state(f, true);
    set_range(kReadFrom, lo, hi);
    set_range(kReadTo, lo, hi);
  }
  if (!keep) {
    put_int(kReadFrom, lo);
    // The range proposed ends about halfway through the listing: 10 files give index 10 / 2 - 1 =
    // 4. A single file would give -1, hence its own case.
    const std::size_t mid = s.Listed_File_Count == 1 ? 0 : static_cast<std::size_t>(s.Listed_File_Count / 2 - 1);
    put_int(kReadTo, Numor_Of_Name(s.Listed_Names[mid]));
  }
}

// ---------------------------------------------------------------------------
// Numors and frames
// ---------------------------------------------------------------------------

void Set_Numor_Fields_State(bool enabled) {
  for (int c : kNumorControls) field_state(c, enabled);
}

// Gives the position of a numor counted from 1, or 0 when it is not held; of two records with the
// same numor the first is taken. A hit also makes the numor's frames the current ones and goes
// back to frame 1, so a caller that wants another frame must set it afterwards.
int Find_Loaded_Numor(int numor) {
  Detector_Window_State& s = Detector_State();
  // The smaller of the two counts keeps the loop inside the vector even where Numors_Read is
  // larger than the records held.
  const int held = std::min(s.Numors_Read, static_cast<int>(s.SXTAL_Numors.size()));
  for (int i = 1; i <= held; ++i) {
    const rd::SXTAL_Numor_Type& n = s.SXTAL_Numors[static_cast<std::size_t>(i - 1)];
    if (n.Numor != numor) continue;
    set_range(kDisplayFrame, 1, std::max(n.N_Frames, 1));
    s.Current_Frame = 1;
    s.Frames_Shown = n.N_Frames;
    return i;
  }
  return 0;
}

// Frame and pixel of the result count from 1. A numor without frames or pixels gives the default
// Count_Maximum. A count that is not a number never wins, since both comparisons with it are
// false.
Count_Maximum Find_Count_Maximum(const rd::SXTAL_Numor_Type& numor) noexcept {
  Count_Maximum best;
  // Neither the frames announced nor the columns stored are trusted alone: 50 announced with 40
  // stored searches 40, and a negative number searches none.
  const std::size_t frames = std::min(numor.Counts.cols(), static_cast<std::size_t>(std::max(numor.N_Frames, 0)));
  const std::size_t pixels = numor.Counts.rows();
  const std::size_t cols = numor.Counts.cols();
  if (frames == 0 || pixels == 0) return best;
  // The counts are kept pixel by pixel, so the rows are walked in memory
  // order; ties go to the earlier frame, then the earlier pixel, which is the
  // first largest count in the order frames outer, pixels inner.
  double top = -std::numeric_limits<double>::infinity();
  std::size_t bf = 0, bp = 0;
  const float* data = numor.Counts.data();
  for (std::size_t p = 0; p < pixels; ++p) {
    const float* row = data + p * cols;
    for (std::size_t f = 0; f < frames; ++f) {
      const double v = row[f];
      // The second test keeps the tie rule although pixels are the outer loop. If pixel 2 holds
      // 900 in frame 7 and pixel 5 holds 900 in frame 3, pixel 5 takes over. An equal count in the
      // same frame does not, so the earlier pixel stays.
      if (v > top || (v == top && f < bf)) {
        top = v;
        bf = f;
        bp = p;
      }
    }
  }
  best.frame = static_cast<int>(bf + 1);
  best.pixel = static_cast<int>(bp + 1);
  best.value = top;
  return best;
}

// One sum over the frames for each pixel, in the order of the rows of Counts. What sums held
// before is replaced, and without frames each sum is 0.
void Sum_Numor_Frames(const rd::SXTAL_Numor_Type& numor, std::vector<double>& sums) {
  const std::size_t pixels = numor.Counts.rows();
  const std::size_t cols = numor.Counts.cols();
  const std::size_t frames = std::min(cols, static_cast<std::size_t>(std::max(numor.N_Frames, 0)));
  sums.assign(pixels, 0.0);
  const float* data = numor.Counts.data();
  for (std::size_t p = 0; p < pixels; ++p) {
    const float* row = data + p * cols;
    // The sum is kept in double: a float no longer holds every whole number above 16777216, so
    // small counts added to a large sum could be lost.
    double t = 0.0;
    for (std::size_t f = 0; f < frames; ++f) t += row[f];
    sums[p] = t;
  }
}

// Moves the current frame to the one with the largest count. Find_Loaded_Numor sets the frame back
// to 1, so this has to be called after it, and before the frame number and the angles are shown.
void Maximum_Search() {
  Detector_Window_State& s = Detector_State();
  if (s.Current_Numor_Index < 1 || s.Current_Numor_Index > static_cast<int>(s.SXTAL_Numors.size())) return;
  const Count_Maximum m = Find_Count_Maximum(s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)]);
  s.Current_Frame = m.frame;
  s.Max_Frame = m.frame;
  s.Max_Pixel = m.pixel;
}

// The number, from 1, of the cut that holds the largest value of the reciprocal map, for the axis
// now viewed along. Cut 1 is the answer when there is no map or the grid is smaller than its cut
// counts say.
int Grid_Maximum_Section() {
  const Detector_Window_State& s = Detector_State();
  const std::size_t nh = static_cast<std::size_t>(std::max(s.Cut_Count_H, 0));
  const std::size_t nk = static_cast<std::size_t>(std::max(s.Cut_Count_K, 0));
  const std::size_t nl = static_cast<std::size_t>(std::max(s.Cut_Count_L, 0));
  if (nh * nk * nl == 0 || s.HKL_Grid.size() < nh * nk * nl) return 1;
  double top = -std::numeric_limits<double>::infinity();
  std::size_t bh = 0, bk = 0, bl = 0;
  const float* g = s.HKL_Grid.data();
  for (std::size_t l = 0; l < nl; ++l)
    for (std::size_t k = 0; k < nk; ++k) {
      // H runs fastest, then K, then L. With 4 cuts in H and 3 in K, the point l = 1, k = 2, h = 3
      // lies at (1 * 3 + 2) * 4 + 3 = 23. Of equal values the first in this order is kept.
      const float* row = g + (l * nk + k) * nh;
      for (std::size_t h = 0; h < nh; ++h)
        if (row[h] > top) {
          top = row[h];
          bh = h;
          bk = k;
          bl = l;
        }
    }
  const std::size_t at = s.View_Along_L ? bl : s.View_Along_K ? bk : bh;
  return static_cast<int>(at + 1);
}

std::string Angles_Text(const rd::SXTAL_Numor_Type& numor, int frame) {
  std::array<float, 4> a{};
  frame_angles(numor, frame, a);
  std::string t;
  // The angles are written from slot 3 down to slot 0, each 12 characters wide. Only blanks at the
  // end are cut, so the columns stay in place from frame to frame.
  for (int i : {3, 2, 1, 0}) t += fixed(a[static_cast<std::size_t>(i)], "(f12.4)");
  return trimmed(t);
}

std::string Reflection_Text(const rd::SXTAL_Numor_Type& n) {
  std::string t;
  // A q-scan runs between two points of reciprocal space, so both ends are written with one
  // decimal. For the other scans HKL_Min alone stands for the reflection.
  if (n.Scan_Type.trimmed() == "q-scan") {
    t = " => Q-scan: (";
    for (float v : n.HKL_Min) t += fixed(v, "(f5.1)");
    t += ") --> (";
    for (float v : n.HKL_Max) t += fixed(v, "(f5.1)");
    t += ")";
  } else {
    t = " ===> hkl: (";
    // The indices are rounded to whole numbers before they are written: 1.98 appears as 2.
    for (float v : n.HKL_Min) t += fixed(Nearest_Integer(v), "(i4)");
    t += ")";
  }
  return t;
}

// Shows the frame number and opens or shuts the frame buttons. It does nothing for the curve
// display or in projection mode.
void Show_Frame_Info() {
  Detector_Window_State& s = Detector_State();
  if (s.Display_Kind == 1 || s.Projection_Mode) return;
  const bool first = s.Current_Frame <= 1;
  // With a single frame, or none, both tests hold and all four buttons are shut.
  const bool last = s.Current_Frame >= s.Frames_Shown;
  field_state(kFirstFrame, !first);
  field_state(kPreviousFrame, !first);
  field_state(kNextFrame, !last);
  field_state(kLastFrame, !last);
  put_int(kDisplayFrame, s.Current_Frame);
  // In reciprocal space Current_Frame is a cut of the map, which has no angles of its own.
  if (!s.Reciprocal_Space && s.Current_Numor_Index >= 1 &&
      s.Current_Numor_Index <= static_cast<int>(s.SXTAL_Numors.size()))
    put_text(kAnglesField, Angles_Text(s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)], s.Current_Frame));
}

// Shows the texts of the current numor and then hands its orientation and the detector geometry to
// the geometry module. It must therefore run each time the current numor changes, not only to
// refresh the fields.
void Show_Numor_Info() {
  Detector_Window_State& s = Detector_State();
  if (s.Current_Numor_Index < 1 || s.Current_Numor_Index > static_cast<int>(s.SXTAL_Numors.size())) return;
  const rd::SXTAL_Numor_Type& n = s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)];
  put_text(kHeaderField, n.Header.trimmed());
  put_text(kTitleField, n.Title.trimmed());
  const bool powder = Is_Powder_Record(n);
  // A powder numor measures no reflection.
  put_text(kReflectionField, powder ? std::string() : Reflection_Text(n));
  if (s.Reciprocal_Space) {
    put_int(kFramesField, s.Frames_Shown);
  } else {
    put_text(kAnglesField, Angles_Text(n, s.Current_Frame));
    put_int(kFramesField, n.N_Frames);
    put_text(kWavelengthField, left_trimmed(fixed(n.Wave, "(f10.5)")));
    put_text(kScanTypeField, n.Scan_Type.trimmed());
  }
  // No matrix and no geometry are set in this case; the mark that an earlier numor may have left
  // is taken away.
  if (!s.Instrument_Known || powder) {
    Set_Orientation_Unknown(false);
    return;
  }
  // A matrix typed by the user takes the place of the numor's own for every numor shown, but the
  // wavelength is still that of the numor.
  rd::Set_Current_UB_Matrix(n.Wave, s.User_UB_Set ? s.User_UB : n.UB);
  if (rd::Numor_Error) {
    // The geometry module keeps the previous numor's matrix and wavelength:
    // say so once per numor, and use neither for this one.
    const bool told = Orientation_Unknown() && Orientation_Unknown_Numor() == n.Numor;
    // This overwrites the numor remembered with the mark, so whether the user has been told had to
    // be asked before.
    Set_Orientation_Unknown(true, n.Numor);
    if (!told)
      error_box("Numor " + std::to_string(n.Numor) + ": " + std::string(rd::Numor_Error_Text.trimmed()) +
                "; its orientation is unknown: no Miller indices and no reciprocal-space map");
    rd::Clear_Error_Numor();
  } else {
    Set_Orientation_Unknown(false);
  }
  // The geometry then comes from the instrument definition and the fixed values below are not
  // used.
  if (s.Load_Instrument_Settings) {
    rd::Set_Detector_Geometry();
    return;
  }
  const std::string_view name = geometry_name(s.Detector_Instrument.view(), s.Detector_NX, s.Detector_NY);
  auto is = [&](std::string_view a) { return tavelox::textio::trim_right(name) == a; };
  // The pixel counts must agree with the instrument table. Any name not picked out here gets the
  // last geometry, with 32 by 32 pixels.
  if (is("kx2new") || is("KX2NEW") || is("KX2new"))
    rd::Set_Detector_Geometry(488.0f, 1.0f, 1.0f, 128, 128, 2);
  else if (is("kx5") || is("KX5"))
    rd::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
  else
    rd::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
}

// Redraws the main view, then the second window if one is open. Display_Kind 0 is the contour
// picture and 1 the curve; Aux_Plot 1 is the curve window and 2 the surface window.
void Refresh_Detector_Views() {
  Detector_Window_State& s = Detector_State();
  const Detector_Hooks& h = Detector_Hook_Table();
  if (s.Display_Kind == 0) {
    // A registered hook replaces the built-in contour, and is called whether or not numors are
    // loaded.
    if (h.plot_contour != nullptr) {
      h.plot_contour();
    } else if (s.Numors_Loaded) {
      Plot_Detector_Contour();
    }
  } else if (s.Display_Kind == 1) {
    Compute_Detector_Curve();
    Plot_Detector_Curve();
    s.Image_Shown = true;
  }
  if (s.Aux_Plot == 1) {
    if (s.Curve_Window > 0) {
      // The curve in the second window is computed and drawn as if the main view were the contour
      // picture. The real kind must be put back afterwards, or the main view would change its type
      // at the next refresh.
      const int kind = s.Display_Kind;
      s.Display_Kind = 0;
      ui::WindowSelect(s.Curve_Window);
      Compute_Detector_Curve();
      Plot_Detector_Curve();
      s.Display_Kind = kind;
      s.Image_Shown = true;
    }
    // Later drawing goes to the selected window, so the main pane is selected again.
    ui::WindowSelect(pane_handle());
  } else if (s.Aux_Plot == 2) {
    if (s.Surface_Window > 0 && h.plot_surface != nullptr) h.plot_surface();
  }
}

// Reads all listed numors of the typed range and shows the first of them. Both loaded flags are
// false from the start and become true only after every file has been read, so each early return
// leaves them false.
void Read_Numor_Range() {
  Detector_Window_State& s = Detector_State();
  {
    // The inner block ends the busy cursor before the views are drawn, and on each early return.
    ui::BusyCursor busy;
    Detector_Data_Loaded = false;
    s.Numors_Loaded = false;
    set_lamp(kLampRed);
    s.First_Read_Numor = get_int(kReadFrom).value_or(0);
    s.Last_Read_Numor = get_int(kReadTo).value_or(0);
    // Computed in long long because the difference may not fit an int: from 0 to 2147483647 there
    // are 2147483648 numors.
    const long long typed = static_cast<long long>(s.Last_Read_Numor) - s.First_Read_Numor + 1;
    if (typed < 1) {
      info_box("No Numors for allocating are present!!!");
      s.Numors_Read = 0;
      return;
    }
    if (s.Pixels_Per_Frame < 1) {
      info_box("Pixels by Frame is zero!!!");
      s.Numors_Read = std::min(s.Numors_Read, static_cast<int>(s.SXTAL_Numors.size()));
      return;
    }
    // The records follow the numors the listing holds in the range, not the
    // range typed (which may be far wider than the files present).
    auto in_range = [&](int v) { return v >= 1 && v >= s.First_Read_Numor && v <= s.Last_Read_Numor; };
    // A typed range of 100 to 9999 over files 100, 101 and 105 gives 3 records, not 9900.
    const int count = static_cast<int>(std::count_if(s.Listed_Numbers.begin(), s.Listed_Numbers.end(), in_range));
    // A KP3 range is read with the powder reader; its records are kept in
    // Powder_Numors and shown through frame records like the others.
    const bool powder = Is_Powder_Instrument(s.Detector_Instrument.view());
    rd::Allocate_SXTAL_Numors(count, 0, 0, 0, s.SXTAL_Numors);
    rd::Allocate_Powder_Numors(powder ? count : 0, 0, 0, 0, s.Powder_Numors);
    const std::string dir = working_directory();
    const bool bar = ui::show_modeless_dialog(kDialogProgress);
    // The upper end is at least 1, so the bar has a valid range even when no file matches.
    if (bar) ui::WProgressCreate(kDialogProgress, kProgressBar, 1, std::max(count, 1));
    rd::Clear_Error_Numor();
    int k = 0;
    bool failed = false;
    std::string message;
    for (std::size_t e = 0; e < s.Listed_Numbers.size() && k < count; ++e) {
      if (!in_range(s.Listed_Numbers[e])) continue;
      ++k;
      const std::size_t r = static_cast<std::size_t>(k - 1);
      const std::string file = dir + trimmed(s.Listed_Names[e]);
      // The powder record is passed only for a KP3 range; for the others Powder_Numors has no
      // entries and must not be indexed.
      failed = !Read_Range_Numor(file, s.Detector_Instrument.view(), s.Detector_NX, s.Detector_NY, s.SXTAL_Numors[r],
                                 powder ? &s.Powder_Numors[r] : nullptr, message);
      if (bar) ui::WPutValue(kProgressBar, k);
      if (failed) {
        info_box(message);
        break;
      }
    }
    s.Numors_Loaded = !failed;
    if (bar) {
      ui::remove_widgets_of(kDialogProgress);
      ui::close_modeless_dialog(kDialogProgress);
    }
    s.Numors_Read = k;
    // The first numor shown is the number in the first record, which need not be the lower end of
    // the typed range.
    s.Current_Numor = k >= 1 ? s.SXTAL_Numors[0].Numor : 0;
    set_range(kDisplayNumor, s.First_Read_Numor, s.Last_Read_Numor);
    Detector_Data_Loaded = !failed;
    // The listing is used up by the reading. A change of the range or of the directory makes a new
    // one.
    s.Listed_Names.clear();
    s.Listed_Numbers.clear();
    s.Listed_File_Count = 0;
    if (failed) {
      // Records read before the failure are kept, but none is shown.
      rd::Clear_Error_Numor();
      // Index 0 is the mark for no current numor: the functions that show or search a numor test
      // for it and return.
      s.Current_Numor_Index = 0;
      return;
    }
  }
  set_lamp(kLampGreen);
  Set_Numor_Fields_State(true);
  s.Current_Numor_Index = Find_Loaded_Numor(s.Current_Numor);
  if (s.Current_Numor_Index < 1) return;
  if (Detector_Hook_Table().attach_toolbar != nullptr) Detector_Hook_Table().attach_toolbar();
  // The position was looked up first, which set frame 1; now the frame with the largest count
  // becomes the first one shown.
  Maximum_Search();
  put_int(kDisplayNumor, s.Current_Numor);
  field_state(kFirstNumor, false);
  field_state(kPreviousNumor, false);
  put_int(kDisplayFrame, s.Current_Frame);
  field_state(kFirstFrame, false);
  field_state(kPreviousFrame, false);
  if (Is_Powder_Record(s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)])) {
    // Powder numors carry no UB matrix: detector space only.
    s.Reciprocal_Space = false;
    put_int(kSpaceCombo, 1);
    field_state(kSpaceCombo, false);
    field_state(kReadUB, false);
    field_state(kProjection, true);
  } else {
    for (int f : {kSpaceCombo, kProjection, kReadUB}) field_state(f, true);
  }
  Reset_Detector_Tool_States();
  Show_Numor_Info();
  Refresh_Detector_Views();
}

namespace {

// The common end of every change of numor. The caller has set Current_Numor; here it is looked up,
// its strongest frame chosen, the texts and the geometry set and the views drawn. The order
// matters, since the lookup sets the frame back to 1 and the texts need the final frame.
void numor_tail() {
  Detector_Window_State& s = Detector_State();
  s.Current_Numor_Index = Find_Loaded_Numor(s.Current_Numor);
  put_int(kDisplayNumor, s.Current_Numor);
  if (s.Current_Numor_Index < 1) return;  // nothing loaded to show
  Maximum_Search();
  Show_Frame_Info();
  Show_Numor_Info();
  // Closed before the refresh, so that nothing of the new numor is drawn in windows opened for the
  // old one.
  close_aux_windows();
  Refresh_Detector_Views();
}

// Goes to the next numor held in the given direction. Only the number and the buttons are set
// here; numor_tail must follow to make it the current record.
void step_numor(int step) {
  Detector_Window_State& s = Detector_State();
  int n = s.Current_Numor;
  bool found = false;
  // Eleven looks bridge a gap of up to ten missing numors: from 100, number 111 is still found
  // when 101 to 110 are absent. At an end of the range the number stays at that end.
  for (int look = 0; look < 11; ++look) {
    n = step < 0 ? std::max(n - 1, s.First_Read_Numor) : std::min(n + 1, s.Last_Read_Numor);
    if (Find_Loaded_Numor(n) > 0) {
      found = true;
      break;
    }
  }
  if (!found) {
    error_box("Searched Numor is not loaded in the list, change the range and re-start reading!");
    // Back on the first numor held, which is always loaded.
    n = s.Numors_Read >= 1 ? s.SXTAL_Numors[0].Numor : s.First_Read_Numor;
  }
  s.Current_Numor = n;
  const bool at_first = n <= s.First_Read_Numor;
  const bool at_last = n >= s.Last_Read_Numor;
  field_state(kFirstNumor, !at_first);
  field_state(kPreviousNumor, !at_first);
  field_state(kNextNumor, !at_last);
  field_state(kLastNumor, !at_last);
}

// Moves among the frames of a numor or, in reciprocal space, among the cuts of the map; both use
// Current_Frame. The upper end is taken as at least 1, so the frame never becomes 0 when nothing
// is shown.
void step_frame(int button) {
  Detector_Window_State& s = Detector_State();
  if (button == kFirstFrame) s.Current_Frame = 1;
  if (button == kPreviousFrame) s.Current_Frame = std::max(s.Current_Frame - 1, 1);
  if (button == kNextFrame) s.Current_Frame = std::min(s.Current_Frame + 1, std::max(s.Frames_Shown, 1));
  if (button == kLastFrame) s.Current_Frame = std::max(s.Frames_Shown, 1);
  if (button == kMaximumFrame) {
    if (s.Reciprocal_Space) {
      // The largest value is looked for in the map here, because Maximum_Search would give a frame
      // number where a cut number is needed.
      s.Current_Frame = Grid_Maximum_Section();
    } else {
      Maximum_Search();
    }
  }
  Show_Frame_Info();
  close_aux_windows();
  Refresh_Detector_Views();
}

// Finds the file of one numor and makes its folder the data directory. The numor is then put in
// both range fields, ready to be read; reading it is left to the user.
void search_numor() {
  Detector_Window_State& s = Detector_State();
  const int numor = get_int(kSearchNumor).value_or(0);
  const int year_item = get_int(kYearCombo).value_or(1);
  int year = -1;
  if (year_item > 1 && year_item <= static_cast<int>(s.Year_List.size())) {
    const std::string& t = s.Year_List[static_cast<std::size_t>(year_item - 1)];
    // The search takes the year as two digits: "2024" gives 24.
    year = t.size() >= 4 ? Numor_Of_Name(t.substr(2, 2)) : -1;
  }
  const int cycle_item = get_int(kCycleCombo).value_or(8);
  // Item 8 stands for no cycle chosen, so the cycles are 1 to 7.
  const int cycle = cycle_item == 8 || cycle_item < 1 ? -1 : cycle_item;
  const bool neither = year == -1 && cycle == -1;
  const bool both = year > 0 && cycle > 0;
  // Year and cycle go together: one without the other is turned down before any search.
  if (!neither && !both) {
    info_box("Please, Select a Year and the Reactor cycle on the respective list!!");
    return;
  }
  rd::Set_Default_Data_Directories();
  {
    ui::BusyCursor busy;
    if (neither)
      rd::Find_Numor_File(numor, s.Detector_Instrument.trimmed(), s.Found_Path);
    else
      rd::Find_Numor_File(numor, s.Detector_Instrument.trimmed(), s.Found_Path, year, cycle);
  }
  // The error is dropped here because the empty path below already tells that nothing was found.
  if (rd::Numor_Error) rd::Clear_Error_Numor();
  if (trimmed(s.Found_Path).empty()) {
    error_box("Given Numor not found! Please check it!");
    put_int(kSearchNumor, 1);
    put_int(kYearCombo, 1);
    put_int(kCycleCombo, 8);
    return;
  }
  const std::string path = trimmed(s.Found_Path);
  // Either kind of separator is accepted, and the last one stays with the folder:
  // "/data/241/012345" gives "/data/241/".
  const std::size_t cut = path.find_last_of("\\/");
  rd::Set_Instrument_Directory(path.substr(0, cut == std::string::npos ? 0 : cut + 1));
  if (rd::Numor_Error) {
    error_box(rd::Numor_Error_Text.trimmed());
    rd::Clear_Error_Numor();
  }
  put_text(kDataDirectory, trimmed(rd::Numor_State().Instrument_Directory));
  {
    ui::BusyCursor busy;
    Scan_Data_Directory(true);
  }
  // Written after the listing, over whatever the fields held before.
  put_int(kReadFrom, numor);
  put_int(kReadTo, numor);
}

void choose_directory() {
  const std::string typed = trimmed(get_text(kDataDirectory).value_or(std::string()));
  const std::optional<std::string> chosen = ui::WSelectDirectory("Select Data Directory", typed);
  if (!chosen.has_value()) return;
  rd::Set_Instrument_Directory(trimmed(*chosen));
  if (rd::Numor_Error) {
    error_box(rd::Numor_Error_Text.trimmed());
    rd::Clear_Error_Numor();
  }
  // The field shows the directory now held by the module, which after an error need not be the one
  // chosen.
  put_text(kDataDirectory, trimmed(rd::Numor_State().Instrument_Directory));
  Scan_Data_Directory(false);
}

void choose_instrument_file() {
  Detector_Window_State& s = Detector_State();
  ui::FileSelector sel;
  sel.filter = "all files|*.*|";
  sel.title = "Open instrument file";
  sel.initial_name = s.Instrument_File_Name;
  const std::optional<std::string> file = ui::WSelectFile(sel);
  if (!file.has_value()) return;
  // Remembered before the file is read, so the next selection starts from this name even if the
  // reading fails.
  s.Instrument_File_Name = *file;
  rd::Read_Current_Instrm(*file);
  if (!rd::Numor_Error) {
    put_text(kInstrumentFile, trimmed(*file));
  } else {
    error_box(rd::Numor_Error_Text.view());
    rd::Clear_Error_Numor();
  }
}

}  // namespace

// Carries out the button pressed in the numor dialog. The commands that change the numor set
// Current_Numor and the four numor buttons first and then leave the rest to numor_tail.
void Numor_Dialog_Command(int button) {
  Detector_Window_State& s = Detector_State();
  switch (button) {
    case kInstrumentFileButton:
      choose_instrument_file();
      return;
    case kSearchButton:
      search_numor();
      return;
    case kDataDirectoryButton:
      choose_directory();
      return;
    case kReadButton:
      Read_Numor_Range();
      return;
    case kFirstNumor:
      s.Current_Numor = s.First_Read_Numor;
      field_state(kFirstNumor, false);
      field_state(kPreviousNumor, false);
      field_state(kNextNumor, true);
      field_state(kLastNumor, true);
      numor_tail();
      return;
    case kLastNumor:
      s.Current_Numor = s.Last_Read_Numor;
      field_state(kFirstNumor, true);
      field_state(kPreviousNumor, true);
      field_state(kNextNumor, false);
      field_state(kLastNumor, false);
      numor_tail();
      return;
    case kPreviousNumor:
      step_numor(-1);
      numor_tail();
      return;
    case kNextNumor:
      step_numor(+1);
      numor_tail();
      return;
    case kFirstFrame:
    case kPreviousFrame:
    case kNextFrame:
    case kLastFrame:
    case kMaximumFrame:
      step_frame(button);
      return;
    case kPreferencesButton:
      Plot().Graph_Kind = "graph_2dcontour";
      if (Detector_Hook_Table().preferences_dialog != nullptr) Detector_Hook_Table().preferences_dialog();
      if (s.Image_Shown) Refresh_Detector_Views();
      return;
    case kAcceptView:
      Accept_View_Command();
      Refresh_Detector_Views();
      return;
    case kProjection:
      Projection_Command();
      Refresh_Detector_Views();
      return;
    case kReadUB:
      Read_UB_Matrix_Dialog();
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// The UB matrix of dialog 181
// ---------------------------------------------------------------------------

std::string UB_Text(const tavelox::Mat3<float>& ub, std::string_view separator) {
  // Three rows of three numbers with the separator between rows but not after the last, as
  // Parse_UB_Text expects it. The numbers are parted only by the blanks of their width of 10:
  // -0.123456 takes nine characters and leaves one.
  std::string t;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) t += separator;
    for (std::size_t j = 0; j < 3; ++j) t += fixed(ub[i][j], "(f10.6)");
  }
  return t;
}

namespace {

// Takes the first three numbers of a line, parted by blanks, tabs or commas, and ignores the rest.
// The carriage return counts as a separator too, so lines ending in "\r\n" read the same. On false
// the row may be partly filled.
bool read_row(std::string_view line, std::array<float, 3>& row) {
  std::size_t k = 0;
  std::size_t i = 0;
  while (k < 3) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',' || line[i] == '\r')) ++i;
    if (i >= line.size()) return false;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',' && line[j] != '\r') ++j;
    double v = 0.0;
    std::string_view tok = line.substr(i, j - i);
    if (!tok.empty() && tok[0] == '+') tok.remove_prefix(1);
    auto [p, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), v);
    // The whole word must be a number, so "0.1x" is refused. from_chars also accepts "inf" and
    // "nan", which the last test keeps out.
    if (ec != std::errc() || p != tok.data() + tok.size() || !std::isfinite(v)) return false;
    row[k++] = static_cast<float>(v);
    i = j;
  }
  return true;
}

}  // namespace

// Reads three rows of three numbers and checks that they form a regular matrix. The work is done
// in a local matrix, so on false ub is unchanged and message holds the reason.
bool Parse_UB_Text(std::string_view text, tavelox::Mat3<float>& ub, std::string& message) {
  const std::size_t first = text.find('\n');
  const std::size_t last = text.rfind('\n');
  tavelox::Mat3<float> m{};
  bool ok = first != std::string_view::npos && last != first;
  if (ok) {
    // The rows are cut at the first and the last newline. A newline after the third row would
    // leave the last row empty, and the text is refused.
    const std::string_view lines[3] = {text.substr(0, first), text.substr(first + 1, last - first - 1),
                                       text.substr(last + 1)};
    for (std::size_t r = 0; r < 3 && ok; ++r) ok = read_row(lines[r], m[r]);
  }
  if (!ok) {
    message = " Error reading the UB-Matrix";
    return false;
  }
  const double det = static_cast<double>(m[0][0]) * (static_cast<double>(m[1][1]) * m[2][2] - static_cast<double>(m[1][2]) * m[2][1]) -
                     static_cast<double>(m[0][1]) * (static_cast<double>(m[1][0]) * m[2][2] - static_cast<double>(m[1][2]) * m[2][0]) +
                     static_cast<double>(m[0][2]) * (static_cast<double>(m[1][0]) * m[2][1] - static_cast<double>(m[1][1]) * m[2][0]);
  // Singular against the matrix's own scale, as the geometry module judges
  // it when the matrix is set: |det| over the product of the column lengths.
  // A large cell has small UB entries and a tiny determinant, yet is regular.
  double scale = 1.0;
  for (std::size_t j = 0; j < 3; ++j)
    scale *= std::sqrt(static_cast<double>(m[0][j]) * m[0][j] + static_cast<double>(m[1][j]) * m[1][j] +
                       static_cast<double>(m[2][j]) * m[2][j]);
  // Entries of 0.01 on the diagonal give a determinant of 1e-6 and a scale of 1e-6, so the ratio
  // is 1 and the matrix passes. Two equal columns give a determinant of 0 and fail. The tests are
  // written with a negation so that a value that is not a number fails too.
  if (!(scale > 0.0) || !(std::fabs(det) >= 1e-5 * scale)) {
    message = "Singular UB or Setting Matrix";
    return false;
  }
  ub = m;
  return true;
}

// Offers the matrix typed before or, failing that, the one of the current numor, and keeps the
// edited text only if it is a valid matrix.
void Read_UB_Matrix_Dialog() {
  Detector_Window_State& s = Detector_State();
  const std::string sep = os::os_code() == "WIND" ? "\r\n" : "\n";
  if (!ui::WDialogLoad(kDialogUB)) return;
  if (s.User_UB_Set) {
    // Nine numbers of 10 characters and two separators make at most 94 characters, well within the
    // 256 allowed.
    ui::WDialogPutString(kUBText, UB_Text(s.User_UB, sep).substr(0, 256));
  } else if (s.Numors_Loaded && s.Current_Numor_Index >= 1 &&
             s.Current_Numor_Index <= static_cast<int>(s.SXTAL_Numors.size())) {
    ui::WDialogPutString(kUBText,
                         UB_Text(s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)].UB, sep).substr(0, 256));
  }
  const int button = ui::WDialogShow();
  if (button == ui::kButtonOk) {
    const std::string text = ui::WDialogGetString(kUBText).value_or(std::string());
    tavelox::Mat3<float> ub{};
    std::string message;
    if (Parse_UB_Text(text, ub, message)) {
      // The matrix is only stored here; Show_Numor_Info passes it to the geometry module when a
      // numor is next shown. After a text that is refused, the earlier matrix stays in use.
      s.User_UB = ub;
      s.User_UB_Set = true;
    } else {
      info_box(message);
    }
  }
  ui::WDialogUnload();
}

}  // namespace plot::views::detector
