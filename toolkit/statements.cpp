/*
 * Reads the bracketed arguments of colour and transform statements from the scanner's token
 * stream. The routines work on one shared current token: scan_open_paren steps past the keyword
 * and records in scan_paren whether a bracket was opened, the values are read next, and
 * scan_close_paren consults that flag to decide whether a closing bracket is due. Colours are
 * delivered as fixed-point vectors and transforms as a 4 by 4 matrix.
 */
#include "toolkit/statements.h"

#include "platform/dos/textout.h"

namespace {

// Argument of the warning for a statement written without its "(".
const char kMsgNoOpenParen[] = "( がない。";

// One colour component of the hue-lightness-saturation model.
double hls_component(double m1, double m2, double t) {
  // Callers shift the hue by a third of a turn, so t can leave 0 to 1; one step brings back any t
  // from -1 to 2.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6.0) return m1 + (m2 - m1) * t * 6;
  if (t < 0.5) return m2;
  if (t < 2.0 / 3.0) return m1 + (m2 - m1) * (2.0 / 3.0 - t) * 6;
  if (t <= 1) return m1;
  return 0;
}

bool is_transform_keyword(int16_t code) {
  switch (code) {
    case KW_MAT:
    case KW_MOV:
    case KW_ROTX:
    case KW_ROTY:
    case KW_ROTZ:
    case KW_SCAL:
    case KW_VEC:
      return true;
    default:
      return false;
  }
}

}  // namespace

void scan_open_paren() {
  scan_next();
  if (token == TOKEN_LPAREN) {
    scan_next();
    scan_paren = true;
  } else {
    scanner_error(1, dos::encode_text(kMsgNoOpenParen).c_str());
    scan_paren = false;
  }
}

void scan_close_paren() {
  if (!scan_paren) return;
  if (token == TOKEN_RPAREN)
    scan_next();
  else
    scanner_error(18, ")");
}

void hsv_to_rgb(Vector& rgb, double h, double s, double l) {
  // m2 is the highest and m1 the lowest component. With h = 0, s = 1, l = 0.5 they are 1 and 0,
  // which gives red (1, 0, 0).
  double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  double m1 = 2 * l - m2;
  if (s == 0) {
    vec_set(rgb, l, l, l);
    return;
  }
  vec_set(rgb, hls_component(m1, m2, h + 1.0 / 3.0), hls_component(m1, m2, h),
          hls_component(m1, m2, h - 1.0 / 3.0));
}

int scan_color(FixVector& fixvec) {
  if (token == TOKEN_NUMBER) {
    double n = scan_real();
    Vector grey{n, n, n};
    vec_to_fixvec(fixvec, grey);
    return 0;
  }
  if (token == KW_RGB || token == KW_HSV) {
    bool hsv = token == KW_HSV;
    scan_open_paren();
    Vector v;
    scan_vector(v);
    // The components are passed by value, so v can be input and result at once.
    if (hsv) hsv_to_rgb(v, v.x, v.y, v.z);
    vec_to_fixvec(fixvec, v);
    scan_close_paren();
    return 1;
  }
  scanner_error(12, nullptr);
  return 0;
}

void scan_transform(Matrix& matrix) {
  mat_identity(matrix);
  if (!is_transform_keyword(token)) {
    scanner_error(17, token_text.c_str());
    scan_next();
    return;
  }
  // Saved because scan_open_paren moves token on to the first argument.
  int16_t keyword = token;
  scan_open_paren();
  Vector a, b;
  switch (keyword) {
    case KW_MAT:
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) matrix[row][col] = scan_real();
      break;
    case KW_MOV:
      scan_vector(a);
      mat_translate(matrix, a);
      break;
    case KW_ROTX:
    case KW_ROTY:
    case KW_ROTZ:
      // The axis is the distance from KW_ROTX (0, 1 or 2), so the three codes must stay
      // consecutive in x, y, z order.
      mat_rotate(matrix, keyword - KW_ROTX, scan_real());
      break;
    case KW_SCAL:
      scan_vector(a);
      mat_scale(matrix, a);
      break;
    case KW_VEC:
      scan_vector(a);
      scan_vector(b);
      mat_from_vectors(matrix, a, b);
      break;
    default:
      break;
  }
  Matrix inverse;
  if (!mat_inverse(inverse, matrix)) scanner_error(13, nullptr);
  scan_close_paren();
}
