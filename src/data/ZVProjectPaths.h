#pragma once

#include <QString>

// The project file's path forms that both the reader and the writer must agree on.
namespace ZVProjectPaths {

// The prefix of built-in materials: "@Materials.bundle" followed by the path below the bundle
// (whichever tree the editor runs from), or "@" and the path below the resources folder.
inline const QString kBundleForm = QStringLiteral("@Materials.bundle");

// A built-in material's file form ("/" separators), or "" when the path is not built in.
QString builtInForm(const QString& path);
// The path a built-in form ("@…", either separator) names; "" when it climbs out of its root
// or is no built-in form.
QString builtInPath(const QString& stored);
// Whether a path (in memory form) lies in the bundle's folder `folder` ("sticker", "effect", …).
bool isInBundleFolder(const QString& path, const QString& folder);

// The file a relative form names in a project whose folder is `projectFolder`: "?" for the
// folder itself ("?Material/a.mp4"), or a plain relative path; "" when it climbs out of the folder
// or is no relative form. `stored` has "/" separators.
QString resolveRelative(const QString& stored, const QString& projectFolder);

// While one lives on a thread, the built-in roots are looked up once rather than on every call
// (each look-up asks the file system): for a whole project converted in one go.
class RootsScope {
public:
    RootsScope();
    ~RootsScope();
    RootsScope(const RootsScope&) = delete;
    RootsScope& operator=(const RootsScope&) = delete;

    QString bundle;
    QString resources;

private:
    const RootsScope* outer_;
};

} // namespace ZVProjectPaths
