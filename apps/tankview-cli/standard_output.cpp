/*
 * Provides a stream buffer that writes straight to a file descriptor with write(2). It buffers
 * output unless the descriptor is a terminal, keeps the first error and writes nothing after it.
 * finish flushes, closes the descriptor and returns that error once. CheckedStandardOutput points
 * std::cout at such a buffer and turns an incomplete write into a failing exit code.
 */
#include "standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "core/file_replacement.h"
#include "core/translation.h"

namespace tv::cli {

StandardOutput::StandardOutput(int fd) : fd_(fd), unbuffered_(::isatty(fd) == 1) {
    // For a terminal the put area is empty, so every character goes through overflow and is
    // written at once.
    setp(buffer_, buffer_ + (unbuffered_ ? 0 : sizeof buffer_));
}

StandardOutput::~StandardOutput() {
    finish();
}

bool StandardOutput::writeAll(const char* data, size_t size) {
    while (size > 0 && error_ == 0) {
        const ssize_t n = ::write(fd_, data, size);
        // An interrupted write is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing without an error would only repeat itself.
            error_ = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return error_ == 0;
}

bool StandardOutput::flushBuffer() {
    const size_t pending = static_cast<size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + (unbuffered_ ? 0 : sizeof buffer_));
    // After a failure nothing more is written: a later part without the earlier one is no better.
    return writeAll(buffer_, pending);
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
    if (!flushBuffer()) return traits_type::eof();
    // EOF here is only a flush request, and it succeeds.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    if (unbuffered_) return writeAll(&ch, 1) ? c : traits_type::eof();
    *pptr() = ch;
    pbump(1);
    return c;
}

std::streamsize StandardOutput::xsputn(const char* s, std::streamsize n) {
    // The data fits in the space left, so it is only copied.
    if (n <= epptr() - pptr()) {
        traits_type::copy(pptr(), s, static_cast<size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }
    // Too large for the space left: pending data is flushed first to keep the order, then this
    // data is written directly.
    if (!flushBuffer() || !writeAll(s, static_cast<size_t>(n))) return 0;
    return n;
}

int StandardOutput::sync() {
    return flushBuffer() ? 0 : -1;
}

int StandardOutput::finish() {
    if (finished_) return error_;
    finished_ = true;
    flushBuffer();
    // A close error is kept only when no earlier error exists; EINTR is not counted as one.
    if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
    return error_;
}

// The previous buffer is restored in the destructor.
CheckedStandardOutput::CheckedStandardOutput() : previous_(std::cout.rdbuf(&output_)) {}

CheckedStandardOutput::~CheckedStandardOutput() {
    std::cout.rdbuf(previous_);
}

int CheckedStandardOutput::exitCode(int code) {
    std::cout.flush();
    const int error = output_.finish();
    if (error == 0) return code;
    std::cerr << "tankview-cli: "
              << core::TranslateFormat("стандартный вывод не записан полностью: {}",
                                       core::FileErrorReason(error))
              << "\n";
    // An existing failure code is kept; only success becomes 1.
    return code == 0 ? 1 : code;
}

}  // namespace tv::cli
