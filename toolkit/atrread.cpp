#include "toolkit/atrread.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/files.h"
#include "platform/dos/numeric.h"
#include "platform/dos/textout.h"
#include "toolkit/alloc.h"
#include "toolkit/scanner.h"
#include "toolkit/statements.h"

namespace toolkit {
namespace {

// The reader's own texts.
const CodedMessage kAtrreadMessages[] = {
    {1, LEVEL_WARNING, "警告：古い規格の書式です。：%s"},
    {11, LEVEL_ERROR, " %s がありません。"},
    {12, LEVEL_ERROR, " %s が存在します。"},
    {13, LEVEL_WARNING, "アトリビュート名 %s が二度宣言されています。"},
    {14, LEVEL_ERROR, "マッピングデータがおかしい。"},
    {21, LEVEL_FATAL, "エンドオブファイルになりました"},
    {22, LEVEL_FATAL, "アトリビュートファイルではありません。"},
};
const char kMsgBadErrorCode[] = "エラーコードの誤り。( atrread )";
const char kArgSufPresent[] = "suf が存在する。";

struct ReaderState {
  Atr* head = nullptr;     // the list being built
  std::string dir_prefix;  // directory of the ATR file being read
};
ReaderState g_state;

// Which of the four map statements a block has given.
struct MapSeen {
  bool file = false;
  bool wind = false;
  bool view = false;
  bool size = false;
  bool any() const { return file || wind || view || size; }
  bool all() const { return file && wind && view && size; }
};

// The directory part of path: up to its last backslash, else its last slash, else a
// drive prefix "X:".
std::string directory_prefix(const char* path) {
  std::string p(path);
  size_t cut = dos::find_last_name_char(p, "\\");
  if (cut == std::string::npos) cut = dos::find_last_name_char(p, "/");
  if (cut != std::string::npos) return p.substr(0, cut + 1);
  if (p.size() >= 2 && p[1] == ':') return p.substr(0, 2);
  return "";
}

bool can_open(const std::string& name) {
  FILE* f = dos::open_existing(name, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Resolves a map file name: as written when it opens, else beside the ATR file when it
// opens there (and the joined path fits the field), else as written.
void resolve_map_file(Atr& atr, const char* name) {
  std::snprintf(atr.mapfile, sizeof atr.mapfile, "%s", name);
  if (can_open(name)) return;
  const std::string joined = g_state.dir_prefix + name;
  if (joined.size() < sizeof atr.mapfile && can_open(joined))
    std::snprintf(atr.mapfile, sizeof atr.mapfile, "%s", joined.c_str());
}

void scan_map_rect(double (&rect)[2][2]) {
  rect[0][0] = scan_real();
  rect[0][1] = scan_real();
  rect[1][0] = scan_real();
  rect[1][1] = scan_real();
}

// spc: a colour, a second colour only when the first was a plain number, then a real.
void read_spc(Atr& atr) {
  if (scan_color(atr.spc)) {
    atr.chromatic = 1;
  } else if (scan_color(atr.spc2)) {
    atr.chromatic = 1;
  }
  // Whole percentages, computed in 64 bits so that large values do not overflow.
  for (int32_t* c : {&atr.spc2.x, &atr.spc2.y, &atr.spc2.z})
    *c = static_cast<int32_t>(static_cast<int64_t>(*c) * 100 / FIX_ONE);
  atr.power = dos::trunc_to_i32(scan_real() * FIX_ONE);
}

// Carries out one statement whose keyword was kw; the brackets are handled by the caller.
void read_statement(Atr& atr, int16_t kw, MapSeen& seen) {
  auto colour = [&](FixVector& field) {
    if (scan_color(field)) atr.chromatic = 1;
  };
  switch (kw) {
    case KW_COL: scan_color(atr.col); break;  // the form of col does not count
    case KW_AMB: colour(atr.amb); break;
    case KW_DIF: colour(atr.dif); break;
    case KW_SPC: read_spc(atr); break;
    case KW_REF: colour(atr.ref); break;
    case KW_TRA: colour(atr.tra); break;
    case KW_RFR: colour(atr.rfr); break;
    case KW_ATT: colour(atr.att); break;
    case KW_COLORMAP:
    case KW_BUMPMAP: {
      atr.mapkind = kw == KW_COLORMAP ? MAP_COLOR : MAP_BUMP;
      char name[NAME_SIZE] = {};
      scan_name(name);
      resolve_map_file(atr, name);
      seen.file = true;
      break;
    }
    case KW_MAPWIND: scan_map_rect(atr.mapwind); seen.wind = true; break;
    case KW_MAPVIEW: scan_map_rect(atr.mapview); seen.view = true; break;
    case KW_MAPSIZE: scan_map_rect(atr.mapsize); seen.size = true; break;
    default: atrread_error(12, token_text.c_str()); break;
  }
}

bool name_declared(const char* name) {
  for (Atr* a = g_state.head; a; a = a->next)
    if (dos::iequals(a->name, name)) return true;
  return false;
}

// Reads one atr block into atr, which starts cleared.
void read_atr_block(Atr& atr) {
  atr = Atr{};
  if (token != KW_ATR) atrread_error(11, "atr");
  scan_next();
  if (token == KW_SUF) {
    // The reader's own argument text is encoded like the message it goes into.
    atrread_error(1, dos::encode_text(kArgSufPresent).c_str());
    scan_next();
  }
  scan_name(atr.name);
  if (name_declared(atr.name)) atrread_error(13, atr.name);
  if (token != TOKEN_LBRACE) atrread_error(11, "{");
  scan_next();

  MapSeen seen;
  while (token != TOKEN_RBRACE) {
    const int16_t kw = token;
    scan_open_paren();
    read_statement(atr, kw, seen);
    scan_close_paren();
  }
  if (seen.any() && !seen.all()) atrread_error(14, "");
  scan_next();
}

}  // namespace

void atrread_error(int code, const char* argument) {
  report_coded(kAtrreadMessages, kMsgBadErrorCode, code, argument);
}

Atr* read_atr(const char* path, Atr* list) {
  error_level = 0;
  scan_open(path);
  g_state.dir_prefix = directory_prefix(path);
  if (scan_eof || token != KW_ATR) atrread_error(22, "");

  g_state.head = list;
  Atr* tail = list;
  while (tail && tail->next) tail = tail->next;

  while (!scan_eof) {
    Atr work;
    read_atr_block(work);
    if (error_level >= LEVEL_ERROR) continue;
    static_assert(sizeof(Atr) <= ATR_CHARGE);
    auto* record = static_cast<Atr*>(arena_malloc(ATR_CHARGE));
    *record = work;
    record->next = nullptr;
    if (tail)
      tail->next = record;
    else
      g_state.head = record;
    tail = record;
  }
  scan_close();
  Atr* result = g_state.head;
  g_state.head = nullptr;
  return error_level >= LEVEL_ERROR ? nullptr : result;
}

}  // namespace toolkit
