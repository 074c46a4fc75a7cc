! Reference texts for the strings module's fixed-width real and value(esd)
! writers: the same steps in single precision, formatted by gfortran's own
! F, E and G editing. Run by strings_number_texts.sh; writes two tables on stdout.
program strings_number_texts
  implicit none
  real(4) :: xs(22) = [12.345, -12.345, 1.0e12, 0.0, 0.5, -0.5, 1.0, 9.9999, 99999.99, &
                       123456789.0, -1.0e-5, 3.14159265, 1.0e-10, 999.9995, -999.9995, 2.5e7, &
                       -2.5e7, 0.001, -0.001, 7.125, 1.0e30, -1.0e30]
  real(4) :: vs(24) = [12.3456, -0.5, 1.5, 12.0, 12.0, 1.234, 5.0, 1.0, 0.12345, -123.456, &
                       5.4310, 90.0, 1234567.0, 1234567.0, -0.0001234, 3.5, 100.0, 0.0, &
                       2.0e-3, 7.25, 7.125, -7.125, 0.5, 12.3456]
  real(4) :: ss(24) = [0.0234, 0.0021, 0.15, 2.0, 25.0, 0.0, 0.25, 0.95, 0.00012, 0.05, &
                       0.0002, 0.0, 0.0, 3.0, 0.0000056, 0.45, 150.0, 0.001, &
                       1.0e-7, 0.005, 0.05, 0.05, 0.0, 0.0234]
  integer :: ls(24) = [20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, &
                       20, 20, 20, 20, 20, 7]
  integer :: i, w
  character(len=40) :: t
  character(len=20) :: vt
  write(*, '(a)') '# real_to_text: w, x (ES16.8), |40-character text|'
  do i = 1, size(xs)
    do w = 3, 18
      call real_to_text(xs(i), w, t)
      write(*, '(i0,a,es16.8e2,a,a,a)') w, char(9), xs(i), char(9)//'|', t, '|'
    end do
  end do
  write(*, '(a)') '# value_std_text: text length, value (ES16.8), std (ES16.8), |text|'
  do i = 1, size(vs)
    call value_std_text(vs(i), ss(i), vt(1:ls(i)))
    write(*, '(i0,a,es16.8e2,a,es16.8e2,a,a,a)') ls(i), char(9), vs(i), char(9), ss(i), &
         char(9)//'|', vt(1:ls(i)), '|'
  end do
contains
  subroutine real_to_text(x, w, t)
    real(4), intent(in) :: x
    integer, intent(in) :: w
    character(len=40), intent(out) :: t
    real(4) :: y, lim, v
    integer :: r, d, g
    character(len=20) :: fmt
    t = ' '
    y = x + 0.001
    if (y > 0.0) then
      lim = real(10_8**(w - 1) - 1_8, 4)
      r = 0
    else
      lim = real(10_8**(w - 2) - 1_8, 4)
      r = 1
    end if
    v = abs(y)
    if (v > lim) then
      d = w - r - 6
      if (d < 1) d = 1
      write(fmt, '(a,i0,a,i0,a)') '(E', w, '.', d, ')'
    else
      g = 2
      do
        v = v / 10.0
        g = g + 1
        if (v <= 1.0) exit
      end do
      write(fmt, '(a,i0,a,i0,a)') '(F', w, '.', max(w - g, 0), ')'
    end if
    write(t(1:w), fmt) x
  end subroutine

  subroutine value_std_text(value, std, text)
    real(4), intent(in) :: value, std
    character(len=*), intent(out) :: text
    character(len=40) :: aux, t
    character(len=20) :: digits, fmt
    real(4) :: s
    integer :: k, e, l, w, p, lim, i, j
    if (abs(std) < 1.0e-7) then
      if (abs(value) > 999999.0) then
        write(aux, '(G15.7)') value
      else
        write(aux, '(F16.5)') value
      end if
      text = adjustl(aux)
    else
      s = std
      k = 0
      do while (s < 2.0)
        s = 10.0 * s
        k = k + 1
      end do
      e = nint(s)
      write(digits, '(i0)') e
      write(aux, '(G15.7)') value
      l = len_trim(adjustl(aux))
      if (l - k < 6) then
        w = k + 6
      else
        w = l
      end if
      write(fmt, '(a,i0,a,i0,a)') '(F', w, '.', k, ')'
      write(aux, fmt) value
      t = adjustl(aux)
      if (t(len_trim(t):len_trim(t)) == '.') t(len_trim(t):len_trim(t)) = ' '
      t = trim(t)//'('
      p = len_trim(t)
      lim = len(text) - p - 1
      if (len_trim(digits) > lim) then
        text = t(1:p-2)//'('//digits(1:max(lim, 0))//')'
      else
        text = trim(t)//trim(digits)//')'
      end if
      j = 0
      aux = text
      text = ' '
      do i = 1, len(aux)
        if (aux(i:i) /= ' ' .and. j < len(text)) then
          j = j + 1
          text(j:j) = aux(i:i)
        end if
      end do
    end if
    if (text(1:1) /= '-') text = ' '//trim(text)
  end subroutine
end program
