// Scripted runs of Mordanic in a fresh folder: its console transcripts, exit
// statuses and control files against golden ones (one file with and without
// its extension, a buffer of three files, a buffer whose second file is
// malformed, a missing argument, buffer or file, an empty and an overlong buffer,
// a file without a cell after one with it, an operator with time inversion 0).
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/magnetic_cif/tests/test_magnetic_cif_support.h"

namespace tools::magnetic_cif::test {
namespace {

namespace fs = std::filesystem;

// The default -1 stands until the return value of Run_Mordanic replaces it.
struct Run_Outcome {
  int status = -1;
  std::string console;
};

// Calls the program's entry function inside the test process and collects what it prints in a
// string stream. The name takes slot 0 as in a real argv, so with empty args the vector holds the
// name alone: the case of a missing argument.
Run_Outcome mordanic(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"Mordanic"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::ostringstream console;
  Run_Outcome r;
  r.status = Run_Mordanic(argv, console);
  r.console = console.str();
  return r;
}

class Program_Runs : public Work_Folder_Test {
 protected:
  // The base SetUp has to run first, because the copies go to bare names and so land in whatever
  // folder is current. Without options fs::copy_file throws if the target exists.
  void SetUp() override {
    Work_Folder_Test::SetUp();
    for (const char* f : {"mno2.mcif", "fe_ho.mcif", "nonmag.mcif", "bad.mcif"}) fs::copy_file(kData + "/" + f, f);
  }
  static std::string golden(const std::string& code) { return read_file(kData + "/golden/" + code + ".vmf"); }
  // The files of the folder besides the inputs.
  static std::vector<std::string> outputs() {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(".")) {
      const std::string n = e.path().filename().string();
      // The length test guards the subtraction: size() is unsigned, so a name of three characters
      // would wrap and make substr throw. Names under five characters are therefore listed
      // whatever they are. Folders are filtered by name too: folder.buf is skipped, lists.buf_old
      // would be listed.
      if (n.size() < 5 || (n.substr(n.size() - 5) != ".mcif" && n.substr(n.size() - 4) != ".buf")) v.push_back(n);
    }
    // The iterator gives entries in no fixed order, so the expected lists are written in
    // alphabetical order.
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(Program_Runs, OneFileWithAndWithoutItsExtension) {
  for (const char* arg : {"mno2.mcif", "mno2"}) {
    SCOPED_TRACE(arg);
    // Removes the output of the first pass, so the second cannot succeed on a leftover file. On
    // the first pass there is nothing to remove, which fs::remove accepts without throwing.
    fs::remove("mno2.vmf");
    const Run_Outcome r = mordanic({arg});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(read_file("mno2.vmf"), golden("mno2"));
    EXPECT_EQ(outputs(), std::vector<std::string>{"mno2.vmf"});
  }
  // A folder whose name holds ".buf" does not make the file a buffer.
  fs::create_directory("lists.buf_old");
  fs::copy_file("mno2.mcif", "lists.buf_old/mno2.mcif");
  const Run_Outcome r = mordanic({"lists.buf_old/mno2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, "");
  EXPECT_TRUE(fs::exists("lists.buf_old/mno2.vmf"));
}

TEST_F(Program_Runs, BufferOfThreeFiles) {
  // The middle line lacks the extension on purpose: the transcript must still show fe_ho.mcif.
  write_file("list.buf", "mno2.mcif\nfe_ho\nnonmag.mcif\n");
  const Run_Outcome r = mordanic({"list.buf"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            " => Treating file: mno2.mcif\n => Treating file: fe_ho.mcif\n => Treating file: nonmag.mcif\n");
  for (const char* code : {"mno2", "fe_ho", "nonmag"}) EXPECT_EQ(read_file(std::string(code) + ".vmf"), golden(code));
  // The extra parentheses keep the commas of the braced list from being taken as macro arguments;
  // a list of one name needs none.
  EXPECT_EQ(outputs(), (std::vector<std::string>{"fe_ho.vmf", "mno2.vmf", "nonmag.vmf"}));
}

TEST_F(Program_Runs, BufferWhoseSecondFileIsMalformed) {
  // The order good, bad, good shows both halves of the rule: the output finished before the
  // failure stays, and the file after it is neither announced nor treated.
  write_file("list.buf", "mno2.mcif\nbad.mcif\nfe_ho.mcif\n");
  const Run_Outcome r = mordanic({"list.buf"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.console,
            " => Treating file: mno2.mcif\n => Treating file: bad.mcif\n => Input mCIF file: bad.mcif\n"
            " Error reading the _space_group_symop.magn_centering loop\n");
  EXPECT_EQ(read_file("mno2.vmf"), golden("mno2"));
  EXPECT_EQ(outputs(), std::vector<std::string>{"mno2.vmf"});
}

TEST_F(Program_Runs, TimeInversionOtherThanPlusOrMinusOne) {
  // The second operator with time inversion 0 (a template would carry "+0").
  write_file("tzero.mcif", with_cell("loop_\n_magnetic_space_group_symop_id\n"
                                     "_magnetic_space_group_symop_operation_xyz\n"
                                     "_magnetic_space_group_symop_operation_mxyz\n"
                                     "_magnetic_space_group_symop_operation_timereversal\n"
                                     "1 x,y,z mx,my,mz 1\n2 -x,-y,-z mx,my,mz 0\n\n"
                                     "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                                     "_atom_site_fract_z\nFe1 0.1 0.2 0.3\n\n"));
  const Run_Outcome r = mordanic({"tzero"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.console,
            " => Input mCIF file: tzero.mcif\n Error reading the time inversion in line: 2 -x,-y,-z mx,my,mz 0 "
            "(line 14 of the MCIF file tzero.mcif)\n");
  EXPECT_TRUE(outputs().empty());
}

TEST_F(Program_Runs, FileWithoutCellAfterOneWithIt) {
  std::string text = read_file("mno2.mcif");
  const std::size_t a = text.find("_cell_length_a");
  // The + 1 takes the newline along, so the whole line goes and no blank line is left in its
  // place.
  text.erase(a, text.find('\n', a) - a + 1);
  write_file("nocell.mcif", text);
  // The complete file goes first, so a cell length kept from it would hide the gap in the second.
  write_file("list.buf", "mno2\nnocell\n");
  const Run_Outcome r = mordanic({"list.buf"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.console,
            " => Treating file: mno2.mcif\n => Treating file: nocell.mcif\n => Input mCIF file: nocell.mcif\n"
            " The unit cell of the MCIF file nocell.mcif is incomplete, missing: a\n");
  EXPECT_EQ(outputs(), std::vector<std::string>{"mno2.vmf"});
}

TEST_F(Program_Runs, RunsThatStopWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string console;
  };
  // Each expected transcript is the whole console text. MNO2.MCIF gets a second extension because
  // the ending is compared with case, and a folder gives the same message as a file that is
  // absent.
  const Case cases[] = {
      {{}, " => The program should be invoked with the name of an mCIF file or a buffer file!\n"},
      {{"missing.buf"}, " => The buffer file cannot be opened: missing.buf\n"},
      {{"folder.buf"}, " => The buffer file cannot be opened: folder.buf\n"},
      {{"missing"}, " => Input mCIF file: missing.mcif\n The MCIF file missing.mcif cannot be opened\n"},
      {{"MNO2.MCIF"}, " => Input mCIF file: MNO2.MCIF.mcif\n The MCIF file MNO2.MCIF.mcif cannot be opened\n"},
      {{"folder.mcif"}, " => Input mCIF file: folder.mcif\n The MCIF file folder.mcif cannot be opened\n"},
      // A file that is there but gives no operators says so.
      {{"blank"},
       " => Input mCIF file: blank.mcif\n No symmetry operators have been provided in the MCIF file "
       "blank.mcif\n"},
  };
  // Both names end in an input extension, so outputs() leaves these folders out and can still be
  // expected empty.
  fs::create_directory("folder.buf");
  fs::create_directory("folder.mcif");
  write_file("blank.mcif", "data_blank\n\n");
  for (const Case& c : cases) {
    // The first case has no arguments, and reading args[0] of an empty vector would be undefined.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const Run_Outcome r = mordanic(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.console, c.console);
    EXPECT_TRUE(outputs().empty());
  }
}

TEST_F(Program_Runs, EmptyAndOverlongBuffers) {
  write_file("empty.buf", "");
  Run_Outcome r = mordanic({"empty.buf"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, "");
  EXPECT_TRUE(outputs().empty());
  std::string many;
  // One line above the limit of 300. Repeating one name keeps the folder small, since each
  // treatment writes the same mno2.vmf.
  for (int k = 0; k < 301; ++k) many += "mno2\n";
  write_file("many.buf", many);
  r = mordanic({"many.buf"});
  EXPECT_EQ(r.status, 0);
  // The warning comes once, ahead of the first treated file, and the exit status stays 0.
  std::string expected = " => The buffer file many.buf holds more than 300 lines: only the first 300 are treated\n";
  for (int k = 0; k < 300; ++k) expected += " => Treating file: mno2.mcif\n";
  EXPECT_EQ(r.console, expected);
  EXPECT_EQ(read_file("mno2.vmf"), golden("mno2"));
}

TEST_F(Program_Runs, BufferLineWithAFolder) {
  // A folder whose name holds ".mcif" does not end the file's code.
  for (const std::string dir : {"dir", "runs.mcif_old"}) {
    SCOPED_TRACE(dir);
    fs::create_directory(dir);
    // The data are those of fe_ho under another name, so the golden file differs from the result
    // just where the base name is printed.
    fs::copy_file("fe_ho.mcif", dir + "/a.mcif");
    write_file("list.buf", dir + "/a\n");
    const Run_Outcome r = mordanic({"list.buf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, " => Treating file: " + dir + "/a.mcif\n");
    // The template names its base as the buffer gave it.
    std::string expected = golden("fe_ho");
    // Three places are renamed in turn. A replaced place no longer matches, so the second "of:
    // fe_ho" finds the next one in the text.
    for (const std::string from : {"for: fe_ho", "of: fe_ho", "of: fe_ho"}) {
      const std::size_t k = expected.find(from);
      ASSERT_NE(k, std::string::npos);
      // Dropping the last 5 characters removes "fe_ho" and keeps the lead: "for: fe_ho" becomes
      // "for: dir/a". The assertion before it matters, as replace throws when given npos.
      expected.replace(k, from.size(), from.substr(0, from.size() - 5) + dir + "/a");
    }
    EXPECT_EQ(read_file(dir + "/a.vmf"), expected);
  }
}

}  // namespace
}  // namespace tools::magnetic_cif::test
