// Record cursor of the card reader: headers, lengths and chain walks.
#include "vchart/Gp2Chart.h"

#include "chart/access/u_chart_cache.h"
#include "vchart/ch2_internal.h"

CHAIN_GUARD::CHAIN_GUARD(SINT chartId, CH2WALK* pWalk) : walk_(pWalk != nullptr ? pWalk : &own_) {
    if (pWalk == nullptr) ch2_walk_reset(&own_);
    if (walk_->ulLimit == 0)
        walk_->ulLimit = U_CHART_CACHE_u32GetChartFileSize(static_cast<U32>(chartId)) / 3 + 1;
    limit_ = walk_->ulLimit;
}

CHARTCONTEXT2* SetRecordContext(CHARTCONTEXT2* pContext, SINT iChartId, UINT32 ulAddress) {
    pContext->ChartId = iChartId;
    pContext->Address = ulAddress;
    pContext->ReadingType = 0;
    return pContext;
}

CHARTCONTEXT2* SetRecordPointer(CHARTCONTEXT2* pContext, UINT32 ulAddress) {
    pContext->Address = ulAddress;
    return pContext;
}

CHARTCONTEXT2* SetRecordReadingType(CHARTCONTEXT2* pContext, SINT iReadingType) {
    pContext->ReadingType = iReadingType;
    return pContext;
}

CHARTCONTEXT2* MoveRecordPointer(CHARTCONTEXT2* pContext, SLONG slCount) {
    pContext->Address += static_cast<UINT32>(slCount);
    return pContext;
}

CHARTCONTEXT2* ResetRecordPointer(CHARTCONTEXT2* pContext) {
    pContext->Address = 0;
    return pContext;
}

RECORDCONTEXT2* NextRecord(RECORDCONTEXT2* pRecord) {
    pRecord->sChartContext.Address = pRecord->ulNextRecordAddress;
    return pRecord;
}

BOOL IsEndOfRecord(const RECORDCONTEXT2* pRecord) {
    return pRecord->sChartContext.Address >= pRecord->ulNextRecordAddress ? TRUE : FALSE;
}

BOOL NotEndOfRecord(const RECORDCONTEXT2* pRecord) {
    return IsEndOfRecord(pRecord) ? FALSE : TRUE;
}

BOOL IsRecordValid(const RECORDCONTEXT2* pRecord) {
    return (pRecord->usRecordType & CH2_HDR_VALID) != 0 ? TRUE : FALSE;
}

BOOL IsRecordDeleted(const RECORDCONTEXT2* pRecord) {
    return IsRecordValid(pRecord) ? FALSE : TRUE;
}

UINT16 SkipBlockWithinRecord(CHARTCONTEXT2* pContext) {
    const UINT16 n = static_cast<UINT16>(ch2_ReadWord(pContext));
    pContext->Address += n;
    return n;
}

SINT GetRecordTypeAndLength(RECORDCONTEXT2* pRecord) {
    CHARTCONTEXT2* c = &pRecord->sChartContext;
    pRecord->usRecordType = static_cast<UINT16>(ch2_ReadWord(c));
    switch ((pRecord->usRecordType >> CH2_HDR_WIDTH_SHIFT) & 3) {
    case 0:
        pRecord->ucNoOfBytesForLengthsWithinRecord = 1;
        pRecord->ulRecordLength = static_cast<UINT32>(ch2_ReadByte(c));
        break;
    case 1:
        pRecord->ucNoOfBytesForLengthsWithinRecord = 2;
        pRecord->ulRecordLength = static_cast<UINT32>(ch2_ReadWord(c));
        break;
    default:
        pRecord->ucNoOfBytesForLengthsWithinRecord = 4;
        pRecord->ulRecordLength = ch2_ReadLong(c);
        break;
    }
    pRecord->ulRecordAddress = c->Address;
    pRecord->ulNextRecordAddress = pRecord->ulRecordAddress + pRecord->ulRecordLength;
    return pRecord->usRecordType & CH2_HDR_TYPE_MASK;
}

SINT GetNextRecordTypeAndLength(RECORDCONTEXT2* pRecord) {
    pRecord->sChartContext.Address = pRecord->ulNextRecordAddress;
    return GetRecordTypeAndLength(pRecord);
}

SINT FindRecord(RECORDCONTEXT2* pRecord, SINT iWantedType) {
    CHAIN_GUARD guard(pRecord->sChartContext.ChartId);
    while (guard.step(pRecord->sChartContext.Address)) {
        const SINT type = GetRecordTypeAndLength(pRecord);
        if (type == iWantedType && IsRecordValid(pRecord)) return type;
        if (type != CH2_REC_LINK) {
            NextRecord(pRecord);
            continue;
        }
        const UINT32 next = ch2_ReadLong(&pRecord->sChartContext);
        if (next == CH2_END_OF_CHAIN) return 0;
        pRecord->sChartContext.Address = next;
    }
    return 0;
}
