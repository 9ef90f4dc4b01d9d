#include "widgets/imlib_context.h"

#include <Imlib2.h>

#include "core/globals.h"

void InitImlibContext() {
    imlib_context_set_display(gDisplay);
    imlib_context_set_visual(DefaultVisual(gDisplay, gScreen));
    imlib_context_set_colormap(DefaultColormap(gDisplay, gScreen));
    imlib_context_set_drawable(gRoot);
}
