#pragma once
// What the fuzz targets share: a file holding the input for parsers that read files, and a reader
// that takes small values off the front of the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace tv::fuzz {

// The input written to a file of its own for each process (libFuzzer may run several).
inline std::filesystem::path InputFile(const uint8_t* data, size_t size, const char* name) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tankview-fuzz-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// Small values from the front of the input, then the rest as it is.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    bool empty() const { return at_ >= size_; }
    // Up to `n` bytes.
    std::span<const uint8_t> take(size_t n) {
        const size_t k = std::min(n, size_ - std::min(at_, size_));
        std::span<const uint8_t> s(data_ + at_, k);
        at_ += k;
        return s;
    }
    std::span<const uint8_t> rest() { return take(size_); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A broken promise of the code under test: libFuzzer keeps the input that made it.
inline void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace tv::fuzz
