/*
 * Splits a libsndfile format word into its container and its sample coding and gives each as a
 * short text, or the coding's width in bits. Each lookup masks the word, then scans a constant
 * table; a code the table lacks falls back to libsndfile's own name, or to 0 for the width. No
 * state is kept between calls.
 */
#include "soundfile/SoundFormatNames.h"

#include <sndfile.h>

#include <cctype>

namespace {

struct Name {
  int iCode;
  const char* pszName;
  int nBits;
};

// WAV and WAVEX share one word, so the text cannot be turned back into a code; the width is unused
// here.
constexpr Name kContainers[] = {
    {SF_FORMAT_WAV, "wav", 0},   {SF_FORMAT_WAVEX, "wav", 0}, {SF_FORMAT_RF64, "rf64", 0},
    {SF_FORMAT_W64, "w64", 0},   {SF_FORMAT_AIFF, "aiff", 0}, {SF_FORMAT_AU, "au", 0},
    {SF_FORMAT_FLAC, "flac", 0}, {SF_FORMAT_OGG, "ogg", 0},   {SF_FORMAT_CAF, "caf", 0},
    {SF_FORMAT_MPEG, "mp3", 0},  {SF_FORMAT_RAW, "raw", 0},
};

constexpr Name kSubtypes[] = {
    {SF_FORMAT_PCM_S8, "pcm8", 8},
    {SF_FORMAT_PCM_U8, "pcm8", 8},
    {SF_FORMAT_PCM_16, "pcm16", 16},
    {SF_FORMAT_PCM_24, "pcm24", 24},
    {SF_FORMAT_PCM_32, "pcm32", 32},
    {SF_FORMAT_FLOAT, "float32", 32},
    {SF_FORMAT_DOUBLE, "float64", 64},
    {SF_FORMAT_ULAW, "ulaw", 0},
    {SF_FORMAT_ALAW, "alaw", 0},
    {SF_FORMAT_IMA_ADPCM, "ima-adpcm", 0},
    {SF_FORMAT_MS_ADPCM, "ms-adpcm", 0},
    {SF_FORMAT_GSM610, "gsm610", 0},
    {SF_FORMAT_VORBIS, "vorbis", 0},
    {SF_FORMAT_OPUS, "opus", 0},
    {SF_FORMAT_ALAC_16, "alac16", 0},
    {SF_FORMAT_ALAC_20, "alac20", 0},
    {SF_FORMAT_ALAC_24, "alac24", 0},
    {SF_FORMAT_ALAC_32, "alac32", 0},
    {SF_FORMAT_MPEG_LAYER_I, "mp1", 0},
    {SF_FORMAT_MPEG_LAYER_II, "mp2", 0},
    {SF_FORMAT_MPEG_LAYER_III, "mp3", 0},
};

// libsndfile's own short name for a code we have no word for, in lower case without spaces.
std::string LibraryName(int iCode) {
  SF_FORMAT_INFO info{};
  info.format = iCode;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return "other";
  std::string s;
  // The cast to unsigned char matters because tolower is undefined for negative char values.
  for (const char* p = info.name; *p; ++p)
    s += *p == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return s;
}

}  // namespace

namespace SoundFormatNames {

std::string Container(int iFormat) {
  const int iCode = iFormat & SF_FORMAT_TYPEMASK;
  for (const Name& n : kContainers)
    if (n.iCode == iCode) return n.pszName;
  return LibraryName(iCode);
}

std::string Subtype(int iFormat) {
  // For example, SF_FORMAT_WAV | SF_FORMAT_PCM_16 is 0x010002, and the mask leaves 2, which finds
  // "pcm16".
  const int iCode = iFormat & SF_FORMAT_SUBMASK;
  for (const Name& n : kSubtypes)
    if (n.iCode == iCode) return n.pszName;
  return LibraryName(iCode);
}

int Bits(int iFormat) {
  const int iCode = iFormat & SF_FORMAT_SUBMASK;
  for (const Name& n : kSubtypes)
    if (n.iCode == iCode) return n.nBits;
  // An unlisted coding gives 0, just as the compressed ones in the table do.
  return 0;
}

}  // namespace SoundFormatNames
