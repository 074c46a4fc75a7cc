// The search commands over the kit's modal dialogs. Each command puts the
// settings, shows the dialog, reads it back only on OK, searches slot 1 over
// the plot's x-range and stores the result in the mark tables.
#include "plot/profile_tools/search/profile_search_commands.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <string_view>

#include "foundations/maths_matrix.h"
#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "patterns/patterns.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "plot/views/views_state.h"

namespace plot::profile_tools {

namespace ui = platform::ui;
namespace tx = tavelox::textio;

namespace {

ui::ControlResource control(int number, ui::ControlKind kind, std::string caption, std::string text = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.text = std::move(text);
  return c;
}

// Settings are rounded to what the field shows: 0.02 is put as "0.0200", and on OK that text is
// read back, so digits past the fourth decimal are lost even when the user changed nothing.
std::string real_text(float v) { return std::string(tx::trim(tx::fmt_f(v, 12, 4))); }

// The field's number, or the value it held when the text is not one.
float real_field(int control_number, float old) {
  const std::optional<std::string> text = ui::WDialogGetString(control_number);
  if (!text) return old;
  const std::optional<float> v = tx::parse_float(tx::trim(*text));
  // Infinities and NaN are refused along with text that does not parse, so a threshold taken from
  // a field is finite or the previous value.
  return v && std::isfinite(*v) ? *v : old;
}

// Removes the spin field and radio group made at run time, then unloads the dialog. Call it only
// after the last field has been read.
void close_modal(int dialog) {
  ui::remove_widgets_of(dialog);
  ui::WDialogUnload();
}

// Dialog 148 (peaks = true) or 149; true when it was confirmed.
bool run_settings_dialog(bool peaks) {
  const int id = peaks ? kDialogPeakDetection : kDialogBackgroundDetection;
  Auto_Search_Settings_Type& s = Auto_Search_Settings();
  // Nothing has been created yet, so there is nothing to close; the callers report this case as
  // "Cancelled", like a dismissed dialog.
  if (!ui::WDialogLoad(id)) return false;
  if (peaks) {
    ui::WDialogPutString(kFieldPeakThreshold, real_text(s.peak_threshold));
    ui::WDialogPutString(kFieldShoulderThreshold, real_text(s.shoulder_threshold));
  }
  ui::WDialogPutString(kFieldBkgThreshold, real_text(s.bkg_threshold));
  // The stored count is clamped to the spin field's range of 0 to 100 before it is shown.
  ui::WSpinCreate(id, kFieldIterations, 0, 100, std::clamp(s.Iterations, 0, 100));
  if (peaks) {
    ui::WListCreate(id, kPeakTypeRadio, ui::WidgetKind::Radio,
                    {"Single peaks", "doublets: (Cu-Ka)", "doublets: (Mo-Ka)", "doublets: (Co-Ka)"});
    // The radio entries stand in the order of Peak_Type 1 to 4, so the entry number is the stored
    // value. A type outside 2 to 4 shows as "Single peaks".
    ui::WListSelect(kPeakTypeRadio, s.Peak_Type >= 2 && s.Peak_Type <= 4 ? s.Peak_Type : 1);
  }
  const int button = ui::WDialogShow();
  // The settings are written only below this test, so any button but OK leaves them as they were.
  if (button != ui::kButtonOk) {
    close_modal(id);
    return false;
  }
  if (peaks) {
    s.peak_threshold = real_field(kFieldPeakThreshold, s.peak_threshold);
    s.shoulder_threshold = real_field(kFieldShoulderThreshold, s.shoulder_threshold);
  }
  s.bkg_threshold = real_field(kFieldBkgThreshold, s.bkg_threshold);
  s.Iterations = ui::WGetValue(kFieldIterations).value_or(s.Iterations);
  if (peaks) {
    const int t = ui::WGetValue(kPeakTypeRadio).value_or(1);
    s.Peak_Type = t >= 1 && t <= 4 ? t : 1;
  }
  close_modal(id);
  return true;
}

// Indices (ascending) of at most 300 entries to keep: the strongest net
// heights for peaks, evenly spread entries for background points.
std::vector<std::size_t> entries_to_keep(const Search_Result_Type& r, bool peaks) {
  // Count must equal the length of the result's columns, since it bounds the indices used on them
  // here and in the callers.
  const auto n = static_cast<std::size_t>(r.Count);
  std::vector<std::size_t> keep(n);
  std::iota(keep.begin(), keep.end(), std::size_t{0});
  constexpr auto limit = static_cast<std::size_t>(kMaxSearchMarks);
  if (n <= limit) return keep;
  if (peaks) {
    // Ranks by height above background, so a weak peak on a high background does not displace a
    // stronger one. Being stable, the sort keeps peaks of equal net height in x order, and the cut
    // then favours the lower position.
    std::stable_sort(keep.begin(), keep.end(), [&](std::size_t a, std::size_t b) {
      return r.Intensity[a] - r.Background[a] > r.Intensity[b] - r.Background[b];
    });
    keep.resize(limit);
    // Back to ascending indices: the mark tables are kept in increasing position, and the ranking
    // by height has broken that order.
    std::sort(keep.begin(), keep.end());
  } else {
    std::vector<std::size_t> even(limit);
    // Integer spacing that includes both ends. With 601 points, i = 1 gives 600 / 299 = 2 and i =
    // 299 gives 600, the last point. As n exceeds the limit, the step is above 1 and no index
    // comes twice.
    for (std::size_t i = 0; i < limit; ++i) even[i] = i * (n - 1) / (limit - 1);
    keep = even;
  }
  return keep;
}

// Steps 4 to 9 of the peak detections after a confirmed dialog.
void search_peaks(std::string_view mode, bool& status, std::string& message) {
  Diffraction_Pattern_Type& pat = Profile_Table().Mono(1);
  Search_Result_Type r;
  Detect_Peaks_And_Background(pat, views::Plot().Win_Xmin, views::Plot().Win_Xmax, mode, r);
  // Leaves before the table is touched: the earlier peaks stay, and status keeps the true (failed)
  // its caller set.
  if (Search_Error()) {
    message = std::string(Search_Error_Text().trimmed());
    return;
  }
  const std::vector<std::size_t> keep = entries_to_keep(r, true);
  Found_Peaks_Table& t = Found_Peaks();
  for (std::size_t i = 0; i < keep.size(); ++i) {
    t.Position[i] = r.Position[keep[i]];
    t.Intensity[i] = r.Intensity[keep[i]];
    t.Background[i] = r.Background[keep[i]];
  }
  // Entries past this count may still hold values of an earlier, longer search, so readers of the
  // table must stop at the count.
  N_Found_Peaks() = static_cast<int>(keep.size());
  status = false;
  // A notice and not a failure: status is already false, so callers must test status and not
  // whether message is empty.
  if (r.Count > kMaxSearchMarks)
    message = "Maximum number of peaks reached! The " + std::to_string(kMaxSearchMarks) + " strongest of " +
              std::to_string(r.Count) + " peaks are kept.";
  Mirror_Search_Marks();
}

// Shared by both peak commands. Status starts true and turns false only when a search has stored
// its peaks; the return value is its opposite. The text "Cancelled" is also a signal, compared in
// Auto_Detect_Fit_Peaks, so both places must change together.
bool peak_dialog_and_search(std::string_view mode, bool set_wavelengths, bool& status, std::string& message) {
  status = true;
  message.clear();
  if (!run_settings_dialog(true)) {
    message = "Cancelled";
    return false;
  }
  if (set_wavelengths) {
    // Done between the dialog and the search, because it depends on the peak type just confirmed.
    // The fit data therefore keep the new wavelengths even if the search then fails.
    const Doublet_Wavelengths_Type w =
        Doublet_Wavelengths(Auto_Search_Settings().Peak_Type, Profile_Table().Mono(1).Conversion[0]);
    Peak_Fit_Data().Lambda1 = w.Lambda1;
    Peak_Fit_Data().Lambda2 = w.Lambda2;
    Peak_Fit_Data().Ratio = w.Ratio;
  }
  search_peaks(mode, status, message);
  return !status;
}

// Lowers ASCII letters only and drops trailing blanks, so "2Theta  " compares equal to "2theta";
// leading blanks stay.
std::string lower_trimmed(std::string_view s) {
  std::string out(tx::trim_right(s));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::vector<ui::DialogResource> Profile_Search_Dialog_Resources() {
  using K = ui::ControlKind;
  // The threshold texts here are only initial ones: run_settings_dialog overwrites them with the
  // current settings before the dialog is shown.
  ui::DialogResource peaks{kDialogPeakDetection, "Peaks detection condition", {}};
  peaks.controls = {control(1008, K::Label, ": peak_threshold"),
                    control(kFieldPeakThreshold, K::Text, "", "0.0200"),
                    control(1031, K::Label, ": shoulder_threshold"),
                    control(kFieldShoulderThreshold, K::Text, "", "2.0000"),
                    control(1010, K::Label, ": bkg_threshold"),
                    control(kFieldBkgThreshold, K::Text, "", "0.0500"),
                    control(1011, K::Label, ": Iterations"),
                    control(1001, K::Group, "Peak type"),
                    control(ui::kButtonOk, K::PushButton, "OK"),
                    control(ui::kButtonCancel, K::PushButton, "Cancel")};
  ui::DialogResource bkg{kDialogBackgroundDetection, "Background detect condition", {}};
  bkg.controls = {control(1010, K::Label, ": bkg_threshold"), control(kFieldBkgThreshold, K::Text, "", "0.0500"),
                  control(1011, K::Label, ": Iterations"), control(ui::kButtonOk, K::PushButton, "OK"),
                  control(ui::kButtonCancel, K::PushButton, "Cancel")};
  // The iterations' spin field and the peak-type radio group, made when the
  // dialog is shown, stand under their label and heading.
  for (ui::DialogResource* d : {&peaks, &bkg})
    for (ui::ControlResource& c : d->controls) {
      if (c.number == 1011) c.beside = kFieldIterations;
      if (c.number == 1001) c.beside = kPeakTypeRadio;
    }
  return {peaks, bkg};
}

// Rebuilds the plot's copies from the search tables and the fit data. The plot does not follow
// those by itself, so this has to run after each change to them or to their counts.
void Mirror_Search_Marks() {
  views::Plot_State& ps = views::Plot();
  ps.Peak_Marks.clear();
  for (int i = 0; i < N_Found_Peaks(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    ps.Peak_Marks.push_back({Found_Peaks().Position[k], Found_Peaks().Intensity[k], Found_Peaks().Background[k]});
  }
  ps.Background_Points.clear();
  for (int i = 0; i < N_Background_Points(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    ps.Background_Points.push_back({Background_Points().Position[k], Background_Points().Intensity[k]});
  }
  const Peak_Fit_Data_Type& f = Peak_Fit_Data();
  for (std::size_t i = 0; i < ps.Fit_Peaks.size(); ++i) {
    const Fit_Peak_Type& p = f.Fit_Peaks[i];
    // Slots past Npeak are copied too, but with mark and width switched off, so leftovers of an
    // earlier fit are not shown.
    const bool used = static_cast<int>(i) < f.Npeak;
    ps.Fit_Peaks[i] = {p.Position, p.Intensity, used && p.Show_Mark, p.Shift_Alpha, p.Shift_Beta, used && p.Show_Width};
  }
}

void Auto_Peak_Detection(bool& status, std::string& message) {
  // The blank mode is neither "background" nor "satellites" and so selects peaks on the observed
  // profile.
  peak_dialog_and_search(" ", true, status, message);
}

void Auto_Satellite_Detection(bool& status, std::string& message) {
  // Passes false so that a satellite search leaves the wavelengths and ratio of the fit data
  // alone.
  peak_dialog_and_search("satellites", false, status, message);
}

void Auto_Background_Detection(bool& status, std::string& message) {
  status = true;
  message.clear();
  if (!run_settings_dialog(false)) {
    message = "Cancelled";
    return;
  }
  Search_Result_Type r;
  // In this mode the result has no Background column, which is why entries_to_keep gets false
  // below and only two columns are copied.
  Detect_Peaks_And_Background(Profile_Table().Mono(1), views::Plot().Win_Xmin, views::Plot().Win_Xmax, "background", r);
  if (Search_Error()) {
    message = std::string(Search_Error_Text().trimmed());
    return;
  }
  const std::vector<std::size_t> keep = entries_to_keep(r, false);
  for (std::size_t i = 0; i < keep.size(); ++i) {
    Background_Points().Position[i] = r.Position[keep[i]];
    Background_Points().Intensity[i] = r.Intensity[keep[i]];
  }
  N_Background_Points() = static_cast<int>(keep.size());
  status = false;
  if (r.Count > kMaxSearchMarks)
    message = "Max num. points for background: " + std::to_string(kMaxSearchMarks) + " of " +
              std::to_string(r.Count) + " points are kept, evenly spread.";
  Mirror_Search_Marks();
}

void Auto_Detect_Fit_Peaks() {
  Diffraction_Pattern_Type& pat = Profile_Table().Mono(1);
  Peak_Fit_Data_Type& f = Peak_Fit_Data();
  // The smallest of the three sizes, so that an index below npts is valid in both X and Y even if
  // Npts exceeds the arrays.
  const int npts = std::min({pat.Npts, static_cast<int>(pat.X.size()), static_cast<int>(pat.Y.size())});
  // 1. The fit range.
  if (N_Background_Points() >= 1) {
    // The table is in increasing position, so its first and last entries are the ends of the fit
    // range.
    const auto last = static_cast<std::size_t>(N_Background_Points() - 1);
    f.Fit_Start = {Background_Points().Position[0], Background_Points().Intensity[0], true};
    f.Fit_End = {Background_Points().Position[last], Background_Points().Intensity[last], true};
  } else if (npts >= 1) {
    const float x1 = views::Plot().Win_Xmin, x2 = views::Plot().Win_Xmax;
    const auto index = [&](float x) {
      int j = tavelox::maths::Bisect_Table_N(pat.X, npts, x);
      // The search result is a 1-based position. Clamping it to 1..npts before subtracting 1 keeps
      // the element inside the pattern: a result of 0 becomes 1 and reads element 0.
      j = std::clamp(j, 1, npts);
      return static_cast<std::size_t>(j - 1);
    };
    f.Fit_Start = {x1, pat.Y[index(x1)], true};
    f.Fit_End = {x2, pat.Y[index(x2)], true};
    // The two ends also become background marks, so a later call finds them and takes its range
    // from the branch above.
    Background_Points().Position[0] = f.Fit_Start.X;
    Background_Points().Intensity[0] = f.Fit_Start.Y;
    Background_Points().Position[1] = f.Fit_End.X;
    Background_Points().Intensity[1] = f.Fit_End.Y;
    N_Background_Points() = 2;
  }
  // 2. No peak marked: the peak dialog first.
  if (N_Found_Peaks() < 1) {
    bool status = true;
    std::string message;
    peak_dialog_and_search(" ", true, status, message);
    if (status) {
      // A cancelled dialog ends silently; any other failure is shown. The mirror call is still
      // needed, since step 1 may have added background marks.
      if (tx::trim_right(message) != "Cancelled") tavelox::messages::Error_Stop_Message(message);
      Mirror_Search_Marks();
      return;
    }
    // A message after success is the notice that only the strongest peaks were kept.
    if (!message.empty()) tavelox::messages::Write_Info_Message(message);
  }
  // 3. More marked peaks than fit peaks.
  if (N_Found_Peaks() > kMaxFitPeaks) {
    tavelox::messages::Write_Info_Message("The maximum number of peaks to fit was reached!");
    // Shortening the count keeps the peaks at the lowest positions, not the strongest, because the
    // table is in x order.
    N_Found_Peaks() = kMaxFitPeaks;
  }
  if (N_Found_Peaks() >= 1 && npts >= 1) {
    // 5. The window of the width measurement.
    float window = 0.0f;
    // Ten steps wide: a step of 0.02 gives 0.2. Without a stored step, the spacing of the first
    // two points stands in for it.
    if (pat.Step > 0.0f)
      window = 10.0f * pat.Step;
    else if (npts >= 2)
      window = 10.0f * (pat.X[1] - pat.X[0]);
    const std::string space = lower_trimmed(pat.Scattering_Variable.view());
    for (int i = 0; i < N_Found_Peaks(); ++i) {
      const auto k = static_cast<std::size_t>(i);
      const float p = Found_Peaks().Position[k], y = Found_Peaks().Intensity[k], b = Found_Peaks().Background[k];
      Fit_Peak_Type& fp = f.Fit_Peaks[k];
      fp.Position = p;
      fp.Intensity = y;
      fp.Show_Mark = true;
      // For any other scattering variable no width is measured, and the peak's width and shift
      // fields keep what they held.
      if (space == "2theta" || space == "tof") {
        const float fwhm = tavelox::patterns::Calc_FWHM_Peak(pat, p, y, b, window);
        fp.Shift_Width = fwhm;
        fp.Show_Width = true;
        // For 2theta the pair is the left point at half height: p = 30, fwhm = 0.2, y = 1100 and b
        // = 100 give 29.9 here and 600 below.
        fp.Shift_Alpha = space == "2theta" ? p - fwhm / 2.0f : 0.0f;
        fp.Shift_Beta = space == "2theta" ? (y - b) / 2.0f + b : 0.0f;
      }
    }
    f.Npeak = N_Found_Peaks();
  }
  // 7. Unmeasured widths take the mean of the measured ones.
  float sum = 0.0f;
  int count = 0;
  // Npeak may come from earlier fit data when no peak was found, so it is bounded before it
  // indexes Fit_Peaks.
  const int npeak = std::clamp(f.Npeak, 0, kMaxFitPeaks);
  for (int i = 0; i < npeak; ++i) {
    const float w = f.Fit_Peaks[static_cast<std::size_t>(i)].Shift_Width;
    if (w > 0.0f) {
      sum += w;
      ++count;
    }
  }
  for (int i = 0; i < npeak; ++i) {
    float& w = f.Fit_Peaks[static_cast<std::size_t>(i)].Shift_Width;
    // Widths 0.2, 0 and 0.4 have the mean 0.3, which the second peak receives. With none measured,
    // the divisor of 1 avoids 0 / 0 and the widths become 0.
    if (w <= 0.0f) w = sum / static_cast<float>(std::max(count, 1));
  }
  f.Fit_Peaks_Ready = true;
  // Comes last because it copies the fit peaks and Npeak settled above.
  Mirror_Search_Marks();
}

}  // namespace plot::profile_tools
