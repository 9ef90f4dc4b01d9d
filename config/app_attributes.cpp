/*
 * Turns the attributes of a configuration line into mask bits and values of a per-class record.
 * NewAppAttribute looks a name up in gAppAttrTable and chains a node; SetAppAttributes then walks
 * the chain, updating the record that gAppAttrHash holds for the class. Names, values and class
 * text are heap strings passed along with ownership, so whoever receives one frees it or stores
 * it. ClearAppAttributes tears the table down and can put an empty one in its place.
 */
#include "config/app_attributes.h"

#include <cstdlib>
#include <cstring>

#include "config/opacity.h"
#include "core/geometry.h"
#include "core/log.h"
#include "widgets/mz_image.h"

// Kind 0 rows clear bits that kAppAttrDefaultMask starts with, kind 1 rows add bits beyond them.
// NO_BORDER covers two bits, 0x40 and 0x2, so a fresh mask of 0x7f becomes 0x3d, which includes
// the effect of NO_BORDER_EDGE.
const AppAttrEntry gAppAttrTable[kAppAttrCount] = {
    {"NO_TITLE", 0x1, 0},
    {"NO_BORDER", 0x42, 0},
    {"NO_CTRLBTN", 0x4, 0},
    {"NO_BUTTON1", 0x8, 0},
    {"NO_BUTTON2", 0x10, 0},
    {"NO_BUTTON3", 0x20, 0},
    {"NO_BORDER_EDGE", 0x40, 0},
    {"NO_TBUTTON", 0x4000, 1},
    {"NO_PAGER", 0x1000, 1},
    {"STICKY", 0x400, 1},
    {"NO_FOCUS", 0x800, 1},
    {"SMALL_IMG", kAppAttrSmallImg, 1},
    {"LARGE_IMG", kAppAttrLargeImg, 1},
    {"CLOSE_SOON", 0x20000, 1},
    {"ONTOP", 0x8000, 1},
    {"ONBOTTOM", 0x10000, 1},
    {"INIT_MAXIMIZE", 0x40000, 1},
    {"INIT_MINIMIZE", 0x80000, 1},
    {"FOCUS_ON_CLICK", 0x2000, 1},
    {"GEOMETRY", kAppAttrGeometry, 1},
    {"TRAY_INDICATOR", 0x4000000, 1},
    {"OPACITY", kAppAttrOpacity, 1},
    {"SHADOW", kAppAttrShadow, 1},
};

HashTable<AppAttributes>* gAppAttrHash = nullptr;

AppAttrNode* NewAppAttribute(char* name, char* value, AppAttrNode* next) {
    if (!name) {
        delete[] value;
        return nullptr;
    }
    const AppAttrEntry* row = nullptr;
    for (const AppAttrEntry& e : gAppAttrTable) {
        if (std::strcmp(e.name, name) == 0) {
            row = &e;
            break;
        }
    }
    // An unknown name, compared with case, costs only its own attribute: returning next keeps the
    // nodes already chained.
    if (!row) {
        LogMessage("'%s' is invalid attribute (total %d).", name, kAppAttrCount);
        delete[] name;
        delete[] value;
        return next;
    }
    delete[] name;
    return new AppAttrNode{row->mask, static_cast<uint8_t>(row->kind), value, next};
}

void FreeAppAttrNodes(AppAttrNode* list) {
    while (list) {
        AppAttrNode* next = list->next;
        delete[] list->value;
        delete list;
        list = next;
    }
}

void ClearAppAttributes(bool recreate) {
    if (HashTable<AppAttributes>* table = gAppAttrHash) {
        // Cleared before the entries go, so the global never points at a half-freed table.
        gAppAttrHash = nullptr;
        for (int i = 0; i < table->size; ++i) {
            while (HashTable<AppAttributes>::Entry* e = table->buckets[i]) {
                table->buckets[i] = e->next;
                AppAttributes* rec = e->value;
                // The key is the class text of the rc line, kept by the table.
                delete[] e->key;
                delete e;
                // The record holds one reference to each image it loaded.
                ReleaseImage(rec->smallImage);
                ReleaseImage(rec->largeImage);
                delete[] rec->smallImageName;
                delete[] rec->largeImageName;
                delete rec;
            }
        }
        delete table;
    }
    if (recreate) gAppAttrHash = new HashTable<AppAttributes>;
}

namespace {

// Stores a text value in a record field, releasing the one it replaces.
void TakeText(char** field, char** value) {
    // The caller's pointer is nulled after the move, so the later delete[] of node->value cannot
    // free text the record now owns.
    delete[] * field;
    *field = *value;
    *value = nullptr;
}

void ApplyValue(AppAttributes* rec, AppAttrNode* node) {
    // Without a value the flag is still set by the caller; the value field just keeps what it had.
    if (!node->value) return;
    switch (node->mask) {
        case kAppAttrSmallImg:
            TakeText(&rec->smallImageName, &node->value);
            break;
        case kAppAttrLargeImg:
            TakeText(&rec->largeImageName, &node->value);
            break;
        case kAppAttrGeometry:
            ParseGeometry(node->value, &rec->geometry);
            break;
        case kAppAttrOpacity:
            rec->opacity = ParseOpacity(node->value);
            break;
        case kAppAttrShadow:
            rec->shadow = static_cast<int32_t>(std::strtol(node->value, nullptr, 10));
            break;
        default:
            break;
    }
}

AppAttributes* NewAppAttributesRecord() {
    auto* rec = new AppAttributes{};
    rec->mask = kAppAttrDefaultMask;
    // All zero until GEOMETRY gives a value.
    rec->geometry.xGravity = 0;
    rec->geometry.yGravity = 0;
    return rec;
}

}  // namespace

void SetAppAttributes(char* windowClass, AppAttrNode* list) {
    if (!gAppAttrHash) gAppAttrHash = new HashTable<AppAttributes>();
    // A record nobody can find (empty class) is kept only while the line is
    // applied.
    AppAttributes* orphan = nullptr;
    bool keyTaken = false;
    while (list) {
        AppAttrNode* node = list;
        list = node->next;
        // Looked up again for each node, because the first may have inserted the record that the
        // following ones must find. A record left by an earlier line is found too, so lines for
        // the same class add up.
        AppAttributes* rec = gAppAttrHash->Find(windowClass);
        if (!rec) {
            rec = orphan ? orphan : NewAppAttributesRecord();
            if (windowClass && *windowClass) {
                gAppAttrHash->Insert(windowClass, rec);
                keyTaken = true;
            } else {
                orphan = rec;
            }
        }
        if (node->kind == 1)
            rec->mask |= node->mask;
        else
            rec->mask &= ~node->mask;
        ApplyValue(rec, node);
        delete[] node->value;
        delete node;
    }
    if (orphan) {
        ReleaseImage(orphan->smallImage);
        ReleaseImage(orphan->largeImage);
        delete[] orphan->smallImageName;
        delete[] orphan->largeImageName;
        delete orphan;
    }
    // The text becomes the table's key only if this call inserted a record; for a known class, an
    // empty class or an empty list it is freed here.
    if (!keyTaken) delete[] windowClass;
}
