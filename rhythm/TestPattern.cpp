/*
 * Sets four anchors in a scratch block, interpolates between them, then copies the result over the
 * editable points and redraws.
 */
#include "rhythm/TestPattern.h"

#include "block/Block.h"
#include "rhythm/SeamlessCo.h"

void SetTestPattern(SeamlessCo& envelope) {
  const int W = envelope.GetCount();
  Block bPattern(W);
  bPattern[0] = 1.0;
  bPattern[W / 2] = 0.7;
  bPattern[W / 4] = 0.1;
  bPattern[3 * W / 4] = 0.2;
  bPattern.Interpolate(true);
  envelope.Copy(bPattern, 0, W - 1, 0);
  envelope.Redraw();
}
