// Module data of the visualiser, its message sink and the text and matrix
// helpers of its sources.
#include <cstdio>

#include "foundations/textio_numparse.h"
#include "visualiser/visualiser.h"
#include "visualiser/visualiser_internal.h"

namespace tavelox::visualiser {

namespace {
Visualiser_Messages_Type g_messages;
Visualiser_Job_Data g_job;
ED_Plane_Set g_planes;
Spot_List g_spots;
Visualiser_View_Data g_view;
std::vector<Determined_Cell_Type> g_cells;
}  // namespace

Visualiser_Messages_Type& Visualiser_Messages() noexcept { return g_messages; }
Visualiser_Job_Data& Visualiser_Job() noexcept { return g_job; }
ED_Plane_Set& ED_Planes() noexcept { return g_planes; }
Spot_List& Spots() noexcept { return g_spots; }
Visualiser_View_Data& View_Data() noexcept { return g_view; }
std::vector<Determined_Cell_Type>& Determined_Cells() noexcept { return g_cells; }

// Assigns fresh values in place, so references taken earlier from the accessors stay valid and see
// the emptied data. Echo_Listing and Error_Sink are cleared too, so a caller that wants them must
// set them again afterwards.
void Reset_Visualiser() {
  g_messages = {};
  g_job = {};
  g_planes = {};
  g_spots = {};
  g_view = {};
  g_cells.clear();
}

namespace detail {

// The text is stored before the sink runs, so the sink already finds it in Errors. Read_Error of
// the job is left alone; setting it is up to the caller.
void add_error(std::string_view text) {
  g_messages.Errors.emplace_back(text);
  if (g_messages.Error_Sink) g_messages.Error_Sink(text);
}

void add_line(std::string_view text) {
  g_messages.Listing.append(text);
  g_messages.Listing.push_back('\n');
  if (g_messages.Echo_Listing) {
    // Written by length, because a string_view need not end in a null character.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
}

// The words are views into s, so the text behind s must outlive them. A run of separators counts
// as one: "1,,2" gives two words, not an empty one between.
std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  auto sep = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; };
  while (i < s.size()) {
    while (i < s.size() && sep(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !sep(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Takes the first n words and ignores the rest: "1 2 3 x" with n = 3 gives 1, 2, 3. Too few words,
// or one among the n that is no finite number, gives nullopt rather than a partial list.
std::optional<std::vector<double>> read_reals(std::string_view s, int n) {
  const auto words = split_words(s);
  if (static_cast<int>(words.size()) < n) return std::nullopt;
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto x = textio::parse_double(words[static_cast<std::size_t>(i)]);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    v.push_back(*x);
  }
  return v;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Transposed cofactors over the determinant. A singular matrix gives all zeros, which would send
// every vector to 0 and so make index_residual return a perfect 0; basis_candidates and
// Classify_Measured_Basis therefore test the determinant first.
M3 inverse(const M3& m) {
  const double d = det(m);
  M3 r{};
  if (d == 0.0 || !std::isfinite(d)) return r;
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
  return r;
}

M3 to_d(const Mat3<float>& m) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
  return r;
}

// Rounds each element to single precision, whereas to_d is exact.
Mat3<float> to_f(const M3& m) {
  Mat3<float> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(m[i][j]);
  return r;
}

}  // namespace detail
}  // namespace tavelox::visualiser
