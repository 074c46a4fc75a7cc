// The map readers and the run of fourier: a 24^3 binary map written by the
// real fourier, truncated and oversized copies of it, a fake fourier that
// fails with an old map present, argument vectors that keep odd names, the
// MAP-file conversion and its refusals, limits whole cells away from the
// cell, and the ASCII section file.
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "test_densmap_window_support.h"

namespace {

using namespace densmap::window;
using namespace densmap_window_test;

// fourier rounds each grid count up to a power of two: 24 gives a 32^3 map.
const std::string kJob24 =
    "title Test map of 24 points\ncell 7.1 8.3 7.7 90 104.5 90\nspgr P 1 21/c 1\natom Fe1 0.13 0.21 0.08\n"
    "atom O1 0.36 0.07 0.27\natom O2 0.31 0.41 0.12\nfour fobs\ngrid 24 24 24\nfile fou\nfile bin\nend\n";

// The source path climbs three levels up from the TAVELOX_TEST_DATA folder. With
// overwrite_existing, a second call for the same target replaces the earlier copy; without it
// copy_file would throw.
void copy_reflections(const std::string& target) {
  fs::copy_file(std::string(TAVELOX_TEST_DATA) + "/../../../tests/data/densmap/centric_p21c.fou", target,
                fs::copy_options::overwrite_existing);
}

// Runs the real fourier on abc.inp in the current folder through Load_Density_Map.
void load_real_run(const std::string& input = "abc.inp", const std::string& job = kJob24) {
  write_text(input, job);
  // The reflection file takes the job code of the input, not its full name: abc.inp gets abc.fou
  // and pk.inp gets pk.fou.
  copy_reflections(densmap::Job_Code_Of(input) + ".fou");
  Program_State().Fourier_Program = FOURIER_PROGRAM;
  // Kind 0 starts from an input file, so the load runs Fourier_Program first and then reads the
  // binary map of that job. Nothing is asserted here: a failure stays in Load_Error and
  // Shown_Messages for the caller to look at.
  Program_State().Input_Kind = 0;
  Density_Map_Data().Input_File = input;
  Load_Density_Map();
}

// Joins the shown messages in order, each ended by a newline. Tests that compare the whole text
// therefore also fix the number and the order of the messages.
std::string messages() {
  std::string out;
  for (const auto& m : Program_State().Shown_Messages) out += m + "\n";
  return out;
}

class MapReaders : public Window_Folder_Test {};

TEST_F(MapReaders, FourierRunLoadsTheMapItWrote) {
  load_real_run();
  ASSERT_FALSE(Program_State().Load_Error) << messages();
  EXPECT_TRUE(Program_State().Run_Done);
  const auto& m = Density_Map_Data();
  EXPECT_EQ(m.Map_Grid, (tavelox::Vec3<int>{32, 32, 32}));
  EXPECT_EQ(m.Density.size(), 32u * 32u * 32u);
  // 32 steps along an axis have 33 planes when both end planes are counted, so the display grid
  // has one more point per axis than the density.
  EXPECT_EQ(m.Extended_Map.size(), 33u * 33u * 33u);
  // The title text has 21 characters; the five blanks after it show that the title is kept padded
  // and not trimmed.
  EXPECT_EQ(m.Map_Title.substr(0, 26), "Test map of 24 points     ");
  EXPECT_NEAR(m.Cell.Cell_Angles[1], 104.5f, 1e-4);
  EXPECT_EQ(Map_Display_State().Oblique, (std::array<int, 3>{0, 0, 1}));
  // The binary map equals what fourier's own writer makes of the same density.
  const auto [lo, hi] = std::minmax_element(m.Density.begin(), m.Density.end());
  EXPECT_EQ(m.Map_Min, *lo);
  EXPECT_EQ(m.Map_Max, *hi);
  EXPECT_GT(m.Map_Sigma, 0.0f);
  EXPECT_EQ(m.Binary_File, "abc.bin");
}

TEST_F(MapReaders, TruncatedOrOversizedFilesGiveTheSectionMessage) {
  load_real_run();
  ASSERT_FALSE(Program_State().Load_Error) << messages();
  const std::string whole = read_text("abc.bin");
  // The density is the last thing in this file, 32 x 32 x 32 values of 4 bytes, or 131072 bytes,
  // so its start is found from the end. This holds only for a job without a scan line, since a
  // peak section would follow the density.
  const std::size_t density_start = whole.size() - 4u * 32u * 32u * 32u;
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  };
  // The header alone is enough for this case: the expected message names the grid size, so the
  // load has to stop there and not go on to the missing density.
  std::string huge_grid = whole.substr(0, density_start);
  // Section 8 starts 64 bytes before the density (56 grid + 8 statistics): nx = 2^20, ny = nz = 2^20.
  for (int a = 0; a < 3; ++a) {
    const std::uint32_t v = 1u << 20;
    // The three counts lie one after another, at 64, 60 and 56 bytes before the density, and are
    // overwritten in place so that the rest of the layout stays where it was.
    std::memcpy(&huge_grid[density_start - 64 + 4 * static_cast<std::size_t>(a)], &v, 4);
  }
  // Here the whole density is kept. The grid passes as a size, but 500 x 500 x 500 values of 4
  // bytes need 500 million bytes where the file has 131072, so the error must come from the
  // density section.
  std::string overflow = whole;
  for (int a = 0; a < 3; ++a) {
    const std::int32_t v = 500;  // 1.25e8 points: allowed, but far beyond the file
    std::memcpy(&overflow[density_start - 64 + 4 * static_cast<std::size_t>(a)], &v, 4);
  }
  std::string negative = whole;
  {
    const std::int32_t v = -24;
    std::memcpy(&negative[density_start - 64], &v, 4);
  }
  // Each cut falls inside the section that its message names. The title fills the first 80 bytes,
  // so 40 bytes break it, and 83 bytes leave three characters of the release text. Taking 100
  // bytes off the end removes the last 25 density values.
  const std::vector<Case> cases = {
      {"InTitle", whole.substr(0, 40), "Error reading the binary file...(Title): short.bin"},
      {"InRelease", whole.substr(0, 83), "Version of Fourier-Gdensmap NOT FOUND in the binary file: short.bin"},
      {"InCell", whole.substr(0, 200), "Error reading the binary file...(Cell...): short.bin"},
      {"InDensity", whole.substr(0, whole.size() - 100), "Error reading the binary file...(Density Map...): short.bin"},
      {"HeaderOnly", whole.substr(0, density_start), "Error reading the binary file...(Density Map...): short.bin"},
      {"HugeGrid", huge_grid, "Error reading the binary file...(Grid size of FFT...): short.bin"},
      {"GridLargerThanFile", overflow, "Error reading the binary file...(Density Map...): short.bin"},
      {"NegativeGrid", negative, "Error reading the binary file...(Grid size of FFT...): short.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the load before left behind; otherwise its messages would still be counted when
    // exactly one is expected below.
    Reset_Densmap_Window();
    write_text("short.bin", c.bytes);
    // Kind 1 reads Binary_File as it stands, without a run of fourier.
    Program_State().Input_Kind = 1;
    Density_Map_Data().Binary_File = "short.bin";
    Load_Density_Map();
    EXPECT_TRUE(Program_State().Load_Error);
    // One message means that the load stops at the first bad section and adds no further errors
    // after it. The assertion also guards the index 0 used next.
    ASSERT_EQ(Program_State().Shown_Messages.size(), 1u) << messages();
    EXPECT_EQ(Program_State().Shown_Messages[0], "Error: " + c.message);
  }
}

TEST_F(MapReaders, LimitsFarOutsideTheCellStillBuildTheGrid) {
  // x limits far past any grid index (as a damaged binary file gives them):
  // the points take the nearest grid plane, and the grid has every point.
  set_map(std::vector<float>(24, 2.0f), 4, 3, 2, {5, 5, 5}, {90, 90, 90});
  auto& m = Density_Map_Data();
  // At 3.0e9 neighbouring floats are 256 apart, so x0 + 1.0f rounds back to x0 and the two x
  // limits come out equal. Multiplied by the 4 grid points the limit is 1.2e10, which does not fit
  // a 32-bit int.
  for (const float x0 : {-3.0e9f, 3.0e9f}) {
    SCOPED_TRACE(x0);
    m.Map_Limits[0] = x0;
    m.Map_Limits[1] = x0 + 1.0f;
    Build_Display_Grid();
    // The size follows the 4 x 3 x 2 grid with one more plane per axis, 60 points, even though the
    // x range has no width.
    EXPECT_EQ(m.Extended_Map.size(), 5u * 4u * 3u);
  }
}

TEST_F(MapReaders, LimitsWholeCellsAwayShowTheSameMap) {
  // A smooth periodic map on 12 x 8 x 6 points; the map repeats with the
  // cell, so limits moved by whole cells give the same display grid.
  constexpr int nx = 12, ny = 8, nz = 6;
  std::vector<float> rho(static_cast<std::size_t>(nx * ny * nz));
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const double x = 2 * std::numbers::pi * i / nx, y = 2 * std::numbers::pi * j / ny,
                     z = 2 * std::numbers::pi * k / nz;
        // x runs fastest, then y, then z: the point i = 1, j = 2, k = 3 goes to 1 + 12 * (2 + 8 *
        // 3) = 313. Point nx is not stored because it would repeat point 0.
        rho[static_cast<std::size_t>(i + nx * (j + ny * k))] =
            static_cast<float>(1.0 + std::sin(x) * std::cos(y) + 0.5 * std::cos(x + 2 * z) + 0.25 * std::sin(3 * x));
      }
  const float rho_max = *std::max_element(rho.begin(), rho.end());
  const float rho_min = *std::min_element(rho.begin(), rho.end());
  struct Case {
    const char* name;
    std::array<float, 6> limits, same_as;
  };
  // Each pair differs by whole numbers only, such as z from 3.25 and from 0.25. In the last case z
  // starts at 0.25 * 6 = 1.5, halfway between two planes, so its values have to be interpolated,
  // while x at 0.5 * 12 = 6 falls on a plane.
  const Case cases[] = {
      {"x one cell up", {1.5f, 2.5f, 0, 1, 0, 1}, {0.5f, 1.5f, 0, 1, 0, 1}},
      {"x two cells down", {-1.5f, -0.5f, 0, 1, 0, 1}, {0.5f, 1.5f, 0, 1, 0, 1}},
      {"x two cells up", {2.25f, 3.25f, 0, 1, 0, 1}, {0.25f, 1.25f, 0, 1, 0, 1}},
      {"every axis moved", {1.5f, 2.5f, -2, -1, 3.25f, 4.25f}, {0.5f, 1.5f, 0, 1, 0.25f, 1.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_map(rho, nx, ny, nz, {7, 8, 9}, {90, 90, 90});
    Apply_Map_Limits(c.same_as);
    // This must be a copy: the next Apply_Map_Limits rebuilds Extended_Map, and a reference would
    // compare the new grid with itself.
    const std::vector<float> expected = Density_Map_Data().Extended_Map;
    Apply_Map_Limits(c.limits);
    const auto& m = Density_Map_Data();
    // The loop below indexes both grids up to the size of expected, so a difference in size has to
    // end the test here.
    ASSERT_EQ(m.Extended_Map.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(m.Extended_Map[i], expected[i], 1e-5) << i;
    // Interpolation inside the grid never leaves the density's range.
    EXPECT_LE(m.Map_Max, rho_max + 1e-5f);
    EXPECT_GE(m.Map_Min, rho_min - 1e-5f);
  }
}

TEST_F(MapReaders, AnotherReleaseTextWithTheSameLayoutLoads) {
  load_real_run();
  std::string bytes = read_text("abc.bin");
  // The release text begins right after the 80 bytes of the title. Five characters replace five,
  // so the later sections keep their places; the reader takes the text as it finds it and does not
  // insist on one release.
  bytes.replace(80, 5, "99.99");
  write_text("other.bin", bytes);
  Reset_Densmap_Window();
  Program_State().Input_Kind = 1;
  Density_Map_Data().Binary_File = "other.bin";
  Load_Density_Map();
  EXPECT_FALSE(Program_State().Load_Error) << messages();
  EXPECT_EQ(Density_Map_Data().Program_Version, "99.99");
}

TEST_F(MapReaders, PeakSectionReplacesTheAtoms) {
  std::string job = kJob24;
  // The scan line has to stand before the end line, so the four characters of "end\n" are replaced
  // by both lines. This job then writes a peak section after its density.
  job.replace(job.find("end\n"), 4, "scan 4\nend\n");
  load_real_run("pk.inp", job);
  ASSERT_FALSE(Program_State().Load_Error) << messages();
  const auto& m = Density_Map_Data();
  EXPECT_EQ(m.Peak_Count, 4);
  int peaks = 0;
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix Pk_.
  for (int i = 0; i < m.Atoms.Num_Atoms; ++i)
    if (std::string(m.Atoms.Atom[static_cast<std::size_t>(i)].Lab.view()).rfind("Pk_", 0) == 0) ++peaks;
  EXPECT_GT(peaks, 0);
  EXPECT_GE(m.Atoms.Num_Atoms, 4);
  // The same file cut inside the peak section.
  const std::string whole = read_text("pk.bin");
  // The peak section closes the file, so dropping 10 bytes leaves the header and the density
  // whole, and the error must name the peaks.
  write_text("cut.bin", whole.substr(0, whole.size() - 10));
  Reset_Densmap_Window();
  Program_State().Input_Kind = 1;
  Density_Map_Data().Binary_File = "cut.bin";
  Load_Density_Map();
  EXPECT_TRUE(Program_State().Load_Error);
  EXPECT_EQ(messages(), "Error: Error reading the binary file...( Peaks data...): cut.bin\n");
}

// A stand-in for fourier that writes a listing ending in error and fails.
void write_failing_fourier(const std::string& path) {
  // The listing name abc.fout is fixed in the script, which ignores its arguments, so this program
  // fits only a job called abc that runs in the current folder.
  write_text(path, "#!/bin/sh\nprintf '       Fourier Program finished in Error\\n' > abc.fout\nexit 1\n");
  ::chmod(path.c_str(), 0755);
}

TEST_F(MapReaders, FailedRunShowsTheErrorNotTheOldMap) {
  load_real_run();  // leaves an old abc.bin
  ASSERT_FALSE(Program_State().Load_Error) << messages();
  Reset_Densmap_Window();
  write_failing_fourier((dir_ / "fake_fourier").string());
  Program_State().Fourier_Program = (dir_ / "fake_fourier").string();
  Program_State().Input_Kind = 0;
  Density_Map_Data().Input_File = "abc.inp";
  Load_Density_Map();
  EXPECT_TRUE(Program_State().Load_Error);
  EXPECT_FALSE(Program_State().Run_Done);
  // The old abc.bin is still a readable map of 32768 values. An empty density shows that the
  // failed exit status kept it from being loaded.
  EXPECT_TRUE(Density_Map_Data().Density.empty());
  EXPECT_EQ(messages(),
            "Info: Fourier Program is running...\n"
            "Error: Error executing Fourier Calculations (exit status 1); see the listing abc.fout\n");
}

TEST_F(MapReaders, SuccessfulExitWithAStaleMapIsRefused) {
  load_real_run();
  Reset_Densmap_Window();
  // Exits 0 and writes a good listing, but leaves the old map as it was.
  write_text("lazy", "#!/bin/sh\nprintf '       Fourier Program finished OK\\n' > abc.fout\nexit 0\n");
  ::chmod("lazy", 0755);
  Program_State().Fourier_Program = (dir_ / "lazy").string();
  // Input_Kind is not set here, so the test relies on the reset leaving the kind that runs
  // fourier.
  Density_Map_Data().Input_File = "abc.inp";
  Load_Density_Map();
  // Neither exit status 0 nor the good listing is enough: abc.bin comes from the first run, and
  // the load has to tell a map that this run wrote from one that was already there.
  EXPECT_TRUE(Program_State().Load_Error);
  EXPECT_EQ(Program_State().Shown_Messages.back(),
            "Error: Error executing Fourier Calculations (no new binary map abc.bin); see the listing abc.fout");
}

TEST_F(MapReaders, ArgumentVectorKeepsTheNameVerbatim) {
  platform::os::RecordingRunner recorder;
  platform::os::ScopedProcessRunner scoped(recorder);
  // The recorder only notes what would be started, so the exit status that Run_Fourier gets back
  // must be queued before the call.
  recorder.push_exit_status(0);
  Density_Map_Data().Input_File = "my $(rm -rf x) map.inp";
  Run_Fourier();
  ASSERT_EQ(recorder.started().size(), 1u);
  // The name has blanks, a dollar sign and brackets, yet it arrives as one argument. Two elements
  // in the vector show that nothing split or expanded it on the way.
  EXPECT_EQ(recorder.started()[0].argv, (std::vector<std::string>{"fourier", "my $(rm -rf x) map.inp"}));
  // Run_Fourier judges the run by its exit status and then looks for the files, so it has to wait
  // for the program to end.
  EXPECT_EQ(recorder.start_options()[0].wait, platform::os::Wait::ForExit);
  EXPECT_TRUE(recorder.start_options()[0].hidden);
  // Exit 0 but no listing and no map: refused.
  EXPECT_TRUE(Program_State().Load_Error);
}

TEST_F(MapReaders, CancelledInputRunsNothing) {
  platform::os::RecordingRunner recorder;
  platform::os::ScopedProcessRunner scoped(recorder);
  // A usable input name is set as well, so the cancel flag alone has to stop the run. No exit
  // status is queued because no start is expected.
  Program_State().Input_Cancelled = true;
  Density_Map_Data().Input_File = "abc.inp";
  Run_Fourier();
  EXPECT_TRUE(recorder.started().empty());
  EXPECT_FALSE(Program_State().Run_Done);
}

TEST_F(MapReaders, BinaryNameFollowsTheJobCodeOfFourier) {
  // The job code ends at the first dot of the file name, so run.old.inp gives run.bin and not
  // run.old.bin. Dots in a folder name do not count, as a.b/x.inp shows, and a name without a dot
  // just gets the ending.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"test.inp", "test.bin"}, {"run.old.inp", "run.bin"}, {"a.b/x.inp", "a.b/x.bin"}, {"noext", "noext.bin"}}) {
    SCOPED_TRACE(in);
    EXPECT_EQ(Binary_Name_Of(in), out);
  }
}

// ---------------------------------------------------------------------------
// MAP files
// ---------------------------------------------------------------------------

std::string map_file(const std::string& grid_line, const std::string& keyword, int values, int per_line) {
  std::string text =
      "MAP file of the tests\nSmall MAP title\nTitle Small MAP title\nCell 6.0 7.0 8.0 90.0 90.0 90.0\n"
      "Spgr P 1\nAtom O1 O 0.10 0.20 0.30 0.5 1.0\n" +
      grid_line + "\n" + keyword + "\n";
  for (int i = 0; i < values; ++i) {
    // The values run from -3.0 in steps of 0.5, up to 8.5 for the 24th. Floats hold them exactly,
    // so tests can compare without a tolerance.
    text += std::to_string(0.5 * i - 3.0);
    text += (i + 1) % per_line == 0 ? "\n" : " ";
  }
  // Ends a last line that is not full, as with 23 values at eight a line; after a full line it
  // adds an empty one.
  return text + "\n";
}

TEST_F(MapReaders, MapFileConvertsToABinaryMapTheReadersTake) {
  // Seven a line gives rows of 7, 7, 7 and 3 values: the reader must count values and not rely on
  // the length of a line.
  for (int per_line : {1, 7, 24}) {
    SCOPED_TRACE(per_line);
    Reset_Densmap_Window();
    // The blanks before GRID are accepted, unlike blanks before DENSITY_MAP, which the refusal
    // test expects to fail.
    write_text("small.map", map_file("   GRID 4 3 2 0 0 0 4 3 2", "DENSITY_MAP", 24, per_line));
    Program_State().Input_Kind = 3;
    Density_Map_Data().Ascii_File = "small.map";
    Load_Density_Map();
    ASSERT_FALSE(Program_State().Load_Error) << messages();
    const auto& m = Density_Map_Data();
    EXPECT_EQ(m.Binary_File, "small.bin");
    EXPECT_EQ(m.Map_Grid, (tavelox::Vec3<int>{4, 3, 2}));
    EXPECT_EQ(m.Map_Limits, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
    // The MAP text gives no Fourier type, scale, F000 or peaks, so these four values are what the
    // conversion fills in.
    EXPECT_EQ(m.Fourier_Type, 1);
    EXPECT_EQ(m.Scale, 1.0f);
    EXPECT_EQ(m.F000, 0.0f);
    EXPECT_EQ(m.Peak_Count, 0);
    EXPECT_EQ(m.density(1, 1, 1), -3.0f);
    // The indices count from 1 and x runs fastest: (4, 3, 2) is value 3 + 4 * (2 + 3 * 1) = 23
    // counted from 0, which is 8.5.
    EXPECT_EQ(m.density(4, 3, 2), 0.5f * 23 - 3.0f);
    EXPECT_NEAR(m.Cell.Cell_Lengths[2], 8.0f, 1e-5);
    EXPECT_EQ(m.Atoms.Num_Atoms, 1);
    // The file ends right after the density: no peak section.
    const std::string bin = read_text("small.bin");
    // The length 4 must be given because the text starts with zero bytes and would otherwise end
    // up empty. The bytes are in little-endian order.
    EXPECT_EQ(bin.substr(bin.size() - 4), std::string("\x00\x00\x08\x41", 4));  // 8.5f, the last value
  }
}

// The MAP file of 24 values, eight a line, its second value replaced.
std::string damaged_value(const std::string& value) {
  std::string text = map_file("GRID 4 3 2 0 0 0 4 3 2", "DENSITY_MAP", 24, 8);
  // This finds the second value in the six-decimal form that map_file prints. If that form
  // changed, find would return npos and replace would throw.
  const std::size_t at = text.find("-2.500000");
  return text.replace(at, 9, value);
}

TEST_F(MapReaders, MapFileRefusalsNameTheFileAndLine) {
  struct Case {
    std::string name, text, message;
  };
  const std::vector<Case> cases = {
      {"IndentedKeyword", map_file("GRID 4 3 2 0 0 0 4 3 2", " DENSITY_MAP", 24, 8),
       "Keyword DENSITY_MAP not provided! in file bad.map, line 8"},
      {"BlankBeforeKeyword", map_file("GRID 4 3 2 0 0 0 4 3 2\n", "DENSITY_MAP", 24, 8),
       "Keyword DENSITY_MAP not provided! in file bad.map, line 8"},
      {"ZeroDimension", map_file("GRID 0 10 10 0 0 0 0 10 10", "DENSITY_MAP", 24, 8),
       "Opening the Ascii File in MAP format (Grid Dimensions) in file bad.map, line 7"},
      {"ShortGridLine", map_file("GRID 4 3 2", "DENSITY_MAP", 24, 8),
       "Opening the Ascii File in MAP format (Grid Dimensions) in file bad.map, line 7"},
      {"HugeGrid", map_file("GRID 100000 100000 100000 0 0 0 1 1 1", "DENSITY_MAP", 24, 8),
       "Opening the Ascii File in MAP format (Grid Dimensions) in file bad.map, line 7"},
      {"TooFewValues", map_file("GRID 4 3 2 0 0 0 4 3 2", "DENSITY_MAP", 23, 8),
       "Error reading the Ascii File in MAP format (data) in file bad.map, line 11"},
      {"NoGridLine", "MAP\ntitle\nCell 6 7 8 90 90 90\nSpgr P 1\n",
       "End of file before the GRID line of the MAP file in file bad.map, line 4"},
      // One damaged value is not two values that would shift the grid.
      {"TwoPointsInAValue", damaged_value("1.2.3"),
       "Error reading the Ascii File in MAP format (data) in file bad.map, line 9"},
      {"MinusInsideAValue", damaged_value("1-2"),
       "Error reading the Ascii File in MAP format (data) in file bad.map, line 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Densmap_Window();
    write_text("bad.map", c.text);
    Program_State().Input_Kind = 3;
    Density_Map_Data().Ascii_File = "bad.map";
    Load_Density_Map();
    EXPECT_TRUE(Program_State().Load_Error);
    EXPECT_EQ(messages(), "Error: " + c.message + "\n");
    // A refused file must leave no binary map behind. All cases share the name bad.map, so a
    // leftover bad.bin would also make the later cases fail.
    EXPECT_FALSE(fs::exists("bad.bin"));
  }
}

// ---------------------------------------------------------------------------
// ASCII section file
// ---------------------------------------------------------------------------

TEST_F(MapReaders, AsciiSectionHasTwoHeadingLinesAndOnePerPoint) {
  // A 24^3 map from a MAP file (the fourier grid is a power of two).
  std::string text = "MAP file\nA 24 cube\nCell 7.1 8.3 7.7 90 104.5 90\nSpgr P 1\nGRID 24 24 24 0 0 0 24 24 24\nDENSITY_MAP\n";
  // Each value encodes its own indices: 60102 is i = 2, j = 1, k = 6, counted from 0. The largest,
  // 232323, is still exact as a float.
  for (int k = 0; k < 24; ++k)
    for (int j = 0; j < 24; ++j)
      for (int i = 0; i < 24; ++i) text += std::to_string(i + 100 * j + 10000 * k) + (i == 23 ? "\n" : " ");
  write_text("cube.map", text);
  Program_State().Input_Kind = 3;
  Density_Map_Data().Ascii_File = "cube.map";
  Load_Density_Map();
  ASSERT_FALSE(Program_State().Load_Error) << messages();
  auto& d = Map_Display_State();
  const auto& m = Density_Map_Data();
  for (int axis = 1; axis <= 3; ++axis) {
    SCOPED_TRACE(axis);
    d.View_Axis = axis;
    // The three layers differ so that a mixed-up axis shows in the values. View axis 1 cuts at
    // Layer_Z, axis 2 at Layer_X and axis 3 at Layer_Y; the outer and inner directions are then x
    // and y, y and z, or z and x.
    d.Layer_X = 3, d.Layer_Y = 5, d.Layer_Z = 7;
    Build_Map_Section();
    // Ascii_File named the input of the load and now names the output. Changing it does not touch
    // the map already loaded.
    Density_Map_Data().Ascii_File = "sect.asc";
    Write_Section_Ascii();
    const auto lines = lines_of(read_text("sect.asc"));
    // 24 steps have 25 points with both ends counted, so a section has 25 * 25 = 625 point lines
    // below the two headings.
    ASSERT_EQ(lines.size(), 2u + 625u);
    EXPECT_EQ(lines[0].size(), 80u);
    EXPECT_EQ(lines[1], "CELL      7.10000     8.30000     7.70000    90.00000   104.50000    90.00000");
    // Second point line: outer index 1, inner index 2 (the grid values give i, j, k back).
    const float v = axis == 1 ? m.extended(1, 2, 7) : axis == 2 ? m.extended(3, 1, 2) : m.extended(2, 5, 1);
    // extended counts from 1, so (1, 2, 7) is i = 0, j = 1, k = 6 and gives 100 + 60000. This
    // check keeps the expected line below from resting on a wrongly ordered grid.
    EXPECT_EQ(v, axis == 1 ? 100.0f + 60000.0f : axis == 2 ? 2.0f + 10000.0f : 1.0f + 400.0f);
    char expect[80];
    std::snprintf(expect, sizeof expect, "%10.4f%10.4f   %15.3f", 0.0, 1.0 / 24, static_cast<double>(v));
    EXPECT_EQ(lines[3], expect);
    // The 28th line starts the second value of the outer index; the last closes the cell.
    EXPECT_EQ(lines[2 + 25].substr(0, 10), "    0.0417");
    EXPECT_EQ(lines.back().substr(0, 20), "    1.0000    1.0000");
  }
}

}  // namespace
