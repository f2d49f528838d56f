// The sandbox's system-call filter, as libseccomp rules. The build compiles them into a filter
// program (tools/MakeSystemCallFilter.cpp) that the main loop installs without libseccomp.
#pragma once

#include <seccomp.h>

#include <cstdint>

// Defined in the sanitizer builds, whose runtimes need more of the system than the program.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVEL_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVEL_SANITIZER_RUNTIME 1
#endif
#endif

namespace corvel::quicklook {

// Stand-ins in the rules for what only the running process knows: the output's descriptor
// and its own process id. The installer replaces every comparison with them.
constexpr std::uint32_t kOutputFdPlaceholder = 0x7A5B0C01;
constexpr std::uint32_t kProcessIdPlaceholder = 0x7A5B0C02;

// Adds the allow-list to a filter made with seccomp_init(SCMP_ACT_ERRNO(EPERM)); false when
// libseccomp refuses a rule.
bool buildSystemCallFilter(scmp_filter_ctx filter);

}  // namespace corvel::quicklook
