// The per-pattern part of a phase block of the control-file writer: the
// single-crystal scale, domain and extinction lines or the profile lines,
// the cell with its orientation, asymmetry and shift lines, the size and
// strain model lines and the special reflections, in the order the reader
// takes them. Values are written beside (or above) their codewords.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "refine/control/control_write_detail.h"
#include "refine/job/job_data.h"

namespace refine::control::detail {

namespace {

job::Job_Data& J() { return job::Job(); }

// True when the absolute value of Irf is 4 for this phase and pattern, or Cry is 4 for the whole
// job. The answer picks the layout in write_phase_pattern and again in orientation_lines, so all
// the uses must share this one test or the two halves of a block would disagree.
bool integrated(int g, int n) { return std::abs(job::Phase_Pattern(g, n).Irf) == 4 || J().Control.Cry == 4; }

// A header and the values and codes of consecutive slots.
struct Group {
  const char* header;
  // First slot number, in the 1-based numbering that job::Phase_Slot takes.
  int first;
  // Number of consecutive slots from first. Every entry passed to one groups call shares its two
  // formats, so their repeat count has to cover the largest count in the list.
  int count;
};

// Writes the entries strictly in list order, each as its header followed by its slots. Callers
// describe a whole table as data; a table in which one row needs other formats has to be split
// into separate calls.
void groups(Line_Sink& w, int g, int n, std::initializer_list<Group> list, std::string_view vfmt,
            std::string_view cfmt) {
  for (const Group& x : list) {
    w.text(x.header, true);
    phase_pair_range(w, g, n, vfmt, cfmt, x.first, x.count);
  }
}

// Three layouts come out of N_Domains and Num_ScaleFact: scale plus domain fractions when
// N_Domains is not zero, otherwise one row of six scale factors, followed by up to three more
// rows. The extinction rows close the block in every case.
void single_crystal_block(Line_Sink& w, int g, int n) {
  const job::Phase_Control& pc = job::Phase(g);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(g, n);
  w.put("(A,I3)", {"!-------> Scale, Extinction and  Cell Parameters for Pattern #", n});
  const int nd = pc.N_Domains;
  // Maps positions 1 to 24 of the scale and domain list to slots. The positions are not contiguous
  // in slot space, because slots 6 to 11 hold the cell codes and 13 to 19 the extinction
  // parameters. Position 6 is therefore slot 12, position 7 is slot 20 and position 22 is slot 36.
  // Loops must step over positions, not over slots.
  static constexpr int kPositionSlot[24] = {1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                            26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
  auto slot_of = [](int position) { return kPositionSlot[position - 1]; };
  if (nd != 0) {
    w.text("!  Scale Factor + Domain Fractions ", true);
    // Domain d sits at position d + 1, since position 1 is the scale. With 24 domains the last
    // stored one is number 23 at position 24, the end of the table; the 24th is derived and has no
    // position, so 24 is the upper limit here.
    if (nd >= 1 && nd <= 24) {
      // The last fraction is written as what the others leave.
      auto dom = [&](int d) {
        // Both returns must have the same type for the lambda's return type to be deduced, hence
        // the cast to float further down.
        if (d < nd) return job::Phase_Slot(g, n, slot_of(d + 1)).Value;
        // Summed in double and narrowed once at the end. For three domains with stored fractions
        // 0.5 and 0.3, the third is written as 0.2. With a single domain the loop does not run and
        // the fraction is 1.
        double sum = 0.0;
        for (int e = 1; e < nd; ++e) sum += job::Phase_Slot(g, n, slot_of(e + 1)).Value;
        return static_cast<float>(1.0 - sum);
      };
      // Builds the column titles for domains from to to. Both label forms come out 12 characters
      // wide, 11 plus one digit or 10 plus two, to match the F12.6 columns below. The one-digit
      // form is enough for the first row, which never goes past domain 6.
      auto header = [&](int from, int to, bool first) {
        std::string head = first ? "!    Scale   " : "!";
        for (int d = from; d <= to; ++d) {
          // A temporary sink is used only to format one label; its single line is appended to the
          // title and the output sink is not touched.
          Line_Sink t;
          t.put(first ? "(A,I1)" : "(A,I2)", {first ? "        Dom" : "       Dom", d});
          head += t.lines().front();
        }
        w.text(head);
      };
      auto doms = [&](int from, int to) {
        std::vector<OutItem> v;
        for (int d = from; d <= to; ++d) v.emplace_back(dom(d));
        return v;
      };
      // Takes positions, whereas doms takes domain numbers. The code of domain d is at position d
      // + 1, so the two ranges are offset by one when they describe the same domains.
      auto codes_of = [&](int from, int to) {
        std::vector<OutItem> c;
        for (int q = from; q <= to; ++q) c.emplace_back(job::Phase_Slot(g, n, slot_of(q)).Code);
        return c;
      };
      // Up to six domains fit on one row after the scale, giving at most seven values. More than
      // six are split, with five domains on the first row.
      if (nd <= 6) {
        header(1, nd, true);
        std::vector<OutItem> v{job::Phase_Slot(g, n, job::phase_slot::kScale).Value};
        const std::vector<OutItem> d = doms(1, nd);
        v.insert(v.end(), d.begin(), d.end());
        w.put("(1X,G12.4,6F12.6)", v);
        // The last domain's code is not written.
        w.put("(1X,6F12.2)", codes_of(1, nd));
      } else {
        header(1, 5, true);
        std::vector<OutItem> v{job::Phase_Slot(g, n, job::phase_slot::kScale).Value};
        const std::vector<OutItem> d = doms(1, 5);
        v.insert(v.end(), d.begin(), d.end());
        // Positions 1 to 6 are the scale and domains 1 to 5, so each of the six values on this row
        // has its code beneath it.
        const std::vector<OutItem> c = codes_of(1, 6);
        v.insert(v.end(), c.begin(), c.end());
        w.put("(1X,G12.4,5F12.6,/,1X,6F12.2)", v);
        // Full groups of six domains, then the rest (up to seven values).
        int from = 6;
        // A full group is written only while more than six domains would follow the first one in
        // it, which leaves at least one for the closing row. With 12 domains no group is written
        // and the closing row holds domains 6 to 12. With 13, the group 6 to 11 is written and 12
        // and 13 remain. The limit of 18 keeps the last start at 18, so 24 domains give groups
        // from 6 and 12 and a closing row of 18 to 24.
        while (nd - from >= 6 && from + 6 <= 18 && nd > from + 6) {
          header(from, from + 5, false);
          std::vector<OutItem> g6 = doms(from, from + 5);
          // Domains from to from + 5 have their codes one position higher, hence the shifted
          // range.
          const std::vector<OutItem> c6 = codes_of(from + 1, from + 6);
          g6.insert(g6.end(), c6.begin(), c6.end());
          w.put("(1X,6F12.6,/,1X,6F12.2)", g6);
          from += 6;
        }
        header(from, nd, false);
        w.put("(1X,7F12.6)", doms(from, nd));
        // The last row carries six codes whatever the count.
        w.put("(1X,6F12.2)", codes_of(from + 1, from == 18 ? 24 : nd));
      }
    }
  } else {
    w.text("!  Scale Factors ", true);
    std::vector<OutItem> v, c;
    for (int q = 1; q <= 6; ++q) {
      v.emplace_back(job::Phase_Slot(g, n, slot_of(q)).Value);
      c.emplace_back(job::Phase_Slot(g, n, slot_of(q)).Code);
    }
    // The count column and its heading appear together and only when the count is not zero. The
    // value format has to change with them, since v then holds seven items instead of six.
    if (pp.Num_ScaleFact == 0) {
      w.text("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6");
    } else {
      w.text("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact");
      v.emplace_back(pp.Num_ScaleFact);
    }
    w.put(pp.Num_ScaleFact == 0 ? "(6G12.4)" : "(6G12.4,I6)", v);
    w.put("(6F12.2)", c);
    static const char* kHeads[3] = {"!   Sc7        Sc8         Sc9         Sc10        Sc11        Sc12  ",
                                    "!   Sc13       Sc14        Sc15        Sc16        Sc17        Sc18  ",
                                    "!   Sc19       Sc20        Sc21        Sc22        Sc23        Sc24  "};
    for (int block = 0; block < 3; ++block) {
      // Further rows are written whole, even if only part of one is in use. A count of 8 passes
      // the first limit of 7 and writes Sc7 to Sc12 from slots 20 to 25; the next limit is 13, so
      // the loop ends there. The limits rise with block, which is why break is enough.
      if (pp.Num_ScaleFact < 7 + 6 * block) break;
      w.text(kHeads[block], true);
      std::vector<OutItem> bv, bc;
      for (int q = 7 + 6 * block; q < 13 + 6 * block; ++q) {
        bv.emplace_back(job::Phase_Slot(g, n, slot_of(q)).Value);
        bc.emplace_back(job::Phase_Slot(g, n, slot_of(q)).Code);
      }
      w.put("(6G12.4)", bv);
      w.put("(6F12.2)", bc);
    }
  }
  w.text("!  Extinction Parameters ", true);
  w.put("(A,A)", {"! Ext1       Ext2       Ext3       Ext4", "       Ext5       Ext6       Ext7   Ext-Model"});
  // Slots 13 to 19 hold the seven extinction parameters. The model number is appended to the value
  // row only, so the code row has one column fewer.
  std::vector<OutItem> v = phase_range(g, n, 13, 7, false);
  v.emplace_back(pc.Ext_Model);
  w.put("(7G11.4,I4)", v);
  w.put("(7F11.2)", phase_range(g, n, 13, 7, true));
}

// Uni selects between two layouts that read largely the same slots with different headings and
// formats. Each put call carries a value row and its code row, divided by the slash in the format,
// so the item order must match: values, then the model number, then codes. Adding a column means
// changing the heading, both halves of the format and both halves of the list.
void profile_block(Line_Sink& w, int g, int n) {
  const job::Phase_Control& pc = job::Phase(g);
  const job::Phase_Microstructure& ms = job::Microstructure(g);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(g, n);
  const job::Pattern_Control& pat = job::Pattern(n);
  const job::Resolution_Tables& r = job::Resolution(n);
  // Slots 18 to 20 hold Str1 to Str3 only in these cases. Otherwise they may belong to the table
  // written by strain_table, which starts at slot 18: with Str 1 and Strain_Model 3 they are
  // S_400, S_040 and S_004. Zeros are then written here for both value and code, so those numbers
  // do not show up under the wrong heading.
  const bool strain = pc.Str == 0 || pc.Str == 3 || (pc.Str == 1 && ms.Strain_Model == 0);
  auto sv = [&](int s) { return strain ? job::Phase_Slot(g, n, s).Value : 0.0f; };
  auto sc = [&](int s) { return strain ? job::Phase_Slot(g, n, s).Code : 0.0f; };
  const int z = ms.Size_Model;
  // These size models have their parameters written by size_strain_lines. For models -9 to -2,
  // slot kSize1 is the size parameter of the first condition there, so the Lorentzian size column
  // is filled with a zero value and a zero code here. The column itself must stay, because the row
  // has a fixed number of fields.
  const bool no_lor = z >= 15 || (z >= -9 && z <= -2);
  const float lor = no_lor ? 0.0f : job::Phase_Slot(g, n, job::phase_slot::kSize1).Value,
              lor_code = no_lor ? 0.0f : job::Phase_Slot(g, n, job::phase_slot::kSize1).Code;
  w.put("(A,I3)", {"!-------> Profile Parameters for Pattern #", n});
  if (pat.Uni == 1) {
    w.put("(A,A)", {"!  Scale       Extinc      Bov     Str1", "     Str2     Str3    Strain-Model"});
    w.put("(G12.5,5F9.4,I8,/,F12.5,5F9.2)",
          {job::Phase_Slot(g, n, job::phase_slot::kScale).Value, job::Phase_Slot(g, n, job::phase_slot::kShape1).Value,
           job::Phase_Slot(g, n, job::phase_slot::kBover).Value, sv(18), sv(19), sv(20), ms.Strain_Model,
           job::Phase_Slot(g, n, job::phase_slot::kScale).Code, job::Phase_Slot(g, n, job::phase_slot::kShape1).Code,
           job::Phase_Slot(g, n, job::phase_slot::kBover).Code, sc(18), sc(19), sc(20)});
    w.put("(A,A)", {"!     Sig-2      Sig-1      Sig-0        Xt  ", "       Yt         Z1      Z0      Size-Model"});
    // With an instrument resolution in use, the slots hold shifts relative to it. The sum of both
    // is printed on a line starting with an exclamation mark, for information only; the row that
    // follows still holds the bare shifts. When the instrument part is interpolated from a list, a
    // notice takes the place of the sums.
    if (pat.Res != 0) {
      if (r.Sig_Gam_From_List)
        w.text("!  Instrumental Sigma interpolated from list in IRF file (Only sample contribution is refined)");
      else
        w.put("(A,F10.3,2F11.3,A)", {"!", r.Sig2_i + job::Phase_Slot(g, n, job::phase_slot::kU).Value,
                                     r.Sig1_i + job::Phase_Slot(g, n, job::phase_slot::kV).Value,
                                     r.Sig0_i + job::Phase_Slot(g, n, job::phase_slot::kW).Value,
                                     " <- Instr. par. + shifts. Only shifts are refined"});
    }
    w.put("(7F11.3,I4,/,7F11.2)",
          {job::Phase_Slot(g, n, job::phase_slot::kU).Value, job::Phase_Slot(g, n, job::phase_slot::kV).Value,
           job::Phase_Slot(g, n, job::phase_slot::kW).Value, job::Phase_Slot(g, n, job::phase_slot::kX).Value,
           job::Phase_Slot(g, n, job::phase_slot::kY).Value, job::Phase_Slot(g, n, job::phase_slot::kGaussSize).Value,
           lor, z, job::Phase_Slot(g, n, job::phase_slot::kU).Code, job::Phase_Slot(g, n, job::phase_slot::kV).Code,
           job::Phase_Slot(g, n, job::phase_slot::kW).Code, job::Phase_Slot(g, n, job::phase_slot::kX).Code,
           job::Phase_Slot(g, n, job::phase_slot::kY).Code, job::Phase_Slot(g, n, job::phase_slot::kGaussSize).Code,
           lor_code});
    w.put("(A,A)", {"!    Gam-2     Gam-1     Gam-0     LStr", "       LSiz  "});
    if (pat.Res != 0) {
      if (r.Sig_Gam_From_List)
        w.text("!  Instrumental Gamma interpolated from list in IRF file (Only sample contribution is refined)");
      else
        w.put("(A,F9.3,2F10.3,A)", {"!", r.Gamma2_i + job::Phase_Slot(g, n, job::phase_slot::kURight).Value,
                                    r.Gamma1_i + job::Phase_Slot(g, n, job::phase_slot::kVRight).Value,
                                    r.Gamma0_i + job::Phase_Slot(g, n, job::phase_slot::kWRight).Value,
                                    " <- Instr. par. + shifts. Only shifts are refined"});
    }
    // In this layout slots 46 to 50 hold the Gamma, LStr and LSiz terms and are written whatever
    // Npr is. In the other layout the same slots are written only for Npr 11.
    phase_pair_range(w, g, n, "(5F10.3)", "(5F10.2)", 46, 5);
  } else {
    w.put("(A,A)", {"!  Scale        Shape1      Bov      Str1", "      Str2      Str3   Strain-Model"});
    w.put("(G12.5,5F10.5,I8,/,F12.5,5F10.3)",
          {job::Phase_Slot(g, n, job::phase_slot::kScale).Value, job::Phase_Slot(g, n, job::phase_slot::kShape1).Value,
           job::Phase_Slot(g, n, job::phase_slot::kBover).Value, sv(18), sv(19), sv(20), ms.Strain_Model,
           job::Phase_Slot(g, n, job::phase_slot::kScale).Code, job::Phase_Slot(g, n, job::phase_slot::kShape1).Code,
           job::Phase_Slot(g, n, job::phase_slot::kBover).Code, sc(18), sc(19), sc(20)});
    if (pp.Npr == 11)
      w.put("(A,A)", {"!       Ul        Vl         Wl          Xl  ", "       Y        GauSiz    LorSiz Size-Model"});
    else
      w.put("(A,A)", {"!       U         V          W           X   ", "       Y        GauSiz   LorSiz Size-Model"});
    w.put("(7F11.6,I5,/,7F11.3)",
          {job::Phase_Slot(g, n, job::phase_slot::kU).Value, job::Phase_Slot(g, n, job::phase_slot::kV).Value,
           job::Phase_Slot(g, n, job::phase_slot::kW).Value, job::Phase_Slot(g, n, job::phase_slot::kX).Value,
           job::Phase_Slot(g, n, job::phase_slot::kY).Value, job::Phase_Slot(g, n, job::phase_slot::kGaussSize).Value,
           lor, z, job::Phase_Slot(g, n, job::phase_slot::kU).Code, job::Phase_Slot(g, n, job::phase_slot::kV).Code,
           job::Phase_Slot(g, n, job::phase_slot::kW).Code, job::Phase_Slot(g, n, job::phase_slot::kX).Code,
           job::Phase_Slot(g, n, job::phase_slot::kY).Code, job::Phase_Slot(g, n, job::phase_slot::kGaussSize).Code,
           lor_code});
    // Npr 11 has a second set of shape parameters, so this extra heading and pair of rows must
    // follow the first set directly.
    if (pp.Npr == 11) {
      w.text("!       Ur        Vr         Wr        Etar0       Xr   ", true);
      phase_pair_range(w, g, n, "(5F11.6)", "(5F11.2)", 46, 5);
    }
  }
}

// The six cell values come from the per-pattern Phase_Cell_Table, while their codes are in slots 6
// to 11. The free text of Cell_Info ends the value row, so its length cannot push any number out
// of its column.
void cell_lines(Line_Sink& w, int g, int n) {
  const job::Phase_Control& pc = job::Phase(g);
  const auto& cell = job::Microstructure(g).Phase_Cell_Table[ix(n)];
  w.put("(A,A)", {"!     a          b         c        alpha", "      beta       gamma      #Cell Info"});
  std::vector<OutItem> items{cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], pc.Cell_Info.trimmed()};
  const std::vector<OutItem> codes = phase_range(g, n, 6, 6, true);
  items.insert(items.end(), codes.begin(), codes.end());
  w.put("(6F11.6,3X,A,/,6F11.5)", items);
}

// The layout depends on the integrated test first, then on Uni, then on Npr. The phase shift lines
// and the preferred orientation axes are added after any of the non-integrated layouts.
void orientation_lines(Line_Sink& w, int g, int n) {
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(g, n);
  const job::Pattern_Control& pat = job::Pattern(n);
  const job::Resolution_Tables& r = job::Resolution(n);
  // Integrated data get slots 35 to 39 alone. The early return also skips the phase shift lines
  // and the axis table below, even if Ph_Shift or Nor would ask for them.
  if (integrated(g, n)) {
    w.text("! x-Lambda/2  +          Not yet used parameters");
    phase_pair_range(w, g, n, "(5F12.5)", "(5F12.2)", 35, 5);
    return;
  }
  if (pat.Uni == 1) {
    // Npr 13 changes only the title of the last column; the six slots written below are the same.
    w.text(pp.Npr == 13 ? "!      Pref1      Pref2        alph0       beta0       alph1       Kappa"
                        : "!      Pref1      Pref2        alph0       beta0       alph1       beta1");
    if (pat.Res != 0) {
      if (r.Alpha_Beta_From_List)
        w.text("!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)");
      else
        w.put("(A,4F12.6,A)",
              {"!  Instr. par. + shifts:", r.Alpha0_i + job::Phase_Slot(g, n, job::phase_slot::kAsym1).Value,
               r.Beta0_i + job::Phase_Slot(g, n, job::phase_slot::kAsym2).Value,
               r.Alpha1_i + job::Phase_Slot(g, n, job::phase_slot::kAsym3).Value,
               r.Beta1_i + job::Phase_Slot(g, n, job::phase_slot::kAsym4).Value, " <- Only shifts are refined"});
    }
    // The six parameters lie in two separate runs, 12 to 14 and 35 to 37, so they are listed one
    // by one rather than passed as a range.
    phase_pair(w, g, n, "(6F12.6)", "(6F12.2)", {12, 13, 14, 35, 36, 37});
    // Npr 10 needs a second set of four alpha and beta terms, kept in slots 60 to 63. Their
    // optional line of sums follows the same rule as the one above.
    if (pp.Npr == 10) {
      w.text("!     alph0t      beta0t      alph1t      beta1t");
      if (pat.Res != 0)
        w.put("(A,4F12.6,A)",
              {"!  Instr. par. + shifts:", r.Alpha0t_i + job::Phase_Slot(g, n, job::phase_slot::kAlpha0T).Value,
               r.Beta0t_i + job::Phase_Slot(g, n, job::phase_slot::kBeta0T).Value,
               r.Alpha1t_i + job::Phase_Slot(g, n, job::phase_slot::kAlpha1T).Value,
               r.Beta1t_i + job::Phase_Slot(g, n, job::phase_slot::kBeta1T).Value, " <- Only shifts are refined"});
      phase_pair_range(w, g, n, "(4F12.6)", "(4F12.2)", 60, 4);
    }
  } else if (pp.Npr == 7) {
    w.text("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
    // Npr 7 carries S_L and D_L, slots 41 and 42, on this same row, which makes eight columns.
    // That profile gets no extra shape line from wavelength_and_shape_lines.
    phase_pair(w, g, n, "(8F9.5)", "(8F9.2)", {12, 13, 14, 35, 36, 37, 41, 42});
  } else {
    w.text("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ", true);
    phase_pair(w, g, n, "(6F9.5)", "(6F9.2)", {12, 13, 14, 35, 36, 37});
  }
  // Slots 95 to 97 are written for any non-integrated pattern with Ph_Shift set. The codes use the
  // same six-decimal format as the values.
  if (pp.Ph_Shift != 0) {
    w.text("!      Zero_ph      SyCos_ph      SySin_ph ", true);
    phase_pair(w, g, n, "(3F14.6)", "(3F14.6)", {95, 96, 97});
  }
  // The reader takes the axis table for the two March-Dollase models only.
  if (pat.Nor == 2 || pat.Nor == 3) {
    if (pat.Nor == 2) {
      w.text("!  March-Dollase multi-axial model for preferred orientation (naxes)");
      w.put("(I6)", {pp.naxes});
    } else {
      w.text("!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)");
      w.put("(2I6)", {pp.naxes, pp.N_Int_steps});
    }
    w.text("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    // At most five axes are written, whatever naxes says on the line above. Each axis takes four
    // entries of PO_Axes, of which the first three are written, so axis 2 uses entries 5 to 7.
    // Ratio and fraction each advance by two slots per axis: axis 3 reads kPrefRatio1 + 4 and
    // kPrefFraction1 + 4.
    for (int i = 1; i <= std::min(pp.naxes, 5); ++i) {
      const auto& ax = pp.PO_Axes;
      w.put("(3F6.2,2(F12.4,F9.3))", {ax[ix(4 * i - 3)], ax[ix(4 * i - 2)], ax[ix(4 * i - 1)],
                                      job::Phase_Slot(g, n, job::phase_slot::kPrefRatio1 + 2 * (i - 1)).Value,
                                      job::Phase_Slot(g, n, job::phase_slot::kPrefRatio1 + 2 * (i - 1)).Code,
                                      job::Phase_Slot(g, n, job::phase_slot::kPrefFraction1 + 2 * (i - 1)).Value,
                                      job::Phase_Slot(g, n, job::phase_slot::kPrefFraction1 + 2 * (i - 1)).Code});
    }
  }
}

void wavelength_and_shape_lines(Line_Sink& w, int g, int n) {
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(g, n);
  const job::Pattern_Control& pat = job::Pattern(n);
  // The second wavelength has its own three terms in slots 43 to 45. The trailing label goes on
  // the value row only, so the code row uses a format without the text field.
  if (pat.Lambda2_UVW_Given == 1) {
    w.text("!Additional U,V,W parameters for Lambda2");
    std::vector<OutItem> v = phase_range(g, n, 43, 3, false);
    v.emplace_back("   <--  U2,V2,W2 for lambda(2) ");
    w.put("(3F11.6,A)", v);
    w.put("(3F11.6)", phase_range(g, n, 43, 3, true));
  }
  // Npr 4 and everything from 8 up have two extra parameters. They are written as value and code
  // side by side on one line, unlike the paired rows elsewhere.
  if (pp.Npr == 4 || pp.Npr >= 8) {
    const std::vector<OutItem> items{job::Phase_Slot(g, n, job::phase_slot::kExtraShape1).Value,
                                     job::Phase_Slot(g, n, job::phase_slot::kExtraShape1).Code,
                                     job::Phase_Slot(g, n, job::phase_slot::kExtraShape2).Value,
                                     job::Phase_Slot(g, n, job::phase_slot::kExtraShape2).Code};
    // The same two slots serve as absorption corrections when Job is -1. Only the heading and the
    // caption inside the format differ, so the numbers read back into the same place either way.
    if (pat.Job == -1) {
      w.text("!Absorption correction parameters");
      w.put("(2(F10.5,F8.2),'            ABS: ABSCOR1  ABSCOR2')", items);
    } else {
      w.text(pp.Npr == 12 ? "!Additional asymmetry parameters (S_L, D_L)" : "!Additional shape parameters");
      w.put("(2(F10.5,F8.2),'            Shape: Shp1 CShp1 & Shp2 CShp2')", items);
    }
  }
}

// Writes the three general shifts and ModS, then whatever further lines ModS calls for: a
// direction vector for 1 and -1, a table per Laue class for the codes around 100, or a list of
// reflection conditions for -2 to -10. Any other value ends after the general shifts.
void shift_lines(Line_Sink& w, int g, int n) {
  const job::Phase_Control& pc = job::Phase(g);
  const job::Phase_Microstructure& ms = job::Microstructure(g);
  // The reader takes the shift lines for Sol 1.
  if (pc.Sol != 1) return;
  // ModS is written on the value row and also drives the switch below, so the number in the file
  // and the lines that follow it always agree.
  const int m = ms.ModS;
  w.text("!   Shift1    Shift2    Shift3    ModS");
  std::vector<OutItem> items = phase_range(g, n, 38, 3, false);
  items.emplace_back(m);
  const std::vector<OutItem> codes = phase_range(g, n, 38, 3, true);
  items.insert(items.end(), codes.begin(), codes.end());
  w.put("(3F10.5,i8/3F10.2)", items);
  const std::string_view v6 = "(6F12.5)", c6 = "(6F12.2)";
  const char* d4a = "!   D4_400      D4_040      D4_004      D4_220      D4_202";
  // In the Laue class tables the D2 terms start at slot 64 and the D4 terms at slot 70, however
  // few D2 terms a class has. Class 103 uses 64 to 66 and 70 to 75, leaving 67 to 69 unwritten.
  // The lowest symmetry, 101, fills 64 to 84 without a gap.
  switch (m) {
    case 1:
    case -1: {
      const auto& d = ms.Shift_Direction.V;
      w.put("(3F8.4,12X,A)", {d[0], d[1], d[2], " Shift-cos(1) or Shift-sin(-1) axis"});
      break;
    }
    case 101:
      groups(w, g, n, {{"!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   (Laue: -1)", 64, 6},
                       {d4a, 70, 5},
                       {"!   D4_022      D4_211      D4_121      D4_112      D4_310", 75, 5},
                       {"!   D4_301      D4_130      D4_103      D4_013      D4_031", 80, 5}},
             v6, c6);
      break;
    case 102:
      groups(w, g, n, {{"!   D2_200      D2_020      D2_002      D2_101   (Laue:2/m||b) ", 64, 4},
                       {d4a, 70, 5},
                       {"!   D4_022      D4_121      D4_301      D4_103", 75, 4}},
             v6, c6);
      break;
    case -102:
      groups(w, g, n, {{"!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)", 64, 4},
                       {d4a, 70, 5},
                       {"!   D4_022      D4_112      D4_310      D4_130", 75, 4}},
             v6, c6);
      break;
    case 103:
      groups(w, g, n, {{"!   D2_200      D2_020      D2_002    (Laue:mmm)", 64, 3},
                       {"!   D4_400      D4_040      D4_004      D4_220      D4_202       D4_022", 70, 6}},
             v6, c6);
      break;
    case 104:
    case 105:
      groups(w, g, n, {{m == 104 ? "!   D2_200      D2_002     (Laue:4/m)" : "!   D2_200      D2_002     (Laue:4/mmm) ",
                        64, 2},
                       {"!   D4_400      D4_004      D4_220      D4_202 ", 70, 4}},
             v6, c6);
      break;
    case 106:
    case 107:
      groups(w, g, n, {{m == 106 ? "!   D2_200      D2_002     (Laue:-3 R)  " : "!   D2_200      D2_002     (Laue:-3m R)",
                        64, 2},
                       {"!   D4_400      D4_004      D4_112      D4_211", 70, 4}},
             v6, c6);
      break;
    case 108:
    case 109:
    case 110:
    case 111:
    case 112: {
      static const char* kHeads[5] = {"!   D2_200      D2_002     (Laue:-3 H)", "!   D2_200      D2_002     (Laue:-3m1)",
                                      "!   D2_200      D2_002     (Laue:-31m)", "!   D2_200      D2_002     (Laue:6/m)",
                                      "!   D2_200      D2_002     (Laue:6/mmm)"};
      // Classes 108 to 112 share one layout and differ only in the title, picked by the distance
      // from 108; 111 gives index 3, the 6/m heading. The case labels above keep the index between
      // 0 and 4.
      groups(w, g, n, {{kHeads[m - 108], 64, 2}, {"!   D4_400      D4_004      D4_112", 70, 3}}, v6, c6);
      break;
    }
    case 113:
    case 114:
      groups(w, g, n, {{m == 113 ? "!   D2_200     (Laue: m3)" : "!   D2_200     (Laue: m3m)", 64, 1},
                       {"!   D4_400      D4_220    ", 70, 2}},
             v6, c6);
      break;
    default:
      // A negative ModS gives the number of conditions, so -3 writes three lines. Condition k
      // takes its parameter from slot kShiftModel1 + k - 1, making the first one kShiftModel1
      // itself.
      if (m < -1 && m >= -10) {
        w.text("! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ", true);
        for (int k = 1; k <= -m; ++k) {
          const auto& c = ms.Shift_Condition_List[ix(k)].N;
          w.put("(13X,5I7,F12.5,F10.3)",
                {c[0], c[1], c[2], c[3], c[4], job::Phase_Slot(g, n, (job::phase_slot::kShiftModel1 - 1) + k).Value,
                 job::Phase_Slot(g, n, (job::phase_slot::kShiftModel1 - 1) + k).Code});
        }
      }
      break;
  }
}

// Spherical-harmonic size tables: header, first slot, count.
void harmonic_size(Line_Sink& w, int g, int n, int az) {
  const std::string_view v = "(6F11.6)", c = "(6F11.2)";
  switch (az) {
    case 15:
      groups(w, g, n, {{"!   Y00        Y20         Y22+       Y22-        Y40       Y42+", 51, 6},
                       {"!   Y42-       Y44+        Y44-", 57, 3}}, v, c);
      break;
    case 16:
      groups(w, g, n, {{"!   Y00        Y20         Y40        Y43-        Y60       Y63 ", 51, 6}, {"!   Y66+ ", 57, 1}}, v,
             c);
      break;
    case 17: groups(w, g, n, {{"!   K00        K41         K61        K62         K81 ", 51, 5}}, v, c); break;
    case 18: groups(w, g, n, {{"!   Y00        Y20         Y22+       Y40         Y42+      Y44+ ", 51, 6}}, v, c); break;
    case 19: groups(w, g, n, {{"!   Y00        Y20         Y40        Y60         Y66+      Y66- ", 51, 6}}, v, c); break;
    case 20: groups(w, g, n, {{"!   Y00        Y20         Y40        Y43+        Y43- ", 51, 5}}, v, c); break;
    case 21:
      groups(w, g, n, {{"!   Y00        Y20         Y40        Y44+        Y44-      Y60 ", 51, 6},
                       {"!   Y64+       Y64-+ ", 57, 2}}, v, c);
      break;
    case 22: groups(w, g, n, {{"!   Y00        Y20         Y21+       Y21-        Y22+      Y22- ", 51, 6}}, v, c); break;
    default: break;
  }
}

// Uses slots 51 to 56, the same ones in which harmonic_size keeps its first six terms. The flag
// decides whether the line naming the six terms is added; the numbers are written alike in both
// cases.
void quadratic_size(Line_Sink& w, int g, int n, bool column_header) {
  if (column_header) {
    w.text("! Generalised size parameters (quadratic form): ", true);
    w.text("!      h2           k2           l2          2hk          2hl          2kl");
  } else {
    w.text("! Generalised size parameters (quadratic form):");
  }
  phase_pair_range(w, g, n, "(6G13.5)", "(6F13.2)", 51, 6);
}

// The Laue-class strain tables (S_hkl terms, or spherical harmonics for Str 4).
void strain_table(Line_Sink& w, int g, int n, int model, bool harmonics) {
  const std::string_view v = "(6F14.6)", c = "(6F14.2)";
  const char* s4 = "!       S_400         S_004         S_220         S_202";
  const char* s3r = "!       S_400         S_004         S_112         S_211";
  const char* s3h = "!       S_400         S_004         S_112";
  if (!harmonics) {
    switch (model) {
      case -2:
        groups(w, g, n, {{"!       S_400         S_040         S_004         S_220         S_202", 18, 5},
                         {"!       S_022         S_112         S_310         S_130", 23, 4}}, v, c);
        break;
      case 1:
        groups(w, g, n, {{"!   S_400         S_040         S_004         S_220         S_202", 18, 5},
                         {"!   S_022         S_211         S_121         S_112         S_310", 23, 5},
                         {"!   S_301         S_130         S_103         S_013         S_031", 28, 5}}, v, c);
        break;
      case 2:
        // The first code line of this class carries six decimals.
        w.text("!   S_400         S_040         S_004         S_220         S_202");
        // Written apart from the second row because groups would apply one code format to both.
        phase_pair_range(w, g, n, "(5F14.6)", "(5F14.6)", 18, 5);
        groups(w, g, n, {{"!       S_022         S_121         S_301         S_103", 23, 4}}, v, c);
        break;
      case 3:
        // Six terms share one row here, so the columns are 13 wide instead of 14.
        groups(w, g, n, {{"!      S_400        S_040        S_004        S_220        S_202        S_022", 18, 6}},
               "(6F13.6)", "(6F13.2)");
        break;
      case 4: case 5: groups(w, g, n, {{s4, 18, 4}}, v, c); break;
      case 6: case 7: groups(w, g, n, {{s3r, 18, 4}}, v, c); break;
      case 8: case 9: case 10: case 11: case 12: groups(w, g, n, {{s3h, 18, 3}}, v, c); break;
      case 13: case 14: groups(w, g, n, {{"!       S_400         S_220", 18, 2}}, v, c); break;
      default: break;
    }
    return;
  }
  switch (model) {
    case -2:
      groups(w, g, n, {{"!     Y00           Y20          Y22+          Y22-           Y40  (Strain)", 18, 5},
                       {"!     Y42+          Y42-         Y44+          Y44-                (Strain)", 23, 4}}, v, c);
      break;
    case 1:
      groups(w, g, n, {{"!     Y00           Y20          Y21+          Y21-          Y22+  (Strain)", 18, 5},
                       {"!     Y22-                                                         (Strain)", 23, 1}}, v, c);
      break;
    case 2:
      groups(w, g, n, {{"!       Y00           Y20           Y22+          Y22-          Y40  (Strain)", 18, 5},
                       {"!       Y42+          Y42-          Y44+          Y44-               (Strain)", 23, 4}}, v, c);
      break;
    case 3:
      groups(w, g, n, {{"!      Y00          Y20          Y22+         Y40          Y42+         Y44+  (Strain)", 18, 6}},
             "(6F13.6)", "(6F13.2)");
      break;
    case 4:
      // The rows of this class hold four terms instead of five, which is why the second one starts
      // at slot 22 and not at 23.
      groups(w, g, n, {{"!       Y00           Y20           Y40           Y44+  (Strain)", 18, 4},
                       {"!       Y44-          Y60           Y64+          Y64-  (Strain)", 22, 4}}, v, c);
      break;
    case 5:
      groups(w, g, n, {{"!       Y00           Y20           Y40           Y44+   (Strain)", 18, 4},
                       {"!       Y60           Y64+                               (Strain)", 22, 2}}, v, c);
      break;
    case 6:
    case 8:
      groups(w, g, n, {{"!       Y00           Y20           Y40           Y43+   (Strain)", 18, 4},
                       {"!       Y43-                                             (Strain)", 22, 1}}, v, c);
      break;
    case 7:
    case 9:
    case 10:
      groups(w, g, n, {{"!       Y00           Y20           Y40           Y43-  (Strain)", 18, 4},
                       {"!       Y60           Y63-          Y66+                (Strain)", 22, 3}}, v, c);
      break;
    case 11:
      groups(w, g, n, {{"!       Y00           Y20           Y40           Y60     (Strain)", 18, 4},
                       {"!       Y66+          Y66-                                (Strain)", 22, 2}}, v, c);
      break;
    case 12:
      groups(w, g, n, {{"!       Y00           Y20           Y40           Y60      (Strain)", 18, 4},
                       {"!       Y66+                                               (Strain)", 22, 1}}, v, c);
      break;
    case 13:
      groups(w, g, n, {{"!         K00            K41           K61           K62           K81   (Strain)", 18, 5}}, v,
             c);
      break;
    case 14:
      groups(w, g, n, {{"!          K00           K41           K61           K81   (Strain)", 18, 4}}, v, c);
      break;
    default: break;
  }
}

// Writes size lines first, then strain lines, then the Lorentzian coefficient and the TLS values.
// Str chooses the broad path, and Size_Model and Strain_Model the detail. With Str -1, Size_Model
// 0 and Strain_Model 3, no size model lines appear; the quadratic form from slots 51 to 56 comes
// next, followed by the S_hkl table from slots 18 to 23.
void size_strain_lines(Line_Sink& w, int g, int n) {
  const job::Phase_Control& pc = job::Phase(g);
  const job::Phase_Microstructure& ms = job::Microstructure(g);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(g, n);
  const int str = pc.Str, z = ms.Size_Model, m = ms.Strain_Model;
  // The order and conditions are those of the reader.
  if (str < 2 || str == 4) {
    const int az = std::abs(z);
    if (az == 1) {
      const auto& d = ms.Size_Direction.V;
      w.put("(3F8.4,12X,A)", {d[0], d[1], d[2], " Platelet-Needle vector (Size)"});
    } else if (z >= -9 && z <= -2) {
      w.text("! Selective Size-Broadening:");
      w.text("! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code");
      for (int k = 1; k <= -z; ++k) {
        const job::Size_Condition& c = ms.Size_Condition_List[ix(k)];
        w.put("(3I3,4X,5F7.2,F12.5,F10.3)",
              {c.Signs[0], c.Signs[1], c.Signs[2], c.Values[0], c.Values[1], c.Values[2], c.Values[3], c.Values[4],
               job::Phase_Slot(g, n, (job::phase_slot::kSize1 - 1) + k).Value,
               job::Phase_Slot(g, n, (job::phase_slot::kSize1 - 1) + k).Code});
      }
    } else if (az >= 15 && z != 30) {
      harmonic_size(w, g, n, az);
    }
    if (str == 0) {
      if (m == 7) {
        const auto& d = ms.Strain_Direction.V;
        w.put("(3F8.4,12X,A)", {d[0], d[1], d[2], " Axial vector for microstrains"});
      }
      // Slots 21 to 25 continue directly after Str1 to Str3, which profile_block has written from
      // slots 18 to 20 for Str 0.
      if (m > 8) {
        w.text("! 5 additional strain parameters (IstrainModel>8)");
        phase_pair_range(w, g, n, "(5F14.5)", "(5F14.2)", 21, 5);
      }
    }
  }
  // Size_Model 30 leads here for any value of Str, while Str 2 does so for any size model.
  if (str == 2 || z == 30) quadratic_size(w, g, n, true);
  if (std::abs(str) == 1 || str == 4) {
    // Without a strain model the general form applies: twelve terms in slots 21 to 32, written as
    // two rows of six. Otherwise strain_table takes over, with Str 4 selecting harmonics and the
    // other two values S_hkl terms. Str -1 puts the quadratic size form in front of its table.
    if (m == 0) {
      w.text("! 12 General strain parameters:");
      phase_pair_range(w, g, n, "(6G13.5)", "(6F13.2)", 21, 6);
      phase_pair_range(w, g, n, "(6G13.5)", "(6F13.2)", 27, 6);
    } else {
      if (str == -1) quadratic_size(w, g, n, false);
      strain_table(w, g, n, m, str == 4);
    }
  } else if (str == 3) {
    quadratic_size(w, g, n, false);
    w.text("! 12 Additional strain parameters:");
    phase_pair_range(w, g, n, "(6G13.5)", "(6F13.2)", 21, 6);
    phase_pair_range(w, g, n, "(6G13.5)", "(6F13.2)", 27, 6);
  }
  // This condition does not look at Str, so the line can follow any of the strain layouts above.
  if (m != 0 && pp.Npr >= 7) {
    w.text("!  Lorentzian strain coeff.+ code ", true);
    w.put("(2F14.5)", {job::Phase_Slot(g, n, job::phase_slot::kLorentzStrain).Value,
                       job::Phase_Slot(g, n, job::phase_slot::kLorentzStrain).Code});
  }
  if (pc.Furth != 0 && std::abs(pc.Jbt) == 4) {
    w.text("! TLS parameters: ", true);
    // The names come from Form_Factor_Names and the parameters from the slots right after
    // kPhaseSySin, the first one at kPhaseSySin + 1. No more than 200 are written even if Furth is
    // larger.
    for (int i = 1; i <= std::min(pc.Furth, 200); ++i)
      w.put("(A,F14.6,F14.6)",
            {pc.Form_Factor_Names[ix(i)].view(), job::Phase_Slot(g, n, job::phase_slot::kPhaseSySin + i).Value,
             job::Phase_Slot(g, n, job::phase_slot::kPhaseSySin + i).Code});
  }
}

// Each reflection owns five consecutive slots, written as value and code pairs after its four
// integers. Nothing at all is written, not even the heading, when the phase has no special
// reflections in this pattern.
void special_reflections(Line_Sink& w, int g, int n) {
  job::Job_Data& j = J();
  const int count = job::Phase_Pattern(g, n).Nsp_Ref;
  if (count <= 0) return;
  // The formats differ only in the first of the ten real fields. Both expect four integers and ten
  // reals, the number of items built in the loop.
  const std::string_view format = job::Pattern(n).Uni == 1 ? "(3i4,i5,2f12.3,4(f12.5,f12.3))"
                                                           : "(3i4,i5,g13.5,f12.3,4(f12.5,f12.3))";
  w.text("! Special reflections: ", true);
  w.text("!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift    Del_U/sig1      "
         "Code     Del_Y/gam2     Code");
  int before = 0;
  // Reflections of a pattern are numbered on through its phases, so those of the earlier phases
  // must be counted first. A negative count is taken as zero, or it would pull the following
  // phases back onto slots already in use.
  for (int q = 1; q < g; ++q) before += std::max(job::Phase_Pattern(q, n).Nsp_Ref, 0);
  const auto& table = j.Phase_Areas.Special_Reflection_Indices;
  for (int k = 1; k <= count; ++k) {
    // Offset just below the five slots of reflection k. For phase 2, with three reflections in
    // phase 1, k = 2 gives SpRef_Base + 20, so slots SpRef_Base + 21 to SpRef_Base + 25 are
    // written.
    const int b = job::Phase(g).SpRef_Base + 5 * (before + k - 1);
    // Offsets grow with k, so once one reflection would pass the last slot, all later ones would
    // too and the loop can end. Fewer lines than Nsp_Ref are then written.
    if (b + 5 > job::kPhaseSlots) break;
    std::array<int, 4> hkl{};
    // The indices stay at zero when the table is not allocated or does not reach this reflection,
    // phase or pattern; the line is still written with its slot values. The cast only takes off
    // the const added by the reference above, and the entry is copied into hkl.
    if (table.allocated && k <= table.Reflections && g <= table.Phases && n <= table.Patterns)
      hkl = const_cast<job::Special_Reflection_Table&>(table).at(k, g, n);
    std::vector<OutItem> items{hkl[0], hkl[1], hkl[2], hkl[3]};
    for (int c = 1; c <= 5; ++c) {
      items.emplace_back(job::Phase_Slot(g, n, b + c).Value);
      items.emplace_back(job::Phase_Slot(g, n, b + c).Code);
    }
    w.put(format, items);
  }
}

}  // namespace

// Writes the block for phase g in pattern n, both counted from 1. The job data are only read; the
// output goes to w. The calls must stay in this order, as the file is read back sequentially.
// Shift lines are left out for integrated data, while the size and strain lines and the special
// reflections are tried for both kinds and decide for themselves what to write.
void write_phase_pattern(Line_Sink& w, int g, int n) {
  if (integrated(g, n))
    single_crystal_block(w, g, n);
  else
    profile_block(w, g, n);
  cell_lines(w, g, n);
  orientation_lines(w, g, n);
  wavelength_and_shape_lines(w, g, n);
  if (!integrated(g, n)) shift_lines(w, g, n);
  size_strain_lines(w, g, n);
  special_reflections(w, g, n);
}

}  // namespace refine::control::detail
