// Bintree nodes: decoding node records, the screen-error refinement that
// writes triangles, and the descent that locates a point for a height.
#include "terrain/damlib/dam_internal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

int DamNode_sVertexCount = 0;
int DamNode_sIdxCount = 0;
int DamNode_sVertexCache[3][2];
int DamNode_sVertexCacheDim = 0;
int DamNode_sIdxCacheEnd = 0;

namespace {
DamNode* sNodes = nullptr;
// The index each cached position was written under.
int DamNode_sIdxCache[3];

int scaled(int v, uint8_t flags) {
    return (flags & 0x80) != 0 ? v * 4 : v >> 1;
}

// Little-endian reads inside [p, end); *ok drops on the first that does not fit.
struct Rd {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
    unsigned take(int n) {
        if (!ok || end - p < n) {
            ok = false;
            return 0;
        }
        unsigned v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        p += n;
        return v;
    }
};

void put_vertex(int*& v, uint16_t*& normals, int*& water, int x, int y, int z, uint16_t normal,
                int w) {
    v[0] = x * 8;
    v[1] = y * 8;
    v[2] = z;
    v += 3;
    if (normals != nullptr) *normals++ = normal;
    if (water != nullptr) *water++ = w;
}

// Where a pass writes: the vertex, normal-code and water cursors, and for an
// indexed pass the index buffer with its capacity.
struct Out {
    int* v;
    uint16_t* normals;
    int* water;
    int* idx = nullptr;
    int idxCapacity = 0;
};

// Positions (x, y) of the vertices named by the last up to three indices of
// the pass, read back from the vertices written.
void fill_cache(const Out& o) {
    DamNode_sVertexCacheDim = 0;
    const int first = DamNode_sIdxCount > 3 ? DamNode_sIdxCount - 3 : 0;
    const int* base = o.v - 3 * DamNode_sVertexCount;
    for (int i = first; i < DamNode_sIdxCount; ++i) {
        const int* v = base + 3 * o.idx[i];
        DamNode_sVertexCache[DamNode_sVertexCacheDim][0] = v[0];
        DamNode_sVertexCache[DamNode_sVertexCacheDim][1] = v[1];
        DamNode_sIdxCache[DamNode_sVertexCacheDim] = o.idx[i];
        ++DamNode_sVertexCacheDim;
    }
    DamNode_sIdxCacheEnd = DamNode_sIdxCount;
}

// Writes the node's own triangle (which -1) or a child's (0 or 1); returns
// the vertices appended: 3 in a triangle list, those not shared with the
// previous triangle in an indexed pass, 0 when the indices are full.
int put_triangle(Out& o, const DamNode& n, int which, int capacity) {
    struct P {
        int x, y, z, w;
        uint16_t nrm;
    };
    const P apex{n.apexX, n.apexY, n.apexZ, n.apexWater, n.apexNormal};
    const P left{n.leftX, n.leftY, n.leftZ, n.leftWater, n.leftNormal};
    const P right{n.rightX, n.rightY, n.rightZ, n.rightWater, n.rightNormal};
    const P split{n.splitX, n.splitY, n.splitZ, n.splitWater, n.splitNormal};
    P tri[3];
    const bool even = (n.level & 1) == 0;
    if (which < 0) {
        tri[0] = apex, tri[1] = left, tri[2] = right;
    } else if (which == 0) {
        if (even)
            tri[0] = left, tri[1] = split, tri[2] = apex;
        else
            tri[0] = right, tri[1] = apex, tri[2] = split;
    } else {
        if (even)
            tri[0] = split, tri[1] = right, tri[2] = apex;
        else
            tri[0] = split, tri[1] = apex, tri[2] = left;
    }
    if (o.idx == nullptr) {
        for (const P& p : tri)
            put_vertex(o.v, o.normals, o.water, p.x, p.y, p.z, p.nrm, p.w);
        return 3;
    }
    if (capacity <= 3 || o.idxCapacity - DamNode_sIdxCount <= 3) return 0;
    fill_cache(o);
    int appended = 0;
    for (const P& p : tri) {
        int index = -1;
        for (int c = 0; c < DamNode_sVertexCacheDim && index < 0; ++c)
            if (DamNode_sVertexCache[c][0] == p.x * 8 && DamNode_sVertexCache[c][1] == p.y * 8)
                index = DamNode_sIdxCache[c];
        if (index < 0) {
            put_vertex(o.v, o.normals, o.water, p.x, p.y, p.z, p.nrm, p.w);
            index = DamNode_sVertexCount++;
            ++appended;
        }
        o.idx[DamNode_sIdxCount++] = index;
    }
    return appended;
}

// The record of child c, or nullptr when it is a leaf, its block cannot be
// had, or its place is not inside a block. *end receives its block's end.
const uint8_t* child_record(DamNode* n, int c, bool viaCallback, const uint8_t** end) {
    DamTile* t = n->tree->tile;
    if (n->level >= t->levelCount) return nullptr;
    const uint8_t* data = c == 0 ? n->child0Data : n->child1Data;
    if (data != nullptr) {
        *end = n->blockEnd;
        return data < n->blockEnd ? data : nullptr;
    }
    const int block = c == 0 ? n->child0Block : n->child1Block;
    const int offset = c == 0 ? n->child0Offset : n->child1Offset;
    if (block < 0 || offset < 0 || block >= t->blockCount || offset >= t->blockSize) return nullptr;
    const uint8_t* bd = DamTile_BlockData(t, block, viaCallback);
    if (bd == nullptr) return nullptr;
    *end = bd + t->blockSize;
    return bd + offset;
}

int refine(DamNode* n, const int eye[3], damFixed s, int k, Out& o, int capacity) {
    const DamCamera& cam = gDamCamera;
    bool split = true;
    const int64_t cx = static_cast<int64_t>(n->cellSize) * n->splitX - eye[0];
    const int64_t cy = static_cast<int64_t>(n->cellSize) * n->splitY - eye[1];
    if (s != 0) {
        const int64_t cz = ((static_cast<int64_t>(n->splitZ) * cam.exaggeration) >> 3) - eye[2];
        for (int p = 0; p < 4 && split; ++p) {
            const int* pl = cam.planes + 3 * p;
            if (((pl[0] * cx + pl[1] * cy + pl[2] * cz) >> 4) > n->radius) split = false;
        }
    }
    if (split && s > 0) {
        const int64_t dx = std::llabs(cx);
        const int64_t dy = std::llabs(cy);
        const int64_t dz = std::llabs(static_cast<int64_t>(n->splitZ) - eye[2]);
        const int64_t h = std::llabs(n->radius + ((static_cast<int64_t>(k) * n->error) >> 3));
        const int64_t largest = std::max(dx, std::max(dy, dz));
        if (largest >= h || dx * dx + dy * dy + dz * dz >= h * h) split = false;
    }
    if (!split) {
        if (capacity < 4) return 0;
        return put_triangle(o, *n, -1, capacity);
    }
    DamTree* tree = n->tree;
    int written = 0;
    for (int c = 0; c < 2; ++c) {
        // Nothing more can be written: links that lead back into the tree
        // must not make the walk visit nodes for nothing.
        if (capacity - written < 4) break;
        const uint8_t* end = nullptr;
        const uint8_t* rec = child_record(n, c, true, &end);
        if (rec != nullptr && tree->depth + 1 < 25) {
            const int saved = tree->depth;
            ++tree->depth;
            DamNode* child = &sNodes[tree->depth];
            DamNode_InitBlockNode(child, n, c, rec, end);
            written += refine(child, eye, s, k, o, capacity - written);
            tree->depth = saved;
        } else if (capacity - written > 3) {
            written += put_triangle(o, *n, c, capacity - written);
        }
    }
    return written;
}

int DamNode_RefineBlockNodeZValue(DamNode* n, int px, int py, int* z, int* water, float* normal,
                                  int* face);
} // namespace

void DamTree_DamTree(DamTree* tree, DamTile* tile, int number) {
    std::memset(tree, 0, sizeof *tree);
    tree->tile = tile;
    tree->number = static_cast<uint8_t>(number);
    for (DamNode& n : tree->nodes) {
        n.cellSize = 8;
        n.tree = tree;
    }
    tree->nodes[1].id = 1;
}

// Decodes a record into a node. A record that runs past its block leaves the
// node without children, so the refinement stops there.
void DamNode_InitBlockNode(DamNode* n, DamNode* parent, int child, const uint8_t* record,
                           const uint8_t* blockEnd) {
    DamTree* tree = n->tree;
    DamTile* t = tree->tile;
    if (parent == nullptr) {
        n->level = 1;
        n->id = 1;
        n->parent = nullptr;
        n->apexNormal = tree->apexNormal;
        n->leftNormal = tree->leftNormal;
        n->rightNormal = tree->rightNormal;
        n->splitWater = n->apexWater;
    } else {
        const DamNode& P = *parent;
        n->id = 2 * P.id + child;
        n->level = static_cast<uint16_t>(P.level + 1);
        n->parent = parent;
        n->apexX = P.splitX;
        n->apexY = P.splitY;
        n->apexZ = P.splitZ;
        n->apexNormal = P.splitNormal;
        n->apexWater = P.splitWater;
        n->splitWater = P.splitWater;
        const bool even = (P.level & 1) == 0;
        const bool takeLeftRight = (child == 0) == even;
        // even: child 0 (apex, left), child 1 (right, apex); odd: child 0 (right, apex), child 1
        // (apex, left)
        if (takeLeftRight && child == 0) { // even, child 0
            n->leftX = P.apexX, n->leftY = P.apexY, n->leftZ = P.apexZ, n->leftWater = P.apexWater,
            n->leftNormal = P.apexNormal;
            n->rightX = P.leftX, n->rightY = P.leftY, n->rightZ = P.leftZ,
            n->rightWater = P.leftWater, n->rightNormal = P.leftNormal;
        } else if (!takeLeftRight && child == 1) { // even, child 1
            n->leftX = P.rightX, n->leftY = P.rightY, n->leftZ = P.rightZ,
            n->leftWater = P.rightWater, n->leftNormal = P.rightNormal;
            n->rightX = P.apexX, n->rightY = P.apexY, n->rightZ = P.apexZ,
            n->rightWater = P.apexWater, n->rightNormal = P.apexNormal;
        } else if (child == 0) { // odd, child 0
            n->leftX = P.rightX, n->leftY = P.rightY, n->leftZ = P.rightZ,
            n->leftWater = P.rightWater, n->leftNormal = P.rightNormal;
            n->rightX = P.apexX, n->rightY = P.apexY, n->rightZ = P.apexZ,
            n->rightWater = P.apexWater, n->rightNormal = P.apexNormal;
        } else { // odd, child 1
            n->leftX = P.apexX, n->leftY = P.apexY, n->leftZ = P.apexZ, n->leftWater = P.apexWater,
            n->leftNormal = P.apexNormal;
            n->rightX = P.leftX, n->rightY = P.leftY, n->rightZ = P.leftZ,
            n->rightWater = P.leftWater, n->rightNormal = P.leftNormal;
        }
    }
    n->splitX = (n->leftX + n->rightX) >> 1;
    n->splitY = (n->leftY + n->rightY) >> 1;
    n->radius = t->radii[n->level < 24 ? n->level : 23];
    n->cellSize = t->cellSize;
    n->child0Data = n->child1Data = nullptr;
    n->child0Offset = n->child1Offset = -1;
    n->child0Block = n->child1Block = -1;
    n->blockEnd = blockEnd;
    Rd r{record, blockEnd};
    uint8_t flags = static_cast<uint8_t>(r.take(1));
    if ((flags & 0x60) == 0x60) {
        n->splitWater = scaled(static_cast<int16_t>(r.take(2)), flags);
        flags &= static_cast<uint8_t>(~0x60);
    }
    const int delta =
        (flags & 0x10) != 0 ? static_cast<int8_t>(r.take(1)) : static_cast<int16_t>(r.take(2));
    n->splitZ = ((n->leftZ + n->rightZ) >> 1) + scaled(delta, flags);
    if ((flags & 0x40) != 0 && parent != nullptr) {
        n->error = parent->error;
    } else {
        const int e =
            (flags & 0x20) != 0 ? static_cast<int>(r.take(1)) : static_cast<int>(r.take(2));
        n->error = scaled(e, flags);
    }
    n->splitNormal = t->hasNormals ? static_cast<uint16_t>(r.take(2)) : 0;
    n->flags = flags;
    auto link = [&](int c) {
        const unsigned v = r.take(3);
        if (!r.ok) return;
        if (c == 0) {
            n->child0Block = static_cast<int16_t>(v >> 14);
            n->child0Offset = static_cast<int32_t>(v & 0x3FFF);
        } else {
            n->child1Block = static_cast<int16_t>(v >> 14);
            n->child1Offset = static_cast<int32_t>(v & 0x3FFF);
        }
    };
    switch (flags & 0x0F) {
    case 1:
        n->child0Data = r.p;
        break;
    case 2:
        n->child1Data = r.p;
        break;
    case 3: {
        const unsigned size = r.take(2);
        n->child0Data = r.p;
        n->child1Data =
            r.ok && size <= static_cast<unsigned>(blockEnd - r.p) ? r.p + size : nullptr;
        break;
    }
    case 5:
        link(0);
        break;
    case 7:
        link(0);
        n->child1Data = r.p;
        break;
    case 10:
        link(1);
        break;
    case 11:
        link(1);
        n->child0Data = r.p;
        break;
    case 15:
        link(0);
        link(1);
        break;
    default:
        break;
    }
    if (!r.ok) {
        // A record cut off by its block's end: the node keeps what it read
        // and has no children.
        n->child0Data = n->child1Data = nullptr;
        n->child0Block = n->child1Block = -1;
        n->child0Offset = n->child1Offset = -1;
    }
    if (n->child0Data != nullptr && n->child0Data >= blockEnd) n->child0Data = nullptr;
    if (n->child1Data != nullptr && n->child1Data >= blockEnd) n->child1Data = nullptr;
}

namespace {

// Decodes the tree's root from its first block and refines it into `o`.
int refine_tree(DamTree* tree, const int eye[3], damFixed s, int k, Out& o, int capacity) {
    if (capacity <= 0 || tree->blockCount <= 0) return 0;
    sNodes = tree->nodes;
    tree->depth = 1;
    DamTile* t = tree->tile;
    const uint8_t* data = DamTile_BlockData(t, tree->firstBlock, true);
    if (data == nullptr) return 0;
    DamNode_InitBlockNode(&tree->nodes[1], nullptr, 0, data, data + t->blockSize);
    return refine(&tree->nodes[1], eye, s, k, o, capacity);
}

} // namespace

int DamTree_RefineTreeScreen(DamTree* tree, const int eye[3], damFixed s, int k, int* vertices,
                             uint16_t* normals, int* water, int capacity) {
    Out o{vertices, normals, water};
    return refine_tree(tree, eye, s, k, o, capacity);
}

int DamTree_RefineTreeScreenIdx(DamTree* tree, const int eye[3], damFixed s, int k, int* vertices,
                                uint16_t* normals, int* water, int capacity, int* indices,
                                int indexCapacity) {
    if (indices == nullptr) return 0;
    Out o{vertices, normals, water, indices, indexCapacity};
    return refine_tree(tree, eye, s, k, o, capacity);
}

int DamNode_Contains(const DamNode* n, int px, int py) {
    auto cross = [&](int ux, int uy, int vx, int vy) {
        return static_cast<int64_t>(vy - uy) * (px - 8LL * ux) -
               static_cast<int64_t>(vx - ux) * (py - 8LL * uy);
    };
    if (cross(n->apexX, n->apexY, n->leftX, n->leftY) >= 1) return 0;
    if (cross(n->leftX, n->leftY, n->rightX, n->rightY) > 0) return 0;
    if (cross(n->rightX, n->rightY, n->apexX, n->apexY) >= 1) return 0;
    return 1;
}

namespace {
float plane_at(const float x[3], const float y[3], const float h[3], float px, float py,
               bool* degenerate) {
    const float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    *degenerate = area == 0;
    if (area == 0) return 0;
    const float d2 = h[1] - h[0];
    const float d3 = h[2] - h[0];
    const float N = (y[1] - y[0]) * d3 - (y[2] - y[0]) * d2;
    const float O = (x[2] - x[0]) * d2 - (x[1] - x[0]) * d3;
    return (N * x[0] + O * y[0] + area * h[0] - O * py - N * px) / area;
}
} // namespace

// face: three corners (x x 8, y x 8, z); returns the damFixed height.
int DamNode_GetFaceValue(const int face[9], const int waterLv[3], int px, int py, int* waterOut) {
    float x[3], y[3], h[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = static_cast<float>(face[3 * i] / 8);
        y[i] = static_cast<float>(face[3 * i + 1] / 8);
        h[i] = static_cast<float>(face[3 * i + 2]) / 8.0f;
    }
    const float fx = static_cast<float>(px) / 8.0f;
    const float fy = static_cast<float>(py) / 8.0f;
    bool deg = false;
    const damFixed height = DamFixed_FromFloat(plane_at(x, y, h, fx, fy, &deg));
    if (waterOut != nullptr) {
        damFixed level;
        if (waterLv[0] == waterLv[1] && waterLv[1] == waterLv[2]) {
            level = waterLv[0];
        } else {
            float w[3];
            for (int i = 0; i < 3; ++i)
                w[i] = static_cast<float>(waterLv[i]) / 8.0f;
            level = DamFixed_FromFloat(plane_at(x, y, w, fx, fy, &deg));
        }
        *waterOut = height < level ? level - height : 0;
    }
    return height;
}

namespace {
// Barycentric weights (times the signed area) of a point in the triangle
// (a[i], b[i]); false when the triangle has no area in that plane.
bool face_weights(const float a[3], const float b[3], float pa, float pb, float w[3]) {
    const float area = (a[1] - a[0]) * (b[2] - b[0]) - (a[2] - a[0]) * (b[1] - b[0]);
    if (area == 0) return false;
    const float ba = pa - a[0], bb = pb - b[0];
    w[1] = ba * (b[2] - b[0]) - bb * (a[2] - a[0]);
    w[2] = bb * (a[1] - a[0]) - ba * (b[1] - b[0]);
    w[0] = area - w[1] - w[2];
    return true;
}
} // namespace

// The normal at a point (grid x 8, with its damFixed height) of a face,
// interpolated from the table vectors of its corners' normal codes; a face
// flat in every plane leaves `normal` as it was.
void DamNode_GetFaceNormal(const int face[9], const uint16_t codes[3], int px, int py, int pz,
                           float normal[3]) {
    float x[3], y[3], h[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = static_cast<float>(face[3 * i] / 8);
        y[i] = static_cast<float>(face[3 * i + 1] / 8);
        h[i] = static_cast<float>(face[3 * i + 2]) / 8.0f;
    }
    const float fx = static_cast<float>(px) / 8.0f, fy = static_cast<float>(py) / 8.0f,
                fz = static_cast<float>(pz) / 8.0f;
    float w[3];
    if (!face_weights(x, y, fx, fy, w) && !face_weights(y, h, fy, fz, w) &&
        !face_weights(x, h, fx, fz, w))
        return;
    float n[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            n[j] += w[i] * DamTile_sNormTable[codes[i]][j];
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int j = 0; j < 3; ++j)
        normal[j] = len != 0 && len != 1 ? n[j] / len : n[j];
}

namespace {
// The descent to the deepest decoded node whose triangle holds the point;
// the values come from the face of its child triangle on the point's side.
int DamNode_RefineBlockNodeZValue(DamNode* n, int px, int py, int* z, int* water, float* normal,
                                  int* face) {
    const int64_t side64 =
        static_cast<int64_t>(px - 8LL * n->apexX) * 8 * (n->leftY + n->rightY - 2 * n->apexY) -
        static_cast<int64_t>(py - 8LL * n->apexY) * 8 * (n->leftX + n->rightX - 2 * n->apexX);
    const int side = side64 > 7 ? 1 : 0;
    const int c = side != (n->level & 1) ? 0 : 1;
    DamTree* tree = n->tree;
    const uint8_t* end = nullptr;
    const uint8_t* rec = child_record(n, c, false, &end);
    if (rec != nullptr && tree->depth + 1 < 25) {
        const int saved = tree->depth;
        ++tree->depth;
        DamNode* child = &tree->nodes[tree->depth];
        DamNode_InitBlockNode(child, n, c, rec, end);
        const int r = DamNode_RefineBlockNodeZValue(child, px, py, z, water, normal, face);
        tree->depth = saved;
        if (r != 0) return r;
    }
    int f[9];
    int w[3];
    uint16_t codes[3];
    auto set = [&](int i, int x, int y, int zz, int ww, uint16_t code) {
        f[3 * i] = x * 8;
        f[3 * i + 1] = y * 8;
        f[3 * i + 2] = zz;
        w[i] = ww;
        codes[i] = code;
    };
    set(0, n->splitX, n->splitY, n->splitZ, n->splitWater, n->splitNormal);
    if (side) {
        set(1, n->apexX, n->apexY, n->apexZ, n->apexWater, n->apexNormal);
        set(2, n->leftX, n->leftY, n->leftZ, n->leftWater, n->leftNormal);
    } else {
        set(1, n->rightX, n->rightY, n->rightZ, n->rightWater, n->rightNormal);
        set(2, n->apexX, n->apexY, n->apexZ, n->apexWater, n->apexNormal);
    }
    const int h = DamNode_GetFaceValue(f, w, px, py, water);
    if (normal != nullptr) DamNode_GetFaceNormal(f, codes, px, py, h, normal);
    if (face != nullptr) std::memcpy(face, f, sizeof f);
    if (z != nullptr) *z = h;
    return 1;
}
} // namespace

int DamTree_GetMeshValue(DamTree* tree, int px, int py, int* z, int* water, float* normal,
                         int* face) {
    DamTile* t = tree->tile;
    if (tree->blockCount <= 0) return 0;
    const uint8_t* data = DamTile_BlockData(t, tree->firstBlock, false);
    if (data == nullptr) return 0;
    tree->depth = 1;
    DamNode* root = &tree->nodes[1];
    DamNode_InitBlockNode(root, nullptr, 0, data, data + t->blockSize);
    if (!DamNode_Contains(root, px, py)) return 0;
    return DamNode_RefineBlockNodeZValue(root, px, py, z, water, normal, face);
}
