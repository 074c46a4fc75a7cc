// Grid and model writers. Binary files are little-endian byte for byte as the
// viewers read them; they are composed in one buffer of kBlockBytes, points
// and values computed on the fly, so a grid of 256^3 points takes a few
// hundred write calls and no allocation per point. Every file is written under
// a temporary name, every write checked, and renamed onto its name only when
// complete. Errors: Export_Error / Export_Error_Text, cleared on entry.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_sites.h"
#include "structure_io/structure_io_export.h"

namespace tavelox::structure_io {

namespace {

// 2^18 = 262144 bytes, a multiple of 4 and of 8, so a full buffer of floats or doubles divides
// into whole values. No single request to the buffer may be larger than this.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;
// Held as long long so that extents and byte totals are compared in 64 bits, before anything is
// narrowed to a 4-byte field.
constexpr long long kInt32Max = std::numeric_limits<std::int32_t>::max();

template <typename... Parts>
void fail(const Parts&... parts) {
  core_detail::Error_Text_Builder b;
  (b.add(parts), ...);
  // The view points into the builder, so it is used up by set_error before the builder goes out of
  // scope. The cut only shortens the view.
  std::string_view text = b.view();
  if (text.size() > kExportErrorLength) text = text.substr(0, kExportErrorLength);
  set_error(Export_Error, Export_Error_Text, text);
}

// Trailing blanks go first, so a blank-padded name such as "map   " gives "map.vts" and not "map
// .vts".
std::string file_name(std::string_view base, std::string_view ext) {
  return std::string(textio::trim_right(base)) + std::string(ext);
}

// A binary file written through one block buffer to a temporary name; commit
// renames it onto its name. Any failed write makes ok() false for good, and
// the destructor of an uncommitted file removes the temporary.
class Binary_File {
 public:
  explicit Binary_File(std::string name) : name_(std::move(name)) {
    file_ = platform::os::create_temporary_beside(name_, temp_);
    // The buffer exists only when the file opened. Nothing may be written to an object whose
    // opened() is false, because reserve would then hand out space in an empty vector.
    if (file_ != nullptr) buf_.resize(kBlockBytes);
  }
  ~Binary_File() {
    if (file_ != nullptr) std::fclose(file_);
    if (!committed_) {
      // The error_code form is used so that a failed removal is ignored instead of throwing from a
      // destructor. Closing comes first, so the name is no longer in use when it is removed.
      std::error_code ec;
      std::filesystem::remove(temp_, ec);
    }
  }
  // A copy would close the same stream twice and remove a temporary that the other object still
  // needs.
  Binary_File(const Binary_File&) = delete;
  Binary_File& operator=(const Binary_File&) = delete;

  bool opened() const noexcept { return file_ != nullptr; }
  bool ok() const noexcept { return file_ != nullptr && ok_; }
  const std::string& name() const noexcept { return name_; }

  // Room for n more bytes (n <= kBlockBytes), flushing the buffer first.
  std::uint8_t* reserve(std::size_t n) {
    // Since flush sets used_ back to 0, the returned space then starts at the front of the buffer.
    // The pointer holds only until the next reserve, which may write the block out and reuse it,
    // and the caller must fill all n bytes because they are counted as used at once.
    if (used_ + n > buf_.size()) flush();
    std::uint8_t* p = buf_.data() + used_;
    used_ += n;
    return p;
  }
  void bytes(std::string_view s) {
    for (char c : s) *reserve(1) = static_cast<std::uint8_t>(c);
  }
  void i32(std::int32_t v) { put(v); }
  void f32(float v) { put(v); }
  void f64(double v) { put(v); }

  template <typename T>
  void put(T v) {
    std::uint8_t* p = reserve(sizeof(T));
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, &v, sizeof(T));
    } else {
      using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
      const U u = std::bit_cast<U>(v);
      for (std::size_t k = 0; k < sizeof(T); ++k) p[k] = static_cast<std::uint8_t>((u >> (8 * k)) & 0xFFu);
    }
  }

  void flush() {
    // After a failure the block is dropped but used_ is still reset, so writers can go on
    // composing without testing each call. The failure is remembered in ok_ and comes out at
    // commit.
    if (used_ > 0 && ok()) {
      if (std::fwrite(buf_.data(), 1, used_, file_) != used_) ok_ = false;
    }
    used_ = 0;
  }

  // Flushes, closes and renames; false (the temporary removed) on any failure.
  bool commit() {
    flush();
    if (file_ == nullptr) return false;
    // fwrite may only have filled the C library's own buffer, so a full disk can first show at
    // fflush or fclose. Both results count before the rename is tried.
    if (std::fflush(file_) != 0) ok_ = false;
    if (std::fclose(file_) != 0) ok_ = false;
    // Cleared even when closing failed, so the destructor does not close the stream again. On the
    // early returns below committed_ stays false, which is what makes the destructor remove the
    // temporary.
    file_ = nullptr;
    if (!ok_) return false;
    if (!platform::os::replace_file(temp_, name_)) return false;
    committed_ = true;
    return true;
  }

 private:
  std::string name_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  std::vector<std::uint8_t> buf_;
  std::size_t used_ = 0;
  bool ok_ = true;
  bool committed_ = false;
};

bool open_or_fail(const Binary_File& f) {
  if (f.opened()) return true;
  fail("Error opening the file: ", f.name());
  return false;
}

void finish(Binary_File& f) {
  if (!f.commit()) fail("Error writing the file: ", f.name());
}

// Writes values with i fastest, then j, then k, whatever the strides. Both callers skip it for a
// grid of no points, where data may be null and no element address may be formed.
template <typename T>
void write_values(Binary_File& f, const Grid_View<T>& g) {
  const long long nx = g.extent[0];
  for (long long k = 0; k < g.extent[2]; ++k)
    for (long long j = 0; j < g.extent[1]; ++j) {
      // Only the first stride matters here: a section of a larger array still has contiguous rows,
      // and at() finds the start of each one through the other two strides.
      if (g.stride[0] == 1) {
        // A contiguous row: copied in pieces of the buffer.
        const T* row = &g.at(0, j, k);
        long long i = 0;
        while (i < nx) {
          // Keeps each request within the buffer. A row of 100000 floats goes out as 65536 and
          // then 34464 values; for doubles the largest piece is 32768.
          const long long piece = std::min<long long>(nx - i, static_cast<long long>(kBlockBytes / sizeof(T)));
          if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(f.reserve(static_cast<std::size_t>(piece) * sizeof(T)), row + i,
                        static_cast<std::size_t>(piece) * sizeof(T));
          } else {
            for (long long q = 0; q < piece; ++q) f.put(row[i + q]);
          }
          i += piece;
        }
      } else {
        for (long long i = 0; i < nx; ++i) f.put(g.at(i, j, k));
      }
    }
}

// The number of points of a grid whose counts and byte lengths fit the
// file's 4-byte fields (header_bytes + bytes_per_point * N at most 2^31 - 1),
// or -1 with the message set.
template <typename T>
long long checked_points(const Grid_View<T>& g, long long header_bytes, long long bytes_per_point,
                         std::string_view routine) {
  // Each extent is tested by itself because a zero elsewhere hides it in the product: 3000000000 x
  // 0 x 5 has no points, yet its first extent could not be stored in 4 bytes.
  for (long long e : g.extent)
    if (e > kInt32Max) {
      fail("Error in ", routine, ": an extent of ", e, " points does not fit the file's 4-byte fields");
      return -1;
    }
  const long long n = g.size();
  // A negative n is size() reporting overflow. Dividing the limit avoids a product that could
  // itself overflow: with a 4-byte header and 12 bytes a point, (2147483647 - 4) / 12 allows
  // 178956970 points.
  if (n < 0 || n > (kInt32Max - header_bytes) / bytes_per_point) {
    fail("Error in ", routine, ": ", std::max(g.extent[0], 0LL), " x ", std::max(g.extent[1], 0LL), " x ",
         std::max(g.extent[2], 0LL), " points do not fit the file's 4-byte counts");
    return -1;
  }
  // Null data with points is how Grid_View::contiguous marks a span that was too short. An empty
  // grid passes with n = 0, and its file is written without values.
  if (n > 0 && g.data == nullptr) {
    fail("Error in ", routine, ": the grid's array holds fewer values than its ", g.extent[0], " x ", g.extent[1],
         " x ", g.extent[2], " points");
    return -1;
  }
  return n;
}

// Shared body of the sp and dp writers; T sets the width of the values and the size limit,
// 536870911 points for floats and 268435455 for doubles. All checks on the grid come before the
// file is opened, so a refused grid creates no temporary.
template <typename T>
void write_stream(const Grid_View<T>& Rho, const Cell_Type& Cell, std::string_view Title, std::string_view Filename,
                  std::string_view Kind, std::string_view routine) {
  Clear_Error_Export();
  const bool p = textio::equal_padded(Kind, "P") || textio::equal_padded(Kind, "p");
  const long long n = checked_points(Rho, 0, static_cast<long long>(sizeof(T)), routine);
  if (n < 0) return;
  // Negative extents are stored as 0, in agreement with size(), which counts them as 0 in n.
  const std::array<long long, 3> ext{std::max(0LL, Rho.extent[0]), std::max(0LL, Rho.extent[1]),
                                     std::max(0LL, Rho.extent[2])};
  Binary_File f(file_name(Filename, p ? ".pgrid" : ".ggrid"));
  if (!open_or_fail(f)) return;
  f.i32(3);
  for (int k = 0; k < 3; ++k) f.i32(0);
  // Title and newline always take 80 bytes, a long title being cut and a short one filled with
  // blanks, so that every later field keeps its offset: 16 bytes come before the title and the
  // next integer is at byte 96.
  f.bytes(textio::padded(Title.substr(0, std::min<std::size_t>(79, Title.size())), 79));
  f.bytes("\n");
  f.i32(p ? 1 : 0);
  f.i32(0);
  f.i32(1);
  f.i32(3);
  for (long long e : ext) f.i32(static_cast<std::int32_t>(e));
  f.i32(static_cast<std::int32_t>(n));
  for (float v : Cell.Cell_Lengths) f.f32(v);
  for (float v : Cell.Cell_Angles) f.f32(v);
  if (n > 0) write_values(f, Rho);
  finish(f);
}

}  // namespace

// Point coordinates and values form two appended blocks, written one after the other. The XML that
// announces them comes first, which works without holding any data because both block lengths
// follow from n alone.
void Write_Grid_VTS(const Grid_View<float>& Rho, const Cell_Type& Cell, float x1, float x2, float y1, float y2,
                    float z1, float z2, std::string_view Filename) {
  Clear_Error_Export();
  const long long nx = std::max(0LL, Rho.extent[0]);
  const long long ny = std::max(0LL, Rho.extent[1]);
  const long long nz = std::max(0LL, Rho.extent[2]);
  // 12 bytes a point before the values and their 4-byte length: the offset
  // of the values block is the largest number the file holds.
  const long long n = checked_points(Rho, 4, 12, "Write_Grid_VTS");
  if (n < 0) return;
  Binary_File f(file_name(Filename, ".vts"));
  if (!open_or_fail(f)) return;

  auto num = [](long long v) { return textio::fmt_i(v, 0); };
  // VTK extents are inclusive index ranges, so 64 points along an axis are written as "0 63".
  const std::string extent = "0 " + num(nx - 1) + " 0 " + num(ny - 1) + " 0 " + num(nz - 1);
  f.bytes("<?xml version=\"1.0\"?>\n");
  f.bytes("<VTKFile byte_order=\"LittleEndian\" version=\"0.1\" type=\"StructuredGrid\">\n");
  f.bytes("<StructuredGrid WholeExtent=\"" + extent + "\">\n");
  f.bytes("<Piece Extent=\"" + extent + "\">\n");
  f.bytes("<Points>\n");
  f.bytes("<DataArray NumberOfComponents=\"3\" offset=\"0\" type=\"Float32\" Name=\"points\" format=\"appended\"/>\n");
  f.bytes("</Points>\n");
  f.bytes("<PointData scalars=\"density\">\n");
  // The points block takes 4 bytes of length and 12 bytes a point, and the density block starts
  // right after it: for 1000 points, at offset 12004.
  f.bytes("<DataArray NumberOfComponents=\"1\" offset=\"" + num(12 * n + 4) +
          "\" type=\"Float32\" Name=\"density\" format=\"appended\"/>\n");
  f.bytes("</PointData>\n");
  f.bytes("</Piece>\n");
  f.bytes("</StructuredGrid>\n");
  f.bytes("<AppendedData encoding=\"raw\">\n");
  // In raw appended data the underscore marks the start, and offsets count from the byte after it.
  // Nothing may be put between it and the first length.
  f.bytes("_");

  // Each appended block opens with its length in bytes, not counting these 4 bytes themselves. The
  // limit in checked_points keeps this product and the offset above within 32 bits.
  f.i32(static_cast<std::int32_t>(12 * n));
  const auto& M = Cell.Cr_Orth_cel;
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float dz = z2 - z1;
  const float fnx = static_cast<float>(nx);
  const float fny = static_cast<float>(ny);
  const float fnz = static_cast<float>(nz);
  for (long long k = 0; k < nz; ++k) {
    // Divided by the number of points, not by one less: limits 0 to 1 with 4 points give 0, 0.25,
    // 0.5 and 0.75. The upper limit is left out, so a periodic grid does not repeat its first
    // plane. With nz = 0 the loop is not entered and nothing is divided.
    const float z = static_cast<float>(k) * dz / fnz + z1;
    for (long long j = 0; j < ny; ++j) {
      const float y = static_cast<float>(j) * dy / fny + y1;
      // The part of each component that does not change along a row.
      const std::array<float, 3> base{M[0][1] * y, M[1][1] * y, M[2][1] * y};
      const std::array<float, 3> top{M[0][2] * z, M[1][2] * z, M[2][2] * z};
      // The nesting, i fastest, must match write_values, since the viewer pairs the n-th point
      // with the n-th density value.
      for (long long i = 0; i < nx; ++i) {
        const float x = static_cast<float>(i) * dx / fnx + x1;
        // One request covers the whole point, and its three components are stored before the next
        // reserve can flush the buffer.
        std::uint8_t* p = f.reserve(12);
        for (std::size_t r = 0; r < 3; ++r) {
          const float c = (M[r][0] * x + base[r]) + top[r];
          if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p + 4 * r, &c, 4);
          } else {
            const std::uint32_t u = std::bit_cast<std::uint32_t>(c);
            for (std::size_t b = 0; b < 4; ++b) p[4 * r + b] = static_cast<std::uint8_t>((u >> (8 * b)) & 0xFFu);
          }
        }
      }
    }
  }
  // Length prefix of the second block; it must land exactly at the offset given in the density
  // DataArray.
  f.i32(static_cast<std::int32_t>(4 * n));
  if (n > 0) write_values(f, Rho);
  f.bytes("\n</AppendedData>\n</VTKFile>\n");
  finish(f);
}

void Write_Grid_Stream_sp(const Grid_View<float>& Rho, const Cell_Type& Cell, std::string_view Title,
                          std::string_view Filename, std::string_view Kind) {
  write_stream(Rho, Cell, Title, Filename, Kind, "Write_Grid_Stream_sp");
}

void Write_Grid_Stream_dp(const Grid_View<double>& Rho, const Cell_Type& Cell, std::string_view Title,
                          std::string_view Filename, std::string_view Kind) {
  write_stream(Rho, Cell, Title, Filename, Kind, "Write_Grid_Stream_dp");
}

// Expands each atom by the operators of the space group, drops images that fall on a position
// already kept, and writes the rest in Cartesian coordinates. Output goes through a textio unit
// instead of Binary_File.
void Write_PDB_Model(const Cell_Type& Cell, const symmetry::SpaceGroup_Type& SpG, const Atom_List_Type& Atm,
                     std::string_view Filename) {
  using textio::Format;
  // The formats are parsed on the first call and then reused. Their widths are fixed PDB columns:
  // in kAtom 6 + 5 + 5 + 14 = 30 characters come before x, so the coordinates start in column 31.
  static const Format kCryst = Format::parse("(a6,3f9.3,3f7.2,a11,i4)");
  static const Format kScale = Format::parse("(a6,4x,3f10.6,5x,f10.5)");
  static const Format kAtom = Format::parse("(a6,i5,a5,14x,3f8.3,2f6.2,10x,a2)");
  // Positions whose components agree within the site tolerance of the
  // multiplicity routines (modulo lattice translations) are one site: a Ni
  // typed 0.33333 0.66667 0.25000 in P 63/m has images 1e-5 apart that are
  // its own position, and distinct sites lie far beyond it.
  constexpr float kSameSite = symmetry::kSiteTolerance;

  Clear_Error_Export();
  const std::string name = file_name(Filename, ".pdb");
  const int unit = strings::Get_Free_Logical_Unit();
  if (unit < 0 || textio::open_unit(unit, name, textio::OpenMode::Write) != 0) {
    fail("Error opening the file: ", name);
    return;
  }
  int status = 0;
  // Keeps the first non-zero status and lets the remaining calls run, so the unit is closed on
  // every path after a successful open and the error is reported once at the end.
  auto check = [&status](int s) {
    if (status == 0 && s != 0) status = s;
  };
  check(textio::write_record(unit, "TITLE     pdb (protein data bank) file generated by TAVELOX"));
  const auto& L = Cell.Cell_Lengths;
  const auto& A = Cell.Cell_Angles;
  check(textio::write(unit, kCryst,
                      {"CRYST1", L[0], L[1], L[2], A[0], A[1], A[2], SpG.HM_Symbol.trimmed(), SpG.Multiplicity}));
  check(textio::write_record(unit, "ORIGX1      1.000000  0.000000  0.000000        0.00000"));
  check(textio::write_record(unit, "ORIGX2      0.000000  1.000000  0.000000        0.00000"));
  check(textio::write_record(unit, "ORIGX3      0.000000  0.000000  1.000000        0.00000"));
  constexpr std::array<std::string_view, 3> kScaleNames = {"SCALE1", "SCALE2", "SCALE3"};
  for (std::size_t r = 0; r < 3; ++r) {
    // SCALE records carry the matrix from Cartesian to fractional coordinates, the opposite
    // direction to Cr_Orth_cel, which is applied to the atoms below. The translation part is zero.
    const auto& row = Cell.Orth_Cr_cel[r];
    check(textio::write(unit, kScale, {kScaleNames[r], row[0], row[1], row[2], 0.0f}));
  }

  // The stated multiplicity is bounded by the operators actually stored, and a value of zero or
  // less gives none; the atom count below is treated the same way.
  const std::size_t m = SpG.Multiplicity > 0 ? std::min(static_cast<std::size_t>(SpG.Multiplicity), SpG.Ops.size()) : 0;
  const std::size_t n_atoms =
      Atm.Num_Atoms > 0 ? std::min(static_cast<std::size_t>(Atm.Num_Atoms), Atm.Atom.size()) : 0;
  std::vector<Vec3<float>> kept;
  // At least one place, because the atom's own position is kept even when there are no operators.
  // The vector is cleared for each atom and its capacity reused.
  kept.reserve(std::max<std::size_t>(m, 1));
  const auto& C = Cell.Cr_Orth_cel;
  long long serial = 0;
  for (std::size_t a = 0; a < n_atoms; ++a) {
    const atoms::Atom_Type& atom = Atm.Atom[a];
    kept.clear();
    kept.push_back(maths::Reduce_To_Unit_Cell_Vec(atom.X));
    // Starts at 1 because the atom's own reduced position, pushed above, takes the place of the
    // first operator.
    for (std::size_t k = 1; k < m; ++k) {
      const Vec3<float> p = maths::Reduce_To_Unit_Cell_Vec(symmetry::Apply_Symmetry_Op(SpG.Ops[k], atom.X));
      bool same = false;
      for (const auto& q : kept) {
        float d = 0.0f;
        for (std::size_t r = 0; r < 3; ++r) {
          const float diff = p[r] - q[r];
          // Subtracting the nearest integer removes whole lattice translations: 0.99999 against
          // 0.00000 differs by 0.99999, which becomes -0.00001. Without it, images on either side
          // of a cell face would count as two sites. d ends as the largest of the three component
          // distances.
          d = std::max(d, std::abs(diff - std::round(diff)));
        }
        if (d <= kSameSite) {
          same = true;
          break;
        }
      }
      // The first image found stands for its site and later ones are dropped, not averaged. An
      // atom on a special position therefore gives fewer records than the multiplicity.
      if (!same) kept.push_back(p);
    }
    const std::string_view chem = atom.Chem_Symb.trimmed();
    for (const auto& x : kept) {
      // Runs on across atoms, so every record in the file has its own number.
      ++serial;
      const float X = (C[0][0] * x[0] + C[0][1] * x[1]) + C[0][2] * x[2];
      const float Y = (C[1][0] * x[0] + C[1][1] * x[1]) + C[1][2] * x[2];
      const float Z = (C[2][0] * x[0] + C[2][1] * x[1]) + C[2][2] * x[2];
      // The two numbers after the coordinates are fixed at 1.00 and 0.00; the atom's own Occ and
      // Biso are not passed on.
      check(textio::write(
          unit, kAtom, {"ATOM  ", static_cast<long long>(serial), chem, X, Y, Z, 1.0f, 0.0f, atom.Chem_Symb.view()}));
    }
  }
  // Closing is checked too, and before status is tested, because buffered records may reach the
  // disk only at this point.
  check(textio::close_unit(unit));
  if (status != 0) fail("Error writing the file: ", name);
}

}  // namespace tavelox::structure_io
