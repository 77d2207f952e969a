#include "platform/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace sirol {

namespace {

// QSettings reads "/" and "\" in a name as group separators; section and key
// names are arbitrary text, so those two (and the escape itself) are encoded.
QString plainName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

// The file holds sealed secrets: it is created owner-only before QSettings
// first writes it (QSettings keeps the mode of a file that exists).
void createPrivately(const QString& filePath)
{
    if (filePath.isEmpty() || QFileInfo::exists(filePath))
        return;
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QFileInfo(folder).isDir() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

class IniSettings final : public SettingsStore {
public:
    explicit IniSettings(std::unique_ptr<QSettings> s) : s_(std::move(s)) { createPrivately(s_->fileName()); }

    QString read(const QString& section, const QString& key) const override
    {
        const QVariant v = s_->value(path(section, key));
        // A hand-edited value with bare commas comes back as a list.
        if (v.typeId() == QMetaType::QStringList)
            return v.toStringList().join(QStringLiteral(", "));
        return v.isValid() ? v.toString() : QString();
    }

    void save(const QString& section, const QString& key, const QString& value) override
    {
        // A value already in the file as it is needs no write of it (sync
        // first reads what another program may have written meanwhile).
        const QString name = path(section, key);
        s_->sync();
        if (const QVariant had = s_->value(name); had.typeId() == QMetaType::QString && had.toString() == value) return;
        s_->setValue(name, value);
        s_->sync();
    }

    void saveAll(const QString& section, const std::vector<std::pair<QString, QString>>& values) override
    {
        s_->sync();
        bool changed = false;
        for (const auto& [key, value] : values) {
            const QString name = path(section, key);
            if (const QVariant had = s_->value(name); had.typeId() == QMetaType::QString && had.toString() == value) continue;
            s_->setValue(name, value);
            changed = true;
        }
        if (changed) s_->sync();
    }

private:
    // An empty section would land in QSettings' top-level "General" group,
    // which it also uses for keys without a group; keep the two apart.
    static QString path(const QString& section, const QString& key)
    {
        const QString group = section.isEmpty() ? QStringLiteral("%") : plainName(section);
        return group + u'/' + plainName(key);
    }

    std::unique_ptr<QSettings> s_;
};

std::unique_ptr<SettingsStore>& slot()
{
    static std::unique_ptr<SettingsStore> store;
    return store;
}

}  // namespace

std::unique_ptr<SettingsStore> makeIniSettings(const QString& filePath)
{
    return std::make_unique<IniSettings>(std::make_unique<QSettings>(filePath, QSettings::IniFormat));
}

SettingsStore& settings()
{
    auto& s = slot();
    if (!s)
        s = std::make_unique<IniSettings>(std::make_unique<QSettings>(
            QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sirol"), QStringLiteral("Sirol")));
    return *s;
}

void setSettingsStore(std::unique_ptr<SettingsStore> store) { slot() = std::move(store); }

}  // namespace sirol
