#pragma once
// One running copy per program folder. The first start holds a lock file in Data/ and listens on a
// local socket named after the folder; a second start finds the lock held, asks the running copy to come
// to the front and ends. A lock left by a copy that was killed is taken over. Two program folders never
// meet.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

class TRunningCopy : public QObject {
    Q_OBJECT
public:
    // `programDir` is the folder holding Data/.
    explicit TRunningCopy(const QString &programDir, QObject *parent = nullptr);
    ~TRunningCopy() override;

    enum class TClaim {
        First,    // this is the running copy now
        Second,   // another copy runs for this folder
        Unguarded // the lock cannot be made here (a read-only folder, say) and no copy answers: the program
                  // runs and listens, without the lock
    };
    TClaim Claim();

    // From a second copy: asks the running one to come to the front; true when it answered.
    bool AskToComeForward(int timeoutMs = 3000);

    // The local socket's name for a program folder (stable for the folder, different between folders).
    static QString ServerName(const QString &programDir);

Q_SIGNALS:
    // A second start asked this copy to come to the front.
    void comeForwardRequested();

private:
    void Listen();
    TClaim ClaimWithoutLock();

    QString FProgramDir;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer *FServer = nullptr;
};
