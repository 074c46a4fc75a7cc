// The updated input file (_new.flts): the whole job written back as an input
// file with the refined values and the codes in the file's notation. Written
// under a temporary name and renamed, so a failed write never replaces the
// previous file.
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "laminex/input/laminex_input.h"
#include "platform/os/os_files.h"

namespace laminex {

namespace {

using tavelox::textio::fmt_e;
using tavelox::textio::fmt_f;
using tavelox::textio::fmt_i;

// Fills or cuts: a string longer than n loses its tail, so what follows on the line keeps its
// column.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Strips blanks only, not tabs. A string of nothing but blanks comes back empty, which the
// hkl-file test in Updated_Input_Text relies on.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Rounds halves away from zero; a value past the int range is held at its edge.
int nint(double v) {
  // The test is negated so that a NaN, for which every comparison is false, also lands here and
  // gives 2000000000 instead of reaching a cast that is undefined for it. In range, -2.5 becomes
  // -floor(3.0) = -3.
  if (!(std::fabs(v) < 2.0e9)) return v < 0 ? -2000000000 : 2000000000;
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Slots are numbered from 1 while the vector starts at 0. As printed below: 1 is the scale factor,
// 2-4 the aberrations, 5-10 the peak profile, 11-14 the cell, 15-16 the layer widths, 17 the
// number of layers, and from 18 on the Chebychev coefficients followed by the background patterns.
float code_of(const Faulted_Crystal_Type& j, int slot) { return j.slots[static_cast<std::size_t>(slot - 1)].rc.code; }

// Puts the lead before each output line and adds no separator between items, so they must come
// already padded. 60 items at 25 per line give lines of 25, 25 and 10; an empty list adds no line
// at all.
void list_lines(std::string& out, const std::vector<std::string>& items, std::size_t per_line, std::string_view lead) {
  for (std::size_t i = 0; i < items.size(); i += per_line) {
    std::string line(lead);
    for (std::size_t k = i; k < items.size() && k < i + per_line; ++k) line += items[k];
    out += line + "\n";
  }
}

}  // namespace

std::string Updated_Input_Text(Faulted_Crystal_Type& j) {
  // Has to come before the text is built, because the codes are read below exactly as they stand
  // in the slots, atoms and transitions.
  Encode_Refinement_Codes();
  const Input_State& st = Laminex_State();
  const Calculation_Settings& c = st.calc;
  const std::string blank = "  \n";
  std::string o;
  o += "TITLE\n" + pad(j.title, 132) + "\n" + blank;
  o += "INSTRUMENTAL  AND  SIZE  BROADENING\n!type of radiation\n";
  o += j.radiation_kind == 0 ? " Radiation      X-RAY\n" : j.radiation_kind == 1 ? " Radiation      NEUTRON\n"
                                                                                   : " Radiation      ELECTRON\n";
  o += "!               lambda1    lambda2   ratio \n";
  o += " Wavelength  " + fmt_f(j.lambda, 10, 4) + fmt_f(j.lambda2, 10, 4) + fmt_f(j.ratio, 10, 4) + "\n";
  o += "!instrumental aberrations      zero      sycos     sysin\n";
  o += " Aberrations               " + fmt_f(j.zero_shift, 10, 4) + fmt_f(j.sycos, 10, 4) + fmt_f(j.sysin, 10, 4) + "\n";
  o += std::string(25, ' ') + fmt_f(code_of(j, 2), 10, 2) + fmt_f(code_of(j, 3), 10, 2) + fmt_f(code_of(j, 4), 10, 2) +
       "\n";
  const int ps = j.peak_shape_kind;
  if (ps != 3 && ps != 4 && ps != 5) {
    Laminex_Console("ERROR writing *.ftls file: Problem with instrumental parameters!");
    return o;
  }
  const std::string head = "!instr. broadening       u           v           w           x         ";
  o += head + (ps == 3 ? "Dg         Dl" : ps == 4 ? "Dg" : "Dl") + "\n";
  // The three labels are each 16 characters wide, the same as the run of blanks that opens the
  // code line, so u, v, w and x have their codes right beneath them.
  std::string prof = ps == 3 ? " Pseudo-Voigt   " : ps == 4 ? "    Gaussian    " : "   Lorentzian   ";
  prof += fmt_f(j.peak_u, 12, 6) + fmt_f(j.peak_v, 12, 6) + fmt_f(j.peak_w, 12, 6) + fmt_f(j.peak_x, 12, 6);
  if (ps == 3) prof += fmt_f(j.peak_dg, 11, 2) + fmt_f(j.peak_dl, 11, 2);
  else prof += fmt_f(ps == 4 ? j.peak_dg : j.peak_dl, 11, 2);
  if (j.trim_given) prof += " TRIM";
  o += prof + "\n";
  std::string codes = std::string(16, ' ');
  for (int s = 5; s <= 8; ++s) codes += fmt_f(code_of(j, s), 12, 2);
  // The code line must mirror the value line: shape 3 has both Dg and Dl with slots 9 and 10,
  // shape 4 only Dg with slot 9, shape 5 only Dl with slot 10.
  if (ps == 3) codes += fmt_f(code_of(j, 9), 11, 2) + fmt_f(code_of(j, 10), 11, 2);
  else codes += fmt_f(code_of(j, ps == 4 ? 9 : 10), 11, 2);
  o += codes + "\n";

  o += blank + " STRUCTURAL  \n";
  if (c.req_calcavercell) {
    // The reader takes the list from one line, so it stays on one line.
    o += "\n!    Layers to be stacked to calculate the average cell \n";
    o += "CalcAverCell " + fmt_i(static_cast<long long>(c.aver_layers.size()), 2) + "\n";
    std::string line;
    for (int v : c.aver_layers) line += fmt_i(v, 3);
    o += line + "\n";
  }
  if (c.req_avercell) {
    o += "\n!    Average cell parameters (for Bragg positions in PRF file) \nAverCell ";
    for (float v : c.aver_cell) o += fmt_f(v, 12, 5);
    o += "\n";
  }
  if (c.req_spgr) o += "\n!    Average Space Group (for Bragg positions in PRF file) \nSpGR " + rtrim(c.spgr_symbol) + "\n\n";
  if (c.req_qvb) {
    o += "\n!    Zenthrop Studio commands \n\n";
    for (const std::string& q : c.qvb_commands) o += "QVB_CMD  " + rtrim(q) + "\n";
    o += " \n";
  }
  o += "!         a            b            c          gamma \n";
  // The job holds gamma in radians and the file wants degrees, hence the factor 180/pi: 2.0943951
  // is written as 120.00.
  o += " Cell  " + fmt_f(j.cell_a, 12, 6) + fmt_f(j.cell_b, 12, 6) + fmt_f(j.cell_c, 12, 6) +
       fmt_f(static_cast<double>(j.cell_gamma) * 57.29577951308232, 12, 2) + "\n";
  o += std::string(7, ' ');
  for (int s = 11; s <= 14; ++s) o += fmt_f(code_of(j, s), 12, 2);
  o += "\n!Laue symmetry\n Symm  " + pad(j.sym_text.substr(0, 12), 12) + "\n";
  o += "!number of layer types\n NLAYERS  " + fmt_i(static_cast<long long>(j.layer_is_new.size()), 2) + "\n";
  o += "!layer width\n";
  if (j.lateral_width_given)
    o += " Lwidth" + fmt_f(j.width_a, 10, 2) + fmt_f(j.width_b, 10, 2) + "\n" + fmt_f(code_of(j, 15), 10, 2) +
         fmt_f(code_of(j, 16), 10, 2) + "\n";
  else
    o += " Lwidth  Infinite\n";

  const int nl = static_cast<int>(j.layer_is_new.size());
  for (int L = 1; L <= nl; ++L) {
    o += blank;
    // A layer type that repeats an earlier definition is written only as a reference to the layer
    // it equals; its atoms are not listed again.
    if (!j.layer_is_new[static_cast<std::size_t>(L - 1)]) {
      // One field width, picked from L, serves both numbers: 2 up to layer 9, 3 up to layer 99, 6
      // beyond.
      const int w = L <= 9 ? 2 : L <= 99 ? 3 : 6;
      o += " LAYER" + fmt_i(L, w) + " =" + fmt_i(j.layer_equal_to[static_cast<std::size_t>(L - 1)], w) + "\n";
      continue;
    }
    // Two steps of 1-based numbering: layer type L gives the number of its unique layer, and that
    // number less one is the index into layers.
    const Unique_Layer& ul = j.layers[static_cast<std::size_t>(j.unique_layer_of[static_cast<std::size_t>(L - 1)] - 1)];
    o += " LAYER" + fmt_i(L, 6) + "\n!Layer symmetry   \n";
    o += " LSYM   " + pad(ul.layer_symmetry == 1 ? "CentroSymmetric " : "None ", 80) + "\n";
    o += "\n!Atom name   number   x         y         z         Biso      Occ  \n";
    for (const Layer_Atom& a : ul.atoms) {
      o += " Atom " + pad(a.atom_name, 4) + fmt_i(a.atom_number, 9) + fmt_f(a.atom_pos[0], 10, 5) +
           fmt_f(a.atom_pos[1], 10, 5) + fmt_f(a.atom_pos[2], 10, 5) + fmt_f(a.atom_biso, 10, 5) +
           fmt_f(a.atom_occ, 10, 5) + "\n";
      // 19 is the width of the label, name and number above (6 + 4 + 9), which puts the first code
      // under x.
      o += std::string(19, ' ');
      for (const Refine_Code& rc : a.codes) o += fmt_f(rc.code, 10, 2);
      o += "\n";
    }
  }

  o += blank + " STACKING\n!stacking type\n";
  if (j.explicit_) {
    o += " EXPLICIT \n";
    if (j.semirandom) {
      o += "!number of layers\n SEMIRANDOM " + fmt_f(j.l_cnt, 6, 1) + "\n";
      o += " SEQ";
      for (int v : j.seq_line) o += fmt_i(v, 5);
      o += "\n";
    } else if (j.specific) {
      o += " SPECIFIC\n";
      std::vector<std::string> items;
      // The count is stored as a float, so it is rounded rather than truncated (4.9999 gives 5
      // places), then capped at kMaxSequence. A count of zero or less writes no sequence line.
      const int n = std::min(nint(j.l_cnt), kMaxSequence);
      for (int p = 0; p < n; ++p) items.push_back(fmt_i(j.sequence_places[static_cast<std::size_t>(p)], 3));
      list_lines(o, items, 25, "");
    } else if (j.random) {
      o += "!number of layers\n RANDOM " + fmt_f(j.l_cnt, 6, 1) + "\n";
    }
  } else if (j.recursive) {
    o += " RECURSIVE\n!number of layers\n";
    // A nonzero count wins over the infinite flag: INFINITE needs both the flag and a count of
    // exactly zero. Only the finite form carries a code, from slot 17.
    if (j.infinite_thickness && j.l_cnt == 0.0f) o += " INFINITE\n";
    else o += fmt_f(j.l_cnt, 6, 1) + "\n" + fmt_f(code_of(j, 17), 6, 1) + "\n";
  }

  o += blank + " TRANSITIONS\n";
  const int n = j.layer_type_count;
  // Every ordered pair gets a block, with the starting layer in the outer loop: two layer types
  // give 1-1, 1-2, 2-1, 2-2. The pair i to k is separate from k to i.
  for (int i = 1; i <= n; ++i) {
    o += blank + blank;
    for (int k = 1; k <= n; ++k) {
      const Transition& t = j.pair(i, k);
      o += "!layer " + fmt_i(i, 2) + " to layer " + fmt_i(k, 2) + "\n";
      o += "LT " + fmt_f(t.alpha, 12, 6) + fmt_f(t.stacking_vec[0], 12, 6) + fmt_f(t.stacking_vec[1], 12, 6) +
           fmt_f(t.stacking_vec[2], 12, 6) + "\n";
      // The first code is 15 wide to take in the three characters of "LT ", so the codes stand
      // under their values; the FW block does the same.
      o += fmt_f(t.codes[0].code, 15, 2) + fmt_f(t.codes[1].code, 12, 2) + fmt_f(t.codes[2].code, 12, 2) +
           fmt_f(t.codes[3].code, 12, 2) + "\n";
      // The order is 11, 22, 33, 12, 31, 23, with 31 ahead of 23. Codes 4 to 9 follow this same
      // order, so changing one line means changing the other.
      o += "FW " + fmt_f(t.fw_11, 12, 6) + fmt_f(t.fw_22, 12, 6) + fmt_f(t.fw_33, 12, 6) + fmt_f(t.fw_12, 12, 6) +
           fmt_f(t.fw_31, 12, 6) + fmt_f(t.fw_23, 12, 6) + "\n";
      o += fmt_f(t.codes[4].code, 15, 2);
      for (std::size_t q = 5; q < 10; ++q) o += fmt_f(t.codes[q].code, 12, 2);
      o += "\n";
    }
  }

  o += blank + " CALCULATION  \n LMA\n";
  if (c.lsq.limit_shifts) o += " BOXP    " + fmt_f(c.lsq.max_change_pct, 5, 2) + "\n";
  o += " Corrmax    " + fmt_i(c.lsq.corr_threshold, 4) + "\n Maxfun     " + fmt_i(c.lsq.max_evals, 4) + "\n";
  // Exponent form keeps the digits of a very small tolerance, which fixed decimals would round to
  // zero.
  o += " Tol     " + fmt_e(c.lsq.tolerance, 14, 6) + "\n Nprint     " + fmt_i(c.lsq.print_interval, 2) + "\n";
  if (c.replace_files) o += " Replace_Files\n";

  o += blank + " EXPERIMENTAL\n!Filename                    Scale factor     code\n";
  o += " File  " + pad(c.obs_file, 20) + fmt_e(j.scale_factor, 14, 6) + fmt_f(code_of(j, 1), 9, 2) + "\n";
  if (c.exp_streak) o += "EXPSTREAK" + fmt_i(c.h_streak, 3) + fmt_i(c.k_streak, 3) + "\n";
  if (!c.excl_low.empty()) {
    o += " Excluded_Regions  " + fmt_i(static_cast<long long>(c.excl_low.size()), 2) + "\n";
    // The bounds are parallel lists walked by the length of excl_low, so excl_high must hold at
    // least as many entries.
    for (std::size_t r = 0; r < c.excl_low.size(); ++r)
      o += fmt_f(c.excl_low[r], 10, 4) + fmt_f(c.excl_high[r], 10, 4) + "\n";
  }
  o += " Fformat  " + pad(c.obs_format, 20) + "\n";
  if (j.bgr_file) o += "!Linear interpolation\n BgrInter    " + pad(c.bgr_file_name, 20) + "\n";
  // Tested apart from the interpolation file above, so a job with both kinds of background gets
  // both blocks.
  if (j.bgr_cheb) {
    o += "!Polynomial  Number of coefficients\n BgrCheb          " + fmt_i(j.n_cheb, 2) + "\n";
    o += "!Chebychev Polynomial coefficients\n";
    std::vector<std::string> coef, cc;
    for (int k = 0; k < j.n_cheb; ++k) {
      coef.push_back(fmt_f(j.cheb_coef[static_cast<std::size_t>(k)], 12, 5));
      cc.push_back(fmt_f(code_of(j, 18 + k), 12, 2));
    }
    list_lines(o, coef, 24, "");
    list_lines(o, cc, 24, "");
  }
  o += "!Number of background patterns\n BgrNum " + fmt_i(j.n_bgr_patterns, 2) + "\n";
  if (j.n_bgr_patterns > 0) {
    bool any_hkl = false;
    // This only picks the heading: a single pattern with an hkl file is enough to show that
    // column. Names are trimmed first, so one made of blanks counts as none.
    for (int k = 0; k < j.n_bgr_patterns; ++k) any_hkl = any_hkl || !rtrim(j.bgr_hkl_file[static_cast<std::size_t>(k)]).empty();
    o += any_hkl ? "!Pattern file           Filename      Scale factor     code        hkl-file\n"
                 : "!Pattern file           Filename      Scale factor     code\n";
    for (int k = 0; k < j.n_bgr_patterns; ++k) {
      const std::size_t b = static_cast<std::size_t>(k);
      // Pattern codes come after those of the polynomial: with 6 coefficients in slots 18 to 23,
      // the first pattern uses slot 24. n_cheb shifts the slot whether or not the polynomial block
      // was written.
      o += " BgrPatt    " + tavelox::textio::fmt_a(rtrim(j.bgr_pattern_file[b]), 20) + fmt_e(j.bgr_scale[b], 18, 5) +
           fmt_f(code_of(j, 18 + j.n_cheb + k), 10, 2) + "    " + rtrim(j.bgr_hkl_file[b]) + "\n";
    }
  }
  return o;
}

// The text is complete in memory before the file is touched. A failed write is reported on the
// console and returned as false, leaving the caller to decide what follows.
bool Write_Updated_Input_File(Faulted_Crystal_Type& job, const std::string& file_name) {
  if (!platform::os::write_file_whole(file_name, Updated_Input_Text(job))) {
    Laminex_Console(" => ERROR: cannot write the updated input file " + file_name);
    return false;
  }
  return true;
}

}  // namespace laminex
