// Facts about the X connection recorded by start-up and read everywhere.
#pragma once
#include <X11/Xlib.h>

#include "core/rect.h"

extern char* gDisplayName;
extern Display* gDisplay;
extern int gScreen;  // default screen
extern int gScreenCount;
extern Window gRoot;
extern int gDepth;
extern Visual* gVisual;
extern Colormap gColormap;

// Facts gathered by start-up, read by many parts of the program.
#include <sys/types.h>

extern char* gUserName;       // login name
extern char gLocaleName[25];  // system locale name (at most 24 characters)
extern bool gUtf8Locale;      // the locale name says UTF-8
extern int gSessionType;
extern char* gSessionName;
extern char* gConfigSuffix;  // suffix of the configuration file names
extern uid_t gRealUid, gEffectiveUid;
extern gid_t gRealGid, gEffectiveGid;
extern bool gIsRoot;

// Companion programs found at start-up (all true until checked).
extern bool gHaveStartPanel, gHaveShutdownDialog, gHaveXdgOpen, gHaveFileManager, gHaveFops,
    gHaveProps, gHaveOpen, gHaveDtEdit, gHaveWinPropsAdmin, gHaveLineEdit;

extern char* gShell;  // the user's shell ($SHELL, else /bin/bash)
extern char gHostName[64];
extern char gHostAddr[64];  // canonical name of the host

extern double gDpiX, gDpiY;
extern bool gHasXVorten, gHasShape, gHasRandr, gHasXinerama;
extern unsigned short gRandrRotation, gPrevRandrRotation;
extern Rect gPrimaryScreenRect, gAdjacentScreenRect;

extern bool gNestedServer, gRemoteSession, gLightPlatform, gCompositeEnabled;
// Process id of the compositing manager dar-od started, 0 when none runs.
extern pid_t gCompositorPid;
// The compositing manager started through UseComposite is running.
extern bool gCompositorRunning;
extern bool gDmAvailable;  // the display manager answered the probe
extern bool gAlsaUsable;
extern bool gStartupFinished;
extern bool gFirstStart;
