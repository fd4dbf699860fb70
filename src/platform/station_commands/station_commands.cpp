// The serial command language of PC Connect and the factory test station.
#include "platform/station_commands/station_commands.h"

#include "nmea/framing/nmea_framing.h"

#include <cstdlib>

namespace {

constexpr size_t kSettingChars = 14;
constexpr size_t kValueFrom = 6;
constexpr size_t kMaxFields = 16;

bool line_end(U8 c) {
    return c == '\r' || c == '\n';
}

} // namespace

StationEvent station_feed(StationFramer& f, U8 c) {
    switch (f.eState) {
    case StationFramer::WAIT_PREFIX:
        if (c == '#') {
            f.arg.clear();
            f.eState = StationFramer::WAIT_COMMAND;
        }
        return StationEvent::None;
    case StationFramer::WAIT_COMMAND: {
        BOOLEAN hasData = FALSE;
        if (!f.pfLookup || !f.pfLookup(c, &hasData)) {
            f.eState = StationFramer::WAIT_PREFIX;
            return StationEvent::Unknown;
        }
        f.u8Code = c;
        f.bHasData = hasData;
        f.arg.clear();
        f.eState = hasData ? StationFramer::WAIT_DATA : StationFramer::WAIT_CR;
        return StationEvent::None;
    }
    case StationFramer::WAIT_DATA:
        if (!line_end(c) && f.arg.size() < STATION_ARG_MAX) {
            f.arg.push_back(static_cast<char>(c));
            return StationEvent::None;
        }
        f.eState = StationFramer::WAIT_PREFIX;
        return StationEvent::Command;
    case StationFramer::WAIT_CR:
        f.eState = StationFramer::WAIT_PREFIX;
        return line_end(c) ? StationEvent::Command : StationEvent::None;
    }
    f.eState = StationFramer::WAIT_PREFIX;
    return StationEvent::None;
}

std::vector<StationSetting> station_settings(std::string_view arg) {
    std::vector<StationSetting> out;
    size_t pos = 0;
    while (pos + kSettingChars <= arg.size()) {
        const char* p = arg.data() + pos;
        U32 v = 0;
        for (size_t k = kValueFrom; k < kSettingChars; ++k) {
            const int d = hex_digit(p[k]);
            if (d < 0) return out;
            v = (v << 4) | static_cast<U32>(d);
        }
        out.push_back({MAKE_FOURCHARID(p[0], p[1], p[2], p[3]), v});
        pos += kSettingChars;
        if (pos < arg.size() && arg[pos] == ',') ++pos;
    }
    return out;
}

std::vector<std::string> station_fields(const std::string& arg) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (out.size() < kMaxFields) {
        const size_t end = arg.find(',', pos);
        out.push_back(arg.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return out;
}

S32 station_field_int(const std::vector<std::string>& f, size_t i) {
    if (i >= f.size() || f[i].empty()) return 0;
    if (f[i][0] == 'F') return 1;
    return static_cast<S32>(strtol(f[i].c_str(), nullptr, 10));
}
