#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace tallyglass {

class MainThreadRelay;

// One press of "Report a bug" while its keyring question is out. It is a child of the
// app model, so it lives no longer than the model: when the model goes first, the answer
// is dropped and nothing opens. Deletes itself once the answer has been handled.
class BugReportRequest : public QObject {
public:
    explicit BugReportRequest(QObject& owner);
    ~BugReportRequest() override;

    // Runs `ask` on a worker thread of its own (it may block on D-Bus for as long as the
    // daemon takes), then `answer` with its result on this object's thread.
    void start(std::function<bool()> ask, std::function<void(bool)> answer);

private:
    void finish(bool result);

    std::shared_ptr<MainThreadRelay> relay_;
    std::function<void(bool)> answer_;
};

}  // namespace tallyglass
