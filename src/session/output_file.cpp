/*
 * Gives a run's output stream a file descriptor whose errors are kept. Text put into the stream
 * collects in a 64 KiB buffer, which goes to the file when it fills, on a flush and at the close.
 * The first failing system call sets the error, and from then on ok() is false and later text is
 * thrown away.
 */
#include "session/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <streambuf>

namespace sim {

class OutputFile::Buffer : public std::streambuf {
public:
    explicit Buffer(const std::string& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) Failed(errno);
        setp(bytes_, bytes_ + sizeof bytes_);
    }
    ~Buffer() override { Close(); }

    bool Close() {
        if (fd_ < 0) return error_.empty();
        Drain();
        if (::close(fd_) != 0) Failed(errno);
        fd_ = -1;
        return error_.empty();
    }
    bool Drain() {
        const char* at = pbase();
        while (at < pptr() && error_.empty() && fd_ >= 0) {
            const ssize_t n = ::write(fd_, at, size_t(pptr() - at));
            // A signal can interrupt a write before it takes a byte; the same bytes are tried
            // again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                Failed(n < 0 ? errno : ENOSPC);
                break;
            }
            at += n;
        }
        setp(bytes_, bytes_ + sizeof bytes_);  // what could not be written is dropped
        return error_.empty();
    }
    const std::string& error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        // Draining empties the whole buffer, so there is room below for the character that did not
        // fit.
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    void Failed(int code) {
        // Later failures keep the first reason.
        if (error_.empty()) error_ = std::strerror(code != 0 ? code : EIO);
    }

    int fd_ = -1;
    std::string error_;
    char bytes_[1 << 16];
};

OutputFile::OutputFile(std::string path)
    : std::ostream(nullptr), path_(std::move(path)), buffer_(std::make_unique<Buffer>(path_)) {
    rdbuf(buffer_.get());
    // Must follow rdbuf(), which clears the stream's state and would wipe the bit.
    if (!buffer_->error().empty()) setstate(std::ios::badbit);
}

OutputFile::~OutputFile() {
    rdbuf(nullptr);
}

bool OutputFile::ok() const {
    return buffer_->error().empty();
}

const std::string& OutputFile::error() const {
    return buffer_->error();
}

bool OutputFile::Flush() {
    flush();
    return ok();
}

bool OutputFile::Close() {
    flush();
    return buffer_->Close();
}

}  // namespace sim
