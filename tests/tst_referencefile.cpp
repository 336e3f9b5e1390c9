// A saved measurement read back as a reference: what "Save data…" and
// "Copy data" write comes back as it was, whatever the order of its rows and
// columns; everything wrong with a file is told with its line, and nothing
// of such a file is taken.

#include "measurementtable.h"
#include "referencefile.h"

#include <QtTest>

#include <limits>

namespace {

// Feeds byte arrays to readReferenceFile and checks the ReferenceFile that comes back; no file on
// disk is involved. Each _data function supplies the rows for the test of the same name, which
// runs once per row. Good content is mostly smallTable put through the program's own writers, so
// writer and reader are checked against each other; bad content is built in place beside the start
// of its error. The order of these names matters: a channel's place here is its index in the
// readings, Chanel1 at 0 up to Chanel4 at 3.
const QStringList channelNames{QStringLiteral("Chanel1"), QStringLiteral("Chanel2"),
                               QStringLiteral("Chanel3"), QStringLiteral("Chanel4")};

// Three rows of Chanel2 and Chanel4, as the program writes them.
MeasurementTable smallTable()
{
    MeasurementTable table;
    table.header = QStringList{QStringLiteral("Freq Hz"), QStringLiteral("Chanel2"),
                               QStringLiteral("Chanel4")};
    table.frequencies = {300000.0, 300350.0, 300700.0};
    // One inner vector for each header name after "Freq Hz": columns[0] is Chanel2, columns[1] is
    // Chanel4. The results are compared exactly, so 509.5 must keep its fraction and 0.0 must
    // count as a reading.
    table.columns = {{512.0, 511.0, 509.5}, {0.0, 1023.0, 7.0}};
    return table;
}

} // namespace

class TestReferenceFile : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatTheProgramWrites_data();
    void readsWhatTheProgramWrites();
    void rowsAndColumnsInAnyOrder();
    void badInputIsToldByLine_data();
    void badInputIsToldByLine();
};

void TestReferenceFile::readsWhatTheProgramWrites_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("Save data (CSV)") << tableAsCsv(smallTable());
    QTest::newRow("Copy data (tab-separated)") << tableAsTabSeparated(smallTable()).toUtf8();
    // The line ends are replaced first, then the three mark bytes go in front. Left in the text,
    // the mark would cling to "Freq Hz" and a CR to the last cell of a row.
    QTest::newRow("CSV with CR LF and a byte-order mark")
        << QByteArray("\xef\xbb\xbf" + tableAsCsv(smallTable()).replace("\n", "\r\n"));
}

void TestReferenceFile::readsWhatTheProgramWrites()
{
    QFETCH(QByteArray, content);
    const ReferenceFile file = readReferenceFile(content, channelNames);
    QVERIFY2(file.isRead(), qPrintable(file.error));
    QCOMPARE(file.frequencies, smallTable().frequencies);
    // One entry per channel name, not per file column: Chanel2 goes from columns[0] to
    // readings[1], and a channel the file lacks has an empty entry.
    QCOMPARE(file.readings.size(), 4);
    QVERIFY(file.readings[0].isEmpty());
    QCOMPARE(file.readings[1], smallTable().columns[0]);
    QVERIFY(file.readings[2].isEmpty());
    QCOMPARE(file.readings[3], smallTable().columns[1]);
}

// Each value stays with its own row and its own column's channel.
void TestReferenceFile::rowsAndColumnsInAnyOrder()
{
    // The Note column matches no channel, so its letters must be passed over, not reported as bad
    // numbers.
    const QByteArray content = "Freq Hz,Chanel3,Note,Chanel1\n"
                               "2000,30,x,10\n"
                               "1000,31,y,11\n"
                               "1500.5,32,z,12\n";
    const ReferenceFile file = readReferenceFile(content, channelNames);
    QVERIFY2(file.isRead(), qPrintable(file.error));
    QCOMPARE(file.frequencies, (QVector<double>{1000, 1500.5, 2000}));
    // Rows come back by rising frequency: Chanel1 is 10, 11, 12 in the file, and 10 moves last
    // with its 2000 Hz.
    QCOMPARE(file.readings[0], (QVector<double>{11, 12, 10}));
    QCOMPARE(file.readings[2], (QVector<double>{31, 32, 30}));
    QVERIFY(file.readings[1].isEmpty());
    QVERIFY(file.readings[3].isEmpty());
}

void TestReferenceFile::badInputIsToldByLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");

    const QByteArray header = "Freq Hz,Chanel1\n";
    QTest::newRow("not UTF-8") << QByteArray(header + "1000,5\n2000,\xff\xfe\n")
                               << "line 3: not UTF-8 text";
    QTest::newRow("a NUL byte") << QByteArray(header + "1000,5\n\0\n", 24) << "line 3: not UTF-8";
    QTest::newRow("empty") << QByteArray() << "line 1: no header";
    QTest::newRow("no header") << QByteArray("1000,5\n2000,6\n") << "line 1: no header";
    QTest::newRow("no known column") << QByteArray("Freq Hz,In 1,In 2\n1000,5,6\n2000,6,7\n")
                                     << "line 1: no column of a channel";
    QTest::newRow("saved in dB") << QByteArray("Freq Hz,Chanel1 dB\n1000,-3.010\n2000,0.000\n")
                                 << "line 1: the file holds values in dB";
    QTest::newRow("a channel twice") << QByteArray("Freq Hz,Chanel2,Chanel2\n1000,5,6\n2000,6,7\n")
                                     << "line 1: \"Chanel2\" twice";
    QTest::newRow("a cell that is no number")
        << QByteArray(header + "1000,5\n2000,five\n") << "line 3: \"five\" is no number";
    QTest::newRow("an empty cell")
        << QByteArray(header + "1000,\n2000,6\n") << "line 2: \"\" is no number";
    // Tabs separate the fields here, so the comma stays inside the cell.
    QTest::newRow("a decimal comma")
        << QByteArray("Freq Hz\tChanel1\n1000\t5,5\n2000\t6\n") << "line 2: \"5,5\" is no number";
    QTest::newRow("a negative reading")
        << QByteArray(header + "1000,5\n2000,-6\n") << "line 3: a negative reading (-6)";
    QTest::newRow("a negative frequency")
        << QByteArray(header + "-1000,5\n2000,6\n") << "line 2: a negative frequency";
    QTest::newRow("NaN") << QByteArray(header + "1000,nan\n2000,6\n") << "line 2: \"nan\" is no";
    QTest::newRow("infinite") << QByteArray(header + "1000,5\n2000,inf\n")
                              << "line 3: \"inf\" is no";
    QTest::newRow("too few fields")
        << QByteArray(header + "1000,5\n2000\n") << "line 3: 1 fields where the header names 2";
    QTest::newRow("one row") << QByteArray(header + "1000,5\n") << "fewer than two rows";
    // The repeats are not neighbours, and the later one's line is told.
    QTest::newRow("the same frequency twice")
        << QByteArray(header + "1000,5\n2000,6\n1000,7\n") << "line 4: 1000 Hz a second time";

    QByteArray many = header;
    for (int row = 0; row <= ReferenceFile::maxRows; ++row)
        many += QByteArray::number(row) + ",1\n";
    QTest::newRow("more than 100,000 rows") << many << "line 100002: more than 100,000 rows";
    // The header's 16 bytes put this over the limit.
    QTest::newRow("more than 20 MB")
        << QByteArray(header + QByteArray(int(ReferenceFile::maxBytes), ' '))
        << "the file is larger than 20 MB";
}

void TestReferenceFile::badInputIsToldByLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const ReferenceFile file = readReferenceFile(content, channelNames);
    // Only the start is compared, so a row may give a shortened message.
    QVERIFY2(file.error.startsWith(error), qPrintable(file.error));
    QVERIFY(file.frequencies.isEmpty());
    // No entries at all, unlike a good read, which has one per channel.
    QVERIFY(file.readings.isEmpty());
}

QTEST_GUILESS_MAIN(TestReferenceFile)
#include "tst_referencefile.moc"
