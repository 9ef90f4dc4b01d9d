// Shared pictures of the frame look: the title-bar images and gradient
// patterns, and the frame images of the settings.
#pragma once

class MzImage;
struct GradientPattern;

extern MzImage* gTitleImage;        // inactive title bar (TitlebarImage)
extern MzImage* gTitleActiveImage;  // active title bar (TitlebarActiveImage)
extern GradientPattern* gTitleGradientPattern;
extern GradientPattern* gTitleActiveGradientPattern;
extern MzImage* gFrameImage;        // FrameImage
extern MzImage* gFrameActiveImage;  // FrameActiveImage

// Loads the title images again from the settings (the decoration theme
// calls it after it set them).
void LoadFrameTitleImages();
// Frees the shared images and patterns (exit path).
void FreeFrameLookImages();
