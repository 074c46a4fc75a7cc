// Plans of the transforms in fft.cpp: the rotation factors of every radix
// step of one line length and direction, computed once in double precision
// and stored in single precision, kept in a cache shared by all threads
// (plans are immutable once built), and run over batches of lines with work
// buffers that each thread keeps between calls.
#ifndef TAVELOX_SCATTERING_FFT_PLAN_H
#define TAVELOX_SCATTERING_FFT_PLAN_H

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "scattering/fft_kernels.h"

namespace tavelox::fft::detail {

using Complex = std::complex<float>;

struct Workspace;

// A transform of one length and sign (-1 or +1) through a list of radix steps.
class Plan {
 public:
  // factors: the radices in the order the steps run (their product is the length).
  Plan(std::span<const int> factors, int sign);
  ~Plan();
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;

  int length() const { return n_; }

  // Transforms batch lines: element k of line b is read from src[b + k*src_ld]
  // and written to dst[b + k*dst_ld]; src may equal dst. Inputs are multiplied
  // by scale first. level selects the work buffers (nested transforms use the
  // next level).
  void execute(const Complex* src, long long src_ld, Complex* dst, long long dst_ld, long long batch, float scale,
               int level = 0) const;

 private:
  struct Stage {
    int radix = 0;
    long long m = 0;           // current length / radix
    std::size_t twiddle0 = 0;  // offset of W_len^(p*u), p < m, u = 1..radix-1
    std::size_t root0 = 0;     // offset of W_radix^k (radices 7..kMaxGeneralRadix)
    int chirp = -1;            // Bluestein data of a larger prime radix
  };
  struct Chirp;

  void run_stages(const Complex* src, long long src_ld, Complex* dst, long long dst_ld, long long batch, float scale,
                  Workspace& ws, int level) const;
  void run_chirp_stage(const Stage& st, const Chirp& ch, const Complex* in, long long in_k, long long in_p,
                       long long in_t, Complex* out, long long out_k, long long out_p, long long out_u, long long count,
                       long long run, float scale, int level) const;
  void run_four_step(const Complex* src, Complex* dst, float scale, Workspace& ws, int level) const;

  int n_ = 0;
  int sign_ = -1;
  std::vector<Stage> stages_;
  std::vector<Complex> twiddles_;
  std::vector<Complex> lane_real_;  // first step's factors, output-major: (re, re)
  std::vector<Complex> lane_imag_;  // and (-im, im)
  std::vector<Complex> roots_;
  std::vector<Chirp> chirps_;
  // Long single lines run as n2 lines of n1 points after n1 lines of n2
  // points (n = n2 * n1, the steps split between the two, their order kept).
  std::unique_ptr<Plan> columns_;  // length n2: the first steps
  std::unique_ptr<Plan> rows_;     // length n1: the remaining steps
  long long n1_ = 0;
  long long n2_ = 0;
  std::vector<Complex> split_low_;   // W_n^(j1*b), b < kBatch
  std::vector<Complex> split_high_;  // W_n^(j1*kb) for kb a multiple of kBatch
};

// The cached plan of length n (FFT_Factors order) and sign.
std::shared_ptr<const Plan> plan_for(int n, int sign);

// Transforms every line of one dimension (extent npass, element distance
// nspan / npass, lines starting at outer*nspan + inner), inputs multiplied by
// scale first.
void transform_lines(Complex* data, long long ntotal, int npass, long long nspan, int sign, float scale);

// Rotation factors of the split-radix transform of 2^levels points: for the
// stage of block length h = 4q, cos a, sin a, cos 3a, sin 3a at
// a = (j-1) * (2 pi / h), j = 1..q, in single precision as published.
struct SplitRadixPlan {
  int n = 0;
  int levels = 0;
  struct Stage {
    long long q = 0;
    std::vector<float> cc1, ss1, cc3, ss3;
  };
  std::vector<Stage> stages;               // stage s (from 0) has h = n / 2^s
  std::vector<SplitRadixFactors> factors;  // pointers into stages, by stage
  // Bit reversal split in two: index (hi << low_bits) | lo reverses to
  // (reverse_low[lo] << high_bits) | reverse_high[hi].
  int low_bits = 0;
  int high_bits = 0;
  std::vector<int> reverse_low, reverse_high;
  // The order of the blocks, planned for the lanes of fft_kernels(): each
  // step is the L-shaped butterflies of one block of the stage (its offset
  // at step_offsets[first]) or, for leaves, whole sub-transforms of the
  // stage's length in every lane (offsets at step_offsets[first + l], l <
  // lanes, and the same with the bits reversed in step_outputs).
  struct Step {
    int stage = 0;
    bool leaves = false;
    std::size_t first = 0;
  };
  int lanes = 1;
  std::vector<Step> steps;
  std::vector<long long> step_offsets, step_outputs;
};
std::shared_ptr<const SplitRadixPlan> split_radix_plan(int levels);
// A new plan (not cached) whose steps fill the given number of lanes.
std::shared_ptr<const SplitRadixPlan> make_split_radix_plan(int levels, int lanes);
// The same plan through a copy this thread keeps (no lock once it has one;
// renewed after clear_plan_cache). levels 1..20.
const SplitRadixPlan& split_radix_plan_here(int levels);

// Runs the split-radix transform on src (forward, or inverse with the
// published conjugations and 1/n), writing dst (may be src).
void split_radix_transform(const SplitRadixPlan& plan, const Complex* src, Complex* dst, bool inverse);
// The same through the given kernels (plan.lanes must be their split_radix_lanes).
void split_radix_transform(const SplitRadixPlan& plan, const Kernels& kernels, const Complex* src, Complex* dst,
                           bool inverse);

// Empties the plan cache (plans in use stay alive until released).
void clear_plan_cache();

}  // namespace tavelox::fft::detail

#endif
