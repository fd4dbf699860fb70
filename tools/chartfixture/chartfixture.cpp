// chartfixture SPEC.json CARD_DIR: writes a chart card folder from a small
// description, through our card writers (vector charts through chartcard,
// port services through portcard):
//
//   "name": "HARBOUR"          a zero-size file HARBOUR.ID in the card's root
//   "charts": [{               one chart file each, under DIZEVUZO/CHARTS/
//     "file": "HARBOUR"        its name; ".NV2" unless it has an extension
//     "maps": [{"bounds": [S, W, N, E] (degrees), "min_field": F,
//               "max_ovz": 14, "land": [RING or [OUTLINE, HOLE...]...]
//               (each a ring [[lon, lat]...]),
//               "coast": [[[lon, lat]...]...], "navaids": [[lon, lat]...],
//               "objects": {"NAME": [lon, lat]}}]
//     "ports": "..." or ["...", ...]  a portcard description: NAME.BP2;
//              or [{"name", "lat", "lon", ports by their keys, in English:
//                "services": ["Fuel", ...], "tel", "qual" (0, a port),
//                "range" (6)}]
//     "ports_in_chart": true    the same sites also as the chart file's own
//                               port-services section
//     "stations": "PATH"        a station card framed as a section
//                               (tools/tidefixture's OUT.section, PATH
//                               relative to SPEC.json) as the chart file's
//                               own port-services section
//     "psg": [{"lat", "lon",    business records: NAME.PSG, a card of the
//       "name", "street",       first map's extent whose records stand in
//       "city", "state", "zip", layer 188; an absent key is an absent value
//       "nation", "tel", "web"}]
//     "photos": [{"lat", "lon", panoramic photos: NAME.PP, records in layer
//       "id", "stem", "folder", 184 with their identifier, picture-name stem
//       "file", "pixels": [W, H]}] and folder, and each picture FILE in the
//                               card's FOLDER ('\' for '/'), a JPEG made by
//                               cjpeg from four quarters as for "topdown"
//     "pilot": {"PATH": "text"} pilot-book pages under dizevuzo/charts/pb/
//     "topdown": [{             aerial photos: the photo index NAME.AP and
//       "file": "P1.JPG",       a JPEG each under DIZEVUZO/CHARTS/TOPDOWN/
//       "bounds": [S, W, N, E], (made by cjpeg from a picture of four
//       "pixels": [W, H],       quarters: red north-west, green north-east,
//       "zoom": [LOW, HIGH]}]   blue south-west, white south-east)
//   }]
//   "dataset": [{              terrain datasets (one object or a list),
//     "file": "BAY",           written by damwrite as BAY.DDS, BAY.D2T and
//     "bounds": [S, W, N, E],  3D/ tiles under DIZEVUZO/CHARTS/, with an
//     "depth": 12.5,           empty TopDown/ folder beside them; depth in
//     "photo": "PIC"           metres below the water: one number, or rows
//   }]                         of a regular grid, north row first; with
//                              "photo" every tile is draped with its square
//                              of TopDown/PIC.tpg (a checkerboard of orange
//                              and grey tiles, each crossed in dark grey),
//                              "photo_pixels" (256) pixels a side
//   "raw": {"PATH": "text"}    files as given, PATH relative to the card
//
// A map's absolute pixels are square in map metres, as the plotter draws
// them (one pixel per so many metres both ways, the view's scale taken
// from the height): the height in absolute pixels is the power of two
// nearest to the ground height over min_field, and the width follows from
// the map's extent. The reader derives its own min field from that (from a
// northing span as long as the map is wide), near but not equal to
// min_field, which picks only the power of two. The reader's
// over-zoom limit is 14, so max_ovz may only say 14.
#include "chartcard.h"
#include "portcard.h"
#include "scene_json.h"

#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kReaderMaxOvz = 14;

// The folder of the card description, which names other files relative to it.
fs::path description_folder;

// The latitude (radians) of a northing, as the card reader takes it.
double merc_lat(double northing) {
    const double phi = 2.0 * std::atan(std::exp(northing * 1.5677942451917318e-7)) - 1.570796327;
    return std::atan(std::tan(phi) * 1.0067642927);
}

double ground(double south, double north) {
    return std::fabs(merc_lat(north) - merc_lat(south)) * 57.29577951308 * 111136.2;
}

std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

std::string lonlat(const chartcard::JSON& p) {
    if (p.kind != chartcard::JSON::KIND::Array || p.items.size() != 2)
        throw std::runtime_error("a position is [lon, lat]");
    return "[" + num(p.items[0].number) + "," + num(p.items[1].number) + "]";
}

std::string ring(const chartcard::JSON& r) {
    std::string s = "{\"lonlat\":[";
    for (size_t i = 0; i < r.items.size(); ++i)
        s += (i ? "," : "") + lonlat(r.items[i]);
    return s + "]}";
}

// A ring, or an area's outline followed by its holes: the area's paths.
std::string paths(const chartcard::JSON& r) {
    const bool holes = !r.items.empty() && !r.items[0].items.empty() &&
                       r.items[0].items[0].kind == chartcard::JSON::KIND::Array;
    if (!holes) return "[" + ring(r) + "]";
    std::string s;
    for (size_t i = 0; i < r.items.size(); ++i)
        s += std::string(i ? "," : "") + "[" + ring(r.items[i]) + "]";
    return s;
}

std::string area_features(const chartcard::JSON& rings, int object) {
    std::string s;
    for (size_t i = 0; i < rings.items.size(); ++i) {
        s += i ? "," : "";
        s += "{\"object\":" + std::to_string(object) + ",\"zoom\":[0,15],\"paths\":[" +
             paths(rings.items[i]) + "]}";
    }
    return s;
}

// The texts of a card's language; add gives a text's resource
// identifier (the reader takes identifiers from 9 on).
struct TEXTS {
    chartcard::LANGUAGE language{"EN", false, {}, 16};
    int add(const std::string& text) {
        const int id = static_cast<int>(language.texts.size()) + 9;
        language.texts[id] = text;
        return id;
    }
};

// One map of the scene; the names of its objects go into the card's texts.
std::string map_json(const chartcard::JSON& m, int code, TEXTS* texts) {
    const chartcard::JSON& b = m["bounds"];
    if (b.items.size() != 4) throw std::runtime_error("a map's bounds are [S, W, N, E]");
    const double minField = m.num("min_field", 0);
    if (!(minField > 0)) throw std::runtime_error("a map needs a min_field above 0");
    if (m.num("max_ovz", kReaderMaxOvz) != kReaderMaxOvz)
        throw std::runtime_error("the card reader's over-zoom limit is 14: max_ovz must be 14");
    const double south = chartcard::northing_of(b.items[0].number);
    const double west = chartcard::easting_of(b.items[1].number);
    const double north = chartcard::northing_of(b.items[2].number);
    const double east = chartcard::easting_of(b.items[3].number);
    if (!(north > south && east > west)) throw std::runtime_error("a map's bounds are empty");
    int k = static_cast<int>(std::lround(std::log2(ground(south, north) / minField)));
    if (k < 5 || k > 20) throw std::runtime_error("min_field does not suit the map's height");
    const double unitsY = std::ldexp(1.0, k) / 32.0;
    // Square pixels: the width in card units is to the height as the
    // extent's width in map metres is to its height. Pixels of unequal
    // sides would draw the map squeezed or stretched east-west against
    // the view's scale, which comes from the height.
    const double unitsX = std::round(unitsY * (east - west) / (north - south));
    std::string layers;
    const auto layer = [&](const std::string& text) {
        layers += (layers.empty() ? "" : ",") + text;
    };
    if (m.has("land"))
        layer("{\"code\":62,\"records\":[{\"type\":25,\"features\":[" +
              area_features(m["land"], 74) + "]}]}");
    if (m.has("coast"))
        layer("{\"code\":61,\"records\":[{\"type\":33,\"features\":[" +
              area_features(m["coast"], 29) + "]}]}");
    // Navaids are lateral buoys; named objects, buoys of their own layer
    // (a layer's features of one class carry the same attributes).
    std::string points;
    for (const chartcard::JSON& p : m["navaids"].items)
        points += (points.empty() ? "" : ",") +
                  std::string("{\"type\":40,\"feature\":{\"object\":14,\"zoom\":[0,15],"
                              "\"attributes\":{\"BOYSHP\":2,\"COLOUR\":[3]},\"lonlat\":") +
                  lonlat(p) + "}}";
    if (!points.empty()) layer("{\"code\":88,\"records\":[" + points + "]}");
    // A name is a text of the card's language, named by its identifier.
    for (const auto& [name, p] : m["objects"].members)
        layer("{\"code\":88,\"records\":[{\"type\":40,\"feature\":{\"object\":14,"
              "\"zoom\":[0,15],\"attributes\":{\"BOYSHP\":1,\"COLOUR\":[4],\"OBJNAM\":" +
              std::to_string(texts->add(name)) + "},\"lonlat\":" + lonlat(p) + "}}]}");
    return "{\"code\":" + std::to_string(code) + ",\"type\":1,\"metres\":[" + num(west) + "," +
           num(south) + "," + num(east) + "," + num(north) + "],\"resolution\":[" + num(unitsX) +
           "," + num(unitsY) + "],\"layers\":[" + layers + "]}";
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

// The quarters of a photo picture, clockwise from the north-west, as RGB.
constexpr uint8_t kQuarters[4][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 255}, {0, 0, 255}};

// A binary portable pixel map of the four quarters.
std::vector<uint8_t> quarters_picture(int w, int h) {
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool east = 2 * x >= w, south = 2 * y >= h;
            const uint8_t* rgb = kQuarters[south ? (east ? 2 : 3) : (east ? 1 : 0)];
            b.insert(b.end(), rgb, rgb + 3);
        }
    return b;
}

// cjpeg turns the picture into the JPEG file; no shell is involved.
void run_cjpeg(const fs::path& picture, const fs::path& jpeg) {
    std::string a0 = "cjpeg", a1 = "-quality", a2 = "95", a3 = "-outfile", a4 = jpeg.string(),
                a5 = picture.string();
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cjpeg", nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot run cjpeg (Debian's libjpeg-turbo-progs)");
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("cjpeg failed on " + picture.string());
}

// Runs a program with its arguments; no shell is involved.
void run(std::vector<std::string> args, const char* what) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error(std::string("cannot run ") + what);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string(what) + " failed");
}

// A terrain dataset through damwrite: the depths as an ESRI ASCII grid of
// heights over the bounds in map metres, tiles of 64 cells with 512-pixel
// shade and height images.
void write_dataset(const chartcard::JSON& d, const fs::path& folder) {
    const std::string file = d["file"].text;
    if (file.empty() || file.find('/') != std::string::npos || file.find('.') != std::string::npos)
        throw std::runtime_error("a dataset needs a plain file name without extension");
    const chartcard::JSON& b = d["bounds"];
    if (b.items.size() != 4) throw std::runtime_error("a dataset has bounds [S, W, N, E]");
    const int32_t south = chartcard::northing_of(b.items[0].number);
    const int32_t west = chartcard::easting_of(b.items[1].number);
    const int32_t north = chartcard::northing_of(b.items[2].number);
    const int32_t east = chartcard::easting_of(b.items[3].number);
    if (!(north > south && east > west)) throw std::runtime_error("a dataset's bounds are empty");
    std::vector<std::vector<double>> depth;
    const chartcard::JSON& z = d["depth"];
    if (z.kind == chartcard::JSON::KIND::Number) {
        depth.assign(2, std::vector<double>(2, z.number));
    } else {
        for (const chartcard::JSON& row : z.items) {
            depth.emplace_back();
            for (const chartcard::JSON& v : row.items)
                depth.back().push_back(v.number);
        }
        if (depth.size() < 2 || depth[0].size() < 2)
            throw std::runtime_error("a dataset's depth grid has at least 2 x 2 points");
        for (const auto& row : depth)
            if (row.size() != depth[0].size())
                throw std::runtime_error("a dataset's depth rows differ in length");
    }
    // The grid spans the bounds; it is sampled bilinearly at whole map
    // metres per cell ("cell", by default a 256th of the longer side).
    const int64_t spanX = int64_t{east} - west, spanY = int64_t{north} - south;
    const int64_t cell = d.has("cell") ? static_cast<int64_t>(d["cell"].number)
                                       : std::max<int64_t>(1, (std::max(spanX, spanY) + 255) / 256);
    if (cell < 1) throw std::runtime_error("a dataset's cell is at least one map metre");
    const size_t cols = static_cast<size_t>((spanX + cell - 1) / cell) + 1;
    const size_t rows = static_cast<size_t>((spanY + cell - 1) / cell) + 1;
    if (cols > 4097 || rows > 4097)
        throw std::runtime_error("a dataset has at most 4097 points a side");
    auto sample = [&](size_t r, size_t c) {
        // r counts from the north row, as the depth rows do.
        const double fy = static_cast<double>(r) * static_cast<double>(depth.size() - 1) /
                          static_cast<double>(rows - 1);
        const double fx = static_cast<double>(c) * static_cast<double>(depth[0].size() - 1) /
                          static_cast<double>(cols - 1);
        const size_t y0 = std::min(static_cast<size_t>(fy), depth.size() - 2);
        const size_t x0 = std::min(static_cast<size_t>(fx), depth[0].size() - 2);
        const double ty = fy - static_cast<double>(y0), tx = fx - static_cast<double>(x0);
        const double top = depth[y0][x0] * (1 - tx) + depth[y0][x0 + 1] * tx;
        const double bottom = depth[y0 + 1][x0] * (1 - tx) + depth[y0 + 1][x0 + 1] * tx;
        return top * (1 - ty) + bottom * ty;
    };
    fs::create_directories(folder / "TopDown");
    fs::create_directories(folder);
    const fs::path asc = folder / (file + ".asc");
    {
        std::ofstream g(asc);
        g << "ncols " << cols << "\nnrows " << rows << "\nxllcorner " << west << "\nyllcorner "
          << south << "\ncellsize " << cell << "\n";
        for (size_t r = 0; r < rows; ++r) {
            for (size_t c = 0; c < cols; ++c)
                g << -sample(r, c) << ' ';
            g << '\n';
        }
    }
    const fs::path dds = folder / (file + ".DDS");
    std::vector<std::string> args{DAMWRITE, asc.string(), dds.string(), "--images", "jpeg"};
    args.insert(args.end(), {"--image-size", "512"});
    const std::string photo = d.has("photo") ? d["photo"].text : std::string();
    if (d.has("photo")) {
        // The 3D chart reads a photo name of at most 16 characters.
        if (photo.empty() || photo.size() > 16 || photo.find('/') != std::string::npos)
            throw std::runtime_error("a dataset's photo is a plain name of 1 to 16 characters");
        args.insert(args.end(), {"--photo", photo});
        if (d.has("photo_pixels")) {
            const double px = d["photo_pixels"].number;
            if (!(px >= 16 && px <= 2048))
                throw std::runtime_error("a dataset's photo_pixels lie from 16 to 2048");
            args.insert(args.end(), {"--photo-tile", std::to_string(static_cast<int>(px))});
        }
    }
    run(args, "damwrite");
    fs::remove(asc);
    if (!photo.empty()) {
        const fs::path picture = folder / "TopDown" / (photo + ".ppm");
        run({TPGWRITE, "write", picture.string(), (folder / "TopDown" / (photo + ".tpg")).string()},
            "tpgwrite");
        fs::remove(picture);
    }
}

// The chart's photo index and its photos.
void write_topdown(const chartcard::JSON& photos, const fs::path& folder, const std::string& base) {
    chartcard::SCENE scene;
    scene.photo_card = true;
    for (const chartcard::JSON& p : photos.items) {
        const chartcard::JSON& b = p["bounds"];
        const chartcard::JSON& px = p["pixels"];
        const chartcard::JSON& zoom = p["zoom"];
        if (b.items.size() != 4 || px.items.size() != 2 || zoom.items.size() != 2)
            throw std::runtime_error("a photo has bounds [S, W, N, E], pixels [W, H], zoom [L, H]");
        chartcard::PHOTO_ITEM item;
        chartcard::PHOTO& photo = item.photo;
        photo.south = chartcard::northing_of(b.items[0].number);
        photo.west = chartcard::easting_of(b.items[1].number);
        photo.north = chartcard::northing_of(b.items[2].number);
        photo.east = chartcard::easting_of(b.items[3].number);
        photo.resolution_x = static_cast<int32_t>(px.items[0].number);
        photo.resolution_y = static_cast<int32_t>(px.items[1].number);
        photo.lower = static_cast<int32_t>(zoom.items[0].number);
        photo.upper = static_cast<int32_t>(zoom.items[1].number);
        photo.file = p["file"].text;
        photo.image = false;
        if (photo.file.empty() || photo.file.find('/') != std::string::npos)
            throw std::runtime_error("a photo needs a plain file name");
        if (photo.resolution_x < 2 || photo.resolution_y < 2 || photo.resolution_x > 4096 ||
            photo.resolution_y > 4096)
            throw std::runtime_error("a photo is 2 to 4096 pixels wide and high");
        if (!(photo.north > photo.south && photo.east > photo.west))
            throw std::runtime_error("a photo's bounds are empty");
        const fs::path jpeg = folder / "TOPDOWN" / photo.file;
        const fs::path picture = folder / "TOPDOWN" / (photo.file + ".ppm");
        write_file(picture, quarters_picture(photo.resolution_x, photo.resolution_y));
        run_cjpeg(picture, jpeg);
        fs::remove(picture);
        scene.photos.push_back(item);
    }
    write_file(folder / (base + ".AP"), chartcard::write_card(scene));
}

chartcard::FEATURE point_at(const chartcard::JSON& at, int object) {
    if (!at.has("lat") || !at.has("lon")) throw std::runtime_error("a record needs lat and lon");
    chartcard::FEATURE f;
    f.object = object;
    f.east = chartcard::easting_of(at["lon"].number);
    f.north = chartcard::northing_of(at["lat"].number);
    return f;
}

// A card of the chart's first map's extent with one layer a record (the
// presence masks are per layer, so records of one class may differ in
// which attributes they carry).
void write_companion(const chartcard::JSON& c, const std::vector<chartcard::FEATURE>& features,
                     int layer_code, const TEXTS& texts, const fs::path& path) {
    if (c["maps"].items.empty()) throw std::runtime_error("a chart needs a map");
    const chartcard::JSON& first = c["maps"].items[0];
    chartcard::JSON extent;
    extent.kind = chartcard::JSON::KIND::Object;
    extent.members["bounds"] = first["bounds"];
    extent.members["min_field"] = first["min_field"];
    TEXTS none;
    chartcard::SCENE scene =
        chartcard::parse_scene("{\"maps\":[" + map_json(extent, 1, &none) + "]}");
    for (const chartcard::FEATURE& f : features) {
        chartcard::LAYER layer;
        layer.code = layer_code;
        chartcard::ITEM item;
        item.type = 40;
        item.members = {f};
        layer.items = {item};
        scene.maps[0].layers.push_back(layer);
    }
    scene.languages = {texts.language};
    write_file(path, chartcard::write_card(scene));
}

void write_psg(const chartcard::JSON& c, const fs::path& path) {
    // The record's keys and the attributes that carry them; T attributes
    // are texts of the card's language.
    static const struct {
        const char* key;
        const char* acronym;
        bool resource;
    } kFields[] = {{"name", "OBJNAM", true}, {"street", "strnam", true},
                   {"city", "citynm", true}, {"state", "stanam", true},
                   {"zip", "zipcde", false}, {"nation", "NATION", false},
                   {"tel", "telnum", false}, {"web", "websit", false}};
    TEXTS texts;
    std::vector<chartcard::FEATURE> features;
    for (const chartcard::JSON& r : c["psg"].items) {
        chartcard::FEATURE f = point_at(r, 214);
        for (const auto& field : kFields) {
            if (!r.has(field.key)) continue;
            chartcard::ATTRIBUTE a;
            if (field.resource)
                a.number = texts.add(r[field.key].text);
            else
                a.text = r[field.key].text;
            f.attributes[field.acronym] = a;
        }
        features.push_back(f);
    }
    write_companion(c, features, 188, texts, path);
}

void write_photos(const chartcard::JSON& c, const fs::path& card, const fs::path& path) {
    TEXTS texts;
    std::vector<chartcard::FEATURE> features;
    for (const chartcard::JSON& p : c["photos"].items) {
        chartcard::FEATURE f = point_at(p, 215);
        chartcard::ATTRIBUTE id, stem, folder;
        id.number = p.num("id", 0);
        stem.number = p.num("stem", 0);
        std::string where = p["folder"].text;
        folder.number = texts.add(where);
        f.attributes = {{"uniqid", id}, {"imgfil", stem}, {"flpath", folder}};
        features.push_back(f);
        for (char& ch : where)
            if (ch == '\\') ch = '/';
        const std::string file = p["file"].text;
        const chartcard::JSON& px = p["pixels"];
        if (where.empty() || where[0] == '/' || where.find("..") != std::string::npos ||
            file.empty() || file.find('/') != std::string::npos || px.items.size() != 2)
            throw std::runtime_error("a photo has a folder inside the card, a file and pixels");
        const int w = static_cast<int>(px.items[0].number),
                  h = static_cast<int>(px.items[1].number);
        if (w < 2 || h < 2 || w > 4096 || h > 4096)
            throw std::runtime_error("a photo is 2 to 4096 pixels wide and high");
        const fs::path jpeg = card / where / file;
        const fs::path picture = card / where / (file + ".ppm");
        write_file(picture, quarters_picture(w, h));
        run_cjpeg(picture, jpeg);
        fs::remove(picture);
    }
    write_companion(c, features, 184, texts, path);
}

// Where a port-services section after the chart's records starts: the
// chart's length, which the one address of the port directory does not
// change.
uint32_t section_address(chartcard::SCENE scene) {
    scene.port_directory = true;
    scene.ports = {0};
    return static_cast<uint32_t>(chartcard::write_card(scene).size());
}

// The chart's bytes with a port-services section (its offsets from its own
// start) after its records.
chartcard::BYTES with_section(chartcard::SCENE scene, const chartcard::BYTES& section) {
    const uint32_t at = section_address(scene);
    scene.port_directory = true;
    scene.ports = {at};
    chartcard::BYTES bytes = chartcard::write_card(scene);
    bytes.insert(bytes.end(), section.begin(), section.end());
    return bytes;
}

// A word of a portcard description: quoted, so that blanks stay in it.
std::string quoted(const std::string& text, const char* what) {
    if (text.empty() || text.find_first_of("\"\n") != std::string::npos)
        throw std::runtime_error(std::string("a port's ") + what +
                                 " is a text without double quotes or line breaks");
    return "\"" + text + "\"";
}

// The portcard description of ports given by their keys, in English: each
// a port site with its plain services (one item each, in a "Harbour" group)
// and its telephone number as the "Tel." field of a descriptive table.
std::string ports_description(const chartcard::JSON& ports) {
    std::vector<std::string> services;
    bool tel = false;
    for (const chartcard::JSON& p : ports.items) {
        if (p.kind != chartcard::JSON::KIND::Object || !p.has("name") || !p.has("lat") ||
            !p.has("lon"))
            throw std::runtime_error("a port has a name, lat and lon");
        tel = tel || p.has("tel");
        for (const chartcard::JSON& s : p["services"].items)
            if (std::find(services.begin(), services.end(), s.text) == services.end())
                services.push_back(s.text);
    }
    std::string d = "kind 3\nlanguage 1 English\ntoken harbour Harbour\n";
    d += "group harbour 1 harbour\n";
    for (size_t i = 0; i < services.size(); ++i) {
        d += "token s" + std::to_string(i) + " " + quoted(services[i], "service") + "\n";
        d += "item s" + std::to_string(i) + " " + std::to_string(i + 3) + " s" + std::to_string(i) +
             " harbour\n";
    }
    if (tel) d += "token tel Tel.\nitem info 2 tel\ntable 256 info\ndesc 256\nfield 256 1 0 tel\n";
    for (size_t i = 0; i < ports.items.size(); ++i) {
        const chartcard::JSON& p = ports.items[i];
        const std::string site = "p" + std::to_string(i);
        d += "site " + site + " deg " + num(p["lat"].number) + " " + num(p["lon"].number) + " " +
             quoted(p["name"].text, "name") + " qual " + num(p.num("qual", 0)) + " range " +
             num(p.num("range", 6)) + "\n";
        for (const chartcard::JSON& s : p["services"].items) {
            const size_t k = static_cast<size_t>(
                std::find(services.begin(), services.end(), s.text) - services.begin());
            d += "service " + site + " s" + std::to_string(k) + "\n";
        }
        if (p.has("tel")) {
            d += "service " + site + " info desc 256\n";
            d += "values " + site + " 256 " + quoted(p["tel"].text, "tel") + "\n";
        }
    }
    return d;
}

void write_chart(const chartcard::JSON& c, const fs::path& folder) {
    std::string file = c["file"].text;
    if (file.empty()) throw std::runtime_error("a chart needs a file name");
    if (file.find('.') == std::string::npos) file += ".NV2";
    std::string maps;
    int code = 1;
    TEXTS names;
    for (const chartcard::JSON& m : c["maps"].items)
        maps += (maps.empty() ? "" : ",") + map_json(m, code++, &names);
    chartcard::SCENE scene = chartcard::parse_scene("{\"maps\":[" + maps + "]}");
    if (!names.language.texts.empty()) scene.languages = {names.language};
    const std::string base = file.substr(0, file.find('.'));
    if (c.has("topdown")) write_topdown(c["topdown"], folder, base);
    const fs::path card = folder.parent_path().parent_path();
    if (c.has("psg")) write_psg(c, folder / (base + ".PSG"));
    if (c.has("photos")) write_photos(c, card, folder / (base + ".PP"));
    for (const auto& [path, page] : c["pilot"].members) {
        if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos)
            throw std::runtime_error("a pilot-book page's path lies inside the book: " + path);
        write_file(card / "dizevuzo" / "charts" / "pb" / path,
                   std::vector<uint8_t>(page.text.begin(), page.text.end()));
    }
    if (c.has("stations")) {
        std::ifstream in(description_folder / c["stations"].text, std::ios::binary);
        const std::vector<uint8_t> section((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
        if (section.empty()) throw std::runtime_error("no station section: " + c["stations"].text);
        write_file(folder / file, with_section(scene, section));
        return;
    }
    if (!c.has("ports")) {
        write_file(folder / file, chartcard::write_card(scene));
        return;
    }
    std::string text;
    const chartcard::JSON& given = c["ports"];
    if (given.kind == chartcard::JSON::KIND::String)
        text = given.text;
    else if (!given.items.empty() && given.items[0].kind == chartcard::JSON::KIND::Object)
        text = ports_description(given);
    else
        for (const chartcard::JSON& line : given.items)
            text += line.text + "\n";
    portcard::CARD ports = portcard::parse_description(text);
    write_file(folder / (base + ".BP2"), portcard::write_card(ports));
    if (!c.has("ports_in_chart") || !c["ports_in_chart"].boolean) {
        write_file(folder / file, chartcard::write_card(scene));
        return;
    }
    // The same sites as a section of the chart file itself.
    ports.frame.kind = 2;
    ports.frame.address = section_address(scene);
    const chartcard::BYTES section = portcard::write_card(ports);
    write_file(folder / file,
               with_section(
                   scene, chartcard::BYTES(section.begin() + ports.frame.address, section.end())));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: chartfixture SPEC.json CARD_DIR\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "chartfixture: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        const chartcard::JSON description = chartcard::parse_json(text.str());
        description_folder = fs::path(argv[1]).parent_path();
        const fs::path card = argv[2];
        fs::create_directories(card);
        if (description.has("name")) write_file(card / (description["name"].text + ".ID"), {});
        const fs::path folder = card / "DIZEVUZO" / "CHARTS";
        for (const chartcard::JSON& c : description["charts"].items)
            write_chart(c, folder);
        const chartcard::JSON& datasets = description["dataset"];
        if (datasets.kind == chartcard::JSON::KIND::Object) write_dataset(datasets, folder);
        for (const chartcard::JSON& d : datasets.items)
            write_dataset(d, folder);
        for (const auto& [path, content] : description["raw"].members) {
            if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos)
                throw std::runtime_error("a raw file's path lies inside the card: " + path);
            write_file(card / path, std::vector<uint8_t>(content.text.begin(), content.text.end()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chartfixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
