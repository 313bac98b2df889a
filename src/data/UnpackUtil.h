#pragma once

#include <QString>

#include <optional>

// Unpacking of downloaded material packages (zip). An entry that would land outside the target
// folder (absolute, "..", a link) refuses the whole package.
class UnpackUtil {
public:
    // Unpacks into the zip's own folder when its path names "/transition", "/effect" or
    // "/mediaAnimate" (any case), else into the folder above. The zip's path, or none on failure.
    static std::optional<QString> unpackPackage(const QString& zipPath);
    // Unpacks every entry below `destination` (created when missing); false on any refused or
    // unreadable entry. Entries written before a refusal stay.
    static bool unzipFileAtPath(const QString& zipPath, const QString& destination);
    // Whether a zip entry name stays below the folder it is unpacked into.
    static bool isSafeEntryName(const QString& name);
};
