// The profile table and the operations on its slot records. Exchanges move
// the records (their arrays change owner, nothing is copied), so a sort of
// the full table is a permutation found on the keys and applied once.
#include "profile_tools/records/profile_tools_records.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace plot::profile_tools {

namespace {

struct Table_State {
  Profile_Table_Type table;
  std::array<bool, kMaxProfiles> visible{};
  std::array<bool, kMaxProfiles> show_calc{};
  bool correct_efficiency = false;
  Diffraction_Pattern_Type preview_mono;
  PRF_Profile_Type preview_prf;
  Table_State() { visible.fill(true); }
};

Table_State& state() {
  static Table_State s;
  return s;
}

template <class T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

std::array<float, 3> PRF_Profile_Type::vector_of(int p, int v) const noexcept {
  if (p < 0 || v < 0 || v >= Kvec_Max) return {};
  const std::size_t k = static_cast<std::size_t>(p) * static_cast<std::size_t>(Kvec_Max) + static_cast<std::size_t>(v);
  return k < Kvec.size() ? Kvec[k] : std::array<float, 3>{};
}

bool Kind_Is(const PRF_Profile_Type& prf, std::string_view tag) noexcept {
  return prf.Kind.trimmed() == tx::trim_right(tag);
}

Profile_Table_Type& Profile_Table() { return state().table; }
std::array<bool, kMaxProfiles>& Profile_Visible() { return state().visible; }
std::array<bool, kMaxProfiles>& Profile_Show_Calc() { return state().show_calc; }
bool& Correct_Raw_Efficiency() { return state().correct_efficiency; }
Diffraction_Pattern_Type& Preview_Mono() { return state().preview_mono; }
PRF_Profile_Type& Preview_Prf() { return state().preview_prf; }

void Reset_Profile_Table() {
  Table_State& s = state();
  for (auto& m : s.table.Mono_Slots) m = {};
  for (auto& p : s.table.Prf_Slots) p = {};
  s.table.nperfiles = 0;
  s.table.ProfilePRFactive = 0;
  s.table.PRF_Profile_Shown = false;
  s.visible.fill(true);
  s.show_calc.fill(false);
  s.correct_efficiency = false;
  s.preview_mono = {};
  s.preview_prf = {};
}

// Releasing Dst, putting it in its initial state and clearing it before the
// field-by-field copy leaves exactly Src's contents, so the copy assignment
// of the records (deep for every vector) is the whole operation.
void Store_Mono_Profile(const Diffraction_Pattern_Type& Src, Diffraction_Pattern_Type& Dst) {
  if (&Src == &Dst) return;
  Dst = Src;
}

void Store_PRF_Profile(const PRF_Profile_Type& Src, PRF_Profile_Type& Dst) {
  if (&Src == &Dst) return;
  Dst = Src;
}

void Swap_Mono_Profiles(Diffraction_Pattern_Type& A, Diffraction_Pattern_Type& B) noexcept { std::swap(A, B); }
void Swap_PRF_Profiles(PRF_Profile_Type& A, PRF_Profile_Type& B) noexcept { std::swap(A, B); }

void Clear_Mono_Profile(Diffraction_Pattern_Type& Rec) {
  Rec.Title.clear();
  Rec.Scattering_Variable.clear();
  Rec.Npts = 0;
  Rec.X_Min = Rec.X_Max = Rec.Y_Min = Rec.Y_Max = 0.0f;
  Rec.Conversion.fill(0.0f);
  release(Rec.X);
  release(Rec.Y);
  release(Rec.Ycalc);
  release(Rec.Sigma);
  release(Rec.Bgr);
  Rec.X_Allocated = Rec.Y_Allocated = Rec.Ycalc_Allocated = Rec.Bgr_Allocated = Rec.Sigma_Allocated = false;
}

void Clear_PRF_Profile(PRF_Profile_Type& Rec) {
  Rec.Filename.clear();
  Rec.Directory.clear();
  Rec.Kind.clear();
  Rec.Format_Name.clear();
  Rec.Nphases = 0;
  Rec.Nref = 0;
  Rec.Nexcl = 0;
  Rec.Excl_Min.fill(0.0f);
  Rec.Excl_Max.fill(0.0f);
  release(Rec.Nvk);
  Rec.Kvec_Max = 0;
  release(Rec.Kvec);
  release(Rec.Refl_Code);
  release(Rec.Refl_Kindex);
  release(Rec.Refl_Phase);
  release(Rec.Refl_Pos);
  release(Rec.Refl_Label);
}

void Sort_Profiles(int Mode, std::span<float> Key) {
  Profile_Table_Type& t = Profile_Table();
  const int n = std::min<int>(t.nperfiles, static_cast<int>(Key.size()));
  if ((Mode != 1 && Mode != 2) || n < 2) return;
  // The dialog's sort: n passes over neighbours j, j+1; exchange when
  // Key(j) > Key(j+1) (Mode 1) or Key(j+1) > Key(j) (Mode 2). It runs on the
  // keys and a permutation of slot numbers only.
  std::vector<float> k(Key.begin(), Key.begin() + n);
  std::vector<int> from(static_cast<std::size_t>(n));
  std::iota(from.begin(), from.end(), 0);
  for (int pass = 0; pass < n; ++pass) {
    bool moved = false;
    for (std::size_t j = 0; j + 1 < static_cast<std::size_t>(n); ++j) {
      const bool swap_them = Mode == 1 ? k[j] > k[j + 1] : k[j + 1] > k[j];
      if (swap_them) {
        std::swap(k[j], k[j + 1]);
        std::swap(from[j], from[j + 1]);
        moved = true;
      }
    }
    // A pass without an exchange leaves every later pass without one.
    if (!moved) break;
  }
  // Slot j receives the former slot from[j]: follow each cycle once.
  std::vector<char> done(static_cast<std::size_t>(n), 0);
  for (int start = 0; start < n; ++start) {
    if (done[static_cast<std::size_t>(start)] || from[static_cast<std::size_t>(start)] == start) continue;
    int j = start;
    while (true) {
      done[static_cast<std::size_t>(j)] = 1;
      const int src = from[static_cast<std::size_t>(j)];
      if (src == start) break;
      Swap_Mono_Profiles(t.Mono_Slots[static_cast<std::size_t>(j)], t.Mono_Slots[static_cast<std::size_t>(src)]);
      Swap_PRF_Profiles(t.Prf_Slots[static_cast<std::size_t>(j)], t.Prf_Slots[static_cast<std::size_t>(src)]);
      j = src;
    }
  }
  std::copy(k.begin(), k.end(), Key.begin());
}

void Fit_Profile_Arrays(Diffraction_Pattern_Type& Rec) {
  const auto n = static_cast<std::size_t>(std::max(Rec.Npts, 0));
  for (std::vector<float>* v : {&Rec.X, &Rec.Y, &Rec.Ycalc}) {
    if (v->empty() && n > 0) continue;
    if (v->size() > n) v->resize(n);
    v->shrink_to_fit();
  }
}

int Append_Profile_Slot() {
  Profile_Table_Type& t = Profile_Table();
  if (t.nperfiles >= kMaxProfiles) return 0;
  ++t.nperfiles;
  Clear_Mono_Profile(t.Mono(t.nperfiles));
  Clear_PRF_Profile(t.Prf(t.nperfiles));
  return t.nperfiles;
}

void Delete_Profiles(std::span<const int> slots) {
  Profile_Table_Type& t = Profile_Table();
  const int n = t.nperfiles;
  std::vector<char> gone(static_cast<std::size_t>(n), 0);
  int count = 0;
  for (int s : slots) {
    if (s >= 1 && s <= n && !gone[static_cast<std::size_t>(s - 1)]) {
      gone[static_cast<std::size_t>(s - 1)] = 1;
      ++count;
    }
  }
  if (count == 0) return;
  if (count == n) {
    Empty_Profile_Table();
    return;
  }
  // Keeping slots move down over the deleted ones in order; the deleted
  // records end beyond the new count and are cleared there.
  std::size_t w = 0;
  for (std::size_t r = 0; r < static_cast<std::size_t>(n); ++r) {
    if (gone[r]) continue;
    if (r != w) {
      Swap_Mono_Profiles(t.Mono_Slots[w], t.Mono_Slots[r]);
      Swap_PRF_Profiles(t.Prf_Slots[w], t.Prf_Slots[r]);
    }
    ++w;
  }
  for (std::size_t r = w; r < static_cast<std::size_t>(n); ++r) {
    Clear_Mono_Profile(t.Mono_Slots[r]);
    Clear_PRF_Profile(t.Prf_Slots[r]);
  }
  t.nperfiles = static_cast<int>(w);
}

void Empty_Profile_Table() {
  Profile_Table_Type& t = Profile_Table();
  for (int s = 1; s <= t.nperfiles; ++s) {
    Clear_Mono_Profile(t.Mono(s));
    Clear_PRF_Profile(t.Prf(s));
  }
  t.nperfiles = 0;
  t.PRF_Profile_Shown = false;
  t.ProfilePRFactive = 0;
  Profile_Visible().fill(true);
  Profile_Show_Calc().fill(false);
  Correct_Raw_Efficiency() = false;
}

void Select_Shown_PRF_Profile() {
  Profile_Table_Type& t = Profile_Table();
  t.PRF_Profile_Shown = false;
  for (int s = 1; s <= t.nperfiles; ++s) {
    if (Kind_Is(t.Prf(s), "PRF") || Kind_Is(t.Prf(s), "MONO")) {
      t.ProfilePRFactive = s;
      t.PRF_Profile_Shown = true;
      return;
    }
  }
}

}  // namespace plot::profile_tools
