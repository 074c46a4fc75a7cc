// The reflection-generation tool's computation: a trial space group and
// cell give the unique, non-absent reflections between the sin(theta)/
// lambda limits of the plot window, placed in the present x-space with the
// height of the first profile there. Its table feeds the marks that the
// redraw draws in calculation sub-mode 4. A window whose low end is 0 or
// less in d, q, s or TOF is refused (its list would have no bound); the
// wavelength or dtt goes into profile 1 only once the group is accepted.
#ifndef PLOT_VIEWS_VIEWS_HKLGEN_H
#define PLOT_VIEWS_VIEWS_HKLGEN_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"

namespace plot::views {

struct HKLGen_Refl_Type {
  float Position = 0.0f;
  float Height = 0.0f;
  tavelox::textio::FixedText<30> Label;
  std::array<int, 3> H{};
  float S = 0.0f;  // sin(theta)/lambda
};

struct HKLGen_State {
  std::string Symbol = "P b m n";
  std::string Crystal_System;
  std::array<float, 6> Cell{5, 5, 5, 90, 90, 90};
  std::vector<HKLGen_Refl_Type> Refl;
};
HKLGen_State& HKLGen();
void Reset_HKLGen();

// The set-up's acceptance: the values of the x-space are checked ("Bad
// wavelength", "Error: if dtt2=0 then dtt1 must be > 0"), the group is built
// ("Empty SPGR field", "Bad SPGR, unknow CrystalSys"), and only then the
// symbol, crystal system and the values (into profile 1) are stored. False
// with the message otherwise; nothing stored.
bool HKLGen_Accept(std::string_view symbol, float value1, float value2, std::string& message);

// The fixed parameters of the crystal system set in the cell.
void HKLGen_Constrain(std::array<float, 6>& cell, std::string_view crystal_system);

// Rebuilds the table from HKLGen().Cell in the plot window's x range; also
// puts the marks into the plot state. False (table unchanged) with the
// message on failure.
bool HKLGen_Generate(std::string& message);

}  // namespace plot::views

#endif
