#pragma once
// A file the run writes (the trace, a replay), through a stream whose every write is checked: the first
// failure is kept with its reason (the disk full, the folder gone), so the run can say which file could not
// be written and why instead of leaving it cut short in silence.
#include <memory>
#include <ostream>
#include <string>

namespace sim {

class OutputFile : public std::ostream {
public:
    // Creates or empties the file at `path`; ok() is false, with the reason, when it cannot.
    explicit OutputFile(std::string path);
    // Closes the file; a failure here is lost, so call Close() first to hear of it.
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool ok() const;
    // Why the open, a write, the flush or the close failed first ("No space left on device"); empty while
    // every one succeeded. Writes after a failure are dropped.
    const std::string& error() const;
    const std::string& path() const { return path_; }
    // Hands what is buffered to the file. False (see error()) when it could not be written.
    bool Flush();
    // Flushes and closes; false when anything written since the open was not all taken.
    bool Close();

private:
    class Buffer;
    std::string path_;
    std::unique_ptr<Buffer> buffer_;
};

}  // namespace sim
