// SIGINT and SIGTERM as a request, on the GUI thread, to close the program
// as its Exit button does. The handler only writes a byte into a pipe (safe
// in a signal handler); a socket notifier on the pipe's other end runs the
// request in the GUI thread's loop. A second signal of the same kind ends
// the program at once, for a shutdown that does not finish.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace zephalchk {

class SignalClose : public QObject {
    Q_OBJECT

public:
    // One per program. `close` runs on the GUI thread.
    explicit SignalClose(std::function<void()> close, QObject* parent = nullptr);
    // Puts the default actions back.
    ~SignalClose() override;

    // False when the pipe or the handlers could not be set up.
    bool active() const { return notifier_ != nullptr; }

private:
    void Received();

    std::function<void()> close_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zephalchk
