// Space groups, reflection lists, Niggli reduction and cells beside a peer
// (gemmi, when the build found it), in one run on one thread: each case times
// our batch and the peer's in interleaved rounds of about 20 ms and prints the
// medians and their ratio (ours / peer), with both checksums where they must
// agree. Run from a Release build: build/bench/library_peers_bench [rounds].
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cell_bench_cells.h"
#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "library_peers_bench_peer.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_build_detail.h"

namespace {

namespace tb = tavelox::bench;
namespace tc = tavelox::cell;
namespace tr = tavelox::reflections;
namespace ts = tavelox::symmetry;

using Clock = std::chrono::steady_clock;

// Seconds per batch over one round of `calls` batches; the checksum of the
// last batch is kept.
double seconds_per_call(const std::function<double()>& run, int calls, double& checksum) {
  const auto t0 = Clock::now();
  for (int i = 0; i < calls; ++i) checksum = run();
  return std::chrono::duration<double>(Clock::now() - t0).count() / calls;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The checksum column: both when they must agree, ours alone otherwise.
enum class Check { Equal, Ours_Only };

// Cases where our result and the peer's disagree; main's exit status.
int disagreements = 0;

void disagree(const std::string& what) {
  std::fprintf(stderr, "DISAGREEMENT with the peer: %s\n", what.c_str());
  ++disagreements;
}

void measure(const char* name, int rounds, const std::function<double()>& ours, tb::PeerRun* peer, Check check) {
  double sum_ours = ours();  // warms the caches and our lazily built tables
  double sum_peer = peer != nullptr ? peer->run() : 0.0;
  const auto t0 = Clock::now();
  sum_ours = ours();
  const double once = std::chrono::duration<double>(Clock::now() - t0).count();
  const int calls = std::max(1, static_cast<int>(0.02 / std::max(once, 1e-9)));
  std::vector<double> t_ours, t_peer;
  for (int r = 0; r < rounds; ++r) {
    t_ours.push_back(seconds_per_call(ours, calls, sum_ours));
    if (peer != nullptr) t_peer.push_back(seconds_per_call([peer] { return peer->run(); }, calls, sum_peer));
  }
  const double mo = median(t_ours) * 1e6;
  std::string sums = std::to_string(static_cast<long long>(std::llround(sum_ours)));
  if (peer != nullptr && check == Check::Equal) {
    sums += sum_ours == sum_peer ? " (same)" : " / " + std::to_string(static_cast<long long>(std::llround(sum_peer)));
    if (sum_ours != sum_peer) disagree(std::string(name) + ": checksums " + sums);
  }
  if (peer != nullptr) {
    const double mp = median(t_peer) * 1e6;
    std::printf("%-34s %12.1f %12.1f %8.2f  %s\n", name, mo, mp, mo / mp, sums.c_str());
  } else {
    std::printf("%-34s %12.1f %12s %8s  %s\n", name, mo, "-", "-", sums.c_str());
  }
  std::fflush(stdout);
}

// The distinct Hall symbols of the settings table that the peer reads too
// (all of them when there is no peer).
std::vector<std::string> hall_symbols(int& skipped) {
  namespace tg = tavelox::spgtables;
  tg::Set_SpaceGroup_Table();
  std::set<std::string> seen;
  std::vector<std::string> out;
  skipped = 0;
  const bool with_peer = !tb::peer_name().empty();
  for (const auto& e : tg::SpaceGroup_Info_Table) {
    std::string h(e.Hall.trimmed());
    if (h.empty() || !seen.insert(h).second) continue;
    if (with_peer && !tb::peer_reads_hall(h)) {
      ++skipped;
      continue;
    }
    out.push_back(std::move(h));
  }
  return out;
}

struct List_Case {
  const char* name;
  const char* hall;
  tb::Cell_Params cell;
  float s_max;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string peer(tb::peer_name());
  std::printf("%-34s %12s %12s %8s  %s\n", "operation", "ours (us)",
              peer.empty() ? "peer (us)" : (peer + " (us)").c_str(), "ratio", "checksum");

  {
    int skipped = 0;
    const std::vector<std::string> halls = hall_symbols(skipped);
    ts::SpaceGroup_Type spg;
    const std::function<double()> ours = [&] {
      double orders = 0.0;
      for (const std::string& h : halls) {
        ts::Set_SpaceGroup(h, spg, "HAL");
        orders += spg.Multiplicity;
      }
      return orders;
    };
    auto p = tb::make_peer_hall_groups(halls);
    const std::string name = "Set_SpaceGroup, " + std::to_string(halls.size()) + " Hall symbols";
    measure(name.c_str(), rounds, ours, p.get(), Check::Equal);
    if (skipped > 0) std::printf("  (%d Hall symbols the peer does not read were left out)\n", skipped);
    // The same builds in full, as the first build of each entry runs (the
    // kept records are bypassed on this thread).
    ts::detail::Bypass_Built_Records = true;
    measure("  same, every build in full", rounds, ours, p.get(), Check::Equal);
    ts::detail::Bypass_Built_Records = false;
  }

  const List_Case lists[] = {{"unique hkl P212121 50/60/70, s<=0.5", "P 2ac 2ab", {50, 60, 70, 90, 90, 90}, 0.5f},
                             {"unique hkl Fm-3m 30, s<=1", "-F 4 2 3", {30, 30, 30, 90, 90, 90}, 1.0f}};
  for (const List_Case& lc : lists) {
    ts::SpaceGroup_Type spg;
    ts::Set_SpaceGroup(lc.hall, spg, "HAL");
    tc::Cell_Type cell;
    tc::Set_Unit_Cell({lc.cell[0], lc.cell[1], lc.cell[2]}, {lc.cell[3], lc.cell[4], lc.cell[5]}, cell);
    std::vector<tr::Hkl_Entry_Type> out(400000);
    const std::function<double()> ours = [&] {
      int count = 0;
      tr::Generate_Unique_Hkl_S_Range(cell, spg, true, 0.0f, lc.s_max, count, out);
      return static_cast<double>(count);
    };
    auto p = tb::make_peer_unique_list(lc.hall, lc.cell, lc.s_max);
    measure(lc.name, rounds, ours, p.get(), Check::Equal);
    // The list sorted by s (Unique_Hkl_List) beside the peer's list and a
    // std::sort of it by s.
    const std::function<double()> sorted = [&] {
      int count = 0;
      tr::Unique_Hkl_List(cell, spg, true, 0.0f, lc.s_max, "s", count, out);
      return static_cast<double>(count);
    };
    auto ps = tb::make_peer_sorted_unique_list(lc.hall, lc.cell, lc.s_max);
    measure("  same, sorted by s", rounds, sorted, ps.get(), Check::Equal);
  }

  {
    const auto cells = tb::random_cells(200);
    const std::function<double()> ours = [&] {
      double sum = 0.0;
      for (const auto& q : cells) {
        float a = q[0], b = q[1], c = q[2], al = q[3], be = q[4], ga = q[5];
        tavelox::Mat3<float> t{};
        tc::Niggli_Cell_From_Scalars(a, b, c, al, be, ga, nullptr, nullptr, &t);
        sum += static_cast<double>(a) + static_cast<double>(b) + static_cast<double>(c);
        for (const auto& row : t)
          for (const float v : row) sum += static_cast<double>(v) * 24.0;  // the peer's operators are in 24ths
      }
      return sum;
    };
    auto p = tb::make_peer_niggli(cells);
    measure("Niggli with matrix, 200 cells", rounds, ours, p.get(), Check::Ours_Only);
    // The matrices may differ where the reduced cell has more than one
    // basis; the reduced parameters may not (single precision here).
    const std::vector<tb::Cell_Params> reduced = tb::peer_niggli_parameters(cells);
    double worst_length = 0.0, worst_angle = 0.0;
    for (std::size_t i = 0; i < reduced.size(); ++i) {
      std::array<float, 6> q = cells[i];
      tc::Niggli_Cell_From_Scalars(q[0], q[1], q[2], q[3], q[4], q[5]);
      for (std::size_t k = 0; k < 3; ++k) {
        worst_length = std::max(worst_length, std::abs(static_cast<double>(q[k]) / reduced[i][k] - 1.0));
        worst_angle = std::max(worst_angle, std::abs(static_cast<double>(q[k + 3]) - reduced[i][k + 3]));
      }
    }
    if (!reduced.empty()) {
      std::printf("  reduced cells beside the peer's: lengths within %.1e (relative), angles within %.1e deg\n",
                  worst_length, worst_angle);
      if (!(worst_length <= 1e-5 && worst_angle <= 1e-2)) disagree("the Niggli-reduced parameters");
    }
  }

  {
    const auto cells = tb::random_cells(10000);
    tc::Cell_Type c;
    const std::function<double()> ours = [&] {
      double sum = 0.0;
      for (const auto& q : cells) {
        tc::Set_Unit_Cell({q[0], q[1], q[2]}, {q[3], q[4], q[5]}, c);
        sum += static_cast<double>(c.Cell_Volume) + static_cast<double>(c.Orth_Cr_cel[0][0]);
      }
      return sum;
    };
    auto p = tb::make_peer_cells(cells);
    measure("Set_Unit_Cell, 10^4 cells", rounds, ours, p.get(), Check::Ours_Only);
    const std::vector<double> volumes = tb::peer_cell_volumes(cells);
    double worst = 0.0;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
      const auto& q = cells[i];
      tc::Set_Unit_Cell({q[0], q[1], q[2]}, {q[3], q[4], q[5]}, c);
      worst = std::max(worst, std::abs(static_cast<double>(c.Cell_Volume) / volumes[i] - 1.0));
    }
    if (!volumes.empty()) {
      std::printf("  volumes beside the peer's: within %.1e (relative)\n", worst);
      if (!(worst <= 1e-5)) disagree("the cell volumes");
    }
  }
  return disagreements == 0 ? 0 : 1;
}
