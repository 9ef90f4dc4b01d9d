/*
 * Keeps the settings sorted by name and turns them into the bytes of the XSETTINGS property. The
 * typed setters build an XSetting and pass it to XSettingsListSet, which stamps a new or changed
 * entry with the caller's serial. EncodeXSettings writes those stamps beside the values, so a
 * client can tell which settings changed since it last read the property.
 */
#include "services/xsettings_list.h"

#include <algorithm>
#include <cstring>

std::vector<XSetting> gXSettingsList;

namespace {

// Compares only type and value; the name is matched by the caller, and lastChange must not count,
// or an unchanged setting would look new.
bool SameValue(const XSetting& a, const XSetting& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case kXSettingInt:
            return a.intValue == b.intValue;
        case kXSettingString:
            return a.stringValue == b.stringValue;
        case kXSettingColor:
            return a.color.red == b.color.red && a.color.green == b.color.green &&
                   a.color.blue == b.color.blue && a.color.alpha == b.color.alpha;
    }
    return false;
}

// Returns the entry of that name or, when there is none, the place where it belongs, which may be
// end(). Callers therefore check for end() and compare the name before using the entry.
std::vector<XSetting>::iterator FindPlace(const std::string& name) {
    return std::lower_bound(gXSettingsList.begin(), gXSettingsList.end(), name,
                            [](const XSetting& s, const std::string& n) {
                                return std::strcmp(s.name.c_str(), n.c_str()) < 0;
                            });
}

// Rounds up to a multiple of 4: 5 becomes 8, while 0 and 8 stay as they are.
size_t Pad4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// Copies the value in the machine's byte order; memcpy avoids any alignment demand on the buffer.
// The caller makes sure that the bytes from at onwards exist.
template <typename T>
void Put(std::vector<unsigned char>& out, size_t at, T value) {
    std::memcpy(out.data() + at, &value, sizeof value);
}

}  // namespace

int XSettingsListSet(const XSetting& setting, uint32_t serial) {
    // Names longer than the wire's 16-bit length field cannot be published.
    if (setting.name.empty() || setting.name.size() > 0xFFFF) return kXSettingsNoEntry;
    auto it = FindPlace(setting.name);
    if (it != gXSettingsList.end() && it->name == setting.name) {
        if (SameValue(*it, setting)) return kXSettingsOk;
        // erase returns the following entry, which is just where the replacement has to go, so the
        // order holds without a second search.
        it = gXSettingsList.erase(it);
    }
    XSetting copy = setting;
    // The serial passed in wins over any lastChange the caller's setting carried.
    copy.lastChange = serial;
    gXSettingsList.insert(it, std::move(copy));
    return kXSettingsOk;
}

int XSettingsListSetInt(const char* name, int32_t value, uint32_t serial) {
    if (!name) return kXSettingsNoEntry;
    XSetting s;
    s.name = name;
    s.type = kXSettingInt;
    s.intValue = value;
    return XSettingsListSet(s, serial);
}

int XSettingsListSetString(const char* name, const char* value, uint32_t serial) {
    if (!name || !value) return kXSettingsNoEntry;
    XSetting s;
    s.name = name;
    s.type = kXSettingString;
    s.stringValue = value;
    return XSettingsListSet(s, serial);
}

int XSettingsListDelete(const char* name) {
    if (!name) return kXSettingsNoEntry;
    auto it = FindPlace(name);
    if (it == gXSettingsList.end() || it->name != name) return kXSettingsNoEntry;
    gXSettingsList.erase(it);
    return kXSettingsOk;
}

std::vector<unsigned char> EncodeXSettings(const std::vector<XSetting>& list, uint32_t serial) {
    // The size is worked out first and must match the writing loop below exactly, since Put does
    // not check bounds. An integer named "Net/DoubleClickTime" (19 bytes) takes 4 + 20 + 8 = 32
    // bytes, so a list of just that one gives 44 with the 12-byte header.
    size_t total = 12;
    for (const XSetting& s : list) {
        size_t len = 4 + Pad4(s.name.size()) + 8;
        if (s.type == kXSettingString) len += Pad4(s.stringValue.size());
        if (s.type == kXSettingColor) len += 4;
        total += len;
    }
    // Zero filling also supplies the unused header bytes and the padding after names and strings,
    // which are skipped below.
    std::vector<unsigned char> out(total, 0);
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    out[0] = first == 1 ? 0 : 1;  // LSBFirst on a little-endian machine, MSBFirst otherwise
    Put<uint32_t>(out, 4, serial);
    Put<uint32_t>(out, 8, static_cast<uint32_t>(list.size()));
    size_t at = 12;
    for (const XSetting& s : list) {
        out[at] = s.type;
        Put<uint16_t>(out, at + 2, static_cast<uint16_t>(s.name.size()));
        std::memcpy(out.data() + at + 4, s.name.data(), s.name.size());
        at += 4 + Pad4(s.name.size());
        Put<uint32_t>(out, at, s.lastChange);
        at += 4;
        switch (s.type) {
            case kXSettingInt:
                Put<int32_t>(out, at, s.intValue);
                at += 4;
                break;
            case kXSettingString:
                // The length field holds the unpadded size; only the step to the next entry is
                // padded.
                Put<uint32_t>(out, at, static_cast<uint32_t>(s.stringValue.size()));
                std::memcpy(out.data() + at + 4, s.stringValue.data(), s.stringValue.size());
                at += 4 + Pad4(s.stringValue.size());
                break;
            case kXSettingColor:
                Put<uint16_t>(out, at, s.color.red);
                Put<uint16_t>(out, at + 2, s.color.green);
                Put<uint16_t>(out, at + 4, s.color.blue);
                Put<uint16_t>(out, at + 6, s.color.alpha);
                at += 8;
                break;
        }
    }
    return out;
}
