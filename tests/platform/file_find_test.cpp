// The file finder: wildcard matching without regard to case, and the find-first / find-next
// walk over one folder's entries.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/runtime/file_find.h"
#include "platform/runtime/text.h"

namespace {

namespace fs = std::filesystem;

// Tests the matching rule by itself on pairs of pattern and name, then the finder on real entries
// in a temporary folder. The fixture creates a new folder for each test and removes it afterwards,
// and tests fill it before they start a search. FindFile starts a search without making an entry
// current; FindNextFile then steps to one and reports whether more follow.
struct MatchCase {
    std::u16string pattern;
    std::u16string name;
    bool bMatches;
};

TEST(WildcardTest, StarsAndQuestionMarksIgnoringCase) {
    const MatchCase cases[] = {
        {u"*.bmp", u"cat.bmp", true},
        {u"*.bmp", u"SUN.BMP", true},
        {u"*.bmp", u"Frog.Bmp", true},
        {u"*.bmp", u".bmp", true},
        {u"*.bmp", u"cat.bmpx", false},
        {u"*.bmp", u"cat.bm", false},
        {u"*.bmp", u"cat.png", false},
        {u"*.bmp", u"a.bmp.bmp", true},
        {u"*.bmp", u"a.bmp.png", false},
        {u"c?t.*", u"cat.bmp", true},
        {u"c?t.*", u"ct.bmp", false},
        {u"*", u"", true},
        {u"", u"", true},
        {u"", u"a", false},
        {u"a*b*c", u"aXbYbZc", true},
        {u"a*b*c", u"aXbYbZ", false},
        {u"\u00c9t\u00e9.bmp", u"\u00e9T\u00c9.BMP", true},
    };
    for (const MatchCase& c : cases) {
        // The texts are turned into UTF-8 for the failure message, since a char stream cannot
        // print UTF-16 strings.
        EXPECT_EQ(platform::WildcardMatches(c.pattern, c.name), c.bMatches)
            << platform::Utf8FromWide(c.pattern) << " / " << platform::Utf8FromWide(c.name);
    }
}

class FileFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so it needs a buffer it can change and not
        // a constant string.
        std::string pattern = (fs::temp_directory_path() / "saltiro-find-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure here instead of throwing out of the
        // clean-up.
        std::error_code error;
        fs::remove_all(m_folder, error);
    }
    // The stream is a temporary, so the file is written and closed by the end of the statement.
    void Touch(const std::string& name) { std::ofstream(m_folder / name) << "x"; }
    CString Pattern(const std::string& wildcard) const {
        return platform::WideFromUtf8((m_folder / wildcard).string());
    }
    // Every name the finder gives, walked as the program walks it.
    static std::vector<std::string> Walk(CFileFind& finder, const CString& pattern) {
        std::vector<std::string> names;
        BOOL bWorking = finder.FindFile(pattern.c_str());
        while (bWorking) {
            // FALSE here means that the entry just reached is the last one, not that there is
            // none. The name is therefore still read after it; testing the result first would lose
            // the last match.
            bWorking = finder.FindNextFile();
            names.push_back(platform::Utf8FromWide(finder.GetFileName()));
        }
        return names;
    }

    fs::path m_folder;
};

TEST_F(FileFindTest, EveryMatchingEntryComesOnceInNameOrder) {
    Touch("b.bmp");
    Touch("A.BMP");
    Touch("c.txt");
    Touch(".hidden.bmp");
    fs::create_directory(m_folder / "d.bmp");
    CFileFind finder;
    // The dot sorts ahead of the letters, and a folder whose name matches is listed like a file.
    EXPECT_EQ(Walk(finder, Pattern("*.bmp")),
              (std::vector<std::string>{".hidden.bmp", "A.BMP", "b.bmp", "d.bmp"}));
    // Walking past the end makes nothing current.
    EXPECT_EQ(finder.FindNextFile(), FALSE);
    EXPECT_TRUE(finder.GetFileName().empty());
    finder.Close();
    // The same finder starts a new search after Close, with nothing left over from the first.
    EXPECT_EQ(Walk(finder, Pattern("c.*")), std::vector<std::string>{"c.txt"});
}

TEST_F(FileFindTest, NothingIsCurrentBeforeTheFirstStepOrAfterClose) {
    Touch("one.bmp");
    CFileFind finder;
    ASSERT_NE(finder.FindFile(Pattern("*.bmp").c_str()), FALSE);
    EXPECT_TRUE(finder.GetFileName().empty());
    EXPECT_EQ(finder.FindNextFile(), FALSE) << "the only match is the last one";
    EXPECT_EQ(platform::Utf8FromWide(finder.GetFileName()), "one.bmp");
    finder.Close();
    EXPECT_TRUE(finder.GetFileName().empty());
    EXPECT_EQ(finder.FindNextFile(), FALSE);
}

TEST_F(FileFindTest, NoMatchOrNoFolderFindsNothing) {
    Touch("one.txt");
    CFileFind finder;
    EXPECT_EQ(finder.FindFile(Pattern("*.bmp").c_str()), FALSE);
    // A missing folder gives the same answer as a folder without matches.
    EXPECT_EQ(finder.FindFile(Pattern("missing/*.bmp").c_str()), FALSE);
    EXPECT_EQ(finder.FindFile(nullptr), FALSE);
    // After a failed search there is nothing to step to, so the finder behaves as if it had never
    // been started.
    EXPECT_EQ(finder.FindNextFile(), FALSE);
    EXPECT_TRUE(finder.GetFileName().empty());
}

}  // namespace
