// Fuzz harness of the structure-viewer records and the atoms file over
// arbitrary phase texts and items: the first bytes choose the layout, the
// atom kind and symmetry codes, the vector count, the matrix numbers and
// time reversals of the operators; the rest, split at line ends, gives the
// phase name, the cell-line comment, explicit operator lines and atoms
// (label, species, trailing text). Records go to a captured unit; the atoms
// file is written in a folder of the harness's own, removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/results/results_structure_files.h"
#include "spacegroups/symmetry_build.h"

namespace {

// Builds one phase from the input bytes and runs the structure-file writers on it, looking for
// crashes rather than checking their output. The first eight bytes set numbers and switches, and
// the text after them is handed out line by line. The working folder is made once per process,
// while job and codes state is reset for each input, so that a result does not depend on earlier
// inputs. The phase has to be complete before the first writer runs.
std::filesystem::path& folder() {
  static std::filesystem::path f;
  return f;
}
// Runs at exit, where an exception would end the process, hence the error_code form. An empty path
// means that no folder was made.
void remove_folder() {
  std::error_code ec;
  if (!folder().empty()) std::filesystem::remove_all(folder(), ec);
}

// Keeps empty lines, including the one after a final line end: "a\nb\n" gives "a", "b" and "", and
// empty text gives one empty line. At most 40 lines are returned.
std::vector<std::string> lines_of(std::string_view s) {
  std::vector<std::string> out;
  std::size_t b = 0;
  while (b <= s.size() && out.size() < 40) {
    std::size_t e = s.find('\n', b);
    if (e == std::string_view::npos) e = s.size();
    out.emplace_back(s.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace refine;
  namespace tx = tavelox::textio;
  if (size < 8) return 0;
  static bool ready = false;
  if (!ready) {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/fuzz_structure_files_XXXXXX";
    // mkdtemp writes the final name into the string, so it must be modifiable. On failure ready
    // stays false and the next input tries again.
    if (mkdtemp(tmpl.data()) == nullptr) return 0;
    folder() = tmpl;
    std::filesystem::current_path(folder());
    // Registered after folder() was first called, so at exit the handler runs before the static
    // path it reads is destroyed.
    std::atexit(remove_folder);
    ready = true;
  }
  job::Reset_Job();
  codes::Reset_Codes();
  job::Job().Files.Control_Code = "fuzz";
  static const char* kGroups[] = {"P 1", "P -1", "P 1 21/c 1", "C 1 2/m 1", "I 41/a m d", "R -3 m", "F m -3 m", "P 63/m m c"};
  // Takes the low three bits only, which leaves the top three free to choose the extra writers at
  // the end.
  const char* symbol = kGroups[data[0] % 8];
  auto& pc = job::Phase(1);
  auto& areas = codes::Phase_Areas(1);
  tavelox::symmetry::Set_SpaceGroup(symbol, areas.Space_Group);
  tavelox::cell::Set_Unit_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, areas.Cell);
  static const int kJbt[] = {0, 1, -1, 5, -5, 10, -10, 15, -15, 4, 6};
  pc.Jbt = kJbt[data[1] % 11];
  static const int kIsy[] = {0, -1, 2, -2, 1};
  pc.Isy = kIsy[(data[1] >> 4) % 5];
  pc.Cen = (data[2] & 1) ? 2 : 1;
  // The count may exceed the group's reduced operators by up to two, so the writers also meet a
  // claim larger than the group.
  pc.Nsym = std::min(static_cast<int>(data[2] >> 1), areas.Space_Group.Num_Reduced_Ops + 2);
  pc.Nvk = data[3] % 30;
  pc.Nvk_Negative = (data[3] & 0x80) ? 'Y' : 'N';
  pc.Hel = (data[4] & 1) ? 2 : 0;
  pc.Jdi = static_cast<int>(data[4] >> 1) % 7 - 3;
  pc.N_Bas = data[5] % 14;
  pc.MagMat = data[5] >> 4;
  const int layout_choice = data[6] % 5;
  const int layouts[] = {0, -10, -1, 1, -7};
  const int layout = layouts[layout_choice];
  auto& sd = job::Job().Phase_Areas.Symmetry[0];
  sd.Ops.assign(static_cast<std::size_t>(data[7] % 12), job::Operator_Entry{});
  for (std::size_t k = 0; k < sd.Ops.size(); ++k) {
    // The index wraps because an input may be just eight bytes long; operator 0 then reads byte 0.
    const std::uint8_t b = data[(8 + k) % size];
    sd.Ops[k].Time_Rev = (b & 1) ? -1 : 1;
    // The signed byte gives -39 to 39: a byte of 200 is -56 and leaves -16.
    sd.Ops[k].Mag_Rot_Index[0] = static_cast<int>(static_cast<std::int8_t>(b)) % 40;
    sd.Ops[k].Mag_Phase[0] = static_cast<float>(b) / 64.0f;
  }
  if (data[5] & 8) {
    job::Job().Phase_Areas.Bas_Real.assign(12 * 9 * job::kMaxOperators, {0.5f, 0.0f, -1.0f});
    job::Job().Phase_Areas.Bas_Imag.assign(12 * 9 * job::kMaxOperators, {0.0f, 1.0f, 0.0f});
  }
  for (int v = 1; v <= codes::kMaxVectors; ++v) codes::Vector(1, v).K[0].Value = 0.5f;
  const std::vector<std::string> l =
      lines_of(std::string_view(reinterpret_cast<const char*>(data + 8), size - 8));
  std::size_t at = 0;
  // Gives an empty string once the lines run out, so short input still fills the fields. The order
  // of the calls decides which line goes where.
  auto next = [&]() -> std::string { return at < l.size() ? l[at++] : std::string(); };
  areas.Phase_Name_Line = next();
  // This symbol is free text and need not agree with the group set above.
  pc.Spg_Symbol = next();
  pc.Cell_Info = next();
  // The same byte serves three choices: 12 gives layout -1 (12 % 5 = 2), one operator line (12 >>
  // 3) and, through bit 2, a claimed count of 4.
  const int nsym_lines = static_cast<int>(data[6] >> 3) % 6;
  for (int k = 0; k < nsym_lines; ++k) sd.Sym_Lines.push_back(next());
  pc.N_Sym_Lines = static_cast<int>(sd.Sym_Lines.size()) + ((data[6] & 4) ? 3 : 0);  // may claim more
  int nat = 0;
  // An atom needs three whole lines, so one or two left over are dropped.
  while (at + 2 < l.size() && nat < 12) {
    auto& a = job::Atom(nat + 1);
    a.Label = next();
    a.Species = next();
    a.Remark = next();
    const std::uint8_t b = data[(nat * 3) % size];
    a.N_t = b % 5;
    // Gives -2 to 9, so negative and zero values occur as well as positive ones.
    a.Mag = static_cast<int>(b >> 3) % 12 - 2;
    a.Vek = static_cast<int>(static_cast<std::int8_t>(b)) % 30;
    for (int c = 0; c < 15; ++c) a.P[static_cast<std::size_t>(c)] = static_cast<float>(data[(nat + c) % size]) / 37.0f - 2.0f;
    ++nat;
  }
  pc.Nat = nat;
  // Capturing keeps these records in memory. The unit is closed again below so that the next input
  // can open it anew.
  tx::open_unit_capture(131);
  results::Write_QVB_Files(1, 0, 131, layout);
  tx::close_unit(131);
  if (data[0] & 0x80) {
    pc.MagDom_Set = 1;
    auto& s = job::Job().Magnetic_Domain_Sets[0];
    s.N_Dom = data[7] % 30;
    s.Dom_Trans_Given = data[7] & 1;
    results::Write_Magnetic_Domain_Files(1);
  }
  if (data[0] & 0x40) results::Write_Atoms_File(1, 0);
  if (data[0] & 0x20) {
    results::Write_Shelx_Ins(1);
    results::Write_Superflip_Input(1);
    results::Write_Structure_Drawing_File(1);
  }
  return 0;
}
