// The versions of the libraries the core is linked with, for the About box.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ox {

// Name and version of each library in use at run time, the required ones first, then the optional ones this
// build has.
std::vector<std::pair<std::string, std::string>> LinkedLibraryVersions();

}  // namespace ox
