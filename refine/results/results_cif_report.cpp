// The CIF structure report: the global block of publication items (left for
// the user), then per phase its chemical, crystal, experimental, refinement,
// atom and geometry sections, each item the refined value where the job
// knows it and "?" otherwise. Lines follow the layout of a structure-report
// submission template; the block names are made valid CIF names (no blanks,
// unique, at most 75 characters) so that every CIF reader takes the file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/codes/codes_walk.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results_cif.h"
#include "refine/results/results_cif_internal.h"
#include "refine/results/results_final.h"
#include "refine/results/results_final_internal.h"
#include "refine/setup/setup.h"
#include "spacegroups/symmetry_optext.h"

namespace refine::results {

namespace cif_detail {

// The leading '#' makes the 78-character line a CIF comment, so it can stand between any two
// items.
std::string rule() { return "#" + std::string(77, '='); }

// The question mark lands in the given column, counted from 1. The 27 characters of
// _diffrn_ambient_temperature with column 38 are filled to 37 and the mark follows as the 38th. A
// name too long for the column still gets one blank, since a mark glued to the name would become
// part of it.
std::string placeholder(std::string_view name, int column) {
  std::string s(name);
  // The inner maximum stops a column of 0 from turning into a huge unsigned width in the cast.
  const std::size_t w = std::max<std::size_t>(static_cast<std::size_t>(std::max(column - 1, 0)), s.size() + 1);
  s.resize(w, ' ');
  return s + "?";
}

// Only blanks are taken off, not tabs, and a text of blanks alone gives an empty string. Callers
// use that empty result as the sign that a name, label or symbol was not given.
std::string trim(std::string_view text) {
  const auto b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

// The text is built in a blank buffer of 50 characters and both ends are trimmed afterwards, so
// that callers can place it directly behind a label. A sigma of 0 is what callers pass for a value
// without a deviation.
std::string value_std(float value, float sigma) {
  std::string t(50, ' ');
  tavelox::strings::Value_Std_Text(value, sigma, t);
  return trim(t);
}

// The result has exactly n characters: "Fe" with 4 gives two trailing blanks, and "Iron1" with 4
// is cut to "Iron". Cif_Type_Symbol reads single characters by position and depends on this fixed
// length.
std::string pad(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(n, text.size())));
  s.resize(n, ' ');
  return s;
}

// On success the caller owns the returned unit and has to close it. On failure the result is 0 and
// the failure has already been noted for the user, so callers simply return.
int open_result_file(std::string_view name, bool append) {
  namespace t = tavelox::textio;
  const int unit = tavelox::strings::Get_Free_Logical_Unit();
  if (unit < 1 || t::open_unit(unit, name, append ? t::OpenMode::Append : t::OpenMode::Write) != 0) {
    // A unit number below 1 means none was obtained, so there is nothing to close. Otherwise the
    // unit is closed after the failed opening as well, so that it is not left in use.
    if (unit >= 1) t::close_unit(unit);
    job::Note_Result_File_Failure(" => Error opening the file: " + std::string(name) + " (not written)");
    return 0;
  }
  return unit;
}

// The deviation is looked up by parameter number. A number that is zero, negative or not below the
// size of SVALX gives 0, so callers may pass the number of an unrefined item without testing it
// first.
float sigma_of(int number) noexcept {
  const auto& a = job::Job().Arrays;
  if (number > 0 && static_cast<std::size_t>(number) < a.SVALX.size()) return a.SVALX(static_cast<std::size_t>(number));
  return 0.0f;
}

namespace {
// The size of an item's multiplier; 0 counts as 1.
float multiplier_size(float multiplier) noexcept { return multiplier != 0.0f ? std::abs(multiplier) : 1.0f; }

// The multipliers of the atom items the cycles recorded SVALX from, by
// parameter number, while a writer's scope holds them (0: none). Process
// state like the job it describes; set and cleared within one writing call.
const std::vector<float>* active_reference = nullptr;

// Builds a table indexed by parameter number that holds the size of the multiplier of the first
// atom item using that parameter. It walks the atoms of all phases, because a parameter can be
// shared between them and the first item may belong to another phase than the one being written.
std::vector<float> reference_multipliers() {
  std::vector<float> ref;
  const auto& jb = job::Job();
  int atoms = 0;
  // Negative atom counts are taken as 0, so that one bad phase cannot lower the sum for the
  // others.
  for (int k = 1; k <= std::clamp(jb.Control.Nph, 0, job::kMaxPhases); ++k) atoms += std::max(0, job::Phase(k).Nat);
  atoms = std::min(atoms, job::kMaxAtoms);
  for (int g = 1; g <= atoms; ++g) {
    const auto& a = job::Atom(g);
    for (std::size_t i = 0; i < a.N.size(); ++i) {
      const int n = a.N[i];
      // An item without a number is not refined and has no reference. The upper limit keeps the
      // table from growing without bound on a wild number. The negated comparison drops zero and
      // negative multipliers and also NaN.
      if (n <= 0 || n > 1000000 || !(a.M[i] > 0.0f)) continue;
      if (static_cast<std::size_t>(n) >= ref.size()) ref.resize(static_cast<std::size_t>(n) + 1, 0.0f);
      // Zero marks an empty place, so only the first item found fills it. If parameter 7 has
      // multiplier 1.0 on one atom and 0.5 on a later one, the table keeps 1.0. The order of the
      // walk therefore matters.
      if (ref[static_cast<std::size_t>(n)] == 0.0f) ref[static_cast<std::size_t>(n)] = multiplier_size(a.M[i]);
    }
  }
  return ref;
}
}  // namespace

// The outermost scope builds the table and publishes it through active_reference. A scope opened
// inside another finds the pointer set, does nothing and uses the existing table. The atoms'
// numbers and multipliers must not change while a scope is open, since the table is not rebuilt.
Multiplier_Scope::Multiplier_Scope() {
  if (active_reference) return;
  table_ = reference_multipliers();
  active_reference = &table_;
  owner_ = true;
}
Multiplier_Scope::~Multiplier_Scope() {
  // Only the scope that set the pointer clears it. If an inner one did so, the rest of the outer
  // writing would lose its table; if none did, the pointer would refer to a destroyed member.
  if (owner_) active_reference = nullptr;
}

// Gives the deviation of one item from that of its parameter. With a recorded deviation of 0.002,
// a reference multiplier of 1.0 and a multiplier of 0.5 for this item, the result is 0.5 / 1.0 *
// 0.002 = 0.001. The signs of multiplier and deviation are dropped, so the result is not negative.
float item_sigma(int number, float multiplier) noexcept {
  if (number <= 0) return 0.0f;
  const float m = multiplier_size(multiplier);
  const float svalx = std::abs(sigma_of(number));
  // SVALX holds the deviation of the first atom item of the parameter with
  // a positive code (the one the cycles record): scale by the ratio.
  float ref = 0.0f;
  // Inside a scope the reference is a single table lookup. Outside one, the branch below repeats
  // the search over the atoms for every call, in the same order, so that the same first item is
  // found.
  if (active_reference) {
    if (static_cast<std::size_t>(number) < active_reference->size()) ref = (*active_reference)[static_cast<std::size_t>(number)];
  } else {
    const auto& jb = job::Job();
    int atoms = 0;
    for (int k = 1; k <= std::clamp(jb.Control.Nph, 0, job::kMaxPhases); ++k) atoms += std::max(0, job::Phase(k).Nat);
    atoms = std::min(atoms, job::kMaxAtoms);
    // The condition on ref ends both loops at the first match, which is what makes this search
    // agree with the table.
    for (int g = 1; g <= atoms && ref == 0.0f; ++g) {
      const auto& a = job::Atom(g);
      for (std::size_t i = 0; i < a.N.size() && ref == 0.0f; ++i)
        if (a.N[i] == number && a.M[i] > 0.0f) ref = multiplier_size(a.M[i]);
    }
  }
  // If no atom item with a positive code uses the parameter there is no reference, and the
  // recorded deviation is multiplied by the item's own multiplier alone.
  return ref > 0.0f ? m / ref * svalx : m * svalx;
}

// The map is created at the first call and then shared by all callers in the process. It links a
// file name to the block names already written there, which tells the profile writer both whether
// to append and which names are taken.
std::map<std::string, std::vector<std::string>>& profile_files() noexcept {
  static std::map<std::string, std::vector<std::string>> m;
  return m;
}

}  // namespace cif_detail

using namespace cif_detail;

namespace {

namespace t = tavelox::textio;

std::string upper(std::string_view s) {
  std::string u(s);
  // The cast to unsigned char is required: toupper is undefined for the negative values that a
  // plain char can hold outside ASCII.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// A thin writer over an open unit: each call puts out one record. It does not own the unit, so
// copies are cheap and closing stays with the function that opened it.
struct Out {
  int unit;
  void operator()(std::string_view s) const { t::write_record(unit, s); }
  void blank() const { t::write_record(unit, " "); }
  void ph(std::string_view name, int column) const { t::write_record(unit, placeholder(name, column)); }
  void phs(std::initializer_list<std::string_view> names, int column) const {
    for (auto n : names) ph(n, column);
  }
  // Two records make a text field with the unknown mark inside. Both must start in the first
  // column, or a reader would not see the semicolons as delimiters.
  void text_field() const {
    t::write_record(unit, "; ?");
    t::write_record(unit, ";");
  }
};

enum class Radiation { Tube, Synchrotron, Electrons, Tof_Neutrons, Cw_Neutrons };
// The phase's Jtyp decides between x-rays, electrons and neutrons, and the pattern splits the
// group further: Ilo 3 means synchrotron, Uni 1 means time of flight. Any Jtyp other than 0, 2 or
// 4 ends up as one of the two neutron kinds.
Radiation radiation_of(int phase, int p) noexcept {
  const int jtyp = job::Phase_Pattern(phase, p).Jtyp;
  const auto& pc = job::Pattern(p);
  if (jtyp == 0 || jtyp == 2) return pc.Ilo == 3 ? Radiation::Synchrotron : Radiation::Tube;
  if (jtyp == 4) return Radiation::Electrons;
  return pc.Uni == 1 ? Radiation::Tof_Neutrons : Radiation::Cw_Neutrons;
}

// The number formatters fill their field with blanks on the left. Taking these off lets the value
// start right behind its label: 10.0 formatted in 12 places with 5 decimals becomes 10.00000.
std::string stripped(const std::string& s) { return trim(tavelox::strings::Remove_Blanks(s)); }

void global_block(const Out& o) {
  const auto& jb = job::Job();
  const std::string hashes(78, '#');
  o(hashes);
  o("###      Zenthrop-generated CIF output file  (version: May 2011)           ###");
  o("###      Template of CIF submission form for structure report              ###");
  o(hashes);
  o.blank();
  o("# This file has been generated using Zenthrop.2k taking one example of ");
  o("# structure report provided by Acta Cryst. It is given as a 'template' with ");
  o("# filled structural items. Many other items are left unfilled and it is the  ");
  o("# responsibility of the user to properly fill or suppress them. In principle ");
  o("# all question marks '?' should be replaced by the appropriate text or ");
  o("# numerical value depending on the kind of CIF item. ");
  o.blank();
  o("# Please notify any error or suggestion to: ");
  o("# Improvements will be progressively added as needed.");
  o.blank();
  o(rule());
  // This opens the first data block, and its name is the one that Write_Cif_Structure_Report
  // enters as taken before it names the phases.
  o(" data_global");
  o(rule());
  o.blank();
  o("# PROCESSING SUMMARY (IUCr Office Use Only)");
  o.blank();
  o.ph("_journal_data_validation_number", 38);
  o.blank();
  o.phs({"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
         "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
         "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name", "_journal_coeditor_code"},
        38);
  o("_journal_coeditor_notes");
  o.text_field();
  o.ph("_journal_techeditor_code", 38);
  o("_journal_techeditor_notes");
  o.text_field();
  o.phs({"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume", "_journal_issue",
         "_journal_page_first", "_journal_page_last", "_journal_paper_category", "_journal_suppl_publ_number",
         "_journal_suppl_publ_pages"},
        38);
  o.blank();
  o(rule());
  o.blank();
  o("# 1. SUBMISSION DETAILS");
  o.blank();
  o("_publ_contact_author_name            ?  # Name of author for correspondence");
  o("_publ_contact_author_address            # Address of author for correspondence");
  o.text_field();
  o.phs({"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"}, 38);
  o.blank();
  o("_publ_contact_letter");
  o.text_field();
  o.blank();
  o.phs({"_publ_requested_journal", "_publ_requested_coeditor_name"}, 38);
  o("_publ_requested_category             ?   # Acta C: one of CI/CM/CO/FI/FM/FO");
  o.blank();
  o.blank();
  o("# Definition of non standard CIF items (Reliability indices used in ZENTHROP) ");
  o.blank();
  o("loop_ ");
  o("_publ_manuscript_incl_extra_item");
  o("_publ_manuscript_incl_extra_info");
  o("_publ_manuscript_incl_extra_defn");
  o("#      Name                               Explanation                 Standard?");
  o("#     ------                              -----------                 ---------");
  // The names stand in quotes because a bare word starting with an underscore would be read as a
  // new data name and end the loop. They have to match the items written by the refinement section
  // and by the profile CIF.
  o(" '_pd_proc_ls_prof_cR_factor'    'Prof. R-factor CORRECTED for background'   no");
  o(" '_pd_proc_ls_prof_cwR_factor'   'wProf.R-factor CORRECTED for background'   no");
  o(" '_pd_proc_ls_prof_cwR_expected' 'wProf.Expected CORRECTED for background'   no");
  o(" '_pd_proc_ls_prof_chi2'         'Chi-square for all considered points'      no");
  o(" '_pd_proc_ls_prof_echi2'        'Chi-2 for points with Bragg contribution'  no");
  o(rule());
  o.blank();
  o("# 3. TITLE AND AUTHOR LIST");
  o.blank();
  o("_publ_section_title");
  const std::string title(jb.Files.Title.view());
  // With several patterns, or when the title starts with COMM in any case, the first four
  // characters are a keyword and are dropped. "COMM LaB6 at 300 K" is then shown as " LaB6 at 300
  // K". A title of four characters or fewer gives an empty text, which also avoids a substr beyond
  // the end.
  const bool comm = upper(title.substr(0, 4)) == "COMM";
  const std::string shown = (jb.Sizes.NPATT > 1 || comm) ? (title.size() > 4 ? title.substr(4) : std::string()) : title;
  o("; '" + std::string(t::trim_right(shown)) + "'");
  o(";");
  o("_publ_section_title_footnote");
  o(";");
  o(";");
  o.blank();
  o("# The loop structure below should contain the names and addresses of all ");
  o("# authors, in the required order of publication. Repeat as necessary.");
  o.blank();
  o("loop_");
  o("    _publ_author_name");
  o("    _publ_author_footnote");
  o("    _publ_author_address");
  // The loop has three names, and its single row is this mark for the author's name followed by
  // two text fields for footnote and address.
  o("?                                   #<--'Last name, first name' ");
  o.text_field();
  o.text_field();
  o.blank();
  o(rule());
  o.blank();
  o("# 4. TEXT");
  o.blank();
  o("_publ_section_synopsis");
  o(";  ?");
  o(";");
  o("_publ_section_abstract");
  o("; ?");
  o(";          ");
  o("_publ_section_comment");
  o.text_field();
  o("_publ_section_exptl_prep      # Details of the preparation of the sample(s)");
  o("                              # should be given here. ");
  o.text_field();
  o("_publ_section_exptl_refinement");
  o.text_field();
  o("_publ_section_references");
  o.text_field();
  o("_publ_section_figure_captions");
  o.text_field();
  o("_publ_section_acknowledgements");
  o.text_field();
  o.blank();
  o(rule());
  o.blank();
  o(rule());
  o("# If more than one structure is reported, the remaining sections should be ");
  o("# completed per structure. For each data set, replace the '?' in the");
  o("# data_? line below by a unique identifier.");
}

// Writes the six cell values with their deviations and then the volume. The values come from
// Cif_Direct_Cell in the order a, b, c, alpha, beta, gamma, which the labels below must follow.
void cell_items(const Out& o, int k, int p) {
  const auto& pc = job::Phase(k);
  std::array<std::string, 6> txt;
  // For Laue numbers 8 to 12 the angles are written without a deviation, and b repeats the text of
  // a, so the two axes cannot differ in the file by rounding or by their deviation.
  const bool hex = pc.Laue >= 8 && pc.Laue <= 12;
  const auto cell = Cif_Direct_Cell(k, p);
  for (std::size_t i = 0; i < 6; ++i) txt[i] = value_std(cell.Value[i], hex && i >= 3 ? 0.0f : cell.Sigma[i]);
  if (hex) txt[1] = txt[0];
  static constexpr std::array<const char*, 6> kLabels = {
      "_cell_length_a                       ", "_cell_length_b                       ",
      "_cell_length_c                       ", "_cell_angle_alpha                    ",
      "_cell_angle_beta                     ", "_cell_angle_gamma                    "};
  for (std::size_t i = 0; i < 6; ++i) o(std::string(kLabels[i]) + txt[i]);
  const auto vol = detail::phase_volume(k, p);
  // The second element of the volume result is a variance: 0.0004 gives a deviation of 0.02. A
  // value that is zero or negative gives 0.
  const float v = vol[0], sv = vol[1] > 0.0f ? std::sqrt(vol[1]) : 0.0f;
  o("_cell_volume                         " + value_std(v, sv));
  o("_cell_formula_units_Z                ?");
  o("_cell_measurement_temperature        ?");
}

void radiation_lines(const Out& o, int k, int p) {
  const std::string lambda = t::fmt_f(job::Pattern(p).Lambda1, 12, 5);
  // The wavelength line is part of the synchrotron, electron and constant-wavelength neutron cases
  // only. The tube and time-of-flight cases do not write it.
  switch (radiation_of(k, p)) {
    case Radiation::Synchrotron:
      o("_diffrn_source          'Synchrotron' ");
      // The template opened a quote here that it never closed.
      o("_diffrn_radiation_type  ?  # Put here the name of the beam-line and site ");
      o("_diffrn_radiation_wavelength      " + lambda);
      break;
    case Radiation::Tube:
      o("_diffrn_source              ? # Put here: 'rotating-anode X-ray tube' or similar ");
      o("_diffrn_radiation_type     'X-ray' ");
      o("_diffrn_source_target       ? # Put here the chemical symbol of the anode");
      break;
    case Radiation::Electrons:
      o("_diffrn_source                   'Electron Microscope' ");
      o("_diffrn_radiation_type           'Electrons' ");
      o("_diffrn_radiation_wavelength      " + lambda);
      o("_diffrn_source_type  ?  # Put here the type of electron microscope and site");
      break;
    case Radiation::Tof_Neutrons:
      o("_diffrn_source           'spallation source'");
      o("_diffrn_source_target     ?  # Put here the type of target ");
      o("_diffrn_radiation_type   'TOF Neutron Diffraction' ");
      o("_diffrn_source_type       ?  # Put here the diffractometer and site ");
      break;
    case Radiation::Cw_Neutrons:
      o("_diffrn_source           'nuclear reactor' ");
      o("_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' ");
      o("_diffrn_radiation_wavelength      " + lambda);
      o("_diffrn_source_type      ?  # Put here the diffractometer and site");
      break;
  }
}

void section_6(const Out& o, int k, int p, Cif_Report_Form form) {
  const auto& spg = codes::Phase_Areas(k).Space_Group;
  o.blank();
  o(rule());
  o.blank();
  o(form == Cif_Report_Form::Crystal ? "# 6. CRYSTAL DATA" : "# 6. POWDER SPECIMEN AND CRYSTAL DATA");
  o.blank();
  // An empty value would leave a data name without a value and shift the rest of the file for a
  // reader, so the unknown mark takes its place.
  auto or_q = [](std::string s) { return s.empty() ? std::string("?") : s; };
  o("_symmetry_cell_setting                " + or_q(trim(spg.CrystalSys.view())));
  // A group built from operators given in the control file is "unknown" in
  // its record: the symbol the control file gives names it.
  std::string hm = trim(spg.HM_Symbol.view());
  const std::string given = trim(job::Phase(k).Spg_Symbol.view());
  if ((hm.empty() || upper(hm).find("UNKNOWN") != std::string::npos) && !given.empty()) hm = given;
  std::string hall = trim(spg.Hall_Symbol.view());
  if (upper(hall).find("UNKNOWN") != std::string::npos) hall = "?";
  o("_symmetry_space_group_name_H-M       '" + hm + "'");
  // The unknown mark goes out without quotes, since '?' in quotes would be a symbol made of a
  // question mark and not a missing value.
  o(hall == "?" ? std::string("_symmetry_space_group_name_Hall      ?")
                : "_symmetry_space_group_name_Hall      '" + hall + "'");
  o.blank();
  o("loop_");
  o("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  // The count is the smaller of the multiplicity and the number of stored symbols, with a negative
  // multiplicity taken as 0, so the loop below stays inside the list.
  const std::size_t nops = std::min(static_cast<std::size_t>(std::max(spg.Multiplicity, 0)), spg.Op_Symbols.size());
  for (std::size_t i = 0; i < nops; ++i) o("'" + trim(spg.Op_Symbols[i].view()) + "'");
  // A loop needs at least one row, and every group contains the identity, so it stands in when no
  // operator is stored.
  if (nops == 0) o("'x,y,z'");
  // Operators given in the control file with Cen 2 leave the inversion at
  // the origin implied: a reader needs the inverted copies listed too.
  if (job::Phase(k).Isy != 0 && job::Phase(k).Cen == 2) {
    const std::size_t n = std::min(nops, spg.Ops.size());
    // A rotation part of minus the identity, whatever its translation, means that the list already
    // holds the inverted half. Adding the copies again would then list operators twice, so none is
    // written.
    const bool has_inversion = std::any_of(spg.Ops.begin(), spg.Ops.begin() + static_cast<std::ptrdiff_t>(n), [](const auto& op) {
      return op.Rot == tavelox::Mat3<int>{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    });
    for (std::size_t i = 0; i < n && !has_inversion; ++i) {
      // The operator is copied before it is inverted, so the phase's space group stays as it is
      // for the later sections.
      tavelox::Mat3<int> r = spg.Ops[i].Rot;
      tavelox::Vec3<float> tr = spg.Ops[i].Trans;
      for (std::size_t a = 0; a < 3; ++a) {
        for (std::size_t b = 0; b < 3; ++b) r[a][b] = -r[a][b];
        // The translation is negated and brought back into the range from 0 up to 1: 0.25 becomes
        // -0.25, whose floor is -1, and the result is 0.75. A translation of 0 stays 0.
        tr[a] = -tr[a] - std::floor(-tr[a]);
      }
      o("'" + trim(tavelox::symmetry::Symmetry_Op_Text_I(r, tr)) + "'");
    }
  }
  o.blank();
  cell_items(o, k, p);
  o("_cell_special_details");
  o.text_field();
  // A crystal report asks for the measured crystal and its cell measurement, a powder report for
  // the specimen and its preparation. Of these two groups a block holds just one.
  if (form == Cif_Report_Form::Crystal) {
    o.phs({"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"}, 38);
    o.blank();
    o.phs({"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max", "_exptl_crystal_size_mid",
           "_exptl_crystal_size_min", "_exptl_crystal_size_rad", "_exptl_crystal_density_diffrn",
           "_exptl_crystal_density_meas", "_exptl_crystal_density_method", "_exptl_crystal_F_000"},
          38);
  } else {
    o("# The next three fields give the specimen dimensions in mm.  The equatorial");
    o("# plane contains the incident and diffracted beam.");
    o.blank();
    o("_pd_spec_size_axial               ?       # perpendicular to ");
    o("                                          # equatorial plane");
    o("_pd_spec_size_equat               ?       # parallel to ");
    o("                                          # scattering vector");
    o("                                          # in transmission");
    o("_pd_spec_size_thick               ?       # parallel to ");
    o("                                          # scattering vector");
    o("                                          # in reflection");
    o.blank();
    o("# The next five fields are character fields that describe the specimen.");
    o.blank();
    o("_pd_spec_mounting                         # This field should be");
    o("                                          # used to give details of the ");
    o("                                          # container.");
    o.text_field();
    o("_pd_spec_mount_mode               ?       # options are 'reflection'");
    o("                                          # or 'transmission'");
    o("_pd_spec_shape                    ?       # options are 'cylinder' ");
    o("                                          # 'flat_sheet' or 'irregular'");
    o.ph("_pd_char_particle_morphology", 35);
    o("_pd_char_colour                   ?       # use ICDD colour descriptions");
    o.blank();
    o("# The following three fields describe the preparation of the specimen.");
    o("# The cooling rate is in K/min.  The pressure at which the sample was ");
    o("# prepared is in kPa.  The temperature of preparation is in K.        ");
    o.blank();
    o.phs({"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"}, 35);
  }
  o.blank();
  o("# The next four fields are normally only needed for transmission experiments.");
  o.blank();
  o.phs({"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type", "_exptl_absorpt_process_details",
         "_exptl_absorpt_correction_T_min", "_exptl_absorpt_correction_T_max"},
        38);
  o.blank();
}

// Writes the instrument, radiation and detector items common to both forms, and then either the
// measured powder range or the items on single-crystal reflections and standards.
void section_7(const Out& o, int k, int p, Cif_Report_Form form) {
  const auto& jb = job::Job();
  const auto& pc = job::Pattern(p);
  o(rule());
  o.blank();
  o("# 7. EXPERIMENTAL DATA");
  o.blank();
  o("_exptl_special_details");
  o.text_field();
  if (form == Cif_Report_Form::Powder) {
    o.blank();
    o("# The following item is used to identify the equipment used to record ");
    o("# the powder pattern when the diffractogram was measured at a laboratory ");
    o("# other than the authors' home institution, e.g. when neutron or synchrotron");
    o("# radiation is used.");
    o.blank();
    o("_pd_instr_location");
    o.text_field();
    o("_pd_calibration_special_details           # description of the method used");
    o("                                          # to calibrate the instrument");
    o.text_field();
  }
  o.blank();
  o.ph("_diffrn_ambient_temperature", 38);
  radiation_lines(o, k, p);
  o.blank();
  o.phs({"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type", "_diffrn_measurement_method"}, 38);
  o("_diffrn_detector_area_resol_mean     ? # Not in version 2.0.1");
  o.ph("_diffrn_detector", 38);
  o("_diffrn_detector_type                ? # make or model of detector");
  if (form == Cif_Report_Form::Powder) {
    o("_pd_meas_scan_method      ?   # options are 'step', 'cont',");
    o("                              # 'tof', 'fixed' or");
    o("                              # 'disp' (= dispersive)");
    o("_pd_meas_special_details");
    o(";  ?");
    o(";");
    o.blank();
    o("#  The following four items give details of the measured (not processed)");
    o("#  powder pattern.  Angles are in degrees.");
    o.blank();
    // Patterns are numbered from 1 and NPTS is indexed from 0. The count is that of the stored
    // points, before excluded regions are left out, in contrast to the count that closes the
    // profile CIF.
    o("_pd_meas_number_of_points         " + stripped(t::fmt_i(jb.Sizes.NPTS[static_cast<std::size_t>(p - 1)], 6)));
    // These limits are those of the measured pattern and carry no zero shift. The shifted ones
    // appear in the refinement section under _pd_proc_ names.
    o("_pd_meas_2theta_range_min         " + stripped(t::fmt_f(pc.Thmin, 12, 5)));
    o("_pd_meas_2theta_range_max         " + stripped(t::fmt_f(pc.Thmax, 12, 5)));
    o("_pd_meas_2theta_range_inc         " + stripped(t::fmt_f(pc.Step, 12, 6)));
    // A time-of-flight bank stands at a fixed angle, so its 2theta is given as a single value
    // here.
    if (pc.Uni == 1) {
      o.blank();
      o("# The following three items are used for time-of-flight measurements only.");
      o.blank();
      o("_pd_instr_dist_src/spec           ?");
      o("_pd_instr_dist_spec/detc          ?");
      o("_pd_meas_2theta_fixed             " + stripped(t::fmt_f(pc.TwoThetaBank, 10, 4)));
    }
  } else {
    o.blank();
    o.phs({"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
           "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max"},
          38);
    o("_diffrn_reflns_theta_full            ?   # Not in version 2.0.1");
    o("_diffrn_measured_fraction_theta_max  ?   # Not in version 2.0.1");
    o("_diffrn_measured_fraction_theta_full ?   # Not in version 2.0.1");
    o.phs({"_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
           "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
           "_diffrn_reflns_reduction_process"},
          38);
    o.blank();
    o.phs({"_diffrn_standards_number", "_diffrn_standards_interval_count", "_diffrn_standards_interval_time",
           "_diffrn_standards_decay_%"},
          38);
    o("loop_");
    o("    _diffrn_standard_refln_index_h");
    o("    _diffrn_standard_refln_index_k");
    o("    _diffrn_standard_refln_index_l");
    // The row has as many marks as the loop has names, here three.
    o("?   ?   ?");
  }
}

// Writes empty geometry loops for the user to fill. The number of marks in each row equals the
// number of names above it: 6, 6, 8, 10 and 11. Adding or removing a name needs the same change in
// its row, because a reader assigns values to names by counting.
void section_10(const Out& o) {
  o(rule());
  o.blank();
  o("# 10. DISTANCES AND ANGLES / MOLECULAR GEOMETRY ");
  o.blank();
  o.ph("_geom_special_details", 38);
  o.blank();
  o("loop_");
  o("    _geom_bond_atom_site_label_1  ");
  o("    _geom_bond_atom_site_label_2  ");
  o("    _geom_bond_site_symmetry_1    ");
  o("    _geom_bond_site_symmetry_2    ");
  o("    _geom_bond_distance           ");
  o("    _geom_bond_publ_flag          ");
  o("    ?   ?   ?   ?   ?   ?");
  o.blank();
  o("loop_");
  o("    _geom_contact_atom_site_label_1 ");
  o("    _geom_contact_atom_site_label_2 ");
  o("    _geom_contact_distance          ");
  o("    _geom_contact_site_symmetry_1   ");
  o("    _geom_contact_site_symmetry_2   ");
  o("    _geom_contact_publ_flag         ");
  o("    ?   ?   ?   ?   ?   ?");
  o.blank();
  o("loop_");
  o("_geom_angle_atom_site_label_1 ");
  o("_geom_angle_atom_site_label_2 ");
  o("_geom_angle_atom_site_label_3 ");
  o("_geom_angle_site_symmetry_1   ");
  o("_geom_angle_site_symmetry_2   ");
  o("_geom_angle_site_symmetry_3   ");
  o("_geom_angle                   ");
  o("_geom_angle_publ_flag         ");
  o("?   ?   ?   ?   ?   ?   ?   ?");
  o.blank();
  o("loop_");
  o("_geom_torsion_atom_site_label_1 ");
  o("_geom_torsion_atom_site_label_2 ");
  o("_geom_torsion_atom_site_label_3 ");
  o("_geom_torsion_atom_site_label_4 ");
  o("_geom_torsion_site_symmetry_1   ");
  o("_geom_torsion_site_symmetry_2   ");
  o("_geom_torsion_site_symmetry_3   ");
  o("_geom_torsion_site_symmetry_4   ");
  o("_geom_torsion                   ");
  o("_geom_torsion_publ_flag         ");
  o("?   ?   ?   ?   ?   ?   ?   ?   ?   ?");
  o.blank();
  o("loop_");
  o("_geom_hbond_atom_site_label_D ");
  o("_geom_hbond_atom_site_label_H ");
  o("_geom_hbond_atom_site_label_A ");
  o("_geom_hbond_site_symmetry_D   ");
  o("_geom_hbond_site_symmetry_H   ");
  o("_geom_hbond_site_symmetry_A   ");
  o("_geom_hbond_distance_DH       ");
  o("_geom_hbond_distance_HA       ");
  o("_geom_hbond_distance_DA       ");
  o("_geom_hbond_angle_DHA         ");
  o("_geom_hbond_publ_flag         ");
  o("?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?");
  o.blank();
  o(rule());
  o.blank();
  o(rule());
  o("# Additional structures (last six sections and associated data_? identifiers) ");
  o("# may be added at this point.                                                 ");
  o(rule());
}

// The closing lines all start with '#' apart from the blank one, so they do not add anything to
// the last data block.
void file_end(const Out& o) {
  o.blank();
  o("# The following lines are used to test the character set of files sent by     ");
  o("# network email or other means. They are not part of the CIF data set.        ");
  o("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ");
  o("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

// The atoms of all phases lie one after another in a single numbering. With 3 and 5 atoms in the
// first two phases the offset of phase 3 is 8, and its first atom is number 9. Negative counts are
// taken as 0, as in the multiplier search.
int atom_offset_of(int k) noexcept {
  int off = 0;
  for (int q = 1; q < k; ++q) off += std::max(0, job::Phase(q).Nat);
  return off;
}

// The reflections generated for phase k in pattern n. A Ka1/Ka2 doublet
// stores each reflection twice, the copy of the second wavelength with code
// 2, so Nrefl counts rows: the copies are taken off, as the profile CIF
// leaves them out of its list.
int generated_reflections(int k, int n) noexcept {
  int count = std::max(0, job::Phase_Pattern(k, n).Nrefl);
  const int rows = detail::reflection_count(n);
  // The loop runs over the rows of the whole pattern and takes off only those that belong to phase
  // k. If Nrefl is 40 and 20 rows of the phase are copies, the result is 20.
  for (int j = 1; j <= rows; ++j) {
    const Reflection_Items it = Reflection_Items_Of(n, j);
    if (it.Phase == k && it.Code >= 2) --count;
  }
  // The stored count and the rows come from different places, so the difference is kept from going
  // below zero.
  return std::max(count, 0);
}

}  // namespace

// Turns a free text into a block name and enters it in the caller's list. The order of the steps
// matters: the fallback is chosen after trimming, and the cut to the maximum length comes before
// the check for duplicates, since two long names may become equal only through the cut.
std::string Cif_Block_Name(std::string_view name, std::vector<std::string>& used, std::string_view fallback) {
  std::string s = trim(name);
  for (char& c : s)
    if (c == ' ' || c == '\t' || static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126) c = '_';
  if (s.empty()) s = std::string(fallback);
  if (s.size() > kCifBlockNameMax) s.resize(kCifBlockNameMax);
  // Names are compared without regard to case, as CIF readers do: "Phase" and "PHASE" would be the
  // same block.
  auto taken = [&](const std::string& c) {
    const std::string u = upper(c);
    return std::any_of(used.begin(), used.end(), [&](const std::string& x) { return upper(x) == u; });
  };
  std::string out = s;
  // The suffix is always put on the original s, so a third use gives name_3 and not name_2_3. The
  // list is finite and n keeps growing, so a free name is found.
  for (int n = 2; taken(out); ++n) {
    const std::string tail = "_" + std::to_string(n);
    // The base is shortened to make room for the suffix. With a limit of 75, a name of 75
    // characters keeps its first 73 before "_2" is added.
    out = s.substr(0, std::min(s.size(), kCifBlockNameMax - tail.size())) + tail;
  }
  // Without this entry the next call could hand out the same name again.
  used.push_back(out);
  return out;
}

// The powder form needs both Cry equal to 0 and a pattern whose Int flag is not set. The range
// test comes first in the condition and so guards the index; a pattern number outside the range
// counts as one without the flag.
Cif_Report_Form Cif_Form_Of(int pattern) noexcept {
  const auto& jb = job::Job();
  const bool integ = pattern >= 1 && pattern <= job::kMaxPatterns && jb.Files.Int[static_cast<std::size_t>(pattern - 1)];
  return jb.Control.Cry == 0 && !integ ? Cif_Report_Form::Powder : Cif_Report_Form::Crystal;
}

// Collects the direct cell of a phase in one pattern with its deviations. An index outside the
// tables returns the structure as it is constructed, without reading anything.
Cif_Cell_Values Cif_Direct_Cell(int phase, int pattern) {
  Cif_Cell_Values c;
  if (phase < 1 || phase > job::kMaxPhases || pattern < 1 || pattern > job::kMaxPatterns) return c;
  // The cell slots hold the reciprocal metric from the control-file reader
  // on: the direct cell lives in the phase's cell table, and the cycles
  // leave at a refined slot's number the direct value's deviation.
  const auto& table = job::Microstructure(phase).Phase_Cell_Table[static_cast<std::size_t>(pattern - 1)];
  codes::For_Each_Cell_Item(phase, pattern, [&](const codes::Refinable_Item& item) {
    // The distance of the slot from the first cell slot gives the index of the value, which links
    // the item's number to the matching entry of the cell table.
    const auto i = static_cast<std::size_t>(item.Address.Slot - job::phase_slot::kCellFirst);
    c.Value[i] = table[i];
    const int num = item.Stored_Number();
    // An item without a number is not refined and gets deviation 0. The lookup ignores the item's
    // multiplier, because the recorded value already belongs to the direct cell value.
    c.Sigma[i] = num != 0 ? std::abs(sigma_of(num)) : 0.0f;
  });
  return c;
}

tavelox::cell::Cell_Type Cif_Phase_Cell(int phase, int pattern) {
  const auto d = Cif_Direct_Cell(phase, pattern);
  // The six values must be positive to form a cell. The test is written as a negated conjunction,
  // so a NaN fails it too, and the cell kept in the phase areas is returned instead.
  if (!(d.Value[0] > 0.0f && d.Value[1] > 0.0f && d.Value[2] > 0.0f && d.Value[3] > 0.0f && d.Value[4] > 0.0f &&
        d.Value[5] > 0.0f))
    return codes::Phase_Areas(phase).Cell;
  tavelox::cell::Cell_Type c;
  tavelox::cell::Set_Unit_Cell({d.Value[0], d.Value[1], d.Value[2]}, {d.Value[3], d.Value[4], d.Value[5]}, c);
  tavelox::cell::Clear_Error_Cell();
  return c;
}

// Writes the whole report in one opening: the global block, one block per phase from 1 to n, and
// the closing lines. The result is false for a wrong pattern or a file that cannot be opened, and
// otherwise what closing the unit reports. With no phases the file holds the global block alone.
bool Write_Cif_Structure_Report(std::string_view file_name, int n_phases, int pattern) {
  if (pattern < 1 || pattern > job::kMaxPatterns) return false;
  const int unit = open_result_file(file_name);
  if (unit == 0) return false;
  const Out o{unit};
  global_block(o);
  // global_block has just written data_global, so a phase titled "Global" must get another name
  // and becomes Global_2.
  std::vector<std::string> names{"global"};
  // The flags live across the loop over the phases, so a species shared by two phases is described
  // only in the first block that uses it.
  Cif_Species_Flags flags{};
  const Cif_Report_Form form = Cif_Form_Of(pattern);
  const int n = std::clamp(n_phases, 0, job::kMaxPhases);
  for (int k = 1; k <= n; ++k) {
    const int off = atom_offset_of(k);
    o.blank();
    // At most 30 characters of the phase name are used. If these are blank the block is called
    // phase_ followed by the phase number.
    const std::string title(codes::Phase_Areas(k).Phase_Name_Line.view().substr(0, 30));
    o("data_" + Cif_Block_Name(title, names, "phase_" + std::to_string(k)));
    o.blank();
    o(rule());
    o.blank();
    o("# 5. CHEMICAL DATA");
    o.blank();
    o("_chemical_name_systematic");
    o.text_field();
    o.phs({"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
           "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
           "_chemical_formula_weight", "_chemical_melting_point"},
          35);
    o("_chemical_compound_source         ?       # for minerals and ");
    o("                                          # natural products");
    o.blank();
    Write_Cif_Atom_Type_Loop(unit, k, pattern, off, flags);
    section_6(o, k, pattern, form);
    section_7(o, k, pattern, form);
    Write_Cif_Refinement_Section(unit, k, pattern, form);
    Write_Cif_Atom_Loops(unit, k, pattern, off);
    section_10(o);
  }
  file_end(o);
  return job::Close_Result_Unit(unit);
}

// Writes to a unit that the caller has opened and does not close it. A phase or pattern outside
// the range writes nothing, and no failure is reported.
void Write_Cif_Refinement_Section(int unit, int phase, int pattern, Cif_Report_Form form) {
  if (phase < 1 || phase > job::kMaxPhases || pattern < 1 || pattern > job::kMaxPatterns) return;
  const Out o{unit};
  const auto& jb = job::Job();
  const auto& pc = job::Pattern(pattern);
  o.blank();
  o(rule());
  o.blank();
  o("# 8. REFINEMENT DATA");
  o.blank();
  o("_refine_special_details");
  o.text_field();
  if (form == Cif_Report_Form::Powder) {
    const auto& st = cycle::Pattern_Statistics(pattern);
    auto r = [](float v) { return t::fmt_f(v, 12, 4); };
    // The agreement factors are kept in percent; CIF items take fractions.
    auto fraction = [](float v) { return t::fmt_f(v / 100.0f, 12, 6); };
    auto i12 = [](int v) { return t::fmt_i(v, 12); };
    o.blank();
    o("# Use the next field to give any special details about the fitting of the");
    o("# powder pattern.");
    o.blank();
    o("_pd_proc_ls_special_details");
    o.text_field();
    o.blank();
    o("# The next three items are given as text.");
    o.blank();
    o.phs({"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"}, 35);
    o("_pd_proc_ls_pref_orient_corr");
    o.text_field();
    o.blank();
    o("#  The following profile R-factors are NOT CORRECTED for background");
    o("#  The sum is extended to all non-excluded points.");
    o("#  These are the current CIF standard");
    o.blank();
    o("_pd_proc_ls_prof_R_factor          " + fraction(st.All.Rp));
    o("_pd_proc_ls_prof_wR_factor         " + fraction(st.All.Rwp));
    o("_pd_proc_ls_prof_wR_expected       " + fraction(st.All.Rexp));
    o.blank();
    o("#  The following profile R-factors are CORRECTED for background");
    o("#  The sum is extended to all non-excluded points.");
    o("#  These items are not in the current CIF standard, but are defined above");
    o.blank();
    o("_pd_proc_ls_prof_cR_factor          " + fraction(st.All.Rp_Conv));
    o("_pd_proc_ls_prof_cwR_factor         " + fraction(st.All.Rwp_Conv));
    o("_pd_proc_ls_prof_cwR_expected       " + fraction(st.All.Rexp_Conv));
    o.blank();
    o("#  The following items are not in the CIF standard, but are defined above");
    o.blank();
    o("_pd_proc_ls_prof_chi2           " + r(st.All.Chi2));
    o("_pd_proc_ls_prof_echi2          " + r(st.Bragg.Chi2));
    o.blank();
    o("#  Items related to LS refinement");
    o.blank();
    // The agreement table is read first. A zero there counts as no value, and the one stored with
    // the phase and pattern is taken instead. Either is in percent, so 3.2 is written as 0.032000.
    const float rb = Phase_Agreement_Tables().R_Bragg[static_cast<std::size_t>(phase - 1)][static_cast<std::size_t>(pattern - 1)];
    o("_refine_ls_R_I_factor           " + fraction(rb != 0.0f ? rb : job::Phase_Pattern(phase, pattern).R_Bragg));
    o("_refine_ls_number_reflns          " + i12(generated_reflections(phase, pattern)));
    o("_refine_ls_number_parameters      " + i12(jb.Control.Refined_Parameter_Count));
    // The number of restraints is the sum of the Dis and Ang counts of this phase alone, whereas
    // the number of parameters above is that of the whole job.
    o("_refine_ls_number_restraints      " + i12(job::Phase(phase).Dis + job::Phase(phase).Ang));
    if (pc.Uni == 0) {
      const float zero = job::Global_Slot(pattern, job::global_slot::kZero).Value;
      o.blank();
      o("# The following four items apply to angular dispersive measurements.");
      o("# 2theta minimum, maximum and increment (in degrees) are for the ");
      o("# intensities used in the refinement.");
      o.blank();
      // The range is on the corrected scale, so the pattern's zero is subtracted from both ends:
      // 120.0 with a zero of -0.05 gives 120.0500.
      o("_pd_proc_2theta_range_min          " + r(pc.Thmin - zero));
      o("_pd_proc_2theta_range_max          " + r(pc.Thmax - zero));
      o("_pd_proc_2theta_range_inc          " + t::fmt_f(pc.Step, 12, 6));
      o("_pd_proc_wavelength                " + t::fmt_f(pc.Lambda1, 12, 6));
    }
    o.blank();
    o("_pd_block_diffractogram_id        ?  # The id used for the block containing");
    o("                                     # the powder pattern profile (section 11)");
    o.blank();
    o("# Give appropriate details in the next two text fields.");
    o.blank();
    o.phs({"_pd_proc_info_excluded_regions", "_pd_proc_info_data_reduction"}, 35);
  } else {
    o.blank();
    o.ph("_reflns_number_total", 38);
    o("_reflns_number_gt                    ?  # Not in version 2.0.1");
    o("_reflns_threshold_expression         ?  # Not in version 2.0.1");
    o.blank();
    o.phs({"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
           "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all"},
          38);
    o("_refine_ls_R_factor_gt               ?   # Not in version 2.0.1");
    o.ph("_refine_ls_wR_factor_all", 38);
    o("_refine_ls_wR_factor_ref             ?   # Not in version 2.0.1");
    o.ph("_refine_ls_goodness_of_fit_all", 38);
    o("_refine_ls_goodness_of_fit_ref       ?   # Not in version 2.0.1");
    o.phs({"_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns",
           "_refine_ls_number_parameters", "_refine_ls_number_restraints", "_refine_ls_number_constraints",
           "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme", "_refine_ls_weighting_details"},
          38);
    o("_refine_ls_shift/su_max              ?   # Not in version 2.0.1");
    o("_refine_ls_shift/su_mean             ?   # Not in version 2.0.1");
    o.phs({"_refine_diff_density_max", "_refine_diff_density_min", "_refine_ls_extinction_method",
           "_refine_ls_extinction_coef", "_refine_ls_abs_structure_details", "_refine_ls_abs_structure_Flack",
           "_refine_ls_abs_structure_Rogers"},
          38);
  }
  o.blank();
  o("# The following items are used to identify the programs used.");
  o.blank();
  o.ph("_computing_data_collection", 38);
  if (form == Cif_Report_Form::Crystal) {
    o.ph("_computing_cell_refinement", 38);
    o("_computing_data_reduction            'SIFTONA (TVLX-v.1)'");
  }
  o.ph("_computing_structure_solution", 38);
  o("_computing_structure_refinement      ZENTHROP");
  o.phs({"_computing_molecular_graphics", "_computing_publication_material"}, 38);
}

// Builds a symbol of six characters, starting from the four-character species code. The special
// cases are tested in a fixed order: scattering objects take their element from the atom label,
// and then magnetic codes may replace the result.
std::string Cif_Type_Symbol(int phase, int g) {
  const auto& a = job::Atom(g);
  const std::string sp = pad(a.Species.view(), 4);
  const std::string lab = pad(a.Label.view(), 6);
  std::string s = sp + "  ";
  static constexpr std::array<const char*, 7> kObjects = {"DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT", "MPOL"};
  const std::string su = upper(sp);
  // The species is cut or filled to four characters, the length of these codes, so a plain
  // comparison finds them.
  if (std::any_of(kObjects.begin(), kObjects.end(), [&](const char* x) { return su == x; })) {
    s = std::string(6, ' ');
    // These codes describe an object and not an element, so the first letters of the label serve:
    // "Fe1" gives "Fe". For "C12" the second character is a digit and is left blank, which gives
    // "C".
    s[0] = lab[0];
    s[1] = std::isdigit(static_cast<unsigned char>(lab[1])) ? ' ' : lab[1];
  }
  // A magnetic form-factor code (MMN2) of a magnetic phase names no element:
  // its element and charge (Mn2+) do.
  const int jbt = std::abs(job::Phase(phase).Jbt);
  const std::string element = Cif_Magnetic_Element(sp);
  // Cif_Magnetic_Element returns the code itself when it is not a magnetic one, so a difference
  // shows that a translation took place. The result already has the right case and its charge, and
  // it is returned at once so that the steps below cannot alter it.
  if (jbt == 1 && element != trim(tavelox::strings::Remove_Blanks(sp))) {
    s = pad(element, 6);
    return s;
  }
  // For these atoms the element starts at the second character of the code: "MFE3" gives F and E.
  // In "MV3" the third character is a digit and is replaced by a blank.
  if (jbt == 10 && (a.N_t == 1 || a.N_t == 3)) {
    s = std::string(6, ' ');
    s[0] = sp[1];
    s[1] = std::isdigit(static_cast<unsigned char>(sp[2])) ? ' ' : sp[2];
  }
  // Only the first two characters change case, so "FE+3" becomes "Fe+3" and the charge stays as it
  // is.
  s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  s[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
  return s;
}

// Converts the six beta coefficients of an atom to U values and derives the equivalent isotropic
// value with its deviation. The atom number g runs over all phases, so callers add the phase's
// offset first.
Cif_Anisotropic_Values Cif_Anisotropic_U(int phase, int pattern, int g) {
  namespace c = tavelox::cell;
  const auto& a = job::Atom(g);
  const c::Cell_Type cell = Cif_Phase_Cell(phase, pattern);
  std::array<float, 6> beta{}, sbeta{};
  for (std::size_t i = 0; i < 6; ++i) {
    beta[i] = a.P[job::atom_index::kBeta11 + i];
    sbeta[i] = item_sigma(a.N[job::atom_index::kBeta11 + i], a.M[job::atom_index::kBeta11 + i]);
  }
  Cif_Anisotropic_Values v;
  v.U = c::Betaij_To_Uij(beta, cell);
  // The deviations pass through the same conversion as the values. The deviation of the cell
  // itself does not enter.
  v.Sigma_U = c::Betaij_To_Uij(sbeta, cell);
  v.Ueq = c::Uij_To_Uequiv(cell, v.U);
  // Ueq is linear in U: its coefficients are the images of the unit tensors.
  for (std::size_t i = 0; i < 6; ++i) {
    // Setting one component to 1 and the others to 0 gives the coefficient of that component in
    // Ueq.
    std::array<float, 6> e{};
    e[i] = 1.0f;
    // The contributions are added as absolute values and not in quadrature, so the result is an
    // upper estimate. In a cell with right angles each diagonal coefficient is 1/3, and three
    // deviations of 0.003 give 0.003.
    v.Sigma_Ueq += std::abs(c::Uij_To_Uequiv(cell, e)) * std::abs(v.Sigma_U[i]);
  }
  return v;
}

std::array<float, 2> Cif_Chemical_Occupancy(int phase, int g) {
  // The control file's occupancy carries the factor site multiplicity over
  // general multiplicity; a CIF carries the fraction of the site occupied
  // (no scaling to the first site: that is the SHELX-type file's own way).
  if (phase < 1 || phase > job::kMaxPhases || g < 1 || g > job::kMaxAtoms) return {0.0f, 0.0f};
  const auto& a = job::Atom(g);
  const float M = static_cast<float>(std::max(1, codes::Phase_Areas(phase).Space_Group.Multiplicity));
  const int m = setup::State().Site_Multiplicity[static_cast<std::size_t>(g - 1)];
  // An atom on a site of multiplicity 4 in a group of 192 has the ratio 4 / 192 = 0.0208333. A
  // control-file value of 0.0208333 then gives an occupancy of 1. Where the site multiplicity is
  // not known, the ratio 1 leaves the value unchanged.
  const float ratio = m > 0 ? static_cast<float>(m) / M : 1.0f;
  const int num = a.N[job::atom_index::kOcc];
  // The deviation is divided by the same ratio, so its size relative to the occupancy does not
  // change.
  return {a.P[job::atom_index::kOcc] / ratio, item_sigma(num, a.M[job::atom_index::kOcc]) / ratio};
}

// Translates a magnetic form-factor code to an element with charge: "MMN2" gives "Mn2+" and "JTB3"
// gives "Tb3+". A text that does not have this shape comes back with only its blanks removed, in
// its own case, and callers compare against that to see whether it was translated.
std::string Cif_Magnetic_Element(std::string_view code) {
  const std::string c = trim(tavelox::strings::Remove_Blanks(std::string(code)));
  const std::string u = upper(c);
  // M or J, one or two letters of the element, one digit of the charge.
  if (u.size() < 3 || u.size() > 4 || (u[0] != 'M' && u[0] != 'J') ||
      !std::isdigit(static_cast<unsigned char>(u.back())))
    return c;
  // The first letter and the final digit are cut off, which leaves one or two characters. They
  // must both be letters, or the code is returned untranslated.
  const std::string el = u.substr(1, u.size() - 2);
  if (!std::all_of(el.begin(), el.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; }) ||
      el == "XX")
    return c;
  std::string out(1, el[0]);
  for (std::size_t i = 1; i < el.size(); ++i) out += static_cast<char>(std::tolower(static_cast<unsigned char>(el[i])));
  // A charge of 0 is not written, so "MV0" gives plain "V".
  if (u.back() != '0') out += std::string(1, u.back()) + "+";
  return out;
}

// Lists the species used by the atoms of this phase that no earlier call has listed. The caller
// passes the same flags for all phases of one file; fresh flags for every phase would repeat the
// rows.
void Write_Cif_Atom_Type_Loop(int unit, int phase, int pattern, int atom_offset, Cif_Species_Flags& flags) {
  if (phase < 1 || phase > job::kMaxPhases || pattern < 1 || pattern > job::kMaxPatterns) return;
  const Out o{unit};
  atom_offset = std::clamp(atom_offset, 0, job::kMaxAtoms);
  const auto& st = job::Species_Table(pattern);
  const int jtyp = job::Phase_Pattern(phase, pattern).Jtyp;
  const bool xray = jtyp == 0 || jtyp == 2 || jtyp == 4;
  std::vector<int> rows;
  // The count is limited so that offset plus atom number stays within kMaxAtoms, even when the
  // phase claims more atoms than there is room for.
  const int nat = std::clamp(job::Phase(phase).Nat, 0, std::max(0, job::kMaxAtoms - atom_offset));
  for (int i = 1; i <= nat; ++i) {
    const int u = st.Atom_Species[static_cast<std::size_t>(atom_offset + i - 1)];
    // Species are numbered from 1, so an atom whose number lies outside the table is passed over.
    // The range test has to come before the flag is read.
    if (u < 1 || u > job::kMaxSpecies || flags[static_cast<std::size_t>(u - 1)]) continue;
    flags[static_cast<std::size_t>(u - 1)] = true;
    rows.push_back(u);
  }
  if (rows.empty()) {
    // A loop without rows is no valid CIF: the species stand in an earlier block.
    o("# The atom types of this phase are listed in an earlier block.");
    return;
  }
  o("loop_");
  o("    _atom_type_symbol               ");
  if (xray) {
    for (const char* h : {"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"}) o(std::string("    _atom_type_scat_Cromer_Mann_") + h + " ");
    o("    _atom_type_scat_Cromer_Mann_c ");
    o("    _atom_type_scat_dispersion_real ");
    o("    _atom_type_scat_dispersion_imag ");
  } else {
    o("    _atom_type_scat_length_neutron      ");
  }
  o("    _atom_type_scat_source          ");
  for (int u : rows) {
    const auto U = static_cast<std::size_t>(u - 1);
    const std::string code = pad(st.Species_Name[U].view(), 4);
    const auto& r = st.Species_Record[U];
    auto f = [](float v) { return t::fmt_f(v, 10, 5); };
    if (xray) {
      // A row has 13 values spread over three records: the symbol and the first six coefficients,
      // then the last three with the two dispersion terms, then the source. CIF lets a row run
      // over several lines, so only the order and the number of values must follow the names
      // above.
      o(code + f(r[0]) + f(r[1]) + f(r[2]) + f(r[3]) + f(r[4]) + f(r[5]));
      o("    " + f(r[6]) + f(r[7]) + f(r[8]) + f(st.Species_F_Prime[U]) + f(st.Species_F_Double_Prime[U]));
      o(" International_Tables_for_Crystallography_Vol.C(1991)_Tables_6.1.1.4_and_6.1.1.5");
    } else {
      // In the neutron case the same F_Prime table supplies the scattering length, and the row has
      // three values for the three names.
      o(code + f(st.Species_F_Prime[U]) + " V.F._Sears_Neutron_News_3_26_(1992)");
    }
  }
}

void Write_Cif_Atom_Loops(int unit, int phase, int pattern, int atom_offset) {
  if (phase < 1 || phase > job::kMaxPhases || pattern < 1 || pattern > job::kMaxPatterns) return;
  // The scope lasts for the whole function, so item_sigma uses one table for coordinates,
  // displacements and occupancies, including its calls from Cif_Anisotropic_U and
  // Cif_Chemical_Occupancy.
  const Multiplier_Scope multipliers;
  const Out o{unit};
  atom_offset = std::clamp(atom_offset, 0, job::kMaxAtoms);
  const auto& jb = job::Job();
  const auto& pc = job::Phase(phase);
  // This is 8 times pi squared, the factor between B and U: a B of 0.5 is written as a U of about
  // 0.00633.
  constexpr float k8pi2 = 78.95683520871486f;
  const int nat = std::clamp(pc.Nat, 0, std::max(0, job::kMaxAtoms - atom_offset));
  // Adds one value to the row with a single blank before it. The row is trimmed first, so the
  // padding of the 50-character buffer does not build up from column to column.
  auto append = [](std::string& row, float v, float s) {
    std::string txt(50, ' ');
    tavelox::strings::Value_Std_Text(v, s, txt);
    row = std::string(t::trim_right(row)) + " " + std::string(t::trim_right(txt));
  };
  auto coord_sigma = [&](int g, int c) -> float {
    const auto& a = job::Atom(g);
    // Outside Jbt 6 a coordinate is an ordinary item, and its deviation follows from its own
    // number and multiplier.
    if (pc.Jbt != 6) return item_sigma(a.N[static_cast<std::size_t>(c)], a.M[static_cast<std::size_t>(c)]);
    const auto& vm = jb.Phase_Areas.Vector_Modes;
    // Without a mode table, or with no column in it for this phase, there is no source for a
    // deviation and 0 is returned.
    if (!vm.allocated || phase > vm.Columns) return 0.0f;
    double sum = 0.0;
    const std::string label = trim(a.Label.view());
    for (int j = 1; j <= vm.Rows; ++j) {
      const auto& e = const_cast<job::Vector_Mode_Table&>(vm).at(j, phase);
      // Only the rows that move this atom count, matched by trimmed label. The mode number is
      // checked before it is used to form a slot below.
      if (trim(e.Atm.view()) != label || e.Nm < 1 || e.Nm > job::kMaxModeAmplitudes) continue;
      const int num = job::Phase_Slot(phase, pattern, job::kDefaultSpRefBase + e.Nm).Number;
      if (num == 0) continue;
      const float comp = c == 0 ? e.Vx : (c == 1 ? e.Vy : e.Vz);
      const double term = static_cast<double>(e.Coeff) * comp * sigma_of(num);
      // An atom moved by several modes gets their contributions added in quadrature: terms of
      // 0.003 and 0.004 give 0.005. Correlations between the amplitudes are not included. The sum
      // is kept in double, since the squares of small deviations are tiny.
      sum += term * term;
    }
    return static_cast<float>(std::sqrt(sum));
  };
  bool any_aniso = false;
  o.blank();
  o(rule());
  o.blank();
  o("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  o.blank();
  o("loop_");
  o("    _atom_site_label");
  o("    _atom_site_fract_x");
  o("    _atom_site_fract_y");
  o("    _atom_site_fract_z");
  o("    _atom_site_U_iso_or_equiv");
  o("    _atom_site_occupancy");
  o("    _atom_site_adp_type              # Not in version 2.0.1");
  o("    _atom_site_type_symbol");
  for (int i = 1; i <= nat; ++i) {
    const int g = atom_offset + i;
    const auto& a = job::Atom(g);
    std::string row = " " + trim(a.Label.view());
    // An empty label would shift all values of the row one column to the left, so the unknown mark
    // fills its place.
    if (trim(a.Label.view()).empty()) row = " ?";
    for (int c = 0; c < 3; ++c) append(row, a.P[static_cast<std::size_t>(c)], coord_sigma(g, c));
    std::string type = ".";
    // N_t 0, 1 and 4 count as isotropic. As 4 is caught here, the next branch, written for 2 to 5,
    // in fact receives 2, 3 and 5. Any other value has no displacement and gets the type ".".
    if (a.N_t == 0 || a.N_t == 1 || a.N_t == 4) {
      type = "Uiso";
      // The atom's own final B (an item tied to another by a multiplier
      // is not the parameter's value) with its own deviation.
      append(row, a.P[job::atom_index::kBiso] / k8pi2,
             item_sigma(a.N[job::atom_index::kBiso], a.M[job::atom_index::kBiso]) / k8pi2);
    } else if (a.N_t >= 2 && a.N_t <= 5) {
      type = "Uani";
      // An atom with N_t 5 has an equivalent value in this loop but no row in the next one. It
      // must not set the flag alone, or the anisotropic loop would have names without rows.
      if (a.N_t != 5) any_aniso = true;
      const auto u = Cif_Anisotropic_U(phase, pattern, g);
      append(row, u.Ueq, u.Sigma_Ueq);
    } else {
      // No displacement value of its own: the column holds "?" so the row stays full.
      row = std::string(t::trim_right(row)) + " ?";
    }
    const auto occ = Cif_Chemical_Occupancy(phase, g);
    append(row, occ[0], occ[1]);
    // The last two values are text, so they are joined by hand and not through append. Their order
    // matches the final two names of the loop.
    o(std::string(t::trim_right(row)) + " " + type + " " + Cif_Type_Symbol(phase, g));
  }
  if (any_aniso) {
    o.blank();
    o("loop_");
    o("    _atom_site_aniso_label ");
    o("    _atom_site_aniso_U_11  ");
    o("    _atom_site_aniso_U_22  ");
    o("    _atom_site_aniso_U_33  ");
    o("    _atom_site_aniso_U_12  ");
    o("    _atom_site_aniso_U_13  ");
    o("    _atom_site_aniso_U_23  ");
    o("    _atom_site_aniso_type_symbol");
    for (int i = 1; i <= nat; ++i) {
      const int g = atom_offset + i;
      const auto& a = job::Atom(g);
      // This choice must agree with the one that sets any_aniso above, so that the loop is opened
      // exactly when it has at least one row.
      if (a.N_t != 2 && a.N_t != 3) continue;
      std::string row = " " + trim(a.Label.view());
      const auto u = Cif_Anisotropic_U(phase, pattern, g);
      // The six values are written in the order in which the conversion returns them, and the
      // names above follow that order: 11, 22, 33, 12, 13, 23.
      for (std::size_t c = 0; c < 6; ++c) append(row, u.U[c], u.Sigma_U[c]);
      o(std::string(t::trim_right(row)) + "  " + Cif_Type_Symbol(phase, g));
    }
  }
  o.blank();
  o("# Note: if the displacement parameters were refined anisotropically");
  o("# the U matrices should be given as for single-crystal studies.");
  o.blank();
}

}  // namespace refine::results
