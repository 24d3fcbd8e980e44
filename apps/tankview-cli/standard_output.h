#pragma once
// The standard output of tankview-cli, checked: what a command prints (a document, a report, an
// overview) is often redirected into a file, and a full disk or a closed pipe must not leave a cut
// or empty file behind an exit code of success. Every write(2) is checked and its first failure
// kept; finish() flushes, closes the descriptor (where a file system reports a deferred write
// error last) and says whether everything arrived.
#include <streambuf>
#include <string>

namespace tv::cli {

class StandardOutput : public std::streambuf {
  public:
    explicit StandardOutput(int fd = 1);
    ~StandardOutput() override;
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // Flushes what is buffered and closes the descriptor; the first error number of any write,
    // the flush or the close, or 0 when everything was written.
    int finish();
    // The first error number so far (0 for none).
    int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    bool writeAll(const char* data, size_t size);
    bool flushBuffer();

    int fd_;
    bool unbuffered_;  // a terminal: what is written shows at once (a reading's progress)
    int error_ = 0;
    bool finished_ = false;
    char buffer_[1 << 16];
};

// Puts a StandardOutput under std::cout for the life of the object, and gives it back after.
class CheckedStandardOutput {
  public:
    CheckedStandardOutput();
    ~CheckedStandardOutput();
    CheckedStandardOutput(const CheckedStandardOutput&) = delete;
    CheckedStandardOutput& operator=(const CheckedStandardOutput&) = delete;

    // The exit code after a command that gave `code`: a failed standard output turns a success
    // into 1 and is said on the standard error stream with its reason; a failure keeps its code.
    int exitCode(int code);

  private:
    StandardOutput output_;
    std::streambuf* previous_;
};

}  // namespace tv::cli
