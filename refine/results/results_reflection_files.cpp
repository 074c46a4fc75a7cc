// The reflection files of a powder pattern: the .hkl file in the layout of
// the pattern's Hkl item, the Fourier reflection file .fou in the layout of
// its Fou item (read by the density-map programs) and the per-phase file of a
// profile-matching phase (read back by the reflection reader with Irf 2).
// The values of a line come from the Rietveld partition of the reflection;
// each line is built in one reused buffer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

namespace {

namespace t = tavelox::textio;

// Turns one reflection of a pattern into one fixed-column line for each of up to three files. The
// header writers and the line writers choose their layout from the same Hkl and Fou items, so a
// column changed in one has to be changed in the other. Each writer checks for itself that its
// unit is open and returns silently if it is not, so units must be opened before headers and
// headers written before lines. Write_Reflection_File_Lines is the common entry for a reflection;
// Write_Hkl_Phase_Trailer closes a phase in layout 1.
std::string name_part(int S, std::size_t w) {
  std::string s(codes::Phase_Areas(S).Phase_Name_Line.view().substr(0, w));
  s.resize(w, ' ');
  return s;
}
std::string symbol_trimmed(int S) { return std::string(job::Phase(S).Spg_Symbol.trimmed()); }
const std::array<float, 6>& cell_of(int S, int n) {
  return job::Microstructure(S).Phase_Cell_Table[static_cast<std::size_t>(n - 1)];
}
// The clamp keeps loops over the propagation vectors inside the table, and 0 selects the layouts
// without a vector column.
int nvk_of(int S) noexcept { return std::clamp(job::Phase(S).Nvk, 0, codes::kMaxVectors); }
float scale_of(int S, int n) noexcept { return job::Phase_Slot(S, n, job::phase_slot::kScale).Value; }

// G = REFS 3 x scale x CORR and sigma / G.
float sigma_over_G(const Reflection_Items& r, int S, int n, const Reflection_Values& v) noexcept {
  return safe_div(v.Sigma, r.G0 * scale_of(S, n) * r.Corr);
}

// For these Job values layout 1 lists reflections of every Code. The header spells the same set as
// |Job| < 2 or Job 4; if the two tests differed, the column titles would no longer fit the lines.
bool hkl_every_code(int n) noexcept {
  const int jb = job::Pattern(n).Job;
  return jb == 0 || jb == 1 || jb == -1 || jb == 4;
}

void vector_lines(int unit, int S, bool with_blanks) {
  for (int m = 1; m <= nvk_of(S); ++m) {
    const auto& K = codes::Vector(S, m).K;
    if (with_blanks)
      put(unit, "(I3,2X,3F10.5)", {m, K[0].Value, K[1].Value, K[2].Value});
    else
      put(unit, "(I3,3F10.5)", {m, K[0].Value, K[1].Value, K[2].Value});
  }
}

}  // namespace

void Write_Fou_Phase_Header(int n, int S) {
  const int fou = job::Pattern(n).Fou;
  // Layout 7 goes without a phase title, although Write_Fou_Line still writes its reflections.
  if (fou == 0 || fou == 7 || !t::unit_is_open(kFouUnit)) return;
  put(kFouUnit, "(A,I3,1X,A)", {" Phase no.: ", S, name_part(S, 30)});
}

void Write_Hkl_Phase_Header(int n, int S) {
  const auto& p = job::Pattern(n);
  const int hkl = p.Hkl;
  if (hkl == 0 || hkl == 10 || !t::unit_is_open(kHklUnit)) return;
  const int u = kHklUnit;
  // This layout has just a column title, so it leaves before the phase, cell and vector records.
  if (hkl == -2) {
    line(u, ">  h   k   l          Fwhm         F2 ");
    return;
  }
  // Nrefl counts the reflections of the phase, while the line writer usually keeps those with Code
  // 1 only, hence the remark about the lower number.
  put(u, "(A,I3,1X,A,1X,I6,A,I8,F8.2,A)",
      {">Phase no.: ", S, name_part(S, 15), job::Phase_Pattern(S, n).Nrefl, " reflections, N&T: ", p.Numor, p.TSAMP,
       "    (The # of eff. reflections may be lower)"});
  const auto& c = cell_of(S, n);
  put(u, "(A,A,A,6F12.5)", {"!  SPGR: ", symbol_trimmed(S), ";  CELL: ", c[0], c[1], c[2], c[3], c[4], c[5]});
  const int nvk = nvk_of(S);
  switch (hkl) {
    case 1:
      if (std::abs(p.Job) < 2 || p.Job == 4)
        line(u, " Code h   k   l  Mult     D(A)      2T         HW       Iobs    Icalc   io-ic");
      else
        line(u, "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )");
      break;
    case 2:
      line(u, "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2");
      break;
    case 3:
    case -3:
      line(u, "   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code");
      break;
    case 4:
      if (nvk == 0) {
        // The format the lines below are written in, which the readers of
        // integrated intensities apply.
        line(u, "(3i4,2f14.4,i4,3f8.4)");
        put(u, "(F8.4,A)", {p.Lambda1, "   0   0"});
      } else {
        // With vectors the format starts with four integers, because the line writer puts ivk
        // after l. The vector count and the vectors follow the wavelength record.
        line(u, "(4i4,2f14.4,i4,3f8.0)");
        put(u, "(F8.4,A)", {p.Lambda1, "   0   0"});
        put(u, "(I4)", {nvk});
        vector_lines(u, S, false);
      }
      break;
    case 5:
      if (nvk != 0) {
        line(u, "   h   k   l ivk Mult     S.Factor        2T             D(A)        Q(A-1)         F^2");
        put(u, "(A,I3)", {" Number of propagation vectors:", nvk});
        vector_lines(u, S, true);
      } else {
        put(u, "(A,F15.4)",
            {"   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:",
             job::Phase(S).ATZ});
      }
      break;
    default:
      break;
  }
}

// Success needs both the result of the open call and an open unit. Otherwise the text in
// Run_Error_Text is reported and false is returned.
bool Open_Phase_Reflection_File(int n, int S) {
  const bool opened = job::Open_Run_File_Keeping_Error(10, n, S);
  auto& fe = job::Job().Front_End;
  if (!opened || !t::unit_is_open(kPhaseHklUnit)) {
    job::Stop_Warning_Message(fe.Run_Error_Text.trimmed(), 1);
    return false;
  }
  return true;
}

void Write_Phase_Reflection_Header(int n, int S) {
  if (!t::unit_is_open(kPhaseHklUnit)) return;
  const auto& p = job::Pattern(n);
  const auto& c = cell_of(S, n);
  const int u = kPhaseHklUnit;
  put(u, "(A,I3,A,I3,1X,A,A,F9.6,A,6F10.4)",
      {" Pattern#", n, " Phase No: ", S, name_part(S, 20), " Lambda: ", p.Lambda1, " CELL: ", c[0], c[1], c[2], c[3],
       c[4], c[5]});
  put(u, "(2I8,F8.2,A,A,A)",
      {job::Phase_Pattern(S, n).Nrefl, p.Numor, p.TSAMP, "  SPGr: ", symbol_trimmed(S),
       "  <-- The number of effective reflections may be lower"});
  // The vectors are listed under the same condition that adds the ivk column in
  // Write_Phase_Reflection_Line.
  if (nvk_of(S) > 0) {
    put(u, "(A,I3)", {" Number of propagation vectors:", nvk_of(S)});
    vector_lines(u, S, true);
  }
}

void Write_Hkl_Line(int n, int S, int j, const Reflection_Values& v) {
  const auto& p = job::Pattern(n);
  const int hkl = p.Hkl;
  if (hkl == 0 || hkl == 10 || !t::unit_is_open(kHklUnit)) return;
  const Reflection_Items r = Reflection_Items_Of(n, j);
  const bool every = hkl == 1 && hkl_every_code(n);
  // Reflections with another Code are dropped, except in layout 1 for the Job values of
  // hkl_every_code.
  if (r.Code != 1 && !every) return;
  const bool vec = nvk_of(S) != 0;
  const bool tof = p.Uni == 1;
  const float Q = safe_div(6.2831853f, r.d);
  // The absolute value keeps a negative F2 from giving NaN; F2 of -9 is listed with an amplitude
  // of 3.
  const float sqf = std::sqrt(std::fabs(r.F2));
  // The buffer belongs to the thread and survives the call, so it must be cleared before it is
  // filled. Its memory is reused from line to line.
  static thread_local std::string s;
  s.clear();
  const auto hkl3 = [&](int w) {
    t::put_i(s, r.h, w);
    t::put_i(s, r.k, w);
    t::put_i(s, r.l, w);
  };
  switch (hkl) {
    case 1:
      // Layout 1 has three forms: Code and integer indices without vectors, ivk and the real
      // indices Hr with vectors, and the short intensity form when only Code 1 is listed.
      if (every && !vec) {
        t::put_i(s, r.Code, 3);
        hkl3(4);
        t::put_i(s, r.Mult, 6);
        t::put_f(s, r.d, 10, 6);
        t::put_f(s, r.Position, 10, 3);
        t::put_f(s, r.H, 10, tof ? 3 : 6);
        t::put_f(s, v.Iobs, 9, 1);
        t::put_f(s, v.Icalc, 9, 1);
        t::put_f(s, v.Iobs - v.Icalc, 9, 1);
      } else if (every) {
        t::put_i(s, r.ivk, 3);
        for (float x : r.Hr) t::put_f(s, x, 8, 4);
        t::put_i(s, r.Mult, 8);
        t::put_f(s, r.d, 9, 5);
        t::put_f(s, r.Position, 10, 3);
        t::put_f(s, r.H, 10, tof ? 3 : 6);
        t::put_f(s, v.Iobs, 9, 2);
        t::put_f(s, v.Icalc, 9, 2);
      } else {
        hkl3(4);
        t::put_i(s, r.Mult, 5);
        t::put_f(s, v.Icalc, 13, 2);
        t::put_f(s, sqf, 12, 4);
        t::put_f(s, r.Position, 12, 4);
        t::put_f(s, r.d, 10, 6);
        t::put_f(s, Q, 10, 6);
      }
      break;
    case 2:
      hkl3(4);
      t::put_i(s, r.Mult, 8);
      // This is sin(theta)/lambda = 1/(2d): a spacing of 2.0 gives 0.25.
      t::put_f(s, safe_div(0.5f, r.d), 10, 5);
      t::put_f(s, r.Position, 10, 4);
      t::put_f(s, r.H, 10, 5);
      t::put_f(s, r.F2, 10, 3);
      // Dividing by G0 x scale x Corr brings the deviation of the intensity to the scale of F2 in
      // the column before it.
      t::put_f(s, sigma_over_G(r, S, n, v), 10, 4);
      break;
    case -2:
      hkl3(4);
      t::put_f(s, r.H, 15, 6);
      t::put_f(s, r.F2, 15, 4);
      break;
    case 3:
    case -3:
      hkl3(4);
      t::put_i(s, r.Mult, 8);
      t::put_f(s, r.A, 12, 4);
      t::put_f(s, r.B, 12, 4);
      t::put_f(s, r.Position, 12, 4);
      t::put_f(s, v.Icalc, 16, 4);
      t::put_i(s, r.Icod, 5);
      break;
    case 4:
      hkl3(4);
      if (vec) t::put_i(s, r.ivk, 4);
      t::put_f(s, r.F2, 14, 4);
      t::put_f(s, sigma_over_G(r, S, n, v), 14, 4);
      // The constant fills the i4 field of the format record in the header; the three f8 fields
      // after it are left off the line.
      s += "   1";
      break;
    case 5:
      hkl3(4);
      if (vec) t::put_i(s, r.ivk, 4);
      t::put_i(s, r.Mult, 5);
      t::put_f(s, sqf, 14, 5);
      t::put_f(s, r.Position, 14, 4);
      t::put_f(s, r.d, 14, vec ? 5 : 6);
      t::put_f(s, Q, 14, vec ? 5 : 6);
      t::put_f(s, r.F2, 14, 5);
      break;
    // An unlisted layout leaves before the write, so it adds no empty records.
    default:
      return;
  }
  line(kHklUnit, s);
}

void Write_Fou_Line(int n, int S, int j, const Reflection_Values& v) {
  const int fou = job::Pattern(n).Fou;
  if (fou == 0 || !t::unit_is_open(kFouUnit)) return;
  const Reflection_Items r = Reflection_Items_Of(n, j);
  if (r.Code != 1) return;
  const int jbt = std::abs(job::Phase(S).Jbt);
  const float fab = std::sqrt(r.A * r.A + r.B * r.B);
  float Fo = 0.0f, sg = 0.0f;
  // For |Jbt| 2 or 3 the observed amplitude comes from F2, and sg keeps its 0 unless the next test
  // replaces it. With F2 = 400 and dl = 1, Fo is 20. For other phases Fo and sg are both scaled
  // from the calculated modulus fab.
  if (jbt == 2 || jbt == 3) {
    Fo = std::sqrt(std::fabs(safe_div(r.F2, v.dl)));
  } else {
    Fo = safe_div(fab, v.dl);
    sg = v.rel * fab;
  }
  // A reflection with practically no amplitude and no deviation gets a deviation of 1, so that it
  // does not look like an exactly measured zero.
  if (sg < 0.01f && Fo < 0.01f) sg = 1.0f;
  static thread_local std::string s;
  s.clear();
  const auto hkl3 = [&](int w) {
    t::put_i(s, r.h, w);
    t::put_i(s, r.k, w);
    t::put_i(s, r.l, w);
  };
  const auto reals = [&](std::initializer_list<float> xs, int w, int d) {
    for (float x : xs) t::put_f(s, x, w, d);
  };
  switch (fou) {
    case 1: {
      // |Fc| and |Fo| both from the intensities of the treatment (Icalc and
      // Iobs over G0 s), so that Fo - Fc maps compare values on one scale:
      // |F|AB/dl differs from |Fc| by the share of the peak in its window.
      const float sf = v.SigmaF < 0.01f && v.Fo < 0.01f ? 1.0f : v.SigmaF;
      hkl3(5);
      reals({v.Fc, r.Phi, v.Fo, sf}, 10, 4);
      break;
    }
    case -1:
      hkl3(5);
      reals({fab, r.Phi, Fo, sg}, 10, 4);
      break;
    case 2:
    case -2:
      hkl3(4);
      reals({Fo, sg}, 8, 2);
      break;
    case 7: {
      // The file Superflip reads through the .spf, which declares it
      // intensities in the SHELX layout ("dataformat shelx"): F^2 and
      // sigma(F^2) = 2 |F| sigma(F). A large intensity keeps its eight
      // columns with fewer decimals (charge flipping takes no scale).
      hkl3(4);
      for (const float x : {Fo * Fo, 2.0f * Fo * sg}) {
        const float a = std::fabs(x);
        // Fo = 400 with sg = 2 gives 160000 and 1600. The first passes the limit for two decimals
        // and is written as 160000.0, exactly eight columns; the second stays 1600.00.
        t::put_f(s, x, 8, a < 9.9999e4f ? 2 : a < 9.99999e5f ? 1 : 0);
      }
      break;
    }
    case 3:
    case -3:
      hkl3(4);
      reals({r.A, r.B, Fo}, 12, 4);
      t::put_f(s, safe_div(0.5f, r.d), 8, 5);
      break;
    case 4:
    case -4:
      hkl3(4);
      // Phi is held in radians, as the cosine and sine of layout 6 need it; only this layout
      // converts it to degrees.
      reals({Fo, fab, r.Phi * 57.29578f}, 12, 4);
      break;
    case 6:
      hkl3(4);
      // The observed amplitude is split with the calculated phase: Fo = 10 at a phase of pi/2
      // gives 0 and 10. Layout -6 writes the calculated parts instead.
      reals({Fo * std::cos(r.Phi), Fo * std::sin(r.Phi), sg}, 12, 4);
      break;
    case -6:
      hkl3(4);
      reals({r.A, r.B, sg}, 12, 4);
      break;
    default:
      return;
  }
  line(kFouUnit, s);
}

void Write_Phase_Reflection_Line(int n, int S, int j, const Reflection_Values& v) {
  const int jbt = job::Phase(S).Jbt;
  if (std::abs(jbt) != 2 || !t::unit_is_open(kPhaseHklUnit)) return;
  const Reflection_Items r = Reflection_Items_Of(n, j);
  if (r.Code != 1) return;
  float value = 0.0f, err = 0.0f;
  // The sign of Jbt chooses the quantity: 2 writes an intensity with Sigma, -2 an amplitude with
  // SigmaF.
  if (jbt == 2) {
    value = std::max(safe_div(v.Ic, v.dl), 1.0e-6f);
    err = v.Sigma;
  } else {
    value = std::sqrt(std::fabs(safe_div(r.F2, v.dl)));
    err = v.SigmaF;
  }
  // Three decimals are written, so a value of 0.0002 would appear as zero; the floors make it
  // 0.001 and keep the deviation at 0.002 or more. This floor also overrides the smaller one of
  // the intensity branch.
  value = std::max(value, 0.001f);
  err = std::max(err, 0.002f);
  static thread_local std::string s;
  s.clear();
  t::put_i(s, r.h, 4);
  t::put_i(s, r.k, 4);
  t::put_i(s, r.l, 4);
  // The extra column shifts the rest of the line, so it has to agree with the vector list in the
  // header.
  if (nvk_of(S) != 0) t::put_i(s, r.ivk, 4);
  t::put_i(s, r.Mult, 5);
  t::put_f(s, value, 15, 3);
  t::put_f(s, err, 15, 3);
  s += ' ';
  t::put_f(s, r.Position, 12, 4);
  s += ' ';
  t::put_f(s, r.H, 12, 4);
  line(kPhaseHklUnit, s);
}

// The three writers use separate units and filter for themselves, so a caller can pass any
// reflection without testing its Code or the layouts.
void Write_Reflection_File_Lines(int n, int S, int j, const Reflection_Values& v) {
  Write_Hkl_Line(n, S, j, v);
  Write_Fou_Line(n, S, j, v);
  Write_Phase_Reflection_Line(n, S, j, v);
}

void Write_Hkl_Phase_Trailer(int n) {
  // Only layout 1 ends a phase with a record of blanks.
  if (job::Pattern(n).Hkl == 1 && t::unit_is_open(kHklUnit)) line(kHklUnit, "        ");
}

}  // namespace refine::results
