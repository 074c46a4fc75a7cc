// The three sections of the run listing written after the last codeword
// translation: the parameter limits read (with the converted cell limits),
// the settings of a Monte Carlo search or of simulated annealing, and the
// symbolic names with the starting values of the refined parameters.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_walk.h"
#include "refine/names/names_detail.h"

namespace refine::names {

namespace {

namespace tio = tavelox::textio;

// Write_Limits_Search_And_Names runs three writers in turn, and each tests its own condition and
// returns without output when it has nothing to report. They read the shared job data and send
// their text through line to one listing unit. The work also changes that data:
// Convert_Cell_Limits runs between the two passes over the limits, and the name list fills NAMPAR,
// may shorten it, and refreshes VALX from the phase cells before printing. Parameter numbers count
// from 1: VLIM1, VLIM2 and NAMPAR are read at the number minus 1, VALX at the number itself.
void line(std::string_view text) { tio::write_record(kListingUnit, text); }

// VLIM1/VLIM2 of parameter p (0 for a number outside the arrays).
std::array<float, 2> limits_of(int p) {
  const auto& a = job::Job().Arrays;
  // The test p < 1 comes first, so a negative number is not cast to a huge unsigned index. A p
  // equal to the size is still valid, since it reads entry p - 1.
  if (p < 1 || static_cast<std::size_t>(p) > a.VLIM1.size() || static_cast<std::size_t>(p) > a.VLIM2.size())
    return {0.0f, 0.0f};
  return {a.VLIM1(static_cast<std::size_t>(p - 1)), a.VLIM2(static_cast<std::size_t>(p - 1))};
}

}  // namespace

// Drops everything from the last "_ph1" on, a pattern suffix included, and right-justifies the
// first 8 characters of the rest: "X_Fe1_ph1" is cut at 5 and becomes "   X_Fe1". A name without
// that suffix comes back unchanged.
FixedText<kNameLength> Short_Global_Search_Name(const FixedText<kNameLength>& name) {
  const std::string_view v = name.view();
  std::size_t cut = std::string_view::npos;
  // Searches from the right and steps left past a rejected match. A match at 0 ends the search,
  // because at - 1 would wrap to the largest index and find the same places again.
  for (std::size_t at = v.rfind("_ph1"); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : v.rfind("_ph1", at - 1)) {
    const std::size_t next = at + 4;
    // "_ph12" is phase 12, not phase 1.
    if (next < v.size() && v[next] >= '0' && v[next] <= '9') continue;
    cut = at;
    break;
  }
  if (cut == std::string_view::npos) return name;
  std::string out = tio::padded(v.substr(0, cut), kNameLength);
  const std::string head = tio::adjustr(std::string_view(out).substr(0, 8));
  out.replace(0, 8, head);
  return FixedText<kNameLength>(out);
}

void Write_Parameter_Limits() {
  job::Job_Data& j = job::Job();
  const int nre = j.Control.Nre;
  if (nre <= 0) return;
  const auto& a = j.Arrays;
  const std::size_t lines = std::min<std::size_t>(static_cast<std::size_t>(nre), a.ILI.size());
  line("");
  line(" => The following parameter limits have been read:");
  line("");
  for (std::size_t i = 0; i < lines; ++i) {
    const int p = a.ILI(i);
    // The limits belong to the parameter number p, but the step and the boundary code belong to
    // the limit line i. A missing entry prints as 0.
    const auto lim = limits_of(p);
    const float step = i < a.DVX.size() ? a.DVX(i) : 0.0f;
    const int bound = i < a.JPOUT.size() ? a.JPOUT(i) : 0;
    line("  -> Parameter no.: " + tio::fmt_i(p, 4) + " Limits: " + tio::fmt_f(lim[0], 10, 4) +
         tio::fmt_f(lim[1], 10, 4) + " Step for SA & BoundaryCond: " + tio::fmt_f(step, 10, 4) + tio::fmt_i(bound, 5));
  }
  if (!Convert_Cell_Limits()) return;
  // One line per limit line, phase and pattern whose cell slots carry its number.
  const int npatt = detail::pattern_count();
  const int nph = detail::phase_count();
  for (int n = 1; n <= npatt; ++n)
    for (int k = 1; k <= nph; ++k) {
      // The callback stores without a check, so the walk must hand out at most six items for a
      // phase and pattern.
      std::array<int, 6> cell_numbers{};
      std::size_t cells = 0;
      codes::For_Each_Cell_Item(k, n, [&](const codes::Refinable_Item& item) {
        cell_numbers[cells++] = item.Stored_Number();
      });
      for (std::size_t i = 0; i < lines; ++i) {
        const int p = a.ILI(i);
        // A plain membership test: if two cell slots of a phase share number 7, a limit line for 7
        // is written once here, and again for another phase or pattern that uses it.
        if (std::find(cell_numbers.begin(), cell_numbers.begin() + static_cast<std::ptrdiff_t>(cells), p) ==
            cell_numbers.begin() + static_cast<std::ptrdiff_t>(cells))
          continue;
        // Read anew after Convert_Cell_Limits; the values fetched in the first loop are not
        // reused.
        const auto lim = limits_of(p);
        line("  -> Modified internal limit for cell parameter no.: " + tio::fmt_i(p, 4) +
             " Limits: " + tio::fmt_f(lim[0], 12, 5) + tio::fmt_f(lim[1], 12, 5));
      }
    }
}

void Write_Global_Search_Parameters() {
  const job::Run_Control& c = job::Job().Control;
  // The sign of Cry plays no part here: 2 and -2 give the random search text, 3 and -3 the
  // annealing text, and other values write nothing.
  const int search = std::abs(c.Cry);
  if (search == 2) {
    line("");
    line("  => A number of " + tio::fmt_i(c.Nconfg, 7) + " random configurations will be tested on " +
         tio::fmt_i(c.Num_Ref, 4) + " observations");
    line("     The best " + tio::fmt_i(c.Nsolu, 3) + " solutions will be printed");
    if (c.Nscalef != 0) line("     The scale factor will be calculated automatically");
    return;
  }
  if (search != 3) return;
  line("");
  line("  => SIMULATED ANNELING PARAMETERS    ");
  line("");
  line("  => The Initial temperature for SA is    :" + tio::fmt_f(c.T_ini, 9, 5));
  line("  => The annealing parameter        is    :" + tio::fmt_f(c.Anneal, 9, 3));
  line("  => The minimun accepted conf.(%)  is    :" + tio::fmt_f(c.Accept, 9, 5));
  line("  => The maximum number of temperatures is:" + tio::fmt_i(c.NumTemps, 9));
  line(c.InitConf == 0 ? "  => The initial configuration is selected at random"
                       : "  => The initial configuration is read from VMF file");
  line("  => A number of " + tio::fmt_i(c.Nconfg, 7) + " cycles/temperature will be performed on " +
       tio::fmt_i(c.Num_Ref, 4) + " observations");
  line("  => A number of " + tio::fmt_i(c.NumThCyc, 7) +
       " thermalization cycles will be performed before taking averages");
  line("     The best " + tio::fmt_i(c.Nsolu, 3) + " solutions will be printed");
  if (c.ISwap != 0) line("  => Swaping of coordinates are allowed in this SAn run");
  if (c.Var_RealImag > 0) {
    std::string text = " => Coefficients allowed to switch Real/Imaginary:";
    // The count is capped by the list's size, so a larger Var_RealImag prints just the numbers
    // that are stored.
    const int n = std::min(c.Var_RealImag, static_cast<int>(c.RealImag_Switch.size()));
    for (int i = 0; i < n; ++i) text += tio::fmt_i(c.RealImag_Switch[static_cast<std::size_t>(i)], 4);
    line(text);
  }
  line(c.Nscalef != 0 ? "     The scale factor will be calculated automatically"
                      : "     The scale factor is fixed (or in the parameter set)");
  line(c.NAlgor == 0 ? "     The Corana Algorithm is selected (variable steps)"
                     : "     The steps in parameter space are fixed by user");
}

void Write_Parameter_Name_List() {
  job::Job_Data& j = job::Job();
  const int npar = j.Control.Refined_Parameter_Count;
  if (npar <= 0) return;
  Build_Parameter_Names(npar);
  auto& a = j.Arrays;
  const int named = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(npar), a.NAMPAR.size()));
  if (j.Control.Cry != 0) {
    for (int i = 0; i < named; ++i) {
      auto& entry = a.NAMPAR(static_cast<std::size_t>(i));
      // Shortened in NAMPAR itself, so later readers of the array get the short form until the
      // names are built again.
      entry = Short_Global_Search_Name(entry);
    }
  }
  const std::string rule(62, '-');
  line("");
  line("     " + rule);
  line("      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:");
  line("     " + rule);
  line("");
  // The cell values of refined cell constants, from each pattern's cell;
  // hexagonal and trigonal phases only refresh a and c.
  auto& valx = a.VALX;
  const int npatt = detail::pattern_count();
  const int nph = detail::phase_count();
  for (int n = 1; n <= npatt; ++n)
    for (int k = 1; k <= nph; ++k) {
      const int laue = job::Phase(k).Laue;
      const bool hexagonal = laue >= 8 && laue <= 12;
      const auto& cell = job::Microstructure(k).Phase_Cell_Table[static_cast<std::size_t>(n - 1)];
      // Where several cell items share one number, the last one visited sets VALX, while
      // Build_Parameter_Names keeps the first one for the name.
      codes::For_Each_Cell_Item(k, n, [&](const codes::Refinable_Item& item) {
        const int s = item.Address.Slot;
        if (hexagonal && s != job::phase_slot::kCellA && s != job::phase_slot::kCellC) return;
        const int p = item.Stored_Number();
        if (p <= 0 || static_cast<std::size_t>(p) >= valx.size()) return;
        // The offset from kCellFirst picks the cell constant: slot kCellFirst + 2 reads entry 2 of
        // the pattern's cell.
        valx(static_cast<std::size_t>(p)) = cell[static_cast<std::size_t>(s - job::phase_slot::kCellFirst)];
      });
    }
  // Runs to npar, not to named: a number beyond NAMPAR is listed with a blank name, and one beyond
  // VALX with the value 0.
  for (int i = 1; i <= npar; ++i) {
    const std::string_view name = i <= named ? a.NAMPAR(static_cast<std::size_t>(i - 1)).view() : std::string_view{};
    const float value = static_cast<std::size_t>(i) < valx.size() ? valx(static_cast<std::size_t>(i)) : 0.0f;
    line("      ->  Parameter number " + tio::fmt_i(i, 4) +
         "   -> Symbolic Name: " + tio::adjustr(tio::padded(name, kNameLength)) + tio::fmt_e(value, 18, 8));
  }
}

void Write_Limits_Search_And_Names() {
  Write_Parameter_Limits();
  Write_Global_Search_Parameters();
  Write_Parameter_Name_List();
}

}  // namespace refine::names
