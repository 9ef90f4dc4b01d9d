#include "widgets/imlib_context.h"

#include <Imlib2.h>

#include "core/globals.h"

void InitImlibContext() {
    // Imlib2 keeps X resources of the connection it knew: a new connection
    // (an accessory's own, after a fork) must not reuse them.
    if (imlib_context_get_display() && imlib_context_get_display() != gDisplay)
        imlib_context_disconnect_display();
    imlib_context_set_display(gDisplay);
    imlib_context_set_visual(DefaultVisual(gDisplay, gScreen));
    imlib_context_set_colormap(DefaultColormap(gDisplay, gScreen));
    imlib_context_set_drawable(gRoot);
}
