// The data-file search of System: short data-file names resolved against the working
// directory, the application data directory with its archive and resource forms, $CORVDATA
// and their conventional sub-folders, with a cache of names already found.
#include "ArchiveCache.h"
#include "CVB/FileNotFound.h"
#include "CVB/FilePath.h"
#include "CVB/FileSystem.h"
#include "CVB/Log.h"
#include "CVB/System.h"
#include "CVB/Table.h"

#include <mutex>
#include <optional>
#include <string>

namespace CVB {

FileNotFound::FileNotFound(const std::string& filename, const std::string& message)
    : filename(filename), message(message) {}

FileNotFound::~FileNotFound() = default;

namespace {

// Both are shared by every thread that loads data files. They are touched only while
// FileSystem::mutex is held: every existence test of a search takes that lock anyway, so
// holding it across the search costs nothing extra and keeps a concurrent cleanup or a
// second first search from freeing or rebuilding them under a reader.
Table<std::string, std::string> lastFound;
// Empty until the first search after start-up, setAppDataDir or cleanup builds it.
Array<std::string> directoryArray;

// Ends with an empty name.
const std::string* subFolders() {
    static const std::string names[] = {
        "Cubemaps", "CVB-Cubemaps", "Models", "CVB-Models", "Icons", "CVB-Icons", "Shaders", "CVB-Shaders",
        "Fonts",    "CVB-Fonts",    "GUIs",   "CVB-GUIs",   "font",  "gui",       "shader",  "model",
        "cubemap",  "icon",         "material", "image",    "md2",   "md3",       "ifs",     "3ds",
        "sky",      "music",        "sound",  "scene",      ""};
    return names;
}

// Where the application keeps its data, relative to the application data directory.
constexpr const char* kDataForms[] = {"data",           "data.zip",           "data.dkb",
                                      "data.dkb/Data",  "Resources/data",     "Resources/data.zip",
                                      "Resources/data.dkb", "Resources/data.dkb/Data"};

void buildDirectoryArray(const std::string& appDataDir, const std::optional<std::string>& corvData,
                         bool caseSensitive) {
    const double start = System::time();

    Array<std::string> baseDirs;
    baseDirs.append(FileSystem::currentDirectory());
    if (!appDataDir.empty()) {
        baseDirs.append(appDataDir);
        for (const char* form : kDataForms) {
            baseDirs.append(pathConcat(appDataDir, form));
        }
    } else {
        for (const char* form : kDataForms) {
            baseDirs.append(form);
        }
    }
    if (corvData && *corvData != appDataDir) {
        baseDirs.append(*corvData);
    }

    for (const std::string& dir : baseDirs) {
        // The list outlives the listing cache, so a base directory is checked on the disk.
        if (!dir.empty() && !FileSystem::exists(dir, false, false)) {
            continue;
        }
        directoryArray.append(dir);
        for (const std::string* sub = subFolders(); !sub->empty(); ++sub) {
            const std::string path = pathConcat(dir, *sub);
            if (FileSystem::exists(path, true, caseSensitive)) {
                directoryArray.append(path);
            }
        }
    }

    logLazyPrintf("Initializing System::findDataFile took %fs\n", System::time() - start);
}

std::string notFoundReport(const std::string& expanded, const std::string& appDataDir,
                           const std::optional<std::string>& corvData, bool caseSensitive) {
    std::string report = "Could not find '" + expanded + "'.\n\n";
    report += "  cwd                    = '" + FileSystem::currentDirectory() + "'\n";
    if (corvData) {
        report += "  CORVDATA               = '" + *corvData + "'";
        if (!FileSystem::exists(*corvData, true, caseSensitive)) {
            report += " (illegal path!)";
        }
        report += "\n";
    } else {
        report += "  CORVDATA               = (environment variable is not defined)\n";
    }
    report += "  CApp::Settings.dataDir = '" + appDataDir + "'";
    if (!FileSystem::exists(appDataDir, true, caseSensitive)) {
        report += " (illegal path!)";
    }
    report += "\n";
    report += "\nFilenames tested:\n";
    for (const std::string& dir : directoryArray) {
        report += "'" + pathConcat(dir, expanded) + "'\n";
    }
    return report;
}

}  // namespace

std::string System::findDataFile(const std::string& full, bool errorIfNotFound, bool caseSensitive) {
    System& system = instance();
    std::lock_guard<GMutex> lock(FileSystem::mutex);

    const std::string expanded = FilePath::expandEnvironmentVariables(full);
    if (FileSystem::exists(expanded, true, caseSensitive)) {
        return expanded;
    }

    if (const std::string* found = lastFound.getPointer(expanded)) {
        if (FileSystem::exists(*found, true, caseSensitive)) {
            return *found;
        }
        lastFound.remove(expanded);
    }

    const std::string appDataDir = system.m_appDataDir;
    std::optional<std::string> corvData;
    if (const char* value = getEnv("CORVDATA")) {
        corvData = value;
    }

    if (directoryArray.size() == 0) {
        buildDirectoryArray(appDataDir, corvData, caseSensitive);
    }

    for (const std::string& dir : directoryArray) {
        std::string path = pathConcat(dir, expanded);
        if (FileSystem::exists(path, true, caseSensitive)) {
            lastFound.set(expanded, path);
            return path;
        }
    }

    if (!errorIfNotFound) {
        return "";
    }
    const std::string report = notFoundReport(expanded, appDataDir, corvData, caseSensitive);
    logPrintf("%s\n", report.c_str());
    throw FileNotFound(expanded, report);
}

void System::setAppDataDir(const std::string& directory) {
    System& system = instance();
    std::lock_guard<GMutex> lock(FileSystem::mutex);
    system.m_appDataDir = directory;
    lastFound.clear();
    directoryArray.clear();
}

void System::appDataDirectory(const std::string& directory) {
    System& system = instance();
    std::lock_guard<GMutex> lock(FileSystem::mutex);
    findDataFile("dummy", false, true);
    // A file named "dummy" in the working directory answers before the list is built; an
    // appended directory must not then stand in for the whole list.
    if (directoryArray.size() == 0) {
        std::optional<std::string> corvData;
        if (const char* value = getEnv("CORVDATA")) {
            corvData = value;
        }
        buildDirectoryArray(system.m_appDataDir, corvData, true);
    }
    directoryArray.append(directory);
}

void System::cleanup() {
    std::lock_guard<GMutex> lock(FileSystem::mutex);
    lastFound.clear();
    directoryArray.clear();
    ArchiveCache::closeAll();
}

}  // namespace CVB
