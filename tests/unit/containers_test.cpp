#include <gtest/gtest.h>

#include "core/hash_table.h"
#include "core/list.h"

TEST(HashTable, BucketUsesSignedCharacters) {
    EXPECT_EQ(HashBucketOf("A", 500), 0);
    // 0xC3 is -61 as a signed char: still a bucket in range.
    const char key[] = "\xC3\xA9t\xC3\xA9";
    int b = HashBucketOf(key, 500);
    EXPECT_GE(b, 0);
    EXPECT_LT(b, 500);
}
