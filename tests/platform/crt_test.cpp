// The C run-time stand-ins: the elapsed-time clock, the multibyte conversion, and the
// executable's path.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/runtime/crt.h"
#include "platform/runtime/module.h"
#include "platform/runtime/win_thread.h"

namespace {

// Exercises three groups of run-time functions through their return values and the buffers they
// fill. The clock is read on both sides of a sleep. The conversion cases make a measuring call
// first and use its count to size the buffer of the converting call. The path tests fetch the
// running program's own path, shorten it in place and compare the result with
// platform::ExecutableFolder, so they depend on the name of the test binary.
TEST(ClockTest, CountsElapsedMillisecondsNotProcessorTime) {
    const std::clock_t start = crt::clock();
    Sleep(60);  // no processor time is spent here
    const std::clock_t elapsed = crt::clock() - start;
    EXPECT_GE(elapsed, 60);
    // The extra second allows for a late wake-up on a busy machine.
    EXPECT_LT(elapsed, 60 + 1000);
    EXPECT_EQ(crt::kClocksPerSecond, 1000);
}

struct ConversionCase {
    std::u16string text;
    std::string bytes;
};

void PrintTo(const ConversionCase& c, std::ostream* out) {
    *out << "\"" << c.bytes << "\"";
}

class MultibyteTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(MultibyteTest, MeasureThenConvert) {
    const ConversionCase& c = GetParam();
    const size_t n = crt::wcstombs(nullptr, c.text.c_str(), 0);
    ASSERT_EQ(n, c.bytes.size());
    // The 0x7F filling shows that the zero checked at index n was written by the conversion. For
    // U+1F600, n is 4 and the buffer holds 5 bytes.
    std::string converted(n + 1, '\x7F');
    EXPECT_EQ(crt::wcstombs(converted.data(), c.text.c_str(), n + 1), n);
    EXPECT_EQ(converted[n], '\0');
    converted.resize(n);
    EXPECT_EQ(converted, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MultibyteTest,
    testing::Values(
        ConversionCase{u"", ""},
        ConversionCase{u"/opt/saltiro/bin/SamplesConfig.xml", "/opt/saltiro/bin/SamplesConfig.xml"},
        ConversionCase{u"/home/ユーザー/é",
                       "/home/\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC/\xC3\xA9"},
        ConversionCase{u"\U0001F600", "\xF0\x9F\x98\x80"}));

TEST(MultibyteTest, CharacterThatCannotBeConvertedFails) {
    // 0xDC80 is a low surrogate with no high one before it; the two good characters ahead of it do
    // not turn the failure into a partial count.
    const char16_t lone[] = {u'/', u'a', 0xDC80, u'b', 0};
    EXPECT_EQ(crt::wcstombs(nullptr, lone, 0), static_cast<size_t>(-1));
    char out[16] = {};
    EXPECT_EQ(crt::wcstombs(out, lone, sizeof out), static_cast<size_t>(-1));
    // Here a high surrogate is followed by an ordinary character instead of its low half.
    const char16_t unpaired[] = {0xD83D, u'x', 0};
    EXPECT_EQ(crt::wcstombs(nullptr, unpaired, 0), static_cast<size_t>(-1));
}

TEST(MultibyteTest, ShortBufferHoldsOnlyWholeCharacters) {
    char out[4] = {'#', '#', '#', '#'};
    // "aé" needs 3 bytes: with room for 2 only the 'a' fits, and no terminator is written
    // beyond what fits.
    EXPECT_EQ(crt::wcstombs(out, u"a\u00E9", 2), 1u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[2], '#');
}

TEST(ModulePathTest, ExecutablePathAndItsFolder) {
    char16_t path[4096];
    const DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, 4096u);
    EXPECT_EQ(path[0], u'/');
    const std::u16string full(path, length);
    EXPECT_TRUE(full.ends_with(u"/platform_test") || full.ends_with(u"/platform_threads_test"));

    // Cuts the buffer in place, which is why the whole path was copied into full beforehand.
    EXPECT_TRUE(PathRemoveFileSpecW(path));
    EXPECT_EQ(std::u16string(path), platform::ExecutableFolder());
    EXPECT_EQ(full.substr(0, full.rfind(u'/')), platform::ExecutableFolder());

    char16_t tiny[8];
    EXPECT_EQ(GetModuleFileNameW(nullptr, tiny, 8), 8u);  // cut short, and says so
    // Eight units hold seven characters and the terminator.
    EXPECT_EQ(std::u16string(tiny), full.substr(0, 7));
}

TEST(ModulePathTest, PathEditingStaysInsideItsBuffer) {
    char16_t root[] = u"/";
    EXPECT_FALSE(PathRemoveFileSpecW(root));
    char16_t top[] = u"/saltiro";
    EXPECT_TRUE(PathRemoveFileSpecW(top));
    EXPECT_EQ(std::u16string(top), u"/");

    char16_t buffer[12] = u"/opt/bin";
    // The 12 is the size of the whole buffer, not the room left: 8 characters are there already,
    // so 3 more fit before the terminator.
    StrCatBuffW(buffer, u"/SamplesConfig.xml", 12);
    EXPECT_EQ(std::u16string(buffer), u"/opt/bin/Sa");
}

}  // namespace
