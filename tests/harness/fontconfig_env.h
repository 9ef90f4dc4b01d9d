// A test program's fontconfig: the font folders it names alone, without the
// system's rendering rules, finished when the program ends so that the leak
// check sees none of its data. Header only: the unit tests that use it link
// the product, which finishes fontconfig.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "harness/process.h"
#include "widgets/xft_settings.h"

namespace harness {

class FontconfigEnvironment : public ::testing::Environment {
public:
    explicit FontconfigEnvironment(
        std::vector<std::string> dirs = {"/usr/share/fonts/truetype/dejavu"})
        : dirs_(std::move(dirs)) {}
    void SetUp() override {
        std::string text = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        for (const std::string& d : dirs_) text += "<dir>" + d + "</dir>\n";
        text += "<cachedir>" + (dir_ / "cache") + "</cachedir>\n</fontconfig>\n";
        WriteFile(dir_ / "fonts.conf", text);
        setenv("FONTCONFIG_FILE", (dir_ / "fonts.conf").c_str(), 1);
    }
    void TearDown() override { FinishFontconfig(); }

private:
    std::vector<std::string> dirs_;
    TempDir dir_;
};

}  // namespace harness
