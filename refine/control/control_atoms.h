// The control file's atom blocks and the small readers that go with them: the
// atoms of a phase of every kind (nuclear, magnetic, rigid groups), their
// form-factor, model and anisotropic sub-blocks, the symmetry-mode lines and
// the multiple-cell transformation; the special-reflection lines; the
// profile-intensity file (".spr"); the label tests and small routines of the
// control-file module. Lines come through FindFMT and the job's reader state
// (unit 1, the 512-character buffers); failures leave FindFMT_Error_Code
// non-zero (100 for the readers' own errors) with the report and its line
// number in FindFMT_Messages; warnings go through the front end's message writer.
#ifndef REFINE_CONTROL_CONTROL_ATOMS_H
#define REFINE_CONTROL_CONTROL_ATOMS_H

#include <string>
#include <string_view>

#include "refine/job/job_data.h"

namespace refine::control {

// Reads the atom block of phase n (1..16): nat atom entries laid out by the
// phase's Jbt, placed after the atoms of phases 1..n-1 in Atom_Data, then the
// symmetry-mode lines (|Jbt| = 6), the multiple-cell transformation
// (|Jdi| = 2) and the connectivity remarks. Stops at the first line that
// does not read; what was read before stays.
void Read_Atom_Block(int n, int nat);

// Reads the Nsp_Ref(n, p) special-reflection lines of phase n in pattern p
// into Special_Reflection_Indices and the phase's parameter slots behind
// SpRef_Base (the table is created at the first call and enlarged when a
// later call needs more room).
void Read_Special_Reflections(int n, int p);

// Reads the profile-intensity file of pattern p (Spr_File_Name, ".spr"
// appended when its file name has no dot, whatever its folders' names hold)
// into the job's profile-intensity table.
void Read_Profile_Intensity_File(int p);

// True when no character up to the last non-blank one is a digit 1 to 9.
bool Label_Without_Digits(std::string_view text);
// True when the number that follows the first one or two letters is 1.
bool Label_Number_Is_One(std::string_view text);
// Calls f on each field of a rigid-group atom (DEG of 1 or more) that holds
// an angle: THETA, PHI and CHI of a group's first atom (its label numbered
// 1) and, by the atom's kind, its bond and torsion angles (kinds 0 and 3) or
// its bond angle (kind 2). The file gives them in degrees, the run's set-up
// turns them into radians and the writer back.
template <class F>
void For_Rigid_Group_Angles(job::Atom_Record& a, F&& f) {
  if (a.Vek < 1) return;
  if (Label_Number_Is_One(a.Label.view())) {
    f(a.P[job::atom_index::kRy]);
    f(a.P[job::atom_index::kRz]);
    f(a.P[job::atom_index::kBeta33]);
  }
  if (a.Mag == 0 || a.Mag == 3) {
    f(a.P[job::atom_index::kIy]);
    f(a.P[job::atom_index::kIz]);
  } else if (a.Mag == 2) {
    f(a.P[job::atom_index::kIy]);
  }
}
// "(a,iW)" with W the number of decimal digits of n (9 for n <= 0 and for
// n >= 100,000,000), blank-padded to format.size(); returns W.
int Integer_Width_Format(int n, std::string& format);
// Puts the cell limits of every phase back into VLIM1/VLIM2 of the limited
// cell parameters of the patterns in use.
void Restore_Cell_Limits();

}  // namespace refine::control

#endif
