// The profile-intensity file (".spr") of a pattern: a header with the counts
// of points and reflections, then per point a line of nine numbers and the
// contributions of its reflections in lines of layout (24x, 8f12.4). Read
// into the job's profile-intensity table for the global search.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "foundations/strings_scanner.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "refine/control/control_atoms.h"
#include "refine/control/control_lines.h"
#include "refine/job/job_data.h"

namespace refine::control {

namespace {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;

// Owns the open unit and counts every record asked for, so that each failure can name its line.
// The destructor closes the unit, which covers all the early returns of the reader below; copying
// is disabled so that the unit is not closed twice.
class Spr_Reader {
 public:
  Spr_Reader(int unit, std::string name) : unit_(unit), name_(std::move(name)) {}
  ~Spr_Reader() { tio::close_unit(unit_); }
  Spr_Reader(const Spr_Reader&) = delete;
  Spr_Reader& operator=(const Spr_Reader&) = delete;

  // The next line; false (and the error) at the end of the file.
  bool next(std::string& record, std::string_view what) {
    const int status = tio::read_record(unit_, record);
    ++line_;
    if (status == 0) return true;
    fail(status == tio::kIostatEnd ? " End of file before " + std::string(what) : " Line not read: " + std::string(what));
    return false;
  }

  // Code 100 with the file, the reason and the line number.
  void fail(std::string_view reason) {
    str::FindFMT_Error_Code = 100;
    str::FindFMT_Messages = {};
    str::append_findfmt_message(" Error reading the profile intensity file: " + name_);
    str::append_findfmt_message(detail::text_and_number(std::string(reason) + " at line: ", line_));
  }

 private:
  int unit_;
  std::string name_;
  int line_ = 0;
};

// The blank- or comma-separated words of a line.
std::vector<std::string_view> words_of(std::string_view line) {
  // The words are views into the line, so they hold until the record is read again. A run of
  // separators counts as one: "3,,7" gives two words, not an empty one between them.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '\t')) ++i;
    const std::size_t b = i;
    while (i < line.size() && line[i] != ' ' && line[i] != ',' && line[i] != '\t') ++i;
    if (i > b) words.push_back(line.substr(b, i - b));
  }
  return words;
}

int clamped_int(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

void Read_Profile_Intensity_File(int p) {
  job::Job_Data& j = job::Job();
  str::FindFMT_Error_Code = 0;
  if (p < 1 || p > job::kMaxPatterns) return;
  const std::string_view given = j.Sizes.Spr_File_Name[static_cast<std::size_t>(p - 1)].trimmed();
  std::string name(tio::trim_left(given));
  // A name without an extension gets the usual one: "sample" opens "sample.spr".
  if (!str::Has_Extension(name)) name += ".spr";

  const int unit = str::Get_Free_Logical_Unit();
  // No Spr_Reader exists yet, so the error is written by hand and carries no line number.
  if (unit < 1 || tio::open_unit(unit, name, tio::OpenMode::Read) != 0) {
    str::FindFMT_Error_Code = 100;
    str::FindFMT_Messages = {};
    str::append_findfmt_message(" Error reading the profile intensity file: " + name);
    return;
  }
  Spr_Reader file(unit, name);
  auto& table = j.Phase_Areas.Profile_Intensity;
  std::string record;

  if (!file.next(record, "the header line")) return;
  if (!file.next(record, "the header line")) return;
  int npoi = 0;
  int neff = 0;
  {
    const auto words = words_of(record);
    if (words.size() < 2 || tio::read_list(words[0], {&npoi}) != 0 || tio::read_list(words[1], {&neff}) != 0) {
      file.fail(" Header without the two integers Npoi and Neff");
      return;
    }
  }
  // The mean of sigma2 divides by the announced count of points.
  if (npoi <= 0) {
    file.fail(detail::text_and_number(" Number of points not positive: Npoi =", npoi, 8));
    return;
  }
  if (npoi > j.Sizes.MaxPOINT) {
    file.fail(detail::text_and_number(" More points than the dimension MaxPOINT: Npoi =", npoi, 10));
    return;
  }
  // The table is first touched here, after the header has passed its checks; a refused header
  // leaves the earlier contents in place.
  table.Npoi = npoi;
  table.Neff = neff;
  // A reflection count of zero takes the file's own; it then bounds NRef2 in the point loop.
  if (j.Control.Num_Ref == 0) j.Control.Num_Ref = neff;
  table.Npoi_Used = npoi;
  // Clearing before the resize makes every point start from its defaults instead of keeping values
  // of an earlier file.
  table.Points.clear();
  table.Points.shrink_to_fit();
  table.Points.resize(static_cast<std::size_t>(npoi));
  table.Sum_Yobs = 0.0f;
  table.Mean_Sigma2 = 0.0f;
  if (!file.next(record, "the column headers")) return;
  if (!file.next(record, "the column headers")) return;

  const long long max_reflx = j.Sizes.MaxREFLX;
  double sum_yobs = 0.0;
  double sum_sigma2 = 0.0;
  // Kept from point to point: a value that does not read keeps the last one.
  int number = 0, index = 0, nref1 = 0, nref2 = 0;
  float yobs = 0.0f, sigma2 = 0.0f, ycal = 0.0f, backg = 0.0f, x = 0.0f;
  for (int i = 1; i <= npoi; ++i) {
    if (!file.next(record, "the announced points")) {
      table.Npoi_Used = i - 1;
      return;
    }
    const auto words = words_of(record);
    const std::array<tio::InItem, 9> items{&number, &index, &nref1, &nref2, &yobs, &sigma2, &ycal, &backg, &x};
    if (words.size() < 4) {
      table.Npoi_Used = i - 1;
      file.fail(" Point line ends before NRef2");
      return;
    }
    // The first word that does not read ends the line: it and the words after it keep the values
    // of the point before.
    for (std::size_t k = 0; k < items.size() && k < words.size(); ++k) {
      if (tio::read_list(words[k], std::span<const tio::InItem>(&items[k], 1)) != 0) break;
    }
    sum_sigma2 += sigma2;
    // Both ends are included: NRef1 = 3 and NRef2 = 5 give 3 contributions. The wide type keeps
    // the difference from overflowing, and a count of zero or less leaves the point without
    // contribution lines.
    const long long n = static_cast<long long>(nref2) - nref1 + 1;
    if (n > max_reflx) {
      table.Npoi_Used = i - 1;
      file.fail(detail::text_and_number(" More contributions than the dimension MaxREFLX:", n, 12));
      return;
    }
    job::Profile_Point_Type& point = table.Points[static_cast<std::size_t>(i - 1)];
    point.Yobs = yobs;
    point.Sigma2 = sigma2;
    point.Ycal = ycal;
    point.Backg = backg;
    point.X_Value = x;
    point.N_Contrib = clamped_int(n);
    // The reflection numbers are mirrored against MaxREFLX, so NRef2 gives the low end. With
    // MaxREFLX = 100, reflections 3 to 5 become 96 to 98.
    point.Ref_Index_Low = clamped_int(std::max(max_reflx - nref2, 0LL) + 1);
    point.Ref_Index_High = clamped_int(std::max(max_reflx - nref1, 0LL) + 1);
    point.Contrib.assign(n > 0 ? static_cast<std::size_t>(n) : 0, 0.0f);
    // A point reaching past the reflection count ends the table without an error. Unlike the
    // returns, this break still goes on to store the sums.
    if (nref2 > j.Control.Num_Ref) {
      table.Npoi_Used = i - 1;
      break;
    }
    sum_yobs += yobs;
    static const tio::Format contribution_layout = tio::Format::parse("(24x,8f12.4)");
    // Eight values to a record: 20 contributions take three records, the last with m = 4.
    for (long long b = 0; b * 8 < n; ++b) {
      if (!file.next(record, "the contributions of a point")) {
        table.Npoi_Used = i - 1;
        return;
      }
      const std::size_t from = static_cast<std::size_t>(8 * b);
      const std::size_t m = std::min<std::size_t>(8, point.Contrib.size() - from);
      std::array<tio::InItem, 8> values;
      for (std::size_t q = 0; q < m; ++q) values[q] = &point.Contrib[from + q];
      if (tio::read(contribution_layout, record, std::span<const tio::InItem>(values.data(), m)) != 0) {
        table.Npoi_Used = i - 1;
        file.fail(" Contribution line not read");
        return;
      }
    }
  }
  table.Sum_Yobs = static_cast<float>(sum_yobs);
  table.Mean_Sigma2 = static_cast<float>(sum_sigma2 / npoi);
}

}  // namespace refine::control
