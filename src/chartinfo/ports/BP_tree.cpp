// The service catalogue (items in nested groups, their texts and icons)
// and the tree of groups and items built for one site.
#include "chartinfo/ports/Bp_priv.h"

#include <cstring>

namespace {

constexpr SINT TYPE_ITEM = 1;
constexpr SINT TYPE_GROUP = 0;
// Item and group record fields.
constexpr UINT32 ICON_FIELD = 0;
constexpr UINT32 TOKEN = 2;
constexpr UINT32 PARENT = 4;

const INFOTABLE& catalogue(const BPTABLE* t, SINT type) {
    return type == TYPE_ITEM ? t->ItemTab : t->GroupTab;
}

// A field of item or group record `code`; 0x1001000C for a code outside
// the table.
ERRORCODE field(const BPTABLE* t, SINT type, SINT code, UINT32 at, SINT* out) {
    const INFOTABLE& tab = catalogue(t, type);
    if (code < 1 || code > tab.nrecords) return BP_CODE_RANGE;
    *out = bp::rd16(t, bp::record(tab, code) + at);
    return BP_SUCCESS;
}

// Copies an icon data record into a caller's buffer: U32 code, U32 byte
// count, the bytes.
ERRORCODE copy_icon(const BPTABLE* t, UINT32 r, UCHAR* buffer, SINT size) {
    const SINT bytes = t->IconDataTab.recordsize - 2;
    if (bytes < 0 || size < 8 || bytes > size - 8) return BP_LIST_FULL;
    const U32 code = bp::rd16(t, r), count = static_cast<U32>(bytes);
    std::memcpy(buffer, &code, 4);
    std::memcpy(buffer + 4, &count, 4);
    for (SINT i = 0; i < bytes; ++i)
        buffer[8 + i] = bp::rd8(t, r + 2 + static_cast<UINT32>(i));
    return BP_SUCCESS;
}

// Appends the records of a table whose parent field is `parent`, as pairs.
ERRORCODE list_by_parent(const BPTABLE* t, SINT type, SINT parent, SINT* list, SINT capacity) {
    const INFOTABLE& tab = catalogue(t, type);
    for (SINT n = 1; n <= tab.nrecords && list[0] < capacity; ++n) {
        if (bp::rd16(t, bp::record(tab, n) + PARENT) != parent) continue;
        list[1 + 2 * list[0]] = type;
        list[2 + 2 * list[0]] = n;
        ++list[0];
    }
    return list[0] >= capacity ? BP_LIST_FULL : BP_SUCCESS;
}

ERRORCODE groups_then_items(const BPTABLE* t, SINT parent, SINT* list, SINT capacity) {
    if (!bp::present(t->ItemTab) || !bp::present(t->GroupTab)) return BP_ERR_NO_TABLE;
    list[0] = 0;
    const ERRORCODE rc = list_by_parent(t, TYPE_GROUP, parent, list, capacity);
    if (rc != BP_SUCCESS) return rc;
    return list_by_parent(t, TYPE_ITEM, parent, list, capacity);
}

// Pre-order search below the root for a group node of that code.
PORTSERV* find_group(PORTSERV* first, SINT code) {
    for (PORTSERV* n = first; n != nullptr; n = n->Brothers) {
        if (n->ServType == TYPE_GROUP && n->ServCode == code) return n;
        if (PORTSERV* found = find_group(n->Children, code)) return found;
    }
    return nullptr;
}

ERRORCODE list_children(const PORTSERV* node, SINT* list, SINT capacity) {
    for (const PORTSERV* c = node->Children; c != nullptr; c = c->Brothers) {
        if (list[0] >= capacity) return BP_LIST_FULL;
        list[1 + 2 * list[0]] = c->ServType;
        list[2 + 2 * list[0]] = c->ServCode;
        ++list[0];
    }
    return BP_SUCCESS;
}

} // namespace

ERRORCODE bp_GetIconCode(BPTABLE* table, SINT type, SINT code, SINT* icon) {
    return field(table, type, code, ICON_FIELD, icon);
}

ERRORCODE bp_GetTokenCode(BPTABLE* table, SINT type, SINT code, SINT* token) {
    return field(table, type, code, TOKEN, token);
}

ERRORCODE bp_GetTokenStringById(BPTABLE* table, SINT token, char* buffer, SINT length) {
    const INFOTABLE& tokens = table->TokenTab;
    if (!bp::present(tokens)) return BP_ERR_NO_TABLE;
    if (length > 0) buffer[0] = '\0';
    if (token < 1 || token > tokens.nrecords) return BP_ERR_BAD_OFFSET;
    const UINT32 text = tokens.BeginOfTabAddr + bp::rd16(table, bp::record(tokens, token));
    return bp::copy_text(table->ChartId, text, tokens.EndOfTabAddr, buffer, length)
               ? BP_SUCCESS
               : BP_ERR_PAST_END;
}

ERRORCODE bp_GetToken(BPTABLE* table, SINT type, SINT code, char* buffer, SINT length) {
    if (!bp::present(table->ItemTab) || !bp::present(table->GroupTab) ||
        !bp::present(table->TokenTab))
        return BP_ERR_NO_TABLE;
    SINT token;
    const ERRORCODE rc = field(table, type, code, TOKEN, &token);
    if (rc != BP_SUCCESS) return rc;
    return bp_GetTokenStringById(table, token, buffer, length);
}

ERRORCODE bp_GetIcon(BPTABLE* table, SINT type, SINT code, UCHAR* buffer, SINT size) {
    const INFOTABLE& icons = table->IconDataTab;
    if (!bp::present(table->ItemTab) || !bp::present(table->GroupTab) || !bp::present(icons))
        return BP_ERR_NO_TABLE;
    SINT icon;
    const ERRORCODE rc = field(table, type, code, ICON_FIELD, &icon);
    if (rc != BP_SUCCESS) return rc;
    if (icon < 1 || icon > icons.nrecords) return BP_ERR_BAD_OFFSET;
    return copy_icon(table, bp::record(icons, icon), buffer, size);
}

ERRORCODE bp_GetStandardIcon(BPTABLE* table, SINT icon, UCHAR* buffer, SINT size) {
    const INFOTABLE& icons = table->IconDataTab;
    if (!bp::present(icons)) return BP_ERR_NO_TABLE;
    for (SINT n = 1; n <= icons.nrecords; ++n) {
        const UINT32 r = bp::record(icons, n);
        if (bp::rd16(table, r) == icon) return copy_icon(table, r, buffer, size);
    }
    return BP_NO_ICON;
}

ERRORCODE bp_GetItemsDown(BPTABLE* table, SINT group, SINT* list, SINT capacity) {
    return list_by_parent(table, TYPE_ITEM, group, list, capacity);
}

ERRORCODE bp_GetGroupsDown(BPTABLE* table, SINT group, SINT* list, SINT capacity) {
    return list_by_parent(table, TYPE_GROUP, group, list, capacity);
}

ERRORCODE bp_GetPrincipalItems(BPTABLE* table, SINT* list, SINT capacity) {
    return list_by_parent(table, TYPE_ITEM, 0, list, capacity);
}

ERRORCODE bp_GetPrincipalGroups(BPTABLE* table, SINT* list, SINT capacity) {
    return list_by_parent(table, TYPE_GROUP, 0, list, capacity);
}

ERRORCODE bp_GetAllSubServices(BPTABLE* table, SINT type, SINT group, SINT* list, SINT capacity) {
    if (type != TYPE_GROUP) return BP_ITEM_NOT_GROUP;
    const ERRORCODE rc = groups_then_items(table, group, list, capacity);
    if (rc == BP_SUCCESS && list[0] == 0) return BP_GROUP_EMPTY;
    return rc;
}

ERRORCODE bp_GetAllPrincipalServices(BPTABLE* table, SINT* list, SINT capacity) {
    const ERRORCODE rc = groups_then_items(table, 0, list, capacity);
    if (rc == BP_SUCCESS && list[0] == 0) return BP_NO_TREE_SERVICES;
    return rc;
}

SINT bp_CreateItemPath(BPTABLE* table, PORTSERV* root, PORTSERV** next_free, SINT item, SINT* count,
                       SINT capacity) {
    SINT k = *count + 1;
    PORTSERV* node = *next_free;
    *node = PORTSERV{item, TYPE_ITEM, nullptr, nullptr};
    PORTSERV* top = node;
    // An item the catalogue lacks hangs under the root.
    SINT g = 0;
    field(table, TYPE_ITEM, item, PARENT, &g);
    // Every new node counts against the capacity, so a chain of groups
    // that loops on the card ends there too.
    while (g != 0 && k < capacity) {
        if (PORTSERV* found = find_group(root->Children, g)) {
            top->Brothers = found->Children;
            found->Children = top;
            *count = k;
            *next_free = node + 1;
            return 1;
        }
        ++node;
        *node = PORTSERV{g, TYPE_GROUP, top, nullptr};
        ++k;
        top = node;
        SINT parent = 0;
        if (field(table, TYPE_GROUP, g, PARENT, &parent) != BP_SUCCESS) parent = 0;
        g = parent;
    }
    if (k >= capacity) return 0;
    top->Brothers = root->Children;
    root->Children = top;
    *count = k;
    *next_free = node + 1;
    return 1;
}

ERRORCODE bp_GetPortBPServices(BPTABLE* table, SINT port, PORTSERV* nodes, SINT capacity) {
    if (!bp::present(table->SiteDataTab) || !bp::present(table->ItemTab) ||
        !bp::present(table->GroupTab))
        return BP_ERR_NO_TABLE;
    ERRORCODE rc = bp::presence(table);
    if (rc != BP_SUCCESS) return rc;
    bp::SITE s;
    if ((rc = bp::read_site(table, port, &s)) != BP_SUCCESS) return rc;
    if (capacity < 1) return BP_LIST_FULL;
    nodes[0] = PORTSERV{0, TYPE_GROUP, nullptr, nullptr};
    PORTSERV* next = &nodes[1];
    SINT count = 1;
    UINT32 first, n;
    if ((rc = bp::services(table, s.block, &first, &n)) != BP_SUCCESS) return rc;
    if (n == 0) return BP_NO_SERVICES;
    SINT left_out = 0;
    for (UINT32 i = 0; i < n; ++i) {
        if (count >= capacity ||
            bp_CreateItemPath(table, nodes, &next, bp::rd16(table, first + 6 * i), &count,
                              capacity) == 0)
            ++left_out;
    }
    rc = left_out > 0                                ? BP_LIST_FULL
         : !bp::passes_qualifier(table, s.qualifier) ? BP_FILTERED
                                                     : BP_SUCCESS;
    return bp::with_presence(table, rc);
}

PORTSERV* bp_VisitTree(PORTSERV* first, SINT type, SINT code) {
    for (PORTSERV* n = first; n != nullptr; n = n->Brothers) {
        if (n->ServType == type && n->ServCode == code) return n;
        if (PORTSERV* found = bp_VisitTree(n->Children, type, code)) return found;
    }
    return nullptr;
}

ERRORCODE bp_GetPortPrincipalServices(const PORTSERV* root, SINT* list, SINT capacity) {
    list[0] = 0;
    if (root->Children == nullptr) return BP_NO_TREE_SERVICES;
    return list_children(root, list, capacity);
}

ERRORCODE bp_GetPortSubServices(PORTSERV* root, SINT type, SINT code, SINT* list, SINT capacity) {
    list[0] = 0;
    if (root->Children == nullptr) return BP_NO_TREE_SERVICES;
    const PORTSERV* node = bp_VisitTree(root->Children, type, code);
    if (node == nullptr || node->Children == nullptr) return BP_NO_TREE_SERVICES;
    if (capacity <= 0) return BP_LIST_FULL;
    return list_children(node, list, capacity);
}
