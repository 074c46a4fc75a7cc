// tesmo's output dialog 326: how the control file is updated, the output
// files of the run, and the general (page 108) and pattern (page 327)
// output pages, each a group of tab pages with check-box grids of one
// column per pattern. The fill ("F"), store ("S") and change ("M") modes of
// the page groups are functions of their own.
#ifndef EDITOR_DIALOGS_CONSTRAINTS_OUTPUT_DIALOGS_H
#define EDITOR_DIALOGS_CONSTRAINTS_OUTPUT_DIALOGS_H

#include <array>
#include <string_view>

#include "platform/ui/ui_backend.h"

namespace editor::dialogs {

inline constexpr int kOutputDialog = 326;
inline constexpr int kOutputTabs = 1550, kGeneralOutputTabs = 1551, kPatternOutputTabs = 1552;
inline constexpr int kVmfList = 1016, kClassicalLayout = 1299, kSymBox = 1018, kRpaBox = 1019, kCifBox = 1020;
// Page 108 and its pages' controls.
inline constexpr int kGeneralPage = 108, kOutPage = 332, kSimPage = 340, kSumPage = 335;
inline constexpr int kShortListingBox = 1031, kMatrixList = 1032;
inline constexpr int kListingGrid = 1514, kSimulationGrid = 1515, kAnalysisGrid = 1516;
// Page 327 and its pages' grids.
inline constexpr int kPatternPage = 327, kBacPage = 156, kFouPage = 288, kHklPage = 157, kPrfPage = 141,
                     kSubPage = 155, kSavPage = 315, kPlotPage = 352;
inline constexpr int kBacGrid = 1517, kFouGrid = 1518, kHklGrid = 1519, kPrfGrid = 1520, kSubGrid = 1521,
                     kSavGrid = 1525, kPlotGrid = 1526;
inline constexpr int kOutputPatternColumns = 7;

// Page 328 and its pages' grids: drawing files 1523, overlapped peaks
// 1513, geometry 1524, atoms file 1522.
inline constexpr int kPhaseOutputPage = 328, kPhaseOutputTabs = 1553;
inline constexpr std::array<int, 4> kPhaseOutputPages = {350, 250, 318, 317};
inline constexpr int kDrawingGrid = 1523, kOverlapGrid = 1513, kGeometryGrid = 1524, kAtomsFileGrid = 1522;

// mode "F"/"f", "S"/"s" or "M"/"m" (with the field-changed message m);
// any other letter does nothing.
void General_Output_Tab(std::string_view mode, const platform::ui::Message* m = nullptr);
void Pattern_Output_Tab(std::string_view mode, const platform::ui::Message* m = nullptr);
void Phase_Output_Tab(std::string_view mode, const platform::ui::Message* m = nullptr);
// Lays out the geometry grid for rows phases and the largest numbers of
// cations and anions; unless mode is "ini" (or empty) the rows keep their
// contents (names stay in their cation and anion columns, new columns
// start blank).
void Set_Geometry_Grid_Columns(int rows, int cations, int anions, std::string_view mode = "ini");
int Largest_Cations() noexcept;
int Largest_Anions() noexcept;
// The grids of page 328's pages (their page dialogs shown).
void Create_Phase_Output_Grids();
// The main dialog's own fields stored (Vmf, layout flag and title, Rpa,
// Sym), after the pages.
void Store_Output_Main_Fields();
// The reaction to a change of the RPA or CIF box.
void Output_Box_Changed(int box);
bool Output_Page_Enabled(int page) noexcept;

// Creates the widgets of dialog 326 and its pages (shown modeless) and
// fills them; Output_Dialog runs it with the message loop.
void Open_Output_Pages();
void Close_Output_Pages();
void Output_Dialog();

}  // namespace editor::dialogs

#endif
