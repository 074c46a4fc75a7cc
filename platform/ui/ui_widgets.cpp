// The widget models and their routines. Every change goes to the active
// widget backend with its transcript line; a failed call sets the module's
// error state, the last-error code and an error line in the transcript.
#include "platform/ui/ui_widgets.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>

#include "platform/os/os_process.h"
#include "platform/ui/ui_headless.h"

namespace platform::ui {
namespace {

// Holds the program's widgets as plain data in one table keyed by control number, with the
// routines that create, change, read and remove them. A routine gets its widget from widget_of or
// create, checks its arguments, changes the model and then calls tell, so the backend sees the new
// state. Refusals go through fail and leave the model as it was. user_edit is the way in for the
// user's actions: it changes the same models and returns the message for the program. Table,
// last-error code and focus are shared by the whole process without locking.
std::map<int, Widget>& table() {
  static std::map<int, Widget> t;
  return t;
}

// Holds the last failure's code until WInfoError takes it or a later successful call resets it.
// The error flag and text live elsewhere and stay set until Clear_Ui_Error.
int& last_error() noexcept {
  static int e = kErrorNone;
  return e;
}

int& focus() noexcept {
  static int f = 0;
  return f;
}

std::string num(int v) { return std::to_string(v); }

// Returns false so that a bool routine can write "return fail(...)"; routines that give a pointer
// or an optional ignore the result. The backend is handed the text as set_ui_error kept it,
// already cut to its maximum length.
bool fail(int code, std::string_view text) {
  last_error() = code;
  set_ui_error(text);
  backend().record_error(Ui_Error_Text());
  return false;
}

// What row and column hold depends on the change: a cell counted from 1 for a grid, the part for a
// status bar, the button's position for a tool bar, and for appended text the offset where it
// starts. Call it after changing the model, because the backend is handed the widget itself.
void tell(const Widget& w, WidgetChange::What what, std::string_view line, int row = 0, int column = 0) {
  widget_backend().widget_changed(w, WidgetChange{what, row, column}, line);
}

std::string prefix(const Widget& w) { return std::string(widget_kind_name(w.kind)) + " " + num(w.id); }

// Fills six digits from the right, four bits at a time, so leading zeros stay: 0xFF8000 gives
// "ff8000" and 0x10 gives "000010". A negative colour is written as "-".
std::string colour_text(int c) {
  if (c < 0) return "-";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(6, '0');
  for (int i = 5; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = kDigits[c & 0xF];
    c >>= 4;
  }
  return s;
}

// The widget of that number and kind; otherwise the error, naming routine.
Widget* widget_of(int id, std::span<const WidgetKind> kinds, std::string_view routine) {
  const auto it = table().find(id);
  if (it == table().end()) {
    fail(kErrorNoSuchField, std::string(routine) + ": no widget " + num(id));
    return nullptr;
  }
  if (std::find(kinds.begin(), kinds.end(), it->second.kind) == kinds.end()) {
    fail(kErrorNoSuchField, std::string(routine) + ": widget " + num(id) + " is a " +
                                std::string(widget_kind_name(it->second.kind)));
    return nullptr;
  }
  // A successful lookup wipes the code of an earlier failure. This happens before the caller's own
  // range checks, which may then set a new code.
  last_error() = kErrorNone;
  // The pointer stays good while other widgets come and go, since a std::map does not move its
  // elements; it ends with the removal of this widget.
  return &it->second;
}

// Wraps the one kind in an array so that both forms share a lookup; k lives until the inner call,
// which takes a span of it, has returned.
Widget* widget_of(int id, WidgetKind kind, std::string_view routine) {
  const std::array<WidgetKind, 1> k{kind};
  return widget_of(id, k, routine);
}

// The new entry has just its kind, number and owner set; the caller fills in the rest and then
// tells the backend. Callers check their arguments first, because the entry is in the table at
// once and would otherwise stay there half made.
Widget* create(int owner, int id, WidgetKind kind, std::string_view routine) {
  // Numbers are unique over all owners and kinds. Zero is refused too, which lets 0 mean "none"
  // for the focus and for window_tool_bar and window_status_bar.
  if (id <= 0 || table().count(id) != 0) {
    fail(kErrorNoSuchField, std::string(routine) + ": control number " + num(id) + " is " +
                                (id <= 0 ? "not positive" : "in use"));
    return nullptr;
  }
  last_error() = kErrorNone;
  Widget& w = table()[id];
  w.kind = kind;
  w.id = id;
  w.owner = owner;
  return &w;
}

// ---------------------------------------------------------------------------
// Grids
// ---------------------------------------------------------------------------

std::string column_text(const GridColumn& c) {
  std::string s = std::string(cell_kind_name(c.kind)) + " " + quoted(c.caption);
  if (c.kind == CellKind::Real) s += " " + c.format;
  if (c.kind == CellKind::Option) {
    s += " [";
    for (std::size_t i = 0; i < c.options.size(); ++i) s += (i == 0 ? "" : " ") + quoted(c.options[i]);
    s += "]";
  }
  // The limits are left out when they are the full range of int; a change to one end is enough to
  // write both, as in " 0..50".
  if (c.kind == CellKind::Integer && (c.minimum != std::numeric_limits<int>::min() ||
                                      c.maximum != std::numeric_limits<int>::max()))
    s += " " + num(c.minimum) + ".." + num(c.maximum);
  if (c.kind == CellKind::Text && c.length > 0) s += " length " + num(c.length);
  return s;
}

// A check box keeps its state in checked and an option in option; the other kinds share text,
// where an integer or real is held in written form.
std::string cell_text(const GridColumn& col, const GridCell& c) {
  switch (col.kind) {
    case CellKind::CheckBox: return std::string("check box ") + (c.checked ? "on" : "off");
    case CellKind::Option: return "option " + num(c.option);
    default: return std::string(cell_kind_name(col.kind)) + " " + quoted(c.text);
  }
}

std::string cell_place(const Widget& g, int row, int column) {
  return prefix(g) + " row " + num(row) + " column " + num(column);
}

GridCell* cell_of(Widget& g, int column, int row, std::string_view routine) {
  // Callers count rows and columns from 1, the vectors from 0, so row 1 column 1 is cells[0][0].
  // Testing the column against columns is enough for the row vector too, because resize_rows and
  // WGridColumns keep each row as long as the column list.
  if (row < 1 || row > g.rows() || column < 1 || column > static_cast<int>(g.columns.size())) {
    fail(kErrorOutOfRange, std::string(routine) + ": grid " + num(g.id) + " has no cell at row " + num(row) +
                               " column " + num(column) + " (" + num(g.rows()) + " rows, " +
                               num(static_cast<int>(g.columns.size())) + " columns)");
    return nullptr;
  }
  return &g.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

// The cell of a get or put of kind: the error for a cell of another kind.
GridCell* typed_cell(int grid, int column, int row, std::span<const CellKind> kinds, std::string_view routine,
                     Widget** g_out) {
  // The three checks run from the widget to the cell to its kind, each reporting its own error.
  // g_out is written on success alone, so a caller may use it once it has seen a cell that is not
  // nullptr.
  Widget* g = widget_of(grid, WidgetKind::Grid, routine);
  if (g == nullptr) return nullptr;
  GridCell* c = cell_of(*g, column, row, routine);
  if (c == nullptr) return nullptr;
  const CellKind have = g->columns[static_cast<std::size_t>(column - 1)].kind;
  if (std::find(kinds.begin(), kinds.end(), have) == kinds.end()) {
    fail(kErrorWrongKind, std::string(routine) + ": column " + num(column) + " of grid " + num(grid) + " holds " +
                              std::string(cell_kind_name(have)) + " cells");
    return nullptr;
  }
  *g_out = g;
  return c;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Takes a whole number with blanks or tabs around it and nothing else: " +42 " gives 42, while
// "4x" gives nothing because the conversion stops before the end. A number too large for int gives
// nothing as well.
std::optional<int> read_integer(std::string_view text) {
  const std::string_view t = trimmed(text);
  std::string_view digits = t;
  // std::from_chars accepts a minus sign but no plus, so the plus is taken off first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int v = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return v;
}

// Works on a copy, since the exponent letter may have to be rewritten: "1.5D3" becomes "1.5e3" and
// gives 1500.
std::optional<double> read_real(std::string_view text) {
  std::string t(trimmed(text));
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  for (char& c : t) {
    if (c == 'd' || c == 'D') c = 'e';  // a Fortran exponent
  }
  double v = 0.0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars also reads words such as "inf" and "nan"; the isfinite test keeps them from passing
  // as numbers.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  // The cells feed single-precision values: past that range a number would
  // be kept as an infinity.
  if (std::fabs(v) > FLT_MAX) return std::nullopt;
  return v;
}

// The common path of the typed puts: find the cell, let apply check and store the value, then tell
// the backend. apply reports its own error and returns false before storing, so a refused value
// leaves the cell unchanged and nothing is told.
bool put_cell(int grid, int column, int row, std::span<const CellKind> kinds, std::string_view routine,
              auto&& apply) {
  Widget* g = nullptr;
  GridCell* c = typed_cell(grid, column, row, kinds, routine, &g);
  if (c == nullptr) return false;
  if (!apply(*c, g->columns[static_cast<std::size_t>(column - 1)])) return false;
  tell(*g, WidgetChange::What::Cell,
       cell_place(*g, row, column) + ": " + cell_text(g->columns[static_cast<std::size_t>(column - 1)], *c), row,
       column);
  return true;
}

// Growing adds blank rows at the end and shrinking drops the last ones; the rows in between keep
// their contents. The columns must be set before, as they give the width of a blank row. Cells and
// labels are resized together because both are indexed by the same row number.
void resize_rows(Widget& g, int rows) {
  const std::size_t n = static_cast<std::size_t>(rows);
  std::vector<GridCell> blank(g.columns.size());
  g.cells.resize(n, blank);
  g.row_labels.resize(n);
}

// Reads just the first 24 bytes of the file: the 8-byte signature, the length and name of the
// first chunk, and the picture's width and height. Returns an empty string on success and the
// reason otherwise; width and height are set on success alone. The pixel data is not looked at.
std::string png_size_problem(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open " + path;
  std::array<unsigned char, 24> head{};
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  static constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // A file shorter than 24 bytes is caught by the count, so the header fields below are not read
  // from the zero-filled array.
  if (in.gcount() != 24 || !std::equal(kSignature.begin(), kSignature.end(), head.begin()) ||
      std::string_view(reinterpret_cast<const char*>(head.data()) + 12, 4) != "IHDR")
    return path + " is no PNG file";
  // PNG stores its numbers with the highest byte first, whatever the machine's own order: the
  // bytes 0, 0, 1, 44 give 256 + 44 = 300.
  auto be32 = [&head](std::size_t at) {
    return (static_cast<std::uint32_t>(head[at]) << 24) | (static_cast<std::uint32_t>(head[at + 1]) << 16) |
           (static_cast<std::uint32_t>(head[at + 2]) << 8) | static_cast<std::uint32_t>(head[at + 3]);
  };
  const std::uint32_t w = be32(16);
  const std::uint32_t h = be32(20);
  // The upper bound also makes the casts to int below exact.
  if (w == 0 || h == 0 || w > 65535 || h > 65535) return path + " has an impossible size";
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return {};
}

}  // namespace

// Reading the code clears it, so a second call straight after returns kErrorNone.
int WInfoError() noexcept { return std::exchange(last_error(), kErrorNone); }

std::string_view widget_kind_name(WidgetKind kind) noexcept {
  switch (kind) {
    case WidgetKind::Grid: return "grid";
    case WidgetKind::Tabs: return "tabs";
    case WidgetKind::Spin: return "spin";
    case WidgetKind::TrackBar: return "track bar";
    case WidgetKind::List: return "list";
    case WidgetKind::Combo: return "combo";
    case WidgetKind::Radio: return "radio";
    case WidgetKind::Tree: return "tree";
    case WidgetKind::Progress: return "progress";
    case WidgetKind::Picture: return "picture field";
    case WidgetKind::ToolBar: return "tool bar";
    case WidgetKind::StatusBar: return "status bar";
    case WidgetKind::TextField: return "text field";
  }
  return "widget";
}

std::string_view cell_kind_name(CellKind kind) noexcept {
  switch (kind) {
    case CellKind::Text: return "text";
    case CellKind::Integer: return "integer";
    case CellKind::Real: return "real";
    case CellKind::CheckBox: return "check box";
    case CellKind::Option: return "option";
  }
  return "cell";
}

std::string_view cursor_shape_name(CursorShape shape) noexcept {
  switch (shape) {
    case CursorShape::Arrow: return "arrow";
    case CursorShape::Busy: return "busy";
    case CursorShape::Cross: return "cross";
    case CursorShape::Hand: return "hand";
    case CursorShape::Text: return "text";
    case CursorShape::SizeAll: return "size all";
  }
  return "cursor";
}

// Looks the item up through an index from item number to position in tree, built when first
// needed. Differing sizes show that the index is out of step, and it is then rebuilt from the
// whole tree.
const TreeItem* Widget::tree_item(int item) const noexcept {
  if (tree_index.size() != tree.size()) {
    try {
      tree_index.clear();
      for (std::size_t i = 0; i < tree.size(); ++i) tree_index.emplace(tree[i].id, i);
    } catch (...) {
      // The routine is noexcept, so a failed allocation must not leave it. The half-built index is
      // emptied and the search falls through to the plain loop below.
      tree_index.clear();
    }
  }
  if (tree_index.size() == tree.size()) {
    const auto it = tree_index.find(item);
    // The position found is checked against the tree itself before it is used, so an index entry
    // that no longer fits gives nullptr, not another item.
    return it == tree_index.end() || it->second >= tree.size() || tree[it->second].id != item ? nullptr
                                                                                            : &tree[it->second];
  }
  // Slower, but needs no memory: used when the index could not be built to the full size of the
  // tree.
  for (const TreeItem& t : tree) {
    if (t.id == item) return &t;
  }
  return nullptr;
}

const Widget* find_widget(int id) noexcept {
  const auto it = table().find(id);
  return it == table().end() ? nullptr : &it->second;
}

const std::map<int, Widget>& widgets() noexcept { return table(); }

bool remove_widget(int id) {
  const auto it = table().find(id);
  if (it == table().end()) return fail(kErrorNoSuchField, "remove_widget: no widget " + num(id));
  // Told before the erase, while the widget still exists for the backend to look at.
  tell(it->second, WidgetChange::What::Removed, prefix(it->second) + " removed");
  table().erase(it);
  // Otherwise the next user edit would name a removed widget as the previous field.
  if (focus() == id) focus() = 0;
  return true;
}

void remove_widgets_of(int owner) {
  // The numbers are collected first because remove_widget erases from the table, which would
  // invalidate the iterator of a loop running over it.
  std::vector<int> ids;
  for (const auto& [id, w] : table()) {
    if (w.owner == owner) ids.push_back(id);
  }
  for (int id : ids) remove_widget(id);
}

// Empties the table without telling the backend of the single widgets, unlike remove_widget.
void Reset_Widgets() noexcept {
  table().clear();
  last_error() = kErrorNone;
  focus() = 0;
}

int focused_control() noexcept { return focus(); }

// ---------------------------------------------------------------------------
// Formats
// ---------------------------------------------------------------------------

std::optional<std::string> format_value(double value, std::string_view format) {
  std::string_view f = trimmed(format);
  // The parentheses are optional, so "(f10.5)" and "f10.5" read the same. What is left must be one
  // letter, a width and, except for i, a point and decimals.
  if (f.size() >= 2 && f.front() == '(' && f.back() == ')') f = trimmed(f.substr(1, f.size() - 2));
  if (f.empty()) return std::nullopt;
  // Setting this bit turns a capital ASCII letter into the small one, so F and f are the same
  // format.
  const char letter = static_cast<char>(f.front() | 0x20);
  f.remove_prefix(1);
  int width = 0;
  int decimals = 0;
  auto r = std::from_chars(f.data(), f.data() + f.size(), width);
  // The reader accepts a minus sign, so the lower bound is what refuses a negative width. The
  // upper bound limits the length of the result.
  if (r.ec != std::errc() || width < 1 || width > 60) return std::nullopt;
  f.remove_prefix(static_cast<std::size_t>(r.ptr - f.data()));
  // An i format ends after its width: "i5" is read, while "i5.2" leaves ".2" over and is refused
  // below.
  if (letter != 'i') {
    if (f.empty() || f.front() != '.') return std::nullopt;
    f.remove_prefix(1);
    r = std::from_chars(f.data(), f.data() + f.size(), decimals);
    if (r.ec != std::errc() || decimals < 0 || decimals > 30) return std::nullopt;
    f.remove_prefix(static_cast<std::size_t>(r.ptr - f.data()));
  }
  if (!f.empty()) return std::nullopt;
  std::array<char, 128> buf{};
  std::string out;
  if (!std::isfinite(value)) {
    out = std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  } else if (letter == 'f') {
    // A huge value may have more digits than buf holds. snprintf then cuts the text, but what
    // remains is still longer than the greatest width of 60, so the result is stars and not a
    // wrong number.
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, value);
    out = buf.data();
    if (decimals == 0) out += '.';  // Fw.0 still writes the point
    // -0.000 is written 0.000, as a value that rounds to zero shows.
    if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  } else if (letter == 'e' || letter == 'g') {
    if (letter == 'g' && value == 0.0) {
      // A zero is written as F(w-4).(d-1) and four blanks: G10.5 of 0 is "0.0000    ".
      out = "0." + std::string(static_cast<std::size_t>(std::max(decimals - 1, 0)), '0');
      // The four blanks stand where an exponent would, so that numbers in both G forms line up.
      if (width > 4) out += "    ";
    } else if (letter == 'g' && std::fabs(value) >= 0.1 && std::fabs(value) < std::pow(10.0, decimals)) {
      // Within its range a G value is written as F with d significant digits.
      const int before = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
      // G10.3 of 12.5 has before = 2 digits ahead of the point, so 3 - 2 = 1 decimal is written:
      // "12.5" and four blanks, then two blanks in front to fill 10. A value of 1000 or more no
      // longer fits 3 digits and takes the exponent form.
      std::snprintf(buf.data(), buf.size(), "%.*f", std::max(decimals - before, 0), value);
      out = buf.data();
      if (width > 4) out += "    ";
    } else {
      // 0.ddddE+xx: d significant digits after "0.".
      const int digits = std::max(decimals, 1);
      // The sign is left out here and put in front at the end, so that the first character of the
      // text is sure to be a digit.
      std::snprintf(buf.data(), buf.size(), "%.*e", digits - 1, std::fabs(value));
      const std::string e = buf.data();  // d.ddde+xx
      const std::size_t at = e.find('e');
      // Joins the digits on both sides of the point. With a single digit there is no point and the
      // 'e' stands at position 1, which the test keeps away from the subtraction at - 2.
      std::string mantissa = e.substr(0, 1) + (at > 2 ? e.substr(2, at - 2) : std::string());
      // C writes one digit before the point and this form none, so the exponent goes up by one:
      // 0.00123 with e12.4 is first "1.230e-03" and becomes "0.1230E-02".
      int exponent = std::atoi(e.c_str() + at + 1) + 1;
      // Undoes the added one for zero, which is written with E+00.
      if (value == 0.0) exponent = 0;
      // At least one digit is asked for above, so with zero decimals this drops it again.
      mantissa.resize(static_cast<std::size_t>(decimals), '0');
      const int a = std::abs(exponent);
      // Two exponent digits are the rule; from 100 on a third is written.
      std::snprintf(buf.data(), buf.size(), a > 99 ? "%c%03d" : "%c%02d", exponent < 0 ? '-' : '+', a);
      out = std::string(value < 0.0 ? "-" : "") + "0." + mantissa + "E" + buf.data();
    }
  } else if (letter == 'i') {
    const double rounded = std::nearbyint(value);
    // The limit keeps the cast below within range and treats both signs alike, so -2147483648
    // gives stars as well.
    if (std::fabs(rounded) > 2147483647.0) return std::string(static_cast<std::size_t>(width), '*');
    out = std::to_string(static_cast<long long>(rounded));
  } else {
    return std::nullopt;
  }
  // A number that does not fit is replaced by stars over the full width, not cut: 1234.5 with f5.1
  // needs 6 characters and gives "*****".
  if (static_cast<int>(out.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - out.size(), ' ') + out;
}

// ---------------------------------------------------------------------------
// Grid routines
// ---------------------------------------------------------------------------

bool WGridCreate(int owner, int grid, std::vector<GridColumn> columns, int rows, int max_rows) {
  if (columns.empty() || max_rows < 1 || rows < 0 || rows > max_rows)
    return fail(kErrorOutOfRange, "WGridCreate: grid " + num(grid) + " needs columns and 0 <= rows <= " +
                                      num(max_rows) + " rows");
  // After this each real column has a format that format_value can read, which WGridPutCellReal
  // relies on when it is called without one.
  for (GridColumn& c : columns) {
    if (c.kind == CellKind::Real && !format_value(0.0, c.format)) c.format = "(f10.5)";
  }
  Widget* g = create(owner, grid, WidgetKind::Grid, "WGridCreate");
  if (g == nullptr) return false;
  g->columns = std::move(columns);
  g->max_rows = max_rows;
  // Must follow the assignment of columns, from which the new rows take their width.
  resize_rows(*g, rows);
  std::string line = prefix(*g) + " in " + num(owner) + ": " + num(static_cast<int>(g->columns.size())) +
                     " columns, " + num(rows) + " rows of " + num(max_rows);
  for (const GridColumn& c : g->columns) line += "; " + column_text(c);
  tell(*g, WidgetChange::What::Created, line);
  return true;
}

bool WGridRows(int grid, int rows) {
  Widget* g = widget_of(grid, WidgetKind::Grid, "WGridRows");
  if (g == nullptr) return false;
  if (rows < 0 || rows > g->max_rows)
    return fail(kErrorOutOfRange, "WGridRows: " + num(rows) + " rows for grid " + num(grid) + " of at most " +
                                      num(g->max_rows));
  // Rows cut off here lose their contents for good; raising the count again brings back blank
  // ones.
  resize_rows(*g, rows);
  tell(*g, WidgetChange::What::Rows, prefix(*g) + " rows " + num(rows));
  return true;
}

bool WGridColumns(int grid, int count, std::span<const CellKind> kinds) {
  Widget* g = widget_of(grid, WidgetKind::Grid, "WGridColumns");
  if (g == nullptr) return false;
  // kinds may hold more entries than count; the surplus is ignored.
  if (count < 1 || static_cast<int>(kinds.size()) < count)
    return fail(kErrorOutOfRange, "WGridColumns: " + num(count) + " columns for grid " + num(grid) + " with " +
                                      num(static_cast<int>(kinds.size())) + " kinds");
  const std::size_t n = static_cast<std::size_t>(count);
  std::vector<GridColumn> cols(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < g->columns.size() && g->columns[i].kind == kinds[i]) {
      // A column that keeps its kind keeps everything: options, limits and format. One that
      // changes its kind keeps just the caption, as the rest belonged to the old kind.
      cols[i] = g->columns[i];
    } else {
      cols[i].kind = kinds[i];
      if (i < g->columns.size()) cols[i].caption = g->columns[i].caption;
      if (kinds[i] == CellKind::Real) cols[i].format = "(f10.5)";
    }
  }
  // Cells of a column that keeps its kind keep their values.
  for (auto& row : g->cells) {
    std::vector<GridCell> fresh(n);
    for (std::size_t i = 0; i < n && i < row.size(); ++i) {
      // Compares with the grid's old column list, which is why g->columns is replaced after this
      // loop and not before it.
      if (i < g->columns.size() && g->columns[i].kind == kinds[i]) fresh[i] = row[i];
    }
    row = std::move(fresh);
  }
  g->columns = std::move(cols);
  std::string line = prefix(*g) + " columns " + num(count) + ":";
  for (const GridColumn& c : g->columns) line += " " + std::string(cell_kind_name(c.kind)) + ",";
  // Takes off the comma after the last kind; count is at least 1, so there is one.
  line.pop_back();
  tell(*g, WidgetChange::What::Columns, line);
  return true;
}

bool WGridLabelRow(int grid, int row, std::string_view label) {
  Widget* g = widget_of(grid, WidgetKind::Grid, "WGridLabelRow");
  if (g == nullptr) return false;
  if (row < 1 || row > g->rows())
    return fail(kErrorOutOfRange, "WGridLabelRow: grid " + num(grid) + " has no row " + num(row));
  // Labels are held beside the cells, by row, and do not count as a column.
  g->row_labels[static_cast<std::size_t>(row - 1)] = std::string(label);
  tell(*g, WidgetChange::What::Labels, prefix(*g) + " label " + num(row) + " " + quoted(label), row);
  return true;
}

bool WGridPutCellString(int grid, int column, int row, std::string_view text) {
  static constexpr std::array<CellKind, 1> k{CellKind::Text};
  return put_cell(grid, column, row, k, "WGridPutCellString", [&](GridCell& c, const GridColumn& col) {
    // A length of 0 sets no limit. A text that is too long is refused whole, not cut, and the
    // length is counted in bytes.
    if (col.length > 0 && static_cast<int>(text.size()) > col.length)
      return fail(kErrorOutOfRange, "WGridPutCellString: " + num(static_cast<int>(text.size())) +
                                        " characters for a cell of at most " + num(col.length));
    c.text.assign(text);
    return true;
  });
}

bool WGridPutCellInteger(int grid, int column, int row, int value) {
  static constexpr std::array<CellKind, 1> k{CellKind::Integer};
  return put_cell(grid, column, row, k, "WGridPutCellInteger", [&](GridCell& c, const GridColumn& col) {
    if (value < col.minimum || value > col.maximum)
      return fail(kErrorOutOfRange, "WGridPutCellInteger: " + num(value) + " is outside " + num(col.minimum) +
                                        " to " + num(col.maximum));
    // Kept as text, the same form in which a user's typing arrives, so the get routine reads both
    // in one way.
    c.text = num(value);
    return true;
  });
}

bool WGridPutCellReal(int grid, int column, int row, double value, std::string_view format) {
  static constexpr std::array<CellKind, 1> k{CellKind::Real};
  return put_cell(grid, column, row, k, "WGridPutCellReal", [&](GridCell& c, const GridColumn& col) {
    // A format given here serves this one put; the column's own stays as it is. The cell then
    // holds the written text, so a later get gives the rounded value: 3.14159 put with "(f8.2)"
    // comes back as 3.14.
    const std::optional<std::string> t = format_value(value, format.empty() ? std::string_view(col.format) : format);
    if (!t) return fail(kErrorOutOfRange, "WGridPutCellReal: cannot read the format " + std::string(format));
    c.text = *t;
    return true;
  });
}

bool WGridPutCellCheckBox(int grid, int column, int row, bool checked) {
  static constexpr std::array<CellKind, 1> k{CellKind::CheckBox};
  return put_cell(grid, column, row, k, "WGridPutCellCheckBox", [&](GridCell& c, const GridColumn&) {
    c.checked = checked;
    return true;
  });
}

bool WGridPutCellOption(int grid, int column, int row, int option) {
  static constexpr std::array<CellKind, 1> k{CellKind::Option};
  return put_cell(grid, column, row, k, "WGridPutCellOption", [&](GridCell& c, const GridColumn& col) {
    // Options count from 1 and 0 stands for none chosen, so a list of 3 options takes 0 to 3.
    if (option < 0 || option > static_cast<int>(col.options.size()))
      return fail(kErrorOutOfRange, "WGridPutCellOption: no option " + num(option) + " of " +
                                        num(static_cast<int>(col.options.size())));
    c.option = option;
    return true;
  });
}

std::optional<std::string> WGridGetCellString(int grid, int column, int row) {
  static constexpr std::array<CellKind, 3> k{CellKind::Text, CellKind::Integer, CellKind::Real};
  Widget* g = nullptr;
  // Numbers may be read as text too. A real cell gives its text as written, with the leading
  // blanks that fill the format's width.
  const GridCell* c = typed_cell(grid, column, row, k, "WGridGetCellString", &g);
  if (c == nullptr) return std::nullopt;
  return c->text;
}

std::optional<int> WGridGetCellInteger(int grid, int column, int row) {
  static constexpr std::array<CellKind, 1> k{CellKind::Integer};
  Widget* g = nullptr;
  const GridCell* c = typed_cell(grid, column, row, k, "WGridGetCellInteger", &g);
  if (c == nullptr) return std::nullopt;
  const std::optional<int> v = read_integer(c->text);
  if (!v) {
    // The cell exists but its text is no number, so the caller gets the undefined value and can
    // ask WInfoError for the reason. Nothing is returned just when there is no such cell. The code
    // is set without fail, because unfinished typing is not a wrong call: no error text and no
    // transcript line.
    last_error() = kErrorNoValue;
    return kUndefinedInteger;
  }
  // A number the user typed outside the column's range is no valid value.
  const GridColumn& col = g->columns[static_cast<std::size_t>(column - 1)];
  if (*v < col.minimum || *v > col.maximum) {
    last_error() = kErrorOutOfRange;
    return kUndefinedInteger;
  }
  return v;
}

std::optional<double> WGridGetCellReal(int grid, int column, int row) {
  static constexpr std::array<CellKind, 1> k{CellKind::Real};
  Widget* g = nullptr;
  const GridCell* c = typed_cell(grid, column, row, k, "WGridGetCellReal", &g);
  if (c == nullptr) return std::nullopt;
  const std::optional<double> v = read_real(c->text);
  if (!v) {
    // As for integers, a blank or unreadable cell gives the undefined value and this code. Stars
    // written for a number that did not fit its format read back the same way.
    last_error() = kErrorNoValue;
    return kUndefinedReal;
  }
  return v;
}

std::optional<bool> WGridGetCellCheckBox(int grid, int column, int row) {
  static constexpr std::array<CellKind, 1> k{CellKind::CheckBox};
  Widget* g = nullptr;
  const GridCell* c = typed_cell(grid, column, row, k, "WGridGetCellCheckBox", &g);
  if (c == nullptr) return std::nullopt;
  return c->checked;
}

std::optional<int> WGridGetCellOption(int grid, int column, int row) {
  static constexpr std::array<CellKind, 1> k{CellKind::Option};
  Widget* g = nullptr;
  const GridCell* c = typed_cell(grid, column, row, k, "WGridGetCellOption", &g);
  if (c == nullptr) return std::nullopt;
  return c->option;
}

bool WGridColourCell(int grid, int column, int row, int foreground, int background) {
  Widget* g = widget_of(grid, WidgetKind::Grid, "WGridColourCell");
  if (g == nullptr) return false;
  GridCell* c = cell_of(*g, column, row, "WGridColourCell");
  if (c == nullptr) return false;
  // Both colours are checked before either is stored, so a refused call does not change half of
  // the style.
  if (foreground > 0xFFFFFF || background > 0xFFFFFF || foreground < -1 || background < -1)
    return fail(kErrorOutOfRange, "WGridColourCell: colours are 0xRRGGBB or -1");
  c->foreground = foreground;
  c->background = background;
  tell(*g, WidgetChange::What::CellStyle,
       cell_place(*g, row, column) + " colour " + colour_text(foreground) + " on " + colour_text(background), row,
       column);
  return true;
}

bool WGridStateCell(int grid, int column, int row, bool read_only) {
  Widget* g = widget_of(grid, WidgetKind::Grid, "WGridStateCell");
  if (g == nullptr) return false;
  GridCell* c = cell_of(*g, column, row, "WGridStateCell");
  if (c == nullptr) return false;
  // Binds the user alone: user_edit refuses a read-only cell, while the put routines still write
  // to it.
  c->read_only = read_only;
  tell(*g, WidgetChange::What::CellStyle, cell_place(*g, row, column) + (read_only ? " read-only" : " editable"), row,
       column);
  return true;
}

bool WGridClear(int grid) {
  Widget* g = widget_of(grid, WidgetKind::Grid, "WGridClear");
  if (g == nullptr) return false;
  // Empties the contents but keeps the rows, their labels, the colours and the read-only marks.
  for (auto& row : g->cells) {
    for (GridCell& c : row) {
      c.text.clear();
      c.checked = false;
      c.option = 0;
    }
  }
  tell(*g, WidgetChange::What::Rows, prefix(*g) + " cleared");
  return true;
}

bool WGridDeleteRow(int grid, int row) {
  Widget* g = widget_of(grid, WidgetKind::Grid, "WGridDeleteRow");
  if (g == nullptr) return false;
  if (row < 1 || row > g->rows())
    return fail(kErrorOutOfRange, "WGridDeleteRow: grid " + num(grid) + " has no row " + num(row));
  // The rows below move up by one, and the labels with them; erasing in both vectors keeps each
  // label beside its row.
  g->cells.erase(g->cells.begin() + (row - 1));
  g->row_labels.erase(g->row_labels.begin() + (row - 1));
  tell(*g, WidgetChange::What::Rows, prefix(*g) + " row " + num(row) + " deleted, " + num(g->rows()) + " rows");
  return true;
}

int WGridRowCount(int grid) {
  const Widget* g = widget_of(grid, WidgetKind::Grid, "WGridRowCount");
  // An unknown grid gives 0 as an empty one does; WInfoError tells the two apart.
  return g == nullptr ? 0 : g->rows();
}

// ---------------------------------------------------------------------------
// Grid records
// ---------------------------------------------------------------------------

std::optional<std::vector<GridRecord>> read_grid_records(std::string_view text, std::string& error) {
  // Works line by line with section as its state: [Grids] lines make records, and the lines of the
  // other sections then refine the columns of a grid already made. The first bad line ends the
  // reading with its number in error, and no partial list is returned. The template dialogs must
  // be in the resource table beforehand.
  std::vector<GridRecord> grids;
  std::string section;
  int line_number = 0;
  auto bad = [&](std::string_view why) {
    error = "grid record line " + num(line_number) + ": " + std::string(why);
    return std::nullopt;
  };
  // The pointer is good until the next push_back into grids, so it is looked up anew for each
  // line.
  auto grid_of = [&grids](int field) -> GridRecord* {
    for (GridRecord& g : grids) {
      if (g.field == field) return &g;
    }
    return nullptr;
  };
  std::size_t at = 0;
  while (at <= text.size()) {
    // A last line without a line end is found too: find then gives npos, which min turns into the
    // end of the text.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The carriage return goes first, so that blanks before it are then at the end and can be
    // trimmed.
    line = trimmed(line);
    if (line.empty() || line.front() == '!') {
      if (end == text.size()) break;
      continue;
    }
    if (line.front() == '[') {
      section = std::string(line);
      // The name is compared with its brackets and with its case as written, so "[grids]" is
      // refused.
      if (section != "[Grids]" && section != "[Checks]" && section != "[Menus]" && section != "[Ranges]" &&
          section != "[Lengths]")
        return bad("unknown section " + section);
      if (end == text.size()) break;
      continue;
    }
    const std::vector<std::string> w = os::split_command_words(line);
    // n collects the leading numbers, while w keeps all words. Free text may start after 5 numbers
    // in [Grids] and after 2 in [Menus]; elsewhere each word must be a number.
    std::vector<int> n;
    for (std::size_t i = 0; i < w.size(); ++i) {
      const std::optional<int> v = read_integer(w[i]);
      if (!v) {
        if (section == "[Grids]" && i >= 5) break;
        if (section == "[Menus]" && i >= 2) break;
        return bad("\"" + w[i] + "\" is no number");
      }
      n.push_back(*v);
    }
    if (section.empty()) return bad("an entry before the first section");
    if (section == "[Grids]") {
      // Five numbers also mean at least five words, which the step to w.begin() + 5 below needs.
      if (n.size() < 5) return bad("a grid needs field, columns, rows, template and label width");
      GridRecord g;
      g.field = n[0];
      g.columns = n[1];
      g.max_rows = n[2];
      g.template_dialog = n[3];
      g.label_width = n[4];
      if (g.columns < 1 || g.columns > 256 || g.max_rows < 1 || g.max_rows > 100000)
        return bad("columns or rows out of range");
      // Taken from the words, not the numbers, so a label such as "12" is kept as text. The line
      // "101 3 10 500 8 A B" gives grid 101 with 3 columns, at most 10 rows, template dialog 500,
      // label width 8 and the labels A and B.
      g.labels.assign(w.begin() + 5, w.end());
      if (static_cast<int>(g.labels.size()) > g.max_rows) return bad("more labels than rows");
      const DialogResource* d = find_dialog(g.template_dialog, "read_grid_records");
      if (d == nullptr) return bad("no template dialog " + num(g.template_dialog));
      // The template's controls give the columns in their order: integer fields, check boxes and
      // text fields each make one, other controls are skipped, and controls after the last needed
      // column are not looked at.
      for (const ControlResource& c : d->controls) {
        if (static_cast<int>(g.column_specs.size()) == g.columns) break;
        GridColumn col;
        col.caption = c.caption;
        if (c.kind == ControlKind::Integer) {
          col.kind = CellKind::Integer;
          col.minimum = c.minimum;
          col.maximum = c.maximum;
        } else if (c.kind == ControlKind::CheckBox) {
          col.kind = CellKind::CheckBox;
        } else if (c.kind == ControlKind::Text) {
          // The initial text of a template's text field decides its kind: one that reads as a
          // format, such as "(f10.5)", makes a real column with that format, and another text
          // makes a text column.
          col.kind = format_value(0.0, c.text) ? CellKind::Real : CellKind::Text;
          if (col.kind == CellKind::Real) col.format = c.text;
        } else {
          continue;
        }
        g.column_specs.push_back(std::move(col));
      }
      if (static_cast<int>(g.column_specs.size()) != g.columns)
        return bad("template dialog " + num(g.template_dialog) + " has fewer than " + num(g.columns) + " fields");
      grids.push_back(std::move(g));
    } else {
      if (n.size() < 2) return bad("an entry needs field and column");
      // The grid's own line must come earlier in the text, since just the records read so far are
      // searched.
      GridRecord* g = grid_of(n[0]);
      if (g == nullptr) return bad("no grid " + num(n[0]) + " in [Grids]");
      if (n[1] < 1 || n[1] > g->columns) return bad("no column " + num(n[1]));
      GridColumn& col = g->column_specs[static_cast<std::size_t>(n[1] - 1)];
      // These two sections override the kind taken from the template, while [Ranges] and [Lengths]
      // set limits and leave the kind alone.
      if (section == "[Checks]") {
        col.kind = CellKind::CheckBox;
      } else if (section == "[Menus]") {
        col.kind = CellKind::Option;
        // The line "101 2 Low High" makes column 2 of grid 101 a choice between Low and High.
        col.options.assign(w.begin() + 2, w.end());
        if (col.options.empty()) return bad("an option list needs options");
      } else if (section == "[Ranges]") {
        if (n.size() != 4 || n[2] > n[3]) return bad("a range needs minimum <= maximum");
        col.minimum = n[2];
        col.maximum = n[3];
      } else {
        if (n.size() != 3 || n[2] < 1) return bad("a length needs a positive number");
        col.length = n[2];
      }
    }
    if (end == text.size()) break;
  }
  return grids;
}

bool create_grids_from_record(int owner, std::string_view record) {
  std::string error;
  // The whole record is read before the first grid is made, so an error in its text creates none.
  // A failure in WGridCreate later on, for a number in use, leaves the grids made before it in
  // place.
  const std::optional<std::vector<GridRecord>> grids = read_grid_records(record, error);
  if (!grids) return fail(kErrorOutOfRange, "create_grids_from_record: " + error);
  for (const GridRecord& g : *grids) {
    // The grid starts with as many rows as it has labels, possibly none, and may grow to max_rows.
    if (!WGridCreate(owner, g.field, g.column_specs, static_cast<int>(g.labels.size()), g.max_rows)) return false;
    // Written straight into the table, as WGridCreate takes no label width; the entry exists,
    // since the call above succeeded.
    table()[g.field].label_width = g.label_width;
    for (std::size_t i = 0; i < g.labels.size(); ++i) WGridLabelRow(g.field, static_cast<int>(i) + 1, g.labels[i]);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Tabs, spins, track bars, progress bars, lists, trees, pictures
// ---------------------------------------------------------------------------

namespace {

std::string items_text(const std::vector<std::string>& items) {
  std::string s;
  for (std::size_t i = 0; i < items.size(); ++i) s += (i == 0 ? "" : " ") + quoted(items[i]);
  return s;
}

// Shared by spins, track bars and progress bars. A start value outside the range is refused here,
// not moved to the nearer end as WPutRange does.
bool create_ranged(int owner, int id, WidgetKind kind, int minimum, int maximum, int value, const char* routine) {
  if (minimum > maximum || value < minimum || value > maximum)
    return fail(kErrorOutOfRange, std::string(routine) + ": " + num(value) + " in " + num(minimum) + " to " +
                                      num(maximum));
  Widget* w = create(owner, id, kind, routine);
  if (w == nullptr) return false;
  w->minimum = minimum;
  w->maximum = maximum;
  w->value = value;
  tell(*w, WidgetChange::What::Created,
       prefix(*w) + " in " + num(owner) + ": " + num(minimum) + " to " + num(maximum) + ", value " + num(value));
  return true;
}

constexpr std::array<WidgetKind, 3> kRanged{WidgetKind::Spin, WidgetKind::TrackBar, WidgetKind::Progress};
// In these kinds value is a position in items counted from 1; for tabs the items are the captions
// of the pages.
constexpr std::array<WidgetKind, 4> kChoices{WidgetKind::List, WidgetKind::Combo, WidgetKind::Radio,
                                             WidgetKind::Tabs};

}  // namespace

bool WTabsCreate(int owner, int tabs, std::vector<int> pages, std::vector<std::string> captions) {
  // The captions are held in items, parallel to pages, so equal lengths are what allows one index
  // for both.
  if (pages.empty() || pages.size() != captions.size())
    return fail(kErrorOutOfRange, "WTabsCreate: tabs " + num(tabs) + " need one caption per page");
  Widget* w = create(owner, tabs, WidgetKind::Tabs, "WTabsCreate");
  if (w == nullptr) return false;
  w->pages = std::move(pages);
  w->items = std::move(captions);
  w->value = 1;
  std::string line = prefix(*w) + " in " + num(owner) + ":";
  for (std::size_t i = 0; i < w->pages.size(); ++i) line += " " + num(w->pages[i]) + " " + quoted(w->items[i]);
  tell(*w, WidgetChange::What::Created, line + ", page 1");
  return true;
}

bool WTabsSelect(int tabs, int page) {
  Widget* w = widget_of(tabs, WidgetKind::Tabs, "WTabsSelect");
  if (w == nullptr) return false;
  if (page < 1 || page > static_cast<int>(w->pages.size()))
    return fail(kErrorOutOfRange, "WTabsSelect: tabs " + num(tabs) + " have no page " + num(page));
  w->value = page;
  tell(*w, WidgetChange::What::Value, prefix(*w) + " page " + num(page));
  return true;
}

bool WSpinCreate(int owner, int spin, int minimum, int maximum, int value) {
  return create_ranged(owner, spin, WidgetKind::Spin, minimum, maximum, value, "WSpinCreate");
}

bool WTrackBarCreate(int owner, int bar, int minimum, int maximum, int value) {
  return create_ranged(owner, bar, WidgetKind::TrackBar, minimum, maximum, value, "WTrackBarCreate");
}

bool WProgressCreate(int owner, int bar, int minimum, int maximum) {
  // A progress bar has no start value of its own and begins at its minimum.
  return create_ranged(owner, bar, WidgetKind::Progress, minimum, maximum, minimum, "WProgressCreate");
}

bool WPutValue(int id, int value) {
  Widget* w = widget_of(id, kRanged, "WPutValue");
  if (w == nullptr) return false;
  if (value < w->minimum || value > w->maximum)
    return fail(kErrorOutOfRange, "WPutValue: " + num(value) + " is outside " + num(w->minimum) + " to " +
                                      num(w->maximum) + " of " + prefix(*w));
  w->value = value;
  tell(*w, WidgetChange::What::Value, prefix(*w) + " value " + num(value));
  return true;
}

bool WPutRange(int id, int minimum, int maximum) {
  Widget* w = widget_of(id, kRanged, "WPutRange");
  if (w == nullptr) return false;
  if (minimum > maximum) return fail(kErrorOutOfRange, "WPutRange: " + num(minimum) + " > " + num(maximum));
  w->minimum = minimum;
  w->maximum = maximum;
  // Keeps the value inside the new range: 80 becomes 50 when 0 to 100 shrinks to 0 to 50. The
  // check above matters here, as std::clamp is undefined when the lower bound exceeds the upper
  // one.
  w->value = std::clamp(w->value, minimum, maximum);
  tell(*w, WidgetChange::What::Range,
       prefix(*w) + " range " + num(minimum) + " to " + num(maximum) + ", value " + num(w->value));
  return true;
}

std::optional<int> WGetValue(int id) {
  // The meaning of the value goes with the kind: a number in the range for the first three, a
  // position from 1 for lists and tabs, and for a tree the selected item's own number, not its
  // position.
  static constexpr std::array<WidgetKind, 8> k{WidgetKind::Spin,  WidgetKind::TrackBar, WidgetKind::Progress,
                                               WidgetKind::List,  WidgetKind::Combo,    WidgetKind::Radio,
                                               WidgetKind::Tabs,  WidgetKind::Tree};
  const Widget* w = widget_of(id, k, "WGetValue");
  if (w == nullptr) return std::nullopt;
  return w->value;
}

bool WListCreate(int owner, int id, WidgetKind kind, std::vector<std::string> items) {
  if (kind != WidgetKind::List && kind != WidgetKind::Combo && kind != WidgetKind::Radio)
    return fail(kErrorNoSuchField, "WListCreate: a " + std::string(widget_kind_name(kind)) + " is no list");
  Widget* w = create(owner, id, kind, "WListCreate");
  if (w == nullptr) return false;
  w->items = std::move(items);
  w->value = 0;
  tell(*w, WidgetChange::What::Created, prefix(*w) + " in " + num(owner) + ": " + items_text(w->items));
  return true;
}

bool WListItems(int id, std::vector<std::string> items) {
  static constexpr std::array<WidgetKind, 3> k{WidgetKind::List, WidgetKind::Combo, WidgetKind::Radio};
  Widget* w = widget_of(id, k, "WListItems");
  if (w == nullptr) return false;
  w->items = std::move(items);
  // The old selection is a position in the old items and could lie past the end of the new ones.
  w->value = 0;
  tell(*w, WidgetChange::What::Items, prefix(*w) + " items " + items_text(w->items));
  return true;
}

bool WListSelect(int id, int item) {
  static constexpr std::array<WidgetKind, 3> k{WidgetKind::List, WidgetKind::Combo, WidgetKind::Radio};
  Widget* w = widget_of(id, k, "WListSelect");
  if (w == nullptr) return false;
  // The program may pass 0 to clear the selection; a user's edit starts at 1.
  if (item < 0 || item > static_cast<int>(w->items.size()))
    return fail(kErrorOutOfRange, "WListSelect: " + prefix(*w) + " has no item " + num(item));
  w->value = item;
  tell(*w, WidgetChange::What::Value, prefix(*w) + " selects " + num(item));
  return true;
}

std::optional<std::string> WListSelectedText(int id) {
  const Widget* w = widget_of(id, kChoices, "WListSelectedText");
  if (w == nullptr) return std::nullopt;
  // Nothing selected gives an empty string, while an unknown widget gives no value at all. The
  // test also keeps the index below from going under zero.
  if (w->value < 1) return std::string();
  return w->items[static_cast<std::size_t>(w->value - 1)];
}

bool WTreeCreate(int owner, int tree) {
  Widget* w = create(owner, tree, WidgetKind::Tree, "WTreeCreate");
  if (w == nullptr) return false;
  tell(*w, WidgetChange::What::Created, prefix(*w) + " in " + num(owner));
  return true;
}

bool WTreeAdd(int tree, int item, int parent, std::string_view text) {
  Widget* w = widget_of(tree, WidgetKind::Tree, "WTreeAdd");
  if (w == nullptr) return false;
  // The calls to tree_item also bring the index up to date, which the step after push_back builds
  // on.
  if (item <= 0 || w->tree_item(item) != nullptr)
    return fail(kErrorOutOfRange, "WTreeAdd: item " + num(item) + " of tree " + num(tree) + " is " +
                                      (item <= 0 ? "not positive" : "in use"));
  // A parent must have been added before its children, so no loop can arise. 0 means no parent and
  // cannot clash with an item, as item numbers are positive.
  if (parent != 0 && w->tree_item(parent) == nullptr)
    return fail(kErrorOutOfRange, "WTreeAdd: tree " + num(tree) + " has no item " + num(parent));
  w->tree.push_back(TreeItem{item, parent, std::string(text), false});
  // Extends the index by the new item if it covered the tree until now, which spares a rebuild on
  // each add. If it did not, the sizes go on differing and the next tree_item call rebuilds it.
  if (w->tree_index.size() + 1 == w->tree.size()) w->tree_index.emplace(item, w->tree.size() - 1);
  tell(*w, WidgetChange::What::Tree,
       prefix(*w) + " add " + num(item) + " under " + num(parent) + " " + quoted(text));
  return true;
}

bool WTreeSelect(int tree, int item) {
  Widget* w = widget_of(tree, WidgetKind::Tree, "WTreeSelect");
  if (w == nullptr) return false;
  // Item 0 clears the selection.
  if (item != 0 && w->tree_item(item) == nullptr)
    return fail(kErrorOutOfRange, "WTreeSelect: tree " + num(tree) + " has no item " + num(item));
  w->value = item;
  tell(*w, WidgetChange::What::Value, prefix(*w) + " selects " + num(item));
  return true;
}

bool WTreeExpand(int tree, int item, bool expanded) {
  Widget* w = widget_of(tree, WidgetKind::Tree, "WTreeExpand");
  if (w == nullptr) return false;
  // Searches the tree directly, because tree_item returns a const item and this one has to be
  // changed.
  for (TreeItem& t : w->tree) {
    if (t.id != item) continue;
    t.expanded = expanded;
    tell(*w, WidgetChange::What::Tree, prefix(*w) + (expanded ? " expand " : " collapse ") + num(item));
    return true;
  }
  return fail(kErrorOutOfRange, "WTreeExpand: tree " + num(tree) + " has no item " + num(item));
}

bool WTreeClear(int tree) {
  Widget* w = widget_of(tree, WidgetKind::Tree, "WTreeClear");
  if (w == nullptr) return false;
  w->tree.clear();
  // The index holds positions in the tree and is emptied together with it.
  w->tree_index.clear();
  w->value = 0;
  tell(*w, WidgetChange::What::Tree, prefix(*w) + " cleared");
  return true;
}

bool WPictureCreate(int owner, int picture) {
  Widget* w = create(owner, picture, WidgetKind::Picture, "WPictureCreate");
  if (w == nullptr) return false;
  tell(*w, WidgetChange::What::Created, prefix(*w) + " in " + num(owner));
  return true;
}

bool WPictureLoad(int picture, std::string_view png_path) {
  Widget* w = widget_of(picture, WidgetKind::Picture, "WPictureLoad");
  if (w == nullptr) return false;
  int width = 0;
  int height = 0;
  const std::string problem = png_size_problem(std::string(png_path), width, height);
  // Leaves before anything is stored, so the picture shown so far stays after a failed load.
  if (!problem.empty()) return fail(kErrorNoValue, "WPictureLoad: " + problem);
  // The path and the size are kept here, not the pixels, so the file has to stay in place for
  // whoever draws it.
  w->text = std::string(png_path);
  w->width = width;
  w->height = height;
  tell(*w, WidgetChange::What::Value,
       prefix(*w) + " shows " + quoted(png_path) + " " + num(width) + "x" + num(height));
  return true;
}

bool WFieldEnable(int id, bool enabled) {
  // Looks the number up itself, since widget_of wants a list of kinds and this call takes them
  // all.
  const auto it = table().find(id);
  if (it == table().end()) return fail(kErrorNoSuchField, "WFieldEnable: no widget " + num(id));
  last_error() = kErrorNone;
  it->second.enabled = enabled;
  tell(it->second, WidgetChange::What::Enabled, prefix(it->second) + (enabled ? " enabled" : " disabled"));
  return true;
}

// ---------------------------------------------------------------------------
// Tool bars, status bars, text fields
// ---------------------------------------------------------------------------

namespace {

bool create_tool_bar(int window, int tool_bar, int icon_size, std::vector<ToolButton> buttons,
                     std::string_view routine) {
  const std::string r(routine);
  if (icon_size != 24 && icon_size != 16)
    return fail(kErrorOutOfRange, r + ": buttons are 24 or 16 pixels, not " + num(icon_size));
  // A child window may have one tool bar, which window_tool_bar then finds by its owner. The main
  // window is not held to that.
  if (window != kMainWindow) {
    if (window < 0) return fail(kErrorOutOfRange, r + ": no window " + num(window));
    if (const int other = window_tool_bar(window); other != 0)
      return fail(kErrorOutOfRange, r + ": window " + num(window) + " already has tool bar " + num(other));
  }
  // The buttons are all checked before create is called, so one bad picture leaves no half-filled
  // bar in the table.
  for (const ToolButton& b : buttons) {
    // Separators are let through for child windows; in the main window's bar an entry without a
    // picture fails the file check below.
    if (window != kMainWindow && b.command == 0 && b.bitmap.empty()) continue;  // a separator
    int width = 0;
    int height = 0;
    const std::string problem = png_size_problem(b.bitmap, width, height);
    if (!problem.empty()) return fail(kErrorNoValue, r + ": " + problem);
    // Pictures are not scaled: a 16x16 file in a bar of 24-pixel buttons is refused.
    if (width != icon_size || height != icon_size)
      return fail(kErrorOutOfRange, r + ": " + b.bitmap + " is " + num(width) + "x" + num(height) + ", not " +
                                        num(icon_size) + "x" + num(icon_size));
    if (b.command <= 0) return fail(kErrorOutOfRange, r + ": a button needs a menu command");
  }
  Widget* w = create(window, tool_bar, WidgetKind::ToolBar, routine);
  if (w == nullptr) return false;
  w->icon_size = icon_size;
  w->buttons = std::move(buttons);
  std::string line = prefix(*w);
  if (window != kMainWindow) line += " in window " + num(window);
  line += " " + num(icon_size) + "x" + num(icon_size) + ":";
  for (const ToolButton& b : w->buttons) line += b.command == 0 ? std::string(" |") : " " + num(b.command) + " " + quoted(b.tip);
  tell(*w, WidgetChange::What::Created, line);
  return true;
}

}  // namespace

bool WToolBarCreate(int tool_bar, int icon_size, std::vector<ToolButton> buttons) {
  return create_tool_bar(kMainWindow, tool_bar, icon_size, std::move(buttons), "WToolBarCreate");
}

bool WWindowToolBarCreate(int window, int tool_bar, int icon_size, std::vector<ToolButton> buttons) {
  return create_tool_bar(window, tool_bar, icon_size, std::move(buttons), "WWindowToolBarCreate");
}

int window_tool_bar(int window) noexcept {
  // The table is ordered by number, so with several bars in one window the lowest number is
  // returned.
  for (const auto& [id, w] : table())
    if (w.kind == WidgetKind::ToolBar && w.owner == window) return id;
  return 0;
}

bool WToolButtonEnable(int command, bool enabled) {
  // Separators have command 0, and without this test a call with 0 would match them.
  if (command <= 0) return fail(kErrorNoSuchField, "WToolButtonEnable: no tool-bar button of command " + num(command));
  bool found = false;
  for (auto& [id, w] : table()) {
    if (w.kind != WidgetKind::ToolBar) continue;
    for (std::size_t i = 0; i < w.buttons.size(); ++i) {
      ToolButton& b = w.buttons[i];
      if (b.command != command) continue;
      // Set before the comparison, so a button already in the wanted state counts as found but
      // makes no transcript line. The search goes on after a match, as the same command may stand
      // in several bars.
      found = true;
      if (b.enabled == enabled) continue;
      b.enabled = enabled;
      tell(w, WidgetChange::What::Enabled,
           prefix(w) + " button " + num(command) + (enabled ? " enabled" : " disabled"), static_cast<int>(i) + 1);
    }
  }
  if (!found) return fail(kErrorNoSuchField, "WToolButtonEnable: no tool-bar button of command " + num(command));
  last_error() = kErrorNone;
  return true;
}

namespace {

// Gives the first match in order of widget number, so when bars share a command the state of the
// lowest-numbered bar is the one reported.
const ToolButton* tool_button(int command) noexcept {
  for (const auto& [id, w] : table()) {
    if (w.kind != WidgetKind::ToolBar) continue;
    for (const ToolButton& b : w.buttons)
      if (command > 0 && b.command == command) return &b;
  }
  return nullptr;
}

}  // namespace

bool tool_button_exists(int command) noexcept { return tool_button(command) != nullptr; }

bool tool_button_enabled(int command) noexcept {
  const ToolButton* b = tool_button(command);
  return b != nullptr && b->enabled;
}

namespace {

bool create_status_bar(int window, int status_bar, std::vector<int> widths, std::string_view routine) {
  const std::string r(routine);
  // The number of parts is fixed from here on by the number of widths.
  if (widths.empty() || widths.size() > 16)
    return fail(kErrorOutOfRange, r + ": 1 to 16 parts, not " + num(static_cast<int>(widths.size())));
  // The same rule as for tool bars: one status bar to a child window.
  if (window != kMainWindow) {
    if (window < 0) return fail(kErrorOutOfRange, r + ": no window " + num(window));
    if (const int other = window_status_bar(window); other != 0)
      return fail(kErrorOutOfRange, r + ": window " + num(window) + " already has status bar " + num(other));
  }
  Widget* w = create(window, status_bar, WidgetKind::StatusBar, routine);
  if (w == nullptr) return false;
  w->part_widths = std::move(widths);
  // One empty text for each width, so that a part number checked against part_texts is right for
  // part_widths too.
  w->part_texts.assign(w->part_widths.size(), std::string());
  std::string line = prefix(*w);
  if (window != kMainWindow) line += " in window " + num(window);
  line += " " + num(static_cast<int>(w->part_widths.size())) + " parts:";
  for (int p : w->part_widths) line += " " + num(p);
  tell(*w, WidgetChange::What::Created, line);
  return true;
}

}  // namespace

bool WStatusBarCreate(int status_bar, std::vector<int> widths) {
  return create_status_bar(kMainWindow, status_bar, std::move(widths), "WStatusBarCreate");
}

bool WWindowStatusBarCreate(int window, int status_bar, std::vector<int> widths) {
  return create_status_bar(window, status_bar, std::move(widths), "WWindowStatusBarCreate");
}

int window_status_bar(int window) noexcept {
  for (const auto& [id, w] : table())
    if (w.kind == WidgetKind::StatusBar && w.owner == window) return id;
  return 0;
}

bool WStatusBarPutText(int status_bar, int part, std::string_view text) {
  Widget* w = widget_of(status_bar, WidgetKind::StatusBar, "WStatusBarPutText");
  if (w == nullptr) return false;
  if (part < 1 || part > static_cast<int>(w->part_texts.size()))
    return fail(kErrorOutOfRange, "WStatusBarPutText: status bar " + num(status_bar) + " has no part " + num(part));
  w->part_texts[static_cast<std::size_t>(part - 1)] = std::string(text);
  tell(*w, WidgetChange::What::Text, prefix(*w) + " part " + num(part) + " " + quoted(text), part);
  return true;
}

bool WTextCreate(int owner, int field, int capacity) {
  if (capacity < 1) return fail(kErrorOutOfRange, "WTextCreate: a capacity of " + num(capacity));
  Widget* w = create(owner, field, WidgetKind::TextField, "WTextCreate");
  if (w == nullptr) return false;
  w->capacity = capacity;
  // Taking the room at once means that later puts and appends within the capacity need no new
  // memory.
  w->text.reserve(static_cast<std::size_t>(capacity));
  tell(*w, WidgetChange::What::Created, prefix(*w) + " in " + num(owner) + ", capacity " + num(capacity));
  return true;
}

bool WTextPut(int field, std::string_view text) {
  Widget* w = widget_of(field, WidgetKind::TextField, "WTextPut");
  if (w == nullptr) return false;
  // Capacity counts bytes. A longer text is refused whole and the old one stays.
  if (text.size() > static_cast<std::size_t>(w->capacity))
    return fail(kErrorOutOfRange, "WTextPut: " + num(static_cast<int>(text.size())) + " characters for " +
                                      prefix(*w) + " of " + num(w->capacity));
  w->text.assign(text);
  tell(*w, WidgetChange::What::Text, prefix(*w) + " " + num(static_cast<int>(text.size())) + " characters");
  return true;
}

bool WTextAppend(int field, std::string_view text) {
  Widget* w = widget_of(field, WidgetKind::TextField, "WTextAppend");
  if (w == nullptr) return false;
  // With 10 of 12 characters in use, 5 more would make 15 and are refused; no part of them is
  // added.
  if (w->text.size() + text.size() > static_cast<std::size_t>(w->capacity))
    return fail(kErrorOutOfRange, "WTextAppend: " + prefix(*w) + " holds " + num(static_cast<int>(w->text.size())) +
                                      " of " + num(w->capacity) + " characters, " +
                                      num(static_cast<int>(text.size())) + " more do not fit");
  // The old length is where the new text starts, which lets a backend show just the addition. It
  // must be read before the append.
  const std::size_t at = w->text.size();
  w->text.append(text);
  tell(*w, WidgetChange::What::Text, prefix(*w) + " append " + quoted(text), static_cast<int>(at));
  return true;
}

std::optional<std::string> WTextGet(int field) {
  const Widget* w = widget_of(field, WidgetKind::TextField, "WTextGet");
  if (w == nullptr) return std::nullopt;
  return w->text;
}

// ---------------------------------------------------------------------------
// User edits
// ---------------------------------------------------------------------------

std::optional<Message> user_edit(const UserEdit& e) {
  // Applies one action of the user: checks that the widget takes it, changes the model, tells the
  // backend and returns the message for the program. A refused edit sets the error state, changes
  // nothing and gives no message.
  const auto it = table().find(e.widget);
  if (it == table().end()) {
    fail(kErrorNoSuchField, "user edit: no widget " + num(e.widget));
    return std::nullopt;
  }
  Widget& w = it->second;
  auto refuse = [&](std::string_view why) -> std::optional<Message> {
    fail(kErrorOutOfRange, "user edit of " + prefix(w) + ": " + std::string(why));
    return std::nullopt;
  };
  // A disabled widget refuses the user, though the program's own routines can still change it.
  if (!w.enabled) return refuse("disabled");
  // e.value holds one alternative, so at most one of these three pointers is set; each case below
  // tests the pointer it needs and so refuses a value of the wrong type.
  const std::string* text = std::get_if<std::string>(&e.value);
  const int* number = std::get_if<int>(&e.value);
  const bool* check = std::get_if<bool>(&e.value);
  Message m;
  m.type = kMessageFieldChanged;
  m.window = w.owner;
  // Read now, because the focus moves to this widget further down.
  m.previous = focus();
  m.current = w.id;
  m.value = w.id;
  std::string line = "user " + prefix(w);
  WidgetChange::What what = WidgetChange::What::Value;
  switch (w.kind) {
    case WidgetKind::Grid: {
      GridCell* c = cell_of(w, e.column, e.row, "user edit");
      // cell_of has already reported the error, so refuse would report it twice.
      if (c == nullptr) return std::nullopt;
      const GridColumn& col = w.columns[static_cast<std::size_t>(e.column - 1)];
      if (c->read_only) return refuse("the cell is read-only");
      if (col.kind == CellKind::CheckBox && check != nullptr) {
        c->checked = *check;
      } else if (col.kind == CellKind::Option && number != nullptr && *number >= 0 &&
                 *number <= static_cast<int>(col.options.size())) {
        c->option = *number;
      } else if (col.kind != CellKind::CheckBox && col.kind != CellKind::Option && text != nullptr) {
        // The user's text is held to the same length limit as WGridPutCellString. Number columns
        // have no check here, so a half-typed number can be kept.
        if (col.kind == CellKind::Text && col.length > 0 && static_cast<int>(text->size()) > col.length)
          return refuse("more characters than the cell takes");
        c->text = *text;  // typed text, a number or not: a get finds out
      } else {
        return refuse("a value of another kind than the cell's");
      }
      m.cell = pack_cell(e.row, e.column);
      line = "user " + cell_place(w, e.row, e.column) + ": " + cell_text(col, *c);
      what = WidgetChange::What::Cell;
      break;
    }
    case WidgetKind::Tabs: {
      if (number == nullptr || *number < 1 || *number > static_cast<int>(w.pages.size())) return refuse("no page");
      m.type = kMessageTabChanged;
      // For tabs previous is the page left, not a widget, and must be read before the new page is
      // stored.
      m.previous = w.value;
      m.value = *number;
      w.value = *number;
      line += " page " + num(*number);
      break;
    }
    case WidgetKind::Spin:
    case WidgetKind::TrackBar: {
      // A progress bar has a range as well but is refused further down, as the user cannot move
      // it.
      if (number == nullptr || *number < w.minimum || *number > w.maximum) return refuse("a value outside its range");
      w.value = *number;
      line += " value " + num(*number);
      break;
    }
    case WidgetKind::List:
    case WidgetKind::Combo:
    case WidgetKind::Radio: {
      // Unlike WListSelect this refuses 0: a user picks an item but does not clear the choice.
      if (number == nullptr || *number < 1 || *number > static_cast<int>(w.items.size())) return refuse("no item");
      w.value = *number;
      line += " selects " + num(*number);
      break;
    }
    case WidgetKind::Tree: {
      // 0 is refused here too, as no item has that number.
      if (number == nullptr || w.tree_item(*number) == nullptr) return refuse("no item");
      w.value = *number;
      line += " selects " + num(*number);
      break;
    }
    case WidgetKind::TextField: {
      if (text == nullptr || text->size() > static_cast<std::size_t>(w.capacity)) return refuse("no text that fits");
      w.text = *text;
      line += " " + num(static_cast<int>(text->size())) + " characters";
      what = WidgetChange::What::Text;
      break;
    }
    case WidgetKind::ToolBar: {
      // The command is looked for twice so that an unknown button and a greyed one give different
      // errors. When the command stands on two buttons, one enabled button is enough.
      const bool known = number != nullptr && *number > 0 && std::any_of(w.buttons.begin(), w.buttons.end(), [&](const ToolButton& b) {
                           return b.command == *number;
                         });
      if (!known) return refuse("no button of that command");
      if (!std::any_of(w.buttons.begin(), w.buttons.end(),
                       [&](const ToolButton& b) { return b.command == *number && b.enabled; }))
        return refuse("the button is greyed");
      // A click changes nothing in the model, yet the backend is told so that the transcript shows
      // it.
      widget_backend().widget_changed(w, WidgetChange{WidgetChange::What::Value, 0, 0},
                                      "user " + prefix(w) + " click " + num(*number));
      // Returned as a menu message, so the program handles a button and its menu command in one
      // place. Leaving here skips the steps below, so a click does not move the focus.
      Message click = Message::menu(*number);
      click.window = w.owner;  // a child window's bar speaks to its window
      return click;
    }
    case WidgetKind::Progress:
    case WidgetKind::Picture:
    case WidgetKind::StatusBar:
      return refuse("no user edits");
  }
  last_error() = kErrorNone;
  // Turning a tab page sends another message type and leaves the focus where it was.
  if (m.type == kMessageFieldChanged) focus() = w.id;
  // Told last, when the model already holds the new value. For a widget other than a grid the row
  // and column are passed on as they came in the edit.
  widget_backend().widget_changed(w, WidgetChange{what, e.row, e.column}, line);
  return m;
}

}  // namespace platform::ui
