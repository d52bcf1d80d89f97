// The draw screen driven as the operator drives it: key presses, menu commands and timer ticks, with a
// real database, settings file and cue files in a temporary program folder.

#include "gui/draw/MainFrm.h"
#include "QueryHelpers.h"
#include "core/common/DataFolder.h"
#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/data/PrizeRule.h"
#include "core/data/SqliteHelper.h"
#include "core/phone/PhoneServer.h"
#include "core/phone/QrCode.h"
#include "core/settings/IniHelper.h"
#include "gui/FindControl.h"
#include "gui/WindowFolder.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/SignInCodeView.h"
#include "gui/people/NameFrm.h"
#include "gui/prizes/PrizeEditFrm.h"
#include "gui/prizes/PrizeFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DrawWidgets.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString Ini = QStringLiteral("Data/Config.ini");
const QString AllResults = QStringLiteral("已经抽奖完毕，是否显示所有抽奖结果？");

QStringList Sorted(QStringList l)
{
    l.sort();
    return l;
}

QStringList ErrorsShown()
{
    QStringList shown;
    for (const auto &s : DialogSeam::Shown())
        if (s.kind != DialogSeam::TKind::Confirm && s.kind != DialogSeam::TKind::Info)
            shown << s.text;
    return shown;
}

} // namespace

class MainFrmTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowFolder> FDir;
    std::unique_ptr<TFrmMain> FFrm;

    void AddPrize(const QString &title, int all, int per, int sort, const QString &prizeTitle = QString(),
                  const QString &pic = QString())
    {
        QVERIFY(InsertPrize(title, all, per, prizeTitle, pic, sort));
    }

    void AddNames(int count, const QString &prefix = QStringLiteral("员工"))
    {
        TSQLiteBatch batch;
        for (int i = 1; i <= count; ++i)
            QVERIFY(InsertName(prefix + QString::number(i)));
    }

    TFrmMain &Frm()
    {
        if (!FFrm) {
            FFrm = std::make_unique<TFrmMain>();
            FFrm->SetRandomSeed(42);
            FFrm->show();
            FFrm->activateWindow();
        }
        return *FFrm;
    }

    void Space() { QTest::keyClick(&Frm(), Qt::Key_Space); }

    // One complete draw: start, one tick, stop. Returns the names that were on screen at the stop.
    QStringList Draw()
    {
        Space(); // start
        Frm().tmrPreviewTimer();
        const QStringList shown = Find<TDrawLabel>(Frm(), "lblLucky")->lines();
        Space(); // stop
        return shown;
    }

    QStringList WinnersOf(const QString &prizeId)
    {
        return QueryColumn("select Title from tb_Name where PrizeID = " + prizeId);
    }

    void RemoveCue(const char *name)
    {
        QVERIFY(QFile::remove(FDir->path() + "/Data/抽奖音乐/" + QString::fromUtf8(name)));
    }

private Q_SLOTS:
    void init()
    {
        FDir = std::make_unique<TWindowFolder>();
        QCOMPARE(FDir->Problem(), QString());
        QVERIFY(FDir->InstallCues(QFINDTESTDATA("fixtures/short.mp3")));
        InstallSqlErrorDisplay();
    }

    void cleanup()
    {
        FFrm.reset();
        FDir.reset();
    }

    void startsInTheFirstStateWithEveryElement()
    {
        TFrmMain &frm = Frm();
        QCOMPARE(frm.CurStatus(), TFrmMain::ExeRun);
        QCOMPARE(frm.windowTitle(), QString("澜岳抽奖软件"));
        QCOMPARE(frm.geometry(), frm.screen()->geometry());
        QVERIFY(frm.windowFlags() & Qt::WindowStaysOnTopHint);
        for (const char *name : {"imgBg", "imgBottom", "lblLucky", "lblMainTitle", "lblSubTitle", "lblPrizeTitle",
                                 "imgPrizePic", "lblCurrentPrize", "lblTime", "lblTips", "MediaPlayer1", "pmMain",
                                 "tmrPreview", "tmrLucky", "tmrTime", "tmrClearMemory"})
            QVERIFY2(frm.findChild<QObject *>(name), name);
        QCOMPARE(Find<TDrawLabel>(frm, "lblCurrentPrize")->text(), QString("请按空格键开始抽奖"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblTips")->text(), QString("所有功能尽在右键菜单中"));
        QCOMPARE(Find<QTimer>(frm, "tmrPreview")->interval(), 100);
        QCOMPARE(Find<QTimer>(frm, "tmrLucky")->interval(), 20);
        QVERIFY(Find<QTimer>(frm, "tmrTime")->isActive());
        QVERIFY(Find<QTimer>(frm, "tmrClearMemory")->isActive());
        QVERIFY(ErrorsShown().isEmpty());

        QStringList items;
        for (QAction *a : Find<QMenu>(frm, "pmMain")->actions())
            items << (a->isSeparator() ? "-" : a->text()) + (a->isEnabled() ? "" : " (off)");
        QCOMPARE(items, (QStringList{"第一步：设置奖项",
                                     "第二步：设置名单 ",
                                     "第三步：开始抽奖",
                                     "-",
                                     "显示中奖名单",
                                     "返回抽奖界面 (off)",
                                     "导出中奖名单",
                                     "重新开始抽奖",
                                     "-",
                                     "退出全屏显示(&ESC)",
                                     "系统设置",
                                     "-",
                                     "选择奖项…",
                                     "作废中奖者…",
                                     "抽奖记录",
                                     "恢复备份…",
                                     "显示签到二维码",
                                     "手机遥控口令",
                                     "-",
                                     "官方网站",
                                     "官方淘宝店",
                                     "创建桌面快捷方式",
                                     "-",
                                     "退出程序"}));
    }

    void settingsDefaultsPlaceTheTitles()
    {
        TFrmMain &frm = Frm();
        const int screenWidth = frm.screen()->geometry().width();
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->text(), QString("澜岳抽奖软件"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->y(), 65);
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->x(),
                 (screenWidth - Find<TDrawLabel>(frm, "lblMainTitle")->width()) / 2);
        QVERIFY(Find<TDrawLabel>(frm, "lblMainTitle")->font().bold());
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->font().pointSize(), 35);
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->textColor(), QColor(Qt::white));
        QCOMPARE(Find<TDrawLabel>(frm, "lblSubTitle")->text(), QString("抽奖仪式"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblSubTitle")->y(), 123);
        QCOMPARE(Find<TDrawLabel>(frm, "lblSubTitle")->textColor(), QColor(Qt::yellow));
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->font().pointSize(), 35);
        QVERIFY(!Find<TDrawLabel>(frm, "lblLucky")->font().bold());
        QVERIFY(Find<TDrawLabel>(frm, "lblLucky")->isVisible());
        QVERIFY(frm.NotAllowRepeat());
    }

    void settingsMoveTheTitlesAndABadValueFallsBackAlone()
    {
        for (const auto &[key, value] : std::vector<std::pair<QString, QString>>{{"MainTitle", "年会"},
                                                                                 {"MainTitleLeft", "100"},
                                                                                 {"MainTitleRight", "100"},
                                                                                 {"MainTitleTop", "20"},
                                                                                 {"SubTitleBottom", "20"},
                                                                                 {"SubTitleFontColor", "$000080FF"},
                                                                                 {"NotAllowRepeat", "0"}})
            QVERIFY(WriteIniString("Main", key, value, Ini));
        TFrmMain &frm = Frm();
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->text(), QString("年会"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->x(),
                 (frm.screen()->geometry().width() - Find<TDrawLabel>(frm, "lblMainTitle")->width()) / 2);
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->y(), 85);
        QCOMPARE(Find<TDrawLabel>(frm, "lblSubTitle")->y(), 103);
        QCOMPARE(Find<TDrawLabel>(frm, "lblSubTitle")->textColor(), QColor(0xFF, 0x80, 0x00));
        QVERIFY(!frm.NotAllowRepeat());

        // A colour that is no colour, a size no screen can show: each falls back alone, the rest applies,
        // and the problem is told once in Chinese however often the settings are applied.
        QVERIFY(WriteIniString("Main", "MainTitleFontColor", "notacolour", Ini));
        QVERIFY(WriteIniString("Main", "SubTitle", "新副标题", Ini));
        QVERIFY(WriteIniString("Main", "LuckyFontSize", "100000", Ini));
        QVERIFY(WriteIniString("Main", "NotAllowRepeat", "1", Ini));
        DialogSeam::ClearShown();
        RunGuarded([&] { frm.InitSetting(); });
        QCOMPARE(ErrorsShown(), QStringList{"“notacolour”不是可用的颜色（MainTitleFontColor），已使用默认颜色。"});
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->textColor(), QColor(Qt::white));
        QCOMPARE(Find<TDrawLabel>(frm, "lblSubTitle")->text(), QString("新副标题"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->font().pointSize(), 400);
        QVERIFY(frm.NotAllowRepeat());
        RunGuarded([&] { frm.InitSetting(); });
        QCOMPARE(ErrorsShown().size(), 1);
    }

    // A background that is no picture is told once and replaced by the built-in one; the titles and the
    // names are applied all the same. A PNG saved as .jpg is read by its content.
    void backgroundThatIsNoPictureFallsBackAndHidesNothing()
    {
        QFile file(FDir->path() + "/Data/背景图片/bg.jpg");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        QVERIFY(WriteIniString("Main", "BackgroundPic", "bg.jpg", Ini));
        QVERIFY(WriteIniString("Main", "MainTitle", "照样显示", Ini));
        TFrmMain &frm = Frm();
        QCOMPARE(ErrorsShown().size(), 1);
        QVERIFY(ErrorsShown()[0].contains("bg.jpg"));
        QVERIFY(Find<TDrawImage>(frm, "imgBg")->hasPicture()); // the built-in picture
        QCOMPARE(Find<TDrawLabel>(frm, "lblMainTitle")->text(), QString("照样显示"));
        QVERIFY(Find<TDrawLabel>(frm, "lblSubTitle")->isVisible());

        QImage png(8, 6, QImage::Format_RGB32);
        png.fill(Qt::blue);
        QVERIFY(png.save(FDir->path() + "/Data/背景图片/bg.jpg", "PNG"));
        RunGuarded([&] { frm.InitSetting(); });
        QCOMPARE(ErrorsShown().size(), 1);
    }

    void wholeDrawingOfTenByFour()
    {
        AddPrize("一等奖", 10, 4, 1);
        AddNames(12);
        TFrmMain &frm = Frm();

        Space();
        QCOMPARE(frm.CurStatus(), TFrmMain::GamePause);
        QCOMPARE(Find<TDrawLabel>(frm, "lblCurrentPrize")->text(),
                 QString("准备抽取 一等奖，本轮抽取 4 名（第1轮 / 总3轮，已抽0名 / 共 10名）"));
        QVERIFY(!Find<QAction>(frm, "NShowLuckyName")->isEnabled());

        Space();
        QCOMPARE(frm.CurStatus(), TFrmMain::GameStart);
        QVERIFY(Find<TDrawLabel>(frm, "lblCurrentPrize")->text().startsWith("正在抽取 一等奖"));
        QVERIFY(Find<QTimer>(frm, "tmrPreview")->isActive());
        QCOMPARE(frm.NameListAll().size(), 12);
        frm.tmrPreviewTimer();
        QStringList shown = Find<TDrawLabel>(frm, "lblLucky")->lines();
        QCOMPARE(shown.size(), 4);
        QVERIFY(Find<TDrawLabel>(frm, "lblLucky")->text().endsWith("\r\n"));
        Space();
        QCOMPARE(Sorted(WinnersOf(frm.PrizeID())), Sorted(shown));
        QCOMPARE(Find<TDrawLabel>(frm, "lblCurrentPrize")->text(),
                 QString("准备抽取 一等奖，本轮抽取 4 名（第2轮 / 总3轮，已抽4名 / 共 10名）"));

        shown += Draw();
        QCOMPARE(Find<TDrawLabel>(frm, "lblCurrentPrize")->text(),
                 QString("准备抽取 一等奖，本轮抽取 2 名（第3轮 / 总3轮，已抽8名 / 共 10名）"));
        const QStringList last = Draw();
        QCOMPARE(last.size(), 2);
        shown += last;
        QCOMPARE(Sorted(WinnersOf(frm.PrizeID())), Sorted(shown));
        QCOMPARE(frm.CurStatus(), TFrmMain::GameOver);
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm), QStringList{AllResults});
        QVERIFY(Find<QAction>(frm, "NShowLuckyName")->isEnabled());
        QVERIFY(ErrorsShown().isEmpty());
    }

    void lastDrawOfTenByThreeTakesOne()
    {
        AddPrize("三等奖", 10, 3, 1);
        AddNames(20);
        Space();
        for (int i = 0; i < 3; ++i)
            Draw();
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblCurrentPrize")->text(),
                 QString("准备抽取 三等奖，本轮抽取 1 名（第4轮 / 总4轮，已抽9名 / 共 10名）"));
        QCOMPARE(Draw().size(), 1);
        QCOMPARE(Frm().CurStatus(), TFrmMain::GameOver);
    }

    void drawingOrderFollowsTheSetting()
    {
        AddPrize("一等奖", 1, 1, 1);
        AddPrize("三等奖", 1, 1, 3);
        AddPrize("二等奖", 1, 1, 2);
        AddNames(5);
        QVERIFY(WriteIniString("Main", "PrizeSort", "DESC", Ini));
        Space();
        QVERIFY(Find<TDrawLabel>(Frm(), "lblCurrentPrize")->text().startsWith("准备抽取 三等奖"));
        Draw();
        QVERIFY(Find<TDrawLabel>(Frm(), "lblCurrentPrize")->text().startsWith("准备抽取 二等奖"));
        QVERIFY(WriteIniString("Main", "PrizeSort", "asc", Ini));
        Draw();
        QVERIFY(Find<TDrawLabel>(Frm(), "lblCurrentPrize")->text().startsWith("准备抽取 一等奖"));
    }

    void repeatWinnersMoveToTheNewPrize()
    {
        QVERIFY(WriteIniString("Main", "NotAllowRepeat", "0", Ini));
        AddPrize("一等奖", 2, 2, 1);
        AddPrize("二等奖", 1, 1, 2);
        AddNames(2);
        Space();
        QCOMPARE(Sorted(Draw()), (QStringList{"员工1", "员工2"}));
        QVERIFY(Find<TDrawLabel>(Frm(), "lblCurrentPrize")->text().startsWith("准备抽取 二等奖"));
        const QStringList second = Draw();
        QCOMPARE(WinnersOf("2"), second);
        QCOMPARE(WinnersOf("1").size(), 1);
        // The first prize lost a winner, so it comes again before anything later.
        QCOMPARE(Find<TDrawLabel>(Frm(), "lblCurrentPrize")->text(),
                 QString("准备抽取 一等奖，本轮抽取 1 名（第1轮 / 总1轮，已抽1名 / 共 2名）"));
    }

    void emptyPoolRollsNothingAndPlansTheSamePrize()
    {
        AddPrize("一等奖", 3, 3, 1);
        TFrmMain &frm = Frm();
        Space();
        Space();
        frm.tmrPreviewTimer();
        QVERIFY(!Find<QTimer>(frm, "tmrPreview")->isActive());
        Space();
        QCOMPARE(frm.CurStatus(), TFrmMain::GamePause);
        QCOMPARE(Find<TDrawLabel>(frm, "lblCurrentPrize")->text(),
                 QString("准备抽取 一等奖，本轮抽取 3 名（第1轮 / 总1轮，已抽0名 / 共 3名）"));
    }

    void poolSmallerThanTheDrawGivesWhatItHas()
    {
        AddPrize("一等奖", 3, 3, 1);
        AddNames(1, "O'Neil");
        TFrmMain &frm = Frm();
        Space();
        QCOMPARE(Draw(), QStringList{"O'Neil1"});
        QCOMPARE(WinnersOf("1"), QStringList{"O'Neil1"});
        QCOMPARE(Find<TDrawLabel>(frm, "lblCurrentPrize")->text(),
                 QString("准备抽取 一等奖，本轮抽取 2 名（第1轮 / 总1轮，已抽1名 / 共 3名）"));
        // Nobody is left without a prize: the next draw records nothing, and the names area says why.
        QCOMPARE(Draw(), QStringList{"没有可以抽取的人员了"});
        QCOMPARE(WinnersOf("1"), QStringList{"O'Neil1"});
    }

    // A Space that arrives while a tick is under way waits for the tick: the stop then records exactly
    // the names of that complete tick.
    void spaceDuringATickWaitsForIt()
    {
        AddPrize("一等奖", 100, 50, 1);
        AddNames(200);
        TFrmMain &frm = Frm();
        Space();
        Space();
        QCoreApplication::postEvent(&frm, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
        QTest::qSleep(10);     // let the keep-alive pause come due, without delivering the press yet
        frm.tmrPreviewTimer(); // processes the key press between its picks
        QCOMPARE(frm.CurStatus(), TFrmMain::GamePause);
        const QStringList shown = Find<TDrawLabel>(frm, "lblLucky")->lines();
        QCOMPARE(shown.size(), 50);
        QCOMPARE(Sorted(WinnersOf("1")), Sorted(shown));
    }

    // The names of one stop are recorded all together or not at all.
    void aStopThatCannotRecordEveryNameRecordsNone()
    {
        AddPrize("一等奖", 3, 3, 1);
        AddNames(3);
        Exec("create trigger refuse before update of PrizeID on tb_Name when new.Title = '员工2' "
             "begin select raise(abort, 'disk full'); end");
        TFrmMain &frm = Frm();
        Space();
        QCOMPARE(Draw().size(), 3);
        QCOMPARE(QueryColumn("select count(*) from tb_Name where PrizeID is not null"), QStringList{"0"});
        QCOMPARE(ErrorsShown().size(), 2); // the database's text, then what it means for the draw
        QVERIFY(ErrorsShown()[0].endsWith("disk full"));
        QCOMPARE(ErrorsShown()[1], QString("本轮的中奖名单没有保存到数据库，请重新抽取本轮。"));
        QCOMPARE(frm.CurStatus(), TFrmMain::GamePause);
        QVERIFY(Find<TDrawLabel>(frm, "lblCurrentPrize")->text().contains("已抽0名"));
    }

    void resultsBoardListsTheWinnersAndScrolls()
    {
        AddPrize("二等奖", 2, 2, 2, "  ");
        AddPrize("一等奖", 1, 1, 1, "笔记本电脑");
        AddPrize("三等奖", 5, 5, 3);
        AddNames(3);
        QVERIFY(WriteIniString("Main", "PrizeSort", "desc", Ini));
        TFrmMain &frm = Frm();
        Space();
        Space(); // the third prize, drawn in part only
        frm.tmrPreviewTimer();
        const QStringList third = Find<TDrawLabel>(frm, "lblLucky")->lines();
        Space();
        QVERIFY(ErrorsShown().isEmpty());
        // Nobody is left: the second prize gets nothing and the drawing ends.
        DialogSeam::SetNextAnswer(true);
        frm.NShowLuckyNameClick();
        QCOMPARE(frm.CurStatus(), TFrmMain::GamePause); // the second prize still has places
        Space();
        frm.tmrPreviewTimer();
        Space(); // records nothing, plans the same prize again
        QCOMPARE(frm.CurStatus(), TFrmMain::GamePause);

        Exec("update tb_Prize set AllNum = 0 where Title <> '三等奖'");
        Exec("update tb_Prize set AllNum = 3 where Title = '三等奖'");
        DialogSeam::ClearShown();
        DialogSeam::SetNextAnswer(true);
        frm.NOpenPrizeTaskClick();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm), QStringList{AllResults});
        QCOMPARE(frm.CurStatus(), TFrmMain::ShowLucky);
        const QString rule(26, QChar(0xA8));
        QString expected = "澜岳抽奖软件\r抽奖结果\r" + rule + "\r三等奖（3名）\r";
        for (const QString &name : QueryColumn("select Title from tb_Name where PrizeID = 3"))
            expected += name + '\r';
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->text(), expected);
        QCOMPARE(Sorted(QueryColumn("select Title from tb_Name where PrizeID = 3")), Sorted(third));
        QVERIFY(!Find<TDrawLabel>(frm, "lblMainTitle")->isVisible());
        QVERIFY(!Find<TDrawLabel>(frm, "lblCurrentPrize")->isVisible());
        QVERIFY(Find<QTimer>(frm, "tmrLucky")->isActive());
        QVERIFY(Find<QAction>(frm, "NReturnBack")->isEnabled());

        // Scroll: up one pixel a step, back in at the bottom strip once out at the top.
        const int y = Find<TDrawLabel>(frm, "lblLucky")->y();
        frm.tmrLuckyTimer();
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->y(), y - 1);
        Find<TDrawLabel>(frm, "lblLucky")
            ->move(Find<TDrawLabel>(frm, "lblLucky")->x(), -Find<TDrawLabel>(frm, "lblLucky")->height());
        frm.tmrLuckyTimer();
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->y(), frm.height() - Find<TDrawImage>(frm, "imgBottom")->height());

        // A click pauses, leaving resumes.
        QTest::mouseRelease(Find<TDrawLabel>(frm, "lblLucky"), Qt::LeftButton);
        QVERIFY(!Find<QTimer>(frm, "tmrLucky")->isActive());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(Find<TDrawLabel>(frm, "lblLucky"), &leave);
        QVERIFY(Find<QTimer>(frm, "tmrLucky")->isActive());

        // Space on the board asks again; No leaves it scrolling.
        DialogSeam::ClearShown();
        Space();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm), QStringList{"已经抽奖完毕，是否显示抽奖结果？"});
        QCOMPARE(frm.CurStatus(), TFrmMain::ShowLucky);
        QVERIFY(Find<QTimer>(frm, "tmrLucky")->isActive());

        // Return: the board goes, and the next Space stops a draw that never ran.
        frm.NReturnBackClick();
        QCOMPARE(frm.CurStatus(), TFrmMain::GameStart);
        QVERIFY(!Find<QTimer>(frm, "tmrLucky")->isActive());
        QVERIFY(!Find<QAction>(frm, "NReturnBack")->isEnabled());
        QVERIFY(!Find<TCuePlayer>(frm, "MediaPlayer1")->IsPlaying());
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->text(), QString("请按空格键开始抽奖"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->y(),
                 (frm.height() - Find<TDrawLabel>(frm, "lblLucky")->height()) / 2);
        QVERIFY(Find<TDrawLabel>(frm, "lblMainTitle")->isVisible());
        QTest::mouseRelease(Find<TDrawLabel>(frm, "lblLucky"), Qt::LeftButton); // no longer pauses anything
        QApplication::sendEvent(Find<TDrawLabel>(frm, "lblLucky"), &leave);
        QVERIFY(!Find<QTimer>(frm, "tmrLucky")->isActive());
        const QStringList before = QueryColumn("select Title || PrizeID from tb_Name order by id");
        DialogSeam::ClearShown();
        Space();
        QCOMPARE(QueryColumn("select Title || PrizeID from tb_Name order by id"), before);
        QCOMPARE(frm.CurStatus(), TFrmMain::GameOver);
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Confirm), QStringList{AllResults});
    }

    void boardWithoutWinnersHasThreeLines()
    {
        DialogSeam::SetNextAnswer(true);
        TFrmMain &frm = Frm();
        Space();
        QCOMPARE(frm.CurStatus(), TFrmMain::ShowLucky);
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->lines(),
                 (QStringList{"澜岳抽奖软件", "抽奖结果", QString(26, QChar(0xA8))}));
    }

    void restartClearsEveryWinnerOnlyWhenConfirmed()
    {
        AddPrize("一等奖", 2, 1, 1);
        AddNames(3);
        TFrmMain &frm = Frm();
        Space();
        Draw();
        Space(); // names roll
        frm.tmrPreviewTimer();

        DialogSeam::SetNextAnswer(false);
        frm.NPrizeAgainClick();
        QCOMPARE(frm.CurStatus(), TFrmMain::GameStart);
        QVERIFY(Find<QTimer>(frm, "tmrPreview")->isActive());
        QCOMPARE(QueryColumn("select count(*) from tb_Name where PrizeID is not null"), QStringList{"1"});

        DialogSeam::ClearShown();
        DialogSeam::SetNextAnswer(true);
        frm.NPrizeAgainClick();
        QVERIFY(!Find<QTimer>(frm, "tmrPreview")->isActive());
        QCOMPARE(QueryColumn("select count(*) from tb_Name where PrizeID is not null"), QStringList{"0"});
        QCOMPARE(DialogSeam::Shown().back().text, QString("已经清空全部中奖记录，请重新抽奖！"));
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->text(), QString("请按空格键开始抽奖"));
        QCOMPARE(frm.CurStatus(), TFrmMain::GamePause);
        QCOMPARE(Find<TDrawLabel>(frm, "lblCurrentPrize")->text(),
                 QString("准备抽取 一等奖，本轮抽取 1 名（第1轮 / 总2轮，已抽0名 / 共 2名）"));
        // The names of the interrupted draw are not recorded by the next stop.
        Space();
        Space();
        QCOMPARE(QueryColumn("select count(*) from tb_Name where PrizeID is not null"), QStringList{"0"});
    }

    // A restart while names roll, then "返回抽奖界面" and Space: the stop belongs to no draw that ran since
    // the restart, so it records nothing.
    void aRestartLeavesNothingForTheNextStop()
    {
        AddPrize("一等奖", 2, 2, 1);
        AddNames(4);
        TFrmMain &frm = Frm();
        Space();
        DialogSeam::SetNextAnswer(true); // show all results
        Draw();
        QCOMPARE(frm.CurStatus(), TFrmMain::ShowLucky);
        DialogSeam::SetNextAnswer(true);
        frm.NPrizeAgainClick();
        Space(); // names roll
        frm.tmrPreviewTimer();
        QCOMPARE(frm.NameListPreview().size(), 2);
        DialogSeam::SetNextAnswer(true);
        frm.NPrizeAgainClick();
        frm.NReturnBackClick();
        QCOMPARE(frm.CurStatus(), TFrmMain::GameStart);
        Space(); // a stop of nothing
        QCOMPARE(QueryCount("select count(*) from tb_Name where PrizeID is not null"), 0);
    }

    // A prize taking no names per draw (made outside the prize editor) is reported at every Space and
    // never draws with the counts of the prize before it.
    void aPrizeOfNoNamesPerDrawDrawsNothing()
    {
        AddPrize("一等奖", 2, 2, 1);
        AddNames(8);
        Exec(
            "insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values('二等奖', 1, 0, '', '', 2)");
        TFrmMain &frm = Frm();
        Space();
        Draw(); // the first prize is full; planning the second fails
        QCOMPARE(ErrorsShown().size(), 1);
        for (int i = 0; i < 3; ++i) {
            Space();
            frm.tmrPreviewTimer();
        }
        QVERIFY(!Find<QTimer>(frm, "tmrPreview")->isActive());
        QCOMPARE(QueryCount("select count(*) from tb_Name where PrizeID = 2"), 0);
        QCOMPARE(QueryCount("select count(*) from tb_Name where PrizeID is not null"), 2);
        QCOMPARE(frm.CurNum(), 0);
        QCOMPARE(ErrorsShown().size(), 4);
    }

    // The restart's box is up while the board's label may see the pointer leave: the scroll stays stopped.
    void aRestartFromTheBoardStopsTheScrollForGood()
    {
        AddPrize("一等奖", 1, 1, 1);
        AddNames(2);
        TFrmMain &frm = Frm();
        Space();
        DialogSeam::SetNextAnswer(true);
        Draw();
        QVERIFY(Find<QTimer>(frm, "tmrLucky")->isActive());
        auto *lucky = Find<TDrawLabel>(frm, "lblLucky");
        DialogSeam::SetWhileShown([lucky](const DialogSeam::TShown &) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(lucky, &leave);
        });
        DialogSeam::SetNextAnswer(true);
        frm.NPrizeAgainClick();
        DialogSeam::SetWhileShown(nullptr);
        QVERIFY(!Find<QTimer>(frm, "tmrLucky")->isActive());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(lucky, &leave);
        QVERIFY(!Find<QTimer>(frm, "tmrLucky")->isActive());
    }

    // While names roll, the participant and prize windows refuse what would change the draw under it;
    // adding people stays allowed. The stop then records what was shown.
    void whileNamesRollTheListsRefuseChanges()
    {
        AddPrize("一等奖", 3, 2, 1);
        AddNames(5);
        TFrmMain &frm = Frm();
        TfrmName names;
        TFrmPrize prizes;
        Space();
        Space(); // names roll
        frm.tmrPreviewTimer();
        const QStringList shown = frm.NameListPreview();
        const QString refusal = "正在抽奖，请先按空格键停止本轮抽奖，再修改名单或奖项。";

        names.show();
        DialogSeam::ClearShown();
        for (const char *button : {"btnClean", "btnCleanAllLucky"}) {
            DialogSeam::SetNextAnswer(true);
            Find<QPushButton>(names, button)->click();
        }
        prizes.show();
        for (const char *button : {"btnCleanLucky", "btnCleanAll"}) {
            DialogSeam::SetNextAnswer(true);
            Find<QPushButton>(prizes, button)->click();
        }
        prizes.FVST->SelectNodeByIndex(0, true);
        DialogSeam::SetNextAnswer(true);
        Find<QPushButton>(prizes, "btnDelete")->click();
        QCOMPARE(ErrorsShown(), QStringList(5, refusal));
        QCOMPARE(QueryCount("select count(*) from tb_Name"), 5);
        QCOMPARE(QueryCount("select count(*) from tb_Prize"), 1);
        QVERIFY(InsertName("新来的")); // adding stays allowed

        Space(); // stop
        QCOMPARE(Sorted(WinnersOf(frm.PrizeID())), Sorted(shown));
        DialogSeam::SetNextAnswer(true);
        Find<QPushButton>(names, "btnCleanAllLucky")->click(); // stopped: allowed again
        QCOMPARE(QueryCount("select count(*) from tb_Name where PrizeID is not null"), 0);
    }

    // The other changes refused while names roll, each in its own window as the operator makes it: deleting
    // a participant, renaming one in the grid, voiding a winner, restoring an absent one, editing the prize
    // being drawn. Nothing changes; editing another prize stays allowed.
    void whileNamesRollEveryChangeOfTheDrawIsRefused()
    {
        AddPrize("一等奖", 4, 2, 1);
        AddPrize("二等奖", 2, 1, 2);
        AddNames(8);
        TFrmMain &frm = Frm();
        Space();
        Draw(); // two winners of the first prize
        const QStringList winners = QueryColumn("select id from tb_Name where PrizeID = 1 order by id");
        QCOMPARE(winners.size(), 2);
        const QString voided = QueryColumn("select Title from tb_Name where id = " + winners[0]).value(0);
        QVERIFY(VoidWinners({{winners[0].toLongLong(), voided, "一等奖"}})); // marked absent
        const QString state = "select id || Title || ifnull(PrizeID, '-') from tb_Name order by id";
        const QStringList names = QueryColumn(state);
        const QStringList absent = QueryColumn("select NameID from tb_Absent");
        const QStringList prizes = QueryColumn("select Title || AllNum || PerNum from tb_Prize order by id");

        TfrmName nameFrm;
        TFrmPrize prizeFrm;
        auto *editor = new TfrmPrizeEdit(&prizeFrm);
        prizeFrm.SetPrizeEditor(editor);
        nameFrm.show();
        prizeFrm.show();
        int editorShown = 0; // the editor, were it opened, is closed at once
        auto closeEditor = [&] {
            QTimer::singleShot(0, editor, [&] {
                if (editor->isVisible()) {
                    ++editorShown;
                    editor->reject();
                }
            });
        };
        auto nameRow = [&](const QString &title) {
            nameFrm.FVST->SelectNodeByIndex(nameFrm.FVST->GetNodeIndexByText(2, title, false), true);
        };
        struct Case {
            const char *what;
            std::function<void()> run;
        };
        const Case cases[] = {
            {"删除",
             [&] {
                 nameFrm.ShowNameList(false);
                 nameRow("员工8");
                 DialogSeam::SetNextAnswer(true);
                 Find<QPushButton>(nameFrm, "btnDelete")->click();
             }},
            {"改名",
             [&] {
                 nameFrm.ShowNameList(false);
                 nameFrm.vstNewText(nameFrm.FVST->GetNodeIndexByText(2, "员工8", false), 2, "新名字");
             }},
            {"作废",
             [&] {
                 Find<QPushButton>(nameFrm, "btnLucky")->click();
                 nameFrm.FVST->SelectNodeByIndex(0, true);
                 DialogSeam::SetNextAnswer(true);
                 Find<QPushButton>(nameFrm, "btnVoid")->click();
             }},
            {"恢复缺席",
             [&] {
                 nameFrm.ShowNameList(false);
                 nameRow(voided);
                 Find<QPushButton>(nameFrm, "btnRestoreAbsent")->click();
             }},
            {"修改正在抽取的奖项",
             [&] {
                 LoadPrizeList(*prizeFrm.FVST);
                 prizeFrm.FVST->SelectNodeByIndex(0, true); // 一等奖, being drawn
                 closeEditor();
                 Find<QPushButton>(prizeFrm, "btnEdit")->click();
             }},
        };

        Space(); // names roll
        frm.tmrPreviewTimer();
        QCOMPARE(frm.CurStatus(), TFrmMain::GameStart);
        const QString refusal = TDrawSession::RollingRefusal();
        QVERIFY(!refusal.isEmpty());
        for (const Case &c : cases) {
            DialogSeam::ClearShown();
            c.run();
            QCoreApplication::processEvents();
            QVERIFY2(ErrorsShown() == QStringList{refusal}, c.what);
            QVERIFY2(QueryColumn(state) == names, c.what);
            QVERIFY2(QueryColumn("select NameID from tb_Absent") == absent, c.what);
        }
        QCOMPARE(editorShown, 0);

        DialogSeam::ClearShown();
        LoadPrizeList(*prizeFrm.FVST);
        prizeFrm.FVST->SelectNodeByIndex(1, true); // 二等奖: not being drawn
        closeEditor();
        Find<QPushButton>(prizeFrm, "btnEdit")->click();
        QCOMPARE(editorShown, 1);
        QCOMPARE(ErrorsShown(), QStringList());
        QCOMPARE(QueryColumn("select Title || AllNum || PerNum from tb_Prize order by id"), prizes);
        Space(); // stop: recorded as usual
        QCOMPARE(QueryCount("select count(*) from tb_Name where PrizeID = 1"), 3);
    }

    // A double tap (Space Space within one tick): nothing of the previous draw stays on screen under the
    // new status line, and nothing is recorded.
    void aStopBeforeTheFirstTickLeavesNoOldNames()
    {
        AddPrize("一等奖", 4, 2, 1);
        AddNames(6);
        TFrmMain &frm = Frm();
        Space();
        const QStringList first = Draw();
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->lines(), first); // the winners stay shown until the next start
        Space();
        Space(); // stopped before any tick
        QVERIFY(Find<TDrawLabel>(frm, "lblLucky")->text().isEmpty());
        QCOMPARE(QueryCount("select count(*) from tb_Name where PrizeID is not null"), 2);
    }

    // Everybody has won and repeats are off: the stop records nothing and plans the same prize, and the
    // names area says why instead of showing the last winners again.
    void nobodyLeftToDrawIsSaid()
    {
        AddPrize("一等奖", 5, 2, 1);
        AddNames(2);
        TFrmMain &frm = Frm();
        Space();
        Draw();
        Space(); // start: the pool is empty
        frm.tmrPreviewTimer();
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->text(), QString("没有可以抽取的人员了"));
        Space();
        QCOMPARE(QueryCount("select count(*) from tb_Name where PrizeID is not null"), 2);
        QCOMPARE(frm.CurStatus(), TFrmMain::GamePause);
    }

    // A rule that leaves nobody: the screen says it is the rule's range that is empty, and the stop records
    // nothing.
    void aRuleLeavingNobodyIsSaid()
    {
        AddPrize("部门奖", 2, 1, 1);
        AddNames(3);
        Exec("insert into tb_NameInfo(NameID, GroupName) select id, '市场部' from tb_Name");
        QVERIFY(SavePrizeRule(QueryCount("select max(id) from tb_Prize"), {TRuleMode::OnlyGroups, {"研发部"}}));
        TFrmMain &frm = Frm();
        Space();
        QCOMPARE(Find<TDrawLabel>(frm, "lblCurrentPrize")->text(),
                 QString("准备抽取 部门奖，本轮抽取 1 名，可抽 0 人（第1轮 / 总2轮，已抽0名 / 共 2名）"));
        Space(); // start: nobody in the range
        frm.tmrPreviewTimer();
        QCOMPARE(Find<TDrawLabel>(frm, "lblLucky")->text(), QString("本奖项的抽取范围内没有可以抽取的人员了"));
        Space();
        QCOMPARE(QueryCount("select count(*) from tb_Name where PrizeID is not null"), 0);
        QCOMPARE(frm.CurStatus(), TFrmMain::GamePause);
        QVERIFY(ErrorsShown().isEmpty());
    }

    // "选择奖项…" offers the prizes with places left; the one chosen is drawn next, then the order goes on.
    // A cancelled choice changes nothing, and while names roll the choice is refused.
    void aChosenPrizeIsDrawnNextAndThenTheOrderGoesOn()
    {
        AddPrize("三等奖", 2, 1, 1);
        AddPrize("二等奖", 1, 1, 2);
        AddPrize("一等奖", 1, 1, 3);
        AddNames(10);
        TFrmMain &frm = Frm();
        Space(); // plans 三等奖
        auto *line = Find<TDrawLabel>(frm, "lblCurrentPrize");
        QVERIFY(line->text().startsWith("准备抽取 三等奖"));

        Find<QAction>(frm, "NChoosePrize")->trigger(); // cancelled: nothing queued
        QVERIFY(line->text().startsWith("准备抽取 三等奖"));
        DialogSeam::SetNextInput("一等奖（还剩 1 名）");
        Find<QAction>(frm, "NChoosePrize")->trigger();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Input).size(), 2);
        QCOMPARE(line->text(), QString("准备抽取 一等奖，本轮抽取 1 名（第1轮 / 总1轮，已抽0名 / 共 1名）"));
        QCOMPARE(WinnersOf(QString::number(QueryCount("select id from tb_Prize where Title = '一等奖'"))).size(), 0);
        const QStringList first = Draw();
        QCOMPARE(WinnersOf(QString::number(QueryCount("select id from tb_Prize where Title = '一等奖'"))), first);
        QVERIFY(line->text().startsWith("准备抽取 三等奖"));

        Space(); // roll
        DialogSeam::SetNextInput("二等奖（还剩 1 名）");
        Find<QAction>(frm, "NChoosePrize")->trigger();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Error), QStringList{TDrawSession::RollingRefusal()});
        QCOMPARE(frm.CurStatus(), TFrmMain::GameStart);
        frm.tmrPreviewTimer();
        Space(); // stop: recorded for 三等奖
        QCOMPARE(QueryCount("select count(*) from tb_Name where PrizeID = (select id from tb_Prize where Title = "
                            "'三等奖')"),
                 1);
    }

    // A lost or damaged cue never stops the draw: every transition completes silently, and each file's
    // problem is reported once, after the transition.
    void aCueThatCannotPlayNeverStopsTheDraw_data()
    {
        QTest::addColumn<QString>("cue");
        QTest::newRow("rolling") << "抽奖进行中.mp3";
        QTest::newRow("stop") << "抽奖停止.mp3";
    }

    void aCueThatCannotPlayNeverStopsTheDraw()
    {
        QFETCH(QString, cue);
        AddPrize("一等奖", 4, 1, 1);
        AddNames(6);
        RemoveCue(cue.toUtf8().constData());
        TFrmMain &frm = Frm();
        Space();
        QStringList shown;
        for (int draw = 0; draw < 3; ++draw) {
            Space(); // names roll
            QVERIFY(Find<QTimer>(frm, "tmrPreview")->isActive());
            frm.tmrPreviewTimer();
            shown += Find<TDrawLabel>(frm, "lblLucky")->lines();
            Space(); // stop: recorded
            QCOMPARE(frm.CurStatus(), TFrmMain::GamePause);
            QVERIFY(!Find<QTimer>(frm, "tmrPreview")->isActive());
        }
        QCOMPARE(Sorted(WinnersOf("1")), Sorted(shown));
        QTRY_COMPARE(ErrorsShown().size(), 1); // once, however often the cue was due
        QVERIFY(ErrorsShown()[0].contains(cue));
    }

    void prizeNameAndPictureShowWhenAsked()
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(FDir->path() + "/Data/奖品图片/pc.png"));
        QVERIFY(WriteIniString("Main", "HidePrizeNameAndPic", "0", Ini));
        AddPrize("一等奖", 1, 1, 1, "电脑", "pc.png");
        AddNames(2);
        TFrmMain &frm = Frm();
        Space();
        Space();
        QVERIFY(Find<TDrawLabel>(frm, "lblPrizeTitle")->isVisible());
        QCOMPARE(Find<TDrawLabel>(frm, "lblPrizeTitle")->text(), QString("奖项：一等奖\r奖品：电脑"));
        QVERIFY(Find<TDrawImage>(frm, "imgPrizePic")->hasPicture());
        QCOMPARE(Find<TDrawImage>(frm, "imgPrizePic")->y(),
                 Find<TDrawLabel>(frm, "lblPrizeTitle")->y() + Find<TDrawLabel>(frm, "lblPrizeTitle")->height() + 5);

        QVERIFY(WriteIniString("Main", "HidePrizeNameAndPic", "1", Ini));
        Space();
        Space();
        QVERIFY(!Find<TDrawLabel>(frm, "lblPrizeTitle")->isVisible());
        QVERIFY(!Find<TDrawImage>(frm, "imgPrizePic")->isVisible());
    }

    // A long prize name wraps within the prize info's width, so nothing of it runs past the screen edge;
    // "奖项：…" stays whole on its line.
    void aLongPrizeNameStaysOnTheScreen()
    {
        QVERIFY(WriteIniString("Main", "HidePrizeNameAndPic", "0", Ini));
        const QString name = QString("超豪华国际旅游套餐").repeated(6);
        AddPrize("特等奖", 1, 1, 1, name);
        AddNames(2);
        TFrmMain &frm = Frm();
        Space();
        Space();
        auto *info = Find<TDrawLabel>(frm, "lblPrizeTitle");
        QVERIFY(info->isVisible());
        QCOMPARE(info->lines().first(), QString("奖项：特等奖"));
        QVERIFY(info->lines().size() > 2);
        QCOMPARE(info->lines().mid(1).join(QString()), "奖品：" + name);
        QVERIFY(info->width() <= qRound(316 * 0.8));
        QVERIFY2(info->geometry().right() < frm.width(),
                 qPrintable(QString("%1 > %2").arg(info->geometry().right()).arg(frm.width())));
    }

    // Assistive technology reads the painted texts: each is static text named by what it shows, kept up
    // to date as the draw goes on.
    void paintedTextsAreReadableByAssistiveTechnology()
    {
        AddPrize("一等奖", 2, 2, 1);
        AddNames(5);
        TFrmMain &frm = Frm();
        auto nameOf = [&frm](const char *label) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(Find<TDrawLabel>(frm, label));
            return a && a->role() == QAccessible::StaticText ? a->text(QAccessible::Name) : QStringLiteral("?");
        };
        for (const char *label : {"lblMainTitle", "lblSubTitle", "lblCurrentPrize", "lblTime", "lblTips"})
            QCOMPARE(nameOf(label), Find<TDrawLabel>(frm, label)->text());
        Space(); // plan
        Space(); // roll
        frm.tmrPreviewTimer();
        QCOMPARE(nameOf("lblCurrentPrize"), Find<TDrawLabel>(frm, "lblCurrentPrize")->text());
        QVERIFY(nameOf("lblCurrentPrize").startsWith("正在抽取 一等奖"));
        QCOMPARE(nameOf("lblLucky").split('\n'), frm.NameListPreview());
    }

    // Nicknames from chat apps carry emoji: they show in colour, not as empty boxes in the names' colour.
    void anEmojiInANameShowsInColour()
    {
        AddPrize("一等奖", 1, 1, 1);
        QVERIFY(InsertName("🎉"));
        TFrmMain &frm = Frm();
        Space();
        Space();
        frm.tmrPreviewTimer();
        auto *lucky = Find<TDrawLabel>(frm, "lblLucky");
        QCOMPARE(lucky->text(), QString("🎉\r\n"));
        const QImage shot = lucky->grab().toImage();
        const int yellowHue = QColor(Qt::yellow).hue();
        int coloured = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.alpha() > 200 && c.hsvSaturation() > 120 && c.hue() >= 0 && std::abs(c.hue() - yellowHue) > 40)
                    ++coloured;
            }
        }
        QVERIFY2(coloured > 20, qPrintable(QStringLiteral("%1 coloured pixels").arg(coloured)));
    }

    void escapeSwitchesFullScreenInEveryState()
    {
        AddPrize("一等奖", 2, 1, 1);
        AddNames(3);
        TFrmMain &frm = Frm();
        QStringList captions;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&frm, Qt::Key_Escape);
            captions << Find<QAction>(frm, "NFullWindow")->text();
            Space(); // through the states: plan, start, stop …
        }
        QCOMPARE(captions,
                 (QStringList{"进入全屏显示(&ESC)", "退出全屏显示(&ESC)", "进入全屏显示(&ESC)", "退出全屏显示(&ESC)"}));
        QVERIFY(frm.windowFlags() & Qt::FramelessWindowHint);
        QTest::keyClick(&frm, Qt::Key_Escape);
        QVERIFY(!(frm.windowFlags() & Qt::WindowStaysOnTopHint));
        QTest::keyClick(&frm, Qt::Key_A); // any other key does nothing
        QCOMPARE(Find<QAction>(frm, "NFullWindow")->text(), QString("进入全屏显示(&ESC)"));
    }

    // Phones in the hall. Off by default: no server, and the menu item says how to turn it on.
    void withoutThePhoneSettingThereIsNoServer()
    {
        TFrmMain &frm = Frm();
        QVERIFY(!frm.PhoneServer());
        Find<QAction>(frm, "NSignInCode")->trigger();
        QCOMPARE(DialogSeam::ShownTexts(DialogSeam::TKind::Message),
                 QStringList{"手机签到没有开启，请先在“系统设置”的“手机互动”中开启。"});
        QVERIFY(!frm.findChild<TSignInCodeView *>("pnlSignInCode"));
    }

    // Turned on: the code fills at least 40 % of the screen's height and reads as the page's address, the
    // count follows sign-ins as they come, and Esc or the same item hides it without leaving full screen.
    void theSignInCodeShowsTheAddressAndTheLiveCount()
    {
        AddNames(3);
        quint16 port = 0;
        {
            QTcpServer probe; // a free port on this machine
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        QVERIFY(WriteIniString("Main", "PhoneServer", "1", Ini));
        QVERIFY(WriteIniString("Main", "PhoneAddress", "127.0.0.1", Ini));
        QVERIFY(WriteIniString("Main", "PhonePort", QString::number(port), Ini));
        TFrmMain &frm = Frm();
        QVERIFY(frm.PhoneServer());
        QTRY_VERIFY_WITH_TIMEOUT(frm.PhoneServer()->Running(), 5000);
        QVERIFY(ErrorsShown().isEmpty());

        Find<QAction>(frm, "NSignInCode")->trigger();
        auto *view = Find<TSignInCodeView>(frm, "pnlSignInCode");
        QVERIFY(view->isVisible());
        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        QCOMPARE(view->Address(), url);
        QCOMPARE(view->CountText(), QString("已签到 0 / 3 人"));
        QVERIFY(view->CodeRect().height() >= frm.height() * 40 / 100);
        // Every module on screen is the module of the address's code.
        const TQrCode code = EncodeQr(url.toUtf8());
        const QImage shot = view->grab().toImage();
        const QRect at = view->CodeRect();
        const double module = double(at.width()) / (code.size + 8);
        for (int y = 0; y < code.size; ++y)
            for (int x = 0; x < code.size; ++x) {
                const QPoint centre(at.x() + int((x + 4.5) * module), at.y() + int((y + 4.5) * module));
                QCOMPARE(qGray(shot.pixel(centre)) < 128, code.Dark(x, y));
            }

        // A phone signs in (on 127.0.0.1): the count follows without anything asked of the screen.
        QTcpSocket phone;
        phone.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(phone.waitForConnected(3000));
        const QByteArray body = R"({"name":"员工2"})";
        phone.write("POST /api/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                    "Content-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QTRY_COMPARE_WITH_TIMEOUT(view->CountText(), QString("已签到 1 / 3 人"), 5000);

        QTest::keyClick(&frm, Qt::Key_Escape);
        QVERIFY(!view->isVisible());
        QCOMPARE(Find<QAction>(frm, "NFullWindow")->text(), QString("退出全屏显示(&ESC)"));
        Find<QAction>(frm, "NSignInCode")->trigger();
        QVERIFY(view->isVisible());
        Find<QAction>(frm, "NSignInCode")->trigger();
        QVERIFY(!view->isVisible());
    }

    // A port another program holds is told once, however often the settings are applied; the draw goes on.
    void aTakenPortIsToldOnceAndTheDrawGoesOn()
    {
        AddPrize("一等奖", 1, 1, 1);
        AddNames(2);
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        QVERIFY(WriteIniString("Main", "PhoneServer", "1", Ini));
        QVERIFY(WriteIniString("Main", "PhoneAddress", "127.0.0.1", Ini));
        QVERIFY(WriteIniString("Main", "PhonePort", QString::number(holder.serverPort()), Ini));
        TFrmMain &frm = Frm();
        QTRY_COMPARE_WITH_TIMEOUT(ErrorsShown().size(), 1, 5000);
        QVERIFY(ErrorsShown().first().contains(QString("端口 %1 已被别的程序占用").arg(holder.serverPort())));
        frm.InitSetting();
        QTest::qWait(300);
        QCOMPARE(ErrorsShown().size(), 1);
        Space(); // plan
        Draw();
        QCOMPARE(QueryColumn("select count(*) from tb_Name where PrizeID is not null"), QStringList{"1"});
    }

    // With only the signed-in drawn, a sign-in that arrives while a pool is kept is in the next draw.
    void withOnlyTheSignedInTheDrawTakesThem()
    {
        AddPrize("一等奖", 5, 5, 1);
        AddNames(4);
        Exec("insert into tb_SignIn (NameID, Time, Device) select id, '', '' from tb_Name where Title = '员工3'");
        QVERIFY(WriteIniString("Main", "DrawSignedInOnly", "1", Ini));
        TFrmMain &frm = Frm();
        Space(); // plan
        Space(); // start: the pool is read
        QCOMPARE(frm.NameListAll(), QStringList{"员工3"});
        frm.tmrPreviewTimer();
        Space(); // stop: 员工3 wins
        QCOMPARE(WinnersOf(frm.PrizeID()), QStringList{"员工3"});
    }

private:
    static void Exec(const QString &sql) { QVERIFY(ExecuteSQL(sql)); }
};

int main(int argc, char *argv[])
{
    // Every start writes the desktop shortcut: keep it off the real desktop.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    SelectMediaBackend();
    QApplication app(argc, argv);
    MainFrmTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "MainFrmTest.moc"
