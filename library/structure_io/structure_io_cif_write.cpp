// CIF writers: the submission forms (single-crystal and powder) with "?" for
// what the library cannot know, the compact structural CIF, and the skeleton
// of a powder-profile block. U in angstrom^2 (B/8pi^2); CIF occupancies are
// the chemical ones (Occ*M/Mult). Files are written under a temporary name and
// renamed when complete; failures set FileFormats_Error / _Text.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "foundations/textio_format.h"
#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "foundations/textio_units.h"
#include "structure_io/structure_io_internal.h"

namespace tavelox::structure_io {

namespace {

// Divisor that turns B into U: B = 0.7896 gives U = 0.0100. It serves both the isotropic values
// and the "b_ij" tensors, so changing it shifts both loops of atom_sites.
constexpr double kEightPi2 = 78.95683520871486;

// Owns one output unit from construction to close(). The section functions below take it by
// reference and only append lines, so the order of their calls is the order of the file. None of
// them checks for errors: once no unit is held, writing simply does nothing.
class CifOut {
 public:
  // Copies both names, so the caller's views need not outlive the object. The error state is
  // cleared first, which means an error left by an earlier call does not survive the start of a
  // new file. Callers test ok() before writing.
  CifOut(std::string_view name, std::string_view routine) : name_(textio::trim(name)), routine_(routine) {
    Clear_Error_FileFormats();
    unit_ = strings::Get_Free_Logical_Unit();
    // A unit number below 1 means none was free, and the open is then not attempted.
    if (unit_ < 1 || textio::open_unit(unit_, name_, textio::OpenMode::Write) != 0) {
      detail::set_sio_error(routine_, ": the file ", name_, " cannot be created");
      // Zero marks "no file". Without this reset, ok() would report success after a failed open,
      // and the destructor would try to close a unit that was not opened.
      unit_ = 0;
    }
  }
  // Covers early returns and exceptions. After an explicit close() it does nothing, because unit_
  // is already 0.
  ~CifOut() { close(); }
  // A copy would hold the same unit number and close it a second time, so copying is ruled out.
  CifOut(const CifOut&) = delete;
  CifOut& operator=(const CifOut&) = delete;

  bool ok() const { return unit_ != 0; }
  // Passes failed_ along with the text, so a write error can be remembered between lines and taken
  // into account in close().
  void line(std::string_view text) {
    if (unit_ != 0) detail::write_line(unit_, text, failed_, routine_);
  }
  void blank() { line(" "); }
  // 78 characters in total, one '#' and 77 '='. The leading '#' makes the rule a CIF comment.
  void sep() { line("#" + std::string(77, '=')); }
  // A placeholder item: its "?" in column 38 (35 for chemical-data and _pd_ items).
  void item(std::string_view name, bool narrow = false) {
    // A 36-character name is padded to 37 and gets its "?" in column 38. At 37 characters or more
    // there is no room left, so the name is followed by one blank and "?", which then stands
    // further right. The blank must stay, since it separates the tag from its value.
    const std::size_t col = narrow || name.starts_with("_pd_") ? 35 : 38;
    line(name.size() + 1 < col ? textio::padded(name, col - 1) + "?" : std::string(name) + " ?");
  }
  // Writes a CIF text field. A semicolon opens and closes such a field only in the first column,
  // so content must begin with ";" and neither line may be indented. Passing ";" alone gives an
  // empty field, and an empty name gives a bare value, as the author loop uses.
  void text(std::string_view name, std::string_view content = "; ?") {
    line(name);
    line(content);
    line(";");
  }
  void items(std::initializer_list<std::string_view> names, bool narrow = false) {
    for (std::string_view n : names) item(n, narrow);
  }
  // Writes the names and a single row with one "?" per name, so five names give "? ? ? ? ?". CIF
  // needs the number of values to be a multiple of the number of names; building the row from the
  // list keeps that true when a name is added.
  void loop(std::initializer_list<std::string_view> names, bool indent = true) {
    line("loop_");
    std::string row;
    for (std::string_view n : names) {
      line(indent ? "    " + std::string(n) : std::string(n));
      row += row.empty() ? "?" : " ?";
    }
    line(row);
  }
  // May be called repeatedly: the first call sets unit_ to 0 and later ones return at once.
  void close() {
    if (unit_ == 0) return;
    // The unit is closed even after a failed write; failed_ only suppresses the second message, so
    // the report of the first failure is kept.
    if (textio::close_unit(unit_) != 0 && !failed_)
      detail::set_sio_error(routine_, ": the file ", name_, " could not be completed");
    unit_ = 0;
  }

 private:
  std::string name_;
  std::string routine_;
  int unit_ = 0;
  bool failed_ = false;
};

// The text is built in a 30-character blank buffer and only its right side is trimmed. Callers
// that need the number to start at a fixed column, such as the cell lines, trim the left side
// themselves.
std::string vtext(float v, float s) {
  std::string t(30, ' ');
  strings::Value_Std_Text(v, s, t);
  return std::string(textio::trim_right(t));
}

// The name after "data_": a CIF data-block code is one token, so the blanks
// around the name go and every blank, tab or other non-printing character
// inside it becomes '_' ("my block" is written data_my_block; "data_  my
// block" would be refused by CIF readers). An empty or blank name gives '?'.
std::string block_code(std::string_view name) {
  std::string code(textio::trim(name));
  for (char& c : code)
    if (c <= ' ' || c == '\x7f') c = '_';
  // The caller then writes "data_?", the line which the notes in the global part ask the user to
  // complete.
  return code.empty() ? std::string("?") : code;
}

// Every line starts with '#', so CIF readers skip the block wherever it stands. Both public
// writers end their files with it, except for the compact form.
void character_set_lines(CifOut& o) {
  o.line("# The following lines are used to test the character set of files sent by");
  o.line("# network email or other means. They are not part of the CIF data set.");
  o.line("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  o.line("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./");
}

void heading(CifOut& o, std::string_view title) {
  o.sep();
  o.blank();
  o.line(title);
  o.blank();
}

// Written under "data_global", ahead of the structure's own data block, so these tags belong to
// the publication as a whole. Forms 0 and 1 use it; form 2 leaves it out.
void global_sections(CifOut& o) {
  heading(o, "# PROCESSING SUMMARY (IUCr Office Use Only)");
  o.item("_journal_data_validation_number");
  o.blank();
  o.items({"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
           "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
           "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
           "_journal_coeditor_code"});
  o.text("_journal_coeditor_notes");
  o.item("_journal_techeditor_code");
  o.text("_journal_techeditor_notes");
  o.items({"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume", "_journal_issue",
           "_journal_page_first", "_journal_page_last", "_journal_paper_category", "_journal_suppl_publ_number",
           "_journal_suppl_publ_pages"});
  o.blank();
  heading(o, "# 1. SUBMISSION DETAILS");
  o.item("_publ_contact_author_name");
  o.text("_publ_contact_author_address");
  o.blank();
  o.items({"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"});
  o.blank();
  o.text("_publ_contact_letter");
  o.blank();
  o.items({"_publ_requested_journal", "_publ_requested_coeditor_name", "_publ_requested_category"});
  o.blank();
  heading(o, "# 3. TITLE AND AUTHOR LIST");
  o.text("_publ_section_title");
  o.text("_publ_section_title_footnote", ";");
  o.blank();
  o.line("# The loop structure below should contain the names and addresses of all");
  o.line("# authors, in the required order of publication. Repeat as necessary.");
  o.line("loop_");
  o.line("    _publ_author_name");
  o.line("    _publ_author_footnote");
  o.line("    _publ_author_address");
  // First of three values for the three names above. The two text fields that follow supply the
  // footnote and the address, so the loop holds one complete author row. Adding a name to the loop
  // means adding a value here as well.
  o.line("?");
  o.text("", "; ?");
  o.text("", "; ?");
  o.blank();
  heading(o, "# 4. TEXT");
  o.text("_publ_section_synopsis", ";  ?");
  for (std::string_view n : {"_publ_section_abstract", "_publ_section_comment", "_publ_section_exptl_prep",
                             "_publ_section_exptl_refinement", "_publ_section_references",
                             "_publ_section_figure_captions", "_publ_section_acknowledgements"})
    o.text(n);
  o.blank();
  o.sep();
  o.blank();
  o.sep();
  o.line("# If more than one structure is reported, the remaining sections should be");
  o.line("# completed per structure. For each data set, replace the '?' in the");
  o.line("# data_? line below by a unique identifier.");
  o.blank();
}

void chemical_section(CifOut& o) {
  heading(o, "# 5. CHEMICAL DATA");
  o.text("_chemical_name_systematic");
  o.items({"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
           "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
           "_chemical_formula_weight", "_chemical_melting_point", "_chemical_compound_source"},
          true);
  o.blank();
  o.loop({"_atom_type_symbol", "_atom_type_description", "_atom_type_scat_dispersion_real",
          "_atom_type_scat_dispersion_imag", "_atom_type_scat_source", "_atom_type_scat_length_neutron"});
  o.blank();
}

void symmetry_and_cell(CifOut& o, const Cell_Type& cell, const SpaceGroup_Type& spg) {
  o.item("_symmetry_cell_setting");
  // The quotes are required: a symbol such as P n m a contains blanks and would otherwise be read
  // as four values.
  o.line(textio::padded("_symmetry_space_group_name_H-M", 37) + "'" + std::string(spg.HM_Symbol.trimmed()) + "'");
  o.line(textio::padded("_symmetry_space_group_name_Hall", 37) + "'" + std::string(spg.Hall_Symbol.trimmed()) +
         "'");
  o.blank();
  o.line("loop_");
  o.line("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  // Bounded by both the multiplicity and the symbols actually stored: a multiplicity of 8 with 4
  // stored symbols writes 4 lines rather than reading past the end.
  const int m = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Op_Symbols.size()));
  for (int k = 0; k < m; ++k) o.line("'" + std::string(spg.Op_Symbols[static_cast<std::size_t>(k)].trimmed()) + "'");
  o.blank();
  static constexpr std::array<std::string_view, 3> kLen = {"_cell_length_a", "_cell_length_b", "_cell_length_c"};
  static constexpr std::array<std::string_view, 3> kAng = {"_cell_angle_alpha", "_cell_angle_beta",
                                                           "_cell_angle_gamma"};
  for (std::size_t k = 0; k < 3; ++k)
    o.line(textio::padded(kLen[k], 37) +
           std::string(detail::trimmed(vtext(cell.Cell_Lengths[k], cell.Cell_Lengths_Std[k]))));
  for (std::size_t k = 0; k < 3; ++k)
    o.line(textio::padded(kAng[k], 37) +
           std::string(detail::trimmed(vtext(cell.Cell_Angles[k], cell.Cell_Angles_Std[k]))));
  // The volume is written with four decimals and without a standard deviation, unlike the lengths
  // and angles. The field of 14 after 31 padded columns ends in column 45, so 123.4567 starts in
  // column 38 like the values above.
  o.line(textio::padded("_cell_volume", 31) + textio::fmt_f(cell.Cell_Volume, 14, 4));
}

// Reached with code 0 (single crystal) or 1 (powder) only, because the compact form skips it. The
// else branch therefore means powder. The first items and the absorption items are common to both.
void crystal_rest(CifOut& o, int code) {
  o.items({"_cell_formula_units_Z", "_cell_measurement_temperature"});
  o.text("_cell_special_details");
  if (code == 0) {
    o.items({"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"});
    o.blank();
    o.items({"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
             "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
             "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas", "_exptl_crystal_density_method",
             "_exptl_crystal_F_000"});
  } else {
    o.line("# The next three fields give the specimen dimensions in mm.  The equatorial");
    o.line("# plane contains the incident and diffracted beam.");
    o.items({"_pd_spec_size_axial", "_pd_spec_size_equat", "_pd_spec_size_thick"});
    o.text("_pd_spec_mounting");
    o.items({"_pd_spec_mount_mode", "_pd_spec_shape", "_pd_char_particle_morphology", "_pd_char_colour",
             "_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"});
  }
  o.blank();
  o.line("# The following item is the same as CHEMICAL_CONN_ATOM_TYPE_SYMBOL");
  o.items({"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type", "_exptl_absorpt_process_details",
           "_exptl_absorpt_correction_T_min", "_exptl_absorpt_correction_T_max"});
  o.blank();
}

// The code has the same meaning as in crystal_rest. Powder items are added in two places, the
// instrument location before the radiation items and the measured pattern after them, while the
// reflection counts, index limits and standards belong to the single-crystal form.
void experimental(CifOut& o, int code) {
  heading(o, "# 7. EXPERIMENTAL DATA");
  o.text("_exptl_special_details");
  if (code == 1) {
    o.line("# The following item is used to identify the equipment used to record");
    o.line("# the powder pattern when the diffractogram was measured at a laboratory");
    o.line("# other than the authors' home institution, e.g. when neutron or synchrotron");
    o.line("# radiation is used.");
    o.text("_pd_instr_location");
    o.text("_pd_calibration_special_details");
  }
  o.blank();
  o.items({"_diffrn_ambient_temperature", "_diffrn_radiation_type", "_diffrn_radiation_wavelength",
           "_diffrn_radiation_source", "_diffrn_source", "_diffrn_source_target", "_diffrn_source_type"});
  o.blank();
  o.items({"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type", "_diffrn_measurement_method",
           "_diffrn_detector_area_resol_mean", "_diffrn_detector", "_diffrn_detector_type"});
  o.blank();
  if (code == 0) {
    o.items({"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
             "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max", "_diffrn_reflns_theta_full",
             "_diffrn_measured_fraction_theta_max", "_diffrn_measured_fraction_theta_full",
             "_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
             "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
             "_diffrn_reflns_reduction_process"});
    o.blank();
    o.items({"_diffrn_standards_number", "_diffrn_standards_interval_count", "_diffrn_standards_interval_time",
             "_diffrn_standards_decay_%"});
    o.loop({"_diffrn_standard_refln_index_h", "_diffrn_standard_refln_index_k", "_diffrn_standard_refln_index_l"});
  } else {
    o.line("# The following four items give details of the measured (not processed)");
    o.line("# powder pattern.  Angles are in degrees.");
    o.item("_pd_meas_scan_method");
    o.text("_pd_meas_special_details", ";  ?");
    o.items({"_pd_meas_number_of_points", "_pd_meas_2theta_range_min", "_pd_meas_2theta_range_max",
             "_pd_meas_2theta_range_inc"});
    o.line("# The following two items identify the program(s) used (if appropriate).");
    o.items({"_pd_instr_dist_src/spec", "_pd_instr_dist_spec/detc", "_pd_meas_2theta_fixed"});
  }
  o.blank();
}

// Only the opening part depends on the code: reflection counts for a single crystal, profile-fit
// items for powder. The least-squares and program items after it are shared by both forms.
void refinement(CifOut& o, int code) {
  heading(o, "# 8. REFINEMENT DATA");
  o.text("_refine_special_details");
  o.blank();
  if (code == 0) {
    o.items({"_reflns_number_total", "_reflns_number_gt", "_reflns_threshold_expression"});
  } else {
    o.line("# Use the next field to give any special details about the fitting of the");
    o.line("# powder pattern.");
    o.text("_pd_proc_ls_special_details");
    o.line("# The next three items are given as text.");
    o.items({"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"});
    o.text("_pd_proc_ls_pref_orient_corr");
    o.items({"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor", "_pd_proc_ls_prof_wR_expected"});
    o.line("# The following four items apply to angular dispersive measurements.");
    o.line("# 2theta minimum, maximum and increment (in degrees) are for the");
    o.line("# intensities used in the refinement.");
    o.items({"_pd_proc_2theta_range_min", "_pd_proc_2theta_range_max", "_pd_proc_2theta_range_inc",
             "_pd_proc_wavelength", "_pd_block_diffractogram_id", "_pd_proc_info_excluded_regions",
             "_pd_proc_info_data_reduction"});
  }
  o.blank();
  o.items({"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
           "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt",
           "_refine_ls_wR_factor_all", "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all",
           "_refine_ls_goodness_of_fit_ref", "_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs",
           "_refine_ls_number_reflns", "_refine_ls_number_parameters", "_refine_ls_number_restraints",
           "_refine_ls_number_constraints", "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme",
           "_refine_ls_weighting_details", "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean",
           "_refine_diff_density_max", "_refine_diff_density_min", "_refine_ls_extinction_method",
           "_refine_ls_extinction_coef", "_refine_ls_abs_structure_details", "_refine_ls_abs_structure_Flack",
           "_refine_ls_abs_structure_Rogers"});
  o.blank();
  o.line("# The following items are used to identify the programs used.");
  o.items({"_computing_data_collection", "_computing_cell_refinement", "_computing_data_reduction",
           "_computing_structure_solution", "_computing_structure_refinement", "_computing_molecular_graphics",
           "_computing_publication_material"});
  o.blank();
}

// Tensor and standard deviations start at zero, so a Utype that u_form does not recognise yields
// zeros instead of undefined numbers.
struct UValues {
  atoms::Tensor6 u{}, s{};
};

// Brings the three supported tensor conventions to U, converting values and standard deviations
// alike. atom_sites calls it only for these same three Utype strings; a new convention has to be
// added here and in both of its tests, or the atom is written with "?" or with zeros.
UValues u_form(const Atom_Type& a, const Cell_Type& cell) {
  UValues r;
  if (a.Utype == "u_ij") {
    r.u = a.U;
    r.s = a.U_Std;
  } else if (a.Utype == "beta") {
    r.u = cell::Betaij_To_Uij(a.U, cell);
    // The conversion from beta to U multiplies each component by a factor that depends only on the
    // cell, so the same routine can be applied to the standard deviations.
    r.s = cell::Betaij_To_Uij(a.U_Std, cell);
  } else if (a.Utype == "b_ij") {
    for (std::size_t k = 0; k < 6; ++k) {
      r.u[k] = static_cast<float>(a.U[k] / kEightPi2);
      r.s[k] = static_cast<float>(a.U_Std[k] / kEightPi2);
    }
  }
  // A standard deviation has no sign, so whatever sign the input or the conversion carried is
  // dropped.
  for (float& s : r.s) s = std::fabs(s);
  return r;
}

// Makes two passes over the same atoms: the first writes one row per atom and notes whether an
// anisotropic tensor occurred, the second writes the tensors of those atoms. The label is built
// identically in both passes, since CIF readers match the two loops by it.
void atom_sites(CifOut& o, const Cell_Type& cell, const SpaceGroup_Type& spg, const Atom_List_Type& atm) {
  // Guards against a Num_Atoms larger than the stored list.
  const int n = std::min<int>(atm.Num_Atoms, static_cast<int>(atm.Atom.size()));
  // Leaves before "loop_" is written, because a loop with names but no values is not valid CIF.
  if (n <= 0) {
    o.line("# No atoms");
    return;
  }
  o.line("loop_");
  for (std::string_view name : {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                                "_atom_site_U_iso_or_equiv", "_atom_site_occupancy"})
    o.line("    " + std::string(name));
  o.line("    _atom_site_adp_type              # Not in version 2.0.1");
  o.line("    _atom_site_type_symbol");
  bool any_aniso = false;
  const float m = static_cast<float>(spg.Multiplicity);
  for (int k = 0; k < n; ++k) {
    const Atom_Type& a = atm.Atom[static_cast<std::size_t>(k)];
    // The chemical occupancy: the library's occupancy carries Mult/M.
    float occ = a.Occ, socc = a.Occ_Std;
    // With M = 8 and Mult = 4, a stored occupancy of 0.5 becomes 0.5*8/4 = 1.0. If either
    // multiplicity is not positive the stored value is written unchanged, which avoids a division
    // by zero and occupancies wiped out by M = 0.
    if (a.Mult > 0 && m > 0.0f) {
      occ = a.Occ * m / static_cast<float>(a.Mult);
      socc = a.Occ_Std * m / static_cast<float>(a.Mult);
    }
    std::string lab(a.Lab.trimmed());
    if (lab.empty()) lab = "?";
    // A blank would split the label into two values and shift the rest of the row, so "Fe 1" is
    // written Fe_1.
    std::replace(lab.begin(), lab.end(), ' ', '_');
    std::string row = " " + lab;
    for (std::size_t j = 0; j < 3; ++j) row += " " + vtext(a.X[j], a.X_Std[j]);
    // Each branch must add exactly three values, U, occupancy and displacement type, in the order
    // of the header. With the label, three coordinates and the symbol, that makes the eight
    // columns of the loop.
    if (a.ThType == "isotr") {
      row += " " + vtext(static_cast<float>(a.Biso / kEightPi2), static_cast<float>(a.Biso_Std / kEightPi2));
      row += " " + vtext(occ, socc) + " Uiso";
    } else if (a.ThType == "aniso" && (a.Utype == "u_ij" || a.Utype == "beta" || a.Utype == "b_ij")) {
      any_aniso = true;
      const UValues u = u_form(a, cell);
      const float ueq = cell::Uij_To_Uequiv(cell, u.u);
      // Treats the equivalent U as the mean of U11, U22 and U33 with independent errors; the
      // off-diagonal deviations are not used. Three deviations of 0.003 give sqrt(0.000027)/3,
      // about 0.0017.
      const float seq = std::sqrt(u.s[0] * u.s[0] + u.s[1] * u.s[1] + u.s[2] * u.s[2]) / 3.0f;
      row += " " + vtext(ueq, seq) + " " + vtext(occ, socc) + " Uani";
    } else {
      // Other thermal types, and anisotropic atoms with an unsupported Utype, keep their row: "?"
      // stands for the unknown U and "." for the missing displacement type, so the column count
      // still holds.
      row += " ? " + vtext(occ, socc) + " .";
    }
    std::string sym(a.Sfac_Symb.trimmed());
    // The scattering-factor symbol has priority, then the chemical symbol, then "?", so that the
    // last column is not left empty.
    if (sym.empty()) sym = std::string(a.Chem_Symb.trimmed());
    if (sym.empty()) sym = "?";
    row += " " + sym;
    o.line(row);
  }
  // Without this return, a structure with no tensor would end in a second loop that has no values.
  if (!any_aniso) return;
  o.blank();
  o.line("loop_");
  for (std::string_view name : {"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                                "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                                "_atom_site_aniso_U_23", "_atom_site_aniso_type_symbol"})
    o.line("    " + std::string(name));
  for (int k = 0; k < n; ++k) {
    const Atom_Type& a = atm.Atom[static_cast<std::size_t>(k)];
    // Must stay the same test as in the first pass. If it were stricter, atoms marked Uani could
    // lack a tensor row, and the loop could even end up empty.
    if (a.ThType != "aniso" || !(a.Utype == "u_ij" || a.Utype == "beta" || a.Utype == "b_ij")) continue;
    const UValues u = u_form(a, cell);
    std::string lab(a.Lab.trimmed());
    if (lab.empty()) lab = "?";
    std::replace(lab.begin(), lab.end(), ' ', '_');
    std::string row = " " + lab;
    // Components go out in stored order, so the header names above have to follow the index order
    // of the tensor.
    for (std::size_t j = 0; j < 6; ++j) row += " " + vtext(u.u[j], u.s[j]);
    std::string sym(a.Sfac_Symb.trimmed());
    if (sym.empty()) sym = std::string(a.Chem_Symb.trimmed());
    if (sym.empty()) sym = "?";
    o.line(row + "  " + sym);
  }
}

// Consists of placeholders only; no distances or angles are computed from the atoms. The wider
// loops pass false to write their names without indentation.
void geometry(CifOut& o) {
  heading(o, "# 10. MOLECULAR GEOMETRY");
  o.item("_geom_special_details");
  o.blank();
  o.loop({"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
          "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"});
  o.blank();
  o.loop({"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
          "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"});
  o.blank();
  o.loop({"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
          "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3",
          "_geom_angle", "_geom_angle_publ_flag"},
         false);
  o.blank();
  o.loop({"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2", "_geom_torsion_atom_site_label_3",
          "_geom_torsion_atom_site_label_4", "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
          "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion",
          "_geom_torsion_publ_flag"},
         false);
  o.blank();
  o.loop({"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
          "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
          "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA", "_geom_hbond_angle_DHA",
          "_geom_hbond_publ_flag"},
         false);
  o.blank();
}

}  // namespace

// Code 0 gives the single-crystal form, 1 the powder form and 2 the compact file with cell,
// symmetry and atoms. Failures are reported through the error state only, so callers have to check
// it after the call.
void Write_Cif_Form(std::string_view File_Name, int Code, std::string_view Block_Name, const Cell_Type& Cell,
                    const SpaceGroup_Type& Spg, const Atom_List_Type& Atm) {
  Clear_Error_FileFormats();
  // Checked before the file is opened, so an invalid code does not touch an existing file of that
  // name.
  if (Code < 0 || Code > 2) {
    detail::set_sio_error("Write_Cif_Form: form code ", Code, " is not 0, 1 or 2");
    return;
  }
  CifOut o(File_Name, "Write_Cif_Form");
  if (!o.ok()) return;
  if (Code == 0) {
    o.line(std::string(78, '#'));
    o.line("###    CIF submission form for molecular structure report (Acta Cryst. C)  ###");
    o.line(std::string(78, '#'));
    o.blank();
  }
  if (Code == 2) {
    o.line(std::string(66, '#'));
    o.line("###    CIF file from Tavelox, contains only structural data    ###");
    o.line(std::string(66, '#'));
    o.blank();
  } else {
    o.sep();
    o.line("data_global");
    o.sep();
    o.blank();
    global_sections(o);
  }
  // A CIF data block runs until the next "data_" line, so everything written from here on belongs
  // to this structure. The global sections must therefore come before it.
  o.line("data_" + block_code(Block_Name));
  o.blank();
  if (Code == 2) {
    o.blank();
    o.sep();
    o.blank();
    o.line("# 6. CRYSTAL DATA");
    o.blank();
  } else {
    chemical_section(o);
    heading(o, Code == 1 ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA");
  }
  symmetry_and_cell(o, Cell, Spg);
  o.blank();
  // The compact form goes straight from the cell to the atoms, which is why the section functions
  // in between need to distinguish only codes 0 and 1.
  if (Code != 2) {
    crystal_rest(o, Code);
    experimental(o, Code);
    refinement(o, Code);
  }
  heading(o, "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  atom_sites(o, Cell, Spg, Atm);
  if (Code == 2) {
    o.close();
    return;
  }
  o.blank();
  o.line("# Note: if the displacement parameters were refined anisotropically");
  o.line("# the U matrices should be given as for single-crystal studies.");
  o.blank();
  geometry(o);
  o.blank();
  o.sep();
  o.blank();
  o.sep();
  o.line("# Additional structures (last six sections and associated data_? identifiers)");
  o.line("# may be added at this point.");
  o.sep();
  o.blank();
  character_set_lines(o);
  o.close();
}

// Creates a file of its own with a single "data_profile" block, rather than adding to a form
// written earlier. No profile points are passed in, so the loop is left as a template to be
// filled.
void Write_Cif_Pattern_Block(std::string_view File_Name, int Block_Id) {
  CifOut o(File_Name, "Write_Cif_Pattern_Block");
  if (!o.ok()) return;
  o.line("data_profile");
  o.blank();
  // Zero stands for "no identifier" and is written as "?". Any other number follows the padded tag
  // in a field of three, so 7 ends in column 22.
  o.line(Block_Id == 0 ? std::string("_pd_block_id      ?") : textio::padded("_pd_block_id", 19) + textio::fmt_i(Block_Id, 3));
  o.blank();
  o.line("loop_");
  o.line("_pd_proc_point_id");
  o.line("_pd_proc_2theta_corrected             # one of ");
  o.line("_pd_proc_energy_incident              # these ");
  o.line("_pd_proc_d_spacing                    # three");
  o.line("_pd_proc_intensity_net");
  o.line("_pd_calc_intensity_net ");
  o.line("_pd_proc_ls_weight      ");
  // Seven placeholders for the seven names above; the two counts must change together.
  o.line("?     ?     ?     ?     ?     ?     ?");
  o.blank();
  character_set_lines(o);
  o.close();
}

}  // namespace tavelox::structure_io
