#pragma once

#include "block/Block.h"

class TImage;

// A curve of points bound to an image: the image's size maps mouse positions to points, and the curve
// is drawn into it. Without an image (the command-line front end, tests) nothing is drawn.
class MorphCoeffs : public Block {
 public:
  // iCount points, or as many as the image is wide when iCount is 0; all of them dInit.
  MorphCoeffs(int iCount, TImage* pImage, double dInit);

  virtual int GetCount() const { return m_iCount; }
  virtual void SetCount(int n) { m_iCount = n; }  // changes the count only, never the array

  TImage* GetImage() const { return m_pImage; }

  // Editing (MorphCoeffsEdit.cpp): sets the point under the image position (x, y), then redraws.
  void SetPoint(int x, int y);
  // Draws points 0..GetCount()-1 into the bound image over the range 0..1; nothing without an image.
  void Redraw();

  // Envelope files (MorphCoeffsImport.cpp): loads a block file, normalises it to 0..1 and resamples it
  // onto the points. Returns whether the curve changed (a missing, foreign, flat or non-finite file
  // leaves it as it was). ImportWithCause tells why a file was not taken: the load's cause, or that its
  // values are flat or not finite.
  bool Import(const char* pszFile);
  FileOutcome ImportWithCause(const char* pszFile);

 protected:
  TImage* m_pImage;
  int m_iCount;
};
