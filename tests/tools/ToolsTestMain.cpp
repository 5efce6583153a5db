// The tools suite runs on one QCoreApplication (the bug report's answer comes back as a
// queued call, and the renderer tests drive QProcess), created before GoogleTest starts.
// A Qt warning during a test fails it: Qt reports misuse only that way.

#include "support/TestDataHome.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

namespace {

QtMessageHandler defaultHandler = nullptr;

void failOnWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    defaultHandler(type, context, message);
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr) return;
    ADD_FAILURE() << "Qt complained: " << message.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // Never the user's own files.
    tallyglass::test::testDataHome();
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    defaultHandler = qInstallMessageHandler(failOnWarnings);
    return RUN_ALL_TESTS();
}
