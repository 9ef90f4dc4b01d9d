// Numbers and files from outside: every numeric setting at its extremes, in
// the rc file at start and at run time, and rc includes, settings and
// session files that are no regular files or hold errors. dar-od lives
// through each, keeps framing windows and logs what it refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/ewmh_client.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"

namespace {

using harness::ReadFile;
using harness::WriteFile;

// Every setting of the list with its type code, read from the list itself.
struct Setting {
    const char* name;
    const char* code;
};
#define DAROD_VAR(name, code, type, ...) {#name, #code},
const Setting kSettings[] = {
#include "config/variables.def"
};

// The value text of `number` for a setting of that type; "" for a setting
// that is no number.
std::string ValueFor(const Setting& s, const std::string& number) {
    const std::string code = s.code;
    const std::string sign = number[0] == '-' ? "" : "+";
    if (code == "VAR_NATURAL" || code == "VAR_POSITIVE" || code == "VAR_INTEGER") return number;
    if (code == "VAR_DECIMAL") return number + ".5";
    if (code == "VAR_POSITION" || code == "VAR_POSITION2") return sign + number + sign + number;
    if (code == "VAR_SIZE") return number + "x" + number;
    if (code == "VAR_GEOMETRY") return number + "x" + number + sign + number + sign + number;
    return "";
}

const char* const kNumbers[] = {"0", "-1", "99999", "99999999999999999999"};

class ConfigLimitsTest : public harness::EwmhTest,
                         public ::testing::WithParamInterface<const char*> {};

// One dar-od reads an rc file that sets every numeric setting to the same
// extreme: it starts, frames a window and says what it changed.
TEST_P(ConfigLimitsTest, EveryNumericSettingAtAnExtremeInTheRcFile) {
    const std::string number = GetParam();
    std::vector<std::string> lines;
    for (const Setting& s : kSettings) {
        std::string v = ValueFor(s, number);
        if (!v.empty()) lines.push_back(std::string(s.name) + " = " + v);
    }
    ASSERT_GT(lines.size(), 90u);
    Start(lines);
    Open("after extremes");
    if (number.size() > 2) {
        EXPECT_NE(wm->Log().find("'PagingSize' = "), std::string::npos) << wm->Log();
    }
    EXPECT_TRUE(wm->Alive());
}

INSTANTIATE_TEST_SUITE_P(Numbers, ConfigLimitsTest, ::testing::ValuesIn(kNumbers));

class ConfigLimitsUpdateTest : public harness::EwmhTest {};

// The same extremes sent one setting after the other through the command
// FIFO: out of range changes nothing, and windows are still framed.
TEST_F(ConfigLimitsUpdateTest, EveryNumericSettingAtEveryExtremeAtRunTime) {
    Start();
    const std::string fifo = harness::FifoPath(*tree, xvfb->display());
    int refused = 0;
    for (const char* number : kNumbers) {
        std::string batch;
        for (const Setting& s : kSettings) {
            std::string v = ValueFor(s, number);
            if (v.empty()) continue;
            std::string line = "ZORWM_UPDATE_VAL " + std::string(s.name) + " " + v + "\n";
            // One write stays below the size a FIFO writes at once.
            if (batch.size() + line.size() > 4000) {
                ASSERT_TRUE(harness::WriteFifo(fifo, batch));
                batch.clear();
            }
            batch += line;
        }
        ASSERT_TRUE(harness::WriteFifo(fifo, batch));
        ASSERT_TRUE(
            harness::WriteFifo(fifo, std::string("ZORWM_UPDATE_VAL EndOfBatch") + number + " x\n"));
        ASSERT_TRUE(wm->WaitForLog(std::string("To apply 'EndOfBatch") + number + "'"))
            << wm->Log();
        Open((std::string("after ") + number).c_str());
    }
    refused = static_cast<int>(harness::CountInLog(wm->Log(), "is out of range"));
    EXPECT_GT(refused, 100) << wm->Log();
    EXPECT_NE(wm->Log().find("'MenuDelayTime' = 99999 is out of range 0..60000, not changed"),
              std::string::npos)
        << wm->Log();
}

class OutsideFilesTest : public harness::EwmhTest {
protected:
    std::string Zor() const { return tree->home() + "/.zor"; }
};

// An include that names a FIFO is refused at once (nobody writes to it), as
// are FIFOs in place of the user's folder list and toolkit settings, and
// the start goes on.
TEST_F(OutsideFilesTest, AnIncludedFifoIsSkippedAndTheStartCompletes) {
    const std::string fifo = tree->home() + "/fifo.rc";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    mkdir((tree->home() + "/.config").c_str(), 0700);
    ASSERT_EQ(mkfifo((tree->home() + "/.config/user-dirs.dirs").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((tree->home() + "/.gtkrc-2.0").c_str(), 0600), 0);
    Start({}, {"include ~/fifo.rc", "include " + tree->home()});
    Open("after fifo");
    EXPECT_NE(wm->Log().find("include file " + fifo + " refused: not a regular file"),
              std::string::npos)
        << wm->Log();
    EXPECT_NE(wm->Log().find("include file " + tree->home() + " refused: not a regular file"),
              std::string::npos)
        << wm->Log();
}

// A session file that is a folder is refused, not measured, at the login's
// restore; the session starts.
TEST_F(OutsideFilesTest, ASessionFileThatIsAFolderIsRefused) {
    ASSERT_EQ(mkdir(Zor().c_str(), 0700), 0);
    ASSERT_EQ(mkdir((Zor() + "/sessions").c_str(), 0700), 0);
    Start({"LoginMode = \"restorePreviousLogout\""});
    Open("after sessions");
    EXPECT_NE(wm->Log().find(Zor() + "/sessions refused: not a regular file"), std::string::npos)
        << wm->Log();
}

}  // namespace
