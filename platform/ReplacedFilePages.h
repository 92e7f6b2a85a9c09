#pragma once

#include <cstdint>
#include <string>

// Replacing a file whose pages the system holds in its cache frees them during the rename, a
// millisecond per few megabytes. They can be dropped beforehand, while the new file is still written.

// Whether sPath names a regular file of at least nLeast bytes and no other name: renaming over it frees
// its pages.
bool FreedWhenReplaced(const std::string& sPath, std::int64_t nLeast);

// Lets the system drop the file's clean pages from its cache (and start writing back any others); the
// file stays as it is. Only advice: where the system cannot, nothing happens.
void DropCachedPages(const std::string& sPath);
