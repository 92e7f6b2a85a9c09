/*
 * Turns a shape name into an enum value and writes that shape into an envelope's editable points.
 * The name table drives the lookup, and SetEnvelopeShape samples ShapeValue once per point, then
 * redraws. Test takes a separate path through SetTestPattern.
 */
#include "rhythm/EnvelopeShapes.h"

#include <cmath>
#include <numbers>

#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"

const EnvelopeShapeName kEnvelopeShapes[9] = {
    {EnvelopeShape::Flat, "flat"},         {EnvelopeShape::Test, "test"},         {EnvelopeShape::Sine, "sine"},
    {EnvelopeShape::Triangle, "triangle"}, {EnvelopeShape::SawUp, "saw-up"},      {EnvelopeShape::SawDown, "saw-down"},
    {EnvelopeShape::Square, "square"},     {EnvelopeShape::Pulse, "pulse"},       {EnvelopeShape::Decay, "decay"},
};

namespace {

double ShapeValue(EnvelopeShape eShape, double phi) {
  switch (eShape) {
    case EnvelopeShape::Flat:
      return 0.5;
    case EnvelopeShape::Sine:
      return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * phi);
    case EnvelopeShape::Triangle:
      return 1 - std::fabs(2 * phi - 1);
    case EnvelopeShape::SawUp:
      return phi;
    case EnvelopeShape::SawDown:
      return 1 - phi;
    case EnvelopeShape::Square:
      return phi < 0.5 ? 1.0 : 0.0;
    case EnvelopeShape::Pulse:
      return phi < 0.25 ? 1.0 : 0.0;
    case EnvelopeShape::Decay:
      return std::exp(-5 * phi);
    // SetEnvelopeShape diverts Test before sampling, so this case only completes the switch.
    case EnvelopeShape::Test:
      break;
  }
  return 0.0;
}

}  // namespace

// Linear search of the table; eShape is left untouched when nothing matches.
bool EnvelopeShapeFromName(const std::string& sName, EnvelopeShape& eShape) {
  for (const EnvelopeShapeName& entry : kEnvelopeShapes) {
    if (sName == entry.pszName) {
      eShape = entry.eShape;
      return true;
    }
  }
  return false;
}

void SetEnvelopeShape(SeamlessCo& envelope, EnvelopeShape eShape) {
  if (eShape == EnvelopeShape::Test) {
    SetTestPattern(envelope);
    return;
  }
  const int W = envelope.GetCount();
  // The phase stops short of 1: with W = 4 it is 0, 0.25, 0.5, 0.75, so saw-up peaks at 0.75 and
  // square gives 1, 1, 0, 0.
  for (int i = 0; i < W; ++i) envelope[i] = ShapeValue(eShape, static_cast<double>(i) / W);
  envelope.Redraw();
}
