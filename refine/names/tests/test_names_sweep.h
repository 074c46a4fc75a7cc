// A sweep of the name builders over the pattern kinds, profile functions,
// integrated-intensity and domain settings, shift modes and magnetic
// descriptions that choose the stems: one line per name, "area config slot
// name", for the listing that scripts/job/names_reference.cpp wrote once
// from the builders before they read the slot catalogue. Only the names
// that differ from the area's first configuration are listed for the others.
#ifndef REFINE_NAMES_TESTS_TEST_NAMES_SWEEP_H
#define REFINE_NAMES_TESTS_TEST_NAMES_SWEEP_H

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "refine/job/job_data.h"
#include "refine/names/names.h"

namespace refine::names::sweep {

struct Name_Line {
  std::string Area;    // "phase", "global" or "atom"
  std::string Config;  // the settings, [A-Za-z0-9_] only
  int Slot = 0;
  std::string Name;    // trailing blanks removed
};

inline std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Calls emit for every name of the sweep; differences only after the first
// configuration of each area. The job must hold phase 1 in pattern 1 (the
// caller resets it before).
inline void Sweep_Names(const std::function<void(const Name_Line&)>& emit) {
  job::Job().Control.Nph = 1;
  job::Job().Sizes.NPATT = 1;
  job::Phase(1).Nat = 1;
  job::Atom(1).Label = "Fe1";
  job::Phase(1).Furth = 2;
  job::Phase(1).Form_Factor_Names[0] = "FFa";
  job::Phase(1).Form_Factor_Names[1] = "FFb";
  job::Phase_Pattern(1, 1).Nsp_Ref = 2;
  // The names of one area over its configurations: the first in full, the
  // others where they differ from it.
  struct Area_Sweep {
    std::string Area;
    int First = 0, Last = 0;
    std::function<void(int, std::string&)> Build;
    const std::function<void(const Name_Line&)>* Emit = nullptr;
    std::vector<std::string> Base{};
    void operator()(const std::string& config) {
      const bool is_base = Base.empty();
      for (int s = First; s <= Last; ++s) {
        std::string b(kNameLength, '#');
        Build(s, b);
        const std::string n = trim(b);
        if (is_base) Base.push_back(n);
        if (is_base || Base[static_cast<std::size_t>(s - First)] != n) (*Emit)({Area, config, s, n});
      }
    }
  };
  auto run = [&](const std::string& area, int first, int last, std::function<void(int, std::string&)> build) {
    return Area_Sweep{area, first, last, std::move(build), &emit};
  };
  // Phase slots: Uni x Irf x Npr, with domains and shift modes.
  {
    auto phase = run("phase", 0, 97 + 2 + 10 + 1, [](int s, std::string& b) { Phase_Parameter_Names(1, s, 1, b); });
    for (int uni : {0, 1, 2, 10})
      for (int irf : {0, 4})
        for (int npr : {0, 5, 6, 7, 11, 12})
          for (int dom : {0, 2})
            for (int mods : {0, 100}) {
              // Domains matter with integrated intensities only, shift modes in slots of their own.
              if ((dom != 0 && irf != 4) || (mods != 0 && (irf != 0 || npr != 0))) continue;
              job::Pattern(1).Uni = uni;
              job::Phase_Pattern(1, 1).Irf = irf;
              job::Phase_Pattern(1, 1).Npr = npr;
              job::Phase(1).N_Domains = dom;
              job::Microstructure(1).ModS = mods;
              phase("Uni" + std::to_string(uni) + "_Irf" + std::to_string(irf) + "_Npr" + std::to_string(npr) +
                    "_Dom" + std::to_string(dom) + "_ModS" + std::to_string(mods));
            }
  }
  // Global slots by pattern kind.
  {
    auto global = run("global", 0, 305, [](int s, std::string& b) { Pattern_Parameter_Names(s, 1, b); });
    for (int uni : {0, 1, 2, 3, 10}) {
      job::Pattern(1).Uni = uni;
      global("Uni" + std::to_string(uni));
    }
  }
  // Atom slots by magnetic description.
  {
    auto atom = run("atom", 0, 70, [](int s, std::string& b) { Atom_Parameter_Names(1, s, 1, b); });
    for (int jbt : {0, 1, 10, -1, -10, 5, 4, -4, 2})
      for (int isy : {0, -2})
        for (int hel : {0, 2}) {
          job::Phase(1).Jbt = jbt;
          job::Phase(1).Isy = isy;
          job::Phase(1).Hel = hel;
          atom("Jbt" + std::string(jbt < 0 ? "m" : "") + std::to_string(jbt < 0 ? -jbt : jbt) + "_Isy" +
               std::string(isy < 0 ? "m" : "") + std::to_string(isy < 0 ? -isy : isy) + "_Hel" + std::to_string(hel));
        }
  }
}

}  // namespace refine::names::sweep

#endif
