// Shared set-up of the file-operation tests: a headless screen, a private temporary directory,
// settings options chosen per test, and small readers of what ended up on disk.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fileops/copy.hpp"
#include "frame/settings.hpp"
#include "tests/support/scratch_mount.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace testsupport {

class FileOpsTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        saved_ = frame::Setup();
        for (auto& option : frame::Setup().options) option = 0;
        fileops::Operation() = fileops::OperationState{};
    }
    void TearDown() override {
        EXPECT_EQ(stepsLeft_, 0) << "scripted steps did not run";
        fileops::CloseProgressWindow();
        frame::Setup() = saved_;
        ScreenTest::TearDown();
    }

    static void SetOption(int i, bool on) { frame::Setup().options[i] = on ? 1 : 0; }

    // Runs the steps one by one, each the next time the program waits for input it does not have.
    void Steps(std::vector<std::function<void()>> steps) {
        stepsLeft_ = static_cast<int>(steps.size());
        if (steps.empty()) return;
        AtNextWait([this, steps] {
            steps.front()();
            Steps(std::vector<std::function<void()>>(steps.begin() + 1, steps.end()));
        });
    }
    // Answers the coming boxes in turn with their key, each after checking that the screen shows
    // its text.
    void Answer(std::vector<std::pair<std::string, int>> boxes) {
        std::vector<std::function<void()>> steps;
        for (const auto& [text, key] : boxes) steps.push_back([this, text, key] { Expect(text, {key}); });
        Steps(std::move(steps));
    }
    // The screen shows text; then the keys are typed.
    void Expect(const std::string& text, std::vector<int> keys) {
        EXPECT_NE(Dump().find(text), std::string::npos) << text << "\n" << Dump();
        for (int key : keys) Keys({key});
    }
    std::string Path(const std::string& name) const { return dir_ / name; }

    void Write(const std::string& name, const std::string& data) const {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out << data;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool Exists(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    static struct stat Stat(const std::string& path) {
        struct stat st {};
        lstat(path.c_str(), &st);
        return st;
    }
    // The names in a directory (hidden ones too).
    static std::set<std::string> Names(const std::string& directory) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Bytes that are not all the same, so a misplaced block shows.
    static std::string Pattern(std::size_t size) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
        return data;
    }

    TempDir dir_;

  private:
    int stepsLeft_ = 0;
    frame::SetupRecord saved_{};
};

}  // namespace testsupport
