#include "cli/CannotCreate.h"

#include "platform/FileFailure.h"
#include "platform/TMessages.h"

void ReportCannotCreate(const std::string& sFile, const std::string& sReason) {
  if (!sReason.empty()) NoteFileFailure(sReason.c_str());
  Messages().ErrorBox("Can not create " + sFile);
}
