// Read_PRF_File: the entry (name, title, temperature, kind by line 2) and
// the refinement program's column profile file in its two forms, "Prf=+3"
// (points, then reflections) and "Prf=-3" (a reflection beside each point).
// Counts read from a file are bounded (16 phases, 100 regions, the lines the
// file has) before anything is sized by them; a line whose fields cannot be
// read is named in the message.
#include <algorithm>
#include <cmath>

#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "profile_tools/readers/profile_tools_readers_internal.h"

namespace plot::profile_tools {

namespace detail {

namespace {

constexpr std::size_t kLineLength = 256;
constexpr std::size_t kHeadingLength = 200;
constexpr double kTofC1 = 10.0;

std::string count_text(std::string_view what, long long value, long long limit) {
  return "ERROR: " + tavelox::textio::fmt_i(value, 0) + " " + std::string(what) + " exceed the " +
         tavelox::textio::fmt_i(limit, 0) + " allowed";
}

std::size_t count_blank_separated(std::string_view line) {
  std::size_t n = 0, i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    ++n;
    while (i < line.size() && line[i] != ' ') ++i;
  }
  return n;
}

// Fields of line 2. Its first ten columns are the I3 and I7 counts, which
// touch when the pattern has a million points or more ("  21000000"): each
// of the two that is not blank counts as one field.
std::size_t count_fields(std::string_view line) {
  const std::string_view counts = line.substr(0, std::min<std::size_t>(line.size(), 10));
  std::size_t n = 0;
  if (!tx::is_blank(counts.substr(0, std::min<std::size_t>(counts.size(), 3)))) ++n;
  if (counts.size() > 3 && !tx::is_blank(counts.substr(3))) ++n;
  return n + (line.size() > 10 ? count_blank_separated(line.substr(10)) : 0);
}

struct Column_Header {
  int nphases = 0, npts = 0, tof_switch = 0;
  float lambda1 = 0, lambda2 = 0, zero = 0, c1 = 0, c2 = 0;
  bool tof = false;
  float corrected(float v) const noexcept { return tof ? v - zero : v - Position_Shift(v, zero, c1, c2); }
};

// Reflection columns after the position: tick offset, (h k l), vector
// index and wavelength number. The tick stands right after the position in
// the refinement program's "Prf=-3" lines and after one separator column in
// the layout with a TAB there; both are read.
struct Reflection_Fields {
  float pos = 0;
  int tick = 0, h = 0, k = 0, l = 0, kindex = 0, wave = 0;
};
void reflection_tail(Field_Reader& r, Reflection_Fields& f) {
  f.tick = r.i(8);
  r.a1();
  r.a1();
  f.h = r.i(3);
  f.k = r.i(3);
  f.l = r.i(3);
  r.a1();
  r.a1();
  f.kindex = r.i(3);
  f.wave = r.i(3);
}

// The state of one column-file read between its steps.
struct Column_Read {
  Prf_Context& c;
  Column_Header h;
  std::array<int, kMaxPhases> nref{}, nvk{};
  long long nvk_total = 0;
  std::size_t next = 2;  // the next line to read
  std::vector<Reflection_Fields> refl;
};

// Steps 1-3: line 2 (8 or 9 fields), the x-space and the point arrays.
bool read_header(Column_Read& r) {
  Prf_Context& c = r.c;
  Column_Header& h = r.h;
  const std::string_view l2 = c.file.lines[1];
  const std::size_t nf = count_fields(l2);
  if (nf != 8 && nf != 9) return c.fail("Error in number of columns");
  Field_Reader f(l2);
  h.nphases = f.i(3);
  h.npts = f.i(7);
  h.lambda1 = f.f(12, 5);
  h.lambda2 = f.f(12, 5);
  h.zero = f.f(12, 5);
  h.c1 = f.f(12, 5);
  h.c2 = f.f(12, 5);
  if (nf == 9) h.tof_switch = f.i(5);
  if (!f.ok())
    return c.fail(nf == 8 ? "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ..."
                          : "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ...");
  h.tof = nf == 8 ? static_cast<double>(h.c1) > kTofC1 : h.tof_switch == 1;
  c.mono.Scattering_Variable = h.tof ? "TOF" : "2theta";
  c.mono.Conversion[0] = h.tof ? h.c1 : h.lambda1;
  c.mono.Conversion[1] = h.tof ? h.c2 : h.lambda2;
  if (h.npts <= 0) return c.fail("ERROR Format Special: npts <= 0");
  if (h.nphases < 0 || h.nphases > kMaxPhases) return c.refuse(count_text("phases", h.nphases, kMaxPhases), 1);
  if (static_cast<std::size_t>(h.npts) > c.line_count())
    return c.refuse(count_text("points", h.npts, static_cast<long long>(c.line_count())) + " by the file's lines", 1);
  Allocate_Points(c.mono, h.npts, true, false);
  return true;
}

// Steps 4-5: the counts per phase in free format (phases 1..8, then the
// rest with Nexcl at the end), bounded, and the records they size.
bool read_phase_counts(Column_Read& r) {
  Prf_Context& c = r.c;
  const int np = r.h.nphases;
  Free_Reader fr(c.file.lines, r.next);
  int nexcl = 0;
  bool ok = true;
  const int first = std::min(np, 8);
  for (int p = 0; p < first && ok; ++p) ok = fr.integer(r.nref[static_cast<std::size_t>(p)]);
  for (int p = 0; p < first && ok; ++p) ok = fr.integer(r.nvk[static_cast<std::size_t>(p)]);
  if (np > 8 && ok) {
    fr.end_list();
    for (int p = 8; p < np && ok; ++p) ok = fr.integer(r.nref[static_cast<std::size_t>(p)]);
    for (int p = 8; p < np && ok; ++p) ok = fr.integer(r.nvk[static_cast<std::size_t>(p)]);
  }
  if (ok) ok = fr.integer(nexcl);
  if (!ok) return c.fail("Error reading: ic, nvk");
  const std::size_t counts_line = fr.next_line() - 1;
  r.next = fr.next_line();
  long long total = 0;
  int kmax = 0;
  for (int p = 0; p < np; ++p) {
    const int n = r.nref[static_cast<std::size_t>(p)], v = r.nvk[static_cast<std::size_t>(p)];
    if (n < 0 || v < 0) return c.refuse("ERROR: negative count of reflections or propagation vectors", counts_line);
    total += n;
    r.nvk_total += v;
    kmax = std::max(kmax, v);
  }
  if (nexcl < 0 || nexcl > kMaxExcludedRegions)
    return c.refuse(count_text("excluded regions", nexcl, kMaxExcludedRegions), counts_line);
  const auto lines = static_cast<long long>(c.line_count());
  if (total > lines || r.nvk_total > lines)
    return c.refuse(count_text("reflections or vectors", std::max(total, r.nvk_total), lines) + " by the file's lines",
                    counts_line);
  PRF_Profile_Type& prf = c.prf;
  prf.Nphases = np;
  prf.Nexcl = nexcl;
  prf.Nvk.assign(r.nvk.begin(), r.nvk.begin() + np);
  prf.Kvec_Max = kmax;
  prf.Kvec.assign(static_cast<std::size_t>(kmax) * static_cast<std::size_t>(np), {});
  if (total > 0) Allocate_Reflections(prf, static_cast<int>(total));
  else prf.Nref = 0;
  r.refl.assign(static_cast<std::size_t>(total), {});
  return true;
}

// Steps 6-7: propagation vectors (3F10.5) and excluded regions (2F14.5,
// corrected like the abscissae).
bool read_vectors_and_regions(Column_Read& r) {
  Prf_Context& c = r.c;
  PRF_Profile_Type& prf = c.prf;
  const auto& lines = c.file.lines;
  if (r.nvk_total > 0) {
    for (int p = 0; p < r.h.nphases; ++p) {
      for (int v = 0; v < r.nvk[static_cast<std::size_t>(p)]; ++v) {
        if (r.next >= lines.size()) return c.fail("Error reading propagation vectors");
        Field_Reader f(lines[r.next++]);
        for (float& x : prf.Kvec[static_cast<std::size_t>(p * prf.Kvec_Max + v)]) x = f.f(10, 5);
        if (!f.ok()) return c.refuse("Error reading propagation vectors", r.next - 1);
      }
    }
  }
  for (int e = 0; e < prf.Nexcl; ++e) {
    if (r.next >= lines.size()) return c.fail("Error reading excluded regions");
    Field_Reader f(lines[r.next++]);
    const float lo = f.f(14, 5), hi = f.f(14, 5);
    if (!f.ok()) return c.refuse("Error reading excluded regions", r.next - 1);
    prf.Excl_Min[static_cast<std::size_t>(e)] = lo;
    prf.Excl_Max[static_cast<std::size_t>(e)] = hi;
  }
  for (int e = 0; e < prf.Nexcl; ++e) {
    float& lo = prf.Excl_Min[static_cast<std::size_t>(e)];
    float& hi = prf.Excl_Max[static_cast<std::size_t>(e)];
    lo = r.h.corrected(lo);
    hi = r.h.corrected(hi);
  }
  return true;
}

// Steps 8-11: the heading decides the form; then the point lines and the
// reflection lines (after the points, or beside the first of them).
bool read_columns(Column_Read& r) {
  Prf_Context& c = r.c;
  Diffraction_Pattern_Type& mono = c.mono;
  const auto& lines = c.file.lines;
  if (r.next >= lines.size()) return c.fail("Error reading headings of columns");
  const std::string_view l = lines[r.next++];
  const std::string_view heading = tx::trim_right(l.substr(0, std::min(l.size(), kHeadingLength)));
  const bool beside = heading.size() == 52;
  if (heading.size() != 46 && !beside)
    return c.fail("Error! Prf is not => Prf=+3 or Prf=-3!\rLine read: " + std::string(heading));
  const Column_Header& h = r.h;
  auto point = [&](Field_Reader& f, std::size_t i) {
    mono.X[i] = h.corrected(f.f(12, 4));
    f.a1();
    mono.Y[i] = f.f(8, 0);
    f.a1();
    mono.Ycalc[i] = f.f(8, 0);
    f.a1();
    f.f(8, 0);
    f.a1();
    mono.Bgr[i] = f.f(8, 0);
  };
  const auto npts = static_cast<std::size_t>(h.npts);
  if (!beside) {
    for (std::size_t i = 0; i < npts; ++i) {
      if (r.next >= lines.size()) return c.fail("Error reading profile for Prf=+3");
      Field_Reader f(lines[r.next++]);
      point(f, i);
      if (!f.ok()) return c.refuse("Error reading profile for Prf=+3", r.next - 1);
    }
    for (Reflection_Fields& rf : r.refl) {
      if (r.next >= lines.size()) return c.fail("Error reading reflections for Prf=+3");
      Field_Reader f(lines[r.next++]);
      rf.pos = f.f(12, 4);
      f.x(37);
      reflection_tail(f, rf);
      if (!f.ok()) return c.refuse("Error reading reflections for Prf=+3", r.next - 1);
    }
  } else {
    // The reflections beyond the points are never in the file; they keep
    // position 0 and the indices 0 0 0.
    const std::size_t both = std::min(npts, r.refl.size());
    for (std::size_t i = 0; i < npts; ++i) {
      if (r.next >= lines.size()) return c.fail("Error reading profile for Prf=-3");
      Field_Reader f(lines[r.next++]);
      point(f, i);
      if (i < both) {
        f.a1();
        r.refl[i].pos = f.f(12, 4);
        if (f.peek() == '\t') f.a1();
        reflection_tail(f, r.refl[i]);
      }
      if (!f.ok()) return c.refuse("Error reading profile for Prf=-3", r.next - 1);
    }
  }
  for (std::size_t j = 0; j < r.refl.size(); ++j) c.prf.Refl_Pos[j] = h.corrected(r.refl[j].pos);
  return true;
}

// Steps 12-13: phases from the tick offsets, labels and codes. Phase p is
// drawn at -(p - 1) s with s = trunc(M / 16), M the largest Y or Ycalc; an
// offset between two rows takes the nearest row (no row at all: phase 1).
// The code carries wavelength 1, the label the wavelength number read.
void assign_phases(Column_Read& r) {
  const Diffraction_Pattern_Type& mono = r.c.mono;
  PRF_Profile_Type& prf = r.c.prf;
  const int np = r.h.nphases;
  float m = 0.0f;
  for (std::size_t i = 0; i < static_cast<std::size_t>(r.h.npts); ++i) m = std::max({m, mono.Y[i], mono.Ycalc[i]});
  const double s = std::trunc(static_cast<double>(m) * 0.0625);
  for (std::size_t j = 0; j < r.refl.size(); ++j) {
    const Reflection_Fields& f = r.refl[j];
    int phase = 1;
    if (s > 0.0 && np > 0) {
      const double row = std::nearbyint(-static_cast<double>(f.tick) / s);
      phase = static_cast<int>(std::clamp(row, 0.0, static_cast<double>(np - 1))) + 1;
    }
    prf.Refl_Phase[j] = phase;
    prf.Refl_Kindex[j] = f.kindex;
    prf.Refl_Label[j] = f.kindex != 0
                            ? Label_Vector(f.h, f.k, f.l, phase, prf.vector_of(phase - 1, f.kindex - 1), "  ", f.wave)
                            : Label_Indices_Wave(f.h, f.k, f.l, phase, f.wave);
    prf.Refl_Code[j] = Code_Of(phase, 1, f.h, f.k, f.l);
  }
}

}  // namespace

bool Read_Column_Profile(Prf_Context& c) {
  Column_Read r{c, {}, {}, {}, 0, 2, {}};
  if (!read_header(r) || !read_phase_counts(r) || !read_vectors_and_regions(r) || !read_columns(r)) return false;
  assign_phases(r);
  // 14. Limits.
  c.mono.X_Min = c.mono.X.front();
  c.mono.X_Max = c.mono.X.back();
  Set_Intensity_Limits(c.mono, c.prf, true);
  return true;
}

}  // namespace detail

void Read_PRF_File(std::string_view File_Name, Diffraction_Pattern_Type& Mono, PRF_Profile_Type& Prf, bool& Error,
                   std::string& Message) {
  using namespace detail;
  // 1. Empty records.
  Mono = {};
  Prf = {};
  Error = true;
  Clear_Mono_Profile(Mono);
  Clear_PRF_Profile(Prf);
  const std::string_view name = tx::trim_right(File_Name);
  // 2.-3. The file.
  Text_File file;
  switch (Load_Text_File(name, kLineLength, file)) {
    case Open_Status::Missing:
      Put_Message(Message, "ERROR 00: File not found");
      return;
    case Open_Status::Unreadable:
      Put_Message(Message, "Error open file");
      return;
    case Open_Status::Ok:
      break;
  }
  // 4. Name and kind.
  const Name_Parts parts = Split_Name(name);
  Prf.Directory = parts.directory;
  Prf.Filename = parts.filename;
  Prf.Kind = "PRF";
  Prf_Context c{name, file, Mono, Prf, {}};
  bool ok = true;
  // 5.-7. Line 1: title and temperature.
  if (file.lines.empty()) ok = c.fail("ERROR: Reading line 1");
  else if (file.lines[0].substr(0, 4) == "IGOR") ok = c.fail("ERROR: file type IGOR");
  else {
    std::string_view l1 = tx::trim_left(file.lines[0]);
    if (l1.substr(0, 6) == "Title:") l1.remove_prefix(6);
    Mono.Title = tx::trim_right(l1);
    const std::size_t t = l1.find("TEMP:");
    if (t != std::string_view::npos) {
      const auto v = First_Number(l1.substr(t + 5));
      Mono.T_Sample = v ? static_cast<float>(*v) : 0.0f;
    }
    // 8.-10. Line 2 decides the kind.
    if (file.lines.size() < 2) ok = c.fail("ERROR: Reading line 2");
    else {
      std::string_view l2 = file.lines[1];
      const std::size_t dot = tavelox::strings::Extension_Point(name);
      if (dot != std::string_view::npos && name.substr(dot, 4) == ".pln") l2 = "plnt";
      const std::string_view key = l2.substr(0, 4);
      if (key == "plnt") ok = Read_Peak_File(c);
      else if (key == "3111") ok = Read_Block_Profile(c);
      else if (key == " Sin") ok = Read_Intensity_List(c);
      else if (key == "# R ") ok = Read_Pair_Distribution(c);
      else ok = Read_Column_Profile(c);
    }
  }
  if (!ok) {
    Put_Message(Message, c.message);
    return;
  }
  Error = false;
}

}  // namespace plot::profile_tools
