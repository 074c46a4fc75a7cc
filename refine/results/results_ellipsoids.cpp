// The displacement ellipsoid of an anisotropic atom in the run listing: the
// principal mean-square displacements (A^2) with their axes in the
// orthonormal frame, Uequiv and Bequiv, and the r.m.s. displacements with
// the angles of the principal axes to the cell axes. U* = beta/(2 pi^2),
// Uc = M U* M' with M the crystal-to-orthonormal matrix of the phase's cell
// (R. W. Grosse-Kunstleve and P. D. Adams, J. Appl. Cryst. 35 (2002) 477).
#include <cmath>
#include <numbers>
#include <string>

#include "foundations/core_matrix.h"
#include "foundations/maths_eigen.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/integrated/integrated.h"
#include "refine/reflections/reflections.h"
#include "refine/results/results_final.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

void Write_Thermal_Ellipsoids(int phase, const std::array<float, 6>& betas) {
  namespace t = tavelox::textio;
  if (phase < 1 || phase > job::kMaxPhases) return;
  const auto& cell = codes::Phase_Areas(phase).Cell;
  const auto& M = cell.Cr_Orth_cel;
  const float pi = std::numbers::pi_v<float>;
  const auto u = [&](int k) { return betas[static_cast<std::size_t>(k)] * 0.5f / pi / pi; };
  const std::array<std::array<float, 3>, 3> Us{{{u(0), u(3), u(4)}, {u(3), u(1), u(5)}, {u(4), u(5), u(2)}}};
  tavelox::Matrix<float> Uc(3, 3);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t l = 0; l < 3; ++l) s += M[i][k] * Us[k][l] * M[j][l];
      Uc(i, j) = s;
    }
  std::array<float, 3> E{};
  tavelox::Matrix<float> R(3, 3);
  tavelox::maths::Diagonalize_SYMM(Uc, 3, E, &R);
  line(kOut, "");
  line(kOut, "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
  std::string rec;
  for (std::size_t i = 0; i < 3; ++i) {
    rec = "     ";
    t::put_f(rec, E[i], 10, 5);
    rec += "          ----";
    for (std::size_t k = 0; k < 3; ++k) {
      rec += ' ';
      t::put_f(rec, R(k, i), 10, 5);
    }
    line(kOut, rec);
  }
  const float Uequiv = (E[0] + E[1] + E[2]) / 3.0f;
  bool negative = false;
  std::array<float, 3> rms{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (E[i] < 0.0f) {
      line(kOut, "");
      line(kOut, "   -> Matrix U non-positive definite! ");
      negative = true;
    } else {
      rms[i] = std::sqrt(E[i]);
    }
  }
  line(kOut, "");
  put(kOut, "(A,F8.4)", {"    Isotropic temperature factor Uequiv(A**2): ", Uequiv});
  const double pi2 = std::numbers::pi * std::numbers::pi;
  put(kOut, "(A,F8.4)", {"    Isotropic temperature factor Bequiv(A**2): ", static_cast<float>(8.0 * pi2 * Uequiv)});
  line(kOut, "");
  if (negative) return;
  line(kOut, "     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
  for (std::size_t i = 0; i < 3; ++i) {
    rec = "     ";
    t::put_f(rec, rms[i], 10, 5);
    rec += "          ----";
    for (std::size_t j = 0; j < 3; ++j) {
      const float aj = cell.Cell_Lengths[j];
      float c = 0.0f;
      for (std::size_t k = 0; k < 3; ++k) c += (aj != 0.0f ? M[k][j] / aj : 0.0f) * R(k, i);
      if (std::fabs(c) > 1.0f) c = c > 0.0f ? 1.0f : -1.0f;
      rec += ' ';
      t::put_f(rec, tavelox::maths::ArcCos_Deg_sp(c), 10, 3);
    }
    line(kOut, rec);
  }
  line(kOut, " ");
}

namespace {
// The cycle results hand the betas times 10^4.
void ellipsoids_from_cycle(int phase, const std::array<float, 6>& betas_e4) {
  std::array<float, 6> b{};
  for (std::size_t k = 0; k < 6; ++k) b[k] = betas_e4[k] * 1.0e-4f;
  Write_Thermal_Ellipsoids(phase, b);
}
}  // namespace

// The ellipsoids at the cycle results' call point, the final writing as the
// job driver's service, and the reflection lists of integrated-intensity and
// Laue phases at their step.
void Install_Final_Writing_Hooks() noexcept {
  cycle::Set_Thermal_Ellipsoids(&ellipsoids_from_cycle);
  cycle::Cycle_Services().Final_Calculations_Output = [](int n) { Final_Calculations_Output(n); };
  Final_Writers().SX_Reflection_List = [](int pattern, int phase, int&, int mode) {
    integrated::SX_Reflection_List(pattern, phase, mode, 1);
  };
  Final_Writers().Laue_Reflection_List = [](int pattern, int phase, int&, int mode) {
    reflections::Laue_Reflection_List(pattern, phase, mode, 1);
  };
}

}  // namespace refine::results
