// The wxWidgets form of the backend. Toolkit windows are created and
// destroyed by the toolkit's own parent/child ownership (wxWidgets deletes
// child windows with their parent), so the raw pointers kept here never own.
// Messages for the program collect in a queue that next_message() drains.
// A picture window keeps the last picture put into it and repaints from it
// by itself: a paint never asks the program for anything, and a picture
// equal to the one shown is not drawn again. Long work inside a command
// still gets its windows painted: text written to a pane serves the
// toolkit's pending events now and then.
#include "platform/ui/ui_wx_backend.h"

#include <limits>

#include "platform/ui/ui_file_filter.h"
#include "platform/ui/ui_services.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <set>

namespace platform::ui::wx {
namespace {

// The programs' texts are single bytes of ISO 8859-1; the toolkit's are
// Unicode. A character beyond 8859-1 typed by the user comes back as '?'.
wxString to_wx(std::string_view s) { return wxString(s.data(), wxConvISO8859_1, s.size()); }

// The programs write their listings in columns of fixed width: their text
// panes show them in a fixed-pitch font of the toolkit's size, so that the
// columns of a table line up.
void use_listing_font(wxWindow* w) {
  const wxFont base = w->GetFont();
  w->SetFont(wxFont(wxFontInfo(base.IsOk() ? base.GetPointSize() : 10).Family(wxFONTFAMILY_TELETYPE)));
}
std::string from_wx(const wxString& s) {
  std::string out;
  out.reserve(s.length());
  for (const wxUniChar c : s) {
    const wxUint32 u = c.GetValue();
    out += u < 256 ? static_cast<char>(static_cast<unsigned char>(u)) : '?';
  }
  return out;
}

// File names are not single-byte text: the file system holds them in its
// own encoding (UTF-8 here, where a folder "dir ü" is the bytes c3 bc), and
// the toolkit shows and returns them through its file-name conversion. A
// name that conversion cannot read goes as single bytes.
wxString path_to_wx(std::string_view path) {
  const std::string p(path);
  wxString s(p.c_str(), *wxConvFileName);
  if (s.empty() && !p.empty()) return to_wx(path);
  return s;
}
std::string path_from_wx(const wxString& s) {
  const wxCharBuffer b = s.fn_str();
  if (b.data() == nullptr || (b.length() == 0 && !s.empty())) return from_wx(s);
  return std::string(b.data(), b.length());
}

// Pane texts use LF alone; the programs write CR LF.
wxString pane_text(std::string_view s) {
  std::string t;
  t.reserve(s.size());
  for (char c : s) {
    if (c != '\r') t += c;
  }
  return to_wx(t);
}

int toolkit_state = 0;  // 0 not tried, 1 running, -1 failed

}  // namespace

bool start_toolkit(int argc, char** argv) {
  if (toolkit_state != 0) return toolkit_state > 0;
  // A failed check inside the toolkit is written to standard error; its
  // own modal report would stop a program (and a test) until answered.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    std::fprintf(stderr, "toolkit check failed: %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
  });
  // The toolkit takes ownership of its application object.
  wxApp::SetInstance(new wxApp());
  int n = argc;
  if (!wxEntryStart(n, argv) || wxTheApp == nullptr || !wxTheApp->CallOnInit()) {
    toolkit_state = -1;
    return false;
  }
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler());
  toolkit_state = 1;
  return true;
}

// The grid of a tab control's page (a panel with a vertical sizer): the
// grid-bag sizer standing first in it, made on first use.
wxGridBagSizer* page_grid(wxWindow* page) {
  wxSizer* rows = page->GetSizer();
  if (rows == nullptr) return nullptr;
  if (rows->GetItemCount() > 0) {
    if (auto* g = dynamic_cast<wxGridBagSizer*>(rows->GetItem(static_cast<std::size_t>(0))->GetSizer())) return g;
  }
  auto* g = new wxGridBagSizer(2, 6);
  rows->Insert(0, g, 0, wxALL, 6);
  return g;
}

// Puts a control into its cell of a page's grid.
void put_in_cell(wxWindow* page, wxWindow* control, const Placement& p, int flags) {
  if (wxGridBagSizer* g = page_grid(page)) {
    g->Add(control, wxGBPosition(p.row, p.column), wxGBSpan(1, std::max(p.span, 1)),
           flags | wxALIGN_CENTER_VERTICAL);
  }
}

// A child window that shows the pictures put into it and reports the mouse.
class PictureWindow final : public wxWindow {
 public:
  PictureWindow(wxWindow* parent, WxBackend::Impl& owner, int handle);
  void put(int x, int y, const PictureView& p);
  bool tracking = false;
  int paints = 0;

 private:
  void ensure_backing();
  wxBitmap backing_;
  // The last picture put, to tell a changed picture from the same one again.
  int last_x_ = 0, last_y_ = 0, last_width_ = 0, last_height_ = 0;
  std::vector<std::uint8_t> last_rgba_;
  WxBackend::Impl& owner_;
  int handle_;
};

struct WxBackend::Impl {
  struct Win {
    wxWindow* window = nullptr;
    wxTextCtrl* text = nullptr;
    PictureWindow* picture = nullptr;
  };
  std::unique_ptr<wxGUIEventLoop> loop;
  std::unique_ptr<wxEventLoopActivator> activator;
  wxFrame* frame = nullptr;
  wxSplitterWindow* splitter = nullptr;
  std::map<int, Win> windows;
  std::map<int, wxMenuItem*> items;  // by command number (and numbered popups)
  std::map<int, std::size_t> top_popups;  // numbered menus of the bar: their place
  std::map<int, std::size_t> top_commands;  // commands standing at the top: their menu's place
  std::map<int, int> commands;        // toolkit id -> command number (ids stay below 0x7fff)
  std::deque<Message> queue;
  std::vector<std::string> errors;
  std::vector<std::unique_ptr<wxTimer>> timers;
  int next_handle = 1;
  int selected = kMainWindow;
  // The text pane's share of the split, kept on resizes (the user's share
  // once the sash has been moved).
  double split_fraction = 0.5;
  std::chrono::steady_clock::time_point last_served{};

  void push(const Message& m) {
    queue.push_back(m);
    wxWakeUpIdle();
  }
  // Events already waiting are served, at most every 100 ms, so that a
  // command that runs for long still gets its panes painted; their messages
  // wait in the queue for the program's loop.
  void keep_alive() {
    if (!loop) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_served < std::chrono::milliseconds(100)) return;
    last_served = now;
    while (loop->Pending()) loop->Dispatch();
  }
  wxTextCtrl* selected_text() {
    const auto it = windows.find(selected);
    return it == windows.end() ? nullptr : it->second.text;
  }
  void serve(int milliseconds) {
    if (!loop) return;
    loop->DispatchTimeout(static_cast<unsigned long>(std::max(milliseconds, 0)));
    while (loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessIdle();
    last_served = std::chrono::steady_clock::now();
  }
};

PictureWindow::PictureWindow(wxWindow* parent, WxBackend::Impl& owner, int handle)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      owner_(owner),
      handle_(handle) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    ensure_backing();
    dc.DrawBitmap(backing_, 0, 0);
    ++paints;
  });
  auto button_of = [](const wxMouseEvent& e) {
    return e.GetButton() == wxMOUSE_BTN_RIGHT ? 3 : e.GetButton() == wxMOUSE_BTN_MIDDLE ? 2 : 1;
  };
  // While tracking, the mouse is held for this window from a press to its
  // release (a drag may leave the window); between drags it is free, so the
  // menus take their clicks and moves still come while over the window.
  auto press = [this, button_of](wxMouseEvent& e) {
    if (tracking && !HasCapture()) CaptureMouse();
    owner_.push(Message::press(handle_, button_of(e), e.GetX(), e.GetY()));
  };
  auto release = [this, button_of](wxMouseEvent& e) {
    if (HasCapture()) ReleaseMouse();
    if (tracking) owner_.push(Message::release(handle_, button_of(e), e.GetX(), e.GetY()));
  };
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
  Bind(wxEVT_LEFT_DOWN, press);
  Bind(wxEVT_MIDDLE_DOWN, press);
  Bind(wxEVT_RIGHT_DOWN, press);
  Bind(wxEVT_LEFT_UP, release);
  Bind(wxEVT_MIDDLE_UP, release);
  Bind(wxEVT_RIGHT_UP, release);
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (tracking) owner_.push(Message::move(handle_, e.GetX(), e.GetY()));
  });
}

void PictureWindow::ensure_backing() {
  const wxSize s = GetClientSize();
  if (backing_.IsOk() && backing_.GetWidth() == s.GetWidth() && backing_.GetHeight() == s.GetHeight()) return;
  wxBitmap fresh(std::max(s.GetWidth(), 1), std::max(s.GetHeight(), 1), 24);
  wxMemoryDC dc(fresh);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  if (backing_.IsOk()) dc.DrawBitmap(backing_, 0, 0);
  dc.SelectObject(wxNullBitmap);
  backing_ = fresh;
}

void PictureWindow::put(int x, int y, const PictureView& p) {
  ensure_backing();
  const std::size_t n = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
  if (p.width < 1 || p.height < 1 || p.rgba.size() < n * 4u) return;
  if (x == last_x_ && y == last_y_ && p.width == last_width_ && p.height == last_height_ &&
      last_rgba_.size() == n * 4u && std::memcmp(last_rgba_.data(), p.rgba.data(), n * 4u) == 0)
    return;
  last_x_ = x;
  last_y_ = y;
  last_width_ = p.width;
  last_height_ = p.height;
  last_rgba_.assign(p.rgba.begin(), p.rgba.begin() + static_cast<std::ptrdiff_t>(n * 4u));
  wxImage image(p.width, p.height, false);
  unsigned char* rgb = image.GetData();
  for (std::size_t i = 0; i < n; ++i) {
    rgb[3 * i] = p.rgba[4 * i];
    rgb[3 * i + 1] = p.rgba[4 * i + 1];
    rgb[3 * i + 2] = p.rgba[4 * i + 2];
  }
  wxMemoryDC dc(backing_);
  dc.DrawBitmap(wxBitmap(image, 24), x, y);
  dc.SelectObject(wxNullBitmap);
  Refresh(false);
  Update();
  owner_.keep_alive();
}

// Text appended to text fields goes to their controls (defined below).
void flush_text_fields(WxBackend::Widgets& w);

void WxBackend::pump(int milliseconds) {
  flush_text_fields(*widgets_);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    impl_->serve(10);
  } while (std::chrono::steady_clock::now() < end);
}

ScreenRect WxBackend::screen_rect(int handle) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end() || it->second.window == nullptr) return {};
  wxWindow* w = it->second.window;
  const wxPoint at = w->ClientToScreen(wxPoint(0, 0));
  const wxSize s = w->GetClientSize();
  return {at.x, at.y, s.GetWidth(), s.GetHeight()};
}

ScreenRect WxBackend::frame_rect(int handle) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end() || it->second.window == nullptr) return {};
  const wxWindow* w = it->second.window;
  const wxPoint at = w->GetScreenPosition();
  const wxSize s = w->GetSize();
  return {at.x, at.y, s.GetWidth(), s.GetHeight()};
}

void* WxBackend::native_window(int handle) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end()) return nullptr;
  wxWindow* w = it->second.picture != nullptr ? static_cast<wxWindow*>(it->second.picture) : it->second.window;
  return w;
}

bool WxBackend::main_window_open() const noexcept { return impl_->frame != nullptr; }
const std::vector<std::string>& WxBackend::errors() const noexcept { return impl_->errors; }
std::size_t WxBackend::queued_messages() const noexcept { return impl_->queue.size(); }

int WxBackend::paint_count(int handle) const noexcept {
  const auto it = impl_->windows.find(handle);
  return it == impl_->windows.end() || it->second.picture == nullptr ? 0 : it->second.picture->paints;
}

void WxBackend::post_command_after(int command, int milliseconds) {
  auto timer = std::make_unique<wxTimer>();
  timer->Bind(wxEVT_TIMER, [this, command](wxTimerEvent&) { impl_->push(Message::menu(command)); });
  timer->StartOnce(std::max(milliseconds, 1));
  impl_->timers.push_back(std::move(timer));
}

int WxBackend::message_box(int buttons, int icon, int default_button, std::string_view message,
                           std::string_view title) {
  long style = wxOK;
  if (buttons == kButtonsYesNo) style = wxYES_NO;
  if (buttons == kButtonsYesNoCancel) style = wxYES_NO | wxCANCEL;
  if (buttons == kButtonsOkCancel) style = wxOK | wxCANCEL;
  switch (icon) {
    case kIconStop: style |= wxICON_STOP; break;
    case kIconQuestion: style |= wxICON_QUESTION; break;
    case kIconExclamation: style |= wxICON_EXCLAMATION; break;
    case kIconInformation: style |= wxICON_INFORMATION; break;
    default: break;
  }
  if ((buttons == kButtonsYesNo || buttons == kButtonsYesNoCancel) && default_button == kAnswerNo)
    style |= wxNO_DEFAULT;
  if (buttons == kButtonsOkCancel && default_button == kAnswerCancel) style |= wxCANCEL_DEFAULT;
  wxMessageDialog box(impl_->frame, to_wx(message), to_wx(title), style);
  const int r = box.ShowModal();
  raise_modeless_dialogs();
  if (r == wxID_NO) return kAnswerNo;
  if (r == wxID_CANCEL) return kAnswerCancel;
  return kAnswerYes;
}

int WxBackend::screen_info(int item) {
  const wxSize s = wxGetDisplaySize();
  if (item == kScreenWidth) return s.GetWidth();
  if (item == kScreenHeight) return s.GetHeight();
  return 0;
}

int WxBackend::open_child_window(std::string_view title, int size) {
  const int h = impl_->next_handle++;
  // A child stands over the main frame's client area, below its menu and
  // tool bars: a mode that puts its own menu and tool bar in the frame (the
  // plotting program's generic graphics) is driven from there, which a child
  // at the frame's corner would hide.
  wxPoint at = wxDefaultPosition;
  if (impl_->frame != nullptr && impl_->frame->IsShown()) at = impl_->frame->ClientToScreen(wxPoint(0, 0));
  auto* f = new wxFrame(impl_->frame, wxID_ANY, to_wx(title), at, wxSize(size, size));
  auto* text = new wxTextCtrl(f, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
  use_listing_font(text);
  // The frame's own close box: the program hears of it, and the kit forgets
  // the window before the toolkit destroys it, so that nothing is written
  // into it afterwards. A frame with a tool bar or status bar of the kit's
  // stays for the program to close (the bars are the kit's to let go).
  f->Bind(wxEVT_CLOSE_WINDOW, [this, h, f](wxCloseEvent& e) {
    impl_->push(Message::close(h));
    if ((f->GetToolBar() != nullptr || f->GetStatusBar() != nullptr) && e.CanVeto()) {
      e.Veto();
      return;
    }
    const auto it = impl_->windows.find(h);
    if (it != impl_->windows.end() && it->second.window == f) impl_->windows.erase(it);
    if (impl_->selected == h) impl_->selected = kMainWindow;
    e.Skip();
  });
  f->Show();
  impl_->windows[h] = {f, text, nullptr};
  impl_->selected = h;
  return h;
}

bool WxBackend::close_window_as_user(int handle) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end() || handle == kMainWindow || it->second.window == nullptr) return false;
  auto* top = dynamic_cast<wxTopLevelWindow*>(it->second.window);
  if (top == nullptr) return false;
  top->Close();
  return true;
}

void WxBackend::edit_file(int handle, std::string_view file_name, int, int) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end() || it->second.text == nullptr) return;
  std::string name(file_name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) {
    it->second.text->Clear();
  } else {
    it->second.text->LoadFile(path_to_wx(name));
  }
}

void WxBackend::select_window(int handle) { impl_->selected = handle; }

int WxBackend::editor_info(int item) {
  wxTextCtrl* t = impl_->selected_text();
  return item == kEditorTextLength && t != nullptr ? static_cast<int>(t->GetLastPosition()) : 0;
}

void WxBackend::put_text_part(std::string_view text, int position) {
  wxTextCtrl* t = impl_->selected_text();
  if (t == nullptr) return;
  const long last = t->GetLastPosition();
  t->SetInsertionPoint(std::clamp(static_cast<long>(position) - 1, 0L, last));
  t->WriteText(pane_text(text));
  impl_->keep_alive();
}

void WxBackend::append_text(std::string_view text) {
  if (wxTextCtrl* t = impl_->selected_text()) t->AppendText(pane_text(text));
  impl_->keep_alive();
}

void WxBackend::close_child_window(int handle) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end() || handle == kMainWindow) return;
  if (it->second.window != nullptr && it->second.window->GetParent() == impl_->frame &&
      dynamic_cast<wxFrame*>(it->second.window) != nullptr) {
    it->second.window->Destroy();
  }
  impl_->windows.erase(it);
  if (impl_->selected == handle) impl_->selected = kMainWindow;
}

int WxBackend::open_main_window(const MainWindowSpec& spec, const MenuResource* menu) {
  if (impl_->frame != nullptr) impl_->frame->Destroy();
  impl_->frame = new wxFrame(nullptr, wxID_ANY, to_wx(spec.title), wxPoint(0, 0), wxSize(spec.width, spec.height));
  impl_->frame->CreateStatusBar();
  impl_->windows[kMainWindow] = {impl_->frame, nullptr, nullptr};
  if (menu != nullptr) set_menu(*menu);
  impl_->frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    // The check mark is the program's to set (WMenuSetState), not the click's.
    const auto c = impl_->commands.find(e.GetId());
    if (c == impl_->commands.end()) return;
    const auto it = impl_->items.find(c->second);
    if (it != impl_->items.end() && it->second->IsCheckable()) it->second->Check(!it->second->IsChecked());
    impl_->push(Message::menu(c->second));
  });
  impl_->frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (e.CanVeto()) e.Veto();
    impl_->push(Message::close());
  });
  // The frame that is resized, not the one the kit holds: a resize can come
  // while close_main_window lets the frame go (the kit's pointer is then null).
  impl_->frame->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    auto* resized = dynamic_cast<wxWindow*>(e.GetEventObject());
    if (resized == nullptr || resized != impl_->frame) return;
    const wxSize s = resized->GetClientSize();
    impl_->push(Message::resize(kMainWindow, s.GetWidth(), s.GetHeight()));
  });
  impl_->frame->Show();
  impl_->frame->SetClientSize(spec.width, spec.height);
  impl_->selected = kMainWindow;
  return kMainWindow;
}

void WxBackend::set_window_title(std::string_view title) {
  if (impl_->frame != nullptr) impl_->frame->SetTitle(to_wx(title));
}

void WxBackend::set_menu(const MenuResource& menu) {
  if (impl_->frame == nullptr) return;
  impl_->items.clear();
  impl_->top_popups.clear();
  impl_->top_commands.clear();
  impl_->commands.clear();
  int next_id = 1000;
  auto id_of = [this, &next_id](int command) {
    const int id = next_id++;
    impl_->commands[id] = command;
    return id;
  };
  auto* bar = new wxMenuBar();
  auto fill = [this, &id_of](auto&& self, wxMenu* into, const std::vector<MenuItem>& items) -> void {
    for (const MenuItem& i : items) {
      if (i.separator()) {
        into->AppendSeparator();
        continue;
      }
      if (!i.items.empty()) {
        auto* sub = new wxMenu();
        self(self, sub, i.items);
        wxMenuItem* popup = into->AppendSubMenu(sub, to_wx(i.text), to_wx(i.status));
        popup->Enable(i.enabled);
        if (i.command != 0) impl_->items[i.command] = popup;
        continue;
      }
      // A check item shows its box in this toolkit even unchecked: an entry
      // becomes one when it is first checked (set_menu_state).
      wxMenuItem* item = i.checked ? into->AppendCheckItem(id_of(i.command), to_wx(i.text), to_wx(i.status))
                                   : into->Append(id_of(i.command), to_wx(i.text), to_wx(i.status));
      if (i.checked) item->Check(true);
      item->Enable(i.enabled);
      impl_->items[i.command] = item;
    }
  };
  for (const MenuItem& top : menu.items) {
    auto* m = new wxMenu();
    if (top.items.empty()) {
      // A menu bar holds menus only: a command at the top is a menu of its
      // own name holding that one command.
      wxMenuItem* item = m->Append(id_of(top.command), to_wx(top.text), to_wx(top.status));
      item->Enable(top.enabled);
      impl_->items[top.command] = item;
      impl_->top_commands[top.command] = bar->GetMenuCount();
    } else {
      fill(fill, m, top.items);
      if (top.command != 0) impl_->top_popups[top.command] = bar->GetMenuCount();
    }
    bar->Append(m, to_wx(top.text));
  }
  impl_->frame->SetMenuBar(bar);
  for (std::size_t place = 0; place < menu.items.size(); ++place) {
    if (!menu.items[place].enabled) bar->EnableTop(place, false);
  }
}

void WxBackend::set_menu_state(int command, MenuState state, bool on) {
  const auto top = impl_->top_popups.find(command);
  if (top != impl_->top_popups.end()) {
    if (state == MenuState::Enabled && impl_->frame != nullptr && impl_->frame->GetMenuBar() != nullptr)
      impl_->frame->GetMenuBar()->EnableTop(top->second, on);
    return;
  }
  const auto it = impl_->items.find(command);
  if (it == impl_->items.end()) return;
  const auto at_top = impl_->top_commands.find(command);
  if (state == MenuState::Enabled && at_top != impl_->top_commands.end() && impl_->frame != nullptr &&
      impl_->frame->GetMenuBar() != nullptr)
    impl_->frame->GetMenuBar()->EnableTop(at_top->second, on);  // the bar's menu of its own greys too
  if (state == MenuState::Enabled) {
    it->second->Enable(on);
  } else if (it->second->IsCheckable()) {
    it->second->Check(on);
  } else if (on && it->second->GetSubMenu() == nullptr && it->second->GetMenu() != nullptr) {
    // The entry's first check mark: a check item in its place.
    wxMenuItem* plain = it->second;
    wxMenu* menu = plain->GetMenu();
    const int id = plain->GetId();
    std::size_t place = 0;
    menu->FindChildItem(id, &place);
    const wxString label = plain->GetItemLabel();
    const wxString help = plain->GetHelp();
    const bool enabled = plain->IsEnabled();
    menu->Destroy(plain);
    wxMenuItem* checked = menu->InsertCheckItem(place, id, label, help);
    checked->Enable(enabled);
    checked->Check(true);
    it->second = checked;
  }
}

void WxBackend::set_menu_text(int command, std::string_view text) {
  const auto top = impl_->top_popups.find(command);
  if (top != impl_->top_popups.end()) {
    if (impl_->frame != nullptr && impl_->frame->GetMenuBar() != nullptr)
      impl_->frame->GetMenuBar()->SetMenuLabel(top->second, to_wx(text));
    return;
  }
  const auto it = impl_->items.find(command);
  if (it != impl_->items.end()) it->second->SetItemLabel(to_wx(text));
}

void WxBackend::set_status_text(std::string_view text) {
  if (impl_->frame != nullptr) impl_->frame->SetStatusText(to_wx(text));
}

SplitWindows WxBackend::split_window(const SplitSpec& spec) {
  SplitWindows out;
  if (impl_->frame == nullptr) return out;
  impl_->splitter = new wxSplitterWindow(impl_->frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxSP_LIVE_UPDATE | wxSP_3DSASH);
  out.pane = impl_->next_handle++;
  out.child = impl_->next_handle++;
  auto* text = new wxTextCtrl(impl_->splitter, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
  use_listing_font(text);
  auto* picture = new PictureWindow(impl_->splitter, *impl_, out.child);
  picture->Bind(wxEVT_SIZE, [this, out](wxSizeEvent& e) {
    e.Skip();
    const wxSize s = e.GetSize();
    impl_->push(Message::resize(out.child, s.GetWidth(), s.GetHeight()));
  });
  const wxSize c = impl_->frame->GetClientSize();
  const double f = std::clamp(static_cast<double>(spec.pane_fraction), 0.05, 0.95);
  impl_->split_fraction = f;
  impl_->splitter->SetSashGravity(f);
  impl_->splitter->SetMinimumPaneSize(20);
  // The frame gets its final size from the X server some time after it is
  // shown, and the sash would keep the split of the first, provisional size:
  // every resize places the sash at the kept fraction instead.
  impl_->splitter->Bind(wxEVT_SPLITTER_SASH_POS_RESIZE, [this](wxSplitterEvent& e) {
    if (e.GetNewSize() > 0) e.SetSashPosition(static_cast<int>(std::lround(impl_->split_fraction * e.GetNewSize())));
  });
  impl_->splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this](wxSplitterEvent& e) {
    e.Skip();
    const wxSize s = impl_->splitter->GetClientSize();
    const int along = impl_->splitter->GetSplitMode() == wxSPLIT_VERTICAL ? s.GetWidth() : s.GetHeight();
    if (along > 0 && e.GetSashPosition() > 0)
      impl_->split_fraction = std::clamp(static_cast<double>(e.GetSashPosition()) / along, 0.05, 0.95);
  });
  if (spec.orientation == SplitOrientation::SideBySide) {
    impl_->splitter->SplitVertically(text, picture, static_cast<int>(std::lround(f * c.GetWidth())));
  } else {
    impl_->splitter->SplitHorizontally(text, picture, static_cast<int>(std::lround(f * c.GetHeight())));
  }
  impl_->frame->Layout();
  impl_->splitter->SetSize(impl_->frame->GetClientSize());
  impl_->windows[out.pane] = {text, text, nullptr};
  impl_->windows[out.child] = {picture, nullptr, picture};
  return out;
}

WindowSize WxBackend::window_size(int handle) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end() || it->second.window == nullptr) return {};
  // A child information window with a picture below its text: the size
  // the picture has (the text's strip is not the program's to draw on).
  const Impl::Win& w = it->second;
  const wxSize s = w.picture != nullptr && w.text != nullptr && w.window != impl_->frame
                       ? w.picture->GetClientSize()
                       : w.window->GetClientSize();
  return {s.GetWidth(), s.GetHeight()};
}

void WxBackend::put_picture(int handle, int x, int y, const PictureView& picture) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end()) return;
  Impl::Win& w = it->second;
  if (w.picture == nullptr && w.text != nullptr && w.window != nullptr && w.window != impl_->frame) {
    // A child information window takes a picture too: a drawing area below
    // its text, as large as the picture.
    auto* area = new PictureWindow(w.window, *impl_, handle);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    w.text->SetMinSize(wxSize(-1, 48));
    rows->Add(w.text, 0, wxEXPAND);
    rows->Add(area, 1, wxEXPAND);
    w.window->SetSizer(rows);
    w.window->SetClientSize(std::max(x + picture.width, 200), y + picture.height + 48);
    w.window->Layout();
    w.picture = area;
  }
  if (w.picture == nullptr) return;
  w.picture->put(x, y, picture);
}

void WxBackend::set_mouse_tracking(int handle, bool on) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end() || it->second.picture == nullptr) return;
  PictureWindow* area = it->second.picture;
  area->tracking = on;
  // Switched on while a button is held (a drag that starts at the press):
  // the mouse is held for the rest of it.
  if (on && wxGetMouseState().ButtonIsDown(wxMOUSE_BTN_ANY) && !area->HasCapture()) area->CaptureMouse();
  if (!on && area->HasCapture()) area->ReleaseMouse();
}

Message WxBackend::next_message() {
  flush_text_fields(*widgets_);
  while (impl_->queue.empty()) {
    if (!impl_->loop) return Message::close();
    impl_->serve(50);
  }
  const Message m = impl_->queue.front();
  impl_->queue.pop_front();
  return m;
}

void WxBackend::post_command(int command) { impl_->push(Message::menu(command)); }

// The widgets of a dialog move into it while it is shown, and their
// controls go with it when it closes (defined below).
// A modeless dialog of a scrolled area above its row of push buttons sized
// to the whole content when it fits, else to the screen's height with a
// scroll bar; with grow_only it never becomes smaller than it is.
void Fit_Modeless_Dialog(wxDialog* box, bool grow_only);
namespace {
wxSize wrapped_size(wxSizer* bar, int width);
}  // namespace
// Text widgets of at most this capacity are single-line fields.
constexpr int kLineFieldCapacity = 255;
void adopt_widgets(WxBackend::Widgets& w, int owner, wxWindow* area);
void release_widgets(WxBackend::Widgets& w, int owner);
// A panel of dialog owner, in parent, where the program's widget of that
// number stands (beside or under the label naming it) while the dialog is
// shown; the caller puts the panel in its place.
wxWindow* widget_slot(WxBackend::Widgets& w, int widget, int owner, wxWindow* parent);

int WxBackend::show_dialog(Dialog& dialog) {
  wxDialog outer_box(impl_->frame, wxID_ANY, to_wx(dialog.caption()), wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  // The fields scroll when the dialog is taller than the screen; the push
  // buttons stay below them in a row that wraps.
  auto* scroll = new wxScrolledWindow(&outer_box, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
  wxWindow& box = *scroll;
  auto* rows = new wxBoxSizer(wxVERTICAL);
  auto* buttons = new wxWrapSizer(wxHORIZONTAL);
  std::map<int, wxWindow*> fields;
  for (const ControlState& c : dialog.controls()) {
    const ControlResource& r = c.resource;
    switch (r.kind) {
      case ControlKind::Label:
      case ControlKind::Group:
        rows->Add(new wxStaticText(&box, wxID_ANY, to_wx(r.caption)), 0, wxALL, 4);
        if (r.beside != 0) {
          // The program's widget of that number comes under its label, as
          // a field comes under its caption.
          rows->Add(widget_slot(*widgets_, r.beside, dialog.id(), &box), 0, wxEXPAND);
        }
        break;
      case ControlKind::Text: {
        if (!r.caption.empty()) rows->Add(new wxStaticText(&box, wxID_ANY, to_wx(r.caption)), 0, wxLEFT | wxTOP, 4);
        auto* t = new wxTextCtrl(&box, r.number, to_wx(c.text));
        rows->Add(t, 0, wxEXPAND | wxALL, 4);
        fields[r.number] = t;
        break;
      }
      case ControlKind::Integer: {
        if (!r.caption.empty()) rows->Add(new wxStaticText(&box, wxID_ANY, to_wx(r.caption)), 0, wxLEFT | wxTOP, 4);
        auto* s = new wxSpinCtrl(&box, r.number, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                 r.minimum, r.maximum, c.value);
        rows->Add(s, 0, wxALL, 4);
        fields[r.number] = s;
        break;
      }
      case ControlKind::CheckBox: {
        auto* b = new wxCheckBox(&box, r.number, to_wx(r.caption));
        b->SetValue(c.checked);
        rows->Add(b, 0, wxALL, 4);
        fields[r.number] = b;
        break;
      }
      case ControlKind::PushButton: {
        auto* b = new wxButton(&outer_box, r.number, to_wx(r.caption));
        const int number = r.number;
        b->Bind(wxEVT_BUTTON, [&outer_box, number](wxCommandEvent&) { outer_box.EndModal(number); });
        b->Enable(c.enabled);
        buttons->Add(b, 0, wxALL, 4);
        break;
      }
    }
    const auto f = fields.find(r.number);
    if (f != fields.end()) f->second->Enable(c.enabled);
  }
  auto* area = new wxPanel(&box);
  area->SetSizer(new wxBoxSizer(wxVERTICAL));
  rows->Add(area, 1, wxEXPAND);
  adopt_widgets(*widgets_, dialog.id(), area);
  scroll->SetSizer(rows);
  scroll->SetScrollRate(0, 12);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(scroll, 1, wxEXPAND);
  outer->Add(buttons, 0, wxALIGN_RIGHT);
  // As tight as its content while that fits the screen; the fields scroll
  // beyond it.
  const wxSize need = rows->GetMinSize();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  // The buttons in one row when that fits the screen, else wrapped.
  const int one_row = wrapped_size(buttons, std::numeric_limits<int>::max()).x;
  buttons->SetMinSize(wxSize(std::min(one_row, screen.width * 9 / 10 - 20), -1));
  const int bar = wrapped_size(buttons, screen.width * 9 / 10 - 20).y;
  scroll->SetMinSize(wxSize(std::min(need.x, screen.width * 9 / 10 - 20),
                            std::min(need.y, screen.height * 9 / 10 - bar - 40)));
  outer_box.SetSizerAndFit(outer);
  outer_box.CentreOnParent();
  const int pressed = outer_box.ShowModal();
  release_widgets(*widgets_, dialog.id());
  for (const auto& [number, w] : fields) {
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) dialog.put_string(number, from_wx(t->GetValue()));
    if (auto* s = dynamic_cast<wxSpinCtrl*>(w)) dialog.put_integer(number, s->GetValue());
    if (auto* b = dynamic_cast<wxCheckBox*>(w)) dialog.put_check_box(number, b->GetValue());
  }
  return dialog.is_push_button(pressed) ? pressed : kButtonCancel;
}

std::optional<std::string> WxBackend::select_file(const FileSelector& selector) {
  // The kit keeps a blank after ';' as part of the next pattern, and the
  // programs write their lists as "*.dat; *.xys".
  std::string filter = filter_patterns_trimmed(selector.filter);
  while (!filter.empty() && filter.back() == '|') filter.pop_back();
  std::string dir;
  std::string name = selector.initial_name;
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) {
    dir = name.substr(0, slash);
    name = name.substr(slash + 1);
  }
  long style = selector.mode == SelectorMode::Save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN;
  if ((selector.flags & kSelectorMustExist) != 0 && selector.mode == SelectorMode::Open) style |= wxFD_FILE_MUST_EXIST;
  const bool several = (selector.flags & kSelectorMultiple) != 0 && selector.mode == SelectorMode::Open;
  if (several) style |= wxFD_MULTIPLE;
  wxFileDialog box(impl_->frame, to_wx(selector.title), path_to_wx(dir), path_to_wx(name),
                   filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : to_wx(filter), style);
  if (box.ShowModal() != wxID_OK) return std::nullopt;
  if (several) {
    wxArrayString names;
    box.GetFilenames(names);
    if (names.size() > 1) {
      std::string out = path_from_wx(box.GetDirectory());
      for (const wxString& n : names) out += '\0' + path_from_wx(n);
      return out;
    }
  }
  return path_from_wx(box.GetPath());
}

void WxBackend::close_main_window() {
  if (impl_->frame == nullptr) return;
  release_child_windows();
  impl_->frame->Destroy();
  impl_->frame = nullptr;
  impl_->splitter = nullptr;
  impl_->windows.clear();
  impl_->items.clear();
  impl_->commands.clear();
  impl_->serve(0);
}

void WxBackend::record_error(std::string_view text) { impl_->errors.emplace_back(text); }

}  // namespace platform::ui::wx

// ---------------------------------------------------------------------------
// Widgets and the kit's services. Each widget's control lives in the
// container of its owner: a page of a tab control when the owner is one of
// its pages, otherwise a frame of its own per owner (tool and status bars go
// into the main window). The program's changes reach the controls with the
// toolkit's calls that raise no event (ChangeValue, SetCellValue,
// ChangeSelection, and guarded calls where the toolkit has no such form);
// the user's changes come from the controls' events through user_edit().
// ---------------------------------------------------------------------------

#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

namespace platform::ui::wx {

std::string to_toolkit_utf8(std::string_view latin1) { return std::string(to_wx(latin1).utf8_str()); }
std::string from_toolkit_utf8(std::string_view utf8) { return from_wx(wxString::FromUTF8(utf8.data(), utf8.size())); }
std::string path_to_toolkit_utf8(std::string_view path) { return std::string(path_to_wx(path).utf8_str()); }
std::string path_from_toolkit_utf8(std::string_view utf8) {
  return path_from_wx(wxString::FromUTF8(utf8.data(), utf8.size()));
}

namespace {

// The programs' CR LF line ends become LF in a text control and back.
wxString text_to_wx(std::string_view s) {
  std::string t;
  t.reserve(s.size());
  for (char c : s) {
    if (c != '\r') t += c;
  }
  return to_wx(t);
}

std::string text_from_wx(const wxString& s) {
  const std::string t = from_wx(s);
  std::string out;
  out.reserve(t.size() + t.size() / 16);
  for (char c : t) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

wxColour colour_of(int rgb) { return wxColour(static_cast<unsigned char>((rgb >> 16) & 0xFF),
                                               static_cast<unsigned char>((rgb >> 8) & 0xFF),
                                               static_cast<unsigned char>(rgb & 0xFF)); }
int rgb_of(const wxColour& c) { return (c.Red() << 16) | (c.Green() << 8) | c.Blue(); }

wxArrayString strings_of(const std::vector<std::string>& items) {
  wxArrayString a;
  for (const std::string& i : items) a.Add(to_wx(i));
  return a;
}

}  // namespace

struct WxBackend::Widgets {
  explicit Widgets(WxBackend& owner) : b(owner) {}
  WxBackend& b;
  std::map<int, wxWindow*> controls;          // by widget number
  std::map<int, wxWindow*> containers;        // by owner: a panel to put controls into
  // By widget number: the dialog and the panel beside one of its labels
  // where the widget stands (while the dialog is shown).
  std::map<int, std::pair<int, wxWindow*>> slots;
  std::map<int, wxFrame*> frames;             // by owner: the frames made here
  std::map<int, std::map<int, wxTreeItemId>> tree_items;
  std::map<int, std::unique_ptr<wxTimer>> timers;
  // A modeless dialog's window: its own dialog, or the panel it fills on
  // the page of a tab control when its number is such a page.
  std::map<int, wxWindow*> modeless;
  std::map<int, std::shared_ptr<std::map<int, wxWindow*>>> modeless_fields;  // by dialog: its controls by number
  wxToolBar* tool_bar = nullptr;
  std::map<int, int> tool_commands;  // tool id -> command
  // The bars of child windows, by widget number, with their tools.
  struct WindowBar {
    wxToolBar* bar = nullptr;
    std::map<int, int> tools;  // tool id -> command
  };
  std::map<int, WindowBar> window_bars;
  // The status bars of child windows, by widget number.
  std::map<int, wxStatusBar*> window_status_bars;
  // The bar of a tool-bar widget and its tools (nullptr: not shown).
  wxToolBar* bar_of(int id) {
    const auto it = window_bars.find(id);
    if (it != window_bars.end()) return it->second.bar;
    const auto c = controls.find(id);
    return c != controls.end() && c->second == tool_bar ? tool_bar : nullptr;
  }
  std::map<int, int>& tools_of(int id) {
    const auto it = window_bars.find(id);
    return it != window_bars.end() ? it->second.tools : tool_commands;
  }
  int next_tool_id = 20000;
  bool updating = false;  // the program changes a control: its events are not the user's
  bool busy = false;
  std::map<int, std::string> pending;  // text appended to a text field, not yet in its control

  std::chrono::steady_clock::time_point last_flush = std::chrono::steady_clock::now();
  void flush() {
    last_flush = std::chrono::steady_clock::now();
    for (wxGrid* g : batched) g->EndBatch();
    batched.clear();
    if (pending.empty()) return;
    Guard guard(updating);
    for (auto& [id, text] : pending) {
      const auto it = controls.find(id);
      if (it != controls.end()) static_cast<wxTextCtrl*>(it->second)->AppendText(text_to_wx(text));
    }
    pending.clear();
  }

  struct Guard {
    explicit Guard(bool& f) : flag(f), before(f) { flag = true; }
    ~Guard() { flag = before; }
    bool& flag;
    bool before;
  };

  wxWindow* container(int owner) {
    const auto it = containers.find(owner);
    if (it != containers.end()) return it->second;
    auto* f = new wxFrame(b.impl_->frame, wxID_ANY,
                          owner == kEditorWindow ? to_wx(text_editor_title()) : wxString::Format("Window %d", owner),
                          // Beside the main window, one below the other
                          // (where no window manager places them).
                          wxPoint(660, 10 + static_cast<int>(frames.size() % 3) * 340), wxSize(600, 320));
    auto* panel = new wxPanel(f);
    panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    if (owner == kEditorWindow) {
      auto* bar = new wxMenuBar();
      auto* file = new wxMenu();
      file->Append(kEditorSave, "&Save");
      bar->Append(file, "&File");
      f->SetMenuBar(bar);
      f->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        if (e.GetId() == kEditorSave) b.impl_->push(Message::menu(kEditorSave));
      });
    }
    f->Bind(wxEVT_CLOSE_WINDOW, [this, owner](wxCloseEvent& e) {
      if (e.CanVeto()) e.Veto();
      b.impl_->push(Message::close(owner));
    });
    f->Show();
    frames[owner] = f;
    containers[owner] = panel;
    return panel;
  }

  void place(int owner, int id, wxWindow* control, int proportion = 0) {
    wxWindow* parent = control->GetParent();
    // A widget the page's resource places goes into its cell.
    const Placement* cell = find_placement(owner, id);
    const auto page = containers.find(owner);
    if (cell != nullptr && page != containers.end() && page->second == parent &&
        dynamic_cast<wxNotebook*>(parent->GetParent()) != nullptr) {
      // A menu over several columns is as wide as they are.
      if (cell->span > 1) control->SetMinSize(wxSize(std::max(control->GetBestSize().x, 100 * cell->span), -1));
      put_in_cell(parent, control, *cell, 0);
    } else if (parent->GetSizer() != nullptr) {
      parent->GetSizer()->Add(control, proportion, wxEXPAND | wxALL, 4);
    }
    parent->Layout();
    controls[id] = control;
    // A widget put into a shown modeless dialog grows the dialog to it.
    (void)owner;
    grow_around(parent);
  }

  // The tab controls around window w take their largest page's size, and
  // the modeless dialog they stand in grows to its content.
  void grow_around(wxWindow* w) {
    for (wxWindow* p = w; p != nullptr && !p->IsTopLevel(); p = p->GetParent()) {
      auto* book = dynamic_cast<wxNotebook*>(p);
      if (book == nullptr) continue;
      wxSize need(0, 0);
      for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
        wxWindow* page = book->GetPage(i);
        if (page->GetSizer() == nullptr) continue;
        const wxSize m = page->GetSizer()->GetMinSize();
        need.x = std::max(need.x, m.x);
        need.y = std::max(need.y, m.y);
      }
      const wxSize whole = book->CalcSizeFromPage(need);
      book->SetMinSize(wxSize(std::max(500, whole.x), std::max(300, whole.y)));
      if (book->GetParent() != nullptr) book->GetParent()->Layout();
    }
    wxWindow* top = wxGetTopLevelParent(w);
    for (const auto& [n, d] : modeless)
      if (d == top) Fit_Modeless_Dialog(static_cast<wxDialog*>(d), true);
  }

  void edited(const UserEdit& e) {
    if (updating) return;
    if (const std::optional<Message> m = user_edit(e)) b.impl_->push(*m);
  }

  void remove(const Widget& w) {
    const auto it = controls.find(w.id);
    const auto wb = window_bars.find(w.id);
    if (wb != window_bars.end()) {
      // A child window's bar: its frame may be gone already.
      const auto win = b.impl_->windows.find(w.owner);
      auto* f = win == b.impl_->windows.end() ? nullptr : dynamic_cast<wxFrame*>(win->second.window);
      if (f != nullptr && f->GetToolBar() == wb->second.bar) {
        f->SetToolBar(nullptr);
        wb->second.bar->Destroy();
        f->Layout();
      }
      window_bars.erase(wb);
    } else if (const auto ws = window_status_bars.find(w.id); ws != window_status_bars.end()) {
      // A child window's status bar: its frame may be gone already.
      const auto win = b.impl_->windows.find(w.owner);
      auto* f = win == b.impl_->windows.end() ? nullptr : dynamic_cast<wxFrame*>(win->second.window);
      if (f != nullptr && f->GetStatusBar() == ws->second) {
        f->SetStatusBar(nullptr);
        ws->second->Destroy();
        f->Layout();
      }
      window_status_bars.erase(ws);
    } else if (w.kind == WidgetKind::ToolBar && tool_bar != nullptr && b.impl_->frame != nullptr) {
      b.impl_->frame->SetToolBar(nullptr);
      tool_bar->Destroy();
      tool_bar = nullptr;
      tool_commands.clear();
    } else if (w.kind == WidgetKind::StatusBar && b.impl_->frame != nullptr) {
      b.impl_->frame->SetStatusBar(nullptr);
      if (wxStatusBar* s = b.impl_->frame->GetStatusBar()) s->Destroy();
      b.impl_->frame->CreateStatusBar();
    } else if (it != controls.end()) {
      if (w.kind == WidgetKind::Grid) batched.erase(static_cast<wxGrid*>(it->second));
      it->second->Destroy();
    }
    if (it != controls.end()) controls.erase(it);
    tree_items.erase(w.id);
    pending.erase(w.id);
    // A tab control's pages go with it.
    for (int page : w.pages) containers.erase(page);
    // A frame made for an owner goes when its last widget does.
    const auto f = frames.find(w.owner);
    if (f != frames.end()) {
      bool last = true;
      for (const auto& [id, other] : widgets()) {
        if (other.owner == w.owner && id != w.id) last = false;
      }
      if (last) {
        f->second->Destroy();
        frames.erase(f);
        containers.erase(w.owner);
      }
    }
  }

  // The widgets of owner, and those on the pages of its tab controls.
  std::vector<int> family(int owner) {
    std::vector<int> ids;
    std::vector<int> owners{owner};
    for (std::size_t k = 0; k < owners.size(); ++k) {
      for (const auto& [id, w] : widgets()) {
        if (w.owner != owners[k]) continue;
        ids.push_back(id);
        if (w.kind == WidgetKind::Tabs) owners.insert(owners.end(), w.pages.begin(), w.pages.end());
      }
    }
    return ids;
  }

  void forget(int id) {
    const auto it = controls.find(id);
    if (it == controls.end()) return;
    if (auto* g = dynamic_cast<wxGrid*>(it->second)) batched.erase(g);
    controls.erase(it);
    tree_items.erase(id);
    pending.erase(id);
  }

  void adopt(int owner, wxWindow* area) {
    Guard guard(updating);
    const std::vector<int> ids = family(owner);
    // The old controls are forgotten first, then destroyed: only those not
    // inside another of them (a tab control takes its pages' controls with
    // it), so no pointer is used after its window went.
    const bool in_own_frame = frames.count(owner) != 0;
    std::vector<wxWindow*> old;
    for (int id : ids) {
      const auto it = controls.find(id);
      if (it != controls.end() && !in_own_frame) old.push_back(it->second);
      forget(id);
    }
    std::vector<wxWindow*> outermost;
    for (wxWindow* w : old) {
      bool inside = false;
      for (wxWindow* p = w->GetParent(); p != nullptr && !inside; p = p->GetParent())
        inside = std::find(old.begin(), old.end(), p) != old.end();
      if (!inside) outermost.push_back(w);
    }
    for (wxWindow* w : outermost) w->Destroy();
    if (const auto f = frames.find(owner); f != frames.end()) {
      f->second->Destroy();  // with the controls that were in it
      frames.erase(f);
    }
    containers[owner] = area;
    // In order of the family: a tab control before the widgets of its pages.
    for (int id : ids) {
      if (const Widget* w = find_widget(id)) create(*w);
    }
  }

  void release(int owner) {
    for (int id : family(owner)) {
      const Widget* w = find_widget(id);
      if (w != nullptr && w->kind == WidgetKind::Tabs) {
        for (int page : w->pages) containers.erase(page);
      }
      forget(id);
    }
    std::erase_if(slots, [owner](const auto& s) { return s.second.first == owner; });
    containers.erase(owner);
  }

  // ---- grids ----
  void grid_columns(wxGrid* g, const Widget& w) {
    if (g->GetNumberCols() > 0) g->DeleteCols(0, g->GetNumberCols());
    g->AppendCols(static_cast<int>(w.columns.size()));
    for (std::size_t i = 0; i < w.columns.size(); ++i) {
      const GridColumn& c = w.columns[i];
      const int col = static_cast<int>(i);
      g->SetColLabelValue(col, to_wx(c.caption));
      auto* attr = new wxGridCellAttr();
      switch (c.kind) {
        case CellKind::CheckBox:
          attr->SetEditor(new wxGridCellBoolEditor());
          attr->SetRenderer(new wxGridCellBoolRenderer());
          attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
          break;
        case CellKind::Option:
          attr->SetEditor(new wxGridCellChoiceEditor(strings_of(c.options)));
          break;
        case CellKind::Integer:
          // A spin editor inside a range the column gives, else a number field.
          if (c.minimum != std::numeric_limits<int>::min() && c.maximum != std::numeric_limits<int>::max()) {
            attr->SetEditor(new wxGridCellNumberEditor(c.minimum, c.maximum));
          } else {
            attr->SetEditor(new wxGridCellNumberEditor());
          }
          attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
          break;
        case CellKind::Real: {
          // The format's decimals for typing; the cell shows the program's text.
          const std::size_t dot = c.format.find('.');
          const int decimals = dot == std::string::npos ? -1 : std::atoi(c.format.c_str() + dot + 1);
          attr->SetEditor(new wxGridCellFloatEditor(-1, decimals));
          attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
          break;
        }
        case CellKind::Text:
          if (c.length > 0) attr->SetEditor(new wxGridCellTextEditor(static_cast<std::size_t>(c.length)));
          break;
      }
      g->SetColAttr(col, attr);
      // Wide enough for the caption and, for a text column with a length, for
      // that many characters (up to 40).
      // The caption is measured in the labels' own font (bold, wider than
      // the cells' characters), so that it is not cut at both ends.
      int chars = static_cast<int>(c.caption.size());
      if (c.kind == CellKind::Text && c.length > 0) chars = std::max(chars, std::min(c.length, 40));
      int caption_width = 0, caption_height = 0;
      const wxFont label_font = g->GetLabelFont();
      g->GetTextExtent(to_wx(c.caption), &caption_width, &caption_height, nullptr, nullptr, &label_font);
      g->SetColSize(col, std::max({g->GetDefaultColSize(), g->GetCharWidth() * (chars + 2), caption_width + 16}));
    }
  }

  static wxString cell_value(const GridColumn& c, const GridCell& cell) {
    switch (c.kind) {
      case CellKind::CheckBox: return cell.checked ? "1" : "";
      case CellKind::Option:
        return cell.option >= 1 && cell.option <= static_cast<int>(c.options.size())
                   ? to_wx(c.options[static_cast<std::size_t>(cell.option - 1)])
                   : wxString();
      default: return to_wx(cell.text);
    }
  }

  // A grid the program fills stays in a batch until the loop's next turn:
  // the toolkit then repaints it once, not once a cell.
  std::set<wxGrid*> batched;
  void batch(wxGrid* g) {
    if (batched.insert(g).second) g->BeginBatch();
  }

  void grid_value(wxGrid* g, const Widget& w, int row, int column) {
    const GridCell& cell = w.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    g->SetCellValue(row - 1, column - 1, cell_value(w.columns[static_cast<std::size_t>(column - 1)], cell));
  }

  // Colours and read-only state; a cell left at the defaults gets no
  // attributes of its own unless it had some.
  void grid_style(wxGrid* g, const Widget& w, int row, int column, bool always) {
    const GridCell& cell = w.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    const int r = row - 1;
    const int k = column - 1;
    const wxColour fg = cell.foreground >= 0 ? colour_of(cell.foreground) : g->GetDefaultCellTextColour();
    const wxColour bg = cell.background >= 0 ? colour_of(cell.background) : g->GetDefaultCellBackgroundColour();
    if (always || cell.foreground >= 0 || g->GetCellTextColour(r, k) != fg) g->SetCellTextColour(r, k, fg);
    if (always || cell.background >= 0 || g->GetCellBackgroundColour(r, k) != bg) g->SetCellBackgroundColour(r, k, bg);
    if (always || cell.read_only || g->IsReadOnly(r, k)) g->SetReadOnly(r, k, cell.read_only);
  }

  void grid_cell(wxGrid* g, const Widget& w, int row, int column) {
    grid_value(g, w, row, column);
    grid_style(g, w, row, column, false);
  }

  void grid_all(wxGrid* g, const Widget& w) {
    g->BeginBatch();
    const int have = g->GetNumberRows();
    if (have < w.rows()) g->AppendRows(w.rows() - have);
    if (have > w.rows()) g->DeleteRows(w.rows(), have - w.rows());
    for (int r = 1; r <= w.rows(); ++r) {
      const std::string& label = w.row_labels[static_cast<std::size_t>(r - 1)];
      // Rows the control has just appended are empty and plain: only what
      // the model holds beyond that goes to them.
      const bool fresh = r > have;
      if (!fresh || !label.empty()) g->SetRowLabelValue(r - 1, to_wx(label));
      for (int c = 1; c <= static_cast<int>(w.columns.size()); ++c) {
        const GridCell& cell = w.cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
        if (!fresh || !cell.text.empty() || cell.checked || cell.option != 0) grid_value(g, w, r, c);
        if (!fresh || cell.foreground >= 0 || cell.background >= 0 || cell.read_only) grid_style(g, w, r, c, false);
      }
    }
    fit_row_labels(g, w);
    g->EndBatch();
  }

  // The row-label column is at least as wide as its longest label (a page of
  // output switches had its labels cut to their last letters); never
  // narrower than the resource asks.
  static void fit_row_labels(wxGrid* g, const Widget& w) {
    int widest = 0;
    const wxFont font = g->GetLabelFont();
    for (const std::string& label : w.row_labels) {
      if (label.empty()) continue;
      int width = 0, height = 0;
      g->GetTextExtent(to_wx(label), &width, &height, nullptr, nullptr, &font);
      widest = std::max(widest, width);
    }
    const int wanted = widest > 0 ? widest + 16 : 0;
    if (wanted > g->GetRowLabelSize()) g->SetRowLabelSize(wanted);
  }

  wxGrid* make_grid(wxWindow* parent, const Widget& w) {
    auto* g = new wxGrid(parent, wxID_ANY, wxDefaultPosition, wxSize(600, 300));
    g->CreateGrid(0, 0);
    g->SetRowLabelSize(w.label_width > 0 ? w.label_width * 9 : 90);
    grid_columns(g, w);
    grid_all(g, w);
    // As wide as its row labels and columns, up to most of the screen's
    // width: columns past 600 pixels were out of sight (a sorting dialog's
    // keys among them).
    int width = g->GetRowLabelSize() + 24;  // and a vertical scroll bar
    for (int c = 0; c < g->GetNumberCols(); ++c) width += g->GetColSize(c);
    const int screen = wxDisplay(0u).GetClientArea().GetWidth();
    g->SetInitialSize(wxSize(std::clamp(width, 600, std::max(600, screen - 100)), 300));
    const int id = w.id;
    g->Bind(wxEVT_GRID_CELL_CHANGED, [this, g, id](wxGridEvent& e) {
      const Widget* model = find_widget(id);
      if (model == nullptr) return;
      const int row = e.GetRow() + 1;
      const int column = e.GetCol() + 1;
      if (column < 1 || column > static_cast<int>(model->columns.size())) return;
      const GridColumn& c = model->columns[static_cast<std::size_t>(column - 1)];
      const wxString v = g->GetCellValue(e.GetRow(), e.GetCol());
      FieldValue value;
      if (c.kind == CellKind::CheckBox) {
        value = !v.empty() && v != "0";
      } else if (c.kind == CellKind::Option) {
        const int at = strings_of(c.options).Index(v);
        value = at == wxNOT_FOUND ? 0 : at + 1;
      } else {
        value = from_wx(v);
      }
      edited({id, row, column, value});
    });
    return g;
  }

  // ---- trees ----
  void tree_all(wxTreeCtrl* t, const Widget& w) {
    Guard guard(updating);
    auto& ids = tree_items[w.id];
    t->DeleteAllItems();
    ids.clear();
    const wxTreeItemId root = t->AddRoot("");
    for (const TreeItem& i : w.tree) {
      const auto p = ids.find(i.parent);
      ids[i.id] = t->AppendItem(p == ids.end() ? root : p->second, to_wx(i.text));
    }
    for (const TreeItem& i : w.tree) {
      if (i.expanded && t->ItemHasChildren(ids[i.id])) t->Expand(ids[i.id]);
    }
    const auto s = ids.find(w.value);
    if (s != ids.end()) {
      t->SelectItem(s->second);
    } else {
      t->UnselectAll();
    }
  }

  int tree_id(int tree, const wxTreeItemId& item) {
    for (const auto& [id, wxid] : tree_items[tree]) {
      if (wxid == item) return id;
    }
    return 0;
  }

  // ---- creation and change ----
  void create(const Widget& w) {
    if (w.kind == WidgetKind::ToolBar) return make_tool_bar(w);
    if (w.kind == WidgetKind::StatusBar) return make_status_bar(w);
    // A label of the widget's own dialog may name it (another dialog's
    // label of the same number does not take it).
    const auto slot = slots.find(w.id);
    const bool in_slot = slot != slots.end() && slot->second.first == w.owner;
    wxWindow* parent = in_slot ? slot->second.second : container(w.owner);
    const int id = w.id;
    switch (w.kind) {
      case WidgetKind::Grid: {
        wxGrid* g = make_grid(parent, w);
        // A grid of a few rows at most (an entry line) is as tall as its
        // rows, and does not stretch; a longer one takes the room there is.
        if (w.max_rows > 0 && w.max_rows <= 6) {
          const int height = g->GetColLabelSize() + w.max_rows * g->GetDefaultRowSize() + 6;
          g->SetMinSize(wxSize(g->GetSize().GetWidth(), height));
          g->SetSize(wxSize(g->GetSize().GetWidth(), height));
          place(w.owner, id, g, 0);
        } else if (in_slot) {
          // Under its heading among the dialog's fields: six rows shown,
          // the rest scrolled, so that a dialog of several long grids does
          // not grow past the screen with their empty rows.
          const int height = g->GetColLabelSize() + 6 * g->GetDefaultRowSize() + 6;
          g->SetMinSize(wxSize(g->GetSize().GetWidth(), height));
          g->SetSize(wxSize(g->GetSize().GetWidth(), height));
          place(w.owner, id, g, 0);
        } else {
          place(w.owner, id, g, 1);
        }
        break;
      }
      case WidgetKind::Tabs: {
        auto* n = new wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 300));
        for (std::size_t i = 0; i < w.pages.size(); ++i) {
          auto* page = new wxPanel(n);
          page->SetSizer(new wxBoxSizer(wxVERTICAL));
          n->AddPage(page, to_wx(w.items[i]));
          containers[w.pages[i]] = page;
        }
        n->ChangeSelection(static_cast<std::size_t>(std::max(w.value, 1) - 1));
        n->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this, id](wxBookCtrlEvent& e) {
          if (e.GetEventObject() != controls[id]) return;
          edited({id, 0, 0, e.GetSelection() + 1});
        });
        place(w.owner, id, n, 1);
        break;
      }
      case WidgetKind::Spin: {
        auto* s = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                 w.minimum, w.maximum, w.value);
        s->Bind(wxEVT_SPINCTRL, [this, id, s](wxSpinEvent&) {
          edited({id, 0, 0, s->GetValue()});
        });
        place(w.owner, id, s);
        break;
      }
      case WidgetKind::TrackBar: {
        auto* s = new wxSlider(parent, wxID_ANY, w.value, w.minimum, w.maximum, wxDefaultPosition, wxSize(200, -1));
        s->Bind(wxEVT_SLIDER, [this, id, s](wxCommandEvent&) { edited({id, 0, 0, s->GetValue()}); });
        place(w.owner, id, s);
        break;
      }
      case WidgetKind::Progress: {
        auto* g = new wxGauge(parent, wxID_ANY, std::max(w.maximum - w.minimum, 1), wxDefaultPosition,
                              wxSize(200, -1));
        g->SetValue(w.value - w.minimum);
        place(w.owner, id, g);
        break;
      }
      case WidgetKind::List: {
        auto* l = new wxListBox(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 100), strings_of(w.items));
        if (w.value >= 1) l->SetSelection(w.value - 1);  // a list made again shows its model's selection
        l->Bind(wxEVT_LISTBOX, [this, id, l](wxCommandEvent&) { edited({id, 0, 0, l->GetSelection() + 1}); });
        place(w.owner, id, l);
        break;
      }
      case WidgetKind::Combo: {
        auto* c = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, strings_of(w.items));
        if (w.value >= 1) c->SetSelection(w.value - 1);
        c->Bind(wxEVT_CHOICE, [this, id, c](wxCommandEvent&) { edited({id, 0, 0, c->GetSelection() + 1}); });
        place(w.owner, id, c);
        break;
      }
      case WidgetKind::Radio: place(w.owner, id, make_radio(parent, w)); break;
      case WidgetKind::Tree: {
        auto* t = new wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 250),
                                 wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
        tree_all(t, w);
        t->Bind(wxEVT_TREE_SEL_CHANGED, [this, id](wxTreeEvent& e) {
          if (const int item = tree_id(id, e.GetItem()); item != 0) edited({id, 0, 0, item});
        });
        place(w.owner, id, t, 1);
        break;
      }
      case WidgetKind::Picture: {
        auto* p = new wxStaticBitmap(parent, wxID_ANY, wxNullBitmap);
        place(w.owner, id, p);
        break;
      }
      case WidgetKind::TextField: {
        // A field of a line's capacity is one line as wide as its text
        // (at most 40 characters shown); a larger one is a text area.
        if (w.capacity <= kLineFieldCapacity) {
          auto* t = new wxTextCtrl(parent, wxID_ANY);
          t->SetMinSize(wxSize(t->GetCharWidth() * (std::min(w.capacity, 40) + 2), -1));
          t->Bind(wxEVT_TEXT, [this, id, t](wxCommandEvent&) { edited({id, 0, 0, text_from_wx(t->GetValue())}); });
          place(w.owner, id, t, 0);
          break;
        }
        auto* t = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(600, 300),
                                 wxTE_MULTILINE | wxTE_DONTWRAP | wxTE_RICH2);
        use_listing_font(t);
        t->Bind(wxEVT_TEXT, [this, id, t](wxCommandEvent&) { edited({id, 0, 0, text_from_wx(t->GetValue())}); });
        place(w.owner, id, t, 1);
        break;
      }
      case WidgetKind::ToolBar:
      case WidgetKind::StatusBar: break;
    }
    if (!w.enabled) controls[id]->Enable(false);
    if (const auto f = frames.find(w.owner); f != frames.end()) f->second->Layout();
  }

  wxRadioBox* make_radio(wxWindow* parent, const Widget& w) {
    wxArrayString items = strings_of(w.items);
    if (items.empty()) items.Add(wxString());
    auto* r = new wxRadioBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, items, 1,
                             wxRA_SPECIFY_COLS);
    if (w.value >= 1 && w.value <= static_cast<int>(items.size())) {
      Guard guard(updating);
      r->SetSelection(w.value - 1);  // the model's choice from the start
    }
    const int id = w.id;
    r->Bind(wxEVT_RADIOBOX, [this, id, r](wxCommandEvent&) { edited({id, 0, 0, r->GetSelection() + 1}); });
    return r;
  }

  void make_tool_bar(const Widget& w) {
    if (w.owner != kMainWindow) return make_window_tool_bar(w);
    wxFrame* f = b.impl_->frame;
    if (f == nullptr) return;
    tool_bar = f->CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
    tool_bar->SetToolBitmapSize(wxSize(w.icon_size, w.icon_size));
    tool_commands.clear();
    for (const ToolButton& button : w.buttons) {
      wxImage image;
      image.LoadFile(path_to_wx(button.bitmap), wxBITMAP_TYPE_PNG);
      const int tool = next_tool_id++;
      tool_commands[tool] = button.command;
      tool_bar->AddTool(tool, to_wx(button.tip), wxBitmap(image), to_wx(button.tip));
      if (!button.enabled) tool_bar->EnableTool(tool, false);
    }
    tool_bar->Realize();
    const int id = w.id;
    tool_bar->Bind(wxEVT_TOOL, [this, id](wxCommandEvent& e) {
      const auto c = tool_commands.find(e.GetId());
      if (c != tool_commands.end()) edited({id, 0, 0, c->second});
    });
    controls[id] = tool_bar;
  }

  // The frame of the child window that owns w (an error recorded when it has none).
  wxFrame* owner_frame(const Widget& w, const char* kind) {
    const auto win = b.impl_->windows.find(w.owner);
    auto* f = win == b.impl_->windows.end() ? nullptr : dynamic_cast<wxFrame*>(win->second.window);
    if (f == nullptr)
      b.record_error(std::string(kind) + " " + std::to_string(w.id) + ": window " + std::to_string(w.owner) +
                     " has no frame");
    return f;
  }

  // A bar of a child window's own frame; separators where the model has them.
  void make_window_tool_bar(const Widget& w) {
    wxFrame* f = owner_frame(w, "tool bar");
    if (f == nullptr) return;
    wxToolBar* bar = f->CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
    bar->SetToolBitmapSize(wxSize(w.icon_size, w.icon_size));
    WindowBar& entry = window_bars[w.id];
    entry.bar = bar;
    for (const ToolButton& button : w.buttons) {
      if (button.command == 0) {
        bar->AddSeparator();
        continue;
      }
      wxImage image;
      image.LoadFile(path_to_wx(button.bitmap), wxBITMAP_TYPE_PNG);
      const int tool = next_tool_id++;
      entry.tools[tool] = button.command;
      bar->AddTool(tool, to_wx(button.tip), wxBitmap(image), to_wx(button.tip));
      if (!button.enabled) bar->EnableTool(tool, false);
    }
    bar->Realize();
    f->Layout();
    const int id = w.id;
    bar->Bind(wxEVT_TOOL, [this, id](wxCommandEvent& e) {
      const auto wbar = window_bars.find(id);
      if (wbar == window_bars.end()) return;
      const auto c = wbar->second.tools.find(e.GetId());
      if (c != wbar->second.tools.end()) edited({id, 0, 0, c->second});
    });
    controls[id] = bar;
  }

  void make_status_bar(const Widget& w) {
    if (w.owner != kMainWindow) return make_window_status_bar(w);
    wxFrame* f = b.impl_->frame;
    if (f == nullptr) return;
    wxStatusBar* s = f->GetStatusBar();
    if (s == nullptr) s = f->CreateStatusBar();
    s->SetFieldsCount(static_cast<int>(w.part_widths.size()), w.part_widths.data());
    controls[w.id] = s;
  }

  // A status bar of a child window's own frame, its parts as the model's.
  void make_window_status_bar(const Widget& w) {
    wxFrame* f = owner_frame(w, "status bar");
    if (f == nullptr) return;
    wxStatusBar* s = f->CreateStatusBar(static_cast<int>(w.part_widths.size()));
    s->SetStatusWidths(static_cast<int>(w.part_widths.size()), w.part_widths.data());
    for (std::size_t p = 0; p < w.part_texts.size(); ++p) s->SetStatusText(to_wx(w.part_texts[p]), static_cast<int>(p));
    f->Layout();
    window_status_bars[w.id] = s;
    controls[w.id] = s;
  }

  void changed(const Widget& w, const WidgetChange& c) {
    Guard guard(updating);
    if (c.what == WidgetChange::What::Created) return create(w);
    if (c.what == WidgetChange::What::Removed) return remove(w);
    const auto it = controls.find(w.id);
    if (it == controls.end()) return;
    wxWindow* control = it->second;
    if (c.what == WidgetChange::What::Enabled && w.kind == WidgetKind::ToolBar && c.row > 0) {
      const ToolButton& button = w.buttons[static_cast<std::size_t>(c.row - 1)];
      for (const auto& [tool, command] : tools_of(w.id))
        if (command == button.command) static_cast<wxToolBar*>(control)->EnableTool(tool, button.enabled);
      return;
    }
    if (c.what == WidgetChange::What::Enabled) {
      control->Enable(w.enabled);
      return;
    }
    switch (w.kind) {
      case WidgetKind::Grid: {
        auto* g = static_cast<wxGrid*>(control);
        batch(g);
        if (std::chrono::steady_clock::now() - last_flush > std::chrono::milliseconds(100)) {
          flush();  // a long fill still shows now and then
          batch(g);
        }
        if (c.what == WidgetChange::What::Cell) {
          grid_value(g, w, c.row, c.column);
        } else if (c.what == WidgetChange::What::CellStyle) {
          grid_style(g, w, c.row, c.column, true);
        } else if (c.what == WidgetChange::What::Labels) {
          g->SetRowLabelValue(c.row - 1, to_wx(w.row_labels[static_cast<std::size_t>(c.row - 1)]));
          fit_row_labels(g, w);
        } else if (c.what == WidgetChange::What::Columns) {
          grid_columns(g, w);
          grid_all(g, w);
        } else if (c.what == WidgetChange::What::Rows) {
          // A row count change, a deleted row or a clear: the rows from the model.
          grid_all(g, w);
        }
        break;
      }
      case WidgetKind::Tabs:
        static_cast<wxNotebook*>(control)->ChangeSelection(static_cast<std::size_t>(w.value - 1));
        break;
      case WidgetKind::Spin: {
        auto* s = static_cast<wxSpinCtrl*>(control);
        s->SetRange(w.minimum, w.maximum);
        s->SetValue(w.value);
        break;
      }
      case WidgetKind::TrackBar: {
        auto* s = static_cast<wxSlider*>(control);
        s->SetRange(w.minimum, w.maximum);
        s->SetValue(w.value);
        break;
      }
      case WidgetKind::Progress: {
        auto* g = static_cast<wxGauge*>(control);
        g->SetRange(std::max(w.maximum - w.minimum, 1));
        g->SetValue(w.value - w.minimum);
        break;
      }
      case WidgetKind::List: {
        auto* l = static_cast<wxListBox*>(control);
        if (c.what == WidgetChange::What::Items) l->Set(strings_of(w.items));
        if (w.value >= 1) {
          l->SetSelection(w.value - 1);
        } else {
          l->SetSelection(wxNOT_FOUND);
        }
        break;
      }
      case WidgetKind::Combo: {
        auto* ch = static_cast<wxChoice*>(control);
        if (c.what == WidgetChange::What::Items) ch->Set(strings_of(w.items));
        ch->SetSelection(w.value >= 1 ? w.value - 1 : wxNOT_FOUND);
        break;
      }
      case WidgetKind::Radio: {
        auto* r = static_cast<wxRadioBox*>(control);
        if (c.what == WidgetChange::What::Items) {
          wxWindow* parent = r->GetParent();
          wxRadioBox* fresh = make_radio(parent, w);
          if (parent->GetSizer() != nullptr) parent->GetSizer()->Replace(r, fresh);
          r->Destroy();
          parent->Layout();
          controls[w.id] = fresh;
          r = fresh;
        }
        if (w.value >= 1) r->SetSelection(w.value - 1);
        break;
      }
      case WidgetKind::Tree: tree_all(static_cast<wxTreeCtrl*>(control), w); break;
      case WidgetKind::Picture: {
        wxImage image;
        if (image.LoadFile(path_to_wx(w.text), wxBITMAP_TYPE_PNG)) {
          static_cast<wxStaticBitmap*>(control)->SetBitmap(wxBitmap(image));
          control->GetParent()->Layout();
          // A picture loaded once its dialog was fitted grows the dialog
          // (else it was cut to the size its empty field had).
          grow_around(control);
        }
        break;
      }
      case WidgetKind::StatusBar:
        if (c.row >= 1) {
          static_cast<wxStatusBar*>(control)->SetStatusText(to_wx(w.part_texts[static_cast<std::size_t>(c.row - 1)]),
                                                            c.row - 1);
        }
        break;
      case WidgetKind::TextField: {
        auto* t = static_cast<wxTextCtrl*>(control);
        if (c.row > 0 && static_cast<std::size_t>(c.row) <= w.text.size()) {
          // An append: the new part waits for the next turn of the loop and
          // goes to the control in one piece (line by line, the toolkit's
          // text view lays itself out again for every line).
          pending[w.id].append(std::string_view(w.text).substr(static_cast<std::size_t>(c.row)));
          const auto now = std::chrono::steady_clock::now();
          if (now - last_flush > std::chrono::milliseconds(100)) flush();
        } else {
          pending.erase(w.id);
          t->ChangeValue(text_to_wx(w.text));
        }
        break;
      }
      case WidgetKind::ToolBar: break;
    }
  }
};

void flush_text_fields(WxBackend::Widgets& w) { w.flush(); }
void adopt_widgets(WxBackend::Widgets& w, int owner, wxWindow* area) { w.adopt(owner, area); }
wxWindow* widget_slot(WxBackend::Widgets& w, int widget, int owner, wxWindow* parent) {
  auto* slot = new wxPanel(parent);
  slot->SetSizer(new wxBoxSizer(wxVERTICAL));
  w.slots[widget] = {owner, slot};
  return slot;
}
void release_widgets(WxBackend::Widgets& w, int owner) { w.release(owner); }

bool WxBackend::control_in_dialog(int id, int dialog) {
  const auto it = widgets_->controls.find(id);
  const auto d = widgets_->modeless.find(dialog);
  return it != widgets_->controls.end() && d != widgets_->modeless.end() &&
         (wxGetTopLevelParent(it->second) == d->second || d->second->IsDescendant(it->second));
}

void WxBackend::widget_changed(const Widget& w, const WidgetChange& c, std::string_view line) {
  // A user's change is on the control already (the model follows it).
  if (line.substr(0, 5) == "user ") return;
  if (impl_->loop) widgets_->changed(w, c);
}

void WxBackend::set_cursor(CursorShape shape) {
  Widgets& ws = *widgets_;
  if (shape == CursorShape::Busy) {
    if (!ws.busy) wxBeginBusyCursor();
    ws.busy = true;
    return;
  }
  if (ws.busy) wxEndBusyCursor();
  ws.busy = false;
  wxStockCursor stock = wxCURSOR_ARROW;
  switch (shape) {
    case CursorShape::Arrow: stock = wxCURSOR_ARROW; break;
    case CursorShape::Busy: stock = wxCURSOR_WAIT; break;
    case CursorShape::Cross: stock = wxCURSOR_CROSS; break;
    case CursorShape::Hand: stock = wxCURSOR_HAND; break;
    case CursorShape::Text: stock = wxCURSOR_IBEAM; break;
    case CursorShape::SizeAll: stock = wxCURSOR_SIZING; break;
  }
  if (impl_->frame != nullptr) impl_->frame->SetCursor(wxCursor(stock));
}

void WxBackend::start_timer(int timer, int milliseconds) {
  auto& t = widgets_->timers[timer];
  t = std::make_unique<wxTimer>();
  t->Bind(wxEVT_TIMER, [this, timer](wxTimerEvent&) { impl_->push(Message::timer(timer)); });
  t->Start(milliseconds);
}

void WxBackend::stop_timer(int timer) {
  const auto it = widgets_->timers.find(timer);
  if (it == widgets_->timers.end()) return;
  it->second->Stop();
  widgets_->timers.erase(it);
}

void WxBackend::put_clipboard_text(std::string_view text) {
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(text_to_wx(text)));
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
  }
}

std::optional<std::string> WxBackend::clipboard_text() {
  std::optional<std::string> out;
  if (wxTheClipboard->Open()) {
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
      wxTextDataObject data;
      if (wxTheClipboard->GetData(data)) out = text_from_wx(data.GetText());
    }
    wxTheClipboard->Close();
  }
  return out;
}

std::optional<std::string> WxBackend::select_directory(std::string_view title, std::string_view initial) {
  wxDirDialog box(impl_->frame, to_wx(title), path_to_wx(initial));
  if (box.ShowModal() != wxID_OK) return std::nullopt;
  return path_from_wx(box.GetPath());
}

std::optional<int> WxBackend::select_colour(std::string_view title, int initial) {
  wxColourData data;
  data.SetColour(colour_of(initial));
  wxColourDialog box(impl_->frame, &data);
  box.SetTitle(to_wx(title));
  if (box.ShowModal() != wxID_OK) return std::nullopt;
  return rgb_of(box.GetColourData().GetColour());
}

namespace {

// The size a row of push buttons takes when wrapped within width.
wxSize wrapped_size(wxSizer* bar, int width) {
  int rows = 1, x = 0, line = 0, tallest = 0;
  for (wxSizerItem* item : bar->GetChildren()) {
    const wxSize s = item->GetMinSizeWithBorder();
    if (x > 0 && x + s.x > width) {
      ++rows;
      x = 0;
    }
    x += s.x;
    line = std::max(line, x);
    tallest = std::max(tallest, s.y);
  }
  return wxSize(line, rows * tallest);
}

}  // namespace

void Fit_Modeless_Dialog(wxDialog* box, bool grow_only) {
  wxSizer* outer = box->GetSizer();
  if (outer == nullptr || outer->GetItemCount() < 2) return;
  wxWindow* scroll = outer->GetItem(static_cast<std::size_t>(0))->GetWindow();
  wxSizer* bar = outer->GetItem(static_cast<std::size_t>(1))->GetSizer();
  if (scroll == nullptr || scroll->GetSizer() == nullptr || bar == nullptr) return;
  const wxSize need = scroll->GetSizer()->GetMinSize();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  // The buttons' row as wide as the fields, or the screen allows; it wraps
  // into as many rows as it then needs.
  const int widest = screen.width * 9 / 10;
  const int one_row = wrapped_size(bar, std::numeric_limits<int>::max()).x;
  int width = std::min(std::max(need.x + 30, one_row + 10), widest);
  const wxSize buttons = wrapped_size(bar, width - 10);
  int height = std::min(need.y + buttons.y + 50, screen.height * 9 / 10);
  if (grow_only) {
    const wxSize now = box->GetSize();
    width = std::max(width, now.x);
    height = std::max(height, now.y);
  }
  box->SetSize(width, height);
  // A dialog not shown yet is placed now, over its parent, so that the
  // toolkit does not centre it later at a place past the screen's edge.
  if (!box->IsShown()) box->CentreOnParent();
  // A dialog that grew past the screen's edge moves back onto it.
  const wxRect r = box->GetRect();
  const int x = std::max(screen.x, std::min(r.x, screen.GetRight() - r.width));
  const int y = std::max(screen.y, std::min(r.y, screen.GetBottom() - r.height));
  if (x != r.x || y != r.y) box->Move(x, y);
  scroll->FitInside();
  box->Layout();
}

void WxBackend::show_modeless(const Dialog& dialog) {
  close_modeless(dialog.id());
  const int id = dialog.id();
  // A dialog whose number is a page of a shown tab control fills that page;
  // any other is a dialog window of its own.
  wxWindow* page = nullptr;
  if (const auto c = widgets_->containers.find(id);
      c != widgets_->containers.end() && dynamic_cast<wxNotebook*>(c->second->GetParent()) != nullptr)
    page = c->second;
  wxDialog* dialog_window = nullptr;
  wxWindow* box = nullptr;
  if (page != nullptr) {
    box = new wxPanel(page);
  } else {
    dialog_window = new wxDialog(impl_->frame, wxID_ANY, to_wx(dialog.caption()), wxDefaultPosition, wxDefaultSize,
                                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    box = dialog_window;
  }
  // The fields scroll when the dialog is taller than the screen; the push
  // buttons stay below them. A label followed by its field shares its row.
  // On a page the fields take the room they need (the page grows).
  wxScrolledWindow* scrolled = page == nullptr ? new wxScrolledWindow(box, wxID_ANY, wxDefaultPosition,
                                                                       wxDefaultSize, wxVSCROLL)
                                               : nullptr;
  wxWindow* scroll = scrolled != nullptr ? static_cast<wxWindow*>(scrolled) : new wxPanel(box);
  auto* rows = new wxBoxSizer(wxVERTICAL);
  // Push buttons in a row that wraps when they are wider than the dialog.
  auto* buttons = new wxWrapSizer(wxHORIZONTAL);
  auto fields = std::make_shared<std::map<int, wxWindow*>>();
  wxStaticText* pending = nullptr;
  const auto place_field = [&](wxWindow* field, int flags) {
    if (pending != nullptr) {
      auto* row = new wxBoxSizer(wxHORIZONTAL);
      // Labels share a column of 260 pixels; a longer one takes its own
      // width rather than being cut.
      pending->SetMinSize(wxSize(std::max(260, pending->GetBestSize().GetWidth()), -1));
      row->Add(pending, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
      row->Add(field, 1, wxALIGN_CENTER_VERTICAL);
      rows->Add(row, 0, wxEXPAND | wxALL, 3);
      pending = nullptr;
    } else {
      rows->Add(field, 0, flags | wxALL, 3);
    }
  };
  const auto flush_label = [&] {
    if (pending != nullptr) rows->Add(pending, 0, wxALL, 3);
    pending = nullptr;
  };
  // A field's own caption stands on its row as a label before it does
  // (without it, such fields stood unnamed: a symbol's Hall and system
  // fields, the limits of a box).
  const auto caption_of_field = [&](const ControlResource& r, wxWindow* page_panel) {
    if (page_panel == nullptr && pending == nullptr && !r.caption.empty())
      pending = new wxStaticText(scroll, wxID_ANY, to_wx(r.caption));
  };
  // Builds a control: in the scrolled column (page nullptr), or in its
  // cell of a tab control's page.
  const auto build = [&](const ControlState& c, wxWindow* page_panel, const Placement* cell) {
    const ControlResource& r = c.resource;
    wxWindow* parent = page_panel != nullptr ? page_panel : scroll;
    const auto put = [&](wxWindow* w, int flags) {
      if (page_panel != nullptr) put_in_cell(page_panel, w, *cell, flags);
      else place_field(w, flags);
    };
    switch (r.kind) {
      case ControlKind::Label:
        if (page_panel != nullptr) {
          auto* l = new wxStaticText(parent, wxID_ANY, to_wx(r.caption));
          put(l, 0);
          (*fields)[r.number] = l;  // kept, to be greyed with the page's fields
          break;
        }
        flush_label();
        pending = new wxStaticText(scroll, wxID_ANY, to_wx(r.caption));
        if (r.beside != 0) {
          // The program's widget of that number takes the label's row.
          place_field(widget_slot(*widgets_, r.beside, id, scroll), wxEXPAND);
        }
        break;
      case ControlKind::Group:
        if (page_panel != nullptr) {
          auto* head = new wxStaticText(parent, wxID_ANY, to_wx(r.caption));
          head->SetFont(head->GetFont().Bold());
          head->SetMinSize(head->GetTextExtent(head->GetLabel()));  // as wide as the bold text
          put(head, wxTOP);
          (*fields)[r.number] = head;
          break;
        }
        flush_label();
        rows->Add(new wxStaticText(scroll, wxID_ANY, to_wx(r.caption)), 0, wxTOP | wxLEFT, 8);
        if (r.beside != 0) {
          // The program's widget of that number comes under the heading.
          rows->Add(widget_slot(*widgets_, r.beside, id, scroll), 0, wxEXPAND | wxLEFT, 8);
        }
        break;
      case ControlKind::Text: {
        caption_of_field(r, page_panel);
        auto* t = new wxTextCtrl(parent, wxID_ANY, to_wx(c.text));
        // In a page's cell: about 100 pixels a column it spans.
        if (page_panel != nullptr) t->SetMinSize(wxSize(100 * std::max(cell->span, 1), -1));
        put(t, wxEXPAND);
        (*fields)[r.number] = t;
        const int number = r.number;
        // What is typed goes into the kept dialog at once (a menu command
        // reads it); leaving a changed field is the field's change.
        auto typed = std::make_shared<bool>(false);
        t->Bind(wxEVT_TEXT, [this, id, number, t, typed](wxCommandEvent&) {
          if (widgets_->updating) return;
          if (Dialog* d = modeless_dialog(id)) d->put_string(number, from_wx(t->GetValue()));
          *typed = true;
        });
        t->Bind(wxEVT_KILL_FOCUS, [this, id, number, t, typed](wxFocusEvent& e) {
          e.Skip();
          if (!*typed) return;
          *typed = false;
          if (auto m = modeless_user_change(id, number, from_wx(t->GetValue()))) {
            m->previous = number;
            impl_->push(*m);
          }
        });
        break;
      }
      case ControlKind::Integer: {
        caption_of_field(r, page_panel);
        auto* sp = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                  r.minimum, r.maximum, c.value);
        put(sp, 0);
        (*fields)[r.number] = sp;
        const int number = r.number;
        // A turn of the field reaches the loop as the field's change.
        sp->Bind(wxEVT_TEXT, [this, id, number, sp](wxCommandEvent&) {
          if (widgets_->updating) return;
          if (Dialog* d = modeless_dialog(id)) d->put_integer(number, sp->GetValue());
        });
        sp->Bind(wxEVT_SPINCTRL, [this, id, number](wxSpinEvent& e) {
          if (widgets_->updating) return;
          if (auto m = modeless_user_change(id, number, e.GetPosition())) impl_->push(*m);
        });
        break;
      }
      case ControlKind::CheckBox: {
        auto* x = new wxCheckBox(parent, wxID_ANY, to_wx(r.caption));
        x->SetValue(c.checked);
        if (page_panel != nullptr) {
          put(x, 0);
        } else {
          flush_label();
          rows->Add(x, 0, wxALL, 3);
        }
        (*fields)[r.number] = x;
        const int number = r.number;
        // A click on the box reaches the loop as the field's change.
        x->Bind(wxEVT_CHECKBOX, [this, id, number](wxCommandEvent& e) {
          if (widgets_->updating) return;
          if (auto m = modeless_user_change(id, number, e.IsChecked())) impl_->push(*m);
        });
        break;
      }
      case ControlKind::PushButton: {
        auto* button = new wxButton(page_panel != nullptr ? page_panel : box, r.number, to_wx(r.caption));
        const int number = r.number;
        // The fields' values go into the kept dialog before the message.
        button->Bind(wxEVT_BUTTON, [this, id, number, fields](wxCommandEvent&) {
          if (Dialog* d = modeless_dialog(id)) {
            for (const auto& [n, w] : *fields) {
              if (auto* t = dynamic_cast<wxTextCtrl*>(w)) d->put_string(n, from_wx(t->GetValue()));
              if (auto* sc = dynamic_cast<wxSpinCtrl*>(w)) d->put_integer(n, sc->GetValue());
              if (auto* x = dynamic_cast<wxCheckBox*>(w)) d->put_check_box(n, x->GetValue());
            }
          }
          impl_->push(Message::push_button(id, number));
        });
        button->Enable(c.enabled);
        (*fields)[r.number] = button;
        if (page_panel != nullptr) put_in_cell(page_panel, button, *cell, 0);
        else buttons->Add(button, 0, wxALL, 4);
        break;
      }
    }
    const auto f = fields->find(r.number);
    if (f != fields->end()) f->second->Enable(c.enabled);
  };
  // The controls a page of one of this dialog's tab controls places wait
  // until the tab control stands in the dialog.
  std::vector<std::pair<const ControlState*, std::pair<int, const Placement*>>> on_pages;
  std::vector<int> pages;
  for (const auto& [wid, w] : widgets())
    if (w.kind == WidgetKind::Tabs && w.owner == id) pages.insert(pages.end(), w.pages.begin(), w.pages.end());
  for (const ControlState& c : dialog.controls()) {
    const Placement* cell = nullptr;
    int on = 0;
    for (int pg : pages) {
      if ((cell = find_placement(pg, c.resource.number)) != nullptr) {
        on = pg;
        break;
      }
    }
    if (cell != nullptr) on_pages.push_back({&c, {on, cell}});
    else build(c, nullptr, nullptr);
  }
  flush_label();
  auto* area = new wxPanel(scroll);
  area->SetSizer(new wxBoxSizer(wxVERTICAL));
  rows->Add(area, 1, wxEXPAND);
  widgets_->modeless[id] = box;
  widgets_->modeless_fields[id] = fields;
  adopt_widgets(*widgets_, id, area);
  {
    Widgets::Guard guard(widgets_->updating);
    std::vector<wxWindow*> laid;
    for (const auto& [c, where] : on_pages) {
      const auto panel = widgets_->containers.find(where.first);
      if (panel == widgets_->containers.end()) {
        build(*c, nullptr, nullptr);  // the page is not shown: in the column
        continue;
      }
      build(*c, panel->second, where.second);
      if (std::find(laid.begin(), laid.end(), panel->second) == laid.end()) laid.push_back(panel->second);
    }
    for (wxWindow* panel : laid) {
      panel->Layout();
      widgets_->grow_around(panel);
    }
  }
  scroll->SetSizer(rows);
  if (scrolled != nullptr) scrolled->SetScrollRate(0, 12);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(scroll, 1, wxEXPAND);
  outer->Add(buttons, 0, wxALIGN_RIGHT);
  box->SetSizer(outer);
  widgets_->modeless[id] = box;
  widgets_->modeless_fields[id] = fields;
  if (page != nullptr) {
    page->GetSizer()->Add(box, 1, wxEXPAND);
    page->Layout();
    widgets_->grow_around(page);
    return;
  }
  Fit_Modeless_Dialog(dialog_window, false);
  dialog_window->Bind(wxEVT_CLOSE_WINDOW, [this, id](wxCloseEvent& e) {
    if (e.CanVeto()) e.Veto();
    impl_->push(Message::close(id));
  });
  dialog_window->Show();
}

void WxBackend::modeless_field_updated(const Dialog& dialog, int control) {
  const auto kept = widgets_->modeless_fields.find(dialog.id());
  if (kept == widgets_->modeless_fields.end()) return;
  const auto f = kept->second->find(control);
  if (f == kept->second->end()) return;
  Widgets::Guard guard(widgets_->updating);
  for (const ControlState& c : dialog.controls()) {
    if (c.resource.number != control) continue;
    wxWindow* w = f->second;
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) t->ChangeValue(to_wx(c.text));
    if (auto* sc = dynamic_cast<wxSpinCtrl*>(w)) {
      sc->SetRange(c.resource.minimum, c.resource.maximum);
      sc->SetValue(c.value);
    }
    if (auto* x = dynamic_cast<wxCheckBox*>(w)) x->SetValue(c.checked);
    w->Enable(c.enabled);
    return;
  }
}

void WxBackend::raise_modeless_dialogs() {
  for (const auto& [n, w] : widgets_->modeless)
    if (w->IsTopLevel() && w->IsShown()) w->Raise();
}

void WxBackend::close_modeless(int dialog) {
  const auto it = widgets_->modeless.find(dialog);
  if (it == widgets_->modeless.end()) return;
  wxWindow* window = it->second;
  // Dialogs shown on the pages of this one's tab controls go with it.
  std::vector<int> inside;
  for (const auto& [n, w] : widgets_->modeless)
    if (n != dialog && window->IsDescendant(w)) inside.push_back(n);
  for (int n : inside) {
    release_widgets(*widgets_, n);
    widgets_->modeless.erase(n);
    widgets_->modeless_fields.erase(n);
  }
  release_widgets(*widgets_, dialog);
  wxWindow* parent = window->IsTopLevel() ? nullptr : window->GetParent();
  window->Destroy();  // a page's panel goes at once
  widgets_->modeless.erase(dialog);
  widgets_->modeless_fields.erase(dialog);
  if (parent != nullptr) parent->Layout();
}

// ---- test hooks ----

namespace {

// The toolkit's event of a user's action goes through the control's own
// handlers, as the toolkit sends it. (Queued with wxQueueEvent instead, the
// events of several GTK controls, spins, sliders, choices, notebooks and
// text controls, never reach their handlers.)
void send(wxWindow* control, wxEvent* ev) {
  std::unique_ptr<wxEvent> owned(ev);
  control->GetEventHandler()->ProcessEvent(*owned);
}

}  // namespace

bool WxBackend::post_user_event(const UserEdit& e) {
  Widgets& ws = *widgets_;
  const Widget* w = find_widget(e.widget);
  const auto it = ws.controls.find(e.widget);
  if (w == nullptr || it == ws.controls.end()) return false;
  wxWindow* control = it->second;
  const int* number = std::get_if<int>(&e.value);
  const std::string* text = std::get_if<std::string>(&e.value);
  const bool* check = std::get_if<bool>(&e.value);
  switch (w->kind) {
    case WidgetKind::Grid: {
      auto* g = static_cast<wxGrid*>(control);
      if (e.row < 1 || e.row > g->GetNumberRows() || e.column < 1 || e.column > g->GetNumberCols()) return false;
      if (g->IsReadOnly(e.row - 1, e.column - 1)) return false;  // the user cannot type there
      const GridColumn& c = w->columns[static_cast<std::size_t>(e.column - 1)];
      wxString v;
      if (check != nullptr) {
        v = *check ? "1" : "";
      } else if (number != nullptr && c.kind == CellKind::Option && *number >= 1 &&
                 *number <= static_cast<int>(c.options.size())) {
        v = to_wx(c.options[static_cast<std::size_t>(*number - 1)]);
      } else if (text != nullptr) {
        v = to_wx(*text);
      } else {
        return false;
      }
      g->SetCellValue(e.row - 1, e.column - 1, v);
      auto* ev = new wxGridEvent(g->GetId(), wxEVT_GRID_CELL_CHANGED, g, e.row - 1, e.column - 1);
      send(g, ev);
      return true;
    }
    case WidgetKind::Tabs: {
      if (number == nullptr) return false;
      auto* n = static_cast<wxNotebook*>(control);
      if (*number < 1 || *number > static_cast<int>(n->GetPageCount())) return false;
      const int old = n->GetSelection();
      {
        Widgets::Guard guard(ws.updating);
        n->ChangeSelection(static_cast<std::size_t>(*number - 1));
      }
      auto* ev = new wxBookCtrlEvent(wxEVT_NOTEBOOK_PAGE_CHANGED, n->GetId(), *number - 1, old);
      ev->SetEventObject(n);
      send(n, ev);
      return true;
    }
    case WidgetKind::Spin: {
      if (number == nullptr) return false;
      auto* s = static_cast<wxSpinCtrl*>(control);
      s->SetValue(*number);
      auto* ev = new wxSpinEvent(wxEVT_SPINCTRL, s->GetId());
      ev->SetEventObject(s);
      ev->SetPosition(s->GetValue());
      send(s, ev);
      return true;
    }
    case WidgetKind::TrackBar:
    case WidgetKind::List:
    case WidgetKind::Combo:
    case WidgetKind::Radio: {
      if (number == nullptr) return false;
      wxEventType type = wxEVT_SLIDER;
      if (w->kind == WidgetKind::TrackBar) {
        static_cast<wxSlider*>(control)->SetValue(*number);
      } else if (w->kind == WidgetKind::List) {
        static_cast<wxListBox*>(control)->SetSelection(*number - 1);
        type = wxEVT_LISTBOX;
      } else if (w->kind == WidgetKind::Combo) {
        static_cast<wxChoice*>(control)->SetSelection(*number - 1);
        type = wxEVT_CHOICE;
      } else {
        static_cast<wxRadioBox*>(control)->SetSelection(*number - 1);
        type = wxEVT_RADIOBOX;
      }
      auto* ev = new wxCommandEvent(type, control->GetId());
      ev->SetEventObject(control);
      ev->SetInt(w->kind == WidgetKind::TrackBar ? *number : *number - 1);
      send(control, ev);
      return true;
    }
    case WidgetKind::Tree: {
      if (number == nullptr) return false;
      auto& ids = ws.tree_items[e.widget];
      const auto item = ids.find(*number);
      if (item == ids.end()) return false;
      // SelectItem raises the toolkit's own selection event.
      static_cast<wxTreeCtrl*>(control)->SelectItem(item->second);
      return true;
    }
    case WidgetKind::TextField: {
      if (text == nullptr) return false;
      auto* t = static_cast<wxTextCtrl*>(control);
      {
        Widgets::Guard guard(ws.updating);
        t->ChangeValue(text_to_wx(*text));
      }
      auto* ev = new wxCommandEvent(wxEVT_TEXT, t->GetId());
      ev->SetEventObject(t);
      send(t, ev);
      return true;
    }
    case WidgetKind::ToolBar: {
      wxToolBar* bar = ws.bar_of(e.widget);
      if (number == nullptr || bar == nullptr) return false;
      for (const auto& [tool, command] : ws.tools_of(e.widget)) {
        if (command != *number) continue;
        if (!bar->GetToolEnabled(tool)) return false;  // a greyed button takes no click
        auto* ev = new wxCommandEvent(wxEVT_TOOL, tool);
        ev->SetEventObject(bar);
        send(bar, ev);
        return true;
      }
      return false;
    }
    case WidgetKind::Progress:
    case WidgetKind::Picture:
    case WidgetKind::StatusBar: return false;
  }
  return false;
}

std::string WxBackend::control_text(int id, int row, int column) {
  Widgets& ws = *widgets_;
  ws.flush();
  const Widget* w = find_widget(id);
  const auto it = ws.controls.find(id);
  if (w == nullptr || it == ws.controls.end()) return {};
  wxWindow* control = it->second;
  switch (w->kind) {
    case WidgetKind::Grid: {
      auto* g = static_cast<wxGrid*>(control);
      if (row == 0 && column == 0) return std::to_string(g->GetNumberRows()) + "x" + std::to_string(g->GetNumberCols());
      if (column == 0) return from_wx(g->GetRowLabelValue(row - 1));
      if (row == 0) return from_wx(g->GetColLabelValue(column - 1));
      return from_wx(g->GetCellValue(row - 1, column - 1));
    }
    case WidgetKind::Tabs: return std::to_string(static_cast<wxNotebook*>(control)->GetSelection() + 1);
    case WidgetKind::Spin: return std::to_string(static_cast<wxSpinCtrl*>(control)->GetValue());
    case WidgetKind::TrackBar: return std::to_string(static_cast<wxSlider*>(control)->GetValue());
    case WidgetKind::Progress:
      return std::to_string(static_cast<wxGauge*>(control)->GetValue() + w->minimum) + " of " +
             std::to_string(static_cast<wxGauge*>(control)->GetRange() + w->minimum);
    case WidgetKind::List: return from_wx(static_cast<wxListBox*>(control)->GetStringSelection());
    case WidgetKind::Combo: return from_wx(static_cast<wxChoice*>(control)->GetStringSelection());
    case WidgetKind::Radio: return from_wx(static_cast<wxRadioBox*>(control)->GetStringSelection());
    case WidgetKind::Tree: {
      auto* t = static_cast<wxTreeCtrl*>(control);
      const wxTreeItemId s = t->GetSelection();
      if (row > 0) {  // the text and the parent's number of item row
        const auto item = ws.tree_items[id].find(row);
        if (item == ws.tree_items[id].end()) return {};
        const wxTreeItemId parent = t->GetItemParent(item->second);
        return from_wx(t->GetItemText(item->second)) + " under " + std::to_string(ws.tree_id(id, parent));
      }
      return s.IsOk() ? std::to_string(ws.tree_id(id, s)) : std::string("0");
    }
    case WidgetKind::Picture: {
      const wxBitmap bm = static_cast<wxStaticBitmap*>(control)->GetBitmap();
      return bm.IsOk() ? std::to_string(bm.GetWidth()) + "x" + std::to_string(bm.GetHeight()) : std::string();
    }
    case WidgetKind::StatusBar:
      return from_wx(static_cast<wxStatusBar*>(control)->GetStatusText(std::max(row, 1) - 1));
    case WidgetKind::TextField: return text_from_wx(static_cast<wxTextCtrl*>(control)->GetValue());
    case WidgetKind::ToolBar: {
      auto* bar = static_cast<wxToolBar*>(control);
      std::string out;
      for (const auto& [tool, command] : ws.tools_of(id)) {
        const wxToolBarToolBase* t = bar->FindById(tool);
        if (t == nullptr) continue;
        out += std::to_string(command) + " " + from_wx(t->GetShortHelp()) + " " +
               std::to_string(t->GetNormalBitmap().GetWidth()) + "x" +
               std::to_string(t->GetNormalBitmap().GetHeight()) + ";";
      }
      return out;
    }
  }
  return {};
}

int WxBackend::cell_foreground(int grid, int row, int column) {
  const auto it = widgets_->controls.find(grid);
  if (it == widgets_->controls.end()) return -1;
  return rgb_of(static_cast<wxGrid*>(it->second)->GetCellTextColour(row - 1, column - 1));
}

int WxBackend::cell_background(int grid, int row, int column) {
  const auto it = widgets_->controls.find(grid);
  if (it == widgets_->controls.end()) return -1;
  return rgb_of(static_cast<wxGrid*>(it->second)->GetCellBackgroundColour(row - 1, column - 1));
}

bool WxBackend::cell_read_only(int grid, int row, int column) {
  const auto it = widgets_->controls.find(grid);
  return it != widgets_->controls.end() && static_cast<wxGrid*>(it->second)->IsReadOnly(row - 1, column - 1);
}

bool WxBackend::tree_expanded(int tree, int item) {
  const auto it = widgets_->controls.find(tree);
  if (it == widgets_->controls.end()) return false;
  const auto i = widgets_->tree_items[tree].find(item);
  return i != widgets_->tree_items[tree].end() && static_cast<wxTreeCtrl*>(it->second)->IsExpanded(i->second);
}

void WxBackend::run_after(int milliseconds, std::function<void()> f) {
  auto timer = std::make_unique<wxTimer>();
  timer->Bind(wxEVT_TIMER, [f = std::move(f)](wxTimerEvent&) { f(); });
  timer->StartOnce(std::max(milliseconds, 1));
  impl_->timers.push_back(std::move(timer));
}

void WxBackend::queue_message(const Message& m) { impl_->push(m); }

bool WxBackend::press_modeless_button(int dialog, int button) {
  const auto it = widgets_->modeless.find(dialog);
  if (it == widgets_->modeless.end()) return false;
  wxWindow* b = it->second->FindWindow(button);
  if (b == nullptr || !b->IsEnabled()) return false;
  auto* ev = new wxCommandEvent(wxEVT_BUTTON, button);
  ev->SetEventObject(b);
  send(b, ev);
  return true;
}

bool WxBackend::click_modeless_check_box(int dialog, int control) {
  const auto kept = widgets_->modeless_fields.find(dialog);
  if (kept == widgets_->modeless_fields.end()) return false;
  const auto f = kept->second->find(control);
  auto* x = f == kept->second->end() ? nullptr : dynamic_cast<wxCheckBox*>(f->second);
  if (x == nullptr || !x->IsEnabled()) return false;
  x->SetValue(!x->GetValue());
  auto* ev = new wxCommandEvent(wxEVT_CHECKBOX, x->GetId());
  ev->SetEventObject(x);
  ev->SetInt(x->GetValue() ? 1 : 0);
  send(x, ev);
  return true;
}

bool WxBackend::type_into_modeless_field(int dialog, int control, std::string_view text, bool leave) {
  const auto kept = widgets_->modeless_fields.find(dialog);
  if (kept == widgets_->modeless_fields.end()) return false;
  const auto f = kept->second->find(control);
  auto* t = f == kept->second->end() ? nullptr : dynamic_cast<wxTextCtrl*>(f->second);
  if (t == nullptr || !t->IsEnabled()) return false;
  t->SetValue(to_wx(text));  // sends the text event, as typing does
  if (leave) {
    auto* ev = new wxFocusEvent(wxEVT_KILL_FOCUS, t->GetId());
    ev->SetEventObject(t);
    send(t, ev);
  }
  return true;
}

std::string WxBackend::frame_title(int owner) {
  const auto it = widgets_->frames.find(owner);
  return it == widgets_->frames.end() ? std::string() : from_wx(it->second->GetTitle());
}

std::optional<WxBackend::PageCell> WxBackend::page_cell(int dialog, int number) {
  wxWindow* w = nullptr;
  if (dialog != 0) {
    const auto kept = widgets_->modeless_fields.find(dialog);
    if (kept == widgets_->modeless_fields.end()) return std::nullopt;
    const auto f = kept->second->find(number);
    if (f != kept->second->end()) w = f->second;
  } else if (const auto c = widgets_->controls.find(number); c != widgets_->controls.end()) {
    w = c->second;
  }
  if (w == nullptr) return std::nullopt;
  for (const auto& [page, panel] : widgets_->containers) {
    if (w->GetParent() != panel || dynamic_cast<wxNotebook*>(panel->GetParent()) == nullptr) continue;
    wxSizer* rows = panel->GetSizer();
    if (rows == nullptr || rows->GetItemCount() == 0) return std::nullopt;
    auto* grid = dynamic_cast<wxGridBagSizer*>(rows->GetItem(static_cast<std::size_t>(0))->GetSizer());
    if (grid == nullptr || grid->FindItem(w) == nullptr) return std::nullopt;
    const wxGBPosition at = grid->GetItemPosition(w);
    return PageCell{page, at.GetRow(), at.GetCol()};
  }
  return std::nullopt;
}

std::optional<bool> WxBackend::modeless_control_enabled(int dialog, int control) {
  const auto kept = widgets_->modeless_fields.find(dialog);
  if (kept == widgets_->modeless_fields.end()) return std::nullopt;
  const auto f = kept->second->find(control);
  if (f == kept->second->end()) return std::nullopt;
  return f->second->IsEnabled();
}

ScreenRect WxBackend::modeless_control_rect(int dialog, int control) {
  const auto kept = widgets_->modeless_fields.find(dialog);
  if (kept == widgets_->modeless_fields.end()) return {};
  const auto f = kept->second->find(control);
  if (f == kept->second->end()) return {};
  const wxPoint at = f->second->GetScreenPosition();
  const wxSize size = f->second->GetSize();
  return {at.x, at.y, size.GetWidth(), size.GetHeight()};
}

std::string WxBackend::menu_label(int command) {
  wxMenuBar* bar = impl_->frame == nullptr ? nullptr : impl_->frame->GetMenuBar();
  const auto top = impl_->top_popups.find(command);
  if (top != impl_->top_popups.end()) return bar == nullptr ? std::string() : from_wx(bar->GetMenuLabelText(top->second));
  const auto it = impl_->items.find(command);
  return it == impl_->items.end() ? std::string() : from_wx(it->second->GetItemLabelText());
}

bool WxBackend::menu_top_enabled(int command) {
  wxMenuBar* bar = impl_->frame == nullptr ? nullptr : impl_->frame->GetMenuBar();
  const auto top = impl_->top_commands.find(command);
  return bar != nullptr && top != impl_->top_commands.end() && bar->IsEnabledTop(top->second);
}

int WxBackend::menu_entry_mark(int command) {
  const auto it = impl_->items.find(command);
  if (it == impl_->items.end() || !it->second->IsCheckable()) return -1;
  return it->second->IsChecked() ? 1 : 0;
}

bool WxBackend::menu_entry_enabled(int command) {
  wxMenuBar* bar = impl_->frame == nullptr ? nullptr : impl_->frame->GetMenuBar();
  const auto top = impl_->top_popups.find(command);
  if (top != impl_->top_popups.end()) return bar != nullptr && bar->IsEnabledTop(top->second);
  const auto it = impl_->items.find(command);
  return it != impl_->items.end() && it->second->IsEnabled();
}

bool WxBackend::tool_enabled(int command) {
  if (widgets_->tool_bar != nullptr) {
    for (const auto& [tool, c] : widgets_->tool_commands)
      if (c == command) return widgets_->tool_bar->GetToolEnabled(tool);
  }
  for (const auto& [id, wb] : widgets_->window_bars)
    for (const auto& [tool, c] : wb.tools)
      if (c == command) return wb.bar->GetToolEnabled(tool);
  return false;
}

bool WxBackend::busy_cursor() const noexcept { return widgets_->busy && wxIsBusy(); }

int WxBackend::window_status_parts(int window) {
  if (window == kMainWindow) return status_parts();
  const auto win = impl_->windows.find(window);
  auto* f = win == impl_->windows.end() ? nullptr : dynamic_cast<wxFrame*>(win->second.window);
  if (f == nullptr || f->GetStatusBar() == nullptr) return 0;
  return f->GetStatusBar()->GetFieldsCount();
}

int WxBackend::status_parts() {
  if (impl_->frame == nullptr || impl_->frame->GetStatusBar() == nullptr) return 0;
  return impl_->frame->GetStatusBar()->GetFieldsCount();
}

ScreenRect WxBackend::control_rect(int id) {
  const auto it = widgets_->controls.find(id);
  if (it == widgets_->controls.end()) return {};
  const wxPoint at = it->second->GetScreenPosition();
  const wxSize s = it->second->GetSize();
  return {at.x, at.y, s.GetWidth(), s.GetHeight()};
}

WxBackend::WxBackend() : impl_(std::make_unique<Impl>()), widgets_(std::make_unique<Widgets>(*this)) {
  if (toolkit_state > 0) {
    impl_->loop = std::make_unique<wxGUIEventLoop>();
    impl_->activator = std::make_unique<wxEventLoopActivator>(impl_->loop.get());
  }
}

void WxBackend::release_child_windows() {
  // Each modeless dialog gives its widgets' controls back before it goes.
  while (!widgets_->modeless.empty()) close_modeless(widgets_->modeless.begin()->first);
  for (auto& [n, f] : widgets_->frames) f->Destroy();
  widgets_->frames.clear();
  widgets_->containers.clear();
  widgets_->controls.clear();
}

WxBackend::~WxBackend() {
  for (auto& [n, t] : widgets_->timers) t->Stop();
  widgets_->timers.clear();
  if (widgets_->busy) wxEndBusyCursor();
  release_child_windows();
  if (impl_->frame != nullptr) {
    impl_->frame->Destroy();
    impl_->frame = nullptr;
    if (wxTheApp != nullptr) wxTheApp->ProcessIdle();
  }
}

}  // namespace platform::ui::wx
