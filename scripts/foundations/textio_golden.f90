! Prints the golden tables of the formatted-text layer: the output of every
! edit descriptor for a sweep of values, format control (groups, reversion,
! positioning, literals), formatted input and list-directed input and output.
! Lines: O/M output cases, I/J input cases, L list output (the record follows
! on its own line), R list input. Reals are given as their bits in hex.
program textio_golden
  use, intrinsic :: ieee_arithmetic
  implicit none
  character, parameter :: tab = achar(9)
  integer, parameter :: nf = 59, nv = 67, nif = 15, niv = 17
  character(len=16) :: rfmt(nf), ifmt(nif)
  real(8) :: v8(nv)
  integer(8) :: iv(niv)
  integer :: i, k

  rfmt = [character(len=16) :: '(f8.3)', '(f4.2)', '(f3.2)', '(f3.1)', '(f10.4)', '(f0.3)', &
      '(f0.0)', '(f5.0)', '(f6.1)', '(f25.15)', '(f3.0)', '(f1.0)', '(f12.0)', '(f7.5)', &
      '(f40.30)', '(e12.4)', '(e10.3)', '(e15.6e3)', '(e9.2)', '(e8.1)', '(e0.3)', &
      '(e20.12e1)', '(e11.4e4)', '(e30.20)', '(es12.4)', '(es10.2e3)', '(es0.4)', '(en12.3)', &
      '(en15.4e3)', '(en0.2)', '(g12.4)', '(g10.3)', '(g15.6)', '(g8.1)', '(g14.5e3)', '(g0)', &
      '(g0.5)', '(g20.10)', '(g9.2)', '(d15.6)', '(1p,e12.4)', '(2p,e12.4)', '(-1p,e12.4)', &
      '(1p,f10.3)', '(-2p,f10.3)', '(2p,g12.4)', '(sp,f8.3)', '(sp,e12.4)', '(f0.5)', &
      '(e0.11)', '(e0.20)', '(es0.0)', '(g4.4)', '(-3p,f5.2)', '(-2p,f6.1)', '(-2p,f0.0)', &
      '(-3p,f12.1)', '(g0.0)', '(sp,f3.1)']
  v8 = [0d0, 0d0, 0.5d0, -0.5d0, 0.125d0, 0.375d0, 2.5d0, 3.5d0, 0.0005d0, 0.00049d0, &
      1234.5678d0, -1234.5678d0, 1d10, 1d-10, 1d100, 1d-100, 1d300, huge(1d0), tiny(1d0), &
      99.95d0, 9.9995d0, 0.09995d0, 0.1d0, 1d0, 10d0, 100d0, 1000d0, 10000d0, 99999.5d0, &
      0.99995d0, 123456789d0, 1d0/3d0, 2d0/3d0, -1d-5, 0d0, 0d0, 0d0, &
      0.0995d0, 0.09994d0, 0.9995d0, 0.99949d0, 9.995d0, 9.9949d0, 99.95d0, 99.949d0, &
      999.5d0, 999.49d0, 9999.5d0, 9999.4d0, 0.99999d0, 9.99999d0, 99999.4d0, 999999.5d0, &
      -0.0004d0, 1.5d0, 0.015625d0, 5d-324, 1d22, 1d23, 7d-5, 65536.25d0, -2.25d0, &
      5d0, 15d0, 25d0, 150d0, 250d0]
  v8(2) = sign(0d0, -1d0)
  v8(35) = ieee_value(0d0, ieee_quiet_nan)
  v8(36) = ieee_value(0d0, ieee_positive_inf)
  v8(37) = ieee_value(0d0, ieee_negative_inf)
  ifmt = [character(len=16) :: '(i5)', '(i1)', '(i3)', '(i5.3)', '(i6.6)', '(i0)', '(i3.0)', &
      '(i10.4)', '(sp,i5)', '(g8.2)', '(i0.3)', '(i20)', '(sp,i5.0)', '(i0.0)', '(sp,i0.0)']
  iv = [0_8, 1_8, -1_8, 7_8, 42_8, -42_8, 999_8, 1000_8, -999_8, 12345_8, -12345_8, 123456_8, &
      2147483647_8, -2147483647_8 - 1_8, huge(1_8), -huge(1_8) - 1_8, 100_8]

  do k = 1, nf
    do i = 1, nv
      if (i == 57 .and. k > 0) then
        call out4(rfmt(k), transfer(1, 1.0))
      end if
      call out8(rfmt(k), v8(i))
      if (i /= 17 .and. i /= 18 .and. i /= 19 .and. i /= 57 .and. i /= 58 .and. i /= 59) &
        call out4(rfmt(k), real(v8(i), 4))
    end do
    call out4(rfmt(k), huge(1.0))
    call out4(rfmt(k), tiny(1.0))
  end do
  do k = 1, nif
    do i = 1, niv
      call outi(ifmt(k), iv(i))
    end do
  end do
  call format_control()
  call positioning()
  call formatted_input()
  call list_output()
  call list_input()

contains

  subroutine head(tag, what, fmt)
    character(len=*), intent(in) :: tag, what, fmt
    write(*, '(a)', advance='no') tag // tab // what // tab // trim(fmt) // tab // '['
  end subroutine

  subroutine out8(fmt, x)
    character(len=*), intent(in) :: fmt
    real(8), intent(in) :: x
    character(len=16) :: h
    write(h, '(z16.16)') transfer(x, 0_8)
    call head('O', 'r8:' // h, fmt)
    write(*, fmt, advance='no') x
    write(*, '(a)') ']'
  end subroutine

  subroutine out4(fmt, x)
    character(len=*), intent(in) :: fmt
    real(4), intent(in) :: x
    character(len=8) :: h
    write(h, '(z8.8)') transfer(x, 0)
    call head('O', 'r4:' // h, fmt)
    write(*, fmt, advance='no') x
    write(*, '(a)') ']'
  end subroutine

  subroutine outi(fmt, n)
    character(len=*), intent(in) :: fmt
    integer(8), intent(in) :: n
    character(len=24) :: h
    write(h, '(i0)') n
    call head('O', 'i:' // trim(h), fmt)
    write(*, fmt, advance='no') n
    write(*, '(a)') ']'
  end subroutine

  subroutine outa(fmt, s)
    character(len=*), intent(in) :: fmt, s
    call head('O', 'a:' // s, fmt)
    write(*, fmt, advance='no') s
    write(*, '(a)') ']'
  end subroutine

  subroutine outl(fmt, b)
    character(len=*), intent(in) :: fmt
    logical, intent(in) :: b
    call head('O', merge('l:T', 'l:F', b), fmt)
    write(*, fmt, advance='no') b
    write(*, '(a)') ']'
  end subroutine

  subroutine format_control()
    integer :: j
    call outa('(a)', 'hello'); call outa('(a3)', 'hello'); call outa('(a8)', 'hello')
    call outa('(a5)', 'hello'); call outa('(a1)', 'x'); call outa('(2x,a)', 'ab')
    call outl('(l1)', .true.); call outl('(l4)', .false.); call outl('(l3)', .true.)
    call head('M', 'd:1.5;d:2.25;d:-3', '(2(f8.3,/))'); write(*, '(2(f8.3,/))', advance='no') 1.5d0, 2.25d0, -3d0
    write(*, '(a)') ']'
    call head('M', 'i:1;i:2;i:3;i:4;i:5;i:6;i:7', '(i3,2(i2,''x''),i4)')
    write(*, '(i3,2(i2,''x''),i4)', advance='no') (j, j = 1, 7)
    write(*, '(a)') ']'
    call head('M', 'i:1;i:2;i:3;i:4;i:5', '(''a='',i2,:,'' b='',i2)')
    write(*, '(''a='',i2,:,'' b='',i2)', advance='no') 1, 2, 3, 4, 5
    write(*, '(a)') ']'
    call head('M', 'i:1', '(''a='',i2,'' b='',i2)')
    write(*, '(''a='',i2,'' b='',i2)', advance='no') 1
    write(*, '(a)') ']'
    call head('M', 'a:abc;i:42', '(a,"it''s",2x,"say ""hi""",i3)')
    write(*, '(a,"it''s",2x,"say ""hi""",i3)', advance='no') 'abc', 42
    write(*, '(a)') ']'
    call head('M', 'i:1;i:2;i:3', '(i1/i1,2/i1)')
    write(*, '(i1/i1,2/i1)', advance='no') 1, 2, 3
    write(*, '(a)') ']'
    call head('M', 'i:1;i:2;i:3;i:4;i:5;i:6', '(i2,2(1x,2(i1,"-")))')
    write(*, '(i2,2(1x,2(i1,"-")))', advance='no') 1, 2, 3, 4, 5, 6
    write(*, '(a)') ']'
    call head('M', 'i:1;i:2;i:3;i:4;i:5;i:6;i:7;i:8', '(i1,(i2),(i3,i4))')
    write(*, '(i1,(i2),(i3,i4))', advance='no') (j, j = 1, 8)
    write(*, '(a)') ']'
    call head('M', 'd:1.5;d:2.5;d:3.5', '(2p,f8.3,0p,f8.3,e12.4)')
    write(*, '(2p,f8.3,0p,f8.3,e12.4)', advance='no') 1.5d0, 2.5d0, 3.5d0
    write(*, '(a)') ']'
    call head('M', 'i:5;d:0.25;a:xy;l:T', '(i3,f6.2,a3,l2)')
    write(*, '(i3,f6.2,a3,l2)', advance='no') 5, 0.25d0, 'xy', .true.
    write(*, '(a)') ']'
    call head('M', 'i:7;i:8', '(5hhello,i2,1x,i2)')
    write(*, '(5hhello,i2,1x,i2)', advance='no') 7, 8
    write(*, '(a)') ']'
    call head('M', 'd:1.5;d:-1.5;i:2', '(sp,f5.1,ss,f5.1,s,sp,i3)')
    write(*, '(sp,f5.1,ss,f5.1,s,sp,i3)', advance='no') 1.5d0, -1.5d0, 2
    write(*, '(a)') ']'
    call head('M', 'i:1;i:2', '(i2,2/,i2)')
    write(*, '(i2,2/,i2)', advance='no') 1, 2
    write(*, '(a)') ']'
    call head('M', 'i:1;i:2;i:3;i:4', '(2i3)')
    write(*, '(2i3)', advance='no') 1, 2, 3, 4
    write(*, '(a)') ']'
    call head('M', 'i:1;i:2;i:3', '(1x,2(i2:,","))')
    write(*, '(1x,2(i2:,","))', advance='no') 1, 2, 3
    write(*, '(a)') ']'
  end subroutine

  ! Positioning cases go through an internal write: gfortran's non-advancing
  ! output does not keep what T and TL leave behind. Records are trimmed.
  subroutine emitn(what, fmt, recs)
    character(len=*), intent(in) :: what, fmt
    character(len=40), intent(in) :: recs(:)
    integer :: j, last
    last = 0
    do j = 1, size(recs)
      if (recs(j) /= repeat('~', 40)) last = j
    end do
    write(*, '(a)', advance='no') 'N' // tab // what // tab // trim(fmt) // tab // '['
    do j = 1, last
      if (j > 1) write(*, '(a)', advance='no') '|'
      write(*, '(a)', advance='no') trim(recs(j))
    end do
    write(*, '(a)') ']'
  end subroutine

  subroutine positioning()
    character(len=40) :: r(5)
    r = repeat('~', 40); write(r, '(i2,t10,i2,tl5,''x'',tr2,''y'')') 1, 2
    call emitn('i:1;i:2', '(i2,t10,i2,tl5,''x'',tr2,''y'')', r)
    r = repeat('~', 40); write(r, '(i4,t2,i1)') 12, 3
    call emitn('i:12;i:3', '(i4,t2,i1)', r)
    r = repeat('~', 40); write(r, '(i2,3x,i2,t1,''ab'')') 1, 2
    call emitn('i:1;i:2', '(i2,3x,i2,t1,''ab'')', r)
    r = repeat('~', 40); write(r, '(2(i3,tl2,i1))') 11, 2, 33, 4
    call emitn('i:11;i:2;i:33;i:4', '(2(i3,tl2,i1))', r)
    r = repeat('~', 40); write(r, '(''abcdef'',tl3,''x'',t2,''y'',tr3,''z'')')
    call emitn('', '(''abcdef'',tl3,''x'',t2,''y'',tr3,''z'')', r)
    r = repeat('~', 40); write(r, '(''ab'',tl9,''c'',t8,i1)') 5
    call emitn('i:5', '(''ab'',tl9,''c'',t8,i1)', r)
    r = repeat('~', 40); write(r, '(i2,/,t3,i2,2/)') 1, 2
    call emitn('i:1;i:2', '(i2,/,t3,i2,2/)', r)
    r = repeat('~', 40); write(r, '(3(i2,1x))') 1, 2, 3, 4, 5
    call emitn('i:1;i:2;i:3;i:4;i:5', '(3(i2,1x))', r)
    r = repeat('~', 40); write(r, '(2x,a,1x,i1)') 'ab', 3
    call emitn('a:ab;i:3', '(2x,a,1x,i1)', r)
    r = repeat('~', 40); write(r, '(a,t2,a)') 'abcd', 'x'
    call emitn('a:abcd;a:x', '(a,t2,a)', r)
  end subroutine

  subroutine inr8(fmt, rec)
    character(len=*), intent(in) :: fmt, rec
    real(8) :: x
    integer :: ios
    character(len=16) :: h
    x = -7d0
    read(rec, fmt, iostat=ios) x
    write(h, '(z16.16)') transfer(x, 0_8)
    write(*, '(a,i0,a)') 'I' // tab // trim(fmt) // tab // 'r8' // tab // '[' // rec // ']' // tab, &
      merge(ios, 1, ios <= 0), tab // h
  end subroutine

  subroutine inr4(fmt, rec)
    character(len=*), intent(in) :: fmt, rec
    real(4) :: x
    integer :: ios
    character(len=8) :: h
    x = -7.0
    read(rec, fmt, iostat=ios) x
    write(h, '(z8.8)') transfer(x, 0)
    write(*, '(a,i0,a)') 'I' // tab // trim(fmt) // tab // 'r4' // tab // '[' // rec // ']' // tab, &
      merge(ios, 1, ios <= 0), tab // h
  end subroutine

  subroutine ini(fmt, rec)
    character(len=*), intent(in) :: fmt, rec
    integer :: n, ios
    n = -7
    read(rec, fmt, iostat=ios) n
    write(*, '(a,i0,a,i0)') 'I' // tab // trim(fmt) // tab // 'i4' // tab // '[' // rec // ']' // tab, &
      merge(ios, 1, ios <= 0), tab, n
  end subroutine

  subroutine ina(fmt, rec)
    character(len=*), intent(in) :: fmt, rec
    character(len=6) :: s
    integer :: ios
    s = 'zzzzzz'
    read(rec, fmt, iostat=ios) s
    write(*, '(a,i0,a)') 'I' // tab // trim(fmt) // tab // 'a6' // tab // '[' // rec // ']' // tab, &
      merge(ios, 1, ios <= 0), tab // '[' // s // ']'
  end subroutine

  subroutine inl(fmt, rec)
    character(len=*), intent(in) :: fmt, rec
    logical :: b
    integer :: ios
    b = .false.
    read(rec, fmt, iostat=ios) b
    write(*, '(a,i0,a,l1)') 'I' // tab // trim(fmt) // tab // 'l' // tab // '[' // rec // ']' // tab, &
      merge(ios, 1, ios <= 0), tab, b
  end subroutine

  subroutine formatted_input()
    character(len=12) :: recs(3)
    integer :: n1, n2, n3, ios
    real(8) :: x1, x2
    character(len=4) :: s
    call inr8('(f5.2)', '12345'); call inr8('(f5.2)', '123.4'); call inr8('(f5.2)', '  1 2')
    call inr8('(f5.0)', '1.0+3'); call inr8('(f6.1)', '1.5e-2'); call inr8('(f6.1)', '15d-2 ')
    call inr8('(f8.3)', '        '); call inr8('(f5.1)', ' -1.5'); call inr8('(f5.1)', '+1.5 ')
    call inr8('(f5.1)', '1.2.3'); call inr8('(f5.1)', '1x2  '); call inr8('(f5.1)', '-    ')
    call inr8('(f3.1)', '12345'); call inr8('(f10.2)', '12'); call inr8('(e10.3)', '  1.234E+2')
    call inr8('(e10.3)', '    1234E2'); call inr8('(e10.3)', '    1234-2'); call inr8('(e10.3)', '1.234e 2  ')
    call inr8('(d10.3)', '1.5D+300  '); call inr8('(g10.3)', '  0.1     '); call inr8('(f10.0)', '0.1')
    call inr8('(f5.1)', '1e400'); call inr8('(f5.1)', '.5   '); call inr8('(f5.1)', '5.   ')
    call inr8('(2p,f5.1)', '  1.5'); call inr8('(2p,f5.1)', '   15'); call inr8('(2p,f6.1)', '1.5e1 ')
    call inr8('(bz,f5.1)', ' 1 2 '); call inr8('(f4.1)', ' 1 2 '); call inr8('(f5.1)', 'e1   ')
    call inr8('(f5.1)', '1e   '); call inr8('(f5.1)', '1e+  '); call inr8('(f20.0)', '0.1000000000000000055')
    call inr8('(es10.3)', '1.5      '); call inr8('(en10.3)', '15.E3'); call inr8('(f7.2)', '  -0.0 ')
    call inr4('(f10.0)', '0.1'); call inr4('(f12.0)', '16777217.0'); call inr4('(f5.2)', '12345')
    call inr4('(e12.0)', '3.4028236e38'); call inr4('(f12.0)', '1.0e-46')
    call ini('(i5)', '  -12'); call ini('(i5)', '   12'); call ini('(i5)', '1 2 3'); call ini('(i5)', '     ')
    call ini('(i5)', '+7   '); call ini('(i5)', '1.5  '); call ini('(i5)', '12a  '); call ini('(i3)', '12345')
    call ini('(i12)', ' 2147483647'); call ini('(i12)', ' 2147483648'); call ini('(i12)', '-2147483648')
    call ini('(i5)', '-    '); call ini('(i5)', '12'); call ini('(bz,i5)', ' 1 2 '); call ini('(bz,i5)', '12')
    call inr8('(bz,f5.1)', '12'); call ini('(2x,i2)', '12345')
    call ini('(t3,i2)', '12345'); call ini('(tr1,i2)', '12345'); call ini('(i1,tl1,i2)', '12345')
    call ina('(a)', 'abc'); call ina('(a)', 'abcdefghij'); call ina('(a3)', 'abcdefghij')
    call ina('(a8)', 'abcdefghij'); call ina('(a6)', 'abc'); call ina('(a4)', 'ab'); call ina('(1x,a2)', 'abcdef')
    call inl('(l1)', 'T'); call inl('(l1)', 'f'); call inl('(l3)', '.t.'); call inl('(l7)', ' .TRUE.')
    call inl('(l5)', 'false'); call inl('(l3)', '  T'); call inl('(l2)', 'x '); call inl('(l2)', '  ')
    call inl('(l4)', ' .x ')
    ! Several items and several records.
    recs = ['  1  2  3   ', '  4.5   6.25', 'abcdefghijkl']
    n1 = -7; n2 = -7; n3 = -7; x1 = -7; x2 = -7; s = 'zzzz'
    read(recs, '(3i3/2f6.0/a4)', iostat=ios) n1, n2, n3, x1, x2, s
    write(*, '(a,i0,a,3(i0,";"),2(z16.16,";"),a)') 'J' // tab // '(3i3/2f6.0/a4)' // tab // &
      'i4;i4;i4;r8;r8;a4' // tab // '[  1  2  3   |  4.5   6.25|abcdefghijkl]' // tab, &
      merge(ios, 1, ios <= 0), tab, n1, n2, n3, transfer(x1, 0_8), transfer(x2, 0_8), s
    n1 = -7; n2 = -7; n3 = -7; x1 = -7; x2 = -7; s = 'zzzz'
    read(recs, '(i3)', iostat=ios) n1, n2, n3
    write(*, '(a,i0,a,3(i0,";"))') 'J' // tab // '(i3)' // tab // 'i4;i4;i4' // tab // &
      '[  1  2  3   |  4.5   6.25|abcdefghijkl]' // tab, merge(ios, 1, ios <= 0), tab, n1, n2, n3
    n1 = -7; n2 = -7; n3 = -7
    read(recs(1:1), '(i3)', iostat=ios) n1, n2
    write(*, '(a,i0,a,2(i0,";"))') 'J' // tab // '(i3)' // tab // 'i4;i4' // tab // &
      '[  1  2  3   ]' // tab, merge(ios, 1, ios <= 0), tab, n1, n2
    n1 = -7; n2 = -7; n3 = -7
    read(recs(1:1), '(2i3,i3)', iostat=ios) n1, n2, n3
    write(*, '(a,i0,a,3(i0,";"))') 'J' // tab // '(2i3,i3)' // tab // 'i4;i4;i4' // tab // &
      '[  1  2  3   ]' // tab, merge(ios, 1, ios <= 0), tab, n1, n2, n3
    n1 = -7; n2 = -7; n3 = -7
    read(recs(1:1), '(i3,i3,2x,i1)', iostat=ios) n1, n2, n3
    write(*, '(a,i0,a,3(i0,";"))') 'J' // tab // '(i3,i3,2x,i1)' // tab // 'i4;i4;i4' // tab // &
      '[  1  2  3   ]' // tab, merge(ios, 1, ios <= 0), tab, n1, n2, n3
    n1 = -7; n2 = -7; n3 = -7; x1 = -7
    read(recs(2:2), '(i3,f6.0)', iostat=ios) n1, x1
    write(*, '(a,i0,a,i0,";",z16.16,";")') 'J' // tab // '(i3,f6.0)' // tab // 'i4;r8' // tab // &
      '[  4.5   6.25]' // tab, merge(ios, 1, ios <= 0), tab, n1, transfer(x1, 0_8)
  end subroutine

  subroutine lw_r8(x)
    real(8), intent(in) :: x
    character(len=16) :: h
    write(h, '(z16.16)') transfer(x, 0_8)
    write(*, '(a)') 'L' // tab // 'r8:' // h
    write(*, *) x
  end subroutine

  subroutine lw_r4(x)
    real(4), intent(in) :: x
    character(len=8) :: h
    write(h, '(z8.8)') transfer(x, 0)
    write(*, '(a)') 'L' // tab // 'r4:' // h
    write(*, *) x
  end subroutine

  subroutine list_output()
    integer :: j
    do j = 1, nv
      call lw_r8(v8(j))
      call lw_r4(real(v8(j), 4))
    end do
    call lw_r4(huge(1.0)); call lw_r4(tiny(1.0)); call lw_r4(transfer(1, 1.0)); call lw_r4(12345678.0)
    call lw_r4(123456789.0); call lw_r4(0.1e-7); call lw_r8(1d16); call lw_r8(1d17)
    write(*, '(a)') 'L' // tab // 'i:1;i:-22;i:333'
    write(*, *) 1, -22, 333
    write(*, '(a)') 'L' // tab // 'I:3;I:-123456789012'
    write(*, *) 3_8, -123456789012_8
    write(*, '(a)') 'L' // tab // 'a:abc;a:de;i:5;a:fg'
    write(*, *) 'abc', 'de', 5, 'fg'
    write(*, '(a)') 'L' // tab // 'l:T;l:F;i:1;l:T;a:x;l:F'
    write(*, *) .true., .false., 1, .true., 'x', .false.
    write(*, '(a)') 'L' // tab // 'd:1.5;i:2;a:ab;f:0.25;l:T'
    write(*, *) 1.5d0, 2, 'ab', 0.25, .true.
    write(*, '(a)') 'L' // tab // 'a:ab;d:1.5'
    write(*, *) 'ab', 1.5d0
    write(*, '(a)') 'L' // tab // 'i:2147483647;i:-2147483648'
    write(*, *) 2147483647, -2147483647 - 1
    write(*, '(a)') 'L' // tab // 'I:9223372036854775807'
    write(*, *) huge(1_8)
  end subroutine

  subroutine list_input()
    call lr('3 4 5')
    call lr('3,4,5')
    call lr(' 3 , , 5 ')
    call lr(',4')
    call lr('2*9 1')
    call lr('2* 1')
    call lr('3*')
    call lr('1 / 5 6')
    call lr('1 2,')
    call lr('  1,  2  ,  3  ')
    call lr('1 x 3')
    call lr('1.5 2 3')
    call lr('1 2 3e1')
    call lr('+1 -2 +3')
    call lr('1,,')
    call lr('1 2 3 4 5')
    call lr('1*1 1*2 1*3')
    call lr('')
    call lr('1 2')
    call lrr('1.5 2.5d0 .5')
    call lrr('1 -2 3e2')
    call lrr('1.5,,3')
    call lrr('2*0.25 7')
    call lrr('1.5 x 3')
    call lrr('1e400 1 1')
    call lrr('0.1 1.e1 -.5e-1')
    call lrr('1+2 3 4')
    call lrr('1.5 - 3')
    call lrr('1 2 +')
    call lrs('abc ''it''''s'' "q"')
    call lrs('abc,de,fg')
    call lrs('''a b'',''c,d'' ''e/f''')
    call lrs('longerthan8 x y')
    call lrs('a,,c')
    call lrs('2*hi ok')
    call lrs('x/ y z')
    call lrl('T F .true.')
    call lrl('.F. t f')
    call lrl('false,true,T')
    call lrl('T x F')
    call lrl('2*T F')
    call lrl('.t, ,f')
    call lrm('7 2.5 word T')
    call lrm('7,2.5,''two words'',F')
    call lrm('7 , , , T')
    call lrm('7 2.5 /')
  end subroutine

  subroutine lr(rec)
    character(len=*), intent(in) :: rec
    integer :: a, b, c, ios
    a = -7; b = -7; c = -7
    read(rec, *, iostat=ios) a, b, c
    write(*, '(a,i0,a,3(i0,";"))') 'R' // tab // 'i4;i4;i4' // tab // '[' // rec // ']' // tab, &
      merge(ios, 1, ios <= 0), tab, a, b, c
  end subroutine

  subroutine lrr(rec)
    character(len=*), intent(in) :: rec
    real(8) :: a, b
    real(4) :: c
    integer :: ios
    a = -7; b = -7; c = -7
    read(rec, *, iostat=ios) a, b, c
    write(*, '(a,i0,a,2(z16.16,";"),z8.8,";")') 'R' // tab // 'r8;r8;r4' // tab // '[' // rec // ']' // tab, &
      merge(ios, 1, ios <= 0), tab, transfer(a, 0_8), transfer(b, 0_8), transfer(c, 0)
  end subroutine

  subroutine lrs(rec)
    character(len=*), intent(in) :: rec
    character(len=8) :: a, b, c
    integer :: ios
    a = 'zz'; b = 'zz'; c = 'zz'
    read(rec, *, iostat=ios) a, b, c
    write(*, '(a,i0,a)') 'R' // tab // 'a8;a8;a8' // tab // '[' // rec // ']' // tab, &
      merge(ios, 1, ios <= 0), tab // '[' // a // '];[' // b // '];[' // c // '];'
  end subroutine

  subroutine lrl(rec)
    character(len=*), intent(in) :: rec
    logical :: a, b, c
    integer :: ios
    a = .false.; b = .true.; c = .false.
    read(rec, *, iostat=ios) a, b, c
    write(*, '(a,i0,a,3(l1,";"))') 'R' // tab // 'l;l;l' // tab // '[' // rec // ']' // tab, &
      merge(ios, 1, ios <= 0), tab, a, b, c
  end subroutine

  subroutine lrm(rec)
    character(len=*), intent(in) :: rec
    integer :: a, ios
    real(8) :: b
    character(len=6) :: c
    logical :: d
    a = -7; b = -7; c = 'zz'; d = .false.
    read(rec, *, iostat=ios) a, b, c, d
    write(*, '(a,i0,a,i0,";",z16.16,";[",a,"];",l1,";")') 'R' // tab // 'i4;r8;a6;l' // tab // &
      '[' // rec // ']' // tab, merge(ios, 1, ios <= 0), tab, a, transfer(b, 0_8), c, d
  end subroutine

end program textio_golden
