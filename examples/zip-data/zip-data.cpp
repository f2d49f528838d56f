// Files and archives: finds a data file that sits inside a zip archive. The data-file search
// looks in the application data directory (by default the executable's folder) and in the
// archives named data.zip there; the file layer reads a member of an archive like any file.
#include <CVB/Array.h>
#include <CVB/FilePath.h>
#include <CVB/FileSystem.h>
#include <CVB/System.h>
#include <CVB/fileutils.h>

#include <cstdio>
#include <string>

int main() {
    using CVB::FileSystem;
    using CVB::System;

    // Paths below are printed relative to the data directory, which depends on where the
    // program was built.
    const std::string dataDir = System::appDataDir();
    auto relative = [&](const std::string& path) {
        return path.compare(0, dataDir.size(), dataDir) == 0 ? "<data>" + path.substr(dataDir.size()) : path;
    };

    const std::string path = System::findDataFile("maps/harbour.txt");
    std::string archive;
    if (FileSystem::inZipfile(path, archive)) {
        std::printf("maps/harbour.txt found in %s as %s\n", CVB::FilePath::baseExt(archive).c_str(),
                    relative(path).c_str());
    }
    std::printf("%lld bytes:\n%s", static_cast<long long>(FileSystem::size(path)), CVB::readWholeFile(path).c_str());

    // An archive behaves as a read-only folder: list it with a wildcard pattern.
    CVB::Array<std::string> maps;
    FileSystem::getFiles(CVB::FilePath::concat(archive, "maps/*.txt"), maps);
    maps.sort();
    for (const std::string& name : maps) {
        std::printf("map: %s\n", name.c_str());
    }

    // A name found nowhere: an empty answer on request, otherwise FileNotFound.
    std::printf("missing.txt: \"%s\"\n", System::findDataFile("missing.txt", false).c_str());
    return 0;
}
