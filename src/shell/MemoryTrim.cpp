#include "shell/MemoryTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tallyglass {
namespace {

constexpr int quietMilliseconds = 3000;

}  // namespace

MemoryTrim::MemoryTrim(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(quietMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [] {
#if defined(__GLIBC__)
        ::malloc_trim(0);
#endif
    });
}

void MemoryTrim::soon() { timer_.start(); }

void MemoryTrim::limitArenas() {
#if defined(__GLIBC__)
    // The user's own MALLOC_ARENA_MAX (a tunable glibc reads at start) wins.
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX") || qEnvironmentVariableIsSet("GLIBC_TUNABLES")) return;
    ::mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace tallyglass
