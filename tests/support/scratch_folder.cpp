#include "support/scratch_folder.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace qzdev::test {
namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    const fs::path base = fs::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 pick((static_cast<uint64_t>(seed()) << 32) ^ seed());
    // create_directory makes the folder only where none was: a name another
    // process took is tried again with another.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("qzdev-test-" + std::to_string(pick() % 1000000000000ull));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all);
            path_ = candidate;
            return;
        }
        if (error) throw std::system_error(error, "cannot make a scratch folder in " + base.string());
    }
    throw std::runtime_error("no free scratch folder name in " + base.string());
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;  // a destructor cannot fail; what stays is seen by the suite's check
    fs::remove_all(path_, ignored);
}

std::string ScratchFolder::PathOf(const std::string& name) const { return (path_ / name).string(); }

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
    const std::string file = PathOf(name);
    std::ofstream(file) << text;
    return file;
}

std::string ScratchFolder::WriteBytes(const std::string& name, std::string_view bytes) const {
    const std::string file = PathOf(name);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

}  // namespace qzdev::test
