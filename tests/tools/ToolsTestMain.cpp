// The tools suite runs on one QCoreApplication (the bug report's answer comes back as a
// queued call, and the renderer tests drive QProcess), created before GoogleTest starts.
// A Qt warning during a test fails it: Qt reports misuse only that way.

#include "support/QtWarningCheck.h"
#include "support/TestDataHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Never the user's own files.
    tallyglass::test::testDataHome();
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    tallyglass::test::installQtWarningCheck();
    return RUN_ALL_TESTS();
}
