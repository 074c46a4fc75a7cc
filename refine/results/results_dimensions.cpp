// The dimensions report that closes the run listing: the run's dynamic
// dimensions, the memory total of its arrays and the fixed dimensions of the
// program, each a label, an I8 value and its description.
#include <string>

#include "refine/results/results_final.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

// Prints two ruled sections to the given unit, first the sizes this run allocated and then a table
// of built-in limits. The first section reads its numbers from the job record, so it reflects the
// run only once those sizes and the memory total have been set. The second comes from literals
// held in the function. Both send their entries through one row helper, which keeps the columns
// aligned.
void Write_Dimensions_Report(int unit) {
  const auto& jb = job::Job();
  // Each rule begins with a blank, like the text lines, so the longer one is 67 characters in
  // total.
  const std::string d66 = " " + std::string(66, '-'), d58 = " " + std::string(58, '-');
  line(unit, "");
  line(unit, d66);
  put(unit, "(A,I2)", {" => Number of bytes for floating point variables:", 4});
  line(unit, " => Dimensions of dynamic allocated arrays in this run of Zenthrop:");
  line(unit, d66);
  line(unit, "");
  // Nine digits hold totals up to 999999999 bytes.
  put(unit, "(A,I9,A)", {" => Total approximate array memory (dynamic + static): ", jb.Allocated_Memory, " bytes"});
  line(unit, "");
  // Taking long long lets the job's sizes and the int table values share one format. The value
  // fills eight columns, so 16 prints as six blanks and two digits after its label.
  const auto row = [unit](std::string_view label, long long v, std::string_view text) {
    put(unit, "(A,I8,A)", {label, v, text});
  };
  // Labels are padded to 14 characters here and in the table below; a new one needs the same
  // length to keep the numbers in line.
  row("    MaxPOINT= ", jb.Sizes.MaxPOINT, " Max.num. of points(+int. Inten.)/diffraction pattern       ");
  row("    MaxREFLT= ", jb.Sizes.MaxREFLX, " Max.num. of reflections/diffraction pattern               ");
  row("    MaxPARAM= ", jb.Sizes.MaxPARAM, " Max.num. of refinable parameters                          ");
  row("    MaxOVERL= ", jb.Sizes.MaxOVERL, " Max.num. of overlapping reflections                       ");
  line(unit, "");
  line(unit, d58);
  put(unit, "(A,I2)", {" => Number of bytes for floating point arrays:", 4});
  line(unit, " => Dimensions of fixed arrays in this release of Zenthrop:");
  line(unit, d58);
  line(unit, "");
  struct Fixed {
    const char* label;
    int value;
    const char* text;
  };
  // These numbers are written out and not read from the program's constants, so changing a limit
  // elsewhere leaves this listing as it is until its entry is edited too.
  static constexpr Fixed kFixed[] = {
      {"    NPATT   = ", 80, " Max.num. of powder diffraction patterns                    "},
      {"    NATS    = ", 830, " Max.num. of atoms (all kind) in asymmetric unit            "},
      {"    MPAR    = ", 1800, " Max.num. of non atomic parameters/phase                    "},
      {"    IEXCL   = ", 30, " Max.num. of excluded regions                               "},
      {"    IBACP   = ", 277, " Max.num. of background points for interpolation            "},
      {"    NPHT    = ", 16, " Max.num. of phases                                         "},
      {"    NMAGM   = ", 8, " Max.num. of rotation-matrices sets for magnetic structure  "},
      {"    NBASIS  = ", 12, " Max.num. of basis functions associated to a single atom    "},
      {"    NIREPS  = ", 9, " Max.num. of irreducible representations to be combined     "},
      {"    N_EQ    = ", 384, " Max.num. of user-supplied symmetry operators/propagation vectors"},
      {"    NGL     = ", 300, " Max.num. of global parameters/diffraction pattern          "},
      {"    N_LINC  = ", 30, " Max.num. of global linear restraints                        "},
      {"    NAT_P   = ", 64, " Max.num. of atomic parameters per atom                     "},
      {"    NCONST  = ", 500, " Max.num. of slack constraints per phase                    "},
      {"    N_SPE   = ", 16, " Max.num. of different chemical species                     "},
      {"    N_FORM  = ", 60, " Max.num. of scattering factor values in a table            "},
      {"    NPR     = ", 150, " Max.num. of points defining a numerical profile            "},
      {"    INPR    = ", 25, " Max.num. of different numerical peak shapes                "},
      {"    NPRC    = ", 150, " Max.num. of terms in the table for correcting intensities  "},
      {"    NSOL    = ", 10, " Max.num. of solutions to be stored in Montecarlo searchs   "},
  };
  // Rows appear in table order, so the position of an entry decides its place in the listing.
  for (const auto& f : kFixed) row(f.label, f.value, f.text);
}

}  // namespace refine::results
