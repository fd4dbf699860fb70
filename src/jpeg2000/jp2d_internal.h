// Records shared by the decoder's modules: the codestream-level image, tiles
// and tile-components read from the headers, and the per-tile structures
// (resolutions, bands, precincts, code-blocks) that live while a tile decodes.
#pragma once

#include "jpeg2000/jp2_adt_cache.h"
#include "jpeg2000/jp2_adt_memory.h"
#include "jpeg2000/jp2d_decoder.h"
#include "jpeg2000/jp2d_wavelet_lifting.h"

constexpr S32 JP2_MAGIC = 67890;
constexpr U32 JP2_MAX_LEVELS = 32;
constexpr U32 JP2_MAX_COMPONENTS = 16384;
constexpr U32 JP2_MAX_BANDS = 3 * JP2_MAX_LEVELS + 1;

// Coding style of one tile-component (COD/COC).
struct JP2_Coding {
    U8 NL;
    U8 xcb, ycb;                      // code-block exponents (stored value plus 2)
    U8 style;                         // code-block style bits 0 to 5
    U8 transform;                     // 0 irreversible 9/7, 1 reversible 5/3
    U8 precincts[JP2_MAX_LEVELS + 1]; // PPx low nibble, PPy high nibble
};

// Quantisation of one tile-component (QCD/QCC).
struct JP2_Quant {
    U8 style; // 0 none, 1 scalar derived, 2 scalar expounded
    U8 guard;
    U16 expn[JP2_MAX_BANDS];
    U16 mant[JP2_MAX_BANDS];
};

struct JP2_Tile_Component {
    U8 cod_prec, qcd_prec;
    U8 roi_shift;
    JP2_Coding cod;
    JP2_Quant quant;
    U32 tcx0, tcy0, tcx1, tcy1;
};

struct JP2_POC_Entry {
    U8 Ppoc;
    U32 CSpoc, CEpoc, LYEpoc, RSpoc, REpoc;
};

// One tile-part: where its packet bodies lie in the codestream.
struct JP2_Tile_Part {
    U32 body_start, body_end;
};

struct JP2_Tile {
    U8 cod_prec;
    U8 prog;
    U16 layers;
    U8 mct;
    U8 sop, eph;
    U32 tx0, ty0, tx1, ty1;
    JP2_POC_Entry* poc;
    U32 poc_count, poc_cap, poc_insert;
    JP2_Tile_Part* parts;
    U32 part_count, part_cap;
    U8* headers; // packed packet headers (PPM/PPT) of every tile-part, in order
    U32 headers_len, headers_cap;
    bool packed;
    bool wanted;  // meets the region of the decoding pass
    bool touched; // a tile-part header of this pass was read into it
    JP2_Tile_Component* comps;
};

// One TLM segment: tile index and length of consecutive tile-parts.
struct JP2_TLM_Slot {
    bool used;
    U32 count;
    U16* tile;
    U32* length;
};

// The TLM segments of the main header by Ztlm: an index of the tile-parts.
struct JP2_TLM_Marker_Array {
    JP2_TLM_Slot slot[256];
    U32 slots; // highest Ztlm used plus 1
    bool bad;  // a segment was malformed or disagreed with the codestream: unusable
};

struct JP2_Image {
    U16 Rsiz;
    U32 Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz;
    U16 Csiz;
    S8* precision; // negated for signed samples
    U8* XRsiz;
    U8* YRsiz;
    U32 tiles_x, tiles_y, tile_count;
    JP2_Tile* tiles;
    bool have_cod, have_qcd;
    U8 max_NL;
    // PPM data of the main header, concatenated in Zppm order.
    U8* ppm;
    U32 ppm_len, ppm_cap, ppm_read;
    bool has_ppm;
    // TLM segments, once one is met.
    JP2_TLM_Marker_Array* tlm;
    // What the main header gave every tile: tile-part headers change their
    // tile's copy, and a decoding pass starts from this again.
    JP2_Tile main_tile;
    JP2_Tile_Component* main_comps;
};

// ----- per-tile decoding structures -----

struct JP2_Piece {
    U32 pos, len;
    U32 next; // index + 1 of the block's next piece, 0 at the end
    U16 seg;
    U16 passes;
    bool cut; // the data ended before the length its header announced
};

struct JP2_Block {
    U32 x0, y0, x1, y1; // band coordinates
    U32 first_piece, last_piece;
    U16 passes;
    U8 included;
    U8 numbps;
    U8 lblock;
};

struct JP2_Tag_Tree {
    U32 levels;
    U32 w[40], h[40], offset[40];
    S32* value;
    S32* low;
};

struct JP2_Precinct_Band {
    U32 cbx0, cby0, ncbx, ncby; // in the band's block grid
    JP2_Tag_Tree incl, imsb;
};

struct JP2_Band {
    U8 orient; // 0 LL, 1 HL, 2 LH, 3 HH
    U32 x0, y0, x1, y1;
    U8 xcb, ycb;
    U32 cbx_start, cby_start, ncbx, ncby;
    JP2_Block* blocks;
    JP2_Precinct_Band* precs; // one per precinct of the resolution
    S32 Mb;
    F32 step; // irreversible step size
};

struct JP2_Resolution {
    U32 x0, y0, x1, y1;
    U8 ppx, ppy;
    U32 pcx0, pcy0, pw, ph; // precinct grid
    U32 nbands;
    JP2_Band bands[3];
    U16* next_layer; // per precinct: next layer whose packet is expected
};

struct JP2_Comp_Decode {
    JP2_Resolution* res; // NL + 1
    U32 NL;
};

struct JP2_Tile_Decode {
    JP2_Comp_Decode* comps;
    JP2_Piece* pieces;
    U32 piece_count, piece_cap;
};

struct JP2_Decomp {
    S32 magic;
    JP2_Memory* memory;
    JP2_Image* image;
    JP2_Cache* cache;
    JP2_Callback_Read read;
    JP2_Property_Value read_param;
    U32 codestream_start, first_sot;
    JP2_Callback_Progress progress;
    JP2_Property_Value progress_param;
    JP2_Callback_Write write;
    JP2_Property_Value write_param;
    bool is_jp2;
    S32 colour_space;
    bool has_palette;
    // JP2 header boxes: palette, component mapping (CMP, MTYP, PCOL per
    // entry), channel definitions (Cn, Typ, Asoc per entry), resolutions.
    JP2_Palette palette;
    U32* palette_block; // the values of every column
    U32 ncmap, ncdef;
    U32* cmap;
    U32* cdef;
    bool have_res[2];
    JP2_Resolution_Record res[2];
    U32 icc_channels; // of the ICC profile in the colour description in force
    // Colour descriptions in file order; profile holds twice the profile's
    // length, the second half for the copy handed to callers.
    struct CSpec {
        S32 code, precedence, approximation;
        U8* profile;
        U32 profile_len;
        JP2_Lab lab;
        bool lab_defaults;
    };
    // Metadata: XML, IPR, UUID, UUID-info boxes and main-header COM segments.
    // An item is its content's position and length (0xFFFFFFFF: to the end
    // of the data); a COM item's content starts at its Rcom field.
    struct Meta_Item {
        U32 content, length;
        U8 id[16];
    };
    Meta_Item* meta[5];
    U32 nmeta[5], meta_cap[5];
    U32 meta_walk; // where the walk over the boxes after the codestream goes on; 0 when done
    U8* scratch;
    U32 scratch_cap;
    CSpec* cspecs;
    U32 ncspec, cspec_cap;
    S32 cspec_in_force;
    S32* cspec_out;
    // Output channels: channel j comes from component map[j]; channel_of is
    // the inverse. defs describes the channels after palette expansion.
    U32* channel_map;
    U32* channel_of;
    JP2_Channel_Def* defs;
    U32 ndefs;
    U32 header_components; // component count known before SIZ (ihdr or byte 40)
    U32 reduction;         // factor: 1 or a power of two
    U32 magnification;     // factor: 1 or a power of two up to 32
    S32 byte_order;
    S32 wide;
    bool mct;      // the main header gives some tile the component transformation
    bool mct_off;  // the caller switched the component transformation off
    bool told_sot; // the log has a bad SOT
    U32* out_w;
    U32* out_h;
};

// jp2d_codestream
JP2_Error JP2_Codestream_Read_Main_Header(JP2_Decomp* d, U32 start);
// Reads the tile-part headers of the wanted tiles for one decoding pass,
// through the TLM index when there is a sound one, else one after another.
JP2_Error JP2_Codestream_Read_Tile_Parts(JP2_Decomp* d);
JP2_Image* JP2_Image_New(JP2_Memory* memory);
void JP2_Image_Delete(JP2_Memory* memory, JP2_Image** image);
void JP2_Tile_Array_Delete(JP2_Memory* memory, JP2_Image* image);
void JP2_Component_Array_Delete(JP2_Memory* memory, JP2_Tile* tile);
JP2_TLM_Marker_Array* JP2_TLM_Marker_Array_New(JP2_Memory* memory);
void JP2_TLM_Marker_Array_Delete(JP2_Memory* memory, JP2_TLM_Marker_Array** tlm);
// Slots in use: the highest Ztlm plus 1.
U32 JP2_TLM_Marker_Array_Get_Num_Markers(const JP2_TLM_Marker_Array* tlm);

// Csiz of a raw codestream (SOC, SIZ, Lsiz, Rsiz and eight sizes stand before it).
JP2_Error JP2_Codestream_Get_Number_Components(JP2_Decomp* d);

// jp2d_file_format
// Whether the data is a JP2 file: its signature box and a file-type box of
// the JP2 brand; *ftyp_end is then where that box ends. It stays 0 when the
// data does not begin with the signature box.
bool JP2_File_Check_Format(JP2_Decomp* d, U32* ftyp_end);
// Walks the boxes of a JP2 file from the end of its file-type box to the
// codestream box, reading the header box on the way.
JP2_Error JP2_File_Read_To_Codestream_Box(JP2_Decomp* d, U32* start, U32 ftyp_end);
enum { JP2_META_XML, JP2_META_IPR, JP2_META_UUID, JP2_META_UINF, JP2_META_COM };
JP2_Error JP2_File_Meta_Data_Add(JP2_Decomp* d, U32 kind, U32 content, U32 length, const U8* id);
// Lists the metadata boxes after the codestream box, once.
JP2_Error JP2_File_Read_Additional_Boxes(JP2_Decomp* d);
// Puts colour description i in force (a profile is checked first).
JP2_Error JP2_File_CSpec_Set(JP2_Decomp* d, U32 i);
void JP2_File_CSpec_Init(JP2_Decomp* d);
JP2_Error JP2_File_CSpec_Add(JP2_Decomp* d, const JP2_Decomp::CSpec& cs);
void JP2_File_CSpec_Free(JP2_Decomp* d);
void JP2_File_Meta_Data_Free(JP2_Decomp* d);
// jp2_icc
U32 JP2_ICC_Space_Channels(U32 space);
JP2_Error JP2_ICC_Check(const U8* profile, U32 length, bool* usable, U32* channels);
// After the main header: the output channel map and channel descriptions.
JP2_Error JP2_File_Build_Component_Map(JP2_Decomp* d);
void JP2_File_Free_Boxes(JP2_Decomp* d);

// jp2d_progression
JP2_Error JP2_Tile_Allocate_Resolution_to_Block_Arrays(JP2_Decomp* d, U32 tile,
                                                       JP2_Tile_Decode* td);
void JP2_Tile_Free_Resolution_to_Block_Arrays(JP2_Memory* memory, const JP2_Image* image,
                                              JP2_Tile_Decode* td);
void JP2_Component_Free_Resolution_to_Block_Arrays(JP2_Memory* memory, JP2_Comp_Decode& cd);
JP2_Error JP2_Tile_Read_Packets(JP2_Decomp* d, U32 tile, JP2_Tile_Decode* td);

// jp2d_quant
void JP2_Dequant_Calculate_Step_Sizes(const JP2_Image* image, const JP2_Tile_Component* tc,
                                      U32 comp, JP2_Comp_Decode* cd);
// Where dequantised coefficients go: samples of the path (row stride in
// samples).
struct JP2_Dequant_Out {
    jp2_lift::Path path;
    void* out;
    U32 stride;
};
// Turns a decoded code-block into coefficients of the target's path. The
// block comes in stripes of four rows, each stripe column by column with its
// four rows side by side (4w words a stripe), every word a magnitude with its
// midpoint bit and the sign in bit 31. A maxshift region of interest of
// `roi_shift` bit-planes brings the region's coefficients back down;
// background coefficients stay.
constexpr U32 JP2_COEF_SIGN = 0x80000000u;
void JP2_Dequant_Block(const JP2_Band* band, U32 w, U32 h, const U32* values, U32 roi_shift,
                       const JP2_Dequant_Out& out);

// jp2_adt_ebcot_decoder: decodes one code-block into the target (w x h samples).
struct JP2_EBCOT_Scratch {
    U8* data;
    U32 data_cap;
    U64* flags;
    U32 flags_cap;
    U32* coef;
    U32 coef_cap;
};
JP2_Error JP2_EBCOT_Decode_Block(JP2_Decomp* d, const JP2_Tile_Decode* td,
                                 const JP2_Tile_Component* tc, const JP2_Band* band,
                                 const JP2_Block* block, JP2_EBCOT_Scratch* scratch,
                                 const JP2_Dequant_Out& out);
void JP2_EBCOT_Scratch_Free(JP2_Memory* memory, JP2_EBCOT_Scratch* scratch);

// jp2d_write: decodes every wanted tile of the region into the write call-back.
JP2_Error JP2_Write_Decode_Region(JP2_Decomp* d, const JP2_Rect& region);

inline U32 jp2_ceil_div(U32 a, U32 b) {
    return static_cast<U32>((U64(a) + b - 1) / b);
}
inline U32 jp2_ceil_div_pow2(U32 a, U32 s) {
    return s >= 32 ? (a ? 1 : 0) : static_cast<U32>((U64(a) + (U64(1) << s) - 1) >> s);
}
inline U32 jp2_floor_div_pow2(U32 a, U32 s) {
    return s >= 32 ? 0 : a >> s;
}
