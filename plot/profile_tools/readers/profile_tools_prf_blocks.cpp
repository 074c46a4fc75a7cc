// The refinement program's profile file in fixed layout (line 2 "3111"):
// range and step instead of abscissae, intensities, packed reflection codes
// and positions in blocks of fixed-width values, excluded regions and the
// propagation vectors of up to 16 phases.
#include <algorithm>

#include "crystal/reflections.h"
#include "foundations/textio_format.h"
#include "profile_tools/readers/profile_tools_readers_internal.h"

namespace plot::profile_tools::detail {

namespace {

// count values, per to a line, each read by get(reader, index); an empty
// list still takes one line. next advances over the lines used.
template <class Get>
bool read_block(const std::vector<std::string_view>& lines, std::size_t& next, std::size_t count, std::size_t per,
                Get&& get) {
  if (count == 0) {
    if (next >= lines.size()) return false;
    ++next;
    return true;
  }
  for (std::size_t i = 0; i < count;) {
    if (next >= lines.size()) return false;
    Field_Reader r(lines[next++]);
    for (std::size_t k = 0; k < per && i < count; ++k, ++i) get(r, i);
    if (!r.ok()) return false;
  }
  return true;
}

// The state of one block-file read between its steps.
struct Block_Read {
  Prf_Context& c;
  float thmax = 0, thmin = 0, step = 0, zero = 0, c1 = 0, c2 = 0;
  int np = 0, npts = 0;
  std::array<int, kMaxPhases> nref{}, nvk{};
  long long nvk_total = 0;
  std::size_t next = 2;
  long long capacity() const noexcept { return 8 * static_cast<long long>(c.line_count()); }
};

// Steps 1-3: range, step and version; counts and the five reals; points.
bool read_header(Block_Read& r) {
  Prf_Context& c = r.c;
  const auto& lines = c.file.lines;
  {
    if (r.next >= lines.size()) return c.fail("ERROR: thmax,thmin,ste,ivers");
    Field_Reader f(lines[r.next++]);
    r.thmax = f.f(8, 3);
    r.thmin = f.f(8, 3);
    r.step = f.f(8, 5);
    f.i(8);
    if (!f.ok()) return c.fail("ERROR: thmax,thmin,ste,ivers");
  }
  c.mono.X_Min = r.thmin;
  c.mono.X_Max = r.thmax;
  constexpr std::string_view kMsg = "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9";
  if (r.next >= lines.size()) return c.fail(kMsg);
  Field_Reader f(lines[r.next++]);
  r.np = f.i(3);
  r.npts = f.i(7);
  c.mono.Conversion[0] = f.f(10, 5);
  c.mono.Conversion[1] = f.f(10, 5);
  r.zero = f.f(10, 5);
  r.c1 = f.f(10, 5);
  r.c2 = f.f(10, 5);
  if (!f.ok()) return c.fail(kMsg);
  if (r.npts <= 0) return c.fail("ERROR: npts <= 0");
  if (r.np < 0 || r.np > kMaxPhases)
    return c.refuse("ERROR: " + tavelox::textio::fmt_i(r.np, 0) + " phases exceed the 16 allowed", r.next - 1);
  if (r.npts > r.capacity())
    return c.refuse("ERROR: " + tavelox::textio::fmt_i(r.npts, 0) + " points exceed what the file's lines hold",
                    r.next - 1);
  Allocate_Points(c.mono, r.npts, true, false);
  return true;
}

// Steps 4-5: counts per phase in I5 fields (phases 1..8, then the rest and
// a count of regions that step 10 replaces), bounded; the records.
bool read_counts(Block_Read& r) {
  Prf_Context& c = r.c;
  const auto& lines = c.file.lines;
  const int np = r.np;
  int nexcl_spare = 0;
  auto counts = [&](int from, int to, bool spare, std::string_view msg) {
    if (r.next >= lines.size()) return c.fail(msg);
    Field_Reader f(lines[r.next++]);
    for (int p = from; p < to; ++p) r.nref[static_cast<std::size_t>(p)] = f.i(5);
    for (int p = from; p < to; ++p) r.nvk[static_cast<std::size_t>(p)] = f.i(5);
    if (spare) nexcl_spare = f.i(5);
    return f.ok() || c.fail(msg);
  };
  if (np <= 8) {
    if (!counts(0, np, false, "ERROR: reading nphases <= 8")) return false;
  } else if (!counts(0, 8, false, "ERROR: reading nphases > 8 (Part 1)") ||
             !counts(8, np, true, "ERROR: reading nphases > 8 (Part 2)")) {
    return false;
  }
  PRF_Profile_Type& prf = c.prf;
  prf.Nexcl = std::clamp(nexcl_spare, 0, kMaxExcludedRegions);
  long long total = 0;
  int kmax = 0;
  for (int p = 0; p < np; ++p) {
    const int n = r.nref[static_cast<std::size_t>(p)], v = r.nvk[static_cast<std::size_t>(p)];
    if (n < 0 || v < 0) return c.refuse("ERROR: negative count of reflections or propagation vectors", r.next - 1);
    total += n;
    r.nvk_total += v;
    kmax = std::max(kmax, v);
  }
  if (total > r.capacity() || r.nvk_total > static_cast<long long>(lines.size()))
    return c.refuse("ERROR: " + tavelox::textio::fmt_i(std::max(total, r.nvk_total), 0) +
                        " reflections or vectors exceed what the file's lines hold",
                    r.next - 1);
  prf.Nphases = np;
  prf.Nvk.assign(r.nvk.begin(), r.nvk.begin() + np);
  prf.Kvec_Max = kmax;
  prf.Kvec.assign(static_cast<std::size_t>(kmax) * static_cast<std::size_t>(np), {});
  if (total > 0) Allocate_Reflections(prf, static_cast<int>(total));
  else prf.Nref = 0;
  return true;
}

// Steps 6-9: intensities (8 a line, F7.0 and one blank column), codes (8 a
// line, I10; the phase from the code) and positions (10 a line, F8.3, as
// written).
bool read_values(Block_Read& r) {
  Prf_Context& c = r.c;
  Diffraction_Pattern_Type& mono = c.mono;
  PRF_Profile_Type& prf = c.prf;
  const auto& lines = c.file.lines;
  const auto n = static_cast<std::size_t>(r.npts);
  const auto nr = static_cast<std::size_t>(prf.Nref);
  auto intensities = [&](std::vector<float>& v) {
    return read_block(lines, r.next, n, 8, [&](Field_Reader& f, std::size_t i) {
      v[i] = f.f(7, 0);
      f.x(1);
    });
  };
  if (!intensities(mono.Y)) return c.fail("ERROR: reading Yobs values");
  if (!intensities(mono.Ycalc)) return c.fail("ERROR: reading Ycalc values");
  if (!read_block(lines, r.next, nr, 8, [&](Field_Reader& f, std::size_t i) { prf.Refl_Code[i] = f.i(10); }))
    return c.fail("ERROR: loading reflection codes");
  for (std::size_t j = 0; j < nr; ++j)
    prf.Refl_Phase[j] = tavelox::reflections::Decode_Reflection_Code(prf.Refl_Code[j]).Phase;
  if (!read_block(lines, r.next, nr, 10, [&](Field_Reader& f, std::size_t i) { prf.Refl_Pos[i] = f.f(8, 3); }))
    return c.fail("ERROR: loading angular positions of reflections");
  return true;
}

// Steps 10-11: excluded regions (corrected), propagation vectors and the
// vector number of each reflection.
bool read_regions_and_vectors(Block_Read& r) {
  Prf_Context& c = r.c;
  PRF_Profile_Type& prf = c.prf;
  const auto& lines = c.file.lines;
  {
    if (r.next >= lines.size()) return c.fail("ERROR: reading number of excluded regions");
    Field_Reader f(lines[r.next++]);
    const int nexcl = f.i(8);
    if (!f.ok()) return c.fail("ERROR: reading number of excluded regions");
    if (nexcl < 0 || nexcl > kMaxExcludedRegions)
      return c.refuse("ERROR: " + tavelox::textio::fmt_i(nexcl, 0) + " excluded regions exceed the 100 allowed",
                      r.next - 1);
    prf.Nexcl = nexcl;
  }
  for (int e = 0; e < prf.Nexcl; ++e) {
    if (r.next >= lines.size()) return c.fail("ERROR: reading excluded regions");
    Field_Reader f(lines[r.next++]);
    const float lo = f.f(8, 2), hi = f.f(8, 2);
    if (!f.ok()) return c.fail("ERROR: reading excluded regions");
    prf.Excl_Min[static_cast<std::size_t>(e)] = lo - Position_Shift(lo, r.zero, r.c1, r.c2);
    prf.Excl_Max[static_cast<std::size_t>(e)] = hi - Position_Shift(hi, r.zero, r.c1, r.c2);
  }
  if (r.nvk_total <= 0) return true;
  for (int p = 0; p < r.np; ++p) {
    for (int v = 0; v < r.nvk[static_cast<std::size_t>(p)]; ++v) {
      if (r.next >= lines.size()) return c.fail("ERROR: reading propagation vectors");
      Field_Reader f(lines[r.next++]);
      for (float& x : prf.Kvec[static_cast<std::size_t>(p * prf.Kvec_Max + v)]) x = f.f(10, 5);
      if (!f.ok()) return c.fail("ERROR: reading propagation vectors");
    }
  }
  if (!read_block(lines, r.next, static_cast<std::size_t>(prf.Nref), 24,
                  [&](Field_Reader& f, std::size_t i) { prf.Refl_Kindex[i] = f.i(3); }))
    return c.fail("ERROR: reading indices of propagation vectors");
  return true;
}

}  // namespace

bool Read_Block_Profile(Prf_Context& c) {
  Block_Read r{c};
  if (!read_header(r) || !read_counts(r) || !read_values(r) || !read_regions_and_vectors(r)) return false;
  Diffraction_Pattern_Type& mono = c.mono;
  PRF_Profile_Type& prf = c.prf;
  // 12. Labels from the codes.
  for (std::size_t j = 0; j < static_cast<std::size_t>(prf.Nref); ++j) {
    const auto d = tavelox::reflections::Decode_Reflection_Code(prf.Refl_Code[j]);
    const int k = prf.Refl_Kindex[j];
    prf.Refl_Label[j] = k != 0 ? Label_Vector(d.H[0], d.H[1], d.H[2], d.Phase, prf.vector_of(d.Phase - 1, k - 1),
                                              "    ", d.Wave)
                               : Label_Indices_Wave(d.H[0], d.H[1], d.H[2], d.Phase, d.Wave);
  }
  // 13. Abscissae from the range, in single precision, corrected.
  for (std::size_t i = 0; i < static_cast<std::size_t>(r.npts); ++i) {
    const float x0 = static_cast<float>(i) * r.step + r.thmin;
    mono.X[i] = x0 - Position_Shift(x0, r.zero, r.c1, r.c2);
  }
  // 14.-15. Limits (the range stays as the header gives it) and x-space.
  Set_Intensity_Limits(mono, prf, true);
  mono.Scattering_Variable = mono.X[0] > 180.0f ? "TOF" : "2theta";
  return true;
}

}  // namespace plot::profile_tools::detail
