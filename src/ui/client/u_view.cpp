// The view task's client calls.
#include "ui/client/u_view.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"

#include <atomic>
#include <cstring>

namespace {

constexpr FOURCHARID kTVUE = FCID("TVUE"), kCVEW = FCID("CVEW"), kCVAS = FCID("CVAS");

// One bit per ViewOwner whose start-up is over.
std::atomic<U32> s_u32OwnersStarted{0};

constexpr U32 bit_of(ViewOwner owner) {
    return 1u << static_cast<U32>(owner);
}

template <typename M> M* new_mail(CMD_ID cmd) {
    auto* m = static_cast<M*>(H_MEMORY_pvMalloc(sizeof(M)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = cmd;
    return m;
}

BOOLEAN post(MBOX mbox, GENERIC_MESSAGE* m) {
    L_MBOX_Send(mbox, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
    return TRUE;
}

} // namespace

BOOLEAN U_VIEW_bRegisterLayerSplit(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed,
                                   U32 u32User, FOURCHARID fcidControl, BOOLEAN bDefaultState,
                                   LANG_TEXT* pPlaybackString, LANG_TEXT* pSimString,
                                   LANG_TEXT* pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                   FOURCHARID fcidSplitControl) {
    const MBOX mbox = db_task_mailbox(kTVUE);
    if (mbox == 0) return FALSE;
    auto* m = new_mail<MSG_REGISTER_LAYER>(CMD_ID_REGISTER_LAYER);
    m->layer = layer;
    m->where_used = layerWhereUsed;
    m->pDrawFunction = pfnDraw;
    m->fcidDisplayFlag = fcidControl;
    m->bDisplay = bDefaultState;
    m->user = u32User;
    m->pPlaybackString = pPlaybackString;
    m->pSimString = pSimString;
    m->pPOSString = pPOSString;
    m->eLocation = eLocation;
    m->fcidSplitControl = fcidSplitControl;
    m->flag = FALSE;
    return post(mbox, &m->header);
}

BOOLEAN U_VIEW_bRegisterLayer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed,
                              U32 u32User, FOURCHARID fcidControl, BOOLEAN bDefaultState,
                              LANG_TEXT* pPlaybackString, LANG_TEXT* pSimString,
                              LANG_TEXT* pPOSString) {
    return U_VIEW_bRegisterLayerSplit(pfnDraw, layer, layerWhereUsed, u32User, fcidControl,
                                      bDefaultState, pPlaybackString, pSimString, pPOSString,
                                      SPLIT_FULL_WINDOW, 0);
}

BOOLEAN U_VIEW_bUnRegisterLayerSplit(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
    const MBOX mbox = db_task_mailbox(kTVUE);
    if (mbox == 0) return FALSE;
    auto* m = new_mail<MSG_UNREGISTER_LAYER>(CMD_ID_UNREGISTER_LAYER);
    m->layer = layer;
    m->eLocation = eLocation;
    return post(mbox, &m->header);
}

BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID layer) {
    return U_VIEW_bUnRegisterLayerSplit(layer, SPLIT_FULL_WINDOW);
}

LAYER_ID U_VIEW_eCurrentView(void) {
    S32 v = NO_VIEW_PRIORITY;
    if (!H_DATABASE_bFetchS32(kCVEW, &v, nullptr, nullptr)) return NO_VIEW_PRIORITY;
    return static_cast<LAYER_ID>(v);
}

SPLIT_WINDOW_TYPE U_VIEW_eCurrentSplit(void) {
    S32 v = NO_SPLIT_WINDOW;
    if (!H_DATABASE_bFetchS32(kCVAS, &v, nullptr, nullptr)) return NO_SPLIT_WINDOW;
    return static_cast<SPLIT_WINDOW_TYPE>(v);
}

void view_owner_started(ViewOwner owner) {
    s_u32OwnersStarted.fetch_or(bit_of(owner));
}

bool view_owner_has_started(ViewOwner owner) {
    return (s_u32OwnersStarted.load() & bit_of(owner)) != 0;
}

void view_owners_starting(void) {
    s_u32OwnersStarted.store(0);
}
