// The chartrender library: the render the chart task makes of one map.
#include "chartrender.h"

#include "host/devices/host_emul.h"
#include "vchart/Gp2Chart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace chartrender {
namespace {

constexpr UCHAR kSoundingLayer = 140;

// The chart task's feature groups: a group number, then its layer codes.
struct GROUP {
    UCHAR number;
    std::vector<UCHAR> layers;
};

const GROUP kIsolatedDangers{1,
                             {144, 145, 146, 96, 97, 98, 136, 137, 138, 124, 93, 92, 94, 45, 46}};
const GROUP kCanals{2, {173, 174}};
const GROUP kBoundaries{3, {181, 182, 148, 149, 150}};
const GROUP kDryingLines{4, {37, 38}};
const GROUP kCoastline{5, {60, 61, 62, 16, 58}};
const GROUP kBridges{6, {25, 26, 100, 101, 102, 32, 33, 34, 65, 66}};
const GROUP kNavaids{7, {88, 89, 90, 28, 68, 69, 70, 176, 42, 41, 178}};
const GROUP kRoutingSystems{9, {148, 149, 150, 192}};
const GROUP kRecommendedRoutes{10, {148, 149, 150}};
const GROUP kAnchorage{13, {12, 13, 14}};
const GROUP kAnchoringProhibited{14, {12, 13, 14}};
const GROUP kRestricted{15, {116, 117, 118, 168, 169, 170, 157, 158}};
const GROUP kMilitary{17, {80, 82}};
const GROUP kOtherElements{20, {188, 190, 25, 26, 104, 105, 106, 128, 130}};
const GROUP kOtherPoi{26, {48, 64, 152, 160, 184, 185, 186}};
const GROUP kLandCoverage{28, {181, 182, 80, 82, 84, 85, 86, 164, 165, 166, 124, 117}};
const GROUP kHydrography{29, {173, 174, 172, 56, 58, 49, 50}};

std::vector<const GROUP*> groups_of(const std::string& detail) {
    const std::vector<const GROUP*> basic = {&kCoastline, &kIsolatedDangers, &kRestricted,
                                             &kOtherElements};
    std::vector<const GROUP*> navigation = {
        &kAnchorage, &kAnchoringProhibited, &kMilitary,          &kNavaids,
        &kBridges,   &kBoundaries,          &kRecommendedRoutes, &kRoutingSystems,
        &kCoastline, &kIsolatedDangers,     &kRestricted,        &kOtherElements};
    if (detail == "basic") return basic;
    if (detail == "navigation") return navigation;
    std::vector<const GROUP*> underwater = {&kHydrography, &kOtherPoi, &kLandCoverage,
                                            &kDryingLines, &kCanals};
    underwater.insert(underwater.end(), navigation.begin(), navigation.end());
    return underwater;
}

// The lists as plt_SetLayerOnOff takes them.
struct LISTS {
    std::vector<UCHAR> groups;
    std::vector<UCHAR> layers;
    const UCHAR* group_list[2];
    const UCHAR* layer_list[2];
};

void build_lists(const std::string& detail, LISTS* l) {
    for (const GROUP* g : groups_of(detail)) {
        l->groups.push_back(g->number);
        l->layers.insert(l->layers.end(), g->layers.begin(), g->layers.end());
    }
    l->groups.push_back(0xFF);
    l->layers.push_back(0);
    l->group_list[0] = l->groups.data();
    l->group_list[1] = nullptr;
    l->layer_list[0] = l->layers.data();
    l->layer_list[1] = nullptr;
}

FONT s_fonts[3];

} // namespace

void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        fnt_INIT_Zidideziv06x09(&s_fonts[0]);
        gr_AddFont(&s_fonts[0], 0);
        fnt_INIT_Zidideziv06x11(&s_fonts[1]);
        gr_AddFont(&s_fonts[1], 1);
        fnt_INIT_Zidideziv09x15(&s_fonts[2]);
        gr_AddFont(&s_fonts[2], 2);
        plt_InstallPatternsAndBitmaps();
    });
}

ERRORCODE render(SINT chartId, const OPTIONS& opt, PICTURE* picture) {
    CHARTCONFIG2 config{chartId};
    SINT count = 0;
    ERRORCODE r = ch2_GetMapDirectoryCount(&config, &count);
    if (gp_is_error(r)) return r;
    if (opt.map < 0 || opt.map >= count) return CH2_ERR_NO_MAP;
    std::vector<MAPHEADER2> headers(static_cast<size_t>(count));
    MAPDIRECTORY2 directory{0, count, headers.data()};
    ch2_ClearMapDirectory(&directory);
    r = ch2_LoadMapDirectory(&config, &directory, nullptr);
    if (gp_is_error(r)) return r;
    if (opt.map >= directory.iNumOfMaps) return CH2_ERR_NO_MAP;
    return render_map(headers[static_cast<size_t>(opt.map)], opt, picture);
}

ERRORCODE place(MAPCONTEXT2* map, const MAPHEADER2& header, SLONG east, SLONG north, SINT zoom,
                POINT* centre_rel) {
    ERRORCODE r = GP_OK;
    ch2_ClearMapHeader(map);
    ch2_ClearMapZoom(map);
    ch2_ClearMapView(map);
    ch2_ClearChartView(map);
    ch2_SetAllLayersOff(map);
    ch2_SetMapHeader(map, &header);
    ch2_CountLayers(map);
    map->sVideoSize = VIDEOMEMORYSIZE2{kWidth, kHeight};
    r = ch2_CalcMapZoom(map, zoom, kWidth, kHeight);
    if (gp_is_error(r)) return r;
    POINT centre{0, 0};
    r = ch2_MeterToPixel(map, POINT{east, north}, &centre);
    if (gp_is_error(r)) return r;
    // The origin: the centre's absolute pixel less half the window, rounded
    // down to whole card units.
    const SINT s = map->sMapZoom.iScaling;
    const SINT k = std::clamp(map->sMapHeader.sEnvLim.iMaxOvz, 0, 31);
    const S64 unit = S64{1} << k;
    auto floor_to_unit = [&](S64 v) {
        return (v >= 0 ? v / unit : -((-v + unit - 1) / unit)) * unit;
    };
    const S64 ox = floor_to_unit(S64{centre.x} - (S64{kWidth / 2} << s));
    const S64 oy = floor_to_unit(S64{centre.y} - (S64{kHeight / 2} << s));
    // The view (its range and the box the feature reader keeps to) around
    // the window the origin gives, as the chart view computes it.
    BOOL centred = FALSE;
    const POINT middle{static_cast<SINT>(ox + map->sMapZoom.slGCSizeX / 2),
                       static_cast<SINT>(oy + map->sMapZoom.slGCSizeY / 2)};
    r = ch2_CalcMapView(map, middle, 0, &centred);
    if (gp_is_error(r)) return r;
    map->sMapView.sPointScreenOrg = POINT{static_cast<SINT>(ox), static_cast<SINT>(oy)};
    ch2_CalcChartView(map);
    *centre_rel = POINT{static_cast<SINT>((S64{centre.x} - ox) >> s),
                        static_cast<SINT>((S64{centre.y} - oy) >> s)};
    return GP_OK;
}

ERRORCODE render_map(const MAPHEADER2& header, const OPTIONS& opt, PICTURE* picture) {
    install();
    const SINT chartId = header.iChartDeviceId;
    const U16* palette = plt_GetChartPalette(opt.mode);
    gr_SetColorPalette(palette);
    picture->words.assign(static_cast<size_t>(kWidth / 2) * kHeight,
                          U32{palette[15]} | (U32{palette[15]} << 16));
    ERRORCODE r = GP_OK;

    // The map, placed as the chart view places it.
    auto map = std::make_unique<MAPCONTEXT2>();
    POINT centre_rel{0, 0};
    r = place(map.get(), header, opt.east, opt.north, opt.zoom, &centre_rel);
    if (gp_is_error(r)) return r;
    POINT centre_pixel{kWidth / 2, kHeight / 2};

    // The drawing surface, its polygon filler and the rotation.
    GR_CONTEXT gc{};
    gr_InitGC(&gc, kWidth, kHeight, picture->words.data());
    auto fill = std::make_unique<GL_POLYFILL>();
    const size_t mask_words = static_cast<size_t>((kWidth + 31) / 32) * kHeight;
    std::vector<U32> mask(mask_words), inverse(mask_words);
    gr_PolyFillInit(fill.get(), kWidth, kHeight, mask.data());
    fill->inversefillmask = inverse.data();
    gr_PolyFillClearInverseMask(fill.get());
    GP_ROTCONTEXT rotation{};
    gr_ResetRotationContext(&rotation);
    gr_SetRotationAngle(&rotation, opt.rotate);
    gr_SetCenterOfRotation(&rotation, centre_pixel.x, centre_pixel.y);

    PLTK_WINDOWINFO window;
    pltr_InitWL(&window, &gc, &rotation, &centre_rel, &centre_pixel);
    window.pCheckpointFunction = opt.checkpoint;
    PLT_CONSTDBASE constants{};
    constants.DepthUnit = opt.unit;
    constants.ucDepthContour = static_cast<UCHAR>(std::clamp(opt.contour, 0, 255));
    constants.ucSafetyContour = static_cast<UCHAR>(std::clamp(opt.safety, 0, 255));
    constants.pRotateInfo = &rotation;
    constants.pPolyFillDescr = fill.get();
    constants.LightSectorsOn = opt.sectors;
    constants.PresentationType = opt.present;
    constants.PortogueseSeabedAreaOn = PL_TOGGLE_ON;
    constants.DispMode = opt.mode;
    LISTS lists;
    if (opt.detail == "all") {
        constants.ChartDetail = PL_DETAILED;
        plt_SetLayerOnOff(&window, map.get(), 2, nullptr, nullptr);
    } else {
        constants.ChartDetail = PL_USER;
        build_lists(opt.detail, &lists);
        plt_SetLayerOnOff(&window, map.get(), 3, lists.group_list, lists.layer_list);
        // Spot soundings are shown at every level.
        ch2_SetLayerOn(map.get(), kSoundingLayer);
        window.pltGroupOn[0] = TRUE;
    }

    // The card's texts in English when it has them.
    auto resources = std::make_unique<RESOURCECONTEXT2>();
    resources->iChartDeviceId = chartId;
    SINT languages = 0;
    if (ch2_LoadLanguageDirectory(chartId, resources.get(), &languages) == GP_OK && languages > 0) {
        ch2_SetLanguage("en", resources.get());
        ch2_LoadTextResourceTable(resources.get());
    }

    PL_DRAW_FLAGS flags{};
    BOOL first = TRUE;
    do {
        r = pltr_DrawLayer(&window, map.get(), resources.get(), &constants, first, &flags);
        first = FALSE;
    } while (r == GP_OK);
    return r;
}

bool parse(int argc, char** argv, OPTIONS* opt, std::string* out) {
    bool centre = false, zoom = false;
    auto number = [](const char* s, long* v) {
        char* end = nullptr;
        *v = std::strtol(s, &end, 10);
        return *s != 0 && *end == 0;
    };
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        long v = 0;
        if (a == "--map" && more && number(argv[i + 1], &v) && v >= 0) {
            opt->map = static_cast<SINT>(v), ++i;
        } else if (a == "--center" && more) {
            const std::string p = argv[++i];
            const size_t comma = p.find(',');
            long e = 0, n = 0;
            if (comma == std::string::npos || !number(p.substr(0, comma).c_str(), &e) ||
                !number(p.substr(comma + 1).c_str(), &n))
                return false;
            opt->east = static_cast<SLONG>(e), opt->north = static_cast<SLONG>(n), centre = true;
        } else if (a == "--zoom" && more && number(argv[i + 1], &v) && v >= 0 && v <= 30) {
            opt->zoom = static_cast<SINT>(v), ++i, zoom = true;
        } else if (a == "--out" && more) {
            *out = argv[++i];
        } else if (a == "--unit" && more) {
            const std::string u = argv[++i];
            if (u == "m")
                opt->unit = PL_METERS;
            else if (u == "ft")
                opt->unit = PL_FEET;
            else if (u == "fm")
                opt->unit = PL_FATHOMS;
            else
                return false;
        } else if (a == "--safety" && more && number(argv[i + 1], &v) && v >= 0 && v <= 255) {
            opt->safety = static_cast<SINT>(v), ++i;
        } else if (a == "--contour" && more && number(argv[i + 1], &v) && v >= 0 && v <= 255) {
            opt->contour = static_cast<SINT>(v), ++i;
        } else if (a == "--sectors" && more) {
            const std::string s = argv[++i];
            if (s == "on")
                opt->sectors = PL_TOGGLE_ON;
            else if (s == "off")
                opt->sectors = PL_TOGGLE_OFF;
            else if (s == "auto")
                opt->sectors = PL_TOGGLE_AUTO;
            else
                return false;
        } else if (a == "--night") {
            opt->mode = PL_DISPMODE_NIGHT;
        } else if (a == "--bright") {
            opt->mode = PL_DISPMODE_BRIGHT;
        } else if (a == "--rotate" && more) {
            char* end = nullptr;
            opt->rotate = std::strtod(argv[++i], &end);
            if (*end != 0 || !std::isfinite(opt->rotate)) return false;
        } else if (a == "--detail" && more) {
            opt->detail = argv[++i];
            if (opt->detail != "basic" && opt->detail != "navigation" &&
                opt->detail != "underwater" && opt->detail != "all")
                return false;
        } else if (a == "--present" && more) {
            const std::string p = argv[++i];
            if (p == "us")
                opt->present = PL_TOGGLE_US;
            else if (p == "int")
                opt->present = PL_TOGGLE_INT;
            else
                return false;
        } else {
            return false;
        }
    }
    return centre && zoom && !out->empty();
}

bool write_png(const std::string& path, const PICTURE& picture) {
    std::vector<U8> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (SINT row = 0; row < kHeight; ++row)
        for (SINT x = 0; x < kWidth; ++x)
            host_rgb565_to_rgb(picture.pixel(x, row),
                               &rgb[(static_cast<size_t>(row) * kWidth + x) * 3]);
    return host_png_write_rgb(path.c_str(), rgb.data(), kWidth, kHeight);
}

} // namespace chartrender
