#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The files the editor keeps for the user and writes back (lists, indexes, caches, settings):
// how they are read, and how the user hears of what went wrong with them.
namespace zv {

// The interface's words for `key`: the layer that owns the language tables installs the lookup
// (this layer sits below them); a program without it gets `english`. Any thread.
QString words(const char* key, const char* english);
void setWordsLookup(std::function<QString(const QString& key)> lookup);
// Why reading or writing a file failed (an errno), in the interface language: the part that
// follows a sentence naming the file. Without the lookup, the system's own text.
QString failureReason(int code);

namespace notice {
// Tells the user (on the main thread, through the teller the shell installs; before that the
// texts wait for it). Any thread.
void tell(const QString& text);
// As tell(), once per run for the same text: a damaged file is named once, not at every read.
void tellOnce(const QString& text);
// The shell's way of showing a notice; none: the texts wait (and go to the log).
void setTeller(std::function<void(const QString&)> teller);
// What was told (or is waiting) since the start or the last clear; for tests.
QStringList toldSoFar();
void clearForTesting();
} // namespace notice

enum class OwnFileState {
    Missing,    // nothing at the path
    Read,       // read whole
    SetAside,   // did not read whole: moved to `keptAs`; `salvaged` says whether a part was read
    LeftInPlace // could not be read at all, or not moved aside: stays, and is not written over
};

struct OwnFileRead {
    OwnFileState state = OwnFileState::Missing;
    bool salvaged = false;
    QString keptAs;  // where a damaged file now is
    QString problem; // what the user was told; "" when the file read or was missing
};

// The one way the editor reads such a file. `decode` gets the bytes and answers whether they read
// whole; when they do not, it may still have taken what it could (`salvaged`). A file that does not
// read whole is moved aside as "<path>.bad" (".bad2", … : no earlier copy is replaced) before anything
// is written at its name, and the user is told once, naming both; what could be read of it is used.
// A file that cannot be read at all (closed to us, not a regular file, too large) or that cannot
// be moved aside stays where it is and is protected: writeFileAtomically refuses to replace it.
// `what` names the file for the user ("The list of your own music").
OwnFileRead readOwnFile(const QString& path, const QString& what, qint64 maxBytes,
                        const std::function<bool(const QByteArray& bytes, bool* salvaged)>& decode);

// Files that must not be written over in this run (see readOwnFile).
void protectFromOverwrite(const QString& path);
void releaseOverwriteProtection(const QString& path);
bool isProtectedFromOverwrite(const QString& path);

// Text stored as UTF-16 or UTF-32 (with a byte-order mark, or recognisably so by its zero bytes)
// as UTF-8; `converted` says whether it was. Other bytes come back as they are.
QByteArray asUtf8Text(const QByteArray& bytes, bool* converted = nullptr);

// The folders below `root`, to `depth` levels (root itself included): where writers of a cache
// tree leave their temporaries.
QStringList foldersBelow(const QString& root, int depth);

namespace json {

// What can still be read of a document cut short (or followed by something else): the text up
// to the last complete value, its open arrays and objects closed. nullopt when nothing is.
std::optional<Json> salvage(std::string_view text);

enum class Root { Object, Array };
// readOwnFile for a JSON file: one that is not a whole document of the `root` kind in UTF-8 is
// set aside and the user told; `out` gets the document, what could be salvaged of it (the part
// before a cut, the content of a text in UTF-16 or UTF-32), or an empty one of the kind.
OwnFileRead readOwnFile(const QString& path, const QString& what, Root root, Json* out);

} // namespace json

} // namespace zv
