// The input listing (DUMP): the job as the program understood it, written to
// the listing before the coordinates are scaled by 2 pi. The existence
// probabilities of the layer types come from the stacking calculation.
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "laminex/input/laminex_input.h"

namespace laminex {

namespace {

using tavelox::textio::fmt_f;
using tavelox::textio::fmt_g;
using tavelox::textio::fmt_i;

// Gives a field of exactly 80 characters: shorter text is filled with blanks and longer text is
// cut.
std::string pad80(std::string s) {
  s.resize(80, ' ');
  return s;
}

// Rounds halves away from zero; a value past the int range is held at its edge.
int nint(double v) {
  // The test is negated so that NaN is caught here too. It compares false with everything, so it
  // comes out as 2000000000, and the cast below only sees values that a 32 bit int can hold.
  if (!(std::fabs(v) < 2.0e9)) return v < 0 ? -2000000000 : 2000000000;
  // Negative values are mirrored before the floor: 2.5 gives floor(3.0) = 3 and -2.5 gives
  // -floor(3.0) = -3.
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Sums the occupancies of fundamental layer m by atom type. Both m and the types count from 1
// while the arrays count from 0, so m must be at least 1. On return, highest is the largest type
// number met, not the number of different types, and it is 0 for a layer without typed atoms.
std::array<double, kMaxAtomTypes> layer_composition(const Stacking_Data& d, int m, int& highest) {
  std::array<double, kMaxAtomTypes> c{};
  highest = 0;
  // A centrosymmetric layer lists one atom of each inverted pair, so each listed occupancy counts
  // twice: 0.5 adds 1.0.
  const double mult = d.layer_symmetry[static_cast<std::size_t>(m - 1)] == 1 ? 2.0 : 1.0;
  for (int a = 1; a <= d.layer_atom_count[static_cast<std::size_t>(m - 1)]; ++a) {
    const int t = d.atom_type_index[Stacking_Data::at(m, a)];
    // A type outside the table would index past c, so such an atom is left out of the composition.
    if (t < 1 || t > kMaxAtomTypes) continue;
    c[static_cast<std::size_t>(t - 1)] += d.atom_occ[Stacking_Data::at(m, a)] * mult;
    highest = std::max(highest, t);
  }
  return c;
}

}  // namespace

// Builds the whole listing in memory and leaves the writing to DUMP. The state is only read;
// title, method and file names are padded in copies. The one side effect is a console message when
// the layers have infinite width. The span existence holds one probability per layer type, with
// type 1 at index 0.
std::string DUMP_Text(std::string_view file_name, std::span<const double> existence) {
  const Input_State& st = Laminex_State();
  const Stacking_Data& d = st.data;
  const Calculation_Settings& c = st.calc;
  const std::string dash = " " + std::string(69, '-');
  const std::string blank = "  \n";
  // Layer types count from 1. A type beyond the end of the span has probability 0, so an empty
  // span is accepted and shows 0 throughout.
  auto g_of = [&](int i) { return i >= 1 && static_cast<std::size_t>(i) <= existence.size() ? existence[static_cast<std::size_t>(i - 1)] : 0.0; };
  std::string o;
  std::string title = st.job.title;
  title.resize(132, ' ');
  std::string fname(file_name);
  while (!fname.empty() && fname.back() == ' ') fname.pop_back();
  o += "\n" + dash + "\n Writing input data parameter read in file " + fname + "\n" + dash + "\n\nTITLE:\n" + title + "\n";
  auto count_line = [&](std::string_view label, int v) {
    o += " " + tavelox::textio::fmt_a(label, 40) + fmt_i(v, 4) + "\n";
  };
  count_line("Number of layers = ", d.layer_type_count);
  count_line("Number of unique layers = ", d.unique_layer_count);
  count_line("Number of different atom types = ", d.n_atom_types);
  // The angle is kept in radians and turned into degrees only for this line.
  o += " cell_a,      cell_b,      cell_c,      cell_gamma " + fmt_f(d.cell_a, 12, 6) + fmt_f(d.cell_b, 12, 6) +
       fmt_f(d.cell_c, 12, 6) + fmt_f(d.cell_gamma * d.to_deg, 12, 2) + "\n";
  if (d.lateral_width_given) {
    // Widths of 10000 or more are not printed, and width_b is looked at only when width_a is below
    // that limit.
    if (d.width_a < 10000) {
      o += " layer characteristic width along a = " + fmt_f(d.width_a, 9, 2) + " Angstroms\n";
      if (d.width_b < 10000) o += " layer characteristic width along b = " + fmt_f(d.width_b, 9, 2) + " Angstroms\n";
    }
  } else {
    Laminex_Console(" => Layers are to be treated as having infinite lateral width.");
    o += " Layers are to be treated as having infinite lateral width.\n";
  }
  static constexpr std::array<std::string_view, 3> kRad = {"X-RAY", "NEUTRON", "ELECTRON"};
  // The clamp keeps the table index valid for any stored kind: -1 would read as X-RAY and 7 as
  // ELECTRON.
  const int rk = std::clamp(d.radiation_kind, 0, 2);
  o += " radiation type = " + pad80(std::string(kRad[static_cast<std::size_t>(rk)])) + "\n";
  o += " Wavelength lambda = " + fmt_g(d.lambda, 12, 5) + fmt_g(d.lambda2, 12, 5) + fmt_g(d.ratio, 12, 5) + "\n";
  o += " Diffraction point group symmetry specified = " + d.Point_Group_Symbol + "\n";
  // The tolerance is stored as a fraction and shown in percent, so 0.01 prints as 1. It appears
  // only when the group code is -1.
  if (d.Point_Group_Code == -1)
    o += " Tolerance on intensities in symmetry evaluation = +/-" + fmt_g(100.0 * d.Symmetry_Tolerance, 12, 5) + " %\n";
  static constexpr std::array<std::string_view, 3> kShape = {"PSEUDO-VOIGT", "GAUSSIAN", "LORENTZIAN"};
  // Kinds 3, 4 and 5 select entries 0, 1 and 2 of kShape. With another kind the name is 80 blanks
  // and no parameter table follows.
  const int ps = d.peak_shape_kind;
  o += " Instrumental broadening to be simulated = " +
       pad80(ps >= 3 && ps <= 5 ? std::string(kShape[static_cast<std::size_t>(ps - 3)]) : std::string()) + "\n";
  // The u, v and w columns are common to the three tables below; only the Pseudo-Voigt one appends
  // x, Dg and Dl to them.
  const std::string uvw = std::string(21, ' ') + "  " + fmt_f(d.peak_u, 7, 3) + "  " + fmt_f(d.peak_v, 7, 3) + "  " +
                          fmt_f(d.peak_w, 7, 3);
  if (ps == 3) {
    o += " Pseudo-Voigt parameters:   u,       v,       w,       x,      Dg,          Dl\n";
    o += uvw + "  " + fmt_f(d.peak_x, 7, 3) + "    " + fmt_f(d.peak_dg, 9, 3) + "    " + fmt_f(d.peak_dl, 9, 3) + "\n";
  } else if (ps == 4) {
    o += " Gaussian parameters:      u,       v,       w\n" + uvw + "\n";
  } else if (ps == 5) {
    o += " Lorentzian parameters:    u,       v,       w\n" + uvw + "\n";
  }
  o += d.trim_given ? "   Intensity near origin will be ignored\n" : "   Intensity near origin will be included\n";
  o += blank;
  // Layer types may share one structure: unique_layer_of maps type i to its fundamental layer.
  // Probabilities belong to types, while atoms are listed once per fundamental layer further down.
  for (int i = 1; i <= d.layer_type_count; ++i) {
    o += " LAYER " + fmt_i(i, 4) + " is equivalent to fundamental LAYER " +
         fmt_i(d.unique_layer_of[static_cast<std::size_t>(i - 1)], 4) + "\n";
    o += "    Existence probability = " + fmt_g(g_of(i), 12, 5) + "\n";
  }
  o += blank;
  static constexpr std::array<std::string_view, 2> kSym = {"NONE", "CENTROSYMMETRIC"};
  for (int m = 1; m <= d.unique_layer_count; ++m) {
    o += " fundamental LAYER " + fmt_i(m, 4) + "\n";
    o += " symmetry = " + pad80(std::string(kSym[d.layer_symmetry[static_cast<std::size_t>(m - 1)] == 1 ? 1 : 0])) + "\n";
    o += " LAYER composition is:\n";
    // k receives the highest type present, so lower types that are absent still get a line. A
    // layer holding only type 3 prints types 1 and 2 with 0.00.
    int k = 0;
    const auto comp = layer_composition(d, m, k);
    for (int t = 1; t <= k; ++t)
      o += std::string(23, ' ') + d.atom_types[static_cast<std::size_t>(t - 1)] + ":" +
           fmt_f(comp[static_cast<std::size_t>(t - 1)], 7, 2) + "\n";
    o += blank;
    for (int a = 1; a <= d.layer_atom_count[static_cast<std::size_t>(m - 1)]; ++a) {
      const std::size_t q = Stacking_Data::at(m, a);
      o += blank;
      o += " ATOM number" + fmt_i(d.atom_number[q], 3) + " in layer" + fmt_i(m, 2) + " is '" + d.atom_name[q] + "'\n";
      o += "    x_rel        y_rel        z_rel          DW          Occ\n";
      o += " " + fmt_g(d.atom_pos[q][0], 13, 5) + fmt_g(d.atom_pos[q][1], 13, 5) + fmt_g(d.atom_pos[q][2], 13, 5) +
           fmt_g(d.atom_biso[q], 13, 5) + fmt_g(d.atom_occ[q], 13, 5) + "\n";
      const int t = d.atom_type_index[q];
      // The position line is already written at this point; an atom without a valid type only goes
      // without its scattering data, which could not be looked up.
      if (t < 1 || t > kMaxAtomTypes) continue;
      const auto& x = d.xray_coef[static_cast<std::size_t>(t - 1)];
      std::string l1, l2;
      // The nine coefficients are split over two lines, x[0] to x[4] and then x[5] to x[8]. The
      // electron branch puts the atomic number at the end of the second line.
      for (std::size_t i = 0; i < 5; ++i) l1 += fmt_g(x[i], 13, 5);
      for (std::size_t i = 5; i < 9; ++i) l2 += fmt_g(x[i], 13, 5);
      if (d.radiation_kind == 0) {
        o += " X-ray scattering factor data Ai, Bi\n" + l1 + "\n" + l2 + "\n";
      } else if (d.radiation_kind == 1) {
        o += " Neutron scattering factor data\n" + fmt_g(d.neutron_length[static_cast<std::size_t>(t - 1)], 13, 5) + "\n";
      } else {
        o += " Electron scattering factor data Ai, Bi and Z\n" + l1 + "\n" + l2 +
             fmt_i(d.atomic_number[static_cast<std::size_t>(t - 1)], 4) + "\n";
      }
    }
    o += blank;
  }
  // Each type's composition is weighted by its existence probability. With probabilities 0.75 and
  // 0.25, a first layer of two type 1 atoms and a second of two type 1 and four type 2 atoms give
  // sums 2.0 and 1.0, printed as 0.6667 and 0.3333. An explicit sequence gets no such average.
  if (!d.explicit_) {
    std::array<double, kMaxAtomTypes> avg{};
    for (int i = 1; i <= d.layer_type_count; ++i) {
      int k = 0;
      const auto comp = layer_composition(d, d.unique_layer_of[static_cast<std::size_t>(i - 1)], k);
      for (std::size_t t = 0; t < avg.size(); ++t) avg[t] += g_of(i) * comp[t];
    }
    double s = 0.0;
    // The sum covers the same types as the lines printed below, so the fractions add up to 1 apart
    // from rounding.
    for (int t = 0; t < d.n_atom_types; ++t) s += avg[static_cast<std::size_t>(t)];
    o += blank + " Average crystal composition is:\n";
    for (int t = 1; t <= d.n_atom_types; ++t)
      // All occupancies zero: the fractions are shown as 0 rather than divided by zero.
      o += std::string(23, ' ') + d.atom_types[static_cast<std::size_t>(t - 1)] + ":" +
           fmt_f(s > 0.0 ? avg[static_cast<std::size_t>(t - 1)] / s : 0.0, 7, 4) + "\n";
    o += blank;
  }
  o += blank + " STACKING\n";
  // The layer count is held as a double and must be rounded before it can be printed or bound the
  // sequence loop.
  const int nl = nint(d.l_cnt);
  // Recursive treatment is tested first and wins if both flags are set. Within an explicit job,
  // random takes precedence over semirandom.
  if (d.recursive) {
    o += " Stacking is to be treated RECURSIVELY by LAMINEX.\n";
    if (d.infinite_thickness) o += " Number of layers along the fault direction is INFINITE\n";
    else o += " There are " + fmt_i(nl, 5) + " layers along the fault direction\n";
  } else if (d.explicit_) {
    o += d.random ? " Sequencing is defined RANDOMLY by LAMINEX.\n"
                  : d.semirandom ? " Sequencing is defined SEMIRANDOMLY by LAMINEX.\n"
                                 : " Sequencing is defined EXPLICITLY by the user.\n";
    o += " Sequence for " + fmt_i(nl, 4) + " layers is:\n";
    // Without layers the loop below writes nothing, so one blank line takes the place of the
    // sequence.
    if (nl <= 0) o += " \n";
    // Rows hold 25 layers: 60 layers give rows of 25, 25 and 10. The bound kMaxSequence keeps the
    // reads inside the stored sequence even if the count printed above is larger.
    for (int p = 0; p < std::min(nl, kMaxSequence); p += 25) {
      std::string line = " ";
      for (int q = p; q < std::min({nl, p + 25, kMaxSequence}); ++q)
        line += fmt_i(d.Layer_Sequence[static_cast<std::size_t>(q)], 3);
      o += line + "\n";
    }
  }
  o += blank + blank + " TRANSITIONS\n Layer stacking probabilities and stacking vectors.\n";
  o += "   i  j |   alpha_ij      Rx_ij        Ry_ij        Rz_ij\n";
  o += "   -----|-------------------------------------------------\n";
  for (int i = 1; i <= d.layer_type_count; ++i) {
    o += "        |\n";
    for (int j = 1; j <= d.layer_type_count; ++j) {
      // The pair index is ordered: (i, j) is the step from layer i to layer j and has its own
      // probability and vector, distinct from (j, i).
      const std::size_t q = Stacking_Data::pair(i, j);
      o += " " + fmt_i(i, 3) + fmt_i(j, 3) + " | " + fmt_g(d.Transition_Probability[q], 12, 5) + " " +
           fmt_g(d.Stacking_Vector[q][0], 12, 5) + " " + fmt_g(d.Stacking_Vector[q][1], 12, 5) + " " +
           fmt_g(d.Stacking_Vector[q][2], 12, 5) + "\n";
    }
  }
  o += blank + " Anisotropic Layer stacking 'UNCERTAINTY' FACTORS.\n";
  o += "   i  j |     C11      C22      C33      C12      C13      C23\n";
  o += "   -----|-------------------------------------------------------\n";
  for (int i = 1; i <= d.layer_type_count; ++i) {
    o += "        |\n";
    for (int j = 1; j <= d.layer_type_count; ++j) {
      const auto& u = d.Uncertainty_Factors[Stacking_Data::pair(i, j)];  // C11 C22 C33 C12 C23 C13
      o += " " + fmt_i(i, 3) + fmt_i(j, 3) + " |";
      // The factors are stored with C23 before C13 but the heading has C13 first, so index 5 is
      // printed before index 4.
      for (std::size_t k : {0u, 1u, 2u, 3u, 5u, 4u}) o += " " + fmt_f(u[k], 8, 3);
      o += "\n";
    }
  }
  o += blank + blank + " CALCULATION  \n";
  // Modes 3, 4 and 0 each have their own block; with another mode only the CALCULATION heading is
  // printed.
  if (c.run_mode == 3) {
    std::string m = c.opt_method;
    m.resize(20, ' ');
    o += " LOCAL_OPTIMIZER   " + m + "\n MXFUN  " + fmt_i(c.opt_mxfun, 4) + "\n EPS  " + fmt_f(c.opt_eps, 10, 4) +
         "\n IOUT  " + fmt_i(c.opt_iout, 2) + "\n ACC  " + fmt_f(c.opt_acc, 10, 7) + "\n";
  } else if (c.run_mode == 4) {
    o += " LMA\n CORRMAX    " + fmt_i(c.lsq.corr_threshold, 4) + "\n MAXFUN     " + fmt_i(c.lsq.max_evals, 4) +
         "\n TOL     " + fmt_f(c.lsq.tolerance, 10, 4) + "\n Nprint     " + fmt_i(c.lsq.print_interval, 2) + "\n";
  } else if (c.run_mode == 0) {
    o += " SIMULATION\n";
    // Just the settings of the selected calculation are shown, and a kind other than 3, 4 or 1
    // leaves the SIMULATION line alone.
    if (c.calc_kind == 3) {
      o += " ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background Level\n";
      o += "POWDER" + fmt_f(c.th2_min_deg, 10, 4) + fmt_f(c.th2_max_deg, 10, 4) + fmt_f(c.step_deg, 10, 4) +
           "    ScaleF " + fmt_g(st.job.scale_factor, 14, 5) + "   Bckg_Level " + fmt_f(st.job.bckg_level, 10, 4) + "\n";
    } else if (c.calc_kind == 4) {
      o += " !Selected Area Diffraction Pattern:: i_plane, l_upper, loglin, brightness\n";
      o += "SADP" + fmt_i(c.i_plane, 7) + fmt_f(c.l_upper, 11, 4) + fmt_i(c.loglin, 7) + fmt_f(c.brightness, 10, 4) + "\n";
    } else if (c.calc_kind == 1) {
      // The streak settings, in the order of the STREAK line.
      o += "STREAK" + fmt_i(c.adapt_quad, 4) + fmt_i(c.h_streak, 4) + fmt_i(c.k_streak, 4) + fmt_i(c.l0_streak, 4) +
           fmt_i(c.l1_streak, 4) + fmt_f(c.dl_streak, 10, 4) + "\n";
    }
  }
  o += blank + blank;
  // Only the two modes that print optimizer or LMA settings above also show the observed data
  // file.
  if (c.run_mode == 3 || c.run_mode == 4) {
    std::string f = c.obs_file, fm = c.obs_format;
    f.resize(20, ' ');
    fm.resize(20, ' ');
    o += "  \n EXPERIMENTAL\n FILE  " + f + "\n";
    if (!c.excl_low.empty()) {
      o += " EXCLUDED_REGIONS  " + fmt_i(static_cast<long long>(c.excl_low.size()), 2) + "\n";
      // Both limits are read with the same index, so excl_high must be at least as long as
      // excl_low.
      for (std::size_t r = 0; r < c.excl_low.size(); ++r) o += fmt_f(c.excl_low[r], 10, 4) + fmt_f(c.excl_high[r], 10, 4) + "\n";
    }
    o += " FFORMAT  " + fm + "\n";
  }
  return o;
}

// Returns true only if the full text was handed to the stream. The text is built before the null
// test, so the console message of DUMP_Text appears even without a listing. The stream is not
// closed here; that stays with the caller.
bool DUMP(std::string_view file_name, std::span<const double> existence, std::FILE* listing) {
  const std::string text = DUMP_Text(file_name, existence);
  return listing != nullptr && std::fwrite(text.data(), 1, text.size(), listing) == text.size();
}

}  // namespace laminex
