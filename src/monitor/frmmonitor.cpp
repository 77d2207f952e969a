#include "monitor/frmmonitor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

#include "common/db/session.h"
#include "common/numeric_filter.h"
#include "common/services.h"
#include "common/twips.h"
#include "monitor/frmmonitor_op.h"
#include "monitor/graph_layout.h"
#include "monitor/report_html.h"
#include "monitor/sample_cycle.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "shell/frmlogin.h"

namespace sirol::monitor {

namespace {

constexpr double kDesignStripHeight = 405;  // twips

// The monitor's session as the sample sees it: queries on its recordset,
// trace calls through a command made afresh on its connection.
class ToolSession final : public MonitorSession {
public:
    std::vector<std::vector<db::Value>> rows(const QString& sql) override
    {
        shell::Session& s = session();
        std::vector<std::vector<db::Value>> out;
        try {
            s.rs->open(sql, *s.conn);
            while (!s.rs->eof()) {
                std::vector<db::Value> row;
                for (int i = 0; i < s.rs->fieldCount(); ++i) row.push_back(s.rs->value(i));
                out.push_back(std::move(row));
                s.rs->moveNext();
            }
        } catch (...) {
            s.rs->close();
            throw;
        }
        s.rs->close();
        return out;
    }

    void traceCall(const QString& block, const QString& sid, const QString& serial) override
    {
        shell::Session& s = session();
        auto& cmd = shell::state().ado_cmd;
        cmd = std::make_unique<db::Command>();
        cmd->setActiveConnection(s.conn.get());
        cmd->setCommandText(block);
        cmd->setCommandType(db::CommandType::Text);
        cmd->setPrepared(true);
        cmd->append(db::Command::createParameter(QStringLiteral("first"), db::ParamType::String, db::ParamDirection::Input, 0,
                                                 db::Value::text(sid)));
        cmd->append(db::Command::createParameter(QStringLiteral("second"), db::ParamType::String, db::ParamDirection::Input, 0,
                                                 db::Value::text(serial)));
        cmd->execute(*s.rs);
    }

private:
    static shell::Session& session()
    {
        shell::Session& s = shell::state().session(shell::Tool::Monitor);
        if (!s.conn || !s.rs) throw db::DbError::ora(3114, QStringLiteral("not connected to ORACLE"));
        return s;
    }
};

// Colours through the palette: style sheets would cost every repaint of
// the sixty time labels dearly.
// Labels on the white panel leave its white as it is.
void colour(QWidget* w, const QColor& text, const QColor& back)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::Button, back);
    w->setPalette(p);
    w->setAutoFillBackground(back != QColor(Qt::white));
}

// A time label shows only while it carries a time.
void setTime(QLabel* l, const QString& text)
{
    l->setText(text);
    l->setVisible(!text.isEmpty());
    if (!text.isEmpty()) l->adjustSize();
}

QPushButton* pictureButton(QWidget* parent, const QString& name, const QString& accessible, QStyle::StandardPixmap icon)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    b->setIcon(parent->style()->standardIcon(icon));
    colour(b, Qt::black, Qt::white);
    return b;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAccessibleName(text.isEmpty() ? name : text);
    return l;
}

}  // namespace

frmmonitor::frmmonitor() : ToolWindow(shell::Tool::Monitor, QStringLiteral("Instance Monitor"))
{
    setObjectName(QStringLiteral("frmmonitor"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    resize(twipsToPixels(11445), twipsToPixels(9600));

    auto place = [](QWidget* w, double left, double top, double width = 0, double height = 0) {
        w->move(twipsToPixels(left), twipsToPixels(top));
        if (width > 0) w->resize(twipsToPixels(width), twipsToPixels(height));
        else w->adjustSize();
    };
    const QColor grey(224, 224, 224);
    Label1 = label(this, QStringLiteral("Label1"), QString());
    colour(Label1, Qt::black, grey);
    Label1->setAccessibleName(QStringLiteral("Instance Monitor tools"));
    place(Label1, 0, 0, 100005, kDesignStripHeight);
    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("Refresh Interval :"));
    Label2->setFont(QFont(QStringLiteral("NanumGothic"), 10));
    colour(Label2, Qt::black, grey);
    place(Label2, 120, 120);
    txtinterval = new QLineEdit(QStringLiteral("1"), this);
    txtinterval->setObjectName(QStringLiteral("txtinterval"));
    txtinterval->setAccessibleName(QStringLiteral("Refresh Interval"));
    txtinterval->setMaxLength(2);
    txtinterval->setAlignment(Qt::AlignRight);
    Label2->setBuddy(txtinterval);
    installNumericFilter(txtinterval);
    place(txtinterval, 1800, 90, 300, 300);
    op_sec = new QRadioButton(QStringLiteral("second"), this);
    op_sec->setObjectName(QStringLiteral("op_sec"));
    op_sec->setAccessibleName(QStringLiteral("second"));
    colour(op_sec, Qt::black, grey);
    place(op_sec, 2280, 120, 975, 255);
    op_min = new QRadioButton(QStringLiteral("minute"), this);
    op_min->setObjectName(QStringLiteral("op_min"));
    op_min->setAccessibleName(QStringLiteral("minute"));
    colour(op_min, Qt::black, grey);
    place(op_min, 3360, 120, 975, 255);
    cmdplay = pictureButton(this, QStringLiteral("cmdplay"), QStringLiteral("Play"), QStyle::SP_MediaPlay);
    place(cmdplay, 4365, 90, 300, 300);
    cmdpush = pictureButton(this, QStringLiteral("cmdpush"), QStringLiteral("Pause"), QStyle::SP_MediaPause);
    place(cmdpush, 4710, 90, 300, 300);
    cmdstop = pictureButton(this, QStringLiteral("cmdstop"), QStringLiteral("Stop"), QStyle::SP_MediaStop);
    place(cmdstop, 5055, 90, 300, 300);
    const QFont courier(QStringLiteral("Courier"), 10);
    Label3 = label(this, QStringLiteral("Label3"), QStringLiteral("Time"));
    Label3->setFont(courier);
    colour(Label3, Qt::black, grey);
    place(Label3, 5520, 120);
    time_current = label(this, QStringLiteral("time_current"), QString());
    time_current->setAccessibleName(QStringLiteral("Time of the last sample"));
    time_current->setFont(courier);
    colour(time_current, Qt::black, grey);
    place(time_current, 6120, 120, 1100, 255);
    cmdoption = pictureButton(this, QStringLiteral("cmdoption"), QStringLiteral("Options"), QStyle::SP_FileDialogDetailedView);
    place(cmdoption, 7320, 90, 300, 300);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    timer_stop = new QTimer(this);
    timer_stop->setObjectName(QStringLiteral("timer_stop"));

    const QColor axisGrey(128, 128, 128);
    for (int g = 0; g < 6; ++g) {
        const QString prefix = g < 3 ? QStringLiteral("lbls") : QStringLiteral("lbl");
        for (int level = 0; level < 5; ++level) {
            const QString caption = g == 0 ? (level == 4 ? QStringLiteral("0.0") : QString())
                                  : g == 5 ? QString()
                                           : percentCaptions()[static_cast<size_t>(level)];
            QLabel* l = label(this, QStringLiteral("%1%2_%3").arg(prefix, percentCaptions()[static_cast<size_t>(level)]).arg(g % 3), caption);
            colour(l, axisGrey, Qt::white);
            l->setAccessibleName(QStringLiteral("Graph %1 axis %2").arg(g).arg(percentCaptions()[static_cast<size_t>(level)]));
            axisLabels[static_cast<size_t>(g)][static_cast<size_t>(level)] = l;
        }
        const LayoutTitle t = layoutTitles()[static_cast<size_t>(g)];
        QLabel* title = label(this, QStringLiteral("lbls_p_s_%1").arg(g), t.text);
        title->setFont(QFont(QStringLiteral("serif"), 10));
        colour(title, QColor(64, 64, 64), Qt::white);
        titles[static_cast<size_t>(g)] = title;
        for (int k = 1; k <= 10; ++k) {
            QLabel* l = label(this, QStringLiteral("lbltime%1_%2").arg(k).arg(g), QString());
            l->setAccessibleName(QStringLiteral("Time %1 of graph %2").arg(k).arg(g));
            QFont small = font();
            small.setPointSize(8);
            l->setFont(small);
            colour(l, axisGrey, Qt::white);
            l->hide();
            lbltime[static_cast<size_t>(k - 1)][static_cast<size_t>(g)] = l;
        }
    }

    connect(cmdplay, &QPushButton::clicked, this, &frmmonitor::cmdplay_Click);
    connect(cmdpush, &QPushButton::clicked, this, &frmmonitor::cmdpush_Click);
    connect(cmdstop, &QPushButton::clicked, this, &frmmonitor::cmdstop_Click);
    connect(cmdoption, &QPushButton::clicked, this, &frmmonitor::cmdoption_Click);
    connect(Timer1, &QTimer::timeout, this, &frmmonitor::Timer1_Timer);
    connect(timer_stop, &QTimer::timeout, this, &frmmonitor::timer_stop_Timer);
}

frmmonitor::~frmmonitor() = default;

void frmmonitor::Form_Load()
{
    MonitorState& st = monitorState();
    setRunState(RunState::Opened);
    auto& store = settings();
    const QString folder = defaultReportFolder();
    if (applyMonitorDefaults(store, folder)) makeReportFolder(folder);
    txtinterval->setText(store.read(kMonitorSection, QStringLiteral("interval")));
    const QString label = shell::state().conn_label;
    st.service = label.mid(label.indexOf(u'@') + 1);
    const bool first = frmmonitor_op::instance() == nullptr;
    options();
    if (!first) frmmonitor_op::instance()->refreshSessions();
    if (frmmonitor_op* d = frmmonitor_op::instance()) {
        d->viewCheck = [this] { return view_check(); };
        d->onOk = [this] { options(); };
    }
    st.active_max = 1;
    // Counters of an earlier opening may be another instance's.
    for (CounterStores& s : st.stores) s.reset();
    st.ring.reset();
    drawn_.reset();
    location();
    Timer1->stop();
}

void frmmonitor::options()
{
    MonitorState& st = monitorState();
    for (size_t g = 0; g < 6; ++g) st.view_flags[g] = settings().read(kOptionsSection, viewKeys()[g]);
    frmmonitor_op* d = frmmonitor_op::load(window());
    list_count_ = d ? d->traceCount() - 1 : -1;
}

void frmmonitor::Form_Activate()
{
    MonitorState& st = monitorState();
    try {
        ToolSession session;
        st.shared_pool_mb = readPoolSize(session);
        const QStringList labels = hasValue(st.shared_pool_mb) ? sharedPoolAxisLabels(st.shared_pool_mb, localeDecimal())
                                                               : QStringList{QString(), QString(), QString(), QString()};
        for (size_t i = 0; i < 4; ++i) {
            axisLabels[0][i]->setText(labels[static_cast<int>(i)]);
            axisLabels[0][i]->adjustSize();
        }
        (settings().read(kMonitorSection, QStringLiteral("time")) == QStringLiteral("False") ? op_sec : op_min)->setChecked(true);
    } catch (const std::exception&) {
        rightsFailure();
    }
}

void frmmonitor::rightsFailure()
{
    // Found while running or paused too: the cycle stops and no question is asked.
    Timer1->stop();
    timer_stop->stop();
    messages().show(this, QStringLiteral("접속 권한이 없습니다."));
    QWidget* parent = window() != this ? window() : nullptr;
    closeAnswered();
    shell::state().login_target = shell::login_tool_code(shell::Tool::Monitor);
    shell::show_login(parent);
}

void frmmonitor::Form_Unload()
{
    Timer1->stop();
    timer_stop->stop();
    if (frmmonitor_op* d = frmmonitor_op::instance()) {
        d->viewCheck = nullptr;
        d->onOk = nullptr;
    }
}

bool frmmonitor::queryClose()
{
    if (state_ != RunState::Running && state_ != RunState::Paused) return true;
    return messages().ask(this, QStringLiteral("인스턴스 모니터링을 종료하시겠습니까?"));
}

void frmmonitor::setRunState(RunState s)
{
    state_ = s;
    const bool running = s == RunState::Running, paused = s == RunState::Paused, stopped = s == RunState::Stopped;
    cmdplay->setEnabled(!running);
    cmdpush->setEnabled(!paused && !stopped);
    cmdstop->setEnabled(!stopped);
    op_sec->setEnabled(!running);
    op_min->setEnabled(!running);
}

void frmmonitor::cmdplay_Click()
{
    const auto seconds = parseInterval(txtinterval->text(), op_min->isChecked());
    if (!seconds) {
        messages().show(this, QStringLiteral("Interval값은 1부터 60 사이의 값입니다. 다시 입력해주세요!"));
        txtinterval->setFocus();
        return;
    }
    scheduler_.start();
    interval_ = *seconds;
    settings().save(kMonitorSection, QStringLiteral("interval"), txtinterval->text());
    settings().save(kMonitorSection, QStringLiteral("time"), op_min->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    Timer1->start(1000);
    timer_stop->stop();
    setRunState(RunState::Running);
}

void frmmonitor::cmdpush_Click()
{
    timer_stop->start(1000);
    Timer1->stop();
    setRunState(RunState::Paused);
}

void frmmonitor::cmdstop_Click()
{
    timer_stop->stop();
    Timer1->stop();
    setRunState(RunState::Stopped);
    time_current->clear();
    monitorState().ring.reset();
    for (auto& tick : lbltime)
        for (QLabel* l : tick) setTime(l, QString());
    drawn_.reset();
    update();
}

void frmmonitor::cmdoption_Click()
{
    frmmonitor_op* d = frmmonitor_op::load(window());
    if (!d) return;
    d->exec();
}

void frmmonitor::Timer1_Timer()
{
    if (inTick_) return;  // a message of the last tick is still up
    inTick_ = true;
    struct Done {
        bool& b;
        ~Done() { b = false; }
    } done{inTick_};
    try {
        frmmonitor_op* d = frmmonitor_op::load(window());
        list_count_ = d ? d->traceCount() - 1 : -1;
        const bool beepOff = isTrue(settings().read(kOptionsSection, QStringLiteral("beep")));
        if (!scheduler_.tick(interval_)) {
            redraw();
            return;
        }
        takeSample(beepOff);
    } catch (const std::exception& e) {
        Timer1->stop();
        cmdpush_Click();
        messages().show(this, QString::fromLocal8Bit(e.what()));
    }
}

void frmmonitor::timer_stop_Timer()
{
    if (inTick_) return;
    redraw();
}

void frmmonitor::redraw()
{
    drawn_ = Drawing{Moment::BetweenSamples, monitorState().ring};
    update();
}

void frmmonitor::takeSample(bool beepOff)
{
    MonitorState& st = monitorState();
    ToolSession session;
    frmmonitor_op* dialog = frmmonitor_op::load(window());
    if (!dialog) return;
    SampleCycle cycle(st, session, *dialog, settings());
    cycle.report = [&st](const QDateTime& now) {
        // The folder is read at every report; the name from this one clock reading.
        const QString text = renderReport(st, st.service, localeDecimal());
        writeReport(settings().read(kOptionsSection, QStringLiteral("directory")), reportFileName(now), text);
    };
    const SampleResult r = cycle.sample(clock().now(), beepOff);
    time_current->setText(r.clock);
    drawn_ = Drawing{Moment::AtSample, r.counters};
    placeTimeLabels(r.counters, Moment::AtSample);
    if (r.caption) {
        for (QLabel* l : lbltime[static_cast<size_t>(r.caption->caption - 1)]) setTime(l, r.clock);
        for (QLabel* l : lbltime[static_cast<size_t>(r.caption->clear - 1)]) setTime(l, QString());
    }
    if (r.activeLabels)
        for (size_t i = 0; i < 5; ++i) {
            axisLabels[5][i]->setText((*r.activeLabels)[static_cast<int>(i)]);
            axisLabels[5][i]->adjustSize();
        }
    update();
    if (!r.errors.isEmpty()) {
        // The sample is complete; the cycle waits, paused, for the user.
        cmdpush_Click();
        messages().show(this, r.errors.front());
    }
}

void frmmonitor::placeTimeLabels(const RingCounters& c, Moment m)
{
    const double W = width(), H = height();
    for (const TickPlace& t : visibleTicks(c, m))
        for (int g = 0; g < 6; ++g)
            lbltime[static_cast<size_t>(t.k - 1)][static_cast<size_t>(g)]->move(qRound(labelLeft(t, g) * W), qRound(labelTop(g) * H));
}

void frmmonitor::location()
{
    const double W = width(), H = height();
    Label1->resize(std::max(width(), twipsToPixels(100005)), twipsToPixels(kDesignStripHeight));
    for (const LayoutLabel& l : layoutLabels()) {
        QLabel* w = axisLabels[static_cast<size_t>(l.graph)][static_cast<size_t>(l.level)];
        w->adjustSize();
        w->move(qRound(l.left * W), qRound(l.top * H));
    }
    for (const LayoutTitle& t : layoutTitles()) {
        QLabel* w = titles[static_cast<size_t>(t.graph)];
        w->adjustSize();
        w->move(qRound(t.left * W), qRound(t.top * H));
    }
    placeTimeLabels(monitorState().ring, Moment::BetweenSamples);
}

void frmmonitor::resizeEvent(QResizeEvent* event)
{
    ToolWindow::resizeEvent(event);
    location();
}

void frmmonitor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double W = width(), H = height();
    auto px = [&](double x, double y) { return QPointF(x * W, y * H); };
    for (const LayoutLine& l : layoutLines()) {
        QPen pen(Qt::black);
        switch (l.style) {
        case LineStyle::AxisY: pen.setWidth(8); pen.setCapStyle(Qt::FlatCap); break;
        case LineStyle::AxisSolid: break;
        case LineStyle::AxisDotted: pen.setStyle(Qt::DotLine); break;
        case LineStyle::Grid: pen = QPen(QColor(128, 128, 128), 1, Qt::DotLine); break;
        case LineStyle::Red: pen = QPen(QColor(255, 0, 0), 1, Qt::DotLine); break;
        }
        p.setPen(pen);
        p.drawLine(px(l.x1, l.y1), px(l.x2, l.y2));
    }
    if (!drawn_) return;
    const MonitorState& st = monitorState();
    p.setPen(QPen(QColor(0, 128, 0), 1));
    for (int g = 0; g < 6; ++g) {
        if (!st.shown(g)) continue;
        for (const Segment& s : segments(st.y[static_cast<size_t>(g)], drawn_->counters, drawn_->moment, g))
            p.drawLine(px(s.x1, s.y1), px(s.x2, s.y2));
    }
    p.setPen(QPen(Qt::black, 1));
    for (const TickPlace& t : visibleTicks(drawn_->counters, drawn_->moment))
        for (int g = 0; g < 6; ++g) p.drawLine(px(tickX(t, g), tickTop(g)), px(tickX(t, g), tickBottom(g)));
}

}  // namespace sirol::monitor
