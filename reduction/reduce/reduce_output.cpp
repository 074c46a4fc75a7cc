// The .int file (powder-like, with propagation vectors, or plain) and the
// .rej file, as lines; the driver writes them.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/reflections.h"
#include "foundations/textio_format.h"
#include "reduction/reduce/reduce.h"

namespace reduction::reduce {

namespace {

namespace tx = tavelox::textio;
namespace rf = tavelox::reflections;

// Rounds to the nearest integer, halves away from zero, so that indices stored slightly off, such
// as 1.9999, do not lose a unit.
Vec3<int> nint3(const Vec3<float>& h) {
  return {static_cast<int>(std::lround(h[0])), static_cast<int>(std::lround(h[1])),
          static_cast<int>(std::lround(h[2]))};
}

// The asymmetric-unit representative of h. The unit is that of the Laue
// class, which holds h or -h; without Friedel's law a Bijvoet mate must not
// share its mate's indices, so the representative is taken among the h R
// alone: the unit's member when it is one of them, else its negative.
Vec3<int> representative(const Vec3<int>& h, const Symmetry_Context& sym) {
  const Vec3<int> ha = rf::Hkl_Equiv_In_Asym_Unit(h, sym.Spg);
  // The false asks for equivalence by rotations alone. If h reaches ha only through inversion,
  // then -ha is one of the h R and is returned instead.
  if (sym.Friedel || rf::Equivalent_Hkl_I(h, ha, sym.Spg, false)) return ha;
  return {-ha[0], -ha[1], -ha[2]};
}

std::string dubious_text(int mark) { return mark ? " <- Dubious reflection" : ""; }

// Cuts a long title and pads a short one with blanks, so the title line is exactly kMaxLineLength
// characters.
std::string full_title(const std::string& t) {
  std::string r = t.substr(0, kMaxLineLength);
  r.resize(kMaxLineLength, ' ');
  return r;
}

// A kind-7 line in the input's own format with a text item added.
std::string kind7_line(const tx::Format& f, const Observation_Table& table, const Vec3<int>& h, const int* ivk,
                       float i, float sigma, const Observation& o, int dubious) {
  // The items must follow the order of the fields in the input's format: indices, the optional
  // vector number, intensity, sigma, five extra values, then the added text.
  std::vector<tx::OutItem> items{h[0], h[1], h[2]};
  // A null ivk leaves the vector number out altogether, as needed for runs without k; it does not
  // write a zero.
  if (ivk) items.emplace_back(*ivk);
  items.insert(items.end(), {i, sigma});
  // The code was read as an integer or a real according to the input format, and must be written
  // back as the same type to suit its field.
  if (table.Code_Is_Integer)
    items.emplace_back(static_cast<int>(std::lround(o.Extra[0])));
  else
    items.emplace_back(o.Extra[0]);
  for (std::size_t j = 1; j < 5; ++j) items.emplace_back(o.Extra[j]);
  const std::string dub = dubious_text(dubious);
  items.emplace_back(dub);
  std::string out;
  tx::write(out, f, items);
  return out;
}

// Adds a text field to the input's format by replacing its last closing parenthesis: (3i4,2f8.2)
// becomes (3i4,2f8.2,a). Without it the remark that kind7_line appends would have no field of its
// own.
tx::Format kind7_format(const Observation_Table& table) {
  std::string f = table.Data_Format;
  const std::size_t close = f.rfind(')');
  if (close != std::string::npos) f = f.substr(0, close) + ",a)";
  return tx::Format::parse(f);
}

}  // namespace

// Chooses one layout and returns from it. The order of the tests matters: Powder overrides
// everything, then a given k, then kinds 7 and 8, and the plain single-crystal layout is what
// remains. Each line takes its angles or extra values from the group's first observation, so merge
// and table must belong together.
std::vector<std::string> Int_File_Lines(const Reduction_Settings& s, const Observation_Table& table,
                                        const Merge_Result& merge, const Symmetry_Context& sym) {
  std::vector<std::string> out;
  const auto& obs = table.Obs;
  // The wavelength found in the data file wins over the setting only for kind 3.
  const float lambda = table.File_Lambda_Given && s.Hkl_Type == 3 ? table.File_Lambda : s.Lambda;
  const std::string lam = tx::fmt_f(lambda, 9, 5);
  if (s.Powder) {
    out.push_back(full_title(s.Title));
    out.emplace_back("Intensities to be read from Zenthrop JBT=-3, IRF=2");
    const tx::Format f = tx::Format::parse("(3i4,i6,2f14.4)");
    for (const Merged_Group& g : merge.Groups) {
      const Vec3<int> h0 = nint3(obs[static_cast<std::size_t>(g.Ini)].H);
      const Vec3<int> ha = representative(h0, sym);
      // The multiplicity is computed with the same Friedel choice as the representative, so that
      // Bijvoet mates are listed and counted consistently.
      const int mult = rf::Reflection_Multiplicity(h0, sym.Spg, sym.Friedel);
      // Converts intensity to amplitude. A negative mean is set to 0, since it has no real square
      // root.
      const float fo = std::sqrt(std::max(g.Mean, 0.0f));
      // From F = sqrt(I) follows sigma(F) = sigma(I)/(2F): an intensity of 100 with sigma 10 gives
      // 10 and 0.5. For F = 0 the quotient is undefined and 0 is written.
      const float sf = fo > 0.0f ? g.Sigma * 0.5f / fo : 0.0f;
      out.push_back(tx::write(f, {ha[0], ha[1], ha[2], mult, fo, sf}));
    }
    return out;
  }
  const bool k7 = s.Hkl_Type == 7;
  // The input's format is parsed only for kind 7, the one kind whose lines are written with it.
  const tx::Format f7 = k7 ? kind7_format(table) : tx::Format();
  if (sym.K_Given) {
    // The vector block the lines' ivk numbers refer to. Kind 7 has it where
    // the input had its own list, which it replaces: a reader takes the first
    // block, and the input's numbering is not the run's.
    std::vector<std::string> block, lines;
    const tx::Format fk = tx::Format::parse("(i4,3f10.4)");
    // Falls back to a zero vector so that an empty star is not indexed.
    const Vec3<float> k1 = sym.Gk.Num_Arms > 0 ? sym.Gk.Star_Arms[0] : Vec3<float>{};
    if (s.Domain) {
      // The averaged reflections carry domain numbers 0, 1 or 2, not arm numbers, so the block
      // written with them must list one vector or the pair k, -k.
      const Domain_Result d = Domain_Average(merge, table, sym);
      if (d.One_Vector) {
        block.push_back(tx::fmt_i(1, 6) + "  ! Number of Propagation vectors (Domain averaged for all k in the star)");
        block.push_back(tx::write(fk, {1, k1[0], k1[1], k1[2]}));
      } else {
        block.push_back(tx::fmt_i(2, 6) + "  ! Number of Propagation vectors (Domain averaged: only k,-k)");
        block.push_back(tx::write(fk, {1, k1[0], k1[1], k1[2]}));
        // Vector 2 is written as the exact negative of the first arm, though the star may hold it
        // in a form that differs by a lattice vector.
        block.push_back(tx::write(fk, {2, -k1[0], -k1[1], -k1[2]}));
      }
      const tx::Format fl = tx::Format::parse("(3i4,i5,2f14.4,i5,4f8.2,a,f8.2,i5,a)");
      for (const Domain_Reflection& r : d.Reflections) {
        // An averaged reflection has no angles of its own; those of the first observation of its
        // first group are shown.
        const Observation& o = obs[static_cast<std::size_t>(r.First_Obs)];
        if (k7) {
          lines.push_back(kind7_line(f7, table, r.H, &r.Ivk, r.Intensity, r.Sigma, o, r.Dubious));
          continue;
        }
        lines.push_back(tx::write(fl, {r.H[0], r.H[1], r.H[2], r.Ivk, r.Intensity, r.Sigma, 1, o.Two_Theta, o.Angles[0],
                                       o.Angles[1], o.Angles[2], "     ", r.R, r.N, dubious_text(r.Dubious)}));
      }
    } else {
      block.push_back(tx::fmt_i(sym.Gk.Num_Arms, 6) + "  ! Number of Propagation vectors (star_k)");
      for (int l = 0; l < sym.Gk.Num_Arms; ++l) {
        const Vec3<float>& kl = sym.Gk.Star_Arms[static_cast<std::size_t>(l)];
        // The number l + 1 is the 1-based arm number that the classification stored in Ivk, so the
        // arms must be written in the order of Star_Arms.
        block.push_back(tx::write(fk, {l + 1, kl[0], kl[1], kl[2]}));
      }
      const tx::Format fl = tx::Format::parse("(3i4,i5,2f14.4,i5,4f8.2,a)");
      for (const Merged_Group& g : merge.Groups) {
        const Observation& o = obs[static_cast<std::size_t>(g.Ini)];
        if (k7) {
          lines.push_back(kind7_line(f7, table, g.H, &g.Ivk, g.Mean, g.Sigma, o, g.Dubious));
          continue;
        }
        lines.push_back(tx::write(fl, {g.H[0], g.H[1], g.H[2], g.Ivk, g.Mean, g.Sigma, 1, o.Two_Theta, o.Angles[0],
                                       o.Angles[1], o.Angles[2], dubious_text(g.Dubious)}));
      }
    }
    if (k7) {
      const auto& h = table.Int_Header;
      // Both ends are clamped to the header's length, so a block position past the end appends
      // instead of reading outside it.
      const std::size_t at = std::min(table.K_Block_At, h.size());
      const std::size_t end = std::min(at + table.K_Block_Lines, h.size());
      out.assign(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(at));
      out.insert(out.end(), block.begin(), block.end());
      out.insert(out.end(), h.begin() + static_cast<std::ptrdiff_t>(end), h.end());
    } else {
      out.push_back(full_title(s.Title));
      out.emplace_back("(3i4,i5,2F14.4,i5,4f8.2)");
      out.push_back(lam + (s.Hkl_Type == 8 ? "   2   0" : "   0   0"));
      out.insert(out.end(), block.begin(), block.end());
    }
    // The reflections were collected apart from the block because the header has to precede both.
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
  }
  if (k7) {
    // Without k the input's header is kept as it is, and the lines have no vector number.
    out = table.Int_Header;
    for (const Merged_Group& g : merge.Groups) {
      const Observation& o = obs[static_cast<std::size_t>(g.Ini)];
      out.push_back(kind7_line(f7, table, nint3(o.H), nullptr, g.Mean, g.Sigma, o, g.Dubious));
    }
    return out;
  }
  out.push_back(full_title(s.Title));
  if (s.Hkl_Type == 8) {
    out.emplace_back("(3i4,2f10.6,i5,f8.5,3f8.2,a)");
    out.emplace_back("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat  Ext  read_strf");
    out.push_back(lam + "    2       0      0.9400    0.9400    0      0       0");
    const tx::Format fl = tx::Format::parse("(3i4,2f10.6,i5,f8.5,3f8.2,a)");
    for (const Merged_Group& g : merge.Groups) {
      const Observation& o = obs[static_cast<std::size_t>(g.Ini)];
      // z3^2/|z|^2 of the scattering vector (1/lambda)(sin g cos n, cos g cos n - 1, sin n);
      // the rotation by omega about the vertical axis changes neither.
      const double deg = 3.14159265358979323846 / 180.0;
      // The angles are in degrees and are converted for the trigonometric functions.
      const double ga = o.Angles[2] * deg, nu = o.Angles[1] * deg;
      const double z1 = std::sin(ga) * std::cos(nu), z2 = std::cos(ga) * std::cos(nu) - 1.0, z3 = std::sin(nu);
      const double zz = z1 * z1 + z2 * z2 + z3 * z3;
      // With nu = 0 the vector lies in the horizontal plane and the factor is 1. With ga = 0 and
      // nu = 90 degrees, z = (0, -1, 1) and the factor is 1 - 1/2 = 0.5. A zero-length vector,
      // where both angles are 0, gets 1 to avoid dividing by zero.
      const float factor = zz > 0.0 ? static_cast<float>(1.0 - z3 * z3 / zz) : 1.0f;
      // The indices stay those of the first observation, the one whose angles gave the factor, and
      // are not moved to the asymmetric unit.
      const Vec3<int> h0 = nint3(o.H);
      out.push_back(tx::write(fl, {h0[0], h0[1], h0[2], g.Mean, g.Sigma, 1, factor, 0.0f, 0.0f, 0.0f,
                                   dubious_text(g.Dubious)}));
    }
    return out;
  }
  out.emplace_back("(3i4,2F14.4,i5,4f8.2)");
  out.push_back(lam + "   0   0");
  const tx::Format fl = tx::Format::parse("(3i4,2f14.4,i5,4f8.2,a)");
  for (const Merged_Group& g : merge.Groups) {
    const Observation& o = obs[static_cast<std::size_t>(g.Ini)];
    // Here equivalents are written under one conventional set of indices, whichever member of the
    // group was measured first.
    const Vec3<int> ha = representative(nint3(o.H), sym);
    out.push_back(tx::write(fl, {ha[0], ha[1], ha[2], g.Mean, g.Sigma, 1, o.Two_Theta, o.Angles[0], o.Angles[1],
                                 o.Angles[2], dubious_text(g.Dubious)}));
  }
  return out;
}

// One line per rejected observation, in the order in which the merge met them, so the lines follow
// the table. r.Obs is an index into table.Obs and is valid only for the table that was merged.
std::vector<std::string> Rej_File_Lines(const Reduction_Settings& s, const Observation_Table& table,
                                        const Merge_Result& merge) {
  std::vector<std::string> out;
  // With k the indices can be fractional and need decimals; rounding them would hide why an
  // observation fits no arm.
  const tx::Format fk = tx::Format::parse("(3f8.4,2f12.3,4f8.2,i12,a)");
  const tx::Format fi = tx::Format::parse("(3i4,2f12.3,4f8.2,i12,a)");
  for (const Rejection& r : merge.Rejected) {
    const Observation& o = table.Obs[static_cast<std::size_t>(r.Obs)];
    if (s.K_Given) {
      out.push_back(tx::write(fk, {o.H[0], o.H[1], o.H[2], o.Intensity, o.Sigma, o.Two_Theta, o.Angles[0],
                                   o.Angles[1], o.Angles[2], o.Numor, r.Reason}));
    } else {
      // Without k the classification worked on rounded indices, and the same rounded values are
      // shown here.
      const Vec3<int> h = nint3(o.H);
      out.push_back(tx::write(fi, {h[0], h[1], h[2], o.Intensity, o.Sigma, o.Two_Theta, o.Angles[0], o.Angles[1],
                                   o.Angles[2], o.Numor, r.Reason}));
    }
  }
  return out;
}

}  // namespace reduction::reduce
