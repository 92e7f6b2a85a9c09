/*
 * Keeps one process-wide flag, false until SetQuietRun changes it.
 */
#include "cli/QuietRun.h"

namespace {
bool bQuietRun = false;
}  // namespace

void SetQuietRun(bool bQuiet) { bQuietRun = bQuiet; }
bool IsQuietRun() { return bQuietRun; }
