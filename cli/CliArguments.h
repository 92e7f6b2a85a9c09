#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// One option a subcommand knows: its name as typed ("--period", "-o") and whether a value follows it.
struct CliOption {
  const char* pszName;
  bool bTakesValue;
};

// The words after a subcommand's name: options (each "--name value" or "--name=value"; a repeated one
// keeps its last value), and positional words ("-" alone is one: standard input). "--" ends the options.
// "-h" stands for "--help".
// Every reader returns false on a usage error and leaves its text in Error().
class CliArguments {
 public:
  CliArguments(const std::vector<CliOption>& options, int argc, char** argv);

  bool IsValid() const { return m_sError.empty(); }
  const std::string& Error() const { return m_sError; }

  bool Has(const char* pszName) const { return m_Values.count(pszName) != 0; }
  // The option's value, or nullptr when the option was not given.
  const std::string* Value(const char* pszName) const;
  const std::vector<std::string>& Positional() const { return m_Positional; }

  // A number as the window's fields hold it: the whole text in the number grammar with "." as the
  // separator, rounded to single precision. Left as it was when the option is absent.
  bool Number(const char* pszName, float& fValue);
  // A whole decimal count iMin..iMax (digits only). Left as it was when the option is absent.
  bool Count(const char* pszName, std::int64_t iMin, std::int64_t iMax, std::int64_t& iValue);

  // An empty name opens nothing: "NAME needs a file name" for the first of the options given with an empty
  // value, "IN needs a file name (- for standard input)" for an empty positional word.
  bool RefuseEmptyFileNames(std::initializer_list<const char*> options);
  bool RefuseEmptyInputName();

  // Records a usage error found by the caller; always false.
  bool Fail(const std::string& sError);

 private:
  std::map<std::string, std::string> m_Values;
  std::vector<std::string> m_Positional;
  std::string m_sError;
};
