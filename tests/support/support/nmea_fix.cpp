#include "support/nmea_fix.h"

#include <cstdio>
#include <unistd.h>

namespace support {

std::string nmea_sentence(const std::string& body) {
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

SteadyFix::~SteadyFix() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void SteadyFix::start(int fd) {
    fd_ = fd;
    thread_ = std::thread([this] {
        while (!stop_) {
            send();
            usleep(250000);
        }
    });
}

void SteadyFix::restart(int fd) {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    stop_ = false;
    start(fd);
}

void SteadyFix::move_to(const std::string& at) {
    std::lock_guard<std::mutex> hold(lock_);
    at_ = at;
}

void SteadyFix::at_time(const std::string& time) {
    std::lock_guard<std::mutex> hold(lock_);
    time_ = time;
}

void SteadyFix::motion(const std::string& knots, const std::string& course) {
    std::lock_guard<std::mutex> hold(lock_);
    knots_ = knots;
    course_ = course;
}

void SteadyFix::send() {
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::string& body :
         {"GPGGA," + time_ + "," + at_ + ",1,08,0.9,1.0,M,0.0,M,,",
          "GPRMC," + time_ + ",A," + at_ + "," + knots_ + "," + course_ + ",121226,,,A"}) {
        const std::string line = nmea_sentence(body);
        if (write(fd_, line.data(), line.size()) < 0) return;
    }
}

} // namespace support
