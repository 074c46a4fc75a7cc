// The grid readers and list operations of the refinement dialogs: the atom
// block of a phase resized in the one atom table, the polarisation vectors
// kept per phase, the atoms dialog's grids stored into the job, the
// background-point file reader and the constraint tree.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>

#include "editor/dialogs/dialogs.h"
#include "foundations/messages.h"
#include "foundations/strings_words.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;

namespace {

// The stored count is clamped so that loops over phases stay inside the phase table even when the
// job holds a count out of range.
int phase_count() noexcept { return std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases); }

int atoms_of(int phase) noexcept { return std::max(job::Phase(phase).Nat, 0); }

// Gives exactly length characters: shorter text is padded with blanks, longer text cut, and a
// missing cell comes back all blank. "Al" read with length 6 becomes "Al" and four blanks.
std::string text_cell(int grid, int column, int row, std::size_t length) {
  std::string s = ui::WGridGetCellString(grid, column, row).value_or("");
  s.resize(length, ' ');
  return s;
}

// A real cell; nothing (and the kit's error cleared) when it holds no number.
std::optional<float> real_cell(int grid, int column, int row) {
  // Discards an error left by an earlier call, so that the check after the read judges this cell
  // alone.
  ui::WInfoError();
  const std::optional<double> v = ui::WGridGetCellReal(grid, column, row);
  if (ui::WInfoError() != ui::kErrorNone || !v) return std::nullopt;
  return static_cast<float>(*v);
}

std::optional<int> integer_cell(int grid, int column, int row) {
  ui::WInfoError();
  const std::optional<int> v = ui::WGridGetCellInteger(grid, column, row);
  if (ui::WInfoError() != ui::kErrorNone || !v) return std::nullopt;
  return *v;
}

// Both conditions count: an atom named SASH without form-factor type 4 owns no record. Since
// read_atom_rows sets N_t, the rows must be read before SASH atoms are counted.
bool is_sash(const job::Atom_Record& a) { return a.Species == "SASH" && a.N_t == 4; }

}  // namespace

// The phases share one table, one after another, so the start of a phase is the sum of the counts
// before it. With counts 3, 5 and 2, phase 3 gives 8, and its first atom is job::Atom(9), which
// counts from 1.
int First_Atom_Index(int phase) noexcept {
  int f = 0;
  for (int k = 1; k < phase && k <= job::kMaxPhases; ++k) f += atoms_of(k);
  return f;
}

// Keeps the leading atoms of the phase and shifts the later phases' block. With counts 2, 3, 4 and
// phase 2 grown to 5, after is 5, later 4 and shift 2: records 5 to 8 move to 7 to 10, and 5 and 6
// are blanked. A refusal sets message and changes nothing.
bool Resize_Phase_Atoms(int phase, int new_count, std::string& message) {
  if (phase < 1 || phase > phase_count()) {
    message = "There is no phase " + std::to_string(phase);
    return false;
  }
  if (new_count < 0) {
    message = "The number of atoms cannot be negative";
    return false;
  }
  int total = 0;
  for (int k = 1; k <= phase_count(); ++k) total += atoms_of(k);
  const int old_count = atoms_of(phase);
  // Tested before anything moves, with the phase's old count taken out of the total, so growth is
  // limited by the room left in the whole table.
  if (total - old_count + new_count > job::kMaxAtoms) {
    message = "The table of atoms is full: at most " + std::to_string(job::kMaxAtoms) +
              " atoms in all phases together";
    return false;
  }
  auto& table = job::Job().Phase_Areas.Atom_Data;
  const int first = First_Atom_Index(phase);
  const int after = first + old_count;  // 0-based start of the later phases' atoms
  const int later = total - after;
  const int shift = new_count - old_count;
  if (shift > 0) {
    // Source and destination overlap and the block moves up, so it is moved from its end; going
    // forwards would overwrite records not yet moved.
    std::move_backward(table.begin() + after, table.begin() + after + later, table.begin() + after + later + shift);
    std::fill(table.begin() + after, table.begin() + after + shift, job::Atom_Record{});
  } else if (shift < 0) {
    std::move(table.begin() + after, table.begin() + after + later, table.begin() + after + shift);
    // The block has moved down, which leaves stale records at the end of the used range. In the
    // example above, phase 2 cut from 3 to 1 clears records 7 and 8.
    std::fill(table.begin() + total + shift, table.begin() + total, job::Atom_Record{});
  }
  job::Phase(phase).Nat = new_count;
  return true;
}

// The table has one column per phase and as many rows as the largest count needs. With counts 2, 4
// and 1, setting phase 2 to 1 shrinks it to 2 rows. The other phases keep their entries, but the
// column of the given phase is not carried over, so the caller has to fill it again.
bool Resize_Polarisation_Vectors(int phase, int vectors, std::string& message) {
  if (phase < 1 || phase > phase_count()) {
    message = "There is no phase " + std::to_string(phase);
    return false;
  }
  vectors = std::max(vectors, 0);
  job::Vector_Mode_Table& t = job::Job().Phase_Areas.Vector_Modes;
  const int columns = phase_count();
  int rows = vectors;
  for (int k = 1; k <= columns; ++k)
    if (k != phase) rows = std::max(rows, std::max(job::Phase(k).N_vector_modes, 0));
  // Multiplied as long long so that a huge count from the dialog cannot overflow before it is
  // refused.
  if (static_cast<long long>(rows) * columns > 1000000) {
    message = "Too many polarisation vectors";
    return false;
  }
  // A full copy, because the entries are still needed after create has given the table its new
  // shape.
  job::Vector_Mode_Table old = t;
  t.create(rows, columns);
  if (old.allocated)
    for (int k = 1; k <= std::min(columns, old.Columns); ++k) {
      if (k == phase) continue;
      const int keep = std::min({old.Rows, rows, std::max(job::Phase(k).N_vector_modes, 0)});
      for (int v = 1; v <= keep; ++v) t.at(v, k) = old.at(v, k);
    }
  job::Phase(phase).N_vector_modes = vectors;
  return true;
}

// The number of SASH atoms in the earlier phases, which is also the 0-based index of this phase's
// first record. The counter a runs on through the shared atom table across phases and is not
// reset.
int First_Sash_Record(int phase) noexcept {
  int s = 0;
  int a = 0;
  for (int k = 1; k < phase && k <= job::kMaxPhases; ++k)
    for (int r = 0; r < atoms_of(k) && a < job::kMaxAtoms; ++r)
      if (is_sash(job::Atom(++a))) ++s;
  return s;
}

namespace {

// The spin's atom count given to the phase (a full table refused with its
// message); false when nothing is to be read further.
bool take_atom_count(int phase, bool& stop) {
  const std::optional<int> spin = ui::WGetValue(kAtomCountSpin);
  std::string problem;
  stop = false;
  // Resize_Phase_Atoms fills problem whenever it refuses, so an empty text means that the spin
  // itself gave no value.
  if (!spin || !Resize_Phase_Atoms(phase, *spin, problem)) {
    msg::Error_Stop_Message(problem.empty() ? "The number of atoms cannot be read" : problem);
    return false;
  }
  stop = atoms_of(phase) <= 0;
  return true;
}

// The atom rows of an atoms grid with their betas or form factors from the
// second grid; false (the message shown) at the first unreadable cell.
bool read_atom_rows(int phase, int atom_grid, int aniso_grid) {
  // Expects the phase to have been resized to the grid already. Values go straight into the job,
  // so after a failure the atoms read before the bad cell keep their new values.
  const int nat = atoms_of(phase);
  const int f = First_Atom_Index(phase);
  job::Phase_Control& pc = job::Phase(phase);
  const bool bvs = (pc.Jdi == 3 || pc.Jdi == 4) && pc.Bvs_Request == "BVS";
  // The second grid has a row only for atoms with option 2 or 3, in atom order. With options 1, 2,
  // 4, 3 the second and fourth atoms read its rows 1 and 2.
  int aniso_row = 0;
  bool complete = true;
  for (int r = 1; r <= nat && complete; ++r) {
    job::Atom_Record& a = job::Atom(f + r);
    a.Label = text_cell(atom_grid, 1, r, 6);
    a.Species = text_cell(atom_grid, 2, r, 4);
    // Values and refinement boxes alternate: columns 3, 5, 7, 9 and 11 hold the five values, and
    // the column after each its box.
    for (int s = 0; s < 5 && complete; ++s) {
      const std::optional<float> v = real_cell(atom_grid, 3 + 2 * s, r);
      if (!v) {
        complete = false;
        break;
      }
      a.P[static_cast<std::size_t>(s)] = *v;
      Read_Refine_Box(atom_grid, 4 + 2 * s, r, a.C[static_cast<std::size_t>(s)]);
    }
    if (!complete) break;
    if (bvs) {
      if (const std::optional<int> spc = integer_cell(atom_grid, 14, r))
        a.Spc = *spc;
      else {
        complete = false;
        break;
      }
    }
    const int option = ui::WGridGetCellOption(atom_grid, 13, r).value_or(0);
    a.N_t = 0;
    if (option == 2 || option == 3) {
      ++aniso_row;
      // Slots are counted from 1 here: six betas fill P[12] to P[17], fourteen form-factor values
      // P[18] to P[31]. The codes take the same indices in C.
      const int first_slot = option == 2 ? 13 : 19;
      const int values = option == 2 ? 6 : 14;
      for (int i = 0; i < values; ++i) {
        const std::optional<float> v = real_cell(aniso_grid, 1 + 2 * i, aniso_row);
        if (!v) {
          complete = false;
          break;
        }
        const std::size_t slot = static_cast<std::size_t>(first_slot - 1 + i);
        a.P[slot] = *v;
        Read_Refine_Box(aniso_grid, 2 + 2 * i, aniso_row, a.C[slot]);
      }
      a.N_t = option == 2 ? 2 : 4;
    } else if (option == 4) {
      a.N_t = -2;
    }
  }
  if (!complete) {
    msg::Error_Stop_Message("Some cells are undefined (II)");
    return false;
  }
  return true;
}

}  // namespace

// The order matters: the count fixes the block, the atom rows set species and type, and only then
// can the SASH atoms be found and given records. A phase without atoms ends early and counts as
// success.
bool Read_Atom_Grids(int phase) {
  bool stop = false;
  if (!take_atom_count(phase, stop)) return false;
  if (stop) return true;
  if (!read_atom_rows(phase, kAtomGrid, kAnisoGrid)) return false;
  const int nat = atoms_of(phase);
  const int f = First_Atom_Index(phase);
  // Special form factors: the phase's SASH atoms take the records after
  // those of the earlier phases' SASH atoms.
  job::Model_Records& models = job::Job().Phase_Areas.Models;
  int s = First_Sash_Record(phase);
  // A SASH atom takes three rows of its grid, so this moves on by 3 per such atom and not per atom
  // of the phase.
  int grid_row = 0;
  for (int r = 1; r <= nat; ++r) {
    job::Atom_Record& a = job::Atom(f + r);
    if (!is_sash(a)) continue;
    if (s >= job::kMaxModelRecords) {
      msg::Error_Stop_Message("The table of special form factors is full");
      return false;
    }
    job::Sash_Model_Record& m = models.Sash[static_cast<std::size_t>(s)];
    ++s;
    // After the increment s is the record number counted from 1. With two SASH atoms in earlier
    // phases, the first one here fills Sash[2] and gets Spc 3.
    a.Spc = s;
    const int kind = ui::WGridGetCellOption(kSashGrid, 1, grid_row + 1).value_or(0);
    if (kind == 1) m.Model_Type = "ylmp";
    if (kind == 2) m.Model_Type = "klj ";
    bool ok = true;
    // Worked on as a copy and stored once its nine cells and the harmonic count have been read, so
    // a bad cell there leaves the record's old matrix whole.
    std::array<float, 9> matrix = m.Matrix;
    for (int i = 0; i < 3 && ok; ++i)
      for (int j = 0; j < 3 && ok; ++j) {
        const std::optional<float> v = real_cell(kSashGrid, 3 + j, grid_row + 1 + i);
        if (!v) ok = false;
        else matrix[static_cast<std::size_t>(i + 3 * j)] = *v;
      }
    const std::optional<int> n = ok ? integer_cell(kSashGrid, 6, grid_row + 1) : std::nullopt;
    if (!n || *n < 0 || *n > job::kMaxSashHarmonics) ok = false;
    if (ok) {
      m.Matrix = matrix;
      m.H = *n;
      // A ylmp harmonic has three indices, down three grid rows; the other type has two, and its
      // third row is not read.
      const int rows = m.Model_Type == "ylmp" ? 3 : 2;
      for (int t = 1; t <= *n && ok; ++t)
        for (int i = 0; i < rows; ++i) {
          const std::optional<int> x = integer_cell(kSashGrid, 7 + t, grid_row + 1 + i);
          if (!x) {
            ok = false;
            break;
          }
          m.Indices[static_cast<std::size_t>(t - 1)][static_cast<std::size_t>(i)] = *x;
        }
    }
    grid_row += 3;
    if (!ok) {
      msg::Error_Stop_Message("Some cells are undefined (III)");
      return false;
    }
  }
  // Raised but never lowered, because s ends at this phase's last record and later phases may own
  // records beyond it.
  models.Sash_Count = std::max(models.Sash_Count, s);
  return true;
}

// Unlike Read_Atom_Grids, this goes on after an unreadable cell: the vectors and modes are still
// read, and complete carries the failure to the end. More than one message can therefore appear. A
// phase without atoms still has its vectors and modes read.
bool Read_Symmetry_Mode_Atoms(int phase) {
  bool stop = false;
  if (!take_atom_count(phase, stop)) return false;
  bool complete = stop || read_atom_rows(phase, kSymmetryAtomGrid, kSymmetryAnisoGrid);
  job::Phase_Control& pc = job::Phase(phase);
  // Polarisation vectors: the phase's column of the table of all phases.
  const int vectors = std::max(ui::WGetValue(kVectorCountSpin).value_or(pc.N_vector_modes), 0);
  std::string problem;
  if (!Resize_Polarisation_Vectors(phase, vectors, problem)) {
    msg::Error_Stop_Message(problem);
    return false;
  }
  job::Vector_Mode_Table& table = job::Job().Phase_Areas.Vector_Modes;
  for (int v = 1; v <= vectors; ++v) {
    const std::optional<int> nm = integer_cell(kVectorGrid, 1, v);
    std::array<std::optional<float>, 4> x{real_cell(kVectorGrid, 4, v), real_cell(kVectorGrid, 5, v),
                                          real_cell(kVectorGrid, 6, v), real_cell(kVectorGrid, 7, v)};
    // The numbers of a row are checked together before its record is touched, so a record is never
    // half filled.
    if (!nm || !x[0] || !x[1] || !x[2] || !x[3]) {
      msg::Error_Stop_Message("Some cells are undefined (III)");
      complete = false;
      break;
    }
    job::Vector_Mode_Record& r = table.at(v, phase);
    r.Nm = *nm;
    r.Atm = text_cell(kVectorGrid, 2, v, 6);
    r.Irrep = text_cell(kVectorGrid, 3, v, 12);
    r.Vx = *x[0];
    r.Vy = *x[1];
    r.Vz = *x[2];
    r.Coeff = *x[3];
  }
  // Mode amplitudes: phase slots after the first 97 of pattern 1.
  const int modes = std::clamp(ui::WGetValue(kModeCountSpin).value_or(pc.N_amp), 0, job::kMaxModeAmplitudes);
  pc.N_amp = modes;
  pc.Furth = modes;
  for (int m = 1; m <= modes; ++m) {
    const std::optional<float> amplitude = real_cell(kModeGrid, 2, m);
    const std::optional<int> flag = integer_cell(kModeGrid, 4, m);
    if (!amplitude || !flag) {
      msg::Error_Stop_Message("Some cells are undefined (IV)");
      complete = false;
      break;
    }
    const std::size_t i = static_cast<std::size_t>(m - 1);
    pc.Mode_Amplitude_Names[i] = text_cell(kModeGrid, 1, m, 14);
    job::Parameter_Slot& s = job::Phase_Slot(phase, 1, job::kDefaultSpRefBase + m);
    s.Value = *amplitude;
    Read_Refine_Box(kModeGrid, 3, m, s.Code);
    pc.Mode_Amplitude_Flags[i] = *flag;
  }
  // Set even when a cell could not be read, so that it agrees with the Furth stored above: three
  // modes put it 3 past the default base.
  pc.SpRef_Base = pc.Furth + job::kDefaultSpRefBase;
  return complete;
}

// The sign of n carries a second result: 12 points without codes give 12, and -12 if at least one
// line had a third number. A blank name, a file that does not open or one without points returns
// false with n at 0, and the pattern is left as it was.
bool Read_Background_Points_File(const std::string& name, int pattern, int& n) {
  n = 0;
  if (name.find_first_not_of(' ') == std::string::npos) return false;
  std::ifstream in(name);
  if (!in) return false;
  struct Point {
    float x, y, code;
  };
  std::vector<Point> points;
  bool codes = false;
  std::string line;
  while (std::getline(in, line)) {
    // Lines ending in CR LF keep the CR after getline on systems that do not translate it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 150) line.resize(150);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '!') continue;
    std::array<float, 4> v{};
    std::array<int, 4> iv{};
    int count = 0;
    tavelox::strings::GETNUM(std::string_view(line).substr(start), v, iv, count);
    // Lines with another count of numbers are passed over without ending the read. A line "10.5
    // 200" gives a point with code 0.
    if (count != 2 && count != 3) continue;
    // Four slots: a fourth number tells a line with too many.
    if (static_cast<int>(points.size()) >= kMaxBackgroundPoints) break;
    points.push_back({v[0], v[1], count == 3 ? v[2] : 0.0f});
    if (count == 3) codes = true;
  }
  if (points.empty()) return false;
  job::Pattern_Control& pc = job::Pattern(pattern);
  for (std::size_t i = 0; i < points.size(); ++i) {
    pc.Bkg_Position[i] = points[i].x;
    // The points go to consecutive global slots from 14 on, so the third point is in slot 16.
    job::Parameter_Slot& s = job::Global_Slot(pattern, 14 + static_cast<int>(i));
    s.Value = points[i].y;
    s.Code = points[i].code;
  }
  n = static_cast<int>(points.size());
  if (codes) n = -n;
  return true;
}

// Appends to group g, whose items carry the identifier 1000 * g plus their position. A fourth item
// in group 2 becomes 2004. The text is cut or padded to 50 characters.
bool Add_Constraint_Item(int g, std::vector<Constraint_Group_Type>& groups, std::string_view text) {
  if (g < 1 || g > static_cast<int>(groups.size()) || g > kMaxConstraintGroups) {
    msg::Error_Stop_Message("There is no constraint group " + std::to_string(g));
    return false;
  }
  Constraint_Group_Type& r = groups[static_cast<std::size_t>(g - 1)];
  const int c = std::clamp(r.Item_Count, 0, kMaxConstraintItems);
  if (c >= kMaxConstraintItems) {
    msg::Error_Stop_Message("A constraint group holds at most " + std::to_string(kMaxConstraintItems) + " items");
    return false;
  }
  r.Item_Count = c + 1;
  r.Item_Identifiers[static_cast<std::size_t>(c)] = 1000 * g + c + 1;
  std::string t(text.substr(0, 50));
  t.resize(50, ' ');
  r.Item_Texts[static_cast<std::size_t>(c)] = std::move(t);
  return true;
}

// Closes the gap by copying later groups down, then renumbers them, because identifiers contain
// the group number: with group 2 gone, item 3001 becomes 2001. The vector keeps its size, so count
// alone tells which groups are in use.
void Delete_Constraint_Group(int g, int& count, std::vector<Constraint_Group_Type>& groups) {
  count = std::min(count, static_cast<int>(groups.size()));
  if (g < 1 || g > count) return;
  for (int j = g; j < count; ++j) groups[static_cast<std::size_t>(j - 1)] = groups[static_cast<std::size_t>(j)];
  --count;
  for (int j = g; j <= count; ++j) {
    Constraint_Group_Type& r = groups[static_cast<std::size_t>(j - 1)];
    r.Group_Number = j;
    for (int k = 1; k <= std::clamp(r.Item_Count, 0, kMaxConstraintItems); ++k)
      r.Item_Identifiers[static_cast<std::size_t>(k - 1)] = 1000 * j + k;
  }
}

void Delete_Constraint_Item(int g, int& count, int item, std::vector<Constraint_Group_Type>& groups) {
  count = std::min(count, static_cast<int>(groups.size()));
  if (g < 1 || g > count) return;
  Constraint_Group_Type& r = groups[static_cast<std::size_t>(g - 1)];
  const int c = std::clamp(r.Item_Count, 0, kMaxConstraintItems);
  // A group may not be left empty, so removing its last item removes the group, whatever item
  // number was passed.
  if (c <= 1) return Delete_Constraint_Group(g, count, groups);
  if (item < 1 || item > c) return;
  // Only the texts move, as identifiers belong to positions. Deleting item 2 of 4 in group 1 moves
  // texts 3 and 4 down, keeps 1001 to 1003 and clears the fourth entry.
  for (int j = item + 1; j <= c; ++j)
    r.Item_Texts[static_cast<std::size_t>(j - 2)] = r.Item_Texts[static_cast<std::size_t>(j - 1)];
  r.Item_Texts[static_cast<std::size_t>(c - 1)] = std::string(50, ' ');
  r.Item_Identifiers[static_cast<std::size_t>(c - 1)] = 0;
  r.Item_Count = c - 1;
}

}  // namespace editor::dialogs
