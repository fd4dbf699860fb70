#include "chartobjects.h"

#include "chartrender.h"
#include "nav/maths/nv_navig.h"
#include "vchart/xp_defs.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace chartobjects {

namespace {

constexpr const char* kLanguages[] = {"en", "fr", "es", "de", "it"};
constexpr DOUBLE kMetresPerMile = 1852.0;

enum class KIND { Point = 1, Line = 2, Area = 3 };

// The card's language: the asked one in upper case when the card has it,
// else its first. False when the card has no texts.
bool choose_language(SINT chart, const std::string& lang, RESOURCECONTEXT2* res) {
    SINT n = 0;
    if (ch2_LoadLanguageDirectory(chart, res, &n) != GP_OK || n <= 0) return false;
    std::string upper = lang;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ch2_SetLanguage(upper.c_str(), res) != GP_OK) {
        const UCHAR* first = res->sLanguageDirectory.sLanglist[0].cLanguage;
        const char code[3] = {static_cast<char>(first[0]), static_cast<char>(first[1]), 0};
        if (ch2_SetLanguage(code, res) != GP_OK) return false;
    }
    return !gp_is_error(ch2_LoadTextResourceTable(res));
}

// The radius in view pixels at the position (the line search measures in
// them).
DOUBLE radius_in_pixels(const MAPCONTEXT2& map, const OPTIONS& opt) {
    POINT p{opt.east, opt.north};
    POSITION pos{};
    if (nv_Failed(nv_MeterToDegr(&p, &pos))) return 0;
    const DOUBLE mercator = opt.radius * kMetresPerMile / std::cos(pos.lat * M_PI / 180.0);
    const DOUBLE per_pixel = map.sMapZoom.fMmPixY * std::exp2(map.sMapZoom.iScaling);
    return per_pixel > 0 ? mercator / per_pixel : 0;
}

ERRORCODE find(KIND kind, MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* ctx, BOOL first) {
    switch (kind) {
    case KIND::Point:
        return ch2_FindPoint(map, 0, &ctx->sFeatureCtx, &ctx->sSearchCtx, first, FALSE, FALSE);
    case KIND::Area:
        return ch2_FindArea(map, 0, &ctx->sFeatureCtx, &ctx->sSearchCtx, first, FALSE, FALSE, 0);
    case KIND::Line:
        return ch2_FindLine(map, 0, &ctx->sFeatureCtx, &ctx->sSearchCtx, first, FALSE, FALSE,
                            CH2_LINE_SEGMENTS);
    }
    return GP_OK;
}

const char* name_of(KIND kind) {
    return kind == KIND::Point ? "point" : kind == KIND::Area ? "area" : "line";
}

} // namespace

SINT language_code(const std::string& lang) {
    for (SINT i = 0; i < 5; ++i)
        if (lang == kLanguages[i]) return i;
    return -1;
}

ERRORCODE describe(SINT chartId, const OPTIONS& opt, std::vector<LINE>* out) {
    CHARTCONFIG2 config{chartId};
    SINT count = 0;
    ERRORCODE r = ch2_GetMapDirectoryCount(&config, &count);
    if (gp_is_error(r)) return r;
    if (opt.map < 0 || opt.map >= count) return CH2_ERR_NO_MAP;
    std::vector<MAPHEADER2> headers(static_cast<size_t>(count));
    MAPDIRECTORY2 dir{0, count, headers.data()};
    ch2_ClearMapDirectory(&dir);
    r = ch2_LoadMapDirectory(&config, &dir, nullptr);
    if (gp_is_error(r)) return r;
    if (opt.map >= dir.iNumOfMaps) return CH2_ERR_NO_MAP;

    auto res = std::make_unique<RESOURCECONTEXT2>();
    const bool texts = choose_language(chartId, opt.lang, res.get());
    xp_Init(std::max<SINT>(language_code(opt.lang), 0), texts ? res.get() : nullptr, nullptr,
            nullptr, opt.unit);

    auto map = std::make_unique<MAPCONTEXT2>();
    POINT centre{0, 0};
    r = chartrender::place(map.get(), headers[static_cast<size_t>(opt.map)], opt.east, opt.north,
                           opt.zoom, &centre);
    if (gp_is_error(r)) return r;
    ch2_SetAllLayersOn(map.get());

    auto ctx = std::make_unique<XP_OBJSLIST_CONTEXT>();
    for (KIND kind : {KIND::Point, KIND::Area, KIND::Line}) {
        xp_reset_objectinfo_list(ctx.get());
        ctx->sSearchCtx = SEARCHCONTEXT2{};
        SEARCHCRITERIA2& c = ctx->sSearchCtx.sCriteria;
        c.lLongitudeCoordinates = opt.east;
        c.lLatitudeCoordinates = opt.north;
        c.fMaxDistance = kind == KIND::Point  ? opt.radius
                         : kind == KIND::Line ? radius_in_pixels(*map, opt)
                                              : 0;
        for (BOOL first = TRUE;; first = FALSE) {
            r = find(kind, map.get(), ctx.get(), first);
            if (gp_is_error(r)) return r;
            if (r != GP_OK) break;
            const SEARCHCONTEXT2& s = ctx->sSearchCtx;
            if (opt.list) {
                out->push_back({name_of(kind), ctx->sFeatureCtx.sFeatureRecordInfo.ucS57Type,
                                s.fDistanceTable[s.iNearestIdx - 1], ""});
                continue;
            }
            r = xp_load_object_info(map.get(), ctx.get(), static_cast<SINT>(kind));
            if (gp_is_error(r)) return r;
        }
        if (opt.list) continue;
        for (SINT i = 0; i < ctx->sObjsInfo.iMaxLines; ++i) {
            char text[XP_TEXT_SIZE] = {};
            SINT flag = 1;
            xp_GetNaturalLanguageString(&ctx->sObjsInfo.sObjDescr[i], text, &flag);
            out->push_back({name_of(kind),
                            static_cast<UCHAR>(ctx->sObjsInfo.sObjDescr[i].uiObjCode[0]), 0, text});
        }
    }
    return GP_OK;
}

bool parse(int argc, char** argv, OPTIONS* opt) {
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        char* end = nullptr;
        if (a == "--map" && more) {
            opt->map = static_cast<SINT>(std::strtol(argv[++i], &end, 10));
        } else if (a == "--at" && more) {
            const char* v = argv[++i];
            opt->east = static_cast<SLONG>(std::strtol(v, &end, 10));
            if (*end != ',') return false;
            opt->north = static_cast<SLONG>(std::strtol(end + 1, &end, 10));
        } else if (a == "--lang" && more) {
            opt->lang = argv[++i];
            if (language_code(opt->lang) < 0) return false;
            continue;
        } else if (a == "--unit" && more) {
            const std::string u = argv[++i];
            opt->unit = u == "m" ? 1 : u == "ft" ? 2 : u == "fm" ? 3 : 0;
            if (opt->unit == 0) return false;
            continue;
        } else if (a == "--radius" && more) {
            opt->radius = std::strtod(argv[++i], &end);
            if (!(opt->radius >= 0)) return false;
        } else if (a == "--zoom" && more) {
            opt->zoom = static_cast<SINT>(std::strtol(argv[++i], &end, 10));
        } else if (a == "--list") {
            opt->list = true;
            continue;
        } else {
            return false;
        }
        if (end == nullptr || *end != '\0') return false;
    }
    return true;
}

} // namespace chartobjects
