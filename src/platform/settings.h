#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QString>

namespace sirol {

// Per-user text settings by application title, section and key. An absent
// key reads as "". Values are always text ("True"/"False", "1"/"0", digits).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString read(const QString& section, const QString& key) const = 0;
    virtual void save(const QString& section, const QString& key, const QString& value) = 0;
    // Several keys of one section at once; a file store writes itself once for all.
    virtual void saveAll(const QString& section, const std::vector<std::pair<QString, QString>>& values)
    {
        for (const auto& [key, value] : values) save(section, key, value);
    }
};

// The store in use: an INI file under organisation and application "Sirol".
SettingsStore& settings();
// Tests may point the store at a file of their own, or put in a double.
void setSettingsStore(std::unique_ptr<SettingsStore> store);
std::unique_ptr<SettingsStore> makeIniSettings(const QString& filePath);

}  // namespace sirol
