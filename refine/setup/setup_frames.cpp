// Local Cartesian frames of multipolar atoms from four atoms of the phase:
// axis i1 along P1->P2, axis i3 normal to the plane of P1->P2 and P3->P4,
// axis i2 completing a right-handed frame (for an odd order of i1, i2 the
// third column is reversed so that the matrix stays a proper rotation).
// Faults leave the unit matrix with a warning in the listing.
#include <cmath>
#include <string>

#include "foundations/strings_words.h"
#include "foundations/textio_numparse.h"
#include "refine/setup/setup.h"
#include "refine/setup/setup_detail.h"

namespace refine::setup {

using namespace detail;

namespace {

Vec3<float> times(const Mat3<float>& m, const Vec3<float>& v) {
  Vec3<float> r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}
Vec3<float> cross(const Vec3<float>& u, const Vec3<float>& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
float norm(const Vec3<float>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void warn(std::string_view line) {
  out(kListingUnit, "  => WARNING! The given atom information cannot be used for calculating the rotation matrix");
  out(kListingUnit, "     The input line is:" + str(trim(line)) + " -> The rotation matrix is fixed to be the unit matrix");
}

}  // namespace

void Local_Axes_From_Atoms(int atom_offset, int phase, std::string_view line, Mat3<float>& rotation) {
  rotation = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  std::array<std::string, 6> words;
  for (auto& w : words) w.assign(6, ' ');
  int count = 0;
  tavelox::strings::Split_Words(line, words, count);
  if (count < 6) return warn(line);
  const auto i1 = tavelox::textio::parse_int(trim(words[0]));
  const auto i2 = tavelox::textio::parse_int(trim(words[1]));
  if (!i1 || !i2 || *i1 < 1 || *i1 > 3 || *i2 < 1 || *i2 > 3 || *i1 == *i2) return warn(line);
  const int i3 = 6 - *i1 - *i2;
  std::array<Vec3<float>, 4> p{};
  const int nat = std::min(job::Phase(phase).Nat, std::max(0, job::kMaxAtoms - atom_offset));
  for (std::size_t f = 0; f < 4; ++f) {
    const std::string label = str(trim(words[f + 2]));
    bool found = false;
    for (int i = 1; i <= nat && !found; ++i) {
      const job::Atom_Record& a = job::Atom(atom_offset + i);
      if (a.Label == label) {
        p[f] = {a.P[job::atom_index::kX], a.P[job::atom_index::kY], a.P[job::atom_index::kZ]};
        found = true;
      }
    }
    if (!found) {
      // An unmatched label must not take a point of an earlier frame.
      out(kListingUnit, "  => WARNING! The atom label " + label + " of the local-axes line is not in phase" + I(phase, 3));
      return warn(line);
    }
  }
  const Mat3<float>& m = codes::Phase_Areas(phase).Cell.Cr_Orth_cel;
  const Vec3<float> u1 = times(m, {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]});
  const Vec3<float> u2 = times(m, {p[3][0] - p[2][0], p[3][1] - p[2][1], p[3][2] - p[2][2]});
  const float n1 = norm(u1);
  if (n1 < 1.0e-7f) return warn(line);
  const Vec3<float> e1{u1[0] / n1, u1[1] / n1, u1[2] / n1};
  const Vec3<float> w = cross(e1, u2);
  const float nw = norm(w);
  if (nw < 1.0e-7f) return warn(line);
  Vec3<float> e3{w[0] / nw, w[1] / nw, w[2] / nw};
  const Vec3<float> e2 = cross(e3, e1);
  // (i1, i2, i3) an odd permutation of (1, 2, 3): reverse the third axis.
  const bool cyclic = (*i1 == 1 && *i2 == 2) || (*i1 == 2 && *i2 == 3) || (*i1 == 3 && *i2 == 1);
  if (!cyclic) e3 = {-e3[0], -e3[1], -e3[2]};
  for (std::size_t r = 0; r < 3; ++r) {
    rotation[r][static_cast<std::size_t>(*i1 - 1)] = e1[r];
    rotation[r][static_cast<std::size_t>(*i2 - 1)] = e2[r];
    rotation[r][static_cast<std::size_t>(i3 - 1)] = e3[r];
  }
}

}  // namespace refine::setup
