// The downrigger link unit's registers: where each thing lies, the replies
// decoded and checked, the configuration block built and compared, and the
// store demonstration's weight steps. Registers in, records out: no task,
// mail or setting, so it is tested and fuzzed on its own.
#pragma once

#include "accessory/bus/t_downrigger.h"

constexpr U16 DL_REG_ATTENTION = 4;
constexpr U16 DL_REG_RESET = 7;
constexpr U16 DL_RESET_COMMAND = 0xA5;
constexpr U16 DL_REG_PROBE = 17; // 17..21, the first probe
constexpr int DL_PROBE_REGISTERS = 5;
constexpr U16 DL_REG_DEPTH = 32;  // average sonar depth, quarter-feet
constexpr U16 DL_REG_COUNTS = 35; // 35 downriggers, 36 unused, 37 probes
constexpr int DL_COUNT_REGISTERS = 3;
constexpr U16 DL_REG_COMMAND = 50; // 1 stop all, 0 park all
constexpr U16 DL_COMMAND_STOP_ALL = 1, DL_COMMAND_PARK_ALL = 0;
constexpr U16 DL_REG_STATUS = 368;
constexpr int DL_BLOCK_REGISTERS = 14;
// The relayed record of the unit link: the block's 13 settings, the active
// and lost flags, the link, the tab and the deepest bottom.
constexpr int DL_RELAYED_CONFIG_REGISTERS = 17;

// Offsets in a downrigger's configuration block.
enum : U16 {
    DL_BLOCK_MODE = 0,
    DL_BLOCK_SPEED_UP = 1,
    DL_BLOCK_SPEED_DOWN = 2,
    DL_BLOCK_CYCLE_TIME = 3,
    DL_BLOCK_WAVE = 4,
    DL_BLOCK_PIC = 5,
    DL_BLOCK_REEL = 6,
    DL_BLOCK_PARK = 7,
    DL_BLOCK_OFFSET = 8,
    DL_BLOCK_MAX_DEPTH = 9,
    DL_BLOCK_UPPER = 10,
    DL_BLOCK_LOWER = 11,
    DL_BLOCK_MAX_BOTTOM = 12,
    DL_BLOCK_MANUAL = 13,
};

// First register of downrigger n's (0..5) configuration block.
constexpr U16 dl_block_register(int n) {
    return static_cast<U16>(82 + 32 * n);
}
// Registers of a status read for n downriggers.
constexpr int dl_status_registers(int n) {
    return 2 + 2 * n;
}

// The registers of a read reply (3 head bytes, then high byte first), when
// it is one of exactly nRegisters; NULL for anything else: an exception, a
// byte count other than asked, fewer bytes than it announces.
const U8* dl_reply_registers(const U8* pu8Reply, U32 u32Bytes, int nRegisters);
// Register i of a checked reply's registers.
inline U16 dl_register(const U8* pu8Registers, int i) {
    return static_cast<U16>(pu8Registers[2 * i] << 8 | pu8Registers[2 * i + 1]);
}

// A status (from register 368): the counts, then per downrigger its
// reported mode and its depth (0 for a depth of 0 or less).
struct DlStatus {
    U8 u8Downriggers;
    U8 u8Probes;
    U32 au32Mode[DL_MAX_DOWNRIGGERS];
    U32 au32Depth[DL_MAX_DOWNRIGGERS];
};
// Decodes nRegisters registers of a status; FALSE for a count above 6. A
// status whose count changed was asked for the old count: only the
// downriggers its registers hold are decoded.
bool dl_decode_status(const U8* pu8Registers, int nRegisters, DlStatus* pStatus);
// The unit counts (registers 35 to 37); FALSE for a count above 6.
bool dl_decode_counts(const U8* pu8Registers, U8* pu8Downriggers, U8* pu8Probes);
// The first probe (registers 17 to 21), its light limited to 99.
VTP_CONTROL dl_decode_probe(const U8* pu8Registers);

// The configuration block as the record gives it (low 16 bits of each).
void dl_block_values(const DOWNRIGGER_CONTROL* pDr, U16 au16Block[DL_BLOCK_REGISTERS]);
// The registers a configuration write sends: from +0, 13 registers (14 in
// manual mode) for an active downrigger; from +1, 12 registers for an idle
// one, so that the write never starts it.
void dl_block_write(const DOWNRIGGER_CONTROL* pDr, U16* pu16First, int* pnCount);
// TRUE when a block read back holds the record's values that count in its
// mode.
bool dl_block_matches(const DOWNRIGGER_CONTROL* pDr, const U8* pu8Registers);
// Fills the record from the unit link's relayed record.
void dl_decode_relayed_config(const U8* pu8Registers, DOWNRIGGER_CONTROL* pDr);

// The store demonstration: a weight's step per tick by its speed, and a
// move towards a target that never passes it.
U32 dl_sim_step(U32 u32Speed);
U32 dl_sim_move(U32 u32Depth, U32 u32Target, U32 u32Step);
