// The review's previews as a card holds them: a screenshot's preview file
// and a recording's 64-byte header, read field by field (big-endian).
#include "platform/previews/mmc_previews.h"

#include "core/runtime/byte_cursor.h"

void T_MMC_vDecodeThumbnail(const U8* raw, THUMBNAIL_DATA_FILE* t) {
    if (!raw || !t) return;
    ByteReader r(raw, THUMBNAIL_FILE_BYTES);
    t->Version = r.u8();
    t->WaypointValid = r.u8();
    t->Priority = r.u8();
    r.skip(3);
    t->u16Depth = r.u16be();
    t->u32DateTime = r.u32be();
    t->x = static_cast<S32>(r.u32be());
    t->y = static_cast<S32>(r.u32be());
    r.copy(t->cName, 12);
    t->cName[11] = 0;
    for (COLOR& c : t->ImageData)
        c = r.u16be();
}

void T_MMC_vDecodeRecordHeader(const U8* raw, SONAR_RECORD_THUMB_HEADER* h) {
    if (!raw || !h) return;
    ByteReader r(raw, 64);
    h->u8Version = r.u8();
    h->u8WaterType = r.u8();
    h->u8BatteryVoltage = r.u8();
    h->bWaypointValid = r.u8();
    h->u32ModelNumber = r.u32be();
    h->u32Temperature = r.u32be();
    h->u32Pressure = r.u32be();
    h->RecordingStartWaypoint.u8Status = r.u8();
    h->RecordingStartWaypoint.u8Icon = r.u8();
    h->RecordingStartWaypoint.u16Depth = r.u16be();
    h->RecordingStartWaypoint.u32DateTime = r.u32be();
    h->RecordingStartWaypoint.x = static_cast<S32>(r.u32be());
    h->RecordingStartWaypoint.y = static_cast<S32>(r.u32be());
    r.copy(h->RecordingStartWaypoint.cName, 12);
    h->RecordingStartWaypoint.cName[11] = 0;
    h->u32NumberOfPings = r.u32be();
    h->u32TotalTimeMs = r.u32be();
    h->u32PingSizeBytes = r.u32be();
    h->u32FirstPingPeriodMs = r.u32be();
    h->u32BeamMask = r.u32be();
}
