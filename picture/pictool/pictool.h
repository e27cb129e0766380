// pictool: reads pictures of every format of the picture library and writes them again.
//   pictool info FILE                    the handler that takes FILE, its size and subkind
//   pictool convert IN OUT [--option N]  IN in any readable format to OUT in the format
//                                        OUT's extension selects (PIC, BMP, RGB, PPM),
//                                        through the row interface; N is the create option
//   pictool dib IN OUT.bmp               what load_picture_dib gives for IN, as a 24-bit BMP
// Exit code 0 on success, 1 with a message on failure; no output is left half-written.
#pragma once

namespace pictool {

int run(int argc, char** argv);

}  // namespace pictool
