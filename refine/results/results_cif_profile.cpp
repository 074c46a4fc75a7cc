// The powder-profile CIF of a pattern: the instrument and specimen template,
// the agreement factors, the observed (with sqrt(variance) as deviation),
// calculated and background intensity of every point outside the excluded
// regions and the reflections inside the refined range. Patterns that share
// a data-file code share the file: the first block of a run creates it, each
// later one is appended after reopening it (the file is closed after every
// block so nothing is lost when the run stops).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/strings_numtext.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results_cif.h"
#include "refine/results/results_cif_internal.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace cif_detail;

namespace {

namespace t = tavelox::textio;

// The test takes both ends of a region as excluded: with a region from 20.0 to 25.0, a position of
// exactly 25.0 is left out. A region whose low end lies above its high end excludes nothing,
// because no position can meet both conditions.
bool excluded(const job::Pattern_Control& pc, float x) noexcept {
  // A count outside 0 to 30 is cut to that range, so a negative one tests no region and the index
  // below stays under 30.
  const int nex = std::clamp(pc.Nex, 0, 30);
  for (int r = 0; r < nex; ++r)
    if (x >= pc.Excl_Low[static_cast<std::size_t>(r)] && x <= pc.Excl_High[static_cast<std::size_t>(r)]) return true;
  return false;
}

// The template of the instrument and specimen sections, each line padded to 92.
constexpr std::array<const char*, 90> kTemplate = {
    "#==============================================================================",
    "# 9. INSTRUMENT CHARACTERIZATION",
    "",
    "_exptl_special_details",
    "; ?",
    ";",
    "",
    "# if regions of the data are excluded, the reason(s) are supplied here:",
    "_pd_proc_info_excluded_regions",
    "; ?",
    ";",
    "",
    "# The following item is used to identify the equipment used to record",
    "# the powder pattern when the diffractogram was measured at a laboratory",
    "# other than the authors' home institution, e.g. when neutron or synchrotron",
    "# radiation is used.",
    "",
    "_pd_instr_location",
    "; ?",
    ";",
    "_pd_calibration_special_details           # description of the method used",
    "                                          # to calibrate the instrument",
    "; ?",
    ";",
    "",
    "_diffrn_ambient_temperature    ?",
    "_diffrn_source                 ?",
    "_diffrn_source_target          ?",
    "_diffrn_source_type            ?",
    // A blank before the value: glued to the name it would be part of the name.
    "_diffrn_measurement_device_type ?",
    "_diffrn_detector               ?",
    "_diffrn_detector_type          ?  # make or model of detector",
    "",
    "_pd_meas_scan_method           ?  # options are 'step', 'cont',",
    "                                  # 'tof', 'fixed' or",
    "                                  # 'disp' (= dispersive)",
    "_pd_meas_special_details",
    ";  ?",
    ";",
    "",
    "# The following two items identify the program(s) used (if appropriate).",
    "_computing_data_collection        ?",
    "_computing_data_reduction         ?",
    "",
    "# Describe any processing performed on the data, prior to refinement.",
    "# For example: a manual Lp correction or a precomputed absorption correction",
    "_pd_proc_info_data_reduction      ?",
    "",
    "# The following item is used for angular dispersive measurements only.",
    "",
    "_diffrn_radiation_monochromator   ?",
    "",
    "# The following items are used to define the size of the instrument.",
    "# Not all distances are appropriate for all instrument types.",
    "",
    "_pd_instr_dist_src/mono           ?",
    "_pd_instr_dist_mono/spec          ?",
    "_pd_instr_dist_src/spec           ?",
    "_pd_instr_dist_spec/anal          ?",
    "_pd_instr_dist_anal/detc          ?",
    "_pd_instr_dist_spec/detc          ?",
    "",
    "# 10. Specimen size and mounting information",
    "",
    "# The next three fields give the specimen dimensions in mm.  The equatorial",
    "# plane contains the incident and diffracted beam.",
    "",
    "_pd_spec_size_axial               ?       # perpendicular to",
    "                                          # equatorial plane",
    "",
    "_pd_spec_size_equat               ?       # parallel to",
    "                                          # scattering vector",
    "                                          # in transmission",
    "",
    "_pd_spec_size_thick               ?       # parallel to",
    "                                          # scattering vector",
    "                                          # in reflection",
    "",
    "_pd_spec_mounting                         # This field should be",
    "                                          # used to give details of the",
    "                                          # container.",
    "; ?",
    ";",
    "",
    "_pd_spec_mount_mode               ?       # options are 'reflection'",
    "                                          # or 'transmission'",
    "",
    "_pd_spec_shape                    ?       # options are 'cylinder'",
    "                                          # 'flat_sheet' or 'irregular'",
    "",
};

}  // namespace

namespace {

// The radiation and the agreement factors of pattern n.
void profile_statistics_lines(int unit, int n) {
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  const auto& pc = job::Pattern(n);
  o("     ");
  // Codes 0 and 2 name x-rays, 1 and 3 neutrons, 4 and -4 electrons. Any other code writes no
  // probe line at all.
  if (pc.Job == 0 || pc.Job == 2)
    o("_diffrn_radiation_probe                x-rays ");
  else if (pc.Job == 1 || pc.Job == 3)
    o("_diffrn_radiation_probe                neutrons ");
  else if (pc.Job == 4 || pc.Job == -4)
    o("_diffrn_radiation_probe                electrons ");
  // The wavelength goes out only for Uni 0, the case whose points the loop below labels as 2theta.
  if (pc.Uni == 0) o("_diffrn_radiation_wavelength        " + t::fmt_f(pc.Lambda1, 10, 4));
  const auto& st = cycle::Pattern_Statistics(n);
  auto r = [](float v) { return t::fmt_f(v, 12, 4); };
  // The agreement factors are kept in percent; CIF items take fractions.
  auto fraction = [](float v) { return t::fmt_f(v / 100.0f, 12, 6); };
  o("     ");
  o("#  The following profile R-factors are NOT CORRECTED for background");
  o("#  The sum is extended to all non-excluded points.");
  o("#  These are the current CIF standard");
  o(" ");
  // A stored Rp of 12.5 is written as 0.125000. The six agreement factors go through this division
  // by 100, while the two chi-square values further down use the plain formatter and keep their
  // size.
  o("_pd_proc_ls_prof_R_factor          " + fraction(st.All.Rp));
  o("_pd_proc_ls_prof_wR_factor         " + fraction(st.All.Rwp));
  o("_pd_proc_ls_prof_wR_expected       " + fraction(st.All.Rexp));
  o(" ");
  o("#  The following profile R-factors are CORRECTED for background");
  o("#  The sum is extended to all non-excluded points.");
  o("#  These items are not in the current CIF standard, but are defined above");
  o(" ");
  o("_pd_proc_ls_prof_cR_factor          " + fraction(st.All.Rp_Conv));
  o("_pd_proc_ls_prof_cwR_factor         " + fraction(st.All.Rwp_Conv));
  o("_pd_proc_ls_prof_cwR_expected       " + fraction(st.All.Rexp_Conv));
  o(" ");
  o("#  The following items are not in the CIF standard, but are defined above");
  o(" ");
  o("_pd_proc_ls_prof_chi2           " + r(st.All.Chi2));
  // This value comes from the Bragg statistics, not from the All group that supplies the others,
  // which is why the two chi-square lines can differ.
  o("_pd_proc_ls_prof_echi2          " + r(st.Bragg.Chi2));
}

// The descriptions of the background, absorption and profile function.
void profile_method_lines(int unit) {
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  o("  ");
  o("_pd_proc_ls_background_function   ");
  // A semicolon in the first column opens a CIF text field and the next one in that column closes
  // it. The semicolon lines of this function therefore work in pairs, and removing or indenting
  // one would make the following items part of the text.
  o(";   Zenthrop Background function number  ");
  o(pad(";", 79));
  o(pad("", 79));
  o(pad("_exptl_absorpt_process_details", 79));
  o(";   Zenthrop Absorption/surface roughness correction    ");
  o(pad(" No correction is applied ?.", 79));
  o(pad(";", 79));
  o(pad("", 79));
  o(pad("_pd_proc_ls_profile_function", 79));
  o(pad(";", 79));
  o(pad(";", 79));
  o(pad("_pd_proc_ls_peak_cutoff 0.00500", 79));
  o("_pd_calc_method  \"   Rietveld Refinement\" ");
  o(pad("", 79));
  o("#---- raw/calc data loop -----   ");
}

// The ranges and the loop of the points of pattern n (excluded regions left out).
void profile_point_loop(int unit, int n) {
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  const auto& pc = job::Pattern(n);
  const auto& jb = job::Job();
  // The zero shift of the pattern is subtracted from range ends, point positions and the
  // reflection limits, so these share one corrected scale.
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value;
  auto r14 = [](float v) { return t::fmt_f(v, 14, 6); };
  // The meas items give the limits as stored and the proc items give them after the zero shift.
  // With Thmin 10.0 and a zero of 0.02 the two minima read 10.000000 and 9.980000. The step is a
  // difference of positions, so the shift leaves it unchanged.
  if (pc.Uni == 0) {
    o("_pd_meas_2theta_range_min " + r14(pc.Thmin));
    o("_pd_meas_2theta_range_max " + r14(pc.Thmax));
    o("_pd_meas_2theta_range_inc " + r14(pc.Step));
    o("_pd_proc_2theta_range_min " + r14(pc.Thmin - zero));
    o("_pd_proc_2theta_range_max " + r14(pc.Thmax - zero));
    o("_pd_proc_2theta_range_inc " + r14(pc.Step));
  }
  // Time of flight and energy: the range lives in the point column itself;
  // a range item without a value would make the file unreadable.
  o(" ");
  // The names of this loop fix the order of the values in each row built below: point number,
  // position, observed, calculated and background intensity. A name added, removed or moved here
  // needs the same change in the row.
  o("loop_");
  o("_pd_proc_point_id");
  // For a Uni other than 0, 1 or 2 no position name is written. The row then carries eight blanks
  // in that place, which a reader takes as spacing, so names and values still match in number.
  if (pc.Uni == 0)
    o("_pd_proc_2theta_corrected   ");
  else if (pc.Uni == 1)
    o("_pd_proc_d_spacing ");
  else if (pc.Uni == 2)
    o("_pd_proc_energy_incident  ");
  o("_pd_proc_intensity_total");
  o("_pd_calc_intensity_total");
  o("_pd_proc_intensity_bkg_calc");
  o(" ");
  const auto& a = jb.Arrays;
  // TXV holds one row more than the other point columns: bound by all of them.
  int npts = detail::point_count(n);
  for (const auto* c : {&a.Y, &a.VAR, &a.YC, &a.BK}) npts = std::min(npts, static_cast<int>(c->extent(0)));
  // When VAR or BK has fewer than n columns there is nothing to read for this pattern: the loop
  // writes no point and the closing count is 0.
  const bool have_var = a.VAR.extent(1) >= static_cast<std::size_t>(n) && a.BK.extent(1) >= static_cast<std::size_t>(n);
  // This value divides the position in the Uni 1 branch. A stored zero is replaced by 1 so that
  // the division cannot give infinity.
  const float dtt1 = pc.Dtt1_Eff != 0.0f ? pc.Dtt1_Eff : 1.0f;
  const float zero_i = job::Resolution(n).Zero_i;
  // This counts the rows written, while i keeps the number of the point in the stored pattern.
  // With five points of which the third is excluded, the ids are 1, 2, 4 and 5 and the count is 4.
  int written = 0;
  std::string rec, txt;
  rec.reserve(140);
  for (int i = 1; i <= npts && have_var; ++i) {
    // The position is tested against the excluded regions as stored, before the zero is subtracted
    // for output.
    const float x = detail::col(a.TXV, i, n);
    if (excluded(pc, x)) continue;
    ++written;
    rec.clear();
    t::put_i(rec, i, 6);
    if (pc.Uni == 2) {
      // Five columns: the energy in eV needs a wider field than the 2theta layout.
      rec += ' ';
      // The factor 1000 turns the stored energy into eV: a corrected position of 12.5 is written
      // as 12500.0000.
      t::put_f(rec, (x - zero) * 1000.0f, 15, 4);
      rec += "  ";
    } else {
      rec += "   ";
      // For Uni 1 the position becomes a d spacing by taking off both zeros and dividing by dtt1.
      // A position of 10010 with zeros of 6 and 4 and a dtt1 of 5000 gives 2.0000. For Uni 0 only
      // the pattern zero is taken off.
      if (pc.Uni == 0)
        t::put_f(rec, x - zero, 8, 4);
      else if (pc.Uni == 1)
        t::put_f(rec, (x - zero - zero_i) / dtt1, 8, 4);
      else
        rec += std::string(8, ' ');
      rec += "   ";
    }
    // A variance of 400 gives a deviation of 20. A zero or negative variance is passed on as
    // deviation 0, since the square root of a negative number would put a NaN into the text.
    const float var = detail::col(a.VAR, i, n);
    // The buffer is set back to 50 blanks for every point, so no characters of the previous value
    // can remain in it.
    txt.assign(50, ' ');
    tavelox::strings::Value_Std_Text(detail::col(a.Y, i, n), var > 0.0f ? std::sqrt(var) : 0.0f, txt);
    // The observed value is trimmed on the right, so this column varies in width; the blank after
    // it keeps it apart from the calculated value.
    rec += t::trim_right(txt);
    rec += ' ';
    t::put_f(rec, detail::col(a.YC, i, n), 18, 4);
    t::put_f(rec, detail::col(a.BK, i, n), 18, 4);
    // Short rows are filled with blanks to 132 characters. A longer row is kept whole, because
    // cutting it would lose digits of the background.
    if (rec.size() < 132) rec.resize(132, ' ');
    o(rec);
  }
  // A data name after the rows ends the loop for a CIF reader, so this count must stay behind the
  // last point.
  o("_pd_proc_number_of_points" + t::fmt_i(written, 7));
}

// The loop of the reflections of pattern n inside its range.
void profile_reflection_loop(int unit, int n) {
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  const auto& pc = job::Pattern(n);
  const auto& jb = job::Job();
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value;
  std::string rec;
  rec.reserve(140);
  const auto& a = jb.Arrays;
  o(" ");
  o("loop_");
  for (const char* h : {"_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult", "_pd_refln_phase_id",
                        "_refln_observed_status", "_refln_F_squared_meas", "_refln_F_squared_calc",
                        "_refln_phase_calc", "_refln_d_spacing"})
    o(pad(std::string("      ") + h, 31));
  // The row count is cut to the shortest of the arrays read below, so that no index j runs past
  // the end of one of them.
  int nref = detail::reflection_count(n);
  for (const auto* c : {&a.FOBS, &a.FF, &a.FHASEN}) nref = std::min(nref, static_cast<int>(c->extent(0)));
  nref = std::min(nref, static_cast<int>(a.MLT.extent(0)));
  // Each of the four arrays needs a column for pattern n. If one lacks it the list stays without
  // reflections.
  if (a.FOBS.extent(1) < static_cast<std::size_t>(n) || a.FF.extent(1) < static_cast<std::size_t>(n) ||
      a.FHASEN.extent(1) < static_cast<std::size_t>(n) || a.MLT.extent(1) < static_cast<std::size_t>(n))
    nref = 0;
  // Both limits carry the zero shift, as the proc range items do. A reflection exactly on one of
  // them is kept.
  const float lo = pc.Thmin - zero, hi = pc.Thmax - zero;
  for (int j = 1; j <= nref; ++j) {
    const Reflection_Items it = Reflection_Items_Of(n, j);
    // A doublet's second wavelength repeats each reflection (with no
    // observed value of its own): the list holds the first one only.
    if (it.Code >= 2) continue;
    if (excluded(pc, it.Position) || it.Position < lo || it.Position > hi) continue;
    rec.clear();
    const int ph = it.Phase;
    // A phase with propagation vectors gives a satellite its fractional indices: h = 1 with a
    // first vector component of 0.5 is written as 1.50. These need two decimals in a field of
    // seven, while a reflection with ivk 0 keeps whole numbers in fields of four.
    if (ph >= 1 && ph <= job::kMaxPhases && job::Phase(ph).Nvk != 0 && it.ivk != 0) {
      // The size of ivk numbers the vector, counted from 1, and is capped at kMaxVectors before it
      // is used as an index.
      const int d = std::abs(it.ivk);
      const auto& v = codes::Vector(ph, std::min(d, codes::kMaxVectors));
      t::put_f(rec, static_cast<float>(it.h) + v.K[0].Value, 7, 2);
      t::put_f(rec, static_cast<float>(it.k) + v.K[1].Value, 7, 2);
      t::put_f(rec, static_cast<float>(it.l) + v.K[2].Value, 7, 2);
    } else {
      t::put_i(rec, it.h, 4);
      t::put_i(rec, it.k, 4);
      t::put_i(rec, it.l, 4);
    }
    t::put_i(rec, detail::col(a.MLT, j, n), 3);
    t::put_i(rec, ph, 3);
    // The observed status is the fixed letter o for every reflection listed.
    rec += "  o  ";
    t::put_f(rec, detail::col(a.FOBS, j, n), 14, 4);
    t::put_f(rec, detail::col(a.FF, j, n), 14, 4);
    // The factor is 180 divided by pi: the phase is stored in radians and written in degrees, so
    // 1.570796 becomes 90.00.
    t::put_f(rec, detail::col(a.FHASEN, j, n) * 57.29578f, 8, 2);
    t::put_f(rec, it.d, 10, 5);
    o(rec);
  }
}

// The lines that test the character set of a file sent on.
void character_set_lines(int unit) {
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  o(" ");
  o(pad("# The following lines are used to test the character set of files sent by", 78));
  o(pad("# network email or other means. They are not part of the CIF data set.", 78));
  o(pad("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78));
  o("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

}  // namespace

// Pattern 0 is allowed and gives a block with the template alone; patterns 1 to kMaxPatterns get
// the full block. The result is false for a number outside that range or a file that cannot be
// opened, and otherwise what closing the unit reports.
bool Write_Powder_Profile_CIF(std::string_view file_name, int n) {
  if (n < 0 || n > job::kMaxPatterns) return false;
  auto& files = profile_files();
  const std::string key(file_name);
  // This lookup has to come before the indexing with files[key] below, since that indexing creates
  // the entry and would make every file look already started. The name is compared as text, so two
  // spellings of one path count as two files.
  const bool append = files.count(key) != 0;
  const int unit = open_result_file(file_name, append);
  if (unit == 0) return false;
  // The entry is made only once the file is open. After a failed first opening the next call
  // therefore still creates the file instead of appending to it.
  std::vector<std::string>& names = files[key];
  auto o = [unit](std::string_view s) { t::write_record(unit, s); };
  const auto& jb = job::Job();
  const std::string rule47 = "#" + std::string(46, '=');
  o(" ");
  o(rule47);
  o("# Powder diffraction pattern number " + t::fmt_i(n, 3));
  o(rule47);
  o(" ");
  // Pattern 0 has no data file of its own, and its index would be -1, so the code stays empty
  // there.
  const std::string code =
      n >= 1 ? trim(jb.Files.Data_File_Names[static_cast<std::size_t>(n - 1)].view()) : std::string();
  // The call also records the chosen name in the list kept for this file. If two patterns share
  // the code lab6, the second block becomes lab6_2, as long as that name is free too.
  const std::string block = Cif_Block_Name(code, names, "profile");
  o("data_" + block);
  o(" ");
  // Without a data-file code the block still needs a heading and takes one built from "profile",
  // but its id item is left as unknown.
  if (code.empty())
    o("_pd_block_id      ?");
  else
    o("_pd_block_id    " + block);
  for (const char* l : kTemplate) o(pad(l, 92));
  // Everything after the template reads data of pattern n by an index that starts at 1, so pattern
  // 0 must end here, with its unit closed.
  if (n == 0) return job::Close_Result_Unit(unit);
  profile_statistics_lines(unit, n);
  profile_method_lines(unit);
  profile_point_loop(unit, n);
  profile_reflection_loop(unit, n);
  character_set_lines(unit);
  return job::Close_Result_Unit(unit);
}

}  // namespace refine::results
