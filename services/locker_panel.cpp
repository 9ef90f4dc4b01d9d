#include "services/locker_panel.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>

#include "config/variables.h"
#include "core/callback.h"
#include "core/event.h"
#include "core/exec_command.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/timer.h"
#include "services/dpms.h"
#include "services/keyboard_layout.h"
#include "services/locker_canvas.h"
#include "services/screen_saver.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "wm/desktop.h"
#include "zorcore/dirs.h"
#include "zorcore/display.h"
#include "zorcore/keysym_ucs.h"
#include "zorcore/messages.h"

namespace {

constexpr uint64_t kClockPeriodMs = 20000;
constexpr char kDefaultBackground[] = "/usr/share/var-uv/themes/zor/background.jpg";
constexpr char kPanelImageName[] = "locker_panel.png";
// Space kept between the texts that the layout moves apart.
constexpr int kTextGap = 8;

const char* Or(const char* value, const char* fallback) {
    return value && *value ? value : fallback;
}

bool IsSet(const char* s) { return s && *s; }

void Launch(const char* command) {
    if (IsSet(command)) ExecCommand(command, nullptr, true, false);
}

std::string HostName() {
    char buf[41] = {};
    if (gethostname(buf, 40) != 0) buf[0] = '\0';
    return buf;
}

// The panel picture shipped in the system tree's images folder.
std::string DefaultPanelImage() {
    const char* images = GetZorDir(ZOR_DIR_IMAGES);
    return std::string(images ? images : "") + "/" + kPanelImageName;
}

// The background named by the setting; unset, the platform's picture when
// it is installed (else the wallpaper stands in, without a complaint).
const char* BackgroundImageName() {
    if (IsSet(LockerBackgroundImage)) return LockerBackgroundImage;
    return access(kDefaultBackground, R_OK) == 0 ? kDefaultBackground : nullptr;
}

std::string DomainName() {
    char buf[41] = {};
    if (getdomainname(buf, 40) != 0) buf[0] = '\0';
    return buf;
}

}  // namespace

Panel::Panel() : password(0) {}

Panel::Panel(class ScreenSaver* saver)
    : owner(saver), password(PasswordCapacity(LockerPasswdMaxLength)) {
    userName = gUserName ? gUserName : "";
    screens = GetScreenRects();
    const int screenW = DisplayWidth(gDisplay, gScreen), screenH = DisplayHeight(gDisplay, gScreen);
    if (screens.empty() || screens[0].width == 0 || screens[0].height == 0)
        screens.assign(1,
                       Rect{0, 0, static_cast<uint32_t>(screenW), static_cast<uint32_t>(screenH)});

    XSetWindowAttributes a;
    a.background_pixel = BlackPixel(gDisplay, gScreen);
    a.override_redirect = True;
    a.event_mask =
        KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask;
    window = XCreateWindow(gDisplay, gRoot, 0, 0, static_cast<unsigned>(screenW),
                           static_cast<unsigned>(screenH), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XStoreName(gDisplay, window, "ZORWM_LOCKER_WINDOW");

    canvas = std::make_unique<LockerCanvas>(gDisplay, window);
    canvas->OpenFont(LockerFontSlot::Input, Or(LockerInputFont, "Verdana:size=11"));
    canvas->OpenFont(LockerFontSlot::Welcome, Or(LockerWelcomeFont, "Verdana:size=14"));
    canvas->OpenFont(LockerFontSlot::User, Or(LockerUsernameFont, "Verdana:size=13"));
    canvas->OpenFont(LockerFontSlot::Message, Or(LockerMsgFont, "Verdana:size=16:bold"));
    canvas->OpenFont(LockerFontSlot::Time, Or(LockerTimeFont, "Verdana:size=38"));
    canvas->OpenFont(LockerFontSlot::WeekDay, Or(LockerWeekDayFont, "Verdana:size=10"));

    nameX = LockerParseInt(Or(LockerInputNameX, "200"));
    nameY = LockerParseInt(Or(LockerInputNameY, "154"));
    passX = LockerParseInt(Or(LockerInputPassX, "-1"));
    passY = LockerParseInt(Or(LockerInputPassY, "-1"));
    if (passX < 0 || passY < 0) {
        passX = nameX;
        passY = nameY;
    }
    inputDx = LockerParseInt(Or(LockerInputShadowOffsetX, "1"));
    inputDy = LockerParseInt(Or(LockerInputShadowOffsetY, "1"));

    // The pictures: a background stretched to the screen and the panel
    // drawn onto it. Without a panel picture the panel has no size, and its
    // position is that of its corner; without a background the window stays
    // black. The desktop's wallpaper ("wallpaper", and the fallback) is
    // copied: the panel must not be drawn onto the desktop's own picture.
    MzImage* background = nullptr;
    if (!(LockerBackgroundImage && strcmp(LockerBackgroundImage, "wallpaper") == 0)) {
        const char* name = BackgroundImageName();
        if (MzImage* file = name ? LoadIconImage(name, gTimer, -1, nullptr, false) : nullptr) {
            background = file->GetStretchImage(screenW, screenH, window);
            ReleaseImage(file);
        }
    }
    // A lock at start-up comes before the quiet moment the wallpaper waits
    // for.
    if (!background) gDesktop.FinishPendingWallPaper();
    if (!background && gDesktop.wallpaper)
        background = gDesktop.wallpaper->GetStretchImage(screenW, screenH, window);
    const std::string panelImage = IsSet(LockerPanelImage) ? LockerPanelImage : DefaultPanelImage();
    MzImage* picture = LoadIconImage(panelImage.c_str(), gTimer, -1, nullptr, false);
    if (picture && picture->width > 0 && picture->height > 0) {
        panelW = picture->width;
        panelH = picture->height;
    }
    const Rect& s0 = screens[0];
    panelX = LockerParsePosition(Or(LockerInputPanelX, "50%"), static_cast<int>(s0.width), panelW);
    panelY = LockerParsePosition(Or(LockerInputPanelY, "40%"), static_cast<int>(s0.height), panelH);
    nameX += panelX;
    nameY += panelY;
    passX += panelX;
    passY += panelY;
    if (background) {
        if (picture) background->DrawImage(picture, panelX + s0.x, panelY + s0.y, nullptr);
        background->SetBackground(window);
    }
    ReleaseImage(&background);
    ReleaseImage(&picture);

    if (LockerShowWelcome)
        welcome = LockerSubstitute(GetZorWMMessage(142, "Welcome to %host"), userName, HostName(),
                                   DomainName());
    const char* zuser = getenv("ZUSERNAME");
    passwordPrompt =
        zuser && *zuser ? GetZorWMMessage(143, "AUM: ") : GetZorWMMessage(144, "Password: ");
    userPrompt = GetZorWMMessage(145, "User: ");

    welcomeDx = LockerParseInt(Or(LockerWelcomeShadowOffsetX, "1"));
    welcomeDy = LockerParseInt(Or(LockerWelcomeShadowOffsetY, "1"));
    userDx = LockerParseInt(Or(LockerUsernameShadowOffsetX, "1"));
    userDy = LockerParseInt(Or(LockerUsernameShadowOffsetY, "1"));
    msgDx = LockerParseInt(Or(LockerMsgShadowOffsetX, "1"));
    msgDy = LockerParseInt(Or(LockerMsgShadowOffsetY, "1"));

    auto place = [&](const char* sx, const char* sy, LockerFontSlot slot, const std::string& text,
                     int* x, int* y) {
        *x = LockerParsePosition(Or(sx, "-1"), panelW, canvas->TextWidth(slot, text)) + panelX;
        *y = LockerParsePosition(Or(sy, "-1"), panelH, canvas->TextHeight(slot, text)) + panelY;
    };
    place(LockerPasswordX, LockerPasswordY, LockerFontSlot::User, passwordPrompt, &promptX,
          &promptY);
    place(Or(LockerUsernameX, "50%"), LockerUsernameY, LockerFontSlot::User, userPrompt, &userX,
          &userY);
    place(LockerWelcomeX, LockerWelcomeY, LockerFontSlot::Welcome, welcome, &welcomeX, &welcomeY);
    SeparateTexts();

    failCapsText = GetZorWMMessage(146, "Authentication failed (CapsLock is on)");
    failText = GetZorWMMessage(147, "Authentication failed");

    vkbdArea = LockerAreaRect(LockerVkbdGeom, panelX, panelY, panelW, panelH);
    goArea = LockerAreaRect(LockerGoGeom, panelX, panelY, panelW, panelH);
    const GeometrySpec* clock[4] = {&LockerTimeHrsGeom, &LockerTimeMinsGeom, &LockerMonthDayGeom,
                                    &LockerWeekDayGeom};
    for (int i = 0; i < 4; ++i)
        clockRects[i] = LockerAreaRect(*clock[i], panelX, panelY, panelW, panelH);
    if (HasClock() && gTimer)
        gTimer->SetTimeout(kClockPeriodMs, new Callback<Panel>(this, &Panel::OnClockTimer));
}

// The row a text takes at its baseline: from its top to its bottom.
Rect Panel::TextBox(LockerFontSlot slot, int x, int y, const std::string& text) const {
    const int ascent = canvas->Ascent(slot), h = canvas->TextHeight(slot, text);
    return Rect{x, y - ascent, static_cast<uint32_t>(std::max(1, canvas->TextWidth(slot, text))),
                static_cast<uint32_t>(std::max(1, h))};
}

// Positions that would draw the texts over each other (the welcome text
// and the prompt at one point, a long prompt running into the input) are
// moved apart: the input goes right of the prompt, the welcome text above
// the row of the prompt and the input.
void Panel::SeparateTexts() {
    if (!canvas || promptX < 0 || promptY < 0) return;
    auto overlaps = [](const Rect& a, const Rect& b) {
        return a.x < b.x + static_cast<int>(b.width) && b.x < a.x + static_cast<int>(a.width) &&
               a.y < b.y + static_cast<int>(b.height) && b.y < a.y + static_cast<int>(a.height);
    };
    const Rect prompt = TextBox(LockerFontSlot::User, promptX, promptY, passwordPrompt);
    // The input's row, as wide as the longest input.
    const std::string widest(static_cast<size_t>(std::clamp(LockerPasswdMaxLength - 1, 1, 256)),
                             LockerPassChar ? LockerPassChar : '*');
    Rect input = TextBox(LockerFontSlot::Input, passX, passY, widest);
    if (overlaps(prompt, input) && passX >= prompt.x) {
        const int moved = prompt.x + static_cast<int>(prompt.width) + kTextGap;
        if (!TwoFields()) nameX = moved;
        passX = moved;
        input = TextBox(LockerFontSlot::Input, passX, passY, widest);
    }
    if (welcome.empty() || welcomeX < 0 || welcomeY < 0) return;
    const Rect w = TextBox(LockerFontSlot::Welcome, welcomeX, welcomeY, welcome);
    if (!overlaps(w, prompt) && !overlaps(w, input)) return;
    const int top = std::min(prompt.y, input.y);
    const int descent = static_cast<int>(w.height) - canvas->Ascent(LockerFontSlot::Welcome);
    welcomeY = std::max(canvas->Ascent(LockerFontSlot::Welcome), top - kTextGap - descent);
}

Panel::~Panel() {
    if (gTimer) gTimer->CancelBoundTo(this);
    Close();
}

bool Panel::HasClock() const {
    for (const Rect& r : clockRects)
        if (r.width && r.height) return true;
    return false;
}

void Panel::Open() {
    if (!window) return;
    XMapRaised(gDisplay, window);
    Redraw();
    XFlush(gDisplay);
    if (OneClickRun && IsSet(LockerKbdStart)) {
        StartVirtualKeyboard();
    } else if (FindToplevelWindowByName(gDisplay, "der-urav")) {
        StartVirtualKeyboard();
    }
}

void Panel::StartVirtualKeyboard() {
    Launch(LockerKbdStart);
    vkbdStarted = true;
    // The virtual keyboard takes clicks of its own.
    if (owner) owner->ReleasePointerForKeyboard();
}

void Panel::Close() {
    if (!window) return;
    if (vkbdStarted && IsSet(LockerKbdStop)) {
        Launch(LockerKbdStop);
        vkbdStarted = false;
    }
    canvas.reset();
    XUnmapWindow(gDisplay, window);
    XDestroyWindow(gDisplay, window);
    window = 0;
    XFlush(gDisplay);
}

void Panel::DrawText(LockerFontSlot slot, const XColor& colour, int x, int y,
                     const std::string& text, const XColor& shadow, int dx, int dy) {
    if (!canvas || text.empty()) return;
    const int ox = screens.empty() ? 0 : screens[0].x, oy = screens.empty() ? 0 : screens[0].y;
    if (dx != 0 && dy != 0) canvas->DrawText(slot, shadow, ox + x + dx, oy + y + dy, text);
    canvas->DrawText(slot, colour, ox + x, oy + y, text);
}

void Panel::ClearArea(const Rect& r) {
    if (!canvas || screens.empty()) return;
    Rect c = r;
    if (c.width == 0 || c.height == 0) c = Rect{0, 0, screens[0].width, screens[0].height};
    c.x += screens[0].x;
    c.y += screens[0].y;
    canvas->Clear(c);
}

void Panel::DrawCursor(bool show) {
    if (!canvas) return;
    const int h = canvas->TextHeight(LockerFontSlot::Input, "Wj");
    const int ascent = canvas->Ascent(LockerFontSlot::Input);
    const int x = passX + canvas->TextWidth(LockerFontSlot::Input, MaskedText()) + 1;
    const int y0 = passY - h, y1 = passY - ascent + h;
    if (show) {
        const int ox = screens[0].x, oy = screens[0].y;
        canvas->DrawVLine(LockerInputColor, ox + x, oy + y0, oy + y1);
    } else {
        ClearArea(Rect{x, y0, 1, static_cast<uint32_t>(std::max(1, y1 - y0 + 1))});
    }
}

void Panel::DrawInput() {
    DrawText(LockerFontSlot::Input, LockerInputColor, passX, passY, MaskedText(),
             LockerInputShadowColor, inputDx, inputDy);
}

void Panel::Redraw() {
    if (!window || !canvas) return;
    ClearArea(Rect{});
    if (TwoFields())
        DrawText(LockerFontSlot::Input, LockerInputColor, nameX, nameY, userName,
                 LockerInputShadowColor, inputDx, inputDy);
    DrawInput();
    if (!inputBlocked) DrawCursor(true);
    DrawLabels();
    DrawClock();
    if (!notice.empty()) ShowMessage(notice, "50%", "10%");
}

void Panel::SetNotice(const std::string& text) {
    if (text == notice) return;
    notice = text;
    Redraw();
    XFlush(gDisplay);
}

void Panel::ShowMessage(const std::string& text, const char* posX, const char* posY) {
    if (!canvas || screens.empty()) return;
    const int x = LockerParsePosition(posX, static_cast<int>(screens[0].width),
                                      canvas->TextWidth(LockerFontSlot::Message, text));
    const int y = LockerParsePosition(posY, static_cast<int>(screens[0].height),
                                      canvas->TextHeight(LockerFontSlot::Message, text));
    DrawText(LockerFontSlot::Message, LockerMsgColor, x, y, text, LockerMsgShadowColor, msgDx,
             msgDy);
}

void Panel::DrawLabels() {
    if (welcomeX >= 0 && welcomeY >= 0)
        DrawText(LockerFontSlot::Welcome, LockerWelcomeColor, welcomeX, welcomeY, welcome,
                 LockerWelcomeShadowColor, welcomeDx, welcomeDy);
    if (promptX >= 0 && promptY >= 0)
        DrawText(LockerFontSlot::User, LockerUsernameColor, promptX, promptY, passwordPrompt,
                 LockerUsernameShadowColor, userDx, userDy);
    if (!LockerShowUsername) return;
    if (TwoFields()) {
        if (userX >= 0 && userY >= 0)
            DrawText(LockerFontSlot::User, LockerUsernameColor, userX, userY, userPrompt,
                     LockerUsernameShadowColor, userDx, userDy);
    } else {
        ShowMessage(userPrompt + userName, Or(LockerMsgX, "40"), Or(LockerMsgY, "40"));
        XFlush(gDisplay);
    }
}

void Panel::DrawClock() {
    if (!canvas || !HasClock()) return;
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    const char* formats[4] = {"%H", "%M", "%d", "%a."};
    bool drawn = false;
    for (int i = 0; i < 4; ++i) {
        const Rect& r = clockRects[i];
        if (!r.width || !r.height) continue;
        ClearArea(r);
        char buf[128];
        if (strftime(buf, sizeof buf, formats[i], &tmv) == 0) buf[0] = '\0';
        const LockerFontSlot slot = i == 3 ? LockerFontSlot::WeekDay : LockerFontSlot::Time;
        const int x = r.x + static_cast<int>(r.width / 2) - canvas->TextWidth(slot, buf) / 2;
        const int y = r.y + static_cast<int>(r.height / 2) + canvas->TextHeight(slot, buf) / 2;
        DrawText(slot, LockerDateColor, x, y, buf, LockerDateColor, 0, 0);
        drawn = true;
    }
    if (drawn) XFlush(gDisplay);
}

void Panel::OnClockTimer() {
    DrawClock();
    if (gTimer) gTimer->SetTimeout(kClockPeriodMs, new Callback<Panel>(this, &Panel::OnClockTimer));
}

void Panel::OnKeyPress(XKeyEvent* ev) {
    if (!ev) return;
    StartLockDpmsTimer();
    if (inputBlocked) return;

    LockerKey key;
    key.state = ev->state;
    if (gKeyboardLayout) {
        const int shift = (ev->state & ShiftMask) ? 1 : 0;
        const uint32_t group = gKeyboardLayout->currentGroup;
        key.keysym = XkbKeycodeToKeysym(gDisplay, static_cast<KeyCode>(ev->keycode),
                                        static_cast<int>(group), shift);
        if (key.keysym == NoSymbol)
            key.keysym = XkbKeycodeToKeysym(gDisplay, static_cast<KeyCode>(ev->keycode),
                                            group == 0 ? 1 : 0, shift);
        key.character = KeySym2Ucs::keysym2ucs(key.keysym);
        key.printable = key.character != 0 && iswprint(static_cast<wint_t>(key.character));
    } else {
        char text[8] = {};
        KeySym sym = NoSymbol;
        int n = XLookupString(ev, text, sizeof text - 1, &sym, nullptr);
        key.keysym = sym;
        key.character = n > 0 ? static_cast<unsigned char>(text[0]) : 0;
        key.printable = n > 0 && isprint(static_cast<unsigned char>(text[0]));
        explicit_bzero(text, sizeof text);
    }

    capsSeen = (ev->state & LockMask) != 0;
    DrawCursor(false);
    const std::string before = MaskedText();
    const LockerKeyResult r = ApplyLockerKey(password, key, LockerPasswdMaxLength, LockerPassChar);
    key.character = 0;
    if (r.finished) {
        inputDone = true;
        return;
    }
    const KeySym k = key.keysym;
    if (k != XK_BackSpace && k != XK_Delete && k != XK_Escape && OneClickRun &&
        IsSet(LockerDPMSKeys)) {
        if (IsLockerDpmsKey(XKeysymToString(k), LockerDPMSKeys)) DpmsToggle();
    }
    if (r.handled && !before.empty() && canvas) {
        const int h = canvas->TextHeight(LockerFontSlot::Input, "Wj");
        ClearArea(Rect{passX - 3, passY - h - 3,
                       static_cast<uint32_t>(canvas->TextWidth(LockerFontSlot::Input, before) + 6),
                       static_cast<uint32_t>(h + 6)});
    }
    if (r.handled) DrawInput();
    DrawCursor(true);
}

void Panel::OnButtonPress(XButtonEvent* ev) {
    if (!ev || inputBlocked) return;
    const Point p{ev->x_root, ev->y_root};
    if (goArea.width && goArea.height && PointInRect(p, goArea)) {
        inputDone = true;
    } else if (vkbdArea.width && vkbdArea.height && PointInRect(p, vkbdArea)) {
        StartVirtualKeyboard();
    }
}

void Panel::ResetInput() {
    password.Clear();
    inputDone = false;
    inputBlocked = false;
}

void Panel::OnFailureTimeout() {
    inputDone = true;
    inputBlocked = false;
}

void Panel::ShowAuthFailure(int seconds) {
    inputBlocked = true;
    const std::string& text = capsSeen ? failCapsText : failText;
    const char* fx = Or(LockerPasswdFeedbackX, "50%");
    const char* fy = Or(LockerPasswdFeedbackY, "10%");
    Redraw();
    ShowMessage(text, fx, fy);
    if (LockerBellLevel <= 100) XBell(gDisplay, 2 * LockerBellLevel - 100);
    XFlush(gDisplay);
    if (seconds != 0 && gTimer) {
        inputDone = false;
        gTimer->SetTimeout(static_cast<uint64_t>(seconds) * 1000,
                           new Callback<Panel>(this, &Panel::OnFailureTimeout));
        pauseRunning = true;
        gEvent.MainLoop();
        pauseRunning = false;
    }
    ResetInput();
    Redraw();
    ShowMessage(text, fx, fy);
    // Keys and clicks given during the pause are dropped; the clients'
    // requests (maps, configures) stay queued for the main loop.
    XSync(gDisplay, False);
    XEvent ev;
    while (XCheckMaskEvent(
        gDisplay, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask, &ev)) {
    }
}
