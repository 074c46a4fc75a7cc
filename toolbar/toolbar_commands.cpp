// The command table of the tool bar (file-type entries, programs started on
// the current code, documents, other commands) and its dispatcher.
#include <string>

#include "foundations/messages.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "toolbar/toolbar.h"

namespace tavelox::toolbar {
namespace os = platform::os;
using messages::Error_Stop_Message;
using messages::Write_Info_Message;
namespace ui = platform::ui;

// Tool bar commands are plain numbers, and Dispatch_Command turns a number into an action. It
// searches the file-type, program and document tables in that order and then falls to a switch, so
// the first match wins and a number must not be used twice. A program row goes to start_on_code,
// which adds a file of the current code; a document row becomes a path in Document_Path and is
// then opened. The current code, directories and settings come from the shared State(). Names are
// appended straight to its help, docs and suite directories, so these must end with a separator.
const std::vector<File_Type_Entry>& File_Type_Entries() {
  // The rows are built on the first call and live until the program ends, so a caller may keep the
  // reference. Dispatch_Command hands on the filter text, which pairs a description with its
  // patterns: row 40051 offers *.qvb and *.tvl together.
  static const std::vector<File_Type_Entry> rows{
      {40035, "TVL (General Input Files)", "*.tvl", "General Input File|*.tvl|", 0},
      {40126, "DIC (DicVol Input Files)", "*.dic", "DicVOL input Files|*.dic|", 0},
      {40048, "FLTS (Faults files)", "*.flts", "Faults input File|*.flts|", 0},
      {40051, "QVB (Zenthrop Studio Files)", "*.qvb", "Zenthrop Studio File|*.qvb;*.tvl|", 0},
      {40031, "INP (Fourier Input Files)", "*.inp", "Input Fourier File|*.inp|", 0},
      {40018, "VMF (Zenthrop Input Control Files)", "*.vmf", "Input Control File|*.vmf|", 0},
      {40037, "RED ( Input Siftona Files)", "*.red", "Input Siftona File|*.red|", 0},
      {40065, "SAT (Input file for propamon)", "*.sat", "Input file for propamon|*.sat|", 0},
      {40033, "SMB (Input Morvane Files)", "*.smb", "Input Morvane File|*.smb|", 0},
      {40019, "DAT (Input Data Files)", "*.dat", "Input Data File|*.dat|", 1},
      {40027, "INT (Integrated Intensity Files)", "*.int", "Integrated Intensity File|*.int|", 1},
      {40021, "SHP (Numerical Profile Files)", "*.shp", "Numerical Profile File|*.shp|", 1},
      {40059, "XY, XYS (XY or XYS files, Instr=10)", "*.xys", "XY/XYS File|*.xy; *.xys|", 1},
      {40029, "ATM (Atom List Files)", "*.atm", "Atom List File|*.atm|", 2},
      {40017, "BAC (Background Files)", "*.bac", "Background File|*.bac|", 2},
      {40032, "MVR (Output Morvane Information)", "*.mvr", "Output Morvane File|*.mvr|", 2},
      {40036, "BVS ( Bond Valence Information Files)", "*.bvs", "Bond Valence Information File|*.bvs|", 2},
      {40030, "DIS (Geometric Calculations Files)", "*.dis", "Geometric Calculations File|*.dis|", 2},
      {40023, "MIC (Microstructural Information Files)", "*.mic", "Microestructural Information File|*.mic|", 2},
      {40024, "OUT (General Output Information)", "*.out", "Output General File|*.out|", 2},
      {40056, "PKS (Peaks from Fourier Maps)", "*.pks", "Peaks from Fourier Maps|*.pks|", 2},
      {40052, "PRF (Profile Refinement Files)", "*.prf", "Profile Refinement File|*.prf|", 2},
      // The listing propamon writes is the .kup file: enabled by it and listing it.
      {40066, "SUP (Output File of propamon)", "*.kup", "propamon Output File|*.kup|", 2},
      {40026, "SUB (Profile Output Files)", "*.sub", "Profile Output File|*.sub|", 2},
      {40028, "SYM (Symmetry Output Files)", "*.sym", "Symmetry Output File|*.sym|", 2},
      {40034, "CIF (Crystallographic Information Files)", "*.cif", "Crystallographic Information File|*.cif|", 3},
      {40022, "COR (Intensity Correction Files)", "*.cor", "Intensity Correction File|*.cor|", 3},
      {40020, "IRF  (Instrumental Resolution Files)", "*.irf", "Instrumental Resolution File|*.irf|", 3},
      {40025, "SUM (Summary Information Files)", "*.sum", "Summary Information File|*.sum|", 3},
      {40131, "TVMF (Info to be pasted in VMF files)", "*.tvmf", "Info to be Pasted in VMF Files|*.tvmf|", 3},
      {40039, "VLD (Reflections Files)", "*.vld", "Reflection File|*.vld|", 4},
      {40042, "FOU ( Structure Factors Files)", "*.fou", "Structure Factors File|*.fou|", 4},
      {40041, "FSQ ( Reflections Data Files)", "*.fsq", "Reflections Data File|*.fsq|", 4},
      {40038, "HKL ( General Reflections Files)", "*.hkl", "General Reflections File|*.hkl|", 4},
      {40057, "MRG (Merged reflection Files)", "*.mrg", "Merged reflection File|*.mrg|", 4},
      {40040, "REJ (Rejected Reflections Files )", "*.rej", "Rejected Reflections File|*.rej|", 4},
  };
  return rows;
}

// Programs that start_on_code launches. The kind settles windowed or console start, and the last
// value tells Dispatch_Command whether to refresh the file-type menus after the start.
const std::vector<Program_Row>& Program_Rows() {
  using K = Program_Kind;
  // An extension carries its own dot because it is appended directly to the code: with the code
  // "ab", row 40006 looks for "ab.red". A "-" means that no file is looked for. Rows of the kind
  // Windows_Windowed_Else_Console hold the name without the leading "w", which start_on_code adds
  // on Windows.
  static const std::vector<Program_Row> rows{
      {40006, "Siftona", "Run Siftona", "gsiftona", ".red", K::Windowed, true},
      {40007, "Quendal", "Run Quendal", "quendal", "-", K::Windowed, false},
      {40102, "", "Run DICVOL", "dicvol06", ".dic", K::Windows_Windowed_Else_Console, true},
      {40109, "Treor-90", "Run TREOR-90", "treor90", ".inp", K::Windows_Windowed_Else_Console, true},
      {40118, "Propamon", "Run  propamon", "propamon", ".sat", K::Console, true},
      {40067, "Morlesk", "", "morlesk", ".tvl", K::Console, true},
      {40069, "Morleskon", "", "morleskon", ".tvl", K::Console, true},
      {40120, "Thermant", "Run Thermant", "Thermant", ".tvl", K::Console, true},
      {40123, "Mordanic", "", "Mordanic", ".mcif", K::Console, true},
      {40124, "Lindrath", "", "Lindrath", ".tvl", K::Console, true},
      {40125, "Oddira", "", "Oddira", "", K::Console, true},
      {40115, "Open 3DView", "", "3dview", "", K::Windowed, false},
      {40103, "Tesmo", "Run Tesmo", "tesmo", ".vmf", K::Windowed, false},
      {40119, "", "Tesmo 2.0", "ntesmo", ".vmf", K::Windowed, false},
      {40053, "Laminex", "Run LAMINEX", "Laminex", ".flts", K::Console, true},
      {40105, "Gdensmap", "Run Gdensmap", "gdensmap", ".inp", K::Windowed, false},
      {40101, "Kestrav", "Run Kestrav", "gkestrav", ".tvl", K::Windowed, true},
      {40110, "Morvane", "Run Morvane", "gmorvane", ".smb", K::Windowed, true},
      {40113, "Vandrel", "Run Crystallographic Calculator", "vandrel", "", K::Windowed, false},
  };
  return rows;
}

// Documents opened by number. The opener picks between the text editor and Open_Document, and the
// last text is a short form that Document_Path expands.
const std::vector<Document_Row>& Document_Rows() {
  using O = Opener;
  // Names after "help:" have no ending, since it depends on the system; names after "docs:" and
  // "html:" must include theirs. A text with none of these prefixes gets the path of the tesmo
  // manual, so a misspelt prefix leads there too.
  static const std::vector<Document_Row> rows{
      {40074, "Help Files", "Morvane", O::Viewer, "help:morvane"},
      {40046, "Help Files", "Kestrav", O::Viewer, "help:kestrav"},
      {40047, "Help Files", "Siftona", O::Viewer, "help:siftona"},
      {40083, "Help Files", "Quendal", O::Viewer, "help:quendal"},
      {40086, "Help Files", "Dicvol06", O::Viewer, "help:dicvol06"},
      {40092, "Help Files", "Tesmo", O::Viewer, "help:tesmo"},
      {40062, "Help Files", "Fourier", O::Viewer, "help:fourier"},
      {40090, "Help Files", "ZTStudio", O::Viewer, "help:ztstudio"},
      {40077, "PDF Files", "Morvane", O::Viewer, "docs:morvane.pdf"},
      {40080, "PDF Files", "Kestrav", O::Viewer, "docs:kestrav.pdf"},
      {40075, "PDF Files", "Siftona", O::Viewer, "docs:siftona.pdf"},
      {40084, "PDF Files", "Quendal", O::Viewer, "docs:quendal.pdf"},
      {40087, "PDF Files", "Dicvol06", O::Viewer, "docs:dicvol06.pdf"},
      {40093, "PDF Files", "Tesmo", O::Viewer, "docs:tesmo.pdf"},
      {40064, "PDF Files", "Laminex", O::Viewer, "docs:Faults_Manual.pdf"},
      {40089, "PDF Files", "Fourier", O::Viewer, "docs:fourier.pdf"},
      {40098, "PDF Files", "Zenthrop", O::Viewer, "docs:Zenthrop_Manual.pdf"},
      {40049, "PDF Files", "Zenthrop Flipping Ratios", O::Viewer, "docs:Flipping_Ratios_in_Zenthrop.pdf"},
      {40099, "PDF Files", "Zenthrop TOF", O::Viewer, "docs:TOF_Zenthrop.pdf"},
      {40121, "PDF Files", "Thermant", O::Viewer, "docs:Thermant.pdf"},
      {40091, "PDF Files", "ZTStudio", O::Viewer, "docs:ztstudio.pdf"},
      {40095, "PDF Files", "Vellumar", O::Viewer, "docs:vellumar.pdf"},
      {40079, "Text Files", "Morvane", O::Editor, "docs:morvane.inf"},
      {40081, "Text Files", "Kestrav", O::Editor, "docs:kestrav.inf"},
      {40082, "Text Files", "Siftona", O::Editor, "docs:siftona.inf"},
      {40085, "Text Files", "Quendal", O::Editor, "docs:quendal.inf"},
      {40088, "Text Files", "Dicvol06", O::Editor, "docs:dicvol06.inf"},
      {40054, "Text Files", "Ito15", O::Editor, "docs:ito15.inf"},
      {40094, "Text Files", "Propamon", O::Editor, "docs:Propamon.inf"},
      {40058, "Text Files", "Omnira", O::Editor, "docs:Omnira.inf"},
      {40015, "Text Files", "SuperCell", O::Editor, "docs:supercel.inf"},
      {40073, "Text Files", "Treor90", O::Editor, "docs:treor90.inf"},
      {40096, "Text Files", "Vellumar", O::Editor, "docs:vellumar.inf"},
      {40061, "News...", "Zenthrop", O::Editor, "docs:zt2k.inf"},
      {40097, "News...", "Vellumar", O::Editor, "docs:vellumar.new"},
      {40100, "News...", "Morlesk", O::Editor, "html:Morlesk_news.txt"},
      {40050, "Manuals", "Tesmo Manual (HTML)", O::Viewer, "tesmo-manual"},
      {40072, "Manuals", "Morlesk (HTML)", O::Viewer, "html:morlesk.html"},
      {40060, "Manuals", "Local Zenthrop News (HTML)", O::Viewer, "docs:Zenthrop_News.htm"},
      {40068, "Manuals", "Local Vellumar News (HTML)", O::Viewer, "docs:vellumar_news.htm"},
  };
  return rows;
}

// Texts for the commands that the switch in Dispatch_Command carries out. The dispatcher does not
// read this table, so a new row does nothing until a case with the same number is added there.
const std::vector<Command_Row>& Command_Rows() {
  static const std::vector<Command_Row> rows{
      {40003, "Editor", "Run Editor"},
      {40005, "", "Search Input Files"},
      {40011, "Open a terminal", ""},
      {40122, "Explorer/File Manager", ""},
      {40043, "Select Working Directory...", ""},
      {40055, "Remove current selected file from TB", ""},
      {40009, "&Exit", ""},
      {40010, "Settings", ""},
      {40070, "Run a Script", ""},
      {40071, "ZT Dimensions", ""},
      {40014, "About", ""},
      {40016, "Zenthrop News (Web)", ""},
      {40013, "Check for Updates", "Connect to the Zenthrop Web"},
      {40106, "Morlesk (HTML, Web)", ""},
      {40104, "Zenthrop", "Run Zenthrop"},
      {40108, "Vellumar", "Run  Vellumar"},
      {40111, "", "Run Vellumar-2006"},
      {40107, "ZTStudio", "Run ZTStudio"},
      {40116, "", "Run VESTA"},
      {40117, "---- Not Defined ----", ""},
      {40112, "---- Not Defined ----", ""},
      {40114, "---- Not Defined ----", ""},
  };
  return rows;
}

// Expands the short form of a row into a full path, without checking that the file exists. With
// the docs directory "/s/docs/", "docs:morvane.pdf" becomes "/s/docs/morvane.pdf".
std::string Document_Path(const Document_Row& row) {
  const Toolbar_State& st = State();
  const std::string doc = row.document;
  const std::string sep(1, st.separator);
  // A position of 0 from rfind means that the text starts with the prefix. The three prefixes are
  // five characters long, hence substr(5) in each branch; "help:morvane" gives morvane.chm on
  // Windows and morvane.html elsewhere.
  if (doc.rfind("help:", 0) == 0)
    return st.help_dir + doc.substr(5) + (st.system == System::Windows ? ".chm" : ".html");
  if (doc.rfind("docs:", 0) == 0) return st.docs_dir + doc.substr(5);
  if (doc.rfind("html:", 0) == 0) return st.suite_dir + "Html" + sep + "Morlesk" + sep + doc.substr(5);
  // The tesmo manual: the help directory without its last component.
  std::string help = st.help_dir;
  // A closing separator has to go first, or the search below would find it and cut off nothing.
  // "/s/help/" becomes "/s/help", is cut after the second "/" and gives
  // "/s/tesmo_htman/index.htm".
  if (!help.empty() && help.back() == st.separator) help.pop_back();
  const std::size_t cut = help.rfind(st.separator);
  // A help directory without any inner separator has no parent to keep, so the manual's path is
  // then relative to the current directory.
  const std::string parent = cut == std::string::npos ? std::string() : help.substr(0, cut + 1);
  return parent + "tesmo_htman" + sep + "index.htm";
}

namespace {

// Starts the program of a row, with the matching file of the current code as its argument if that
// file exists. Without a code, an extension or the file, the program still starts, only with no
// argument.
void start_on_code(const Program_Row& row) {
  const Toolbar_State& st = State();
  const bool windows = st.system == System::Windows;
  std::string program = row.program;
  bool console = row.kind == Program_Kind::Console;
  // These programs have two forms: on Windows "dicvol06" is started as the windowed "wdicvol06",
  // elsewhere under its plain name as a console program.
  if (row.kind == Program_Kind::Windows_Windowed_Else_Console) {
    console = !windows;
    if (windows) program = "w" + program;
  }
  std::vector<std::string> args;
  const std::string ext = row.extension;
  // An empty code must be ruled out here, since the test below would otherwise look for a file
  // named by the bare extension.
  if (!st.code.empty() && !ext.empty() && ext != "-") {
    if (os::file_exists(st.code + ext)) {
      // The code is joined to the extension as it stands, so any folder within the code is passed
      // on to the program too.
      args.push_back(st.code + ext);
    } else if (row.id == 40105 && os::file_exists(st.code + ".bin")) {
      // Only row 40105 has a second choice: the .bin file is taken when the .inp file is absent,
      // never in addition to it.
      args.push_back(st.code + ".bin");
    }
  }
  // A detached start returns without waiting for the program, so the tool bar stays usable while
  // it runs.
  Launch_Suite_Program(program, Start_Mode::Detached, args, console);
}

}  // namespace

// Carries out one command and returns after the first table row or case that matches. The switch
// is reached only by numbers that none of the three tables holds.
void Dispatch_Command(int id) {
  Toolbar_State& st = State();
  const bool windows = st.system == System::Windows;
  for (const File_Type_Entry& e : File_Type_Entries()) {
    if (e.id == id) {
      // The filter of the entry is all that is handed on; choosing the file is left to
      // Select_Typed_File.
      Select_Typed_File(e.filter);
      return;
    }
  }
  for (const Program_Row& row : Program_Rows()) {
    if (row.id != id) continue;
    // This program is looked for before the start, so that a suite without it answers with its own
    // message instead of a failed start. The return also skips the menu refresh.
    if (id == 40119) {
      const std::string ntesmo = st.suite_dir + (windows ? "ntesmo.exe" : "ntesmo");
      if (!os::file_exists(ntesmo)) {
        Write_Info_Message("Sorry, this version of Tesmo is not implemented yet!");
        return;
      }
    }
    start_on_code(row);
    // The start above is detached, so this refresh runs straight after the launch and not at the
    // program's end.
    if (row.refresh) Update_File_Type_Menus();
    return;
  }
  for (const Document_Row& row : Document_Rows()) {
    if (row.id != id) continue;
    // Text documents go to the editor; the other opener leads to Open_Document, which picks the
    // PDF viewer or the browser by the file's ending.
    if (row.opener == Opener::Editor) {
      Open_In_Editor(Document_Path(row));
    } else {
      Open_Document(Document_Path(row));
    }
    return;
  }
  switch (id) {
    case 40003:
      Open_In_Editor(st.file_name);
      break;
    case 40005:
      Search_Suite_File();
      Write_Toolbar_Settings("");
      break;
    case 40011:
      // With no terminal set, Program_Words gives an empty list, and Start_Argv then returns
      // without a message.
      Start_Argv(Program_Words(st.settings.terminal), Start_Mode::Detached);
      break;
    case 40122: {
      std::vector<std::string> argv = Program_Words(st.settings.file_manager);
      // The directory is added only behind a program name. On an empty list it would become the
      // first word, and Start_Argv would try to run the directory itself.
      if (!argv.empty()) argv.push_back(st.work_dir);
      Start_Argv(argv, Start_Mode::Detached);
      break;
    }
    case 40043:
      Select_Working_Directory();
      break;
    case 40055:
      Clear_Current_File();
      // The refresh has to follow the clearing, so that it works from the state without a current
      // file.
      Update_File_Type_Menus();
      break;
    case 40009:
      // Only the flag is set here; the dispatcher returns as usual and ends nothing itself.
      st.exit_flag = 1;
      break;
    case 40010:
      Toolbar_Settings_Dialog();
      break;
    case 40070:
      Run_Script_Dialog();
      break;
    case 40071:
      Dimensions_Dialog();
      break;
    case 40014:
      Toolbar_About_Box();
      break;
    case 40016:
      Open_In_Browser(kNewsAddress);
      break;
    case 40013:
      Open_In_Browser(kDownloadsAddress);
      break;
    case 40106:
      Open_In_Browser(kMorleskAddress);
      break;
    case 40104:
      // This call blocks when a refinement is run on a control file, since Run_Refinement waits
      // for the program to end before it starts the follow-ups.
      Run_Refinement();
      break;
    case 40108:
      // The system is checked before the code, so outside Windows the message appears whether or
      // not a file is selected.
      if (!windows) {
        Write_Info_Message("Sorry, this version of Vellumar is not running under Linux/MacOS!");
      } else if (st.code.empty()) {
        // Start_Plot_Program(true) would report a missing file when there is no code, so the bare
        // program is started directly here.
        Launch_Suite_Program("vellumar", Start_Mode::Detached);
      } else {
        // The true marks a start asked for by the user: the program opens even if no file to plot
        // is found, after a message saying so.
        Start_Plot_Program(true);
      }
      break;
    case 40111:
      if (st.code.empty()) {
        Launch_Suite_Program("vellumar-2006", Start_Mode::Detached);
      } else {
        // The 2006 program is tried on every system and accepts more endings than the one above,
        // among them .xys and .xy.
        Start_Plot_Program_2006(true);
      }
      break;
    case 40107:
      if (st.code.empty()) {
        Launch_Suite_Program("zt_studio", Start_Mode::Detached);
      } else {
        // If the code has no file for the viewer, it opens empty and without a message, unlike the
        // two plot programs.
        Start_Structure_Viewer(true);
      }
      break;
    case 40116:
      if (st.code.empty()) {
        // The program comes from the settings, so a blank entry gives an empty command and nothing
        // is started.
        Launch_Suite_Program(st.settings.vesta, Start_Mode::Detached);
      } else {
        Start_Vesta(true);
      }
      break;
    case 40117:
    case 40112:
    case 40114: {
      // The numbers do not follow the order of the tools: 40117 is tool 0, 40112 is tool 1 and
      // 40114 is tool 2.
      const int n = id == 40117 ? 0 : id == 40112 ? 1 : 2;
      // The test keeps the index within the tools that are set. With n_tools at 1 only 40117
      // starts something, and the other two do nothing.
      if (n < st.settings.n_tools) Launch_Suite_Program(st.settings.tools[static_cast<std::size_t>(n)].path,
                                                        Start_Mode::Detached);
      break;
    }
    default:
      break;  // identifiers without a row do nothing
  }
}

}  // namespace tavelox::toolbar
