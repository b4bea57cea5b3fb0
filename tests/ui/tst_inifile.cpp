/*
 * Tests the INI settings reader and writer against real files in a fresh temporary folder for each
 * test row. Values are written and read back, hand-made file bytes are parsed, and the exact bytes
 * left on disk after writes and removals are compared. Helpers write and read the file directly,
 * as another program would, so the tests check both what an IniFile object sees and what lands on
 * disk. Several objects on one path show that reads and writes go through the file, and a static
 * parse counter shows an unchanged file is parsed only once. FailureScope makes a write fail
 * through a read-only folder or a file size limit, and undoes both when it ends.
 */
#include "platform/ui/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using ui::IniFile;
using ui::IniFileError;

namespace {

// Returns the whole content, or an empty array when the file cannot be opened, so a missing file
// compares equal to a null expected array.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Writes the file directly, as another program would.
bool putFile(const QString& path, const QByteArray& bytes) {
    // Succeeds only if the file opens for writing, which empties it, and every byte is written; a
    // short write counts as failure.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The nine owner, group and other bits of a Unix mode; QFile::permissions also reports ReadUser,
// WriteUser and ExeUser for the current user, and this mask drops them so modes compare as they
// were set.
constexpr QFileDevice::Permissions kModeBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// For a file made owner read/write plus group read, this gives exactly those three bits, whichever
// user runs the test.
QFileDevice::Permissions modeOf(const QString& path) {
    return QFile::permissions(path) & kModeBits;
}

// The two ways failedWrite makes a write fail, one data row each.
enum class Failure { ReadOnlyDirectory, FileTooLarge };

// Root ignores permission bits, so the write into a read-only folder runs under an
// unprivileged effective user; the scope restores the folder, the user and the limits.
class FailureScope {
public:
    // The folder is made readable and enterable but not writable for anyone, so no file, temporary
    // or final, can be created in it. As root those bits would not stop the write, so the
    // effective user is switched away from root; droppedRoot_ records whether that worked, so the
    // destructor switches back only then.
    FailureScope(Failure failure, QString dir) : failure_(failure), dir_(std::move(dir)) {
        if (failure_ == Failure::ReadOnlyDirectory) {
            QFile::setPermissions(dir_, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::ExeOther);
            if (geteuid() == 0)
                droppedRoot_ = seteuid(kNobody) == 0;
        }
    }
    // Undoes in reverse order: size limit and signal handler first, then root is taken back, and
    // only then is the folder made writable again, since changing its mode needs its owner's or
    // root's rights. Failing to regain root aborts the run through qFatal. The folder ends at
    // owner read, write and search.
    ~FailureScope() {
        if (limited_) {
            setrlimit(RLIMIT_FSIZE, &savedLimit_);
            std::signal(SIGXFSZ, savedHandler_);
        }
        if (droppedRoot_ && seteuid(0) != 0)
            qFatal("cannot return to the root user");
        if (failure_ == Failure::ReadOnlyDirectory)
            QFile::setPermissions(
                dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A copy would restore the folder, user and limits a second time.
    FailureScope(const FailureScope&) = delete;
    FailureScope& operator=(const FailureScope&) = delete;

    // False only when the folder is read-only and the effective user is still root, that is when
    // the switch failed and the write would not fail as the test needs.
    bool ready() const { return failure_ != Failure::ReadOnlyDirectory || geteuid() != 0; }

    // Files can grow to `bytes` only from now on, as on a full disk.
    void limitFileSize(rlim_t bytes) {
        // The old limit and handler are saved first so the destructor can restore them. SIGXFSZ is
        // ignored because writing past the limit would otherwise end the process; ignored, the
        // write fails with an error instead. Only the soft limit changes, so it can be raised back
        // later without privilege. If setrlimit fails, limited_ stays false and nothing is
        // restored.
        getrlimit(RLIMIT_FSIZE, &savedLimit_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = savedLimit_;
        limit.rlim_cur = bytes;
        limited_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

private:
    // Used only when the test runs as root; the file and folder then belong to root, so under this
    // id their group and other bits apply.
    static constexpr uid_t kNobody = 65534;
    Failure failure_;
    QString dir_;
    // Set only when the switch away from root succeeded.
    bool droppedRoot_ = false;
    // Set only when setrlimit succeeded.
    bool limited_ = false;
    rlimit savedLimit_{};
    // The handler in force before SIGXFSZ was ignored; SIG_DFL until limitFileSize runs.
    void (*savedHandler_)(int) = SIG_DFL;
};

}  // namespace

// Lets Failure be a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(Failure)

class TestIniFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void readFromFile_data();
    void readFromFile();
    void defaults_data();
    void defaults();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void writeIntegerAndBool();
    void writeKeepsRestOfFile_data();
    void writeKeepsRestOfFile();
    void removeKeepsRestOfFile_data();
    void removeKeepsRestOfFile();
    void readSection();
    void objectsSeeEachOthersWrites();
    void changeOnDiskIsSeen_data();
    void changeOnDiskIsSeen();
    void unchangedFileIsParsedOnce();
    void failedWrite_data();
    void failedWrite();
    void unstorableWrite_data();
    void unstorableWrite();
    void permissions_data();
    void permissions();

private:
    // init gives each row a new temporary folder, so this path has no file until the test writes
    // one.
    QString path() const { return dir_->filePath(QStringLiteral("Settings.ini")); }

    std::unique_ptr<QTemporaryDir> dir_;
};

// Runs before each data row, not only each test function, so rows never see each other's files.
void TestIniFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Removing the folder deletes the settings file and anything a failed write left beside it.
void TestIniFile::cleanup() {
    dir_.reset();
}

// Values holding characters INI text treats specially, such as quotes, equals signs, semicolons,
// brackets, backslashes, a hash, inner tabs, non-ASCII text, and also the empty string; each must
// come back unchanged.
void TestIniFile::roundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << u"localhost"_s;
    QTest::newRow("comma list") << u"3,7,12"_s;
    QTest::newRow("double quotes") << u"\"quoted\""_s;
    QTest::newRow("single quotes") << u"'it''s'"_s;
    QTest::newRow("equals signs") << u"a=b==c"_s;
    QTest::newRow("semicolons") << u"pa;ss ; word;"_s;
    QTest::newRow("brackets") << u"[not a section]"_s;
    QTest::newRow("backslashes") << u"C:\\Program Files\\Agendix\\"_s;
    QTest::newRow("inner blanks") << u"a  b\tc"_s;
    QTest::newRow("non-ASCII") << u"Zoë, 日本, €"_s;
    QTest::newRow("hash") << u"#1"_s;
    QTest::newRow("empty") << QString();
}

// A second object reads, so the value comes from the file and not from the writer's memory. Both a
// new and a replaced key are checked, since one write adds a line and the other edits one.
void TestIniFile::roundTrip() {
    QFETCH(QString, value);
    IniFile writer(path());
    QCOMPARE(writer.fileName(), path());

    // A new key, then one that replaces an existing value.
    writer.writeString(u"Settings"_s, u"Fresh"_s, value);
    writer.writeString(u"Settings"_s, u"Replaced"_s, u"old value"_s);
    writer.writeString(u"Settings"_s, u"Replaced"_s, value);

    const IniFile reader(path());
    QCOMPARE(reader.readString(u"Settings"_s, u"Fresh"_s, u"default"_s), value);
    QCOMPARE(reader.readString(u"Settings"_s, u"Replaced"_s, u"default"_s), value);
}

// Raw bytes on disk against what one lookup returns. Names match without regard to case, beyond
// ASCII too, and blanks around names and values go while inner ones stay: "  interval \t=  300 000
// \t" gives "300 000". Of repeated keys the first wins, yet a section that appears twice is
// searched in both places: [a] x=1, [b] k=2, [A] k=3 gives 3 for a/k.
void TestIniFile::readFromFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString dflt = u"<default>"_s;
    QTest::newRow("blanks around name and value")
        << QByteArray("[view]\n  interval \t=  300 000 \t\n") << u"view"_s << u"interval"_s
        << u"300 000"_s;
    QTest::newRow("names ignore case")
        << QByteArray("[View]\nInterVal=5\n") << u"VIEW"_s << u"interval"_s << u"5"_s;
    QTest::newRow("non-ASCII names ignore case")
        << QByteArray("[R\xc3\xa9glages]\ncl\xc3\xa9=\xc3\xa9t\xc3\xa9\n") << u"RÉGLAGES"_s
        << u"CLÉ"_s << u"été"_s;
    QTest::newRow("blanks around requested names")
        << QByteArray("[view]\nk=v\n") << u" view "_s << u"\tk"_s << u"v"_s;
    QTest::newRow("CRLF") << QByteArray("[a]\r\nk=v\r\nx=y\r\n") << u"a"_s << u"k"_s << u"v"_s;
    QTest::newRow("no final line break") << QByteArray("[a]\nk=v") << u"a"_s << u"k"_s << u"v"_s;
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xEF\xBB\xBF[a]\nk=v\n") << u"a"_s << u"k"_s << u"v"_s;
    QTest::newRow("empty value is a value")
        << QByteArray("[a]\nk=\n") << u"a"_s << u"k"_s << QString();
    QTest::newRow("commented-out key")
        << QByteArray("[a]\n;k=v\n  ; k=w\n") << u"a"_s << u"k"_s << dflt;
    QTest::newRow("line without equals sign") << QByteArray("[a]\nk\n") << u"a"_s << u"k"_s << dflt;
    QTest::newRow("key before any section") << QByteArray("k=v\n[a]\n") << u"a"_s << u"k"_s << dflt;
    QTest::newRow("same key in another section")
        << QByteArray("[a]\nk=1\n[b]\nk=2\n") << u"b"_s << u"k"_s << u"2"_s;
    QTest::newRow("first of repeated keys")
        << QByteArray("[a]\nk=1\nK=2\n") << u"a"_s << u"k"_s << u"1"_s;
    QTest::newRow("section repeated further down")
        << QByteArray("[a]\nx=1\n[b]\nk=2\n[A]\nk=3\n") << u"a"_s << u"k"_s << u"3"_s;
    QTest::newRow("text after the header")
        << QByteArray("[a] ; note\nk=v\n") << u"a"_s << u"k"_s << u"v"_s;
    QTest::newRow("missing section") << QByteArray("[a]\nk=v\n") << u"b"_s << u"k"_s << dflt;
    QTest::newRow("missing key") << QByteArray("[a]\nk=v\n") << u"a"_s << u"q"_s << dflt;
}

// valueExists must agree with readString: a key is present exactly when the default was not
// returned, so "k=" exists while a commented-out key or one before any section does not.
void TestIniFile::readFromFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QVERIFY(putFile(path(), content));

    const IniFile ini(path());
    QCOMPARE(ini.readString(section, key, u"<default>"_s), expected);
    QCOMPARE(ini.valueExists(section, key), expected != u"<default>"_s);
}

// A null content writes no file, while QByteArray("") is empty but not null and writes an empty
// one. sectionThere is true only for the row whose section exists without the key.
void TestIniFile::defaults_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("pathIsFolder");
    QTest::addColumn<bool>("sectionThere");

    QTest::newRow("missing file") << QByteArray() << false << false;
    QTest::newRow("path is a folder") << QByteArray() << true << false;
    QTest::newRow("empty file") << QByteArray("") << false << false;
    QTest::newRow("missing section") << QByteArray("[b]\nk=1\n") << false << false;
    QTest::newRow("missing key") << QByteArray("[a]\nother=1\n") << false << true;
}

// Every read form must return its default; readBool is tried with both defaults, which shows the
// default is passed through rather than a fixed value returned.
void TestIniFile::defaults() {
    QFETCH(QByteArray, content);
    QFETCH(bool, pathIsFolder);
    QFETCH(bool, sectionThere);
    const QString section = u"A"_s;
    if (pathIsFolder)
        QVERIFY(QDir(dir_->path()).mkdir(QFileInfo(path()).fileName()));
    else if (!content.isNull())
        QVERIFY(putFile(path(), content));

    const IniFile ini(path());
    QCOMPARE(ini.readString(section, u"k"_s, u"dflt"_s), u"dflt"_s);
    QCOMPARE(ini.readInteger(section, u"k"_s, -7), -7);
    QCOMPARE(ini.readBool(section, u"k"_s, true), true);
    QCOMPARE(ini.readBool(section, u"k"_s, false), false);
    QVERIFY(!ini.valueExists(section, u"k"_s));
    QVERIFY(!ini.readSection(section).contains(u"k"_s, Qt::CaseInsensitive));
    QCOMPARE(ini.sectionExists(section), sectionThere);
    // Reading never creates the file.
    QCOMPARE(QFileInfo::exists(path()), !content.isNull() || pathIsFolder);
}

// Only plain decimal text within int range, with an optional sign and outer blanks, is taken;
// anything else gives the default 99. Leading zeros stay decimal ("010" is 10), and one past
// INT_MAX falls back instead of wrapping.
void TestIniFile::readInteger_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");

    const int dflt = 99;
    QTest::newRow("decimal") << QByteArray("12") << 12;
    QTest::newRow("blanks around") << QByteArray(" 12 ") << 12;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("leading zeros stay decimal") << QByteArray("010") << 10;
    QTest::newRow("largest") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("smallest") << QByteArray("-2147483648") << INT_MIN;
    QTest::newRow("overflow") << QByteArray("2147483648") << dflt;
    QTest::newRow("trailing letters") << QByteArray("12abc") << dflt;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << dflt;
    QTest::newRow("empty") << QByteArray("") << dflt;
    QTest::newRow("sign only") << QByteArray("-") << dflt;
    QTest::newRow("inner blank") << QByteArray("1 2") << dflt;
    QTest::newRow("fraction") << QByteArray("1.5") << dflt;
    QTest::newRow("word") << QByteArray("true") << dflt;
    QTest::newRow("non-ASCII digits") << QByteArray("\xd9\xa3") << dflt;
}

void TestIniFile::readInteger() {
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    // The line is built from raw bytes, so the row's text reaches the parser unchanged, non-ASCII
    // bytes included.
    QVERIFY(putFile(path(), "[view]\ninterval=" + text + "\n"));

    QCOMPARE(IniFile(path()).readInteger(u"view"_s, u"interval"_s, 99), expected);
}

// Text that reads as an integer is true when non-zero, as "2" and "-1" show; text that does not,
// such as "true", "yes" or "", gives the default, so "false" with default true reads as true.
void TestIniFile::readBool_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("0") << QByteArray("0") << true << false;
    QTest::newRow("0 with blanks") << QByteArray(" 0 ") << true << false;
    QTest::newRow("any non-zero") << QByteArray("2") << false << true;
    QTest::newRow("negative") << QByteArray("-1") << false << true;
    QTest::newRow("true, default false") << QByteArray("true") << false << false;
    QTest::newRow("true, default true") << QByteArray("true") << true << true;
    QTest::newRow("yes, default false") << QByteArray("yes") << false << false;
    QTest::newRow("false, default true") << QByteArray("false") << true << true;
    QTest::newRow("empty, default true") << QByteArray("") << true << true;
    QTest::newRow("hexadecimal, default false") << QByteArray("0x1") << false << false;
}

void TestIniFile::readBool() {
    QFETCH(QByteArray, text);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QVERIFY(putFile(path(), "[Settings]\nFirstRun=" + text + "\n"));

    QCOMPARE(IniFile(path()).readBool(u"Settings"_s, u"FirstRun"_s, defaultValue), expected);
}

// Fixes the exact bytes of a file made from nothing: integers in decimal, booleans as 1 and 0,
// keys in write order, and a blank line before each section after the first.
void TestIniFile::writeIntegerAndBool() {
    IniFile ini(path());
    ini.writeInteger(u"Settings"_s, u"SyncFutureWeeks"_s, -42);
    ini.writeBool(u"Settings"_s, u"FirstRun"_s, true);
    ini.writeBool(u"view"_s, u"autorefresh"_s, false);

    QCOMPARE(fileBytes(path()),
             QByteArray("[Settings]\nSyncFutureWeeks=-42\nFirstRun=1\n\n[view]\nautorefresh=0\n"));
    QCOMPARE(ini.readInteger(u"Settings"_s, u"SyncFutureWeeks"_s, 0), -42);
    QCOMPARE(ini.readBool(u"Settings"_s, u"FirstRun"_s, false), true);
    QCOMPARE(ini.readBool(u"view"_s, u"autorefresh"_s, true), false);
}

// Each row gives the whole file before and after one writeString, so any change outside the target
// line fails. A replaced line keeps the key's spelling and the blanks before the value but not the
// old trailing blanks: "  Key =  old  " becomes "  Key =  new". A new key goes after the last key
// line of the first matching section, ahead of blank lines and comments before the next header.
// The file's line ending is reused, a byte order mark and unrelated invalid UTF-8 survive, and a
// last line without a break gets one.
void TestIniFile::writeKeepsRestOfFile_data() {
    QTest::addColumn<QByteArray>("original");  // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("replace, comments and unknown lines kept")
        << QByteArray(
               "; Agendix\n\n[Settings]\n; first start\nFirstRun=1\nDataSource = srv \n\n"
               "[view]\ninterval=300000\nnot a key line\n")
        << u"settings"_s << u"FIRSTRUN"_s << u"0"_s
        << QByteArray(
               "; Agendix\n\n[Settings]\n; first start\nFirstRun=0\nDataSource = srv \n\n"
               "[view]\ninterval=300000\nnot a key line\n");
    QTest::newRow("replace keeps spelling and blanks of the key")
        << QByteArray("[a]\n  Key =  old  \nz=1\n") << u"A"_s << u"key"_s << u"new"_s
        << QByteArray("[a]\n  Key =  new\nz=1\n");
    QTest::newRow("replace in CRLF file")
        << QByteArray("[a]\r\nk=1\r\n[b]\r\nx=y\r\n") << u"a"_s << u"k"_s << u"2"_s
        << QByteArray("[a]\r\nk=2\r\n[b]\r\nx=y\r\n");
    QTest::newRow("new key in CRLF file")
        << QByteArray("[a]\r\nk=1\r\n\r\n[b]\r\nx=y\r\n") << u"a"_s << u"n"_s << u"5"_s
        << QByteArray("[a]\r\nk=1\r\nn=5\r\n\r\n[b]\r\nx=y\r\n");
    QTest::newRow("new section in CRLF file")
        << QByteArray("[a]\r\nk=1\r\n") << u"b"_s << u"x"_s << u"1"_s
        << QByteArray("[a]\r\nk=1\r\n\r\n[b]\r\nx=1\r\n");
    QTest::newRow("new key before the next section's comment")
        << QByteArray("[a]\nk=1\n; about b\n[b]\n") << u"a"_s << u"n"_s << u"v"_s
        << QByteArray("[a]\nk=1\nn=v\n; about b\n[b]\n");
    QTest::newRow("new key under a bare header")
        << QByteArray("[a]\n[b]\nx=1\n") << u"a"_s << u"k"_s << u"v"_s
        << QByteArray("[a]\nk=v\n[b]\nx=1\n");
    QTest::newRow("new key into the first of repeated sections")
        << QByteArray("[a]\nx=1\n[b]\n[a]\ny=2\n") << u"a"_s << u"z"_s << u"3"_s
        << QByteArray("[a]\nx=1\nz=3\n[b]\n[a]\ny=2\n");
    QTest::newRow("replace in a repeated section")
        << QByteArray("[a]\nx=1\n[b]\n[a]\ny=2\n") << u"a"_s << u"y"_s << u"5"_s
        << QByteArray("[a]\nx=1\n[b]\n[a]\ny=5\n");
    QTest::newRow("last line without line break")
        << QByteArray("[a]\nk=1") << u"a"_s << u"n"_s << u"2"_s << QByteArray("[a]\nk=1\nn=2\n");
    QTest::newRow("byte order mark kept")
        << QByteArray("\xEF\xBB\xBF[a]\r\nk=1\r\n") << u"a"_s << u"k"_s << u"2"_s
        << QByteArray("\xEF\xBB\xBF[a]\r\nk=2\r\n");
    QTest::newRow("invalid UTF-8 elsewhere kept")
        << QByteArray("[a]\nraw=\xff\xfe\nk=1\n") << u"a"_s << u"k"_s << u"2"_s
        << QByteArray("[a]\nraw=\xff\xfe\nk=2\n");
    QTest::newRow("names written trimmed")
        << QByteArray() << u" view "_s << u" interval\t"_s << u"300000"_s
        << QByteArray("[view]\ninterval=300000\n");
    QTest::newRow("value is UTF-8")
        << QByteArray() << u"s"_s << u"k"_s << u"été"_s << QByteArray("[s]\nk=\xc3\xa9t\xc3\xa9\n");
    QTest::newRow("empty file") << QByteArray("") << u"s"_s << u"k"_s << u"v"_s
                                << QByteArray("[s]\nk=v\n");
}

void TestIniFile::writeKeepsRestOfFile() {
    QFETCH(QByteArray, original);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    // A null original leaves no file, so the write has to create it.
    if (!original.isNull())
        QVERIFY(putFile(path(), original));

    IniFile ini(path());
    ini.writeString(section, key, value);
    QCOMPARE(fileBytes(path()), expected);
    // The same object reads its own write back, with the untrimmed names of the row, so names are
    // trimmed on reading as on writing.
    QCOMPARE(ini.readString(section, key, u"<default>"_s), value);
}

// Deleting a key removes it from every copy of the section; erasing a section removes every copy
// with its lines and the blank lines after them, while blanks before it stay with the section
// above: erasing b from "[a]\nk=1\n\n[b]\nx=2\n" leaves "[a]\nk=1\n\n". Removing something absent
// leaves the bytes alone, and a missing file is not created.
void TestIniFile::removeKeepsRestOfFile_data() {
    QTest::addColumn<QByteArray>("original");  // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");  // null: erase the section
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("delete key") << QByteArray("[a]\r\n; note\r\nk=1\r\nx=2\r\n") << u"A"_s << u"K"_s
                                << QByteArray("[a]\r\n; note\r\nx=2\r\n");
    QTest::newRow("delete repeated key") << QByteArray("[a]\nk=1\n[b]\nk=0\n[a]\nk=2\n") << u"a"_s
                                         << u"k"_s << QByteArray("[a]\n[b]\nk=0\n[a]\n");
    QTest::newRow("delete missing key")
        << QByteArray("[a]\nk=1\n") << u"a"_s << u"q"_s << QByteArray("[a]\nk=1\n");
    QTest::newRow("delete from missing file") << QByteArray() << u"a"_s << u"k"_s << QByteArray();
    QTest::newRow("erase first section") << QByteArray("; top\n[a]\nk=1\n\n[b]\nx=2\n") << u"A"_s
                                         << QString() << QByteArray("; top\n[b]\nx=2\n");
    QTest::newRow("erase last section") << QByteArray("[a]\nk=1\n\n[b]\nx=2\n") << u"b"_s
                                        << QString() << QByteArray("[a]\nk=1\n\n");
    QTest::newRow("erase repeated section") << QByteArray("[a]\nk=1\n[b]\nx=2\n[a]\nk=3\n")
                                            << u"a"_s << QString() << QByteArray("[b]\nx=2\n");
    QTest::newRow("erase missing section")
        << QByteArray("[a]\nk=1\n") << u"z"_s << QString() << QByteArray("[a]\nk=1\n");
}

// The object itself must stop seeing the section or key before the disk is checked; a null
// expected array means the file must not exist.
void TestIniFile::removeKeepsRestOfFile() {
    QFETCH(QByteArray, original);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    if (!original.isNull())
        QVERIFY(putFile(path(), original));

    IniFile ini(path());
    if (key.isNull()) {
        ini.eraseSection(section);
        QVERIFY(!ini.sectionExists(section));
    } else {
        ini.deleteKey(section, key);
        QVERIFY(!ini.valueExists(section, key));
    }
    QCOMPARE(QFileInfo::exists(path()), !expected.isNull());
    QCOMPARE(fileBytes(path()), expected);
}

// Keys come back in file order and once each across both copies of the section, in the spelling
// first seen: K1 from [a], not k1 from [A]. A commented line is no key, while k3 with an empty
// value is.
void TestIniFile::readSection() {
    QVERIFY(putFile(path(), "[a]\nK1=1\n; c=3\nk2=2\n[b]\nz=1\n[A]\nk1=3\nk3=\n"));

    const IniFile ini(path());
    QCOMPARE(ini.readSection(u"a"_s), (QStringList{u"K1"_s, u"k2"_s, u"k3"_s}));
    QCOMPARE(ini.readSection(u"B"_s), QStringList{u"z"_s});
    QVERIFY(ini.sectionExists(u"A"_s));
    QVERIFY(!ini.sectionExists(u"c"_s));
    QVERIFY(ini.valueExists(u"a"_s, u"K3"_s));
    QVERIFY(!ini.valueExists(u"b"_s, u"k1"_s));
}

// Two objects on one path keep no separate copies: each read reflects the other's latest write.
void TestIniFile::objectsSeeEachOthersWrites() {
    IniFile first(path());
    IniFile second(path());

    first.writeInteger(u"view"_s, u"interval"_s, 60000);
    QCOMPARE(second.readInteger(u"view"_s, u"interval"_s, 0), 60000);

    second.writeInteger(u"view"_s, u"interval"_s, 300000);
    second.writeBool(u"view"_s, u"autorefresh"_s, true);
    QCOMPARE(first.readInteger(u"view"_s, u"interval"_s, 0), 300000);

    // A write re-reads the file, so the other object's keys survive it.
    first.writeString(u"view"_s, u"resourceIDs"_s, u"3,7,12"_s);
    QCOMPARE(second.readBool(u"view"_s, u"autorefresh"_s, false), true);
    QCOMPARE(second.readString(u"view"_s, u"resourceIDs"_s, {}), u"3,7,12"_s);

    // Another program's edit is seen by the next read.
    QVERIFY(putFile(path(), "[VIEW]\r\nINTERVAL=5\r\n"));
    QCOMPARE(first.readInteger(u"view"_s, u"interval"_s, 0), 5);
    // autorefresh, written earlier through second, is gone because the whole file was replaced.
    QVERIFY(!first.valueExists(u"view"_s, u"autorefresh"_s));
}

void TestIniFile::changeOnDiskIsSeen_data() {
    QTest::addColumn<QString>("how");
    // Rewrites of the same size in quick succession: the file's time may not move between them.
    QTest::newRow("rewritten in place") << u"in place"_s;
    QTest::newRow("replaced by another object") << u"other object"_s;
    QTest::newRow("removed and created again") << u"recreated"_s;
}

// Each of 20 rounds writes the digit i % 10, so every version of the file has the same length and
// only the content tells them apart. In the recreated row the removal fails only in round 0, when
// no file exists yet.
void TestIniFile::changeOnDiskIsSeen() {
    QFETCH(QString, how);
    IniFile reader(path());
    IniFile writer(path());
    for (int i = 0; i < 20; ++i) {
        const QString value = QString::number(i % 10);
        if (how == u"other object") {
            writer.writeString(u"view"_s, u"interval"_s, value);
        } else {
            if (how == u"recreated")
                QVERIFY(QFile::remove(path()) || i == 0);
            QVERIFY(putFile(path(), "[view]\ninterval=" + value.toUtf8() + '\n'));
        }
        QCOMPARE(reader.readString(u"view"_s, u"interval"_s, {}), value);
        QCOMPARE(reader.readInteger(u"view"_s, u"interval"_s, -1), i % 10);
    }
    // Once the file is gone the reader falls back to defaults instead of keeping the last parsed
    // content.
    QVERIFY(QFile::remove(path()));
    QCOMPARE(reader.readString(u"view"_s, u"interval"_s, u"gone"_s), u"gone"_s);
}

// parseCount counts parses across all IniFile objects, so only its change is compared; the first
// read may parse, and the 200 reads after it by two objects must add nothing.
void TestIniFile::unchangedFileIsParsedOnce() {
    QVERIFY(putFile(path(), "[QUERYLOGGING]\nactive=1\n[view]\ninterval=5\n"));
    IniFile first(path());
    IniFile second(path());
    QCOMPARE(first.readInteger(u"view"_s, u"interval"_s, 0), 5);
    const quint64 parsed = IniFile::parseCount();
    // Many reads, by several objects, of a file nobody changes: no parse.
    for (int i = 0; i < 100; ++i) {
        QCOMPARE(first.readBool(u"QUERYLOGGING"_s, u"active"_s, false), true);
        QCOMPARE(second.readInteger(u"view"_s, u"interval"_s, 0), 5);
    }
    QCOMPARE(IniFile::parseCount(), parsed);
    // A change is parsed once and then served from the cache again.
    second.writeInteger(u"view"_s, u"interval"_s, 6);
    QCOMPARE(first.readInteger(u"view"_s, u"interval"_s, 0), 6);
    QCOMPARE(second.readInteger(u"view"_s, u"interval"_s, 0), 6);
    // The write and the two reads after it raise the count by exactly one, so both objects read
    // the new file from one parse.
    QCOMPARE(IniFile::parseCount(), parsed + 1);
}

// One row per way of failing.
void TestIniFile::failedWrite_data() {
    QTest::addColumn<Failure>("failure");
    QTest::newRow("read-only folder") << Failure::ReadOnlyDirectory;
    QTest::newRow("file system full") << Failure::FileTooLarge;
}

void TestIniFile::failedWrite() {
    QFETCH(Failure, failure);
    // A comment and CRLF endings, so a failed write can be seen to leave every byte as it was.
    const QByteArray original("; kept\r\n[Settings]\r\nDataSource=server\r\nFirstRun=1\r\n");
    QVERIFY(putFile(path(), original));
    // Owner read/write plus group and other read, so the file stays readable after FailureScope
    // leaves root in the read-only-folder row.
    QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther));
    IniFile ini(path());
    // Far past the size limit: the original is 51 bytes, the limit 67, and the rewritten file
    // about 4,140 bytes.
    const QString longValue(4096, u'x');

    QString message;
    {
        // The scope ends before the checks below, so the folder is writable and the user restored
        // when the file and folder are inspected.
        FailureScope scope(failure, dir_->path());
        QVERIFY2(scope.ready(), "could not leave the root user");
        // Reading still works under the failure and loads the file before the write.
        QCOMPARE(ini.readString(u"Settings"_s, u"DataSource"_s, {}), u"server"_s);
        if (failure == Failure::FileTooLarge)
            scope.limitFileSize(static_cast<rlim_t>(original.size()) + 16);
        // Caught by hand so the message can be checked; an empty message after the block means
        // nothing was thrown.
        try {
            ini.writeString(u"Settings"_s, u"DataSource"_s, longValue);
        } catch (const IniFileError& error) {
            message = error.message();
        }
    }

    QVERIFY2(!message.isEmpty(), "the failed write did not throw IniFileError");
    // The message must name the file, with the platform's separators.
    QVERIFY2(message.contains(QDir::toNativeSeparators(path())), qPrintable(message));
    QCOMPARE(fileBytes(path()), original);
    // No temporary file is left behind.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"Settings.ini"_s});
}

// Each row would break the line structure if stored: a line break in the value could start "[b]"
// as a section, an equals sign in the key would move the split, and keys starting with ";" or "["
// would read as a comment or header. Blank and empty names are refused as well.
void TestIniFile::unstorableWrite_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("line break in value") << u"a"_s << u"k"_s << u"x\n[b]\ny=1"_s;
    QTest::newRow("carriage return in value") << u"a"_s << u"k"_s << u"x\r"_s;
    QTest::newRow("equals sign in key") << u"a"_s << u"k=1"_s << u"v"_s;
    QTest::newRow("empty key") << u"a"_s << u" "_s << u"v"_s;
    QTest::newRow("key looks like a comment") << u"a"_s << u";k"_s << u"v"_s;
    QTest::newRow("key looks like a section") << u"a"_s << u"[k]"_s << u"v"_s;
    QTest::newRow("line break in key") << u"a"_s << u"k\nj"_s << u"v"_s;
    QTest::newRow("bracket in section") << u"a]b"_s << u"k"_s << u"v"_s;
    QTest::newRow("empty section") << QString() << u"k"_s << u"v"_s;
}

// writeString must throw IniFileError before touching the file, leaving the original bytes.
void TestIniFile::unstorableWrite() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray original("[a]\nk=1\n");
    QVERIFY(putFile(path(), original));

    IniFile ini(path());
    QVERIFY_THROWS_EXCEPTION(IniFileError, ini.writeString(section, key, value));
    QCOMPARE(fileBytes(path()), original);
}

// Modes travel as int in the data columns; initialMode is unused when no file exists. shared is
// owner read/write plus group and other read, groupRead drops the other read.
void TestIniFile::permissions_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("restrict");
    QTest::addColumn<int>("initialMode");
    QTest::addColumn<int>("expectedMode");

    using P = QFileDevice;
    const int ownerOnly = P::ReadOwner | P::WriteOwner;
    const int shared = ownerOnly | P::ReadGroup | P::ReadOther;
    const int groupRead = ownerOnly | P::ReadGroup;
    QTest::newRow("existing file restricted") << true << true << shared << ownerOnly;
    QTest::newRow("new file restricted") << false << true << 0 << ownerOnly;
    QTest::newRow("unrestricted rewrite keeps the mode") << true << false << groupRead << groupRead;
}

// restrictToOwner on an existing file changes its mode at once; a missing file gets the owner-only
// mode when the first write creates it.
void TestIniFile::permissions() {
    QFETCH(bool, existing);
    QFETCH(bool, restrict);
    QFETCH(int, initialMode);
    QFETCH(int, expectedMode);
    const auto expected = QFileDevice::Permissions::fromInt(expectedMode);
    if (existing) {
        QVERIFY(putFile(path(), "[Settings]\nUserID=admin\n"));
        QVERIFY(QFile::setPermissions(path(), QFileDevice::Permissions::fromInt(initialMode)));
    }

    IniFile ini(path());
    if (restrict) {
        ini.restrictToOwner();
        QVERIFY(ini.isRestrictedToOwner());
        if (existing)
            QCOMPARE(modeOf(path()), expected);
    }
    // Every rewrite replaces the file, and each replacement keeps the mode.
    ini.writeString(u"Settings"_s, u"PassWord"_s, u"secret"_s);
    QCOMPARE(modeOf(path()), expected);
    ini.writeString(u"Settings"_s, u"PassWord"_s, u"other"_s);
    QCOMPARE(modeOf(path()), expected);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
