#pragma once

#include <string>

// "Can not create FILE", with sReason (libsndfile's, say) as its cause unless the file writer noted one
// first.
void ReportCannotCreate(const std::string& sFile, const std::string& sReason);
