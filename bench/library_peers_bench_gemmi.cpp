// The benchmark peer from gemmi (Debian gemmi-dev, header-only C++): operator
// sets from Hall symbols, unique reflection lists, the Niggli reduction with
// its change of basis (the Gruber vector) and the unit-cell record, all in
// double precision as gemmi computes them.
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include <gemmi/cellred.hpp>
#include <gemmi/reciproc.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>
#include <gemmi/version.hpp>

#include "library_peers_bench_peer.h"

namespace tavelox::bench {

namespace {

gemmi::UnitCell unit_cell(const Cell_Params& p) { return gemmi::UnitCell(p[0], p[1], p[2], p[3], p[4], p[5]); }

// Copies the symbols, so the object does not depend on the caller's span staying alive.
class HallGroups final : public PeerRun {
 public:
  explicit HallGroups(std::span<const std::string> halls) : halls_(halls.begin(), halls.end()) {}
  double run() override {
    double orders = 0.0;
    // The order counts the centring translations too. The sum must equal our summed
    // multiplicities, because the caller compares the two checksums exactly.
    for (const std::string& h : halls_) orders += gemmi::symops_from_hall(h.c_str()).order();
    return orders;
  }

 private:
  std::vector<std::string> halls_;
};

// Times the generation of the list. Only its length is returned, so the comparison with ours
// covers the number of reflections, not their indices.
class UniqueList final : public PeerRun {
 public:
  UniqueList(const gemmi::SpaceGroup* sg, const Cell_Params& p, double d_min)
      : sg_(sg), cell_(unit_cell(p)), d_min_(d_min) {}
  double run() override { return static_cast<double>(gemmi::make_miller_vector(cell_, sg_, d_min_).size()); }

 private:
  // Points into gemmi's own static table and is not owned. The factories return before
  // construction when it would be null.
  const gemmi::SpaceGroup* sg_;
  gemmi::UnitCell cell_;
  double d_min_;
};

// The same list sorted by increasing s with std::sort (the key computed once
// per reflection, as ours).
class SortedUniqueList final : public PeerRun {
 public:
  SortedUniqueList(const gemmi::SpaceGroup* sg, const Cell_Params& p, double d_min)
      : sg_(sg), cell_(unit_cell(p)), d_min_(d_min) {}
  double run() override {
    const std::vector<gemmi::Miller> list = gemmi::make_miller_vector(cell_, sg_, d_min_);
    // The buffer is a member, so its capacity carries over and later batches do not allocate it
    // again.
    keyed_.resize(list.size());
    // The key is s = 1/(2d), half the root of 1/d²: for d = 2, 1/d² is 0.25 and s is 0.25.
    for (std::size_t i = 0; i < list.size(); ++i)
      keyed_[i] = {static_cast<float>(0.5 * std::sqrt(cell_.calculate_1_d2(list[i]))), list[i]};
    // Compares s alone, so reflections with equal s come out in no particular order. The returned
    // count does not depend on it.
    std::sort(keyed_.begin(), keyed_.end(), [](const Keyed& a, const Keyed& b) { return a.first < b.first; });
    return static_cast<double>(keyed_.size());
  }

 private:
  using Keyed = std::pair<float, gemmi::Miller>;
  const gemmi::SpaceGroup* sg_;
  gemmi::UnitCell cell_;
  double d_min_;
  std::vector<Keyed> keyed_;
};

class Niggli final : public PeerRun {
 public:
  explicit Niggli(std::span<const Cell_Params> cells) : cells_(cells.begin(), cells.end()) {}
  // From the parameters to the reduced parameters and the matrix, as ours.
  double run() override {
    double sum = 0.0;
    for (const Cell_Params& p : cells_) {
      const gemmi::UnitCell u = unit_cell(p);
      // The last argument asks for the change of basis to be tracked; without it the pointer read
      // below would be null.
      gemmi::GruberVector g(u, 'P', true);
      // The tolerance of the reduction, relative to the cell's size.
      g.niggli_reduce(1.0e-5 * std::cbrt(u.volume));
      const std::array<double, 6> r = g.cell_parameters();
      sum += r[0] + r[1] + r[2];
      // The matrix elements are integers in 24ths, so an identity adds 72. The caller scales our
      // matrix by 24 to match.
      for (const auto& row : g.change_of_basis->rot)
        for (const int v : row) sum += v;
    }
    return sum;
  }

 private:
  std::vector<Cell_Params> cells_;
};

// Builds one cell record per parameter set. Adding the volume and a matrix element to the sum
// makes each result count.
class Cells final : public PeerRun {
 public:
  explicit Cells(std::span<const Cell_Params> cells) : cells_(cells.begin(), cells.end()) {}
  double run() override {
    double sum = 0.0;
    for (const Cell_Params& p : cells_) {
      const gemmi::UnitCell u = unit_cell(p);
      sum += u.volume + u.frac.mat[0][0];
    }
    return sum;
  }

 private:
  std::vector<Cell_Params> cells_;
};

}  // namespace

// The name is a string literal, so the view stays valid. Being non-empty, it also tells the caller
// that a peer is present and that Hall symbols must be filtered.
std::string_view peer_name() { return "gemmi " GEMMI_VERSION; }

// gemmi throws on a symbol it cannot parse. Turning that into false lets the caller skip and count
// the symbol instead of stopping.
bool peer_reads_hall(const std::string& hall) {
  try {
    return gemmi::symops_from_hall(hall.c_str()).order() > 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Each symbol should have passed peer_reads_hall, since run() does not catch the parser's
// exception.
std::unique_ptr<PeerRun> make_peer_hall_groups(std::span<const std::string> halls) {
  return std::make_unique<HallGroups>(halls);
}

std::unique_ptr<PeerRun> make_peer_unique_list(const std::string& hall, const Cell_Params& cell, float s_max) {
  // The group is looked up by its operators, not its symbol. A setting that gemmi does not
  // tabulate gives null, and the caller then times our side alone.
  const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_ops(gemmi::symops_from_hall(hall.c_str()));
  if (sg == nullptr) return nullptr;
  // The same relative margin on the outer limit as our generators allow for
  // the rounding of s.
  const double d_min = 1.0 / (2.0 * static_cast<double>(s_max) * (1.0 + 2.0e-6));
  return std::make_unique<UniqueList>(sg, cell, d_min);
}

std::unique_ptr<PeerRun> make_peer_sorted_unique_list(const std::string& hall, const Cell_Params& cell, float s_max) {
  const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_ops(gemmi::symops_from_hall(hall.c_str()));
  if (sg == nullptr) return nullptr;
  // Must match the limit of the unsorted list, or the counts could differ at the edge. For s_max =
  // 1, d_min is 1 / 2.000004, about 0.499999, just below the exact 0.5.
  const double d_min = 1.0 / (2.0 * static_cast<double>(s_max) * (1.0 + 2.0e-6));
  return std::make_unique<SortedUniqueList>(sg, cell, d_min);
}

std::unique_ptr<PeerRun> make_peer_niggli(std::span<const Cell_Params> cells) {
  return std::make_unique<Niggli>(cells);
}

std::unique_ptr<PeerRun> make_peer_cells(std::span<const Cell_Params> cells) { return std::make_unique<Cells>(cells); }

// Untimed companion of the Niggli case: result i belongs to input cell i, which the caller relies
// on when comparing parameters one by one.
std::vector<Cell_Params> peer_niggli_parameters(std::span<const Cell_Params> cells) {
  std::vector<Cell_Params> out;
  for (const Cell_Params& p : cells) {
    const gemmi::UnitCell u = unit_cell(p);
    // No change of basis is requested here because only the parameters are read.
    gemmi::GruberVector g(u, 'P', false);
    // Uses the same relative tolerance as the timed reduction, so both treat near-equal lengths
    // alike. A volume of 125000 has cube root 50 and gives 5e-4.
    g.niggli_reduce(1.0e-5 * std::cbrt(u.volume));
    const std::array<double, 6> r = g.cell_parameters();
    Cell_Params q{};
    for (std::size_t k = 0; k < 6; ++k) q[k] = static_cast<float>(r[k]);
    out.push_back(q);
  }
  return out;
}

// Volumes stay in double precision and in input order. The caller divides our single-precision
// volume by the entry of the same index.
std::vector<double> peer_cell_volumes(std::span<const Cell_Params> cells) {
  std::vector<double> out;
  for (const Cell_Params& p : cells) out.push_back(unit_cell(p).volume);
  return out;
}

}  // namespace tavelox::bench
