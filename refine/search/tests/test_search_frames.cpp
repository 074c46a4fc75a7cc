// The structure frames of the searches: the viewer file of the current
// structure (golden, checked by hand against the viewer-file layout), the
// images of a magnetic frame against gemmi 0.5.7 (scripts/search/
// gen_frame_orbits.py), the Fourier components against numpy's magnetic
// matrices (scripts/search/gen_frame_moments.py), the job data unchanged
// over many frames and the symmetry header once per phase and file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/search/tests/test_search_support.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::search::test {
namespace {

namespace tio = tavelox::textio;
constexpr int kUnit = 41;

// A final newline adds no empty last element and empty text gives an empty vector, so the sizes
// checked by the tests are plain record counts.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}
// The writer passed in has to write to kUnit, the unit opened here. The text is fetched before the
// unit is closed. A failed open is only recorded by EXPECT, so the writer still runs after it.
std::string capture(const std::function<void()>& write) {
  EXPECT_EQ(tio::open_unit_capture(kUnit), 0);
  write();
  std::string text = tio::captured_text(kUnit);
  tio::close_unit(kUnit);
  return text;
}
// The table entry (signed) of a proper rotation, or of minus it.
int rotation_code(const tavelox::Mat3<int>& r, int sign) {
  const auto& t = tavelox::symmetry::Rotation_Table();
  // Codes are 1-based: code b stands at index b - 1. That leaves 0 free as the answer for a matrix
  // that is not in the table, and the sign of any other code free to mark the negated matrix.
  for (int b = 1; b <= tavelox::symmetry::kRotationTableSize; ++b)
    if (t[static_cast<std::size_t>(b - 1)] == r) return sign * b;
  return 0;
}

class Frames : public Search_Test {
 protected:
  // The base fixture is set up first, then the cell of the phase is overwritten. The CELL record
  // of the golden text repeats these six numbers, so a change here has to be made there too.
  void SetUp() override {
    Search_Test::SetUp();
    auto& cell = codes::Phase_Areas(kPhase).Cell;
    cell.Cell_Lengths = {6.1f, 5.4f, 9.2f};
    cell.Cell_Angles = {90.0f, 106.0f, 90.0f};
  }
};

TEST_F(Frames, CurrentStructureViewGolden) {
  job::Phase(kPhase).Nat = 3;
  auto& a1 = job::Atom(1);
  a1.Remark = "# Color DeepPink radius 0.4 BOND Fe1 O1 0.0 2.2 CONN Fe O 0 2.5";
  auto& a2 = job::Atom(2);
  a2.Remark = "color pink";  // no "#": the whole text
  auto& a3 = job::Atom(3);
  // The copy gives atom 3 everything that is not set below, which is why its record shows the type
  // O like atom 2. Clearing P then drops the copied parameters before the three coordinates are
  // set, and the copied remark is replaced as well.
  a3 = job::Atom(2);
  a3.Label = "O2";
  a3.P = {};
  a3.P[0] = -0.125f, a3.P[1] = 0.5f, a3.P[2] = 0.75f;
  // "poly" starts at character 14 of this remark, so a record running through character 80 has 67
  // characters: the 9 of "poly O2 4" and 58 blanks. The search for the padded record below relies
  // on this count.
  a3.Remark = "# COLOR PINK poly O2 4";
  const std::string text = capture([] { Write_Current_Structure_View(kPhase, kUnit); });
  // The instruction records run to the 80th character of the text, as stored.
  EXPECT_NE(text.find("\npoly O2 4" + std::string(58, ' ') + "\n"), std::string::npos);
  // Trailing blanks are cut from each line so that the literal below can be written without them;
  // the padding has its own check above.
  std::string trimmed;
  for (const std::string& l : lines_of(text)) trimmed += std::string(tio::trim_right(l)) + "\n";
  // The BOND record of atom 1 runs on to the end of its remark and so carries the CONN text with
  // it; CONN is then listed again as a record of its own. The colour keyword keeps the case it has
  // in the remark, and a name such as PINK is matched in either case.
  EXPECT_EQ(trimmed, R"(!Title: Current Structure output by Simulated Annealing
SPACEG P 1 21/c 1
CELL      6.10000     5.40000     9.20000      90.000     106.000      90.000
box -0.29 1.29  -0.31 1.31 -0.25 1.25
Atom Fe1    Fe  0.21300     0.14700     0.37100  Color  1.00 0.08 0.57 1.00
Atom O1     O   0.62000     0.41000     0.08000  color  1.00 0.75 0.79 1.00
Atom O2     O   -0.12500    0.50000     0.75000  COLOR  1.00 0.75 0.79 1.00
BOND Fe1 O1 0.0 2.2 CONN Fe O 0 2.5
CONN Fe O 0 2.5
poly O2 4
)");
}

TEST_F(Frames, PhaseWithoutAtomsGivesAnEmptyViewerFile) {
  job::Phase(kPhase).Nat = 0;
  // Without atoms not even the title line is written.
  EXPECT_EQ(capture([] { Write_Current_Structure_View(kPhase, kUnit); }), "");
}

// The number of images is not simply multiplicity / centrings. For F m -3 m the general position
// gives 192 / 4 = 48, but (1/4, 1/4, 1/4) has multiplicity 8 and still 8 images: the operators
// without centring already reach all sign combinations of 1/4, and the centring vectors only map
// these onto each other. Hence images is a separate field.
struct Orbit_Case {
  std::string group;
  std::array<float, 3> site;
  int gemmi_multiplicity, centrings, images;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the group and site in a
// failure message instead of the raw bytes of the struct.
void PrintTo(const Orbit_Case& c, std::ostream* os) {
  *os << c.group << " (" << c.site[0] << ", " << c.site[1] << ", " << c.site[2] << ")";
}
class FrameOrbits : public Frames, public ::testing::WithParamInterface<Orbit_Case> {};

TEST_P(FrameOrbits, ImagesAreTheDistinctImagesOfTheGroup) {
  const Orbit_Case& c = GetParam();
  auto& spg = codes::Phase_Areas(kPhase).Space_Group;
  tavelox::symmetry::Set_SpaceGroup(c.group, spg);
  auto& pc = job::Phase(kPhase);
  pc.Jbt = 1;
  pc.Cen = spg.Centric_Code == 2 ? 2 : 1;
  pc.Nat = 1;
  auto& a = job::Atom(1);
  // Clearing P removes what the fixture left in it, so the site and the one moment component P[5]
  // are the only non-zero parameters of the atom.
  a.P = {};
  a.P[0] = c.site[0], a.P[1] = c.site[1], a.P[2] = c.site[2];
  a.P[5] = 1.0f;
  a.N_t = 1;
  a.Mag = 0;
  const auto lines = lines_of(capture([] { Write_Magnetic_Frame(kPhase, 0, kUnit); }));
  // rfind with position 0 can match only at the start of the line, so this is a prefix test. It
  // counts one ATOM line for each image and leaves the header and Sk_j lines out.
  const auto atoms = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ATOM ", 0) == 0; });
  EXPECT_EQ(atoms, c.images);
  // A primitive group lists the site multiplicity itself (the general
  // positions of the centred groups: images x centrings = multiplicity).
  if (c.centrings == 1) {
    EXPECT_EQ(atoms, c.gemmi_multiplicity);
  }
}
// python3-gemmi 0.5.7: group, site, multiplicity, centring vectors, images under the operators without centring.
INSTANTIATE_TEST_SUITE_P(Gemmi, FrameOrbits,
                         ::testing::Values(Orbit_Case{"P 1 21/c 1", {0.213f, 0.147f, 0.371f}, 4, 1, 4},
                                           Orbit_Case{"P 1 21/c 1", {0.0f, 0.0f, 0.0f}, 2, 1, 2},
                                           Orbit_Case{"P 1 21/c 1", {0.5f, 0.0f, 0.5f}, 2, 1, 2},
                                           Orbit_Case{"F m -3 m", {0.0f, 0.0f, 0.0f}, 4, 4, 1},
                                           Orbit_Case{"F m -3 m", {0.25f, 0.25f, 0.25f}, 8, 4, 8},
                                           Orbit_Case{"F m -3 m", {0.07f, 0.19f, 0.33f}, 192, 4, 48},
                                           Orbit_Case{"F m -3 m", {0.2f, 0.2f, 0.0f}, 48, 4, 12},
                                           Orbit_Case{"F m -3 m", {0.3f, 0.0f, 0.0f}, 24, 4, 6},
                                           Orbit_Case{"R -3 m:H", {0.0f, 0.0f, 0.0f}, 3, 3, 1},
                                           Orbit_Case{"R -3 m:H", {0.0f, 0.0f, 0.5f}, 3, 3, 1},
                                           Orbit_Case{"R -3 m:H", {0.13f, 0.31f, 0.07f}, 36, 3, 12},
                                           Orbit_Case{"R -3 m:H", {0.0f, 0.0f, 0.3f}, 6, 3, 2},
                                           Orbit_Case{"R -3 m:H", {0.5f, 0.0f, 0.0f}, 9, 3, 3}));

// One magnetic atom of P2_1/c with a propagation vector, time reversal on
// the second operator and a magnetic phase.
class MagneticFrame : public Frames {
 protected:
  void SetUp() override {
    Frames::SetUp();
    auto& pc = job::Phase(kPhase);
    pc.Jbt = 1;
    pc.Nat = 1;
    pc.Nvk = 1;
    pc.MagMat = 1;
    codes::Vector(kPhase, 1).K[0].Value = 0.5f;
    codes::Vector(kPhase, 1).K[2].Value = 0.25f;
    auto& ops = job::Job().Phase_Areas.Symmetry[0].Ops;
    ops.resize(2);
    // The first operator is the identity with sign +1. The second is the twofold rotation about b
    // with sign -1 for time reversal: the moment (1.5, -0.5, 2) becomes (-1.5, -0.5, -2) by the
    // rotation and (1.5, 0.5, 2) by the sign.
    ops[0].Mag_Rot_Index[0] = rotation_code(tavelox::Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1);
    ops[1].Mag_Rot_Index[0] = rotation_code(tavelox::Mat3<int>{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, -1);
    ops[1].Mag_Phase[0] = 0.25f;
    auto& a = job::Atom(1);
    a.P = {};
    // x and z lie outside the cell on purpose: the frame has to bring 1.213 to 0.213 and -0.629 to
    // 0.371, and with a propagation vector these lattice shifts also change the phase.
    a.P[0] = 1.213f, a.P[1] = 0.147f, a.P[2] = -0.629f;
    a.P[5] = 1.5f, a.P[6] = -0.5f, a.P[7] = 2.0f;
    a.P[8] = 0.2f, a.P[9] = 0.3f, a.P[10] = -0.1f;
    a.P[11] = 0.1f;
    a.N_t = 1;
    a.Mag = 1;
    a.Vek = 1;
  }
};

TEST_F(MagneticFrame, ComponentsAreTheMagneticMatricesAppliedToTheMoments) {
  // A 0 would mean that rotation_code did not find the matrix, and the comparisons below would
  // then fail for a reason of the setup.
  ASSERT_NE(job::Job().Phase_Areas.Symmetry[0].Ops[1].Mag_Rot_Index[0], 0);
  const auto lines = lines_of(capture([] { Write_Magnetic_Frame(kPhase, 0, kUnit); }));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "MULT   4  2");
  EXPECT_EQ(lines[1].substr(0, 5), "SYMM ");
  EXPECT_EQ(lines[3], "     4");
  // numpy 1.24.2: image, M R, M I, phase.
  struct Image {
    std::array<float, 3> p, r, i;
    float phase;
  };
  // The phases are P[11] plus the operator's Mag_Phase minus k.t over the lattice shifts t.
  // Folding the site shifts it by (-1, 0, 1), k.t = -0.25, so image 1 has 0.1 + 0.25 = 0.35. Image
  // 2 adds 0.25 and a shift of (1, 0, 0), k.t = 0.5: 0.35 + 0.25 - 0.5 = 0.1. The inversion leaves
  // the moments as they are, so images 3 and 4 repeat those of 1 and 2.
  const Image want[] = {
      {{0.213000f, 0.147000f, 0.371000f}, {1.500000f, -0.500000f, 2.000000f}, {0.200000f, 0.300000f, -0.100000f}, 0.350000f},
      {{0.787000f, 0.647000f, 0.129000f}, {1.500000f, 0.500000f, 2.000000f}, {0.200000f, -0.300000f, -0.100000f}, 0.100000f},
      {{0.787000f, 0.853000f, 0.629000f}, {1.500000f, -0.500000f, 2.000000f}, {0.200000f, 0.300000f, -0.100000f}, -0.400000f},
      {{0.213000f, 0.353000f, 0.871000f}, {1.500000f, 0.500000f, 2.000000f}, {0.200000f, -0.300000f, -0.100000f}, 0.350000f},
  };
  ASSERT_EQ(lines.size(), 4u + 8u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("image " + std::to_string(i + 1));
    std::string atom = "ATOM Fe1    ", sk = "Sk_j      ";
    for (float v : want[i].p) atom += tio::fmt_f(v, 12, 5);
    atom += "     Fe  ";
    for (float v : want[i].r) sk += tio::fmt_f(v, 12, 5);
    for (float v : want[i].i) sk += tio::fmt_f(v, 12, 5);
    sk += tio::fmt_f(want[i].phase, 9, 5);
    EXPECT_EQ(lines[4 + 2 * i], atom);
    EXPECT_EQ(lines[5 + 2 * i], sk);
  }
}

TEST_F(MagneticFrame, JobDataUnchangedAfterAHundredFrames) {
  // Both are copies, not references, since the comparison after the loop needs the state from
  // before the first frame.
  const auto atom = job::Atom(1);
  const auto ops = job::Job().Phase_Areas.Symmetry[0].Ops;
  std::string first, last;
  for (int f = 0; f < 100; ++f) {
    const std::string t = capture([] { Write_Magnetic_Frame(kPhase, 0, kUnit); });
    // Frame 0 carries the symmetry header and would differ from the later ones, so the second
    // frame is compared with the hundredth.
    if (f == 1) first = t;
    if (f == 99) last = t;
  }
  EXPECT_EQ(first, last);
  EXPECT_EQ(job::Atom(1).P, atom.P);
  ASSERT_EQ(job::Job().Phase_Areas.Symmetry[0].Ops.size(), ops.size());
  for (std::size_t o = 0; o < ops.size(); ++o)
    EXPECT_EQ(job::Job().Phase_Areas.Symmetry[0].Ops[o].Mag_Rot_Index, ops[o].Mag_Rot_Index);
}

TEST_F(MagneticFrame, HeaderOncePerPhaseAndFile) {
  const auto count_mult = [](const std::string& t) {
    const auto l = lines_of(t);
    return std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("MULT ", 0) == 0; });
  };
  EXPECT_EQ(count_mult(capture([] { Write_Magnetic_Frame(kPhase, 0, kUnit); })), 1);
  EXPECT_EQ(count_mult(capture([] { Write_Magnetic_Frame(kPhase, 0, kUnit); })), 0);
  // A second run of the program's jobs starts a new multi-frame file.
  Start_Magnetic_Frames();
  EXPECT_EQ(count_mult(capture([] { Write_Magnetic_Frame(kPhase, 0, kUnit); })), 1);
}

TEST_F(MagneticFrame, ASecondFrameFileOfTheRunGetsItsHeader) {
  const std::string dir = dir_.string() + "/";
  for (const char* name : {"frames_a.snl", "frames_b.snl"}) {
    SCOPED_TRACE(name);
    // Opening a named file again on the same unit is enough for a new header here;
    // Start_Magnetic_Frames is not called between the two files.
    ASSERT_EQ(tio::open_unit(kFrameUnit, dir + name, tio::OpenMode::Write), 0);
    Write_Magnetic_Frame(kPhase, 0, kFrameUnit);
    Write_Magnetic_Frame(kPhase, 0, kFrameUnit);
    // The unit is closed before the file is read back, so that buffered records have reached it.
    ASSERT_EQ(tio::close_unit(kFrameUnit), 0);
    std::ifstream in(dir + name);
    std::string l;
    int mult = 0;
    while (std::getline(in, l)) mult += l.rfind("MULT ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(mult, 1);
  }
}

TEST_F(MagneticFrame, ImagesWithinThreeTenThousandthsGiveOneLine) {
  // Next to the centre (1/2, 1/2, 1/2): the inversion's image differs by 2e-4
  // and the screw axis's two images by as much from each other.
  auto& a = job::Atom(1);
  // The inversion takes 0.5001 to 0.4999. The screw axis gives (0.4999, 0, 0) and its inverse
  // (0.5001, 0, 0), so the four images fall into two close pairs.
  a.P[0] = 0.5001f, a.P[1] = 0.5f, a.P[2] = 0.5f;
  const auto lines = lines_of(capture([] { Write_Magnetic_Frame(kPhase, 0, kUnit); }));
  const auto atoms = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ATOM ", 0) == 0; });
  EXPECT_EQ(atoms, 2);
}

}  // namespace
}  // namespace refine::search::test

namespace refine::search::test {
namespace {

// A moment on a cone (Jbt 5) in a cell with gamma = 120 (numpy 1.24.2,
// scripts/search/gen_frame_cone.py): the first atom is not magnetic, the cone
// axis comes from the first magnetic one.
TEST_F(Frames, ConeFrameWithAndWithoutTheAxialPart) {
  auto& cell = codes::Phase_Areas(kPhase).Cell;
  cell.Cell_Angles[2] = 120.0f;
  auto& pc = job::Phase(kPhase);
  pc.Jbt = 5;
  pc.Nat = 2;
  pc.Nvk = 1;
  codes::Vector(kPhase, 1).K[2].Value = 0.1f;
  job::Atom(1).N_t = 0;
  auto& a = job::Atom(2);
  a.P = {};
  a.P[0] = 0.1f, a.P[1] = 0.2f, a.P[2] = 0.3f;
  a.P[5] = 2.0f, a.P[6] = 30.0f;  // moment and cone angle
  a.P[8] = 40.0f, a.P[9] = 70.0f, a.P[10] = 0.2f, a.P[11] = 0.05f;
  a.N_t = 1;
  const auto vec = [](const std::array<float, 3>& v) {
    std::string t;
    for (float c : v) t += tio::fmt_f(c, 12, 5);
    return t;
  };
  const std::string atom = "ATOM O1     " + vec({0.1f, 0.2f, 0.3f}) + "     O   ";
  const std::string u = vec({-0.77786191f, -0.50771331f, 1.8793852f}) + vec({0.40102329f, -1.7691039f, 0.0f});
  // The value equals P[10] + P[11] - k.r = 0.2 + 0.05 - 0.1 * 0.3.
  const std::string phase = tio::fmt_f(0.22f, 9, 5);
  for (int irf : {0, 4}) {
    SCOPED_TRACE("Irf " + std::to_string(irf));
    job::Phase_Pattern(kPhase, 1).Irf = irf;
    // Without this call the second pass would go on with the frames of the first and have no MULT
    // line to check.
    Start_Magnetic_Frames();
    const auto lines = lines_of(capture([] { Write_Magnetic_Frame(kPhase, 0, kUnit); }));
    std::vector<std::string> want;
    // With Irf 0 the axial part comes first as an Sk_j line of its own, with zero imaginary part
    // and zero phase. With Irf 4 only the rotating part is written.
    if (irf == 0)
      want = {atom, "Sk_j      " + vec({1.8508332f, 1.2080455f, 0.59239627f}) + vec({0, 0, 0}) + tio::fmt_f(0.0f, 9, 5),
              "Sk_j      " + u + phase};
    else
      want = {atom, "Sk_j      " + u + phase};
    // This has to stop the test when lines are missing, because the last comparison steps back
    // from the end by the size of want.
    ASSERT_GE(lines.size(), 2u + want.size());
    EXPECT_EQ(lines[0], "MULT   1  2");  // the identity alone
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(want.size()), lines.end()), want);
  }
}

}  // namespace
}  // namespace refine::search::test
