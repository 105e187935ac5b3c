/*
 * Creates a randomly named directory, writes test files below it and deletes the tree on
 * destruction. An empty path marks an object that owns no directory.
 */
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace testing_support {

TempDir::TempDir(const std::string& prefix) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / (prefix + std::to_string(random()));
        std::error_code error;
        // False for a name that already exists, so a directory made by someone else is never
        // adopted and later deleted.
        if (std::filesystem::create_directory(candidate, error)) {
            path = candidate;
            return;
        }
    }
    // Fails the test without throwing; path stays empty.
    ADD_FAILURE() << "no temporary directory could be made in " << base.string();
}

TempDir::~TempDir() {
    if (!path.empty()) {
        std::error_code error;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(path, error);
    }
}

void TempDir::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path file = path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
    Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

std::wstring TempDir::Wide() const {
    // Widens char by char, which is right only for ASCII.
    const std::string s = path.string();
    return std::wstring(s.begin(), s.end());
}

} // namespace testing_support
