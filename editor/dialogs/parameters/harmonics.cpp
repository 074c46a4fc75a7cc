// The Laue-class tables of the quartic strain and the spherical-harmonics
// size models, and the layouts of their grids (pages 269 and 280 of the
// size and strain dialog).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/parameters/parameter_dialogs.h"
#include "platform/ui/ui_widgets.h"

namespace editor::dialogs {

namespace ui = platform::ui;

namespace {

// The order of the names is the order of the phase slots from 18 on, so in the triclinic list
// S_004, the third, belongs to slot 20. Moving a name would attach it to another parameter.
std::vector<Harmonics_Model> strain_models() {
  const std::vector<std::string> triclinic = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_211", "S_121",
                                              "S_112", "S_310", "S_301", "S_130", "S_103", "S_013", "S_031"};
  const std::vector<std::string> b = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_121", "S_301", "S_103"};
  const std::vector<std::string> c = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_112", "S_310", "S_130"};
  const std::vector<std::string> mmm = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022"};
  const std::vector<std::string> tetragonal = {"S_400", "S_004", "S_220", "S_202"};
  const std::vector<std::string> rhombohedral = {"S_400", "S_004", "S_112", "S_211"};
  // Shared by five classes, models 8 to 12; a change here changes the grid of all of them.
  const std::vector<std::string> hexagonal = {"S_400", "S_004", "S_112"};
  const std::vector<std::string> cubic = {"S_400", "S_220"};
  // Model number and combo entry are separate: model -2 takes entry 3, which puts each later model
  // one entry above its own number.
  return {{1, 1, "-1", triclinic},      {2, 2, "1 2/m 1", b},        {-2, 3, "1 1 2/m", c},
          {3, 4, "mmm", mmm},           {4, 5, "4/m", tetragonal},    {5, 6, "4/mmm", tetragonal},
          {6, 7, "-3R", rhombohedral},  {7, 8, "-3mR", rhombohedral}, {8, 9, "-3", hexagonal},
          {9, 10, "-3m1", hexagonal},   {10, 11, "-31m", hexagonal},  {11, 12, "6/m", hexagonal},
          {12, 13, "6/mmm", hexagonal}, {13, 14, "m3", cubic},        {14, 15, "m3m", cubic}};
}

// The combo entries do not follow the model numbers: model 22 is entry 1, and entries 5 and 8 have
// no model here. The names stand in slot order from 51, so "Y20" of model 15, its fourth, is slot
// 54.
std::vector<Harmonics_Model> size_models() {
  return {{15, 2, "2/m", {"Y00", "Y22+", "Y22-", "Y20", "Y44+", "Y44-", "Y42+", "Y42-", "Y40"}},
          {16, 3, "-3mH", {"Y00", "Y20", "Y40", "Y43-", "Y60", "Y63", "Y66+"}},
          {17, 4, "m3", {"K00", "K41", "K61", "K62", "K81"}},
          {18, 6, "mmm", {"Y00", "Y20", "Y22+", "Y40", "Y42+", "Y44+"}},
          {19, 7, "6/m", {"Y00", "Y20", "Y40", "Y60", "Y66+", "Y66-"}},
          {20, 9, "-3H", {"Y00", "Y20", "Y40", "Y43+", "Y43-"}},
          {21, 10, "4/m", {"Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60", "Y64+", "Y64-"}},
          {22, 1, "-1", {"Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-"}}};
}

// The pointer leads into the table passed in, so that table must outlive it; the callers pass
// static tables. A model not listed gives nullptr.
const Harmonics_Model* find(const std::vector<Harmonics_Model>& t, int model) {
  for (const Harmonics_Model& m : t)
    if (m.Model == model) return &m;
  return nullptr;
}

// Gives grid the value/box pairs of names (padded with blank, read-only
// pairs up to pairs); the cells that stay keep what they show, and a grid
// already laid out so is left alone.
void lay_out(int grid, int owner, const std::vector<std::string>& names, int pairs) {
  std::vector<ui::GridColumn> columns;
  for (int i = 0; i < pairs; ++i) {
    // With the two cubic names and four pairs, i = 2 and 3 are spare, and the grid still has eight
    // columns.
    const bool spare = i >= static_cast<int>(names.size());
    columns.push_back(Grid_Column(ui::CellKind::Real, spare ? " " : names[static_cast<std::size_t>(i)], "(f12.5)"));
    columns.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  const ui::Widget* old = ui::find_widget(grid);
  std::vector<ui::GridCell> kept;
  bool enabled = true;
  if (old != nullptr) {
    // Captions decide, not the model number: going from 4/m to 4/mmm changes no name, so the grid
    // and its contents are not touched.
    bool same = old->columns.size() == columns.size();
    for (std::size_t i = 0; same && i < columns.size(); ++i) same = old->columns[i].caption == columns[i].caption;
    if (same) return;
    owner = old->owner;
    enabled = old->enabled;
    // Copied, not referenced, since the widget that owns the cells is removed next. The owner and
    // the enabled state are saved beforehand for the same reason.
    if (!old->cells.empty()) kept = old->cells[0];
    ui::remove_widget(grid);
  }
  ui::WGridCreate(owner, grid, columns, 1, 1);
  ui::WGridLabelRow(grid, 1, "Coefficients");
  // Cells carry over by position, not by name, up to the shorter of the two layouts: from mmm with
  // twelve columns to hexagonal with eight, the first eight are kept. Value and box stay matched
  // because both layouts alternate them.
  for (std::size_t i = 0; i < kept.size() && i < columns.size(); ++i) {
    const int col = static_cast<int>(i) + 1;
    if (columns[i].kind == ui::CellKind::CheckBox) {
      ui::WGridPutCellCheckBox(grid, col, 1, kept[i].checked);
    } else if (!kept[i].text.empty()) {
      char* end = nullptr;
      const double v = std::strtod(kept[i].text.c_str(), &end);
      // If strtod consumed nothing the text was no number, and the new cell is left as created.
      if (end != kept[i].text.c_str()) ui::WGridPutCellReal(grid, col, 1, v, "(f12.5)");
    }
  }
  for (int i = static_cast<int>(names.size()); i < pairs; ++i) {
    // Pair i counts from 0 and columns from 1: for the cubic classes i = 2 locks columns 5 and 6,
    // and i = 3 locks 7 and 8.
    ui::WGridStateCell(grid, 2 * i + 1, 1, true);
    ui::WGridStateCell(grid, 2 * i + 2, 1, true);
  }
  // A new widget knows nothing of its predecessor's state, so a grid that was greyed is greyed
  // again.
  ui::WFieldEnable(grid, enabled);
}

}  // namespace

const std::vector<Harmonics_Model>& Strain_Harmonics_Models() {
  // Built at the first call and kept until the program ends, so references and pointers into it
  // stay valid.
  static const std::vector<Harmonics_Model> t = strain_models();
  return t;
}
const std::vector<Harmonics_Model>& Size_Harmonics_Models() {
  static const std::vector<Harmonics_Model> t = size_models();
  return t;
}

void Strain_Grid_Columns(int model) {
  const Harmonics_Model* m = find(Strain_Harmonics_Models(), model);
  if (m == nullptr) return;
  // The combo may not exist when this is called; the grid is laid out regardless.
  if (ui::find_widget(kStrainClassCombo) != nullptr) ui::WListSelect(kStrainClassCombo, m->Entry);
  // The strain grid has at least four pairs, so the two cubic or three hexagonal names are padded,
  // while the triclinic class gets its full fifteen.
  lay_out(kStrainHarmonicsGrid, kStrainHarmonicsPage, m->Names, std::max(static_cast<int>(m->Names.size()), 4));
}

void Size_Harmonics_Grid_Columns(int model) {
  const Harmonics_Model* m = find(Size_Harmonics_Models(), model);
  if (m == nullptr) return;
  if (ui::find_widget(kSizeClassCombo) != nullptr) ui::WListSelect(kSizeClassCombo, m->Entry);
  // As many pairs as names, so the size grid has no blank pairs.
  lay_out(kSizeHarmonicsGrid, kSizeHarmonicsPage, m->Names, static_cast<int>(m->Names.size()));
}

}  // namespace editor::dialogs
