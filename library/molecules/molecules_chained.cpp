// Chained conversions through Cartesian coordinates: two single steps on a
// work copy, each tested before the next; a failed step leaves the molecule
// as it was and a given result record empty. The members with step messages
// test the error flag itself, so a flag set before the call reads as a failed
// first step (unless that step is Fractional_to_Cartesian of a free molecule,
// which clears it).
#include "molecules/molecules_internal.h"

namespace tavelox::molecules {

namespace {

using detail::fail;

// The texts and the starting letter of one chained conversion. step1 and step2 are independent
// switches: each one, when not nullptr, also makes run_chain test the error flag after that step.
struct Chain {
  // Compared exactly with the letter of the input's Coordinates_Type, so 's' does not pass for
  // 'S'.
  char letter;
  const char* wrong_type;
  const char* no_atoms;
  // Goes into the message for atom arrays that do not hold N_Atoms entries.
  const char* routine;
  const char* step1;  // nullptr: the step's own message stands
  const char* step2;
  // Passed on by chain_into only; chain_in_place never reads it.
  const char* not_dimensioned;
};

// Runs s1 from in to a Cartesian intermediate and s2 from there to w. Both steps return false on
// failure, and w is a finished result only when this returns true.
template <typename Step1, typename Step2>
bool run_chain(const Chain& ch, const Molecule_Type& in, Molecule_Type& w, Step1&& s1, Step2&& s2) {
  // The first step makes the same checks itself. Making them here first words a wrong letter or an
  // empty molecule with the chain's own text, not as a failed step.
  if (!detail::frame_checks(in, ch.letter, ch.wrong_type, ch.no_atoms, ch.routine)) return false;
  Molecule_Type c;
  const bool ok1 = s1(in, c);
  // With a step text, a step that returned true still counts as failed while the flag is up;
  // without one, only the return value decides.
  if (ch.step1 ? (!ok1 || Molecules_Error) : !ok1) {
    if (ch.step1) fail(ch.step1);
    return false;
  }
  // The second step demands the letter 'C' of its input, so any first step used here must set it
  // on c.
  const bool ok2 = s2(c, w);
  // In a chain with both texts the flag was down after the first step, so a flag found here was
  // raised by the second.
  if (ch.step2 ? (!ok2 || Molecules_Error) : !ok2) {
    if (ch.step2) fail(ch.step2);
    return false;
  }
  return true;
}

// The steps are taken by value so that plain functions and the cell-holding lambdas both fit.
template <typename Step1, typename Step2>
void chain_in_place(const Chain& ch, Molecule_Type& mol, Step1 s1, Step2 s2) {
  detail::convert_in_place(mol, [&](const Molecule_Type& in, Molecule_Type& w) { return run_chain(ch, in, w, s1, s2); });
}

template <typename Step1, typename Step2>
void chain_into(const Chain& ch, const Molecule_Type& mol, Molecule_Type& out, Step1 s1, Step2 s2) {
  detail::convert_into(mol, out, ch.not_dimensioned,
                       [&](const Molecule_Type& in, Molecule_Type& w) { return run_chain(ch, in, w, s1, s2); });
}

// Zmatrix_to_Fractional has no step messages of its own: a failed step keeps
// the step's message (a molecule without crystal information is refused by
// the second step), and a flag set before the call does not stop it.
constexpr Chain kZmatrixToFractional{'Z',
                                     "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
                                     "Error in Zmatrix_to_Fractional: No atoms found",
                                     "Zmatrix_to_Fractional",
                                     nullptr,
                                     nullptr,
                                     "Error in Zmatrix_to_Fractional: The optional variable was not dimensioned!"};
constexpr Chain kSphericalToFractional{
    'S',
    "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
    "Error in Spherical_to_Fractional: No atoms are defined",
    "Spherical_to_Fractional",
    "Error in Spherical_to_Fractional: Intermediate procedure fail (I)!",
    "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!",
    "Error in Spherical_to_Fractional: The optional variable was not dimensioned!"};
constexpr Chain kZmatrixToSpherical{'Z',
                                    "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
                                    "Error in Zmatrix_to_Spherical: No atoms are defined",
                                    "Zmatrix_to_Spherical",
                                    "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!",
                                    "Error in Zmatrix_to_Spherical: Intermediate procedure fail (II)!",
                                    "Error in Zmatrix_to_Spherical: The optional variable was not dimensioned!"};
constexpr Chain kFractionalToSpherical{
    'F',
    "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
    "Error in Fractional_to_Spherical: No atoms are defined",
    "Fractional_to_Spherical",
    "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!",
    "Error in Fractional_to_Spherical: Intermediate procedure fail (II)!",
    "Error in Fractional_to_Spherical: The optional variable was not dimensioned!"};
constexpr Chain kFractionalToZmatrix{'F',
                                     "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
                                     "Error in Fractional_to_Zmatrix: No atoms are defined",
                                     "Fractional_to_Zmatrix",
                                     "Error in Fractional_to_Zmatrix: Intermediate procedure fail (I)!",
                                     "Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!",
                                     "Error in Fractional_to_Zmatrix: The optional variable was not dimensioned!"};

// The lambda keeps a reference to the cell, not a copy, so it must not outlive the caller's cell.
// The public functions below use it within their own call.
auto to_fractional(const cell::Cell_Type& cell) {
  return [&cell](const Molecule_Type& in, Molecule_Type& w) { return detail::cartesian_to_fractional(in, cell, w); };
}
auto from_fractional(const cell::Cell_Type& cell) {
  return [&cell](const Molecule_Type& in, Molecule_Type& w) { return detail::fractional_to_cartesian(in, cell, w); };
}
// Without limits the connectivity search falls back on 0.6 and 3.0 angstrom. Passing the cell lets
// the centre of a molecule in a crystal move to its atom 1.
auto to_zmatrix(const cell::Cell_Type& cell) {
  return [&cell](const Molecule_Type& in, Molecule_Type& w) {
    return detail::cartesian_to_zmatrix(in, w, &cell, std::nullopt, std::nullopt);
  };
}

}  // namespace

// The first step puts atom 1 at the origin, so it lands exactly on XCentre: with XCentre (0.25,
// 0.5, 0) atom 1 becomes (0.25, 0.5, 0) whatever the orientation.
void Zmatrix_to_Fractional(Molecule_Type& Molecule, const cell::Cell_Type& Cell) {
  chain_in_place(kZmatrixToFractional, Molecule, detail::zmatrix_to_cartesian, to_fractional(Cell));
}
void Zmatrix_to_Fractional(const Molecule_Type& Molecule, const cell::Cell_Type& Cell, Molecule_Type& Newmolecule) {
  chain_into(kZmatrixToFractional, Molecule, Newmolecule, detail::zmatrix_to_cartesian, to_fractional(Cell));
}

// Distances count from XCentre, so an atom with distance 0 lands on it. A molecule that is not in
// a crystal passes the first step and is refused by the second, which gives the (II) text.
void Spherical_to_Fractional(Molecule_Type& Molecule, const cell::Cell_Type& Cell) {
  chain_in_place(kSphericalToFractional, Molecule, detail::spherical_to_cartesian, to_fractional(Cell));
}
void Spherical_to_Fractional(const Molecule_Type& Molecule, const cell::Cell_Type& Cell,
                             Molecule_Type& Newmolecule) {
  chain_into(kSphericalToFractional, Molecule, Newmolecule, detail::spherical_to_cartesian, to_fractional(Cell));
}

// Needs neither a cell nor crystal information. Atom 2 lies on +x after the first step, so a bond
// length of 1.5 gives it distance 1.5, Theta 90 and Phi 0.
void Zmatrix_to_Spherical(Molecule_Type& Molecule) {
  chain_in_place(kZmatrixToSpherical, Molecule, detail::zmatrix_to_cartesian, detail::cartesian_to_spherical);
}
void Zmatrix_to_Spherical(const Molecule_Type& Molecule, Molecule_Type& Newmolecule) {
  chain_into(kZmatrixToSpherical, Molecule, Newmolecule, detail::zmatrix_to_cartesian, detail::cartesian_to_spherical);
}

// The origin of the spherical triples depends on the molecule: in a crystal distances count from
// XCentre, while a free molecule is first brought to its standard frame and they count from atom
// 1.
void Fractional_to_Spherical(Molecule_Type& Molecule, const cell::Cell_Type& Cell) {
  chain_in_place(kFractionalToSpherical, Molecule, from_fractional(Cell), detail::cartesian_to_spherical);
}
void Fractional_to_Spherical(const Molecule_Type& Molecule, const cell::Cell_Type& Cell,
                             Molecule_Type& Newmolecule) {
  chain_into(kFractionalToSpherical, Molecule, Newmolecule, from_fractional(Cell), detail::cartesian_to_spherical);
}

// The second step needs three atoms, so a two-atom molecule in a crystal gets through the first
// and fails with the (II) text. When Connectivity_Set is false the result may list the atoms in
// another order, so atom numbers held by the caller may no longer fit.
void Fractional_to_Zmatrix(Molecule_Type& Molecule, const cell::Cell_Type& Cell) {
  chain_in_place(kFractionalToZmatrix, Molecule, from_fractional(Cell), to_zmatrix(Cell));
}
void Fractional_to_Zmatrix(const Molecule_Type& Molecule, const cell::Cell_Type& Cell, Molecule_Type& Newmolecule) {
  chain_into(kFractionalToZmatrix, Molecule, Newmolecule, from_fractional(Cell), to_zmatrix(Cell));
}

}  // namespace tavelox::molecules
