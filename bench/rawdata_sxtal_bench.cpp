// The KX5 frame reader on a synthetic numor of 500 frames of 16384 pixels
// (about 66 MB, written once per run into the temporary directory): all 500
// frames in one call, the same frame by frame (one call a frame, the stream
// kept open), the order (500, 1, 500), and a plain strtol loop over the same
// bytes held in memory as the floor. Each reports the bytes of the frames it
// decoded per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rawdata/rawdata.h"
#include "rawdata/rawdata_sxtal.h"

namespace {

constexpr int kFrames = 500;
constexpr int kPixels = 16384;

// Ten fields of 8 columns fill the 80 exactly; a longer line would make the padding length wrap
// round and the string constructor throw.
std::string header_line(std::initializer_list<int> fields) {
  std::string out;
  char buf[16];
  for (int v : fields) {
    std::snprintf(buf, sizeof buf, "%8d", v);
    out += buf;
  }
  return out + std::string(80 - out.size(), ' ') + "\n";
}

void i_values(std::string& out, const std::vector<int>& v) {
  out += std::string(80, 'I') + "\n" + header_line({static_cast<int>(v.size()), 1, 0, 0, 0, 0, 0, 0, 0, 0}) +
         "counts\n";
  char buf[16];
  for (std::size_t k = 0; k < v.size(); ++k) {
    std::snprintf(buf, sizeof buf, "%8d", v[k]);
    out += buf;
    // k counts from 0, so remainder 9 is the tenth value of a line. The 31 header integers give
    // three full lines and a fourth with one value; the second test closes that one.
    if (k % 10 == 9 || k + 1 == v.size()) out += "\n";
  }
}

void f_values(std::string& out, const std::vector<double>& v) {
  out += std::string(80, 'F') + "\n" + header_line({static_cast<int>(v.size()), 1, 0, 0, 0, 0, 0, 0, 0, 0}) +
         "values\n";
  char buf[32];
  for (std::size_t k = 0; k < v.size(); ++k) {
    std::snprintf(buf, sizeof buf, "%16.4f", v[k]);
    out += buf;
    if (k % 5 == 4 || k + 1 == v.size()) out += "\n";
  }
}

// Keeps the whole text in memory for the life of the process, so that the strtol floor runs
// without reading the disk.
struct Numor_File {
  std::string path;
  std::string bytes;       // the whole file, for the strtol floor
  std::size_t frames_at;   // offset of the first frame
};

const Numor_File& numor_file() {
  static const Numor_File file = [] {
    Numor_File f;
    f.path = (std::filesystem::temp_directory_path() / ("rawdata_sxtal_bench_" + std::to_string(::getpid()))).string();
    std::string& s = f.bytes;
    // Room for about 73 million bytes. A frame takes 133298 bytes, so 500 of them come to some
    // 66.6 million and the string does not have to move while it grows.
    s.reserve(70u << 20);
    s += std::string(80, 'R') + "\n" + header_line({9001, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    s += std::string(80, 'A') + "\n" + header_line({80, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    s += "KX5 bench     28-Dec-26 02:00:00" + std::string(48, ' ') + "\n";
    s += std::string(80, 'A') + "\n" + header_line({80, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    s += "KX5 benchmark numor" + std::string(61, ' ') + "\n";
    // The positions count from 0. The frame and pixel numbers stored here must match the loops
    // below, which write just that many frames and counts.
    std::vector<int> ints(31, 0);
    ints[1] = 2;
    ints[4] = 2;
    ints[6] = kFrames;
    ints[23] = kPixels;
    i_values(s, ints);
    f_values(s, std::vector<double>(50, 1.5));
    // Taken after the header blocks and before the first frame, so the strtol floor covers frame
    // bytes only.
    f.frames_at = s.size();
    std::vector<int> counts(kPixels);
    for (int fr = 1; fr <= kFrames; ++fr) {
      s += std::string(80, 'S') + "\n" + header_line({fr, 0, 0, 0, 1, 0, 0, 0, 0, 0}) + "frame\n";
      f_values(s, {1000.0 * fr, 5000.0, 123.0, 1000.0 + fr, 2000.0});
      // The frame number shifts the pattern, so successive frames differ: pixel 1 of frame 1 holds
      // 7950, of frame 2 7981. The largest product stays within an int, and values below 65536
      // leave at least three blanks in 8 columns.
      for (int k = 0; k < kPixels; ++k) counts[static_cast<std::size_t>(k)] = (k * 7919 + fr * 31) % 65536;
      i_values(s, counts);
    }
    std::ofstream(f.path, std::ios::binary) << s;
    return f;
  }();
  return file;
}

struct Remove_File {
  ~Remove_File() {
    // The overload with an error code is used because a failed removal must not throw out of a
    // destructor.
    std::error_code ec;
    std::filesystem::remove(numor_file().path, ec);
  }
};

// The flag is tested first: if it is set, frames is ignored. Otherwise a non-null list is read in
// one call, and a null one asks for the whole numor.
void read_frames(benchmark::State& state, const std::vector<int>* frames, bool one_call_a_frame) {
  const Numor_File& f = numor_file();
  // It must come after the call to numor_file above. Statics are destroyed in reverse order of
  // construction, so the path still exists when this destructor uses it.
  static Remove_File remove_at_exit;
  tavelox::rawdata::Reset_KX5_Streams();
  tavelox::rawdata::SXTAL_Numor_Type numor;
  tavelox::rawdata::Read_SXTAL_Numor(f.path, "KX5", numor, true);  // header once, stream open
  if (tavelox::rawdata::Numor_Error) {
    state.SkipWithError(tavelox::rawdata::Numor_Error_Text.view().data());
    return;
  }
  // Taken after the header call, so those bytes stay out of the rate. The difference at the end
  // already sums over the iterations and is not multiplied by their number.
  const auto before = tavelox::rawdata::KX5_Streams().Bytes_Read;
  for (auto _ : state) {
    if (one_call_a_frame) {
      for (int fr = 1; fr <= kFrames; ++fr) {
        // The span passed below only refers to this array, which therefore has to live until the
        // call returns. Frames are numbered from 1.
        const int one[1] = {fr};
        tavelox::rawdata::Read_SXTAL_Numor(f.path, "KX5", numor, std::nullopt, std::span<const int>(one));
      }
    } else if (frames != nullptr) {
      tavelox::rawdata::Read_SXTAL_Numor(f.path, "KX5", numor, std::nullopt, std::span<const int>(*frames));
    } else {
      tavelox::rawdata::Read_SXTAL_Numor(f.path, "KX5", numor);
    }
    benchmark::DoNotOptimize(numor.Counts.data());
  }
  if (tavelox::rawdata::Numor_Error) state.SkipWithError(tavelox::rawdata::Numor_Error_Text.view().data());
  state.SetBytesProcessed(tavelox::rawdata::KX5_Streams().Bytes_Read - before);
  // The counter as it stands at the end, with no starting value subtracted, unlike the bytes.
  state.counters["header_reads"] = static_cast<double>(tavelox::rawdata::KX5_Streams().Header_Reads);
}

void BM_KX5_AllFramesInOrder(benchmark::State& state) { read_frames(state, nullptr, false); }
void BM_KX5_FrameByFrameInOrder(benchmark::State& state) { read_frames(state, nullptr, true); }
void BM_KX5_Frames_500_1_500(benchmark::State& state) {
  // Jumps back to the first frame and then forward again. Three frames are about 0.4 MB, hence the
  // report in microseconds.
  static const std::vector<int> order{500, 1, 500};
  read_frames(state, &order, false);
}

// The floor: every number of the frames' bytes read with strtol.
void BM_Strtol_SameBytes(benchmark::State& state) {
  const Numor_File& f = numor_file();
  // A value such as 5000.0000 counts as two numbers here, 5000 and 0, since strtol stops at the
  // point.
  const char* begin = f.bytes.data() + f.frames_at;
  const char* end = f.bytes.data() + f.bytes.size();
  for (auto _ : state) {
    long sum = 0;
    const char* p = begin;
    while (p < end) {
      char* next = nullptr;
      const long v = std::strtol(p, &next, 10);
      if (next == p) {
        ++p;  // a marker letter, a decimal point or a word
        continue;
      }
      sum += v;
      p = next;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (end - begin));
}

BENCHMARK(BM_KX5_AllFramesInOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KX5_FrameByFrameInOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KX5_Frames_500_1_500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Strtol_SameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
