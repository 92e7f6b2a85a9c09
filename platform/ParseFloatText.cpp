#include "platform/ParseFloatText.h"

#include <charconv>
#include <clocale>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the longest number of the grammar at the start of sText with sSep as the decimal separator.
// Returns the number of characters it takes, 0 when the text does not start with a number.
//
// The digits are handed to std::from_chars, which is locale-independent and rounds correctly; the
// grammar itself is checked here, so that from_chars never sees a form the grammar forbids.
std::size_t ScanNumber(std::string_view sText, std::string_view sSep, double& dValue) {
  std::size_t i = 0;
  const std::size_t n = sText.size();
  while (i < n && IsSpace(sText[i])) ++i;
  bool bNegative = false;
  if (i < n && (sText[i] == '+' || sText[i] == '-')) bNegative = sText[i++] == '-';

  std::string sNumber;  // digits, ".", exponent: the form from_chars reads
  int iIntDigits = 0, iFracDigits = 0;
  long iFirstNonZero = -1;  // among all mantissa digits, or -1 when every digit is 0
  while (i < n && IsDigit(sText[i])) {
    if (iFirstNonZero < 0 && sText[i] != '0') iFirstNonZero = iIntDigits;
    sNumber += sText[i++];
    ++iIntDigits;
  }
  if (!sSep.empty() && sText.substr(i, sSep.size()) == sSep) {
    std::size_t j = i + sSep.size();
    std::string sFrac;
    while (j < n && IsDigit(sText[j])) {
      if (iFirstNonZero < 0 && sText[j] != '0') iFirstNonZero = iIntDigits + iFracDigits;
      sFrac += sText[j++];
      ++iFracDigits;
    }
    // A separator alone is no number: a digit must stand before or after it.
    if (iIntDigits + iFracDigits > 0) {
      sNumber += '.';
      sNumber += sFrac;
      i = j;
    }
  }
  if (iIntDigits + iFracDigits == 0) return 0;

  std::int64_t iExponent = 0;
  if (i < n && (sText[i] == 'e' || sText[i] == 'E')) {
    std::size_t j = i + 1;
    bool bExpNegative = false;
    if (j < n && (sText[j] == '+' || sText[j] == '-')) bExpNegative = sText[j++] == '-';
    if (j < n && IsDigit(sText[j])) {
      sNumber += 'e';
      if (bExpNegative) sNumber += '-';
      while (j < n && IsDigit(sText[j])) {
        if (iExponent < 1000000000) iExponent = iExponent * 10 + (sText[j] - '0');
        sNumber += sText[j++];
      }
      if (bExpNegative) iExponent = -iExponent;
      i = j;
    }
  }

  double d = 0.0;
  const auto result = std::from_chars(sNumber.data(), sNumber.data() + sNumber.size(), d);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the double range: the decimal order of magnitude tells an overflow from an underflow.
    const std::int64_t iOrder = iExponent + iIntDigits - iFirstNonZero;
    d = iOrder > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc() || result.ptr != sNumber.data() + sNumber.size()) {
    return 0;  // cannot happen for a text of the grammar
  }
  dValue = bNegative ? -d : d;
  return i;
}

}  // namespace

float ParseFloatText(const std::string& sText) {
  double dValue = 0.0;
  const std::lconv* pConv = std::localeconv();
  const std::string_view sSep = pConv && pConv->decimal_point && *pConv->decimal_point
                                    ? std::string_view(pConv->decimal_point)
                                    : std::string_view(".");
  const std::size_t iTaken = ScanNumber(sText, sSep, dValue);
  if (iTaken == 0 || iTaken != sText.size()) {
    dValue = 0.0;
    ScanNumber(sText, ".", dValue);
  }
  return static_cast<float>(dValue);
}

bool ParseWholeNumber(const std::string& sText, float& fValue) {
  double dValue = 0.0;
  const std::size_t iTaken = ScanNumber(sText, ".", dValue);
  if (iTaken == 0 || iTaken != sText.size()) return false;
  fValue = static_cast<float>(dValue);
  return true;
}
