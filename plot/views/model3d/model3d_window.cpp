// The 3-D model window: its loop, commands, dialogs, saving and printing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_file.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_export.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/model3d/model3d.h"
#include "plot/views/model3d/model3d_window.h"
#include "plot/views/views_dialogs.h"
#include "plot/views/views_state.h"
#include "plot/views/views_temp_files.h"

namespace plot::views::model3d {

namespace ui = platform::ui;

namespace {

// Runs the model window as a blocking message loop that turns menu commands, mouse, timer and
// resize events into changes of the shared model state, followed by a redraw. Changes to the
// geometry or material also rebuild the global object from a new mesh, while a change of view just
// draws it again. The drawing context comes from a hook or from an offscreen fallback and lives as
// long as the window. The light and observer dialogs run their own nested loops and pass a close
// request of the main window back through a global flag.
Model3D_Hooks g_hooks;
// Owned here and used when the hook gives no context.
std::unique_ptr<gl::OffscreenContext> g_offscreen;
// Not owned: it points to the hook's context or to g_offscreen, and is null while no window is
// open.
gl::Context* g_context = nullptr;
// Kept after the window closes, so Model3D_Object still returns the last model.
gl::Model3d g_object;
// The present drawing size, used to convert mouse positions and as the size of the printed page.
int g_width = 800, g_height = 600;
// A close request of the main window seen by one of the window's loops.
bool g_main_close = false;
// The suite's web site.
constexpr std::string_view kWebSite = "https://zenthrop.example.org/";

ui::MenuItem entry(int command, std::string text) {
  ui::MenuItem m;
  m.command = command;
  m.text = std::move(text);
  return m;
}

void error_box(std::string_view text) { tavelox::messages::Error_Stop_Message(text); }

// The object holds its own copy of geometry and colours, so this must run after the scale, the
// filter or the material colour changes and before the next frame.
void rebuild() { Model3D_To_Object(Build_Model3D_Mesh(), g_object); }

void check_method(int method) {
  // Relies on the six render commands being numbered consecutively from kCmdWireframe.
  for (int k = 0; k < 6; ++k) ui::WMenuSetState(kCmdWireframe + k, ui::MenuState::Checked, k == method);
}

std::string f82(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%8.2f", v);
  std::string s(buf);
  // 1 gives "    1.00"; 123456.789 needs nine characters and comes out as eight asterisks.
  return s.size() > 8 ? std::string(8, '*') : s;
}

bool scale_dialog() {
  // Index 0 is the scale dialog and index 1 the info dialog, in the order Model3D_Dialogs returns
  // them.
  const std::vector<ui::DialogResource> dialogs = Model3D_Dialogs();
  ui::Dialog d(dialogs[0]);
  Model3D_State& s = Model3D();
  d.put_string(1308, f82(s.scale_x));
  d.put_string(1309, f82(s.scale_y));
  d.put_string(1310, f82(s.scale_z));
  if (ui::backend().show_dialog(d) != ui::kButtonOk) return false;
  float v[3] = {0, 0, 0};
  // The three fields are numbered consecutively from 1308 in the order x, y, z.
  for (int k = 0; k < 3; ++k) {
    const std::string t = d.get_string(1308 + k).value_or("");
    char* end = nullptr;
    v[k] = std::strtof(t.c_str(), &end);
    while (end != nullptr && *end == ' ') ++end;
    // Blank text or anything left after the number, such as "2x", becomes -1, which lies outside
    // the accepted range and makes Model3D_Set_Scale refuse the whole set.
    if (t.find_first_not_of(' ') == std::string::npos || end == nullptr || *end != '\0') v[k] = -1;
  }
  if (!Model3D_Set_Scale(v[0], v[1], v[2])) {
    error_box("Invalid value. Try again.");
    return false;
  }
  return true;
}

void info_dialog() {
  const std::vector<ui::DialogResource> dialogs = Model3D_Dialogs();
  ui::Dialog d(dialogs[1]);
  d.put_integer(1246, g_object.vertex_count());
  d.put_integer(1261, g_object.facet_count());
  // These two follow from the matrix size alone: 20 by 6 samples give 360 and 1080.
  d.put_integer(1312, 3 * Model3D().nx * Model3D().ny);
  d.put_integer(1313, 9 * Model3D().nx * Model3D().ny);
  ui::backend().show_dialog(d);
}

void start_browser() {
  const std::string browser = g_hooks.web_browser != nullptr ? g_hooks.web_browser() : std::string();
  // The preference may hold options after the program name; each word becomes an argument of its
  // own, and the site is added last.
  std::vector<std::string> argv = platform::os::split_command_words(browser);
  if (argv.empty()) {
    error_box("No web browser is set in the preferences");
    return;
  }
  argv.emplace_back(kWebSite);
  const platform::os::StartResult r = platform::os::start_program(argv);
  // This reports a failed start; the window does not wait for the browser to end.
  if (!r.started) error_box("The web browser " + argv.front() + " could not be started");
}

}  // namespace

void Set_Model3D_Hooks(const Model3D_Hooks& hooks) noexcept { g_hooks = hooks; }

const gl::Model3d& Model3D_Object() { return g_object; }

ui::MenuResource Model3D_Menu() {
  ui::MenuResource m;
  m.id = kModelMenu;
  ui::MenuItem file = entry(0, "File");
  file.items = {entry(kCmdSaveAs, "Save as..."), entry(kCmdSaveW3d, "Save as W3D file"),
                entry(kCmdPrint, "Print...(low quality)"), ui::MenuItem{}, entry(kCmdExit, "Exit 3D OpenGL Model")};
  ui::MenuItem render = entry(0, "Render");
  // The position in this list is the render method: kCmdWireframe + 3 selects method 3, flat
  // shading. Entries must keep this order.
  render.items = {entry(kCmdWireframe, "Wireframe"), entry(kCmdWireframe + 1, "Wireframe / Hidden lines"),
                  entry(kCmdWireframe + 2, "Solid / unlit"), entry(kCmdWireframe + 3, "Lit / Flat shading"),
                  entry(kCmdWireframe + 4, "Lit / Gouraud shading"), entry(kCmdWireframe + 5, "Lit / Phong shading")};
  ui::MenuItem options = entry(0, "Options");
  options.items = {entry(kCmdLight, "Light position"),       entry(kCmdView, "View position"),
                   entry(kCmdScale, "Scale factor"),          entry(kCmdLowPass, "LowPass Filter"),
                   entry(kCmdMaterialColour, "Color of model material"), entry(kCmdEdgeColour, "Color of edge lines")};
  ui::MenuItem spin = entry(0, "Animation");
  spin.items = {entry(kCmdHigh, "High"), entry(kCmdMedium, "Medium"), entry(kCmdLow, "Low"), ui::MenuItem{},
                entry(kCmdClockwise, "Clockwise"), entry(kCmdAntiClockwise, "Anti Clockwise"), ui::MenuItem{},
                entry(kCmdStop, "Stop")};
  ui::MenuItem help = entry(0, "Help");
  help.items = {entry(kCmdWebSite, "Vellumar Web Site"), entry(kCmdInfo, "Info model"), entry(kCmdAbout, "About...")};
  m.items = {file, render, options, spin, help};
  return m;
}

std::vector<ui::DialogResource> Model3D_Dialogs() {
  auto text = [](int n, std::string caption) {
    ui::ControlResource c;
    c.number = n;
    c.kind = ui::ControlKind::Text;
    c.caption = std::move(caption);
    return c;
  };
  auto integer = [](int n, std::string caption) {
    ui::ControlResource c;
    c.number = n;
    c.kind = ui::ControlKind::Integer;
    c.caption = std::move(caption);
    // Disabled, so the counts can be read but not edited.
    c.enabled = false;
    return c;
  };
  auto button = [](int n, std::string caption) {
    ui::ControlResource c;
    c.number = n;
    c.kind = ui::ControlKind::PushButton;
    c.caption = std::move(caption);
    return c;
  };
  ui::DialogResource scale{kDialogScale, "Scaling model 3D",
                           {text(1308, "X Axis (Right/Left)"), text(1309, "Y Axis (Up/Down)"),
                            text(1310, "Z Axis (Front/Back)"), button(ui::kButtonOk, "OK"),
                            button(ui::kButtonCancel, "Cancel")}};
  ui::DialogResource info{kDialogInfo, "Info model",
                          {integer(1246, "Vertices :"), integer(1261, "Facets :"), integer(1312, "Max. Vertices :"),
                           integer(1313, "Max. Facets :"), button(ui::kButtonOk, "OK")}};
  // The callers pick the dialogs by position, so this order must be kept.
  return {scale, info};
}

std::vector<ui::DialogResource> Model3D_Modeless_Dialogs() {
  auto control = [](int n, ui::ControlKind kind, std::string caption) {
    ui::ControlResource c;
    c.number = n;
    c.kind = kind;
    c.caption = std::move(caption);
    return c;
  };
  ui::DialogResource light{kDialogLight, "Corvellan 3D Light Control",
                           {control(1250, ui::ControlKind::Label, "Ang. Elevation"),
                            control(1251, ui::ControlKind::Label, "Ang. Rotation"),
                            control(1257, ui::ControlKind::PushButton, "Close Light Control"),
                            control(ui::kButtonCancel, ui::ControlKind::PushButton, "Cancel")}};
  ui::DialogResource view{kDialogView, "Corvellan 3D Obs. Control",
                          {control(1252, ui::ControlKind::Label, "Ang. Rotation"),
                           control(1253, ui::ControlKind::Label, "Distance"),
                           control(1254, ui::ControlKind::Label, "Ang. Elevation"),
                           control(1257, ui::ControlKind::PushButton, "Close Obs. Control"),
                           control(ui::kButtonCancel, ui::ControlKind::PushButton, "Cancel")}};
  // Each track bar beside its label (the labels came first, then all bars).
  light.controls[0].beside = 1258;
  // The indices follow the order of the labels in the lists above, so inserting a control before a
  // label shifts its track bar to another one.
  light.controls[1].beside = 1259;
  view.controls[0].beside = 1265;
  view.controls[1].beside = 1262;
  view.controls[2].beside = 1263;
  return {light, view};
}

namespace {

std::string trimmed_f82(double v) {
  std::string s = f82(v);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Just the padding on the right is removed; f82 pads on the left, and that stays.
  return s;
}

// A part of the frame's status bar: 5 names the window, 3 and 4 hold the
// observer's rotation and elevation.
void status_part(int part, const std::string& text) {
  if (g_hooks.status_part != nullptr) {
    g_hooks.status_part(part, text);
  } else {
    // Without the hook the part number is dropped and each text replaces the one before.
    ui::set_status_text(text);
  }
}

constexpr gfx::Colour kLightDisc = gfx::rgb(255, 220, 0);
constexpr gfx::Colour kObserverDisc = gfx::rgb(0, 120, 255);

void circle(gfx::Canvas& c, double cx, double cy, double r) {
  // Seventy-two corners, one every 5 degrees.
  std::array<double, 72> xs{}, ys{};
  for (std::size_t k = 0; k < xs.size(); ++k) {
    const double t = 2.0 * 3.14159265358979323846 * static_cast<double>(k) / static_cast<double>(xs.size());
    xs[k] = cx + r * std::cos(t);
    ys[k] = cy + r * std::sin(t);
  }
  c.polygon(xs, ys);
}

// The dialog's picture shown through a PNG file of its own in a folder of
// the run (written under a temporary name and renamed); "" when the folder
// cannot be made.
std::string position_picture_file(bool view) {
  const int picture = view ? kViewPicture : kLightPicture;
  const std::string folder = views::Program_Temp_Folder("vellumar-model");
  if (!views::Make_Program_Temp_Folder(folder)) return {};
  // The picture number in the name keeps the light's and the observer's files apart.
  return folder + "/position-" + std::to_string(picture) + ".png";
}

void show_position_picture(bool view) {
  const int picture = view ? kViewPicture : kLightPicture;
  const std::string path = position_picture_file(view);
  // A failure here is silent: the dialog keeps working with the picture it had.
  if (path.empty() || !gfx::write_png(Model3D_Position_Picture(view), path)) return;
  ui::WPictureLoad(picture, path);
}

// The light (view false) or the observer dialog's loop.
void position_dialog(bool view) {
  Model3D_State& s = Model3D();
  const int dialog = view ? kDialogView : kDialogLight;
  if (!ui::show_modeless_dialog(dialog)) return;
  // The fields take x, y and z in this order.
  const std::array<int, 3> fields = view ? std::array<int, 3>{1268, 1269, 1270} : std::array<int, 3>{1271, 1272, 1293};
  for (int f : fields) ui::WTextCreate(dialog, f, 20);
  ui::WPictureCreate(dialog, view ? kViewPicture : kLightPicture);
  if (view) {
    // The bars work in whole units, so a fraction is cut when the dialog opens: an elevation of
    // 22.5 sets the bar at 22. The state keeps its fraction until that bar is moved.
    ui::WTrackBarCreate(dialog, 1265, -180, 180, static_cast<int>(s.view_azimuth));
    ui::WTrackBarCreate(dialog, 1262, 2, 30, static_cast<int>(s.view_distance));
    ui::WTrackBarCreate(dialog, 1263, -90, 90, static_cast<int>(s.view_elevation));
  } else {
    ui::WTrackBarCreate(dialog, 1258, -90, 90, static_cast<int>(s.light_elevation));
    ui::WTrackBarCreate(dialog, 1259, -180, 180, static_cast<int>(s.light_azimuth));
  }
  // Shows the derived position and not the angles, so Update_Eye_And_Light has to run first after
  // a change.
  auto show = [&] {
    const gl::Vec3 p = view ? s.eye : s.light;
    ui::WTextPut(fields[0], trimmed_f82(p.x));
    ui::WTextPut(fields[1], trimmed_f82(p.y));
    ui::WTextPut(fields[2], trimmed_f82(p.z));
    if (view) {
      // The status parts belong to the observer; the light dialog leaves them alone.
      status_part(3, " Rotation : " + trimmed_f82(s.view_azimuth));
      status_part(4, " Elevation : " + trimmed_f82(s.view_elevation));
    }
    show_position_picture(view);
  };
  show();
  for (;;) {
    // This nested loop takes the messages the window's own loop would get. Timer ticks are passed
    // over, so a running spin stands still until the dialog closes.
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::CloseRequest) {
      // The request is used up here, so the flag carries it to Model3D_Main, which then ends its
      // own loop.
      if (m.window == ui::kMainWindow) g_main_close = true;
      break;
    }
    if (m.type == ui::kMessagePushButton && m.window == dialog && (m.value == ui::kButtonCancel || m.value == 1257)) break;
    if (m.type != ui::kMessageFieldChanged) continue;
    // A field that has no value is skipped without a redraw.
    const std::optional<int> v = ui::WGetValue(m.current);
    if (!v) continue;
    const float f = static_cast<float>(*v);
    if (view) {
      // The bar reaches 90 degrees, where the view would lose its orientation, so the value is
      // held just short of it as in dragging.
      if (m.current == 1263) s.view_elevation = std::clamp(f, -89.9f, 89.9f);
      else if (m.current == 1265) s.view_azimuth = f;
      else if (m.current == 1262) s.view_distance = f;
      else continue;
    } else {
      // The light needs no such limit, since it has a position but no up vector.
      if (m.current == 1258) s.light_elevation = f;
      else if (m.current == 1259) s.light_azimuth = f;
      else continue;
    }
    Update_Eye_And_Light();
    show();
    Model3D_Render();
  }
  ui::remove_widgets_of(dialog);
  ui::close_modeless_dialog(dialog);
  std::error_code ec;
  // The error code form keeps a file that is already gone from throwing.
  if (const std::string path = position_picture_file(view); !path.empty()) std::filesystem::remove(path, ec);
}

}  // namespace

gfx::Raster Model3D_Position_Picture(bool view) {
  const Model3D_State& s = Model3D();
  gfx::Raster r(300, 100, gfx::kWhite);
  gfx::Canvas c(r);
  // One unit per pixel: the left half shows the azimuth from above, the right half the elevation
  // from the side.
  c.set_units({0.0, 0.0, 300.0, 100.0});
  c.clear(gfx::kWhite);
  c.set_fill(gfx::FillStyle::Outline);
  c.set_colour(gfx::kBlack);
  c.rectangle(0.0, 0.0, 150.0, 99.0);
  c.rectangle(150.0, 0.0, 299.0, 99.0);
  c.set_char_size(0.025f, 0.1f);
  // From above: the circle, the axes, the model as a bar.
  circle(c, 75.0, 50.0, 40.0);
  c.line(20.0, 50.0, 130.0, 50.0);
  c.line(75.0, 5.0, 75.0, 95.0);
  c.text(135.0, 60.0, "+X");
  c.text(100.0, 10.0, "+Z");
  // From the side: the circle, the axes, the labels.
  circle(c, 225.0, 50.0, 40.0);
  c.line(170.0, 50.0, 280.0, 50.0);
  c.line(225.0, 5.0, 225.0, 95.0);
  c.text(205.0, 90.0, "+Y");
  c.text(205.0, 10.0, "-Y");
  c.set_fill(gfx::FillStyle::Solid);
  c.set_colour(s.material_colour);
  c.rectangle(60.0, 46.0, 90.0, 54.0);
  c.rectangle(210.0, 46.0, 240.0, 54.0);
  // Position_From_Angles takes the same angles in degrees, so picture and scene agree.
  const double azimuth = (view ? s.view_azimuth : s.light_azimuth) * 3.14159265358979323846 / 180.0;
  const double elevation = (view ? s.view_elevation : s.light_elevation) * 3.14159265358979323846 / 180.0;
  // Azimuth 0 puts the disc at (75, 10), on the +Z side. Azimuth -45 and elevation 22.5 give about
  // (46.7, 21.7) on the left and (262.0, 65.3) on the right.
  const double xs[2] = {75.0 + 40.0 * std::sin(azimuth), 225.0 + 40.0 * std::cos(elevation)};
  const double ys[2] = {50.0 - 40.0 * std::cos(azimuth), 50.0 + 40.0 * std::sin(elevation)};
  for (int k = 0; k < 2; ++k) {
    // The disc is filled first and outlined after, so that the black edge stays visible.
    c.set_fill(gfx::FillStyle::Solid);
    c.set_colour(view ? kObserverDisc : kLightDisc);
    circle(c, xs[k], ys[k], 5.0);
    c.set_fill(gfx::FillStyle::Outline);
    c.set_colour(gfx::kBlack);
    circle(c, xs[k], ys[k], 5.0);
  }
  return r;
}

void Model3D_Light_Dialog() { position_dialog(false); }
void Model3D_View_Dialog() { position_dialog(true); }

void Model3D_Render() {
  // Without a context the call does nothing, so handlers may ask for a redraw at any time.
  if (g_context == nullptr || !g_context->make_current()) return;
  // An on-screen canvas follows its window: the frame and the mouse take
  // its present size.
  if (g_context->width() > 0 && g_context->height() > 0) {
    // Updated before drawing, so the mouse conversion in the loop uses the size of the frame on
    // screen. A size of zero keeps the last good one.
    g_width = g_context->width();
    g_height = g_context->height();
  }
  Render_Model3D(g_object, g_width, g_height);
}

bool Model3D_Save(std::string& message) {
  message.clear();
  ui::WMessageBox(ui::kButtonsOk, ui::kIconInformation, 1,
                  "This option saves the model to the disk as a file with extension .w3d, a text file of its "
                  "materials, vertices and facets (format W3D 1).",
                  "Information");
  ui::FileSelector fs;
  fs.mode = ui::SelectorMode::Save;
  fs.filter = "W3D model files|*.w3d|";
  fs.title = "Save 3D model file";
  fs.initial_name = Model3D().model_file_name;
  const std::optional<std::string> chosen = ui::WSelectFile(fs);
  // Cancelling returns false with an empty message, which is how Model3D_Command tells it from a
  // failed write.
  if (!chosen || chosen->find_first_not_of(' ') == std::string::npos) return false;
  const std::string name = Model3D_File_Name(*chosen);
  // Remembered before writing, so the name is offered again even when the write fails.
  Model3D().model_file_name = name;
  // The mesh is built anew from the state, because the object is not in the form the file needs.
  return Save_W3D(Build_Model3D_Mesh(), name, message);
}

std::optional<gfx::Raster> Model3D_Print_Page(int width, int height, std::string* error) {
  // Draws the same object with the same view and light as the window, but on white. The result is
  // empty when drawing fails, with the reason left in error.
  std::optional<gfx::Raster> page = gl::render_view(width, height, [width, height](gl::Scene& scene) {
    const Model3D_State& st = Model3D();
    scene.set_render_method(gl::render_method(st.render_method).value_or(gl::RenderMethod::Gouraud));
    scene.set_background({1, 1, 1, 1});
    scene.set_viewpoint(st.eye, {0, 0, 0}, {0, 1, 0});
    gl::Light light;
    light.position = {static_cast<float>(st.light.x), static_cast<float>(st.light.y), static_cast<float>(st.light.z), 1};
    scene.set_light(0, light);
    scene.begin_frame(width, height);
    g_object.render(scene);
    scene.end_frame();
  }, error);
  if (!page) return page;
  // The stamp: the program's name and version in blue, right-justified at
  // 1 % of the width from the right and 2 % of the height above the bottom.
  gfx::Canvas c(*page);
  // The frame's units make the stamp's place a fraction of the page, independent of its size in
  // pixels.
  c.set_units({0.0, 0.0, static_cast<double>(Graph_Frame::Width), static_cast<double>(Graph_Frame::Height)});
  c.set_colour(gfx::rgb(0, 0, 255));
  c.set_char_size(0.006f, 0.015f);
  c.text(0.99 * Graph_Frame::Width, 0.02 * Graph_Frame::Height, Model3D_Stamp_Text(), gfx::Align::Right);
  return page;
}

std::string Model3D_Stamp_Text() { return "vellumar " + std::string(tavelox::kSuiteVersion); }

namespace {
// The kit's hard-copy options with the print file name (at most 250
// characters); false when cancelled. Without the dialog in the program's
// table the name stays as it is.
bool print_options(std::string& name) {
  // A missing or unloadable dialog counts as consent, and printing goes on with the name passed
  // in.
  if (ui::find_dialog(kDialogHardCopyOptions, "Model3D_Print") == nullptr) return true;
  if (!ui::WDialogLoad(kDialogHardCopyOptions)) return true;
  ui::WDialogPutString(kOptionsFile, name);
  const int button = ui::WDialogShow();
  // The text has to be read before the dialog is unloaded. An absent value becomes an empty name,
  // which Model3D_Print refuses.
  name = ui::WDialogGetString(kOptionsFile).value_or("").substr(0, 250);
  ui::WDialogUnload();
  return button == ui::kButtonOk;
}
}  // namespace

bool Model3D_Print(std::string_view os_code, std::string& message, std::string_view name) {
  message.clear();
  Model3D_State& s = Model3D();
  // The system is checked first and the name next, so neither refusal costs a drawing of the page.
  if (os_code != "LINU" && os_code != "MACO") {
    message = os_code == "WIND" ? "Printing to the system printer is not offered here"
                                : "Error detecting the Operating System";
    return false;
  }
  s.print_file_name = std::string(name);
  if (s.print_file_name.find_first_not_of(' ') == std::string::npos) {
    message = "Incorrect Filename ";
    return false;
  }
  std::string error;
  const std::optional<gfx::Raster> page = Model3D_Print_Page(g_width, g_height, &error);
  if (!page) {
    // The drawing code's own reason is preferred; the general sentence fills in when it gave none.
    message = error.empty() ? "The model could not be drawn for printing" : error;
    return false;
  }
  const gfx::WriteOutcome w = gfx::export_raster(gfx::PictureKind::PostScript, s.print_file_name, *page);
  if (!w.ok) message = w.message;
  return w.ok;
}

void Model3D_Command(int command, bool& closing) {
  // Set afresh for each command; kCmdExit alone turns it on in this function.
  closing = false;
  Model3D_State& s = Model3D();
  std::string message;
  // The offset from kCmdWireframe is stored directly as the render method. The object is
  // unchanged, so no rebuild is needed.
  if (command >= kCmdWireframe && command <= kCmdWireframe + 5) {
    s.render_method = command - kCmdWireframe;
    check_method(s.render_method);
    Model3D_Render();
    return;
  }
  switch (command) {
    case kCmdSaveAs:
      ui::WMessageBox(ui::kButtonsOk, ui::kIconInformation, 1,
                      "This option is not working presently, please use the W3D option. ", "Information");
      break;
    case kCmdSaveW3d:
      // An empty message means the user cancelled, and nothing is shown.
      if (!Model3D_Save(message) && !message.empty()) error_box(message);
      break;
    case kCmdPrint: {
      const std::string os = g_hooks.os_code != nullptr ? g_hooks.os_code() : std::string("LINU");
      std::string name = "filename.ps";
      // On other systems the options are skipped and Model3D_Print supplies the refusal.
      if ((os == "LINU" || os == "MACO") && !print_options(name)) break;
      if (!Model3D_Print(os, message, name)) error_box(message);
      break;
    }
    case kCmdExit:
      closing = true;
      break;
    case kCmdScale:
      if (scale_dialog()) {
        rebuild();
        Model3D_Render();
      }
      break;
    case kCmdLowPass:
      // Works on the values already smoothed, so choosing it repeatedly flattens the surface
      // further.
      Model3D_LowPass_Filter();
      rebuild();
      Model3D_Render();
      break;
    case kCmdMaterialColour:
    case kCmdEdgeColour: {
      // A reference, so that the one piece of code below serves both colours.
      gfx::Colour& c = command == kCmdMaterialColour ? s.material_colour : s.edge_colour;
      if (const std::optional<int> chosen = ui::WSelectColour("Colour", static_cast<int>(c))) {
        // Keeps the three colour bytes and drops anything above them.
        c = static_cast<gfx::Colour>(*chosen) & 0xFFFFFFu;
        rebuild();
        Model3D_Render();
      }
      break;
    }
    case kCmdHigh:
    case kCmdMedium:
    case kCmdLow:
      Model3D_Speed(command == kCmdHigh ? 5.0f : command == kCmdMedium ? 2.0f : 1.0f);
      // The step is set before the timer starts, so the first tick already uses the new speed.
      ui::start_timer(kModelTimer, 30);
      break;
    case kCmdClockwise:
    case kCmdAntiClockwise:
      // Changes the sign of the step but starts no timer; a window at rest stays at rest.
      Model3D_Direction(command == kCmdClockwise);
      break;
    case kCmdStop:
      // The step is kept, so its direction and speed are still in the state after stopping.
      ui::stop_timer(kModelTimer);
      s.timer_running = false;
      break;
    case kCmdWebSite:
      start_browser();
      break;
    case kCmdInfo:
      info_dialog();
      break;
    case kCmdAbout:
      if (g_hooks.about != nullptr) {
        g_hooks.about();
      } else {
        ui::WMessageBox(ui::kButtonsOk, ui::kIconInformation, 1, "vellumar " + std::string(tavelox::kSuiteVersion),
                        "About...");
      }
      break;
    case kCmdLight:
      Model3D_Light_Dialog();
      break;
    case kCmdView:
      Model3D_View_Dialog();
      break;
    default:
      break;
  }
}

bool Model3D_Main() {
  Model3D_State& s = Model3D();
  // Cleared so that a request left from an earlier run cannot end this loop at once.
  g_main_close = false;
  auto& b = ui::backend();
  s.window = b.open_child_window("vellumar " + std::string(tavelox::kSuiteVersion), 800);
  // Loaded from the program's table, so that the item states reach the
  // frame's menu (a menu only set on the frame keeps none).
  if (ui::find_menu(kModelMenu, "Model3D_Main") != nullptr) {
    ui::load_menu(kModelMenu);
  } else {
    b.set_menu(Model3D_Menu());
  }
  status_part(5, "Model 3D");
  // Methods 1 and 5, hidden lines and Phong shading, are greyed out in the menu.
  ui::WMenuSetState(kCmdWireframe + 1, ui::MenuState::Enabled, false);
  ui::WMenuSetState(kCmdWireframe + 5, ui::MenuState::Enabled, false);
  g_width = 800;
  g_height = 600;
  // The hook is asked first, with the child window it should draw in; a null result leads to the
  // offscreen context.
  g_context = g_hooks.context_for != nullptr ? g_hooks.context_for(s.window, g_width, g_height) : nullptr;
  if (g_context == nullptr) {
    g_offscreen = std::make_unique<gl::OffscreenContext>(g_width, g_height);
    // If this one is not valid either, the window still runs and Model3D_Render draws nothing.
    g_context = g_offscreen->valid() ? g_offscreen.get() : nullptr;
  }
  // Must come before the first frame, since it also computes the eye and light positions.
  Reset_Model3D_View();
  check_method(s.render_method);
  Model3D_Take_Contour_Data();
  // The opening model is smoothed once. The order matters: the copy, then the filter, then the
  // object made from the result.
  Model3D_LowPass_Filter();
  rebuild();
  Model3D_Render();
  ui::set_mouse_tracking(s.window, true);
  bool closing = false;
  while (!closing) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::kMessageTimer) {
      // Ticks of other timers are dropped here.
      if (m.value == kModelTimer) {
        Model3D_Timer_Tick();
        Model3D_Render();
      }
      continue;
    }
    if (m.type == ui::MessageType::CloseRequest && (m.window == s.window || m.window == ui::kMainWindow)) {
      // Closing the main window ends this loop too, and the flag turns that into the return value.
      if (m.window == ui::kMainWindow) g_main_close = true;
      break;
    }
    // Menu choices are let through whatever window they name; other events must belong to the
    // model window.
    if (m.type != ui::MessageType::MenuSelect && m.window != s.window) continue;
    // Pixels to the frame's graphics units.
    const float gx = static_cast<float>(m.x) * static_cast<float>(Graph_Frame::Width) / static_cast<float>(g_width);
    // Pixels count down from the top and graphics units up from the bottom: in a height of 600,
    // pixel 150 becomes three quarters of the frame's height.
    const float gy = static_cast<float>(Graph_Frame::Height) -
                     static_cast<float>(m.y) * static_cast<float>(Graph_Frame::Height) / static_cast<float>(g_height);
    switch (m.type) {
      case ui::MessageType::MenuSelect:
        Model3D_Command(m.value, closing);
        // A dialog opened by the command may have seen the main window's close request.
        closing = closing || g_main_close;
        break;
      case ui::MessageType::MouseButtonDown:
        if (m.value == 1) {
          Model3D_Press(gx, gy);
        } else if (m.value == 4 || m.value == 5) {
          Model3D_Wheel(m.value == 4 ? 1 : -1);
          Model3D_Render();
        }
        break;
      case ui::MessageType::MouseButtonUp:
        // Releasing any button ends the drag, not just button 1.
        Model3D_Release();
        break;
      case ui::MessageType::MouseMove:
        if (s.dragging) {
          // The frame's size is passed in the same units as gx and gy, so a drag of 400 pixels
          // across a window 800 wide turns the model by 90 degrees.
          Model3D_Drag(gx, gy, static_cast<float>(Graph_Frame::Width), static_cast<float>(Graph_Frame::Height));
          Model3D_Render();
        }
        break;
      case ui::MessageType::Resize:
        // A size of zero, as a minimised window may report, would otherwise lead to a division by
        // zero in the conversion above.
        if (m.width > 0 && m.height > 0) {
          g_width = m.width;
          g_height = m.height;
          // A context from the hook is not resized here; Model3D_Render reads its size instead.
          if (g_offscreen) g_offscreen->resize(g_width, g_height);
        }
        Model3D_Render();
        break;
      case ui::MessageType::Expose:
        Model3D_Render();
        break;
      default:
        break;
    }
  }
  // The spin stops with the window.
  if (s.timer_running) ui::stop_timer(kModelTimer);
  // Cleared with the drag flag because the state outlives the window.
  s.timer_running = false;
  s.dragging = false;
  ui::set_mouse_tracking(s.window, false);
  // Released while it still exists: the hook called next may destroy the context, as may the reset
  // of g_offscreen, and the pointer is cleared in between.
  if (g_context != nullptr) g_context->release();
  if (g_hooks.release_context != nullptr) g_hooks.release_context(s.window);
  g_context = nullptr;
  g_offscreen.reset();
  b.close_child_window(s.window);
  // Zero marks that no model window is open.
  s.window = 0;
  ui::WindowSelect(ui::kMainWindow);
  // The kind of graph shown before decides what is restored; an unknown kind is reported on
  // standard output and nothing is restored.
  const std::string kind(Plot().Graph_Kind.trimmed());
  const bool known = kind == "multi" || kind == "graph2dcontour" || kind == "graph_2dcontour" || kind == "graph3d" ||
                     kind == "graph3dsurf";
  if (!known) {
    std::cout << "Fault: /lvmar_3dmodel/Model3D_Main/019" << std::endl;
  } else if (g_hooks.restore_graph != nullptr) {
    g_hooks.restore_graph(kind);
  }
  // Saved before the flag is cleared, so the caller learns that the main window was asked to
  // close.
  const bool main_close = g_main_close;
  g_main_close = false;
  return main_close;
}

}  // namespace plot::views::model3d
