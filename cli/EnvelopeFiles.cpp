/*
 * Wraps the envelope's own file reading and writing so that a failure becomes a message box and a
 * plain false for the caller.
 */
#include "cli/EnvelopeFiles.h"

#include <cerrno>

#include "cli/ShownText.h"
#include "platform/TMessages.h"
#include "rhythm/SeamlessCo.h"

bool ImportEnvelope(const std::string& sFile, SeamlessCo& envelope) {
  const FileOutcome imported = envelope.ImportWithCause(sFile.c_str());
  if (imported) return true;
  // Only a lack of memory is told with the system's cause; every other failed import gets the one
  // general text.
  if (imported.iErrno == ENOMEM)
    Messages().FileErrorBox("Can not load ", sFile, imported.sCause);
  else
    Messages().ErrorBox("Can not import " + ShownName(sFile) +
                        " (no block file, or its values are flat or not finite)");
  return false;
}

bool SaveEnvelope(const std::string& sFile, const SeamlessCo& envelope) {
  const FileOutcome saved = envelope.SaveWithCause(sFile.c_str());
  if (!saved) Messages().FileErrorBox("Can not create ", sFile, saved.sCause);
  return saved.bOk;
}
