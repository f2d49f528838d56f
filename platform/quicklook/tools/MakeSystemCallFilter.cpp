// Compiles the sandbox's system-call rules into the filter program that the thumbnail main
// loop installs, written as a C++ array initialiser:
//   make-system-call-filter OUTPUT.inc
#include "SystemCallFilter.h"

#include <linux/filter.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.inc\n", argv[0]);
        return 2;
    }
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    // A call made through another architecture's entry (the 32-bit one) fails like any other
    // call not on the list, rather than killing the process.
    if (filter == nullptr || seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM)) != 0 ||
        !corvel::quicklook::buildSystemCallFilter(filter)) {
        std::fprintf(stderr, "%s: libseccomp refused a rule\n", argv[0]);
        return 1;
    }
    const int memory = memfd_create("filter", MFD_CLOEXEC);
    if (memory < 0 || seccomp_export_bpf(filter, memory) != 0) {
        std::fprintf(stderr, "%s: cannot export the filter\n", argv[0]);
        return 1;
    }
    seccomp_release(filter);
    std::vector<sock_filter> program(static_cast<std::size_t>(lseek(memory, 0, SEEK_END)) / sizeof(sock_filter));
    const auto bytes = static_cast<ssize_t>(program.size() * sizeof(sock_filter));
    if (program.empty() || pread(memory, program.data(), static_cast<std::size_t>(bytes), 0) != bytes) {
        std::fprintf(stderr, "%s: cannot read the filter back\n", argv[0]);
        return 1;
    }
    close(memory);

    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[1], std::strerror(errno));
        return 1;
    }
    std::fprintf(out, "// Made by make-system-call-filter from SystemCallFilter.cpp; do not edit.\n"
                      "constexpr sock_filter kSystemCallFilter[] = {\n");
    for (const sock_filter& s : program) {
        std::fprintf(out, "    {0x%04x, %u, %u, 0x%08x},\n", s.code, s.jt, s.jf, s.k);
    }
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
