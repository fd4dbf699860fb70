// The photo-section reader's record cursor: the card reader's own.
#include "vchart/gp_appriv.h"

CHARTCONTEXT2* ap_SetRecordContext(CHARTCONTEXT2* pContext, SINT iChartId, UINT32 ulAddress) {
    return SetRecordContext(pContext, iChartId, ulAddress);
}

CHARTCONTEXT2* ap_SetRecordPointer(CHARTCONTEXT2* pContext, UINT32 ulAddress) {
    return SetRecordPointer(pContext, ulAddress);
}

CHARTCONTEXT2* ap_SetRecordReadingType(CHARTCONTEXT2* pContext, SINT iReadingType) {
    return SetRecordReadingType(pContext, iReadingType);
}

CHARTCONTEXT2* ap_MoveRecordPointer(CHARTCONTEXT2* pContext, SLONG slCount) {
    return MoveRecordPointer(pContext, slCount);
}

RECORDCONTEXT2* ap_NextRecord(RECORDCONTEXT2* pRecord) {
    return NextRecord(pRecord);
}

BOOL ap_IsEndOfRecord(const RECORDCONTEXT2* pRecord) {
    return IsEndOfRecord(pRecord);
}

BOOL ap_IsRecordDeleted(const RECORDCONTEXT2* pRecord) {
    return IsRecordDeleted(pRecord);
}

SINT ap_GetRecordTypeAndLength(RECORDCONTEXT2* pRecord) {
    return GetRecordTypeAndLength(pRecord);
}

SINT ap_GetNextRecordTypeAndLength(RECORDCONTEXT2* pRecord) {
    return GetNextRecordTypeAndLength(pRecord);
}

SINT ap_FindRecord(RECORDCONTEXT2* pRecord, SINT iWantedType) {
    return FindRecord(pRecord, iWantedType);
}
