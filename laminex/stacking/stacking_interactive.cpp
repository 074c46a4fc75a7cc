// The module's operations that no run mode calls: the integration of the
// intensity over an interval of l, driven from the control input like the
// point listing; the composition of a file name from a root and an
// extension; and the pseudo-Voigt convolution of the unbroadened spectrum
// over given abscissae.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "foundations/textio_format.h"
#include "laminex/stacking/laminex_stacking.h"
#include "peak_profiles/peak_profiles.h"

namespace laminex {

using tavelox::peak_profiles::Profile_PseudoVoigt;
using tavelox::textio::fmt_g;
using tavelox::textio::fmt_i;

namespace {

// One integer from a line of the control input; false at its end.
bool read_choice(std::istream& in, int& value, bool& number) {
  std::string line;
  if (!std::getline(in, line)) return false;
  std::istringstream ls(line);
  number = static_cast<bool>(ls >> value);
  return true;
}

// The scattering angle theta (radians) of (h, k, l), at most 90 degrees.
double theta_at(int h, int k, double l) {
  const double q = Inverse_D2(h, k, l);
  return std::asin(std::min(1.0, Laminex_State().data.lambda / 2.0 * std::sqrt(std::max(0.0, q))));
}

// The l >= 0 of the row (h, k) at the angle theta (radians).
double l_at(int h, int k, double theta) {
  const double lam = Laminex_State().data.lambda;
  const double s = 2.0 * std::sin(theta) / lam;
  return std::sqrt(std::max(0.0, (s * s - Inverse_D2(h, k, 0.0)) / Stacking_State().c0));
}

// The intensity over [a, b], 0 <= a < b, of the row (h, k), in pieces of
// one powder step in theta from a (the last piece shorter; one piece when
// there is no step), each with the polarisation factor at its middle angle.
double integrate_part(Row_Integrator integrator, int h, int k, double a, double b, bool& ok) {
  Set_Row_Phases(h, k);
  Set_Row_Transition_Matrix(h, k);
  const double step = Laminex_State().calc.d_theta;
  const double theta_b = theta_at(h, k, b);
  double sum = 0.0, lo = a, theta_lo = theta_at(h, k, a);
  while (lo < b) {
    double hi = b;
    if (step > 0.0 && theta_lo + step < theta_b) hi = std::min(b, l_at(h, k, theta_lo + step));
    if (!(hi > lo)) hi = b;  // a step lost in rounding: the rest in one piece
    const double theta_hi = theta_at(h, k, hi);
    bool good = true;
    const double x = integrator(h, k, lo, hi, good);
    if (!good) {
      ok = false;
      return 0.0;
    }
    sum += x * Polarisation_Factor((theta_lo + theta_hi) / 2.0);
    lo = hi;
    theta_lo = theta_hi;
  }
  return sum;
}

}  // namespace

double Integrate_Interval(Row_Integrator integrator, bool& ok, std::istream& in) {
  const Stacking_Data& d = Laminex_State().data;
  int h = 0, k = 0;
  double l0 = 0.0, l1 = 0.0;
  for (;;) {
    Laminex_Console(" Enter h, k, l0, l1: ");
    std::string line;
    if (!std::getline(in, line)) {
      ok = false;
      return 0.0;
    }
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream ls(line);
    if (!(ls >> h >> k >> l0 >> l1)) continue;
    if (l1 == l0) {
      Laminex_Console(" Illegal input: l1 equals l0");
      continue;
    }
    if (h == 0 && k == 0 && l0 * l1 <= 0.0 && d.radiation_kind == 2) {
      Laminex_Console(" Cannot integrate across the origin for electron radiation");
      Laminex_Console(" Re-enter. . . ");
      continue;
    }
    break;
  }
  const double Q = 4.0 / (d.lambda * d.lambda);
  for (const double l : {l0, l1})
    if (Inverse_D2(h, k, l) > Q)
      Laminex_Console(" " + fmt_i(h, 3) + fmt_i(k, 3) + fmt_g(l, 12, 5) + " exceeds 180 degree scattering angle!");
  // (h, k, l) and (-h, -k, -l) scatter alike: the part below l = 0 is
  // taken on the opposite row, so that theta grows along every part.
  const double lo = std::min(l0, l1), hi = std::max(l0, l1);
  ok = true;
  double sum = 0.0;
  if (lo < 0.0) sum += integrate_part(integrator, -h, -k, std::max(0.0, -hi), -lo, ok);
  if (ok && hi > 0.0) sum += integrate_part(integrator, h, k, std::max(0.0, lo), hi, ok);
  if (!ok) return 0.0;
  Laminex_Console(" Integrated intensity = " + fmt_g(sum, 15, 8));
  return sum;
}

void Interval_Integration_Prompt(bool& ok, std::istream& in) {
  ok = true;
  for (;;) {
    Laminex_Console(" ");
    Laminex_Console(" INTEGRATING INTENSITY IN AN INTERVAL ALONG l. . .");
    int choice = 0;
    bool number = false;
    do {
      Laminex_Console(" Enter 1 for adaptive quadrature.");
      if (!read_choice(in, choice, number)) return;
    } while (!number);
    Integrate_Interval(choice == 1 ? AGLQ16 : GLQ16, ok, in);
    if (!ok) return;
    Laminex_Console(" Enter 1 to integrate another interval.");
    if (!read_choice(in, choice, number) || !number || choice != 1) return;
  }
}

void Compose_File_Name(const std::string& root, std::string& result, const std::string& extension) {
  const std::size_t e = std::min(extension.find(' '), extension.size());
  std::size_t c = root.find('.');
  if (c == std::string::npos) c = root.find(' ');
  if (c == std::string::npos) c = root.size();
  c = std::min<std::size_t>(c, 30);  // at most 30 characters of the root
  result = root.substr(0, c) + "." + extension.substr(0, e);
}

void Convolve_Pseudo_Voigt(std::span<const float> abscissae, std::span<double> profile,
                           const std::array<double, 6>& widths) {
  const Stacking_Data& d = Laminex_State().data;
  const Calculation_Settings& c = Laminex_State().calc;
  const std::vector<double>& P = Stacking_State().Powder_Spectrum;
  const std::size_t n = std::min({abscissae.size(), profile.size(), P.size()});
  std::fill(profile.begin(), profile.end(), 0.0);
  const double r2d = d.to_deg;
  const float U = static_cast<float>(widths[0]), V = static_cast<float>(widths[1]), W = static_cast<float>(widths[2]),
              X = static_cast<float>(widths[3]);
  const float KG =
      static_cast<float>(2.772588722239781 * d.lambda * d.lambda * r2d * r2d / (d.pi * widths[4] * widths[4]));
  const float KL = static_cast<float>(2.0 * d.lambda * r2d / (d.pi * widths[5]));
  const bool two = d.lambda2 != 0.0;
  const double s = 2.0 * c.d_theta * r2d;  // the pattern's step in degrees
  const float E = static_cast<float>(std::fabs(d.lambda2 - d.lambda) * 2.0 * r2d / d.lambda);
  const double ratio = d.ratio;
  for (std::size_t i = 0; i < n; ++i) {
    const double si = P[i];
    if (si == 0.0) continue;
    const double theta = 0.5 * static_cast<double>(abscissae[i]) * d.to_rad;
    const float t = static_cast<float>(std::tan(theta)), co = static_cast<float>(std::cos(theta));
    const float hg2 = (U * t + V) * t + W + KG / (co * co);
    // A point whose squared Gaussian width is negative, or whose width is
    // none, spreads nothing.
    if (!(hg2 >= 0.0f)) continue;
    const float hg = std::sqrt(hg2), hl = X * t + KL / co;
    float H = 0.0f, eta = 0.0f;
    TCH_Width(hg, hl, H, eta);
    if (!(H > 0.0f)) continue;
    const std::array<float, 4> par = {H, eta, hg, hl};
    const float delta = E * t;
    for (std::size_t j = 0; j < n; ++j) {
      const float x = abscissae[j] - abscissae[i];
      if (!two)
        profile[j] += si * static_cast<double>(Profile_PseudoVoigt(x, par));
      else
        profile[j] += si * s *
                      (static_cast<double>(Profile_PseudoVoigt(x, par)) +
                       ratio * static_cast<double>(Profile_PseudoVoigt(x - delta, par)));
    }
  }
}

}  // namespace laminex
