#pragma once

#include <memory>
#include <optional>

#include <QString>

class QWidget;

namespace sirol {

// Message boxes: every message has an OK button and the title "Sirol" unless
// another title is given; questions are OK/Cancel with the information icon,
// and only OK answers yes.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual void show(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Sirol")) = 0;
    virtual bool ask(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Sirol")) = 0;
};

// File dialogs. Filters come in the "Text (*.txt)|*.txt|All (*.*)|*.*" form;
// an empty optional means the user cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<QString> openFile(QWidget* parent, const QString& filter, const QString& preset) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& filter, const QString& preset) = 0;
};

MessageService& messages();
FileChooser& fileChooser();
// Tests put their doubles in; passing null restores the real dialog-based one.
void setMessageService(std::unique_ptr<MessageService> service);
void setFileChooser(std::unique_ptr<FileChooser> chooser);

// "Text (*.txt)|*.txt|All (*.*)|*.*" as a Qt filter: "Text (*.txt);;All (*)".
QString toQtFilter(const QString& vbFilter);

// Shows the hourglass for its lifetime.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace sirol
