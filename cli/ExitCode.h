#pragma once

// The exit statuses of tamborel-cli.
enum ExitCode {
  ecOk = 0,        // done (a silent pass included: the sound is kept and that is said on stderr)
  ecBadInput = 1,  // bad input or a failed file operation; the message is on stderr, no output file
  ecUsage = 2,     // the command line itself is wrong; the usage is on stderr
};
