/*
 * Collects a run's files as open writers and puts them in place only in Commit, after each has
 * been finished. m_Files and m_Writers run in parallel: the name at an index belongs to the writer
 * there.
 */
#include "cli/PendingFiles.h"

#include "cli/CannotCreate.h"
#include "platform/SafeFileWriter.h"

// Defined here because deleting through unique_ptr needs the complete SafeFileWriter, which the
// header only declares.
PendingFiles::PendingFiles() = default;
PendingFiles::~PendingFiles() = default;

bool PendingFiles::Add(const std::string& sFile,
                       const std::function<bool(SafeFileWriter& writer, std::string& sReason)>& fnWrite) {
  auto pWriter = std::make_unique<SafeFileWriter>(sFile.c_str());
  std::string sReason;
  if (!pWriter->IsOpen() || !fnWrite(*pWriter, sReason)) {
    if (pWriter->IsOpen()) pWriter->Fail(sReason);  // unless the writer met a cause first
    // On this path Commit is called for the cause it returns.
    ReportCannotCreate(sFile, pWriter->Commit().sCause);
    return false;
  }
  m_Files.push_back(sFile);
  m_Writers.push_back(std::move(pWriter));
  return true;
}

bool PendingFiles::Commit() {
  for (std::size_t i = 0; i < m_Writers.size(); ++i)
    if (const FileOutcome finished = m_Writers[i]->Finish(); !finished) {
      ReportCannotCreate(m_Files[i], finished.sCause);
      return false;
    }
  for (std::size_t i = 0; i < m_Writers.size(); ++i)
    if (const FileOutcome committed = m_Writers[i]->Commit(); !committed) {
      ReportCannotCreate(m_Files[i], committed.sCause);
      return false;
    }
  return true;
}
