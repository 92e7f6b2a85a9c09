/*
 * Picks one seed, from --seed, else the caller's, else a fresh draw, and hands it to RandomSource;
 * both overloads share that path.
 */
#include "cli/ProcessSeed.h"

#include <random>

#include "cli/CliArguments.h"
#include "source/RandomSource.h"

bool SeedProcess(CliArguments& args) {
  std::optional<std::uint32_t> seed;
  return SeedProcess(args, seed);
}

bool SeedProcess(CliArguments& args, std::optional<std::uint32_t>& seed) {
  // -1 is outside the accepted range, so finding it afterwards means --seed was absent, while
  // --seed 0 counts as given.
  std::int64_t iSeed = -1;
  if (!args.Count("--seed", 0, UINT32_MAX, iSeed)) return false;
  if (iSeed >= 0) {
    seed = static_cast<std::uint32_t>(iSeed);
  } else if (!seed) {
    std::random_device device;
    seed = static_cast<std::uint32_t>(device());
  }
  RandomSource::Seed(*seed);
  return true;
}
