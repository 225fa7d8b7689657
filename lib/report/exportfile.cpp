#include "exportfile.h"

#include "reporterror.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace report {

QList<int> parsePageRange(const QString &text, int pageCount)
{
    QList<int> pages;
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto m = part.match(piece);
        const int from = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int to = m.hasMatch() && m.hasCaptured(2) ? m.captured(2).toInt() : from;
        if (!m.hasMatch() || from < 1 || to < from || to > pageCount)
            throw ReportError(QStringLiteral("Неверный диапазон страниц \"%1\": в отчете страниц %2")
                                  .arg(piece.trimmed())
                                  .arg(pageCount));
        for (int p = from; p <= to; ++p)
            pages << p - 1;
    }
    if (pages.isEmpty())
        throw ReportError(QStringLiteral("Не указаны страницы"));
    return pages;
}

QList<int> exportPages(const PreparedReport &report, const QList<int> &pages)
{
    QList<int> result = pages;
    if (result.isEmpty())
        for (int p = 0; p < int(report.pages.size()); ++p)
            result << p;
    if (result.isEmpty())
        throw ReportError(QStringLiteral("В отчете нет страниц"));
    for (int p : result)
        if (p < 0 || p >= int(report.pages.size()))
            throw ReportError(QStringLiteral("В отчете нет страницы %1").arg(p + 1));
    return result;
}

ExportFile::ExportFile(const QString &fileName) : fileName_(fileName)
{
    const QFileInfo target(fileName);
    if (fileName.isEmpty() || target.isDir())
        throw ReportError(QStringLiteral("Файл \"%1\" не создан: это не имя файла").arg(fileName));
    if (!target.absoluteDir().exists())
        throw ReportError(QStringLiteral("Файл \"%1\" не создан: папка \"%2\" не существует")
                              .arg(fileName, target.absolutePath()));
    temp_ = std::make_unique<QTemporaryFile>(target.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
    if (!temp_->open())
        throw ReportError(QStringLiteral("Файл \"%1\" не создан: %2").arg(fileName, temp_->errorString()));
}

ExportFile::~ExportFile() = default; // QTemporaryFile removes itself unless renamed

QString ExportFile::tempPath() const
{
    return temp_->fileName();
}

QIODevice &ExportFile::device()
{
    return *temp_;
}

void ExportFile::fail(const QString &reason) const
{
    throw ReportError(QStringLiteral("Файл \"%1\" не записан: %2").arg(fileName_, reason));
}

void ExportFile::commit()
{
    if (!temp_->flush() || temp_->error() != QFileDevice::NoError)
        fail(temp_->errorString());
    // A writer that reopened the path may have grown the file behind our back;
    // the size on disk is what counts from here on.
    temp_->close();
    QFile::setPermissions(temp_->fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // rename() replaces the target in one step: a reader sees the old file or
    // the new one, never a half-written one.
    if (std::rename(QFile::encodeName(temp_->fileName()).constData(), QFile::encodeName(fileName_).constData()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    temp_->setAutoRemove(false);
    committed_ = true;
}

} // namespace report
