// chartcard-dump: reads a vector chart card's map directory and headers
// through the card reader, as the chart task does, and converts points on
// its maps.
//
//   chartcard-dump CARD [--map I (--m2p X Y | --p2m X Y | --depths |
//                   --features [--scaling S])...] [--languages]
//                   [--lang XX (--text ID[,SIZE])...] [--ports]
//                   [--enumtext CODE V]... [--photos W S E N RANGE]
//
// Prints "directory RESULT COUNT", "load RESULT COUNT", a "map ..." line per
// header, then per option in order: "pixel X Y RESULT" per --m2p (metres to
// absolute pixels) and "metres X Y RESULT" per --p2m on the map chosen by
// the last --map; "depths A B C D" (the depth list after counting layers);
// for --features (chart view origin 0,0 at scaling S, no filters) per layer
// "layer CODE desc D unit U lower L upper H", per feature "feature OBJ rec
// T zoom A B group G[ at E N][ value V]", per attribute "attr CODE UNIT
// FORM", per coordinate buffer "vec RESULT HIDDEN N x,y ..." and per
// relation batch "rel RESULT N code:value ..."; "language I CODE unicode U"
// lines and "languages RESULT N"; "text ID RESULT SIZE HEX" per --text in
// the language --lang chose ("-" for no bytes); "port 0xADDR" lines and
// "ports RESULT"; "enumtext TEXT" or "enumtext (null)"; and on a photo card
// "photos RESULT N" and a "photo NAME W S E N RX RY LO UP" line per photo,
// per call while more photos follow. RESULT is the result code's name, or
// hexadecimal. A card named /mnt/mmcN/... is found where the unit finds it
// (under KORVID_ROOT). A read that fails (past the end of the card) prints
// "card lost" and exits 2.

#include "chart/access/u_chart_cache.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "vchart/Gp2Chart.h"
#include "vchart/gp_apchart.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct STEP {
    enum class KIND {
        Map,
        MeterToPixel,
        PixelToMeter,
        Depths,
        Features,
        Languages,
        Language,
        Text,
        Ports,
        EnumText,
        Photos
    } kind;
    long a = 0, b = 0;
    std::string text;
    double area[5] = {};
};

struct JOB {
    const char* card;
    std::vector<STEP> steps;
    int status = 0;
    std::atomic<bool> done{false};
};

JOB s_job;

std::string name(ERRORCODE e) {
    if (const char* n = gp_error_name(e)) return n;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", e);
    return hex;
}

int usage() {
    std::fprintf(stderr, "usage: chartcard-dump CARD [--map I (--m2p X Y | --p2m X Y | --depths | "
                         "--features [--scaling S])...] [--languages] [--lang XX (--text "
                         "ID[,SIZE])...] [--ports] [--enumtext CODE V]... "
                         "[--photos W S E N RANGE]\n");
    return 1;
}

bool number(const char* s, long* out) {
    char* end = nullptr;
    *out = std::strtol(s, &end, 0);
    return *s != '\0' && *end == '\0';
}

std::string hex_of(const UCHAR* b, size_t n) {
    if (n == 0) return "-";
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", b[i]);
        out += two;
    }
    return out;
}

// An attribute's value as the listing shows it.
std::string form_of(const ATTRIBUTEINFO2& a, ERRORCODE e) {
    if (e == CH2_WARN_VALUE_UNKNOWN) return "unknown";
    if (e == CH2_WARN_VALUE_NOT_AVAILABLE) return "n/a";
    if (gp_is_error(e)) return "err " + name(e);
    const auto& v = a.uAttributeValue;
    char buf[64];
    switch (a.ucAttributeType) {
    case CH2_ATTR_ENUM:
        return "e " + std::to_string(v.ucEnum);
    case CH2_ATTR_LIST: {
        if (v.sList.iNoInList == 0) return "l -";
        std::string out = "l ";
        for (SINT i = 0; i < v.sList.iNoInList; ++i)
            out += (i > 0 ? "," : "") + std::to_string(v.sList.ucAttributeListValue[i]);
        return out;
    }
    case CH2_ATTR_FLOAT:
        std::snprintf(buf, sizeof buf, "f %.4f", v.fFloat);
        return buf;
    case CH2_ATTR_SIGNED:
        return "i " + std::to_string(v.slSignedInteger);
    case CH2_ATTR_UNSIGNED:
        return "u " + std::to_string(v.ulUnsignedInteger);
    case CH2_ATTR_RESOURCE:
    case CH2_ATTR_TEXT:
        return "r " + std::to_string(v.ulResourceId);
    case CH2_ATTR_STRING:
        return "s " + std::string(v.sString.cString, v.sString.iNoOfCharsInString);
    case CH2_ATTR_DISPLAY_CONTROL:
        return "d " + std::to_string(v.sDisplayControl.iNoInDisplayControl);
    default:
        return "err " + name(e);
    }
}

bool is_geometry(UINT16 type) {
    switch (type) {
    case CH2_REC_LINE_OR_AREA:
    case CH2_REC_LINE_OR_AREA_2:
    case CH2_REC_AREAS:
    case CH2_REC_AREAS_ONE_ZOOM:
    case CH2_REC_LINES:
    case CH2_REC_LINES_ONE_ZOOM:
        return true;
    default:
        return false;
    }
}

void dump_feature(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* f) {
    const FEATUREINFO2& i = f->sFeatureRecordInfo;
    const UINT16 t = f->usRecordTypeOfFeature;
    std::printf("feature %u rec %u", i.ucS57Type, t);
    if (t != CH2_REC_RELATION) std::printf(" zoom %d %d", i.cMinZoomLevel, i.cMaxZoomLevel);
    std::printf(" group %d", i.bGroupFlag ? 1 : 0);
    if (t >= CH2_REC_POINT && t <= CH2_REC_SOUNDINGS)
        std::printf(" at %d %d", i.lLongitudeCoordinates, i.lLatitudeCoordinates);
    if (t == CH2_REC_SOUNDING || t == CH2_REC_SOUNDINGS) std::printf(" value %.1f", i.fValue);
    std::printf("\n");
    ATTRIBUTEINFO2 a{};
    // At most one call per position, and one more for the end.
    for (SINT n = 0; n <= 64; ++n) {
        const ERRORCODE e = ch2_GetAttribute(map, f, &a, n == 0 ? 1 : 0);
        if (e == CH2_WARN_END_OF_ATTRIBUTES) break;
        std::printf("attr %u %u %s\n", a.usAttributeCode, a.ucUnitOfMeasure, form_of(a, e).c_str());
    }
    if (is_geometry(t)) {
        VECTORCONTEXT2 v{};
        MAPDATA2 d{};
        while (layer->usCurrentState != LAYERSTATE_ENDOF_RECORD2) {
            const ERRORCODE e = ch2_GetVector(map, layer, f, &v, &d);
            std::printf("vec %s %d %d", name(e).c_str(), v.bIsHiddenLine ? 1 : 0, d.iCount / 2);
            for (SINT k = 0; k + 1 < d.iCount; k += 2)
                std::printf(" %d,%d", d.iBuf[k], d.iBuf[k + 1]);
            std::printf("\n");
            if (gp_is_error(e)) break;
        }
    }
    if (t == CH2_REC_RELATION) {
        RELATIONDATA2 r{};
        for (SINT first = 1;; first = 0) {
            const ERRORCODE e = ch2_GetRelationData(map->sMapHeader.iChartDeviceId, f, &r, first);
            std::printf("rel %s %d", name(e).c_str(), r.iCount);
            for (SINT k = 0; k < r.iCount; ++k)
                std::printf(" %u:%u", r.sEntry[k].ucCode, r.sEntry[k].ulValue);
            std::printf("\n");
            if (e != CH2_WARN_BUFFER_FULL) break;
        }
    }
}

void dump_features(MAPCONTEXT2* map, SINT scaling) {
    map->sChartView = {};
    map->sChartView.iScaling = scaling;
    auto layer = std::make_unique<LAYERCONTEXT2>();
    for (SINT first = 1;; first = 0) {
        const ERRORCODE e = ch2_GetLayer(map, layer.get(), first);
        if (e != GP_OK) {
            std::printf("layers %s\n", name(e).c_str());
            return;
        }
        const MAPLAYER2& m = layer->sLayerInformation;
        std::printf("layer %u desc %u unit %u lower %d upper %d\n", m.ucLayerCode,
                    m.usLayerDescription, layer->ucUnitOfMeasure, m.slLimitLower, m.slLimitUpper);
        FEATURECONTEXT2 f{};
        for (;;) {
            const ERRORCODE r = ch2_GetFeature(map, layer.get(), &f, 0);
            if (r != GP_OK) {
                std::printf("features %s\n", name(r).c_str());
                break;
            }
            dump_feature(map, layer.get(), &f);
        }
    }
}

std::unique_ptr<RESOURCECONTEXT2> s_resource;

void dump_languages(SINT id) {
    RESOURCECONTEXT2 r{};
    SINT n = 0;
    const ERRORCODE e = ch2_LoadLanguageDirectory(id, &r, &n);
    for (SINT i = 0; i < n; ++i) {
        const LANGUAGEDIRECTORYITEM2& l = r.sLanguageDirectory.sLanglist[i];
        std::printf("language %d %c%c unicode %u\n", i, l.cLanguage[0], l.cLanguage[1],
                    l.ucUnicodeIndicator);
    }
    std::printf("languages %s %d\n", name(e).c_str(), n);
}

void choose_language(SINT id, const std::string& code) {
    s_resource = std::make_unique<RESOURCECONTEXT2>();
    s_resource->iChartDeviceId = id;
    SINT n = 0;
    ERRORCODE e = ch2_LoadLanguageDirectory(id, s_resource.get(), &n);
    if (e == GP_OK) e = ch2_SetLanguage(code.c_str(), s_resource.get());
    if (e == GP_OK) ch2_LoadTextResourceTable(s_resource.get());
}

void dump_text(UINT16 text, UINT16 size) {
    UCHAR buffer[1024] = {};
    UINT16 n = size;
    const ERRORCODE e = ch2_GetResourceText(text, s_resource.get(), buffer, &n);
    std::printf("text %u %s %u %s\n", text, name(e).c_str(), n,
                hex_of(buffer, e == GP_OK ? n : 0).c_str());
}

void dump_ports(SINT id) {
    BLUEPAGESCONTEXT2 b{};
    ERRORCODE e = ch2_LoadBluePagesDirectory(id, &b);
    for (SINT first = 1; e == GP_OK; first = 0) {
        ULONG a = 0;
        e = ch2_GetBluePagesAddress(&b, &a, first);
        if (e == GP_OK) std::printf("port 0x%X\n", a);
    }
    std::printf("ports %s\n", name(e).c_str());
}

void dump_photos(SINT id, const double* area) {
    const SLONG box[4] = {static_cast<SLONG>(area[0]), static_cast<SLONG>(area[1]),
                          static_cast<SLONG>(area[2]), static_cast<SLONG>(area[3])};
    AP_SECTIONCONTEXT section{};
    auto photos = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
    for (BOOL restart = TRUE;; restart = FALSE) {
        const ERRORCODE e = ap_GetBestTopdownPhotosInfoInViewInDevice(id, restart, &section,
                                                                      photos.get(), box, area[4]);
        std::printf("photos %s %u\n", name(e).c_str(), photos->iNoOfPhotos);
        for (UINT16 i = 0; i < photos->iNoOfPhotos; ++i) {
            const AP_TOPDOWN_INFO& p = photos->sAp_TopDown_Info[i];
            std::printf("photo %s %d %d %d %d %u %u %u %u\n", p.ucFilePath,
                        p.sAreaCovered.sLowerLeft.ilongitude, p.sAreaCovered.sLowerLeft.ilatitude,
                        p.sAreaCovered.sUpperRight.ilongitude, p.sAreaCovered.sUpperRight.ilatitude,
                        p.usXResolution, p.usYResolution, p.usLowerRange, p.usUpperRange);
        }
        if (e != AP_WARN_MORE_PHOTOS) break;
    }
}

// The card's directory and the steps; false when a read failed.
bool dump(SINT id) {
    CHARTCONFIG2 config{id};
    SINT count = 0;
    const ERRORCODE counted = ch2_GetMapDirectoryCount(&config, &count);
    if (counted != GP_OK) count = 0;
    std::printf("directory %s %d\n", name(counted).c_str(), count);
    std::vector<MAPHEADER2> headers(static_cast<size_t>(count));
    MAPDIRECTORY2 dir{0, count, headers.data()};
    ch2_ClearMapDirectory(&dir);
    SINT loaded = 0;
    const ERRORCODE load = ch2_LoadMapDirectory(&config, &dir, &loaded);
    std::printf("load %s %d\n", name(load).c_str(), dir.iNumOfMaps);
    for (SINT i = 0; i < dir.iNumOfMaps; ++i) {
        const MAPHEADER2& h = headers[static_cast<size_t>(i)];
        std::printf("map %d code %u type %d west %d south %d east %d north %d resx %d resy %d "
                    "maxscale %d maxfield %.3f minfield %.3f layers 0x%X\n",
                    h.iMapId, h.usMapCode, h.usMapType, h.slLeftInMercatorMeters,
                    h.slBottomInMercatorMeters, h.slRightInMercatorMeters, h.slTopInMercatorMeters,
                    h.slResolutionX, h.slResolutionY, h.iMaxScale, h.fMaxField, h.fMinField,
                    h.ulAddrOfTheFirstMapLayerRec);
    }
    MAPCONTEXT2 map{};
    ch2_ClearMapHeader(&map);
    for (const STEP& s : s_job.steps) {
        const POINT p{static_cast<S32>(s.a), static_cast<S32>(s.b)};
        POINT out{0, 0};
        switch (s.kind) {
        case STEP::KIND::Map:
            if (s.a < 0 || s.a >= dir.iNumOfMaps) {
                std::printf("no map %ld\n", s.a);
                s_job.status = 1;
                return true;
            }
            ch2_SetMapHeader(&map, &headers[static_cast<size_t>(s.a)]);
            break;
        case STEP::KIND::MeterToPixel: {
            const ERRORCODE e = ch2_MeterToPixel(&map, p, &out);
            std::printf("pixel %d %d %s\n", out.x, out.y, name(e).c_str());
            break;
        }
        case STEP::KIND::PixelToMeter: {
            const ERRORCODE e = ch2_PixelToMeter(&map, p, &out);
            std::printf("metres %d %d %s\n", out.x, out.y, name(e).c_str());
            break;
        }
        case STEP::KIND::Depths: {
            ch2_CountLayers(&map);
            const SINT* d = map.slDepthValuesList;
            std::printf("depths %d %d %d %d\n", d[0], d[1], d[2], d[3]);
            break;
        }
        case STEP::KIND::Features:
            dump_features(&map, static_cast<SINT>(s.a));
            break;
        case STEP::KIND::Languages:
            dump_languages(id);
            break;
        case STEP::KIND::Language:
            choose_language(id, s.text);
            break;
        case STEP::KIND::Text:
            dump_text(static_cast<UINT16>(s.a), static_cast<UINT16>(s.b));
            break;
        case STEP::KIND::Ports:
            dump_ports(id);
            break;
        case STEP::KIND::EnumText: {
            const char* t =
                ch2_GetAttributeEnumText(static_cast<UINT16>(s.a), static_cast<UINT16>(s.b));
            std::printf("enumtext %s\n", t != nullptr ? t : "(null)");
            break;
        }
        case STEP::KIND::Photos:
            dump_photos(id, s.area);
            break;
        }
    }
    return true;
}

void chart_task() {
    U_CHART_CACHE_vInit();
    const std::string card = s_job.card;
    const bool photos = card.size() > 3 && card.compare(card.size() - 3, 3, ".AP") == 0;
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, s_job.card,
                                                  photos ? CHART_FILETYPE_AP : CHART_FILETYPE_NV2);
    if (id == U_CHART_CACHE_NO_CHART) {
        std::fprintf(stderr, "chartcard-dump: cannot open %s\n", s_job.card);
        s_job.status = 1;
    } else if (!chart_recover(false, [id] { return dump(static_cast<SINT>(id)); })) {
        std::printf("card lost\n");
        s_job.status = 2;
    }
    U_CHART_CACHE_vCloseAllChartFiles();
    std::fflush(stdout);
    s_job.done = true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    s_job.card = argv[1];
    bool have_map = false;
    bool have_language = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        STEP s{};
        if (a == "--map" && i + 1 < argc) {
            s.kind = STEP::KIND::Map;
            if (!number(argv[++i], &s.a)) return usage();
            have_map = true;
        } else if ((a == "--m2p" || a == "--p2m") && i + 2 < argc && have_map) {
            s.kind = a == "--m2p" ? STEP::KIND::MeterToPixel : STEP::KIND::PixelToMeter;
            if (!number(argv[i + 1], &s.a) || !number(argv[i + 2], &s.b)) return usage();
            i += 2;
        } else if (a == "--depths" && have_map) {
            s.kind = STEP::KIND::Depths;
        } else if (a == "--features" && have_map) {
            s.kind = STEP::KIND::Features;
            if (i + 2 < argc && std::string(argv[i + 1]) == "--scaling") {
                if (!number(argv[i + 2], &s.a)) return usage();
                i += 2;
            }
        } else if (a == "--languages") {
            s.kind = STEP::KIND::Languages;
        } else if (a == "--lang" && i + 1 < argc && std::string(argv[i + 1]).size() == 2) {
            s.kind = STEP::KIND::Language;
            s.text = argv[++i];
            have_language = true;
        } else if (a == "--text" && i + 1 < argc && have_language) {
            s.kind = STEP::KIND::Text;
            std::string v = argv[++i];
            const size_t comma = v.find(',');
            s.b = 1024;
            if (comma != std::string::npos) {
                if (!number(v.substr(comma + 1).c_str(), &s.b) || s.b < 0 || s.b > 1024)
                    return usage();
                v.resize(comma);
            }
            if (!number(v.c_str(), &s.a)) return usage();
        } else if (a == "--ports") {
            s.kind = STEP::KIND::Ports;
        } else if (a == "--enumtext" && i + 2 < argc) {
            s.kind = STEP::KIND::EnumText;
            if (!number(argv[i + 1], &s.a) || !number(argv[i + 2], &s.b)) return usage();
            i += 2;
        } else if (a == "--photos" && i + 5 < argc) {
            s.kind = STEP::KIND::Photos;
            for (int k = 0; k < 5; ++k) {
                char* end = nullptr;
                s.area[k] = std::strtod(argv[i + 1 + k], &end);
                if (*end != '\0') return usage();
            }
            i += 5;
        } else {
            return usage();
        }
        s_job.steps.push_back(s);
    }
    // The unit's log stays out of the listing.
    opt_nolog = TRUE;
    // The reads are the chart task's: it has a recovery point.
    L_TASK_vSetStartFunction(CHARTTASK, chart_task);
    if (L_TASK_Start(CHARTTASK) != 0) {
        std::fprintf(stderr, "chartcard-dump: the chart task did not start\n");
        return 1;
    }
    while (!s_job.done.load())
        usleep(1000);
    // The task's thread may still be leaving.
    _exit(s_job.status);
}
