// Scattering data of the atom types from data.sfc: fixed columns of eleven
// characters with six implied decimals (a written point wins), the neutron
// length in columns 104-114 and Z in 115-117; ATOMS lists the legal types.
#include <cmath>
#include <fstream>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "laminex/input/laminex_input.h"
#include "laminex/input/laminex_sections_internal.h"

namespace laminex {

namespace {

// Fortran Fw.d input with d implied decimals and blanks ignored.
std::optional<double> fixed_field(std::string_view line, std::size_t col, std::size_t width, int implied) {
  // Columns count from 0 here, so col 103 is column 104 of the file. Columns past the end of a
  // short line are skipped like blanks, and a field with nothing in it reads as 0.0, not as an
  // error; nullopt is kept for text that does not parse.
  std::string f;
  for (std::size_t i = col; i < col + width && i < line.size(); ++i)
    if (line[i] != ' ') f.push_back(line[i]);
  if (f.empty()) return 0.0;
  if (f.find('.') != std::string::npos) return tavelox::textio::parse_double(f);
  std::string mant = f, expo;
  // Without a point the digits are scaled first and the exponent applied after: with implied = 6,
  // "2310000" gives 2.31 and "2310000E1" gives 23.1.
  if (const auto e = f.find_first_of("EeDd"); e != std::string::npos) {
    mant = f.substr(0, e);
    expo = f.substr(e + 1);
  }
  const auto m = tavelox::textio::parse_int64(mant);
  if (!m) return std::nullopt;
  double v = static_cast<double>(*m) / std::pow(10.0, implied);
  if (!expo.empty()) {
    const auto x = tavelox::textio::parse_int(expo);
    if (!x) return std::nullopt;
    v *= std::pow(10.0, *x);
  }
  return v;
}

std::string name4(std::string_view s) {
  // Short names are padded and long ones cut to four characters, then put in upper case, so that
  // "Fe" from a layer and "FE  " from the data file compare equal.
  std::string n(s.substr(0, std::min<std::size_t>(4, s.size())));
  n.resize(4, ' ');
  return detail::upper(n);
}

}  // namespace

void ATOMS() {
  const Stacking_Data& d = Laminex_State().data;
  std::ifstream in(d.sfc_file_name);
  if (!in) return;
  Laminex_Console(" Legal atom types are: ");
  std::string line;
  bool table = false;
  std::string buf;
  int k = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines before the hydrogen entry are taken as heading; once it is met, every later line
    // counts as an atom type.
    if (!table && line.starts_with("H   ")) table = true;
    if (!table) continue;
    std::string nm = line.substr(0, std::min<std::size_t>(4, line.size()));
    nm.resize(4, ' ');
    buf += "'" + nm + "' ";
    if (++k == 10) {
      Laminex_Console("  " + buf);
      buf.clear();
      k = 0;
    }
  }
  // Prints the last row when it holds fewer than ten names.
  if (k > 0) Laminex_Console("  " + buf);
}

// Works in two passes: the distinct types are first gathered from the layers, then the file is
// scanned for their rows. On a false return the state may already be partly overwritten.
bool Read_Scattering_Factors() {
  Stacking_Data& d = Laminex_State().data;
  const std::string fname = d.sfc_file_name.substr(0, static_cast<std::size_t>(Text_Length(d.sfc_file_name)));
  Laminex_Console(" => Reading scattering factor datafile'" + fname + "'. . .");
  std::array<bool, kMaxAtomTypes> found{};
  d.atom_types.fill("    ");
  d.n_atom_types = 0;
  for (int i = 1; i <= d.unique_layer_count && i <= kMaxUniqueLayers; ++i)
    for (int j = 1; j <= d.layer_atom_count[static_cast<std::size_t>(i - 1)]; ++j) {
      const std::string nm = name4(d.atom_name[Stacking_Data::at(i, j)]);
      // Type numbers stored per atom count from 1, so 0 can mean "not listed yet"; the coefficient
      // arrays are indexed from 0, one lower.
      int t = 0;
      for (int k = 0; k < d.n_atom_types; ++k)
        if (d.atom_types[static_cast<std::size_t>(k)] == nm) t = k + 1;
      if (t == 0) {
        if (d.n_atom_types >= kMaxAtomTypes) {
          Laminex_Console("  => There are too many types of atoms in layer " + tavelox::textio::fmt_i(i, 2));
          Laminex_Console(" => Atoms recorded so far are:");
          for (int k = 0; k < kMaxAtomTypes; ++k)
            Laminex_Console("        Atom type " + tavelox::textio::fmt_i(k + 1, 2) + "   " +
                            d.atom_types[static_cast<std::size_t>(k)]);
          Laminex_Console("  => Maximum number of types allowed is " + tavelox::textio::fmt_i(kMaxAtomTypes, 2));
          return false;
        }
        d.atom_types[static_cast<std::size_t>(d.n_atom_types)] = nm;
        t = ++d.n_atom_types;
      }
      d.atom_type_index[Stacking_Data::at(i, j)] = t;
    }
  std::ifstream in(d.sfc_file_name);
  if (!in) {
    Laminex_Console(" => Scattering factor file '" + fname + "' DEFECTIVE.");
    return false;
  }
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 120) line.resize(120);
    // Stops reading once every type has its row; with no types at all this holds on the first
    // line.
    bool all = true;
    for (int k = 0; k < d.n_atom_types; ++k) all = all && found[static_cast<std::size_t>(k)];
    if (all) break;
    const std::string nm = name4(line);
    int t = -1;
    for (int k = 0; k < d.n_atom_types; ++k)
      if (d.atom_types[static_cast<std::size_t>(k)] == nm) t = k;
    // Only the first row for a type is used; later duplicates and unrelated lines are passed over.
    if (t < 0 || found[static_cast<std::size_t>(t)]) continue;
    found[static_cast<std::size_t>(t)] = true;
    const std::size_t ti = static_cast<std::size_t>(t);
    auto bad = [&]() {
      Laminex_Console(" => ERROR reading scattering factor data.");
      Laminex_Console(" => " + fname + ", line " + std::to_string(line_no));
      return false;
    };
    if (d.radiation_kind != 1) {
      // Nine fields start at offsets 4, 15, up to 92 and end at 102, just before the neutron
      // length at 103.
      for (std::size_t c = 0; c < 9; ++c) {
        const auto v = fixed_field(line, 4 + 11 * c, 11, 6);
        if (!v) return bad();
        d.xray_coef[ti][c] = *v;
      }
    }
    // Parsed for every radiation kind, so an unreadable neutron field fails the read even when the
    // value is not kept.
    const auto nl = fixed_field(line, 103, 11, 6);
    if (!nl) return bad();
    if (d.radiation_kind == 1) d.neutron_length[ti] = *nl;
    if (d.radiation_kind == 2) {
      const auto z = fixed_field(line, 114, 3, 0);
      // Three characters can still hold an exponent, such as "1E9", so the size is checked before
      // the cast to int.
      if (!z || std::fabs(*z) > 999) return bad();
      d.atomic_number[ti] = static_cast<int>(*z);
    }
  }
  bool ok = true;
  // Goes through all types before returning, so that one run reports each missing atom.
  for (int k = 0; k < d.n_atom_types; ++k)
    if (!found[static_cast<std::size_t>(k)]) {
      Laminex_Console("  => ERROR: Data for atom '" + d.atom_types[static_cast<std::size_t>(k)] +
                      "' NOT FOUND IN FILE '" + fname + "'");
      ATOMS();
      ok = false;
    }
  if (ok) Laminex_Console(" => Scattering factor data read in.");
  return ok;
}

}  // namespace laminex
