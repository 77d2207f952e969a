#include "common/services.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

#include "platform/service_slot.h"

namespace sirol {

namespace {

class BoxMessages final : public MessageService {
public:
    void show(QWidget* parent, const QString& text, const QString& title) override
    {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);  // server texts may hold "<"
        box.exec();
    }
    bool ask(QWidget* parent, const QString& text, const QString& title) override
    {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    }
};

class DialogFileChooser final : public FileChooser {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& filter, const QString& preset) override
    {
        return result(QFileDialog::getOpenFileName(parent, QString(), preset, toQtFilter(filter)));
    }
    std::optional<QString> saveFile(QWidget* parent, const QString& filter, const QString& preset) override
    {
        return result(QFileDialog::getSaveFileName(parent, QString(), preset, toQtFilter(filter)));
    }

private:
    static std::optional<QString> result(const QString& path)
    {
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }
};

constinit ServiceSlot<MessageService, BoxMessages> g_messages;
constinit ServiceSlot<FileChooser, DialogFileChooser> g_chooser;

QString allFiles(QString s) { return s.replace(QStringLiteral("*.*"), QStringLiteral("*")); }

// "*.sql; *.txt" or "*.sql *.txt" as a list of patterns, "*.*" read as "*".
QStringList patternList(const QString& text)
{
    static const QRegularExpression sep(QStringLiteral("[;,\\s]+"));
    return allFiles(text).split(sep, Qt::SkipEmptyParts);
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

}  // namespace

MessageService& messages() { return g_messages.get(); }
FileChooser& fileChooser() { return g_chooser.get(); }
void setMessageService(std::unique_ptr<MessageService> service) { g_messages.set(std::move(service)); }
void setFileChooser(std::unique_ptr<FileChooser> chooser) { g_chooser.set(std::move(chooser)); }

// Each description|pattern pair becomes one Qt filter. Qt filters by the
// patterns in the last bracket of the entry, so the description is used as it
// stands when it ends with a bracket naming exactly the pair's patterns, and
// otherwise gets " (patterns)" appended. "*.*" becomes "*" throughout.
QString toQtFilter(const QString& vbFilter)
{
    static const QRegularExpression tail(QStringLiteral("\\(([^()]*)\\)$"));
    const QStringList parts = vbFilter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString desc = allFiles(parts[i]).trimmed();
        const QStringList patterns = patternList(i + 1 < parts.size() ? parts[i + 1] : QString());
        if (patterns.isEmpty()) {
            if (!desc.isEmpty())
                out += desc;
        } else if (desc.isEmpty()) {
            out += patterns.join(u' ');
        } else {
            const auto m = tail.match(desc);
            // Qt splits the bracket at blanks only.
            const bool named = m.hasMatch() && sorted(m.captured(1).split(u' ', Qt::SkipEmptyParts)) == sorted(patterns);
            out += named ? desc : desc + QStringLiteral(" (") + patterns.join(u' ') + u')';
        }
    }
    return out.join(QStringLiteral(";;"));
}

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace sirol
