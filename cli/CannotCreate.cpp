/*
 * Hands the file name and its cause to the shared message object under a fixed prefix.
 */
#include "cli/CannotCreate.h"

#include "platform/TMessages.h"

void ReportCannotCreate(const std::string& sFile, const std::string& sCause) {
  Messages().FileErrorBox("Can not create ", sFile, sCause);
}
