// The control-file template of a magnetic structure: the instrument values
// (defaults and "inst_vmf.inf"), the global part, a nuclear and a magnetic
// phase built from the same atoms, and the magnetic form-factor code.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif {

namespace {

using tavelox::textio::trim;
using tavelox::textio::trim_left;
using tavelox::textio::trim_right;

// Fixed point in w columns with d decimals; asterisks when it does not fit.
std::string F(int w, int d, double x) {
  // The width in the format is only a minimum, so a value that is too wide comes back longer than
  // w and the checks below settle its fate.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, x);
  std::string s(buf);
  if (static_cast<int>(s.size()) > w) {
    // Drop the leading zero of |x| < 1 as the edit descriptor may.
    const std::size_t z = s.find("0.");
    // Dropping the zero gains one column, hence the test for exactly w + 1: -0.12345 with w 7 and
    // d 5 becomes "-.12345". The look at the character before it keeps the 0 of 10.5, which is a
    // digit of the number.
    if (z != std::string::npos && (z == 0 || s[z - 1] == '-') && static_cast<int>(s.size()) == w + 1)
      s.erase(z, 1);
  }
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return s;
}

// Right-aligned integer in w columns, with asterisks when it does not fit. A minus sign takes a
// column too, so I(1, -1) gives "*" just as I(1, 10) does.
std::string I(int w, long long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", w, n);
  std::string s(buf);
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return s;
}

// Exponent form 0.ddddE+xx in w columns.
std::string E(int w, int d, double x) {
  std::string body;
  // Zero needs its own branch because its logarithm is not finite.
  if (x == 0.0) {
    body = "0." + std::string(static_cast<std::size_t>(d), '0') + "E+00";
  } else {
    const double ax = std::fabs(x);
    // The exponent is chosen so that the mantissa lies in 0.1 to 1: for x = 1 the logarithm is 0,
    // e is 1 and m is 0.1, which with d = 5 prints as 0.10000E+01.
    int e = static_cast<int>(std::floor(std::log10(ax))) + 1;
    double m = ax / std::pow(10.0, e);
    long long digits = std::llround(m * std::pow(10.0, d));
    // Rounding can carry the mantissa up to 1, which needs one digit too many. With d = 5, 9.99999
    // rounds to 100000, so the digits become 10000 and the exponent goes from 1 to 2: 0.10000E+02.
    if (digits >= static_cast<long long>(std::pow(10.0, d))) {
      digits /= 10;
      ++e;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "0.%0*lldE%c%02d", d, digits, e < 0 ? '-' : '+', std::abs(e));
    body = buf;
    if (x < 0) body = "-" + body;
  }
  if (static_cast<int>(body.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

// Cuts or pads with blanks to exactly n characters, which keeps the columns after a text field in
// place.
std::string A(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Reals of a free-format read (blanks or commas between them): true when the
// first `count` values could all be read.
bool read_reals(std::string_view s, float* out, int count) {
  // The copy gives strtod the terminating null that a string_view does not promise. Since commas
  // turn into blanks and runs of blanks are skipped, "1,,2" reads as two values, not as three with
  // an empty one.
  std::string t(s);
  for (char& c : t)
    if (c == ',') c = ' ';
  const char* p = t.c_str();
  for (int k = 0; k < count; ++k) {
    while (*p == ' ') ++p;
    // Values read before a failure are already in out, so after false a caller must restore or
    // discard the whole target. Text after the last wanted value is not looked at.
    if (*p == '\0') return false;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // A number must end at a blank or at the end of the text; "1.5x" is refused instead of being
    // read as 1.5.
    if (end == p || (*end != ' ' && *end != '\0')) return false;
    // strtod also accepts the words "inf" and "nan", which are turned away here.
    if (!std::isfinite(v)) return false;
    out[k] = static_cast<float>(v);
    p = end;
  }
  return true;
}

}  // namespace

// Builds the code from a scattering symbol as prefix, element letters and valence, in capitals and
// blank-padded to six characters. Rare earths get J and a default valence of 3, other elements M
// and a default of 2: "Ho3+" gives JHO3 and "Fe" gives MFE2.
std::string Magnetic_Form_Factor_Code(std::string_view symbol) {
  std::string s = lower(A(symbol, 6));
  static constexpr std::array<std::string_view, 12> rare_earths{"ce", "pr", "nd", "sm", "eu", "gd",
                                                                "tb", "dy", "ho", "er", "tm", "yb"};
  bool rare = false;
  for (const auto re : rare_earths)
    if (s.find(re) != std::string::npos) rare = true;
  std::string code;
  if (rare) {
    std::string rest = s.substr(2, 4);
    int valence = 3;
    const std::size_t plus = rest.find('+');
    if (plus != std::string::npos) {
      // With the sign blanked, the digit is found on either side of it, so "Nd3+" and "Nd+3" both
      // give 3. If what remains is not one whole number, as in "Ce+", the valence stays 3.
      rest[plus] = ' ';
      int v = 0;
      const std::string_view r = trim(rest);
      char* end = nullptr;
      const std::string rs(r);
      const long x = std::strtol(rs.c_str(), &end, 10);
      v = (end != rs.c_str() && *end == '\0') ? static_cast<int>(x) : 3;
      valence = v;
    }
    code = "J" + s.substr(0, 2) + I(1, valence);
  } else {
    int valence = 2;
    const std::size_t plus = s.find('+');
    if (plus != std::string::npos) {
      s[plus] = ' ';
      valence = 3;
      if (plus > 0) {
        // The digit in front of the sign is taken as the valence and then blanked, so that
        // trimming leaves the letters alone: "mn3+" becomes "mn" with valence 3, hence MMN3.
        const char c = s[plus - 1];
        if (c >= '0' && c <= '9') valence = c - '0';
        s[plus - 1] = ' ';
      }
    }
    code = "M" + std::string(trim(s)) + I(1, valence);
  }
  code = A(code, 6);
  for (char& c : code)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return code;
}

// Starts from the default values and replaces those whose keyword is found; a later line with the
// same keyword wins. When the file cannot be opened, status is left as the caller set it; after a
// complete read it is -1, and the 0 set in the loop does not outlast it.
Vmf_Instrument Read_Vmf_Instrument(std::string_view file_name, int& status) {
  Vmf_Instrument v;
  std::ifstream in{std::string(file_name)};
  if (!in) return v;
  // An untouched copy: a keyword line that cannot be read puts its values back to these, even if
  // an earlier line had set them.
  const Vmf_Instrument defaults;
  std::string line;
  while (std::getline(in, line)) {
    status = 0;
    if (line.size() > 180) line.resize(180);
    // read_reals skips blanks only, so tabs and the carriage return of a CR LF line ending must
    // become blanks first.
    for (char& c : line)
      if (c == '\r' || c == '\t') c = ' ';
    const std::string low = lower(trim_left(line));
    // A line without a blank is all keyword; the minimum turns npos into the line's length, so
    // that rest is empty and its reading fails into the defaults.
    const std::size_t p = std::min(low.find(' '), low.size());
    const std::string key = low.substr(0, std::min<std::size_t>(p, 15));
    const std::string_view rest = std::string_view(low).substr(p);
    if (key == "lambda") {
      if (!read_reals(rest, &v.Lambda, 1)) v.Lambda = defaults.Lambda;
    } else if (key == "thrange") {
      // The three values are read aside and taken together, so a line with only two numbers cannot
      // leave a mixed range.
      float t[3];
      if (read_reals(rest, t, 3)) {
        v.Thmin = t[0];
        v.Step = t[1];
        v.Thmax = t[2];
      } else {
        v.Thmin = defaults.Thmin;
        v.Step = defaults.Step;
        v.Thmax = defaults.Thmax;
      }
    } else if (key == "uvwxy") {
      // This reads straight into the array; a partial read is undone by assigning the whole
      // default array.
      if (!read_reals(rest, v.UVWXY.data(), 5)) v.UVWXY = defaults.UVWXY;
    }
  }
  status = -1;  // the end of the file
  return v;
}

// Writes the template to out in one pass, the nuclear phase first and then the magnetic one. The
// status comes from reading the instrument file alone; writing to out does not change it.
void Write_Vmf_Template(int& status, std::string_view name, std::ostream& out, const tavelox::cell::Cell_Type& cell,
                        const Magnetic_Space_Group_Type& g, const tavelox::atoms::MAtom_List_Type& atoms) {
  const Vmf_Instrument ins = Read_Vmf_Instrument("inst_vmf.inf", status);
  const std::string base(trim(name));
  const int natoms = std::min<int>(atoms.Natoms, static_cast<int>(atoms.Atom.size()));
  int nmag = 0;
  // The threshold must stay the same as in the magnetic atom loop below, since this count is
  // printed ahead of the atoms that loop lists.
  for (int k = 0; k < natoms; ++k)
    if (atoms.Atom[static_cast<std::size_t>(k)].Moment >= 0.01f) ++nmag;
  const auto L = [&](const std::string& s) { out << s << '\n'; };

  L("COMM VMF-template automatically generated by Mordanic for: " + base);
  L("! Current global Chi2 (Bragg contrib.) =  9999999.0");
  L("! Files => DAT-file:                ,  VMF-file: ");
  L("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
  // The third to fifth numbers announce what follows: 2 phases, 6 background points and 2 excluded
  // regions. Adding or removing any of those lines means changing the number here.
  L("   3   7   2   6   2   0   1   0   0   0   0   0   0   0   0   0   0   0   1");
  L("!");
  L("!Ipr Ppl Ioc Mat Vmf Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
  L("   3   0   1   0   1   0   0   0   0  -3   0   0   0   0   0   0   0  ");
  L("!");
  L("! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#  1");
  L(F(9, 6, ins.Lambda) + F(9, 6, ins.Lambda) +
    "   0.00000   30.000 15.0000 0.00000  0.0000  180.00   0.0000   0.0000");
  L("!");
  L("!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0");
  L("  1  0.02  1.00  1.00  1.00  1.00" + F(12, 4, ins.Thmin) + F(12, 4, ins.Step) + F(12, 4, ins.Thmax) +
    "    0.000  0.000");
  L("!");
  L("!2Theta/TOF/E(Kev)   Background  for Pattern#   1");
  for (const char* b : {"      2.00             100.00         0.00", "     20.00             100.00         0.00",
                        "     40.00             100.00         0.00", "     80.00             100.00         0.00",
                        "    100.00             100.00         0.00", "    130.00             100.00         0.00"})
    L(b);
  L("! ");
  L("! Excluded regions (LowT  HighT) for Pattern#  1");
  L("         0.00         2.00");
  L("       130.00       180.00");
  L("! ");
  L("!");
  L("       0      !Number of refined parameters");
  L("!");
  L("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt#  1");
  L("   0.00    0.00     0.00    0.00    0.00    0.00  0.00000    0.00   0");

  const std::string dashes = "!" + std::string(79, '-');
  for (int p = 1; p <= 2; ++p) {
    // J is 0 for the nuclear and 1 for the magnetic phase. It selects the headings and the atom
    // layout and is also printed as the Jbt value.
    const int J = p == 1 ? 0 : 1;
    L(dashes);
    L("!  Data for PHASE number: " + I(3, p) + "  ==> Current R_Bragg for Pattern#  1: " + F(8, 2, 0.0));
    L(dashes);
    const std::string phase_name = (J == 0 ? "Nuclear structure of: " : "Magnetic structure of: ") + base;
    L(std::string(trim_right(A(phase_name, 80))));
    L("!");
    L(J == 1 ? "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More"
             : "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More");
    L(I(4, J == 1 ? nmag : natoms) + I(4, 0) + I(4, 0) + F(4, 1, 0.0) + F(4, 1, 0.0) + F(4, 1, 1.0) + I(4, J) +
      I(4, 0) + I(4, 2) + I(4, 0) + I(4, 0) + F(15, 3, 0.0) + I(4, 0) + I(4, 7) + I(4, 0));
    L("!");
    L(A("P -1", 20) + (J == 1 ? "     <--Space group symbol for hkl generation" : "     <--Space group symbol"));
    L("!Nsym Cen Laue MagMat");
    L(I(4, g.Multiplicity) + I(4, 1) + I(4, 1) + I(4, 1));
    L("!");
    // The operator loop is bounded by the shortest of the arrays it indexes. A negative
    // multiplicity is raised to 0 first, as the cast would turn it into a huge count.
    const std::size_t nops = std::min({static_cast<std::size_t>(std::max(0, g.Multiplicity)), g.Sym_Op_Text.size(),
                                       g.MSym_Op_Text.size(), g.MSym_Op.size()});
    for (std::size_t i = 0; i < nops; ++i) {
      const float ph = g.MSym_Op[i].Phas;
      // Rounding a NaN or an infinity gives no defined integer, so such a phase is written as 0.
      const long long t = std::isfinite(ph) ? std::llround(ph) : 0;
      std::string sign = I(2, t);
      // A blank in the sign column becomes a plus: " 1" is written as "+1", while "-1" stays as it
      // is.
      if (sign[0] == ' ') sign[0] = '+';
      L(I(3, static_cast<long long>(i + 1)) + " " + std::string(g.Sym_Op_Text[i].trimmed()) + " " +
        std::string(g.MSym_Op_Text[i].trimmed()) + " " + sign);
    }
    L("!");
    if (J == 0) {
      L("!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes");
      for (int k = 0; k < natoms; ++k) {
        const auto& a = atoms.Atom[static_cast<std::size_t>(k)];
        L(A(a.Lab.view(), 6) + " " + A(a.Sfac_Symb.view(), 4) + "  " + F(9, 5, a.X[0]) + F(9, 5, a.X[1]) +
          F(9, 5, a.X[2]) + F(9, 5, a.Biso) + F(10, 5, a.Occ) + I(4, 0) + I(4, 0) + I(4, 0) + I(5, 0) + "  " +
          "  # ");
        // The 13 blanks span the label (6), a blank, the type (4) and two blanks, which puts each
        // zero under its value in the line above.
        L(std::string(13, ' ') + F(9, 2, 0.0) + F(9, 2, 0.0) + F(9, 2, 0.0) + F(9, 2, 0.0) + F(10, 2, 0.0));
      }
    } else {
      L("!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz");
      L("!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh");
      for (int k = 0; k < natoms; ++k) {
        const auto& a = atoms.Atom[static_cast<std::size_t>(k)];
        // Written as a negation so that a NaN moment is skipped, just as it is left out of nmag.
        if (!(a.Moment >= 0.01f)) continue;
        // The code comes back with six characters; four fill the type column, and a short code
        // such as "MV2 " keeps its trailing blank.
        const std::string code = Magnetic_Form_Factor_Code(a.Sfac_Symb.view()).substr(0, 4);
        L(A(a.Lab.view(), 6) + " " + code + I(3, 1) + " " + I(2, 0) + " " + F(8, 5, a.X[0]) + F(8, 5, a.X[1]) +
          F(8, 5, a.X[2]) + F(8, 5, a.Biso) + F(9, 5, a.Occ) + F(8, 3, a.SkR[0][0]) + F(8, 3, a.SkR[1][0]) +
          F(8, 3, a.SkR[2][0]) + "  " + "    #");
        // The 18 columns are those before X in the line above: 6 + 1 + 4 + 3 + 1 + 2 + 1. The
        // field widths that follow repeat that line's, so a width changed in one must be changed
        // in the other.
        std::string l2(18, ' ');
        for (int z = 0; z < 4; ++z) l2 += F(8, 2, 0.0);
        l2 += F(9, 2, 0.0);
        for (int z = 0; z < 3; ++z) l2 += F(8, 2, 0.0);
        L(l2);
        L("  " + F(8, 3, a.SkI[0][0]) + F(8, 3, a.SkI[1][0]) + F(8, 3, a.SkI[2][0]) + F(8, 3, 0.0) + F(8, 3, 0.0) +
          F(8, 3, 0.0) + F(9, 5, 0.0));
        // Same widths as the line of SkI components above: two blanks, six fields of 8 and one of
        // 9.
        std::string l4 = "  ";
        for (int z = 0; z < 6; ++z) l4 += F(8, 2, 0.0);
        l4 += F(9, 2, 0.0);
        L(l4);
      }
    }
    L("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model");
    L(E(12, 5, 1.0) + F(10, 5, 0.0) + F(10, 5, 0.0) + F(10, 5, 0.0) + F(10, 5, 0.0) + F(10, 5, 0.0) + I(8, 0));
    L(F(12, 5, 0.0) + F(10, 3, 0.0) + F(10, 3, 0.0) + F(10, 3, 0.0) + F(10, 3, 0.0) + F(10, 3, 0.0));
    L("!       U         V          W           X          Y        GauSiz   LorSiz Size-Model");
    std::string uvw;
    for (const float u : ins.UVWXY) uvw += F(11, 6, u);
    L(uvw + "   0.000000   0.000000    0");
    L("      0.000      0.000      0.000      0.000      0.000      0.000      0.000");
    L("!     a          b         c        alpha      beta       gamma      #Cell Info");
    std::string c;
    // With six decimals, 11 columns hold values up to 9999.999999; an angle of 120.000000 takes 10
    // and leaves one blank before it.
    for (int k = 0; k < 3; ++k) c += F(11, 6, cell.Cell_Lengths[static_cast<std::size_t>(k)]);
    for (int k = 0; k < 3; ++k) c += F(11, 6, cell.Cell_Angles[static_cast<std::size_t>(k)]);
    L(c + "   " + "      #");
    std::string cz;
    for (int k = 0; k < 6; ++k) cz += F(11, 5, 0.0);
    L(cz);
    L("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
    std::string pr = F(9, 5, 1.0);
    for (int k = 0; k < 7; ++k) pr += F(9, 5, 0.0);
    L(pr);
    std::string pz;
    for (int k = 0; k < 8; ++k) pz += F(9, 2, 0.0);
    L(pz);
  }
  L("!  2Th1/TOF1    2Th2/TOF2  Pattern #   1");
  L("   5.000         120.000       1");
}

}  // namespace tools::magnetic_cif
