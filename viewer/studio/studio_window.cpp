// zt_studio: start-up, the message loop, the command table, the file
// commands, help, the polling mode and picture export.
#include "viewer/studio/studio_window.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "foundations/core_version.h"
#include "foundations/strings_text.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_services.h"

namespace zenthrop::viewer::studio {

namespace ui = platform::ui;
namespace gl = platform::gl;
namespace fs = std::filesystem;

// Turns the command-line argument into the file name to open. One quote is taken off at either
// end, then the blanks, then ".qvb" is added unless the name has an extension of the program:
// "/a.b/model" in quotes becomes /a.b/model.qvb, since the point in the folder does not count. An
// empty result stays empty, which Start takes as "no file given".
std::string Argument_File_Name(std::string_view argument) {
  std::string name(argument);
  if (!name.empty() && name.front() == '"') name.erase(0, 1);
  if (!name.empty() && name.back() == '"') name.pop_back();
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!name.empty() && blank(static_cast<unsigned char>(name.front()))) name.erase(0, 1);
  while (!name.empty() && blank(static_cast<unsigned char>(name.back()))) name.pop_back();
  if (name.empty()) return name;
  // Only the file's own name counts, not a point of its folder.
  std::string upper = fs::path(name).filename().string();
  // The test ignores case by working on this upper-case copy; name itself keeps its spelling,
  // which matters where file names are case-sensitive.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.find(".QVB") == std::string::npos && upper.find(".TVL") == std::string::npos) name += ".qvb";
  return name;
}

// Reads a number from a dialog field; both limits are allowed values. message is written only on
// failure and is ready to show: "12" with the limits 0 and 10 and the label Width gives "Width 12
// must lie between 0 and 10".
std::optional<double> Parse_Field_Real(std::string_view text, double lo, double hi, std::string_view label,
                                       std::string& message) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b])) != 0) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])) != 0) --e;
  const std::string_view t = text.substr(b, e - b);
  double v = 0.0;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // from_chars takes a leading minus but no plus, so the plus is stepped over here; "+1.5" is
  // parsed from the 1.
  if (!t.empty() && *first == '+') ++first;
  const auto r = std::from_chars(first, last, v);
  // r.ptr must reach the end, or "1.5x" would pass as 1.5. from_chars also reads "inf" and "nan",
  // which isfinite turns away; nan would otherwise slip through the range test below, as each
  // comparison with it is false.
  if (t.empty() || r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) {
    message = std::string(label) + " \"" + std::string(t) + "\" is not a number";
    return std::nullopt;
  }
  if (v < lo || v > hi) {
    char range[96];
    std::snprintf(range, sizeof range, " must lie between %g and %g", lo, hi);
    message = std::string(label) + " " + std::string(t) + range;
    return std::nullopt;
  }
  return v;
}

Studio::Studio(Context_Factory make_context) : make_context_(std::move(make_context)) {}

// context_ is empty when Start was never run, and then there is nothing more to release. The
// display lists belong to the graphics context, so they are released while it is current and
// before it goes.
Studio::~Studio() {
  remove_icons();
  if (!context_) return;
  if (context_->make_current()) objects_->Release_All_Lists();
  context_->release();
}

bool Studio::Shown(int id) const { return ui::modeless_dialog(id) != nullptr; }

// There can be two copies of a dialog: the kit's, while it is shown modeless, and the program's in
// dialogs_. This gives the shown one when there is one, so callers read and write what the user
// sees; otherwise the program's, made from its resource at first use. An id without a resource
// yields an empty dialog.
ui::Dialog& Studio::Dialog(int id) {
  if (ui::Dialog* shown = ui::modeless_dialog(id)) return *shown;
  auto it = dialogs_.find(id);
  if (it == dialogs_.end()) {
    const ui::DialogResource* r = ui::find_dialog(id, "Dialog");
    static const ui::DialogResource empty{};
    it = dialogs_.emplace(id, ui::Dialog(r != nullptr ? *r : empty)).first;
  }
  return it->second;
}

namespace {

// Carries over text, integers and check boxes by control number. Other kinds of control keep what
// the target already has.
void copy_values(const ui::Dialog& from, ui::Dialog& to) {
  for (const ui::ControlState& c : from.controls()) {
    switch (c.resource.kind) {
      case ui::ControlKind::Text: to.put_string(c.resource.number, c.text); break;
      case ui::ControlKind::Integer: to.put_integer(c.resource.number, c.value); break;
      case ui::ControlKind::CheckBox: to.put_check_box(c.resource.number, c.checked); break;
      default: break;
    }
  }
}

std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

int percent(float c) { return static_cast<int>(100.0f * c); }

}  // namespace

// The pictures of the tool buttons, drawn into the window's folder dir of
// the temporary directory: a frame in the bar's colour around the button's
// number as a pattern of dots. Without a folder (none could be made) the
// buttons go without pictures.
static std::vector<ui::ToolButton> tool_buttons(int bar, const fs::path& dir) {
  std::vector<ui::ToolButton> buttons = Tool_Bar_Buttons(bar);
  if (dir.empty()) return buttons;
  std::error_code ec;
  fs::create_directories(dir, ec);
  namespace gfx = platform::gfx;
  const gfx::Colour frame = bar == kFileBar ? gfx::rgb(30, 60, 160) : gfx::rgb(20, 120, 40);
  for (ui::ToolButton& b : buttons) {
    const fs::path path = dir / (std::to_string(b.command) + ".png");
    if (!fs::exists(path, ec)) {
      gfx::Raster r(16, 16);
      for (int i = 0; i < 16; ++i) {
        r.set(i, 0, frame), r.set(i, 15, frame), r.set(0, i, frame), r.set(15, i, frame);
      }
      // The low six bits of the number make two rows of three dots, each 3 by 3 pixels. Command
      // 40105 gives code 5, binary 101, so bits 0 and 2 are set and the dots start at (3, 4) and
      // (11, 4); bits 3 to 5 fall in the row starting at y = 9. The last dot ends at (13, 11),
      // inside the frame.
      const int code = b.command - 40100;
      for (int bit = 0; bit < 6; ++bit) {
        if ((code >> bit & 1) == 0) continue;
        const int x0 = 3 + (bit % 3) * 4, y0 = 4 + (bit / 3) * 5;
        for (int y = y0; y < y0 + 3; ++y)
          for (int x = x0; x < x0 + 3; ++x) r.set(x, y, frame);
      }
      // The picture is written under another name and takes its final one only after write_png
      // succeeds. A half-written file under the final name would pass the exists test above and be
      // kept.
      const fs::path part = dir / (std::to_string(b.command) + ".png.part");
      if (gfx::write_png(r, part.string())) platform::os::replace_file(part.native(), path.native());
    }
    b.bitmap = path.string();
  }
  return buttons;
}

// Shown modeless: the kit's copy is made from the resource, then takes the
// values the program holds and is shown again, as text fields take their
// values when a dialog is shown.
void Studio::show(int id) {
  ui::Dialog& held = Dialog(id);
  // For a dialog already on screen, Dialog returned the kit's copy, so it is shown again with its
  // present values and its widgets are left alone.
  if (Shown(id)) {
    ui::widget_backend().show_modeless(held);
    return;
  }
  // The values are taken as a copy before the kit makes its own dialog, because from then on
  // Dialog(id) means the kit's copy.
  const ui::Dialog copy = held;
  if (!ui::show_modeless_dialog(id)) return;
  ui::Dialog* shown = ui::modeless_dialog(id);
  copy_values(copy, *shown);
  make_widgets(id);
  ui::widget_backend().show_modeless(*shown);
}

// The kit's copy goes with the dialog's widgets; the program keeps what
// the dialog showed.
void Studio::hide(int id) {
  const ui::Dialog* shown = ui::modeless_dialog(id);
  if (shown == nullptr) return;
  // Copied by value, since closing the dialog takes away the object that shown points to.
  const ui::Dialog last = *shown;
  ui::close_modeless_dialog(id);
  ui::remove_widgets_of(id);
  // This has to follow the close: only when the kit no longer shows the dialog does Dialog(id)
  // give the program's copy. Before it, the assignment would go to the copy about to vanish.
  Dialog(id) = last;
}

// The lists, the combo box and the generator grid of a dialog, made when it
// is shown and filled from the scene.
void Studio::make_widgets(int id) {
  switch (id) {
    case 102:
      if (ui::find_widget(1012) == nullptr) {
        ui::WGridCreate(102, 1012, {ui::GridColumn{ui::CellKind::Text, "Generators", {}, {}, INT_MIN, INT_MAX, 50}},
                        0, kMaxSceneOperators);
      }
      Fill_Symmetry();
      return;
    case 107:
      if (ui::find_widget(1069) == nullptr) {
        ui::WListCreate(107, 1069, ui::WidgetKind::List, {"-New atom-"});
        ui::WTabsCreate(107, 1072, {109, 114, 113}, {"General", "Display", "Thermal par."});
      }
      fill_atom_list();
      Show_Selected_Atom();
      return;
    case 112:
      if (ui::find_widget(1139) == nullptr) {
        ui::WListCreate(112, 1139, ui::WidgetKind::List, {"-New bond-"});
        ui::WTabsCreate(112, 1141, {115, 116}, {"General", "Display"});
      }
      fill_bond_list();
      Show_Selected_Bond();
      return;
    case 110:
      if (ui::find_widget(1113) == nullptr) {
        ui::WListCreate(110, 1110, ui::WidgetKind::Combo, {"P", "A", "B", "C", "I", "R", "F"});
        ui::WListCreate(110, 1113, ui::WidgetKind::List, {"-New k vector-"});
      }
      Fill_Dialogs();
      return;
    default: return;
  }
}

// The entry chosen in the atom list or, when the list does not exist because its dialog is closed,
// the number of the last atom, but at least 1. A list without a value counts as 0.
int Studio::atom_entry() const {
  if (ui::find_widget(1069) != nullptr) return ui::WGetValue(1069).value_or(0);
  return std::max(1, static_cast<int>(objects_->Atoms().size()));
}

// Follows the same rule as atom_entry, for the bond list and the bond groups.
int Studio::bond_entry() const {
  if (ui::find_widget(1139) != nullptr) return ui::WGetValue(1139).value_or(0);
  return std::max(1, static_cast<int>(objects_->Bond_Groups().size()));
}

void Studio::status(std::string_view text) { ui::set_status_text(text); }

void Studio::error_box(std::string_view text, std::string_view title) {
  ui::WMessageBox(ui::kButtonsOk, ui::kIconExclamation, 1, text, title);
}

// The field's caption, without its padding spaces, becomes the label in the error text. Bad input
// is reported to the user here, so a caller that gets nullopt has only to stop.
std::optional<double> Studio::read_real(int dialog, int field, double lo, double hi) {
  const ui::Dialog& d = Dialog(dialog);
  std::string caption;
  for (const ui::ControlState& c : d.controls())
    if (c.resource.number == field) caption = trimmed(c.resource.caption);
  const std::optional<std::string> text = d.get_string(field);
  std::string message;
  const std::optional<double> v = Parse_Field_Real(text.value_or(""), lo, hi, caption, message);
  if (!v) error_box(message, d.caption());
  return v;
}

// Values of 0 or less count as no selection, as does a list that is not on screen; a returned
// value is therefore 1 or more.
std::optional<int> Studio::selected(int list) const {
  if (ui::find_widget(list) == nullptr) return std::nullopt;
  const std::optional<int> v = ui::WGetValue(list);
  if (!v || *v <= 0) return std::nullopt;
  return v;
}

// ---------------------------------------------------------------------------
// Start-up and the loop
// ---------------------------------------------------------------------------

void Studio::Start(std::string_view argument) {
  file_name_ = Argument_File_Name(argument);
  const int w = ui::message_backend().screen_info(ui::kScreenWidth);
  const int h = ui::message_backend().screen_info(ui::kScreenHeight);
  (void)w;
  (void)h;
  system_code_ = "LINU";
  separator_ = '/';
  const char* dir = std::getenv("ZENTHROP");
  // getenv returns null for a variable that is not set, and a string_view must not be made from
  // null. The directory is then empty and help does nothing.
  install_dir_ = dir != nullptr ? trimmed(dir) : std::string();

  ui::set_resources(Studio_Resources());
  ui::MainWindowSpec spec;
  spec.title = tavelox::program_version_text(kProgramName);
  spec.menu = kMenu;
  spec.width = 900;
  spec.height = 700;
  ui::WindowOpen(spec);
  // The file bar and the display bar, left to right in one bar of the
  // window (the kit's window holds one tool bar). Their pictures stay in a
  // folder of the temporary directory while the window is open (a new one
  // at every start: an earlier start's folder goes first).
  remove_icons();
  icon_folder_ = platform::os::make_run_temporary_folder("zt_studio_icons");
  std::vector<ui::ToolButton> bar = tool_buttons(kFileBar, icon_folder_);
  for (ui::ToolButton& b : tool_buttons(kDisplayBar, icon_folder_)) bar.push_back(std::move(b));
  ui::WToolBarCreate(kFileBar, 16, std::move(bar));

  // The drawing area: the program's own, or the off-screen one.
  context_ = make_context_ ? make_context_() : nullptr;
  // Three cases lead to the off-screen context: no factory, a factory that returns nothing, and a
  // context that cannot be made current. The rest of the program can thus rely on context_ being
  // there.
  if (!context_ || !context_->make_current()) {
    context_ = std::make_unique<gl::OffscreenContext>(kHeadlessWidth, kHeadlessHeight);
    context_->make_current();
  }
  // The scene objects are built on the context's backend, so the context comes first; the file
  // reader in turn works on the scene objects.
  objects_ = std::make_unique<Scene_Objects>(model_, context_->backend());
  file_ = std::make_unique<Scene_File>(model_, *objects_);

  // Load_Dialogs: the models; their lists and grids come when shown.
  for (int id : {102, 103, 105, 108, 106, 107, 112, 110, 111, 117, 118, 119, 120}) Dialog(id);
  Dialog(kMainDialog);
  Fill_Dialogs();
  // The start picture, hidden by its timer while the loop already runs.
  show(119);
  ui::start_timer(kSplashTimer, kSplashMilliseconds);
  // Dialog 101: the drag mode, the reset of the translation and the
  // polling switch, shown modeless beside the drawing area.
  show(kMainDialog);

  // Done with the context current and before the file is loaded, so that the scene is read into
  // graphics that are set up.
  objects_->Init_Graphics();
  objects_->View.Area_Width = context_->width();
  objects_->View.Area_Height = context_->height();
  if (!file_name_.empty()) {
    // A failed load has already shown its message and does not stop the start-up; the window opens
    // without the file's scene.
    load(true);
  }
  status(file_name_);
  Redraw();
}

// The area's size is read from the context at each drawing, so a changed window size needs no
// other step. Without a current context nothing is drawn.
void Studio::Redraw() {
  if (!context_->make_current()) return;
  objects_->View.Area_Width = context_->width();
  objects_->View.Area_Height = context_->height();
  objects_->Draw_Scene();
  context_->swap_buffers();
}

// Processes one message and redraws the scene, whatever the message was. False means the program
// has ended and the loop must stop.
bool Studio::Handle(const ui::Message& m) {
  if (ended_) return false;
  switch (m.type) {
    case ui::MessageType::MenuSelect: command(m.value); break;
    case ui::MessageType::MouseButtonDown:
      objects_->Start_Drag(m.x, m.y);
      break;
    case ui::MessageType::MouseButtonUp:
      objects_->End_Drag();
      break;
    case ui::MessageType::MouseMove:
      // Movement counts only between Start_Drag and End_Drag; moving the mouse with no button held
      // leaves the view as it is.
      if (objects_->View.Dragging) objects_->Step_Drag(m.x, m.y);
      break;
    case ui::MessageType::Expose:
    case ui::MessageType::Resize:
      objects_->View.Area_Width = context_->width();
      objects_->View.Area_Height = context_->height();
      break;
    case ui::MessageType::CloseRequest:
      // This test must come before the one for shown dialogs: the main dialog is itself shown
      // modeless and would otherwise be hidden by its close box.
      if (m.window == kMainDialog) {
        // The client area stays.
      } else if (Shown(m.window)) {
        hide(m.window);  // a modeless dialog's close box
      } else if (m.window == ui::kMainWindow) {
        if (ask_to_save()) end_program();
      } else if (child_open_) {
        ui::message_backend().close_child_window(m.window);
        child_open_ = false;
      }
      break;
    default:
      if (m.type == ui::kMessagePushButton) {
        push_button(m.window, m.value);
      } else if (m.type == ui::kMessageFieldChanged) {
        field_changed(m.window, m.current != 0 ? m.current : m.value);
      } else if (m.type == ui::kMessageTimer && m.value == kPollTimer) {
        poll();
      } else if (m.type == ui::kMessageTimer && m.value == kSplashTimer) {
        // The timer is stopped at its first tick, as the start picture has to be hidden only once.
        ui::stop_timer(kSplashTimer);
        hide(119);
      }
      break;
  }
  // The message may just have closed the window through Exit or the close box, and then there must
  // be no more drawing.
  if (ended_) return false;
  Redraw();
  return true;
}

int Studio::Run() {
  while (Handle(ui::wait_message())) {
  }
  return 0;
}

int Studio::Main(std::string_view argument) {
  Start(argument);
  return Run();
}

// Closes the window but leaves the context and the scene to the destructor. hide returns at once
// for a dialog that is not shown, so the list can name them all. ended_ then makes Handle return
// false.
void Studio::end_program() {
  child_open_ = false;
  if (read_continuous_) ui::stop_timer(kPollTimer);
  // The modeless dialogs and their widgets go before the window.
  if (ui::timer_running(kSplashTimer)) ui::stop_timer(kSplashTimer);
  for (int id : {101, 102, 103, 105, 106, 107, 110, 111, 112, 117, 118, 119, 120}) hide(id);
  ui::WindowClose();
  remove_icons();
  ended_ = true;
}

// The tool buttons' pictures go with the window (or with the studio, when
// its window was not ended).
void Studio::remove_icons() {
  if (icon_folder_.empty()) return;
  std::error_code ec;
  // The error_code form does not throw, which matters because the destructor calls this too. With
  // the path cleared, a second call does nothing.
  fs::remove_all(icon_folder_, ec);
  icon_folder_.clear();
}

// The save question of Exit and the close box, only after a change since
// the last save or read. Yes saves (a failed save keeps the program open);
// false keeps the program running.
bool Studio::ask_to_save() {
  if (!changed_) return true;
  const int answer = ui::WMessageBox(ui::kButtonsYesNo, ui::kIconQuestion, 1, "Do you want to save the changes ?",
                                     "Save");
  if (answer != ui::kAnswerYes) return true;
  if (file_name_.empty()) {
    save_as();
  } else {
    save(file_name_);
  }
  // Only a successful save clears changed_. A failed one, or a file selector left without a
  // choice, therefore gives false and the program goes on.
  return !changed_;
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

bool Studio::load(bool set_orientation) {
  Quaternion q = objects_->View.Orientation;
  context_->make_current();
  if (!file_->Load_Scene_File(file_name_, set_orientation ? &q : nullptr)) {
    std::string text = "Cannot open the file " + file_name_;
    if (!file_->Messages().empty()) text = file_->Messages().back();
    error_box(text);
    return false;
  }
  ++reads_;
  if (set_orientation) {
    // Orientation and View_Matrix describe the same rotation and have to be set together.
    objects_->View.Orientation = q;
    objects_->View.View_Matrix = Quaternion_To_Matrix(q);
  }
  // The stamp of the file just read is the reference for poll, which would otherwise take this
  // same state for a change and read it again.
  if (const std::optional<Stamp> s = stamp_now()) read_stamp_ = *s;
  changed_ = false;
  status(file_name_);
  Fill_Dialogs();
  if (!file_->Messages().empty()) {
    std::string text;
    // At most twelve lines are listed, to keep the box to a readable size; later ones are left
    // out.
    for (std::size_t i = 0; i < file_->Messages().size() && i < 12; ++i) text += file_->Messages()[i] + "\n";
    ui::WMessageBox(ui::kButtonsOk, ui::kIconInformation, 1, text, "Lines not used");
  }
  return true;
}

bool Studio::save(const std::string& name) {
  // The flag stays set from an earlier failure unless it is cleared here, and would make a good
  // save look failed.
  file_->Scene_Error = false;
  if (!file_->Save_Scene_File(name, objects_->View.Orientation) || file_->Scene_Error) {
    error_box(file_->Scene_Error_Text.empty() ? "The file " + name + " cannot be written" : file_->Scene_Error_Text,
              "Save");
    return false;
  }
  changed_ = false;
  // stamp_now looks at file_name_, so its result belongs to the file just written only when the
  // names agree. Taking it over keeps poll from reading back the program's own save.
  if (const std::optional<Stamp> s = stamp_now(); s && name == file_name_) read_stamp_ = *s;
  return true;
}

void Studio::save_as() {
  ui::FileSelector s;
  s.mode = ui::SelectorMode::Save;
  s.title = "Save ZtStudio files";
  s.filter = "ZtStudio Input File|*.qvb;*.tvl|";
  s.initial_name = file_name_;
  const std::optional<std::string> chosen = ui::WSelectFile(s);
  // Cancelling the selector changes nothing, neither the file name nor the change mark.
  if (!chosen) return;
  file_name_ = *chosen;
  save(file_name_);
  status(file_name_);
}

// Existence, size and time of last change are asked one after the other, and the file may vanish
// in between. Any failure gives nullopt, so a stamp is either complete or absent.
std::optional<Studio::Stamp> Studio::stamp_now() const {
  std::error_code ec;
  Stamp s;
  s.exists = fs::exists(file_name_, ec);
  if (ec || !s.exists) return std::nullopt;
  s.size = fs::file_size(file_name_, ec);
  if (ec) return std::nullopt;
  s.time = fs::last_write_time(file_name_, ec);
  if (ec) return std::nullopt;
  return s;
}

// One tick of the polling mode: a file whose stamp differs from the one
// last read is read only when the stamp has not changed since the tick
// before (a file still being written is left for a later tick).
void Studio::poll() {
  if (!read_continuous_) return;
  if (file_name_.empty()) return;
  const std::optional<Stamp> now = stamp_now();
  if (!now) {
    seen_stamp_.reset();
    return;
  }
  if (*now == read_stamp_) {
    seen_stamp_.reset();
    return;
  }
  if (!seen_stamp_ || !(*seen_stamp_ == *now)) {
    seen_stamp_ = now;
    return;
  }
  seen_stamp_.reset();
  context_->make_current();
  // No orientation is passed, so the user's view stays as it is while the file is followed. A
  // failed read shows no box, which would come back again and again; read_stamp_ stays old, so
  // later ticks try again.
  if (!file_->Load_Scene_File(file_name_, nullptr, true)) return;
  ++reads_;
  // The stamp taken before the read is kept, not a fresh one. If the file changes during the read,
  // its next stamp differs from this one and it is read once more.
  read_stamp_ = *now;
  apply_box();
  status("READ CONTINUOUS");
}

// With ZENTHROP set to /opt/zt the page is /opt/zt/Html/ztstudio.html.
void Studio::help() {
  if (install_dir_.empty()) return;
  const std::string sep(1, separator_);
  const std::string path = install_dir_ + sep + "Html" + sep + "ztstudio.html";
  ui::open_help(path, "xdg-open");
}

// The format follows from the file's extension and is settled before anything is drawn. On failure
// message holds the reason and the caller shows it; this method opens no box itself.
bool Studio::Export_Picture(const std::string& path, std::string& message) {
  const std::optional<platform::gfx::PictureKind> kind = platform::gfx::picture_kind_of_file(path);
  if (!kind) {
    const std::size_t dot = tavelox::strings::Extension_Point(path);
    // For a path without an extension the message names the whole path, as there is nothing
    // shorter to quote.
    message = platform::gfx::kind_not_offered_message(dot == std::string::npos ? path : path.substr(dot + 1));
    return false;
  }
  if (!context_->make_current()) {
    message = "Cannot write file " + path + ": no drawing area";
    return false;
  }
  objects_->View.Area_Width = context_->width();
  objects_->View.Area_Height = context_->height();
  objects_->Draw_Scene();
  // The picture is read before the buffers are swapped, because OpenGL leaves the back buffer's
  // content undefined after a swap.
  const platform::gfx::Raster picture = context_->read_back();
  context_->swap_buffers();
  const platform::gfx::WriteOutcome out = platform::gfx::export_raster(*kind, path, picture);
  if (!out.ok) {
    message = out.message;
    return false;
  }
  return true;
}

void Studio::export_graphics() {
  ui::FileSelector s;
  s.mode = ui::SelectorMode::Save;
  s.title = "Export Graphics";
  s.filter = "PNG picture|*.png|PostScript|*.ps|Scalable Vector Graphics|*.svg|";
  const std::optional<std::string> chosen = ui::WSelectFile(s);
  if (!chosen) return;
  std::string message;
  if (!Export_Picture(*chosen, message)) error_box(message, "Export Graphics");
}

// ---------------------------------------------------------------------------
// The command table
// ---------------------------------------------------------------------------

void Studio::command(int number) {
  auto colour_answer = [](int initial) -> std::optional<std::array<float, 3>> {
    const std::optional<int> c = ui::WSelectColour("Color", initial);
    if (!c) return std::nullopt;
    // This is 1/256, so the channel 255 becomes 0.99609375 and 128 becomes 0.5. The colour is
    // packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Cancelling gives
    // nullopt and the callers keep the old colour.
    const float k = 0.00390625f;
    return std::array<float, 3>{static_cast<float>((*c >> 16) & 255) * k, static_cast<float>((*c >> 8) & 255) * k,
                                static_cast<float>(*c & 255) * k};
  };
  switch (number) {
    case kOpen:
    case kOpenFile: {
      ui::FileSelector s;
      s.mode = ui::SelectorMode::Open;
      s.title = "Open ZtStudio files";
      s.filter = "ZtStudio Input File (*.qvb or *.tvl))|*.qvb;*.tvl|";
      s.initial_name = file_name_;
      const std::optional<std::string> chosen = ui::WSelectFile(s);
      if (!chosen) return;
      // A file that cannot be read leaves the window on the file it shows.
      const std::string shown = file_name_;
      file_name_ = *chosen;
      if (!load(true)) file_name_ = shown;
      return;
    }
    case kSave:
    case kSaveFile:
      if (file_name_.empty()) {
        save_as();
      } else {
        save(file_name_);
      }
      return;
    case kSaveAs:
    case kSaveAsFile: save_as(); return;
    case kClose: {
      if (file_name_.empty()) return;
      // Asked at each Close with a file name, whether or not something changed, unlike the
      // question at Exit. Any answer but Yes goes on without saving.
      const int answer = ui::WMessageBox(ui::kButtonsYesNo, ui::kIconQuestion, 1, "Do you want to save the changes ?",
                                         "Save");
      // A failed save keeps the scene, so that the changes are not lost.
      if (answer == ui::kAnswerYes && !save(file_name_)) return;
      // The context is made current before the atoms, bonds and moments are freed, as their
      // display lists live in it.
      context_->make_current();
      model_.Reset_Scene_Box();
      model_.Reset_Scene_Space_Group();
      objects_->Free_Atoms();
      objects_->Free_Bond_Groups();
      objects_->Free_Magnetic_Atoms();
      child_open_ = false;
      changed_ = false;
      Fill_Dialogs();
      return;
    }
    case kExport: export_graphics(); return;
    case kExit:
      if (ask_to_save()) end_program();
      return;
    case kSymmetry: show(102); return;
    case kLattice: show(105); return;
    case kAtoms: show(107); return;
    case kBonds: show(112); return;
    case kKVectors: show(110); return;
    case kMagneticOperators: show(111); return;
    case kGraphics: show(117); return;
    case kLamp: show(118); return;
    case kBoxLimits: show(103); return;
    case kAxesDialog: show(106); return;
    case kMoment: show(120); return;
    case kListMoments: {
      std::string message;
      if (!objects_->Write_Moment_File("temp.dat", message)) {
        error_box(message);
        return;
      }
      const int child = ui::message_backend().open_child_window("Zt-Studio Magnetic list", 0);
      ui::WEditFile(child, "temp.dat");
      return;
    }
    case kManual: help(); return;
    case kAbout: {
      // A copy is shown, so nothing done in the box reaches the dialog the program holds.
      ui::Dialog about = Dialog(108);
      ui::backend().show_dialog(about);
      return;
    }
    case kCellColour: {
      if (!model_.Cell()) return;
      const Colour old = model_.Cell()->Colour_;
      // The selector's first colour goes through whole percents: 0.5 gives 50, then 50 * 255 / 100
      // = 127.
      const auto c = colour_answer((percent(old[0]) * 255 / 100) << 16 | (percent(old[1]) * 255 / 100) << 8 |
                                   (percent(old[2]) * 255 / 100));
      if (!c) return;
      model_.Set_Cell_Colour({(*c)[0], (*c)[1], (*c)[2], default_cell_colour_[3]});
      // The default follows the choice; its fourth component is kept, since the selector returns
      // only three.
      default_cell_colour_ = {(*c)[0], (*c)[1], (*c)[2], default_cell_colour_[3]};
      changed_ = true;
      return;
    }
    case kMultipleCells:
      if (!model_.Cell()) return;
      // Choosing multiple or single cells also brings back a hidden cell, so the choice can be
      // seen.
      model_.Set_Cell_Hidden(false);
      model_.Set_Cell_Multiple(true);
      model_.Cell_Changed = true;
      changed_ = true;
      return;
    case kHideCell:
      if (!model_.Cell()) return;
      model_.Set_Cell_Hidden(true);
      changed_ = true;
      return;
    case kSingleCell:
      if (!model_.Cell()) return;
      model_.Set_Cell_Hidden(false);
      model_.Set_Cell_Multiple(false);
      model_.Cell_Changed = true;
      changed_ = true;
      return;
    case kShowAxes:
      if (!model_.Axes()) return;
      model_.Set_Axes_Hidden(false);
      changed_ = true;
      return;
    case kHideAxes:
      if (!model_.Axes()) return;
      model_.Set_Axes_Hidden(true);
      changed_ = true;
      return;
    case kHideAtoms:
    case kShowAtoms:
      context_->make_current();
      objects_->Set_All_Atoms_Hidden(number == kHideAtoms);
      changed_ = true;
      // The dialog shows the selected atom's own settings, which the command has just changed, so
      // they are filled in again.
      Show_Selected_Atom();
      return;
    case kHideH:
    case kShowH:
      context_->make_current();
      objects_->Set_Hydrogens_Hidden(number == kHideH);
      changed_ = true;
      Show_Selected_Atom();
      return;
    case kBackground: {
      const Colour& b = objects_->Background_Colour;
      // The factor 256 undoes the 1/256 of colour_answer exactly: a picked 255 is stored as
      // 0.99609375 and comes back as 255.
      const auto c = colour_answer(static_cast<int>(b[0] * 256.0f) << 16 | static_cast<int>(b[1] * 256.0f) << 8 |
                                   static_cast<int>(b[2] * 256.0f));
      if (!c) return;
      objects_->Background_Colour = {(*c)[0], (*c)[1], (*c)[2], b[3]};
      changed_ = true;
      return;
    }
    case kHideBonds:
    case kShowBonds:
      context_->make_current();
      objects_->Set_All_Bonds_Hidden(number == kHideBonds);
      changed_ = true;
      Show_Selected_Bond();
      return;
    case kShowMoments:
    case kHideMoments:
      context_->make_current();
      objects_->Set_Magnetic_Atoms_Hidden(number == kHideMoments);
      changed_ = true;
      return;
    case kReload:
      if (file_name_.empty()) return;
      load(false);
      return;
    case kEdit: {
      if (file_name_.empty() || child_open_) return;
      // The mark holds while the editor call runs and keeps a second editor from being started; it
      // and File_Being_Edited are cleared once the call returns.
      child_open_ = true;
      file_->File_Being_Edited = file_name_;
      ui::run_text_editor(file_name_);
      file_->File_Being_Edited.clear();
      child_open_ = false;
      return;
    }
    default: return;  // New, New File, Polyhedra, Magnetic atoms and unknown numbers
  }
}

// Clears the kit's shared state, which belongs to no single Studio. Widgets, dialogs and resources
// go in the reverse of the order in which Start and show set them up.
void Reset_Studio() {
  ui::Reset_Services();
  ui::Reset_Widgets();
  ui::Reset_Dialogs();
  ui::Reset_Resources();
}

}  // namespace zenthrop::viewer::studio
