#pragma once
// What the fuzz targets share: an in-memory file system for the extractors'
// output, a scratch folder for the input dump, the decoding of the option
// byte that leads each input, and the failure of a check.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/OutputFile.h"

namespace tallowby::fuzz {

// Output files kept in memory: faster than a disk, and the checks read them
// straight back. Thread-safe, since the writer threads write through it.
class MemoryFiles final : public FileOps {
  public:
    int open(const char* path, int flags, mode_t mode) override;
    ssize_t write(int fd, const void* data, std::size_t size) override;
    int close(int fd) override;
    int truncate(int fd, off_t length) override;

    std::map<std::string, std::string> files() const;
    std::size_t openCount() const;
    void clear();

  private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_files;
    std::map<int, std::string> m_open;
    int m_next = 3;
};

// A folder of this process's own, emptied between inputs and removed at exit.
class ScratchFolder {
  public:
    static ScratchFolder& instance();
    const std::string& path() const { return m_path; }
    // Writes the input dump and returns its path.
    std::string writeInput(std::string_view bytes, const char* name = "input.rdf");
    void empty();
    ~ScratchFolder();

  private:
    ScratchFolder();
    std::string m_path;
};

// The first byte of every input chooses how it is run; the rest is the dump.
struct Options {
    std::uint8_t bits = 0;
    std::string_view dump;
};
Options splitInput(const std::uint8_t* data, std::size_t size);

// The reader's chunk size: small ones cut tags and text between reads.
std::size_t chunkSizeFor(std::uint8_t bits);

// Prints what failed and aborts, which libFuzzer and the replay both catch.
[[noreturn]] void checkFailed(const char* target, const std::string& what);
#define FUZZ_CHECK(target, condition, what)                                                                  \
    do {                                                                                                     \
        if (!(condition)) ::tallowby::fuzz::checkFailed(target, std::string(#condition ": ") + (what));      \
    } while (0)

// Outside a parse libxml2 must have nothing to say, and during one the
// reader takes every word: anything reaching these handlers is a failure.
void trapLibraryOutput();

} // namespace tallowby::fuzz
