/// \file
/// Whole-file reads and writes, directory creation and listings that also look inside zip
/// archives, file tests and fresh numbered file names, all on top of FileSystem. The
/// tokenizer reads its input through readWholeFile.
/// \ingroup files
#pragma once

#include "CVB/Array.h"

#include <cstdint>
#include <string>

namespace CVB {

/// The text of a file, or of the archive member the name points into (member names compared
/// ignoring case), up to its first zero byte. A missing name throws std::string
/// "<name> not found"; a name that vanishes while being read throws FileNotFound; a file or
/// member that cannot be opened or read throws a std::string naming it.
std::string readWholeFile(const std::string& filename);
/// Writes every byte of contents, creating the directory chain first. A file that cannot be
/// created or written in full throws a std::string naming it.
void writeWholeFile(const std::string& filename, const std::string& contents, bool flush = true);
/// Size of the file or archive member in bytes; -1 when neither exists.
std::int64_t fileLength(const std::string& filename);
/// Creates each missing directory of the chain (relative names stay relative).
void createDirectory(const std::string& dir);
/// Appends the files matching pattern (disk folders with fnmatch, archives by folder); the
/// full names when includePath, else the bare names. A folder with no match appends the
/// pattern's directory part instead.
void getFiles(const std::string& pattern, Array<std::string>& names, bool includePath = false);
/// The same for folders.
void getDirs(const std::string& pattern, Array<std::string>& names, bool includePath = false);
/// Whether the file opens and starts with the zip local header signature 50 4B 03 04.
bool isZipfile(const std::string& filename);
/// Whether stat succeeds and the name is a directory.
bool isDirectory(const std::string& filename);
/// False when source cannot be inspected; else true when destination cannot be, or source
/// was modified in a later second.
bool fileIsNewer(const std::string& source, const std::string& destination);
/// prefix + today's date (year-month-day) + "_" + the lowest three-digit counter + suffix
/// that no existing file uses (extensions of existing files ignored).
std::string generateFilenameBase(const std::string& prefix = std::string(), const std::string& suffix = std::string());

}  // namespace CVB
