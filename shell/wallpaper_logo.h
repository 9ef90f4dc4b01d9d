// The logos drawn onto the wallpaper: LogoPixmap at LogoPosition, and a
// page's own logo from the system's desktop_logo folder.
#pragma once

class MzImage;

// Drops the loaded logos; the next Desktop::DrawLogo loads them again.
void ResetLogos();

// Desktop::DrawLogo for the background of a given page (counted from 0):
// that page's own logo, then the LogoPixmap logo. False when no logo is
// drawn.
bool DrawLogosForPage(MzImage* image, int page);

// The logos drawn on page a's background are those drawn on page b's (no
// page logo on either), so that one picture serves both.
bool SamePageLogos(int a, int b);
