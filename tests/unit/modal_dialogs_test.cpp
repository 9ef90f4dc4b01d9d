// The dialogs in-process on a private server: radio sets, the choice
// dialog's results, the confirmation's keys and clicks, the countdown in the
// title, the message layout, accelerators, and the look by pixels. Events
// are put back into the queue so that the modal loop reads them as if the
// server had sent them.
#include "harness/picture_fixture.h"
// after gtest: Xlib defines macros such as None and Bool
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "config/set_variable.h"
#include "config/slot_fonts.h"
#include "config/variables.h"
#include "core/callback.h"
#include "core/timer.h"
#include "harness/process.h"
#include "widgets/button.h"
#include "widgets/choice_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/radio_button.h"
#include "wm/atoms.h"

namespace {

// Sets up atoms, fonts and the dialog globals for each test, and offers builders for events. A
// test queues the events it wants, calls Exec or EventLoop, and compares the answer.
class DialogTest : public harness::PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        // The base may end its setup without a display, and the calls below need one.
        if (!gDisplay) return;
        InternAtoms();
        // Core font sets (as under LANG=C): the texts have widths.
        UseXft = false;
        CreateFonts();
        DialogMapStyle = 0;
        InitDialogs();
    }
    // Takes things down in the reverse order of SetUp. The base comes last because freeing windows
    // and fonts still needs the display. The timer pointer is cleared so that the next test starts
    // without one.
    void TearDown() override {
        FreeSharedDialogs();
        FinishDialogs();
        FreeFonts();
        delete gDialogTimer;
        gDialogTimer = nullptr;
        PictureTest::TearDown();
    }
    // Queues events for the dialog: the first given is read first.
    void Queue(const std::vector<XEvent>& events) {
        // XPutBackEvent puts an event at the head of the queue, so the list is walked backwards.
        // For a press and a release, the release is put back first and the press lands in front of
        // it.
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            XEvent ev = *it;
            XPutBackEvent(gDisplay, &ev);
        }
    }
    // Fills the fields a key lookup needs: the display, the keycode and the modifier state. The
    // keycode comes from the server's own map, so the keysym must exist there.
    XEvent Key(Window w, KeySym sym, bool press, unsigned state = 0) {
        XEvent ev{};
        ev.xkey.type = press ? KeyPress : KeyRelease;
        ev.xkey.display = gDisplay;
        ev.xkey.window = w;
        ev.xkey.root = gRoot;
        ev.xkey.state = state;
        ev.xkey.keycode = XKeysymToKeycode(gDisplay, sym);
        ev.xkey.same_screen = True;
        return ev;
    }
    // A press and its release.
    std::vector<XEvent> Stroke(Window w, KeySym sym, unsigned state = 0) {
        return {Key(w, sym, true, state), Key(w, sym, false, state)};
    }
    XEvent Button(Window w, bool press, unsigned button = 1) {
        XEvent ev{};
        ev.xbutton.type = press ? ButtonPress : ButtonRelease;
        ev.xbutton.display = gDisplay;
        ev.xbutton.window = w;
        ev.xbutton.root = gRoot;
        ev.xbutton.button = button;
        // The state of a button event is the one just before it: no button is down at a press, and
        // button 1 is still down at its release.
        ev.xbutton.state = press ? 0 : Button1Mask;
        return ev;
    }
    XEvent Crossing(Window w, bool enter) {
        XEvent ev{};
        ev.xcrossing.type = enter ? EnterNotify : LeaveNotify;
        ev.xcrossing.display = gDisplay;
        ev.xcrossing.window = w;
        return ev;
    }
    // Reads the window's name back from the server, so it checks what a window manager would see.
    // Without a name the text is empty; the value belongs to Xlib and has to go back through
    // XFree.
    std::string Title(Window w) {
        XTextProperty prop{};
        std::string name;
        if (XGetWMName(gDisplay, w, &prop) && prop.value) {
            name.assign(reinterpret_cast<char*>(prop.value), prop.nitems);
            XFree(prop.value);
        }
        return name;
    }
    // Turns 0 to 255 into the 16-bit range of X: 0xc0 * 257 = 0xc0c0 and 255 * 257 = 65535. The
    // server picks the pixel value, so comparisons do not depend on how the visual lays out its
    // bits.
    unsigned long Rgb(unsigned r, unsigned g, unsigned b) {
        XColor c{};
        c.red = static_cast<unsigned short>(r * 257);
        c.green = static_cast<unsigned short>(g * 257);
        c.blue = static_cast<unsigned short>(b * 257);
        XAllocColor(gDisplay, gColormap, &c);
        return c.pixel;
    }
    // Runs the queued exposures through the dialog.
    void RunExposures(Dialog& d) {
        // Fetches the exposures the server has already made, so that the loop finds them. The sync
        // after the loop waits until the drawing is done, since a pixel read before that could be
        // old.
        XSync(gDisplay, False);
        XEvent ev;
        while (XCheckTypedEvent(gDisplay, Expose, &ev)) d.OnExpose(ev.xexpose.window);
        XSync(gDisplay, False);
    }
};

// The ids run from 1 to n, so button i of the vector answers as i + 1.
std::vector<RadioButton*> MakeRadios(Window parent, int n) {
    std::vector<RadioButton*> v;
    for (int i = 0; i < n; ++i)
        v.push_back(new RadioButton(parent, 0, 20 * i, "r", 7, i + 1, true));
    return v;
}

// MoveSelection returns the id of the newly selected button, or -1 if the selection stayed where
// it was. The blocks use fresh buttons, as the test changes their state and enabled fields
// directly.
TEST_F(DialogTest, RadioSetSelectionAndMoves) {
    {
        auto b = MakeRadios(gRoot, 4);
        RadioSet set(b.data(), 4, 1, 3);
        EXPECT_EQ(set.GetSelectedId(), 3);
        EXPECT_TRUE(b[2]->state & kRadioSelected);
    }
    {
        auto b = MakeRadios(gRoot, 4);
        // No button has the id 42, so the set falls back on the first one.
        RadioSet set(b.data(), 4, 1, 42);
        EXPECT_EQ(set.GetSelectedId(), 1);
        // Forward from the last wraps to the first.
        set.selected->state = 0;
        // The selection is put on the last button by hand; the old one was unmarked just before,
        // so that two buttons are not marked at once.
        set.selected = b[3];
        EXPECT_EQ(set.MoveSelection(true), 1);
        EXPECT_EQ(set.selected, b[0]);
        EXPECT_EQ(b[3]->state, 0);
        // A disabled first button: forward from the last keeps the selection.
        set.MoveSelection(false);
        // Backward from the first button wraps to the last, id 4.
        EXPECT_EQ(set.GetSelectedId(), 4);
        b[0]->enabled = false;
        // The only step forward from the last button leads to the first. With that one disabled
        // the move is given up, although buttons 2 and 3 are enabled.
        EXPECT_EQ(set.MoveSelection(true), -1);
        EXPECT_EQ(set.GetSelectedId(), 4);
        // Disabled buttons are passed over.
        b[0]->enabled = true;
        b[1]->enabled = false;
        // From 4 this move wraps to 1; the next one passes over the disabled 2 and reaches 3.
        set.MoveSelection(true);
        EXPECT_EQ(set.MoveSelection(true), 3);
    }
    {
        // Backward from the first with the last two disabled: the third-last.
        auto b = MakeRadios(gRoot, 5);
        RadioSet set(b.data(), 5, 1, 1);
        // With 4 and 5 disabled, going back from 1 wraps past both and stops at 3.
        b[3]->enabled = b[4]->enabled = false;
        EXPECT_EQ(set.MoveSelection(false), 3);
    }
    // A set without buttons has nothing selected and nothing to move to; both calls answer -1.
    RadioSet empty(nullptr, 0, 1, 1);
    EXPECT_EQ(empty.MoveSelection(true), -1);
    EXPECT_EQ(empty.GetSelectedId(), -1);
}

// A set item takes the radio items listed since the previous set item, so the order of the list
// decides which button belongs where.
TEST_F(DialogTest, TwoRadioSetsTakeTheirOwnButtons) {
    SystemDialog d(Rect{10, 10, 200, 200});
    std::vector<DialogItem> items(7);
    // The second value is the id: 10 and 11 go to set 1, and 23, 24 and 25 go to set 2.
    for (int i = 0; i < 2; ++i) items[i] = {kItemRadio, 10 + i, 5, 5 + 20 * i, -1, -1, "a"};
    items[2] = {kItemRadioSet, 1, 0, 0, -1, -1, nullptr, 7, 11};
    for (int i = 3; i < 6; ++i) items[i] = {kItemRadio, 20 + i, 100, 5 + 20 * i, -1, -1, "b"};
    // The last value is the id to select first. No radio has 99, so set 2 starts on its first
    // button, 23, while set 1 starts on 11.
    items[6] = {kItemRadioSet, 2, 0, 0, -1, -1, nullptr, 7, 99};
    std::vector<DialogItem*> p;
    for (auto& it : items) p.push_back(&it);
    d.CreateItems(p.data(), 7);
    ASSERT_EQ(d.setCount, 2);
    EXPECT_EQ(d.sets[0]->count, 2);
    EXPECT_EQ(d.sets[1]->count, 3);
    EXPECT_EQ(d.GetSelected(1), 11);
    EXPECT_EQ(d.GetSelected(2), 23);
    // From 23 backward wraps to 25 inside set 2; set 1 must not notice.
    EXPECT_EQ(d.MoveSelection(2, false), 25);
    EXPECT_EQ(d.GetSelected(1), 11);
    // There is no set 3, so both calls answer -1.
    EXPECT_EQ(d.GetSelected(3), -1);
    EXPECT_EQ(d.MoveSelection(3, true), -1);
}

// Exec answers with the number of the chosen label, counted from 1, or with 0 after Escape. The
// selection starts on the first label, so Tab and Return give 2.
TEST_F(DialogTest, ChoiceDialogAnswersByKeys) {
    const char* labels[] = {"one", "two", "three"};
    struct Case {
        // keys and states run side by side: the second entry of one belongs to the second of the
        // other.
        std::vector<KeySym> keys;
        std::vector<unsigned> states;
        int expected;
    };
    const std::vector<Case> cases = {
        {{XK_Tab, XK_Return}, {0, 0}, 2},
        {{XK_Down, XK_Down, XK_space}, {0, 0, 0}, 3},
        {{XK_Tab, XK_Up, XK_Return}, {0, 0, 0}, 1},
        {{XK_Tab, XK_Escape}, {0, 0}, 0},
        // Backward from the first wraps to the last.
        {{XK_Tab, XK_Return}, {ShiftMask, 0}, 3},
        // Keys without a character or accelerator do nothing.
        {{XK_F5, XK_a, XK_Return}, {0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so the selection of the case before does not carry over. The
        // empty title is replaced by the default one checked below.
        ChoiceDialog d(labels, 3, "", nullptr, nullptr, 32, 0);
        EXPECT_EQ(Title(d.window), "Make a choice");
        std::vector<XEvent> events;
        for (size_t i = 0; i < c.keys.size(); ++i)
            for (XEvent& e : Stroke(d.window, c.keys[i], c.states[i])) events.push_back(e);
        d.Show();
        // Queued after Show, the strokes stand ahead of the events that mapping the window brings.
        Queue(events);
        EXPECT_EQ(d.Exec(), c.expected) << c.keys.size();
    }
}

TEST_F(DialogTest, ChoiceDialogLayoutAndPictures) {
    harness::TempDir dir;
    // A picture of 8 by 8 pixels in a single colour, so one pixel is enough to see that it was
    // drawn.
    const std::string xpm =
        "/* XPM */\nstatic char *p[] = {\"8 8 1 1\", \". c #ff0000\", "
        "\"........\",\"........\",\"........\",\"........\",\"........\","
        "\"........\",\"........\",\"........\"};\n";
    ASSERT_TRUE(harness::WriteFile(dir / "a.xpm", xpm));
    ASSERT_TRUE(harness::WriteFile(dir / "b.xpm", xpm));
    const std::string a = dir / "a.xpm", b = dir / "b.xpm", gone = dir / "gone.xpm";
    // Two of the four files do not exist. They are left out of loadedCount, and the dialog still
    // opens.
    const char* names[] = {a.c_str(), gone.c_str(), b.c_str(), gone.c_str()};
    const char* labels[] = {"first", "second"};
    ChoiceDialog d(labels, 2, "Pick", names, nullptr, 32, 4);
    EXPECT_EQ(Title(d.window), "Pick");
    EXPECT_EQ(d.loadedCount, 2);
    ASSERT_EQ(d.iconCount, 2);
    EXPECT_TRUE(d.iconsStacked);
    ASSERT_EQ(d.radioCount, 2);
    EXPECT_EQ(d.radios[0]->value, 102);
    EXPECT_EQ(d.radios[1]->value, 103);
    // A negative margin setting counts as 0 in the layout.
    const int m = std::max(0, ChoiceDialogItemMargin);
    EXPECT_EQ(d.radios[1]->x, 75);
    EXPECT_EQ(d.radios[1]->y, 12 + 21 + m);
    // Rows are 21 pixels high and m apart, starting at 12. With m = 2 the second radio is at 35,
    // the buttons are at 12 + 46 + 2 + 22 = 82, and the window is 119 high.
    const int Y = 12 + 2 * (21 + m) + m + 22;
    ASSERT_EQ(d.buttonCount, 2);
    EXPECT_EQ(d.buttons[0]->rect.x, 84);
    EXPECT_EQ(d.buttons[0]->rect.y, Y);
    EXPECT_EQ(d.buttons[1]->rect.x, 179);
    XWindowAttributes wa;
    XGetWindowAttributes(gDisplay, d.window, &wa);
    EXPECT_EQ(wa.width, 385);
    EXPECT_EQ(wa.height, Y + 37);
    // Only the selected action's picture is shown; it follows the selection.
    d.Show();
    // Nothing is drawn until the exposures are handled. Exec has not run yet, so they are passed
    // on by hand before the pixel is read.
    RunExposures(d);
    const unsigned long red = Rgb(255, 0, 0);
    EXPECT_EQ(Pixel(d.window, 18, 18), red);
    Queue(Stroke(d.window, XK_Return));
    EXPECT_EQ(d.Exec(), 1);
}

// Wider buttons than the layout leaves room for: Cancel follows Yes.
TEST_F(DialogTest, WideChoiceButtonsDoNotOverlap) {
    const int saved = gDialogButtonWidth;
    gDialogButtonWidth = 130;
    const char* labels[] = {"one"};
    ChoiceDialog d(labels, 1, "", nullptr, nullptr, 32, 0);
    // The setting matters while the dialog is built. It is put back before the first ASSERT, so a
    // failure cannot leave it changed for other tests.
    gDialogButtonWidth = saved;
    ASSERT_EQ(d.buttonCount, 2);
    // In the layout test above the two buttons start 95 pixels apart (84 and 179), too little for
    // a width of 130. Here Cancel has to move right, and the window has to grow with it.
    EXPECT_GE(d.buttons[1]->rect.x, d.buttons[0]->rect.x + 130 + 2);
    XWindowAttributes wa;
    XGetWindowAttributes(gDisplay, d.window, &wa);
    EXPECT_GE(wa.width, d.buttons[1]->rect.x + 130);
}

// The answers are 0 for the first button, 3 for the second and 1 for Escape. One dialog serves the
// whole table, so each run has to begin with the focus on the first button: after a case that
// ended on the second, Tab and Return still give 3.
TEST_F(DialogTest, ConfirmationKeysAndClicks) {
    ConfirmDialog d("Really?", nullptr, nullptr);
    EXPECT_EQ(Title(d.window), "Confirm");
    ASSERT_EQ(d.buttonCount, 2);
    const Window yes = d.buttons[0]->window, no = d.buttons[1]->window;
    struct Case {
        std::vector<XEvent> events;
        int expected;
    };
    // Takes the first list by value and returns it with the second appended, so the calls can be
    // nested.
    auto join = [](std::vector<XEvent> a, const std::vector<XEvent>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {Stroke(d.window, XK_Return), 0},
        {Stroke(d.window, XK_space), 0},
        {Stroke(d.window, XK_Escape), 1},
        {join(Stroke(d.window, XK_Tab), Stroke(d.window, XK_Return)), 3},
        // Both directions go forward.
        {join(Stroke(d.window, XK_Tab, ShiftMask), Stroke(d.window, XK_Return)), 3},
        {join(Stroke(d.window, XK_Tab),
              join(Stroke(d.window, XK_Tab), Stroke(d.window, XK_Return))),
         0},
        // A click answers with the button clicked, wherever the focus is.
        {{Button(no, true), Button(no, false)}, 3},
        {join(Stroke(d.window, XK_Tab), {Button(yes, true), Button(yes, false)}), 0},
        // A press released after leaving the button is no click.
        {{Button(yes, true), Crossing(yes, false), Stroke(d.window, XK_Escape)[0]}, 1},
        // A right click is replayed and answers nothing.
        {{Button(yes, true, 3), Stroke(d.window, XK_Escape)[0]}, 1},
    };
    int i = 0;
    for (const Case& c : cases) {
        d.Show();
        Queue(c.events);
        EXPECT_EQ(d.Exec(0, 0), c.expected) << "case " << i++;
    }
}

// The character after the mark becomes the accelerator, in either case, and answers like its
// button: j gives 0 and n gives 3. Unknown characters, including those above ASCII, give -1.
// Return (13) and Escape (27) work without a mark.
TEST_F(DialogTest, AcceleratorsFromTheLabels) {
    ConfirmDialog d("Weiter?", "\\&Ja", "\\&Nein");
    EXPECT_EQ(d.OnKey('j'), 0);
    EXPECT_EQ(d.OnKey('J'), 0);
    EXPECT_EQ(d.OnKey('n'), 3);
    EXPECT_EQ(d.OnKey('x'), -1);
    EXPECT_EQ(d.OnKey(0xe9), -1);
    EXPECT_EQ(d.OnKey(13), 0);
    EXPECT_EQ(d.OnKey(27), 1);
    // An accelerator can be added from a label that has no button; the second argument is its
    // answer.
    d.AddAccelerator("Option \\&2", 7);
    EXPECT_EQ(d.OnKey('2'), 7);
    d.Show();
    // The same key once more as an event, through the modal loop instead of a direct call.
    Queue(Stroke(d.window, XK_n));
    EXPECT_EQ(d.Exec(0, 0), 3);
}

// ShowCountdown(false) sets the title to the base title plus the count, and ShowCountdown(true)
// takes the count off again.
TEST_F(DialogTest, CountdownInTheTitle) {
    ConfirmDialog d("Sure?", nullptr, nullptr);
    d.SetTitle("Confirm");
    d.countdown = 12;
    d.ShowCountdown(false);
    EXPECT_EQ(Title(d.window), "Confirm, 12 c.");
    d.countdown = 11;
    // The new count replaces the old one instead of being added after it.
    d.ShowCountdown(false);
    EXPECT_EQ(Title(d.window), "Confirm, 11 c.");
    d.ShowCountdown(true);
    EXPECT_EQ(Title(d.window), "Confirm");
    // A base title with a comma of its own: taking the count off must not cut the title at its
    // first comma.
    d.SetTitle("Note, two words");
    d.countdown = 3;
    d.ShowCountdown(false);
    EXPECT_EQ(Title(d.window), "Note, two words, 3 c.");
    d.ShowCountdown(true);
    EXPECT_EQ(Title(d.window), "Note, two words");

    // No countdown for 0 seconds; 1 second ends the loop after about 2.
    d.StartCountdown(0, 7);
    EXPECT_EQ(gDialogTimer->Count(), 0);
    d.SetTitle("Confirm");
    d.Show();
    const auto start = std::chrono::steady_clock::now();
    d.StartCountdown(1, 7);
    // 7 is the answer handed to StartCountdown, returned because nothing else ends the loop.
    EXPECT_EQ(d.EventLoop(), 7);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The count goes from 1 to 0 after one second, and the loop ends a second later, as the title
    // still showing 0 confirms. The bounds leave room for timer drift and a busy machine.
    EXPECT_GT(s, 1.8);
    EXPECT_LT(s, 3.5);
    EXPECT_EQ(Title(d.window), "Confirm, 0 c.");
    d.StopCountdown();
    // Stopping clears the answer as well, so the 7 cannot end a later run.
    EXPECT_EQ(d.result, -1);
    EXPECT_EQ(Title(d.window), "Confirm");
    d.Hide();
    // The countdown of a confirmation answers with its default.
    d.Show();
    // The first argument is the time in seconds and the second the default answer. Exec also
    // removes the count from the title by itself.
    EXPECT_EQ(d.Exec(1, 3), 3);
    EXPECT_EQ(Title(d.window), "Confirm");
}

TEST_F(DialogTest, MessageLayout) {
    ConfirmDialog d("Short question", nullptr, nullptr);
    const int height = d.bodyHeight;
    // The body is 90 pixels high, or as high as a button if that is more.
    EXPECT_EQ(height, std::max(90, gDialogButtonHeight));
    const int width = d.bodyWidth;
    XWindowAttributes before;
    XGetWindowAttributes(gDisplay, d.frame, &before);
    // Empty and null texts are refused and the old message stays.
    EXPECT_FALSE(d.SetMessage(""));
    EXPECT_FALSE(d.SetMessage(nullptr));
    EXPECT_STREQ(d.GetMessage(), "Short question");
    // The same text is accepted and leaves the width as it was.
    EXPECT_TRUE(d.SetMessage("Short question"));
    EXPECT_EQ(d.bodyWidth, width);
    EXPECT_TRUE(d.SetMessage("A much longer question than the one before it"));
    EXPECT_GT(d.bodyWidth, width);
    XWindowAttributes after;
    XGetWindowAttributes(gDisplay, d.frame, &after);
    // The frame grows to both sides: its middle stays at x = 320, give or take the rounding of the
    // halves, so its left edge moves left.
    EXPECT_NEAR(after.x + after.width / 2, 320, 2);
    EXPECT_LT(after.x, before.x);
    // The buttons keep the row the construction gave them.
    EXPECT_EQ(d.buttons[0]->rect.y, height - gDialogButtonHeight - 5);
    // The second button starts 2 pixels right of the middle, so it moves when a longer message
    // widens the body. The row is still worked out from the height.
    EXPECT_EQ(d.buttons[1]->rect.x, d.bodyWidth / 2 + 2);
    // Broken and very long texts: no crash, keys still answer.
    std::string latin1 = "caf\xe9 \xff\xfe";
    // These bytes are not valid UTF-8, and the title gets them as well as the message.
    EXPECT_TRUE(d.SetMessage(latin1.c_str()));
    d.SetTitle(latin1.c_str());
    // One word of 4095 letters, with no space where a line could be broken.
    std::string longText(4095, 'w');
    EXPECT_TRUE(d.SetMessage(longText.c_str()));
    d.Show();
    RunExposures(d);
    Queue(Stroke(d.window, XK_Escape));
    EXPECT_EQ(d.Exec(0, 0), 1);
}

// Reads single pixels to check the drawing. The second radio is disabled, so one dialog shows both
// a selected and a disabled mark.
TEST_F(DialogTest, FrameBevelAndRadioMarksByPixels) {
    const char* labels[] = {"on", "off"};
    ChoiceDialog d(labels, 2, "", nullptr, nullptr, 32, 0);
    d.radios[1]->enabled = false;
    d.Show();
    RunExposures(d);
    for (int i = 0; i < d.radioCount; ++i) d.radios[i]->Draw(true);
    XWindowAttributes fa;
    XGetWindowAttributes(gDisplay, d.frame, &fa);
    // The bevel is two pixels wide: light grey outside white at the top left, and dark grey twice
    // at the bottom right.
    EXPECT_EQ(Pixel(d.frame, 0, 0), Rgb(0xc0, 0xc0, 0xc0));
    EXPECT_EQ(Pixel(d.frame, fa.width - 1, fa.height - 1), Rgb(0x60, 0x60, 0x60));
    EXPECT_EQ(Pixel(d.frame, 1, 1), Rgb(0xff, 0xff, 0xff));
    EXPECT_EQ(Pixel(d.frame, fa.width - 2, fa.height - 2), Rgb(0x60, 0x60, 0x60));
    RadioButton* on = d.radios[0];
    RadioButton* off = d.radios[1];
    // Selected: the black dot in the middle of the mark.
    EXPECT_EQ(Pixel(on->window, 5, on->markY + 5), Rgb(0, 0, 0));
    // The corner lies outside the round mark, so it must show the same background as the dialog
    // just above the button.
    EXPECT_EQ(Pixel(on->window, 0, on->markY), Pixel(d.window, on->x, on->y - 1));
    EXPECT_EQ(Pixel(off->window, 5, off->markY + 5), Rgb(0xb8, 0xbc, 0xb8));
    // The outer arc crosses the left edge of the mark.
    bool arc = false;
    // Any of the six rows 3 to 8 will do, so the test does not depend on exactly where the server
    // draws the curve.
    for (int y = off->markY + 3; y <= off->markY + 8; ++y)
        arc = arc || Pixel(off->window, 0, y) == Rgb(0x80, 0x80, 0x80);
    EXPECT_TRUE(arc);
    // The dashed outline of the selected label.
    const int ox = on->textX - 2, oy = on->textTop - 2;
    // The outline runs 2 pixels outside the text. The button that is not selected has no such line
    // at the same place.
    EXPECT_EQ(Pixel(on->window, ox, oy), ButtonStringColor.pixel);
    EXPECT_NE(Pixel(off->window, off->textX - 2, off->textTop - 2), ButtonStringColor.pixel);
    Queue(Stroke(d.window, XK_Escape));
    EXPECT_EQ(d.Exec(), 0);
}

TEST_F(DialogTest, PressReleasedOutsideKeepsTheSelection) {
    const char* labels[] = {"a", "b", "c"};
    ChoiceDialog d(labels, 3, "", nullptr, nullptr, 32, 0);
    d.Show();
    const Window second = d.radios[1]->window;
    // Leaving the button between press and release cancels the click, so Return answers with the
    // first label. Without the leave, the run below selects the second.
    Queue({Button(second, true), Crossing(second, false), Button(second, false),
           Stroke(d.window, XK_Return)[0]});
    EXPECT_EQ(d.Exec(), 1);
    d.Show();
    Queue({Button(second, true), Button(second, false), Stroke(d.window, XK_Return)[0]});
    EXPECT_EQ(d.Exec(), 2);
}

// A timer of the main queue that asks while the shared question is open
// gets no answer from it (the open one is not re-entered) and the open
// question still ends by its own keys.
int gInnerAnswer = -2;
// Runs inside the loop of the open question. Once the inner call is back, it puts an Escape for
// the outer window into the queue, without which that loop would have nothing to end it.
void AskFromTimer() {
    // The shared dialog is already running, so the call comes back at once with 1, the same answer
    // as Escape, and leaves the open question alone.
    gInnerAnswer = AskConfirmDialog("Inner question?", nullptr, nullptr, 0, 0);
    XEvent esc{};
    esc.xkey.type = KeyPress;
    esc.xkey.display = gDisplay;
    esc.xkey.window = gConfirmDialog->window;
    esc.xkey.keycode = XKeysymToKeycode(gDisplay, XK_Escape);
    esc.xkey.same_screen = True;
    XPutBackEvent(gDisplay, &esc);
}

TEST_F(DialogTest, QuestionAskedWhileTheSharedOneIsOpenWaits) {
    // The queue lives on the stack, so gTimer has to be cleared before the test returns. The
    // dialog is left for TearDown to free.
    Timer mainQueue;
    gTimer = &mainQueue;
    gConfirmDialog = new ConfirmDialog("Outer question?", nullptr, nullptr);
    gConfirmDialog->Show();
    mainQueue.SetTimeout(10, new GlobalCallback(AskFromTimer));
    // -2 is not an answer used in these tests, so the value shows whether the callback ran.
    gInnerAnswer = -2;
    EXPECT_EQ(gConfirmDialog->Exec(0, 0), 1);
    EXPECT_EQ(gInnerAnswer, 1);
    // The inner question must not have put its text into the dialog that was open.
    EXPECT_STREQ(gConfirmDialog->GetMessage(), "Outer question?");
    EXPECT_EQ(gRunningDialog, nullptr);
    gTimer = nullptr;
}

TEST_F(DialogTest, MissingPicturesClearTheirSettings) {
    // SetUp has already initialised the dialogs, so they are finished first and initialised again
    // with the picture setting in place.
    FinishDialogs();
    SetOwnedText(&DialogImage, "/nonexistent/dialog-back.png");
    InitDialogs();
    EXPECT_EQ(DialogImage, nullptr);
    EXPECT_EQ(gDialogImage, nullptr);
    SetOwnedText(&TitlebarActiveImage, "/nonexistent/title.png");
    {
        ConfirmDialog d("Still drawn?", nullptr, nullptr);
        // The title picture is looked up when a dialog is built. A missing file sets the setting
        // back to null, and the title bar is 18 pixels high.
        EXPECT_EQ(TitlebarActiveImage, nullptr);
        EXPECT_EQ(gDialogTitleHeight, 18);
        d.Show();
        RunExposures(d);
        Queue(Stroke(d.window, XK_Return));
        EXPECT_EQ(d.Exec(0, 0), 0);
    }
}

}  // namespace
