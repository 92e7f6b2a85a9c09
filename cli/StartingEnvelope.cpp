/*
 * Fills the starting envelope from the origin that the source names. Each case writes into a local
 * SeamlessCo, and the result reaches the caller's vector only at the end, so a failed import or
 * analysis leaves that vector unchanged.
 */
#include "cli/StartingEnvelope.h"

#include <algorithm>

#include "cli/EnvelopeFiles.h"
#include "cli/LoopEnvelope.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"

bool ChooseStartingEnvelope(const EnvelopeSource& source, float fPeriod, TConsoleMessages* pMessages,
                            std::vector<double>& envelope) {
  SeamlessCo chosen(kEnvelopePoints, 0.5);
  switch (source.eOrigin) {
    case EnvelopeSource::Origin::Settings:
      // Copied in full, so envelope must hold no more values than chosen has room for.
      std::copy(envelope.begin(), envelope.end(), chosen.Data());
      break;
    case EnvelopeSource::Origin::TestPattern:
      SetTestPattern(chosen);
      break;
    case EnvelopeSource::Origin::Shape:
      SetEnvelopeShape(chosen, source.eShape);
      break;
    case EnvelopeSource::Origin::Groove:
      // Without messages a groove is refused silently, before its file is looked at.
      if (!pMessages ||
          !EnvelopeFromLoop(source.sFile, fPeriod, ChannelRequest(), LoopLevels::GainLaw, *pMessages, chosen))
        return false;
      break;
    case EnvelopeSource::Origin::File:
      if (!ImportEnvelope(source.sFile, chosen)) return false;
      break;
  }
  envelope.assign(chosen.Data(), chosen.Data() + chosen.GetSize());
  return true;
}
