#include "data/ZVProjectPaths.h"

#include "platform/Paths.h"

#include <QDir>

namespace ZVProjectPaths {

namespace {

// The path below root with "/" separators, or "" when it is not strictly below.
QString below(const QString& root, const QString& path) {
    const QString r = QDir::cleanPath(root);
    const QString p = QDir::cleanPath(path);
    if (r.isEmpty() || p == r || !zv::isPathAtOrBelow(r, p)) {
        return {};
    }
    return p.mid(r.size() + (r.endsWith(QLatin1Char('/')) ? 0 : 1));
}

thread_local const RootsScope* tRoots = nullptr;

QString bundleRoot() {
    return tRoots ? tRoots->bundle : zv::Paths::materialsBundleRoot();
}

QString resourcesRoot() {
    return tRoots ? tRoots->resources : zv::Paths::resourcesRoot();
}

} // namespace

RootsScope::RootsScope()
    : bundle(zv::Paths::materialsBundleRoot()), resources(zv::Paths::resourcesRoot()), outer_(tRoots) {
    tRoots = this;
}

RootsScope::~RootsScope() {
    tRoots = outer_;
}

QString builtInForm(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    // The bundle first: an installed editor keeps it inside the resources folder, and both trees
    // must give the same form.
    const QString inBundle = below(bundleRoot(), path);
    if (!inBundle.isEmpty()) {
        return kBundleForm + QLatin1Char('/') + inBundle;
    }
    const QString inResources = below(resourcesRoot(), path);
    return inResources.isEmpty() ? QString() : QLatin1Char('@') + inResources;
}

QString builtInPath(const QString& stored) {
    if (stored.size() < 2 || !stored.startsWith(QLatin1Char('@'))) {
        return {};
    }
    QString relative = stored.mid(1);
    if (!relative.contains(QLatin1Char('/'))) {
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    const QString bundle = kBundleForm.mid(1) + QLatin1Char('/');
    if (relative.startsWith(bundle)) {
        return zv::pathBelow(bundleRoot(), relative.mid(bundle.size()));
    }
    return zv::pathBelow(resourcesRoot(), relative);
}

bool isInBundleFolder(const QString& path, const QString& folder) {
    const QString rest = below(bundleRoot(), path);
    return rest.section(QLatin1Char('/'), 0, 0) == folder && rest.contains(QLatin1Char('/'));
}

QString resolveRelative(const QString& stored, const QString& projectFolder) {
    if (stored.startsWith(QLatin1Char('?'))) {
        // Only the leading marker stands for the project's folder; the rest must stay inside it.
        return zv::pathBelow(projectFolder, stored.mid(1));
    }
    if (!stored.isEmpty() && QDir::isRelativePath(stored) && !stored.startsWith(QLatin1Char('*')) &&
        !stored.startsWith(QLatin1Char('@'))) {
        // Plain relative paths belong to the project's folder, never the working directory.
        return QDir::cleanPath(projectFolder + QLatin1Char('/') + stored);
    }
    return {};
}

} // namespace ZVProjectPaths
