#include "exportfile.h"

#include "reporterror.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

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

QString fileErrorText(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("на диске нет места");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("на диске кончилась ваша квота");
#endif
    case EFBIG: return QStringLiteral("файл слишком велик для этого диска");
    case EACCES: return QStringLiteral("нет прав на запись");
    case EPERM: return QStringLiteral("система не разрешает изменить этот файл");
    case EROFS: return QStringLiteral("диск доступен только для чтения");
    case ENOTDIR: return QStringLiteral("часть пути к файлу — файл, а не папка");
    case EISDIR: return QStringLiteral("это папка, а не файл");
    case ENOENT: return QStringLiteral("папка не существует");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя файла");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("файл занят другой программой");
    case EIO: return QStringLiteral("ошибка чтения или записи диска");
    case ENOMEM: return QStringLiteral("не хватает памяти");
    default:
        return QStringLiteral("ошибка системы %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

namespace {

// The reason of the file call that just failed.
QString lastError(const QFile &file)
{
#ifdef Q_OS_WIN
    return file.errorString();
#else
    Q_UNUSED(file);
    return fileErrorText(errno ? errno : EIO);
#endif
}

// The parts of the path that stop a file from being made in its folder:
// the nearest part that exists, when it is a file, or the missing folder.
QString folderProblem(const QFileInfo &target)
{
    QFileInfo dir(target.absolutePath());
    if (dir.isDir())
        return {};
    const QString missing = dir.absoluteFilePath();
    while (!dir.exists() && !dir.isRoot() && dir.absoluteFilePath() != dir.absolutePath())
        dir = QFileInfo(dir.absolutePath());
    if (dir.exists() && !dir.isDir())
        return QStringLiteral("\"%1\" — файл, а не папка").arg(QDir::toNativeSeparators(dir.absoluteFilePath()));
    return QStringLiteral("папка \"%1\" не существует").arg(QDir::toNativeSeparators(missing));
}

} // namespace

// The temporary file as a device: the first write that fails, here or when
// the file's buffer goes out, keeps the system's reason for the message.
class ExportFile::Sink : public QIODevice {
public:
    QFile file;
    QString failure;

    bool start(const QString &path, QFileDevice::Permissions permissions)
    {
        file.setFileName(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
            return false;
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Sends out what the buffer holds; false when it or an earlier write failed.
    bool flushed()
    {
        errno = 0;
        if (failure.isEmpty() && !file.flush())
            failure = lastError(file);
        return failure.isEmpty();
    }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && file.seek(pos); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (!failure.isEmpty())
            return -1;
        errno = 0;
        if (file.write(data, size) == size)
            return size;
        failure = lastError(file);
        setErrorString(failure);
        return -1;
    }
};

ExportFile::ExportFile(const QString &fileName) : fileName_(fileName), sink_(std::make_unique<Sink>())
{
    const QFileInfo target(fileName);
    if (fileName.isEmpty() || target.isDir())
        throw ReportError(QStringLiteral("Файл \"%1\" не создан: это не имя файла").arg(fileName));
    if (const QString problem = folderProblem(target); !problem.isEmpty())
        throw ReportError(QStringLiteral("Файл \"%1\" не создан: %2").arg(fileName, problem));
    // A link stays a link: the file it points to is replaced.
    exists_ = target.exists();
    target_ = exists_ ? target.canonicalFilePath() : target.absoluteFilePath();
    special_ = exists_ && !target.isFile();
    if (exists_ && !special_) {
#ifdef Q_OS_WIN
        if (!target.isWritable())
            fail(QStringLiteral("файл только для чтения"));
#else
        // The mode decides, not access(): root may write anything, but a
        // file nobody may write is meant to stay as it is.
        const QByteArray path = QFile::encodeName(target_);
        struct stat st {};
        if (::stat(path.constData(), &st) == 0 && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
            fail(QStringLiteral("файл только для чтения"));
        if (::access(path.constData(), W_OK) != 0)
            fail(errno == EACCES ? QStringLiteral("нет прав на изменение этого файла") : fileErrorText(errno));
#endif
    }

    // Beside the target, so that the rename stays on its disk; a device's
    // data waits in the temporary folder.
    const QString base = special_ ? QDir(QDir::tempPath()).filePath(QStringLiteral("tarvesk-export")) : target_;
    // Readable by the owner alone until it takes the replaced file's mode; a
    // new file gets the mode the umask leaves.
    const QFileDevice::Permissions permissions =
        exists_ ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther;
    for (int attempt = 0;; ++attempt) {
        const QString path = base + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16,
                                                                     QLatin1Char('0'));
        errno = 0;
        if (sink_->start(path, permissions))
            break;
        const int error = errno;
        if (error == EEXIST && attempt < 100)
            continue;
        const QString reason = error == EACCES
                                   ? QStringLiteral("нет прав на запись в папку \"%1\"")
                                         .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()))
                                   : lastError(sink_->file);
        throw ReportError(QStringLiteral("Файл \"%1\" не создан: %2").arg(fileName, reason));
    }
}

ExportFile::~ExportFile()
{
    if (committed_)
        return;
    sink_->file.close();
    QFile::remove(sink_->file.fileName());
}

QString ExportFile::tempPath() const
{
    return sink_->file.fileName();
}

QIODevice &ExportFile::device()
{
    return *sink_;
}

void ExportFile::fail(const QString &reason) const
{
    throw ReportError(QStringLiteral("Файл \"%1\" не записан: %2").arg(fileName_, reason));
}

void ExportFile::failWith(int error) const
{
    fail(fileErrorText(error));
}

void ExportFile::check() const
{
    if (!sink_->failure.isEmpty())
        fail(sink_->failure);
}

void ExportFile::commit()
{
    if (!sink_->flushed())
        fail(sink_->failure);
    QFile &file = sink_->file;
    // A writer that reopened the path may have grown the file behind our
    // back: the file on disk is what counts from here on.
    const int fd = file.handle();
#ifdef Q_OS_WIN
    if (!FlushFileBuffers(HANDLE(_get_osfhandle(fd))))
        fail(QStringLiteral("данные не записаны на диск (ошибка %1)").arg(GetLastError()));
#else
    struct stat st {};
    if (exists_ && !special_ && ::stat(QFile::encodeName(target_).constData(), &st) == 0 &&
        ::fchmod(fd, st.st_mode & 07777) != 0)
        failWith(errno);
    if (::fsync(fd) != 0)
        failWith(errno);
#endif
    file.close();
    sink_->close();
    if (special_) {
        copyIntoTarget();
        QFile::remove(file.fileName());
    } else {
        replaceTarget();
    }
    committed_ = true;
}

// The new file takes the old one's place in one step: a reader sees the old
// file or the new one, never a half-written one.
void ExportFile::replaceTarget()
{
#ifdef Q_OS_WIN
    if (!MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(tempPath()).utf16()),
                     reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target_).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        failWith(error == ERROR_ACCESS_DENIED ? EACCES
                 : error == ERROR_DISK_FULL   ? ENOSPC
                 : error == ERROR_SHARING_VIOLATION ? EBUSY
                                                    : EIO);
    }
#else
    if (::rename(QFile::encodeName(tempPath()).constData(), QFile::encodeName(target_).constData()) != 0)
        failWith(errno);
#endif
}

// A device is written into: it cannot be replaced, and root replacing it
// would put a plain file where the device was.
void ExportFile::copyIntoTarget()
{
    QFile from(tempPath()), to(target_);
    if (!from.open(QIODevice::ReadOnly))
        fail(from.errorString());
    errno = 0;
    if (!to.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(lastError(to));
    QByteArray chunk;
    while (!(chunk = from.read(1 << 20)).isEmpty()) {
        errno = 0;
        if (to.write(chunk) != chunk.size())
            fail(lastError(to));
    }
}

} // namespace report
