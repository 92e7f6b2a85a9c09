// The doubles are header-only; this unit gives the support library its object file.
#include "tests/support/RecordingProgressBar.h"
#include "tests/support/TestImage.h"
