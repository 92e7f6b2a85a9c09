#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

// Sound files made by libsndfile itself, for the tests: no binary fixtures.
namespace sndtest {

// One of libsndfile's format words with the words info prints and how exactly samples come back.
struct Kind {
  const char* pszExtension;
  int iFormat;
  const char* pszFormat;   // info's format=
  const char* pszSubtype;  // info's subtype=
  int nBits;               // 8, 16, 24, 32 for PCM; 32 or 64 for float; 0 for lossy codecs
  bool bFloat;
  int iRate;
};

// Every readable kind the project promises, MP3 too when the packaged libsndfile writes it.
inline std::vector<Kind> ReadableKinds() {
  std::vector<Kind> kinds = {
      {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "wav", "pcm24", 24, false, 44100},
      {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "wav", "pcm32", 32, false, 48000},
      {"wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "wav", "float32", 32, true, 44100},
      {"wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, "wav", "float64", 64, true, 96000},
      {"wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, "wav", "pcm24", 24, false, 44100},
      {"wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, "wav", "float32", 32, true, 44100},
      {"wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, "rf64", "pcm24", 24, false, 44100},
      {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, "w64", "pcm16", 16, false, 22050},
      {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "aiff", "pcm16", 16, false, 44100},
      {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "aiff", "pcm24", 24, false, 44100},
      {"aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "aiff", "float32", 32, true, 44100},
      {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "flac", "pcm16", 16, false, 44100},
      {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "flac", "pcm24", 24, false, 48000},
      {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "ogg", "vorbis", 0, true, 44100},
      {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "ogg", "opus", 0, true, 48000},
      {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, "caf", "pcm24", 24, false, 44100},
      {"caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, "caf", "float32", 32, true, 44100},
      {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16, "au", "pcm16", 16, false, 8000},
      {"au", SF_FORMAT_AU | SF_FORMAT_PCM_24, "au", "pcm24", 24, false, 44100},
  };
  SF_INFO mp3{};
  mp3.samplerate = 44100;
  mp3.channels = 2;
  mp3.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  if (sf_format_check(&mp3)) kinds.push_back({"mp3", mp3.format, "mp3", "mp3", 0, true, 44100});
  return kinds;
}

// values[ch][i] in 16-bit units (full scale 32768) written as the kind holds them: integers for PCM (so
// they should be whole in the kind's own steps), floats or doubles otherwise. False when libsndfile fails.
inline bool Write(const std::string& sPath, int iFormat, int iRate, const std::vector<std::vector<double>>& values) {
  SF_INFO info{};
  info.samplerate = iRate;
  info.channels = static_cast<int>(values.size());
  info.format = iFormat;
  SNDFILE* pFile = sf_open(sPath.c_str(), SFM_WRITE, &info);
  if (!pFile) return false;
  const std::size_t nFrames = values[0].size();
  const int iSubtype = iFormat & SF_FORMAT_SUBMASK;
  sf_count_t n = 0;
  if (iSubtype == SF_FORMAT_PCM_16 || iSubtype == SF_FORMAT_PCM_24 || iSubtype == SF_FORMAT_PCM_32) {
    // Integers at 32-bit scale: libsndfile shifts them into the file's width, exactly.
    std::vector<std::int32_t> interleaved;
    for (std::size_t i = 0; i < nFrames; ++i)
      for (const std::vector<double>& channel : values)
        interleaved.push_back(static_cast<std::int32_t>(channel[i] * 65536.0));
    n = sf_writef_int(pFile, interleaved.data(), static_cast<sf_count_t>(nFrames));
  } else {
    std::vector<double> interleaved;
    for (std::size_t i = 0; i < nFrames; ++i)
      for (const std::vector<double>& channel : values) interleaved.push_back(channel[i] / 32768.0);
    n = sf_writef_double(pFile, interleaved.data(), static_cast<sf_count_t>(nFrames));
  }
  return sf_close(pFile) == 0 && n == static_cast<sf_count_t>(nFrames);
}

// Every channel as doubles in 16-bit units, read by libsndfile directly (the test's own reference).
inline std::vector<std::vector<double>> Read(const std::string& sPath, SF_INFO* pInfo = nullptr) {
  SF_INFO info{};
  SNDFILE* pFile = sf_open(sPath.c_str(), SFM_READ, &info);
  if (!pFile) return {};
  std::vector<double> interleaved(static_cast<std::size_t>(info.frames) * info.channels);
  const sf_count_t n = sf_readf_double(pFile, interleaved.data(), info.frames);
  sf_close(pFile);
  std::vector<std::vector<double>> values(info.channels);
  for (sf_count_t i = 0; i < n; ++i)
    for (int ch = 0; ch < info.channels; ++ch) values[ch].push_back(interleaved[i * info.channels + ch] * 32768.0);
  if (pInfo) *pInfo = info;
  return values;
}

}  // namespace sndtest
