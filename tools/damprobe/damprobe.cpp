// damprobe: opens a terrain dataset as the 3D chart task does (1 MiB load
// buffer, 4096 blocks of 4096 bytes, tiles in the folder's "3D/") and
//   damprobe FILE.DDS X Y [X Y ...]        heights at world points
//   damprobe FILE.DDS --mesh ERROR OUT.obj [--camera X,Y,Z --dir DX,DY,DZ]
//                                          every tile's triangles at a screen error
//   damprobe FILE.DDS --profile X0 Y0 X1 Y1 N
//                                          heights at N points along a line
//   damprobe FILE.DDS --texture TILE KIND SIZE OUT.pnm [COLOURS]
//                                          a tile's image (0 colour, 1 height
//                                          map, 2 shading, 3 composite) as PGM/PPM;
//                                          the composite's height colours from
//                                          COLOURS (256 RGB triples) when given
// World units throughout, exaggeration 1. A refused dataset gives one line
// and status 1.
#include "terrain/damlib/DamLib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kLoadBuffer = 1 << 20;
constexpr int kBlocks = 4096;
constexpr int kBlockSize = 4096;

std::vector<unsigned char> sLoadBuffer(kLoadBuffer);
std::vector<unsigned char> sBlocks(static_cast<size_t>(kBlocks) * kBlockSize);

void print_fixed(int v) {
    std::printf("%.3f", v / 8.0);
}

// The height at a world point, loading its tile when it is not loaded yet.
int probe(double x, double y, int* z, int* water, int* tile) {
    *tile = -1;
    int rc = GetZValue(x, y, 0, z, water, tile);
    if (rc == 0 && LoadTile(*tile) == 1) rc = GetZValue(x, y, 0, z, water, tile);
    return rc;
}

int points(int argc, char** argv) {
    for (int i = 0; i + 1 < argc; i += 2) {
        const double x = std::atof(argv[i]);
        const double y = std::atof(argv[i + 1]);
        int z = 0, w = 0, tile = -1;
        const int rc = probe(x, y, &z, &w, &tile);
        std::printf("%s %s tile ", argv[i], argv[i + 1]);
        if (tile >= 0)
            std::printf("%d", tile);
        else
            std::printf("-");
        if (rc == 1 && z != 2147483647) {
            std::printf(" z ");
            print_fixed(z);
            std::printf(" water ");
            print_fixed(w);
        } else {
            std::printf(" z - water -");
        }
        std::printf("\n");
    }
    return 0;
}

bool parse3(const char* s, float v[3]) {
    return std::sscanf(s, "%f,%f,%f", &v[0], &v[1], &v[2]) == 3;
}

int mesh(int argc, char** argv) {
    if (argc < 2) return 2;
    const float error = static_cast<float>(std::atof(argv[0]));
    const char* out = argv[1];
    float cam[3] = {0, 0, 0}, dir[3] = {0, 0, -1};
    bool haveCamera = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--camera") == 0 && parse3(argv[i + 1], cam))
            haveCamera = true;
        else if (std::strcmp(argv[i], "--dir") != 0 || !parse3(argv[i + 1], dir))
            return 2;
    }
    double ox = 0, oy = 0;
    GetDatasetOrigin(&ox, &oy);
    SetFieldOfViewParams(60, 60, 800);
    SetCameraViewDirection(dir[0], dir[1], dir[2]);
    if (haveCamera)
        SetCameraPos(static_cast<float>(cam[0] - ox), static_cast<float>(cam[1] - oy), cam[2]);
    SetScreenError(error);
    FILE* f = std::fopen(out, "w");
    if (f == nullptr) {
        std::printf("damprobe: cannot write %s\n", out);
        return 1;
    }
    long vertexBase = 1;
    long triangles = 0;
    BeginNewRefinement();
    for (int t = 0; t < GetTileNum(); ++t) {
        if (LoadTile(t) != 1) continue;
        // Buffers for a whole tile at error 0: two triangles per cell.
        const long cells = static_cast<long>(GetTileGridSize(t) - 1) * (GetTileGridSize(t) - 1);
        const int capacity = static_cast<int>(6 * cells + 4);
        std::vector<int> v(3 * static_cast<size_t>(capacity)),
            uv(2 * static_cast<size_t>(capacity));
        const int n = RefineTileMesh_Fix(t, v.data(), nullptr, uv.data(), capacity);
        std::fprintf(f, "o tile%d\n", t);
        for (int i = 0; i < n; ++i)
            std::fprintf(f, "v %.3f %.3f %.3f\n", v[3 * i] / 8.0 + ox, v[3 * i + 1] / 8.0 + oy,
                         v[3 * i + 2] / 8.0);
        for (int i = 0; i < n; i += 3)
            std::fprintf(f, "f %ld %ld %ld\n", vertexBase + i, vertexBase + i + 1,
                         vertexBase + i + 2);
        vertexBase += n;
        triangles += n / 3;
        ReleaseTile(t);
    }
    std::fclose(f);
    std::printf("%ld triangles\n", triangles);
    return 0;
}

int profile(int argc, char** argv) {
    if (argc < 5) return 2;
    const double xs[2] = {std::atof(argv[0]), std::atof(argv[2])};
    const double ys[2] = {std::atof(argv[1]), std::atof(argv[3])};
    const int n = std::atoi(argv[4]);
    if (n < 2) return 2;
    std::vector<int> z(static_cast<size_t>(n));
    std::vector<double> sx(static_cast<size_t>(n)), sy(static_cast<size_t>(n));
    if (GetZProfile(xs, ys, 2, n, 0, z.data(), sx.data(), sy.data()) != 1) {
        std::printf("damprobe: no profile\n");
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        float h;
        std::memcpy(&h, &z[static_cast<size_t>(i)], sizeof h);
        std::printf("%d %.3f %.3f ", i, sx[static_cast<size_t>(i)], sy[static_cast<size_t>(i)]);
        if (h == -99999.0f)
            std::printf("-\n");
        else
            std::printf("%.3f\n", h);
    }
    return 0;
}

int texture(int argc, char** argv) {
    if (argc < 4) return 2;
    const int tile = std::atoi(argv[0]), kind = std::atoi(argv[1]), size = std::atoi(argv[2]);
    if (size < 1 || size > 4096 || LoadTile(tile) != 1) return 2;
    DamTextureInfo info;
    if (GetTextureInfo(tile, kind, &info) != 1) {
        std::printf("damprobe: tile %d has no image of kind %d\n", tile, kind);
        return 1;
    }
    if (kind == 3 && argc > 4) {
        if (LoadHeightMap(argv[4]) != 1) {
            std::printf("damprobe: cannot read %s\n", argv[4]);
            return 1;
        }
    } else if (kind == 3) {
        // The composite's colours: water blue, land green.
        static const float heights[3] = {-100.0f, 0.0f, 100.0f};
        static const unsigned char colours[6] = {40, 90, 200, 60, 170, 60};
        SetHeightMap(2, heights, colours);
    }
    const int bpp = info.bytesPerPixel;
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * bpp);
    DamTexture t{0, static_cast<unsigned long>(size), static_cast<unsigned long>(size),
                 pixels.data(), static_cast<unsigned char>(bpp)};
    if (ReadTexture(tile, kind, &t) != 1) {
        std::printf("damprobe: image of kind %d of tile %d not decoded\n", kind, tile);
        return 1;
    }
    FILE* f = std::fopen(argv[3], "wb");
    if (f == nullptr) return 1;
    std::fprintf(f, "P%c\n%d %d\n255\n", bpp == 1 ? '5' : '6', size, size);
    std::fwrite(pixels.data(), 1, pixels.size(), f);
    std::fclose(f);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: damprobe FILE.DDS X Y [X Y ...] | --mesh ERROR OUT.obj [--camera X,Y,Z --dir "
            "DX,DY,DZ] | --profile X0 Y0 X1 Y1 N | --texture TILE KIND SIZE OUT.pnm [COLOURS]\n");
        return 2;
    }
    if (InitDamLib(kLoadBuffer, sLoadBuffer.data(), kBlocks, kBlockSize, sBlocks.data()) != 1 ||
        OpenDataset(argv[1]) != 1) {
        std::printf("damprobe: %s refused\n", argv[1]);
        return 1;
    }
    std::string folder(argv[1]);
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    SetDataPath((folder + "3D/").c_str());
    SetVerticalExageration(1.0f);
    int rc;
    if (std::strcmp(argv[2], "--mesh") == 0)
        rc = mesh(argc - 3, argv + 3);
    else if (std::strcmp(argv[2], "--profile") == 0)
        rc = profile(argc - 3, argv + 3);
    else if (std::strcmp(argv[2], "--texture") == 0)
        rc = texture(argc - 3, argv + 3);
    else
        rc = points(argc - 2, argv + 2);
    ShutDownDamLib();
    if (rc == 2) std::fprintf(stderr, "damprobe: bad arguments\n");
    return rc;
}
