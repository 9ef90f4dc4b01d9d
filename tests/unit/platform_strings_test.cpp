// String lists and text helpers of the platform layer.
#include <gtest/gtest.h>

#include <string>

#include "zorcore.h"

namespace {

// Joined puts each item in brackets, so empty items and separators inside items stay visible when
// lists are compared as text. The tests split, copy and join lists, then try the encoding and
// extension helpers on short literals.
std::string Joined(List<char>& l) {
    std::string s;
    for (ListNode<char>* n = l.head; n; n = n->next) s += std::string("[") + n->item + "]";
    return s;
}

TEST(PlatformStrings, SplitJoinFindCopy) {
    List<char> l;
    // Three separators make four items, with an empty one in the middle and one after the last
    // separator.
    EXPECT_EQ(ListFromString(&l, "a;;b c;", ';', false), 4);
    EXPECT_EQ(Joined(l), "[a][][b c][]");
    EXPECT_NE(ListFindString(&l, "b c", false), nullptr);
    EXPECT_EQ(ListFindString(&l, "B C", false), nullptr);
    EXPECT_NE(ListFindString(&l, "B C", true), nullptr);

    List<char> copy;
    EXPECT_EQ(CopyStringList(&copy, &l), 4);
    // The copy needs strings of its own, since both lists are freed below.
    EXPECT_NE(copy.head->item, l.head->item);
    EXPECT_EQ(Joined(copy), Joined(l));

    // Escaped lists survive values that hold the separator.
    List<char> odd;
    odd.InsertTail(ZorStrDup("x;y"));
    odd.InsertTail(ZorStrDup("back\\slash"));
    char buf[64];
    ASSERT_TRUE(ListToString(&odd, buf, sizeof buf, ';', true));
    List<char> back;
    EXPECT_EQ(ListFromString(&back, buf, ';', true), 2);
    EXPECT_EQ(Joined(back), "[x;y][back\\slash]");

    ASSERT_TRUE(ListToString(&l, buf, sizeof buf, ',', false));
    EXPECT_STREQ(buf, "a,,b c,");
    // The 7 characters and their terminator need 8 bytes.
    EXPECT_FALSE(ListToString(&l, buf, 4, ',', false));  // does not fit

    for (List<char>* list : {&l, &copy, &odd, &back}) FreeStringList(list);
    EXPECT_EQ(l.count, 0);
}

TEST(PlatformStrings, Utf8AndKoi) {
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("Привет"));
    // The first byte announces a two-byte character, but the bracket cannot continue it.
    EXPECT_FALSE(isValidUtf8("\xc3("));
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));  // a surrogate
    char koi[16];
    ASSERT_TRUE(utf2koi("Да", koi, sizeof koi));
    EXPECT_STREQ(koi, "\xe4\xc1");
    char dec[32];
    EXPECT_TRUE(isEscapedUtf8("a%20%D0%94", dec, sizeof dec));
    EXPECT_STREQ(dec, "a Д");
    EXPECT_STREQ(fileNameExtension("/a.b/file.tar.gz", 4), "gz");
    // The dot belongs to the folder, not to the file name.
    EXPECT_EQ(fileNameExtension("/a.b/file", 4), nullptr);
    EXPECT_EQ(fileNameExtension(".hidden", 8), nullptr);
    EXPECT_EQ(fileNameExtension("x.toolong", 4), nullptr);
}

}  // namespace
