// The cell's binary block (297 bytes: little-endian IEEE singles, matrices
// column by column, the frame letter last; Cell_Aux not included) and the
// "Metric information:" report. The error state is not touched; a short read
// is reported through ok and never reads beyond the data given.
#include <new>

#include "crystal/cell.h"
#include "foundations/core_bytes.h"
#include "foundations/textio_format.h"

namespace tavelox::cell {

namespace {

// The block as its items, in file order: 6 vectors, 6 matrices, 2 reals, 1 byte.
constexpr int kItems = 15;
constexpr std::array<std::size_t, kItems> kItemBytes = {12, 12, 12, 12, 12, 12, 36, 36, 36, 36, 36, 36, 4, 4, 1};

// C is Cell_Type or const Cell_Type, so one table serves writing and reading.
template <typename C>
auto vector_item(C& cell, int k) noexcept -> decltype(&cell.Cell_Lengths) {
  switch (k) {
    case 0: return &cell.Cell_Lengths;
    case 1: return &cell.Cell_Angles;
    case 2: return &cell.Cell_Lengths_Std;
    case 3: return &cell.Cell_Angles_Std;
    case 4: return &cell.Recip_Lengths;
    case 5: return &cell.Recip_Angles;
    default: return nullptr;
  }
}

template <typename C>
auto matrix_item(C& cell, int k) noexcept -> decltype(&cell.GD) {
  switch (k) {
    case 6: return &cell.GD;
    case 7: return &cell.GR;
    case 8: return &cell.Cr_Orth_cel;
    case 9: return &cell.Orth_Cr_cel;
    case 10: return &cell.BL_M;
    case 11: return &cell.BL_Minv;
    default: return nullptr;
  }
}

// Item k of the block (kItemBytes[k] bytes) through the shared little-endian codec.
void encode_item(const Cell_Type& cell, int k, Byte_Writer& w) {
  if (const Vec3<float>* v = vector_item(cell, k)) {
    for (const float x : *v) w.f32(x);
  } else if (const Mat3<float>* m = matrix_item(cell, k)) {
    // Column by column: (1,1), (2,1), (3,1), (1,2), ...
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) w.f32((*m)[i][j]);
  } else if (k == 12) {
    w.f32(cell.Cell_Volume);
  } else if (k == 13) {
    w.f32(cell.Recip_Volume);
  } else {
    w.u8(static_cast<std::uint8_t>(cell.Cart_Frame[0]));
  }
}

// Reads item k; the caller has checked that the reader holds it whole.
void decode_item(Cell_Type& cell, int k, Byte_Reader& r) noexcept {
  if (Vec3<float>* v = vector_item(cell, k)) {
    for (float& x : *v) x = r.f32();
  } else if (Mat3<float>* m = matrix_item(cell, k)) {
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) (*m)[i][j] = r.f32();
  } else if (k == 12) {
    cell.Cell_Volume = r.f32();
  } else if (k == 13) {
    cell.Recip_Volume = r.f32();
  } else {
    const char ch = static_cast<char>(r.u8());
    cell.Cart_Frame = std::string_view(&ch, 1);
  }
}

std::vector<std::uint8_t> encode(const Cell_Type& cell) {
  std::vector<std::uint8_t> block;
  block.reserve(kCellBinaryBytes);
  Byte_Writer w(block);
  for (int k = 0; k < kItems; ++k) encode_item(cell, k, w);
  return block;
}

}  // namespace

void Write_Cell_Binary(const Cell_Type& cell, std::vector<std::uint8_t>& out) {
  const auto block = encode(cell);
  out.insert(out.end(), block.begin(), block.end());
}

void Read_Cell_Binary(Cell_Type& cell, std::span<const std::uint8_t> data, std::size_t& pos, bool& ok) noexcept {
  ok = true;
  if (pos > data.size()) {
    ok = false;
    return;
  }
  Byte_Reader r(data, pos);
  for (int k = 0; k < kItems; ++k) {
    // An item is taken whole or not at all: a block cut short leaves the item
    // it ends in, and those after it, as they were.
    if (!r.has(kItemBytes[k])) {
      ok = false;
      return;
    }
    decode_item(cell, k, r);
    pos = r.position();
  }
}

void Write_Cell_Binary(const Cell_Type& cell, std::FILE* file) noexcept {
  if (file == nullptr) return;
  // The 297 bytes cannot fail to be had in practice; should they, nothing is
  // written rather than an exception leaving the routine.
  try {
    const std::vector<std::uint8_t> block = encode(cell);
    std::fwrite(block.data(), 1, block.size(), file);
  } catch (const std::bad_alloc&) {
  }
}

void Read_Cell_Binary(Cell_Type& cell, std::FILE* file, bool& ok) noexcept {
  ok = file != nullptr;
  if (!ok) return;
  std::array<std::uint8_t, 36> buf{};
  for (int k = 0; k < kItems; ++k) {
    if (std::fread(buf.data(), 1, kItemBytes[k], file) != kItemBytes[k]) {
      ok = false;
      return;
    }
    Byte_Reader r(std::span<const std::uint8_t>(buf.data(), kItemBytes[k]));
    decode_item(cell, k, r);
  }
}

void Write_Cell_Metrics(const Cell_Type& cell, std::optional<int> unit) {
  const int u = unit.value_or(6);
  using textio::write;
  const textio::Format text = textio::Format::parse("(a)");
  const textio::Format three = textio::Format::parse("(a,f12.4,a,f12.4,a,f12.4)");
  const textio::Format three3 = textio::Format::parse("(a,f12.3,a,f12.3,a,f12.3)");
  const textio::Format three6 = textio::Format::parse("(a,f12.6,a,f12.6,a,f12.6)");
  const textio::Format pair46 = textio::Format::parse("(3f12.4,6x,3f12.6)");
  const textio::Format pair64 = textio::Format::parse("(3f12.6,6x,3f12.4)");
  const auto& l = cell.Cell_Lengths;
  const auto& an = cell.Cell_Angles;
  const auto& rl = cell.Recip_Lengths;
  const auto& ra = cell.Recip_Angles;
  auto blank = [&]() { write(u, text, {""}); };

  blank();
  write(u, text, {"        Metric information:"});
  write(u, text, {"        -------------------"});
  blank();
  write(u, text, {" => Direct cell parameters:"});
  blank();
  write(u, three, {"         a = ", l[0], "      b = ", l[1], "      c = ", l[2]});
  write(u, three3, {"     alpha = ", an[0], "   beta = ", an[1], "  gamma = ", an[2]});
  write(u, "(a,f12.4)", {"                        Direct Cell Volume = ", cell.Cell_Volume});
  blank();
  write(u, text, {" => Reciprocal cell parameters:"});
  blank();
  write(u, three6, {"         a*= ", rl[0], "      b*= ", rl[1], "      c*= ", rl[2]});
  write(u, three3, {"     alpha*= ", ra[0], "   beta*= ", ra[1], "  gamma*= ", ra[2]});
  write(u, "(a,f12.8)", {"                    Reciprocal Cell Volume = ", cell.Recip_Volume});
  blank();
  write(u, text, {" => Direct and Reciprocal Metric Tensors:"});
  blank();
  write(u, text, {"                   GD                                       GR"});
  for (int i = 0; i < 3; ++i) {
    write(u, pair46, {cell.GD[i][0], cell.GD[i][1], cell.GD[i][2], cell.GR[i][0], cell.GR[i][1], cell.GR[i][2]});
  }
  blank();
  const char f = cell.Cart_Frame[0];
  if (f == 'A' || f == 'a') {
    write(u, text, {" =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   "});
  } else {
    write(u, text, {" =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   "});
  }
  blank();
  write(u, text, {"     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix"});
  write(u, text, {"              Cr_Orth_cel                               Orth_Cr_cel  "});
  for (int i = 0; i < 3; ++i) {
    const auto& m = cell.Cr_Orth_cel[i];
    const auto& o = cell.Orth_Cr_cel[i];
    write(u, pair46, {m[0], m[1], m[2], o[0], o[1], o[2]});
  }
  blank();
  write(u, text, {"     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix"});
  write(u, text, {"                BL_M                                      BL_Minv  "});
  for (int i = 0; i < 3; ++i) {
    const auto& m = cell.BL_M[i];
    const auto& o = cell.BL_Minv[i];
    write(u, pair64, {m[0], m[1], m[2], o[0], o[1], o[2]});
  }
}

}  // namespace tavelox::cell
