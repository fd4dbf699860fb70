// The review's previews from a card, read alone: a recording's header and a
// screenshot's preview file, bytes into their records.
#pragma once

#include "platform/services/t_mmc_record.h"
#include "platform/services/t_mmc_snapshot.h"

// The 64 header bytes into the record (every field from big-endian).
void T_MMC_vDecodeRecordHeader(const U8* pu8Raw, SONAR_RECORD_THUMB_HEADER* pHeader);
// The THUMBNAIL_FILE_BYTES bytes of a preview file into the record (every
// field from big-endian).
void T_MMC_vDecodeThumbnail(const U8* pu8Raw, THUMBNAIL_DATA_FILE* pThumbnail);
