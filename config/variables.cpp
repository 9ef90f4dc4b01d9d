// Definitions of the configuration variables with their start values, and
// the keyword table that binds them to the rc-file language.
#include "config/variables.h"

#include <cstring>

#if __has_include("platform/zorcore.h")
#include "zorcore.h"
#define DAROD_HAVE_ZORCORE_H 1
#else
#include "zorcore/dirs.h"
#endif

// Start values are constant-initialised, so no other unit's static
// initialiser can see a variable before it holds its default. String
// settings point at literals that are never released through them.
template <uint32_t Code, class T>
struct VarInit {
    static constexpr T Make(const T& v) { return v; }
};
template <>
struct VarInit<VAR_STRING, char*> {
    static constexpr char* Make(const char* s) { return const_cast<char*>(s); }
};

#define DAROD_VAR(name, code, type, ...) type name = VarInit<code, type>::Make(__VA_ARGS__);

#include "config/variables.def"

const char* gStartButtonLabel = " Start";
const char* gStartButtonTooltip = "start with this button";
const char* gMinimizeTooltip = "Minimize";
const char* gMaximizeTooltip = "Maximize";
const char* gCloseTooltip = "Close";
const char* gRestoreTooltip = "Restore";
List<char> gStartMenuExtraDirs;

#define DAROD_VAR(name, code, type, ...) {#name, code, &name},
VariableEntry gVarTable[kVarCount] = {
#include "config/variables.def"
};

HashTable<VariableEntry>* gVarHash = nullptr;

void BuildVarHash() {
    DeleteVarHash();
    gVarHash = new HashTable<VariableEntry>;
    for (VariableEntry& row : gVarTable) gVarHash->Insert(row.name, &row);
}

void DeleteVarHash() {
    delete gVarHash;
    gVarHash = nullptr;
}

VariableEntry* FindVariable(const char* name) {
    if (!name || !*name) return nullptr;
    for (VariableEntry& row : gVarTable)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

VariableEntry* FindVariableByAddress(const void* address) {
    for (VariableEntry& row : gVarTable)
        if (row.variable == address) return &row;
    return nullptr;
}

namespace {

char* CopyDir(int number) {
    const char* dir = GetZorDir(number);
    return dir ? strdup(dir) : nullptr;
}

}  // namespace

void InitVariableDefaults() {
    static bool done = false;
    if (done) return;
    done = true;
    // The folder texts are copied: the platform's own may be dropped by a
    // reset of its cache while the settings still point at them.
    if (!ImagePath) ImagePath = CopyDir(ZOR_DIR_IMAGES);
    if (!SoundPath) SoundPath = CopyDir(ZOR_DIR_SOUNDS);
    if (!XmmPath) XmmPath = CopyDir(ZOR_DIR_KEYMAPS);
#ifdef DAROD_HAVE_ZORCORE_H
    gStartButtonLabel = GetZorWMMessage(133, " Start");
    gStartButtonTooltip = GetZorWMMessage(134, "start with this button");
    gMinimizeTooltip = GetZorWMMessage(135, "Minimize");
    gMaximizeTooltip = GetZorWMMessage(136, "Maximize");
    gCloseTooltip = GetZorWMMessage(137, "Close");
    gRestoreTooltip = GetZorWMMessage(138, "Restore");
#endif
}
