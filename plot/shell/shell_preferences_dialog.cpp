// The preferences dialog 115 (see shell_preferences_dialog.h).
#include "plot/shell/shell_preferences_dialog.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/messages.h"
#include "foundations/textio_fixed_text.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_quick_view.h"
#include "platform/gfx/gfx_kit.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;
using tavelox::messages::Error_Stop_Message;

namespace {

// Shows the preferences on a dialog of tab pages and puts the edited values back. Opening creates
// the tabs and menus, shows the dialog and copies Preferences() into the working copy g_edited.
// Colour buttons and style menus edit that copy, while titles, sizes, marker types and several
// check boxes stay in their controls until Apply reads them. Apply merges both sources into
// Preferences() and hands the result to the views; the environment's two check boxes and its
// choosers write to Preferences() at once. The message loop ends on a close request or the Exit
// button. The resources built last must use the same control numbers as the tables here.
constexpr int kD = kDialogPreferences;

// The working copy of the edits. PutField_Preferences refills it from Preferences(), so edits that
// were not applied are dropped at the next opening or after a local file is loaded.
Preferences_Type g_edited;
// Handed out by reference through Quick_View_Open(). While it is true the dialog opens on page
// 113, and Apply plots the quick view again.
bool g_quick_view_open = false;
bool g_open = false;
// One flag per tab, at index tab - 1. Opening sets them all, then clears the two profile pages for
// the contour and 3-D graphs.
std::array<bool, 8> g_tab_enabled{true, true, true, true, true, true, true, true};
// The tab shown, counted from 1. It is the tab to go back to when a disabled one is picked.
int g_tab = 1;

// Packs a colour with red in the lowest byte, the order the preferences store: rgb(255, 0, 0) is
// 255 and rgb(192, 192, 192) is 12632256. Each part must lie in 0..255, or it spills into the next
// byte.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// ---------------------------------------------------------------------------
// The pages' control numbers
// ---------------------------------------------------------------------------
struct Curve_Row {
  int line_button, line_swatch, style, pitch, marker_button, marker_swatch, marker, size, match;
};
// Row k serves Curve_Styles[k], so the table needs as many rows as that array has elements. The
// numbers follow no regular step from row to row, which is why they are listed and not computed.
constexpr std::array<Curve_Row, 12> kCurveRows{{
    {1187, 1107, 1108, 1109, 1199, 1110, 1213, 1082, 1114},
    {1191, 1115, 1205, 1209, 1200, 1116, 1214, 1089, 1117},
    {1195, 1118, 1206, 1210, 1201, 1119, 1215, 1094, 1120},
    {1196, 1121, 1122, 1123, 1202, 1124, 1216, 1097, 1125},
    {1197, 1126, 1207, 1211, 1203, 1127, 1217, 1106, 1128},
    {1198, 1129, 1208, 1212, 1204, 1130, 1131, 1132, 1133},
    {1139, 1134, 1135, 1136, 1140, 1137, 1218, 1138, 1141},
    {1143, 1142, 1144, 1145, 1147, 1182, 1148, 1149, 1150},
    {1152, 1151, 1153, 1154, 1156, 1146, 1157, 1158, 1159},
    {1161, 1160, 1162, 1163, 1165, 1155, 1166, 1167, 1168},
    {1170, 1169, 1171, 1172, 1174, 1164, 1175, 1176, 1177},
    {1179, 1178, 1180, 1181, 1183, 1173, 1184, 1185, 1186},
}};
constexpr int kAllLineColour = 1188, kAllStyle = 1189, kAllPitch = 1190, kAllMarkerColour = 1192, kAllMarker = 1193;

// Chooses the list of a text row's position menu. Format has no list: its menu is disabled and the
// stored Position is left alone by Apply.
enum class Position_List { TitleX, LabelY, Legend, Format };
// Ties one row of controls to one text style. The member pointer reaches the same style in
// Preferences() and in g_edited, and minimum and maximum bound the size both in the resource and
// when the page is filled.
struct Text_Row {
  const char* label;
  int swatch, button;  // 0: no colour
  int position, font, style, size, minimum, maximum;
  Position_List positions;
  Text_Style_Type Preferences_Type::*field;
};
// The order counts: the resources place the first four rows under the title and axes heading and
// the rest under the scales heading. Legend has 0 for swatch and button, so code that shows or
// takes a colour must test for it.
const std::array<Text_Row, 6> kTextRows{{
    {"Title", 1077, 1078, 1080, 1079, 1081, 1088, 10, 60, Position_List::TitleX, &Preferences_Type::Title_Text},
    {"Label X", 1083, 1084, 1085, 1086, 1087, 1296, 1, 40, Position_List::TitleX, &Preferences_Type::Label_X_Text},
    {"Label Y", 1292, 1090, 1091, 1092, 1093, 1298, 1, 40, Position_List::LabelY, &Preferences_Type::Label_Y_Text},
    {"Legend", 0, 0, 1302, 1303, 1295, 1297, 1, 30, Position_List::Legend, &Preferences_Type::Legend_Text},
    {"Scale X", 1095, 1096, 1098, 1294, 1099, 1100, 1, 30, Position_List::Format, &Preferences_Type::Scale_X_Text},
    {"Scale Y", 1101, 1102, 1103, 1104, 1105, 1304, 1, 30, Position_List::Format, &Preferences_Type::Scale_Y_Text},
}};
constexpr int kBackSwatch = 1057, kForeSwatch = 1058, kBackButton = 1059, kForeButton = 1060;
constexpr int kSingleTitle = 1301, kMultiTitle = 1283;

// Profile PRF page.
struct Prf_Row {
  int swatch, button, style, pitch, marker, size;
  Prf_Curve_Style_Type Preferences_Type::*field;
};
// The resources tell the two rows apart by the swatch number: 1251 gets the label Ycalc, the other
// one Ydif.
const std::array<Prf_Row, 2> kPrfRows{{
    {1251, 1255, 1243, 1242, 1244, 1194, &Preferences_Type::Ycalc_Style},
    {1250, 1254, 1249, 1248, 1247, 1245, &Preferences_Type::Ydif_Style},
}};
constexpr int kPrfNumber = 1240, kPrfFile = 1241, kReflSwatch = 1252, kReflButton = 1256, kReflPitch = 1253;
constexpr int kLive = 1260, kShowExcl = 1394, kExclSwatch = 1399, kExclButton = 1398, kExclMatch = 1396;
constexpr int kIgnoreSides = 1395, kHideNegative = 1397;

// Contour, 3-D, surface and Quick View pages.
constexpr int kContourTitle = 1286, kContourType = 1281, kGranularity = 1442, kLevels = 1484, kPaletteA = 1506;
// Each group of four must stay consecutive, because the index is found by subtraction: button 1279
// less 1277 gives colour 2, whose swatch is 1273 + 2 = 1275.
constexpr int kContourSwatch = 1273, kContourButton = 1277;  // + 0..3
// Twenty swatches 1444..1463 are followed directly by their twenty buttons 1464..1483. kLevels is
// 1484, so neither range can grow without running into another control.
constexpr int kLevelSwatch = 1444, kLevelButton = 1464;      // + 0..19
constexpr int kTitle3D = 1284, kSwatch3D = 1073, kButton3D = 1074, kType3D = 1223;
// The surface colours use the same scheme as the contour ones: swatches 1061..1064 and buttons
// 1065..1068, with the Quick View numbers starting right behind at 1069.
constexpr int kSurfaceTitle = 1287, kSurfaceType = 1222, kSurfaceSwatch = 1061, kSurfaceButton = 1065;
constexpr int kQvBackSwatch = 1069, kQvForeSwatch = 1070, kQvBackButton = 1071, kQvForeButton = 1072;

// Environment page.
constexpr int kSuitePath = 1232, kExe = 1563, kEditor = 1233, kWeb = 1234, kPdf = 1387, kCif = 1389;
constexpr int kPs = 1391, kCompression = 1645, kPrefix = 1576, kSaveContext = 1235, kInternalEditor = 1236;
constexpr int kEditorButton = 1238;
// The pages' column heads and group titles: labels from this number on.
constexpr int kFirstHeadLabel = 9101;

// Entry n stands for line style n - 2, because the stored codes start at -1 for no line: Solid is
// entry 2 and code 0. The order of the entries is therefore part of the file's meaning.
const std::vector<std::string> kRowStyles{"-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
// Without a -None- entry the shift is one: entry n stands for line style n - 1, so Solid is entry
// 1 and code 0.
const std::vector<std::string> kPrfStyles{"Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
const std::vector<std::string> kPitches{"1", "2", "3", "4", "5"};
// Marker types are stored as the entry number itself, so the default type 2 shows as circle.
const std::vector<std::string> kMarkers{"-none-",  "circle",  "custom1", "custom2",
                                        "custom3", "custom4", "custom5", "custom6"};
// Positions, fonts and text styles are also stored as entry numbers counted from 1. The default
// position 3 is Centre in this list.
const std::vector<std::string> kTitlePositions{"-none-", "Left", "Centre", "Right"};
const std::vector<std::string> kLabelYPositions{" -none-",   "Top/Vert",  "Top/Rot-",  "Top/Rot+",  "Cent/Vert",
                                                "Cent/Rot-", "Cent/Rot+", "Bott/Vert", "Bott/Rot-", "Bott/Rot+"};
const std::vector<std::string> kLegendPositions{"No leyend", "In left", "In right", "Out right"};
const std::vector<std::string> kFonts{"Courier", "Helvetica/Arial", "Times Roman", "Symbol"};
const std::vector<std::string> kStyles{"Normal", "Bold", "Italic", "Underline", "Opaque", "B+I", "B+I+U", "I+U", "B+U"};
const std::vector<std::string> kContourTypes{"Line base - fine", "Line base - gross", "Fill base - granulated",
                                             "Fill base - smooth", "Fill custom - granulated"};
// Entry n means a granularity of 4 * n, so "  12" is entry 3.
const std::vector<std::string> kGranularities{"   4", "   8", "  12", "  16", "  20"};
const std::vector<std::string> kSurfaceTypes{"Graduated contouring, smooth shading", "Uniform colour",
                                             "Graduated colour", "Variable"};

// Puts a neutral first entry before a list for the menus of the All row. Every real entry moves up
// by one, which the handlers of that row take off again.
std::vector<std::string> with_head(std::string head, const std::vector<std::string>& items) {
  std::vector<std::string> v{std::move(head)};
  v.insert(v.end(), items.begin(), items.end());
  return v;
}

// ---------------------------------------------------------------------------
// Control helpers
// ---------------------------------------------------------------------------
ui::Dialog* dlg() { return ui::modeless_dialog(kD); }

// The field is redrawn only when the dialog reports that it took the string.
void put_text(int c, std::string_view s) {
  if (ui::Dialog* d = dlg(); d != nullptr && d->put_string(c, s)) ui::refresh_modeless_field(kD, c);
}
// Gives an empty string when the dialog or the value is absent. Apply stores what it reads, so it
// must run while the dialog is up, or the titles and program names would be blanked.
std::string get_text(int c) {
  ui::Dialog* d = dlg();
  return d != nullptr ? d->get_string(c).value_or(std::string{}) : std::string{};
}
// The value clamped into lo..hi, shown and returned.
int put_int(int c, int v, int lo, int hi) {
  // The returned value is the one shown, so a caller that stores it keeps the record and the
  // control equal: 70 with the limits 3 and 50 gives 50.
  v = std::clamp(v, lo, hi);
  if (ui::Dialog* d = dlg(); d != nullptr && d->put_integer(c, v)) ui::refresh_modeless_field(kD, c);
  return v;
}
// The fallback is returned when there is no dialog or no readable number. Apply passes the present
// value, so an unreadable size leaves the preference as it was.
int get_int(int c, int fallback) {
  ui::Dialog* d = dlg();
  return d != nullptr ? d->get_integer(c).value_or(fallback) : fallback;
}
void put_check(int c, bool b) {
  if (ui::Dialog* d = dlg(); d != nullptr && d->put_check_box(c, b)) ui::refresh_modeless_field(kD, c);
}
// A missing dialog or an unreadable box counts as unchecked.
bool get_check(int c) {
  ui::Dialog* d = dlg();
  return d != nullptr && d->get_check_box(c).value_or(false);
}
void enable(int c, bool on) {
  // The menus are widgets of their own while the other controls belong to the dialog, so the
  // number is looked up among the widgets first and then passed to the dialog.
  if (ui::find_widget(c) != nullptr) ui::WFieldEnable(c, on);
  else ui::modeless_field_state(kD, c, on);
}
// A menu with its entries, the position clamped into them (a stored code
// outside the list shows as the nearest one and is kept so by Apply).
int put_menu(int c, const std::vector<std::string>& items, int position) {
  // The entries are set before the selection, since the position refers to the new list. The list
  // must not be empty, because the clamp below needs an upper limit of at least 1.
  ui::WListItems(c, items);
  // Position 0 becomes 1 and, in a list of five, position 9 becomes 5. Callers that store a code
  // derive it again from the returned position.
  const int p = std::clamp(position, 1, static_cast<int>(items.size()));
  ui::WListSelect(c, p);
  return p;
}
// Never gives less than 1, so a menu without a value reads as its first entry and the codes
// derived from it stay in range at the low end.
int get_menu(int c) { return std::max(1, ui::WGetValue(c).value_or(1)); }

// Takes the bytes from the lowest up, the reverse of rgb: 65280 gives "0 255 0". Bits above the
// third byte are ignored.
std::string colour_text(int colour) {
  return std::to_string(colour & 255) + " " + std::to_string((colour >> 8) & 255) + " " +
         std::to_string((colour >> 16) & 255);
}
void swatch(int c, int colour) { put_text(c, colour_text(colour)); }

// The kit's chooser on colour; true (and colour changed) when confirmed.
bool choose_colour(int& colour, std::string_view title = "Select colour") {
  // The chooser works in the kit's byte order, so the colour is converted on the way in and back
  // on the way out. Leaving out either step would exchange red and blue.
  const std::optional<int> c = ui::WSelectColour(title, Kit_Colour(colour));
  if (!c) return false;
  colour = Colour_From_Kit(*c);
  return true;
}

// The fields the working copy holds (Marker_Type and Marker_Size excepted:
// Apply takes those from the controls).
void copy_working_fields(const Preferences_Type& s, Preferences_Type& d) {
  // Fields are copied one by one because whole styles would also bring Marker_Type and Marker_Size
  // along, which this function leaves to its caller.
  for (std::size_t k = 0; k < s.Curve_Styles.size(); ++k) {
    const Curve_Style_Type& a = s.Curve_Styles[k];
    Curve_Style_Type& b = d.Curve_Styles[k];
    b.Line_Colour = a.Line_Colour;
    b.Line_Style = a.Line_Style;
    b.Line_Pitch = a.Line_Pitch;
    b.Marker_Colour = a.Marker_Colour;
    b.Match_Colour = a.Match_Colour;
  }
  // The member pointers let one loop body serve both PRF styles. A further style needs an entry
  // here as well as a row in kPrfRows.
  for (auto f : {&Preferences_Type::Ycalc_Style, &Preferences_Type::Ydif_Style}) {
    (d.*f).Colour = (s.*f).Colour;
    (d.*f).Line_Style = (s.*f).Line_Style;
    (d.*f).Line_Pitch = (s.*f).Line_Pitch;
  }
  d.Reflection_Colour = s.Reflection_Colour;
  d.Reflection_Pitch = s.Reflection_Pitch;
  d.Live_Reflections = s.Live_Reflections;
  d.Excluded_Colour = s.Excluded_Colour;
  d.Graph_Background_Colour = s.Graph_Background_Colour;
  d.Graph_Foreground_Colour = s.Graph_Foreground_Colour;
  // Legend_Text is left out because its row has no colour control. Only the colour is held in the
  // working copy; position, font, style and size are read from the controls.
  for (auto f : {&Preferences_Type::Title_Text, &Preferences_Type::Label_X_Text, &Preferences_Type::Label_Y_Text,
                 &Preferences_Type::Scale_X_Text, &Preferences_Type::Scale_Y_Text})
    (d.*f).Colour = (s.*f).Colour;
  d.Contour_Colours = s.Contour_Colours;
  d.Contour_Type = s.Contour_Type;
  d.Contour_Granularity = s.Contour_Granularity;
  d.Custom_Level_Colours = s.Custom_Level_Colours;
  d.Graph3D_Background_Colour = s.Graph3D_Background_Colour;
  d.Surface_Colours = s.Surface_Colours;
  d.Surface_Type = s.Surface_Type;
  d.Qv_Background_Colour = s.Qv_Background_Colour;
  d.Qv_Foreground_Colour = s.Qv_Foreground_Colour;
}

// ---------------------------------------------------------------------------
// Swatches
// ---------------------------------------------------------------------------
void Refresh_Swatches_Profiles() {
  // Shows the working copy and not the stored preferences, so a colour chosen a moment ago is
  // visible before Apply.
  for (std::size_t k = 0; k < kCurveRows.size(); ++k) {
    swatch(kCurveRows[k].line_swatch, g_edited.Curve_Styles[k].Line_Colour);
    swatch(kCurveRows[k].marker_swatch, g_edited.Curve_Styles[k].Marker_Colour);
  }
}
void Refresh_Swatches_Graph2D() {
  swatch(kBackSwatch, g_edited.Graph_Background_Colour);
  swatch(kForeSwatch, g_edited.Graph_Foreground_Colour);
  for (const Text_Row& r : kTextRows)
    if (r.swatch != 0) swatch(r.swatch, (g_edited.*(r.field)).Colour);
}
void Refresh_Swatches_PRF() {
  for (const Prf_Row& r : kPrfRows) swatch(r.swatch, (g_edited.*(r.field)).Colour);
  swatch(kReflSwatch, g_edited.Reflection_Colour);
  swatch(kExclSwatch, g_edited.Excluded_Colour);
}
// The number of groups of four levels in use, which is also the entry number of the granularity
// menu: 12 gives 3.
int granularity_groups() { return g_edited.Contour_Granularity / 4; }
void Refresh_Swatches_Contour() {
  for (int i = 0; i < 4; ++i) swatch(kContourSwatch + i, g_edited.Contour_Colours[static_cast<std::size_t>(i)]);
  const int groups = granularity_groups();
  // Levels beyond the granularity show as grey while their colours stay in the working copy. With
  // granularity 12 there are 3 groups, so k = 0..11 show their colours and k = 12..19 show 192 192
  // 192.
  for (int k = 0; k < 20; ++k)
    swatch(kLevelSwatch + k, k / 4 < groups ? g_edited.Custom_Level_Colours[static_cast<std::size_t>(k)]
                                            : rgb(192, 192, 192));
}
void Refresh_Swatches_3D() { swatch(kSwatch3D, g_edited.Graph3D_Background_Colour); }
void Refresh_Swatches_3DSurf() {
  for (int i = 0; i < 4; ++i) swatch(kSurfaceSwatch + i, g_edited.Surface_Colours[static_cast<std::size_t>(i)]);
}
void Refresh_Swatches_QVPRF() {
  swatch(kQvBackSwatch, g_edited.Qv_Background_Colour);
  swatch(kQvForeSwatch, g_edited.Qv_Foreground_Colour);
}
// Used on an expose message. It writes the swatches only and leaves typed text and menu choices as
// they are.
void refresh_all_swatches() {
  Refresh_Swatches_Profiles();
  Refresh_Swatches_Graph2D();
  Refresh_Swatches_PRF();
  Refresh_Swatches_Contour();
  Refresh_Swatches_3D();
  Refresh_Swatches_3DSurf();
  Refresh_Swatches_QVPRF();
}

// ---------------------------------------------------------------------------
// Filling the pages
// ---------------------------------------------------------------------------
struct Env_Field {
  int control;
  std::size_t length;
};
// The texts come straight from Preferences(), because the working copy does not hold the
// environment fields. They are read back from the controls by get_other_pages.
void PutFieldSubD_Pref_Env() {
  const Preferences_Type& p = Preferences();
  put_text(kSuitePath, p.Suite_Path.view());
  put_text(kExe, p.Refinement_Program.view());
  put_text(kEditor, p.Text_Editor.view());
  put_text(kWeb, p.Web_Navigator.view());
  put_text(kPdf, p.Pdf_Reader.view());
  put_text(kCif, p.Cif_Viewer.view());
  put_text(kPs, p.Ps_Viewer.view());
  put_text(kCompression, p.Compression_Program.view());
  put_text(kPrefix, p.Console_Prefix.view());
  put_check(kSaveContext, p.Always_Save_Context);
  put_check(kInternalEditor, p.Use_Internal_Editor);
  // The path of the text editor and its chooser can be used only while the internal editor is
  // switched off. FieldChanged_Preferences repeats this when the box changes.
  enable(kEditor, !p.Use_Internal_Editor);
  enable(kEditorButton, !p.Use_Internal_Editor);
}

void PutFieldSubD_Pref_Profiles() {
  Preferences_Type& p = Preferences();
  for (std::size_t k = 0; k < kCurveRows.size(); ++k) {
    const Curve_Row& r = kCurveRows[k];
    // This reference is to the working copy, which has to be filled before this function runs. The
    // menu results are written back into it, so a code outside the lists is already corrected
    // there.
    Curve_Style_Type& w = g_edited.Curve_Styles[k];
    // Every stored code has its entry, so that none shows as another.
    w.Line_Style = put_menu(r.style, kRowStyles, w.Line_Style + 2) - 2;
    w.Line_Pitch = put_menu(r.pitch, kPitches, w.Line_Pitch);
    // A pitch has no meaning without a line, so its menu is disabled for style -1.
    enable(r.pitch, w.Line_Style != -1);
    put_check(r.match, w.Match_Colour);
    // Keeps the rule that a matching curve has one colour for line and marker. The stored marker
    // colour may differ, so PutField_Preferences draws the swatches after this function.
    if (w.Match_Colour) w.Marker_Colour = w.Line_Colour;
    enable(r.marker_button, !w.Match_Colour);
    // Marker type and size are shown from the stored record. After that the controls hold them,
    // and Apply reads them there.
    put_menu(r.marker, kMarkers, p.Curve_Styles[k].Marker_Type);
    put_int(r.size, p.Curve_Styles[k].Marker_Size, 1, 30);
  }
  // The All menus start on their neutral entry, which FieldChanged_Preferences treats as no
  // choice.
  put_menu(kAllStyle, with_head("------", kRowStyles), 1);
  put_menu(kAllPitch, with_head("---", kPitches), 1);
  put_menu(kAllMarker, with_head("--------", kMarkers), 1);
}

void PutFieldSubD_Pref_Graph2D() {
  const Preferences_Type& p = Preferences();
  put_text(kSingleTitle, p.Single_Title.view());
  put_text(kMultiTitle, p.Multi_Title.view());
  for (const Text_Row& r : kTextRows) {
    const Text_Style_Type& t = p.*(r.field);
    // The position list depends on the row. For the scale rows the menu stays without entries and
    // is only disabled.
    switch (r.positions) {
      case Position_List::TitleX: put_menu(r.position, kTitlePositions, t.Position); break;
      case Position_List::LabelY: put_menu(r.position, kLabelYPositions, t.Position); break;
      case Position_List::Legend: put_menu(r.position, kLegendPositions, t.Position); break;
      case Position_List::Format: enable(r.position, false); break;
    }
    put_menu(r.font, kFonts, t.Font);
    put_menu(r.style, kStyles, t.Style);
    put_int(r.size, t.Size, r.minimum, r.maximum);
  }
}

void PutFieldSubD_Pref_PRF() {
  const Preferences_Type& p = Preferences();
  pt::Profile_Table_Type& table = pt::Profile_Table();
  // A local copy, so that a bad profile number can make the page show the text for no file without
  // touching the program's state.
  bool loaded = Shell().Prf_Loaded;
  bool mono = false;
  if (loaded) {
    // The profile the plot shows as the active PRF one.
    const int a = views::Plot().ProfilePRFactive != 0 ? views::Plot().ProfilePRFactive : table.ProfilePRFactive;
    // The number must lie in 1..nperfiles before the table is read with it. Outside that range a
    // message is given and the page goes on as if nothing were loaded.
    if (a < 1 || a > table.nperfiles) {
      Error_Stop_Message(a < 1 ? "Fault: /lvmar_preferences/PutFieldSubD_Pref_PRF/020 ProfilePRFactive=0"
                               : "Fault: /lvmar_preferences/PutFieldSubD_Pref_PRF/020 ProfilePRFactive>nperfiles");
      loaded = false;
    } else {
      const pt::PRF_Profile_Type& prf = table.Prf(a);
      // The name shown is cut to 250 characters; a shorter one is taken whole.
      put_text(kPrfFile, std::string_view(prf.Filename).substr(0, 250));
      // The number runs from 1 to 12 and starts again: profile 12 shows as 12 and profile 13 as
      // (13 - 1) % 12 + 1 = 1. It is set to the right in a field of five.
      put_text(kPrfNumber, tx::adjustr(tx::padded(std::to_string((a - 1) % 12 + 1), 5)));
      // A profile of this kind gets its line style and pitch menus disabled below. The marker type
      // and size stay open.
      mono = pt::Kind_Is(prf, "MONO");
    }
  }
  if (!loaded) {
    put_text(kPrfFile, "--- No file PRF loaded --");
    put_text(kPrfNumber, "---");
  }
  for (const Prf_Row& r : kPrfRows) {
    Prf_Curve_Style_Type& w = g_edited.*(r.field);
    // The shift is 1 here, as this list has no entry for no line. A stored -1 asks for entry 0, is
    // clamped to entry 1 and is kept as 0, Solid.
    w.Line_Style = put_menu(r.style, kPrfStyles, w.Line_Style + 1) - 1;
    w.Line_Pitch = put_menu(r.pitch, kPitches, w.Line_Pitch);
    enable(r.style, !mono);
    enable(r.pitch, !mono);
    put_menu(r.marker, kMarkers, (p.*(r.field)).Marker_Type);
    put_int(r.size, (p.*(r.field)).Marker_Size, 1, 30);
  }
  g_edited.Reflection_Pitch = put_menu(kReflPitch, kPitches, g_edited.Reflection_Pitch);
  put_check(kLive, g_edited.Live_Reflections);
  put_check(kShowExcl, p.Show_Excluded);
  put_check(kExclMatch, p.Excluded_Match_Foreground);
  // The excluded colour can be chosen only when it does not follow the foreground.
  enable(kExclButton, !p.Excluded_Match_Foreground);
  put_check(kIgnoreSides, p.Ignore_Excluded_At_Sides);
  put_check(kHideNegative, p.Hide_Negative_Values);
}

void enable_level_buttons() {
  const int groups = granularity_groups();
  // At least the first group stays enabled, even for a granularity below 4, which would give no
  // group at all.
  for (int k = 0; k < 20; ++k) enable(kLevelButton + k, k / 4 < std::max(groups, 1));
}

void PutFieldSubD_Pref_Contour() {
  Preferences_Type& p = Preferences();
  put_text(kContourTitle, p.Contour_Title.view());
  g_edited.Contour_Type = put_menu(kContourType, kContourTypes, g_edited.Contour_Type);
  // The clamped number goes into Preferences() already when the page is filled, since the working
  // copy does not carry it. Later typing stays in the control until Apply.
  p.Contour_Levels = put_int(kLevels, p.Contour_Levels, 3, 50);
  // Clamps first and then rounds down to a multiple of 4: 10 gives 10 / 4 * 4 = 8, and 3 gives 4.
  // The menu, the buttons and the swatches all rely on this form, so it comes before them.
  g_edited.Contour_Granularity = std::clamp(g_edited.Contour_Granularity, 4, 20) / 4 * 4;
  put_menu(kGranularity, kGranularities, g_edited.Contour_Granularity / 4);
  enable_level_buttons();
  Refresh_Swatches_Contour();
}

void PutFieldSubD_Pref_3D() {
  put_text(kTitle3D, Preferences().Graph3D_Title.view());
  // The type menu of this page is created without entries and is kept disabled.
  enable(kType3D, false);
  Refresh_Swatches_3D();
}

void PutFieldSubD_Pref_3DSurf() {
  put_text(kSurfaceTitle, Preferences().Surface_Title.view());
  // The clamped entry is stored in the working copy, from which Apply takes the surface type.
  g_edited.Surface_Type = put_menu(kSurfaceType, kSurfaceTypes, g_edited.Surface_Type);
  Refresh_Swatches_3DSurf();
}

// ---------------------------------------------------------------------------
// Apply
// ---------------------------------------------------------------------------
void GetFieldSubD_Pref_Profiles() {
  Preferences_Type& p = Preferences();
  for (std::size_t k = 0; k < kCurveRows.size(); ++k) {
    Curve_Style_Type& c = p.Curve_Styles[k];
    // Marker type and size come from the controls and the rest from the working copy. The two
    // sources must not be exchanged, as the copy does not follow each change of the marker
    // controls.
    c.Marker_Type = get_menu(kCurveRows[k].marker);
    c.Marker_Size = get_int(kCurveRows[k].size, c.Marker_Size);
    const Curve_Style_Type& w = g_edited.Curve_Styles[k];
    c.Line_Colour = w.Line_Colour;
    c.Line_Style = w.Line_Style;
    c.Line_Pitch = w.Line_Pitch;
    c.Marker_Colour = w.Marker_Colour;
    c.Match_Colour = w.Match_Colour;
  }
}

void GetFieldSubD_Pref_Graph2D() {
  Preferences_Type& p = Preferences();
  p.Multi_Title = get_text(kMultiTitle);
  p.Single_Title = get_text(kSingleTitle);
  for (const Text_Row& r : kTextRows) {
    Text_Style_Type& t = p.*(r.field);
    // The scale rows are passed over because their menu has no entries: get_menu would answer 1
    // and overwrite the stored position.
    if (r.positions != Position_List::Format) t.Position = get_menu(r.position);
    t.Font = get_menu(r.font);
    t.Style = get_menu(r.style);
    t.Size = get_int(r.size, t.Size);
    // The legend row has no swatch, so its stored colour is kept.
    if (r.swatch != 0) t.Colour = (g_edited.*(r.field)).Colour;
  }
  p.Graph_Background_Colour = g_edited.Graph_Background_Colour;
  p.Graph_Foreground_Colour = g_edited.Graph_Foreground_Colour;
}

void GetFieldSubD_Pref_PRF() {
  Preferences_Type& p = Preferences();
  for (const Prf_Row& r : kPrfRows) {
    Prf_Curve_Style_Type& c = p.*(r.field);
    const Prf_Curve_Style_Type& w = g_edited.*(r.field);
    c.Marker_Type = get_menu(r.marker);
    c.Marker_Size = get_int(r.size, c.Marker_Size);
    c.Colour = w.Colour;
    c.Line_Style = w.Line_Style;
    c.Line_Pitch = w.Line_Pitch;
  }
  p.Reflection_Colour = g_edited.Reflection_Colour;
  p.Reflection_Pitch = g_edited.Reflection_Pitch;
  p.Live_Reflections = g_edited.Live_Reflections;
  // The check boxes without a field change handler that stores them are read here, at the moment
  // of Apply.
  p.Show_Excluded = get_check(kShowExcl);
  p.Excluded_Colour = g_edited.Excluded_Colour;
  p.Excluded_Match_Foreground = get_check(kExclMatch);
  p.Ignore_Excluded_At_Sides = get_check(kIgnoreSides);
  p.Hide_Negative_Values = get_check(kHideNegative);
  // The Quick View page has nothing but these two colours, so they are stored together with the
  // PRF settings and have no function of their own.
  p.Qv_Background_Colour = g_edited.Qv_Background_Colour;
  p.Qv_Foreground_Colour = g_edited.Qv_Foreground_Colour;
}

void get_other_pages() {
  Preferences_Type& p = Preferences();
  p.Graph3D_Title = get_text(kTitle3D);
  p.Graph3D_Background_Colour = g_edited.Graph3D_Background_Colour;
  p.Contour_Title = get_text(kContourTitle);
  p.Contour_Colours = g_edited.Contour_Colours;
  p.Contour_Type = g_edited.Contour_Type;
  p.Contour_Granularity = g_edited.Contour_Granularity;
  p.Custom_Level_Colours = g_edited.Custom_Level_Colours;
  // Clamped again because the user may have typed a number since the page was filled. The limits
  // are those of put_int and of the resource.
  p.Contour_Levels = std::clamp(get_int(kLevels, p.Contour_Levels), 3, 50);
  p.Surface_Title = get_text(kSurfaceTitle);
  p.Surface_Colours = g_edited.Surface_Colours;
  p.Surface_Type = g_edited.Surface_Type;
  // The two environment check boxes are missing from this list, because FieldChanged_Preferences
  // stores them as soon as they change.
  p.Suite_Path = get_text(kSuitePath);
  p.Refinement_Program = get_text(kExe);
  p.Text_Editor = get_text(kEditor);
  p.Web_Navigator = get_text(kWeb);
  p.Pdf_Reader = get_text(kPdf);
  p.Cif_Viewer = get_text(kCif);
  p.Ps_Viewer = get_text(kPs);
  p.Compression_Program = get_text(kCompression);
  p.Console_Prefix = get_text(kPrefix);
}

// ---------------------------------------------------------------------------
// Field changes and buttons
// ---------------------------------------------------------------------------
void FieldChanged_Preferences(int c) {
  Preferences_Type& p = Preferences();
  for (std::size_t k = 0; k < kCurveRows.size(); ++k) {
    const Curve_Row& r = kCurveRows[k];
    Curve_Style_Type& w = g_edited.Curve_Styles[k];
    if (c == r.style) {
      // Takes off the shift with which the page was filled: entry 1 gives -1 and disables the
      // pitch, entry 3 gives 1, Dotted.
      w.Line_Style = get_menu(c) - 2;
      enable(r.pitch, w.Line_Style != -1);
      return;
    }
    if (c == r.pitch) {
      w.Line_Pitch = get_menu(c);
      return;
    }
    if (c == r.match) {
      w.Match_Colour = get_check(c);
      // Switching the match on copies the line colour over the marker colour at once. Switching it
      // off keeps that colour as the starting point for the marker's own.
      if (w.Match_Colour) w.Marker_Colour = w.Line_Colour;
      enable(r.marker_button, !w.Match_Colour);
      Refresh_Swatches_Profiles();
      return;
    }
  }
  if (c == kAllStyle) {
    const int q = get_menu(c);
    // Entry 1 is the dashes and changes nothing, so the return to it below cannot alter the rows.
    if (q <= 1) return;
    for (std::size_t k = 0; k < kCurveRows.size(); ++k) {
      // The neutral entry adds one to the usual shift of 2. For Dotted q is 4: the style is 4 - 3
      // = 1 and each row's menu goes to entry 4 - 1 = 3.
      g_edited.Curve_Styles[k].Line_Style = q - 3;
      put_menu(kCurveRows[k].style, kRowStyles, q - 1);
      // Entry 2 is -None- in this longer list, so that choice disables the pitch in every row.
      enable(kCurveRows[k].pitch, q != 2);
    }
    // Back to the neutral entry: the menu triggers a change for the rows and does not show a state
    // of its own.
    ui::WListSelect(kAllStyle, 1);
    enable(kAllPitch, q != 2);
    return;
  }
  if (c == kAllPitch) {
    const int q = get_menu(c);
    if (q <= 1) return;
    for (std::size_t k = 0; k < kCurveRows.size(); ++k) {
      // With the dashes in front, pitch 1 is entry 2, so q - 1 is both the pitch and the entry in
      // the row's menu.
      g_edited.Curve_Styles[k].Line_Pitch = q - 1;
      put_menu(kCurveRows[k].pitch, kPitches, q - 1);
    }
    ui::WListSelect(kAllPitch, 1);
    return;
  }
  if (c == kAllMarker) {
    const int q = get_menu(c);
    if (q <= 1) return;
    for (std::size_t k = 0; k < kCurveRows.size(); ++k) {
      g_edited.Curve_Styles[k].Marker_Type = q - 1;
      // Setting the row's menu is what makes the choice reach Apply, because
      // GetFieldSubD_Pref_Profiles reads the marker type from there.
      put_menu(kCurveRows[k].marker, kMarkers, q - 1);
    }
    ui::WListSelect(kAllMarker, 1);
    return;
  }
  for (const Prf_Row& r : kPrfRows) {
    if (c == r.style) {
      (g_edited.*(r.field)).Line_Style = get_menu(c) - 1;
      return;
    }
    if (c == r.pitch) {
      (g_edited.*(r.field)).Line_Pitch = get_menu(c);
      return;
    }
  }
  switch (c) {
    case kReflPitch: g_edited.Reflection_Pitch = get_menu(c); break;
    case kLive: g_edited.Live_Reflections = get_check(c); break;
    case kExclMatch:
      if (get_check(c)) {
        enable(kExclButton, false);
        // Takes the foreground from the working copy, so a foreground chosen but not yet applied
        // is followed as well. Unchecking leaves the colour as it is and opens the button.
        g_edited.Excluded_Colour = g_edited.Graph_Foreground_Colour;
        Refresh_Swatches_PRF();
      } else {
        enable(kExclButton, true);
      }
      break;
    case kContourType: g_edited.Contour_Type = get_menu(c); break;
    case kGranularity:
      // Entry 3 gives 12. The buttons and swatches depend on this value, so both are brought up to
      // date after it.
      g_edited.Contour_Granularity = 4 * get_menu(c);
      enable_level_buttons();
      Refresh_Swatches_Contour();
      break;
    case kSurfaceType:
      g_edited.Surface_Type = get_menu(c);
      Refresh_Swatches_3DSurf();
      break;
    // Stored in Preferences() directly, so it holds even when the dialog is left without Apply.
    // The same goes for the internal editor below.
    case kSaveContext: p.Always_Save_Context = get_check(c); break;
    case kInternalEditor:
      p.Use_Internal_Editor = get_check(c);
      enable(kEditor, !p.Use_Internal_Editor);
      enable(kEditorButton, !p.Use_Internal_Editor);
      break;
    default: break;
  }
}

// The environment's choosers: the field's value, trimmed and cut to 180
// characters, is where the chooser starts; a confirmed name goes into
// Preferences() at once (cut to the field's length) and into the control.
template <std::size_t N>
void choose_program(tx::FixedText<N>& field, int control, bool directory, std::string_view title,
                    std::string_view filter) {
  // Trailing blanks are removed before the cut, so the 180 characters are counted on the name
  // itself.
  const std::string start(tx::trim_right(field.view()).substr(0, 180));
  std::optional<std::string> chosen;
  if (directory) {
    chosen = ui::WSelectDirectory(title, start);
  } else {
    ui::FileSelector s;
    s.mode = ui::SelectorMode::Open;
    s.filter = std::string(filter);
    s.title = std::string(title);
    s.initial_name = start;
    chosen = ui::WSelectFile(s);
  }
  // A cancelled chooser leaves both the field and the control untouched.
  if (!chosen) return;
  field = tx::trim_right(std::string_view(*chosen).substr(0, 180));
  // The control is filled from the field and not from the chosen name, so the user sees a name
  // just as it was kept. For Refinement_Program that is at most 30 characters.
  put_text(control, field.view());
}

void load_local_preferences() {
  const std::string dir(tx::trim_right(platform::os::current_directory()));
  std::string path =
      dir + Program().Dir_Separator + std::string(tx::trim_right(Program().Preferences_File_Name));
  // The path is held to 180 characters, and the test for the file below uses the shortened path.
  if (path.size() > 180) path.resize(180);
  ui::MessageBackend& box = ui::message_backend();
  // Tested before reading, so a missing file gets its own message and changes neither the
  // preferences nor the dialog.
  if (!platform::os::file_exists(path)) {
    box.message_box(0, 4, 1, "ERROR: Local preferences file not found", "Loading preferences file");
    return;
  }
  int status = -1;
  std::string message;
  Read_Preferences_File(path, status, message);
  if (status != 0) {
    box.message_box(0, 4, 1,
                    "ERROR: Reading local preferences file.\r" + std::string(tx::trim_right(message)) +
                        "\rThe preferences default will be restore",
                    "Loading preferences file");
    // The reader fills Preferences() in file order, so a failure part of the way leaves a mixture
    // of new and old values. The defaults are set over it before anything is shown.
    Set_Default_Preferences();
  }
  // Runs after success and after failure alike. It replaces the working copy, so edits that were
  // not applied are lost, and only then are the views given the settings and redrawn.
  PutField_Preferences();
  Apply_Graph_Preferences();
  views::Plot_Redraw();
}

void save_preferences(std::string_view mode) {
  int status = -1;
  std::string message;
  // Writes the present Preferences(), not the working copy. Edits on the pages reach the file only
  // when Apply was pressed first.
  Write_Preferences_File(status, message, mode);
  if (status != 0) Error_Stop_Message("Trouble saving preferences! Check file!");
}

void PushButton_Preferences(int b) {
  Preferences_Type& p = Preferences();
  // The five command buttons do not belong to one page and are dealt with first. Each later block
  // returns once it has found its number.
  switch (b) {
    case 1: Apply_Preferences(); return;
    case 1076: save_preferences("global"); return;
    case 1321: save_preferences("local"); return;
    case 1393: load_local_preferences(); return;
    default: break;
  }
  // Curve styles.
  for (std::size_t k = 0; k < kCurveRows.size(); ++k) {
    Curve_Style_Type& w = g_edited.Curve_Styles[k];
    if (b == kCurveRows[k].line_button) {
      // A cancelled choice ends here with nothing changed. Otherwise the marker colour follows
      // when the curve matches, before the swatches are drawn.
      if (!choose_colour(w.Line_Colour)) return;
      if (w.Match_Colour) w.Marker_Colour = w.Line_Colour;
      Refresh_Swatches_Profiles();
      return;
    }
    if (b == kCurveRows[k].marker_button) {
      if (choose_colour(w.Marker_Colour)) Refresh_Swatches_Profiles();
      return;
    }
  }
  if (b == kAllLineColour) {
    // The chooser starts from the first curve's colour and works on a copy, so a cancel leaves all
    // curves as they were.
    int c = g_edited.Curve_Styles[0].Line_Colour;
    if (!choose_colour(c)) return;
    for (Curve_Style_Type& w : g_edited.Curve_Styles) {
      w.Line_Colour = c;
      // Curves with their own marker colour keep it; the others follow the new line colour.
      if (w.Match_Colour) w.Marker_Colour = c;
    }
    Refresh_Swatches_Profiles();
    return;
  }
  if (b == kAllMarkerColour) {
    int c = g_edited.Curve_Styles[0].Marker_Colour;
    if (!choose_colour(c)) return;
    g_edited.Curve_Styles[0].Marker_Colour = c;
    for (Curve_Style_Type& w : g_edited.Curve_Styles)
      if (!w.Match_Colour) w.Marker_Colour = c;
    Refresh_Swatches_Profiles();
    return;
  }
  // Graphic 2D.
  if (b == kBackButton) {
    if (choose_colour(g_edited.Graph_Background_Colour)) Refresh_Swatches_Graph2D();
    return;
  }
  if (b == kForeButton) {
    if (choose_colour(g_edited.Graph_Foreground_Colour)) Refresh_Swatches_Graph2D();
    // Reads the box itself, because the match setting is not in the working copy. While it is
    // checked the excluded regions must take the new foreground, and they are shown on another
    // page with its own swatches.
    if (get_check(kExclMatch)) {
      g_edited.Excluded_Colour = g_edited.Graph_Foreground_Colour;
      Refresh_Swatches_PRF();
    }
    return;
  }
  for (const Text_Row& r : kTextRows)
    if (r.button != 0 && b == r.button) {
      if (choose_colour((g_edited.*(r.field)).Colour)) Refresh_Swatches_Graph2D();
      return;
    }
  // Profile PRF.
  for (const Prf_Row& r : kPrfRows)
    if (b == r.button) {
      if (choose_colour((g_edited.*(r.field)).Colour)) Refresh_Swatches_PRF();
      return;
    }
  if (b == kReflButton || b == kExclButton) {
    if (choose_colour(b == kReflButton ? g_edited.Reflection_Colour : g_edited.Excluded_Colour))
      Refresh_Swatches_PRF();
    return;
  }
  // Contour.
  if (b >= kContourButton && b < kContourButton + 4) {
    // The range test before this keeps the index in 0..3: button 1280 gives 1280 - 1277 = 3.
    if (choose_colour(g_edited.Contour_Colours[static_cast<std::size_t>(b - kContourButton)]))
      Refresh_Swatches_Contour();
    return;
  }
  if (b >= kLevelButton && b < kLevelButton + 20) {
    // A level outside the granularity has a disabled button, and a push on it is ignored. When the
    // state cannot be told, the button counts as enabled.
    if (dlg() != nullptr && !dlg()->enabled(b).value_or(true)) return;
    if (choose_colour(g_edited.Custom_Level_Colours[static_cast<std::size_t>(b - kLevelButton)]))
      Refresh_Swatches_Contour();
    return;
  }
  if (b == kPaletteA) {
    // The palette goes into the working copy for the granularity chosen there, and reaches the
    // stored preferences with Apply.
    Set_Palette_A(g_edited);
    Refresh_Swatches_Contour();
    return;
  }
  // 3-D, surface, Quick View.
  if (b == kButton3D) {
    if (choose_colour(g_edited.Graph3D_Background_Colour)) Refresh_Swatches_3D();
    return;
  }
  if (b >= kSurfaceButton && b < kSurfaceButton + 4) {
    if (choose_colour(g_edited.Surface_Colours[static_cast<std::size_t>(b - kSurfaceButton)]))
      Refresh_Swatches_3DSurf();
    return;
  }
  if (b == kQvBackButton || b == kQvForeButton) {
    if (choose_colour(b == kQvBackButton ? g_edited.Qv_Background_Colour : g_edited.Qv_Foreground_Colour))
      Refresh_Swatches_QVPRF();
    return;
  }
  // Environment.
  constexpr std::string_view kPrograms = "Programs files|*.exe;*|";
  // These numbers must agree with the choosers listed beside the environment fields in the
  // resources. The field, its control and its button go together in each case.
  switch (b) {
    case 1237: choose_program(p.Suite_Path, kSuitePath, true, "Select Zenthrop Directory", {}); break;
    case 1564:
      choose_program(p.Refinement_Program, kExe, false, "Select Zenthrop Executable file",
                     "Input executable Zenthrop File |*.exe|");
      break;
    case 1238: choose_program(p.Text_Editor, kEditor, false, "Select text editor program", kPrograms); break;
    case 1239: choose_program(p.Web_Navigator, kWeb, false, "Select web navigator program", kPrograms); break;
    case 1388: choose_program(p.Pdf_Reader, kPdf, false, "Select PDF reader program", kPrograms); break;
    case 1390: choose_program(p.Cif_Viewer, kCif, false, "Select CIF viewer program", kPrograms); break;
    case 1392: choose_program(p.Ps_Viewer, kPs, false, "Select PostScript viewer program", kPrograms); break;
    case 1646: choose_program(p.Compression_Program, kCompression, false, "Select Compression program", kPrograms); break;
    default: break;
  }
}

// Tabs count from 1 in the order of kPreferencesPages. A page that is not in the list gives tab 1.
int tab_of_page(int page) {
  for (std::size_t i = 0; i < kPreferencesPages.size(); ++i)
    if (kPreferencesPages[i] == page) return static_cast<int>(i) + 1;
  return 1;
}

void select_tab(int tab) {
  // The number is kept as well as selected, since the handler for tab changes goes back to it when
  // a disabled tab is picked.
  g_tab = tab;
  ui::WTabsSelect(kPreferencesTabs, tab);
}

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------
ui::ControlResource control(int number, ui::ControlKind kind, std::string caption = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  return c;
}
ui::ControlResource button(int number, std::string caption) {
  return control(number, ui::ControlKind::PushButton, std::move(caption));
}
ui::ControlResource check(int number, std::string caption) {
  return control(number, ui::ControlKind::CheckBox, std::move(caption));
}
ui::ControlResource text(int number) { return control(number, ui::ControlKind::Text); }
// The starting value is the lower limit, so the control is within its range before the page is
// filled.
ui::ControlResource integer(int number, int lo, int hi) {
  ui::ControlResource c = control(number, ui::ControlKind::Integer);
  c.minimum = lo;
  c.maximum = hi;
  c.value = lo;
  return c;
}
ui::ControlResource swatch_control(int number) {
  ui::ControlResource c = control(number, ui::ControlKind::Text);
  c.enabled = false;  // shows a colour; the user does not type into it
  return c;
}
ui::ControlResource label(int number, std::string caption) {
  return control(number, ui::ControlKind::Label, std::move(caption));
}

// Combo widgets of the dialog, created at each opening.
void create_menus() {
  // Each menu stands on its page.
  auto combo = [](int page, int c) { ui::WListCreate(page, c, ui::WidgetKind::Combo, {}); };
  // The menus are created on the pages and not on the dialog, so their changes arrive under the
  // page's number. Their numbers do not appear among the dialog's controls, only among the
  // placements.
  for (const Curve_Row& r : kCurveRows) {
    combo(116, r.style);
    combo(116, r.pitch);
    combo(116, r.marker);
  }
  combo(116, kAllStyle);
  combo(116, kAllPitch);
  combo(116, kAllMarker);
  for (const Text_Row& r : kTextRows) {
    combo(111, r.position);
    combo(111, r.font);
    combo(111, r.style);
  }
  for (const Prf_Row& r : kPrfRows) {
    combo(117, r.style);
    combo(117, r.pitch);
    combo(117, r.marker);
  }
  combo(117, kReflPitch);
  combo(125, kContourType);
  combo(125, kGranularity);
  combo(112, kType3D);
  combo(114, kSurfaceType);
}

void remove_dialog_widgets() {
  // Goes through the pages as well as the dialog, because the menus belong to the pages. It runs
  // before each opening so that no menu is created twice.
  for (int page : kPreferencesPages) ui::remove_widgets_of(page);
  ui::remove_widgets_of(kD);
}

// The dialog or one of its pages.
bool of_dialog(int window) {
  // Field changes are accepted from either, since the menus stand on the pages and the plain
  // fields in the dialog.
  return window == kD || std::find(kPreferencesPages.begin(), kPreferencesPages.end(), window) != kPreferencesPages.end();
}

}  // namespace

// Gives the live working copy. A change made through it shows on the swatches after the next
// refresh and reaches Preferences() with Apply.
Preferences_Type& Edited_Preferences() { return g_edited; }
bool& Quick_View_Open() { return g_quick_view_open; }

// Exchanges the lowest and the third byte and keeps the middle one, turning red 255 into 16711680.
// Bits above the third byte are dropped.
int Kit_Colour(int v) noexcept { return ((v & 255) << 16) | (v & 0xFF00) | ((v >> 16) & 255); }
// The same exchange the other way round, so a colour of three bytes comes back unchanged after
// both.
int Colour_From_Kit(int k) noexcept { return ((k >> 16) & 255) | (k & 0xFF00) | ((k & 255) << 16); }

void Set_Palette_A(Preferences_Type& p) {
  // Each table runs from the low level to the high one and ends in red. The length must equal the
  // granularity it serves, as the copy below takes the whole list.
  static const std::array<std::array<int, 3>, 4> p4{{{255, 255, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}}};
  static const std::array<std::array<int, 3>, 8> p8{{{255, 255, 192},
                                                     {255, 255, 0},
                                                     {192, 255, 0},
                                                     {0, 255, 0},
                                                     {0, 128, 128},
                                                     {0, 0, 255},
                                                     {128, 0, 128},
                                                     {255, 0, 0}}};
  static const std::array<std::array<int, 3>, 12> p12{{{255, 255, 255},
                                                       {255, 255, 162},
                                                       {255, 255, 0},
                                                       {212, 255, 0},
                                                       {150, 255, 0},
                                                       {0, 255, 0},
                                                       {0, 192, 64},
                                                       {0, 128, 128},
                                                       {0, 0, 255},
                                                       {64, 0, 192},
                                                       {128, 0, 128},
                                                       {255, 0, 0}}};
  static const std::array<std::array<int, 3>, 20> p20{{{255, 255, 255}, {255, 255, 162}, {255, 255, 0},
                                                       {212, 255, 0},   {150, 255, 0},   {0, 255, 0},
                                                       {0, 192, 64},    {0, 128, 128},   {200, 193, 255},
                                                       {0, 169, 255},   {0, 0, 255},     {100, 0, 115},
                                                       {170, 0, 153},   {255, 0, 137},   {100, 0, 115},
                                                       {255, 0, 0},     {170, 0, 153},   {255, 0, 137},
                                                       {100, 0, 115},   {255, 0, 0}}};
  // Overwrites only as many levels as the list has and leaves the ones behind it alone: for
  // granularity 8 the entries 8..19 keep their colours.
  auto set = [&](const auto& list) {
    for (std::size_t k = 0; k < list.size(); ++k) p.Custom_Level_Colours[k] = rgb(list[k][0], list[k][1], list[k][2]);
  };
  switch (p.Contour_Granularity) {
    case 4: set(p4); break;
    case 8: set(p8); break;
    case 12: set(p12); break;
    case 16:
      // There is no table of 16, so the first 16 entries of the longest one are used. Its entry 15
      // is red, so the shorter palette ends in red too.
      for (std::size_t k = 0; k < 16; ++k) p.Custom_Level_Colours[k] = rgb(p20[k][0], p20[k][1], p20[k][2]);
      break;
    case 20: set(p20); break;
    // A granularity that is not one of the five leaves the colours unchanged.
    default: break;
  }
}

void PutField_Preferences() {
  // Has to come first, because the page functions below read the working copy and write corrected
  // menu codes back into it.
  copy_working_fields(Preferences(), g_edited);
  for (std::size_t k = 0; k < g_edited.Curve_Styles.size(); ++k) {
    // The fields copy_working_fields leaves out are added here, so that the curve styles in the
    // working copy are complete.
    g_edited.Curve_Styles[k].Marker_Type = Preferences().Curve_Styles[k].Marker_Type;
    g_edited.Curve_Styles[k].Marker_Size = Preferences().Curve_Styles[k].Marker_Size;
  }
  PutFieldSubD_Pref_Env();
  PutFieldSubD_Pref_Profiles();
  // Follows the page function, which may have set marker colours to the line colour. The contour
  // and 3-D pages draw their own swatches and need no call here.
  Refresh_Swatches_Profiles();
  PutFieldSubD_Pref_PRF();
  PutFieldSubD_Pref_Contour();
  PutFieldSubD_Pref_Graph2D();
  Refresh_Swatches_Graph2D();
  PutFieldSubD_Pref_3D();
  PutFieldSubD_Pref_3DSurf();
  Refresh_Swatches_PRF();
  Refresh_Swatches_QVPRF();
}

void Apply_Preferences() {
  // The four collecting calls must all be done before Apply_Graph_Preferences, which passes
  // Preferences() on to the views.
  GetFieldSubD_Pref_Profiles();
  GetFieldSubD_Pref_Graph2D();
  GetFieldSubD_Pref_PRF();
  get_other_pages();
  Apply_Graph_Preferences();
  // The quick view takes its colours from the settings just stored, so it is plotted anew. That
  // needs an open quick view with a current entry, and its bitmap is put only when a window and a
  // bitmap exist.
  if (g_quick_view_open && Quick_View().Current >= 1) {
    Plot_QVPRF(Quick_View().Full);
    if (Quick_View().Window > 0 && Quick_View().Bitmap != 0)
      platform::gfx::WBitmapPut(Quick_View().Bitmap, Quick_View().Window, 0, 0);
  }
  if (tx::trim_right(views::Plot().Graph_Kind.view()) != "graph_2dcontour") {
    views::Calc_Graph_X_Limits();
    views::Plot_Redraw();
  }
}

int Preferences_Tab() { return g_tab; }
bool Preferences_Tab_Enabled(int tab) {
  // The range is tested before the index is formed, so 0 or 9 simply counts as disabled.
  return tab >= 1 && tab <= 8 && g_tab_enabled[static_cast<std::size_t>(tab - 1)];
}

bool Open_Preferences_Dialog() {
  // Opening twice closes the first dialog, so there is never more than one set of tabs and menus.
  if (g_open) Close_Preferences_Dialog();
  remove_dialog_widgets();
  std::vector<int> pages(kPreferencesPages.begin(), kPreferencesPages.end());
  ui::WTabsCreate(kD, kPreferencesTabs, pages,
                  {"Environment", "Graphic 2D", "Graphic 3D", "Graphic 3D Surf", "Profiles Data", "Profile PRF",
                   "QuickView PRF", "Graph 2D contour"});
  create_menus();
  // Tabs and menus exist before the dialog is shown, so a failure has to remove them again. g_open
  // is still false at that point.
  if (!ui::show_modeless_dialog(kD)) {
    remove_dialog_widgets();
    return false;
  }
  g_open = true;
  g_tab_enabled.fill(true);
  // The pages are filled only after the dialog is shown, because the helpers reach the controls
  // through the open dialog.
  PutField_Preferences();
  const std::string kind(tx::trim_right(views::Plot().Graph_Kind.view()));
  // The opening page follows the graph on display, and page 118, the environment, serves where no
  // other case applies.
  int page = 118;
  if (kind == "none") page = 118;
  else if (kind == "single" || kind == "multi") page = Shell().Prf_Loaded ? 117 : 111;
  else if (kind == "graph2dcontour" || kind == "graph_2dcontour") page = 125;
  else if (kind == "graph3d") page = 112;
  else if (kind == "graph3dsurf") page = 114;
  if (kind == "graph2dcontour" || kind == "graph_2dcontour" || kind == "graph3d" || kind == "graph3dsurf") {
    // The contour, 3-D and surface graphs do not use the pages for profile data and profile PRF,
    // so their tabs are disabled. tab_of_page counts from 1, hence the - 1.
    g_tab_enabled[static_cast<std::size_t>(tab_of_page(116) - 1)] = false;
    g_tab_enabled[static_cast<std::size_t>(tab_of_page(117) - 1)] = false;
  }
  // Placed last so that an open quick view decides the page whatever graph is shown.
  if (g_quick_view_open) page = 113;
  select_tab(tab_of_page(page));
  return true;
}

// The answer tells the loop whether to go on: false for a close request or the Exit button, number
// 2, and true for anything else, including messages it does not know.
bool Preferences_Message(const ui::Message& m) {
  if (m.type == ui::MessageType::CloseRequest) return false;
  if (m.type == ui::kMessagePushButton && m.window == kD) {
    if (m.value == 2) return false;
    PushButton_Preferences(m.value);
    return true;
  }
  if (m.type == ui::kMessageFieldChanged && of_dialog(m.window)) {
    FieldChanged_Preferences(m.current);
    return true;
  }
  if (m.type == ui::kMessageTabChanged && m.window == kD && m.current == kPreferencesTabs) {
    // A disabled tab leaves g_tab unchanged, so the control can be sent back to the page that was
    // shown.
    if (Preferences_Tab_Enabled(m.value)) g_tab = m.value;
    else ui::WTabsSelect(kPreferencesTabs, g_tab);  // a disabled tab: back to the page shown
    return true;
  }
  if (m.type == ui::MessageType::Expose) {
    // While the dialog runs its own loop it receives the expose messages, so it has to restore the
    // plot as well as its swatches.
    refresh_all_swatches();
    views::Plot_Repaint();
  }
  return true;
}

void Close_Preferences_Dialog() {
  // The dialog is closed before its widgets are removed. Preferences() is not touched, so leaving
  // without Apply loses what is only in the working copy or the controls.
  ui::close_modeless_dialog(kD);
  remove_dialog_widgets();
  g_open = false;
}

void Preferences_Dialog(int /*parent*/) {
  if (!Open_Preferences_Dialog()) return;
  // The handler does all the work, so the loop has no body. Nothing is closed when the dialog
  // could not be opened.
  while (Preferences_Message(ui::wait_message())) {
  }
  Close_Preferences_Dialog();
}

std::vector<ui::DialogResource> Preferences_Dialog_Resources() {
  ui::DialogResource d{kD, "Preferences", {}};
  // A reference into d, so the controls must all be added before d is moved into the result near
  // the end.
  auto& c = d.controls;
  c.push_back(button(1, "Apply"));
  c.push_back(button(2, "Exit"));
  c.push_back(button(1076, "Save global preferences"));
  c.push_back(button(1321, "Save local pref."));
  c.push_back(button(1393, "Load local pref."));
  // Environment.
  c.push_back(control(8001, ui::ControlKind::Group, " Zenthrop Suite context"));
  // The order gives the rows of the environment page and must agree with the list of choosers
  // further down, which is read with the same index.
  const std::array<std::pair<int, const char*>, 9> env{{{kSuitePath, "Path Zenthrop"},
                                                        {kExe, "Zenthrop exe"},
                                                        {kEditor, "Text editor"},
                                                        {kWeb, "Web navigator"},
                                                        {kPdf, "PDF reader"},
                                                        {kCif, "CIF viewer"},
                                                        {kPs, "PS viewer"},
                                                        {kCompression, "Compression"},
                                                        {kPrefix, "Prefix command for invoking console programs"}}};
  for (const auto& [n, t] : env) {
    // A field's label usually has the field's number plus 6000, so 1232 is labelled by 7232. The
    // placements find the labels by the same sum.
    c.push_back(label(n + 6000, t));
    c.push_back(text(n));
  }
  c.push_back(button(1237, "Search..."));
  for (int b : {1564, 1238, 1239, 1388, 1390, 1392, 1646}) c.push_back(button(b, "Select..."));
  c.push_back(check(kSaveContext, "Always save context"));
  c.push_back(check(kInternalEditor, "Use internal text editor"));
  // Profiles Data.
  for (std::size_t k = 0; k < kCurveRows.size(); ++k) {
    const Curve_Row& r = kCurveRows[k];
    // The row's label hangs on the line swatch: row 1 has swatch 1107 and label 7107, with the
    // caption counted from 1.
    c.push_back(label(r.line_swatch + 6000, std::to_string(k + 1)));
    c.push_back(swatch_control(r.line_swatch));
    c.push_back(button(r.line_button, "Color"));
    c.push_back(swatch_control(r.marker_swatch));
    c.push_back(button(r.marker_button, "Color"));
    c.push_back(integer(r.size, 1, 30));
    c.push_back(check(r.match, ""));
  }
  c.push_back(button(kAllLineColour, "Same color"));
  c.push_back(button(kAllMarkerColour, "Same color"));
  // Graphic 2D.
  c.push_back(label(7057, "Background"));
  c.push_back(swatch_control(kBackSwatch));
  c.push_back(button(kBackButton, "Color"));
  c.push_back(label(7058, "Foreground"));
  c.push_back(swatch_control(kForeSwatch));
  c.push_back(button(kForeButton, "Color"));
  c.push_back(label(7301, "Single"));
  c.push_back(text(kSingleTitle));
  c.push_back(label(7283, "Multi"));
  c.push_back(text(kMultiTitle));
  for (const Text_Row& r : kTextRows) {
    // The label is tied to the size control and not to the swatch, since the legend row has no
    // swatch to derive a number from.
    c.push_back(label(r.size + 6000, r.label));
    if (r.swatch != 0) {
      c.push_back(swatch_control(r.swatch));
      c.push_back(button(r.button, "Color"));
    }
    c.push_back(integer(r.size, r.minimum, r.maximum));
  }
  // Profile PRF.
  c.push_back(label(7240, "Profile # :"));
  // Profile number and file name use the disabled text control of the swatches, because they are
  // shown and not typed.
  c.push_back(swatch_control(kPrfNumber));
  c.push_back(label(7241, "Filename :"));
  c.push_back(swatch_control(kPrfFile));
  c.push_back(swatch_control(kReflSwatch));
  c.push_back(button(kReflButton, "Color"));
  c.push_back(check(kLive, "Enable Live mode  Reflexions"));
  for (const Prf_Row& r : kPrfRows) {
    c.push_back(label(r.swatch + 6000, r.swatch == 1251 ? "Ycalc" : "Ydif"));
    c.push_back(swatch_control(r.swatch));
    c.push_back(button(r.button, "Color"));
    c.push_back(integer(r.size, 1, 30));
  }
  c.push_back(check(kShowExcl, "Show exclude regions"));
  c.push_back(swatch_control(kExclSwatch));
  c.push_back(button(kExclButton, "Color"));
  c.push_back(check(kExclMatch, "Match color with foreground"));
  c.push_back(check(kIgnoreSides, "Ignore exclude region at sides"));
  c.push_back(check(kHideNegative, "Hide negative values"));
  // Graph 2D contour.
  c.push_back(label(7286, "Title for graph multi file 2D contour"));
  c.push_back(text(kContourTitle));
  // These captions follow the order of the colour array, so entry 0 is the background and entry 3
  // the upper end of the Z scale.
  const std::array<const char*, 4> contour_labels{"Background", "Foreground", "Minimun Z", "Maximum Z"};
  for (int i = 0; i < 4; ++i) {
    c.push_back(label(kContourSwatch + i + 6000, contour_labels[static_cast<std::size_t>(i)]));
    c.push_back(swatch_control(kContourSwatch + i));
    c.push_back(button(kContourButton + i, "Change"));
  }
  c.push_back(label(1485, "Granularity"));
  c.push_back(label(7484, "# Levels"));
  c.push_back(integer(kLevels, 3, 50));
  // All twenty levels get controls whatever the granularity is; those not in use are greyed and
  // disabled when the page is filled.
  for (int k = 0; k < 20; ++k) {
    c.push_back(swatch_control(kLevelSwatch + k));
    c.push_back(button(kLevelButton + k, "C"));
  }
  c.push_back(button(kPaletteA, "Palette A"));
  // Graphic 3D, 3D Surf, QuickView PRF.
  c.push_back(label(7284, "Title for graph multi file 3D"));
  c.push_back(text(kTitle3D));
  c.push_back(swatch_control(kSwatch3D));
  c.push_back(button(kButton3D, "Change"));
  c.push_back(label(7287, "Title for graph multi file 3D surface"));
  c.push_back(text(kSurfaceTitle));
  const std::array<const char*, 4> surface_labels{"Background", "Lattice", "Minimun Z", "Maximum Z"};
  for (int i = 0; i < 4; ++i) {
    c.push_back(label(kSurfaceSwatch + i + 6000, surface_labels[static_cast<std::size_t>(i)]));
    c.push_back(swatch_control(kSurfaceSwatch + i));
    c.push_back(button(kSurfaceButton + i, "Change"));
  }
  c.push_back(label(7069, "Background"));
  c.push_back(swatch_control(kQvBackSwatch));
  c.push_back(button(kQvBackButton, "Change"));
  c.push_back(label(7070, "Foreground"));
  c.push_back(swatch_control(kQvForeSwatch));
  c.push_back(button(kQvForeButton, "Change"));
  // Where everything stands on its page: rows and columns of each page's
  // grid, with the column heads and group titles as labels of their own.
  std::map<int, std::vector<ui::Placement>> places;
  // Collects the placements by page. The number may be a control of the dialog or a menu that
  // create_menus makes later.
  auto at = [&](int page, int number, int row, int column, int span = 1) {
    places[page].push_back({number, row, column, span});
  };
  // Captured by reference in the two helpers below, so heads and group titles draw their numbers
  // from one sequence and cannot collide.
  int next_head = kFirstHeadLabel;
  auto head = [&](int page, std::string caption, int row, int column, int span = 1) {
    c.push_back(label(next_head, std::move(caption)));
    // The control is added under the present number and placed under the same one; the increment
    // comes after both uses.
    at(page, next_head++, row, column, span);
  };
  auto group = [&](int page, std::string caption, int row, int span = 4) {
    c.push_back(control(next_head, ui::ControlKind::Group, std::move(caption)));
    at(page, next_head++, row, 0, span);
  };
  // A label number of 0 leaves the first column free, for rows whose label is placed separately or
  // not at all.
  auto colour_row = [&](int page, int label_number, int swatch, int button_number, int row) {
    if (label_number != 0) at(page, label_number, row, 0);
    at(page, swatch, row, 1);
    at(page, button_number, row, 2);
  };
  // Environment: a field a row with its chooser.
  at(118, 8001, 0, 0, 5);
  // One button for each entry of env, in the same order. The 0 at the end marks the console
  // prefix, which has no chooser.
  const std::array<int, 9> choosers{1237, 1564, 1238, 1239, 1388, 1390, 1392, 1646, 0};
  for (std::size_t i = 0; i < env.size(); ++i) {
    // Row 0 holds the group title, so the nine fields take rows 1..9 and the check boxes follow on
    // 10 and 11.
    const int row = static_cast<int>(i) + 1;
    at(118, env[i].first + 6000, row, 0);
    at(118, env[i].first, row, 1, 3);
    if (choosers[i] != 0) at(118, choosers[i], row, 4);
  }
  at(118, kSaveContext, 10, 0, 3);
  at(118, kInternalEditor, 11, 0, 3);
  // Profiles Data: the twelve rows and "All" under their column heads.
  head(116, "#", 0, 0);
  head(116, "Line preferences", 0, 1, 4);
  head(116, "Marker preferences", 0, 5, 4);
  head(116, "Match", 0, 9);
  head(116, "Style", 1, 3);
  head(116, "Pitch", 1, 4);
  head(116, "Type", 1, 7);
  head(116, "Size", 1, 8);
  head(116, "color", 1, 9);
  for (std::size_t k = 0; k < kCurveRows.size(); ++k) {
    const Curve_Row& r = kCurveRows[k];
    // Two rows of heads come first, so the twelve curves stand on rows 2..13 and the All row on
    // 14.
    const int row = static_cast<int>(k) + 2;
    colour_row(116, r.line_swatch + 6000, r.line_swatch, r.line_button, row);
    at(116, r.style, row, 3);
    at(116, r.pitch, row, 4);
    at(116, r.marker_swatch, row, 5);
    at(116, r.marker_button, row, 6);
    at(116, r.marker, row, 7);
    at(116, r.size, row, 8);
    at(116, r.match, row, 9);
  }
  head(116, "All", 14, 0);
  at(116, kAllLineColour, 14, 2);
  at(116, kAllStyle, 14, 3);
  at(116, kAllPitch, 14, 4);
  at(116, kAllMarkerColour, 14, 6);
  at(116, kAllMarker, 14, 7);
  // Graphic 2D: the frame, the titles, then the text rows under their heads.
  group(111, "Frame Graph 2D", 0);
  colour_row(111, 7057, kBackSwatch, kBackButton, 1);
  colour_row(111, 7058, kForeSwatch, kForeButton, 2);
  group(111, "Title graph 2D", 3);
  at(111, 7301, 4, 0);
  at(111, kSingleTitle, 4, 1, 6);
  at(111, 7283, 5, 0);
  at(111, kMultiTitle, 5, 1, 6);
  for (int g = 0; g < 2; ++g) {
    // The headings stand on rows 6 and 11, which leaves rows 7..10 between them for the first four
    // text rows.
    const int row = g == 0 ? 6 : 11;
    group(111, g == 0 ? "Title and Axes Graph 2D" : "Scales Graph 2D", row, 3);
    head(111, g == 0 ? "Position" : "Format", row, 3);
    head(111, "Font", row, 4);
    head(111, "Style", row, 5);
    head(111, "Size", row, 6);
  }
  for (std::size_t k = 0; k < kTextRows.size(); ++k) {
    const Text_Row& r = kTextRows[k];
    // The first four rows follow the heading on row 6. From k = 4 on the shift is 8, which skips
    // the heading on row 11, so Scale X stands on row 12 and Scale Y on 13.
    const int row = static_cast<int>(k) + (k < 4 ? 7 : 8);
    at(111, r.size + 6000, row, 0);
    if (r.swatch != 0) colour_row(111, 0, r.swatch, r.button, row);
    at(111, r.position, row, 3);
    at(111, r.font, row, 4);
    at(111, r.style, row, 5);
    at(111, r.size, row, 6);
  }
  // Profile PRF.
  group(117, "Yobs", 0);
  at(117, 7240, 1, 0);
  at(117, kPrfNumber, 1, 1);
  at(117, 7241, 1, 2);
  at(117, kPrfFile, 1, 3, 4);
  group(117, " Reflexions preferences .", 2);
  colour_row(117, 0, kReflSwatch, kReflButton, 3);
  head(117, "Pitch", 3, 3);
  at(117, kReflPitch, 3, 4);
  at(117, kLive, 3, 5, 2);
  group(117, " Ycalc / Ydif preferences .", 4, 3);
  head(117, "Line style", 4, 3);
  head(117, "Pitch", 4, 4);
  head(117, "Marker style", 4, 5);
  head(117, "Marker size", 4, 6);
  for (std::size_t k = 0; k < kPrfRows.size(); ++k) {
    const Prf_Row& r = kPrfRows[k];
    // Row 4 has the heads, so the two styles stand on rows 5 and 6, just above the group title on
    // row 7.
    const int row = static_cast<int>(k) + 5;
    colour_row(117, r.swatch + 6000, r.swatch, r.button, row);
    at(117, r.style, row, 3);
    at(117, r.pitch, row, 4);
    at(117, r.marker, row, 5);
    at(117, r.size, row, 6);
  }
  group(117, "Exclude regions preferences", 7);
  at(117, kShowExcl, 8, 0, 2);
  at(117, kExclSwatch, 8, 2);
  at(117, kExclButton, 8, 3);
  at(117, kExclMatch, 9, 0, 4);
  at(117, kIgnoreSides, 10, 0, 4);
  group(117, "Axe Y", 11);
  at(117, kHideNegative, 12, 0, 4);
  // Graph 2D contour: title, kind, the four colours, the levels in rows of four.
  at(125, 7286, 0, 0, 6);
  at(125, kContourTitle, 1, 0, 8);
  head(125, "Contour type", 2, 0);
  at(125, kContourType, 2, 1, 3);
  for (int i = 0; i < 4; ++i) colour_row(125, kContourSwatch + i + 6000, kContourSwatch + i, kContourButton + i, 3 + i);
  at(125, 1485, 7, 0);
  at(125, kGranularity, 7, 1);
  at(125, 7484, 7, 2);
  at(125, kLevels, 7, 3);
  for (int k = 0; k < 20; ++k) {
    // Four levels to a row, each with its swatch and button side by side: k = 5 stands on row 8 +
    // 5 / 4 = 9, in columns 2 and 3. The last level is on row 12, above the palette button.
    at(125, kLevelSwatch + k, 8 + k / 4, 2 * (k % 4));
    at(125, kLevelButton + k, 8 + k / 4, 2 * (k % 4) + 1);
  }
  at(125, kPaletteA, 13, 0, 2);
  // Graphic 3D, 3D surface and Quick View.
  at(112, 7284, 0, 0, 6);
  at(112, kTitle3D, 1, 0, 6);
  head(112, "Background", 2, 0);
  at(112, kSwatch3D, 2, 1);
  at(112, kButton3D, 2, 2);
  head(112, "Type", 3, 0);
  at(112, kType3D, 3, 1, 3);
  at(114, 7287, 0, 0, 6);
  at(114, kSurfaceTitle, 1, 0, 6);
  head(114, "Type", 2, 0);
  at(114, kSurfaceType, 2, 1, 3);
  for (int i = 0; i < 4; ++i) colour_row(114, kSurfaceSwatch + i + 6000, kSurfaceSwatch + i, kSurfaceButton + i, 3 + i);
  colour_row(113, 7069, kQvBackSwatch, kQvBackButton, 0);
  colour_row(113, 7070, kQvForeSwatch, kQvForeButton, 1);
  // From here on the reference c must not be used for adding controls, because d has been moved
  // away.
  std::vector<ui::DialogResource> v{std::move(d)};
  // The pages the tab control names.
  const std::array<const char*, 8> captions{"Environment", "Graphic 2D",    "Graphic 3D",    "Graphic 3D Surf",
                                            "Profiles Data", "Profile PRF", "QuickView PRF", "Graph 2D contour"};
  for (std::size_t i = 0; i < kPreferencesPages.size(); ++i)
    v.push_back({kPreferencesPages[i], captions[i], {}, places[kPreferencesPages[i]]});
  return v;
}

void Reset_Preferences_Dialog() {
  // Closes an open dialog first, so that its widgets are removed before the state is set back. The
  // stored preferences are not part of this reset.
  if (g_open) Close_Preferences_Dialog();
  g_edited = Preferences_Type{};
  g_quick_view_open = false;
  g_open = false;
  g_tab_enabled.fill(true);
  g_tab = 1;
}

}  // namespace plot::shell
