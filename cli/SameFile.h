#pragma once

#include <string>

// Whether two paths name the same file, however spelt: "./x" and "x", a symbolic link and its target, two
// hard links. Files that exist are compared by device and inode; otherwise the paths, their links
// followed and their dots resolved. "-" (a standard stream) is no file.
bool IsSameFile(const std::string& sA, const std::string& sB);
