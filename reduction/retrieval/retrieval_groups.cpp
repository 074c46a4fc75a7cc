// Grouping of the numors read into output files (each alone, blocks of N,
// all together, or windows of sample temperature of half-width dT) and the
// names of the output files; plus the small shared helpers of the module.
#include <algorithm>
#include <bit>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "reduction/retrieval/retrieval.h"
#include "reduction/retrieval/retrieval_internal.h"

namespace reduction::retrieval {

namespace textio = tavelox::textio;

namespace detail {

std::string six_digits(int num) { return textio::fmt_i(num, 6, 6); }

double cpu_seconds() noexcept { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The value is taken as unsigned and sent out lowest byte first, so the file is the same whatever
// the host's byte order: 258 gives the bytes 2, 1, 0, 0.
void Binary_File::put_int(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int b = 0; b < 4; ++b) bytes_.push_back(static_cast<unsigned char>((u >> (8 * b)) & 0xFFu));
}

// The bit pattern goes through put_int unchanged, without numeric conversion; 1.0 is stored as 00
// 00 80 3F.
void Binary_File::put_float(float v) { put_int(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v))); }

// Neither a length nor a terminator is stored; a reader has to know the size of the text.
void Binary_File::put_text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }

bool Binary_File::write(std::string_view file_name) const {
  return platform::os::write_file_whole(file_name, {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()});
}

}  // namespace detail

namespace {

// A unit that is not open is skipped silently, so callers may log without checking.
void log_line(int unit, std::string_view text) {
  if (textio::unit_is_open(unit)) textio::write_record(unit, text);
}

}  // namespace

// Group[i] is the 1-based output file of numor i, and 0 means that no file takes it. The modes are
// tested in order: without Add each numor stands alone, a positive Add_Block takes precedence over
// Delta_T, and a Delta_T of zero or less puts all in one group. Temperature is filled only by the
// window mode and stays 0 in the others.
Numor_Groups Group_Numors(std::span<const int> numbers, std::span<const float> temperatures,
                          const Retrieval_Options_Type& options, int log_unit) {
  // The shorter list sets the count, so both spans can be indexed up to n.
  const int n = static_cast<int>(std::min(numbers.size(), temperatures.size()));
  Numor_Groups g;
  g.Group.assign(static_cast<std::size_t>(n), 0);
  g.Temperature.assign(static_cast<std::size_t>(n), 0.0f);
  log_line(log_unit, " => Allocated arrays for: " + textio::fmt_i(n, 6) + " numors");
  if (!options.Add) {
    for (int i = 0; i < n; ++i) g.Group[static_cast<std::size_t>(i)] = i + 1;
    g.N_Groups = n;
    return g;
  }
  if (options.Add_Block > 0) {
    const int nb = options.Add_Block;
    // With blocks of 4, indices 0 to 3 go to group 1 and 4 to 7 to group 2.
    for (int i = 0; i < n; ++i) g.Group[static_cast<std::size_t>(i)] = i / nb + 1;
    g.N_Groups = n / nb;
    log_line(log_unit, " => Number of files to be created by adding: " + textio::fmt_i(nb, 6) +
                           " numors at a time:" + textio::fmt_i(g.N_Groups, 6));
    return g;
  }
  if (options.Delta_T <= 0.0f) {
    std::fill(g.Group.begin(), g.Group.end(), 1);
    g.N_Groups = 1;
    log_line(log_unit, " => All Numors have been added in a single file");
    return g;
  }
  const float dt = options.Delta_T;
  float tmin = std::numeric_limits<float>::max();
  // The lowest float is -max(); min() would be the smallest positive normal value.
  float tmax = -std::numeric_limits<float>::max();
  for (int i = 0; i < n; ++i) {
    tmin = std::min(tmin, temperatures[static_cast<std::size_t>(i)]);
    tmax = std::max(tmax, temperatures[static_cast<std::size_t>(i)]);
  }
  log_line(log_unit, "");
  log_line(log_unit, " => Adding numors by dT range: " + textio::fmt_f(dt, 8, 4) + " K");
  log_line(log_unit, "");
  if (n > 0) {
    // The margin lets the loop test t + dt < tmax accept window centres up to dT above the highest
    // temperature. For 10, 11 and 15 K with dT = 2 the centres are 10 and 14, giving groups 1, 1
    // and 2; the next centre, 18, fails since 20 is not below 19.
    tmax = tmax + 2.0f * dt;
    float t = tmin;
    int w = 1;
    // The windows advance by 2 dT from Tmin; a bound on their number keeps a
    // tiny dT over a wide range from running away (each window is cheap).
    do {
      bool any = false;
      for (int i = 0; i < n; ++i) {
        const float ti = temperatures[static_cast<std::size_t>(i)];
        // Both edges are open: a temperature exactly dT from two neighbouring centres belongs to
        // neither window and keeps group 0.
        if (std::abs(ti - t) < dt) {
          g.Group[static_cast<std::size_t>(i)] = w;
          g.Temperature[static_cast<std::size_t>(i)] = ti;
          any = true;
        }
      }
      float next = t + 2.0f * dt;
      // The number advances only after a window that caught something, so groups are consecutive
      // and w - 1 is their count.
      if (any) ++w;
      // When 2 dT is below the float resolution at t, the sum rounds back to t and the loop would
      // never end.
      if (!(next > t)) break;  // no progress in single precision
      if (!any) {
        // A long stretch without numors (a corrupt temperature far away) is
        // crossed in one jump; real lists never have a thousand empty windows
        // in a row, so their windows keep the sums above exactly.
        float ahead = std::numeric_limits<float>::max();
        for (int i = 0; i < n; ++i) {
          const float ti = temperatures[static_cast<std::size_t>(i)];
          if (ti >= next - dt) ahead = std::min(ahead, ti);
        }
        // Whole windows are counted, so the jump stays on the 2 dT raster. Double is needed
        // because ahead is still the float maximum when no numor lies further on, and dividing
        // that by a small dT would overflow a float.
        const double empty = std::floor((static_cast<double>(ahead) - next - dt) / (2.0 * dt));
        if (empty > 1000.0) next = static_cast<float>(next + empty * 2.0 * dt);
      }
      t = next;
    } while (t + dt < tmax);
    g.N_Groups = w - 1;
  }
  for (int i = 0; i < n; ++i)
    log_line(log_unit, "      Numor: " + detail::six_digits(numbers[static_cast<std::size_t>(i)]) + "  Interval: " +
                           textio::fmt_i(g.Group[static_cast<std::size_t>(i)], 5) + " Temperature(K): " +
                           textio::fmt_f(g.Temperature[static_cast<std::size_t>(i)], 8, 3));
  // Only the window mode gets here, the others having returned earlier.
  if (std::find(g.Group.begin(), g.Group.end(), 0) != g.Group.end()) {
    g.Left_Out = true;
    tavelox::messages::Error_Stop_Message("Some Numors weren't selected to be added in a particular range");
    log_line(log_unit, "");
    log_line(log_unit,
             " => WARNING! Some Numors weren't selected to be added in a particular range (check the following list!)");
    for (int i = 0; i < n; ++i) {
      const std::string l = "    Numor: " + detail::six_digits(numbers[static_cast<std::size_t>(i)]) + "  Interval: " +
                            textio::fmt_i(g.Group[static_cast<std::size_t>(i)], 5);
      textio::write_record(textio::kStdOut, l);
      log_line(log_unit, l);
    }
  }
  return g;
}

// The caller passes the same previous string through successive calls; only labelled names read or
// change it. Both numbers and temperatures must reach as far as groups.Group, as the group's first
// member indexes them.
std::string Output_File_Name(int g, const Numor_Groups& groups, std::span<const int> numbers,
                             std::span<const float> temperatures, const Retrieval_Options_Type& options,
                             std::string& previous) {
  const std::string code(textio::trim(options.Code));
  std::string name;
  // Stays -1 for a group without members; only the name built from the group number can do without
  // one.
  int first = -1;
  for (std::size_t i = 0; i < groups.Group.size(); ++i) {
    if (groups.Group[i] == g) {
      first = static_cast<int>(i);
      break;
    }
  }
  if (!options.Label) {
    if (!options.Add) {
      if (first >= 0) name = code + "_" + detail::six_digits(numbers[static_cast<std::size_t>(first)]);
    } else {
      name = code + "_" + textio::fmt_i(g, 4, 4);
    }
  } else if (first >= 0) {
    name = code + "_" + detail::six_digits(numbers[static_cast<std::size_t>(first)]) + "_" +
           textio::fmt_f(temperatures[static_cast<std::size_t>(first)], 6, 1) + "K";
    // The temperature's point becomes 'p'; a point of the code's folders stays.
    const std::size_t dot = tavelox::strings::Extension_Point(name);
    if (dot != std::string::npos) name[dot] = 'p';
    // The fixed-width temperature is padded with blanks: 5.0 K of numor 1234 ends as
    // "_001234_5p0K".
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    // The comparison precedes the detector suffix and extension, so previous holds the bare name,
    // including an added "p".
    if (name == previous) name += "p";
    previous = name;
  }
  if (options.Detector > 0) name += "_Det_" + textio::fmt_i(options.Detector, 3, 3);
  // Without a given format the value of Format is ignored; a given one other than 0, 1 or 2 adds
  // no extension.
  if (!options.Format_Given || options.Format == 1)
    name += ".xys";
  else if (options.Format == 0 || options.Format == 2)
    name += ".dat";
  return name;
}

}  // namespace reduction::retrieval
