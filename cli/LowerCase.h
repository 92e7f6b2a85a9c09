#pragma once

#include <cctype>
#include <string>

// A word of the command line in lower case, ASCII letters only, so that the words options take are
// matched in any letter case, as file extensions and kinds are.
inline std::string LowerCase(const std::string& sWord) {
  std::string sLower = sWord;
  for (char& c : sLower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return sLower;
}
