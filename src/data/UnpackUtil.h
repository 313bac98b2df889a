#pragma once

#include <QString>

#include <functional>
#include <optional>

// Unpacking of downloaded material packages (zip). An entry that would land outside the target
// folder (absolute, "..", a link in the zip or a link already standing in the folder) refuses the
// whole package. Entries are streamed to disk; the total size and each entry's packing ratio are capped.
class UnpackUtil {
public:
    // Material packages unpack to at most this much, hold at most kMaxEntries entries, and every
    // entry may be at most kMaxRatio times its packed size (real pictures, clips and settings pack
    // far less well; deflate cannot pack a small file that far at all).
    static constexpr quint64 kMaxUnpackedBytes = 2ULL * 1024 * 1024 * 1024;
    static constexpr qint64 kMaxEntries = 10000;
    static constexpr quint64 kMaxRatio = 200;

    // Unpacks into the zip's own folder when the folder two levels up is named "transition",
    // "effect" or "mediaAnimate" (any case), else into the folder above. The zip's path, or none on failure.
    static std::optional<QString> unpackPackage(const QString& zipPath);
    // Unpacks every entry below `destination` (created when missing); false on any refused or
    // unreadable entry. Entries written before a refusal stay.
    static bool unzipFileAtPath(const QString& zipPath, const QString& destination);
    // Zips every file and folder below `directory` as entries named `entryPrefix` + its relative
    // path. The zip appears only whole: a failure, or `isCancelled` answering true between entries,
    // leaves no new file at `zipPath` (a file already there stays). `progressBlock` gets 0 to 1.
    static bool createZipFileWithDirectory(const QString& directory, const QString& zipPath,
                                           const QString& entryPrefix,
                                           const std::function<void(double)>& progressBlock,
                                           const std::function<bool()>& isCancelled);
    // Whether a zip entry name stays below the folder it is unpacked into.
    static bool isSafeEntryName(const QString& name);
    // Writes the folder into "<folder>.zip" beside it, every entry under one top folder named like
    // the folder; files and empty folders become entries. `progress` gets the fraction done after
    // each entry. The project's archive cancel flag is read before each entry: a cancel deletes
    // the zip. True when every entry was written and the zip closed properly.
    static bool createZipFileWithDirectory(const QString& folder, const std::function<void(double)>& progress = {});
};
