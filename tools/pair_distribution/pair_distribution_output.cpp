// Pairolin's result files: the pairs list (the histogram of every pair kind),
// the calculated G(r) as XY data (.xys) and the program's own profile layout
// (.prf). Each file is written on a unit under a temporary name and renamed
// when complete; a failure leaves no file and is reported to the caller.
#include <string>

#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace tools::pair_distribution {

namespace {

namespace tx = tavelox::textio;

constexpr int kResultUnit = 71;

// Opens name for writing on the result unit; false when it cannot.
bool open_result(std::string_view name) {
  tx::close_unit(kResultUnit);
  return tx::open_unit(kResultUnit, tx::trim(name), tx::OpenMode::Write) == 0;
}

class Result_File {
 public:
  explicit Result_File(std::string_view name) : ok_(open_result(name)) {}
  Result_File(const Result_File&) = delete;
  Result_File& operator=(const Result_File&) = delete;
  ~Result_File() {
    if (open_) tx::close_unit(kResultUnit);
  }
  void line(std::string_view text) {
    if (ok_ && tx::write_record(kResultUnit, text) != 0) ok_ = false;
  }
  // Closing renames the finished file onto its name; a failed write discards it.
  bool finish() {
    open_ = false;
    if (!ok_) {
      tx::close_unit(kResultUnit);
      return false;
    }
    return tx::close_unit(kResultUnit) == 0;
  }
  bool ok() const noexcept { return ok_; }

 private:
  bool ok_;
  bool open_ = true;
};

std::string trimmed(std::string_view s) { return std::string(tx::trim(s)); }

// The formula of the calculated phase: the single-phase work record's when it
// has one, else that of the first phase of the job.
std::string calculated_formula() {
  if (!Work_Phase.Chem_Formula.blank()) return std::string(Work_Phase.Chem_Formula.trimmed());
  if (!PDF_Job_Data.Pdf_Phases.empty()) return std::string(PDF_Job_Data.Pdf_Phases[0].Chem_Formula.trimmed());
  return {};
}

}  // namespace

bool Write_Pairs_List(int pattern, int phase, const Pairs_PDF_Type& pairs, std::string_view file) {
  const PDF_Job_Data_Type& job = PDF_Job_Data;
  const auto q = static_cast<std::size_t>(phase - 1);
  const auto p = static_cast<std::size_t>(pattern - 1);
  if (phase < 1 || q >= job.Pdf_Phases.size()) return false;
  const PDF_Phase_Type& ph = job.Pdf_Phases[q];
  static const Phase_Scattering_Type kNone;
  const Phase_Scattering_Type& sc =
      pattern >= 1 && p < job.Phase_Scattering.size() && q < job.Phase_Scattering[p].size()
          ? job.Phase_Scattering[p][q]
          : kNone;
  const std::string name = tx::is_blank(file) ? trimmed(ph.Pair_File.view()) : trimmed(file);
  Result_File out(name);
  out.line("# List of generated pairs for given compound of formula: " + trimmed(ph.Chem_Formula.view()));
  out.line("# Number of different kind of pairs: " + tx::fmt_i(pairs.N_Kinds, 5));
  out.line("# Number of distances for each kind: ");
  const auto pair_name = [&](int k) -> std::string {
    const auto e = static_cast<std::size_t>(k - 1);
    return e < sc.Pair_Names.size() ? std::string(sc.Pair_Names[e].view()) : std::string();
  };
  const auto kinds = [&](int k) -> const Pair_Kind_Type* {
    const auto e = static_cast<std::size_t>(k - 1);
    return e < pairs.Kinds.size() ? &pairs.Kinds[e] : nullptr;
  };
  for (int k = 1; k <= pairs.N_Kinds; ++k) {
    const Pair_Kind_Type* kr = kinds(k);
    out.line(tx::fmt_i(kr != nullptr ? kr->Num_Dist : 0, 8) + std::string(6, ' ') + trimmed(pair_name(k)));
  }
  for (int k = 1; k <= pairs.N_Kinds; ++k) {
    const auto e = static_cast<std::size_t>(k - 1);
    out.line("# Label      bi          bj           amp");
    // The name from column 3 in 20 characters; the two lengths from column 11
    // replace it from its ninth character on.
    const std::string label = tx::padded(pair_name(k), 20).substr(0, 8);
    const std::array<float, 2> b = e < sc.Pair_B.size() ? sc.Pair_B[e] : std::array<float, 2>{};
    const float w = e < sc.Pair_Weights.size() ? sc.Pair_Weights[e] : 0.0f;
    out.line("  " + label + tx::fmt_f(b[0], 12, 6) + tx::fmt_f(b[1], 12, 6) + " " + tx::fmt_f(w, 12, 6));
    out.line("#   Num   Rij         fwhm        mult");
    if (const Pair_Kind_Type* kr = kinds(k)) {
      for (int g = 0; g < kr->Num_Dist && static_cast<std::size_t>(g) < kr->Rij.size(); ++g) {
        const auto u = static_cast<std::size_t>(g);
        out.line(tx::fmt_i(g + 1, 6) + tx::fmt_f(kr->Rij[u], 12, 6) + tx::fmt_f(kr->Fwhm[u], 12, 6) + " " +
                 tx::fmt_i(kr->Mult_Sum[u], 5));
      }
    }
  }
  return out.finish();
}

bool Write_Calculated_PDF(const PDF_Pattern* record, std::string_view file) {
  if (record == nullptr) return false;
  std::string name;
  if (!tx::is_blank(file)) {
    name = trimmed(file);
  } else {
    const std::string pdf = trimmed(record->Pdf_File.view());
    const std::size_t dot = tavelox::strings::Extension_Point(pdf);
    name = (dot == std::string::npos ? pdf : pdf.substr(0, dot)) + "_gr.dat";
  }
  Result_File out(name);
  out.line("XYDATA");
  out.line("TITLE Calculated PDF(r) for '" + calculated_formula() + "'");
  out.line("# R           Gcalc(R)");
  out.line("NPOINTS: " + tx::fmt_i(record->Npts, 6));
  out.line("Legend_X    Distance");
  out.line("Legend_Y      G(R)");
  if (record->Npts < 1) out.line("");
  for (int i = 0; i < record->Npts; ++i) {
    const auto e = static_cast<std::size_t>(i);
    const float r = e < record->R_Values.size() ? record->R_Values[e] : 0.0f;
    const float g = e < record->G_Calc.size() ? record->G_Calc[e] : 0.0f;
    // r shows three decimals in columns 3-12, rounded; G from column 13.
    out.line("  " + tx::fmt_f(r, 10, 3) + tx::fmt_f(g, 13, 7));
  }
  return out.finish();
}

bool Write_PDF_Profile(const PDF_Pattern& record, std::string_view file) {
  const std::string given = trimmed(file);
  const std::string name =
      tavelox::strings::Find_In_File_Name(given, ".prf") != std::string::npos ? given : given + ".prf";
  Result_File out(name);
  out.line("Title: Observed-Calculated PDF(r) for " + trimmed(record.Pdf_File.view()));
  out.line("# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)");
  for (const PDF_Phase_Type& ph : PDF_Job_Data.Pdf_Phases)
    out.line("Pairs file for phase '" + trimmed(ph.Title.view()) + "' : " + trimmed(ph.Pair_File.view()));
  out.line("NPOINTS: " + tx::fmt_i(record.Npts, 6));
  out.line("Legend_X    Distance(Angstroms)");
  out.line("Legend_Y      G(R)");
  if (record.Npts < 1) out.line("");
  const auto at = [](const std::vector<float>& v, std::size_t e) { return e < v.size() ? v[e] : 0.0f; };
  for (int i = 0; i < record.Npts; ++i) {
    const auto e = static_cast<std::size_t>(i);
    // r shows four decimals in columns 3-11, rounded; the three values from column 12.
    out.line("  " + tx::fmt_f(at(record.R_Values, e), 9, 4) + tx::fmt_f(at(record.G_Obs, e), 12, 6) +
             tx::fmt_f(at(record.Sigma, e), 12, 6) + tx::fmt_f(at(record.G_Calc, e), 12, 6));
  }
  return out.finish();
}

}  // namespace tools::pair_distribution
