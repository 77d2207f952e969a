#pragma once

// The monitor's saved settings (sections "frmmonitor_op", "frmmonitor" and
// "frmmonitor_op_help"): their defaults, written group by group where the
// group's first key is missing, the options dialog's model of them, and the
// parsing of the texts typed into the monitor's boxes.

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

namespace sirol {
class SettingsStore;
}

namespace sirol::monitor {

inline const QString kOptionsSection = QStringLiteral("frmmonitor_op");
inline const QString kMonitorSection = QStringLiteral("frmmonitor");
inline const QString kHelpSection = QStringLiteral("frmmonitor_op_help");

// The view keys in graph order.
const std::array<QString, 6>& viewKeys();
// The threshold keys and defaults in the order library, dictionary, buffer, redo.
const std::array<QString, 4>& thresholdKeys();
const std::array<QString, 4>& thresholdDefaults();
const std::array<QString, 4>& levelKeys();

// The default report folder: Sirol/Instance_Monitor under the documents folder.
QString defaultReportFolder();

// Writes the missing defaults; true when the report folder's default was
// written (its folders are then to be made).
bool applyMonitorDefaults(SettingsStore& store, const QString& defaultFolder);
// Makes the default folder and its parent where they are missing; throws
// Error naming the folder that could not be made.
void makeReportFolder(const QString& folder);

// The interval box at Play: a number 1 to 60, in seconds or minutes.
std::optional<int> parseInterval(const QString& text, bool minutes);

// A saved threshold read as a number: digits only, 0 to 99.
std::optional<int> parseThreshold(const QString& text);

// "True" reads as true; any other text as false.
inline bool isTrue(const QString& s) { return s == QStringLiteral("True"); }

// The options dialog's controls as values.
enum class TraceLevel { Library = 0, Dictionary = 1, Buffer = 2, Redo = 3 };
struct MonitorOptions {
    std::array<bool, 6> view{};
    bool beepOff = true, traceOff = true, reportOff = true;
    TraceLevel level = TraceLevel::Library;
    std::array<QString, 4> thresholds;
};
MonitorOptions loadOptions(const SettingsStore& store);
// Every key on every save, also those of locked controls.
void saveOptions(SettingsStore& store, const MonitorOptions& o);
// Empty threshold boxes get their defaults; the messages to show, in order.
QStringList fillThresholdDefaults(std::array<QString, 4>& boxes);
// The message for a threshold outside 0 to 99, or empty when all are fine.
QString thresholdProblem(const std::array<QString, 4>& boxes);

// Session list items: sid, two blanks, serial#, three blanks, user name.
QString sessionItem(const QString& sid, const QString& serial, const QString& user);
struct TraceTarget {
    QString sid, serial;
};
// The sid and serial# of an item, or nothing when the first two pieces are
// not whole numbers.
std::optional<TraceTarget> parseSessionItem(const QString& item);

}  // namespace sirol::monitor
