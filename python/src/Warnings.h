#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command line's notes on stderr as Python warnings (UserWarning), then "N samples clipped" when N
// is not 0. Needs the GIL; raises when a warning filter turns them into errors.
void WarnAll(const std::vector<std::string>& notes, std::int64_t nClipped);
