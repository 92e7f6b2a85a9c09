#pragma once

// -q / --quiet: a run that shows no progress bar and says no warnings or notes (its errors it still says).
void SetQuietRun(bool bQuiet);
bool IsQuietRun();
