#ifndef VIEWER_STUDIO_STUDIO_WINDOW_H
#define VIEWER_STUDIO_STUDIO_WINDOW_H
// zt_studio, the 3-D structure viewer: the session (file name, installation
// directory, polling mode), the resources of its window (menu 30001, the two
// tool bars, dialogs 101 to 120), the command table, the dialogs' fill,
// field-changed and push-button rules, the message loop, help and picture
// export. The drawing area is any OpenGL context of platform/gl: the
// off-screen one under the headless backend, the GL canvas in windows.
// Tests drive one Studio through Start() and Handle() (or Run() over the
// headless backend's script) and look at its scene.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/gl_context.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"
#include "viewer/files/scene_file.h"
#include "viewer/scene/scene_objects.h"

namespace zenthrop::viewer::studio {

// The program's name as the window title shows it with the suite's version.
inline constexpr std::string_view kProgramName = "ZtStudio";

// Resources.
inline constexpr int kMenu = 30001;
inline constexpr int kFileBar = 30102;
inline constexpr int kDisplayBar = 30101;
inline constexpr int kMainDialog = 101;
inline constexpr int kDrawingArea = 1001;
inline constexpr int kStatusLine = 1006;
inline constexpr int kReadContinuousBox = 1208;
// The timer of the polling mode and its period.
inline constexpr int kPollTimer = 1;
inline constexpr int kPollMilliseconds = 500;
// The start picture (dialog 119) stays this long, then its timer hides it.
inline constexpr int kSplashTimer = 2;
inline constexpr int kSplashMilliseconds = 2000;
// The drawing area of the headless form.
inline constexpr int kHeadlessWidth = 600;
inline constexpr int kHeadlessHeight = 480;

// Commands of menu 30001 and the tool bars.
enum Command : int {
  kNew = 40002, kOpen = 40003, kSave = 40004, kSaveAs = 40005, kClose = 40006, kExit = 40007,
  kAbout = 40009, kKVectors = 40012, kSymmetry = 40013, kMoment = 40014, kAtoms = 40015, kBonds = 40016,
  kListMoments = 40017, kPolyhedra = 40018, kMagneticOperators = 40019, kMagneticAtoms = 40020,
  kLattice = 40021, kAxesDialog = 40023, kManual = 40024, kBoxLimits = 40025, kLamp = 40026,
  kExport = 40028, kGraphics = 40029,
  kCellColour = 40101, kMultipleCells = 40102, kHideCell = 40103, kSingleCell = 40104, kShowAxes = 40105,
  kHideAtoms = 40106, kHideAxes = 40107, kBackground = 40108, kHideBonds = 40109, kShowAtoms = 40110,
  kHideH = 40111, kShowBonds = 40112, kShowMoments = 40113, kHideMoments = 40114, kNewFile = 40115,
  kShowH = 40116, kOpenFile = 40117, kReload = 40118, kSaveFile = 40119, kSaveAsFile = 40120, kEdit = 40121,
};

// The program's resource table (menu and dialogs) and its tool bars.
platform::ui::ResourceTable Studio_Resources();
// The buttons of tool bar 30102 (file) or 30101 (display), left to right.
std::vector<platform::ui::ToolButton> Tool_Bar_Buttons(int bar);

// The argument as the program takes it: quotes dropped, ".qvb" appended
// when the file name holds neither ".QVB" nor ".TVL" in any case.
std::string Argument_File_Name(std::string_view argument);

// A real read from a dialog field: nothing, with the message to show, for
// a text that is not a number or a value outside [lo, hi].
std::optional<double> Parse_Field_Real(std::string_view text, double lo, double hi, std::string_view label,
                                       std::string& message);

// Makes the drawing area's context once the main window is open; nullptr
// (or a context that cannot be made current) gives the off-screen one.
using Context_Factory = std::function<std::unique_ptr<platform::gl::Context>()>;

class Studio {
 public:
  explicit Studio(Context_Factory make_context);
  ~Studio();
  Studio(const Studio&) = delete;
  Studio& operator=(const Studio&) = delete;

  // Start-up (window, drawing area, dialogs, the file of the argument, the
  // first frame). argument blank: an empty scene. The scene and the
  // context exist from here on.
  void Start(std::string_view argument);
  // One message of the loop, then the redraw. False when the program ends.
  bool Handle(const platform::ui::Message& m);
  // The loop over the active backend until the program ends; the exit status.
  int Run();
  // Start and Run.
  int Main(std::string_view argument);

  // What the program holds (tests and the benchmark look at it).
  Scene& Model() noexcept { return model_; }
  Scene_Objects& Objects() noexcept { return *objects_; }
  Scene_File& File() noexcept { return *file_; }
  platform::gl::Context& Context() noexcept { return *context_; }
  const std::string& File_Name() const noexcept { return file_name_; }
  bool Read_Continuous() const noexcept { return read_continuous_; }
  bool Changed() const noexcept { return changed_; }
  bool Ended() const noexcept { return ended_; }
  int Reads() const noexcept { return reads_; }
  // The dialog as the program holds it (the shown copy's edits included).
  platform::ui::Dialog& Dialog(int id);
  // The dialogs shown modeless now.
  bool Shown(int id) const;
  // One frame of the scene into the drawing area.
  void Redraw();
  // The picture of the scene, rendered now into the drawing area, written
  // to path (PNG, PostScript or SVG by the extension); false with a message.
  bool Export_Picture(const std::string& path, std::string& message);

 private:
  void command(int number);
  void push_button(int dialog, int control);
  void field_changed(int dialog, int field);
  bool load(bool set_orientation);     // false: the file could not be read
  bool save(const std::string& name);  // false: not written (the user is told)
  void save_as();
  bool ask_to_save();  // false: the user cancelled
  void end_program();
  void remove_icons();
  void export_graphics();
  void help();
  void poll();
  void show(int id);
  void hide(int id);
  void make_widgets(int id);
  // The entry of an atom or bond list: the selected one while the dialog's
  // list exists, else the last object (the list's first entry when empty).
  int atom_entry() const;
  int bond_entry() const;
  void status(std::string_view text);
  void error_box(std::string_view text, std::string_view title = "ZtStudio");
  std::optional<double> read_real(int dialog, int field, double lo, double hi);
  std::optional<int> selected(int list) const;

  void Fill_Dialogs();
  void Fill_Symmetry();
  void Show_Selected_Atom();
  void Show_Selected_Bond();
  void Fill_K_Vector_List();
  void fill_atom_list();
  void fill_bond_list();
  void apply_box();
  void apply_cell();
  void symmetry_ok();
  void atom_insert();
  void bond_insert();

  Context_Factory make_context_;
  std::unique_ptr<platform::gl::Context> context_;
  Scene model_;
  std::unique_ptr<Scene_Objects> objects_;
  std::unique_ptr<Scene_File> file_;
  std::map<int, platform::ui::Dialog> dialogs_;
  std::string file_name_;
  std::string install_dir_;
  std::filesystem::path icon_folder_;  // the tool buttons' pictures while the window is open
  std::string system_code_ = "LINU";
  char separator_ = '/';
  bool read_continuous_ = false;
  bool child_open_ = false;
  bool changed_ = false;
  bool ended_ = false;
  int reads_ = 0;
  Colour default_cell_colour_{0.5f, 0.5f, 0.5f, 1.0f};
  // Polling: the stamp of the file last read and the one seen last tick.
  struct Stamp {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    bool exists = false;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  std::optional<Stamp> stamp_now() const;
  Stamp read_stamp_{};
  std::optional<Stamp> seen_stamp_;
};

// Clears what the studio keeps outside a Studio (the tests' reset): the
// kit's dialogs, widgets, services and resources.
void Reset_Studio();

}  // namespace zenthrop::viewer::studio

#endif
