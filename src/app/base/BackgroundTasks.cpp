#include "app/base/BackgroundTasks.h"

#include "app/base/MainThreadRelay.h"

namespace tallyglass {

BackgroundTasks::BackgroundTasks(QObject* receiver, std::chrono::milliseconds shutdownGrace)
    : relay_(std::make_shared<MainThreadRelay>(receiver)), threads_(shutdownGrace) {}

BackgroundTasks::~BackgroundTasks() {
    // First: nothing is delivered from here on. threads_, destroyed next, stops the work.
    relay_->close();
}

BackgroundTasks::ID BackgroundTasks::start(Work work) {
    return threads_.start([this, relay = relay_, work = std::move(work)](ID id, std::stop_token stop) {
        std::function<void()> deliver = work(id, stop);
        // `this` is used only inside the relayed call, which runs only while the receiver,
        // and so this member of it, exists.
        relay->post([this, id, deliver = std::move(deliver)] {
            threads_.reap(id);
            if (deliver) deliver();
        });
    });
}

void BackgroundTasks::post(std::function<void()> call) const { relay_->post(std::move(call)); }

BackgroundTasks::Post BackgroundTasks::poster() const {
    return [relay = relay_](std::function<void()> call) { relay->post(std::move(call)); };
}

}  // namespace tallyglass
