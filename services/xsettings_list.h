// The shared list of XSETTINGS values and their wire encoding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum XSettingType : uint8_t { kXSettingInt = 0, kXSettingString = 1, kXSettingColor = 2 };

struct XSettingColor {
    uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct XSetting {
    std::string name;
    XSettingType type = kXSettingInt;
    int32_t intValue = 0;
    std::string stringValue;
    XSettingColor color;
    uint32_t lastChange = 0;  // the publishing serial when the value last changed
};

// Results of the list operations.
enum XSettingsResult {
    kXSettingsOk = 0,
    kXSettingsNoMem = 1,
    kXSettingsNoEntry = 3,
    kXSettingsDuplicate = 5
};

// One list for all screens, sorted by name in byte order, names unique.
extern std::vector<XSetting> gXSettingsList;

// Puts the setting into the list: a setting of the same name, type and value
// keeps its serial; another one of the same name is replaced and takes
// serial as its last change.
int XSettingsListSet(const XSetting& setting, uint32_t serial);
int XSettingsListSetInt(const char* name, int32_t value, uint32_t serial);
int XSettingsListSetString(const char* name, const char* value, uint32_t serial);
// Removes a setting; kXSettingsNoEntry when there is none of that name.
int XSettingsListDelete(const char* name);

// The value of the _XSETTINGS_SETTINGS property for the list, in the
// machine's byte order, with serial in its header.
std::vector<unsigned char> EncodeXSettings(const std::vector<XSetting>& list, uint32_t serial);
