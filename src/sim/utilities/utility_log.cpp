#include "sim/utilities/utility_log.h"

#include <QDateTime>
#include <QLocale>

namespace sirol::sim::utilities {

bool UtilityLog::open(const QString& path)
{
    if (path.isEmpty()) return true;
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file_ = std::move(f);
    return true;
}

void UtilityLog::line(const QString& text)
{
    const QByteArray b = text.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fflush(stdout);
    if (file_) {
        file_->write(b);
        file_->flush();
    }
}

void UtilityLog::warn(const QString& text)
{
    warned_ = true;
    line(text);
}

void UtilityLog::banner(const QString& what)
{
    const QString when = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    line();
    line(QStringLiteral("%1: Release 1.6.0 - Production on %2").arg(what, when));
    line();
}

int UtilityLog::finish(const QString& what)
{
    line(QStringLiteral("%1 terminated successfully %2 warnings.").arg(what, warned_ ? QStringLiteral("with") : QStringLiteral("without")));
    return 0;
}

int UtilityLog::fail(const QString& prefix)
{
    line(QStringLiteral("%1-00000: %2 terminated unsuccessfully")
             .arg(prefix, prefix == u"EXP" ? QStringLiteral("Export") : QStringLiteral("Import")));
    return 1;
}

QString tableLine(const QString& verb, const QString& name, long long rows)
{
    const bool exporting = verb == u"exporting";
    return QStringLiteral(". . %1 table%2%3 rows %4")
        .arg(verb)
        .arg(exporting ? name : u'"' + name + u'"', 30)
        .arg(rows, 11)
        .arg(exporting ? QStringLiteral("exported") : QStringLiteral("imported"));
}

}  // namespace sirol::sim::utilities
