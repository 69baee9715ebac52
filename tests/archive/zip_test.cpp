// The ZIP member reader on archives made by the real zip tool (and, for ZIP64 beyond what zip makes
// from small files, on archives assembled byte by byte): listings checked against unzip -Z, the
// damaged-archive diagnostics with their result codes, and the archive panel after ReadArchiveList.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "archive/archive_list.hpp"
#include "archive/archive_type.hpp"
#include "archive/member_name.hpp"
#include "archive/readers.hpp"
#include "companions/companion_files.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"
#include "tests/archive/archive_test_support.hpp"
#include "tests/archive/zip_builder.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace archive {
namespace {

namespace fs = std::filesystem;
// A listed entry: its name and whether it is a directory.
using Listed = std::set<std::pair<std::string, bool>>;

// Splits at newlines. A newline at the end of the text starts no further line and an empty text
// gives no lines, so the size of the result can be compared with a member count.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Makes one shell word of a path, so spaces and most special characters in it reach the command
// unchanged. Nothing is escaped, so the text must not hold a single quote itself.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// Overwrites two bytes in place, low byte first, as ZIP stores its numbers: 0x1234 becomes 34 12.
// The caller makes sure that at + 1 lies inside the buffer, since nothing grows it.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
// The low half goes first, so 0x7FFFFFFF is stored as FF FF FF 7F.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
// Runs from the highest byte down, shifting what it has by eight bits each time. The cast to
// unsigned char matters: where char is signed, a byte of 0x80 or more would otherwise be
// sign-extended and set all the bits above it.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// What the archive panel should show at one level according to unzip -Z1: the first component of
// every member below the prefix (a directory when more follows), names in their case.
Listed ExpectedLevel(const std::vector<std::string>& members, const std::string& prefix) {
    // A set, because several members can share a first component: docs/readme.txt and
    // docs/sub/deep.c both give {docs, true} at the top level, which must count once.
    Listed level;
    for (const std::string& member : members) {
        // An empty prefix matches every member. A member shorter than the prefix compares unequal
        // and is skipped too.
        if (member.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = member.substr(prefix.size());
        // The entry of the directory being looked at, such as "emptydir/" under the prefix
        // "emptydir/", leaves nothing behind the prefix and is no row of its own level.
        if (rest.empty()) continue;
        const std::size_t slash = rest.find('/');
        // With the prefix "docs/", "docs/sub/deep.c" leaves "sub/deep.c" and gives {sub, true}.
        // Without a slash, find returns npos and substr takes the whole rest as a file name.
        level.insert({rest.substr(0, slash), slash != std::string::npos});
    }
    return level;
}

// Each test puts an archive into the temporary directory, lets Read list one level of it into
// panel_, and then compares Entries, Find and messages_ with what unzip says or with fixed values.
// The panel and the message list are shared by all reads of a test, so a result has to be checked
// before the next Read.
class ZipReader : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves out the test body, but TearDown still runs, so TearDown has to cope
        // with a sink that was not set and a panel that was not filled.
        if (!HaveTool("zip") || !HaveTool("unzip")) GTEST_SKIP() << "zip and unzip are needed (scripts/setup.sh --tests)";
        // Text for standard error gets "2>" in front, so that a single list records both the order
        // of the messages and the channel each one went to.
        SetMessageSink([this](MessageChannel channel, const std::string& text) {
            messages_.push_back(channel == MessageChannel::StandardError ? "2>" + text : text);
        });
    }
    void TearDown() override {
        // The sink installed by SetUp captures this. It has to be replaced before the fixture is
        // destroyed, or a later message would be written through a dangling pointer.
        SetMessageSink({});
        panels::FreeList(*panel_.list);
    }

    std::string Path(const std::string& name) const { return dir_ / name; }
    // Runs a shell command in the temporary directory.
    void Shell(const std::string& command) const {
        // The command runs in a child shell, so its cd does not move the test process. A chain
        // joined with && fails as a whole when one step fails. ASSERT_EQ leaves only this helper:
        // the test is marked as failed but goes on behind the call.
        ASSERT_EQ(std::system(("cd " + Quote(dir_.Path().string()) + " && " + command).c_str()), 0) << command;
    }
    // Gives the members in archive order, directory entries with their closing slash. Standard
    // error is dropped because unzip may also warn about the damaged archives, and only the names
    // are wanted.
    std::vector<std::string> UnzipNames(const std::string& archive) const {
        return Lines(Output("unzip -Z1 " + Quote(Path(archive)) + " 2>/dev/null"));
    }

    // Reads an archive with the panel looking at one directory inside it.
    int Read(const std::string& archive, const std::string& inner = "") {
        PrepareArchivePanel(panel_, "a.zip/" + inner + "*.*");
        // Cleared before every read, so the messages checked afterwards belong to this read alone.
        messages_.clear();
        return ReadZipList(*panel_.list, panel_, Path(archive));
    }
    // Reduces the panel's linked list to names and directory flags. Being a set, the result
    // compares equal to ExpectedLevel whatever order the panel sorts its rows in.
    Listed Entries() const {
        Listed listed;
        for (const panels::FileNode* n = *panel_.list; n; n = n->next)
            listed.insert({n->entry.name, (n->entry.attributes & panels::kAttrDirectory) != 0});
        return listed;
    }
    const panels::FileEntry* Find(const std::string& name) const { return FindListed(panel_, name); }

    testsupport::TempDir dir_{"qd-zip"};
    panels::FilePanel panel_;
    std::vector<std::string> messages_;
};

TEST_F(ZipReader, NestedTreeListsAsUnzipSeesIt) {
    for (const char* name : {"a.txt", "B.TXT", "docs/readme.txt", "docs/sub/deep.c", "docs/sub/deeper/x", "src/main.cpp"})
        dir_.File(name, std::string(name).size() * 7);
    // No file lies in this directory, so it reaches the archive only as the entry "emptydir/" that
    // zip -r writes for it.
    dir_.Directory("emptydir");
    // The fixed time makes the stamps below predictable, with even seconds because DOS times count
    // in steps of two. With -X, zip leaves out the extra time fields, so unzip has just the DOS
    // stamp to report.
    Shell("touch -d '2021-03-04 05:06:08' a.txt B.TXT && zip -q -r -X t.zip a.txt B.TXT docs src emptydir");
    const std::vector<std::string> members = UnzipNames("t.zip");
    ASSERT_FALSE(members.empty());
    // For "emptydir/" the expected level is empty, so this also checks that an empty directory is
    // read with result 0 and without a message.
    for (const std::string prefix : {"", "docs/", "docs/sub/", "emptydir/", "src/"}) {
        EXPECT_EQ(Read("t.zip", prefix), 0) << prefix;
        EXPECT_EQ(Entries(), ExpectedLevel(members, prefix)) << prefix;
        EXPECT_TRUE(messages_.empty()) << prefix;
    }
    // Sizes, dates and times of the top level as unzip -Zl reports them.
    ASSERT_EQ(Read("t.zip"), 0);
    // Counts the compared lines. Without it the loop would pass even if no line of unzip's output
    // had the expected form.
    int checked = 0;
    // With -T the stamp is printed as digits only, yyyymmdd.hhmmss, which can be cut apart by
    // position.
    for (const std::string& line : Lines(Output("unzip -Zl -T " + Quote(Path("t.zip"))))) {
        std::istringstream fields(line);
        std::string mode, version, host, size, kind, packed, method, stamp, name;
        if (!(fields >> mode >> version >> host >> size >> kind >> packed >> method >> stamp >> name)) continue;
        // Ten characters beginning with '-' are the mode of a regular file. This drops directories
        // and any line of text that happens to have nine words; names with a slash belong to
        // deeper levels than the one read.
        if (mode.size() != 10 || mode[0] != '-' || name.find('/') != std::string::npos) continue;
        const panels::FileEntry* e = Find(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->size, std::stoll(size)) << name;
        // For the stamp 20210304.050608 this gives 2021, 3 and 4. Position 8 holds the dot, so the
        // time starts at 9.
        const int y = std::stoi(stamp.substr(0, 4)), mo = std::stoi(stamp.substr(4, 2)), d = std::stoi(stamp.substr(6, 2));
        const int h = std::stoi(stamp.substr(9, 2)), mi = std::stoi(stamp.substr(11, 2)), s = std::stoi(stamp.substr(13, 2));
        // DOS packing: seven bits of years since 1980, four of month, five of day. 2021-03-04
        // gives 41 << 9 | 3 << 5 | 4 = 21092.
        EXPECT_EQ(e->date, static_cast<std::uint32_t>((y - 1980) << 9 | mo << 5 | d)) << name;
        // Hours, minutes and half seconds: 05:06:08 gives 5 << 11 | 6 << 5 | 4 = 10436.
        EXPECT_EQ(e->time, static_cast<std::uint32_t>(h << 11 | mi << 5 | s / 2)) << name;
        ++checked;
    }
    // The two files at the top level, a.txt and B.TXT.
    EXPECT_EQ(checked, 2);
}

// One damaged or unusual archive made from a small zip: three members, no directory entries.
struct DamageCase {
    // Printed with a failed check, to tell which case it was.
    const char* what;
    std::function<void(Bytes& zip, const std::string& path)> make;  // may change the bytes or the file
    // What ReadZipList must return for the archive.
    int result;
    // Called after make, with the bytes that were written to the file. The list must match
    // messages_ in order, including the "2>" marks.
    std::function<std::vector<std::string>(const Bytes& zip)> messages;
    // The expected top level. Where it equals the full listing, the test also asks unzip for the
    // names.
    Listed listed;
};

// Every case starts from the same good archive, changes it in one way and states the result code,
// the messages and the rows that remain. Some damage still leaves rows behind, so a nonzero result
// does not mean an empty panel.
TEST_F(ZipReader, DamagedAndUnusualArchives) {
    dir_.File("one.txt", 10);
    dir_.File("two.txt", 20);
    dir_.File("sub/three.txt", 30);
    // With -D zip writes no entry for sub/, which leaves exactly three central headers.
    Shell("zip -q -X -D base.zip one.txt two.txt sub/three.txt");
    const Bytes base = ReadBytes(Path("base.zip"));
    ASSERT_GT(base.size(), 22u);
    // An end record without a comment is 22 bytes long, and base has no comment, so the record
    // starts this far before the end.
    const std::size_t end = base.size() - 22;
    // In the end record the directory's size stands at offset 12 and its start at offset 16.
    const std::uint32_t directorySize = Get32(base, end + 12);
    const std::uint32_t directory = Get32(base, end + 16);
    // Offsets of the central headers, in order.
    std::vector<std::size_t> headers;
    const auto u16 = [&base](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(base[at]) | static_cast<unsigned char>(base[at + 1]) << 8);
    };
    // A central header has 46 fixed bytes, followed by name, extra field and comment, whose
    // lengths stand at 28, 30 and 32. With no extra field and no comment, the header of one.txt
    // takes 46 + 7 = 53 bytes.
    for (std::size_t at = directory; at < end; at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32)) headers.push_back(at);
    // The cases below index headers[0] to headers[2], so the walk has to have found all three.
    ASSERT_EQ(headers.size(), 3u);

    // sub/three.txt shows at the top level only as the directory sub.
    const Listed all = {{"one.txt", false}, {"two.txt", false}, {"sub", true}};
    const auto none = [](const Bytes&) { return std::vector<std::string>{}; };
    // The text is captured by value, because the returned function is called long after the
    // argument is gone.
    const auto just = [](std::string text) { return [text](const Bytes&) { return std::vector<std::string>{text}; }; };
    const std::string notFound =
        "End-of-central-directory signature not found.  Either this file is not\n"
        "a zipfile, or it constitutes one disk of a multi-part archive.  In the\n"
        "latter case the central directory and zipfile comment will be found on\n"
        "the last disk(s) of this archive.\n";
    // Its length is the number in the expected warning: the end record is found 1000 bytes behind
    // the place that the stored directory offset and size add up to.
    const std::string stub(1000, 'S');
    // The lambdas refer to locals such as end, headers and stub, so the table must not outlive
    // this test body.
    const std::vector<DamageCase> cases = {
        {"as made", [](Bytes&, const std::string&) {}, 0, none, all},
        {"self-extracting stub in front", [&](Bytes& z, const std::string&) { z = stub + z; }, 1,
         just("warning:  extra 1000 bytes at beginning orwithin zipfile\n  (attempting to process anyway)"), all},
        {"stub with offsets adjusted by zip -A",
         [&](Bytes& z, const std::string& path) {
             // zip -A works on a file, so the bytes go to disk, are adjusted there and are read
             // back into z. Without reading them back, the loop would write the unchanged bytes
             // over the adjusted file.
             WriteBytes(path, stub + z);
             Shell("zip -q -A " + Quote(path));
             z = ReadBytes(path);
         },
         0, none, all},
        {"archive comment",
         [&](Bytes& z, const std::string& path) {
             WriteBytes(path, z);
             // zip -z takes the comment from standard input. It stands behind the end record and
             // contains the letters PK, which the search for the record's signature must not take
             // for a match.
             Shell("echo 'a comment, PK and all' | zip -q -z " + Quote(path));
             z = ReadBytes(path);
         },
         0, none, all},
        {"text file named .zip", [](Bytes& z, const std::string&) { z = "just some text\nnothing more\n"; }, 2,
         just(notFound), {}},
        {"empty file", [](Bytes& z, const std::string&) { z.clear(); }, 2, just(notFound), {}},
        {"cut inside the central directory", [&](Bytes& z, const std::string&) { z.resize(directory + 30); }, 2,
         just(notFound), {}},
        {"end record cut short in a file of whole blocks",
         [&](Bytes& z, const std::string&) {
             // Padding in front brings the length to 8196, so the end record starts at 8174.
             // Cutting to 8192 leaves 18 of its 22 bytes: the signature can be found, but the
             // record cannot be read in full. The count does not wrap as long as the base archive
             // is shorter than 8196 bytes.
             z = std::string(8192 + 4 - z.size(), 'S') + z;
             z.resize(8192);
         },
         51, none, {}},
        {"first central header signature wrong", [&](Bytes& z, const std::string&) { z[headers[0] + 2] = 9; }, 3,
         just("error:  expected central file header signature not found (file #0).\n"), {}},
        {"second central header signature wrong", [&](Bytes& z, const std::string&) { z[headers[1] + 3] = 9; }, 3,
         just("error:  expected central file header signature not found (file #1).\n"), {{"one.txt", false}}},
        {"last name runs past the end", [&](Bytes& z, const std::string&) { Put16(z, headers[2] + 28, 0xFFFF); }, 51, none,
         {{"one.txt", false}, {"two.txt", false}}},
        {"entry count one short",
         [&](Bytes& z, const std::string&) {
             // Offset 8 counts the entries on this disk and offset 10 those of the whole archive.
             // With both at 2 the reader stops after two.txt and meets a third central header
             // where the end record should be. The next case raises only the total, and the reader
             // then looks for a fourth header.
             Put16(z, end + 8, 2);
             Put16(z, end + 10, 2);
         },
         1, just("\nwarning:  didn't find end-of-central-dir signature at end of central dir.\n"),
         {{"one.txt", false}, {"two.txt", false}}},
        {"entry count one more", [&](Bytes& z, const std::string&) { Put16(z, end + 10, 4); }, 3,
         just("error:  expected central file header signature not found (file #3).\n"), all},
        {"another disk", [&](Bytes& z, const std::string&) { Put16(z, end + 4, 1); }, 11,
         just("Zipfile is part of a multi-disk archive, and this is not the disk onwhich the central zipfile directory "
              "begins."),
         {}},
        {"bytes missing at the front", [](Bytes& z, const std::string&) { z.erase(0, 10); }, 2,
         just("error:  missing 10 bytes in zipfile (attempting to process anyway)"), all},
        {"null central directory offset", [&](Bytes& z, const std::string&) { Put32(z, end + 16, 0); }, 2,
         just("error:  NULL central directory offset (attempting to process anyway)"), all},
        {"directory larger than the file", [&](Bytes& z, const std::string&) { Put32(z, end + 12, 0x7FFFFFFF); }, 3,
         [&](const Bytes&) {
             // The end record lies at directory + directorySize, while the patched size puts it at
             // directory + 0x7FFFFFFF; the difference is the number of missing bytes. The second
             // message goes to standard error, hence its "2>".
             return std::vector<std::string>{
                 "error:  missing " + std::to_string(0x7FFFFFFFu - directorySize) +
                     " bytes in zipfile (attempting to process anyway)",
                 "2>error:  attempt to seek before beginning of zipfile\n"
                 "  (please check that you have transferred or created the zipfile in the\n"
                 "  appropriate BINARY mode and that you have compiled unzip properly)\n"};
         },
         {}},
    };
    for (const DamageCase& c : cases) {
        const std::string path = Path("case.zip");
        // A fresh copy for each case, so that one case's damage does not carry over into the next.
        Bytes zip = base;
        c.make(zip, path);
        // Written for every case, also over a file that make itself has produced. What counts is
        // therefore the content of zip after make.
        WriteBytes(path, zip);
        EXPECT_EQ(Read("case.zip"), c.result) << c.what;
        EXPECT_EQ(messages_, c.messages(zip)) << c.what;
        EXPECT_EQ(Entries(), c.listed) << c.what;
        // Where every member is listed, unzip finds them too.
        if (c.listed == all) {
            EXPECT_EQ(ExpectedLevel(UnzipNames("case.zip"), ""), all) << c.what;
        }
    }
}

TEST_F(ZipReader, NameOf300CharactersIsCutTo259) {
    // 100 + 1 + 100 + 1 + 98 makes 300, while each component stays short enough for the file
    // system.
    const std::string first(100, 'a'), second(100, 'B'), file(98, 'c');
    const std::string member = first + "/" + second + "/" + file;
    ASSERT_EQ(member.size(), 300u);
    dir_.File(member, 5);
    Shell("zip -q -X -D long.zip " + Quote(member));
    // unzip sees the whole name, so the cut observed below is made by the reader and not by zip.
    ASSERT_EQ(UnzipNames("long.zip"), std::vector<std::string>{member});
    // The two directories and their slashes take 202 of the 259 characters, which leaves 57 for
    // the file name. Reading the inner directory below therefore shows 57 times 'c'.
    const std::string kept = member.substr(0, 259);
    EXPECT_EQ(Read("long.zip"), 0);
    EXPECT_EQ(messages_, (std::vector<std::string>{"warning:  filename too long--truncating.\n", "[ " + kept + " ]\n"}));
    EXPECT_EQ(Entries(), (Listed{{first, true}}));
    Read("long.zip", first + "/" + second + "/");
    EXPECT_EQ(Entries(), (Listed{{file.substr(0, 57), false}}));
}

TEST_F(ZipReader, ArchiveNameRules) {
    dir_.File("one.txt", 3);
    // Sets up a name that needs .zip added, a directory both next to both.zip, and a pipe that
    // ends in .zip but is no regular file.
    Shell("zip -q -X data.zip one.txt && mkdir both && cp data.zip both.zip && mkfifo pipe.zip");
    const Listed one = {{"one.txt", false}};
    EXPECT_EQ(Read("data"), 0);  // tried as data.zip
    EXPECT_EQ(Entries(), one);
    EXPECT_EQ(Read("both"), 0);  // a directory: both.zip is read
    EXPECT_EQ(Entries(), one);
    // A name that is found neither as given nor with .zip gives 9 without a message; the pipe
    // below gives the same code with one.
    EXPECT_EQ(Read("missing"), 9);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(Read("pipe.zip"), 9);  // never opened, so nothing can block
    EXPECT_EQ(messages_, std::vector<std::string>{"error:  can't open zipfile [ " + Path("pipe.zip") + " ]\n"});
}

TEST_F(ZipReader, Zip64RecordsWrittenByZip) {
    for (const char* name : {"a.txt", "d/b.txt", "d/e/c.txt"}) dir_.File(name, 40);
    // -fz makes zip write ZIP64 records even though these files are far too small to need them.
    Shell("zip -q -r -X -fz z.zip a.txt d");
    Bytes zip = ReadBytes(Path("z.zip"));
    // The length is given so that exactly the four signature bytes are searched for. If zip wrote
    // no locator, the rest of the test would only repeat the plain case.
    ASSERT_NE(zip.find(std::string("PK\6\7", 4)), std::string::npos) << "zip -fz wrote no ZIP64 locator";
    for (const std::string prefix : {"", "d/", "d/e/"}) {
        EXPECT_EQ(Read("z.zip", prefix), 0) << prefix;
        EXPECT_EQ(Entries(), ExpectedLevel(UnzipNames("z.zip"), prefix)) << prefix;
        EXPECT_TRUE(messages_.empty()) << prefix;
    }
    EXPECT_EQ(Read("z.zip", "d/e/"), 0);
    ASSERT_NE(Find("c.txt"), nullptr);
    EXPECT_EQ(Find("c.txt")->size, 40);
    // Moved behind a stub without adjusting: the locator points 500 bytes short of the record.
    WriteBytes(Path("sfx.zip"), std::string(500, 'S') + zip);
    // The end record and the locator are both off by the 500 stub bytes, yet the listing must be
    // complete, with result 1 for the warning.
    EXPECT_EQ(Read("sfx.zip"), 1);
    EXPECT_EQ(messages_,
              std::vector<std::string>{"warning:  extra 500 bytes at beginning orwithin zipfile\n  (attempting to process anyway)"});
    EXPECT_EQ(Entries(), ExpectedLevel(UnzipNames("z.zip"), ""));
}

TEST_F(ZipReader, Zip64ManyMembersAndHugeSizes) {
    std::vector<Member> members;
    // More than 65535, the highest count the 16-bit fields of the plain end record can hold.
    constexpr int kMany = 70000;
    // Starting at 100000 gives every name the same width, from m100000.txt to m169999.txt, and
    // makes each one unique.
    for (int i = 0; i < kMany; ++i) members.push_back({"m" + std::to_string(100000 + i) + ".txt", static_cast<std::uint64_t>(i % 10)});
    // 6 GiB is 6442450944, beyond the 32-bit size fields. The ull suffix is needed because the
    // shift would overflow an int. The odd 3 bytes of huge.bin below show that the low bits
    // survive as well.
    members.push_back({"top.iso", 6ull << 30});
    members.push_back({"big/huge.bin", (5ull << 30) + 3});
    WriteBytes(Path("many.zip"), BuildZip(members, false));
    const std::vector<std::string> names = UnzipNames("many.zip");
    // unzip has to accept the assembled archive first; otherwise a failure further down could come
    // from the builder as well as from the reader.
    ASSERT_EQ(names.size(), members.size()) << "unzip does not accept the assembled archive";
    std::string isoLine;
    for (const std::string& line : Lines(Output("unzip -Zl " + Quote(Path("many.zip")) + " top.iso")))
        if (line.find("top.iso") != std::string::npos) isoLine = line;
    EXPECT_NE(isoLine.find(std::to_string(6ull << 30)), std::string::npos) << isoLine;

    EXPECT_EQ(Read("many.zip"), 0);
    EXPECT_TRUE(messages_.empty());
    // 70000 small files, top.iso and big make 70002. huge.bin is represented at this level by its
    // directory.
    EXPECT_EQ(panel_.entryCount, kMany + 2);  // the members, top.iso and the directory big
    ASSERT_NE(Find("top.iso"), nullptr);
    EXPECT_EQ(Find("top.iso")->size, static_cast<std::int64_t>(6ull << 30));
    EXPECT_EQ(Find("top.iso")->time, kTime);
    EXPECT_EQ(Find("top.iso")->date, kDate);
    EXPECT_EQ(Read("many.zip", "big/"), 0);
    ASSERT_NE(Find("huge.bin"), nullptr);
    EXPECT_EQ(Find("huge.bin")->size, static_cast<std::int64_t>((5ull << 30) + 3));
}

TEST_F(ZipReader, Zip64EndRecordWithFewMembers) {
    // Two small members fit the plain 16-bit counts and 32-bit sizes, so unlike the 70000 members
    // above they do not force the ZIP64 values by themselves.
    WriteBytes(Path("few.zip"), BuildZip({{"x.txt", 1}, {"y/z.txt", 2}}, true));
    ASSERT_EQ(UnzipNames("few.zip"), (std::vector<std::string>{"x.txt", "y/z.txt"}));
    EXPECT_EQ(Read("few.zip"), 0);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(Entries(), (Listed{{"x.txt", false}, {"y", true}}));
}

TEST_F(ZipReader, MembersThatCannotBeFiledAsTheyAre) {
    // The length is needed: built from the plain literal, the string would end at the NUL and be
    // just "a".
    const std::string nul("a\0b.txt", 7);
    WriteBytes(Path("odd.zip"), BuildZip({{nul, 1}, {".", 2}, {"./", 0}, {"/etc/passwd", 3}, {"../x", 4}, {"d/../../y", 5},
                                          {"./z", 6}, {"..\\w", 7}, {"d/ok.txt", 8}},
                                         false));
    // Absolute paths and ones that step out are files under the rest of their path; "." is no entry.
    const std::string shown = "a" + std::string(kNulMark) + "b.txt";
    // The members "." and "./" must appear at neither level. "d/../../y" is filed under d with the
    // rest of its path as its name.
    const std::vector<std::pair<std::string, Listed>> levels = {
        {"", {{shown, false}, {"/etc/passwd", false}, {"../x", false}, {"./z", false}, {"..\\w", false}, {"d", true}}},
        {"d/", {{"../../y", false}, {"ok.txt", false}}},
    };
    for (const auto& [prefix, listed] : levels) {
        EXPECT_EQ(Read("odd.zip", prefix), 0) << prefix;
        EXPECT_EQ(Entries(), listed) << prefix;
        // The directory and the listed name give the member's exact path back, and the check that
        // keeps a member from being unpacked knows the unsafe ones.
        for (const auto& [name, directory] : listed) {
            // A directory row is one component of a path and no member name, so there is nothing
            // to put together.
            if (directory) continue;
            const std::string path = prefix + name;
            // "./z" and the name with the NUL mark are unusual but do not leave the target
            // directory. "..\\w" does count as stepping out, so a backslash is taken as a
            // separator too.
            const bool unsafe = path == "/etc/passwd" || path == "../x" || path == "d/../../y" || path == "..\\w";
            EXPECT_EQ(IsUnsafeMemberName(path), unsafe) << path;
        }
    }
}

TEST_F(ZipReader, NamesKeepTheirCase) {
    dir_.File("README", 1);
    dir_.File("readme", 2);
    dir_.File("Docs/Guide.TXT", 3);
    dir_.File("docs/guide.txt", 4);
    Shell("zip -q -r -X case.zip README readme Docs docs");
    // Four files plus the entries "Docs/" and "docs/" that zip -r adds. On a file system that
    // folds case the files would overwrite each other and the count would be lower.
    ASSERT_EQ(UnzipNames("case.zip").size(), 6u) << "the file system folds case";
    EXPECT_EQ(Read("case.zip"), 0);
    EXPECT_EQ(Entries(), (Listed{{"README", false}, {"readme", false}, {"Docs", true}, {"docs", true}}));
    EXPECT_EQ(Find("README")->size, 1);
    EXPECT_EQ(Find("readme")->size, 2);
    // 1 + 2 for the two files at this level; the bytes inside Docs and docs are not added.
    EXPECT_EQ(panel_.totalBytes, 3);
    // Each directory holds only its own members.
    EXPECT_EQ(Read("case.zip", "Docs/"), 0);
    EXPECT_EQ(Entries(), (Listed{{"Guide.TXT", false}}));
    EXPECT_EQ(Read("case.zip", "docs/"), 0);
    EXPECT_EQ(Entries(), (Listed{{"guide.txt", false}}));
    // Matches neither Docs nor docs. A directory that does not exist in the archive gives result 0
    // and an empty list, not an error.
    EXPECT_EQ(Read("case.zip", "DOCS/"), 0);
    EXPECT_EQ(Entries(), Listed{});
}

TEST_F(ZipReader, ManyLongNamesWarnOnce) {
    std::vector<Member> members;
    // Each name has 305 characters and differs in its first five, so the names stay distinct after
    // the cut to 259.
    for (int i = 0; i < 3000; ++i) members.push_back({std::to_string(10000 + i) + std::string(300, 'x'), 1});
    WriteBytes(Path("long.zip"), BuildZip(members, false, false));
    EXPECT_EQ(Read("long.zip"), 0);
    // 3000 names are cut, but only the first one is reported.
    EXPECT_EQ(messages_, (std::vector<std::string>{"warning:  filename too long--truncating.\n",
                                                   "[ " + members[0].name.substr(0, 259) + " ]\n"}));
    EXPECT_EQ(panel_.entryCount, 3000);
}

// ReadArchiveList on a whole screen: the info box, "..", the inner directory from the mask.
class ArchivePanel : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Saved before the possible skip, because TearDown runs after a skip as well and puts this
        // path back.
        savedSettings_ = frame::SettingsPath();
        if (!HaveTool("zip")) GTEST_SKIP() << "zip is needed (scripts/setup.sh --tests)";
        // Has to come before the companion files are installed, since their place is taken from
        // the settings path; this keeps the test within its temporary directory.
        frame::SetSettingsPath(dir_ / "quilldeck.ini");
        frame::InstallMissingCompanions(frame::SettingsPath());
        SetMessageSink([this](MessageChannel, const std::string& text) { messages_.push_back(text); });
        // ReadArchiveList gets just the list and the panel, so the directory, the archive type
        // and, in each test, the mask must be set there beforehand.
        panel_.path = dir_.Path().string();
        panel_.archiveType = ArchiveType("t.zip");
    }
    void TearDown() override {
        SetMessageSink({});
        frame::SetSettingsPath(savedSettings_);
        panels::FreeList(*panel_.list);
        ScreenTest::TearDown();
    }
    // Keeps the panel's order, so these tests check the sorting as well as the names.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const panels::FileNode* n = *panel_.list; n; n = n->next) names.push_back(n->entry.name);
        return names;
    }

    testsupport::TempDir dir_{"qd-zip-panel"};
    std::string savedSettings_;
    panels::FilePanel panel_;
    std::vector<std::string> messages_;
};

TEST_F(ArchivePanel, TopLevelThenInnerDirectory) {
    for (const char* name : {"b.c", "a.txt", "lib/x.c", "lib/y.c", "lib/deep/z.c", "doc/r.txt"}) dir_.File(name, 4);
    ASSERT_EQ(std::system(("cd " + Quote(dir_.Path().string()) + " && zip -q -r -X t.zip b.c a.txt lib doc").c_str()), 0);
    panel_.mask = "t.zip/*.*";
    EXPECT_EQ(ReadArchiveList(*panel_.list, panel_), 0);
    // "t.zip/" has six characters, so the path inside the archive starts at index 6 of the mask.
    EXPECT_EQ(panel_.archivePath, 6u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "doc", "lib", "a.txt", "b.c"}));
    // "..", doc, lib, a.txt and b.c: the row for the parent counts as an entry. The total of 8
    // bytes comes from the two files of 4 bytes at this level.
    EXPECT_EQ(panel_.entryCount, 5);
    EXPECT_EQ(panel_.totalBytes, 8);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(Definitions().entries[kPacker], "zip");  // the definitions of the archive were loaded
    panel_.mask = "t.zip/lib/*.c";
    EXPECT_EQ(ReadArchiveList(*panel_.list, panel_), 0);
    // The pattern *.c selects files only: deep is listed although it does not match.
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "deep", "x.c", "y.c"}));
    EXPECT_EQ(Dump().find("Reading directory"), std::string::npos);  // the info box is closed again
}

TEST_F(ArchivePanel, EmptyAndBogusArchivesShowOnlyDotDot) {
    // An archive without members is just the end record: the signature and 18 zero bytes. The
    // length is passed because the literal contains NULs. The temporary stream closes at the end
    // of the statement, so the file is complete before it is read.
    std::ofstream(dir_ / "empty.zip", std::ios::binary).write("PK\5\6\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    std::ofstream(dir_ / "text.zip") << "not an archive\n";
    panel_.mask = "empty.zip/*.*";
    EXPECT_EQ(ReadArchiveList(*panel_.list, panel_), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{".."});
    EXPECT_TRUE(messages_.empty());
    panel_.mask = "text.zip/*.*";
    // The reader's error code comes through, but the ".." row stays, so the panel can still be
    // left.
    EXPECT_EQ(ReadArchiveList(*panel_.list, panel_), 2);
    EXPECT_EQ(Names(), std::vector<std::string>{".."});
    ASSERT_EQ(messages_.size(), 1u);
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(messages_[0].rfind("End-of-central-directory signature not found.", 0), 0u);
}

}  // namespace
}  // namespace archive
