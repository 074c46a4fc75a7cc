#include "refine/job/job_run_files.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"

namespace refine::job {

namespace tio = tavelox::textio;

namespace {

enum class Mode {
  Create,            // a new file, or an existing one emptied
  Existing,          // the file must exist; read
  Append,            // an existing file written at its end, or a new one
  Control,           // the control file: existing; "starting" is created when missing
};

std::string trimmed(std::string_view s) { return std::string(tio::trim_right(s)); }

std::string code() { return trimmed(Job().Files.Control_Code.view()); }

std::string data(int d) {
  if (d < 1 || d > kMaxPatterns) return {};
  return trimmed(Job().Files.Data_File_Names[static_cast<std::size_t>(d - 1)].view());
}

std::string label(int q) { return tio::fmt_i(q, 0); }

// Opens one name on the unit; true on success. The name becomes Run_File_Name.
bool try_open(int unit, const std::string& name, Mode mode) {
  Front_End_State& fe = Job().Front_End;
  fe.Run_File_Name = name;
  switch (mode) {
    case Mode::Create:
      return tio::open_unit(unit, name, tio::OpenMode::Write) == 0;
    case Mode::Append:
      return tio::open_unit(unit, name, tio::OpenMode::Append) == 0;
    case Mode::Existing:
      if (!platform::os::file_exists(name)) {
        tio::close_unit(unit);
        return false;
      }
      return tio::open_unit(unit, name, tio::OpenMode::Read) == 0;
    case Mode::Control:
      // Only a missing "starting" file is created: an existing one keeps its lines.
      if (tio::trim_right(Job().Files.Control_Code.view()) == "starting" && !platform::os::file_exists(name) &&
          !platform::os::create_file_if_missing(name)) {
        tio::close_unit(unit);
        return false;
      }
      if (!platform::os::file_exists(name)) {
        tio::close_unit(unit);
        return false;
      }
      return tio::open_unit(unit, name, tio::OpenMode::Read) == 0;
  }
  return false;
}

// The first name that opens, in order; Open_File_Error when none does.
bool open_first(int unit, std::initializer_list<std::string> names, Mode mode) {
  for (const std::string& n : names) {
    if (try_open(unit, n, mode)) return true;
  }
  Open_File_Error(unit);
  return false;
}

// The final names of the listing and summary open under staging names.
struct Run_Listing_State {
  std::string listing, summary;
  bool kept = false;
};
Run_Listing_State& run_listing() {
  static Run_Listing_State state;
  return state;
}

std::string staged(const std::string& name) { return name + std::string(kRunListingStaging); }

// The first result file of the run not written ("": none).
std::string& result_file_failure() {
  static std::string text;
  return text;
}

// The units of the run's files.
constexpr int kRunUnits[] = {1,  2,  3,  4,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                             16, 17, 18, 19, 21, 22, 23, 24, 25, 26, 29, 31, 32};

void fail_with(int unit, std::string_view message) {
  tio::close_unit(unit);
  // The message buffer holds 132 characters.
  Set_Run_Error(message.substr(0, std::min<std::size_t>(message.size(), 132)));
}

}  // namespace

std::string Pattern_Suffix(int d) {
  if (!Job().Front_End.Per_Pattern_Naming || d < 1) return {};
  return "_" + tio::fmt_i(d, d < 10 ? 1 : (d < 100 ? 2 : 3));
}

void Open_File_Error(int unit) {
  Front_End_State& fe = Job().Front_End;
  static const tio::Format kLayout = tio::Format::parse("(a,a,a,i2)");
  const std::string name = trimmed(fe.Run_File_Name.view());
  const std::string text = tio::write(kLayout, {" => Error opening file: ", name, " Unit:", unit});
  Set_Run_Error(tio::trim_right(text));
}

void Open_Run_File(int option, int d, int q) {
  Front_End_State& fe = Job().Front_End;
  Run_File_Names& files = Job().Files;
  const std::string c = code();
  const std::string sfx = Pattern_Suffix(d);
  switch (option) {
    case -12: {
      fe.Run_File_Unit = 12;
      const std::string second = data(d) + ".bac";
      // A written file reaches its name only when the unit closes: a name
      // that cannot take it (a folder of that name, a file made read-only)
      // passes to the data file's own name now, not at the end of the run.
      const auto opens = [](const std::string& name) {
        return platform::os::write_access(name) != platform::os::Write_Access::Refused &&
               try_open(12, name, Mode::Create);
      };
      if (!opens(c + sfx + ".bac") && !opens(second)) fail_with(12, " => Error opening a BAC-file: " + second);
      return;
    }
    case -1:
    case 1:
      fe.Run_File_Unit = 1;
      open_first(1, {c + (option == 1 ? ".vmf" : ".new")}, Mode::Control);
      return;
    case 2: {
      Run_Listing_State& rl = run_listing();
      rl = {};
      // A listing or summary the program may not write in place (one made
      // read-only) is refused now, as its open would have been, not after
      // the run.
      // The staging name is the run's own: a link found there (another
      // user's, in a folder both may write) is taken away, never followed
      // to the file it names; one that cannot be taken away fails the open.
      const auto open_staged = [&fe](int unit, const std::string& name) {
        fe.Run_File_Unit = unit;
        const std::string part = staged(name);
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(part, ec))) std::filesystem::remove(part, ec);
        const bool linked = std::filesystem::is_symlink(std::filesystem::symlink_status(part, ec));
        if (!linked && platform::os::write_access(name) != platform::os::Write_Access::Refused)
          return open_first(unit, {part}, Mode::Create);
        fe.Run_File_Name = linked ? part : name;
        Open_File_Error(unit);
        return false;
      };
      if (!open_staged(7, c + ".out")) return;
      rl.listing = c + ".out";
      if (!open_staged(8, c + ".sum")) return;
      rl.summary = c + ".sum";
      return;
    }
    case 3:
      fe.Run_File_Unit = 3;
      open_first(3, {c + ".sym"}, Mode::Create);
      return;
    case 4:
      fe.Run_File_Unit = 2;
      open_first(2, {c + ".rpa"}, Mode::Append);
      return;
    case 5: {
      fe.Run_File_Unit = 4;
      const std::string base = data(d);
      if (d >= 1 && d <= kMaxPatterns) {
        FixedText<6>& ext = files.Data_File_Extensions[static_cast<std::size_t>(d - 1)];
        if (ext.blank()) ext = ".dat";
        if (try_open(4, base + trimmed(ext.view()), Mode::Existing)) return;
        for (const char* e : {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"}) {
          ext = e;
          if (try_open(4, base + e, Mode::Existing)) return;
        }
      }
      static const tio::Format kLayout = tio::Format::parse("(a,a,a,i2)");
      fail_with(4, tio::write(kLayout, {" ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=",
                                        base, " Unit:", 4}));
      return;
    }
    case 6: {
      fe.Run_File_Unit = 15;
      fe.Alternative_Hkl_Tried = false;
      const bool own = d >= 1 && d <= kMaxPatterns && files.Int[static_cast<std::size_t>(d - 1)];
      std::string first = own ? data(d) + trimmed(files.Data_File_Extensions[static_cast<std::size_t>(d - 1)].view())
                              : c + label(q) + sfx + ".hkl";
      if (try_open(15, first, Mode::Existing)) return;
      for (const std::string& n : {data(d) + sfx + ".int", "hkl" + label(q) + sfx + ".hkl", c + label(q) + sfx + ".int"}) {
        fe.Alternative_Hkl_Tried = true;
        if (try_open(15, n, Mode::Existing)) return;
      }
      static const tio::Format kLayout = tio::Format::parse("(a,a,a,i2)");
      const std::string list = c + label(q) + ".hkl" + "," + "hkl" + label(q) + ".hkl" + "," + data(d) + sfx + ".int";
      fail_with(15, tio::write(kLayout, {" => Error opening a (hkl)-file: ", list, " Unit:", 15}));
      return;
    }
    case 7:
      fe.Run_File_Unit = 9;
      open_first(9, {c + sfx + ".fou"}, Mode::Create);
      return;
    case 8:
      fe.Run_File_Unit = 10;
      open_first(10, {c + sfx + ".hkl"}, Mode::Create);
      return;
    case 9:
      fe.Run_File_Unit = 11;
      open_first(11, {c + ".sav"}, Mode::Append);
      return;
    case 10:
      fe.Run_File_Unit = 16;
      open_first(16, {fe.Alternative_Hkl_Tried ? "hkl_out" + label(q) + sfx + ".hkl" : c + label(q) + sfx + ".hkl"},
                 Mode::Create);
      return;
    case 11:
      fe.Run_File_Unit = 17;
      open_first(17, {q <= -2 ? c + sfx + label(-q) + ".prf" : c + sfx + ".prf"}, Mode::Create);
      return;
    case 12: {
      fe.Run_File_Unit = 12;
      const std::string first = c + sfx + ".bac";
      const std::string second = data(d) + ".bac";
      // The first of the two names that exists is opened; the other is not tried after it.
      bool ok = false;
      fe.Run_File_Name = first;
      if (platform::os::file_exists(first)) {
        ok = try_open(12, first, Mode::Existing);
      } else {
        fe.Run_File_Name = second;
        if (platform::os::file_exists(second)) ok = try_open(12, second, Mode::Existing);
      }
      if (!ok) fail_with(12, " => Error opening a BAC-file: " + first + "   - or - " + second);
      return;
    }
    case 13: {
      fe.Run_File_Unit = 13;
      const std::string name =
          d >= 1 && d <= kMaxPatterns ? trimmed(files.Resolution_File_Names[static_cast<std::size_t>(d - 1)].view())
                                      : std::string();
      if (!try_open(13, name, Mode::Existing)) {
        tio::close_unit(13);
        Set_Run_Error("Error opening Instrumental Resolution File: " + name);
      }
      return;
    }
    case 14:
      fe.Run_File_Unit = 14;
      open_first(14, {c + ".sim"}, Mode::Create);
      return;
    case 15:
      fe.Run_File_Unit = 18;
      open_first(18, {c + label(q) + ".sch"}, Mode::Create);
      return;
    case 16:
      fe.Run_File_Unit = 19;
      open_first(19, {c + ".new"}, Mode::Create);
      return;
    case 17:
      fe.Run_File_Unit = 21;
      open_first(21, {d != 0 ? c + sfx + ".inp" : c + ".ins"}, Mode::Create);
      return;
    case 18:
      fe.Run_File_Unit = 22;
      open_first(22, {c + label(q) + ".atm"}, Mode::Create);
      return;
    case 19:
      fe.Run_File_Unit = 23;
      open_first(23, {c + label(q) + sfx + ".sub"}, Mode::Create);
      return;
    case 20:
      fe.Run_File_Unit = 24;
      open_first(24, {c + ".shp", "global.shp"}, Mode::Existing);
      return;
    case 21:
      fe.Run_File_Unit = 25;
      open_first(25, {c + sfx + ".cor", "cor" + sfx + ".cor"}, Mode::Existing);
      return;
    case 22:
      fe.Run_File_Unit = 26;
      open_first(26, {d < 2 ? c + label(q) + "_cltr.int" : c + label(q) + sfx + "_cltr.int"}, Mode::Create);
      return;
    case 24:
      fe.Run_File_Unit = 29;
      open_first(29, {c + label(q) + sfx + ".mic"}, Mode::Create);
      return;
    case 25:
      fe.Run_File_Unit = 31;
      open_first(31, {c + ".spf"}, Mode::Create);
      return;
    case 26:
      fe.Run_File_Unit = 32;
      open_first(32, {"edma.input"}, Mode::Create);
      return;
    case kOptionPerPatternNaming:
      fe.Per_Pattern_Naming = true;
      return;
    default:
      Set_Run_Error(" => Illegal option nopf:" + tio::fmt_i(option, 0));
      return;
  }
}

void Keep_Run_Listing(bool keep) { run_listing().kept = keep; }

bool Close_Run_Listing() {
  // A failed result file the job did not stop with (it stopped for another
  // reason first) is still said, before the listing closes.
  if (const std::string untold = Take_Result_File_Failure(); !untold.empty()) Write_Screen_Line(untold);
  Run_Listing_State& rl = run_listing();
  // A unit whose writes were refused (a full disk) drops its staged file.
  bool written[2] = {true, true};
  for (int f = 0; f < 2; ++f) {
    const int unit = f == 0 ? kListingUnit : kSummaryUnit;
    if (tio::unit_is_open(unit)) written[f] = tio::close_unit(unit) == 0;
  }
  // A job that did not read its input cut short every file it was still
  // writing (a set-up that stops leaves its .sym half written): they go, and
  // an earlier run's stay, as its listing does.
  if (!rl.kept && !rl.listing.empty())
    for (const int unit : kRunUnits)
      if (unit != kListingUnit && unit != kSummaryUnit) tio::abandon_unit(unit);
  bool good = true;
  for (int f = 0; f < 2; ++f) {
    const std::string& name = f == 0 ? rl.listing : rl.summary;
    if (name.empty()) continue;
    std::error_code ec;
    if (!rl.kept) {
      std::filesystem::remove(staged(name), ec);
      continue;
    }
    if (!written[f] || !platform::os::replace_file(staged(name), name)) {
      // The earlier run's file stays; the run says so and fails.
      std::filesystem::remove(staged(name), ec);
      const std::string text = " => Error writing file: " + name;
      Write_Screen_Line(text);
      if (!Job().Front_End.Run_Error_Flag) Set_Run_Error(text);
      good = false;
    }
  }
  rl = {};
  return good;
}

bool Open_Run_File_Keeping_Error(int option, int d, int q) {
  Front_End_State& fe = Job().Front_End;
  const bool had_error = fe.Run_Error_Flag;
  const RunErrorText earlier = fe.Run_Error_Text;
  Clear_Run_Error();
  Open_Run_File(option, d, q);
  if (fe.Run_Error_Flag) return false;
  if (had_error) {
    fe.Run_Error_Flag = true;
    fe.Run_Error_Text = earlier;
  }
  return true;
}

void Note_Result_File_Failure(std::string_view text) {
  const Front_End_State& fe = Job().Front_End;
  if (fe.Run_Error_Flag && tio::trim_right(fe.Run_Error_Text.view()) == tio::trim_right(text)) return;
  // The first failure is the one the job fails with: the stop says it, as
  // the run's last line. Those after it are said here.
  if (result_file_failure().empty())
    result_file_failure() = text;
  else
    Write_Screen_Line(text);
}

std::string Take_Result_File_Failure() { return std::exchange(result_file_failure(), std::string()); }

bool Close_Result_Unit(int unit) {
  if (!tio::unit_is_open(unit)) return true;
  const std::string name = tio::unit_name(unit);
  if (tio::close_unit(unit) == 0) return true;
  Note_Result_File_Failure(" => Error writing file: " + name);
  return false;
}

void Reset_Run_Files() {
  result_file_failure().clear();
  run_listing().kept = false;
  Close_Run_Listing();
  for (const int unit : kRunUnits) tio::close_unit(unit);
}

namespace {
[[maybe_unused]] const bool kRunReset = Register_Run_Reset("job.run_files", &Reset_Run_Files);
}  // namespace

}  // namespace refine::job
