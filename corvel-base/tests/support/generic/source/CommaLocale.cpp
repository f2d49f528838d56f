/*
 * Has localedef compile a small numeric locale that writes 1234567.5 as 1.234.567,5, and tells
 * whether that worked.
 */
#include "TestSupport/CommaLocale.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

bool buildCommaLocale(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "comma.src") << "LC_NUMERIC\n"
                                           "decimal_point \"<U002C>\"\n"
                                           "thousands_sep \"<U002E>\"\n"
                                           "grouping 3;3\n"
                                           "END LC_NUMERIC\n";
    // Through the shell, so that a machine without localedef only means no locale.
    const std::string command = "localedef -c -i '" + (folder / "comma.src").string() + "' -f ANSI_X3.4-1968 '" +
                                (folder / "xx_COMMA").string() + "' >/dev/null 2>&1";
    // The exit status is no guide, since localedef can report warnings and still write the locale
    // under -c; the result is judged by the output's existence.
    [[maybe_unused]] const int ignored = std::system(command.c_str());
    return std::filesystem::exists(folder / "xx_COMMA");
}

}  // namespace testsupport
