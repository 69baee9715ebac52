// Feeds arbitrary bytes to the help file reader and to the viewer on a headless screen: the first
// byte picks the topic, the second how the pauses are answered, the rest is the help file. Lines
// must stay within their limit and the viewer must always end with its window gone.
#define FUZZ_TARGET_NAME "help_file_fuzz"
#include "fuzz/support/fuzz_check.hpp"
#include "fuzz/support/fuzz_screen.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "menus/help.hpp"
#include "platform/headless_console.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace {


platform::HeadlessConsole& Console() { return fuzzsupport::FuzzConsole(); }

void CheckLines(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::size_t lines = 0;
    std::size_t bytes = 0;
    while (menus::ReadHelpLine(in, line)) {
        FUZZ_CHECK(line.size() <= menus::kHelpLineMax);
        FUZZ_CHECK(line.find('\n') == std::string::npos);
        const menus::HelpHeader header = menus::ParseHelpHeader(line);
        FUZZ_CHECK(header.topic >= -1);
        FUZZ_CHECK(header.isHeader || header.topic == -1);
        const std::string expanded = menus::ExpandTabs(line);
        FUZZ_CHECK(expanded.size() <= 8 * line.size());
        FUZZ_CHECK(expanded.find('\t') == std::string::npos);
        ++lines;
        bytes += line.size();
    }
    FUZZ_CHECK(lines <= text.size());
    FUZZ_CHECK(bytes <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int topic = data[0] % 8;
    const std::uint8_t answers = data[1];
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    CheckLines(text);

    platform::HeadlessConsole& console = Console();
    int pause = 0;
    console.OnStarved([&] {
        // Each pause is answered by ESC or another key, as the second byte says.
        const bool escape = (answers >> (pause++ % 8)) & 1;
        console.PushKey(platform::KeyEvent{escape ? char32_t{0x1B} : U'x', 0, 0});
    });
    std::istringstream in(text);
    menus::ShowHelpText(in, topic);
    console.OnStarved(nullptr);
    FUZZ_CHECK(screen::CurrentWindow() == nullptr);
    FUZZ_CHECK(!menus::InHelp());
    FUZZ_CHECK(console.ScriptLeft() == 0);
    // The viewer always waits at least once: at a pause or at its closing prompt.
    FUZZ_CHECK(pause >= 1);
    return 0;
}
