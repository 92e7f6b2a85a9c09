#pragma once

class MorphCoeffs;

// Drawing a curve with the mouse: a press sets the point under the mouse, a move while the button is held
// sets every column from the last position toward the new one (the new one excluded) to the current
// height, so a fast stroke leaves no gap, and a release sets the point under the mouse once more and ends
// the drag. Moves with no drag in progress change nothing. The window's mouse handlers call these for any
// button and shift state, with positions in image pixels.
class EnvelopeDrag {
 public:
  void Press(MorphCoeffs& curve, int x, int y);
  void Move(MorphCoeffs& curve, int x, int y);
  void Release(MorphCoeffs& curve, int x, int y);

  // The x of the last position while a button is held, -1 when idle.
  int LastX() const { return m_iLastX; }

 private:
  int m_iLastX = -1;
};
