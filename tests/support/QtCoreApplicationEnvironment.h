#pragma once

#include "support/QtWarningCheck.h"
#include "support/TestDataHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace tallyglass::test {

// One QCoreApplication for a whole test program, on the main thread, as in the real
// program: the app model's results arrive as queued calls and its timers need it.
// Register it once per test program with ::testing::AddGlobalTestEnvironment.
class QtCoreApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Before anything resolves the shared cookie store or the captures folder: never
        // the user's own files.
        testDataHome();
        application_ = std::make_unique<QCoreApplication>(argc_, argv_);
        installQtWarningCheck();
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[6] = "tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> application_;
};

}  // namespace tallyglass::test
