// The reflection files of the ten kinds into the observation table, with the
// index corrections, two-theta from the cell and the floors; then the sort.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "reduction/reduce/reduce.h"

namespace reduction::reduce {

namespace {

namespace tx = tavelox::textio;

struct Raw_Line {
  int Numor = 0;
  Vec3<float> H{};
  Vec3<int> Hi{};
  float I = 0, S = 0, Tth = 0;
  std::array<float, 3> A{};
  int Code = 0;
  int Kidx = 0;
  std::array<float, 5> X{};
};

bool integer_indices_kind(int kind) { return kind == 0 || kind == 3 || kind == 4; }

Vec3<float> times(const Mat3<float>& t, const Vec3<float>& h) {
  Vec3<float> r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = t[i][0] * h[0] + t[i][1] * h[1] + t[i][2] * h[2];
  return r;
}

Vec3<float> nearest(const Vec3<float>& h) {
  return {std::round(h[0]), std::round(h[1]), std::round(h[2])};
}

bool integral(const Vec3<float>& h) { return tavelox::maths::Is_Integer_Vec(h); }

// The format of a kind-5 file from its first line.
std::string kind5_format(std::string_view first, std::vector<std::string>& notes) {
  if (first.size() >= 10 && first[9] == '.') return "(i6,3f6.2,f8.0,f4.0,4f8.2)";
  const std::size_t p = first.find('.');
  const std::size_t q = p == std::string_view::npos ? p : first.find('.', p + 1);
  if (q == std::string_view::npos) return "(i6,3f6.2,f8.0,f4.0,4f8.2)";
  const long w = static_cast<long>(q - p);
  const long d = 6 + w - static_cast<long>(p + 1);
  if (w <= 0 || w > 99 || d < 0 || d > 9) return "(i6,3f6.2,f8.0,f4.0,4f8.2)";
  std::string f = "(i6,3f" + std::to_string(w) + "." + std::to_string(d) + ",2f10.2,4f8.2)";
  notes.push_back("=> Will use format " + f);
  return f;
}

}  // namespace

bool Read_Reflections(std::span<const std::string> lines, std::string_view name, const Reduction_Settings& s,
                      Observation_Table& table) {
  Clear_Error_Reduce();
  table = Observation_Table{};
  const int kind = s.Hkl_Type;
  const bool needs_cell = kind == 0 || kind == 1 || kind == 2 || kind == 7 || kind == 8;
  const bool needs_wave = kind == 0 || kind == 1 || kind == 2 || kind == 8;
  if (needs_cell && !s.Cell_Given) {
    Set_Error_Reduce(" => UNIT CELL not GIVEN! Modify your input file.");
    return false;
  }
  if (needs_wave && !s.Lambda_Given) {
    Set_Error_Reduce(" => WAVELENGTH not GIVEN! Modify your input file.");
    return false;
  }
  if (kind < 0 || kind > 9) return true;
  std::string fmt_text;
  std::size_t first = 0;
  std::size_t fmt_line = 2;  // line of the file that holds a format of its own (kinds 3 and 7)
  bool lambda_bad = false;   // kind 3: the wavelength of line 3 unreadable
  switch (kind) {
    case 0: fmt_text = "(3i4,2f8.2)"; break;
    case 2: fmt_text = "(i6,3f7.3,2f10.2,3f8.2)"; break;
    case 4: fmt_text = "(i6,3i4,2f10.2,4f8.2)"; break;
    case 6: fmt_text = "(i4,3f6.2,2f10.2,4f8.2)"; break;
    case 8: fmt_text = "(i8,6f8.3,2f10.2)"; break;
    case 9: fmt_text = "(i6,3f10.4,2f10.2,4f8.2)"; break;
    case 5: fmt_text = kind5_format(lines.empty() ? std::string_view() : lines[0], table.Notes); break;
    case 3:
      if (lines.size() < 3) {
        Set_Error_Reduce(" => End of file in the header of " + std::string(name));
        return false;
      }
      fmt_text = lines[1].substr(0, std::min<std::size_t>(lines[1].size(), kMaxLineLength));
      while (!fmt_text.empty() && (fmt_text.back() == ' ' || fmt_text.back() == '\r')) fmt_text.pop_back();
      // Told after a bad format of line 2, so that faults come in line order.
      lambda_bad = tx::read_list(lines[2], {&table.File_Lambda}) != 0;
      table.File_Lambda_Given = !lambda_bad;
      first = 3;
      break;
    case 7: {
      // The header up to the format line and the wavelength line go to the .int file.
      std::size_t n = 0;
      while (n < lines.size() && (lines[n].empty() || lines[n][0] != '(')) table.Int_Header.push_back(lines[n++]);
      if (n >= lines.size()) {
        Set_Error_Reduce(" => No format line in " + std::string(name));
        return false;
      }
      table.Int_Header.push_back(lines[n]);
      fmt_text = lines[n].substr(0, std::min<std::size_t>(lines[n].find_last_not_of(" \r") + 1, 50));
      fmt_line = n + 1;
      first = n + 1;
      if (first < lines.size()) table.Int_Header.push_back(lines[first++]);
      table.K_Block_At = table.Int_Header.size();
      if (s.K_Given && first < lines.size()) {
        int nk = 0;
        table.Int_Header.push_back(lines[first]);
        if (tx::read_list(lines[first], {&nk}) != 0 || nk < 0 || static_cast<std::size_t>(nk) > kMaxFileKVectors) {
          Set_Error_Reduce(" => Wrong number of propagation vectors (file " + std::string(name) + ", line " +
                           std::to_string(first + 1) + ")");
          return false;
        }
        ++first;
        for (int j = 0; j < nk && first < lines.size(); ++j, ++first) {
          table.Int_Header.push_back(lines[first]);
          int num = 0;
          Vec3<float> kv{};
          if (tx::read_list(lines[first], {&num, &kv[0], &kv[1], &kv[2]}) != 0) kv = {};
          table.K_Vectors.push_back(kv);
        }
      }
      table.K_Block_Lines = table.Int_Header.size() - table.K_Block_At;
      break;
    }
    default: break;
  }
  tx::Format fmt;
  if (kind != 1) {
    fmt = tx::Format::parse(fmt_text);
    if (!fmt.ok()) {
      Set_Error_Reduce(" => Wrong format \"" + fmt_text + "\" (file " + std::string(name) + ", line " +
                       std::to_string(fmt_line) + "): " + fmt.error());
      return false;
    }
  }
  // The angles of a kind-3 file were measured with its own wavelength, which
  // the .int file carries on: without it the run has none to give.
  if (lambda_bad) {
    Set_Error_Reduce(" => Error reading the wavelength (file " + std::string(name) + ", line 3)");
    return false;
  }
  table.Data_Format = fmt_text;
  // The wavelength of a kind-3 file replaces the run's: its angles were measured with it.
  const float lambda = kind == 3 && table.File_Lambda_Given ? table.File_Lambda : s.Lambda;
  const bool tth_from_cell = needs_wave || (s.Cell_Given && s.Lambda_Given);
  for (std::size_t n = first; n < lines.size(); ++n) {
    std::string line = lines[n];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const int line_no = static_cast<int>(n + 1);
    if (line.find_first_not_of(" \t") == std::string::npos) {
      // A fixed-format record read from a blank line holds zeros: zero indices
      // end the data of kinds 0 and 7, numor 0 that of kind 4. For the other
      // kinds such a line is no reflection and no end; free format (kind 1)
      // passes over blank lines anyway.
      if (kind == 0 || kind == 4 || kind == 7) break;
      continue;
    }
    Raw_Line r;
    int st = 0;
    float gam = 0, nu = 0, om = 0;
    switch (kind) {
      case 0:
      case 3:
      case 4: {
        if (kind == 0)
          st = tx::read(fmt, line, {&r.Hi[0], &r.Hi[1], &r.Hi[2], &r.I, &r.S});
        else if (kind == 3)
          st = tx::read(fmt, line, {&r.Hi[0], &r.Hi[1], &r.Hi[2], &r.I, &r.S, &r.Code, &r.Tth, &r.A[0], &r.A[1], &r.A[2]});
        else
          st = tx::read(fmt, line,
                        {&r.Numor, &r.Hi[0], &r.Hi[1], &r.Hi[2], &r.I, &r.S, &r.Tth, &r.A[0], &r.A[1], &r.A[2]});
        r.H = {static_cast<float>(r.Hi[0]), static_cast<float>(r.Hi[1]), static_cast<float>(r.Hi[2])};
        break;
      }
      case 1: {
        std::vector<std::string> rec{line};
        st = tx::read_list(line, {&r.H[0], &r.H[1], &r.H[2], &r.I, &r.S});
        // A reflection may go on over the next lines.
        while (st == tx::kIostatEnd && n + 1 < lines.size() && line.find_first_not_of(" \t\r") != std::string::npos) {
          ++n;
          line += " " + lines[n];
          st = tx::read_list(line, {&r.H[0], &r.H[1], &r.H[2], &r.I, &r.S});
        }
        break;
      }
      case 2:
        st = tx::read(fmt, line, {&r.Numor, &r.H[0], &r.H[1], &r.H[2], &r.I, &r.S, &r.A[0], &r.A[1], &r.A[2]});
        if (st == 0 && n + 1 < lines.size()) ++n;  // the second line of the reflection
        break;
      case 7: {
        if (!line.empty() && (line[0] == '#' || line[0] == '!')) {
          table.Int_Header.push_back(line);
          continue;
        }
        std::vector<tx::InItem> items{&r.Hi[0], &r.Hi[1], &r.Hi[2]};
        if (s.K_Given) items.emplace_back(&r.Kidx);
        items.insert(items.end(), {&r.I, &r.S});
        const std::size_t code_at = items.size();
        items.emplace_back(&r.X[0]);
        for (std::size_t j = 1; j < 5; ++j) items.emplace_back(&r.X[j]);
        st = tx::read(fmt, line, items);
        if (st != 0) {
          // The code column may be written as an integer.
          items[code_at] = &r.Code;
          st = tx::read(fmt, line, items);
          if (st == 0) {
            table.Code_Is_Integer = true;
            r.X[0] = static_cast<float>(r.Code);
          }
        }
        r.H = {static_cast<float>(r.Hi[0]), static_cast<float>(r.Hi[1]), static_cast<float>(r.Hi[2])};
        break;
      }
      case 8:
        st = tx::read(fmt, line, {&r.Numor, &r.H[0], &r.H[1], &r.H[2], &om, &gam, &nu, &r.I, &r.S});
        r.A = {om, nu, gam};
        break;
      default:
        st = tx::read(fmt, line,
                      {&r.Numor, &r.H[0], &r.H[1], &r.H[2], &r.I, &r.S, &r.Tth, &r.A[0], &r.A[1], &r.A[2]});
        break;
    }
    if (st != 0) {
      // Ending the data here would drop the rest of the file unseen.
      Set_Error_Reduce(" => Unreadable reflection line (file " + std::string(name) + ", line " +
                       std::to_string(line_no) + ")");
      return false;
    }
    table.Last_Line = line;
    if (kind == 7 && r.Hi[0] == 0 && r.Hi[1] == 0 && r.Hi[2] == 0 && r.Kidx == 0) break;
    if ((kind == 0) && r.Hi[0] == 0 && r.Hi[1] == 0 && r.Hi[2] == 0) break;
    if (kind == 4 && r.Numor == 0) break;
    // Indices.
    Vec3<float> h = r.H;
    if (kind == 7) {
      if (s.K_Given && r.Kidx > 0) {
        if (static_cast<std::size_t>(r.Kidx) > table.K_Vectors.size()) {
          Set_Error_Reduce(" => Propagation vector " + std::to_string(r.Kidx) + " not in the header (file " +
                           std::string(name) + ", line " + std::to_string(line_no) + ")");
          return false;
        }
        const Vec3<float>& kv = table.K_Vectors[static_cast<std::size_t>(r.Kidx - 1)];
        h = {h[0] + kv[0], h[1] + kv[1], h[2] + kv[2]};
        table.Real_Indices = true;
      }
      if (s.T_Given) h = times(s.T, h);
    } else if (integer_indices_kind(kind)) {
      if (s.T_Given) h = times(s.T, h);
    } else if (integral(h)) {
      h = s.T_Given ? times(s.T, h) : nearest(h);
    } else if (s.K_Given && kind != 8) {
      // The k vector is transformed as well, so a satellite must be too.
      if (s.T_Given) h = times(s.T, h);
      table.Real_Indices = true;
    } else if (!s.T_Given) {
      table.Notes.push_back(" => Removed reflection (non-integer): " + tx::write("(3f8.3)", {h[0], h[1], h[2]}));
      continue;
    } else {
      h = times(s.T, h);
    }
    // Indices the transformation leaves off the integers name no reflection of
    // the new cell: rounded, they would be written as another reflection's
    // second measurement. Only satellites of a k vector keep real indices.
    if (s.T_Given && !integral(h)) {
      if (!s.K_Given || kind == 8) {
        table.Notes.push_back(" => Removed reflection (non-integer): " + tx::write("(3f8.3)", {h[0], h[1], h[2]}));
        continue;
      }
      table.Real_Indices = true;
    }
    Observation o;
    o.Numor = r.Numor;
    o.H = h;
    o.Intensity = r.I;
    o.Sigma = r.S;
    o.Angles = r.A;
    o.Two_Theta = r.Tth;
    o.Line = line_no;
    o.Extra = r.X;
    o.K_Index = r.Kidx;
    if (kind == 7) {
      o.Two_Theta = tavelox::reflections::SinTheta_Over_Lambda_R(h, s.Cell);
    } else if (tth_from_cell) {
      const float sl = tavelox::reflections::SinTheta_Over_Lambda_R(h, s.Cell);
      const double arg = static_cast<double>(lambda) * static_cast<double>(sl);
      o.Two_Theta = arg > 1.0 ? 180.0f : static_cast<float>(2.0 * std::asin(arg) * 180.0 / 3.14159265358979323846);
    }
    if (kind == 0 || kind == 1 || kind == 7) {
      o.Intensity = std::max(o.Intensity, 0.0001f);
      if (o.Sigma < 0.00001f) o.Sigma = std::sqrt(o.Intensity);
    } else {
      if (o.Intensity <= 0.0f) o.Intensity = 0.001f;
      if (o.Sigma <= 0.0f) o.Sigma = 0.004f;
    }
    if (table.Obs.size() >= kMaxObservations) {
      Set_Error_Reduce(" => More than " + std::to_string(kMaxObservations) + " reflections in " + std::string(name) +
                       " (line " + std::to_string(line_no) + ")");
      return false;
    }
    table.Obs.push_back(o);
  }
  return true;
}

void Sort_And_Scale(Observation_Table& table, float scale) {
  std::stable_sort(table.Obs.begin(), table.Obs.end(),
                   [](const Observation& a, const Observation& b) { return a.Two_Theta < b.Two_Theta; });
  for (Observation& o : table.Obs) {
    o.Intensity *= scale;
    o.Sigma *= scale;
  }
}

}  // namespace reduction::reduce
