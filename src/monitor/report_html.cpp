#include "monitor/report_html.h"

#include <QDir>
#include <QSaveFile>
#include <QStringList>

#include "common/error.h"
#include "common/formats.h"
#include "monitor/monitor_state.h"

namespace sirol::monitor {

namespace {

const char* const kRatioTitles[5] = {
    "<p>&nbsp;</p><p>- <span style='font-size:10pt;'>Library Cache Hit Ratio(%)</span></p>",
    "<p>&nbsp;</p><p>- <span style='font-size:10pt;'>Dictionary Cache Hit Ratio(%)</span></p>",
    "<p>&nbsp;</p><p>- <span style='font-size:10pt;'>Buffer Cache Hit Ratio(%)</span></p>",
    "<p>&nbsp;</p><p>- <span style='font-size:10pt;'>Redo Buffer Allocation Retries Hit Ratio(%)</span></p>",
    "<p>&nbsp;</p><p>- <span style='font-size:10pt;'>Active Transactions</span></p>",
};

const QString kBlack = QStringLiteral("<font color='black'><span style='font-size:10pt;'>");
const QString kRed = QStringLiteral("<font color='red'><span style='font-size:10pt;'>");

// The shown percentages turn red on the bad side of their usual lines.
bool red(Ratio r, int p)
{
    switch (r) {
    case Ratio::Library: return p < 99;
    case Ratio::Dictionary:
    case Ratio::Buffer: return p < 90;
    case Ratio::Redo: return p > 2;
    }
    return false;
}

class Lines {
public:
    void operator<<(const QString& line) { text_ += line + QStringLiteral("\r\n"); }
    void operator<<(const char* line) { *this << QString::fromLatin1(line); }
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Averages over the slots that hold a value; no value at all leaves the
// cell empty. The shared pool's figures add up in single precision.
template <class Number>
struct Mean {
    Number sum = 0;
    int n = 0;
    void add(Number v)
    {
        sum += v;
        ++n;
    }
    QString singleText(QChar d) const { return n > 0 ? plainSingle(roundSingle(sum / static_cast<Number>(n), 1), d) : QString(); }
};

void sharedPoolSection(Lines& out, const MonitorState& st, int first, int last, QChar d)
{
    out << "<span style='font-size:10pt;'><font color='black'><br>- Shared Pool Size Free Memory(Mega)</font></span></p>";
    out << "<div align='left'><table border='1' width='633'><tr><td width='121' height='21'>";
    out << "<p align='center'><font color='black'><span style='font-size:10pt;'>Time</span></font></p></td>";
    out << "<td width='144' height='21'><p align='center'><font color='black'><span style='font-size:10pt;'>";
    out << "Shared Pool Memory</span></font></p></td><td width='99' height='21'><p align='center'>";
    out << "<font color='black'><span style='font-size:10pt;'>Used Memory</span></font></p></td>";
    out << "<td width='99' height='21'><p align='center'><font color='black'><span style='font-size:10pt;'>";
    out << "Free Memory</span></font></p></td><td width='136' height='21'><p align='center'>";
    out << "<font color='black'><span style='font-size:10pt;'>Free Memory Ratio</span></font></p></td></tr>";

    // Single precision throughout, as the figures are kept.
    const bool sized = hasValue(st.shared_pool_mb) && roundSingle(st.shared_pool_mb, 1) > 0.0f;
    const float size = hasValue(st.shared_pool_mb) ? roundSingle(st.shared_pool_mb, 1) : kNoValue;
    const QString sizeText = hasValue(size) ? plainSingle(size, d) : QString();
    Mean<float> usedMean, freeMean, ratioMean;
    for (int s = first; s <= last; ++s) {
        const float free = st.shared_free_mb[static_cast<size_t>(s)];
        const float used = hasValue(free) && hasValue(size) ? size - free : kNoValue;
        const float ratio = hasValue(free) && sized ? roundSingle(free * 100.0f / size, 1) : kNoValue;
        if (hasValue(free)) freeMean.add(free);
        if (hasValue(used)) usedMean.add(used);
        if (hasValue(ratio)) ratioMean.add(ratio);
        out << "<tr><td width='121'><p align='center'><span style='font-size:9pt;'>";
        out << htmlText(st.sample_times[static_cast<size_t>(s)]) + QStringLiteral("</span></p>");
        out << "</td><td width='144'><p align='center'><span style='font-size:10pt;'>";
        out << sizeText + QStringLiteral("&nbsp;(MB)</span></p></td><td width='99'><p align='center'>");
        out << "<span style='font-size:10pt;'>";
        out << (hasValue(used) ? plainSingle(used, d) : QString()) +
                   QStringLiteral("&nbsp;(MB)</span></p></td><td width='99'><p align='center'><span style='font-size:10pt;'>");
        out << (hasValue(free) ? plainSingle(free, d) : QString()) +
                   QStringLiteral("&nbsp;(MB)</span></p></td><td width='136'><p align='center'><span style='font-size:10pt;'>");
        out << (hasValue(ratio) ? plainSingle(ratio, d) : QString()) + QStringLiteral(" %</span></p></td></tr>");
    }
    out << "</table><p><br></p><table border='1' width='633'><tr><td width='121' height='21'><p align='center'>";
    out << "<font color='black'><span style='font-size:10pt;'>Average</span></font></p></td>";
    out << "<td width='144' height='21'><p align='center'><font color='black'><span style='font-size:10pt;'>";
    out << sizeText + QStringLiteral(" (MB)</span></font></p></td><td width='99' height='21'><p align='center'><font color='black'>");
    out << "<span style='font-size:10pt;'>";
    out << usedMean.singleText(d) + QStringLiteral(" (MB)</span></font></p></td><td width='99' height='21'><p align='center'><font color='black'>");
    out << "<span style='font-size:10pt;'>";
    out << freeMean.singleText(d) + QStringLiteral(" (MB)</span></font></p></td><td width='136' height='21'><p align='center'><font color='black'>");
    out << "<span style='font-size:10pt;'>";
    out << ratioMean.singleText(d) + QStringLiteral(" %</span></font></p></td></tr></table></div>");
}

// Sections 1 to 5: the four ratios (percentages read back from the heights)
// and the active transactions (counts as stored).
void tableSection(Lines& out, const MonitorState& st, int graph, int first, int last, QChar d)
{
    const bool active = graph == 5;
    out << kRatioTitles[graph - 1];
    out << "<div align='left'><table border='1' width='633'><tr><td width='315' height='21'>";
    out << "<p align='center'><span style='font-size:10pt;'><font color='black'>Time</font></span></p>";
    out << "</td><td width='302' height='21'><p align='center'><font color='black' size='2'>";
    out << (active ? "Transactions</font></p></span></td></tr>" : "Hit Ratio</font></p></span></td></tr>");
    Mean<double> mean;
    for (int s = first; s <= last; ++s) {
        out << "<tr><td width='315'><p align='center'><span style='font-size:10pt;'>";
        out << htmlText(st.sample_times[static_cast<size_t>(s)]) + QStringLiteral("</span></p></td><td width='302'><p align='center'>");
        if (active) {
            const float count = st.active_count[static_cast<size_t>(s)];
            if (hasValue(count)) mean.add(count);
            out << kBlack + (hasValue(count) ? plainSingle(count, d) : QString()) + QStringLiteral("</span></font>");
        } else {
            const auto r = static_cast<Ratio>(graph - 1);
            const float h = st.y[static_cast<size_t>(graph)][static_cast<size_t>(s)];
            if (hasValue(h)) {
                const int p = shownRatio(r, h);
                mean.add(p);
                out << (red(r, p) ? kRed : kBlack) + QString::number(p) + QStringLiteral(" %</span></font>");
            } else {
                out << kBlack + QStringLiteral("</span></font>");  // no value: an empty cell
            }
        }
        out << "</p></td></tr>";
    }
    const QString average = mean.n > 0 ? plainDouble(roundHalfEven(mean.sum / mean.n, 2), d) : QString();
    out << "</table></div><p><br></p><div align='left'><table border='1' width='633'>";
    out << "<tr><td width='315' height='21'><p align='center'><font color='black'>";
    out << "<span style='font-size:10pt;'>Average</span></font></p></td><td width='302' height='21'>";
    out << "<p align='center'><font color='black'><span style='font-size:10pt;'>";
    out << average + (active ? QStringLiteral("</span></font></p></td></tr></table></div>")
                             : QStringLiteral(" %</span></font></p></td></tr></table></div>"));
}

}  // namespace

QString reportFileName(const QDateTime& now) { return now.toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".htm"); }

QString htmlText(const QString& s)
{
    QString out;
    const auto codes = s.toUcs4();
    for (char32_t c : codes) {
        switch (c) {
        case U'&': out += QStringLiteral("&amp;"); break;
        case U'<': out += QStringLiteral("&lt;"); break;
        case U'>': out += QStringLiteral("&gt;"); break;
        case U'"': out += QStringLiteral("&quot;"); break;
        case U'\'': out += QStringLiteral("&#39;"); break;
        default:
            if (c < 0x80) out += QChar(static_cast<char16_t>(c));
            else out += QStringLiteral("&#%1;").arg(static_cast<unsigned>(c));
        }
    }
    return out;
}

QString renderReport(const MonitorState& st, const QString& service, QChar decimal)
{
    const int first = st.ring.sample_slot == 49 ? 0 : 50;
    const int last = st.ring.sample_slot == 49 ? 49 : 100;
    Lines out;
    out << "<html><head><meta http-equiv='content-type' content='text/html; charset=euc-kr'>";
    out << "<title>Sirol - Oracle Tuning Tool [Instance Monitor]</title></head>";
    out << "<body bgcolor='white' text='black' link='blue' vlink='purple' alink='red'>";
    out << "<p align='Left'><div align='left'><table border='0' width='633'><tr><td width='623'>";
    out << "<p align='center'><b><font color='#0000CC'><span style='font-size:16pt;'><br>";
    out << "Instance Monitor Report</span></font></b></p></td></tr><tr>";
    out << "<td width='623'><P align=center><FONT color=#666666><B>Service Name</B> : ";
    out << htmlText(service) + QStringLiteral("&nbsp;");
    out << "&nbsp;<b>Time : </b><span style='font-size:9pt;'>";
    out << htmlText(st.sample_times[static_cast<size_t>(first)]) + QStringLiteral(" ~ ") +
               htmlText(st.sample_times[static_cast<size_t>(last)]) + QStringLiteral("</span></font></p></td></tr></table></div>");
    if (st.shown(0)) sharedPoolSection(out, st, first, last, decimal);
    for (int g = 1; g <= 5; ++g)
        if (st.shown(g)) tableSection(out, st, g, first, last, decimal);
    out << "</body></html>";
    return out.text();
}

void writeReport(const QString& folder, const QString& name, const QString& text)
{
    QSaveFile f(QDir(QDir::fromNativeSeparators(folder)).filePath(name));
    const QByteArray bytes = text.toLatin1();  // ASCII by construction
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("The report %1 cannot be written: %2").arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
}

}  // namespace sirol::monitor
