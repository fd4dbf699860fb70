// The satellite weather receiver as this unit uses it: bus unit 5, its
// registers, the status records it delivers as byte images in consecutive
// registers, the grid cell and the place record. Registers are 16-bit and
// big-endian on the bus; a record's byte 2i is the high byte of its
// register i.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>

constexpr U8 WEATHERLINK_ADDRESS = 5;

// Register numbers.
constexpr U16 XMW_REG_ATTENTION_ACK = 4;
constexpr U16 XMW_REG_RESTART = 7;
constexpr U16 XMW_REG_STATUS = 32; // 32 to 37
constexpr U16 XMW_STATUS_REGISTERS = 6;
constexpr U16 XMW_REG_DIAGNOSTIC_MODE = 35;
constexpr U16 XMW_REG_CLEAR_NVM = 40;
constexpr U16 XMW_REG_POWER_UP = 48;
constexpr U16 XMW_POWER_UP_REGISTERS = 13;
constexpr U16 XMW_REG_SIGNAL_QUALITY = 80; // the report's age, then the report
constexpr U16 XMW_SIGNAL_QUALITY_REGISTERS = 29;
constexpr U16 XMW_REG_SW_VERSION = 112;
constexpr U16 XMW_SW_VERSION_REGISTERS = 9;
constexpr U16 XMW_REG_HW_VERSION = 128;
constexpr U16 XMW_HW_VERSION_REGISTERS = 2;
constexpr U16 XMW_REG_SW_MODULE = 144;
constexpr U16 XMW_SW_MODULE_REGISTERS = 4;
constexpr U16 XMW_REG_BLOCK_REQUEST = 160; // longitude, latitude, extent code
constexpr U16 XMW_REG_POINT = 176;         // longitude, latitude; then the two result words
constexpr U16 XMW_REG_PLACES = 256;        // 14 registers a place
constexpr U16 XMW_PLACE_REGISTERS = 14;
constexpr U16 XMW_REG_SEGMENTS = 8192; // 32 registers a segment
constexpr U16 XMW_SEGMENT_REGISTERS = 32;
constexpr U16 XMW_SEGMENTS = 64;

constexpr U16 XMW_RESTART_VALUE = 0x00A5;
constexpr U16 XMW_CLEAR_NVM_VALUE = 0x4550;

// Attention word (register 32): bit 0 marks it pending; then one bit per
// record waiting to be read, read in this order.
constexpr U16 XMW_ATTENTION_PENDING = 0x0001;
constexpr U16 XMW_ATTENTION_POWER_UP = 0x0004;
constexpr U16 XMW_ATTENTION_SIGNAL_QUALITY = 0x0008;
constexpr U16 XMW_ATTENTION_SW_VERSION = 0x0010;
constexpr U16 XMW_ATTENTION_HW_VERSION = 0x0020;
constexpr U16 XMW_ATTENTION_SW_MODULE = 0x0040;

// The firmware image the unit carries; its first four bytes are not sent.
constexpr size_t XMW_CODE_SIZE = 88464;
constexpr size_t XMW_CODE_SKIP = 4;

// Status records, as byte images.
typedef struct {
    U8 status_code;
    U8 status_detail;
    U8 sdars_type;
    U8 dsp_sw_version;
    U8 dsp_sw_date[4];
    U8 xm_sacs;
    U8 xm_rats;
    U8 last_sid0;
    U8 last_extract_type;
    U8 xmstack_sw_version;
    U8 xmstack_sw_date[4];
    U8 hwid_length;
    char hwid[8];
} CBM_POWERUP_CONFIRM;
static_assert(sizeof(CBM_POWERUP_CONFIRM) == 26);

typedef struct {
    U8 status_code, status_detail, signal_status, sat_terr_ant_status, tuner_lock_status;
    U8 sat1_qpsk_status_1, sat2_qpsk_status_1, terr_mcm_status_1;
    U8 sat1_tdm_status_1, sat2_tdm_status_1, terr_tdm_status_1;
    U8 sat1_ber_msb, sat1_ber_lsb, sat2_ber_msb, sat2_ber_lsb, terr_ber_msb, terr_ber_lsb;
    U8 rs_error_byte_msb, rs_error_byte_lsb, rs_error_block_msb, rs_error_block_lsb;
    U8 agc_1, agc_2, sat1_cn_1, sat2_cn_1;
    U8 sat1_qpsk_status_2, sat2_qpsk_status_2, terr_mcm_status_2;
    U8 sat1_tdm_status_2, sat2_tdm_status_2, terr_tdm_status_2;
    U8 sat1_cn_2, sat2_cn_2, tuner_status, sync_status, audio_dec_bitrate, audio_dec_status;
    U8 mcm_nco_status_1_msb, mcm_nco_status_1_lsb, mcm_nco_status_2_msb, mcm_nco_status_2_lsb;
    U8 sat1_nco_status_1_msb, sat1_nco_status_1_lsb, sat1_nco_status_2_msb, sat1_nco_status_2_lsb;
    U8 sat2_nco_status_1_msb, sat2_nco_status_1_lsb, sat2_nco_status_2_msb, sat2_nco_status_2_lsb;
    U8 rs_word_avg_msb, rs_word_avg_lsb, rs_sat_symbol_avg_msb, rs_sat_symbol_avg_lsb;
    U8 rs_ter_symbol_avg_msb, rs_ter_symbol_avg_lsb;
} CBM_ENHANCED_SIGNAL_QUALITY;
static_assert(sizeof(CBM_ENHANCED_SIGNAL_QUALITY) == 55);

typedef struct {
    U8 status_code, status_detail, cfm_msg_type;
    U8 cbmstack_version, cbmstack_month, cbmstack_day, cbmstack_century, cbmstack_year;
    U8 xmstack_version, xmstack_month, xmstack_day, xmstack_century, xmstack_year;
    U8 DSP_version, DSP_month, DSP_day, DSP_century, DSP_year;
} CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA;
static_assert(sizeof(CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA) == 18);

typedef struct {
    U8 status_code, status_detail, cfm_msg_type, hardware_specific;
} CBM_DIAGNOSTIC_CONFIRM_HWVERSION_DATA;
static_assert(sizeof(CBM_DIAGNOSTIC_CONFIRM_HWVERSION_DATA) == 4);

typedef struct {
    U8 status_code, status_detail, cfm_msg_type;
    U8 swmodule_version, swmodule_month, swmodule_day, swmodule_century, swmodule_year;
} CBM_DIAGNOSTIC_CONFIRM_SWMODULEVERSION_DATA;
static_assert(sizeof(CBM_DIAGNOSTIC_CONFIRM_SWMODULEVERSION_DATA) == 8);

// One grid cell of 1/16 degree: the current-conditions word and the
// advisory word, as the receiver delivers them.
typedef struct {
    U16 u16CurrentData;
    U16 u16AdvisoryData;
} WEATHER_DATA;

// Current word.
constexpr U16 XMW_CUR_SHEAR_NOW = 0x0001;
constexpr U16 XMW_CUR_SHEAR = 0x0002;
constexpr U16 XMW_CUR_HAIL_NOW = 0x0004;
constexpr U16 XMW_CUR_HAIL = 0x0008;
constexpr U16 XMW_CUR_CODE_MASK = 0x0F00;
constexpr U16 XMW_CUR_LIGHTNING = 0x2000;
// The first cell's current word of a block the receiver has no data for.
constexpr U16 XMW_NO_DATA_BLOCK = 0x8000;
// Advisory word.
constexpr U16 XMW_ADV_WIND_MASK = 0x0003;
constexpr U16 XMW_ADV_FORECAST_MASK = 0x000C;
constexpr U16 XMW_ADV_VISIBILITY_MASK = 0x0030;
constexpr U16 XMW_ADV_STORM = 0x0040;
constexpr U8 XMW_NO_ALERT = 0x80;

// The weather codes the tables cover, and the one that stands for none.
constexpr U8 XMW_WEATHER_CODES = 15;
constexpr U8 XMW_CODE_NO_DATA = 7;

// Place records.
constexpr size_t XMW_PLACE_BYTES = 28;
constexpr U16 XMW_CITIES = 156;
constexpr U16 XMW_PLACE_TABLE = 512;
constexpr U16 XMW_NO_PLACE = 511;
