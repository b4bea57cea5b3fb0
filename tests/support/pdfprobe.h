#pragma once

// Reads a printed PDF back with poppler's command-line tools, as a person would look at it.
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Output of a poppler tool; empty when it could not run.
inline QString runPoppler(const QString& tool, const QStringList& arguments) {
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfInfo {
    int pages = 0;
    QSizeF pageSize;  // of the first page, in points
};

inline PdfInfo pdfInfo(const QString& file) {
    PdfInfo info;
    const QString out = runPoppler(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(out);
    if (pages.hasMatch())
        info.pages = pages.captured(1).toInt();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                           QRegularExpression::MultilineOption)
            .match(out);
    if (size.hasMatch())
        info.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return info;
}

// The text of every page, laid out roughly as printed.
inline QString pdfText(const QString& file) {
    return runPoppler(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

struct PdfWord {
    int page = 0;  // from 1
    QString text;
    QRectF box;  // in points from the top left corner of the page
};

inline QList<PdfWord> pdfWords(const QString& file) {
    QList<PdfWord> words;
    const QString out = runPoppler(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    for (auto it = token.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.append({page, m.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

// Page `page` (from 1) as poppler draws it at `dpi`; a null image when it could not.
inline QImage pdfPageImage(const QString& file, int page, int dpi) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const QString number = QString::number(page);
    runPoppler(QStringLiteral("pdftoppm"),
               {QStringLiteral("-f"), number, QStringLiteral("-l"), number, QStringLiteral("-r"),
                QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"), file,
                prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

}  // namespace testsupport
