// The emulated devices of the host board, as the control FIFO, the
// presenter and tests reach them.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

// One open handle of an emulated device.
class HostDevice {
  public:
    virtual ~HostDevice() = default;
    virtual ssize_t read(void* buf, size_t count);
    virtual ssize_t write(const void* buf, size_t count);
    virtual int ioctl(unsigned long request, void* arg);
    virtual void* mmap(size_t length, off_t offset);
};

// Screen geometry of the unit.
constexpr int HOST_SCREEN_W = 800;
constexpr int HOST_SCREEN_H = 480;
constexpr U16 HOST_COLOR_KEY = 0x8401;

// ---- frame buffers (host_fb.cpp)
// A handle of "/dev/fb0", "/dev/fb1" or "/dev/fb2" (n = 0..2).
HostDevice* host_fb_open(int n);
// The picture a person sees: the overlay page on display merged over the
// graphics plane by the colour key (top row first, 800 x 480); with
// overlayOnly the overlay page alone, the colour key where the plane (the 3D
// frame Mesa draws) would show through.
void host_screen_grab(std::vector<U16>& pixels, bool overlayOnly = false);
// Frames copied into "/dev/fb2" so far (the video-out sink) and page flips
// of the overlay.
U32 host_fb_flip_count();
// The display's counters: 60 Hz periods of the monotonic clock and overlay
// page flips.
std::string host_fb_display_text();
// The graphics plane, writable (the 3D renderer's read-back lands here).
U16* host_fb_graphics_plane();

// ---- PNG (host_png.cpp): RGB565 pixels, top row first. False on failure.
bool host_png_write(const std::string& path, const U16* pixels, int width, int height);
// 8-bit RGB triples, top row first (the tools' pictures use it too).
bool host_png_write_rgb(const std::string& path, const U8* rgb, int width, int height);
// The PNG file of RGB565 pixels, in memory.
bool host_png_encode(const U16* pixels, int width, int height, std::vector<U8>& out);
// RGB565 -> 8-bit channels, full scale kept full scale.
inline void host_rgb565_to_rgb(U16 c, U8* out) {
    out[0] = static_cast<U8>(((c >> 11) & 31) * 255 / 31);
    out[1] = static_cast<U8>(((c >> 5) & 63) * 255 / 63);
    out[2] = static_cast<U8>((c & 31) * 255 / 31);
}
// Decodes a PNG written by host_png_write (8-bit RGB, no interlace) back to
// RGB565; false for anything else.
bool host_png_read(const std::string& path, std::vector<U16>& pixels, int& width, int& height);

// ---- sonar coprocessor (host_sonar.cpp)
HostDevice* host_sonar_open();
// Scene switches.
void host_sonar_set_transducer(bool connected);
void host_sonar_set_supply_volts(double volts);
void host_sonar_set_water_temp(double celsius);     // what the transducer's sensor reads
void host_sonar_set_depth(double metres);           // a flat bottom at this depth
void host_sonar_set_scene(const std::string& name); // "default", "flat", "shelf"
void host_sonar_reset(unsigned seed);
// From now on answers `pings` pings (frames that listen longer than the
// transducer check), then none; UINT64_MAX answers for ever. KORVID_SONAR_PINGS
// sets it at the start.
void host_sonar_limit_pings(U64 pings);
// While the answers are limited, answers `pings` more before falling silent
// again; false (and nothing changes) while it answers for ever.
bool host_sonar_more_pings(U64 pings);

// ---- paddle wheel (host_pwheel.cpp)
HostDevice* host_pwheel_open();
void host_pwheel_set_knots(double knots);
// Pulse frequency in Hz the sensor gives at a speed (inverse of the speed
// calibration table of the unit).
double host_pwheel_hz_for_knots(double knots);

// ---- buzzer (host_buzzer.cpp): tones logged to $KORVID_ROOT/host/tones.log
HostDevice* host_buzzer_open();
std::string host_tones_log_path();

// ---- keypad (host_keypad.cpp)
// Makes the keypad FIFO and keeps a writer on it; the descriptor presses
// keys (native struct input_event records). -1 without KORVID_ROOT.
int host_keypad_writer();
void host_keypad_send(unsigned code, int value);

// ---- serial ports (host_serial.cpp)
// Creates the pseudo-terminal pair behind a serial device path and its
// links: dev/ttyS0 (the unit's side) and host/ttyS0 (the far end of the
// cable). False when the path is no serial port or no root is set.
bool host_serial_prepare(const std::string& unit_path);

// ---- control FIFO (host_control.cpp)
void host_control_start();
// Runs one control command line. False, with a log line saying why, for a
// line that is unknown, malformed, out of range or cannot be carried out.
bool host_control_command(const std::string& line);

// ---- presenter (host_presenter.cpp)
void host_presenter_start();
