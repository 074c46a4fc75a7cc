// Cell constraints of the Laue class on the working cell and the codewords of
// the reciprocal-metric coefficients A = G*11, B = G*22, C = G*33,
// D = 2 G*23, E = 2 G*13, F = 2 G*12 (phase slots 6 to 11).
#include <cmath>

#include "refine/codes/codes.h"

namespace refine::codes {

namespace {

constexpr int kSlotCellA = 6;

// A codeword with a multiplier but no number becomes a new parameter with
// multiplier 1. The number is taken without the absolute value, as the
// control files were written against it.
void automatic_cell_code(float& c, int& counter) {
  const float q = c / 10.0f;
  const bool no_number = std::fabs(q) < 1.0f;
  if (no_number && std::fabs(c) >= 0.01f) {
    ++counter;
    c = static_cast<float>(10 * counter) + 1.0f;
  }
}

char monoclinic_axis(std::string_view setting) {
  if (setting.empty()) return ' ';
  if (setting[0] == '-') return setting.size() > 1 ? setting[1] : ' ';
  return setting[0];
}

}  // namespace

void Cell_Constraints_By_System(int phase, int pattern, int* counter) {
  if (phase < 1 || phase > job::kMaxPhases || pattern < 1 || pattern > job::kMaxPatterns) return;
  job::Phase_Parameter_Table& t = job::Job().Phase_Parameters;
  std::array<float*, 6> code{};
  for (int k = 0; k < 6; ++k) code[static_cast<std::size_t>(k)] = &t.slot(phase, pattern, kSlotCellA + k).Code;
  float& A = *code[0];
  float& B = *code[1];
  float& C = *code[2];
  float& D = *code[3];
  float& E = *code[4];
  float& F = *code[5];
  std::array<float, 6>& cell = Areas().Working_Cell;
  if (counter != nullptr) automatic_cell_code(A, *counter);
  const int laue = job::Phase(phase).Laue;
  switch (laue) {
    case 2: {
      const char axis = monoclinic_axis(Phase_Areas(phase).Space_Group.Setting_Choice.view());
      if (axis == 'b') {
        cell[3] = cell[5] = 90.0f;
        D = F = 0.0f;
      } else if (axis == 'c') {
        cell[3] = cell[4] = 90.0f;
        D = E = 0.0f;
      } else if (axis == 'a') {
        cell[4] = cell[5] = 90.0f;
        E = F = 0.0f;
      }
      break;
    }
    case 3:
      cell[3] = cell[4] = cell[5] = 90.0f;
      D = E = F = 0.0f;
      break;
    case 4:
    case 5:
      cell[1] = cell[0];
      cell[3] = cell[4] = cell[5] = 90.0f;
      B = A;
      D = E = F = 0.0f;
      break;
    case 6:
    case 7:
      cell[1] = cell[2] = cell[0];
      cell[4] = cell[5] = cell[3];
      B = C = A;
      if (counter != nullptr) automatic_cell_code(D, *counter);
      E = F = D;
      break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      cell[1] = cell[0];
      cell[3] = cell[4] = 90.0f;
      cell[5] = 120.0f;
      B = A;
      D = E = 0.0f;
      F = A;  // 2 G*12 = G*11 when a = b and gamma = 120
      break;
    case 13:
    case 14:
      cell[1] = cell[2] = cell[0];
      cell[3] = cell[4] = cell[5] = 90.0f;
      B = C = A;
      D = E = F = 0.0f;
      break;
    default:
      break;  // -1, or a class not recognised
  }
  if (counter != nullptr) return;
  tavelox::cell::Cell_Type scratch;
  tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, scratch, "A");
  const Mat3<float>& g = scratch.GR;
  Areas().Working_Metric = {g[0][0], g[1][1], g[2][2], 2.0f * g[1][2], 2.0f * g[0][2], 2.0f * g[0][1]};
  Phase_Codes_Areas& p = Phase_Areas(phase);
  if (!p.Cell_Filled) {
    p.Cell = scratch;
    p.Cell_Filled = true;
  }
}

}  // namespace refine::codes
