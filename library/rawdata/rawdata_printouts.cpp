// The numor printouts: short and full listings of powder and single-crystal
// numors and the listing of a numor held as labelled lists, written record by
// record to a unit. Every row and column printed is one the record holds, so a
// record whose arrays are smaller than its counts claim prints what exists.
#include <algorithm>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_sxtal.h"

namespace tavelox::rawdata {

namespace {

using textio::fmt_f;
using textio::fmt_g;
using textio::fmt_i;

const std::string kRule = " ---------------------------------------------------------------------------";

// Callable that carries the unit, so each call in the printouts below writes exactly one record to
// it. Line breaks are therefore made by separate calls, not by characters inside the text.
struct Writer {
  int unit;
  void operator()(std::string_view s) const { textio::write_record(unit, s); }
};

// Shared opening of the powder and single-crystal listings. The title must bring its own trailing
// space, because the numor follows it directly in six columns. With trimmed false the four text
// fields are printed at their full stored width, padding included; the instrument name in the
// banner is trimmed in both cases.
template <typename Record>
void common_head(const Writer& w, const Record& numor, std::string_view title, bool trimmed) {
  w(kRule);
  w(std::string(title) + fmt_i(numor.Numor, 6) + " of instrument " + std::string(numor.Instrm.trimmed()));
  w(kRule);
  w(" ");
  // Generic lambda, so one body serves every text field whatever its declared length. Both
  // branches copy into a std::string, so the result can be joined to the label.
  auto text = [trimmed](const auto& t) { return std::string(trimmed ? t.trimmed() : t.view()); };
  w("         HEADER: " + text(numor.Header));
  w("          TITLE: " + text(numor.Title));
  w("      INTRUMENT: " + text(numor.Instrm));
  w("      SCAN_TYPE: " + text(numor.Scan_Type));
}

template <typename Record>
void temperatures(const Writer& w, const Record& numor) {
  w("    Temp-SETPNT: " + fmt_f(numor.Temp_Setpoint, 14, 3) + " Kelvin");
  w("    Temp-REGUL.: " + fmt_f(numor.Temp_Regul, 14, 3) + " Kelvin");
  w("    Temp-SAMPLE: " + fmt_f(numor.Temp_Sample, 14, 3) + " Kelvin");
}

// Joins the three values without a separator, so the width has to leave room for the gap between
// them: width 8 gives 24 characters, width 12 gives 36.
std::string f3(const std::array<float, 3>& v, int width, int d) {
  std::string s;
  for (const float x : v) s += fmt_f(x, width, d);
  return s;
}

// The scan type selects the unit printed after all three values. Unless it is "phi", the unit
// comes from the current instrument and not from the record, so that instrument has to be the one
// the numor belongs to.
void sxtal_scan(const Writer& w, const SXTAL_Numor_Type& numor) {
  const std::string unit =
      numor.Scan_Type == "phi" ? std::string(" r.l.u.") : " " + std::string(Current_Instrm().Angl_Units.view());
  w("     SCAN_START: " + fmt_f(numor.Scan_Start, 14, 3) + unit);
  w("     SCAN_STEP : " + fmt_f(numor.Scan_Step, 14, 3) + unit);
  w("     SCAN_WIDTH: " + fmt_f(numor.Scan_Width, 14, 3) + unit);
}

void orientation_block(const Writer& w, const SXTAL_Numor_Type& numor) {
  w(" ");
  w("       ORIENTATION MATRIX  UB");
  w(" --------------------------------------");
  w(" ");
  // The first index of UB is the matrix row, so each record shows one row across.
  for (std::size_t i = 0; i < 3; ++i) w("  " + f3(numor.UB[i], 12, 7));
  w(" ");
}

// Prints the counts as the record states them, without comparing them to the arrays. The profile
// that follows is bounded by the arrays as well and can be shorter than these figures suggest.
template <typename Record>
void counts_summary(const Writer& w, const Record& numor) {
  w("  Calc. angl. type: " + fmt_i(numor.Calc_Angle_Type, 6));
  w("  Principal  angle: " + fmt_i(numor.Principal_Angle, 6));
  w("  Number of frames: " + fmt_i(numor.N_Frames, 6));
  w("  Number of angles: " + fmt_i(numor.N_Angles, 6));
  w("  Number of pixels: " + fmt_i(numor.N_Data, 6));
}

std::string label_of(const FixedText<40>& l) { return std::string(l.trimmed()) + ": "; }

// Prints one heading, the labelled values and a closing blank record. Heading and blank record
// appear even for an empty list, so the section layout stays the same. The format callable turns a
// Value into text, which lets integer and real lists share this loop.
template <typename Value, typename Format>
void labelled(const Writer& w, std::string_view heading, const Labelled_List<Value>& list, Format format) {
  w(heading);
  // A negative Count is raised to 0 before the cast, since it would otherwise become a huge
  // unsigned number. The smallest of the three sizes then wins: Count 5 with 4 labels and 6 values
  // gives 4 entries. Blank labels within that range are skipped without ending the list.
  const std::size_t n =
      std::min({static_cast<std::size_t>(std::max(list.Count, 0)), list.Labels.size(), list.Values.size()});
  for (std::size_t i = 0; i < n; ++i)
    if (!list.Labels[i].blank()) w(label_of(list.Labels[i]) + format(list.Values[i]));
  w(" ");
}

}  // namespace

// Short listing: trimmed texts, scan, monitor, time, temperatures and field. It reads neither the
// counts nor the angles, so it also suits a record whose arrays were never sized.
void Write_Powder_Numor_Header(const Powder_Numor_Type& numor, int unit) {
  const Writer w{unit};
  common_head(w, numor, " ---  Header Information about the NUMOR: ", true);
  w("     SCAN_START: " + fmt_f(numor.Scan_Start, 14, 3));
  w("     SCAN_STEP : " + fmt_f(numor.Scan_Step, 14, 3));
  w("      MONITOR: " + fmt_f(numor.Monitor, 14, 3));
  w("    TIME(seg): " + fmt_f(numor.Time, 14, 3));
  temperatures(w, numor);
  w(" Magnetic Field: " + fmt_f(numor.Mag_Field, 14, 3));
  w(" ");
}

void Write_Powder_Numor_Info(const Powder_Numor_Type& numor, int unit) {
  const Writer w{unit};
  common_head(w, numor, " ---  Information about the NUMOR: ", false);
  static constexpr std::array<std::string_view, 5> kAngles{"      ANGLE_PHI: ", "      ANGLE_CHI: ",
                                                           "    ANGLE_OMEGA: ", "    ANGLE_GAMMA: ",
                                                           "      ANGLE_PSI: "};
  for (std::size_t i = 0; i < 5; ++i) w(std::string(kAngles[i]) + fmt_f(numor.Angles[i], 14, 3));
  w("     SCAN_START: " + fmt_f(numor.Scan_Start, 14, 3));
  w("     SCAN_STEP : " + fmt_f(numor.Scan_Step, 14, 3));
  w("     SCAN_WIDTH: " + fmt_f(numor.Scan_Width, 14, 3));
  w("      MONITOR: " + fmt_f(numor.Monitor, 14, 3));
  w("    TIME(min): " + fmt_f(numor.Time, 14, 3));
  temperatures(w, numor);
  w("      VOLTMETER: " + fmt_f(numor.Voltmeter, 14, 3));
  w(" Magnetic Field: " + fmt_f(numor.Mag_Field, 14, 3));
  w(" ");
  counts_summary(w, numor);
  w(" ");
  w("  Profile with all counts in detector: ");
  const Matrix<float>& c = numor.Counts;
  // Frames are the columns of Counts and detector cells its rows. Each stated count is clamped at
  // 0 and then cut to the matrix size, so c(j, f) below stays inside the matrix.
  const std::size_t frames = std::min(static_cast<std::size_t>(std::max(numor.N_Frames, 0)), c.cols());
  const std::size_t cells = std::min(static_cast<std::size_t>(std::max(numor.N_Data, 0)), c.rows());
  std::string line;
  for (std::size_t f = 0; f < frames; ++f) {
    // Ten cells go on a line and the last line of a frame takes the rest: 25 cells give lines of
    // 10, 10 and 5. A new frame starts on a new line, and with no cells nothing is written.
    for (std::size_t k = 0; k < cells; k += 10) {
      line.clear();
      for (std::size_t j = k; j < std::min(k + 10, cells); ++j) line += fmt_i(nint(c(j, f)), 8);
      w(line);
    }
  }
}

void Write_SXTAL_Numor_Header(const SXTAL_Numor_Type& numor, int unit) {
  const Writer w{unit};
  common_head(w, numor, " ---  Information about the NUMOR: ", true);
  w("      HKL(Min.): " + f3(numor.HKL_Min, 8, 3));
  w("      HKL(Max.): " + f3(numor.HKL_Max, 8, 3));
  sxtal_scan(w, numor);
  temperatures(w, numor);
  w("      VOLTMETER: " + fmt_f(numor.Voltmeter, 14, 3));
  w(" Magnetic Field: " + fmt_f(numor.Mag_Field, 14, 3));
  orientation_block(w, numor);
}

// Full listing: it adds the coupling factor, hkl steps, angles, preset, counts and per-frame
// profile to what the header listing shows. Angle units are taken from the current instrument, as
// in sxtal_scan.
void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& numor, int unit) {
  const Writer w{unit};
  common_head(w, numor, " ---  Information about the NUMOR: ", false);
  w("  COUPLING_FACT: " + fmt_f(numor.Coupling_Factor, 8, 3));
  w("      HKL(Min.): " + f3(numor.HKL_Min, 8, 3));
  w("      HKL(Max.): " + f3(numor.HKL_Max, 8, 3));
  w("      DELTA-hkl: " + f3(numor.Delta_HKL, 8, 3));
  const std::string angle_unit = " " + std::string(Current_Instrm().Angl_Units.view());
  static constexpr std::array<std::string_view, 5> kAngles{"      ANGLE_PHI: ", "      ANGLE_CHI: ",
                                                           "    ANGLE_OMEGA: ", "    ANGLE_GAMMA: ",
                                                           "      ANGLE_PSI: "};
  for (std::size_t i = 0; i < 5; ++i) w(std::string(kAngles[i]) + fmt_f(numor.Angles[i], 14, 3) + angle_unit);
  sxtal_scan(w, numor);
  w("         PRESET: " + fmt_f(numor.Preset, 14, 3));
  temperatures(w, numor);
  w("      VOLTMETER: " + fmt_f(numor.Voltmeter, 14, 3));
  w(" Magnetic Field: " + fmt_f(numor.Mag_Field, 14, 3));
  orientation_block(w, numor);
  counts_summary(w, numor);
  w(" ");
  w("  Profile with all counts in detector: ");
  // Time, monitor, the first two angles, the total count and the summed
  // pixels; a row or column the record does not hold is left out.
  const Matrix<float>& p = numor.Per_Frame_Values;
  const Matrix<float>& c = numor.Counts;
  std::string line;
  // Unlike the powder profile, the two matrices are bounded separately. With N_Frames 10, 6
  // columns of values and 8 of counts, frames 0 to 5 print both parts, frames 6 and 7 only the
  // sum, and the loop ends at frame 8.
  for (std::size_t f = 0; f < static_cast<std::size_t>(std::max(numor.N_Frames, 0)); ++f) {
    const bool has_values = f < p.cols();
    const bool has_counts = f < c.cols();
    if (!has_values && !has_counts) break;
    line.clear();
    if (has_values) {
      // Rows 0, 1, 3 and 4 are printed first as reals; row 2 is held back and follows as a rounded
      // integer. With four rows the line shows rows 0, 1, 3 and then 2.
      for (const std::size_t r : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}})
        if (r < p.rows()) line += fmt_f(p(r, f), 12, 2);
      if (p.rows() > 2) line += fmt_i(nint(p(2, f)), 8);
    }
    if (has_counts) {
      // Summed in double because a float can no longer represent every whole number above
      // 16777216, and adding small counts to a large total would lose them.
      double sum = 0.0;
      for (std::size_t k = 0; k < c.rows(); ++k) sum += c(k, f);
      line += fmt_i(nint(sum), 8);
    }
    w(line);
  }
}

// Common information and the sample list are printed for every instrument. The parameter sections
// depend on the instrument name; a name other than the two tested below ends the listing after the
// sample block.
void Write_Generic_Numor_Info(const Generic_Numor_Type& numor, int unit) {
  const Writer w{unit};
  w("#### Numor Information ####");
  w("Numor: " + fmt_i(numor.Numor, 6, 6));
  std::string instrument = "Instrument: " + std::string(numor.Instrument.trimmed());
  // Pads to 49 characters so that the date starts in the same column: "Instrument: KP5" has 15
  // characters and gets 34 blanks. Taking the maximum with the current size keeps a longer name
  // from being cut.
  instrument.resize(std::max<std::size_t>(instrument.size(), 49), ' ');
  w(instrument + "Date: " + std::string(numor.Date.trimmed()));
  w("Experimental Name: " + std::string(numor.Experiment_Name.trimmed()));
  w(" ");
  w("#---- Sample Information ----#");
  {
    const auto& l = numor.Sample_Info;
    const std::size_t n =
        std::min({static_cast<std::size_t>(std::max(l.Count, 0)), l.Labels.size(), l.Values.size()});
    // Written out here instead of through labelled, which would drop entries with a blank label;
    // this loop prints them.
    for (std::size_t i = 0; i < n; ++i)
      w(std::string(l.Labels[i].trimmed()) + ": " + std::string(l.Values[i].trimmed()));
  }
  w(" ");
  auto g158 = [](float v) { return fmt_g(v, 15, 8); };
  auto g154 = [](float v) { return fmt_g(v, 15, 4); };
  if (numor.Instrument == "KP5") {
    labelled(w, "#---- Diffractometer Optics and Reactor Parameters ----#", numor.Optics_Params, g158);
    labelled(w, "#---- Monochromator Motor Parameters ----#", numor.Mono_Motors, g158);
    labelled(w, "#---- Diffractometer Motor Parameters ----#", numor.Diffr_Motors, g158);
    labelled(w, "#---- Detector and DAS Parameters ----#", numor.Detector_Params, g158);
    labelled(w, "#---- Data Acquisition Parameters ----#", numor.Acq_Params, g158);
    labelled(w, "#---- Sample Status ----#", numor.Sample_Status, g158);
    w("#---- Counts Information ----#");
    const auto& c = numor.Counts_Info;
    // The number printed is the list's Count itself, under its first label; the entries of Values
    // are not shown for this instrument.
    if (c.Count > 0 && !c.Labels.empty()) w(label_of(c.Labels[0]) + fmt_i(c.Count, 8));
    w(" ");
  } else if (numor.Instrument == "KP2") {
    labelled(w, "#---- Data Acquisition Flags ----#", numor.Acq_Flags, [](int v) { return fmt_i(v, 6); });
    labelled(w, "#---- Data Acquisition Parameters ----#", numor.Acq_Params, g154);
    w("#---- Counts Information ----#");
    const auto& c = numor.Counts_Info;
    // At most the first three entries are printed, fewer if the list is shorter, and blank labels
    // are kept.
    const std::size_t n = std::min({static_cast<std::size_t>(std::max(c.Count, 0)), c.Labels.size(),
                                    c.Values.size(), std::size_t{3}});
    for (std::size_t i = 0; i < n; ++i) w(label_of(c.Labels[i]) + g154(static_cast<float>(c.Values[i])));
    w(" ");
  }
}

}  // namespace tavelox::rawdata
