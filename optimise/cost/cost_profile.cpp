// Profile intensities (.spr), the relative and weighted profile agreement,
// and the tab-separated profile file CODE.prf.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "optimise/cost/cost.h"
#include "optimise/cost/cost_internal.h"
#include "optimise/refcodes/refcodes.h"
#include "platform/os/os_files.h"

namespace tavelox::cost {

namespace {

void profile_error(const std::string& text, const std::string& name, std::size_t line) {
  Observation_Data.Obs_Error = true;
  Observation_Data.Obs_Error_Text = text + name + (line > 0 ? ", line " + std::to_string(line) : std::string());
}

// One field of 12 columns of a contribution line: blank is 0; without a
// decimal point the digits carry four implied decimals.
bool contribution_field(std::string_view field, float& value) {
  const std::size_t b = field.find_first_not_of(' ');
  if (b == std::string_view::npos) {
    value = 0.0f;
    return true;
  }
  const std::size_t e = field.find_last_not_of(' ');
  const std::string text(field.substr(b, e - b + 1));
  // A blank inside the field means that the columns are out of step, so it is refused instead of
  // being read up to the blank.
  if (text.find_first_of(" ") != std::string::npos) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The whole field has to be a number: trailing characters, infinity and NaN are refused.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  const bool point = text.find('.') != std::string::npos;
  const bool exponent = text.find_first_of("eEdD") != std::string::npos;
  // The digits 12500 give 1.25, while 1.25 and 2E3 are taken as written.
  value = static_cast<float>(point || exponent ? v : v / 1.0e4);
  return true;
}

}  // namespace

// Takes the counts from the second line, passes over two caption lines, and then reads for each
// point one line of values followed by its contribution lines. Errors found in the header leave
// Profile_Data as it was; later ones leave it partly filled, so Obs_Error must be checked.
void Read_Profile_Intensities(std::string_view file_name) {
  auto& pd = Profile_Data;
  auto& od = Observation_Data;
  od.Obs_Error = false;
  od.Obs_Error_Text.clear();
  std::string name = detail::trimmed_name(file_name);
  if (!strings::Has_Extension(name)) name += ".spr";
  std::vector<std::string> lines;
  if (!detail::read_text_lines(name, lines)) {
    profile_error(" Error reading the profile intensity file: ", name, 0);
    return;
  }
  int npts = 0, nref = 0;
  if (lines.size() < 2 || textio::read_list(lines[1], {&npts, &nref}) != 0 || npts < 0 || nref < 0) {
    profile_error(" Unreadable header of the profile intensity file: ", name, 2);
    return;
  }
  if (lines.size() < 4) {
    profile_error(" Missing caption lines of the profile intensity file: ", name, lines.size() + 1);
    return;
  }
  // A count beyond what the file can hold is a corrupt header, not a request
  // for storage.
  if (static_cast<std::size_t>(npts) > lines.size()) {
    profile_error(" More points announced than lines in the profile intensity file: ", name, 2);
    return;
  }
  // Zero means that no limit has been set, and the whole list is then used. A limit from the
  // resolution cut is kept and ends the reading early.
  if (pd.Max_Profile_Reflection == 0) pd.Max_Profile_Reflection = nref;
  pd.Num_Profile_Reflections = nref;
  pd.Num_Profile_Points = npts;
  pd.Profile_Points.assign(static_cast<std::size_t>(npts), Profile_Point_Type{});
  pd.Sum_Profile_Observed = 0.0f;
  double var_sum = 0.0, obs_sum = 0.0;
  std::size_t next = 4;
  for (int i = 0; i < npts; ++i) {
    auto& p = pd.Profile_Points[static_cast<std::size_t>(i)];
    int n = 0, ii = 0;
    if (next >= lines.size() ||
        textio::read_list(lines[next], {&n, &ii, &p.First_Ref, &p.Last_Ref, &p.Yobs, &p.Variance, &p.Ycalc,
                                        &p.Background, &p.X}) != 0 ||
        !std::isfinite(p.Yobs) || !std::isfinite(p.Variance)) {
      profile_error(" Unreadable point line of the profile intensity file: ", name, next + 1);
      pd.Num_Profile_Points = i;
      pd.Profile_Points.resize(static_cast<std::size_t>(i));
      return;
    }
    ++next;
    var_sum += p.Variance;
    // First and last are both included: 3 to 5 makes three contributions, and a last one below the
    // first makes none.
    p.Num_Contrib = std::max(0, p.Last_Ref - p.First_Ref + 1);
    // Checked before the storage is requested, so that a damaged range cannot ask for more
    // contributions than there are reflections.
    if (p.Num_Contrib > 0 && (p.First_Ref < 1 || p.Num_Contrib > nref)) {
      // The index has already moved on, so next is here the 1-based number of the point line just
      // read.
      profile_error(" Reflection range outside the list in the profile intensity file: ", name, next);
      pd.Num_Profile_Points = i;
      pd.Profile_Points.resize(static_cast<std::size_t>(i));
      return;
    }
    p.Contrib.assign(static_cast<std::size_t>(p.Num_Contrib), 0.0f);
    // The profile ends before the first point that needs a reflection beyond the limit; this point
    // and the ones after it are dropped.
    if (p.Last_Ref > pd.Max_Profile_Reflection) {
      pd.Num_Profile_Points = i;
      pd.Profile_Points.resize(static_cast<std::size_t>(i));
      break;
    }
    obs_sum += p.Yobs;
    // Eight contributions stand on a line: ten take two lines, the second with two fields.
    for (int j = 0; j < p.Num_Contrib; j += 8) {
      if (next >= lines.size()) {
        profile_error(" Missing contribution line of the profile intensity file: ", name, next + 1);
        return;
      }
      const std::string& l = lines[next];
      for (int k = 0; k < 8 && j + k < p.Num_Contrib; ++k) {
        // The fields start after 24 leading columns and are 12 wide. A line that ends early gives
        // empty fields, which count as 0.
        const std::size_t c = 24 + 12 * static_cast<std::size_t>(k);
        const std::string_view field = c < l.size() ? std::string_view(l).substr(c, 12) : std::string_view();
        if (!contribution_field(field, p.Contrib[static_cast<std::size_t>(j + k)])) {
          profile_error(" Unreadable contribution of the profile intensity file: ", name, next + 1);
          return;
        }
      }
      ++next;
    }
  }
  pd.Sum_Profile_Observed = static_cast<float>(obs_sum);
  pd.Mean_Profile_Variance = npts > 0 ? static_cast<float>(var_sum / npts) : 0.0f;
}

// Needs two passes, because the scale depends on the total of the calculated profile. Observed 30
// and 10 against unscaled 10 and 10 give scale 40 / 20 = 2, differences of 10 and 10, and a
// relative term of 100 * 20 / 40 = 50.
void Profile_Cost(const reflections::Reflection_List_Type& reflex, float& term) {
  auto& pd = Profile_Data;
  const int np = std::min(pd.Num_Profile_Points, static_cast<int>(pd.Profile_Points.size()));
  const int nref = std::min(reflex.NRef, static_cast<int>(reflex.Ref.size()));
  double b = 0.0;
  for (int i = 0; i < np; ++i) {
    auto& p = pd.Profile_Points[static_cast<std::size_t>(i)];
    double y = 0.0;
    for (int j = 0; j < p.Num_Contrib; ++j) {
      const int r = p.First_Ref + j;
      // Reflections removed by the resolution cut, or not in the list, add nothing to the point.
      if (r < 1 || r > nref) continue;
      const double f = reflex.Ref[static_cast<std::size_t>(r - 1)].Fc;
      // Each contribution is the weight of one reflection at this point and multiplies the squared
      // structure factor.
      y += static_cast<double>(p.Contrib[static_cast<std::size_t>(j)]) * f * f;
    }
    p.Ycalc = static_cast<float>(y);  // unscaled for now
    b += y;
  }
  // All contributing structure factors zero: no scale can be found; the
  // calculated profile stays zero (scale 1) instead of a division by zero.
  const double scale = b > 1.0e-30 ? pd.Sum_Profile_Observed / b : 1.0;
  Scale_Factor = static_cast<float>(scale);
  double sum = 0.0;
  for (int i = 0; i < np; ++i) {
    auto& p = pd.Profile_Points[static_cast<std::size_t>(i)];
    const double yc = scale * p.Ycalc;
    // Stored scaled, as Write_Profile_File compares it directly with Yobs.
    p.Ycalc = static_cast<float>(yc);
    const double d = static_cast<double>(p.Yobs) - yc;
    if (pd.Profile_Weighting) {
      double v = p.Variance;
      if (pd.Variance_Mode == 1) {
        v = pd.Mean_Profile_Variance;
      } else if (pd.Variance_Mode == 2) {
        // Mode 2 widens the variance with the intensity, using a mean that leans towards the
        // calculated value. Yobs 30, calculated 15 and variance 4 give m = 20 and v = 16 + 4 = 20.
        // Mode 1 uses one mean variance for the whole profile, and other modes the point's own.
        const double m = (p.Yobs + 2.0 * yc) / 3.0;
        v = 0.04 * m * m + p.Variance;
      }
      if (v > 0.0) sum += d * d / v;  // a point without variance carries no weight
    } else {
      sum += std::fabs(d);
    }
  }
  if (pd.Profile_Weighting) {
    // The weighted sum is divided by points minus refinable parameters. With no degrees of freedom
    // left the term is 0.
    const int dof = np - refcodes::Refinable_Count;
    term = dof > 0 ? static_cast<float>(sum / dof) : 0.0f;
  } else {
    term = pd.Sum_Profile_Observed != 0.0f ? static_cast<float>(100.0 * sum / pd.Sum_Profile_Observed) : 0.0f;
  }
}

// Writes the state left by the last Profile_Cost, so that has to run first for Ycalc to be
// current. The text is built in memory and written by one call, whose result is returned.
bool Write_Profile_File(std::string_view code, const reflections::Reflection_List_Type& reflex,
                        std::span<const float> two_theta, float wavelength) {
  const auto& pd = Profile_Data;
  const std::string name = detail::trimmed_name(code) + ".prf";
  const int np = std::min(pd.Num_Profile_Points, static_cast<int>(pd.Profile_Points.size()));
  float big = 0.0f, small = 0.0f;
  for (int i = 0; i < np; ++i) {
    const auto& p = pd.Profile_Points[static_cast<std::size_t>(i)];
    big = std::max({big, p.Yobs, p.Ycalc});
    // Starts from the first point, since starting from 0 would hide a minimum above zero.
    small = i == 0 ? p.Yobs : std::min(small, p.Yobs);
  }
  float s = 1.0f;
  while (s * big >= 1.0e6f) s /= 10.0f;
  const float g = s * big;
  // Fewer decimals for larger maxima keep the numbers within their 8 columns. A maximum of 850
  // gets three decimals; 2500000 is first scaled by 0.1 to 250000 and gets none.
  const int dec = g < 100.0f ? 4 : g < 1000.0f ? 3 : g < 10000.0f ? 2 : g < 100000.0f ? 1 : 0;
  std::ostringstream out;
  out << " Observed and calculated profiles at the end of Therm\n";
  std::string l;
  textio::put_i(l, 1, 3);
  textio::put_i(l, np, 7);
  for (float v : {wavelength, wavelength, 0.0f, 0.0f, 0.0f}) textio::put_f(l, v, 12, 5);
  textio::put_i(l, 0, 5);
  out << l << '\n';
  l.clear();
  textio::put_i(l, reflex.NRef, 6);
  textio::put_i(l, 0, 6);
  textio::put_i(l, 0, 6);
  out << l << '\n';
  out << " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  for (int i = 0; i < np; ++i) {
    const auto& p = pd.Profile_Points[static_cast<std::size_t>(i)];
    l.clear();
    textio::put_f(l, p.X, 12, 4);
    // The difference curve is moved down by a quarter of the maximum so that it is drawn below the
    // profile. With a maximum of 400, a perfect fit lies at -100.
    for (float v : {s * p.Yobs, s * p.Ycalc, s * (p.Yobs - p.Ycalc) - g / 4.0f, -s * small / 4.0f}) {
      l += '\t';
      textio::put_f(l, v, 8, dec);
    }
    out << l << '\n';
  }
  // Four blank columns take the place of the intensities, and the fifth tab leads to the
  // reflection position, so these rows keep the columns of the caption.
  const std::string gap = "\t        \t        \t        \t        \t";
  for (int i = 0; i < reflex.NRef && i < static_cast<int>(reflex.Ref.size()); ++i) {
    const auto& r = reflex.Ref[static_cast<std::size_t>(i)];
    l.clear();
    // A reflection without an entry in two_theta is written at angle 0, so a short or empty span
    // is allowed.
    textio::put_f(l, static_cast<std::size_t>(i) < two_theta.size() ? two_theta[static_cast<std::size_t>(i)] : 0.0f, 12,
                  4);
    l += gap;
    textio::put_i(l, 0, 8);
    l += "\t(";
    for (int k = 0; k < 3; ++k) textio::put_i(l, r.H[static_cast<std::size_t>(k)], 3);
    l += ")\t";
    textio::put_i(l, 0, 3);
    textio::put_i(l, 1, 3);
    out << l << '\n';
  }
  return platform::os::write_file_whole(name, out.str());
}

}  // namespace tavelox::cost
