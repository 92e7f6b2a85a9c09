/*
 * Turns the output options and a run's stored words into the choice of container, depth, level,
 * dither and rate. ReadOutputChoice settles the container, so ReadOutputRate, which looks at it,
 * must come after; FollowInputDepth and FollowInputRate fill in the rest once the input is known.
 * Depth, level, dither and rate are also written back into the words, so that these keep
 * describing the run.
 */
#include "cli/OutputChoice.h"

#include <cstdio>

#include "cli/CliArguments.h"
#include "cli/LowerCase.h"
#include "cli/QuietRun.h"
#include "cli/ShownText.h"

namespace {

constexpr const char* kContainers = "wav, flac, aiff, ogg, opus, caf, au";

bool HasExtension(const std::string& sPath) {
  const std::size_t iDot = sPath.rfind('.');
  const std::size_t iSlash = sPath.rfind('/');
  // A dot in a directory's name does not count, as in out.d/take, nor does one that opens the
  // file's name after a slash, as in /tmp/.wav.
  return iDot != std::string::npos && (iSlash == std::string::npos || iDot > iSlash + 1);
}

bool DepthOfWord(const std::string& sWord, SampleDepth& eDepth) {
  if (sWord == "16") eDepth = SampleDepth::Pcm16;
  else if (sWord == "24") eDepth = SampleDepth::Pcm24;
  else if (sWord == "32") eDepth = SampleDepth::Pcm32;
  else if (sWord == "float") eDepth = SampleDepth::Float;
  else return false;
  return true;
}

bool NormalizeOfWord(const std::string& sWord, Normalize& eNormalize) {
  if (sWord == "peak") eNormalize = Normalize::Peak;
  else if (sWord == "off") eNormalize = Normalize::Off;
  else return false;
  return true;
}

}  // namespace

bool ReadOutputChoice(CliArguments& args, const std::string& sOut, OutputChoice& choice) {
  OutputWords words;
  return ReadOutputChoice(args, sOut, words, choice);
}

bool ReadOutputChoice(CliArguments& args, const std::string& sOut, OutputWords& words, OutputChoice& choice) {
  // Words that are none of the options' (a preset's are checked when read) leave choice as it is.
  DepthOfWord(words.sBits, choice.eDepth);
  // Empty bits leave the depth to the input; a --bits given below clears the flag again.
  choice.bDepthFromInput = words.sBits.empty();
  NormalizeOfWord(words.sNormalize, choice.eNormalize);
  choice.bDither = words.bDither;
  if (const std::string* pFormat = args.Value("--format")) {
    const std::string sFormat = LowerCase(*pFormat);  // any letter case, as the extensions
    if (!SoundFileWriter::IsContainer(sFormat))
      return args.Fail("--format: unknown format " + QuotedText(*pFormat) + " (" + kContainers + ")");
    choice.sContainer = sFormat;
  } else if (sOut != "-" && HasExtension(sOut)) {
    choice.sContainer = SoundFileWriter::ContainerOfPath(sOut);
    // An unknown extension is refused rather than replaced by a default. A name without one, or
    // standard output, never gets here and keeps the container that choice came with.
    if (choice.sContainer.empty())
      return args.Fail("-o " + ShownName(sOut) + ": unknown extension; --format names the format (" + kContainers + ")");
  }
  if (const std::string* pBits = args.Value("--bits")) {
    if (!DepthOfWord(*pBits, choice.eDepth))
      return args.Fail("--bits: " + QuotedText(*pBits) + " is none of 16, 24, 32, float");
    words.sBits = *pBits;
    choice.bDepthFromInput = false;
  }
  // Ogg Vorbis and Opus have no depth: --bits means nothing to them.
  if (!SoundFileWriter::HasDepth(choice.sContainer)) choice.eDepth = SampleDepth::Float;
  // Only a depth that was named is refused here; one still to come from the input is fitted to the
  // container by FollowInputDepth.
  if (!choice.bDepthFromInput && !SoundFileWriter::HoldsDepth(choice.sContainer, choice.eDepth))
    return args.Fail("--bits: " + choice.sContainer + " holds 16 or 24 bits");
  if (const std::string* pNormalize = args.Value("--normalize")) {
    if (!NormalizeOfWord(*pNormalize, choice.eNormalize))
      return args.Fail("--normalize: " + QuotedText(*pNormalize) + " is neither peak nor off");
    words.sNormalize = *pNormalize;
  }
  // The option can only switch dither on; without it the stored word stands.
  if (args.Has("--dither")) choice.bDither = words.bDither = true;
  return true;
}

SampleDepth DepthOfInput(const std::string& sSubtype) {
  // The 20-bit coding goes up to 24, the next depth there is, so that no bits are lost.
  if (sSubtype == "pcm24" || sSubtype == "alac20" || sSubtype == "alac24") return SampleDepth::Pcm24;
  if (sSubtype == "pcm32" || sSubtype == "alac32") return SampleDepth::Pcm32;
  if (sSubtype == "float32" || sSubtype == "float64") return SampleDepth::Float;
  return SampleDepth::Pcm16;
}

void FollowInputDepth(SampleDepth eInput, OutputChoice& choice, OutputWords& words) {
  // A depth that was asked for stays. The flag is cleared at the end, so a second call changes
  // nothing.
  if (!choice.bDepthFromInput) return;
  SampleDepth eDepth = eInput;
  if (!SoundFileWriter::HoldsDepth(choice.sContainer, eDepth)) eDepth = SampleDepth::Pcm24;
  static constexpr const char* kWords[] = {"16", "24", "32", "float"};
  // The enum value is the index, so the table must keep the order of SampleDepth.
  words.sBits = kWords[static_cast<int>(eDepth)];
  // For a container without a depth the choice becomes Float, while the word keeps eDepth.
  choice.eDepth = SoundFileWriter::HasDepth(choice.sContainer) ? eDepth : SampleDepth::Float;
  choice.bDepthFromInput = false;
}

bool ReadOutputRate(CliArguments& args, OutputWords& words, OutputChoice& choice) {
  // The lower bound of 1 keeps 0 free to mean the input's rate.
  if (!args.Count("--rate", 1, 1000000, words.iRate)) return false;
  if (words.iRate != 0 && choice.sContainer == "opus" && !SoundFileWriter::IsOpusRate(static_cast<int>(words.iRate)))
    return args.Fail("--rate: opus takes 8000, 12000, 16000, 24000 or 48000");
  choice.iRate = static_cast<int>(words.iRate);
  return true;
}

void FollowInputRate(int iInputRate, OutputChoice& choice) {
  // This must come first: asking for the input's own rate becomes 0, and a 0 is then checked
  // against Opus. An input at 44100 Hz ends at 48000 for Opus, while one at 24000 Hz stays at 0.
  if (choice.iRate == iInputRate) choice.iRate = 0;
  if (choice.iRate == 0 && choice.sContainer == "opus" && !SoundFileWriter::IsOpusRate(iInputRate)) {
    choice.iRate = 48000;
    if (!IsQuietRun())
      std::fprintf(stderr,
                   "Note: Opus takes 8, 12, 16, 24 or 48 kHz; the result is resampled from %d Hz to 48000 Hz\n",
                   iInputRate);
  }
}
