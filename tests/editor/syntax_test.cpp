/*
 * Checks how a keyword colour file is parsed for a file name and how the keywords then colour
 * text, in the editor and in the viewer's rows. Parsing fills the shared Colours(), which
 * LineAttributes reads, so a test loads first and the fixture releases the colours afterwards. A
 * comment state passed by reference carries an open comment from one line to the next.
 */
#include "editor/syntax.hpp"

#include <memory>

#include "editor/text_buffer.hpp"
#include "gtest/gtest.h"
#include "screen/video.hpp"

namespace {

using namespace editor;

constexpr std::uint8_t kBase = 0x17;

const char* const kFile =
    "F> C H CPP\n"
    "int , 1\n"
    "integer,3\n"
    "{,2\n"
    "/*,20\n"
    "*/,22\n"
    "//,21\n"
    "F> BAT CMD\n"
    "echo,4\n";

// Each byte's colour as a letter: '.' the base colour, else the foreground digit in hex.
std::string Shape(std::string_view text, int& state, std::string_view search = {}) {
    std::string out;
    for (std::uint8_t attr : LineAttributes(text, kBase, state, search, false)) {
        if (attr == kBase) {
            out += '.';
        } else if ((attr & 0xF0) != (kBase & 0xF0)) {
            out += 'S';  // the search highlight's own attribute
        } else {
            out += "0123456789ABCDEF"[attr & 0x0F];
        }
    }
    return out;
}

class SyntaxTest : public ::testing::Test {
  protected:
    // 0x4F has background 4 where kBase has 1, so an attribute taken from this slot comes out as S
    // in Shape.
    void SetUp() override { screen::Screen().colours[static_cast<int>(screen::ColourSlot::pulldown)] = 0x4F; }
    void Load(std::string_view name, std::string_view file = kFile) {
        ParseKeywordColours(file, name, Colours());
    }
    void TearDown() override { ReleaseKeywordColours(); }
};

TEST_F(SyntaxTest, SectionsApplyByExtension) {
    struct Case {
        const char* name;
        bool keywords;
    } cases[] = {{"MAIN.C", true},   {"x.cpp", true},   {"a.PP", true},
                 {"FOO.HPP", false}, {"README", false}, {"/src.d/README", false}};
    // Nothing is released between the rows, so the rows without keywords also show that a load
    // drops the earlier ones. PP is accepted because it is part of CPP, while HPP occurs nowhere
    // in "C H CPP"; a dot in a directory name starts no extension.
    for (const Case& c : cases) {
        Load(c.name);
        EXPECT_EQ(!Colours().keywords.empty(), c.keywords) << c.name;
    }
    Load("x.c");
    EXPECT_TRUE(Colours().commentTracking);
    EXPECT_FALSE(Colours().keywordsIgnoreCase);
    Load("x.cpp");
    EXPECT_TRUE(Colours().commentTracking);
    Load("run.bat");
    EXPECT_TRUE(Colours().keywordsIgnoreCase);
    EXPECT_EQ(Colours().keywords.size(), 1u);
}

TEST_F(SyntaxTest, KeywordsNeedADelimiterAfterThem) {
    Load("main.c");
    int state = 0;
    EXPECT_EQ(Shape("integer int x", state), "EEEEEEE.BBB..");  // code 3 is yellow, 1 cyan
    // int is a keyword, but the e after it is no delimiter, so the word stays in the base colour.
    EXPECT_EQ(Shape("interval", state), "........");
    EXPECT_EQ(Shape("{abc", state), "A...");  // one character needs none, and is a delimiter now
    EXPECT_EQ(Shape("x{int", state), ".ABBB");
    EXPECT_NE(Colours().delimiters.find('{'), std::string::npos);
    Load("RUN.BAT");
    EXPECT_EQ(Shape("ECHO Echo", state), "FFFF.FFFF");
    Load("main.c", "F> C\necho,4\n");
    EXPECT_EQ(Shape("ECHO echo", state), ".....FFFF");
}

TEST_F(SyntaxTest, CommentsAcrossLines) {
    Load("main.c");
    int state = 0;
    EXPECT_EQ(Shape("int /* int", state), "BBB.......");
    EXPECT_EQ(state, 1);
    // The comment left open by the line before comes in through state, so the first int is not
    // coloured; the one after the closer is.
    EXPECT_EQ(Shape("int */ int", state), ".......BBB");
    EXPECT_EQ(state, 0);
    EXPECT_EQ(Shape("int // int /*", state), "BBB..........");
    EXPECT_EQ(state, 0);
    state = 1;
    EXPECT_EQ(Shape("int x", state, "x"), "....S");  // the search text shows inside a comment
    EXPECT_EQ(Shape("int", state, "in"), "SS.");

    EditedFile file;
    BuildLines(file, std::make_shared<std::string>("int a /* b\n\nc\nd */ int\nint\n"));
    const auto line = [&](int n) { return LineAt(file, n); };
    EXPECT_EQ(CommentStateAbove(line(1)), 0);
    EXPECT_EQ(CommentStateAbove(line(3)), 1);
    EXPECT_EQ(CommentStateAbove(line(4)), 1);
    EXPECT_EQ(CommentStateAbove(line(5)), 0);
    // The closer typed into the comment ends it for the lines below.
    SetText(*line(3), "c */");
    // The update has to follow SetText, since it is the new text that holds the closer.
    UpdateCommentFlags(*line(3));
    EXPECT_EQ(CommentStateAbove(line(4)), 0);
}

TEST_F(SyntaxTest, AtMostThreeHundredKeywords) {
    std::string file = "F> C\n";
    for (int i = 0; i < 301; ++i) file += "k" + std::to_string(i) + ",1\n";
    Load("a.c", file);
    EXPECT_EQ(Colours().keywords.size(), 300u);
    EXPECT_EQ(Colours().refused, 1);
}

TEST_F(SyntaxTest, KeywordLines) {
    // In ",,2" the first comma is the keyword and the second the separator. Blanks and tabs around
    // keyword and code are dropped, lines without a comma are skipped, and later belongs to a
    // section for another extension.
    Load("a.c", "F> C\n  ,,2\nnoterminator\nnocomma x\n\tspaced\t, 5\nF> other\nlater,1\n");
    ASSERT_EQ(Colours().keywords.size(), 2u);
    EXPECT_EQ(Colours().keywords[0].keyword, ",");
    EXPECT_EQ(Colours().keywords[0].colourCode, 2);
    EXPECT_EQ(Colours().keywords[1].keyword, "spaced");
    EXPECT_EQ(Colours().keywords[1].colourCode, 5);
}

}  // namespace

#include <fstream>

#include "editor/viewer_colouring.hpp"
#include "frame/settings.hpp"
#include "tests/support/temp_dir.hpp"
#include "viewer/row_painter.hpp"

namespace {

TEST(ViewerColouringTest, TheViewersRowsTakeTheKeywordColours) {
    testsupport::TempDir settings("qd-viewcol");
    frame::SetSettingsPath(settings / "quilldeck.SET");
    // The stream is a temporary that closes at the end of this statement, so the keywords are on
    // disk before load reads them.
    std::ofstream(settings / "quilldeck.COL") << "F> C\nint,1\n";
    editor::InstallViewerColouring();
    const viewer::KeywordColouring& stage = viewer::KeywordStage();
    ASSERT_NE(stage.load, nullptr);
    stage.load("/src/main.c");
    viewer::DisplayRow row;
    row.cells = U"\u00e9 int x";
    row.used = static_cast<int>(row.cells.size());
    std::vector<std::uint8_t> attrs(row.cells.size(), 0x17);
    int inComment = 0;
    stage.colour(row, attrs, 0x17, inComment);
    // Attributes go by cell, not by byte: the first letter takes two bytes in UTF-8, yet int is
    // coloured at cells 2 to 4.
    EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0x17, 0x17, 0x1B, 0x1B, 0x1B, 0x17, 0x17}));
    stage.release();
    // The stage is global; emptying it keeps the colouring from reaching later tests.
    viewer::SetKeywordColouring({});
}

}  // namespace
