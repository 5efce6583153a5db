#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QObject>
#include <QTimer>

namespace tallyglass {

// Hands freed heap memory back to the system once things are quiet. Each refresh runs on a
// worker thread of its own, and glibc gives every such thread its own malloc arena; what
// the transfers and the decoding freed stays resident in those arenas (and in the main
// heap's holes) for the life of a tray program that then sits idle for hours.
class MemoryTrim : public QObject {
    Q_OBJECT

public:
    explicit MemoryTrim(QObject* parent = nullptr);

    // Trims a moment after the last of a burst of calls (the statuses of one refresh round).
    void soon();

    // Caps the number of malloc arenas, before any thread starts. glibc gives each new
    // thread that meets a locked arena an arena of its own (up to eight per core), and
    // what a refresh worker frees there stays mapped, scattered between live blocks that
    // malloc_trim cannot return. A tray program's few allocating threads are seldom busy
    // at once: two arenas serve them without contention worth measuring.
    static void limitArenas();

private:
    QTimer timer_;
};

}  // namespace tallyglass
