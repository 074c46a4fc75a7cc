// gdensmap's input file: the layout against a golden file; a table of
// settings written, read by fourier's own reader into the same job, run by
// fourier to "finished OK", and read back by the lenient reader to the same
// text; the lenient reader's cases; the kinds of files; the number fields.
#include <cmath>

#include "foundations/strings_text.h"

#include "test_gdensmap_support.h"

namespace {

using namespace gdensmap_test;

// fourier's reader on a file of the folder, its listing captured.
std::string console_read(const std::string& name) {
  // The job is a shared global, so it is reset and set up anew before the name goes in. Both units
  // must be open before the reader runs: one holds the input text, the other collects what the
  // reader prints. Callers then look at Density_Map_Job() for the result and use the returned
  // listing mainly to explain a failure. A second call replaces the job of the first.
  densmap::Reset_Densmap();
  densmap::Init_Density_Map_Job();
  densmap::Density_Map_Job().Input_File = name;
  tavelox::textio::open_unit_text(densmap::kInputUnit, read_file(name));
  tavelox::textio::open_unit_capture(densmap::kListingUnit);
  densmap::Read_Density_Map_Input();
  return tavelox::textio::captured_text(densmap::kListingUnit);
}

// The text comes from the window's shared data, so a test must finish its settings before it calls
// this.
void write_lines(const std::string& name) { write_file(name, joined(prog::Input_File_Lines())); }

// The setting of one row of the table.
struct Setting {
  // Also becomes the name of the generated test, so it must be unique in the table and hold just
  // letters, digits or underscores.
  const char* name;
  const char* input;  // the input file's name
  const char* reflections;
  // The number the window keeps for the kind of map; fourier's job must come back with the same
  // number after reading the word in the file.
  int fourier;
  // Position of the value on a reflection line, counted from 1; 0 marks a value the file does not
  // have. The row {1, 2, 3, 0, 0, 0, 0, 4, 5} means h k l a b.
  int columns[9];  // h k l fo fc si ph a b
  float s_min, s_max, sigma;
  // 2 and 3 ask for distances, and then dist below is compared too; with 0 or 1 it is left out of
  // the comparison.
  int list;
  // Smallest and largest distance, then the extra limit, where 0 means that the line carries two
  // numbers.
  float dist[3];
  bool b_values;
  bool hall_only;
  // Used for all three directions; 0 leaves the grid line out of the file.
  int grid;
};

// GoogleTest prints the parameter of a failed test with this operator; without it the row would
// appear as a dump of bytes.
std::ostream& operator<<(std::ostream& o, const Setting& s) { return o << s.name; }

// The first row is the plain case, and most of the others change one thing in it: the kind of map,
// the columns, the limits, the file names, the distances or the atoms. A new option of the input
// file gets its round trip by adding a row here.
const Setting kSettings[] = {
    {"Fobs", "abc.inp", "abc.fou", 1, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0, 0, 0, 0, {0, 0, 0}, false, false, 24},
    {"Fcalc", "abc.inp", "abc.fou", 2, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0, 0.6f, 0, 0, {0, 0, 0}, false, false, 20},
    {"Difference", "abc.inp", "abc.fou", 3, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0.1f, 0.5f, 0, 1, {0, 0, 0}, false, false, 0},
    {"PattersonFosq", "abc.inp", "abc.fou", 4, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0, 0, 0, 0, {0, 0, 0}, false, false, 24},
    {"PattersonFcsq", "abc.inp", "abc.fou", 5, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0, 0, 0, 0, {0, 0, 0}, false, false, 24},
    {"UserAB", "abc.inp", "abc.fou", 6, {1, 2, 3, 0, 0, 0, 0, 4, 5}, 0, 0, 0, 0, {0, 0, 0}, false, false, 24},
    // A gap in the columns (the reflection file's fifth number unused).
    {"ColumnGap", "abc.inp", "abc.fou", 1, {1, 2, 3, 4, 0, 0, 6, 0, 0}, 0, 0, 0, 0, {0, 0, 0}, false, false, 24},
    {"SigmaOnly", "abc.inp", "abc.fou", 1, {1, 2, 3, 4, 0, 5, 6, 0, 0}, 0, 0, 0.5f, 0, {0, 0, 0}, false, false, 24},
    {"DottedNames", "run.2.inp", "run.2.fou", 1, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0, 0, 0, 0, {0, 0, 0}, false, false, 24},
    {"BlankInNames", "my map.inp", "my data.fou", 1, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0, 0, 0, 0, {0, 0, 0}, false, false, 24},
    {"HallOnlySetting", "abc.inp", "abc.fou", 1, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0, 0, 0, 0, {0, 0, 0}, false, true, 24},
    {"ListDistTwoNumbers", "abc.inp", "abc.fou", 1, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0, 0, 0, 2, {1.2f, 2.6f, 0}, false, false, 24},
    {"ListDistThreeNumbers", "abc.inp", "abc.fou", 1, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0, 0, 0, 3, {1.1f, 2.4f, 3.0f}, false, false, 24},
    {"AtomsWithB", "abc.inp", "abc.fou", 1, {1, 2, 3, 4, 5, 0, 6, 0, 0}, 0, 0, 0, 0, {0, 0, 0}, true, false, 24},
};

// The first entry of the table whose Hermann-Mauguin text an earlier entry
// has too: only its Hall symbol names it.
int hall_only_entry() {
  // The table must be filled before it is searched. The lookup by Hermann-Mauguin text answers
  // with an entry number counted from 1, so an entry that finds itself gives k + 1. Any other
  // answer means that the text leads elsewhere and cannot name this entry.
  tavelox::spgtables::Set_SpaceGroup_Table();
  const auto& t = tavelox::spgtables::SpaceGroup_Info_Table;
  for (std::size_t k = 0; k < t.size(); ++k)
    if (tavelox::spgtables::Info_Entry_Of_HM(t[k].HM.trimmed()) != static_cast<int>(k) + 1) return static_cast<int>(k) + 1;
  // No entry has the number 0, so the caller can tell that nothing was found.
  return 0;
}

class InputFileSettings : public Gdensmap_Test, public ::testing::WithParamInterface<Setting> {};

// Takes one row through four stages: the window's data are written as a file, fourier's reader
// turns the file into a job that must agree with the data, the real program runs on it, and the
// lenient reader loads it again. Writing once more must then give the same text, so opening and
// saving a file does not let it drift.
TEST_P(InputFileSettings, FourierReadsTheSameJobRunsItAndTheTextIsAFixedPoint) {
  const Setting& s = GetParam();
  // Supplies the title, cell, group and atoms that the row does not name. The row's values are
  // laid over it, so this has to come first.
  centric_data();
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  m.Reflection_File = s.reflections;
  m.Fourier_Type = s.fourier;
  // The order must be that of Setting::columns and of the array got further down, since the three
  // are matched by index alone.
  int* col[9] = {&m.Col_H, &m.Col_K, &m.Col_L, &m.Col_Fo, &m.Col_Fc, &m.Col_Sigma, &m.Col_Phase, &m.Col_A, &m.Col_B};
  for (int i = 0; i < 9; ++i) *col[i] = s.columns[i];
  m.S_Min = s.s_min, m.S_Max = s.s_max, m.Sigma_Cut = s.sigma;
  m.List_Mode = s.list;
  m.Dist_Min = s.dist[0], m.Dist_Max = s.dist[1], m.Dist_Extra = s.dist[2];
  m.Map_Grid = {s.grid, s.grid, s.grid};
  m.Peak_Count = 3;
  m.F000 = 12.5f;
  m.Scale = 1.25f;
  if (s.b_values) set_atoms({{"Fe1", 0.13f, 0.21f, 0.08f, 0.5f, 0.45f}, {"O1", 0.36f, 0.07f, 0.27f, 0.0f, 1.2f},
                             {"O2", 0.31f, 0.41f, 0.12f, 1.0f, 0.0f}});
  int entry = 0;
  if (s.hall_only) {
    entry = hall_only_entry();
    ASSERT_GT(entry, 0);
    // Entry numbers count from 1 and the table from 0.
    const auto& e = tavelox::spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(entry - 1)];
    // As the space-group page keeps a Hall choice: upper-cased.
    m.Spg_Symbol = tavelox::strings::Upper_Case_Copy(e.Hall.trimmed());
    // The centric map's cell holds only for its own group: a cell that
    // every setting takes.
    m.Cell.Cell_Lengths = {8.0f, 8.0f, 8.0f};
    m.Cell.Cell_Angles = {90.0f, 90.0f, 90.0f};
    // Numbers 143 to 194 are the trigonal and hexagonal groups, whose hexagonal axes need a gamma
    // of 120 degrees; the right angles set above would contradict their symmetry.
    if (e.Number >= 143 && e.Number <= 194) m.Cell.Cell_Angles = {90.0f, 90.0f, 120.0f};
  }
  // The data are copied under the name the row gives, so that the name written in the input file,
  // blanks and dots included, is the one fourier has to open.
  fs::copy_file(std::string(DENSMAP_DATA) + "/centric_p21c.fou", dir_ / s.reflections);
  write_lines(s.input);
  const std::string written = read_file(dir_ / s.input);
  // The count of line ends equals the count of lines, so no line carries a line break of its own
  // that a reader would take for a further directive.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), static_cast<long>(prog::Input_File_Lines().size()));

  // fourier's reader: the same job.
  const std::string listing = console_read(s.input);
  const densmap::Density_Map_Job_Type& job = densmap::Density_Map_Job();
  // The comparisons below mean nothing for a job that was refused, so the test stops here and
  // shows both the listing and the file.
  ASSERT_FALSE(job.Job_Error) << listing << written;
  EXPECT_EQ(job.Map_Title, m.Map_Title);
  for (int i = 0; i < 3; ++i) {
    // The file rounds, so the tolerances are half a unit of the last written place: lengths have
    // four decimals (5e-5), angles have two (5e-3).
    EXPECT_NEAR(job.Cell.Cell_Lengths[i], m.Cell.Cell_Lengths[i], 5e-5f);
    EXPECT_NEAR(job.Cell.Cell_Angles[i], m.Cell.Cell_Angles[i], 5e-3f);
  }
  if (s.hall_only) {
    tavelox::spgtables::Set_SpaceGroup_Table();
    const auto& e = tavelox::spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(entry - 1)];
    EXPECT_EQ(job.Space_Group.Group_Number, e.Number);
    // The symbol went into the file in capitals, so case must not count in this comparison.
    EXPECT_EQ(tavelox::strings::Upper_Case_Copy(job.Space_Group.Hall_Symbol.trimmed()),
              tavelox::strings::Upper_Case_Copy(e.Hall.trimmed()));
  } else {
    // 14 is the number of P 21/c, the group of the base data.
    EXPECT_EQ(job.Space_Group.Group_Number, 14);
  }
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(job.Atoms.Num_Atoms, m.Atoms.Num_Atoms);
  for (int i = 0; i < m.Atoms.Num_Atoms; ++i) {
    const auto& a = job.Atoms.Atom[static_cast<std::size_t>(i)];
    const auto& b = m.Atoms.Atom[static_cast<std::size_t>(i)];
    EXPECT_EQ(a.Lab.trimmed(), b.Lab.trimmed());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.X[k], b.X[k], 5e-5f);
    // An occupancy of 0 in the window means that none was given. The atom line then ends after the
    // coordinates and fourier fills in its own value, so there is nothing to compare.
    if (b.Occ > 0) {
      EXPECT_NEAR(a.Occ, b.Occ, 5e-4f);
    }
  }
  EXPECT_EQ(job.Reflection_File, s.reflections);
  EXPECT_EQ(job.Fourier_Type, s.fourier);
  EXPECT_EQ(job.Map_Grid, m.Map_Grid);
  // 12.5 and 1.25 are exact in binary, so they come through the decimal text unchanged and need no
  // tolerance of their own.
  EXPECT_FLOAT_EQ(job.F000, 12.5f);
  EXPECT_FLOAT_EQ(job.Scale, 1.25f);
  EXPECT_NEAR(job.S_Min, s.s_min, 5e-5f);
  EXPECT_NEAR(job.S_Max, s.s_max, 5e-5f);
  EXPECT_NEAR(job.Sigma_Cut, s.sigma, 5e-5f);
  const int got[9] = {job.Col_H, job.Col_K, job.Col_L, job.Col_Fo, job.Col_Fc, job.Col_Sigma, job.Col_Phase, job.Col_A, job.Col_B};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], s.columns[i]) << "column " << i;
  EXPECT_EQ(job.List_Mode, s.list);
  // Without a distance listing the row's numbers are not what the job holds, so they are compared
  // just for the rows with 2 or 3.
  if (s.list >= 2) {
    EXPECT_NEAR(job.Dist_Min, s.dist[0], 5e-4f);
    EXPECT_NEAR(job.Dist_Max, s.dist[1], 5e-4f);
    EXPECT_NEAR(job.Dist_Extra, s.dist[2], 5e-4f);
  }
  EXPECT_EQ(job.Peak_Count, 3);
  EXPECT_EQ(job.Binary_Output, 1);

  // fourier runs on it.
  platform::os::SpawnRunner runner;
  // This is the real program in a process of its own. It gets the bare file name, so it depends on
  // the current folder being the one the files were written in.
  const std::vector<std::string> argv{FOURIER_PROGRAM, s.input};
  const platform::os::StartResult r = runner.run(argv, platform::os::Wait::ForExit);
  // Tells that the process came up, not that its work succeeded; that is read from the listing
  // below.
  ASSERT_TRUE(r.started);
  const std::string out = read_file(dir_ / (densmap::Job_Code_Of(s.input) + ".fout"));
  // Shows the last 2000 characters at most, where the end of the run is. The size is tested first
  // because it is unsigned, and subtracting 2000 from a shorter text would wrap round to a huge
  // start.
  EXPECT_NE(out.find("Fourier Program finished OK"), std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  EXPECT_TRUE(fs::exists(dir_ / w::Binary_Name_Of(s.input)));

  // Our reader and writer: the same text again.
  const w::Density_Map_Data_Type before = m;
  // The reader fills the same data that m refers to, which is why the old values were copied to
  // before first.
  ASSERT_TRUE(prog::Read_Input_Lenient(s.input));
  EXPECT_EQ(joined(prog::Input_File_Lines()), written);
  // The B values stand behind a comment mark on the atom lines, so the comparison with fourier's
  // job leaves them out; here they are checked against the copy.
  for (int i = 0; i < m.Atoms.Num_Atoms; ++i)
    EXPECT_NEAR(m.Atoms.Atom[static_cast<std::size_t>(i)].Biso, before.Atoms.Atom[static_cast<std::size_t>(i)].Biso, 5e-5f);
  EXPECT_EQ(m.Reflection_File, s.reflections);
}

INSTANTIATE_TEST_SUITE_P(Table, InputFileSettings, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Setting>& i) { return std::string(i.param.name); });

class InputFileLayout : public Gdensmap_Test {};

// Every line of the layout, with atoms, grid, limits, both listings and the
// peak search, checked by hand against the table of the layout.
TEST_F(InputFileLayout, FullSettingGivesTheGoldenFile) {
  centric_data();
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  m.Map_Title = "Golden Title";
  m.Cell.Cell_Lengths = {7.1f, 8.3f, 17.765f};
  set_atoms({{"Fe1", 0.13f, 0.21f, 0.08f, 0.5f, 0.0f}, {"O1long", -0.36f, 0.07f, 0.27f, 0.0f, 1.25f}});
  m.S_Min = 0.05f, m.S_Max = 0.6f, m.Sigma_Cut = 3.0f;
  m.Col_Sigma = 0;
  m.List_Mode = 3;
  m.Dist_Min = 1.0f, m.Dist_Max = 2.5f, m.Dist_Extra = 3.2f;
  m.Peak_Count = 15;
  m.F000 = 100.0f;
  const std::string text = joined(prog::Input_File_Lines());
  // With this variable set the golden file is rewritten just before it is read, so the comparison
  // passes whatever the text is. After such a run the new file has to be checked by hand.
  if (std::getenv("GDENSMAP_WRITE_GOLDEN") != nullptr) write_file(golden_path("full_setting.inp"), text);
  EXPECT_EQ(text, read_file(golden_path("full_setting.inp")));
}

TEST_F(InputFileLayout, OptionalLinesFollowTheirConditions) {
  struct Case {
    const char* name;
    // Changes the shared data after the base has been set; the case then looks at the text that
    // results.
    std::function<void()> set;
    // A null pointer here or in absent means that this side is not checked.
    const char* present;
    const char* absent;
  };
  // An S_Max of 0.00005 counts as no limit and gives no range line. The line break before "
  // Fourier " in the last case ties the search to the start of a line, so the word inside another
  // line would not count.
  const std::vector<Case> cases = {
      {"GridZero", [] { w::Density_Map_Data().Map_Grid = {0, 0, 0}; }, nullptr, " Grid "},
      {"Grid64", [] { w::Density_Map_Data().Map_Grid = {64, 64, 64}; }, " Grid   64  64  64\n", nullptr},
      {"TinySmax", [] { w::Density_Map_Data().S_Max = 0.00005f; }, nullptr, " Reflec Srange"},
      {"Columns", [] {
         // The words follow the column numbers, not the order of the fields: a is 4, b is 5 and fo
         // is 6, which gives "a b fo" after h k l.
         auto& m = w::Density_Map_Data();
         m.Col_H = 1, m.Col_K = 2, m.Col_L = 3, m.Col_Fo = 6, m.Col_A = 4, m.Col_B = 5, m.Col_Fc = m.Col_Phase = 0;
       }, " Form h k l a b fo\n", nullptr},
      {"NoColumns", [] {
         // With no column chosen the line still appears and names the usual six.
         auto& m = w::Density_Map_Data();
         m.Col_H = m.Col_K = m.Col_L = m.Col_Fo = m.Col_Fc = m.Col_Phase = 0;
       }, " Form h k l fo fc phase\n", nullptr},
      {"DefaultColumns", [] {
         auto& m = w::Density_Map_Data();
         m.Col_H = 1, m.Col_K = 2, m.Col_L = 3, m.Col_Fo = 4, m.Col_Fc = 5, m.Col_Sigma = 6, m.Col_Phase = 7;
       }, " Form h k l fo fc si ph\n", nullptr},
      {"ZeroOccupancy", [] { set_atoms({{"C1", 0.5f, 0.25f, 0.125f, 0.0f, 0.0f}}); },
       " Atom  C1    0.5000  0.2500  0.1250\n", nullptr},
      {"AtomsFileFirst", [] { w::Density_Map_Data().Atoms_File = "my atoms.atm"; },
       " File atom \"my atoms.atm\"", " Atom "},
      {"NoPeaks", [] { w::Density_Map_Data().Peak_Count = 0; }, nullptr, " Scan "},
      {"NoList", [] { w::Density_Map_Data().List_Mode = 0; }, nullptr, "Additional List"},
      {"Patterson", [] { w::Density_Map_Data().Fourier_Type = 5; }, " Fourier patterson fcsq\n", nullptr},
      {"NoType", [] { w::Density_Map_Data().Fourier_Type = 0; }, nullptr, "\n Fourier "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one set of data, so each starts from a reset and the base; otherwise the
    // zero grid of the first case would still hold in a later one that does not set it.
    prog::Reset_Input_Data();
    centric_data();
    c.set();
    const std::string text = joined(prog::Input_File_Lines());
    // The test for null is needed, as searching a string for a null pointer is undefined.
    if (c.present) {
      EXPECT_NE(text.find(c.present), std::string::npos) << text;
    }
    if (c.absent) {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
  }
}

// Values that fill their fields, or need more, stay apart and whole: both
// readers get them back.
TEST_F(InputFileLayout, WideValuesStayApartAndWhole) {
  centric_data();
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  m.Cell.Cell_Lengths = {7.1f, 150.0f, 199.5f};
  m.Map_Grid = {1000, 1000, 999};
  // A coordinate has a field of eight characters. 123.2500 and -12.5000 fill it completely, so a
  // blank must be put before them to keep them from running into the text on their left.
  set_atoms({{"Fe1", 123.25f, -12.5f, 0.08f, 0.0f, 0.0f}});
  m.F000 = 123456.5f;
  m.Scale = 2.0f;
  m.List_Mode = 2;
  m.Dist_Min = 100.0f, m.Dist_Max = 1234.5f;
  fs::copy_file(std::string(DENSMAP_DATA) + "/centric_p21c.fou", dir_ / "abc.fou");
  write_lines("wide.inp");
  const std::string written = read_file(dir_ / "wide.inp");
  EXPECT_NE(written.find(" Cell   7.1000 150.0000 199.5000   90.00  104.50   90.00\n"), std::string::npos) << written;
  // Grid numbers have fields of four. 1000 fills one and gets a blank in front, while 999 already
  // brings its own.
  EXPECT_NE(written.find(" Grid  1000 1000 999\n"), std::string::npos) << written;
  EXPECT_NE(written.find(" Atom  Fe1  123.2500 -12.5000  0.0800\n"), std::string::npos) << written;
  const std::string listing = console_read("wide.inp");
  const densmap::Density_Map_Job_Type& job = densmap::Density_Map_Job();
  ASSERT_FALSE(job.Job_Error) << listing;
  EXPECT_FLOAT_EQ(job.Cell.Cell_Lengths[1], 150.0f);
  EXPECT_FLOAT_EQ(job.Cell.Cell_Lengths[2], 199.5f);
  // The inner parentheses keep the commas of the braces from splitting the macro's arguments.
  EXPECT_EQ(job.Map_Grid, (tavelox::Vec3<int>{1000, 1000, 999}));
  EXPECT_FLOAT_EQ(job.Atoms.Atom[0].X[0], 123.25f);
  EXPECT_FLOAT_EQ(job.Atoms.Atom[0].X[1], -12.5f);
  EXPECT_FLOAT_EQ(job.F000, 123456.5f);
  EXPECT_FLOAT_EQ(job.Scale, 2.0f);
  EXPECT_FLOAT_EQ(job.Dist_Max, 1234.5f);
  // The lenient reader must find the same borders between the numbers as fourier's did; equal text
  // after writing shows that it does.
  ASSERT_TRUE(prog::Read_Input_Lenient("wide.inp"));
  EXPECT_EQ(joined(prog::Input_File_Lines()), written);
}

TEST_F(InputFileLayout, FixedFieldsRoundLikeTheListingsAndOverflowToStars) {
  struct Case {
    double v;
    int w, d;
    const char* text;
  };
  // A value that rounds to zero loses its minus sign: -0.00004 gives 0.0000. If the number is one
  // character too long, the zero before the point goes, so -0.123 becomes -.123 in five. 123456
  // with four decimals needs eleven characters, and its field of eight is filled with stars
  // instead of a shortened number.
  const Case cases[] = {
      {7.1, 8, 4, "  7.1000"},   {0.5, 8, 4, "  0.5000"},   {-0.36, 8, 4, " -0.3600"}, {104.5, 8, 2, "  104.50"},
      {0.00004, 10, 4, "    0.0000"}, {-0.00004, 10, 4, "    0.0000"}, {123456.0, 8, 4, "********"},
      {0.123, 5, 3, "0.123"}, {-0.123, 5, 3, "-.123"}, {2.0, 7, 3, "  2.000"}, {2.4996, 7, 3, "  2.500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(prog::Fixed(c.v, c.w, c.d), c.text);
  }
}

class LenientReader : public Gdensmap_Test {};

// FILE BIN adds ".bin" to a name without its own extension, whatever the
// points of its folders.
TEST_F(LenientReader, BinaryNameGetsItsExtensionWhateverItsFolders) {
  struct Case {
    const char* given;
    const char* binary;
  };
  // Points in a folder's name or in ".." do not count as an extension: "../maps.v2/Out" still gets
  // ".bin", while "Out.map" has an extension and stays as it is.
  for (const Case& c : {Case{"../maps.v2/Out", "../maps.v2/Out.bin"}, Case{"../Out", "../Out.bin"},
                        Case{"/home/j.doe/Out.map", "/home/j.doe/Out.map"}, Case{"maps/Out", "maps/Out.bin"}}) {
    SCOPED_TRACE(c.given);
    write_file("bin.inp",
               std::string("TITLE t\nCELL 5 6 7 90 90 90\nSPGR p 21 21 21\nFILE BIN ") + c.given + "\nEND\n");
    ASSERT_TRUE(prog::Read_Input_Lenient("bin.inp"));
    EXPECT_EQ(w::Density_Map_Data().Binary_File, c.binary);
    EXPECT_TRUE(w::Density_Map_Data().Binary_Output);
  }
}

TEST_F(LenientReader, KeepsTheCaseOfTitlesLabelsAndNames) {
  write_file("Case.inp",
             "TITLE Mixed Case Title\nCELL 5 6 7 90 90 90\nSPGR p 21 21 21\nATOM Fe1a 0.1 0.2 0.3\n"
             "FILE FOU \"My Data.fou\"\nFILE BIN Out.Map.bin\nFOURIER USER\nLIST DIST 2.5 1.0\nEND\n");
  ASSERT_TRUE(prog::Read_Input_Lenient("Case.inp"));
  const w::Density_Map_Data_Type& m = w::Density_Map_Data();
  EXPECT_EQ(m.Map_Title, "Mixed Case Title");
  // The space group is the exception to the kept case: it is stored in capitals.
  EXPECT_EQ(m.Spg_Symbol, "P 21 21 21");
  ASSERT_EQ(m.Atoms.Num_Atoms, 1);
  EXPECT_EQ(m.Atoms.Atom[0].Lab.trimmed(), "Fe1a");
  EXPECT_EQ(m.Atoms.Atom[0].Chem_Symb.trimmed(), "Fe");
  EXPECT_EQ(m.Reflection_File, "My Data.fou");
  EXPECT_EQ(m.Binary_File, "Out.Map.bin");
  EXPECT_TRUE(m.Binary_Output);
  EXPECT_EQ(m.Fourier_Type, 6);
  // The line gives 2.5 before 1.0; the reader puts the smaller number first.
  EXPECT_FLOAT_EQ(m.Dist_Min, 1.0f);
  EXPECT_FLOAT_EQ(m.Dist_Max, 2.5f);
  // Two numbers say nothing of the angles, as in fourier's reader.
  EXPECT_FLOAT_EQ(m.Dist_Extra, 0.0f);
  EXPECT_EQ(m.List_Mode, 2);
  const std::string text = joined(prog::Input_File_Lines());
  EXPECT_NE(text.find(" Title  Mixed Case Title"), std::string::npos);
  // The quotes must be written again, because the name holds a blank and would otherwise be read
  // as two words.
  EXPECT_NE(text.find(" File fou \"My Data.fou\"\n"), std::string::npos);
  EXPECT_NE(text.find(" Fourier aabb\n"), std::string::npos);
}

TEST_F(LenientReader, PassesOverWhatTheDialogsCannotEditAndStopsAtFatalLines) {
  struct Case {
    const char* name;
    const char* text;
    bool ok;
    int atoms;
  };
  // Unknown or senseless lines are passed over, but a known directive with too few or wrong
  // numbers ends the reading. The atoms read before that line stay, so NumericLabel fails with one
  // atom and C2 is not reached. The rows of a matrix belong to its directive and are not looked up
  // as directives themselves.
  const Case cases[] = {
      {"UnknownDirective", "cell 5 6 7 90 90 90\nwibble 1 2\nfour nonsense\nlist what\natom C1 0 0 0\nend\n", true, 1},
      {"MatrixRowsAreNoDirectives", "tran matrix\n1 0 0\n0 1 0\n0 0 1\natom C1 0 0 0\n", true, 1},
      {"MatrixFirstRowOnLine", "tran matrix 1 0 0\n0 1 0\n0 0 1\natom C1 0 0 0\n", true, 1},
      {"ShortMatrixRow", "tran matrix\n1 0\n0 1 0\n0 0 1\n", false, 0},
      {"NumericLabel", "atom C1 0 0 0\natom 12 0 0 0\natom C2 0 0 0\n", false, 1},
      // kept as "1234", which would not read back
      {"LabelKeptAsANumber", "atom C1 0 0 0\natom 12345x 0 0 0\n", false, 1},
      {"TwoCoordinates", "atom C1 0 0\n", false, 0},
      {"GridTwoNumbers", "grid 10 10\n", false, 0},
      {"ScanNoNumber", "scan\n", false, 0},
      {"ListDistOneNumber", "list dist 2\n", false, 0},
      {"ListDistFourNumbers", "list dist 1 2 3 4\n", false, 0},
      {"RangeOneNumber", "refl sran 0.5\n", false, 0},
      {"FormWithoutWords", "form\n", false, 0},
      {"EndStops", "atom C1 0 0 0\nend\natom C2 0 0 0\n", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("x.inp", c.text);
    // Messages pile up in the shared state, so an old one could pass for the message of this case.
    w::Program_State().Shown_Messages.clear();
    EXPECT_EQ(prog::Read_Input_Lenient("x.inp"), c.ok);
    EXPECT_EQ(w::Program_State().Load_Error, !c.ok);
    // The cases run without a reset between them, so this also shows that a new reading starts
    // without the atoms of the last one.
    EXPECT_EQ(w::Density_Map_Data().Atoms.Num_Atoms, c.atoms);
    if (!c.ok) {
      // Needed before back(), which is undefined on an empty list.
      ASSERT_FALSE(w::Program_State().Shown_Messages.empty());
      EXPECT_NE(w::Program_State().Shown_Messages.back().find("x.inp, line "), std::string::npos);
    }
  }
}

// A "list dist" line read and written back means to fourier what it meant:
// its reader keeps 1.0 and 2.5 when no number follows the word.
TEST_F(LenientReader, ListDistWrittenBackMeansTheSameToFourier) {
  struct Case {
    const char* name;
    const char* line;
    float dist[3];  // what fourier's reader takes from the line
  };
  // The first two numbers are put in order, so "3.2 0.9 100" gives 0.9 and 3.2, while the third
  // keeps its place as the extra limit.
  const Case cases[] = {
      {"NoNumbers", "list dist", {1.0f, 2.5f, 0.0f}},
      {"TwoNumbers", "list dist 0.9 3.2", {0.9f, 3.2f, 0.0f}},
      {"ThreeNumbers", "list dist 3.2 0.9 100", {0.9f, 3.2f, 100.0f}},
      {"AfterListAtom", "list atom\nlist dist", {1.0f, 2.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("dist.inp", std::string("title Distances\ncell 7.1 8.3 7.7 90 104.5 90\nspgr P 1 21/c 1\n"
                                       "atom Fe1 0.13 0.21 0.08\n") +
                               c.line + "\nend\n");
    ASSERT_TRUE(prog::Read_Input_Lenient("dist.inp"));
    write_lines("dist_rt.inp");
    // The file as given and the file written back are held to the same expected numbers, both
    // through fourier's reader, so a default that is lost or changed in writing shows up in the
    // second.
    for (const char* name : {"dist.inp", "dist_rt.inp"}) {
      SCOPED_TRACE(name);
      const std::string listing = console_read(name);
      const densmap::Density_Map_Job_Type& job = densmap::Density_Map_Job();
      ASSERT_FALSE(job.Job_Error) << listing;
      // The exact mode is left open, since it is 2 or 3 depending on the third number.
      EXPECT_GE(job.List_Mode, 2);
      EXPECT_NEAR(job.Dist_Min, c.dist[0], 5e-4f);
      EXPECT_NEAR(job.Dist_Max, c.dist[1], 5e-4f);
      EXPECT_NEAR(job.Dist_Extra, c.dist[2], 5e-4f);
    }
  }
}

// The binary map a job asks fourier for, by fourier's own reader: its
// Binary_Output and Binary_File (blank: the job code's name).
TEST_F(LenientReader, BinaryMapOfAJobIsTheOneFourierWrites) {
  struct Case {
    const char* name;
    const char* lines;
    // Blank when the job asks for no binary map.
    const char* map;
  };
  const Case cases[] = {
      {"NoFileBin", "", ""},
      {"FileBinAlone", "file bin\n", "job.bin"},
      {"NamedInCapitals", "FILE BIN Other\n", "Other.bin"},
      {"NameWithExtension", "file bin maps/out.map\n", "maps/out.map"},
      {"QuotedName", "file bin \"my map\"\n", "my map.bin"},
      {"LaterNameWins", "file bin a\nfile bin b\n", "b.bin"},
      {"NamelessLineKeepsTheName", "file bin a\nfile bin\n", "a.bin"},
      {"CommentedOut", "! file bin a\n", ""},
      {"NotTheWordBin", "file binary a\n", ""},
      {"AfterEnd", "end\nfile bin a\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("job.inp", std::string("title Maps\ncell 5 6 7 90 90 90\nspgr P 1\n") + c.lines + "end\n");
    // Works from the file's text, so it can be set beside what fourier's reader makes of the same
    // file.
    EXPECT_EQ(prog::Binary_Map_Of_Job("job.inp"), c.map);
    if (std::string(c.name) == "NotTheWordBin") continue;  // fourier refuses the line
    console_read("job.inp");
    const densmap::Density_Map_Job_Type& job = densmap::Density_Map_Job();
    ASSERT_FALSE(job.Job_Error);
    // Brings the job's two fields to the form of the table: no output gives a blank, output
    // without a name gives the job code with ".bin", otherwise the name itself.
    const std::string fourier_map = job.Binary_Output == 0    ? std::string()
                                    : job.Binary_File.empty() ? std::string("job.bin")
                                                              : job.Binary_File;
    EXPECT_EQ(fourier_map, c.map);
  }
}

TEST_F(LenientReader, BadMatrixRowIsQuotedWithItsOwnLineNumber) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"FirstRowOnTheDirective", "Title T\nTrans matrix 1 0 0\n0 1\n0 0 1\nEnd\n",
       "Error: Wrong directive in the input file m.inp, line 3: 0 1"},
      {"LastOfThreeRows", "tran matrix\n1 0 0\n0 1 0\n  0 0 x  \nend\n",
       "Error: Wrong directive in the input file m.inp, line 4: 0 0 x"},
      // No row to quote: the directive itself.
      {"FileEndsBeforeTheRows", "title T\ntran matrix\n1 0 0\n",
       "Error: Wrong directive in the input file m.inp, line 2: tran matrix"},
      {"OtherDirectivesQuoteThemselves", "title T\n\ngrid 10 10\n",
       "Error: Wrong directive in the input file m.inp, line 3: grid 10 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("m.inp", c.text);
    w::Program_State().Shown_Messages.clear();
    EXPECT_FALSE(prog::Read_Input_Lenient("m.inp"));
    ASSERT_FALSE(w::Program_State().Shown_Messages.empty());
    EXPECT_EQ(w::Program_State().Shown_Messages.back(), c.message);
  }
}

TEST_F(LenientReader, KeepsEightHundredAtomsSilently) {
  std::string text;
  // One atom more than the 800 that are kept; the last is dropped without an error or a message.
  // The remainder by 100 keeps the labels to three characters, and the labels that repeat are
  // accepted.
  for (int i = 1; i <= 801; ++i) text += "atom C" + std::to_string(i % 100) + " 0.1 0.2 0.3 0.5\n";
  write_file("many.inp", text);
  ASSERT_TRUE(prog::Read_Input_Lenient("many.inp"));
  EXPECT_EQ(w::Density_Map_Data().Atoms.Num_Atoms, 800);
  EXPECT_TRUE(w::Program_State().Shown_Messages.empty());
}

TEST_F(LenientReader, OccupancyByTheCountOfNumbersAndBBehindTheMark) {
  write_file("o.inp", "atom A1 0.1 0.2 0.3\natom A2 0.1 0.2 0.3 0.25\natom A3 0.1 0.2 0.3 0.25 9.0\n"
                      "atom A4 0.1 0.2 0.3 0.5  ! Biso  1.5000\natom A5678 0.1 0.2 0.3 ! biso 0.7\n");
  ASSERT_TRUE(prog::Read_Input_Lenient("o.inp"));
  const auto& a = w::Density_Map_Data().Atoms;
  ASSERT_EQ(a.Num_Atoms, 5);
  // Just a fourth number with nothing after it is taken as the occupancy. A3 has five numbers, so
  // its 0.25 is not used and 0 stands for none given.
  const float occ[5] = {0.0f, 0.25f, 0.0f, 0.5f, 0.0f};
  const float b[5] = {0.0f, 0.0f, 0.0f, 1.5f, 0.7f};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(a.Atom[static_cast<std::size_t>(i)].Occ, occ[i]);
    EXPECT_FLOAT_EQ(a.Atom[static_cast<std::size_t>(i)].Biso, b[i]);
  }
  // Labels are cut to four characters, so A5678 loses its last digit.
  EXPECT_EQ(a.Atom[4].Lab.trimmed(), "A567");
}

class FileKinds : public Gdensmap_Test {};

TEST_F(FileKinds, KindFromTheExtensionAfterTheLastDot) {
  struct Case {
    const char* name;
    int kind;
  };
  // The case of the extension does not matter, and a point in a folder's name does not count:
  // "dir.inp/abc" has no extension and gives -1, the answer for unknown kinds.
  const Case cases[] = {
      {"abc.inp", 0}, {"X.INP", 0}, {"run.2.inp", 0}, {"a.b.inp", 0}, {"dir.v1/map.bin", 1}, {"m.Asc", 2},
      {"cell.map", 3}, {"x.inpx", -1}, {"abc", -1}, {"dir.inp/abc", -1}, {"abc.fou", -1}, {"a.inp.old", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(prog::Kind_Of_File(c.name), c.kind);
  }
}

TEST_F(FileKinds, CommandLineAnalysisNamesTheFileAndItsCode) {
  fs::create_directories("sub.dir");
  write_file("sub.dir/run.2.inp", "end\n");
  write_file("abc.inp", "end\n");
  write_file("abc.xyz", "end\n");
  struct Case {
    const char* given;
    bool error;
    const char* input;
    const char* code;
    const char* message;
  };
  // A name without an extension gets ".inp". A name with a folder is split: the folder becomes the
  // current one and Input_File keeps the rest. The code of run.2.inp ends at the first point. The
  // two errors differ in what they leave: the unknown type keeps the given name as the code, the
  // file not found clears it.
  const Case cases[] = {
      {"abc", false, "abc.inp", "abc", nullptr},
      {"sub.dir/run.2.inp", false, "run.2.inp", "run", nullptr},
      {"abc.xyz", true, "", "abc.xyz", "Error: Input file type is unknown: abc.xyz"},
      {"nothing.inp", true, "", "", "Error: Input Control File Not Found: nothing.inp"},
  };
  // The check may move to the folder of the file it is given. The names in the table are relative,
  // so each case has to start from here again.
  const fs::path home = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    fs::current_path(home);
    w::Init_Program_State();
    // The name from the command line arrives in this field, and the check replaces it with the job
    // code, so it must be set after the state is made new.
    w::Program_State().Job_Code = c.given;
    prog::Check_Input_File();
    EXPECT_EQ(w::Program_State().Load_Error, c.error);
    EXPECT_EQ(w::Density_Map_Data().Input_File, c.input);
    EXPECT_EQ(w::Program_State().Job_Code, c.code);
    if (c.message) {
      ASSERT_FALSE(w::Program_State().Shown_Messages.empty());
      EXPECT_EQ(w::Program_State().Shown_Messages.back(), c.message);
    } else {
      EXPECT_EQ(fs::path(w::Program_State().Working_Directory), fs::current_path());
    }
  }
  fs::current_path(home);
}

}  // namespace
