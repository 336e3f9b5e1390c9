#include "generatorkeyboard.h"
#include "ui_mainwindow.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>

namespace {

// How long a button worked by its key looks pressed, as long as a click
// animated by Qt.
constexpr int pressShownMs = 100;

// Clicks the button as the mouse would, then shows it pressed for a moment so
// that the user sees which button the key worked. Qt's animateClick() would
// click only when the pressed look ends: the same key typed again within that
// time restarts it and is lost, and an operator key that an earlier key has
// disabled in the meantime still clicks. Clicking at once takes a quick run
// of keys in order, each against the buttons' state of the moment.
void clickVisibly(QAbstractButton *button, QTimer *release)
{
    if (!button->isEnabled())
        return;
    button->click();
    button->setDown(true);
    release->start();
}

} // namespace

GeneratorKeyboard::GeneratorKeyboard(Ui::MainWindow &ui, QObject *parent)
    : QObject(parent), pages(ui.stackedWidget), generatorPage(ui.page2), offsetBox(ui.spinBoxOffSet)
{
    bindKeys(ui);

    // The page itself can hold the focus (also when clicked), so that no
    // button shows a focus frame that the space bar would click.
    generatorPage->setFocusPolicy(Qt::StrongFocus);
    connect(pages, &QStackedWidget::currentChanged, this, &GeneratorKeyboard::placeFocus);
    offsetBox->installEventFilter(this);
}

void GeneratorKeyboard::bindKeys(Ui::MainWindow &ui)
{
    const QVector<QAbstractButton *> digits{
        ui.pushButton_9, ui.pushButton_4,  ui.pushButton_7, ui.pushButton_12, ui.pushButton_3,
        ui.pushButton_6, ui.pushButton_11, ui.pushButton_2, ui.pushButton_5,  ui.pushButton_10};
    for (int digit = 0; digit < digits.size(); ++digit)
        bind(digits.at(digit), {Qt::Key_0 + digit}, QString::number(digit));
    bind(ui.pushButton_17, {Qt::Key_Plus}, QStringLiteral("+"));
    bind(ui.pushButton_18, {Qt::Key_Minus}, QStringLiteral("-"));
    bind(ui.pushButton_19, {Qt::Key_Slash}, QStringLiteral("/"));
    bind(ui.pushButton_20, {Qt::Key_Asterisk}, QStringLiteral("*"));
    bind(ui.pushButton_21, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Equal}, tr("Enter or ="));
    bind(ui.pushButton_14, {Qt::Key_Escape}, tr("Esc"));
    bind(ui.pushButton_8, {Qt::Key_Left}, tr("Left"));
    bind(ui.pushButton_13, {Qt::Key_Right}, tr("Right"));
}

// A shortcut of the page answers a key typed anywhere on the page, the number
// pad's keys included: Qt tries a key of the number pad also as the plain
// key when nothing asks for it with the keypad modifier.
void GeneratorKeyboard::bind(QAbstractButton *button, std::initializer_list<int> keys,
                             const QString &keyName)
{
    button->setToolTip(tr("Key: %1").arg(keyName));
    auto *release = new QTimer(this);
    release->setSingleShot(true);
    release->setInterval(pressShownMs);
    connect(release, &QTimer::timeout, button, [button] { button->setDown(false); });
    for (const int key : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key), generatorPage);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, button,
                [button, release] { clickVisibly(button, release); });
        keypadKeys.insert(key);
    }
}

// The offset box takes the keypad's keys for itself: digits, the minus sign,
// Left and Right edit its text, and Enter finishes the edit. The line edit in
// it claims most of them already; this claims the rest (Enter, Return,
// Escape) before the page's shortcuts see them.
bool GeneratorKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == offsetBox && event->type() == QEvent::ShortcutOverride && isKeypadKey(event)) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool GeneratorKeyboard::isKeypadKey(const QEvent *event) const
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    const Qt::KeyboardModifiers typing = Qt::ShiftModifier | Qt::KeypadModifier;
    return !(key->modifiers() & ~typing) && keypadKeys.contains(key->key());
}

// Qt moves the focus into the page shown only when it was inside the page
// hidden, and then back to where it last was on that page: for the generator
// page that may be the offset box. The page takes the focus itself instead.
void GeneratorKeyboard::placeFocus(int index)
{
    if (pages->widget(index) == generatorPage)
        generatorPage->setFocus(Qt::OtherFocusReason);
}
