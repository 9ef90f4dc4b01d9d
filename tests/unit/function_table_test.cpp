// The named-function table, its name hash and the Shift twins.
#include "functions/function_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

class FunctionTableTest : public ::testing::Test {
protected:
    // The hash is a global, so a test starts from a freshly built one whatever ran before.
    void SetUp() override { BuildFunctionHash(); }
};

TEST_F(FunctionTableTest, EveryNameBeginsWithPrefixAndMapsToItsOwnRow) {
    std::set<int64_t> numbers;
    std::set<std::string> names;
    for (const FunctionEntry& row : gFunctionTable) {
        ASSERT_NE(row.name, nullptr);
        EXPECT_EQ(std::string(row.name).rfind("ZORWM_", 0), 0u) << row.name;
        EXPECT_GE(row.number, 0);
        EXPECT_LE(row.number, 192);
        numbers.insert(row.number);
        names.insert(row.name);
        const int64_t* found = gFuncNameHash->Find(row.name);
        ASSERT_NE(found, nullptr) << row.name;
        EXPECT_EQ(found, &row.number) << "value must point at the row's number";
    }
    // The range 0 to 192 holds 193 numbers. With 186 of them present and the seven below absent,
    // there can be no other gap.
    EXPECT_EQ(numbers.size(), 186u);
    EXPECT_EQ(names.size(), 186u);
    for (int unnamed : {87, 88, 89, 90, 92, 93, 94}) EXPECT_EQ(numbers.count(unnamed), 0u);
}

// A miss gives -1, since 0 is the number of ZORWM_NONE. Null and empty names miss too, and wrong
// case, a trailing blank or a bare prefix is not forgiven.
TEST_F(FunctionTableTest, LookupIsExact) {
    struct Case {
        const char* name;
        int64_t number;
    } cases[] = {
        {"ZORWM_NONE", 0},
        {"ZORWM_SEPARATOR", 91},
        {"ZORWM_RESTART", 1},
        {"ZORWM_EXIT", 2},
        {"ZORWM_LOCK", 9},
        {"ZORWM_UPDATE_VAL", 171},
        {"ZORWM_UPDATE_WINPROP", 187},
        {"ZORWM_TRAY_TOGGLE", 192},
        {"ZORWM_ICON_FOLDER_CREATE", 144},
        {"ZORWM_LOCK ", -1},
        {"zorwm_lock", -1},
        {"", -1},
        {nullptr, -1},
        {"ZORWM_FUNC_LIST", -1},
        {"ZORWM_", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFunctionNumber(c.name), c.number) << (c.name ? c.name : "(null)");
}

// With the build in SetUp this makes three. If entries were added instead of replaced, the count
// could reach 3 x 186 = 558.
TEST_F(FunctionTableTest, RebuildReplacesTheTable) {
    BuildFunctionHash();
    BuildFunctionHash();
    ASSERT_NE(gFuncNameHash, nullptr);
    EXPECT_EQ(FindFunctionNumber("ZORWM_TRAY_SHRINK"), 191);
    int entries = 0;
    gFuncNameHash->ForEach([&](const char*, const int64_t*) { ++entries; });
    EXPECT_EQ(entries, 186);
}

TEST_F(FunctionTableTest, PrintoutHasAllNamesInStoredOrder) {
    // Text still buffered from before would otherwise be written into the file after the switch.
    fflush(stdout);
    char path[] = "/tmp/functable-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    int saved = dup(1);
    dup2(fd, 1);
    PrintFunctionNames("    ", "\n");
    // Must come before descriptor 1 is restored, or the buffered names would go to the real output
    // and be missing from the file.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fd);
    FILE* f = fopen(path, "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[512];
    while (fgets(buf, sizeof buf, f)) text += buf;
    fclose(f);
    unlink(path);

    std::istringstream in(text);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // Stops on a wrong count, because the indexes below reach 185.
    ASSERT_EQ(lines.size(), 186u);
    EXPECT_EQ(lines[0], "    ZORWM_NONE");
    EXPECT_EQ(lines[1], "    ZORWM_SEPARATOR");
    EXPECT_EQ(lines[2], "    ZORWM_RESTART");
    EXPECT_EQ(lines[9], "    ZORWM_CHANGE_USER");
    EXPECT_EQ(lines[185], "    ZORWM_TRAY_TOGGLE");
    // The order is that of the table, not of the numbers: ZORWM_SEPARATOR, number 91, comes
    // second.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], std::string("    ") + gFunctionTable[i].name);
}

// Null stands for no text, so the names run together without a break.
TEST_F(FunctionTableTest, NullPrefixAndSuffixPrintBareNames) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    PrintFunctionNames(nullptr, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("ZORWM_NONEZORWM_SEPARATORZORWM_RESTART", 0), 0u);
}

// Mask bit 1 is Shift and bit 4 is Control. Shift swaps a pair in both directions, 59 to 61 and 61
// to 59, and still does with Control held: mask 5 turns 75 into 76. A number without a twin, such
// as 22, comes back unchanged.
TEST_F(FunctionTableTest, ShiftTwins) {
    struct Case {
        uint32_t number, mask, expected;
    } cases[] = {
        {59, 1, 61}, {61, 1, 59}, {60, 1, 62}, {62, 1, 60}, {59, 4, 59}, {22, 1, 22}, {65, 1, 66},
        {66, 1, 65}, {79, 1, 80}, {80, 1, 79}, {79, 0, 79}, {0, 1, 0},   {75, 5, 76},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapFunctionCode(c.number, c.mask), c.expected) << c.number << " mask " << c.mask;
    // A row with number 0 ends the table, so 0 itself cannot have a twin.
    int rows = 0;
    while (gFunctionRemapTable[rows].number != 0) ++rows;
    EXPECT_EQ(rows, 20);
}

}  // namespace
