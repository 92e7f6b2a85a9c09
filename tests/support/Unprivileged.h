#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

// Permission tests as an ordinary user also when the suite runs as root (root may write any file): the
// work runs in a child process which, under root, first becomes the unprivileged user nobody.
namespace unprivileged {

constexpr uid_t kUid = 65534;
constexpr gid_t kGid = 65534;

// Hands the path to the user the child will be (nothing to do when we are not root); false when it fails.
inline bool GiveToUser(const std::filesystem::path& path) {
  return geteuid() != 0 || chown(path.c_str(), kUid, kGid) == 0;
}

// In a child process: becomes that user when root; false when it cannot.
inline bool BecomeUser() {
  return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kGid) == 0 && setuid(kUid) == 0);
}

// Runs fnWork in a child process as that user and returns what it returned; "child failed: ..." when
// the child could not become the user or did not end normally.
inline std::string Run(const std::function<std::string()>& fnWork) {
  int fds[2];
  if (pipe(fds) != 0) return "child failed: pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string sResult;
    if (!BecomeUser())
      sResult = "child failed: could not become nobody";
    else
      sResult = fnWork();
    const char* p = sResult.data();
    for (std::size_t n = sResult.size(); n > 0;) {
      const ssize_t k = write(fds[1], p, n);
      if (k <= 0) break;
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string sResult;
  char buffer[4096];
  for (ssize_t k; (k = read(fds[0], buffer, sizeof buffer)) > 0;) sResult.append(buffer, static_cast<std::size_t>(k));
  close(fds[0]);
  int iStatus = 0;
  if (pid < 0 || waitpid(pid, &iStatus, 0) != pid || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
    return "child failed: " + sResult;
  return sResult;
}

// Why that user cannot reach the path (enter the folder, run the program), as the system says; empty when
// it can. A folder above it that only we may enter (a checkout in root's home, mode 0700) is the usual cause.
inline std::string WhyUnreachable(const std::filesystem::path& path) {
  const std::string sWhy = Run([&] { return access(path.c_str(), X_OK) == 0 ? std::string() : std::strerror(errno); });
  return sWhy.empty() ? sWhy : "user nobody cannot reach " + path.string() + ": " + sWhy;
}

// A copy of the program in folder, which the user may enter, for the user to run: the built program may
// stand where only we may go. The copy finds its libraries as the original does, as long as it names no
// search path of its own (readelf -d shows no RPATH or RUNPATH: our libraries are static). Empty when the
// copy failed.
inline std::string CopyForUser(const std::filesystem::path& program, const std::filesystem::path& folder) {
  const std::filesystem::path copy = folder / program.filename();
  std::error_code ec;
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec || chmod(copy.c_str(), 0755) != 0 || !GiveToUser(copy)) return {};
  return copy.string();
}

}  // namespace unprivileged
