#pragma once

#include <string>

// A subcommand's usage: to stdout for --help (status 0), to stderr after the problem for a usage error
// (status 2). Both return the status.
int ShowHelp(const char* pszUsage);
int UsageError(const char* pszSubcommand, const std::string& sError, const char* pszUsage);
