// Pieces Omnira's sources share: control numbers of the dialogs' widgets,
// the drawing window, colour conversions and the reflection index of the
// plane drawing.
#ifndef TAVELOX_VISUALISER_OMNIRA_INTERNAL_H
#define TAVELOX_VISUALISER_OMNIRA_INTERNAL_H

#include <array>
#include <string>
#include <string_view>

#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_resources.h"

namespace tavelox::visualiser::omnira::detail {

inline constexpr int kExportSvg = 40028;
inline constexpr int kExportPng = 40029;

// Dialog 115: value fields, track bars, "Fine" boxes, minus and plus labels
// of a, b, c, alpha, beta, gamma.
inline constexpr std::array<int, 6> kDynValue{1051, 1052, 1053, 1054, 1055, 1056};
inline constexpr std::array<int, 6> kDynBar{1057, 1058, 1059, 1060, 1061, 1062};
inline constexpr std::array<int, 6> kDynFine{1507, 1508, 1510, 1509, 1511, 1512};
inline constexpr std::array<int, 6> kDynMinus{1513, 1514, 1516, 1515, 1518, 1517};
inline constexpr std::array<int, 6> kDynPlus{1524, 1523, 1522, 1521, 1520, 1519};
inline constexpr int kDynGroupField = 1050;

// Grids of the dialogs.
inline constexpr int kCircleGrid = 1009;
inline constexpr int kPlotCellGrid = 1035;
inline constexpr int kMoveCellGrid = 1036;
inline constexpr int kRangeGrid = 1046;
inline constexpr int kEdGrid = 1043;
inline constexpr int kXyzGrid = 1063;

// The window the views draw into (the picture child of the main window).
int& Draw_Window() noexcept;
// The button that started the drag (1 left, 2 middle, 3 right).
int& Drag_Button() noexcept;

std::string trim(std::string_view s);
// Widget colours are 0xRRGGBB; the kit's are R + 256 G + 65536 B.
platform::gfx::Colour colour_of_widget(int rrggbb) noexcept;
int widget_of_colour(int colour) noexcept;

// The dialog's resource replaced in the table (values a dialog shows when
// it is shown next), and a modeless dialog shown again with its values.
void Put_Dialog_Resource(const platform::ui::DialogResource& d);
void Refresh_Modeless(int id);

// The observed reflections keyed by hkl, rebuilt when the list changes.
void Invalidate_Reflection_Index();

// A circle of radius r (units) at (x, y) on the kit's canvas, filled or
// outlined by the fill pattern; at least its centre pixel when filled.
void Circle(double x, double y, double r);

}  // namespace tavelox::visualiser::omnira::detail

#endif
