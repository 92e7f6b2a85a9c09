/*
 * Runs tables of texts through two float readers. ParseFloatText takes the leading number and
 * gives 0 where there is none, while ParseWholeNumber wants a number up to the text's end and
 * reports success apart from the value. The fixture repeats this under a comma locale, which
 * changes the first reader's results but not the second's.
 */
#include "platform/ParseFloatText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

struct Case {
  const char* pszText;
  float fExpected;
};

constexpr float kInf = std::numeric_limits<float>::infinity();

void ExpectCases(const Case* pCases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float f = ParseFloatText(pCases[i].pszText);
    EXPECT_EQ(f, pCases[i].fExpected) << '"' << pCases[i].pszText << '"';
    // EXPECT_EQ takes 0.0f and -0.0f as equal, so only the sign bit tells "-1e-400" from "1e-400".
    EXPECT_EQ(std::signbit(f), std::signbit(pCases[i].fExpected)) << '"' << pCases[i].pszText << '"';
  }
}

// Switches the numeric locale for one test and restores "C" afterwards.
class ParseFloatTextComma : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so no case runs under the wrong locale.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing; scripts/install-deps generates it";
  }
  // The locale belongs to the whole process and would otherwise carry over into later tests.
  void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

}  // namespace

TEST(ParseFloatText, PointLocale) {
  // Overflow gives a signed infinity though the word "inf" gives 0, and a zero stays 0 whatever
  // its exponent.
  static const Case kCases[] = {
      {"12abc", 12.0f}, {"abc", 0.0f}, {"", 0.0f}, {"-3", -3.0f}, {"1000", 1000.0f},
      {"inf", 0.0f}, {"nan", 0.0f}, {"-inf", 0.0f}, {"0x1A", 0.0f},  // leading number only
      {"1,5", 1.0f},                                                  // the fallback stops at the comma
      {"  +2.5e1", 25.0f}, {"\t7", 7.0f}, {"7 ", 7.0f}, {".5", 0.5f}, {"5.", 5.0f}, {".", 0.0f},
      {"-", 0.0f}, {"+.e3", 0.0f}, {"1e", 1.0f}, {"1e+", 1.0f}, {"2E-1x", 0.2f}, {"1.2.3", 1.2f},
      {"-0", -0.0f}, {"- 5", 0.0f},
      {"3.4028235e38", FLT_MAX}, {"1e39", kInf}, {"1e400", kInf}, {"-1e400", -kInf},
      {"1e-400", 0.0f}, {"-1e-400", -0.0f}, {"0.000e99999", 0.0f}, {"1e-45", 1e-45f},
  };
  ExpectCases(kCases, std::size(kCases));
  // Single precision widened to double, as the dialog stores it.
  EXPECT_EQ(static_cast<double>(ParseFloatText("0.1")), 0.100000001490116119384765625);
}

TEST_F(ParseFloatTextComma, LocaleSeparatorFirstThenPoint) {
  // The trailing space in "1,5 " spoils the comma reading, so the fallback stops at the comma and
  // gives 1.
  static const Case kCases[] = {
      {"1,5", 1.5f}, {"1.5", 1.5f}, {"-2,25", -2.25f}, {" 1,5e2", 150.0f}, {",5", 0.5f},
      {"12abc", 12.0f}, {"abc", 0.0f}, {"", 0.0f},
      {"1,5abc", 1.0f},  // not a whole number with the comma: the fallback reads up to the comma
      {"1.5,3", 1.5f},   {"1,5 ", 1.0f},
  };
  ExpectCases(kCases, std::size(kCases));
}

TEST(ParseWholeNumber, WholeTextWithPointOnly) {
  struct WholeCase {
    const char* pszText;
    bool bOk;
    float fValue;
  };
  static const WholeCase kCases[] = {
      {"1.5", true, 1.5f},   {"-0.1", true, -0.1f}, {"1e3", true, 1000.0f}, {" 2", true, 2.0f},
      {"1,5", false, 0},     {"", false, 0},        {"abc", false, 0},      {"5 ", false, 0},
      {"12abc", false, 0},   {"inf", false, 0},     {"nan", false, 0},      {"0x1A", false, 0},
      {"1e", false, 0},      {".", false, 0},       {"-", false, 0},
  };
  for (const WholeCase& c : kCases) {
    // No case expects -123, so a write to f on failure would show.
    float f = -123.0f;
    EXPECT_EQ(ParseWholeNumber(c.pszText, f), c.bOk) << '"' << c.pszText << '"';
    EXPECT_EQ(f, c.bOk ? c.fValue : -123.0f) << '"' << c.pszText << '"';  // untouched on failure
  }
}

TEST_F(ParseFloatTextComma, WholeNumberIgnoresTheLocale) {
  float f = 0;
  EXPECT_TRUE(ParseWholeNumber("1.5", f));
  EXPECT_EQ(f, 1.5f);
  EXPECT_FALSE(ParseWholeNumber("1,5", f));
}
