#include "shell/menu_icons.h"

#include <map>
#include <string>

#include "core/timer.h"
#include "widgets/anim_image.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"

namespace {

// Name, size and context to the picture (one reference held here), or
// null for a name that could not be loaded.
std::map<std::string, MzImage*>& Kept() {
    static std::map<std::string, MzImage*> kept;
    return kept;
}

std::string KeyOf(const char* name, int size, const char* context) {
    std::string key = std::to_string(size);
    key += '\0';
    key += context ? context : "";
    key += '\0';
    key += name;
    return key;
}

int gDeferDepth = 0;

}  // namespace

DeferMenuIcons::DeferMenuIcons() { ++gDeferDepth; }

DeferMenuIcons::~DeferMenuIcons() { --gDeferDepth; }

bool DeferMenuIcons::Active() { return gDeferDepth > 0; }

MzImage* MenuItemIcon(const char* name, int size, const char* context) {
    if (!name || !*name) return nullptr;
    const std::string key = KeyOf(name, size, context);
    auto& kept = Kept();
    auto it = kept.find(key);
    if (it == kept.end()) {
        MzImage* img = LoadIconImage(name, gTimer, size, context, false);
        // An animated picture runs its own frames per window: not shared.
        if (img && dynamic_cast<AnimImage*>(img)) return img;
        it = kept.emplace(key, img).first;
    }
    if (it->second) ++it->second->refCount;
    return it->second;
}

void ForgetMenuItemIcons() {
    for (auto& [key, img] : Kept())
        if (img) ReleaseImage(img);
    Kept().clear();
}

int KeptMenuItemIcons() { return static_cast<int>(Kept().size()); }
