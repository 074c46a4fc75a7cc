/*
 * Keeps the plot's current x-space and turns its name into axis titles and menu states. Set_Xspace
 * stores the name, switches the affected items off and looks the name up in a fixed table, whose
 * entry supplies the titles and says which items come back on. Menu changes pass through
 * Set_Menu_Check and Set_Menu_Enabled, which put the same state into the local record and the kit.
 * Reset_Xspace empties the record without telling the kit.
 */
#include "plot/views/views_xspace.h"

#include <array>
#include <string>

#include "platform/ui/ui_backend.h"

namespace plot::views {

namespace {

Xspace_State g_xspace;
std::map<int, Menu_Item_State> g_menu;

struct Xspace_Entry {
  std::string_view name;
  std::string_view x_title;
  std::string_view y_title;
  int check;                  // 0: no item of its own
  bool wavelength, dtt, conv;  // items enabled in step 8
};

// The table below holds views into these four strings, so they must outlive it and stay unchanged.
const std::string kTofTitle = std::string("TOF (") + kMicroSign + "sec)";
const std::string kDTitle = std::string("d-spacing (") + kAngstromSign + ")";
const std::string kQTitle = std::string("Q (") + kAngstromSign + "-1)";
const std::string kSTitle = std::string("s (") + kAngstromSign + "-1)";

const std::array<Xspace_Entry, 12>& vocabulary() {
  static const std::array<Xspace_Entry, 12> v{{
      {"2theta", "2theta (deg)", "Intensity (arb. units)", kCmd2Theta, true, false, true},
      {"TOF", kTofTitle, "Intensity (arb. units)", kCmdTof, false, true, true},
      {"mono", "sin(theta)/lambda", "Fcalc. - Fobs.", 0, false, false, false},
      {"d-space", kDTitle, "Intensity (arb. units)", kCmdDspace, false, false, true},
      {"q-space", kQTitle, "Intensity (arb. units)", kCmdQspace, false, false, true},
      {"s-space", kSTitle, "Intensity (arb. units)", kCmdSspace, false, false, true},
      {"Lambda", "Lambda", "F(Lambda)", 0, false, false, false},
      {"Energy", "Energy", "F(Energy).", 0, false, false, false},
      {"Frequency", "Frequency", "F(Frequency)", 0, false, false, false},
      {"Temperature", "Temperature", "F(Temperature)", 0, false, false, false},
      {"Time", "Time", "F(time)", 0, false, false, false},
      {"Distance", "Distance(R) (Angstroms)", "G(R)", 0, false, false, false},
  }};
  return v;
}

}  // namespace

Xspace_State& Xspace_Vars() { return g_xspace; }
const std::map<int, Menu_Item_State>& Menu_States() { return g_menu; }

void Set_Menu_Check(int command, bool on) {
  // The first setting of a command makes its entry; the enabled half stays empty until
  // Set_Menu_Enabled is called for the same command.
  g_menu[command].checked = on;
  platform::ui::WMenuSetState(command, platform::ui::MenuState::Checked, on);
}

void Set_Menu_Enabled(int command, bool on) {
  g_menu[command].enabled = on;
  platform::ui::WMenuSetState(command, platform::ui::MenuState::Enabled, on);
}

void Set_Xspace(std::string_view name, std::optional<std::string_view> file_kind,
                std::optional<std::string_view> x_title) {
  g_xspace.Xspace = tx::trim_right(name);
  // Everything goes off first because the lookup only switches items on: going from "TOF" to
  // "2theta" would otherwise leave both checked.
  Set_Menu_Check(kCmd2Theta, false);
  Set_Menu_Check(kCmdTof, false);
  for (int c : {kCmdDspace, kCmdQspace, kCmdSspace}) {
    Set_Menu_Enabled(c, false);
    Set_Menu_Check(c, false);
  }
  Set_Menu_Enabled(kCmdChangeWavelength, false);
  Set_Menu_Enabled(kCmdChangeDtt, false);

  // The comparison uses the stored name, after the cut to 20 characters, and minds the case: "tof"
  // matches no entry, so the items stay off and a given x_title is not used.
  const std::string_view stored = g_xspace.Xspace.trimmed();
  for (const Xspace_Entry& e : vocabulary()) {
    if (e.name != stored) continue;
    if (e.check != 0) Set_Menu_Check(e.check, true);
    g_xspace.Xaxis_Title = e.x_title;
    if (x_title) g_xspace.Xaxis_Title = tx::trim_right(*x_title);
    g_xspace.Yaxis_Title = (e.name == "Distance" && file_kind) ? std::string_view("G(R) x 1000") : e.y_title;
    if (e.wavelength) Set_Menu_Enabled(kCmdChangeWavelength, true);
    if (e.dtt) Set_Menu_Enabled(kCmdChangeDtt, true);
    if (e.conv) {
      for (int c : {kCmdDspace, kCmdQspace, kCmdSspace}) Set_Menu_Enabled(c, true);
    }
    return;
  }
}

void Reset_Xspace() {
  g_xspace = Xspace_State{};
  g_menu.clear();
}

}  // namespace plot::views
