// vrltool: converts bitmaps to YYUV pictures and back, and codes YYUV pictures into
// VRL code and back, through the codec library's exports.
//   vrltool bmp2yyuv IN.bmp OUT.yyuv
//   vrltool yyuv2bmp IN.yyuv OUT.bmp
//   vrltool compress [--height N] [--qtable FILE] [--level N | --attr FILE] IN.yyuv OUT.vrl
//   vrltool uncompress [--height N] IN.vrl OUT.yyuv
// Exit code 0 on success, 1 with a message on failure; no output is left half-written.
#pragma once

namespace vrltool {

int run(int argc, char** argv);

}  // namespace vrltool
