// The module's entries by file name: the one-pattern dispatch by format
// keyword (the record's texts and format code follow the keyword) and the
// multi-bank entry. Both split the name at its last "/" or "\" so that paths
// of either system give the same name and folder.
#include <cmath>
#include <string>

#include "foundations/strings_text.h"
#include "foundations/textio_units.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace {

// Turns a file name and an optional format keyword into filled patterns: it checks and opens the
// file, splits its name into the record, runs the matching reader, adds descriptive texts and
// closes the unit. The one-pattern entry chooses among many readers and falls back to the
// free-format one; the multi-bank entry gives a whole span of patterns to the ISIS reader. Readers
// report through the shared error state, which later steps consult. The order of reader and texts
// matters, because whichever runs later overwrites the other's fields.
struct Row_Texts {
  std::string_view code;
  std::string_view kind;
  std::string_view variable;
  std::string_view legend_x;
  bool constant_step;
};

constexpr std::string_view kLegendY = "Intensity (arb. units)";

// The folder keeps its trailing separator, so path and name join without adding one:
// "data/run1/a.dat" becomes "data/run1/" and "a.dat".
void split_name(std::string_view name, Diffraction_Pattern_Type& pat) {
  const std::size_t sep = name.find_last_of("/\\");
  if (sep == std::string_view::npos) {
    pat.File_Name = name;
    pat.File_Path = "./";
  } else {
    pat.File_Name = textio::trim_right(name.substr(sep + 1));
    pat.File_Path = name.substr(0, sep + 1);
  }
}

// Replaces the kind, variable and legends a reader may have set, so it must run after the reader
// unless the reader's own values are to win. The mode is appended as the caller typed it: "nq3"
// gives "  5  - nq3".
void set_texts(Diffraction_Pattern_Type& pat, const Row_Texts& t, std::string_view mode) {
  std::string instrument(t.code);
  instrument += mode;
  pat.Instrument = instrument;
  pat.Kind = t.kind;
  pat.Scattering_Variable = t.variable;
  pat.Legend_X = t.legend_x;
  pat.Legend_Y = kLegendY;
  // Only ever raises the flag; a row with false leaves whatever the pattern already holds.
  if (t.constant_step) pat.Constant_Step = true;
}

// The file name from its last "." on, upper-cased, cut or padded to 6 (a
// "." in a folder's name starts none).
std::string extension_of(std::string_view name) {
  const std::size_t dot = strings::Extension_Point(name);
  if (dot == std::string_view::npos) return std::string(6, ' ');
  // Six characters just hold ".XRDML", the longest extension the dispatch compares with.
  return textio::padded(strings::Upper_Case_Copy(name.substr(dot)), 6);
}

bool last_x_above_180(const Diffraction_Pattern_Type& pat) {
  const auto n = static_cast<std::size_t>(std::max(0, pat.Npts));
  // The size test guards against an Npts larger than the X array; an empty pattern gives false.
  return n > 0 && n <= pat.X.size() && pat.X[n - 1] > 180.0f;
}

}  // namespace

// Failures before the file is open leave the pattern as it was. After a reader has run, the caller
// must check the error state, since most branches still fill in the texts when the reader failed.
void Read_Diffraction_Pattern(std::string_view filename, Diffraction_Pattern_Type& pat,
                              std::optional<std::string_view> mode, std::string* header,
                              std::optional<bool> to_sigma) {
  Clear_Error_DiffPatt();
  const std::string_view name = textio::trim_right(filename);
  if (!textio::file_exists(name)) {
    detail::fail(std::string(" The file ") + std::string(name) + " doesn't exist");
    return;
  }

  // Stays in force when no mode is given. It matches no branch below and so reaches the
  // free-format reader, as does an unknown keyword.
  std::string keyword = "DEFAULT";
  std::string bank_text;
  const std::string_view given = mode ? *mode : std::string_view{};
  if (mode) {
    // Padding to 12 lets the code below index character 7 even for a short keyword.
    keyword = textio::padded(strings::Upper_Case_Copy(*mode), 12);
    if (keyword.compare(0, 7, "GSASTOF") == 0) {
      if (textio::len_trim(keyword) > 7) {
        // The one character after the keyword picks the bank: "gsastof3" gives "TOF3", and plain
        // "gsastof" gives "TOF ".
        bank_text = std::string("TOF") + keyword[7];
      } else {
        bank_text = "TOF ";
      }
      keyword = "GSASTOF";
    }
  }
  const std::string_view kw = textio::trim_right(keyword);
  const std::string ext = extension_of(name);
  const std::string_view ext_t = textio::trim_right(ext);
  // Nothing would read the file: say so before the record is touched.
  if (kw == "PANALYTICAL" && ext_t != ".CSV" && ext_t != ".UDF" && ext_t != ".JCP" && ext_t != ".XRDML") {
    detail::fail(std::string(" Unknown extension for this format: ") + std::string(ext_t));
    return;
  }

  const int unit = strings::Get_Free_Logical_Unit();
  if (unit < 0 || textio::open_unit(unit, name, textio::OpenMode::Read) != 0) {
    detail::fail(std::string(" Error opening the file: ") + std::string(name));
    return;
  }
  split_name(name, pat);

  static constexpr Row_Texts kCw{"", "neutrons_cw", "2theta", "2theta(degrees)", true};
  // Builds a row for angle-dispersive data, where only the code, the kind and the constant-step
  // flag differ between formats.
  const auto cw = [&](std::string_view code, std::string_view kind, bool constant) {
    return Row_Texts{code, kind, "2theta", "2theta(degrees)", constant};
  };
  bool default_row = false;
  if (kw == "KP2" || kw == "KP5") {
    Read_Pattern_KP2(unit, pat);
    set_texts(pat, cw("  3  - ", kCw.kind, true), given);
  } else if (kw == "NLS") {
    Read_Pattern_NLS(unit, pat);
    set_texts(pat, cw("  4  - ", "xrays_cw", true), given);
  } else if (kw == "NQ3") {
    Read_Pattern_NQ3(unit, pat);
    set_texts(pat, cw("  5  - ", kCw.kind, true), given);
  } else if (kw == "KP1" || kw == "KP3" || kw == "NQ1" || kw == "NQ2") {
    Read_Pattern_KP1(unit, pat);
    set_texts(pat, cw("  6  - ", kCw.kind, true), given);
  } else if (kw == "KP1OLD" || kw == "KP3OLD" || kw == "OLDKP1" || kw == "OLDKP3") {
    Read_Pattern_KP1_Old(unit, pat);
    set_texts(pat, cw("  1  - ", kCw.kind, true), given);
  } else if (kw == "DMC" || kw == "HRPT") {
    Read_Pattern_DMC(unit, pat);
    set_texts(pat, cw("  8  - ", kCw.kind, true), given);
  } else if (kw == "SOCABIM") {
    Read_Pattern_Socabim(unit, pat);
    set_texts(pat, cw("  9  - ", "xrays_cw", true), given);
  } else if (kw == "XYSIGMA") {
    const std::string_view file = pat.File_Name.trimmed();
    const std::size_t dot = file.rfind('.');
    // Case-sensitive, and true for any extension that begins with ".gr". It reads File_Name, so
    // split_name must have run before.
    const bool gr = dot != std::string_view::npos && file.substr(dot).substr(0, 3) == ".gr";
    Read_Pattern_XYSigma(unit, pat, gr, header);
    // For a ".gr" file the instrument and kind stay as the reader left them.
    if (!gr) {
      std::string instrument(" 10  - ");
      instrument += given;
      pat.Instrument = instrument;
      pat.Kind = "unknown";
    }
    // Fills the variable only when the reader left it blank. A last x above 180 cannot be a 2theta
    // in degrees, so it is taken as time of flight.
    if (pat.Scattering_Variable.blank() && pat.Npts >= 1 && !pat.X.empty())
      pat.Scattering_Variable = last_x_above_180(pat) ? "TOF" : "2theta";
  } else if (kw == "GSAS") {
    Read_Pattern_GSAS(unit, pat);
    set_texts(pat, cw(" 12  - ", "constant_wavelength", false), given);
  } else if (kw == "GSASTOF") {
    Read_Pattern_GSAS(unit, pat, bank_text);
    set_texts(pat, Row_Texts{" 12  - ", "neutrons_tof", "TOF", "TOF(micro-seconds)", false}, given);
  } else if (kw == "PANALYTICAL") {
    // Set before reading, unlike in the other branches, so that what the reader finds in the file
    // can replace these defaults.
    set_texts(pat, cw(" 13  - ", "xrays_cw", false), given);
    if (ext_t == ".CSV") {
      Read_Pattern_CSV(unit, pat);
    } else if (ext_t == ".UDF") {
      Read_Pattern_UDF(unit, pat);
    } else if (ext_t == ".JCP") {
      Read_Pattern_JCP(unit, pat);
    } else {
      // Only ".XRDML" can get here, as other extensions were refused before the file was opened.
      Read_Pattern_XRDML(unit, pat);
    }
  } else if (kw == "TIMEVARIABLE") {
    Read_Pattern_Time_Variable(unit, pat);
    set_texts(pat, cw(" 11  - ", "xrays_cw", false), given);
  } else {
    default_row = true;
    Read_Pattern_Dat(unit, pat);
    // Returns before the texts are set, and has to close the unit itself because the common close
    // below is skipped.
    if (DiffPatt_Error) {
      textio::close_unit(unit);
      return;
    }
    pat.Instrument = "  0  - Free format";
    pat.Kind = "unknown";
    pat.Constant_Step = true;
  }

  if (default_row) {
    if (pat.Legend_Y.blank()) pat.Legend_Y = kLegendY;
    // Without an x legend in the file, variable and legend are both set from the last x so that
    // they agree. A legend from the file is kept, and then only a blank variable is filled in.
    if (pat.Legend_X.blank()) {
      if (last_x_above_180(pat)) {
        pat.Scattering_Variable = "TOF";
        pat.Legend_X = "TOF(micro-seconds)";
      } else {
        pat.Scattering_Variable = "2theta";
        pat.Legend_X = "2theta(degrees)";
      }
    } else if (pat.Scattering_Variable.blank()) {
      pat.Scattering_Variable = "2theta";
    }
  }

  const int closed = textio::close_unit(unit);
  // Square roots of a failed read would turn its partial data into NaN.
  if (to_sigma && !DiffPatt_Error && pat.Sigma_Allocated) {
    // Sigma holds variances up to here; the flag is cleared along with the conversion so that no
    // later step takes the root twice.
    for (float& s : pat.Sigma) s = std::sqrt(s);
    pat.Sigma_Is_Variance = false;
  }
  if (closed != 0) detail::fail(std::string(" Problems closing the data file: ") + std::string(name));
}

// Every element of pats receives the same file name and folder, whatever number of banks is then
// read.
void Read_Multi_Diffraction_Patterns(std::string_view filename, std::span<Diffraction_Pattern_Type> pats,
                                     int& count, std::optional<std::string_view> mode) {
  Clear_Error_DiffPatt();
  const std::string_view name = textio::trim_right(filename);
  if (!textio::file_exists(name)) {
    detail::fail(std::string(" The file ") + std::string(name) + " doesn't exist");
    return;
  }
  const int unit = strings::Get_Free_Logical_Unit();
  if (unit < 0 || textio::open_unit(unit, name, textio::OpenMode::Read) != 0) {
    detail::fail(std::string(" Error opening the file ") + std::string(name));
    return;
  }
  for (auto& p : pats) split_name(name, p);
  if (mode) {
    const std::string upper = strings::Upper_Case_Copy(*mode);
    const std::string_view m = textio::trim_right(upper);
    if (m == "ISIS") {
      Read_Pattern_ISIS(unit, pats, count);
      std::string instrument(" 14  - ");
      instrument += *mode;
      // Runs over the whole span, not just the first count patterns, so unused elements carry
      // these texts too.
      for (auto& p : pats) {
        p.Kind = "neutrons_tof";
        p.Scattering_Variable = "TOF";
        p.Legend_X = "TOF (micro-seconds)";
        p.Legend_Y = kLegendY;
        p.Instrument = instrument;
      }
    } else if (m != "XYSIGMA" && m != "GSAS") {
      // Sets the error without returning, so that the unit is still closed below.
      detail::fail("Invalid Mode");
    }
  }
  if (textio::close_unit(unit) != 0) detail::fail(" Problems closing data file");
}

}  // namespace tavelox::patterns
