// Other data: the named descriptive fields of a site, laid out by the field
// descriptors of table 17 and valued in a descriptive data table per kind.
#include "chartinfo/ports/Bp_priv.h"

#include "vchart/gp_util.h"

#include <cstring>

namespace {

constexpr U16 FIRST_DESCRIPTIVE_TABLE = 256;
constexpr SINT NAME_LANGUAGE = 1;
constexpr SINT TEXT_SIZE = 128;

enum : SINT { TYPE_CHOICE = 0, TYPE_TEXT = 1, TYPE_NUMBER = 2, TYPE_IDENTIFIER = 4 };

// How one value is stored: its width (a list: the width of each element
// after a count byte) and how it comes out.
struct VALUE_FORM {
    bool supported;
    bool list;
    UINT32 width;   // bytes of a scalar value (or list element)
    bool is_signed; // s16 or s32
    ATTRIBUTETYPE type;
};

VALUE_FORM form_of(SINT type, SINT kind) {
    VALUE_FORM f{false, false, 0, false, ATTRIB_UNSIGNED};
    const SINT base = type == TYPE_NUMBER ? (kind & 0x9F) : kind;
    const bool list = (base & 0x80) != 0;
    const SINT k = base & 0x7F;
    switch (type) {
    case TYPE_CHOICE:
        if (kind == 0 || kind == 0x80) f = VALUE_FORM{true, list, 1, false, ATTRIB_STRING};
        break;
    case TYPE_TEXT:
        if (kind == 1) f = VALUE_FORM{true, false, 2, false, ATTRIB_STRING};
        if (kind == 0 || kind == 6) f = VALUE_FORM{true, false, 0, false, ATTRIB_STRING};
        break;
    case TYPE_NUMBER:
        if (k >= 1 && k <= 4)
            f = VALUE_FORM{true, list, k == 1 || k == 3 ? 2u : 4u, k >= 3,
                           k >= 3 ? ATTRIB_INTEGER : ATTRIB_UNSIGNED};
        break;
    case TYPE_IDENTIFIER:
        if (k == 1 || k == 2) f = VALUE_FORM{true, list, k == 1 ? 2u : 4u, false, ATTRIB_IDNUMBER};
        break;
    default:
        break;
    }
    return f;
}

UINT32 table17_end(const BPTABLE* t) {
    return t->FieldDescriptiveTab.EndOfTabAddr;
}

// Whether the field position points at a descriptor to read.
bool field_ready(const BPTABLE* t, const OTHERDATA_INFO* info) {
    const UINT32 p = info->FieldSection.uNextHandle;
    return p != BP_NO_SECTION && p != info->FieldSection.uEndHandle &&
           p < info->FieldSection.uEndHandle && static_cast<U64>(p) + 8 < table17_end(t);
}

// Moves both positions past one value and its descriptor's extra bytes.
ERRORCODE skip(BPTABLE* t, OTHERDATA_INFO* info, SINT type, SINT kind) {
    const VALUE_FORM f = form_of(type, kind);
    if (!f.supported) return BP_ERR_ATTRIBUTE;
    UINT32& v = info->DescSection.uNextHandle;
    UINT32& p = info->FieldSection.uNextHandle;
    UINT32 m = 0;
    if (type == TYPE_CHOICE) m = bp::rd8(t, p);
    if (f.list)
        v += 1 + bp::rd8(t, v) * f.width;
    else if (f.width == 0) // an inline text
        v += 1 + bp::rd8(t, v);
    else
        v += f.width;
    p += 1 + 2 * m;
    return BP_SUCCESS;
}

// The marker of an absent and of a not-applicable value of a width.
ERRORCODE marker(U32 raw, const VALUE_FORM& f) {
    const U32 absent = f.width == 2 ? (f.is_signed ? 0x7FFFu : 0xFFFFu)
                                    : (f.is_signed ? 0x7FFFFFFFu : 0xFFFFFFFFu);
    if (raw == absent) return BP_ABSENT;
    if (raw == absent - 1) return BP_NOT_APPLICABLE;
    return BP_MORE;
}

// The next section of the site that holds fields, passing over descriptive
// tables whose item the site does not list.
ERRORCODE next_section(BPTABLE* t, SINT port, OTHERDATA_INFO* info) {
    for (;;) {
        const ERRORCODE rc = bp_FillSectionContext(t, port, info);
        if (rc == BP_SUCCESS) info->FieldSection.uNextHandle = info->FieldSection.uFirstHandle + 2;
        if (rc != BP_NOTHING) return rc;
    }
}

} // namespace

ERRORCODE bp_CheckValidDescTable(UINT32 id, SINT chart_id, UINT32 table_address, UINT16* number,
                                 SINT* found) {
    *found = 0;
    const U16 count = bp::rd16(chart_id, table_address + 10);
    for (U16 n = 1; n <= count; ++n) {
        if (bp::rd32(chart_id, table_address + 12 + 8u * (n - 1)) == id) {
            *number = n;
            *found = 1;
            return BP_SUCCESS;
        }
    }
    return BP_NOTHING;
}

// The iterator's value section: the site's values of one service, from the
// service table at `data`.
static void bp_FillDescSectionContext(OTHERDATA_INFO* info, UINT32 data, UINT32 start, UINT32 end) {
    info->DescSection = SECTION_CONTEXT{data + start, data + end, data + start};
}

// The iterator's field section: the field descriptions of that service; the
// next field to read stays where it was.
static void bp_FillFieldSectionContext(OTHERDATA_INFO* info, UINT32 first, UINT32 last) {
    info->FieldSection = SECTION_CONTEXT{first, last, info->FieldSection.uNextHandle};
}

ERRORCODE bp_FillSectionContext(BPTABLE* table, SINT port, OTHERDATA_INFO* info) {
    const INFOTABLE& map = table->ItemToTableTab;
    const INFOTABLE& fields = table->FieldDescriptiveTab;
    if (!bp::present(map) || !bp::present(fields)) return BP_NO_MORE;
    for (SINT i = info->uNextItemRecord; i < map.nrecords; ++i) {
        const U16 id = bp::rd16(table, bp::record(map, i + 1));
        UINT16 h = 0;
        SINT listed = 0;
        if (id < FIRST_DESCRIPTIVE_TABLE ||
            bp_CheckValidDescTable(id, table->ChartId, fields.BeginOfTabAddr, &h, &listed) !=
                BP_SUCCESS)
            continue;
        U16 item;
        ERRORCODE rc = bp_GetItemId(table, id, &item);
        if (rc != BP_SUCCESS) return rc;
        U32 offset = 0;
        if (bp_CheckPortDataService(table, port, item, &offset) != BP_SUCCESS) continue;
        info->uNextItemRecord = static_cast<UINT16>(i + 1);
        if (offset == 0) {
            info->FieldSection.uNextHandle = BP_NO_SECTION;
            return BP_NOTHING;
        }
        UINT32 data = 0;
        if ((rc = bp_GetServiceTableAddr(table, item, &data)) != BP_SUCCESS) return rc;
        if (data == 0) return BP_ERR_NO_TABLE;
        const U16 size = bp::rd16(table, data + 8), count = bp::rd16(table, data + 10);
        const U64 data_end = data + static_cast<U64>(bp::rd32(table, data));
        if (offset < 12 || offset >= 12u + static_cast<UINT32>(count) * size || size < 8)
            return BP_ERR_BAD_OFFSET;
        const UINT32 start = bp::rd32(table, data + offset),
                     end = bp::rd32(table, data + offset + 4);
        if (start > end || data + static_cast<U64>(end) > data_end) return BP_ERR_BAD_OFFSET;
        bp_FillDescSectionContext(info, data, start, end);
        const UINT32 rec = fields.BeginOfTabAddr + 12 + 8u * (h - 1);
        const UINT32 first = fields.BeginOfTabAddr + bp::rd32(table, rec + 4);
        // The last section ends where table 17 does.
        const UINT32 last = h < fields.nrecords ? fields.BeginOfTabAddr + bp::rd32(table, rec + 12)
                                                : fields.EndOfTabAddr;
        if (first > last || last > fields.EndOfTabAddr) return BP_ERR_BAD_OFFSET;
        bp_FillFieldSectionContext(info, first, last);
        return BP_SUCCESS;
    }
    return BP_NO_MORE;
}

ERRORCODE bp_SkipAttributeValue(BPTABLE* table, OTHERDATA_INFO* info, SINT type, SINT kind) {
    return skip(table, info, type, kind);
}

ERRORCODE bp_FillAttributeValue(BPTABLE* table, OTHERDATA_INFO* info, SINT type, SINT kind) {
    const VALUE_FORM f = form_of(type, kind);
    if (!f.supported || f.list) return BP_ERR_ATTRIBUTE;
    const UINT32 v = info->DescSection.uNextHandle, p = info->FieldSection.uNextHandle;
    OTHERDATA& out = info->OtherData;
    ATTRIBUTEVALUE& value = out.AttribValue[0];
    out.NoOfAttributeValues = 1;
    out.AttributeType = f.type;
    ERRORCODE rc = BP_MORE;
    char* text = reinterpret_cast<char*>(value.String);
    if (type == TYPE_CHOICE) {
        const U8 c = bp::rd8(table, v), m = bp::rd8(table, p);
        if (c == 0 || c > m) {
            rc = BP_ERR_BAD_OFFSET;
        } else {
            const ERRORCODE t = bp_GetTokenStringById(table, bp::rd16(table, p + 1 + 2u * (c - 1)),
                                                      text, TEXT_SIZE);
            if (t != BP_SUCCESS) rc = t;
        }
    } else if (type == TYPE_TEXT && f.width == 0) {
        // Stored texts run to 255 bytes; the field holds 127 and a zero.
        const U8 length = bp::rd8(table, v);
        const SINT n = length < TEXT_SIZE - 1 ? length : TEXT_SIZE - 1;
        for (SINT i = 0; i < n; ++i)
            text[i] = static_cast<char>(bp::rd8(table, v + 1 + static_cast<UINT32>(i)));
        text[n] = '\0';
    } else if (type == TYPE_TEXT) {
        const U16 token = bp::rd16(table, v);
        rc = marker(token, f);
        if (rc == BP_MORE) {
            const ERRORCODE t = bp_GetTokenStringById(table, token, text, TEXT_SIZE);
            if (t != BP_SUCCESS) rc = t;
        }
    } else {
        const U32 raw = f.width == 2 ? bp::rd16(table, v) : bp::rd32(table, v);
        const S32 signed_value = f.width == 2 ? static_cast<S16>(raw) : static_cast<S32>(raw);
        const SINT scale = type == TYPE_NUMBER ? (kind & 0x60) : 0;
        if (scale != 0) {
            out.AttributeType = ATTRIB_FLOAT;
            value.Float =
                (f.is_signed ? static_cast<FLOAT>(signed_value) : static_cast<FLOAT>(raw)) / scale;
        } else {
            rc = marker(raw, f);
            if (f.is_signed)
                value.SignedInteger = signed_value;
            else
                value.UnSignedInteger = raw;
        }
    }
    const ERRORCODE moved = skip(table, info, type, kind);
    return moved != BP_SUCCESS ? moved : rc;
}

ERRORCODE bp_FillOtherDataInfo(BPTABLE* table, SINT port, OTHERDATA_INFO* info) {
    if (!bp::present(table->TokenTab)) return BP_ERR_NO_TABLE;
    // A section without fields, or one whose site lacks its item, is passed
    // over: a call returns a field or says that none follows.
    ERRORCODE rc = BP_SUCCESS;
    for (;;) {
        while (!field_ready(table, info)) {
            const ERRORCODE s = next_section(table, port, info);
            if (s == BP_NO_MORE) {
                info->FieldSection.uNextHandle = BP_NO_SECTION;
                return BP_NO_MORE;
            }
            if (s != BP_SUCCESS) return s;
        }
        const UINT32 p = info->FieldSection.uNextHandle;
        const SINT type = bp::rd8(table, p), kind = bp::rd8(table, p + 1);
        rc = bp_GetTokenStringById(table, bp::rd16(table, p + 2),
                                   reinterpret_cast<char*>(info->OtherData.AttributeName),
                                   TEXT_SIZE);
        if (rc != BP_SUCCESS) return rc;
        info->FieldSection.uNextHandle = p + 4;
        // Lists of values are skipped, never returned.
        if (form_of(type, kind).list) {
            if ((rc = skip(table, info, type, kind)) != BP_SUCCESS) return rc;
            continue;
        }
        rc = bp_FillAttributeValue(table, info, type, kind);
        if (rc != BP_MORE && rc != BP_ABSENT && rc != BP_NOT_APPLICABLE) return rc;
        break;
    }
    if (field_ready(table, info)) return rc;
    const ERRORCODE s = next_section(table, port, info);
    if (s == BP_SUCCESS) return rc;
    info->FieldSection.uNextHandle = BP_NO_SECTION;
    return rc == BP_MORE ? BP_SUCCESS : rc;
}

ERRORCODE bp_GetOtherData(BPTABLE* table, SINT port, SINT first, OTHERDATA_INFO* info) {
    if (first == 1) {
        info->uNextItemRecord = 0;
        info->FieldSection.uNextHandle = BP_NO_SECTION;
        const ERRORCODE rc = bp_FillSectionContext(table, port, info);
        if (rc != BP_SUCCESS) return rc;
        info->FieldSection.uNextHandle = info->FieldSection.uFirstHandle + 2;
    }
    return bp_FillOtherDataInfo(table, port, info);
}

ERRORCODE bp_FillSpecificOtherDataInfo(BPTABLE* table, SINT port, OTHERDATA_INFO* info,
                                       const char* name) {
    char* found = reinterpret_cast<char*>(info->OtherData.AttributeName);
    for (;;) {
        while (field_ready(table, info)) {
            const UINT32 p = info->FieldSection.uNextHandle;
            const SINT type = bp::rd8(table, p), kind = bp::rd8(table, p + 1);
            const U16 token = bp::rd16(table, p + 2);
            // Names are matched in language 1, whatever the table shows.
            const INFOTABLE shown = table->TokenTab;
            ERRORCODE rc = bp_SetLanguage(table, NAME_LANGUAGE);
            if (rc != BP_SUCCESS) return rc;
            rc = bp_GetTokenStringById(table, token, found, TEXT_SIZE);
            table->TokenTab = shown;
            if (rc != BP_SUCCESS) return rc;
            info->FieldSection.uNextHandle = p + 4;
            if (ut_strcmp(found, name) == 0) {
                if ((rc = bp_GetTokenStringById(table, token, found, TEXT_SIZE)) != BP_SUCCESS)
                    return rc;
                if (form_of(type, kind).list) return BP_ERR_ATTRIBUTE;
                rc = bp_FillAttributeValue(table, info, type, kind);
                return rc == BP_MORE ? BP_SUCCESS : rc;
            }
            if ((rc = bp_SkipAttributeValue(table, info, type, kind)) != BP_SUCCESS) return rc;
        }
        const ERRORCODE rc = bp_FillSectionContext(table, port, info);
        if (rc == BP_NO_MORE) return BP_NOTHING;
        if (rc == BP_SUCCESS) {
            info->FieldSection.uNextHandle = info->FieldSection.uFirstHandle + 2;
            continue;
        }
        if (bp_IsHardError(rc) || rc == BP_NO_ITEM_TABLE || rc == BP_NO_ITEM_FOR_TABLE) return rc;
        info->FieldSection.uNextHandle = BP_NO_SECTION;
    }
}

ERRORCODE bp_GetOtherDataByName(BPTABLE* table, SINT port, const char* name, OTHERDATA* out) {
    OTHERDATA_INFO info;
    std::memset(&info, 0, sizeof info);
    info.FieldSection.uNextHandle = BP_NO_SECTION;
    ERRORCODE rc = bp_FillSectionContext(table, port, &info);
    if (rc != BP_SUCCESS) return rc;
    info.FieldSection.uNextHandle = info.FieldSection.uFirstHandle + 2;
    rc = bp_FillSpecificOtherDataInfo(table, port, &info, name);
    *out = info.OtherData;
    return rc;
}
