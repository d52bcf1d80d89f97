/*
 * Reads a list file on a worker thread while the calling thread waits in a local event loop, so
 * windows keep repainting. A progress window appears only if the reading outlasts ShowAfterMs. The
 * worker's ReadSheet and the window share one TSheetProgress: the window shows its row count every
 * 100 ms and sets its cancel flag. Exceptions from the worker are carried back and rethrown on the
 * calling thread, with a cancellation turned into an empty result.
 */
#include "gui/people/SheetReadFrm.h"

#include "gui/widgets/FormHelper.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

// The progress is held by reference. In Read it is declared before the window, so it outlives the
// window.
TfrmSheetRead::TfrmSheetRead(QWidget *parent, const QString &fileName, TSheetProgress &progress)
    : QDialog(parent), FProgress(progress), FFileName(fileName)
{
    setObjectName(QStringLiteral("frmSheetRead"));
    setWindowTitle(QStringLiteral("读取名单文件"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    lblProgress = Named(new QLabel(this), "lblProgress");
    layout->addWidget(lblProgress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnCancel = Named(new QPushButton(QStringLiteral("取消"), this), "btnCancel");
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        FProgress.cancel = true;
        btnCancel->setEnabled(false);
        lblProgress->setText(QStringLiteral("正在取消…"));
    });
    resize(D(420), sizeHint().height());
    ShowProgress();
}

void TfrmSheetRead::ShowProgress()
{
    // Once cancel is set, the label keeps its cancelling text instead of being overwritten by the
    // count.
    if (!FProgress.cancel)
        lblProgress->setText(
            QStringLiteral("正在读取文件“%1”，已读取 %2 行…").arg(FFileName).arg(FProgress.rows.load()));
}

std::optional<TSheetRead> TfrmSheetRead::Read(QWidget *parent, const QString &path, const TSheetOptions &options)
{
    TSheetProgress progress;
    std::optional<TSheetRead> result;
    std::exception_ptr error;
    // The worker captures Read's locals by reference. They stay alive because Read waits for the
    // thread before returning.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result = ReadSheet(path, options, &progress);
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Connected before the thread starts, so a very short reading still ends the loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    TfrmSheetRead window(parent, QFileInfo(path).fileName(), progress);
    // The window comes up only when the reading takes a while; a window closed by the operator
    // (Esc, the close button) cancels as 取消 does.
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &window, [&window] { window.show(); });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window, [&window] { window.ShowProgress(); });
    QObject::connect(&window, &QDialog::rejected, &window, [&progress] { progress.cancel = true; });
    thread->start();
    show.start(ShowAfterMs);
    tick.start(100);
    loop.exec();
    // Waiting ensures result and error are fully written before they are read here.
    thread->wait();
    // Only ESheetCancelled becomes an empty result; ESheetError and any other exception leave Read
    // for the caller.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const ESheetCancelled &) {
            return std::nullopt;
        }
    }
    return result;
}
