// Fuzz harness of the parameter-name parser: any text is parsed against a
// small job (three phases with atoms, vectors, further and per-reflection
// parameters, two patterns); an identified name must name an item inside the
// job's ranges, and the builders then name that item into 20- and
// 30-character buffers without writing past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/names/names.h"

namespace {

namespace job = refine::job;
namespace names = refine::names;

// Atoms form one list numbered from 1 across the phases, so with Nat 3 and 3 the labels Fe1, O1
// and O11 belong to phase 1 and the other three to phase 2. O1 is a prefix of O11, and RGB_1 has
// an underscore inside the label.
void set_up_job() {
  job::Job_Data& j = job::Job();
  j.Control.Nph = 3;
  j.Sizes.NPATT = 2;
  const char* labels[] = {"Fe1", "O1", "O11", "RGB_1", "Ri1", "Ni1"};
  for (int g = 1; g <= 6; ++g) job::Atom(g).Label = labels[g - 1];
  job::Phase(1).Nat = 3;
  job::Phase(2).Nat = 3;
  job::Phase(2).Jbt = 5;
  job::Phase(1).Nvk = 2;
  job::Phase(3).Furth = 2;
  job::Phase(3).Form_Factor_Names[0] = "Scale_mag";
  job::Phase(3).Form_Factor_Names[1] = "Mix";
  job::Phase_Pattern(1, 1).Nsp_Ref = 2;
  job::Phase_Pattern(3, 2).Nsp_Ref = 1;
  job::Pattern(2).Uni = 10;
}

bool in_range(const names::Parameter_Name_Record& r) {
  const job::Job_Data& j = job::Job();
  switch (r.Kind) {
    case names::kPatternParameter:
      return r.Slot >= 1 && r.Slot <= job::kGlobalPatternSlots && r.Pattern >= 1 && r.Pattern <= j.Sizes.NPATT;
    case names::kAtomParameter: {
      // The phase is checked first because the loop and the last line use it as an index.
      if (r.Phase < 1 || r.Phase > j.Control.Nph || r.Slot < 1 || r.Slot > job::kAtomSlots) return false;
      int before = 0;
      for (int p = 1; p < r.Phase; ++p) before += job::Phase(p).Nat;
      // For phase 2 the loop leaves before at 3, so atoms 4 to 6 are accepted.
      return r.Atom > before && r.Atom <= before + job::Phase(r.Phase).Nat;
    }
    case names::kPhaseParameter:
      return r.Slot >= 1 && r.Slot <= job::kPhaseSlots && r.Phase >= 1 && r.Phase <= j.Control.Nph && r.Pattern >= 1 &&
             r.Pattern <= j.Sizes.NPATT;
    case names::kPropagationVector:
      // The phase test has to stay ahead of the Nvk lookup, which the short circuit skips for a
      // phase out of range.
      return r.Slot >= 1 && r.Slot <= 3 && r.Phase >= 1 && r.Phase <= j.Control.Nph && r.Vector >= 1 &&
             r.Vector <= job::Phase(r.Phase).Nvk;
    // A kind not listed above counts as out of range and ends in an abort.
    default: return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initializer runs once per process, so all inputs are parsed against the same job.
  static const bool ready = [] {
    set_up_job();
    return true;
  }();
  (void)ready;
  // The view covers exactly size bytes, with no terminator promised and zero bytes possible.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  names::Parameter_Name_Record record;
  // Starting from a nonzero value keeps a parse that never sets status from passing as a success.
  int status = -7;
  names::Parse_Parameter_Name(text, record, status);
  if (status != 0) {
    if (!(record == names::Parameter_Name_Record{})) std::abort();  // a failure always clears the record
    return 0;
  }
  // This comes before the builders, which receive the record's numbers as they are.
  if (!in_range(record)) std::abort();
  for (std::size_t length : {names::kNameLength, names::kFullNameLength}) {
    std::string buffer(length, '#');
    switch (record.Kind) {
      case names::kPatternParameter: names::Pattern_Parameter_Names(record.Slot, record.Pattern, buffer); break;
      case names::kAtomParameter: names::Atom_Parameter_Names(record.Atom, record.Slot, record.Phase, buffer); break;
      case names::kPhaseParameter:
        names::Phase_Parameter_Names(record.Phase, record.Slot, record.Pattern, buffer);
        break;
      // Only propagation vectors get here, since in_range has rejected unknown kinds.
      default: names::Propagation_Vector_Parameter_Names(record.Phase, record.Vector, record.Slot, buffer); break;
    }
    if (buffer.size() != length) std::abort();
  }
  return 0;
}
