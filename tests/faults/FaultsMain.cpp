#include "support/QtCoreApplicationEnvironment.h"

namespace {

[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new tallyglass::test::QtCoreApplicationEnvironment);

}  // namespace
