// Statements shared by the SUF, ATR and FRM formats: the argument brackets after a
// keyword, colour values and coordinate transforms. Errors go through the scanner's
// reporter.
//
// A reader composes each transform statement S with its current matrix as
// current := S x current (mat_mul(current, S, current)), so with row vectors a later
// statement applies to the points before the earlier ones of the same scope.
#pragma once
#include "toolkit/scanner.h"
#include "toolkit/vecmat.h"

// Called with the statement's keyword as the current token: advances past it and past
// a "(" if one follows (setting scan_paren); without the "(" a warning (scanner error 1)
// and scan_paren cleared, the token left as the first argument.
void scan_open_paren();
// When scan_paren is set, consumes the ")"; anything else is scanner error 18 and is
// left unconsumed. Reads nothing when scan_paren is clear.
void scan_close_paren();

// Reads a colour into fixvec (red, green, blue in 1/32768):
//   a number n        -> (n, n, n), returns 0
//   rgb ( r g b )     -> (r, g, b), returns 1
//   hsv ( h s l )     -> the RGB value of hue h (fraction of a turn), saturation s and
//                        lightness l, returns 1
//   anything else     -> scanner error 12, returns 0; the token is not consumed and
//                        fixvec is unchanged.
int scan_color(FixVector& fixvec);

// RGB of a hue (fraction of a turn), saturation and lightness.
void hsv_to_rgb(Vector& rgb, double h, double s, double l);

// Reads one transform statement (mat, mov, rotx, roty, rotz, scal, vec) whose keyword
// is the current token into matrix (the statement's own matrix). Any other word is
// scanner error 17, is consumed, and leaves the identity. A matrix without inverse is
// scanner error 13 and is delivered all the same.
void scan_transform(Matrix& matrix);
