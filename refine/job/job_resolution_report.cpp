// The report of a pattern's instrumental resolution in the run listing.
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/job/job_data.h"
#include "refine/job/job_resolution.h"
#include "refine/job/job_run_files.h"

namespace refine::job {

namespace tio = tavelox::textio;

namespace {

// Looks the layout up by its text and parses it only on first use, so a layout printed once per
// table row is parsed once per process and not once per row. The search is linear, which suits the
// few distinct layouts used here.
const tio::Format& fmt(std::string_view text) {
  // The report's layouts, parsed once each.
  struct Entry {
    // An owned copy, because the caller's view need not outlive the call while the entry does.
    std::string text;
    tio::Format format;
  };
  // References handed out earlier must survive later insertions: push_back on a deque leaves
  // existing elements where they are, whereas a vector could move them.
  static std::deque<Entry> cache;  // stable references
  for (const Entry& e : cache)
    if (e.text == text) return e.format;
  cache.push_back({std::string(text), tio::Format::parse(text)});
  return cache.back().format;
}

void put(std::string_view layout, std::initializer_list<tio::OutItem> items) {
  tio::write(kListingUnit, fmt(layout), items);
}

// The text travels as data through "(a)", so parentheses in it, as in "Shift(us)", are not read as
// layout syntax.
void line(std::string_view text) { put("(a)", {text}); }

// table_form changes only the wording of the printed formula; the three coefficients are the same
// ones in both cases.
void energy_lines(const Resolution_Tables& r, bool table_form) {
  put("(a,f10.5,a)", {" =>    Zero-inst: ", r.Zero_i, " |"});
  put("(a,f10.5,a)", {" =>    StE1-inst: ", r.Dtt1_i,
                      table_form ? "  > En(k)= Zero-inst + StE1-inst * S + StE2-inst * S^2"
                                 : "  > En = Zero-inst + StE1_inst * S + StE2_inst * S^2"});
  put("(a,f10.5,a)", {" =>    StE2-inst: ", r.Dtt2_i, " |"});
}

// Prints both coefficient rows, one per record. Kind -1 has five values per row with Eta in fourth
// place; the other kinds have six. Headings and value lists must change together.
void row_block(const Resolution_Tables& r, int res) {
  const auto& a = r.Rows[0];
  const auto& b = r.Rows[1];
  if (res == -1) {
    put("(/,a)", {"   U-inst    V-inst     W-inst     Eta-inst    X-inst   "});
    put("(5f11.5,/,5f11.5,/)", {a[0], a[1], a[2], a[3], a[4], b[0], b[1], b[2], b[3], b[4]});
  } else {
    put("(/,a)", {"     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst"});
    put("(6f11.5,/,6f11.5,/)", {a[0], a[1], a[2], a[3], a[4], a[5], b[0], b[1], b[2], b[3], b[4], b[5]});
  }
}

void sigma_gamma_lines(const Resolution_Tables& r) {
  put("(/,a)", {"        Sig2_i        Sig1_i        Sig0_i"});
  put("(3f14.5)", {r.Sig2_i, r.Sig1_i, r.Sig0_i});
  put("(/,a)", {"      Gamma2_i      Gamma1_i      Gamma0_i"});
  put("(3f14.5)", {r.Gamma2_i, r.Gamma1_i, r.Gamma0_i});
}

// Takes the tables by non-const reference because it also zeroes the coefficients that a list
// replaces. Sigma and gamma are printed before that, so the listing shows them as they were read;
// a second report without a new read would show zeros for those cleared.
void tof_res5(Resolution_Tables& r, int npr) {
  put("(/,a)", {"        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i"});
  put("(4f14.5)", {r.Dtt1_i, r.Dtt2_i, r.TwoThetaBank, r.Zero_i});
  sigma_gamma_lines(r);
  // Profile 7 ends here: no list is printed and no coefficient is cleared, even when the list
  // flags are set.
  if (npr == 7) return;
  if (npr == 13) put("(/,a)", {"      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i"});
  const int rows = r.Row_Count;
  // The case with both lists has to be tested first; otherwise the alpha-beta branch would take it
  // and leave sigma and gamma neither listed nor cleared.
  if (r.Alpha_Beta_From_List && r.Sig_Gam_From_List) {
    r.Sig2_i = r.Sig1_i = r.Sig0_i = r.Gamma2_i = r.Gamma1_i = r.Gamma0_i = 0.0f;
    r.Alpha0_i = r.Beta0_i = r.Alpha1_i = r.Beta1_i = 0.0f;
    put("(/,a)", {"      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:"});
    line("          d-spacing           Sigma          Gamma           Alpha           Beta       Shift(us)");
    for (int i = 0; i < rows; ++i) {
      const Resolution_Row& t = r.Table[static_cast<std::size_t>(i)];
      // Each row is 19 + 5 * (2 + 14) = 99 characters wide; the heading above is spaced by hand to
      // match.
      put("(f19.5,5('  ',f14.6))", {t.X, t.A, t.B, t.Alpha, t.Beta, t.Shift});
    }
    line(" ");
    line("  The instrumental coefficients: sig_i,gamma_i, alpha_i and beta_i have been put to zero! ");
    line("  The calculation of the instrumental parameters are done by interpolating the above  values for each "
         "reflection");
  } else if (r.Alpha_Beta_From_List) {
    // Sigma and gamma keep their values here, since only alpha and beta come from the list.
    r.Alpha0_i = r.Beta0_i = r.Alpha1_i = r.Beta1_i = 0.0f;
    put("(/,a)", {"      Variation of alpha and beta decay parameters with d-spacing:"});
    line("          d-spacing          Alpha            Beta");
    for (int i = 0; i < rows; ++i) {
      const Resolution_Row& t = r.Table[static_cast<std::size_t>(i)];
      put("(f19.5,2('  ',f14.6))", {t.X, t.Alpha, t.Beta});
    }
    line(" ");
    line("  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put to zero! ");
    line("  The calculation of the instrumental Alpha and Beta are done by interpolating the above  values for each "
         "reflection");
  } else if (r.Sig_Gam_From_List) {
    // The reverse case: alpha and beta keep their values.
    r.Sig2_i = r.Sig1_i = r.Sig0_i = r.Gamma2_i = r.Gamma1_i = r.Gamma0_i = 0.0f;
    put("(/,a)", {"      Variation of Sigma and Gamma FWHM parameters with d-spacing:"});
    line("          d-spacing          Sigma            Gamma");
    for (int i = 0; i < rows; ++i) {
      const Resolution_Row& t = r.Table[static_cast<std::size_t>(i)];
      put("(f19.5,2('  ',f14.6))", {t.X, t.A, t.B});
    }
    line(" ");
    line("  The instrumental coefficients: sig_i and gamma_i have been put to zero! ");
    line("  The calculation of the instrumental Sigma and Gamma are done by interpolating the above  values for each "
         "reflection");
  } else {
    // Without lists the four coefficients stay in force, so they are printed and nothing is
    // cleared.
    put("(/,a)", {"      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i"});
    put("(4f14.5,/)", {r.Alpha0_i, r.Beta0_i, r.Alpha1_i, r.Beta1_i});
  }
}

// Lists two coefficient sets, the plain one and the one with a "t" in its names. Nothing is
// modified, hence the const reference.
void tof_res6(const Resolution_Tables& r) {
  put("(/,a)", {"        Dtt1_i  TwoThetaBank"});
  put("(2f14.5)", {r.Dtt1_i, r.TwoThetaBank});
  put("(/,a)", {"       Dtt1t_i       Dtt2t_i      xcross_i      wcross_i"});
  put("(4f14.5)", {r.Dtt1t_i, r.Dtt2t_i, r.xcross_i, r.wcross_i});
  sigma_gamma_lines(r);
  put("(/,a)", {"      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i"});
  put("(4f14.5,/)", {r.Alpha0_i, r.Beta0_i, r.Alpha1_i, r.Beta1_i});
  put("(/,a)", {"     Alpha0t_i      Beta0t_i     Alpha1t_i      Beta1t_i"});
  put("(4f14.5,/)", {r.Alpha0t_i, r.Beta0t_i, r.Alpha1t_i, r.Beta1t_i});
}

}  // namespace

// Needs the pattern's section already read and the listing unit open. It is more than a printout:
// through tof_res5 it can change the stored coefficients.
void Write_Resolution_Report(int n) {
  // Must precede the lookups below, as n - 1 indexes the file names; a number outside the range
  // writes nothing.
  if (n < 1 || n > kMaxPatterns) return;
  Resolution_Tables& r = Resolution(n);
  const Pattern_Control& pc = Pattern(n);
  const std::string_view file = tio::trim_right(Job().Files.Resolution_File_Names[static_cast<std::size_t>(n - 1)].view());
  put("(a,a)", {" => Instrumental Resolution read from file: ", file});
  put("(a,a,/)", {" => Title of data: ", r.Title.trimmed()});
  put("(2(a,i4))", {" => The resolution function is IRESOL:", pc.Res, " for profile function #", pc.Npr});
  line("    Input resolution parameters:");
  // The table kinds are tested before the pattern's Uni, so a time-of-flight pattern (Uni 1) of
  // kind 4 or 8 gets the table and not the coefficient report.
  if (pc.Res == 4 || pc.Res == 8) {
    if (pc.Uni == 2) energy_lines(r, true);
    // Rows are indexed without a further check, so Row_Count must not exceed the table's size; a
    // count of zero leaves just the heading.
    const int rows = r.Row_Count;
    if (pc.Res == 4) {
      put("(/,a,/)", {"   2-Theta/Energy    Gaussian-HW   Lorentzian-HW"});
      for (int i = 0; i < rows; ++i) {
        const Resolution_Row& t = r.Table[static_cast<std::size_t>(i)];
        put("(f12.4,'    ',f12.6,'   ',f12.6)", {t.X, t.A, t.B});
      }
    } else {
      // Kind 8 adds the S_L and D_L columns to those of kind 4.
      put("(/,a,/)", {"   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)"});
      for (int i = 0; i < rows; ++i) {
        const Resolution_Row& t = r.Table[static_cast<std::size_t>(i)];
        put("(f12.4,'  ',4('  ',f12.6))", {t.X, t.A, t.B, t.S_L, t.D_L});
      }
    }
    line(" ");
  } else if (pc.Uni == 2) {
    line(" => The resolution function is for Energy Dispersive mode");
    energy_lines(r, false);
    line("    The U,V,W parameters correspond to HG^2 = U * En^2 + V * En + W");
    line("    The X,Y,Z parameters correspond to HL = X * En + Y  (Z is not used)");
    if (pc.Npr == 7) line("    Strains affect U and Sizes affect W in energy space");
    row_block(r, pc.Res);
  } else if (pc.Uni == 1) {
    // Kinds 5 and 6 are the ones with a coefficient report; another kind prints nothing at this
    // point.
    if (pc.Res == 5) tof_res5(r, pc.Npr);
    if (pc.Res == 6) tof_res6(r);
  } else {
    row_block(r, pc.Res);
  }
  // Stands outside the chain above, so it repeats the exclusion of kinds 4 and 8. The limits are
  // printed only when the resolution file itself supplied them.
  if (pc.Uni == 1 && pc.Res != 4 && pc.Res != 8 && r.Range_Given_By_IRF)
    put("(/,a,f12.2,a,f12.2,a)", {"  => Time of flight limited to the range: [", r.Tof_Range_Low, " , ",
                                  r.Tof_Range_High, "] microseconds"});
}

}  // namespace refine::job
