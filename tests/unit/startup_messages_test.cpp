// Start-up notification pieces: joining, completion, what is ignored and
// the bounds on unfinished messages.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/startup_messages.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The 20-byte pieces of a text with its NUL.
std::vector<std::array<char, 20>> Pieces(const std::string& text) {
    std::vector<std::array<char, 20>> out;
    // The closing NUL counts as a byte to send, so a text of 19 characters fills one piece
    // exactly, while one of 20 needs a second piece that holds only the NUL.
    const size_t len = text.size() + 1;
    for (size_t off = 0; off < len; off += 20) {
        std::array<char, 20> p{};
        std::memcpy(p.data(), text.c_str() + off, std::min<size_t>(20, len - off));
        out.push_back(p);
    }
    return out;
}

class StartupPieces : public ::testing::Test {
protected:
    // Tests may leave unfinished messages behind. Each item is deleted through the head node
    // before Unlink takes that node out, after which head names the next one.
    void TearDown() override {
        while (pending.head) {
            delete pending.head->item;
            pending.Unlink(pending.head);
        }
    }
    // Only the first piece is flagged as a beginning, and only the answer to the last piece is
    // returned.
    StartupPiece Send(Window sender, const std::string& text, std::string* out) {
        StartupPiece last = StartupPiece::Ignored;
        auto pieces = Pieces(text);
        for (size_t i = 0; i < pieces.size(); ++i)
            last = TakeStartupPiece(pending, i == 0, sender, pieces[i].data(), out);
        return last;
    }
    List<StartupMessage> pending;
};

TEST_F(StartupPieces, MessagesCompleteInOneOrManyPieces) {
    std::string text;
    EXPECT_EQ(Send(7, "remove: ID=abc", &text), StartupPiece::Complete);
    EXPECT_EQ(text, "remove: ID=abc");
    EXPECT_EQ(StartupMessageId(text), "abc");
    // 49 characters and the NUL make 50 bytes, sent as pieces of 20, 20 and 10. The id ends at the
    // tab, not only at a space.
    const std::string longer = "change: NAME=\"some program\" ID=host-1234\tSCREEN=0";
    EXPECT_EQ(Send(8, longer, &text), StartupPiece::Complete);
    EXPECT_EQ(text, longer);
    EXPECT_EQ(StartupMessageId(text), "host-1234");
    EXPECT_EQ(pending.count, 0);
    EXPECT_EQ(StartupMessageId("remove: NAME=x"), "");
}

TEST_F(StartupPieces, NewMessagesAndStrayPiecesAreIgnored) {
    std::string text;
    EXPECT_EQ(Send(9, "new: ID=launched-by-someone-else NAME=x", &text), StartupPiece::Ignored);
    EXPECT_EQ(pending.count, 0);
    // 25 characters give two pieces. Sending just the second, from a sender with nothing pending,
    // must not start a message.
    auto pieces = Pieces("0123456789012345678901234");
    EXPECT_EQ(TakeStartupPiece(pending, false, 9, pieces[1].data(), &text), StartupPiece::Ignored);
}

TEST_F(StartupPieces, OverlongAndAbandonedMessagesAreBounded) {
    std::string text;
    std::array<char, 20> full;
    std::memset(full.data(), 'x', 20);
    std::array<char, 20> head{};
    // The literal has exactly 20 characters, so its NUL is not copied and the message stays open.
    std::memcpy(head.data(), "remove: ID=aaaaaaaaa", 20);
    ASSERT_EQ(TakeStartupPiece(pending, true, 5, head.data(), &text), StartupPiece::Pending);
    StartupPiece r = StartupPiece::Pending;
    int pieces = 1;
    // The limit of 1000 ends the loop even if the message is never dropped.
    while (r == StartupPiece::Pending && pieces < 1000) {
        r = TakeStartupPiece(pending, false, 5, full.data(), &text);
        ++pieces;
    }
    EXPECT_EQ(r, StartupPiece::Dropped);
    // The head is counted too, so at most 206 pieces (4120 bytes) may pass before the drop.
    EXPECT_LE(pieces * 20, 4096 + 40);
    EXPECT_EQ(pending.count, 0);

    // Senders that never finish: the oldest are given up.
    for (Window w = 100; w < 100 + 3 * kMaxPendingStartupMessages; ++w)
        TakeStartupPiece(pending, true, w, head.data(), &text);
    // Of three times the maximum, the first two thirds have been pushed out, so the oldest one
    // left is sender 100 + 2 * the maximum.
    EXPECT_EQ(pending.count, kMaxPendingStartupMessages);
    EXPECT_EQ(pending.head->item->sender, 100 + 2 * kMaxPendingStartupMessages);
    // A sender's new message replaces its unfinished one.
    TakeStartupPiece(pending, true, pending.tail->item->sender, head.data(), &text);
    EXPECT_EQ(pending.count, kMaxPendingStartupMessages);
}

}  // namespace
