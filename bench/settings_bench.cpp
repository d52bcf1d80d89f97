// One change in the display settings dialog, as the operator types a title: the twenty keys written to
// the settings file (one atomic rewrite), then InitSetting on a 1920 × 1080 draw
// screen with a background picture of nearly 200 KB. Measured in one run, with its two parts alone.

#include "BenchSupport.h"
#include "core/common/DataFolder.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingLogic.h"
#include "gui/FindControl.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/MainFrm.h"
#include "gui/settings/SettingFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DrawWidgets.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A full-screen JPEG as large as the dialog allows: a gradient with some detail, quality chosen so
// that the file stays within 200 KB.
QString MakeBackground(const QString &folder)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor(0x60, 0x00, 0x00));
    gradient.setColorAt(1, QColor(0xE0, 0x40, 0x10));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(0xFF, 0xD0, 0x60));
    for (int i = 0; i < 400; ++i)
        painter.drawEllipse((i * 97) % 1920, (i * 53) % 1080, 20 + i % 60, 20 + i % 40);
    painter.end();
    const QString name = QStringLiteral("bg.jpg");
    for (int quality = 90; quality >= 10; quality -= 5) {
        image.save(folder + name, "JPEG", quality);
        if (GetPicSizeKB(name) <= MaxBackgroundKB)
            break;
    }
    return name;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8()); // the draw screen writes a desktop shortcut at start
    SelectMediaBackend();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    PrepareBenchProgramFolder(dir);
    const QString background =
        MakeBackground(DataFolder::ProgramDir() + QString::fromUtf8(DataFolder::BackgroundPicDir));
    const qint64 backgroundKB = GetPicSizeKB(background);

    TFrmMain frm;
    auto *dlg = new TfrmSetting(&frm);
    QObject::connect(dlg, &TfrmSetting::displaySettingsChanged, &frm, &TFrmMain::InitSetting);
    frm.show();
    frm.setGeometry(0, 0, 1920, 1080);
    QApplication::processEvents();
    dlg->show();
    Find<QComboBox>(*dlg, "cbbBackgroundPicList")
        ->setCurrentIndex(Find<QComboBox>(*dlg, "cbbBackgroundPicList")->findText(background));
    Find<QPushButton>(*dlg, "btnSave")->click(); // the file holds every key from here on, as after any first save
    QApplication::processEvents();

    constexpr int runs = 30;
    const TFigures change = Runs(
        runs, [&](int i) { Find<QLineEdit>(*dlg, "edtMainTitle")->setText(QStringLiteral("年会抽奖 %1").arg(i)); });
    const bool applied = Find<TDrawLabel>(frm, "lblMainTitle")->text() == QStringLiteral("年会抽奖 %1").arg(runs - 1);
    const QString ini = QString::fromUtf8(DataFolder::ConfigFile);
    QStringList values;
    for (const TDisplayKey &key : DisplayKeys)
        values << ReadIniString(QStringLiteral("Main"), QString::fromLatin1(key.key), QString(), ini);
    TIniValues pairs;
    for (int k = 0; k < DisplayKeyCount; ++k)
        pairs.emplace_back(QString::fromLatin1(DisplayKeys[k].key), values[k]);
    const TFigures writes = Runs(runs, [&](int) { WriteIniStrings(QStringLiteral("Main"), pairs, ini); });
    const TFigures oneByOne = Runs(runs, [&](int) {
        for (const auto &[key, value] : pairs)
            WriteIniString(QStringLiteral("Main"), key, value, ini);
    });
    const TFigures apply = Runs(runs, [&](int) { frm.InitSetting(); });
    const bool errors = !DialogSeam::Shown().empty();

    std::printf("one change in the settings dialog, draw screen 1920 x 1080, background %lld KB, %d runs\n",
                qlonglong(backgroundKB), runs);
    MustHold("the change applied to the draw screen", applied);
    MustHold("no error shown", !errors);
    std::printf("  twenty keys written + InitSetting: median %6.1f ms, worst %6.1f ms %s%s%s\n", change.median,
                change.worst, AtMost("one change in the settings dialog", change.median, 100, " ms").c_str(),
                applied ? "" : " - NOT APPLIED", errors ? " - ERRORS SHOWN" : "");
    std::printf("    the twenty keys in one atomic write:  median %6.1f ms, worst %6.1f ms\n", writes.median,
                writes.worst);
    std::printf("    (twenty writes of one key each:       median %6.1f ms, worst %6.1f ms)\n", oneByOne.median,
                oneByOne.worst);
    std::printf("    InitSetting alone:    median %6.1f ms, worst %6.1f ms\n", apply.median, apply.worst);
    return BudgetVerdict();
}
