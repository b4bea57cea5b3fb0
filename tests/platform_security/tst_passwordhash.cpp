/*
 * Checks that PasswordHash produces salted, self-describing Argon2id strings and how verify
 * classifies a typed password against what is stored. A stored hash gives Match or Mismatch; a
 * stored clear text that matches gives MatchNeedsUpgrade; anything else, including a damaged hash,
 * gives Mismatch.
 */
#include "platform/security/passwordhash.h"

#include <QTest>

using namespace Qt::StringLiterals;

using security::PasswordCheck;
using security::PasswordHash;
using security::PasswordHashLimits;

Q_DECLARE_METATYPE(security::PasswordCheck)

class TestPasswordHash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hashIsSelfDescribingAndSalted() {
        const QString a =
            PasswordHash::hash(QStringLiteral("wexor"), PasswordHashLimits::minimum());
        const QString b =
            PasswordHash::hash(QStringLiteral("wexor"), PasswordHashLimits::minimum());
        QVERIFY(a.startsWith(QLatin1String("$argon2id$v=19$m=")));
        QVERIFY(PasswordHash::isHash(a));
        QVERIFY(!a.contains(QLatin1String("wexor")));
        // Hashing the same password twice must give different strings; the prefix shows the
        // algorithm and version are written into each hash.
        QVERIFY2(a != b, "two hashes of one password must differ by their salt");
    }

    void verify_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<PasswordCheck>("expected");
        const auto hashed = [](const char* password) {
            return PasswordHash::hash(QString::fromUtf8(password), PasswordHashLimits::minimum());
        };
        QTest::newRow("hash, same") << hashed("Secret 1") << u"Secret 1"_s << PasswordCheck::Match;
        QTest::newRow("hash, other case")
            << hashed("Secret 1") << u"secret 1"_s << PasswordCheck::Mismatch;
        QTest::newRow("hash, empty typed")
            << hashed("Secret 1") << QString() << PasswordCheck::Mismatch;
        // An empty password hashes and then verifies like any other.
        QTest::newRow("hash of empty") << hashed("") << QString() << PasswordCheck::Match;
        QTest::newRow("hash, non-ASCII")
            << hashed("Grüße €") << u"Grüße €"_s << PasswordCheck::Match;
        // A stored value that is not a hash is compared exactly and with case, and a match is
        // reported as needing an upgrade.
        QTest::newRow("clear text, same")
            << u"wexor"_s << u"wexor"_s << PasswordCheck::MatchNeedsUpgrade;
        QTest::newRow("clear text, other case")
            << u"wexor"_s << u"Wexor"_s << PasswordCheck::Mismatch;
        QTest::newRow("clear text, prefix") << u"wexor"_s << u"wex"_s << PasswordCheck::Mismatch;
        QTest::newRow("clear text, empty")
            << QString() << QString() << PasswordCheck::MatchNeedsUpgrade;
        // A string that starts like a hash but cannot be parsed yields Mismatch.
        QTest::newRow("damaged hash")
            << u"$argon2id$v=19$m=8,t=1,p=1$broken"_s << u"x"_s << PasswordCheck::Mismatch;
    }

    void verify() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(PasswordCheck, expected);
        QCOMPARE(PasswordHash::verify(stored, typed), expected);
    }
};

// Needs no application object at all.
QTEST_APPLESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
