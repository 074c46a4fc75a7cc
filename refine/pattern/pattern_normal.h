// The block kernel of the normal matrix: one block of gathered rows
// u_r = sqrt(w_r) D_r (packed to the parameters with entries in the block)
// into rows of the upper triangle of the double matrix.
#ifndef REFINE_PATTERN_PATTERN_NORMAL_H
#define REFINE_PATTERN_PATTERN_NORMAL_H

#include <cstddef>

namespace refine::pattern::detail {

// Rows a0 .. a1 - 1 of the upper triangle of sum_r u_r u_r^T, r = 0 .. rows - 1
// (row r of length na at u_rows + r * na), added into the matrix of order n
// (row-major, entry (act[a], act[b]) at act[a] * n + act[b], b >= a). Every
// entry sums its rows in order from zero, one product and one addition
// each (no fused multiply-add), and joins the matrix once: the matrix is
// the same bit for bit whatever range of rows a task is given and whichever
// instruction set runs. The entries are formed in register tiles of 4 rows
// by 8 columns (AVX2; 2 by 8 on SSE2), so that a tile reads each row's
// values once for all its entries.
// Best takes AVX2 where the processor has it; Sse2 the baseline form (tests
// compare the two).
enum class Block_Kernel { Best, Sse2 };
void Add_Block_Triangle(const double* u_rows, int rows, std::size_t na, std::size_t a0, std::size_t a1,
                        const std::size_t* act, double* matrix, std::size_t n,
                        Block_Kernel kernel = Block_Kernel::Best) noexcept;

// The full blocks of kGatherRows accepted rows each (block b's rows are
// rows + accepted[b * kGatherRows + k] * stride, k in order, n derivatives,
// weights w) into the upper triangle of the matrix of order n, as
// Add_Block_Triangle adds each block packed to its active parameters (those
// with a non-zero entry in one of its rows), the blocks in order. The blocks
// are packed once each over the cores, then pieces of the matrix's rows go
// over the cores, each piece taking every block: the matrix is the same bit
// for bit for any thread count.
void Add_Blocks_To_Normal_Matrix(const float* rows, std::size_t stride, const double* w,
                                 const std::size_t* accepted, std::size_t blocks, std::size_t n, double* matrix,
                                 Block_Kernel kernel = Block_Kernel::Best);

// The same in two steps, so that the pieces can join another loop over the
// cores: Pack_Normal_Blocks packs the blocks (over the cores) into the
// calling thread's buffers and returns the pieces; Add_Normal_Block_Piece
// adds every block into one piece's rows of the matrix. The pieces read
// those buffers until the calling thread packs again; each piece is one
// task, and the pieces may run in any order or at once.
struct Normal_Block_Pieces {
  const double* Packed = nullptr;
  const std::size_t* Active = nullptr;
  const std::size_t* Active_Count = nullptr;
  const std::size_t* Cuts = nullptr;
  std::size_t Blocks = 0, Block_Size = 0, N = 0;
  int Count = 0;  // the pieces
  double* Matrix = nullptr;
  Block_Kernel Kernel = Block_Kernel::Best;
};
Normal_Block_Pieces Pack_Normal_Blocks(const float* rows, std::size_t stride, const double* w,
                                       const std::size_t* accepted, std::size_t blocks, std::size_t n,
                                       double* matrix, Block_Kernel kernel = Block_Kernel::Best);
void Add_Normal_Block_Piece(const Normal_Block_Pieces& pieces, int piece) noexcept;
// Every piece of pieces added, over the cores.
void Add_Normal_Block_Pieces(const Normal_Block_Pieces& pieces);

}  // namespace refine::pattern::detail

#endif
