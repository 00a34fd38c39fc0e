// Writing a file so that a failed write never harms the file it replaces.
//
// The bytes go to a new temporary file in the target's own folder. Only when
// every byte has been written and flushed to disk does a rename put the new
// file in the target's place; a rename within one file system is atomic, so
// the folder holds either the old file whole or the new file whole. On any
// failure, and whenever the writer is destroyed without a commit, the
// temporary file is removed and the old file is left as it was.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file for path. False when the target cannot be
    // replaced (its folder is missing or read-only, it is not a regular file,
    // or it may not be written) or the temporary file cannot be made.
    bool open(const std::string& path);
    // Appends bytes. False once any write has failed; the file is then
    // spoilt and commit will refuse it.
    bool write(const void* data, std::size_t size);
    // Puts the complete file in the target's place. False on any failure,
    // in which case the temporary file is gone and the target untouched.
    bool commit();

private:
    bool flush();
    bool write_through(const unsigned char* data, std::size_t size);
    void discard();

    int fd_ = -1;
    std::string target_;
    std::string temporary_;
    std::vector<unsigned char> buffer_;
    std::size_t buffered_ = 0;
    long long written_ = 0;
    bool failed_ = false;
};
