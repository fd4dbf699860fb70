// Memory-card driver: watches the device folder for card block devices,
// finds each slot's device through sysfs, mounts and unmounts the cards and
// keeps a status record per slot. It only wakes the card service task
// (SEMA_TIMER_MMC); that task decides what happens with a card.
#pragma once

#include "core/runtime/types.h"

typedef enum : U32 {
    NO_CARD_PRESENT = 1,
    MMC_CARD_PRESENT = 2,
    SD_CARD_PRESENT = 3,
    HCSD_CARD_PRESENT = 4,
    CARD_ERROR = 5,
    CHART_CARD_PRESENT = 6,
} CARD_PRESENT;

void DD_SD_vInit(void);
BOOLEAN DD_SD_bIsCardPresent(U32 slot);
// How many times the watcher has seen the slot's card go. A card pulled and
// put back (or another put in) before the card task looks is present
// again by then: only this count shows that it went.
U32 DD_SD_u32Removals(U32 slot);
BOOLEAN DD_SD_bInitCard(U32 slot);
void DD_SD_vUmount(U32 slot);
BOOLEAN DD_SD_bIsHardwareWriteEnabled(U32 slot);
CARD_PRESENT DD_SD_eReadCardType(U32 slot);
void DD_SD_vWriteProtect(U32 slot, U32 flags);
void DD_SD_vSetCallback(void* pQuery);
