#pragma once

#include <string>

// "Can not create FILE", and why (sCause; empty when nothing is known).
void ReportCannotCreate(const std::string& sFile, const std::string& sCause);
