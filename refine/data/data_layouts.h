// The layouts of the intensity-data reader, one routine each, entered with
// the data file open on unit 4 and the entry state of Read_Pattern_Data set.
// Each returns false after it has stopped the run (the caller then closes the
// file); true when the pattern is read and the common completion follows.
#ifndef REFINE_DATA_DATA_LAYOUTS_H
#define REFINE_DATA_DATA_LAYOUTS_H

#include <span>

#include "refine/job/job_data.h"

namespace refine::data::detail {

// Column n of the point arrays and the pattern's items, taken once.
struct Job_Data_Refs {
  explicit Job_Data_Refs(int n);
  std::span<float> txv, y, var, yc, bk;
  std::span<int> iww;
  int& npts;
  job::Pattern_Control& p;
  int mp;  // rows every column holds (MaxPOINT)
};

// A point whose sigma is not positive among points that carry one: weight
// zero under every weighting scheme, through the variance (w = 1/var) and
// through the integer weight (the scheme that takes the variance from the
// calculated intensity divides by it, and a zero weight there counts as 0).
void leave_out_point(Job_Data_Refs& r, std::size_t k) noexcept;

int count_from_range(float lo, float step, float hi, float add) noexcept;
float counting_variance(float y) noexcept;

bool free_format(int n);      // INSTR 0
bool xy_sigma(int n);         // INSTR 10
bool sigma_lines_4(int n);    // INSTR 4
bool monitor_5(int n);        // INSTR 5
bool triplets_7(int n);       // INSTR 7
bool blocks_8(int n);         // INSTR 8
bool counting_times(int n);   // INSTR 11, -11
bool counters_1(int n);       // INSTR 1
bool cells_400(int n);        // INSTR 2
bool numor_3(int n);          // INSTR 3
bool counters_6(int n);       // INSTR 6
bool multi_set(int n);        // INSTR -4
bool tof_banks(int n);        // INSTR 14, -14
bool uxd(int n);              // INSTR 9
bool gsas(int n);             // INSTR 12
bool xrdml(int n);            // INSTR 13
bool udf(int n);
bool csv(int n);
bool jcp(int n);

// The header state of the time-of-flight file and the BANK items of the bank
// format back to their start (with the reader's reset).
void reset_tof_state();
void reset_bank_items();

}  // namespace refine::data::detail

#endif
