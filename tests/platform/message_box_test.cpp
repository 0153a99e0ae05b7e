// Message boxes reach the test's handler with their text, caption and type.

#include <gtest/gtest.h>

#include "platform/framework.h"
#include "platform/testing/test_hooks.h"

namespace {

// Records each message box request in place of showing it and supplies the answer a user would
// give. SetUp installs a handler that captures the fixture, the tests raise boxes and then read
// the recorded requests, and TearDown removes the handler, which would otherwise point into a
// destroyed fixture.
class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    void TearDown() override { platform::SetMessageBoxHandler(nullptr); }

    std::vector<platform::MessageBoxRequest> requests;
    int answer = IDOK;
};

TEST_F(MessageBoxTest, FrameworkBoxCarriesTheApplicationTitle) {
    EXPECT_EQ(AfxMessageBox(u"Failed to initialize Kinect", MB_OK), IDOK);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, u"Failed to initialize Kinect");
    EXPECT_EQ(requests[0].caption, u"Saltiro");
    EXPECT_EQ(requests[0].type, MB_OK);
}

TEST_F(MessageBoxTest, PlatformBoxKeepsItsCaptionTypeAndAnswer) {
    answer = IDNO;
    EXPECT_EQ(
        MessageBoxW(nullptr, u"Unable to open hyperlink:", u"Link", MB_YESNO | MB_ICONEXCLAMATION),
        IDNO);
    // The null caption arrives as "Error". The answer is still IDNO, though an MB_OK box has no
    // such button: the handler's value comes back unchanged.
    EXPECT_EQ(MessageBoxW(nullptr, u"text", nullptr, MB_OK), IDNO);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].caption, u"Link");
    EXPECT_EQ(requests[0].type, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(requests[1].caption, u"Error");
}

TEST_F(MessageBoxTest, BeepsAreCounted) {
    // The count runs on across tests, so only the difference is checked.
    const int before = platform::MessageBeepCount();
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_EQ(platform::MessageBeepCount(), before + 1);
}

}  // namespace
