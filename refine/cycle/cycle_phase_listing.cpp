// The listing blocks of a phase's parameters after its shifts. A triple is
// (value, shift, sigma) of a slot, a pair (value, sigma); the layouts are the
// run listing's, the summary's and the short results file's, joined from
// their pieces where the program keeps them as several texts.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/cycle/cycle_phase_listing.h"
#include "spacegroups/symmetry_kvector.h"

namespace refine::cycle::detail {

namespace {

using Items = std::vector<tx::OutItem>;

// Ties one phase and pattern (sw.k, sw.n) to the value, shift and sigma of its slots and to the
// three output units. A block builds its items first and hands them to out, sum or rpa, which drop
// them when that unit's switch is off; only a block that calls put or line directly has to test
// the switch itself. The switches are held by reference and must outlive the Lister.
struct Lister {
  const Listing_Switches& sw;
  const Phase_Shift_Work& w = state().Work;
  float v(int s) const { return job::Phase_Slot(sw.k, sw.n, s).Value; }
  // Slots are numbered from 1 and the work arrays from 0, so slot 1 is element 0. The caller keeps
  // s within the slot range; special_reflections_block, which computes its slot numbers, tests
  // them against kPhaseSlots first.
  float d(int s) const { return w.Slot_Shift[static_cast<std::size_t>(s - 1)]; }
  float g(int s) const { return w.Slot_Sigma[static_cast<std::size_t>(s - 1)]; }
  void triple(Items& it, int s) const {
    it.push_back(v(s));
    it.push_back(d(s));
    it.push_back(g(s));
  }
  void pair(Items& it, int s) const {
    it.push_back(v(s));
    it.push_back(g(s));
  }
  // The items follow the order of the list, not the numeric order: {1, 17, 2} puts slot 17 second
  // because the second line of the layout is meant for it.
  void triples(Items& it, std::initializer_list<int> slots) const {
    for (int s : slots) triple(it, s);
  }
  void triples_range(Items& it, int first, int last) const {
    for (int s = first; s <= last; ++s) triple(it, s);
  }
  void pairs(Items& it, std::initializer_list<int> slots) const {
    for (int s : slots) pair(it, s);
  }
  // Values of the slots, then their sigmas.
  void values_then_sigmas(Items& it, int first, int last) const {
    // Slots 38 to 40 give v38, v39, v40, g38, g39, g40, which suits a layout of two equal rows
    // such as 3F10.5,/,3F10.5. Pairs would mix sigmas into the row of values.
    for (int s = first; s <= last; ++s) it.push_back(v(s));
    for (int s = first; s <= last; ++s) it.push_back(g(s));
  }
  void out(std::string_view layout, const Items& it) const {
    if (sw.out) put(kOut, layout, it);
  }
  void sum(std::string_view layout, const Items& it) const {
    if (sw.sum) put(kSum, layout, it);
  }
  void rpa(std::string_view layout, const Items& it) const {
    if (sw.rpa) put(kRpa, layout, it);
  }
  void out_text(std::string_view layout, std::string_view text) const { out(layout, Items{text}); }
  void sum_text(std::string_view layout, std::string_view text) const { sum(layout, Items{text}); }
};

// Either sign of Irf counts. List_Phase_Parameters uses the answer to choose scale_block instead
// of the shape lines and the summary's profile block.
bool irf4(const Listing_Switches& sw) { return std::abs(job::Phase_Pattern(sw.k, sw.n).Irf) == 4; }

// ---------------------------------------------------------------------------
// The main blocks.
// ---------------------------------------------------------------------------
void profile_block_out(const Lister& L) {
  const auto& pc = job::Phase(L.sw.k);
  const bool tof = job::Pattern(L.sw.n).Uni == 1;
  const bool strain = pc.Str != 0;
  if (!strain && irf4(L.sw)) return;
  std::string f;
  if (!tof) {
    // The two texts differ only in the width of the second line, 3F12.6 with Str nonzero and
    // 3F10.6 without.
    f = strain ? "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F12.6/"
               : "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F10.6/";
    f += "' => Overall tem. factor: ',3f12.6/";
    f += "' => Halfwidth parameters: ',/,3(5X,3F12.6,/),";
    f += "' => Cell parameters: ',/,6(4x,3F12.6,/),";
    f += "' => Preferred orientation: ',/,2(5X,3F12.6,/),";
    f += "' => Asymmetry parameters: ',/,4(5X,3F12.6,/),";
    f += "' => X and Y parameters: ',/,2(5X,3F12.6,/),";
    if (!strain) f += "' => Strain parameters: ',/,3(5x,3F12.6,/),";
    f += "' => Size   parameters (G,L): ',2(/5x,3F12.6) )";
  } else {
    f = "(/' => Overall scale factor: ',3F16.9/' => T.O.F. extinct. parameter : ',3F12.6/";
    f += "' => Overall tem. factor: ',3f12.6/";
    f += "' => T.O.F. FWHM: sig2,sig1,sig0: ',/,3(5X,3F12.6,/),";
    f += "' => Cell parameters: ',/,6(4x,3F12.6,/),";
    f += "' => Preferred orientation: ',/,2(5X,3F12.6,/),";
    f += "' => T.O.F. shape a0,b0,a1,b1/kappa: ',/,4(5X,3F12.6,/),";
    f += "' => Xtof and Ytof parameters: ',/,2(5X,3F12.6,/),";
    if (!strain) f += "' => Strain parameters s2,s1,s0: ',/,3(5X,3F12.6,/),";
    f += "' => Size   parameters z1,z0: ',2(/5X,3F12.6) )";
  }
  Items it;
  L.triples(it, {1, 17, 2, 3, 4, 5});
  // The cell does not come from the slots as the other triples do: values and sigmas are taken
  // from the work area's Cell and Cell_Sigma, and only the shifts from slots 6 to 11 (elements 5
  // to 10).
  for (std::size_t i = 0; i < 6; ++i) {
    it.push_back(L.w.Cell[i]);
    it.push_back(L.w.Slot_Shift[5 + i]);
    it.push_back(L.w.Cell_Sigma[i]);
  }
  L.triples(it, {12, 13, 14, 35, 36, 37, 15, 16});
  // The condition must stay the same as that of the strain line in the layout, or the size numbers
  // would print under the wrong title. When Str is 1, 3 or 4, strain_blocks lists these same slots
  // as coefficients of its own models.
  if (!strain) L.triples(it, {18, 19, 20});
  L.triples(it, {34, 51});
  L.out(f, it);
  if (!strain) {
    const auto& pp = job::Phase_Pattern(L.sw.k, L.sw.n);
    if (pp.Npr == 11) {
      Items s;
      L.triples_range(s, 46, 50);
      L.out("(' => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ',5(/5X,3F12.6))", s);
    }
    if (tof) {
      Items s;
      // Slots 46 to 48 fill the three FWHM lines and slot 49 the strain line below them.
      L.triples_range(s, 46, 49);
      L.out("(/' => T.O.F. FWHM: GAM2,GAM1,GAM0: ',/,3(5X,3F12.6,/),' => STRAIN PARAMETER  LSTR : ',/,(5X,3F12.6,/) )",
            s);
    }
  }
}

// The slots of the 24 scale factors, six to a printed group. The numbers are not contiguous
// because the slots between serve other lines: 6 to 11 carry the cell shifts, 13 to 19 the
// extinction parameters and 35 the Lambda/2 parameter.
constexpr std::array<int, 6> kScale1 = {1, 2, 3, 4, 5, 12};
constexpr std::array<int, 6> kScale2 = {20, 21, 22, 23, 24, 25};
constexpr std::array<int, 6> kScale3 = {26, 27, 28, 29, 30, 31};
constexpr std::array<int, 6> kScale4 = {32, 33, 34, 36, 37, 38};

// Puts a text of five blanks before the numbers of each slot, one item for the A of a repeated
// group such as 7(A,3F16.6,/). The flag has to suit the layout: three numbers a line for a triple,
// two for a pair.
template <std::size_t N>
void five_blank_lines(const Lister& L, Items& it, const std::array<int, N>& slots, bool triple) {
  for (int s : slots) {
    it.push_back(std::string_view("     "));
    if (triple)
      L.triple(it, s);
    else
      L.pair(it, s);
  }
}

// Serves both units: triples for the run listing when to_out is true, pairs for the summary when
// it is false. With domains, the listing call must come first, since it stores the last domain's
// fraction and sigma that the summary call prints.
void scale_block(const Lister& L, bool to_out) {
  const auto& pc = job::Phase(L.sw.k);
  const auto& pp = job::Phase_Pattern(L.sw.k, L.sw.n);
  const int N = pc.N_Domains;
  auto& w = state().Work;
  const char* num = to_out ? "3F16.6" : "2F16.6";
  // Builds the layout of a title followed by the given number of lines; six lines for the listing
  // give (/,A,/,6(A,3F16.6,/)).
  const auto lay = [&](int lines) {
    return std::string("(/,A,/,") + std::to_string(lines) + "(A," + num + ",/))";
  };
  // The loop stops at the shorter of the list and count, while the layout is made for count lines,
  // so count should equal the length of the list, as it does in the calls below.
  const auto group = [&](const char* title, const auto& slots, int count) {
    Items it{std::string_view(title)};
    for (std::size_t i = 0; i < slots.size() && i < static_cast<std::size_t>(count); ++i) {
      it.push_back(std::string_view("     "));
      if (to_out)
        L.triple(it, slots[i]);
      else
        L.pair(it, slots[i]);
    }
    if (to_out)
      L.out(lay(count), it);
    else
      L.sum(lay(count), it);
  };
  if (!to_out) L.sum("(/,A,/,/)", Items{std::string_view(" ==> OVERALL PARAMETERS:")});
  if (N > 0) {
    // The last fraction is 1 minus the others, its sigma their sigmas in quadrature.
    std::array<int, 23> fr{};
    const std::array<int, 24> all = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
    // Slot 1 is the overall scale factor, so the fractions start one place later in the list:
    // fraction 1 is slot 2, fraction 5 is slot 12, fraction 6 is slot 20 and fraction 23 is slot
    // 38.
    for (std::size_t i = 0; i < 23; ++i) fr[i] = all[i + 1];
    float sum_f = 0.0f, sum_s = 0.0f;
    // Only the first N - 1 fractions have slots. With N = 3, fractions 0.5 and 0.3 with sigmas
    // 0.03 and 0.04 leave 0.2 for the third, with sigma sqrt(0.0009 + 0.0016) = 0.05. The bound of
    // 23 keeps the index inside fr.
    for (int i = 1; i < N && i <= 23; ++i) {
      sum_f += L.v(fr[static_cast<std::size_t>(i - 1)]);
      sum_s += L.g(fr[static_cast<std::size_t>(i - 1)]) * L.g(fr[static_cast<std::size_t>(i - 1)]);
    }
    if (to_out) {
      // Stored even when the listing switch is off, because the summary call reads both values
      // from the work area.
      w.Last_Domain_Fraction = 1.0f - sum_f;
      w.Last_Domain_Sigma = std::sqrt(sum_s);
      Items s{std::string_view(" => Scale factor : ")};
      L.triple(s, 1);
      L.out("(/,A,3F16.6,/)", s);
      const std::array<int, 5> d1 = {2, 3, 4, 5, 12};
      group(" => Domain Fractions ( 1: 5): ", d1, 5);
      // The limits are one above the group ends because the last fraction is printed on its own
      // line: N = 6 has five fractions with slots, which the first group covers, and N = 7 is the
      // first to need slot 20. A group prints all six of its slots once it is opened.
      if (N > 6) group(" => Domain Fractions ( 6:11): ", kScale2, 6);
      if (N > 12) group(" => Domain Fractions (12:17): ", kScale3, 6);
      if (N > 18) group(" => Domain Fractions (18:23): ", kScale4, 6);
      L.out("(A,I2,A,2F16.6,/)", Items{std::string_view(" => Domain Fraction  ( "), N, std::string_view("): "),
                                       w.Last_Domain_Fraction, w.Last_Domain_Sigma});
    } else {
      Items s{std::string_view(" => Scale factor           : ")};
      L.pair(s, 1);
      L.sum("(/,A,2F16.6,/)", s);
      for (int i = 1; i <= N; ++i) {
        // The last domain takes the stored remainder. A domain before it with a number above 23
        // has no slot in the list and prints zeros.
        const bool last = i == N;
        const float f = last ? w.Last_Domain_Fraction : (i <= 23 ? L.v(fr[static_cast<std::size_t>(i - 1)]) : 0.0f);
        const float s2 = last ? w.Last_Domain_Sigma : (i <= 23 ? L.g(fr[static_cast<std::size_t>(i - 1)]) : 0.0f);
        L.sum("(A,I2,A,2F16.6)", Items{std::string_view(" => Domain fraction ( "), i, std::string_view("):  "), f, s2});
      }
    }
  } else {
    // Without domains the same slots are plain scale factors. The first group is printed whatever
    // Num_ScaleFact is, and each further group is printed whole as soon as one of its factors is
    // in use: 8 factors print 12 lines.
    group(" => Scale factors ( 1: 6): ", kScale1, 6);
    if (pp.Num_ScaleFact > 6) group(" => Scale factors ( 7:12): ", kScale2, 6);
    if (pp.Num_ScaleFact > 12) group(" => Scale factors (13:18): ", kScale3, 6);
    if (pp.Num_ScaleFact > 18) group(" => Scale factors (19:24): ", kScale4, 6);
  }
  const std::array<int, 7> ext = {13, 14, 15, 16, 17, 18, 19};
  Items e{std::string_view(to_out ? " => Extinction Parameters: " : " => Extinction parameters: ")};
  five_blank_lines(L, e, ext, to_out);
  if (to_out)
    L.out("(/,A,/,7(A,3F16.6,/))", e);
  else
    L.sum("(/,A,/,7(A,2F16.6,/))", e);
  // The Lambda/2 parameter goes to the run listing only, and not for patterns with Uni equal to
  // 10.
  if (to_out && job::Pattern(L.sw.n).Uni != 10) {
    L.out_text("(/,A)", " => Lambda/2 param: ");
    Items l{std::string_view("      ")};
    L.triple(l, 35);
    L.out("(A,3F16.6)", l);
  }
}

void shape_lines_out(const Lister& L) {
  const auto& pp = job::Phase_Pattern(L.sw.k, L.sw.n);
  const auto& pat = job::Pattern(L.sw.n);
  if (pat.Lambda2_UVW_Given != 0) {
    Items it{std::string_view(" => U,V,W for Lambda(2): ")};
    L.triples(it, {43, 44, 45});
    L.out("(A,3(/,5X,3F8.5))", it);
  }
  // Slots 41 and 42 are listed for Npr 4 and for 7 upwards, not for 5 or 6. They carry different
  // quantities, so the title is chosen by Uni first and then by Npr.
  if (pp.Npr == 4 || pp.Npr > 6) {
    const char* t = pat.Uni == 1    ? " => Absorption parameters: "
                    : pp.Npr == 7 ? " => Further shape parameters (S_L and D_L): "
                                  : " => Further shape parameters : ";
    Items it{std::string_view(t)};
    L.triples(it, {41, 42});
    L.out("(A,2(/,5X,3F10.6))", it);
  }
}

// Tells whether K is equivalent to -K for the lattice of phase k. The test takes the lattice as a
// single letter, so only the first character of the lattice type is passed, and an empty type
// counts as P.
bool vector_equivalent(int k, int v) {
  const auto& K = codes::Vector(k, v).K;
  const auto& lt = codes::Phase_Areas(k).Space_Group.Lattice_Type;
  const std::string letter(lt.view().substr(0, 1));
  return tavelox::symmetry::Minus_K_Test({K[0].Value, K[1].Value, K[2].Value}, letter.empty() ? "P" : letter);
}

void vectors_out(const Lister& L) {
  const auto& pc = job::Phase(L.sw.k);
  // The loop is limited to kMaxVectorsListed, while the half used inside it is taken from the full
  // Nvk.
  const int nvk = std::min(pc.Nvk, kMaxVectorsListed);
  bool header = false;
  for (int v = 1; v <= nvk; ++v) {
    const bool eq = vector_equivalent(L.sw.k, v);
    // A vector of the second half is left out when it is equivalent to its negative. With Nvk = 4,
    // vectors 1 and 2 are listed in any case, and 3 and 4 only if they are not equivalent to -K.
    // The summary lists them without this choice.
    if (!(v <= pc.Nvk / 2 || !eq)) continue;
    // The column heading waits for the first vector that is really listed, so a phase whose
    // vectors are all skipped gets no empty table.
    if (!header) {
      L.out_text("(/,35X,A)", "Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz     sKz");
      header = true;
    }
    Items it{std::string_view(" => Propagation Vector"), v, std::string_view(" [K]=")};
    for (std::size_t c = 0; c < 3; ++c) {
      it.push_back(codes::Vector(L.sw.k, v).K[c].Value);
      it.push_back(L.w.K_Shift[static_cast<std::size_t>(v - 1)][c]);
      it.push_back(L.w.K_Sigma[static_cast<std::size_t>(v - 1)][c]);
    }
    const char* remark = std::abs(pc.Jbt) == 5 ? " "
                         : eq                  ? " -> K equivalent to -K "
                                               : " -> K non-equivalent to -K (1/2 * Fourier_C)";
    it.push_back(std::string_view(remark));
    L.out("(A,I3,A,3(3F8.4,1X),A)", it);
  }
}

// Writes to two units: the cell and the vectors with sigmas to the summary, and the CELL, SIGM,
// NNVK and VECK records to the short results file. The cell is not part of profile_block_sum, so
// this function has to run for it to appear in the summary.
void cell_and_vectors_sum(const Lister& L) {
  const auto& pc = job::Phase(L.sw.k);
  L.sum_text("(/,A)", " => Cell parameters      :");
  // put and line go straight to the unit without the Lister's switch test, so the test is made
  // here.
  if (L.sw.sum) {
    for (std::size_t i = 0; i < 6; ++i) put(kSum, "(27X,2F10.5)", {L.w.Cell[i], L.w.Cell_Sigma[i]});
    line(kSum, " ");
  }
  Items cell{std::string_view("CELL ")}, sig{std::string_view("SIGM ")};
  for (std::size_t i = 0; i < 6; ++i) {
    cell.push_back(L.w.Cell[i]);
    sig.push_back(L.w.Cell_Sigma[i]);
  }
  L.rpa("(A,6F10.5)", cell);
  L.rpa("(A,6F10.5)", sig);
  // The count is written before the return below, so the short file has an NNVK record even for a
  // phase without vectors. It is the full Nvk, which can exceed the number of VECK records that
  // follow.
  L.rpa("(A,I5)", Items{std::string_view("NNVK "), pc.Nvk});
  if (pc.Nvk == 0) return;
  L.sum_text("(/,A,/)", " => Propagation vectors [K]:");
  const int nvk = std::min(pc.Nvk, kMaxVectorsListed);
  for (int v = 1; v <= nvk; ++v) {
    const auto& K = codes::Vector(L.sw.k, v).K;
    const auto& S = L.w.K_Sigma[static_cast<std::size_t>(v - 1)];
    const bool eq = vector_equivalent(L.sw.k, v);
    const char* remark = std::abs(pc.Jbt) == 5 ? " " : eq ? " K equivalent to -K " : "K non-equivalent to -K (1/2 * Fourier_C)";
    L.sum("(I5,3F10.5,' ->',A,/,5X,3F10.5)",
          Items{v, K[0].Value, K[1].Value, K[2].Value, std::string_view(remark), S[0], S[1], S[2]});
    L.rpa("(A,I2,3F10.5,/,A,3F10.5)", Items{std::string_view("VECK"), v, K[0].Value, K[1].Value, K[2].Value,
                                           std::string_view("SIGM "), S[0], S[1], S[2]});
  }
  if (L.sw.sum) line(kSum, " ");
}

// The summary's counterpart of profile_block_out, with (value, sigma) pairs and without the cell.
// As there, each line of the layout has its slots at the same place in the item list.
void profile_block_sum(const Lister& L) {
  const auto& pc = job::Phase(L.sw.k);
  const bool tof = job::Pattern(L.sw.n).Uni == 1;
  const bool strain = pc.Str != 0;
  std::string f;
  if (!tof) {
    f = "(' => overall scale factor : ',2F16.9/,' => Eta(p-v) or m(p-vii) : ',2F10.5/,";
    f += "' => Overall tem. factor  : ',2F10.5/,";
    f += "' => Halfwidth parameters : ',2F10.5/2(27X,2F10.5,/),";
    f += "' => Preferred orientation: ',2F10.5/27X,2F10.5/,";
    f += "' => Asymmetry parameters : ',2F10.5/3(27X,2F10.5,/),";
    f += "' => X and y parameters   : ',2F10.5/27X,2F10.5/,";
    if (!strain) f += "' => Strain parameters    : ',2F10.5/2(27X,2F10.5,/),";
    f += "' => Size parameters (G,L): ',2F10.5/27X,2F10.5)";
  } else {
    f = "(' => Overall scale factor : ',2F16.9/,' => T.O.F. extinction    : ',2F10.5/,";
    f += "' => Overall tem. factor  : ',2F10.5/,";
    f += "' => T.O.F. FWHM sig-2,1,0: ',2F10.5/2(27X,2F10.5,/),";
    f += "' => Preferred orientation: ',2F10.5/27X,2F10.5/,";
    f += "' => T.O.F.   a0,b0,a1,b1 : ',2F10.5/3(27X,2F10.5,/),";
    f += "' => Xtof and ytof params : ',2F10.5/27X,2F10.5/,";
    if (!strain) f += "' => Strain par. s2,s1,s0 : ',2F10.5/2(27X,2F10.5/),";
    f += "' => Size parameters z1,z0: ',2F10.5/27X,2F10.5)";
  }
  Items it;
  L.pairs(it, {1, 17, 2, 3, 4, 5, 12, 13, 14, 35, 36, 37, 15, 16});
  // The copy is taken before the strain pairs are added. Its 14 pairs, 28 numbers, fill the short
  // file's records from SCAL to XYPA (2 + 2 + 2 + 6 + 4 + 8 + 4).
  Items rp = it;
  if (!strain) L.pairs(it, {18, 19, 20});
  L.pairs(it, {34, 51});
  L.sum(f, it);
  if (!strain) {
    const auto& pp = job::Phase_Pattern(L.sw.k, L.sw.n);
    if (pp.Npr == 11) {
      Items s;
      for (int q = 46; q <= 50; ++q) L.pair(s, q);
      L.sum("(' => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ',5(/27X,2F10.5) )", s);
    }
    if (tof) {
      Items s;
      for (int q = 46; q <= 49; ++q) L.pair(s, q);
      L.sum("(/' => T.O.F. FWHM gam-2,1,0: ',2F10.5/2(27X,2F10.5/),' => Strain parameter LSTR: ',2F10.5 )", s);
    }
    // The ten numbers of the STRA and SIZE records join the copy only when Str is zero, since
    // slots 18 to 20 are plain strain parameters only then.
    L.pairs(rp, {18, 19, 20, 34, 51});
  }
  L.rpa("('SCAL ',2F14.9/, 'SHAP ',2F9.5/,'BOVE ',2F9.4/, 'HUVW ',6F9.4/, 'PREF ',4F9.4/, 'ASYM ',8F9.4/,'XYPA ',"
        "4F9.4/, 'STRA ',6F9.4/,'SIZE ',4F9.4)",
        rp);
}

void shape_lines_sum(const Lister& L) {
  const auto& pp = job::Phase_Pattern(L.sw.k, L.sw.n);
  const auto& pat = job::Pattern(L.sw.n);
  if (pat.Lambda2_UVW_Given != 0) {
    Items it{std::string_view(" => U,V,W for Lambda(2)  : ")};
    L.pairs(it, {43, 44, 45});
    L.sum("(A,/,3(27X,2F10.5,/),/)", it);
  }
  // The same condition as in shape_lines_out, so that both units list slots 41 and 42 for the same
  // phases.
  if (pp.Npr == 4 || pp.Npr > 6) {
    Items it{std::string_view(pat.Uni == 1 ? " => Absorption parameters: " : " => Add. shape parameters: ")};
    L.pairs(it, {41, 42});
    L.sum("(/,A,/,2(27X,2F10.5,/),/)", it);
  }
}

// ---------------------------------------------------------------------------
// Size, strain and shift models.
// ---------------------------------------------------------------------------
void phase_shift_block(const Lister& L) {
  if (job::Phase_Pattern(L.sw.k, L.sw.n).Ph_Shift == 0) return;
  L.out_text("(/,/,A)", " =>  Phase-dependent shift parameters ");
  L.sum_text("(/,/,A)", " =>  Phase-dependent shift parameters ");
  const char* names[3] = {"       Zero_Ph: ", "      SyCos_Ph: ", "      SySin_Ph: "};
  // The three names belong to slots 95, 96 and 97 in this order. The further parameters listed by
  // List_Further_Parameters start right after them, at slot 98.
  for (int i = 0; i < 3; ++i) {
    Items t{std::string_view(names[i])}, p{std::string_view(names[i])};
    L.triple(t, 95 + i);
    L.pair(p, 95 + i);
    L.out("(A,3F14.6)", t);
    L.sum("(A,2F14.6)", p);
  }
}

// One printed line of coefficients: the heading and the run of consecutive slots under it. The
// names in the heading must be in slot order and as many as count, since the numbers are placed by
// position alone.
struct D_Line {
  const char* label;
  int first, count;
};
// The lines of one ModS: a line of D2 coefficients from slot 64 and one or more lines of D4
// coefficients from slot 70.
struct Quartic_Model {
  int ModS;
  D_Line d2;
  std::vector<D_Line> d4;
};

const char* kD4First = " =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 ";
// The table is a function-local static, built on the first call and kept until the program ends,
// so the pointers that quartic_model returns into it stay valid.
const std::vector<Quartic_Model>& quartic_models() {
  static const std::vector<Quartic_Model> m = {
      {101,
       {" =>        D2_200              D2_020              D2_002              D2_011              D2_101              D2_110", 64, 6},
       {{kD4First, 70, 5},
        {" =>        D4_022                   D4_211                   D4_121                   D4_112                     D4_301", 75, 5},
        {" =>        D4_301                   D4_130                   D4_103                   D4_013                     D4_031", 80, 5}}},
      {102,
       {" =>        D2_200              D2_020              D2_002              D2_101", 64, 4},
       {{kD4First, 70, 5},
        {" =>        D4_022                   D4_121                   D4_301                   D4_103", 75, 4}}},
      {-102,
       {" =>        D2_200              D2_020              D2_002              D2_110", 64, 4},
       {{kD4First, 70, 5},
        {" =>        D4_022                   D4_112                   D4_310                   D4_130", 75, 4}}},
      {103, {" =>        D2_200              D2_020              D2_002", 64, 3},
       {{kD4First, 70, 5}, {" =>        D4_022                 ", 75, 1}}},
      {104, {" =>        D2_200              D2_002", 64, 2},
       {{" =>        D4_400                   D4_004                   D4_220                     D4_202 ", 70, 4}}},
      {106, {" =>        D2_200              D2_002", 64, 2},
       {{" =>        D4_400                   D4_004                   D4_112                    D4_211 ", 70, 4}}},
      {108, {" =>        D2_200              D2_002", 64, 2},
       {{" =>        D4_400                   D4_004                   D4_112", 70, 3}}},
      {113, {" =>        D2_200", 64, 1}, {{" =>        D4_400                   D4_220", 70, 2}}},
  };
  return m;
}

// Maps models that share a set of coefficients to the one entry that stands for them: 105 uses
// 104, 107 uses 106, 109 to 112 use 108, and 114 uses 113. The groups are those of strain_tables
// with 100 added. Any other value without an entry gives null, and the caller then prints no
// coefficients.
const Quartic_Model* quartic_model(int mods) {
  int key = mods;
  if (mods == 105) key = 104;
  if (mods == 107) key = 106;
  if (mods >= 108 && mods <= 112) key = 108;
  if (mods == 114) key = 113;
  for (const auto& q : quartic_models())
    if (q.ModS == key) return &q;
  return nullptr;
}

// ModS selects one of three kinds of model: 1 or 2 for three shifts in slots 38 to 40, -2 to -10
// for a list of hkl conditions, and the quartic models for the rest. The value -102 lies outside
// the range of the conditions and so reaches the quartic lookup. Nothing is written when Sol is
// zero.
void hkl_shift_block(const Lister& L) {
  const auto& pc = job::Phase(L.sw.k);
  const auto& ms = job::Microstructure(L.sw.k);
  if (pc.Sol == 0) return;
  const int mods = ms.ModS;
  L.out_text("(/,/,A,/)", " => Additional Shift Parameters");
  if (mods == 1 || mods == 2) {
    L.out_text("(A)", "    Shift1   delta   Sigma   Shift2   delta   Sigma   Shift3   delta   Sigma ");
    Items t;
    L.triples(t, {38, 39, 40});
    L.out("(1X,5(3F8.4,1X))", t);
  } else if (mods <= -2 && mods >= -10) {
    // The negative of ModS is the number of conditions, each with one parameter from slot 64 on:
    // ModS = -3 prints three conditions with slots 64, 65 and 66. Shift_Condition_List must hold
    // at least that many entries.
    for (int i = 1; i <= -mods; ++i) {
      const auto& N = ms.Shift_Condition_List[static_cast<std::size_t>(i - 1)].N;
      Items t{N[0], std::string_view("H + "), N[1], std::string_view("K + "), N[2], std::string_view("L = "),
              N[3], std::string_view("n +/- "), N[4], std::string_view("   Shift-param:")};
      L.triple(t, 63 + i);
      L.out("(3X,5(I3,A),3F12.5)", t);
    }
  } else if (const Quartic_Model* q = quartic_model(mods)) {
    const auto d_line = [&](const D_Line& d, bool wide) {
      L.out_text("(A)", d.label);
      Items t;
      L.triples_range(t, d.first, d.first + d.count - 1);
      L.out(wide ? "(1X,6(3F7.3,1X))" : "(1X," + std::to_string(d.count) + "(3F8.4,1X))", t);
    };
    // Only model 101 has six D2 coefficients in a line. The narrower F7.3 keeps that line at 1 + 6
    // x 22 = 133 characters, where F8.4 would need 1 + 6 x 25 = 151.
    d_line(q->d2, mods == 101);
    for (const auto& d : q->d4) d_line(d, false);
  }
  if (L.sw.out) put(kOut, "(/,/)", {});
  // The summary repeats the three-shift and the condition models, with sigmas but without shifts.
  if (mods == 1 || mods == 2) {
    L.sum_text("(/,A,/)", " => Additional Shift Parameters");
    L.sum_text("(22X,A)", " Shift1    Shift2    Shift3");
    Items t;
    L.values_then_sigmas(t, 38, 40);
    L.sum("(22X,3F10.5,/,22X,3F10.5)", t);
  } else if (mods <= -2 && mods >= -10) {
    L.sum_text("(/,A,/)", " => Additional Shift Parameters");
    for (int i = 1; i <= -mods; ++i) {
      const auto& N = ms.Shift_Condition_List[static_cast<std::size_t>(i - 1)].N;
      Items t{N[0], std::string_view("H + "), N[1], std::string_view("K + "), N[2], std::string_view("L = "),
              N[3], std::string_view("n +/- "), N[4], std::string_view("   Shift-param:")};
      L.pair(t, 63 + i);
      L.sum("(3X,5(I3,A),2F12.5)", t);
    }
  }
}

// One line of strain coefficients with two headings, the wide one spaced for the listing's triples
// and the narrow one for the summary's single columns. Both name the same slots, count of them
// starting at first.
struct Strain_Line {
  const char* wide;
  const char* narrow;
  int first, count;
};
// The Strain_Model values that share one set of coefficients, and the lines that print it.
struct Strain_Table {
  std::vector<int> models;
  std::vector<Strain_Line> lines;
};

// Coefficients start at slot 18 and go on without a gap from line to line (18, 23, 28 for model
// 1). A model number stands in one table only, which keeps strain_blocks from printing the same
// slots twice.
const std::vector<Strain_Table>& strain_tables() {
  static const std::vector<Strain_Table> t = {
      {{1},
       {{" =>           S_400                      S_040                      S_004                      S_220                        S_202 ",
         " =>    S_400       S_040       S_004       S_220       S_202 ", 18, 5},
        {" =>           S_022                      S_211                      S_121                      S_112                        S_301",
         " =>    S_022       S_211       S_121       S_112       S_301", 23, 5},
        {" =>           S_301                      S_130                      S_103                      S_013                        S_031",
         " =>    S_301       S_130       S_103       S_013       S_031", 28, 5}}},
      {{2},
       {{" =>           S_400                      S_040                      S_004                      S_220                      S_202 ",
         " =>    S_400       S_040       S_004       S_220       S_202 ", 18, 5},
        {" =>           S_022                      S_121                      S_301                      S_103",
         " =>    S_022       S_121       S_301       S_103", 23, 4}}},
      {{-2},
       {{" =>           S_400                      S_040                      S_004                      S_220                        S_202 ",
         " =>    S_400       S_040       S_004       S_220       S_202 ", 18, 5},
        {" =>           S_022                      S_112                      S_310                      S_130",
         " =>    S_022       S_112       S_310       S_130", 23, 4}}},
      {{3},
       {{" =>            S_400                       S_040                       S_004                       S_220                         "
         "S_202                       S_022",
         " =>    S_400       S_040       S_004       S_220       S_202       S_022", 18, 6}}},
      {{4, 5},
       {{" =>             S_400                        S_004                        S_220                        S_202",
         " =>    S_400       S_004       S_220       S_202", 18, 4}}},
      {{6, 7},
       {{" =>             S_400                        S_004                        S_112                        S_211",
         " =>    S_400       S_004       S_112       S_211", 18, 4}}},
      {{8, 9, 10, 11, 12},
       {{" =>             S_400                        S_004                        S_112",
         " =>    S_400       S_004       S_112", 18, 3}}},
      {{13, 14},
       {{" =>             S_400                        S_220", " =>    S_400       S_220", 18, 2}}},
  };
  return t;
}

// A series of independent tests on Str, the size model, the strain model and Npr, so one phase can
// get several of the blocks. Str = 3, for example, gives both a strain block and the generalized
// size block at the end.
void strain_blocks(const Lister& L) {
  const auto& pc = job::Phase(L.sw.k);
  const auto& ms = job::Microstructure(L.sw.k);
  const auto& pp = job::Phase_Pattern(L.sw.k, L.sw.n);
  // Additional strain parameters.
  if (ms.Strain_Model > 8 && pc.Str == 0) {
    L.out_text("(/,/,A,/,/)", " => Additional strain parameters:");
    Items t;
    L.triples_range(t, 21, 25);
    L.out("(1X,5(3F8.2,1X))", t);
    if (L.sw.out) put(kOut, "(/,/)", {});
    L.sum_text("(/,A,/)", " => Additional strain parameters ==>");
    Items s;
    L.values_then_sigmas(s, 21, 25);
    L.sum("(5F10.5,/,5F10.5)", s);
  }
  // Size model.
  const int z = ms.Size_Model;
  if (z >= -9 && z <= -2) {
    L.out_text("(/,A)", " => Size-broadening parameters + hkl-conditions:");
    L.sum_text("(/,A)", " => Size-broadening parameters + hkl-conditions:");
    // The negative of the size model is the number of conditions, each with one parameter from
    // slot 51 on: a model of -3 uses slots 51 to 53. The condition numbers are printed as F6.2
    // here, while the shift conditions use I3.
    for (int i = 1; i <= -z; ++i) {
      const auto& q = ms.Size_Condition_List[static_cast<std::size_t>(i - 1)].Values;
      const Items head{q[0], std::string_view(" H + "), q[1], std::string_view(" K + "), q[2], std::string_view(" L = "),
                       q[3], std::string_view(" n +/- "), q[4], std::string_view("   Size-param:")};
      Items t = head, p = head;
      L.triple(t, 50 + i);
      L.pair(p, 50 + i);
      L.out("(3X,5(F6.2,A),3F12.5)", t);
      L.sum("(3X,5(F6.2,A),2F12.5)", p);
    }
  } else if (z == 30 || z > 14) {
    const char* title = z == 30 ? " => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl"
                                : " => Spherical Harmonics coeff.(size):";
    Items t{std::string_view(title)}, p{std::string_view(title)};
    // Nine coefficients, slots 51 to 59, are printed in three rows of three. The same slots serve
    // either title, which is why the model number decides it.
    L.triples_range(t, 51, 59);
    for (int s = 51; s <= 59; ++s) L.pair(p, s);
    L.out("(/,A,3(/,3(1X,3F14.6)))", t);
    L.sum("(/,A,3(/,3(1X,2F11.5)))", p);
  }
  // Strain model.
  const int str = pc.Str;
  if ((str == 1 || str == 3) && ms.Strain_Model != 0) {
    L.out_text("(/,A,/)", " => Generalized S_HKL strain parameters:");
    L.sum_text("(/,A,/)", " => Generalized S_HKL strain parameters ==>");
    // Model 5, for example, matches the table for {4, 5} and prints slots 18 to 21 on one line. A
    // model found in no table leaves just the titles.
    for (const auto& table : strain_tables()) {
      bool hit = false;
      for (int m : table.models) hit = hit || m == ms.Strain_Model;
      if (!hit) continue;
      for (std::size_t li = 0; li < table.lines.size(); ++li) {
        const auto& sl = table.lines[li];
        L.out_text("(A)", sl.wide);
        Items t;
        L.triples_range(t, sl.first, sl.first + sl.count - 1);
        L.out("(1X," + std::to_string(sl.count) + "(3F12.6,1X))", t);
        L.sum_text("(A)", sl.narrow);
        Items s;
        L.values_then_sigmas(s, sl.first, sl.first + sl.count - 1);
        const std::string n = std::to_string(sl.count);
        std::string lay = "(" + n + "F12.6,/," + n + "F12.6)";
        // Model 1 departs from the common layout on two lines: the sigmas of slots 18 to 22 and
        // the values of slots 23 to 27 are printed with five decimals instead of six. Its third
        // line keeps the common layout.
        if (ms.Strain_Model == 1 && li == 0) lay = "(5F12.6,/,5F12.5)";
        if (ms.Strain_Model == 1 && li == 1) lay = "(5F12.5,/,5F12.6)";
        L.sum(lay, s);
        // The short file gets a GSTR record with the values and a SIGM record with the sigmas for
        // each printed line, so a model with three lines gives three such pairs.
        Items r{std::string_view("GSTR ")};
        for (int q = sl.first; q < sl.first + sl.count; ++q) r.push_back(L.v(q));
        r.push_back(std::string_view("SIGM "));
        for (int q = sl.first; q < sl.first + sl.count; ++q) r.push_back(L.g(q));
        L.rpa("(A," + n + "F12.6,/,A," + n + "F12.6)", r);
      }
    }
  } else if ((str == 1 || str == 3) && ms.Strain_Model == 0) {
    L.out_text("(/,/,A,/,/)", " => Generalized strain parameters:");
    Items a, b;
    // Without a tabulated model the ten coefficients in slots 18 to 27 have no names to print and
    // go out as two rows of five.
    L.triples_range(a, 18, 22);
    L.triples_range(b, 23, 27);
    L.out("(1X,5(3F8.2,1X))", a);
    if (L.sw.out) put(kOut, "(/,/)", {});
    L.out("(1X,5(3F8.2,1X))", b);
    L.sum_text("(/,A,/)", " => Generalized strain parameters ==>");
    Items s1, s2;
    L.values_then_sigmas(s1, 18, 22);
    L.values_then_sigmas(s2, 23, 27);
    L.sum("(5F10.5,/,5F10.5)", s1);
    L.sum("(5F10.5,/,5F10.5)", s2);
    if (L.sw.sum) line(kSum, " ");
    // The first slots of the two rows above; each row becomes its own GSTR and SIGM records.
    for (int first : {18, 23}) {
      Items r{std::string_view("GSTR ")};
      for (int q = first; q < first + 5; ++q) r.push_back(L.v(q));
      r.push_back(std::string_view("SIGM "));
      for (int q = first; q < first + 5; ++q) r.push_back(L.g(q));
      L.rpa("(A,5F10.5,/,A,5F10.5)", r);
    }
  } else if (str == 4) {
    L.out_text("(/,/,A,/,/)", " => Spherical harmonics strain parameters:");
    // The harmonics use the same ten slots as the generalized strain parameters. Only their titles
    // and number widths differ, and no record goes to the short file.
    Items a, b;
    L.triples_range(a, 18, 22);
    L.triples_range(b, 23, 27);
    L.out("(1X,5(3F12.6,1X))", a);
    if (L.sw.out) put(kOut, "(/,/)", {});
    L.out("(1X,5(3F12.6,1X))", b);
    L.sum_text("(/,A,/)", " => Spherical harmonics strain parameters ==>");
    Items s1, s2;
    L.values_then_sigmas(s1, 18, 22);
    L.values_then_sigmas(s2, 23, 27);
    L.sum("(5F12.6,/,5F12.6)", s1);
    L.sum("(5F12.6,/,5F12.6)", s2);
    if (L.sw.sum) line(kSum, " ");
  }
  // Lorentzian anisotropic-strain mixing.
  if (ms.Strain_Model != 0 && pp.Npr >= 7) {
    L.out_text("(/,A)", " =>   Lorentzian-Anisotropic-Strain Mixing Parameter");
    L.sum_text("(/,A)", " =>   Lorentzian-Anisotropic-Strain Mixing Parameter");
    Items t, p;
    L.triple(t, 33);
    L.pair(p, 33);
    L.out("(5X,3F12.6)", t);
    L.sum("(5X,2F12.6)", p);
  }
  // Generalised size.
  if (str == 2 || str == 3) {
    L.out_text("(/,/,A,/,/)", " => Generalized size parameters ==>");
    Items t;
    // Six triples, 18 numbers, printed nine to a row, so a row holds three parameters.
    L.triples_range(t, 51, 56);
    L.out("(2X,9F12.4,/,2X,9F12.4)", t);
    L.sum_text("(/,A,/)", " => Generalized size parameters ==>");
    Items s;
    L.values_then_sigmas(s, 51, 56);
    L.sum("(6F12.6,/,6F12.6)", s);
    if (L.sw.sum) line(kSum, " ");
    // The short file takes the same items as the summary, a row of six values and a row of six
    // sigmas, with no record name in front.
    L.rpa("(6F12.6,/,6F12.6)", s);
  }
}

void march_dollase_block(const Lister& L) {
  const auto& pat = job::Pattern(L.sw.n);
  if (pat.Nor != 2 && pat.Nor != 3) return;
  // Runs before the axes and the MD_Copies are read for printing, and also when both units are
  // switched off. Moving it below the loop would print what was there before the call.
  March_Dollase_Consistency(L.sw.k, L.sw.n);
  const auto& pp = job::Phase_Pattern(L.sw.k, L.sw.n);
  // At most five directions are listed, though the count printed above the table is the full
  // naxes.
  const int N = std::min(pp.naxes, 5);
  for (int f = 0; f < 2; ++f) {
    const bool o = f == 0;
    // The first pass writes the run listing and the second the summary, each under its own switch
    // because put is called directly.
    if (o ? !L.sw.out : !L.sw.sum) continue;
    const int u = o ? kOut : kSum;
    put(u, "(/,/,A)", {" =>  March-Dollase multi-axial model for preferred orientation "});
    put(u, "(A,I5)", {"     Number of Preferred Orientation Directions: ", pp.naxes});
    if (pat.Nor == 3) put(u, "(A,I5)", {"     Number of Steps for Integration of cones around (hkl): ", pp.N_Int_steps});
    line(u, "     Pref-hkl         March-Dollase(r)          Fraction  ");
    for (int j = 1; j <= N; ++j) {
      const auto& c = L.w.MD_Copies[static_cast<std::size_t>(j - 1)];
      // PO_Axes holds four numbers per direction, and r counts back from the end of the group. For
      // j = 2, ax(4), ax(3) and ax(2) are elements 4, 5 and 6, the direction's hkl; element 7 is
      // not printed.
      const auto ax = [&](int r) { return pp.PO_Axes[static_cast<std::size_t>(4 * j - r)]; };
      put(u, "(3F6.2,2(F12.4,F9.4))", {ax(4), ax(3), ax(2), c[0], c[1], c[2], c[3]});
    }
  }
}

void special_reflections_block(const Lister& L) {
  const auto& pp = job::Phase_Pattern(L.sw.k, L.sw.n);
  if (pp.Nsp_Ref == 0 || !L.sw.out) return;
  auto& table = job::Job().Phase_Areas.Special_Reflection_Indices;
  put(kOut, "(/,/,A)", {" => Parameters of special reflections selected by the user:"});
  line(kOut, std::string("   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma") +
                 "     Del_U/sig1    Sigma     Del_Y/gam2    Sigma");
  int S = 0;
  // Counts the special reflections of the phases before this one in the same pattern, since the
  // slot numbers below run on from phase to phase.
  for (int q = 1; q < L.sw.k; ++q) S += job::Phase_Pattern(q, L.sw.n).Nsp_Ref;
  const int B = job::Phase(L.sw.k).SpRef_Base;
  // Both layouts take four integers and ten reals. For Uni equal to 1 the first pair has three
  // decimals instead of five.
  const char* lay = job::Pattern(L.sw.n).Uni == 1 ? "(3i4,i5,2f12.3,8f12.5)" : "(3i4,i5,10f12.5)";
  for (int j = 1; j <= pp.Nsp_Ref; ++j) {
    std::array<int, 4> hkl{};
    // The indices stay 0 0 0 0 when the table is not allocated or does not reach this reflection,
    // phase or pattern; the parameters are printed all the same.
    if (table.allocated && j <= table.Reflections && L.sw.k <= table.Phases && L.sw.n <= table.Patterns)
      hkl = table.at(j, L.sw.k, L.sw.n);
    // Each reflection has five consecutive slots after the base. With two reflections in earlier
    // phases (S = 2), the first one here has b = B + 10 and uses slots B + 11 to B + 15.
    const int b = B + 5 * (S + j - 1);
    Items t{hkl[0], hkl[1], hkl[2], hkl[3]};
    for (int s = b + 1; s <= b + 5; ++s) {
      // A slot outside the phase's range is replaced by a zero value and sigma, so that the line
      // keeps its ten reals and the later columns stay in place.
      if (s >= 1 && s <= kPhaseSlots) {
        L.pair(t, s);
      } else {
        t.push_back(0.0f);
        t.push_back(0.0f);
      }
    }
    put(kOut, lay, t);
  }
}

}  // namespace

// Lists the parameters from slot 98 on, one line each, in all three units. The size of Jbt picks
// the title: 4 for TLS parameters, 6 for symmetry modes, and no title for other kinds, whose
// parameters are listed all the same.
void List_Further_Parameters(const Listing_Switches& sw) {
  const Lister L{sw};
  const auto& pc = job::Phase(sw.k);
  if (std::abs(pc.Jbt) == 4) {
    L.out("(/,/,A,/,A)", Items{std::string_view(" => TLS parameters ==>"),
                               std::string_view("     Name            Value         Shift         Sigma")});
    L.sum("(/,A,/,A)", Items{std::string_view(" => TLS parameters  ==>"),
                             std::string_view("        Name               Value         Sigma")});
  } else if (std::abs(pc.Jbt) == 6) {
    L.out("(/,/,A,/,A)", Items{std::string_view(" => Amplitudes of symmetry modes ==>"),
                               std::string_view("        Name             Value         Shift         Sigma")});
    L.sum("(/,A,/,A)", Items{std::string_view(" => Amplitudes of symmetry modes  ==>"),
                             std::string_view("          Name            Value         Sigma")});
  }
  // The loop ends at Furth or at the last slot, whichever comes first, so a large Furth cannot
  // index beyond the slot arrays.
  for (int w = 1; w <= pc.Furth && 97 + w <= kPhaseSlots; ++w) {
    const int s = 97 + w;
    // A symmetry-mode phase keeps its amplitudes' names apart from the names
    // of the further parameters of the other kinds.
    const auto i = static_cast<std::size_t>(w - 1);
    const bool modes = std::abs(pc.Jbt) == 6;
    // A parameter without an entry in its list of names gets 14 blanks.
    const std::string_view name = modes && i < pc.Mode_Amplitude_Names.size() ? pc.Mode_Amplitude_Names[i].view()
                                  : !modes && i < pc.Form_Factor_Names.size() ? pc.Form_Factor_Names[i].view()
                                                                              : std::string_view("              ");
    Items t{name};
    L.triple(t, s);
    L.out("(4X,A,3F14.6)", t);
    const float v = L.v(s), g = L.g(s);
    // The ratio of two sigmas to the size of the value, formed only for small values with a sigma
    // that is not negligible; otherwise it is 0 and gives no remark. A value of 0.03 with sigma
    // 0.02 gives 1.33 and is marked, while 0.05 with the same sigma gives 0.8 and is not. The
    // lower limit on the value also keeps the division away from zero.
    const float r = std::fabs(v) > 1.0e-4f && std::fabs(v) < 0.07f && g > 1.0e-4f ? 2.0f * g / std::fabs(v) : 0.0f;
    const std::string_view remark = r > 1.0f ? " => Amplitude candidate to be nullified" : "";
    L.sum("(5X,A,2F14.6,A)", Items{name, v, g, remark});
    L.rpa("(A,2F14.6)", Items{name, v, g});
  }
  L.sum_text("(/,A)", " ");
}

void List_Pattern_Header(const Listing_Switches& sw) {
  const Lister L{sw};
  const char* t = job::Phase_Pattern(sw.k, sw.n).Irf == 4 ? " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#"
                                                          : " ==> PROFILE PARAMETERS FOR PATTERN#";
  L.out("(/,A,I3)", Items{std::string_view(t), sw.n});
  L.sum("(/,A,I3)", Items{std::string_view(t), sw.n});
}

// Fixes the order of the blocks in each unit. The later blocks test their own conditions and may
// write nothing, so they are called for any phase.
void List_Phase_Parameters(const Listing_Switches& sw) {
  const Lister L{sw};
  const bool i4 = irf4(sw);
  // Called for both kinds of phase, as it returns by itself for an irf4 phase whose Str is zero.
  profile_block_out(L);
  if (i4) scale_block(L, true);
  if (!i4) shape_lines_out(L);
  vectors_out(L);
  if (!i4) {
    cell_and_vectors_sum(L);
    profile_block_sum(L);
  } else {
    // Must stay after the listing call of scale_block above, which computes the last domain's
    // fraction and sigma printed here.
    scale_block(L, false);
  }
  if (!i4) shape_lines_sum(L);
  phase_shift_block(L);
  march_dollase_block(L);
  hkl_shift_block(L);
  strain_blocks(L);
  special_reflections_block(L);
}

}  // namespace refine::cycle::detail
