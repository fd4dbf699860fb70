// Profile file and personal data.
#include "platform/services/t_mmc_profile.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/ls_fs.h"
#include "platform/services/t_mmc_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSEDU = 1, kSEIU = 3, kSENU = 5;
constexpr int kProfileBytes = 512;

MMC_PROFILE_DATA s_sProfileData;

FOURCHARID key_of(const char* k) {
    return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]);
}

// The personal block: four texts joined by 0x03 (the fourth left out when
// empty).
void unpack_personal(const PERSONALIZATION_DATA_BLOCK& b, char out[4][21]) {
    memset(out, 0, 4 * 21);
    const auto* raw = reinterpret_cast<const char*>(&b);
    int t = 0, n = 0;
    for (size_t i = 0; i < sizeof b && raw[i] && t < 4; ++i) {
        if (raw[i] == 0x03) {
            ++t;
            n = 0;
        } else if (n < 20) {
            out[t][n++] = raw[i];
        }
    }
}

void pack_personal(char in[4][21], PERSONALIZATION_DATA_BLOCK& b) {
    memset(&b, 0, sizeof b);
    std::string s;
    for (int t = 0; t < 4; ++t) {
        std::string text(in[t], strnlen(in[t], 20));
        if (t == 3 && text.empty()) break;
        if (t > 0) s += '\x03';
        s += text;
    }
    memcpy(&b, s.data(), s.size() < sizeof b ? s.size() : sizeof b - 1);
}

bool nvram_personal(CMD_ID cmd, PERSONALIZATION_DATA_BLOCK& block) {
    MBOX nv = db_task_mailbox(FCID("TNVR"));
    if (nv == 0) return false;
    auto* m =
        static_cast<MSG_READ_PERSONALIZED*>(H_MEMORY_pvCalloc(1, sizeof(MSG_READ_PERSONALIZED)));
    m->header.Cmd = cmd;
    m->pPersonData = &block;
    L_MBOX_SendWait(nv, &m->header.msghdr, MSG_PRIORITY_NORMAL, SEMA_MMC_MISC);
    bool ok = m->bSuccess;
    H_MEMORY_vFree(m);
    return ok;
}

bool differs(const MMC_PROFILE_DATA& a, const MMC_PROFILE_DATA& b) {
    if (a.numVerNumX1000 != b.numVerNumX1000) return true;
    if (strncmp(a.sVersionInfo.version, b.sVersionInfo.version, 20) ||
        strncmp(a.sVersionInfo.date, b.sVersionInfo.date, 20) ||
        strncmp(a.sVersionInfo.rev, b.sVersionInfo.rev, 10) ||
        strncmp(a.sVersionInfo.speed, b.sVersionInfo.speed, 10))
        return true;
    for (int i = 0; i < 4; ++i)
        if (strncmp(a.PersonalizationData[i], b.PersonalizationData[i], 21)) return true;
    return memcmp(a.u32IdVals, b.u32IdVals, sizeof a.u32IdVals) != 0;
}

} // namespace

BOOLEAN T_MMC_bFillProfileStruct(MMC_PROFILE_DATA* p) {
    if (!p) return FALSE;
    memset(p, 0, sizeof *p);
    p->numVerNumX1000 = 1000;
    if (VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion()) p->sVersionInfo = *v;
    for (int i = 0; i < 12; ++i) {
        U32 v = 0xFFFFFFFFu;
        if (i >= 9)
            v = 3;
        else if (!H_DATABASE_bFetchU32(key_of(MMC_PROFILE_IDS[i]), &v, nullptr, nullptr))
            v = 0xFFFFFFFFu;
        p->u32IdVals[i] = v;
    }
    PERSONALIZATION_DATA_BLOCK b{};
    if (nvram_personal(CMD_ID_READ_PERSONALIZED, b)) unpack_personal(b, p->PersonalizationData);
    return TRUE;
}

BOOLEAN T_MMC_bWriteProfileFile(U32 slot) {
    char root[128];
    if (!mmc_card_root(slot, root, sizeof root)) return FALSE;
    // Never a byte onto a Zidideziv card.
    std::string z = std::string(root) + "/DIZEVUZO";
    if (access(z.c_str(), F_OK) == 0) return FALSE;
    char text[kProfileBytes + 64];
    int n = T_MMC_nFormatProfile(&s_sProfileData, text, sizeof text);
    if (n < 0) return FALSE;
    FILE* f = fs_open_regular((std::string(root) + "/profile.txt").c_str(), "wb");
    if (!f) return FALSE;
    bool ok = fwrite(text, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
    return fclose(f) == 0 && ok ? TRUE : FALSE;
}

BOOLEAN T_MMC_bComparePersonalizationData(char texts[4][21]) {
    for (int i = 0; i < 4; ++i)
        if (strncmp(texts[i], s_sProfileData.PersonalizationData[i], 20)) return FALSE;
    return TRUE;
}

void T_MMC_vUpdatePersonalizationData(char texts[4][21]) {
    if (db_task_mailbox(FCID("TNVR")) == 0) return;
    char cut[4][21] = {};
    for (int i = 0; i < 4; ++i)
        mmc_profile_copy_field(cut[i], 21, texts[i], strnlen(texts[i], 20));
    PERSONALIZATION_DATA_BLOCK b;
    pack_personal(cut, b);
    nvram_personal(CMD_ID_WRITE_PERSONALIZED, b);
}

void T_MMC_vHandleProfile(U32 slot) {
    const bool writable = s_sCardFlags[slot].bWriteEnabled;
    char root[128];
    if (!mmc_card_root(slot, root, sizeof root)) return;
    MMC_PROFILE_DATA card{};
    bool parsed = false;
    if (FILE* f = fs_open_regular((std::string(root) + "/profile.txt").c_str(), "rb")) {
        // A file longer than the read buffer counts as unreadable.
        char buf[kProfileBytes + 1];
        size_t got = fread(buf, 1, sizeof buf, f);
        fclose(f);
        if (got > 0 && got <= kProfileBytes)
            parsed = T_MMC_bParseProfile(buf, static_cast<int>(got), &card);
    }
    if (!parsed) {
        if (writable) {
            T_MMC_bFillProfileStruct(&s_sProfileData);
            T_MMC_bWriteProfileFile(slot);
        }
        return;
    }
    sync();
    T_MMC_bFillProfileStruct(&s_sProfileData);
    const U32* u = s_sProfileData.u32IdVals;
    const U32* c = card.u32IdVals;
    auto take_texts = [&] {
        if (!T_MMC_bComparePersonalizationData(card.PersonalizationData)) {
            T_MMC_vUpdatePersonalizationData(card.PersonalizationData);
            for (int i = 0; i < 4; ++i)
                mmc_profile_copy_field(s_sProfileData.PersonalizationData[i], 21,
                                       card.PersonalizationData[i],
                                       strnlen(card.PersonalizationData[i], 20));
        }
    };
    if (c[kSEDU] == u[kSEDU] && c[kSEIU] == u[kSEIU] && c[kSENU] == u[kSENU]) {
        take_texts();
        if (writable && differs(card, s_sProfileData)) T_MMC_bWriteProfileFile(slot);
    } else if (c[kSEDU] == 0 && c[kSEIU] == 0) {
        if (c[kSENU] == 1) {
            take_texts();
            if (writable) T_MMC_bWriteProfileFile(slot);
        } else if (c[kSENU] == 0) {
            take_texts();
        }
    }
}
