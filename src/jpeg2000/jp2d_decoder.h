// JPEG 2000 decoder: public interface.
//
// A handle is created over a read call-back (JP2 file or raw codestream),
// queried and configured through properties, and decoded line by line into
// the caller's write call-back. All memory comes from the allocation
// call-backs given at creation; the decoder keeps no global state, creates no
// threads and takes no locks.
#pragma once

#include "core/runtime/types.h"

#include <cstdint>

typedef S32 JP2_Error;
// Call-backs and their parameters travel in property values, so a value is
// as wide as a pointer on this host.
typedef uintptr_t JP2_Property_Value;

typedef void* (*JP2_Callback_Malloc)(S32 size, JP2_Property_Value param);
typedef S32 (*JP2_Callback_Free)(void* ptr, JP2_Property_Value param);
// Delivers up to length bytes from the absolute offset; fewer means the data ends.
typedef U32 (*JP2_Callback_Read)(U8* dest, U32 offset, U32 length, JP2_Property_Value param);
// One piece of an output line; row and column are relative to the region's top-left
// corner in the channel's own grid. A non-zero result stops decoding and is returned.
typedef S32 (*JP2_Callback_Write)(const U8* samples, S16 channel, U32 row, U32 column, U32 count,
                                  JP2_Property_Value param);
typedef S32 (*JP2_Callback_Progress)(JP2_Property_Value param);

struct JP2_Decomp;
typedef JP2_Decomp* JP2_Decomp_Handle;

// Left, right (exclusive), top, bottom (exclusive) in output pixels of component 0.
struct JP2_Rect {
    U32 x0, x1, y0, y1;
};

enum : S32 {
    JP2_PROP_WIDTH = 1,
    JP2_PROP_HEIGHT = 2,
    JP2_PROP_NUM_COMPONENTS = 3,
    JP2_PROP_PRECISION = 4,
    JP2_PROP_PRECISION_ZERO = 5,
    JP2_PROP_TILE_WIDTH = 6,
    JP2_PROP_TILE_HEIGHT = 7,
    JP2_PROP_NUM_TILES = 8,
    JP2_PROP_IS_JP2_FILE = 9,
    JP2_PROP_XSIZ = 10,
    JP2_PROP_YSIZ = 11,
    JP2_PROP_XOSIZ = 12,
    JP2_PROP_YOSIZ = 13,
    JP2_PROP_XTOSIZ = 14,
    JP2_PROP_YTOSIZ = 15,
    JP2_PROP_WIDE_ARITHMETIC = 16,
    JP2_PROP_COLOUR_SPACE = 20,
    JP2_PROP_BYTE_ORDER = 21,
    JP2_PROP_REDUCTION = 23,
    JP2_PROP_MAGNIFICATION = 24,
    JP2_PROP_USE_CACHE = 25,
    JP2_PROP_WRITE_CALLBACK = 50,
    JP2_PROP_WRITE_PARAM = 51,
    JP2_PROP_PROGRESS_CALLBACK = 52,
    JP2_PROP_PROGRESS_PARAM = 53,
    JP2_PROP_TILE_MARKERS = 60,
    JP2_PROP_TILE_PROGRESSION = 61,
    JP2_PROP_TILE_LAYERS = 62,
    JP2_PROP_GUARD_BITS = 70,
    JP2_PROP_REVERSIBLE = 71,
    JP2_PROP_LEVELS = 72,
    JP2_PROP_BLOCK_WIDTH = 73,
    JP2_PROP_BLOCK_SIZE = 74,
    JP2_PROP_BLOCK_STYLE = 75,
};

// Colour space codes of JP2_PROP_COLOUR_SPACE (plus 1 when the file has a palette).
enum : S32 {
    JP2_COLOUR_GREY = 10,
    JP2_COLOUR_SRGB = 20,
    JP2_COLOUR_SYCC = 30,
    JP2_COLOUR_ICC = 40,
    JP2_COLOUR_CMYK = 50,
    JP2_COLOUR_LAB = 60,
};

enum : JP2_Error {
    JP2_OK = 0,
    JP2_ERR_MEMORY = -1,
    JP2_ERR_DATA_END = -2,
    JP2_ERR_BITS = -3,
    JP2_ERR_HANDLE = -4,
    JP2_ERR_NULL = -5,
    JP2_ERR_COMPONENTS = -6,
    JP2_ERR_CHANNEL = -7,
    JP2_ERR_VALUE = -8,
    JP2_ERR_PROPERTY = -9,
    JP2_ERR_MCT_PRECISION = -12,
    JP2_ERR_ORIGIN = -13,
    JP2_ERR_COLOUR_SPACE = -14,
    JP2_ERR_MCT_SUBSAMPLING = -15,
    JP2_ERR_TILE = -16,
    JP2_ERR_RESOLUTION = -17,
    JP2_ERR_SYNTAX = -19,
    JP2_ERR_READ_ONLY = -22,
    JP2_ERR_RESERVED = -26,
    JP2_ERR_NO_READ_CALLBACK = -30,
    JP2_ERR_RANGE = -35,
    JP2_ERR_REDUCTION = -40,
    JP2_ERR_RESOLUTION_UNIT = -42,
    JP2_ERR_RESOLUTION_BOX = -43,
    JP2_ERR_TRUNCATED = -50,
    JP2_ERR_STOPPED = -51,
    JP2_ERR_META_INDEX = -54,
    JP2_ERR_CSPEC_INDEX = -55,
    JP2_ERR_ICC = -56,
    JP2_ERR_CMAP_WITHOUT_PALETTE = -59,
    JP2_ERR_PALETTE_WITHOUT_CMAP = -61,
    JP2_ERR_PALETTE_MAPPING = -62,
    JP2_ERR_CHANNEL_DEFINITION = -63,
    JP2_ERR_EMPTY_REGION = -67,
    JP2_ERR_NO_WRITE_CALLBACK = -70,
    JP2_ERR_GENERAL = -100,
    JP2_ERR_RES_BOX = -999,
};

// Creates a handle and reads the file boxes and the main header. Null allocation
// call-backs select malloc and free. On failure *handle is null.
JP2_Error JP2_Decompress_Start(JP2_Decomp_Handle* handle, JP2_Callback_Malloc alloc,
                               JP2_Property_Value alloc_param, JP2_Callback_Free release,
                               JP2_Property_Value free_param, JP2_Callback_Read read,
                               JP2_Property_Value read_param);
JP2_Error JP2_Decompress_SetProp(JP2_Decomp_Handle handle, S32 id, JP2_Property_Value value);
JP2_Error JP2_Decompress_GetProp(JP2_Decomp_Handle handle, S32 id, S32* result, S32 tile,
                                 S16 channel);
// Decodes the region (whole image when x0 == x1 and y0 == y1) into the write call-back.
JP2_Error JP2_Decompress_Region(JP2_Decomp_Handle handle, JP2_Rect region);
JP2_Error JP2_Decompress_Image(JP2_Decomp_Handle handle);
JP2_Error JP2_Decompress_End(JP2_Decomp_Handle handle);
JP2_Error JP2_Decompress_GetPrecinct(JP2_Decomp_Handle handle, U8* ppx, U8* ppy, S32 tile,
                                     S16 component, S32 resolution);
JP2_Error JP2_Decompress_No_Colour_Transform(JP2_Decomp_Handle handle);

// The palette of a JP2 file, its columns in colour order (colour 1 first,
// then opacity, then columns no channel definition names). The decoder
// delivers the indices; the caller looks them up.
struct JP2_Palette {
    U32 entries;  // NE
    U32 columns;  // NPC
    U8* sign;     // per column: 1 for signed values
    U8* depth;    // per column: bit depth, 1 to 32
    U32** values; // per column: NE values
};
// Type (0 colour, 1 opacity, 2 premultiplied opacity, 0xFFFF unspecified) and
// association (1-based colour, 0 none) of a channel after palette expansion.
struct JP2_Channel_Def {
    U32 type;
    U32 association;
};
// A capture or display resolution as stored: numerator, denominator and
// decimal exponent of grid points per metre, vertical then horizontal.
struct JP2_Resolution_Record {
    U16 v_num, v_den;
    S8 v_exp;
    U16 h_num, h_den;
    S8 h_exp;
};
enum : S32 {
    JP2_CHANNEL_COLOUR = 0,
    JP2_CHANNEL_OPACITY = 1,
    JP2_CHANNEL_PREMULTIPLIED = 2,
    JP2_CHANNEL_UNSPECIFIED = 0xFFFF
};
// CIE Lab parameters of an enumerated Lab colour description.
struct JP2_Lab {
    U32 rl, ol, ra, oa, rb, ob, il;
};
// The colour descriptions in file order, three values each: colour space
// code (plus 1 with a palette), precedence, approximation. The array belongs
// to the handle.
JP2_Error JP2_Decompress_GetColorSpec(JP2_Decomp_Handle handle, S32* count, const S32** specs);
// Puts the colour description of that index in force.
JP2_Error JP2_Decompress_SetColorSpec(JP2_Decomp_Handle handle, S32 index);
// The ICC profile in force, as a copy the caller may change.
JP2_Error JP2_Decompress_GetICC(JP2_Decomp_Handle handle, U8** data, U32* length);
JP2_Error JP2_Decompress_GetLAB(JP2_Decomp_Handle handle, JP2_Lab* lab);
// result: 1 when the profile is usable or describes grey, RGB or YCbCr.
JP2_Error JP2_General_CheckICC(const U8* profile, U32 length, S32* result, S32* usable,
                               S32* channels);
// Metadata of the file: XML, IPR, UUID (and among them IPTC) boxes and the
// main header's comments. Data handed out lies in a buffer of the handle,
// valid until the next data call; 10 instead of 0 means the data ends early.
JP2_Error JP2_Decompress_GetXML_Num(JP2_Decomp_Handle handle, S32* count);
JP2_Error JP2_Decompress_GetXML_Data(JP2_Decomp_Handle handle, S32 index, U8** data, U32* length);
JP2_Error JP2_Decompress_GetIP_Num(JP2_Decomp_Handle handle, S32* count);
JP2_Error JP2_Decompress_GetIP_Data(JP2_Decomp_Handle handle, S32 index, U8** data, U32* length);
JP2_Error JP2_Decompress_GetUUID_Num(JP2_Decomp_Handle handle, S32* count);
JP2_Error JP2_Decompress_GetUUID_Data(JP2_Decomp_Handle handle, S32 index, U8** data, U32* length);
JP2_Error JP2_Decompress_GetUUID_Id(JP2_Decomp_Handle handle, S32 index, U8* id);
// UUID-info boxes: the identifiers of the "ulst" box (nu of 16 bytes each)
// and the location of the "url " box (after its version and flags); null
// and 0 for a part the box lacks.
JP2_Error JP2_Decompress_GetUUID_Info_Num(JP2_Decomp_Handle handle, S32* count);
JP2_Error JP2_Decompress_GetUUID_Info_Data(JP2_Decomp_Handle handle, S32 index, U8** ids, S16* nu,
                                           U8** location, U32* location_length);
JP2_Error JP2_Decompress_GetIPTC_Num(JP2_Decomp_Handle handle, S32* count);
JP2_Error JP2_Decompress_GetIPTC_Data(JP2_Decomp_Handle handle, S32 index, U8** data, U32* length);
JP2_Error JP2_Decompress_GetCOM_Num(JP2_Decomp_Handle handle, S32* count);
JP2_Error JP2_Decompress_GetCOM_Data(JP2_Decomp_Handle handle, S32 index, S16* registration,
                                     U8** data, U32* length);
// Null when the file has no palette.
JP2_Error JP2_Decompress_GetPalette(JP2_Decomp_Handle handle, const JP2_Palette** palette);
// The channels after palette expansion: NPC + Csiz - 1 with a palette, else Csiz.
JP2_Error JP2_Decompress_GetChannelDefs(JP2_Decomp_Handle handle, const JP2_Channel_Def** defs,
                                        S32* count);
// which: 0 capture, 1 display. unit: 0 dots per inch, 1 grid points per metre
// times 100, 2 grid points per metre. Both results are 0 when the file has no
// such resolution or a zero denominator.
JP2_Error JP2_Decompress_GetResolution(JP2_Decomp_Handle handle, S32* vertical, S32* horizontal,
                                       JP2_Resolution_Record* raw, S32 unit, S32 which);
