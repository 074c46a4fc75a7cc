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

int run_fourier(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {FOURIER_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::os::SpawnRunner runner;
  const platform::os::StartResult r = runner.run(argv, platform::os::Wait::ForExit);
  EXPECT_TRUE(r.started);
  return r.exit_status;
}

std::string last_nonblank_lines(const std::string& text, int n) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  for (std::size_t i = lines.size() > static_cast<std::size_t>(n) ? lines.size() - static_cast<std::size_t>(n) : 0;
       i < lines.size(); ++i)
    out += lines[i] + "\n";
  return out;
}

const std::string kJob =
    "title Centric test map\ncell 7.1 8.3 7.7 90 104.5 90\nspgr P 1 21/c 1\natom Fe1 0.13 0.21 0.08\n"
    "atom O1 0.36 0.07 0.27\natom O2 0.31 0.41 0.12\nfour fobs\nfile fou\nfile bin\nscan 4\nlist dist\nend\n";

TEST(FourierProgram, WholeRunWritesEveryFileAndEndsOk) {
  const fs::path dir = test_densmap_support::scratch("run_ok");
  write_text_file(dir / "abc.inp", kJob);
  fs::copy_file(data_path("centric_p21c.fou"), dir / "abc.fou");
  EXPECT_EQ(run_fourier({(dir / "abc").string()}), 0);
  for (const char* ext : {".fout", ".pks", ".bin", ".vts", ".pdb", ".pgrid"}) {
    SCOPED_TRACE(ext);
    EXPECT_TRUE(fs::exists(dir / (std::string("abc") + ext)));
  }
  const std::string listing = read_text_file(dir / "abc.fout");
  EXPECT_NE(listing.find("\n       Fourier Program finished OK\n"), std::string::npos) << last_nonblank_lines(listing, 12);
  EXPECT_EQ(listing.find("finished in Error"), std::string::npos);
  EXPECT_NE(listing.find(" !----     List of Distance/Angles (Atoms - Peaks)"), std::string::npos);
  EXPECT_NE(listing.find(" !----     Scan Peaks Information"), std::string::npos);
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

TEST(FourierProgram, FailingStepEndsInErrorAndKeepsEarlierFiles) {
  const fs::path dir = test_densmap_support::scratch("run_fail");
  // The job names a reflection file but the cell line is missing: step 3 fails.
  write_text_file(dir / "abc.inp", "spgr P 1\nfour fobs\nfile fou\nfile bin\nend\n");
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

TEST(FourierProgram, ListingNameRules) {
  const fs::path dir = test_densmap_support::scratch("names");
  write_text_file(dir / "abc.inp", kJob);
  fs::copy_file(data_path("centric_p21c.fou"), dir / "abc.fou");
  EXPECT_EQ(run_fourier({(dir / "abc.inp").string(), (dir / "out").string()}), 0);
  EXPECT_TRUE(fs::exists(dir / "out.fout"));
  EXPECT_EQ(run_fourier({(dir / "abc.inp").string(), (dir / "out.txt").string()}), 0);
  EXPECT_TRUE(fs::exists(dir / "out.txt"));
}

TEST(FourierProgram, CommandLineRefusals) {
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  platform::os::set_arguments(std::vector<std::string>{"fourier", "a", "b", "c"});
  EXPECT_EQ(densmap::Fourier_Main(), 1);
  std::string out = tavelox::textio::captured_text(tavelox::textio::kStdOut);
  EXPECT_NE(out.find(" => Message Error: Wrong arguments in command line\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Fourier Program finished in Error"), std::string::npos);
  // A name whose job code is blank would write ".vts" and the like.
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  platform::os::set_arguments(std::vector<std::string>{"fourier", ".inp"});
  EXPECT_EQ(densmap::Fourier_Main(), 1);
  out = tavelox::textio::captured_text(tavelox::textio::kStdOut);
  EXPECT_NE(out.find("blank job code"), std::string::npos) << out;
}

TEST(PeakTable, ExactLayout) {
  densmap::Init_Density_Map_Job();
  auto& job = Density_Map_Job();
  job.Peaks_Found = 12;
  for (int i = 0; i < 12; ++i) job.Peaks.push_back({0.25f, 0.5f, 0.125f, i == 0 ? 0.5f : 1.0f, 10.0f - static_cast<float>(i)});
  job.Peaks[11][4] = 123456.7f;
  tavelox::textio::open_unit_capture(densmap::kPeaksUnit);
  densmap::Write_Peak_Table(densmap::kPeaksUnit);
  const std::string text = tavelox::textio::captured_text(densmap::kPeaksUnit);
  const std::string head = R"(       Number of Peaks =    12
 
       Peak    x/a       y/b       z/c      Occ      Density
 
       Pk_1    0.2500    0.5000    0.1250    0.5000   10.0000
)";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("\n      Pk_12    0.2500    0.5000    0.1250    1.0000**********\n"), std::string::npos) << text;
}

TEST(BinaryMap, LengthFollowsTheSectionsAndOffsetsHold) {
  const fs::path dir = test_densmap_support::scratch("bin");
  write_text_file(dir / "abc.inp", kJob);
  fs::copy_file(data_path("centric_p21c.fou"), dir / "abc.fou");
  ASSERT_EQ(run_fourier({(dir / "abc").string()}), 0);
  const std::string raw = read_text_file(dir / "abc.bin");
  const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
  // The space-group block of the library's own writer, for its length.
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", spg);
  std::vector<std::uint8_t> block;
  tavelox::symmetry::Write_SpaceGroup_Binary(spg, block);
  const std::size_t before_grid = 80 + 5 + 297 + block.size() + 4 + 3 * 599 + 652 + 28;
  tavelox::Byte_Reader r(bytes, before_grid);
  const int nx = r.i32(), ny = r.i32(), nz = r.i32();
  EXPECT_EQ(nx, 32);
  const std::size_t density_end = before_grid + 56 + 8 + 4 * static_cast<std::size_t>(nx * ny * nz);
  tavelox::Byte_Reader v(bytes, before_grid - 4);
  const int peaks = v.i32();
  EXPECT_EQ(peaks, 4);
  ASSERT_GE(bytes.size(), density_end + 4);
  tavelox::Byte_Reader pk(bytes, density_end);
  const int entries = pk.i32();
  EXPECT_EQ(bytes.size(), density_end + 4 + 599 * static_cast<std::size_t>(entries));
  EXPECT_EQ(raw.substr(0, 18), "Centric test map  ");
  tavelox::Byte_Reader cell(bytes, 85);
  EXPECT_FLOAT_EQ(cell.f32(), 7.1f);
  std::size_t pos = 382;
  tavelox::symmetry::SpaceGroup_Type back;
  bool ok = false;
  tavelox::symmetry::Read_SpaceGroup_Binary(back, bytes, pos, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.Multiplicity, 4);
}

}  // namespace test_densmap_program
