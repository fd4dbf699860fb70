// The "n2k" dump of the control FIFO: the gateway and data flags, the
// sources of every kind front first with their selection, every catalogue
// item's value and unit as the views would show them, the bound slots of
// every view with their texts as drawn, and the alarms the instruments have
// raised.
#include "core/runtime/u_convert.h"
#include "graphics/g_charset.h"
#include "host/devices/host_dev.h"
#include "n2k/CDataSource.h"
#include "n2k/CNMEA2kData.h"
#include "n2k/gui.h"
#include "n2k/n2k_views.h"
#include "n2k/n2k_internal.h"

#include <cstdio>
#include <string>

namespace {

// The unit's texts are in the language's one-byte set; the dump is UTF-8
// ("°C", not the font's byte for the degree sign).
std::string utf8(const std::string& s) {
    return g_language_utf8(nCurrentLanguage, s.c_str());
}

const char* const kKindNames[e_NMEA2kSourceMAX] = {
    "engine",    "tank",     "speed",    "depth", "attitude", "heading",  "tempair",
    "tempwater", "humidity", "pressure", "wind",  "gps",      "satellite"};

const char* selection(U8 bits) {
    static const char* const kSel[] = {"-", "1", "2", "12"};
    return kSel[bits & 3];
}

std::string one_line(const char* text) {
    std::string s;
    for (U32 i = 0; i < N2K_SOURCE_TEXT && text[i]; ++i)
        s += text[i] == '\n' ? '|' : text[i];
    return s;
}

std::string trimmed(const char* text) {
    std::string s = text;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s.empty() ? "---" : s;
}

// "view V SLOT ITEM<TAB>TITLE<TAB>UNIT<TAB>VALUE" for every bound slot.
std::string view_lines() {
    std::string out;
    for (U32 layer :
         {NMEA2K_DATA_VIEW, NMEA2K_GAGUE_VIEW, NMEA2K_ENGINE_VIEW, NMEA2K_ONEENGINE_VIEW}) {
        CView* v = n2k_view(layer);
        if (!v) continue;
        for (U32 i = 0; i < v->m_u32SourceCnt && i < 16; ++i) {
            if (v->m_DataId[i] == DI_NULL) continue;
            N2kSlot s;
            n2k_read_slot(v, i, &s);
            std::string value = "---";
            if (s.hasValue) {
                N2kValueText t;
                CDigitalWnd::FormatValue(&s.raw, static_cast<DATA_TYPE>(s.type), s.item, &t);
                if (t.kind == N2kValueKind::Position)
                    value = std::string(t.szValue) + " " + t.szSecond;
                else if (t.kind != N2kValueKind::None)
                    value = t.szValue;
            }
            out += "view " + std::to_string(layer) + " " + std::to_string(i) + " " +
                   std::to_string(s.item) + "\t" + utf8(trimmed(s.hasName ? s.name : "")) + "\t" +
                   utf8(trimmed(s.hasUnit ? s.unit : "")) + "\t" + utf8(value) + "\n";
        }
    }
    return out;
}

std::string n2k_dump_text() {
    std::string out = "gateway " +
                      std::to_string(NMEA2kSource_bIsNMEA2kGatewayConnected() ? 1 : 0) + " data " +
                      std::to_string(NMEA2kSource_bIsSourceValid() ? 1 : 0) + "\n";
    for (U32 kind = 0; kind < e_NMEA2kSourceMAX; ++kind) {
        U32 pos = 0;
        n2k_source_rows(kind, [&](const N2kSourceRow& r) {
            out += std::string("source ") + kKindNames[kind] + " " + std::to_string(pos++) + " " +
                   selection(r.selected) + " " + utf8(one_line(r.text)) + "\n";
        });
    }
    CNMEA2kData* data = CNMEA2kData::pGetInstance();
    for (const DATA_SOURCE_PROPERTY& row : sNema2KDataProperty) {
        DB_DATA_TYPE v = *CDataSource::GetData1(row.DataId);
        char value[48] = "-";
        if (data->bGetValue(row.DataId, &v))
            std::snprintf(value, sizeof value, "%.3f", static_cast<double>(v.fVal));
        char unit[N2K_UNIT_TEXT] = {};
        data->bGetUnit(row.DataId, unit);
        std::string u = unit;
        while (!u.empty() && u.back() == ' ')
            u.pop_back();
        out += "item " + std::to_string(row.DataId) + " " + value + " " +
               (u.empty() ? "-" : utf8(u)) + "\n";
    }
    out += view_lines();
    U32 raised[128];
    const U32 n = n2k_raised_alarms(raised, 128);
    for (U32 i = 0; i < n; ++i)
        out += "alarm " + std::to_string(raised[i]) + "\n";
    return out;
}

} // namespace

void n2k_add_dump(void) {
    host_control_add_dump("n2k", n2k_dump_text);
}
