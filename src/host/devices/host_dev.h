// Device access of the unit's drivers on a PC.
//
// The drivers keep their device paths and calls; these wrappers decide what
// a path is here. The frame buffers, the sonar coprocessor, the paddle wheel
// and the buzzer are emulated in-process (their handles are real descriptors
// of /dev/null, so they never collide with other files); the keypad is a
// FIFO and the serial ports are pseudo-terminals under KORVID_ROOT. Every
// other path, and every other handle, goes straight to the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// open(2) of a unit path ("/dev/fb1", "/dev/ttyS0" ...); -1 with errno.
int host_open(const char* unit_path, int flags);
int host_close(int fd);
ssize_t host_read(int fd, void* buf, size_t count);
ssize_t host_write(int fd, const void* buf, size_t count);
// ioctl(2) with one pointer (or integer) argument.
int host_ioctl(int fd, unsigned long request, void* arg);
void* host_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int host_munmap(void* addr, size_t length);

// Starts what an outside program uses to drive the unit: the control FIFO
// ($KORVID_ROOT/host/control), the keypad FIFO and the presenter window.
// Idempotent; called by the first host_open and by the board set-up.
void host_devices_start();

// Records the rate the unit set on a serial port ("/dev/ttyS0" ...) in
// $KORVID_ROOT/host/ttyS0.baud (the number and a line end), so that a
// simulated peer can talk only at its own rate, as a real device does.
// Nothing without a root.
void host_serial_set_baud(const char* unit_path, unsigned baud);

// Adds the control command "NAME PATH", which writes the text `dump` makes
// into PATH (a file under the root, as "settings" does). `dump` runs in the
// control FIFO's thread.
void host_control_add_dump(const char* name, std::string (*dump)());

// Adds lines at the end of the dump NAME, for a box of another owner that
// stands over what the dump's owner shows (the navigation's question over a
// menu). `tail` runs in the control FIFO's thread after the dump itself.
void host_control_add_dump_tail(const char* name, std::string (*tail)());

// Adds the control command "NAME ARGS": `run` gets the rest of the line and
// returns whether it did what was asked. It runs in the control FIFO's thread.
void host_control_add_command(const char* name, bool (*run)(const std::string& args));

// While the emulated sonar coprocessor answers a fixed number of pings
// (KORVID_SONAR_PINGS), its ping clock in milliseconds: a fixed step for
// each ping answered so far, so that the same pings get the same times in
// every run. False, and *ms untouched, while it answers for ever.
bool host_sonar_ping_time_ms(uint32_t* ms);

// KORVID_BOAT_HELD=1 keeps the simulator's boat where it starts, stopped, so
// that a picture held for a test shows no speed, course or position that
// follows how long the run took to get there. False when unset.
bool host_boat_held();

// KORVID_RECORD_STEP_MS=N (10 to 1000) makes the autopilot link task look at
// the boat's position every N ms while the unit records a path by itself,
// so that a test reaches a recording's last point without sitting through a
// second a point; every other duty of that task keeps its one-second tick.
// 1000, the unit's own step, when unset.
uint32_t host_record_step_ms();
