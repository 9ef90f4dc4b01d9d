// dar-odpam's conversation function and caller check, without PAM.
#include <gtest/gtest.h>
#include <pwd.h>

#include <cstring>
#include <vector>

// dar-odpam is its own program, not part of the dar-od library: its units are
// compiled into this test directly.
#include "tools/dar-odpam/caller_check.cpp"
#include "tools/dar-odpam/pam_conversation.cpp"

namespace {

struct Conversation {
    std::vector<pam_message> storage;
    std::vector<const pam_message*> pointers;
    explicit Conversation(const std::vector<int>& styles) {
        for (int s : styles) storage.push_back({s, "text"});
        for (auto& m : storage) pointers.push_back(&m);
    }
    int Talk(pam_response** out, const char* password) {
        return PamConversation(static_cast<int>(pointers.size()), pointers.data(), out,
                               const_cast<char*>(password));
    }
};

// Every prompt, with or without echo, gets its own copy of the password;
// informational and error messages get no answer.
TEST(CompanionPamConversation, AnswersEveryPromptWithThePassword) {
    Conversation c({PAM_PROMPT_ECHO_OFF, PAM_TEXT_INFO, PAM_PROMPT_ECHO_ON, PAM_ERROR_MSG});
    pam_response* r = nullptr;
    ASSERT_EQ(c.Talk(&r, "pw"), PAM_SUCCESS);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r[0].resp, nullptr);
    EXPECT_STREQ(r[0].resp, "pw");
    EXPECT_EQ(r[1].resp, nullptr);
    ASSERT_NE(r[2].resp, nullptr);
    EXPECT_STREQ(r[2].resp, "pw");
    EXPECT_NE(r[0].resp, r[2].resp);
    EXPECT_EQ(r[3].resp, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i].resp_retcode, 0);
    FreeResponses(r, 4);
}

// No messages, unknown styles and a prompt without room for the answer are
// refused; nothing is handed back then.
TEST(CompanionPamConversation, RefusesWhatItCannotAnswer) {
    struct Case {
        std::vector<int> styles;
        bool noResponseSlot;
        int expected;
    };
    const std::vector<Case> cases = {
        {{}, false, PAM_BUF_ERR},
        {{0}, false, PAM_CONV_ERR},
        {{PAM_PROMPT_ECHO_OFF, 5}, false, PAM_CONV_ERR},
        {{-1}, false, PAM_CONV_ERR},
        {{PAM_PROMPT_ECHO_OFF}, true, PAM_CONV_ERR},
        {{PAM_TEXT_INFO, PAM_ERROR_MSG}, true, PAM_SUCCESS},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Conversation c(cases[i].styles);
        pam_response* r = nullptr;
        EXPECT_EQ(c.Talk(cases[i].noResponseSlot ? nullptr : &r, "pw"), cases[i].expected);
        EXPECT_EQ(r, nullptr);
    }
}

// Root may check anyone; another caller only the account of its own uid.
TEST(CompanionPamCaller, OnlyRootChecksOtherAccounts) {
    EXPECT_TRUE(CallerMayCheck(0, "root"));
    EXPECT_TRUE(CallerMayCheck(0, "no-such-user-here"));
    struct passwd* pw = getpwnam("nobody");
    ASSERT_NE(pw, nullptr);
    uid_t nobody = pw->pw_uid;
    EXPECT_TRUE(CallerMayCheck(nobody, "nobody"));
    EXPECT_FALSE(CallerMayCheck(nobody, "root"));
    EXPECT_FALSE(CallerMayCheck(nobody, "no-such-user-here"));
    EXPECT_FALSE(CallerMayCheck(nobody, ""));
}

}  // namespace
