// Helpers of the structure writers (the viewer records here, the other
// structure files of a finished job in refine/results): text trimming and
// case, the atoms of a phase, degree trigonometry, the cell matrices in the
// stored order of the vector helpers, the cone construction of a Jbt 5 phase
// and a file of its own on a free unit.
#ifndef REFINE_VIEWER_VIEWER_STRUCTURE_H
#define REFINE_VIEWER_VIEWER_STRUCTURE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "crystal/cell.h"
#include "foundations/core_ascii.h"
#include "refine/job/job_data.h"
#include "refine/viewer/viewer_vectors.h"

namespace refine::viewer {

using Vec3 = std::array<float, 3>;

inline std::string_view trimmed(std::string_view s) noexcept {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}
inline std::string_view left_trimmed(std::string_view s) noexcept {
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return trimmed(s.substr(b));
}
inline bool is_blank(std::string_view s) noexcept { return trimmed(s).empty(); }
inline std::string upper_copy(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = tavelox::upper_ascii(c);
  return u;
}
// s blank-padded or cut to n characters.
inline std::string padded(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(s.size(), n)));
  out.resize(n, ' ');
  return out;
}
// A job title without its leading "COMM" keyword, trailing blanks removed.
inline std::string_view title_text(std::string_view title) noexcept {
  const std::string_view t = trimmed(title);
  return t.starts_with("COMM") ? t.substr(4) : t;
}

// The atoms of phase that Atom_Data holds after offset.
inline int atom_count(int phase, int offset) noexcept {
  return std::clamp(job::Phase(phase).Nat, 0, std::max(0, job::kMaxAtoms - offset));
}
inline int atoms_before(int phase) noexcept {
  int k = 0;
  for (int t = 1; t < phase; ++t) k += std::max(0, job::Phase(t).Nat);
  return std::min(k, job::kMaxAtoms);
}

inline float cosd(float a) noexcept { return static_cast<float>(std::cos(static_cast<double>(a) * (M_PI / 180.0))); }
inline float sind(float a) noexcept { return static_cast<float>(std::sin(static_cast<double>(a) * (M_PI / 180.0))); }

inline Matrix3 orth_to_crystal(const tavelox::cell::Cell_Type& cell) noexcept {
  std::array<std::array<float, 3>, 3> m{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m[i][j] = cell.Orth_Cr_cel[i][j];
  return Column_Major(m);
}

// The cone frame of a Jbt 5 phase from its first atom's axis angles phi
// (Ix) and theta (Iy), each vector scaled by the cell lengths.
struct Cone_Frame {
  Vec3 u1{}, u2{}, u3{};
};
inline Cone_Frame cone_frame(const tavelox::cell::Cell_Type& cell, const job::Atom_Record& first) noexcept {
  const float phi = first.P[8], theta = first.P[9];
  const float cp = cosd(phi), sp = sind(phi), ct = cosd(theta), st = sind(theta);
  Cone_Frame f{{cp * ct, sp * ct, -st}, {-sp, cp, 0.0f}, {cp * st, sp * st, ct}};
  for (std::size_t i = 0; i < 3; ++i) {
    f.u1[i] *= cell.Cell_Lengths[i];
    f.u2[i] *= cell.Cell_Lengths[i];
    f.u3[i] *= cell.Cell_Lengths[i];
  }
  return f;
}
struct Cone_Moment {
  Vec3 Re{}, Im{}, C{};
  float Phase = 0.0f;
};
// Re = O (M sin a u1), Im = O (M sin a u2), C = O (M cos a u3) with M the
// atom's Rx item and a its Ry item; the phase k1.x + Rz + MagPh.
inline Cone_Moment cone_moment(const tavelox::cell::Cell_Type& cell, const Cone_Frame& f, const job::Atom_Record& a,
                               const Vec3& k1) noexcept {
  const float m = a.P[job::atom_index::kRx], al = a.P[job::atom_index::kRy];
  const float ms = m * sind(al), mc = m * cosd(al);
  Cone_Moment r;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      const float o = cell.Orth_Cr_cel[i][j];
      r.Re[i] += o * ms * f.u1[j];
      r.Im[i] += o * ms * f.u2[j];
      r.C[i] += o * mc * f.u3[j];
    }
  r.Phase = k1[0] * a.P[job::atom_index::kX] + k1[1] * a.P[job::atom_index::kY] + k1[2] * a.P[job::atom_index::kZ] +
            a.P[job::atom_index::kRz] + a.P[job::atom_index::kMagneticPhase];
  return r;
}

// A file of its own on a free unit, replaced when complete.
class Open_File {
 public:
  explicit Open_File(const std::string& name);
  Open_File(const Open_File&) = delete;
  Open_File& operator=(const Open_File&) = delete;
  ~Open_File();
  bool ok() const noexcept { return unit_ > 0; }
  int unit() const noexcept { return unit_; }

 private:
  int unit_ = -1;
};

}  // namespace refine::viewer

#endif
