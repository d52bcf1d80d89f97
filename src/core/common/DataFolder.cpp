#include "core/common/DataFolder.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

namespace {

QString &OverrideDir()
{
    static QString dir;
    return dir;
}

QString ExecutableDir()
{
    // /proc/self/exe needs no QCoreApplication, so code without one (tests, benchmarks) finds it too.
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QDir::currentPath() + '/';
    return QFileInfo(QString::fromLocal8Bit(buf, n)).absolutePath() + '/';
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

QString NormalizeRelative(const QString &relativeName)
{
    QString s = relativeName;
    s.replace('\\', '/');
    return s;
}

} // namespace DataFolder
