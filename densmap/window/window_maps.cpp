// Binary and MAP-format maps in gdensmap: the three readers of a binary map
// over its bytes (every count checked against the bytes left before it
// sizes anything), the display grid, the MAP-file conversion, the ASCII
// section file and the run of fourier.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <limits>
#include <sstream>

#include "densmap/densmap.h"
#include "densmap/window/densmap_window.h"
#include "foundations/core_bytes.h"
#include "patterns/maps/maps.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "structure_io/structure_io.h"

namespace densmap::window {

namespace {

std::string trim(std::string_view s) { return densmap::detail::trim(s); }

// Returns exactly n characters, padding blanks included, so a caller that needs the bare name
// trims the result. Whether the bytes were there is not reported here: the caller tests r.ok()
// afterwards or has() beforehand.
std::string read_text(tavelox::Byte_Reader& r, std::size_t n) {
  std::string s(n, ' ');
  r.text(std::span<char>(s.data(), s.size()), n);
  return s;
}

// Raises the shared Load_Error flag and shows the message, with the file name added when there is
// one. The readers return nothing, so "return fail(...)" ends them at once and their caller learns
// of the failure from the flag alone.
void fail(std::string_view message, std::string_view file) {
  Program_State().Load_Error = true;
  std::string text(message);
  if (!file.empty()) text += ": " + trim(file);
  Show_Error(text);
}

// Replaces the contents of bytes with the whole file, unchanged because of the binary mode. False
// means that the bytes must not be used; an empty file still gives true, and the header reader
// then refuses it.
bool read_whole_file(const std::string& name, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return false;  // a folder opens, but its first read fails and the stream buffer throws
  }
  return !in.bad();
}

// The limits lie in pairs, minimum then maximum for each axis, so this asks for 0..1 on all three
// within 1e-4. Build_Display_Grid may then copy grid points instead of interpolating.
bool whole_cell(const std::array<float, 6>& l) {
  for (int a = 0; a < 3; ++a)
    if (std::fabs(l[2 * a]) > 1e-4f || std::fabs(l[2 * a + 1] - 1.0f) > 1e-4f) return false;
  return true;
}

// Grid cell of c in 0..1 along an axis of n points: lower index m (1..n),
// upper neighbour (1 after n) and the fraction within the cell.
struct Cell_Pick {
  // Both indices count from 1, as Density_Map_Data().density expects. A t of 0 gives the value at
  // lo, a t of 1 the value at hi.
  int lo, hi;
  float t;
};
// With n = 10, c = 0.25 gives k = 2, so the lower index is 3, the upper 4, and t = (0.25 - 0.2) *
// 10 = 0.5. With c = 1.0 the index stays at 10, t becomes 1 and the upper neighbour wraps to 1,
// which is the value at 0.
Cell_Pick pick_cell(float c, int n) noexcept {
  const float fn = static_cast<float>(n);
  // The cell with (m-1)/n <= c <= m/n (a point on a grid plane takes that plane's value),
  // clamped before it becomes an int: limits read from a file may lie far outside the cell.
  const float k = std::floor(c * fn);
  // The negated comparison also sends a NaN to cell 1, and the test against fn comes before the
  // cast, since converting a float outside the range of int is undefined.
  const int m = !(k >= 0.0f) ? 1 : k >= fn ? n : static_cast<int>(k) + 1;
  float t = std::clamp((c - static_cast<float>(m - 1) / fn) * fn, 0.0f, 1.0f);
  // Rounding in c * fn can leave a tiny fraction on a point that lies on a grid plane; dropping it
  // returns that plane's value unmixed.
  if (t <= 1e-4f) t = 0.0f;
  const int hi = m + 1 > n ? 1 : m + 1;
  return {m, hi, t};
}

// The map repeats with the cell: any fraction taken into 0..1, so limits
// such as 1.5..2.5 or -1.5..-0.5 show the same density as 0.5..1.5. An exact
// 1.0 stays 1.0, the closing layer of 0..1 limits.
float into_cell(float c) noexcept {
  // An infinity or NaN has no place in the cell, and floor would carry it on into the fraction, so
  // it is read as 0.
  if (!std::isfinite(c)) return 0.0f;
  // This test has to come before the floor, which would turn 1.0 into 0. Only values next to 1 are
  // kept: 2.0 goes on and becomes 0.
  if (std::fabs(c - 1.0f) <= 1e-4f) return 1.0f;
  // Subtracting the floor works for negative values too: -0.25 has floor -1 and gives 0.75.
  const float f = c - std::floor(c);
  // On a cell face (either side of it): the plane of index 1.
  if (f <= 1e-4f || f >= 1.0f - 1e-4f) return 0.0f;
  return f;
}

}  // namespace

std::string Binary_Name_Of(std::string_view file_name) { return densmap::Job_Code_Of(file_name) + ".bin"; }

// Fills the map data from the start of the file up to the mean and sigma, and leaves pos on the
// first density value. On a failure the fields read so far stay changed and pos may stand anywhere
// before that point, so the caller must test Load_Error before it uses either.
void Read_Map_Header(std::span<const std::uint8_t> bytes, std::size_t& pos) {
  Density_Map_Data_Type& m = Density_Map_Data();
  const std::string file = m.Binary_File;  // the file read, not the name stored in it
  tavelox::Byte_Reader r(bytes, pos);
  m.Map_Title = read_text(r, 80);
  if (!r.ok()) return fail("Error reading the binary file...(Title)", file);
  m.Program_Version = read_text(r, 5);
  if (!r.ok()) return fail("Version of Fourier-Gdensmap NOT FOUND in the binary file", file);
  // The cell, symmetry and atom readers take and advance pos themselves, so the position goes from
  // reader r to pos, through the three calls, and into a new reader s.
  pos = r.position();
  bool ok = false;
  tavelox::cell::Read_Cell_Binary(m.Cell, bytes, pos, ok);
  if (!ok) return fail("Error reading the binary file...(Cell...)", file);
  tavelox::symmetry::Read_SpaceGroup_Binary(m.Space_Group, bytes, pos, ok);
  if (!ok) return fail("Error reading the binary file...(Symmetry...)", file);
  tavelox::atoms::Read_Atom_List_Binary(m.Atoms, bytes, pos, ok);
  if (!ok) return fail("Error reading the binary file...(Number of Atoms ...)", file);
  tavelox::Byte_Reader s(bytes, pos);
  // 652 bytes are four names of 150, ten integers and three floats: 600 + 40 + 12. One test covers
  // the whole block, so the reads below need none of their own.
  if (!s.has(652)) return fail("Error reading the binary file...(Files...)", file);
  m.Input_File = trim(read_text(s, 150));
  m.Binary_File = trim(read_text(s, 150));
  m.Reflection_File = trim(read_text(s, 150));
  m.Atoms_File = trim(read_text(s, 150));
  // The order of this list is the order in the file, and Convert_Map_File writes the same ten in
  // the same order; a change in one place needs the same change in the other.
  for (int* c : {&m.Col_H, &m.Col_K, &m.Col_L, &m.Col_Fo, &m.Col_Fc, &m.Col_Sigma, &m.Col_Phase, &m.Col_A, &m.Col_B,
                 &m.List_Mode})
    *c = s.i32();
  m.Dist_Min = s.f32();
  m.Dist_Max = s.f32();
  m.Dist_Extra = s.f32();
  // Seven values of four bytes.
  if (!s.has(28)) return fail("Error reading the binary file...(Variables...)", file);
  m.F000 = s.f32();
  m.Scale = s.f32();
  m.Fourier_Type = s.i32();
  m.S_Min = s.f32();
  m.S_Max = s.f32();
  m.Sigma_Cut = s.f32();
  m.Peak_Count = s.i32();
  // Three grid sizes, the minimum and maximum, six limits and three steps: 14 values of four
  // bytes.
  if (!s.has(56)) return fail("Error reading the binary file...(Grid size of FFT...)", file);
  // The sizes stay in a local until they have passed the checks, so Map_Grid never takes a refused
  // size from this reader.
  Vec3<int> grid{};
  for (int a = 0; a < 3; ++a) grid[a] = s.i32();
  m.Map_Min = s.f32();
  m.Map_Max = s.f32();
  for (float& v : m.Map_Limits) v = s.f32();
  for (int a = 0; a < 3; ++a) m.Map_Steps[a] = s.f32();
  // The grid sizes two arrays: each axis positive and bounded, the product
  // within the largest map fourier writes (no overflow in nx*ny*nz).
  std::int64_t points = 1;
  for (int a = 0; a < 3; ++a) {
    if (grid[a] <= 0 || grid[a] > densmap::kMaxGridAxis) return fail("Error reading the binary file...(Grid size of FFT...)", file);
    // Both factors are already bounded here: points passed the limit in the previous round and
    // grid[a] has just passed its own. Testing after each factor keeps the 64-bit product small.
    points *= grid[a];
    if (points > densmap::kMaxGridPoints) return fail("Error reading the binary file...(Grid size of FFT...)", file);
  }
  m.Map_Grid = grid;
  if (!s.has(8)) {
    Program_State().Load_Error = true;
    return;
  }
  m.Map_Mean = s.f32();
  m.Map_Sigma = s.f32();
  pos = s.position();
}

// Sizes both arrays from Map_Grid: n points for the density and one more point per axis for the
// display grid. A 4 x 4 x 4 map takes 64 and 125 values. It runs after the header has been read
// and before Read_Map_Density, which insists on the exact size.
void Allocate_Map_Arrays() {
  Density_Map_Data_Type& m = Density_Map_Data();
  const auto& g = m.Map_Grid;
  if (g[0] <= 0 || g[1] <= 0 || g[2] <= 0) {
    Program_State().Load_Error = true;
    return;
  }
  // Each factor is widened before the product is taken, so the multiplication is not done in int.
  const std::size_t n = static_cast<std::size_t>(g[0]) * static_cast<std::size_t>(g[1]) * static_cast<std::size_t>(g[2]);
  const std::size_t e =
      static_cast<std::size_t>(g[0] + 1) * static_cast<std::size_t>(g[1] + 1) * static_cast<std::size_t>(g[2] + 1);
  try {
    m.Density.assign(n, 0.0f);
    m.Extended_Map.assign(e, 0.0f);
  } catch (const std::bad_alloc&) {
    // If the second array does not fit, the first is already filled; both are emptied so that no
    // half-allocated map is left behind.
    m.Density.clear();
    m.Extended_Map.clear();
    Program_State().Load_Error = true;
  }
}

// Expects pos at the first density value and Density already sized by Allocate_Map_Arrays. The
// values are read straight into the array, in file order, and the display grid is rebuilt from
// them at once.
void Read_Map_Density(std::span<const std::uint8_t> bytes, std::size_t& pos) {
  Density_Map_Data_Type& m = Density_Map_Data();
  const std::size_t n = static_cast<std::size_t>(m.Map_Grid[0]) * static_cast<std::size_t>(m.Map_Grid[1]) *
                        static_cast<std::size_t>(m.Map_Grid[2]);
  tavelox::Byte_Reader r(bytes, pos);
  // The bytes left are divided by 4 rather than n multiplied by 4, so the comparison cannot
  // overflow.
  if (n == 0 || m.Density.size() != n || r.remaining() / 4 < n)
    return fail("Error reading the binary file...(Density Map...)", m.Binary_File);
  for (std::size_t i = 0; i < n; ++i) m.Density[i] = r.f32();
  pos = r.position();
  Build_Display_Grid();
}

// A Peak_Count of zero or less means that no list follows the density, which is no error.
// Otherwise pos must stand just after the last density value.
void Read_Map_Peaks(std::span<const std::uint8_t> bytes, std::size_t& pos) {
  Density_Map_Data_Type& m = Density_Map_Data();
  if (m.Peak_Count <= 0) return;
  bool ok = false;
  // The peaks go into a list of their own first, so a damaged one leaves the atoms from the header
  // in place. A good one replaces them.
  tavelox::atoms::Atom_List_Type peaks;
  tavelox::atoms::Read_Atom_List_Binary(peaks, bytes, pos, ok);
  if (!ok) return fail("Error reading the binary file...( Peaks data...)", m.Binary_File);
  m.Atoms = std::move(peaks);
}

// Fills Extended_Map, which has one point more than the grid on each axis, from Density,
// Map_Limits and Map_Steps. Whole-cell limits copy the points and repeat the first layer as the
// last; other limits interpolate between the eight grid points around each display point.
void Build_Display_Grid() {
  Density_Map_Data_Type& m = Density_Map_Data();
  const int nx = m.Map_Grid[0], ny = m.Map_Grid[1], nz = m.Map_Grid[2];
  const std::size_t ex = static_cast<std::size_t>(nx) + 1, ey = static_cast<std::size_t>(ny) + 1;
  const std::size_t total = ex * ey * (static_cast<std::size_t>(nz) + 1);
  // The sizes above were computed from unchecked values, so nothing may be allocated or indexed
  // before this test. Leaving here keeps the old display grid.
  if (nx <= 0 || ny <= 0 || nz <= 0 || m.Density.size() < static_cast<std::size_t>(nx) * ny * nz) return;
  m.Extended_Map.resize(total);
  if (whole_cell(m.Map_Limits)) {
    // The extra layer takes the value of index 1, as the map repeats: with nx = 4, i = 5 reads
    // density 1. The x index runs fastest in the target array.
    for (int k = 1; k <= nz + 1; ++k)
      for (int j = 1; j <= ny + 1; ++j)
        for (int i = 1; i <= nx + 1; ++i)
          m.Extended_Map[static_cast<std::size_t>(i - 1) + ex * (static_cast<std::size_t>(j - 1) + ey * (k - 1))] =
              m.density(i > nx ? 1 : i, j > ny ? 1 : j, k > nz ? 1 : k);
  } else {
    // The picks of each axis once, then the corners per point.
    std::vector<Cell_Pick> px(ex), py(ey), pz(static_cast<std::size_t>(nz) + 1);
    // The position is found as start plus i steps, not by adding up steps, so rounding does not
    // build up along the axis. With start 0.5, step 0.25 and n = 4, point i = 3 lies at 1.25, is
    // folded to 0.25 and picks index 2 with fraction 0.
    auto picks = [&](std::vector<Cell_Pick>& p, float start, float step, int n) {
      for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = pick_cell(into_cell(start + static_cast<float>(i) * step), n);
    };
    picks(px, m.Map_Limits[0], m.Map_Steps[0], nx);
    picks(py, m.Map_Limits[2], m.Map_Steps[1], ny);
    picks(pz, m.Map_Limits[4], m.Map_Steps[2], nz);
    // The loops run z, y, x from the outside in, the same order as the index formula of the
    // whole-cell branch, so a plain counter is enough.
    std::size_t idx = 0;
    for (const Cell_Pick& z : pz)
      for (const Cell_Pick& y : py)
        for (const Cell_Pick& x : px) {
          // Four mixes along x, named by their y and z corners, then two along y and one along z.
          // The two weights of each mix add up to 1, so a constant map stays constant.
          const float c00 = m.density(x.lo, y.lo, z.lo) * (1 - x.t) + m.density(x.hi, y.lo, z.lo) * x.t;
          const float c10 = m.density(x.lo, y.hi, z.lo) * (1 - x.t) + m.density(x.hi, y.hi, z.lo) * x.t;
          const float c01 = m.density(x.lo, y.lo, z.hi) * (1 - x.t) + m.density(x.hi, y.lo, z.hi) * x.t;
          const float c11 = m.density(x.lo, y.hi, z.hi) * (1 - x.t) + m.density(x.hi, y.hi, z.hi) * x.t;
          const float c0 = c00 * (1 - y.t) + c10 * y.t, c1 = c01 * (1 - y.t) + c11 * y.t;
          m.Extended_Map[idx++] = c0 * (1 - z.t) + c1 * z.t;
        }
  }
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  for (float v : m.Extended_Map) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // These replace the values from the header: they describe the displayed part of the map, which
  // may miss the extremes of the cell.
  m.Map_Min = lo;
  m.Map_Max = hi;
  Map_Display_State_Type& d = Map_Display_State();
  const auto& ang = m.Cell.Cell_Angles;
  // The angles are taken in the order 2, 0, 1 to match the section planes xy, yz and zx of view
  // axes 1, 2 and 3. A flag is only raised here; this function never lowers one.
  if (std::fabs(ang[2] - 90.0f) > 1e-4f) d.Oblique[0] = 1;
  if (std::fabs(ang[0] - 90.0f) > 1e-4f) d.Oblique[1] = 1;
  if (std::fabs(ang[1] - 90.0f) > 1e-4f) d.Oblique[2] = 1;
}

// Tests only that the file can be opened. Nothing is read, and the stream closes on return.
void Open_Ascii_Input() {
  const std::string name = trim(Density_Map_Data().Ascii_File);
  std::ifstream in(name, std::ios::binary);
  if (name.empty() || !in) fail("Opening the Ascii File", name);
}

// Brings a map from any input kind to one binary file, then reads that file in a fixed order:
// header, allocation, density, peaks. Each step relies on the one before, so Load_Error is tested
// between them.
void Load_Density_Map() {
  Program_State_Type& p = Program_State();
  Density_Map_Data_Type& m = Density_Map_Data();
  // Cleared before anything runs, since Run_Fourier returns at once when the flag is still up from
  // an earlier load.
  p.Load_Error = false;
  // The header read next replaces the grid: a map held before goes now, so
  // that a file that fails leaves no arrays of another grid to be drawn.
  m.Density.clear();
  m.Extended_Map.clear();
  bool peaks = true;
  switch (p.Input_Kind) {
    case 0:
      Run_Fourier();
      if (p.Load_Error) return;
      m.Binary_File = Binary_Name_Of(m.Input_File);
      break;
    case 2:
      m.Binary_File = Binary_Name_Of(m.Ascii_File);
      Open_Ascii_Input();
      if (p.Load_Error) return;
      break;
    case 3:
      // The binary name has to be set before the conversion, which writes its output to
      // m.Binary_File.
      m.Binary_File = Binary_Name_Of(m.Ascii_File);
      Convert_Map_File();
      if (p.Load_Error) return;
      // The converter writes a peak count of 0 and no peak list after the density.
      peaks = false;
      break;
    default:
      break;
  }
  const std::string name = trim(m.Binary_File);
  std::vector<std::uint8_t> bytes;
  if (name.empty() || !read_whole_file(name, bytes)) return fail("Error opening the binary file", name);
  // Comes before the header and density are read, because Build_Display_Grid raises the Oblique
  // flags of this same state.
  Reset_Display_State();
  std::size_t pos = 0;
  Read_Map_Header(bytes, pos);
  if (p.Load_Error) return;
  m.Binary_File = name;  // the name the map was read from, not the one stored inside it
  // The grid sizes nothing before the file is known to hold its density.
  const std::size_t points = static_cast<std::size_t>(m.Map_Grid[0]) * static_cast<std::size_t>(m.Map_Grid[1]) *
                             static_cast<std::size_t>(m.Map_Grid[2]);
  // The header alone could announce a huge grid in a short file. Four bytes per point must be
  // left, or the load ends before any memory is taken.
  if (pos > bytes.size() || (bytes.size() - pos) / 4 < points)
    return fail("Error reading the binary file...(Density Map...)", name);
  Allocate_Map_Arrays();
  if (p.Load_Error) return;
  Read_Map_Density(bytes, pos);
  if (p.Load_Error) return;
  if (peaks) Read_Map_Peaks(bytes, pos);
}

// ---------------------------------------------------------------------------
// MAP files and the ASCII section file
// ---------------------------------------------------------------------------

void Convert_Map_File() {
  // Reads the MAP file twice, once through the structure reader for cell, symmetry and atoms and
  // once here for title, grid and values, and writes the result in the layout that Read_Map_Header
  // and Read_Map_Density take. The density itself is not kept: the loader reads it back from the
  // binary file.
  Program_State_Type& p = Program_State();
  Density_Map_Data_Type& m = Density_Map_Data();
  p.Load_Error = false;
  const std::string file = trim(m.Ascii_File);
  tavelox::structure_io::Read_Structure_File(file, m.Cell, m.Space_Group, m.Atoms, "TVL");
  if (tavelox::structure_io::FileFormats_Error)
    return fail(std::string(tavelox::structure_io::FileFormats_Error_Text.trimmed()), file);
  std::ifstream in(file);
  if (!in) return fail("Opening the Ascii File", file);
  std::string line;
  long long line_no = 0;
  // Every line is fetched through this, so line_no stays right for the messages. The trailing
  // carriage return of a Windows file is dropped, as it would otherwise stick to the last value.
  auto next = [&]() -> bool {
    if (!std::getline(in, line)) return false;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  // Builds the file name and line number into the message itself and passes an empty file, so that
  // fail does not add the name a second time.
  auto where = [&](std::string_view message) {
    fail(std::string(message) + " in file " + file + ", line " + std::to_string(line_no), "");
  };
  if (!next()) return where("Opening the Ascii File in MAP format (no title)");
  // The first line is passed over; the second one gives the title, cut to the 80 characters its
  // field holds in the binary file.
  if (!next()) return where("Opening the Ascii File in MAP format (no title)");
  m.Map_Title = line.substr(0, std::min<std::size_t>(80, line.size()));
  bool grid_found = false;
  while (next()) {
    const std::string t = trim(line.substr(0, std::min<std::size_t>(80, line.size())));
    if (t.compare(0, 4, "GRID") == 0) {
      grid_found = true;
      break;
    }
  }
  if (!grid_found) return where("End of file before the GRID line of the MAP file");
  // The keyword is cut off and nine integers must follow, though only the first three, the grid
  // sizes, are used. They are read as long long so that the range check sees the number before it
  // is narrowed to int.
  std::istringstream grid_words(trim(line).substr(4));
  std::array<long long, 9> g{};
  for (long long& v : g)
    if (!(grid_words >> v)) return where("Opening the Ascii File in MAP format (Grid Dimensions)");
  m.Fourier_Type = 1;
  m.F000 = 0.0f;
  m.Scale = 1.0f;
  std::int64_t points = 1;
  for (int a = 0; a < 3; ++a) {
    if (g[static_cast<std::size_t>(a)] <= 0 || g[static_cast<std::size_t>(a)] > densmap::kMaxGridAxis)
      return where("Opening the Ascii File in MAP format (Grid Dimensions)");
    points *= g[static_cast<std::size_t>(a)];
    if (points > densmap::kMaxGridPoints) return where("Opening the Ascii File in MAP format (Grid Dimensions)");
    m.Map_Grid[a] = static_cast<int>(g[static_cast<std::size_t>(a)]);
  }
  if (!next() || line.compare(0, 11, "DENSITY_MAP") != 0) return where("Keyword DENSITY_MAP not provided!");
  // The values count against the bytes left before the array is sized: each takes two characters at least.
  const auto here = in.tellg();
  in.seekg(0, std::ios::end);
  const auto left = in.tellg() - here;
  in.seekg(here);
  // Half the bytes plus one is the most values the text can hold, as the last needs no separator:
  // "1 2 3" has 5 bytes and 5 / 2 + 1 = 3.
  if (left < 0 || static_cast<std::int64_t>(left) / 2 + 1 < points)
    return where("Error reading the Ascii File in MAP format (data)");
  std::vector<float> work(static_cast<std::size_t>(points), 0.0f);
  std::size_t got = 0;
  while (got < work.size() && next()) {
    std::string text = line;
    // Commas count as blanks, so "1.0,2.0" gives two values.
    std::replace(text.begin(), text.end(), ',', ' ');
    const char* c = text.c_str();
    // A line may hold any number of values. Reading stops as soon as the grid is full, and what
    // follows on the line is ignored.
    while (got < work.size()) {
      while (*c == ' ' || *c == '\t') ++c;
      if (*c == '\0') break;
      char* end = nullptr;
      const float v = std::strtof(c, &end);
      // A value ends at a blank or the line's end: "1.2.3" or "1-2" is one
      // damaged value, not two that would shift the rest of the grid.
      const bool whole = end != c && (*end == '\0' || *end == ' ' || *end == '\t');
      // strtof accepts "nan" and "inf" and returns an infinity on overflow; one such value would
      // spoil the statistics of the whole map.
      if (!whole || !std::isfinite(v)) return where("Error reading the Ascii File in MAP format (data)");
      work[got++] = v;
      c = end;
    }
  }
  if (got < work.size()) return where("Error reading the Ascii File in MAP format (data)");
  const tavelox::maps::Map_View view{std::span<const float>(work), m.Map_Grid[0], m.Map_Grid[1], m.Map_Grid[2]};
  tavelox::maps::Calc_Rho_Statistics(view, m.Map_Max, m.Map_Min, m.Map_Mean, m.Map_Sigma);
  // The map covers the full cell, so once it is loaded Build_Display_Grid takes the copying
  // branch. A grid of 50 points gives a step of 0.02.
  m.Map_Limits = {0, 1, 0, 1, 0, 1};
  for (int a = 0; a < 3; ++a) m.Map_Steps[a] = 1.0f / static_cast<float>(m.Map_Grid[a]);
  // The binary layout of fourier's writer, sections 1 to 10.
  std::vector<std::uint8_t> out;
  out.reserve(4096 + 4 * work.size());
  // The writer and the three Write_..._Binary calls fill the same vector, so the order of the
  // statements is the order of the bytes. It must follow Read_Map_Header field by field, widths
  // included.
  tavelox::Byte_Writer w(out);
  w.text(m.Map_Title, 80);
  w.text("04.06", 5);
  tavelox::cell::Write_Cell_Binary(m.Cell, out);
  tavelox::symmetry::Write_SpaceGroup_Binary(m.Space_Group, out);
  tavelox::atoms::Write_Atom_List_Binary(m.Atoms, out);
  w.text("", 150);
  w.text(trim(m.Binary_File), 150);
  w.text("", 150);
  w.text(trim(m.Atoms_File), 150);
  for (int c : {m.Col_H, m.Col_K, m.Col_L, m.Col_Fo, m.Col_Fc, m.Col_Sigma, m.Col_Phase, m.Col_A, m.Col_B, m.List_Mode})
    w.i32(c);
  for (float v : {m.Dist_Min, m.Dist_Max, m.Dist_Extra}) w.f32(v);
  w.f32(m.F000);
  w.f32(m.Scale);
  w.i32(m.Fourier_Type);
  w.f32(m.S_Min);
  w.f32(m.S_Max);
  w.f32(m.Sigma_Cut);
  // The peak count: 0 makes Read_Map_Peaks return without looking for a list.
  w.i32(0);
  for (int a = 0; a < 3; ++a) w.i32(m.Map_Grid[a]);
  w.f32(m.Map_Min);
  w.f32(m.Map_Max);
  for (float v : m.Map_Limits) w.f32(v);
  for (int a = 0; a < 3; ++a) w.f32(m.Map_Steps[a]);
  w.f32(m.Map_Mean);
  w.f32(m.Map_Sigma);
  for (float v : work) w.f32(v);
  if (!platform::os::write_file_whole(trim(m.Binary_File), {reinterpret_cast<const char*>(out.data()), out.size()}))
    fail("Opening the Binary File", m.Binary_File);
}

// Writes the title, the cell and one line per point of the section now shown, taken from the
// display grid. The text is built in full before the file is written; without a display grid only
// the first two lines are written.
void Write_Section_Ascii() {
  const Density_Map_Data_Type& m = Density_Map_Data();
  const Map_Display_State_Type& d = Map_Display_State();
  const int nx = m.Map_Grid[0], ny = m.Map_Grid[1], nz = m.Map_Grid[2];
  std::string text;
  std::string title = m.Map_Title.substr(0, std::min<std::size_t>(80, m.Map_Title.size()));
  title.resize(80, ' ');
  text += title + "\n";
  char buf[128];
  text += "CELL ";
  for (int a = 0; a < 3; ++a) {
    std::snprintf(buf, sizeof buf, "%12.5f", static_cast<double>(m.Cell.Cell_Lengths[a]));
    text += buf;
  }
  for (int a = 0; a < 3; ++a) {
    std::snprintf(buf, sizeof buf, "%12.5f", static_cast<double>(m.Cell.Cell_Angles[a]));
    text += buf;
  }
  text += "\n";
  // p and q count from 1, so the first point lies exactly at Sect_Umin and Sect_Vmin. Each line
  // holds the two section coordinates and the density.
  auto point = [&](int p, int q, float value) {
    const double u = d.Sect_Umin + (p - 1) * static_cast<double>(d.Sect_Ustep);
    const double v = d.Sect_Vmin + (q - 1) * static_cast<double>(d.Sect_Vstep);
    std::snprintf(buf, sizeof buf, "%10.4f%10.4f   %15.3f\n", u, v, static_cast<double>(value));
    text += buf;
  };
  if (!m.Extended_Map.empty()) {
    // The pairs go round in a cycle, x y, then y z, then z x, and the layer index fixes the third
    // axis. The first of the pair varies slowest, and both run to n + 1 to include the closing
    // layer.
    if (d.View_Axis == 1) {
      for (int i = 1; i <= nx + 1; ++i)
        for (int j = 1; j <= ny + 1; ++j) point(i, j, m.extended(i, j, d.Layer_Z));
    } else if (d.View_Axis == 2) {
      for (int j = 1; j <= ny + 1; ++j)
        for (int k = 1; k <= nz + 1; ++k) point(j, k, m.extended(d.Layer_X, j, k));
    } else if (d.View_Axis == 3) {
      for (int k = 1; k <= nz + 1; ++k)
        for (int i = 1; i <= nx + 1; ++i) point(k, i, m.extended(i, d.Layer_Y, k));
    }
  }
  if (!platform::os::write_file_whole(trim(m.Ascii_File), text)) fail("Opening the Ascii File", m.Ascii_File);
}

// ---------------------------------------------------------------------------
// Running fourier
// ---------------------------------------------------------------------------

namespace {
// Empty when the file does not exist or its time cannot be read. The error code form is used so
// that a missing map, normal before a first run, does not throw.
std::optional<std::filesystem::file_time_type> write_time(const std::string& name) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(name, ec);
  if (ec) return std::nullopt;
  return t;
}
// The listing's verdict: its last "Fourier Program finished ..." line (the
// closing banner follows it) says "finished OK".
bool listing_finished_ok(const std::string& name) {
  std::ifstream in(name);
  std::string line, verdict;
  while (std::getline(in, line)) {
    const std::string t = trim(line);
    // Each matching line overwrites the one before, so the last one decides. A listing that is
    // missing or has no such line leaves the verdict empty, which counts as not finished.
    if (t.rfind("Fourier Program finished", 0) == 0) verdict = t;
  }
  return verdict == "Fourier Program finished OK";
}
}  // namespace

void Run_Fourier() { Run_Fourier(densmap::Job_Code_Of(trim(Density_Map_Data().Input_File)) + ".bin"); }

// Runs the program on the input file, waits for it and accepts the run only if three things agree:
// exit status 0, a listing that says it finished, and a new map. An empty map name drops the last
// condition.
void Run_Fourier(const std::string& map) {
  Program_State_Type& p = Program_State();
  Density_Map_Data_Type& m = Density_Map_Data();
  p.Run_Done = false;
  // A cancelled input or an earlier error means no run and no message; Run_Done stays false.
  if (p.Input_Cancelled || p.Load_Error) return;
  const std::string input = trim(m.Input_File);
  const std::string listing = densmap::Job_Code_Of(input) + ".fout";
  // Has to be taken before the program starts, as it is the only way to tell a rewritten map from
  // an old one of the same name.
  const auto before = map.empty() ? std::nullopt : write_time(map);
  const auto start = std::filesystem::file_time_type::clock::now();
  Show_Info("Fourier Program is running...");
  const std::vector<std::string> argv{p.Fourier_Program, input};
  platform::os::StartOptions options;
  options.hidden = true;
  // The exit status, the listing and the time of the map mean something only once the program has
  // ended.
  options.wait = platform::os::Wait::ForExit;
  const platform::os::StartResult result = platform::os::start_program_with_options(argv, options);
  if (!result.started) {
    p.Load_Error = true;
    Show_Error("Error executing Fourier Calculations");
    return;
  }
  const bool finished = listing_finished_ok(listing);
  const auto after = map.empty() ? std::nullopt : write_time(map);
  // An existing map must have become strictly newer. A map that was not there before must be no
  // older than the start, less two seconds for file systems that store times coarsely.
  const bool fresh =
      map.empty() ||
      (after.has_value() && (before.has_value() ? *after > *before : *after >= start - std::chrono::seconds(2)));
  if (result.exit_status != 0 || !finished || !fresh) {
    p.Load_Error = true;
    // One reason is shown, the first that applies: the exit status, then the listing, then the
    // map.
    std::string why = "exit status " + std::to_string(result.exit_status);
    if (result.exit_status == 0 && !finished)
      why = "the listing does not say \"finished OK\"";
    else if (result.exit_status == 0)
      why = "no new binary map " + map;
    Show_Error("Error executing Fourier Calculations (" + why + "); see the listing " + listing);
    return;
  }
  p.Run_Done = true;
  p.Input_Modified = false;
  p.Input_Cancelled = false;
  Show_Info("File: " + input);
}

}  // namespace densmap::window
