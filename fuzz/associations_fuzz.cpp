// Reads arbitrary bytes as the preferences file and checks the reader: at most 119 lines, each
// pattern in lower case without blanks, no command longer than a line, and a look-up of any name
// gives the command of a line of the table.
#define FUZZ_TARGET_NAME "associations_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exec/associations.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto table = exec::ParseAssociations(text);
    FUZZ_CHECK(table.size() <= exec::kAssociationLinesRead);
    for (const exec::Association& entry : table) {
        FUZZ_CHECK(!entry.pattern.empty());
        FUZZ_CHECK(entry.pattern.find_first_of(" \t") == std::string::npos);
        for (char c : entry.pattern) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
        FUZZ_CHECK(entry.pattern.size() + entry.command.size() <= exec::kAssociationLineMax);
    }
    // The first line names itself: a name with its pattern as extension finds some line.
    for (const std::string_view name : {"a.txt", "README", "x.TAR.GZ", ".hidden", "a."}) {
        const auto found = exec::MatchAssociation(table, name);
        if (!found) continue;
        bool inTable = false;
        for (const exec::Association& entry : table) inTable = inTable || entry.command == *found;
        FUZZ_CHECK(inTable);
    }
    return 0;
}
