TITLE twin type 3: ninety degrees about c, a = 5.00 and b = 5.06
INPFIL twin_overlap.vld
OUTFIL twin_overlap
! 0 2 0 meets 1.976 0 0 of domain 2 and 2 0 0 meets 0 -2.024 0; the angles
! of the three reflections are those of the UB matrix below.
HKL_T 4
SPGR P 1
CELL 5.0 5.06 7.0 90 90 90
WAVE 1.2
TWIN
TWIN_nam ninety about c
TWIN_typ 3
TWIN_mat 1 0 0 0 1 0 0 0 1
TWIN_mat 0 1 0 -1 0 0 0 0 1
TWIN_ubm 0.18793852 -0.06656603 0.00848445 0.06840403 0.18288865 -0.02331084 0.00000000 0.03431782 0.14068682
TWIN_spg P 21 21 21
TWIN_end
