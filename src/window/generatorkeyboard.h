#ifndef TARVELO_GENERATORKEYBOARD_H
#define TARVELO_GENERATORKEYBOARD_H

#include <QObject>
#include <QSet>

#include <initializer_list>

class QAbstractButton;
class QStackedWidget;
class QWidget;

namespace Ui {
class MainWindow;
}

// The keyboard works the generator keypad. While the keyboard focus is on the
// generator page, each of the keypad's keys clicks its button, which then
// looks pressed for a moment: digits from the main keys or the number pad,
// + - * /, Enter, Return and = for "=", Escape for "C", Left for "<=" and
// Right for "=>". The click runs the keypad's own slot, so a disabled button
// ignores its key as it ignores the mouse. Each button's tool tip names its
// key.
//
// The offset spin box keeps every key typed into it. Showing the generator
// page puts the focus on the page itself, never in that box, so that typing
// reaches the keypad.
class GeneratorKeyboard : public QObject
{
    Q_OBJECT

public:
    // Works the keypad of the form's generator page; the form must outlive it
    // (give it the window as parent).
    GeneratorKeyboard(Ui::MainWindow &ui, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindKeys(Ui::MainWindow &ui);
    void bind(QAbstractButton *button, std::initializer_list<int> keys, const QString &keyName);
    bool isKeypadKey(const QEvent *event) const;
    void placeFocus(int index);

    QStackedWidget *pages;
    QWidget *generatorPage;
    QWidget *offsetBox;
    QSet<int> keypadKeys;
};

#endif // TARVELO_GENERATORKEYBOARD_H
