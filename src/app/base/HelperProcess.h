#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace tallyglass {

// Starts a program that runs on its own beside this one (the browser opener, the sign-in
// helper's windowless clearing) without waiting for it, and says once how it ended.
//
// The process belongs to the application, not to whoever asked: a closing panel must not
// kill an opener (and with it a browser it started in the foreground), nor a window going
// away a clearing that is half done. Each argument is one argument, never read by a
// shell. Its standard input is empty; its output and diagnostics go where this program's
// go.
class HelperProcess {
public:
    HelperProcess() = delete;

    // `done(succeeded)` runs at most once, on the main thread: true when the program exited
    // with status 0; false when it failed, crashed or could not be started (which is logged,
    // naming it as `what`, e.g. "the sign-in helper"). With a `context`, `done` is dropped
    // once the context is gone; without one it always runs.
    static void start(const QString& program, const QStringList& arguments, std::function<void(bool succeeded)> done,
                      const QObject* context = nullptr, const QString& what = {});
};

}  // namespace tallyglass
