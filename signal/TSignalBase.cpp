/*
 * Keeps one canvas pointer, replaced by the setter and left alone by the destructor.
 */
#include "signal/TSignalBase.h"

TSignalBase::TSignalBase(TCanvas* canvas) : m_pCanvas(canvas) {}

TSignalBase::~TSignalBase() = default;

TCanvas* TSignalBase::GetCanvas() { return m_pCanvas; }

void TSignalBase::SetCanvas(TCanvas* canvas) { m_pCanvas = canvas; }
