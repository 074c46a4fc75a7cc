// Existence probabilities of the layer types (the stationary state of the
// layer-to-layer transitions) and the drawing of layer sequences.
#include <cmath>
#include <cstdio>
#include <utility>

#include "foundations/random_continuous.h"
#include "foundations/textio_format.h"
#include "laminex/stacking/laminex_stacking.h"
#include "platform/os/os_clock.h"

namespace laminex {

using tavelox::textio::fmt_i;

// Built at the first call and shared by all threads; just the Row part can be replaced per thread,
// through Use_Row_Work.
Stacking_Calc& Stacking_State() {
  static Stacking_Calc state;
  return state;
}

// Assigns into the existing object, so references taken earlier stay valid but see default values,
// the random generator's state and first_setup_done included.
void Reset_Stacking() { Stacking_State() = Stacking_Calc{}; }

namespace {
// Borrowed, not owned: the work must outlive its use by this thread. A new thread starts with null
// and so uses the shared Row.
thread_local Row_Work* row_work = nullptr;
}  // namespace

Row_Work& Row_State() { return row_work != nullptr ? *row_work : Stacking_State().Row; }

// Returns the previous pointer so that the caller can put it back afterwards; null selects the
// shared Row again.
Row_Work* Use_Row_Work(Row_Work* work) { return std::exchange(row_work, work); }

namespace {

double alpha(const Stacking_Data& d, int i, int j) { return d.Transition_Probability[Stacking_Data::pair(i, j)]; }

// The first pair (i, j) of layer types such that no chain of transitions with
// a non-zero probability leads from i to j although i is reached from j's
// side: the transitions that make the stacking chain reducible.
bool find_unreachable(const Stacking_Data& d, int& from, int& to) {
  const int n = d.layer_type_count;
  // Starts as the direct transitions. The loops below then join chains through one intermediate
  // type m at a time, with m outermost, so that 1 to 2 and 2 to 3 also mark 1 to 3.
  std::array<std::array<bool, kMaxLayerTypes>, kMaxLayerTypes> reach{};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) reach[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] = alpha(d, i, j) > 0.0;
  for (int m = 0; m < n; ++m)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (reach[static_cast<std::size_t>(i)][static_cast<std::size_t>(m)] && reach[static_cast<std::size_t>(m)][static_cast<std::size_t>(j)])
          reach[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = true;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (i != j && !reach[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) {
        from = i + 1;
        to = j + 1;
        return true;
      }
  return false;
}

}  // namespace

// Replaces a by its LU factors, with scaled row pivoting, and returns the determinant in d. The
// row scales live in the shared state, so two threads must not run it at once. A singular matrix
// still returns true; the caller has to look at the pivots.
bool LUDCMP(double* a, int n, int np, int* indx, double& d) {
  Stacking_Calc& st = Stacking_State();
  d = 1.0;
  if (n > 100) {
    Laminex_Console(" Matrix too large for LUDCMP");
    return false;
  }
  auto A = [&](int i, int j) -> double& { return a[(i - 1) * np + (j - 1)]; };
  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(A(i, j)));
    if (big != 0.0) st.LU_Row_Scale[static_cast<std::size_t>(i - 1)] = 1.0 / big;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      double sum = A(i, j);
      for (int m = 1; m < i; ++m) sum -= A(i, m) * A(m, j);
      A(i, j) = sum;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i <= n; ++i) {
      double sum = A(i, j);
      for (int m = 1; m < j; ++m) sum -= A(i, m) * A(m, j);
      A(i, j) = sum;
      const double merit = st.LU_Row_Scale[static_cast<std::size_t>(i - 1)] * std::fabs(sum);
      // Rows compete by size relative to their largest original element, so a row written in large
      // units gains no advantage. On a tie the later row wins.
      if (merit >= big) {
        big = merit;
        imax = i;
      }
    }
    if (imax != j) {
      for (int m = 1; m <= n; ++m) std::swap(A(imax, m), A(j, m));
      d = -d;
      // Row j's scale follows its row to the new place; the scale of the row now at j is not
      // needed again.
      st.LU_Row_Scale[static_cast<std::size_t>(imax - 1)] = st.LU_Row_Scale[static_cast<std::size_t>(j - 1)];
    }
    indx[j - 1] = imax;
    // Keeps the division below finite. GET_G recognises such a pivot because it lies under its
    // limit of 1e-12.
    if (A(j, j) == 0.0) A(j, j) = 1e-20;
    if (j < n)
      for (int i = j + 1; i <= n; ++i) A(i, j) /= A(j, j);
    d *= A(j, j);
  }
  return true;
}

void LU_Back_Substitute(const double* a, double* b, const int* indx, int n, int np) {
  auto A = [&](int i, int j) { return a[(i - 1) * np + (j - 1)]; };
  // r marks the first non-zero element of the permuted right-hand side; the sums before it would
  // be zero and are skipped.
  int r = 0;
  for (int i = 1; i <= n; ++i) {
    const int p = indx[i - 1];
    double sum = b[p - 1];
    // Applies the recorded row exchanges to b one by one, in the order in which LUDCMP made them.
    b[p - 1] = b[i - 1];
    if (r != 0) {
      for (int m = r; m < i; ++m) sum -= A(i, m) * b[m - 1];
    } else if (sum != 0.0) {
      r = i;
    }
    b[i - 1] = sum;
  }
  for (int i = n; i >= 1; --i) {
    double sum = b[i - 1];
    for (int m = i + 1; m <= n; ++m) sum -= A(i, m) * b[m - 1];
    b[i - 1] = sum / A(i, i);
  }
}

// Solves g_i = sum of g_k alpha(k, i) together with sum of g = 1. If type 1 is followed by 1 or 2
// with 0.5 each, and type 2 always by 1, the equations -0.5 g1 + g2 = 0 and g1 + g2 = 1 give 2/3
// and 1/3.
bool GET_G() {
  const Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  const int n = d.layer_type_count;
  if (n < 1) return true;
  std::array<double, kMatrixSize> m{};
  std::array<int, kMaxLayerTypes> indx{};
  auto M = [&](int i, int k) -> double& { return m[mat(i, k)]; };
  for (int i = 1; i < n; ++i) {
    st.Layer_Existence[static_cast<std::size_t>(i - 1)] = 0.0;
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += alpha(d, i, j);
    if (s == 0.0) {
      // A layer type that nothing may follow has no stationary share.
      Laminex_Console(" => ERROR: Stacking probabilities give a singular matrix in GET_G");
      Laminex_Console(" => No layer may follow layer " + fmt_i(i, 2) + ": its transition probabilities sum to zero");
      return false;
    }
    for (int k = 1; k <= n; ++k) M(i, k) = alpha(d, k, i) / s;
    M(i, i) -= 1.0;
  }
  st.Layer_Existence[static_cast<std::size_t>(n - 1)] = 1.0;
  // The balance equations depend on one another, so the last one is replaced by the condition that
  // the shares sum to one.
  for (int k = 1; k <= n; ++k) M(n, k) = 1.0;
  int c = 0;
  for (int i = 1; i <= n; ++i)
    if (alpha(d, i, i) == 1.0) ++c;
  // A type that is followed by itself with certainty is never left again. Such types share the
  // probability equally: two of them among four types get 0.5 each, the others 0.
  if (c > 0) {
    for (int i = 1; i <= n; ++i)
      st.Layer_Existence[static_cast<std::size_t>(i - 1)] = alpha(d, i, i) == 1.0 ? 1.0 / c : 0.0;
    return true;
  }
  double det = 0.0;
  if (!LUDCMP(m.data(), n, kMaxLayerTypes, indx.data(), det)) {
    Laminex_Console(" => ERROR: Stacking probabilities give a singular matrix in GET_G");
    return false;
  }
  // A (numerically) zero pivot: the chain of transitions splits into parts
  // that never reach each other, and the shares are not determined.
  for (int j = 1; j <= n; ++j)
    if (std::fabs(M(j, j)) < 1e-12) {
      Laminex_Console(" => ERROR: Stacking probabilities give a singular matrix in GET_G");
      int from = 0, to = 0;
      if (find_unreachable(d, from, to))
        Laminex_Console(" => The stacking chain is reducible: no transitions lead from layer " + fmt_i(from, 2) +
                        " to layer " + fmt_i(to, 2));
      else
        Laminex_Console(" => The transition probabilities leave the existence probabilities undetermined");
      return false;
    }
  std::array<double, kMaxLayerTypes> b{};
  b[static_cast<std::size_t>(n - 1)] = 1.0;
  LU_Back_Substitute(m.data(), b.data(), indx.data(), n, kMaxLayerTypes);
  for (int i = 0; i < n; ++i) st.Layer_Existence[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)];
  return true;
}

void Seed_Layer_Generator() {
  const platform::os::LocalTime t = platform::os::local_time();
  tavelox::random::RandomSeed seed{};
  // Factors 13 and 32 exceed the largest month and day, so no two dates share a value. The next
  // element counts milliseconds within the day; two calls in the same millisecond therefore seed
  // alike.
  seed[0] = static_cast<std::int32_t>((t.year * 13 + t.month) * 32 + t.day);
  seed[1] = static_cast<std::int32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond);
  tavelox::random::put_random_seed(seed);
}

namespace {

// One draw of the layer at a place: weights of the candidate types are
// alpha(prev -> j) (g_j for the first layer), and, when the next place is
// given, times alpha(j -> next), so that the drawn layer can be followed by
// the given one (the conditional draw of the chain between two layers).
bool draw_layer(const Stacking_Data& d, int prev, int next, int& out) {
  const Stacking_Calc& st = Stacking_State();
  const int n = d.layer_type_count;
  double x = static_cast<double>(tavelox::random::uniform_deviate());
  if (x == 1.0) x -= 1e-7;
  auto weight = [&](int j) {
    double w = prev == 0 ? st.Layer_Existence[static_cast<std::size_t>(j - 1)] : alpha(d, prev, j);
    if (next != 0) w *= alpha(d, j, next);
    return w;
  };
  if (next != 0) {
    double total = 0.0;
    for (int j = 1; j <= n; ++j) total += weight(j);
    // No type can stand between prev and next. The negated test also catches a total that is not a
    // number.
    if (!(total > 0.0)) return false;
    // The products with alpha(j -> next) need not sum to one, so the draw is stretched to their
    // total.
    x *= total;
  }
  double cum = 0.0;
  for (int j = 1; j <= n; ++j) {
    cum += weight(j);
    // Without the second condition a draw of exactly 0 would pick a leading type of weight 0. With
    // weights 0, 0.3, 0.7 a draw of 0 gives type 2 and 0.5 gives type 3.
    if (x <= cum && weight(j) > 0.0) {
      out = j;
      return true;
    }
  }
  return false;
}

std::string real_text(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

// Fills the places that hold 0 and keeps the given ones. Layer_Sequence is indexed, not grown, so
// it must already have room for N entries.
bool Draw_Layer_Sequence() {
  Stacking_Data& d = Laminex_State().data;
  Laminex_Console("Generating a random sequence of " + real_text(d.l_cnt) + " layers.");
  const int N = static_cast<int>(std::lround(static_cast<double>(d.l_cnt)));
  if (N > kMaxSequence) {
    Laminex_Console(" ERROR: GETLAY cannot hold " + std::to_string(N) + " layers; at most " +
                    std::to_string(kMaxSequence) + " are allowed.");
    return false;
  }
  std::vector<int>& L = d.Layer_Sequence;
  auto fail = [&](int p) {
    Laminex_Console(p == 1 ? " ERROR: GETLAY could not generate the first layer."
                           : " ERROR: GETLAY could not generate layer " + fmt_i(p, 4) + ".");
    return false;
  };
  for (int p = 1; p <= N; ++p) {
    const std::size_t q = static_cast<std::size_t>(p - 1);
    const int prev = p == 1 ? 0 : L[q - 1];
    // A next of 0 means that the place is still open or past the end, and the draw is then
    // unconditional. The look-ahead spans one place, so a longer gap before a given layer can
    // still end in failure.
    const int next = p < N ? L[q + 1] : 0;
    if (L[q] == 0) {
      int t = 0;
      if (!draw_layer(d, prev, next, t)) return fail(p);
      L[q] = t;
    } else if (prev != 0 && alpha(d, prev, L[q]) == 0.0) {
      // Two given layers that cannot follow each other: the sequence the
      // user wrote is impossible and is left as it stands.
      Laminex_Console(" ERROR: GETLAY: layer " + fmt_i(L[q], 2) + " given at place " + fmt_i(p, 4) +
                      " cannot follow layer " + fmt_i(prev, 2) + " at place " + fmt_i(p - 1, 4) + ".");
      return false;
    }
  }
  return true;
}

// Seeds from the clock, so runs differ; calling Draw_Layer_Sequence directly keeps the generator
// as it stands, for a repeatable sequence.
bool GETLAY() {
  Seed_Layer_Generator();
  return Draw_Layer_Sequence();
}

bool Random_Transition_Probabilities() {
  Stacking_Data& d = Laminex_State().data;
  const int n = d.layer_type_count;
  for (int i = 1; i <= n; ++i) {
    double t = 0.0, a = 0.0;
    for (int j = 1; j < n; ++j) {
      const double r = static_cast<double>(tavelox::random::uniform_deviate());
      t += r;
      double v = 0.0;
      // The first draw that takes the running total past 1 receives what is left, and later ones
      // get 0. For three types, draws of 0.6 and 0.7 give 0.6, 0.4 and 0, so each row sums to one.
      if (t > 1.0) v = 1.0 - a;
      else v = std::fabs(t - 1.0) < 1e-6 ? 0.0 : r;
      d.Transition_Probability[Stacking_Data::pair(i, j)] = v;
      a += v;
    }
    d.Transition_Probability[Stacking_Data::pair(i, n)] = 1.0 - a;
  }
  return true;
}

}  // namespace laminex
