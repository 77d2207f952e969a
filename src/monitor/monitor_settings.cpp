#include "monitor/monitor_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/error.h"
#include "common/formats.h"
#include "platform/settings.h"

namespace sirol::monitor {

const std::array<QString, 6>& viewKeys()
{
    static const std::array<QString, 6> k{QStringLiteral("view_shared"), QStringLiteral("view_lib"),   QStringLiteral("view_dic"),
                                          QStringLiteral("view_buffer"), QStringLiteral("view_redo"), QStringLiteral("view_active")};
    return k;
}

const std::array<QString, 4>& thresholdKeys()
{
    static const std::array<QString, 4> k{QStringLiteral("txt_trace_lib"), QStringLiteral("txt_trace_dic"),
                                          QStringLiteral("txt_trace_buffer"), QStringLiteral("txt_trace_redo")};
    return k;
}

const std::array<QString, 4>& thresholdDefaults()
{
    static const std::array<QString, 4> d{QStringLiteral("99"), QStringLiteral("90"), QStringLiteral("90"), QStringLiteral("1")};
    return d;
}

const std::array<QString, 4>& levelKeys()
{
    static const std::array<QString, 4> k{QStringLiteral("ts_l_lib"), QStringLiteral("ts_l_dic"), QStringLiteral("ts_l_buffer"),
                                          QStringLiteral("ts_l_redo")};
    return k;
}

namespace {
const std::array<QString, 4>& thresholdNames()
{
    static const std::array<QString, 4> n{QStringLiteral("Library Cache Hit Ratio"), QStringLiteral("Dictionary Cache Hit Ratio"),
                                          QStringLiteral("Buffer Cache Hit Ratio"),
                                          QStringLiteral("Redo Buffer Allocation Retries Hit Ratio")};
    return n;
}
}  // namespace

QString defaultReportFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                           QStringLiteral("/Sirol/Instance_Monitor"));
}

bool applyMonitorDefaults(SettingsStore& store, const QString& defaultFolder)
{
    auto group = [&](const QString& section, const QString& first, const std::vector<std::pair<QString, QString>>& values) {
        if (!store.read(section, first).isEmpty()) return false;
        for (const auto& [key, value] : values) store.save(section, key, value);
        return true;
    };
    const QString one = QStringLiteral("1"), t = QStringLiteral("True"), f = QStringLiteral("False");
    std::vector<std::pair<QString, QString>> views;
    for (const QString& k : viewKeys()) views.push_back({k, one});
    group(kOptionsSection, QStringLiteral("view_shared"), views);
    group(kOptionsSection, QStringLiteral("beep"), {{QStringLiteral("beep"), t}});
    group(kOptionsSection, QStringLiteral("ts_trace"), {{QStringLiteral("ts_trace"), t}});
    group(kOptionsSection, QStringLiteral("ts_l_lib"),
          {{levelKeys()[0], t}, {levelKeys()[1], f}, {levelKeys()[2], f}, {levelKeys()[3], f}});
    std::vector<std::pair<QString, QString>> thresholds;
    for (size_t i = 0; i < 4; ++i) thresholds.push_back({thresholdKeys()[i], thresholdDefaults()[i]});
    group(kOptionsSection, QStringLiteral("txt_trace_lib"), thresholds);
    const bool folder = group(kOptionsSection, QStringLiteral("directory"), {{QStringLiteral("directory"), defaultFolder}});
    group(kOptionsSection, QStringLiteral("hr_trace"), {{QStringLiteral("hr_trace"), t}});
    group(kMonitorSection, QStringLiteral("interval"), {{QStringLiteral("interval"), one}});
    group(kMonitorSection, QStringLiteral("time"), {{QStringLiteral("time"), f}});
    return folder;
}

void makeReportFolder(const QString& folder)
{
    // The parent first, then the folder, each only where it is missing; the
    // documents folder they stand in is made too when a system has none.
    const QString parent = QFileInfo(folder).absolutePath();
    QDir().mkpath(QFileInfo(parent).absolutePath());
    for (const QString& dir : {parent, folder})
        if (!QDir(dir).exists() && !QDir().mkdir(dir))
            throw Error(QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(dir)));
}

std::optional<int> parseInterval(const QString& text, bool minutes)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < 1 || v > 60) return std::nullopt;
    const int seconds = static_cast<int>(roundHalfEven(v, 0));
    return minutes ? seconds * 60 : seconds;
}

std::optional<int> parseThreshold(const QString& text)
{
    if (text.isEmpty() || text.size() > 2) return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    return text.toInt();
}

MonitorOptions loadOptions(const SettingsStore& store)
{
    MonitorOptions o;
    for (size_t i = 0; i < 6; ++i) o.view[i] = store.read(kOptionsSection, viewKeys()[i]) == QStringLiteral("1");
    o.beepOff = isTrue(store.read(kOptionsSection, QStringLiteral("beep")));
    o.traceOff = isTrue(store.read(kOptionsSection, QStringLiteral("ts_trace")));
    o.level = TraceLevel::Redo;
    for (int i = 0; i < 3; ++i)
        if (isTrue(store.read(kOptionsSection, levelKeys()[static_cast<size_t>(i)]))) {
            o.level = static_cast<TraceLevel>(i);
            break;
        }
    for (size_t i = 0; i < 4; ++i) o.thresholds[i] = store.read(kOptionsSection, thresholdKeys()[i]);
    o.reportOff = isTrue(store.read(kOptionsSection, QStringLiteral("hr_trace")));
    return o;
}

void saveOptions(SettingsStore& store, const MonitorOptions& o)
{
    auto truth = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    for (size_t i = 0; i < 6; ++i) store.save(kOptionsSection, viewKeys()[i], o.view[i] ? QStringLiteral("1") : QStringLiteral("0"));
    store.save(kOptionsSection, QStringLiteral("beep"), truth(o.beepOff));
    store.save(kOptionsSection, QStringLiteral("ts_trace"), truth(o.traceOff));
    for (size_t i = 0; i < 4; ++i) store.save(kOptionsSection, levelKeys()[i], truth(static_cast<size_t>(o.level) == i));
    for (size_t i = 0; i < 4; ++i) store.save(kOptionsSection, thresholdKeys()[i], o.thresholds[i]);
    store.save(kOptionsSection, QStringLiteral("hr_trace"), truth(o.reportOff));
}

QStringList fillThresholdDefaults(std::array<QString, 4>& boxes)
{
    QStringList messages;
    for (size_t i = 0; i < 4; ++i) {
        if (!boxes[i].isEmpty()) continue;
        boxes[i] = thresholdDefaults()[i];
        messages << QStringLiteral("Trace & Session - %1값은 없기 때문에 디폴트값으로 저장됩니다. ").arg(thresholdNames()[i]);
    }
    return messages;
}

QString thresholdProblem(const std::array<QString, 4>& boxes)
{
    for (size_t i = 0; i < 4; ++i)
        if (!boxes[i].isEmpty() && !parseThreshold(boxes[i]))
            return QStringLiteral("Trace & Session - %1값은 0부터 99 사이의 값입니다. 다시 입력해주세요!").arg(thresholdNames()[i]);
    return {};
}

QString sessionItem(const QString& sid, const QString& serial, const QString& user)
{
    return sid + QStringLiteral("  ") + serial + QStringLiteral("   ") + user;
}

std::optional<TraceTarget> parseSessionItem(const QString& item)
{
    const QStringList pieces = item.split(QStringLiteral("  "));
    if (pieces.size() < 2) return std::nullopt;
    auto whole = [](const QString& s) {
        if (s.isEmpty() || s.size() > 18) return false;
        for (QChar c : s)
            if (c < u'0' || c > u'9') return false;
        return true;
    };
    if (!whole(pieces[0]) || !whole(pieces[1])) return std::nullopt;
    return TraceTarget{pieces[0], pieces[1]};
}

}  // namespace sirol::monitor
