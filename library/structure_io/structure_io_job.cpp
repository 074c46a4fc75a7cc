// Job description of a tvl file: title, phase names, patterns (kind, wavelengths
// or calibration, ranges in 2theta, TOF, energy, sin(theta)/lambda, Q, d) and
// command lines. Angles in degrees, lengths in angstrom. Does not touch the
// module error state; PATT_ lines go through the free-format scanner.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundations/core_ascii.h"
#include "foundations/textio_format.h"
#include "foundations/maths_state.h"
#include "foundations/textio_numparse.h"
#include "foundations/strings_scanner.h"
#include "structure_io/structure_io_internal.h"

namespace tavelox::structure_io {

namespace {

// Turns the lines of a job description into a Job_Info_Type in two passes: the first sets the
// title and collects the line numbers of phases, commands and patterns, the second fills one entry
// per pattern in arrays sized by those counts. A recognised pattern kind ends with the same three
// ranges, sin(theta)/lambda, Q and d, whichever quantity its limits were given in. With no pattern
// line, one default X-ray pattern is stored. Scanner errors show in FindFMT_Error_Code and end the
// reading at the pattern line at fault.
constexpr float kDefaultLambda = 1.5405f;
// Bound of a d-spacing or sin(theta)/lambda limit whose partner limit is 0: a
// range "to infinity" is stored as this finite value so that callers never
// meet an infinity.
constexpr float kUnboundedLimit = 1.0e4f;
// Q = 4 pi sin(theta)/lambda; the product is formed in double and narrowed only when stored.
constexpr double kFourPi = 4.0 * std::numbers::pi;

float half_over(float x) {
  if (!(x > 0.5f / kUnboundedLimit)) return x < -0.5f / kUnboundedLimit ? 0.5f / x : kUnboundedLimit;
  return 0.5f / x;
}

// The limits change places because sin(theta)/lambda falls as d grows: d from 1 to 5 gives 0.1 to
// 0.5.
void set_stl_q_from_d(Job_Info_Type& job, std::size_t k, float d1, float d2) {
  job.Range_D[k] = {d1, d2};
  job.Range_Stl[k] = {half_over(d2), half_over(d1)};
  job.Range_Q[k] = {static_cast<float>(kFourPi * job.Range_Stl[k][0]),
                    static_cast<float>(kFourPi * job.Range_Stl[k][1])};
}

// d from a time of flight with t = Dtt1*d + Dtt2*d^2 (the positive root).
float tof_to_d(float t, float dtt1, float dtt2) {
  // A negligible quadratic term is dropped, since the root below would divide by nearly zero.
  // Read_Tvl_Job passes a dtt1 above 1e-6, so this division is defined.
  if (std::fabs(dtt2) < 1.0e-12f) return t / dtt1;
  const double disc = static_cast<double>(dtt1) * dtt1 + 4.0 * static_cast<double>(dtt2) * t;
  if (disc < 0.0) return 0.0f;
  // With dtt1 = 1000, dtt2 = 10 and t = 2040, disc is 1081600, its root 1040 and d = 40 / 20 = 2.
  const double d = (std::sqrt(disc) - dtt1) / (2.0 * dtt2);
  return std::isfinite(d) ? static_cast<float>(d) : 0.0f;
}

// The fixed length of 120 lets callers take substrings at fixed columns without a range check;
// longer lines are cut.
std::string work_line(std::string_view line) {
  std::string l = upper_ascii(textio::trim_left(line));
  l.resize(120, ' ');
  return l;
}

// Columns are 1-based and inclusive; a line ending before column from gives an empty text.
std::string columns(std::string_view line, std::size_t from, std::size_t to) {
  if (line.size() < from) return {};
  return std::string(line.substr(from - 1, to - from + 1));
}

}  // namespace

void Read_Tvl_Job(std::span<const std::string> Lines, int N_Ini, int N_End, Job_Info_Type& Job_Info) {
  Job_Info = {};
  strings::FindFMT_Start(N_Ini);
  Job_Info.Title = " General Job: Tavelox";
  Job_Info.Num_Patt = 1;
  std::vector<int> phase_lines, cmd_lines, patt_lines;
  const int last = detail::bounded_last(Lines, N_End);
  for (int i = std::max(N_Ini, 1); i <= last; ++i) {
    const std::string l = work_line(detail::line_at(Lines, i));
    if (l.starts_with("TITLE")) {
      Job_Info.Title = columns(l, 7, 120);
    } else if (l.starts_with("NPATT")) {
      const auto v = textio::parse_int(detail::first_word(columns(l, 7, 120)));
      Job_Info.Num_Patt = v ? *v : 1;
    } else if (l.starts_with("PHASE_")) {
      phase_lines.push_back(i);
    } else if (l.starts_with("CMDL")) {
      cmd_lines.push_back(i);
    } else if (l.starts_with("PATT_")) {
      patt_lines.push_back(i);
    }
  }
  // The counts follow the lines found, with at least one pattern and one phase so that entry 0
  // exists for the defaults.
  Job_Info.Num_Patt = std::max<int>(1, static_cast<int>(patt_lines.size()));
  Job_Info.Num_Phases = std::max<int>(1, static_cast<int>(phase_lines.size()));
  Job_Info.Num_Cmd = static_cast<int>(cmd_lines.size());
  const auto np = static_cast<std::size_t>(Job_Info.Num_Patt);
  Job_Info.Pat_Type.assign(np, {});
  for (auto* v : {&Job_Info.Range_Stl, &Job_Info.Range_Q, &Job_Info.Range_D, &Job_Info.Range_2Theta,
                  &Job_Info.Range_Energy, &Job_Info.Range_TOF, &Job_Info.Lambda})
    v->assign(np, Range_Pair{0.0f, 0.0f});
  for (auto* v : {&Job_Info.Ratio, &Job_Info.Dtt1, &Job_Info.Dtt2}) v->assign(np, 0.0f);
  Job_Info.Phase_Name.assign(static_cast<std::size_t>(Job_Info.Num_Phases), {});
  if (Job_Info.Num_Cmd > 0) Job_Info.Cmd.assign(static_cast<std::size_t>(Job_Info.Num_Cmd), {});

  // Goes back to the lines as written, because work_line has upper-cased its copy and names and
  // commands must keep their case. Without PHASE_ lines the single phase takes the title.
  auto names = [&]() {
    if (phase_lines.empty()) {
      Job_Info.Phase_Name[0] = Job_Info.Title.view();
    } else {
      for (std::size_t k = 0; k < phase_lines.size(); ++k) {
        const std::string l(textio::trim_left(detail::line_at(Lines, phase_lines[k])));
        Job_Info.Phase_Name[k] = textio::trim(columns(l, 8, 120));
      }
    }
    for (std::size_t k = 0; k < cmd_lines.size(); ++k) {
      const std::string l(textio::trim_left(detail::line_at(Lines, cmd_lines[k])));
      Job_Info.Cmd[k] = textio::trim(columns(l, 8, 120));
    }
  };

  if (patt_lines.empty()) {
    Job_Info.Pat_Type[0] = "XRAY_2THE";
    Job_Info.Lambda[0] = {kDefaultLambda, kDefaultLambda};
    Job_Info.Range_2Theta[0] = {0.0f, 120.0f};
    // Half of the 120 degree limit: sin(60) / 1.5405 is about 0.562, so Q ends near 7.06 and d
    // starts near 0.889.
    const float s2 = maths::Sin_Deg_sp(60.0f) / kDefaultLambda;
    Job_Info.Range_Stl[0] = {0.0f, s2};
    Job_Info.Range_Q[0] = {0.0f, static_cast<float>(kFourPi * s2)};
    Job_Info.Range_D[0] = {half_over(s2), kUnboundedLimit};
    names();
    return;
  }
  for (std::size_t k = 0; k < patt_lines.size(); ++k) {
    const std::string l = work_line(detail::line_at(Lines, patt_lines[k]));
    std::string rest = l.substr(7);
    std::string fmt(80, ' ');
    strings::FindFMT(0, rest, "9fffff", fmt);
    // Returning here leaves this and later patterns with zero ranges and skips names(), so callers
    // should test the error code first.
    if (strings::FindFMT_Error_Code != 0) return;
    std::string kind(16, ' ');
    std::array<float, 5> p{};
    const int status = textio::read(textio::trim(fmt), rest, {&kind, &p[0], &p[1], &p[2], &p[3], &p[4]});
    if (status != 0) {
      strings::FindFMT_Error_Code = 2;
      strings::append_findfmt_message(" => Please check your input file at line: " + textio::fmt_i(patt_lines[k], 0));
      return;
    }
    // Non-finite numbers become 0 and so meet the same default rules as zeros below.
    for (float& v : p)
      if (!std::isfinite(v)) v = 0.0f;
    kind = std::string(textio::trim_left(kind));
    Job_Info.Pat_Type[k] = kind;
    // Kinds are compared on nine characters, already in upper case. One that matches no branch
    // keeps its name in Pat_Type and zero ranges.
    const std::string k9 = textio::padded(kind, 9);
    if (k9 == "XRAY_2THE" || k9 == "NEUT_2THE" || k9 == "XRAY_SXTA" || k9 == "NEUT_SXTA") {
      const float l1 = p[0] <= 1.0e-6f ? kDefaultLambda : p[0];
      float l2 = l1, ratio = 0.0f;
      if (p[1] > 1.0e-6f) {
        l2 = p[1];
        ratio = p[2];
      }
      // An empty or reversed range ends at 120 degrees instead.
      const float upper = p[3] >= p[4] ? 120.0f : p[4];
      Job_Info.Lambda[k] = {l1, l2};
      Job_Info.Ratio[k] = ratio;
      Job_Info.Range_2Theta[k] = {p[3], upper};
      const float s1 = maths::Sin_Deg_sp(p[3] / 2.0f) / l1;
      const float s2 = maths::Sin_Deg_sp(upper / 2.0f) / l2;
      Job_Info.Range_Stl[k] = {s1, s2};
      Job_Info.Range_Q[k] = {static_cast<float>(kFourPi * s1), static_cast<float>(kFourPi * s2)};
      Job_Info.Range_D[k] = {half_over(s2), half_over(s1)};
    } else if (textio::padded(kind, 9).substr(0, 9) == "NEUT_TOF ") {
      const float dtt1 = p[0] <= 1.0e-6f ? 1000.0f : p[0];
      const float dtt2 = p[1];
      // A range that does not rise ends at twice its start: 5000 and 0 give 5000 to 10000.
      const float upper = p[2] >= p[3] ? 2.0f * std::fabs(p[2]) : p[3];
      Job_Info.Dtt1[k] = dtt1;
      Job_Info.Dtt2[k] = dtt2;
      Job_Info.Range_TOF[k] = {p[2], upper};
      set_stl_q_from_d(Job_Info, k, tof_to_d(p[2], dtt1, dtt2), tof_to_d(upper, dtt1, dtt2));
    } else if (k9 == "XRAY_ENER") {
      const float c = p[0] <= 1.0e-6f ? 12.4f : p[0];
      Job_Info.Dtt1[k] = c;
      Job_Info.Dtt2[k] = 0.0f;
      Job_Info.Range_Energy[k] = {p[2], p[3]};
      // Only the derived ranges use these substitutes; Range_Energy keeps the limits as read. The
      // higher energy gives the lower d: with c = 12.4, limits of 0 and 0 give d from 6.2 to 1240.
      const float e1 = p[2] <= 1.0e-5f ? 0.01f : p[2];
      const float e2 = p[3] <= 1.0e-5f ? 2.0f : p[3];
      set_stl_q_from_d(Job_Info, k, c / e2, c / e1);
    }
  }
  names();
}

}  // namespace tavelox::structure_io
