/*
 * Hashes passwords into libsodium's argon2id string format and checks typed passwords against
 * stored values. A stored value without an argon2 prefix is treated as an older clear-text
 * password. ensureSodium runs before each libsodium hashing call and turns a failed initialisation
 * into an AgendixError. The two limit presets map straight onto libsodium's interactive and
 * minimum constants.
 */
#include "passwordhash.h"

#include "platform/db/errors.h"

#include <QByteArray>

#include <sodium.h>

namespace security {

namespace {

void ensureSodium() {
    // Safe to call more than once; returns -1 only when the library cannot work at all.
    if (sodium_init() < 0)
        throw AgendixError(QStringLiteral("The password library could not be initialised."));
}

}  // namespace

PasswordHashLimits PasswordHashLimits::interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHashLimits PasswordHashLimits::minimum() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

QString PasswordHash::hash(const QString& password, PasswordHashLimits limits) {
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              limits.opsLimit, limits.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw AgendixError(QStringLiteral("The password could not be hashed."));
    // crypto_pwhash_str_alg writes a null-terminated ASCII text into out, so reading it as Latin-1
    // stops at the terminator and keeps every character.
    return QString::fromLatin1(out);
}

bool PasswordHash::isHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$")) ||
           stored.startsWith(QLatin1String("$argon2i$"));
}

PasswordCheck PasswordHash::verify(const QString& stored, const QString& password) {
    const QByteArray typed = password.toUtf8();
    if (!isHash(stored)) {
        // An account from before hashing: the stored text is the password itself, compared
        // exactly (case-sensitively).
        const QByteArray clear = stored.toUtf8();
        // Sizes are compared first because sodium_memcmp takes a single length; for equal sizes it
        // compares in a time that does not depend on where the bytes differ.
        const bool same = clear.size() == typed.size() &&
                          sodium_memcmp(clear.constData(), typed.constData(),
                                        static_cast<std::size_t>(typed.size())) == 0;
        return same ? PasswordCheck::MatchNeedsUpgrade : PasswordCheck::Mismatch;
    }
    ensureSodium();
    // The argon2 text is ASCII, so Latin-1 gives back exactly the bytes crypto_pwhash_str_verify
    // parses.
    const QByteArray hashText = stored.toLatin1();
    return crypto_pwhash_str_verify(hashText.constData(), typed.constData(),
                                    static_cast<unsigned long long>(typed.size())) == 0
               ? PasswordCheck::Match
               : PasswordCheck::Mismatch;
}

}  // namespace security
