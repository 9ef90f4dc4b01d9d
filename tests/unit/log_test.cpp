// The log line: prefix, newline and its length limit.
#include "core/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Logged(const std::string& text) {
    testing::internal::CaptureStderr();
    LogMessage("%s", text.c_str());
    return testing::internal::GetCapturedStderr();
}

TEST(LogMessage, AShortLineIsWrittenWhole) { EXPECT_EQ(Logged("hello"), "dar-od: hello\n"); }

TEST(LogMessage, ALongLineIsCutAt255Bytes) {
    std::string out = Logged(std::string(600, 'a'));
    ASSERT_EQ(out.size(), 256u);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.rfind("dar-od: aaa", 0), 0u);
}

TEST(LogMessage, TheCutNeverSplitsAUtf8Character) {
    // "dar-od: " and 246 bytes end at 254; the next two-byte character would
    // end past 255 and goes whole.
    std::string text = std::string(246, 'a');
    for (int i = 0; i < 20; ++i) text += "\xd0\xb6";
    std::string out = Logged(text);
    EXPECT_EQ(out, "dar-od: " + std::string(246, 'a') + "\n");
    // A three-byte character that fits ends the line whole.
    out = Logged(std::string(244, 'a') + "\xe2\x82\xac\xe2\x82\xac");
    EXPECT_EQ(out, "dar-od: " + std::string(244, 'a') + "\xe2\x82\xac\n");
}

}  // namespace
