#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

// One run of the built tamborel-cli: its exit status and what it wrote to stdout and stderr.
struct CliResult {
  int iStatus = -1;  // the exit status, or -1 when the program did not exit normally
  std::string sOut;
  std::string sErr;
};

// A program and its words as execv takes them: pointers into the strings kept beside them.
struct ExecArgs {
  ExecArgs(const std::string& sProgram, const std::vector<std::string>& words) : strings{sProgram} {
    strings.insert(strings.end(), words.begin(), words.end());
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
  }
  ExecArgs(const ExecArgs&) = delete;
  ExecArgs& operator=(const ExecArgs&) = delete;
  std::vector<std::string> strings;
  std::vector<char*> argv;
};

// Runs tamborel-cli with the words, standard input from sStdinFile (or /dev/null), in folder's place for
// its captured output. stdout and stderr are files, so the program sees no terminal. fnInChild, when
// given, runs in the child before the program starts (limits, another user, other streams); false ends
// the child. sProgram: another copy of the program (one another user may reach).
inline CliResult RunCli(const std::vector<std::string>& words, const std::string& sStdinFile = "",
                        const std::function<bool()>& fnInChild = {},
                        const std::string& sProgram = TAMBOREL_CLI_PATH) {
  TempFolder capture;
  const std::string sOutFile = capture / "stdout", sErrFile = capture / "stderr";
  ExecArgs args(sProgram, words);

  const pid_t pid = fork();
  if (pid == 0) {
    const int iIn = open(sStdinFile.empty() ? "/dev/null" : sStdinFile.c_str(), O_RDONLY);
    const int iOut = open(sOutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int iErr = open(sErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (iIn < 0 || iOut < 0 || iErr < 0) _exit(127);
    dup2(iIn, STDIN_FILENO);
    dup2(iOut, STDOUT_FILENO);
    dup2(iErr, STDERR_FILENO);
    if (fnInChild && !fnInChild()) _exit(127);
    execv(args.argv[0], args.argv.data());
    _exit(127);
  }
  CliResult result;
  int iWait = 0;
  if (pid > 0 && waitpid(pid, &iWait, 0) == pid && WIFEXITED(iWait)) result.iStatus = WEXITSTATUS(iWait);
  const std::vector<std::uint8_t> out = ReadBytes(sOutFile), err = ReadBytes(sErrFile);
  result.sOut.assign(out.begin(), out.end());
  result.sErr.assign(err.begin(), err.end());
  return result;
}
