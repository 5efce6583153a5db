#pragma once

#include <QObject>

class QSocketNotifier;

namespace tallyglass {

// Turns SIGINT and SIGTERM into a Qt signal on the main thread, so that the event loop
// ends normally and the app model is destroyed (its workers stopped) before the process
// exits. The handler only writes the signal number to a pipe; the notifier reads it.
// One instance per process.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

signals:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tallyglass
