// Reflection reports: the reciprocal asymmetric unit a group gets and the
// listing of a reflection list with its index limits. Unit 6 when no unit is
// given. Error state: Write_Asym_Unit_Reciprocal sets " SpaceGroup Laue Wrong"
// for a class it does not know (and does not clear the state on entry).
#include <algorithm>
#include <climits>
#include <string>

#include "crystal/reflections.h"
#include "crystal/reflections_internal.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"

namespace tavelox::reflections {

namespace {

void put_line(int unit, std::string_view text) {
  static const textio::Format kLine = textio::Format::parse("(a)");
  textio::write(unit, kLine, {text});
}

}  // namespace

void Write_Asym_Unit_Reciprocal(const symmetry::SpaceGroup_Type& spg, std::optional<int> unit) {
  const detail::Asu_Kind kind = detail::asu_kind(spg);
  if (kind == detail::Asu_Kind::None) {
    set_error(Reflections_Error, Reflections_Error_Text, " SpaceGroup Laue Wrong");
    return;
  }
  const int u = unit.value_or(textio::kStdOut);
  put_line(u, " => Reciprocal Asymmetric Unit ");
  std::string line = "    [";
  line += spg.Laue_Class.view();
  line += "]  ";
  line += detail::asu_text(kind);
  put_line(u, textio::padded(line, 123));
}

void Write_Reflection_List(const Reflection_List_Type& list, std::optional<int> unit,
                           std::optional<std::string_view> radiation) {
  const int u = unit.value_or(textio::kStdOut);
  const bool neutrons = radiation && (*radiation == "NUC" || *radiation == "nuc");
  if (radiation) {
    put_line(u, "");
    put_line(u, "");
  }
  if (neutrons) {
    put_line(u, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
    put_line(u, "    ===================================================");
  } else {
    put_line(u, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
    put_line(u, "    =================================================");
  }
  put_line(u, "");
  put_line(u, "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta");
  put_line(u, "");
  // The records of the array, whatever NRef says: the limits are taken over them.
  Vec3<int> hi{INT_MIN, INT_MIN, INT_MIN}, lo{INT_MAX, INT_MAX, INT_MAX};
  std::string row;
  for (const Reflection_Type& r : list.Ref) {
    row.clear();
    for (std::size_t i = 0; i < 3; ++i) {
      textio::put_i(row, r.H[i], 4);
      hi[i] = std::max(hi[i], r.H[i]);
      lo[i] = std::min(lo[i], r.H[i]);
    }
    textio::put_i(row, r.Mult, 5);
    for (const float v : {r.S, r.Fo, r.SFo, r.Fc, r.Fo - r.Fc}) textio::put_f(row, v, 12, 5);
    put_line(u, row);
  }
  // An empty list has no largest or smallest index: its limits print as 0.
  if (list.Ref.empty()) hi = lo = Vec3<int>{};
  put_line(u, " ");
  put_line(u, " ");
  put_line(u, " => Number of Reflections: " + textio::fmt_i(list.NRef, 6));
  const auto limits = [&](std::string_view kind, const Vec3<int>& v) {
    std::string s;
    for (std::size_t i = 0; i < 3; ++i) {
      s += i == 0 ? " => " : "    ";
      s += "HKL"[i];
      s += kind;
      textio::put_i(s, v[i], 4);
    }
    put_line(u, s);
  };
  limits("_max: ", hi);
  limits("_min: ", lo);
  put_line(u, " ");
}

}  // namespace tavelox::reflections
