// The draw screen on screens of other sizes, set up as the offscreen platform's one screen from a JSON
// file (LUCKY_TEST_SCREEN, e.g. "1920x1080"): every name of a draw lies between the titles and the
// status strip, none over another, a draw that fits keeps the documented look, and a screen taller
// than 1080 lines scales the layout.

#include "QueryHelpers.h"
#include "core/data/LuckyHelper.h"
#include "core/data/PrizeRule.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/DrawLogic.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingLogic.h"
#include "gui/FindControl.h"
#include "gui/WindowFolder.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/MainFrm.h"
#include "gui/settings/SettingFrm.h"
#include "gui/widgets/ChildWindow.h"
#include "gui/widgets/DrawWidgets.h"
#include "gui/widgets/FormHelper.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

class DrawScreenTest : public QObject {
    Q_OBJECT

    // Plans a prize drawing `count` names at once and rolls one tick; the window at full screen.
    std::unique_ptr<TFrmMain> RollDraw(int count)
    {
        ExecuteSQL("delete from tb_Prize");
        ExecuteSQL("update tb_Name set PrizeID = null");
        InsertPrize(QStringLiteral("三等奖"), count, count, QString(), QString(), 1);
        auto frm = std::make_unique<TFrmMain>();
        frm->SetRandomSeed(3);
        frm->show();
        if (!QTest::qWaitForWindowExposed(frm.get()))
            return nullptr;
        QTest::keyClick(frm.get(), Qt::Key_Space); // plan
        QTest::keyClick(frm.get(), Qt::Key_Space); // roll
        frm->tmrPreviewTimer();
        return frm;
    }

private Q_SLOTS:
    void initTestCase()
    {
        FDir = std::make_unique<TWindowFolder>();
        QCOMPARE(FDir->Problem(), QString());
        // No cues: the layout does not depend on them, and each draw screen opening four players would
        // only add to the time (and to the media backend's rare stalls at opening).
        // Names of several widths, as a staff list has them.
        QVERIFY(ExecuteSQL("insert into tb_Name(Title) with recursive c(x) as (select 1 union all select x + 1 "
                           "from c where x < 600) select case x % 3 when 0 then '张' || x when 1 then '欧阳' || x "
                           "|| '（研发部）' else 'Li ' || x end from c"));
    }

    void cleanupTestCase() { FDir.reset(); }

    void everyNameOfADrawIsOnTheScreen_data()
    {
        QTest::addColumn<int>("count");
        for (int count : {1, 16, 30, 100, 500})
            QTest::addRow("%d names", count) << count;
    }

    void everyNameOfADrawIsOnTheScreen()
    {
        QFETCH(int, count);
        const std::unique_ptr<TFrmMain> frm = RollDraw(count);
        QVERIFY(frm);
        QCOMPARE(frm->size(), frm->screen()->size());
        auto *lucky = Find<TDrawLabel>(*frm, "lblLucky");
        const QStringList names = frm->NameListPreview();
        QCOMPARE(names.size(), count);
        const QRect area = frm->NameArea();
        QVERIFY(area.height() > 0);

        const QStringList lines = lucky->lines();
        const bool all = lines == names;
        if (!all) { // too many for a readable size: the first ones, then the count
            QCOMPARE(lines.last(), MoreNamesText(count));
            QCOMPARE(lines.mid(0, lines.size() - 1), names.mid(0, lines.size() - 1));
        }
        std::vector<QRect> painted;
        for (int i = 0; i < lines.size(); ++i) {
            const QRect r = lucky->lineRect(i).translated(lucky->pos());
            QVERIFY2(area.contains(r), qPrintable(QStringLiteral("line %1 at %2,%3 %4x%5 outside the area")
                                                      .arg(i)
                                                      .arg(r.x())
                                                      .arg(r.y())
                                                      .arg(r.width())
                                                      .arg(r.height())));
            for (const QRect &other : painted)
                QVERIFY2(!r.intersects(other), qPrintable(QStringLiteral("line %1 overlaps another").arg(i)));
            painted.push_back(r);
        }
        // Below the readable minimum only on a small screen with hundreds of names.
        if (!all)
            QVERIFY(count >= 100);
    }

    // A stop with more winners than the screen shows at a readable size shows them in pages: Space (or →,
    // or the page timer) turns them, and only once every page has been on the screen does Space start
    // the next draw. Every recorded name is on one of the pages, each page within the name area.
    void everyWinnerOfALargeDrawIsShownInPages()
    {
        const int count = 600;
        const std::unique_ptr<TFrmMain> frm = RollDraw(count);
        QVERIFY(frm);
        QVERIFY(InsertPrize(QStringLiteral("二等奖"), 1, 1, QString(), QString(), 2));
        auto *lucky = Find<TDrawLabel>(*frm, "lblLucky");
        const QStringList names = frm->NameListPreview();
        const bool fits = lucky->lines() == names;
        QTest::keyClick(frm.get(), Qt::Key_Space); // stop
        QStringList recorded = QueryColumn("select Title from tb_Name where PrizeID is not null");
        QStringList sortedNames = names;
        recorded.sort();
        sortedNames.sort();
        QCOMPARE(recorded, sortedNames);
        if (fits) { // nothing to turn: the names stay, and Space starts the next draw
            QCOMPARE(lucky->lines(), names);
            QTest::keyClick(frm.get(), Qt::Key_Space);
            QCOMPARE(frm->CurStatus(), TFrmMain::GameStart);
            return;
        }
        const int perPage = int(lucky->lines().size()) - 1;
        const int pages = (count + perPage - 1) / perPage;
        QVERIFY(pages >= 2);
        QStringList seen;
        const QRect area = frm->NameArea();
        for (int page = 1; page <= pages; ++page) {
            const QStringList lines = lucky->lines();
            QCOMPARE(lines.last(), WinnersPageText(page, pages, count));
            seen << lines.mid(0, lines.size() - 1);
            for (int i = 0; i < lines.size(); ++i)
                QVERIFY(area.contains(lucky->lineRect(i).translated(lucky->pos())));
            QCOMPARE(frm->CurStatus(), TFrmMain::GamePause);
            if (page < pages)
                QTest::keyClick(frm.get(), Qt::Key_Space);
        }
        QCOMPARE(seen, names);
        frm->tmrPageTimer(); // after the last page, the first again
        QCOMPARE(lucky->lines().last(), WinnersPageText(1, pages, count));
        QTest::keyClick(frm.get(), Qt::Key_Right);
        QCOMPARE(lucky->lines().last(), WinnersPageText(2, pages, count));
        QTest::keyClick(frm.get(), Qt::Key_Space); // every page seen: the next draw
        QCOMPARE(frm->CurStatus(), TFrmMain::GameStart);
        QVERIFY(!Find<QTimer>(*frm, "tmrPage")->isActive());
        QTest::keyClick(frm.get(), Qt::Key_Space);
    }

    // While names roll the draw's code stands under the titles, whole on the screen, at the status strip's
    // size, clear of the titles, the names and the prize information; after the stop the seed joins it.
    // Both are the record's.
    void theDrawsCodeIsShownWholeAboveTheNames()
    {
        QVERIFY(WriteIniString("Main", "HidePrizeNameAndPic", "0", "Data/Config.ini"));
        const std::unique_ptr<TFrmMain> frm = RollDraw(100);
        QVERIFY(WriteIniString("Main", "HidePrizeNameAndPic", "1", "Data/Config.ini"));
        QVERIFY(frm);
        QVERIFY(InsertPrize(QStringLiteral("二等奖"), 1, 1, QString(), QString(), 2));
        auto *proof = Find<TDrawLabel>(*frm, "lblProof");
        auto *lucky = Find<TDrawLabel>(*frm, "lblLucky");
        const auto lastDraw = [] {
            return QueryTable("select Commitment, Seed from tb_DrawRecord order by id desc limit 1");
        };
        const auto checkPlace = [&] {
            QVERIFY(!proof->isHidden());
            QVERIFY2(frm->rect().contains(proof->geometry()), qPrintable(QStringLiteral("code at %1,%2 %3x%4")
                                                                             .arg(proof->x())
                                                                             .arg(proof->y())
                                                                             .arg(proof->width())
                                                                             .arg(proof->height())));
            QCOMPARE(proof->textFont().pixelSize(), Find<TDrawLabel>(*frm, "lblTime")->textFont().pixelSize());
            for (const char *other : {"lblMainTitle", "lblSubTitle", "lblPrizeTitle", "imgBottom"})
                QVERIFY2(!proof->geometry().intersects(Find<QWidget>(*frm, other)->geometry()), other);
            for (int i = 0; i < lucky->lines().size(); ++i)
                QVERIFY(!lucky->lineRect(i).translated(lucky->pos()).intersects(proof->geometry()));
        };
        const QString commitment = lastDraw()->FieldAsString(0);
        QCOMPARE(commitment.size(), 64);
        QCOMPARE(proof->text(), QStringLiteral("校验码 ") + commitment.left(4) + QChar(0x2026) + commitment.right(4));
        checkPlace();

        QTest::keyClick(frm.get(), Qt::Key_Space); // stop
        const auto stopped = lastDraw();
        QCOMPARE(stopped->FieldAsString(0), commitment);
        const QString seed = stopped->FieldAsString(1);
        QCOMPARE(seed.size(), 64);
        QCOMPARE(proof->text(), QStringLiteral("校验码 ") + commitment.left(4) + QChar(0x2026) + commitment.right(4) +
                                    QStringLiteral("　种子 ") + seed.left(4) + QChar(0x2026) + seed.right(4));
        checkPlace();
    }

    // While a prize with a rule is planned and drawn, the rule stands under the titles in the look of the
    // draw's code: inside the screen (shortened to two lines when the groups are many), clear of the titles,
    // the code, the prize information and the names, and readable by assistive technology. The status
    // line counts the eligible; the next prize without a rule takes the label away.
    void thePrizesRuleIsShownUnderTheTitles_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("groups");
        QTest::addColumn<QString>("shown"); // the full text, or empty when it may be shortened
        QTest::newRow("two groups") << 1 << 2 << QStringLiteral("抽取范围：第1事业部、第2事业部");
        QTest::newRow("all but two") << 2 << 2 << QStringLiteral("抽取范围：除 第1事业部、第2事业部 以外");
        QTest::newRow("sixty groups") << 1 << 60 << QString();
    }

    void thePrizesRuleIsShownUnderTheTitles()
    {
        QFETCH(int, mode);
        QFETCH(int, groups);
        QFETCH(QString, shown);
        QVERIFY(WriteIniString("Main", "HidePrizeNameAndPic", "0", "Data/Config.ini"));
        ExecuteSQL("delete from tb_NameInfo");
        // Everybody in one of 60 groups, numbered from 1.
        QVERIFY(ExecuteSQL("insert into tb_NameInfo(NameID, GroupName) select id, '第' || (id % 60 + 1) || "
                           "'事业部' from tb_Name"));
        ExecuteSQL("delete from tb_Prize");
        ExecuteSQL("update tb_Name set PrizeID = null");
        QVERIFY(InsertPrize(QStringLiteral("部门奖"), 10, 10, QStringLiteral("电脑"), QString(), 1));
        QVERIFY(InsertPrize(QStringLiteral("普通奖"), 1, 1, QString(), QString(), 2));
        const qint64 prize = QueryCount("select min(id) from tb_Prize");
        TPrizeRule rule{TRuleMode(mode), {}};
        for (int g = 1; g <= groups; ++g)
            rule.groups << QStringLiteral("第%1事业部").arg(g);
        rule.groups.sort();
        QVERIFY(SavePrizeRule(prize, rule));
        const QString full = RuleScreenText(rule);
        if (!shown.isEmpty())
            QCOMPARE(full, shown);
        const int eligible = QueryCount(mode == 1 ? "select count(*) from tb_NameInfo where GroupName in (select "
                                                    "GroupName from tb_PrizeRuleGroup)"
                                                  : "select count(*) from tb_NameInfo where GroupName not in (select "
                                                    "GroupName from tb_PrizeRuleGroup)");

        auto frm = std::make_unique<TFrmMain>();
        frm->SetRandomSeed(5);
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
        auto *label = Find<TDrawLabel>(*frm, "lblRule");
        auto *lucky = Find<TDrawLabel>(*frm, "lblLucky");
        const auto checkLabel = [&] {
            QVERIFY(!label->isHidden());
            QVERIFY2(frm->rect().contains(label->geometry()), qPrintable(QStringLiteral("rule at %1,%2 %3x%4")
                                                                             .arg(label->x())
                                                                             .arg(label->y())
                                                                             .arg(label->width())
                                                                             .arg(label->height())));
            QVERIFY(label->lines().size() <= 2);
            if (!shown.isEmpty())
                QCOMPARE(label->text(), shown);
            else
                QVERIFY(label->lines().join(QString()).endsWith(QChar(0x2026)));
            QVERIFY(label->textFont().pixelSize() > Find<TDrawLabel>(*frm, "lblCurrentPrize")->textFont().pixelSize());
            QCOMPARE(label->textColor(), Find<TDrawLabel>(*frm, "lblProof")->textColor());
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), label->lines().join('\n'));
            QCOMPARE(a->text(QAccessible::Description), full);
            for (const char *other : {"lblMainTitle", "lblSubTitle", "lblPrizeTitle", "lblProof", "imgBottom"}) {
                auto *w = Find<QWidget>(*frm, other);
                if (!w->isHidden())
                    QVERIFY2(!label->geometry().intersects(w->geometry()), other);
            }
            for (int i = 0; i < lucky->lines().size(); ++i)
                QVERIFY(!lucky->lineRect(i).translated(lucky->pos()).intersects(label->geometry()));
        };
        QTest::keyClick(frm.get(), Qt::Key_Space); // plan
        QCOMPARE(Find<TDrawLabel>(*frm, "lblCurrentPrize")->text(),
                 QStringLiteral("准备抽取 部门奖，本轮抽取 10 名，可抽 %1 人（第1轮 / 总1轮，已抽0名 / 共 10名）")
                     .arg(eligible));
        checkLabel();
        QTest::keyClick(frm.get(), Qt::Key_Space); // roll
        frm->tmrPreviewTimer();
        QCOMPARE(frm->NameListPreview().size(), 10);
        checkLabel();
        QTest::keyClick(frm.get(), Qt::Key_Space); // stop; 普通奖 is planned, without a rule
        QVERIFY(Find<TDrawLabel>(*frm, "lblCurrentPrize")->text().startsWith("准备抽取 普通奖"));
        QVERIFY(label->isHidden());
        QVERIFY(WriteIniString("Main", "HidePrizeNameAndPic", "1", "Data/Config.ini"));
    }

    // With the prize information shown at the right edge, the names of a large draw keep to its left.
    void theNamesLeaveThePrizeInformationReadable()
    {
        QVERIFY(WriteIniString("Main", "HidePrizeNameAndPic", "0", "Data/Config.ini"));
        const std::unique_ptr<TFrmMain> frm = RollDraw(100);
        QVERIFY(WriteIniString("Main", "HidePrizeNameAndPic", "1", "Data/Config.ini"));
        QVERIFY(frm);
        auto *info = Find<TDrawLabel>(*frm, "lblPrizeTitle");
        QVERIFY(!info->isHidden());
        QVERIFY(info->text().contains("三等奖"));
        auto *lucky = Find<TDrawLabel>(*frm, "lblLucky");
        QVERIFY(lucky->lines().size() > 1);
        for (int i = 0; i < lucky->lines().size(); ++i)
            QVERIFY(!lucky->lineRect(i).translated(lucky->pos()).intersects(info->geometry()));
    }

    // Up to the count that fits, the names stand in one column in the configured font, placed as
    // documented; beyond it the font shrinks no further than needed.
    void aDrawThatFitsKeepsTheDocumentedLook()
    {
        const std::unique_ptr<TFrmMain> frm = RollDraw(1);
        QVERIFY(frm);
        auto *lucky = Find<TDrawLabel>(*frm, "lblLucky");
        auto *sub = Find<TDrawLabel>(*frm, "lblSubTitle");
        QCOMPARE(lucky->columns(), 1);
        QCOMPARE(lucky->font().pointSizeF(), ReadScreenNumber(TDisplayKeyId::LuckyFontSize) * frm->ScreenScale());
        QCOMPARE(lucky->x(), CentredLeft(frm->width(), lucky->width()));
        QCOMPARE(lucky->y(), LuckyTop(frm->height(), sub->y(), sub->height(), lucky->height()));
    }

    // A screen taller than 1080 lines scales the layout by its height; up to 1080 lines nothing moves.
    void theLayoutGrowsWithATallScreen()
    {
        const std::unique_ptr<TFrmMain> frm = RollDraw(1);
        QVERIFY(frm);
        const int screenHeight = frm->screen()->geometry().height();
        const double factor = screenHeight > 1080 ? screenHeight / 1080.0 : 1.0;
        QCOMPARE(frm->ScreenScale(), factor);

        auto *lucky = Find<TDrawLabel>(*frm, "lblLucky");
        QFont configured(ReadScreenSetting(TDisplayKeyId::LuckyFont));
        configured.setPointSize(ReadScreenNumber(TDisplayKeyId::LuckyFontSize));
        // The text's height: its em in pixels, as the font engine renders it.
        const int unscaled = QFontInfo(configured).pixelSize();
        const int shown = QFontInfo(lucky->font()).pixelSize();
        QVERIFY2(qAbs(shown - unscaled * factor) <= 1,
                 qPrintable(QStringLiteral("%1 against %2").arg(shown).arg(unscaled * factor)));
        QCOMPARE(Find<TDrawImage>(*frm, "imgBottom")->height(), qRound(D(45) * factor));
        QCOMPARE(Find<TDrawLabel>(*frm, "lblMainTitle")->y(), qRound(65 * factor));
        QCOMPARE(Find<TDrawLabel>(*frm, "lblSubTitle")->y(), qRound(123 * factor));

        // The setting turns it off: the documented pixel sizes on any screen.
        QVERIFY(WriteIniString("Main", "ScaleWithScreen", "0", "Data/Config.ini"));
        frm->InitSetting();
        QCOMPARE(frm->ScreenScale(), 1.0);
        QCOMPARE(Find<TDrawImage>(*frm, "imgBottom")->height(), D(45));
        QVERIFY(WriteIniString("Main", "ScaleWithScreen", "1", "Data/Config.ini"));
    }

    // Yellow names over gold: outlined, a dark rim runs along the letters, drawn by the painter (small
    // text) and from the label's own glyphs (large text) alike; without the outline nothing is dark.
    void namesAreOutlinedSoYellowStaysReadableOnGold()
    {
        QVERIFY(RollDraw(1)->findChild<TDrawLabel *>("lblLucky")->outlined());
        const QColor gold(0xD8, 0xB0, 0x40);
        for (const int pixels : {40, 120}) {
            for (const bool outlined : {false, true}) {
                QWidget window;
                window.resize(1000, 300);
                window.setAutoFillBackground(true);
                QPalette palette = window.palette();
                palette.setColor(QPalette::Window, gold);
                window.setPalette(palette);
                auto *label = new TDrawLabel(QStringLiteral("names"), &window);
                label->move(20, 20);
                QFont font = window.font();
                font.setPixelSize(pixels);
                label->setTextFont(font);
                label->setTextColor(Qt::yellow);
                label->setOutlined(outlined);
                label->setColumnText({QStringLiteral("张三丰"), QStringLiteral("WM")}, 2, 1.0, 30);
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
                int ink = 0, dark = 0, darkBesideInk = 0;
                for (int y = 1; y < shot.height() - 1; ++y) {
                    for (int x = 1; x < shot.width() - 1; ++x) {
                        const QRgb c = shot.pixel(x, y);
                        ink += c == QColor(Qt::yellow).rgb();
                        if (qGray(c) >= 90)
                            continue;
                        ++dark;
                        const int reach = 2 * std::max(1, qRound(pixels / 28.0)) + 2; // twice the outline
                        bool beside = false;
                        for (int dy = -reach; dy <= reach && !beside; ++dy)
                            for (int dx = -reach; dx <= reach && !beside; ++dx)
                                beside = shot.valid(x + dx, y + dy) && qGray(shot.pixel(x + dx, y + dy)) > 200;
                        darkBesideInk += beside;
                    }
                }
                const QString what = QStringLiteral("%1 px, outlined %2: ink %3, dark %4, beside the ink %5")
                                         .arg(pixels)
                                         .arg(outlined)
                                         .arg(ink)
                                         .arg(dark)
                                         .arg(darkBesideInk);
                QVERIFY2(ink > 100, qPrintable(what));
                if (!outlined) {
                    QVERIFY2(dark == 0, qPrintable(what));
                } else {
                    QVERIFY2(dark > ink / 8, qPrintable(what));        // a rim, not a speck
                    QVERIFY2(darkBesideInk == dark, qPrintable(what)); // along the letters only
                }
            }
        }
    }

    // Text too large for the painter's glyph cache is drawn from the label's own: it looks as the
    // painter draws it.
    void largeTextLooksAsThePainterDrawsIt()
    {
        QWidget window;
        window.resize(900, 300);
        auto *label = new TDrawLabel(QStringLiteral("big"), &window);
        QFont font = window.font();
        font.setPixelSize(120);
        label->setTextFont(font);
        label->setTextColor(Qt::yellow);
        label->setText(QStringLiteral("张三丰 年会"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);

        QImage expected(drawn.size(), QImage::Format_ARGB32);
        expected.fill(window.palette().color(QPalette::Window));
        QPainter painter(&expected);
        painter.setFont(font);
        painter.setPen(Qt::yellow);
        painter.drawText(0, QFontMetrics(font).ascent(), label->text());
        painter.end();
        int ink = 0, differing = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const bool a = drawn.pixel(x, y) == QColor(Qt::yellow).rgb();
                const bool b = expected.pixel(x, y) == QColor(Qt::yellow).rgb();
                ink += b;
                differing += a != b;
            }
        }
        QVERIFY(ink > 1000);
        QVERIFY2(differing <= ink / 20, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(ink)));
    }

    // The clicker's keys: off (the default), every key but Space and Esc does nothing; on, "next" keys act
    // as Space and "back" keys do nothing.
    void aPresentationClickerDrivesTheDrawWhenAllowed()
    {
        const std::unique_ptr<TFrmMain> frm = RollDraw(1);
        QVERIFY(frm);
        QVERIFY(ExecuteSQL("update tb_Prize set AllNum = 10"));
        QTest::keyClick(frm.get(), Qt::Key_Space); // stop: the next draw is planned
        QCOMPARE(frm->CurStatus(), TFrmMain::GamePause);
        for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return, Qt::Key_B})
            QTest::keyClick(frm.get(), key);
        QCOMPARE(frm->CurStatus(), TFrmMain::GamePause);

        QVERIFY(WriteIniString("Main", "PresenterKeys", "1", "Data/Config.ini"));
        frm->InitSetting();
        struct Step {
            Qt::Key key;
            TFrmMain::TStatus after;
        };
        const Step steps[] = {{Qt::Key_PageDown, TFrmMain::GameStart}, {Qt::Key_PageUp, TFrmMain::GameStart},
                              {Qt::Key_Left, TFrmMain::GameStart},     {Qt::Key_Up, TFrmMain::GameStart},
                              {Qt::Key_Right, TFrmMain::GamePause},    {Qt::Key_Down, TFrmMain::GameStart},
                              {Qt::Key_Return, TFrmMain::GamePause},   {Qt::Key_Enter, TFrmMain::GameStart}};
        for (const Step &step : steps) {
            QTest::keyClick(frm.get(), step.key);
            QCOMPARE(frm->CurStatus(), step.after);
        }
        QVERIFY(WriteIniString("Main", "PresenterKeys", "0", "Data/Config.ini"));
    }

    // With two screens the draw screen takes the one beside the primary (or the one chosen), and the
    // windows opened over it open on the operator's screen; it remembers a screen only when the operator
    // moves it there, never where the program placed it. One screen: nothing of this.
    void theDrawScreenTakesTheChosenScreen()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        QScreen *primary = QGuiApplication::primaryScreen();
        const auto last = [] { return ReadIniString("Main", "DrawScreenLast", "-", "Data/Config.ini"); };
        QVERIFY(WriteIniString("Main", "DrawScreenLast", "", "Data/Config.ini"));
        const std::unique_ptr<TFrmMain> frm = RollDraw(1);
        QVERIFY(frm);
        if (screens.size() < 2) {
            QCOMPARE(frm->screen(), primary);
            QCOMPARE(last(), QString());
            return;
        }
        QScreen *projector = frm->screen();
        QVERIFY(projector != primary);
        QCOMPARE(frm->geometry(), projector->geometry());
        QCOMPARE(last(), QString()); // placed by the program

        // The operator moves it to the other screen and back (the window system reports each move).
        for (QScreen *to : {primary, projector}) {
            QWindowSystemInterface::handleWindowScreenChanged<QWindowSystemInterface::SynchronousDelivery>(
                frm->windowHandle(), to);
            QCOMPARE(frm->screen(), to);
            QCOMPARE(last(), to->name());
        }

        TChildWindow over(frm.get(), Qt::Dialog);
        over.resize(300, 200);
        over.show();
        QVERIFY(primary->geometry().contains(over.geometry().center()));
        over.hide();

        // Chosen in the settings: the primary screen; the draw goes on there, full screen.
        const TFrmMain::TStatus status = frm->CurStatus();
        QVERIFY(WriteIniString("Main", "DrawScreen", primary->name(), "Data/Config.ini"));
        frm->InitSetting();
        QCOMPARE(frm->screen(), primary);
        QCOMPARE(frm->geometry(), primary->geometry());
        QCOMPARE(frm->CurStatus(), status);
        QCOMPARE(last(), projector->name()); // the settings dialog writes a chosen screen, not the move
        QVERIFY(WriteIniString("Main", "DrawScreen", "", "Data/Config.ini"));
    }

    // A screen chosen in the settings is the screen last chosen too: back on "自动", it is kept.
    void aScreenChosenInTheSettingsIsRemembered()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (screens.size() < 2)
            QSKIP("needs two screens");
        QVERIFY(WriteIniString("Main", "DrawScreenLast", "", "Data/Config.ini"));
        TfrmSetting dialog;
        dialog.show();
        auto *list = Find<QComboBox>(dialog, "cbbDrawScreen");
        QCOMPARE(list->currentIndex(), 0); // 自动
        const auto stored = [](const char *key) { return ReadIniString("Main", key, "-", "Data/Config.ini"); };
        QTest::keyClick(list, Qt::Key_Down); // the first screen
        QCOMPARE(stored("DrawScreen"), screens[0]->name());
        QCOMPARE(stored("DrawScreenLast"), screens[0]->name());
        QTest::keyClick(list, Qt::Key_Up); // 自动
        QCOMPARE(stored("DrawScreen"), QString());
        QCOMPARE(stored("DrawScreenLast"), screens[0]->name());
        QVERIFY(WriteIniString("Main", "DrawScreenLast", "", "Data/Config.ini"));
    }

    // A screen unplugged while names roll: the draw screen goes on, full screen, on the screen that is
    // left, with its state and names; the screen plugged in again moves nothing.
    void anUnpluggedScreenLeavesTheDrawWhole()
    {
        if (QGuiApplication::screens().size() < 2)
            QSKIP("needs two screens");
        // The offscreen platform of Qt 6.4 takes a new screen configuration through its native interface:
        // screens left out are removed as an unplugged monitor is, screens put back are added.
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        using TGet = QJsonObject (*)(QPlatformNativeInterface *);
        using TSet = void (*)(const QJsonObject &, QPlatformNativeInterface *);
        const auto get = reinterpret_cast<TGet>(native->nativeResourceForIntegration("configuration"));
        const auto set = reinterpret_cast<TSet>(native->nativeResourceForIntegration("setConfiguration"));
        QVERIFY(get && set);
        const QJsonObject both = get(native);
        QVERIFY(WriteIniString("Main", "DrawScreenLast", "", "Data/Config.ini")); // automatic from scratch

        const std::unique_ptr<TFrmMain> frm = RollDraw(3);
        QVERIFY(frm);
        QScreen *projector = frm->screen();
        QVERIFY(projector != QGuiApplication::primaryScreen());
        const QStringList rolling = frm->NameListPreview();
        QCOMPARE(rolling.size(), 3);

        QJsonObject laptopOnly = both;
        QJsonArray screens;
        for (const QJsonValue &screen : both["screens"].toArray())
            if (screen.toObject()["name"].toString() != projector->name())
                screens.append(screen);
        laptopOnly["screens"] = screens;
        set(laptopOnly, native);
        QTRY_COMPARE(QGuiApplication::screens().size(), 1);
        QScreen *laptop = QGuiApplication::screens().first();
        QTRY_COMPARE(frm->screen(), laptop);
        QTRY_COMPARE(frm->geometry(), laptop->geometry());
        QCOMPARE(ReadIniString("Main", "DrawScreenLast", "-", "Data/Config.ini"), QString()); // not chosen
        QCOMPARE(frm->CurStatus(), TFrmMain::GameStart);
        QCOMPARE(frm->NameListPreview(), rolling);
        QCOMPARE(Find<TDrawLabel>(*frm, "lblLucky")->lines(), rolling);

        set(both, native); // plugged in again
        QTRY_COMPARE(QGuiApplication::screens().size(), 2);
        QTest::qWait(50);
        QCOMPARE(frm->screen(), laptop);
        QCOMPARE(frm->CurStatus(), TFrmMain::GameStart);
    }

private:
    std::unique_ptr<TWindowFolder> FDir;
};

int main(int argc, char *argv[])
{
    QTemporaryDir home; // every start writes the desktop shortcut: keep it off the real desktop
    qputenv("HOME", home.path().toUtf8());
    // Screens side by side: "1920x1080" or "1920x1080+1280x720".
    const QByteArray sizes = qgetenv("LUCKY_TEST_SCREEN").isEmpty() ? "1920x1080" : qgetenv("LUCKY_TEST_SCREEN");
    QStringList screens;
    int x = 0;
    for (const QByteArray &size : sizes.split('+')) {
        const QList<QByteArray> wh = size.split('x');
        screens << QStringLiteral(R"({"name": "Screen%1", "x": %2, "y": 0, "width": %3, "height": %4,
            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})")
                       .arg(screens.size() + 1)
                       .arg(x)
                       .arg(QString::fromLatin1(wh.value(0)), QString::fromLatin1(wh.value(1)));
        x += wh.value(0).toInt();
    }
    QFile config(home.filePath("screens.json"));
    if (!config.open(QIODevice::WriteOnly))
        return 2;
    config.write(QStringLiteral(R"({"screens": [%1]})").arg(screens.join(',')).toUtf8());
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
    SelectMediaBackend();
    QApplication app(argc, argv);
    DrawScreenTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "DrawScreenTest.moc"
