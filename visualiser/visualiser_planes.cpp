// Reader of the electron-diffraction planes file: keyword lines (any case)
// and a block of plane lines "|u1| |u2| angle [ref.angle [P|C|L]] [! label]",
// with the camera scale and the sort by |u1| (then |u2| in the leading run).
// Problems are listing lines; nothing stops the reading.
#include <algorithm>
#include <fstream>
#include <numeric>

#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "visualiser/visualiser.h"
#include "visualiser/visualiser_internal.h"

namespace tavelox::visualiser {

namespace {

using detail::read_reals;
using detail::split_words;

// A longer line is cut here before it is parsed, so numbers or label text past this column are
// lost.
constexpr std::size_t kPlanesLineLength = 132;
constexpr std::size_t kLabelLength = 80;

// One plane line; false when it is not a plane line (ends the block).
bool read_plane_line(std::string_view line, int number, float& running_ref, ED_Plane_Type& plane,
                     std::string& label) {
  std::string_view numbers = line;
  // The label is split off first, so digits inside it cannot be taken for the plane's values.
  const auto bang = line.find('!');
  if (bang != std::string_view::npos) {
    label = std::string(detail::trim(line.substr(bang + 1)).substr(0, kLabelLength));
    numbers = line.substr(0, bang);
  } else {
    label = " Input plane number: " + textio::fmt_i(number, 3);
  }
  const auto words = split_words(numbers);
  double v = 0, w = 0, a = 0, ref = 0;
  char letter = 'P';
  // Four leading reals are tried before three, and the letter counts only as the fifth word. "5 3
  // 90 20 C" is therefore a C plane at reference angle 20, while "5 3 90 C" falls to the
  // three-number branch and stays P.
  if (auto r = read_reals(numbers, 4); r && words.size() >= 5) {
    v = (*r)[0], w = (*r)[1], a = (*r)[2], ref = (*r)[3];
    letter = words[4][0];
  } else if (r) {
    v = (*r)[0], w = (*r)[1], a = (*r)[2], ref = (*r)[3];
  } else if (auto r3 = read_reals(numbers, 3); r3) {
    v = (*r3)[0], w = (*r3)[1], a = (*r3)[2];
    // Without a reference angle the plane is placed 10 degrees after the one before it: the start
    // value of -10 gives 0, 10, 20, and after an explicit 25 the next is 35.
    ref = static_cast<double>(running_ref) + 10.0;
  } else {
    return false;
  }
  running_ref = static_cast<float>(ref);
  switch (letter) {
    case 'P':
    case 'p':
      plane.U1_Length = static_cast<float>(v);
      plane.U2_Length = static_cast<float>(w);
      plane.Angle = static_cast<float>(a);
      break;
    case 'C':
    case 'c':
      // The C case derives its cell from v and w alone, and the angle read from the line is not
      // used. For v = 3 and w = 4 the lengths become 6 and 5 and the angle atan2(4, 3), about
      // 53.13 degrees. The result is stored as P.
      plane.U1_Length = static_cast<float>(2.0 * v);
      plane.U2_Length = static_cast<float>(std::sqrt(v * v + w * w));
      plane.Angle = static_cast<float>(detail::deg(std::atan2(w, v)));
      letter = 'P';
      break;
    case 'L':
    case 'l':
      // Here only the first length doubles; the second length and the angle stay as read.
      plane.U1_Length = static_cast<float>(2.0 * v);
      plane.U2_Length = static_cast<float>(w);
      plane.Angle = static_cast<float>(a);
      letter = 'P';
      break;
    default:
      // An unknown letter keeps the lengths the record held.
      break;
  }
  plane.Ref_Angle = static_cast<float>(ref);
  plane.Centring = letter;
  return true;
}

// Only the first word after the keyword is read. A missing or unreadable value is listed and
// replaces what the set held with the default, so an earlier setting does not survive it. Other
// keywords are ignored.
void keyword_value(std::string_view key, std::string_view rest, std::string_view line, ED_Plane_Set& set) {
  const auto words = split_words(rest);
  auto number = [&]() -> std::optional<double> {
    if (words.empty()) return std::nullopt;
    return textio::parse_double(words[0]);
  };
  auto fail = [&](std::string_view name) {
    detail::add_line(std::string(" => Error reading ") + std::string(name) + ", line-> " +
                     std::string(textio::trim_right(line)));
  };
  if (key == "max_unindexed") {
    const auto x = words.empty() ? std::nullopt : textio::parse_int(words[0]);
    if (x) {
      set.Max_Unindexed = *x;
    } else {
      fail(key);
      set.Max_Unindexed = 0;
    }
  } else if (key == "camera_constant") {
    if (auto x = number()) {
      set.Camera_Constant = static_cast<float>(*x);
    } else {
      fail(key);
      set.Camera_Constant = 1.0f;
    }
  } else if (key == "angular_tolerance") {
    if (auto x = number()) {
      set.Angular_Tolerance = static_cast<float>(*x);
    } else {
      fail(key);
      set.Angular_Tolerance = 3.0f;
    }
  } else if (key == "reciprocal_length_tolerance") {
    if (auto x = number()) {
      set.Length_Tolerance = static_cast<float>(*x);
    } else {
      fail(key);
      set.Length_Tolerance = 0.002f;
    }
  }
}

// Runs after the reading loop, so a camera_constant line placed after the block still scales its
// planes.
void scale_and_sort(ED_Plane_Set& set) {
  const int n = set.Num_Planes;
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) {
    set.Plane[static_cast<std::size_t>(i)].U1_Length *= set.Camera_Constant;
    set.Plane[static_cast<std::size_t>(i)].U2_Length *= set.Camera_Constant;
  }
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  auto& p = set.Plane;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return p[static_cast<std::size_t>(a)].U1_Length < p[static_cast<std::size_t>(b)].U1_Length;
  });
  // Counts the leading planes whose neighbours differ by less than 0.00001 in scaled |u1|. With
  // 0.1, 0.1, 0.2 the run is 2, so only the first two are reordered by |u2|; later ties keep their
  // file order.
  int run = 1;
  while (run < n && std::fabs(p[static_cast<std::size_t>(order[static_cast<std::size_t>(run)])].U1_Length -
                              p[static_cast<std::size_t>(order[static_cast<std::size_t>(run - 1)])].U1_Length) <
                        0.00001f)
    ++run;
  if (n >= 2 && run > 1)
    std::stable_sort(order.begin(), order.begin() + run, [&](int a, int b) {
      return p[static_cast<std::size_t>(a)].U2_Length < p[static_cast<std::size_t>(b)].U2_Length;
    });
  // The labels and zone axes move with their planes.
  const auto planes = set.Plane;
  // Whole copies are needed because the loop writes into the slots that later steps still have to
  // read from.
  const auto labels = set.Label;
  const auto zones = set.Zone_Axis;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(order[static_cast<std::size_t>(i)]);
    set.Plane[static_cast<std::size_t>(i)] = planes[k];
    set.Label[static_cast<std::size_t>(i)] = labels[k];
    set.Zone_Axis[static_cast<std::size_t>(i)] = zones[k];
    set.Plane[static_cast<std::size_t>(i)].Active = true;
  }
}

}  // namespace

// Works in two states, inside and outside the plane block. Settings and planes are written
// straight into the caller's set, and planes are numbered from 1 but stored from index 0.
void Read_ED_Planes(const std::vector<std::string>& lines, ED_Plane_Set& set) {
  bool in_block = false;
  float running_ref = -10.0f;
  for (const std::string& raw : lines) {
    std::string_view line(raw);
    if (line.size() > kPlanesLineLength) line = line.substr(0, kPlanesLineLength);
    if (in_block) {
      const int number = set.Num_Planes + 1;
      // Starting from the slot's present record keeps the fields that the line does not set.
      ED_Plane_Type plane = set.Plane[static_cast<std::size_t>(number - 1)];
      std::string label;
      if (read_plane_line(line, number, running_ref, plane, label)) {
        set.Plane[static_cast<std::size_t>(number - 1)] = plane;
        set.Label[static_cast<std::size_t>(number - 1)] = label;
        set.Num_Planes = number;
        // Closing the block when the set is full keeps the next index inside the arrays; further
        // plane lines then match no keyword and are passed over.
        if (number == kMaxPlanes) in_block = false;
        continue;
      }
      // A blank or comment line also ends the block, as it holds no three numbers.
      in_block = false;  // this line is not a plane: the block ends, the line is not read again
      continue;
    }
    const std::string low = detail::lower(line);
    if (low.empty() || low[0] == '!' || low[0] == '#' || textio::trim_right(low).empty()) continue;
    // Only a space ends the keyword, and it must start in the first column: a leading blank gives
    // an empty key, which matches nothing.
    const auto blank = low.find(' ');
    const std::string_view key = std::string_view(low).substr(0, blank);
    const std::string_view rest = blank == std::string::npos ? std::string_view{} : std::string_view(low).substr(blank);
    if (key == "reciprocal_bases") {
      in_block = true;
      // A second block replaces the first, filling the slots from the start again.
      set.Num_Planes = 0;
      running_ref = -10.0f;
    } else if (key == "end_reciprocal_bases") {
      // Reached only outside a block; when this keyword itself closes the block, it is consumed
      // above and the lines after it are still read.
      break;
    } else {
      keyword_value(key, rest, line, set);
    }
  }
  scale_and_sort(set);
}

// False means only that the file could not be opened; unreadable content still returns true.
bool Read_ED_Planes_File(std::string_view name, ED_Plane_Set& set) {
  std::ifstream in{std::string(name)};
  if (!in) return false;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Drops the carriage return of files with Windows line ends, which getline leaves in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  Read_ED_Planes(lines, set);
  return true;
}

}  // namespace tavelox::visualiser
