// Plans and their execution for the transforms of fft.cpp. A plan runs the
// radix steps of its factor list as a self-sorting (Stockham) decimation in
// frequency over a batch of interleaved lines: each step reads one buffer and
// writes the other, the first step reading the caller's data and the last
// writing it, so no permutation step and no extra copy is needed. Prime
// radices above kMaxGeneralRadix use Bluestein's chirp transform (L. I.
// Bluestein, IEEE Trans. Audio Electroacoust. 18, 451 (1970)); long single
// lines are split into two sets of shorter lines (D. H. Bailey, J.
// Supercomputing 4, 23 (1990)) so that each set is transformed in cache.
#include "scattering/fft_plan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <utility>

#include "scattering/fft.h"
#include "scattering/fft_kernels.h"

namespace tavelox::fft::detail {

namespace {

// Lines transformed together, interleaved (a multiple of every vector width).
constexpr long long kBatch = 16;
// Lines of one dimension are batched up to kMaxLineBatch, kLineBatchPoints points in all.
constexpr long long kMaxLineBatch = 64;
constexpr long long kLineBatchPoints = 8192;
// Single lines from this length on are split in two (data beyond the
// second-level cache of one core).
constexpr long long kSplitLength = 1LL << 17;
// Nesting depth of work buffers: a plan, the chirp transform of one of its
// steps, and the split of that transform's line.
constexpr int kLevels = 4;
constexpr std::size_t kMaxCachedPlans = 64;

// Plain complex product (std::complex<float> goes through the C99 Annex G
// special-value path, far slower in these loops).
inline Complex mul(Complex a, Complex b) noexcept {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// exp(sign * 2 pi i k / len), computed in double.
Complex root(long long k, long long len, int sign) {
  const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>(k % len) / static_cast<double>(len);
  return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

const float* as_floats(const Complex* p) { return reinterpret_cast<const float*>(p); }
float* as_floats(Complex* p) { return reinterpret_cast<float*>(p); }

// The smallest 2^a 3^b 5^c >= n.
long long smooth_length(long long n) {
  long long best = 1;
  while (best < n) best *= 2;
  for (long long p5 = 1; p5 < best; p5 *= 5)
    for (long long p35 = p5; p35 < best; p35 *= 3) {
      long long m = p35;
      while (m < n) m *= 2;
      best = std::min(best, m);
    }
  return best;
}

}  // namespace

struct Workspace {
  struct Level {
    std::vector<Complex> ping, pong, chirp, split, gather, line;
  };
  std::array<Level, kLevels> levels;
  std::vector<float> re, im;
};

namespace {

Workspace& workspace() {
  thread_local Workspace ws;
  return ws;
}

template <class T>
T* grow(std::vector<T>& v, long long n) {
  if (v.size() < static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n));
  return v.data();
}

}  // namespace

const Kernels& fft_kernels() {
  static const Kernels k = __builtin_cpu_supports("avx2") ? kernels_avx2() : kernels_sse2();
  return k;
}

struct Plan::Chirp {
  int radix = 0;
  long long length = 0;               // of the convolution
  std::vector<Complex> chirp;         // exp(sign pi i k^2 / radix), k < radix
  std::vector<Complex> kernel;        // transform of the conjugate chirp, divided by length
  std::unique_ptr<Plan> convolution;  // forward transform of the convolution length
};

Plan::Plan(std::span<const int> factors, int sign) : sign_(sign) {
  long long n = 1;
  for (int r : factors) n *= r;
  n_ = static_cast<int>(n);
  // Split a long line where the two parts are closest in length.
  if (n >= kSplitLength && factors.size() >= 2) {
    std::size_t best = 0;
    double best_gap = 0.0;
    long long prefix = 1;
    for (std::size_t a = 1; a < factors.size(); ++a) {
      prefix *= factors[a - 1];
      const long long rest = n / prefix;
      if (prefix < kBatch || rest < kBatch) continue;
      const double gap = std::abs(std::log(static_cast<double>(prefix)) - std::log(static_cast<double>(rest)));
      if (best == 0 || gap < best_gap) {
        best = a;
        best_gap = gap;
      }
    }
    if (best != 0) {
      columns_ = std::make_unique<Plan>(factors.first(best), sign);
      rows_ = std::make_unique<Plan>(factors.subspan(best), sign);
      n2_ = columns_->length();
      n1_ = rows_->length();
      split_low_.resize(static_cast<std::size_t>(n1_ * kBatch));
      for (long long j1 = 0; j1 < n1_; ++j1)
        for (long long b = 0; b < kBatch; ++b)
          split_low_[static_cast<std::size_t>(j1 * kBatch + b)] = root(j1 * b, n, sign);
      const long long blocks = (n2_ + kBatch - 1) / kBatch;
      split_high_.resize(static_cast<std::size_t>(blocks * n1_));
      for (long long kb = 0; kb < blocks; ++kb)
        for (long long j1 = 0; j1 < n1_; ++j1)
          split_high_[static_cast<std::size_t>(kb * n1_ + j1)] = root(j1 * kb * kBatch, n, sign);
      return;
    }
  }
  long long len = n;
  for (int r : factors) {
    const long long m = len / r;
    Stage st{r, m, twiddles_.size(), roots_.size(), -1};
    if (m > 1)
      for (long long p = 0; p < m; ++p)
        for (int u = 1; u < r; ++u) twiddles_.push_back(root(p * u, len, sign));
    if (r > 5 && r <= kMaxGeneralRadix)
      for (int k = 0; k < r; ++k) roots_.push_back(root(k, r, sign));
    if (r > kMaxGeneralRadix) {
      st.chirp = static_cast<int>(chirps_.size());
      Chirp ch;
      ch.radix = r;
      ch.length = smooth_length(2LL * r - 1);
      ch.convolution = std::make_unique<Plan>(FFT_Factors(static_cast<int>(ch.length)), -1);
      ch.chirp.resize(static_cast<std::size_t>(r));
      for (long long k = 0; k < r; ++k) {
        // k^2 mod 2r keeps the angle small and exact.
        const double angle = sign * std::numbers::pi * static_cast<double>((k * k) % (2LL * r)) / r;
        ch.chirp[static_cast<std::size_t>(k)] = {static_cast<float>(std::cos(angle)),
                                                 static_cast<float>(std::sin(angle))};
      }
      ch.kernel.assign(static_cast<std::size_t>(ch.length), Complex{});
      ch.kernel[0] = std::conj(ch.chirp[0]);
      for (long long k = 1; k < r; ++k) {
        const Complex c = std::conj(ch.chirp[static_cast<std::size_t>(k)]);
        ch.kernel[static_cast<std::size_t>(k)] = c;
        ch.kernel[static_cast<std::size_t>(ch.length - k)] = c;
      }
      ch.convolution->execute(ch.kernel.data(), 1, ch.kernel.data(), 1, 1, 1.0f, 0);
      const float inv = static_cast<float>(1.0 / static_cast<double>(ch.length));
      for (Complex& z : ch.kernel) z *= inv;
      chirps_.push_back(std::move(ch));
    }
    stages_.push_back(st);
    len = m;
  }
  if (stages_.size() >= 2 && stages_[0].radix <= 5) {
    const Stage& st = stages_[0];
    const std::size_t r1 = static_cast<std::size_t>(st.radix - 1);
    const std::size_t m = static_cast<std::size_t>(st.m);
    lane_real_.resize(r1 * m);
    lane_imag_.resize(r1 * m);
    for (std::size_t p = 0; p < m; ++p)
      for (std::size_t u = 0; u < r1; ++u) {
        const Complex w = twiddles_[st.twiddle0 + p * r1 + u];
        lane_real_[u * m + p] = {w.real(), w.real()};
        lane_imag_[u * m + p] = {-w.imag(), w.imag()};
      }
  }
}

Plan::~Plan() = default;

void Plan::execute(const Complex* src, long long src_ld, Complex* dst, long long dst_ld, long long batch, float scale,
                   int level) const {
  Workspace& ws = workspace();
  if (!columns_) {
    run_stages(src, src_ld, dst, dst_ld, batch, scale, ws, level);
    return;
  }
  if (batch == 1 && src_ld == 1 && dst_ld == 1) {
    run_four_step(src, dst, scale, ws, level);
    return;
  }
  Complex* line = grow(ws.levels[static_cast<std::size_t>(level)].line, n_);
  for (long long b = 0; b < batch; ++b) {
    for (long long k = 0; k < n_; ++k) line[k] = src[b + k * src_ld];
    run_four_step(line, line, scale, ws, level);
    for (long long k = 0; k < n_; ++k) dst[b + k * dst_ld] = line[k];
  }
}

void Plan::run_stages(const Complex* src, long long src_ld, Complex* dst, long long dst_ld, long long batch,
                      float scale, Workspace& ws, int level) const {
  const Kernels& kernels = fft_kernels();
  const std::size_t ns = stages_.size();
  if (ns == 0) {
    for (long long b = 0; b < batch; ++b) dst[b] = src[b] * scale;
    return;
  }
  Workspace::Level& lv = ws.levels[static_cast<std::size_t>(level)];
  const long long size = batch * n_;
  Complex* buffers[2] = {ns >= 2 ? grow(lv.ping, size) : nullptr, ns >= 3 ? grow(lv.pong, size) : nullptr};
  const Complex* in = src;
  long long s = batch;
  for (std::size_t i = 0; i < ns; ++i) {
    const Stage& st = stages_[i];
    const bool first = i == 0;
    const bool last = i + 1 == ns;
    Complex* out = last ? dst : buffers[i % 2];
    StageCall c;
    c.radix = st.radix;
    c.m = st.m;
    c.sign = static_cast<float>(sign_);
    c.scale = first ? scale : 1.0f;
    c.twiddles = st.m > 1 ? as_floats(twiddles_.data() + st.twiddle0) : nullptr;
    c.roots = st.radix > 5 && st.chirp < 0 ? as_floats(roots_.data() + st.root0) : nullptr;
    if (!last) {
      c.out_p = s * st.radix;
      c.out_u = s;
      if (first) {
        c.run = batch;
        c.in_p = src_ld;
        c.in_t = src_ld * st.m;
      } else {
        c.run = s;
        c.in_p = s;
        c.in_t = s * st.m;
      }
    } else {
      const long long k_count = s / batch;
      const long long in_ld = first ? src_ld : batch;
      if (in_ld == batch && dst_ld == batch) {
        c.run = s;
        c.in_t = s;
        c.out_u = s;
      } else {
        c.run = batch;
        c.count = k_count;
        c.in_k = batch;
        c.in_t = first ? src_ld : s;
        c.out_k = dst_ld;
        c.out_u = dst_ld * k_count;
      }
    }
    if (st.chirp >= 0) {
      run_chirp_stage(st, chirps_[static_cast<std::size_t>(st.chirp)], in, c.in_k, c.in_p, c.in_t, out, c.out_k,
                      c.out_p, c.out_u, c.count, c.run, c.scale, level);
    } else {
      c.in = as_floats(in);
      c.out = as_floats(out);
      if (first && !last && batch == 1 && src_ld == 1 && st.radix <= 5) {
        c.twiddles = as_floats(lane_real_.data());
        c.twiddles_imag = as_floats(lane_imag_.data());
        kernels.lane_stage(c);
      } else {
        kernels.stage(c);
      }
    }
    in = out;
    s *= st.radix;
  }
}

void Plan::run_chirp_stage(const Stage& st, const Chirp& ch, const Complex* in, long long in_k, long long in_p,
                           long long in_t, Complex* out, long long out_k, long long out_p, long long out_u,
                           long long count, long long run, float scale, int level) const {
  const int r = st.radix;
  const long long len = ch.length;
  const long long lanes = std::min(run, kBatch);
  Complex* buf = grow(workspace().levels[static_cast<std::size_t>(level)].chirp, len * lanes);
  for (long long p = 0; p < st.m; ++p) {
    const Complex* tw = st.m > 1 ? twiddles_.data() + st.twiddle0 + p * (r - 1) : nullptr;
    for (long long k = 0; k < count; ++k) {
      const Complex* ib = in + k * in_k + p * in_p;
      Complex* ob = out + k * out_k + p * out_p;
      for (long long q0 = 0; q0 < run; q0 += lanes) {
        const long long nl = std::min(lanes, run - q0);
        for (long long t = 0; t < r; ++t) {
          const Complex f = ch.chirp[static_cast<std::size_t>(t)] * scale;
          for (long long l = 0; l < nl; ++l) buf[t * nl + l] = mul(ib[q0 + l + t * in_t], f);
        }
        std::fill(buf + r * nl, buf + len * nl, Complex{});
        ch.convolution->execute(buf, nl, buf, nl, nl, 1.0f, level + 1);
        // The inverse transform as the conjugate of a forward one.
        for (long long j = 0; j < len; ++j) {
          const Complex h = ch.kernel[static_cast<std::size_t>(j)];
          for (long long l = 0; l < nl; ++l) buf[j * nl + l] = std::conj(mul(buf[j * nl + l], h));
        }
        ch.convolution->execute(buf, nl, buf, nl, nl, 1.0f, level + 1);
        for (long long u = 0; u < r; ++u) {
          Complex f = ch.chirp[static_cast<std::size_t>(u)];
          if (tw != nullptr && u > 0) f = mul(f, tw[u - 1]);
          for (long long l = 0; l < nl; ++l) ob[q0 + l + u * out_u] = mul(std::conj(buf[u * nl + l]), f);
        }
      }
    }
  }
}

void Plan::run_four_step(const Complex* src, Complex* dst, float scale, Workspace& ws, int level) const {
  Workspace::Level& lv = ws.levels[static_cast<std::size_t>(level)];
  Complex* work = grow(lv.split, n_);
  Complex* gather = grow(lv.gather, kBatch * n1_);
  // n1 lines of n2 points, n1 apart: the first steps.
  for (long long j1 = 0; j1 < n1_; j1 += kBatch) {
    const long long nb = std::min(kBatch, n1_ - j1);
    columns_->execute(src + j1, n1_, work + j1, n1_, nb, scale, level + 1);
  }
  // Rotation by W_n^(j1*k2), then n2 lines of n1 points: the remaining steps,
  // written to their places k2 + n2*k1.
  for (long long kb = 0; kb < n2_; kb += kBatch) {
    const long long nb = std::min(kBatch, n2_ - kb);
    const Complex* high = split_high_.data() + (kb / kBatch) * n1_;
    for (long long j1 = 0; j1 < n1_; ++j1) {
      const Complex h = high[j1];
      const Complex* low = split_low_.data() + j1 * kBatch;
      const Complex* w = work + j1 + n1_ * kb;
      Complex* g = gather + j1 * nb;
      for (long long b = 0; b < nb; ++b) g[b] = mul(w[b * n1_], mul(low[b], h));
    }
    rows_->execute(gather, nb, dst + kb, n2_, nb, 1.0f, level + 1);
  }
}

namespace {

struct PlanCache {
  std::mutex mutex;
  // Counts the clears, so that the copies threads keep of split-radix plans
  // are dropped after one.
  std::atomic<unsigned> generation{0};
  std::map<std::pair<int, int>, std::shared_ptr<const Plan>> plans;
  std::map<int, std::shared_ptr<const SplitRadixPlan>> split_radix;
};

PlanCache& plan_cache() {
  static PlanCache cache;
  return cache;
}

std::shared_ptr<const Plan> cached_plan(int n, int sign);

}  // namespace

std::shared_ptr<const Plan> plan_for(int n, int sign) {
  // The plans this thread used last, looked up without the lock (short
  // transforms in a loop would otherwise spend much of their time there).
  struct Recent {
    int n = 0;
    int sign = 0;
    std::shared_ptr<const Plan> plan;
  };
  thread_local std::array<Recent, 4> recent;
  thread_local std::size_t next = 0;
  for (const Recent& r : recent)
    if (r.n == n && r.sign == sign) return r.plan;
  std::shared_ptr<const Plan> plan = cached_plan(n, sign);
  recent[next] = {n, sign, plan};
  next = (next + 1) % recent.size();
  return plan;
}

namespace {

std::shared_ptr<const Plan> cached_plan(int n, int sign) {
  PlanCache& cache = plan_cache();
  const std::pair<int, int> key{n, sign};
  {
    const std::lock_guard<std::mutex> lock(cache.mutex);
    if (auto it = cache.plans.find(key); it != cache.plans.end()) return it->second;
  }
  // Built outside the lock: another thread may build the same plan meanwhile;
  // the first one stored is kept.
  const std::vector<int> factors = FFT_Factors(n);
  auto plan = std::make_shared<const Plan>(factors, sign);
  const std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.plans.size() >= kMaxCachedPlans) cache.plans.clear();
  return cache.plans.emplace(key, std::move(plan)).first->second;
}

}  // namespace

void clear_plan_cache() {
  PlanCache& cache = plan_cache();
  const std::lock_guard<std::mutex> lock(cache.mutex);
  cache.plans.clear();
  cache.split_radix.clear();
  cache.generation.fetch_add(1, std::memory_order_relaxed);
}

void transform_lines(Complex* data, long long ntotal, int npass, long long nspan, int sign, float scale) {
  if (npass <= 1) return;
  const std::shared_ptr<const Plan> plan = plan_for(npass, sign);
  const long long stride = nspan / npass;
  if (stride == 1) {
    for (long long outer = 0; outer < ntotal; outer += nspan) plan->execute(data + outer, 1, data + outer, 1, 1, scale);
    return;
  }
  // Wider batches for short lines: each row of a batch is one contiguous
  // piece of memory, so fewer, longer pieces per line far apart in memory;
  // the batch (two buffers of batch * npass points) stays within 64 KiB.
  const long long wide = std::clamp<long long>(kLineBatchPoints / npass / kBatch * kBatch, kBatch, kMaxLineBatch);
  const long long batch = std::min(stride, wide);
  for (long long outer = 0; outer < ntotal; outer += nspan)
    for (long long inner = 0; inner < stride; inner += batch) {
      Complex* base = data + outer + inner;
      plan->execute(base, stride, base, stride, std::min(batch, stride - inner), scale);
    }
}

namespace {

// Blocks of at most this many points are leaves: each is transformed whole
// (with every block below it) beside other leaves of the same length, one
// per vector lane, in a buffer that stays in the first-level cache.
constexpr long long kSplitRadixLeaf = kMaxSplitRadixLeaf;
// Transforms up to this length have their leaves write the output.
constexpr long long kSplitRadixDirectOutput = 1LL << 12;

// The published stages of one transform, depth first: the L-shaped
// butterflies of a block split it into a half and two quarters, each
// transformed before the next is touched, so that the work of a block stays
// in cache. Leaves wait until a full set of lanes of their length is found.
// A block depends only on the blocks that contain it, so every butterfly
// sees the values the published stage-by-stage order gives it. The walk
// depends only on the length and the lanes, so it runs once, when the plan
// is made, and writes down its steps.
class SplitRadixWalk {
 public:
  SplitRadixWalk(SplitRadixPlan& plan, int lanes)
      : plan_(plan), lanes_(lanes), split_least_(plan.levels % 2 == 0 ? 64 : 32) {}

  void block(long long o, int stage) {
    const long long h = static_cast<long long>(plan_.n) >> stage;
    if (h <= kSplitRadixLeaf) {
      Pending& p = pending_[static_cast<std::size_t>(stage)];
      p.offsets[static_cast<std::size_t>(p.count++)] = o;
      if (p.count == lanes_) run_leaves(stage);
      return;
    }
    split(o, stage);
  }

  // The half and quarters of the block at o, its own butterflies done.
  void parts(long long o, int stage) {
    const long long h = static_cast<long long>(plan_.n) >> stage;
    block(o, stage + 1);
    block(o + h / 2, stage + 2);
    block(o + 3 * h / 4, stage + 2);
  }

  // Runs the leaves still waiting. Where too few of one length wait to fill
  // the lanes, each is split into its half and quarters (which join the
  // shorter leaves), longest first; the last short ones fill the lanes by
  // repeating the last one.
  void finish() {
    for (std::size_t s = 0; s < pending_.size(); ++s) {
      Pending& p = pending_[s];
      if (p.count == 0) continue;
      const long long h = static_cast<long long>(plan_.n) >> s;
      if (h >= split_least_) {
        std::array<long long, kMaxSplitRadixLanes> waiting;
        const int count = p.count;
        std::copy_n(p.offsets.begin(), count, waiting.begin());
        p.count = 0;
        for (int l = 0; l < count; ++l) split(waiting[static_cast<std::size_t>(l)], static_cast<int>(s));
        continue;
      }
      for (int l = p.count; l < lanes_; ++l)
        p.offsets[static_cast<std::size_t>(l)] = p.offsets[static_cast<std::size_t>(p.count - 1)];
      run_leaves(static_cast<int>(s));
    }
  }

 private:
  struct Pending {
    std::array<long long, kMaxSplitRadixLanes> offsets;  // the first count are set
    int count = 0;
  };

  // The L-shaped butterflies of the block at o, then its half and quarters.
  void split(long long o, int stage) {
    plan_.steps.push_back({stage, false, plan_.step_offsets.size()});
    plan_.step_offsets.push_back(o);
    plan_.step_outputs.push_back(0);
    parts(o, stage);
  }

  void run_leaves(int stage) {
    Pending& p = pending_[static_cast<std::size_t>(stage)];
    const long long h = static_cast<long long>(plan_.n) >> stage;
    if (h >= 2) {
      plan_.steps.push_back({stage, true, plan_.step_offsets.size()});
      const long long low_mask = (1LL << plan_.low_bits) - 1;
      for (int l = 0; l < lanes_; ++l) {
        const long long o = p.offsets[static_cast<std::size_t>(l)];
        plan_.step_offsets.push_back(o);
        plan_.step_outputs.push_back(
            (static_cast<long long>(plan_.reverse_low[static_cast<std::size_t>(o & low_mask)]) << plan_.high_bits) |
            plan_.reverse_high[static_cast<std::size_t>(o >> plan_.low_bits)]);
      }
    }
    p.count = 0;
  }

  SplitRadixPlan& plan_;
  int lanes_;
  // Waiting leaves shorter than split_least_ are not split any further: 32
  // points, or 64 for an even number of levels, where the leaves of 32
  // left over run faster with repeated lanes than split (timed at 2^8, 2^10
  // and 2^12; at odd levels splitting them is the faster).
  long long split_least_ = 32;
  std::array<Pending, 24> pending_;
};

}  // namespace

std::shared_ptr<const SplitRadixPlan> split_radix_plan(int levels) {
  PlanCache& cache = plan_cache();
  {
    const std::lock_guard<std::mutex> lock(cache.mutex);
    if (auto it = cache.split_radix.find(levels); it != cache.split_radix.end()) return it->second;
  }
  auto plan = make_split_radix_plan(levels, fft_kernels().split_radix_lanes);
  const std::lock_guard<std::mutex> lock(cache.mutex);
  return cache.split_radix.emplace(levels, std::move(plan)).first->second;
}

std::shared_ptr<const SplitRadixPlan> make_split_radix_plan(int levels, int lanes) {
  auto plan = std::make_shared<SplitRadixPlan>();
  const int n = 1 << levels;
  plan->n = n;
  plan->levels = levels;
  constexpr float kTwoPi = 6.2831855f;
  for (int h = n; h >= 4; h /= 2) {
    SplitRadixPlan::Stage st;
    st.q = h / 4;
    const float e = kTwoPi / static_cast<float>(h);
    for (int j = 1; j <= h / 4; ++j) {
      const float a = static_cast<float>(j - 1) * e;
      st.cc1.push_back(std::cos(a));
      st.ss1.push_back(std::sin(a));
      st.cc3.push_back(std::cos(3.0f * a));
      st.ss3.push_back(std::sin(3.0f * a));
    }
    plan->stages.push_back(std::move(st));
  }
  for (const SplitRadixPlan::Stage& st : plan->stages)
    plan->factors.push_back({st.cc1.data(), st.ss1.data(), st.cc3.data(), st.ss3.data()});
  plan->low_bits = levels / 2;
  plan->high_bits = levels - plan->low_bits;
  const auto reversal = [](int bits) {
    std::vector<int> rev(static_cast<std::size_t>(1) << bits);
    for (std::size_t i = 0; i < rev.size(); ++i) {
      int r = 0;
      for (int b = 0; b < bits; ++b)
        if ((i >> b) & 1U) r |= 1 << (bits - 1 - b);
      rev[i] = r;
    }
    return rev;
  };
  plan->reverse_low = reversal(plan->low_bits);
  plan->reverse_high = reversal(plan->high_bits);
  plan->lanes = lanes;
  SplitRadixWalk walk(*plan, plan->lanes);
  if (n > kSplitRadixLeaf)
    walk.parts(0, 0);  // the first block's butterflies run with the input's split
  else
    walk.block(0, 0);
  walk.finish();
  return plan;
}


const SplitRadixPlan& split_radix_plan_here(int levels) {
  struct Kept {
    std::shared_ptr<const SplitRadixPlan> plan;
    unsigned generation = 0;
  };
  thread_local std::array<Kept, 21> kept;
  Kept& k = kept[static_cast<std::size_t>(levels)];
  const unsigned now = plan_cache().generation.load(std::memory_order_relaxed);
  if (!k.plan || k.generation != now) {
    k.plan = split_radix_plan(levels);
    k.generation = now;
  }
  return *k.plan;
}


void split_radix_transform(const SplitRadixPlan& plan, const Complex* src, Complex* dst, bool inverse) {
  split_radix_transform(plan, fft_kernels(), src, dst, inverse);
}

void split_radix_transform(const SplitRadixPlan& plan, const Kernels& kernels, const Complex* src, Complex* dst,
                           bool inverse) {
  Workspace& ws = workspace();
  const long long n = plan.n;
  float* re = grow(ws.re, n);
  float* im = grow(ws.im, n);
  if (n > kSplitRadixLeaf)
    // The input read as the first block's butterflies run.
    kernels.split_radix_first_block(reinterpret_cast<const float*>(src), re, im, n / 4, plan.factors[0], inverse);
  else
    kernels.split_radix_input(reinterpret_cast<const float*>(src), re, im, n, inverse);
  // Short transforms: the leaves write their values straight to the output
  // in bit-reversed order (all of it stays in cache, and the permutation
  // pass is saved). Longer ones scatter too widely for that: there the
  // permutation runs as a pass of its own, in cache-sized tiles.
  const bool leaves_write_output = n <= kSplitRadixDirectOutput;
  const float fn = static_cast<float>(n);
  alignas(64) std::array<float, kSplitRadixLeaf * kMaxSplitRadixLanes> lane_re;
  alignas(64) std::array<float, kSplitRadixLeaf * kMaxSplitRadixLanes> lane_im;
  SplitRadixLeafCall leaf{re, im, nullptr, 0, 0, plan.factors.data(), lane_re.data(), lane_im.data()};
  if (leaves_write_output) {
    leaf.out = reinterpret_cast<float*>(dst);
    leaf.out_re = inverse ? 1.0f / fn : 1.0f;
    leaf.out_im = inverse ? -1.0f / fn : 1.0f;
  }
  for (const SplitRadixPlan::Step& step : plan.steps) {
    const long long* offsets = plan.step_offsets.data() + step.first;
    if (step.leaves) {
      leaf.offsets = offsets;
      leaf.h = n >> step.stage;
      leaf.stage = step.stage;
      leaf.out_offsets = plan.step_outputs.data() + step.first;
      leaf.out_step = n / leaf.h;
      kernels.split_radix_leaves(leaf);
    } else {
      const SplitRadixPlan::Stage& st = plan.stages[static_cast<std::size_t>(step.stage)];
      const long long o = offsets[0];
      kernels.split_radix_block(
          SplitRadixCall{re + o, im + o, st.q, st.cc1.data(), st.ss1.data(), st.cc3.data(), st.ss3.data()});
    }
  }
  if (leaves_write_output) return;
  const int lane_bits = kernels.split_radix_lanes == 8 ? 3 : 2;
  if (plan.levels >= 2 * lane_bits) {
    SplitRadixOutputCall c{re, im, reinterpret_cast<float*>(dst), plan.levels, inverse, fn};
    kernels.split_radix_output(c);
    return;
  }
  // The bit-reversal permutation in tiles of kTile x kTile, so that both the
  // lines read and the lines written stay in cache (a plain walk reads each
  // value from another page).
  constexpr long long kTile = 16;
  const long long low_count = 1LL << plan.low_bits;
  const long long high_count = 1LL << plan.high_bits;
  for (long long lo0 = 0; lo0 < low_count; lo0 += kTile)
    for (long long rh0 = 0; rh0 < high_count; rh0 += kTile)
      for (long long rh = rh0; rh < std::min(rh0 + kTile, high_count); ++rh) {
        Complex* row = dst + (static_cast<long long>(plan.reverse_high[static_cast<std::size_t>(rh)]) << plan.low_bits);
        for (long long lo = lo0; lo < std::min(lo0 + kTile, low_count); ++lo) {
          const long long from =
              (static_cast<long long>(plan.reverse_low[static_cast<std::size_t>(lo)]) << plan.high_bits) | rh;
          row[lo] = inverse ? Complex(re[from] / fn, im[from] / -fn) : Complex(re[from], im[from]);
        }
      }
}

}  // namespace tavelox::fft::detail
