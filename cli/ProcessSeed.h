#pragma once

class CliArguments;

// Seeds the shared random source once for the whole process: with --seed N when given, otherwise from
// std::random_device. Never from the clock: whole seconds would give every pass and every file of a quick
// loop the same draws. False on a bad --seed (the usage error is in args).
bool SeedProcess(CliArguments& args);
