// Shared by the least-squares tests: the module resets before every case, the
// test problems (the models of scripts/lsq/lsq_reference.py written again in
// 32-bit reals, with analytic Jacobians of the residuals y - model), their
// observations from the fixtures, and records set up in flag mode.
#ifndef TAVELOX_LSQ_TESTS_SUPPORT_H
#define TAVELOX_LSQ_TESTS_SUPPORT_H

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "patterns/lsq/lsq.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace tavelox::lsq::testing {

// Registration happens as a side effect of initialising the variable. Being inline, it is one
// object for the whole program, so including this header in several sources registers the reset
// once.
inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_LSQ);
inline const bool kUnitsResetRegistered = tavelox::test_support::register_reset(&textio::Reset_Units);

inline std::string data_path(const std::string& file) { return std::string(TAVELOX_TEST_DATA) + "/" + file; }

// Reading stops at the first token that is not a number, so "1 2 x 3" gives {1, 2} and empty text
// gives an empty vector.
inline std::vector<double> numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  double a = 0;
  while (in >> a) v.push_back(a);
  return v;
}

// The observations of a problem with data.
struct Observations {
  // x[i] and y[i] are one observation, so the two vectors must keep equal lengths.
  std::vector<float> x;
  std::vector<float> y;
};

inline Observations read_observations(const std::string& name) {
  Observations o;
  // Columns after the second are ignored. A row with fewer than two columns, or a cell that does
  // not start with a number, throws and ends the test.
  for (const auto& row : tavelox::test_support::read_fixture_rows(data_path("lsq_data_" + name + ".tsv"))) {
    o.x.push_back(std::stof(row.at(0)));
    o.y.push_back(std::stof(row.at(1)));
  }
  return o;
}

// The model value at x and its derivatives d(j) = d model / d p(j).
using Point_Model = std::function<float(std::span<const float> p, float x, std::span<float> d)>;

// A mix of a Lorentzian l and a Gaussian g, weighted by eta, that share the full width at half
// maximum h. At x = c + h / 2, t is 0.25 and both l and g are 1/2, so the value is i0 / 2 whatever
// eta is. h must not be zero.
inline float pv_value(float x, float i0, float c, float h, float eta, std::span<float> d) {
  const float u = (x - c) / h;
  const float t = u * u;
  const float l = 1.0f / (1.0f + 4.0f * t);
  const float g = std::exp(-4.0f * std::log(2.0f) * t);
  const float shape = eta * l + (1.0f - eta) * g;
  // An empty d asks for the value only; otherwise d needs room for four derivatives.
  if (!d.empty()) {
    // The derivative with respect to t, from dl/dt = -4 l^2 and dg/dt = -4 ln(2) g. The centre and
    // width derivatives follow by the chain rule with dt/dc = -2u / h and dt/dh = -2t / h.
    const float dt = i0 * (eta * (-4.0f * l * l) + (1.0f - eta) * (-4.0f * std::log(2.0f)) * g);
    d[0] = shape;
    d[1] = dt * (-2.0f * u / h);
    d[2] = dt * (-2.0f * t / h);
    d[3] = i0 * (l - g);
  }
  return i0 * shape;
}

// A name without a branch gives an empty function, which throws when called.
inline Point_Model point_model(const std::string& name) {
  if (name == "gauss_line") {
    return [](std::span<const float> p, float x, std::span<float> d) {
      const float u = (x - p[1]) / p[2];
      const float g = std::exp(-0.5f * u * u);
      if (!d.empty()) {
        d[0] = g;
        // dg/du is -g u, while du/dp[1] is -1 / p[2] and du/dp[2] is -u / p[2], so the signs
        // cancel and both derivatives carry a plus.
        d[1] = p[0] * g * u / p[2];
        d[2] = p[0] * g * u * u / p[2];
        d[3] = 1.0f;
        d[4] = x;
      }
      return p[0] * g + p[3] + p[4] * x;
    };
  }
  if (name == "pseudo_voigts") {
    return [](std::span<const float> p, float x, std::span<float> d) {
      // Each peak uses four consecutive parameters and the matching slice of d; p[8] is a constant
      // background. An empty d is passed on as it is, because taking a slice of four from it would
      // be out of range.
      const float a = pv_value(x, p[0], p[1], p[2], p[3], d.empty() ? d : d.subspan(0, 4));
      const float b = pv_value(x, p[4], p[5], p[6], p[7], d.empty() ? d : d.subspan(4, 4));
      if (!d.empty()) d[8] = 1.0f;
      return a + b + p[8];
    };
  }
  if (name == "bard") {
    return [](std::span<const float> p, float x, std::span<float> d) {
      // The weight w follows x up to 8 and then falls: x = 3 gives v = 13 and w = 3, x = 12 gives
      // v = w = 4.
      const float u = x, v = 16.0f - x, w = std::min(u, v);
      const float den = p[1] * v + p[2] * w;
      if (!d.empty()) {
        d[0] = 1.0f;
        d[1] = -u * v / (den * den);
        d[2] = -u * w / (den * den);
      }
      return p[0] + u / den;
    };
  }
  if (name == "kowalik_osborne") {
    return [](std::span<const float> p, float u, std::span<float> d) {
      // The model is p[0] * num / den: p[1] enters only num, p[2] and p[3] only den, whose
      // derivatives therefore carry the minus sign and den squared.
      const float num = u * u + p[1] * u;
      const float den = u * u + p[2] * u + p[3];
      if (!d.empty()) {
        d[0] = num / den;
        d[1] = p[0] * u / den;
        d[2] = -p[0] * num * u / (den * den);
        d[3] = -p[0] * num / (den * den);
      }
      return p[0] * num / den;
    };
  }
  return {};
}

// Residuals r and, when jac is given, the Jacobian of r.
using Residual_Function = std::function<void(std::span<const float> p, std::span<float> r, Matrix<float>* jac)>;

struct Problem {
  std::string name;
  // The number of residuals, while n is the number of parameters and equals start.size(). eval
  // writes m residuals and, when asked, an m by n Jacobian.
  int m = 0;
  int n = 0;
  std::vector<float> start;
  Residual_Function eval;
};

inline Residual_Function data_residuals(const std::string& name) {
  const Observations o = read_observations(name);
  const Point_Model f = point_model(name);
  // The observations and the model are captured by copy, so the function stays valid after this
  // call returns.
  return [o, f](std::span<const float> p, std::span<float> r, Matrix<float>* jac) {
    std::vector<float> d(p.size());
    for (std::size_t i = 0; i < o.x.size(); ++i) {
      r[i] = o.y[i] - f(p, o.x[i], jac ? std::span<float>(d) : std::span<float>());
      if (jac) {
        // The minus sign comes from the residual being y - model; d holds derivatives of the model
        // itself.
        for (std::size_t j = 0; j < p.size(); ++j) (*jac)(i, j) = -d[j];
      }
    }
  };
}

inline Problem make_problem(const std::string& name, const std::vector<float>& start) {
  Problem pr;
  pr.name = name;
  pr.start = start;
  pr.n = static_cast<int>(start.size());
  if (name == "rosenbrock") {
    pr.m = 2;
    pr.eval = [](std::span<const float> p, std::span<float> r, Matrix<float>* jac) {
      // Both residuals vanish at p = (1, 1).
      r[0] = 10.0f * (p[1] - p[0] * p[0]);
      r[1] = 1.0f - p[0];
      if (jac) {
        (*jac)(0, 0) = -20.0f * p[0];
        (*jac)(0, 1) = 10.0f;
        (*jac)(1, 0) = -1.0f;
        (*jac)(1, 1) = 0.0f;
      }
    };
  } else if (name == "box3d") {
    pr.m = 10;
    pr.eval = [](std::span<const float> p, std::span<float> r, Matrix<float>* jac) {
      for (std::size_t i = 0; i < 10; ++i) {
        // t runs from 0.1 to 1.0. At p = (1, 10, 1) the two exponentials equal c and every
        // residual is zero.
        const float t = 0.1f * static_cast<float>(i + 1);
        const float c = std::exp(-t) - std::exp(-10.0f * t);
        r[i] = std::exp(-t * p[0]) - std::exp(-t * p[1]) - p[2] * c;
        if (jac) {
          (*jac)(i, 0) = -t * std::exp(-t * p[0]);
          (*jac)(i, 1) = t * std::exp(-t * p[1]);
          (*jac)(i, 2) = -c;
        }
      }
    };
  } else if (name == "helical_valley") {
    pr.m = 3;
    pr.eval = [](std::span<const float> p, std::span<float> r, Matrix<float>* jac) {
      constexpr float kTwoPi = 6.28318530717958647692f;
      const float rho2 = p[0] * p[0] + p[1] * p[1];
      const float rho = std::sqrt(rho2);
      // The angle in turns, from -0.5 to 0.5, with a jump across the negative p[0] axis. At (-1,
      // 0, 0) it is 0.5, so r[0] = 10 * (0 - 5) = -50; at (1, 0, 0) all residuals are zero.
      const float theta = std::atan2(p[1], p[0]) / kTwoPi;
      r[0] = 10.0f * (p[2] - 10.0f * theta);
      r[1] = 10.0f * (rho - 1.0f);
      r[2] = p[2];
      // The Jacobian divides by rho and rho2, so p[0] and p[1] must not both be zero.
      if (jac) {
        (*jac)(0, 0) = 100.0f * p[1] / (kTwoPi * rho2);
        (*jac)(0, 1) = -100.0f * p[0] / (kTwoPi * rho2);
        (*jac)(0, 2) = 10.0f;
        (*jac)(1, 0) = 10.0f * p[0] / rho;
        (*jac)(1, 1) = 10.0f * p[1] / rho;
        (*jac)(1, 2) = 0.0f;
        (*jac)(2, 0) = 0.0f;
        (*jac)(2, 1) = 0.0f;
        (*jac)(2, 2) = 1.0f;
      }
    };
  } else if (name == "brown_dennis") {
    pr.m = 20;
    pr.eval = [](std::span<const float> p, std::span<float> r, Matrix<float>* jac) {
      for (std::size_t i = 0; i < 20; ++i) {
        const float t = static_cast<float>(i + 1) / 5.0f;
        const float u = p[0] + t * p[1] - std::exp(t);
        const float v = p[2] + p[3] * std::sin(t) - std::cos(t);
        // Each residual is itself a sum of two squares, so the Jacobian entries are 2u and 2v
        // times the derivatives of u and v.
        r[i] = u * u + v * v;
        if (jac) {
          (*jac)(i, 0) = 2.0f * u;
          (*jac)(i, 1) = 2.0f * u * t;
          (*jac)(i, 2) = 2.0f * v;
          (*jac)(i, 3) = 2.0f * v * std::sin(t);
        }
      }
    };
  } else {
    // Other names need both a data file and a branch in point_model. The file is read here for the
    // count and again in data_residuals for the values.
    pr.m = static_cast<int>(read_observations(name).x.size());
    pr.eval = data_residuals(name);
  }
  return pr;
}

inline LSQ_Model_Der der_model(const Problem& pr) {
  const Residual_Function f = pr.eval;
  return [f](int, int, std::span<const float> x, std::span<float> fvec, Matrix<float>& fjac, int& iflag) {
    // The flag selects the task: 1 fills the residuals, 2 the Jacobian, and other values leave
    // both untouched.
    if (iflag == 1) f(x, fvec, nullptr);
    if (iflag == 2) {
      // The problem's function writes residuals on every call, so they go to a scratch vector here
      // and fvec keeps its contents.
      std::vector<float> scratch(fvec.size());
      f(x, scratch, &fjac);
    }
  };
}

inline LSQ_Model_Dif dif_model(const Problem& pr) {
  const Residual_Function f = pr.eval;
  return [f](int, int, std::span<const float> x, std::span<float> fvec, int& iflag) {
    // Any nonzero flag computes the residuals, since this form has no Jacobian to ask for.
    if (iflag != 0) f(x, fvec, nullptr);
  };
}

// Every parameter refined, in flag mode, named "P1", "P2", ...
inline LSQ_Parameter_Vector_Type flag_parameters(const std::vector<float>& start) {
  LSQ_Parameter_Vector_Type p;
  p.n_par = static_cast<int>(start.size());
  for (std::size_t i = 0; i < start.size(); ++i) {
    p.values[i] = start[i];
    // In flag mode a 1 just means refined, so equal codes do not tie the parameters together as
    // they would in compact mode.
    p.codes[i] = 1;
    p.names[i] = "P" + std::to_string(i + 1);
  }
  return p;
}

inline LSQ_Fit_Controls_Type lm_controls(int n, float tol, int max_evals) {
  LSQ_Fit_Controls_Type c;
  // This must agree with the number of refined parameters in the vector used alongside, for
  // flag_parameters the length of start.
  c.n_free = n;
  c.tolerance = tol;
  c.max_evals = max_evals;
  c.corr_threshold = 70;
  return c;
}

// Everything a unit received, as lines.
inline std::vector<std::string> captured_lines(int unit) {
  std::vector<std::string> lines;
  // Blank lines are kept as empty strings, but a final newline adds none: "a\n\nb\n" gives "a", ""
  // and "b".
  std::istringstream in(textio::captured_text(unit));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace tavelox::lsq::testing

#endif
