// No benchmark peer (gemmi was not found): only our own times are printed.
#include "library_peers_bench_peer.h"

namespace tavelox::bench {

// The empty name, like the null runs and empty vectors below, stands for "no peer", so a caller
// has to test a returned run for null before calling run() on it.
std::string_view peer_name() { return {}; }

// False for every symbol, so no Hall symbol counts as read by both sides.
bool peer_reads_hall(const std::string&) { return false; }

std::unique_ptr<PeerRun> make_peer_hall_groups(std::span<const std::string>) { return nullptr; }

std::unique_ptr<PeerRun> make_peer_unique_list(const std::string&, const Cell_Params&, float) { return nullptr; }

std::unique_ptr<PeerRun> make_peer_sorted_unique_list(const std::string&, const Cell_Params&, float) { return nullptr; }

std::unique_ptr<PeerRun> make_peer_niggli(std::span<const Cell_Params>) { return nullptr; }

std::unique_ptr<PeerRun> make_peer_cells(std::span<const Cell_Params>) { return nullptr; }

// The result is empty however many cells are passed, so it must not be indexed in step with the
// input.
std::vector<Cell_Params> peer_niggli_parameters(std::span<const Cell_Params>) { return {}; }

std::vector<double> peer_cell_volumes(std::span<const Cell_Params>) { return {}; }

}  // namespace tavelox::bench
