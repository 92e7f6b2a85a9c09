/*
 * Both constructors ask the base for one point more than is editable.
 */
#include "rhythm/SeamlessCo.h"

#include "platform/TImage.h"

SeamlessCo::SeamlessCo(TImage* pImage, double dInit) : MorphCoeffs(pImage->Width() + 1, pImage, dInit) {}

SeamlessCo::SeamlessCo(int iPoints, double dInit) : MorphCoeffs(iPoints + 1, nullptr, dInit) {}
