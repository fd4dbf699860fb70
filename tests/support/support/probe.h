// A helper program a test drives one line at a time through its standard
// input, reading what it writes from a file: the probes that run one
// subsystem of the unit in a process of their own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace support {

class Probe {
  public:
    // Starts `command` through the shell with its output (and errors) going
    // to the file `out`.
    Probe(const std::string& command, const std::string& out);
    // Closes its standard input and waits for it to end.
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool ok() const { return in_ != nullptr; }
    // One line to its standard input.
    void send(const std::string& line);
    // Everything it wrote so far.
    std::string output() const;
    bool says(const std::string& text) const;
    // How often `text` occurs in what it wrote.
    size_t count(const std::string& text) const;
    // Sends `command` and returns the rest of the first line starting with
    // `prefix` written after it ("" when none comes within the wait limit).
    std::string ask(const std::string& command, const std::string& prefix);
    // Closes its standard input and waits for it to end.
    void close();

  private:
    std::string out_;
    FILE* in_ = nullptr;
};

} // namespace support
