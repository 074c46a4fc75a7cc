TITLE five domains
INPFIL d.hkl
OUTFIL five
CELL 5 5 7 90 90 90
SPGR P 1
WAVE 0.8405
TWIN
TWIN_nam five domains
TWIN_typ 1
TWIN_mat 1 0 0 0 1 0 0 0 1
TWIN_mat 0 1 0 1 0 0 0 0 -1
TWIN_mat -1 0 0 0 -1 0 0 0 1
TWIN_mat 0 -1 0 -1 0 0 0 0 -1
TWIN_mat 1 0 0 0 -1 0 0 0 -1
TWIN_end
