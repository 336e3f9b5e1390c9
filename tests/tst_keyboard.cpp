// The generator keypad worked from the keyboard: keys typed into the real,
// active window wherever its keyboard focus is, the real worker thread
// sending to the instrument simulator, and the simulator's log of the
// generator settings it received.

#include "generatorsettinglog.h"
#include "mainwindowinspector.h"
#include "patience.h"
#include "simclient.h"
#include "waitfor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

struct TypedKey
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const QHash<QString, Qt::Key> &namedKeys()
{
    static const QHash<QString, Qt::Key> keys{{QStringLiteral("Return"), Qt::Key_Return},
                                              {QStringLiteral("Esc"), Qt::Key_Escape},
                                              {QStringLiteral("Left"), Qt::Key_Left},
                                              {QStringLiteral("Right"), Qt::Key_Right}};
    return keys;
}

Qt::Key keyOfCharacter(QChar character)
{
    if (character.isDigit())
        return Qt::Key(Qt::Key_0 + character.digitValue());
    switch (character.toLatin1()) {
    case '+':
        return Qt::Key_Plus;
    case '-':
        return Qt::Key_Minus;
    case '*':
        return Qt::Key_Asterisk;
    case '/':
        return Qt::Key_Slash;
    case '=':
        return Qt::Key_Equal;
    default:
        return Qt::Key_unknown;
    }
}

// A token of typed keys: "Return", "Esc", "Left" or "Right"; "Enter", the
// number pad's Enter; "kp" and characters, each typed on the number pad; or
// characters typed on the main keys ("12+30").
QVector<TypedKey> keysOf(const QString &token)
{
    if (namedKeys().contains(token))
        return {{namedKeys().value(token), Qt::NoModifier}};
    if (token == QLatin1String("Enter"))
        return {{Qt::Key_Enter, Qt::KeypadModifier}};
    const bool numberPad = token.startsWith(QLatin1String("kp"));
    QVector<TypedKey> keys;
    for (const QChar character : token.mid(numberPad ? 2 : 0))
        keys << TypedKey{keyOfCharacter(character),
                         numberPad ? Qt::KeypadModifier : Qt::NoModifier};
    return keys;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void keySequences_data();
    void keySequences();
    void toolTipsNameTheKeys_data();
    void toolTipsNameTheKeys();
    void keyShowsItsButtonPressed();
    void leavingTheGeneratorPageGivesTheSweepPageItsFocus();

private:
    // Back to value 0 with nothing pending, and 0 the last generator setting
    // sent, so that the value a row ends with goes out as a new setting.
    void resetKeypad();
    // Space-separated keypad labels, and "OffSet", clicked with the mouse.
    void click(const QString &labels);
    // Space-separated tokens typed on the keyboard, each key to the widget
    // that has the keyboard focus (see keysOf), and actions of the user:
    // "@sweep" and "@generator" highlight the menu entries "Tarvelo" and
    // "Freq gen", "@box" clicks into the offset box.
    void type(const QString &tokens);
    void typeKey(const TypedKey &key);
    void clickIntoOffsetBox();
    QString lastSettingSent();

    SimClient sim;
    GeneratorSettingLog log{sim};
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowInspector> inspect;
    QHash<QString, QPushButton *> keypad;
    QVector<int> sweepBoxValues;
};

void TestKeyboard::initTestCase()
{
    sim.reset();
    sim.setLog(true);
    window = std::make_unique<MainWindow>();
    inspect = std::make_unique<MainWindowInspector>(*window);
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    const Ui::MainWindow &ui = inspect->ui();
    for (QPushButton *button : ui.page2->findChildren<QPushButton *>())
        keypad.insert(button->text(), button);
    QCOMPARE(keypad.size(), 20);
    sweepBoxValues = {ui.spinBoxFreqStart->value(), ui.spinBoxFreqStop->value(),
                      ui.spinBoxFreqStep->value()};

    ui.actionFreq_gen->hover();
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page2);
    QVERIFY(log.waitForLast(1000000, patienceMs));
}

void TestKeyboard::cleanupTestCase()
{
    if (window)
        WAIT_COMPARE(inspect->exchange().getWorkerState(), int(ExchangeData::Running));
    inspect.reset();
    window.reset();
}

// Puts back what a row may have changed besides the keypad: the offset, the
// sweep parameters (keys typed on the sweep page go to its focused box), the
// page shown.
void TestKeyboard::cleanup()
{
    if (!window)
        return;
    Ui::MainWindow &ui = inspect->ui();
    ui.checkBoxOffSet->setChecked(false);
    ui.spinBoxOffSet->setValue(0);
    ui.spinBoxFreqStart->setValue(sweepBoxValues.at(0));
    ui.spinBoxFreqStop->setValue(sweepBoxValues.at(1));
    ui.spinBoxFreqStep->setValue(sweepBoxValues.at(2));
    ui.actionFreq_gen->hover();
}

void TestKeyboard::resetKeypad()
{
    if (inspect->calcOperation() != 0)
        click(QStringLiteral("="));
    click(QStringLiteral("C"));
    QVERIFY(QTest::qWaitFor([this] { return log.lastSent() == 0; }, patienceMs));
    log.restart();
}

void TestKeyboard::click(const QString &labels)
{
    for (const QString &label : labels.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (label == QLatin1String("OffSet")) {
            inspect->ui().checkBoxOffSet->click();
            continue;
        }
        QPushButton *button = keypad.value(label);
        QVERIFY2(button, qPrintable(label));
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

void TestKeyboard::type(const QString &tokens)
{
    const Ui::MainWindow &ui = inspect->ui();
    for (const QString &token : tokens.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token == QLatin1String("@sweep")) {
            ui.actionTarvelo->hover();
        } else if (token == QLatin1String("@generator")) {
            ui.actionFreq_gen->hover();
        } else if (token == QLatin1String("@box")) {
            clickIntoOffsetBox();
        } else {
            const QVector<TypedKey> keys = keysOf(token);
            QVERIFY2(!keys.isEmpty(), qPrintable(token));
            for (const TypedKey &key : keys) {
                QVERIFY2(key.key != Qt::Key_unknown, qPrintable(token));
                typeKey(key);
            }
        }
        if (QTest::currentTestFailed())
            return;
    }
}

void TestKeyboard::typeKey(const TypedKey &key)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window.get(), key.key, key.modifiers);
}

// A click at the right end of the text: the cursor stands after the "0".
void TestKeyboard::clickIntoOffsetBox()
{
    QSpinBox *box = inspect->ui().spinBoxOffSet;
    auto *text = box->findChild<QLineEdit *>();
    QVERIFY(text);
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier,
                      QPoint(text->width() - 2, text->height() / 2));
    QVERIFY(box->hasFocus());
    QCOMPARE(text->cursorPosition(), text->text().size());
}

QString TestKeyboard::lastSettingSent()
{
    const QVector<TarveloSimRecord> settings = log.settings();
    return settings.isEmpty() ? QString() : reportHex(settings.last().bytes);
}

void TestKeyboard::keySequences_data()
{
    // Keypad labels clicked with the mouse first, then the keys typed.
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("lcd");
    // The last generator setting the instrument received.
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("offset");

    // Every row starts from 0 with nothing pending; a mouse click leaves the
    // focus on the button clicked.
    QTest::newRow("digits, a repeated one too")
        << ""
        << "12005" << 12005.0 << "00 E5 2E 00 00 00 00 00 00" << 0;
    QTest::newRow("digits after switching to the page")
        << ""
        << "@sweep @generator 907" << 907.0 << "00 8B 03 00 00 00 00 00 00" << 0;
    QTest::newRow("add, Return for =")
        << ""
        << "12+30 Return" << 42.0 << "00 2A 00 00 00 00 00 00 00" << 0;
    QTest::newRow("multiply, = for =") << ""
                                       << "25*4=" << 100.0 << "00 64 00 00 00 00 00 00 00" << 0;
    QTest::newRow("number pad digits") << ""
                                       << "kp43210" << 43210.0 << "00 CA A8 00 00 00 00 00 00" << 0;
    QTest::newRow("number pad divide, its Enter for =")
        << ""
        << "kp7/2 Enter" << 3.0 << "00 03 00 00 00 00 00 00 00" << 0;
    QTest::newRow("number pad subtract")
        << ""
        << "kp100-1 Enter" << 99.0 << "00 63 00 00 00 00 00 00 00" << 0;
    QTest::newRow("Escape clears") << ""
                                   << "123 Esc 4" << 4.0 << "00 04 00 00 00 00 00 00 00" << 0;
    QTest::newRow("Escape while pending keeps the operation")
        << ""
        << "9+4 Esc 6 Return" << 15.0 << "00 0F 00 00 00 00 00 00 00" << 0;
    QTest::newRow("Left and Right step")
        << ""
        << "100 Left Left Right" << 90.0 << "00 5A 00 00 00 00 00 00 00" << 0;
    QTest::newRow("steps with the focus on a keypad button")
        << "5"
        << "Left Right Right" << 25.0 << "00 19 00 00 00 00 00 00 00" << 0;
    QTest::newRow("operator keys ignored while one is pending")
        << ""
        << "7+-*/ kp+-*/ 5=" << 12.0 << "00 0C 00 00 00 00 00 00 00" << 0;
    QTest::newRow("operator keys ignored after a clicked operator")
        << "7 +"
        << "-*/ 5 Return" << 12.0 << "00 0C 00 00 00 00 00 00 00" << 0;
    QTest::newRow("keys do nothing on the sweep page")
        << ""
        << "31 @sweep 5+ Esc Left Right Return = kp7 Enter @generator 2" << 312.0
        << "00 38 01 00 00 00 00 00 00" << 0;
    // The offset box takes its keys; once the page is shown again, keys
    // reach the keypad. The instrument gets the typed value plus the offset.
    QTest::newRow("offset box keeps its keys")
        << "OffSet 3 + 3 0 0 0 0"
        << "@box 2000 Left Left 5 Esc Return @sweep @generator 1 Return" << 300004.0
        << "00 F8 E3 04 00 00 00 00 00" << 20500;
}

void TestKeyboard::keySequences()
{
    QFETCH(QString, clicked);
    QFETCH(QString, typed);
    QFETCH(double, lcd);
    QFETCH(QString, sent);
    QFETCH(int, offset);

    resetKeypad();
    click(clicked);
    type(typed);
    if (QTest::currentTestFailed())
        return;

    const Ui::MainWindow &ui = inspect->ui();
    const bool arrived = QTest::qWaitFor(
        [&] { return ui.lcdNumber->value() == lcd && lastSettingSent() == sent; }, patienceMs);
    QVERIFY2(arrived, qPrintable(QStringLiteral("LCD %1, last setting sent %2")
                                     .arg(ui.lcdNumber->value(), 0, 'f', 0)
                                     .arg(lastSettingSent())));
    QCOMPARE(ui.spinBoxOffSet->value(), offset);
    QCOMPARE(inspect->calcOperation(), 0);
}

void TestKeyboard::toolTipsNameTheKeys_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("toolTip");

    for (int digit = 0; digit <= 9; ++digit)
        QTest::addRow("%d", digit)
            << QString::number(digit) << QStringLiteral("Key: %1").arg(digit);
    QTest::newRow("+") << "+"
                       << "Key: +";
    QTest::newRow("-") << "-"
                       << "Key: -";
    QTest::newRow("/") << "/"
                       << "Key: /";
    QTest::newRow("*") << "*"
                       << "Key: *";
    QTest::newRow("=") << "="
                       << "Key: Enter or =";
    QTest::newRow("C") << "C"
                       << "Key: Esc";
    QTest::newRow("<=") << "<="
                        << "Key: Left";
    QTest::newRow("=>") << "=>"
                        << "Key: Right";
    // No key works the memory.
    QTest::newRow("M") << "M" << QString();
    QTest::newRow("MR") << "MR" << QString();
}

void TestKeyboard::toolTipsNameTheKeys()
{
    QFETCH(QString, label);
    QFETCH(QString, toolTip);
    QCOMPARE(keypad.value(label)->toolTip(), toolTip);
}

// The button looks pressed once its key is typed and is released again.
void TestKeyboard::keyShowsItsButtonPressed()
{
    QPushButton *five = keypad.value(QStringLiteral("5"));
    WAIT_VERIFY(!five->isDown());
    type(QStringLiteral("@sweep @generator 5"));
    QVERIFY(five->isDown());
    WAIT_VERIFY(!five->isDown());
}

void TestKeyboard::leavingTheGeneratorPageGivesTheSweepPageItsFocus()
{
    const Ui::MainWindow &ui = inspect->ui();
    ui.actionTarvelo->hover();
    ui.spinBoxFreqStop->setFocus(Qt::TabFocusReason);
    QVERIFY(ui.spinBoxFreqStop->hasFocus());

    ui.actionFreq_gen->hover();
    QVERIFY(ui.page2->hasFocus());
    ui.actionTarvelo->hover();
    QVERIFY(ui.spinBoxFreqStop->hasFocus());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
