#pragma once

#include <cstdint>

#include "platform/FileOutcome.h"
#include "signal/WaveFormat.h"

// The channel taken from two-channel files: 0 the first (left), 1 the second (right). The channel
// choice sets it; a file without exactly two channels resets it to 0. It lives for the whole run.
extern int iChannelToUse;

// Compares the four bytes at positions 0 .. length - 1 of buffer with the four characters of tag.
// Returns the position of the first match + 4, or 0 when nothing matches. Reads buffer[0 .. length + 2].
int FindTag(const char* buffer, const char* tag, unsigned short length);

// What the reader takes from a file's head.
struct WaveFileInfo {
  WAVEFORMATEX format;       // the format fields; cbSize 0 when the chunk has none
  bool bPcmSubFormat;        // a WAVE_FORMAT_EXTENSIBLE record whose sub-format is integer PCM
  std::int64_t iDataOffset;  // file position of the first sample byte
  std::int32_t iDataSize;    // declared data size, never negative
  std::int64_t iFileSize;    // bytes in the file when it was read
};

// Finds the "fmt " and "data" chunks: first by walking the RIFF chunk list of the whole file, and when
// that does not find both, by searching the first 8000 bytes for the two tags. False when the file
// cannot be opened, a tag is not found, the format fields or the data size lie beyond the bytes read,
// or the declared data size is negative; the outcome then tells why ("not a regular file", "not a WAV
// file", the system's words).
FileOutcome ReadWaveInfo(const char* pszFileName, WaveFileInfo* pInfo);

// Whether WaveSignal::Load reads the file without a message (pInfo, when not null, gets its description).
// Shows nothing. When the header cannot be read the outcome has ReadWaveInfo's cause; a header the reader
// has no use for (no sound data, a layout it does not read) fails without one.
FileOutcome WaveReaderTakes(const char* pszFileName, WaveFileInfo* pInfo);

// The frames Load keeps from a file of iFileSize bytes with this header: the declared data, as far as the
// file holds it, in whole frames.
std::int64_t WaveFramesHeld(const WaveFileInfo& info);

// Fills format and *dataOffset (when not null); returns the data size, or 0 on any failure above.
int ReadWaveHeader(const char* pszFileName, WAVEFORMATEX* format, int* dataOffset);

// The 44-byte header Save writes for a signal of nSamples samples in the given format.
constexpr int kWaveHeaderSize = 44;
void BuildWaveHeader(const WAVEFORMATEX& format, int nSamples, unsigned char header[kWaveHeaderSize]);
