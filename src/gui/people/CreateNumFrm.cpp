#include "gui/people/CreateNumFrm.h"

#include "core/common/Convert.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace {

constexpr int FieldWidth = 167;
constexpr int FieldHeight = 26;
constexpr int FieldMaxLength = 10;

// A field's integer as a run reads it: trimmed first, so the error names the trimmed text.
int FieldValue(const QLineEdit *field)
{
    return StrToInt(Trim(field->text()));
}

QLabel *MakeRedLabel(QWidget *parent, const char *name, const QString &text, int x, int y, int width)
{
    QLabel *label = MakeLabel(parent, name, text, x, y);
    label->setFont(PixelFont(QStringLiteral("Tahoma"), 23));
    label->resize(D(width), QFontMetrics(label->font()).height());
    SetRed(label);
    return label;
}

} // namespace

TfrmCreateNum::TfrmCreateNum(QWidget *parent)
    : TChildWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCreateNum"));
    setWindowTitle(QStringLiteral("自动生成号码"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    setFixedSize(D(730), D(384));
    CreateControls();

    auto change = [this] { RunGuarded([this] { edtStartNumChange(); }); };
    for (QLineEdit *field :
         {static_cast<QLineEdit *>(edtStartNum), static_cast<QLineEdit *>(edtEndNum), edtPrefix, edtSuffix})
        connect(field, &QLineEdit::textChanged, this, change);
    connect(edtFixLong, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { edtFixLongChange(); }); });
    connect(chkRemoveStr, &QCheckBox::toggled, this, [this] { RunGuarded([this] { chkRemoveStrClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmCreateNum::CreateControls()
{
    grp1 = Named(new QGroupBox(QStringLiteral("参数设置"), this), "grp1");
    grp1->setGeometry(D(10), D(10), D(710), D(290));

    // Labels sit 5 below their field's top so that the texts line up.
    auto digitField = [this](const char *name, const QString &text, int x, int y) {
        auto *field = new TDigitEdit(QString::fromLatin1(name), grp1);
        field->setMaxLength(FieldMaxLength);
        field->setText(text);
        field->setGeometry(D(x), D(y), D(FieldWidth), D(FieldHeight));
        return field;
    };
    auto spinner = [this](const char *name, TDigitEdit *field, int max) {
        auto *ud = new TUpDown(QString::fromLatin1(name), field, grp1);
        ud->SetRange(1, max);
        return ud;
    };
    auto textField = [this](const char *name, int x, int y) {
        auto *field = Named(new QLineEdit(grp1), name);
        field->setGeometry(D(x), D(y), D(FieldWidth), D(FieldHeight));
        return field;
    };

    lblStartNum = MakeLabel(grp1, "lblStartNum", QStringLiteral("起始数字:"), 21, 47);
    edtStartNum = digitField("edtStartNum", QStringLiteral("1"), 158, 42);
    udStartNum = spinner("udStartNum", edtStartNum, 100000);
    lblEndNum = MakeLabel(grp1, "lblEndNum", QStringLiteral("结束数字:"), 370, 47);
    edtEndNum = digitField("edtEndNum", QStringLiteral("100"), 513, 42);
    udEndNum = spinner("udEndNum", edtEndNum, 100000);

    lblPrefix = MakeLabel(grp1, "lblPrefix", QStringLiteral("前缀(可选):"), 21, 104);
    edtPrefix = textField("edtPrefix", 158, 99);
    lblSuffix = MakeLabel(grp1, "lblSuffix", QStringLiteral("后缀(可选):"), 370, 104);
    edtSuffix = textField("edtSuffix", 513, 99);

    chkRemoveStr = Named(new QCheckBox(QStringLiteral("排除包含的数字:"), grp1), "chkRemoveStr");
    chkRemoveStr->setChecked(true);
    chkRemoveStr->move(D(21), D(161));
    chkRemoveStr->adjustSize();
    edtRemoveStr = new TDigitEdit(QStringLiteral("edtRemoveStr"), grp1);
    edtRemoveStr->setText(QStringLiteral("4"));
    edtRemoveStr->setGeometry(D(158), D(157), D(FieldWidth), D(FieldHeight));
    lblFixLong = MakeLabel(grp1, "lblFixLong", QStringLiteral("固定位数(不足补0):"), 370, 162);
    edtFixLong = digitField("edtFixLong", QStringLiteral("3"), 513, 157);
    udFixLong = spinner("udFixLong", edtFixLong, 20);

    // The counters stand at their documented places, each caption just left of its counter, and run
    // up to the next caption; the preview may run up to the first caption. Counters and preview shrink
    // their font rather than lose digits (SetFittedText).
    struct TCounter {
        const char *caption, *counter;
        const QString text;
        int x;
    };
    const TCounter counters[] = {
        {"lblSave", "lblSaveCount", QStringLiteral("已保存:"), 342},
        {"lblRepeat", "lblRepeatCount", QStringLiteral("已重复:"), 478},
        {"lblRemove", "lblRemoveCount", QStringLiteral("已排除:"), 609},
    };
    QLabel *captions[3];
    QLabel *values[3];
    for (int i = 0; i < 3; ++i) {
        captions[i] = MakeLabel(grp1, counters[i].caption, counters[i].text, 0, 243);
        captions[i]->move(D(counters[i].x - 2) - captions[i]->width(), captions[i]->y());
        values[i] = MakeRedLabel(grp1, counters[i].counter, QStringLiteral("0"), counters[i].x, 238, 0);
    }
    for (int i = 0; i < 3; ++i) {
        const int right = i + 1 < 3 ? captions[i + 1]->x() - D(4) : grp1->width() - D(6);
        values[i]->resize(right - values[i]->x(), values[i]->height());
    }
    lblSave = captions[0], lblRepeat = captions[1], lblRemove = captions[2];
    lblSaveCount = values[0], lblRepeatCount = values[1], lblRemoveCount = values[2];

    lblPreview = MakeLabel(grp1, "lblPreview", QStringLiteral("生成数据:"), 21, 243);
    lblPreviewData = MakeRedLabel(grp1, "lblPreviewData", QStringLiteral("001 - 100"), 94, 238, 0);
    lblPreviewData->resize(lblSave->x() - D(6) - lblPreviewData->x(), lblPreviewData->height());

    btnOK = MakeButton(this, "btnOK", QStringLiteral("保存"), 491, 329, 103, 32, 11);
    btnOK->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("取消"), 617, 329, 103, 32, 2);
    btnCancel->setAutoDefault(false);

    const QWidget *order[] = {edtStartNum,  edtEndNum,  edtPrefix, edtSuffix, chkRemoveStr,
                              edtRemoveStr, edtFixLong, btnOK,     btnCancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget *>(order[i - 1]), const_cast<QWidget *>(order[i]));
    edtStartNum->setFocus();
}

void TfrmCreateNum::btnCancelClick()
{
    close();
}

void TfrmCreateNum::done(int result)
{
    // While a run stores numbers, 取消, Esc, the close button and Alt+F4 stop it; the window stays to
    // show what was stored.
    if (FGenerating) {
        FStopRequested = true;
        return;
    }
    QDialog::done(result);
}

void TfrmCreateNum::edtStartNumChange()
{
    RefreshPreview();
}

void TfrmCreateNum::edtFixLongChange()
{
    RefreshPreview();
}

void TfrmCreateNum::chkRemoveStrClick()
{
    edtRemoveStr->setEnabled(chkRemoveStr->isChecked());
}

void TfrmCreateNum::RefreshPreview()
{
    const QString start = edtStartNum->text();
    const QString end = edtEndNum->text();
    const int minWidth = MinimumWidth(end);
    int width = FieldValue(edtFixLong);
    if (width < minWidth) {
        // The raised width would refresh the preview once more from inside this refresh, with the same
        // result; kept quiet so that an invalid start shows its error once per keystroke, not twice.
        const QSignalBlocker quiet(edtFixLong);
        edtFixLong->setText(QString::number(minWidth));
        width = minWidth;
    }
    // The first and the last number are shown whole: smaller, and on two lines when they must.
    SetFittedText(lblPreviewData,
                  PreviewText(edtPrefix->text(), StrToInt(start), StrToInt(end), width, edtSuffix->text()), 23,
                  TOverflow::Wrap);
}

void TfrmCreateNum::ShowCounts()
{
    SetFittedText(lblSaveCount, QString::number(FCounts.Saved), 23);
    SetFittedText(lblRepeatCount, QString::number(FCounts.Repeated), 23);
    SetFittedText(lblRemoveCount, QString::number(FCounts.Removed), 23);
}

void TfrmCreateNum::btnOKClick()
{
    // Messages run between numbers, so Enter could press 保存 again inside the run: dropped.
    if (FGenerating)
        return;

    // A field that holds no integer raises here, before anything is stored or reset.
    TNumberRun run;
    run.Start = FieldValue(edtStartNum);
    run.End = FieldValue(edtEndNum);
    run.Prefix = Trim(edtPrefix->text());
    run.Suffix = Trim(edtSuffix->text());
    run.RemoveOn = chkRemoveStr->isChecked();
    run.RemoveStr = Trim(edtRemoveStr->text());
    run.Width = RunWidth(FieldValue(edtFixLong), run.End);
    if (const qint64 numbers = run.End - run.Start + 1;
        numbers > LargeNumberRun && !ShowConfirm(LargeRunQuestion(numbers)))
        return;

    FGenerating = true;
    FStopRequested = false;
    FCounts = {};
    ShowCounts();
    btnOK->setEnabled(false); // 取消 stays: it stops the run
    const auto finish = qScopeGuard([this] {
        // Also on an error: the counters show the progress up to the failing number.
        ShowCounts();
        btnOK->setEnabled(true);
        FGenerating = false;
    });

    GenerateNumbers(run, FCounts, LiveEvery(5, [this] { ShowCounts(); }), [this] { return FStopRequested; });
    ShowCounts();
    if (FCounts.Stopped)
        ShowInfo(StoppedRunText(FCounts.Saved));
    if (const QString lost = NumbersLostText(FCounts.Lost); !lost.isEmpty())
        ShowError(lost);

    Q_EMIT namesStored();
}
