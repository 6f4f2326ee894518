// SPDX-License-Identifier: MIT
// The output of --strict, held until the input is accepted.
#ifndef DNSARRAY_TOOLS_HELDOUTPUT_H
#define DNSARRAY_TOOLS_HELDOUTPUT_H

#include <cstddef>
#include <string>

namespace tool {

// Output held back until the input is accepted: in memory up to a bound,
// then in an unnamed temporary file, so that its size costs no memory.
class HeldOutput {
public:
    HeldOutput() = default;
    ~HeldOutput();
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    void put(const char* data, std::size_t size);
    // Writes all that is held to `fd`, and holds nothing after.
    void release(int fd, const std::string& name);

private:
    static constexpr std::size_t kInMemory = std::size_t{1} << 20;
    std::string memory_;
    int spill_ = -1;
    std::string spillName_;  // the directory, for a message
};

}  // namespace tool

#endif
