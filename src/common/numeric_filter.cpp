#include "common/numeric_filter.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpressionValidator>

namespace sirol {

bool isDigitKey(const QString& text) { return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9'; }

bool isDigitText(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

KeyAction numericKeyAction(int key, const QString& text)
{
    if (key == Qt::Key_Backspace)
        return KeyAction::Discard;
    if (isDigitKey(text))
        return KeyAction::Accept;
    for (QChar c : text)
        if (c.isPrint())
            return KeyAction::Discard;
    return KeyAction::Pass;
}

bool NumericFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            if (isDigitText(QGuiApplication::clipboard()->text()))
                break;
            QApplication::beep();
            return true;
        }
        if (numericKeyAction(key->key(), key->text()) == KeyAction::Discard) {
            QApplication::beep();
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasText() || !isDigitText(drop->mimeData()->text())) {
            drop->ignore();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void installNumericFilter(QWidget* widget)
{
    if (!widget)
        return;
    widget->installEventFilter(new NumericFilter(widget));
    widget->setAttribute(Qt::WA_InputMethodEnabled, false);
    // A line edit also pastes from its context menu and the X selection; its
    // validator refuses any insertion that is not all digits.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

}  // namespace sirol
