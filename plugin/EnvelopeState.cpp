#include "plugin/EnvelopeState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "cli/RhythmPreset.h"
#include "rhythm/SeamlessCo.h"

std::string EnvelopeText(const EnvelopePoints& points) {
  std::string s;
  char sz[32];
  for (double d : points) {
    std::snprintf(sz, sizeof sz, "%.17g", d);
    if (!s.empty()) s += ' ';
    s += sz;
  }
  return s;
}

bool EnvelopeFromText(const std::string& sText, EnvelopePoints& points) {
  EnvelopePoints read{};
  const char* p = sText.c_str();
  for (double& d : read) {
    char* pEnd = nullptr;
    d = std::strtod(p, &pEnd);
    if (pEnd == p || !std::isfinite(d)) return false;
    p = pEnd;
  }
  while (*p == ' ' || *p == '\n' || *p == '\t') ++p;
  if (*p != '\0') return false;
  points = read;
  return true;
}

namespace {

bool IsBlockFile(const std::string& sFile) {
  std::ifstream file(sFile, std::ios::binary);
  char magic[4] = {};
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
