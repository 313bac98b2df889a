#pragma once

#include <QString>

#include <string>

namespace zvtest {

// A fresh folder for one test, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The source tree's resources folder.
std::string sourceResources();

// Where a test saves a screenshot for people to look at: $ZV_SCREENSHOT_DIR (the test
// environment sets one per run), else a folder under the system's temporary folder.
QString screenshotPath(const QString& fileName);

} // namespace zvtest
