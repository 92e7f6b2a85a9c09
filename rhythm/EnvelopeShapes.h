#pragma once

#include <string>

class SeamlessCo;

// The built-in envelope shapes, by the names the command line and the window's menu show.
enum class EnvelopeShape { Flat, Test, Sine, Triangle, SawUp, SawDown, Square, Pulse, Decay };

struct EnvelopeShapeName {
  EnvelopeShape eShape;
  const char* pszName;
};

// Every shape with its name, in menu order: flat, test, sine, triangle, saw-up, saw-down, square, pulse,
// decay.
extern const EnvelopeShapeName kEnvelopeShapes[9];

// The shape named exactly (lower case) by sName; false for any other text.
bool EnvelopeShapeFromName(const std::string& sName, EnvelopeShape& eShape);

// Point i of the W editable points takes the shape's value at phase phi = i / W, computed in double:
// flat 0.5, sine 0.5 - 0.5 cos(2 pi phi), triangle 1 - |2 phi - 1|, saw-up phi, saw-down 1 - phi, square
// 1 below phi 0.5 and 0 from there, pulse 1 below phi 0.25, decay exp(-5 phi); test is the "Test"
// pattern. As after any edit, the seam keeps its value (the rhythm pass sets it); the curve is redrawn.
void SetEnvelopeShape(SeamlessCo& envelope, EnvelopeShape eShape);
