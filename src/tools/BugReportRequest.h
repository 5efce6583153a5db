#pragma once

#include "app/base/BackgroundTasks.h"

#include <QObject>

#include <functional>
#include <string>

namespace tallyglass {

// One press of "Report a bug" while its questions to the keyring and the machine are out.
// It is a child of the app model, so it lives no longer than the model: when the model
// goes first, the answer is dropped and nothing opens. Deletes itself once the answer has
// been handled.
class BugReportRequest : public QObject {
public:
    struct Facts {
        std::string systemHeader;
        bool tokenReadable = false;
    };

    explicit BugReportRequest(QObject& owner);
    ~BugReportRequest() override;

    // Runs `ask` on a worker thread (it may block on D-Bus for as long as the daemon
    // takes), then `answer` with its result on this object's thread.
    void start(std::function<Facts()> ask, std::function<void(const Facts&)> answer);

private:
    // Last, so it is destroyed first. No grace: a Secret Service that never answers must
    // not hold up the program's exit.
    BackgroundTasks tasks_{this, std::chrono::milliseconds(0)};
};

}  // namespace tallyglass
