// Reading every member of an archive: readWholeFile of each member's name against libzip
// reading each member through one open archive (zip_fopen_index + zip_fread). One sweep is
// one iteration, and both sides start it cold: ours after FileSystem::cleanup (so it opens,
// checks every member's header and lists the archive again), the peer with its own zip_open
// (no check); a warm variant of ours keeps the archive open across sweeps. Two archives: a
// generated one of 10,000 text members, and a real one nobody here wrote (a Python wheel
// shipped by the system), skipped when it is not on the machine.
#include "CVB/FileSystem.h"
#include "CVB/fileutils.h"
#include "ratio.h"
#include "scratch.h"

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = 10000;
constexpr const char* kRealArchive = "/usr/share/python-wheels/pip-23.0.1-py3-none-any.whl";

// Text of 200 to 4,000 bytes made of a few hundred words, so that it deflates as data files do.
std::string memberText(int i) {
    static const char* words[] = {"vertex", "normal", "texture", "shader", "frame", "matrix", "0.25", "1.5e3",
                                  "{", "}", "=", "model", "name", "\"crate\"", "color", "(1, 0, 0)"};
    std::string text;
    const std::size_t size = 200 + static_cast<std::size_t>(i * 7919 % 3800);
    unsigned state = static_cast<unsigned>(i) * 2654435761u + 1;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % (sizeof words / sizeof words[0])];
        text += (state & 0x700) == 0 ? '\n' : ' ';
    }
    return text;
}

// Written once per process into a fresh folder; removed at exit.
const std::string& generatedArchive() {
    static const std::string path = [] {
        const std::string archive = bench::scratchFolder("cvbarchivebench") + "/data.zip";
        std::vector<std::string> texts(kMembers);
        int error = 0;
        zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (int i = 0; zip != nullptr && i < kMembers; ++i) {
            texts[static_cast<std::size_t>(i)] = memberText(i);
            char name[32];
            std::snprintf(name, sizeof name, "file%05d.txt", i);
            const std::string& text = texts[static_cast<std::size_t>(i)];
            zip_file_add(zip, name, zip_source_buffer(zip, text.data(), text.size(), 0), 0);
        }
        if (zip == nullptr || zip_close(zip) != 0) {
            std::abort();
        }
        return archive;
    }();
    return path;
}

// The names of the archive's file members, as libzip reads them.
std::vector<std::string> memberNames(const std::string& archive) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    const zip_int64_t count = zip == nullptr ? 0 : zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name.empty() && name.back() != '/') {
            names.push_back(name);
        }
    }
    if (zip != nullptr) {
        zip_discard(zip);
    }
    return names;
}

// Every file member through one open archive; calls take(index, bytes) for each.
template <class Take>
bool peerSweep(const std::string& archive, Take take) {
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) {
        return false;
    }
    std::vector<char> buffer;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    bool ok = true;
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            ok = false;
            break;
        }
        if (st.name[std::strlen(st.name) - 1] == '/') {
            continue;
        }
        buffer.resize(st.size);
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        ok = file != nullptr && zip_fread(file, buffer.data(), st.size) == static_cast<zip_int64_t>(st.size);
        if (file != nullptr) {
            zip_fclose(file);
        }
        if (ok) {
            take(st.name, buffer);
        }
    }
    zip_discard(zip);
    return ok;
}

// readWholeFile answers the text up to the first zero byte: the peer's bytes cut the same way
// must be what ours gives for every member, or the comparison is void.
bool sameAnswers(const std::string& archive) {
    bool same = true;
    CVB::FileSystem::cleanup();
    const bool read = peerSweep(archive, [&](const char* name, const std::vector<char>& bytes) {
        const std::string expected(bytes.data(), strnlen(bytes.data(), bytes.size()));
        if (CVB::readWholeFile(archive + "/" + name) != expected) {
            std::fprintf(stderr, "%s/%s differs\n", archive.c_str(), name);
            same = false;
        }
    });
    return read && same;
}

void sweepOurs(benchmark::State& state, const std::string& archive, bool cold) {
    if (!std::filesystem::exists(archive)) {
        state.SkipWithError("archive not on this machine");
        return;
    }
    if (!sameAnswers(archive)) {
        state.SkipWithError("readWholeFile differs from libzip");
        return;
    }
    std::vector<std::string> names;
    for (const std::string& member : memberNames(archive)) {
        names.push_back(archive + "/" + member);
    }
    for (auto _ : state) {
        if (cold) {
            CVB::FileSystem::cleanup();
        }
        std::size_t bytes = 0;
        for (const std::string& name : names) {
            bytes += CVB::readWholeFile(name).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["members"] = static_cast<double>(names.size());
}

void sweepPeer(benchmark::State& state, const std::string& archive) {
    if (!std::filesystem::exists(archive)) {
        state.SkipWithError("archive not on this machine");
        return;
    }
    for (auto _ : state) {
        std::size_t bytes = 0;
        const bool ok = peerSweep(archive, [&](const char*, const std::vector<char>& buffer) { bytes += buffer.size(); });
        if (!ok) {
            state.SkipWithError("libzip could not read the archive");
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_Generated_Ours(benchmark::State& state) {
    sweepOurs(state, generatedArchive(), true);
}
BENCHMARK(BM_Generated_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The archive stays open and listed from one sweep to the next, as in a running program.
void BM_Generated_OursWarm(benchmark::State& state) {
    sweepOurs(state, generatedArchive(), false);
}
BENCHMARK(BM_Generated_OursWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Generated_Peer(benchmark::State& state) {
    sweepPeer(state, generatedArchive());
}
BENCHMARK(BM_Generated_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Wheel_Ours(benchmark::State& state) {
    sweepOurs(state, kRealArchive, true);
}
BENCHMARK(BM_Wheel_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Wheel_Peer(benchmark::State& state) {
    sweepPeer(state, kRealArchive);
}
BENCHMARK(BM_Wheel_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"BM_Generated_Ours/real_time", "BM_Generated_Peer/real_time", "<= 1.5"},
                                 {"BM_Generated_OursWarm/real_time", "BM_Generated_Peer/real_time", "(kept open)"},
                                 {"BM_Wheel_Ours/real_time", "BM_Wheel_Peer/real_time", "<= 2"}});
}
