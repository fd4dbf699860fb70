// Decoder handle: creation over the caller's call-backs, properties,
// decoding entry points and release.
#include "jpeg2000/jp2d_internal.h"

#include "core/runtime/byte_cursor.h"

#include <cstring>

namespace {

// The test every entry point that takes a handle makes first.
JP2_Error JP2_Decomp_Check_Handle_and_Timeout(const JP2_Decomp* d) {
    return d && d->magic == JP2_MAGIC ? JP2_OK : JP2_ERR_HANDLE;
}

// Which component and tile GetProp reads a property from: component 0 and
// tile 0 for the image-wide ones, the channel's component and tile 0 for the
// per-channel ones, else the channel and tile given.
enum class Scope : U8 { Image, Channel, ChannelTile };
// What an id answers when it is not one that is read or stored.
enum class Answer : U8 { Value, ReadOnly, Reserved, Unknown };

struct Property_Rule {
    S32 id;
    Scope scope;
    Answer get; // Value: read; Reserved or Unknown otherwise
    Answer set; // Value: stored; ReadOnly, Reserved or Unknown otherwise
};

// Ids 40 to 43 and 63 to 65 are kept without a meaning, as is setting 76.
constexpr S32 kReserved40 = 40, kReserved41 = 41, kReserved42 = 42, kReserved43 = 43;
constexpr S32 kReserved63 = 63, kReserved64 = 64, kReserved65 = 65, kReadOnly76 = 76;

constexpr Property_Rule kProperties[] = {
    {JP2_PROP_WIDTH, Scope::Channel, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_HEIGHT, Scope::Channel, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_NUM_COMPONENTS, Scope::Image, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_PRECISION, Scope::Channel, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_PRECISION_ZERO, Scope::Channel, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_TILE_WIDTH, Scope::Image, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_TILE_HEIGHT, Scope::Image, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_NUM_TILES, Scope::Image, Answer::Value, Answer::Unknown},
    {JP2_PROP_IS_JP2_FILE, Scope::Image, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_XSIZ, Scope::Image, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_YSIZ, Scope::Image, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_XOSIZ, Scope::Image, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_YOSIZ, Scope::Image, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_XTOSIZ, Scope::Image, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_YTOSIZ, Scope::Image, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_WIDE_ARITHMETIC, Scope::Image, Answer::Value, Answer::Value},
    {JP2_PROP_COLOUR_SPACE, Scope::Image, Answer::Value, Answer::Value},
    {JP2_PROP_BYTE_ORDER, Scope::Image, Answer::Value, Answer::Value},
    {JP2_PROP_REDUCTION, Scope::ChannelTile, Answer::Unknown, Answer::Value},
    {JP2_PROP_MAGNIFICATION, Scope::ChannelTile, Answer::Unknown, Answer::Value},
    {JP2_PROP_USE_CACHE, Scope::ChannelTile, Answer::Unknown, Answer::Value},
    {kReserved40, Scope::ChannelTile, Answer::Reserved, Answer::Reserved},
    {kReserved41, Scope::ChannelTile, Answer::Reserved, Answer::Reserved},
    {kReserved42, Scope::ChannelTile, Answer::Reserved, Answer::Reserved},
    {kReserved43, Scope::ChannelTile, Answer::Reserved, Answer::Reserved},
    {JP2_PROP_WRITE_CALLBACK, Scope::Image, Answer::Value, Answer::Value},
    {JP2_PROP_WRITE_PARAM, Scope::Image, Answer::Value, Answer::Value},
    {JP2_PROP_PROGRESS_CALLBACK, Scope::ChannelTile, Answer::Value, Answer::Value},
    {JP2_PROP_PROGRESS_PARAM, Scope::ChannelTile, Answer::Value, Answer::Value},
    {JP2_PROP_TILE_MARKERS, Scope::ChannelTile, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_TILE_PROGRESSION, Scope::ChannelTile, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_TILE_LAYERS, Scope::ChannelTile, Answer::Value, Answer::ReadOnly},
    {kReserved63, Scope::Image, Answer::Reserved, Answer::Unknown},
    {kReserved64, Scope::ChannelTile, Answer::Reserved, Answer::Unknown},
    {kReserved65, Scope::ChannelTile, Answer::Reserved, Answer::Reserved},
    {JP2_PROP_GUARD_BITS, Scope::ChannelTile, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_REVERSIBLE, Scope::ChannelTile, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_LEVELS, Scope::ChannelTile, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_BLOCK_WIDTH, Scope::ChannelTile, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_BLOCK_SIZE, Scope::ChannelTile, Answer::Value, Answer::ReadOnly},
    {JP2_PROP_BLOCK_STYLE, Scope::ChannelTile, Answer::Value, Answer::ReadOnly},
    {kReadOnly76, Scope::ChannelTile, Answer::Unknown, Answer::ReadOnly},
};

Property_Rule rule_of(S32 id) {
    for (const Property_Rule& r : kProperties)
        if (r.id == id) return r;
    return {id, Scope::ChannelTile, Answer::Unknown, Answer::Unknown};
}

JP2_Error refusal(Answer a) {
    switch (a) {
    case Answer::ReadOnly:
        return JP2_ERR_READ_ONLY;
    case Answer::Reserved:
        return JP2_ERR_RESERVED;
    default:
        return JP2_ERR_PROPERTY;
    }
}

void compute_output_sizes(JP2_Decomp* d, U32 r, U32 m) {
    const JP2_Image* im = d->image;
    for (U32 c = 0; c < im->Csiz; ++c) {
        U64 sx = U64(im->XRsiz[c]) * r, sy = U64(im->YRsiz[c]) * r;
        U64 w = m * ((im->Xsiz + sx - 1) / sx - (im->XOsiz + sx - 1) / sx);
        U64 h = m * ((im->Ysiz + sy - 1) / sy - (im->YOsiz + sy - 1) / sy);
        // Sizes beyond 32 bits cannot be addressed by the write call-back.
        d->out_w[c] = static_cast<U32>(w > 0xFFFFFFFFull ? 0xFFFFFFFFull : w);
        d->out_h[c] = static_cast<U32>(h > 0xFFFFFFFFull ? 0xFFFFFFFFull : h);
    }
}

void release(JP2_Decomp* d) {
    JP2_Memory* m = d->memory;
    JP2_Image_Delete(m, &d->image);
    JP2_File_Free_Boxes(d);
    JP2_Cache_Delete(&d->cache);
    jp2_free(m, d->out_w);
    jp2_free(m, d->out_h);
    d->magic = 0;
    jp2_free(m, d);
    JP2_Memory_Delete(&m);
}

// Where the codestream starts: after the boxes of a JP2 file up to its
// codestream box, or at 0 for a raw codestream. Either way the component
// count is known afterwards.
JP2_Error JP2_Decomp_Read_To_Codestream_Box(JP2_Decomp* d) {
    U32 ftyp_end = 0;
    d->is_jp2 = JP2_File_Check_Format(d, &ftyp_end);
    if (!d->is_jp2) {
        d->codestream_start = 0;
        // A signature box without a JP2 file-type box: no codestream starts
        // there either.
        if (ftyp_end) return JP2_ERR_SYNTAX;
        return JP2_Codestream_Get_Number_Components(d);
    }
    return JP2_File_Read_To_Codestream_Box(d, &d->codestream_start, ftyp_end);
}

// The handle over the read call-back, with its byte cache. *out stays null
// when the handle itself could not be made; a handle made is valid, and
// released on any failure.
JP2_Error JP2_Decomp_New(JP2_Decomp** out, JP2_Memory* m, JP2_Callback_Read read,
                         JP2_Property_Value read_param) {
    JP2_Decomp* d = jp2_alloc_array<JP2_Decomp>(m, 1);
    if (!d) return JP2_ERR_MEMORY;
    d->memory = m;
    d->read = read;
    d->read_param = read_param;
    d->magic = JP2_MAGIC;
    JP2_File_CSpec_Init(d);
    *out = d;
    return JP2_Cache_New(&d->cache, m, read, read_param, 1);
}

// The component transform of the main header joins components 0 to 2 sample
// by sample: it needs three of them, of one depth and one sub-sampling.
JP2_Error check_component_transform(const JP2_Decomp* d) {
    const JP2_Image* im = d->image;
    if (!d->mct) return JP2_OK;
    if (im->Csiz < 3) return JP2_ERR_COMPONENTS;
    for (U32 c = 1; c < 3; ++c)
        if (im->precision[c] != im->precision[0]) return JP2_ERR_MCT_PRECISION;
    for (U32 c = 1; c < 3; ++c)
        if (im->XRsiz[c] != im->XRsiz[0] || im->YRsiz[c] != im->YRsiz[0])
            return JP2_ERR_MCT_SUBSAMPLING;
    return JP2_OK;
}

JP2_Error start(JP2_Decomp* d) {
    JP2_Error e = JP2_Decomp_Read_To_Codestream_Box(d);
    if (e) return e;
    d->image = JP2_Image_New(d->memory);
    if (!d->image) return JP2_ERR_MEMORY;
    e = JP2_Codestream_Read_Main_Header(d, d->codestream_start);
    if (e) return e;
    // A JP2 file without a colour description keeps code 0.
    if (!d->is_jp2) d->colour_space = d->mct ? JP2_COLOUR_SRGB : JP2_COLOUR_GREY;
    e = JP2_File_Build_Component_Map(d);
    if (!e) e = check_component_transform(d);
    if (e) return e;
    U32 n = d->image->Csiz;
    d->out_w = jp2_alloc_array<U32>(d->memory, n);
    d->out_h = jp2_alloc_array<U32>(d->memory, n);
    if (!d->out_w || !d->out_h) return JP2_ERR_MEMORY;
    d->reduction = 1;
    d->magnification = 1;
    compute_output_sizes(d, 1, 1);
    return JP2_OK;
}

} // namespace

JP2_Error JP2_Decompress_Start(JP2_Decomp_Handle* handle, JP2_Callback_Malloc alloc,
                               JP2_Property_Value alloc_param, JP2_Callback_Free release_cb,
                               JP2_Property_Value free_param, JP2_Callback_Read read,
                               JP2_Property_Value read_param) {
    if (!handle) return JP2_ERR_NULL;
    *handle = nullptr;
    if (!read) return JP2_ERR_NO_READ_CALLBACK;
    if (!alloc) {
        alloc = JP2_Memory_Default_Malloc;
        alloc_param = 0;
    }
    if (!release_cb) {
        release_cb = JP2_Memory_Default_Free;
        free_param = 0;
    }
    JP2_Memory* m = nullptr;
    JP2_Error e = JP2_Memory_New(&m, alloc, alloc_param, release_cb, free_param);
    if (e) return e;
    JP2_Decomp* d = nullptr;
    e = JP2_Decomp_New(&d, m, read, read_param);
    if (!d) {
        JP2_Memory_Delete(&m);
        return e;
    }
    if (!e) e = start(d);
    // A block the cache could not hold looked like the end of the data.
    if (JP2_Cache_Take_Error(d->cache)) e = JP2_ERR_MEMORY;
    if (e) {
        release(d);
        return e;
    }
    *handle = d;
    return JP2_OK;
}

JP2_Error JP2_Decompress_End(JP2_Decomp_Handle d) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    release(d);
    return JP2_OK;
}

JP2_Error JP2_Decompress_GetProp(JP2_Decomp_Handle d, S32 id, S32* result, S32 tile, S16 channel) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!result) return JP2_ERR_NULL;
    *result = 0;
    const JP2_Image* im = d->image;
    const Property_Rule rule = rule_of(id);
    if (rule.scope != Scope::ChannelTile) tile = 0;
    if (rule.scope == Scope::Image) channel = 0;
    if (channel < 0 || channel >= S32(im->Csiz)) return JP2_ERR_CHANNEL;
    if (tile < 0 || U32(tile) >= im->tile_count) return JP2_ERR_TILE;
    if (!im->tiles) return JP2_ERR_HANDLE;
    if (rule.get != Answer::Value) return refusal(rule.get);
    const JP2_Tile& t = im->tiles[tile];
    const JP2_Tile_Component& tc = t.comps[channel];
    switch (id) {
    case JP2_PROP_WIDTH:
        *result = S32(d->out_w[channel]);
        break;
    case JP2_PROP_HEIGHT:
        *result = S32(d->out_h[channel]);
        break;
    case JP2_PROP_NUM_COMPONENTS:
        *result = im->Csiz;
        break;
    case JP2_PROP_PRECISION:
        *result = U8(im->precision[channel]);
        break;
    case JP2_PROP_PRECISION_ZERO:
        *result = im->precision[channel] == 0;
        break;
    case JP2_PROP_TILE_WIDTH:
        *result = S32(im->XTsiz);
        break;
    case JP2_PROP_TILE_HEIGHT:
        *result = S32(im->YTsiz);
        break;
    case JP2_PROP_NUM_TILES:
        *result = S32(im->tile_count);
        break;
    case JP2_PROP_IS_JP2_FILE:
        *result = d->is_jp2;
        break;
    case JP2_PROP_XSIZ:
        *result = S32(im->Xsiz);
        break;
    case JP2_PROP_YSIZ:
        *result = S32(im->Ysiz);
        break;
    case JP2_PROP_XOSIZ:
        *result = S32(im->XOsiz);
        break;
    case JP2_PROP_YOSIZ:
        *result = S32(im->YOsiz);
        break;
    case JP2_PROP_XTOSIZ:
        *result = S32(im->XTOsiz);
        break;
    case JP2_PROP_YTOSIZ:
        *result = S32(im->YTOsiz);
        break;
    case JP2_PROP_WIDE_ARITHMETIC:
        *result = d->wide;
        break;
    case JP2_PROP_COLOUR_SPACE:
        *result = d->colour_space + (d->has_palette && d->colour_space % 10 == 0 ? 1 : 0);
        break;
    case JP2_PROP_BYTE_ORDER:
        *result = d->byte_order;
        break;
    case JP2_PROP_WRITE_CALLBACK:
        *result = d->write != nullptr;
        break;
    case JP2_PROP_WRITE_PARAM:
        *result = S32(d->write_param);
        break;
    case JP2_PROP_PROGRESS_CALLBACK:
        *result = d->progress != nullptr;
        break;
    case JP2_PROP_PROGRESS_PARAM:
        *result = S32(d->progress_param);
        break;
    case JP2_PROP_TILE_MARKERS:
        *result = t.sop | (t.eph << 1);
        break;
    case JP2_PROP_TILE_PROGRESSION:
        *result = t.prog;
        break;
    case JP2_PROP_TILE_LAYERS:
        *result = t.layers;
        break;
    case JP2_PROP_GUARD_BITS:
        *result = tc.quant.guard;
        break;
    case JP2_PROP_REVERSIBLE:
        *result = tc.cod.transform;
        break;
    case JP2_PROP_LEVELS:
        *result = tc.cod.NL;
        break;
    case JP2_PROP_BLOCK_WIDTH:
    case JP2_PROP_BLOCK_SIZE:
        *result = 1 << tc.cod.xcb;
        break;
    case JP2_PROP_BLOCK_STYLE:
        *result = tc.cod.style & 0x3F;
        break;
    default:
        return JP2_ERR_PROPERTY;
    }
    return JP2_OK;
}

JP2_Error JP2_Decompress_SetProp(JP2_Decomp_Handle d, S32 id, JP2_Property_Value value) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    const JP2_Image* im = d->image;
    switch (id) {
    case JP2_PROP_COLOUR_SPACE:
        if (value % 10 || value < 10 || value > 60) return JP2_ERR_VALUE;
        return S32(value) == d->colour_space ? JP2_OK : JP2_ERR_COLOUR_SPACE;
    case JP2_PROP_BYTE_ORDER:
        if (value > 1) return JP2_ERR_VALUE;
        d->byte_order = S32(value);
        return JP2_OK;
    case JP2_PROP_WIDE_ARITHMETIC:
        d->wide = value ? 1 : 0;
        return JP2_OK;
    case JP2_PROP_REDUCTION: {
        if (value == 0 || value > 0x80000000u || (value & (value - 1))) return JP2_ERR_VALUE;
        U32 r = static_cast<U32>(value);
        // Every component must keep at least one pixel.
        for (U32 c = 0; c < im->Csiz; ++c) {
            U64 sx = U64(im->XRsiz[c]) * r, sy = U64(im->YRsiz[c]) * r;
            if ((im->Xsiz + sx - 1) / sx == (im->XOsiz + sx - 1) / sx ||
                (im->Ysiz + sy - 1) / sy == (im->YOsiz + sy - 1) / sy)
                return JP2_ERR_REDUCTION;
        }
        d->reduction = r;
        d->magnification = 1;
        compute_output_sizes(d, r, 1);
        return JP2_OK;
    }
    case JP2_PROP_MAGNIFICATION:
        if (value > 32) return JP2_ERR_REDUCTION;
        if (value == 0 || (value & (value - 1))) return JP2_ERR_VALUE;
        d->reduction = 1;
        d->magnification = static_cast<U32>(value);
        compute_output_sizes(d, 1, d->magnification);
        return JP2_OK;
    case JP2_PROP_USE_CACHE: {
        S32 style = value ? 1 : 0;
        if (JP2_Cache_Get_Style(d->cache) == style) return JP2_OK;
        JP2_Cache_Delete(&d->cache);
        return JP2_Cache_New(&d->cache, d->memory, d->read, d->read_param, style);
    }
    case JP2_PROP_WRITE_CALLBACK:
        d->write = reinterpret_cast<JP2_Callback_Write>(value);
        return JP2_OK;
    case JP2_PROP_WRITE_PARAM:
        d->write_param = value;
        return JP2_OK;
    case JP2_PROP_PROGRESS_CALLBACK:
        d->progress = reinterpret_cast<JP2_Callback_Progress>(value);
        return JP2_OK;
    case JP2_PROP_PROGRESS_PARAM:
        d->progress_param = value;
        return JP2_OK;
    default: {
        const Property_Rule rule = rule_of(id);
        return rule.set == Answer::Value ? JP2_ERR_PROPERTY : refusal(rule.set);
    }
    }
}

JP2_Error JP2_Decompress_Region(JP2_Decomp_Handle d, JP2_Rect region) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!d->cache) return JP2_ERR_MEMORY;
    JP2_Cache_Take_Error(d->cache);
    const JP2_Error e = JP2_Write_Decode_Region(d, region);
    // A block the cache could not hold looked like the end of the data.
    return JP2_Cache_Take_Error(d->cache) ? JP2_ERR_MEMORY : e;
}

JP2_Error JP2_Decompress_Image(JP2_Decomp_Handle d) {
    return JP2_Decompress_Region(d, {0, 0, 0, 0});
}

JP2_Error JP2_Decompress_GetPrecinct(JP2_Decomp_Handle d, U8* ppx, U8* ppy, S32 tile, S16 component,
                                     S32 resolution) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!ppx || !ppy) return JP2_ERR_NULL;
    const JP2_Image* im = d->image;
    if (component < 0 || component >= S32(im->Csiz)) return JP2_ERR_CHANNEL;
    if (tile < 0 || U32(tile) >= im->tile_count) return JP2_ERR_TILE;
    if (!im->tiles) return JP2_ERR_HANDLE;
    const JP2_Tile_Component& tc = im->tiles[tile].comps[component];
    if (resolution < 0 || resolution > tc.cod.NL) return JP2_ERR_RESOLUTION;
    *ppx = tc.cod.precincts[resolution] & 0x0F;
    *ppy = tc.cod.precincts[resolution] >> 4;
    return JP2_OK;
}

JP2_Error JP2_Decompress_No_Colour_Transform(JP2_Decomp_Handle d) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    d->mct_off = true;
    return JP2_OK;
}

JP2_Error JP2_Decompress_GetPalette(JP2_Decomp_Handle d, const JP2_Palette** palette) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!palette) return JP2_ERR_NULL;
    *palette = d->has_palette ? &d->palette : nullptr;
    return JP2_OK;
}

JP2_Error JP2_Decompress_GetChannelDefs(JP2_Decomp_Handle d, const JP2_Channel_Def** defs,
                                        S32* count) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!defs || !count) return JP2_ERR_NULL;
    *defs = d->defs;
    *count = S32(d->ndefs);
    return JP2_OK;
}

namespace {

// N * 10^E / D * scale, rounded: a negative exponent multiplies the divisor.
S32 resolution_value(U32 num, U32 den, S32 exp, U64 scale, S32 extra_exp) {
    exp += extra_exp;
    long double top = (long double)num * scale, bottom = den;
    for (; exp > 0; --exp)
        top *= 10;
    for (; exp < 0; ++exp)
        bottom *= 10;
    long double v = (top + bottom / 2) / bottom;
    return v >= 2147483647.0L ? 2147483647 : S32(v);
}

} // namespace

JP2_Error JP2_Decompress_GetResolution(JP2_Decomp_Handle d, S32* vertical, S32* horizontal,
                                       JP2_Resolution_Record* raw, S32 unit, S32 which) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!vertical || !horizontal) return JP2_ERR_NULL;
    if (which != 0 && which != 1) return JP2_ERR_RESOLUTION_BOX;
    if (unit < 0 || unit > 2) return JP2_ERR_RESOLUTION_UNIT;
    const JP2_Resolution_Record r = d->have_res[which] ? d->res[which] : JP2_Resolution_Record{};
    if (raw) *raw = r;
    *vertical = *horizontal = 0;
    if (r.v_den == 0 || r.h_den == 0) return JP2_OK;
    // Dots per inch: 0.0254 metres to the inch.
    const U64 scale = unit == 0 ? 254 : unit == 1 ? 100 : 1;
    const S32 extra = unit == 0 ? -4 : 0;
    *vertical = resolution_value(r.v_num, r.v_den, r.v_exp, scale, extra);
    *horizontal = resolution_value(r.h_num, r.h_den, r.h_exp, scale, extra);
    return JP2_OK;
}

JP2_Error JP2_Decompress_GetColorSpec(JP2_Decomp_Handle d, S32* count, const S32** specs) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!count || !specs) return JP2_ERR_NULL;
    *count = S32(d->ncspec);
    *specs = nullptr;
    if (!d->ncspec) return JP2_OK;
    jp2_free(d->memory, d->cspec_out);
    d->cspec_out = jp2_alloc_array<S32>(d->memory, 3 * U64(d->ncspec));
    if (!d->cspec_out) return JP2_ERR_MEMORY;
    for (U32 i = 0; i < d->ncspec; ++i) {
        const JP2_Decomp::CSpec& cs = d->cspecs[i];
        d->cspec_out[3 * i] = cs.code + (d->has_palette ? 1 : 0);
        d->cspec_out[3 * i + 1] = cs.precedence;
        d->cspec_out[3 * i + 2] = cs.approximation;
    }
    *specs = d->cspec_out;
    return JP2_OK;
}

JP2_Error JP2_Decompress_SetColorSpec(JP2_Decomp_Handle d, S32 index) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (index < 0) return JP2_ERR_CSPEC_INDEX;
    return JP2_File_CSpec_Set(d, U32(index));
}

JP2_Error JP2_Decompress_GetICC(JP2_Decomp_Handle d, U8** data, U32* length) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!data || !length) return JP2_ERR_NULL;
    if (d->colour_space != JP2_COLOUR_ICC || d->cspec_in_force < 0) return JP2_ERR_COLOUR_SPACE;
    const JP2_Decomp::CSpec& cs = d->cspecs[d->cspec_in_force];
    // The caller gets a copy: changing it leaves the decoder's profile alone.
    std::memcpy(cs.profile + cs.profile_len, cs.profile, cs.profile_len);
    *data = cs.profile + cs.profile_len;
    *length = cs.profile_len;
    return JP2_OK;
}

JP2_Error JP2_Decompress_GetLAB(JP2_Decomp_Handle d, JP2_Lab* lab) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!lab) return JP2_ERR_NULL;
    if (d->colour_space != JP2_COLOUR_LAB || d->cspec_in_force < 0) return JP2_ERR_COLOUR_SPACE;
    const JP2_Decomp::CSpec& cs = d->cspecs[d->cspec_in_force];
    if (!cs.lab_defaults) {
        *lab = cs.lab;
        return JP2_OK;
    }
    // Offsets of a and b at half their components' ranges; illuminant D50.
    auto half = [&](U32 c) {
        if (!d->image || c >= d->image->Csiz) return U32(0);
        S32 bits = d->image->precision[c] < 0 ? -d->image->precision[c] : d->image->precision[c];
        return bits >= 1 && bits <= 32 ? U32(U64(1) << (bits - 1)) : U32(0);
    };
    *lab = {100, 0, 170, half(1), 200, half(2), 0x00443530};
    return JP2_OK;
}

JP2_Error JP2_General_CheckICC(const U8* profile, U32 length, S32* result, S32* usable,
                               S32* channels) {
    if (!result || !usable || !channels) return JP2_ERR_NULL;
    bool ok = false;
    U32 n = 0;
    *result = 0;
    *usable = 0;
    *channels = 0;
    JP2_Error e = JP2_ICC_Check(profile, length, &ok, &n);
    if (e) return e;
    *usable = ok ? 1 : 0;
    *channels = S32(n);
    ByteReader header(profile, length);
    header.skip(16);
    const U32 space = header.u32be(); // data colour space
    *result = ok || space == 0x47524159 /* GRAY */ || space == 0x52474220 /* RGB */ ||
                      space == 0x59436272 /* YCbr */
                  ? 1
                  : 0;
    return JP2_OK;
}

namespace {

const U8 kIptc[16] = {0x33, 0xC7, 0xA4, 0xD2, 0xB8, 0x1D, 0x47, 0x23,
                      0xA0, 0xBA, 0xF1, 0xA3, 0xE0, 0x97, 0xAD, 0x38};

JP2_Error meta_count(JP2_Decomp* d, U32 kind, S32* count) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!count) return JP2_ERR_NULL;
    JP2_Error e = kind == JP2_META_COM ? JP2_OK : JP2_File_Read_Additional_Boxes(d);
    *count = S32(d->nmeta[kind]);
    return e;
}

// Index of the item, or -1 (for kind UUID and iptc set, among the IPTC boxes).
S32 meta_index(JP2_Decomp* d, U32 kind, S32 index, bool iptc) {
    if (index < 0) return -1;
    if (!iptc) return U32(index) < d->nmeta[kind] ? index : -1;
    for (U32 i = 0; i < d->nmeta[JP2_META_UUID]; ++i)
        if (!std::memcmp(d->meta[JP2_META_UUID][i].id, kIptc, 16) && index-- == 0) return S32(i);
    return -1;
}

// Reads an item's content into the scratch buffer; an item running to the
// end of the data is read until the data ends.
JP2_Error meta_data(JP2_Decomp* d, U32 kind, S32 index, bool iptc, U8** data, U32* length) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!data || !length) return JP2_ERR_NULL;
    if (kind != JP2_META_COM) {
        JP2_Error e = JP2_File_Read_Additional_Boxes(d);
        if (e) return e;
    }
    S32 i = meta_index(d, kind, index, iptc);
    if (i < 0) return JP2_ERR_META_INDEX;
    const JP2_Decomp::Meta_Item& it = d->meta[kind][i];
    const bool to_end = it.length == 0xFFFFFFFFu;
    U32 want = to_end ? 512 : it.length, have = 0;
    for (;;) {
        if (!jp2_grow(d->memory, d->scratch, d->scratch_cap, U64(have) + want + 1))
            return JP2_ERR_MEMORY;
        U32 got = 0;
        JP2_Cache_Read(d->cache, it.content + have, want, &got, d->scratch + have);
        have += got;
        if (got < want || !to_end) break;
    }
    *data = d->scratch;
    *length = have;
    return !to_end && have < it.length ? 10 : JP2_OK;
}

} // namespace

JP2_Error JP2_Decompress_GetXML_Num(JP2_Decomp_Handle d, S32* count) {
    return meta_count(d, JP2_META_XML, count);
}
JP2_Error JP2_Decompress_GetXML_Data(JP2_Decomp_Handle d, S32 index, U8** data, U32* length) {
    return meta_data(d, JP2_META_XML, index, false, data, length);
}
JP2_Error JP2_Decompress_GetIP_Num(JP2_Decomp_Handle d, S32* count) {
    return meta_count(d, JP2_META_IPR, count);
}
JP2_Error JP2_Decompress_GetIP_Data(JP2_Decomp_Handle d, S32 index, U8** data, U32* length) {
    return meta_data(d, JP2_META_IPR, index, false, data, length);
}
JP2_Error JP2_Decompress_GetUUID_Num(JP2_Decomp_Handle d, S32* count) {
    return meta_count(d, JP2_META_UUID, count);
}
JP2_Error JP2_Decompress_GetUUID_Data(JP2_Decomp_Handle d, S32 index, U8** data, U32* length) {
    return meta_data(d, JP2_META_UUID, index, false, data, length);
}
JP2_Error JP2_Decompress_GetUUID_Id(JP2_Decomp_Handle d, S32 index, U8* id) {
    S32 n = 0;
    JP2_Error e = meta_count(d, JP2_META_UUID, &n);
    if (e) return e;
    if (index < 0 || index >= n) return JP2_ERR_META_INDEX;
    if (!id) return JP2_ERR_NULL;
    std::memcpy(id, d->meta[JP2_META_UUID][index].id, 16);
    return JP2_OK;
}
JP2_Error JP2_Decompress_GetUUID_Info_Num(JP2_Decomp_Handle d, S32* count) {
    return meta_count(d, JP2_META_UINF, count);
}

JP2_Error JP2_Decompress_GetUUID_Info_Data(JP2_Decomp_Handle d, S32 index, U8** ids, S16* nu,
                                           U8** location, U32* location_length) {
    if (JP2_Error bad = JP2_Decomp_Check_Handle_and_Timeout(d)) return bad;
    if (!ids || !nu || !location || !location_length) return JP2_ERR_NULL;
    U8* data = nullptr;
    U32 len = 0;
    const JP2_Error e = meta_data(d, JP2_META_UINF, index, false, &data, &len);
    if (e < 0) return e;
    // The sub-boxes: where the list's identifiers and the location lie.
    U32 ids_at = 0, count = 0, loc_at = 0, loc_len = 0;
    for (U32 p = 0; U64(p) + 8 <= len;) {
        ByteReader r(data + p, len - p);
        const U32 lbox = r.u32be(), type = r.u32be();
        const U32 end = lbox == 0 || lbox > len - p ? len : p + lbox;
        if (lbox != 0 && lbox < 8) break; // also an extended length, which these never need
        if (type == 0x756C7374 && end - p >= 10) { // "ulst"
            const U32 n = r.u16be();
            count = n < (end - p - 10) / 16 ? n : (end - p - 10) / 16;
            ids_at = p + 10;
        } else if (type == 0x75726C20 && end - p >= 12) { // "url "
            loc_at = p + 12;
            loc_len = end - loc_at;
        }
        p = end;
    }
    // The identifiers are handed out behind the content, as a copy.
    if (!jp2_grow(d->memory, d->scratch, d->scratch_cap, U64(len) + 16 * U64(count) + 1))
        return JP2_ERR_MEMORY;
    if (count) std::memcpy(d->scratch + len, d->scratch + ids_at, 16 * size_t(count));
    *ids = count ? d->scratch + len : nullptr;
    *nu = S16(count);
    *location = loc_len ? d->scratch + loc_at : nullptr;
    *location_length = loc_len;
    return e;
}

JP2_Error JP2_Decompress_GetIPTC_Num(JP2_Decomp_Handle d, S32* count) {
    S32 n = 0;
    JP2_Error e = meta_count(d, JP2_META_UUID, &n);
    if (e) return e;
    *count = 0;
    while (meta_index(d, JP2_META_UUID, *count, true) >= 0)
        ++*count;
    return JP2_OK;
}
JP2_Error JP2_Decompress_GetIPTC_Data(JP2_Decomp_Handle d, S32 index, U8** data, U32* length) {
    return meta_data(d, JP2_META_UUID, index, true, data, length);
}
JP2_Error JP2_Decompress_GetCOM_Num(JP2_Decomp_Handle d, S32* count) {
    return meta_count(d, JP2_META_COM, count);
}
JP2_Error JP2_Decompress_GetCOM_Data(JP2_Decomp_Handle d, S32 index, S16* registration, U8** data,
                                     U32* length) {
    if (JP2_Decomp_Check_Handle_and_Timeout(d) == JP2_OK && !registration) return JP2_ERR_NULL;
    JP2_Error e = meta_data(d, JP2_META_COM, index, false, data, length);
    if (e < 0) return e;
    // Rcom first; the comment follows it.
    *registration = S16(ByteReader(d->scratch, *length).u16be()); // 0 when too short
    *data = d->scratch + (*length >= 2 ? 2 : *length);
    *length = *length >= 2 ? *length - 2 : 0;
    return e;
}
