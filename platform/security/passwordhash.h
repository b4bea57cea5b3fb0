#pragma once

#include <QString>

#include <cstddef>

namespace security {

// Cost of one password hash (argon2id): operations and memory in bytes.
struct PasswordHashLimits {
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;

    // The limits for a login: about a tenth of a second here.
    static PasswordHashLimits interactive();
    // The cheapest limits libsodium accepts; for tests, where hashing runs in loops.
    static PasswordHashLimits minimum();
};

enum class PasswordCheck {
    Mismatch,
    Match,
    // Matches a stored clear-text password (from before hashing): store it hashed now.
    MatchNeedsUpgrade,
};

// Salted, slow password hashing. A stored value is the self-describing text of libsodium's
// crypto_pwhash_str ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"), which carries its own salt
// and limits, so verification needs nothing else.
class PasswordHash {
public:
    // Throws AgendixError when the hash cannot be computed (out of memory).
    static QString hash(const QString& password,
                        PasswordHashLimits limits = PasswordHashLimits::interactive());
    static PasswordCheck verify(const QString& stored, const QString& password);
    // Whether a stored value is in the hash format (otherwise it is an old clear-text password).
    static bool isHash(const QString& stored);
};

}  // namespace security
