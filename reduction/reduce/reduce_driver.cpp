// siftona's main routine: the control file or the dialogue, then reading,
// sorting, symmetry, merging and the three output files. The .out, .int and
// .rej files are written under temporary names and take their real names
// only when the run has finished, so a failed run leaves the previous files.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_version.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "reduction/reduce/reduce.h"

namespace reduction::reduce {

namespace {

namespace tx = tavelox::textio;
namespace fs = std::filesystem;

// read_lines opens and closes this unit for each file, so the control file and the reflection file
// can use it in turn. The other unit holds the listing in memory from open_unit_capture until it
// is closed.
constexpr int kInputUnit = 41;
constexpr int kOutUnit = 42;

void console(std::string_view l) { tx::write_record(tx::kStdOut, l); }

// The two ends differ: only blanks go in front, while carriage returns and tabs go at the back
// too, so "  job.hkl \r" gives "job.hkl". Text of blanks alone gives an empty string.
std::string trimmed(std::string_view v) {
  const std::size_t b = v.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const std::size_t e = v.find_last_not_of(" \r\t");
  return std::string(v.substr(b, e - b + 1));
}

// Appends to lines without clearing them. The check for a regular file refuses a folder or a
// missing path before a unit is opened, and the error code keeps the filesystem call from
// throwing.
bool read_lines(const std::string& path, std::vector<std::string>& lines) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  if (tx::open_unit(kInputUnit, path, tx::OpenMode::Read) != 0) return false;
  std::string rec;
  while (tx::read_record(kInputUnit, rec) == 0) lines.push_back(rec);
  tx::close_unit(kInputUnit);
  return true;
}

// With no input left, the yes/no questions of the dialogue take their defaults and the closing
// prompt does not wait.
std::string answer() {
  std::string a;
  if (tx::read_record(tx::kStdIn, a) != 0) a.clear();  // end of input is an empty answer
  return a;
}

// The position in the table is the file kind, so the entries must keep their order. The references
// returned are to static data and stay valid.
const std::vector<std::string>& kind_lines(int kind, bool k_given) {
  static const std::vector<std::vector<std::string>> table = {
      {" Format of the reflections file =>  ShelX-like format h k l intens sigma (3i4,2f8.2)"},
      {" Format of the reflections file =>  FREE format:  h k l intens sigma "},
      {" Data from VELD5 (two lines per reflection) *.fsq           ",
       " Format of the reflections file =>  (i6,3f7.3,2f10.2,3f8.2) ",
       " For reading the items: Numor, h k l Int Sigma gamma nu phi"},
      {" Data in Zenthrop *.int format           ", " Format of the reflections read in the file ",
       " For reading the items:  h k l Int Sigma angles(1:4)"},
      {" Data from VELD5 (1 line per reflection) *.vld (hkl-integer)      ",
       " Format of the reflections file =>  (i6,3i4,2f10.2,4f8.2) ",
       " For reading the items: Numor, h k l Int Sigma theta omega chi phi"},
      {" Data from VELD5 (1 line per reflection) *.vld (hkl-real)",
       " Format of the reflections file =>  (i6,3f6.2,f8.0,f4.0,4f8.2) ",
       " For reading the items: Numor, h k l Int Sigma theta omega chi phi"},
      {" Data from VELD5 (1 line per reflection) *.vld (hkl-real) NQ5-NBZ",
       " Format of the reflections file =>  (i4,3f6.2,2f10.2,4f8.2) ",
       " For reading the items: Numor, h k l Int Sigma theta omega chi phi"},
      {" Data from SXD in format adequate for Zenthrop"},
      {" Data from KX1 file (1 line per reflection) *.bpbres (hkl-real) KX1-QIV",
       " (Warning: if the orientation of the crytal is not in a  ",
       "  symmetry direction, use 'P 1' as space group)",
       " Format of the Flipping Ratio reflections file =>  (i8,6f8.3,2f10.2) ",
       " For reading the items: Numor, h k l omega gamma nu R Sigma(R) "},
      {" Data from Modified VELD5 (1 line per reflection) *.vld (hkl-real)",
       " Format of the reflections file =>  (i6,3f10.4,2f10.2,4f8.2) ",
       " For reading the items: Numor, h k l Int Sigma theta omega chi phi"}};
  static const std::vector<std::string> none;
  (void)k_given;
  // The dialogue stores -1 for an unreadable kind; the test comes before the cast, which would
  // turn it into a huge index.
  if (kind < 0 || kind > 9) return none;
  return table[static_cast<std::size_t>(kind)];
}

// The output files, each written whole under a new temporary name beside
// its own and noted here: they take their names together at the end, and a
// run that stops before then leaves none of them behind.
struct Temp_Outputs {
  // Every entry is a temporary still to be renamed or removed; commit empties the list once all
  // have their names.
  std::vector<std::pair<std::string, std::string>> names;  // temporary, final
  std::FILE* listing = nullptr;                            // made at the start
  // Runs on every early return of Run_Siftona as well. The listing is closed before its file is
  // removed; after a full commit the list is empty and nothing is deleted.
  ~Temp_Outputs() {
    if (listing != nullptr) std::fclose(listing);
    for (const auto& n : names) std::remove(n.first.c_str());
  }
  // The listing's temporary made at once, so that a folder the run cannot
  // write is told before the work; its text goes in at the end.
  bool start_listing(const std::string& path) {
    std::string temp;
    listing = platform::os::create_temporary_beside(path, temp);
    if (listing == nullptr) return false;
    // Noted only once the file exists, so the destructor gets no name for a file that was not
    // made.
    names.emplace_back(std::move(temp), path);
    return true;
  }
  // Needs a successful start_listing, since the stream is used without a test. The pointer is
  // cleared whatever the outcome, or the destructor would close the stream a second time.
  bool finish_listing(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), listing) == text.size();
    // The result of closing counts too: buffered text may reach the disk only here, so a full disk
    // can show up after fwrite has reported success.
    const bool closed = std::fclose(listing) == 0;
    listing = nullptr;
    return written && closed;
  }
  bool write(const std::string& path, std::string_view text) {
    std::string temp;
    std::FILE* f = platform::os::create_temporary_beside(path, temp);
    if (f == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool closed = std::fclose(f) == 0;
    // Noted even when the writing failed, so that the destructor removes the incomplete temporary.
    names.emplace_back(std::move(temp), path);
    return written && closed;
  }
  // Renames in the order the files were noted: listing, .int, .rej. On a failure the list is kept,
  // and the destructor then removes the temporaries that were not renamed.
  bool commit() {
    for (const auto& n : names)
      if (!platform::os::replace_file(n.first, n.second)) return false;
    names.clear();
    return true;
  }
};

// Each line gets its newline, the last one included; no lines give an empty text and so an empty
// file.
std::string lines_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  return text;
}

// The group whose absences the twin domains obey; a bad symbol is told with
// the line of its item.
bool build_twin_group(const Reduction_Settings& s, tavelox::symmetry::SpaceGroup_Type& g) {
  // Cleared first, so that the flag tested below speaks of this symbol and not of an earlier
  // group.
  tavelox::symmetry::Clear_Error_Symmetry();
  tavelox::symmetry::Set_SpaceGroup(s.Twin_Law.Spg_Text, g);
  // A group without operators (multiplicity 0) is refused even when no error was flagged.
  if (!tavelox::symmetry::Symmetry_Error && g.Multiplicity > 0) return true;
  Set_Error_Reduce(" => Wrong space group of the twin law: " + s.Twin_Law.Spg_Text + " (file " + s.Control_File +
                   ", line " + std::to_string(s.Twin_Law.Spg_Line) + ")");
  return false;
}

// Gives the exit status for a failed run. It is also called before the listing unit is opened;
// after that point, closing the unit drops the captured text, and the temporaries go when the
// caller's Temp_Outputs is destroyed.
int fail(std::string_view message) {
  console(message);
  tx::close_unit(kOutUnit);
  return 1;
}

}  // namespace

// Settings come from the control file or from the dialogue, and both ways meet at the tolerance.
// From there the order matters: reading, sorting, transforming k, building the group, the star of
// k, merging, and at last the files. Each failure before the commit returns through fail and
// leaves files of earlier runs as they were.
int Run_Siftona(std::span<const std::string> args) {
  Reset_Reduce();
  Reduction_Settings s;
  std::string code;
  if (!args.empty()) {
    const std::string a = trimmed(args[0]);
    // Only the first word of the first argument counts: "job 2" gives "job". Without a blank, find
    // returns npos and the whole text is kept. A blank argument leads to the dialogue.
    code = a.substr(0, a.find(' '));
  }
  const bool interactive = code.empty();
  std::vector<std::string> control;
  if (!interactive) {
    s.Control_File = code + ".red";
    if (!read_lines(s.Control_File, control)) return fail(" => File: " + s.Control_File + " not found!");
  } else {
    s.Title = " Data reduction on the file: ";
  }
  // Kept as a list because it is shown on the screen now and written to the listing later, once
  // that is open.
  const std::vector<std::string> banner = {"       ===============================",
                                           "       DATA REDUCTION PROGRAM: Siftona",
                                           "       ===============================",
                                           "       " + tavelox::program_version_text("siftona"), "       "};
  for (const std::string& l : banner) console(l);
  if (!interactive) {
    if (!Read_Control_File(control, s.Control_File, s)) return fail(Reduce_Error_Text.trimmed());
    console(" => Name of the input file: " + s.Input_File);
    console(" => Code of the output file: " + s.Output_Code);
    // The symmetry is checked before anything is read or written.
    tavelox::symmetry::SpaceGroup_Type probe;
    // The probe is thrown away; the group used for merging is built again into sym.Spg. The
    // dialogue asks for its symbol only after the reflections are read, so this early check is for
    // control files alone.
    if (!Build_Space_Group(s, probe)) return fail(Reduce_Error_Text.trimmed());
    if (s.Twin && s.Twin_Law.Spg_Given && !build_twin_group(s, probe)) return fail(Reduce_Error_Text.trimmed());
    // Told here, before the reflections are read; Write_Twin_Law_Info would meet the missing cell
    // only later.
    if (s.Twin && s.Twin_Law.Law_Type == 4 && !s.Cell_Given && Twin_Needs_Cell(s.Twin_Law))
      return fail(" => Error: for TWIN_typ=4 with TWIN_rot lines, cell must be given! (file " + s.Control_File +
                  ", line " + std::to_string(s.Twin_Law.First_Line) + ")");
  } else {
    console(" => Give the name of the input file: ");
    s.Input_File = trimmed(answer());
    console(" => Give the code of the output file (xx for xx.out,xx.int): ");
    s.Output_Code = trimmed(answer());
    console(" => Is there a propagation vector?:");
    std::string a = trimmed(answer());
    if (!a.empty() && (a[0] == 'y' || a[0] == 'Y')) {
      console(" => Give the propagation vector: ");
      if (tx::read_list(answer(), {&s.K[0], &s.K[1], &s.K[2]}) != 0)
        return fail(" => Error reading the propagation vector");
      s.K_Given = true;
    }
    console(" => Do you want to change the indexation?:");
    a = trimmed(answer());
    if (!a.empty() && (a[0] == 'y' || a[0] == 'Y')) {
      console(" => Give the transformation matrix (by rows):");
      std::array<float, 9> t{};
      std::vector<tx::InItem> items;
      for (float& x : t) items.emplace_back(&x);
      if (tx::read_list(answer(), items) != 0) return fail(" => Error reading the transformation matrix");
      // The nine numbers come row by row: i / 3 is the row and i % 3 the column, so the sixth
      // number (i = 5) goes to T[1][2].
      for (std::size_t i = 0; i < 9; ++i) s.T[i / 3][i % 3] = t[i];
      if (Singular_Transformation(s.T)) return fail(kSingularText);
      s.T_Given = true;
    }
    console(" => Raw data (hkl F2 sigma - 1) or angles also given ( hkl F2 sigma twotheta, .. -2): ");
    int kind = -1;
    // Reset on failure, because kind may no longer hold its starting value after a failed read.
    if (tx::read_list(answer(), {&kind}) != 0) kind = -1;
    s.Hkl_Type = kind;
  }
  // The tolerance is shared state outside the settings. Both branches set it, so a value from an
  // earlier run in the same process does not linger, and it stands before any index is compared.
  if (s.Epsilon_Given) {
    tavelox::maths::Set_Tolerance(s.Epsilon);
    console(" => Epsilon for integer/real comparisons set to: " + tx::fmt_f(s.Epsilon, 8, 4));
  } else {
    tavelox::maths::Set_Tolerance(0.01f);
    console(" => Default value of Epsilon for integer/real comparisons : " + tx::fmt_f(0.01f, 8, 4));
  }
  std::vector<std::string> input;
  if (!read_lines(s.Input_File, input)) return fail(" => File: " + s.Input_File + " not found!");
  if (!s.Scale_Given) s.Scale = 1.0f;
  const std::string out_name = s.Output_Code + ".out", int_name = s.Output_Code + ".int",
                    rej_name = s.Output_Code + ".rej";
  Temp_Outputs temps;
  Observation_Table table;
  const bool read_ok = Read_Reflections(input, s.Input_File, s, table);
  // Printed before the result is tested, so that notes made ahead of a failure are still seen.
  for (const std::string& n : table.Notes) console(n);
  if (!read_ok) return fail(Reduce_Error_Text.trimmed());
  const int n_obs = static_cast<int>(table.Obs.size());
  console(" => Total number of reflections read: " + tx::fmt_i(n_obs, 6));
  // Zero to two observations end the run; the last line read shows where the reading stopped.
  if (n_obs < 3) {
    console(" => The number of reflections is TOO LOW! ... there is a problem!");
    return fail(" => Last read line: " + trimmed(table.Last_Line));
  }
  // Must come before merging: the Ini and Fin of a group are positions in this two-theta order.
  // The kind of file does not matter, and an absent scale was set to 1 above.
  Sort_And_Scale(table, s.Scale);
  console(" => Reflections ordered by ascending two-theta O.K.!");

  // The listing is kept until the end of the run, then written into the
  // temporary made now.
  if (!temps.start_listing(out_name) || tx::open_unit_capture(kOutUnit) != 0)
    return fail(" => The file " + out_name + " could not be written");
  // From here on the listing goes to memory through this helper, and the disk file stays empty
  // until finish_listing.
  auto out = [](std::string_view l) { tx::write_record(kOutUnit, l); };
  for (const std::string& l : banner) out(l);
  out(" Control file: " + (interactive ? std::string("interactive") : s.Control_File));
  out(" Input   file: " + s.Input_File);
  out(" Output  file: " + out_name);
  out(" Reflex  file: " + int_name);
  out(" Reject  file: " + rej_name);
  out("");
  out("");
  for (const std::string& l : kind_lines(s.Hkl_Type, s.K_Given)) out(l);
  if (s.Hkl_Type == 7) {
    out(" Format of the reflections file => " + table.Data_Format);
    out(s.K_Given ? " For reading:  h k l ivk Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar "
                  : " For reading:  h k l Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar ");
  }
  out("");
  out(" => Number of reflections read: " + tx::fmt_i(n_obs, 6));
  if (s.Scale_Given)
    out(" => A scale factor " + tx::fmt_f(s.Scale, 8, 4) + " has been applied to intensities and sigmas ");
  if (table.Real_Indices) {
    out(" => hkl indices will be treated as real numbers ");
    console(" => hkl indices will be treated as real numbers ");
  }
  // Written before the block below replaces s.K, so the listing shows the vector as it was given.
  if (s.K_Given) out(" => Input propagation vector: " + tx::write("(3f8.4)", {s.K[0], s.K[1], s.K[2]}));
  const std::string rule =
      s.Stati ? " => Statistical errors are considered for sigmas of average intensisites (propagation error formula)"
              : " => Statistics is NOT considered for sigmas of average intensities: exp. variance weighted with "
                "1/sigmas^2";
  out(rule);
  console(rule);
  Symmetry_Context sym;
  sym.K_Given = s.K_Given;
  if (s.T_Given) {
    out(" => Input indices trasformed with matrix: ");
    const char* names[3] = {"         (Hnew)     (", "         (Knew)  =  (", "         (Lnew)     ("};
    const char* tails[3] = {" )   (Hold)", " )   (Kold)", " )   (Lold)"};
    for (std::size_t i = 0; i < 3; ++i)
      out(names[i] + tx::write("(3f7.2)", {s.T[i][0], s.T[i][1], s.T[i][2]}) + tails[i]);
    if (s.K_Given) {
      Vec3<float> k{};
      // Each component is a row of T times the old vector, gathered in k because all three need
      // the old s.K. With rows (0 1 0), (1 0 0), (0 0 -1), the vector (0.5, 0, 0.25) becomes (0,
      // 0.5, -0.25).
      for (std::size_t i = 0; i < 3; ++i) k[i] = s.T[i][0] * s.K[0] + s.T[i][1] * s.K[1] + s.T[i][2] * s.K[2];
      // Read_Reflections has already run with the vector as given; the star of k and the merging
      // below work with the transformed one.
      s.K = k;
      out(" => Transformed propagation vector: " + tx::write("(3f8.4)", {k[0], k[1], k[2]}));
    }
  }
  if (interactive) {
    tx::write_text(tx::kStdOut, " => Give the symbol (H-M,Hall,number) of the space group: ");
    // Cut to the 20 characters that Spgr may hold; an empty answer stays empty and is left to
    // Build_Space_Group.
    s.Spgr = trimmed(answer()).substr(0, 20);
  }
  if (!Build_Space_Group(s, sym.Spg)) return fail(Reduce_Error_Text.trimmed());
  out("");
  out(" => Input Space Group Symbol: " + s.Spgr);
  tavelox::symmetry::Write_SpaceGroup_Info(sym.Spg, kOutUnit);
  if (s.Cell_Given) tavelox::cell::Write_Cell_Metrics(s.Cell, kOutUnit);
  tavelox::symmetry::SpaceGroup_Type twin_spg;
  // The law is listed whenever there is one, but it shapes the .int file only without a
  // propagation vector and outside powder mode; otherwise Int_File_Lines writes that file.
  const bool twin_out = s.Twin && !s.K_Given && !s.Powder;
  if (s.Twin) {
    std::vector<std::string> info;
    // More than a listing: it also completes the domain matrices and their inverses in s.Twin_Law,
    // so it must run before Twin_Int_File_Lines. A null cell tells it that none was given.
    const bool listed = Write_Twin_Law_Info(s.Twin_Law, s.Cell_Given ? &s.Cell : nullptr, info);
    for (const std::string& l : info) out(l);
    if (!listed) return fail(Reduce_Error_Text.trimmed());
    if (s.Twin_Law.Spg_Given) {
      if (!build_twin_group(s, twin_spg)) return fail(Reduce_Error_Text.trimmed());
      out("");
      out("     SPACE GROUP FOR DOMAINS OF A TWINNED CRYSTAL: USED FOR SYSTEMATIC ABSENCES");
      out("     ==========================================================================");
      tavelox::symmetry::Write_SpaceGroup_Info(twin_spg, kOutUnit);
    }
  }
  // Asked in the dialogue only. Just an answer starting with n or N switches the law off; an empty
  // one keeps the default, true.
  if (interactive && sym.Spg.Centric_Code == 1) {
    console(" => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): ");
    const std::string a = trimmed(answer());
    if (!a.empty() && (a[0] == 'n' || a[0] == 'N')) s.Friedel = false;
  }
  // Copied after the question, so that merging sees the answer.
  sym.Friedel = s.Friedel;
  if (s.K_Given) {
    // Needs the transformed vector and the finished sym.Spg, hence its place after both; merging
    // then takes the arms from sym.Gk.
    tavelox::symmetry::Group_And_Star_Of_K(s.K, sym.Spg, sym.Gk);
    tavelox::symmetry::Write_K_Group_Info(sym.Gk, kOutUnit);
  }
  out("");
  if (s.T_Given) {
    out("    DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN ABOVE");
    out("    ==========================================================================");
  } else {
    out("    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION");
    out("    =====================================================================");
  }
  out("");
  out(s.K_Given ? "  No      hr      kr      lr    NEqv   Ini   Fin     <Inten>      Sigma      h   k   l   iv       "
                  "Numor    2Theta"
                : "      No   h   k   l  NEqv   Ini   Fin     <Inten>       Sigma       Numor    2Theta");
  const Merge_Result merge = Merge_Equivalents(
      table, s, sym, [](int j) { console("=> Reflection:" + tx::fmt_i(j, 10)); });
  for (const std::string& n : merge.Notes) console(n);
  for (const std::string& l : merge.Listing) {
    // A summary line ends with an empty line of its own.
    const std::size_t nl = l.find('\n');
    // An entry "text\n" becomes the record "text" and an empty record, since each call of out
    // writes one record. Only the first newline splits an entry.
    if (nl == std::string::npos) {
      out(l);
    } else {
      out(l.substr(0, nl));
      out(l.substr(nl + 1));
    }
  }
  if (merge.Stats.N_No_Arm > 0)
    console(" => Reflections fitting no arm of the star (rejected): " + tx::fmt_i(merge.Stats.N_No_Arm, 6));
  if (s.K_Given && s.Domain && !s.Powder) {
    // Just the count is used here; the averaged reflections are not handed on to the file writers
    // below.
    const Domain_Result d = Domain_Average(merge, table, sym);
    console(" => Number of domain-averaged reflections    : " + tx::fmt_i(static_cast<long long>(d.Reflections.size()), 6));
  }
  // Made before the twin branch, so that domain rejections follow the ordinary ones in the .rej
  // file.
  std::vector<std::string> int_lines, rej_lines = Rej_File_Lines(s, table, merge);
  Twin_Output twin;
  if (twin_out) {
    out("");
    out(" => Indices have been transformed according to TWIN commands ");
    console("");
    console(" => Indices have been transformed according to TWIN commands ");
    // twin_spg was built only if the law names a group; otherwise null is passed, and no domain is
    // ruled out by an absence.
    twin = Twin_Int_File_Lines(s, table, merge, s.Twin_Law.Spg_Given ? &twin_spg : nullptr);
    for (const std::string& l : twin.Notes) console(l);
    // Only the lines are moved out; the totals stay in twin for Twin_Statistics_Lines below.
    int_lines = std::move(twin.Int_Lines);
    rej_lines.insert(rej_lines.end(), twin.Rej_Lines.begin(), twin.Rej_Lines.end());
  } else {
    int_lines = Int_File_Lines(s, table, merge, sym);
  }
  // Both go to temporaries, so a failure here leaves the previous .int and .rej untouched.
  if (!temps.write(int_name, lines_text(int_lines)) || !temps.write(rej_name, lines_text(rej_lines)))
    return fail(" => The files " + int_name + " and " + rej_name + " could not be written");
  std::vector<std::string> stats = Statistics_Lines(merge.Stats);
  // The same condition that filled twin above; without it the totals would be those of an empty
  // record.
  if (twin_out)
    for (const std::string& l : Twin_Statistics_Lines(twin)) stats.push_back(l);
  for (const std::string& l : stats) out(l);
  for (const std::string& l : stats) console(l);
  // Taken after the statistics, the last lines of the listing, and before the unit is closed,
  // which ends the capture.
  const std::string listing = tx::captured_text(kOutUnit);
  tx::close_unit(kOutUnit);
  if (!temps.finish_listing(listing)) return fail(" => The file " + out_name + " could not be written");
  // Comes last, when all three temporaries are complete and closed.
  if (!temps.commit()) return fail(" => The output files of " + s.Output_Code + " could not be renamed");
  console(" => Program finished O.K.!, look in output files!");
  console("           Output  file: " + out_name);
  console("           Reflex  file: " + int_name);
  console("           Reject  file: " + rej_name);
  console(" ");
  console("  => Press <cr> to finish ....");
  (void)answer();
  return 0;
}

}  // namespace reduction::reduce
