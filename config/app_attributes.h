// Per-application window attributes of the "ApplicationAttributes" section:
// decorations to drop, behaviour flags, icons, geometry, opacity, shadow.
#pragma once
#include <cstdint>

#include "core/hash_table.h"
#include "core/rect.h"

class MzImage;

struct AppAttrEntry {
    const char* name;
    uint64_t mask;  // bits of the window flag word
    int kind;       // 0 removes a decoration, 1 sets a flag
};
constexpr int kAppAttrCount = 23;
extern const AppAttrEntry gAppAttrTable[kAppAttrCount];

// Flags whose attribute carries a value.
constexpr uint64_t kAppAttrSmallImg = 0x400000;
constexpr uint64_t kAppAttrLargeImg = 0x800000;
constexpr uint64_t kAppAttrGeometry = 0x2000000;
constexpr uint64_t kAppAttrOpacity = 0x10000000;
constexpr uint64_t kAppAttrShadow = 0x20000000;
// Title, border, control button, three frame buttons and border edge.
constexpr uint64_t kAppAttrDefaultMask = 127;

// One attribute of a parsed line, released when applied.
struct AppAttrNode {
    uint64_t mask;
    uint8_t kind;
    char* value;
    AppAttrNode* next;
};

struct AppAttributes {
    uint64_t mask;
    char* smallImageName;
    MzImage* smallImage;
    char* largeImageName;
    MzImage* largeImage;
    GeometrySpec geometry;
    uint32_t opacity;
    int32_t shadow;
};

// Records by window class, program name or "*"; the key is the class text of
// the rc line, kept with the table.
extern HashTable<AppAttributes>* gAppAttrHash;

// A node for the named attribute in front of `next`; `next` itself when the
// name is unknown (logged), null for a null name. Takes the name and value.
AppAttrNode* NewAppAttribute(char* name, char* value, AppAttrNode* next);
// Applies the list to the class's record and releases the list; takes the
// class text.
void SetAppAttributes(char* windowClass, AppAttrNode* list);
// Releases a list that was never applied (a parse that stopped).
void FreeAppAttrNodes(AppAttrNode* list);
// Releases the table with its keys and records; with `recreate` an empty
// table takes its place, otherwise gAppAttrHash is null afterwards.
void ClearAppAttributes(bool recreate);
