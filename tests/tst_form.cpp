// Tests of the main window form (Ui::MainWindow) set up on a plain QMainWindow:
// widget tree, object names, places in the layouts, properties, start values and texts.

#include "ui_mainwindow.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <memory>

// QtTest can carry a column type only if the metatype system knows it. sizePolicies_data() has a
// ControlType column, so the enum is declared here, and at global scope because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(QSizePolicy::ControlType)

namespace {

// One pointer member of the form: its name, where the member is stored (to check the
// declaration order) and the object it points to (null for the spacer).
struct FormMember
{
    const char *name;
    // Address of the pointer variable inside the Ui object, not of the widget it points to.
    // Members of one class declared later lie at higher addresses, so comparing these addresses
    // reveals the declaration order.
    const void *storage;
    QObject *object;
};

// Expands to one FormMember from a member name. The # operator turns the name into the string that
// the object is expected to carry, and the macro relies on a variable called ui being in scope
// where it is used.
#define FORM_MEMBER(member)                                                                        \
    FormMember                                                                                     \
    {                                                                                              \
#member, &ui.member, ui.member                                                             \
    }

// All members in the order the form declares them.
QVector<FormMember> formMembers(const Ui::MainWindow &ui)
{
    // A new form member needs a row here, at its declared position, and one in objects_data(). The
    // order test compares neighbouring rows, and objects() fails for a name that it cannot find in
    // this list. The spacer is written out by hand because QSpacerItem is not a QObject and has no
    // object name.
    return {
        FORM_MEMBER(actionSettings),
        FORM_MEMBER(actionExit),
        FORM_MEMBER(actionTarvelo),
        FORM_MEMBER(actionFreq_gen),
        FORM_MEMBER(centralWidget),
        FORM_MEMBER(verticalLayout_5),
        FORM_MEMBER(stackedWidget),
        FORM_MEMBER(page1),
        FORM_MEMBER(horizontalLayout_4),
        FORM_MEMBER(formLayout),
        FORM_MEMBER(verticalLayout_4),
        FORM_MEMBER(verticalLayout),
        FORM_MEMBER(label_3),
        FORM_MEMBER(horizontalLayout_2),
        FORM_MEMBER(label),
        FORM_MEMBER(spinBoxFreqStart),
        FORM_MEMBER(horizontalLayout),
        FORM_MEMBER(label_2),
        FORM_MEMBER(spinBoxFreqStop),
        FORM_MEMBER(horizontalLayout_3),
        FORM_MEMBER(label_6),
        FORM_MEMBER(spinBoxFreqStep),
        FORM_MEMBER(verticalLayout_3),
        FORM_MEMBER(checkBoxC1),
        FORM_MEMBER(checkBoxC2),
        FORM_MEMBER(checkBoxC3),
        FORM_MEMBER(checkBoxC4),
        FORM_MEMBER(verticalLayout_2),
        FORM_MEMBER(label_4),
        FORM_MEMBER(hS_Chanel0),
        FORM_MEMBER(hS_Chanel1),
        FORM_MEMBER(hS_Chanel2),
        FORM_MEMBER(hS_Chanel3),
        FORM_MEMBER(label_7),
        FORM_MEMBER(horizontalSlider_SpeedDiff),
        FORM_MEMBER(checkBoxScaled),
        FORM_MEMBER(pushButton),
        FORM_MEMBER(cB_device_enable),
        FormMember{"verticalSpacer", &ui.verticalSpacer, nullptr},
        FORM_MEMBER(widgetCustomPlot),
        FORM_MEMBER(page2),
        FORM_MEMBER(verticalLayout_7),
        FORM_MEMBER(verticalLayout_6),
        FORM_MEMBER(lcdNumber),
        FORM_MEMBER(gridLayout_2),
        FORM_MEMBER(pushButton_10),
        FORM_MEMBER(pushButton_9),
        FORM_MEMBER(pushButton_12),
        FORM_MEMBER(pushButton_15),
        FORM_MEMBER(pushButton_2),
        FORM_MEMBER(pushButton_3),
        FORM_MEMBER(pushButton_14),
        FORM_MEMBER(pushButton_8),
        FORM_MEMBER(pushButton_13),
        FORM_MEMBER(pushButton_6),
        FORM_MEMBER(pushButton_4),
        FORM_MEMBER(pushButton_7),
        FORM_MEMBER(pushButton_16),
        FORM_MEMBER(pushButton_11),
        FORM_MEMBER(pushButton_5),
        FORM_MEMBER(pushButton_17),
        FORM_MEMBER(pushButton_18),
        FORM_MEMBER(pushButton_19),
        FORM_MEMBER(pushButton_20),
        FORM_MEMBER(pushButton_21),
        FORM_MEMBER(checkBoxOffSet),
        FORM_MEMBER(spinBoxOffSet),
        FORM_MEMBER(menuBar),
        FORM_MEMBER(menuFile),
        FORM_MEMBER(mainToolBar),
        FORM_MEMBER(statusBar),
    };
}

#undef FORM_MEMBER

// Every text of the form, in the order retranslateUi sets them.
struct FormText
{
    const char *objectName;
    const char *property;
    const char *text;
};

// Shared by texts_data(), which makes a test row from each entry, and by
// textsLookedUpUnderMainWindow(), which compares the whole sequence. The order is therefore part
// of the expectation: moving an entry breaks the second test but not the first.
const FormText formTexts[] = {
    {"MainWindow", "windowTitle", "Tarvelo"},
    {"actionSettings", "text", "Settings"},
    {"actionExit", "text", "exit"},
    {"actionTarvelo", "text", "Tarvelo"},
    {"actionFreq_gen", "text", "Freq gen"},
    {"label_3", "text", "Freq Hz"},
    {"label", "text", "start:"},
    {"label_2", "text", "stop:"},
    {"label_6", "text", "Resolution"},
    {"checkBoxC1", "text", "Chanel1"},
    {"checkBoxC2", "text", "Chanel2"},
    {"checkBoxC3", "text", "Chanel3"},
    {"checkBoxC4", "text", "Chanel4"},
    {"label_4", "text", "Att"},
    {"label_7", "text", "Speed Update"},
    {"checkBoxScaled", "text", "Scaled"},
    {"pushButton", "text", "START"},
    {"cB_device_enable", "text", "device"},
    {"pushButton_10", "text", "9"},
    {"pushButton_9", "text", "0"},
    {"pushButton_12", "text", "3"},
    {"pushButton_15", "text", "M"},
    {"pushButton_2", "text", "7"},
    {"pushButton_3", "text", "4"},
    {"pushButton_14", "text", "C"},
    {"pushButton_8", "text", "<="},
    {"pushButton_13", "text", "=>"},
    {"pushButton_6", "text", "5"},
    {"pushButton_4", "text", "1"},
    {"pushButton_7", "text", "2"},
    {"pushButton_16", "text", "MR"},
    {"pushButton_11", "text", "6"},
    {"pushButton_5", "text", "8"},
    {"pushButton_17", "text", "+"},
    {"pushButton_18", "text", "-"},
    {"pushButton_19", "text", "/"},
    {"pushButton_20", "text", "*"},
    {"pushButton_21", "text", "="},
    {"checkBoxOffSet", "text", "OffSet"},
    {"menuFile", "title", "file"},
};

// Records every lookup and translates nothing, so the source texts stay in place.
class RecordingTranslator : public QTranslator
{
public:
    // One recorded call. The strings are copied into QString, so an entry does not depend on how
    // long the caller's character pointers stay valid.
    struct Lookup
    {
        QString context;
        QString sourceText;
        // Keeps just whether a disambiguation was passed, not its text, since the test expects
        // none for the form.
        bool hasDisambiguation;
        // The plural count handed to the lookup; -1 is Qt's value for a text without a count.
        int n;
    };

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        lookups.append({QString::fromUtf8(context), QString::fromUtf8(sourceText),
                        disambiguation != nullptr, n});
        // A null string tells Qt that this translator has no answer, so the lookup falls through
        // to the source text. An empty but non-null string would be taken as a translation and
        // blank the widgets.
        return QString();
    }

    // A QTranslator with no file loaded reports itself empty, and installTranslator() returns
    // false for an empty one. Without this override the QVERIFY on the installation would fail.
    bool isEmpty() const override { return false; }

    // Mutable because translate() is const in the base class yet has to append here. The entries
    // stay in call order, which the test relies on.
    mutable QVector<Lookup> lookups;
};

// A window with slots named like the window's own, to see what setupUi binds by name.
class SlotProbeWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Each counter is raised by exactly one slot below, so a test can tell which binding fired and
    // how often.
    int startClicks = 0;
    int freqStartChanges = 0;
    int freqGenChanges = 0;

private slots:
    void on_pushButton_clicked() { ++startClicks; }
    // Binding by name expects on_<object name>_<signal> with matching parameters. The int matters:
    // in Qt 5 valueChanged also exists with a QString, and the parameter list decides which of the
    // two is connected.
    void on_spinBoxFreqStart_valueChanged(int) { ++freqStartChanges; }
    void on_actionFreq_gen_changed() { ++freqGenChanges; }
};

// Gives a layout item a printable name, so that whole layouts can be compared as string lists and
// a failure shows which entry differs. Widgets and nested layouts answer with their object names;
// a spacer has none and is recognised by its pointer.
QString layoutItemName(QLayoutItem *item, const Ui::MainWindow &ui)
{
    if (item == nullptr)
        return QStringLiteral("<none>");
    if (item->widget() != nullptr)
        return item->widget()->objectName();
    if (item->layout() != nullptr)
        return item->layout()->objectName();
    if (item->spacerItem() == ui.verticalSpacer)
        return QStringLiteral("verticalSpacer");
    // Reached for a spacer other than verticalSpacer. The placeholder matches no expected name, so
    // an extra spacer makes the comparison in layoutContents() fail.
    return QStringLiteral("<other>");
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so every row gets a freshly built window
// and may change it freely. A function ending in _data supplies the rows for the test of the same
// name and runs before init(), so it must not touch window or ui. In many of the tests the row
// name doubles as the object name to look up.
class FormTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowObjectName_data();
    void windowObjectName();
    void windowProperties();
    void membersInDeclarationOrderNamedByObject();
    void objects_data();
    void objects();
    void layoutContents_data();
    void layoutContents();
    void layoutSettings_data();
    void layoutSettings();
    void formLayoutPlacesColumnAndPlot();
    void sizePolicies_data();
    void sizePolicies();
    void spinBoxes_data();
    void spinBoxes();
    void sliders_data();
    void sliders();
    void checkBoxes_data();
    void checkBoxes();
    void startButtonToggles();
    void fileMenu();
    void toolBarHoldsOnlyASeparator();
    void stackedWidgetPages();
    void keypadCells_data();
    void keypadCells();
    void lcdNumber();
    void boldLabels_data();
    void boldLabels();
    void plotWidget();
    void texts_data();
    void texts();
    void textsLookedUpUnderMainWindow();
    void slotsBoundByNameAfterStartValues();

private:
    QObject *objectNamed(const QString &name) const;

    // Owns the window and, through Qt's parent-child tree, the objects that the form creates in
    // it.
    std::unique_ptr<QMainWindow> window;
    // Holds plain pointers into the window and owns nothing. They are valid from init() until
    // cleanup(), and the next setupUi() call overwrites them.
    Ui::MainWindow ui;
};

void FormTest::init()
{
    window = std::make_unique<QMainWindow>();
    ui.setupUi(window.get());
}

void FormTest::cleanup()
{
    // Deletes the window with its children. The pointers in ui dangle from here until the next
    // init().
    window.reset();
}

// Looks an object up by name, the window included. findChild() searches descendants only, so the
// window's own name has to be compared first; without that, the windowTitle row of texts() would
// find nothing. Returns null when no object has the name.
QObject *FormTest::objectNamed(const QString &name) const
{
    if (window->objectName() == name)
        return window.get();
    return window->findChild<QObject *>(name);
}

void FormTest::windowObjectName_data()
{
    QTest::addColumn<QString>("presetName");
    QTest::addColumn<QString>("expectedName");

    // A window without a name takes the one from the form, while a name set beforehand must
    // survive setupUi().
    QTest::newRow("unnamed window") << QString() << QStringLiteral("MainWindow");
    QTest::newRow("named window") << QStringLiteral("otherWindow") << QStringLiteral("otherWindow");
}

void FormTest::windowObjectName()
{
    QFETCH(QString, presetName);
    QFETCH(QString, expectedName);

    // Uses a window of its own because the one from init() has already been through setupUi(), and
    // the preset name has to be in place before that call.
    QMainWindow named;
    named.setObjectName(presetName);
    Ui::MainWindow namedUi;
    namedUi.setupUi(&named);

    QCOMPARE(named.objectName(), expectedName);
}

void FormTest::windowProperties()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvelo"));
    // The window is never shown in this test, so the size here and the menu bar geometry below are
    // compared with the numbers set by the form, not with the result of showing it on a screen.
    QCOMPARE(window->size(), QSize(707, 451));
    QCOMPARE(window->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(window->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(window->layoutDirection(), Qt::LeftToRight);
    QVERIFY(!window->autoFillBackground());
    QVERIFY(!window->documentMode());
    QCOMPARE(window->tabShape(), QTabWidget::Rounded);

    QCOMPARE(window->centralWidget(), ui.centralWidget);
    QCOMPARE(window->menuBar(), ui.menuBar);
    QCOMPARE(window->statusBar(), ui.statusBar);
    QCOMPARE(window->toolBarArea(ui.mainToolBar), Qt::TopToolBarArea);
    QCOMPARE(ui.menuBar->geometry(), QRect(0, 0, 707, 21));
    QVERIFY(ui.statusBar->currentMessage().isEmpty());
}

void FormTest::membersInDeclarationOrderNamedByObject()
{
    const QVector<FormMember> members = formMembers(ui);
    // Walks the list once and checks two things: that storage addresses strictly rise, which a
    // swapped or repeated row would break, and that each object is named like its member. The
    // first row has no predecessor, so the address check starts at index 1.
    for (int i = 0; i < members.size(); ++i) {
        const FormMember &member = members.at(i);
        if (i > 0)
            QVERIFY2(members.at(i - 1).storage < member.storage, member.name);
        if (member.object != nullptr)
            QCOMPARE(member.object->objectName(), QString::fromLatin1(member.name));
    }
    // The loop skips the spacer's name check because its object is null, so its existence is
    // verified separately.
    QVERIFY(ui.verticalSpacer != nullptr);
}

void FormTest::objects_data()
{
    // QtTest stores a string literal streamed into a row as a QString, so these columns are
    // declared QString even though the table holds char pointers.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");

    struct Row
    {
        const char *name;
        const char *className;
        const char *parentName;
    };
    // The parent column follows Qt's ownership rules. A widget belongs to the page whose layout
    // arranges it, so label_3 has page1 as parent although it sits in verticalLayout. A nested
    // layout belongs to the layout around it, so verticalLayout has verticalLayout_4 as parent.
    const Row rows[] = {
        {"actionSettings", "QAction", "MainWindow"},
        {"actionExit", "QAction", "MainWindow"},
        {"actionTarvelo", "QAction", "MainWindow"},
        {"actionFreq_gen", "QAction", "MainWindow"},
        {"centralWidget", "QWidget", "MainWindow"},
        {"verticalLayout_5", "QVBoxLayout", "centralWidget"},
        {"stackedWidget", "QStackedWidget", "centralWidget"},
        {"page1", "QWidget", "stackedWidget"},
        {"horizontalLayout_4", "QHBoxLayout", "page1"},
        {"formLayout", "QFormLayout", "horizontalLayout_4"},
        {"verticalLayout_4", "QVBoxLayout", "formLayout"},
        {"verticalLayout", "QVBoxLayout", "verticalLayout_4"},
        {"label_3", "QLabel", "page1"},
        {"horizontalLayout_2", "QHBoxLayout", "verticalLayout"},
        {"label", "QLabel", "page1"},
        {"spinBoxFreqStart", "QSpinBox", "page1"},
        {"horizontalLayout", "QHBoxLayout", "verticalLayout"},
        {"label_2", "QLabel", "page1"},
        {"spinBoxFreqStop", "QSpinBox", "page1"},
        {"horizontalLayout_3", "QHBoxLayout", "verticalLayout"},
        {"label_6", "QLabel", "page1"},
        {"spinBoxFreqStep", "QSpinBox", "page1"},
        {"verticalLayout_3", "QVBoxLayout", "verticalLayout_4"},
        {"checkBoxC1", "QCheckBox", "page1"},
        {"checkBoxC2", "QCheckBox", "page1"},
        {"checkBoxC3", "QCheckBox", "page1"},
        {"checkBoxC4", "QCheckBox", "page1"},
        {"verticalLayout_2", "QVBoxLayout", "verticalLayout_4"},
        {"label_4", "QLabel", "page1"},
        {"hS_Chanel0", "QSlider", "page1"},
        {"hS_Chanel1", "QSlider", "page1"},
        {"hS_Chanel2", "QSlider", "page1"},
        {"hS_Chanel3", "QSlider", "page1"},
        {"label_7", "QLabel", "page1"},
        {"horizontalSlider_SpeedDiff", "QSlider", "page1"},
        {"checkBoxScaled", "QCheckBox", "page1"},
        {"pushButton", "QPushButton", "page1"},
        {"cB_device_enable", "QCheckBox", "page1"},
        {"widgetCustomPlot", "QCustomPlot", "page1"},
        {"page2", "QWidget", "stackedWidget"},
        {"verticalLayout_7", "QVBoxLayout", "page2"},
        {"verticalLayout_6", "QVBoxLayout", "verticalLayout_7"},
        {"lcdNumber", "QLCDNumber", "page2"},
        {"gridLayout_2", "QGridLayout", "verticalLayout_6"},
        {"pushButton_10", "QPushButton", "page2"},
        {"pushButton_9", "QPushButton", "page2"},
        {"pushButton_12", "QPushButton", "page2"},
        {"pushButton_15", "QPushButton", "page2"},
        {"pushButton_2", "QPushButton", "page2"},
        {"pushButton_3", "QPushButton", "page2"},
        {"pushButton_14", "QPushButton", "page2"},
        {"pushButton_8", "QPushButton", "page2"},
        {"pushButton_13", "QPushButton", "page2"},
        {"pushButton_6", "QPushButton", "page2"},
        {"pushButton_4", "QPushButton", "page2"},
        {"pushButton_7", "QPushButton", "page2"},
        {"pushButton_16", "QPushButton", "page2"},
        {"pushButton_11", "QPushButton", "page2"},
        {"pushButton_5", "QPushButton", "page2"},
        {"pushButton_17", "QPushButton", "page2"},
        {"pushButton_18", "QPushButton", "page2"},
        {"pushButton_19", "QPushButton", "page2"},
        {"pushButton_20", "QPushButton", "page2"},
        {"pushButton_21", "QPushButton", "page2"},
        {"checkBoxOffSet", "QCheckBox", "page2"},
        {"spinBoxOffSet", "QSpinBox", "page2"},
        {"menuBar", "QMenuBar", "MainWindow"},
        {"menuFile", "QMenu", "menuBar"},
        {"mainToolBar", "QToolBar", "MainWindow"},
        {"statusBar", "QStatusBar", "MainWindow"},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.className << row.parentName;
}

void FormTest::objects()
{
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    // The search covers the whole tree below the window, and the count must be exactly one. A
    // second object with the same name would make later findChild() calls ambiguous.
    const QList<QObject *> found = window->findChildren<QObject *>(name);
    QCOMPARE(found.size(), 1);
    QObject *object = found.first();
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
    QVERIFY(object->parent() != nullptr);
    QCOMPARE(object->parent()->objectName(), parentName);

    const QVector<FormMember> members = formMembers(ui);
    // Ties the two views of the form together: the object found by name in the tree must be the
    // very one that the member of that name points to.
    const auto member = std::find_if(members.cbegin(), members.cend(),
                                     [&](const FormMember &m) { return name == m.name; });
    QVERIFY(member != members.cend());
    QCOMPARE(member->object, object);

    // The form sets no style sheets, tool tips or enabled states.
    if (auto *widget = qobject_cast<QWidget *>(object)) {
        QVERIFY(widget->isEnabled());
        QVERIFY(widget->styleSheet().isEmpty());
        QVERIFY(widget->toolTip().isEmpty());
    }
    // At most one of the two casts succeeds, since QAction is not a QWidget. For layouts both give
    // null and these property checks are skipped.
    if (auto *action = qobject_cast<QAction *>(object)) {
        QVERIFY(!action->isCheckable());
        QVERIFY(action->shortcut().isEmpty());
        QVERIFY(action->icon().isNull());
    }
}

// Lists the items in the order in which the layout holds them. formLayout and gridLayout_2 have no
// row here because position matters there as well; formLayoutPlacesColumnAndPlot() and
// keypadCells() check them by cell.
void FormTest::layoutContents_data()
{
    QTest::addColumn<QStringList>("items");

    QTest::newRow("verticalLayout_5") << QStringList{"stackedWidget"};
    QTest::newRow("horizontalLayout_4") << QStringList{"formLayout"};
    QTest::newRow("verticalLayout_4")
        << QStringList{"verticalLayout", "verticalLayout_3",           "verticalLayout_2",
                       "label_7",        "horizontalSlider_SpeedDiff", "checkBoxScaled",
                       "pushButton",     "cB_device_enable",           "verticalSpacer"};
    QTest::newRow("verticalLayout")
        << QStringList{"label_3", "horizontalLayout_2", "horizontalLayout", "horizontalLayout_3"};
    QTest::newRow("horizontalLayout_2") << QStringList{"label", "spinBoxFreqStart"};
    QTest::newRow("horizontalLayout") << QStringList{"label_2", "spinBoxFreqStop"};
    QTest::newRow("horizontalLayout_3") << QStringList{"label_6", "spinBoxFreqStep"};
    QTest::newRow("verticalLayout_3")
        << QStringList{"checkBoxC1", "checkBoxC2", "checkBoxC3", "checkBoxC4"};
    QTest::newRow("verticalLayout_2")
        << QStringList{"label_4", "hS_Chanel0", "hS_Chanel1", "hS_Chanel2", "hS_Chanel3"};
    QTest::newRow("verticalLayout_7") << QStringList{"verticalLayout_6"};
    QTest::newRow("verticalLayout_6") << QStringList{"lcdNumber", "gridLayout_2"};
}

void FormTest::layoutContents()
{
    QFETCH(QStringList, items);

    auto *layout = window->findChild<QLayout *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(layout != nullptr);
    QStringList actual;
    // Collects the names first and compares once, so a missing, extra or moved item shows up as a
    // difference between two lists.
    for (int i = 0; i < layout->count(); ++i)
        actual << layoutItemName(layout->itemAt(i), ui);
    QCOMPARE(actual, items);
}

void FormTest::layoutSettings_data()
{
    // An empty owner marks a layout nested in another layout. Otherwise this names the widget on
    // which the layout is installed directly.
    QTest::addColumn<QString>("ownerWidget");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QLayout::SizeConstraint>("constraint");

    // The default constraint, used for the nested layouts and also for two of the layouts
    // installed on a widget.
    const auto nested = QLayout::SetDefaultConstraint;
    QTest::newRow("verticalLayout_5") << "centralWidget" << 11 << QLayout::SetMaximumSize;
    QTest::newRow("horizontalLayout_4") << "page1" << 11 << nested;
    QTest::newRow("verticalLayout_7") << "page2" << 11 << nested;
    QTest::newRow("formLayout") << QString() << 0 << QLayout::SetMinAndMaxSize;
    const char *const nestedLayouts[] = {
        "verticalLayout_4", "verticalLayout",     "horizontalLayout_2",
        "horizontalLayout", "horizontalLayout_3", "verticalLayout_3",
        "verticalLayout_2", "verticalLayout_6",   "gridLayout_2"};
    for (const char *name : nestedLayouts)
        QTest::newRow(name) << QString() << 0 << nested;
}

void FormTest::layoutSettings()
{
    QFETCH(QString, ownerWidget);
    QFETCH(int, margin);
    QFETCH(QLayout::SizeConstraint, constraint);

    auto *layout = window->findChild<QLayout *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(layout != nullptr);
    // For the form and grid layouts spacing() returns a value only when horizontal and vertical
    // spacing agree, and -1 otherwise, so this one check covers both directions.
    QCOMPARE(layout->spacing(), 6);
    QCOMPARE(layout->contentsMargins(), QMargins(margin, margin, margin, margin));
    QCOMPARE(layout->sizeConstraint(), constraint);
    // A nested layout has a layout as its parent. One installed on a widget must be what that
    // widget returns from layout(), which is a stronger check than comparing parents.
    if (ownerWidget.isEmpty()) {
        QVERIFY(qobject_cast<QLayout *>(layout->parent()) != nullptr);
    } else {
        auto *owner = window->findChild<QWidget *>(ownerWidget);
        QVERIFY(owner != nullptr);
        QCOMPARE(owner->layout(), layout);
    }
}

void FormTest::formLayoutPlacesColumnAndPlot()
{
    // The form layout is a single row: the column of controls takes the label cell and the plot
    // takes the field cell.
    QCOMPARE(ui.formLayout->rowCount(), 1);
    QCOMPARE(ui.formLayout->itemAt(0, QFormLayout::LabelRole)->layout(), ui.verticalLayout_4);
    // The cast gives both sides the type QWidget *, because QCOMPARE takes two values of the same
    // type.
    QCOMPARE(ui.formLayout->itemAt(0, QFormLayout::FieldRole)->widget(),
             static_cast<QWidget *>(ui.widgetCustomPlot));
    QCOMPARE(ui.formLayout->formAlignment(), Qt::AlignJustify | Qt::AlignTop);
    QCOMPARE(ui.formLayout->horizontalSpacing(), 6);
    QCOMPARE(ui.formLayout->verticalSpacing(), 6);
}

void FormTest::sizePolicies_data()
{
    QTest::addColumn<QSizePolicy::Policy>("horizontal");
    QTest::addColumn<QSizePolicy::Policy>("vertical");
    // One number stands for both directions; sizePolicies() compares it with the horizontal and
    // the vertical stretch.
    QTest::addColumn<int>("stretch");
    QTest::addColumn<QSize>("maximumSize");
    // Shows whether the form replaced the whole policy. A newly constructed QSizePolicy has
    // DefaultType, so pushButton_10 expects that although it is a push button, while pushButton_18
    // to pushButton_21 keep the PushButton type that the widget class sets for itself.
    QTest::addColumn<QSizePolicy::ControlType>("controlType");

    // QWIDGETSIZE_MAX is Qt's default maximum, so this size means that no limit was set. Of the
    // widgets listed, centralWidget alone has a limit, a height of 398.
    const QSize unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const auto fixed = QSizePolicy::Fixed;
    const auto minimum = QSizePolicy::Minimum;
    const auto expanding = QSizePolicy::Expanding;

    QTest::newRow("centralWidget")
        << expanding << expanding << 0 << QSize(QWIDGETSIZE_MAX, 398) << QSizePolicy::DefaultType;
    QTest::newRow("widgetCustomPlot")
        << expanding << expanding << 100 << unbounded << QSizePolicy::DefaultType;
    for (const char *name : {"label_3", "label", "label_2", "label_6"})
        QTest::newRow(name) << fixed << QSizePolicy::Preferred << 0 << unbounded
                            << QSizePolicy::DefaultType;
    for (const char *name : {"spinBoxFreqStart", "spinBoxFreqStop", "spinBoxFreqStep"})
        QTest::newRow(name) << expanding << fixed << 0 << unbounded << QSizePolicy::DefaultType;
    for (const char *name : {"pushButton_10", "pushButton_2", "pushButton_5"})
        QTest::newRow(name) << fixed << minimum << 0 << unbounded << QSizePolicy::DefaultType;
    for (const char *name : {"pushButton_9", "pushButton_12", "pushButton_15", "pushButton_3",
                             "pushButton_14", "pushButton_8", "pushButton_13", "pushButton_6",
                             "pushButton_4", "pushButton_7", "pushButton_16", "pushButton_11"})
        QTest::newRow(name) << minimum << minimum << 0 << unbounded << QSizePolicy::DefaultType;
    for (const char *name : {"pushButton_17", "checkBoxOffSet", "spinBoxOffSet"})
        QTest::newRow(name) << fixed << fixed << 0 << unbounded << QSizePolicy::DefaultType;
    // Not set by the form: the push button's own default.
    for (const char *name : {"pushButton_18", "pushButton_19", "pushButton_20", "pushButton_21"})
        QTest::newRow(name) << minimum << fixed << 0 << unbounded << QSizePolicy::PushButton;
}

void FormTest::sizePolicies()
{
    QFETCH(QSizePolicy::Policy, horizontal);
    QFETCH(QSizePolicy::Policy, vertical);
    QFETCH(int, stretch);
    QFETCH(QSize, maximumSize);
    QFETCH(QSizePolicy::ControlType, controlType);

    auto *widget = window->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget != nullptr);
    const QSizePolicy policy = widget->sizePolicy();
    QCOMPARE(policy.horizontalPolicy(), horizontal);
    QCOMPARE(policy.verticalPolicy(), vertical);
    QCOMPARE(policy.horizontalStretch(), stretch);
    QCOMPARE(policy.verticalStretch(), stretch);
    QCOMPARE(policy.controlType(), controlType);
    QCOMPARE(widget->maximumSize(), maximumSize);
}

void FormTest::spinBoxes_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("value");

    QTest::newRow("spinBoxFreqStart") << 30 << 40000000 << 1 << 300000;
    QTest::newRow("spinBoxFreqStop") << 30 << 40000000 << 1 << 1000000;
    QTest::newRow("spinBoxFreqStep") << 1 << 50 << 1 << 1;
    QTest::newRow("spinBoxOffSet") << -40000000 << 40000000 << 1000 << 0;
}

void FormTest::spinBoxes()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, step);
    QFETCH(int, value);

    auto *spin = window->findChild<QSpinBox *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(spin != nullptr);
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->singleStep(), step);
    QCOMPARE(spin->value(), value);

    // One step up from the start value, capped at the maximum. spinBoxOffSet goes from 0 to 1000
    // and spinBoxFreqStep from 1 to 2.
    spin->stepUp();
    QCOMPARE(spin->value(), qMin(value + step, maximum));
    // Values outside the range are clamped, not rejected. For spinBoxFreqStart 29 becomes 30, and
    // below 40000001 becomes 40000000. The limits are far from the ends of int, so adding or
    // subtracting 1 cannot overflow.
    spin->setValue(minimum - 1);
    QCOMPARE(spin->value(), minimum);
    spin->setValue(maximum + 1);
    QCOMPARE(spin->value(), maximum);
}

void FormTest::sliders_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("singleStep");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<int>("value");
    QTest::addColumn<QSlider::TickPosition>("ticks");

    for (const char *name : {"hS_Chanel0", "hS_Chanel1", "hS_Chanel2", "hS_Chanel3"})
        QTest::newRow(name) << 1 << 30 << 1 << 1 << 1 << QSlider::TicksBelow;
    // Single and page step are the slider's defaults.
    QTest::newRow("horizontalSlider_SpeedDiff")
        << 1 << 500 << 1 << 10 << 500 << QSlider::TicksAbove;
}

void FormTest::sliders()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, singleStep);
    QFETCH(int, pageStep);
    QFETCH(int, value);
    QFETCH(QSlider::TickPosition, ticks);

    auto *slider = window->findChild<QSlider *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(slider != nullptr);
    QCOMPARE(slider->minimum(), minimum);
    QCOMPARE(slider->maximum(), maximum);
    QCOMPARE(slider->singleStep(), singleStep);
    QCOMPARE(slider->pageStep(), pageStep);
    QCOMPARE(slider->value(), value);
    // With tracking on, the handle position and the value move together, so both must equal the
    // start value.
    QCOMPARE(slider->sliderPosition(), value);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->tickPosition(), ticks);
    QVERIFY(slider->hasTracking());
    QVERIFY(!slider->hasMouseTracking());

    // The arrow and page keys move the slider by its steps.
    slider->setValue(minimum);
    // Starting from the minimum leaves room for both moves. horizontalSlider_SpeedDiff goes from 1
    // to 2 and then, by a page of 10, to 12; the channel sliders go from 1 to 2 to 3. From its
    // start value of 500, the speed slider is already at its maximum and could not rise.
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), minimum + singleStep);
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(slider->value(), minimum + singleStep + pageStep);
}

void FormTest::checkBoxes_data()
{
    QTest::addColumn<bool>("checked");

    for (const char *name : {"checkBoxC1", "checkBoxC2", "checkBoxC3", "checkBoxC4"})
        QTest::newRow(name) << true;
    for (const char *name : {"checkBoxScaled", "cB_device_enable", "checkBoxOffSet"})
        QTest::newRow(name) << false;
}

void FormTest::checkBoxes()
{
    QFETCH(bool, checked);

    auto *box = window->findChild<QCheckBox *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(box != nullptr);
    QCOMPARE(box->isChecked(), checked);
    // With a third state excluded, isChecked() describes the box completely.
    QVERIFY(!box->isTristate());
}

void FormTest::startButtonToggles()
{
    QVERIFY(ui.pushButton->isCheckable());
    QVERIFY(!ui.pushButton->isChecked());

    // The spy records from its construction on, so it has to exist before the first click. The
    // third click shows that the button goes on alternating after a full on and off cycle, with
    // one clicked signal each time.
    QSignalSpy clicks(ui.pushButton, &QPushButton::clicked);
    QTest::mouseClick(ui.pushButton, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    QVERIFY(ui.pushButton->isChecked());
    QTest::mouseClick(ui.pushButton, Qt::LeftButton);
    QCOMPARE(clicks.size(), 2);
    QVERIFY(!ui.pushButton->isChecked());
    QTest::mouseClick(ui.pushButton, Qt::LeftButton);
    QCOMPARE(clicks.size(), 3);
    QVERIFY(ui.pushButton->isChecked());
}

void FormTest::fileMenu()
{
    // A menu appears in the menu bar as its menuAction(), so comparing the list also proves that
    // there is no second menu.
    QCOMPARE(ui.menuBar->actions(), QList<QAction *>{ui.menuFile->menuAction()});
    QCOMPARE(ui.menuFile->title(), QStringLiteral("file"));

    // This is the order shown in the menu. It differs from the declaration order in formMembers(),
    // where actionSettings comes first and actionFreq_gen last.
    const QList<QAction *> expected{ui.actionFreq_gen, ui.actionTarvelo, ui.actionSettings,
                                    ui.actionExit};
    QCOMPARE(ui.menuFile->actions(), expected);
    QStringList texts;
    for (QAction *action : ui.menuFile->actions())
        texts << action->text();
    QCOMPARE(texts, (QStringList{"Freq gen", "Tarvelo", "Settings", "exit"}));
    for (QAction *action : ui.menuFile->actions()) {
        QVERIFY(action->isVisible());
        QVERIFY(action->isEnabled());
    }
}

void FormTest::toolBarHoldsOnlyASeparator()
{
    const QList<QAction *> actions = ui.mainToolBar->actions();
    // A separator is an action like any other, so a count of one together with isSeparator() means
    // that the tool bar carries no commands.
    QCOMPARE(actions.size(), 1);
    QVERIFY(actions.first()->isSeparator());
}

void FormTest::stackedWidgetPages()
{
    QCOMPARE(ui.stackedWidget->count(), 2);
    QCOMPARE(ui.stackedWidget->widget(0), ui.page1);
    QCOMPARE(ui.stackedWidget->widget(1), ui.page2);
    // Index 0 makes page1 the page shown at the start; page2 with the keypad stays hidden until
    // the index changes.
    QCOMPARE(ui.stackedWidget->currentIndex(), 0);
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page1);
    QCOMPARE(ui.stackedWidget->frameShape(), QFrame::NoFrame);
    QCOMPARE(ui.verticalLayout_5->indexOf(ui.stackedWidget), 0);
}

void FormTest::keypadCells_data()
{
    QTest::addColumn<int>("gridIndex");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    // Rows are in the order the widgets are added to the grid.
    int gridIndex = 0;
    // Numbers the rows by itself, so the order of the calls below is data: pushButton_10 gets
    // index 0, checkBoxOffSet 20 and spinBoxOffSet 21. Inserting a call shifts the expected index
    // of each one after it. The numbers in the object names are unrelated to the key texts;
    // pushButton_9 shows "0".
    const auto cell = [&gridIndex](const char *name, int row, int column, const char *text) {
        QTest::newRow(name) << gridIndex++ << row << column << QString::fromUtf8(text);
    };
    cell("pushButton_10", 0, 4, "9");
    cell("pushButton_9", 3, 3, "0");
    cell("pushButton_12", 2, 4, "3");
    cell("pushButton_15", 4, 3, "M");
    cell("pushButton_2", 0, 2, "7");
    cell("pushButton_3", 1, 2, "4");
    cell("pushButton_14", 4, 2, "C");
    cell("pushButton_8", 3, 2, "<=");
    cell("pushButton_13", 3, 4, "=>");
    cell("pushButton_6", 1, 3, "5");
    cell("pushButton_4", 2, 2, "1");
    cell("pushButton_7", 2, 3, "2");
    cell("pushButton_16", 4, 4, "MR");
    cell("pushButton_11", 1, 4, "6");
    cell("pushButton_5", 0, 3, "8");
    cell("pushButton_17", 0, 5, "+");
    cell("pushButton_18", 1, 5, "-");
    cell("pushButton_19", 2, 5, "/");
    cell("pushButton_20", 3, 5, "*");
    cell("pushButton_21", 4, 5, "=");
    cell("checkBoxOffSet", 0, 0, "OffSet");
    cell("spinBoxOffSet", 0, 1, "");
}

void FormTest::keypadCells()
{
    QFETCH(int, gridIndex);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);

    // Twenty push buttons, one check box and one spin box. The fixed count catches a widget added
    // to the grid without a row in the table.
    QCOMPARE(ui.gridLayout_2->count(), 22);
    auto *widget = window->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget != nullptr);
    // indexOf() returns -1 for a widget that is not in the grid, and no expected index is
    // negative.
    QCOMPARE(ui.gridLayout_2->indexOf(widget), gridIndex);

    // Start values that no row expects. If getItemPosition() left them untouched, the comparisons
    // below would fail instead of passing by accident.
    int actualRow = -1, actualColumn = -1, rowSpan = 0, columnSpan = 0;
    ui.gridLayout_2->getItemPosition(gridIndex, &actualRow, &actualColumn, &rowSpan, &columnSpan);
    QCOMPARE(actualRow, row);
    QCOMPARE(actualColumn, column);
    QCOMPARE(rowSpan, 1);
    QCOMPARE(columnSpan, 1);
    // An empty alignment means that the widget fills its cell.
    QCOMPARE(ui.gridLayout_2->itemAt(gridIndex)->alignment(), Qt::Alignment());

    // Covers the push buttons and the check box. spinBoxOffSet is no button, so its text column is
    // not compared.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QCOMPARE(button->text(), text);
    // Narrower than the cast above, because a check box is always checkable. The keys are plain
    // push buttons, unlike the start button on page1, which toggles.
    if (auto *key = qobject_cast<QPushButton *>(widget))
        QVERIFY(!key->isCheckable());
}

void FormTest::lcdNumber()
{
    QCOMPARE(ui.lcdNumber->digitCount(), 9);
    QCOMPARE(ui.lcdNumber->mode(), QLCDNumber::Dec);
    QCOMPARE(ui.lcdNumber->intValue(), 0);
}

void FormTest::boldLabels_data()
{
    QTest::addColumn<bool>("bold");

    for (const char *name : {"label_3", "label_4", "label_7"})
        QTest::newRow(name) << true;
    for (const char *name : {"label", "label_2", "label_6"})
        QTest::newRow(name) << false;
}

void FormTest::boldLabels()
{
    QFETCH(bool, bold);

    auto *label = window->findChild<QLabel *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(label != nullptr);
    // Starts from the font the application uses for this kind of widget and changes nothing but
    // the weight, so a different family or size on the label would fail too.
    QFont expected = QApplication::font(label);
    if (bold) {
        expected.setBold(true);
        // The form's weight 75 is QFont::Bold in Qt 5's scale; Qt 6 counts
        // weights in hundreds (700).
        expected.setWeight(QFont::Bold);
    }
    QCOMPARE(label->font(), expected);
    // In Qt 5 weight() returns an int, hence the cast of the enumerator for QCOMPARE.
    QCOMPARE(label->font().weight(), int(bold ? QFont::Bold : QFont::Normal));
}

void FormTest::plotWidget()
{
    // Fetched as a QWidget and then cast, so the check rests on the run-time type of the object in
    // the tree and not on the declared type of the ui member.
    auto *plot = qobject_cast<QCustomPlot *>(
        window->findChild<QWidget *>(QStringLiteral("widgetCustomPlot")));
    QVERIFY(plot != nullptr);
    QCOMPARE(plot, ui.widgetCustomPlot);
    QCOMPARE(plot->parentWidget(), ui.page1);
    QCOMPARE(plot->sizePolicy().horizontalStretch(), 100);
    QCOMPARE(plot->sizePolicy().verticalStretch(), 100);
}

void FormTest::texts_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");

    for (const FormText &entry : formTexts) {
        // Object and property together form the row name, as in "label_3.text", and texts() splits
        // it again. This works because no object name contains a dot.
        QTest::newRow(qPrintable(QStringLiteral("%1.%2").arg(entry.objectName, entry.property)))
            << entry.property << entry.text;
    }
}

void FormTest::texts()
{
    QFETCH(QString, property);
    QFETCH(QString, text);

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // Takes the part before the first dot: "label_3.text" gives "label_3". The window itself has a
    // row, hence objectNamed() instead of a plain findChild().
    QObject *object = objectNamed(tag.section(QLatin1Char('.'), 0, 0));
    QVERIFY(object != nullptr);
    // Reads the property by name through the meta-object, so one test serves windows, actions,
    // labels, buttons and menus. An unknown property name yields an invalid variant and so an
    // empty string, which matches none of the expected texts.
    QCOMPARE(object->property(qPrintable(property)).toString(), text);
}

void FormTest::textsLookedUpUnderMainWindow()
{
    RecordingTranslator translator;
    // Installing sends a language change to the existing widgets. The window from init() is a
    // plain QMainWindow that does not set its texts again, so it adds no lookups of its own under
    // the form's context.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QMainWindow translated;
    Ui::MainWindow translatedUi;
    translatedUi.setupUi(&translated);
    // Removed before the first check, so the recording ends with setupUi() and nothing done while
    // checking can add to it.
    QCoreApplication::removeTranslator(&translator);

    QStringList formLookups;
    for (const RecordingTranslator::Lookup &lookup : qAsConst(translator.lookups)) {
        // Qt's own classes may look up texts while the window is being built. They use other
        // contexts and are not part of the form's list.
        if (lookup.context != QLatin1String("MainWindow"))
            continue;
        formLookups << lookup.sourceText;
        QVERIFY2(!lookup.hasDisambiguation, qPrintable(lookup.sourceText));
        QCOMPARE(lookup.n, -1);
    }

    QStringList expected;
    for (const FormText &entry : formTexts) {
        expected << QString::fromUtf8(entry.text);
        // Nothing was translated, so the source text is what the widget shows.
        QObject *object = entry.objectName == QLatin1String("MainWindow")
                              ? &translated
                              : translated.findChild<QObject *>(entry.objectName);
        QVERIFY(object != nullptr);
        QCOMPARE(object->property(entry.property).toString(), QString::fromUtf8(entry.text));
    }
    // Compares order and number as well as content. A text used twice has to be looked up twice:
    // "Tarvelo" is both the window title and the text of actionTarvelo.
    QCOMPARE(formLookups, expected);
}

void FormTest::slotsBoundByNameAfterStartValues()
{
    SlotProbeWindow probe;
    Ui::MainWindow probeUi;
    probeUi.setupUi(&probe);

    // The start values are set before the slots are bound.
    QCOMPARE(probe.freqStartChanges, 0);

    QTest::mouseClick(probeUi.pushButton, Qt::LeftButton);
    QCOMPARE(probe.startClicks, 1);
    // The value must differ from the start value of 300000, since a spin box emits valueChanged
    // only on a real change.
    probeUi.spinBoxFreqStart->setValue(400000);
    QCOMPARE(probe.freqStartChanges, 1);
    // Changing the text makes the action emit changed(). A count of exactly 1 also shows that
    // setting the text during setupUi() was not counted.
    probeUi.actionFreq_gen->setText(QStringLiteral("Freq gen 2"));
    QCOMPARE(probe.freqGenChanges, 1);
}

// Widgets need a QApplication, which this macro creates before it runs the tests. The moc file
// included after it has to follow both Q_OBJECT classes, because they are defined in this source
// file and not in a header.
QTEST_MAIN(FormTest)
#include "tst_form.moc"
