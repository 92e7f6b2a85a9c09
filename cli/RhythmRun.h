#pragma once

#include <string>

#include "cli/OutputChoice.h"
#include "cli/RhythmSettings.h"
#include "rhythm/EnvelopeShapes.h"

// Where a run's starting envelope comes from.
struct EnvelopeSource {
  enum class Origin {
    Settings,     // the preset's, else the window's flat starting envelope
    File,         // --envelope FILE
    TestPattern,  // --test-envelope
    Shape,        // --shape NAME
    Groove,       // --groove LOOP: the loop's levels at the run's period, used as they stand
  };
  Origin eOrigin = Origin::Settings;
  std::string sFile;
  EnvelopeShape eShape = EnvelopeShape::Flat;
};

// One rhythm run as its command line asks for it: the settings, and the files it reads and writes.
struct RhythmRun {
  RhythmSettings settings;
  std::string sIn, sOut;       // paths, or "-" for standard input and output
  std::string sEnvelopeFile;   // --save-envelope; empty when not asked for
  std::string sPresetFile;     // --write-preset; likewise
  EnvelopeSource envelope;
  OutputChoice output;         // the settings' output words in the output's container
  int iInputRate = 0;          // the input's rate, once it is read
};
