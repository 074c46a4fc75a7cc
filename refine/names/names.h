// Symbolic names of refinable parameters: the five builders (atom,
// propagation-vector, magnetic-domain, pattern and phase/profile names), the
// walk that names the refined parameters into NAMPAR, the full list of slot
// names, the parser that turns a name back into its item, and the three
// listings that follow the last codeword translation (parameter limits with
// the cell limits turned into reciprocal-metric limits, the global-search
// settings, the symbolic names with their starting values). Builders and the
// parser keep no state; the full list is module data, freed by Reset_Names.
// No error state: a name that does not fit its buffer ends in " ..?".
#ifndef REFINE_NAMES_NAMES_H
#define REFINE_NAMES_NAMES_H

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "refine/codes/codes_walk.h"

namespace refine::names {

using tavelox::textio::FixedText;

inline constexpr std::size_t kNameLength = 20;      // an entry of NAMPAR
inline constexpr std::size_t kFullNameLength = 30;  // an entry of All_Parameter_Names
inline constexpr int kListingUnit = 7;              // the run listing (.out)

// The marker a builder appends when the composed name does not fit.
inline constexpr std::string_view kOverflowMarker = " ..?";

// ---------------------------------------------------------------------------
// Builders. name.size() is the caller's buffer length; the builder first sets
// the whole buffer to blanks and never changes its size. Numbers are written
// with as many digits as they need. Index arguments outside the job's tables
// index nothing: the number is still written, the items it would have read
// (label, Jbt, Uni ...) count as blank or 0.
// ---------------------------------------------------------------------------

// atom: global index in Atom_Data (1..830); slot 1..64 (above: the form-factor
// numbering goes on); phase: the atom's phase.
void Atom_Parameter_Names(int atom, int slot, int phase, std::string& name);
// component 1..3 for x, y, z.
void Propagation_Vector_Parameter_Names(int phase, int vector, int component, std::string& name);
// item 1 the domain population, 2 the chirality-domain population.
void Magnetic_Domain_Parameter_Names(int phase, int item, int domain, std::string& name);
// slot 1..1800 of Phase_Parameters of the phase in the pattern.
void Phase_Parameter_Names(int phase, int slot, int pattern, std::string& name);
// slot 1..300 of the pattern's global parameters. A Laue pattern (Uni 10):
// detector efficiency in slots 1..12 (Laue_DEff_n), incident spectrum from
// slot 41 (Laue_flux_n, n = slot - 40); slots 13..40 hold nothing and get a
// blank name.
void Pattern_Parameter_Names(int slot, int pattern, std::string& name);
// slot 1..40 of a Laue pattern's absorption block: Laue_Abs_n_patN.
void Laue_Absorption_Parameter_Names(int slot, int pattern, std::string& name);
// The name of the item at an address of the one walk (codes_walk.h), by the
// builder of its kind above.
void Build_Item_Name(const codes::Item_Address& address, std::string& name);

// ---------------------------------------------------------------------------
// Naming the job's parameters.
// ---------------------------------------------------------------------------

// Names entries 1..npar of NAMPAR (at most its size) that some refinable item
// carries, walking phases (atoms, vectors, domains) and then patterns (phase
// slots, global slots); the first item met names a shared number. The
// numbers are those of the codewords, trunc(|codeword| / 10). Entries no item
// carries are left as they were.
void Build_Parameter_Names(int npar);

// The first item of the same walk whose parameter number passes npar (the
// job's number of refined parameters): its name, number and codeword. False
// when every number is within 1..npar (or 0).
struct Number_Above {
  std::string Name;
  int Number = 0;
  float Code = 0.0f;
};
bool First_Number_Above(int npar, Number_Above& found);

// The checks of a job's codewords, each failing through the run's error
// channel (FindFMT_Error_Code 100 and message lines naming the parameter and
// its code). Translate_Codewords_Named: Codewords_To_Parameters, and when it
// fails on a number above MaxPARAM a further line naming the parameter that
// carries it. Check_Codes_Within_Count, after the last translation: with
// automatic numbering off and a positive number of refined parameters, no
// code names a parameter above that number (it would silently not be
// refined).
bool Translate_Codewords_Named();
bool Check_Codes_Within_Count();
// Replaces the module's list of every slot name of the job (30 characters
// each) and returns its length in count; 0 and no list when it cannot be
// allocated.
void Build_All_Parameter_Names(int& count);
const std::vector<FixedText<kFullNameLength>>& All_Parameter_Names() noexcept;

// The module as at program start: no full list.
void Reset_Names() noexcept;

// ---------------------------------------------------------------------------
// Parsing a name.
// ---------------------------------------------------------------------------

enum Parameter_Kind : int {
  kNotRecognised = 0,
  kPatternParameter = 1,
  kAtomParameter = 2,
  kPhaseParameter = 3,
  kPropagationVector = 4,
};

// The answer of the parser; the fields a kind does not use are 0.
struct Parameter_Name_Record {
  int Kind = 0;     // Parameter_Kind
  int Slot = 0;     // kinds 1..3: the slot; kind 4: the component 1..3
  int Atom = 0;     // kind 2: the global atom index
  int Vector = 0;   // kind 4: the propagation vector
  int Phase = 0;    // kinds 2..4
  int Pattern = 0;  // kinds 1 and 3
  friend bool operator==(const Parameter_Name_Record&, const Parameter_Name_Record&) = default;
};

// status 0: identified; 1: not recognised; any other value: the error code
// of a number of the name that could not be read. The record is cleared
// whenever the status is not 0. Numbers outside the job's ranges (phases
// 1..Nph, patterns 1..NPATT, the phase's atoms and vectors, the slots of the
// item) are not recognised. Only the first 30 characters after the leading
// blanks are read.
void Parse_Parameter_Name(std::string_view name, Parameter_Name_Record& record, int& status);

// ---------------------------------------------------------------------------
// Parameter limits, global-search settings and the name listing.
// ---------------------------------------------------------------------------

// Turns the limits of refined cell constants (slots 6..11: a, b, c, alpha,
// beta, gamma) into limits of the reciprocal-metric components the
// refinement varies (G*11, G*22, G*33, 2G*23, 2G*13, 2G*12): each new pair is
// the range of the component over the whole direct-cell box. A number shared
// by several slots, phases or patterns is converted once. Fills the cell box
// table (Cell_Limits of each phase); returns true when some limit entry names
// a cell slot in a pattern that takes part in the refinement.
bool Convert_Cell_Limits();

// The three sections of the run listing (unit 7), each on its own, and all
// three in their order.
void Write_Parameter_Limits();
void Write_Global_Search_Parameters();
void Write_Parameter_Name_List();
void Write_Limits_Search_And_Names();

// The cut of a name in the listing of a global search: the name ends before
// its last "_ph1" that no digit follows, and its first 8 characters are
// right-justified within them. Names without such a "_ph1" stay as they are.
FixedText<kNameLength> Short_Global_Search_Name(const FixedText<kNameLength>& name);

}  // namespace refine::names

#endif
