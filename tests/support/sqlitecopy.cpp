// Another copy of the program on an SQLite file, for tests of two processes sharing one: opens
// the file as the program does, runs one statement with the values after it bound as :v1, :v2,
// ..., prints the first column of every row it returns, one a line, and closes the file as the
// program does when it ends. Exits 0, or 1 with the error on stderr.
#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: agendix_sqlitecopy FILE STATEMENT [VALUE...]\n", stderr);
        return 2;
    }
    try {
        db::Connection connection;
        db::ConnectionSettings settings;
        settings.provider = db::Provider::SQLite;
        settings.database = arguments.at(1);
        connection.open(settings);
        QVariantMap bindings;
        for (qsizetype i = 3; i < arguments.size(); ++i)
            bindings.insert(QStringLiteral(":v%1").arg(i - 2), arguments.at(i));
        QSqlQuery query = connection.execute(arguments.at(2), bindings, QStringLiteral("copy"));
        QTextStream out(stdout);
        while (query.next())
            out << query.value(0).toString() << '\n';
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
