// A phase's profile and phase-parameter lines for each pattern it contributes
// to (scale, shape, half-width or extinction, cell, orientation, asymmetry,
// phase shift, second wavelength, additional shape), the shift, size and
// strain model lines, the form-factor lines, the cell metric, the special
// reflections; then the propagation vectors, chirality lines and the soft
// constraints. Slot numbers are those of the parameter-name table (1-based).
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "foundations/strings_scanner.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/control/control_atoms.h"
#include "refine/control/control_lines.h"
#include "refine/control/control_read.h"
#include "refine/control/control_read_detail.h"
#include "spacegroups/symmetry_kvector.h"

namespace refine::control {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;
using namespace detail;

namespace {

// A value line (or, with codes, its code line) into the slots, in field order.
bool slots_line(int t, int p, std::string_view types, std::initializer_list<int> slots, bool codes) {
  // The reader gets pointers into the phase's slots, so fields land in the parameter table
  // directly. The order of `slots` is the order of the fields on the line, and `types` needs one
  // letter per slot.
  std::vector<InItem> items;
  for (int s : slots) items.emplace_back(codes ? &job::Phase_Slot(t, p, s).Code : &job::Phase_Slot(t, p, s).Value);
  return read_line(types, std::span<const InItem>(items));
}
// The value line stands before its code line in the input. The && stops at a failed value line, so
// the code line is not consumed after an error.
bool pair(int t, int p, std::string_view types, std::initializer_list<int> slots) {
  return slots_line(t, p, types, slots, false) && slots_line(t, p, types, slots, true);
}
// As `pair`, but for consecutive slots, with the length of `types` giving their number: "fffff"
// from 35 fills slots 35 to 39, first the values, then the codes.
bool pair_range(int t, int p, std::string_view types, int first) {
  std::vector<InItem> v, c;
  for (std::size_t k = 0; k < types.size(); ++k) {
    v.emplace_back(&job::Phase_Slot(t, p, first + static_cast<int>(k)).Value);
    c.emplace_back(&job::Phase_Slot(t, p, first + static_cast<int>(k)).Code);
  }
  return read_line(types, std::span<const InItem>(v)) && read_line(types, std::span<const InItem>(c));
}

// Decides between the two layouts of the scale, width and orientation lines. The three readers ask
// it separately and must get the same answer, or they would lose their place in the input.
bool integrated(int t, int p) { return std::abs(job::Phase_Pattern(t, p).Irf) == 4 || job::Job().Control.Cry == 4; }

// 1. The scale line with its codes (of the integrated or the profile form).
bool read_scale_lines(int t, int p) {
  // The strain model set here belongs to the phase, not to the pattern. read_model_lines uses it
  // later for the same pattern, before the next pattern's scale line replaces it.
  job::Phase_Control& pc = job::Phase(t);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(t, p);
  job::Phase_Microstructure& ms = job::Microstructure(t);
  const bool integ = integrated(t, p);
  if (integ) {
    // This form of the line has no field for a strain model, so a number left by an earlier
    // pattern must not survive; read_model_lines would ask for lines that are not there.
    ms.Strain_Model = 0;
    // Without domains the line ends in a seventh field, the number of scale factors. With domains
    // it has six fields and Num_ScaleFact keeps the value it had.
    if (pc.N_Domains == 0) {
      if (!read_line(
              "ffffffi",
              {&job::Phase_Slot(t, p, job::phase_slot::kScale).Value,
               &job::Phase_Slot(t, p, job::phase_slot::kBover).Value, &job::Phase_Slot(t, p, job::phase_slot::kU).Value,
               &job::Phase_Slot(t, p, job::phase_slot::kV).Value, &job::Phase_Slot(t, p, job::phase_slot::kW).Value,
               &job::Phase_Slot(t, p, job::phase_slot::kPref1).Value, &pp.Num_ScaleFact}))
        return false;
    } else if (!slots_line(t, p, "ffffff", {1, 2, 3, 4, 5, 12}, false)) {
      return false;
    }
    // The codes follow the field order of the value line, not the slot order of a run: slot 12
    // comes directly after slot 5.
    if (!slots_line(t, p, "ffffff", {1, 2, 3, 4, 5, 12}, true)) return false;
  } else {
    if (!read_line("ffffffi", {&job::Phase_Slot(t, p, job::phase_slot::kScale).Value,
                               &job::Phase_Slot(t, p, job::phase_slot::kShape1).Value,
                               &job::Phase_Slot(t, p, job::phase_slot::kBover).Value,
                               &job::Phase_Slot(t, p, job::phase_slot::kStrain1).Value,
                               &job::Phase_Slot(t, p, job::phase_slot::kStrain2).Value,
                               &job::Phase_Slot(t, p, job::phase_slot::kStrain3).Value, &ms.Strain_Model}))
      return false;
    // The typed shape value is discarded for these profile numbers, yet the field still has to be
    // present on the line to keep the fields after it in place.
    if (pp.Npr < 4 || pp.Npr == 7) job::Phase_Slot(t, p, job::phase_slot::kShape1).Value = 0.0f;
    // Profile 5 keeps its typed shape but not below 1.0e-5, so an entered 0 becomes 1.0e-5.
    if (pp.Npr == 5)
      job::Phase_Slot(t, p, job::phase_slot::kShape1).Value =
          std::max(job::Phase_Slot(t, p, job::phase_slot::kShape1).Value, 1.0e-5f);
    if (!slots_line(t, p, "ffffff", {1, 17, 2, 18, 19, 20}, true)) return false;
    // Has to come after the code line, which would otherwise write the typed codes back. The shape
    // and the three strain slots are cleared; the scale and slot 2 keep their codes.
    if (pp.Npr < 4)
      for (int s = job::phase_slot::kShape1; s <= job::phase_slot::kStrain3; ++s) job::Phase_Slot(t, p, s).Code = 0.0f;
  }
  return true;
}

// 2. Further scale factors; 3. no shape for a time-of-flight phase without atoms.
bool read_further_scales(int t, int p) {
  job::Phase_Control& pc = job::Phase(t);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(t, p);
  job::Pattern_Control& pat = job::Pattern(p);
  const int nsf = pp.Num_ScaleFact, nd = pc.N_Domains;
  // Every threshold adds a pair of lines. With 14 scale factors, slots 20 to 25 and 26 to 31 are
  // read and the third block is skipped. A domain count opens the first block only with Irf of 4
  // or -4, but once inside either count can open the next one.
  if (nsf > 6 || (nd > 6 && std::abs(pp.Irf) == 4)) {
    if (!pair_range(t, p, "ffffff", 20)) return false;
    if (nsf > 12 || nd > 12) {
      if (!pair_range(t, p, "ffffff", 26)) return false;
      if (nsf > 18 || nd > 18)
        if (!pair(t, p, "ffffff", {32, 33, 34, 36, 37, 38})) return false;
    }
  }
  // Value and Code go to zero while Number is carried over, since assigning the whole slot would
  // otherwise lose it.
  if (std::abs(pc.Jbt) == 2 && pat.Uni == 1)
    job::Phase_Slot(t, p, job::phase_slot::kShape1) = {0.0f, 0.0f,
                                                       job::Phase_Slot(t, p, job::phase_slot::kShape1).Number};
  return true;
}

// 4. The extinction line (integrated) or the half-width line, with their codes.
bool read_width_lines(int t, int p) {
  job::Phase_Control& pc = job::Phase(t);
  job::Pattern_Control& pat = job::Pattern(p);
  job::Phase_Microstructure& ms = job::Microstructure(t);
  const bool integ = integrated(t, p);
  if (integ) {
    // The eighth field of this form is the extinction model, so the size model is reset for the
    // same reason as the strain model in read_scale_lines.
    ms.Size_Model = 0;
    if (!read_line(
            "fffffffi",
            {&job::Phase_Slot(t, p, job::phase_slot::kPref2).Value,
             &job::Phase_Slot(t, p, job::phase_slot::kAsym1).Value, &job::Phase_Slot(t, p, job::phase_slot::kX).Value,
             &job::Phase_Slot(t, p, job::phase_slot::kY).Value, &job::Phase_Slot(t, p, job::phase_slot::kShape1).Value,
             &job::Phase_Slot(t, p, job::phase_slot::kStrain1).Value,
             &job::Phase_Slot(t, p, job::phase_slot::kStrain2).Value, &pc.Ext_Model}))
      return false;
    if (!slots_line(t, p, "fffffff", {13, 14, 15, 16, 17, 18, 19}, true)) return false;
    // A code on slot 13 asks for refinement of a parameter that model 0 leaves without a model, so
    // the model becomes 1. A code of 21.0 with model 0 gives model 1; a model already given is
    // kept.
    if (std::fabs(job::Phase_Slot(t, p, job::phase_slot::kPref2).Code) > 0.001f && pc.Ext_Model == 0) pc.Ext_Model = 1;
  } else {
    if (!read_line(
            "fffffffi",
            {&job::Phase_Slot(t, p, job::phase_slot::kU).Value, &job::Phase_Slot(t, p, job::phase_slot::kV).Value,
             &job::Phase_Slot(t, p, job::phase_slot::kW).Value, &job::Phase_Slot(t, p, job::phase_slot::kX).Value,
             &job::Phase_Slot(t, p, job::phase_slot::kY).Value,
             &job::Phase_Slot(t, p, job::phase_slot::kGaussSize).Value,
             &job::Phase_Slot(t, p, job::phase_slot::kSize1).Value, &ms.Size_Model}))
      return false;
    float sum = 0.0f;
    // Absolute values are summed so that terms of opposite sign cannot cancel: U = 0.05 and V =
    // -0.05 give 0.1, not 0. The slots are the seven just read from the line.
    for (int s : {3, 4, 5, 34, 51, 15, 16}) sum += std::fabs(job::Phase_Slot(t, p, s).Value);
    // All widths at zero are accepted when the pattern has a resolution file (Res not 0). The test
    // runs before the code line, so the reader is still at the value line when the error is
    // raised.
    if (sum < 1.0e-6f && pat.Res == 0) {
      own_error({text_and_number(" Zero half-width parameters for phase", t, 2) + " and NO resolution-file provided! ",
                 " Please provide a resolution file (Res/=0) or give appropriate values for U,V,W,X,Y .."});
      return false;
    }
    if (!slots_line(t, p, "fffffff", {3, 4, 5, 15, 16, 34, 51}, true)) return false;
  }
  return true;
}

// Six numbers that make a cell: lengths above 0, angles strictly between 0
// and 180 degrees that enclose a volume (the Gram determinant of the unit
// edges above 0; 120 120 120 or 90 90 180 give none). A small bound keeps
// the rounded cosines of such flat cells from passing as a volume.
bool cell_has_volume(const std::array<float, 6>& cell) {
  // Written as a negated comparison so that a NaN is refused too, because every comparison with
  // NaN is false. Infinity passes the first test and is caught by isfinite.
  for (int q = 0; q < 3; ++q)
    if (!(cell[static_cast<std::size_t>(q)] > 0.0f) || !std::isfinite(cell[static_cast<std::size_t>(q)])) return false;
  std::array<double, 3> c{};
  for (int q = 0; q < 3; ++q) {
    const float angle = cell[static_cast<std::size_t>(q + 3)];
    // The open interval keeps 0 and 180 out, and its negated form again refuses a NaN.
    if (!(angle > 0.0f && angle < 180.0f)) return false;
    c[static_cast<std::size_t>(q)] = std::cos(static_cast<double>(angle) * std::numbers::pi / 180.0);
  }
  // For 90 90 120 this is 1 - 0.25 = 0.75. For 120 120 120 it is 1 - 0.75 - 0.25 = 0, and for
  // three angles such as 150 150 150 it is negative, as no such corner can be built.
  const double g = 1.0 - c[0] * c[0] - c[1] * c[1] - c[2] * c[2] + 2.0 * c[0] * c[1] * c[2];
  return g > 1e-10;
}

// 6. The cell line, checked against the cell a reflection file names.
bool read_cell_lines(int t, int p) {
  job::Phase_Control& pc = job::Phase(t);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(t, p);
  // Only the values are read here. The code line comes last in this function, after the cell has
  // been compared, possibly replaced, and checked.
  if (!slots_line(t, p, "ffffff", {6, 7, 8, 9, 10, 11}, false)) return false;
  {
    // The text after '#' has to be taken now, while the current line is still the cell's value
    // line. Up to 80 characters are kept, the '#' included, and just for pattern 1.
    const std::string& l = current_line();
    const std::size_t h = l.find('#');
    if (h != std::string::npos && p == 1) pc.Cell_Info = tio::trim_right(std::string_view(l).substr(h, 80));
  }
  // For these phases the reflection file may carry its own cell in its second record. A file that
  // cannot be opened is an error, but a short file, a missing "CELL:" or unreadable numbers leave
  // the typed cell as it is.
  if (std::abs(pc.Jbt) == 3 && !pp.File_HKL.blank()) {
    const int unit = 98;
    std::string first, second;
    if (tio::open_unit(unit, pp.File_HKL.trimmed(), tio::OpenMode::Read) != 0) {
      own_error({" => Error opening the file " + std::string(pp.File_HKL.trimmed()) + " when checking cell parameters"});
      return false;
    }
    const bool ok = tio::read_record(unit, first) == 0 && tio::read_record(unit, second) == 0;
    // Closed before the text is examined, so the unit is released whether or not the two records
    // were read.
    tio::close_unit(unit);
    const std::size_t k = ok ? second.find("CELL:") : std::string::npos;
    if (k != std::string::npos) {
      std::array<float, 6> c{};
      // Six characters are skipped: the five of "CELL:" and the one after it. If the record ends
      // right after the colon, k + 6 would lie beyond its end and substr would throw; std::min
      // then gives an empty view.
      if (tio::read_list(std::string_view(second).substr(std::min(k + 6, second.size())),
                         {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]}) == 0) {
        // Lengths and angles are added into one plain sum of differences. Six differences of 0.1
        // give 0.6 and the typed cell stays; 0.5 on the three lengths and 1.0 on the three angles
        // give 4.5 and the file's cell takes over.
        float diff = 0.0f;
        for (int q = 0; q < 6; ++q)
          diff += std::fabs(c[static_cast<std::size_t>(q)] - job::Phase_Slot(t, p, job::phase_slot::kCellA + q).Value);
        if (diff > 4.0f)
          for (int q = 0; q < 6; ++q)
            job::Phase_Slot(t, p, job::phase_slot::kCellA + q).Value = c[static_cast<std::size_t>(q)];
      }
    }
  }
  // A cell of no volume would give an infinite reciprocal cell and
  // structure factors computed on it anyway.
  std::array<float, 6> cell{};
  // Copied from the slots after the comparison above, so the check applies to whichever cell was
  // kept, the typed one or the one from the file.
  for (int q = 0; q < 6; ++q)
    cell[static_cast<std::size_t>(q)] = job::Phase_Slot(t, p, job::phase_slot::kCellA + q).Value;
  if (!cell_has_volume(cell)) {
    own_error({text_and_number(" Bad Cell Parameters... a cell of no volume for phase ", t, 2) +
               text_and_number(" and pattern ", p, 2)});
    return false;
  }
  // The codes are read for integrated phases too, although read_orientation_lines then clears
  // them; skipping the line would shift the lines that follow.
  if (!slots_line(t, p, "ffffff", {6, 7, 8, 9, 10, 11}, true)) return false;
  return true;
}

// 7. The extinction pairs (integrated); 8. the orientation and asymmetry
// lines; 9. the preferred-orientation axes.
bool read_orientation_lines(int t, int p) {
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(t, p);
  job::Pattern_Control& pat = job::Pattern(p);
  const bool integ = integrated(t, p);
  // The cell codes are cleared here because read_cell_lines has already stored the typed ones.
  // Calling the two readers the other way round would leave the cell codes active.
  if (integ) {
    // 7.
    for (int s = job::phase_slot::kCellFirst; s <= job::phase_slot::kCellLast; ++s)
      job::Phase_Slot(t, p, s).Code = 0.0f;
    if (!pair_range(t, p, "fffff", 35)) return false;
  } else {
    // 8.
    if (pp.Npr == 7) {
      // Profile 7 has eight parameters on the line, the other profiles six; the first six slots
      // are the same in both cases.
      if (!pair(t, p, "ffffffff", {12, 13, 14, 35, 36, 37, 41, 42})) return false;
      // With Uni at 1 the lines are still read, to keep the place in the input, but only slots 12
      // and 13 keep what was typed.
      if (pat.Uni == 1)
        for (int s : {14, 35, 36, 37, 41, 42}) job::Phase_Slot(t, p, s).Value = job::Phase_Slot(t, p, s).Code = 0.0f;
    } else if (!pair(t, p, "ffffff", {12, 13, 14, 35, 36, 37})) {
      return false;
    }
    if (pat.Uni == 1 && pp.Npr == 10)
      if (!pair(t, p, "ffffff", {60, 61, 62, 63})) return false;
    if (pp.Ph_Shift != 0)
      if (!pair(t, p, "fff", {95, 96, 97})) return false;
    // 9.
    if (pat.Nor == 1) {
      // A value that is zero, tiny or negative becomes 1, the same replacement that the ratio of a
      // multi-axial direction gets below.
      if (job::Phase_Slot(t, p, job::phase_slot::kPref1).Value < 1.0e-5f)
        job::Phase_Slot(t, p, job::phase_slot::kPref1).Value = 1.0f;
    } else if (pat.Nor == 2 || pat.Nor == 3) {
      if (!read_line("ii", {&pp.naxes, &pp.N_Int_steps})) return false;
      // Only Nor = 3 gets a default of 20 steps; with Nor = 2 a zero stays zero.
      if (pp.N_Int_steps == 0 && pat.Nor == 3) pp.N_Int_steps = 20;
      // No axis would leave the models without a direction or a ratio.
      if (pp.naxes > 5 || pp.naxes < 1) {
        str::FindFMT_Error_Code = -2;
        str::FindFMT_Messages = {};
        str::append_findfmt_message(pp.naxes > 5 ? "  Maximum 5 preferred orientation directions"
                                                 : "  At least 1 preferred orientation direction");
        str::append_findfmt_message(
            text_and_number(" => Please check your input file at line: ", str::FindFMT_Line_Count) + " !");
        return false;
      }
      // An axis owns four rows of PO_Axes: three for the direction, and the fourth, 4i, left for
      // read_pattern_end to fill. Axis 2 reads rows 5, 6 and 7. Ratios and fractions alternate in
      // the slot table, hence the step of 2.
      for (int i = 1; i <= pp.naxes; ++i) {
        auto r = [&](int row) { return &pp.PO_Axes[static_cast<std::size_t>(row - 1)]; };
        job::Parameter_Slot& md = job::Phase_Slot(t, p, job::phase_slot::kPrefRatio1 + 2 * (i - 1));
        job::Parameter_Slot& fr = job::Phase_Slot(t, p, job::phase_slot::kPrefFraction1 + 2 * (i - 1));
        // Unlike the pairs of lines elsewhere, value and code stand side by side here: direction,
        // ratio, its code, fraction, its code.
        if (!read_line("fffffff", {r(4 * i - 3), r(4 * i - 2), r(4 * i - 1), &md.Value, &md.Code, &fr.Value, &fr.Code}))
          return false;
        if (md.Value < 1.0e-5f) md.Value = 1.0f;
      }
      // The fraction of the last axis loses its typed code. With three axes that is the slot 4
      // places after kPrefFraction1; with a single axis it is the only fraction.
      if (pp.naxes >= 1) job::Phase_Slot(t, p, job::phase_slot::kPrefFraction1 + 2 * (pp.naxes - 1)).Code = 0.0f;
    }
  }
  return true;
}

// 10-11. The second-wavelength widths and the extra shape parameters.
bool read_shape_lines(int t, int p) {
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(t, p);
  job::Pattern_Control& pat = job::Pattern(p);
  if (pat.Lambda2_UVW_Given == 1)
    if (!pair(t, p, "fff", {43, 44, 45})) return false;
  // One line holds both parameters, each value followed by its code, so `pair` with its separate
  // code line does not fit.
  if (pp.Npr == 4 || pp.Npr >= 8)
    if (!read_line("ffff", {&job::Phase_Slot(t, p, job::phase_slot::kExtraShape1).Value,
                            &job::Phase_Slot(t, p, job::phase_slot::kExtraShape1).Code,
                            &job::Phase_Slot(t, p, job::phase_slot::kExtraShape2).Value,
                            &job::Phase_Slot(t, p, job::phase_slot::kExtraShape2).Code}))
      return false;
  return true;
}

// Reads the lines of one pattern in input order. The input is sequential: a step that takes one
// line too many or too few makes the next one read the wrong line. The steps also pass on state:
// the scale and width lines set the strain and size models that read_model_lines branches on, and
// read_pattern_end needs the finished cell and axes.
bool read_pattern(int t, int p) {
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(t, p);
  if (!read_scale_lines(t, p) || !read_further_scales(t, p) || !read_width_lines(t, p)) return false;
  // 5. Second half-width line.
  if (std::abs(pp.Irf) != 4 && (pp.Npr == 11 || job::Pattern(p).Uni == 1))
    if (!pair_range(t, p, "fffff", 46)) return false;
  if (!read_cell_lines(t, p) || !read_orientation_lines(t, p) || !read_shape_lines(t, p)) return false;
  // 12.
  if (!read_model_lines(t, p)) return false;
  // Kept last because it overwrites the cell slots with the metric, after which the lengths and
  // angles are no longer found there.
  return read_pattern_end(t, p);
}

}  // namespace

namespace detail {

// Chooses the lines to read from four numbers: Str, the size model Z, the strain model M, and the
// shift model, which comes from the first shift line itself. The sections are tested one after
// another rather than as alternatives, so one phase can pass through several of them, always in
// the order of the input.
bool read_model_lines(int t, int p) {
  job::Phase_Control& pc = job::Phase(t);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(t, p);
  job::Phase_Microstructure& ms = job::Microstructure(t);
  // Z and M were set by read_width_lines and read_scale_lines for this same pattern, and both are
  // 0 for an integrated one.
  const int Str = pc.Str, Z = ms.Size_Model, M = ms.Strain_Model;
  ms.Str = Str;
  // A direction is a single line of three numbers; no code line follows it.
  auto vec3 = [](job::Phase_Direction& d) { return read_line("fff", {&d.V[0], &d.V[1], &d.V[2]}); };
  // 1. Shift lines.
  if (pc.Sol == 1) {
    if (!read_line("fffi", {&job::Phase_Slot(t, p, job::phase_slot::kShift1).Value,
                            &job::Phase_Slot(t, p, job::phase_slot::kShift2).Value,
                            &job::Phase_Slot(t, p, job::phase_slot::kShift3).Value, &ms.ModS}))
      return false;
    if (!slots_line(t, p, "fff", {38, 39, 40}, true)) return false;
    const int m = ms.ModS;
    // A model of -1 means a direction, not a list of one condition, so this test has to precede
    // the range of negative models below.
    if (m == 1 || m == -1) {
      if (!vec3(ms.Shift_Direction)) return false;
    } else if (m == -102 || (m >= 101 && m <= 114)) {
      // The numbered models differ in how many coefficients they have. `second` goes to the slots
      // from 64, `fourth` to those from 70, with one pair of lines per string. Model 102 reads
      // slots 64 to 67, then 70 to 74 and 75 to 78.
      std::string second;
      std::vector<std::string> fourth;
      switch (m) {
        case 101: second = "ffffff"; fourth = {"fffff", "fffff", "fffff"}; break;
        case 102: case -102: second = "ffff"; fourth = {"fffff", "ffff"}; break;
        case 103: second = "fff"; fourth = {"ffffff"}; break;
        case 104: case 105: second = "ff"; fourth = {"ffff"}; break;
        case 106: case 107: second = "ff"; fourth = {"ffff"}; break;
        case 113: case 114: second = "f"; fourth = {"ff"}; break;
        default: second = "ff"; fourth = {"fff"}; break;
      }
      if (!pair_range(t, p, second, 64)) return false;
      // The second group starts at 70 however short the first one is. The longest first group has
      // six terms, 64 to 69, so the two cannot overlap.
      int s = 70;
      for (const auto& f : fourth) {
        if (!pair_range(t, p, f, s)) return false;
        s += static_cast<int>(f.size());
      }
    } else if (m >= -10 && m <= -2) {
      // The model's negative sign turns it into a count: -3 reads three lines, whose values go to
      // kShiftModel1 and the two slots after it. Five integers, the value and its code share a
      // line.
      for (int k = 1; k <= -m; ++k) {
        auto& n = ms.Shift_Condition_List[static_cast<std::size_t>(k - 1)].N;
        if (!read_line("iiiiiff", {&n[0], &n[1], &n[2], &n[3], &n[4],
                                   &job::Phase_Slot(t, p, (job::phase_slot::kShiftModel1 - 1) + k).Value,
                                   &job::Phase_Slot(t, p, (job::phase_slot::kShiftModel1 - 1) + k).Code}))
          return false;
      }
    } else if (m < -10) {
      // Reached for models below -10 other than -102, which was handled above. The limit of ten
      // conditions bounds the index into Shift_Condition_List.
      own_error({" Too many shift conditions! "});
      return false;
    }
  }
  // 2. Isotropic and harmonic size lines.
  if (Str < 2 || Str == 4) {
    const int az = std::abs(Z);
    if (az == 1) {
      if (!vec3(ms.Size_Direction)) return false;
    } else if (Z >= -9 && Z <= -2) {
      // Restarted at every pass, because the counter belongs to the phase and a further pattern
      // would otherwise add to it.
      pc.N_Size_Conditions_All = 0;
      for (int k = 1; k <= -Z; ++k) {
        // Condition k stores its value in slot kSize1 + k - 1, so the first one replaces the size
        // read on the half-width line.
        auto& c = ms.Size_Condition_List[static_cast<std::size_t>(k - 1)];
        if (!read_line("iiifffffff",
                       {&c.Signs[0], &c.Signs[1], &c.Signs[2], &c.Values[0], &c.Values[1], &c.Values[2], &c.Values[3],
                        &c.Values[4], &job::Phase_Slot(t, p, (job::phase_slot::kSize1 - 1) + k).Value,
                        &job::Phase_Slot(t, p, (job::phase_slot::kSize1 - 1) + k).Code}))
          return false;
        // Counts the conditions whose first three numbers are exactly zero; such a line is legal
        // and its size is stored like the others.
        if (c.Values[0] == 0.0f && c.Values[1] == 0.0f && c.Values[2] == 0.0f) ++pc.N_Size_Conditions_All;
      }
    } else if (az >= 15 && Z != 30) {
      // Model 30 is kept out of this branch because section 3 reads the same slots 51 to 56 for
      // it; taking it here as well would consume those two lines twice.
      if (!pair_range(t, p, "ffffff", 51)) return false;
      // These three models have nine coefficients instead of six, continuing in slots 57 to 59.
      if (az == 15 || az == 16 || az == 21)
        if (!pair_range(t, p, "fff", 57)) return false;
    }
    // With Str at 0 the strain model is served here, by a direction or by five coefficients in
    // slots 21 to 25. For Str of 1, -1 or 4 it is served in section 4.
    if (Str == 0) {
      if (M == 7 && !vec3(ms.Strain_Direction)) return false;
      if (M > 8 && !pair_range(t, p, "fffff", 21)) return false;
    }
  }
  // 3. Quadratic-form size.
  if (Str == 2 || Z == 30)
    if (!pair_range(t, p, "ffffff", 51)) return false;
  // 4. Strain lines.
  if (std::abs(Str) == 1 || Str == 4) {
    if (M == 0) {
      // Without a numbered strain model there are twelve coefficients, two pairs of six, in slots
      // 21 to 26 and 27 to 32.
      if (!pair_range(t, p, "ffffff", 21) || !pair_range(t, p, "ffffff", 27)) return false;
    } else {
      if (Str == -1 && !pair_range(t, p, "ffffff", 51)) return false;
      // One string per pair of lines, its length being the number of coefficients. A strain model
      // that matches no case leaves the list empty, so nothing is read for it.
      std::vector<std::string> lines;
      const bool h = Str == 4;
      if (M == 1) lines = h ? std::vector<std::string>{"fffff", "fffff"} : std::vector<std::string>{"fffff", "fffff", "fffff"};
      else if (M == 2 || M == -2) lines = {"fffff", "ffff"};
      else if (M == 3) lines = {"ffffff"};
      else if (M >= 4 && M <= 7) lines = h ? std::vector<std::string>{"ffff", "ffff"} : std::vector<std::string>{"ffff"};
      else if (M >= 8 && M <= 12) lines = h ? std::vector<std::string>{"ffff", "ffff"} : std::vector<std::string>{"fff"};
      else if (M == 13 || M == 14) lines = {"fffff"};
      // The coefficients start at 18, over the strain values of the scale line, and run on from
      // pair to pair. Model 1 fills 18 to 32 in three pairs, or 18 to 27 in two when Str is 4.
      int s = 18;
      for (const auto& l : lines) {
        if (!pair_range(t, p, l, s)) return false;
        s += static_cast<int>(l.size());
      }
    }
  } else if (Str == 3) {
    // The size form in 51 to 56 comes first, then the twelve strain coefficients in 21 to 32; the
    // && chain keeps that order and stops at the first line that fails.
    if (!pair_range(t, p, "ffffff", 51) || !pair_range(t, p, "ffffff", 21) || !pair_range(t, p, "ffffff", 27))
      return false;
  }
  // 5. Lorentzian strain.
  if (M != 0 && pp.Npr >= 7)
    if (!read_line("ff", {&job::Phase_Slot(t, p, job::phase_slot::kLorentzStrain).Value,
                          &job::Phase_Slot(t, p, job::phase_slot::kLorentzStrain).Code}))
      return false;
  return true;
}

// Completes a pattern once its model lines are in. It turns the cell into metric coefficients and
// uses these to compute the squared length of every stored direction, so the directions must have
// been read before and the metric must be ready before the first use of Q.
bool read_pattern_end(int t, int p) {
  job::Phase_Control& pc = job::Phase(t);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(t, p);
  job::Phase_Microstructure& ms = job::Microstructure(t);
  // 1. Form factors.
  if (pc.Furth != 0 && std::abs(pc.Jbt) == 4) {
    // Compared with the size of the name table, so that the loop below cannot write past its end.
    if (pc.Furth > static_cast<int>(pc.Form_Factor_Names.size())) {
      own_error({text_and_number(" Too many form-factor parameters (maximum 200) in phase ", t, 2)});
      return false;
    }
    for (int k = 1; k <= pc.Furth; ++k) {
      // Prepared as nine blanks, the width of the "9" text field that fills it.
      std::string name(9, ' ');
      if (!read_line("9ff", {&name, &job::Phase_Slot(t, p, job::phase_slot::kPhaseSySin + k).Value,
                             &job::Phase_Slot(t, p, job::phase_slot::kPhaseSySin + k).Code}))
        return false;
      pc.Form_Factor_Names[static_cast<std::size_t>(k - 1)] = name;
    }
    // The base moves up with the number of form-factor parameters: three of them give 100.
    pc.SpRef_Base = 97 + pc.Furth;
  }
  // 2. Cell metric.
  auto& cw = codes::Areas().Working_Cell;
  // The constraint routine takes the cell through the shared working area rather than as an
  // argument, so the slots are copied there first.
  for (int q = 0; q < 6; ++q)
    cw[static_cast<std::size_t>(q)] = job::Phase_Slot(t, p, job::phase_slot::kCellA + q).Value;
  codes::Cell_Constraints_By_System(t, p);
  pc.Cell_Constraints_Done = true;
  // Saves lengths and angles per pattern before the next statement removes them from the slots.
  ms.Phase_Cell_Table[static_cast<std::size_t>(p - 1)] = cw;
  const auto& g = codes::Areas().Working_Metric;
  // From here on the six cell slots hold metric coefficients, not lengths and angles. Code that
  // needs the latter has to take them from Phase_Cell_Table, or from the working cell as the check
  // below does.
  for (int q = 0; q < 6; ++q) job::Phase_Slot(t, p, job::phase_slot::kCellA + q).Value = g[static_cast<std::size_t>(q)];
  // 3. Hexagonal check.
  const int jbt = std::abs(pc.Jbt);
  // The angles come from the working cell, since the slots now hold the metric. The deviations are
  // summed, so 90 90 120.0005 still passes. Laue numbers 8 to 12 are left alone, and a code on
  // kCellF of 0.5 or less also leaves the number unchanged.
  if ((jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15) && !(pc.Laue >= 8 && pc.Laue <= 12) &&
      std::fabs(cw[3] - 90.0f) + std::fabs(cw[4] - 90.0f) + std::fabs(cw[5] - 120.0f) < 0.001f &&
      std::fabs(job::Phase_Slot(t, p, job::phase_slot::kCellF).Code) > 0.5f)
    pc.Laue = 10;
  // 4. Squared reciprocal lengths.
  auto Q = [&](float h, float k, float l) {
    // The cross terms carry no factor 2, so g[3] to g[5] must already include it. With g = 0.0625
    // 0.0625 0.0625 0 0 0, the direction 1 1 0 gives 0.125.
    return g[0] * h * h + g[1] * k * k + g[2] * l * l + g[3] * k * l + g[4] * h * l + g[5] * h * k;
  };
  // Rows 1 to 3 hold the header's direction, unless the multi-axial model
  // has read its first axis there.
  const int nor = job::Pattern(p).Nor;
  const bool axes_read = (nor == 2 || nor == 3) && pp.naxes > 0;
  if (!axes_read) {
    pp.PO_Axes[0] = pp.Pr1;
    pp.PO_Axes[1] = pp.Pr2;
    pp.PO_Axes[2] = pp.Pr3;
  }
  // Row 4 is the squared length of the direction in rows 1 to 3, whichever of the two sources
  // filled them.
  pp.PO_Axes[3] = Q(pp.PO_Axes[0], pp.PO_Axes[1], pp.PO_Axes[2]);
  // Done for the three directions whether or not this pattern read a line for them; a direction of
  // zeros gives 0.
  for (job::Phase_Direction* d : {&ms.Strain_Direction, &ms.Size_Direction, &ms.Shift_Direction})
    d->Q = Q(d->V[0], d->V[1], d->V[2]);
  if (axes_read)
    for (int i = 1; i <= pp.naxes; ++i) {
      auto r = [&](int row) { return pp.PO_Axes[static_cast<std::size_t>(row - 1)]; };
      // The index is row 4i counted from 0: for axis 2 it is element 7, computed from rows 5 to 7.
      pp.PO_Axes[static_cast<std::size_t>(4 * i - 1)] = Q(r(4 * i - 3), r(4 * i - 2), r(4 * i - 1));
    }
  // 5. Special reflections.
  if (pp.Nsp_Ref > 0) {
    // This reader returns nothing, so its failure has to be picked up from the shared error code.
    Read_Special_Reflections(t, p);
    if (str::FindFMT_Error_Code != 0) return false;
  }
  return true;
}

// Reads what follows the patterns once for the whole phase: the propagation vectors, and for Jbt
// of 1 or -1 an optional chirality block. That block can only be recognised by reading one line
// ahead.
bool read_phase_tail(int t) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(t);
  if (pc.Nvk > 0) {
    // Checked before the loop, whose count indexes the vector table.
    if (pc.Nvk > codes::kMaxVectors) {
      own_error({text_and_number(" Too many propagation vectors (maximum 24) in phase ", t, 2)});
      return false;
    }
    for (int i = 1; i <= pc.Nvk; ++i) {
      auto& K = codes::Vector(t, i).K;
      if (!read_line("fff", {&K[0].Value, &K[1].Value, &K[2].Value})) return false;
      if (!read_line("fff", {&K[0].Code, &K[1].Code, &K[2].Code})) return false;
    }
  }
  if (pc.Nvk > 0 && std::abs(pc.Jbt) == 1) {
    // One vector that differs from its negative is enough, so the search stops at the first. For a
    // primitive lattice, 0.5 0 0 is equivalent to -0.5 0 0, as they differ by the lattice vector 1
    // 0 0, while 0.3 0 0 is not, as 0.6 0 0 is no lattice vector.
    pc.K_Not_Minus_K = false;
    const auto& lt = codes::Phase_Areas(t).Space_Group.Lattice_Type;
    const std::string letter(lt.view().substr(0, 1));
    for (int i = 1; i <= pc.Nvk; ++i) {
      const auto& K = codes::Vector(t, i).K;
      if (!tavelox::symmetry::Minus_K_Test({K[0].Value, K[1].Value, K[2].Value}, letter)) {
        pc.K_Not_Minus_K = true;
        break;
      }
    }
    if (pc.K_Not_Minus_K) {
      // A single vector with Nvk_Negative at 'N' is refused here; the message tells the user to
      // enter the count as -1.
      if (pc.Nvk == 1 && pc.Nvk_Negative == 'N') {
        str::FindFMT_Error_Code = -2;
        str::FindFMT_Messages = {};
        str::append_findfmt_message(
            "  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!");
        str::append_findfmt_message(
            text_and_number(" => Please check your input file at line: ", str::FindFMT_Line_Count) + " !");
        return false;
      }
      // The line may be absent. The end of the input is therefore no error and its code is
      // cleared, and a line without "Chiral" is given back for the next reader. Both cases reset
      // the flag, so afterwards K_Not_Minus_K is true only if a chirality block was found.
      std::string line;
      if (!hand_read(line)) {
        pc.K_Not_Minus_K = false;
        str::FindFMT_Error_Code = 0;
      } else if (contains(line, "Chiral")) {
        list_line(line);
        // One line is expected for every pattern, including those to which the phase does not
        // contribute; there is no test of Contribution here. The value and code go to kShift2,
        // over what a shift line may have put there.
        for (int p = 1; p <= j.Sizes.NPATT; ++p)
          if (!read_line("ff", {&job::Phase_Slot(t, p, job::phase_slot::kShift2).Value,
                                &job::Phase_Slot(t, p, job::phase_slot::kShift2).Code}))
            return false;
      } else {
        pc.K_Not_Minus_K = false;
        step_back();
      }
    }
    // An Irf of 0 becomes -1 for a phase with vectors and Jbt of 1 or -1; other values stay.
    // Read_Phase_Profile_Lines copies Irf after this, so the copy has the new value.
    for (int p = 1; p <= j.Sizes.NPATT; ++p)
      if (job::Phase_Pattern(t, p).Irf == 0) job::Phase_Pattern(t, p).Irf = -1;
  }
  return true;
}

}  // namespace detail

// Reads a phase's patterns in order, then the lines common to the phase. There is no return value:
// the caller has to look at the error code, which is cleared first so that an old error is not
// taken for a new one.
void Read_Phase_Profile_Lines(int t) {
  str::FindFMT_Error_Code = 0;
  job::Job_Data& j = job::Job();
  for (int p = 1; p <= j.Sizes.NPATT; ++p) {
    // A pattern without a contribution has no lines in the input, so trying to read them would
    // take those of the next pattern.
    if (job::Phase_Pattern(t, p).Contribution == 0) continue;
    if (!read_pattern(t, p)) return;
  }
  read_phase_tail(t);
  // Fields the profile routines read under their own names.
  for (int p = 1; p <= j.Sizes.NPATT; ++p) job::Microstructure(t).Irf[static_cast<std::size_t>(p - 1)] =
      job::Phase_Pattern(t, p).Irf;
}

// Reads the distance, angle and moment constraints, in that order. The atoms must already be
// stored, because the labels of distances and angles are resolved to atom numbers here. A block is
// read completely before its labels are looked up.
void Read_Soft_Constraints(int t) {
  job::Job_Data& j = job::Job();
  job::Phase_Control& pc = job::Phase(t);
  job::Phase_Symmetry_Data& sd = j.Phase_Areas.Symmetry[static_cast<std::size_t>(t - 1)];
  str::FindFMT_Error_Code = 0;
  // The three counts are checked before any storage is sized from them.
  for (int n : {pc.Dis, pc.Ang, pc.Mom})
    if (n > job::kMaxSoftConstraints) {
      own_error({text_and_number(" Too many soft constraints (maximum 500) in phase ", t, 2)});
      return;
    }
  // Atoms of all phases share one numbering, and `first` is the number of those before this phase.
  // With 3 and 5 atoms in phases 1 and 2, phase 3 gets 8 and its first atom is number 9. A
  // negative Nat counts as 0.
  int first = 0;
  for (int q = 1; q < t; ++q) first += std::max(job::Phase(q).Nat, 0);
  const int nat = std::max(pc.Nat, 0);
  auto label_of = [&](int o) { return job::Atom(first + o).Label.trimmed(); };
  // The line of each constraint, for the message of a label matching no atom.
  std::vector<int> line_numbers;
  // By the time labels are matched the line counter stands at the end of the block, so the
  // position saved for the entry is used to point at the right line.
  auto unmatched = [&](std::string_view label, std::size_t entry) {
    own_error_at(line_numbers[entry], {" The soft-constraint label " + std::string(label) +
                                       text_and_number(" names no atom of phase ", t, 2)});
  };
  // Replaces what an earlier read left; a negative count gives an empty list.
  sd.Distances.assign(static_cast<std::size_t>(std::max(pc.Dis, 0)), {});
  for (auto& d : sd.Distances) {
    if (!read_line("44ifffff", {std::span<char>(d.At1.data(), 4), std::span<char>(d.At2.data(), 4), &d.ITnum,
                                &d.T[0], &d.T[1], &d.T[2], &d.DIST, &d.SIGMA}))
      return;
    line_numbers.push_back(str::FindFMT_Line_Count);
    // A sigma that is zero, negative or below the bound becomes 1.0e-5, which is larger than the
    // bound itself: 5.0e-9 becomes 1.0e-5, while 2.0e-8 is kept.
    if (d.SIGMA < 1.0e-8f) d.SIGMA = 1.0e-5f;
  }
  for (std::size_t q = 0; q < sd.Distances.size(); ++q) {
    auto& d = sd.Distances[q];
    std::array<bool, 2> m{};
    // Stops at the phase's last atom or at the end of the atom table, whichever comes first. In a
    // phase without atoms the loop does not run and the first label is reported as unmatched.
    for (int o = 1; o <= nat && first + o <= job::kMaxAtoms; ++o) {
      if (m[0] && m[1]) break;
      // The first atom of a label takes the name.
      if (!m[0] && label_of(o) == d.At1.trimmed()) d.Atoms[0] = first + o, m[0] = true;
      // Tested independently of the first label, so both ends may name the same atom.
      if (!m[1] && label_of(o) == d.At2.trimmed()) d.Atoms[1] = first + o, m[1] = true;
    }
    for (int k = 0; k < 2; ++k)
      if (!m[static_cast<std::size_t>(k)]) {
        // The first label is reported before the second, and reading ends with the first
        // constraint that fails.
        unmatched((k == 0 ? d.At1 : d.At2).trimmed(), q);
        return;
      }
  }
  sd.Angles.assign(static_cast<std::size_t>(std::max(pc.Ang, 0)), {});
  // Entries of this list go with the angles by index from here on; without the clearing, an
  // unmatched angle label would be reported at the line of a distance.
  line_numbers.clear();
  for (auto& a : sd.Angles) {
    if (!read_line("444iiffffffff", {std::span<char>(a.At1.data(), 4), std::span<char>(a.At2.data(), 4),
                                      std::span<char>(a.At3.data(), 4), &a.ITnum, &a.ITnum2, &a.T1[0], &a.T1[1],
                                      &a.T1[2], &a.T2[0], &a.T2[1], &a.T2[2], &a.ANGLE, &a.SIGMA}))
      return;
    line_numbers.push_back(str::FindFMT_Line_Count);
    // Same treatment as for distances, with its own bound and replacement value.
    if (a.SIGMA < 1.0e-7f) a.SIGMA = 1.0e-4f;
  }
  for (std::size_t q = 0; q < sd.Angles.size(); ++q) {
    auto& a = sd.Angles[q];
    std::array<bool, 3> m{};
    // Pointers to the three labels let one loop handle them, with index k shared by the label, its
    // flag in `m` and the atom number it fills.
    const std::array<const job::FixedText<4>*, 3> labels{&a.At1, &a.At2, &a.At3};
    for (int o = 1; o <= nat && first + o <= job::kMaxAtoms; ++o) {
      if (m[0] && m[1] && m[2]) break;
      for (std::size_t k = 0; k < 3; ++k)
        if (!m[k] && label_of(o) == labels[k]->trimmed()) a.Atoms[k] = first + o, m[k] = true;
    }
    for (std::size_t k = 0; k < 3; ++k)
      if (!m[k]) {
        unmatched(labels[k]->trimmed(), q);
        return;
      }
  }
  sd.Moments.assign(static_cast<std::size_t>(std::max(pc.Mom, 0)), {});
  // A moment constraint names a two-character species instead of an atom, so there is no lookup
  // and no line number to save. Its sigma is stored as typed, without a lower bound.
  for (auto& mo : sd.Moments)
    if (!read_line("2ff", {std::span<char>(mo.Species.data(), 2), &mo.Value, &mo.Sigma})) return;
}

}  // namespace refine::control
