// Space-group symmetry: the binary block of a space-group record inside a
// byte-stream file (the library's byte codec, core_bytes.h: integers, logicals
// and reals 4-byte little-endian, texts blank-padded; arrays column-major),
// read back with its counts bounded, and the copy of a record with
// real-valued rotations. Error state: Symmetry_Error
// (copy only); the reader reports through its ok flag.
#include <array>
#include <cmath>

#include "foundations/core_bytes.h"
#include "foundations/core_intrinsics.h"
#include "spacegroups/symmetry_build.h"

namespace tavelox::symmetry {

namespace {

// A fixed-length text of the block, blank-padded past a short read.
template <std::size_t N>
std::string text_of(Byte_Reader& r) {
  std::array<char, N> buf;
  r.text(buf, N);
  return std::string(buf.data(), N);
}

}  // namespace

// The field order and widths here are the block layout, and two other places depend on them: the
// memory reader takes the fields in the same order, and the file reader adds up their byte sizes.
// A changed width must be changed in all three. Generalized_Hall_Symbol has no place in the block,
// so a record read back lacks it.
void Write_SpaceGroup_Binary(const SpaceGroup_Type& spg, std::vector<std::uint8_t>& out) {
  Byte_Writer w(out);
  w.i32(spg.Group_Number);
  w.text(spg.HM_Symbol.view(), 20);
  w.text(spg.Hall_Symbol.view(), 16);
  w.text(spg.CrystalSys.view(), 12);
  w.text(spg.Laue_Class.view(), 5);
  w.text(spg.Point_Group.view(), 5);
  w.text(spg.Setting_Choice.view(), 5);
  w.text(spg.Setting_Type.view(), 90);
  w.logical(spg.Hexagonal_Axes);
  w.text(spg.Lattice_Type.view(), 1);
  w.text(spg.Lattice_Symbol.view(), 2);
  // Counts are written as the arrays hold them, so a block always reads back.
  const int nc = std::clamp<int>(spg.Num_Centring, 0, static_cast<int>(spg.Centring_Vectors.size()));
  w.i32(nc);
  for (int k = 0; k < nc; ++k)
    for (float v : spg.Centring_Vectors[static_cast<std::size_t>(k)]) w.f32(v);
  w.text(spg.Lattice_Description.view(), 51);
  w.text(spg.Centrosymmetry_Text.view(), 80);
  w.i32(spg.Centric_Code);
  for (float v : spg.Inversion_Centre) w.f32(v);
  w.i32(spg.Num_Reduced_Ops);
  // Each operator record takes one entry of Ops and one of Op_Symbols, so the shorter list bounds
  // the count: Multiplicity 8 with 8 operators but 6 symbols writes 6 records.
  const int m = std::clamp<int>(spg.Multiplicity, 0, static_cast<int>(std::min(spg.Ops.size(), spg.Op_Symbols.size())));
  w.i32(m);
  w.i32(spg.Num_Generators);
  for (int i = 0; i < m; ++i) {
    const Symmetry_Op_Type& o = spg.Ops[static_cast<std::size_t>(i)];
    // The column index runs in the outer loop to give column-major order: Rot[0][0], Rot[1][0],
    // Rot[2][0], then Rot[0][1]. The reader nests its loops the same way; swapping one side alone
    // would transpose every rotation.
    for (std::size_t c = 0; c < 3; ++c)
      for (std::size_t r = 0; r < 3; ++r) w.i32(o.Rot[r][c]);
    for (float v : o.Trans) w.f32(v);
    w.text(spg.Op_Symbols[static_cast<std::size_t>(i)].view(), 50);
  }
  for (std::size_t j = 0; j < 2; ++j)
    for (std::size_t i = 0; i < 3; ++i) w.f32(spg.Asym_Unit[i][j]);
  const int no = std::clamp(spg.Wyckoff.Num_Orbits, 0, kMaxWyckoffOrbits);
  w.i32(no);
  for (int j = 0; j < no; ++j) {
    const Wyckoff_Orbit_Type& o = spg.Wyckoff.Orbits[static_cast<std::size_t>(j)];
    const int np = std::clamp(o.Num_Points, 0, kMaxOrbitPoints);
    w.i32(np);
    w.text(o.Orbit_Text0, 40);
    for (int p = 0; p < np; ++p) w.text(o.Orbit_Points[static_cast<std::size_t>(p)], 40);
  }
}

// Starts from a fresh record, so a failed read leaves only what this block supplied. Every exit
// stores the reader's position in pos and sets ok; callers must test ok before using spg.
void Read_SpaceGroup_Binary(SpaceGroup_Type& spg, std::span<const std::uint8_t> data, std::size_t& pos, bool& ok) {
  spg = SpaceGroup_Type{};
  Byte_Reader r(data, pos);
  bool counts_ok = true;
  spg.Group_Number = r.i32();
  spg.HM_Symbol = text_of<20>(r);
  spg.Hall_Symbol = text_of<16>(r);
  spg.CrystalSys = text_of<12>(r);
  spg.Laue_Class = text_of<5>(r);
  spg.Point_Group = text_of<5>(r);
  spg.Setting_Choice = text_of<5>(r);
  spg.Setting_Type = text_of<90>(r);
  spg.Hexagonal_Axes = r.logical();
  spg.Lattice_Type = text_of<1>(r);
  spg.Lattice_Symbol = text_of<2>(r);
  const int nc = r.i32();
  // Tested before the count sizes a vector: a negative value cast to size_t would ask for an
  // enormous allocation.
  if (!r.ok() || nc < 0 || nc > kMaxBlockCentring) {
    pos = r.position();
    ok = false;
    return;
  }
  spg.Num_Centring = nc;
  spg.Centring_Vectors.assign(static_cast<std::size_t>(nc), Vec3<float>{});
  for (auto& v : spg.Centring_Vectors)
    for (float& x : v) x = r.f32();
  spg.Lattice_Description = text_of<51>(r);
  spg.Centrosymmetry_Text = text_of<80>(r);
  spg.Centric_Code = r.i32();
  for (float& x : spg.Inversion_Centre) x = r.f32();
  spg.Num_Reduced_Ops = r.i32();
  const int m = r.i32();
  spg.Num_Generators = r.i32();
  // The operator count is judged only after the generator count behind it has been read too. On
  // failure Multiplicity and the operator lists stay as the reset left them.
  if (!r.ok() || m < 0 || m > kMaxBlockOps) {
    pos = r.position();
    ok = false;
    return;
  }
  spg.Multiplicity = m;
  spg.Ops.assign(static_cast<std::size_t>(m), Symmetry_Op_Type{});
  spg.Op_Symbols.assign(static_cast<std::size_t>(m), textio::FixedText<50>{});
  for (int i = 0; i < m && r.ok(); ++i) {
    Symmetry_Op_Type& o = spg.Ops[static_cast<std::size_t>(i)];
    for (std::size_t c = 0; c < 3; ++c)
      for (std::size_t rr = 0; rr < 3; ++rr) o.Rot[rr][c] = r.i32();
    for (float& x : o.Trans) x = r.f32();
    spg.Op_Symbols[static_cast<std::size_t>(i)] = text_of<50>(r);
  }
  for (std::size_t j = 0; j < 2; ++j)
    for (std::size_t i = 0; i < 3; ++i) spg.Asym_Unit[i][j] = r.f32();
  const int no = r.i32();
  // A bad orbit count does not return here; counts_ok keeps the loop from running, and the common
  // end sets pos and ok. The bound must hold before Orbits is indexed.
  if (r.ok() && (no < 0 || no > kMaxWyckoffOrbits)) counts_ok = false;
  if (r.ok() && counts_ok) spg.Wyckoff.Num_Orbits = no;
  for (int j = 0; j < no && r.ok() && counts_ok; ++j) {
    Wyckoff_Orbit_Type& o = spg.Wyckoff.Orbits[static_cast<std::size_t>(j)];
    const int np = r.i32();
    if (r.ok() && (np < 0 || np > kMaxOrbitPoints)) counts_ok = false;
    // Leaves before Num_Points is stored, so a refused point count never reaches the record,
    // although Num_Orbits is already set.
    if (!r.ok() || !counts_ok) break;
    o.Num_Points = np;
    o.Orbit_Text0 = text_of<40>(r);
    for (int p = 0; p < np && r.ok(); ++p) o.Orbit_Points[static_cast<std::size_t>(p)] = text_of<40>(r);
  }
  pos = r.position();
  ok = r.ok() && counts_ok;
}

void Write_SpaceGroup_Binary(const SpaceGroup_Type& spg, std::FILE* file) {
  std::vector<std::uint8_t> buf;
  Write_SpaceGroup_Binary(spg, buf);
  if (file != nullptr && !buf.empty()) std::fwrite(buf.data(), 1, buf.size(), file);
}

void Read_SpaceGroup_Binary(SpaceGroup_Type& spg, std::FILE* file, bool& ok) {
  spg = SpaceGroup_Type{};
  ok = false;
  if (file == nullptr) return;
  // Read exactly the block: each counted part is fetched once its count is
  // known and found within bounds, so the file is left just after the block
  // and a corrupt count never asks for a huge read.
  std::vector<std::uint8_t> buf;
  bool short_read = false;
  // Appends the next n bytes of the file to buf. On a short read buf is trimmed to the bytes that
  // arrived and later calls do nothing, so the parser at the end meets the true end of the data.
  const auto need = [&](std::size_t n) {
    if (short_read) return;
    const std::size_t old = buf.size();
    buf.resize(old + n);
    const std::size_t got = n == 0 ? 0 : std::fread(buf.data() + old, 1, n, file);
    if (got < n) {
      buf.resize(old + got);
      short_read = true;
    }
  };
  // Peeks at a count already in buf without consuming it. Bytes 2C 01 00 00 give 300 on a host of
  // either byte order; too few bytes give -1, which fails every bound test below.
  const auto count_at = [&](std::size_t at) {
    if (buf.size() < at + 4) return -1;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(buf[at + i]) << (8 * i);
    return static_cast<int>(v);
  };
  // Sum of the fields up to and including the centring count: 168 bytes, with the count in the
  // last four, at offset 164.
  constexpr std::size_t kHead = 4 + 20 + 16 + 12 + 5 + 5 + 5 + 90 + 4 + 1 + 2 + 4;
  need(kHead);
  const int nc = count_at(kHead - 4);
  if (nc >= 0 && nc <= kMaxBlockCentring) {
    // Each centring vector takes 12 bytes and the fixed fields 159, so 3 vectors need 195. These
    // end with the operator count and the generator count, which puts the operator count 8 bytes
    // before the end.
    need(12 * static_cast<std::size_t>(nc) + 51 + 80 + 4 + 12 + 4 + 4 + 4);
    const int m = count_at(buf.size() - 8);
    if (m >= 0 && m <= kMaxBlockOps) {
      // An operator takes 36 bytes of rotation, 12 of translation and 50 of text, 98 in all; then
      // come 24 bytes of asymmetric unit and the orbit count. Four operators need 420.
      need(98 * static_cast<std::size_t>(m) + 24 + 4);
      const int no = count_at(buf.size() - 4);
      for (int j = 0; no >= 0 && no <= kMaxWyckoffOrbits && j < no && !short_read; ++j) {
        need(4 + 40);
        // The point count opens the 44-byte orbit head just fetched, ahead of its 40-character
        // text.
        const int np = count_at(buf.size() - 44);
        if (np < 0 || np > kMaxOrbitPoints) break;
        need(40 * static_cast<std::size_t>(np));
      }
    }
  }
  std::size_t pos = 0;
  // Parsed even when fetching stopped early: the memory reader repeats the same bound tests and
  // sets ok.
  Read_SpaceGroup_Binary(spg, buf, pos, ok);
}

void Copy_SpgN_To_Spg(const SpaceGroupN_Type& spgn, SpaceGroup_Type& spg) {
  spg = SpaceGroup_Type{};
  Clear_Error_Symmetry();
  const int m = std::clamp<int>(spgn.Multiplicity, 0, static_cast<int>(spgn.Ops.size()));
  for (int i = 0; i < m; ++i)
    for (const auto& row : spgn.Ops[static_cast<std::size_t>(i)].Rot)
      for (float r : row) {
        // In hundredths, so -1 gives 100 and passes, while 0.5 gives 50 and is refused. All
        // rotations are tested before any field is copied, so a refusal leaves spg reset.
        const float v = 100.0f * std::fabs(r);
        if (v > 0.5f && v < 99.5f) {
          detail::set_symmetry_error("No copy was possible for SpgN to Spg ");
          return;
        }
      }
  spg.Group_Number = spgn.Group_Number;
  spg.HM_Symbol = spgn.HM_Symbol.view();
  spg.Hall_Symbol = spgn.Hall_Symbol.view();
  spg.Generalized_Hall_Symbol = spgn.Generalized_Hall_Symbol.view();
  spg.CrystalSys = spgn.CrystalSys.view();
  spg.Laue_Class = spgn.Laue_Class.view();
  spg.Point_Group = spgn.Point_Group.view();
  spg.Setting_Choice = spgn.Setting_Choice.view();
  spg.Setting_Type = spgn.Setting_Type.view();
  spg.Lattice_Type = spgn.Lattice_Type.view();
  spg.Lattice_Symbol = spgn.Lattice_Symbol.view();
  spg.Num_Centring = spgn.Num_Centring;
  if (!spgn.Centring_Vectors.empty()) spg.Centring_Vectors = spgn.Centring_Vectors;
  spg.Lattice_Description = spgn.Lattice_Description.view();
  spg.Centrosymmetry_Text = spgn.Centrosymmetry_Text.view();
  spg.Centric_Code = spgn.Centric_Code;
  spg.Inversion_Centre = spgn.Inversion_Centre;
  spg.Num_Reduced_Ops = spgn.Num_Reduced_Ops;
  // The clamped count, not the source's own, so that it matches the length of Ops.
  spg.Multiplicity = m;
  spg.Num_Generators = spgn.Num_Generators;
  if (!spgn.Op_Symbols.empty()) {
    spg.Op_Symbols.assign(static_cast<std::size_t>(m), textio::FixedText<50>{});
    // Stops at the shorter list; operators without a source symbol keep a default text.
    for (int i = 0; i < m && static_cast<std::size_t>(i) < spgn.Op_Symbols.size(); ++i)
      spg.Op_Symbols[static_cast<std::size_t>(i)] = spgn.Op_Symbols[static_cast<std::size_t>(i)].view();
  }
  spg.Ops.assign(static_cast<std::size_t>(m), Symmetry_Op_Type{});
  for (int i = 0; i < m; ++i) {
    const Symmetry_OpN_Type& s = spgn.Ops[static_cast<std::size_t>(i)];
    Symmetry_Op_Type& d = spg.Ops[static_cast<std::size_t>(i)];
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) d.Rot[a][b] = nint(s.Rot[a][b]);
    d.Trans = s.Trans;
  }
}

}  // namespace tavelox::symmetry
