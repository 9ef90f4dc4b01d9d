/*
 * Changes one named setting while the program runs and makes the result visible at once.
 * UpdateValue is the way in: it rejects numbers out of range, finds the key in kRows, lets Store
 * convert the text and write it to the variable or font slot, then runs the row's follow-up, which
 * redraws or rebuilds what depends on it. Rows marked READ_NONE skip Store, because their
 * follow-up has to compare, validate or route the value itself. Sound keys sit in a second table
 * that is tried afterwards, and a key found in neither is logged and reported as 0. A static
 * initialiser installs UpdateValue in gApplyValueHook, so lower layers can reach it without
 * calling it by name.
 */
#include "functions/update_value.h"

#include <cstdlib>
#include <cstring>

#include "config/save_settings.h"
#include "config/set_variable.h"
#include "config/slot_fonts.h"
#include "config/theme_import.h"
#include "config/variable_ranges.h"
#include "config/variables.h"
#include "core/cursor_theme.h"
#include "core/exec_command.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/run_function.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/setting_changes.h"
#include "services/sound.h"
#include "services/xsettings_fill.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/recreate_menus.h"
#include "shell/taskbar.h"
#include "shell/wallpaper.h"
#include "widgets/colors.h"
#include "widgets/font_slots.h"
#include "widgets/xft_settings.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "zorcore/paths.h"
#include "zorcore/session.h"

time_t gKeysFileTime = 0;
bool gScreenSaverOwned = false;
// Turns true when ChangeWallPaperPos replaces the text of WallPaperPos; a request equal to the
// current value leaves it as it was.
bool gWallPaperPosOwned = false;

namespace {
// The layers below change settings through their hook.
[[maybe_unused]] const bool kApplyValueHookSet = (gApplyValueHook = UpdateValue, true);
}  // namespace

// Looks for "rue" anywhere in the text, so "true" and "True" both count as true. "TRUE", "1",
// "yes", an empty text and null all give false.
bool ReadBoolValue(const char* value) { return value && std::strstr(value, "rue") != nullptr; }

// Base 10, stopping at the first character that is no digit: "12px" gives 12, and "abc", an empty
// text and null give 0. A minus sign is accepted, so "-5" gives -5; callers that need a lower
// bound must check it themselves, as ChangeDoubleClickTime does.
int32_t ReadNaturalValue(const char* value) {
    return value ? static_cast<int32_t>(std::strtol(value, nullptr, 10)) : 0;
}

namespace {

// Selects the conversion in Store and with it the type the variable is written as: bool, int,
// char*, XColor or double. READ_FONT loads a font slot instead of writing a variable, and
// READ_NONE leaves everything to the follow-up.
enum Reading {
    READ_BOOL,
    READ_NATURAL,
    READ_STRING,
    READ_COLOR,
    READ_FONT,
    READ_DECIMAL,
    READ_NONE
};

using FollowUp = int (*)(const char* value);

// One key of kRows. The follow-up is called without a null check, so a row that needs no extra
// work names Done; its return value becomes the result of UpdateValue.
struct SettingRow {
    const char* key;
    Reading reading;
    int fontSlot;       // READ_FONT only
    FollowUp followUp;  // after the store; with READ_NONE it does everything
};

// Null and the empty text compare as equal, so clearing a setting that was never set counts as no
// change.
bool Same(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// For settings that are simply read the next time they are needed: storing the value is the whole
// job.
int Done(const char*) { return 1; }

int AfterIconTheme(const char*) {
    ExecFunction(ZORWM_UPDATE_SHORTCUT);
    ExecFunction(ZORWM_UPDATE_TOOLBAR);
    ExecFunction(ZORWM_UPDATE_STARTMENU);
    UpdateXSettings();
    // The start panel may be absent here: started only when it is on the
    // PATH, so its absence shows no error dialog.
    if (FindFileInPATH("vud-iradi-dezed"))
        ExecCommand("vud-iradi-dezed --quit", nullptr, false, true);
    return 1;
}

// The row is READ_STRING, so the new name is already in its variable when this runs; gSoundTheme
// is reset before the XSettings are refreshed.
int ChangeSoundTheme(const char*) {
    gSoundTheme = nullptr;
    UpdateXSettings();
    return 1;
}

int AfterXSettings(const char*) {
    UpdateXSettings();
    return 1;
}

// The cursors must be loaded first, since the steps after it hand them out again: to the sides and
// corners of each window except the root one, to the taskbar and to the paging belts. Windows that
// already exist would otherwise keep the cursors they were given earlier.
int ChangeCursorTheme(const char* value) {
    LoadCursors(value);
    UpdateXSettings();
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
        if (n->item == gRootLumo) continue;
        n->item->SetSideCursors(true);
        n->item->SetCornerCursors(true);
    }
    if (gTaskbar) {
        gTaskbar->UpdateFrameCursor(true);
        // The frame's edge resizes the bar; the window inside has the arrow.
        if (gTaskbar->inner && gDisplay)
            XDefineCursor(gDisplay, gTaskbar->inner, gCursors[kArrowCursor]);
    }
    if (gPaging) gPaging->SetBeltCursors(true);
    return 1;
}

// The row stores nothing beforehand, so the old value is still there to compare with. Without a
// taskbar the variable changes all the same and only the visible switch is left out; an unchanged
// value causes no rebuilding.
int ChangeStartButton(const char* value) {
    const bool old = UseStartButton;
    UseStartButton = ReadBoolValue(value);
    if (old == UseStartButton || !gTaskbar) return 1;
    ChangeStartButtonShown(UseStartButton);
    return 1;
}

// Declared ahead because kRows refers to it, while its body needs NotHandled, which is defined
// after the tables.
int ChangeXftSettings(const char* value);

// The number is kept in UseQtPalette only after the import succeeds; a failed import leaves the
// old choice and skips the redraw, yet still returns 1, so the key counts as handled. The -1 fills
// the font's place in the call, and ChangeQtFont does the reverse.
int ChangeQtPalette(const char* value) {
    const int n = ReadNaturalValue(value);
    if (!ImportQtSettings(n, -1, true)) return 1;
    UseQtPalette = n;
    ExecFunction(ZORWM_UPDATE_PAGER);
    RedrawEverything();
    return 1;
}

int ChangeQtFont(const char* value) {
    const int n = ReadNaturalValue(value);
    if (!ImportQtSettings(-1, n, true)) return 1;
    UseQtFont = n;
    ExecFunction(ZORWM_UPDATE_SHORTCUT);
    RedrawEverything();
    return 1;
}

// The two flags stand for the inactive and the active title gradient. This switch concerns both,
// while each title colour row renews only its own.
int ChangeGradTitlebar(const char*) {
    RenewTitleGradients(true, true);
    return 1;
}

int AfterTitlebarColor(const char*) {
    RenewTitleGradients(true, false);
    return 1;
}

// The pager has a gradient of its own that is renewed along with the active title, so it is
// updated here and not in AfterTitlebarColor.
int AfterTitlebarActiveColor(const char*) {
    RenewTitleGradients(false, true);
    if (gPager) gPager->UpdateGradient();
    return 1;
}

int RedrawFramesTitles(const char*) {
    gDesktop.RedrawFrames(false);
    return 1;
}

int AfterIconFont(const char*) {
    ExecFunction(ZORWM_UPDATE_SHORTCUT);
    gDesktop.RedrawIcons();
    return 1;
}

int AfterIconColor(const char*) {
    gDesktop.RedrawIcons();
    return 1;
}

// Parsing goes into a local copy, so text that is empty or cannot be parsed leaves PagerGeometry
// untouched. The pager is updated in either case.
int ChangePagerGeometry(const char* value) {
    GeometrySpec g;
    if (value && *value && ParseGeometry(value, &g)) PagerGeometry = g;
    ExecFunction(ZORWM_UPDATE_PAGER);
    return 1;
}

int AfterBeltSize(const char*) {
    if (gPaging) gPaging->CreateBelts();
    return 1;
}

int AfterPager(const char*) {
    ExecFunction(ZORWM_UPDATE_PAGER);
    return 1;
}

int AfterFrameButtons(const char*) {
    gDesktop.RedrawFrameButtons();
    return 1;
}

int AfterTaskbarParts(const char*) {
    RedrawTaskbarParts();
    return 1;
}

// The clock's size depends on its font, so it is worked out again before the parts are redrawn.
int AfterClockFont(const char*) {
    if (!gTaskbar) return 1;
    gTaskbar->CalcClockSize();
    RedrawTaskbarParts();
    return 1;
}

// READ_NONE keeps Store from loading the font unconditionally: it is loaded only when there is a
// taskbar and UseBoldFont is on. With bold fonts off the request is ignored and returns 1; without
// a taskbar the result is 0.
int ChangeBoldFont(const char* value) {
    if (!gTaskbar) return 0;
    if (!UseBoldFont) return 1;
    LoadFontSet(FONT_TASKBAR_BOLD, value, true);
    gDesktop.RedrawFrameButtons();
    gTaskbar->RedrawBackground(false);
    return 1;
}

// Takes three fonts in one text, separated by tabs, in the order taskbar, bold, clock: "A\tB\tC"
// loads A into FONT_TASKBAR, B into FONT_TASKBAR_BOLD if UseBoldFont is on, and C into
// FONT_TASKBAR_CLOCK. A missing or empty field leaves its font alone. One redraw at the end serves
// all three.
int ChangeAll3Fonts(const char* value) {
    char* fields[3];
    for (int i = 0; i < 3; ++i) fields[i] = GetNthField(value, i, "\t");
    if (fields[0] && *fields[0]) LoadFontSet(FONT_TASKBAR, fields[0], true);
    if (fields[1] && *fields[1] && UseBoldFont) LoadFontSet(FONT_TASKBAR_BOLD, fields[1], true);
    if (fields[2] && *fields[2]) {
        LoadFontSet(FONT_TASKBAR_CLOCK, fields[2], true);
        if (gTaskbar) gTaskbar->CalcClockSize();
    }
    RedrawTaskbarParts();
    // The fields belong to this function and are released with free, which accepts the null of a
    // missing field.
    for (char* f : fields) std::free(f);
    return 1;
}

// The taskbar makes the change itself; without one nothing happens.
int ChangeTaskbarHeight(const char* value) {
    if (gTaskbar) gTaskbar->SetHeight(ReadNaturalValue(value));
    return 1;
}

int AfterClockColor(const char*) {
    if (gTaskbar) gTaskbar->DrawClock();
    return 1;
}

int AfterTaskbarColor(const char*) {
    if (!gTaskbar) return 1;
    gTaskbar->DrawFrame(true);
    gTaskbar->DrawTray(true);
    gTaskbar->RedrawBackground(true);
    return 1;
}

// Shared by the StartMenuFont and CascadeMenuFont rows.
int AfterStartMenuFont(const char*) {
    RenewStartMenuLook();
    return 1;
}

int AfterCtrlMenuFont(const char*) {
    RecreateMenus();
    return 1;
}

int AfterDialogs(const char*) {
    DropDialogs();
    return 1;
}

// The comparison comes before anything is stored, so asking for the current wallpaper again
// neither rebuilds nor saves. A real change rebuilds with -1, meaning all pages, and then writes
// the settings out straight away, which the other follow-ups defined here do not do.
int ChangeWallPaper(const char* value) {
    if (Same(WallPaper, value)) return 1;
    SetOwnedText(&WallPaper, value);
    gWallPaperChanged = true;
    RebuildWallPaper(-1);
    SaveSettings();
    return 1;
}

// Needs READ_NONE for the same reason as ChangeWallPaper: had Store run first, the comparison
// would find the texts equal and the wallpaper would not be shown again.
int ChangeWallPaperPos(const char* value) {
    if (Same(WallPaperPos, value)) return 1;
    SetOwnedText(&WallPaperPos, value);
    gWallPaperPosOwned = true;
    ShowWallPaperAgain();
    return 1;
}

// The current page's caches only (all pages without a page grid).
int AfterWallPaperLocal(const char*) {
    RebuildWallPaper(gPaging ? gPaging->PageNumberAt(nullptr) : -1);
    return 1;
}

int AfterWallPaperPeriod(const char*) {
    gDesktop.SetWallPaperTimer();
    return 1;
}

int AfterDesktopColor(const char*) {
    ShowWallPaperAgain();
    return 1;
}

// The stored number is the name's position in kStyles, so the order of the array must not change:
// "CenterToAll" gives 5. Names are matched exactly, including case, and an unknown name falls back
// to 0, "Normal". A name added to the array also needs the loop's limit of 9 raised.
int ChangeGradStyle(const char* value) {
    static const char* const kStyles[] = {
        "Normal",      "TopToBottom", "LeftToRight", "CenterToTopBottom", "CenterToLeftRight",
        "CenterToAll", "FromButton",  "RightToLeft", "BottomToTop"};
    GradWindowMapStyle = 0;
    for (int i = 0; i < 9; ++i)
        if (value && std::strcmp(kStyles[i], value) == 0) GradWindowMapStyle = i;
    return 1;
}

// Values below 1 are ignored and the old time stays; that covers text without a number too, as it
// reads as 0.
int ChangeDoubleClickTime(const char* value) {
    const int32_t n = ReadNaturalValue(value);
    if (n >= 1) DoubleClickTime = n;
    return 1;
}

// The format is held by the taskbar, so without one the request is dropped. The separate null test
// matters because Same treats null as empty: an empty format is still set when none has been set
// yet. FitClock follows since another format can need another width.
int ChangeClockFormat(const char* value) {
    if (!gTaskbar) return 1;
    if (gTaskbar->clockFormat && Same(gTaskbar->clockFormat, value)) return 1;
    gTaskbar->SetClockFormat(value);
    gTaskbar->FitClock();
    return 1;
}

// Follows the pattern of ChangeClockFormat, including the null test, but keeps the text in a
// variable of its own and raises a flag instead of refitting the clock.
int ChangeClockMessageFormat(const char* value) {
    if (!gTaskbar) return 1;
    if (ClockMessageFormat && Same(ClockMessageFormat, value)) return 1;
    SetOwnedText(&ClockMessageFormat, value ? value : "");
    gClockMessageFormatChanged = true;
    return 1;
}

// Sound switched on with no output chosen would have nowhere to go, so ALSA is then selected: with
// all three outputs off, "true" sets both EnableSound and EnableAlsa. Switching sound off leaves
// the output choices as they are.
int ChangeEnableSound(const char* value) {
    gAlsaUsable = isAlsaActive();
    EnableSound = ReadBoolValue(value);
    if (EnableSound && !EnableAlsa && !EnableEsd && !EnableOss) EnableAlsa = true;
    UpdateXSettings();
    return 1;
}

// Common body of the three output switches; whether ALSA is usable is asked again at each change,
// not remembered from start-up.
int ChangeOutput(bool* variable, const char* value) {
    gAlsaUsable = isAlsaActive();
    *variable = ReadBoolValue(value);
    return 1;
}
int ChangeEnableAlsa(const char* value) { return ChangeOutput(&EnableAlsa, value); }
int ChangeEnableEsd(const char* value) { return ChangeOutput(&EnableEsd, value); }
int ChangeEnableOss(const char* value) { return ChangeOutput(&EnableOss, value); }

// Keys in the order they are compared.
const SettingRow kRows[] = {
    {"PopupMenuToLeft", READ_BOOL, 0, Done},
    {"LockerDpmsOffTimeout", READ_NATURAL, 0, Done},
    {"LockerWrongPasswdTimeout", READ_NATURAL, 0, Done},
    {"LockerBellLevel", READ_NATURAL, 0, Done},
    {"LockerTTYLock", READ_BOOL, 0, Done},
    {"LockerXaccessLock", READ_BOOL, 0, Done},
    {"UseExitDialog", READ_BOOL, 0, Done},
    {"UseConfirmDialog", READ_BOOL, 0, Done},
    {"DefaultExitItem", READ_NATURAL, 0, Done},
    {"ShutdownType", READ_STRING, 0, Done},
    {"RemoteExecCmd", READ_STRING, 0, Done},
    {"RemoteUserName", READ_STRING, 0, Done},
    {"LoginMode", READ_STRING, 0, Done},
    {"ExcludeApps", READ_STRING, 0, Done},
    {"UseComposite", READ_NONE, 0, ChangeCompositor},
    {"IconTheme", READ_STRING, 0, AfterIconTheme},
    {"SoundTheme", READ_STRING, 0, ChangeSoundTheme},
    {"CursorTheme", READ_NONE, 0, ChangeCursorTheme},
    {"UseStartButton", READ_NONE, 0, ChangeStartButton},
    {"DecorTheme", READ_NONE, 0, ChangeDecorTheme},
    {"XftSettings", READ_NONE, 0, ChangeXftSettings},
    {"DefaultFont", READ_FONT, FONT_DEFAULT, AfterXSettings},
    {"UseQtPalette", READ_NONE, 0, ChangeQtPalette},
    {"UseQtFont", READ_NONE, 0, ChangeQtFont},
    {"DesktopColor", READ_COLOR, 0, AfterDesktopColor},
    {"DesktopColor2", READ_COLOR, 0, AfterDesktopColor},
    {"GradTitlebar", READ_BOOL, 0, ChangeGradTitlebar},
    {"TitlebarColor", READ_COLOR, 0, AfterTitlebarColor},
    {"TitlebarColor2", READ_COLOR, 0, AfterTitlebarColor},
    {"TitlebarActiveColor", READ_COLOR, 0, AfterTitlebarActiveColor},
    {"TitlebarActiveColor2", READ_COLOR, 0, AfterTitlebarActiveColor},
    {"TitleStringColor", READ_COLOR, 0, RedrawFramesTitles},
    {"TitleStringActiveColor", READ_COLOR, 0, RedrawFramesTitles},
    {"TitleFont", READ_FONT, FONT_TITLE, RedrawFramesTitles},
    {"IconStringColor", READ_COLOR, 0, AfterIconColor},
    {"IconStringActiveColor", READ_COLOR, 0, AfterIconColor},
    {"IconFont", READ_FONT, FONT_ICON, AfterIconFont},
    {"IconOverEffect", READ_DECIMAL, 0, Done},
    {"PagerGeometry", READ_NONE, 0, ChangePagerGeometry},
    {"PagerColor", READ_COLOR, 0, AfterPager},
    {"PagerColor2", READ_COLOR, 0, AfterPager},
    {"PagerActiveColor", READ_COLOR, 0, AfterPager},
    {"MiniatureColor", READ_COLOR, 0, AfterPager},
    {"MiniatureActiveColor", READ_COLOR, 0, AfterPager},
    {"ButtonColor", READ_COLOR, 0, AfterFrameButtons},
    {"ButtonActiveColor", READ_COLOR, 0, AfterFrameButtons},
    {"ButtonStringColor", READ_COLOR, 0, AfterFrameButtons},
    {"ButtonStringActiveColor", READ_COLOR, 0, AfterFrameButtons},
    {"TaskbarFont", READ_FONT, FONT_TASKBAR, AfterTaskbarParts},
    {"TaskbarClockFont", READ_FONT, FONT_TASKBAR_CLOCK, AfterClockFont},
    {"TaskbarBoldFont", READ_NONE, 0, ChangeBoldFont},
    {"TaskbarAll3Fonts", READ_NONE, 0, ChangeAll3Fonts},
    {"TaskbarHeight", READ_NONE, 0, ChangeTaskbarHeight},
    {"ClockStringColor", READ_COLOR, 0, AfterClockColor},
    {"TaskbarColor", READ_COLOR, 0, AfterTaskbarColor},
    {"TaskbarStringColor", READ_COLOR, 0, AfterFrameButtons},
    {"TaskbarStringActiveColor", READ_COLOR, 0, AfterFrameButtons},
    {"MenuColor", READ_COLOR, 0, Done},
    {"MenuColor2", READ_COLOR, 0, Done},
    {"MenuActiveColor", READ_COLOR, 0, Done},
    {"MenuStringColor", READ_COLOR, 0, Done},
    {"MenuStringActiveColor", READ_COLOR, 0, Done},
    {"StartMenuFont", READ_FONT, FONT_START_MENU, AfterStartMenuFont},
    {"CtrlMenuFont", READ_FONT, FONT_CTRL_MENU, AfterCtrlMenuFont},
    {"CascadeMenuFont", READ_FONT, FONT_CASCADE_MENU, AfterStartMenuFont},
    {"DialogColor", READ_COLOR, 0, AfterDialogs},
    {"DialogStringColor", READ_COLOR, 0, AfterDialogs},
    {"DialogFont", READ_FONT, FONT_DIALOG, AfterDialogs},
    {"TooltipColor", READ_COLOR, 0, Done},
    {"TooltipStringColor", READ_COLOR, 0, Done},
    {"TooltipFont", READ_FONT, FONT_TOOLTIP, Done},
    {"WallPaper", READ_NONE, 0, ChangeWallPaper},
    {"WallPaperLocal", READ_NONE, 0, AfterWallPaperLocal},
    {"WallPaperPeriod", READ_NATURAL, 0, AfterWallPaperPeriod},
    {"WallPaperPos", READ_NONE, 0, ChangeWallPaperPos},
    {"OpaqueMove", READ_BOOL, 0, Done},
    {"OpaqueResize", READ_BOOL, 0, Done},
    {"FullOpaque", READ_BOOL, 0, Done},
    {"SmartPlacement", READ_BOOL, 0, Done},
    {"ModalDialogCentered", READ_BOOL, 0, Done},
    {"GradWindowMapStyle", READ_NONE, 0, ChangeGradStyle},
    {"GradWindowMapSpeed", READ_NATURAL, 0, Done},
    {"ArrangeWindowSpeed", READ_NATURAL, 0, Done},
    {"TaskbarShowDelay", READ_NATURAL, 0, Done},
    {"TaskbarHideDelay", READ_NATURAL, 0, Done},
    {"GradTaskbarMotionSpeed", READ_NATURAL, 0, Done},
    {"GradMenuMapSpeed", READ_NATURAL, 0, Done},
    {"StartMenuMapSpeed", READ_NATURAL, 0, Done},
    {"MenuTransparency", READ_NATURAL, 0, Done},
    {"MenuTransparency2", READ_NATURAL, 0, Done},
    {"MenuDelayTime", READ_NATURAL, 0, Done},
    {"MenuDelayTime2", READ_NATURAL, 0, Done},
    {"QuickMoveMenuTime", READ_NATURAL, 0, Done},
    {"PagingBeltSize", READ_NATURAL, 0, AfterBeltSize},
    {"PagingResistance", READ_NATURAL, 0, Done},
    {"PagingSpeed", READ_NATURAL, 0, Done},
    {"PagingShiftCursor", READ_NATURAL, 0, Done},
    {"PagingToRaisedWin", READ_BOOL, 0, Done},
    {"DoubleClickTime", READ_NONE, 0, ChangeDoubleClickTime},
    {"ScreenSaver", READ_NONE, 0, ChangeScreenSaver},
    {"ScreenSaverDelay", READ_NONE, 0, ChangeScreenSaverDelay},
    {"SCKeysFile", READ_NONE, 0, ReloadKeysFile},
    {"ClockFormat", READ_NONE, 0, ChangeClockFormat},
    {"ClockMessageFormat", READ_NONE, 0, ChangeClockMessageFormat},
    {"DesktopIconSize", READ_NONE, 0, ChangeDesktopIconSize},
    {"ThumbSize", READ_NONE, 0, ChangeThumbSize},
    {"EnableSound", READ_NONE, 0, ChangeEnableSound},
    {"EnableAlsa", READ_NONE, 0, ChangeEnableAlsa},
    {"EnableEsd", READ_NONE, 0, ChangeEnableEsd},
    {"EnableOss", READ_NONE, 0, ChangeEnableOss},
};

// Ties a key to the global pointer holding that sound's text. The owned mark starts false and is
// set once UpdateValue has replaced the text.
struct SoundRow {
    const char* key;
    char** sound;
    bool owned;
};

// Not const, unlike kRows, because the owned marks change at run time.
SoundRow gSoundRows[] = {
    {"PagingSound", &PagingSound, false},
    {"MenuCommandSound", &MenuCommandSound, false},
    {"MenuPopupSound", &MenuPopupSound, false},
    {"OpenSound", &OpenSound, false},
    {"CloseSound", &CloseSound, false},
    {"MinimizeSound", &MinimizeSound, false},
    {"MaximizeSound", &MaximizeSound, false},
    {"RestoreDownSound", &RestoreDownSound, false},
    {"RestoreUpSound", &RestoreUpSound, false},
    {"SystemExitSound", &SystemExitSound, false},
    {"SystemStartSound", &SystemStartSound, false},
    {"SystemLockSound", &SystemLockSound, false},
    {"ErrorDialogSound", &ErrorDialogSound, false},
    {"ForceTrayMessageSound", &ForceTrayMessageSound, false},
};

// Its 0 becomes the result of UpdateValue, which tells the caller that the setting did not take
// effect.
int NotHandled(const char* key) {
    LogMessage("To apply '%s' - restart dar-od", key);
    return 0;
}

// With Xft disabled nothing is applied and the result is 0. Otherwise the tray is laid out before
// it is drawn, because new font settings can change the room its contents take.
int ChangeXftSettings(const char* value) {
    if (!UseXft) {
        LogMessage("Cant update Xft settings: Xft support disabled");
        return NotHandled("XftSettings");
    }
    ApplyXftSettings(value);
    UpdateXSettings();
    if (gTaskbar) {
        gTaskbar->LayoutTray(false);
        gTaskbar->DrawTray(false);
    }
    return 1;
}

// The casts trust the table: a row's reading must match the real type of the variable registered
// under that key, or the write corrupts memory. A key without a registered variable is skipped
// silently, and the follow-up still runs afterwards.
void Store(const SettingRow& row, const char* value) {
    if (row.reading == READ_FONT) {
        LoadFontSet(row.fontSlot, value, true);
        return;
    }
    VariableEntry* var = FindVariable(row.key);
    if (!var || !var->variable) return;
    switch (row.reading) {
        case READ_BOOL:
            *static_cast<bool*>(var->variable) = ReadBoolValue(value);
            break;
        case READ_NATURAL:
            *static_cast<int*>(var->variable) = ReadNaturalValue(value);
            break;
        case READ_STRING:
            SetOwnedText(static_cast<char**>(var->variable), value);
            break;
        case READ_COLOR:
            // Any result but 0 means the name gave no colour. It is only logged, so the row's
            // follow-up redraws regardless.
            if (GetColorByName(value, static_cast<XColor*>(var->variable)) != 0)
                LogMessage("Can't get color by name \"%s\"", value);
            break;
        case READ_DECIMAL:
            *static_cast<double*>(var->variable) = ParseDecimal(value);
            break;
        default:
            break;
    }
}

}  // namespace

// Returns 1 when the key was dealt with, which includes a number refused for its range, and 0 for
// a null key, an unknown key or a follow-up that reports 0. A null value becomes an empty text
// here, so the follow-ups in the table receive a valid pointer. For example, "MenuDelayTime" with
// "300" is stored as the int 300 and ends in Done, whereas "DoubleClickTime" bypasses Store and is
// parsed in its own function.
int UpdateValue(const char* key, const char* value) {
    if (!key) return 0;
    if (!value) value = "";
    // A number out of range changes nothing (the check logs it).
    if (!ValueInRange(key, value)) return 1;
    for (const SettingRow& row : kRows) {
        if (std::strcmp(row.key, key) != 0) continue;
        // Storing comes first because the follow-ups redraw from the variables and fonts; in the
        // other order they would show the old value.
        if (row.reading != READ_NONE) Store(row, value);
        return row.followUp(value);
    }
    // Sounds need no follow-up: the new text is put in place, and the check for ALSA is renewed.
    for (SoundRow& row : gSoundRows) {
        if (std::strcmp(row.key, key) != 0) continue;
        SetOwnedText(row.sound, value);
        row.owned = true;
        gAlsaUsable = isAlsaActive();
        return 1;
    }
    return NotHandled(key);
}
