// The magnetic atom kinds of the atom-block reader (moment components,
// dependent contributions of propagation vectors, form-factor type) and the
// sub-blocks that every kind may carry: anisotropic lines, form-factor pairs,
// SASH lines and the lines of multipole and orbital models.
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/strings_scanner.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "refine/control/control_atom_detail.h"
#include "refine/control/control_lines.h"

namespace refine::control::detail {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;

// Reads an atom's lines in strict file order, normally a line of values into the P slots and then
// a matching line of codes into C. A line taken too many or too few would shift all that follows,
// so the readers stop at the first false. The loops over a phase's atoms share the small sub-block
// readers, and in two of them N_t decides which ones run. SASH and model lines go into job-wide
// tables instead, and the atom's Spc then holds the number of its record there.
bool read_anisotropic_lines(Atom_Record& a) {
  if (!read_line("ffffff", {slot(a, 13), slot(a, 14), slot(a, 15), slot(a, 16), slot(a, 17), slot(a, 18)}))
    return false;
  beta_warnings(a);
  return read_line("ffffff", {code(a, 13), code(a, 14), code(a, 15), code(a, 16), code(a, 17), code(a, 18)});
}

bool read_form_factor_pairs(Atom_Record& a, int pairs) {
  for (int j = 1; j <= pairs; ++j) {
    // Each pair owns seven consecutive slots: j = 1 gives 19..25, j = 2 gives 26..32, and the
    // largest request here, five pairs, ends at slot 53 of 64.
    const int s = 19 + 7 * (j - 1);
    if (!read_line("fffffff", {slot(a, s), slot(a, s + 1), slot(a, s + 2), slot(a, s + 3), slot(a, s + 4),
                               slot(a, s + 5), slot(a, s + 6)}))
      return false;
    if (!read_line("fffffff", {code(a, s), code(a, s + 1), code(a, s + 2), code(a, s + 3), code(a, s + 4),
                               code(a, s + 5), code(a, s + 6)}))
      return false;
  }
  return true;
}

namespace {

std::string with_label(std::string_view text, const Atom_Record& a) {
  std::string s(text);
  s += a.Label.trimmed();
  return s;
}

}  // namespace

bool read_sash_lines(Atom_Record& a) {
  auto& models = job::Job().Phase_Areas.Models;
  // The table has a fixed size, so the room is checked before the count moves; at the limit, the
  // increment would lead to a record past the end.
  if (models.Sash_Count >= job::kMaxModelRecords) {
    own_error({text_and_number(" Too many SASH atoms ! Maximum number: ", job::kMaxModelRecords),
               with_label(" Atom: ", a)});
    return false;
  }
  ++models.Sash_Count;
  // Spc becomes the 1-based number of the record, replacing whatever the atom line gave; the table
  // itself is indexed from 0, hence the -1 below.
  a.Spc = models.Sash_Count;
  job::Sash_Model_Record& r = models.Sash[static_cast<std::size_t>(models.Sash_Count - 1)];
  auto& m = r.Matrix;
  if (!read_line("4ifffffffff",
                 {text_of(r.Model_Type), &r.H, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8]}))
    return false;
  double sum = 0.0;
  for (const float v : m) sum += std::fabs(static_cast<double>(v));
  // A matrix given as zeros (a sum below 1 once truncated) becomes the identity diagonal.
  if (!(sum >= 1.0)) m[0] = m[4] = m[8] = 1.0f;
  for (auto& t : r.Indices) t = {0, 0, 0};
  str::Lower_Case_In_Place(r.Model_Type);
  const bool ylmp = r.Model_Type == "ylmp";
  const bool klj = r.Model_Type == "klj";
  if (!ylmp && !klj) {
    own_error({" Error in the type of SASH! allowed types: ylmp or klj ! "});
    return false;
  }
  // H drives the copy loop below, so it must be bounded first: 12 harmonics of three numbers use
  // exactly the 36 entries of v.
  if (r.H < 0 || r.H > job::kMaxSashHarmonics) {
    own_error({with_label(" Number of harmonics out of range (0 to 12) in the SASH model of atom ", a),
               text_and_number(" H = ", r.H)});
    return false;
  }
  std::array<int, 36> v{};
  std::array<InItem, 36> items;
  for (std::size_t k = 0; k < v.size(); ++k) items[k] = &v[k];
  if (!read_line(std::string(36, 'i'), items)) return false;
  const std::size_t per = ylmp ? 3 : 2;
  for (std::size_t t = 0; t < static_cast<std::size_t>(r.H); ++t) {
    // The numbers lie packed by harmonic. For klj the second harmonic (t = 1) takes v[2] and v[3],
    // and its third index keeps the zero set above.
    for (std::size_t q = 0; q < per; ++q) r.Indices[t][q] = v[per * t + q];
  }
  return true;
}

// Takes the next record of the orbital table, then reads its six integers and one line that has
// two accepted forms: an angle with an axis, or an explicit local frame.
bool read_model_lines(Atom_Record& a) {
  auto& models = job::Job().Phase_Areas.Models;
  if (models.Orbital_Count >= job::kMaxModelRecords) {
    own_error({text_and_number(" Too many form-factor model atoms ! Maximum number: ", job::kMaxModelRecords),
               with_label(" Atom: ", a)});
    return false;
  }
  ++models.Orbital_Count;
  a.Spc = models.Orbital_Count;
  job::Orbital_Model_Record& r = models.Orbital[static_cast<std::size_t>(models.Orbital_Count - 1)];
  auto& k = r.Integers;
  if (!read_line("iiiiii", {&k[0], &k[1], &k[2], &k[3], &k[4], &k[5]})) return false;
  // The reals are read into copies, so a line of the other form, which may convert in part before
  // it fails, leaves the record's Angle and Axis untouched.
  float angle = r.Angle;
  std::array<float, 3> axis = r.Axis;
  if (read_line("ffff", {&angle, &axis[0], &axis[1], &axis[2]})) {
    r.Angle = angle;
    r.Axis = axis;
  } else {
    // Not four reals: the same line may define the local frame by two
    // integers and four atom labels ("1 2 O1 O2 O3 O4").
    if (str::FindFMT_Error_Code < 1) return false;
    // The failed first attempt must be wiped, since a non-zero code left here would make a good
    // frame line count as an error.
    str::FindFMT_Error_Code = 0;
    str::FindFMT_Messages = {};
    if (!check_line_again("ii6666")) return false;
    // The frame line is only checked against its format here; its text is kept whole in the
    // record.
    r.Explicit_Frame = true;
    r.Frame_Text = tio::trim_right(current_line());
  }
  // An axis of zero length has no direction, so z is used. The frame form passes here as well,
  // with the axis the record already had.
  if (std::fabs(r.Axis[0]) + std::fabs(r.Axis[1]) + std::fabs(r.Axis[2]) <= 1.0e-7f) r.Axis = {0.0f, 0.0f, 1.0f};
  return true;
}

namespace {

bool is_model_species(const Atom_Record& a) {
  return a.Species == "MULT" || a.Species == "DIPO" || a.Species == "QUAD" || a.Species == "HXAP" ||
         a.Species == "DISP";
}

// An atom with Mag = 0 flags nothing, and its Vek is not checked. Otherwise Vek = 0 counts as
// vector 1, and Vek = -3 flags vector 3.
bool flag_magnetic_vector(Phase_Control& phase, const Atom_Record& a) {
  if (a.Mag == 0) return true;
  // Vek -n names vector n and its opposite: the flag is vector n's.
  return set_vector_flag(phase.Magnetic_Vector_Flags, a.Vek == 0 ? 1 : std::abs(a.Vek), a);
}

bool read_moment_pair(Atom_Record& a) {
  return read_line("fffffff",
                   {slot(a, 6), slot(a, 7), slot(a, 8), slot(a, 9), slot(a, 10), slot(a, 11), slot(a, 12)}) &&
         read_line("fffffff",
                   {code(a, 6), code(a, 7), code(a, 8), code(a, 9), code(a, 10), code(a, 11), code(a, 12)});
}

}  // namespace

bool read_moment_atoms(int n, int first, int nat) {
  Phase_Control& phase = job::Phase(n);
  for (int i = 1; i <= nat; ++i) {
    Atom_Record& a = job::Atom(first + i);
    // This kind of atom line has no N_t field, so the value is set here.
    a.N_t = 1;
    if (!read_line("64iiffffffff", {text_of(a.Label), text_of(a.Species), &a.Mag, &a.Vek, slot(a, 1), slot(a, 2),
                                    slot(a, 3), slot(a, 4), slot(a, 5), slot(a, 6), slot(a, 7), slot(a, 8)}) ||
        !atom_line_complete(a, 12))
      return false;
    take_remark(a);
    // With no propagation vectors in the phase, a Vek from the file has no meaning; zeroing it
    // makes a magnetic atom flag vector 1 below.
    if (phase.Nvk == 0) a.Vek = 0;
    if (!read_line("ffffffff", {code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5), code(a, 6), code(a, 7),
                                code(a, 8)}))
      return false;
    // The file order is not the slot order: the fourth number goes to slot 13 and the seventh to
    // slot 12. The code line below must keep the same order, or codes would attach to the wrong
    // values.
    if (!read_line("fffffff",
                   {slot(a, 9), slot(a, 10), slot(a, 11), slot(a, 13), slot(a, 14), slot(a, 15), slot(a, 12)}))
      return false;
    if (!read_line("fffffff",
                   {code(a, 9), code(a, 10), code(a, 11), code(a, 13), code(a, 14), code(a, 15), code(a, 12)}))
      return false;
    if (!flag_magnetic_vector(phase, a)) return false;
    position_warnings(a, phase, kCoordidateWarning);
    if (phase.Jbt == 1) moment_warnings(a);
    beta_warnings(a);
  }
  return true;
}

bool read_dependent_atoms(int n, int first, int nat) {
  Phase_Control& phase = job::Phase(n);
  // The first nuclear entry is set even when no atom of the phase has a contribution.
  phase.Nuclear_Vector_Flags[0] = 1;
  for (int i = 1; i <= nat; ++i) {
    Atom_Record& a = job::Atom(first + i);
    if (!read_line("64iifffffii", {text_of(a.Label), text_of(a.Species), &a.Mag, &a.Vek, slot(a, 1), slot(a, 2),
                                   slot(a, 3), slot(a, 4), slot(a, 5), &a.N_t, &a.Nki}) ||
        !atom_line_complete(a, 11))
      return false;
    take_remark(a);
    position_warnings(a, phase, kCoordidateWarning);
    // Contribution s fills slots 19+7(s-1) .. 25+7(s-1): six fit in 64 slots.
    if (a.Nki > job::kMaxDependentContributions) {
      own_error({with_label(" Too many dependent contributions (maximum 6) for atom ", a),
                 text_and_number(" Nki = ", a.Nki)});
      return false;
    }
    if (!read_line("fffff", {code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5)})) return false;
    if (!flag_magnetic_vector(phase, a)) return false;
    if (a.N_t == 4 || a.N_t == 5) {
      if (!read_form_factor_pairs(a, 2)) return false;
      if (a.N_t == 5 && !read_anisotropic_lines(a)) return false;
    } else if (a.N_t == 2) {
      if (!read_anisotropic_lines(a)) return false;
    } else if (a.N_t != 0) {
      if (!read_line("fffffff",
                     {slot(a, 6), slot(a, 7), slot(a, 8), slot(a, 9), slot(a, 10), slot(a, 11), slot(a, 12)}))
        return false;
      moment_warnings(a);
      if (!read_line("fffffff",
                     {code(a, 6), code(a, 7), code(a, 8), code(a, 9), code(a, 10), code(a, 11), code(a, 12)}))
        return false;
    }
    for (int s = 1; s <= a.Nki; ++s) {
      const int b = 19 + 7 * (s - 1);
      int& dep = a.Dep[static_cast<std::size_t>(s - 1)];
      int& dvek = a.Dvek[static_cast<std::size_t>(s - 1)];
      if (!read_line("fffffffii", {slot(a, b), slot(a, b + 1), slot(a, b + 2), slot(a, b + 3), slot(a, b + 4),
                                   slot(a, b + 5), slot(a, b + 6), &dep, &dvek}))
        return false;
      if (!read_line("fffffff", {code(a, b), code(a, b + 1), code(a, b + 2), code(a, b + 3), code(a, b + 4),
                                 code(a, b + 5), code(a, b + 6)}))
        return false;
      // The vector number matters only when dep is non-zero. Unlike Vek it is passed with its
      // sign, so -2 is refused instead of standing for vector 2.
      if (dep != 0 && !set_vector_flag(phase.Nuclear_Vector_Flags, dvek, a)) return false;
    }
  }
  return true;
}

bool read_form_factor_type_atoms(int n, int first, int nat) {
  Phase_Control& phase = job::Phase(n);
  for (int i = 1; i <= nat; ++i) {
    Atom_Record& a = job::Atom(first + i);
    if (!read_line("64iifffffii", {text_of(a.Label), text_of(a.Species), &a.Mag, &a.Vek, slot(a, 1), slot(a, 2),
                                   slot(a, 3), slot(a, 4), slot(a, 5), &a.N_t, &a.Spc}) ||
        !atom_line_complete(a, 11, 1))
      return false;
    take_remark(a);
    position_warnings(a, phase, kCoordinateWarning);
    if (!read_line("fffff", {code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5)})) return false;
    // N_t selects the lines that follow: 1 moments, 2 betas, 3 moments and then betas, 4
    // form-factor pairs, 5 pairs with betas last. Other values read nothing more.
    const bool moments = a.N_t == 1 || a.N_t == 3;
    const bool betas = a.N_t == 2 || a.N_t == 3;
    if (moments && !read_moment_pair(a)) return false;
    if (betas) {
      if (!read_line("ffffff", {slot(a, 13), slot(a, 14), slot(a, 15), slot(a, 16), slot(a, 17), slot(a, 18)}))
        return false;
      // Six codes are taken from a line of seven fields.
      float unused = 0.0f;
      if (!read_line("fffffff",
                     {code(a, 13), code(a, 14), code(a, 15), code(a, 16), code(a, 17), code(a, 18), &unused}))
        return false;
      beta_warnings(a);
    }
    if (a.N_t == 4 || a.N_t == 5) {
      // The species sets how many pairs the file holds: MULT fills slots 19..53, HXAP 19..39 and
      // the others 19..32.
      const int pairs = a.Species == "MULT" ? 5 : a.Species == "HXAP" ? 3 : 2;
      if (!read_form_factor_pairs(a, pairs)) return false;
      if (a.Species == "SASH" && !read_sash_lines(a)) return false;
      // SASH is not a model species, so an atom enters at most one of the two tables and its
      // single Spc can hold the record number.
      if (is_model_species(a) && !read_model_lines(a)) return false;
      if (a.N_t == 5 && !read_anisotropic_lines(a)) return false;
    }
    if (!flag_magnetic_vector(phase, a)) return false;
  }
  return true;
}

}  // namespace refine::control::detail
