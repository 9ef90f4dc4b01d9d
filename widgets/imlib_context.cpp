#include "widgets/imlib_context.h"

#include <Imlib2.h>

#include <cstdlib>
#include <string>

#include "core/globals.h"
#include "core/log.h"
#include "widgets/picture_decode.h"
#include "zorcore/dirs.h"

void InitImlibContext() {
    // Imlib2's default transfer takes its shared-memory segments as
    // descriptors passed with a reply. libxcb cuts the connection when such
    // a descriptor arrives in a read that ends on a whole event before the
    // reply, which a burst of events ahead of it (a theme rebuild's
    // drawing) brings about. Segments attached by id (1) pass no
    // descriptor. A value the user set stays.
    setenv("IMLIB2_SHM_OPT", "1", 0);
    // Imlib2 keeps X resources of the connection it knew: a new connection
    // (an accessory's own, after a fork) must not reuse them.
    if (imlib_context_get_display() && imlib_context_get_display() != gDisplay)
        imlib_context_disconnect_display();
    imlib_context_set_display(gDisplay);
    imlib_context_set_visual(DefaultVisual(gDisplay, gScreen));
    imlib_context_set_colormap(DefaultColormap(gDisplay, gScreen));
    imlib_context_set_drawable(gRoot);
    // Only the loaders of the formats that are decoded, before any picture.
    static bool restricted = false;
    if (!restricted) {
        const char* run = GetZorDir(ZOR_DIR_RUN);
        restricted = run && RestrictImlibLoaders(DAROD_IMLIB2_LOADERS,
                                                 (std::string(run) + "/imlib2-loaders").c_str());
        if (!restricted) LogMessage("Imlib2's loaders could not be limited to the decoded formats");
    }
}
