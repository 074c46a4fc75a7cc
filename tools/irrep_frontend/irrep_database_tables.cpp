// The two built-in tables of the irrep database: the short Hermann-Mauguin
// symbol of each space group's standard setting as the database spells it
// (no blanks, screw axes as "2_1", bars as "-"), and the number of irreps of
// each group; the irrep numbers run through the groups in order, 1 to 10294.
#include "irrep_frontend/irrep_database.h"

namespace tools::irrep_database {

// clang-format off
const std::array<std::string_view, kNumSpaceGroups> space_group_symbols{
    "P1        ", "P-1       ", "P2        ", "P2_1      ", "C2        ",  // 1-5
    "Pm        ", "Pc        ", "Cm        ", "Cc        ", "P2/m      ",  // 6-10
    "P2_1/m    ", "C2/m      ", "P2/c      ", "P2_1/c    ", "C2/c      ",  // 11-15
    "P222      ", "P222_1    ", "P2_12_12  ", "P2_12_12_1", "C222_1    ",  // 16-20
    "C222      ", "F222      ", "I222      ", "I2_12_12_1", "Pmm2      ",  // 21-25
    "Pmc2_1    ", "Pcc2      ", "Pma2      ", "Pca2_1    ", "Pnc2      ",  // 26-30
    "Pmn2_1    ", "Pba2      ", "Pna2_1    ", "Pnn2      ", "Cmm2      ",  // 31-35
    "Cmc2_1    ", "Ccc2      ", "Amm2      ", "Abm2      ", "Ama2      ",  // 36-40
    "Aba2      ", "Fmm2      ", "Fdd2      ", "Imm2      ", "Iba2      ",  // 41-45
    "Ima2      ", "Pmmm      ", "Pnnn      ", "Pccm      ", "Pban      ",  // 46-50
    "Pmma      ", "Pnna      ", "Pmna      ", "Pcca      ", "Pbam      ",  // 51-55
    "Pccn      ", "Pbcm      ", "Pnnm      ", "Pmmn      ", "Pbcn      ",  // 56-60
    "Pbca      ", "Pnma      ", "Cmcm      ", "Cmca      ", "Cmmm      ",  // 61-65
    "Cccm      ", "Cmma      ", "Ccca      ", "Fmmm      ", "Fddd      ",  // 66-70
    "Immm      ", "Ibam      ", "Ibca      ", "Imma      ", "P4        ",  // 71-75
    "P4_1      ", "P4_2      ", "P4_3      ", "I4        ", "I4_1      ",  // 76-80
    "P-4       ", "I-4       ", "P4/m      ", "P4_2/m    ", "P4/n      ",  // 81-85
    "P4_2/n    ", "I4/m      ", "I4_1/a    ", "P422      ", "P42_12    ",  // 86-90
    "P4_122    ", "P4_12_12  ", "P4_222    ", "P4_22_12  ", "P4_322    ",  // 91-95
    "P4_32_12  ", "I422      ", "I4_122    ", "P4mm      ", "P4bm      ",  // 96-100
    "P4_2cm    ", "P4_2nm    ", "P4cc      ", "P4nc      ", "P4_2mc    ",  // 101-105
    "P4_2bc    ", "I4mm      ", "I4cm      ", "I4_1md    ", "I4_1cd    ",  // 106-110
    "P-42m     ", "P-42c     ", "P-42_1m   ", "P-42_1c   ", "P-4m2     ",  // 111-115
    "P-4c2     ", "P-4b2     ", "P-4n2     ", "I-4m2     ", "I-4c2     ",  // 116-120
    "I-42m     ", "I-42d     ", "P4/mmm    ", "P4/mcc    ", "P4/nbm    ",  // 121-125
    "P4/nnc    ", "P4/mbm    ", "P4/mnc    ", "P4/nmm    ", "P4/ncc    ",  // 126-130
    "P4_2/mmc  ", "P4_2/mcm  ", "P4_2/nbc  ", "P4_2/nnm  ", "P4_2/mbc  ",  // 131-135
    "P4_2/mnm  ", "P4_2/nmc  ", "P4_2/ncm  ", "I4/mmm    ", "I4/mcm    ",  // 136-140
    "I4_1/amd  ", "I4_1/acd  ", "P3        ", "P3_1      ", "P3_2      ",  // 141-145
    "R3        ", "P-3       ", "R-3       ", "P312      ", "P321      ",  // 146-150
    "P3_112    ", "P3_121    ", "P3_212    ", "P3_221    ", "R32       ",  // 151-155
    "P3m1      ", "P31m      ", "P3c1      ", "P31c      ", "R3m       ",  // 156-160
    "R3c       ", "P-31m     ", "P-31c     ", "P-3m1     ", "P-3c1     ",  // 161-165
    "R-3m      ", "R-3c      ", "P6        ", "P6_1      ", "P6_5      ",  // 166-170
    "P6_2      ", "P6_4      ", "P6_3      ", "P-6       ", "P6/m      ",  // 171-175
    "P6_3/m    ", "P622      ", "P6_122    ", "P6_522    ", "P6_222    ",  // 176-180
    "P6_422    ", "P6_322    ", "P6mm      ", "P6cc      ", "P6_3cm    ",  // 181-185
    "P6_3mc    ", "P-6m2     ", "P-6c2     ", "P-62m     ", "P-62c     ",  // 186-190
    "P6/mmm    ", "P6/mcc    ", "P6_3/mcm  ", "P6_3/mmc  ", "P23       ",  // 191-195
    "F23       ", "I23       ", "P2_13     ", "I2_13     ", "Pm-3      ",  // 196-200
    "Pn-3      ", "Fm-3      ", "Fd-3      ", "Im-3      ", "Pa-3      ",  // 201-205
    "Ia-3      ", "P432      ", "P4_232    ", "F432      ", "F4_132    ",  // 206-210
    "I432      ", "P4_332    ", "P4_132    ", "I4_132    ", "P-43m     ",  // 211-215
    "F-43m     ", "I-43m     ", "P-43n     ", "F-43c     ", "I-43d     ",  // 216-220
    "Pm-3m     ", "Pn-3n     ", "Pm-3n     ", "Pn-3m     ", "Fm-3m     ",  // 221-225
    "Fm-3c     ", "Fd-3m     ", "Fd-3c     ", "Im-3m     ", "Ia-3d     ",  // 226-230
};

// Entry n - 1 belongs to group n, the same order as in space_group_symbols. Only the counts are
// stored; space_group_irreps derives the number ranges by adding them up. The first three entries,
// 9, 17 and 27, give the ranges 1 to 9, 10 to 26 and 27 to 53. Changing one entry therefore shifts
// the numbers of every later group, and those numbers also select the records in the store. The
// 230 entries add up to 10294, so a correction to one has to keep that total. The loader does not
// consult this table: it stores each record's group number as the file gives it.
const std::array<int, kNumSpaceGroups> space_group_irrep_counts{
      9,  17,  27,  23,  16,  25,  21,  15,  13,  45,  // 1-10
     32,  27,  31,  26,  20,  63,  47,  41,  39,  30,  // 11-20
     39,  33,  34,  31,  75,  65,  63,  55,  51,  49,  // 21-30
     49,  49,  47,  49,  45,  39,  39,  45,  43,  35,  // 31-40
     33,  39,  26,  34,  32,  32, 125,  71,  89,  71,  // 41-50
     90,  59,  68,  68,  75,  59,  67,  59,  69,  54,  // 51-60
     53,  58,  54,  51,  75,  57,  68,  50,  65,  38,  // 61-70
     57,  47,  42,  50,  38,  35,  38,  35,  25,  24,  // 71-80
     34,  25,  60,  52,  45,  45,  38,  29,  56,  41,  // 81-90
     44,  36,  56,  41,  44,  36,  37,  35,  63,  48,  // 91-100
     55,  48,  54,  45,  58,  45,  41,  40,  30,  29,  // 101-110
     55,  50,  42,  39,  58,  50,  43,  43,  37,  34,  // 111-120
     41,  29, 105,  76,  72,  62,  75,  58,  70,  55,  // 121-130
     90,  81,  62,  72,  62,  63,  60,  63,  67,  61,  // 131-140
     46,  41,  28,  28,  28,  13,  30,  18,  34,  34,  // 141-150
     34,  34,  34,  34,  19,  36,  36,  34,  34,  18,  // 151-160
     16,  48,  40,  47,  38,  30,  22,  36,  34,  34,  // 161-170
     36,  36,  34,  45,  55,  42,  50,  41,  41,  50,  // 171-180
     50,  41,  54,  47,  48,  47,  60,  46,  60,  46,  // 181-190
     90,  66,  66,  66,  31,  23,  24,  23,  23,  56,  // 191-200
     38,  39,  27,  35,  31,  30,  41,  41,  32,  30,  // 201-210
     34,  29,  29,  33,  40,  32,  37,  35,  29,  26,  // 211-220
     72,  46,  56,  57,  54,  47,  42,  36,  58,  36,  // 221-230
};
// clang-format on

Irrep_Range space_group_irreps(int group_number) noexcept {
  // Group numbers are 1-based, so 0, negative numbers and 231 are turned away before any indexing.
  // Group 0 would index with -1 converted to a huge unsigned value, and 231 would read one past
  // the last entry. The caller gets a value-initialised range; no error flag or message is set.
  if (group_number < 1 || group_number > kNumSpaceGroups) return {};
  // Irrep numbers start at 1, so group 1 skips the loop and keeps this value.
  int first = 1;
  // Adds the counts of all groups before the requested one. For group 11 these are the first ten
  // entries, which sum to 211, so first becomes 212. The sum is formed anew on each call, with at
  // most 229 additions, and stays far below the limit of int.
  for (int n = 1; n < group_number; ++n) first += space_group_irrep_counts[static_cast<std::size_t>(n - 1)];
  // Both ends are inclusive, hence the - 1. Group 11 has 32 irreps and gets 212 to 243; group 12
  // then starts at 244, so the ranges join without gap or overlap. The last group, 230, has 36 and
  // gets 10259 to 10294. To reach a record in the store, subtract 1 from the irrep number.
  return {first, first + space_group_irrep_counts[static_cast<std::size_t>(group_number - 1)] - 1};
}

}  // namespace tools::irrep_database
