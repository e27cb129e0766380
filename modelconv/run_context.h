// What tarvock's entry prepares for a run: the settings and the inputs read.
#pragma once
#include <string>

#include "modelconv/settings.h"
#include "toolkit/atrread.h"
#include "toolkit/objread.h"

namespace modelconv {

struct TarvockInputs {
  toolkit::Atr* atr_list = nullptr;         // the attributes of all ATR files
  toolkit::SufObject* suf_list = nullptr;   // the objects of all SUF files, last read first
  bool palette_only = false;                // no SUF file: only the palette is written
  bool frame_given = false;                 // a frame file is open for the run
  std::string object_name;                  // geometry name without directory and extension
  std::string program_path;
};

struct TarvockRun {
  TarvockSettings settings;
  TarvockInputs inputs;
};

}  // namespace modelconv
