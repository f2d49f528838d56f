// An archive opened read-only through libzip, closed on every path out of the scope that
// opened it. Internal to the library.
#pragma once

#include <zip.h>

#include <string>

namespace CVB {

struct ZipArchive {
    zip_t* handle = nullptr;

    // Opens with the consistency check; a failed open leaves handle null and nothing to close.
    explicit ZipArchive(const std::string& path) {
        int error = 0;
        handle = zip_open(path.c_str(), ZIP_CHECKCONS, &error);
    }
    ~ZipArchive() {
        // Nothing was changed, so closing writes nothing; discard frees what a failed close kept.
        if (handle != nullptr && zip_close(handle) != 0) {
            zip_discard(handle);
        }
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
};

// A member opened for reading, closed when the scope ends.
struct ZipMember {
    zip_file_t* handle = nullptr;

    ZipMember(zip_t* archive, const std::string& name, zip_flags_t flags) {
        if (archive != nullptr) {
            handle = zip_fopen(archive, name.c_str(), flags);
        }
    }
    ~ZipMember() {
        if (handle != nullptr) {
            zip_fclose(handle);
        }
    }
    ZipMember(const ZipMember&) = delete;
    ZipMember& operator=(const ZipMember&) = delete;

    // Reads exactly n bytes; false on an error or a short read.
    bool readExactly(void* destination, zip_uint64_t n) {
        auto* out = static_cast<unsigned char*>(destination);
        while (n > 0) {
            const zip_int64_t got = zip_fread(handle, out, n);
            if (got <= 0) {
                return false;
            }
            out += got;
            n -= static_cast<zip_uint64_t>(got);
        }
        return true;
    }
};

}  // namespace CVB
