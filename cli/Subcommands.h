#pragma once

class TConsoleMessages;

// The subcommands of tamborel-cli, each given the words after its name; each returns the exit status.
int RunCreate(int argc, char** argv, TConsoleMessages& messages);
int RunRhythm(int argc, char** argv, TConsoleMessages& messages);
int RunEnvelope(int argc, char** argv, TConsoleMessages& messages);
int RunInfo(int argc, char** argv, TConsoleMessages& messages);
