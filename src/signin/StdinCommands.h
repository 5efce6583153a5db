#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace tallyglass {

// Lines arriving on standard input, one signal per line: how the tray program talks to a
// running helper ("raise", "close", "discard"). End of input only stops the reading; the window stays.
class StdinCommands : public QObject {
    Q_OBJECT

public:
    explicit StdinCommands(int fd = 0, QObject* parent = nullptr);

signals:
    void command(const QString& line);

private:
    void readAvailable();

    int fd_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray pending_;
};

}  // namespace tallyglass
