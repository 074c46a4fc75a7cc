// Rigid groups and molecules (|Jbt| = 4) and the symmetry-mode lines
// (|Jbt| = 6) of the atom-block reader. Internal coordinates of a group
// given in one kind of coordinates may be converted to another while read;
// angles are in degrees when the group's DEG is positive, radians otherwise.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "foundations/core_intrinsics.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/strings_scanner.h"
#include "foundations/strings_text.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "refine/control/control_atom_detail.h"
#include "refine/control/control_atoms.h"
#include "refine/control/control_lines.h"

namespace refine::control::detail {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;
namespace geo = tavelox::small_geometry;

namespace {

constexpr double kRadiansToDegrees = 57.29577951308232;

enum class Role { Free, Group_Start, Member };

Role role_of(std::string_view label) {
  if (Label_Without_Digits(label)) return Role::Free;
  if (Label_Number_Is_One(label)) return Role::Group_Start;
  return Role::Member;
}

// The triple P(9..11) converted in place by the group's KIND.
void convert_internal(Atom_Record& a, int kind, int deg) {
  const std::string_view mode = deg > 0 ? "D" : "";
  float& u = a.P[job::atom_index::kIx];
  float& v = a.P[job::atom_index::kIy];
  float& w = a.P[job::atom_index::kIz];
  tavelox::Vec3<float> xyz{};
  switch (kind) {
    case -1:
      geo::Spherical_To_XYZ_sp(u, v, w, xyz, mode);
      u = xyz[0], v = xyz[1], w = xyz[2];
      break;
    case -21:
      geo::Cylindrical_To_XYZ_sp(u, v, w, xyz, mode);
      u = xyz[0], v = xyz[1], w = xyz[2];
      break;
    case -2:
      geo::Spherical_To_XYZ_sp(u, v, w, xyz, mode);
      geo::XYZ_To_Cylindrical_sp(xyz, u, v, w, mode);
      break;
    case -12:
      xyz = {u, v, w};
      geo::XYZ_To_Cylindrical_sp(xyz, u, v, w, mode);
      break;
    case -10:
      xyz = {u, v, w};
      geo::XYZ_To_Spherical_sp(xyz, u, v, w, mode);
      break;
    case -20:
      geo::Cylindrical_To_XYZ_sp(u, v, w, xyz, mode);
      geo::XYZ_To_Spherical_sp(xyz, u, v, w, mode);
      break;
    default:
      break;
  }
}

void to_degrees(float& x) { x = static_cast<float>(static_cast<double>(x) * kRadiansToDegrees); }

int kind_after_phase(int kind) {
  switch (kind) {
    case -1:
    case -21:
      return 1;
    case -2:
    case -12:
      return 2;
    case -10:
    case -20:
      return 0;
    default:
      return kind;
  }
}

}  // namespace

bool read_rigid_groups(int n, int first, int nat) {
  Phase_Control& phase = job::Phase(n);
  const Atom_Record* group_start = nullptr;
  for (int i = 1; i <= nat; ++i) {
    Atom_Record& a = job::Atom(first + i);
    a.N_t = 0;
    if (!read_line("64ffffffffi", {text_of(a.Label), text_of(a.Species), slot(a, 1), slot(a, 2), slot(a, 3),
                                   slot(a, 4), slot(a, 5), slot(a, 6), slot(a, 7), slot(a, 8), &a.Spc}) ||
        !atom_line_complete(a, 11, 1))
      return false;
    take_remark(a);
    int& kind = a.Mag;
    int& deg = a.Vek;
    const Role role = role_of(a.Label.view());
    float unused[3] = {0.0f, 0.0f, 0.0f};
    if (role == Role::Free) {
      a.N_t = tavelox::nint(a.P[job::atom_index::kRx]);
      if (!read_line("ffffff", {code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5), &unused[0]}))
        return false;
      if (a.N_t == 2 && !read_anisotropic_lines(a)) return false;
      if (iabs(a.N_t) == 4 || iabs(a.N_t) == 5) {
        if (!read_form_factor_pairs(a, 2)) return false;
        if (a.Species == "SASH" && !read_sash_lines(a)) return false;
        if (a.N_t == 5 && !read_anisotropic_lines(a)) return false;
      }
      deg = 0;
      kind = 0;
    } else if (role == Role::Group_Start) {
      if (!read_line("ffffffff", {code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5), code(a, 6), code(a, 7),
                                  code(a, 8)}))
        return false;
      if (!read_line("ffffffffii", {slot(a, 9), slot(a, 10), slot(a, 11), slot(a, 12), slot(a, 13), slot(a, 14),
                                    slot(a, 15), slot(a, 16), &deg, &kind}))
        return false;
      if (!read_line("fffffff",
                     {code(a, 9), code(a, 10), code(a, 11), code(a, 12), code(a, 13), code(a, 14), code(a, 15)}))
        return false;
      group_start = &a;
    } else {
      if (group_start == nullptr) {
        std::string text(" Group member ");
        text += a.Label.trimmed();
        text += " comes before any group start of its phase (a label whose number is 1)";
        own_error({text});
        return false;
      }
      deg = group_start->Vek;
      kind = group_start->Mag;
      if (!read_line("ffffffff", {code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5), &unused[0],
                                  &unused[1], &unused[2]}))
        return false;
      float rest[5] = {};
      if (!read_line("ffffffff", {slot(a, 9), slot(a, 10), slot(a, 11), &rest[0], &rest[1], &rest[2], &rest[3],
                                  &rest[4]}))
        return false;
      float codes_rest[4] = {};
      if (!read_line("fffffff", {code(a, 9), code(a, 10), code(a, 11), &codes_rest[0], &codes_rest[1],
                                 &codes_rest[2], &codes_rest[3]}))
        return false;
    }
    position_warnings(a, phase, kCoordidateWarning);
    if (kind < 0) convert_internal(a, kind, deg);
    if (deg < 0) {
      if (role == Role::Group_Start) {
        to_degrees(a.P[job::atom_index::kRy]);
        to_degrees(a.P[job::atom_index::kRz]);
        to_degrees(a.P[job::atom_index::kBeta33]);
      }
      if (kind == -20 || kind == -10 || kind == 0 || kind == 3) {
        to_degrees(a.P[job::atom_index::kIy]);
        to_degrees(a.P[job::atom_index::kIz]);
      } else if (kind == -12 || kind == -2 || kind == 2) {
        to_degrees(a.P[job::atom_index::kIy]);
      }
    }
  }
  for (int i = 1; i <= nat; ++i) {
    Atom_Record& a = job::Atom(first + i);
    a.Mag = kind_after_phase(a.Mag);
    // Angles given in radians (DEG < 0) are now held in degrees and flagged
    // so: the set-up turns degrees into radians, and the written file gives
    // them back in degrees (kept at DEG < 0 they were taken as radians, and
    // grew by 57.3 at each run on the written file).
    if (a.Vek < 0) a.Vek = 1;
  }
  return true;
}

namespace {

// The line after the amplitude flags may bound the amplitudes
// ("Max_Amplitude 0.5"); any other line is left for the amplitude lines.
void read_max_amplitude(Phase_Control& phase) {
  auto& reader = job::Job().Reader;
  std::string record;
  const int status = tio::read_record(reader.Unit, record);
  if (status != 0) {
    phase.Max_Amplitude_Given = false;
    return;
  }
  std::string text = str::Lower_Case_Copy(tio::padded(record, 80));
  const std::size_t at = text.find("max_amplitude");
  if (at == std::string::npos) {
    phase.Max_Amplitude_Given = false;
    tio::backspace_unit(reader.Unit);
    return;
  }
  if (reader.Listing_Unit >= 1) tio::write_record(reader.Listing_Unit, tio::trim_right(record));
  float bound = 0.0f;
  const std::string_view after = std::string_view(text).substr(at + 13);
  phase.Max_Amplitude = tio::read_list(after, {&bound}) == 0 ? bound : 2.0f;
  phase.Max_Amplitude_Given = true;
  str::FindFMT_Add_Lines(1);
}

}  // namespace

bool read_symmetry_modes(int n) {
  auto& areas = job::Job().Phase_Areas;
  Phase_Control& phase = job::Phase(n);
  areas.Symmetry_Modes_Used = true;

  std::string keyword(7, ' ');
  if (!read_line("7i", {&keyword, &phase.N_vector_modes})) return false;
  if (phase.N_vector_modes <= 0) {
    own_error({" Number of vector modes equal to ZERO ! "});
    return false;
  }
  // The table is made before its lines are read: a count no file can hold
  // must not size it.
  constexpr int kMaxVectorModes = 20000;
  if (phase.N_vector_modes > kMaxVectorModes) {
    own_error({text_and_number(" Too many polarisation vectors (maximum 20000): ", phase.N_vector_modes)});
    return false;
  }
  auto& table = areas.Vector_Modes;
  if (n == 1) {
    table.release();
    table.create(phase.N_vector_modes, std::max(job::Job().Control.Nph, 1));
  }
  if (!table.allocated || phase.N_vector_modes > table.Rows || n > table.Columns) {
    own_error({" Allocation problem: The first phase must have the highest number of modes! ",
               " Change the order of phases in order to have N_vector_modes(Phase-1) > N_vector_modes(Phase-n) "});
    return false;
  }
  for (int j = 1; j <= phase.N_vector_modes; ++j) {
    job::Vector_Mode_Record& v = table.at(j, n);
    if (!read_line("i6cffff", {&v.Nm, text_of(v.Atm), text_of(v.Irrep), &v.Vx, &v.Vy, &v.Vz, &v.Coeff})) {
      if (str::FindFMT_Error_Code < -100) {
        // A value of an accepted line that does not convert: the items after
        // it keep their values and the reading goes on.
        str::FindFMT_Error_Code = 0;
        str::FindFMT_Messages = {};
        continue;
      }
      add_messages({text_and_number(" Is the number of given polarisation vectors correct? Reading pol.vec. # ", j)});
      return false;
    }
  }

  // The flags of every amplitude, cleared, then every flag the line gives:
  // numbers past the count take part in the decoding below (a line of N <= 2
  // zeros followed by another number is not the "no flags" marker), and the
  // flags past the count are cleared again afterwards.
  phase.Mode_Amplitude_Flags.fill(0);
  std::array<int, 100> given{};
  std::array<InItem, 102> items;
  items[0] = &keyword;
  items[1] = &phase.N_amp;
  for (std::size_t k = 0; k < given.size(); ++k) items[k + 2] = &given[k];
  if (!read_line("7" + std::string(101, 'i'), items)) return false;
  if (phase.N_amp > job::kMaxModeAmplitudes) {
    own_error({text_and_number(" Too many amplitudes ! Maximum number: ", job::kMaxModeAmplitudes)});
    return false;
  }
  if (phase.N_amp < 0) {
    own_error({text_and_number(" Negative number of amplitudes: ", phase.N_amp)});
    return false;
  }
  const int N = phase.N_amp;
  auto& flags = phase.Mode_Amplitude_Flags;
  std::copy(given.begin(), given.end(), flags.begin());
  if (std::all_of(flags.begin(), flags.end(), [](int f) { return f == 0; })) flags[0] = -3;
  const int f = flags[0];
  const auto copy = flags;
  auto set_all = [&](int value) { std::fill_n(flags.begin(), N, value); };
  if (iabs(f) <= 2) {
    // kept as read
  } else if (f == N) {
    set_all(1);
  } else if (f == -N) {
    set_all(0);
  } else if (f == -3) {
    set_all(-1);
  } else {
    set_all(-1);
    // A list: the f numbers after f name the amplitudes switched on (v) or off (-v).
    const int last = std::min(f, job::kMaxModeAmplitudes - 1);
    for (int e = 2; e <= last + 1; ++e) {
      const int v = copy[static_cast<std::size_t>(e - 1)];
      if (v == 0 || v < -N || v > N) continue;
      if (v > 0) {
        flags[static_cast<std::size_t>(v - 1)] = 1;
      } else {
        flags[static_cast<std::size_t>(-v - 1)] = 0;
      }
    }
  }
  std::fill(flags.begin() + N, flags.end(), 0);
  phase.Furth = N;
  read_max_amplitude(phase);

  auto& parameters = job::Job().Phase_Parameters;
  for (int k = 1; k <= N; ++k) {
    job::Parameter_Slot& s = parameters.slot(n, 1, job::kDefaultSpRefBase + k);
    if (!read_line("eff", {text_of(phase.Mode_Amplitude_Names[static_cast<std::size_t>(k - 1)]), &s.Value, &s.Code})) {
      if (str::FindFMT_Error_Code > -100) {
        add_messages({" Is the number of given amplitudes correct?",
                      text_and_number(" Is the number of given amplitudes correct? Reading amplitude # ", k)});
      }
      return false;
    }
    // A name that is a number is the next line of the file taken for an
    // amplitude: an amplitude line is missing, and every line after it would
    // be read one line late.
    const std::string name(phase.Mode_Amplitude_Names[static_cast<std::size_t>(k - 1)].trimmed());
    double number = 0.0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (!name.empty() && ec == std::errc() && end == name.data() + name.size()) {
      own_error({" The amplitude name " + name + " is a number: an amplitude line is missing?",
                 text_and_number(" Is the number of given amplitudes correct? Reading amplitude # ", k)});
      return false;
    }
  }
  phase.SpRef_Base = job::kDefaultSpRefBase + N;
  return true;
}

}  // namespace refine::control::detail
