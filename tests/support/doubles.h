#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>

#include "common/services.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/web.h"

namespace sirol::test {

// Puts a fresh double in place for its lifetime, then restores the real one.
template <class Fake, class Base, void (*Set)(std::unique_ptr<Base>)>
class Installed {
public:
    template <class... Args>
    explicit Installed(Args&&... args)
    {
        auto fake = std::make_unique<Fake>(std::forward<Args>(args)...);
        fake_ = fake.get();
        Set(std::move(fake));
    }
    ~Installed() { Set(nullptr); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    Fake& operator*() const { return *fake_; }
    Fake* operator->() const { return fake_; }

private:
    Fake* fake_ = nullptr;
};

// Records every message and question; questions take their answers from
// the queue (an empty queue fails the test and answers Cancel).
class ScriptedMessages : public MessageService {
public:
    struct Shown {
        QString text;
        QString title;
        bool question = false;
    };
    std::vector<Shown> shown;
    std::deque<bool> answers;

    void show(QWidget* parent, const QString& text, const QString& title) override;
    bool ask(QWidget* parent, const QString& text, const QString& title) override;
    QStringList texts() const;
};

// Answers each dialog from the queue (nullopt = cancelled; an empty queue
// fails the test and cancels) and records what it was asked.
class FakeFileChooser : public FileChooser {
public:
    struct Call {
        bool save = false;
        QString filter;
        QString preset;
    };
    std::vector<Call> calls;
    std::deque<std::optional<QString>> answers;

    std::optional<QString> openFile(QWidget* parent, const QString& filter, const QString& preset) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& filter, const QString& preset) override;

private:
    std::optional<QString> next(bool save, const QString& filter, const QString& preset);
};

class FakeClock : public Clock {
public:
    QDateTime time = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    std::int64_t ms = 0;

    QDateTime now() const override { return time; }
    std::int64_t millis() const override { return ms; }
    // Moves both readings on.
    void advance(std::int64_t milliseconds)
    {
        ms += milliseconds;
        time = time.addMSecs(milliseconds);
    }
};

class FakeWebOpener : public WebOpener {
public:
    QStringList opened;
    bool result = true;
    bool open(const QString& address) override
    {
        opened << address;
        return result;
    }
};

class MemorySettings : public SettingsStore {
public:
    std::map<std::pair<QString, QString>, QString> values;  // (section, key)

    QString read(const QString& section, const QString& key) const override;
    void save(const QString& section, const QString& key, const QString& value) override;
};

using ScopedMessages = Installed<ScriptedMessages, MessageService, &setMessageService>;
using ScopedFileChooser = Installed<FakeFileChooser, FileChooser, &setFileChooser>;
using ScopedClock = Installed<FakeClock, Clock, &setClock>;
using ScopedWebOpener = Installed<FakeWebOpener, WebOpener, &setWebOpener>;
using ScopedSettings = Installed<MemorySettings, SettingsStore, &setSettingsStore>;

}  // namespace sirol::test
