/*
 * Turns the envelope into session text and back, and loads it from a file. Both readers work on
 * data of their own and copy to the caller's points only after every check has passed. A file's
 * first bytes, not its extension, decide whether it is read as a block or as a preset.
 */
#include "plugin/EnvelopeState.h"

#include <cmath>
#include <charconv>
#include <cstring>
#include <fstream>

#include "cli/RhythmPreset.h"
#include "rhythm/SeamlessCo.h"

// Shortest round-trip form, whatever locale the host has set: a session saved in one reads in any other.
std::string EnvelopeText(const EnvelopePoints& points) {
  std::string s;
  // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so
  // the conversion cannot run out of room.
  char sz[32];
  for (double d : points) {
    const auto result = std::to_chars(sz, sz + sizeof sz, d);
    if (!s.empty()) s += ' ';
    s.append(sz, result.ptr);
  }
  return s;
}

bool EnvelopeFromText(const std::string& sText, EnvelopePoints& points) {
  EnvelopePoints read{};
  const char* p = sText.data();
  const char* pEnd = p + sText.size();
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (i > 0) {
      // Exactly one space between numbers: from_chars skips no blanks, so a second space fails
      // there.
      if (p == pEnd || *p != ' ') return false;
      ++p;
    }
    const auto result = std::from_chars(p, pEnd, read[i]);
    // from_chars accepts inf and nan as well, hence the separate test.
    if (result.ec != std::errc() || !std::isfinite(read[i])) return false;
    p = result.ptr;
  }
  if (p != pEnd) return false;
  points = read;
  return true;
}

namespace {

bool IsBlockFile(const std::string& sFile) {
  std::ifstream file(sFile, std::ios::binary);
  char magic[4] = {};
  // A file that cannot be opened or is under four bytes counts as no block and goes to the preset
  // reader.
  return file.read(magic, 4) && std::memcmp(magic, "BLOW", 4) == 0;
}

}  // namespace

bool EnvelopeFromFile(const std::string& sFile, EnvelopePoints& points, std::string& sError) {
  if (IsBlockFile(sFile)) {
    SeamlessCo envelope(kPluginEnvelopePoints, 0.5);
    const FileOutcome imported = envelope.ImportWithCause(sFile.c_str());
    if (!imported) {
      sError = sFile + ": " + imported.sCause;
      return false;
    }
    std::copy(envelope.Data(), envelope.Data() + points.size(), points.begin());
    return true;
  }
  RhythmSettings settings;
  if (ReadPreset(sFile, settings, sError) != PresetReadResult::Ok) return false;
  if (settings.envelope.size() != points.size()) {
    sError = sFile + ": no envelope of " + std::to_string(points.size()) + " points in the preset";
    return false;
  }
  std::copy(settings.envelope.begin(), settings.envelope.end(), points.begin());
  return true;
}
