/*
 * Sorts the command words into option values and positional words once, in the constructor, and
 * then hands them out through readers that check and convert. All errors go to one string that
 * keeps the first text recorded, and the constructor stops at that error. Callers can therefore
 * run several readers in a row and test IsValid() once at the end. An absent option counts as
 * success in the readers.
 */
#include "cli/CliArguments.h"
#include "cli/ShownText.h"

#include <charconv>
#include <cstring>

#include "platform/ParseFloatText.h"

CliArguments::CliArguments(const std::vector<CliOption>& options, int argc, char** argv) {
  bool bOptionsEnded = false;
  for (int i = 0; i < argc && IsValid(); ++i) {
    const std::string sWord = argv[i];
    if (bOptionsEnded || sWord == "-" || sWord.empty() || sWord[0] != '-') {
      m_Positional.push_back(sWord);
      continue;
    }
    if (sWord == "--") {
      bOptionsEnded = true;
      continue;
    }
    // Only the first "=" splits, so "-o=a=b" gives -o the value "a=b". Without one, npos makes
    // substr below take the whole word.
    const std::size_t iEq = sWord.find('=');
    // -h is --help wherever --help is known, as at the top level.
    const std::string sName = sWord == "-h" ? "--help" : sWord.substr(0, iEq);
    const CliOption* pOption = nullptr;
    for (const CliOption& option : options)
      if (sName == option.pszName) pOption = &option;
    if (!pOption) {
      Fail("unknown option " + ShownName(sName));
    } else if (!pOption->bTakesValue) {
      if (iEq != std::string::npos)
        Fail(sName + " takes no value");
      else
        m_Values[sName] = "";
    } else if (iEq != std::string::npos) {
      m_Values[sName] = sWord.substr(iEq + 1);
    } else if (i + 1 < argc) {
      // The next word is taken whatever it starts with: "--band -5" stores "-5" and "-o -" stores
      // "-", neither being looked up as an option.
      m_Values[sName] = argv[++i];
    } else {
      Fail(sName + " needs a value");
    }
  }
}

const std::string* CliArguments::Value(const char* pszName) const {
  const auto it = m_Values.find(pszName);
  return it == m_Values.end() ? nullptr : &it->second;
}

bool CliArguments::Number(const char* pszName, float& fValue) {
  const std::string* pText = Value(pszName);
  if (!pText) return true;
  // Parsed into a local, so a text that is refused leaves the caller's default as it was.
  float f = 0;
  if (!ParseWholeNumber(*pText, f))
    return Fail(std::string(pszName) + ": " + QuotedText(*pText) + " is not a number (\".\" separates the decimals)");
  fValue = f;
  return true;
}

bool CliArguments::Count(const char* pszName, std::int64_t iMin, std::int64_t iMax, std::int64_t& iValue) {
  const std::string* pText = Value(pszName);
  if (!pText) return true;
  std::int64_t i = 0;
  const char* pEnd = pText->data() + pText->size();
  const auto [ptr, ec] = std::from_chars(pText->data(), pEnd, i);
  // from_chars accepts a leading minus, so without this test "-0" would pass as 0 wherever iMin is
  // 0.
  const bool bDigitsOnly = !pText->empty() && (*pText)[0] != '-' && (*pText)[0] != '+';
  // A trailing character, as in "12x", leaves ptr short of pEnd, and a number beyond 64 bits sets
  // ec.
  if (!bDigitsOnly || ec != std::errc() || ptr != pEnd || i < iMin || i > iMax)
    return Fail(std::string(pszName) + ": " + QuotedText(*pText) + " is not a whole number from " + std::to_string(iMin) +
                " to " + std::to_string(iMax));
  iValue = i;
  return true;
}

bool CliArguments::RefuseEmptyFileNames(std::initializer_list<const char*> options) {
  for (const char* pszName : options)
    if (const std::string* pValue = Value(pszName); pValue && pValue->empty())
      return Fail(std::string(pszName) + " needs a file name");
  return true;
}

bool CliArguments::RefuseEmptyInputName() {
  for (const std::string& sWord : m_Positional)
    if (sWord.empty()) return Fail("IN needs a file name (- for standard input)");
  return true;
}

bool CliArguments::Fail(const std::string& sError) {
  if (m_sError.empty()) m_sError = sError;
  return false;
}
