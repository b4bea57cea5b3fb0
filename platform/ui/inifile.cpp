#include "platform/ui/inifile.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QStringView>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace ui {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The file is kept as raw lines so that every line a write does not touch goes back
// byte-for-byte, whatever its encoding or line break.
struct Line {
    QByteArray text;  // without its line break
    QByteArray eol;   // "\n" or "\r\n"; empty for a last line without one
};

struct Document {
    QByteArray bom;
    std::vector<Line> lines;
    QByteArray newline = QByteArrayLiteral("\n");
};

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name;
    QString value;
};

Document parseDocument(const QByteArray& bytes) {
    Document doc;
    qsizetype pos = 0;
    const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    if (bytes.startsWith(bom)) {
        doc.bom = bom;
        pos = bom.size();
    }
    bool styleKnown = false;
    while (pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        if (lf < 0) {
            doc.lines.push_back({bytes.mid(pos), {}});
            break;
        }
        const bool crlf = lf > pos && bytes.at(lf - 1) == '\r';
        const qsizetype end = crlf ? lf - 1 : lf;
        doc.lines.push_back({bytes.mid(pos, end - pos), bytes.mid(end, lf + 1 - end)});
        if (!styleKnown) {
            doc.newline = doc.lines.back().eol;
            styleKnown = true;
        }
        pos = lf + 1;
    }
    return doc;
}

QByteArray serialize(const Document& doc) {
    QByteArray bytes = doc.bom;
    for (const Line& line : doc.lines) {
        bytes += line.text;
        bytes += line.eol;
    }
    return bytes;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Spaces and tabs only, as Windows does; any other character at the ends is part of the value.
QStringView trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

ParsedLine parseLine(const QByteArray& raw) {
    const QString line = QString::fromUtf8(raw);
    const QStringView text = trimBlanks(line);
    if (text.isEmpty() || text.front() == u';')
        return {};
    if (text.front() == u'[') {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return {};
        return {LineKind::Section, trimBlanks(text.sliced(1, close - 1)).toString(), {}};
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return {};
    const QStringView key = trimBlanks(text.first(eq));
    if (key.isEmpty())
        return {};
    return {LineKind::Key, key.toString(), trimBlanks(text.sliced(eq + 1)).toString()};
}

std::vector<ParsedLine> parseLines(const Document& doc) {
    std::vector<ParsedLine> parsed;
    parsed.reserve(doc.lines.size());
    for (const Line& line : doc.lines)
        parsed.push_back(parseLine(line.text));
    return parsed;
}

bool sameName(const QString& a, QStringView b) {
    return QStringView(a).compare(b, Qt::CaseInsensitive) == 0;
}

// Calls visit(index, parsedLine) for every key line inside any block of `section`.
template <typename Visit>
void forEachKeyIn(const std::vector<ParsedLine>& parsed, QStringView section, Visit&& visit) {
    bool inSection = false;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const ParsedLine& line = parsed[i];
        if (line.kind == LineKind::Section)
            inSection = sameName(line.name, section);
        else if (inSection && line.kind == LineKind::Key)
            visit(i, line);
    }
}

std::optional<QString> findValue(const std::vector<ParsedLine>& parsed, QStringView section,
                                 QStringView key) {
    std::optional<QString> found;
    forEachKeyIn(parsed, section, [&](std::size_t, const ParsedLine& line) {
        if (!found && sameName(line.name, key))
            found = line.value;
    });
    return found;
}

std::optional<int> parseDecimal(QStringView text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A line of the given bytes before `pos`, taking the file's line break; a last line that had
// none gets one first.
void insertLine(Document& doc, std::size_t pos, QByteArray text) {
    if (pos > 0 && doc.lines[pos - 1].eol.isEmpty())
        doc.lines[pos - 1].eol = doc.newline;
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(pos),
                     Line{std::move(text), doc.newline});
}

// Keeps the key as spelled in the file and the blanks around '='; only the value changes.
void replaceValue(Line& line, const QString& value) {
    qsizetype pos = line.text.indexOf('=') + 1;
    while (pos < line.text.size() && (line.text.at(pos) == ' ' || line.text.at(pos) == '\t'))
        ++pos;
    line.text = line.text.left(pos) + value.toUtf8();
}

bool hasLineBreak(QStringView text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

// What tells one state of a file from another without reading it: a rewrite changes the size,
// the modification time (nanoseconds where the system keeps them) or, for a replaced file, the
// inode and the change time.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    quint64 inode = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& fileName) {
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(st.st_size);
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.inode = quint64(st.st_ino);
#else
    const QFileInfo info(fileName);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified = info.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp.changed = info.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch();
#endif
    return stamp;
}

using ParsedFile = std::shared_ptr<const std::vector<ParsedLine>>;

std::atomic<quint64> parseCounter{0};
std::atomic<quint64> readCounter{0};

// The file's bytes; none when it is missing or unreadable (which reads as an empty file).
std::optional<QByteArray> readBytes(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Settings are read at every use (so that a change on disk is seen at the next one), which made
// a refresh parse the same file many times. The parsed lines are kept per file name and reused
// while the file's stamp is unchanged; all IniFile objects on a file share them.
//
// File times advance in ticks of the kernel clock, so a rewrite of the same size soon after the
// file was read can leave the stamp as it was. While the modification time is that recent, the
// stamp is not trusted: the bytes are read again and compared (still without parsing).
ParsedFile parsedFile(const QString& fileName) {
    struct Entry {
        FileStamp stamp;
        bool recent = true;
        QByteArray bytes;
        ParsedFile lines;
    };
    static QMutex mutex;
    static QHash<QString, Entry> cache;
    constexpr qint64 kRecentNs = qint64(2) * 1000000000;

    ++readCounter;
    const FileStamp stamp = stampOf(fileName);
    if (!stamp.exists)
        return std::make_shared<const std::vector<ParsedLine>>();
    const QMutexLocker lock(&mutex);
    auto it = cache.find(fileName);
    if (it != cache.end() && it->stamp == stamp && !it->recent)
        return it->lines;
    // Read after the stamp was taken: a change in between leaves a stamp that no longer matches.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    const bool recent = stamp.modified > now - kRecentNs;
    const std::optional<QByteArray> bytes = readBytes(fileName);
    if (!bytes)
        return std::make_shared<const std::vector<ParsedLine>>();
    if (it != cache.end() && it->bytes == *bytes) {
        it->stamp = stamp;
        it->recent = recent;
        return it->lines;
    }
    auto lines = std::make_shared<const std::vector<ParsedLine>>(parseLines(parseDocument(*bytes)));
    ++parseCounter;
    if (cache.size() >= 64)
        cache.clear();
    cache.insert(fileName, Entry{stamp, recent, *bytes, lines});
    return lines;
}

[[noreturn]] void throwWriteError(const QString& fileName, const QString& reason) {
    throw IniFileError(QStringLiteral("Cannot write the settings file \"%1\": %2")
                           .arg(QDir::toNativeSeparators(fileName), reason));
}

// The file as it is now, for a rewrite: an existing file that cannot be read must not be
// replaced by the one key being written.
Document loadForWrite(const QString& fileName) {
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throwWriteError(fileName, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwWriteError(fileName, file.errorString());
    return parseDocument(bytes);
}

// Temporary file plus rename: a failure or a crash half-way leaves the old file whole.
void save(const QString& fileName, const Document& doc, bool ownerOnly) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throwWriteError(fileName, file.errorString());
    if (ownerOnly && !file.setPermissions(kOwnerOnly))
        throwWriteError(fileName, file.errorString());
    const QByteArray bytes = serialize(doc);
    // The data sits in QSaveFile's buffer until it is flushed, and commit() (Qt 6.4) renames
    // the temporary file even when that last flush fails (disk full): flush and check first.
    // On a throw the destructor removes the temporary file.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        throwWriteError(fileName, file.errorString());
}

void checkStorable(const QString& fileName, QStringView section, QStringView key,
                   QStringView value) {
    if (section.isEmpty() || section.contains(u']') || hasLineBreak(section))
        throwWriteError(fileName, QStringLiteral("invalid section name \"%1\"").arg(section));
    if (key.isEmpty() || key.front() == u';' || key.front() == u'[' || key.contains(u'=') ||
        hasLineBreak(key))
        throwWriteError(fileName, QStringLiteral("invalid key name \"%1\"").arg(key));
    if (hasLineBreak(value))
        throwWriteError(fileName,
                        QStringLiteral("the value of \"%1\" contains a line break").arg(key));
}

}  // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) {}

quint64 IniFile::parseCount() {
    return parseCounter.load();
}

quint64 IniFile::readCount() {
    return readCounter.load();
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    return findValue(*parsedFile(fileName_), trimBlanks(section), trimBlanks(key))
        .value_or(defaultValue);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const std::optional<QString> text =
        findValue(*parsedFile(fileName_), trimBlanks(section), trimBlanks(key));
    if (!text)
        return defaultValue;
    return parseDecimal(*text).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QStringView sectionName = trimBlanks(section);
    const QStringView keyName = trimBlanks(key);
    checkStorable(fileName_, sectionName, keyName, value);

    Document doc = loadForWrite(fileName_);
    const std::vector<ParsedLine> parsed = parseLines(doc);

    // A new key goes after the last key of the section's first block, so that a comment or
    // blank line leading into the next section stays with that section.
    std::optional<std::size_t> insertAfter;
    bool inFirstBlock = false;
    bool inSection = false;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const ParsedLine& line = parsed[i];
        if (line.kind == LineKind::Section) {
            inSection = sameName(line.name, sectionName);
            inFirstBlock = inSection && !insertAfter;
            if (inFirstBlock)
                insertAfter = i;
        } else if (inSection && line.kind == LineKind::Key) {
            if (sameName(line.name, keyName)) {
                const QByteArray before = doc.lines[i].text;
                replaceValue(doc.lines[i], value);
                if (doc.lines[i].text != before)
                    save(fileName_, doc, restrictedToOwner_);
                return;
            }
            if (inFirstBlock)
                insertAfter = i;
        }
    }

    const QByteArray keyLine = keyName.toUtf8() + '=' + value.toUtf8();
    if (insertAfter) {
        insertLine(doc, *insertAfter + 1, keyLine);
    } else {
        if (!doc.lines.empty() && !trimBlanks(QString::fromUtf8(doc.lines.back().text)).isEmpty())
            insertLine(doc, doc.lines.size(), {});
        insertLine(doc, doc.lines.size(), '[' + sectionName.toUtf8() + ']');
        insertLine(doc, doc.lines.size(), keyLine);
    }
    save(fileName_, doc, restrictedToOwner_);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const {
    const QStringView name = trimBlanks(section);
    // Held for the loop: a temporary would be gone before the first line is read.
    const ParsedFile parsed = parsedFile(fileName_);
    for (const ParsedLine& line : *parsed) {
        if (line.kind == LineKind::Section && sameName(line.name, name))
            return true;
    }
    return false;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return findValue(*parsedFile(fileName_), trimBlanks(section), trimBlanks(key)).has_value();
}

QStringList IniFile::readSection(const QString& section) const {
    QStringList keys;
    forEachKeyIn(*parsedFile(fileName_), trimBlanks(section),
                 [&](std::size_t, const ParsedLine& line) {
                     if (!keys.contains(line.name, Qt::CaseInsensitive))
                         keys.append(line.name);
                 });
    return keys;
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    if (!QFile::exists(fileName_))
        return;
    const QStringView keyName = trimBlanks(key);
    Document doc = loadForWrite(fileName_);
    std::vector<std::size_t> doomed;
    forEachKeyIn(parseLines(doc), trimBlanks(section), [&](std::size_t i, const ParsedLine& line) {
        if (sameName(line.name, keyName))
            doomed.push_back(i);
    });
    if (doomed.empty())
        return;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(*it));
    save(fileName_, doc, restrictedToOwner_);
}

void IniFile::eraseSection(const QString& section) {
    if (!QFile::exists(fileName_))
        return;
    const QStringView name = trimBlanks(section);
    Document doc = loadForWrite(fileName_);
    const std::vector<ParsedLine> parsed = parseLines(doc);
    std::vector<Line> kept;
    kept.reserve(doc.lines.size());
    bool inSection = false;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i].kind == LineKind::Section)
            inSection = sameName(parsed[i].name, name);
        if (!inSection)
            kept.push_back(std::move(doc.lines[i]));
    }
    if (kept.size() == parsed.size())
        return;
    doc.lines = std::move(kept);
    save(fileName_, doc, restrictedToOwner_);
}

void IniFile::restrictToOwner() {
    restrictedToOwner_ = true;
    if (QFile::exists(fileName_) && !QFile::setPermissions(fileName_, kOwnerOnly))
        throwWriteError(fileName_, QStringLiteral("cannot restrict its permissions"));
}

}  // namespace ui
