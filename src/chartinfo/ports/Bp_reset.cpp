// The port-services directory: reset, kind and address, the presence test,
// the table directory, languages and graphic modes.
#include "chartinfo/ports/Bp_priv.h"

namespace {

constexpr U16 KIND1_HEADER = 0x3A;
constexpr U16 KIND1_WORD_A = 0x9753;
constexpr U16 KIND1_WORD_B = 0x8642;
constexpr UINT32 KIND1_BASE_AT = 54;
// Fewer directory entries than this cannot hold the required tables.
constexpr U16 MIN_DIRECTORY_ENTRIES = 9;

enum : U16 {
    ID_LANGUAGES = 2,
    ID_TOKENS = 3,
    ID_ICON_SETS = 4,
    ID_ICON_DATA = 5,
    ID_GROUPS = 6,
    ID_ITEMS = 7,
    ID_GEO_INDEX = 8,
    ID_NAME_INDEX = 9,
    ID_SITE_DATA = 10,
    ID_LAST = 17,
};

// The slot each table id fills; null for ids kept elsewhere (3 and 5 are
// reached through their parent tables).
INFOTABLE* slot_of(BPTABLE* t, U16 id) {
    switch (id) {
    case 2:
        return &t->LangTab;
    case 4:
        return &t->IconTab;
    case 6:
        return &t->GroupTab;
    case 7:
        return &t->ItemTab;
    case 8:
        return &t->GeoIndTab;
    case 9:
        return &t->NameIndTab;
    case 10:
        return &t->SiteDataTab;
    case 11:
        return &t->ItemToTableTab;
    case 12:
        return &t->CommonDataTab;
    case 13:
        return &t->TideStationDataTab;
    case 14:
        return &t->CurrentStationDataTab;
    case 15:
        return &t->Bp2Xf2DataTab;
    case 16:
        return &t->ExternalFileNameDataTab;
    case 17:
        return &t->FieldDescriptiveTab;
    default:
        return nullptr;
    }
}

// Every table slot, the directory's first.
constexpr INFOTABLE BPTABLE::*kSlots[] = {
    &BPTABLE::BPDirTab,
    &BPTABLE::LangTab,
    &BPTABLE::IconTab,
    &BPTABLE::ItemTab,
    &BPTABLE::GroupTab,
    &BPTABLE::GeoIndTab,
    &BPTABLE::NameIndTab,
    &BPTABLE::SiteDataTab,
    &BPTABLE::TokenTab,
    &BPTABLE::IconDataTab,
    &BPTABLE::ItemToTableTab,
    &BPTABLE::CommonDataTab,
    &BPTABLE::TideStationDataTab,
    &BPTABLE::CurrentStationDataTab,
    &BPTABLE::Bp2Xf2DataTab,
    &BPTABLE::ExternalFileNameDataTab,
    &BPTABLE::FieldDescriptiveTab,
};

// A table found at T: {T, T + length, count, record size}.
INFOTABLE table_at(SINT id, UINT32 start) {
    INFOTABLE tab;
    tab.BeginOfTabAddr = start;
    tab.EndOfTabAddr = start + bp::rd32(id, start);
    tab.recordsize = bp::rd16(id, start + 8);
    tab.nrecords = bp::rd16(id, start + 10);
    return tab;
}

// The language or icon set record whose u16 key matches; its table found
// from the u32 offset beside the key.
ERRORCODE select_table(BPTABLE* t, const INFOTABLE& parent, SINT key, ERRORCODE missing,
                       INFOTABLE* out) {
    if (!bp::present(parent)) return BP_ERR_NO_TABLE;
    ERRORCODE rc = bp::presence(t);
    if (rc != BP_SUCCESS) return rc;
    for (SINT n = 1; n <= parent.nrecords; ++n) {
        const UINT32 r = bp::record(parent, n);
        if (bp::rd16(t, r) != static_cast<U16>(key) || key < 0 || key > 0xFFFF) continue;
        const INFOTABLE found =
            table_at(t->ChartId, t->BPDirTab.BeginOfTabAddr + bp::rd32(t, r + 2));
        rc = bp::presence(t);
        if (rc != BP_SUCCESS) return rc;
        *out = found;
        return BP_SUCCESS;
    }
    return missing;
}

} // namespace

namespace bp {

ERRORCODE locate_directory(const BPTABLE* t, SINT chart_id, UINT32* base, UINT32* directory) {
    UINT32 b = t->ulBPTableAddress;
    if (t->ucChartFormat == BP_KIND_STANDALONE) {
        b = rd32(chart_id, KIND1_BASE_AT);
        if (rd16(chart_id, 0) != KIND1_HEADER || b <= KIND1_BASE_AT + 3) return BP_BAD_KIND1_HEADER;
    }
    UINT32 h = 0;
    if (t->ucChartFormat == BP_KIND_BP2 && rd32(chart_id, b + 2) == BP_SIGNATURE)
        h = rd16(chart_id, b);
    *base = b;
    *directory = b + h;
    return BP_SUCCESS;
}

bool copy_text(SINT id, UINT32 address, UINT32 end, char* buffer, SINT length) {
    if (length <= 0) return true;
    SINT i = 0;
    for (;;) {
        if (address + static_cast<UINT32>(i) >= end || address + static_cast<UINT32>(i) < address) {
            buffer[i < length ? i : length - 1] = '\0';
            return false;
        }
        const char c = static_cast<char>(rd8(id, address + static_cast<UINT32>(i)));
        if (c == '\0' || i == length - 1) {
            buffer[i] = '\0';
            return true;
        }
        buffer[i++] = c;
    }
}

} // namespace bp

ERRORCODE bp_ResetBPTable(BPTABLE* table) {
    table->ChartId = -1;
    table->SiteQual = VOID_QUALIFIER;
    table->SiteType = ALL_SITES;
    table->WalkNameInd = WALKINFOTABLE{0, 0, 0, 0};
    for (INFOTABLE BPTABLE::*slot : kSlots)
        table->*slot = INFOTABLE{0, 0, 0, 0};
    table->HarmonicInfoTable.LocalTimeOffset = 0;
    table->HarmonicInfoTable.MagneticVariation = 0.0;
    table->ucChartFormat = BP_KIND_SECTION;
    table->ulBPTableAddress = 0;
    return BP_SUCCESS;
}

ERRORCODE bp_SetBluePagesStatus(BPTABLE* table, UCHAR kind, UINT32 address) {
    table->ucChartFormat = kind;
    table->ulBPTableAddress = address;
    return BP_SUCCESS;
}

UCHAR bp_GetChartFormat(const BPTABLE* table) {
    return table->ucChartFormat;
}

ERRORCODE bp_ChartPresence(const BPTABLE* table, SINT chart_id) {
    switch (table->ucChartFormat) {
    case BP_KIND_STANDALONE:
        return bp::rd16(chart_id, 4) == KIND1_WORD_A && bp::rd16(chart_id, 6) == KIND1_WORD_B
                   ? BP_SUCCESS
                   : BP_BAD_SIGNATURE;
    case BP_KIND_SECTION:
        return bp::rd32(chart_id, 4) == BP_SIGNATURE ? BP_SUCCESS : BP_BAD_SIGNATURE;
    case BP_KIND_BP2:
        return BP_SUCCESS;
    default:
        // A kind nobody writes has no signature that could match.
        return BP_BAD_SIGNATURE;
    }
}

ERRORCODE bp_ReadBPTableAddr(BPTABLE* table, SINT chart_id) {
    ERRORCODE rc = bp_ChartPresence(table, chart_id);
    if (rc != BP_SUCCESS) return rc;
    UINT32 base, directory;
    rc = bp::locate_directory(table, chart_id, &base, &directory);
    if (rc != BP_SUCCESS) return rc;
    table->ChartId = chart_id;
    table->BPDirTab = INFOTABLE{base, 0, 0, 0};
    table->WalkNameInd = WALKINFOTABLE{0, 0, 0, 0};
    for (INFOTABLE BPTABLE::*slot : kSlots)
        if (slot != &BPTABLE::BPDirTab) (table->*slot).BeginOfTabAddr = 0;
    table->SiteQual = PORT;
    const U16 entries = bp::rd16(chart_id, directory + 10);
    if (entries < MIN_DIRECTORY_ENTRIES) return BP_ERR_DIRECTORY;
    U32 seen = 0;
    for (U16 e = 0; e < entries; ++e) {
        const UINT32 start = base + bp::rd32(chart_id, directory + 12 + 4u * e);
        const INFOTABLE tab = table_at(chart_id, start);
        const U16 id = bp::rd16(chart_id, start + 4);
        if (INFOTABLE* slot = slot_of(table, id)) *slot = tab;
        if (id <= ID_LAST) seen |= 1u << id;
    }
    constexpr U32 required = (1u << ID_LANGUAGES) | (1u << ID_TOKENS) | (1u << ID_ICON_SETS) |
                             (1u << ID_ICON_DATA) | (1u << ID_GROUPS) | (1u << ID_ITEMS) |
                             (1u << ID_GEO_INDEX) | (1u << ID_NAME_INDEX) | (1u << ID_SITE_DATA);
    rc = (seen & required) == required ? BP_SUCCESS : BP_ERR_DIRECTORY;
    return bp::with_presence(table, rc);
}

ERRORCODE bp_SetLanguage(BPTABLE* table, SINT language) {
    return select_table(table, table->LangTab, language, BP_NO_LANGUAGE, &table->TokenTab);
}

ERRORCODE bp_SetGrphMode(BPTABLE* table, SINT mode) {
    return select_table(table, table->IconTab, mode, BP_NO_GRAPHIC_MODE, &table->IconDataTab);
}

ERRORCODE bp_GetSupportedLanguage(BPTABLE* table, SLONG* list, SINT capacity) {
    const INFOTABLE& lang = table->LangTab;
    if (!bp::present(lang)) return BP_ERR_NO_TABLE;
    if (capacity < 1) return lang.nrecords > 0 ? BP_MORE : BP_SUCCESS;
    list[0] = 0;
    SINT used = 1;
    for (SINT n = 1; n <= lang.nrecords; ++n) {
        const UINT32 r = bp::record(lang, n);
        const U16 code = bp::rd16(table, r);
        const UINT32 name = lang.BeginOfTabAddr + bp::rd16(table, r + 6);
        // The language's words: its code, the name's characters, a zero.
        SINT words = 2;
        for (UINT32 a = name;; ++a, ++words) {
            if (a >= lang.EndOfTabAddr || a < name) return BP_ERR_PAST_END;
            if (bp::rd8(table, a) == 0) break;
        }
        if (used + words > capacity) return BP_MORE;
        list[used++] = code;
        for (UINT32 a = name; words > 2; ++a, --words)
            list[used++] = bp::rd8(table, a);
        list[used++] = 0;
        ++list[0];
    }
    return BP_SUCCESS;
}

ERRORCODE bp_GetSupportedGrphMode(BPTABLE* table, SLONG* list, SINT capacity) {
    const INFOTABLE& icons = table->IconTab;
    if (!bp::present(icons)) return BP_ERR_NO_TABLE;
    if (capacity < 0) capacity = 0;
    list[0] = 0;
    for (SINT n = 1; n <= icons.nrecords; ++n) {
        if (list[0] >= capacity) return BP_MORE;
        list[++list[0]] = bp::rd16(table, bp::record(icons, n));
    }
    return BP_SUCCESS;
}

HARMONICINFOTABLE* bp_HarmonicInfoTable(BPTABLE* table) {
    return &table->HarmonicInfoTable;
}
