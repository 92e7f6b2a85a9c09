#pragma once

#include <functional>
#include <string>

#include "platform/FileOutcome.h"

class StdinSpool;
class TConsoleMessages;
class WaveSignal;

// The sound files of the command line: a path, or "-" for standard input (spooled to a temporary file
// that lives while fnUse runs) and standard output.

// Runs fnUse on a readable path for sIn; the core's messages then name "-" as standard input. False
// when standard input cannot be spooled, or was closed when the program started (reported), or when
// fnUse returns false.
// fnFromHead, when given, is offered standard input's spool holding only its head (when the input is
// longer) and may read the rest from the pipe itself; when it returns false the spool is filled and
// fnUse runs as without it.
bool WithSoundFile(const std::string& sIn, TConsoleMessages& messages,
                   const std::function<bool(const char* pszPath)>& fnUse,
                   const std::function<bool(StdinSpool& spool)>& fnFromHead = {});

// Reads sIn into the signal through the WAV reader; false after the reader's message.
bool LoadSound(const std::string& sIn, TConsoleMessages& messages, WaveSignal& signal);

// Writes the signal to sOut (through a temporary file, so that a failure leaves an existing file as it
// was) or to standard output for "-"; false after a message.
bool SaveSound(const std::string& sOut, WaveSignal& signal);

// False after "Can not create standard output: Bad file descriptor" when the program was started with
// standard output closed.
bool StandardOutputIsOpen();
// "Can not create standard output" with the failure's cause.
void ReportCannotCreateStandardOutput(const FileOutcome& failure);
