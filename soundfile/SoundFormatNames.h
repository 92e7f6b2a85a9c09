#pragma once

#include <string>

// libsndfile's format words (major type | subtype) in the words `info` prints.
namespace SoundFormatNames {

std::string Container(int iFormat);
std::string Subtype(int iFormat);
int Bits(int iFormat);  // 0 for codings without a fixed sample width

}  // namespace SoundFormatNames
