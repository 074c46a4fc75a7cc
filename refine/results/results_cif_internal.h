// Shared helpers of the CIF writers: the fixed-layout line pieces (rules,
// placeholder items, value(esd) texts), opening a result file on a free unit
// with its screen line on failure, and the per-run memory of the files that
// the profile writer appends to.
#ifndef REFINE_RESULTS_RESULTS_CIF_INTERNAL_H
#define REFINE_RESULTS_RESULTS_CIF_INTERNAL_H

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/job/job_data.h"

namespace refine::results::cif_detail {

// "#" and 77 "=": the rule of the structure report.
std::string rule();
// name, blanks up to column - 1 and "?" in column (at least one blank).
std::string placeholder(std::string_view name, int column);
// The value(esd) text without its leading and trailing blanks.
std::string value_std(float value, float sigma);
// text padded with blanks (or cut) to n characters.
std::string pad(std::string_view text, std::size_t n);
std::string trim(std::string_view text);
// Opens name for writing on a free unit (append: at its end); the unit, or
// 0 after a screen line naming the file. The writers close it with
// job::Close_Result_Unit. Either failure is noted as a result file not
// written (job::Note_Result_File_Failure), which fails the job once the
// final writing is done.
int open_result_file(std::string_view name, bool append = false);

// SVALX at a parameter number (0 when not refined).
float sigma_of(int number) noexcept;
// The deviation of one item refined as parameter number with its multiplier (an
// item constrained to another with a multiplier other than 1 has its own
// deviation, not the parameter's): SVALX scaled by the ratio of the item's
// multiplier to that of the atom item the cycles recorded it from; 0 when
// not refined.
float item_sigma(int number, float multiplier) noexcept;
// While one lives, item_sigma looks the recorded multipliers up in a table
// built once (a writer of many atoms holds one; scopes do not nest).
class Multiplier_Scope {
 public:
  Multiplier_Scope();
  ~Multiplier_Scope();
  Multiplier_Scope(const Multiplier_Scope&) = delete;
  Multiplier_Scope& operator=(const Multiplier_Scope&) = delete;

 private:
  std::vector<float> table_;
  bool owner_ = false;
};

// The files written in this run by the profile writer with the block names
// in each (the key is the file name as given).
std::map<std::string, std::vector<std::string>>& profile_files() noexcept;

}  // namespace refine::results::cif_detail

#endif
