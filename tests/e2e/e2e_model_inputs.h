// Model inputs shared by the end-to-end runs of tarvock: a plate of one flat polygon and
// one shaded triangle, and the attribute file that colours them.
#pragma once

namespace e2e {

inline const char* const PLATE_SUF =
    "obj suf plate {\n"
    "  atr paint\n"
    "  prim poly ( 0 0 0  10 0 0  10 20 0  0 20 0 )\n"
    "  atr lamp\n"
    "  prim shade ( 0 0 1 0 0 1  1 0 1 0 0 1  0 1 1 0 0 1 )\n"
    "}\n";
inline const char* const COLORS_ATR =
    "atr paint { col ( 1 ) amb ( 0.25 ) dif ( 0.5 ) }\n"
    "atr lamp { col ( rgb ( 1 0 0 ) ) amb ( 1 ) }\n";

}  // namespace e2e
