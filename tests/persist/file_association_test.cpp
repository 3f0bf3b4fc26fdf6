/*
 * Checks that every registration reaches the platform in call order, so a second program folder is
 * registered too and not skipped as already done.
 */
#include "persist/file_association.h"

#include <gtest/gtest.h>

#include "support/failing_platform.h"

namespace zarn {
namespace {

TEST(FileAssociationTest, RegistersTheProgramFolderEveryTime) {
    testing::FailingPlatform platform;
    registerFileAssociation(platform, "/opt/zarn/bin/");
    registerFileAssociation(platform, "/usr/local/bin/");
    EXPECT_EQ(platform.registeredFolders(),
              (std::vector<std::string>{"/opt/zarn/bin/", "/usr/local/bin/"}));
}

}  // namespace
}  // namespace zarn
