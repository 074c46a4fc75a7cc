// Allocation counts of the hot paths: a preferred-orientation call, the
// ordering of a block once its buffers have grown, and the rows of a
// generation (the count of a call does not grow with its rows). The global
// operator new of this test program counts while asked to.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/tests/test_reflections_support.h"
#include "spacegroups/symmetry_build.h"

namespace {
bool g_counting = false;
std::size_t g_count = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (g_counting) ++g_count;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// The nothrow forms too (std::stable_sort's buffer): every plain new of the
// program then comes from malloc and goes back to free.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (g_counting) ++g_count;
  return std::malloc(n == 0 ? 1 : n);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace refine::reflections {
namespace {

template <class F>
std::size_t allocations(F&& f) {
  g_count = 0;
  g_counting = true;
  f();
  g_counting = false;
  return g_count;
}

void silicon_job(float thmax, float a = 5.431f) {
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Uni = 0;
  pc.Job = 1;
  pc.Lambda1 = 1.5406f;
  pc.Thmin = 5.0f;
  pc.Thmax = thmax;
  pc.Step = 0.05f;
  pc.Wdt = 4.0f;
  pc.Npr = 7;
  job::Phase_Pattern(1, 1).Npr = 7;
  job::Job().Phase_Parameters.slot(1, 1, 5).Value = 0.01f;
  const std::array<float, 6> c{a, a, a, 90.0f, 90.0f, 90.0f};
  job::Microstructure(1).Phase_Cell_Table[0] = c;
  auto& pa = codes::Phase_Areas(1);
  tavelox::cell::Set_Unit_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, pa.Cell);
  tavelox::symmetry::Set_SpaceGroup("F d -3 m :1", pa.Space_Group);
}

TEST(Allocations, NoneInAPreferredOrientationCall) {
  test::allocate_table(10, 1, 10, 10);
  silicon_job(100.0f);
  job::Pattern(1).Nor = 3;
  auto& pp = job::Phase_Pattern(1, 1);
  pp.naxes = 2;
  pp.N_Int_steps = 20;
  pp.PO_Axes = {0, 0, 1, 0.0339f, 1, 1, 0, 0.0678f};
  job::Job().Phase_Parameters.slot(1, 1, 85).Value = 0.8f;
  job::Job().Phase_Parameters.slot(1, 1, 87).Value = 1.2f;
  job::Job().Phase_Parameters.slot(1, 1, 86).Value = 0.4f;
  job::Job().Phase_Parameters.slot(1, 1, 85).Number = 1;
  job::Job().Control.Refined_Parameter_Count = 1;
  const auto M = Phase_Form_Matrix(1);
  float I = 1.0f;
  Pref_Orientation_CW(1, 1, 1, 1, 0.1f, 0.025f, {1, 2, 3}, M, 0.3f, I, true);  // fills the azimuth table
  EXPECT_EQ(allocations([&] { Pref_Orientation_CW(1, 1, 1, 1, 0.1f, 0.025f, {1, 2, 3}, M, 0.3f, I, true); }), 0u);
}

TEST(Allocations, NoneInASecondOrderingOfTheSameSize) {
  test::allocate_table(500, 1);
  Nrefl(1, 1) = 500;
  auto fill = [] {
    for (int r = 1; r <= 500; ++r) REFS(r, 2, 1) = static_cast<float>((r * 37) % 101);
  };
  fill();
  Sort_Pattern_Reflections(1, 500, 1);
  fill();
  EXPECT_EQ(allocations([] { Sort_Pattern_Reflections(1, 500, 1); }), 0u);
}

TEST(Allocations, GenerationDoesNotAllocatePerRow) {
  test::allocate_table(3000, 1);
  // A first call at the larger range grows the work buffers (records, ordering).
  silicon_job(160.0f, 14.0f);
  Generate_Phase_Reflections(1, 3000, 1);
  silicon_job(60.0f, 14.0f);
  const std::size_t few = allocations([] { Generate_Phase_Reflections(1, 3000, 1); });
  const int rows_few = Nrefl(1, 1);
  silicon_job(160.0f, 14.0f);
  const std::size_t many = allocations([] { Generate_Phase_Reflections(1, 3000, 1); });
  ASSERT_GT(Nrefl(1, 1), 3 * rows_few);
  EXPECT_EQ(many, few) << "rows " << rows_few << " and " << Nrefl(1, 1);
}

}  // namespace
}  // namespace refine::reflections
