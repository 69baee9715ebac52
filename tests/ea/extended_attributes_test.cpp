/*
 * Tests reading, copying and writing the extended attributes of files, using real "user."
 * attributes in a temporary directory. The fixture sets and reads them with the system calls
 * directly, so what the ea functions store is checked without relying on those functions. Values
 * with a type and a length are built by one helper, which can also falsify the length. Where the
 * file system has no user attributes, the tests are skipped.
 */
#include "ea/extended_attributes.hpp"

#include <sys/xattr.h>

#include <string>

#include "input/keys.hpp"
#include "tests/fileops/fileops_test.hpp"

namespace {

using testsupport::FileOpsTest;

// Puts the type and the length in front of the data, each as two bytes with the low one first:
// Typed(0xFFFD, "abc") gives FD FF 03 00 and then "abc". With lengthAdjust -1 the length bytes
// become 02 00 while all three characters stay.
std::string Typed(std::uint16_t type, std::string_view data, int lengthAdjust = 0) {
    std::string value;
    value += static_cast<char>(type & 0xFF);
    value += static_cast<char>(type >> 8);
    const std::uint16_t length = static_cast<std::uint16_t>(data.size() + lengthAdjust);
    value += static_cast<char>(length & 0xFF);
    value += static_cast<char>(length >> 8);
    value += data;
    return value;
}

class EaTest : public FileOpsTest {
  protected:
    void SetUp() override {
        FileOpsTest::SetUp();
        Write("f", "x");
        // Tries an empty attribute to learn whether the file system takes them. It is removed
        // again below, because the tests expect "f" to start with none.
        if (setxattr(Path("f").c_str(), "user.probe", "", 0, 0) != 0)
            GTEST_SKIP() << "the temporary directory's file system has no user extended attributes";
        removexattr(Path("f").c_str(), "user.probe");
    }
    void Set(const std::string& file, const std::string& name, const std::string& value) {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_EQ(setxattr(Path(file).c_str(), ("user." + name).c_str(), value.data(), value.size(), 0), 0);
    }
    std::string Get(const std::string& file, const std::string& name) {
        char buffer[1024];
        const ssize_t n = getxattr(Path(file).c_str(), ("user." + name).c_str(), buffer, sizeof buffer);
        return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<std::size_t>(n));
    }
};

TEST_F(EaTest, WellFormedValues) {
    // The last case is a single byte, too short even for the four bytes of type and length.
    struct Case {
        std::string value;
        bool wellFormed;
    } cases[] = {
        {Typed(0xFFFD, "abc"), true},
        {Typed(0xFFFD, "abc", -1), false},  // length word one short
        {Typed(0xFFDF, "anything"), true},  // multi-value
        {Typed(0xFFFC, "text"), false},     // zero-terminated kind
        {Typed(0x1234, "x"), false},        // not a known type
        {std::string("\xFD"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(ea::IsWellFormedEa(c.value), c.wellFormed);
    EXPECT_STREQ(ea::EaTypeOf(0x4242).description, "Non conventional format");
    EXPECT_STREQ(ea::EaTypeOf(0xFFF9).description, "Length preceeded icon");
}

TEST_F(EaTest, FileWithoutAttributes) {
    // A file without any attributes gives 5. One that has attributes but no long name gives 0, as
    // LongNameMustBeOnePlainName shows.
    EXPECT_EQ(ea::ReadEaList(Path("f")), 5);
    Write("g", "y");
    EXPECT_EQ(ea::CopyEas(Path("f"), Path("g"), false), 0);
    // Starts with a text in it to show that name is emptied even when the call returns an error.
    std::string name = "kept";
    std::uint16_t type = 0;
    EXPECT_EQ(ea::ReadLongNameEa(Path("f"), name, type), 5);
    EXPECT_EQ(name, "");
}

TEST_F(EaTest, CopyKeepsEveryValueByteForByte) {
    // The length has to be given, since the literal begins with a zero byte and would otherwise
    // make an empty string.
    Set("f", "comment", std::string("\0\1\2binary", 9));
    Set("f", "multi", Typed(0xFFDF, "m"));
    Set("f", "asciiz", Typed(0xFFFC, "native values carry no type"));
    Set("f", ".LONGNAME", Typed(0xFFFD, "bad", -1));  // a long name that is not well formed is left out
    Write("g", "y");
    EXPECT_EQ(ea::CopyEas(Path("f"), Path("g"), false), 0);
    EXPECT_EQ(Get("g", "comment"), std::string("\0\1\2binary", 9));
    EXPECT_EQ(Get("g", "multi"), Typed(0xFFDF, "m"));
    EXPECT_EQ(Get("g", "asciiz"), Typed(0xFFFC, "native values carry no type"));
    EXPECT_EQ(Get("g", ".LONGNAME"), "<none>");
    // The list is shared between calls, and a finished copy must not leave entries behind in it.
    EXPECT_TRUE(ea::EaList().empty());
}

TEST_F(EaTest, LongNameWrittenAndRead) {
    EXPECT_EQ(ea::WriteLongNameEa(Path("f"), "/data/LONGFILENAME.TEXT"), 0);
    const std::string value = Get("f", ".LONGNAME");
    // Four bytes of type and length, then the 17 characters of the name and a closing zero. The
    // directory part is not stored, and reading drops the zero again.
    ASSERT_EQ(value.size(), 4u + 18u);
    EXPECT_EQ(value, Typed(0xFFFD, std::string("LONGFILENAME.TEXT\0", 18)));
    std::string name;
    std::uint16_t type = 0;
    EXPECT_EQ(ea::ReadLongNameEa(Path("f"), name, type), 0);
    EXPECT_EQ(name, "LONGFILENAME.TEXT");
    EXPECT_EQ(type, 0xFFFD);
}

TEST_F(EaTest, LongNameMustBeOnePlainName) {
    Set("f", "other", "1");
    std::string name;
    std::uint16_t type = 0;
    EXPECT_EQ(ea::ReadLongNameEa(Path("f"), name, type), 0);  // attributes, but no long name
    EXPECT_EQ(name, "");
    for (const std::string& bad : {std::string("../../etc/passwd"), std::string(".."), std::string("a/b"),
                                  std::string(300, 'n'), std::string()}) {
        // The type and length are right in each case, so it is the name itself that gets refused.
        Set("f", ".LONGNAME", Typed(0xFFFD, bad + std::string(1, '\0')));
        EXPECT_EQ(ea::ReadLongNameEa(Path("f"), name, type), 0);
        EXPECT_EQ(name, "") << bad;
    }
}

TEST_F(EaTest, WriteErrorIsShownWithItsText) {
    // Gives the copy something to write, so that it runs into the missing target.
    Set("f", "comment", "c");
    // A target that cannot take attributes: a missing file.
    AtNextWait([&] {
        EXPECT_NE(Dump().find("EA-Error,  Code 2 "), std::string::npos) << Dump();
        Keys({input::RETURN});
    });
    EXPECT_EQ(ea::CopyEas(Path("f"), Path("missing"), false), 2);
    EXPECT_STREQ(ea::EaErrorText(282), "EA-Error, EAS_NOT_SUPPORTED");
    EXPECT_STREQ(ea::EaErrorText(277), "EA-Error, EA_TABLE_FULL");
}

}  // namespace
