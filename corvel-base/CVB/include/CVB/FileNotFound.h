/// \class CVB::FileNotFound
/// Raised when a file that must exist is missing: by the data-file search, whose message lists
/// every place it looked, and by the whole-file utilities.
/// \ingroup files
#pragma once

#include <string>

namespace CVB {

class FileNotFound {
public:
    /// The name that was looked for.
    std::string filename;
    /// A human-readable report of the failure.
    std::string message;

    /// Stores both as given.
    FileNotFound(const std::string& filename, const std::string& message);
    virtual ~FileNotFound();
};

}  // namespace CVB
