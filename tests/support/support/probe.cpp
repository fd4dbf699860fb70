#include "support/probe.h"

#include "support/files.h"
#include "support/wait.h"

namespace support {

Probe::Probe(const std::string& command, const std::string& out)
    : out_(out), in_(popen((command + " > '" + out + "' 2>&1").c_str(), "we")) {
    // "e": later children must not hold our end of its standard input.
}

Probe::~Probe() {
    close();
}

void Probe::send(const std::string& line) {
    if (!in_) return;
    fprintf(in_, "%s\n", line.c_str());
    fflush(in_);
}

std::string Probe::output() const {
    return read_file(out_);
}

bool Probe::says(const std::string& text) const {
    return output().find(text) != std::string::npos;
}

size_t Probe::count(const std::string& text) const {
    const std::string all = output();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        ++n;
    return n;
}

std::string Probe::ask(const std::string& command, const std::string& prefix) {
    const size_t from = output().size();
    send(command);
    std::string line;
    eventually([&] {
        const std::string text = output();
        const size_t at = text.find(prefix, from);
        const size_t end = at == std::string::npos ? std::string::npos : text.find('\n', at);
        if (end == std::string::npos) return false;
        line = text.substr(at + prefix.size(), end - at - prefix.size());
        return true;
    });
    return line;
}

void Probe::close() {
    if (in_) pclose(in_);
    in_ = nullptr;
}

} // namespace support
