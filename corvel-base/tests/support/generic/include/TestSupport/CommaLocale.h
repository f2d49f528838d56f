// A locale of our own whose numbers use a decimal comma, for checking that numbers are written
// and read the same way whatever locale a host sets.
#pragma once

#include <filesystem>

namespace testsupport {

// Builds the locale "xx_COMMA" in folder (for LOCPATH): numbers with a decimal comma and
// grouping dots, as a host may take from the environment. False where localedef cannot.
bool buildCommaLocale(const std::filesystem::path& folder);

}  // namespace testsupport
