// Restraint readers and the reading driver: defaults, smallest sigmas and
// messages of DFIX / AFIX / TFIX, capacities counted from the lines, both files
// of a run filling the lists, keywords, pieces of FIX / VARY lines, and the
// error a reading hands back.
#include "optimise/refcodes/tests/test_refcodes_support.h"

namespace tavelox::refcodes::test {
namespace {

// Restraints store atoms by their 1-based place here, C1 being 1. Ball1 holds the letters of the
// key ALL, which must not be cut out of a label.
atoms::Atom_List_Type chain() {
  return make_atoms({{"C1", {0.1f, 0.1f, 0.1f}}, {"C2", {0.2f, 0.1f, 0.1f}}, {"C3", {0.3f, 0.2f, 0.1f}},
                     {"C4", {0.4f, 0.2f, 0.2f}}, {"Ball1", {0.5f, 0.5f, 0.5f}}});
}

TEST(RefCodesReading, CapacitiesCountedFromTheLines) {
  struct Count_Case {
    const char* line;
    std::array<int, 3> capacity;  // distances, angles, torsions
  };
  // DFIX takes one place per pair, so four labels make two, and a line without labels takes none.
  // The second number, when there is one, is a sigma and does not change the count.
  const Count_Case cases[] = {
      {"DFIX 1.5 C1 C2", {1, 0, 0}},        {"DFIX 1.5 0.01 C1 C2 C3 C4", {2, 0, 0}},
      {"DFIX 1.5 0.01", {0, 0, 0}},         {"DFIX", {0, 0, 0}},
      {"AFIX 109.5 C1 C2 C3", {0, 1, 0}},   {"AFIX 109.5 0.5 C1 C2 C3", {0, 1, 0}},
      {"TFIX 60 C1 C2 C3 C4", {0, 0, 1}},   {"   dfix 1.5 C1 C2", {1, 0, 0}},
      {"! DFIX 1.5 C1 C2", {0, 0, 0}},      {"VARY XYZ C1", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Allocate_Restraints_Lists(make_lines({c.line}));
    EXPECT_EQ(Restraint_Capacities(), c.capacity);
    // Counting reserves places without reading the restraints, so the counts in use stay at 0.
    EXPECT_EQ(Distance_Restraint_Count + Angle_Restraint_Count + Torsion_Restraint_Count, 0);
  }
  std::array<int, 2> nd{}, na{}, nt{};
  const structure_io::File_Lines_Type files[] = {make_lines({"DFIX 1 C1 C2", "AFIX 90 C1 C2 C3"}),
                                                 make_lines({"DFIX 1 C1 C2 C3 C4", "dfix 2 C1 C3", "TFIX 1 C1"})};
  Allocate_Restraints_Lists_Files(files, nd, na, nt);
  // The per-file results count lines, the capacities count restraints. The second file has two
  // DFIX lines but three pairs, so the distance capacity is 1 + 2 + 1 = 4; TFIX 1 C1 counts as a
  // line, yet lacks the four labels that make a torsion.
  EXPECT_EQ(nd, (std::array<int, 2>{1, 2}));
  EXPECT_EQ(na, (std::array<int, 2>{1, 0}));
  EXPECT_EQ(nt, (std::array<int, 2>{0, 1}));
  EXPECT_EQ(Restraint_Capacities(), (std::array<int, 3>{4, 1, 0}));
}

TEST(RefCodesReading, RestraintDefaultsSigmasAndMessages) {
  const auto list = chain();
  const auto g = make_group("P 21/c");
  struct Case {
    const char* kind;
    const char* text;
    float sigma;  // < 0: the line fails with message
    const char* message;
  };
  // Left out, sigma becomes 0.02, 0.2 or 0.5 for distances, angles and torsions; a value smaller
  // than 0.0001, 0.001 or 0.02 is raised to that. Labels match in either case. The group has four
  // operators, so _5 names none, and operator numbers start at 1, so _0 fails too.
  const Case cases[] = {
      {"DFIX", "1.54 C1 C2", 0.02f, ""},
      {"DFIX", "1.54 0.00001 c1 c2", 0.0001f, ""},
      {"DFIX", "1.54 0.05 C1 C2_2.554", 0.05f, ""},
      {"AFIX", "109.5 0 C1 C2 C3", 0.001f, ""},
      {"AFIX", "109.5 C1 C2 C3", 0.2f, ""},
      {"TFIX", "60 C1 C2 C3 C4", 0.5f, ""},
      {"TFIX", "60 0.001 C1 C2 C3 C4", 0.02f, ""},
      {"DFIX", "x1 C1 C2", -1, "Error in DFIX line: x1 C1 C2"},
      {"AFIX", "a C1 C2 C3", -1, "Error in AFIX line: a C1 C2 C3"},
      {"DFIX", "1.54", -1, "Illegal DFIX command  1.54"},
      {"TFIX", "60 0.3", -1, "Illegal TFIX command  60 0.3"},
      {"DFIX", "1.54 C1 C2 C3", -1, "  Some atom names in1.54 C1 C2 C3 not found in the asymmetric unit"},
      {"AFIX", "90 C1 C9 C3", -1, "  Some atom names in 90 C1 C9 C3 not found in the asymmetric unit"},
      {"DFIX", "1.54 C1_2.555 C2", -1,
       " The first atom in DFIX command must belong to the asymmetric unit: 1.54 C1_2.555 C2"},
      {"TFIX", "60 C1_2 C2 C3 C4", -1, " The first atom in TFIX must belong to the asymmetric unit: 60 C1_2 C2 C3 C4"},
      {"DFIX", "1.54 C1 C2_5.555", -1, "Wrong symmetry code _5.555 in DFIX line: 1.54 C1 C2_5.555"},
      {"DFIX", "1.54 C1 C2_2.5x5", -1, "Wrong symmetry code _2.5x5 in DFIX line: 1.54 C1 C2_2.5x5"},
      {"AFIX", "90 C1 C2 C3_0.555", -1, "Wrong symmetry code _0.555 in AFIX line: 90 C1 C2 C3_0.555"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.text);
    // Clears the restraint and the error of the row before; both would spoil the checks on counts
    // and messages.
    Reset_RefCodes();
    const std::string_view kind = c.kind;
    if (kind == "DFIX") Read_DFIX_Line(c.text, list, &g);
    else if (kind == "AFIX") Read_AFIX_Line(c.text, list, &g);
    else Read_TFIX_Line(c.text, list, &g);
    if (c.sigma < 0) {
      EXPECT_TRUE(RefCodes_Error);
      EXPECT_EQ(RefCodes_Error_Text.trimmed(), std::string_view(c.message));
      // A line that fails adds nothing to any of the three lists.
      EXPECT_EQ(Distance_Restraint_Count + Angle_Restraint_Count + Torsion_Restraint_Count, 0);
      continue;
    }
    EXPECT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
    // No capacity was counted: the lists still take the lines.
    if (kind == "DFIX") {
      ASSERT_EQ(Distance_Restraint_Count, 1);
      EXPECT_FLOAT_EQ(Distance_Restraints[0].Sigma, c.sigma);
      EXPECT_EQ(Distance_Restraints[0].Atoms, (std::array<int, 2>{1, 2}));
      EXPECT_EQ(Distance_Restraints[0].Dcalc, 0.0f);
    } else if (kind == "AFIX") {
      ASSERT_EQ(Angle_Restraint_Count, 1);
      EXPECT_FLOAT_EQ(Angle_Restraints[0].Sigma, c.sigma);
    } else {
      ASSERT_EQ(Torsion_Restraint_Count, 1);
      EXPECT_FLOAT_EQ(Torsion_Restraints[0].Sigma, c.sigma);
      EXPECT_EQ(Torsion_Restraints[0].Atoms, (std::array<int, 4>{1, 2, 3, 4}));
    }
  }
  Reset_RefCodes();
  // One distance serves both pairs. The symmetry code stays with the pair whose second atom
  // carried it, leaving the next pair blank.
  Read_DFIX_Line("1.54 C1 C2_2.554 C3 C4", list, &g);
  ASSERT_EQ(Distance_Restraint_Count, 2);
  EXPECT_EQ(Distance_Restraints[0].Sym_Code, "_2.554");
  EXPECT_TRUE(Distance_Restraints[1].Sym_Code.blank());
  EXPECT_EQ(Distance_Restraints[1].Atoms, (std::array<int, 2>{3, 4}));
}

TEST(RefCodesReading, StructureAndRestraintFilesBothFillTheLists) {
  auto list = chain();
  const auto g = make_group("P 1");
  const auto structure = make_lines({"Title chain", "DFIX 1.54 C1 C2", "VARY XYZ C1"});
  const auto restraints = make_lines({"DFIX 1.54 C2 C3 C3 C4", "AFIX 109.5 C1 C2 C3", "TFIX 180 C1 C2 C3 C4"});
  // Eleven places per atom: three coordinates, occupancy, B and six U terms.
  Allocate_Refinable_Vectors(11 * list.Num_Atoms);
  Allocate_Restraints_Lists(restraints);
  Init_Refinement_Codes(&list);
  // Reading the structure lines first puts their restraint at index 0; the second reading appends
  // two more and keeps the three coordinate codes.
  Read_RefCodes_Atoms(structure, 1, structure.Nlines, list, g);
  EXPECT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  Read_RefCodes_Atoms(restraints, 1, restraints.Nlines, list, g);
  EXPECT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(Distance_Restraint_Count, 3);
  EXPECT_EQ(Angle_Restraint_Count, 1);
  EXPECT_EQ(Torsion_Restraint_Count, 1);
  EXPECT_EQ(Distance_Restraints[0].Atoms, (std::array<int, 2>{1, 2}));
  EXPECT_EQ(Refinable_Count, 3);
}

TEST(RefCodesReading, Pieces) {
  struct Piece_Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  // A cut falls before a key word, so code-names such as X_C1 and Y_C1 stay together in one piece,
  // and the letters all inside Ball1 start none. Empty text still counts as one empty piece.
  const Piece_Case cases[] = {
      {"XYZ C1 BISO C1", {"XYZ C1", "BISO C1"}},
      {"X_C1 Y_C1 OCC C2", {"X_C1 Y_C1", "OCC C2"}},
      {"THETA_M1 0 180", {"THETA_M1 0 180"}},
      {"xyz Ball1 occ Ball1", {"xyz Ball1", "occ Ball1"}},
      {"XYZ C1 XYZ C2 OCC C3 BISO C4 BANI C1 ALL C2 XYZ C3", {"XYZ C1", "XYZ C2", "OCC C3", "BISO C4", "BANI C1",
                                                             "ALL C2", "XYZ C3"}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int n = 0;
    std::vector<std::string> pieces;
    Split_Code_Operations(c.text, n, pieces);
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(n, static_cast<int>(pieces.size()));
  }
}

TEST(RefCodesReading, KeywordsAndErrors) {
  const auto g = make_group("P 1");
  struct Driver_Case {
    const char* name;
    std::vector<std::string_view> lines;
    int count;            // Refinable_Count after the reading
    const char* message;  // "" when no error is left
  };
  // VARY ALL codes 5 x 11 = 55 parameters and the two fixing lines take 3 + 1, leaving 51. An
  // error in a VARY line or a molecule code ends the reading, while after one in DFIX or EQUAL the
  // later lines are still read: equal_error_kept reaches 3 + 1 = 4. The first message survives.
  const Driver_Case cases[] = {
      {"nothing", {"Cell 5 5 5 90 90 90", "Atom C1 C 0 0 0"}, 0, ""},
      {"fix_forms", {"VARY ALL", "fix xyz C1", "FIXED occ C1"}, 5 * 11 - 4, ""},
      {"fix_alone", {"VARY occ", "FIX"}, 5, "Option not defined"},
      {"not_keywords", {"FIXX xyz C1", "VAR xyz C1"}, 0, ""},
      {"comment", {"VARY XYZ C1 ! and the rest XYZ C2"}, 3, ""},
      {"ball_is_a_label", {"VARY occ Ball1"}, 1, ""},
      {"cent_stops_with_error", {"VARY xyz C1", "VARY CENTRE M1", "VARY xyz C2"}, 3,
       "Molecule codes do not apply to atoms, line 2: CENTRE M1"},
      {"vary_error_ends", {"VARY xyz C9", "VARY xyz C2"}, 0, " Atom label not found for C9"},
      {"first_error_kept", {"DFIX 1.5 C1 C9", "EQUAL X_C1", "VARY occ C1"}, 1,
       "  Some atom names in1.5 C1 C9 not found in the asymmetric unit"},
      {"equal_error_kept", {"VARY xyz C1", "EQUAL Q_C1 X_C2", "VARY occ C1"}, 4,
       "Code-name not found for parameter name: Q_C1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_RefCodes();
    auto list = chain();
    // Space for 55 parameters, which VARY ALL uses in full in fix_forms.
    Allocate_Refinable_Vectors(11 * list.Num_Atoms);
    structure_io::File_Lines_Type f;
    for (auto l : c.lines) f.Line.push_back(textio::padded(l, 256));
    f.Nlines = static_cast<int>(f.Line.size());
    Read_RefCodes_Atoms(f, 1, f.Nlines, list, g);
    EXPECT_EQ(Refinable_Count, c.count);
    // A row expects an error exactly when its message is not empty.
    EXPECT_EQ(RefCodes_Error, *c.message != '\0');
    EXPECT_EQ(RefCodes_Error_Text.trimmed(), std::string_view(c.message));
    // The store is checked after failing readings too, not after complete ones alone.
    EXPECT_TRUE(store_invariant(list));
  }
  // last < first only clears the error state.
  Reset_RefCodes();
  // The flag is raised by hand, so that a reading with an empty range has something to clear; VARY
  // ALL is outside the range and codes nothing.
  RefCodes_Error = true;
  auto list = chain();
  Read_RefCodes_Atoms(make_lines({"VARY ALL"}), 2, 1, list, g);
  EXPECT_FALSE(RefCodes_Error);
  EXPECT_EQ(Refinable_Count, 0);
}

// A structure file with its codes and one restraint, and a restraints file
// beside it, read in the program's order: both files' lines reach the lists
// although only the restraints file was counted.
TEST(RefCodesReading, StructureFileAndRestraintsFileInTheProgramOrder) {
  structure_io::File_Lines_Type structure, restraints;
  structure_io::Load_File_Lines(std::string(TAVELOX_TEST_DATA) + "/refcodes_chain.tvl", structure);
  structure_io::Load_File_Lines(std::string(TAVELOX_TEST_DATA) + "/refcodes_chain.rst", restraints);
  // The checks below rest on the contents of both files, so a changed number of lines stops the
  // test here.
  ASSERT_EQ(structure.Nlines, 12);
  ASSERT_EQ(restraints.Nlines, 5);
  auto list = make_atoms({{"Fe1", {0.1f, 0.2f, 0.3f}, 0.5f, 1.0f},
                          {"O1", {0.3f, 0.25f, 0.1f}, 0.7f, 0.5f},
                          {"O2", {0.6f, 0.4f, 0.2f}, 0.9f, 0.25f},
                          {"C1", {0.8f, 0.1f, 0.7f}, 1.1f, 1.0f}});
  const auto g = make_group("P 1 21/c 1");
  std::string error;
  const std::string report = run_program_order(structure, &restraints, list, g, &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(Restraint_Capacities(), (std::array<int, 3>{2, 1, 1}));
  // Two distances were counted in the restraints file; the third comes from the structure file and
  // is taken beyond that capacity.
  EXPECT_EQ(Distance_Restraint_Count, 3);
  EXPECT_EQ(Angle_Restraint_Count, 1);
  EXPECT_EQ(Torsion_Restraint_Count, 1);
  EXPECT_EQ(Refinable_Count, 6);
  EXPECT_EQ(Constraint_Count, 1);
  EXPECT_FLOAT_EQ(Param_Bounds[3][2], 0.02f);  // the in-line comment did not reach the numbers
  EXPECT_NE(report.find(" => Distance Restraints relations:     3"), std::string::npos) << report;
  // No whole cell is added here: the operator appears as -x,y+1/2,-z+1/2, whereas a code such as
  // _2.554 would end in -z-1/2.
  EXPECT_NE(report.find("O2: -x,y+1/2,-z+1/2"), std::string::npos) << report;
  EXPECT_TRUE(store_invariant(list));
}

}  // namespace
}  // namespace tavelox::refcodes::test
