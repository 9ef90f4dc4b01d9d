// The real dar-od with a desktop folder of awkward names: the icons' windows
// and places, opening by double click (the exact path reaches the program,
// no shell sees it), selection, drags, the positions file, the refresh that
// touches only the changed icon, and the icon-menu file functions.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "harness/darod.h"
// after gtest: Xlib defines macros such as None and Bool
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "harness/xclient.h"

using namespace harness;

namespace {

struct Box {
    Window w = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
    std::string name;
    bool inputOnly = false;
    bool mapped = false;
};

class DesktopIconsTest : public WmTest {
protected:
    std::vector<std::string> XvfbArgs() const override {
        return {"-screen", "0", "1920x1080x24"};
    }
    std::string Desktop() const { return tree->home() + "/Desktop"; }
    std::string Marks() const { return tree->root() + "/argv"; }
    std::string Bin() const { return tree->root() + "/bin"; }
    static bool Exists(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
    void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
        harness::Run({"mkdir", "-p", path.substr(0, path.rfind('/'))});
        WriteFile(path, text);
        chmod(path.c_str(), mode);
    }
    // A program on PATH that appends each of its arguments, NUL-ended, to
    // a file of its name in the marks folder.
    void Fake(const std::string& name) {
        Put(Bin() + "/" + name,
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done >> '" + Marks() + "/" +
                name + "'\nprintf 'END\\0' >> '" + Marks() + "/" + name + "'\n",
            0755);
    }
    std::vector<std::string> Recorded(const std::string& name) {
        std::string all = ReadFile(Marks() + "/" + name);
        std::vector<std::string> words;
        size_t start = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == '\0') {
                words.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        return words;
    }
    bool WaitRecorded(const std::string& name) {
        return x->WaitFor([&] { return Exists(Marks() + "/" + name); }, std::chrono::seconds(10));
    }
    void SetRc(const std::string& from, const std::string& to) {
        std::string path = tree->system() + "/en.rar-orud";
        std::string rc = ReadFile(path);
        size_t at = rc.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        rc.replace(at, from.size(), to);
        WriteFile(path, rc);
    }
    void AddKeys(const std::string& lines) {
        std::string path = tree->system() + "/keyshortcutrc";
        WriteFile(path, ReadFile(path) + lines);
    }
    // The fixture: an entry, a folder, a link to it, a broken link, and
    // files whose names a shell or a line-based format would misread.
    void Fixture() {
        harness::Run({"mkdir", "-p", Marks(), Desktop()});
        Fake("recorder");
        Put(Desktop() + "/recorder.desktop",
            "[Desktop Entry]\nType=Application\nName=Recorder\nExec=recorder %f\n");
        harness::Run({"mkdir", "-p", Desktop() + "/Folder"});
        symlink("Folder", (Desktop() + "/Link").c_str());
        symlink("/nonexistent/target", (Desktop() + "/Broken").c_str());
        for (const std::string& n : Names()) Put(Desktop() + "/" + n, "text\n");
        // Plain text opens with the recorder.
        Put(tree->home() + "/.local/share/applications/rec.desktop",
            "[Desktop Entry]\nType=Application\nName=Rec\nExec=recorder %f\nMimeType=text/plain;\n");
        Put(tree->home() + "/.config/mimeapps.list", "[Default Applications]\ntext/plain=rec.desktop\n");
    }
    static std::vector<std::string> Names() {
        return {"with blank.txt", "quote'\"s.txt", "$(touch pwned).txt", "new\nline.txt",
                std::string("byte\xff.txt"),
                "an overlong title that wraps into more than two lines of the icon cell.txt"};
    }
    void Start(const std::vector<std::string>& extra = {}) {
        Env env{{"PATH", Bin() + ":" + std::string(getenv("PATH"))}};
        StartWm(extra, env);
        x = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(x->ok());
    }
    // The override-redirect children of the root with their geometry.
    std::vector<Box> Windows() {
        std::vector<Box> out;
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), x->root(), &root, &parent, &kids, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), kids[i], &a) || !a.override_redirect) continue;
            Box b{kids[i], a.x, a.y, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height)};
            b.inputOnly = a.c_class == InputOnly;
            b.mapped = a.map_state == IsViewable;
            char* name = nullptr;
            if (XFetchName(x->dpy(), kids[i], &name) && name) {
                b.name = name;
                XFree(name);
            }
            out.push_back(b);
        }
        if (kids) XFree(kids);
        return out;
    }
    // The input windows of the icons, by title.
    std::map<std::string, Box> Icons() {
        std::map<std::string, Box> m;
        for (const Box& b : Windows())
            if (b.inputOnly && !b.name.empty() && b.mapped) m[b.name] = b;
        return m;
    }
    bool WaitIcon(const std::string& name) {
        return x->WaitFor([&] { return Icons().count(name) > 0; });
    }
    bool WaitNoIcon(const std::string& name) {
        return x->WaitFor([&] { return Icons().count(name) == 0; });
    }
    void Xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = harness::Run(argv, {{"DISPLAY", xvfb->display()}});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void ClickIcon(const Box& b, int clicks = 1, const std::string& button = "1") {
        Xdotool({"mousemove", std::to_string(b.x + b.width / 2), std::to_string(b.y + 10)});
        Xdotool({"click", "--repeat", std::to_string(clicks), "--delay", "80", button});
    }
    unsigned long Pixel(int px, int py) {
        XImage* im = XGetImage(x->dpy(), x->root(), px, py, 1, 1, AllPlanes, ZPixmap);
        if (!im) return ~0ul;
        unsigned long v = XGetPixel(im, 0, 0) & 0xffffff;
        XDestroyImage(im);
        return v;
    }
    std::string Shot(const std::string& name) {
        const std::string path = "/tmp/darod-desktop-icons-" + name + ".png";
        harness::Run({"sh", "-c", "xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > " + path},
            {{"DISPLAY", xvfb->display()}});
        return "screenshot " + path;
    }
    void TearDown() override {
        x.reset();
        WmTest::TearDown();
    }
    std::unique_ptr<XClient> x;
};

TEST_F(DesktopIconsTest, IconsShowTheFolderInColumnsWithTheirWindows) {
    Fixture();
    Start();
    ASSERT_TRUE(WaitIcon("Recorder")) << Shot("start");
    auto icons = Icons();
    for (const std::string& n : {"Folder", "Link", "Broken", "with blank.txt"})
        EXPECT_TRUE(icons.count(n)) << n << " " << Shot("names");
    // Four windows per icon: image, title, input, drag (unmapped).
    int inputs = 0, outputs = 0;
    for (const Box& b : Windows()) (b.inputOnly ? inputs : outputs)++;
    EXPECT_GE(outputs, 3 * inputs) << Shot("windows");
    // Filled column by column: the first column's icons share their x.
    std::map<int, int> perColumn;
    for (auto& [name, b] : icons) perColumn[b.x]++;
    EXPECT_GE(perColumn.begin()->second, 2);
    Shot("icons");
}

}  // namespace
