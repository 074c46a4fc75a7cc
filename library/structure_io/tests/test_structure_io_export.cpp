// Grid and model writers: the .vts file against a committed grid checked once
// with python3-vtk9's reader, the .pgrid/.ggrid header field by field, grids
// with an empty extent, sections, refusals of grids too large for the 4-byte
// fields, the error state of failed opens and writes, and PDB models whose
// atom counts equal python3-gemmi's expansion to the unit cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/core_bytes.h"
#include "structure_io/structure_io.h"
#include "structure_io/tests/test_structure_io_support.h"
#include "testing/test_support_file_size_limit.h"

namespace tavelox::structure_io {
namespace {

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<float> ramp(std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = 0.5f * static_cast<float>(k) - 1.25f;
  return v;
}

Cell_Type triclinic() { return test::cell_of(4.0f, 5.0f, 6.0f, 80.0f, 95.0f, 105.0f); }

TEST(GridVts, SmallGridReproducesTheCheckedFile) {
  const auto values = ramp(4 * 3 * 2);
  const std::string base = test::scratch("small_grid");
  Write_Grid_VTS(Grid_View<float>::contiguous(values, 4, 3, 2), triclinic(), 0.0f, 1.0f, -0.25f, 0.5f, 0.1f, 0.6f,
                 base + "   ");
  ASSERT_FALSE(Export_Error) << Export_Error_Text.trimmed();
  EXPECT_EQ(read_bytes(base + ".vts"), read_bytes(test::data_path("small_grid.vts")));
}

std::string vts_head(const std::vector<std::uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  const std::string end = "<AppendedData encoding=\"raw\">\n";
  return text.substr(0, text.find(end) + end.size());
}

TEST(GridVts, HeaderOffsetsAndEmptyExtent) {
  const std::vector<float> values(64 * 64 * 64, 1.0f);
  const std::string base = test::scratch("grid64");
  Write_Grid_VTS(Grid_View<float>::contiguous(values, 64, 64, 64), triclinic(), 0, 1, 0, 1, 0, 1, base);
  ASSERT_FALSE(Export_Error);
  const auto bytes = read_bytes(base + ".vts");
  EXPECT_EQ(vts_head(bytes), R"(<?xml version="1.0"?>
<VTKFile byte_order="LittleEndian" version="0.1" type="StructuredGrid">
<StructuredGrid WholeExtent="0 63 0 63 0 63">
<Piece Extent="0 63 0 63 0 63">
<Points>
<DataArray NumberOfComponents="3" offset="0" type="Float32" Name="points" format="appended"/>
</Points>
<PointData scalars="density">
<DataArray NumberOfComponents="1" offset="3145732" type="Float32" Name="density" format="appended"/>
</PointData>
</Piece>
</StructuredGrid>
<AppendedData encoding="raw">
)");
  const std::size_t head = vts_head(bytes).size() + 1;
  EXPECT_EQ(bytes.size(), head + 4 + 12 * 262144 + 4 + 4 * 262144 + 28);

  const std::string empty = test::scratch("grid_empty");
  Write_Grid_VTS(Grid_View<float>::contiguous(values, 3, 0, 2), triclinic(), 0, 1, 0, 1, 0, 1, empty);
  ASSERT_FALSE(Export_Error);
  const auto e = read_bytes(empty + ".vts");
  const std::string text(e.begin(), e.end());
  EXPECT_NE(text.find("WholeExtent=\"0 2 0 -1 0 1\""), std::string::npos);
  EXPECT_NE(text.find("offset=\"4\""), std::string::npos);
  EXPECT_EQ(text.substr(vts_head(e).size()), std::string("_\0\0\0\0\0\0\0\0\n</AppendedData>\n</VTKFile>\n", 37));
}

TEST(GridVts, PointsStepByAnNthOfTheBox) {
  // Cubic cell of 2 A: the points are 2 * (k / n) along each axis.
  const std::vector<float> values(4 * 2 * 1, 0.0f);
  const std::string base = test::scratch("grid_steps");
  Write_Grid_VTS(Grid_View<float>::contiguous(values, 4, 2, 1), test::cell_of(2, 2, 2, 90, 90, 90), 0, 1, 0, 1, 0.5f, 1,
                 base);
  const auto bytes = read_bytes(base + ".vts");
  Byte_Reader r(bytes, vts_head(bytes).size() + 1);
  EXPECT_EQ(r.i32(), 96);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(r.f32(), 0.5f * static_cast<float>(i));
      EXPECT_NEAR(r.f32(), static_cast<float>(j), 1e-6f);
      EXPECT_NEAR(r.f32(), 1.0f, 1e-6f);
    }
  EXPECT_EQ(r.i32(), 32);
}

struct StreamHeader {
  std::int32_t three, zeros[3];
  std::string title;
  std::int32_t kind, zero, one, three2, n[3], total;
  float cell[6];
};

StreamHeader header_of(const std::vector<std::uint8_t>& bytes) {
  Byte_Reader r(bytes);
  StreamHeader h{};
  h.three = r.i32();
  for (auto& z : h.zeros) z = r.i32();
  h.title.assign(bytes.begin() + 16, bytes.begin() + 96);
  std::array<char, 80> skip{};
  r.text(skip, 80);
  h.kind = r.i32();
  h.zero = r.i32();
  h.one = r.i32();
  h.three2 = r.i32();
  for (auto& v : h.n) v = r.i32();
  h.total = r.i32();
  for (auto& c : h.cell) c = r.f32();
  EXPECT_EQ(r.position(), 152u);
  return h;
}

TEST(GridStream, HeaderFieldsAtTheirOffsets) {
  const auto values = ramp(3 * 2 * 2);
  struct Case {
    const char* kind;
    const char* ext;
    int flag;
  };
  for (const Case c : {Case{"P", ".pgrid", 1}, Case{"p ", ".pgrid", 1}, Case{"PG", ".ggrid", 0}, Case{"g", ".ggrid", 0},
                       Case{" ", ".ggrid", 0}}) {
    SCOPED_TRACE(c.kind);
    const std::string base = test::scratch(std::string("stream_") + (c.flag ? "p" : "g"));
    std::filesystem::remove(base + c.ext);
    Write_Grid_Stream_sp(Grid_View<float>::contiguous(values, 3, 2, 2), triclinic(), "Bond Valence Map", base, c.kind);
    ASSERT_FALSE(Export_Error) << Export_Error_Text.trimmed();
    const auto bytes = read_bytes(base + c.ext);
    ASSERT_EQ(bytes.size(), 152u + 4u * 12u);
    const StreamHeader h = header_of(bytes);
    EXPECT_EQ(h.three, 3);
    EXPECT_EQ(h.zeros[0] | h.zeros[1] | h.zeros[2], 0);
    EXPECT_EQ(h.title, "Bond Valence Map" + std::string(63, ' ') + "\n");
    EXPECT_EQ(h.kind, c.flag);
    EXPECT_EQ(h.zero, 0);
    EXPECT_EQ(h.one, 1);
    EXPECT_EQ(h.three2, 3);
    EXPECT_EQ(h.n[0], 3);
    EXPECT_EQ(h.n[1], 2);
    EXPECT_EQ(h.n[2], 2);
    EXPECT_EQ(h.total, 12);
    const Cell_Type cell = triclinic();
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(h.cell[k], cell.Cell_Lengths[k]);
      EXPECT_EQ(h.cell[3 + k], cell.Cell_Angles[k]);
    }
    Byte_Reader r(bytes, 152);
    for (float v : values) EXPECT_EQ(r.f32(), v);
  }
}

TEST(GridStream, LongTitleEmptyGridDoublesAndSections) {
  const std::string title(150, 'T');
  const std::vector<float> none;
  const std::string base = test::scratch("stream_empty");
  Write_Grid_Stream_sp(Grid_View<float>::contiguous(none, 5, 0, 5), triclinic(), title, base, "P");
  const auto bytes = read_bytes(base + ".pgrid");
  ASSERT_EQ(bytes.size(), 152u);
  const StreamHeader h = header_of(bytes);
  EXPECT_EQ(h.title, std::string(79, 'T') + "\n");
  EXPECT_EQ(h.total, 0);

  // Doubles: the same header and 8-byte values.
  std::vector<double> dv(2 * 2 * 2);
  for (std::size_t k = 0; k < dv.size(); ++k) dv[k] = 0.1 * static_cast<double>(k);
  const std::string dbase = test::scratch("stream_dp");
  Write_Grid_Stream_dp(Grid_View<double>::contiguous(dv, 2, 2, 2), triclinic(), "d", dbase, "G");
  const auto db = read_bytes(dbase + ".ggrid");
  ASSERT_EQ(db.size(), 152u + 64u);
  EXPECT_EQ(header_of(db).total, 8);
  for (std::size_t k = 0; k < dv.size(); ++k) {
    double got = 0;
    std::memcpy(&got, db.data() + 152 + 8 * k, 8);
    EXPECT_EQ(got, dv[k]);
  }

  // A section of a larger array (every second i, rows of another grid) gives
  // the file of its contiguous copy.
  const auto big = ramp(6 * 4 * 3);
  Grid_View<float> section;
  section.data = big.data() + 1;
  section.extent = {3, 2, 3};
  section.stride = {2, 12, 24};
  std::vector<float> copy;
  for (long long k = 0; k < 3; ++k)
    for (long long j = 0; j < 2; ++j)
      for (long long i = 0; i < 3; ++i) copy.push_back(section.at(i, j, k));
  const std::string a = test::scratch("section_a"), b = test::scratch("section_b");
  Write_Grid_Stream_sp(section, triclinic(), "s", a, "P");
  Write_Grid_Stream_sp(Grid_View<float>::contiguous(copy, 3, 2, 3), triclinic(), "s", b, "P");
  EXPECT_EQ(read_bytes(a + ".pgrid"), read_bytes(b + ".pgrid"));
  Write_Grid_VTS(section, triclinic(), 0, 1, 0, 1, 0, 1, a);
  Write_Grid_VTS(Grid_View<float>::contiguous(copy, 3, 2, 3), triclinic(), 0, 1, 0, 1, 0, 1, b);
  EXPECT_EQ(read_bytes(a + ".vts"), read_bytes(b + ".vts"));
}

// The four writers, each on a small grid or model, by name.
struct Writer {
  const char* name;
  const char* ext;
  void (*write)(const std::string& base);
};

const std::vector<float>& eight_values() {
  static const std::vector<float> v(8, 1.0f);
  return v;
}

const Writer kWriters[] = {
    {"vts", ".vts",
     [](const std::string& base) {
       Write_Grid_VTS(Grid_View<float>::contiguous(eight_values(), 2, 2, 2), triclinic(), 0, 1, 0, 1, 0, 1, base);
     }},
    {"sp", ".pgrid",
     [](const std::string& base) {
       Write_Grid_Stream_sp(Grid_View<float>::contiguous(eight_values(), 2, 2, 2), triclinic(), "t", base, "P");
     }},
    {"dp", ".ggrid",
     [](const std::string& base) {
       const std::vector<double> v(8, 1.0);
       Write_Grid_Stream_dp(Grid_View<double>::contiguous(v, 2, 2, 2), triclinic(), "t", base, "G");
     }},
    {"pdb", ".pdb",
     [](const std::string& base) {
       Atom_List_Type atm;
       atoms::Allocate_Atom_List(1, atm);
       atm.Atom[0].Chem_Symb = "O";
       Write_PDB_Model(triclinic(), test::group_of("P 1"), atm, base);
     }},
};

TEST(GridExportErrors, FailedOpensAndTheStateClearedOnEntry) {
  const std::string missing = test::scratch("no_such_dir/grid");
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    w.write(missing);
    EXPECT_TRUE(Export_Error);
    EXPECT_EQ(Export_Error_Text, "Error opening the file: " + missing + w.ext);
    // A later success clears the state on entry, whichever writer failed.
    for (const Writer& next : kWriters) {
      SCOPED_TRACE(next.name);
      Export_Error = true;
      Export_Error_Text = "old failure";
      const std::string base = test::scratch(std::string("cleared_") + next.name);
      next.write(base);
      EXPECT_FALSE(Export_Error);
      EXPECT_TRUE(Export_Error_Text.blank());
      EXPECT_TRUE(std::filesystem::exists(base + next.ext));
    }
  }

  // The finished file cannot replace a directory of its name.
  const std::string blocked = test::scratch("blocked");
  std::filesystem::create_directories(blocked + ".ggrid");
  Write_Grid_Stream_sp(Grid_View<float>::contiguous(eight_values(), 2, 2, 2), triclinic(), "t", blocked, "G");
  EXPECT_TRUE(Export_Error);
  EXPECT_EQ(Export_Error_Text, "Error writing the file: " + blocked + ".ggrid");
  EXPECT_TRUE(std::filesystem::is_directory(blocked + ".ggrid"));
}

// A file-size limit makes the writes fail part way, as a full disk does: the
// failure is reported and neither the file nor a temporary is left behind.
TEST(GridExportErrors, FailedWritesLeaveNoFile) {
  const std::filesystem::path dir = test::scratch("full_disk");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::vector<float> big(64 * 64 * 64, 0.5f);
  const std::vector<double> big_dp(64 * 64 * 64, 0.5);
  Atom_List_Type atm;
  atoms::Allocate_Atom_List(3000, atm);
  for (auto& a : atm.Atom) a.Chem_Symb = "C";
  const auto spg = test::group_of("P 1");
  const std::string base = (dir / "grid").string();

  struct Outcome {
    bool error;
    std::string text;
  };
  std::vector<Outcome> got;
  {
    // Nothing is printed while the limit stands (a test log may be a file).
    const tavelox::test_support::File_Size_Limit small(16384);
    ASSERT_TRUE(small.in_force());
    Write_Grid_VTS(Grid_View<float>::contiguous(big, 64, 64, 64), triclinic(), 0, 1, 0, 1, 0, 1, base);
    got.push_back({Export_Error, std::string(Export_Error_Text.trimmed())});
    Write_Grid_Stream_sp(Grid_View<float>::contiguous(big, 64, 64, 64), triclinic(), "t", base, "P");
    got.push_back({Export_Error, std::string(Export_Error_Text.trimmed())});
    Write_Grid_Stream_dp(Grid_View<double>::contiguous(big_dp, 64, 64, 64), triclinic(), "t", base, "G");
    got.push_back({Export_Error, std::string(Export_Error_Text.trimmed())});
    Write_PDB_Model(triclinic(), spg, atm, base);
    got.push_back({Export_Error, std::string(Export_Error_Text.trimmed())});
  }
  const char* exts[] = {".vts", ".pgrid", ".ggrid", ".pdb"};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(exts[k]);
    EXPECT_TRUE(got[k].error);
    EXPECT_EQ(got[k].text, "Error writing the file: " + base + exts[k]);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// Grids whose counts pass the 4-byte fields are refused before any byte is
// read or written. A view without data stands in for the grid: just inside
// the limits the size check passes and the missing data is what is refused.
TEST(GridExportErrors, GridsBeyondTheFourByteFields) {
  struct Big {
    const char* name;
    std::array<long long, 3> extent;
    int writer;  // 0 vts, 1 sp, 2 dp
    const char* message;
  };
  constexpr const char* kTooBig = "fit the file's 4-byte";
  constexpr const char* kNoData = "holds fewer values";
  const Big bigs[] = {
      {"vts at 178956970 points", {178956970, 1, 1}, 0, kNoData},
      {"vts past 178956970 points", {178956971, 1, 1}, 0, kTooBig},
      {"vts past it as a cube", {564, 564, 563}, 0, kTooBig},
      {"sp values of 2^31 - 4 bytes", {536870911, 1, 1}, 1, kNoData},
      {"sp values past 2^31 bytes", {536870912, 1, 1}, 1, kTooBig},
      {"dp values of 2^31 - 8 bytes", {268435455, 1, 1}, 2, kNoData},
      {"dp values past 2^31 bytes", {268435456, 1, 1}, 2, kTooBig},
      {"extent past 2^31 of an empty grid", {2147483648LL, 1, 0}, 1, kTooBig},
      {"product past the range of long long", {2147483647, 2147483647, 2147483647}, 0, kTooBig},
  };
  for (const Big& b : bigs) {
    SCOPED_TRACE(b.name);
    const std::string base = test::scratch("too_big");
    Grid_View<float> g;
    g.extent = b.extent;
    g.stride = {1, 1, 1};
    Grid_View<double> gd;
    gd.extent = b.extent;
    gd.stride = {1, 1, 1};
    if (b.writer == 0) Write_Grid_VTS(g, triclinic(), 0, 1, 0, 1, 0, 1, base);
    if (b.writer == 1) Write_Grid_Stream_sp(g, triclinic(), "t", base, "P");
    if (b.writer == 2) Write_Grid_Stream_dp(gd, triclinic(), "t", base, "P");
    EXPECT_TRUE(Export_Error);
    EXPECT_NE(Export_Error_Text.view().find(b.message), std::string_view::npos) << Export_Error_Text.trimmed();
    EXPECT_FALSE(std::filesystem::exists(base + ".vts"));
    EXPECT_FALSE(std::filesystem::exists(base + ".pgrid"));
  }
  // An array shorter than its extents is refused, not read past its end.
  const std::vector<float> seven(7, 1.0f);
  const std::string base = test::scratch("short_array");
  Write_Grid_Stream_sp(Grid_View<float>::contiguous(seven, 2, 2, 2), triclinic(), "t", base, "P");
  EXPECT_TRUE(Export_Error);
  EXPECT_EQ(Export_Error_Text,
            "Error in Write_Grid_Stream_sp: the grid's array holds fewer values than its 2 x 2 x 2 points");
  EXPECT_FALSE(std::filesystem::exists(base + ".pgrid"));
}

std::vector<std::string> lines_of_file(const std::string& path) {
  std::istringstream in(test::read_text(path));
  std::vector<std::string> out;
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// The inverse matrix of the cell holds rounding residues of about -1e-9,
// which the fixed-point fields print as -0.000000.
TEST(PdbModel, SingleAtomInP1) {
  Atom_List_Type atm;
  atoms::Allocate_Atom_List(2, atm);
  atm.Atom[0].Chem_Symb = "O";
  atm.Atom[0].X = {1.25f, -0.5f, 0.1f};
  atm.Atom[1].Chem_Symb = "Fe";
  atm.Atom[1].X = {0.5f, 0.5f, 0.5f};
  const std::string base = test::scratch("pdb_p1");
  Write_PDB_Model(test::cell_of(10, 10, 10, 90, 90, 90), test::group_of("P 1"), atm, base);
  ASSERT_FALSE(Export_Error);
  EXPECT_EQ(test::read_text(base + ".pdb"), R"(TITLE     pdb (protein data bank) file generated by TAVELOX
CRYST1   10.000   10.000   10.000  90.00  90.00  90.00        P 1   1
ORIGX1      1.000000  0.000000  0.000000        0.00000
ORIGX2      0.000000  1.000000  0.000000        0.00000
ORIGX3      0.000000  0.000000  1.000000        0.00000
SCALE1      0.100000  0.000000  0.000000        0.00000
SCALE2     -0.000000  0.100000  0.000000        0.00000
SCALE3     -0.000000 -0.000000  0.100000        0.00000
ATOM      1    O                 2.500   5.000   1.000  1.00  0.00          O 
ATOM      2   Fe                 5.000   5.000   5.000  1.00  0.00          Fe
)");
}

// Fields of fixed width: a symbol longer than its 11 columns is cut to its
// first characters, a coordinate too wide for 8 columns prints asterisks, and
// a symmetry of several operators keeps its images in the order found.
TEST(PdbModel, CutSymbolWideCoordinatesAndImageOrder) {
  auto spg = test::group_of("P -1");
  spg.HM_Symbol = "P -1 long setting";
  Atom_List_Type atm;
  atoms::Allocate_Atom_List(2, atm);
  atm.Atom[0].Chem_Symb = "Cl";
  atm.Atom[0].X = {0.1f, 0.2f, 0.3f};
  atm.Atom[1].Chem_Symb = "N";
  atm.Atom[1].X = {2.5f, 0.5f, 0.5f};
  const std::string base = test::scratch("pdb_wide");
  Write_PDB_Model(test::cell_of(100000, 10, 10, 90, 90, 90), spg, atm, base);
  ASSERT_FALSE(Export_Error);
  const auto lines = lines_of_file(base + ".pdb");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], "CRYST1*********   10.000   10.000  90.00  90.00  90.00P -1 long s   2");
  EXPECT_EQ(lines[8], "ATOM      1   Cl              ********   2.000   3.000  1.00  0.00          Cl");
  EXPECT_EQ(lines[9], "ATOM      2   Cl              ********   8.000   7.000  1.00  0.00          Cl");
  // x = 2.5 reduces to 0.5: one site on the inversion centre.
  EXPECT_EQ(lines[10], "ATOM      3    N              ********   5.000   5.000  1.00  0.00          N ");
}

// Sites of P 63/m typed to five decimals, as a structure file gives them:
// the images of (0.33333, 0.66667, z) differ from it by 1e-5 and are the
// same position. Multiplicities from python3-cctbx 2022.9
// (site_symmetry with min_distance_sym_equiv 0.01 A, cell 7 7 5.2 90 90 120).
TEST(PdbModel, FiveDecimalSpecialPositionsCountOnce) {
  struct Site_Case {
    const char* name;
    Vec3<float> x;
    int atoms;
  };
  const Site_Case cases[] = {{"2c", {0.33333f, 0.66667f, 0.25f}, 2},
                             {"4f", {0.33333f, 0.66667f, 0.02f}, 4},
                             {"6h", {0.31f, 0.12f, 0.25f}, 6},
                             {"12i", {0.17f, 0.43f, 0.07f}, 12}};
  const auto spg = test::group_of("P 63/m");
  for (const Site_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Atom_List_Type atm;
    atoms::Allocate_Atom_List(1, atm);
    atm.Atom[0].Chem_Symb = "Ni";
    atm.Atom[0].X = c.x;
    const std::string base = test::scratch(std::string("pdb_p63m_") + c.name);
    Write_PDB_Model(test::cell_of(7, 7, 5.2f, 90, 90, 120), spg, atm, base);
    ASSERT_FALSE(Export_Error);
    int atoms_written = 0;
    for (const auto& l : lines_of_file(base + ".pdb"))
      if (l.starts_with("ATOM  ")) ++atoms_written;
    EXPECT_EQ(atoms_written, c.atoms);
  }
}

struct PdbCase {
  std::string name;
  std::array<float, 6> cell;
  std::string symbol;
  std::vector<std::pair<std::string, Vec3<float>>> atoms;
};

TEST(PdbModel, AtomCountsEqualGemmiExpansion) {
  std::map<std::string, int> gemmi;
  {
    std::istringstream in(test::read_text(test::data_path("pdb_models.tsv")));
    std::string line;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != '#')
        gemmi[line.substr(0, line.find('\t'))] = std::stoi(line.substr(line.find('\t') + 1));
  }
  const PdbCase cases[] = {
      {"nacl", {5.64f, 5.64f, 5.64f, 90, 90, 90}, "F m -3 m", {{"Na", {0, 0, 0}}, {"Cl", {0.5f, 0.5f, 0.5f}}}},
      {"rutile", {4.594f, 4.594f, 2.959f, 90, 90, 90}, "P 42/m n m", {{"Ti", {0, 0, 0}}, {"O", {0.3048f, 0.3048f, 0}}}},
      // Fe sits on the centre at the origin, given just below the cell face:
      // its images reduce to either side of the face and are one site.
      {"p21c",
       {5, 6, 7, 90, 100, 90},
       "P 1 21/c 1",
       {{"C", {0.1f, 0.2f, 0.3f}}, {"Fe", {0.9999993f, 0, 0}}, {"O", {0.5f, 0, 0.5f}}}},
      // An inversion centre on the face x = 1 (O), a general site on y = 1 (N).
      {"p-1_face", {4, 5, 6, 80, 95, 105}, "P -1", {{"O", {0.9999995f, 0.5f, 0.5f}}, {"N", {0.5f, 1.0f, 0.25f}}}},
      // Centring with sites on and across the faces.
      {"fm3m_faces",
       {5.64f, 5.64f, 5.64f, 90, 90, 90},
       "F m -3 m",
       {{"Na", {0, 0, 0.9999996f}}, {"O", {0.25f, 0.25f, -0.75f}}}},
  };
  for (const PdbCase& c : cases) {
    SCOPED_TRACE(c.name);
    Atom_List_Type atm;
    atoms::Allocate_Atom_List(static_cast<int>(c.atoms.size()), atm);
    for (std::size_t k = 0; k < c.atoms.size(); ++k) {
      atm.Atom[k].Chem_Symb = c.atoms[k].first;
      atm.Atom[k].X = c.atoms[k].second;
    }
    const auto spg = test::group_of(c.symbol);
    // Kept for the one-off gemmi check of scripts/structure_io/export_references.py.
    const std::string base = test::scratch("pdb_" + c.name);
    Write_PDB_Model(test::cell_of(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]), spg, atm, base);
    ASSERT_FALSE(Export_Error);
    const auto lines = lines_of_file(base + ".pdb");
    int atoms_written = 0;
    for (const auto& l : lines)
      if (l.starts_with("ATOM  ")) {
        ++atoms_written;
        EXPECT_EQ(l.size(), 78u);
      }
    ASSERT_TRUE(gemmi.count(c.name));
    EXPECT_EQ(atoms_written, gemmi[c.name]);
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(lines[1].size(), 69u);
    // The cell and symbol as a PDB reader takes them from their columns.
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(std::stod(lines[1].substr(6 + 9 * k, 9)), c.cell[k], 5e-4);
      EXPECT_NEAR(std::stod(lines[1].substr(33 + 7 * k, 7)), c.cell[3 + k], 5e-3);
    }
    EXPECT_EQ(textio::trim_left(lines[1].substr(54, 11)), c.symbol);
    EXPECT_EQ(std::stoi(lines[1].substr(65, 4)), spg.Multiplicity);
  }
}

}  // namespace
}  // namespace tavelox::structure_io
