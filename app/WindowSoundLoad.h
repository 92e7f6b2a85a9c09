#pragma once

#include <string>

class WaveSignal;

// "&Load" of a sound file of any format the command line reads. The WAV files the window's own reader
// takes go through it (its channel question, its messages, its samples). Every other file is read through
// soundfile/: one channel kept (the channel question for two, the list for more) and brought to 16 bits
// as the command line's 16-bit output does at the file's own level (16-bit samples stay as they are,
// deeper ones are truncated toward zero, float beyond full scale is limited to it and the count shown).
// A file neither reads is shown as "Can not load NAME: why"; one that has a WAV header but a layout no
// reader takes gets the window reader's own message. On a failure the signal is left as it was.
bool LoadWindowSound(WaveSignal& signal, const std::string& sPath);
