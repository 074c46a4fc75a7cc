// Whole runs of fourier: the program started as a child process on small
// jobs (files written, last line, exit status, files kept after a failure),
// the command line, the peak-list layout and the binary map's sections.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundations/core_bytes.h"
#include "platform/os/os_process.h"
#include "test_densmap_support.h"

namespace test_densmap_program {

namespace fs = std::filesystem;
using densmap::Density_Map_Job;
using test_densmap_support::data_path;
using test_densmap_support::read_text_file;
using test_densmap_support::write_text_file;

// Checks the fourier program from the outside, as a child process judged by exit status and files,
// and from the inside, by calling its steps in the test process. The outside runs put an input
// file and a reflection file with the same base name in a scratch folder. The inside tests share
// one job and the captured text units, so they first read or initialise a job and then compute the
// map before peaks, listing or binary data are asked for.
int run_fourier(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {FOURIER_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::os::SpawnRunner runner;
  const platform::os::StartResult r = runner.run(argv, platform::os::Wait::ForExit);
  // An EXPECT and not an ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns int.
  EXPECT_TRUE(r.started);
  return r.exit_status;
}

// Gives the last n lines of a text, empty ones included, to keep a failure message short. A line
// end at the close of the text adds no further line.
std::string last_nonblank_lines(const std::string& text, int n) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    // The last line may have no line end. Going on would compute npos + 1, which wraps to 0 and
    // would start the loop again from the top.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  // The comparison comes before the subtraction, as the sizes are unsigned: with 3 lines and n =
  // 12 the difference would wrap to a huge index.
  for (std::size_t i = lines.size() > static_cast<std::size_t>(n) ? lines.size() - static_cast<std::size_t>(n) : 0;
       i < lines.size(); ++i)
    out += lines[i] + "\n";
  return out;
}

// "file fou" and "file bin" stand without a name, so the files are abc.fou and abc.bin after the
// job abc. The binary map test counts on the three atoms, the four peaks, the title and the cell
// given here; change them together.
const std::string kJob =
    "title Centric test map\ncell 7.1 8.3 7.7 90 104.5 90\nspgr P 1 21/c 1\natom Fe1 0.13 0.21 0.08\n"
    "atom O1 0.36 0.07 0.27\natom O2 0.31 0.41 0.12\nfour fobs\nfile fou\nfile bin\nscan 4\nlist dist\nend\n";

TEST(FourierProgram, WholeRunWritesEveryFileAndEndsOk) {
  const auto dir = test_densmap_support::scratch("run_ok");
  write_text_file(dir / "abc.inp", kJob);
  fs::copy_file(data_path("centric_p21c.fou"), dir / "abc.fou");
  // The argument has no extension; the program finds abc.inp from it.
  EXPECT_EQ(run_fourier({(dir / "abc").string()}), 0);
  for (const char* ext : {".fout", ".pks", ".bin", ".vts", ".pdb", ".pgrid"}) {
    SCOPED_TRACE(ext);
    EXPECT_TRUE(fs::exists(dir / (std::string("abc") + ext)));
  }
  const std::string listing = read_text_file(dir / "abc.fout");
  // The closing line is matched with its line ends, and the check after it makes sure that the
  // error ending was not written as well.
  EXPECT_NE(listing.find("\n       Fourier Program finished OK\n"), std::string::npos) << last_nonblank_lines(listing, 12);
  EXPECT_EQ(listing.find("finished in Error"), std::string::npos);
  EXPECT_NE(listing.find(" !----     List of Distance/Angles (Atoms - Peaks)"), std::string::npos);
  EXPECT_NE(listing.find(" !----     Scan Peaks Information"), std::string::npos);
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(dir)) {
    // Looks through the whole folder, so a leftover under an unexpected base name is found too.
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

// Files that stood in the folder before a failing run must come out unchanged, and outputs that
// were not there must not appear.
TEST(FourierProgram, FailingStepEndsInErrorAndKeepsEarlierFiles) {
  const auto dir = test_densmap_support::scratch("run_fail");
  // The job names a reflection file but the cell line is missing: step 3 fails.
  write_text_file(dir / "abc.inp", "spgr P 1\nfour fobs\nfile fou\nfile bin\nend\n");
  // The reflection file is in place so that the absent cell line is the one reason for the
  // failure.
  fs::copy_file(data_path("centric_p21c.fou"), dir / "abc.fou");
  write_text_file(dir / "abc.vts", "user file\n");
  write_text_file(dir / "abc.bin", "user map\n");
  EXPECT_EQ(run_fourier({(dir / "abc").string()}), 1);
  const std::string listing = read_text_file(dir / "abc.fout");
  EXPECT_NE(listing.find(" => Message Error: You must provide cell parameters"), std::string::npos);
  EXPECT_NE(listing.find("\n       Fourier Program finished in Error\n"), std::string::npos);
  EXPECT_EQ(read_text_file(dir / "abc.vts"), "user file\n");
  EXPECT_EQ(read_text_file(dir / "abc.bin"), "user map\n");
  EXPECT_FALSE(fs::exists(dir / "abc.pdb"));
  EXPECT_FALSE(fs::exists(dir / "abc.pgrid"));
}

TEST(FourierProgram, ACellLengthPastAnyGridEndsInError) {
  // c = 1e38 asks for 4e38 grid points along c: the default grid is held to
  // the range of int (the conversion was undefined) and the synthesis then
  // refuses the grid.
  const auto dir = test_densmap_support::scratch("huge_cell");
  std::string job = kJob;
  // 16 is the length of the text being replaced. If the cell line of kJob changes, find returns
  // npos and replace throws.
  job.replace(job.find("cell 7.1 8.3 7.7"), 16, "cell 7.1 8.3 1e38");
  write_text_file(dir / "abc.inp", job);
  fs::copy_file(data_path("centric_p21c.fou"), dir / "abc.fou");
  EXPECT_EQ(run_fourier({(dir / "abc").string()}), 1);
  const std::string listing = read_text_file(dir / "abc.fout");
  // The other two axes follow the usual rule: 7.1 A asks for 28.4 points and gets 32, 8.3 A asks
  // for 33.2 and gets 64. The third number is the largest 32-bit int.
  EXPECT_NE(listing.find(" => Message Error: Grid dimensions out of range: 32 x 64 x 2147483647"), std::string::npos)
      << listing;
}

// The input may be named with its ".inp". A second argument without an extension gets ".fout",
// while "out.txt" is used as it stands.
TEST(FourierProgram, ListingNameRules) {
  const auto dir = test_densmap_support::scratch("names");
  write_text_file(dir / "abc.inp", kJob);
  fs::copy_file(data_path("centric_p21c.fou"), dir / "abc.fou");
  EXPECT_EQ(run_fourier({(dir / "abc.inp").string(), (dir / "out").string()}), 0);
  EXPECT_TRUE(fs::exists(dir / "out.fout"));
  EXPECT_EQ(run_fourier({(dir / "abc.inp").string(), (dir / "out.txt").string()}), 0);
  EXPECT_TRUE(fs::exists(dir / "out.txt"));
}

TEST(FourierProgram, CommandLineRefusals) {
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  // The list includes the program name, so this is a call with three arguments, one more than the
  // listing name tests use.
  platform::os::set_arguments(std::vector<std::string>{"fourier", "a", "b", "c"});
  EXPECT_EQ(densmap::Fourier_Main(), 1);
  std::string out = tavelox::textio::captured_text(tavelox::textio::kStdOut);
  EXPECT_NE(out.find(" => Message Error: Wrong arguments in command line\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Fourier Program finished in Error"), std::string::npos);
  // A name whose job code is blank would write ".vts" and the like.
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  platform::os::set_arguments(std::vector<std::string>{"fourier", ".inp"});
  // Called in this process and not through run_fourier, so that the text for standard output can
  // be captured.
  EXPECT_EQ(densmap::Fourier_Main(), 1);
  out = tavelox::textio::captured_text(tavelox::textio::kStdOut);
  EXPECT_NE(out.find("blank job code"), std::string::npos) << out;
}

TEST(FourierProgram, OpeningFailuresNameTheFile) {
  const auto dir = test_densmap_support::scratch("open_fail");
  write_text_file(dir / "abc.inp", kJob);
  // A path under a regular file cannot be created, whoever runs the test.
  write_text_file(dir / "plain", "a file, not a folder\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Holds the path with the extension added by the program, .inp or .fout, so the user sees the
    // name that was really tried.
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing input",
       {"fourier", (dir / "nosuch").string()},
       "Input Control File does not exist: " + (dir / "nosuch.inp").string()},
      {"listing not creatable",
       {"fourier", (dir / "abc").string(), (dir / "plain" / "out").string()},
       "Opening the Output File: " + (dir / "plain" / "out.fout").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
    platform::os::set_arguments(c.args);
    // Both failures come before a listing can be written, which is why the message is looked for
    // on standard output.
    EXPECT_EQ(densmap::Fourier_Main(), 1);
    const std::string out = tavelox::textio::captured_text(tavelox::textio::kStdOut);
    EXPECT_NE(out.find(" => Message Error: " + c.message + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Fourier Program finished in Error"), std::string::npos);
  }
}

TEST(PeakTable, ExactLayout) {
  densmap::Init_Density_Map_Job();
  auto& job = Density_Map_Job();
  // Set by hand along with the rows, as no peak search runs here; the count and the size of Peaks
  // have to agree.
  job.Peaks_Found = 12;
  // A row is x, y, z, occupancy and density. The first row alone has occupancy 0.5, to tell that
  // column from the others.
  for (int i = 0; i < 12; ++i) job.Peaks.push_back({0.25f, 0.5f, 0.125f, i == 0 ? 0.5f : 1.0f, 10.0f - static_cast<float>(i)});
  // With four decimals this value needs 11 characters in a column of 10, so ten asterisks are
  // expected in its place.
  job.Peaks[11][4] = 123456.7f;
  tavelox::textio::open_unit_capture(densmap::kPeaksUnit);
  densmap::Write_Peak_Table(densmap::kPeaksUnit);
  const std::string text = tavelox::textio::captured_text(densmap::kPeaksUnit);
  // The empty-looking rows of this raw string hold one blank each. An editor that trims trailing
  // blanks would break the comparison.
  const std::string head = R"(       Number of Peaks =    12
 
       Peak    x/a       y/b       z/c      Occ      Density
 
       Pk_1    0.2500    0.5000    0.1250    0.5000   10.0000
)";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("\n      Pk_12    0.2500    0.5000    0.1250    1.0000**********\n"), std::string::npos) << text;
}

TEST(BinaryMap, LengthFollowsTheSectionsAndOffsetsHold) {
  const auto dir = test_densmap_support::scratch("bin");
  write_text_file(dir / "abc.inp", kJob);
  fs::copy_file(data_path("centric_p21c.fou"), dir / "abc.fou");
  ASSERT_EQ(run_fourier({(dir / "abc").string()}), 0);
  const std::string raw = read_text_file(dir / "abc.bin");
  const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
  // The space-group block of the library's own writer, for its length.
  tavelox::symmetry::SpaceGroup_Type spg;
  // Must be the same symbol as in kJob, because the length of this block enters the offsets below.
  tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", spg);
  std::vector<std::uint8_t> block;
  tavelox::symmetry::Write_SpaceGroup_Binary(spg, block);
  // Sum of the blocks in front of the grid. 80 + 5 + 297 = 382 is where the space group starts,
  // and 3 * 599 stands for the three atoms of kJob.
  const std::size_t before_grid = 80 + 5 + 297 + block.size() + 4 + 3 * 599 + 652 + 28;
  tavelox::Byte_Reader r(bytes, before_grid);
  const int nx = r.i32(), ny = r.i32(), nz = r.i32();
  EXPECT_EQ(nx, 32);
  // After the three grid numbers start come 56 + 8 bytes and then 4 bytes per grid point, so an
  // error in any earlier block shifts this end too.
  const std::size_t density_end = before_grid + 56 + 8 + 4 * static_cast<std::size_t>(nx * ny * nz);
  // The number of peaks is the last integer before the grid, and it must be the 4 asked for with
  // "scan 4".
  tavelox::Byte_Reader v(bytes, before_grid - 4);
  const int peaks = v.i32();
  EXPECT_EQ(peaks, 4);
  // The entry count is read at density_end, so the file has to reach at least four bytes past it.
  ASSERT_GE(bytes.size(), density_end + 4);
  tavelox::Byte_Reader pk(bytes, density_end);
  const int entries = pk.i32();
  // Equality, not a lower bound: nothing may follow the last 599-byte entry.
  EXPECT_EQ(bytes.size(), density_end + 4 + 599 * static_cast<std::size_t>(entries));
  // The title has 16 characters; the two blanks after it show that its field is filled with blanks
  // and not with zero bytes.
  EXPECT_EQ(raw.substr(0, 18), "Centric test map  ");
  tavelox::Byte_Reader cell(bytes, 85);
  EXPECT_FLOAT_EQ(cell.f32(), 7.1f);
  // Start of the space-group block, 80 + 5 + 297. Reading it back with the library's own reader
  // proves both the offset and the content.
  std::size_t pos = 382;
  tavelox::symmetry::SpaceGroup_Type back;
  bool ok = false;
  tavelox::symmetry::Read_SpaceGroup_Binary(back, bytes, pos, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.Multiplicity, 4);
}

}  // namespace test_densmap_program

namespace test_densmap_program_more {

using densmap::Density_Map_Job;
using test_densmap_support::read_job;

// Reads a three-reflection job in this process and returns its listing. The map is not computed
// yet, so a test can still change fields of the shared job before Calc_Fourier_Map.
std::string small_job(const std::filesystem::path& dir, const std::string& extra) {
  test_densmap_support::write_text_file(dir / "a.fou", "1 0 0 10 10 0\n0 1 0 8 8 90\n1 1 1 5 5 180\n");
  return read_job("title Small\ncell 5 6 7 90 90 90\nspgr P 21 21 21\nfour fobs\nfile fou " + (dir / "a.fou").string() +
                  "\n" + extra);
}

TEST(BinaryMap, WithoutPeaksTheFileEndsAfterTheDensity) {
  const auto dir = test_densmap_support::scratch("bin_nopeaks");
  // Three atoms, to match the 3 * 599 bytes in the expected length.
  small_job(dir, "atom Fe1 0.1 0.2 0.3\natom O1 0.3 0.1 0.2\natom O2 0.4 0.4 0.1\n");
  densmap::Calc_Fourier_Map();
  ASSERT_FALSE(Density_Map_Job().Job_Error);
  const auto bytes = densmap::Density_Map_Binary_Bytes();
  std::vector<std::uint8_t> block;
  tavelox::symmetry::Write_SpaceGroup_Binary(Density_Map_Job().Space_Group, block);
  const std::size_t n = Density_Map_Job().Density.size();
  // Edges of 5, 6 and 7 A ask for 20, 24 and 28 points, and all three go up to 32.
  EXPECT_EQ(n, 32u * 32u * 32u);
  // The sum stops at the density: without a peak search not even the four-byte entry count is
  // written.
  EXPECT_EQ(bytes.size(), 80 + 5 + 297 + block.size() + 4 + 3 * 599 + 652 + 28 + 56 + 8 + 4 * n);
}

TEST(BinaryMap, UnwritableFileEndsTheJobInError) {
  const auto dir = test_densmap_support::scratch("bin_fail");
  small_job(dir, "");
  densmap::Calc_Fourier_Map();
  // Set after the read, so the job is in order up to the moment the file is opened in a folder
  // that does not exist.
  Density_Map_Job().Binary_File = (dir / "no_such_folder" / "a.bin").string();
  densmap::Write_Density_Map_Binary();
  EXPECT_TRUE(Density_Map_Job().Job_Error);
  EXPECT_NE(tavelox::textio::captured_text(densmap::kListingUnit).find(" => Message Error: Opening the Binary File: "),
            std::string::npos);
}

TEST(Synthesis, FftRefusalEndsTheJobInError) {
  const auto dir = test_densmap_support::scratch("fft_fail");
  small_job(dir, "");
  // Put in after the reader has chosen its grid, since the grid rules would not let 12 through. It
  // is not a power of two, and the FFT refuses it.
  Density_Map_Job().Map_Grid = {12, 16, 16};
  densmap::Calc_Fourier_Map();
  EXPECT_TRUE(Density_Map_Job().Job_Error);
  EXPECT_NE(tavelox::textio::captured_text(densmap::kListingUnit).find("The FFT of the map failed"), std::string::npos);
  // No half-made map may be left for later steps to use.
  EXPECT_TRUE(Density_Map_Job().Density.empty());
}

TEST(PeakSearch, ZeroCountFailsAndWritesNoFile) {
  const auto dir = test_densmap_support::scratch("scan0");
  // A count of zero passes the reader here and is refused by the peak search.
  small_job(dir, "scan 0\n");
  Density_Map_Job().Peaks_File = (dir / "a.pks").string();
  densmap::Calc_Fourier_Map();
  densmap::Search_And_Write_Peaks();
  EXPECT_TRUE(Density_Map_Job().Job_Error);
  EXPECT_NE(tavelox::textio::captured_text(densmap::kListingUnit).find(" => Message Error: Number of peaks to found is zero"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "a.pks"));
}

TEST(Listing, PlainJobHasFourSectionsAndLongTitlesAreCut) {
  const auto dir = test_densmap_support::scratch("listing");
  small_job(dir, "");
  // 80 characters are more than the heading line takes: 72 are kept and "..." is added.
  densmap::Density_Map_Job().Map_Title = std::string(80, 'T');
  densmap::Calc_Fourier_Map();
  // Opened anew after the map is computed, so the headings counted below are those of
  // Write_Map_Listing.
  tavelox::textio::open_unit_capture(densmap::kListingUnit);
  densmap::Write_Map_Listing(densmap::kListingUnit);
  const std::string text = tavelox::textio::captured_text(densmap::kListingUnit);
  int heads = 0;
  for (std::size_t p = text.find(" !----     "); p != std::string::npos; p = text.find(" !----     ", p + 1)) ++heads;
  EXPECT_EQ(heads, 4) << text;
  for (const char* title : {"Files Information", "Cell parameters Information", "Space Group Information", "FFT Information"})
    EXPECT_NE(text.find(std::string(" !----     ") + title + "\n"), std::string::npos) << title;
  EXPECT_NE(text.find("\n !----  " + std::string(72, 'T') + "...\n"), std::string::npos);
  // Dx is the step as a fraction of the cell edge, 1/32 = 0.03125, printed with three decimals.
  EXPECT_NE(text.find("\n       Grid Dimensions:    Nx =   32   Dx =  0.031\n"), std::string::npos) << text;
}

TEST(CommandLine, BlankAnswerToThePromptEndsTheJobSilently) {
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  // Standard input is replaced by a single line end, the answer of a user who just presses Enter.
  tavelox::textio::open_unit_text(tavelox::textio::kStdIn, "\n");
  platform::os::set_arguments(std::vector<std::string>{"fourier"});
  densmap::Init_Density_Map_Job();
  densmap::Read_Command_Line();
  // The job is marked as failed so that nothing runs after it, but a blank answer is not reported
  // as an error message.
  EXPECT_TRUE(Density_Map_Job().Job_Error);
  const std::string out = tavelox::textio::captured_text(tavelox::textio::kStdOut);
  EXPECT_NE(out.find(" Input Data File (.inp): "), std::string::npos);
  EXPECT_EQ(out.find("Message Error"), std::string::npos);
  // Every banner line is 78 characters wide.
  std::size_t start = 0;
  for (int n = 0; n < 6; ++n) {
    const std::size_t end = out.find('\n', start);
    // An ASSERT, because with npos the next start would wrap to 0 and the loop would measure the
    // first line again.
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(end - start, 78u) << out.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace test_densmap_program_more
