// Split and build on real files: through the File menu of the panels, and with the faults a real
// machine has (a missing piece, a file-size limit, headers that name paths, a piece that is the
// file itself).
#include "tools/split.hpp"

#include <sys/stat.h>

#include <memory>

#include "tests/support/file_size_limit.hpp"
#include "tests/support/scratch_mount.hpp"
#include "tests/toolsets/tools_fixture.hpp"

namespace {

using namespace toolstest;
using input::RETURN;

constexpr std::size_t kBig = 4000000;

class SplitTest : public PanelsTest {
protected:
    std::string Piece(unsigned number) const { return left_ / tools::PieceName("big.dat", number); }
    // Splits left/big.dat into left with this piece size, answering no box.
    int Split(std::uint64_t size) {
        platform::SetCurrentDirectory(left_.Path().string());
        tools::SplitRequest request;
        request.pieceSize = size;
        return tools::SplitInto("big.dat", request);
    }
    // The names of a directory without the pieces and files a test expects: what is left over.
    static bool NoTemporaryFiles(const fs::path& dir) {
        for (const std::string& name : Names(dir)) {
            if (name.rfind(".", 0) == 0) return false;
        }
        return true;
    }
};

TEST_F(SplitTest, FourMillionBytesSplitIntoThreePiecesAndBuildAgainThroughTheFileMenu) {
    const std::string data = Pattern(kBig);
    WriteBytes(left_ / "big.dat", data);
    ThenGoto("big.d");
    Then([this] { Keys({frame::keys::ALT_F, 'i'}); });
    ThenShows(" Define File Split ", {RETURN});  // 1450000 bytes into "./"
    Then([this, data] {
        EXPECT_EQ(Names(left_.Path()), (std::vector<std::string>{"BIG.000", "BIG.001", "BIG.002", "big.dat"}));
        EXPECT_EQ(fs::file_size(Piece(0)), 1450000u);
        EXPECT_EQ(fs::file_size(Piece(1)), 1450000u);
        EXPECT_EQ(fs::file_size(Piece(2)), 1100291u);
        const std::string first = ReadBytes(Piece(0));
        EXPECT_EQ(first.substr(0, 2), std::string("\x02\x00", 2));
        EXPECT_EQ(first.substr(32, 8), std::string("big.dat\0", 8));
        EXPECT_EQ(first.substr(287, 4), std::string("\x00\x09\x3d\x00", 4));  // 4 000 000
        EXPECT_EQ(first.substr(291) + ReadBytes(Piece(1)) + ReadBytes(Piece(2)), data);
        EXPECT_GE(RowOf(1, "BIG     .002"), 0) << Dump();  // the panel shows the new pieces
    });
    ThenGoto("BIG.001");  // any piece will do
    Then([this] { Keys({frame::keys::ALT_F, 'u'}); });
    Then([this] {
        EXPECT_NE(Dump().find("BUILD"), std::string::npos) << Dump();
        Type(right_.Path().string());
        Keys({RETURN});
    });
    Then([this, data] {
        EXPECT_TRUE(ReadBytes(right_ / "big.dat") == data) << "the built file differs";
        EXPECT_EQ(Names(left_.Path()), std::vector<std::string>{"big.dat"});  // the pieces are gone
        EXPECT_EQ(Names(right_.Path()), std::vector<std::string>{"big.dat"});
    });
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

TEST_F(SplitTest, AMissingMiddlePieceLeavesAnExistingTargetIntact) {
    WriteBytes(left_ / "big.dat", Pattern(kBig));
    ASSERT_EQ(Split(1450000), 0);
    fs::remove(Piece(1));
    WriteBytes(right_ / "big.dat", "keep me");
    Then([this] {
        EXPECT_NE(Dump().find("Error ,"), std::string::npos) << Dump();
        EXPECT_NE(Dump().find("1449709 Bytes written, expected size : 4000000 Bytes"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    EXPECT_EQ(tools::BuildInto(Piece(0), right_.Path().string()), 1);
    EXPECT_EQ(ReadBytes(right_ / "big.dat"), "keep me");
    EXPECT_TRUE(fs::exists(Piece(0)) && fs::exists(Piece(2)));
    EXPECT_TRUE(NoTemporaryFiles(right_.Path()));
}

// A file-size limit with SIGXFSZ ignored makes writes fail with an error: no cut piece and no cut
// file may stay under a name that claims to be complete.
TEST_F(SplitTest, AFileSizeLimitLeavesNoPartialPieceAndNoPartialFile) {
    const std::string data = Pattern(kBig);
    WriteBytes(left_ / "big.dat", data);
    ASSERT_EQ(Split(1450000), 0);
    auto limit = std::make_unique<testsupport::FileSizeLimit>(2000000);
    ASSERT_TRUE(limit->Set());
    testsupport::TempDir out{"qd-split-out"};
    platform::SetCurrentDirectory(left_.Path().string());
    Then([this] {
        EXPECT_NE(Dump().find("Write Error"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    tools::SplitRequest request;
    request.pieceSize = 3000000;
    request.destination = out.Path().string();
    const int split = tools::SplitInto("big.dat", request);
    WriteBytes(right_ / "big.dat", "old");
    Then([this] {
        EXPECT_NE(Dump().find("Error ,"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    const int build = tools::BuildInto(Piece(0), right_.Path().string());
    limit.reset();
    EXPECT_EQ(split, 1);
    EXPECT_TRUE(Names(out.Path()).empty()) << Names(out.Path()).size();
    EXPECT_EQ(build, 1);
    EXPECT_EQ(ReadBytes(right_ / "big.dat"), "old");
    EXPECT_TRUE(NoTemporaryFiles(right_.Path()));
    EXPECT_TRUE(fs::exists(Piece(0)) && fs::exists(Piece(1)) && fs::exists(Piece(2)));
}

// A read-only destination (a volume mounted read-only, or read-only files of the names to write):
// the split and the build say "File open error" and leave the source, the pieces and the old files
// as they were.
TEST_F(SplitTest, AReadOnlyDestinationLosesNothing) {
    const std::string data = Pattern(kBig);
    WriteBytes(left_ / "big.dat", data);
    ASSERT_EQ(Split(1450000), 0);
    const std::string ro = right_ / "ro";
    testsupport::ScratchMount mount(ro, true);
    const std::string files = right_ / "files";
    fs::create_directories(files);
    WriteBytes(files + "/BIG.000", "old piece");
    WriteBytes(files + "/big.dat", "old file");
    chmod((files + "/BIG.000").c_str(), 0444);
    chmod((files + "/big.dat").c_str(), 0444);
    struct Case {
        std::string destination;
        bool mounted;
    } cases[] = {{ro, mount.Mounted()}, {files, true}};
    for (const Case& c : cases) {
        if (!c.mounted) continue;  // no read-only volume without root
        platform::SetCurrentDirectory(left_.Path().string());
        ThenShows("File open error " + c.destination + "/BIG.000", {RETURN});
        tools::SplitRequest request;
        request.pieceSize = 1450000;
        request.destination = c.destination;
        EXPECT_EQ(tools::SplitInto("big.dat", request), 1) << c.destination;
        ThenShows("File open error " + c.destination + "/big.dat", {RETURN});
        EXPECT_EQ(tools::BuildInto(Piece(0), c.destination), 1) << c.destination;
        EXPECT_TRUE(ReadBytes(left_ / "big.dat") == data);
        EXPECT_EQ(Names(left_.Path()),
                  (std::vector<std::string>{"BIG.000", "BIG.001", "BIG.002", "big.dat"}));
        EXPECT_TRUE(NoTemporaryFiles(c.destination)) << c.destination;
    }
    if (mount.Mounted()) {
        EXPECT_TRUE(Names(ro).empty());
    }
    EXPECT_EQ(ReadBytes(files + "/BIG.000"), "old piece");
    EXPECT_EQ(ReadBytes(files + "/big.dat"), "old file");
}

TEST_F(SplitTest, PieceSizesThatHoldNoDataAreRefused) {
    WriteBytes(left_ / "big.dat", "0123456789");
    Then([this] {
        EXPECT_NE(Dump().find(" The size must be more than 291 Bytes ! "), std::string::npos) << Dump();
        Keys({RETURN});
    });
    EXPECT_EQ(Split(291), 1);
    EXPECT_EQ(Names(left_.Path()), std::vector<std::string>{"big.dat"});
    // 292: one data byte in piece 000, the other nine in piece 001.
    EXPECT_EQ(Split(292), 0);
    EXPECT_EQ(fs::file_size(Piece(0)), 292u);
    EXPECT_EQ(fs::file_size(Piece(1)), 9u);
    fs::rename(left_ / "big.dat", left_ / "orig");
    EXPECT_EQ(tools::BuildInto(Piece(1), ""), 0);
    EXPECT_EQ(ReadBytes(left_ / "big.dat"), "0123456789");
}

TEST_F(SplitTest, HexadecimalPieceNumbersAndTheEmptyPieceAtAnExactEnd) {
    // 1 byte in piece 000 and ten full pieces of 292 bytes: 001 ... 00A, then an empty 00B.
    const std::string data = Pattern(1 + 10 * 292);
    WriteBytes(left_ / "big.dat", data);
    EXPECT_EQ(Split(292), 0);
    EXPECT_TRUE(fs::exists(left_ / "BIG.00A"));
    EXPECT_FALSE(fs::exists(left_ / "BIG.010"));
    EXPECT_EQ(fs::file_size(left_ / "BIG.00B"), 0u);
    fs::remove(left_ / "big.dat");
    EXPECT_EQ(tools::BuildInto(Piece(0), right_.Path().string()), 0);
    EXPECT_TRUE(ReadBytes(right_ / "big.dat") == data);
    EXPECT_EQ(Names(left_.Path()), std::vector<std::string>{"BIG.00B"});  // not needed, so not used
}

TEST_F(SplitTest, HeadersThatNameAPathOrNothingAreRefused) {
    auto header = [](std::uint16_t kind, const std::string& name, bool terminated = true) {
        std::string bytes = tools::EncodeSplitHeader({kind == 9 ? tools::kSplitKindSmall : kind, "x", 5});
        bytes.replace(32, 255, std::string(255, terminated ? '\0' : 'n'));
        if (terminated) bytes.replace(32, name.size(), name);
        if (kind == 9) bytes[0] = 9;
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a path", header(2, "../escaped")},
        {"a path below", header(2, "sub/file")},
        {"the root", header(2, "/")},
        {"dot", header(2, ".")},
        {"dot dot", header(2, "..")},
        {"empty", header(2, "")},
        {"no terminator", header(2, "", false)},
        {"unknown kind", header(9, "file")},
        {"too short", header(2, "file").substr(0, 200)},
        {"large kind cut", header(3, "file").substr(0, 293)},
    };
    for (const auto& c : cases) {
        WriteBytes(left_ / "P.000", c.bytes);
        Then([this] {
            EXPECT_NE(Dump().find(" Source file error '" + (left_ / "P.000") + "' ! "), std::string::npos) << Dump();
            Keys({RETURN});
        });
        EXPECT_EQ(tools::BuildInto(left_ / "P.000", right_.Path().string()), 1) << c.what;
        EXPECT_TRUE(Names(right_.Path()).empty()) << c.what;
        EXPECT_TRUE(fs::exists(left_ / "P.000")) << c.what;
    }
    EXPECT_FALSE(fs::exists(right_.Path().parent_path() / "escaped"));
}

TEST_F(SplitTest, TheLargeHeaderKindIsRead) {
    // Files of 4 GiB and more get kind 3 with an 8-byte size; a small one is read the same way.
    tools::SplitHeader large = tools::MakeSplitHeader("disk.img", 5ull << 32);
    EXPECT_EQ(large.kind, tools::kSplitKindLarge);
    EXPECT_EQ(tools::EncodeSplitHeader(large).size(), tools::kLargeSplitHeaderSize);
    EXPECT_EQ(tools::MakeSplitHeader("a", 0xFFFFFFFFull).kind, tools::kSplitKindSmall);
    tools::SplitHeader small{tools::kSplitKindLarge, "large.txt", 5};
    WriteBytes(left_ / "L.000", tools::EncodeSplitHeader(small) + "hello");
    EXPECT_EQ(tools::BuildInto(left_ / "L.000", right_.Path().string()), 0);
    EXPECT_EQ(ReadBytes(right_ / "large.txt"), "hello");
}

TEST_F(SplitTest, ThePiecesAreNeverTheFileItself) {
    // A source whose own name is its first piece's.
    WriteBytes(left_ / "A.000", "precious");
    platform::SetCurrentDirectory(left_.Path().string());
    Then([this] {
        EXPECT_NE(Dump().find("is the file to split"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    tools::SplitRequest request;
    request.pieceSize = 1000;
    EXPECT_EQ(tools::SplitInto("A.000", request), 1);
    EXPECT_EQ(ReadBytes(left_ / "A.000"), "precious");
    // A second name of the file in the place of a piece.
    WriteBytes(left_ / "big.dat", "precious too");
    fs::create_hard_link(left_ / "big.dat", left_ / "BIG.000");
    Then([this] {
        EXPECT_NE(Dump().find("is the file to split"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    EXPECT_EQ(Split(1000), 1);
    EXPECT_EQ(ReadBytes(left_ / "big.dat"), "precious too");
    fs::remove(left_ / "BIG.000");
    // A header whose name is the first piece's: the build would replace the piece it reads.
    WriteBytes(left_ / "P.000", tools::EncodeSplitHeader({tools::kSplitKindSmall, "P.000", 5}) + "hello");
    const std::string before = ReadBytes(left_ / "P.000");
    Then([this] {
        EXPECT_NE(Dump().find("is a piece of the file"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    EXPECT_EQ(tools::BuildInto(left_ / "P.000", ""), 1);
    EXPECT_EQ(ReadBytes(left_ / "P.000"), before);
    EXPECT_TRUE(NoTemporaryFiles(left_.Path()));
}

TEST_F(SplitTest, ACancelledSplitOrBuildLeavesNoPartialFile) {
    const std::string data = Pattern(kBig);
    WriteBytes(left_ / "big.dat", data);
    Keys({input::ESC});  // seen after the first block
    ThenShows(" Cancel operation ? ", {'y'});
    EXPECT_EQ(Split(3000000), 0);
    EXPECT_EQ(Names(left_.Path()), std::vector<std::string>{"big.dat"});
    ASSERT_EQ(Split(1450000), 0);
    WriteBytes(right_ / "big.dat", "old");
    Keys({input::ESC});
    ThenShows(" Cancel operation ? ", {'y'});
    EXPECT_EQ(tools::BuildInto(Piece(0), right_.Path().string()), 0);
    EXPECT_EQ(ReadBytes(right_ / "big.dat"), "old");
    EXPECT_EQ(Names(right_.Path()), std::vector<std::string>{"big.dat"});
    EXPECT_EQ(Names(left_.Path()).size(), 4u);  // the pieces stay
}

// The right directory stands for a diskette drive: a volume on a removable device gets A:.
class RemovableSplitTest : public SplitTest {
protected:
    void SetUp() override {
        SplitTest::SetUp();
        fs::create_directories(sys_.Path() / "qdfloppy0");
        WriteBytes(sys_ / "qdfloppy0/removable", "1\n");
        platform::MountSource source;
        source.tableText = "/dev/root / ext4 rw 0 0\n/dev/qdfloppy0 " + right_.Path().string() + " ext4 rw 0 0\n";
        source.sysBlockDir = sys_.Path().string();
        source.labelDir = sys_.Path().string();
        platform::SetMountSource(source);
    }
    void TearDown() override {
        platform::SetMountSource(platform::MountSource{});
        SplitTest::TearDown();
    }
    testsupport::TempDir sys_{"qd-sys"};
};

TEST_F(RemovableSplitTest, EachPieceAsksForItsDiskAndTheBuildKeepsThePieces) {
    ASSERT_EQ(platform::DriveLetter(platform::DriveOfPath(right_.Path().string())), 'A');
    const std::string data = Pattern(kBig);
    WriteBytes(left_ / "big.dat", data);
    for (int disk = 0; disk < 3; ++disk) ThenShows("Enter disk in drive A !", {RETURN});
    platform::SetCurrentDirectory(left_.Path().string());
    tools::SplitRequest request;
    request.destination = right_.Path().string();
    EXPECT_EQ(tools::SplitInto("big.dat", request), 0);
    EXPECT_EQ(Names(right_.Path()), (std::vector<std::string>{"BIG.000", "BIG.001", "BIG.002"}));
    // A piece that is not there is asked for until it is.
    fs::rename(right_ / "BIG.002", left_ / "kept");
    Then([this] {
        EXPECT_NE(Dump().find(" Enter disk with file '" + (right_ / "BIG.002") + "' in drive 'A'"), std::string::npos) << Dump();
        fs::rename(left_ / "kept", right_ / "BIG.002");
        Keys({RETURN});
    });
    fs::remove(left_ / "big.dat");
    EXPECT_EQ(tools::BuildInto(right_ / "BIG.000", left_.Path().string()), 0);
    EXPECT_TRUE(ReadBytes(left_ / "big.dat") == data);
    EXPECT_EQ(Names(right_.Path()).size(), 3u);  // pieces on a diskette stay
}

TEST_F(RemovableSplitTest, FitToDiskFillsTheDiskWhateverSizeWasTyped) {
    WriteBytes(left_ / "big.dat", Pattern(kBig));
    ThenShows("Enter disk in drive A !", {RETURN});
    platform::SetCurrentDirectory(left_.Path().string());
    tools::SplitRequest request;
    request.destination = right_.Path().string();
    request.fitToDisk = true;  // the disk has room for the whole file
    EXPECT_EQ(tools::SplitInto("big.dat", request), 0);
    EXPECT_EQ(Names(right_.Path()), std::vector<std::string>{"BIG.000"});
    EXPECT_EQ(fs::file_size(right_ / "BIG.000"), kBig + 291);
}

TEST_F(RemovableSplitTest, EscAtTheDiskQuestionEndsTheSplit) {
    WriteBytes(left_ / "big.dat", Pattern(kBig));
    ThenShows("Enter disk in drive A !", {RETURN});
    ThenShows("Enter disk in drive A !", {input::ESC});
    platform::SetCurrentDirectory(left_.Path().string());
    tools::SplitRequest request;
    request.destination = right_.Path().string();
    EXPECT_EQ(tools::SplitInto("big.dat", request), 0);
    EXPECT_EQ(Names(right_.Path()), std::vector<std::string>{"BIG.000"});
}

}  // namespace
