// The calculator keypad of the generator page. Its value is the generator
// frequency of the shared state, edited in place; the worker sends it to the
// instrument (plus the offset, while "OffSet" is ticked).

#include "mainwindow.h"
#include "ui_mainwindow.h"

namespace {

enum KeyCode {
    KeyClear = 10,
    KeyStepDown = 11,
    KeyStepUp = 12,
    KeyMemoryStore = 13,
    KeyMemoryRecall = 14,
    KeyAdd = 15,
    KeySubtract = 16,
    KeyDivide = 17,
    KeyMultiply = 18,
    KeyEquals = 19,
};

constexpr double typedFrequencyLimit = 50000000.0;
constexpr double stepHz = 10.0;

bool isTypeable(double hz)
{
    return hz >= 0.0 && hz <= typedFrequencyLimit;
}

double applyOperation(int operation, double first, double second)
{
    switch (operation) {
    case KeyAdd:
        return second + first;
    case KeySubtract:
        return first - second;
    case KeyDivide:
        return second == 0.0 ? 0.0 : first / second;
    case KeyMultiply:
        return second * first;
    default:
        return second;
    }
}

} // namespace

void MainWindow::calcKeyPressed(int key)
{
    const double value = exchangeData.getGenFreq();
    if (key >= 0 && key <= 9) {
        const double typed = value * 10.0 + key;
        if (isTypeable(typed))
            exchangeData.setGenFreq(typed);
    } else if (key == KeyClear) {
        exchangeData.setGenFreq(0.0);
    } else if (key == KeyStepDown || key == KeyStepUp) {
        const double stepped = value + (key == KeyStepUp ? stepHz : -stepHz);
        if (isTypeable(stepped))
            exchangeData.setGenFreq(stepped);
    } else if (key == KeyMemoryStore) {
        calcMemory = value;
    } else if (key == KeyMemoryRecall) {
        exchangeData.setGenFreq(calcMemory);
    } else if (key >= KeyAdd && key <= KeyMultiply) {
        calcOperand = value;
        calcOperation = key;
        exchangeData.setGenFreq(0.0);
    } else if (key == KeyEquals) {
        // Results are not bounded; the shared state saturates them at the
        // 32-bit limits rather than wrapping them to the other sign.
        exchangeData.setGenFreq(applyOperation(calcOperation, calcOperand, value));
        calcOperation = 0;
    }

    const bool noOperationPending = calcOperation == 0;
    ui->pushButton_17->setEnabled(noOperationPending);
    ui->pushButton_18->setEnabled(noOperationPending);
    ui->pushButton_19->setEnabled(noOperationPending);
    ui->pushButton_20->setEnabled(noOperationPending);
    ui->lcdNumber->display(exchangeData.getGenFreq());
    applyGeneratorOffset();
}

// The offset is held apart from the typed value: the keypad and the LCD work
// on the typed value, and the worker adds the offset in force when it sends
// the generator setting.
void MainWindow::applyGeneratorOffset()
{
    const bool offsetOn = ui->checkBoxOffSet->isChecked();
    exchangeData.setGenOffset(offsetOn ? ui->spinBoxOffSet->value() : 0);
}

// clang-format off
void MainWindow::on_pushButton_9_clicked() { calcKeyPressed(0); }
void MainWindow::on_pushButton_4_clicked() { calcKeyPressed(1); }
void MainWindow::on_pushButton_7_clicked() { calcKeyPressed(2); }
void MainWindow::on_pushButton_12_clicked() { calcKeyPressed(3); }
void MainWindow::on_pushButton_3_clicked() { calcKeyPressed(4); }
void MainWindow::on_pushButton_6_clicked() { calcKeyPressed(5); }
void MainWindow::on_pushButton_11_clicked() { calcKeyPressed(6); }
void MainWindow::on_pushButton_2_clicked() { calcKeyPressed(7); }
void MainWindow::on_pushButton_5_clicked() { calcKeyPressed(8); }
void MainWindow::on_pushButton_10_clicked() { calcKeyPressed(9); }
void MainWindow::on_pushButton_14_clicked() { calcKeyPressed(KeyClear); }
void MainWindow::on_pushButton_8_clicked() { calcKeyPressed(KeyStepDown); }
void MainWindow::on_pushButton_13_clicked() { calcKeyPressed(KeyStepUp); }
void MainWindow::on_pushButton_15_clicked() { calcKeyPressed(KeyMemoryStore); }
void MainWindow::on_pushButton_16_clicked() { calcKeyPressed(KeyMemoryRecall); }
void MainWindow::on_pushButton_17_clicked() { calcKeyPressed(KeyAdd); }
void MainWindow::on_pushButton_18_clicked() { calcKeyPressed(KeySubtract); }
void MainWindow::on_pushButton_19_clicked() { calcKeyPressed(KeyDivide); }
void MainWindow::on_pushButton_20_clicked() { calcKeyPressed(KeyMultiply); }
void MainWindow::on_pushButton_21_clicked() { calcKeyPressed(KeyEquals); }
// clang-format on
