// A fontconfig configuration of DejaVu alone, without the system's
// rendering rules, for the unit tests that draw text: it reads only the fonts
// the tests name, and fontconfig is finished when the program ends so that
// the leak check sees none of its data. A test file adds it once:
//     const auto* const gFontconfig =
//         ::testing::AddGlobalTestEnvironment(new harness::FontconfigEnvironment);
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include "harness/process.h"
#include "widgets/xft_settings.h"

namespace harness {

class FontconfigEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        WriteFile(dir_ / "fonts.conf",
                  "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                  "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>" +
                      (dir_ / "cache") + "</cachedir>\n</fontconfig>\n");
        setenv("FONTCONFIG_FILE", (dir_ / "fonts.conf").c_str(), 1);
    }
    void TearDown() override { FinishFontconfig(); }

private:
    TempDir dir_;
};

}  // namespace harness
