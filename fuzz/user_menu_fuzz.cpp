// Reads arbitrary bytes as a user menu file and checks the reader: at most 24 entries, a title of
// at most 39 characters, every command without ">" and a line's length at most, and a menu that
// is accepted only with entries.
#define FUZZ_TARGET_NAME "user_menu_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exec/user_menu.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const exec::UserMenuDefinition menu = exec::ParseUserMenu(text);
    FUZZ_CHECK(menu.entries.size() <= exec::kUserMenuEntries);
    FUZZ_CHECK(menu.title.size() <= exec::kUserMenuTitleMax);
    FUZZ_CHECK(!menu.accepted || !menu.entries.empty());
    FUZZ_CHECK(menu.accepted || !menu.errors.empty());
    for (const exec::UserMenuEntry& entry : menu.entries) {
        FUZZ_CHECK(entry.command.find('>') == std::string::npos);
        FUZZ_CHECK(entry.command.size() <= exec::kUserMenuLineMax);
        FUZZ_CHECK(entry.label.size() <= exec::kUserMenuLineMax);
    }
    return 0;
}
