/*
 * Makes outside text fit for a terminal. DecodeAt reads one UTF-8 sequence at a time, and both
 * public functions step through the text by the length it returns, with 0 marking a malformed
 * byte. ShownName merely scans: the first control character or malformed byte sends the whole name
 * to QuotedText, which rewrites what it shows in printable ASCII.
 */
#include "cli/ShownText.h"

#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

// The code point of the UTF-8 sequence at s[i] and its length; length 0 when the bytes there are no
// well-formed sequence (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t DecodeAt(const std::string& s, std::size_t i, std::uint32_t& uCode) {
  const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) {
    uCode = c;
    return 1;
  }
  std::size_t n = 0;
  std::uint32_t uMin = 0;
  // C0 and C1 could start only overlong forms, and F5 upwards only values beyond U+10FFFF, so none
  // of them is accepted as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, uCode = c & 0x1F, uMin = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, uCode = c & 0x0F, uMin = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, uCode = c & 0x07, uMin = 0x10000;
  } else {
    return 0;
  }
  // Tested before the continuation bytes are read, so a sequence cut short by the end of the text
  // is malformed.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    uCode = (uCode << 6) | (byte(i + k) & 0x3F);
  }
  if (uCode < uMin || uCode > 0x10FFFF || (uCode >= 0xD800 && uCode <= 0xDFFF)) return 0;
  return n;
}

// C0, DEL and C1: what a terminal may take as part of a command.
bool IsControl(std::uint32_t uCode) { return uCode < 0x20 || (uCode >= 0x7F && uCode <= 0x9F); }

void AppendEscape(std::string& sOut, const char* pszFormat, unsigned uValue) {
  char sz[16];
  std::snprintf(sz, sizeof sz, pszFormat, uValue);
  sOut += sz;
}

}  // namespace

std::string QuotedText(const std::string& sText) {
  std::string sOut = "\"";
  std::size_t i = 0;
  while (i < sText.size()) {
    std::uint32_t uCode = 0;
    const std::size_t n = DecodeAt(sText, i, uCode);
    // The limit counts bytes of the input, not of the escaped output. A two-byte character at
    // offset 199 would end at 201, so it is left out whole.
    if (i + (n ? n : 1) > kMaxQuotedBytes) break;
    if (n == 0) {
      AppendEscape(sOut, "\\x%02x", static_cast<unsigned char>(sText[i]));
      i += 1;
      continue;
    }
    // Advanced before the switch, whose cases continue the loop directly.
    i += n;
    switch (uCode) {
      case '"': sOut += "\\\""; continue;
      case '\\': sOut += "\\\\"; continue;
      case '\b': sOut += "\\b"; continue;
      case '\f': sOut += "\\f"; continue;
      case '\n': sOut += "\\n"; continue;
      case '\r': sOut += "\\r"; continue;
      case '\t': sOut += "\\t"; continue;
      default: break;
    }
    if (uCode >= 0x20 && uCode < 0x7F) {
      sOut += static_cast<char>(uCode);
    } else if (uCode <= 0xFFFF) {
      AppendEscape(sOut, "\\u%04x", uCode);
    } else {
      const std::uint32_t u = uCode - 0x10000;
      AppendEscape(sOut, "\\u%04x", 0xD800 + (u >> 10));
      AppendEscape(sOut, "\\u%04x", 0xDC00 + (u & 0x3FF));
    }
  }
  if (i < sText.size()) return sOut + "...\" (" + std::to_string(sText.size()) + " bytes)";
  return sOut + "\"";
}

std::string ShownName(const std::string& sName) {
  bool bPlain = sName.size() <= PATH_MAX;
  for (std::size_t i = 0; bPlain && i < sName.size();) {
    std::uint32_t uCode = 0;
    const std::size_t n = DecodeAt(sName, i, uCode);
    bPlain = n != 0 && !IsControl(uCode);
    // A length of 0 does not advance, but bPlain is false by then and ends the loop.
    i += n;
  }
  return bPlain ? sName : QuotedText(sName);
}
