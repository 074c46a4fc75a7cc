// map_tool: argument reading, the raw map reader and the report. Numbers on
// the command line go through the library's number reader, the report
// through its edit descriptors.
#include "tools/map_tool/map_tool_core.h"

#include <cstdint>
#include <fstream>
#include <ios>
#include <iterator>
#include <optional>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_bytes.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "patterns/maps/maps.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"

namespace tools::map_tool {

namespace {

namespace tio = tavelox::textio;
namespace maps = tavelox::maps;

// Limits each axis, so the product of three extents is at most 2^36 and cannot overflow a 64-bit
// size before it is compared with kMaxPoints. The messages spell both limits out as digits and
// have to be changed along with them.
constexpr int kMaxExtent = 4096;
constexpr std::size_t kMaxPoints = std::size_t{1} << 28;  // 1 GiB of values

void say(const std::string& line) { tio::write_record(tio::kStdOut, line); }

// Writes the message and returns the exit status 1, so that a caller can report and stop in a
// single return statement.
int fail(const std::string& message) {
  say(" => " + message);
  return 1;
}

// Without options no peaks are searched and no surface is drawn, as peaks is 0 and both lists are
// empty. Factors of sigma are kept apart from absolute levels because the mean and sigma are not
// known until the map has been read.
struct Options {
  std::string file;
  int n[3] = {0, 0, 0};
  std::string group = "P 1";
  float cell[6] = {10, 10, 10, 90, 90, 90};
  int peaks = 0;
  bool magnitude = false;
  std::vector<float> levels;
  std::vector<float> sigma_factors;
  bool triangles = false;
};

// The options, or the message of the first bad one.
std::optional<std::string> parse(std::span<const std::string> args, Options& o) {
  // An empty result means success here and in read_map; a text is the error to report.
  if (args.size() < 4) return "usage: map_tool MAP NX NY NZ [--group SYMBOL] [--cell A B C AL BE GA] "
                               "[--peaks N] [--abs] [--level L]... [--sigma F]... [--triangles]";
  o.file = args[0];
  for (int a = 0; a < 3; ++a) {
    const auto v = tio::parse_int(args[static_cast<std::size_t>(1 + a)]);
    if (!v || *v < 1 || *v > kMaxExtent)
      return "grid size " + args[static_cast<std::size_t>(1 + a)] + " is not an integer in 1..4096";
    o.n[a] = *v;
  }
  // i stands on the option name while its values are read, and each branch then moves it past the
  // values it used. A new option with values must do the same, or they would be taken for option
  // names.
  for (std::size_t i = 4; i < args.size(); ++i) {
    const std::string& key = args[i];
    // Looks k places past the option name and gives nothing beyond the end of the list. The text
    // is not checked for a leading dash, so a negative number such as --level -0.5 can be given.
    auto value = [&](std::size_t k) -> std::optional<std::string> {
      if (i + k >= args.size()) return std::nullopt;
      return args[i + k];
    };
    auto real = [&](std::size_t k) -> std::optional<float> {
      const auto t = value(k);
      return t ? tio::parse_float(*t) : std::nullopt;
    };
    if (key == "--group") {
      const auto t = value(1);
      // The symbol is a single argument, so one with blanks, like the default P 1, has to be
      // quoted in the shell.
      if (!t) return "--group needs a space-group symbol";
      o.group = *t;
      i += 1;
    } else if (key == "--cell") {
      for (std::size_t k = 1; k <= 6; ++k) {
        const auto v = real(k);
        if (!v) return "--cell needs six numbers";
        o.cell[k - 1] = *v;
      }
      i += 6;
    } else if (key == "--peaks") {
      const auto t = value(1);
      const auto v = t ? tio::parse_int(*t) : std::nullopt;
      // The upper limit also bounds memory, since the peak table is allocated for the number asked
      // for and not for the number found.
      if (!v || *v < 1 || *v > 100000) return "--peaks needs a count in 1..100000";
      o.peaks = *v;
      i += 1;
    } else if (key == "--level" || key == "--sigma") {
      const auto v = real(1);
      if (!v) return key + " needs a number";
      (key == "--level" ? o.levels : o.sigma_factors).push_back(*v);
      i += 1;
    } else if (key == "--abs") {
      o.magnitude = true;
    } else if (key == "--triangles") {
      o.triangles = true;
    } else {
      return "unknown argument " + key;
    }
  }
  return std::nullopt;
}

// The map values, or the message naming the file.
std::optional<std::string> read_map(const Options& o, std::vector<float>& values) {
  const std::size_t n = static_cast<std::size_t>(o.n[0]) * static_cast<std::size_t>(o.n[1]) *
                        static_cast<std::size_t>(o.n[2]);
  // Checked before the file is opened, so an oversized grid is refused without reading or
  // allocating anything.
  if (n > kMaxPoints) return "map " + o.file + ": more than 268435456 points";
  std::ifstream in(o.file, std::ios::binary);
  if (!in) return "map " + o.file + " cannot be opened";
  std::vector<std::uint8_t> bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // A folder opens but its first read fails, and the stream buffer throws.
    return "map " + o.file + " cannot be read";
  }
  // The file must be exactly the bare values, four bytes each: a grid of 64 x 64 x 64 has 262144
  // points and needs 1048576 bytes. The loop below can then read n values without a check of its
  // own.
  if (bytes.size() != 4 * n)
    return "map " + o.file + " holds " + std::to_string(bytes.size()) + " bytes, not the " + std::to_string(4 * n) +
           " of " + std::to_string(n) + " 32-bit reals";
  tavelox::Byte_Reader r(bytes);
  values.resize(n);
  for (float& v : values) v = r.f32();
  return std::nullopt;
}

}  // namespace

int Run_Map_Tool(std::span<const std::string> args) {
  Options o;
  if (const auto err = parse(args, o)) return fail(*err);
  std::vector<float> values;
  if (const auto err = read_map(o, values)) return fail(*err);
  const maps::Map_View rho{values, o.n[0], o.n[1], o.n[2]};

  say(" Map: " + o.file + "  grid " + tio::fmt_i(o.n[0], 0) + " x " + tio::fmt_i(o.n[1], 0) + " x " +
      tio::fmt_i(o.n[2], 0));
  float vmax = 0, vmin = 0, mean = 0, sigma = 0;
  // The statistics are needed even if only surfaces are wanted, because the --sigma levels are
  // built from mean and sigma further down.
  maps::Calc_Rho_Statistics(rho, vmax, vmin, mean, sigma);
  if (maps::Maps_Error) return fail(std::string(maps::Maps_Error_Text.trimmed()));
  say(" Density Max: " + tio::fmt_f(vmax, 14, 5));
  say(" Density Min: " + tio::fmt_f(vmin, 14, 5));
  say(" Average Den: " + tio::fmt_f(mean, 14, 5));
  say("   Sigma Den: " + tio::fmt_f(sigma, 14, 5));

  if (o.peaks > 0) {
    tavelox::symmetry::SpaceGroup_Type spg;
    // The error state is global, so it is cleared first; what is tested below then comes from this
    // symbol. A group without any operator is refused too, even if no error was raised.
    tavelox::symmetry::Clear_Error_Symmetry();
    tavelox::symmetry::Set_SpaceGroup(o.group, spg);
    if (tavelox::symmetry::Symmetry_Error || spg.Multiplicity < 1)
      return fail("space group " + o.group + ": " + std::string(tavelox::symmetry::Symmetry_Error_Text.trimmed()));
    tavelox::cell::Cell_Type cel;
    tavelox::cell::Set_Unit_Cell({o.cell[0], o.cell[1], o.cell[2]}, {o.cell[3], o.cell[4], o.cell[5]}, cel);
    if (tavelox::cell::Cell_Error) return fail("cell: " + std::string(tavelox::cell::Cell_Error_Text.trimmed()));
    // Goes in as the number of peaks asked for and is used afterwards as the number found, which
    // limits the printing loop. o.peaks keeps the request for the report line.
    int npeaks = o.peaks;
    tavelox::Matrix<float> peaks(4, static_cast<std::size_t>(o.peaks));
    maps::Search_Map_Peaks(rho, spg, cel, npeaks, peaks, o.magnitude);
    say(" Peaks found: " + tio::fmt_i(npeaks, 0) + " of " + tio::fmt_i(o.peaks, 0) + " in " + o.group);
    for (int p = 0; p < npeaks; ++p) {
      const auto c = static_cast<std::size_t>(p);
      say(" Peak" + tio::fmt_i(p + 1, 6) + tio::fmt_f(peaks(0, c), 10, 5) + tio::fmt_f(peaks(1, c), 10, 5) +
          tio::fmt_f(peaks(2, c), 10, 5) + tio::fmt_f(peaks(3, c), 14, 5));
    }
  }

  std::vector<float> levels = o.levels;
  // A factor is turned into a density: with mean 0.1 and sigma 0.2, --sigma 3 gives 0.1 + 3 * 0.2
  // = 0.7. These levels follow the absolute ones, whatever the order on the command line.
  for (const float f : o.sigma_factors) levels.push_back(mean + f * sigma);
  if (!levels.empty()) {
    std::vector<int> counts(levels.size());
    tavelox::Matrix<float> vertices(4, static_cast<std::size_t>(maps::kMaps_Max_Points));
    maps::Calc_Isosurface(rho, static_cast<int>(levels.size()), levels, o.triangles ? "TR" : "TT", counts, vertices);
    long long total = 0;
    for (std::size_t l = 0; l < levels.size(); ++l) {
      say(" Level" + tio::fmt_i(static_cast<long long>(l + 1), 4) + tio::fmt_f(levels[l], 14, 5) +
          "  vertices: " + tio::fmt_i(counts[l], 0));
      total += counts[l];
    }
    // The levels share one vertex list, so their counts are added up. A total that reaches the
    // capacity is reported as full, since the counts alone do not tell an exact fit from a list
    // that was cut off.
    if (total >= maps::kMaps_Max_Points)
      say(" => The vertex list is full: surfaces beyond 150000 vertices are left out");
  }
  return 0;
}

}  // namespace tools::map_tool
