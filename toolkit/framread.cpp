#include "toolkit/framread.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/dos/files.h"
#include "platform/dos/numeric.h"
#include "platform/dos/textout.h"
#include "toolkit/alloc.h"
#include "toolkit/scanner.h"
#include "toolkit/statements.h"

namespace toolkit {
namespace {

// The reader's own texts.
const CodedMessage kFramreadMessages[] = {
    {1, LEVEL_WARNING, "警告：古い規格の書式です。：%s"},
    {11, LEVEL_ERROR, " %s がありません。"},
    {12, LEVEL_ERROR, " %s が存在します。"},
    {13, LEVEL_ERROR, " %s はサポートしていません。"},
    {14, LEVEL_ERROR, "オブジェクト名 %s は登録されていません。"},
    {15, LEVEL_ERROR, "グラデーションの色データが多すぎます。"},
    {16, LEVEL_ERROR, "%sが多すぎます。"},
    {17, LEVEL_ERROR, "ターゲット指定がおかしい。"},
    {18, LEVEL_ERROR, "数値 %s が大きすぎます。"},
    {21, LEVEL_FATAL, "エンドオブファイルになりました"},
    {22, LEVEL_FATAL, "フレームファイルではありません。"},
};
const char kMsgBadErrorCode[] = "エラーコードの誤り。( framread )";
const char kArgParenPlace[] = "( の位置が違います。";
const char kArgEye[] = "視点指定";
const char kArgTarget[] = "ターゲット指定";
const char kArgLight[] = "光源指定";
const char kArgObjectLight[] = "物体光源";

// Reports an error whose argument is one of the reader's own texts: it is encoded like
// the message it goes into (arguments from the file pass unchanged).
void framread_error_own(int code, const char* utf8_argument) {
  framread_error(code, dos::encode_text(utf8_argument).c_str());
}

using Name = char[FRAME_NAME_SIZE];

struct ReaderState {
  FrameData frame{};
  EnvData env{};                       // the env work block
  SufObject* objects = nullptr;        // obj statements are resolved against this list
  bool names_mode = false;             // read_frame_names: make name-only objects
  bool eye_read = false;
  bool target_read = false;
  Vector target{0, 0, 0};
  // The running name list of read_frame_names.
  char name_pool[FRAME_NAME_POOL_SIZE] = {};
  int name_pool_used = 0;
  char* name_table[FRAME_NAME_TABLE_MAX] = {};
  int16_t name_count = 0;
};
ReaderState g_state;

Vector row3(const Matrix& m) { return Vector{m[3][0], m[3][1], m[3][2]}; }

void set_row3(Matrix& m, const Vector& v) {
  m[3][0] = v.x;
  m[3][1] = v.y;
  m[3][2] = v.z;
}

static_assert(FRAME_NAME_SIZE > NAME_LENGTH_MAX);

// The current token's text as a name of at most 31 characters; a longer word is the
// scanner's "name too long" error and leaves the name empty.
void copy_token_text(Name& dst) {
  dst[0] = '\0';
  if (token_text.size() > NAME_LENGTH_MAX) {
    scanner_error(15, token_text.c_str());
    return;
  }
  std::memcpy(dst, token_text.c_str(), token_text.size() + 1);
}

// A new file starts without environment: every field is cleared, so that nothing of a
// file read before reaches its frames.
void reset_env() { g_state.env = EnvData{}; }

void clear_name_list() {
  g_state.name_pool_used = 0;
  g_state.name_count = 0;
}

void add_object_name(const char* name) {
  for (int i = 0; i < g_state.name_count; ++i)
    if (dos::iequals(g_state.name_table[i], name)) return;
  if (g_state.name_count >= FRAME_NAME_TABLE_MAX) return;
  const int need = static_cast<int>(std::strlen(name)) + 1;
  // At least one byte of the pool stays free after the name.
  if (g_state.name_pool_used + need >= FRAME_NAME_POOL_SIZE) return;
  char* slot = g_state.name_pool + g_state.name_pool_used;
  std::memcpy(slot, name, static_cast<size_t>(need));
  g_state.name_pool_used += need;
  g_state.name_table[g_state.name_count++] = slot;
}

// Skips up to and past the next ")"; a ")" standing as the current token is the one.
void skip_past_rparen() {
  if (token == TOKEN_RPAREN)
    scan_next();
  else
    scan_skip_to(")");
}

void expect_rparen() {
  if (token == TOKEN_RPAREN)
    scan_next();
  else
    framread_error(11, ")");
}

// The glad statement's arguments: a vector, then colour and position pairs up to ")".
void read_glad(EnvData& env) {
  env.gladflag = 1;
  scan_vector(env.glad);
  int n = 0;
  while (token != TOKEN_RPAREN) {
    if (n == GLAD_MAX) {
      framread_error(15, "");
      scan_skip_to(")");
      break;
    }
    scan_color(env.gladcol[n]);
    env.gladpos[n] = scan_real();
    ++n;
  }
  env.gladnum = static_cast<int16_t>(n);
}

// Steps into a block's "{", or reports it missing and skips to the next one.
void enter_block() {
  if (token == TOKEN_LBRACE) {
    scan_next();
  } else {
    framread_error(11, "{");
    scan_skip_to("{");
  }
}

void read_env() {
  EnvData& env = g_state.env;
  env = EnvData{};
  scan_next();
  enter_block();
  while (token != TOKEN_RBRACE) {
    switch (token) {
      case KW_BACK:
        scan_open_paren();
        scan_color(env.back);
        break;
      case KW_DEPTH:
        scan_open_paren();
        env.depth = scan_real();
        scan_color(env.depthcol);
        break;
      case KW_MAP:
        scan_open_paren();
        copy_token_text(env.map);
        scan_next();
        break;
      case KW_STAR:
        scan_open_paren();
        env.star = dos::trunc_to_i16_wrap(scan_real());
        break;
      case KW_GLAD:
        scan_open_paren();
        read_glad(env);
        break;
      default:
        framread_error(12, token_text.c_str());
        scan_next();
        break;
    }
    scan_close_paren();
  }
  scan_next();
}

void read_eye(const Matrix& current) {
  FrameData& f = g_state.frame;
  if (g_state.eye_read) framread_error_own(16, kArgEye);
  g_state.eye_read = true;
  f.camera = current;
  f.angle_given = 0;
  f.angle = 0;
  if (token == TOKEN_LPAREN) {
    framread_error_own(1, kArgParenPlace);
    scan_next();
  }
  if (token == KW_DEG) {
    scan_next();
    if (token == TOKEN_LPAREN) scan_next();
    const double a = scan_real();
    f.view = 0.5 / std::tan(a * DEG_TO_RAD / 2);
    f.angle_given = 1;
    f.angle = a;
  } else if (token == KW_SCR) {
    scan_next();
    if (token == TOKEN_LPAREN) scan_next();
    const double a = scan_real();
    const double b = scan_real();
    f.view = a / b;
  } else {
    framread_error(12, token_text.c_str());
    skip_past_rparen();
    return;
  }
  expect_rparen();
}

// A direction carried by the inverse transpose of the current matrix, normalised.
Vector light_direction(const Matrix& carrier) {
  Vector d;
  scan_vector(d);
  mat_transform_points(&d, &d, carrier, 1, 0);
  vec_normalize(d, d);
  return d;
}

void read_light(const Matrix& current) {
  FrameData& f = g_state.frame;
  Matrix inverse, carrier;
  mat_inverse(inverse, current);
  mat_transpose(carrier, inverse);

  Light discarded{};
  Light* light = &discarded;
  if (f.lightnum < FRAME_MAX_LIGHTS) {
    light = &f.light[f.lightnum++];
  } else {
    framread_error_own(16, kArgLight);
  }
  // Every stored light starts cleared: fields its kind does not set read as zero.
  *light = Light{};

  if (token == TOKEN_LPAREN) {
    framread_error_own(1, kArgParenPlace);
    scan_next();
  }
  const int16_t kind = token;
  if (kind == KW_OBJ) framread_error_own(13, kArgObjectLight);
  if (kind != KW_POINT && kind != KW_PAL && kind != KW_SPOT && kind != KW_OBJ) {
    // An unknown light kind is reported; its arguments are skipped and the counted
    // entry stays cleared.
    framread_error(12, token_text.c_str());
    if (token == TOKEN_RPAREN)
      scan_next();
    else
      scan_skip_to(")");
    return;
  }
  scan_next();
  if (token == TOKEN_LPAREN) scan_next();

  switch (kind) {
    case KW_POINT:
      light->kind = LIGHT_POINT;
      light->pos = row3(current);
      scan_color(light->col);
      light->value = scan_real();
      break;
    case KW_PAL:
      light->kind = LIGHT_PARALLEL;
      scan_color(light->col);
      light->dir = light_direction(carrier);
      break;
    case KW_SPOT:
      light->kind = LIGHT_SPOT;
      light->pos = row3(current);
      scan_color(light->col);
      light->dir = light_direction(carrier);
      light->spot = scan_real();
      light->value = token != TOKEN_RPAREN ? scan_real() : 0.0;
      break;
    default:  // KW_OBJ
      light->kind = LIGHT_OBJECT;
      light->pos = row3(current);
      scan_name(light->name);
      scan_color(light->col);
      light->value = scan_real();
      break;
  }
  expect_rparen();
}

SufObject* find_object(SufObject* list, const char* name) {
  for (SufObject* o = list; o; o = o->next)
    if (dos::iequals(o->name, name)) return o;
  return nullptr;
}

// A cleared arena record, charged at its fixed size.
template <typename T, int32_t Charge>
T* arena_new() {
  static_assert(sizeof(T) <= Charge && Charge % 2 == 0);
  auto* p = static_cast<T*>(arena_malloc(Charge));
  *p = T{};
  return p;
}

void read_placement(const Matrix& current) {
  Name name = {};
  scan_name(name);
  if (!g_state.objects) return;
  auto* placement = arena_new<Placement, PLACEMENT_CHARGE>();
  placement->mat = current;
  placement->object = find_object(g_state.objects, name);
  if (!placement->object) framread_error(14, name);
  placement->next = g_state.frame.parts;
  g_state.frame.parts = placement;
}

void read_placement_names(const Matrix& current) {
  Name name = {};
  scan_name(name);
  auto* placement = arena_new<Placement, PLACEMENT_CHARGE>();
  placement->mat = current;
  add_object_name(name);
  SufObject* object = find_object(g_state.objects, name);
  if (!object) {
    object = arena_new<SufObject, SUF_OBJECT_CHARGE>();
    std::memcpy(object->name, name, sizeof name);
    object->next = g_state.objects;
    g_state.objects = object;
  }
  placement->object = object;
  placement->next = g_state.frame.parts;
  g_state.frame.parts = placement;
}

// Reads a fram body up to and past its closing "}". Nested scopes are kept on an
// explicit stack, each with its own copy of the current matrix.
void read_fram_body() {
  std::vector<Matrix> scopes(1);
  mat_identity(scopes[0]);
  while (!scopes.empty()) {
    Matrix& current = scopes.back();
    switch (token) {
      case TOKEN_RBRACE:
        scan_next();
        scopes.pop_back();
        break;
      case KW_EYE:
        scan_next();
        read_eye(current);
        break;
      case KW_LIGHT:
        scan_next();
        read_light(current);
        break;
      case KW_OBJ:
        scan_next();
        if (g_state.names_mode)
          read_placement_names(current);
        else
          read_placement(current);
        break;
      case KW_TARGET:
        scan_next();
        if (g_state.target_read) framread_error_own(16, kArgTarget);
        g_state.target_read = true;
        g_state.target = row3(current);
        break;
      case TOKEN_LBRACE: {
        scan_next();
        Matrix inner = current;
        scopes.push_back(inner);
        break;
      }
      default: {
        Matrix s;
        scan_transform(s);
        mat_mul(current, s, current);
        break;
      }
    }
  }
}

// Aims the camera at the target point, keeping the eye position.
void aim_camera() {
  Matrix& camera = g_state.frame.camera;
  const Vector eye = row3(camera);
  Vector dir;
  vec_sub(dir, g_state.target, eye);
  Vector ref{camera[2][0], camera[2][1], camera[2][2]};
  mat_from_vectors(camera, dir, ref);
  set_row3(camera, eye);
  Matrix inverse;
  if (!mat_inverse(inverse, camera)) framread_error(17, "");
}

// A number of the frame file that does not fit a double.
void report_overflow(const char* text) { framread_error(18, text); }

// Numbers too large for a double are refused while a block is read, and only then:
// the other readers keep their own handling. Restored on every way out.
struct OverflowCheck {
  void (*saved)(const char*) = scan_overflow;
  OverflowCheck() { scan_overflow = &report_overflow; }
  ~OverflowCheck() { scan_overflow = saved; }
  OverflowCheck(const OverflowCheck&) = delete;
  OverflowCheck& operator=(const OverflowCheck&) = delete;
};

FrameData* read_frame_block() {
  OverflowCheck overflow_check;
  error_level = 0;
  if (token == KW_ENV) read_env();
  if (token != KW_FRAM) framread_error(11, "fram");
  scan_next();
  enter_block();

  FrameData& f = g_state.frame;
  f.env = g_state.env;
  mat_identity(f.camera);
  f.view = 0;
  f.angle_given = 0;
  f.angle = 0;
  f.lightnum = 0;
  f.parts = nullptr;
  g_state.eye_read = false;
  g_state.target_read = false;

  read_fram_body();

  if (!g_state.eye_read) framread_error_own(11, kArgEye);
  if (g_state.target_read) aim_camera();
  return error_level >= LEVEL_ERROR ? nullptr : &f;
}

}  // namespace

void framread_error(int code, const char* argument) {
  report_coded(kFramreadMessages, kMsgBadErrorCode, code, argument);
}

int frame_open(const char* path) {
  error_level = 0;
  scan_open(path);
  if (scan_eof || (token != KW_ENV && token != KW_FRAM)) framread_error(22, "");
  reset_env();
  clear_name_list();
  return 1;
}

void frame_close() { scan_close(); }

FrameData* read_frame(SufObject* objects) {
  g_state.objects = objects;
  g_state.names_mode = false;
  return read_frame_block();
}

FrameData* read_frame_names(int16_t* count, char*** names) {
  g_state.objects = nullptr;
  g_state.names_mode = true;
  FrameData* f = read_frame_block();
  if (f) {
    if (count) *count = g_state.name_count;
    if (names) *names = g_state.name_table;
  }
  return f;
}

int frame_skip() {
  OverflowCheck overflow_check;
  if (token == KW_ENV) read_env();
  if (token != KW_FRAM) framread_error(11, "fram");
  // Stops at the end of the file as well, so skipping the last block is no error.
  do {
    scan_next();
  } while (!scan_eof && token != KW_FRAM && token != KW_ENV);
  return error_level >= LEVEL_ERROR ? 0 : 1;
}

void framread_reset() {
  g_state.frame = FrameData{};
  g_state.env = EnvData{};
  g_state.objects = nullptr;
  g_state.names_mode = false;
  g_state.eye_read = false;
  g_state.target_read = false;
  g_state.target = Vector{0, 0, 0};
  clear_name_list();
}

}  // namespace toolkit
