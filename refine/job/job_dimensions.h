// The dimensions file (zenthrop.dim) and the job's dynamic arrays: the four
// run-time dimensions MaxPOINT, MaxREFLX, MaxPARAM and MaxOVERL, the 53
// arrays sized from them and NPATT, the re-shaped intensity array of
// simulated annealing, their release, and the report of a failed allocation.
// Warnings go through the front end's message writer; the memory total is
// the job's Allocated_Memory (bytes, 64 bits).
#ifndef REFINE_JOB_JOB_DIMENSIONS_H
#define REFINE_JOB_JOB_DIMENSIONS_H

#include <cstdint>
#include <string_view>

namespace refine::job {

inline constexpr int kDimensionsUnit = 99;

// Sets the four dimensions from "zenthrop.dim" in the working directory, or
// in the directory named by ZENTHROP; standard values for what is missing.
void Read_Dimensions_File();

// Allocates the 53 arrays in table order. On a failure (no memory, a size
// that overflows, an array still allocated, the job's allocation limit
// passed) it reports through Report_Allocation_Failure and returns false:
// the front end has been asked to stop the program.
bool Allocate_Dynamic_Arrays();

// Y again as MaxPOINT x 2 reals; false after a reported failure ("Y_SimAnneal").
bool Allocate_Y_SimAnneal();

// Releases every allocated array, deducting its bytes from the total.
void Deallocate_Dynamic_Arrays();

// The three report lines, the release of every array and the program stop.
// Returns only when the front end observes stops instead of ending (tests).
void Report_Allocation_Failure(std::string_view array_name, std::int64_t memory_total);

}  // namespace refine::job

#endif
