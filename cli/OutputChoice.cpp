#include "cli/OutputChoice.h"

#include "cli/CliArguments.h"

namespace {

constexpr const char* kContainers = "wav, flac, aiff, ogg, opus, caf, au";

bool HasExtension(const std::string& sPath) {
  const std::size_t iDot = sPath.rfind('.');
  const std::size_t iSlash = sPath.rfind('/');
  return iDot != std::string::npos && (iSlash == std::string::npos || iDot > iSlash + 1);
}

}  // namespace

bool ReadOutputChoice(CliArguments& args, const std::string& sOut, OutputChoice& choice) {
  if (const std::string* pFormat = args.Value("--format")) {
    if (!SoundFileWriter::IsContainer(*pFormat))
      return args.Fail("--format: unknown format \"" + *pFormat + "\" (" + kContainers + ")");
    choice.sContainer = *pFormat;
  } else if (sOut != "-" && HasExtension(sOut)) {
    choice.sContainer = SoundFileWriter::ContainerOfPath(sOut);
    if (choice.sContainer.empty())
      return args.Fail("-o " + sOut + ": unknown extension; --format names the format (" + kContainers + ")");
  }
  if (const std::string* pBits = args.Value("--bits")) {
    if (*pBits == "16") choice.eDepth = SampleDepth::Pcm16;
    else if (*pBits == "24") choice.eDepth = SampleDepth::Pcm24;
    else if (*pBits == "32") choice.eDepth = SampleDepth::Pcm32;
    else if (*pBits == "float") choice.eDepth = SampleDepth::Float;
    else return args.Fail("--bits: \"" + *pBits + "\" is none of 16, 24, 32, float");
  }
  // Ogg Vorbis and Opus have no depth: --bits means nothing to them.
  if (!SoundFileWriter::HasDepth(choice.sContainer)) choice.eDepth = SampleDepth::Float;
  if (!SoundFileWriter::HoldsDepth(choice.sContainer, choice.eDepth))
    return args.Fail("--bits: " + choice.sContainer + " holds 16 or 24 bits");
  if (const std::string* pNormalize = args.Value("--normalize")) {
    if (*pNormalize == "peak") choice.eNormalize = Normalize::Peak;
    else if (*pNormalize == "off") choice.eNormalize = Normalize::Off;
    else return args.Fail("--normalize: \"" + *pNormalize + "\" is neither peak nor off");
  }
  choice.bDither = args.Has("--dither");
  return true;
}
