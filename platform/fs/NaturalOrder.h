// The natural order of file names ("img2" before "img10"), shared by the main window's folder stepping and
// the thumbnails browser.
#pragma once

#include <string>

namespace platform {

// -1, 0 or 1 for a against b: digit runs by their value, other characters without case.
int NaturalCompare(const std::string& a, const std::string& b);
// NaturalCompare, then the plain bytes for names it holds equal ("a1" and "A01"), so the order is total.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace platform
