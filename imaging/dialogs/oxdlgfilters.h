// The open and save dialogs' filters from the format registry, and the type step's renaming of a typed name.
#pragma once

#include <string>
#include <vector>

namespace ox {

// "All graphics|<every readable pattern>|<one entry per readable format>|All files|*".
std::string OpenDialogFilter();
// One entry per format the I/O component writes, in registry order.
std::string SaveDialogFilter();

// The patterns of entry `index` (from 0) of a "Description|patterns|..." filter; empty past the end.
std::string FilterPattern(const std::string& filter, int index);
// "png" for "*.png;*.apng"; empty for "*" or "*.*".
std::string FirstExtensionOf(const std::string& pattern);
// The typed name with its extension made the type's: only the last extension is replaced, and only when it
// is one of the filter's (so "holiday.2009.jpg" gives "holiday.2009.png", "holiday.2009" "holiday.2009.png").
// An empty name, or a type without an extension, leaves the name as it is.
std::string NameForType(const std::string& name, const std::string& filter, int index);

// The name as it will be saved: kept when it ends in one of the filter's extensions, else given the type's
// ("holiday.2009" with the BMP type gives "holiday.2009.bmp"; Qt would see "2009" as its extension).
std::string CompletedName(const std::string& name, const std::string& filter, int index);

}  // namespace ox
