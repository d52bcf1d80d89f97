// The shell helpers: the folder lister, the desktop launcher, the opener and the memory trim.
// main points HOME at a folder of the test's own before anything asks for the desktop folder.

#include "PermissionBits.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/ClearMemoryHelper.h"
#include "gui/widgets/SearchFileHelper.h"
#include "gui/widgets/ShellHelper.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Set by main before any test runs, to the folder that HOME names; DesktopDir and the opener test
// build their paths from it, so it must outlive every test.
QTemporaryDir *Home = nullptr;

QString DesktopDir()
{
    // Desktop under the fake home: with no user-dirs.dirs under XDG_CONFIG_HOME, the desktop
    // folder defaults to HOME/Desktop, which the shortcut tests create and remove.
    return Home->filePath("Desktop");
}

// Collects the combo's item texts in their current order; callers sort them because the listing
// order is not what they check.
QStringList Items(const QComboBox &list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

void Touch(const QString &path)
{
    // Creates or truncates the file and writes one byte; any failure stops the whole run through
    // qFatal, since later checks would mean nothing without the file.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        qFatal("cannot write %s", qPrintable(path));
}

// The lines of a desktop entry by key.
QMap<QString, QString> ReadEntry(const QString &path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    // Empty lines are dropped, and a later line with the same key replaces the earlier one in the
    // map.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Only the first '=' splits, so a value may hold '='; a line without one, such as the
        // group header, becomes a key with an empty value, e.g. 'Type=Application' gives Type ->
        // Application.
        const qsizetype eq = line.indexOf('=');
        keys.insert(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
    }
    return keys;
}

} // namespace

// Records what the opener hands to the desktop instead of starting a browser.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL handed to Open, in call order.
    QList<QUrl> FUrls;
public Q_SLOTS:
    // Registered by name as the handler for file, http and https, so QDesktopServices calls this
    // slot instead of starting a program.
    void Open(const QUrl &url) { FUrls << url; }
};

class ShellHelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsFilesAndHiddenEntriesButNotPlainFolders()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        Touch(d.filePath("a.png"));
        Touch(d.filePath("b.jpg"));
        Touch(d.filePath(".thumb"));
        QVERIFY(d.mkdir("相册"));
        QVERIFY(d.mkdir(".cache"));
        Touch(d.filePath("相册/inner.png")); // the contents of sub-folders stay out

        QComboBox list;
        // The stale items must vanish: LoadFileList replaces the list's contents rather than
        // adding to them.
        list.addItems({"old1", "old2"});
        LoadFileList(dir.path(), &list);
        QStringList items = Items(list);
        items.sort();
        // Plain folders are left out, but the hidden folder .cache is listed along with the hidden
        // file .thumb.
        QCOMPARE(items, QStringList({".cache", ".thumb", "a.png", "b.jpg"}));
    }

    void listsEntriesOfEveryKind()
    {
        // Links and special files are entries like any other; a link to a folder is more than a
        // plain folder, and a dangling link is still a name in the folder.
        QTemporaryDir dir;
        const QDir d(dir.path());
        QVERIFY(d.mkdir("plain"));
        Touch(d.filePath("target.png"));
        QVERIFY(QFile::link(d.filePath("target.png"), d.filePath("link.png")));
        QVERIFY(QFile::link(d.filePath("plain"), d.filePath("folderlink")));
        QVERIFY(QFile::link(d.filePath("gone.png"), d.filePath("dangling.png")));
        // A Unix socket bound to a path leaves a socket file in the folder, which serves as the
        // special-file entry.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(d.filePath("sock"));
        // sun_path must hold the path plus its terminating zero; the zero-initialised struct
        // supplies that zero after the memcpy.
        if (socketPath.size() >= qsizetype(sizeof addr.sun_path))
            QSKIP("temporary folder path too long for a socket");
        std::memcpy(addr.sun_path, socketPath.constData(), socketPath.size());
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);

        QComboBox list;
        // A trailing slash on the folder must not change the result.
        LoadFileList(dir.path() + '/', &list);
        QStringList items = Items(list);
        items.sort();
        // plain is missing while folderlink, a link to it, is listed; dangling.png is listed
        // although its target gone.png was never made.
        QCOMPARE(items, QStringList({"dangling.png", "folderlink", "link.png", "sock", "target.png"}));
    }

    void missingOrUnreadableFolderEmptiesTheList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a file, not a folder") << "file";
        QTest::newRow("no read permission") << "locked";
        QTest::newRow("empty path") << "empty";
    }

    void missingOrUnreadableFolderEmptiesTheList()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const TPermissionBitsBind bitsBind; // root too; ends before the folder is removed
        QString folder = dir.filePath("nothing-here");
        if (kind == "file") {
            folder = dir.filePath("a.png");
            Touch(folder);
        } else if (kind == "locked") {
            folder = dir.filePath("locked");
            QVERIFY(QDir(dir.path()).mkdir("locked"));
            Touch(folder + "/a.png");
            // Write and search but no read: the folder can be entered but not listed.
            QFile::setPermissions(folder, QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // If the listing still sees a.png, dropping read had no effect for this user, so read
            // is given back before skipping and the temporary folder can still be removed.
            if (QDir(folder).entryList(QDir::Files).contains("a.png")) {
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("this user lists a folder without read permission (root that cannot give up that right)");
            }
        } else if (kind == "empty") {
            folder.clear();
        }

        QComboBox list;
        list.addItems({"a.png", "b.jpg"});
        // A selected item beforehand shows that the current index is reset to -1, not just left
        // pointing past the end.
        list.setCurrentIndex(1);
        LoadFileList(folder, &list);
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.currentIndex(), -1);
        if (kind == "locked")
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void desktopShortcutIsWrittenOnceAndRunsTheProgram()
    {
        // Starts from an empty Desktop so the listing below sees only what CreateDesktopShortcut
        // wrote.
        QVERIFY(QDir(DesktopDir()).removeRecursively());
        QVERIFY(QDir().mkpath(DesktopDir()));
        CreateDesktopShortcut();
        CreateDesktopShortcut(); // every start writes it again

        // Hidden entries are included so that a stray side file left by the write would also fail
        // the single-name check.
        const QStringList files = QDir(DesktopDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(files, QStringList("澜岳抽奖软件 V2018.desktop"));
        const QString path = QDir(DesktopDir()).filePath(files.first());

        const QString program = QCoreApplication::applicationFilePath();
        // Path is expected to be the program's folder with a trailing slash, and Icon the png
        // beside the program.
        const QString programDir = QFileInfo(program).absolutePath() + '/';
        const QMap<QString, QString> entry = ReadEntry(path);
        QVERIFY(entry.contains("[Desktop Entry]"));
        QCOMPARE(entry.value("Type"), QString("Application"));
        QCOMPARE(entry.value("Name"), QString("澜岳抽奖软件 V2018"));
        QCOMPARE(entry.value("Comment"), QString("澜岳抽奖软件"));
        // Exec is compared against DesktopEntryExec rather than a literal, since the test binary's
        // path may hold characters that need quoting.
        QCOMPARE(entry.value("Exec"), DesktopEntryExec(program));
        QCOMPARE(entry.value("Path"), programDir);
        QCOMPARE(entry.value("Icon"), programDir + "luckydraw.png");
        QCOMPARE(entry.value("Terminal"), QString("false"));
        // The launcher must be executable by its owner.
        QVERIFY(QFileInfo(path).permissions() & QFileDevice::ExeOwner);
    }

    void desktopShortcutReplacesAnOlderFile()
    {
        QVERIFY(QDir().mkpath(DesktopDir()));
        const QString path = QDir(DesktopDir()).filePath(DesktopShortcutFileName());
        QFile::remove(path);
        Touch(path);
        // The old file has neither the execute bit nor entry keys; afterwards both the Comment key
        // and the execute bit show it was replaced.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        CreateDesktopShortcut();
        QCOMPARE(ReadEntry(path).value("Comment"), QString("澜岳抽奖软件"));
        QVERIFY(QFileInfo(path).permissions() & QFileDevice::ExeOwner);
    }

    void noDesktopFolderPassesSilently()
    {
        QVERIFY(QDir(DesktopDir()).removeRecursively());
        CreateDesktopShortcut();
        // A missing Desktop is not created, and nothing is written into home in its place.
        QVERIFY(!QFileInfo::exists(DesktopDir()));
        QCOMPARE(QDir(Home->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void execValueIsQuotedAndEscaped_data()
    {
        // Each row pairs a program path with its expected Exec value, with every backslash doubled
        // in the C++ literals; e.g. the dollar row expects the quoted path with two backslashes
        // before the dollar.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/lucky/luckydraw"
                               << "/opt/lucky/luckydraw";
        QTest::newRow("chinese") << "/opt/抽奖/luckydraw"
                                 << "/opt/抽奖/luckydraw";
        // A blank alone forces quotes, while a plain or non-ASCII path stays bare.
        QTest::newRow("blank") << "/opt/my lucky/luckydraw"
                               << "\"/opt/my lucky/luckydraw\"";
        QTest::newRow("dollar") << "/opt/a$b/luckydraw"
                                << "\"/opt/a\\\\$b/luckydraw\"";
        QTest::newRow("quote") << "/opt/a\"b/luckydraw"
                               << "\"/opt/a\\\\\"b/luckydraw\"";
        QTest::newRow("backslash") << "/opt/a\\b/luckydraw"
                                   << "\"/opt/a\\\\\\\\b/luckydraw\"";
        // A percent sign is doubled whether or not the value is quoted, since a single percent
        // starts a field code in Exec.
        QTest::newRow("percent") << "/opt/100%/luckydraw"
                                 << "/opt/100%%/luckydraw";
        QTest::newRow("parenthesis and percent") << "/opt/x (1%)/run"
                                                 << "\"/opt/x (1%%)/run\"";
        // A newline inside the quotes becomes a backslash followed by n, two literal characters.
        QTest::newRow("newline") << "/opt/a\nb/run"
                                 << "\"/opt/a\\nb/run\"";
    }

    void execValueIsQuotedAndEscaped()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(DesktopEntryExec(program), exec);
    }

    void openerHandsPathsAsFilesAndAddressesAsUrls()
    {
        TUrlRecorder recorder;
        // The handlers must be registered before the first OpenWithShell and removed afterwards,
        // or the desktop would really open the folder and the addresses.
        for (const char *scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
        // Blank, '#' and '?' would be misread if the path were parsed as a URL; the recorded URL
        // must be a local file that maps back to the same path.
        const QString folder = Home->filePath("图片 #1?");
        OpenWithShell(folder);
        OpenWithShell("https://example.com/shop?id=1");
        // An upper-case scheme is still recognised as an address and reaches the http handler,
        // whose recorded scheme is lower case.
        OpenWithShell("HTTP://example.com/");
        for (const char *scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(scheme);

        // Three calls give three URLs: one local file and two web addresses.
        QCOMPARE(recorder.FUrls.size(), 3);
        QVERIFY(recorder.FUrls[0].isLocalFile());
        QCOMPARE(recorder.FUrls[0].toLocalFile(), folder);
        QCOMPARE(recorder.FUrls[1], QUrl("https://example.com/shop?id=1"));
        QCOMPARE(recorder.FUrls[2].scheme(), QString("http"));
    }

    void clearMemoryRunsWaitingEvents()
    {
        bool ran = false;
        // The queued call can run only if ClearMemory processes pending events; otherwise ran
        // stays false.
        QMetaObject::invokeMethod(
            this, [&] { ran = true; }, Qt::QueuedConnection);
        ClearMemory();
        QVERIFY(ran);
    }
};

// The environment must be set before QApplication exists and before any test asks for the desktop
// folder.
int main(int argc, char *argv[])
{
    // The desktop folder comes from HOME (and user-dirs.dirs under XDG_CONFIG_HOME), read at each use.
    QTemporaryDir home;
    // Without a usable temporary home, the tests would touch the real desktop, so the run stops
    // with a failing status.
    if (!home.isValid())
        return 1;
    Home = &home;
    qputenv("HOME", QFile::encodeName(home.path()));
    // XDG_CONFIG_HOME points into the fake home, so no user-dirs.dirs of the real user can move
    // the desktop folder elsewhere.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    QApplication app(argc, argv);
    ShellHelpersTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "ShellHelpersTest.moc"
