#pragma once

#include <cstdint>
#include <optional>

class CliArguments;

// Seeds the shared random source once for the whole process: with --seed N when given, otherwise from
// std::random_device. Never from the clock: whole seconds would give every pass and every file of a quick
// loop the same draws. False on a bad --seed (the usage error is in args).
bool SeedProcess(CliArguments& args);

// The same, with the seed to take when --seed is absent (a preset's; none: a fresh one is drawn). seed
// then holds the seed used, so that a run can be made again.
bool SeedProcess(CliArguments& args, std::optional<std::uint32_t>& seed);
