// The peer of the library benchmark beside the peers: gemmi's header-only C++
// when the build found it (library_peers_bench_gemmi.cpp), none otherwise
// (library_peers_bench_no_peer.cpp). Each run works through one whole batch
// and returns a checksum, so that no part of the work can be dropped.
#ifndef TAVELOX_BENCH_LIBRARY_PEERS_BENCH_PEER_H
#define TAVELOX_BENCH_LIBRARY_PEERS_BENCH_PEER_H

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelox::bench {

// Cell parameters: a, b, c (angstrom), alpha, beta, gamma (degrees).
using Cell_Params = std::array<float, 6>;

// One batch of work, prepared once outside the timing.
class PeerRun {
 public:
  virtual ~PeerRun() = default;
  virtual double run() = 0;
};

// The peer's name and version, empty when there is none.
std::string_view peer_name();

// Whether the peer reads this Hall symbol (the untimed selection of symbols
// that both sides read); false when there is no peer.
bool peer_reads_hall(const std::string& hall);

// The whole operator set of each Hall symbol; the checksum is the sum of the
// group orders.
std::unique_ptr<PeerRun> make_peer_hall_groups(std::span<const std::string> halls);

// The unique reflections (one per class of the Laue class, absences left out)
// of the group with this Hall symbol and cell down to d = 1 / (2 s_max); the
// checksum is their number.
std::unique_ptr<PeerRun> make_peer_unique_list(const std::string& hall, const Cell_Params& cell, float s_max);

// The same list sorted by increasing s (std::sort, the key computed once per
// reflection); the checksum is their number.
std::unique_ptr<PeerRun> make_peer_sorted_unique_list(const std::string& hall, const Cell_Params& cell, float s_max);

// The Niggli reduction of each cell with its change-of-basis matrix; the
// checksum sums the reduced lengths and the matrices' entries.
std::unique_ptr<PeerRun> make_peer_niggli(std::span<const Cell_Params> cells);

// The cell record of each parameter set; the checksum sums the volumes.
std::unique_ptr<PeerRun> make_peer_cells(std::span<const Cell_Params> cells);

// Untimed values to check ours against, empty when there is no peer: the
// Niggli-reduced parameters of each cell, and each cell's volume.
std::vector<Cell_Params> peer_niggli_parameters(std::span<const Cell_Params> cells);
std::vector<double> peer_cell_volumes(std::span<const Cell_Params> cells);

}  // namespace tavelox::bench

#endif
