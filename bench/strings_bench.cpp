// stringSplit, trimWhitespace and FilePath::parse against straightforward std::string_view
// versions with the same results (checked once before anything is timed).
#include "CVB/FilePath.h"
#include "CVB/stringutils.h"
#include "ratio.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Holds a plain reference version of splitting, trimming and path parsing, and times the library's
// functions against it on fixed inputs. main first calls sameResults, which runs both sides over
// the very constants that are timed later; any difference ends the program before a benchmark
// starts. A change to an input or to a peer must therefore keep both sides in agreement. The
// inputs are built during static initialization, so their cost is in no measurement.
const std::string kShortLine = "name,kind,12,4.5,true,,/data/x.png,end";
// Every fifth field is followed by two commas and the line ends with one, so the split also meets
// empty pieces: 240 commas give 241 pieces. The multiplier makes the fields differ in length, from
// field0 to field1575881.
const std::string kLongLine = [] {
    std::string line;
    for (int i = 0; i < 200; ++i) {
        line += "field" + std::to_string(i * 7919) + (i % 5 == 0 ? ",," : ",");
    }
    return line;
}();
// Whitespace of several kinds at both ends; the spaces inside must survive. The 43 characters left
// exceed the in-place buffer of the usual std::string implementations, so the result needs an
// allocation.
const std::string kPadded = " \t  some words of a setting value, with a comma \r\n";
// One path for each root case of peerParse: a single separator, a drive with a separator, no root,
// and a double separator.
const std::vector<std::string> kPaths = {
    "/usr/local/share/corvel/data/textures/wood-oak.png",
    "C:\\Users\\someone\\Documents\\scene.vtz",
    "data/models/crate.obj",
    "//server/share/projects/2024/archive.tar.gz",
};

// n delimiters give n + 1 pieces, so empty pieces are kept and an empty text gives one empty
// piece.
std::vector<std::string> peerSplit(const std::string& text, char delimiter) {
    // Going through c_str() ends the view at the first NUL character, even if the string is
    // longer.
    const std::string_view view(text.c_str());
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = view.find(delimiter, start);
        if (end == std::string_view::npos) {
            // After a trailing delimiter start equals the size, which substr accepts, giving an
            // empty last piece.
            pieces.emplace_back(view.substr(start));
            return pieces;
        }
        pieces.emplace_back(view.substr(start, end - start));
        start = end + 1;
    }
}

std::string peerTrim(const std::string& text) {
    const std::string_view view(text);
    const std::size_t first = view.find_first_not_of(" \t\n\r");
    // Empty or all whitespace. Without this return, substr would get npos as its start and throw.
    if (first == std::string_view::npos) {
        return std::string();
    }
    const std::size_t last = view.find_last_not_of(" \t\n\r");
    return std::string(view.substr(first, last - first + 1));
}

// Cuts parts off the view f: root from the front, then extension and base from the back, and
// splits what is left into path. For data/models/crate.obj this gives an empty root, ext obj, base
// crate and path data, models. The outputs are cleared first, so f must not view one of them.
void peerParse(std::string_view f, std::string& root, std::vector<std::string>& path, std::string& base,
               std::string& ext) {
    constexpr std::string_view separators = "/\\";
    root.clear();
    path.clear();
    base.clear();
    ext.clear();
    if (f.empty()) {
        return;
    }
    std::size_t rootLength = 0;
    if (f.size() >= 2 && f[1] == ':') {
        rootLength = f.size() >= 3 && separators.find(f[2]) != std::string_view::npos ? 3 : 2;
    } else if (f.size() >= 2 && separators.find(f[0]) != std::string_view::npos &&
               separators.find(f[1]) != std::string_view::npos) {
        // Tested before the single separator, which would otherwise also match and leave the
        // second one in the path.
        rootLength = 2;
    } else if (separators.find(f[0]) != std::string_view::npos) {
        rootLength = 1;
    }
    root = f.substr(0, rootLength);
    f.remove_prefix(rootLength);

    const std::size_t separator = f.find_last_of(separators);
    const std::size_t dot = f.rfind('.');
    // A dot counts only after the last separator, so a.b/c has no extension. Of several dots the
    // last one decides: archive.tar.gz gives base archive.tar and ext gz.
    if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator)) {
        ext = f.substr(dot + 1);
        f = f.substr(0, dot);
    }
    if (separator == std::string_view::npos) {
        base = f;
        return;
    }
    // With a trailing separator, as in a/b/, base stays empty and the loop below still finds a and
    // b.
    if (separator + 1 < f.size()) {
        base = f.substr(separator + 1);
        f = f.substr(0, separator);
    }
    for (std::size_t position = 0; position < f.size();) {
        std::size_t next = f.find_first_of(separators, position + 1);
        if (next == std::string_view::npos) {
            next = f.size();
        }
        path.emplace_back(f.substr(position, next - position));
        // Steps over the separator. After the last piece next is f.size(), so position passes the
        // end and the loop stops.
        position = next + 1;
    }
}

bool sameResults() {
    for (const std::string* line : {&kShortLine, &kLongLine}) {
        const CVB::Array<std::string> ours = CVB::stringSplit(*line, ',');
        // Copied into a vector so that the pieces can be compared in number, order and content.
        if (std::vector<std::string>(ours.begin(), ours.end()) != peerSplit(*line, ',')) {
            return false;
        }
    }
    if (CVB::trimWhitespace(kPadded) != peerTrim(kPadded)) {
        return false;
    }
    for (const std::string& name : kPaths) {
        std::string root, base, ext, peerRoot, peerBase, peerExt;
        CVB::Array<std::string> path;
        std::vector<std::string> peerPath;
        CVB::FilePath::parse(name, root, path, base, ext);
        peerParse(name, peerRoot, peerPath, peerBase, peerExt);
        if (root != peerRoot || base != peerBase || ext != peerExt ||
            std::vector<std::string>(path.begin(), path.end()) != peerPath) {
            return false;
        }
    }
    return true;
}

void OursSplitShort(benchmark::State& state) {
    for (auto _ : state) {
        // The pieces are built and destroyed within the iteration, so both costs are measured.
        CVB::Array<std::string> pieces = CVB::stringSplit(kShortLine, ',');
        benchmark::DoNotOptimize(pieces.begin());
    }
}

void PeerSplitShort(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> pieces = peerSplit(kShortLine, ',');
        benchmark::DoNotOptimize(pieces.data());
    }
}

void OursSplitLong(benchmark::State& state) {
    for (auto _ : state) {
        CVB::Array<std::string> pieces = CVB::stringSplit(kLongLine, ',');
        benchmark::DoNotOptimize(pieces.begin());
    }
}

void PeerSplitLong(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> pieces = peerSplit(kLongLine, ',');
        benchmark::DoNotOptimize(pieces.data());
    }
}

void OursTrim(benchmark::State& state) {
    for (auto _ : state) {
        std::string trimmed = CVB::trimWhitespace(kPadded);
        benchmark::DoNotOptimize(trimmed.data());
    }
}

void PeerTrim(benchmark::State& state) {
    for (auto _ : state) {
        std::string trimmed = peerTrim(kPadded);
        benchmark::DoNotOptimize(trimmed.data());
    }
}

// Outputs live across iterations, as they do for a caller that parses name after name.
void OursParse(benchmark::State& state) {
    std::string root, base, ext;
    CVB::Array<std::string> path;
    for (auto _ : state) {
        for (const std::string& name : kPaths) {
            CVB::FilePath::parse(name, root, path, base, ext);
            benchmark::DoNotOptimize(path.begin());
        }
    }
}

// Clearing the strings keeps their capacity for the next name, but clearing path destroys its
// pieces, so those are built anew.
void PeerParse(benchmark::State& state) {
    std::string root, base, ext;
    std::vector<std::string> path;
    for (auto _ : state) {
        for (const std::string& name : kPaths) {
            peerParse(name, root, path, base, ext);
            benchmark::DoNotOptimize(path.data());
        }
    }
}

}  // namespace

BENCHMARK(OursSplitShort);
BENCHMARK(PeerSplitShort);
BENCHMARK(OursSplitLong);
BENCHMARK(PeerSplitLong);
BENCHMARK(OursTrim);
BENCHMARK(PeerTrim);
BENCHMARK(OursParse);
BENCHMARK(PeerParse);

int main(int argc, char** argv) {
    // Runs before the benchmark library reads the command line, so even a filtered run is checked.
    if (!sameResults()) {
        std::fprintf(stderr, "strings_bench: our results differ from the peers'\n");
        return EXIT_FAILURE;
    }
    return bench::runWithRatios(argc, argv,
                                {{"OursSplitShort", "PeerSplitShort", "<= 1.5"},
                                 {"OursSplitLong", "PeerSplitLong", "<= 1.5"},
                                 {"OursTrim", "PeerTrim", "<= 1.5"},
                                 {"OursParse", "PeerParse", "<= 1.5"}});
}
