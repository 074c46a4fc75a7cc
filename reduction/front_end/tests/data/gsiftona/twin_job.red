TITLE twinned crystal
INPFIL d.hkl
OUTFIL job
CELL 5 5 7 90 90 90
SPGR P 1
WAVE 1.0
HKL_T 1
TWIN 
TWIN_nam  pseudo-tetragonal
TWIN_typ 1
TWIN_mat 1 0 0 0 1 0 0 0 1
TWIN_mat 0 1 0 1 0 0 0 0 -1
TWIN_ubm 0.12 0.03 -0.02 -0.04 0.15 0.01 0.02 -0.01 0.11
TWIN_spg I m m m
TWIN_end
