// A density computed elsewhere (maximum entropy), read from a text file:
// title, sizes (3i4), three axis lines (2f6.3,2x,3f6.3: start, end, axis row),
// a comment, then the values eight a line (e10.3), file axis 1 fastest. A
// file covering part of the cell is spread over the rest by symmetry.
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "densmap/densmap.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/maps/maps.h"

namespace densmap {

namespace {

// Turns the text file into the job's full-cell density and its statistics. The header lines fix
// the grid on the crystal axes, the values are gathered in file order, place moves them to crystal
// order, and expand fills the other points when the file covers part of the cell. The steps share
// job_, whose Map_Grid holds the file's part of the grid until place has run and the full grid
// afterwards. A mask of one byte per grid point tells which points already have a value. Map_Done
// is set only after the last step.
class Mem_Reader {
 public:
  explicit Mem_Reader(Density_Map_Job_Type& job) : job_(job), name_(detail::trim(job.MEM_File)) {}

  // The unit is closed here, after read_all, so read_all may return early at any step without
  // closing it.
  void run() {
    if (tavelox::textio::open_unit(kMemUnit, name_, tavelox::textio::OpenMode::Read) != 0)
      return detail::job_error("Opening the Maximum Entropy Density File: " + name_);
    read_all();
    tavelox::textio::close_unit(kMemUnit);
  }

 private:
  // The line count goes up even when the read fails, so the message names the line that could not
  // be read. On false the error has already been reported and the caller only has to return.
  bool next(std::string& record) {
    const int status = tavelox::textio::read_record(kMemUnit, record);
    ++line_no_;
    if (status == 0) return true;
    fail(status == tavelox::textio::kIostatEnd ? "The Maximum Entropy Density File ends too early"
                                               : "Reading the Maximum Entropy Density File");
    return false;
  }
  void fail(std::string_view message) {
    detail::job_error(message);
    detail::job_where(name_, line_no_);
  }

  void read_all() {
    std::string record;
    if (!next(record)) return;  // title
    if (!next(record)) return;
    std::array<int, 3> n{};
    if (tavelox::textio::read("(3i4)", record, {&n[0], &n[1], &n[2]}) != 0)
      return fail("Wrong grid sizes in the Maximum Entropy Density File");
    // Sizes of at least 1 are needed before the casts to size_t below, where a negative one would
    // become huge.
    for (int v : n)
      if (v < 1 || v > kMaxGridAxis) return fail("Wrong grid sizes in the Maximum Entropy Density File");
    std::array<float, 3> lo{}, hi{};
    std::array<std::array<float, 3>, 3> m{};
    std::array<long long, 3> file_axis_line{};
    for (std::size_t a = 0; a < 3; ++a) {
      if (!next(record)) return;
      file_axis_line[a] = line_no_;
      if (tavelox::textio::read("(2f6.3,2x,3f6.3)", record, {&lo[a], &hi[a], &m[a][0], &m[a][1], &m[a][2]}) != 0)
        return fail("Wrong axis line in the Maximum Entropy Density File");
    }
    float sum = 0.0f;
    for (const auto& row : m)
      for (float v : row) sum += std::fabs(v);
    // Blank axis rows read as zeros and sum to 0, while a permutation matrix sums to 3. Without a
    // matrix the file axes are taken as the crystal axes in order.
    const bool has_matrix = sum > 1.5f;
    std::array<int, 3> p{0, 1, 2};
    std::array<long long, 3> axis_line = file_axis_line;  // the file line of each crystal axis
    for (std::size_t a = 0; a < 3; ++a) {
      // The position is counted from 1, hence the subtraction: the row 0 1 0 gives p = 1, the
      // second crystal axis.
      if (has_matrix) p[a] = tavelox::maths::Position_of_Max_R(m[a]) - 1;
      const auto c = static_cast<std::size_t>(p[a]);
      job_.Map_Limits[2 * c] = lo[a];
      job_.Map_Limits[2 * c + 1] = hi[a];
      job_.Map_Grid[p[a]] = has_matrix ? n[c] : n[a];
      axis_line[c] = file_axis_line[a];
    }
    Vec3<int> grid = job_.Map_Grid;
    bool partial = false;
    // One axis ending below 1 is enough to make the file a partial one.
    for (int i = 0; i < 3; ++i) partial = partial || job_.Map_Limits[static_cast<std::size_t>(2 * i + 1)] < 1.0f;
    Vec3<int> full{};
    std::int64_t points = 1;
    for (int i = 0; i < 3; ++i) {
      const float end = job_.Map_Limits[static_cast<std::size_t>(2 * i + 1)];
      int f = 1;
      if (partial) {
        // Written as a negation so that a NaN is refused as well as zero and negative ends, before
        // the division.
        if (!(end > 0.0f)) {
          // Named at the line of that axis, not at the last line read.
          line_no_ = axis_line[static_cast<std::size_t>(i)];
          return fail("Wrong axis limits in the Maximum Entropy Density File");
        }
        // The number of times the file's range fits in the cell edge: an end of 0.333 gives
        // 1/0.333 = 3.003, so 3. With 32 points on that axis the full grid has 96 and the step is
        // 1/96. An end above 1 still gives at least 1.
        f = std::max(1, tavelox::nint(1.0f / end));
        job_.Map_Limits[static_cast<std::size_t>(2 * i + 1)] = 1.0f;
      }
      // The sizes are tested again because two rows naming the same crystal axis leave another
      // axis with the value Map_Grid had before. The product is formed in 64 bits, so it is
      // checked before the int multiplication below.
      if (grid[i] < 1 || grid[i] > kMaxGridAxis || static_cast<std::int64_t>(f) * grid[i] > kMaxGridAxis)
        return fail("Wrong grid sizes in the Maximum Entropy Density File");
      full[i] = f * grid[i];
      points *= full[i];
      job_.Map_Steps[i] = 1.0f / static_cast<float>(full[i]);
    }
    if (points > kMaxGridPoints || static_cast<std::int64_t>(n[0]) * n[1] * n[2] > kMaxGridPoints)
      return fail("Wrong grid sizes in the Maximum Entropy Density File");
    const std::size_t n_file = static_cast<std::size_t>(n[0]) * static_cast<std::size_t>(n[1]) * static_cast<std::size_t>(n[2]);
    std::vector<float> values;
    std::vector<std::uint8_t> mask;
    job_.Density.clear();
    try {
      values.reserve(n_file);
    } catch (const std::bad_alloc&) {
      return detail::job_error("Allocating memory for RHOr array");
    }
    try {
      job_.Density.assign(static_cast<std::size_t>(points), 0.0f);
      mask.assign(static_cast<std::size_t>(points), 0);
    } catch (const std::bad_alloc&) {
      job_.Density.clear();
      return detail::job_error("Allocating memory for RHO array");
    }
    if (!next(record)) return job_.Density.clear();  // comment
    while (values.size() < n_file) {
      if (!next(record)) return job_.Density.clear();
      std::array<float, 8> line{};
      const int status = tavelox::textio::read("(8e10.3)", record,
                                               {&line[0], &line[1], &line[2], &line[3], &line[4], &line[5], &line[6], &line[7]});
      // The last line may hold fewer than eight values: for 20 values the lines give 8, 8 and 4,
      // and whatever follows the fourth is ignored.
      const std::size_t take = std::min<std::size_t>(8, n_file - values.size());
      // A blank field reads as zero: a line cut short would fill the map
      // with zeros where its values are missing.
      bool short_line = false;
      // Field f covers the ten columns from f * 10. It counts as missing when the record ends
      // before it or when no character other than a space lies in those columns.
      for (std::size_t f = 0; f < take && !short_line; ++f)
        short_line =
            record.size() <= f * 10 || record.find_first_not_of(' ', f * 10) >= std::min(record.size(), f * 10 + 10);
      if (status != 0 || short_line) {
        job_.Density.clear();
        return fail("Wrong density value in the Maximum Entropy Density File");
      }
      values.insert(values.end(), line.begin(), line.begin() + static_cast<std::ptrdiff_t>(take));
    }
    // This must come before Map_Grid is replaced, since place takes the extent of the file's part
    // from it.
    place(values, n, p, has_matrix, m, full, mask);
    job_.Map_Grid = full;
    if (partial) expand(full, mask);
    const tavelox::maps::Map_View view{job_.Density, full[0], full[1], full[2]};
    tavelox::maps::Calc_Rho_Statistics(view, job_.Map_Max, job_.Map_Min, job_.Map_Mean, job_.Map_Sigma);
    job_.Map_Done = true;
  }

  // The first axis runs fastest. The factors are widened before multiplying, so a large grid does
  // not overflow an int.
  static std::size_t index(const Vec3<int>& g, int i, int j, int k) {
    return static_cast<std::size_t>(i) +
           static_cast<std::size_t>(g[0]) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(g[1]) * static_cast<std::size_t>(k));
  }

  // Walks the crystal points of the file's part and looks up the file value for each, rather than
  // the reverse. A point with no matching file value keeps its zero and stays unmarked in the
  // mask.
  void place(const std::vector<float>& values, const std::array<int, 3>& n, const std::array<int, 3>& p, bool has_matrix,
             const std::array<std::array<float, 3>, 3>& m, const Vec3<int>& full, std::vector<std::uint8_t>& mask) {
    const Vec3<int> part = job_.Map_Grid;
    // Line 2 gives the sizes in crystal order (the grid takes n(p(a)) for
    // crystal axis p(a)), so file axis a runs over n(p(a)) points.
    Vec3<int> file_grid{n[0], n[1], n[2]};
    if (has_matrix)
      file_grid = {n[static_cast<std::size_t>(p[0])], n[static_cast<std::size_t>(p[1])],
                   n[static_cast<std::size_t>(p[2])]};
    for (int c3 = 0; c3 < part[2]; ++c3)
      for (int c2 = 0; c2 < part[1]; ++c2)
        for (int c1 = 0; c1 < part[0]; ++c1) {
          const std::array<int, 3> c{c1, c2, c3};
          std::array<int, 3> f{};
          for (std::size_t a = 0; a < 3; ++a) {
            if (!has_matrix) {
              f[a] = c[a];
              continue;
            }
            int sum = 0;
            // Each file index is taken from the crystal axis its row names. With rows 0 0 1, 1 0
            // 0, 0 1 0 and sizes 16, 32, 8, the file grid is 8 x 16 x 32. Crystal point (5, 2, 7)
            // then has file indices (7, 5, 2), and its value is number 7 + 8 * (5 + 16 * 2) = 303.
            for (std::size_t b = 0; b < 3; ++b)
              if (m[a][b] != 0.0f) sum += c[b];
            f[a] = sum;
          }
          bool inside = true;
          for (std::size_t a = 0; a < 3; ++a) inside = inside && f[a] >= 0 && f[a] < file_grid[a];
          // A matrix that is no permutation can name one crystal axis twice.
          const std::size_t from = inside ? index(file_grid, f[0], f[1], f[2]) : values.size();
          if (from >= values.size()) continue;
          const std::size_t target = index(full, c1, c2, c3);
          job_.Density[target] = values[from];
          mask[target] = 1;
        }
  }

  // Copies each value read from the file to the symmetry images of its point. The first value to
  // reach an empty point stays, and values from the file are not overwritten because the mask
  // already marks them.
  void expand(const Vec3<int>& full, std::vector<std::uint8_t>& mask) {
    // A snapshot, so that only points read from the file act as sources. Points filled during the
    // loop are marked in mask alone and are not expanded in turn.
    std::vector<std::uint8_t> filled = mask;
    std::vector<Vec3<float>> orbit(192);
    for (int k = 0; k < full[2]; ++k)
      for (int j = 0; j < full[1]; ++j)
        for (int i = 0; i < full[0]; ++i) {
          const std::size_t source = index(full, i, j, k);
          if (filled[source] == 0) continue;
          const Vec3<float> x{static_cast<float>(i) * job_.Map_Steps[0], static_cast<float>(j) * job_.Map_Steps[1],
                              static_cast<float>(k) * job_.Map_Steps[2]};
          int count = 0;
          tavelox::symmetry::Orbit_Of_Point(x, job_.Space_Group, count, orbit);
          // Keeps the loop below within the buffer whatever count comes back.
          count = std::clamp(count, 0, static_cast<int>(orbit.size()));
          for (int o = 1; o < count; ++o) {
            const Vec3<float>& y = orbit[static_cast<std::size_t>(o)];
            std::array<int, 3> t{};
            // Rounds to the nearest grid point and brings it into the cell: on 64 points, y =
            // -0.25 gives -16, wrapped to 48, and y = 0.999 gives 64, wrapped to 0.
            for (int a = 0; a < 3; ++a)
              t[static_cast<std::size_t>(a)] = Wrap_Index(tavelox::nint(y[a] / job_.Map_Steps[a]), full[a]);
            const std::size_t target = index(full, t[0], t[1], t[2]);
            if (mask[target] != 0) continue;
            job_.Density[target] = job_.Density[source];
            mask[target] = 1;
          }
        }
  }

  Density_Map_Job_Type& job_;
  std::string name_;
  // Number of the last line asked for, counted from 1. A bad axis limit sets it back to the line
  // of that axis before reporting.
  long long line_no_ = 0;
};

}  // namespace

// The outcome is left in the shared job: Map_Done is true only after a complete read. Limits and
// grid are written while the header is parsed, so after a failure they may already differ from
// their earlier values.
void Read_MEM_Density() {
  Density_Map_Job_Type& job = Density_Map_Job();
  job.Job_Error = false;
  job.Map_Done = false;
  Mem_Reader reader(job);
  reader.run();
}

}  // namespace densmap
