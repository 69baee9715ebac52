// The panels on two real directories, driven by keys step by step, for the tests of compare,
// split, build and print.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "companions/companion_files.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "tests/support/file_bytes.hpp"
#include "tests/support/panel_run_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace toolstest {

namespace fs = std::filesystem;

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Bytes that differ from block to block, so that a piece in the wrong place shows.
inline std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    std::uint32_t x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return data;
}

// Names in a directory that are not in the expected set: temporary files left behind show here.
inline std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PanelsTest : public testsupport::PanelRunFixture {
protected:
    void SetUp() override {
        PanelRunFixture::SetUp();
        frame::Setup().panelLayout = 3;
        frame::Setup().fileDisplay = 0;
    }
    // A step that expects a text on the screen and answers with keys.
    void ThenShows(const std::string& text, std::initializer_list<int> answer) {
        std::vector<int> keys(answer);
        Then([this, text, keys] {
            EXPECT_NE(Dump().find(text), std::string::npos) << "expected \"" << text << "\"\n" << Dump();
            for (int key : keys) Keys({key});
        });
    }
    // The cursor onto a name through File > Goto (typed letters go to the command line).
    void ThenGoto(const std::string& name) {
        Then([this] { Keys({frame::keys::ALT_F, 'G'}); });
        Then([this, name] {
            Type(name);
            Keys({input::RETURN});
        });
    }
    void ThenQuit() {
        Then([this] { Keys({input::ESC}); });
    }
    int Run(const std::string& left, const std::string& right) { return RunPanels(left, right); }
    // The screen row of the left (col 1) or right (col 41) panel whose line starts with text; -1
    // when none does.
    int RowOf(int col, const std::string& text) {
        for (int row = 1; row < 20; ++row) {
            if (Console().Text(col, row, 38).rfind(text, 0) == 0) return row;
        }
        return -1;
    }

    testsupport::TempDir left_{"qd-left"};
    testsupport::TempDir right_{"qd-right"};
};

}  // namespace toolstest
