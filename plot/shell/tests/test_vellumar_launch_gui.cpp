// The dialogs of the launcher, the peak files and the pair-distribution
// structure file on the wxWidgets kit (label gui: under xvfb-run; skipped
// without a display): each opens modally with its caption and its fields,
// and its Cancel ends the command with nothing written. VELLUMAR_LAUNCH_HOLD_MS
// keeps each dialog up that long before it is cancelled, for a capture.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "plot/shell/shell_launch.h"
#include "plot/shell/shell_pdf_structure.h"
#include "plot/shell/shell_peak_files.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace plot::shell {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;
namespace pt = plot::profile_tools;

// Without DISPLAY it returns false before the toolkit is touched, and SetUp turns that into a
// skip. The two variables are set ahead of start_toolkit because the toolkit reads its environment
// as it starts. The name and argv are static, so pointers to them stay valid after the return.
bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "plot_vellumar_launch_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

// An unset variable gives 0, and so does text that atoi cannot read as a number.
int hold() {
  const char* h = std::getenv("VELLUMAR_LAUNCH_HOLD_MS");
  return h != nullptr ? std::atoi(h) : 0;
}

// The caption of the modal dialog shown, which is then cancelled.
std::string cancel_modal_dialog() {
  // The cast gives null for a frame, so the main window is passed over, and a dialog that is not
  // modal is left alone. The title is copied before EndModal, and the return right after it means
  // the window list is not walked further once it may change.
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    if (d != nullptr && d->IsModal()) {
      const std::string caption = d->GetTitle().ToStdString();
      d->EndModal(ui::kButtonCancel);
      return caption;
    }
  }
  // An empty caption matches none of the cases, so finding no modal dialog fails the comparison in
  // the test.
  return {};
}

struct Dialog_Case {
  const char* name;
  const char* caption;
  std::function<std::string()> run;  // the command; its message afterwards
};
// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const Dialog_Case& c, std::ostream* os) { *os << c.name; }

// Only the message is handed back; the error flag is dropped, as the test judges a cancel by its
// text.
std::string save_peaks(const char* keyword) {
  bool error = false;
  std::string message;
  Save_Peaks_File(keyword, error, message);
  return message;
}

class LaunchDialogsWx : public ::testing::TestWithParam<Dialog_Case> {
 protected:
  void SetUp() override {
    // The skip leaves SetUp here with backend_ still null, which is what TearDown looks at.
    if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("vellumar_launch_wx_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // The working directory becomes an empty folder of this process, so a file written under a
    // relative name lands there and breaks the is_empty check.
    fs::current_path(dir_);
    // The cases share global state within one process, so each starts from a full reset.
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    pt::Reset_Profile_Table();
    pt::Reset_Search_State();
    views::Reset_Plot_State();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Program_State();
    Program().OS_Code = "LINU";
    Install_Program_Resources();
    backend_ = std::make_unique<ui::wx::WxBackend>();
    // The backend has to be in use before WindowOpen, which works through the current one.
    use_ = std::make_unique<ui::ScopedBackend>(*backend_);
    ui::WindowOpen({"vellumar", 900, 600, 0, 0});
    const int s = pt::Append_Profile_Slot();
    pt::Profile_Table().nperfiles = s;
    pt::Profile_Table().Prf(s).Filename = "quartz.dat";
    pt::Profile_Table().Mono(s).Title = "Quartz CELL: 4.913 4.913 5.405 90 90 120 SPGR: P 32 2 1";
    pt::Profile_Table().Mono(s).Scattering_Variable = "2theta";
    pt::Profile_Table().Mono(s).Conversion[0] = 1.54059f;
    std::string message;
    pt::Insert_Peak_Mark(20.86f, 1000.0f, 100.0f, message);
    backend_->pump(200);
  }
  void TearDown() override {
    if (!backend_) return;
    for (const std::string& e : backend_->errors()) {
      // rfind at position 0 is a prefix test: errors that start with WMenuSetState are tolerated,
      // and any other fails the test.
      if (e.rfind("WMenuSetState", 0) != 0) ADD_FAILURE() << e;
    }
    ui::WindowClose();
    backend_->pump(100);
    // The scope refers to the backend, so it goes first; the window was closed while both still
    // existed.
    use_.reset();
    backend_.reset();
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    pt::Reset_Profile_Table();
    pt::Reset_Search_State();
    Reset_Program_State();
    // The process leaves the folder before it is removed, and the error_code overload keeps a
    // failed removal from throwing.
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path old_, dir_;
  std::unique_ptr<ui::wx::WxBackend> backend_;
  std::unique_ptr<ui::ScopedBackend> use_;
};

TEST_P(LaunchDialogsWx, DialogShowsItsCaptionAndCancelEndsTheCommand) {
  const Dialog_Case& c = GetParam();
  std::string caption;
  // The cancel is scheduled before the command runs, because run() blocks in the dialog's modal
  // loop and only a timer can act meanwhile. With a hold of 2000 it fires after 2700 ms, without
  // one after 700 ms. The caption is captured by reference, so it must outlive the run.
  backend_->run_after(700 + hold(), [&] { caption = cancel_modal_dialog(); });
  const std::string message = c.run();
  EXPECT_EQ(caption, c.caption);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Captions are compared character for character with the dialog's title. The names become part of
// the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, LaunchDialogsWx,
    ::testing::Values(Dialog_Case{"Sequential", "Sequential mode of Zenthrop:",
                                  [] {
                                    Sequential_Arguments a;
                                    int status = 0;
                                    std::string message;
                                    Sequential_Run_Dialog(a, status, message);
                                    return message;
                                  }},
                      Dialog_Case{"Dicvol", "Input parameters for DICVOL", [] { return save_peaks("DicvolFormat"); }},
                      Dialog_Case{"Propamon", "Input parameters for PROPAMON",
                                  [] { return save_peaks("propamonFormat"); }},
                      Dialog_Case{"Ito", "Input parameters for ITO", [] { return save_peaks("ItoFormat"); }},
                      Dialog_Case{"Treor", "Input paramaters for TREOR", [] { return save_peaks("TreorFormat"); }},
                      Dialog_Case{"PdfStructure", "Preparation of a TVL file appropriate for Pairolin",
                                  [] {
                                    std::string out;
                                    // It starts true, so the cancel is recognised only if the
                                    // command itself clears it.
                                    bool run = true;
                                    Prepare_PDF_Structure_File(out, run);
                                    // This command has no message, so an empty name together with
                                    // a cleared flag is translated to the expected text. An empty
                                    // name with run still true returns the empty string and fails.
                                    return out.empty() && !run ? std::string("Cancelled") : out;
                                  }}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace plot::shell
