// The calculated integrated-intensity file of a simulation run: the phase's
// own rows in the .int layout that the reader of integrated intensities
// takes, one file per phase and pattern (code + phase + pattern suffix +
// ".int", the reader's own fallback name; code.int in a job of one phase and
// one pattern), written through a unit that replaces the file on closing.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/integrated/integrated.h"
#include "refine/integrated/integrated_internal.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/reflections/reflections.h"

namespace refine::integrated {

namespace {
namespace tio = tavelox::textio;
using detail::ix;
}  // namespace

std::string Calculated_Intensities_File_Name(int phase, int pattern) {
  const job::Job_Data& j = job::Job();
  const std::string code(j.Files.Control_Code.trimmed());
  if (j.Control.Nph <= 1 && j.Sizes.NPATT <= 1) return code + ".int";
  return code + tio::fmt_i(phase, 0) + job::Pattern_Suffix(pattern) + ".int";
}

void Write_Calculated_Intensities(int k, int p) {
  job::Job_Data& j = job::Job();
  const job::Dynamic_Arrays& a = j.Arrays;
  if (k < 1 || k > job::kMaxPhases || p < 1 || p > std::min(j.Sizes.NPATT, job::kMaxPatterns)) return;
  if (!a.IREFS.allocated() || !a.FOBS.allocated() || !a.CORR.allocated()) return;
  const job::Phase_Control& pc = job::Phase(k);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, p);
  std::string name = Calculated_Intensities_File_Name(k, p);
  // A job switched to a simulation still names its observed data, often
  // code.int: the calculation goes beside them instead of over them.
  {
    const auto i = static_cast<std::size_t>(p - 1);
    const std::string data =
        std::string(j.Files.Data_File_Names[i].trimmed()) + std::string(j.Files.Data_File_Extensions[i].trimmed());
    std::error_code ec;
    if (!data.empty() && std::filesystem::exists(name, ec) && std::filesystem::equivalent(name, data, ec)) {
      const std::string kept = name;
      name.insert(name.size() - 4, "_calc");
      job::Write_Screen_Line(" => The data file " + kept + " is kept: the calculated intensities go to " + name);
    }
  }
  if (tio::open_unit(kCalculatedUnit, name, tio::OpenMode::Write) != 0) {
    job::Write_Screen_Line(" => The calculated intensities could not be written to: " + name);
    return;
  }
  auto out = [](const std::string& s) { tio::write_record(kCalculatedUnit, s); };
  out(std::string(j.Files.Title.trimmed()));
  const int nvk = std::clamp(pc.Nvk, 0, codes::kMaxVectors);
  out(nvk == 0 ? "(3i4,2f13.4,i3,4f8.4)" : "(4i4,2f13.4,i3,4f8.4)");
  // The orientation matrix the phase's q were made with: the one read with
  // its data, else the single-crystal line's, which a simulation generates
  // the reflections of every phase with.
  if (pc.UB_Read || j.Control.UB_Given) {
    const auto& ub = pc.UB_Read ? pc.UB_Matrix : j.Control.UB_Matrix;
    out("!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat ");
    out(tio::fmt_f(pp.Lambda, 8, 4) + tio::fmt_i(pp.Itypdata, 8) + tio::fmt_i(pp.iPow, 8) +
        tio::fmt_f(j.Control.Polarp, 10, 5) + tio::fmt_f(j.Control.Polarm, 10, 5) + tio::fmt_i(1, 5));
    for (const auto& row : ub) out(tio::fmt_f(row[0], 9, 4) + tio::fmt_f(row[1], 9, 4) + tio::fmt_f(row[2], 9, 4));
  } else {
    out("!  Lambda  Itypdata  iPow ");
    out(tio::fmt_f(pp.Lambda, 8, 4) + tio::fmt_i(pp.Itypdata, 8) + tio::fmt_i(pp.iPow, 8));
  }
  auto vec = [&](int v, int c) -> float {
    return v >= 1 && v <= nvk ? codes::Phase_Areas(k).Vectors[static_cast<std::size_t>(v)].K[static_cast<std::size_t>(c)].Value
                              : 0.0f;
  };
  if (nvk != 0) {
    out(tio::fmt_i(nvk, 5));
    for (int v = 1; v <= nvk; ++v)
      out(tio::fmt_i(v, 5) + tio::fmt_f(vec(v, 0), 10, 5) + tio::fmt_f(vec(v, 1), 10, 5) + tio::fmt_f(vec(v, 2), 10, 5));
    out("!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
  } else {
    out("!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
  }
  // The phase's own rows, in list order.
  const int off = reflections::Integrated_Block_Offset(k, p);
  const int first = off + 1, last = std::min(off + std::max(0, reflections::Nrefl_Int(k, p)), j.Sizes.MaxREFLX);
  for (int r = last; r >= first; --r) {
    const std::size_t ri = reflections::Row_Index(r, p);
    const auto dec = reflections::Decode_Reflection_Code(a.IREFS(ri));
    const float q = a.GAM.allocated() ? a.GAM(ri) : 0.0f;
    const int v = a.IHKL.allocated() ? a.IHKL(ri) : 0;
    std::string line = tio::fmt_i(dec.H[0], 4) + tio::fmt_i(dec.H[1], 4) + tio::fmt_i(dec.H[2], 4);
    if (nvk != 0) {
      // Within the format line above (the reader applies it): 4i4, 2f13.4, i3, 4f8.4.
      line += tio::fmt_i(v, 4) + tio::fmt_f(a.FOBS(ri), 13, 4) + tio::fmt_f(0.1f, 13, 4) + tio::fmt_i(1, 3) +
              tio::fmt_f(a.CORR(ri), 8, 4) + tio::fmt_f(q, 8, 4);
    } else {
      if (!(q > 0.0f && q < 1.0f)) continue;
      line += tio::fmt_f(a.FOBS(ri), 13, 4) + tio::fmt_f(0.1f, 13, 4) + tio::fmt_i(1, 3) + tio::fmt_f(a.CORR(ri), 8, 4) +
              tio::fmt_f(q, 8, 4);
    }
    out(line);
  }
  if (tio::close_unit(kCalculatedUnit) != 0)
    job::Write_Screen_Line(" => The calculated intensities could not be written to: " + name);
}

}  // namespace refine::integrated
