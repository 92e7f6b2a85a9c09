#include "cli/ProcessSeed.h"

#include <cstdint>
#include <random>

#include "cli/CliArguments.h"
#include "source/RandomSource.h"

bool SeedProcess(CliArguments& args) {
  std::int64_t iSeed = -1;
  if (!args.Count("--seed", 0, UINT32_MAX, iSeed)) return false;
  if (iSeed >= 0) {
    RandomSource::Seed(static_cast<std::uint32_t>(iSeed));
  } else {
    std::random_device device;
    RandomSource::Seed(static_cast<std::uint32_t>(device()));
  }
  return true;
}
