/*
 * Defines the process-wide facts with the values they hold until start-up sets them. Pointers and
 * ids begin null or zero, while the companion programs and the Shape, RANDR and Xinerama flags
 * begin true.
 */
#include "core/globals.h"

char* gDisplayName = nullptr;
Display* gDisplay = nullptr;
int gScreen = 0;
int gScreenCount = 0;
Window gRoot = 0;
int gDepth = 0;
Visual* gVisual = nullptr;
Colormap gColormap = 0;

char* gUserName = nullptr;
char gLocaleName[25] = "";
bool gUtf8Locale = false;
int gSessionType = 0;
char* gSessionName = nullptr;
char* gConfigSuffix = nullptr;
uid_t gRealUid = 0, gEffectiveUid = 0;
gid_t gRealGid = 0, gEffectiveGid = 0;
bool gIsRoot = false;

bool gHaveStartPanel = true, gHaveShutdownDialog = true, gHaveXdgOpen = true,
     gHaveFileManager = true, gHaveFops = true, gHaveProps = true, gHaveOpen = true,
     gHaveDtEdit = true, gHaveWinPropsAdmin = true, gHaveLineEdit = true;

// May be null or empty: the launcher then uses /bin/bash.
char* gShell = nullptr;
char gHostName[64] = "";
char gHostAddr[64] = "";

double gDpiX = 96.0, gDpiY = 96.0;
bool gHasXVorten = false, gHasShape = true, gHasRandr = true, gHasXinerama = true;
unsigned short gRandrRotation = 0, gPrevRandrRotation = 0;
Rect gPrimaryScreenRect, gAdjacentScreenRect;

bool gNestedServer = false, gRemoteSession = false, gLightPlatform = false,
     gCompositeEnabled = false;
pid_t gCompositorPid = 0;
bool gCompositorRunning = false;
// While this is false the launcher leaves the session log alone, whatever its size.
bool gDmAvailable = false;
bool gAlsaUsable = false;
bool gStartupFinished = false;
bool gFirstStart = false;
