// One managed top-level window: the client window, the frame around it, its
// geometry, flags and state, and the shell objects attached to it. The root
// window has one too (gRootLumo), whose client and frame are the root.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/list.h"
#include "core/rect.h"
#include "wm/lumo_flags.h"

class MzImage;
class NetWmIconData;
class Tooltip;
class FrameButton;
class TaskbarButton;
class WindowTextDraw;
class Menu;
class Miniature;
struct GeometrySpec;

// The (x, y) codes of one window gravity: 0 the frame's outer edge, -1 the
// client's near edge, -2 the far side.
struct GravityOffset {
    int32_t x;
    int32_t y;
};
extern const GravityOffset gGravityTable[11];

class Lumo {
public:
    // A record with every field at its initial value; the managing
    // constructors fill it.
    Lumo();
    // The root window's record: becomes gRootLumo.
    Lumo(Window root, int32_t rootPid);
    ~Lumo();
    // Creates the X contexts of frames and thumbnails (once, at start-up).
    static void Initialize(bool first);
    // Manages a client window (existing: adopted at start-up); clientLost
    // tells afterwards whether the client vanished meanwhile.
    Lumo(Window clientWindow, bool existing, int32_t clientPid);
    Lumo(const Lumo&) = delete;
    Lumo& operator=(const Lumo&) = delete;

    Window client = 0;
    bool clientLost = false;
    Rect clientRect;
    int32_t origBorderWidth = 0;
    Window frame = 0;
    Window container = 0;
    Window corners[4] = {};  // top-left, top-right, bottom-left, bottom-right
    Window sides[4] = {};    // left, right, top, bottom
    Window edges[4] = {};    // left, right, top, bottom
    // Sides (bits 0-3) and corners (bits 4-7) that get Expose events.
    uint8_t partExposures = 0;
    // MapBorders and MapTitle have run once: before, their parts are all
    // unmapped, in their order of creation.
    bool bordersShown = false, titleShown = false;
    // Nothing was drawn on the title bar since it was first mapped: it shows
    // its background only, and its first drawing needs no clearing.
    bool titleBlank = true;
    // The background the control button's window has now (a pixmap, or a
    // pixel with ctrlBackgroundIsPixel).
    unsigned long ctrlBackground = 0;
    bool ctrlBackgroundIsPixel = true;
    bool exposing = false;  // a part is drawn for its Expose
    Window titleBar = 0;
    WindowTextDraw* titleText = nullptr;  // the title's drawing context, made at the first title
    Window ctrlButton = 0;
    Rect frameRect;  // virtual-desktop coordinates
    Rect titleRect;
    Rect containerRect;
    Rect cornerRects[4];
    Rect sideRects[4];
    Rect edgeRects[4];
    Rect ctrlButtonRect;
    Rect buttonRects[3];
    uint32_t ownOpacity = 0xFFFFFFFF;
    bool hasOwnOpacity = false;
    bool dragOpacityActive = false;
    uint64_t decoHash = 0;
    // The decoration hash and opacity were written on the frame at least once.
    bool decoHashWritten = false;
    uint64_t flags = WF_UNSET;
    uint64_t flagsBeforeMaximize = WF_UNSET;
    uint64_t flagsBeforeFullscreen = WF_UNSET;
    uint32_t state = 0;
    uint32_t stateBeforeFullscreen = 0;
    bool mapped = false;
    char* name = nullptr;
    char* program = nullptr;
    char* shortName = nullptr;
    char* clientMachine = nullptr;
    MzImage* smallImage = nullptr;
    MzImage* largeImage = nullptr;
    const GeometrySpec* geometry = nullptr;
    XSizeHints sizeHints;
    XWMHints* wmHints = nullptr;
    char* res_name = nullptr;
    char* res_class = nullptr;
    char* role = nullptr;
    char* smClientId = nullptr;
    Window clientLeader = 0;
    Pixmap inactiveTitleGradient = 0;
    Pixmap activeTitleGradient = 0;
    Tooltip* titleTooltip = nullptr;
    MzImage* inactiveTitleImage = nullptr;
    MzImage* activeTitleImage = nullptr;
    MzImage* inactiveSideImages[4] = {};
    MzImage* inactiveCornerImages[4] = {};
    MzImage* activeSideImages[4] = {};
    MzImage* activeCornerImages[4] = {};
    Lumo* transientOwner = nullptr;
    List<Lumo> transients;
    bool shown = false;
    Window* colormapWindows = nullptr;
    int32_t colormapWindowCount = 0;
    Time lastCtrlButtonPress = 0;
    Time lastTitleClick = 0;
    Time lastClientClick = 0;
    // Root positions of those presses, for the double-click distance.
    Point lastCtrlButtonPoint{};
    Point lastTitlePoint{};
    Point lastClientPoint{};
    // shortName is shorter than the title text it was made from.
    bool titleShortened = false;
    Rect rectBeforeMaximize;
    bool firstShow = true;
    // The parts of a frame not yet mapped carry the focused look already:
    // the window takes the focus as it is mapped (PresetFocusLook).
    bool focusLookPreset = false;
    // The frame's parts were created in the focused look: a new window that
    // will be shown with the focus (WillMapFocused).
    bool createdActive = false;
    // The look whose theme pictures the sides and corners, and the title
    // bar, have as their backgrounds now: 0 inactive, 1 active, -1 not known.
    int8_t partsLook = -1, titleLook = -1;
    // WM_STATE was last set to Withdrawn: the window is being released, the
    // client already unmapped by the window manager.
    bool withdrawn = false;
    uint64_t iconPixmaps[4] = {};  // small pixmap, small mask, large pixmap, large mask
    int32_t pid = 0;
    int64_t page = kNoPage;
    bool remote = false;
    bool stopped = false;
    Pixmap stoppedSnapshot = 0;
    // dar-od's window over the stopped client, showing the snapshot and the
    // word (its background: the server repaints it after every exposure).
    Window stoppedCover = 0;
    bool frameShapeForced = false;
    // What the frame's bounding shape was last made of (empty: made anew
    // at the next ShapeFrame).
    std::vector<long> shapeParts;
    XRenderPictFormat* renderFormat = nullptr;
    bool hasAlpha = false;
    Window redirectedWindow = 0;
    Pixmap minimizedSnapshot = 0;
    Picture minimizedPicture = 0;
    int32_t minimizedSnapshotSize[2] = {};
    Picture framePicture = 0;
    Picture previewPicture = 0;
    Picture switcherPicture = 0;
    Window previewWindow = 0;
    int32_t thumbBox = 0;
    XTransform thumbTransform;
    Damage damage = 0;
    bool previewShown = false;
    int32_t shadow = -1;
    // The frame's _KDE_WM_WINDOW_SHADOW as last written (only the window
    // manager writes on its frames), so a focus change need not read it
    // back: whether the frame has it, and its value as a read returns it.
    bool frameShadowSet = false;
    int32_t frameShadow = 0;
    uint32_t attrOpacity = 0xFFFFFFFF;
    uint32_t clickFocusGrabCount = 0;
    FrameButton* frameButtons[3] = {};
    TaskbarButton* taskbarButton = nullptr;
    Menu* ctrlMenu = nullptr;
    Miniature* miniature = nullptr;
    Rect strutRects[4];  // left, right, top, bottom
    Visual* argbVisual = nullptr;
    Colormap argbColormap = 0;
    int32_t keyboardGroup = 0;
    bool taskbarHiddenForFullscreen = false;
    // Full screen, but put among the normal windows while another has the
    // focus; its own focus lifts it above them again.
    bool fullscreenLowered = false;

    // Managing and releasing the client.
    bool InitClient(bool existing);
    void ReparentClient();
    void AdoptTransients();
    void SendMessage(Atom atom);
    // Frame parts: rectangles, windows, mapping.
    void CalcFramePos(const Rect& frame, Rect* container, Rect* title, Rect* cornerOut,
                      Rect* sideOut, Rect* edgeOut, Rect* ctrl, Rect* buttons) const;
    void CalcFrameRect(const Rect& r, bool addWorkArea, bool constrain, bool noSnapping);
    void CreateFrame(const Rect& r);
    void CreateContainer(const Rect& r);
    void CreateSides(const Rect* rects);
    void CreateCorners(const Rect* rects);
    void CreateEdges(const Rect* rects);
    void CreateTitle(const Rect& r);
    void CreateCtrlButton(const Rect& r);
    void SetSideCursors(bool undefineFirst);
    void SetCornerCursors(bool undefineFirst);
    void MapBorders();
    // Exposures only for the sides (or the corners) that draw on them (see
    // PartDrawsOnExpose); called when their images or the stopped state
    // change.
    void SelectPartExposures(bool ofCorners);
    // barMapped: the title bar itself was mapped with the frame's parts.
    void MapTitle(bool barMapped = false);
    void UnmapFrame(bool withTransients);
    void UnmapFrameWindow();
    void AnimateFrame(const Rect& from, const Rect& to);
    void UnmapWindow(bool withTransients);
    void YieldFocus(bool takeKeyboardGroup);
    // The window-property text of the window (free with delete[]).
    char* GetWinPropString() const;

    // Record basics.
    void InitVariables();
    bool IsClientLost() const { return clientLost; }
    void SetClientLost(bool lost, const char* where);
    bool SetPid(int32_t newPid);
    void GetClientMachine();
    bool IsLocalClient() const;
    void SetFlags(uint32_t mask);
    void ResetFlags(uint32_t mask);
    bool HasFlag(uint32_t mask) const { return (flags & mask) != 0; }
    bool IsInRect(const Rect& r) const;
    Lumo* GetTopTransientOwner() const;
    bool HasTransient(const Lumo* other) const;
    bool IsOtherClientLeader(Window w);
    bool IsHeightResizable() const;
    bool IsWidthResizable() const;

    // Frame borders and client geometry.
    void GetFrameBorders(uint32_t* top, uint32_t* bottom, uint32_t* left, uint32_t* right,
                         uint32_t* title, uint32_t* edge) const;
    void SetFrameRect(const Rect& r, bool noNotify, bool currentPage);
    void SendConfigureNotify();
    void HandleConfigureRequest(const XConfigureRequestEvent* e, const GravityOffset* gravity);
    void CirculateWindow(int place);

    // Colormaps.
    void ChangeColormap(const XColormapEvent* e);
    void InstallWindowColormaps();
    void GetColormapWindows();

    // Struts.
    bool ReadStrut(Atom which);
    bool HasStrut() const;
    void ResetStruts();

    // Client properties.
    void GetWMNormalHints();
    const GravityOffset* GetGravityOffset(int gravity) const;
    void GetWMProtocols();
    void GetTransientForHint();
    void SetWMState(long wmState);
    void GetSMClientId();
    void GetWindowRole();
    void HandlePropertyNotify(const XPropertyEvent* e);
    // The window's icon at size x size (_NET_WM_ICON, else the WM_HINTS
    // pixmap, else a default icon): one reference for the caller. icons:
    // the _NET_WM_ICON already read (null: read it now).
    MzImage* GetIconImage(int size, const NetWmIconData* icons = nullptr);
    // Builds again the icons the attributes do not fix (after a change of
    // _NET_WM_ICON or WM_HINTS) and redraws what shows them.
    void RefreshIcons();

    // Operations of the frame, stacking, maximising, focus and EWMH state
    // that the geometry and property code calls.
    void CalcFrameRect(Rect* out, const Point& origin) const;
    void ConfigureFrame(bool withClient);
    void KeepOnScreen(bool currentPage);
    void Relayout();
    void RaiseWindow(bool immediately);
    void LowerWindow();
    void MapWindow(bool withTransients);
    void ShowWindow(bool withTransients);
    bool RestoreWindow(bool animate, bool withTransients, bool focus);
    bool MinimizeWindow(bool animate, bool withTransients, bool takeKeyboardGroup);
    bool MaximizeWindow(bool animate, bool withTransients, bool wholeScreen);
    // The frame rectangle that fills the area with the given size hints
    // (limit: the size cap, or null for the work area's).
    Rect CalcMaximizedRect(const Rect& area, int32_t maxWidth, int32_t maxHeight, int32_t incWidth,
                           int32_t incHeight, int32_t baseWidth, int32_t baseHeight,
                           const Rect* limit) const;
    // 1 right of the primary screen, 2 below it, 0 otherwise.
    int GetScreenArea() const;
    // Directions: 1 left, 2 right, 4 up, 8 down.
    bool ExpandWindow(int directions, bool animate);
    // SIGSTOP or SIGCONT to the client's process group.
    int32_t SetStopped(bool stop);
    void ToggleStopped();
    // Writes the window's session record (record number index); false when
    // its WM_CLASS cannot be read.
    bool SaveState(int32_t index, FILE* stream);
    void GoToOwnPage();
    void SetFocus(bool force);
    // Seen on the screen: mapped, not minimised, on the page shown (or on
    // every page).
    bool IsShownOnScreen() const;
    void ReadName();
    void FindWinProps();

    // The frame look (wm/frame_look.cpp, wm/frame_title.cpp).
    static void LoadTitleImages();
    static void CreateTitleGradients();
    // created: the parts were just created with their pictures as background.
    void SetSideImages(bool created = false);
    void SetCornerImages(const Rect* rects, bool created = false);
    // created: right after CreateTitle, which gave the title bar its picture.
    void SetTitleImages(bool created = false);
    // Whether a new window, mapped now, is shown with the focused look
    // before its map (as the map request does with focusOnMap).
    bool WillMapFocused(bool focusOnMap) const;
    void SetFrameFocusLook();
    // Drawn with the focused look: the focus window, or a frame preset so.
    bool LooksActive() const;
    // Gives the unmapped frame's parts the focused look, so that mapping
    // shows it at once and the focus that follows draws nothing again.
    void PresetFocusLook();
    bool Presetting() const;
    void DrawFrame(Window w);
    // The title text: the name, with " @host" for a remote client.
    std::string TitleText() const;
    void MakeShortTitle();
    void DrawTitle(bool newBackground, bool rebuildGradients);
    void DrawCtrlButton();
    void OnExpose(Window w);
    void DrawStopped();
    void ShowStoppedCover();
    void HideStoppedCover();
    // The frame buttons, the title tooltip and the thumbnail of a new
    // frame, and their end (wm/frame_objects.cpp).
    void CreateLookObjects();
    void FreeLookObjects();
    void OnCtrlButtonPress(Time time, const Point& p, unsigned int modifiers);
    void OnTitleDoubleClick(Time time, const Point& p);

    // Opacity and thumbnails (wm/opacity.cpp, wm/thumbnail.cpp).
    void UpdateDecoHash(bool force);
    // The decoration hash the current flags and metrics give.
    uint32_t CalcDecoHash() const;
    bool ReadClientOpacity();
    void SetFrameOpacity(uint32_t opacity);
    void ApplyOpacity();
    void CreateThumbnail();
    void DestroyThumbnail();
    void CalcThumbnailScale(int32_t* out, int32_t box, const Rect& r);
    void ResizeThumbnail(int32_t* out, int32_t box);
    void RenderThumbnail(Picture destination, bool force);
    // Maps the preview window raised at a root point and draws the thumbnail in it.
    void ShowPreviewAt(int x, int y);
    // The gradient pixmap of a look, made when missing.
    Pixmap TitleGradient(bool active);
    // Write or delete the frame's _KDE_WM_WINDOW_SHADOW and remember it.
    void SetFrameShadow(long value);
    void DeleteFrameShadow();

    // Stacking, mapping and shape (wm/stacking*.cpp).
    void AutoRaise();
    void CollectRestackWindows(Window* restack, Miniature** miniatures, int* collected,
                               int capacity, int prefix);
    void RestoreAndRaise(bool restore);
    void AnimateMoveResize(Window w, bool growing, int style, int steps, const Rect& target,
                           const Rect& source);
    void InitShape(bool force);
    // Sets the frame's bounding shape from its parts; unchanged parts keep
    // the shape the frame has. Inside a FrameShapeBatch it waits for the
    // batch's end.
    void ShapeFrame(bool force);

    // Pointer handling on frames (W the event window, P the root position
    // of the last press).
    void OnButton1Press(Window w, Time time, const Point& p, unsigned int state);
    void OnBorderPress(Window w, Time time, const Point& p, unsigned int state);
    void OnMenuButtonPress(Window w, Time time, const Point& p, unsigned int state);
    void OnButtonRelease(Window w);
    void OnPointerMotion(Window w, const Point& p, XMotionEvent* ev);
    void OnTitleMotion(Window w, const Point& p);
    void RestartTooltip(Window w);
    void OnEnter(Window w, unsigned int modifiers);
    void OnLeave(Window w);
    void GrabButtons();
    bool MoveToPage(int64_t newPage);

    // Interactive move and resize (wm/move_resize.cpp); the caller sets
    // WS_DRAGGING. start: the pointer's root position; pointerOnly: the
    // arrow keys are ignored. directions: 1 top, 2 bottom, 4 left, 8 right.
    void MoveWindow(const Point& start, bool pointerOnly);
    void ResizeWindow(const Point& start, int directions, bool pointerOnly);
    // The frame rectangle of one resize step (wm/resize_increments.cpp).
    void RoundToIncrements(Rect* out, int directions, const Point& anchor, const Point& pointer,
                           const Point& deco) const;
};

// While one lives, frames set their shape once, at its end, however often
// it is asked for meanwhile. It must not outlive a frame that asks.
class FrameShapeBatch {
public:
    FrameShapeBatch();
    ~FrameShapeBatch();
    FrameShapeBatch(const FrameShapeBatch&) = delete;
    FrameShapeBatch& operator=(const FrameShapeBatch&) = delete;
};

extern Lumo* gRootLumo;
extern XContext gLumoContext;
extern XContext gThumbnailContext;

// Turns the client's Motif hints into decoration bits and sets them.
void ReadMotifHints(Lumo* lumo);
// The client's WM_COMMAND joined into the buffer; with no buffer only
// whether it has one.
bool GetWindowCommand(Lumo* lumo, char* buffer, int size);
