#pragma once

#include <string>

// Broken preconditions are programming errors: they are reported through the installed handler and then
// the process ends. The condition that is tested and the text that is reported are given separately, so
// that the report carries the designed wording whatever the C++ expression looks like.
//
// Report: "Assertion failed: <text>, file <source>, line <n>".

using TContractHandler = void (*)(const std::string& sMessage);

// Installs a handler (nullptr restores the default, which writes the report to stderr) and returns the
// previous one. The handler may show the report; the process ends after it returns.
TContractHandler SetContractHandler(TContractHandler pHandler);

[[noreturn]] void ContractFailed(const char* pszText, const char* pszSource, int iLine);

// The report text, as the handler receives it.
std::string ContractMessage(const char* pszText, const char* pszSource, int iLine);

#define CONTRACT_CHECK(condition, text, source)                     \
  do {                                                               \
    if (!(condition)) ContractFailed((text), (source), __LINE__);    \
  } while (0)
