// The photo-section reader's own record cursor: the same record format and
// behaviour as the card reader's calls of the same names without "ap_"
// (Gp2Chart.h), read through the same card accessors.
#pragma once

#include "vchart/Gp2Chart.h"

// Signature at address 4 of an aerial-photo file.
constexpr UINT32 AP_PHOTO_SIGNATURE = 0x1103EF70u;

CHARTCONTEXT2* ap_SetRecordContext(CHARTCONTEXT2* pContext, SINT iChartId, UINT32 ulAddress);
CHARTCONTEXT2* ap_SetRecordPointer(CHARTCONTEXT2* pContext, UINT32 ulAddress);
CHARTCONTEXT2* ap_SetRecordReadingType(CHARTCONTEXT2* pContext, SINT iReadingType);
CHARTCONTEXT2* ap_MoveRecordPointer(CHARTCONTEXT2* pContext, SLONG slCount);
RECORDCONTEXT2* ap_NextRecord(RECORDCONTEXT2* pRecord);
BOOL ap_IsEndOfRecord(const RECORDCONTEXT2* pRecord);
BOOL ap_IsRecordDeleted(const RECORDCONTEXT2* pRecord);
SINT ap_GetRecordTypeAndLength(RECORDCONTEXT2* pRecord);
SINT ap_GetNextRecordTypeAndLength(RECORDCONTEXT2* pRecord);
SINT ap_FindRecord(RECORDCONTEXT2* pRecord, SINT iWantedType);
