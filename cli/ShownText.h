#pragma once

#include <string>

// Text from outside the program (a file name, an option's value, a preset's key) as the messages show it:
// nothing of it reaches the terminal as a control sequence, and a huge one is cut. Every message that
// quotes such text goes through one of these two.

// The most bytes of the text that QuotedText shows.
constexpr std::size_t kMaxQuotedBytes = 200;

// In double quotes, escaped as JSON in plain ASCII: "\"", "\\", "\n", "\t", "\u001b", "\u00e9" (a pair
// of surrogates above U+FFFF), "\u007f"; a byte that is no part of UTF-8 as "\xff". Text longer than
// kMaxQuotedBytes is cut there (never inside a character) and followed by "..." and its length:
// "aaaa..." (1000000 bytes).
std::string QuotedText(const std::string& sText);

// A name as given when it is plain (UTF-8 without control characters, and no longer than a path can
// be), so that the usual file names read as typed; otherwise QuotedText of it.
std::string ShownName(const std::string& sName);
