// TempDir: a new, empty directory under the system's temporary directory,
// removed with everything in it when the object goes. Builds on every
// platform of the test suite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "quenmar-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes a file below the directory, creating its parent directories.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    void Write(const std::string& relative, const std::string& text) const;
    // The directory as wide text (the temporary directory's path is ASCII).
    std::wstring Wide() const;

    std::filesystem::path path;
};

} // namespace testing_support
