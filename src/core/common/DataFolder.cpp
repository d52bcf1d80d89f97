#include "core/common/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString &OverrideDir()
{
    static QString dir;
    return dir;
}

// The executable's folder as the bytes the file system holds. /proc/self/exe needs no QCoreApplication,
// so code without one (tests, benchmarks) finds it too.
QByteArray ExecutableDirBytes()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QFile::encodeName(QDir::currentPath());
    const QByteArray path(buf, n);
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QString ExecutableDir()
{
    return QFile::decodeName(ExecutableDirBytes()) + '/';
}

} // namespace

namespace DataFolder {

QString ProgramDir()
{
    if (!OverrideDir().isEmpty())
        return OverrideDir();
    static const QString exeDir = ExecutableDir();
    return exeDir;
}

void SetProgramDir(const QString &dir)
{
    OverrideDir() = dir.isEmpty() || dir.endsWith('/') ? dir : dir + '/';
}

QString FolderProblem(const QByteArray &folderBytes)
{
    // Every file name goes through the program as text: a folder whose bytes do not come back the same
    // (a name in GBK from a zip made on Windows) would be another folder, with a new, empty Data/.
    if (QFile::encodeName(QFile::decodeName(folderBytes)) == folderBytes)
        return QString();
    return QStringLiteral(
               "程序所在的文件夹名称无法识别（不是 UTF-8 编码，可能是在 Windows 上打包的压缩文件解压出来的）：\r%1\r"
               "请把文件夹改成其他名称（例如只用英文字母和数字）后再启动程序。")
        .arg(QString::fromLatin1(folderBytes.toPercentEncoding("/")));
}

QString ProgramDirProblem()
{
    return OverrideDir().isEmpty() ? FolderProblem(ExecutableDirBytes()) : QString();
}

QString WriteProblem()
{
    const QString data = ProgramDir() + QStringLiteral("Data");
    const QString folder = QFileInfo(data).isDir() ? data : ProgramDir();
    const auto problem = [](const QString &what) {
        return QStringLiteral("程序文件夹不能写入，抽奖结果将无法保存：\r%1：%2\r"
                              "请把整个程序文件夹复制到可以写入的地方（例如桌面）后再启动程序。")
            .arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    };
    // The permission bits do not tell (a read-only medium, an immutable folder, root): a file is made.
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.luckydraw-write-test-%1").arg(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return problem(QStringLiteral("无法在 %1 中建立文件").arg(folder));
    ::close(fd);
    ::unlink(probe.constData());
    const QString db = ProgramDir() + QString::fromUtf8(DatabaseFile);
    if (QFileInfo::exists(db)) {
        const int dbFd = ::open(QFile::encodeName(db).constData(), O_RDWR);
        if (dbFd < 0)
            return problem(QStringLiteral("无法写入 %1").arg(db));
        ::close(dbFd);
    }
    return QString();
}

QString NormalizeRelative(const QString &relativeName)
{
    QString s = relativeName;
    s.replace('\\', '/');
    return s;
}

} // namespace DataFolder
