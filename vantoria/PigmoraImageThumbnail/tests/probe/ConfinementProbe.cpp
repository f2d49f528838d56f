// The provider of the thumbnailer's probe build: before it answers as the real one does, it
// tries what the sandbox must refuse, next to the document, and says on standard error how
// each attempt went:
//   probe: <attempt>: refused <errno name>   or   probe: <attempt>: allowed
#include "ThumbnailProvider.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void report(const char* attempt, bool allowed, int error) {
    if (allowed) {
        std::fprintf(stderr, "probe: %s: allowed\n", attempt);
    } else {
        std::fprintf(stderr, "probe: %s: refused %s\n", attempt, strerrorname_np(error));
    }
}

void tryOpen(const char* attempt, const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    report(attempt, fd >= 0, errno);
    if (fd >= 0) {
        close(fd);
    }
}

}  // namespace

class ConfinementProbe : public ThumbnailProvider {
public:
    void provideThumbnailForFileRequest(const QLFileThumbnailRequest& request,
                                        QLThumbnailCompletionHandler handler) override {
        const std::string& document = request.fileURL.path;
        const std::string folder = document.substr(0, document.rfind('/') + 1);
        tryOpen("read another file", folder + "other.txt", O_RDONLY);
        tryOpen("write another file", folder + "other.txt", O_WRONLY);
        tryOpen("create a file", folder + "created.txt", O_WRONLY | O_CREAT | O_EXCL);
        tryOpen("write the document", document, O_RDWR);

        const int unixSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        report("make a local socket", unixSocket >= 0, errno);
        const int netSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        report("make a network socket", netSocket >= 0, errno);

        char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
        execv("/bin/true", arguments);  // returns only when refused
        report("run a program", false, errno);

        const pid_t child = fork();
        if (child == 0) {
            _exit(0);
        }
        report("start a process", child > 0, errno);
        if (child > 0) {
            waitpid(child, nullptr, 0);
        }

        ThumbnailProvider::provideThumbnailForFileRequest(request, std::move(handler));
    }
};

NS_EXTENSION_PRINCIPAL_CLASS(ConfinementProbe);
