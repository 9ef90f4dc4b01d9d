// The MenuItem record, its list operations and the item builders.
#include "config/menu_item.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "config/named_menus.h"
#include "functions/function_table.h"
#include "harness/process.h"

namespace {

// Builds a heap record whose name and exec come from DupMenuText, so PruneMenuItems and
// FreeMenuItemStrings can release it. Function 93 is what a command item carries and 92 a submenu;
// flags stay at the MI_BUILT set by InitMenuItem.
MenuItem* Dynamic(const char* name, const char* exec = "", uint32_t function = 93) {
    auto* m = new MenuItem{};
    InitMenuItem(m);
    m->name = DupMenuText(name);
    m->exec = DupMenuText(exec);
    m->function = function;
    return m;
}

// Chains the records in the order given and returns the first, or null for an empty list. The next
// of the last record is left as it was, so a record that was linked before can bring its old tail
// along.
MenuItem* Link(std::initializer_list<MenuItem*> items) {
    MenuItem* prev = nullptr;
    MenuItem* first = nullptr;
    for (MenuItem* m : items) {
        if (prev) prev->next = m;
        if (!first) first = m;
        prev = m;
    }
    return first;
}

// Makes a record whose name is a borrowed literal. Assigning MI_STATIC replaces MI_BUILT, and that
// flag is what keeps the text from being freed and the record from being deleted, so it can live
// on the stack.
MenuItem MakeStatic(const char* name) {
    MenuItem m{};
    InitMenuItem(&m);
    m.name = const_cast<char*>(name);
    m.flags = MI_STATIC;
    return m;
}

}  // namespace

TEST(MenuItem, InitSetsTheEmptyRecord) {
    MenuItem m;
    // A non-zero fill makes a field that InitMenuItem leaves out show up as garbage instead of
    // passing as a null by chance.
    std::memset(&m, 0x5a, sizeof m);
    InitMenuItem(&m);
    EXPECT_EQ(m.name, nullptr);
    EXPECT_EQ(m.icon, nullptr);
    EXPECT_EQ(m.iconContext, nullptr);
    EXPECT_EQ(m.exec, nullptr);
    EXPECT_EQ(m.desktopFile, nullptr);
    EXPECT_EQ(m.workDir, nullptr);
    EXPECT_EQ(m.next, nullptr);
    EXPECT_EQ(m.children, nullptr);
    EXPECT_EQ(m.function, 0u);
    EXPECT_EQ(m.x, -1);
    EXPECT_EQ(m.y, -1);
    EXPECT_EQ(m.flags, MI_BUILT);
}

TEST(MenuItem, FreeStringsKeepsStaticTexts) {
    MenuItem s = MakeStatic("literal");
    FreeMenuItemStrings(&s);  // a literal: freeing it would crash
    EXPECT_STREQ(s.name, "literal");
    MenuItem* d = Dynamic("x");
    // MI_PARSED beside MI_STATIC turns the rule round: the texts count as heap copies, are freed,
    // and their pointers are cleared. Only the record itself is then left for delete.
    d->flags = MI_STATIC | MI_PARSED;
    FreeMenuItemStrings(d);
    EXPECT_EQ(d->name, nullptr);
    EXPECT_EQ(d->exec, nullptr);
    delete d;
}

TEST(MenuItem, PruneKeepsStaticRecordsOnly) {
    MenuItem s1 = MakeStatic("s1"), s2 = MakeStatic("s2");
    // Both dynamic records between the static ones go, so s1 has to be joined straight to s2. A
    // static record treated as dynamic here would be a delete of a stack object.
    MenuItem* list = Link({&s1, Dynamic("d1"), Dynamic("d2"), &s2});
    EXPECT_EQ(PruneMenuItems(list, MI_STATIC), &s1);
    EXPECT_EQ(s1.next, &s2);

    // c1 and c2 hang only on the children pointer of sub, not on the top-level chain.
    MenuItem* sub = Dynamic("sub", "", 92);
    sub->children = Link({Dynamic("c1"), Dynamic("c2")});
    EXPECT_EQ(PruneMenuItems(Link({Dynamic("a"), sub}), MI_STATIC), nullptr);
    EXPECT_EQ(PruneMenuItems(nullptr, MI_STATIC), nullptr);

    // The removals at both ends: dropping "lead" moves the head of the list, and dropping "end"
    // must clear s3.next, which would otherwise point at a freed record.
    MenuItem s3 = MakeStatic("s3");
    s3.next = nullptr;
    MenuItem* tail = Link({Dynamic("lead"), &s3, Dynamic("end")});
    EXPECT_EQ(PruneMenuItems(tail, MI_STATIC), &s3);
    EXPECT_EQ(s3.next, nullptr);
}

TEST(MenuItem, FileArgKind) {
    // The kinds are 1 for %f, 2 for %F, 3 for %u and 4 for %U. With "%U %f" the answer is 1, so
    // the order in the command does not decide. The desktop file name needs at least one character
    // before ".desktop": "x.desktop" counts, the bare suffix gives 0.
    struct Case {
        const char* desktopFile;
        const char* exec;
        int kind;
    } cases[] = {
        {"/a/b.desktop", "prog %U %f", 1}, {"/a/b.desktop", "prog %F", 2},
        {"/a/b.desktop", "prog %u", 3},    {"/a/b.desktop", "prog %U", 4},
        {"/a/b.desktop", "prog", 0},       {"x.desktop", "prog %F", 2},
        {".desktop", "prog %F", 0},        {"/a/b.directory", "prog %f", 0},
        {"/a/b.desktop", "", 0},           {nullptr, "prog %f", 0},
    };
    for (const Case& c : cases) {
        MenuItem m{};
        InitMenuItem(&m);
        // The texts are borrowed literals, which is fine because this record is never pruned or
        // has its strings freed.
        m.desktopFile = const_cast<char*>(c.desktopFile);
        m.exec = const_cast<char*>(c.exec);
        EXPECT_EQ(GetMenuItemFileArgKind(&m), c.kind)
            << (c.desktopFile ? c.desktopFile : "-") << " " << c.exec;
    }
    EXPECT_EQ(GetMenuItemFileArgKind(nullptr), 0);
}

TEST(MenuItem, TrashItem) {
    MenuItem m{};
    InitMenuItem(&m);
    EXPECT_FALSE(IsTrashMenuItem(nullptr));
    EXPECT_FALSE(IsTrashMenuItem(&m));
    // The file name must match as a whole: "mytrash.desktop" is the trash item, while
    // "trash.desktop" in the same folder is not.
    m.desktopFile = const_cast<char*>("/home/u/Desktop/mytrash.desktop");
    EXPECT_TRUE(IsTrashMenuItem(&m));
    m.desktopFile = const_cast<char*>("/home/u/Desktop/trash.desktop");
    EXPECT_FALSE(IsTrashMenuItem(&m));
}

TEST(MenuItem, FindByCommand) {
    MenuItem* plain = Dynamic("Top", "top");
    MenuItem* term = Dynamic("Mail", "xterm -bg black -e mutt");
    MenuItem* nested = Dynamic("Edit", "vi");
    MenuItem* sub = Dynamic("Sub", "", 92);
    sub->children = nested;
    MenuItem* multi = Dynamic("Two words", "x");
    MenuItem s = MakeStatic("Static");
    s.exec = const_cast<char*>("");
    MenuItem* list = Link({plain, term, sub, multi, &s});
    s.next = nullptr;

    // A terminal call in the command sought is cut off up to its "-e", leaving "top" to compare
    // with the exec of the item.
    EXPECT_EQ(FindMenuItemByCommand(list, "Top", "xterm -fn x -e top", MI_STATIC), plain);
    // The same cut applies to the exec of the item, so differing terminal options do not matter:
    // both sides come down to "mutt".
    EXPECT_EQ(FindMenuItemByCommand(list, "Mail", "xterm -e mutt", MI_STATIC), term);
    EXPECT_EQ(FindMenuItemByCommand(list, "Mail", "xterm -e pine", MI_STATIC), nullptr);
    EXPECT_EQ(FindMenuItemByCommand(list, "Top", "top", MI_STATIC), plain);
    // What is left is compared whole; "top" is no match for "top -d".
    EXPECT_EQ(FindMenuItemByCommand(list, "Top", "top -d", MI_STATIC), nullptr);
    EXPECT_EQ(FindMenuItemByCommand(list, "Top", "did-azir -e top", MI_STATIC), plain);
    // A null command leaves the name alone to decide, and the search goes down into the children
    // of submenus.
    EXPECT_EQ(FindMenuItemByCommand(list, "Edit", nullptr, MI_STATIC), nested);
    // A line break in the name sought matches the space in the item name, and an empty command,
    // like a null one, is not compared: the exec here is "x".
    EXPECT_EQ(FindMenuItemByCommand(list, "Two\nwords", "", MI_STATIC), multi);
    // The last argument is a mask of flags to pass over: MI_STATIC hides the static item, 0 lets
    // it be found.
    EXPECT_EQ(FindMenuItemByCommand(list, "Static", nullptr, MI_STATIC), nullptr);
    EXPECT_EQ(FindMenuItemByCommand(list, "Static", nullptr, 0), &s);
    EXPECT_EQ(FindMenuItemByCommand(list, nullptr, nullptr, 0), nullptr);
    PruneMenuItems(list, MI_STATIC);
}

TEST(MenuItem, CountAndLast) {
    EXPECT_EQ(CountMenuItems(nullptr), 0);
    EXPECT_EQ(GetLastMenuItem(nullptr), nullptr);
    MenuItem* one = Dynamic("one");
    EXPECT_EQ(GetLastMenuItem(one), one);
    MenuItem* list = Link({one, Dynamic("two"), Dynamic("three")});
    EXPECT_EQ(CountMenuItems(list), 3);
    EXPECT_STREQ(GetLastMenuItem(list)->name, "three");
    PruneMenuItems(list, MI_STATIC);
}

TEST(MenuItem, PrintDumpsTheTree) {
    MenuItem* sub = Dynamic("sub", "", 92);
    sub->children = Dynamic("child");
    sub->icon = DupMenuText("folder");
    testing::internal::CaptureStderr();
    PrintMenuItems(sub, 0);
    std::string out = testing::internal::GetCapturedStderr();
    // Each level indents by three spaces, and null texts are printed as "(null)".
    EXPECT_EQ(out, "mItem 'sub' 'folder' '(null)'\n   mItem 'child' '(null)' '(null)'\n");
    PruneMenuItems(sub, MI_STATIC);
}

TEST(MenuItemBuilders, PositionsAndFunctions) {
    BuildFunctionHash();
    // A position "!N" is stored as 100000 + N, so "!3" becomes 100003 and "!0" 100000; a plain
    // "12" stays 12 and a null text gives -1.
    MenuItem* a = NewCommandItemAt(DupMenuText("A"), DupMenuText(""), DupMenuText(""), nullptr,
                                   "!3", nullptr);
    EXPECT_EQ(a->x, 100003);
    EXPECT_EQ(a->y, -1);
    EXPECT_STREQ(a->exec, "");
    EXPECT_EQ(a->function, 93u);
    EXPECT_EQ(a->flags, MI_PARSED);
    MenuItem* b = NewFunctionItemAt(DupMenuText("B"), nullptr, nullptr, "ZORWM_LOCK", "12", "!0");
    EXPECT_EQ(b->x, 12);
    EXPECT_EQ(b->y, 100000);
    EXPECT_EQ(b->function, 9u);
    MenuItem* c = NewFunctionItem(DupMenuText("C"), nullptr, nullptr, nullptr);
    EXPECT_EQ(c->function, 0u);
    MenuItem* d = NewFunctionItem(DupMenuText("D"), nullptr, nullptr, "");
    EXPECT_EQ(d->function, 0u);
    MenuItem* e = NewSubmenuItem(DupMenuText("E"), nullptr, nullptr, Link({c, d}));
    EXPECT_EQ(e->function, 92u);
    EXPECT_EQ(e->children, c);
    // The inner call links b to e and returns b, the outer one links a to b and returns a. The
    // count of 3 leaves out c and d, which are children of e.
    EXPECT_EQ(SetNextItem(a, SetNextItem(b, e)), a);
    EXPECT_EQ(CountMenuItems(a), 3);
    testing::internal::CaptureStderr();
    // A null item is reported on stderr and null comes back; the program goes on.
    EXPECT_EQ(SetNextItem(nullptr, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Assertion failed: file \"parse\", line 1024\n");
    PruneMenuItems(a, MI_STATIC);
}

TEST(MenuItemBuilders, CopyMenuItem) {
    EXPECT_EQ(CopyMenuItem(nullptr), nullptr);
    MenuItem s = MakeStatic("static");
    MenuItem other = MakeStatic("other");
    s.next = &other;
    // A static record is copied as it stands, sharing its literal and its next link, so a plain
    // delete is enough for the copy.
    MenuItem* sc = CopyMenuItem(&s);
    EXPECT_EQ(sc->name, s.name);  // the same literal
    EXPECT_EQ(sc->next, &other);
    delete sc;

    MenuItem* d = Dynamic("dyn", "run");
    d->desktopFile = DupMenuText("/x.desktop");
    d->x = 5;
    d->y = 100002;
    d->flags = MI_PARSED;
    d->next = Dynamic("after");
    MenuItem* dc = CopyMenuItem(d);
    EXPECT_NE(dc->name, d->name);
    EXPECT_STREQ(dc->name, "dyn");
    EXPECT_STREQ(dc->exec, "run");
    EXPECT_STREQ(dc->desktopFile, "/x.desktop");
    EXPECT_EQ(dc->workDir, nullptr);
    EXPECT_EQ(dc->x, 5);
    EXPECT_EQ(dc->y, 100002);
    EXPECT_EQ(dc->flags, MI_PARSED);
    EXPECT_EQ(dc->function, 93u);
    // The copy of a dynamic record is cut off from the list. Had it kept the link, the two prunes
    // below would both free "after".
    EXPECT_EQ(dc->next, nullptr);
    PruneMenuItems(d, MI_STATIC);
    PruneMenuItems(dc, MI_STATIC);
}

TEST(NamedMenus, PlaceholdersUntilDefined) {
    for (MenuItem* list : {gDesktopMenuItems, gTaskbarMenuItems, gToolbarMenuItems,
                           gStartButtonMenuItems, gStartContextMenuItems, gClockMenuItems,
                           gXkbMenuItems, gMACLevelMenuItems, gPagerMenuItems}) {
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(list->name, "(None) ");
        // The flag lets a prune with MI_STATIC leave the placeholder in place.
        EXPECT_EQ(list->flags, MI_STATIC);
        EXPECT_EQ(list->function, 0u);
        EXPECT_EQ(list->x, -1);
        EXPECT_EQ(list->next, nullptr);
    }
    // These two lists have no placeholder, so code that walks them must accept null.
    EXPECT_EQ(gExitDialogItems, nullptr);
    EXPECT_EQ(gCtrlMenuItems, nullptr);
}

TEST(MenuItemBuilders, SaveItemsAsDesktopEntries) {
    harness::TempDir dir;
    MenuItem* term = Dynamic("Terminal", "xterm");
    term->icon = DupMenuText("utilities-terminal");
    term->workDir = DupMenuText("/tmp");
    term->x = 2;
    term->y = 3;
    MenuItem* none = Dynamic("Nothing", "", 0);
    MenuItem* files = Dynamic("Files", "rid-ivod");
    MenuItem* list = Link({term, none, files});
    EXPECT_EQ(SaveItemsAsDesktopEntries(dir.path().c_str(), list), list);
    std::string first = harness::ReadFile(dir / "entry0.desktop");
    EXPECT_NE(first.find("Type=Application"), std::string::npos) << first;
    EXPECT_NE(first.find("Name=Terminal"), std::string::npos) << first;
    EXPECT_NE(first.find("Exec=xterm"), std::string::npos) << first;
    EXPECT_NE(first.find("Icon=utilities-terminal"), std::string::npos) << first;
    EXPECT_NE(first.find("Path=/tmp"), std::string::npos) << first;
    // The function-0 item is neither written nor counted.
    EXPECT_NE(harness::ReadFile(dir / "entry1.desktop").find("Name=Files"), std::string::npos);
    EXPECT_EQ(access((dir / "entry2.desktop").c_str(), F_OK), -1);
    // Saving also rewrites the positions in the items, into the form that "!2" and "!3" are stored
    // in: 2 becomes 100002 and 3 becomes 100003. The skipped item keeps its -1.
    EXPECT_EQ(term->x, 100002);
    EXPECT_EQ(term->y, 100003);
    EXPECT_EQ(none->x, -1);
    EXPECT_EQ(files->x, 99999);
    PruneMenuItems(list, MI_STATIC);
}
