// gdensmap's main window over the headless kit: a scripted New that fills
// every page and saves (golden transcript and golden input file, checked by
// hand); the file reopened showing the same values on every page; Cancel;
// a letter in a real field; the menu states of each stage; the questions
// only after a change; the command line for each kind of file.
#include <optional>
#include <regex>

#include "foundations/strings_text.h"
#include "platform/os/os_files.h"
#include "test_gdensmap_support.h"
#include "testing/test_support_file_size_limit.h"

namespace {

using namespace gdensmap_test;

using ui::Message;
using ui::UserEdit;

// The transcript with the folder, the pid and the long space-group lists
// made stable.
std::string stable(const ui::HeadlessBackend& b, const fs::path& dir) {
  std::string out;
  for (std::string line : b.transcript()) {
    for (std::size_t at = line.find(dir.string()); at != std::string::npos; at = line.find(dir.string()))
      line.replace(at, dir.string().size(), "<dir>");
    line = std::regex_replace(line, std::regex("gdensmap_tools_[0-9]+_[A-Za-z0-9]{6}"), "gdensmap_tools_PID");
    line = std::regex_replace(line, std::regex("/tmp[^ \"]*/gdensmap_tools_PID"), "<tmp>/gdensmap_tools_PID");
    if (line.size() > 240) line = line.substr(0, 240) + " ...";
    out += line + "\n";
  }
  return out;
}

void expect_golden(const std::string& text, const std::string& name) {
  if (std::getenv("GDENSMAP_WRITE_GOLDEN") != nullptr) write_file(golden_path(name), text);
  EXPECT_EQ(text, read_file(golden_path(name))) << "golden " << name;
}

int entry_of_hm(const char* hm) {
  tavelox::spgtables::Set_SpaceGroup_Table();
  const int k = tavelox::spgtables::Info_Entry_Of_HM(hm);
  tavelox::spgtables::Free_SpaceGroup_Table();
  return k;
}

class GdensmapWindow : public Gdensmap_Test {
 protected:
  void SetUp() override {
    Gdensmap_Test::SetUp();
    b_.reset();
    use_ = std::make_unique<ui::ScopedBackend>(b_);
  }
  void TearDown() override {
    use_.reset();
    Gdensmap_Test::TearDown();
  }
  void edit(int widget, int row, int column, ui::FieldValue v) { b_.push_edit(UserEdit{widget, row, column, std::move(v)}); }
  void text(int field, std::string v) { edit(field, 1, 1, std::move(v)); }
  void press(int button) { b_.push_event(Message::push_button(prog::kInputDialog, button)); }
  void tab(int position) { edit(1002, 0, 0, position); }

  // The whole of dialog 116 filled as a user does it for New.
  void fill_every_page() {
    text(1147, "Session Title");
    tab(1);
    text(1028, "abc");
    edit(1028, 1, 2, true);
    tab(2);
    const char* cell[6] = {"7.1", "8.3", "7.7", "90", "104.5", "90"};
    for (int i = 0; i < 6; ++i) edit(1008, 1, i + 1, std::string(cell[i]));
    tab(3);
    edit(1021, 0, 0, 2);
    edit(1017, 0, 0, entry_of_hm("P 1 21/C 1"));
    tab(4);
    edit(1016, 0, 0, 1);
    edit(1014, 1, 1, std::string("12.5"));
    edit(1014, 1, 2, std::string("1.25"));
    edit(1019, 0, 0, 2);
    for (int id : {1025, 1026, 1027}) edit(id, 0, 0, 24);
    tab(5);
    edit(1003, 0, 0, 3);
    edit(1268, 0, 0, 3);
    const char* rows[3][6] = {{"Fe1", "0.13", "0.21", "0.08", "0.5", "0.45"},
                              {"O1", "0.36", "0.07", "0.27", "0", "1.2"},
                              {"O2", "0.31", "0.41", "0.12", "1", "0"}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 6; ++c) edit(1007, r + 1, c + 1, std::string(rows[r][c]));
    tab(6);
    press(1271);
    b_.push_file_answer((dir_ / "abc.fou").string());
    edit(1135, 0, 0, 5);
    edit(1140, 0, 0, 0);
    edit(1131, 0, 0, 6);
    edit(1077, 1, 2, std::string("0.6"));
    tab(7);
    edit(1031, 1, 1, true);
    edit(1030, 0, 0, 5);
    tab(8);
    edit(1064, 1, 1, true);
    edit(1064, 1, 2, true);
    for (int c = 3; c <= 5; ++c) edit(1064, 1, c, std::string(c == 3 ? "1.1" : c == 4 ? "2.4" : "3"));
    press(ui::kButtonOk);
  }

  ui::HeadlessBackend b_;
  std::unique_ptr<ui::ScopedBackend> use_;
};

TEST_F(GdensmapWindow, NewFillsEveryPageAndSavesTheGoldenFile) {
  fs::copy_file(std::string(DENSMAP_DATA) + "/centric_p21c.fou", dir_ / "abc.fou");
  b_.push_event(Message::menu(prog::kCommandNew));
  fill_every_page();
  b_.push_file_answer((dir_ / "abc.inp").string());
  b_.push_event(Message::menu(prog::kCommandExit));
  EXPECT_EQ(prog::Gdensmap_Main(""), 0);
  expect_golden(read_file(dir_ / "abc.inp"), "new_session.inp");
  expect_golden(stable(b_, dir_), "new_session.transcript");
  // The file is fourier's: it reads it without a message.
  densmap::Init_Density_Map_Job();
  densmap::Density_Map_Job().Input_File = "abc.inp";
  tavelox::textio::open_unit_text(densmap::kInputUnit, read_file(dir_ / "abc.inp"));
  tavelox::textio::open_unit_capture(densmap::kListingUnit);
  densmap::Read_Density_Map_Input();
  EXPECT_FALSE(densmap::Density_Map_Job().Job_Error) << tavelox::textio::captured_text(densmap::kListingUnit);
  EXPECT_EQ(densmap::Density_Map_Job().Atoms.Num_Atoms, 3);
}

// Every page of the reopened file shows its values: OK on each page
// unchanged and Save give the same file again.
TEST_F(GdensmapWindow, ReopenedFileShowsTheSameValuesOnEveryPage) {
  write_file(dir_ / "abc.inp", read_file(golden_path("new_session.inp")));
  fs::copy_file(std::string(DENSMAP_DATA) + "/centric_p21c.fou", dir_ / "abc.fou");
  b_.push_event(Message::menu(prog::kCommandOpen));
  b_.push_file_answer((dir_ / "abc.inp").string());
  for (int command : {prog::kCommandTitle, prog::kCommandFiles, prog::kCommandCell, prog::kCommandSpaceGroup,
                      prog::kCommandFourier, prog::kCommandAtoms, prog::kCommandReflections, prog::kCommandPeaks,
                      prog::kCommandList}) {
    b_.push_event(Message::menu(command));
    press(ui::kButtonOk);
  }
  b_.push_event(Message::menu(prog::kCommandSave));
  b_.push_file_answer((dir_ / "again.inp").string());
  b_.push_event(Message::menu(prog::kCommandExit));
  prog::Gdensmap_Main("");
  EXPECT_EQ(read_file(dir_ / "again.inp"), read_file(golden_path("new_session.inp")));
  expect_golden(stable(b_, dir_), "reopen_session.transcript");
  // No question at the exit: the last change was saved.
  EXPECT_EQ(stable(b_, dir_).find("Do you want to save"), std::string::npos);
}

TEST_F(GdensmapWindow, CancelLeavesTheStateAsItWas) {
  write_file(dir_ / "abc.inp", read_file(golden_path("new_session.inp")));
  prog::Open_Main_Window();
  b_.push_file_answer((dir_ / "abc.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  const std::vector<std::string> before = prog::Input_File_Lines();
  struct Case {
    const char* name;
    int command;
    std::vector<UserEdit> edits;
  };
  const std::vector<Case> cases = {
      {"Atoms", prog::kCommandAtoms, {{1268, 0, 0, 1}, {1007, 1, 1, std::string("Zn9")}}},
      {"AtomsToFile", prog::kCommandAtoms, {{1003, 0, 0, 2}, {1006, 1, 1, std::string("x.atm")}}},
      {"Cell", prog::kCommandCell, {{1008, 1, 1, std::string("9.9")}}},
      {"Title", prog::kCommandTitle, {{1147, 1, 1, std::string("Other")}}},
      {"GroupByHall", prog::kCommandSpaceGroup, {{1021, 0, 0, 3}, {1018, 0, 0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b_.reset();
    for (const UserEdit& e : c.edits) b_.push_edit(e);
    // An OK that fails on a page first, then Cancel.
    b_.push_edit({1028, 1, 1, std::string("")});
    press(ui::kButtonOk);
    press(ui::kButtonCancel);
    w::Program_State().Job_Code = "abc";
    w::Program_State().Input_Modified = false;
    prog::Main_Command(c.command);
    EXPECT_EQ(prog::Input_File_Lines(), before);
    EXPECT_FALSE(w::Program_State().Input_Modified);
    EXPECT_TRUE(w::Program_State().Input_Cancelled);
    EXPECT_NE(stable(b_, dir_).find("Some fields are undefined on Data File Dialog"), std::string::npos) << stable(b_, dir_);
  }
  // New cancelled keeps what was held.
  b_.reset();
  press(ui::kButtonCancel);
  prog::Main_Command(prog::kCommandNew);
  EXPECT_EQ(prog::Input_File_Lines(), before);
}

// A field that does not read keeps the dialog open with the page's message;
// corrected, the same OK goes through.
TEST_F(GdensmapWindow, UnreadableFieldKeepsTheDialogOpen) {
  write_file(dir_ / "abc.inp", read_file(golden_path("new_session.inp")));
  prog::Open_Main_Window();
  b_.push_file_answer((dir_ / "abc.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  w::Program_State().Job_Code = "abc";
  struct Case {
    const char* name;
    int command;
    UserEdit bad, good;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"CellLetter", prog::kCommandCell, {1008, 1, 2, std::string("8.x")}, {1008, 1, 2, std::string("8.5")},
       "Some fields are undefined on Cell parameters"},
      {"CellOutOfRange", prog::kCommandCell, {1008, 1, 4, std::string("151")}, {1008, 1, 4, std::string("90")},
       "Some fields are undefined on Cell parameters"},
      {"F000Letter", prog::kCommandFourier, {1014, 1, 1, std::string("1O")}, {1014, 1, 1, std::string("10")},
       "Some fields on Fourier FFT are undefined"},
      {"AtomLetter", prog::kCommandAtoms, {1007, 2, 3, std::string("0.a")}, {1007, 2, 3, std::string("0.25")},
       "Some fields on Atoms informations are undefined"},
      {"NumericLabel", prog::kCommandAtoms, {1007, 1, 1, std::string("12")}, {1007, 1, 1, std::string("Fe1")},
       "Some fields on Atoms informations are undefined"},
      {"NoReflectionFile", prog::kCommandReflections, {1050, 1, 1, std::string("")},
       {1050, 1, 1, std::string("abc.fou")}, "You need select a reflection file"},
      {"DistanceLetter", prog::kCommandList, {1064, 1, 4, std::string("two")}, {1064, 1, 4, std::string("2.5")},
       "Some fields are undefined on List Information"},
      {"NoGroup", prog::kCommandSpaceGroup, {1021, 0, 0, 1}, {1020, 0, 0, 14},
       "The SpaceGroup Information is undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b_.reset();
    b_.push_edit(c.bad);
    if (std::string(c.name) == "NoGroup") b_.push_edit({1020, 0, 0, 0});
    press(ui::kButtonOk);
    b_.push_edit(c.good);
    press(ui::kButtonOk);
    w::Program_State().Input_Modified = false;
    prog::Main_Command(c.command);
    const std::string t = stable(b_, dir_);
    const std::size_t box = t.find(c.message);
    ASSERT_NE(box, std::string::npos) << t;
    // The box comes while the dialog is still shown, and once.
    EXPECT_LT(box, t.find("modeless dialog 116 closed"));
    EXPECT_EQ(t.find(c.message, box + 1), std::string::npos);
    EXPECT_FALSE(w::Program_State().Input_Cancelled);
    EXPECT_TRUE(w::Program_State().Input_Modified);
  }
  EXPECT_FLOAT_EQ(w::Density_Map_Data().Cell.Cell_Lengths[1], 8.5f);
  EXPECT_EQ(w::Density_Map_Data().Spg_Symbol, "P 1 21/C 1");
}

// What the pages show of particular data, and what OK keeps of them.
TEST_F(GdensmapWindow, PagesShowAndKeepParticularData) {
  prog::Open_Main_Window();
  auto open = [&](const std::string& text) {
    write_file(dir_ / "p.inp", text);
    b_.reset();
    b_.push_file_answer((dir_ / "p.inp").string());
    w::Program_State().Input_Modified = false;
    prog::Main_Command(prog::kCommandOpen);
  };
  const std::string base = "title T\ncell 5 6 7 90 90 90\nspgr P 21 21 21\nfile fou a.fou\nform h k l fo\n";

  // An atoms file and no atom lines: "Atoms in a file" with its name.
  open(base + "file atom \"my atoms.atm\"\nend\n");
  b_.reset();
  press(ui::kButtonOk);
  prog::Main_Command(prog::kCommandAtoms);
  EXPECT_NE(b_.transcript_text().find("radio 1003 selects 2"), std::string::npos);
  EXPECT_NE(b_.transcript_text().find("grid 1006 row 1 column 1: text \"my atoms.atm\""), std::string::npos);
  EXPECT_EQ(w::Density_Map_Data().Atoms_File, "my atoms.atm");

  // Two atoms raised to five: the two keep their data, three come typed.
  open(base + "atom Fe1 0.1 0.2 0.3 0.5 ! Biso 0.7\natom O1 0.4 0.5 0.6\nend\n");
  b_.reset();
  edit(1268, 0, 0, 5);
  for (int r = 3; r <= 5; ++r) {
    edit(1007, r, 1, std::string("C") + std::to_string(r));
    for (int c = 2; c <= 6; ++c) edit(1007, r, c, std::to_string(0.1 * r));
  }
  press(ui::kButtonOk);
  prog::Main_Command(prog::kCommandAtoms);
  const auto& atoms = w::Density_Map_Data().Atoms;
  ASSERT_EQ(atoms.Num_Atoms, 5);
  EXPECT_EQ(atoms.Atom[0].Lab.trimmed(), "Fe1");
  EXPECT_FLOAT_EQ(atoms.Atom[0].Occ, 0.5f);
  EXPECT_FLOAT_EQ(atoms.Atom[0].Biso, 0.7f);
  EXPECT_EQ(atoms.Atom[4].Lab.trimmed(), "C5");
  EXPECT_EQ(atoms.Atom[4].Chem_Symb.trimmed(), "C");
  EXPECT_NEAR(atoms.Atom[4].X[2], 0.5f, 1e-6f);

  // Two atoms show three rows, the third greyed.
  open(base + "atom Fe1 0.1 0.2 0.3\natom O1 0.4 0.5 0.6\nend\n");
  b_.reset();
  press(ui::kButtonCancel);
  prog::Main_Command(prog::kCommandAtoms);
  const std::string shown = b_.transcript_text();
  EXPECT_NE(shown.find("grid 1007 rows 3"), std::string::npos);
  EXPECT_NE(shown.find("grid 1007 row 3 column 1 read-only"), std::string::npos);
  EXPECT_NE(shown.find("grid 1007 row 2 column 6 editable"), std::string::npos);

  // The space group: by the Hall list, a symbol in lower case, one that is
  // in no table entry.
  struct Case {
    const char* name;
    const char* spgr;
    std::vector<UserEdit> edits;
    const char* stored;
    const char* shown;
  };
  tavelox::spgtables::Set_SpaceGroup_Table();
  const int dup = [] {
    const auto& t = tavelox::spgtables::SpaceGroup_Info_Table;
    for (std::size_t k = 0; k < t.size(); ++k)
      if (tavelox::spgtables::Info_Entry_Of_HM(t[k].HM.trimmed()) != static_cast<int>(k) + 1) return static_cast<int>(k) + 1;
    return 0;
  }();
  const int p21c = tavelox::spgtables::Info_Entry_Of_HM("P 1 21/C 1");
  const std::string dup_hall = tavelox::strings::Upper_Case_Copy(
      tavelox::spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(dup - 1)].Hall.trimmed());
  const int hall_first = tavelox::spgtables::Info_Entry_Of_Hall(dup_hall);
  const std::string first_of_hall = hall_first == tavelox::spgtables::Info_Entry_Of_HM(
      tavelox::spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(hall_first - 1)].HM.trimmed())
      ? std::string(tavelox::spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(hall_first - 1)].HM.trimmed())
      : dup_hall;
  tavelox::spgtables::Free_SpaceGroup_Table();
  ASSERT_GT(dup, 0);
  const std::vector<Case> cases = {
      {"HallListGivesHM", "P 21 21 21", {{1021, 0, 0, 3}, {1018, 0, 0, p21c}}, "P 1 21/C 1", "radio 1021 selects 2"},
      {"SharedHMKeepsHall", "P 21 21 21", {{1021, 0, 0, 3}, {1018, 0, 0, dup}}, dup_hall.c_str(), nullptr},
      {"LowerCaseFound", "p 1 21/c 1", {}, "P 1 21/C 1", "combo 1017 selects 125"},
      {"NumberGivesFirstSetting", "P 21 21 21", {{1021, 0, 0, 1}, {1020, 0, 0, 14}}, nullptr, nullptr},
      // The first entry of that Hall symbol is the setting the symbol names
      // (here its Hermann-Mauguin text is its own).
      {"HallTypedFound", dup_hall.c_str(), {}, first_of_hall.c_str(), "radio 1021 selects 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open("spgr " + std::string(c.spgr) + "\nfile fou a.fou\nend\n");
    b_.reset();
    for (const UserEdit& e : c.edits) b_.push_edit(e);
    press(ui::kButtonOk);
    prog::Main_Command(prog::kCommandSpaceGroup);
    if (c.stored) {
      EXPECT_EQ(w::Density_Map_Data().Spg_Symbol, c.stored);
    } else {
      tavelox::spgtables::Set_SpaceGroup_Table();
      const auto& e = tavelox::spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(tavelox::spgtables::Info_Entry_Of_Number(14) - 1)];
      EXPECT_EQ(w::Density_Map_Data().Spg_Symbol, std::string(e.HM.trimmed()));
      tavelox::spgtables::Free_SpaceGroup_Table();
    }
    if (c.shown) {
      EXPECT_NE(b_.transcript_text().find(c.shown), std::string::npos) << b_.transcript_text().substr(0, 3000);
    }
  }
  // A group in no entry: the page says so and OK fails there until one is chosen.
  open("spgr X 9 9\nfile fou a.fou\nend\n");
  b_.reset();
  press(ui::kButtonOk);
  edit(1017, 0, 0, p21c);
  press(ui::kButtonOk);
  prog::Main_Command(prog::kCommandSpaceGroup);
  const std::string t = b_.transcript_text();
  EXPECT_LT(t.find("\"Space Group undetermined\""), t.find("\"The SpaceGroup Information is undefined\""));
  EXPECT_EQ(w::Density_Map_Data().Spg_Symbol, "P 1 21/C 1");
}

// Save writes under a temporary name and renames: a failure keeps what was
// there, says so, and leaves the changes unsaved.
TEST_F(GdensmapWindow, FailedSaveKeepsTheFileThereAndSaysSo) {
  centric_data();
  write_file(dir_ / "keep.inp", "old text\n");
  fs::create_directories(dir_ / "dir.inp");  // the rename cannot replace a folder
  struct Case {
    const char* name;
    bool refused;  // the write refused (the file size limit, as a full disk would)
    const char* message;
  };
  const Case cases[] = {
      {"keep.inp", true, "Cannot write the input file keep.inp; the file there before is kept"},
      {"dir.inp", false, "Cannot write the input file dir.inp; the file there before is kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b_.reset();
    b_.push_file_answer((dir_ / c.name).string());
    w::Program_State().Input_Modified = true;
    w::Program_State().Load_Error = false;
    {
      std::optional<tavelox::test_support::File_Size_Limit> none;
      if (c.refused) {
        none.emplace(0);
        ASSERT_TRUE(none->in_force());
      }
      prog::Write_Input_File();
    }
    EXPECT_TRUE(w::Program_State().Load_Error);
    EXPECT_TRUE(w::Program_State().Input_Modified);
    EXPECT_NE(stable(b_, dir_).find("box \"Error Message\" icon stop buttons 0: \"" + std::string(c.message) + "\""),
              std::string::npos)
        << b_.transcript_text();
    EXPECT_EQ(fs::current_path(), dir_);
  }
  // A folder that cannot be entered (under a plain file, or not there) is
  // told and the file is not written in the folder left as it was.
  write_file(dir_ / "plain", "a file, not a folder\n");
  for (const char* name : {"plain/under.inp", "gone/under.inp"}) {
    SCOPED_TRACE(name);
    b_.reset();
    b_.push_file_answer((dir_ / name).string());
    w::Program_State().Input_Modified = true;
    prog::Write_Input_File();
    EXPECT_TRUE(w::Program_State().Input_Cancelled);
    EXPECT_TRUE(w::Program_State().Input_Modified);
    const std::string folder = "<dir>/" + std::string(name).substr(0, std::string(name).find('/'));
    EXPECT_NE(stable(b_, dir_).find("box \"Error Message\" icon stop buttons 0: \"The directory " + folder +
                                    " cannot be entered\""),
              std::string::npos)
        << b_.transcript_text();
    EXPECT_EQ(fs::current_path(), dir_);
    EXPECT_FALSE(fs::exists(dir_ / "under.inp"));
  }
  EXPECT_EQ(read_file(dir_ / "keep.inp"), "old text\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "dir.inp"));
  for (const std::string& left : platform::os::list_files(dir_.string(), "*.inp.tmp*")) ADD_FAILURE() << left;
  // Written at last under a good name.
  b_.reset();
  b_.push_file_answer((dir_ / "good").string());
  w::Program_State().Load_Error = false;
  prog::Write_Input_File();
  EXPECT_FALSE(w::Program_State().Load_Error);
  EXPECT_FALSE(w::Program_State().Input_Modified);
  EXPECT_EQ(w::Density_Map_Data().Input_File, "good.inp");
  EXPECT_EQ(read_file(dir_ / "good.inp"), joined(prog::Input_File_Lines()));
  // Cancelled: nothing written, the changes still unsaved.
  b_.reset();
  w::Program_State().Input_Modified = true;
  prog::Write_Input_File();
  EXPECT_TRUE(w::Program_State().Input_Cancelled);
  EXPECT_TRUE(w::Program_State().Input_Modified);
}

// A map file that fails to read after a good one was shown leaves nothing to
// draw: Plot, still enabled, says so instead of drawing the old density on
// the grid of the damaged file's header.
TEST_F(GdensmapWindow, FailedMapOpenLeavesNoMapToPlot) {
  const std::string head =
      "MAP file of the tests\nSmall MAP title\nTitle Small MAP title\nCell 6.0 7.0 8.0 90.0 90.0 90.0\n"
      "Spgr P 1\nAtom O1 O 0.10 0.20 0.30 0.5 1.0\n";
  std::string values;
  for (int i = 1; i <= 8 * 6 * 4; ++i) values += std::to_string(i) + (i % 12 == 0 ? "\n" : " ");
  write_file(dir_ / "big.map", head + "GRID 8 6 4 0 0 0 8 6 4\nDENSITY_MAP\n" + values);
  write_file(dir_ / "small.map", head + "GRID 4 3 2 0 0 0 4 3 2\nDENSITY_MAP\n" + values.substr(0, values.find("25 ")));
  prog::Open_Main_Window();
  b_.push_file_answer((dir_ / "big.map").string());
  b_.push_event(Message::menu(40033));
  prog::Main_Command(prog::kCommandOpen);
  ASSERT_FALSE(w::Program_State().Load_Error) << b_.transcript_text();
  // The binary map of 8 x 6 x 4 cut inside its density.
  const std::string bytes = read_file(dir_ / "big.bin");
  write_file(dir_ / "cut.bin", bytes.substr(0, bytes.size() - 200));
  b_.push_file_answer((dir_ / "small.map").string());
  b_.push_event(Message::menu(40033));
  prog::Main_Command(prog::kCommandOpen);
  ASSERT_FALSE(w::Program_State().Load_Error) << b_.transcript_text();
  ASSERT_EQ(w::Density_Map_Data().Density.size(), 24u);
  b_.reset();
  b_.push_file_answer((dir_ / "cut.bin").string());
  prog::Main_Command(prog::kCommandOpen);
  EXPECT_TRUE(w::Program_State().Load_Error);
  EXPECT_NE(b_.transcript_text().find("\"Error reading the binary file...(Density Map...): cut.bin\""),
            std::string::npos)
      << b_.transcript_text();
  EXPECT_TRUE(w::Density_Map_Data().Density.empty());
  EXPECT_TRUE(w::Density_Map_Data().Extended_Map.empty());
  b_.reset();
  b_.push_event(Message::menu(40033));
  prog::Main_Command(prog::kCommandPlot);
  EXPECT_NE(b_.transcript_text().find("\"No complete map is loaded\""), std::string::npos) << b_.transcript_text();
  EXPECT_EQ(b_.transcript_text().find("menu 30002"), std::string::npos) << b_.transcript_text();
  EXPECT_FALSE(prog::Command_Enabled(prog::kCommandPlot));
}

// Fourier Program is a command of its own: an Open cancelled or a save that
// failed before it does not make it do nothing.
TEST_F(GdensmapWindow, RunAfterACancelOrAFailedSaveStillRuns) {
  fs::copy_file(std::string(DENSMAP_DATA) + "/centric_p21c.fou", dir_ / "abc.fou");
  write_file(dir_ / "abc.inp", read_file(golden_path("new_session.inp")));
  fs::create_directories(dir_ / "dir.inp");  // the rename cannot replace a folder
  struct Case {
    const char* name;
    bool cancel_open;
  };
  for (const Case c : {Case{"CancelledOpen", true}, Case{"FailedSave", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "abc.bin");
    b_.reset();
    prog::Open_Main_Window();
    b_.push_file_answer((dir_ / "abc.inp").string());
    prog::Main_Command(prog::kCommandOpen);
    ASSERT_FALSE(w::Program_State().Load_Error) << b_.transcript_text();
    if (c.cancel_open) {
      b_.push_file_answer(std::nullopt);
      prog::Main_Command(prog::kCommandOpen);
    } else {
      w::Program_State().Input_Modified = true;
      b_.push_file_answer((dir_ / "dir.inp").string());
      prog::Write_Input_File();
      ASSERT_TRUE(w::Program_State().Load_Error);
      b_.push_file_answer((dir_ / "abc.inp").string());  // the run saves first
    }
    b_.push_event(Message::menu(40033));
    prog::Main_Command(prog::kCommandRun);
    EXPECT_TRUE(w::Program_State().Run_Done) << b_.transcript_text();
    EXPECT_TRUE(fs::exists(dir_ / "abc.bin"));
    EXPECT_NE(b_.transcript_text().find("menu 30002"), std::string::npos) << "the map was shown";
    EXPECT_FALSE(w::Program_State().Input_Modified);
  }
}

// A job decides whether fourier writes a binary map and under which name:
// without a "file bin" line the run is whole without one (its listing shown,
// nothing to plot); a named map is read under its name; a job that fourier
// refuses is still a failed run. From the command line and from the menu.
TEST_F(GdensmapWindow, RunJudgesTheMapTheJobAsksFor) {
  fs::copy_file(std::string(DENSMAP_DATA) + "/centric_p21c.fou", dir_ / "abc.fou");
  const std::string session = read_file(golden_path("new_session.inp"));
  auto job = [&](const char* bin_line, const char* reflections) {
    std::string text = session;
    text.replace(text.find(" File bin \n"), 11, bin_line);
    text.replace(text.find(" File fou abc.fou"), 17, std::string(" File fou ") + reflections);
    return text;
  };
  struct Case {
    const char* name;
    const char* bin_line;
    const char* reflections;
    const char* map;  // the map fourier writes, blank: none
    bool run_done;
  };
  const Case cases[] = {
      {"NoFileBin", "", "abc.fou", "", true},
      {"NamedMap", " File bin Other\n", "abc.fou", "Other.bin", true},
      {"NoFileBinAndNoReflections", "", "gone.fou", "", false},
  };
  for (const Case& c : cases) {
    for (const bool command_line : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (command_line ? " from the command line" : " from the menu"));
      fs::current_path(dir_);
      for (const char* old : {"job.bin", "job.fout", "Other.bin"}) fs::remove(dir_ / old);
      write_file(dir_ / "job.inp", job(c.bin_line, c.reflections));
      prog::Reset_Gdensmap();
      w::Program_State().Fourier_Program = FOURIER_PROGRAM;
      b_.reset();
      b_.push_event(Message::menu(40033));  // leaves a display that opens
      if (command_line) {
        b_.push_event(Message::menu(prog::kCommandExit));
        prog::Gdensmap_Main("job.inp");
      } else {
        prog::Open_Main_Window();
        b_.push_file_answer((dir_ / "job.inp").string());
        prog::Main_Command(prog::kCommandOpen);
        ASSERT_FALSE(w::Program_State().Load_Error) << b_.transcript_text();
        prog::Main_Command(prog::kCommandRun);
      }
      const std::string t = stable(b_, dir_);
      EXPECT_EQ(w::Program_State().Run_Done, c.run_done) << t;
      EXPECT_EQ(t.find("Error executing Fourier Calculations") == std::string::npos, c.run_done) << t;
      EXPECT_FALSE(fs::exists(dir_ / "job.bin"));
      const bool map = std::string(c.map).size() > 0;
      if (map) {
        EXPECT_TRUE(fs::exists(dir_ / c.map));
      }
      EXPECT_EQ(t.find("menu 30002") != std::string::npos, map) << "the map shown";
      EXPECT_EQ(!w::Density_Map_Data().Density.empty(), map);
      EXPECT_EQ(prog::Command_Enabled(prog::kCommandPlot), map);
      EXPECT_EQ(prog::Command_Enabled(prog::kCommandOutput), c.run_done);
      if (c.run_done && !map) {
        EXPECT_NE(t.find("asks for no binary map (no \\\"File bin\\\" line)"), std::string::npos) << t;
      }
    }
  }
}

// Ask_Save_Changes goes on with the Open when the save it makes succeeds,
// whatever an earlier command left.
TEST_F(GdensmapWindow, SavedChangesAfterAFailedSaveLetOpenGoOn) {
  write_file(dir_ / "abc.inp", read_file(golden_path("new_session.inp")));
  write_file(dir_ / "other.inp", "title Other\nend\n");
  fs::create_directories(dir_ / "dir.inp");
  prog::Open_Main_Window();
  b_.push_file_answer((dir_ / "abc.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  w::Program_State().Input_Modified = true;
  b_.push_file_answer((dir_ / "dir.inp").string());
  prog::Write_Input_File();
  ASSERT_TRUE(w::Program_State().Load_Error);
  b_.reset();
  b_.push_box_answer(ui::kAnswerYes);
  b_.push_file_answer((dir_ / "saved.inp").string());
  b_.push_file_answer((dir_ / "other.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  EXPECT_TRUE(fs::exists(dir_ / "saved.inp"));
  EXPECT_EQ(w::Density_Map_Data().Map_Title, "Other") << b_.transcript_text();
  EXPECT_FALSE(w::Program_State().Load_Error);
}

// An input file that fails to read after a good one was opened leaves its
// first part in the job: the edit commands and Save are closed to it, so that
// no save replaces the file with the lines before the bad one.
TEST_F(GdensmapWindow, DamagedInputOpenedAfterAGoodOneCannotBeEditedOrSaved) {
  write_file(dir_ / "good.inp", read_file(golden_path("new_session.inp")));
  write_file(dir_ / "bad.inp",
             "title Bad\ncell 5 6 7 90 90 90\nspgr P 1\natom C1 0 0 0\natom C2 0 0\natom C3 0 0 0\nend\n");
  const std::string bad_before = read_file(dir_ / "bad.inp");
  prog::Open_Main_Window();
  b_.reset();
  b_.push_file_answer((dir_ / "good.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  ASSERT_TRUE(prog::Command_Enabled(prog::kCommandTitle));
  b_.reset();
  b_.push_file_answer((dir_ / "bad.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  for (int c : {prog::kCommandTitle, prog::kCommandCell, prog::kCommandSave})
    EXPECT_FALSE(prog::Command_Enabled(c)) << c;
  EXPECT_TRUE(prog::Command_Enabled(prog::kCommandOpen));
  // Greyed, the commands do nothing; the file stays as it was.
  b_.reset();
  b_.push_file_answer((dir_ / "bad.inp").string());
  prog::Main_Command(prog::kCommandSave);
  EXPECT_EQ(read_file(dir_ / "bad.inp"), bad_before);
  // A good file opens them again.
  b_.reset();
  b_.push_file_answer((dir_ / "good.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  EXPECT_TRUE(prog::Command_Enabled(prog::kCommandTitle));
}

// The enabled commands of each stage: nothing open, an input file open, a
// map loaded (after a run) and the display left.
TEST_F(GdensmapWindow, MenuStatesFollowEachStage) {
  fs::copy_file(std::string(DENSMAP_DATA) + "/centric_p21c.fou", dir_ / "abc.fou");
  write_file(dir_ / "abc.inp", read_file(golden_path("new_session.inp")));
  platform::os::SpawnRunner spawn;
  platform::os::ScopedProcessRunner use_spawn(spawn);
  const std::vector<int> commands{prog::kCommandNew,  prog::kCommandOpen,   prog::kCommandSave, prog::kCommandPrint,
                                  prog::kCommandExit, prog::kCommandTitle,  prog::kCommandCell, prog::kCommandRun,
                                  prog::kCommandOutput, prog::kCommandPlot, prog::kCommandHelp, prog::kCommandAbout,
                                  prog::kCommandQuit};
  std::vector<std::string> seen;
  auto record = [&](const char* stage) {
    std::string s = stage;
    s += ":";
    for (int c : commands) s += prog::Command_Enabled(c) ? " " + std::to_string(c) : std::string();
    seen.push_back(s);
  };
  prog::Open_Main_Window();
  record("start");
  b_.reset();
  b_.push_file_answer((dir_ / "abc.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  record("input");
  b_.reset();
  b_.push_event(Message::menu(40072));
  b_.push_event(Message::menu(40033));  // leave the display
  prog::Main_Command(prog::kCommandRun);
  EXPECT_TRUE(fs::exists(dir_ / "abc.bin"));
  EXPECT_FALSE(w::Density_Map_Data().Density.empty());
  record("map");
  b_.reset();
  b_.push_event(Message::menu(prog::kCommandTitle));
  press(ui::kButtonOk);
  b_.push_event(Message::menu(prog::kCommandCell));
  press(ui::kButtonOk);
  prog::Main_Command(prog::kCommandTitle);
  record("title edited");
  prog::Main_Command(prog::kCommandCell);
  record("cell edited");
  const std::vector<std::string> expected{
      "start: 40025 40026 40028 40007 40029 40016 40024",
      "input: 40025 40026 40028 40007 40010 40013 40005 40029 40016 40024",
      "map: 40025 40026 40028 40007 40010 40013 40005 40008 40022 40029 40016 40024",
      "title edited: 40025 40026 40027 40028 40007 40010 40013 40005 40008 40022 40029 40016 40024",
      "cell edited: 40025 40026 40027 40028 40007 40010 40013 40005 40008 40029 40016 40024",
  };
  EXPECT_EQ(seen, expected);
  // A greyed command does nothing, from the tool bar either.
  prog::Main_Command(prog::kCommandRun);
  b_.reset();
  w::Program_State().Input_Modified = false;
  EXPECT_FALSE(prog::Command_Enabled(prog::kCommandPlot));
  EXPECT_TRUE(prog::Main_Command(prog::kCommandPlot));
  EXPECT_EQ(b_.transcript_text().find("picture"), std::string::npos);
}

// Plot hands the window to the display (its menu and tool bar) and gives
// it back with the main menu's states; Output Fourier shows the run's listing.
TEST_F(GdensmapWindow, DisplayTakesTheWindowAndOutputShowsTheListing) {
  fs::copy_file(std::string(DENSMAP_DATA) + "/centric_p21c.fou", dir_ / "abc.fou");
  write_file(dir_ / "abc.inp", read_file(golden_path("new_session.inp")));
  platform::os::SpawnRunner spawn;
  platform::os::ScopedProcessRunner use_spawn(spawn);
  prog::Open_Main_Window();
  b_.push_file_answer((dir_ / "abc.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  b_.clear_transcript();
  b_.push_event(Message::menu(40036));
  b_.push_event(Message::menu(40033));
  prog::Main_Command(prog::kCommandRun);
  const std::string t = stable(b_, dir_);
  const std::size_t display = t.find("tool bar 30102 16x16");
  ASSERT_NE(display, std::string::npos) << t;
  EXPECT_LT(t.find("tool bar 30101 removed"), display);
  EXPECT_LT(t.find("menu 30002"), display);
  EXPECT_NE(t.find(" Layer Z:   2/ 33"), std::string::npos) << t;
  const std::size_t back = t.find("tool bar 30101 16x16", display);
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(t.find("tool bar 30102 removed"), back);
  EXPECT_NE(t.find("menu 40022 enabled on", back), std::string::npos);
  EXPECT_TRUE(prog::Command_Enabled(prog::kCommandPlot));
  EXPECT_TRUE(prog::Command_Enabled(prog::kCommandOutput));
  prog::Main_Command(prog::kCommandOutput);
  const int view = w::Program_State().View_Window;
  ASSERT_GT(view, 0);
  const ui::HeadlessWindow* win = b_.window(view);
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->title, "View of calculations");
  EXPECT_EQ(w::Program_State().Output_File, "abc.fout");
  // A second time the same window shows it.
  prog::Main_Command(prog::kCommandOutput);
  EXPECT_EQ(w::Program_State().View_Window, view);
}

// The questions come only after a change: Exit and Open with nothing
// changed ask nothing; after an accepted edit Open asks (Cancel keeps all)
// and Exit asks.
TEST_F(GdensmapWindow, QuestionsOnlyAfterAChange) {
  write_file(dir_ / "abc.inp", read_file(golden_path("new_session.inp")));
  write_file(dir_ / "other.inp", "title Other\nend\n");
  b_.push_event(Message::menu(prog::kCommandOpen));
  b_.push_file_answer((dir_ / "abc.inp").string());
  b_.push_event(Message::menu(prog::kCommandOpen));
  b_.push_file_answer((dir_ / "abc.inp").string());
  b_.push_event(Message::menu(prog::kCommandTitle));
  b_.push_edit({1147, 1, 1, std::string("Changed title")});
  press(ui::kButtonOk);
  b_.push_event(Message::menu(prog::kCommandOpen));
  b_.push_box_answer(ui::kAnswerCancel);
  b_.push_event(Message::menu(prog::kCommandNew));
  b_.push_box_answer(ui::kAnswerNo);
  press(ui::kButtonCancel);
  b_.push_event(Message::menu(prog::kCommandExit));
  b_.push_box_answer(ui::kAnswerNo);
  prog::Gdensmap_Main("");
  const std::string t = stable(b_, dir_);
  expect_golden(t, "questions_session.transcript");
  EXPECT_EQ(w::Density_Map_Data().Map_Title, "Changed title");
  // Two opens before the change, none after it: the question was cancelled.
  std::size_t n = 0;
  for (std::size_t at = t.find("selector open \"Load Input File\""); at != std::string::npos;
       at = t.find("selector open \"Load Input File\"", at + 1))
    ++n;
  EXPECT_EQ(n, 2u);
  // Asked three times (Open: Cancel, New: No, Exit: No), each after the change.
  std::size_t asked = 0;
  for (std::size_t at = t.find("Do you want to save the last modifications?"); at != std::string::npos;
       at = t.find("Do you want to save the last modifications?", at + 1))
    ++asked;
  EXPECT_EQ(asked, 3u);
  EXPECT_GT(t.find("Do you want to save the last modifications?"), t.find("Changed title"));
}

// Yes to the question saves first; a save that does not happen stops the Open.
TEST_F(GdensmapWindow, YesToTheQuestionSavesBeforeOpen) {
  write_file(dir_ / "abc.inp", read_file(golden_path("new_session.inp")));
  write_file(dir_ / "other.inp", "title Other\nend\n");
  prog::Open_Main_Window();
  b_.push_file_answer((dir_ / "abc.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  b_.push_edit({1147, 1, 1, std::string("Changed title")});
  press(ui::kButtonOk);
  prog::Main_Command(prog::kCommandTitle);
  ASSERT_TRUE(w::Program_State().Input_Modified);
  // Yes, then the save chooser cancelled: nothing opened, nothing lost.
  b_.reset();
  b_.push_box_answer(ui::kAnswerYes);
  b_.push_file_answer(std::nullopt);
  prog::Main_Command(prog::kCommandOpen);
  EXPECT_EQ(b_.transcript_text().find("Load Input File"), std::string::npos);
  EXPECT_EQ(w::Density_Map_Data().Map_Title, "Changed title");
  EXPECT_TRUE(w::Program_State().Input_Modified);
  // Yes and saved: then the file chosen is opened.
  b_.reset();
  b_.push_box_answer(ui::kAnswerYes);
  b_.push_file_answer((dir_ / "saved.inp").string());
  b_.push_file_answer((dir_ / "other.inp").string());
  prog::Main_Command(prog::kCommandOpen);
  EXPECT_NE(read_file(dir_ / "saved.inp").find(" Title  Changed title"), std::string::npos);
  EXPECT_EQ(w::Density_Map_Data().Map_Title, "Other");
  EXPECT_FALSE(w::Program_State().Input_Modified);
}

// The command line: an input file runs fourier (by its argument vector) and
// shows the map; the map kinds open as theirs; anything else is refused.
class Recording_Runner final : public platform::os::ProcessRunner {
 public:
  platform::os::StartResult run(std::span<const std::string> argv, platform::os::Wait wait) override {
    starts.emplace_back(argv.begin(), argv.end());
    return spawn.run(argv, wait);
  }
  platform::os::StartResult run_with_options(std::span<const std::string> argv,
                                             const platform::os::StartOptions& options) override {
    starts.emplace_back(argv.begin(), argv.end());
    return spawn.run_with_options(argv, options);
  }
  platform::os::SpawnRunner spawn;
  std::vector<std::vector<std::string>> starts;
};

// A file that fourier takes but our reader refuses still runs; its data are
// not offered for editing (a save could not give them back whole).
TEST_F(GdensmapWindow, CommandLineRunsWhatOnlyFourierReads) {
  fs::copy_file(std::string(DENSMAP_DATA) + "/centric_p21c.fou", dir_ / "abc.fou");
  std::string inp = read_file(golden_path("new_session.inp"));
  inp.replace(inp.find(" List dist "), 11, " List dist 9.0 ");
  write_file(dir_ / "abc.inp", inp);
  Recording_Runner runner;
  platform::os::ScopedProcessRunner use_runner(runner);
  prog::Gdensmap_Main("abc.inp");
  EXPECT_EQ(runner.starts.size(), 1u);
  const std::string t = stable(b_, dir_);
  EXPECT_NE(t.find("Wrong directive in the input file abc.inp, line 28:"), std::string::npos) << t;
  EXPECT_NE(t.find("picture"), std::string::npos);
  EXPECT_FALSE(prog::Command_Enabled(prog::kCommandTitle));
  EXPECT_TRUE(prog::Command_Enabled(prog::kCommandRun));
}

TEST_F(GdensmapWindow, CommandLineOpensEachKind) {
  fs::copy_file(std::string(DENSMAP_DATA) + "/centric_p21c.fou", dir_ / "my map.fou");
  std::string inp = read_file(golden_path("new_session.inp"));
  inp.replace(inp.find(" File fou abc.fou"), 17, " File fou \"my map.fou\"");
  write_file(dir_ / "my map.inp", inp);
  Recording_Runner runner;
  platform::os::ScopedProcessRunner use_runner(runner);
  prog::Gdensmap_Main("my map.inp");
  ASSERT_EQ(runner.starts.size(), 1u) << stable(b_, dir_);
  EXPECT_EQ(runner.starts[0], (std::vector<std::string>{FOURIER_PROGRAM, "my map.inp"}));
  EXPECT_TRUE(fs::exists(dir_ / "my map.bin"));
  bool shown = false;
  for (int h = 0; h < 4; ++h)
    if (const ui::HeadlessWindow* win = b_.window(h)) shown = shown || !win->rgba.empty();
  EXPECT_TRUE(shown) << "the map was shown";
  EXPECT_NE(w::Density_Map_Data().Map_Title.find("Session Title"), std::string::npos) << w::Density_Map_Data().Map_Title;

  // The map it wrote, as a binary, ASCII section and MAP file.
  fs::copy_file(dir_ / "my map.bin", dir_ / "m.bin");
  fs::copy_file(dir_ / "my map.bin", dir_ / "s.bin");
  write_file(dir_ / "s.asc", "section\n");
  write_file(dir_ / "c.map",
             "MAP file of the tests\nSmall MAP title\nTitle Small MAP title\nCell 6.0 7.0 8.0 90.0 90.0 90.0\n"
             "Spgr P 1\nAtom O1 O 0.10 0.20 0.30 0.5 1.0\nGRID 4 3 2 0 0 0 4 3 2\nDENSITY_MAP\n"
             "1 2 3 4 5 6 7 8 9 10 11 12\n13 14 15 16 17 18 19 20 21 22 23 24\n");
  write_file(dir_ / "x.xyz", "nothing\n");
  struct Case {
    const char* name;
    int kind;
    bool shown;
    const char* message;
  };
  const Case cases[] = {
      {"m.bin", 1, true, nullptr},
      {"s.asc", 2, true, nullptr},
      {"c.map", 3, true, nullptr},
      {"x.xyz", -1, false, "Input file type is unknown: x.xyz"},
      {"gone.inp", -1, false, "Input Control File Not Found: gone.inp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::current_path(dir_);
    prog::Reset_Gdensmap();
    w::Program_State().Fourier_Program = FOURIER_PROGRAM;
    b_.reset();
    runner.starts.clear();
    prog::Gdensmap_Main(c.name);
    EXPECT_TRUE(runner.starts.empty());
    const std::string t = stable(b_, dir_);
    EXPECT_EQ(t.find("menu 30002") != std::string::npos, c.shown) << t;
    if (c.kind >= 0) {
      EXPECT_EQ(w::Program_State().Input_Kind, c.kind);
      EXPECT_FALSE(w::Program_State().Load_Error);
    } else {
      EXPECT_NE(t.find(c.message), std::string::npos) << t;
    }
  }
}

}  // namespace
