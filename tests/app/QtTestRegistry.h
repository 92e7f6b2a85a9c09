#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

// The window's test classes, each registered beside its definition with TAMBOREL_QT_TEST, so that a new
// test file runs without being listed anywhere else.
namespace qttest {

struct Entry {
  std::string sName;
  std::function<std::unique_ptr<QObject>()> fnMake;
};

inline std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

struct Registration {
  Registration(const char* pszName, std::function<std::unique_ptr<QObject>()> fnMake) {
    Entries().push_back({pszName, std::move(fnMake)});
  }
};

// Every registered class by name: the order of static registration differs between builds, this does not.
inline std::vector<Entry> InOrder() {
  std::vector<Entry> entries = Entries();
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.sName < b.sName; });
  return entries;
}

// A new object of the named class; null when none is registered by that name.
inline std::unique_ptr<QObject> Make(const std::string& sName) {
  for (const Entry& e : Entries())
    if (e.sName == sName) return e.fnMake();
  return nullptr;
}

}  // namespace qttest

#define TAMBOREL_QT_TEST(ClassName)                                              \
  namespace {                                                                    \
  const qttest::Registration kRegistered##ClassName{                             \
      #ClassName, [] { return std::unique_ptr<QObject>(new ClassName); }};       \
  }
