/*
 * Keeps one failure text per thread; once it is non-empty, later notes are dropped until
 * ClearFileFailure empties it.
 */
#include "platform/FileFailure.h"

#include <cstring>

namespace {

thread_local std::string t_sReason;

}  // namespace

void ClearFileFailure() { t_sReason.clear(); }

void NoteFileFailure(int iErrno) {
  if (iErrno != 0 && t_sReason.empty()) t_sReason = std::strerror(iErrno);
}

void NoteFileFailure(const char* pszReason) {
  if (pszReason && t_sReason.empty()) t_sReason = pszReason;
}

const std::string& LastFileFailure() { return t_sReason; }
