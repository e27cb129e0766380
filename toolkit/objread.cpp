#include "toolkit/objread.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos/files.h"
#include "platform/dos/textout.h"
#include "toolkit/alloc.h"
#include "toolkit/atrread.h"
#include "toolkit/scanner.h"
#include "toolkit/statements.h"

namespace toolkit {
namespace {

// The reader's own texts.
const CodedMessage kObjreadMessages[] = {
    {1, LEVEL_WARNING, "警告：古い規格の書式です。：%s"},
    {2, LEVEL_NOTE, "警告：private 処理はサポートしていません。"},
    {11, LEVEL_ERROR, "オブジェクト名 %s が二度宣言されています。"},
    {12, LEVEL_ERROR, " %s がありません。"},
    {13, LEVEL_ERROR, " %s が存在します。"},
    {14, LEVEL_ERROR, "サーフィスモデルではありません。"},
    {15, LEVEL_ERROR, " %s はサポートしていません。"},
    {16, LEVEL_ERROR, "アトリビュート名 %s は登録されていません。"},
    {17, LEVEL_ERROR, "オブジェクト名 %s は登録されていません。"},
    {18, LEVEL_ERROR, "多角形の頂点が２つ以下しかありません。"},
    {19, LEVEL_ERROR, "atr no があります。"},
    {21, LEVEL_FATAL, "エンドオブファイルになりました"},
    {22, LEVEL_FATAL, "形状ファイルではありません。"},
};
const char kMsgBadErrorCode[] = "エラーコードの誤り。( objread )";
const char kMsgAtrNotFound[] = "アトリビュート %s が登録されていません。";

// Vertices are gathered here and grow by this many at a time.
constexpr int kVertexStep = 4;
// The attribute-name table grows by this many names at a time.
constexpr int kAtrNameStep = 10;

using Name = char[SUF_NAME_SIZE];

struct ReaderState {
  SufObject* list = nullptr;      // the list being built
  Name* atr_names = nullptr;      // heap block of the object being read
  int atr_count = 0;
  Vector* vtx_point = nullptr;    // shared vertex buffers of the run
  Vector* vtx_normal = nullptr;
  double (*vtx_uv)[2] = nullptr;
  int vtx_capacity = 0;
  bool transformed = false;       // a transform statement was read in this obj block
};
ReaderState g_state;

// A cleared arena record, charged at its fixed size.
template <typename T, int32_t Charge>
T* arena_new() {
  static_assert(sizeof(T) <= Charge && Charge % 2 == 0);
  auto* p = static_cast<T*>(arena_malloc(Charge));
  *p = T{};
  return p;
}

void copy_name(Name& dst, const char* src) {
  size_t n = ::strnlen(src, SUF_NAME_SIZE - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

SufObject* find_suf_object(const char* name) {
  for (SufObject* o = g_state.list; o; o = o->next)
    if (dos::iequals(o->name, name)) return o;
  return nullptr;
}

int16_t atr_name_index(const char* name) {
  for (int i = 0; i < g_state.atr_count; ++i)
    if (dos::iequals(g_state.atr_names[i], name)) return static_cast<int16_t>(i);
  if (g_state.atr_count % kAtrNameStep == 0) {
    // A block of count + 10 names; at 1000 names this exceeds the heap block limit and
    // the allocator ends the program.
    auto* grown = static_cast<Name*>(
        tempmalloc((g_state.atr_count + kAtrNameStep) * SUF_NAME_SIZE));
    if (g_state.atr_names) {
      std::memcpy(grown, g_state.atr_names,
                  static_cast<size_t>(g_state.atr_count) * SUF_NAME_SIZE);
      tempfree(g_state.atr_names);
    }
    g_state.atr_names = grown;
  }
  copy_name(g_state.atr_names[g_state.atr_count], name);
  return static_cast<int16_t>(g_state.atr_count++);
}

void grow_vertex_buffers() {
  const int cap = g_state.vtx_capacity + kVertexStep;
  const int32_t vec_bytes = cap * static_cast<int32_t>(sizeof(Vector));
  const int32_t uv_bytes = cap * static_cast<int32_t>(sizeof(double[2]));
  if (!g_state.vtx_point) {
    g_state.vtx_point = static_cast<Vector*>(tempmalloc(vec_bytes));
    g_state.vtx_normal = static_cast<Vector*>(tempmalloc(vec_bytes));
    g_state.vtx_uv = static_cast<double(*)[2]>(tempmalloc(uv_bytes));
  } else {
    g_state.vtx_point = static_cast<Vector*>(temprealloc(g_state.vtx_point, vec_bytes));
    g_state.vtx_normal = static_cast<Vector*>(temprealloc(g_state.vtx_normal, vec_bytes));
    g_state.vtx_uv = static_cast<double(*)[2]>(temprealloc(g_state.vtx_uv, uv_bytes));
  }
  g_state.vtx_capacity = cap;
}

int16_t prim_kind(int16_t tok) {
  switch (tok) {
    case KW_POLY: return PRIM_POLY;
    case KW_SHADE: return PRIM_SHADE;
    case KW_UVPOLY: return PRIM_UVPOLY;
    case KW_UVSHADE: return PRIM_UVSHADE;
    default: return -1;
  }
}

// Reads one prim statement (the "prim" keyword already consumed) into poly.
void read_prim(Poly* poly, const Matrix& matrix) {
  if (!g_state.vtx_point) grow_vertex_buffers();

  int16_t kind = prim_kind(token);
  if (kind < 0) {
    objread_error(13, token_text.c_str());
    kind = PRIM_POLY;  // read the vertices as positions only
  }
  poly->kind = kind;
  scan_next();

  if (token != TOKEN_LPAREN) objread_error(12, "(");
  scan_next();

  const bool has_normal = kind & 1;
  const bool has_uv = kind & 2;
  int count = 0;
  while (token != TOKEN_RPAREN) {
    if (scan_eof) objread_error(21, "");
    if (count == g_state.vtx_capacity) grow_vertex_buffers();
    scan_vector(g_state.vtx_point[count]);
    if (has_normal) scan_vector(g_state.vtx_normal[count]);
    if (has_uv) {
      g_state.vtx_uv[count][0] = scan_real();
      g_state.vtx_uv[count][1] = scan_real();
    }
    ++count;
  }
  if (count < 3) {
    objread_error(18, "");
    return;  // the polygon keeps no vertex; the ")" is left for the body
  }

  poly->pointnum = static_cast<int16_t>(count);
  scan_next();
  const int32_t vec_bytes = count * static_cast<int32_t>(sizeof(Vector));
  poly->point = static_cast<Vector*>(arena_malloc(vec_bytes));
  std::memcpy(poly->point, g_state.vtx_point, static_cast<size_t>(vec_bytes));
  if (has_normal) {
    poly->normal = static_cast<Vector*>(arena_malloc(vec_bytes));
    std::memcpy(poly->normal, g_state.vtx_normal, static_cast<size_t>(vec_bytes));
  }
  if (has_uv) {
    const int32_t uv_bytes = count * static_cast<int32_t>(sizeof(double[2]));
    poly->uv = static_cast<double(*)[2]>(arena_malloc(uv_bytes));
    std::memcpy(poly->uv, g_state.vtx_uv, static_cast<size_t>(uv_bytes));
  }

  // Untransformed scopes keep the coordinates exactly as written.
  if (g_state.transformed) {
    mat_transform_points(poly->point, poly->point, matrix, count, 1);
    if (has_normal) mat_transform_points(poly->normal, poly->normal, matrix, count, 0);
  }
  poly_plane(poly);
}

// Reads a block body up to and past its closing "}". Nested scopes are kept on an
// explicit stack, so deep nesting in a file cannot exhaust the call stack; each scope
// has its own current matrix and attribute index.
void read_obj_body(SufObject* object, int16_t atrindex, const Matrix& matrix) {
  struct Scope {
    Matrix current;
    int16_t atrindex;
  };
  std::vector<Scope> scopes;
  scopes.push_back({matrix, atrindex});

  while (!scopes.empty()) {
    Scope& scope = scopes.back();
    switch (token) {
      case TOKEN_RBRACE:
        scan_next();
        scopes.pop_back();
        break;
      case KW_ATR: {
        scan_next();
        Name name = {};
        scan_name(name);
        if (dos::iequals(name, "no")) objread_error(19, "");
        scope.atrindex = atr_name_index(name);
        break;
      }
      case KW_PARTS: {
        scan_next();
        Name name = {};
        scan_name(name);
        auto* placement = arena_new<Placement, PLACEMENT_CHARGE>();
        placement->object = find_suf_object(name);
        if (!placement->object) objread_error(17, name);
        placement->mat = scope.current;
        placement->next = object->parts;
        object->parts = placement;
        break;
      }
      case KW_PRIM: {
        scan_next();
        ++object->polynum;
        auto* poly = arena_new<Poly, POLY_CHARGE>();
        poly->atrindex = scope.atrindex;
        read_prim(poly, scope.current);
        poly->next = object->poly;
        object->poly = poly;
        break;
      }
      case TOKEN_LBRACE: {
        scan_next();
        Scope inner = scope;
        scopes.push_back(inner);
        break;
      }
      default: {
        Matrix s;
        scan_transform(s);
        mat_mul(scope.current, s, scope.current);
        g_state.transformed = true;
        break;
      }
    }
  }
}

// max and min over every vertex; an object without any vertex gets (0, 0, 0) for both.
void compute_bounds(SufObject* object) {
  object->max = Vector{0, 0, 0};
  object->min = Vector{0, 0, 0};
  bool first = true;
  for (Poly* p = object->poly; p; p = p->next) {
    for (int i = 0; i < p->pointnum; ++i) {
      const Vector& v = p->point[i];
      if (first) {
        object->max = v;
        object->min = v;
        first = false;
        continue;
      }
      if (v.x > object->max.x) object->max.x = v.x;
      if (v.y > object->max.y) object->max.y = v.y;
      if (v.z > object->max.z) object->max.z = v.z;
      if (v.x < object->min.x) object->min.x = v.x;
      if (v.y < object->min.y) object->min.y = v.y;
      if (v.z < object->min.z) object->min.z = v.z;
    }
  }
}

// Moves the attribute-name table of the object into the arena.
void store_atr_names(SufObject* object) {
  object->atrnum = static_cast<int16_t>(g_state.atr_count);
  object->atrname = nullptr;
  if (g_state.atr_count > 0) {
    const int32_t bytes = g_state.atr_count * SUF_NAME_SIZE;
    object->atrname = static_cast<Name*>(arena_malloc(bytes));
    std::memcpy(object->atrname, g_state.atr_names, static_cast<size_t>(bytes));
  }
  if (g_state.atr_names) tempfree(g_state.atr_names);
  g_state.atr_names = nullptr;
  g_state.atr_count = 0;
}

// Reads one obj block from its "obj" keyword on. Returns false when the file ended
// while looking for a block.
bool read_obj_block() {
  if (token == KW_OBJ) {
    scan_next();
  } else {
    objread_error(12, "obj");
    scan_skip_to("obj");
    if (scan_eof) return false;
  }
  if (token == KW_PRIVATE) {
    objread_error(2, "");
    scan_next();
  }
  if (token == KW_SUF)
    scan_next();
  else
    objread_error(14, "");

  SufObject object{};
  scan_name(object.name);
  if (find_suf_object(object.name)) objread_error(11, object.name);

  if (token == TOKEN_LBRACE)
    scan_next();
  else
    objread_error(12, "{");

  g_state.transformed = false;
  g_state.atr_count = 0;
  Matrix identity;
  mat_identity(identity);
  read_obj_body(&object, 0, identity);

  store_atr_names(&object);
  compute_bounds(&object);

  auto* record = arena_new<SufObject, SUF_OBJECT_CHARGE>();
  *record = object;
  record->next = g_state.list;
  g_state.list = record;
  return true;
}

}  // namespace

void objread_error(int code, const char* argument) {
  report_coded(kObjreadMessages, kMsgBadErrorCode, code, argument);
}

void poly_plane(Poly* poly) {
  Vector n{0, 0, 0};
  const int count = poly->pointnum;
  for (int i = 0; i < count; ++i) {
    const Vector& a = poly->point[i];
    const Vector& b = poly->point[(i + 1) % count];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  vec_normalize(poly->plane, n);
  poly->dist = count > 0 ? -vec_dot(poly->plane, poly->point[0]) : 0.0;
}

SufObject* read_suf(const char* path, SufObject* list) {
  scan_open(path);
  if (scan_eof || token != KW_OBJ) objread_error(22, "");
  g_state.list = list;
  while (!scan_eof) {
    if (!read_obj_block()) break;
  }
  scan_close();
  SufObject* result = g_state.list;
  g_state.list = nullptr;
  return error_level >= LEVEL_ERROR ? nullptr : result;
}

Atr* find_atr(const char* name, Atr* atrs) {
  for (Atr* a = atrs; a; a = a->next)
    if (dos::iequals(a->name, name)) return a;
  dos::print_msg(stdout, kMsgAtrNotFound, name);
  return nullptr;
}

int bind_poly_atr(SufObject* objects, Atr* atrs) {
  for (SufObject* o = objects; o; o = o->next) {
    int16_t n = 0;
    for (Poly* p = o->poly; p && n < o->polynum; p = p->next, ++n) {
      // An object without atr statements has no name for its polygons to refer to:
      // that counts as an attribute not found.
      if (p->atrindex < 0 || p->atrindex >= o->atrnum) {
        dos::print_msg(stdout, kMsgAtrNotFound, "");
        return 0;
      }
      p->atr = find_atr(o->atrname[p->atrindex], atrs);
      if (!p->atr) return 0;
    }
  }
  return 1;
}

void objread_reset() {
  if (g_state.vtx_point) {
    tempfree(g_state.vtx_point);
    tempfree(g_state.vtx_normal);
    tempfree(g_state.vtx_uv);
  }
  if (g_state.atr_names) tempfree(g_state.atr_names);
  g_state = ReaderState{};
}

}  // namespace toolkit
