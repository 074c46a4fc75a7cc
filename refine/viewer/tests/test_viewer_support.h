// Test support of the viewer stage: a phase with its group, cell and atoms
// placed in the job's data areas, a propagation vector, and golden files
// compared line by line (TAVELOX_UPDATE_GOLDEN rewrites them). The results
// module's structure tests use it too.
#ifndef REFINE_VIEWER_TESTS_TEST_VIEWER_SUPPORT_H
#define REFINE_VIEWER_TESTS_TEST_VIEWER_SUPPORT_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "foundations/maths_state.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"
#include "testing/test_support_resets.h"

namespace refine::viewer::test {

// The writer sets the library's lattice centring and the maths tolerance;
// both go back here, with the codeword areas and the units.
inline const bool kViewerResets = tavelox::test_support::register_reset([] {
  codes::Reset_Codes();
  tavelox::textio::Reset_Units();
  tavelox::symmetry::Reset_Symmetry_State();
  tavelox::maths::Reset_Tolerance();
});

struct Atom_Def {
  const char* label = "";
  const char* species = "";
  float x = 0, y = 0, z = 0, biso = 0, occ = 1;
  const char* remark = "";
  int n_t = 0, mag = 1, vek = 1;
  std::array<float, 7> m{};  // Rx Ry Rz Ix Iy Iz MagPh (slots 6..12)
  std::array<float, 6> b{};  // slots 13..18 (betas; C7..C9 in the first three)
};

// Phase p with group symbol, cell and atoms placed after the atoms of the
// earlier phases (their Nat must be set first).
inline void set_phase(int p, const char* name, const char* symbol, std::array<float, 3> abc, std::array<float, 3> ang,
                      const std::vector<Atom_Def>& atoms, int jbt = 0) {
  auto& pc = job::Phase(p);
  auto& areas = codes::Phase_Areas(p);
  areas.Phase_Name_Line = name;
  pc.Spg_Symbol = symbol;
  tavelox::symmetry::Set_SpaceGroup(symbol, areas.Space_Group);
  tavelox::cell::Set_Unit_Cell({abc[0], abc[1], abc[2]}, {ang[0], ang[1], ang[2]}, areas.Cell);
  const auto& g = areas.Space_Group;
  pc.Cen = g.Centric_Code == 2 ? 2 : 1;
  pc.Nsym = g.Num_Reduced_Ops;
  pc.Jbt = jbt;
  pc.Nat = static_cast<int>(atoms.size());
  int offset = 0;
  for (int t = 1; t < p; ++t) offset += job::Phase(t).Nat;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    auto& a = job::Atom(offset + static_cast<int>(i) + 1);
    const Atom_Def& d = atoms[i];
    a.Label = d.label;
    a.Species = d.species;
    a.P[0] = d.x, a.P[1] = d.y, a.P[2] = d.z, a.P[3] = d.biso, a.P[4] = d.occ;
    for (std::size_t k = 0; k < 7; ++k) a.P[5 + k] = d.m[k];
    for (std::size_t k = 0; k < 6; ++k) a.P[12 + k] = d.b[k];
    a.Remark = d.remark;
    a.N_t = d.n_t;
    a.Mag = d.mag;
    a.Vek = d.vek;
  }
  // One operator entry per reduced operator (time reversal +1, matrix 1).
  auto& sd = job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(p - 1)];
  sd.Ops.assign(static_cast<std::size_t>(pc.Nsym) + 1, job::Operator_Entry{});
}

inline void set_vector(int p, int v, float kx, float ky, float kz) {
  auto& k = codes::Vector(p, v).K;
  k[0].Value = kx, k[1].Value = ky, k[2].Value = kz;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline bool file_exists(const std::string& path) { return static_cast<bool>(std::ifstream(path)); }

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  std::string l;
  while (std::getline(s, l)) out.push_back(l);
  return out;
}

inline std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// Compares text with the golden file; with TAVELOX_UPDATE_GOLDEN set the
// golden is rewritten instead (and the test fails, so that it is reviewed).
inline void expect_golden(const std::string& text, const std::string& golden) {
  const std::string path = data_path(golden);
  if (std::getenv("TAVELOX_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    ADD_FAILURE() << "golden rewritten: " << path;
    return;
  }
  ASSERT_TRUE(file_exists(path)) << path;
  const std::vector<std::string> want = lines_of(read_text(path)), got = lines_of(text);
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    SCOPED_TRACE(golden + " line " + std::to_string(i + 1));
    ASSERT_LT(i, got.size()) << "missing line: [" << want[i] << "]";
    ASSERT_LT(i, want.size()) << "extra line: [" << got[i] << "]";
    EXPECT_EQ(got[i], want[i]);
  }
}

}  // namespace refine::viewer::test

#endif
