#include "cli/SameFile.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

// The path with its chain of symbolic links followed (a dangling one names the file it would create),
// then made absolute and free of "." and "..".
std::filesystem::path Resolved(std::filesystem::path path) {
  std::error_code ec;
  // Absolute first: weakly_canonical leaves a relative name whose folder part is empty as it is.
  path = std::filesystem::absolute(path, ec);
  for (int iHop = 0; iHop < 40 && std::filesystem::is_symlink(path, ec); ++iHop) {
    const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::filesystem::absolute(path, ec).lexically_normal() : resolved;
}

}  // namespace

bool IsSameFile(const std::string& sA, const std::string& sB) {
  if (sA == "-" || sB == "-" || sA.empty() || sB.empty()) return false;
  struct stat a, b;
  if (stat(sA.c_str(), &a) == 0 && stat(sB.c_str(), &b) == 0) return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  return Resolved(sA) == Resolved(sB);
}
