// The cell's binary block (297 bytes, little-endian, matrices column by
// column) written and read back through a byte buffer and a stream file, with
// the byte layout checked item by item and cut blocks rejected; and the
// metrics report against a golden text checked by hand against its layout.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "test_cell_support.h"

namespace tc = tavelox::cell;
using tavelox::Mat3;
using tavelox::Vec3;

namespace {

tc::Cell_Type triclinic(std::optional<std::string_view> frame = std::nullopt) {
  tc::Cell_Type c;
  tc::Set_Unit_Cell({5.1f, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f}, c, frame, Vec3<float>{0.001f, 0.002f, 0.003f},
                    Vec3<float>{0.01f, 0.02f, 0.03f});
  c.Cell_Aux = {1, 2, 3, 4, 5, 6};
  return c;
}

float float_at(const std::vector<std::uint8_t>& b, std::size_t off) {
  const std::uint32_t u = std::uint32_t{b[off]} | (std::uint32_t{b[off + 1]} << 8) | (std::uint32_t{b[off + 2]} << 16) |
                          (std::uint32_t{b[off + 3]} << 24);
  return std::bit_cast<float>(u);
}

// The record as the block carries it: every field but Cell_Aux.
tc::Cell_Type without_aux(tc::Cell_Type c) {
  c.Cell_Aux = {};
  return c;
}

}  // namespace

TEST(CellBinary, ByteLayout) {
  const tc::Cell_Type c = triclinic();
  std::vector<std::uint8_t> b = {0xAB};  // the block goes after what is there
  tc::Write_Cell_Binary(c, b);
  ASSERT_EQ(b.size(), 1 + tc::kCellBinaryBytes);
  b.erase(b.begin());
  // Little-endian by construction: 1.0f is 00 00 80 3F.
  tc::Cell_Type one = c;
  one.Cell_Lengths[0] = 1.0f;
  std::vector<std::uint8_t> b1;
  tc::Write_Cell_Binary(one, b1);
  EXPECT_EQ((std::vector<std::uint8_t>(b1.begin(), b1.begin() + 4)), (std::vector<std::uint8_t>{0, 0, 0x80, 0x3F}));

  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(float_at(b, 0 + 4 * i), c.Cell_Lengths[i]);
    EXPECT_EQ(float_at(b, 12 + 4 * i), c.Cell_Angles[i]);
    EXPECT_EQ(float_at(b, 24 + 4 * i), c.Cell_Lengths_Std[i]);
    EXPECT_EQ(float_at(b, 36 + 4 * i), c.Cell_Angles_Std[i]);
    EXPECT_EQ(float_at(b, 48 + 4 * i), c.Recip_Lengths[i]);
    EXPECT_EQ(float_at(b, 60 + 4 * i), c.Recip_Angles[i]);
  }
  // Column by column: element (i, j) at 4 (3 j + i).
  const Mat3<float>* mats[] = {&c.GD, &c.GR, &c.Cr_Orth_cel, &c.Orth_Cr_cel, &c.BL_M, &c.BL_Minv};
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(float_at(b, 72 + 36 * k + 4 * (3 * j + i)), (*mats[k])[i][j]);
  // Cr_Orth_cel is lower-triangular here: (2,1) is the second item, (1,2) the fourth.
  EXPECT_NE(float_at(b, 144 + 4), 0.0f);
  EXPECT_EQ(float_at(b, 144 + 12), 0.0f);
  EXPECT_EQ(float_at(b, 288), c.Cell_Volume);
  EXPECT_EQ(float_at(b, 292), c.Recip_Volume);
  EXPECT_EQ(b[296], 'C');
}

TEST(CellBinary, BufferRoundTrip) {
  for (const char* frame : {"C", "a"}) {
    const tc::Cell_Type c = triclinic(frame);
    std::vector<std::uint8_t> b;
    tc::Write_Cell_Binary(c, b);
    tc::Write_Cell_Binary(c, b);
    tc::Cell_Type r;
    r.Cell_Aux = {9, 9, 9, 9, 9, 9};
    std::size_t pos = 0;
    bool ok = false;
    tc::Read_Cell_Binary(r, b, pos, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(pos, tc::kCellBinaryBytes);
    EXPECT_EQ(without_aux(r), without_aux(c));
    EXPECT_EQ(r.Cell_Aux, (std::array<float, 6>{9, 9, 9, 9, 9, 9}));
    tc::Read_Cell_Binary(r, b, pos, ok);  // the second block follows
    EXPECT_TRUE(ok);
    EXPECT_EQ(pos, 2 * tc::kCellBinaryBytes);
    tc::Read_Cell_Binary(r, b, pos, ok);  // nothing left
    EXPECT_FALSE(ok);
    EXPECT_EQ(pos, 2 * tc::kCellBinaryBytes);
  }
}

// A block cut anywhere: the items before the cut are new, the item it falls
// in and those after keep their old values, and nothing beyond the data is read.
TEST(CellBinary, TruncatedBlock) {
  const tc::Cell_Type c = triclinic();
  tc::Cell_Type old;
  tc::Set_Unit_Cell({9, 9, 9}, {90, 90, 90}, old, "A");
  std::vector<std::uint8_t> full;
  tc::Write_Cell_Binary(c, full);
  const struct {
    std::size_t size;
    int items_read;
  } cases[] = {{0, 0}, {11, 0}, {12, 1}, {40, 3}, {71, 5}, {72, 6}, {107, 6}, {288, 12}, {295, 13}, {296, 14}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.size);
    // A copy of exactly the cut length, so that the sanitizer sees any read past it.
    const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(k.size));
    tc::Cell_Type r = old;
    std::size_t pos = 0;
    bool ok = true;
    tc::Read_Cell_Binary(r, cut, pos, ok);
    EXPECT_FALSE(ok);
    EXPECT_LE(pos, k.size);
    EXPECT_EQ(r.Cell_Lengths, k.items_read > 0 ? c.Cell_Lengths : old.Cell_Lengths);
    EXPECT_EQ(r.Cell_Angles, k.items_read > 1 ? c.Cell_Angles : old.Cell_Angles);
    EXPECT_EQ(r.Recip_Angles, k.items_read > 5 ? c.Recip_Angles : old.Recip_Angles);
    EXPECT_EQ(r.GD, k.items_read > 6 ? c.GD : old.GD);
    EXPECT_EQ(r.BL_Minv, k.items_read > 11 ? c.BL_Minv : old.BL_Minv);
    EXPECT_EQ(r.Cell_Volume, k.items_read > 12 ? c.Cell_Volume : old.Cell_Volume);
    EXPECT_EQ(r.Recip_Volume, k.items_read > 13 ? c.Recip_Volume : old.Recip_Volume);
    EXPECT_EQ(r.Cart_Frame, old.Cart_Frame);
  }
  // A position beyond the data is a failure, not a read.
  tc::Cell_Type r = old;
  std::size_t pos = full.size() + 5;
  bool ok = true;
  tc::Read_Cell_Binary(r, full, pos, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(r.Cell_Lengths, old.Cell_Lengths);
}

TEST(CellBinary, StreamFile) {
  tc::Cell_Type c;
  tc::Set_Unit_Cell({5, 6, 7}, {90, 100, 90}, c);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  tc::Write_Cell_Binary(c, f);
  EXPECT_EQ(std::ftell(f), 297);
  std::fseek(f, -1, SEEK_END);
  EXPECT_EQ(std::fgetc(f), 'C');
  std::rewind(f);
  tc::Cell_Type r;
  bool ok = false;
  tc::Read_Cell_Binary(r, f, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(without_aux(r), without_aux(c));
  // At the end of the file: nothing to read.
  tc::Cell_Type again = r;
  tc::Read_Cell_Binary(again, f, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(without_aux(again), without_aux(r));
  std::fclose(f);

  // A file that ends inside the block.
  f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::vector<std::uint8_t> b;
  tc::Write_Cell_Binary(c, b);
  std::fwrite(b.data(), 1, 100, f);
  std::rewind(f);
  tc::Cell_Type old;
  tc::Set_Unit_Cell({9, 9, 9}, {90, 90, 90}, old);
  r = old;
  tc::Read_Cell_Binary(r, f, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(r.Recip_Angles, c.Recip_Angles);  // bytes 60..71 were there
  EXPECT_EQ(r.GD, old.GD);                    // 72..107 were not all there
  std::fclose(f);
  tc::Read_Cell_Binary(r, nullptr, ok);
  EXPECT_FALSE(ok);
}

TEST(CellReport, CubicGolden) {
  tc::Cell_Type c;
  tc::Set_Unit_Cell({5, 5, 5}, {90, 90, 90}, c);
  tavelox::textio::open_unit_capture(6);
  tc::Write_Cell_Metrics(c);
  const std::string text = tavelox::textio::captured_text(6);
  tavelox::textio::close_unit(6);
  const std::string golden = R"(
        Metric information:
        -------------------

 => Direct cell parameters:

         a =       5.0000      b =       5.0000      c =       5.0000
     alpha =       90.000   beta =       90.000  gamma =       90.000
                        Direct Cell Volume =     125.0000

 => Reciprocal cell parameters:

         a*=     0.200000      b*=     0.200000      c*=     0.200000
     alpha*=       90.000   beta*=       90.000  gamma*=       90.000
                    Reciprocal Cell Volume =   0.00800000

 => Direct and Reciprocal Metric Tensors:

                   GD                                       GR
     25.0000      0.0000      0.0000          0.040000    0.000000    0.000000
      0.0000     25.0000      0.0000          0.000000    0.040000    0.000000
      0.0000      0.0000     25.0000          0.000000    0.000000    0.040000

 =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   

     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix
              Cr_Orth_cel                               Orth_Cr_cel  
      5.0000      0.0000      0.0000          0.200000    0.000000    0.000000
      0.0000      5.0000      0.0000         -0.000000    0.200000    0.000000
      0.0000      0.0000      5.0000         -0.000000   -0.000000    0.200000

     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix
                BL_M                                      BL_Minv  
    0.200000   -0.000000   -0.000000            5.0000      0.0000      0.0000
    0.000000    0.200000   -0.000000            0.0000      5.0000      0.0000
    0.000000    0.000000    0.200000            0.0000      0.0000      5.0000
)";
  EXPECT_EQ(text, golden);
}

TEST(CellReport, FrameLineAndOverflow) {
  tc::Cell_Type c;
  tc::Set_Unit_Cell({1000, 1000, 1000}, {90, 90, 90}, c, "a");
  tavelox::textio::open_unit_capture(7);
  tc::Write_Cell_Metrics(c, 7);
  const std::string text = tavelox::textio::captured_text(7);
  tavelox::textio::close_unit(7);
  EXPECT_NE(text.find("                        Direct Cell Volume = ************\n"), std::string::npos);
  EXPECT_NE(text.find(" =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   \n"), std::string::npos);
}
