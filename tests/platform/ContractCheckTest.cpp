/*
 * Checks the wording of a contract failure, then in death tests that the report reaches stderr or
 * an installed handler before the process ends.
 */
#include "platform/ContractCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_sReported;
void Record(const std::string& sMessage) { g_sReported = sMessage; }

}  // namespace

TEST(ContractCheck, MessageHasTheDesignedShape) {
  EXPECT_EQ(ContractMessage("kd < kf", "Block", 42), "Assertion failed: kd < kf, file Block, line 42");
}

TEST(ContractCheckDeathTest, DefaultHandlerWritesToStderrAndEnds) {
  // The check must stay on the very next line, because __LINE__ + 1 is the number its report has
  // to carry.
  const int iLine = __LINE__ + 1;
  EXPECT_DEATH(CONTRACT_CHECK(1 + 1 == 3, "two", "Sum"),
               "^Assertion failed: two, file Sum, line " + std::to_string(iLine) + "\n");
}

TEST(ContractCheckDeathTest, InstalledHandlerReceivesTheReportBeforeTheEnd) {
  // The handler is installed in the death test's child process, so the parent keeps its own.
  EXPECT_DEATH(
      {
        SetContractHandler([](const std::string& s) { std::fprintf(stderr, "[box] %s", s.c_str()); });
        ContractFailed("x", "Y", 7);
      },
      "^\\[box\\] Assertion failed: x, file Y, line 7$");
}

TEST(ContractCheck, PassingCheckDoesNothingAndHandlerCanBeSwapped) {
  CONTRACT_CHECK(true, "never", "Test");
  TContractHandler pOld = SetContractHandler(&Record);
  EXPECT_EQ(SetContractHandler(pOld), &Record);
  EXPECT_TRUE(g_sReported.empty());
}
