// Job record rules, job file and profile summation of `supercell`. The job
// file's keyword values are read as free fields after the keyword (a typed
// "UVWX 12.5" must give 12.5, not the 2.5 of a fixed column); the writer's
// layout is the one other sessions of the program read back.
#include "powder_pattern/powder_core.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "peak_profiles/peak_profiles.h"
#include "platform/os/os_files.h"
#include "structure_io/structure_io.h"

namespace tavelox::powder_pattern {
namespace {

// Turns the text lines of a job into a Powder_Job and back, and sums reflections into a powder
// pattern. Read_Job_File has the structure reader fill cell, space group and atoms; for a tvl file
// it then passes the same lines to Apply_Job_Keywords, which sets the conditions in job.PPC.
// Sum_Powder_Profile takes those conditions and a reflection list, checks them before it touches
// the pattern, and adds one peak per reflection; Pattern_File_Lines then turns the pattern into
// text. Smax is derived from Thmax and Lambda, so it must be set again whenever either changes.
constexpr double kRadToDeg = 57.29577951308232;
constexpr float kDegToRad = 0.017453292519943295f;

// Strips blanks only, so tabs inside or at the ends of the text stay; a text of blanks alone gives
// an empty string.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// Free fields of a value text: blanks, commas and tabs separate them.
std::vector<std::string> fields(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    // The carriage return counts as a separator, so a line ended by CR LF does not leave one stuck
    // to its last number.
    if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it must be cleared before the next field
      // is gathered.
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// n reals from the start of the value text; false when fewer can be read.
template <std::size_t N>
bool read_reals(std::string_view text, std::array<float, N>& v) {
  const std::vector<std::string> f = fields(text);
  if (f.size() < N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    const auto x = textio::parse_float(f[i]);
    // Values before the bad field are already stored in v by now, so on false a caller must
    // replace the whole array and not only the missing part. Fields beyond the first N are
    // ignored.
    if (!x) return false;
    v[i] = *x;
  }
  return true;
}

std::string line_of(std::string_view format, std::initializer_list<textio::OutItem> items) {
  return textio::write(format, items);
}

}  // namespace

// ---------------------------------------------------------------------------
// Job record
// ---------------------------------------------------------------------------

float Smax_For_Range(float thmax, float lambda) noexcept {
  // The range is widened by 10 degrees of 2Theta, which takes in reflections just past Thmax whose
  // tails reach into the pattern. The half angle stops at 90 degrees because the sine falls again
  // beyond it. With Thmax 140 and Lambda 1.56 the half angle is 75 degrees and the result 0.966 /
  // 1.56 = 0.619.
  const float half = std::min(0.5f * (thmax + 10.0f), 90.0f);
  return std::sin(half * kDegToRad) / lambda;
}

// Sets the conditions and clears the names, so File_Name has to be assigned after this call. The
// supercell settings, the Reflist flag and the scale keep whatever the job held.
void Set_Default_Conditions(Powder_Job& job) {
  Powder_Conditions_Type& c = job.PPC;
  c.Title = "Default Powder Pattern (neutrons)";
  c.Lambda = 1.56f;
  c.U = 0.02f;
  c.V = -0.02f;
  c.W = 0.12f;
  c.X = 0.0015f;
  c.Thmin = 1.0f;
  c.Step = 0.05f;
  c.Thmax = 140.0f;
  c.Job = 1;
  c.Ls = 4900.0f;
  c.Gs = 4900.0f;
  c.Bkg = 20.0f;
  c.Smax = Smax_For_Range(c.Thmax, c.Lambda);
  job.File_Name.clear();
  job.Code.clear();
  job.Data_File.clear();
  job.Work_Dir.clear();
}

std::string Data_File_Name(std::string_view typed, std::string_view code) {
  std::string name = trim(typed);
  // An empty name is built from the code: "run1" gives "run1_powpat", and the next line makes it
  // "run1_powpat.dat".
  if (name.empty()) name = trim(code) + "_powpat";
  if (strings::Find_In_File_Name(name, ".dat") == std::string::npos) name += ".dat";
  return name;
}

// ---------------------------------------------------------------------------
// Job file
// ---------------------------------------------------------------------------

std::vector<std::string> Job_File_Lines(const Powder_Job& job) {
  // The order of the lines matters: Apply_Job_Keywords stops at the first atom line, so each
  // condition has to be written before the atoms.
  const Powder_Conditions_Type& c = job.PPC;
  std::vector<std::string> out;
  out.push_back("Title  " + std::string(c.Title.trimmed()));
  const auto& a = job.Cell.Cell_Lengths;
  const auto& g = job.Cell.Cell_Angles;
  out.push_back(line_of("(a,3f10.4,3f10.2)", {"Cell ", a[0], a[1], a[2], g[0], g[1], g[2]}));
  out.push_back("Spgr " + std::string(job.Spg.HM_Symbol.trimmed()));
  // Only the first letter of the word counts when it is read back: N means neutrons, anything else
  // X-rays.
  out.push_back(c.Job == 1 ? "Jobtype   Neutrons" : "Jobtype   X-rays");
  out.push_back(line_of("(a,f12.5)", {"Lambda ", c.Lambda}));
  out.push_back(line_of("(a,4f15.5)", {"UVWX ", c.U, c.V, c.W, c.X}));
  out.push_back(line_of("(a,3f12.2)", {"Pattern ", c.Thmin, c.Step, c.Thmax}));
  out.push_back(line_of("(a,f12.3)", {"Backgd ", c.Bkg}));
  out.push_back(line_of("(a,2f10.2)", {"Size_LG ", c.Ls, c.Gs}));
  if (job.Reflist) out.push_back("Reflist ");
  if (job.Supercell) {
    // Four columns per dimension leave a blank before numbers up to 200, which keeps them apart
    // when they are read back as free fields. The Y must be a capital, since the reader compares
    // it as such.
    out.push_back(line_of("(a,3i4,a)", {"SupCel ", job.N[0], job.N[1], job.N[2], job.Save_Atoms ? "    Y" : "    N"}));
    out.push_back(line_of("(a,f12.3)", {"RandomB ", job.Box_Side}));
  }
  for (int i = 0; i < job.Atoms.Num_Atoms && i < static_cast<int>(job.Atoms.Atom.size()); ++i) {
    const atoms::Atom_Type& at = job.Atoms.Atom[static_cast<std::size_t>(i)];
    // Occupancies carry Mult/M (1/48 for a full site of P m -3 m, 1/192 in
    // F m -3 m): written with six decimals, not four, they read back within
    // 1e-6 instead of losing a part in a few hundred.
    out.push_back(line_of("(a,a8,a4,3f14.4,f12.4,f12.6)", {"Atom ", at.Lab.view(), at.Chem_Symb.view(), at.X[0],
                                                           at.X[1], at.X[2], at.Biso, at.Occ}));
  }
  return out;
}

std::vector<std::string> Job_Template_Lines(const Powder_Conditions_Type& c, std::string_view data_file) {
  // The structure lines and the job type are fixed text, while the condition lines take the values
  // of c in the same formats as Job_File_Lines. The oxygen occupancy is 3/48 = 0.0625, for three
  // positions in the cell.
  return {
      "Title  Powder diffraction pattern calculation for SrTiO3",
      "Cell     3.900   3.900  3.900   90.0  90.0  90.0",
      "Spgr  P m -3 m",
      "Jobtype   neutrons",
      line_of("(a,f12.5)", {"Lambda ", c.Lambda}),
      line_of("(a,4f15.5)", {"UVWX ", c.U, c.V, c.W, c.X}),
      line_of("(a,3f12.2)", {"Pattern ", c.Thmin, c.Step, c.Thmax}),
      line_of("(a,f12.3)", {"Backgd ", c.Bkg}),
      line_of("(a,2f10.2)", {"Size_LG ", c.Ls, c.Gs}),
      "POWfile " + trim(data_file),
      // Occupancies in the library's convention, occupation x Mult/M
      // (M = 48 in P m -3 m): every site full. The cell counts 1, 1, 3
      // read as such would make every structure factor 48 times too large.
      "Atom   Sr   Sr   0.5000  0.5000  0.5000  0.4400   0.0208333",
      "Atom   Ti   Ti   0.0000  0.0000  0.0000  0.3400   0.0208333",
      "Atom   O    O    0.5000  0.0000  0.0000  0.5300   0.0625000",
  };
}

// NaN in any of the three makes a comparison false, so such a range is refused too.
bool Pattern_Range_Rises(float thmin, float step, float thmax) noexcept { return step > 0.0f && thmax > thmin; }

bool Apply_Job_Keywords(std::span<const std::string> lines, Powder_Job& job) {
  std::string message;
  return Apply_Job_Keywords(lines, job, message);
}

// Lines are applied in order, so a repeated keyword overwrites the earlier value. The Supercell,
// Save_Atoms and Reflist flags are only ever switched on here; applying lines without them to a
// used job leaves them as they were.
bool Apply_Job_Keywords(std::span<const std::string> lines, Powder_Job& job, std::string& message) {
  Powder_Conditions_Type& c = job.PPC;
  message.clear();
  // The first line that gives no job; its values are kept, so that the form
  // shows what the file says.
  auto refuse = [&](std::size_t index, std::string_view line, const char* need) {
    // Later refusals are dropped, so the message names the first bad line although reading goes on
    // to the end.
    if (!message.empty()) return;
    const std::string name = trim(job.File_Name.view());
    message = (name.empty() ? std::string("Job file") : "Job file " + name) + ", line " + std::to_string(index + 1) +
              " '" + trim(line) + "': " + need;
  };
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line(lines[index]);
    const auto b = line.find_first_not_of(' ');
    if (b == std::string_view::npos) continue;
    // A keyword with nothing after it gives npos, which the minimum turns into the line's length;
    // the value is then empty instead of substr being called out of range.
    const auto e = std::min(line.find_first_of(" \t", b), line.size());
    const std::string key = strings::Upper_Case_Copy(line.substr(b, e - b));
    if (key.starts_with("ATOM")) break;
    const std::string_view value = line.substr(e);
    if (key == "TITLE") {
      c.Title = trim(value);
    } else if (key == "SUPCEL") {
      const std::vector<std::string> f = fields(value);
      // With fewer than four fields, or a dimension that is no integer, the line is ignored
      // without a message and the job's supercell settings stay unchanged.
      if (f.size() >= 4) {
        const auto n1 = textio::parse_int(f[0]);
        const auto n2 = textio::parse_int(f[1]);
        const auto n3 = textio::parse_int(f[2]);
        if (n1 && n2 && n3) {
          job.N = {*n1, *n2, *n3};
          job.Supercell = true;
          if (f[3].front() == 'Y') job.Save_Atoms = true;
          // "SupCel 0 2 2" would reach the atom list as an empty supercell.
          for (int n : job.N) {
            if (n < 1 || n > kMaxSupercellCells)
              refuse(index, line, "the SuperCell dimensions N1, N2, N3 must be 1 to 200!");
          }
        }
      }
    } else if (key == "UVWX") {
      std::array<float, 4> v{};
      // One missing or unreadable number puts all four back to the defaults: "UVWX 0.05 -0.03"
      // gives 0.02, -0.02, 0.12, 0.0015 and not a mix of typed and default values.
      if (!read_reals(value, v)) v = {0.02f, -0.02f, 0.12f, 0.0015f};
      c.U = v[0];
      c.V = v[1];
      c.W = v[2];
      c.X = v[3];
    } else if (key == "REFLIST") {
      job.Reflist = true;
    } else if (key == "RANDOMB") {
      std::array<float, 1> v{};
      job.Box_Side = read_reals(value, v) ? v[0] : 0.5f;
    } else if (key == "LAMBDA") {
      std::array<float, 1> v{};
      c.Lambda = read_reals(value, v) ? v[0] : 1.56f;
    } else if (key == "BACKGD") {
      std::array<float, 1> v{};
      c.Bkg = read_reals(value, v) ? v[0] : 20.0f;
    } else if (key == "JOBTYPE") {
      const std::string word = trim(value);
      c.Job = (!word.empty() && (word[0] == 'N' || word[0] == 'n')) ? 1 : 0;
    } else if (key == "PATTERN") {
      std::array<float, 3> v{};
      if (!read_reals(value, v)) v = {1.0f, 0.05f, 140.0f};
      c.Thmin = v[0];
      c.Step = v[1];
      c.Thmax = v[2];
      // "Pattern 60.0 -0.02 40.0" counts its points like the rising range,
      // but no peak window is found in falling values: a flat pattern.
      if (!Pattern_Range_Rises(c.Thmin, c.Step, c.Thmax))
        refuse(index, line, "the Step must be positive and Thmax above Thmin!");
    } else if (key == "SIZE_LG") {
      std::array<float, 2> v{};
      if (!read_reals(value, v)) v = {4900.0f, 4900.0f};
      c.Ls = v[0];
      c.Gs = v[1];
    } else if (key == "POWFILE") {
      const std::string name = trim(value);
      // A typed name is taken as it stands; unlike Data_File_Name, nothing is appended to it.
      job.Data_File = name.empty() ? trim(job.Code.view()) + "_powpat.dat" : name;
    }
  }
  // Done after the loop because the Lambda and Pattern lines may come in either order, and done
  // for a refused job as well.
  c.Smax = Smax_For_Range(c.Thmax, c.Lambda);
  return message.empty();
}

// A blank File_Name counts as success and leaves the job's structure and conditions as they are.
// After a failure Status is 1 and message holds the reason, but the job may already carry values
// from the file.
bool Read_Job_File(Powder_Job& job, std::string& message) {
  job.Status = 0;
  message.clear();
  std::string name = trim(job.File_Name.view());
  if (name.empty()) return true;
  std::string kind;
  const auto dot = strings::Extension_Point(name);
  if (dot == std::string::npos) {
    std::error_code ec;
    // The order decides when both files exist: "run1" then opens run1.cif and not run1.tvl.
    for (const char* ext : {".cif", ".tvl"}) {
      if (std::filesystem::exists(name + ext, ec)) {
        name += ext;
        kind = ext[1] == 'c' ? "CIF" : "TVL";
        break;
      }
    }
  } else {
    // Only three characters after the dot are compared, in any letter case, so ".TVL" and ".tvlx"
    // both count as tvl.
    std::string ext = name.substr(dot + 1, 3);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == "cif") kind = "CIF";
    if (ext == "tvl") kind = "TVL";
  }
  if (kind.empty()) {
    message = "Extention file unknown!";
    job.Status = 1;
    return false;
  }
  // Stored with the extension that was found, so that a refusal from Apply_Job_Keywords names the
  // real file.
  job.File_Name = name;
  // The error flag is shared state of the structure reader; one left by an earlier read would make
  // the test below refuse a good file.
  structure_io::Clear_Error_FileFormats();
  structure_io::File_Lines_Type flines;
  if (kind == "CIF") {
    structure_io::Read_Structure_File(name, job.Cell, job.Spg, job.Atoms, "CIF");
  } else {
    structure_io::Read_Structure_File(name, job.Cell, job.Spg, job.Atoms, std::nullopt, std::nullopt, nullptr,
                                      &flines);
  }
  if (structure_io::FileFormats_Error) {
    message = std::string(structure_io::FileFormats_Error_Text.trimmed());
    job.Status = 1;
    return false;
  }
  if (kind == "TVL") {
    const std::span<const std::string> lines(flines.Line.data(), static_cast<std::size_t>(flines.Nlines));
    if (!Apply_Job_Keywords(lines, job, message)) {
      job.Status = 1;
      return false;
    }
  } else {
    // A CIF brings no keywords, so the job keeps its present conditions and only the derived limit
    // is renewed.
    job.PPC.Smax = Smax_For_Range(job.PPC.Thmax, job.PPC.Lambda);
  }
  return true;
}

bool Write_Text_File(const std::string& path, std::span<const std::string> lines, std::string& message) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  if (!platform::os::write_file_whole(path, text)) {
    message = "Error writing the file " + path + ": " + std::generic_category().message(errno);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Profile summation and pattern file
// ---------------------------------------------------------------------------

int Powder_Point_Count(const Powder_Conditions_Type& c) noexcept {
  // One is added for the first point, and 0.02 makes up for a quotient that rounds to just under a
  // whole number. From 1 to 140 in steps of 0.05 this is 2780 + 1.02, cut to 2781 points.
  const float n = (c.Thmax - c.Thmin) / c.Step + 1.02f;
  if (!(n >= 1.0f)) return 0;  // also NaN from a zero step over a zero range
  // Compared while still a float, since converting a value too large for int is undefined; the
  // result, one above the limit, tells callers there are too many points.
  if (n >= static_cast<float>(patterns::kMaxPatternPoints)) return patterns::kMaxPatternPoints + 1;
  return static_cast<int>(n);
}

// Gives a width in degrees of 2Theta, with lambda and size in the same unit of length: 57.2958 *
// 1.56 / 4900 = 0.0182.
float Size_Broadening(float lambda, float size) noexcept {
  return static_cast<float>(kRadToDeg * static_cast<double>(lambda) / static_cast<double>(size));
}

bool Sizes_Give_Finite_Widths(const Powder_Conditions_Type& c, std::string& message) {
  // Positive sizes alone are not enough: a size of 1e-38 with Lambda 1.56 gives a width beyond the
  // range of a float. NaN fails the first comparisons.
  if (c.Ls > 0.0f && c.Gs > 0.0f && std::isfinite(c.Ls) && std::isfinite(c.Gs) &&
      std::isfinite(Size_Broadening(c.Lambda, c.Gs)) && std::isfinite(Size_Broadening(c.Lambda, c.Ls)))
    return true;
  message = "The Lorentzian and Gaussian sizes must be positive numbers giving finite widths: nothing calculated!";
  return false;
}

// Each reflection's S must be sin(theta)/lambda for the same Lambda as in c, as S * Lambda is used
// as the sine. On false, pat is left as it was and message says why.
bool Sum_Powder_Profile(patterns::Diffraction_Pattern_Type& pat, const reflections::Reflection_List_Type& refl,
                        const Powder_Conditions_Type& c, std::string& message) {
  message.clear();
  if (!Pattern_Range_Rises(c.Thmin, c.Step, c.Thmax)) {
    message = "Problem with Thmin, Step, Thmax parameters: the Step must be positive and Thmax above Thmin!";
    return false;
  }
  const int npts = Powder_Point_Count(c);
  if (npts <= 0 || npts > patterns::kMaxPatternPoints) {
    message = "Problem with Thmin, Step, Thmax parameters: no points in the 2Theta range!";
    return false;
  }
  if (!Sizes_Give_Finite_Widths(c, message)) return false;
  const float IG = Size_Broadening(c.Lambda, c.Gs);
  const float IL = Size_Broadening(c.Lambda, c.Ls);
  const int nref = std::min(refl.NRef, static_cast<int>(refl.Ref.size()));

  // Checked before the pattern is touched, so that a refused job leaves no
  // half-made pattern and writes no file.
  for (int r = 0; r < nref; ++r) {
    const reflections::Reflection_Type& rf = refl.Ref[static_cast<std::size_t>(r)];
    const float sn = rf.S * c.Lambda;
    // The squared cosine; the absolute value keeps the root real when rounding puts the sine
    // slightly above 1.
    const float cs2 = std::fabs(1.0f - sn * sn);
    const float tn = sn / std::sqrt(cs2);
    // Squared Gaussian width: size term, W, then U tan^2 + V tan. With the default conditions and
    // tan = 0.5 it is 0.0004 + 0.12 - 0.005 = 0.1154, a width of 0.34 degrees.
    const float hg2 = IG * IG / cs2 + c.W + (c.U * tn + c.V) * tn;
    // Written as a negated comparison so that NaN is refused here as well.
    if (!(hg2 >= 0.0f)) {
      message = "Negative Gaussian width (HG^2 < 0) for reflection " + line_of("(3i4)", {rf.H[0], rf.H[1], rf.H[2]}) +
                ": check the U, V, W parameters!";
      return false;
    }
    const float hl = IL / std::sqrt(cs2) + c.X * tn;
    if (!std::isfinite(hg2) || !std::isfinite(hl)) {
      message = "Peak width not finite for reflection " + line_of("(3i4)", {rf.H[0], rf.H[1], rf.H[2]}) +
                ": check the U, V, W, X parameters!";
      return false;
    }
  }

  pat = patterns::Diffraction_Pattern_Type{};
  patterns::Allocate_Diffraction_Pattern(pat, npts);
  pat.Title = trim(c.Title.view()) + " " + line_of("(a,f7.4,2f7.1)", {" => lambda,Ls,Gs: ", c.Lambda, c.Ls, c.Gs});
  pat.X_Min = c.Thmin;
  pat.X_Max = c.Thmax;
  pat.Step = c.Step;
  pat.Npts = npts;
  // Each position comes from its index and not from adding up steps, so rounding errors do not
  // build up along the pattern. The values must rise for the bisection below.
  for (int i = 0; i < npts; ++i) pat.X[static_cast<std::size_t>(i)] = c.Thmin + static_cast<float>(i) * c.Step;
  std::fill(pat.Ycalc.begin(), pat.Ycalc.end(), 0.0f);

  const std::span<const float> xs(pat.X.data(), static_cast<std::size_t>(npts));
  for (int r = 0; r < nref; ++r) {
    const reflections::Reflection_Type& rf = refl.Ref[static_cast<std::size_t>(r)];
    const float sn = rf.S * c.Lambda;
    if (sn == 0.0f) continue;  // the Lorentz factor is infinite there
    const float cs2 = std::fabs(1.0f - sn * sn);
    const float cs = std::sqrt(cs2);
    const float tn = sn / cs;
    // The clamp keeps asin from returning NaN for a sine rounded past 1. A sine of 0.5 puts the
    // peak at 60 degrees.
    const float tth = 2.0f * static_cast<float>(kRadToDeg * std::asin(std::clamp(static_cast<double>(sn), -1.0, 1.0)));
    // The same expression as in the checking loop, which is why the root's argument cannot be
    // negative; a change to one must be made in both.
    const float HG = std::sqrt(IG * IG / cs2 + c.W + (c.U * tn + c.V) * tn);
    const float HL = IL / cs + c.X * tn;
    const peak_profiles::TCHWidths w = peak_profiles::TCH_Width_And_Eta(HG, HL);
    const int n = nint(10.0f * w.eta);
    // The more Lorentzian the peak, the longer its tails and the wider the window: eta 0.24 rounds
    // to 2 and gives 25 widths on either side, 0.62 rounds to 6 and gives 60.
    const float wf = n <= 2 ? 25.0f : n <= 5 ? 45.0f : n <= 7 ? 60.0f : 90.0f;
    // The table positions count from 1, so the window is held to 1..npts and the loop subtracts
    // one to index the arrays.
    const int i1 = std::max(1, maths::Bisect_Table_N(xs, npts, tth - wf * w.H));
    const int i2 = std::min(npts, maths::Bisect_Table_N(xs, npts, tth + wf * w.H));
    // Multiplicity, scale and Fc squared times the Lorentz factor 1 / (2 sin^2 cos); for a sine of
    // 0.5 that factor is 0.5 / (0.866 * 0.25) = 2.31. The job type is not consulted here.
    const float intensity = static_cast<float>(rf.Mult) * c.Scale * rf.Fc * rf.Fc * 0.5f / (cs * sn * sn);
    const std::array<float, 2> par{w.H, w.eta};
    for (int i = i1; i <= i2; ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      pat.Ycalc[k] += intensity * peak_profiles::Profile_PseudoVoigt(pat.X[k] - tth, par);
    }
  }
  pat.Ycalc_Set = true;
  return true;
}

// The background is added only to the written numbers; pat.Ycalc stays without it, so it must not
// be added beforehand.
std::vector<std::string> Pattern_File_Lines(const patterns::Diffraction_Pattern_Type& pat, float bkg) {
  std::vector<std::string> out;
  out.push_back(line_of("(a)", {"!" + std::string(pat.Title.trimmed())}));
  out.push_back(line_of("(3f10.4)", {pat.X_Min, pat.Step, pat.X_Max}));
  const textio::Format eight = textio::Format::parse("(8f16.4)");
  const int npts = std::min(pat.Npts, static_cast<int>(pat.Ycalc.size()));
  std::array<textio::OutItem, 8> items{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < npts; i += 8) {
    // The last line may be short: 2781 points give 347 full lines and one of five values. Only the
    // first m items are passed on, so leftovers from the previous line are not written.
    const int m = std::min(8, npts - i);
    for (int j = 0; j < m; ++j) items[static_cast<std::size_t>(j)] = pat.Ycalc[static_cast<std::size_t>(i + j)] + bkg;
    out.push_back(textio::write(eight, std::span<const textio::OutItem>(items.data(), static_cast<std::size_t>(m))));
  }
  return out;
}

}  // namespace tavelox::powder_pattern
