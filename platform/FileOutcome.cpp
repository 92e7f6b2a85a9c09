/*
 * Builds the failed outcomes; FromErrno(0) still gives a failure, but with an empty cause and no
 * error number.
 */
#include "platform/FileOutcome.h"

#include <cerrno>
#include <cstring>
#include <utility>

FileOutcome FileOutcome::FromErrno(int iErrno) {
  return {false, iErrno != 0 ? std::strerror(iErrno) : std::string(), iErrno};
}

FileOutcome FileOutcome::Refused(std::string sCause) { return {false, std::move(sCause), 0}; }

FileOutcome FileOutcome::OutOfMemory() { return {false, "not enough memory", ENOMEM}; }
