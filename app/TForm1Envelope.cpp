#include <string>

#include <QFile>

#include "app/TForm1.h"
#include "platform/TMessages.h"
#include "platform/qt/QtBusyState.h"

// Any button draws (a right click, not a drag, opens the shape menu instead: TEnvelopeShapeMenu); the
// drag itself (m_iLastX, the skipped columns) is EnvelopeDrag's.
void TForm1::RhythmImageMouseDown(int x, int y) { m_EnvelopeDrag.Press(m_Envelope, x, y); }

void TForm1::RhythmImageMouseMove(int x, int y) { m_EnvelopeDrag.Move(m_Envelope, x, y); }

// A stroke, press to release, is one step.
void TForm1::RhythmImageMouseUp(int x, int y) {
  m_EnvelopeDrag.Release(m_Envelope, x, y);
  RecordEnvelopeStep();
}

void TForm1::RhythmLoadButtonClick() {
  QtBusyState busy;
  if (!OpenDialog2.Execute()) return;
  ImportEnvelope(OpenDialog2.FileName());
}

// A file that cannot be imported leaves the envelope as it was, without a word.
void TForm1::ImportEnvelope(const QString& sFileName) {
  if (m_Envelope.Import(QFile::encodeName(sFileName).constData())) RecordEnvelopeStep();
}

// A failed save is reported, as the sound writer reports one; an existing file stays as it was.
void TForm1::RhythmSaveButtonClick() {
  QtBusyState busy;
  if (!SaveDialog2.Execute()) return;
  const QByteArray sName = QFile::encodeName(SaveDialog2.FileName());
  if (!m_Envelope.Save(sName.constData())) Messages().ErrorBox("Can not create " + sName.toStdString());
}
