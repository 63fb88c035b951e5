#!/usr/bin/python3
"""Turns the output of a sweep into docs/accuracy.md, and holds the kernels' files to the page.

The functions that the sweep measured take its figures; the others keep those of the page as it
stands, so that a sweep of some functions updates their rows alone. A log in which some sweep failed
writes nothing: with --failed, given the folder of GoogleTest's reports of each function's sweep,
it says instead which failed and what each failure says, last. A figure on the page that is higher
than the sweep's stays, since it was found on the same code by an earlier sweep, whose samples may
have reached an argument that this one missed. After a change to a function's code, --lower lets
the sweep's figures replace the page's.

Each inexact function's kernel file states, for every accuracy, the figure that the page gives and
the argument where the sweep found it, in lines of its comments of the form

    //   cExp HA 0.79 at (0x1.4cb592p+3, 0x1.15f574p+1)
    //   zSqrt HA, LA, EP 0.71 at (-0x1.8p-3, 0x1.2p+4)

(the function, its accuracies, the figure as the page writes it, and between " at (" and the next
")" the numbers of the element, which may go on over further lines; text may stand between the
figure and " at"). Having written the page, and with --check alone, this holds each statement to the
page and to the worst arguments of tests/vm/worst, where those name the function and accuracy, and
every figure of the page to a statement, and the README's sentence on accuracy to every real
function's figure above 1 ulp in HA and 4 in LA, and vm.h's correct bits of double Ln's enhanced
performance to the page's, and names what disagrees. Where the sweep printed the worst element of a
figure that disagrees, it shows that too. After a sweep, each figure that it publishes, and that
its aimed search raised above the figure of what its pieces found, must have a case among the worst
arguments, which then hold the statement; so must each figure that the page gives as correct bits,
which are rounded down from a case's error in ulps, as ulps are rounded up.
It holds every vector function that the headers declare to its figures on the page, and with --tests
to its accuracy row in those test programs, which is what the sweep measures, naming each function
that lacks them.

With --restate and the test programs, it measures each function again at the arguments that the
kernels' files state and at the worst arguments that this processor's maker found, and raises each
figure of the page, of its statement and of its worst arguments that the error there rounds above,
as where a figure was rounded otherwise before; then it checks as --check does.

The sections that other tools write after the tables, each beginning with OTHER_SECTIONS, stay as
they are when a sweep writes the page, and are no part of its tables.

It writes the sentence of docs/writing-a-kernel.md on what one function's sweep costs, from the
same records as the page's head, and that of docs/vector.md on the functions whose enhanced
performance keeps fewer than half the bits, from the page's figures.
"""

import argparse
import concurrent.futures
import decimal
import json
import math
import os
import re
import subprocess
import sys
from pathlib import Path

import declarations
import figures

ROOT = Path(__file__).resolve().parents[2]
PAGE = ROOT / "docs/accuracy.md"
KERNELS = ROOT / "src/vm"
WORST = ROOT / "tests/vm/worst/worst_arguments_test.cpp"
README = ROOT / "README.md"
# The README's sentence on accuracy names every real function's figure above these, in ulps.
README_LIMITS = {"HA": 1, "LA": 4}
ACCURACIES = ("HA", "LA", "EP")

HEAD = """# Accuracy

Written by `./dev sweep` on an {processor}. On eight of its cores a whole sweep takes about {minutes}
minutes, the costliest functions first: the {core_seconds} core-seconds that the last sweep of each
function took, as tests/vm/sweep_costs records them, shared among eight (the costliest, {costliest},
takes {costliest_minutes} minutes alone).

The largest error of each function against MPFR or MPC, over its plain and strided forms, in units in
the last place of the exact result, rounded up to hundredths: an error just above half an ulp is
given as 0.51. Large errors are given as correct bits, rounded down to tenths, and "no bits" says
that some result was wrong in its leading bit or not a number at all, as where enhanced performance
lets an intermediate product overflow. For a complex result the error is the distance, in ulps of
the modulus. An infinite result stands for the first power of two beyond the largest number, 2^128
in float and 2^1024 in double, so that one wrongly infinite is as far off as that power.

A mark ● says that every one of the 2^32 floats was tried. A mark ◆ says that the function was swept
densely: every double function, and every float function of two numbers or of a complex one, whose
pieces of its numbers were drawn along the floats. Each side of zero that its tests draw from was
cut into binades, and the binades
between 2^-64 and 2^64 (all of them, in a span of fewer than 64) into sixteenths by their leading
bits, where the tables of fitted polynomials cut them. The tables of Erf, Erfc and CdfNorm hold a
row for each multiple of 1/128, which serves the arguments nearest it; a binade that holds more than
16 of those rows was cut at them instead, as far as the rows decide results (Erf of a negative
argument takes the row of its magnitude, and only the positive side was cut so). Where a domain ends
just below a power of two, as (0, 2) and (-1, 1) do, the binade below that end was cut by binades of
the distance to it instead. Each piece was tried at its ends, their neighbours and its middle, and
at 10,000 arguments in all (more where a function has fewer than 100 pieces, for at least 1,000,000
in all): a quarter of them beside either end, at distances from it even in their exponent up to
the piece's width, since errors gather beside the edges of a table's rows, and the others anywhere
in the piece. Where the tests' regions overlap, an argument was judged only by the row whose region
draws the most arguments about it (by its draws in each number's binade over the encodings there),
against that row's bound; a piece that lost some of its arguments so drew more, from a random stream
of its own, until 10,000 were judged by its own row or it had drawn 64 times its count, and the
sweep counted what each piece judged and fails at any that judged fewer. A function of several
numbers, the parts of complex ones among them, had each of its numbers cut so in turn, and the
others drawn from its tests' regions; where no table cuts a binade by its leading bits, the binades
were not cut further (Add, Fmod, NextAfter and the like, Atan2, Atan2pi, Pow, Powr, Powx and every
complex function). Some quantities that pick a table's row or a path were cut so too, at the rows
and thresholds of the kernels. The ratio of the two numbers of Atan2, Atan2pi and complex Arg was
cut into sixteenths of its binades between 2^-30 and 2^30, halves of them on to 2^54, and binades
out to 2^-60 and 2^80 and around 2^-959, and for the floats also at the slopes 0.375, 0.72, 1.75
and 2.6875 where high accuracy picks its sector. The ratio of the two numbers of float Div and Hypot
was cut into binades, and sixteenths of them from 2^-64 to 2^64, so that parts of equal and of very
different size met; and the result of float Atan2, Atan2pi, Pow, Powr and Powx, and of float and
double Hypot, into binades, each element given its result by the number that moves it (the first,
but the exponent for Pow and Powr), so that results beside each power of two, where the ulp halves,
met on both sides. For float Div the significand of the divisor was cut at the ends of the 3,382
runs of floats in [1, 2) that share the processor's estimate of their reciprocal, in every binade,
each dividend giving a quotient beside a power of two from 2^-60 to 2^60. For float Pow, Powr and
Powx the significand of the base was cut at the rows of the float paths' logarithms (the 65 of low
accuracy, by the leading six bits of the fraction rounded, and high accuracy's by the processor's
estimate, as for double EP) and where enhanced performance's reduction steps, at 0x1.555556p+0,
and again over bases away from 1 with the exponent that takes |y log2 x| up to each path's end;
y log2 x by its size, into sixteenths of its binades from 2^-30 to 2^8 and at the ends of the float
paths (|y ln x| of 103.972, 64.812 and 87.325 in high accuracy, low accuracy and enhanced
performance), where results leave the normal range and at the special routine's sizes up to 2^13;
and among positive normal bases away from
1, by its place within a period, at the 2,048 rows of high accuracy's 2^(j/2048) and at the halves
of the steps of ln 2 of the others. Near 1 the distance of the base from 1 was cut into sixteenths
of its binades from 2^-24 to 2^-6 on both sides, each base with the exponent that takes |y log2 x|
to a size drawn up to each path's end and on into the special routines, the bases within 3% of 1
at the logarithms' rows themselves, each with the exponent that takes |y log2 x| up to each path's
end, and the result into binades over bases beside 1. For double Pow, Powr and Powx the significand of the base was cut
at each of the 1,537 places where a row of the logarithm's tables of some accuracy ends, in every
binade, and among bases that reach their special routines (subnormal, negative or with |y log2 x| of
1,000 or more) at the ends of the 35,088 row triples of the three stages of those routines'
logarithm (a subnormal base keeps only the leading bits of the significand it is given, so it lands
near its triple rather than in it); and so was the base itself within 3% of 1; y log2 x at each row
of each of the exponentials' tables, by its place within a period of 1, among the elements that
reach that table (the vector paths' with positive normal bases, the special routines' with subnormal
or negative bases or with |y log2 x| from 1,022 up): the 128 rows of 2^(j/128), which high and low
accuracy and the special routines pick by rounding the product of the 26-bit heads of y and log2 x
to the nearest 1/128, and the 2,048 rows that enhanced performance picks by rounding y log2 x down
to a multiple of 1/2048; and the size of y log2 x into binades, sixteenths of them from 2^-30 to
2^11, and at the thresholds of the paths up to 2^13. For complex Ln the significand of |z|^2 was cut
at each of the 257 rows of the table of its enhanced performance. The significand of the argument of
Ln, Log2, Log10, ExpInt1 and LGamma was cut, in every binade that the tests draw from, at each of
the places where a row of their logarithms' tables of some accuracy ends (1,024, 815, 694, 767 and
255); that of 1 + x in Log1p at the ends of its 513 rows and of its special routine's 65, and that
of the logarithm's argument in Acosh, Asinh and Atanh (x + sqrt(x^2 - 1), |x| + sqrt(1 + x^2) and
(1 + |x|)/(1 - |x|)) at the ends of its 513 rows, each in every binade of that argument that the
tests draw from; and that of Cbrt, InvCbrt, Pow2o3 and Pow3o2 at the 31 places where the 32 cells of
their tables meet. For negative arguments of LGamma the significand of the logarithm's other
arguments was cut at the same 255 places: the product x(x + 1)... that takes x above 1 from -17 up,
on either side of its peak between two integers, and the distance from -x to the nearest integer
that the reflection takes below -17, each in every binade of it that the tests draw from. Subnormal
arguments, which the special routines normalise, had their significands cut again at the rows of
those routines' own tables, in the subnormal binades that hold at least two numbers a row: the 65
and 512 rows of Ln, the 256 of Log2 and ExpInt1, the 65 of Log10, and the 512 seeds of Sqrt and
InvSqrt (by the significand and the parity of the exponent); the lower binades, each with fewer
numbers than its piece has arguments, are their own pieces. Tables that repeat every period of a
reduced argument were cut at their rows by the argument's place within its period, over the
arguments that read each table, each argument moved by an ulp or two where the kernel's own rounding
would put it in another row: in Exp, Exp2, Exp10 and Expm1 the 64, 128 and 1,024 rows of the vector
paths' tables of 2^(j/N) and the 64 of the special routines' for large and for subnormal results; in
Cosh and Sinh their 16, 128 and 256 rows and the 64 of the half exponential beyond them; in ExpInt1
beyond 10 the 256 rows of its 80-bit exponential; in Sin, Cos, Tan and SinCos the 512 multiples of
pi/256 of the sines and the 256 of the tangents, with the 64 multiples of pi/32 of enhanced
performance's special routines, up to 2^45 (the tangent's to 2^46); in Sind, Cosd and Tand the 512
and 256 rows of steps of 360/512 and 180/256 degrees up to 2^52, and the 46 even and 90 whole
degrees of the special routines up to 2^54 and 2^53; in Sinpi, Cospi and Tanpi the 512 and 256
multiples of 1/256 up to 2^45; in complex CIS the 512 multiples of pi/256, with enhanced
performance's 64 from 2^23, up to 2^40; in double complex Exp the place of the real part within ln 2
at the 256 rows of its 80-bit exponential and the 64 of the vector paths', and that of the imaginary
part within a full turn at the 512 rows of the sine table and high accuracy's 64, up to 2^40; in
float complex Exp the place of the real part at the 128 rows of low accuracy's exponential and the
1,024 of high accuracy's, up to 87.34, where low accuracy's vector path ends, with the angle within
15 degrees of a diagonal, and that of the imaginary part where the nearest multiple of pi changes,
up to 10,000, with the modulus beside a power of two; and in
complex Cos, Sin, Tan, Cosh, Sinh and Tanh the place of the part that their hyperbolic functions
take, within ln 2, at the 256 rows of the 80-bit table. Beyond those sizes an argument's neighbours
lie farther apart than a row, and the binades' arguments fall on the rows as they come. The tiny
arguments that the strided ErfcInv and CdfNormInv hand to their double-double routines were cut at
the 512 rows of those routines' square-root table, by -ln x (-ln 2x in CdfNormInv) within its pair
of binades. The complex functions' 80-bit cores were cut by the intermediates that pick their rows
and paths. In complex Pow and Powx the angle of the base was cut at each of the 513 rows of its
logarithm's arctangent (the node j/128 nearest to the ratio of the smaller part to the larger, in
each of four octants), and each part of b ln a at the sizes where the polynomials of the 80-bit
exponential (2^-67, 2^-26, 2^-18, 2^-11, 2^-5) and of its sine and cosine (2^-75, 2^-19, 2^-11,
2^-5) meet. So was |a|^2 - 1 of the base at the ends of its logarithm core's log1p and series from
2^-100 up (2^-75, 2^-38, 2^-25, 2^-14, 0.03, 0.03125 and 0.0625305), over bases near the unit circle
with exponents of moderate size, in float and in double. Double Pow and Powx also drew exponents
with real parts from 10 to 400 in size beside bases from 2 to 10 in real part and up to 1 in
imaginary part, and
cut the result's modulus at every power of two from 2^960 to overflow and from 2^-960 down, where
the other exponents, of at most 690 in size, do not take it. In complex Exp each part of the result
was cut at every power of two too, and the modulus again with the angle within 15 degrees of a
diagonal, where both parts lie in the binade below the modulus's. The modulus of the result of complex Abs, Sqrt, Exp, Ln, Div, Pow
and Powx, and the angle of Arg, were cut at every power of two, so that results beside each, where
the ulp halves, met on both sides: Abs, Sqrt and Div given it by their first part, Exp by its real
part, Ln by moving z along its angle, and Pow and Powx by scaling the exponent, or in Powx the
base's logarithm, toward zero; and the ratio of the parts of Abs, Sqrt and Ln, and of the divisor's
in Div, into binades and sixteenths of those from 2^-64 to 2^64, so that parts of equal and of very
different size met. The modulus of the result of complex Mul and MulByConj was cut at every power
of two and at sqrt(2) times each, from 2^-4 to 2^4 times the least normal number and from 2^-4 to 4
times the first power of two beyond the largest, each factor scaled along its own angle: there a
product of two parts underflows while the parts of the result are normal, or overflows while they
are finite, at every angle and on both sides of each edge. In complex Ln and Log10, |z|^2 - 1 was
cut at the ends of the
pieces of their cores' log1p (2^-75, 2^-38, 2^-25 and 2^-14) and of the logarithm's series beside
them (0.03, 0.03125 and 0.0625305), for Ln among elements with a part below 2^-500, which its
special routines take; and the ratio of the parts at each of the 513 rows of the 80-bit arctangent,
and for Ln's strided special routine at each of the 114 half binades of its double arctangent from
1/8 to 2^54. In complex Acos, Acosh, Asin and Asinh the ratio of the other leg sqrt(A^2 - x^2) to x
(A the mean distance of z from 1 and -1, x/A the cosine of the angle part) was cut at the same 513
rows from 2^-12 up to the crossover where the cores take it, each element turned along its ellipse;
in complex Atan and Atanh the argument of w = (1 + z)/(1 - z) at the 513 rows, that of 1 + z beside
the unit circle at the 9 rows about a right angle, and the significand of |w|^2 at the 256 rows of
the 80-bit logarithm. Where one part is exactly 0 or -0, the complex trigonometric, hyperbolic and
inverse functions take an 80-bit real function of the other part alone; that part, beside a zero of
either sign, was cut into binades from 2^-80 and at those functions' thresholds and rows: the four
quadrants of the sine and cosine, and the 64 steps of pi/64 in each period pi that pick the
tangent's quadrant and row of its 35-row tables, up to 2^46, with the ends of the quadrants where it
reads row -16; the 256 rows of the hyperbolic functions' table within ln 2; the 256 rows of the
arctangent, by 128|x| or 128/|x|; and the significand of the logarithm's argument in the inverse
hyperbolic cosine, sine and tangent (x + sqrt(x^2 - 1), |x| + sqrt(x^2 + 1) and (1 + |x|)/(1 - |x|))
and of P/Q = ((1 + x)/(x - 1))^2 beyond 1, at each of their tables' 256 rows. So was the argument of
the 80-bit square root that those of complex Acos, Acosh, Asin and Asinh take ((1 - |x|)/2 in the
arccosine and arcsine from 1/2, 2(|x| - 1) and x^2 - 1 in the inverse hyperbolic cosine, x^2 + 1 in
the inverse hyperbolic sine, up to 2048), at each of the root's 513 rows, by the parity of its
exponent and its significand, over its binades from 2^-32 to 2^22. Each exponent that Powx takes by
a shortcut (the integers from 2 to 9 and -1 to -4, and those that it hands to another function) had
rows of its own, whose double bases were cut into binades, and those in [1, 2) of the positive
integers also at the places 2^(j/i) (i up to the exponent) where a power x^i of the chain of
products reaches a power of two; at 1/3, -1/3 and 2/3 the EP figure is against the power to the
float or double given, not the true fraction that Powx's EP takes; at -2, -3 and -4 the bases
whose power |x|^|b| is subnormal had rows of their own, aimed at where the power leaves the normal
numbers and where its reciprocal overflows, and the bases whose power overflows were not drawn: LA
and EP give 0 there, where Inv takes that infinite power, even if x^b is subnormal, as vm.h says.
Near 1, where y magnifies the
error of the logarithm, the bases of Pow, Powr and Powx within 0.1% of 1 were cut at the rows of
the logarithm again, each with the exponent that takes |y log2 x| to a size drawn from 500 to the end
of the vector paths (999.9995, or 1021.9995 for Powx). Where the tests hold part of a domain to a
bound of its own, as the subnormal results of Erfc, only that bound judges it.

Two kinds of places drew more, in each row of each function swept densely. Beside each magnitude at
which a kernel changes path, as the kernels name it, the distance from it was cut into binades on
both sides, from one encoding up to a quarter of it, and on both sides of zero, each a piece of its
own: the root path of the double arcsines and arccosines from 1/2, and double Asinpi's special
routine up to pi 2^-970; the ends of the double polynomials and fractions of Sin, Cos, SinCos and
Tan in LA and EP (2^24, 2^23 and 128,000) and of high accuracy's nodes, about 65,536; the sectors of
double Atan and Atanpi at the slopes 0.4375, 0.6875, 1.1875 and 2.4375, their reciprocal above 1 and
the end of low accuracy's table at 7.875 (and those slopes among the ratios of double Atan2 and
Atan2pi); the ratio 1 of the parts of double Atan2, Atan2pi and complex Arg, where the paths of LA
and EP turn from the arctangent of the ratio to a right angle less that of its inverse; Asinh's
series up to 2^-9, and the logarithm of 2x from 2^30 in Acosh and Asinh; the ends of the vector
paths of double Exp, Exp2, Exp10 and Expm1 (708.396, 1,022, 307.653 and 707.703), of
Log1p (about 8.8e304) and of Cosh and Sinh (707.70, and 669.78 in Sinh's HA), where Sinh's HA takes
its first step (about 0.065); the ends of double Tanh's table of intervals (0.125 and 20), its
special routine's arguments from 1.125 2^1023 and HA's tiny ones below 2^-512; the end of double
ExpInt1's series at 1 and of EP's vector paths at 10; the least magnitude that the vector paths of
double ErfInv take, just above 2^-53, and the least probability of CdfNormInv's, 2^-54 in the unit
forms and just above 2^-53 in the strided ones; and the ends of the
vector paths of double Erfc and CdfNorm, at 27.226 and -38.485, where results round to zero. So were
the switches of the double half-turn and degree kernels: their tiny arguments (below 2^-970 in half
turns, 2^-964 in degrees) and the least normal number, where Sind's special routine takes the
subnormals apart, the reductions to a node up to 2^43 in half turns (and Cospi's polynomials) and
2^67 in degrees, Sinpi's polynomials up to 2^51, Tanpi's fractions up to 2^49 and Sind's and Cosd's
polynomials up to 2^26 and 2^52, their peaks (from 8.5e-7 below 90, and up to 8.5e-7), Sind's scalar
shifter from 2^44, and 2^59, from which every number is whole turns; TGamma's overflow (up to
2^-1024 and from 171.62) and vanishing (below -185), the ends of its fits and of their pieces (0.25,
0.5, 1, 1.25, 1.5 and 2) and its bases, every 16 up to 176; LGamma's overflow (beyond 2.56e305),
Stirling's series from 512, the ends of its fits (0.25, 0.75, 0.875, 1.25, 1.75, 2.25 and each power
of two from 4), where negative arguments take the windows around the zeros, the careful recurrence
and the reflection (2, 15 and 17), and the ends of the 26 windows; and the ends of Pow3o2's vector
paths (2^-646, about 2^681, and 2^682 in HA), its overflow beyond 3.19e205 and vanishing below
2^-716, and where its special routine scales, below 2^-680. So were the switches of Pow, Powr and
Powx, where a base, an exponent or the size of y log2 x meets a threshold: the least normal base
(and in float the largest), below which the vector paths leave a base to the special routines,
double exponents from 2^1017, the ends of the vector paths in |y log2 x| (999.9995, or 1,021.9995
for Powx, in double HA and LA, 1,022 in double EP, and 150, 93.5 and 126 in float HA, LA and EP),
the special routines' sizes (where the exponents of y and log2 x may first add up to -62 and to 11,
and where they always do, at 2^-62, 2^-60, 2^11 and 2^13; where results leave the normal numbers,
1,022 or 126 binades down, are made from their leading part alone ten binades further on, and
vanish, 52 or 23 beyond that, and where they overflow; Powx, whose base moves to give a size, beyond
1 in double only), the exponents 1 and 2^53 (2^24 in float Pow) where those of Pow and Powx find
integers, beside (not at) the exponents that Powx takes by a shortcut, which their own rows judge,
and the ends of float Powx's logarithm of its own in LA, at 1 - 2^-7 and 1 + 2^-6; each row only
where its regions reach. So were the complex functions' switches, on whichever part or quantity a
kernel tests: Exp's (the real part at 87.34, and 708.4 in high accuracy, and the imaginary part at
10,000 and 2^17 in float; both parts at 512, the real part at 708.4 and the imaginary part at 65,536
in double), Ln's ranges of parts (2^-125 to 2^123 in float, 2^-500 to 2^500 in double) and the
larger part of double's series (from √(15/32) to √(17/16)), |z|^2 - 1 where the logarithms take
log1p (0.0625 on double Ln's vector path, 0.03 in float Ln and in the cores of Ln and Log10), Sqrt's
least normal part (and 2^127 in float LA), the parts at which the vector paths of double Mul,
MulByConj and Div end (2^-459, about 2^510.5 and about 2^471.25; 2^-484 and 2^511 in MulByConj's
unit form, and 2^510 where enhanced performance makes a product again), the ends of the windows of
parts that Atan2, Atan2pi and Arg take (2^-125, 2^-103 and 2^123 in float, 2^-1020, 2^-969, 2^961
and 2^993 in double), the results at which the vector paths of Hypot and Abs end (2^-33.5 and 2^33),
CIS's as SinCos's, and the ratio x/A at which the double inverse cores take their angle as an
arctangent (0.6417 in Acos and Acosh, 0.9 in Asin and Asinh). And wherever the results change
binade, where their ulp halves or doubles, along lines of arguments that differ in one number only
(one for each piece of a function of one number, four for each piece of each number of the others,
their other numbers drawn from the piece's regions, each line reaching a step below its piece), the
sweep evaluated the function at 65 points of the line and bisected the encodings between neighbours
whose results lie in other binades or have other signs (a complex result by its modulus), up to 256
places on a line, and judged arguments on both sides of each place at distances even in their
exponent: a quarter as many as the row's pieces drew, shared among the places, from 32 to 65,536
beside each, and a random choice of places where they were too many for 32 each.

The search was then aimed at the worst that the pieces found, in each row of each function swept
densely.
The eight pieces with the largest errors of each accuracy drew again, a 32nd as many arguments as
the row had drawn, between them (at least 40,000 each): a worst often lies in a wide stretch beside a
table's edge, such as the arguments beside 1 of Atanpi or the ratios of Atan2's parts beside 1,
where only rare arguments meet the largest roundings. Beside the ratio 1 of the parts of double
Atan2, Atan2pi and Arg, where LA's result is a right angle less a polynomial's value near pi/4 and
the rounding of pi/2 adds to the polynomial's own only at rare arguments, each piece of distances
then drew 65,536 arguments more and the eight with the largest errors 67,108,864 more each, from
a stream of their own, each negated where its real part was negative (there the angle lies past a
right angle, where its ulp is twice as large), judged by the plain LA form alone, each 65,536 of
them offering its worst to the arguments climbed from. From the 32 worst arguments of each accuracy,
each the worst of its piece, and for float Pow, Powr and Powx, and double ones near 1, from the worst
arguments found before for the others in the accuracies whose vector paths they share, and for double Asin, Asinpi and Tan
in LA from those where an earlier search with other seeds found more than their pieces
(0x1.05c2e12ba0172p-1, -0x1.0337496c8b9b1p-1 and 0x1.04c0908a5b331p+7), the sweep then climbed:
each round tried the neighbouring doubles (or
floats) of each number and 1,024 random steps of the numbers by up to 2^r of them, even in their
exponent (and there, in LA, 1,024 random steps of one number that kept the ratio of the two as it
was, so that the kernel's quotient stays or moves by an ulp while its own rounding changes), and
moved to the worst argument it found; r started at 52 (23 for a float function) and
fell by one after each round that found
nothing worse, until a round at r = 0 found nothing worse. Then it climbed again from the worst found
so far, until the climbs of each accuracy had tried a 24th as many arguments as the row drew. A
strided form whose worst differed from the plain one's, as where a strided kernel computes by a
method of its own (the EP of Ln, and ErfcInv and CdfNormInv in their far tails), drew again and
climbed on its own, from its own worst arguments, with half of its accuracy's share. Only
arguments that the row's own regions draw most densely were tried. A figure is the highest that any
of these found.

The products x · x · ... by which Powx takes the integer exponents from 2 to 9 in LA and EP have a
worst error known in closed form: each product rounds by at most half an ulp, so that to first order
the result is off by (m_k / 2)(1/m_2 + ... + 1/m_k) ulps, m_i the significand of x^i, the most just
below a place where some x^i reaches a power of two: 0.5, 1.29, 2.05, 2.79, 3.52, 4.25, 4.98 and
5.71 ulps for 2 to 9. At -2, -3 and -4 in LA and EP, where the power is subnormal, its last product
rounds by up to half the least subnormal number, a relative 2^-51 where the power nears 2^-1024
(2^-22 beside 2^-128 in float), where results near overflow lie a relative 2^-53 (2^-24) apart;
with 1/m_i ulps for each earlier product and half an ulp for Inv, whose special routine rounds the
reciprocal of a subnormal correctly, the result is off the most as results near overflow, and the
most of all for -4, in float as in double, where the earlier products' significands near 1. A
search meets such a bound only where every rounding falls its farthest the same way, so the page
gives the bound where the search finds less: the 6.50 of double Powx in LA is the bound for b = -4,
not an error found, above the 5.71 of the products for b = 9, which the search does not meet either
(it found 4.93 in double there, and 1.29, 2.03 and 2.73 for b = 3, 4 and 5).

Each figure is the largest that a sweep of the same code found: where an earlier sweep found
more, its figure stands. Quicker looks, of 300 arguments a piece, found the 0.71 of float complex
Atan, Atanh, Cos, Sin, Tan and Tanh, whose functions of one 80-bit core no whole sweep of the floats
has measured. The LA figure of double Acos is that of a longer climb from the sweep's worst, at
0x1.fc2207e52d528p-1, and that of double Cospi of a search of arguments within 0.1 of an integer,
where results lie just below 1, at 0x1.ac181491084abp+6; the HA figure of double Tan is that of the
argument nearest a pole below 2^16, 0x1.67e57cdd4dc54p+15; at each of the three the sweep found
less. The EP figures of complex Mul and MulByConj are those of a part that a product of parts makes
infinite by overflowing while the exact part is finite: its error stays just below 2^23 ulp in float
and 2^52 in double.

Kernels that start from the processor's estimates of reciprocals and inverse square roots err
otherwise on another maker's processors, whose estimates differ. Each figure is the highest found
on an AMD EPYC or an Intel Xeon, and the kernel's file names the maker where it is Intel's: so far
the double arcsines', whose root path's series leaves more of Intel's coarser inverse-root estimate.
LinearFrac has no fixed error, since its sums may cancel; Pack and Unpack do no arithmetic.

Complex Pow and Powx in double round b ln a to double before the exponential, and an absolute error
there is a relative one in the result, so their error grows with |b| |Ln(a)|, to at most
5.42 |b| |Ln(a)| + 1 ulp, at any size of base and exponent where b ln a is finite. Their figures are
for base parts from 2^-70 to 2^70 in magnitude and exponent parts below 10, where |b| |ln a| stays
below 700; where it stays smaller (every part below 10, or exponent parts below 1, and base parts
from 0.5 to 2 in magnitude), so does the error, as the bound says.
"""

TABLES = (("Real functions", "s", "d"), ("Complex functions", "c", "z"))
TITLES = [title for title, _, _ in TABLES]
# The sections that other tools write, after the tables, begin so; a sweep keeps them.
OTHER_SECTIONS = "<!-- Written by tools/reports/"
# The vector functions that have no figures, as the page's head says: LinearFrac, whose sums may
# cancel, and Pack and Unpack, which do no arithmetic.
WITHOUT_FIGURES = {"LinearFrac", "PackI", "PackM", "PackV", "UnpackI", "UnpackM", "UnpackV"}


COSTS = ROOT / "tests/vm/sweep_costs"
KINDS = {"s": "float", "d": "double", "c": "float complex", "z": "double complex"}


GUIDE = ROOT / "docs/writing-a-kernel.md"
# The guide's sentence on what one function's sweep costs, its figures from the same costs.
GUIDE_COSTS = ("As tests/vm/sweep_costs records the last full sweeps, the median float function took "
               "{float} core-minutes, the median double one {double} and the median complex one "
               "{complex}; the costliest, {costliest}, took {most} core-minutes.")


VECTOR = ROOT / "docs/vector.md"
# The vector guide's sentence beside its table of accuracies, whose enhanced performance keeps "half
# the bits": the functions that keep fewer, as the page gives them.
VECTOR_EP = ("Enhanced performance keeps fewer than half the bits in {fewer}, as "
             "[accuracy.md](accuracy.md) gives them.")
# The kinds in the order that the sentence names them.
KINDS_NAMED = "dszc"


def fewer_than_half(rows):
    """The figures of VECTOR_EP: each function whose EP figure on the page leaves fewer correct bits
    than half of those after its format's leading one, 11 in float and 26 in double, grouped by kind
    and by figure, the fewest bits first."""
    kinds = []
    for prefix in KINDS_NAMED:
        title, single, _ = next(table for table in TABLES if prefix in table[1:])
        ep = 2 if prefix == single else 6
        digits = digits_of(prefix)
        by_figure = {}
        for (of_table, name), cells in sorted(rows.items(), key=lambda row: row[0][1].lower()):
            error = ulps(cells[ep], digits) if of_table == title else None
            if error and digits - 1 - math.log2(error) < (digits - 1) // 2:
                by_figure.setdefault(cells[ep], []).append(name)
        groups = [f"{figures.listed(names)} ({figures.held(text)})" for text, names in
                  sorted(by_figure.items(), key=lambda group: -ulps(group[0], digits))]
        if groups:
            kinds.append(f"{KINDS[prefix]} {figures.listed(groups)}")
    return "; ".join(kinds[:-1]) + "; and " + kinds[-1] if len(kinds) > 1 else figures.listed(kinds)


def sweep_costs(lines):
    """{function: core-seconds} of the last full sweep of each, as tests/vm/sweep_costs records
    them, with those of this sweep's functions that `./dev sweep` records next."""
    costs = {name: int(seconds) for name, seconds in
             (line.split() for line in COSTS.read_text().splitlines() if line.strip())}
    for line in lines:
        if took := re.fullmatch(r"(\S+) took (\d+) core-seconds\n?", line):
            costs[took[1]] = int(took[2])
    return costs


def costliest_of(costs):
    """The words of the function whose sweep took longest, "double complex Exp", and its seconds."""
    name = max(costs, key=costs.get)
    return f"{KINDS[name[0]]} {name[1:]}", costs[name]


def guide_costs(costs):
    """The figures of GUIDE_COSTS, in core-minutes."""
    def median(prefixes):
        seconds = sorted(cost for name, cost in costs.items() if name[0] in prefixes)
        middle = len(seconds) // 2
        return (seconds[middle] + seconds[~middle]) / 2

    costliest, most = costliest_of(costs)
    seconds = {"float": median("s"), "double": median("d"), "complex": median("cz"), "most": most}
    return {key: figures.held(f"{value / 60:.1f}") for key, value in seconds.items()} | {
        "costliest": costliest}


def sweep_time(lines):
    """How long a whole sweep takes on eight cores, from the recorded cost of each function, and
    the costs of this sweep's functions that `./dev sweep` records next."""
    costs = sweep_costs(lines)
    costliest, most = costliest_of(costs)
    eighth = sum(costs.values()) / 8
    return {"core_seconds": f"{sum(costs.values()):,}", "minutes": round(max(eighth, most) / 60),
            "costliest": costliest, "costliest_minutes": round(most / 60)}


def processor():
    return re.search(r"model name\s*: (.*)", open("/proc/cpuinfo").read())[1]


def cell(ulps, digits):
    if ulps == 0:
        return "exact"
    if ulps < 100:
        # Up from the error's shortest digits, which read back as it: 0.50008 is 0.51, and 0.71,
        # whose double lies a little below it, stays 0.71.
        return f"{math.ceil(decimal.Decimal(repr(ulps)) * 100) / 100:.2f}"
    if ulps >= 2 ** (digits - 1):
        return "no bits"
    # Rounded down, as ulps are rounded up, so that no figure claims more than the error leaves.
    bits = digits - 1 - math.log2(ulps)
    return f"{math.floor(round(bits * 10, 6)) / 10:.1f} bits"


def ulps(text, digits):
    """The error that a cell shows, or None for an empty cell."""
    if not text:
        return None
    if text == "exact":
        return 0.0
    if text == "no bits":
        return math.inf
    if text.endswith(" bits"):
        return 2 ** (digits - 1 - float(text.removesuffix(" bits")))
    return float(text)


def higher(old, new, digits):
    """The cell of the larger error."""
    before = ulps(old, digits)
    return old if before is not None and before > ulps(new, digits) else new


def rows_of_page():
    """{(title, name): cells} of the page as it stands."""
    rows, title = {}, None
    if not PAGE.exists():
        return rows
    for line in PAGE.read_text().splitlines():
        if line.startswith("## "):
            title = line[3:]
        elif line.startswith("| ") and not line.startswith("| |") and title in TITLES:
            name, *cells = [text.strip() for text in line.strip("|").split("|")]
            rows[title, name] = cells + [""] * (8 - len(cells))
    return rows


def failed(lines):
    """The names of the functions whose sweeps failed."""
    pattern = re.compile(r"\[  FAILED  \] DISABLED_Sweep\.(\S+) ")
    return sorted({m[1] for m in map(pattern.match, lines) if m})


def failures(reports, names):
    """What the sweeps of the named functions that failed say, from GoogleTest's report of each,
    REPORTS/NAME.json: first which failed and that nothing was written, then each failure's message
    without its place in the source, so that the failures end the sweep's output."""
    failing, said = [], []
    for name in names:
        report = Path(reports) / f"{name}.json"
        if not report.exists():
            failing.append(name)
            said.append(f"{name}: its sweep ended before GoogleTest wrote {report}; what it "
                        f"printed is in build/sweep.log")
            continue
        messages = [failure["failure"].splitlines()[1:] for suite in
                    json.loads(report.read_text())["testsuites"] for test in suite["testsuite"]
                    for failure in test.get("failures", [])]
        failing += [name] if messages else []
        for lines in messages:
            said += [f"{name}:"] + [f"  {line}" for line in lines]
    which = f"of {', '.join(failing)} failed," if failing else "failed, no report holding why,"
    head = (f"The sweep {which} and wrote nothing: {PAGE.relative_to(ROOT)}, docs/reference.md, "
            f"the README's count, the sentences of {GUIDE.relative_to(ROOT)} and "
            f"{VECTOR.relative_to(ROOT)}, and {COSTS.relative_to(ROOT)} are as they were.")
    return [head, *said]


def measured(lines):
    """{name: (cells, mark)} from the lines of the sweep."""
    found = {}
    for line in lines:
        if " ulp: " in line:
            errors = [float(x) for x in re.findall(r"(?:LA|HA|EP) (\S+)", line)]
            la, ha, ep = map(max, errors[:3], errors[3:])
            name = line.split()[0]
            mark = "●" if "every float" in line else "◆" if "dense" in line else ""
            found[name] = [cell(e, 24 if name[0] in "sc" else 53) for e in (ha, la, ep)], mark
    return found


STATEMENT = re.compile(
    r"\s*//\s+([scdz][A-Z]\w*) ((?:HA|LA|EP)(?:, (?:HA|LA|EP))*) (\d+\.\d\d|\d+\.\d bits|no bits)"
    r"(?=[ ,;.]|$)(.*)")


def numbers(text):
    """The numbers of an element, written as hexadecimal or decimal floating-point numbers."""
    return tuple(float.fromhex(n) if "0x" in n else float(n) for n in text.split(","))


def element_text(element):
    return ", ".join(x.hex() for x in element)


def digits_of(name):
    return 24 if name[0] in "sc" else 53


def statements():
    """{(function, accuracy): (figure, numbers, place)} of the kernels' files, and what is amiss."""
    found, complaints = {}, []
    for path in sorted(KERNELS.rglob("*.[ch]*")):
        lines = path.read_text().splitlines()
        for i, line in enumerate(lines):
            match = STATEMENT.fullmatch(line)
            if not match:
                continue
            name, accuracies, figure, rest = match.groups()
            place = f"{path.relative_to(ROOT)}:{i + 1}"
            # The element may go on over the comment lines that follow.
            for more in lines[i + 1 :]:
                if ")" in rest or " at (" not in rest or not more.lstrip().startswith("//"):
                    break
                rest += " " + more.lstrip().removeprefix("//").strip()
            element = re.search(r" at \(([^)]*)\)", rest)
            try:
                at = numbers(element[1]) if element else None
            except ValueError:
                at = None
            if at is None:
                complaints.append(f"{place}: {name} {accuracies} {figure} names no argument")
            for accuracy in accuracies.split(", "):
                if (name, accuracy) in found:
                    complaints.append(f"{place}: {name} {accuracy} is stated at "
                                      f"{found[name, accuracy][2]} too")
                found[name, accuracy] = figure, at, place
    return found, complaints


def given(rows):
    """{(function, accuracy): cell} of the page's figures."""
    cells_given = {}
    for title, single, double in TABLES:
        for (t, name), cells in rows.items():
            if t != title:
                continue
            for prefix, first in ((single, 0), (double, 4)):
                for accuracy, text in zip(ACCURACIES, cells[first : first + 3]):
                    if text:
                        cells_given[prefix + name, accuracy] = text
    return cells_given


def published(rows):
    """{(function, accuracy): cell} of the page's inexact figures."""
    return {key: text for key, text in given(rows).items() if text != "exact"}


def swept_by(programs):
    """The functions of the accuracy rows of the test programs: those that `./dev sweep` measures."""
    names = set()
    for program in programs:
        listing = subprocess.run([program, "--gtest_list_tests", "--gtest_filter=DISABLED_Sweep.*"],
                                 capture_output=True, text=True, check=True).stdout
        names.update(re.findall(r"^  (\S+)", listing, re.M))
    return names


def undeclared_or_unmeasured(rows, compiler, swept):
    """Each vector function of the headers, but those WITHOUT_FIGURES, that has no figures on the
    page, or, where `swept` is given, no accuracy row; and each function on the page that the
    headers do not declare."""
    declared = [f.name for f in declarations.vector_functions(declarations.declarations(compiler))]
    on_page = {name for name, _ in given(rows)}
    complaints = []
    for name in declared:
        if name[1:] in WITHOUT_FIGURES:
            continue
        if swept is not None and name not in swept:
            complaints.append(f"{name} is declared in include/zeb, and no accuracy row measures it: "
                              f"register_accuracy in a test file of its family in tests/vm gives it "
                              f"one, which `./dev sweep {name}` measures")
        if name not in on_page:
            complaints.append(f"{name} is declared in include/zeb, and {PAGE.name} gives it no "
                              f"figures: `./dev sweep {name}` writes them")
    complaints += [f"{PAGE.name} gives figures of {name}, which include/zeb does not declare"
                   for name in sorted(on_page - set(declared))]
    return complaints


# The functions of the worst arguments that are called through a routine of the test, not VM().
CALLED_THROUGH = {"double_powx()": "zPowx"}


# A case of the worst arguments, with what it says besides its figure: whether the search reached
# the figure there, and on which maker's processor.
WORST_CASE = re.compile(
    r"\{(?P<function>VM\(\w+\)|" + "|".join(map(re.escape, CALLED_THROUGH)) + r"),\s*[\w<>:]+,"
    r"\s*ARQ_SLOT_(?P<accuracy>HA|LA|EP),\s*\{(?P<element>[^{}]*)\},\s*(?P<figure>[\d.]+)"
    r"(?:,\s*(?P<reached>true|false))?(?:,\s*Maker::k(?P<maker>\w+))?\s*\}")


def case_name(case):
    """The function of a case of the worst arguments."""
    function = case["function"]
    return CALLED_THROUGH.get(function) or function.removeprefix("VM(").removesuffix(")")


def worst_cases():
    """{(function, accuracy): (figure, numbers)} of the highest worst case of each in the test."""
    highest = {}
    for case in WORST_CASE.finditer(WORST.read_text()):
        key, figure = (case_name(case), case["accuracy"]), float(case["figure"])
        if figure > highest.get(key, (-1,))[0]:
            highest[key] = figure, numbers(case["element"])
    return highest


def sweep_worst(lines):
    """{(function, accuracy): (error, element, pieces)} from the sweep's lines of its worst
    elements, the worse of the plain and the strided form's, with the error that the pieces found
    where the aimed search raised it above theirs, else None."""
    worst = {}
    pattern = re.compile(r"(\S+) worst (HA|LA|EP)(?: strided)? (\S+) at \(([^)]*)\)"
                         r"(?:, raised by the aimed search from (\S+))?")
    for match in map(pattern.match, lines):
        if match and float(match[3]) > worst.get((match[1], match[2]), (-1,))[0]:
            pieces = float(match[5]) if match[5] else None
            worst[match[1], match[2]] = float(match[3]), numbers(match[4]), pieces
    return worst


def raised_without_worst(on_page, found_by_sweep):
    """Each figure on the page that the sweep's aimed search raised above the one of what its pieces
    found, which no case of the worst arguments holds, though it may hold lower ones of the same
    function and accuracy: the rows' own draws may never meet it again."""
    held = worst_cases()
    complaints = []
    for key, (error, element, pieces) in sorted(found_by_sweep.items()):
        name, accuracy = key
        digits = digits_of(name)
        figure = cell(error, digits)
        if (pieces is None or cell(pieces, digits) == figure or on_page.get(key) != figure
                or key in held and cell(held[key][0], digits) == figure):
            continue
        complaints.append(
            f"{name} {accuracy} {on_page[key]}: the sweep's aimed search raised it from "
            f"{pieces:.4g}, at ({element_text(element)}), and {WORST.relative_to(ROOT)} holds no "
            f"worst argument of {name} {accuracy} at that figure: add {{VM({name}), REFERENCE, "
            f"ARQ_SLOT_{accuracy}, {{{element_text(element)}}}, {worst_figure(error, digits)}}}")
    return complaints


def bits_without_worst(on_page, stated, found_by_sweep):
    """Each figure that the page gives as correct bits of which the worst arguments hold no case:
    the page keeps the bits alone, and only a case's error in ulps holds them rounded down."""
    held = worst_cases()
    complaints = []
    for key, text in sorted(on_page.items()):
        if not text.endswith(" bits") or text == "no bits" or key in held:
            continue
        name, accuracy = key
        if key in found_by_sweep:
            error, element, _ = found_by_sweep[key]
            at, figure = element_text(element), worst_figure(error, digits_of(name))
        else:
            at, figure = element_text(stated[key][1] or ()) if key in stated else "", "ERROR"
        complaints.append(
            f"{name} {accuracy} {text}: the page gives it as correct bits, and "
            f"{WORST.relative_to(ROOT)} holds no worst argument of {name} {accuracy}, whose error "
            f"in ulps holds the bits rounded down: add {{VM({name}), REFERENCE, "
            f"ARQ_SLOT_{accuracy}, {{{at}}}, {figure}}}")
    return complaints


def worst_figure(ulps, digits):
    """An error as the worst arguments write it: as the page's cell, where that is in ulps, so that
    the statement that the check holds to both reads the same."""
    text = cell(ulps, digits)
    return text if re.fullmatch(r"[\d.]+", text) else f"{ulps:.2f}"


VM_HEADER = ROOT / "include/zeb/vm.h"
# vm.h's words on the correct bits that double Ln's enhanced performance keeps with unit increments,
# which are the page's figure of dLn EP: the strided form keeps more.
HEADER_LN_EP = r"_arqdLn_26 has only (\S+) correct bits"


def header_ln_ep(on_page):
    """vm.h's figure of double Ln's enhanced performance, where it is not the page's."""
    comments = " ".join(re.sub(r"^\s*/?\*+/?", "", VM_HEADER.read_text(), flags=re.M).split())
    said = re.search(HEADER_LN_EP, comments)
    figure = on_page.get(("dLn", "EP"), "none")
    if said and f"{said[1]} bits" == figure:
        return []
    return [f"{VM_HEADER.relative_to(ROOT)}: _arqdLn_26 has "
            f"{said[1] + ' correct bits' if said else 'no figure of correct bits'}, where the page "
            f"gives dLn EP {figure}"]


def unnamed_in_readme(rows):
    """The real functions' figures above README_LIMITS that the README's first measured sentence
    leaves out: each must give the function's name and the figure as the page writes it."""
    readme = README.read_text()
    start = readme.index("\n- ", readme.index("## Measured")) + 1
    sentence = " ".join(readme[start : readme.index("\n- ", start)].split())
    complaints = []
    for (title, name), cells in sorted(rows.items()):
        if title != TABLES[0][0]:
            continue
        for prefix, first in (("s", 0), ("d", 4)):
            for accuracy, text in zip(ACCURACIES, cells[first : first + 3]):
                limit = README_LIMITS.get(accuracy)
                if limit is None or not re.fullmatch(r"[\d.]+", text) or float(text) <= limit:
                    continue
                if not re.search(rf"\b{name}\b", sentence) or text not in sentence:
                    complaints.append(f"README.md: {KINDS[prefix]} {name} {accuracy} {text} is "
                                      f"above {limit} ulp, and the README does not name it")
    return complaints


def most_in_readme(rows):
    """The README's range of most real functions' high accuracy, "0.5 to 0.8 ulp for most", where
    more than half of their figures lie in it, or None."""
    readme = README.read_text()
    said = re.search(r"(\d\.\d+) to (\d\.\d+) ulp for most", " ".join(readme.split()))
    if not said:
        return None
    figures = [ulps(cells[first], digits) for (title, _), cells in rows.items()
               if title == TABLES[0][0] for first, digits in ((0, 24), (4, 53)) if cells[first]]
    low, high = float(said[1]), float(said[2])
    return said[0] if 2 * sum(low <= f <= high for f in figures) > len(figures) else None


def held():
    """For the prose check (prose_figures.py): the page's head as HEAD writes it from the sweeps'
    costs, those figures marked, and its tables marked whole, which --check holds to the kernels'
    files; and the README's range of most real functions' high accuracy, where it holds."""
    page = PAGE.read_text()
    tables = page[page.index(f"\n## {TABLES[0][0]}\n"):]
    tables = tables.split(OTHER_SECTIONS)[0]
    with figures.marking():
        costs = {key: figures.held(str(value)) if key != "costliest" else value
                 for key, value in sweep_time([]).items()}
        pieces = {"docs/accuracy.md": [HEAD.format(processor=maker_of_page(), **costs) +
                                       figures.held_tables(tables)]}
        pieces[str(GUIDE.relative_to(ROOT))] = [GUIDE_COSTS.format(**guide_costs(sweep_costs([])))]
        pieces[str(VECTOR.relative_to(ROOT))] = [VECTOR_EP.format(
            fewer=fewer_than_half(rows_of_page()))]
        most = most_in_readme(rows_of_page())
        if most:
            pieces["README.md"] = [figures.held(most)]
    return pieces


def lacking():
    """For the prose check: each function that the page gives figures of and tests/vm/sweep_costs
    no cost, or the other way about, which moves the figures of the page's head and of the guide's
    sentence from what the costs of the page's functions would give."""
    on_page = {name for name, _ in given(rows_of_page())}
    costs = set(sweep_costs([]))
    costs_file, page = COSTS.relative_to(ROOT), PAGE.relative_to(ROOT)
    return [f"{costs_file} gives no cost of {name}, whose figures {page} gives, so that the "
            f"figures of the head of {page} and of {GUIDE.relative_to(ROOT)} that the costs give "
            f"are not those written: `./dev sweep {name}` records its cost" for name in
            sorted(on_page - costs)] + [
        f"{costs_file} gives a cost of {name}, of which {page} gives no figures" for name in
        sorted(costs - on_page)]


def drift(rows, found_by_sweep, compiler="cc", swept=None):
    """What keeps the headers, the accuracy rows, the kernels' statements, the page and the worst
    cases from agreeing."""
    stated, complaints = statements()
    complaints = undeclared_or_unmeasured(rows, compiler, swept) + complaints
    on_page = published(rows)

    def found(key):
        if key not in found_by_sweep:
            return ""
        error, element, _ = found_by_sweep[key]
        return f"; the sweep found {error:.4g} at ({element_text(element)})"

    for key, (figure, _, place) in sorted(stated.items()):
        if on_page.get(key) != figure:
            complaints.append(f"{place}: {' '.join(key)} {figure}, where the page gives "
                              f"{on_page.get(key, 'none')}{found(key)}")
    for key, text in sorted(on_page.items()):
        if key not in stated:
            complaints.append(f"{' '.join(key)} {text} on the page is stated in no kernel's file"
                              f"{found(key)}")
    for key, (figure, element) in sorted(worst_cases().items()):
        if key in stated:
            text, at, place = stated[key]
            # The test gives the error in ulps, which the page may write as correct bits.
            if cell(figure, digits_of(key[0])) != text or at != element:
                complaints.append(
                    f"{place}: {' '.join(key)} {text} at ({element_text(at or ())}), where the "
                    f"worst case of {WORST.name} is {cell(figure, digits_of(key[0]))} at "
                    f"({element_text(element)})")
    return (complaints + raised_without_worst(on_page, found_by_sweep) +
            bits_without_worst(on_page, stated, found_by_sweep) + unnamed_in_readme(rows) +
            header_ln_ep(on_page))


def this_maker():
    """The maker of this processor as the worst arguments name it: "Amd" or "Intel"."""
    vendor = re.search(r"vendor_id\s*: (\S+)", open("/proc/cpuinfo").read())[1]
    return {"AuthenticAMD": "Amd", "GenuineIntel": "Intel"}.get(vendor)


def errors_at(programs, elements):
    """{(function, element): {accuracy: error}} at the elements of each function, the larger of
    the unit and the strided form's, as the tests' DISABLED_At measure them."""
    owner = {}
    for program in programs:
        listing = subprocess.run([program, "--gtest_list_tests", "--gtest_filter=DISABLED_At.*"],
                                 capture_output=True, text=True, check=True).stdout
        owner.update({name: program for name in re.findall(r"^  (\S+)", listing, re.M)})

    def run(name):
        given = "; ".join(element_text(element) for element in sorted(elements[name]))
        done = subprocess.run(
            [owner[name], "--gtest_also_run_disabled_tests", "--gtest_brief=1",
             f"--gtest_filter=DISABLED_At.{name}"],
            capture_output=True, text=True, env=os.environ | {"ZEB_AT": given})
        if done.returncode != 0:
            sys.exit(f"DISABLED_At.{name} failed: {done.stdout[-2000:]}{done.stderr[-2000:]}")
        found, at = {}, None
        for line in done.stdout.splitlines():
            if match := re.fullmatch(rf"{name} at \(([^)]*)\)", line):
                at = numbers(match[1])
            elif " ulp: " in line and at is not None:
                errors = [float(x) for x in re.findall(r"(?:LA|HA|EP) (\S+)", line)]
                found[name, at] = dict(zip(("LA", "HA", "EP"), map(max, errors[:3], errors[3:])))
        return found

    jobs = int(os.environ.get("ZEB_JOBS", "3"))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return {key: value for found in pool.map(run, sorted(elements)) for key, value in
                found.items()}


def restate(programs):
    """Measures the error again at each argument that a kernel's file states, and at each worst
    argument that this processor's maker found, and raises each figure of the page, of the
    statements and of the worst arguments that the error there rounds above, as cell() rounds it.
    Returns what it raised, one line for each."""
    stated, complaints = statements()
    if complaints:
        sys.exit("\n".join(complaints))
    text, maker = WORST.read_text(), this_maker()

    def measured_here(case):
        return case["reached"] != "false" and (case["maker"] or "Amd") == maker

    cases = [case for case in WORST_CASE.finditer(text) if measured_here(case)]
    elements = {}
    for (name, _), (_, at, _) in stated.items():
        elements.setdefault(name, set()).add(at)
    for case in cases:
        elements.setdefault(case_name(case), set()).add(numbers(case["element"]))
    found = errors_at(programs, elements)

    def above(figure, name, at, accuracy):
        error = found[name, at][accuracy]
        new = cell(error, digits_of(name))
        return new if ulps(new, digits_of(name)) > ulps(figure, digits_of(name)) else None

    raised = {}
    for (name, accuracy), (figure, at, place) in stated.items():
        if new := above(figure, name, at, accuracy):
            raised[name, accuracy] = figure, new, place
    write_raised_statements(raised)
    write_raised_page(raised)

    def case_raised(case):
        if not measured_here(case):
            return case[0]
        name = case_name(case)
        figure = cell(float(case["figure"]), digits_of(name))
        new = above(figure, name, numbers(case["element"]), case["accuracy"])
        if not new or not re.fullmatch(r"[\d.]+", new):
            return case[0]
        start, end = case.span("figure")
        return case[0][: start - case.start()] + new + case[0][end - case.start():]

    WORST.write_text(WORST_CASE.sub(case_raised, text))
    return [f"{name} {accuracy}: {figure} to {new}, at its statement of {place}"
            for (name, accuracy), (figure, new, place) in sorted(raised.items())]


def write_raised_statements(raised):
    """The statements of the kernels' files with the raised figures."""
    by_place = {}
    for (name, accuracy), (figure, new, place) in raised.items():
        path, line = place.rsplit(":", 1)
        by_place.setdefault((path, int(line)), []).append((accuracy, figure, new))
    for (path, line), changes in sorted(by_place.items()):
        file = ROOT / path
        lines = file.read_text().splitlines(keepends=True)
        match = STATEMENT.fullmatch(lines[line - 1].rstrip("\n"))
        accuracies = match[2].split(", ")
        news = {new for _, _, new in changes}
        if len(changes) != len(accuracies) or len(news) != 1:
            sys.exit(f"{place}: only some accuracies of the statement rise ({changes}): split it")
        start, end = match.span(3)
        lines[line - 1] = lines[line - 1][:start] + news.pop() + lines[line - 1][end:]
        file.write_text("".join(lines))


def write_raised_page(raised):
    """The page with the raised figures in its tables, its head as the last sweep wrote it."""
    rows = rows_of_page()
    for (title, name), cells in rows.items():
        single, double = next((s, d) for t, s, d in TABLES if t == title)
        for prefix, first in ((single, 0), (double, 4)):
            for k, accuracy in enumerate(ACCURACIES):
                if (prefix + name, accuracy) in raised:
                    cells[first + k] = raised[prefix + name, accuracy][1]
    PAGE.write_text(page_text(maker_of_page(), [], rows, {}, False))


def maker_of_page():
    return re.search(r"Written by `./dev sweep` on an? (.*?)\. ", PAGE.read_text())[1]


def page_text(maker, lines, rows, found, lower):
    """The page of these rows and of the sweep's lines, with the sections of other tools as they
    stand."""
    others = PAGE.read_text().partition(OTHER_SECTIONS)
    text = HEAD.format(processor=maker, **sweep_time(lines))
    text += "".join(table(title, s, d, rows, found, lower) + "\n" for title, s, d in TABLES)
    return text + ("\n" + others[1] + others[2] if others[1] else "")


def table(title, single, double, page, found, lower):
    lines = [f"\n## {title}\n", "| | float HA | LA | EP | | double HA | LA | EP | |",
             "|---" * 9 + "|"]
    names = {name for t, name in page if t == title}
    names |= {name[1:] for name in found if name[0] in (single, double)}
    for name in sorted(names, key=str.lower):
        cells = page.get((title, name), [""] * 8)
        for prefix, first in ((single, 0), (double, 4)):
            if prefix + name in found:
                values, mark = found[prefix + name]
                if not lower:
                    digits = 24 if prefix in "sc" else 53
                    values = [higher(*pair, digits) for pair in zip(cells[first:], values)]
                cells[first : first + 3] = values
                cells[first + 3] = mark
        lines.append(f"| {name} | {' | '.join(cells)} |".replace("|  |", "| |"))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lower", action="store_true",
                        help="let the sweep's figures replace higher ones on the page")
    parser.add_argument("--check", action="store_true",
                        help="only hold the kernels' files to the page as it stands")
    parser.add_argument("--tests", nargs="+", metavar="PROGRAM", help="the test programs, whose "
                        "accuracy rows every vector function of the headers must have")
    parser.add_argument("--failed", nargs="+", metavar=("REPORTS", "FUNCTION"),
                        help="write nothing, and say what failed in the sweeps of the functions, "
                        "from GoogleTest's report of each, REPORTS/FUNCTION.json")
    parser.add_argument("--restate", nargs="+", metavar="PROGRAM", help="measure again, with "
                        "these test programs, at the arguments of the kernels' statements and the "
                        "worst arguments, and raise each figure that the error there rounds above")
    declarations.add_compiler_option(parser)
    arguments = parser.parse_args()
    if arguments.restate:
        print(*restate(arguments.restate), sep="\n")
        arguments.check = True
    if arguments.failed:
        print(*failures(arguments.failed[0], arguments.failed[1:]), sep="\n", file=sys.stderr)
        return 1
    found_by_sweep, complaints = {}, []
    if not arguments.check:
        lines = sys.stdin.readlines()
        if failing := failed(lines):
            print(f"The sweeps of {', '.join(failing)} failed: nothing is written from their log",
                  file=sys.stderr)
            return 1
        PAGE.write_text(page_text(processor(), lines, rows_of_page(), measured(lines),
                                  arguments.lower))
        guide, placed = figures.fill(GUIDE.read_text(), GUIDE_COSTS,
                                     guide_costs(sweep_costs(lines)))
        GUIDE.write_text(guide)
        if not placed:
            complaints.append(f"{GUIDE.relative_to(ROOT)}: no sentence reads {GUIDE_COSTS!r}")
        vector = VECTOR.read_text()
        filled, placed = figures.fill(vector, VECTOR_EP, {"fewer": fewer_than_half(rows_of_page())})
        if filled.split() != vector.split():  # the words changed, not only how the lines break
            VECTOR.write_text(filled)
        if not placed:
            complaints.append(f"{VECTOR.relative_to(ROOT)}: no sentence reads {VECTOR_EP!r}")
        found_by_sweep = sweep_worst(lines)
    swept = swept_by(arguments.tests) if arguments.tests else None
    complaints += drift(rows_of_page(), found_by_sweep, arguments.compiler, swept)
    for complaint in complaints:
        print(complaint, file=sys.stderr)
    if complaints:
        print(f"The headers, the accuracy rows, the kernels' files, the page, the worst cases and "
              f"the README disagree in {len(complaints)} places", file=sys.stderr)
    return 1 if complaints else 0


if __name__ == "__main__":
    sys.exit(main())
