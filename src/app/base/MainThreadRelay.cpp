#include "app/base/MainThreadRelay.h"

#include <QMetaObject>

#include <utility>

namespace tallyglass {

namespace {

// Qt's event queue hands a call over under Qt's own lock, which ThreadSanitizer cannot see
// (Qt is not instrumented), so every result would look unsynchronised. Posters queue
// under this lock and each call takes it before touching anything it carries, so what the
// worker did before posting visibly happens before the call. It is found without reading
// the queued call itself, which is exactly the memory being handed over.
std::mutex handOff;

}  // namespace

void MainThreadRelay::post(std::function<void()> call) {
    // Posting under the lock is what makes close() a barrier: once close() has the lock,
    // every post either queued its event already or sees no target.
    std::lock_guard lock(mutex_);
    if (target_ == nullptr) return;
    std::lock_guard queuing(handOff);
    QMetaObject::invokeMethod(
        target_,
        [call = std::move(call)] {
            { std::lock_guard received(handOff); }
            call();
        },
        Qt::QueuedConnection);
}

void MainThreadRelay::close() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}

}  // namespace tallyglass
