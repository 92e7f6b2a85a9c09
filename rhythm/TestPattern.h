#pragma once

class SeamlessCo;

// The built-in test pattern (the "Test" button and the command line's test envelope): with W editable
// points, 1.0 at point 0, 0.1 at W/4, 0.7 at W/2 and 0.2 at 3W/4 (integer divisions), eased between them
// cyclically, so that the last stretch rises toward point 0's 1.0. The seam keeps its value; the curve is
// redrawn.
void SetTestPattern(SeamlessCo& envelope);
