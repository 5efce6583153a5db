/*
 * Reads standard input without blocking the event loop. A socket notifier wakes readAvailable,
 * which appends what arrived to a buffer and emits one trimmed line for each newline. A partial
 * line waits in the buffer until the rest comes.
 */
#include "signin/StdinCommands.h"

#include <QSocketNotifier>

#include <cerrno>

#include <unistd.h>

namespace tallyglass {
namespace {

// A line longer than this is no command of ours; it is dropped rather than buffered.
constexpr qsizetype maximumLine = 4096;

}  // namespace

StdinCommands::StdinCommands(int fd, QObject* parent) : QObject(parent), fd_(fd) {
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StdinCommands::readAvailable);
}

void StdinCommands::readAvailable() {
    char buffer[1024];
    const ssize_t count = ::read(fd_, buffer, sizeof buffer);
    // An interrupted or would-block read is not end of input; the notifier stays on and fires
    // again.
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // Zero bytes means end of input, and any other failed read ends reading too, so the notifier
    // is switched off.
    if (count <= 0) {
        notifier_->setEnabled(false);
        return;
    }
    pending_.append(buffer, qsizetype(count));
    qsizetype newline = 0;
    while ((newline = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(newline).trimmed();
        pending_.remove(0, newline + 1);
        emit command(QString::fromUtf8(line));
    }
    // Only the unterminated tail remains here; once it passes 4096 bytes it is dropped, and
    // whatever follows up to the next newline still arrives as a line of its own.
    if (pending_.size() > maximumLine) pending_.clear();
}

}  // namespace tallyglass
