// The dispatcher (modes, lines in memory, missing files), the counting of CIF
// blocks and control-file phases, and the control-file phase reader.
#include <filesystem>

#include <gtest/gtest.h>

#include "structure_io/structure_io.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

using test::lines_of;

// Feeds small structures, from inline text, scratch files and data files, to the structure readers
// and phase counters, then checks the cell, space group, atom list or line ranges they fill in.
// Outcomes come back through the shared FileFormats_Error flag and its text, not through a return
// value, so both must be looked at before a later call replaces them. A File_Lines_Type argument
// works in two directions: passed empty it receives the lines of the file, passed filled it is
// read in place of the file. Several tests lean on this by feeding the lines of one read into the
// next, or by naming a file that does not exist.
TEST(Dispatch, ModesLinesInMemoryAndMissingFiles) {
  const std::string tvl = "CELL 4 4 4 90 90 90\nSPGR P m -3 m\nATOM Cu1 CU 0 0 0\n";
  const std::string cif =
      "data_x\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n_symmetry_space_group_name_H-M 'P m -3 m'\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nCu1 0 0 0\n";
  // Letter case in the mode does not matter and "cif-file" is taken as CIF, while an empty mode
  // and no mode at all both lead to the library's own format.
  for (const auto& [mode, text] : std::vector<std::pair<std::optional<std::string>, std::string>>{
           {"CiF", cif}, {"cif-file", cif}, {"TVL", tvl}, {"", tvl}, {std::nullopt, tvl}}) {
    SCOPED_TRACE(mode.value_or("(none)"));
    File_Lines_Type fl;
    for (const auto& l : lines_of(text)) fl.Line.push_back(textio::padded(l, kFileLineLength));
    // Nlines is a field of its own beside the vector, so whoever fills Line by hand must set it
    // too.
    fl.Nlines = static_cast<int>(fl.Line.size());
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Job_Info_Type job;
    // Kept apart from the string so that "no mode" and "empty mode" reach the reader as two
    // different inputs. The view points into mode, which outlives the call.
    std::optional<std::string_view> m;
    if (mode) m = *mode;
    Read_Structure_File("no-such-file", cell, spg, atm, m, std::nullopt, &job, &fl);
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    EXPECT_EQ(spg.Group_Number, 221);
    ASSERT_EQ(atm.Num_Atoms, 1);
    // Neither text gives an occupancy. The origin has multiplicity 1 and the general position of P
    // m -3 m has 48, hence 1/48.
    EXPECT_NEAR(atm.Atom[0].Occ, 1.0f / 48.0f, 1e-7);
    // The conditional binds last: "CiF" and "cif-file" expect 0, the other three expect 1.
    // Indexing the empty string is valid and yields the null character, so the later empty() test
    // still decides that case.
    EXPECT_EQ(job.Num_Patt, mode && (*mode)[0] != 'T' && !mode->empty() ? 0 : 1);
  }
  const std::string path = test::scratch("memory.tvl");
  test::write_text(path, std::string(300, 'x') + "\n" + tvl);
  File_Lines_Type fl;
  Cell_Type cell;
  cell.Cell_Lengths = {9, 9, 9};
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Structure_File(path, cell, spg, atm, std::nullopt, std::nullopt, nullptr, &fl);
  // One line of x plus the three of tvl; the final newline adds no fifth line.
  ASSERT_EQ(fl.Nlines, 4);
  // The long line is handed back whole (it was cut to 132 characters).
  EXPECT_EQ(fl.Line[0], std::string(300, 'x'));
  // Short lines are padded with blanks up to kFileLineLength, so that length is a minimum and not
  // a limit.
  EXPECT_EQ(fl.Line[1].size(), kFileLineLength);
  // spg and atm are reused from the read above, so the zeros below show that a failed read resets
  // them.
  Read_Structure_File(test::scratch("missing.tvl"), cell, spg, atm);
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), "The file " + test::scratch("missing.tvl") + " contains nothing");
  EXPECT_EQ(atm.Num_Atoms, 0);
  EXPECT_EQ(spg.Multiplicity, 0);
  File_Lines_Type loaded;
  // Trailing blanks in a file name are ignored.
  Load_File_Lines(path + "   ", loaded);
  EXPECT_EQ(loaded.Nlines, 4);
  // loaded still holds four lines here; a failed load must empty it.
  Load_File_Lines(test::scratch("missing.tvl"), loaded);
  EXPECT_EQ(loaded.Nlines, 0);
  EXPECT_TRUE(loaded.Line.empty());
}

// Lines are read whole: a 149-character atom line keeps the digits of its
// last coordinate (z 0.34567, not 0.345 as when lines were cut at 132), in
// the library's format and in CIF, from a file and from its lines in memory;
// a line of a million characters is refused naming the file and the line.
TEST(Dispatch, LongLinesAreReadWholeOrRefused) {
  // 17 characters, 125 blanks and 7 digits make 149, so the last coordinate starts at column 143.
  const std::string atom = "ATOM O1 O 0.1 0.2" + std::string(125, ' ') + "0.34567";
  ASSERT_EQ(atom.size(), 149u);
  // The text before the gap is 7 characters shorter than in atom, so 7 more blanks put the
  // coordinate at the same column.
  const std::string row = "O1 0.1 0.2" + std::string(132, ' ') + "0.34567";
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string_view> mode;
  };
  const Case cases[] = {
      {"long.tvl", "CELL 4 4 4 90 90 90\nSPGR P 1\n" + atom + "\n", std::nullopt},
      {"long.cif",
       "data_x\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
       "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
       "_atom_site_fract_y\n_atom_site_fract_z\n" + row + "\n",
       "cif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = test::scratch(c.name);
    test::write_text(path, c.text);
    File_Lines_Type fl;
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Read_Structure_File(path, cell, spg, atm, c.mode, std::nullopt, nullptr, &fl);
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    ASSERT_EQ(atm.Num_Atoms, 1);
    EXPECT_FLOAT_EQ(atm.Atom[0].X[2], 0.34567f);
    // The lines handed back are whole, and read again from memory alike.
    EXPECT_EQ(textio::trim_right(fl.Line.back()), c.mode ? row : atom);
    Atom_List_Type again;
    // With an empty name the lines in fl are the only source, and the fresh list cannot pass on
    // atoms left from the first read.
    Read_Structure_File("", cell, spg, again, c.mode, std::nullopt, nullptr, &fl);
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    ASSERT_EQ(again.Num_Atoms, 1);
    EXPECT_FLOAT_EQ(again.Atom[0].X[2], 0.34567f);
  }
  const std::string path = test::scratch("huge.tvl");
  test::write_text(path, "CELL 4 4 4 90 90 90\nSPGR P 1\nATOM O1 O 0.1 0.2" + std::string(1000000, ' ') + "0.3\n");
  const std::string message = "Line 3 of the file " + path + " has more than 4096 characters";
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Structure_File(path, cell, spg, atm);
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), message);
  EXPECT_EQ(atm.Num_Atoms, 0);
  // Cleared so that the flag checked next can only come from Load_File_Lines.
  Clear_Error_FileFormats();
  File_Lines_Type fl;
  Load_File_Lines(path, fl);
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), message);
  EXPECT_EQ(fl.Nlines, 0);
  Clear_Error_FileFormats();
}

TEST(Dispatch, CountingPhases) {
  // Starts at a value no count can have, so the checks see only what the call wrote.
  int n = -1;
  std::vector<std::string> names;
  std::vector<std::array<int, 2>> ranges;
  Count_File_Phases(test::data_path("multi_block.cif"), n, names, ranges);
  ASSERT_FALSE(FileFormats_Error);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(names[0], "ortho");
  // A range holds the first and last line of a block, both included and counted from 1; the next
  // block starts on the line after, 22.
  EXPECT_EQ(ranges[0], (std::array<int, 2>{6, 21}));
  EXPECT_EQ(ranges[1][0], 22);
  Count_File_Phases(test::data_path("two_phase.vmf"), n, names, ranges);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  ASSERT_EQ(n, 2);
  EXPECT_EQ(names[1], "Silicon");
  EXPECT_EQ(ranges[0][1], ranges[1][0] - 1);
  Count_File_Phases("dir.v1/file.v1", n, names, ranges);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), "Extension for this file not valid!");
  Count_File_Phases("noextension", n, names, ranges);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), "No extension was found in the name of the file!");
  // Called directly, the CIF counter reports a missing file itself, without the check of the
  // extension.
  Count_Cif_Blocks("missing.cif", n, names, ranges);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), "No lines were readen for missing.cif !!");
}

TEST(Dispatch, CountingPhasesTakesTheExtensionOfTheFileNameOnly) {
  struct Case {
    const char* file;  // under the scratch folder
    const char* error;  // nullptr: two phases counted
  };
  // A point of a folder ("in.cif", "dir.v1") is no extension of the file in it.
  const Case cases[] = {
      {"in.cif/blocks", "No extension was found in the name of the file!"},
      {"dir.v1/blocks", "No extension was found in the name of the file!"},
      {"in.d/blocks.cif", nullptr},
      {"plain/blocks", "No extension was found in the name of the file!"},
      {"plain/blocks.cif", nullptr},
      {"in.d/blocks.txt", "Extension for this file not valid!"},
  };
  // Every case gets the same two-block text, so only the path can change the result.
  const std::string cif = test::read_text(test::data_path("multi_block.cif"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path path = test::scratch(c.file);
    std::filesystem::create_directories(path.parent_path());
    test::write_text(path.string(), cif);
    int n = -1;
    std::vector<std::string> names;
    std::vector<std::array<int, 2>> ranges;
    Count_File_Phases(path.string(), n, names, ranges);
    if (c.error == nullptr) {
      EXPECT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
      EXPECT_EQ(n, 2);
    } else {
      EXPECT_TRUE(FileFormats_Error);
      EXPECT_EQ(FileFormats_Error_Text.trimmed(), c.error);
      EXPECT_EQ(n, 0);
    }
    Clear_Error_FileFormats();
    // Removes the case's own folder below the scratch folder; "in.d" and "plain" each serve two
    // cases and are made anew for the second.
    std::filesystem::remove_all(path.parent_path());
  }
}

TEST(Dispatch, ControlFilePhases) {
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  // The last argument picks the phase, counted from 1.
  Read_Structure_File(test::data_path("two_phase.vmf"), cell, spg, atm, "vmf", 1);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  EXPECT_FLOAT_EQ(cell.Cell_Angles[2], 120.0f);
  EXPECT_EQ(spg.Group_Number, 154);
  ASSERT_EQ(atm.Num_Atoms, 2);
  EXPECT_EQ(atm.Atom[0].Chem_Symb, "Si");
  EXPECT_EQ(atm.Atom[0].Mult, 3);
  // Group 154 has a general multiplicity of 6, so a site of multiplicity 3 gives 3/6 = 0.5.
  EXPECT_FLOAT_EQ(atm.Atom[0].Occ, 0.5f);
  EXPECT_EQ(atm.Atom[1].ThType, "aniso");
  EXPECT_FLOAT_EQ(atm.Atom[1].U[5], 0.003f);
  Read_Structure_File(test::data_path("two_phase.vmf"), cell, spg, atm, "vmf", 2);
  // "!Nat" announces three atoms and the phase holds one: an error, not atoms at the origin.
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_TRUE(FileFormats_Error_Text.trimmed().starts_with(" => Only 1 of the 3 atoms"));
  // The atoms fail after the cell and space group of phase 2 were read, so these two already
  // replace the values of phase 1 despite the error.
  EXPECT_EQ(spg.Multiplicity, 192);
  EXPECT_FLOAT_EQ(cell.Cell_Lengths[0], 5.431f);
  Read_Structure_File(test::data_path("two_phase.vmf"), cell, spg, atm, "vmf", 3);
  EXPECT_TRUE(FileFormats_Error_Text.trimmed().starts_with(" => Phase 3 is not in this VMF file"));
}

}  // namespace
}  // namespace tavelox::structure_io
