#include "Confinement.h"
#include "FileDescriptor.h"
#include "PrincipalClassRegistry.h"

#include <CorvelGraphics/FontFolders.h>
#include <ipps.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cmath>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using corvel::quicklook::FileDescriptor;

// A provider that answers from another thread gets this long; the thumbnail service
// that runs us gives up on its own clock anyway, and a hang would hold its slot.
constexpr std::chrono::seconds kReplyTimeout{60};

// The most memory one block of decoded pixels (or anything else the extension allocates in
// one piece) may take unless --pixel-budget says otherwise. A document's few kilobytes can
// declare a picture of gigabytes, and file managers run several thumbnailers at once.
constexpr std::uint64_t kDefaultPixelBudget = std::uint64_t{1} << 30;

// Plain decimal only: strtod alone would also take hex, exponents, "inf" and leading
// blanks, none of which a thumbnail service ever sends on purpose.
std::optional<double> parsePositive(std::string_view text) {
    bool digits = false;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// Bytes, optionally in K, M or G (binary multiples); at least 1M, as blocks up to that size
// come from the engine's small-block allocator, which the budget does not reach.
std::optional<std::uint64_t> parseBytes(std::string_view text) {
    std::uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K': unit = std::uint64_t{1} << 10; break;
        case 'M': unit = std::uint64_t{1} << 20; break;
        case 'G': unit = std::uint64_t{1} << 30; break;
        default: break;
        }
        if (unit != 1) {
            text.remove_suffix(1);
        }
    }
    if (text.empty() || text.size() > 12) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > (std::uint64_t{1} << 50) / unit || value * unit < (std::uint64_t{1} << 20)) {
        return std::nullopt;
    }
    return value * unit;
}

std::optional<CGSize> parseSize(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        const auto side = parsePositive(text);
        return side ? std::optional<CGSize>(CGSizeMake(*side, *side)) : std::nullopt;
    }
    const auto width = parsePositive(text.substr(0, x));
    const auto height = parsePositive(text.substr(x + 1));
    return width && height ? std::optional<CGSize>(CGSizeMake(*width, *height)) : std::nullopt;
}

struct Arguments {
    bool verbose = false;
    CGSize size{0, 0};
    CGFloat scale = 1;
    std::uint64_t pixelBudget = kDefaultPixelBudget;
    std::string input;
    std::string output;
};

enum class Request { Thumbnail, Help, Version, Wrong };

// Options come before the two paths; "--" ends them early for a path that starts with '-'.
// --help and --version answer at once, whatever follows them.
Request parseArguments(int argc, char* argv[], Arguments& arguments, std::string& problem) {
    bool haveSize = false;
    bool optionsEnded = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg == "--help") {
            return Request::Help;
        }
        if (!optionsEnded && arg == "--version") {
            return Request::Version;
        }
        if (!optionsEnded && arg == "--verbose") {
            arguments.verbose = true;
            continue;
        }
        if (!optionsEnded && (arg == "-s" || arg == "-x" || arg == "--pixel-budget")) {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                problem = "option " + std::string(arg) + " needs a value";
                return Request::Wrong;
            }
            const std::string_view value = argv[++i];
            if (arg == "-s") {
                const auto size = parseSize(value);
                if (!size) {
                    problem = "bad size '" + std::string(value) + "' (want N or WxH, positive)";
                    return Request::Wrong;
                }
                arguments.size = *size;
                haveSize = true;
            } else if (arg == "--pixel-budget") {
                const auto budget = parseBytes(value);
                if (!budget) {
                    problem = "bad pixel budget '" + std::string(value) + "' (want bytes, or N with K, M or G; at least 1M)";
                    return Request::Wrong;
                }
                arguments.pixelBudget = *budget;
            } else {
                const auto scale = parsePositive(value);
                if (!scale) {
                    problem = "bad scale '" + std::string(value) + "' (want a positive number)";
                    return Request::Wrong;
                }
                arguments.scale = *scale;
            }
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            problem = "unknown option '" + std::string(arg) + "'";
            return Request::Wrong;
        }
        optionsEnded = true;
        paths.emplace_back(arg);
    }
    if (!haveSize) {
        problem = "missing -s SIZE";
        return Request::Wrong;
    }
    if (paths.size() != 2) {
        problem = paths.size() < 2 ? "missing INPUT or OUTPUT" : "unexpected argument '" + paths[2] + "'";
        return Request::Wrong;
    }
    arguments.input = paths[0];
    arguments.output = paths[1];
    return Request::Thumbnail;
}

// What the completion handler was given. Shared with the handler, which a provider may
// keep and call from another thread even after the main loop stopped waiting.
struct Outcome {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::shared_ptr<QLThumbnailReply> reply;
    std::optional<std::string> error;
};

std::size_t pixelsFor(CGFloat points, CGFloat scale) {
    const double pixels = std::round(points * scale);
    if (!(pixels >= 1)) {
        return 1;
    }
    // Past this the bitmap cannot be made anyway; the cap only keeps the cast defined.
    return pixels > 1e9 ? static_cast<std::size_t>(1e9) : static_cast<std::size_t>(pixels);
}

// The extension is handed only regular files: opening a FIFO would wait for a writer that
// may never come, and a device may never end. Anything else goes out as a request that names
// no file, which the extension answers as a file it cannot open. A path that cannot be opened
// here goes out as it is: the extension finds the same. A regular file stays open in
// document: the sandbox lets that file, and no other, be opened again.
std::string documentPath(const std::string& path, FileDescriptor& document) {
    document.reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (document.get() < 0) {
        return path;
    }
    struct stat status{};
    if (fstat(document.get(), &status) == 0 && S_ISREG(status.st_mode)) {
        return path;
    }
    document.reset();
    return std::string();
}

// The output is opened before the extension runs: a sandboxed process cannot create files.
// An existing file keeps what it holds until the PNG replaces it.
class OutputFile {
public:
    bool open(const std::string& path) {
        m_path = path;
        m_fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
        m_created = m_fd.get() >= 0;
        if (!m_created && errno == EEXIST) {
            m_fd.reset(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        }
        return m_fd.get() >= 0;
    }
    int fd() const { return m_fd.get(); }
    void keep() { m_created = false; }
    // A file this run created goes again, or is left empty where the sandbox refuses that.
    ~OutputFile() {
        if (m_created) {
            if (ftruncate(m_fd.get(), 0) != 0 || unlink(m_path.c_str()) != 0) {
                // Nothing more can be done about it; the status tells the caller.
            }
        }
    }

private:
    std::string m_path;
    FileDescriptor m_fd;
    bool m_created = false;
};

// The Seccomp line of the process's status (0 none, 2 a filter), read through a file opened
// before the sandbox closed /proc.
std::string seccompStatus(int statusFd) {
    char text[4096];
    const ssize_t n = statusFd >= 0 ? pread(statusFd, text, sizeof text - 1, 0) : -1;
    if (n <= 0) {
        return "Seccomp: unknown";
    }
    const std::string_view status(text, static_cast<std::size_t>(n));
    const std::size_t at = status.find("Seccomp:");
    if (at == std::string_view::npos) {
        return "Seccomp: unknown";
    }
    const std::size_t end = status.find('\n', at);
    return std::string(status.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
}

struct ContextRelease {
    void operator()(CGContext* context) const { CGContextRelease(context); }
};

}  // namespace

extern "C" int NSExtensionMain(int argc, char* argv[]) {
    const std::string program = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "thumbnailer";
    const auto fail = [&program](int status, const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
        return status;
    };

    const std::string usage = program + " [--verbose] -s SIZE [-x SCALE] [--pixel-budget BYTES] INPUT OUTPUT.png";

    Arguments arguments;
    std::string problem;
    switch (parseArguments(argc, argv, arguments, problem)) {
    case Request::Wrong:
        return fail(2, problem + "; usage: " + usage);
    case Request::Help:
        std::printf("usage: %s\n"
                    "       %s --help | --version\n"
                    "Writes the thumbnail of INPUT as the PNG file OUTPUT.png.\n"
                    "  -s SIZE                at most SIZE points: N for N x N, or WxH\n"
                    "  -x SCALE               pixels per point (1 when not given)\n"
                    "  --pixel-budget BYTES   the largest block the extension may allocate: bytes,\n"
                    "                         or N with K, M or G; at least 1M, 1G when not given\n"
                    "  --verbose              report on standard error how the process is confined\n"
                    "  --help                 print this and stop\n"
                    "  --version              print the version and stop\n",
                    usage.c_str(), program.c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Request::Version:
        std::printf("%s %s\n", program.c_str(), NSExtensionBundleVersion != nullptr ? NSExtensionBundleVersion : "");
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Request::Thumbnail:
        break;
    }

    const QLThumbnailProviderFactory factory = corvel::quicklook::principalClassFactory(NSExtensionPrincipalClass);
    if (factory == nullptr) {
        return fail(1, std::string("no provider class registered as '") +
                           (NSExtensionPrincipalClass != nullptr ? NSExtensionPrincipalClass : "") + "'");
    }

    ipps::setLargestBlock(static_cast<std::size_t>(arguments.pixelBudget));
    FileDescriptor document;
    const QLFileThumbnailRequest request{NSURL{documentPath(arguments.input, document)}, arguments.size,
                                         arguments.scale};
    OutputFile output;
    if (!output.open(arguments.output)) {
        return fail(1, "cannot write " + arguments.output);
    }

    if (NSExtensionAppSandbox) {
        const FileDescriptor status(arguments.verbose ? open("/proc/self/status", O_RDONLY | O_CLOEXEC) : -1);
        std::vector<int> readable;
        if (document.get() >= 0) {
            readable.push_back(document.get());
        }
        const corvel::quicklook::ConfinementOutcome confined =
            corvel::quicklook::confineProcess(readable, corvel::graphics::fontFolders(), output.fd());
        if (!confined.filtered) {
            return fail(1, "cannot confine the process: " + confined.problem);
        }
        if (arguments.verbose) {
            if (confined.landlockAbi > 0) {
                std::fprintf(stderr, "%s: confined by file rules (Landlock ABI %d) and a system-call filter\n",
                             program.c_str(), confined.landlockAbi);
            } else {
                std::fprintf(stderr, "%s: the kernel has no Landlock file rules: confined by the system-call filter alone\n",
                             program.c_str());
            }
            std::fprintf(stderr, "%s: %s\n", program.c_str(), seccompStatus(status.get()).c_str());
        }
    } else if (arguments.verbose) {
        std::fprintf(stderr, "%s: not confined (the extension is not sandboxed)\n", program.c_str());
    }
    document.reset();
    auto outcome = std::make_shared<Outcome>();
    const QLThumbnailCompletionHandler handler = [outcome](const std::shared_ptr<QLThumbnailReply>& reply,
                                                           const NSError* error) {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        if (outcome->done) {
            return;
        }
        outcome->done = true;
        outcome->reply = reply;
        if (error != nullptr) {
            outcome->error = error->localizedDescription;
        }
        outcome->answered.notify_all();
    };

    std::unique_ptr<QLThumbnailProvider> provider;
    try {
        provider = factory();
        if (provider == nullptr) {
            return fail(1, "the provider class could not be made");
        }
        provider->provideThumbnailForFileRequest(request, handler);
    } catch (const std::exception& e) {
        return fail(1, arguments.input + ": " + e.what());
    }

    std::shared_ptr<QLThumbnailReply> reply;
    {
        std::unique_lock<std::mutex> lock(outcome->mutex);
        if (!outcome->answered.wait_for(lock, kReplyTimeout, [&outcome] { return outcome->done; })) {
            return fail(1, arguments.input + ": the provider never answered");
        }
        if (outcome->error) {
            return fail(1, arguments.input + ": " + *outcome->error);
        }
        reply = outcome->reply;
    }
    if (reply == nullptr) {
        return fail(1, arguments.input + ": no thumbnail");
    }

    const CGSize contextSize = reply->contextSize();
    const std::size_t width = pixelsFor(contextSize.width, arguments.scale);
    const std::size_t height = pixelsFor(contextSize.height, arguments.scale);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    const std::unique_ptr<CGContext, ContextRelease> context(CGBitmapContextCreate(
        nullptr, width, height, 8, 0, space, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little));
    CGColorSpaceRelease(space);
    if (!context) {
        return fail(1, "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " bitmap");
    }

    // The bitmap has whole pixels; the context size times the scale may not. The drawing is
    // mapped onto the whole bitmap so that it fills it, with no part-covered edge.
    CGContextScaleCTM(context.get(), static_cast<double>(width) / (contextSize.width * arguments.scale),
                      static_cast<double>(height) / (contextSize.height * arguments.scale));

    bool drew = false;
    try {
        drew = reply->drawInContext(context.get());
    } catch (const std::exception& e) {
        return fail(1, arguments.input + ": " + e.what());
    }
    if (!drew) {
        return fail(1, arguments.input + ": the thumbnail drew nothing");
    }
    if (!CGBitmapContextWritePNGToFileDescriptor(context.get(), output.fd())) {
        return fail(1, "cannot write " + arguments.output);
    }
    output.keep();
    return 0;
}
