#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hash_table.h"
#include "core/list.h"

namespace {

std::vector<int> Items(List<int>& l) {
    std::vector<int> out;
    ListIterator<int> it(l);
    while (int* p = it.Next()) out.push_back(*p);
    return out;
}

struct Counted {
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

}  // namespace

TEST(List, FirstInsertIsHeadAndTail) {
    int a = 1;
    for (bool atHead : {true, false}) {
        List<int> l;
        ListNode<int>* n = atHead ? l.InsertHead(&a) : l.InsertTail(&a);
        EXPECT_EQ(l.head, n);
        EXPECT_EQ(l.tail, n);
        EXPECT_EQ(n->prev, nullptr);
        EXPECT_EQ(n->next, nullptr);
        EXPECT_EQ(l.count, 1);
    }
}

TEST(List, RemoveTakesFirstOccurrenceOnly) {
    int a = 1, b = 2;
    List<int> l;
    EXPECT_FALSE(l.Remove(&a));
    EXPECT_EQ(l.count, 0);
    l.InsertTail(&a);
    l.InsertTail(&b);
    l.InsertTail(&a);
    EXPECT_TRUE(l.Remove(&a));
    EXPECT_EQ(Items(l), (std::vector<int>{2, 1}));
    EXPECT_EQ(l.count, 2);
    EXPECT_TRUE(l.Remove(&a));
    EXPECT_EQ(l.tail->item, &b);
    EXPECT_FALSE(l.Remove(&a));
}

TEST(List, ClearFreesObjectsAndSkipsNulls) {
    List<Counted> l;
    l.InsertTail(new Counted);
    l.InsertTail(nullptr);
    l.InsertTail(new Counted);
    EXPECT_EQ(Counted::alive, 2);
    l.Clear(true, false);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(l.head, nullptr);
    EXPECT_EQ(l.tail, nullptr);
    EXPECT_EQ(l.count, 0);
}

TEST(List, ArrayClearOnlyForCharacterLists) {
    // A list of objects told to free its items as arrays must still use
    // plain delete (AddressSanitizer reports a mismatch otherwise).
    List<Counted> objects;
    objects.InsertTail(new Counted);
    objects.Clear(true, true);
    EXPECT_EQ(Counted::alive, 0);

    List<char> strings;
    for (const char* s : {"one", "two"}) {
        char* copy = new char[4];
        std::strcpy(copy, s);
        strings.InsertTail(copy);
    }
    strings.Clear(true, true);
    EXPECT_EQ(strings.count, 0);
}

TEST(ListIterator, InsertBefore) {
    int v[5] = {0, 1, 2, 3, 4};
    {
        // No current node: at the head.
        List<int> l;
        l.InsertTail(&v[1]);
        ListIterator<int> it(l);
        it.InsertBefore(&v[0]);
        EXPECT_EQ(Items(l), (std::vector<int>{0, 1}));
        // Current on the head: at the head, cursor unchanged.
        it.Next();
        ASSERT_EQ(it.Item(), &v[0]);
        it.InsertBefore(&v[4]);
        EXPECT_EQ(Items(l), (std::vector<int>{4, 0, 1}));
        EXPECT_EQ(it.Item(), &v[0]);
        EXPECT_EQ(l.count, 3);
    }
    {
        // Current on the third node: the new element becomes the third and
        // the cursor still points at the same element, now fourth.
        List<int> l;
        for (int i = 0; i < 4; ++i) l.InsertTail(&v[i]);
        ListIterator<int> it(l);
        it.Next();
        it.Next();
        it.Next();
        ASSERT_EQ(it.Item(), &v[2]);
        it.InsertBefore(&v[4]);
        EXPECT_EQ(Items(l), (std::vector<int>{0, 1, 4, 2, 3}));
        EXPECT_EQ(it.Item(), &v[2]);
        EXPECT_EQ(it.current->prev->item, &v[4]);
        EXPECT_EQ(l.count, 5);
    }
}

TEST(HashTable, BucketRule) {
    EXPECT_EQ(HashBucketOf("A", 500), 0);
    // h = 703 * (c0 - 65) for one-byte keys.
    EXPECT_EQ(HashBucketOf("B", 500), 703 % 500);
    // "abc": (97-65) + 26*(98-65) + 676*(99-65) = 23874 -> 374.
    EXPECT_EQ(HashBucketOf("abc", 500), 374);
    // A negative hash maps to its absolute remainder.
    EXPECT_EQ(HashBucketOf("!", 500), std::abs((703 * (33 - 65)) % 500));
    // Bytes above 0x7F count as negative characters.
    const char high[] = "\xC3\xA9";
    int c0 = static_cast<signed char>('\xC3'), c1 = static_cast<signed char>('\xA9');
    int h = (c0 - 65) + 26 * (c1 - 65) + 676 * (c1 - 65);
    EXPECT_EQ(HashBucketOf(high, 500), std::abs(h % 500));
    EXPECT_GE(HashBucketOf(high, 500), 0);
    EXPECT_LT(HashBucketOf(high, 500), 500);
}

TEST(HashTable, EmptyAndNullKeysAreNeverFound) {
    HashTable<int> t;
    int x = 1;
    t.Insert("", &x);
    t.Insert(nullptr, &x);
    t.Insert("key", &x);
    EXPECT_EQ(t.Find(""), nullptr);
    EXPECT_EQ(t.Find(nullptr), nullptr);
    EXPECT_EQ(t.Remove(""), nullptr);
    EXPECT_EQ(t.Find("key"), &x);
    EXPECT_EQ(t.Find("kez"), nullptr);
}

TEST(HashTable, DuplicateKeyHidesEarlierUntilRemoved) {
    HashTable<int> t;
    int first = 1, second = 2;
    t.Insert("Name", &first);
    t.Insert("Name", &second);
    EXPECT_EQ(t.Find("Name"), &second);
    EXPECT_EQ(t.Remove("Name"), &second);
    EXPECT_EQ(t.Find("Name"), &first);
    EXPECT_EQ(t.Remove("Name"), &first);
    EXPECT_EQ(t.Remove("Name"), nullptr);
}

TEST(HashTable, SharedChainRemovesTheRightEntry) {
    // "abc" and "axbyc" share first, middle and last byte.
    ASSERT_EQ(HashBucketOf("abc", 500), HashBucketOf("axbyc", 500));
    HashTable<int> t;
    int a = 1, b = 2;
    t.Insert("abc", &a);
    t.Insert("axbyc", &b);           // head of the chain
    EXPECT_EQ(t.Remove("abc"), &a);  // second in its chain
    EXPECT_EQ(t.Find("axbyc"), &b);
    EXPECT_EQ(t.Find("abc"), nullptr);
}
