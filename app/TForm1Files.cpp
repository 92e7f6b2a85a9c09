/*
 * Opens files dropped on the window: a drag is accepted only if it carries a local file, and the
 * paths taken from the drop reach OpenFiles later, through the event loop.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>

#include "app/TForm1.h"
#include "platform/qt/QtBusyState.h"

namespace {

QStringList LocalFiles(const QMimeData* pData) {
  QStringList files;
  if (!pData || !pData->hasUrls()) return files;
  for (const QUrl& url : pData->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

void TForm1::OpenFiles(const QStringList& files) {
  QtBusyState busy;
  for (const QString& sFile : files) {
    // The suffix alone decides, whatever its case: BEAT.ENV goes to ImportEnvelope, any other name
    // to LoadSound.
    if (sFile.endsWith(QStringLiteral(".env"), Qt::CaseInsensitive))
      ImportEnvelope(sFile);
    else
      LoadSound(sFile);
  }
}

void TForm1::dragEnterEvent(QDragEnterEvent* pEvent) {
  if (!LocalFiles(pEvent->mimeData()).isEmpty()) pEvent->acceptProposedAction();
}

// Read once the drop is over: the channel dialog must not run inside the drag and drop exchange.
void TForm1::dropEvent(QDropEvent* pEvent) {
  const QStringList files = LocalFiles(pEvent->mimeData());
  if (files.isEmpty()) return;
  pEvent->acceptProposedAction();
  // The list is captured by value because the queued call runs after this handler has returned.
  QMetaObject::invokeMethod(this, [this, files] { OpenFiles(files); }, Qt::QueuedConnection);
}
