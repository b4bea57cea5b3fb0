#pragma once

#include "platform/db/errors.h"

#include <QString>
#include <QStringList>

namespace ui {

// A settings file could not be written; the file on disk is left as it was.
class IniFileError : public AgendixError {
public:
    using AgendixError::AgendixError;
};

// Reads and writes a Windows-style INI file one key at a time. Every read looks at the file, so
// a change made by another object or process is seen at once; the parsed file is kept and
// parsed again only when the file's size, modification time or identity changed. Every write
// re-reads the file, changes only the one line concerned and replaces the file atomically,
// keeping comments, blank lines, order, unknown lines and line endings as they were.
//
// Format: "[section]" lines, "key=value" lines, lines starting with ';' are comments. Section
// and key names compare without regard to case. A value is everything after the first '=' and
// is kept as text exactly (commas, quotes, '=' and ';' included); only the blanks (spaces and
// tabs) around names and values are not part of them, as in Windows, so a value written with
// leading or trailing blanks reads back without them. A missing or unreadable file, section or
// key reads as the default. Encoding is UTF-8; both LF and CRLF files are read, and a write
// keeps the style the file has (LF for a new file).
class IniFile {
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const noexcept { return fileName_; }

    // How many times a settings file was parsed, and how many reads asked for one, in this
    // process (for the benchmarks and tests).
    static quint64 parseCount();
    static quint64 readCount();

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // Decimal, with an optional sign; anything else (empty, "12abc", "0x10", out of range)
    // reads as the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // Read as an integer, any non-zero value meaning true; "true" or "yes" are not integers and
    // so read as the default.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Writes throw IniFileError when the file cannot be replaced, or when a name or value
    // cannot be stored on one line (a line break in it, a '=' in a key, a ']' in a section).
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    // Written as 1 or 0.
    void writeBool(const QString& section, const QString& key, bool value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Key names of the section in file order, spelled as in the file.
    QStringList readSection(const QString& section) const;

    void deleteKey(const QString& section, const QString& key);
    // Removes the section with its keys and the comments inside it.
    void eraseSection(const QString& section);

    // Makes the file readable and writable by its owner only (0600), now if it exists and on
    // every later rewrite; for a file that holds a password.
    void restrictToOwner();
    bool isRestrictedToOwner() const noexcept { return restrictedToOwner_; }

private:
    QString fileName_;
    bool restrictedToOwner_ = false;
};

}  // namespace ui
