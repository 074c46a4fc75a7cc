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
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>

namespace platform::ui::wx {
namespace {

wxString to_wx(std::string_view s) { return wxString::FromUTF8(s.data(), s.size()); }
std::string from_wx(const wxString& s) { return std::string(s.utf8_str()); }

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
  // The toolkit takes ownership of its application object.
  wxApp::SetInstance(new wxApp());
  int n = argc;
  if (!wxEntryStart(n, argv) || wxTheApp == nullptr || !wxTheApp->CallOnInit()) {
    toolkit_state = -1;
    return false;
  }
  toolkit_state = 1;
  return true;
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
  std::map<int, wxMenuItem*> items;  // by command number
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
  auto press = [this, button_of](wxMouseEvent& e) {
    owner_.push(Message::press(handle_, button_of(e), e.GetX(), e.GetY()));
  };
  auto release = [this, button_of](wxMouseEvent& e) {
    if (tracking) owner_.push(Message::release(handle_, button_of(e), e.GetX(), e.GetY()));
  };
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

WxBackend::WxBackend() : impl_(std::make_unique<Impl>()) {
  if (toolkit_state > 0) {
    impl_->loop = std::make_unique<wxGUIEventLoop>();
    impl_->activator = std::make_unique<wxEventLoopActivator>(impl_->loop.get());
  }
}

WxBackend::~WxBackend() {
  if (impl_->frame != nullptr) {
    impl_->frame->Destroy();
    impl_->frame = nullptr;
    if (wxTheApp != nullptr) wxTheApp->ProcessIdle();
  }
}

void WxBackend::pump(int milliseconds) {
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
  long style = buttons == kButtonsYesNo ? wxYES_NO : wxOK;
  switch (icon) {
    case kIconStop: style |= wxICON_STOP; break;
    case kIconQuestion: style |= wxICON_QUESTION; break;
    case kIconExclamation: style |= wxICON_EXCLAMATION; break;
    case kIconInformation: style |= wxICON_INFORMATION; break;
    default: break;
  }
  if (buttons == kButtonsYesNo && default_button == kAnswerNo) style |= wxNO_DEFAULT;
  wxMessageDialog box(impl_->frame, to_wx(message), to_wx(title), style);
  const int r = box.ShowModal();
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
  auto* f = new wxFrame(impl_->frame, wxID_ANY, to_wx(title), wxDefaultPosition, wxSize(size, size));
  auto* text = new wxTextCtrl(f, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
  f->Show();
  impl_->windows[h] = {f, text, nullptr};
  impl_->selected = h;
  return h;
}

void WxBackend::edit_file(int handle, std::string_view file_name, int, int) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end() || it->second.text == nullptr) return;
  std::string name(file_name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) {
    it->second.text->Clear();
  } else {
    it->second.text->LoadFile(to_wx(name));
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
  impl_->frame->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    const wxSize s = impl_->frame->GetClientSize();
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
      if (!i.items.empty()) {
        auto* sub = new wxMenu();
        self(self, sub, i.items);
        into->AppendSubMenu(sub, to_wx(i.text));
        continue;
      }
      wxMenuItem* item = into->AppendCheckItem(id_of(i.command), to_wx(i.text), to_wx(i.status));
      item->Check(i.checked);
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
    } else {
      fill(fill, m, top.items);
    }
    bar->Append(m, to_wx(top.text));
  }
  impl_->frame->SetMenuBar(bar);
}

void WxBackend::set_menu_state(int command, MenuState state, bool on) {
  const auto it = impl_->items.find(command);
  if (it == impl_->items.end()) return;
  if (state == MenuState::Enabled) {
    it->second->Enable(on);
  } else if (it->second->IsCheckable()) {
    it->second->Check(on);
  }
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
  const wxSize s = it->second.window->GetClientSize();
  return {s.GetWidth(), s.GetHeight()};
}

void WxBackend::put_picture(int handle, int x, int y, const PictureView& picture) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end() || it->second.picture == nullptr) return;
  it->second.picture->put(x, y, picture);
}

void WxBackend::set_mouse_tracking(int handle, bool on) {
  const auto it = impl_->windows.find(handle);
  if (it == impl_->windows.end() || it->second.picture == nullptr) return;
  it->second.picture->tracking = on;
  if (on) {
    it->second.picture->CaptureMouse();
  } else if (it->second.picture->HasCapture()) {
    it->second.picture->ReleaseMouse();
  }
}

Message WxBackend::next_message() {
  while (impl_->queue.empty()) {
    if (!impl_->loop) return Message::close();
    impl_->serve(50);
  }
  const Message m = impl_->queue.front();
  impl_->queue.pop_front();
  return m;
}

void WxBackend::post_command(int command) { impl_->push(Message::menu(command)); }

int WxBackend::show_dialog(Dialog& dialog) {
  wxDialog box(impl_->frame, wxID_ANY, to_wx(dialog.caption()));
  auto* rows = new wxBoxSizer(wxVERTICAL);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  std::map<int, wxWindow*> fields;
  for (const ControlState& c : dialog.controls()) {
    const ControlResource& r = c.resource;
    switch (r.kind) {
      case ControlKind::Label:
      case ControlKind::Group:
        rows->Add(new wxStaticText(&box, wxID_ANY, to_wx(r.caption)), 0, wxALL, 4);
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
        auto* b = new wxButton(&box, r.number, to_wx(r.caption));
        const int number = r.number;
        b->Bind(wxEVT_BUTTON, [&box, number](wxCommandEvent&) { box.EndModal(number); });
        buttons->Add(b, 0, wxALL, 4);
        break;
      }
    }
  }
  rows->Add(buttons, 0, wxALIGN_RIGHT);
  box.SetSizerAndFit(rows);
  const int pressed = box.ShowModal();
  for (const auto& [number, w] : fields) {
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) dialog.put_string(number, from_wx(t->GetValue()));
    if (auto* s = dynamic_cast<wxSpinCtrl*>(w)) dialog.put_integer(number, s->GetValue());
    if (auto* b = dynamic_cast<wxCheckBox*>(w)) dialog.put_check_box(number, b->GetValue());
  }
  return dialog.is_push_button(pressed) ? pressed : kButtonCancel;
}

std::optional<std::string> WxBackend::select_file(const FileSelector& selector) {
  std::string filter = selector.filter;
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
  wxFileDialog box(impl_->frame, to_wx(selector.title), to_wx(dir), to_wx(name),
                   filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : to_wx(filter), style);
  if (box.ShowModal() != wxID_OK) return std::nullopt;
  return from_wx(box.GetPath());
}

void WxBackend::close_main_window() {
  if (impl_->frame == nullptr) return;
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
