/*
 * Formats the report of a broken precondition, passes it to the one handler the whole process
 * shares through an atomic pointer, and aborts.
 */
#include "platform/ContractCheck.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void WriteToStderr(const std::string& sMessage) {
  std::fprintf(stderr, "%s\n", sMessage.c_str());
  std::fflush(stderr);
}

std::atomic<TContractHandler> g_pHandler{&WriteToStderr};

}  // namespace

TContractHandler SetContractHandler(TContractHandler pHandler) {
  // Null is swapped for the default here, so the stored pointer can be called without a test.
  return g_pHandler.exchange(pHandler ? pHandler : &WriteToStderr);
}

std::string ContractMessage(const char* pszText, const char* pszSource, int iLine) {
  return std::string("Assertion failed: ") + pszText + ", file " + pszSource + ", line " +
         std::to_string(iLine);
}

void ContractFailed(const char* pszText, const char* pszSource, int iLine) {
  g_pHandler.load()(ContractMessage(pszText, pszSource, iLine));
  std::abort();
}
