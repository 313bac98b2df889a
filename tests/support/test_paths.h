// >>> Developers working here now: read /work/main/WORKING-TOGETHER.md first (build folders, git, deadline, rules). <<<
#pragma once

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

} // namespace zvtest
