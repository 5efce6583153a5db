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

}  // namespace tallyglass
