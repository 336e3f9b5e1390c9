#ifndef TARVELO_TEST_MODALANSWER_H
#define TARVELO_TEST_MODALANSWER_H

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the next modal window that `matches`, from inside the event loop
// that shows it (the one its exec() runs), looking every few milliseconds;
// with `everyOne`, on each such window that shows, one after the other.
class ModalAnswer : public QObject
{
public:
    using Match = std::function<bool(QWidget *)>;
    using Act = std::function<void(QWidget *)>;

    ModalAnswer(Match matches, Act act, bool everyOne = false)
        : matches(std::move(matches)), act(std::move(act)), everyOne(everyOne)
    {
        connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start(5);
    }

    bool answered() const { return count > 0; }
    int answers() const { return count; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !matches(modal) || modal == last)
            return;
        if (!everyOne)
            timer.stop();
        last = modal;
        ++count;
        act(modal);
    }

    Match matches;
    Act act;
    bool everyOne;
    QTimer timer;
    QPointer<QWidget> last;
    int count = 0;
};

#endif // TARVELO_TEST_MODALANSWER_H
