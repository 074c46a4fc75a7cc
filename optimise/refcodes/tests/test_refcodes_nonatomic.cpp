// GFIX / GVARY of non-atomic parameters: the key table, label terms with the
// object tag, the splitter, and the cell of each crystal system against the
// number of free metric parameters that cctbx gives for a group of it.
#include <fstream>
#include <set>
#include <sstream>

#include "optimise/refcodes/tests/test_refcodes_support.h"

namespace tavelox::refcodes::test {
namespace {

// Npar is taken from the vector, so count and entries agree. Owners and indices in the tests refer
// to the order given here.
NonAtomic_Parameter_List_Type make_list(std::initializer_list<std::pair<const char*, float>> entries) {
  NonAtomic_Parameter_List_Type l;
  for (const auto& [name, value] : entries) {
    NonAtomic_Parameter_Type p;
    p.Name = name;
    p.Value = value;
    l.Par.push_back(p);
  }
  l.Npar = static_cast<int>(l.Par.size());
  return l;
}

// Order matters here: a label takes the first entry whose name holds it, so bkg1 has to stand
// before bkg2 and Cell_beta before eta.
NonAtomic_Parameter_List_Type profile_list() {
  return make_list({{"Scalef_01", 1.5f}, {"Cell_a", 5.0f}, {"Cell_b", 6.0f}, {"Cell_c", 7.0f},
                    {"Cell_alpha", 80.0f}, {"Cell_beta", 95.0f}, {"Cell_gamma", 110.0f}, {"Up", 0.1f},
                    {"Vp", -0.1f}, {"Wp", 0.05f}, {"Size1", 100.0f}, {"GSize2", 200.0f}, {"Str1", 0.1f},
                    {"LStr2", 0.2f}, {"Ext1", 0.01f}, {"BCExt1", 0.02f}, {"bkg1", 10.0f}, {"bkg2", 20.0f},
                    {"Sc2", 2.0f}, {"Scalef_02", 3.0f}, {"eta", 0.5f}, {"C-beta", 1.0f}});
}

// Names come in list order, whatever order the codes were handed out in. A code of 0 marks an
// entry that is not refined.
std::vector<std::string> coded(const NonAtomic_Parameter_List_Type& l) {
  std::vector<std::string> v;
  for (const auto& p : l.Par)
    if (p.Code != 0) v.emplace_back(p.Name.trimmed());
  return v;
}

// The range is 1-based and includes the last line. Nothing is reset here, so calls in a row on one
// list build on the codes left by the call before.
void read_lines(NonAtomic_Parameter_List_Type& l, std::initializer_list<std::string_view> lines,
                std::optional<std::string_view> system = std::nullopt, std::optional<int> n = std::nullopt) {
  const auto f = make_lines(lines);
  Read_RefCodes_NonAtomic(f, 1, f.Nlines, l, system, n);
}

// Expected names stand in list order. In a row with an error they are the entries coded before the
// reading failed; an empty error text means none is expected.
struct Key_Case {
  const char* name;
  std::vector<std::string_view> lines;
  std::vector<std::string> coded;
  std::optional<int> n = std::nullopt;
  std::string error = "";
};

std::ostream& operator<<(std::ostream& os, const Key_Case& c) { return os << c.name; }

// Has to match the names and the order of profile_list(), because whole vectors are compared. It
// also has to stand before kKeyCases, which copies it while the static objects of this file are
// initialised in order of definition.
const std::vector<std::string> kAll = {"Scalef_01", "Cell_a", "Cell_b", "Cell_c", "Cell_alpha", "Cell_beta",
                                       "Cell_gamma", "Up", "Vp", "Wp", "Size1", "GSize2", "Str1", "LStr2",
                                       "Ext1", "BCExt1", "bkg1", "bkg2", "Sc2", "Scalef_02", "eta", "C-beta"};

std::vector<std::string> all_but(std::initializer_list<std::string> out) {
  std::vector<std::string> v;
  for (const auto& s : kAll)
    if (std::find(out.begin(), out.end(), s) == out.end()) v.push_back(s);
  return v;
}

// The lines of a row are read in order on a fresh profile_list(). GVARY and GFIX do not mirror
// each other: GVARY bkg codes bkg1 and bkg2, while GFIX bkg after GVARY all removes bkg1 alone,
// leaving 21 of the 22 entries coded; GVARY extinct passes over BCExt1, while GFIX extinct takes
// it.
const Key_Case kKeyCases[] = {
    {"VaryBkg", {"GVARY bkg"}, {"bkg1", "bkg2"}},
    {"VaryCell", {"GVARY cell"}, {"Cell_a", "Cell_b", "Cell_c", "Cell_alpha", "Cell_beta", "Cell_gamma"}},
    {"VaryUvw", {"GVARY uvw"}, {"Up", "Vp", "Wp"}},
    {"VaryAsize", {"GVARY asize"}, {"Size1", "GSize2"}},
    {"VaryAstrain", {"GVARY astrain"}, {"Str1", "LStr2"}},
    {"VaryExtinctLeavesBcext", {"GVARY extinct"}, {"Ext1"}},
    {"VaryScalefs", {"GVARY scalefs"}, {"Scalef_01", "Sc2", "Scalef_02"}},
    {"VaryAll", {"GVARY all"}, kAll},
    {"FixBkgOnlyTheFirst", {"GVARY all", "GFIX bkg"}, all_but({"bkg1"})},
    {"FixExtinctTakesBcext", {"GVARY all", "GFIX extinct"}, all_but({"Ext1", "BCExt1"})},
    {"FixUvw", {"GVARY all", "GFIX uvw"}, all_but({"Up", "Vp", "Wp"})},
    {"FixAll", {"GVARY all", "GFIX all"}, {}},
    {"LabelWithNumbersIsNoKey", {"GVARY bkg 0 100 1"}, {"bkg1"}},
    {"TagAddedToTheLabel", {"GVARY Scalef"}, {"Scalef_02"}, 2},
    // Pieces are cut at whole names, but a label selects the first entry whose
    // name holds it: "eta" is found inside "Cell_beta".
    {"LabelsMatchInsideNames", {"GVARY C-beta eta"}, {"Cell_beta", "C-beta"}},
    {"KeywordAloneHasNoName", {"GVARY"}, {}, std::nullopt, "No name for a parameter to be refined"},
    {"FiveNumbers", {"GVARY 1 2 3 4 5"}, {}, std::nullopt, "Maximum of 4 numbers in 1 2 3 4 5"},
    {"SecondLabelUnknown", {"GVARY Up Foo"}, {"Up"}, std::nullopt, " NonAtomic label not found for Up Foo"},
    {"GvarWithoutYIsNoKeyword", {"GVAR all", "GFIXED all"}, {}},
};

class RefCodesNonAtomicKeys : public ::testing::TestWithParam<Key_Case> {};

TEST_P(RefCodesNonAtomicKeys, SelectedEntries) {
  const Key_Case& c = GetParam();
  auto l = profile_list();
  auto f = make_lines({});
  for (auto s : c.lines) f.Line.push_back(textio::padded(s, structure_io::kFileLineLength));
  f.Nlines = static_cast<int>(f.Line.size());
  Read_RefCodes_NonAtomic(f, 1, f.Nlines, l, std::nullopt, c.n);
  EXPECT_EQ(std::string(RefCodes_Error_Text.trimmed()), c.error);
  EXPECT_EQ(coded(l), c.coded);
  // No crystal system is passed, so no entries share a parameter and the count equals the number
  // of coded entries, also after GFIX has removed some.
  EXPECT_EQ(Refinable_Count, static_cast<int>(c.coded.size()));
  // Each coded entry holds its own parameter, named after it and owned by its place.
  for (std::size_t i = 0; i < l.Par.size(); ++i) {
    const auto& p = l.Par[i];
    if (p.Code == 0) continue;
    // Codes count from 1 and the store from 0, hence Code - 1 below. The upper limit is asserted
    // first so that the indexing stays within the parameters in use.
    ASSERT_LE(p.Code, Refinable_Count);
    EXPECT_EQ(Param_Name[static_cast<std::size_t>(p.Code - 1)].trimmed(), p.Name.trimmed());
    // The owner is the 1-based place in the list: bkg1 at index 16 has owner 17.
    EXPECT_EQ(Param_Owner[static_cast<std::size_t>(p.Code - 1)], static_cast<int>(i) + 1);
    EXPECT_FLOAT_EQ(Param_Value[static_cast<std::size_t>(p.Code - 1)], p.Value);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RefCodesNonAtomicKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

TEST(RefCodesNonAtomic, BoundsOfLabelTerms) {
  auto l = profile_list();
  read_lines(l, {"GVARY bkg 0 100 1", "GVARY Up 0.5 Wp -1 1 0.01 2 9"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  ASSERT_EQ(Refinable_Count, 3);
  // Rows hold lower bound, upper bound, step and condition, in the order in which the terms were
  // read: bkg1, Up, Wp. A single number such as 0.5 fills both bounds, three numbers leave the
  // condition at 0, and of the five after Wp the 9 is dropped without an error.
  const std::array<std::array<float, 4>, 3> expect = {{{0, 100, 1, 0}, {0.5f, 0.5f, 0, 0}, {-1, 1, 0.01f, 2}}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(Param_Name[k].trimmed());
    EXPECT_FLOAT_EQ(Param_Bounds[k][0], expect[k][0]);
    EXPECT_FLOAT_EQ(Param_Bounds[k][1], expect[k][1]);
    EXPECT_FLOAT_EQ(Param_Bounds[k][2], expect[k][2]);
    EXPECT_EQ(Param_Condition[k], static_cast<int>(expect[k][3]));
  }
}

TEST(RefCodesNonAtomic, SplitterNamesAreWholeWords) {
  struct Split_Case {
    std::string_view text;
    std::vector<std::string> pieces;
  };
  // Numbers stay with the name before them. Text ahead of the first known name is kept as a piece
  // of its own, as foo 1 shows.
  const Split_Case cases[] = {
      {"Scalef 0 1", {"Scalef 0 1"}},
      {"Scalef 0 1 Cell-a 4 6", {"Scalef 0 1", "Cell-a 4 6"}},
      // "eta" is no piece inside "C-beta", nor "Cell" inside "Cell-b".
      {"C-beta 90 100 Cell-b", {"C-beta 90 100", "Cell-b"}},
      {"foo 1 eta 2", {"foo 1", "eta 2"}},
      {"uvw", {"uvw"}},
      // Eight names: every piece is kept.
      {"Up 1 Vp 2 Wp 3 Xp 4 Yp 5 Zero 6 Diff1 7 Diff2 8",
       {"Up 1", "Vp 2", "Wp 3", "Xp 4", "Yp 5", "Zero 6", "Diff1 7", "Diff2 8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int n = 0;
    std::vector<std::string> pieces;
    Split_NonAtomic_Operations(c.text, n, pieces);
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(n, static_cast<int>(c.pieces.size()));
  }
  // All 86 names in one text give 86 pieces.
  std::string all;
  // The blank after the 1 separates the names and is gone from the pieces, which come back in the
  // order of the table.
  for (auto name : NonAtomic_Split_Names) all += std::string(name) + " 1 ";
  int n = 0;
  std::vector<std::string> pieces;
  Split_NonAtomic_Operations(all, n, pieces);
  ASSERT_EQ(n, 86);
  for (std::size_t k = 0; k < 86; ++k) EXPECT_EQ(pieces[k], std::string(NonAtomic_Split_Names[k]) + " 1");
}

TEST(RefCodesNonAtomic, TwoDigitTags) {
  // The tag is appended as two digits: Scalef with 2 becomes Scalef_02. Without it the label would
  // take Scalef_01, the first entry that holds Scalef, so the row for 2 is the one that shows the
  // tag at work.
  const std::pair<int, const char*> cases[] = {{1, "Scalef_01"}, {2, "Scalef_02"}};
  for (const auto& [n, name] : cases) {
    SCOPED_TRACE(n);
    Reset_RefCodes();
    auto l = profile_list();
    read_lines(l, {"GVARY Scalef"}, std::nullopt, n);
    EXPECT_EQ(coded(l), std::vector<std::string>{name});
  }
  // A label that holds the tag already is taken as it stands.
  Reset_RefCodes();
  auto l = profile_list();
  read_lines(l, {"GVARY Scalef_01"}, std::nullopt, 1);
  EXPECT_EQ(coded(l), std::vector<std::string>{"Scalef_01"});
  // The cell key with a tag takes only the cell entries that hold it.
  Reset_RefCodes();
  auto two = make_list({{"Cell_a_01", 5}, {"Cell_b_01", 5}, {"Cell_a_02", 6}, {"Cell_b_02", 6}});
  read_lines(two, {"GVARY cell"}, std::nullopt, 2);
  EXPECT_EQ(coded(two), (std::vector<std::string>{"Cell_a_02", "Cell_b_02"}));
}

// system is the text handed to the reader and free the expected number of parameters; name picks
// the extra checks and names the test, and group serves for messages.
struct Cell_Row {
  std::string name, system, group;
  int free = 0;
};

std::ostream& operator<<(std::ostream& os, const Cell_Row& r) { return os << r.name << " (" << r.group << ")"; }

std::vector<Cell_Row> cell_rows() {
  std::vector<Cell_Row> v;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/refcodes_cell_constraints.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    Cell_Row r;
    std::string n;
    // Fields are cut at tabs and not at blanks, because blanks belong to a group symbol and to a
    // system text, where a trailing one can decide whether the system is recognised.
    std::getline(is, r.name, '\t');
    std::getline(is, r.system, '\t');
    std::getline(is, r.group, '\t');
    std::getline(is, n, '\t');
    r.free = std::stoi(n);
    v.push_back(r);
  }
  return v;
}

class RefCodesNonAtomicCell : public ::testing::TestWithParam<Cell_Row> {};

TEST_P(RefCodesNonAtomicCell, FreeParametersAsCctbxCounts) {
  const Cell_Row& r = GetParam();
  // Two entries before the cell: it is found by name, not by place.
  auto l = make_list({{"Scalef", 1}, {"Zero", 0}, {"Cell-a", 5}, {"Cell-b", 6}, {"Cell-c", 7}, {"Cell-alpha", 80},
                      {"Cell-beta", 95}, {"Cell-gamma", 110}});
  read_lines(l, {"GVARY cell"}, r.system);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(Refinable_Count, r.free);
  // The metric of the group's system: angles fixed where the group fixes them,
  // tied axes at the value of a.
  const auto& p = l.Par;
  // Tied entries share a code, so distinct codes are counted: a cubic cell with codes 1, 1, 1, 0,
  // 0, 0 gives one.
  std::set<int> codes;
  for (std::size_t k = 2; k < 8; ++k)
    if (p[k].Code != 0) codes.insert(p[k].Code);
  EXPECT_EQ(static_cast<int>(codes.size()), r.free);
  // With one or two free parameters b follows a: it carries the same code and its value has gone
  // from 6 to 5.
  if (r.free <= 2) {
    EXPECT_EQ(p[3].Code, p[2].Code);
    EXPECT_FLOAT_EQ(p[3].Value, 5.0f);
  }
  if (r.free == 1) {
    EXPECT_EQ(p[4].Code, p[2].Code);
    EXPECT_FLOAT_EQ(p[4].Value, 5.0f);
  }
  // Six free parameters leave three angles to refine, four leave one, and the other counts none.
  const int angle_codes = (p[5].Code != 0) + (p[6].Code != 0) + (p[7].Code != 0);
  EXPECT_EQ(angle_codes, r.free == 6 ? 3 : r.free == 4 ? 1 : 0);
  for (std::size_t k = 5; k < 8; ++k)
    if (p[k].Code == 0) {
      EXPECT_TRUE(p[k].Value == 90.0f || p[k].Value == 120.0f) << p[k].Name.trimmed();
    }
  if (r.name == "Hexagonal" || r.name == "Trigonal") {
    EXPECT_FLOAT_EQ(p[7].Value, 120.0f);
  }
  if (r.name == "MonoclinicB") {
    EXPECT_NE(p[6].Code, 0);
  }
  if (r.name == "MonoclinicC") {
    EXPECT_NE(p[7].Code, 0);
  }
  if (r.name == "MonoclinicA") {
    EXPECT_NE(p[5].Code, 0);
  }
  // A second reading creates no second set.
  read_lines(l, {"GVARY cell"}, r.system);
  EXPECT_FALSE(RefCodes_Error);
  EXPECT_EQ(Refinable_Count, r.free);
}

INSTANTIATE_TEST_SUITE_P(Systems, RefCodesNonAtomicCell, ::testing::ValuesIn(cell_rows()),
                         [](const auto& tpi) { return tpi.param.name; });

TEST(RefCodesNonAtomic, CellSystemEdgeCases) {
  auto base = [] {
    return make_list({{"Cell-a", 5}, {"Cell-b", 6}, {"Cell-c", 7}, {"Cell-alpha", 80}, {"Cell-beta", 95},
                      {"Cell-gamma", 110}});
  };
  // The system word is compared exactly: lower case names no system.
  auto l = base();
  read_lines(l, {"GVARY cell"}, std::string_view("monoclinic b"));
  EXPECT_FALSE(RefCodes_Error);
  EXPECT_EQ(Refinable_Count, 0);
  // This list has no entries before the cell, so index 3 is Cell-alpha. Its unchanged 80 shows
  // that an unknown system writes no metric values.
  EXPECT_FLOAT_EQ(l.Par[3].Value, 80.0f);
  // A text without a blank names no system either.
  read_lines(l, {"GVARY cell"}, std::string_view("Cubic"));
  EXPECT_EQ(Refinable_Count, 0);
  // A monoclinic text without an axis varies the three axes only.
  read_lines(l, {"GVARY cell"}, std::string_view("Monoclinic  "));
  EXPECT_EQ(coded(l), (std::vector<std::string>{"Cell-a", "Cell-b", "Cell-c"}));
  // GFIX takes no crystal system: it fixes every cell entry.
  read_lines(l, {"GFIX cell"}, std::string_view("Cubic "));
  EXPECT_EQ(Refinable_Count, 0);
  // A cell that is cut short is refused instead of read past the list.
  Reset_RefCodes();
  auto cut = make_list({{"Cell-a", 5}, {"Cell-b", 6}, {"Cell-c", 7}});
  read_lines(cut, {"GVARY cell"}, std::string_view("Cubic "));
  EXPECT_TRUE(RefCodes_Error);
  EXPECT_EQ(RefCodes_Error_Text.trimmed(), "The cell needs six entries from Cell-a: the list has 3");
  // The refusal comes before any code is given, so the three entries present are not left half
  // coded.
  EXPECT_EQ(Refinable_Count, 0);
}

// The report and the write-back of a cubic cell read from a line. Checked by
// hand against the column layout.
TEST(RefCodesNonAtomic, ReportAndWriteBackOfACubicCell) {
  auto l = make_list({{"Scalef", 1}, {"Zero", 0}, {"Cell-a", 5}, {"Cell-b", 6}, {"Cell-c", 7}, {"Cell-alpha", 80},
                      {"Cell-beta", 95}, {"Cell-gamma", 110}});
  // With numbers the piece is no key but a label (the first entry holding it).
  read_lines(l, {"GVARY cell 4 6 0.01 1"}, std::string_view("Cubic "));
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(coded(l), std::vector<std::string>{"Cell-a"});
  // GFIX first drops the parameter made by the label together with its bounds. The key then makes
  // one parameter for the three axes, number 1, and Scalef becomes number 2.
  read_lines(l, {"GFIX cell", "GVARY cell", "GVARY Scalef"}, std::string_view("Cubic "));
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  std::ostringstream os;
  Write_Refinable_NonAtomic(l, &os);
  // Shared by the three axes: parameter 1, the name Cell-a and the order 3 belong to the entry
  // that owns the parameter, not to the row.
  const std::string row_a =
      "       1        Cell-a        5.0000        0.0000        0.0000        0.0000         0         1.000        3\n";
  EXPECT_EQ(os.str(),
            " \n => Non-atomic refinable Parameters:     8\n \n"
            "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   "
            "Multiplier   Order in Model\n " +
                std::string(125, '=') +
                "\n    Scalef       2        Scalef        1.0000        0.0000        0.0000        0.0000         0"
                "         1.000        1\n"
                "    Cell-a" + row_a + "    Cell-b" + row_a + "    Cell-c" + row_a);
  // Slot 0 holds the shared axis, slot 1 the scale. Mode v writes 5.5 to the three axes and leaves
  // the angles, which have code 0; mode s then moves Scalef from 1 to 1.25.
  Param_Value[0] = 5.5f;
  Param_Shift[1] = 0.25f;
  Update_NonAtomic_From_Vector(l, "v");
  for (std::size_t k = 2; k < 5; ++k) EXPECT_FLOAT_EQ(l.Par[k].Value, 5.5f) << l.Par[k].Name.trimmed();
  for (std::size_t k = 5; k < 8; ++k) EXPECT_FLOAT_EQ(l.Par[k].Value, 90.0f) << l.Par[k].Name.trimmed();
  Update_NonAtomic_From_Vector(l, "s");
  EXPECT_FLOAT_EQ(l.Par[0].Value, 1.25f);
}

TEST(RefCodesNonAtomic, RemovalRenumbersOtherAttachedKinds) {
  auto l = profile_list();
  atoms::Atom_List_Type atoms = make_atoms({{"O1", {0.1f, 0.2f, 0.3f}}});
  const auto g = make_group("P 1");
  read_lines(l, {"GVARY uvw"});
  Init_Refinement_Codes(&atoms);
  Read_RefCodes_Atoms(make_lines({"VARY xyz O1"}), 1, 1, atoms, g);
  ASSERT_EQ(Refinable_Count, 6);
  // GVARY uvw took codes 1 to 3 and the atom 4 to 6. Attaching the atoms lets a removal through
  // the other list renumber them: without Vp, 4, 5, 6 become 3, 4, 5 and X_O1 moves to slot 2.
  Attach_Codes(atoms);
  read_lines(l, {"GFIX Vp"});
  EXPECT_EQ(Refinable_Count, 5);
  EXPECT_EQ(atoms.Atom[0].X_Code, (Vec3<int>{3, 4, 5}));
  EXPECT_EQ(Param_Name[2].trimmed(), "X_O1");
  // The atoms are a local object, so they are detached before they go out of scope.
  Detach_Codes(atoms);
  EXPECT_FALSE(Is_Attached(atoms));
}

}  // namespace
}  // namespace tavelox::refcodes::test
