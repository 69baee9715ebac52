// The viewer from the panels: F3 and the autoview window that follows the cursor.
#include <fstream>
#include <functional>
#include <string>

#include "frame/commands.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "tests/support/panel_run_fixture.hpp"
#include "tests/support/temp_dir.hpp"
#include "viewer/viewer.hpp"

namespace {

using namespace input;

class PanelViewerTest : public testsupport::PanelRunFixture {
  protected:
    PanelViewerTest() : PanelRunFixture({ESC}) {}
    void SetUp() override {
        PanelRunFixture::SetUp();
        dir_.Directory("sub");
        std::ofstream(dir_ / "a.txt") << "alpha content\n";
        std::ofstream(dir_ / "b.txt") << "beta content\n";
        frame::Setup().panelLayout = 3;
        viewer::Modes() = {};
        path_ = dir_.Path().string();
    }
    int Run() { return RunPanels(path_, path_); }
    // The first interior row of the right half, where the autoview window shows the file.
    std::string RightTop() { return Console().Text(41, 1, 20); }

    testsupport::TempDir dir_{"qd-autoview"};
    std::string path_;
};

TEST_F(PanelViewerTest, AutoviewFollowsTheCursorAndEndsByItsKeys) {
    Keys({frame::keys::CTRL_F2});
    Then([this] {
        EXPECT_EQ(RightTop(), std::string(20, ' ')) << Dump();  // ".." is no file
        Keys({DOWN, DOWN});
    });
    Then([this] {
        EXPECT_EQ(RightTop(), "alpha content       ") << Dump();
        EXPECT_NE(Console().Text(0).find(" a.txt "), std::string::npos) << Dump();
        Keys({DOWN});
    });
    Then([this] {
        EXPECT_EQ(RightTop(), "beta content        ");
        Keys({TAB});  // the viewer inside the window
    });
    Then([this] { Keys({'z'}); });  // ends it; 'z' views the file on the whole screen
    Then([this] {
        EXPECT_EQ(Console().Text(0, 0, 6), "b.txt ") << Dump();
        EXPECT_EQ(Console().Text(0, 1, 12), "beta content");
        Keys({ESC});
    });
    Then([this] {
        EXPECT_EQ(RightTop(), "beta content        ") << Dump();
        Keys({TAB});
    });
    Then([this] { Keys({ESC}); });  // 42: the autoview key, so the window closes
    Then([this] {
        EXPECT_EQ(Console().Text(41, 1, 2), "..") << Dump();
        Keys({F3});  // no viewer program set: the internal viewer
    });
    Then([this] {
        EXPECT_EQ(Console().Text(0, 0, 6), "b.txt ") << Dump();
        Keys({F10});
    });
    Then([this] {
        EXPECT_EQ(Console().Text(41, 1, 2), "..") << Dump();
        Keys({ESC});
    });
    EXPECT_EQ(Run(), 27);
}

}  // namespace
