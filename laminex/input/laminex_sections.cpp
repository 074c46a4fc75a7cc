// The section readers of the input file: INSTRUMENTAL, STRUCTURAL, LAYER,
// STACKING, TRANSITIONS, CALCULATION and EXPERIMENTAL. Every failure text
// ends with the line it was found on; every count is checked against the
// fixed sizes of the job record before anything is stored.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "laminex/input/laminex_input.h"
#include "laminex/input/laminex_sections_internal.h"
#include "spacegroups/symmetry_build.h"

namespace laminex {

using detail::fail;
using detail::left_adjust;
using detail::read_ints;
using detail::read_reals;
using detail::trim;
using detail::upper;
using detail::Walk;

namespace {

// The line suffix is added before fail cuts the text to 120 characters, so a message has to be
// short enough to leave room for it.
bool fail_at(std::string_view text, int line) { return fail(std::string(text) + detail::line_suffix(line)); }

Walk section_walk(int header, int next_header) {
  const int first = header == 0 ? 0 : header + 1;
  const int last = next_header == 0 ? 0 : next_header - 1;
  return Walk(first, last);
}

// Slot numbers count from 1. The readers here use 1 for the scale, 2 to 4 for the aberrations, 5
// to 10 for the profile, 11 to 14 for the cell, 15 and 16 for the widths, 17 for the number of
// layers, then the Chebychev coefficients and after them the background patterns.
Refine_Code* slot_code(int s) { return &Laminex_State().job.slots[static_cast<std::size_t>(s - 1)].rc; }
void set_slot(int s, float v) { Laminex_State().job.slots[static_cast<std::size_t>(s - 1)].value = v; }

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The bound of 2.0e9 keeps the
// conversion within a 32-bit int, and out is left alone when the value is refused.
bool nint_round(double v, int& out) {
  if (!std::isfinite(v) || std::fabs(v) > 2.0e9) return false;
  out = static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
  return true;
}

}  // namespace

// Keywords may come in any order, and unknown ones are passed over silently. Radiation, wavelength
// and one profile line are required; ABERRATIONS is optional. The refinement state is cleared
// first, so nothing of an earlier job stays in it.
bool Read_Instrumental_Section() {
  Input_State& st = Laminex_State();
  Faulted_Crystal_Type& j = st.job;
  st.refinement = Refinement_State{};
  Walk w = section_walk(st.headers[1], st.headers[2]);
  bool rad = false, wave = false, prof = false;
  while (w.advance()) {
    const std::string& k = w.keyword;
    if (k == "RADIATION") {
      if (w.rest.find("X-RAY") != std::string::npos) j.radiation_kind = 0;
      else if (w.rest.find("NEUTRON") != std::string::npos) j.radiation_kind = 1;
      else if (w.rest.find("ELECTRON") != std::string::npos) j.radiation_kind = 2;
      else return fail_at("ERROR reading radiation type", w.line_no);
      rad = true;
    } else if (k == "WAVELENGTH") {
      std::array<float, 3> v{};
      // Three numbers give both wavelengths and their ratio, and one number gives a single
      // wavelength with the others 0. Exactly two is an error, because a second wavelength needs
      // its ratio. The longest form must be tried first, since read_reals ignores extra tokens and
      // the one-number form would accept every longer line.
      if (read_reals(w.rest, v)) {
        j.lambda = v[0]; j.lambda2 = v[1]; j.ratio = v[2];
      } else if (read_reals(w.rest, std::span(v).first(2))) {
        return fail_at("ERROR reading ratio", w.line_no);
      } else if (read_reals(w.rest, std::span(v).first(1))) {
        j.lambda = v[0]; j.lambda2 = 0; j.ratio = 0;
      } else {
        return fail_at("ERROR reading wavelength instruction", w.line_no);
      }
      // The sampling of reciprocal space divides by the wavelength and
      // converts its quotients to indices.
      const auto usable = [](float x) { return std::isfinite(x) && x >= 0.0f; };
      if (!(j.lambda > 0.0f) || !usable(j.lambda) || !usable(j.lambda2) || !usable(j.ratio))
        return fail_at("ERROR: the wavelengths and their ratio must be numbers, the first positive", w.line_no);
      wave = true;
    } else if (k == "ABERRATIONS") {
      std::array<float, 3> v{};
      if (!read_reals(w.rest, v)) return fail_at("ERROR reading instrumental aberrations", w.line_no);
      j.zero_shift = v[0]; j.sycos = v[1]; j.sysin = v[2];
      // Values are held twice, in the named fields and in the global slots that carry the
      // refinement codes. Both copies must be set together.
      for (int s = 0; s < 3; ++s) set_slot(2 + s, v[static_cast<std::size_t>(s)]);
      const std::array<Refine_Code*, 3> c = {slot_code(2), slot_code(3), slot_code(4)};
      if (!w.read_codes(c))
        return fail_at("ERROR reading the refinement codes of the instrumental aberrations", w.line_no);
      // The correction is switched on by a value or by a code. Three zeros with a code of 11 on
      // the first still turn it on, so that a parameter starting at zero can be refined.
      st.calc.aberrations = std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]) > 1.0e-4f ||
                            std::fabs(c[0]->code) + std::fabs(c[1]->code) + std::fabs(c[2]->code) > 0.1f;
    } else if (k == "PSEUDO-VOIGT" || k == "GAUSSIAN" || k == "LORENTZIAN") {
      const bool pv = k == "PSEUDO-VOIGT";
      const std::string what = pv ? "Pseudo-Voigt" : "Gaussian/Lorentzian";
      // Kinds 3, 4 and 5 stand for Pseudo-Voigt, Gaussian and Lorentzian. The first takes six
      // numbers, the others five: the fifth is peak_dg for a Gaussian and peak_dl for a
      // Lorentzian, and the size not given is set to 100000.
      j.peak_shape_kind = pv ? 3 : (k == "GAUSSIAN" ? 4 : 5);
      if (w.text.find("TRIM") != std::string::npos) j.trim_given = true;
      std::array<float, 6> v{};
      const std::size_t nv = pv ? 6 : 5;
      if (!read_reals(w.rest, std::span(v).first(nv))) return fail_at("ERROR reading " + what + " instruction", w.line_no);
      j.peak_u = v[0]; j.peak_v = v[1]; j.peak_w = v[2]; j.peak_x = v[3];
      if (pv) { j.peak_dg = v[4]; j.peak_dl = v[5]; }
      else if (j.peak_shape_kind == 4) { j.peak_dg = v[4]; j.peak_dl = 100000.0f; }
      else { j.peak_dl = v[4]; j.peak_dg = 100000.0f; }
      // Taken from the record rather than from v, because for the five-number shapes v[4] may
      // belong to slot 10 and the filled-in 100000 has to reach its slot too.
      const std::array<float, 6> sv = {j.peak_u, j.peak_v, j.peak_w, j.peak_x, j.peak_dg, j.peak_dl};
      for (int s = 0; s < 6; ++s) set_slot(5 + s, sv[static_cast<std::size_t>(s)]);
      // The codes line has one code for each number on the keyword line. For a Gaussian the fifth
      // code goes to slot 9, for a Lorentzian to slot 10, matching where the fifth value went.
      std::vector<Refine_Code*> c = {slot_code(5), slot_code(6), slot_code(7), slot_code(8)};
      if (pv) { c.push_back(slot_code(9)); c.push_back(slot_code(10)); }
      else c.push_back(slot_code(j.peak_shape_kind == 4 ? 9 : 10));
      if (!w.read_codes(c)) return fail_at("ERROR reading the refinement codes of the " + what + " instruction", w.line_no);
      prof = true;
    }
  }
  if (!(rad && wave && prof)) return fail("ERROR: Radiation type, wavelength or UVW parameters missing!");
  return true;
}

// Needs CELL, SYMM, NLAYERS and LWIDTH, in any order; the other keywords are optional. Unlike the
// other readers it warns on the console about a keyword it does not know, but goes on.
bool Read_Structural_Section() {
  Input_State& st = Laminex_State();
  Faulted_Crystal_Type& j = st.job;
  Calculation_Settings& c = st.calc;
  c.qvb_commands.clear();
  j.lateral_width_given = false;
  Walk w = section_walk(st.headers[2], st.headers[3]);
  bool cell = false, symm = false, nlay = false, lwidth = false;
  while (w.advance()) {
    const std::string& k = w.keyword;
    if (k == "CELL") {
      std::array<float, 4> v{};
      if (!read_reals(w.rest, v)) return fail_at("ERROR reading cell parameters", w.line_no);
      // An infinite length would pass the test for being positive, and the angle has no range test
      // at all, so finiteness is checked for all four numbers.
      const bool finite = std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
      if (!(v[0] > 0.0f && v[1] > 0.0f && v[2] > 0.0f) || !finite)
        return fail_at("ERROR: the cell lengths must be positive numbers and the angle a number", w.line_no);
      j.cell_a = v[0]; j.cell_b = v[1]; j.cell_c = v[2];
      for (int s = 0; s < 4; ++s) set_slot(11 + s, v[static_cast<std::size_t>(s)]);
      // The slot set above keeps the angle as read, in degrees. The product is formed in double
      // and then narrowed: 120 gives about 2.0944.
      j.cell_gamma = static_cast<float>(static_cast<double>(v[3]) * 0.017453292519943295);
      const std::array<Refine_Code*, 4> cc = {slot_code(11), slot_code(12), slot_code(13), slot_code(14)};
      if (!w.read_codes(cc)) return fail_at("ERROR reading the refinement codes of the cell parameters", w.line_no);
      cell = true;
    } else if (k == "SYMM") {
      if (w.rest.empty()) return fail_at("ERROR reading the SYMM instruction", w.line_no);
      // Without a blank b is npos, and substr(0, b) then takes the whole text as the symbol.
      const auto b = w.rest.find(' ');
      const std::string sym = w.rest.substr(0, b);
      std::array<float, 1> tol = {1.0f};
      if (b == std::string::npos || !read_reals(w.rest.substr(b), tol)) tol[0] = 1.0f;
      // The tolerance is read in percent and stored as a fraction: "SYMM MMM 5" stores 0.05, and
      // "SYMM MMM", or a tolerance that cannot be read, stores 0.01.
      j.sym_tolerance = tol[0] * 0.01f;
      static const std::array<std::pair<std::string_view, int>, 12> kSym = {{{"-1", 1}, {"2/M(1)", 2}, {"2/M(2)", 3},
        {"MMM", 4}, {"-3", 5}, {"-3M", 6}, {"4/M", 7}, {"4/MMM", 8}, {"6/M", 9}, {"6/MMM", 10}, {"AXIAL", 11},
        {"UNKNOWN", -1}}};
      // Code 0 marks "no match", so no symbol in the table may use it; UNKNOWN has -1 and passes
      // the test below. The symbol comes from the upper-cased line, so the table is in capitals.
      int code = 0;
      for (const auto& [s, cd] : kSym)
        if (sym == s) code = cd;
      // An unknown symbol would leave code 0, which no integration wedge serves.
      if (code == 0) return fail_at("ERROR reading the SYMM instruction: unknown Laue symmetry " + sym, w.line_no);
      j.sym_code = code;
      j.sym_text = sym;
      symm = true;
    } else if (k == "NLAYERS") {
      std::array<int, 1> n{};
      if (!read_ints(w.rest, n)) return fail_at("ERROR reading number of layer types", w.line_no);
      if (n[0] == 0) return fail_at("ERROR reading number of layer types. It can not be zero.", w.line_no);
      if (n[0] < 0 || n[0] > kMaxLayerTypes)
        return fail_at("ERROR reading number of layer types. It must be 1 to 20.", w.line_no);
      // Stored after the range test, because later sections size and index by it: the pair table
      // has room for 20 by 20 layer types.
      j.layer_type_count = n[0];
      nlay = true;
    } else if (k == "LWIDTH") {
      // INFINITE has no codes line after it, while two finite widths must be followed by one.
      // Reading a codes line here would swallow the next keyword.
      if (w.rest.find("INFINITE") != std::string::npos) {
        j.lateral_width_given = false;
      } else {
        const auto t = detail::free_tokens(w.rest);
        std::array<float, 2> v{};
        bool ok = t.size() >= 2;
        for (std::size_t i = 0; i < 2 && i < t.size(); ++i) {
          const auto x = tavelox::textio::parse_float(t[i]);
          if (x) v[i] = *x; else ok = false;
        }
        j.width_a = v[0]; j.width_b = v[1];
        set_slot(15, v[0]); set_slot(16, v[1]);
        j.lateral_width_given = true;
        if (v[0] == 0.0f || v[1] == 0.0f)
          return fail_at("ERROR reading layer width parameters: width along a or b cannot be zero", w.line_no);
        if (!ok) return fail_at("ERROR reading layer width parameters", w.line_no);
        const std::array<Refine_Code*, 2> cc = {slot_code(15), slot_code(16)};
        if (!w.read_codes(cc)) return fail_at("ERROR reading the refinement codes of layer width parameters", w.line_no);
      }
      lwidth = true;
    } else if (k == "SPGR") {
      // The symbol is cut from raw, behind the four letters of the keyword, because w.rest is
      // upper-cased and the case of a space group symbol carries meaning. A comment after "!" is
      // dropped before the blanks are trimmed.
      std::string sym = left_adjust(w.raw.size() > 4 ? w.raw.substr(4) : std::string()).substr(0, 20);
      if (const auto e = sym.find('!'); e != std::string::npos) sym.resize(e);
      sym = trim(sym);
      if (sym.empty()) return fail_at("Error in space group symbol: " + sym, w.line_no);
      tavelox::symmetry::Set_SpaceGroup(sym, c.aver_spg);
      // Set_SpaceGroup reports through the global Symmetry_Error, so it is tested right after the
      // call, and the symbol and the request are stored once it has passed.
      if (tavelox::symmetry::Symmetry_Error) return fail_at("Error in space group symbol: " + sym, w.line_no);
      c.spgr_symbol = sym;
      c.req_spgr = true;
    } else if (k == "AVERCELL") {
      std::array<float, 6> v{};
      if (!read_reals(w.rest, v)) return fail_at("ERROR reading average cell parameters", w.line_no);
      c.aver_cell = v;
      tavelox::cell::Set_Unit_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, c.aver_cell_record);
      c.req_avercell = true;
    } else if (k == "CALCAVERCELL") {
      Laminex_Console(" => An average cell will be calculated at the end of the refinement.");
      std::array<int, 1> n{};
      if (!read_ints(w.rest, n))
        return fail_at("ERROR reading the number of transition vectors for calculating the average cell", w.line_no);
      // At most 31, one less than kMaxAverLayers, which leaves a place for the implied entry n+1
      // of aver_layers.
      if (n[0] < 1 || n[0] >= kMaxAverLayers)
        return fail_at("ERROR reading the number of transition vectors for calculating the average cell: 1 to 31",
                       w.line_no);
      std::string line;
      // codes_line does not skip comments, so lines starting with "!" are passed over here. A
      // blank line ends the loop and then fails in read_ints, since at least one number is
      // required.
      do {
        if (!w.codes_line(line))
          return fail_at("ERROR reading the transition vectors for calculating the average cell", w.line_no);
      } while (!line.empty() && line[0] == '!');
      std::vector<int> v(static_cast<std::size_t>(n[0]));
      if (!read_ints(line, v))
        return fail_at("ERROR reading the transition vectors for calculating the average cell", w.line_no);
      c.aver_layers = v;
      c.req_calcavercell = true;
    } else if (k == "QVB_CMD") {
      if (static_cast<int>(c.qvb_commands.size()) >= kMaxQvbCommands)
        return fail_at("ERROR: more than 40 QVB_CMD commands", w.line_no);
      // A command that contains SEQ anywhere, in either case, also sets req_qvb. The command
      // itself is stored from raw, behind the seven letters of the keyword, so its case is kept.
      if (upper(w.rest).find("SEQ") != std::string::npos) c.req_qvb = true;
      c.qvb_commands.push_back(left_adjust(w.raw.size() > 7 ? w.raw.substr(7) : std::string()).substr(0, 125));
    } else {
      Laminex_Console(" => WARNING! Unknown keyword: " + trim(k));
    }
  }
  if (!(cell && symm && nlay && lwidth))
    return fail("ERROR: cell parameters, Laue symmetry, number of layer types, or layers width missing!");
  return true;
}

// Coordinates, occupancies, probabilities and stacking vectors are all read
// here, and none of them can be other than finite: a stacking vector of NaN
// (a denominator damaged to NaN) sent the fit into minutes of work on a
// pattern it could not form.
bool Read_Real_Or_Fraction(std::string_view word_in, float& value, std::string& message) {
  // Takes at most the first 20 characters of the word. A "/" makes it a fraction: "1/3" is split
  // into "1" and "3" and gives 0.33333. value is written after the last test, so a failure leaves
  // it as it was and puts the reason in message.
  const std::string word(word_in.substr(0, std::min<std::size_t>(word_in.size(), 20)));
  const auto p = word.find('/');
  if (p == std::string::npos) {
    const auto v = tavelox::textio::parse_float(trim(word));
    if (!v) { message = " Error reading a real number! "; return false; }
    if (!std::isfinite(*v)) { message = " Not a finite number! -> " + trim(word); return false; }
    value = *v;
    return true;
  }
  const auto num = tavelox::textio::parse_float(trim(word.substr(0, p)));
  if (!num) { message = " Error reading the numerator of a fraction! -> " + word.substr(0, p); return false; }
  const auto den = tavelox::textio::parse_float(trim(word.substr(p + 1)));
  if (!den) { message = " Error reading the denominator of a fraction! -> " + trim(word.substr(p + 1)); return false; }
  if (*den == 0.0f) { message = " Zero denominator of a fraction! -> " + trim(word); return false; }
  const float q = *num / *den;
  // Two finite numbers can still overflow when divided, for example 1e30/1e-30 in float, so the
  // quotient is tested and not just its parts.
  if (!std::isfinite(q)) { message = " Not a finite number! -> " + trim(word); return false; }
  value = q;
  return true;
}

// L counts the LAYER lines and D the layers with content of their own. The lines "LAYER 1", "LAYER
// 2 = 1" and "LAYER 3" end with L = 3, D = 2 and unique_layer_of 1, 1, 2. Atoms are stored by
// unique layer, so equal layers share one list.
bool Read_Layer_Section() {
  Input_State& st = Laminex_State();
  Faulted_Crystal_Type& j = st.job;
  const int n = j.layer_type_count;
  j.layer_is_new.assign(static_cast<std::size_t>(n), false);
  j.layer_equal_to.assign(static_cast<std::size_t>(n), 0);
  int L = 0, D = 0;
  bool lsym = false, atom = false;
  // The section starts at its keyword line, the first LAYER line.
  Walk w(st.headers[3], st.headers[4] == 0 ? 0 : st.headers[4] - 1);
  while (w.advance()) {
    const std::string& k = w.keyword;
    if (k == "LAYER") {
      ++L;
      // Tested before the arrays are indexed with L - 1, since layer_is_new and layer_equal_to
      // have just n entries.
      if (L > n) return fail_at("ERROR with the number of layer types.", w.line_no);
      if (w.rest.find('=') != std::string::npos) {
        const auto t = detail::free_tokens(w.rest);
        // The "=" must stand as a token of its own: "LAYER 2 = 1" gives "2", "=", "1", while
        // "LAYER 2=1" gives a single token and is refused.
        const auto a = t.size() >= 3 ? tavelox::textio::parse_int(t[0]) : std::nullopt;
        const auto b = t.size() >= 3 ? tavelox::textio::parse_int(t[2]) : std::nullopt;
        if (!a || !b) return fail_at("ERROR reading layer equivalencies", w.line_no);
        j.layer_is_new[static_cast<std::size_t>(L - 1)] = false;
        j.layer_equal_to[static_cast<std::size_t>(L - 1)] = *b;
        // The layer referred to must come earlier in the file, so that its entry in
        // unique_layer_of is already filled. A chain resolves at once: if 2 equals 1 and 3 equals
        // 2, layer 3 gets the unique layer of 1.
        if (*b > 0 && *b < *a && *b < L) {
          j.unique_layer_of[static_cast<std::size_t>(L - 1)] = j.unique_layer_of[static_cast<std::size_t>(*b - 1)];
        } else {
          Laminex_Console(" Layer" + tavelox::textio::fmt_i(*a, 12) + " cannot be equal to layer" +
                          tavelox::textio::fmt_i(*b, 12) + ".");
          return fail_at("ERROR reading layer equivalencies", w.line_no);
        }
      } else {
        ++D;
        j.layer_is_new[static_cast<std::size_t>(L - 1)] = true;
        j.unique_layer_of[static_cast<std::size_t>(L - 1)] = D;
      }
      j.unique_layer_count = D;
      st.n_layer_lines = L;
    } else if (k == "LSYM" || k == "ATOM") {
      // LSYM and ATOM lines belong to unique layer D, the latest one with its own content; with D
      // at 0 the index below would be -1.
      if (D == 0) return fail_at("ERROR: " + k + " line before the first layer with its own content", w.line_no);
      Unique_Layer& ul = j.layers[static_cast<std::size_t>(D - 1)];
      if (k == "LSYM") {
        if (w.rest.starts_with("CENTROSYMMETRIC")) ul.layer_symmetry = 1;
        else if (w.rest.starts_with("NONE")) ul.layer_symmetry = 0;
        else return fail_at("ERROR: error reading layer symmetry", w.line_no);
        lsym = true;
        continue;
      }
      if (ul.layer_atom_count >= kMaxLayerAtoms)
        return fail_at("ERROR reading atomic parameters: more than 200 atoms in a layer", w.line_no);
      // The seven tokens are name, number, x, y, z, Biso and occupancy. They come from raw_rest so
      // that the atom name keeps its case.
      const auto t = detail::free_tokens(w.raw_rest);
      if (t.size() < 7) {
        Laminex_Console(" => ERROR reading atomic parameters. Parameter missing in atom " +
                        (t.size() > 1 ? t[1] : std::string()) + " from layer " + tavelox::textio::fmt_i(D, 3));
        return fail_at("ERROR reading atomic parameters. Parameter missing", w.line_no);
      }
      Layer_Atom a;
      std::string msg;
      for (std::size_t c = 0; c < 3; ++c)
        if (!Read_Real_Or_Fraction(t[2 + c], a.atom_pos[c], msg)) {
          Laminex_Console(trim(msg));
          return fail_at(trim(msg), w.line_no);
        }
      // Names are held at exactly four characters: longer ones are cut and shorter ones padded
      // with blanks.
      std::string name = t[0].substr(0, 4);
      name.resize(4, ' ');
      a.atom_name = name;
      const auto num = tavelox::textio::parse_int(t[1]);
      const auto biso = tavelox::textio::parse_float(t[5]);
      // The occupancy may be a fraction, like the coordinates, so "1/2" gives 0.5; Biso must be a
      // plain number.
      if (!Read_Real_Or_Fraction(t[6], a.atom_occ, msg)) {
        Laminex_Console(trim(msg));
        return fail_at(trim(msg), w.line_no);
      }
      if (a.atom_occ < 0.0f || a.atom_occ > 1.0f)
        return fail_at("ERROR reading atomic parameters. Occupation must be between 0 and 1", w.line_no);
      if (!num || !biso || !std::isfinite(*biso)) return fail_at("ERROR reading atomic parameters", w.line_no);
      a.atom_number = *num;
      a.atom_biso = *biso;
      // Both limits start at 0, so the range of a layer includes z = 0: atoms at 0.2 and 0.3 give
      // 0 to 0.3.
      if (ul.layer_atom_count == 0 && ul.atoms.empty()) ul.layer_z_high = ul.layer_z_low = 0.0f;
      ul.layer_z_high = std::max(ul.layer_z_high, a.atom_pos[2]);
      ul.layer_z_low = std::min(ul.layer_z_low, a.atom_pos[2]);
      std::array<Refine_Code*, 5> cc{};
      // The pointers lead into the local atom, so its codes must be read before push_back copies
      // it; a copy stored earlier would keep codes of 0.
      for (std::size_t c = 0; c < 5; ++c) cc[c] = &a.codes[c];
      if (!w.read_codes(cc)) return fail_at("ERROR reading atomic parameters refinement codes", w.line_no);
      ul.atoms.push_back(a);
      ul.layer_atom_count = static_cast<int>(ul.atoms.size());
      atom = true;
    }
  }
  // Too many LAYER lines are caught inside the loop; here it is too few.
  if (L != n) return fail("ERROR with the number of layer types.");
  j.max_layer_atoms = 0;
  for (int u = 0; u < D; ++u) {
    Unique_Layer& ul = j.layers[static_cast<std::size_t>(u)];
    // The mirrored half of a centrosymmetric layer is not among its atoms, so the range is made
    // symmetric about 0: -0.1 to 0.3 becomes -0.3 to 0.3. The upper limit has to be settled first,
    // since the lower one is taken from it.
    if (ul.layer_symmetry == 1) {
      ul.layer_z_high = std::max(ul.layer_z_high, -ul.layer_z_low);
      ul.layer_z_low = -ul.layer_z_high;
    }
    j.max_layer_atoms = std::max(j.max_layer_atoms, ul.layer_atom_count);
  }
  if (!lsym || !atom) return fail("ERROR: layer symmetry or layer atomic parameters missing!");
  return true;
}

namespace {

// The next meaningful line of STACKING: one blank or comment line is passed over.
bool next_meaningful(Walk& w, std::string& line) {
  if (!w.codes_line(line)) return false;
  line = upper(line);
  if (line.empty() || line[0] == '!' || line[0] == '{') {
    if (!w.codes_line(line)) return false;
    line = upper(line);
  }
  return true;
}

// The count is the second token, as in "RANDOM 500". A missing or unreadable number leaves 0, so a
// count of 0 is reported as missing too.
bool read_layer_count(const std::string& line, float& count) {
  const auto t = detail::free_tokens(line);
  count = 0.0f;
  if (t.size() >= 2)
    if (const auto v = tavelox::textio::parse_float(t[1])) count = *v;
  return count != 0.0f;
}

}  // namespace

// EXPLICIT is followed by a line naming its kind: SPECIFIC lists each layer, SEMIRANDOM gives a
// count and a SEQ line, RANDOM gives a count. RECURSIVE is followed by INFINITE or a number of
// layers. The section fails unless one of these forms was read completely.
bool Read_Stacking_Section() {
  Input_State& st = Laminex_State();
  Faulted_Crystal_Type& j = st.job;
  j.random = j.semirandom = j.specific = false;
  Walk w = section_walk(st.headers[4], st.headers[5]);
  bool given = false;
  while (w.advance()) {
    if (w.keyword == "EXPLICIT") {
      j.explicit_ = true;
      j.l_cnt = 0.0f;
      std::string line;
      if (!next_meaningful(w, line)) return fail_at("ERROR reading explicit layer sequence", w.line_no);
      // SEMIRANDOM contains RANDOM, so the plain RANDOM test must stay last or it would take both.
      if (line.find("SPECIFIC") != std::string::npos) {
        j.specific = true;
        j.infinite_thickness = false;
        std::string seq;
        int places = 0;
        // The test against w.last keeps the list inside the section, as codes_line would read on
        // into TRANSITIONS.
        while (w.next <= w.last && w.codes_line(seq)) {
          for (const std::string& tok : detail::free_tokens(seq)) {
            const auto v = tavelox::textio::parse_int(tok);
            // A token that is not an integer ends its line, not the list, so "1 2 1 ! note" adds
            // three layers and a comment line adds none.
            if (!v) break;
            if (places >= kMaxSequence) return fail_at("ERROR: an explicit sequence has at most 5000 layers", w.line_no);
            if (*v < 1 || *v > j.layer_type_count)
              return fail_at("ERROR: layer type " + std::to_string(*v) + " of the explicit sequence does not exist",
                             w.line_no);
            j.sequence_places[static_cast<std::size_t>(places++)] = *v;
          }
        }
        j.l_cnt = static_cast<float>(places);
        given = true;
      } else if (line.find("SEMIRANDOM") != std::string::npos) {
        j.semirandom = true;
        float count = 0.0f;
        if (!read_layer_count(line, count)) return fail_at("ERROR :  Number of layers is missing", w.line_no);
        // Index 16 is slot 17, the number of layers. Its code is cleared because a random sequence
        // has a fixed count, which is not refined.
        j.slots[16].rc.code = 0.0f;
        j.infinite_thickness = false;
        j.n_seq_lines = 0;
        j.slots[16].value = count;
        j.l_cnt = count;
        st.random_sequence = true;
        std::string next;
        if (!w.codes_line(next)) {
          Laminex_Console(" => ERROR : Layer explicit sequences missing");
          return fail_at("ERROR : Layer explicit sequences missing", w.line_no);
        }
        next = upper(next);
        if (next.empty() || next[0] == '!' || next[0] == '{') continue;
        if (!next.starts_with("SEQ")) {
          Laminex_Console(" => ERROR : Layer explicit sequences missing");
          return fail_at("ERROR : Layer explicit sequences missing", w.line_no);
        }
        std::array<int, 4> q{};
        const auto t = detail::free_tokens(next);
        // Five tokens are required because the word SEQ is one of them; substr(3) then removes it
        // before the four integers are read. They are the first place, the last place and the two
        // layer types.
        if (t.size() < 5 || !read_ints(next.substr(3), q))
          return fail_at("ERROR reading the SEQ instruction", w.line_no);
        // Each bound protects an index: places run from 1 to 5000 in sequence_places, and the
        // stored layer types must exist.
        if (q[0] < 1 || q[1] < q[0] || q[1] > kMaxSequence || q[2] < 1 || q[2] > j.layer_type_count || q[3] < 1 ||
            q[3] > j.layer_type_count)
          return fail_at("ERROR reading the SEQ instruction: places or layer types out of range", w.line_no);
        j.seq_line = q;
        ++j.n_seq_lines;
        // The two layer types alternate from the first place on: "SEQ 3 6 1 2" sets places 3 to 6
        // to 1, 2, 1, 2.
        for (int p = q[0]; p <= q[1]; ++p)
          j.sequence_places[static_cast<std::size_t>(p - 1)] = ((p - q[0]) % 2 == 0) ? q[2] : q[3];
        given = true;
      } else if (line.find("RANDOM") != std::string::npos) {
        j.random = true;
        float count = 0.0f;
        if (!read_layer_count(line, count)) return fail_at("ERROR :  Number of layers is missing", w.line_no);
        j.infinite_thickness = false;
        st.random_sequence = true;
        j.slots[16].value = count;
        j.l_cnt = count;
        j.slots[16].rc.code = 0.0f;
        given = true;
      } else {
        return fail_at("ERROR reading explicit layer sequence", w.line_no);
      }
    } else if (w.keyword == "RECURSIVE") {
      j.recursive = true;
      std::string line;
      if (!next_meaningful(w, line))
        return fail_at("ERROR reading the refinement codes of the number of layers in the crystal", w.line_no);
      // INFINITE stands alone, whereas a number must be followed by a line with its refinement
      // code.
      if (line.starts_with("INFINITE")) {
        j.infinite_thickness = true;
      } else {
        std::array<float, 1> v{};
        if (!read_reals(line, v)) return fail_at("ERROR reading the number of layers in the crystal", w.line_no);
        j.slots[16].value = v[0];
        j.l_cnt = v[0];
        // From 1023 layers on the crystal is treated as infinite, though l_cnt and slot 17 keep
        // the number read and its codes line is still required.
        j.infinite_thickness = v[0] >= 1023.0f;
        const std::array<Refine_Code*, 1> cc = {slot_code(17)};
        if (!w.read_codes(cc))
          return fail_at("ERROR reading the refinement codes of the number of layers in the crystal", w.line_no);
      }
      given = true;
    }
  }
  if (!given) return fail("ERROR: layer stacking parameters missing!");
  return true;
}

// LT lines carry no layer numbers; their order gives the pair, with the following layer running
// fastest. An FW line and its codes belong to the LT line before it. At the end the probabilities
// out of each layer must sum to 1.
bool Read_Transitions_Section() {
  Input_State& st = Laminex_State();
  Faulted_Crystal_Type& j = st.job;
  const int n = st.n_layer_lines;
  Walk w = section_walk(st.headers[5], st.headers[6]);
  int count = 0;
  int ci = 0, cj = 0;
  while (w.advance()) {
    if (w.keyword == "LT") {
      // With no layers, 0 >= 0 holds and the reader fails here, before the divisions by n below.
      if (count >= n * n) return fail_at("ERROR: more LT lines than pairs of layer types", w.line_no);
      // With n = 3 and four LT lines already read, 4 / 3 + 1 = 2 and 4 % 3 + 1 = 2, so the fifth
      // line is the transition from layer 2 to layer 2.
      ci = count / n + 1;
      cj = count % n + 1;
      ++count;
      Transition& t = j.pair(ci, cj);
      const auto words = detail::free_tokens(w.rest);
      std::string msg;
      for (std::size_t c = 0; c < 3; ++c) {
        // words[0] is the probability, so the vector is in words 1 to 3. The size test comes first
        // and stops the evaluation before a missing word is indexed; msg is then filled by hand,
        // as the number reader was not called.
        if (words.size() < 2 + c || !Read_Real_Or_Fraction(words[1 + c], t.stacking_vec[c], msg)) {
          if (words.size() < 2 + c) msg = " Error reading a real number! ";
          Laminex_Console(" => ERROR reading transition vectors coordinates");
          Laminex_Console(trim(msg));
          return fail_at("ERROR reading transition vectors coordinates", w.line_no);
        }
      }
      if (words.empty() || !Read_Real_Or_Fraction(words[0], t.alpha, msg)) {
        if (words.empty()) msg = " Error reading a real number! ";
        Laminex_Console(" => ERROR reading layer probabilities");
        Laminex_Console(trim(msg));
        return fail_at("ERROR reading layer probabilities", w.line_no);
      }
      std::string line;
      if (w.codes_line(line)) {
        const auto toks = detail::free_tokens(line);
        // Up to four codes are taken, for alpha, tx, ty and tz. Reading stops at the first token
        // that is not a number, so a short line is accepted and the remaining codes are left as
        // they were. The line is used up in either case and is not seen as a keyword line.
        for (std::size_t c = 0; c < 4 && c < toks.size(); ++c) {
          const auto v = tavelox::textio::parse_float(toks[c]);
          if (!v) break;
          t.codes[c].code = *v;
        }
      }
    } else if (w.keyword == "FW") {
      // Before the first LT line ci and cj are 0, which would index the pair table at -21.
      if (count == 0) return fail_at("ERROR: FW line before the first LT line", w.line_no);
      Transition& t = j.pair(ci, cj);
      std::array<float, 6> v{};
      if (!read_reals(w.rest, v)) return fail_at("ERROR reading fats waller parameters", w.line_no);
      // The fifth number is fw_31 and the sixth fw_23, the reverse of the order in which
      // Transition declares them. The codes array uses the order of the file, so codes[4 + c]
      // matches v[c].
      t.fw_11 = v[0]; t.fw_22 = v[1]; t.fw_33 = v[2]; t.fw_12 = v[3]; t.fw_31 = v[4]; t.fw_23 = v[5];
      std::array<Refine_Code*, 6> cc{};
      for (std::size_t c = 0; c < 6; ++c) cc[c] = &t.codes[4 + c];
      if (!w.read_codes(cc)) return fail_at("ERROR reading fats waller parameters", w.line_no);
    }
  }
  bool ok = true;
  for (int i = 1; i <= j.layer_type_count; ++i) {
    float sum = 0.0f;
    for (int k = 1; k <= j.layer_type_count; ++k) sum += j.pair(i, k).alpha;
    // Three probabilities of 1/3 pass, three of 0.333 sum to 0.999 and fail. Every layer is
    // checked before returning, so the console shows all rows that are off.
    if (std::fabs(sum - 1.0f) > 1.0e-4f) {
      Laminex_Console(" => Stacking probabilities from LAYER " + tavelox::textio::fmt_i(i, 3) + " do not sum  1.");
      Laminex_Console(" => The sum is " + tavelox::textio::fmt_f(sum, 10, 5));
      ok = false;
    }
  }
  if (!ok) return fail("ERROR: stacking probabilities do not sum to 1");
  return true;
}

bool Read_Calculation_Section() {
  Input_State& st = Laminex_State();
  Calculation_Settings& c = st.calc;
  Faulted_Crystal_Type& j = st.job;
  // EXPERIMENTAL may be absent, as in a simulation; the section then runs to the end of the file,
  // which section_walk would treat as empty.
  const int last = st.headers[7] != 0 ? st.headers[7] - 1 : static_cast<int>(st.lines.size());
  Walk w(st.headers[6] == 0 ? 0 : st.headers[6] + 1, st.headers[6] == 0 ? 0 : last);
  bool sim = false, powder = false, sadp = false, streak = false;
  bool corrmax = false, maxfun = false, tol = false, lsq_done = false;
  bool o_method = false, o_mx = false, o_eps = false, o_iout = false, o_acc = false;
  while (w.advance()) {
    const std::string& k = w.keyword;
    if (k == "REPLACE_FILES") c.replace_files = true;
    else if (k == "SIMULATION") { c.run_mode = 0; sim = true; }
    else if (k == "UNBROADEN") c.unbroadened = true;
    else if (k == "STREAK") {
      std::array<int, 5> v{};
      const auto t = detail::free_tokens(w.rest);
      // The step is the sixth token and may be fractional, so it is parsed apart from the five
      // integers before it.
      std::optional<double> dl = t.size() >= 6 ? tavelox::textio::parse_double(t[5]) : std::nullopt;
      if (!read_ints(w.rest, v) || !dl) return fail_at("ERROR reading STREAK information", w.line_no);
      c.calc_kind = 1;
      c.adapt_quad = v[0]; c.h_streak = v[1]; c.k_streak = v[2]; c.l0_streak = v[3]; c.l1_streak = v[4];
      // Both ends of the range count as points: from 0 to 2 in steps of 0.01 gives 2 / 0.01 + 1 =
      // 201. A count that nint_round refuses is an error.
      c.dl_streak = *dl;
      // A zero step is the streak's to replace (by a 500th of the range):
      // the number of points is then the streak's own.
      if (c.dl_streak == 0.0)
        c.n_points = 0;
      else if (!nint_round((static_cast<double>(c.l1_streak) - c.l0_streak) / c.dl_streak + 1.0, c.n_points))
        return fail_at("ERROR reading STREAK information", w.line_no);
      streak = true;
    } else if (k == "POWDER") {
      c.calc_kind = 3;
      // The three numbers of the range must come first on the line, as read_reals below starts at
      // the first token. BCKG_LEVEL and SCALEF follow them, with 100 and 1 used when the number
      // after the word cannot be read; p + 10 and p + 6 step over the words.
      std::string rest = w.rest;
      if (const auto p = rest.find("BCKG_LEVEL"); p != std::string::npos) {
        std::array<float, 1> v{};
        j.bckg_level = read_reals(rest.substr(p + 10), v) ? v[0] : 100.0f;
      }
      if (const auto p = rest.find("SCALEF"); p != std::string::npos) {
        std::array<float, 1> v{};
        j.scale_factor = read_reals(rest.substr(p + 6), v) ? v[0] : 1.0f;
        rest.resize(p);
      } else {
        j.scale_factor = 1.0f;
      }
      std::array<float, 3> v{};
      if (!read_reals(rest, v)) return fail_at("ERROR reading 2theta ranges", w.line_no);
      float lo = v[0], hi = v[1], dt = v[2];
      // Writes the text to the console and stores it without its first four characters, so each
      // text passed in must begin with " => ".
      auto range_fail = [&](std::string_view text) {
        Laminex_Console(text);
        return fail_at(std::string(text.substr(4)), w.line_no);
      };
      // NaN passes every comparison below as false.
      if (!(std::isfinite(lo) && std::isfinite(hi) && std::isfinite(dt)))
        return range_fail(" => ERROR: 2theta min, max and increment must be numbers.");
      if (lo < 0) return range_fail(" => ERROR: 2theta min is negative.");
      if (lo >= 180) return range_fail(" => ERROR: 2theta min exceeds 180 degrees.");
      if (hi <= 0) return range_fail(" => ERROR: Negative (or zero) value for 2theta max.");
      if (hi > 180) return range_fail(" => ERROR: 2theta max exceeds 180 degrees.");
      // Exactly 180 is accepted but stored just below, as about 179.9999; the two comparisons with
      // hi further down use the lowered value.
      if (hi == 180) hi = 180.0f - 0.0001f;
      if (dt <= 0) return range_fail(" => ERROR: Negative (or zero) value for 2theta increment.");
      if (lo >= hi) return range_fail(" => ERROR: 2theta min is larger than 2theta max.");
      if (dt > hi - lo) return range_fail(" => ERROR: 2theta increment is larger than 2theta max - 2theta min.");
      c.th2_min_deg = lo; c.th2_max_deg = hi; c.step_deg = dt;
      // Both ends count here too: 10 to 90 in steps of 0.02 gives 4001 points.
      nint_round((static_cast<double>(hi) - lo) / dt + 1.0, c.n_points);
      Laminex_Console(" => 2Theta max, 2Theta min, stepsize:" + tavelox::textio::fmt_f(hi, 7, 2) +
                      tavelox::textio::fmt_f(lo, 7, 2) + tavelox::textio::fmt_f(dt, 7, 2));
      c.th2_min = lo * 0.017453292519943295;
      c.th2_max = hi * 0.017453292519943295;
      // The input is in 2theta and d_theta is in theta, hence the half: a step of 0.02 degrees
      // becomes 0.01 degrees, about 1.745e-4 radians.
      c.d_theta = 0.5 * dt * 0.017453292519943295;
      powder = true;
    } else if (k == "SADP") {
      c.calc_kind = 4;
      const auto t = detail::free_tokens(w.rest);
      std::optional<int> ip, ll;
      std::optional<double> lu, br;
      if (t.size() >= 4) {
        ip = tavelox::textio::parse_int(t[0]); lu = tavelox::textio::parse_double(t[1]);
        ll = tavelox::textio::parse_int(t[2]); br = tavelox::textio::parse_double(t[3]);
      }
      // With fewer than four tokens the optionals stay empty, so a short line and an unreadable
      // number both end here.
      if (!ip || !lu || !ll || !br) return fail_at("ERROR reading SADP parameters", w.line_no);
      c.i_plane = *ip; c.l_upper = *lu; c.loglin = *ll; c.brightness = *br;
      auto check_fail = [&](std::string_view text) {
        Laminex_Console(text);
        return fail_at(std::string(text.substr(4)), w.line_no);
      };
      if (c.i_plane < 1 || c.i_plane > 4) return check_fail(" => ERROR: Illegal reciprocal plane choice");
      if (c.loglin < 0 || c.loglin > 1) return check_fail(" => ERROR: Illegal intensity scaling type.");
      if (c.brightness <= 0) return check_fail(" => ERROR: Illegal value for brightness. Must be positive");
      sadp = true;
    } else if (k == "LMA") {
      c.run_mode = 4;
      // LMA resets the fit controls to their defaults and carries over just the print interval.
      // CORRMAX, MAXFUN and TOL must therefore come after it, or their values are lost.
      const int keep = c.lsq.print_interval;
      c.lsq = tavelox::lsq::LSQ_Fit_Controls_Type{};
      c.lsq.corr_threshold = 50;
      c.lsq.tolerance = 0.00001f;
      c.lsq.print_interval = keep;
    } else if (k == "CORRMAX" || k == "MAXFUN" || k == "NPRINT" || k == "MXFUN" || k == "IOUT") {
      std::array<int, 1> v{};
      if (!read_ints(w.rest, v)) {
        const std::string text = k == "CORRMAX" ? "ERROR reading corrmax" : k == "MAXFUN" ? "ERROR reading maxfun"
          : k == "NPRINT" ? "ERROR reading nprint"
          : k == "MXFUN" ? "ERROR reading max no of function evaluations. Recommended 20 * no of parameters to refine"
          : "ERROR reading creation of output file instruction";
        return fail_at(text, w.line_no);
      }
      // NPRINT completes the LMA settings, but just if CORRMAX, MAXFUN and TOL were read before
      // it; placed earlier it leaves lsq_done false.
      if (k == "CORRMAX") { c.lsq.corr_threshold = v[0]; corrmax = true; }
      else if (k == "MAXFUN") { c.lsq.max_evals = v[0]; maxfun = true; }
      else if (k == "NPRINT") { c.lsq.print_interval = v[0]; if (corrmax && maxfun && tol) lsq_done = true; }
      else if (k == "MXFUN") { c.opt_mxfun = v[0]; o_mx = true; }
      else { c.opt_iout = v[0]; o_iout = true; }
    } else if (k == "TOL" || k == "EPS" || k == "ACC") {
      std::array<float, 1> v{};
      if (!read_reals(w.rest, v))
        return fail_at(k == "TOL" ? "ERROR reading tolerance" : k == "EPS" ? "ERROR reading stopping criterion"
                                                                          : "ERROR reading stopping accuracy",
                       w.line_no);
      if (k == "TOL") { c.lsq.tolerance = v[0]; tol = true; }
      else if (k == "EPS") { c.opt_eps = v[0]; o_eps = true; }
      else { c.opt_acc = v[0]; o_acc = true; }
    } else if (k == "LOCAL_OPTIMIZER") {
      const auto t = detail::free_tokens(w.rest);
      if (t.empty()) return fail_at("ERROR reading optimization method", w.line_no);
      c.run_mode = 3;
      c.opt_method = t[0].substr(0, 20);
      o_method = true;
    }
  }
  // Four sets of input are complete: SIMULATION with POWDER or SADP, all five words of the local
  // optimiser, the LMA controls closed by NPRINT, or a STREAK line by itself.
  if ((sim && (powder || sadp)) || (o_method && o_mx && o_eps && o_iout && o_acc) || lsq_done || streak) return true;
  return fail("ERROR:  calculation parameters missing!");
}

bool Read_Experimental_Section() {
  Input_State& st = Laminex_State();
  Calculation_Settings& c = st.calc;
  Faulted_Crystal_Type& j = st.job;
  Walk w(st.headers[7] == 0 ? 1 : st.headers[7] + 1, static_cast<int>(st.lines.size()));
  bool file = false, fmt = false, other = false, bgrnum = false;
  while (w.advance()) {
    const std::string& k = w.keyword;
    if (k == "FILE") {
      // The three tokens are file name, scale and refinement code. raw_rest keeps the case of the
      // name, which matters on file systems that distinguish it.
      const auto t = detail::free_tokens(w.raw_rest);
      std::optional<float> s, cd;
      if (t.size() >= 3) { s = tavelox::textio::parse_float(t[1]); cd = tavelox::textio::parse_float(t[2]); }
      if (!s || !cd) return fail_at("ERROR reading file instruction", w.line_no);
      c.obs_file = t[0].substr(0, 20);
      j.scale_factor = *s;
      // The scale is slot 1, at index 0. It also replaces any scale that POWDER set in
      // scale_factor.
      j.slots[0].value = *s;
      j.slots[0].rc.code = *cd;
      file = true;
    } else if (k == "EXCLUDED_REGIONS") {
      std::array<int, 1> n{};
      if (!read_ints(w.rest, n)) return fail_at("ERROR reading number of excluded region", w.line_no);
      c.excl_low.clear(); c.excl_high.clear();
      // One line per region must follow directly, without blanks or comments between, since
      // codes_line skips nothing. If the file ends early, the regions read so far are kept and no
      // error is raised.
      for (int r = 1; r <= n[0]; ++r) {
        std::string line;
        if (!w.codes_line(line)) break;
        std::array<float, 2> v{};
        if (!read_reals(line, v))
          return fail_at("ERROR reading the excluded region number " + tavelox::textio::fmt_i(r, 3), w.line_no);
        c.excl_low.push_back(v[0]); c.excl_high.push_back(v[1]);
      }
    } else if (k == "FFORMAT") {
      const auto t = detail::free_tokens(w.rest);
      if (t.empty()) return fail_at("ERROR reading file format instruction", w.line_no);
      c.obs_format = t[0].substr(0, 20);
      fmt = true;
    } else if (k == "EXPSTREAK") {
      std::array<int, 2> v{};
      // The indices replace those of a STREAK line. If they cannot be read the line is passed over
      // without an error and does not count towards the required input.
      if (read_ints(w.rest, v)) { c.exp_streak = true; c.h_streak = v[0]; c.k_streak = v[1]; other = true; }
    } else if (k == "BGRINTER") {
      const auto t = detail::free_tokens(w.rest);
      if (t.empty()) return fail_at("ERROR reading background linear interpolation instruction", w.line_no);
      c.bgr_file_name = t[0].substr(0, 20);
      j.bgr_file = true;
      other = true;
    } else if (k == "BGRCHEB") {
      std::array<int, 1> n{};
      if (!read_ints(w.rest, n) || n[0] < 0 || n[0] > kMaxCheb)
        return fail_at("ERROR reading background Chebychev instruction", w.line_no);
      std::string line;
      // Blank lines and "!" lines may stand before the coefficients, but the codes must be on the
      // line right after them. With a count of 0 both lines are still consumed.
      do {
        if (!w.codes_line(line)) return fail_at("ERROR reading background Chebychev instruction", w.line_no);
      } while (line.empty() || line[0] == '!');
      std::vector<float> v(static_cast<std::size_t>(n[0]));
      if (!read_reals(line, v)) return fail_at("ERROR reading background Chebychev instruction", w.line_no);
      std::vector<Refine_Code*> cc;
      for (int i = 0; i < n[0]; ++i) {
        j.cheb_coef[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
        // Index 17 + i is slot 18 + i, directly after the 17 fixed slots.
        j.slots[static_cast<std::size_t>(17 + i)].value = v[static_cast<std::size_t>(i)];
        cc.push_back(&j.slots[static_cast<std::size_t>(17 + i)].rc);
      }
      if (!w.read_codes(cc)) return fail_at("ERROR reading background Chebychev instruction", w.line_no);
      j.n_cheb = n[0];
      j.bgr_cheb = true;
      other = true;
    } else if (k == "BGRNUM") {
      std::array<int, 1> n{};
      if (!read_ints(w.rest, n)) return fail_at("ERROR reading number of background patterns ", w.line_no);
      // Only the presence of the line is noted; n_bgr_patterns counts the BGRPATT lines
      // themselves.
      bgrnum = true;
    } else if (k == "BGRPATT") {
      const auto t = detail::free_tokens(w.raw_rest);
      std::optional<float> s, cd;
      if (t.size() >= 3) { s = tavelox::textio::parse_float(t[1]); cd = tavelox::textio::parse_float(t[2]); }
      if (!s || !cd) return fail_at("ERROR reading background pattern instruction", w.line_no);
      if (j.n_bgr_patterns >= kMaxBgrPatterns) return fail_at("ERROR: more than 15 background patterns", w.line_no);
      const std::size_t b = static_cast<std::size_t>(j.n_bgr_patterns);
      j.bgr_pattern_file[b] = t[0].substr(0, 20);
      j.bgr_scale[b] = *s;
      j.bgr_hkl_file[b] = t.size() >= 4 ? t[3].substr(0, 20) : std::string();
      // Patterns follow the Chebychev slots: with n_cheb = 6 the first one goes to index 23, slot
      // 24. BGRCHEB must therefore come before BGRPATT, or its coefficients would overwrite the
      // pattern slots. At the limits the highest index is 17 + 24 + 14 = 55, the last of the 56
      // slots.
      const std::size_t slot = static_cast<std::size_t>(17 + j.n_cheb) + b;
      j.slots[slot].value = *s;
      j.slots[slot].rc.code = *cd;
      ++j.n_bgr_patterns;
      j.bgr_patterns = true;
    }
  }
  // Set after the walk, when both counts are final.
  j.n_global_slots = 17 + j.n_cheb + j.n_bgr_patterns;
  if (file && fmt && (other || (bgrnum && j.n_bgr_patterns > 0))) return true;
  return fail("ERROR: file details, file format, background file name or background calculation missing!");
}

}  // namespace laminex
