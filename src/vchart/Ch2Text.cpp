// The card's languages, its text resources and the port-services directory.
#include "vchart/Gp2Chart.h"
#include "vchart/ch2_internal.h"

#include <algorithm>

namespace {

constexpr UINT16 kFirstTextId = 9;
constexpr UINT32 kLanguageEntry = 7;
constexpr UINT32 kAddressEntry = 4;

struct TEXT_OUT {
    UCHAR* buffer;
    UINT16* size;
};

// Copies an entry's text: the caller's room at most, and for 16-bit
// characters whole characters only (low byte first, as stored). The size
// says what was copied.
void copy_text(CHARTCONTEXT2* c, UINT32 length, bool unicode, TEXT_OUT out) {
    UINT32 n = std::min<UINT32>(length, *out.size);
    if (unicode) n &= ~1u;
    for (UINT32 i = 0; i < n; ++i)
        out.buffer[i] = static_cast<UCHAR>(ch2_ReadByte(c));
    *out.size = static_cast<UINT16>(n);
}

// Scans a record's entries from the cursor up to end for the identifier.
bool scan_entries(CHARTCONTEXT2* c, UINT32 end, UINT16 id, bool unicode, TEXT_OUT out) {
    while (static_cast<U64>(c->Address) + 4 <= end) {
        const UINT16 entry = static_cast<UINT16>(ch2_ReadWord(c));
        const UINT32 length = static_cast<UINT32>(ch2_ReadWord(c));
        if (entry > id) return false;
        if (entry == id) {
            copy_text(c, length, unicode, out);
            return true;
        }
        MoveRecordPointer(c, static_cast<SLONG>(length));
    }
    return false;
}

// A text missing in the selected language is looked for in the first.
ERRORCODE fall_back(const RESOURCECONTEXT2* res, UINT16 id, UCHAR* buffer, UINT16* size,
                    UINT16 room, SINT selected) {
    if (selected == 0) return CH2_WARN_TEXT_NOT_FOUND;
    *size = room;
    return GetResourceTextFromLanguage(res->iChartDeviceId, id,
                                       &res->sLanguageDirectory.sLanglist[0], buffer, size);
}

bool presence_fails(SINT chart) {
    return ch2_ChartPresence(chart) != GP_OK;
}

} // namespace

ERRORCODE ch2_LoadLanguageDirectory(SINT iChartId, RESOURCECONTEXT2* pResource, SINT* piCount) {
    *piCount = 0;
    const ERRORCODE presence = ch2_ChartPresence(iChartId);
    if (presence != GP_OK) return presence;
    RECORDCONTEXT2 rc{};
    SetRecordContext(&rc.sChartContext, iChartId, 0);
    if (FindRecord(&rc, CH2_REC_LANGUAGE_DIRECTORY) != CH2_REC_LANGUAGE_DIRECTORY)
        return CH2_ERR_NO_LANGUAGE_DIRECTORY;
    LANGUAGEDIRECTORY2& d = pResource->sLanguageDirectory;
    d.iNumOfLanguages = 0;
    // The list has room for ten languages; a longer directory is cut there.
    for (UINT32 n = rc.ulRecordLength / kLanguageEntry;
         n > 0 && d.iNumOfLanguages < CH2_MAX_LANGUAGES; --n) {
        LANGUAGEDIRECTORYITEM2& l = d.sLanglist[d.iNumOfLanguages];
        l.cLanguage[0] = static_cast<UCHAR>(ch2_ReadByte(&rc.sChartContext));
        l.cLanguage[1] = static_cast<UCHAR>(ch2_ReadByte(&rc.sChartContext));
        l.ucUnicodeIndicator = static_cast<UCHAR>(ch2_ReadByte(&rc.sChartContext));
        l.ulAddressOfTheResourceTable = ch2_ReadLong(&rc.sChartContext);
        d.iNumOfLanguages += 1;
    }
    *piCount = d.iNumOfLanguages;
    return presence_fails(iChartId) ? CH2_WARN_NO_CHART : GP_OK;
}

ERRORCODE ch2_SetLanguage(const char* pcLanguage, RESOURCECONTEXT2* pResource) {
    const LANGUAGEDIRECTORY2& d = pResource->sLanguageDirectory;
    for (SINT i = 0; i == 0 || i < std::min(d.iNumOfLanguages, CH2_MAX_LANGUAGES); ++i) {
        if (d.sLanglist[i].cLanguage[0] == static_cast<UCHAR>(pcLanguage[0]) &&
            d.sLanglist[i].cLanguage[1] == static_cast<UCHAR>(pcLanguage[1])) {
            pResource->usCurrentlySelectedLanguage = static_cast<UINT16>(i);
            return GP_OK;
        }
    }
    return CH2_WARN_UNKNOWN_LANGUAGE;
}

ERRORCODE ch2_GetLanguage(char* pcLanguage, const RESOURCECONTEXT2* pResource) {
    const LANGUAGEDIRECTORYITEM2& l = pResource->sLanguageDirectory.sLanglist[std::min<SINT>(
        pResource->usCurrentlySelectedLanguage, CH2_MAX_LANGUAGES - 1)];
    pcLanguage[0] = static_cast<char>(l.cLanguage[0]);
    pcLanguage[1] = static_cast<char>(l.cLanguage[1]);
    return GP_OK;
}

ERRORCODE ch2_LoadTextResourceTable(RESOURCECONTEXT2* pResource) {
    const LANGUAGEDIRECTORY2& d = pResource->sLanguageDirectory;
    if (pResource->usCurrentlySelectedLanguage >= d.iNumOfLanguages ||
        pResource->usCurrentlySelectedLanguage >= CH2_MAX_LANGUAGES)
        return CH2_ERR_LANGUAGE_INDEX;
    RESOURCETABLE2& t = pResource->sTextResourceTable;
    t.iNumOfEntries = 0;
    t.bAllIndexed = FALSE;
    RECORDCONTEXT2 rc{};
    SetRecordContext(
        &rc.sChartContext, pResource->iChartDeviceId,
        d.sLanglist[pResource->usCurrentlySelectedLanguage].ulAddressOfTheResourceTable);
    CHAIN_GUARD guard(pResource->iChartDeviceId);
    while (guard.step(rc.sChartContext.Address)) {
        const UINT32 at = rc.sChartContext.Address;
        const SINT type = GetRecordTypeAndLength(&rc);
        if (type == CH2_REC_LINK) break;
        if (type == CH2_REC_TEXT_RESOURCE) {
            if (t.iNumOfEntries >= CH2_MAX_TEXT_RECORDS) {
                // The search past the table starts with this record: after
                // it, its own texts could never be found.
                t.ulAddressOfFirstRecordOutsideTable = at;
                return CH2_WARN_TEXT_TABLE_FULL;
            }
            t.usMinId[t.iNumOfEntries] = static_cast<UINT16>(ch2_ReadWord(&rc.sChartContext));
            t.usMaxId[t.iNumOfEntries] = static_cast<UINT16>(ch2_ReadWord(&rc.sChartContext));
            t.ulStartAddress[t.iNumOfEntries] = rc.sChartContext.Address;
            t.ulEndAddress[t.iNumOfEntries] = rc.ulNextRecordAddress;
            t.iNumOfEntries += 1;
        }
        NextRecord(&rc);
    }
    // At the end record, or where a damaged chain was given up.
    t.ulAddressOfFirstRecordOutsideTable = rc.ulNextRecordAddress;
    t.bAllIndexed = TRUE;
    return GP_OK;
}

ERRORCODE GetResourceTextFromLanguage(SINT iChartId, UINT16 usId,
                                      const LANGUAGEDIRECTORYITEM2* pLanguage, UCHAR* pBuffer,
                                      UINT16* pusSize) {
    RECORDCONTEXT2 rc{};
    SetRecordContext(&rc.sChartContext, iChartId, pLanguage->ulAddressOfTheResourceTable);
    CHAIN_GUARD guard(iChartId);
    while (guard.step(rc.sChartContext.Address)) {
        const SINT type = GetRecordTypeAndLength(&rc);
        if (type == CH2_REC_LINK) break;
        if (type == CH2_REC_TEXT_RESOURCE && rc.ulRecordLength >= 4) {
            const UINT16 lo = static_cast<UINT16>(ch2_ReadWord(&rc.sChartContext));
            const UINT16 hi = static_cast<UINT16>(ch2_ReadWord(&rc.sChartContext));
            if (lo <= usId && usId <= hi) {
                return scan_entries(&rc.sChartContext, rc.ulNextRecordAddress, usId,
                                    pLanguage->ucUnicodeIndicator == 1, {pBuffer, pusSize})
                           ? GP_OK
                           : CH2_WARN_TEXT_NOT_FOUND;
            }
        }
        NextRecord(&rc);
    }
    return CH2_WARN_TEXT_NOT_FOUND;
}

ERRORCODE ch2_GetResourceText(UINT16 usId, const RESOURCECONTEXT2* pResource, UCHAR* pBuffer,
                              UINT16* pusSize) {
    if (usId < kFirstTextId) {
        pBuffer[0] = 0;
        return CH2_WARN_TEXT_ID;
    }
    const LANGUAGEDIRECTORY2& d = pResource->sLanguageDirectory;
    const SINT selected =
        std::min<SINT>(pResource->usCurrentlySelectedLanguage, CH2_MAX_LANGUAGES - 1);
    const LANGUAGEDIRECTORYITEM2& language = d.sLanglist[selected];
    const RESOURCETABLE2& t = pResource->sTextResourceTable;
    const SINT chart = pResource->iChartDeviceId;
    const UINT16 room = *pusSize;
    ERRORCODE r = CH2_WARN_TEXT_NOT_FOUND;
    const SINT n = std::clamp(t.iNumOfEntries, 0, CH2_MAX_TEXT_RECORDS);
    if (n == 0) {
        r = GetResourceTextFromLanguage(chart, usId, &language, pBuffer, pusSize);
    } else if (usId > t.usMaxId[n - 1]) {
        // Past every indexed record: only a table that filled up has more
        // of the language's records after it (what follows a language's
        // end record is not the language's).
        if (t.bAllIndexed) return fall_back(pResource, usId, pBuffer, pusSize, room, selected);
        LANGUAGEDIRECTORYITEM2 outside = language;
        outside.ulAddressOfTheResourceTable = t.ulAddressOfFirstRecordOutsideTable;
        r = GetResourceTextFromLanguage(chart, usId, &outside, pBuffer, pusSize);
    } else {
        SINT lo = 0, hi = n - 1;
        while (lo <= hi) {
            const SINT mid = (lo + hi + 1) / 2;
            if (usId < t.usMinId[mid]) {
                hi = mid - 1;
            } else if (usId > t.usMaxId[mid]) {
                lo = mid + 1;
            } else {
                CHARTCONTEXT2 c;
                SetRecordContext(&c, chart, t.ulStartAddress[mid]);
                if (scan_entries(&c, t.ulEndAddress[mid], usId, language.ucUnicodeIndicator == 1,
                                 {pBuffer, pusSize}))
                    r = GP_OK;
                break;
            }
        }
    }
    if (r == GP_OK) return r;
    return fall_back(pResource, usId, pBuffer, pusSize, room, selected);
}

ERRORCODE ch2_LoadBluePagesDirectory(SINT iChartId, BLUEPAGESCONTEXT2* pBluePages) {
    const ERRORCODE presence = ch2_ChartPresence(iChartId);
    if (presence != GP_OK) return presence;
    pBluePages->ulNextAddress = 0xFFFFFFFFu;
    RECORDCONTEXT2 rc{};
    SetRecordContext(&rc.sChartContext, iChartId, 0);
    if (FindRecord(&rc, CH2_REC_PORT_DIRECTORY) != CH2_REC_PORT_DIRECTORY) {
        pBluePages->iChartId = -1;
        pBluePages->ulBeginAddress = pBluePages->ulEndAddress = 0xFFFFFFFFu;
        return CH2_WARN_NO_PORT_DIRECTORY;
    }
    pBluePages->iChartId = iChartId;
    pBluePages->ulBeginAddress = rc.ulRecordAddress;
    pBluePages->ulEndAddress = rc.ulRecordAddress + rc.ulRecordLength;
    return ch2_ChartPresence(iChartId);
}

ERRORCODE ch2_GetBluePagesAddress(BLUEPAGESCONTEXT2* pBluePages, ULONG* pulAddress, SINT iFirst) {
    *pulAddress = 0xFFFFFFFFu;
    if (pBluePages->iChartId == -1) return CH2_WARN_NO_PORT_DIRECTORY;
    if (iFirst == 1) pBluePages->ulNextAddress = pBluePages->ulBeginAddress;
    // Whole addresses only: a walk not started, or at a cut last entry,
    // has ended too.
    if (pBluePages->ulNextAddress < pBluePages->ulBeginAddress ||
        static_cast<U64>(pBluePages->ulNextAddress) + kAddressEntry > pBluePages->ulEndAddress)
        return CH2_WARN_END_OF_PORT_DIRECTORY;
    const ERRORCODE presence = ch2_ChartPresence(pBluePages->iChartId);
    if (presence != GP_OK) return presence;
    CHARTCONTEXT2 c;
    SetRecordContext(&c, pBluePages->iChartId, pBluePages->ulNextAddress);
    *pulAddress = ch2_ReadLong(&c);
    pBluePages->ulNextAddress += kAddressEntry;
    return ch2_ChartPresence(pBluePages->iChartId);
}
