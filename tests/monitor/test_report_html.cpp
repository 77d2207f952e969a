// The monitor's HTML report: golden files of the half passes, its numbers
// and rounding, the parsed tables, and the page as a browser renders it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "common/error.h"
#include "monitor/monitor_state.h"
#include "monitor/report_html.h"
#include "support/driver_test.h"
#include "support/temp_dir.h"

namespace sirol::test {
namespace {

using namespace monitor;

// A ring as the monitor leaves it at the report of slot 49 or 100, with the
// examples of the report's description: 48 MB with 12.3 MB free; library
// rows alternating 99 and 100; the colour boundaries; counts of open
// transactions.
MonitorState exampleState(int slot)
{
    MonitorState st;
    st.ring.sample_slot = slot;
    st.view_flags.fill(QStringLiteral("1"));
    st.shared_pool_mb = 48;
    for (int s = 0; s < kSlots; ++s) {
        const auto i = static_cast<size_t>(s);
        st.sample_times[i] = QStringLiteral("24/01/02 03:%1:%2").arg(s / 60, 2, 10, QChar(u'0')).arg(s % 60, 2, 10, QChar(u'0'));
        st.shared_free_mb[i] = 12.3f;
        const bool odd = s % 2 == 1;
        st.y[1][i] = ratioHeight(Ratio::Library, slot == 49 ? (odd ? 1 : 0) : (s == 100 ? 0 : 2));  // 99/100; or 98 and one 100
        st.y[2][i] = ratioHeight(Ratio::Dictionary, odd ? 11 : 10);  // 89 red, 90 black
        st.y[3][i] = ratioHeight(Ratio::Buffer, odd ? 10 : 11);      // 90 black, 89 red
        st.y[4][i] = ratioHeight(Ratio::Redo, odd ? 3 : 2);          // 3 red, 2 black
        st.active_count[i] = static_cast<float>(s % 4);
    }
    return st;
}

QString golden(const QString& name)
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR) + QStringLiteral("/golden/") + name;
}

void compareGolden(const QString& text, const QString& name)
{
    const QString path = golden(name);
    if (qEnvironmentVariableIsSet("SIROL_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toLatin1());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray want = f.readAll();
    EXPECT_EQ(text.toLatin1(), want) << name.toStdString();
}

QStringList linesOf(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.last().isEmpty());  // the last line ends in CR LF too
    lines.removeLast();
    return lines;
}

TEST(MonitorReport, HalfPassesMatchTheirGoldenFiles)
{
    const QString first = renderReport(exampleState(49), QStringLiteral("DEMO"), u'.');
    const QString second = renderReport(exampleState(100), QStringLiteral("DEMO"), u'.');
    compareGolden(first, QStringLiteral("report_slot49.htm"));
    compareGolden(second, QStringLiteral("report_slot100.htm"));
    EXPECT_EQ(linesOf(first).size(), 1480);
    EXPECT_EQ(linesOf(second).size(), 1508);
    EXPECT_FALSE(first.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));  // CR LF only
    const QStringList a = linesOf(first), b = linesOf(second);
    EXPECT_EQ(a[9], "24/01/02 03:00:00 ~ 24/01/02 03:00:49</span></font></p></td></tr></table></div>");
    EXPECT_EQ(b[9], "24/01/02 03:00:50 ~ 24/01/02 03:01:40</span></font></p></td></tr></table></div>");
}

TEST(MonitorReport, NumbersAndRounding)
{
    const QStringList a = linesOf(renderReport(exampleState(49), QStringLiteral("DEMO"), u'.'));
    // The first shared-pool row: 48 (size), 35.7 (used), 12.3 (free), 25.6 (25.625 to one decimal).
    EXPECT_EQ(a[10 + 9 + 3], "48&nbsp;(MB)</span></p></td><td width='99'><p align='center'>");
    EXPECT_TRUE(a[10 + 9 + 5].startsWith("35.7&nbsp;(MB)"));
    EXPECT_TRUE(a[10 + 9 + 6].startsWith("12.3&nbsp;(MB)"));
    EXPECT_EQ(a[10 + 9 + 7], "25.6 %</span></p></td></tr>");
    const int averages = 10 + 9 + 8 * 50;
    EXPECT_TRUE(a[averages + 3].startsWith("48 (MB)"));
    EXPECT_TRUE(a[averages + 5].startsWith("35.7 (MB)"));
    EXPECT_EQ(a[averages + 9], "25.6 %</span></font></p></td></tr></table></div>");
    // Library: 50 rows alternating 100 and 99 average 99.5; 99 black.
    const int library = averages + 10;
    EXPECT_EQ(a[library + 5 + 2], "<font color='black'><span style='font-size:10pt;'>100 %</span></font>");
    EXPECT_EQ(a[library + 5 + 4 + 2], "<font color='black'><span style='font-size:10pt;'>99 %</span></font>");
    EXPECT_EQ(a[library + 5 + 200 + 4], "99.5 %</span></font></p></td></tr></table></div>");
    // Colour boundaries: dictionary 90 black, 89 red; redo 2 black, 3 red.
    const int dictionary = library + 5 + 200 + 5;
    EXPECT_EQ(a[dictionary + 5 + 2], "<font color='black'><span style='font-size:10pt;'>90 %</span></font>");
    EXPECT_EQ(a[dictionary + 5 + 4 + 2], "<font color='red'><span style='font-size:10pt;'>89 %</span></font>");
    const int redo = dictionary + 2 * 210;
    EXPECT_EQ(a[redo + 5 + 2], "<font color='black'><span style='font-size:10pt;'>2 %</span></font>");
    EXPECT_EQ(a[redo + 5 + 4 + 2], "<font color='red'><span style='font-size:10pt;'>3 %</span></font>");

    // 51 rows of the second half: a library sum of 5000 gives 98.04.
    const QStringList b = linesOf(renderReport(exampleState(100), QString(), u','));
    EXPECT_EQ(b[7], "&nbsp;");  // no service saved
    const int lib2 = 10 + 9 + 8 * 51 + 10;
    EXPECT_EQ(b[lib2 + 5 + 4 * 51 + 4], "98,04 %</span></font></p></td></tr></table></div>");
}

TEST(MonitorReport, SectionsFollowTheViewFlagsAndEmptyCellsHaveNoValue)
{
    MonitorState st = exampleState(49);
    for (const char* flag : {"0", "", " 1", "True", "1 "}) {
        st.view_flags.fill(QString::fromLatin1(flag));
        EXPECT_EQ(linesOf(renderReport(st, "DEMO", u'.')).size(), 11) << flag;
    }
    st.view_flags = {"0", "1", "0", "0", "0", "0"};
    for (int s = 0; s < 50; ++s) st.y[1][static_cast<size_t>(s)] = kNoValue;
    st.y[1][3] = ratioHeight(Ratio::Library, 1);
    const QStringList lines = linesOf(renderReport(st, "DEMO", u'.'));
    ASSERT_EQ(lines.size(), 10 + 5 + 4 * 50 + 5 + 1);
    EXPECT_EQ(lines[10 + 5 + 2], "<font color='black'><span style='font-size:10pt;'></span></font>");
    EXPECT_EQ(lines[10 + 5 + 200 + 4], "99 %</span></font></p></td></tr></table></div>");  // the one value
    // A pool of no known size leaves used and ratio empty, free as stored.
    st = exampleState(49);
    st.view_flags = {"1", "0", "0", "0", "0", "0"};
    st.shared_pool_mb = kNoValue;
    const QStringList pool = linesOf(renderReport(st, "DEMO", u'.'));
    EXPECT_EQ(pool[10 + 9 + 3], "&nbsp;(MB)</span></p></td><td width='99'><p align='center'>");
    EXPECT_TRUE(pool[10 + 9 + 6].startsWith("12.3&nbsp;"));
    EXPECT_EQ(pool[10 + 9 + 7], " %</span></p></td></tr>");
}

TEST(MonitorReport, ServiceIsEscapedAndTheFileIsAscii)
{
    EXPECT_EQ(htmlText("A&B<C>\"'"), "A&amp;B&lt;C&gt;&quot;&#39;");
    EXPECT_EQ(htmlText(QStringLiteral("데모")), "&#45936;&#47784;");
    const QString text = renderReport(exampleState(49), QStringLiteral("데모<DB>"), u'.');
    EXPECT_EQ(linesOf(text)[7], "&#45936;&#47784;&lt;DB&gt;&nbsp;");
    for (QChar c : text) ASSERT_LT(c.unicode(), 0x80);
    EXPECT_EQ(reportFileName(QDateTime(QDate(2024, 1, 2), QTime(0, 0, 0))), "240102_000000.htm");
}

TEST(MonitorReport, AFailedWriteKeepsTheOldFile)
{
    TempFolder dir;
    writeReport(dir.path(), "r.htm", "old\r\n");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    bool failed = false;
    try {
        writeReport(dir.path(), "r.htm", "new\r\n");
    } catch (const Error& e) {
        failed = true;
        EXPECT_TRUE(e.description().contains("r.htm"));
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) {
        EXPECT_TRUE(failed);  // root writes anyway
    }
    QFile f(dir.file("r.htm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), failed ? QByteArray("old\r\n") : QByteArray("new\r\n"));
    EXPECT_THROW(writeReport(dir.file("missing"), "r.htm", "x"), Error);
}

// The page as an HTML parser reads it: a table per section and one for its
// averages, one row per sample under the heading row.
TEST(MonitorReport, ParsesIntoItsTables)
{
    QTextDocument doc;
    doc.setHtml(renderReport(exampleState(49), QStringLiteral("데모"), u'.'));
    std::vector<QTextTable*> tables;
    std::function<void(QTextFrame*)> walk = [&](QTextFrame* f) {
        if (auto* t = qobject_cast<QTextTable*>(f)) tables.push_back(t);
        for (QTextFrame* c : f->childFrames()) walk(c);
    };
    walk(doc.rootFrame());
    ASSERT_EQ(tables.size(), 1u + 6 * 2);
    auto cell = [](QTextTable* t, int r, int c) {
        QTextCursor from = t->cellAt(r, c).firstCursorPosition(), to = t->cellAt(r, c).lastCursorPosition();
        from.setPosition(to.position(), QTextCursor::KeepAnchor);
        return from.selectedText().trimmed();
    };
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("데모")));
    EXPECT_EQ(tables[1]->rows(), 51);
    EXPECT_EQ(tables[1]->columns(), 5);
    EXPECT_EQ(cell(tables[1], 1, 4), "25.6 %");
    EXPECT_EQ(cell(tables[2], 0, 0), "Average");
    EXPECT_EQ(cell(tables[4], 0, 1), QStringLiteral("99.5 %"));
    EXPECT_EQ(tables[11]->rows(), 51);  // active transactions
    EXPECT_EQ(cell(tables[11], 4, 1), "3");
}

// Debian's Chromium renders the page: the Hangul service name, written as
// character references, and the example numbers come out as written.
TEST(MonitorReport, RendersInAHeadlessBrowser)
{
    QString browser;
    for (const char* name : {"chromium", "chromium-browser"})
        if (browser.isEmpty()) browser = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (browser.isEmpty()) GTEST_SKIP() << "no Chromium on this machine (Debian package chromium); the page was not rendered";
    TempFolder dir;
    const QString page = dir.file("report.htm");
    writeReport(dir.path(), "report.htm", renderReport(exampleState(49), QStringLiteral("데모서비스"), u'.'));
    const QStringList common{"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--user-data-dir=" + dir.file("profile")};
    QProcess shot;
    shot.start(browser, common + QStringList{"--window-size=800,1200", "--screenshot=" + dir.file("report.png"), "file://" + page});
    ASSERT_TRUE(shot.waitForFinished(120000));
    QImage png(dir.file("report.png"));
    ASSERT_FALSE(png.isNull()) << shot.readAllStandardError().toStdString();
    int dark = 0;
    for (int y = 0; y < png.height(); y += 3)
        for (int x = 0; x < png.width(); x += 3) dark += qGray(png.pixel(x, y)) < 128;
    EXPECT_GT(dark, 200);  // text was drawn
    QProcess dom;
    dom.start(browser, common + QStringList{"--dump-dom", "file://" + page});
    ASSERT_TRUE(dom.waitForFinished(120000));
    const QString text = QString::fromUtf8(dom.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("데모서비스"))) << text.left(2000).toStdString();
    for (const char* shown : {"48&nbsp;(MB)", "35.7&nbsp;(MB)", "12.3&nbsp;(MB)", "25.6 %", "99.5 %"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown;
}

}  // namespace
}  // namespace sirol::test
