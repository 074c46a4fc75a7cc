/*
 * Chooses the upper limits that size the job's working arrays, then allocates and releases those
 * arrays. The limits come from a short text file, or from built-in standard values, and are stored
 * in the job's Sizes; allocation takes its extents from there, so the limits must be set first.
 * Allocated_Memory in the job data is the shared running total in bytes, raised after a successful
 * allocation and lowered before a release. An allocation that fails is reported on screen, after
 * which the arrays are released and the program is stopped.
 */
#include "refine/job/job_dimensions.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"

namespace refine::job {

namespace tio = tavelox::textio;

// The memory total counts each element as the job's records define it.
static_assert(sizeof(FixedText<20>) == 20);
static_assert(sizeof(Extra_SX_Info) == 60);
static_assert(sizeof(Weight_Record) == 28);
static_assert(sizeof(Complex_SP) == 8);
static_assert(sizeof(Logical) == 4 && sizeof(int) == 4 && sizeof(float) == 4);

namespace {

// ---------------------------------------------------------------------------
// Dimensions file.
// ---------------------------------------------------------------------------
struct Dimension {
  // A pointer to member lets one loop fill whichever size a table row stands for.
  int Run_Sizes::*field;
  int standard;
  const char* warning;
  const char* standard_line;
  // The default leaves a row without an upper bound, since no int can exceed it.
  int maximum = std::numeric_limits<int>::max();
};

// Each point's code holds its first and last reflection as
// MaxREFLX * last + first in one integer: MaxREFLX squared must fit it.
constexpr int kLargestMaxREFLX = 46340;

// Row order is the file format: the first record is taken as MaxPOINT, the second as MaxREFLX, and
// so on. Only MaxREFLX has a cap: 46340 * 46340 + 46340 = 2147441940 still fits a 32-bit int,
// while 46341 * 46341 = 2147488281 does not.
const std::array<Dimension, 4> kDimensions{{
    {&Run_Sizes::MaxPOINT, kStandardMaxPOINT, "=>       WARNING: error reading MaxPOINT in file zenthrop.dim",
     "                  Standard value MaxPOINT = 70000 adopted"},
    {&Run_Sizes::MaxREFLX, kStandardMaxREFLX, "=>       WARNING: error reading MaxREFLX  in file zenthrop.dim",
     "                  Standard value MaxREFLX = 20000 adopted", kLargestMaxREFLX},
    {&Run_Sizes::MaxPARAM, kStandardMaxPARAM, "=>       WARNING: error reading MaxPARAM  in file zenthrop.dim",
     "                  Standard value MaxPARAM = 500 adopted"},
    {&Run_Sizes::MaxOVERL, kStandardMaxOVERL, "=>       WARNING: error reading MaxOVERL  in file zenthrop.dim",
     "                  Standard value MaxOVERL = 2024 adopted"},
}};

void set_standard_dimensions(Run_Sizes& s) {
  for (const Dimension& d : kDimensions) s.*d.field = d.standard;
}

// Looks in the current directory first, then in the directory given by the ZENTHROP environment
// variable. An empty result means that neither place has the file.
std::string dimensions_file_name() {
  if (platform::os::file_exists("zenthrop.dim")) return "zenthrop.dim";
  std::string dir = platform::os::get_env("ZENTHROP").value_or(std::string());
  dir.resize(tio::len_trim(dir));
  // Leaving here on an empty directory also keeps the later dir.back() valid.
  if (dir.empty()) return {};
  // The front end's system code, or the platform's when the front end gave
  // none (the console program keeps its own system tag and never sets it).
  std::string_view code = Job().Front_End.OS_Code.trimmed();
  if (code.empty()) code = platform::os::os_code();
  code = code.substr(0, 3);
  // With any other system code no separator is added, so the directory must already end in one.
  // With LIN, "/opt/z" gives "/opt/z/zenthrop.dim", and "/opt/z/" gives the same name.
  char sep = '\0';
  if (code == "WIN") sep = '\\';
  if (code == "LIN" || code == "SOL" || code == "MAC") sep = '/';
  if (sep != '\0' && dir.back() != sep) dir += sep;
  const std::string name = dir + "zenthrop.dim";
  return platform::os::file_exists(name) ? name : std::string();
}

// ---------------------------------------------------------------------------
// Allocation.
// ---------------------------------------------------------------------------
std::size_t positive(int v) { return v > 0 ? static_cast<std::size_t>(v) : 0; }

// Allocates one array filled with value and adds its size to the job's total. An array that is
// already allocated, an element count that overflows, a total above the limit and a refusal by the
// memory allocator all take the same failure path. A zero extent is no error and gives zero bytes.
template <class T>
bool allocate(Dynamic_Array<T>& a, std::string_view name, std::array<std::size_t, 3> ext, const T& value = T{}) {
  Job_Data& job = Job();
  std::size_t elements = 1;
  std::int64_t bytes = 0;
  bool ok = !a.allocated();
  for (const std::size_t e : ext) ok = ok && !__builtin_mul_overflow(elements, e, &elements);
  ok = ok && !__builtin_mul_overflow(static_cast<std::int64_t>(elements), static_cast<std::int64_t>(sizeof(T)), &bytes);
  // The limit applies to the sum of all arrays held, this one included; reaching it exactly is
  // allowed.
  if (ok && job.Allocation_Limit) {
    std::int64_t total = 0;
    ok = !__builtin_add_overflow(job.Allocated_Memory, bytes, &total) && total <= *job.Allocation_Limit;
  }
  if (ok) {
    try {
      a.assign(ext, bytes, value);
    } catch (const std::bad_alloc&) {
      ok = false;
    } catch (const std::length_error&) {
      ok = false;
    }
  }
  if (!ok) {
    Report_Allocation_Failure(name, job.Allocated_Memory);
    return false;
  }
  // Added only after success, so a failure message shows the memory held before the array that
  // failed.
  job.Allocated_Memory += bytes;
  return true;
}

}  // namespace

void Read_Dimensions_File() {
  Run_Sizes& sizes = Job().Sizes;
  const std::string name = dimensions_file_name();
  // Having no file is a normal case and adopts the standard values silently; a file that exists
  // but does not open gives a warning.
  if (name.empty()) {
    set_standard_dimensions(sizes);
    return;
  }
  if (tio::open_unit(kDimensionsUnit, name, tio::OpenMode::Read) != 0) {
    Write_Screen_Line("=>       WARNING: error opening file zenthrop.dim");
    Write_Screen_Line("                  Standard dimensions are adopted");
    set_standard_dimensions(sizes);
    return;
  }
  std::string record;
  int line = 0;
  // A bad record affects only its own dimension. If the file ends early, each remaining dimension
  // gets its warning and its standard value.
  for (const Dimension& d : kDimensions) {
    int value = 0;
    ++line;
    // A failed read and a record without a usable number both become an empty optional; the record
    // is parsed only after a successful read.
    const std::optional<int> v =
        tio::read_record(kDimensionsUnit, record) == 0 ? Dimension_Line_Value(record) : std::nullopt;
    const bool read = v.has_value();
    if (read) value = *v;
    if (read && value >= 1 && value <= d.maximum) {
      sizes.*d.field = value;
    } else {
      // A dimension sizes arrays: a value below 1 (or above what the
      // program can count) is refused like one that does not read, with
      // the line that holds it.
      Write_Screen_Line(d.warning);
      if (read && value < 1)
        Write_Screen_Line(tio::write(tio::Format::parse("(a,i0,a,i0,a)"),
                                     {"                  Value ", value, " at line ", line, " is below 1"}));
      else if (read)
        Write_Screen_Line(tio::write(tio::Format::parse("(a,i0,a,i0,a,i0)"),
                                     {"                  Value ", value, " at line ", line, " is above ", d.maximum}));
      Write_Screen_Line(d.standard_line);
      sizes.*d.field = d.standard;
    }
  }
  tio::close_unit(kDimensionsUnit);
}

// The && chain stops at the first failure, so later arrays are not attempted. Calling this again
// without a release in between fails at NAMPAR, because allocate refuses an array that is already
// held.
bool Allocate_Dynamic_Arrays() {
  Job_Data& job = Job();
  Dynamic_Arrays& a = job.Arrays;
  const Run_Sizes& s = job.Sizes;
  // A negative size becomes 0 here; converted directly to size_t it would turn into a huge extent.
  const std::size_t np = positive(s.MaxPOINT), nr = positive(s.MaxREFLX), npar = positive(s.MaxPARAM),
                    no = positive(s.MaxOVERL), npatt = positive(s.NPATT);
  using E = std::array<std::size_t, 3>;
  const E par{npar, 1, 1}, ovl{no, 1, 1}, refl{nr, npatt, 1}, pts{np, npatt, 1};
  return allocate(a.NAMPAR, "NAMPAR", par) && allocate(a.ILI, "ILI", par) && allocate(a.NUMPAR, "NUMPAR", par) &&
         allocate(a.JPOUT, "JPOUT", par) && allocate(a.IANA, "IANA", par) && allocate(a.SHF, "SHF", par) &&
         allocate(a.VLIM1, "VLIM1", par) && allocate(a.VLIM2, "VLIM2", par) && allocate(a.VL_Ch, "VL_Ch", par) &&
         allocate(a.DERIV, "DERIV", par) && allocate(a.VX, "VX", par) && allocate(a.DVX, "DVX", par) &&
         allocate(a.VALX, "VALX", E{npar + 1, 1, 1}) && allocate(a.SVALX, "SVALX", E{npar + 1, 1, 1}) &&
         allocate(a.RJAC, "RJAC", E{npar, npar, 1}) && allocate(a.TANN, "TANN", ovl) &&
         allocate(a.TANN2, "TANN2", ovl) && allocate(a.HSS, "HSS", ovl) &&
         allocate(a.DERSTO, "DERSTO", E{no, npar, 1}) &&
         allocate(a.SOLUC, "SOLUC", E{npar, static_cast<std::size_t>(kSolutionsKept), 1}) &&
         allocate(a.SPEC_REF, "SPEC_REF", refl) && allocate(a.IREFS, "IREFS", refl) &&
         allocate(a.extraSXinfo, "extraSXinfo", refl) && allocate(a.WGHT, "WGHT", E{npatt, 1, 1}) &&
         allocate(a.MLT, "MLT", refl) && allocate(a.ICOD, "ICOD", refl) && allocate(a.IHKL, "IHKL", refl) &&
         allocate(a.Code_ph, "Code_ph", E{nr, static_cast<std::size_t>(kMaxPatterns), 1}, ' ') &&
         allocate(a.FF, "FF", refl) && allocate(a.FHASEN, "FHASEN", refl) && allocate(a.HALFL, "HALFL", refl) &&
         allocate(a.HALFG, "HALFG", refl) && allocate(a.GAM, "GAM", refl) && allocate(a.GGI, "GGI", refl) &&
         allocate(a.CCI, "CCI", refl) && allocate(a.ALFI, "ALFI", refl) && allocate(a.BETI, "BETI", refl) &&
         allocate(a.SL_I, "SL_I", refl) && allocate(a.DL_I, "DL_I", refl) && allocate(a.ASFA, "ASFA", refl) &&
         allocate(a.BSFA, "BSFA", refl) && allocate(a.FOBS, "FOBS", refl) && allocate(a.SIGM, "SIGM", refl) &&
         allocate(a.CORR, "CORR", refl) && allocate(a.REFS, "REFS", E{nr, 6, npatt}) &&
         allocate(a.Mhv, "Mhv", E{3, nr, 1}) &&
         // One point beyond MaxPOINT: the data reader writes the abscissa after the last point.
         allocate(a.TXV, "TXV", E{np + 1, npatt, 1}) && allocate(a.Y, "Y", pts) &&
         allocate(a.VAR, "VAR", E{np, std::max<std::size_t>(npatt, 2), 1}) && allocate(a.YC, "YC", pts) &&
         allocate(a.BK, "BK", pts) && allocate(a.KR, "KR", pts) && allocate(a.IWW, "IWW", pts);
}

// Replaces Y by a zero-filled array of MaxPOINT by 2, whatever NPATT is; the old contents are
// lost. With MaxPOINT = 70000 it takes 70000 * 2 * 4 = 560000 bytes.
bool Allocate_Y_SimAnneal() {
  Job_Data& job = Job();
  Dynamic_Array<float>& y = job.Arrays.Y;
  // The old array must go first: allocate would refuse it, and its bytes would otherwise count
  // against the limit.
  if (y.allocated()) {
    job.Allocated_Memory -= y.bytes();
    y.release();
  }
  return allocate(y, "Y_SimAnneal", {positive(job.Sizes.MaxPOINT), 2, 1});
}

// Arrays not held are skipped, so this also works after a partly completed allocation and does
// nothing when repeated.
void Deallocate_Dynamic_Arrays() {
  Job_Data& job = Job();
  for_each_dynamic_array(job.Arrays, [&job](std::string_view, auto& array) {
    // Releasing a vector cannot fail, so the " => Error deallocating " line never arises.
    if (!array.allocated()) return;
    // The size is read before the release, while the array still holds its storage.
    job.Allocated_Memory -= array.bytes();
    array.release();
  });
}

// The total is passed by value and printed before the release, so the message shows the memory
// held at the moment of failure.
void Report_Allocation_Failure(std::string_view array_name, std::int64_t memory_total) {
  static const tio::Format kMemory = tio::Format::parse("(a,i10,a)");
  const std::string first = " => Error allocating " + std::string(tio::trim_right(array_name));
  // The message line is cut to 80 characters.
  Write_Screen_Line(std::string_view(first).substr(0, std::min<std::size_t>(first.size(), 80)));
  Write_Screen_Line(tio::write(kMemory, {"    Already allocated memory: ", static_cast<long long>(memory_total), " bytes"}));
  Write_Screen_Line("    Deallocation of memory and stop proceeds");
  Deallocate_Dynamic_Arrays();
  Stop_Program();
}

}  // namespace refine::job
