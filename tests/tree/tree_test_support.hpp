// A generated directory tree that is a drive of its own (D:, on a made-up mount table), with the
// settings and tree directory of a run, on the headless screen.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <initializer_list>
#include <string>
#include <string_view>

#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "platform/drives.hpp"
#include "tests/support/file_bytes.hpp"
#include "tests/support/panel_run_fixture.hpp"
#include "tests/support/temp_dir.hpp"
#include "tree/tree_scan.hpp"

namespace treetest {

class TreeDriveTest : public testsupport::PanelRunFixture {
  protected:
    TreeDriveTest() : PanelRunFixture({0x1B, 0x1B, 'y'}, false) {}
    void SetUp() override {
        PanelRunFixture::SetUp();
        std::filesystem::create_directory(frame::TreeDirectoryOf(frame::SettingsPath()));
        root_ = drive_.Path().string();
        MountDrive("sdb1", "ext4", settings_ / "no-sys");
        tree::TreeScan() = tree::ScanState{};
    }
    void TearDown() override {
        EXPECT_EQ(StepsLeft(), 0u) << " steps did not run";
        platform::SetMountSource(platform::MountSource{});
        tree::TreeScan() = tree::ScanState{};
        PanelRunFixture::TearDown();
    }
    // The drive mounted from /dev/device (its attributes under sysBlockDir) on the made-up table,
    // and the current directory its root.
    void MountDrive(const std::string& device, const std::string& fsType, const std::string& sysBlockDir) {
        platform::MountSource source;
        source.tableText =
            "/dev/sda1 / ext4 rw 0 0\n/dev/" + device + " " + root_ + " " + fsType + " rw 0 0\n";
        source.sysBlockDir = sysBlockDir;
        source.labelDir = settings_ / "no-labels";
        platform::SetMountSource(source);
        platform::SetCurrentDirectory(root_);
    }
    std::string TreeFile() const { return frame::TreeDirectoryOf(frame::SettingsPath()) + "/QD_D.TRE"; }

    testsupport::TempDir drive_{"qd-tree-drive"};
    std::string root_;

    // Keys 50 ms apart: the tree window throws away keys typed ahead of it.
    void Paced(std::initializer_list<int> codes) {
        for (int code : codes) Console().PushKey(testsupport::KeyEventFromCode(code), 50);
    }
    void PacedText(std::string_view text) {
        for (char c : text) Paced({static_cast<unsigned char>(c)});
    }
};

}  // namespace treetest
