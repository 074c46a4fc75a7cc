TITLE turned domain
INPFIL d.hkl
OUTFIL turned
CELL 5 5 7 90 90 90
SPGR P 4
WAVE 1.0
HKL_T 1
TWIN
TWIN_nam rotation law
TWIN_typ 4
TWIN_rot 1 1 0 180
TWIN_mat 0 1 0 1 0 0 0 0 -1
TWIN_end
