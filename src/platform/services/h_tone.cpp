// The beeper host layer.
#include "platform/services/h_tone.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_utils.h"
#include "host/devices/host_dev.h"

#include <fcntl.h>

namespace {
int s_nHandle = -1;
} // namespace

void H_TONE_vInit(void) {}

void H_TONE_vStartTone(F32 fFrequency) {
    if (s_nHandle < 0 && !opt_notone) {
        s_nHandle = host_open("/dev/buzzer0", O_WRONLY);
        if (s_nHandle <= 0) s_nHandle = host_open("/dev/buzzer", O_WRONLY);
        if (s_nHandle <= 0) s_nHandle = -1;
    }
    if (s_nHandle < 0) return;
    // The device takes the frequency in Hz as one little-endian word.
    U8 word[4];
    ByteWriter(word, sizeof word).u32le(static_cast<U32>(static_cast<S32>(fFrequency)));
    host_write(s_nHandle, word, sizeof word);
}

void H_TONE_vStopTone(void) {
    if (s_nHandle < 0) return;
    host_close(s_nHandle);
    s_nHandle = -1;
}
