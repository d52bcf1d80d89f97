#include "gui/widgets/ShellHelper.h"

#include <QDesktopServices>
#include <QUrl>

void OpenWithShell(const QString &path)
{
    // A local path may contain '#', '?' or '%', so only real web addresses are parsed as URLs.
    const bool web = path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    QDesktopServices::openUrl(web ? QUrl(path) : QUrl::fromLocalFile(path));
}
