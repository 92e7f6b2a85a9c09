#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SafeFileWriter;

// The files of one run, each made in full beside its target and then put in place together: when one of
// them cannot be made, none replaces anything. Until then they have no name, so that nothing is left of
// them should the run be killed. (A pipe or a device is written in place, as it goes.)
class PendingFiles {
 public:
  PendingFiles();
  ~PendingFiles();  // files never committed are removed
  PendingFiles(const PendingFiles&) = delete;
  PendingFiles& operator=(const PendingFiles&) = delete;

  // Makes sFile's bytes beside it through fnWrite, which returns false on a failure (its reason in sReason
  // when the writer noted none). False after "Can not create FILE".
  bool Add(const std::string& sFile, const std::function<bool(SafeFileWriter& writer, std::string& sReason)>& fnWrite);

  // Finishes every file aside, then puts them in place in the order added. False after "Can not create
  // FILE" for the first that fails: none is in place when it could not be finished, only the files
  // before it when its rename failed.
  bool Commit();

 private:
  std::vector<std::string> m_Files;
  std::vector<std::unique_ptr<SafeFileWriter>> m_Writers;
};
