/*
 * Turns a run's settings into preset JSON text and back, both ways driven by one table, kKeys, in
 * which each key carries its own read and write function. ReadPreset loads the file up to a size
 * bound, parses it and catches repeated keys, then hands the object to ReadPresetObject, which
 * fills a copy of the settings and moves it over the caller's only once every key is accepted.
 * PresetText walks the same table in its order, so a key added there is both read and written.
 */
#include "cli/RhythmPreset.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "cli/ShownText.h"
#include "platform/InputFile.h"
#include "rhythm/RhythmKinds.h"

namespace {

using nlohmann::json;

// Written to each preset and the only value accepted back; the "tamborel_preset" reader's message
// spells the number by hand and has to change with it.
constexpr int kVersion = 1;
// A preset is about 8 KB; a file far larger is no preset, and is not read into memory whole.
constexpr std::size_t kMaxPresetBytes = 1 << 20;

// A number as a typed field holds it: rounded to single precision, where it must stay finite.
bool ReadFloat(const json& value, float& fValue) {
  if (!value.is_number()) return false;
  // 1e39 is finite as a double but not in single precision, so the finite test has to follow the
  // conversion. fValue is untouched on failure.
  const float f = static_cast<float>(value.get<double>());
  if (!std::isfinite(f)) return false;
  fValue = f;
  return true;
}

// The parser stores whole numbers without a minus sign as unsigned and negative ones as signed,
// hence two branches. A number with a fraction part is refused even when whole: 1.0 is not 1.
// iValue is set only on success.
bool ReadWhole(const json& value, std::int64_t iMin, std::int64_t iMax, std::int64_t& iValue) {
  if (value.is_number_unsigned()) {
    const std::uint64_t u = value.get<std::uint64_t>();
    // The comparison with iMax is made unsigned, before the cast: 9223372036854775808 would turn
    // negative as a signed value. A negative iMax is ruled out first because its own cast would
    // give a huge limit.
    if (iMax < 0 || u > static_cast<std::uint64_t>(iMax) || static_cast<std::int64_t>(u) < iMin) return false;
    iValue = static_cast<std::int64_t>(u);
    return true;
  }
  if (!value.is_number_integer()) return false;
  const std::int64_t i = value.get<std::int64_t>();
  if (i < iMin || i > iMax) return false;
  iValue = i;
  return true;
}

// One key of the file: how its value is read into the settings (false when it is of the wrong type or out
// of range, with what it should be in sShould) and how it is written (false: the key is left out).
struct PresetKey {
  const char* pszName;
  bool (*fnRead)(const json& value, RhythmSettings& s, std::string& sShould);
  bool (*fnWrite)(const RhythmSettings& s, json& value);
};

// The field is a template argument, so each instance is a plain function whose address fits
// PresetKey.
template <float RhythmCommandInput::*pField>
bool ReadInputFloat(const json& value, RhythmSettings& s, std::string& sShould) {
  sShould = "a number within the single-precision range";
  return ReadFloat(value, s.input.*pField);
}

template <float RhythmCommandInput::*pField>
bool WriteInputFloat(const RhythmSettings& s, json& value) {
  // Widening to double is exact: 0.1 held in single precision is written as 0.10000000149011612,
  // which ReadFloat rounds back to the same bits.
  value = static_cast<double>(s.input.*pField);
  return true;
}

template <float RhythmSettings::*pField>
bool ReadSettingsFloat(const json& value, RhythmSettings& s, std::string& sShould) {
  sShould = "a number within the single-precision range";
  return ReadFloat(value, s.*pField);
}

template <float RhythmSettings::*pField>
bool WriteSettingsFloat(const RhythmSettings& s, json& value) {
  value = static_cast<double>(s.*pField);
  return true;
}

// The order here is the order of the written file, and names must be unique. Reading follows the
// JSON object's own key order instead, so no reader may rely on another key having been read
// before it.
const PresetKey kKeys[] = {
    {"tamborel_preset",
     [](const json& value, RhythmSettings&, std::string& sShould) {
       sShould = "1, the version this program reads";
       std::int64_t i = 0;
       // The version is only checked, not kept. A preset without this key still passes, since no
       // key is required.
       return ReadWhole(value, kVersion, kVersion, i);
     },
     [](const RhythmSettings&, json& value) {
       value = kVersion;
       return true;
     }},
    {"kind",
     [](const json& value, RhythmSettings& s, std::string& sShould) {
       sShould = "one of \"Amplitude\", \"Detonation\", \"Amp+Det\", \"Distortion\", \"Frequency\", \"Amp+Freq\"";
       if (!value.is_string()) return false;
       const int iKind = RhythmKindFromName(value.get<std::string>());
       if (iKind < 0) return false;
       s.input.iKind = iKind;
       return true;
     },
     [](const RhythmSettings& s, json& value) {
       value = RhythmKindName(s.input.iKind);
       return true;
     }},
    {"period",
     [](const json& value, RhythmSettings& s, std::string& sShould) {
       sShould = "a number of seconds above 0 within the single-precision range";
       float f = 0;
       // Tested after rounding: 1e-50 is above 0 as a double but becomes 0 in single precision,
       // and is refused.
       if (!ReadFloat(value, f) || !(f > 0)) return false;
       s.input.fPeriod = f;
       return true;
     },
     WriteInputFloat<&RhythmCommandInput::fPeriod>},
    {"max_delay_ms", ReadInputFloat<&RhythmCommandInput::fMaxDelayMs>,
     WriteInputFloat<&RhythmCommandInput::fMaxDelayMs>},
    {"time_dev_pct", ReadInputFloat<&RhythmCommandInput::fTimeDevPct>,
     WriteInputFloat<&RhythmCommandInput::fTimeDevPct>},
    {"magn_dev_pct", ReadInputFloat<&RhythmCommandInput::fMagnDevPct>,
     WriteInputFloat<&RhythmCommandInput::fMagnDevPct>},
    {"mod_freq", ReadSettingsFloat<&RhythmSettings::fModFreq>, WriteSettingsFloat<&RhythmSettings::fModFreq>},
    {"mod_band", ReadSettingsFloat<&RhythmSettings::fModBand>, WriteSettingsFloat<&RhythmSettings::fModBand>},
    {"passes",
     [](const json& value, RhythmSettings& s, std::string& sShould) {
       sShould = "a whole number from 1 to " + std::to_string(kMaxPasses);
       return ReadWhole(value, 1, kMaxPasses, s.iPasses);
     },
     [](const RhythmSettings& s, json& value) {
       value = s.iPasses;
       return true;
     }},
    {"seed",
     [](const json& value, RhythmSettings& s, std::string& sShould) {
       sShould = "a whole number from 0 to 4294967295";
       std::int64_t i = 0;
       // The range check makes the cast to 32 bits below lossless.
       if (!ReadWhole(value, 0, UINT32_MAX, i)) return false;
       s.seed = static_cast<std::uint32_t>(i);
       return true;
     },
     [](const RhythmSettings& s, json& value) {
       if (s.seed) value = *s.seed;
       // An absent seed leaves the key out, while a seed of 0 is a real one and is written.
       return s.seed.has_value();
     }},
    {"channel",
     [](const json& value, RhythmSettings& s, std::string& sShould) {
       sShould = kChannelWords;
       ChannelRequest request;
       // The request is parsed only to test the word; the settings keep the word itself.
       if (!value.is_string() || !ChannelRequestFromWord(value.get<std::string>(), request)) return false;
       s.sChannel = value.get<std::string>();
       return true;
     },
     [](const RhythmSettings& s, json& value) {
       value = s.sChannel;
       return true;
     }},
    {"bits",
     [](const json& value, RhythmSettings& s, std::string& sShould) {
       sShould = "16, 24, 32 or \"float\"";
       std::string sWord;
       // Both 16 and "16" end as the word "16". Anything else, such as 16.0 or true, leaves sWord
       // empty, which IsBitsWord refuses.
       if (value.is_number_unsigned()) sWord = std::to_string(value.get<std::uint64_t>());
       else if (value.is_string()) sWord = value.get<std::string>();
       if (!IsBitsWord(sWord)) return false;
       s.output.sBits = sWord;
       return true;
     },
     [](const RhythmSettings& s, json& value) {
       if (s.output.sBits == "float") value = s.output.sBits;
       else value = std::stoi(s.output.sBits);
       return true;
     }},
    {"normalize",
     [](const json& value, RhythmSettings& s, std::string& sShould) {
       sShould = "\"peak\" or \"off\"";
       if (!value.is_string() || !IsNormalizeWord(value.get<std::string>())) return false;
       s.output.sNormalize = value.get<std::string>();
       return true;
     },
     [](const RhythmSettings& s, json& value) {
       value = s.output.sNormalize;
       return true;
     }},
    {"dither",
     [](const json& value, RhythmSettings& s, std::string& sShould) {
       sShould = "true or false";
       if (!value.is_boolean()) return false;
       s.output.bDither = value.get<bool>();
       return true;
     },
     [](const RhythmSettings& s, json& value) {
       value = s.output.bDither;
       return true;
     }},
    {"envelope",
     [](const json& value, RhythmSettings& s, std::string& sShould) {
       sShould = "a list of " + std::to_string(kEnvelopePoints + 1) + " numbers, the last one the seam";
       if (!value.is_array() || value.size() != static_cast<std::size_t>(kEnvelopePoints + 1)) return false;
       std::vector<double> envelope;
       for (const json& point : value) {
         if (!point.is_number()) return false;
         // Points stay doubles and are not rounded to single precision as the ReadFloat fields
         // are.
         envelope.push_back(point.get<double>());
       }
       s.envelope = std::move(envelope);
       return true;
     },
     [](const RhythmSettings& s, json& value) {
       value = s.envelope;
       // An empty envelope means none is chosen yet; written as an empty list it would fail the
       // length check on reading.
       return !s.envelope.empty();
     }},
};

// The library's reason without its error number: "parse error at line 2, column 1: ...". It quotes what
// it last read from the file, cut as quoted text is cut; bytes that a terminal could take for commands are
// shown as "?".
std::string ParseReason(const json::exception& e) {
  const std::string sWhat = e.what();
  const std::size_t iStart = sWhat.find("] ");
  std::string sReason = iStart == std::string::npos ? sWhat : sWhat.substr(iStart + 2);
  // Where char is signed, bytes from 0x80 up are negative and caught by the first test; where it
  // is unsigned, by the second. A multi-byte character becomes one "?" for each byte.
  for (char& c : sReason)
    if (c < 0x20 || c > 0x7e) c = '?';
  // What it quotes ("last read: '...'", "number overflow parsing '...'") runs to the end.
  const std::size_t iQuote = sReason.find('\'');
  if (iQuote != std::string::npos && sReason.size() > iQuote + 2 + kMaxQuotedBytes) {
    // The 2 stands for the opening and closing quotes: with the quote at index 10 and a text of
    // 512 bytes, 500 are quoted.
    const std::size_t nQuoted = sReason.size() - iQuote - 2;
    sReason = sReason.substr(0, iQuote + 1 + kMaxQuotedBytes) + "...' (" + std::to_string(nQuoted) + " bytes)";
  }
  return sReason;
}

// At most kMaxPresetBytes + 1 bytes of the file. Only a regular file: a FIFO no one writes to would hold
// the open forever.
FileOutcome ReadText(const std::string& sFile, std::string& sText) {
  struct stat st;
  std::string sCause;
  const int iFd = OpenInputFile(sFile.c_str(), st, sCause);
  if (iFd < 0) return FileOutcome::Refused(sCause);
  // One byte over the limit lets the caller tell a file of exactly 1048576 bytes, which is
  // allowed, from a larger one.
  sText.assign(kMaxPresetBytes + 1, '\0');
  std::size_t nDone = 0;
  FileOutcome outcome = FileOutcome::Done();
  // read may return fewer bytes than asked, so it is repeated until the buffer is full, the file
  // ends or an error comes.
  while (nDone < sText.size()) {
    const ssize_t nGot = read(iFd, sText.data() + nDone, sText.size() - nDone);
    if (nGot < 0 && errno == EINTR) continue;
    if (nGot < 0) outcome = FileOutcome::FromErrno(errno);
    if (nGot <= 0) break;
    nDone += static_cast<std::size_t>(nGot);
  }
  // The outcome has already taken errno, which close could overwrite.
  close(iFd);
  sText.resize(nDone);
  return outcome;
}

}  // namespace

PresetReadResult ReadPreset(const std::string& sFile, RhythmSettings& settings, std::string& sError) {
  const std::string sPrefix = "preset " + ShownName(sFile) + ": ";
  std::string sText;
  // The cause is passed on without sPrefix, unlike the messages for an invalid preset.
  if (const FileOutcome read = ReadText(sFile, sText); !read) {
    sError = read.sCause;
    return PresetReadResult::CannotRead;
  }
  if (sText.size() > kMaxPresetBytes) {
    sError = sPrefix + "larger than " + std::to_string(kMaxPresetBytes >> 20) + " MiB, which no preset is";
    return PresetReadResult::Invalid;
  }

  // The DOM keeps the last of two equal keys silently; the parser's key events show every one.
  std::set<std::string> seen;
  std::string sTwice;
  const json::parser_callback_t noteKeys = [&](int iDepth, json::parse_event_t eEvent, json& parsed) {
    // Depth 1 is the outermost object's keys; those of nested objects are not compared. Only the
    // first repeated key is remembered for the message.
    if (iDepth == 1 && eEvent == json::parse_event_t::key && !seen.insert(parsed.get<std::string>()).second &&
        sTwice.empty())
      sTwice = parsed.get<std::string>();
    // Returning false would drop the parsed item from the result.
    return true;
  };
  json preset;
  // parse_error derives from json::exception, so its handler has to stand first or the general one
  // would take its errors.
  try {
    preset = json::parse(sText, noteKeys);
  } catch (const json::parse_error& e) {
    sError = sPrefix + "not JSON, " + ParseReason(e);
    return PresetReadResult::Invalid;
  } catch (const json::exception& e) {  // valid JSON that no double holds, e.g. 1e999
    sError = sPrefix + ParseReason(e);
    return PresetReadResult::Invalid;
  }
  if (preset.is_object() && !sTwice.empty()) {
    sError = sPrefix + QuotedText(sTwice) + " is given twice";
    return PresetReadResult::Invalid;
  }
  return ReadPresetObject(preset, sPrefix, settings, sError);
}

PresetReadResult ReadPresetObject(const json& preset, const std::string& sPrefix, RhythmSettings& settings,
                                  std::string& sError) {
  if (!preset.is_object()) {
    sError = sPrefix + "not a JSON object of settings";
    return PresetReadResult::Invalid;
  }
  // Starting from the current settings lets missing keys keep their values, and a failure at a
  // later key discards the earlier ones with the copy.
  RhythmSettings read = settings;
  for (const auto& [sKey, value] : preset.items()) {
    const PresetKey* pKey = nullptr;
    for (const PresetKey& key : kKeys)
      if (sKey == key.pszName) pKey = &key;
    // An unknown key is refused, so a misspelt setting is reported instead of being ignored.
    if (!pKey) {
      sError = sPrefix + QuotedText(sKey) + " is not a setting";
      return PresetReadResult::Invalid;
    }
    std::string sShould;
    // Each reader fills sShould before testing the value, so the message is complete whichever
    // test fails.
    if (!pKey->fnRead(value, read, sShould)) {
      sError = sPrefix + QuotedText(sKey) + " should be " + sShould;
      return PresetReadResult::Invalid;
    }
  }
  settings = std::move(read);
  return PresetReadResult::Ok;
}

std::string PresetText(const RhythmSettings& settings) {
  // One key a line, each value on its line, so that two presets compare line by line.
  std::string sText = "{";
  // The comma goes before a key and only after one has been written, so a key left out leaves no
  // stray comma, which JSON forbids.
  const char* pszSeparator = "\n";
  for (const PresetKey& key : kKeys) {
    json value;
    if (!key.fnWrite(settings, value)) continue;
    sText += pszSeparator;
    sText += "  " + json(key.pszName).dump() + ": " + value.dump();
    pszSeparator = ",\n";
  }
  return sText + "\n}\n";
}
