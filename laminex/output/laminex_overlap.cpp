// The atom-overlap check: close atom pairs of a layer whose occupancies add up
// to more than 1, and stacking vectors too short for the layer heights.
// In-plane distances wrap across the cell edge (the layer is periodic in a
// and b); z is not periodic inside a layer.
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "laminex/input/laminex_input.h"

namespace laminex {

// Brings a coordinate into the range from 0 up to but not including 1. Adding 1 before the second
// truncation handles negatives: -0.25 gives 0.75, and 1.25 gives 0.25. Values within 1e-5 below 1
// become 0, so rounding does not separate equal positions.
double Fractional_Part(double v) {
  const double u = v + 1.0 - std::trunc(v);
  const double t = u - std::trunc(u);
  return 1.0 - t < 1e-5 ? 0.0 : t;
}

// Reports to the console and changes no data. Atom pairs are checked first, then the heights of
// stacked layers.
void Check_Atom_Overlap() {
  using tavelox::textio::fmt_g;
  using tavelox::textio::fmt_i;
  const Stacking_Data& d = Laminex_State().data;
  Laminex_Console(" => Checking for conflicts in atomic positions . . .");
  int count = 0;
  const int n = std::min(d.layer_type_count, kMaxUniqueLayers);
  for (int m = 1; m <= n; ++m) {
    const int cm = d.layer_atom_count[static_cast<std::size_t>(m - 1)];
    if (cm <= 0) continue;
    const bool centro = d.layer_symmetry[static_cast<std::size_t>(m - 1)] == 1;
    std::vector<std::array<double, 3>> pos;
    for (int a = 1; a <= cm; ++a) {
      const auto& p = d.atom_pos[Stacking_Data::at(m, a)];
      pos.push_back({Fractional_Part(p[0]), Fractional_Part(p[1]), p[2]});
    }
    if (centro)
      for (int a = 1; a <= cm; ++a) {
        const auto& p = d.atom_pos[Stacking_Data::at(m, a)];
        // The inverted copy of atom a lands at place cm + a, which lets the pair loop recover the
        // listed atom by subtracting cm.
        pos.push_back({Fractional_Part(-p[0]), Fractional_Part(-p[1]), -p[2]});
      }
    const int total = static_cast<int>(pos.size());
    // The outer loop stops at the listed atoms, since two inverted atoms only repeat a pair
    // already tested.
    for (int k = 1; k <= cm; ++k)
      for (int l = k + 1; l <= total; ++l) {
        const auto& pk = pos[static_cast<std::size_t>(k - 1)];
        const auto& pl = pos[static_cast<std::size_t>(l - 1)];
        auto wrap = [](double dv) {
          dv = std::fabs(dv);
          // Both coordinates lie in [0, 1), so the shorter way round is the smaller of dv and 1 -
          // dv: 0.98 becomes 0.02.
          return std::min(dv, 1.0 - dv);
        };
        // Each axis is tested by itself against 0.1, in the units of the cell edges; one larger
        // separation is enough to clear the pair.
        if (wrap(pk[0] - pl[0]) * d.cell_a > 0.1 || wrap(pk[1] - pl[1]) * d.cell_b > 0.1 ||
            std::fabs(pk[2] - pl[2]) * d.cell_c > 0.1)
          continue;
        // With cm = 3, place 5 is the inverted copy of atom 2. An atom can also meet its own copy
        // at the inversion centre, where an occupancy of 0.5 passes and 1 is reported.
        const int lp = l > cm ? l - cm : l;
        const std::size_t ik = Stacking_Data::at(m, k), il = Stacking_Data::at(m, lp);
        const double s = d.atom_occ[ik] + d.atom_occ[il];
        if (s - 1.0 <= 1e-4) continue;
        Laminex_Console(" WARNING: Atom " + d.atom_name[il].substr(0, 4) + " (number " + fmt_i(d.atom_number[il], 3) +
                        ") and atom " + d.atom_name[ik].substr(0, 4) + " (number " + fmt_i(d.atom_number[ik], 3) + ")");
        Laminex_Console(std::string(10, ' ') +
                        (l > cm ? "(inverted) are too close in layer" : "are too close in layer") + " " +
                        fmt_i(m, 2));
        Laminex_Console(" Their combined occupancy is " + fmt_g(s, 12, 5));
        // The 101st conflict is still printed, then the whole check ends, including the stacking
        // test below.
        if (++count > 100) {
          Laminex_Console("  => WARNING: Number of errors exceeds " + fmt_i(100, 5));
          return;
        }
      }
  }
  for (int i = 1; i <= d.layer_type_count; ++i)
    for (int j = 1; j <= d.layer_type_count; ++j) {
      if (i == j) continue;
      const std::size_t q = Stacking_Data::pair(i, j);
      // Steps with practically no probability do not occur in the stack, so their vectors are not
      // judged.
      if (d.Transition_Probability[q] < 1e-7) continue;
      const int mi = d.unique_layer_of[static_cast<std::size_t>(i - 1)];
      const int mj = d.unique_layer_of[static_cast<std::size_t>(j - 1)];
      if (mi < 1 || mj < 1) continue;
      // The gap between the top of layer i and the bottom of layer j after the step. With Rz =
      // 1.0, top 0.9, bottom -0.15 and c = 10 it is -0.5, which is reported.
      const double g = (d.Stacking_Vector[q][2] - d.layer_z_high[static_cast<std::size_t>(mi - 1)] +
                        d.layer_z_low[static_cast<std::size_t>(mj - 1)]) * d.cell_c;
      if (g <= -0.1) Laminex_Console(" WARNING: Atoms from layer" + fmt_i(j, 3) + " extend into layer" + fmt_i(i, 3));
    }
  if (count == 0) Laminex_Console(" => No overlap of atoms has been detected");
}

}  // namespace laminex
