// UTF-8 sequence lengths by lead byte, and decoding that agrees with them.
#include "platform/text.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Utf8SequenceLengthTest, EveryLeadByte) {
    const struct {
        unsigned first;
        unsigned last;
        std::size_t length;
    } ranges[] = {
        {0x00, 0x7F, 1}, {0x80, 0xBF, 0}, {0xC0, 0xC1, 0}, {0xC2, 0xDF, 2},
        {0xE0, 0xEF, 3}, {0xF0, 0xF4, 4}, {0xF5, 0xFF, 0},
    };
    for (const auto& range : ranges) {
        for (unsigned byte = range.first; byte <= range.last; ++byte) {
            EXPECT_EQ(Utf8SequenceLength(static_cast<unsigned char>(byte)), range.length) << std::hex << byte;
        }
    }
}

TEST(Utf8SequenceLengthTest, DecodingTakesThatManyBytesOfAValidSequence) {
    for (const std::string text : {"A", "\xC3\xA4", "\xE2\x94\x80", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"}) {
        std::size_t pos = 0;
        bool invalid = true;
        DecodeUtf8(text, pos, &invalid);
        EXPECT_FALSE(invalid) << text;
        EXPECT_EQ(pos, Utf8SequenceLength(static_cast<unsigned char>(text[0]))) << text;
    }
    // Overlong forms, surrogates and code points past U+10FFFF take one byte each.
    for (const std::string text : {"\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3"}) {
        std::size_t pos = 0;
        bool invalid = false;
        DecodeUtf8(text, pos, &invalid);
        EXPECT_TRUE(invalid) << text;
        EXPECT_EQ(pos, 1u) << text;
    }
}

}  // namespace
}  // namespace platform
