// Feeds arbitrary bytes as a mount table through parsing, the volume filter and the letter
// assignment, twice (the second time with every other volume gone), and checks the drive table:
// unique letters A-Z, C: only for "/", one drive per mount point, letters kept across the refresh.
#define FUZZ_TARGET_NAME "mount_table_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.hpp"

namespace {


// Runs after each assignment, so the same rules hold for a fresh table and for a refreshed one.
void CheckTable(const std::vector<platform::Drive>& drives) {
    std::set<char> letters;
    std::set<std::string> points;
    char previous = 0;
    for (const platform::Drive& d : drives) {
        FUZZ_CHECK(d.letter >= 'A' && d.letter <= 'Z');
        // Strictly rising letters mean the table is kept sorted; starting from 0 lets the first
        // drive pass.
        FUZZ_CHECK(d.letter > previous);
        previous = d.letter;
        FUZZ_CHECK(letters.insert(d.letter).second);
        FUZZ_CHECK(points.insert(d.mountPoint).second);
        // The equality works both ways: "/" may have no other letter, and without a "/" drive C
        // stays unused.
        FUZZ_CHECK((d.letter == 'C') == (d.mountPoint == "/"));
        FUZZ_CHECK(!d.mountPoint.empty() && d.mountPoint[0] == '/');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<platform::MountEntry> entries = platform::ParseMountTable(text);
    for (const platform::MountEntry& e : entries) {
        FUZZ_CHECK(e.device.size() <= size && e.mountPoint.size() <= size && e.fsType.size() <= size);
        FUZZ_CHECK(!e.device.empty() && !e.mountPoint.empty() && !e.fsType.empty());
    }
    // Both vectors are matched by index, so a volume and its flag must be pushed together.
    std::vector<platform::MountEntry> volumes;
    std::vector<bool> removable;
    for (const platform::MountEntry& e : entries) {
        if (!platform::IsDriveVolume(e)) continue;
        volumes.push_back(e);
        // The flag comes from the input, so a run can be repeated: a device ending in "1" (0x31)
        // is removable, one ending in "2" (0x32) is not.
        removable.push_back(!e.device.empty() && (static_cast<unsigned char>(e.device.back()) & 1));
    }
    std::vector<platform::Drive> drives;
    platform::AssignDriveLetters(drives, volumes, removable);
    CheckTable(drives);
    std::map<std::string, char> first;
    for (const platform::Drive& d : drives) {
        FUZZ_CHECK(d.mounted);
        first[d.mountPoint] = d.letter;
    }

    std::vector<platform::MountEntry> fewer;
    std::vector<bool> fewerRemovable;
    // Keeps indexes 1, 3 and so on: of five volumes, 1 and 3 stay. With fewer than two, none
    // stays.
    for (std::size_t i = 1; i < volumes.size(); i += 2) {
        fewer.push_back(volumes[i]);
        fewerRemovable.push_back(removable[i]);
    }
    fewer.push_back({"new", "/fuzz/new/volume", "ext4"});
    fewerRemovable.push_back(false);
    // Passes the filled table back in, since the letters to be kept are in it.
    platform::AssignDriveLetters(drives, fewer, fewerRemovable);
    CheckTable(drives);
    for (const platform::Drive& d : drives) {
        const auto before = first.find(d.mountPoint);
        // A mount point not seen in the first round may get any letter that passes CheckTable.
        if (before != first.end()) FUZZ_CHECK(before->second == d.letter);
    }
    return 0;
}
