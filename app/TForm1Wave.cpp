#include "app/TForm1.h"
#include "platform/qt/QtImage.h"

// The waveform strip drawn again at its size: the sound, or the failed load's picture when there is none.
void TForm1::DrawWave() {
  QtCanvas* pPicture = Image1->Picture();
  if (!pPicture) return;  // the blank start stays blank
  if (m_pSignal)
    m_pSignal->Draw(pPicture);
  else
    WaveSignal(nullptr).Draw(pPicture);
  Image1->update();
}
