// The reflection codes and the column and block files as the refinement
// program writes them, read back: a table of phases 1, 8, 9, 12 and 16,
// wavelengths 1 and 2 and indices -127, 0, 127 packs by the shared codec to
// the value of the packing rule, decodes to itself, and comes back from the
// refinement writer's files with its phase, indices and wavelength.
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "profile_tools/tests/test_profile_tools_support.h"
#include "refine/analysis/tests/test_analysis_profile_support.h"

namespace plot::profile_tools {
namespace {

namespace ra = refine::analysis;
namespace rt = refine::analysis::test;
namespace tx = tavelox::textio;

struct Code_Case {
  int phase, wave, h, k, l;
};

// The packing rule, written out: phases 1..8 positive, 9..16 negative.
long long packed(const Code_Case& c) {
  const long long idx = (c.h + 128) * 65536LL + (c.k + 128) * 256LL + (c.l + 128);
  if (c.phase <= 8) return (c.phase * 8LL + c.wave) * (1LL << 24) + idx;
  return -(((c.phase - 8) * 8LL + c.wave) * (1LL << 24) + idx);
}

// Indices at both ends of the code's range; the column layout's 3I3 fields
// hold -99..999, so its table stops at -99 (-127 is written as asterisks).
std::vector<Code_Case> code_table(std::initializer_list<int> phases, int low = -127) {
  std::vector<Code_Case> out;
  const int hkl[][3] = {{127, low, 0}, {low, 0, 127}, {0, 127, low}, {0, 0, 0}};
  for (int p : phases)
    for (int w : {1, 2})
      for (const auto& m : hkl) out.push_back({p, w, m[0], m[1], m[2]});
  return out;
}

TEST(ReflectionCodes, SharedCodecPacksByTheRuleAndDecodesToItself) {
  for (const Code_Case& c : code_table({1, 8, 9, 12, 16})) {
    SCOPED_TRACE("phase " + std::to_string(c.phase) + " w " + std::to_string(c.wave) + " hkl " +
                 std::to_string(c.h) + " " + std::to_string(c.k) + " " + std::to_string(c.l));
    const int code = tavelox::reflections::Reflection_Code(c.phase, c.wave, c.h, c.k, c.l);
    EXPECT_EQ(code, packed(c));
    const auto d = tavelox::reflections::Decode_Reflection_Code(code);
    EXPECT_EQ(d.Phase, c.phase);
    EXPECT_EQ(d.Wave, c.wave);
    EXPECT_EQ(d.H, (std::array<int, 3>{c.h, c.k, c.l}));
  }
}

class RefinementWriter : public rt::Analysis_File_Test {
 protected:
  // Pattern 1 of 40 points from 10 degrees, 16 phases, the reflections of
  // the table in list order; intensities up to 1600 (tick step 100).
  void prepare(const std::vector<Code_Case>& table, int prf) {
    rt::prepare_job({1, 64, 128, 16});
    auto& pc = refine::job::Pattern(1);
    pc.Prf = prf;
    pc.Uni = 0;
    pc.Lambda1 = 1.54056f;
    pc.Lambda2 = 1.54439f;
    pc.Thmin = 10.0f;
    pc.Step = 0.05f;
    pc.Thmax = 10.0f + 0.05f * 39.0f;
    std::vector<float> x, y, yc, bk;
    for (int i = 0; i < 40; ++i) {
      x.push_back(10.0f + 0.05f * static_cast<float>(i));
      y.push_back(i == 7 ? 1600.0f : 200.0f + static_cast<float>(i));
      yc.push_back(190.0f + static_cast<float>(i));
      bk.push_back(150.0f);
    }
    rt::set_points(1, x, y, yc, bk);
    std::vector<rt::Test_Reflection> r;
    for (std::size_t j = 0; j < table.size(); ++j) {
      const Code_Case& c = table[j];
      const float pos = 12.0f + 0.25f * static_cast<float>(j);
      r.push_back({c.h, c.k, c.l, c.wave, c.phase, pos, 2.0f, 0});
      refine::job::Job().Arrays.REFS(j, 2, 0) = pos;
    }
    rt::set_reflections(1, r);
  }
};

TEST_F(RefinementWriter, ColumnFilesGiveEachReflectionItsPhaseAndIndices) {
  const std::vector<Code_Case> table = code_table({1, 8, 9, 12, 16}, -99);
  for (int prf : {3, -3}) {
    SCOPED_TRACE("Prf " + std::to_string(prf));
    prepare(table, prf);
    ASSERT_EQ(tx::open_unit(refine::job::kProfileUnit, "w.prf", tx::OpenMode::Write), 0);
    ra::Write_Profile_Columns(1, static_cast<int>(table.size()), 0, 150.0f, 1600.0f);
    tx::close_unit(refine::job::kProfileUnit);
    Diffraction_Pattern_Type mono;
    PRF_Profile_Type p;
    bool error = true;
    std::string message;
    Read_PRF_File((dir_ / "w.prf").string(), mono, p, error, message);
    ASSERT_FALSE(error) << message;
    ASSERT_EQ(p.Nref, static_cast<int>(table.size()));
    EXPECT_EQ(p.Nphases, 16);
    for (std::size_t j = 0; j < table.size(); ++j) {
      const Code_Case& c = table[j];
      SCOPED_TRACE("reflection " + std::to_string(j));
      EXPECT_EQ(p.Refl_Phase[j], c.phase);
      // The column reader packs wavelength 1; the label keeps the one read.
      EXPECT_EQ(p.Refl_Code[j], packed({c.phase, 1, c.h, c.k, c.l}));
      std::string label = " (";
      for (int v : {c.h, c.k, c.l}) tx::put_i(label, v, 3);
      label += ") ph:";
      tx::put_i(label, c.phase, 2);
      label += "  Lambda: ";
      tx::put_i(label, c.wave, 2);
      EXPECT_EQ(p.Refl_Label[j].trimmed(), label);
    }
  }
}

TEST_F(RefinementWriter, BlockFileCodesAreTheCodecsCodes) {
  // The I10 fields of the block layout hold the codes up to phase 15; those
  // of phase 16 (from -1090519040) need eleven characters.
  const std::vector<Code_Case> table = code_table({1, 8, 9, 12, 15});
  prepare(table, 1);
  ASSERT_EQ(tx::open_unit(refine::job::kProfileUnit, "b.prf", tx::OpenMode::Write), 0);
  ra::Write_Prf_File(1, 0, static_cast<int>(table.size()), 0.0f, 1600.0f);
  tx::close_unit(refine::job::kProfileUnit);
  Diffraction_Pattern_Type mono;
  PRF_Profile_Type p;
  bool error = true;
  std::string message;
  Read_PRF_File((dir_ / "b.prf").string(), mono, p, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(mono.Npts, 40);
  ASSERT_EQ(p.Nref, static_cast<int>(table.size()));
  for (std::size_t j = 0; j < table.size(); ++j) {
    const Code_Case& c = table[j];
    SCOPED_TRACE("reflection " + std::to_string(j));
    EXPECT_EQ(p.Refl_Code[j], packed(c));
    EXPECT_EQ(p.Refl_Code[j], tavelox::reflections::Reflection_Code(c.phase, c.wave, c.h, c.k, c.l));
    EXPECT_EQ(p.Refl_Phase[j], c.phase);
    EXPECT_EQ(p.Refl_Label[j].view().substr(0, 19),
              tx::FixedText<80>(" (" + tx::fmt_i(c.h, 3) + tx::fmt_i(c.k, 3) + tx::fmt_i(c.l, 3) + ") ph:" +
                                tx::fmt_i(c.phase, 2))
                  .view()
                  .substr(0, 19));
  }
}

}  // namespace
}  // namespace plot::profile_tools
