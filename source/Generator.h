#pragma once

class Block;
class TProgressBar;

// Who seeds the shared random source for a noise generation: the window reseeds from the clock at every
// one; the command-line program seeds once per process and lets the sequence run on.
enum class GeneratorSeeding { ReseedFromClock, ContinueSequence };

enum class GeneratorResult {
  Ok,
  FilterDesignFailed,  // the band-pass poles cannot be placed for this frequency and band
  SineStepNotFinite,   // the sine's frequency gives no finite step
};

// Fills every element of the block (its size is kept, at least one element) with a source and removes
// the mean. Frequencies are in cycles per sample:
//   dFreq == 0:               white noise, whatever dBand;
//   dFreq != 0, dBand != 0:   band-pass noise, pass band |dFreq - dBand| .. dFreq + dBand;
//   dFreq != 0, dBand == 0:   a sine of amplitude 32767 from phase 0.
// The progress bar steps once per output sample. On a failure nothing is generated and the block keeps
// its values.
GeneratorResult GenerateSource(Block& block, double dFreq, double dBand, TProgressBar* pBar,
                               GeneratorSeeding eSeeding);

// The text to show the user for a result ("" for Ok).
const char* GeneratorMessage(GeneratorResult eResult);
