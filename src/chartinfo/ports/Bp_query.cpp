// The name index: pages of the sites passing the filters, forwards and
// backwards and circular, and the search for names beginning with a text.
#include "chartinfo/ports/Bp_priv.h"

#include "vchart/gp_util.h"

namespace {

constexpr SINT MAX_SEARCH_TEXT = 50;
constexpr UINT32 NAME_SITE = 8;

// Whether record i passes the filters and, for a walk by service, offers
// the service (type < 0: no service test).
struct PAGE_FILTER {
    SINT type;
    SINT code;
};

ERRORCODE passes(BPTABLE* t, SINT i, const PAGE_FILTER& f, bool* pass, SINT* port) {
    ERRORCODE rc = bp::name_record_passes(t, i, pass, port);
    if (rc != BP_SUCCESS || !*pass || f.type < 0) return rc;
    const UINT32 header =
        t->SiteDataTab.BeginOfTabAddr + bp::rd32(t, bp::record(t->NameIndTab, i + 1) + NAME_SITE);
    SINT flag = 0;
    rc = bp::offers(t, header, f.type, f.code, &flag);
    *pass = flag != 0;
    return rc;
}

ERRORCODE page(BPTABLE* t, SINT mode, const PAGE_FILTER& f, SINT* list, SINT capacity) {
    if (!bp::present(t->SiteDataTab) || !bp::present(t->NameIndTab)) return BP_NO_SITE_TABLES;
    list[0] = 0;
    if (capacity < 0) capacity = 0;
    ERRORCODE rc = bp::presence(t);
    if (rc != BP_SUCCESS) return rc;
    WALKINFOTABLE* w = &t->WalkNameInd;
    const SINT n = t->NameIndTab.nrecords;
    if (mode < 0 || mode > 3) return bp::with_presence(t, BP_SUCCESS);
    if (mode <= 1) {
        w->NextIdx = w->FirstIdx;
        w->PrevIdx = w->LastIdx;
    } else if (mode == 2) {
        rc = bp_SetNamePrevIdx(t, w->NextIdx, w);
    } else {
        rc = bp_SetNameNextIdx(t, w->PrevIdx, w);
    }
    if (bp_IsHardError(rc)) return rc;
    SINT found = 0;
    if (mode == 0 || mode == 2) {
        SINT i = w->NextIdx < 0 ? 0 : w->NextIdx;
        for (; i < n && found < capacity; ++i) {
            bool pass;
            SINT port;
            if ((rc = passes(t, i, f, &pass, &port)) != BP_SUCCESS) return rc;
            if (pass) list[1 + found++] = port;
        }
        rc = bp_SetNameNextIdx(t, i - 1, w);
    } else {
        SINT i = w->PrevIdx >= n ? n - 1 : w->PrevIdx;
        for (; i >= 0 && found < capacity; --i) {
            bool pass;
            SINT port;
            if ((rc = passes(t, i, f, &pass, &port)) != BP_SUCCESS) return rc;
            if (pass) list[capacity - found++] = port;
        }
        bp::move_to_front(list, capacity, found);
        rc = bp_SetNamePrevIdx(t, i + 1, w);
    }
    if (bp_IsHardError(rc)) return rc;
    list[0] = found;
    return bp::with_presence(t, found == 0 ? BP_NO_NAME : BP_SUCCESS);
}

// The first characters (at most MAX_SEARCH_TEXT) of record r's name.
ERRORCODE name_prefix(const BPTABLE* t, UINT32 r, char* buffer) {
    const INFOTABLE& names = t->NameIndTab;
    const UINT32 text = names.BeginOfTabAddr + bp::rd32(t, r);
    // A name cut at the buffer's size is enough: only prefixes compare.
    return bp::copy_text(t->ChartId, text, names.EndOfTabAddr, buffer, MAX_SEARCH_TEXT + 1)
               ? BP_SUCCESS
               : BP_ERR_PAST_END;
}

ERRORCODE prefix_matches(const BPTABLE* t, UINT32 r, const char* name, SINT length, bool* match) {
    char text[MAX_SEARCH_TEXT + 1];
    const ERRORCODE rc = name_prefix(t, r, text);
    *match = rc == BP_SUCCESS && ut_strnicmp(name, text, length) == 0;
    return rc;
}

SINT bounded_length(const char* name) {
    SINT n = 0;
    while (n <= MAX_SEARCH_TEXT && name[n] != '\0')
        ++n;
    return n;
}

// The name search over a range. Forwards the range is [Start, End);
// backwards it runs from End (the last record of the index at most) down
// to Start, both included.
ERRORCODE bp_ReadPortsForName(BPTABLE* t, const char* name, bool first_only, BP_RANGE* range,
                              UINT32* first_match, bool backward, SINT* list, SINT capacity) {
    const SINT length = bounded_length(name);
    if (length > MAX_SEARCH_TEXT) return BP_NO_NAME;
    if (capacity < 0) capacity = 0;
    const INFOTABLE& names = t->NameIndTab;
    const UINT32 size = static_cast<UINT32>(names.recordsize);
    const UINT32 first = bp::record(names, 1), end = bp::records_end(names);
    if (size == 0 || names.nrecords <= 0) return BP_NO_NAME;
    // Record numbers (0-based) of the range's first and last record.
    auto index_of = [&](UINT32 a) { return static_cast<SINT>((a - first) / size); };
    UINT32 lo_addr = range->Start < first ? first : range->Start;
    UINT32 hi_addr = backward ? (range->End >= end ? end - size : range->End) : range->End - size;
    if (range->End <= first && !backward) return BP_NO_NAME;
    if (lo_addr >= end || hi_addr < lo_addr || hi_addr >= end) return BP_NO_NAME;
    const SINT lo_index = index_of(lo_addr), hi_index = index_of(hi_addr);
    SINT at;
    ERRORCODE rc;
    if (length > 0) {
        SINT low = lo_index, high = hi_index;
        at = -1;
        while (low <= high) {
            const SINT probe = (low + high + 1) / 2;
            char text[MAX_SEARCH_TEXT + 1];
            if ((rc = name_prefix(t, bp::record(names, probe + 1), text)) != BP_SUCCESS) return rc;
            const SINT cmp = ut_strnicmp(name, text, length);
            if (cmp == 0) {
                at = probe;
                break;
            }
            if (cmp > 0)
                low = probe + 1;
            else
                high = probe - 1;
        }
        if (at < 0) return BP_NO_NAME;
        while (at > lo_index) {
            bool match;
            if ((rc = prefix_matches(t, bp::record(names, at), name, length, &match)) != BP_SUCCESS)
                return rc;
            if (!match) break;
            --at;
        }
    } else {
        at = backward ? hi_index : lo_index;
    }
    SINT found = 0;
    const SINT step = backward ? -1 : 1;
    SINT i = at;
    for (; backward ? i >= lo_index : i <= hi_index; i += step) {
        bool match = true;
        const UINT32 r = bp::record(names, i + 1);
        if (length > 0 && (rc = prefix_matches(t, r, name, length, &match)) != BP_SUCCESS)
            return rc;
        if (!match) break;
        bool pass;
        SINT port;
        if ((rc = bp::name_record_passes(t, i, &pass, &port)) != BP_SUCCESS) return rc;
        if (pass) {
            if (found == capacity) {
                // Full: the next call starts at this record.
                if (backward) {
                    bp::move_to_front(list, capacity, found);
                    range->End = r;
                } else {
                    range->Start = r;
                }
                list[0] = found;
                return BP_MORE;
            }
            if (found == 0) *first_match = r;
            if (backward)
                list[capacity - found] = port;
            else
                list[1 + found] = port;
            ++found;
        }
        if (first_only) {
            i += step;
            break;
        }
    }
    if (backward) {
        bp::move_to_front(list, capacity, found);
        range->End = bp::record(names, i + 1 < 1 ? 1 : i + 1);
    } else {
        range->Start = bp::record(names, i + 1);
    }
    list[0] = found;
    return found == 0 ? BP_FILTERED : BP_SUCCESS;
}

SINT index_at(const BPTABLE* t, UINT32 address) {
    const INFOTABLE& names = t->NameIndTab;
    const UINT32 first = bp::record(names, 1);
    if (address < first || names.recordsize <= 0) return 0;
    return static_cast<SINT>((address - first) / static_cast<UINT32>(names.recordsize));
}

} // namespace

ERRORCODE bp_SetNamePrevIdx(BPTABLE* table, SINT index, WALKINFOTABLE* walk) {
    if (index > table->NameIndTab.nrecords) index = table->NameIndTab.nrecords;
    for (SINT i = index - 1; i >= 0; --i) {
        bool pass;
        SINT port;
        const ERRORCODE rc = bp::name_record_passes(table, i, &pass, &port);
        if (rc != BP_SUCCESS) return rc;
        if (pass) {
            walk->PrevIdx = i;
            return BP_SUCCESS;
        }
    }
    walk->PrevIdx = walk->LastIdx;
    return BP_SUCCESS;
}

ERRORCODE bp_SetNameNextIdx(BPTABLE* table, SINT index, WALKINFOTABLE* walk) {
    if (index < -1) index = -1;
    for (SINT i = index + 1; i < table->NameIndTab.nrecords; ++i) {
        bool pass;
        SINT port;
        const ERRORCODE rc = bp::name_record_passes(table, i, &pass, &port);
        if (rc != BP_SUCCESS) return rc;
        if (pass) {
            walk->NextIdx = i;
            return BP_SUCCESS;
        }
    }
    walk->NextIdx = walk->FirstIdx;
    return BP_SUCCESS;
}

ERRORCODE bp_GetSiteCodesByNameIdx(BPTABLE* table, SINT mode, SINT* list, SINT capacity) {
    return page(table, mode, PAGE_FILTER{-1, 0}, list, capacity);
}

ERRORCODE bp_GetAllPortCodesByService(BPTABLE* table, SINT mode, SINT type, SINT code, SINT* list,
                                      SINT capacity) {
    return page(table, mode, PAGE_FILTER{type < 0 ? 0 : type, code}, list, capacity);
}

ERRORCODE bp_GetPortCodesByName(BPTABLE* table, const char* name, BOOLEAN first_only,
                                BP_RANGE* range, BOOLEAN restart, SINT* list, SINT capacity) {
    if (!bp::present(table->SiteDataTab) || !bp::present(table->NameIndTab))
        return BP_NO_SITE_TABLES;
    list[0] = 0;
    ERRORCODE rc = bp::presence(table);
    if (rc != BP_SUCCESS) return rc;
    BP_RANGE whole{bp::record(table->NameIndTab, 1), bp::records_end(table->NameIndTab)};
    if (range == nullptr)
        range = &whole;
    else if (restart)
        *range = whole;
    UINT32 first_match = 0;
    rc = bp_ReadPortsForName(table, name, first_only != 0, range, &first_match, false, list,
                             capacity);
    if (bp_IsHardError(rc)) return rc;
    return bp::with_presence(table, rc);
}

ERRORCODE bp_GetSiteCodesByName(BPTABLE* table, const char* name, BOOLEAN first_only,
                                WALKINFOTABLE* walk, SINT direction, SINT* list, SINT capacity) {
    const INFOTABLE& names = table->NameIndTab;
    if (!bp::present(table->SiteDataTab) || !bp::present(names)) return BP_NO_SITE_TABLES;
    list[0] = 0;
    ERRORCODE rc = bp::presence(table);
    if (rc != BP_SUCCESS) return rc;
    BP_RANGE range{bp::record(names, 1), bp::records_end(names)};
    bool backward = false;
    if (direction == 2) {
        rc = bp_SetNamePrevIdx(table, walk->NextIdx, walk);
        range.Start = bp::record(names, walk->NextIdx + 1);
    } else if (direction == 3) {
        rc = bp_SetNameNextIdx(table, walk->PrevIdx, walk);
        range.End = bp::record(names, walk->PrevIdx + 1);
        backward = true;
    } else if (direction == 0 || direction == 1) {
        walk->NextIdx = walk->FirstIdx;
        walk->PrevIdx = walk->LastIdx;
        backward = direction == 1;
    }
    if (bp_IsHardError(rc)) return rc;
    UINT32 first_match = 0;
    rc = bp_ReadPortsForName(table, name, first_only != 0, &range, &first_match, backward, list,
                             capacity);
    if (bp_IsHardError(rc)) return rc;
    const bool matched = list[0] > 0;
    if (direction >= 0 && direction <= 3) {
        if (!backward) {
            const SINT next = range.Start >= bp::records_end(names) ? walk->FirstIdx
                                                                    : index_at(table, range.Start);
            rc = bp_SetNameNextIdx(table, next - 1, walk);
            if (rc == BP_SUCCESS && direction == 0)
                rc = bp_SetNamePrevIdx(
                    table, matched ? index_at(table, first_match) : walk->NextIdx, walk);
        } else {
            const SINT prev =
                range.End <= bp::record(names, 1) ? walk->LastIdx : index_at(table, range.End);
            rc = bp_SetNamePrevIdx(table, prev + 1, walk);
            if (rc == BP_SUCCESS && direction == 1 && !matched)
                rc = bp_SetNameNextIdx(table, walk->PrevIdx, walk);
        }
        if (bp_IsHardError(rc)) return rc;
    }
    return bp::with_presence(table, BP_SUCCESS);
}
