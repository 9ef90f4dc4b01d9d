// What a file's first bytes say it is: a program (ELF), a script with an
// interpreter line, or text; files shorter than a magic are never taken for
// what the magic names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "harness/process.h"
#include "zorcore.h"

namespace {

// The 64-byte header of a 64-bit little-endian ELF file of the type
// (2 program, 3 shared object or position-independent program).
std::string ElfHeader(unsigned char type) {
    std::string h(64, '\0');
    h.replace(0, 4,
              "\x7f"
              "ELF");
    h[4] = 2;  // 64-bit
    h[5] = 1;  // little-endian
    h[6] = 1;  // version
    h[16] = static_cast<char>(type);
    h[18] = 62;  // x86-64
    h[20] = 1;
    return h;
}

class FileKind : public ::testing::Test {
protected:
    std::string Make(const std::string& name, const std::string& bytes, mode_t mode) {
        std::string path = tmp / name;
        EXPECT_TRUE(harness::WriteFile(path, bytes));
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }
    harness::TempDir tmp;
};

TEST_F(FileKind, MimeTypeFromTheFirstBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        const char* type;
    } cases[] = {
        {"empty", "", 0755, "application/x-zerosize"},
        // Shorter than the ELF magic: its start is no program.
        {"one byte", "\x7f", 0755, "text/plain"},
        {"three bytes",
         "\x7f"
         "EL",
         0755, "text/plain"},
        {"three bytes, binary",
         std::string("\x7f"
                     "E\0",
                     3),
         0755, "application/octet-stream"},
        // The magic alone, without the type field: not a program.
        {"exactly the magic",
         "\x7f"
         "ELF",
         0755, "application/x-sharedlib"},
        {"ident without type", ElfHeader(2).substr(0, 16), 0755, "application/x-sharedlib"},
        {"first byte of the type", ElfHeader(2).substr(0, 17), 0755, "application/x-executable"},
        {"program", ElfHeader(2), 0644, "application/x-executable"},
        {"position-independent program", ElfHeader(3), 0755, "application/x-executable"},
        {"shared library", ElfHeader(3), 0644, "application/x-sharedlib"},
        {"object file", ElfHeader(1), 0755, "application/x-sharedlib"},
        {"lone #", "#", 0755, "text/plain"},
        {"lone #!", "#!", 0755, "application/x-shellscript"},
        {"shell script", "#!/bin/sh\necho hi\n", 0755, "application/x-shellscript"},
        {"python script", "#!/usr/bin/env python3\nprint(1)\n", 0755, "text/x-python"},
        {"perl script", "#!/usr/bin/perl -w\n", 0755, "application/x-perl"},
        {"csh script", "#!/bin/csh -f\n", 0755, "application/x-csh"},
        // Only the interpreter line names the interpreter.
        {"python in the second line", "#!/bin/sh\nexec python3 \"$0\"\n", 0755,
         "application/x-shellscript"},
        {"text without interpreter line", "echo hi\n# !/bin/sh\n", 0755, "text/plain"},
        {"text that mentions ELF", "ELF\x7f and #!\n", 0644, "text/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Make("f", c.bytes, c.mode);
        EXPECT_STREQ(xdg_mime_get_mime_type_for_file(path.c_str(), nullptr), c.type);
        // The caller's stat result decides as the file's own would.
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_STREQ(xdg_mime_get_mime_type_for_file(path.c_str(), &st), c.type);
        unlink(path.c_str());
    }
}

TEST_F(FileKind, XApplicationIsAnElfProgramThatNeedsAnXLibrary) {
    const std::string elf = ElfHeader(3);
    struct Case {
        const char* name;
        std::string bytes;
        bool x;
    } cases[] = {
        {"empty", "", false},
        {"shorter than the magic",
         "\x7f"
         "EL",
         false},
        {"exactly the magic",
         "\x7f"
         "ELF",
         false},
        {"ELF without X libraries", elf + std::string("libc.so.6\0libm.so.6\0", 20), false},
        {"ELF with Xlib", elf + std::string("libc.so.6\0libX11.so.6\0", 23), true},
        {"ELF with xcb", elf + std::string("libxcb.so.1\0", 12), true},
        {"ELF with Qt 6", elf + std::string("libQt6Gui.so.6\0", 15), true},
        // A script that names the library is still no program.
        {"script naming Xlib", "#!/bin/sh\n# needs libX11.so\n", false},
        {"text naming Xlib", "libX11.so\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Make("p", c.bytes, 0755);
        EXPECT_EQ(isXApplication(path.c_str()), c.x);
        unlink(path.c_str());
    }
    EXPECT_FALSE(isXApplication(nullptr));
    EXPECT_FALSE(isXApplication((tmp / "missing").c_str()));
    EXPECT_FALSE(isXApplication(tmp.path().c_str()));
    // This test program is linked with Xlib.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    EXPECT_TRUE(isXApplication(self));
}

}  // namespace
