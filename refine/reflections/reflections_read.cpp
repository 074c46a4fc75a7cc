// Phase reflection files (.hkl): a title, a header line that may carry
// "ATZ:", the propagation vectors of a phase that has them, then free-format
// records (h k l [ivk] mult and the values Irf asks for) up to the end of the
// file, one record possibly spanning lines. As list-directed input reads
// them, each record starts on a new line and what its last line holds past
// the items it needs is left (a reflection file of our own carries further
// columns: error, position, widths). Every record is read whole
// before a row is built: a token that is not a number, a record cut by the
// end of the file, an index the reflection code cannot hold or a k-vector
// number the phase does not have stops the run with the file name and line.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "crystal/reflections.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_internal.h"

namespace refine::reflections {

namespace tio = tavelox::textio;
using detail::Phase_Setup;

namespace {

// Tokens of free-format records over the lines of a unit, with the number
// of the line each token came from.
class Token_Reader {
 public:
  explicit Token_Reader(int unit) : unit_(unit) {}
  // Reads the next line whole (header lines); false at the end of the file.
  bool line(std::string& out) {
    if (tio::read_record(unit_, out) != 0) return false;
    ++line_no_;
    text_.clear();
    pos_ = 0;
    return true;
  }
  // The next token; false at the end of the file.
  bool token(std::string_view& out) {
    for (;;) {
      while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == ',' ||
                                     text_[pos_] == '\r'))
        ++pos_;
      if (pos_ < text_.size()) break;
      if (tio::read_record(unit_, text_) != 0) return false;
      ++line_no_;
      pos_ = 0;
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '\t' && text_[pos_] != ',' &&
           text_[pos_] != '\r')
      ++pos_;
    out = std::string_view(text_).substr(start, pos_ - start);
    return true;
  }
  // Leaves the rest of the current line: the next token starts a new one.
  void next_record() noexcept { pos_ = text_.size(); }
  int line_number() const noexcept { return line_no_; }

 private:
  int unit_;
  int line_no_ = 0;
  std::string text_;
  std::size_t pos_ = 0;
};

void too_many(int capacity, int n) {
  detail::listing(tio::fmt_i(capacity, 8) + "  Too many reflections");
  job::Write_Screen_Line_Value(" Too many reflections", capacity, 0.0f, 1);
  job::Write_Screen_Line_Value(" For pattern number: ", n, 0.0f, 1);
  job::Stop_Warning_Message(" Too many reflections ", 1);
}

}  // namespace

void Read_Phase_Reflections(int n, int capacity, int p) {
  job::Job_Data& j = job::Job();
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases || !j.Arrays.IREFS.allocated()) return;
  capacity = std::min(capacity, j.Sizes.MaxREFLX);
  job::Phase_Control& ph = job::Phase(p);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(p, n);
  if (!detail::pattern_unit_has_intensity_factor(n)) return;
  const job::Pattern_Control& pc = job::Pattern(n);
  Phase_Setup ps;
  ps.n = n;
  ps.p = p;
  detail::fixed_items(ps);
  detail::reader_limits(ps);
  detail::narrow_window_by_dlim(ps, true);
  const auto& group = codes::Phase_Areas(p).Space_Group;
  const auto& cell = codes::Phase_Areas(p).Cell;
  detail::listing(" => Given Laue symmetry " + std::string(group.Laue_Class.view()) + " Indices are read from file");
  std::string name;
  if (!pp.File_HKL.blank()) {
    name = std::string(pp.File_HKL.trimmed());
    if (tio::open_unit(kHklUnit, name, tio::OpenMode::Read) != 0) {
      job::Stop_Warning_Message(" => Error opening the file " + name, 1);
      return;
    }
    detail::listing(" => Reflections file name: " + name);
  } else {
    // A stale error of an earlier file must not be taken for this one's.
    job::Clear_Run_Error();
    job::Open_Run_File(6, n, p);
    if (j.Front_End.Run_Error_Flag || !tio::unit_is_open(kHklUnit)) {
      job::Stop_Warning_Message(j.Front_End.Run_Error_Text.trimmed(), 1);
      return;
    }
    name = tio::unit_name(kHklUnit);
  }
  Token_Reader in(kHklUnit);
  auto fail = [&](std::string_view why, int line) {
    tio::close_unit(kHklUnit);
    job::Stop_Warning_Message(" => Error reading the reflection file " + name + " at line " + std::to_string(line) +
                                  ": " + std::string(why),
                              1);
  };
  // Header.
  std::string title, header;
  if (!in.line(title) || !in.line(header)) return fail("the header lines are missing", in.line_number() + 1);
  if (!header.empty() && header[0] == '!' && !in.line(header))
    return fail("the header lines are missing", in.line_number() + 1);
  if (const std::size_t k = header.find("ATZ:"); k != std::string::npos) {
    const std::string_view rest = std::string_view(header).substr(k + 4, k + 4 < 132 ? 132 - (k + 4) : 0);
    float atz = 0.0f;
    if (tio::read_list(rest, {&atz}) == 0) ph.ATZ = atz;
  }
  const int nvk = std::min(ph.Nvk, codes::kMaxVectors);
  const int jbt = std::abs(ph.Jbt);
  const bool magnetic_skip = pp.Irf == 1 && (jbt == 1 || jbt == 10);
  std::string line;
  if (nvk > 0) {
    if (!in.line(line)) return fail("the number of propagation vectors is missing", in.line_number() + 1);
    const std::optional<int> count =
        line.size() > 31 ? tio::parse_int(tio::trim(std::string_view(line).substr(31, 3))) : std::nullopt;
    if (!count) return fail("columns 32-34 do not hold the number of propagation vectors", in.line_number());
    if (*count != nvk) {
      tio::close_unit(kHklUnit);
      job::Write_Screen_Line(" => Header: " + std::string(tio::trim_right(line)));
      job::Stop_Warning_Message(" Wrong number of k-vectors!! ", 1);
      return;
    }
    if (magnetic_skip && !in.line(line)) return fail("a header line is missing", in.line_number() + 1);
    for (int m = 1; m <= nvk; ++m) {
      std::string_view t;
      std::array<float, 4> v{};
      in.next_record();
      for (int c = 0; c < 4; ++c) {
        if (!in.token(t)) return fail("a propagation vector is cut by the end of the file", in.line_number());
        const std::optional<float> x = c == 0 ? std::optional<float>(tio::parse_int(t).has_value()
                                                                          ? static_cast<float>(*tio::parse_int(t))
                                                                          : std::optional<float>())
                                              : tio::parse_float(t);
        if (!x) return fail("\"" + std::string(t) + "\" is not a number of a propagation vector", in.line_number());
        v[static_cast<std::size_t>(c)] = *x;
      }
      bool differs = false;
      for (int c = 0; c < 3; ++c)
        differs |= std::fabs(v[static_cast<std::size_t>(c + 1)] - codes::Vector(p, m).K[static_cast<std::size_t>(c)].Value) >=
                   1.0e-4f;
      if (differs)
        job::Write_Screen_Line_Value(" Warning! difference between read and supplied K-vectors:",
                                     static_cast<int>(v[0]), 0.0f, 1);
    }
  }
  // The line after the vectors (or the header) of a magnetic phase read with Irf 1.
  if (magnetic_skip) (void)in.line(line);
  const int waves = ps.waves;
  const int o = ps.offset;
  int count = 0;
  const int n_ints = nvk > 0 ? 5 : 4;  // h k l [ivk] mult
  const int n_reals = pp.Irf == 2 ? 1 : pp.Irf == 3 ? 2 : (pp.Irf == 1 && ph.Sol == 1) ? 1 : 0;
  const float scale = j.Phase_Parameters.slot(p, n, job::phase_slot::kScale).Value;
  for (;;) {
    std::array<int, 5> iv{};
    std::array<float, 2> rv{};
    std::string_view t;
    in.next_record();
    if (!in.token(t)) break;  // the end of the file between records
    const int first_line = in.line_number();
    for (int c = 0; c < n_ints + n_reals; ++c) {
      if (c > 0 && !in.token(t))
        return fail("the record that starts on line " + std::to_string(first_line) + " is cut by the end of the file",
                    in.line_number());
      if (c < n_ints) {
        const std::optional<int> x = tio::parse_int(t);
        if (!x) return fail("\"" + std::string(t) + "\" is not an integer", in.line_number());
        iv[static_cast<std::size_t>(c)] = *x;
      } else {
        const std::optional<float> x = tio::parse_float(t);
        if (!x || !std::isfinite(*x)) return fail("\"" + std::string(t) + "\" is not a number", in.line_number());
        rv[static_cast<std::size_t>(c - n_ints)] = *x;
      }
    }
    const std::array<int, 3> H{iv[0], iv[1], iv[2]};
    const int ivk = nvk > 0 ? iv[3] : 0;
    const int mult = iv[static_cast<std::size_t>(n_ints - 1)];
    if (std::abs(H[0]) > 127 || std::abs(H[1]) > 127 || std::abs(H[2]) > 127)
      return fail("an index beyond +-127", in.line_number());
    if (ivk < 0 || ivk > nvk) return fail("k-vector number " + std::to_string(ivk) + " is not one of the phase's", in.line_number());
    if (mult < 1) return fail("multiplicity " + std::to_string(mult) + " is below 1", in.line_number());
    std::array<float, 3> S{static_cast<float>(H[0]), static_cast<float>(H[1]), static_cast<float>(H[2])};
    if (ivk > 0)
      for (int c = 0; c < 3; ++c) S[static_cast<std::size_t>(c)] += codes::Vector(p, ivk).K[static_cast<std::size_t>(c)].Value;
    const float s = tavelox::reflections::SinTheta_Over_Lambda_R(S, cell);
    if (!(s > 0.0f) || s > ps.s_max) continue;
    if (o + count >= capacity - 1) {
      tio::close_unit(kHklUnit);
      too_many(capacity, n);
      return;
    }
    for (int w = 1; w <= waves; ++w) {
      const int row = o + count + 1;
      const detail::Row_Position pos = detail::row_position(ps, S, s, w, row);
      if (!pos.ok || pos.place < ps.x_lo || pos.place > ps.x_hi) continue;
      ++count;
      Current_Reflection() = {S, H, ivk};
      const std::size_t ri = Row_Index(row, n);
      auto& a = j.Arrays;
      const float L = detail::setup_row(ps, row, pos, S, s, H, ivk, mult, w, 1.0f);
      a.CORR(ri) = 1.0f;
      if (jbt == 2 || jbt == 3) detail::setup_correction(ps, row, S, s, pos, w);
      const float R = w == 2 ? pc.Ratio[1] : 1.0f;
      const float m = static_cast<float>(mult);
      auto safe = [](float num, float den) { return den != 0.0f && std::isfinite(num / den) ? num / den : 0.0f; };
      a.FF(ri) = 0.0f;
      if (pp.Irf == 2) {
        const float F = rv[0];
        if (ph.Jbt == -3 || ph.Jbt == -2) a.FF(ri) = F * F;
        else if (ph.Jbt == 3) a.FF(ri) = safe(F * R, m * L * a.CORR(ri));
        else if (ph.Jbt == 2) a.FF(ri) = safe(F * R, m * L * scale * a.CORR(ri));
        else REFS(row, 3, n) = L * F;
      } else if (pp.Irf == 1 && jbt == 2) {
        a.FF(ri) = detail::start_intensity(ps, row, pos, L, mult, w, true);
      }
      if (pp.Irf == 3) {
        a.ASFA(ri) = rv[0];
        a.BSFA(ri) = rv[1];
      }
      if (pp.Irf == 1 && ph.Sol == 1) a.FHASEN(ri) = rv[0];
    }
  }
  Nrefl(p, n) = count;
  detail::listing(" => The Number of Reflections read for phase " + tio::fmt_i(p, 3) + " and pattern# " +
                  tio::fmt_i(n, 3) + " is: " + tio::fmt_i(count, 6));
  tio::close_unit(kHklUnit);
  Sort_Pattern_Reflections(n, capacity, p);
}

}  // namespace refine::reflections
