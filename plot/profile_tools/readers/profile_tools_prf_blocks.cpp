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

}  // namespace

bool Read_Block_Profile(Prf_Context& c) {
  Diffraction_Pattern_Type& mono = c.mono;
  PRF_Profile_Type& prf = c.prf;
  const auto& lines = c.file.lines;
  std::size_t next = 2;
  // 1. Range, step, version.
  float thmax = 0, thmin = 0, step = 0;
  {
    if (next >= lines.size()) return c.fail("ERROR: thmax,thmin,ste,ivers");
    Field_Reader r(lines[next++]);
    thmax = r.f(8, 3);
    thmin = r.f(8, 3);
    step = r.f(8, 5);
    r.i(8);
    if (!r.ok()) return c.fail("ERROR: thmax,thmin,ste,ivers");
  }
  mono.X_Min = thmin;
  mono.X_Max = thmax;
  // 2. Counts and the five reals.
  int np = 0, npts = 0;
  float zero = 0, c1 = 0, c2 = 0;
  {
    constexpr std::string_view kMsg = "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9";
    if (next >= lines.size()) return c.fail(kMsg);
    Field_Reader r(lines[next++]);
    np = r.i(3);
    npts = r.i(7);
    mono.Conversion[0] = r.f(10, 5);
    mono.Conversion[1] = r.f(10, 5);
    zero = r.f(10, 5);
    c1 = r.f(10, 5);
    c2 = r.f(10, 5);
    if (!r.ok()) return c.fail(kMsg);
  }
  // 3. Points.
  if (npts <= 0) return c.fail("ERROR: npts <= 0");
  const std::size_t header_line = next - 1;
  if (np < 0 || np > kMaxPhases)
    return c.refuse("ERROR: " + tavelox::textio::fmt_i(np, 0) + " phases exceed the 16 allowed", header_line);
  const long long capacity = 8 * static_cast<long long>(lines.size());
  if (npts > capacity)
    return c.refuse("ERROR: " + tavelox::textio::fmt_i(npts, 0) + " points exceed what the file's lines hold",
                    header_line);
  Allocate_Points(mono, npts, true, false);
  // 4. Counts per phase in I5 fields.
  std::array<int, kMaxPhases> nref{}, nvk{};
  int nexcl_spare = 0;
  if (np <= 8) {
    if (next >= lines.size()) return c.fail("ERROR: reading nphases <= 8");
    Field_Reader r(lines[next++]);
    for (int p = 0; p < np; ++p) nref[static_cast<std::size_t>(p)] = r.i(5);
    for (int p = 0; p < np; ++p) nvk[static_cast<std::size_t>(p)] = r.i(5);
    if (!r.ok()) return c.fail("ERROR: reading nphases <= 8");
  } else {
    {
      if (next >= lines.size()) return c.fail("ERROR: reading nphases > 8 (Part 1)");
      Field_Reader r(lines[next++]);
      for (int p = 0; p < 8; ++p) nref[static_cast<std::size_t>(p)] = r.i(5);
      for (int p = 0; p < 8; ++p) nvk[static_cast<std::size_t>(p)] = r.i(5);
      if (!r.ok()) return c.fail("ERROR: reading nphases > 8 (Part 1)");
    }
    if (next >= lines.size()) return c.fail("ERROR: reading nphases > 8 (Part 2)");
    Field_Reader r(lines[next++]);
    for (int p = 8; p < np; ++p) nref[static_cast<std::size_t>(p)] = r.i(5);
    for (int p = 8; p < np; ++p) nvk[static_cast<std::size_t>(p)] = r.i(5);
    nexcl_spare = r.i(5);
    if (!r.ok()) return c.fail("ERROR: reading nphases > 8 (Part 2)");
  }
  prf.Nexcl = std::clamp(nexcl_spare, 0, kMaxExcludedRegions);
  // 5. Reflections and vectors.
  long long total = 0, nvk_total = 0;
  int kmax = 0;
  for (int p = 0; p < np; ++p) {
    const int r = nref[static_cast<std::size_t>(p)], v = nvk[static_cast<std::size_t>(p)];
    if (r < 0 || v < 0) return c.refuse("ERROR: negative count of reflections or propagation vectors", next - 1);
    total += r;
    nvk_total += v;
    kmax = std::max(kmax, v);
  }
  if (total > capacity || nvk_total > static_cast<long long>(lines.size()))
    return c.refuse("ERROR: " + tavelox::textio::fmt_i(std::max(total, nvk_total), 0) +
                        " reflections or vectors exceed what the file's lines hold",
                    next - 1);
  prf.Nphases = np;
  prf.Nvk.assign(nvk.begin(), nvk.begin() + np);
  prf.Kvec_Max = kmax;
  prf.Kvec.assign(static_cast<std::size_t>(kmax) * static_cast<std::size_t>(np), {});
  const auto nr = static_cast<std::size_t>(total);
  if (nr > 0) Allocate_Reflections(prf, static_cast<int>(nr));
  else prf.Nref = 0;
  const auto n = static_cast<std::size_t>(npts);
  // 6.-7. Intensities, 8 a line in F7.0 and one blank column.
  if (!read_block(lines, next, n, 8, [&](Field_Reader& r, std::size_t i) {
        mono.Y[i] = r.f(7, 0);
        r.x(1);
      }))
    return c.fail("ERROR: reading Yobs values");
  if (!read_block(lines, next, n, 8, [&](Field_Reader& r, std::size_t i) {
        mono.Ycalc[i] = r.f(7, 0);
        r.x(1);
      }))
    return c.fail("ERROR: reading Ycalc values");
  // 8. Codes, 8 a line in I10; the phase comes from the code.
  if (!read_block(lines, next, nr, 8, [&](Field_Reader& r, std::size_t i) { prf.Refl_Code[i] = r.i(10); }))
    return c.fail("ERROR: loading reflection codes");
  for (std::size_t j = 0; j < nr; ++j)
    prf.Refl_Phase[j] = tavelox::reflections::Decode_Reflection_Code(prf.Refl_Code[j]).Phase;
  // 9. Positions, 10 a line in F8.3, as written.
  if (!read_block(lines, next, nr, 10, [&](Field_Reader& r, std::size_t i) { prf.Refl_Pos[i] = r.f(8, 3); }))
    return c.fail("ERROR: loading angular positions of reflections");
  // 10. Excluded regions.
  {
    if (next >= lines.size()) return c.fail("ERROR: reading number of excluded regions");
    Field_Reader r(lines[next++]);
    const int nexcl = r.i(8);
    if (!r.ok()) return c.fail("ERROR: reading number of excluded regions");
    if (nexcl < 0 || nexcl > kMaxExcludedRegions)
      return c.refuse("ERROR: " + tavelox::textio::fmt_i(nexcl, 0) + " excluded regions exceed the 100 allowed",
                      next - 1);
    prf.Nexcl = nexcl;
  }
  for (int e = 0; e < prf.Nexcl; ++e) {
    if (next >= lines.size()) return c.fail("ERROR: reading excluded regions");
    Field_Reader r(lines[next++]);
    const float lo = r.f(8, 2), hi = r.f(8, 2);
    if (!r.ok()) return c.fail("ERROR: reading excluded regions");
    prf.Excl_Min[static_cast<std::size_t>(e)] = lo - Position_Shift(lo, zero, c1, c2);
    prf.Excl_Max[static_cast<std::size_t>(e)] = hi - Position_Shift(hi, zero, c1, c2);
  }
  // 11. Propagation vectors and the vector number of each reflection.
  if (nvk_total > 0) {
    for (int p = 0; p < np; ++p) {
      for (int v = 0; v < nvk[static_cast<std::size_t>(p)]; ++v) {
        if (next >= lines.size()) return c.fail("ERROR: reading propagation vectors");
        Field_Reader r(lines[next++]);
        for (float& x : prf.Kvec[static_cast<std::size_t>(p * kmax + v)]) x = r.f(10, 5);
        if (!r.ok()) return c.fail("ERROR: reading propagation vectors");
      }
    }
    if (!read_block(lines, next, nr, 24, [&](Field_Reader& r, std::size_t i) { prf.Refl_Kindex[i] = r.i(3); }))
      return c.fail("ERROR: reading indices of propagation vectors");
  }
  // 12. Labels from the codes.
  for (std::size_t j = 0; j < nr; ++j) {
    const auto d = tavelox::reflections::Decode_Reflection_Code(prf.Refl_Code[j]);
    const int k = prf.Refl_Kindex[j];
    prf.Refl_Label[j] = k != 0 ? Label_Vector(d.H[0], d.H[1], d.H[2], d.Phase, prf.vector_of(d.Phase - 1, k - 1),
                                              "    ", d.Wave)
                               : Label_Indices_Wave(d.H[0], d.H[1], d.H[2], d.Phase, d.Wave);
  }
  // 13. Abscissae from the range, corrected.
  for (std::size_t i = 0; i < n; ++i) {
    const float x0 = static_cast<float>(i) * step + thmin;
    mono.X[i] = x0 - Position_Shift(x0, zero, c1, c2);
  }
  // 14.-15. Limits (the range stays as the header gives it) and x-space.
  Set_Intensity_Limits(mono, prf, true);
  mono.Scattering_Variable = mono.X[0] > 180.0f ? "TOF" : "2theta";
  return true;
}

}  // namespace plot::profile_tools::detail
