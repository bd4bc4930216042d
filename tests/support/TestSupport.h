#pragma once
// Small helpers shared by the test programs: a temporary folder that cleans
// up after itself and whole-file reads and writes.

#include <filesystem>
#include <string>

namespace tallowby::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
void writeGzip(const std::string& path, const std::string& content);

// The project's source folder (for samples), from the environment ctest sets.
std::string sourceDir();
std::string binaryDir();

} // namespace tallowby::test
