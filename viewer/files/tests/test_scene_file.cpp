// The structure-viewer file: the reader's cases one by one, the writer's
// round trip, tvl files against the library's reader and a file of the
// refinement program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "structure_io/structure_io.h"
#include "testing/test_support_temp_folder.h"
#include "viewer/files/scene_file.h"
#include "viewer/scene/scene_text.h"

using namespace zenthrop::viewer;
namespace gl = platform::gl;

namespace {

// A folder of the test's own under the temporary one; the files the test
// writes there go with it.
class Scratch_Folder {
 public:
  Scratch_Folder() : folder_(folder_name()) {}
  std::string path(const std::string& name) const { return folder_.file(name); }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string p = path(name);
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // path is returned and a reader may open it at once. Binary mode keeps the line ends as the
    // test wrote them.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  // Takes the name from the running test, so a Scratch_Folder must be built inside a test body:
  // elsewhere current_test_info() is null. Parameterised tests carry a slash in both parts, as in
  // Cases/SceneFileReader, and each character that is no letter or digit becomes an underscore,
  // which leaves a single folder name and not nested ones.
  static std::string folder_name() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return tavelox::test_support::run_folder_name("scene_file_") + "_" + name;
  }
  tavelox::test_support::Temp_Folder folder_;
};

std::string data(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// A scene with its objects and its file object, joined over a gl::RecordingBackend in place of a
// window. The order of the members matters: C++ builds them as declared, and objects takes model
// and rec, while file takes model and objects. Moving one up would hand over a member that is not
// yet built.
struct Loaded {
  Scene model;
  gl::RecordingBackend rec;
  Scene_Objects objects{model, rec};
  Scene_File file{model, objects};
  Quaternion orientation = kIdentityQuaternion;
  bool opened = false;
  // The body of the destructor runs before the members are destroyed, so rec and model still exist
  // while the lists are released.
  ~Loaded() { objects.Release_All_Lists(); }
  // With false the reader gets a null orientation and the view keywords leave the member as it
  // was. The result goes to opened and is not asserted here, so a test that depends on it has to
  // check it.
  void load(const std::string& path, bool with_orientation = true) {
    opened = file.Load_Scene_File(path, with_orientation ? &orientation : nullptr);
  }
  // Joins the messages one to a line for the output of a failed check.
  std::string messages() const {
    std::string s;
    for (const auto& m : file.Messages()) s += m + "\n";
    return s;
  }
};

}  // namespace

namespace {

// Labels are held padded to ten characters, so O1 has to be padded before the comparison; the
// plain text would match nothing. Gives null when no atom bears the label.
const Atom_Object_Type* atom(const Loaded& l, const std::string& label) {
  for (const auto& a : l.objects.Atoms())
    if (a.Atom.Label == Padded(label, 10)) return &a;
  return nullptr;
}

// One row of the reader's table. The name serves both as the end of the test's name and as the
// file's name, so it must be unique and made of letters, digits and underscores, as googletest
// asks. The text is the complete file.
struct Reader_Case {
  const char* name;
  std::string text;
  const char* message;  // a part of the one message expected, or nullptr for none
  // Runs after the messages were checked, whether or not one was expected, so a case can state
  // both what is reported and what remains of the scene.
  std::function<void(const Loaded&)> check;
};

// Lets googletest print a case by its name instead of by the bytes of the struct.
std::ostream& operator<<(std::ostream& o, const Reader_Case& c) { return o << c.name; }

const std::string kBlockHead = "{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n";

// The cases do not depend on each other, so one may be added anywhere before the return. Lines in
// the expected messages are counted from 1 in the case's own text: a line put in front of the
// faulty one shifts the number that must be expected.
std::vector<Reader_Case> reader_cases() {
  std::vector<Reader_Case> v;
  // The comment mark is tried at the start of a line and after blanks. The atom gives no COLOR, so
  // its colour must be marked as coming from the table.
  v.push_back({"comments_and_lower_case", "! a comment\n   # another\natom O1 O 0.1 0.2 0.3\n", nullptr,
               [](const Loaded& l) {
                 ASSERT_EQ(l.objects.Atoms().size(), 1u);
                 EXPECT_EQ(l.objects.Atoms()[0].Atom.Label, "O1        ");
                 EXPECT_TRUE(l.objects.Atoms()[0].Atom.Colour_From_Table);
               }});
  // The deviation in brackets must not disturb the number before it: 0.1234(5) is the position
  // 0.1234. The options after the coordinates are read in a row, so a wrong count of colour values
  // would spoil the radius behind them.
  v.push_back({"atom_with_deviation_colour_radius_hidden",
               "ATOM Fe1 Fe 0.1234(5) 0.5 0.25 COLOR 1 0 0 1 RADIUS 0.8 NODISPLAY\n", nullptr, [](const Loaded& l) {
                 const auto* a = atom(l, "Fe1");
                 ASSERT_NE(a, nullptr);
                 EXPECT_TRUE(a->Hidden);
                 EXPECT_EQ(a->Atom.Colour_, (Colour{1, 0, 0, 1}));
                 EXPECT_FLOAT_EQ(a->Atom.Radius, 0.8f);
                 EXPECT_NEAR(a->Atom.Position[0], 0.1234, 1e-9);
               }});
  // The missing third coordinate is not taken as zero: the line is named and no atom is made.
  v.push_back({"atom_missing_a_coordinate", "ATOM O1 O 0.1 0.2\n", "line 1",
               [](const Loaded& l) { EXPECT_TRUE(l.objects.Atoms().empty()); }});
  // A COLOR line sets the current colour, and COLOR without numbers on the ATOM line takes it. The
  // second line gives only three values, so the alpha of 0.4 from the first stays and the atom
  // gets 1, 0, 0, 0.4.
  v.push_back({"colour_with_three_values_keeps_alpha", "COLOR 0.1 0.2 0.3 0.4\nCOLOR 1 0 0\nATOM O1 O 0 0 0 COLOR\n",
               nullptr, [](const Loaded& l) {
                 ASSERT_EQ(l.objects.Atoms().size(), 1u);
                 EXPECT_EQ(l.objects.Atoms()[0].Atom.Colour_, (Colour{1, 0, 0, 0.4f}));
               }});
  // One limit from each end of the line is checked, so a second BOX that replaced only some of the
  // limits would show.
  v.push_back({"second_box_wins", "BOX 0 1 0 1 0 1\nBOX -1 2 0 2 0 3\n", nullptr, [](const Loaded& l) {
                 ASSERT_TRUE(l.model.Box());
                 EXPECT_EQ(l.model.Box()->xmin, -1.0);
                 EXPECT_EQ(l.model.Box()->zmax, 3.0);
               }});
  // The numbers that were given are dropped too: xmax is the default 1.15 and not the 2 of the
  // line.
  v.push_back({"box_with_five_numbers_is_the_default", "BOX 0 2 0 2 0\n", "line 1", [](const Loaded& l) {
                 EXPECT_EQ(l.model.Box()->xmin, -0.15);
                 EXPECT_EQ(l.model.Box()->xmax, 1.15);
               }});
  // A box that is refused is not cut down to size; the default limits remain.
  v.push_back({"box_too_large_is_refused", "BOX -900 900 -900 900 -900 900\n", "line 1",
               [](const Loaded& l) { EXPECT_EQ(l.model.Box()->xmax, 1.15); }});
  // The label K1 and the symbol K must not be taken for the keyword K of a propagation vector. The
  // block gives two vectors, and the SKP line's 2 is kept as K_Index 2, counted from 1. MATOM K1
  // adds no third ordinary atom, because an ATOM line has made K1 already.
  v.push_back({"potassium_atoms_next_to_k_vectors",
               "CELL 4 4 4 90 90 90\nATOM K1 K 0.5 0.5 0.5\n{\nK 0.5 0 0\nK 0 0.5 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
               "MATOM K1 K 0 0 0\nSKP 2 1 0 0 3 0 0 0 0\n}\nATOM K2 K 0.1 0.1 0.1\n",
               nullptr, [](const Loaded& l) {
                 EXPECT_EQ(l.objects.Atoms().size(), 2u);
                 EXPECT_EQ(l.objects.Magnetic_Symmetry().Propagation_Vectors.size(), 2u);
                 ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                 EXPECT_EQ(l.objects.Magnetic_Atoms()[0].Label, "K1        ");
                 EXPECT_EQ(l.objects.Magnetic_Atoms()[0].Terms[0].K_Index, 2);
               }});
  // The minus sign adds the inversion, so one SYMM line gives two operators. The added one keeps
  // u,v,w,0.0 because a moment is an axial vector, which inversion leaves unchanged. The atom
  // still has the single term of its single SKP line.
  v.push_back({"centrosymmetric_magnetic_lattice",
               "{\nLATTICE -P\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\nSKP 1 1 0 0 3 0 0 0 0\n}\n",
               nullptr, [](const Loaded& l) {
                 const auto& s = l.objects.Magnetic_Symmetry();
                 ASSERT_EQ(s.Operators.size(), 2u);
                 EXPECT_EQ(s.Operators[1], "-x,-y,-z");
                 EXPECT_EQ(s.Magnetic_Operators[1][0], "u,v,w,0.0");
                 ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                 EXPECT_EQ(l.objects.Magnetic_Atoms()[0].Terms.size(), 1u);
                 EXPECT_EQ(l.objects.Atoms().size(), 1u);  // no ATOM line before: an ordinary atom too
               }});
  v.push_back({"label_of_ten_characters", "ATOM ABCDEFGHIJ Fe 0.1 0.2 0.3\n", nullptr,
               [](const Loaded& l) { EXPECT_NE(atom(l, "ABCDEFGHIJ"), nullptr); }});
  // Numbers with three to five digits before the point must be read whole. The round trip of
  // kEveryKeyword saves values of the same size.
  v.push_back({"big_scale_radius_and_term", "ATOM Fe1 Fe 0 0 0 RADIUS 1234.5\n" + kBlockHead +
                                                "MATOM Fe1 Fe 0 0 0 SCALE 123.45\nSKP 1 1 12345.678 0 0 0 0 0 0\n}\n",
               nullptr, [](const Loaded& l) {
                 EXPECT_FLOAT_EQ(atom(l, "Fe1")->Atom.Radius, 1234.5f);
                 ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                 EXPECT_FLOAT_EQ(l.objects.Magnetic_Atoms()[0].Scale, 123.45f);
                 EXPECT_FLOAT_EQ(l.objects.Magnetic_Atoms()[0].Terms[0].Coefficient[0].real(), 12345.678f);
               }});
  v.push_back({"unknown_keywords_are_skipped", "TITLE a cell of salt\nFOO 1 2 3\nATOM O1 O 0 0 0\n", nullptr,
               [](const Loaded& l) { EXPECT_EQ(l.objects.Atoms().size(), 1u); }});
  // A cell is present even so, with the default length of 10; the two lengths that could be read
  // are not mixed into it.
  v.push_back({"truncated_cell_line", "CELL 4 4\n", "line 1", [](const Loaded& l) {
                 ASSERT_TRUE(l.model.Cell());
                 EXPECT_EQ(l.model.Cell()->Lengths[0], 10.0);
               }});
  // The scene takes no cell with a zero or negative length or angle: the
  // line is named and the cell of the file's earlier CELL line stays.
  const std::pair<const char*, const char*> bad_cells[] = {{"cell_of_zeros", "CELL 0 0 0 0 0 0"},
                                                           {"cell_with_a_negative_length", "CELL 4 4 -4 90 90 90"},
                                                           {"cell_with_a_zero_angle", "CELL 4 4 4 90 0 90"}};
  for (const auto& [name, bad] : bad_cells) {
    v.push_back({name, "CELL 5 6 7 90 90 90\n" + std::string(bad) + "\n", "line 2", [](const Loaded& l) {
                   ASSERT_TRUE(l.model.Cell());
                   EXPECT_EQ(l.model.Cell()->Lengths[0], 5.0);
                   EXPECT_EQ(l.model.Cell()->Lengths[2], 7.0);
                   ASSERT_TRUE(l.file.Cell_Record());
                   EXPECT_FLOAT_EQ(l.file.Cell_Record()->Cell_Lengths[2], 7.0f);
                 }});
  }
  // The text stops in the middle of the term, with neither a line end nor a closing brace. The
  // unfinished line is still looked at and named, and the atom, left without a term, is not made.
  v.push_back({"truncated_term_line", kBlockHead + "MATOM Fe1 Fe 0 0 0\nSKP 1 1 0 0", "line 6",
               [](const Loaded& l) { EXPECT_TRUE(l.objects.Magnetic_Atoms().empty()); }});
  // kBlockHead gives one K line, so index 2 is the first one out of range.
  v.push_back({"term_vector_out_of_range", kBlockHead + "MATOM Fe1 Fe 0 0 0\nSKP 2 1 0 0 3 0 0 0 0\n}\n",
               "line 6: propagation vector 2",
               [](const Loaded& l) { EXPECT_TRUE(l.objects.Magnetic_Atoms().empty()); }});
  // The vector is valid here and the second number is not: the operator has one MSYM line, so
  // there is no set 2.
  v.push_back({"term_set_out_of_range", kBlockHead + "MATOM Fe1 Fe 0 0 0\nSKP 1 2 0 0 3 0 0 0 0\n}\n",
               "line 6: magnetic-operator set 2",
               [](const Loaded& l) { EXPECT_TRUE(l.objects.Magnetic_Atoms().empty()); }});
  // Without an open block the line counts as an ATOM line, and that draws no message.
  v.push_back({"matom_outside_a_block_is_an_atom", "MATOM Fe1 Fe 0.1 0.2 0.3\n", nullptr, [](const Loaded& l) {
                 EXPECT_EQ(l.objects.Atoms().size(), 1u);
                 EXPECT_TRUE(l.objects.Magnetic_Atoms().empty());
               }});
  // Terms are what make an atom magnetic. With no SKP line the site remains as an ordinary atom
  // only, again without a message.
  v.push_back({"matom_without_terms", kBlockHead + "MATOM Fe1 Fe 0.1 0.2 0.3\n}\n", nullptr, [](const Loaded& l) {
                 EXPECT_EQ(l.objects.Atoms().size(), 1u);
                 EXPECT_TRUE(l.objects.Magnetic_Atoms().empty());
               }});
  // The SKP line refers to vector 2, so both KVECT lines must have been counted for the magnetic
  // atom to be made.
  v.push_back({"kvect_lines",
               "{\nKVECT 0.5 0 0\nKVECT 0 0.5 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\n"
               "SKP 2 1 1 0 0 0 0 0 0\n}\n",
               nullptr, [](const Loaded& l) {
                 EXPECT_EQ(l.objects.Magnetic_Symmetry().Propagation_Vectors.size(), 2u);
                 EXPECT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
               }});
  // The three numbers are modulus, azimuth and polar angle. With 2, 0 and 90 the moment lies along
  // x, which is a in this right-angled cell, so the coefficient is 2, 0, 0.
  v.push_back({"spherical_terms", "CELL 4 5 6 90 90 90\nSPHERICAL\n" + kBlockHead +
                                      "MATOM Fe1 Fe 0 0 0\nSKP 1 1 2.0 0.0 90.0 0 0 0 0\n}\n",
               nullptr, [](const Loaded& l) {
                 ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                 const auto& c = l.objects.Magnetic_Atoms()[0].Terms[0].Coefficient;
                 EXPECT_NEAR(c[0].real(), 2.0, 1e-5);
                 EXPECT_NEAR(c[1].real(), 0.0, 1e-5);
                 EXPECT_NEAR(c[2].real(), 0.0, 1e-5);
               }});
  // P m -3 m has 48 operators, while the two GENR lines before the atom give the identity and the
  // inversion, 2 in all. The GENR line after the atom would raise that to 4 if it were still
  // taken.
  v.push_back({"later_genr_group_wins_over_spaceg_then_is_ignored",
               "SPACEG P m -3 m\nGENR x,y,z\nGENR -x,-y,-z\nATOM O1 O 0.1 0.2 0.3\nGENR -x,y,z\n", nullptr,
               [](const Loaded& l) { EXPECT_EQ(l.model.Group().Multiplicity, 2); }});
  v.push_back({"operator_that_cannot_be_read", "{\nK 0 0 0\nSYMM x,y,q\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\n"
                                                 "SKP 1 1 0 0 3 0 0 0 0\n}\n",
               "line 5: Operator 1 cannot be read",
               [](const Loaded& l) { EXPECT_TRUE(l.objects.Magnetic_Atoms().empty()); }});
  {
    std::string many = "{\nK 0 0 0\n";
    // One pair more than the limit of 384. The check is empty because the message is the whole of
    // the expectation.
    for (int i = 0; i < 385; ++i) many += "SYMM x,y,z\nMSYM u,v,w,0.0\n";
    v.push_back({"more_than_384_operators", many + "}\n", "more than 384 operators", [](const Loaded&) {}});
  }
  // The numbers in front of the operators, the letters mx,my,mz in place of u,v,w and the comment
  // behind an operator must all be accepted. The reader rewrites the moment parts in its own form,
  // so -mx,-my,-mz becomes -u,-v,-w,0.0 with the phase that the line did not give.
  v.push_back({"operator_list_with_moment_parts",
               "{\nK 0 0 0\nSHUB\n1 x,y,z u,v,w\n2 -x,-y,-z -mx,-my,-mz   ! inversion\n3 -x,y,z u,-v,-w\n4 x,-y,-z u,-v,-w\n"
               "MATOM Fe1 Fe 0.1 0.2 0.3\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
               nullptr, [](const Loaded& l) {
                 const auto& s = l.objects.Magnetic_Symmetry();
                 ASSERT_EQ(s.Operators.size(), 4u);
                 EXPECT_EQ(s.Operators[1], "-x,-y,-z");
                 EXPECT_EQ(s.Magnetic_Operators[1][0], "-u,-v,-w,0.0");
                 EXPECT_EQ(s.Magnetic_Operators[2][0], "u,-v,-w,0.0");
                 EXPECT_EQ(l.model.Group().Multiplicity, 4);  // the fixed list, closed
                 ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                 EXPECT_EQ(l.objects.Magnetic_Atoms()[0].Images.size(), 4u);
               }});
  // The list gives a time-reversal number instead of moment parts. Inversion alone would leave the
  // moment at u,v,w, so the minus signs of the second operator come from its -1.
  v.push_back({"operator_list_with_time_reversal_numbers",
               "{\nK 0 0 0\nSHUB\n1 x,y,z 1\n2 -x,-y,-z -1\nMATOM Fe1 Fe 0.1 0.2 0.3\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
               nullptr, [](const Loaded& l) {
                 const auto& s = l.objects.Magnetic_Symmetry();
                 ASSERT_EQ(s.Operators.size(), 2u);
                 EXPECT_EQ(s.Magnetic_Operators[0][0], "u,v,w,0.0");
                 EXPECT_EQ(s.Magnetic_Operators[1][0], "-u,-v,-w,0.0");  // -1 x det(R) R with R = -1
               }});
  // A phase written as a fraction: -u,-v,-w with psi = 1/2 gives the moment
  // S at the inverted image, as -u,-v,-w,0.5 does.
  v.push_back({"magnetic_phase_as_a_fraction",
               "CELL 5 5 5 90 90 90\n{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,-y,-z\nMSYM -u,-v,-w,1/2\n"
               "MATOM Fe9 Fe 0.1 0.2 0.3\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
               nullptr, [](const Loaded& l) {
                 ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                 const auto& c = l.objects.Magnetic_Atoms()[0].Terms.at(0).Image_Coefficients.at(1);
                 // The sign and the phase cancel: -1 times the cosine of half a turn is +1. Taking
                 // 1/2 as 0 or as 1 would leave -1 here.
                 EXPECT_NEAR(c[0].real(), 1.0, 1e-5);
                 EXPECT_NEAR(c[0].imag(), 0.0, 1e-5);
               }});
  // The line that announces the list ("u,v,w" or SHUB on it) is the list's
  // first operator, not a heading.
  const std::pair<const char*, const char*> announced_on_first_line[] = {
      {"operator_list_announced_by_its_first_operator", "1 x,y,z u,v,w\n2 -x,-y,-z -u,-v,-w\n"},
      {"shub_operator_lines", "SHUB x,y,z u,v,w\nSHUB -x,-y,-z -u,-v,-w\n"},
      // As the refinement copies them from its control file: the time
      // reversal as the operator's fourth part, the forms mixed.
      {"shub_lines_of_the_control_file", "SHUB x,y,z,+1\nSHUB -x,-y,-z -u,-v,-w\n"}};
  // The three spellings must end in the same scene. Two operators and two images are asked for, so
  // a first line lost as a heading would leave one of each and fail.
  for (const auto& [name, list] : announced_on_first_line) {
    v.push_back({name,
                 "CELL 5 6 7 90 100 90\n{\nLATTICE P\nK 0 0 0\n" + std::string(list) +
                     "MATOM Fe1 Fe 0.1 0.2 0.3\nSKP 1 1 1 2 3 0 0 0 0\n}\n",
                 nullptr, [](const Loaded& l) {
                   const auto& s = l.objects.Magnetic_Symmetry();
                   ASSERT_EQ(s.Operators.size(), 2u);
                   EXPECT_EQ(s.Operators[0], "x,y,z");
                   EXPECT_EQ(s.Operators[1], "-x,-y,-z");
                   EXPECT_EQ(s.Magnetic_Operators[0][0], "u,v,w,0.0");
                   EXPECT_EQ(s.Magnetic_Operators[1][0], "-u,-v,-w,0.0");
                   EXPECT_EQ(l.model.Group().Multiplicity, 2);
                   ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                   EXPECT_EQ(l.objects.Magnetic_Atoms()[0].Images.size(), 2u);
                 }});
  }
  // A fourfold rotation without its square is no group: the reader names the
  // list's first line (here its heading) and the scene falls back to P 1.
  v.push_back({"operator_list_that_is_no_group",
               "CELL 5 5 7 90 90 90\n{\nK 0 0 0\nSHUB\n1 x,y,z u,v,w\n2 -y,x,z -v,u,w\n"
               "MATOM Fe1 Fe 0.1 0.2 0.3\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
               "line 4: the operators listed from this line cannot build a group; P 1 is taken",
               [](const Loaded& l) { EXPECT_EQ(l.model.Group().Multiplicity, 1); }});
  {
    std::string terms = kBlockHead + "MATOM Fe1 Fe 0 0 0\n";
    for (int i = 0; i < 25; ++i) terms += "SKP 1 1 1 0 0 0 0 0 0\n";
    v.push_back({"more_than_24_terms", terms + "}\n", "line 30: more than 24 terms", [](const Loaded& l) {
                   ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                   EXPECT_EQ(l.objects.Magnetic_Atoms()[0].Terms.size(), 24u);
                 }});
  }
  // The unreadable line takes no number. The K line after it becomes vector 2, so SKP 2 is in
  // range and means 0 0 0.5.
  v.push_back({"k_line_that_is_no_vector",
               "{\nK 0.5 0 0\nK one two three\nK 0 0 0.5\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\n"
               "SKP 2 1 1 0 0 0 0 0 0\n}\n",
               "line 3", [](const Loaded& l) {
                 const auto& k = l.objects.Magnetic_Symmetry().Propagation_Vectors;
                 ASSERT_EQ(k.size(), 2u);
                 EXPECT_EQ(k[1], (Vec3{0, 0, 0.5}));
               }});
  // A triclinic cell: the spherical parts turned into components along a, b
  // and c by numpy from the frame z along c, y in the bc plane (the SKP lines'
  // modulus, azimuth, polar angle: 2, 30, 60 and 1.5, 200, 130).
  v.push_back({"spherical_terms_in_a_triclinic_cell",
               "CELL 5.1 6.2 7.3 81 97 112\nSPHERICAL\n" + kBlockHead +
                   "MATOM Fe1 Fe 0.1 0.2 0.3\nSKP 1 1 2.0 30.0 60.0 1.5 200.0 130.0 0.0\n"
                   "SKP 1 1 3 0 0 0.7 90 90 0\n}\n",
               nullptr, [](const Loaded& l) {
                 ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                 const auto& t = l.objects.Magnetic_Atoms()[0].Terms;
                 ASSERT_EQ(t.size(), 2u);
                 // Each row holds the three real components and then the three imaginary ones,
                 // which is why the loop adds 3 to the index. The second row can be checked by
                 // eye: 3, 0, 0 points along c and gives 0 0 3, and the imaginary part at 90, 90
                 // lies in the bc plane, so its component along a is 0.
                 const std::array<std::array<double, 6>, 2> want{
                     {{1.62167692, 1.46785855, 0.96800903, -1.16735815, -0.82335933, -0.97764481},
                      {0.0, 0.0, 3.0, 0.0, 0.708725588, -0.110869108}}};
                 for (std::size_t i = 0; i < 2; ++i)
                   for (std::size_t k = 0; k < 3; ++k) {
                     EXPECT_NEAR(t[i].Coefficient[k].real(), want[i][k], 2e-5) << i << " " << k;
                     EXPECT_NEAR(t[i].Coefficient[k].imag(), want[i][k + 3], 2e-5) << i << " " << k;
                   }
               }});
  // Time-reversal numbers of rotations that are not symmetric matrices: the
  // moment at each image is theta det(R) R S, by numpy from gemmi's matrices.
  v.push_back({"operator_list_with_time_reversal_of_hexagonal_rotations",
               "CELL 4 4 6 90 90 120\nATOM Fe1 Fe 0.1 0.2 0.3\n{\nK 0 0 0\nSHUB\n1 x,y,z 1\n2 -y,x-y,z 1\n"
               "3 -x,-y,-z -1\n4 y,x,-z+1/2 -1\n5 x-y,-y,-z 1\nMATOM Fe1 Fe 0.1 0.2 0.3\n"
               "SKP 1 1 1 0.5 0.2 0 0 0 0\n}\n",
               nullptr, [](const Loaded& l) {
                 ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                 const auto& m = l.objects.Magnetic_Atoms()[0];
                 // Images are brought into the cell: operator 2 turns 0.1, 0.2 into -0.2, -0.1,
                 // which is listed as 0.8, 0.9. Operators 3 and 5 reach the same place with
                 // different moments, and both entries must stay, so the list keeps one image for
                 // each operator.
                 const std::array<Vec3, 5> images{
                     {{0.1, 0.2, 0.3}, {0.8, 0.9, 0.3}, {0.9, 0.8, 0.7}, {0.2, 0.1, 0.2}, {0.9, 0.8, 0.7}}};
                 // Traced for operator 4, y,x,-z+1/2 with -1: the determinant is +1, R turns 1,
                 // 0.5, 0.2 into 0.5, 1, -0.2, and the time reversal gives -0.5, -1, 0.2. The
                 // translation plays no part in the moment.
                 const std::array<Vec3, 5> moments{
                     {{1, 0.5, 0.2}, {-0.5, 0.5, 0.2}, {-1, -0.5, -0.2}, {-0.5, -1, 0.2}, {0.5, -0.5, -0.2}}};
                 ASSERT_EQ(m.Images.size(), 5u);
                 ASSERT_EQ(m.Terms.size(), 1u);
                 for (std::size_t i = 0; i < 5; ++i)
                   for (std::size_t k = 0; k < 3; ++k) {
                     EXPECT_NEAR(m.Images[i][k], images[i][k], 1e-6) << i;
                     EXPECT_NEAR(m.Terms[0].Image_Coefficients[i][k].real(), moments[i][k], 1e-6) << i;
                     EXPECT_NEAR(m.Terms[0].Image_Coefficients[i][k].imag(), 0.0, 1e-6) << i;
                   }
               }});
  // These keywords work in a file ending in .qvb too, since the test body gives that ending to
  // each case. MAG_STRUCTURE and END_MAG_STRUCTURE bound the block as the braces do, and the two
  // numbers behind each position draw no message.
  v.push_back({"tvl_magnetic_structure",
               "Title FeO\nCell 4.3 4.3 4.3 90 90 90\nAtom Fe1 Fe 0 0 0 0.5 1.0\nMAG_STRUCTURE\nLattice P\n"
               "Kvect 0.5 0 0\nSymm x,y,z\nMsym u,v,w,0.0\nMatom Fe1 MFE2 0 0 0 0.5 1.0\n"
               "Skp 1 1 2.0 0 0 0 0 0 0.0\nEND_MAG_STRUCTURE\n",
               nullptr, [](const Loaded& l) {
                 EXPECT_EQ(l.objects.Atoms().size(), 1u);
                 ASSERT_EQ(l.objects.Magnetic_Atoms().size(), 1u);
                 EXPECT_EQ(l.objects.Magnetic_Atoms()[0].Symbol, "MF");  // the form factor's first two characters
                 EXPECT_EQ(l.objects.Magnetic_Symmetry().Lattice, 'P');
                 EXPECT_FLOAT_EQ(l.objects.Magnetic_Atoms()[0].Terms[0].Coefficient[0].real(), 2.0f);
               }});
  // The quoted word has no first character to take as the lattice letter. Reading must go on past
  // it and reach the atom after the block.
  v.push_back({"lattice_of_an_empty_quoted_word", "{\nLATTICE \"\"\n}\nATOM O1 O 0 0 0\n", nullptr,
               [](const Loaded& l) { EXPECT_EQ(l.objects.Atoms().size(), 1u); }});
  // The quaternion has its scalar part first. The axis 0 0 2 must be brought to unit length: 90
  // degrees about z gives cos 45 and sin 45, about 0.7071 each, in components 0 and 3.
  v.push_back({"rotax_view", "ROTAX 90 0 0 2\n", nullptr, [](const Loaded& l) {
                 EXPECT_NEAR(l.orientation[0], std::cos(M_PI / 4), 1e-9);
                 EXPECT_NEAR(l.orientation[3], std::sin(M_PI / 4), 1e-9);
               }});
  // A space group that cannot be built draws the atoms without their
  // symmetry: the reader says so, naming the line.
  v.push_back({"space_group_that_cannot_be_built", "CELL 5 5 5 90 90 90\nSPACEG P 21/q\nATOM O1 O 0.1 0.2 0.3\n",
               "line 2: the space group P 21/q cannot be built; P 1 is taken",
               [](const Loaded& l) { EXPECT_EQ(l.model.Group().Multiplicity, 1); }});
  v.push_back({"generators_that_cannot_build_a_group", "CELL 5 5 5 90 90 90\nGENR -x,-y,z\nGENR x,y,q\n",
               "line 2: the generators from this line cannot build a group; P 1 is taken",
               [](const Loaded& l) { EXPECT_EQ(l.model.Group().Multiplicity, 1); }});
  // A bond that finds no atom under one of its labels is dropped without a message.
  v.push_back({"bond_to_a_missing_label_adds_nothing", "ATOM O1 O 0 0 0\nBOND O1 Q1 0 2\n", nullptr,
               [](const Loaded& l) { EXPECT_TRUE(l.objects.Bond_Groups().empty()); }});
  // A cell of 1 A with bonds up to 6 A: every one of the 48 images of O1 in
  // each of the 27 cells around Ti1 is a bond end, 1296 in all. The
  // polyhedron keeps the first ones and the POLY line says so.
  v.push_back({"polyhedron_of_more_bond_ends_than_it_keeps",
               "CELL 1 1 1 90 90 90\nSPACEG P m -3 m\nATOM Ti1 Ti 0 0 0\nATOM O1 O 0.31 0.12 0.23\n"
               "BOND Ti1 O1 0.1 6\nPOLY Ti1\n",
               "line 6: a position of Ti1 has more than 1000 bond ends", [](const Loaded& l) {
                 ASSERT_EQ(l.objects.Polyhedra().size(), 1u);
                 const auto& records = l.objects.Polyhedra()[0].Polyhedra;
                 ASSERT_FALSE(records.empty());
                 // Asserted before the loop, because a loop over no vertices would pass without
                 // having tested the limit.
                 ASSERT_FALSE(records[0].Vertices.empty());
                 for (const auto& ends : records[0].Vertices) EXPECT_EQ(ends.size(), kMaxPolyhedronVertices);
               }});
  return v;
}

class SceneFileReader : public ::testing::TestWithParam<Reader_Case> {};

// Writes the case's text to a file, loads it and compares the messages first. A case with an
// expected message must give exactly that one, so a second complaint that follows from the first
// is a failure too.
TEST_P(SceneFileReader, LoadsTheSceneOrNamesFileAndLine) {
  const Reader_Case& c = GetParam();
  const Scratch_Folder scratch;
  Loaded l;
  const std::string path = scratch.write(std::string(c.name) + ".qvb", c.text);
  l.load(path);
  // A faulty line does not make the load fail: the file counts as opened, and the message is the
  // only sign of the fault.
  ASSERT_TRUE(l.opened);
  if (c.message) {
    ASSERT_EQ(l.file.Messages().size(), 1u) << l.messages();
    // The message must name the full path as well as the line, since the user may have several
    // files at hand.
    EXPECT_NE(l.file.Messages()[0].find(path), std::string::npos) << l.messages();
    EXPECT_NE(l.file.Messages()[0].find(c.message), std::string::npos) << l.messages();
  } else {
    EXPECT_TRUE(l.file.Messages().empty()) << l.messages();
  }
  // An ASSERT inside the check ends only the check, not this test body, so nothing that depends on
  // it should be added below.
  c.check(l);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneFileReader, ::testing::ValuesIn(reader_cases()),
                         [](const ::testing::TestParamInfo<Reader_Case>& p) { return std::string(p.param.name); });

// A magnetic operator with two moment components is refused on its own MSYM
// line (not completed to u,v,v), and the magnetic atom that needs it is not
// made, with its MATOM line named.
TEST(SceneFileMagnetic, OperatorWithTwoComponentsIsNamedAndMakesNoAtom) {
  const Scratch_Folder scratch;
  Loaded l;
  const std::string path =
      scratch.write("msym_short.qvb",
                    "CELL 5 5 5 90 90 90\n{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,-y,-z\nMSYM u,v\n"
                    "MATOM Fe1 Fe 0.1 0.2 0.3\nSKP 1 1 0 0 3 0 0 0 0\n}\n");
  l.load(path);
  ASSERT_EQ(l.file.Messages().size(), 2u) << l.messages();
  EXPECT_EQ(l.file.Messages()[0].find(path + ", line 7: the magnetic operator u,v cannot be used"), 0u) << l.messages();
  EXPECT_EQ(l.file.Messages()[1].find(path + ", line 8: "), 0u) << l.messages();
  EXPECT_TRUE(l.objects.Magnetic_Atoms().empty());
}

TEST(SceneFileOpen, AFileThatCannotBeOpenedLeavesTheScene) {
  const Scratch_Folder scratch;
  Loaded l;
  l.load(scratch.write("first.qvb", "SPACEG P m -3 m\nCELL 4 4 4 90 90 90\nATOM O1 O 0.1 0.2 0.3\n"));
  ASSERT_EQ(l.objects.Atoms().size(), 1u);
  // Kept from the loaded scene, so the check after the failed load compares with what was there
  // and not with a number written here.
  const int m = l.model.Group().Multiplicity;
  const std::string missing = ::testing::TempDir() + "/no_such_scene.qvb";
  // The null orientation and the third argument, the continuous one, take another way in than
  // Loaded::load does. The failed load must leave one message with the missing name and must not
  // touch atoms or group.
  l.file.Load_Scene_File(missing, nullptr, true);
  ASSERT_EQ(l.file.Messages().size(), 1u);
  EXPECT_NE(l.file.Messages()[0].find(missing), std::string::npos);
  EXPECT_EQ(l.objects.Atoms().size(), 1u);
  EXPECT_EQ(l.model.Group().Multiplicity, m);
  // A second file without CELL keeps the cell; its atoms replace the first's.
  l.load(scratch.write("second.qvb", "ATOM N1 N 0.5 0.5 0.5\n"));
  EXPECT_EQ(l.objects.Atoms().size(), 1u);
  EXPECT_NE(atom(l, "N1"), nullptr);
  // The cell of the first file is carried over, but its space group is not: the second file has no
  // SPACEG line, so the multiplicity falls back to 1.
  EXPECT_EQ(l.model.Cell()->Lengths[0], 4.0);
  EXPECT_EQ(l.model.Group().Multiplicity, 1);
}

// A folder that bears the file's name opens but cannot be read: that is
// said, and the scene is not emptied as if the file were empty.
TEST(SceneFileOpen, AFolderOfTheNameIsNoEmptyScene) {
  const Scratch_Folder scratch;
  Loaded l;
  l.load(scratch.write("first.qvb", "CELL 4 4 4 90 90 90\nATOM O1 O 0.1 0.2 0.3\nBOND O1 O1 0 3\n"));
  ASSERT_EQ(l.objects.Atoms().size(), 1u);
  const std::string folder = scratch.path("folder.qvb");
  std::filesystem::create_directory(folder);
  // The refusal must hold for both ways of loading, and the second pass runs on the same scene, so
  // damage done by the first would show there.
  for (const bool continuous : {false, true}) {
    SCOPED_TRACE(continuous);
    EXPECT_FALSE(l.file.Load_Scene_File(folder, &l.orientation, continuous));
    // One message in the second pass as well means that each load begins with an empty list and
    // does not add to the old one.
    ASSERT_EQ(l.file.Messages().size(), 1u);
    EXPECT_NE(l.file.Messages()[0].find(folder), std::string::npos) << l.messages();
    EXPECT_EQ(l.objects.Atoms().size(), 1u);
    EXPECT_EQ(l.objects.Bond_Groups().size(), 1u);
  }
}

// Shared by the round trip and by the test of planted temporary names. It must load without a
// message. Each operator has two MSYM lines, one for each set, so SKP 2 2 means the second vector
// with the second set. The label of ten characters and the numbers 1234.5 and 12345.678 are there
// to fill the writer's fields.
const char* kEveryKeyword =
    "BKG 0.2 0.3 0.4 1.0\n"
    "CELL 3.905 3.905 3.905 90 90 90 MULTIPLE NODISPLAY\n"
    "BOX -0.15 1.15 -0.15 1.15 -0.25 1.25\n"
    "ROTAX 30 0 0 1\n"
    "SPACEG P m -3 m\n"
    "ATOM Ti1 Ti 0 0 0 RADIUS 0.8\n"
    "ATOM ABCDEFGHIJ O 0.5 0 0 COLOR 1 0 0 1 RADIUS 1234.5 NODISPLAY\n"
    "ATOM Sr1 Sr 0.5 0.5 0.5\n"
    "BOND Ti1 ABCDEFGHIJ 1.5 2.2 RADIUS 0.7 COLOR 0 1 0 1\n"
    "CONN Sr O 2.5 2.9 NODISPLAY\n"
    "{\n"
    "LATTICE P\n"
    "K 0.5 0 0\n"
    "K 0 0 0.25\n"
    "SYMM x,y,z\n"
    "MSYM u,v,w,0.0\n"
    "MSYM -u,-v,-w,0.5\n"
    "SYMM -x,-y,-z\n"
    "MSYM u,v,w,0.0\n"
    "MSYM -u,-v,-w,0.5\n"
    "MATOM Ti1 Ti 0 0 0 SCALE 123.45 GROUP ENVELOP ENVELOPCOL 0.1 0.2 0.3 0.4 EDGE EDGECOL 0 0 1 RADIUS 3 NODISPLAY\n"
    "SKP 1 1 1 2 3 0 0 0 0.25 COLOR 1 1 0 1\n"
    "SKP 2 2 0 0 12345.678 1 0 0 0\n"
    "MATOM Sr1 Sr 0.5 0.5 0.5 SCALE 2\n"
    "SKP 1 1 0 0 1 0 0 0 0\n"
    "}\n"
    "POLY Ti1 COLOR 0.2 0.4 0.6 0.5\n";

// Goes from text to scene, to a saved file, to a second scene and to text again. The last text is
// compared with the saved file and not with kEveryKeyword, whose spacing differs from the
// writer's. Equality alone would also hold if the writer dropped something, so the counts and
// values are checked after it.
TEST(SceneFileWriter, SaveIsAFixedPointOfReadAndWrite) {
  const Scratch_Folder scratch;
  Loaded first;
  first.load(scratch.write("every.qvb", kEveryKeyword));
  ASSERT_TRUE(first.opened);
  EXPECT_TRUE(first.file.Messages().empty()) << first.messages();
  first.objects.Max_Connection_Distance = 2.3;
  const std::string saved = scratch.path("saved.qvb");
  ASSERT_TRUE(first.file.Save_Scene_File(saved, first.orientation)) << first.file.Scene_Error_Text;
  std::ifstream in(saved);
  std::stringstream w1;
  w1 << in.rdbuf();
  Loaded second;
  second.load(saved);
  EXPECT_TRUE(second.file.Messages().empty()) << second.messages();
  // The orientation passed is the one read back, so the ROTAX line too must survive being rounded
  // to three decimals for the angle and five for the axis.
  EXPECT_EQ(second.file.Scene_File_Text(second.orientation), w1.str());
  // What the file holds came back.
  EXPECT_EQ(second.objects.Atoms().size(), 3u);
  EXPECT_EQ(second.objects.Bond_Groups().size(), 2u);
  EXPECT_EQ(second.objects.Magnetic_Atoms().size(), 2u);
  EXPECT_EQ(second.objects.Polyhedra().size(), 1u);
  EXPECT_TRUE(second.model.Cell()->Multiple && second.model.Cell()->Hidden);
  EXPECT_EQ(second.objects.Background_Colour, (Colour{0.2f, 0.3f, 0.4f, 1.0f}));
  EXPECT_NEAR(Quaternion_To_Axis(second.orientation).angle, 30.0, 1e-4);
  const auto& m = second.objects.Magnetic_Atoms()[0];
  EXPECT_TRUE(m.Grouped && m.Envelope && m.Rim && m.Hidden);
  EXPECT_FLOAT_EQ(m.Rim_Width, 3.0f);
  // EDGECOL gives three values, 0 0 1, and the alpha comes out as 1.
  EXPECT_EQ(m.Rim_Colour, (Colour{0, 0, 1, 1}));
  // The second SKP line names no colour and shows the one given on the SKP line before it.
  EXPECT_EQ(m.Terms[1].Colour_, (Colour{1, 1, 0, 1}));  // the current colour
  // Labels of ten characters stay apart from the next item.
  EXPECT_NE(w1.str().find("ATOM ABCDEFGHIJ O "), std::string::npos) << w1.str();
  EXPECT_NE(w1.str().find(" SCALE  123.45 GROUP"), std::string::npos) << w1.str();
}

// Labels the reader would split (a blank or a comma inside) are saved in
// quotes: every atom, bond group, polyhedron and magnetic atom comes back
// under its own label.
TEST(SceneFileWriter, LabelsWithBlanksOrCommasComeBackWhole) {
  const Scratch_Folder scratch;
  const char* text =
      "CELL 5 5 5 90 90 90\n"
      "SPACEG P 1\n"
      "ATOM \"Fe 1\" Fe 0.1 0.2 0.3\n"
      "ATOM \"Fe,2\" Fe 0.4 0.2 0.3\n"
      "ATOM ABCDEFGHIJ O 0.25 0.2 0.3\n"
      "BOND \"Fe 1\" ABCDEFGHIJ 0 3\n"
      "BOND \"Fe,2\" ABCDEFGHIJ 0 3\n"
      "{\n"
      "LATTICE P\n"
      "K 0 0 0\n"
      "SYMM x,y,z\n"
      "MSYM u,v,w,0.0\n"
      "MATOM \"Fe 1\" Fe 0.1 0.2 0.3 SCALE 1\n"
      "SKP 1 1 1 0 0 0 0 0 0\n"
      "}\n"
      "POLY \"Fe 1\" COLOR 0.2 0.4 0.6 0.5\n";
  Loaded first;
  first.load(scratch.write("labels.qvb", text));
  ASSERT_TRUE(first.opened);
  // Asserted, because a source that was not read in full would make the comparison after the save
  // meaningless.
  ASSERT_TRUE(first.file.Messages().empty()) << first.messages();
  const std::string saved = scratch.path("saved.qvb");
  ASSERT_TRUE(first.file.Save_Scene_File(saved, first.orientation)) << first.file.Scene_Error_Text;
  Loaded second;
  second.load(saved);
  // Without quotes the line would read as label Fe and symbol 1, with the numbers moved along by
  // one word, so a message here is the first sign of a label that was split.
  EXPECT_TRUE(second.file.Messages().empty()) << second.messages();
  std::vector<std::string> labels;
  for (const auto& a : second.objects.Atoms()) labels.push_back(Trimmed(a.Atom.Label));
  // The scene pads its labels to ten characters, hence the trimming before they are compared.
  EXPECT_EQ(labels, (std::vector<std::string>{"Fe 1", "Fe,2", "ABCDEFGHIJ"}));
  ASSERT_EQ(second.objects.Bond_Groups().size(), 2u);
  EXPECT_EQ(Trimmed(second.objects.Bond_Groups()[1].Label1), "Fe,2");
  ASSERT_EQ(second.objects.Magnetic_Atoms().size(), 1u);
  EXPECT_EQ(Trimmed(second.objects.Magnetic_Atoms()[0].Label), "Fe 1");
  ASSERT_EQ(second.objects.Polyhedra().size(), 1u);
  EXPECT_EQ(Trimmed(second.objects.Polyhedra()[0].Label), "Fe 1");
}

// Someone else's link or file at a temporary name beside the saved file
// (the name a save once used, or the first one a save tries now) stands in
// for nothing: a link is not followed, to a file outside or to a missing
// one, and stays as it was; a file keeps its contents; the saved file holds
// the scene, new or over an older one.
TEST(SceneFileWriter, PlantedTemporaryNamesAreLeftAlone) {
  namespace fs = std::filesystem;
  const Scratch_Folder scratch;
  Loaded l;
  l.load(scratch.write("every.qvb", kEveryKeyword));
  ASSERT_TRUE(l.opened) << l.messages();
  // Saving does not change the scene, so one text serves as the expected contents for each of the
  // five saves.
  const std::string expected = l.file.Scene_File_Text(l.orientation);
  fs::create_directory(scratch.path("elsewhere"));
  // The process number is part of the temporary name, so the planted name has to be built while
  // the test runs.
  const std::string pid = std::to_string(::getpid());
  // One obstacle: the name it stands under, whether it is a link or a file, and whether an older
  // saved file is already in place. The older file makes the save replace something instead of
  // creating it.
  struct Plant {
    std::string suffix;  // after the saved file's name
    enum Kind { Link_To_File, Link_To_Nothing, Plain_File } kind;
    bool target_exists;
  };
  const Plant plants[] = {
      {".part", Plant::Link_To_File, false},     {".part", Plant::Link_To_Nothing, true},
      {".tmp" + pid, Plant::Link_To_File, true}, {".tmp" + pid, Plant::Link_To_Nothing, false},
      {".tmp" + pid, Plant::Plain_File, false},
  };
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  int k = 0;
  for (const Plant& c : plants) {
    // Each case has its own target, so what one leaves behind cannot be taken for a leftover of
    // the next.
    const std::string name = "saved_" + std::to_string(++k) + ".qvb";
    SCOPED_TRACE(name + " with " + c.suffix);
    const std::string target = scratch.path(name);
    const std::string planted = target + c.suffix;
    const std::string victim = scratch.path("elsewhere/victim_" + std::to_string(k) + ".txt");
    const std::string victim_text = "someone else's file\n";
    // The victim is written only for Link_To_File. For Link_To_Nothing the link made further down
    // points to a name that does not exist.
    if (c.kind == Plant::Link_To_File) std::ofstream(victim, std::ios::binary) << victim_text;
    if (c.kind == Plant::Plain_File) {
      std::ofstream(planted, std::ios::binary) << victim_text;
    } else {
      fs::create_symlink(victim, planted);
    }
    if (c.target_exists) std::ofstream(target, std::ios::binary) << "BKG 1 1 1\n";
    ASSERT_TRUE(l.file.Save_Scene_File(target, l.orientation)) << l.file.Scene_Error_Text;
    // Had the save written through the planted link and then renamed it, the target itself would
    // now be a link.
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(read(target), expected);
    if (c.kind == Plant::Plain_File) {
      EXPECT_FALSE(fs::is_symlink(planted));
      EXPECT_EQ(read(planted), victim_text);
    } else {
      ASSERT_TRUE(fs::is_symlink(planted));
      EXPECT_EQ(fs::read_symlink(planted), fs::path(victim));
      // For a link to nothing the victim must still be missing: a save that followed the link
      // would have created it.
      EXPECT_EQ(fs::exists(victim), c.kind == Plant::Link_To_File);
      if (c.kind == Plant::Link_To_File) {
        EXPECT_EQ(read(victim), victim_text);
      }
    }
    // Nothing else is left beside the saved file.
    std::vector<std::string> left;
    // The listing takes each entry that begins with the saved file's name, so any other temporary
    // name made from it would turn up here.
    for (const auto& e : fs::directory_iterator(fs::path(target).parent_path()))
      if (e.path().filename().string().rfind(name, 0) == 0) left.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. Sorted, the plain name comes before the same name
    // with the suffix.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{name, name + c.suffix}));
  }
}

TEST(SceneFileWriter, RefusesTheEditedFileAndNamesAnUnwritableOne) {
  Loaded l;
  l.file.File_Being_Edited = ::testing::TempDir() + "/edited.qvb";
  // The path is the very one set as being edited. The file must not exist afterwards, which shows
  // that the refusal comes before any writing.
  EXPECT_FALSE(l.file.Save_Scene_File(l.file.File_Being_Edited, kIdentityQuaternion));
  EXPECT_EQ(l.file.Scene_Error_Text, " The file is being edited! Please close the file before saving!");
  EXPECT_FALSE(std::filesystem::exists(l.file.File_Being_Edited));
  l.file.Scene_Error = false;
  const std::string bad = ::testing::TempDir() + "/no/such/dir/out.qvb";
  EXPECT_FALSE(l.file.Save_Scene_File(bad, kIdentityQuaternion));
  // The expected text is cut to 80 characters as Save_Scene_File cuts it, because a long temporary
  // path would otherwise make the comparison fail.
  EXPECT_EQ(l.file.Scene_Error_Text, (" Error opening the file " + bad).substr(0, 80));
  // An empty scene still writes the magnetic block's two lines.
  const std::string text = l.file.Scene_File_Text(kIdentityQuaternion);
  EXPECT_NE(text.find("\n{\n}\n"), std::string::npos) << text;
  // No rotation gives the angle 0 with an axis of three zeros, not an arbitrary unit axis.
  EXPECT_NE(text.find("ROTAX     0.000  0.00000  0.00000  0.00000\n"), std::string::npos) << text;
}

// Reads one file twice, with the library's reader and with the viewer's, and compares atom by
// atom, so the expected values need not be repeated here. Deviations in brackets stand on the cell
// and on a coordinate, and the last atom has the symbol K, which is also a keyword of the magnetic
// block.
TEST(SceneFileReader, TvlFileGivesTheAtomsOfTheLibraryReader) {
  const Scratch_Folder scratch;
  const std::string path = scratch.write("salt.tvl",
                                         "Title  Rock salt\n"
                                         "Cell 5.6402(3) 5.6402 5.6402(1) 90 90 90\n"
                                         "Spgr F m -3 m\n"
                                         "Atom Na1 Na 0.0 0.0 0.0 0.5 1.0\n"
                                         "Atom Cl1 Cl 0.5 0.5 0.5(1) 0.6 1.0\n"
                                         "Atom Ka1 K 0.25 0.25 0.25 0.6 1.0\n");
  namespace sio = tavelox::structure_io;
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atm;
  sio::Read_Structure_File(path, cell, spg, atm);
  // The library reports through global variables and not by its return, so they are looked at
  // before its results are used.
  ASSERT_FALSE(sio::FileFormats_Error) << sio::FileFormats_Error_Text.trimmed();
  Loaded l;
  l.load(path);
  EXPECT_TRUE(l.file.Messages().empty()) << l.messages();
  // Asserted before the loop, which uses one index for both lists.
  ASSERT_EQ(static_cast<int>(l.objects.Atoms().size()), atm.Num_Atoms);
  for (int i = 0; i < atm.Num_Atoms; ++i) {
    const auto& a = l.objects.Atoms()[static_cast<std::size_t>(i)].Atom;
    const auto& b = atm.Atom[static_cast<std::size_t>(i)];
    EXPECT_EQ(Trimmed(a.Label), Trimmed(b.Lab.view()));
    EXPECT_EQ(Trimmed(a.Symbol), Trimmed(b.Chem_Symb.view()));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.Position[k], b.X[k], 1e-6);
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(l.model.Cell()->Lengths[k], cell.Cell_Lengths[k], 1e-5);
  EXPECT_EQ(l.model.Group().Group_Number, spg.Group_Number);
  EXPECT_EQ(l.model.Group().Multiplicity, spg.Multiplicity);
}

// Files of the refinement program's writer load without a message.
struct Refined_File {
  const char* name;
  // The numbers of ordinary and of magnetic atoms that the file must give; the cell length a and
  // the multiplicity of the group follow.
  std::size_t atoms, magnetic;
  double a;
  int multiplicity;
};
void PrintTo(const Refined_File& c, std::ostream* os) { *os << c.name; }
class SceneFileOfTheRefinement : public ::testing::TestWithParam<Refined_File> {};

// Each file is loaded from the test data where it lies. The absence of messages is checked along
// with the counts, because a line that was refused could still leave the right number of atoms.
TEST_P(SceneFileOfTheRefinement, LoadsItsAtomsCellAndGroup) {
  const Refined_File& f = GetParam();
  Loaded l;
  l.load(data(f.name));
  ASSERT_TRUE(l.opened);
  EXPECT_TRUE(l.file.Messages().empty()) << l.messages();
  EXPECT_EQ(l.objects.Atoms().size(), f.atoms);
  EXPECT_EQ(l.objects.Magnetic_Atoms().size(), f.magnetic);
  ASSERT_TRUE(l.model.Cell());
  EXPECT_NEAR(l.model.Cell()->Lengths[0], f.a, 1e-6);
  EXPECT_EQ(l.model.Group().Multiplicity, f.multiplicity);
}

INSTANTIATE_TEST_SUITE_P(Files, SceneFileOfTheRefinement,
                         ::testing::Values(Refined_File{"qvb_combined_explicit.qvb", 3, 1, 10.0, 8},
                                           Refined_File{"qvb_combined_shubnikov.qvb", 1, 1, 5.0, 4}),
                         [](const ::testing::TestParamInfo<Refined_File>& p) {
                           // A test name may not contain a dot, so the ending is cut off:
                           // qvb_combined_explicit.qvb becomes qvb_combined_explicit.
                           std::string n = p.param.name;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace

namespace {

// The view keywords against scipy's rotations (scripts/viewer_files/gen_view_refs.py).
TEST(SceneFileViews, RotxyzViewAndSpherEqualScipyRotations) {
  std::ifstream in(data("views.txt"));
  ASSERT_TRUE(in.is_open());
  int rows = 0;
  const Scratch_Folder scratch;
  // Loads a file of one line into a new scene, so each view starts from the identity and not from
  // the row before. The file's name is used again each time and its contents are replaced.
  auto check = [&scratch](const std::string& line, const Quaternion& want) {
    Loaded l;
    l.load(scratch.write("view.qvb", line + "\n"));
    ASSERT_TRUE(l.file.Messages().empty()) << l.messages();
    // A quaternion and its negative are the same rotation. The sign of their scalar product tells
    // which of the two was read, and multiplying by it brings both to the same side before the
    // components are compared.
    const double sign = l.orientation[0] * want[0] + l.orientation[1] * want[1] + l.orientation[2] * want[2] +
                                    l.orientation[3] * want[3] <
                                0
                            ? -1.0
                            : 1.0;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(sign * l.orientation[k], want[k], 2e-6) << line << " component " << k;
  };
  for (std::string row; std::getline(in, row);) {
    if (row.empty() || row[0] == '#') continue;
    // A row is the view line, a bar and the four components of the expected quaternion, scalar
    // part first. Rows that are empty or begin with # are passed over.
    const std::size_t bar = row.find('|');
    std::istringstream q(row.substr(bar + 1));
    Quaternion want{};
    q >> want[0] >> want[1] >> want[2] >> want[3];
    const std::string line = Trimmed(row.substr(0, bar));
    SCOPED_TRACE(line);
    check(line, want);
    // SPHER with the polar angle and azimuth of the same direction.
    if (line == "VIEW 1 1 1") check("SPHER 54.735610317 45", want);
    ++rows;
  }
  // Guards against a data file that has lost rows: without the count, fewer comparisons would
  // still pass.
  EXPECT_EQ(rows, 9);
  // Without the orientation argument the view keywords change nothing.
  Loaded l;
  // Starts from a view other than the identity, so a reset would be noticed as well as a rotation.
  l.orientation = {0.5, 0.5, 0.5, 0.5};
  l.load(scratch.write("view2.qvb", "ROTXYZ 10 20 30\n"), false);
  EXPECT_EQ(l.orientation, (Quaternion{0.5, 0.5, 0.5, 0.5}));
}

}  // namespace

namespace {

// The images of atoms read from a file, and from the file saved again,
// against gemmi's expansion of the same site over the file's symmetry lines
// (scripts/viewer_files/gen_expansion_refs.py): each image once, special
// positions not doubled, sites on the cell faces, edges and corners, groups
// given by SPACEG and by GENR lines in an origin the library cannot name.
struct Expansion_Case {
  std::string name;
  std::vector<std::string> lines;  // the symmetry lines
  // The two lists run in step: images[i] holds the expected images of sites[i].
  std::vector<Vec3> sites;
  std::vector<std::vector<Vec3>> images;  // per site
};
void PrintTo(const Expansion_Case& c, std::ostream* os) { *os << c.name; }

// Reads the table row by row. A row beginning with S opens a case with its name and symmetry
// lines, one beginning with A adds a site to the latest case, and any other adds an image to the
// latest site. Rows that come before the case or site they need are left out.
std::vector<Expansion_Case> expansion_cases() {
  std::vector<Expansion_Case> out;
  std::ifstream in(data("expansions.txt"));
  for (std::string row; std::getline(in, row);) {
    if (row.empty() || row[0] == '#') continue;
    // Skips the letter of the row and the blank behind it, so the stream begins with the name or
    // with the first coordinate.
    std::istringstream s(row.substr(2));
    if (row[0] == 'S') {
      Expansion_Case c;
      s >> c.name;
      std::string lines = row.substr(row.find('|') + 2);
      // Cuts the symmetry lines at the semicolons. For GENR x,y,z;GENR -x,-y,-z the first
      // semicolon is at 10, so the first piece is characters 0 to 9 and the next begins at 11.
      // When none is left, npos takes the rest of the text and also ends the loop.
      for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t semi = lines.find(';', at);
        c.lines.push_back(lines.substr(at, semi == std::string::npos ? semi : semi - at));
        at = semi == std::string::npos ? semi : semi + 1;
      }
      out.push_back(c);
    } else if (!out.empty()) {
      Vec3 p{};
      s >> p[0] >> p[1] >> p[2];
      if (row[0] == 'A') {
        out.back().sites.push_back(p);
        out.back().images.emplace_back();
      } else if (!out.back().images.empty()) {
        out.back().images.back().push_back(p);
      }
    }
  }
  return out;
}

// The sum of the coordinate differences, each taken modulo a lattice vector.
double cell_distance(const Vec3& a, const Vec3& b) {
  double d = 0.0;
  for (int k = 0; k < 3; ++k) {
    // Keeps the fraction of the difference and then takes the shorter way round the cell. For
    // 0.9999 and 0.0001 the difference is 0.9998, and the smaller of it and 1 minus it is 0.0002,
    // so points on opposite faces count as neighbours.
    const double x = std::fabs(a[k] - b[k]) - std::floor(std::fabs(a[k] - b[k]));
    d += std::min(x, 1.0 - x);
  }
  return d;
}

// Equal counts together with exactly one match for each expected image rule out both missing and
// doubled images. The tolerance of 5e-4 leaves room for three coordinates raised by up to 1e-4
// each, 3e-4 in the sum.
void expect_images(const Loaded& l, const Expansion_Case& c) {
  // Ends only this function when it fails; the calling test goes on to its next step.
  ASSERT_EQ(l.objects.Atoms().size(), c.sites.size());
  for (std::size_t i = 0; i < c.sites.size(); ++i) {
    const auto& got = l.objects.Atoms()[i].Atom.Images;
    SCOPED_TRACE("site " + std::to_string(i + 1));
    EXPECT_EQ(got.size(), c.images[i].size());
    for (const Vec3& want : c.images[i]) {
      // The viewer raises every coordinate below 1e-4 to 1e-4.
      const auto matches =
          std::count_if(got.begin(), got.end(), [&want](const Vec3& p) { return cell_distance(p, want) < 5e-4; });
      EXPECT_EQ(matches, 1) << want[0] << " " << want[1] << " " << want[2];
    }
  }
}

class SceneFileExpansion : public ::testing::TestWithParam<Expansion_Case> {};

TEST_P(SceneFileExpansion, ImagesEqualGemmiOrbitsBeforeAndAfterASave) {
  const Expansion_Case& c = GetParam();
  // A case without sites would compare nothing and pass.
  ASSERT_FALSE(c.sites.empty());
  std::string text = "CELL 10 10 10 90 90 90\n";
  for (const auto& line : c.lines) text += line + "\n";
  for (std::size_t i = 0; i < c.sites.size(); ++i) {
    std::ostringstream atom;
    // The default of six digits would shorten a coordinate such as 0.333333333, and a site on a
    // special position could then miss it.
    atom.precision(9);
    // The labels A1, A2 and so on keep the sites apart, and expect_images relies on the atoms
    // staying in this order.
    atom << "ATOM A" << i + 1 << " Fe " << c.sites[i][0] << " " << c.sites[i][1] << " " << c.sites[i][2] << "\n";
    text += atom.str();
  }
  const Scratch_Folder scratch;
  Loaded first;
  first.load(scratch.write(c.name + ".qvb", text));
  ASSERT_TRUE(first.file.Messages().empty()) << first.messages();
  {
    // The braces end this trace before the save, so a later failure is not reported as one of the
    // first reading.
    SCOPED_TRACE("as read");
    expect_images(first, c);
  }
  const std::string saved = scratch.path("saved.qvb");
  // The second scene sees only what the writer put down: the group by its symbol, or by one GENR
  // line for each operator when it has no name. Comparing its images with the same table shows
  // that neither form loses symmetry.
  ASSERT_TRUE(first.file.Save_Scene_File(saved, first.orientation)) << first.file.Scene_Error_Text;
  Loaded second;
  second.load(saved);
  ASSERT_TRUE(second.file.Messages().empty()) << second.messages();
  SCOPED_TRACE("saved and read again");
  expect_images(second, c);
}

INSTANTIATE_TEST_SUITE_P(Gemmi, SceneFileExpansion, ::testing::ValuesIn(expansion_cases()),
                         [](const ::testing::TestParamInfo<Expansion_Case>& p) { return p.param.name; });

}  // namespace
