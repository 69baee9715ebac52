// The copy an archiver works on: when the archiver removed its file (arj with an emptied
// archive), the target goes only when nobody changed it meanwhile.
#include "platform/shadow_copy.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(ShadowCopyTest, ATargetWhoseCopyWasRemovedGoesOnlyWhenUnchanged) {
    testsupport::TempDir dir("qd-shadow");
    const std::string target = dir / "t.arj";
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        std::ofstream(target) << "archive";
        ShadowCopy copy;
        ASSERT_EQ(copy.Prepare(target, true), OsError::NoError);
        fs::remove(copy.Path());  // what the archiver did to the copy
        if (changed) std::ofstream(target, std::ios::app) << " and more";
        EXPECT_EQ(copy.Commit(), OsError::FileNotFound);
        EXPECT_EQ(copy.RemoveTarget(), changed ? OsError::FileExists : OsError::NoError);
        EXPECT_EQ(fs::exists(target), changed);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), changed ? 1 : 0);
    }
}

}  // namespace
}  // namespace platform
