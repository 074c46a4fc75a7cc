/*
 * Keeps the module's shared state in two function-local statics, each built on first use: the data
 * areas, and a map from a number's address to the line that gave it. The run reset empties both,
 * together with the job's global parameter slots, and is registered with the job while the program
 * loads.
 */
#include "refine/codes/codes_areas.h"

#include <unordered_map>

namespace refine::codes {

namespace {

std::unordered_map<const float*, int>& read_lines() {
  static std::unordered_map<const float*, int> lines;
  return lines;
}

}  // namespace

void Note_Read_Line(const float* item, int line) {
  // A null address is ignored, and a second note for the same address replaces the first.
  if (item != nullptr) read_lines()[item] = line;
}

void Clear_Read_Lines() { read_lines().clear(); }

int Read_Line_Of(const float* item) {
  const auto& lines = read_lines();
  const auto found = lines.find(item);
  return found == lines.end() ? 0 : found->second;
}

Codes_Areas& Areas() noexcept {
  static Codes_Areas areas;
  return areas;
}

void Reset_Codes() {
  Codes_Areas& a = Areas();
  // Member by member: the areas are too large for a temporary on the stack.
  for (auto& p : a.Phases) {
    p.Vectors = {};
    p.Domains = Magnetic_Domain_Record{};
    p.Phase_Name_Line.clear();
    for (auto& l : p.Phase_Command_Lines) l.clear();
    p.Command_Line_Count = 0;
    p.Space_Group = tavelox::symmetry::SpaceGroup_Type{};
    p.Cell = tavelox::cell::Cell_Type{};
    p.Cell_Filled = false;
  }
  job::Global_Parameters().reset();
  std::fill(a.Laue_Absorption.begin(), a.Laue_Absorption.end(), Parameter_Slot{});
  a.Working_Cell = {};
  a.Working_Metric = {};
  a.Maximum_Lcode = 0;
  Clear_Read_Lines();
}
[[maybe_unused]] const bool kRunResetCodes = job::Register_Run_Reset("codes.areas", &Reset_Codes);

}  // namespace refine::codes
