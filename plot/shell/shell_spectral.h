// The X-ray anode lines of the program: one table of K-alpha1, K-alpha2 and
// K-beta wavelengths (angstroms) that the spectral-line cursor, its
// wavelength dialog and the peak-file writers all read, and the dialog
// "Wavelengths for Spectral Lines" that puts three of them into profile 1.
#ifndef PLOT_SHELL_SHELL_SPECTRAL_H
#define PLOT_SHELL_SHELL_SPECTRAL_H

#include <array>
#include <string_view>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace plot::shell {

struct Tube_Lines {
  std::string_view anode;
  float k_alpha1, k_alpha2, k_beta;
};
// Options 2..8 of the dialog's combo box, in this order.
inline constexpr std::array<Tube_Lines, 7> kXrayTubeLines{{
    {"Cr", 2.28988f, 2.29428f, 2.08480f},
    {"Fe", 1.93631f, 1.94043f, 1.75650f},
    {"Cu", 1.54059f, 1.54439f, 1.39220f},
    {"Mo", 0.70932f, 0.71360f, 0.63225f},
    {"Ag", 0.55942f, 0.56380f, 0.49708f},
    {"Co", 1.78919f, 1.79321f, 1.62083f},
    {"Ni", 1.65805f, 1.66199f, 1.50017f},
}};
inline constexpr float kTungstenLAlpha1 = 1.4763f;
inline constexpr int kDialogSpectral = 191;
inline constexpr int kSpectralCombo = 1712;
inline constexpr int kSpectralGrid = 1713;

// The option (2..8) of the first anode whose K-alpha1 lies within 0.01 of
// lambda1, 1 ("User define") for none or for lambda1 <= 0.05.
int Anode_Option(float lambda1) noexcept;

// The dialog; the three wavelengths go into profile 1 on OK (values at or
// below the smallest normal float are refused and the dialog stays).
void Spectral_Lines_Dialog();

std::vector<platform::ui::DialogResource> Spectral_Dialog_Resources();

}  // namespace plot::shell

#endif
