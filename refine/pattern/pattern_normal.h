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
// instruction set runs. The entries are formed in register tiles (8 rows
// by 16 columns on AVX-512, 6 by 8 on AVX2, 2 by 8 on SSE2), so that a tile
// reads each row's values once for all its entries; eight entries of a tile
// right of the diagonal on consecutive parameters join the matrix as a
// vector.
// Best takes the widest form the processor has (AVX-512, else AVX2); Avx2
// and Avx512 ask for that form (the next narrower one where the processor
// lacks it), Sse2 the baseline form: every form gives the same bits (tests
// compare them).
enum class Block_Kernel { Best, Sse2, Avx2, Avx512 };

// The widest form kernel stands for on this processor: 3 AVX-512, 2 AVX2,
// 1 the baseline.
int Block_Kernel_Width(Block_Kernel kernel) noexcept;
void Add_Block_Triangle(const double* u_rows, int rows, std::size_t na, std::size_t a0, std::size_t a1,
                        const std::size_t* act, double* matrix, std::size_t n,
                        Block_Kernel kernel = Block_Kernel::Best) noexcept;

// The full blocks of kGatherRows accepted rows each (block b's rows are
// rows + accepted[b * kGatherRows + k] * stride, k in order, n derivatives,
// weights w) into the upper triangle of the matrix of order n, as
// Add_Block_Triangle adds each block packed to its active parameters (those
// with a non-zero entry in one of its rows), the blocks in order. Pieces of
// the matrix's rows go over the cores, each piece taking every block (the
// part of it the piece's entries read, packed on the piece's thread): the
// matrix is the same bit for bit for any thread count.
void Add_Blocks_To_Normal_Matrix(const float* rows, std::size_t stride, const double* w,
                                 const std::size_t* accepted, std::size_t blocks, std::size_t n, double* matrix,
                                 Block_Kernel kernel = Block_Kernel::Best);

// The same in two steps, so that the pieces can join another loop over the
// cores: Pack_Normal_Blocks takes each row's root of its weight and cuts
// the matrix into pieces of parameter rows; Add_Normal_Block_Piece adds
// every block into one piece's rows of the matrix (packing the block's rows
// for them on its own thread). The pieces read rows, accepted and the
// calling thread's buffers: the caller keeps the first two, and packs no
// more, until every piece has run. Each piece is one task, and the pieces
// may run in any order or at once. The point loop adds pieces of the
// vector too (Vector_Rows rows, Vector_Accepted into rows, Coefficient
// w * residual each; kVectorPiece parameters a piece), after those of the
// matrix. Root_Of_Row and Coefficient_Of_Row, where set, give the roots and
// coefficients by row number instead (formed where the rows were). With
// Vector_With_Matrix (Vector_Accepted then Accepted, the blocks' rows
// first), each piece of the matrix forms the vector's entries of its own
// parameter rows as it packs the blocks, then over the rows after them,
// and there are no pieces of the vector: each entry's terms are added in
// the rows' order either way.
struct Normal_Block_Pieces {
  static constexpr std::size_t kVectorPiece = 32;
  const float* Rows = nullptr;
  std::size_t Stride = 0;
  const std::size_t* Accepted = nullptr;
  const double* Root = nullptr;
  const std::size_t* Cuts = nullptr;
  std::size_t Blocks = 0, N = 0;
  int Matrix_Count = 0;  // the pieces of the matrix
  int Count = 0;         // every piece
  double* Matrix = nullptr;
  Block_Kernel Kernel = Block_Kernel::Best;
  double* Vector = nullptr;
  const std::size_t* Vector_Accepted = nullptr;
  const double* Coefficient = nullptr;
  std::size_t Vector_Rows = 0;
  const double* Root_Of_Row = nullptr;
  const double* Coefficient_Of_Row = nullptr;
  bool Vector_With_Matrix = false;
};
// wanted: the pieces of the matrix wanted (at most; 0 for one a thread);
// root_of_row: each row's root of its weight by row number, formed already
// (null: formed here from w).
Normal_Block_Pieces Pack_Normal_Blocks(const float* rows, std::size_t stride, const double* w,
                                       const std::size_t* accepted, std::size_t blocks, std::size_t n,
                                       double* matrix, Block_Kernel kernel = Block_Kernel::Best, int wanted = 0,
                                       const double* root_of_row = nullptr);
void Add_Normal_Block_Piece(const Normal_Block_Pieces& pieces, int piece) noexcept;
// Every piece of pieces added, over the cores.
void Add_Normal_Block_Pieces(const Normal_Block_Pieces& pieces);

}  // namespace refine::pattern::detail

#endif
