#include "PrincipalClassRegistry.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, QLThumbnailProviderFactory> factories;
};

// Function-local: classes register from static initialisers of other translation units,
// which may run before this one's.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

std::shared_ptr<QLThumbnailReply> QLThumbnailReply::replyWithContextSize(CGSize contextSize, DrawingBlock drawingBlock) {
    return std::shared_ptr<QLThumbnailReply>(new QLThumbnailReply(contextSize, std::move(drawingBlock)));
}

void QLThumbnailProvider::provideThumbnailForFileRequest(const QLFileThumbnailRequest& request,
                                                         QLThumbnailCompletionHandler handler) {
    const NSError error{"No thumbnail provider for " + request.fileURL.path};
    handler(nullptr, &error);
}

// The first registration of a name wins; a second one is refused.
bool NSExtensionRegisterPrincipalClass(const char* className, QLThumbnailProviderFactory factory) {
    if (className == nullptr || factory == nullptr) {
        return false;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.factories.emplace(className, factory).second;
}

namespace corvel::quicklook {

QLThumbnailProviderFactory principalClassFactory(const char* className) {
    if (className == nullptr) {
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.factories.find(className);
    return found != r.factories.end() ? found->second : nullptr;
}

}  // namespace corvel::quicklook
