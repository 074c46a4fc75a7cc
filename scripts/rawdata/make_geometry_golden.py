#!/usr/bin/python3
"""Writes the golden printouts of the diffractometer-geometry tests with
gfortran's edit descriptors (a Fortran program is built and run in a
temporary folder):
  library/rawdata/tests/data/rawdata/instruments/cell_from_ub_cubic.txt
      the cell-from-UB report of UB = rows (0,.2,0), (.2,0,0), (0,0,-.2)
  library/rawdata/tests/data/rawdata/instruments/full_information.txt
      the information block of instruments/full.ins
Run: /usr/bin/python3 scripts/rawdata/make_geometry_golden.py (needs gfortran).
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "library", "rawdata", "tests", "data", "rawdata", "instruments")

PROGRAM = r"""
program golden
  implicit none
  real(8) :: ub(3,3), gs(3,3), g(3,3), inv(3,3), rl(3), ra(3), dl(3), da(3), ang(3,3), x
  real(4) :: s(3,3)
  integer :: i, j
  character(len=80) :: info
  character(len=12) :: name
  character(len=15) :: geom
  character(len=6) :: blfr
  character(len=4) :: du, au
  character(len=30) :: dtype
  character(len=12) :: mn(2), dn(2)
  real(4) :: ml(2,2), mo(2), dlim(2,2), dof(2), uo(3,3), uoi(3,3)
  ub = 0; ub(1,2) = real(0.2,4); ub(2,1) = real(0.2,4); ub(3,3) = real(-0.2,4)
  gs = matmul(transpose(ub), ub)
  call params(gs, rl, ra)
  call inv3(gs, g)
  call params(g, dl, da)
  call inv3(ub, inv)
  open(10, file='cell.txt', status='replace')
  write(10, '(/,a)') ' => Parameters deduced from the UB matrix '
  write(10, '(a,3f12.5,4x,3f9.4)') ' => Direct     cell dimensions: ', real(dl,4), real(da,4)
  write(10, '(a,3f12.8,4x,3f9.4)') ' => Reciprocal cell dimensions: ', real(rl,4), real(ra,4)
  write(10, '(/,a,/)') ' =>  Inverse of UB-Matrix '
  write(10, '(a)') '             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)'
  write(10, '(a,3f14.8)') '          H', real(inv(1,:),4)
  write(10, '(a,3f14.8)') '          K', real(inv(2,:),4)
  write(10, '(a,3f14.8)') '          L', real(inv(3,:),4)
  do i = 1, 3
    do j = 1, 3
      x = real(ub(i,j) / rl(j), 4)
      ang(i,j) = acos(max(-1d0, min(1d0, x))) * 180d0 / acos(-1d0)
    end do
  end do
  write(10, '(/,a)') '    With all diffractometer angles set to 0, the angles between the '
  write(10, '(a)') '    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...'
  write(10, '(a,3f12.4,a)') '    (A*-X  B*-X  C*-X)  (', real(ang(1,:),4), ')'
  write(10, '(a,3f12.4,a)') '    (A*-Y  B*-Y  C*-Y)  (', real(ang(2,:),4), ')'
  write(10, '(a,3f12.4,a)') '    (A*-Z  B*-Z  C*-Z)  (', real(ang(3,:),4), ')'
  close(10)

  info = 'Test four-circle with a flat detector'; name = 'TestDiff'; geom = 'Eulerian cradle'
  blfr = 'z-up'; du = 'mm'; au = 'deg'; dtype = 'Flat_rect ipsd 3'
  mn(1) = '2Theta'; mn(2) = 'Omega'; ml(1,:) = (/2.0, 130.0/); ml(2,:) = (/-10.0, 49.0/); mo = (/0.25, -0.5/)
  dn(1) = 'X'; dn(2) = 'Y'; dlim(1,:) = (/-5.0, 5.0/); dlim(2,:) = (/-6.0, 6.0/); dof = (/0.1, 0.2/)
  uo = 0; uo(1,2) = 0.2; uo(2,1) = 0.1; uo(3,3) = 0.25
  uoi = 0; uoi(1,2) = 10.0; uoi(2,1) = 5.0; uoi(3,3) = 4.0
  open(11, file='info.txt', status='replace')
  write(11, '(a)') ' ---------------------------------------------------------------------------'
  write(11, '(a)') ' ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---'
  write(11, '(a)') ' ---------------------------------------------------------------------------'
  write(11, '(a)') ' '
  write(11, '(2a)') '        INFO: ', info
  write(11, '(2a)') '        NAME: ', name
  write(11, '(2a)') '        GEOM: ', geom
  write(11, '(2a)') '    BL_FRAME: ', blfr
  write(11, '(2a)') '  DIST_UNITS: ', du
  write(11, '(2a)') '  ANGL_UNITS: ', au
  write(11, '(2a)') '    DET_TYPE: ', dtype
  write(11, '(a,f8.3,1x,a)') '  DIST_SDETR: ', 488.5, du
  write(11, '(a,f8.3,1x,a)') '  HORIZ_SIZE: ', 64.0, du
  write(11, '(a,f8.3,1x,a)') '   VERT_SIZE: ', 48.0, du
  write(11, '(a,f8.3,1x,a)') '   ANODE_GAP: ', 2.0, du
  write(11, '(a,f8.3,1x,a)') ' CATHODE_GAP: ', 1.5, du
  write(11, '(a,i5)') '  HORIZ_PXEL: ', 4
  write(11, '(a,i5)') '   VERT_PXEL: ', 3
  write(11, '(a,i5)') '  NUMBER_ANG: ', 2
  write(11, '(a)') '  Names of Angular Motors, Limits (Min-Max) and Offsets:   '
  do i = 1, 2
    write(11, '(9x,a12,3f9.3)') mn(i), ml(i,1), ml(i,2), mo(i)
  end do
  write(11, '(a,i5)') '  NUMBER_DISP: ', 2
  write(11, '(a)') '  Names of Displacement Motors, Limits (Min-Max) and Offsets:   '
  do i = 1, 2
    write(11, '(9x,a12,3f9.3)') dn(i), dlim(i,1), dlim(i,2), dof(i)
  end do
  write(11, '(a,3f8.2)') '  DET_OFFSET: ', 0.5, -0.25, 1.0
  write(11, '(a,3f8.3)') '   e1_COMPNT: ', 0.0, 1.0, 0.0
  write(11, '(a,3f8.3)') '   e2_COMPNT: ', 1.0, 0.0, 0.0
  write(11, '(a,3f8.3)') '   e3_COMPNT: ', 0.0, 0.0, 1.0
  write(11, '(a)') ' '
  write(11, '(a)') '       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX'
  write(11, '(a)') ' ---------------------------------------------------------------------------'
  write(11, '(a)') ' '
  do i = 1, 3
    write(11, '(2x,3f11.6,8x,3f11.5)') uo(i,:), uoi(i,:)
  end do
  write(11, '(a)') ' '
  write(11, '(a,f8.4,a)') '  WAVELENGTH:', 2.0, ' angstroms'
  close(11)
contains
  subroutine params(m, l, a)
    real(8), intent(in) :: m(3,3)
    real(8), intent(out) :: l(3), a(3)
    real(8) :: d
    integer :: k
    d = 180d0 / acos(-1d0)
    do k = 1, 3
      l(k) = sqrt(m(k,k))
    end do
    a(1) = acos(max(-1d0, min(1d0, m(2,3) / (l(2) * l(3))))) * d
    a(2) = acos(max(-1d0, min(1d0, m(3,1) / (l(3) * l(1))))) * d
    a(3) = acos(max(-1d0, min(1d0, m(1,2) / (l(1) * l(2))))) * d
  end subroutine
  subroutine inv3(m, r)
    real(8), intent(in) :: m(3,3)
    real(8), intent(out) :: r(3,3)
    real(8) :: d
    d = m(1,1)*(m(2,2)*m(3,3)-m(2,3)*m(3,2)) - m(1,2)*(m(2,1)*m(3,3)-m(2,3)*m(3,1)) + m(1,3)*(m(2,1)*m(3,2)-m(2,2)*m(3,1))
    r(1,1) = (m(2,2)*m(3,3)-m(2,3)*m(3,2))/d; r(1,2) = (m(1,3)*m(3,2)-m(1,2)*m(3,3))/d
    r(1,3) = (m(1,2)*m(2,3)-m(1,3)*m(2,2))/d; r(2,1) = (m(2,3)*m(3,1)-m(2,1)*m(3,3))/d
    r(2,2) = (m(1,1)*m(3,3)-m(1,3)*m(3,1))/d; r(2,3) = (m(1,3)*m(2,1)-m(1,1)*m(2,3))/d
    r(3,1) = (m(2,1)*m(3,2)-m(2,2)*m(3,1))/d; r(3,2) = (m(1,2)*m(3,1)-m(1,1)*m(3,2))/d
    r(3,3) = (m(1,1)*m(2,2)-m(1,2)*m(2,1))/d
    r = r + 0d0
  end subroutine
end program
"""


def main():
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "golden.f90")
        with open(src, "w") as f:
            f.write(PROGRAM)
        subprocess.run(["gfortran", "-o", os.path.join(tmp, "golden"), src], check=True)
        subprocess.run([os.path.join(tmp, "golden")], cwd=tmp, check=True)
        for name, out in (("cell.txt", "cell_from_ub_cubic.txt"), ("info.txt", "full_information.txt")):
            with open(os.path.join(tmp, name)) as f:
                text = f.read()
            with open(os.path.join(OUT, out), "w") as f:
                f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
