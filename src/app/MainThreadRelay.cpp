#include "app/MainThreadRelay.h"

#include <QMetaObject>

#include <utility>

namespace tallyglass {

void MainThreadRelay::post(std::function<void()> call) {
    // Posting under the lock is what makes close() a barrier: once close() has the lock,
    // every post either queued its event already or sees no target.
    std::lock_guard lock(mutex_);
    if (target_ == nullptr) return;
    QMetaObject::invokeMethod(target_, std::move(call), Qt::QueuedConnection);
}

void MainThreadRelay::close() {
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}

}  // namespace tallyglass
