/*
 * Issues the warnings one by one; the first that a filter turns into an error keeps the rest from
 * appearing.
 */
#include "python/src/Warnings.h"

#include <pybind11/pybind11.h>

void WarnAll(const std::vector<std::string>& notes, std::int64_t nClipped) {
  std::vector<std::string> all = notes;
  if (nClipped != 0) all.push_back(std::to_string(nClipped) + " samples clipped");
  for (const std::string& sNote : all)
    if (PyErr_WarnEx(PyExc_UserWarning, sNote.c_str(), 2) != 0) throw pybind11::error_already_set();
}
