// The generator keypad as a user works it: every key is a mouse click on its
// button, and after every key the value in the shared state, the LCD and the
// operator keys are checked.

#include "mainwindowinspector.h"
#include "patience.h"
#include "simclient.h"
#include "waitfor.h"

#include <QPushButton>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// Both limits are whole numbers a double holds exactly, so the rows below can compare a saturated
// result with == and need no tolerance.
constexpr double int32Max = std::numeric_limits<qint32>::max();
constexpr double int32Min = std::numeric_limits<qint32>::min();

// A key sequence is written as space-separated tokens: a key label ("C", "<=",
// "MR", "+", ...) or a run of digits ("50000000"), typed one digit at a time.
// The expected values and states are given per token, after its last key.
QStringList tokensOf(const QString &sequence)
{
    // Dropping empty parts keeps a doubled space from adding an empty token, which would shift the
    // index shared with the expected values and states.
    return sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// One window serves the whole run, so whatever a test leaves in the keypad is still there for the
// next one; the data-driven tests therefore begin with resetKeypad(). Keys go through type() and
// press(). Their QVERIFY and QCOMPARE macros only return from the helper they stand in, so a
// caller has to look at QTest::currentTestFailed() to stop after a failure.
class TestKeypad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startsInEntryAtOneMegahertz();
    void eachButtonReachesItsOwnKey_data();
    void eachButtonReachesItsOwnKey();
    void keySequences_data();
    void keySequences();

private:
    // Clicks the key with this label and checks what must hold after any key.
    void press(const QString &label);
    // Types a token: one key, or a run of digits.
    void type(const QString &token);
    void typeSequence(const QString &sequence);
    // Back to the start state through the keys: no operation pending, memory
    // 0, value 1,000,000.
    void resetKeypad();
    bool operatorKeysEnabled() const;
    // Read afresh from the shared state on every call, so a check made after a click sees that
    // click's result.
    double value() const { return inspect->exchange().getGenFreq(); }

    // Declared before inspect, which is built on it: members are destroyed in reverse order, so
    // the inspector goes first, as in cleanupTestCase().
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowInspector> inspect;
    // Buttons of the generator page by their text. The window owns them, so the pointers are dead
    // once window is reset.
    QHash<QString, QPushButton *> keys;
};

// The simulator is reset before the window exists, so the window starts against a fresh one. The
// generator page has to be showing before its buttons are clicked; hovering over the menu action
// is what brings it up.
void TestKeypad::initTestCase()
{
    SimClient().reset();
    window = std::make_unique<MainWindow>();
    inspect = std::make_unique<MainWindowInspector>(*window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), patienceMs));
    inspect->ui().actionFreq_gen->hover();
    QCOMPARE(inspect->ui().stackedWidget->currentWidget(), inspect->ui().page2);

    for (QPushButton *button : inspect->ui().page2->findChildren<QPushButton *>()) {
        // The hash keeps one button per text, so a second button with the same label would
        // silently replace the first and never be clicked.
        QVERIFY2(!keys.contains(button->text()), qPrintable(button->text()));
        keys.insert(button->text(), button);
    }
    // Ten digits, four operators, and "=", "C", "<=", "=>", "M" and "MR" make 20. A button added
    // to the page or removed from it fails here.
    QCOMPARE(keys.size(), 20);
}

void TestKeypad::cleanupTestCase()
{
    // The window is taken down only after the worker has reported Running, even if the tests
    // finish quickly. The guard covers a run whose setup stopped before the window was created.
    if (window)
        WAIT_COMPARE(inspect->exchange().getWorkerState(), int(ExchangeData::Running));
    inspect.reset();
    window.reset();
}

// True needs all four enabled, but false may also mean a mixture. press() compares the buttons one
// by one and so catches a mixed state.
bool TestKeypad::operatorKeysEnabled() const
{
    const Ui::MainWindow &ui = inspect->ui();
    return ui.pushButton_17->isEnabled() && ui.pushButton_18->isEnabled() &&
           ui.pushButton_19->isEnabled() && ui.pushButton_20->isEnabled();
}

void TestKeypad::press(const QString &label)
{
    // An unknown label yields a null pointer, which the next check turns into a failure that names
    // the label.
    QPushButton *button = keys.value(label);
    QVERIFY2(button, qPrintable(QStringLiteral("no key labelled ") + label));
    // A disabled button ignores the click. The rows that press an operator while another is
    // pending rely on this.
    QTest::mouseClick(button, Qt::LeftButton);

    // After any key: the LCD shows the value, and the four operator keys are
    // enabled together exactly when no operation is pending.
    const Ui::MainWindow &ui = inspect->ui();
    QCOMPARE(ui.lcdNumber->value(), value());
    // Operation 0 stands for nothing pending; the operators show up as 15 to 18 in
    // eachButtonReachesItsOwnKey_data().
    const bool entry = inspect->calcOperation() == 0;
    for (QPushButton *op : {ui.pushButton_17, ui.pushButton_18, ui.pushButton_19, ui.pushButton_20})
        QCOMPARE(op->isEnabled(), entry);
}

void TestKeypad::type(const QString &token)
{
    // The whole token is tried as a label first, so "<=" and "MR" are one key each, while
    // "50000000" is no label and falls through to eight digit clicks.
    if (keys.contains(token)) {
        press(token);
        return;
    }
    for (const QChar digit : token) {
        // Rejects a mistyped token such as "M5" at its first character that is not a digit, with
        // the full token in the message.
        QVERIFY2(digit.isDigit(), qPrintable(token));
        press(QString(digit));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestKeypad::typeSequence(const QString &sequence)
{
    for (const QString &token : tokensOf(sequence)) {
        type(token);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestKeypad::resetKeypad()
{
    // "C" leaves a pending operation in place, so "=" has to finish it first.
    if (inspect->calcOperation() != 0)
        press(QStringLiteral("="));
    // The order matters: "C" makes the value 0, "M" then stores that 0 as the memory, and the
    // digits build 1,000,000 from 0. Without "C" they would be appended to the old value, or
    // ignored if it was negative.
    typeSequence(QStringLiteral("C M 1000000"));
    QCOMPARE(value(), 1000000.0);
    QCOMPARE(inspect->calcMemory(), 0.0);
    QCOMPARE(inspect->calcOperation(), 0);
    QVERIFY(operatorKeysEnabled());
}

// Qt Test runs the slots in the order they are declared, and this one has to stay first: it checks
// the state of a new window before any key is clicked.
void TestKeypad::startsInEntryAtOneMegahertz()
{
    QCOMPARE(value(), 1000000.0);
    QCOMPARE(inspect->ui().lcdNumber->value(), 1000000.0);
    QCOMPARE(inspect->calcOperation(), 0);
    QCOMPARE(inspect->calcMemory(), 0.0);
    QVERIFY(operatorKeysEnabled());
}

void TestKeypad::eachButtonReachesItsOwnKey_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("before");
    QTest::addColumn<double>("expectedValue");
    QTest::addColumn<double>("expectedMemory");
    QTest::addColumn<int>("expectedOperation");

    // From memory 7 and value 12, every key leaves a result of its own.
    const QString base = QStringLiteral("C 7 M C 12");
    QTest::newRow("pushButton_9") << "pushButton_9"
                                  << "0" << base << 120.0 << 7.0 << 0;
    QTest::newRow("pushButton_4") << "pushButton_4"
                                  << "1" << base << 121.0 << 7.0 << 0;
    QTest::newRow("pushButton_7") << "pushButton_7"
                                  << "2" << base << 122.0 << 7.0 << 0;
    QTest::newRow("pushButton_12") << "pushButton_12"
                                   << "3" << base << 123.0 << 7.0 << 0;
    QTest::newRow("pushButton_3") << "pushButton_3"
                                  << "4" << base << 124.0 << 7.0 << 0;
    QTest::newRow("pushButton_6") << "pushButton_6"
                                  << "5" << base << 125.0 << 7.0 << 0;
    QTest::newRow("pushButton_11") << "pushButton_11"
                                   << "6" << base << 126.0 << 7.0 << 0;
    QTest::newRow("pushButton_2") << "pushButton_2"
                                  << "7" << base << 127.0 << 7.0 << 0;
    QTest::newRow("pushButton_5") << "pushButton_5"
                                  << "8" << base << 128.0 << 7.0 << 0;
    QTest::newRow("pushButton_10") << "pushButton_10"
                                   << "9" << base << 129.0 << 7.0 << 0;
    QTest::newRow("pushButton_14") << "pushButton_14"
                                   << "C" << base << 0.0 << 7.0 << 0;
    QTest::newRow("pushButton_8") << "pushButton_8"
                                  << "<=" << base << 2.0 << 7.0 << 0;
    QTest::newRow("pushButton_13") << "pushButton_13"
                                   << "=>" << base << 22.0 << 7.0 << 0;
    QTest::newRow("pushButton_15") << "pushButton_15"
                                   << "M" << base << 12.0 << 12.0 << 0;
    QTest::newRow("pushButton_16") << "pushButton_16"
                                   << "MR" << base << 7.0 << 7.0 << 0;
    // An operator shows 0 for the second operand at once, so the four operator rows differ only in
    // the operation code.
    QTest::newRow("pushButton_17") << "pushButton_17"
                                   << "+" << base << 0.0 << 7.0 << 15;
    QTest::newRow("pushButton_18") << "pushButton_18"
                                   << "-" << base << 0.0 << 7.0 << 16;
    QTest::newRow("pushButton_19") << "pushButton_19"
                                   << "/" << base << 0.0 << 7.0 << 17;
    QTest::newRow("pushButton_20") << "pushButton_20"
                                   << "*" << base << 0.0 << 7.0 << 18;
    // "=" with nothing pending would leave 12, the same as a dead button. The added "+ 5" gives it
    // work to do: 12 + 5 = 17.
    QTest::newRow("pushButton_21") << "pushButton_21"
                                   << "=" << base + QStringLiteral(" + 5") << 17.0 << 7.0 << 0;
}

void TestKeypad::eachButtonReachesItsOwnKey()
{
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(QString, before);
    QFETCH(double, expectedValue);
    QFETCH(double, expectedMemory);
    QFETCH(int, expectedOperation);

    resetKeypad();
    typeSequence(before);
    if (QTest::currentTestFailed())
        return;

    // Looked up by object name rather than through keys, so the row ties together the name, the
    // label and the effect of one button.
    auto *key = window->findChild<QPushButton *>(button);
    QVERIFY(key);
    QCOMPARE(key->text(), label);
    QTest::mouseClick(key, Qt::LeftButton);
    QCOMPARE(value(), expectedValue);
    QCOMPARE(inspect->ui().lcdNumber->value(), expectedValue);
    QCOMPARE(inspect->calcMemory(), expectedMemory);
    QCOMPARE(inspect->calcOperation(), expectedOperation);
    QCOMPARE(operatorKeysEnabled(), expectedOperation == 0);
}

void TestKeypad::keySequences_data()
{
    QTest::addColumn<QString>("sequence");
    // Value after each token of the sequence.
    QTest::addColumn<QVector<double>>("values");
    // State after each token: 'e' entry (no operation pending), 'p' pending.
    QTest::addColumn<QString>("states");
    QTest::addColumn<double>("memory");

    // Every row starts from value 1,000,000, memory 0, nothing pending.
    QTest::newRow("digit appends to the start value")
        << "5" << QVector<double>{10000005} << "e" << 0.0;
    QTest::newRow("clear then digit") << "C 5" << QVector<double>{0, 5} << "ee" << 0.0;
    // 5,000,000 with a 0 appended is exactly 50,000,000 and is accepted; one more 0 would make
    // 500,000,000, so the value stays.
    QTest::newRow("upper bound is inclusive, the digit beyond it ignored")
        << "C 5000000 0 0" << QVector<double>{0, 5000000, 50000000, 50000000} << "eeee" << 0.0;
    QTest::newRow("digit that would pass the bound is ignored")
        << "C 5000001 0" << QVector<double>{0, 5000001, 5000001} << "eee" << 0.0;
    // A step is 10 and is dropped whole if it would pass the bound: 5 stays 5 rather than becoming
    // 0, while 10 does reach 0.
    QTest::newRow("step down stops at zero")
        << "C 5 <= C 10 <= <=" << QVector<double>{0, 5, 5, 0, 10, 0, 0} << "eeeeeee" << 0.0;
    // The same at the top: 49,999,990 steps to 50,000,000, but 49,999,995 stays, since 50,000,005
    // is too high.
    QTest::newRow("step up stops at the upper bound")
        << "C 49999990 => => C 49999995 =>"
        << QVector<double>{0, 49999990, 50000000, 50000000, 0, 49999995, 49999995} << "eeeeeee"
        << 0.0;
    QTest::newRow("add") << "C 1 2 + 3 0 =" << QVector<double>{0, 1, 12, 0, 3, 30, 42} << "eeepppe"
                         << 0.0;
    // 5 - 8 = -3. The digit 4 is not appended to a negative value, yet a step up works: -3 + 10 =
    // 7.
    QTest::newRow("subtract below zero, then a digit ignored and a step up")
        << "C 5 - 8 = 4 =>" << QVector<double>{0, 5, 0, 8, -3, -3, 7} << "eeppeee" << 0.0;
    QTest::newRow("divide truncates")
        << "C 7 / 2 =" << QVector<double>{0, 7, 0, 2, 3} << "eeppe" << 0.0;
    // -7 / 2 is -3.5 and becomes -3; rounding down would give -4.
    QTest::newRow("negative quotient truncates toward zero")
        << "C 7 - 14 = / 2 =" << QVector<double>{0, 7, 0, 14, -7, 0, 2, -3} << "eeppeppe" << 0.0;
    QTest::newRow("divide by zero gives zero")
        << "C 7 / 0 =" << QVector<double>{0, 7, 0, 0, 0} << "eeppe" << 0.0;
    QTest::newRow("zero divided by zero gives zero")
        << "C / =" << QVector<double>{0, 0, 0} << "epe" << 0.0;
    QTest::newRow("multiply") << "C 25 * 4 =" << QVector<double>{0, 25, 0, 4, 100} << "eeppe"
                              << 0.0;
    // "C" clears only the second operand, so "=" computes 9 + 0 = 9.
    QTest::newRow("clear while pending keeps the operation")
        << "C 9 + 4 C =" << QVector<double>{0, 9, 0, 4, 0, 9} << "eepppe" << 0.0;
    // A result is not replaced by the next digit: 1 typed after "=" turns 42 into 421.
    QTest::newRow("equals with nothing pending changes nothing")
        << "C 42 = = 1 =" << QVector<double>{0, 42, 42, 42, 421, 421} << "eeeeee" << 0.0;
    // The operands tell the operators apart: 1 + 2 = 3, whereas a later operator taking over would
    // give -1, 2 or 0.
    QTest::newRow("operator keys ignored while an operation is pending")
        << "C 1 + - * / 2 =" << QVector<double>{0, 1, 0, 0, 0, 0, 2, 3} << "eepppppe" << 0.0;
    // The steps move the 5 to 15, 25 and back to 15, and the stored 100 is untouched: 100 - 15 =
    // 85.
    QTest::newRow("bounded keys edit the second operand")
        << "C 100 - 5 => => <= =" << QVector<double>{0, 100, 0, 5, 15, 25, 15, 85} << "eepppppe"
        << 0.0;
    QTest::newRow("memory store and recall")
        << "C 12 M C MR" << QVector<double>{0, 12, 12, 0, 12} << "eeeee" << 12.0;
    QTest::newRow("memory keeps a negative value")
        << "C 5 - 8 = M C MR" << QVector<double>{0, 5, 0, 8, -3, -3, 0, -3} << "eeppeeee" << -3.0;
    QTest::newRow("memory recalled as the second operand")
        << "C 20 M C 3 + MR =" << QVector<double>{0, 20, 20, 0, 3, 0, 20, 23} << "eeeeeppe" << 20.0;
    // The product, 2.5e15, is cut to the 32-bit maximum. That lies above the entry bound of
    // 50,000,000, so the digit and the step up after it change nothing.
    QTest::newRow("product beyond 32 bits saturates")
        << "C 50000000 * 50000000 = 0 =>"
        << QVector<double>{0, 50000000, 0, 50000000, int32Max, int32Max, int32Max} << "eeppeee"
        << 0.0;
    QTest::newRow("negative product beyond 32 bits saturates")
        << "C - 50000000 = * 50000000 ="
        << QVector<double>{0, 0, 50000000, -50000000, 0, 50000000, int32Min} << "eppeppe" << 0.0;
    // Memory holds the saturated product, which shows that store and recall are not held to the
    // entry bound; adding it to itself saturates again.
    QTest::newRow("sum beyond 32 bits saturates")
        << "C 50000000 * 50000000 = M + MR ="
        << QVector<double>{0, 50000000, 0, 50000000, int32Max, int32Max, 0, int32Max, int32Max}
        << "eeppeeppe" << int32Max;
}

void TestKeypad::keySequences()
{
    QFETCH(QString, sequence);
    QFETCH(QVector<double>, values);
    QFETCH(QString, states);
    QFETCH(double, memory);

    const QStringList tokens = tokensOf(sequence);
    // at(i) below needs an entry for every token, so a row with a list of the wrong length fails
    // here instead of reading past its end.
    QCOMPARE(values.size(), tokens.size());
    QCOMPARE(states.size(), tokens.size());

    resetKeypad();
    for (int i = 0; i < tokens.size(); ++i) {
        type(tokens.at(i));
        if (QTest::currentTestFailed())
            return;
        // Built before the checks, so a failure tells which token it followed and what the value
        // was.
        const QByteArray where = QStringLiteral("after token %1 \"%2\": value %3")
                                     .arg(i)
                                     .arg(tokens.at(i))
                                     .arg(value(), 0, 'f', 0)
                                     .toUtf8();
        QVERIFY2(value() == values.at(i), where.constData());
        QVERIFY2(inspect->ui().lcdNumber->value() == values.at(i), where.constData());
        const bool pending = states.at(i) == QLatin1Char('p');
        QVERIFY2((inspect->calcOperation() != 0) == pending, where.constData());
    }
    // Memory is compared once, after the last token; a wrong value in between shows only if a
    // later "MR" recalls it.
    QCOMPARE(inspect->calcMemory(), memory);
}

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestKeypad)
#include "tst_keypad.moc"
