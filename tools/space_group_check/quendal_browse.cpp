// The Browse button of quendal: the reflection file is chosen and the dialog
// is filled from what the file tells (data kind, wavelength, cell, crystal
// system), and the two CIF item readers it relies on.
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"
#include "tools/space_group_check/quendal.h"
#include "tools/space_group_check/quendal_internal.h"
#include "tools/space_group_check/quendal_shell.h"

namespace quendal {

namespace textio = tavelox::textio;
namespace ui = platform::ui;

namespace {

std::string lower(std::string_view t) { return tavelox::strings::Lower_Case_Copy(t); }

// Entry 1-6 of the crystal-system list from the library's crystal-system
// name of a group: "Trigonal" (four letters, so that "Triclinic", which has
// no entry, does not match) and a rhombohedral name both give entry 4; 0
// when none matches.
int system_entry_of_name(std::string_view name) {
  // Listed by prefix, and compared with the case as written here. An empty or shorter name, such
  // as "Mo", equals no stem and ends in 0.
  struct Stem {
    std::string_view stem;
    int entry;
  };
  static constexpr Stem kStems[] = {{"Mon", 1}, {"Ort", 2}, {"Tet", 3}, {"Trig", 4},
                                    {"Rho", 4}, {"Hex", 5}, {"Cub", 6}};
  for (const Stem& s : kStems)
    if (name.substr(0, s.stem.size()) == s.stem) return s.entry;
  return 0;
}

// Exact comparison on the whole lower-case word, unlike the prefixes above. A value with no list
// entry, "triclinic" for one, gives 0, which the caller takes as "leave the selection alone".
int system_entry_of_setting(std::string_view value) {
  if (value == "monoclinic") return 1;
  if (value == "orthorhombic") return 2;
  if (value == "tetragonal") return 3;
  if (value == "rhomboedric" || value == "trigonalh" || value == "trigonal" || value == "rhombohedral") return 4;
  if (value == "hexagonal") return 5;
  if (value == "cubic") return 6;
  return 0;
}

// The first real number of a text (blank- or comma-separated words).
std::optional<float> first_real(std::string_view text) {
  // Words are tried from left to right until one reads as a number. Running out of words, as with
  // an empty or all-blank text, gives nothing rather than zero, so callers can keep their old
  // value.
  std::size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && (text[p] == ' ' || text[p] == ',' || text[p] == '\t')) ++p;
    std::size_t e = p;
    while (e < text.size() && text[e] != ' ' && text[e] != ',' && text[e] != '\t') ++e;
    if (e > p) {
      double v = 0.0;
      if (textio::detail::read_real(text.substr(p, e - p), 0, 0, v) == 0) return static_cast<float>(v);
    }
    p = e;
  }
  return std::nullopt;
}

}  // namespace

// The key is matched without regard to case, and any key but the two known ones gives a blank. The
// first line that starts with the item decides the result, even when its value turns out blank.
std::string Read_Cif_Item(const std::vector<std::string>& lines, std::string_view key) {
  const std::string k = lower(key);
  std::string item;
  if (k == "wave") {
    item = "_diffrn_radiation_wavelength";
  } else if (k == "symmetry") {
    item = "_symmetry_cell_setting";
  } else {
    return {};
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = detail::trim(lines[i].substr(0, std::min<std::size_t>(256, lines[i].size())));
    // compare stops at the end of a short line, so an empty line simply differs from the item and
    // is skipped.
    if (line.compare(0, item.size(), item) != 0) continue;
    std::string value = detail::trim(line.substr(item.size()).substr(0, 64));
    if (!value.empty() && value[0] == '?') value.clear();
    // The length test keeps a lone quote from counting as both opening and closing mark. 'cubic'
    // with its quotes has 7 characters and keeps the 5 from index 1.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    if (value.empty() && k == "wave" && i + 1 < lines.size()) {
      const std::string next = lower(detail::trim(lines[i + 1].substr(0, std::min<std::size_t>(64, lines[i + 1].size()))));
      if (next.compare(0, 31, "_diffrn_radiation_wavelength_id") == 0 && i + 2 < lines.size()) {
        std::string first, second;
        if (textio::read_list(lines[i + 2], {&first, &second}) == 0) value = second;
      }
    }
    return value;
  }
  return {};
}

std::optional<std::string> Get_Cif_Value(const std::vector<std::string>& lines, std::string_view item) {
  const std::string name = detail::trim(item);
  for (const std::string& raw : lines) {
    const std::string line = detail::trim(raw.substr(0, std::min<std::size_t>(256, raw.size())));
    if (line.compare(0, name.size(), name) != 0) continue;
    std::string value = detail::trim(line.substr(name.size()));
    // The first line carrying the item settles the answer: a blank or unknown value there ends the
    // search, and later lines are not consulted.
    if (value.empty() || value[0] == '?') return std::nullopt;
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
}

// Data kind, wavelength and file names go straight into the settings, while the cell and the
// crystal system are put only into the dialog's controls.
void Browse_Reflection_File() {
  Selection_Settings_Type& s = Selection_Settings();
  ui::FileSelector selector;
  selector.mode = ui::SelectorMode::Open;
  selector.filter = "Reflections File|*.hkl;*.cif|";
  selector.title = "Load Reflections File";
  const std::optional<std::string> chosen = ui::backend().select_file(selector);
  // A cancelled selector leaves settings, dialog and current folder untouched.
  if (!chosen || detail::trim(*chosen).empty()) return;
  const std::string path = detail::trim(*chosen);
  // The file is opened by its full path; its folder becomes the job folder
  // and the current one, where the report is written.
  const std::size_t sep = path.find_last_of(s.separator);
  if (sep != std::string::npos) {
    // The separator stays on the folder: "/data/x.hkl" gives "/data/". The folder change below
    // matters because reflection_file keeps the bare name, which the selection later opens
    // relative to the current folder.
    s.job_directory = path.substr(0, sep + 1);
    platform::os::change_directory(s.job_directory);
  }
  Put_Text(kReflectionFileField, path);
  s.reflection_file = detail::file_part(path, s.separator);
  const std::string lowered = lower(path);
  const std::size_t dot = lowered.find_last_of('.');
  // Tested on the lowered path, so ".CIF" counts too. A dot in a folder name does no harm:
  // "/a.b/list" yields ".b/list", which is not ".cif".
  s.cif_file = dot != std::string::npos && lowered.substr(dot) == ".cif";
  // A code already in the dialog is kept. Otherwise the name is cut at its first dot, not its
  // last: "Ybco.300K.hkl" gives "ybco", and so the report "ybco.spg".
  if (detail::trim(Get_Text(kCodeField)).empty()) {
    const std::string name = lower(s.reflection_file);
    const std::size_t first_dot = name.find('.');
    s.code = first_dot == std::string::npos ? std::string() : name.substr(0, first_dot);
    Put_Text(kCodeField, s.code);
  }
  const std::optional<std::vector<std::string>> lines = detail::read_lines(path);
  if (!lines) {
    tavelox::messages::Error_Stop_Message("The file " + path + " cannot be read");
    return;
  }
  if (s.cif_file) {
    s.powder = false;
    // The list counts from 1: CIF is entry 3, a powder pattern 4, and other lists start at 1.
    Select_Entry(kFormatList, 3);
    tavelox::cell::Cell_Type cell;
    tavelox::symmetry::SpaceGroup_Type group;
    tavelox::atoms::Atom_List_Type atoms;
    // The table is shared and filled on first use, so it is loaded only when not yet held.
    if (!tavelox::spgtables::SpaceGroup_Info_Table_Held()) tavelox::spgtables::Set_SpaceGroup_Table();
    tavelox::structure_io::Read_Structure_File(path, cell, group, atoms, "CIF");
    std::string text;
    for (int i = 0; i < 3; ++i) text += "  " + textio::fmt_f(cell.Cell_Lengths[static_cast<std::size_t>(i)], 15, 5);
    for (int i = 0; i < 3; ++i) text += "  " + textio::fmt_f(cell.Cell_Angles[static_cast<std::size_t>(i)], 8, 4);
    Put_Text(kCellField, detail::trim(text));
    // The system named by the group read from the file comes first; the CIF's own cell setting is
    // consulted only when that name has no entry.
    int entry = system_entry_of_name(detail::trim(group.CrystalSys.view()));
    if (entry == 0) entry = system_entry_of_setting(Read_Cif_Item(*lines, "symmetry"));
    if (entry != 0) Select_Entry(kCrystalSystemList, entry);
    const std::string wave = Read_Cif_Item(*lines, "wave");
    if (!wave.empty()) {
      if (const std::optional<float> w = first_real(wave)) s.wavelength = *w;
      else tavelox::messages::Warning_Box("The wavelength " + wave + " of " + path + " is not a number");
    }
    // Written in every case, so with a missing or unreadable value the field shows the wavelength
    // held before.
    Put_Real(kWavelengthField, s.wavelength, "(f12.5)");
    return;
  }
  if (!lines->empty()) {
    const std::string line1 = lines->at(0).substr(0, std::min<std::size_t>(150, lines->at(0).size()));
    // This one word in the first line, with this capital, decides between powder and single
    // crystal, and with it which fields are enabled and filled.
    if (line1.find("Pattern") != std::string::npos) {
      s.powder = true;
      Select_Entry(kFormatList, 4);
      Set_Powder_Field_States(true);
      Put_Real(kMaxAngleField, s.max_angle, "(f8.4)");
      Put_Real(kFwhmField, s.n_fwhm, "(f8.4)");
    } else {
      s.powder = false;
      Select_Entry(kFormatList, 1);
      Set_Powder_Field_States(false);
      Put_Real(kSigmaField, s.n_sigma, "(f4.2)");
    }
    Put_Real(kThresholdField, s.threshold_percent, "(f8.2)");
    if (const std::size_t at = line1.find("Lambda:"); at != std::string::npos) {
      // The 7 skips "Lambda:" itself. Without a number after it, setting and field both stay as
      // they were.
      if (const std::optional<float> w = first_real(std::string_view(line1).substr(at + 7))) {
        s.wavelength = *w;
        Put_Real(kWavelengthField, s.wavelength, "(f12.4)");
      }
    }
    if (const std::size_t at = line1.find("CELL:"); at != std::string::npos)
      Put_Text(kCellField, detail::trim(line1.substr(at + 5)));
  }
  if (lines->size() >= 2) {
    const std::string& line2 = lines->at(1);
    if (const std::size_t at = line2.find("SPGr:"); at != std::string::npos) {
      const std::string rest = detail::trim(line2.substr(at + 5));
      std::string symbol;
      // The symbol counts only when an arrow closes it: "SPGr: P 21/c <- x" gives "P 21/c", while
      // a line without "<-" leaves the symbol blank and the crystal system unchanged.
      if (const std::size_t arrow = rest.find("<-"); arrow != std::string::npos) symbol = detail::trim(rest.substr(0, arrow));
      if (!symbol.empty()) {
        if (!tavelox::spgtables::SpaceGroup_Info_Table_Held()) tavelox::spgtables::Set_SpaceGroup_Table();
        tavelox::symmetry::SpaceGroup_Type group;
        // The error flag is global, so it is cleared first; the test after the call then cannot
        // pick up an error left by earlier work.
        tavelox::symmetry::Symmetry_Error = false;
        tavelox::symmetry::Set_SpaceGroup(symbol, group);
        if (!tavelox::symmetry::Symmetry_Error) {
          const int entry = system_entry_of_name(detail::trim(group.CrystalSys.view()));
          if (entry != 0) Select_Entry(kCrystalSystemList, entry);
        }
      }
    }
  }
}

}  // namespace quendal
