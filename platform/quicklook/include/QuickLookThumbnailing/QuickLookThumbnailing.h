// Thumbnail requests and replies, the provider base class that a thumbnail extension
// subclasses, and the extension's main loop.
#pragma once

#include <CoreGraphics/CoreGraphics.h>

#include <functional>
#include <memory>
#include <string>

struct NSURL {
    std::string path;  // UTF-8
};

struct NSError {
    std::string localizedDescription;
};

// What is asked for: the document, the largest size in points, and the pixels per point.
struct QLFileThumbnailRequest {
    NSURL fileURL;
    CGSize maximumSize{0, 0};
    CGFloat scale = 1;
};

// A reply draws into a context of (contextSize x scale) units: the drawing block applies
// the request's scale itself. The service maps those units onto a bitmap of that size rounded
// to whole pixels, so a drawing of the full size fills every pixel. It may run on any thread, after the
// request returned, and returns whether it drew.
class QLThumbnailReply {
public:
    using DrawingBlock = std::function<bool(CGContextRef)>;

    static std::shared_ptr<QLThumbnailReply> replyWithContextSize(CGSize contextSize, DrawingBlock drawingBlock);

    CGSize contextSize() const { return m_contextSize; }
    // Runs the drawing block; false when the block drew nothing (or there is none).
    bool drawInContext(CGContextRef context) const { return m_drawingBlock ? m_drawingBlock(context) : false; }

private:
    QLThumbnailReply(CGSize contextSize, DrawingBlock drawingBlock)
        : m_contextSize(contextSize), m_drawingBlock(std::move(drawingBlock)) {}

    CGSize m_contextSize;
    DrawingBlock m_drawingBlock;
};

using QLThumbnailCompletionHandler =
    std::function<void(const std::shared_ptr<QLThumbnailReply>& reply, const NSError* error)>;

// Base class of thumbnail extensions. The service may call the provider from several
// threads at once; each call must end by calling the handler exactly once.
class QLThumbnailProvider {
public:
    virtual ~QLThumbnailProvider() = default;
    // The base class answers every request with an error.
    virtual void provideThumbnailForFileRequest(const QLFileThumbnailRequest& request,
                                                QLThumbnailCompletionHandler handler);
};

// The extension names its provider class in its bundle metadata; the class registers a
// factory under that name so that the main loop can instantiate it.
using QLThumbnailProviderFactory = std::unique_ptr<QLThumbnailProvider> (*)();
bool NSExtensionRegisterPrincipalClass(const char* className, QLThumbnailProviderFactory factory);

#define NS_EXTENSION_PRINCIPAL_CLASS(ClassName)                                                   \
    static const bool ClassName##_registered_ = NSExtensionRegisterPrincipalClass(                 \
        #ClassName, []() -> std::unique_ptr<QLThumbnailProvider> { return std::make_unique<ClassName>(); })

// The principal class named in the extension's bundle metadata (the NSExtensionPrincipalClass
// key of its Info.plist); the build generates this definition from that file.
extern "C" const char* const NSExtensionPrincipalClass;
// The extension's version, as its bundle states it; the build generates this definition too.
extern "C" const char* const NSExtensionBundleVersion;
// Whether the extension runs in the app sandbox (the com.apple.security.app-sandbox key of its
// entitlements, from which the build generates this definition). On this system the sandbox
// is the one the main loop sets up, described below.
extern "C" const bool NSExtensionAppSandbox;

// The extension's main loop. On this system it is the thumbnail service's command:
//   PROGRAM [--verbose] -s SIZE [-x SCALE] [--pixel-budget BYTES] INPUT OUTPUT.png
//   PROGRAM --help | --version
// SIZE is N (at most N x N points) or WxH; SCALE defaults to 1. No block the extension
// allocates may be longer than the budget (BYTES, or N with K, M or G; at least 1M, 1G by
// default): a longer one cannot be had. Only a regular file is handed to the extension; any other goes
// out as a request naming no file. It sends one request to the
// principal class, draws the reply into a bitmap of (context size x scale) pixels, rounded, and
// writes it as an upright PNG. Returns 0 when the reply drew; otherwise prints one line on standard
// error and returns non-zero (2 for wrong arguments). --help prints the usage and --version
// the version on standard output, and both return 0.
//
// In the sandbox, the document is opened and OUTPUT created (or opened, keeping what it holds
// until the PNG replaces it) before the provider is made, and then the process confines itself
// before the provider sees the request: afterwards it can open nothing but, read-only, the
// document and the fonts text drawing needs, can write nothing but OUTPUT and standard error,
// and makes no sockets, processes or programs (any such call fails with an error). Where the
// kernel has no file rules, the system-call filter alone confines. --verbose reports on
// standard error how the process is confined, with the Seccomp line of its status. A failure
// after confining leaves an OUTPUT it created empty rather than removing it: the sandbox
// refuses removing files.
extern "C" int NSExtensionMain(int argc, char* argv[]);
