// The frame shared by the pattern routes: the opening of a reflection's
// slot with its indices and metric, and the opening and closing of a point
// (see pattern_frame.h for the steps).
#include "refine/pattern/pattern_frame.h"

#include <algorithm>
#include <cstdlib>

#include "refine/codes/codes_areas.h"

namespace refine::pattern::detail {

namespace {

// The column table of pattern n, set up for this cycle when another pattern
// holds the slot storage.
const Column_Table& prepared_table(int n) {
  Module_State& st = State();
  if (st.Store_Pattern != n) Prepare_Pattern_Cycle(n);
  return st.Tables[ix(n)];
}

}  // namespace

Reflection_Frame::Reflection_Frame(int k, int n)
    : K(k),
      N(n),
      Arrays(job::Job().Arrays),
      Table(prepared_table(n)),
      Slot(Slot_Of(k)),
      Terms(State().Slots[static_cast<std::size_t>(Slot)]),
      Out{Table, Slot_Row(Slot)} {
  std::fill(Arrays.DERIV.span().begin(), Arrays.DERIV.span().end(), 0.0f);
  Terms = Slot_Terms{};
  std::fill(Out.row, Out.row + Table.Columns, 0.0f);
  Row = RI(k, n);
  Code = reflections::Decode_Reflection_Code(Arrays.IREFS(Row));
  P = Code.Phase;
  Contributes = P >= 1 && P <= job::kMaxPhases && job::Phase_Pattern(P, n).Contribution != 0;
  Want = Table.NP > 0;
}

void Reflection_Frame::Form_Metric(bool with_vectors) {
  H = {static_cast<float>(Code.H[0]), static_cast<float>(Code.H[1]), static_cast<float>(Code.H[2])};
  Vector = Arrays.IHKL(Row);
  With_Vector = with_vectors && Vector >= 1 && Vector <= codes::kMaxVectors;
  if (With_Vector)
    for (std::size_t c = 0; c < 3; ++c) H[c] += codes::Vector(P, Vector).K[c].Value;
  A = value(job::phase_slot::kCellA), B = value(job::phase_slot::kCellB), C = value(job::phase_slot::kCellC);
  D = value(job::phase_slot::kCellD), E = value(job::phase_slot::kCellE), F = value(job::phase_slot::kCellF);
  Q = A * H[0] * H[0] + B * H[1] * H[1] + C * H[2] * H[2] + D * H[1] * H[2] + E * H[0] * H[2] + F * H[0] * H[1];
}

bool Peak_Model_Base::Structure_Factor(Reflection_Frame& f) const {
  return Structure_Factor_Squared(f.N, f.K, f.P, f.H, f.Q / 4.0f, f.I);
}

Point_Frame::Point_Frame(int n, float x)
    : N(n), X(x), St(State()), Table(prepared_table(n)), Control(job::Pattern(n)) {
  Work = Current_Point_Work();
  Deriv = Work != nullptr ? Work->Deriv.data() : job::Job().Arrays.DERIV.data();
  std::fill(Deriv, Deriv + Table.NP, 0.0f);
  (Work != nullptr ? Work->Profile : job::Current_Profile()).Point_Position = x;
  Want = std::abs(Control.Job) < 2 && Table.NP >= 1 && Table.Columns > 0;
  Sums = Work != nullptr ? Work->Sums.data() : St.Column_Sums.data();
  if (Want) std::fill(Sums, Sums + Table.Columns, 0.0f);
  Wdt2 = Control.Wdt * Control.Wdt;
  if (Work != nullptr) {
    First = Work->First;
    Last = Work->Last;
  } else {
    const Pattern_Statistics_Type& ps = St.Statistics[ix(n)];
    First = ps.Point_First_Reflection;
    Last = ps.Point_Last_Reflection;
  }
}

void Point_Frame::Close(int i, float y) {
  if (Want)
    for (int c = 0; c < Table.Columns; ++c) Deriv[Table.Column_Param[static_cast<std::size_t>(c)]] += Sums[c];
  Point_Background_And_Normal_Equations(i, N, X, y, Work != nullptr ? Work->Cache : St.Caches[ix(N)]);
}

}  // namespace refine::pattern::detail
