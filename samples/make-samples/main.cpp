// make-samples DIR             writes the sample documents into DIR (and DIR/broken)
// make-samples --big FILE W H  writes one document with a W x H preview (for benchmarks)
#include "VtzWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>

namespace {

// Creating the inner folder also creates dir itself; writeFile makes no folders, so this has to
// come first.
void writeSamples(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "broken");
    const auto write = [&](const std::filesystem::path& name, const vtz::Bytes& bytes) {
        vtz::writeFile((dir / name).string(), bytes);
        std::cout << (dir / name).string() << "\n";
    };

    const vtz::Bytes landscape = vtz::encodeJpeg(vtz::testPicture(200, 100), 200, 100);
    const vtz::Bytes portrait = vtz::encodeJpeg(vtz::testPicture(100, 200), 100, 200);
    const vtz::Bytes square = vtz::encodeJpeg(vtz::testPicture(160, 160), 160, 160);

    // The three good files cover each header layout; the longer magic of version 2 also shifts
    // every field behind it.
    vtz::Header v1;
    v1.version = 1;
    write("landscape-v1.vtz", vtz::document(v1, landscape));
    vtz::Header v2;
    v2.version = 2;
    v2.magic = "VTN-document";
    write("portrait-v2.vtz", vtz::document(v2, portrait));
    vtz::Header v3;
    write("square-v3.vtz", vtz::document(v3, square));

    // One byte less than the header block, so a reader that asks for all 1024 bytes fails.
    vtz::Bytes shortFile = vtz::document(v3, landscape);
    shortFile.resize(1023);
    write("broken/short-header.vtz", shortFile);

    // Only the case of the magic differs; the rest is a good version 3 document.
    vtz::Header lower;
    lower.magic = "vtn";
    write("broken/bad-magic.vtz", vtz::document(lower, landscape));

    // The JPEG is still there, but the stored length says 0.
    vtz::Header empty;
    empty.previewLength = 0;
    write("broken/no-preview.vtz", vtz::document(empty, landscape));

    // The header promises 1000 bytes more than follow it, as no body is written either.
    vtz::Header longer;
    longer.previewLength = static_cast<std::uint32_t>(landscape.size() + 1000);
    write("broken/truncated-preview.vtz", vtz::document(longer, landscape, 0));

    const vtz::Bytes notJpeg(400, 0x5A);
    write("broken/not-jpeg.vtz", vtz::document(v3, notJpeg));

    // The stored length matches the shortened data, so reading succeeds and the damage is left for
    // the decoder to meet.
    vtz::Bytes cut(landscape.begin(), landscape.begin() + static_cast<long>(landscape.size() / 2));
    write("broken/cut-jpeg.vtz", vtz::document(v3, cut));
}

}  // namespace

int main(int argc, char* argv[]) {
    try {
        if (argc == 5 && std::strcmp(argv[1], "--big") == 0) {
            const int width = std::atoi(argv[3]);
            const int height = std::atoi(argv[4]);
            // atoi gives 0 for text that is not a number, so this also catches non-numeric sizes.
            if (width <= 0 || height <= 0) {
                std::cerr << "make-samples: bad size\n";
                return 2;
            }
            // Grain like a photograph's, so that decoding costs what it does on real previews.
            vtz::Bytes picture = vtz::testPicture(width, height);
            // A fixed seed gives the same grain on every run.
            std::uint32_t seed = 12345;
            for (std::uint8_t& value : picture) {
                seed = seed * 1664525u + 1013904223u;
                // The top five bits, 0 to 31, become -16 to 15. The first step wraps to seed
                // 87628868, whose top bits are 0, so a white 255 becomes 239. The clamp keeps dark
                // and bright values from wrapping around.
                const int grain = static_cast<int>(seed >> 27) - 16;
                value = static_cast<std::uint8_t>(std::clamp(value + grain, 0, 255));
            }
            vtz::writeFile(argv[2], vtz::document(vtz::Header{}, vtz::encodeJpeg(picture, width, height, 90)));
            return 0;
        }
        if (argc == 2) {
            writeSamples(argv[1]);
            return 0;
        }
        std::cerr << "usage: make-samples DIR | make-samples --big FILE WIDTH HEIGHT\n";
        // Wrong usage ends with 2, a failure while working with 1.
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "make-samples: " << e.what() << "\n";
        return 1;
    }
}
