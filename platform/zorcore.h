// The platform library of dar-od (libzorcore): folders, session and user,
// messages, paths and command lines, string lists, desktop entries, icon and
// sound themes, the trash, files, X queries and the command FIFO.
// Strings handed out as new are char arrays from new[]: free with delete[].
#pragma once

#include "zorcore/command_fifo.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"
#include "zorcore/display.h"
#include "zorcore/files.h"
#include "zorcore/icon_theme.h"
#include "zorcore/messages.h"
#include "zorcore/mime.h"
#include "zorcore/mounts.h"
#include "zorcore/paths.h"
#include "zorcore/session.h"
#include "zorcore/strings.h"
