// The buffer file of the loaded data files, the free-format export on a
// constant step and the XYDATA export with its x window and background.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "foundations/maths_spline.h"
#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_files_internal.h"
#include "plot/shell/shell_program.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace pat = tavelox::patterns;
namespace tio = tavelox::textio;
using tavelox::messages::Error_Stop_Message;
using tavelox::strings::Has_Extension;
using namespace files_detail;

namespace {

// The first loaded profile marked to be shown; 0 when there is none.
int first_shown() {
  const int n = std::clamp(pt::Profile_Table().nperfiles, 0, pt::kMaxProfiles);
  for (int i = 1; i <= n; ++i)
    if (pt::Profile_Visible()[static_cast<std::size_t>(i - 1)]) return i;
  return 0;
}

std::optional<std::string> choose_save(std::string filter, std::string title) {
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Save;
  sel.filter = std::move(filter);
  sel.title = std::move(title);
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen) return std::nullopt;
  std::string name = trim(cut_trailing_nuls(*chosen));
  if (name.empty()) return std::nullopt;
  return name;
}

// A real typed into a dialog field; nothing when it is no number.
std::optional<float> real_field(int control) {
  const std::optional<std::string> text = ui::WDialogGetString(control);
  if (!text) return std::nullopt;
  const std::optional<float> v = tio::parse_float(*text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string real_text(float v) { return trim(tio::fmt_f(v, 16, 4)); }

// The free-format export's refusal: the point (1-based) and its x named,
// after the profile's file when it came from one.
std::string refusal(const pt::PRF_Profile_Type& r, std::string_view what, int point, float x) {
  const std::string file = trim_right(r.Filename.view());
  return (file.empty() ? std::string() : file + ": ") + std::string(what) + " at point " + std::to_string(point) +
         " (" + trim(tio::fmt_g(x, 14, 7)) + "): nothing exported";
}

}  // namespace

void Save_Buffer_File() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const std::optional<std::string> name = choose_save("Buffer Data File (*.buf)|*.buf|", "Save Buffer Data File");
  if (!name) return;
  if (!may_overwrite(*name, "Over Write BUF file?")) return;
  const char sep = Program().Dir_Separator;
  std::string text;
  const int n = std::clamp(t.nperfiles, 0, pt::kMaxProfiles);
  for (int i = 1; i <= n; ++i) {
    const pt::PRF_Profile_Type& r = t.Prf(i);
    if (trim_right(r.Kind.view()) != "DATA") continue;
    const std::string folder = trim_right(r.Directory.view());
    // A file without a folder is written as a bare name, which the loader
    // takes from the buffer file's own folder.
    text += (folder.empty() ? std::string() : folder + sep) + trim_right(r.Filename.view()) + "\n";
  }
  if (!platform::os::write_file_whole(*name, text)) Error_Stop_Message("Unable to write buffer file!");
}

std::vector<float> Resample_Constant_Step(const pat::Diffraction_Pattern_Type& p) {
  const int n = std::min({p.Npts, static_cast<int>(p.X.size()), static_cast<int>(p.Y.size())});
  if (n < 2) return {};
  std::vector<float> y2(static_cast<std::size_t>(n));
  tavelox::maths::Spline_Curvatures_Secant(p.X, p.Y, n, y2);
  const float step = (p.X_Max - p.X_Min) / static_cast<float>(n - 1);
  std::vector<float> out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    float v = 0.0f;
    tavelox::maths::Spline_Value(p.X, p.Y, y2, n, p.X_Min + static_cast<float>(i) * step, v);
    out[static_cast<std::size_t>(i)] = v;
  }
  return out;
}

std::string Free_Format_Data_Format(float largest) {
  const double v = std::round(static_cast<double>(largest));
  if (v >= 0.0 && v <= 99.0) return "(10F8.4)";
  if (v >= 100.0 && v <= 999.0) return "(10F8.3)";
  if (v >= 1000.0 && v <= 9999.0) return "(10F8.2)";
  return "(10F8.1)";
}

void Export_Free_Format_Pattern() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  std::optional<std::string> name =
      choose_save("Free Pattern File Format (Instrm=0) (*.dat)|*.dat|", "Export Pattern File");
  if (!name) return;
  if (!Has_Extension(*name)) *name += ".dat";
  if (!may_overwrite(*name, "Overwrite DAT file?")) return;
  const int k = first_shown();
  if (k == 0) {
    Error_Stop_Message("No profile is shown: nothing to export");
    return;
  }
  const pat::Diffraction_Pattern_Type& p = t.Mono(k);
  const int npts = std::min({p.Npts, static_cast<int>(p.X.size()), static_cast<int>(p.Y.size())});
  // The spline needs a rising x: a repeated one (merged scans) is a zero
  // interval, which turns every curvature and so every intensity into NaN.
  for (int i = 1; i < npts; ++i) {
    const float x = p.X[static_cast<std::size_t>(i)];
    if (!(x > p.X[static_cast<std::size_t>(i - 1)])) {
      Error_Stop_Message(refusal(t.Prf(k), "x not increasing", i + 1, x));
      return;
    }
  }
  const std::vector<float> y = Resample_Constant_Step(p);
  if (y.size() < 2) {
    Error_Stop_Message("Number of Points to Save was Wrong!");
    return;
  }
  const int n = static_cast<int>(y.size());
  const float step = (p.X_Max - p.X_Min) / static_cast<float>(n - 1);
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(y[static_cast<std::size_t>(i)])) {
      Error_Stop_Message(
          refusal(t.Prf(k), "resampled intensity not finite", i + 1, p.X_Min + static_cast<float>(i) * step));
      return;
    }
  }
  const float largest = *std::max_element(y.begin(), y.end());
  const std::string format = Free_Format_Data_Format(largest);
  // The readers take the values in free format, so each needs a blank
  // before it: where the format of the largest value leaves none for some
  // other one (a large negative difference, a value from 99999.5 up), fewer
  // decimals, down to one, and then a wider field keep every value whole.
  int decimals = format[6] - '0', width = 8;
  const auto longest = [&y](int d) {
    std::size_t m = 0;
    for (const float v : y) m = std::max(m, tio::fmt_f(v, 0, d).size());
    return static_cast<int>(m);
  };
  while (decimals > 1 && longest(decimals) > width - 1) --decimals;
  width = std::max(width, longest(decimals) + 1);
  std::string text;
  for (const float v : {p.X_Min, step, p.X_Max}) text += " " + tio::fmt_f(v, 14, 6);
  text += "  " + trim_right(p.Title.view()) + "\n";
  for (int i = 0; i < n; ++i) {
    text += tio::fmt_f(y[static_cast<std::size_t>(i)], width, decimals);
    if (i % 10 == 9 || i == n - 1) text += "\n";
  }
  if (!platform::os::write_file_whole(*name, text)) Error_Stop_Message("Unable to write Free Format Pattern File!");
}

void Export_XYS_Pattern() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int k = first_shown();
  if (k == 0) {
    Error_Stop_Message("No profile is shown: nothing to export");
    return;
  }
  const pat::Diffraction_Pattern_Type& p = t.Mono(k);
  if (!ui::WDialogLoad(kDialogExportXys)) return;
  const std::string shown_min = real_text(p.X_Min), shown_max = real_text(p.X_Max);
  ui::WDialogPutString(kXysXmin, shown_min);
  ui::WDialogPutString(kXysXmax, shown_max);
  before_show(kDialogExportXys);
  if (ui::WDialogShow() != ui::kButtonOk) {
    ui::WDialogUnload();
    return;
  }
  // Limits left as shown are the profile's own: the rounded text would
  // leave out an end point.
  const bool min_kept = trim(ui::WDialogGetString(kXysXmin).value_or("")) == shown_min;
  const bool max_kept = trim(ui::WDialogGetString(kXysXmax).value_or("")) == shown_max;
  std::optional<float> xmin = real_field(kXysXmin), xmax = real_field(kXysXmax);
  const std::optional<float> a = real_field(kXysA), b = real_field(kXysB);
  if (min_kept) xmin = p.X_Min;
  if (max_kept) xmax = p.X_Max;
  ui::WDialogUnload();
  if (!xmin || !xmax || !a || !b) {
    Error_Stop_Message("Export Data as *.xys: Xmin, Xmax, A and B must be numbers");
    return;
  }
  std::optional<std::string> name = choose_save("XY Pattern File Format (*.xys)|*.xys|", "Export Pattern File");
  if (!name) return;
  if (!Has_Extension(*name)) *name += ".xys";
  if (!may_overwrite(*name, "Overwrite XY file?")) return;
  const std::string var = trim_right(p.Scattering_Variable.view());
  std::string text = "XYDATA\nTITLE: " + trim_right(p.Title.view()) + "\n! File saved from Vellumar-2006\n! File name: " +
                     *name + "\n! Scattering variable: " + var + "\n! " + var + "     Intensity\n";
  const int n = std::min({p.Npts, static_cast<int>(p.X.size()), static_cast<int>(p.Y.size())});
  // A profile whose variances were released is written with the counting
  // statistics' standard deviation, sqrt(y).
  const bool have_sigma = p.Sigma_Allocated && static_cast<int>(p.Sigma.size()) >= n;
  if (!have_sigma) text += "! Sigma not kept: the standard deviation written is sqrt(Intensity)\n";
  for (int i = 0; i < n; ++i) {
    const float x = p.X[static_cast<std::size_t>(i)];
    if (!(x >= *xmin && x <= *xmax)) continue;
    const float y = p.Y[static_cast<std::size_t>(i)];
    float var_i = std::fabs(y);
    if (have_sigma) {
      const float s = p.Sigma[static_cast<std::size_t>(i)];
      var_i = p.Sigma_Is_Variance ? s : s * s;
    }
    text += tio::fmt_f(x, 14, 4) + "  " + tio::fmt_f(y - (*a * x + *b), 16, 4) +
            tio::fmt_f(std::sqrt(std::max(var_i, 0.0f)), 16, 4) + "\n";
  }
  if (!platform::os::write_file_whole(*name, text)) Error_Stop_Message("Unable to write XY Pattern File!");
}

}  // namespace plot::shell
