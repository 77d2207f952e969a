#include "support/doubles.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace sirol::test {

void ScriptedMessages::show(QWidget*, const QString& text, const QString& title)
{
    shown.push_back({text, title, false});
}

bool ScriptedMessages::ask(QWidget*, const QString& text, const QString& title)
{
    shown.push_back({text, title, true});
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const auto& s : shown)
        out << s.text;
    return out;
}

std::optional<QString> FakeFileChooser::openFile(QWidget*, const QString& filter, const QString& preset)
{
    return next(false, filter, preset);
}

std::optional<QString> FakeFileChooser::saveFile(QWidget*, const QString& filter, const QString& preset)
{
    return next(true, filter, preset);
}

std::optional<QString> FakeFileChooser::next(bool save, const QString& filter, const QString& preset)
{
    calls.push_back({save, filter, preset});
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected file dialog, filter " << filter.toStdString();
        return std::nullopt;
    }
    const bool cancelled = !answers.front().has_value();
    const QString path = answers.front().value_or(QString());
    answers.pop_front();
    if (cancelled)
        return std::nullopt;
    return path;
}

QString MemorySettings::read(const QString& section, const QString& key) const
{
    const auto it = values.find({section, key});
    return it == values.end() ? QString() : it->second;
}

void MemorySettings::save(const QString& section, const QString& key, const QString& value)
{
    values[{section, key}] = value;
}

}  // namespace sirol::test
