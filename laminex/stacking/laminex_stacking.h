// The stacking calculation of the stacking-fault program: existence
// probabilities, layer sequences, stacking matrices and their solves, layer
// form factors and intensities, integration along a reciprocal row, the
// pre-calculation set-up, the diffraction point-group symmetry, the
// listing of one point and the integration over an interval of l, the
// composition of file names and the pseudo-Voigt convolution of the
// spectrum; with the patterns built on them (powder spectrum,
// broadening, streak, selected-area image). It reads the job's calculation
// data (Laminex_State().data) and keeps its own tables in one module record,
// Stacking_State(); Reset_Stacking() returns it to its program-start state.
// Console lines go through Laminex_Console. Layer types, atoms and places
// are 1-based in every argument; the tables are 0-based.
#ifndef LAMINEX_STACKING_H
#define LAMINEX_STACKING_H

#include <array>
#include <complex>
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <vector>

#include "laminex/input/laminex_input.h"

namespace laminex {

using Complex = std::complex<double>;
inline constexpr int kMaxSpectrum = 200001;
inline constexpr int kMatrixSize = kMaxLayerTypes * kMaxLayerTypes;
using Complex_Matrix = std::array<Complex, kMatrixSize>;  // (i, j) at i*20 + j, 0-based
using Complex_Vector = std::array<Complex, kMaxLayerTypes>;

inline constexpr std::size_t mat(int i, int j) {  // 1-based row and column
  return static_cast<std::size_t>((i - 1) * kMaxLayerTypes + (j - 1));
}

// What the integration along one reciprocal row sets and reads as it goes:
// the row's phases and transition matrix, the stacking matrix of the point,
// the scratch of its solves, the layer form factors and the wavefunctions.
// The module record holds the program's own; the powder spectrum's rows
// give each thread that integrates them one of its own (Use_Row_Work).
struct alignas(64) Row_Work {
  Complex_Matrix Row_Transition_Matrix{};
  Complex_Matrix Row_Stacking_Phase{};
  double Common_Row_Damping = 1.0;
  // The distinct z-components of the allowed transitions' stacking vectors
  // (pair p's is Phase_Rz[Phase_Class[p]]), set with the row: the stacking
  // matrix forms each one's phase once a point (into Phase_Value).
  int Phase_Count = 0;
  std::array<int, kMatrixSize> Phase_Class{};
  std::array<double, kMatrixSize> Phase_Rz{};
  std::array<Complex, kMatrixSize> Phase_Value{};
  Complex_Matrix Stacking_Matrix{};
  // scratch of GET_S / GET_S2
  Complex_Matrix Power{}, Square{}, Saved{};
  std::array<int, kMaxLayerTypes> Pivots{};
  std::vector<double> Row_Atom_Phase = std::vector<double>(kMaxUniqueLayers * kMaxLayerAtoms, 0.0);
  Complex_Vector Layer_Form_Factor{};
  Complex_Vector Wave{};  // s handed to GET_S / GET_S2
  Complex Sequence_Wave_Amplitude{};
  // room for the integrators: the form factors of GLQ16's nodes and of
  // APPR_F's samples
  std::array<Complex, 16 * kMaxLayerTypes> Node_Form_Factors{};
  std::array<Complex_Vector, 16> Sample_Form_Factors{};
  long long intens_calls = 0;  // INTENS / INTEN2 evaluations (benchmarks)
};

struct Stacking_Calc {
  // existence probabilities
  std::array<double, kMaxLayerTypes> Layer_Existence{};
  std::array<double, 100> LU_Row_Scale{};  // kept from one LUDCMP call to the next
  // reciprocal metric of the layer cell
  double a0 = 0, b0 = 0, c0 = 0, d0 = 0, ab0 = 0, bc0 = 0, ca0 = 0;
  std::array<double, kMatrixSize> Transition_Scale{};
  // set-up flags and tables
  std::array<bool, kMatrixSize> Transition_Allowed{};
  std::array<bool, kMatrixSize> No_Uncertainty{};
  bool All_Uncertainty_Zero = false, Same_Uncertainty = false;
  std::array<double, 6> Common_Uncertainty{};  // C11, C22, C33, C12, C23, C13
  std::array<int, 10> Power_Digits{};
  int Power_Top_Digit = 0;
  std::array<bool, kMaxUniqueLayers> Uniform_Layer_B{};
  bool All_Layers_Centrosymmetric = false, Sequence_All_Same = false;
  std::array<double, 201> Lateral_Shape_Table{};  // position p at index p + 100
  double Lateral_Shape_Step = 0, Lateral_Width_Norm = 0;
  int Symmetry_Trials = 25;
  double Sample_Two_Theta_Max = 0;
  int Sample_H_Bound = 0, Sample_K_Bound = 0;
  double Sample_L_Bound = 0;
  double Threshold_Intensity = 0, Largest_Variation = 0;
  bool first_setup_done = false;
  // the program's own row work (Row_State() outside the spectrum's rows)
  Row_Work Row;
  // symmetry
  bool Mirror_HL = false, Mirror_KL = false, Has_L_Mirror = false, No_Vertical_Mirror = true;
  double Wedge_Start_Angle = 0, Wedge_End_Angle = 0, Row_Multiplicity = 1, Edge_Weight = 1;
  std::array<double, 55> ran_ma{};
  int ran_inext = 0, ran_inextp = 0;
  bool ran_started = false;
  int Redraw_Limit = 100000;  // draws of one sampled point before a test gives up
  // patterns
  std::vector<double> Powder_Spectrum = std::vector<double>(kMaxSpectrum, 0.0);
  std::vector<double> Broadened_Spectrum = std::vector<double>(kMaxSpectrum, 0.0);
  std::vector<float> Point_Angle = std::vector<float>(kMaxSpectrum, 0.0f);
  std::vector<double> Spread_Profile = std::vector<double>(kMaxSpectrum, 0.0);
  double Lateral_Width_Constant = 0;
  bool Sharp_Spots = false;
  int structure_refined = 1;   // set by the driver
  int evaluation_count = 0;    // cost-function evaluations of a refinement
  double fixed_fwhm = 0;       // of the fixed-width kinds; no input sets it
  // selected-area image
  int sadp_height = 256, sadp_row_limit = 0, sadp_stored = 0;
  double sadp_scale = 0;
  int sadp_max_pixel = 32767;
};

Stacking_Calc& Stacking_State();
void Reset_Stacking();
// The row work of the calling thread: the one Use_Row_Work gave it, else
// Stacking_State().Row. Use_Row_Work gives back the work it replaces
// (nullptr: the module record's).
Row_Work& Row_State();
Row_Work* Use_Row_Work(Row_Work* work);

// A task's hold on a thread while it integrates points of a row over the
// cores: the calling thread's job lent, the thread's own row work and the
// task's own console lines; all returned as they were at the end.
class Row_Loan {
 public:
  Row_Loan(Input_State& job, Row_Work& work, std::vector<std::string>& lines)
      : job_(Lend_Laminex_State(&job)), work_(Use_Row_Work(&work)), lines_(Console_Capture()) {
    Set_Console_Capture(&lines);
  }
  Row_Loan(const Row_Loan&) = delete;
  Row_Loan& operator=(const Row_Loan&) = delete;
  ~Row_Loan() {
    Set_Console_Capture(lines_);
    Use_Row_Work(work_);
    Lend_Laminex_State(job_);
  }

 private:
  Input_State* job_;
  Row_Work* work_;
  std::vector<std::string>* lines_;
};

// ---- existence probabilities and sequences
bool GET_G();
bool LUDCMP(double* a, int n, int np, int* indx, double& d);
void LU_Back_Substitute(const double* a, double* b, const int* indx, int n, int np);
// Seeds the library's uniform generator from the platform clock, then draws.
bool GETLAY();
void Seed_Layer_Generator();
bool Draw_Layer_Sequence();  // GETLAY without the re-seeding
bool Random_Transition_Probabilities();

// ---- stacking matrices
void Reciprocal_Metric();
void Set_Transition_Scale();
void Scale_Atom_Positions();
void Set_Row_Transition_Matrix(int h, int k);
void Set_Stacking_Matrix(int h, int k, double l);
bool GET_S(const Complex* f, Complex* s, int h, int k, double l);
bool GET_S2(const Complex* f, Complex* s, int h, int k, double l);
void Complex_LU_Factor(Complex* a, int n, int* pivot, int& info);
void Complex_LU_Solve(const Complex* a, int n, const int* pivot, Complex* b, int job);
void Complex_Axpy(int n, Complex a, const Complex* x, int incx, Complex* y, int incy);
Complex Complex_Dot_Conjugate(int n, const Complex* x, int incx, const Complex* y, int incy);
void Complex_Scale(int n, Complex a, Complex* x, int incx);
int Complex_Max_Index(int n, const Complex* x, int incx);
void Complex_Matrix_Multiply(Complex* a, const Complex* b, int n);
void Complex_Matrix_Square(Complex* c, const Complex* a, int n);
void Complex_Matrix_Power(Complex* result);

// ---- form factors and intensity
double Inverse_D2(int h, int k, double l);
// The polarisation factor at the angle theta (radians): (1 + cos^2 2theta)/2
// under X-rays, 1 under neutrons and electrons.
double Polarisation_Factor(double theta) noexcept;
void Set_Row_Phases(int h, int k);
void Layer_Form_Factors(double S, double l, Complex* f = nullptr);  // default: Layer_Form_Factor
double INTENS(const Complex* f, int h, int k, double l, bool& ok);
double INTEN2(const Complex* f, int h, int k, double l, bool& ok);
double PNTINT(int h, int k, double l, bool& ok);

// ---- integration along a row
using Row_Integrator = double (*)(int h, int k, double a, double b, bool& ok);
extern const std::array<double, 8> kGaussNodes, kGaussWeights;
double GLQ16(int h, int k, double a, double b, bool& ok);
double AGLQ16(int h, int k, double a, double b, bool& ok);
void APPR_F(Complex* f, int h, int k, const double* samples, const double* targets, int n, const int* list, bool& ok);
void POLINT(const double* xa, const Complex* ya, int n, double x, Complex& y, Complex& dy, bool& ok);

// ---- set-up and symmetry
void OPTIMZ(bool& ok);
bool BINPOW(float x);
bool Uniform_Table_Value(int table, double& common);  // table 0..5 of Uncertainty_Factors
double Subtractive_Random(int& seed);
bool TST_ROT(int order, int& seed, bool& ok);
bool TST_MIR(int type, int& seed, bool& ok);
void CHK_SYM(bool& ok);
int GET_SYM(bool& ok);
void Set_Integration_Wedge();
std::string Point_Group_Name(int code);  // "-1" ... "AXIAL", "UNKNOWN"

// ---- the point listing, driven from the control input
void POINT(bool& ok, std::istream& in);
// The intensity over an interval of l of a row, asked for on the control
// input (h, k, l0, l1; asked again after a refused interval) and integrated
// with the given rule; ok false when the input ends first or a quadrature
// fails. The prompt asks for the rule and integrates intervals until the
// answer to another is not 1.
double Integrate_Interval(Row_Integrator integrator, bool& ok, std::istream& in);
void Interval_Integration_Prompt(bool& ok, std::istream& in);

// ---- names and profiles
// result: the root up to its first "." (else its first blank; at most 30
// characters), "." and the extension up to its first blank.
void Compose_File_Name(const std::string& root, std::string& result, const std::string& extension);
// The unbroadened spectrum's points at the abscissae (2theta, degrees),
// each spread by the pseudo-Voigt of its angle with widths U, V, W, X, the
// Gaussian size and the Lorentzian size, into profile (cleared first).
void Convolve_Pseudo_Voigt(std::span<const float> abscissae, std::span<double> profile,
                           const std::array<double, 6>& widths);

// ---- patterns
bool GETSPC(Row_Integrator integrator);
void L_STEP(bool& ok);
void Spread_Lateral_Width(int h, int k, double l0, double l1, double x, int m, int n);
void GOSPEC(bool& ok);
void PV(double& theta_cut);
void GAUSSN(double& theta_cut);
void LORNZN(double& theta_cut);
void Report_Spectrum_Written(const std::string& name);
// Thompson-Cox-Hastings pseudo-Voigt width H and mixing eta (at least 1e-6)
// from the Gaussian and Lorentzian widths, in single precision.
void TCH_Width(float hg, float hl, float& H, float& eta);
int Spectrum_Points();  // points of the powder pattern of the calculation settings
void Calculate_Streak(bool& ok);
void Integrate_Streak(Row_Integrator integrator, bool& ok);
int Streak_Points();  // points of the last Integrate_Streak
void Calculate_SADP(const std::string& input_name, const std::string& output_name, bool& ok);
bool GETSAD(Row_Integrator integrator, int i_plane, double& l_upper, int& row_limit, const std::string& input_name,
            bool& ok);
bool WRTSAD(const std::string& file_name, int i_plane, double l_upper, int row_limit, bool& ok);
void SMUDGE(double* line, int n, double sigma, bool& ok);

}  // namespace laminex

#endif
