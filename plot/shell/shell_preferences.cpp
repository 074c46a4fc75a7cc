#include "plot/shell/shell_preferences.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/core_version.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "plot/shell/shell_multi.h"
#include "plot/views/views_state.h"

namespace plot::shell {

namespace {

Preferences_Type g_prefs;

constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

const char* const kProfileTitle = "<-- Profile Data Preferences -->";

// ---- fixed-column fields

std::string i_field(int v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*d", width, v);
  std::string s(buf);
  if (static_cast<int>(s.size()) > width) s.assign(static_cast<std::size_t>(width), '*');
  return s;
}
std::string l_field(bool v) { return v ? "  T" : "  F"; }

// A line being read field by field; a field past the line's end or one that
// is no number fails, and the failing line fills no field after it.
class Columns {
 public:
  explicit Columns(std::string_view line) : line_(line) {}
  bool integer(int width, int& out) {
    if (!ok_) return false;
    if (pos_ >= line_.size()) return fail();
    const std::string_view f = line_.substr(pos_, static_cast<std::size_t>(width));
    pos_ += static_cast<std::size_t>(width);
    std::string digits;
    for (char c : f)
      if (c != ' ') digits.push_back(c);
    if (digits.empty()) {
      out = 0;
      return true;
    }
    std::size_t used = 0;
    long v = 0;
    try {
      v = std::stol(digits, &used);
    } catch (...) {
      return fail();
    }
    if (used != digits.size() || v < INT32_MIN || v > INT32_MAX) return fail();
    out = static_cast<int>(v);
    return true;
  }
  bool logical(bool& out) {
    if (!ok_) return false;
    if (pos_ >= line_.size()) return fail();
    std::string_view f = line_.substr(pos_, 3);
    pos_ += 3;
    std::size_t i = f.find_first_not_of(' ');
    if (i == std::string_view::npos) {
      out = false;
      return true;
    }
    if (f[i] == '.') ++i;
    if (i >= f.size()) return fail();
    const char c = f[i];
    if (c == 'T' || c == 't') out = true;
    else if (c == 'F' || c == 'f') out = false;
    else return fail();
    return true;
  }
  bool ok() const { return ok_; }

 private:
  bool fail() {
    ok_ = false;
    return false;
  }
  std::string_view line_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

class Line_Reader {
 public:
  explicit Line_Reader(std::istream& in) : in_(in) {}
  bool next(std::string& line) {
    if (back_) {
      back_ = false;
      line = last_;
      return true;
    }
    if (!std::getline(in_, last_)) return false;
    if (!last_.empty() && last_.back() == '\r') last_.pop_back();
    // A carriage return inside a line (a file that passed through another
    // system) is read as a blank: kept, it could end a full fixed-width text
    // field, and the line written from that field would read back one
    // column short.
    for (char& c : last_)
      if (c == '\r') c = ' ';
    ++number_;
    line = last_;
    return true;
  }
  void put_back() { back_ = true; }
  int number() const { return back_ ? number_ - 1 : number_; }
  // The number of the line a failing read wanted.
  int wanted() const { return number_ + 1; }

 private:
  std::istream& in_;
  std::string last_;
  bool back_ = false;
  int number_ = 0;
};

void put_text(std::string& out, std::string_view s) {
  out.append(s);
  out.push_back('\n');
}

}  // namespace

Preferences_Type& Preferences() { return g_prefs; }

void Set_Startup_Preferences(Os_Code os) {
  Preferences_Type& p = g_prefs;
  p.Main_Width = 800;
  p.Main_Height = 500;
  p.Main_Background_Colour = rgb(130, 200, 130);
  p.Main_Text_Colour = rgb(0, 0, 255);
  p.Main_Window_Flag = true;
  const auto suite = platform::os::get_env("ZENTHROP");
  p.Suite_Path = (suite && platform::os::directory_exists(*suite)) ? std::string_view(*suite) : std::string_view();
  switch (os) {
    case Os_Code::Windows:
      p.Text_Editor = "notepad.exe";
      p.Web_Navigator = "C:\\Program Files\\Internet Explorer\\iexplore.exe";
      p.Pdf_Reader = "";
      p.Compression_Program = "7zFM";
      p.Refinement_Program = "wzt2k.exe";
      p.Console_Prefix = "cmd /t:0e /c";
      break;
    case Os_Code::Linux:
      p.Text_Editor = "gedit";
      p.Web_Navigator = "firefox";
      p.Pdf_Reader = "acroread";
      p.Compression_Program = "gzip -d -f";  // unpacks the .Z copy in place
      p.Refinement_Program = "wzt2k";
      p.Console_Prefix = "xterm -e";
      break;
    case Os_Code::Mac:
      p.Text_Editor = "bbedit";
      p.Web_Navigator = "open -a firefox";
      p.Pdf_Reader = "open -a acroread";
      p.Compression_Program = "";
      p.Refinement_Program = "wzt2k";
      p.Console_Prefix = "xterm -e";
      break;
  }
  p.Cif_Viewer = "";
  p.Ps_Viewer = "";
}

void Set_Default_Preferences() {
  Preferences_Type& p = g_prefs;
  p.Always_Save_Context = false;
  p.Use_Internal_Editor = true;
  const std::array<int, 6> base{rgb(255, 0, 0), rgb(0, 0, 255), rgb(255, 255, 0),
                                rgb(0, 255, 0), rgb(255, 0, 255), rgb(0, 255, 255)};
  for (std::size_t k = 0; k < p.Curve_Styles.size(); ++k) {
    Curve_Style_Type c;
    c.Line_Colour = c.Marker_Colour = base[k % 6];
    p.Curve_Styles[k] = c;
  }
  p.Single_Title = "";
  p.Multi_Title = "Plot multi file";
  p.Graph_Background_Colour = rgb(150, 200, 150);
  p.Graph_Foreground_Colour = rgb(235, 235, 235);
  p.Title_Text = {rgb(128, 0, 64), 3, 1, 1, 20};
  p.Label_X_Text = {rgb(0, 64, 128), 3, 1, 1, 15};
  p.Label_Y_Text = {rgb(0, 64, 128), 7, 1, 1, 15};
  p.Legend_Text = {0, 3, 1, 1, 10};
  p.Scale_X_Text = {0, 0, 1, 1, 12};
  p.Scale_Y_Text = {0, 0, 1, 1, 12};
  p.Ycalc_Style = {rgb(0, 0, 0), 0, 1, 2, 5};
  p.Ydif_Style = {rgb(0, 0, 255), 0, 1, 2, 5};
  p.Reflection_Colour = rgb(0, 128, 0);
  p.Reflection_Pitch = 1;
  p.Live_Reflections = false;
  p.Excluded_Colour = rgb(192, 192, 192);
  p.Show_Excluded = true;
  p.Ignore_Excluded_At_Sides = false;
  p.Excluded_Match_Foreground = true;
  p.Hide_Negative_Values = true;
  p.Contour_Title = "Plot 2D contour multi file";
  p.Contour_Colours = {rgb(214, 214, 214), rgb(255, 255, 202), rgb(50, 50, 235), rgb(235, 50, 50)};
  p.Contour_Type = 1;
  p.Contour_Granularity = 20;
  p.Contour_Levels = 30;
  p.Custom_Level_Colours = {rgb(0, 0, 191),    rgb(0, 0, 251),    rgb(23, 23, 255),  rgb(62, 62, 255),
                            rgb(31, 131, 184), rgb(78, 176, 214), rgb(128, 128, 255), rgb(3, 222, 222),
                            rgb(103, 254, 213), rgb(10, 245, 169), rgb(10, 245, 128), rgb(16, 248, 33),
                            rgb(135, 222, 18), rgb(199, 247, 53), rgb(234, 234, 0),  rgb(255, 255, 0),
                            rgb(255, 62, 62),  rgb(255, 60, 60),  rgb(255, 0, 0),    rgb(223, 0, 0)};
  p.Graph3D_Title = "Plot 3D multi file";
  p.Graph3D_Background_Colour = rgb(220, 200, 253);
  p.Surface_Title = "Plot 3D surface multi file";
  p.Surface_Colours = {rgb(193, 193, 132), rgb(198, 255, 198), rgb(128, 0, 0), rgb(255, 255, 0)};
  p.Surface_Type = 1;
  p.Qv_Background_Colour = rgb(164, 202, 246);
  p.Qv_Foreground_Colour = rgb(255, 255, 255);
  p.Qv_Show_Excluded = true;
  p.Qv_Excluded_Colour = rgb(192, 192, 192);
}

std::string Preferences_File_Name(std::string_view version) {
  std::string before = "0", after;
  const std::size_t dot = version.find('.');
  const std::string_view head = version.substr(0, dot);
  if (!head.empty() && head.back() >= '0' && head.back() <= '9') before = std::string(1, head.back());
  if (dot != std::string_view::npos) {
    for (char c : version.substr(dot + 1)) {
      if (c < '0' || c > '9' || after.size() == 2) break;
      after.push_back(c);
    }
  }
  while (after.size() < 2) after.push_back('0');
  return "vlmar" + before + after + ".set";
}

std::string Preferences_File_Path(bool create_folder) {
  const std::string home = platform::os::get_env("HOME").value_or(".");
  const std::string folder = home + "/.zts";
  if (create_folder && !platform::os::directory_exists(folder)) platform::os::make_directory(folder);
  return folder + "/" + Preferences_File_Name(tavelox::kSuiteVersion);
}

std::string Preferences_File_Text() {
  const Preferences_Type& p = g_prefs;
  std::string o;
  auto line = [&](std::string_view s) { put_text(o, s); };
  auto ints = [&](std::initializer_list<int> v, std::initializer_list<bool> l = {}) {
    std::string s;
    for (int x : v) s += i_field(x, 10);
    for (bool b : l) s += l_field(b);
    line(s);
  };
  line("<<<<< Preferences setting file (do not edit and modify) >>>>>");
  line("vellumar " + std::string(tavelox::kSuiteVersion));
  line("<-- Main window Preferences -->");
  line(i_field(p.Main_Width, 5) + i_field(p.Main_Height, 5) + i_field(p.Main_Background_Colour, 10) +
       i_field(p.Main_Text_Colour, 10) + l_field(p.Main_Window_Flag));
  line("<-- Environment Preferences -->");
  line(l_field(p.Always_Save_Context) + l_field(p.Use_Internal_Editor));
  line(p.Suite_Path.trimmed());
  for (const auto* t : {&p.Text_Editor, &p.Web_Navigator, &p.Pdf_Reader, &p.Cif_Viewer, &p.Ps_Viewer,
                        &p.Compression_Program})
    line(t->view());
  line(p.Refinement_Program.trimmed());
  line(p.Console_Prefix.trimmed());
  line(kProfileTitle);
  for (const Curve_Style_Type& c : p.Curve_Styles)
    ints({c.Line_Colour, c.Line_Style, c.Line_Pitch, c.Marker_Colour, c.Marker_Type, c.Marker_Size}, {c.Match_Colour});
  line("<-- Graph 2D Preferences -->");
  line(p.Single_Title.view());
  line(p.Multi_Title.view());
  ints({p.Graph_Background_Colour, p.Graph_Foreground_Colour, p.Excluded_Colour}, {p.Show_Excluded});
  for (const Text_Style_Type* t : {&p.Title_Text, &p.Label_X_Text, &p.Label_Y_Text}) ints({t->Colour, t->Position, t->Font, t->Style, t->Size});
  ints({p.Legend_Text.Position, p.Legend_Text.Font, p.Legend_Text.Style, p.Legend_Text.Size});
  for (const Text_Style_Type* t : {&p.Scale_X_Text, &p.Scale_Y_Text}) ints({t->Colour, t->Position, t->Font, t->Style, t->Size});
  line("<-- Preferences Profile PRF-->");
  for (const Prf_Curve_Style_Type* c : {&p.Ycalc_Style, &p.Ydif_Style})
    ints({c->Colour, c->Line_Style, c->Line_Pitch, c->Marker_Type, c->Marker_Size});
  ints({p.Reflection_Colour, p.Reflection_Pitch}, {p.Live_Reflections});
  ints({p.Excluded_Colour}, {p.Show_Excluded, p.Ignore_Excluded_At_Sides, p.Excluded_Match_Foreground, p.Hide_Negative_Values});
  line("<-- Graph 2D Contour Preferences -->");
  line(p.Contour_Title.view());
  ints({p.Contour_Colours[0], p.Contour_Colours[1], p.Contour_Colours[2], p.Contour_Colours[3]});
  ints({p.Contour_Type, p.Contour_Granularity, p.Contour_Levels});
  {
    std::string s;
    for (int c : p.Custom_Level_Colours) s += i_field(c, 10);
    line(s);
  }
  line("<-- Graph 3D Preferences -->");
  line(p.Graph3D_Title.view());
  ints({p.Graph3D_Background_Colour});
  line("<-- Graph 3D Surface Preferences -->");
  line(p.Surface_Title.view());
  ints({p.Surface_Colours[0], p.Surface_Colours[1], p.Surface_Colours[2], p.Surface_Colours[3]});
  ints({p.Surface_Type});
  line("<-- QuickView PRF Preferences -->");
  ints({p.Qv_Background_Colour, p.Qv_Foreground_Colour});
  line(l_field(p.Qv_Show_Excluded));
  ints({p.Qv_Excluded_Colour});
  return o;
}

void Write_Preferences_File_To(std::string_view path, int& status, std::string& message) {
  status = -1;
  message.clear();
  if (!platform::os::write_file_whole(path, Preferences_File_Text())) {
    message = "Unable to write setting file";
    return;
  }
  status = 0;
}

void Write_Preferences_File(int& status, std::string& message, std::string_view /*mode*/) {
  Write_Preferences_File_To(Preferences_File_Path(true), status, message);
}

void Read_Preferences_File(std::string_view path, int& status, std::string& message) {
  status = -1;
  message.clear();
  std::ifstream in{std::string(path)};
  if (!in) {
    message = "Unable to read setting file";
    return;
  }
  Preferences_Type& p = g_prefs;
  Line_Reader r(in);
  std::string s;
  int failed_line = 0;
  auto fail = [&](const char* text) {
    message = std::string(text) + " (file " + std::string(path) + ", line " + std::to_string(failed_line) + ")";
  };
  // A line that must be there; false (and its number noted) at the end.
  auto need = [&]() {
    if (r.next(s)) return true;
    failed_line = r.wanted();
    return false;
  };
  auto text_line = [&](const char* err) {
    if (need()) return true;
    fail(err);
    return false;
  };
  // An unchecked line: what it cannot fill keeps its value.
  auto soft = [&]() -> bool { return r.next(s); };

  if (!text_line("Error reading line 1 of header") || !text_line("Error reading line 2 of header") ||
      !text_line("Error reading line 1 of main window preferences values"))
    return;
  {
    if (!need()) return fail("Error reading main window preferences values");
    Columns c(s);
    c.integer(5, p.Main_Width) && c.integer(5, p.Main_Height) && c.integer(10, p.Main_Background_Colour) &&
        c.integer(10, p.Main_Text_Colour) && c.logical(p.Main_Window_Flag);
    if (!c.ok()) {
      failed_line = r.number();
      return fail("Error reading main window preferences values");
    }
  }
  if (!text_line("Error reading title section environment")) return;
  if (soft()) {
    Columns c(s);
    c.logical(p.Always_Save_Context) && c.logical(p.Use_Internal_Editor);
  }
  if (soft()) p.Suite_Path = tx::trim_right(s);
  for (auto* t : {&p.Text_Editor, &p.Web_Navigator, &p.Pdf_Reader, &p.Cif_Viewer, &p.Ps_Viewer}) {
    if (soft()) *t = s;
  }
  if (!need()) return fail("Error reading enviroment preferences values");
  p.Compression_Program = s;
  // Lines 14 and 15 may be missing (the older layout): the profile-data title
  // line tells where they end, whatever the program and prefix hold.
  if (!need()) return fail("Error reading enviroment preferences values");
  if (tx::trim_right(s) != kProfileTitle) {
    p.Refinement_Program = tx::trim_right(s);
    if (!need()) return fail("Error reading enviroment preferences values");
    if (tx::trim_right(s) != kProfileTitle) {
      p.Console_Prefix = tx::trim_right(s);
    } else {
      r.put_back();
    }
  } else {
    r.put_back();
  }
  if (!text_line("Error reading title section profiles data")) return;
  for (Curve_Style_Type& cs : p.Curve_Styles) {
    if (!need()) return fail("Error reading setting of profiles data");
    Columns c(s);
    c.integer(10, cs.Line_Colour) && c.integer(10, cs.Line_Style) && c.integer(10, cs.Line_Pitch) &&
        c.integer(10, cs.Marker_Colour) && c.integer(10, cs.Marker_Type) && c.integer(10, cs.Marker_Size) &&
        c.logical(cs.Match_Colour);
    if (!c.ok()) {
      failed_line = r.number();
      return fail("Error reading setting of profiles data");
    }
  }
  if (!text_line("Error reading title section graphic 2D")) return;
  if (soft()) p.Single_Title = s;
  if (soft()) p.Multi_Title = s;
  if (soft()) {
    Columns c(s);
    c.integer(10, p.Graph_Background_Colour) && c.integer(10, p.Graph_Foreground_Colour) &&
        c.integer(10, p.Excluded_Colour) && c.logical(p.Show_Excluded);
  }
  auto text_style = [](Columns& c, Text_Style_Type& t, bool colour) {
    return (!colour || c.integer(10, t.Colour)) && c.integer(10, t.Position) && c.integer(10, t.Font) &&
           c.integer(10, t.Style) && c.integer(10, t.Size);
  };
  for (Text_Style_Type* t : {&p.Title_Text, &p.Label_X_Text, &p.Label_Y_Text}) {
    if (soft()) {
      Columns c(s);
      text_style(c, *t, true);
    }
  }
  if (soft()) {
    Columns c(s);
    text_style(c, p.Legend_Text, false);
  }
  if (soft()) {
    Columns c(s);
    text_style(c, p.Scale_X_Text, true);
  }
  {
    if (!need()) return fail("Error reading graphic 2D preferences values");
    Columns c(s);
    if (!text_style(c, p.Scale_Y_Text, true)) {
      failed_line = r.number();
      return fail("Error reading graphic 2D preferences values");
    }
  }
  soft();  // PRF title
  auto prf_style = [](Columns& c, Prf_Curve_Style_Type& t) {
    return c.integer(10, t.Colour) && c.integer(10, t.Line_Style) && c.integer(10, t.Line_Pitch) &&
           c.integer(10, t.Marker_Type) && c.integer(10, t.Marker_Size);
  };
  for (Prf_Curve_Style_Type* t : {&p.Ycalc_Style, &p.Ydif_Style}) {
    if (soft()) {
      Columns c(s);
      prf_style(c, *t);
    }
  }
  if (soft()) {
    Columns c(s);
    c.integer(10, p.Reflection_Colour) && c.integer(10, p.Reflection_Pitch) && c.logical(p.Live_Reflections);
  }
  {
    if (!need()) return fail("Error reading PRF preferences values");
    Columns c(s);
    c.integer(10, p.Excluded_Colour) && c.logical(p.Show_Excluded) && c.logical(p.Ignore_Excluded_At_Sides) &&
        c.logical(p.Excluded_Match_Foreground) && c.logical(p.Hide_Negative_Values);
    if (!c.ok()) {
      failed_line = r.number();
      return fail("Error reading PRF preferences values");
    }
  }
  soft();  // contour title line
  if (soft()) p.Contour_Title = s;
  if (soft()) {
    Columns c(s);
    for (int& v : p.Contour_Colours)
      if (!c.integer(10, v)) break;
  }
  if (soft()) {
    Columns c(s);
    c.integer(10, p.Contour_Type) && c.integer(10, p.Contour_Granularity) && c.integer(10, p.Contour_Levels);
  }
  {
    if (!need()) return fail("Error reading graphic 2D contour preferences values");
    Columns c(s);
    for (int& v : p.Custom_Level_Colours)
      if (!c.integer(10, v)) break;
    if (!c.ok()) {
      failed_line = r.number();
      return fail("Error reading graphic 2D contour preferences values");
    }
  }
  soft();
  if (soft()) p.Graph3D_Title = s;
  {
    if (!need()) return fail("Error reading graphic 3D preferences values");
    Columns c(s);
    if (!c.integer(10, p.Graph3D_Background_Colour)) {
      failed_line = r.number();
      return fail("Error reading graphic 3D preferences values");
    }
  }
  soft();
  if (soft()) p.Surface_Title = s;
  if (soft()) {
    Columns c(s);
    for (int& v : p.Surface_Colours)
      if (!c.integer(10, v)) break;
  }
  {
    if (!need()) return fail("Error reading graphic 3D Surface preferences values");
    Columns c(s);
    if (!c.integer(10, p.Surface_Type)) {
      failed_line = r.number();
      return fail("Error reading graphic 3D Surface preferences values");
    }
  }
  soft();
  if (soft()) {
    Columns c(s);
    c.integer(10, p.Qv_Background_Colour) && c.integer(10, p.Qv_Foreground_Colour);
  }
  if (soft()) {
    Columns c(s);
    c.logical(p.Qv_Show_Excluded);
  }
  {
    if (!need()) return fail("Error reading QuickView preferences values");
    Columns c(s);
    if (!c.integer(10, p.Qv_Excluded_Colour)) {
      failed_line = r.number();
      return fail("Error reading QuickView preferences values");
    }
  }
  status = 0;
}

std::string Load_Startup_Preferences() {
  Set_Default_Preferences();
  const std::string path = Preferences_File_Path(false);
  if (!platform::os::file_exists(path)) {
    return "WARNING: No preferences file.\rDefault preferences will be used\rGo to <Options> menu, click on "
           "<Preferences>\rand then on <Save global preferences>";
  }
  int status = -1;
  std::string message;
  Read_Preferences_File(path, status, message);
  if (status != 0) {
    Set_Default_Preferences();
    return "ERROR: loading preferences file.\r" + message + "\rDefault preferences will be used";
  }
  return {};
}

void Apply_Graph_Preferences() {
  const Preferences_Type& p = g_prefs;
  views::Graph_Preferences& g = views::Graph_Prefs();
  for (std::size_t k = 0; k < p.Curve_Styles.size(); ++k) {
    const Curve_Style_Type& c = p.Curve_Styles[k];
    g.Profile_Style[k] = {c.Line_Colour, c.Line_Style, c.Line_Pitch,
                          c.Match_Colour ? c.Line_Colour : c.Marker_Colour, c.Marker_Type, c.Marker_Size, c.Match_Colour};
  }
  g.Background = p.Graph_Background_Colour;
  g.Foreground = p.Graph_Foreground_Colour;
  g.Single_Title = p.Single_Title.view();
  g.Multi_Title = p.Multi_Title.view();
  auto text = [](const Text_Style_Type& t) { return views::Text_Setting{t.Colour, t.Position, t.Font, t.Style, t.Size}; };
  g.Title = text(p.Title_Text);
  g.X_Title = text(p.Label_X_Text);
  g.Y_Title = text(p.Label_Y_Text);
  g.Legend = text(p.Legend_Text);
  g.X_Scale = text(p.Scale_X_Text);
  g.Y_Scale = text(p.Scale_Y_Text);
  auto curve = [](const Prf_Curve_Style_Type& c) {
    return views::Curve_Style{c.Colour, c.Line_Style, c.Line_Pitch, c.Colour, c.Marker_Type, c.Marker_Size, true};
  };
  g.Calc = curve(p.Ycalc_Style);
  g.Diff = curve(p.Ydif_Style);
  g.Tick_Colour = p.Reflection_Colour;
  g.Tick_Width = p.Reflection_Pitch;
  g.Excl_Colour = p.Excluded_Match_Foreground ? p.Graph_Foreground_Colour : p.Excluded_Colour;
  g.Show_Excluded = p.Show_Excluded;
  g.Hide_Below_Zero = p.Hide_Negative_Values;
  g.Cut_X_By_Excluded = p.Ignore_Excluded_At_Sides;
  Apply_Multi_Preferences();
}

bool Start_Outside_Command(std::string_view command, std::span<const std::string> extra, std::string& message) {
  message.clear();
  std::vector<std::string> argv = platform::os::split_command_words(command);
  if (argv.empty() || argv.front().empty()) {
    message = "No program is set for this command: see Options > Preferences";
    return false;
  }
  argv.insert(argv.end(), extra.begin(), extra.end());
  const platform::os::StartResult r = platform::os::start_program(argv);
  if (!r.started) {
    message = "Unable to start the program \"" + argv.front() + "\"" +
              (r.error == ENOENT ? ": no such program" : "");
    return false;
  }
  return true;
}

void Reset_Preferences() {
  g_prefs = Preferences_Type{};
  Set_Startup_Preferences(Os_Code::Linux);
  Set_Default_Preferences();
}

}  // namespace plot::shell
