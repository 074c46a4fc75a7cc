// The keyword reader of the structure-viewer file. Object keywords (CELL,
// BOX, ATOM, BOND, K, SYMM, MATOM, SKP and the others that make something)
// count as the first word of a line; the qualifiers (COLOR, RADIUS,
// NODISPLAY, SCALE, GROUP, the view keywords and the flags) as whole words
// anywhere on it, so that labels such as "K1" or "Cell2" stay labels.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "spacegroups/symmetry_optext.h"
#include "viewer/files/scene_file.h"
#include "viewer/scene/scene_text.h"

namespace zenthrop::viewer {

namespace {

// Turns keyword lines into calls on the scene model and its objects. Load_Scene_File fetches the
// lines; Load_Scene_Lines empties the scene and walks them with one index, which branches that
// take several lines move on themselves. On each line the qualifiers are read first, then the
// first word picks the object. Magnetic vectors and operators gather in local lists until the
// first MATOM stores them; SKP lines then add terms to a pending atom, which is handed over when
// another kind of line or the end arrives. Unusable lines become messages and the read goes on.
struct Word {
  std::size_t begin = 0, end = 0;  // in the line
};

std::string upper(std::string_view s) {
  std::string out(s);
  // One character in, one out, so word positions found in the original text also hold in the
  // upper-cased copy. The cast to unsigned char is needed because toupper is undefined for
  // negative values.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool separator(char c) { return c == ' ' || c == ',' || c == '\t'; }
bool blank(char c) { return c == ' ' || c == '\t'; }

// Blank- or comma-separated items (blank-separated words when blanks_only); a
// word opening with a double quote runs to the closing one.
std::vector<Word> split(std::string_view s, std::size_t from = 0, bool blanks_only = false) {
  const auto sep = [blanks_only](char c) { return blanks_only ? blank(c) : separator(c); };
  std::vector<Word> out;
  std::size_t i = from;
  while (i < s.size()) {
    while (i < s.size() && sep(s[i])) ++i;
    if (i >= s.size()) break;
    Word w;
    w.begin = i;
    if (s[i] == '"') {
      // The quotes stay inside the word here and word_text removes them. Without a closing quote
      // the word runs to the end of the text.
      const std::size_t close = s.find('"', i + 1);
      w.end = close == std::string_view::npos ? s.size() : close + 1;
    } else {
      while (i < s.size() && !sep(s[i])) ++i;
      w.end = i;
    }
    i = w.end;
    out.push_back(w);
  }
  return out;
}

std::string word_text(std::string_view s, const Word& w) {
  std::string t(s.substr(w.begin, w.end - w.begin));
  // Strips a complete pair of quotes; a lone opening quote stays part of the text.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

// Reals of a free-format list: as many as can be read, up to n.
int read_reals(std::string_view s, double* out, int n) {
  int got = 0;
  for (const Word& w : split(s)) {
    if (got >= n) break;
    const std::string t(s.substr(w.begin, w.end - w.begin));
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The whole word must be a finite number, and the first that is not ends the list: "1 2 x 4"
    // gives 2. Entries of out beyond the returned count keep their old values, so callers compare
    // the count with what they need.
    if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) break;
    out[got++] = v;
  }
  return got;
}

bool read_int(const std::string& t, int& v) {
  char* end = nullptr;
  const long x = std::strtol(t.c_str(), &end, 10);
  // The range test also catches overflow, where strtol returns its extreme value. "+1" is
  // accepted, "1.0" is not, and v is left alone on failure.
  if (end == t.c_str() || *end != '\0' || x < -1000000 || x > 1000000) return false;
  v = static_cast<int>(x);
  return true;
}

struct Line {
  std::string text;   // as written, leading blanks removed
  std::string up;     // upper-cased
  std::vector<Word> words;
  std::string first;  // first word, upper-cased
  // Position just after the whole word w (upper-cased), or npos.
  std::size_t after(std::string_view w) const {
    // The first match wins. Whole-word comparison keeps EDGECOL from counting as EDGE, and a
    // quoted word keeps its quotes here, so a label written "COLOR" in quotes is no qualifier.
    for (const Word& x : words)
      if (std::string_view(up).substr(x.begin, x.end - x.begin) == w) return x.end;
    return std::string::npos;
  }
  bool has(std::string_view w) const { return after(w) != std::string::npos; }
  // Takes npos as well: the position of an absent keyword gives an empty string, from which no
  // number can be read.
  std::string rest(std::size_t at) const { return at >= text.size() ? std::string() : text.substr(at); }
};

Line make_line(const std::string& raw) {
  Line l;
  // Text beyond 256 characters is dropped before anything is parsed.
  std::string t = raw.substr(0, std::min<std::size_t>(raw.size(), 256));
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
  const std::size_t b = t.find_first_not_of(" \t");
  l.text = b == std::string::npos ? std::string() : t.substr(b);
  l.up = upper(l.text);
  // Positions refer to the text without its leading blanks, the string from which up is made. A
  // blank line has no words and an empty first, so words[0] may be used once first has matched a
  // keyword.
  l.words = split(l.text);
  if (!l.words.empty()) l.first = l.up.substr(l.words[0].begin, l.words[0].end - l.words[0].begin);
  return l;
}

// The text after the keyword with standard deviations in parentheses blanked.
std::string values_after(const Line& l, std::size_t at) {
  // "5.43(2) 6.1" becomes "5.43    6.1" and reads as two numbers; with the parentheses left in,
  // read_reals would stop at the first word.
  std::string v = l.rest(at).substr(0, 132);
  Blank_Parenthesized(v);
  return v;
}

// Text after a keyword with a trailing "!" comment dropped.
std::string operator_text(const Line& l, std::size_t at) {
  std::string t = l.rest(at);
  if (const auto bang = t.find('!'); bang != std::string::npos) t.erase(bang);
  return Trimmed(t).substr(0, 80);
}

}  // namespace

// Each pass blanks one group and so removes at least one "(", which ends the loop; a "(" without a
// ")" after it ends it too and stays. The length does not change. Groups do not nest: in
// "a(b(c)d)" the blanks end at the first ")", leaving "d)".
void Blank_Parenthesized(std::string& text) {
  for (;;) {
    const std::size_t open = text.find('(');
    if (open == std::string::npos) return;
    const std::size_t close = text.find(')', open);
    if (close == std::string::npos) return;
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(open), text.begin() + static_cast<std::ptrdiff_t>(close) + 1,
              ' ');
  }
}

bool Scene_File::Load_Scene_File(const std::string& name, Quaternion* orientation, bool continuous) {
  messages_.clear();
  std::ifstream in;
  // Attempts follow each other without a pause and stop at the first success.
  for (int attempt = 0; attempt < (continuous ? 10 : 1) && !in.is_open(); ++attempt) in.open(name);
  if (!in.is_open()) {
    messages_.push_back("The file " + name + " cannot be opened; the scene is left as it was");
    return false;
  }
  std::vector<std::string> raw;
  // The whole file is in memory before the scene is touched, which is what lets a failed read
  // leave it unchanged.
  for (std::string s; std::getline(in, s);) raw.push_back(s);
  // A read that fails (a folder of that name, an input error) is no empty
  // scene: the scene stays as it was.
  if (in.bad()) {
    messages_.push_back("The file " + name + " cannot be read; the scene is left as it was");
    return false;
  }
  in.close();
  Load_Scene_Lines(name, raw, orientation);
  return true;
}

// cell_record_ and current_colour_ are not reset here: spherical moments may use the CELL line of
// an earlier read, and an object may take a colour set by one.
void Scene_File::Load_Scene_Lines(const std::string& name, const std::vector<std::string>& raw,
                                  Quaternion* orientation) {
  messages_.clear();

  // The start of a read: the scene is emptied (the cell stays).
  model_.Reset_Scene_Space_Group();
  // CONN lines can only raise this distance, so it has to start again from its default or a longer
  // one from the previous file would stay in force.
  objects_.Max_Connection_Distance = 1.9;
  objects_.Set_Arrow_Offset(-0.5);
  model_.Molecule_Mode = false;
  model_.Reset_Scene_Box();
  objects_.Free_Atoms();
  objects_.Free_Bond_Groups();
  objects_.Free_Magnetic_Atoms();
  objects_.Free_All_Polyhedra();
  objects_.Free_Magnetic_Symmetry();
  if (orientation) *orientation = kIdentityQuaternion;

  auto report = [&](std::size_t n, const std::string& what) {
    messages_.push_back(name + ", line " + std::to_string(n + 1) + ": " + what);
  };

  // The limits start crossed, so an atom at 0.25 sets both ends of that axis to 0.25. One at 3
  // moves just the upper end, to 3, and the lower stays at 2, which still encloses it. MOLECULE
  // turns them into the box at the end.
  Vec3 ext_min{2.0, 2.0, 2.0}, ext_max{-2.0, -2.0, -2.0};
  bool in_block = false, op_list_announced = false, spherical = false, first_genr_done = false;
  bool first_matom_done = false, centric_lattice = false, atoms_read = false;
  int atom_count = 0;
  // The magnetic description gathered from the blocks.
  std::vector<Vec3> vectors;
  // ops[i] and mops[i] belong together: the second lists the magnetic texts of that operator, one
  // per set. Whatever adds to one list must add to the other, or later operators take the wrong
  // magnetic part.
  std::vector<std::string> ops;
  std::vector<std::vector<std::string>> mops;
  // Number of sets under the latest operator; it goes to Store_Magnetic_Symmetry and so bounds the
  // set numbers of SKP lines.
  int sets_at_last_symm = 0;
  bool symm_just_read = false, symm_dropped = false;
  int block_vectors = 0, block_ops = 0, block_sets = 0;
  // The magnetic atom being read.
  std::optional<Magnetic_Atom_Request> pending;
  std::size_t pending_line = 0;
  float next_scale = 1.0f;
  bool next_group = false;

  // Hands over the atom gathered from a MATOM line and its SKP lines; one without terms is dropped
  // here. The scale and group flags are cleared before the qualifiers of the closing line are
  // read, so a SCALE on the next MATOM line counts for that new atom. With nothing pending they
  // are kept, which lets SCALE stand on a line ahead of the first MATOM.
  auto finish_pending = [&] {
    if (!pending) return;
    if (!pending->Terms.empty()) {
      std::string why;
      // The atom is judged after its last term, so the message points back to the MATOM line, not
      // the current one.
      if (!objects_.Add_Magnetic_Atom(*pending, &why)) report(pending_line, why);
    }
    pending.reset();
    next_scale = 1.0f;
    next_group = false;
  };

  // Parses and adds nothing to the scene; make_atom does that. "Fe1 Fe 0.25(1) 0 0.5" gives label
  // Fe1, symbol Fe and 0.25, 0, 0.5. The outputs are written once everything has been read, so a
  // failure leaves them untouched.
  auto add_atom = [&](const Line& l, std::size_t at, std::size_t n, std::string* label_out, std::string* symbol_out,
                      Vec3* pos_out) {
    const std::string v = values_after(l, at);
    // Splitting at blanks alone lets a label contain a comma.
    const auto w = split(v, 0, true);
    if (w.size() < 5) {
      report(n, "an atom needs a label, a symbol and three coordinates");
      return false;
    }
    const std::string label = word_text(v, w[0]).substr(0, 10);
    const std::string symbol = word_text(v, w[1]).substr(0, 2);
    double x[3];
    std::string coords;
    for (std::size_t k = 2; k < 5; ++k) coords += word_text(v, w[k]) + " ";
    if (read_reals(coords, x, 3) < 3) {
      report(n, "the coordinates of " + label + " cannot be read");
      return false;
    }
    if (label_out) *label_out = label;
    if (symbol_out) *symbol_out = symbol;
    if (pos_out) *pos_out = {x[0], x[1], x[2]};
    return true;
  };

  // Hidden atoms widen the limits as well. The current colour is passed on when the line itself
  // has COLOR; otherwise the scene gets no colour from here.
  auto make_atom = [&](const std::string& label, const std::string& symbol, const Vec3& p, bool colour_on_line,
                       std::optional<double> radius, bool hidden) {
    ++atom_count;
    for (int k = 0; k < 3; ++k) {
      ext_min[k] = std::min(ext_min[k], p[k]);
      ext_max[k] = std::max(ext_max[k], p[k]);
    }
    const float r = radius ? static_cast<float>(*radius) : Element_Radius(Padded(symbol, 2));
    objects_.Add_Atom(label, symbol, p, 0.5f, r,
                      hidden, colour_on_line ? std::optional<Colour>(current_colour_) : std::nullopt);
  };

  // Branches that consume a run of lines leave n on the last one taken, because the loop's own
  // increment follows.
  for (std::size_t n = 0; n < raw.size(); ++n) {
    const Line l = make_line(raw[n]);
    if (l.text.empty() || l.text[0] == '!' || l.text[0] == '#') continue;
    const std::string& first = l.first;

    // A pending magnetic atom takes the SKP lines that follow it.
    if (pending && !(in_block && first == "SKP")) finish_pending();

    // The announcement is noted before the list is looked for, so that a
    // line such as "1 x,y,z u,v,w" both announces the list and is its first
    // operator.
    if (l.up.find("U,V,W") != std::string::npos || l.up.find("MX,MY,MZ") != std::string::npos ||
        l.up.find("SHUB") != std::string::npos)
      op_list_announced = true;

    // Operator list announced for the magnetic block: the lines up to MATOM.
    if (in_block && op_list_announced && block_ops == 0 && block_sets == 0 && l.text[0] != '{' && first != "LATTICE" &&
        first != "K" && first != "KVECT" && first != "MAGCENT" && first != "SYMM" && first != "MSYM" &&
        first != "MATOM" && first != "SKP" && l.text[0] != '}' && first != "END_MAG_STRUCTURE" &&
        first != "MAG_STRUCTURE") {
      // The list ends at a line with MATOM in capitals anywhere on it; without one it takes the
      // remaining lines.
      std::size_t m = n;
      for (; m < raw.size() && raw[m].find("MATOM") == std::string::npos; ++m) {
        std::string t = raw[m];
        const std::size_t b = t.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        t = t.substr(b);
        if (t[0] == '!' || t[0] == '#') continue;
        if (const auto bang = t.find('!', 1); bang != std::string::npos) t.erase(bang);
        // The form of the magnetic part is recognised by small letters, so the case used in the
        // file does not matter.
        t = lower(t);
        const auto w = split(t, 0, true);
        if (w.size() < 2) continue;  // a heading of the list
        // The first word is the running number. "2 -x,y,-z -u,v,-w" gives the operator -x,y,-z and
        // the magnetic part -u,v,-w.
        std::string op = word_text(t, w[1]);
        std::string mag;
        if (w.size() >= 3) {
          mag = word_text(t, w[2]);
        } else {
          // The control file's form "x,y,z,+1": the time reversal as a
          // fourth part of the operator (the refinement writes it so).
          const std::size_t comma = op.rfind(',');
          int theta = 0;
          // "1 x,y,z,+1" has three commas: the text after the last becomes the factor +1 and x,y,z
          // stays as operator. The comma count is tested first because without a comma there is no
          // such position. Two commas or more without a usable factor earn a message; fewer are
          // taken for a heading.
          if (std::count(op.begin(), op.end(), ',') != 3 || !read_int(op.substr(comma + 1), theta)) {
            if (w.size() == 2 && std::count(op.begin(), op.end(), ',') >= 2)
              report(m, "the operator " + op + " has no magnetic part; it is left out");
            continue;  // a heading of the list
          }
          mag = op.substr(comma + 1);
          op.erase(comma);
        }
        // Each line in its own form: the control file mixes them.
        if (mag.find('u') != std::string::npos) {
          // The three forms all end as u,v,w text with a zero fourth part, so one kind of text is
          // stored.
          mag += ",0.0";
        } else if (mag.find("mx") != std::string::npos) {
          std::string s;
          for (const char c : mag) {
            // Dropping the m and renaming the axes turns "-mx,my,-mz" into "-u,v,-w".
            if (c == 'm' || c == ' ') continue;
            s += c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
          }
          mag = s + ",0.0";
        } else {
          int theta = 0;
          if (!read_int(mag, theta)) {
            report(m, "the time-reversal factor " + mag + " is not an integer");
            continue;
          }
          tavelox::Mat3<int> rot{};
          tavelox::Vec3<float> tr{};
          tavelox::symmetry::Read_Symmetry_Op(op, 1, rot, &tr);
          // Read_Symmetry_Op reports through this shared flag, so it is tested right after the
          // call and before the matrix is used.
          if (tavelox::symmetry::Symmetry_Error) {
            report(m, "the operator " + op + " cannot be read");
            continue;
          }
          // A moment is an axial vector: it turns with the rotation times its determinant, and the
          // time-reversal factor multiplies that. The mirror x,-y,z has determinant -1, so with
          // factor +1 the matrix becomes diagonal -1, 1, -1, or -u,v,-w; with factor -1 it is
          // u,-v,w.
          const int det = rot[0][0] * (rot[1][1] * rot[2][2] - rot[1][2] * rot[2][1]) -
                          rot[0][1] * (rot[1][0] * rot[2][2] - rot[1][2] * rot[2][0]) +
                          rot[0][2] * (rot[1][0] * rot[2][1] - rot[1][1] * rot[2][0]);
          tavelox::Mat3<int> mr{};
          for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) mr[i][j] = theta * det * rot[i][j];
          std::string s;
          // The translation is passed as zero because it does not act on the moment's direction.
          for (const char c : tavelox::symmetry::Symmetry_Op_Text_I(mr, tavelox::Vec3<float>{}))
            s += c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
          mag = s + ",0.0";
        }
        if (static_cast<int>(ops.size()) >= kMaxSceneOperators) {
          report(m, "more than " + std::to_string(kMaxSceneOperators) + " operators; this one is left out");
          continue;
        }
        ops.push_back(op);
        mops.push_back({mag});
        ++block_ops;
      }
      // Marks the list as read even when no operator was kept. Without this the same line could
      // enter the branch again and again, since n steps back below.
      block_sets = 1;
      sets_at_last_symm = 1;
      if (!atoms_read) {
        // Takes the operators of this block from the end of the list, which may begin with those
        // of earlier blocks. Once an ATOM line has been read the space group is left alone.
        std::vector<std::string> fixed(ops.end() - block_ops, ops.end());
        if (!model_.Set_Scene_Space_Group("", fixed, true))
          report(n, "the operators listed from this line cannot build a group; P 1 is taken");
      }
      n = m - 1;  // the MATOM line is read again
      continue;
    }

    // Qualifiers.
    if (l.has("MOLECULE")) model_.Molecule_Mode = true;
    if (l.has("ARROW_DISP")) objects_.Set_Arrow_Offset(0.0);
    if (l.has("SPHERICAL")) spherical = true;
    if (l.has("GROUP")) next_group = true;
    const bool hidden = l.has("NODISPLAY");
    const bool colour_on_line = l.has("COLOR");
    if (colour_on_line) {
      double c[4];
      const int got = read_reals(l.rest(l.after("COLOR")), c, 4);
      // Values given replace the leading components and the others stay: "COLOR 1 0 0" keeps the
      // fourth. The result remains current for later lines.
      for (int k = 0; k < got; ++k) current_colour_[static_cast<std::size_t>(k)] = static_cast<float>(c[k]);
    }
    std::optional<double> radius;
    if (l.has("RADIUS")) {
      double r = 0.0;
      // An unreadable value leaves radius empty, so each object falls back on its own default.
      if (read_reals(l.rest(l.after("RADIUS")), &r, 1) == 1) radius = r;
      else report(n, "the RADIUS value cannot be read");
    }
    if (in_block && l.has("SCALE")) {
      double s = 1.0;
      if (read_reals(l.rest(l.after("SCALE")), &s, 1) == 1) next_scale = static_cast<float>(s);
      else report(n, "the SCALE value cannot be read");
    }
    if (orientation) {
      double v[4];
      for (const char* kw : {"VIEW", "SVIEW"}) {
        if (!l.has(kw) || read_reals(l.rest(l.after(kw)), v, 3) < 3) continue;
        const double norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // Tested before the division, so a zero direction is skipped and does not produce NaN.
        if (norm <= 1e-5) continue;
        const Vec3 d{v[0] / norm, v[1] / norm, v[2] / norm};
        // Rounding can push the component slightly past 1, where acos gives NaN; hence the clamp.
        // "VIEW 1 0 0" gives 90 degrees about 0,1,0. A direction along z has no usable axis and
        // leaves the orientation as it was.
        const double theta = std::acos(std::clamp(d[2], -1.0, 1.0)) * 180.0 / M_PI;
        const Vec3 axis{-d[1], d[0], 0.0};
        if (Vector_Length(axis) > 1e-5) *orientation = Quaternion_From_Axis(theta, axis);
      }
      if (l.has("ROTXYZ") && read_reals(l.rest(l.after("ROTXYZ")), v, 3) == 3) {
        // Rotations do not commute, so the product order z, then y, then x is part of the format's
        // meaning.
        const Quaternion qx = Quaternion_From_Axis(v[0], {1, 0, 0}), qy = Quaternion_From_Axis(v[1], {0, 1, 0}),
                         qz = Quaternion_From_Axis(v[2], {0, 0, 1});
        *orientation = Quaternion_Product(qz, Quaternion_Product(qy, qx));
      }
      if (l.has("ROTAX") && read_reals(l.rest(l.after("ROTAX")), v, 4) == 4)
        *orientation = Quaternion_From_Axis(v[0], {v[1], v[2], v[3]});
      if (l.has("SPHER") && read_reals(l.rest(l.after("SPHER")), v, 2) == 2) {
        // The same rotation as VIEW with the direction given by two angles in degrees: "SPHER 90
        // 0" is 90 degrees about 0,1,0, just like "VIEW 1 0 0".
        const double t = v[0] * M_PI / 180.0, p = v[1] * M_PI / 180.0;
        const Vec3 axis{-std::sin(t) * std::sin(p), std::sin(t) * std::cos(p), 0.0};
        if (Vector_Length(axis) > 1e-5) *orientation = Quaternion_From_Axis(v[0], axis);
      }
      *orientation = Normalised_Quaternion(*orientation);
    }

    // Objects, by the first word.
    if (first == "SPACEG" || first == "SPGR") {
      const std::string symbol(Trimmed(l.rest(l.words[0].end)).substr(0, 80));
      if (!model_.Set_Scene_Space_Group(symbol))
        report(n, "the space group " + symbol + " cannot be built; P 1 is taken");
    } else if (first == "GENR") {
      std::size_t m = n;
      std::vector<std::string> gens;
      // Consecutive GENR lines form one set of generators, and any other line, even a blank one,
      // ends it. The first set builds the group; later sets are passed over.
      for (; m < raw.size(); ++m) {
        const Line g = make_line(raw[m]);
        if (g.first != "GENR") break;
        if (static_cast<int>(gens.size()) >= kMaxSceneOperators) {
          report(m, "more than " + std::to_string(kMaxSceneOperators) + " generators; this one is left out");
          continue;
        }
        gens.push_back(operator_text(g, g.words[0].end));
      }
      if (!first_genr_done) {
        if (!model_.Set_Scene_Space_Group("", gens, false))
          report(n, "the generators from this line cannot build a group; P 1 is taken");
        first_genr_done = true;
      }
      n = m - 1;
    } else if (first == "{" || first == "MAG_STRUCTURE" || (l.text[0] == '{')) {
      in_block = true;
    } else if (first == "}" || first == "END_MAG_STRUCTURE" || l.text[0] == '}') {
      in_block = false;
      // With the counts at zero a later block may bring an operator list of its own.
      block_vectors = block_ops = block_sets = 0;
    } else if (first == "BKG") {
      double c[4];
      const int got = read_reals(l.rest(l.words[0].end), c, 4);
      if (got < 4) report(n, "BKG needs four colour values");
      // With fewer than four values the line is reported, yet those that were read still take
      // effect.
      for (int k = 0; k < got; ++k) objects_.Background_Colour[static_cast<std::size_t>(k)] = static_cast<float>(c[k]);
    } else if (first == "BOX") {
      double b[6];
      if (read_reals(l.rest(l.words[0].end), b, 6) == 6) {
        if (!model_.Set_Scene_Box(b[0], b[1], b[2], b[3], b[4], b[5])) {
          // The model's message is fetched before the reset makes another call on the model.
          report(n, model_.Message() + "; the default box is used");
          model_.Reset_Scene_Box();
        }
      } else {
        report(n, "BOX needs six limits; the default box is used");
        model_.Reset_Scene_Box();
      }
    } else if (first == "CELL") {
      double c[6];
      const bool six = read_reals(values_after(l, l.words[0].end), c, 6) == 6;
      if (six && std::any_of(c, c + 6, [](double x) { return !(x > 0.0); })) {
        // The scene refuses such a cell: the line is reported, not dropped unseen.
        report(n, "the cell lengths and angles must be positive; the cell is left as it was");
      } else if (six) {
        // The cell goes to two places: the single-precision record supplies the matrix and lengths
        // for spherical moments, the model receives the values as read.
        tavelox::cell::Cell_Type cell;
        tavelox::cell::Set_Unit_Cell({static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])},
                               {static_cast<float>(c[3]), static_cast<float>(c[4]), static_cast<float>(c[5])}, cell);
        cell_record_ = cell;
        model_.Set_Scene_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]});
        model_.Set_Cell_Hidden(hidden);
        model_.Set_Cell_Multiple(l.has("MULTIPLE"));
      } else {
        report(n, "CELL needs six parameters; a cell of 10 A is used");
        model_.Set_Scene_Cell({10, 10, 10}, {90, 90, 90});
      }
    } else if ((first == "ATOM" || first == "MATOM") && !in_block) {
      std::string label, symbol;
      Vec3 p{};
      if (add_atom(l, l.words[0].end, n, &label, &symbol, &p)) {
        make_atom(label, symbol, p, colour_on_line, radius, hidden);
        // From here on a MATOM inside a block no longer makes a plain atom as well.
        atoms_read = true;
      }
    } else if (first == "BOND" || first == "CONN") {
      const std::string v = l.rest(l.words[0].end);
      const auto w = split(v);
      double d[2];
      std::string nums;
      // Words three and four are joined again so that read_reals can check both distances in one
      // call.
      for (std::size_t k = 2; k < w.size() && k < 4; ++k) nums += word_text(v, w[k]) + " ";
      if (w.size() < 4 || read_reals(nums, d, 2) < 2) {
        report(n, first + " needs two names and two distances");
      } else {
        const std::optional<Colour> colour = colour_on_line ? std::optional<Colour>(current_colour_) : std::nullopt;
        const float r = radius ? static_cast<float>(*radius) : 1.0f;
        const std::string a = word_text(v, w[0]).substr(0, 10), b = word_text(v, w[1]).substr(0, 10);
        if (first == "BOND") {
          objects_.Add_Bond_Group(a, b, d[0], d[1], r, hidden, colour);
        } else {
          // Connections go by two-character names, bonds by labels of up to ten.
          objects_.Add_Connection_Group(a.substr(0, 2), b.substr(0, 2), d[0], d[1], r, hidden, colour);
          objects_.Max_Connection_Distance = std::max(objects_.Max_Connection_Distance, d[1]);
        }
      }
    } else if (first == "POLY") {
      const std::string v = l.rest(l.words[0].end);
      const auto w = split(v);
      if (w.empty()) {
        report(n, "POLY needs a label");
      } else {
        // Black unless EDGECOL says otherwise; a short EDGECOL leaves the missing components at 0.
        std::array<float, 3> edge{0, 0, 0};
        if (l.has("EDGECOL")) {
          double c[3];
          const int got = read_reals(l.rest(l.after("EDGECOL")), c, 3);
          for (int k = 0; k < got; ++k) edge[static_cast<std::size_t>(k)] = static_cast<float>(c[k]);
        }
        std::string why;
        objects_.Add_Polyhedra(word_text(v, w[0]).substr(0, 10), hidden,
                               colour_on_line ? std::optional<Colour>(current_colour_) : std::nullopt,
                               l.has("EDGE") || l.has("EDGECOL"), edge, radius ? static_cast<float>(*radius) : 1.0f,
                               &why);
        if (!why.empty()) report(n, why);
      }
    } else if (in_block && first == "LATTICE") {
      const auto w = split(l.text, l.words[0].end);
      if (w.empty()) {
        report(n, "LATTICE needs a letter");
      } else {
        std::string t = word_text(l.text, w[0]);
        if (!t.empty() && t[0] == '-') {
          centric_lattice = true;
          t.erase(0, 1);
        }
        if (!t.empty()) lattice_ = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
      }
    } else if (in_block && (first == "K" || first == "KVECT")) {
      // Further vectors on the lines that follow while they read as vectors.
      std::size_t m = n;
      for (; m < raw.size(); ++m) {
        const Line k = make_line(raw[m]);
        // KVECT lines may continue a run begun by K, but not the reverse. A K line that ends a
        // KVECT run is not lost: the main loop meets it next and starts a new run.
        if (k.first != first && !(m > n && first == "K" && k.first == "KVECT")) break;
        double v[3];
        if (read_reals(k.rest(k.words[0].end), v, 3) < 3) {
          report(m, "a propagation vector needs three components");
          continue;
        }
        if (static_cast<int>(vectors.size()) >= kMaxPropagationVectors) {
          report(m, "more than " + std::to_string(kMaxPropagationVectors) + " propagation vectors; this one is left out");
          continue;
        }
        vectors.push_back({v[0], v[1], v[2]});
        ++block_vectors;
      }
      n = m - 1;
    } else if (in_block && first == "MAGCENT") {
      centric_lattice = true;
    } else if (in_block && first == "SYMM") {
      if (static_cast<int>(ops.size()) >= kMaxSceneOperators) {
        report(n, "more than " + std::to_string(kMaxSceneOperators) + " operators; this one is left out");
        symm_just_read = false;
        // Remembered so that the MSYM lines of this operator are passed over silently and not
        // attached to the operator before it.
        symm_dropped = true;
      } else {
        symm_dropped = false;
        ops.push_back(operator_text(l, l.words[0].end));
        // An empty list for the MSYM lines to fill, which keeps both lists equally long.
        mops.emplace_back();
        ++block_ops;
        block_sets = 0;
        symm_just_read = true;
      }
      continue;
    } else if (in_block && first == "MSYM") {
      if (symm_dropped) {
        // the magnetic operators of an operator left out
      } else if (!symm_just_read) {
        report(n, "an MSYM line that does not follow a SYMM line is ignored");
      } else {
        std::size_t m = n;
        for (; m < raw.size(); ++m) {
          const Line k = make_line(raw[m]);
          if (k.first != "MSYM") break;
          if (static_cast<int>(mops.back().size()) >= kMaxMagneticSets) {
            report(m, "more than " + std::to_string(kMaxMagneticSets) + " magnetic-operator sets; this one is left out");
            continue;
          }
          const std::string text = operator_text(k, k.words[0].end);
          // Kept, so that the sets stay in step; a magnetic atom that needs
          // it is refused when it is made.
          tavelox::Mat3<int> rot{};
          float psi = 0.0f;
          std::string why;
          if (!Read_Magnetic_Operator_Text(text, rot, psi, why))
            report(m, "the magnetic operator " + text + " cannot be used: " + why);
          mops.back().push_back(text);
          ++block_sets;
        }
        sets_at_last_symm = static_cast<int>(mops.back().size());
        n = m - 1;
      }
    } else if (in_block && first == "MATOM") {
      std::string label, symbol;
      Vec3 p{};
      if (add_atom(l, l.words[0].end, n, &label, &symbol, &p)) {
        // Vectors and operators are stored once, at the first MATOM that can be read; they have to
        // come before it to be available to the SKP lines.
        if (!first_matom_done) {
          first_matom_done = true;
          if (centric_lattice) {
            // The count is fixed before the loop, otherwise the copies being appended would be
            // inverted in turn. Four operators become eight, as long as the limit allows.
            const std::size_t n0 = ops.size();
            for (std::size_t i = 0; i < n0 && ops.size() < static_cast<std::size_t>(kMaxSceneOperators); ++i) {
              tavelox::Mat3<int> rot{};
              tavelox::Vec3<float> tr{};
              tavelox::symmetry::Read_Symmetry_Op(ops[i], 1, rot, &tr);
              if (tavelox::symmetry::Symmetry_Error) {
                report(n, "the operator " + ops[i] + " cannot be read");
                continue;
              }
              for (auto& row : rot)
                for (int& x : row) x = -x;
              // Inversion negates rotation and translation: a shift of 0,1/2,0 becomes 0,-1/2,0.
              // The magnetic texts are copied unchanged because an axial vector is not altered by
              // inversion.
              for (float& x : tr) x = -x;
              ops.push_back(tavelox::symmetry::Symmetry_Op_Text_I(rot, tr));
              mops.push_back(mops[i]);
            }
          }
          objects_.Store_Magnetic_Symmetry(lattice_, vectors, ops, mops, sets_at_last_symm);
        }
        // Without COLOR the element's colour becomes the current one, which the terms below and
        // later objects then share.
        if (!colour_on_line) current_colour_ = Element_Color(Padded(symbol, 2));
        // In a file without readable ATOM lines the magnetic atoms also supply the plain ones.
        if (!atoms_read) make_atom(label, symbol, p, colour_on_line, radius, hidden);
        Magnetic_Atom_Request r;
        r.Label = label;
        r.Symbol = symbol;
        r.Position = p;
        r.Scale = next_scale;
        r.Hidden = hidden;
        r.Grouped = next_group;
        if (l.has("ENVELOP") || l.has("ENVELOPCOL")) {
          r.Envelope = true;
          if (l.has("ENVELOPCOL")) {
            double c[4];
            Colour e = current_colour_;
            const int got = read_reals(l.rest(l.after("ENVELOPCOL")), c, 4);
            // An incomplete colour is reported and left out, but the envelope itself stays
            // requested.
            if (got == 4) {
              for (int k = 0; k < 4; ++k) e[static_cast<std::size_t>(k)] = static_cast<float>(c[k]);
              r.Envelope_Colour = e;
            } else {
              report(n, "ENVELOPCOL needs four colour values");
            }
          }
        }
        if (l.has("EDGE") || l.has("EDGECOL")) {
          r.Rim = true;
          Colour rc{0, 0, 0, 1};
          if (l.has("EDGECOL")) {
            double c[3];
            const int got = read_reals(l.rest(l.after("EDGECOL")), c, 3);
            for (int k = 0; k < got; ++k) rc[static_cast<std::size_t>(k)] = static_cast<float>(c[k]);
          }
          r.Rim_Colour = rc;
          // The same RADIUS serves as rim width here and as sphere radius when a plain atom is
          // made.
          r.Rim_Width = radius ? static_cast<float>(*radius) : 2.0f;
        }
        // Held back until its SKP lines are in; finish_pending adds it.
        pending = r;
        pending_line = n;
      }
    } else if (in_block && first == "SKP") {
      if (!pending) {
        report(n, "an SKP line without a magnetic atom before it is ignored");
        continue;
      }
      double v[9];
      const std::string values = values_after(l, l.words[0].end);
      // "1 1 0 0 3.5 0 0 0 0" is vector 1, set 1, real part 0,0,3.5, imaginary part zero and phase
      // 0.
      if (read_reals(values, v, 9) < 9) {
        report(n, "a Fourier term needs ik, nsk, six components and a phase");
        continue;
      }
      int ik = 0, nsk = 0;
      // Checked while still doubles, because converting a value outside the range of int is
      // undefined.
      if (v[0] != std::floor(v[0]) || v[1] != std::floor(v[1]) || std::fabs(v[0]) > 1e6 || std::fabs(v[1]) > 1e6) {
        report(n, "the term's vector and set numbers must be integers");
        continue;
      }
      ik = static_cast<int>(v[0]);
      nsk = static_cast<int>(v[1]);
      const auto& stored = objects_.Magnetic_Symmetry();
      // Vector numbers start at 1 and are compared with what was stored at the first MATOM, not
      // with the local list.
      if (ik < 1 || ik > static_cast<int>(stored.Propagation_Vectors.size())) {
        report(n, "propagation vector " + std::to_string(ik) + " is not among the " +
                      std::to_string(stored.Propagation_Vectors.size()) + " given");
        continue;
      }
      // Without operators there are no sets to choose from, so the set number is not checked.
      if (!stored.Operators.empty() && (nsk < 1 || nsk > stored.Sets)) {
        report(n, "magnetic-operator set " + std::to_string(nsk) + " is not among the " + std::to_string(stored.Sets) +
                      " given");
        continue;
      }
      if (static_cast<int>(pending->Terms.size()) >= kMaxMomentTerms) {
        report(n, "more than " + std::to_string(kMaxMomentTerms) + " terms for one atom; this one is left out");
        continue;
      }
      std::array<double, 3> re{v[2], v[3], v[4]}, im{v[5], v[6], v[7]};
      if (spherical) {
        if (!cell_record_) {
          report(n, "spherical components need a CELL line before them; taken as they are");
        } else {
          for (auto* part : {&re, &im}) {
            // The three values are size, phi and theta in degrees, in that order. They are copied
            // first because the result overwrites them: 3, 0, 90 gives the Cartesian vector 3,0,0,
            // which the cell's matrix and lengths then convert to the cell axes.
            const double m = (*part)[0], phi = (*part)[1] * M_PI / 180.0, theta = (*part)[2] * M_PI / 180.0;
            const std::array<double, 3> c{m * std::sin(theta) * std::cos(phi), m * std::sin(theta) * std::sin(phi),
                                          m * std::cos(theta)};
            const auto& o = cell_record_->Orth_Cr_cel;
            for (std::size_t i = 0; i < 3; ++i)
              (*part)[i] = (o[i][0] * c[0] + o[i][1] * c[1] + o[i][2] * c[2]) * cell_record_->Cell_Lengths[i];
          }
        }
      }
      Magnetic_Atom_Request::Term t;
      t.K_Index = ik;
      t.Set_Index = nsk;
      for (std::size_t k = 0; k < 3; ++k)
        t.Coefficient[k] = std::complex<float>(static_cast<float>(re[k]), static_cast<float>(im[k]));
      t.Phase = static_cast<float>(v[8]);
      // A COLOR on the SKP line has already been applied, so each term can have its own colour.
      t.Colour_ = current_colour_;
      pending->Terms.push_back(t);
    } else if (!in_block && (first == "K" || first == "KVECT" || first == "SYMM" || first == "MSYM" ||
                             first == "SKP" || first == "LATTICE" || first == "MAGCENT")) {
      report(n, first + " outside a magnetic block is ignored");
    }
    // Reached after an MSYM run too, so a run belongs to the one SYMM line just before it.
    if (first != "SYMM") symm_just_read = false;
    if (first != "SYMM" && first != "MSYM") symm_dropped = false;
  }
  // The last atom has no following line to close it.
  finish_pending();
  // Waits for the end because the limits are complete only then; an accepted box replaces one set
  // by a BOX line.
  if (model_.Molecule_Mode) {
    if (!model_.Set_Scene_Box(ext_min[0], ext_max[0], ext_min[1], ext_max[1], ext_min[2], ext_max[2]))
      messages_.push_back(name + ": " + model_.Message());
  }
}

}  // namespace zenthrop::viewer
