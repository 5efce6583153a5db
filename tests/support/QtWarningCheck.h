#pragma once

// A Qt warning during a test fails that test: Qt reports misuse (a broken connection, a
// timer started from the wrong thread, painting outside paintEvent) only that way, and a
// warning that scrolls past in the log is never read. A test that provokes a warning on
// purpose says so with an ExpectedQtWarning.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace tallyglass::test {

namespace qtwarnings {

struct Expectation {
    QString text;
    int seen = 0;
};

inline std::mutex mutex;
inline QtMessageHandler previous = nullptr;
// Notices about the test platform itself, not our code (see installQtWarningCheck).
inline QStringList platformNotices;
inline std::vector<Expectation*> expected;

inline void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previous != nullptr) previous(type, context, message);
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    {
        std::lock_guard lock(mutex);
        const auto startsWith = [&](const QString& notice) { return message.startsWith(notice); };
        if (std::any_of(platformNotices.begin(), platformNotices.end(), startsWith)) return;
        for (Expectation* expectation : expected) {
            if (message.contains(expectation->text)) {
                ++expectation->seen;
                return;
            }
        }
    }
    // Outside a test (start-up, global tear-down) there is no test to blame.
    if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr) return;
    ADD_FAILURE() << "Qt complained: " << message.toStdString();
}

}  // namespace qtwarnings

// Once per test program, after its application object exists. `platformNotices`: message
// starts that are about the test platform and never fail a test.
inline void installQtWarningCheck(QStringList platformNotices = {}) {
    std::lock_guard lock(qtwarnings::mutex);
    qtwarnings::platformNotices = std::move(platformNotices);
    qtwarnings::previous = qInstallMessageHandler(qtwarnings::handle);
}

// For the life of this object, Qt warnings containing `text` are expected: they do not
// fail the test, and the test fails when none came.
class ExpectedQtWarning {
public:
    explicit ExpectedQtWarning(QString text) : expectation_{std::move(text)} {
        std::lock_guard lock(qtwarnings::mutex);
        qtwarnings::expected.push_back(&expectation_);
    }
    ~ExpectedQtWarning() {
        int seen = 0;
        {
            std::lock_guard lock(qtwarnings::mutex);
            std::erase(qtwarnings::expected, &expectation_);
            seen = expectation_.seen;
        }
        EXPECT_GT(seen, 0) << "expected a Qt warning containing: " << expectation_.text.toStdString();
    }
    ExpectedQtWarning(const ExpectedQtWarning&) = delete;
    ExpectedQtWarning& operator=(const ExpectedQtWarning&) = delete;

private:
    qtwarnings::Expectation expectation_;
};

}  // namespace tallyglass::test
