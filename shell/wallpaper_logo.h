// The logos drawn onto the wallpaper: LogoPixmap at LogoPosition, and a
// page's own logo from the system's desktop_logo folder.
#pragma once

// Drops the loaded logos; the next Desktop::DrawLogo loads them again.
void ResetLogos();
