// Frame metrics owned by the frame geometry.
#pragma once

// The extra band of the title bar added to the title height.
extern int gTitleGap;
// Width of the inner border edge.
constexpr int kBorderEdgeWidth = 2;
