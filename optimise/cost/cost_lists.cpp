// The reflection list (Fobs-Fcal) and the observation list (FoFc-Powder) of
// the run listing, each closed by its R-factor.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "optimise/cost/cost.h"

namespace tavelox::cost {

namespace {

// A null radiation keeps the X-ray heading and leaves out the two blank lines. Otherwise the first
// three characters choose the heading, and just "NUC" and "nuc" select the neutron one. The
// underline is four characters shorter than the title because both titles open with four blanks,
// so a new title must keep that indent.
void title(std::ostream& out, const std::string* radiation, const char* xray, const char* neutron) {
  const char* t = xray;
  if (radiation != nullptr) {
    const std::string code = radiation->substr(0, 3);
    if (code == "NUC" || code == "nuc") t = neutron;
    out << "\n\n";
  }
  out << t << '\n' << "    " << std::string(std::string_view(t).size() - 4, '=') << '\n';
}

}  // namespace

// Uses the Scale_Factor already in force and leaves it unchanged, so a cost evaluation has to set
// it first.
void Write_Reflection_List(std::ostream& out, const reflections::Reflection_List_Type& reflex,
                           const std::string* radiation) {
  title(out, radiation, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)",
        "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
  out << "\n   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta     Delta/Sigma\n\n";
  const float s = Scale_Factor;
  double sum_delta = 0.0, sum_obs = 0.0;
  std::string l;
  for (int i = 0; i < reflex.NRef && i < static_cast<int>(reflex.Ref.size()); ++i) {
    const auto& r = reflex.Ref[static_cast<std::size_t>(i)];
    // The difference is on the observed scale, while the |Fobs| column is divided by the scale to
    // stand beside the unscaled Fc. With Fo 10, Fc 4 and scale 2 the row shows 5 and 4, and Delta
    // is 10 - 8 = 2.
    const float delta = r.Fo - s * r.Fc;
    l.clear();
    for (int k = 0; k < 3; ++k) textio::put_i(l, r.H[static_cast<std::size_t>(k)], 4);
    textio::put_i(l, r.Mult, 5);
    // A zero scale prints Fo undivided, and the sigma has a floor of 0.0001 so that a zero sigma
    // does not divide by zero.
    for (float v : {r.S, s != 0.0f ? r.Fo / s : r.Fo, r.SFo, r.Fc, delta, delta / std::max(r.SFo, 0.0001f)}) {
      textio::put_f(l, v, 12, 5);
    }
    out << l << '\n';
    sum_delta += std::fabs(delta);
    sum_obs += r.Fo;
  }
  const double rf = sum_obs != 0.0 ? 100.0 * sum_delta / sum_obs : 0.0;
  out << "  =>  R-Factor(%) (Sum {|Fo-Fc|}/Sum{|Fo|} = " << textio::fmt_f(static_cast<float>(rf), 12, 5) << '\n';
}

// Prints the members of each group first, then one line with the group's observed and summed
// calculated values. Unlike the reflection list, it works out the scale itself and stores it in
// the shared Scale_Factor.
void Write_Observation_List(std::ostream& out, const Observed_Groups_Type& groups,
                            const reflections::Reflection_List_Type& reflex, const std::string* radiation) {
  title(out, radiation, "    LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS(X-RAYS)",
        "    LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS(NEUTRONS)");
  out << "\n   H   K   L   Mult  SinTh/Lda  |Gobs|/Sc    SGobs/Sc      |Fc|       Delta    Delta/Sigma\n\n";
  const int n = std::min(reflex.NRef, static_cast<int>(reflex.Ref.size()));
  double sf = 0.0;
  for (int i = 0; i < n; ++i) sf += std::fabs(reflex.Ref[static_cast<std::size_t>(i)].Fc);
  // The scale brings Sum|Fc| to the observed total: 300 observed against 100 calculated gives 3,
  // and a group with Gobs 60 is then listed as 20. Near-zero structure factors give scale 1.
  Scale_Factor = sf <= 1.0e-7 ? 1.0f : static_cast<float>(Observation_Data.Sum_Observed / sf);
  const float s = Scale_Factor;
  double sum_delta = 0.0, sum_obs = 0.0;
  std::string l;
  for (int g = 0; g < groups.Num_Groups && g < static_cast<int>(groups.Group.size()); ++g) {
    const auto& grp = groups.Group[static_cast<std::size_t>(g)];
    double sum_fc = 0.0;
    for (int m = 0; m < grp.Num_Refl && m < static_cast<int>(grp.Refl_Index.size()); ++m) {
      const int k = grp.Refl_Index[static_cast<std::size_t>(m)];
      // Refl_Index counts from 1. A 0 (not assigned) or an index beyond the list is passed over.
      if (k < 1 || k > n) continue;
      const auto& r = reflex.Ref[static_cast<std::size_t>(k - 1)];
      l.clear();
      for (int c = 0; c < 3; ++c) textio::put_i(l, r.H[static_cast<std::size_t>(c)], 4);
      textio::put_i(l, r.Mult, 5);
      textio::put_f(l, r.S, 12, 5);
      // Leaves the two observed columns blank, since the observation belongs to the group and not
      // to one member.
      l.append(24, ' ');
      textio::put_f(l, r.Fc, 12, 5);
      out << l << '\n';
      sum_fc += r.Fc;
    }
    const float go = grp.Gobs / s;
    const float sg = grp.Sigma_Gobs / s;
    const float delta = go - static_cast<float>(sum_fc);
    // 29 is the width of three indices of 4, the multiplicity of 5 and S of 12, so the group's
    // values fall under their column titles.
    l.assign(29, ' ');
    for (float v : {go, sg, static_cast<float>(sum_fc), delta, delta / std::max(sg, 0.0001f)}) textio::put_f(l, v, 12, 5);
    out << l << '\n';
    sum_delta += std::fabs(delta);
    sum_obs += go;
  }
  const double rf = sum_obs != 0.0 ? 100.0 * sum_delta / sum_obs : 0.0;
  out << "  =>  R-Factor(%) (Sum {|Gobs-Sum{|Fc|}}/Sum{Gobs} = " << textio::fmt_f(static_cast<float>(rf), 12, 5)
      << '\n';
}

}  // namespace tavelox::cost
