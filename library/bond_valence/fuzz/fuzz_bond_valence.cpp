// libFuzzer entry of the bond-valence sums: the input is written as a tvl
// file of its own and read as a structure; its lines "BVPAIR cation anion d0
// [B0]" are the user's pair parameters, and a first byte that is odd asks
// for the soft parameters and radii. The species are set from the atoms, the
// pair tables made, the distances to 3.2 A listed, and the sums written to a
// listing with the global instability indices and the optimiser's
// discrepancy cost, as the refinement program's structure files and the
// optimisation program do. Any crash, leak, write past an array or
// undefined behaviour is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "crystal/geometry.h"
#include "foundations/textio_units.h"
#include "structure_io/structure_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace bv = tavelox::bond_valence;
  namespace sio = tavelox::structure_io;
  namespace geo = tavelox::geometry;
  namespace tx = tavelox::textio;
  constexpr std::size_t kMaxInput = 1 << 13;
  constexpr int kListing = 71;
  const std::string text(reinterpret_cast<const char*>(data), size < kMaxInput ? size : kMaxInput);
  static const std::string file =
      std::filesystem::temp_directory_path().string() + "/fuzz_bv_" + std::to_string(getpid()) + ".tvl";
  { std::ofstream(file, std::ios::binary) << text; }
  sio::Reset_Structure_IO();
  geo::Reset_Geometry();
  bv::Reset_Bond_Valence();
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atoms;
  sio::File_Lines_Type lines;
  sio::Read_Structure_File(file, cell, spg, atoms, "TVL", std::nullopt, nullptr, &lines);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  // A few dozen atoms keep one input's distance search short.
  if (sio::FileFormats_Error || atoms.Num_Atoms <= 0 || atoms.Num_Atoms > 40) return 0;
  std::vector<std::string> pairs;
  for (const std::string& l : lines.Line)
    if (l.rfind("BVPAIR ", 0) == 0) pairs.push_back(l.substr(7));
  const int n_pairs = static_cast<int>(pairs.size());
  const bool soft = size > 0 && (data[0] & 1) != 0;

  bv::BV_Atom_Config_Type conf;
  bv::Init_Atom_Conf_List(atoms, conf);
  for (std::size_t i = 0; i < conf.Atom.size() && i < atoms.Atom.size(); ++i) conf.Atom[i] = atoms.Atom[i];
  if (!bv::BVS_Error) bv::Species_On_Conf_List(conf, spg.Multiplicity, 20.0f, soft, soft);
  if (!bv::BVS_Error) bv::Set_BV_Table(conf, n_pairs, pairs, soft);
  if (!bv::BVS_Error) {
    geo::List_Distances_Angles_Sigma(3.2f, 0.0f, cell, spg, atoms);
    if (!geo::Geometry_Error) {
      // The sums' summary file goes beside the input, in the temporary
      // folder, and is taken away with it.
      const std::string code = file.substr(0, file.size() - 4);
      tx::open_unit_capture(kListing);
      bv::Calc_BVS(conf, kListing, n_pairs, pairs, code);
      tx::close_unit(kListing);
      std::filesystem::remove(code + "_sum.bvs", ec);
      bv::Clear_Error_BVS();
      double cost = 0.0;
      bv::BVS_Discrepancy_Cost(conf, cost);
    }
  }
  bv::Deallocate_Atom_Conf_List(conf);
  return 0;
}
