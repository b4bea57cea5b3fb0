/*
 * A keyring password store built on QtKeychain. Each read or write makes a job for the service
 * name with the account as key. It runs the job to completion inside a local event loop, bounded
 * by a timeout.
 */
#include "passwordstore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Agendix");
constexpr int kTimeoutMs = 5000;

// Runs a keychain job to its end (it reports asynchronously).
bool runJob(QKeychain::Job& job) {
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // If the keyring never answers, the loop quits after five seconds. finished stays false, so
    // the job counts as failed.
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // The job may report during start(); the loop is then skipped, since a quit before exec would
    // not end it.
    if (!finished)
        loop.exec();
    return finished && job.error() == QKeychain::NoError;
}

class KeyringStore : public PasswordStore {
public:
    std::optional<QString> read(const QString& account) override {
        QKeychain::ReadPasswordJob job{kService};
        // The job lives on the stack, so it must not delete itself.
        job.setAutoDelete(false);
        job.setKey(account);
        if (!runJob(job))
            return std::nullopt;
        return job.textData();
    }
    bool write(const QString& account, const QString& password) override {
        QKeychain::WritePasswordJob job{kService};
        job.setAutoDelete(false);
        job.setKey(account);
        job.setTextData(password);
        return runJob(job);
    }
};

}  // namespace

std::unique_ptr<PasswordStore> PasswordStore::keyring() {
    return std::make_unique<KeyringStore>();
}
