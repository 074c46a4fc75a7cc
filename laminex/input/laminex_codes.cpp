// Refinement codes: a code c stands for the parameter p = trunc(|c|/10) and
// the multiplier m = sign(c)(|c| - 10p). Decoding, numbering of bare codes
// with gap closing, the named refined entries, applying values and encoding.
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "laminex/input/laminex_input.h"
#include "laminex/input/laminex_sections_internal.h"

namespace laminex {

namespace {

// Ties one refinement code to the value it governs. Both pointers reach into the job's own
// storage, so a list of these is good only until the job's slots, layers or transitions are
// resized.
struct Item_Ref {
  Refine_Code* rc;
  float* value;      // the job value the item stands for
  std::string name;  // entry name
  int slot = 0;      // global slot number, 0 otherwise
};

std::string two(int v) { return tavelox::textio::fmt_i(v, 2, 2); }

// Lists the refinable items in a fixed order: global slots, atoms by layer, then transitions by
// layer pair. That order decides which bare code is numbered first, and the names are the keys by
// which Apply_Refined_Values finds an item again.
std::vector<Item_Ref> all_items(Faulted_Crystal_Type& j) {
  static constexpr std::array<std::string_view, 17> kSlotNames = {
      "Scale_Factor", "zero_shift", "sycos", "sysin", "U", "V", "W", "x", "Dg", "Dl",
      "cell_a", "cell_b", "cell_c", "cell_gamma", "diameter_a", "diameter_b", "num_layers"};
  std::vector<Item_Ref> out;
  const int ns = std::min(j.n_global_slots, kMaxGlobalSlots);
  for (int s = 1; s <= ns; ++s) {
    std::string name;
    // With n_cheb = 3, slots 18 to 20 become ChebCoeff_01 to ChebCoeff_03 and slot 21 becomes
    // Bkg_Scale_01.
    if (s <= 17) name = std::string(kSlotNames[static_cast<std::size_t>(s - 1)]);
    else if (s <= 17 + j.n_cheb) name = "ChebCoeff_" + two(s - 17);
    else name = "Bkg_Scale_" + two(s - 17 - j.n_cheb);
    Global_Slot& g = j.slots[static_cast<std::size_t>(s - 1)];
    out.push_back({&g.rc, &g.value, name, s});
  }
  static constexpr std::array<std::string_view, 5> kAtom = {"pos_x", "pos_y", "pos_z", "Biso", "Occ"};
  const int nl = static_cast<int>(j.layer_is_new.size());
  for (int L = 1; L <= nl; ++L) {
    // Atoms reached through two layers would otherwise be listed twice, and decoding twice loses
    // the parameter: 21 gives p = 2 and m = 1, then that 1 gives p = 0.
    if (!j.layer_is_new[static_cast<std::size_t>(L - 1)]) continue;
    Unique_Layer& ul = j.layers[static_cast<std::size_t>(j.unique_layer_of[static_cast<std::size_t>(L - 1)] - 1)];
    for (int a = 1; a <= ul.layer_atom_count; ++a) {
      Layer_Atom& at = ul.atoms[static_cast<std::size_t>(a - 1)];
      float* vals[5] = {&at.atom_pos[0], &at.atom_pos[1], &at.atom_pos[2], &at.atom_biso, &at.atom_occ};
      for (std::size_t k = 0; k < 5; ++k)
        out.push_back({&at.codes[k], vals[k], std::string(kAtom[k]) + two(a) + two(L)});
    }
  }
  // These names, the pointers in vals and t.codes share one index, so their orders must change
  // together.
  static constexpr std::array<std::string_view, 10> kTr = {"alpha", "tx",    "ty",    "tz",    "FW_11",
                                                           "FW_22", "FW_33", "FW_12", "FW_31", "FW_23"};
  const int n = j.layer_type_count;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= n; ++k) {
      Transition& t = j.pair(i, k);
      float* vals[10] = {&t.alpha, &t.stacking_vec[0], &t.stacking_vec[1], &t.stacking_vec[2], &t.fw_11,
                         &t.fw_22, &t.fw_33,           &t.fw_12,           &t.fw_31,           &t.fw_23};
      for (std::size_t c = 0; c < 10; ++c) out.push_back({&t.codes[c], vals[c], std::string(kTr[c]) + two(i) + two(k)});
    }
  return out;
}

}  // namespace

std::vector<Refine_Code*> All_Codes(Faulted_Crystal_Type& job) {
  std::vector<Refine_Code*> out;
  for (const Item_Ref& r : all_items(job)) out.push_back(r.rc);
  return out;
}

int Decode_Refinement_Codes() {
  int n0 = 0;
  for (Refine_Code* rc : All_Codes(Laminex_State().job)) {
    const float a = std::fabs(rc->code);
    const float q = a / 10.0f;
    // Codes beyond the 16-bit range cannot name a parameter of the tables.
    const int p = q < 32767.0f ? static_cast<int>(q) : 32767;
    rc->param = static_cast<std::int16_t>(p);
    rc->code = std::copysign(a - 10.0f * static_cast<float>(p), rc->code);
    // A code such as -20 leaves a negative zero here, which compares equal to zero and is replaced
    // by the plain one.
    if (rc->code == 0.0f) rc->code = 0.0f;
    n0 = std::max(n0, p);
  }
  return n0;
}

// Gives each bare code a parameter of its own, filling unused numbers first, and returns the final
// parameter count. n0 must be the result of Decode_Refinement_Codes, because the table of used
// numbers is sized by it and indexed by the decoded parameters.
int Number_Bare_Codes(int n0) {
  std::vector<Refine_Code*> codes = All_Codes(Laminex_State().job);
  std::vector<bool> used(static_cast<std::size_t>(n0) + 1, false);
  for (Refine_Code* rc : codes)
    if (rc->param > 0) used[static_cast<std::size_t>(rc->param)] = true;
  std::vector<int> gaps;
  int in_use = 0;
  for (int p = 1; p <= n0; ++p) {
    if (used[static_cast<std::size_t>(p)]) ++in_use;
    else gaps.push_back(p);
  }
  std::size_t next_gap = 0;
  int highest = n0;
  int bare = 0;
  for (Refine_Code* rc : codes) {
    if (rc->param != 0 || std::fabs(rc->code) <= 0.001f) continue;
    // A bare 1 stays as it is, but 1.5 becomes 0.5 and -1.5 becomes -0.5.
    if (std::fabs(rc->code) > 1.001f) rc->code = std::copysign(std::fabs(rc->code) - 1.0f, rc->code);
    int p;
    if (next_gap < gaps.size()) p = gaps[next_gap++];
    else p = ++highest;
    rc->param = static_cast<std::int16_t>(std::min(p, 32767));
    ++bare;
  }
  if (next_gap >= gaps.size()) return highest;
  // Gaps are left over, so the highest numbers move down into them. With 1, 2 and 5 in use and one
  // bare code, the bare code takes 3, n is 4, and 5 is renumbered to 4.
  const int n = in_use + bare;
  for (int v = n0; v > n; --v) {
    bool carried = false;
    for (Refine_Code* rc : codes)
      if (rc->param == v) {
        // Codes sharing a parameter must all move to the same number, so the gap is used up only
        // after the whole list has been searched.
        rc->param = static_cast<std::int16_t>(gaps[next_gap]);
        carried = true;
      }
    if (carried) ++next_gap;
  }
  return n;
}

// Rebuilds the refinement state from nothing, with entries grouped by ascending parameter and in
// item order within each group.
void Build_Refined_Entries(int n) {
  Input_State& st = Laminex_State();
  Refinement_State& r = st.refinement;
  r = Refinement_State{};
  r.n_params = n;
  r.param_value.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  std::vector<Item_Ref> items = all_items(st.job);
  for (int p = 1; p <= n; ++p)
    for (const Item_Ref& it : items) {
      if (it.rc->param != p) continue;
      if (static_cast<int>(r.entries.size()) >= kMaxRefined) {
        detail::fail("ERROR: more than 300 refined entries");
        return;
      }
      r.entries.push_back({*it.value, p, it.rc->code, it.name});
      // When several items share a parameter, the last one listed supplies its value and its name.
      r.param_value[static_cast<std::size_t>(p - 1)] = *it.value;
      if (p <= tavelox::lsq::LSQ_Max_Params) st.lsq_state.names[static_cast<std::size_t>(p - 1)] = it.name;
    }
  r.n_entries = static_cast<int>(r.entries.size());
}

// Takes one value per entry, not per parameter, in the order Build_Refined_Entries made them.
// Surplus values are ignored, and a short list updates only the leading entries.
void Apply_Refined_Values(const std::vector<float>& values) {
  Input_State& st = Laminex_State();
  Faulted_Crystal_Type& j = st.job;
  Stacking_Data& d = st.data;
  std::vector<Item_Ref> items = all_items(j);
  const std::size_t ne = std::min(values.size(), st.refinement.entries.size());
  for (std::size_t k = 0; k < ne; ++k) {
    const std::string& name = st.refinement.entries[k].name;
    const float v = values[k];
    st.refinement.entries[k].value = v;
    for (const Item_Ref& it : items) {
      if (it.name != name) continue;
      *it.value = v;
      // Global values are also held in separate fields, which must follow the slot. Atoms and
      // transitions have slot 0 and fall through the default untouched.
      switch (it.slot) {
        case 1: j.scale_factor = v; break;
        case 2: j.zero_shift = v; break;
        case 3: j.sycos = v; break;
        case 4: j.sysin = v; break;
        case 5: j.peak_u = v; d.peak_u = v; break;
        case 6: j.peak_v = v; d.peak_v = v; break;
        case 7: j.peak_w = v; d.peak_w = v; break;
        case 8: j.peak_x = v; d.peak_x = v; break;
        case 9: j.peak_dg = v; d.peak_dg = v; break;
        case 10: j.peak_dl = v; d.peak_dl = v; break;
        case 11: j.cell_a = v; d.cell_a = v; break;
        case 12: j.cell_b = v; d.cell_b = v; break;
        case 13: j.cell_c = v; d.cell_c = v; break;
        case 14:
          // The slot keeps v as given, while both cell_gamma fields hold it multiplied by to_rad.
          j.cell_gamma = static_cast<float>(v * d.to_rad);
          d.cell_gamma = v * d.to_rad;
          break;
        case 15: j.width_a = v; d.width_a = v; break;
        case 16: j.width_b = v; d.width_b = v; break;
        case 17: j.l_cnt = v; d.l_cnt = v; break;
        default:
          // With n_cheb = 3, slot 18 sets cheb_coef[0] and slot 21 sets bgr_scale[0].
          if (it.slot > 17 && it.slot <= 17 + j.n_cheb) j.cheb_coef[static_cast<std::size_t>(it.slot - 18)] = v;
          else if (it.slot > 17 + j.n_cheb)
            j.bgr_scale[static_cast<std::size_t>(it.slot - 18 - j.n_cheb)] = v;
          break;
      }
    }
  }
  // The calculation copy of atoms and transitions follows the record; atom
  // positions there are 2 pi times the fractions only once scaled.
  const int n = j.layer_type_count;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= n; ++k) {
      const Transition& t = j.pair(i, k);
      const std::size_t q = Stacking_Data::pair(i, k);
      d.Transition_Probability[q] = t.alpha;
      for (std::size_t c = 0; c < 3; ++c) d.Stacking_Vector[q][c] = t.stacking_vec[c];
      // Here fw_23 comes before fw_31, the reverse of their order in the item list.
      d.Uncertainty_Factors[q] = {t.fw_11, t.fw_22, t.fw_33, t.fw_12, t.fw_23, t.fw_31};
    }
  for (int u = 1; u <= j.unique_layer_count; ++u) {
    const Unique_Layer& ul = j.layers[static_cast<std::size_t>(u - 1)];
    for (int a = 1; a <= ul.layer_atom_count; ++a) {
      const Layer_Atom& at = ul.atoms[static_cast<std::size_t>(a - 1)];
      const std::size_t q = Stacking_Data::at(u, a);
      // This puts plain fractions back over earlier contents, so any scaling has to be done after
      // this call.
      for (std::size_t c = 0; c < 3; ++c) d.atom_pos[q][c] = at.atom_pos[c];
      d.atom_biso[q] = at.atom_biso;
      d.atom_occ[q] = at.atom_occ;
    }
  }
}

// Reverses the decoding: p = 3 with m = -1.5 becomes -31.5 again, and a bare 1 that was given
// parameter 4 becomes 41. Clearing the parameter makes a repeated call harmless, since the base is
// then 0.
void Encode_Refinement_Codes() {
  for (Refine_Code* rc : All_Codes(Laminex_State().job)) {
    const float m = rc->code;
    const float base = static_cast<float>(10 * static_cast<int>(rc->param));
    rc->code = m < 0.0f ? -(base + std::fabs(m)) : base + std::fabs(m);
    rc->param = 0;
  }
}

}  // namespace laminex
